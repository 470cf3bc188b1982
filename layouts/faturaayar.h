#pragma once

#include "layouts/designer_core.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class TDMKuvPro;

namespace controls {
class DBEdit;
}
namespace Ui {
class TFaturaAyar;
}
namespace report {
class Report;
}

namespace layouts {

class TFatDuzen;

/// The visual layout designer "Basım Form Ayarı": the eighteen items of the layout row on
/// which the data module's FormT stands, placed on a picture of the A4 page by dragging them
/// with the mouse. Moves live on the screen until "Kaydet"; Ctrl+Z takes them back.
class TFaturaAyar : public QDialog {
    Q_OBJECT
public:
    explicit TFaturaAyar(TDMKuvPro& dm, QWidget* parent = nullptr);
    ~TFaturaAyar() override;

    /// The items as they stand on the screen (item n at index n - 1).
    const Screen& screen() const { return screen_; }
    QLineEdit* item(int n) const;
    QLabel* staticText(int n) const;
    bool isSelected(int n) const { return selected_[n - 1]; }
    QString satirText() const;
    QString sutunText() const;
    int undoSteps() const { return undo_.size(); }
    TFatDuzen* fatDuzen() const { return fatDuzen_; }

    /// Shows the test report; tests and the program may replace it (default: the preview).
    std::function<void(report::Report&)> previewReport;
    /// Pause between the steps of an item sliding home, in milliseconds.
    static int slideDelayMs;

    /// The test page of what stands on the screen: eighteen labels T1 to T18 at the items'
    /// positions in report pixels; items at home or absent do not print.
    report::Report testReport() const;

    void FormActivate();
    void LoadItems();
    void kaydetClick();
    void TemizleClick();
    void iptalClick();
    void yazdirClick();
    void InceAyarClick();
    void alignSelected(Align how);
    void undoClick();
    /// The right-button font command on item n.
    void fontCommand(int n);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void done(int r) override;

private:
    void buildWindow();
    /// Lays the palette, the name box, the buttons and the canvas out.
    void layOut();
    void fillChooser();
    void ayarlcbCloseUp(int index);
    void applyItem(int n);
    void applyScreen(const Screen& s);
    void showPosition(const QPoint& windowPoint);
    void slideHome(int n);
    int itemIndex(QObject* o) const;
    Over overAt(const QPoint& windowPoint, int dragged) const;
    void itemPress(int n, QMouseEvent* e);
    /// A key on item n: Space marks it or takes its mark; the arrows move the marked items
    /// (item n itself when none is marked) one pixel, ten with Shift, and resize them with Ctrl.
    bool itemKey(int n, QKeyEvent* k);
    void itemMove(int n, QMouseEvent* e);
    void itemRelease(int n, QMouseEvent* e);
    void openFormT();
    void guarded(const std::function<void()>& f);

    TDMKuvPro& dm_;
    std::unique_ptr<Ui::TFaturaAyar> ui_;
    Screen screen_;
    QVector<bool> selected_;
    UndoStack undo_;

    controls::DBEdit* DBEdit1_ = nullptr;
    QComboBox* ayarlcb_ = nullptr;
    QVector<QLineEdit*> edits_;
    QVector<QLabel*> statics_;
    QLineEdit* satir_ = nullptr;
    QLineEdit* sutun_ = nullptr;
    QMenu* popup_ = nullptr;
    QWidget* canvas_ = nullptr;  ///< the page and the palette's slots, in the page's pixels
    TFatDuzen* fatDuzen_ = nullptr;

    // the drag in progress
    int pressed_ = 0;
    bool dragging_ = false;
    QPoint pressGlobal_;
    Drag drag_;
    Screen beforeDrag_;
};

/// The one designer of the run, made on first use (nullptr before).
TFaturaAyar* faturaAyar();
/// Opens the designer modally on the layout on which FormT stands.
void showDesigner(QWidget* parent = nullptr);
/// Ends the designer (at the end of the run, and between tests).
void destroyDesigner();

/// Sets the card window's door to the designer.
void installDoors();

}  // namespace layouts
