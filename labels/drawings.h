#pragma once

#include <QWidget>

namespace labels {

/// The drawing of the tab "Etiket Ayarı": four silver labels of a sheet with the arrows of
/// the six measures; the measure boxes sit on the arrows.
class SheetDrawing : public QWidget {
    Q_OBJECT
public:
    explicit SheetDrawing(QWidget* parent = nullptr);

    /// The four labels, in the drawing's pixels: top-left, top-right, bottom-left, bottom-right.
    static QRect labelRect(int i);

protected:
    void paintEvent(QPaintEvent* e) override;
};

/// The outline of the sample label: a rounded silver rectangle.
class SampleOutline : public QWidget {
    Q_OBJECT
public:
    explicit SampleOutline(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;
};

/// A caption written from top to bottom ("Satır (mm)" beside the sample label).
class VerticalCaption : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    explicit VerticalCaption(QWidget* parent = nullptr);
    QString text() const { return text_; }
    void setText(const QString& t);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QString text_;
};

}  // namespace labels
