#pragma once

#include "labels/items.h"
#include "labels/labelreport.h"
#include "labels/sheet.h"

#include <QDialog>
#include <QPointer>
#include <memory>

namespace Ui {
class TFrmEtiket;
}

class QLabel;
class QPushButton;
class QTabWidget;

namespace controls {
class DBEdit;
class TmyCustomDbGrid;
}  // namespace controls

namespace data {
class Cursor;
class DataSource;
}  // namespace data

namespace labels {

/// The address-label window "Adres Etiket Basımı": the cards to print ("Adresler"), the items
/// of a label and their conditions ("Basılacaklar") and the sheet measures ("Etiket Ayarı").
/// Made once and shown modally again; each showing opens its cursors and computes the list
/// filter and the layout anew.
class TFrmEtiket : public QDialog {
    Q_OBJECT
public:
    explicit TFrmEtiket(QWidget* parent = nullptr);
    ~TFrmEtiket() override;

    /// Shows the window modally on a tab (0 "Adresler", 1 "Basılacaklar", 2 "Etiket Ayarı").
    int showOn(int tab);

    data::Cursor* cardList() const { return cards_; }
    data::Cursor* itemCursor() const { return items_; }
    data::Cursor* sheetCursor() const { return sheet_; }
    /// The filter built at the last activation or tab change.
    const ListFilter& listFilter() const { return filter_; }
    /// The layout of the sample label.
    const LabelLayout& sampleLayout() const { return sample_; }
    /// The sample label's data (or heading) text of a slot.
    QLabel* sampleText(int slot) const;
    QLabel* sampleHeading(int slot) const;

    void FormActivate();
    void PageControl1Change();
    void BitBtn1Click();  ///< "Kaydet" on "Etiket Ayarı"
    void BitBtn3Click();  ///< "Değiş" on "Etiket Ayarı"
    void BitBtn2Click();  ///< "Kaydet" on "Basılacaklar"
    void BitBtn4Click();  ///< "Değiş" on "Basılacaklar"
    void BitBtn5Click();  ///< "Yazdır"
    void AyarSayfasiClick();
    void DBISAMDBGrid1DblClick();
    void FormClose();

    /// Lays the items out on the sample label (also after every post of an item).
    void layOutItems();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void buildFilter();
    void applySheet();
    void editSheet();
    bool postSheet();
    void setSheetEditable(bool on, bool fontOnly);
    void setItemGridEditing(bool on);
    void updateStartLabel();
    void offsetChanged();
    QVector<LabelItem> currentItems();
    /// Lays the window out; the sizes follow its font.
    void layOut();
    /// Puts the sheet's measure boxes on their arrows in the drawing.
    void placeSheetFields();

    std::unique_ptr<Ui::TFrmEtiket> ui_;
    data::Cursor* cards_;
    data::Cursor* items_;
    data::Cursor* sheet_;
    data::DataSource* sheetSource_;
    ListFilter filter_;
    QString lastRefusal_;
    SheetGeometry geometry_;
    LabelLayout sample_;
    QWidget* sampleArea_ = nullptr;  ///< the sample label with its measures
    QVector<QLabel*> sampleHeadings_;
    QVector<QLabel*> sampleTexts_;
    QVector<controls::DBEdit*> sheetEdits_;
    LabelReport report_;
    CalibrationReport calibration_;
    bool loadingOffset_ = false;
};

/// Sets the card window's door to the label window (made on first use, kept for the run).
void installDoors();
/// The label window of the run, or nullptr before its first use.
TFrmEtiket* labelWindow();
/// Destroys the label window (at the end of the run, and between tests).
void destroyLabelWindow();

}  // namespace labels
