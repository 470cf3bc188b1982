#pragma once

#include "card/cardrules.h"
#include "card/doors.h"

#include <QDialog>
#include <QPointer>

namespace Ui {
class TFirmaTan;
}
namespace data {
class Cursor;
class DataSet;
class Query;
}  // namespace data
namespace card {
class OtherValuesPage;
}
namespace controls {
class DataSetModel;
class LookupList;
class WindowModel;
}  // namespace controls
class QAction;
class QMenu;

/// The contact-card window. The owner sets Tag (10 × mode + start action) before showing it;
/// each mode has its own caption and filter of the contact cursor. The window browses the
/// cards in name order, adds, changes and deletes them, and opens the other windows through
/// card::doors().
class TFirmaTan : public QDialog {
    Q_OBJECT
public:
    explicit TFirmaTan(QWidget* parent = nullptr);
    ~TFirmaTan() override;

    int Tag = 0;

    /// The card to show at the next activation (the label window's double-click); 0 for none.
    void setShowKod(int kod) { showKod_ = kod; }

    /// The caption of a mode (0 address book, 1 customers, 2 firms, 3 staff, 4 income); empty
    /// for the modes that leave the caption unchanged.
    static QString modeCaption(int mode) { return card::modeCaption(mode); }
    /// The contact cursor's filter of a mode; empty for the modes that leave it unchanged.
    static QString modeFilter(int mode) { return card::modeFilter(mode); }

    int mode() const { return mode_; }
    card::CardState state() const { return state_; }
    bool printFlag() const { return printFlag_; }

    void FormActivate();
    /// Start a new card, or save the new card.
    void EkleClick();
    /// Start changing the shown card, or save the change.
    void DegisClick();
    /// Delete the shown card after asking.
    void CikartClick();
    /// The discard guard (Esc, or closing the window when closing is true). Returns false when
    /// a close is to be abandoned.
    bool guard(bool closing, bool escOnList = false);
    void ShowCard();

    /// Sets the card window's door to itself: the label window's double-click shows a card.
    static void installShowCardDoor();

    /// Contact files given to the program (on its command line, or handed over by a second
    /// start): offered for import as dropped files are. While a card is being typed they are
    /// refused with a message.
    void openFiles(const QStringList& paths);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    /// What the layouts of the form leave to the code: the radio group beside the tabs, the
    /// list buttons in their fields, the places kept for hidden panels.
    void layOut();
    /// Puts the category list above the category field, wide enough for its longest entry.
    void placeCategoryList();
    void bindFields();
    /// Shows the current card's other values when it is not being edited; writes them after
    /// a post that changed them.
    void showOtherValues();
    void buildLists();
    void buildMenu();
    void setTabOrders();
    /// Shows the notebook page `by` pages on (wrapping) and puts the cursor in its first field.
    void turnPage(int by);
    void applyStates(bool v = true);
    void ButtonRule(bool v) { applyStates(v); }
    void CardRefresh();
    void AyChange();
    void showPanel();
    void openPickQueries();
    void reopenQueries();
    void restoreFilter();
    bool locateKod(int kod);
    int shownKod() const;
    bool keyPress(QObject* o, QKeyEvent* k);
    bool leaveEditing();
    card::DoorContext doorContext() const;
    /// The files of a drop or of openFiles, through the door.
    void takeFiles(const QStringList& paths);
    void afterDoor(int kodToShow);
    void setFocusColour(QWidget* w, bool focused);
    void focusChanged(QWidget* old, QWidget* now);
    void openCategoryList();
    void closeCategoryList();
    void CheckBox1Click();
    bool anyListDropped() const;

    void IsimLCBDropDown();
    void FirmaLCBDropDown();
    void FirmaLCBCloseUp(int row, bool chosen);
    /// Shows the card of a name or firm list's row as the list moves (while browsing).
    void showListed(controls::WindowModel* list, int row);
    void pickDropDown(controls::LookupList* list, data::Query* q, const QString& field,
                      QWidget* edit);
    void pickCloseUp(controls::LookupList* list, const QString& field, QWidget* edit, bool chosen);
    void TekSecDropDown();
    void TekSecCloseUp(bool chosen);

    void BitBtn1Click();
    void BitBtn2Click();
    void YazdirClick();
    void BitBtn6Click();
    /// "Eşitle" and "Eşitleme Ayarları": through their doors, then the cards are read again.
    void EsitleClick(bool settings);
    /// "Benzer Kartlar", Ctrl+Shift+B: look-alike cards listed and merged.
    void BenzerKartlarClick();
    /// "Silinen Kartlar": the trash, from which a card is brought back and shown.
    void SilinenKartlarClick();
    /// Ctrl+Z while browsing: the card deleted last comes back.
    void GeriAlClick();
    /// Shows a card brought back from the trash (and what differs, when anything does).
    void showRestored(qint64 kod, const QString& note);
    void navigate(int by);

    Ui::TFirmaTan* ui;
    data::Cursor* cursor_ = nullptr;
    card::OtherValuesPage* others_ = nullptr;
    qint64 othersKod_ = -1;    ///< the card whose other values the page shows
    int othersPostId_ = -1;    ///< the contact cursor's after-post handler that writes them
    int othersCancelId_ = -1;
    data::Query* HitapQ = nullptr;
    data::Query* MakamQ = nullptr;
    data::Query* MeslekQ = nullptr;
    /// The firms of every card, in firm order: read on demand like the cards themselves.
    data::Cursor* firmaisimleriQ = nullptr;
    /// The name and firm lists' rows: a window around the card or firm they dropped down at.
    controls::WindowModel* isimModel_ = nullptr;
    controls::WindowModel* firmaModel_ = nullptr;
    controls::DataSetModel* hitapModel_ = nullptr;
    controls::DataSetModel* makamModel_ = nullptr;
    controls::DataSetModel* meslekModel_ = nullptr;
    controls::DataSetModel* formModel_ = nullptr;

    QMenu* PopupMenu1 = nullptr;
    QAction* Ekle1 = nullptr;
    QAction* Dei1 = nullptr;
    QAction* kart1 = nullptr;
    QAction* Yazdr1 = nullptr;
    QAction* Ayar1 = nullptr;
    QAction* Ara1 = nullptr;
    QAction* Bul1 = nullptr;
    QAction* Esitle1 = nullptr;
    QAction* EsitlemeAyar1 = nullptr;
    QAction* BenzerKartlar1 = nullptr;
    QAction* SilinenKartlar1 = nullptr;
    QAction* GeriAl1 = nullptr;
    QAction* EPostaAyar1 = nullptr;  ///< shown on a right click: "E-posta Ayarları..."

    int mode_ = 0;
    int startAction_ = 0;
    int showKod_ = 0;
    card::CardState state_ = card::CardState::Browse;
    bool printFlag_ = false;
    QString savedFilter_;
    bool filterSaved_ = false;
    int kodBeforeAdd_ = 0;
    bool refreshing_ = false;
    QPointer<QWidget> lastField_;
    QList<QWidget*> fields_;
    QList<QWidget*> tabOrder_;  ///< the controls in the order Enter and Tab walk them
};

/// The program-wide reference to the card window (null until it is created).
extern TFirmaTan* FirmaTan;

namespace card {
/// Sets the card window's own doors (showCard). The program's shell calls it at start-up.
void installDoors();
}  // namespace card
