#pragma once

#include <QDialog>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

class QTableWidget;
class QTableWidgetItem;
class QToolButton;
class TDMKuvPro;

namespace Ui {
class TFatDuzen;
}

namespace layouts {

/// The tabular layout editor "FatDuzen": one line per item of the layout row on which FormT
/// stands, one column per field of its item string, for typing exact positions, sizes and
/// fonts. Changes stay in the table until "Kaydet"; Esc and "İptal" drop them.
class TFatDuzen : public QDialog {
    Q_OBJECT
public:
    explicit TFatDuzen(TDMKuvPro& dm, QWidget* parent = nullptr);
    ~TFatDuzen() override;

    QTableWidget* grid() const { return grid_; }
    /// The text of a cell; line 0 is the heading row, line n is item n.
    QString cell(int line, int column) const;
    void setCell(int line, int column, const QString& text);
    /// The number of the last item that exists: the number of lines below the headings.
    int lastItemNumber() const { return last_; }

    void FormActivate();
    void kaydetClick();
    void iptalClick();
    void SpeedButton1Click();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void cellChanged(QTableWidgetItem* item);
    /// Sizes the columns, rows and the table to the table's font.
    void fitGrid();
    /// Puts what is typed in an open cell editor into its cell.
    void commitEditor();
    void guarded(const std::function<void()>& f);

    TDMKuvPro& dm_;
    std::unique_ptr<Ui::TFatDuzen> ui_;
    QTableWidget* grid_;
    int last_ = 0;
    QVector<bool> absent_;
    QVector<QStringList> cells_;  ///< what the cells held before the last accepted change
    bool filling_ = false;
    bool fitting_ = false;
};

}  // namespace layouts
