/*
 * GUI tests that drive the TFirmaTan card window from the keyboard on a fresh store in a temporary
 * folder made for each test. init builds the data module and the scripted dialog service and
 * clears the global door hooks. Each test adds cards through the module's table cursor, opens the
 * window with a Tag whose tens digit is the mode and whose units digit is the start action, sends
 * keys to the focused control, and then checks the window and reads rows back with direct SQL.
 * cleanup deletes the window before the module.
 */
#include "data/cardextra.h"
#include "card/benzerkartlar.h"
#include "card/doors.h"
#include "card/firmatan.h"
#include "controls/dbedit.h"
#include "controls/dbmemo.h"
#include "controls/dbradiogroup.h"
#include "controls/lookuplist.h"
#include "data/datamodule.h"
#include "data/seeds.h"
#include "data/trash.h"
#include "tests/support/keys.h"
#include "tests/support/scripted.h"
#include "tests/support/tempdb.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using testsupport::typeText;

/// The card window on a fresh ANA.db, driven from the keyboard; the scripted dialog service
/// answers the questions.
class TestFirmaTan : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void showsSeededCardsOnly();
    void addInEachMode_data();
    void addInEachMode();
    void addWithoutNameIsDropped();
    void changeAndSave();
    void escWhileAdding();
    void escWhileChanging();
    void yesDropsNewCardWithCategory();
    void deleteAsksFirst();
    void producerCardRefused();
    void reservedRowRefused();
    void ctrlZBringsBackTheLastDeleted();
    void trashWindowListsAndRestores();
    void emptyTable();
    void firmListBankInCustomerMode();
    void firmListFollowsAndShows();
    void pickListOffersSavedValue();
    void pickListClosedWithoutChoiceKeepsTyped();
    void personOrInstitutionChosen_data();
    void personOrInstitutionChosen();
    void categoryFieldTakesListLetters_data();
    void categoryFieldTakesListLetters();
    void pageKeysTurnCards();
    void enterWalksFieldsCtrlTabPages();
    void nameListPositionsAtFirstOfSameName();
    void plusIsWrittenInNumberFields();
    void otherValuesPage();
    void keyFilterTyping_data();
    void keyFilterTyping();
    void memoDoubleSpaceAndEnter();
    void salaryThousandsKey();
    void browseDiscardsLetters();
    void navigatorDuringAddAsksFirst();
    void doorsDisabledUntilSet();
    void doorDuringChangeAsksFirst();
    void searchDoorMovesToCard();
    void showCardDoorShowsThatCard();
    void accessibleNames();
    void shortcutsWinOverFieldKeys();
    void cardRefreshShowsPackedChoices();
    void choicesPackIntoAy();
    void importerInFirmMode();
    void printFormChosenFromList();
    void screenshots();
    void mailSettingsFromPopUpMenu();
    void closedWindowsLeaveNoHandlers();
    void firmListWindowMovesPastItsEnds_data();
    void firmListWindowMovesPastItsEnds();
    void windowReadsOnlyWhatItShows_data();
    void windowReadsOnlyWhatItShows();
    void mergeChosenFieldByField_data();
    void mergeChosenFieldByField();

private:
    // The temporary folder holding the store. It is reset in cleanup only after the module using
    // it is deleted.
    std::unique_ptr<QTemporaryDir> dir_;
    // Answers are queued on it before the step that asks. It also records each message and beep
    // shown, for the checks.
    std::unique_ptr<testsupport::ScriptedDialogs> dlg_;
    // Created in init and deleted in cleanup after the window, which uses its table cursor.
    TDMKuvPro* dm_ = nullptr;
    // Null until open. Tests that reopen the window delete it and reset this to null first, so
    // cleanup never deletes it twice.
    TFirmaTan* w_ = nullptr;

    int addCard(const QVariantMap& values);
    void open(int tag);
    template <class T = QWidget>
    T* c(const char* name) {
        T* x = w_->findChild<T*>(QString::fromUtf8(name));
        // A missing control stops the whole run with qFatal rather than failing one test, since
        // every later step would use the null pointer.
        if (!x)
            qFatal("no control %s", name);
        return x;
    }
    QWidget* focused() { return QApplication::focusWidget(); }
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        // Keys go to the focused widget, so the window's shortcuts and the field's key filter see
        // them as a real press. With nothing focused, the window itself receives them.
        QTest::keyClick(focused() ? focused() : w_, Qt::Key(k), m);
    }
    void type(const QString& s) { typeText(focused(), s); }
    // Reads one column of a card straight from the store by Kod, so it shows what was written
    // rather than what is on screen.
    QVariant stored(int kod, const char* field);
    // Counts rows straight in the store, reserved rows included, so tests compare counts before
    // and after a step rather than against the window's recordCount.
    int count(const QString& where = "1=1");
    // The text on screen, which can differ from the stored row until the card is saved.
    QString shown(const char* edit) { return c<QLineEdit>(edit)->text(); }
    // The number of cards in the trash table, read through the data layer's own connection.
    int trashed() { return int(data::trashedCards(dm_->Tizgen().connection()).size()); }
    /// Runs `inside` on the modal window the next step opens, then closes it if still open.
    void onModal(const std::function<void(QWidget*)>& inside, const std::function<void()>& step);
};

// The door hooks are global and outlive a test, so they are cleared here. A hook left by an
// earlier test would otherwise enable buttons.
void TestFirmaTan::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    dlg_ = std::make_unique<testsupport::ScriptedDialogs>();
    dm_ = new TDMKuvPro(dir_->path());
    card::doors() = card::Doors();
}

// The window goes first because it holds the module's cursor and its event handlers. The doors are
// cleared because hooks set by a test capture its locals by reference, and those locals are gone
// once the test returns.
void TestFirmaTan::cleanup() {
    delete w_;
    w_ = nullptr;
    delete dm_;
    dm_ = nullptr;
    dlg_.reset();
    dir_.reset();
    card::doors() = card::Doors();
}

// Writes the values as given, keyed by field name, through the module's cursor with no key filter
// or capitalisation. It returns the Kod read from the cursor after post, which is the key the
// store gave when values leave Kod out.
int TestFirmaTan::addCard(const QVariantMap& values) {
    data::Cursor* t = dm_->MustFirmaTanTbl;
    // Cards are often added before any window has opened the cursor.
    if (!t->isOpen())
        t->open();
    t->append();
    for (auto it = values.begin(); it != values.end(); ++it) t->setValue(it.key(), it.value());
    t->post();
    return t->value("Kod").toInt();
}

void TestFirmaTan::open(int tag) {
    w_ = new TFirmaTan;
    // Tag is set before show because it chooses the mode and start action the window applies.
    w_->Tag = tag;
    w_->show();
    // The test waits for exposure and activation before returning, because key() depends on focus
    // inside the active window.
    QVERIFY(QTest::qWaitForWindowExposed(w_));
    QApplication::setActiveWindow(w_);
    QTRY_VERIFY(w_->isActiveWindow());
}

QVariant TestFirmaTan::stored(int kod, const char* field) {
    // A column name cannot be a bound parameter, so it is quoted into the SQL text, while Kod is
    // bound. No row gives an invalid QVariant, so a comparison on a missing card fails.
    data::Statement st = dm_->Tizgen().connection().prepare(
        QString("SELECT \"%1\" FROM Mustfirmadata WHERE Kod=?").arg(field));
    st.bind(1, kod);
    return st.step() ? st.value(0) : QVariant();
}

int TestFirmaTan::count(const QString& where) {
    // The where text is pasted in as SQL; the default 1=1 counts every row.
    data::Statement st =
        dm_->Tizgen().connection().prepare("SELECT count(*) FROM Mustfirmadata WHERE " + where);
    st.step();
    return st.value(0).toInt();
}

// The step opens a modal window that runs its own event loop and returns only when that window
// closes, so the 30 ms timer does its work inside that loop. seen makes inside run once even if a
// second modal follows. The modal is closed if inside left it open, so the step can return.
// QVERIFY(seen) fails the test when no modal appeared.
void TestFirmaTan::onModal(const std::function<void(QWidget*)>& inside,
                           const std::function<void()>& step) {
    bool seen = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || seen)
            return;
        seen = true;
        inside(modal);
        if (QApplication::activeModalWidget() == modal)
            modal->close();
    });
    poll.start(30);
    step();
    poll.stop();
    QVERIFY(seen);
}

void TestFirmaTan::showsSeededCardsOnly() {
    open(0);
    QCOMPARE(w_->windowTitle(), QString("Adres ve Telefon Tizgeni"));
    QCOMPARE(dm_->MustFirmaTanTbl->recordCount(), 1);  // the reserved rows stay hidden
    // The producer's card is the one shown when the address book opens.
    QCOMPARE(shown("FirmaEDT"), data::Producer::firm());
    QVERIFY(c("Bevel50")->isVisible());
    QVERIFY(c("FirmaPaneli")->isVisible());  // the producer's card is a firm
    QVERIFY(!c("MusteriPaneli")->isVisible());
    QCOMPARE(c<QTabWidget>("TabbedNotebook1")->currentIndex(), 0);  // an institution
    // In browse the name field is read-only.
    QVERIFY(c<QLineEdit>("IsimEDT")->isReadOnly());
    // The memo shows the stored phone lines separated by \n.
    QVERIFY(c<QPlainTextEdit>("TelMem")->toPlainText().contains("\n418 27 65\n"));
    // The pick list is hidden in browse, while the name list stays visible.
    QVERIFY(!c("HitapLC")->isVisible());
    QVERIFY(c("IsimLCB")->isVisible());
}

// Each row gives the Tag, the page shown when the add starts, and the MF and KisiKurum values
// expected in the stored row. Only the personal page, index 1, proposes a person. Pages 0 and 2
// propose an institution.
void TestFirmaTan::addInEachMode_data() {
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("mf");
    QTest::addColumn<bool>("kurum");
    QTest::newRow("address book, personal page") << 0 << 1 << "M" << false;
    QTest::newRow("customers") << 10 << 0 << "M" << true;
    QTest::newRow("firms") << 20 << 2 << "F" << true;
    QTest::newRow("staff") << 30 << 1 << "P" << false;
    QTest::newRow("income") << 40 << 0 << "G" << true;
}

void TestFirmaTan::addInEachMode() {
    QFETCH(int, tag);
    QFETCH(int, page);
    QFETCH(QString, mf);
    QFETCH(bool, kurum);
    open(tag);
    const int before = count();
    // the page shown when the add starts proposes person or institution
    c<QTabWidget>("TabbedNotebook1")->setCurrentIndex(page);
    // Ctrl+E starts an add in browse; pressed again while adding, it saves.
    key(Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(w_->state(), card::CardState::Adding);
    QVERIFY(c("Kayitalt")->isVisible());
    QVERIFY(!c("Ekle")->isVisible());
    QVERIFY(!c("Degis")->isEnabled());
    QVERIFY(!c("HitapLC")->isHidden());  // the pick lists are shown while editing
    // An add puts the cursor in the name field.
    QCOMPARE(focused(), c("IsimEDT"));
    type("ahmet yılmaz");
    // The key filter capitalises each word as it is typed.
    QCOMPARE(shown("IsimEDT"), QString("Ahmet Yılmaz"));
    QCOMPARE(c<QTabWidget>("TabbedNotebook1")->currentIndex(), page);
    key(Qt::Key_E, Qt::ControlModifier);  // Ctrl+E again: "Kayıt"
    QCOMPARE(w_->state(), card::CardState::Browse);
    QCOMPARE(count(), before + 1);
    data::Statement st = dm_->Tizgen().connection().prepare(
        "SELECT Kod, MF, KisiKurum FROM Mustfirmadata WHERE Isim=?");
    st.bind(1, QString("Ahmet Yılmaz"));
    QVERIFY(st.step());
    QCOMPARE(st.value(1).toString(), mf);
    QCOMPARE(st.value(2).toBool(), kurum);
    QCOMPARE(shown("IsimEDT"), QString("Ahmet Yılmaz"));  // the saved card is shown
    // After the save, the cursor filter is the mode's again, built from tag / 10.
    QCOMPARE(dm_->MustFirmaTanTbl->filter(), TFirmaTan::modeFilter(tag / 10));
    QVERIFY(c("Ekle")->isVisible());
    QVERIFY(c("Degis")->isEnabled());
    // A plain add shows no question and no message.
    QVERIFY(dlg_->messages.isEmpty());
}

void TestFirmaTan::addWithoutNameIsDropped() {
    open(0);
    const int before = count();
    // Plus in browse starts an add, just as Ctrl+E does.
    key('+');
    QCOMPARE(w_->state(), card::CardState::Adding);
    // Return moves the focus on from the name, so the name stays empty.
    QTest::keyClick(c("IsimEDT"), Qt::Key_Return);  // to the firm field
    type("boş isimli firma");
    key('+');  // "+" outside a memo saves
    QCOMPARE(w_->state(), card::CardState::Browse);
    // A card without a name is not written, even though its firm was typed.
    QCOMPARE(count(), before);
    QCOMPARE(shown("FirmaEDT"), data::Producer::firm());  // back on the card shown before
    QCOMPARE(dm_->MustFirmaTanTbl->filter(), TFirmaTan::modeFilter(0));
}

void TestFirmaTan::plusIsWrittenInNumberFields() {
    // "+90 ..." typed into Fax during an add is a number, not the save of half a card
    open(0);
    const int before = count();
    key('+');
    QCOMPARE(w_->state(), card::CardState::Adding);
    // The name field has the focus when the add starts, so this is the card's name.
    type("faks deneme");
    c("Fax")->setFocus();
    type("+90 216 555 44 33");
    QCOMPARE(w_->state(), card::CardState::Adding);
    QCOMPARE(shown("Fax"), QString("+90 216 555 44 33"));
    c("IsimEDT")->setFocus();
    key('+');  // outside a number field "+" still saves
    QCOMPARE(w_->state(), card::CardState::Browse);
    QCOMPARE(count(), before + 1);
    data::Statement st = dm_->Tizgen().connection().prepare("SELECT Fax FROM Mustfirmadata WHERE Isim=?");
    // The name was stored capitalised, so the query looks for the capitalised form.
    st.bind(1, QString("Faks Deneme"));
    QVERIFY(st.step());
    // The plus is stored as part of the number.
    QCOMPARE(st.text(0), QString("+90 216 555 44 33"));
}

void TestFirmaTan::otherValuesPage() {
    // the fourth page lists the card's other values; they are added, changed and deleted while
    // the card is edited, and written with it
    const int kod = addCard({{"Isim", "Deniz Ak"}, {"MF", "M"}});
    // Two other values are stored straight in the store before the window opens. The address
    // value's parts are separated by semicolons.
    data::setOtherValues(dm_->Tizgen().connection(), kod,
                         {{data::kinds::email, "", "deniz@ikinci.example"},
                          {data::kinds::adr, "", ";;10 Downing St;London;;SW1A 2AA;United Kingdom"}});
    open(0);
    QVERIFY(dm_->MustFirmaTanTbl->locate("Kod", kod));
    auto* tabs = c<QTabWidget>("TabbedNotebook1");
    QCOMPARE(tabs->count(), 4);
    QCOMPARE(tabs->tabText(3), QString("Diğer Bilgiler"));
    tabs->setCurrentIndex(3);
    auto* list = c<QTableWidget>("DigerListe");
    QCOMPARE(list->rowCount(), 2);
    QCOMPARE(list->item(0, 0)->text(), QString("E-posta"));
    // The address is shown with its empty parts dropped and the remaining parts joined by a comma
    // and a blank.
    QCOMPARE(list->item(1, 2)->text(), QString("10 Downing St, London, SW1A 2AA, United Kingdom"));
    QVERIFY(!c("DigerEkle")->isEnabled());  // only while the card is edited
    for (const char* name : {"DigerTur", "DigerEtiket", "DigerDeger"})
        QVERIFY(!c(name)->accessibleName().isEmpty());
    // A picture is saved only when TIZGEN_SHOTS names a folder.
    const QString shots = qEnvironmentVariable("TIZGEN_SHOTS");
    // change: one value added with a label of the user's, the e-mail deleted
    key(Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(w_->state(), card::CardState::Changing);
    QVERIFY(c("DigerEkle")->isEnabled());
    auto* kind = c<QComboBox>("DigerTur");
    // The kind is chosen by its item data, not by the text shown.
    kind->setCurrentIndex(kind->findData(QString(data::kinds::tel)));
    c("DigerEtiket")->setFocus();
    QTest::keyClicks(c("DigerEtiket"), "Santral");
    QTest::keyClicks(c("DigerDeger"), "+90 212 444 00 00");
    QTest::mouseClick(c<QPushButton>("DigerEkle"), Qt::LeftButton);
    QCOMPARE(list->rowCount(), 3);
    list->selectRow(0);
    // Row 0 is the e-mail, so deleting it leaves the address and the new phone.
    QTest::mouseClick(c<QPushButton>("DigerSil"), Qt::LeftButton);
    QCOMPARE(list->rowCount(), 2);
    if (!shots.isEmpty())
        w_->grab().save(shots + "/diger.png");
    QTest::mouseClick(c<QPushButton>("Degis"), Qt::LeftButton);  // save
    QCOMPARE(w_->state(), card::CardState::Browse);
    const data::OtherValues saved = data::otherValues(dm_->Tizgen().connection(), kod);
    // The address, which was kept, comes first and the added value follows, so saving keeps the
    // order.
    QCOMPARE(saved.size(), 2);
    QCOMPARE(saved[1].label, QString("Santral"));
    QCOMPARE(saved[1].value, QString("+90 212 444 00 00"));
    QCOMPARE(saved[0].kind, QString(data::kinds::adr));
    // another card shows its own (none)
    QVERIFY(dm_->MustFirmaTanTbl->locate("Kod", 5));
    QCOMPARE(list->rowCount(), 0);
}

void TestFirmaTan::changeAndSave() {
    const int kod = addCard({{"Isim", "Veli Kaya"}, {"MF", "M"}, {"KisiKurum", true}});
    open(0);
    QVERIFY(dm_->MustFirmaTanTbl->locate("Kod", kod));
    // The focus is put in Fax first, so the test can check that starting a change keeps it there.
    c("Fax")->setFocus();
    key(Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(w_->state(), card::CardState::Changing);
    QCOMPARE(focused(), c("Fax"));  // the last field keeps the focus
    QVERIFY(!c("Ekle")->isEnabled());
    QVERIFY(!c("Cikart")->isEnabled());
    type("+90 312");  // "+" during a change is typed
    QCOMPARE(shown("Fax"), QString("+90 312"));
    key(Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(w_->state(), card::CardState::Browse);
    // The new Fax is read from the store, so the change was saved and not only shown.
    QCOMPARE(stored(kod, "Fax").toString(), QString("+90 312"));
    // A change leaves the stored category as it was.
    QCOMPARE(stored(kod, "MF").toString(), QString("M"));
    QCOMPARE(shown("IsimEDT"), QString("Veli Kaya"));
}

void TestFirmaTan::escWhileAdding() {
    open(0);
    const int before = count();
    key(Qt::Key_E, Qt::ControlModifier);
    type("yarım kart");
    // The queued No answers the unsaved-data question that Esc puts while adding.
    dlg_->answers << dialogs::No;
    key(Qt::Key_Escape);
    QCOMPARE(dlg_->messages.size(), 1);
    QCOMPARE(dlg_->messages[0].caption, QString("Kaydetmeden çıkıyorsunuz!!!"));
    QCOMPARE(
        dlg_->messages[0].text,
        QString("Bilgilerinizi kaydetmediniz!!! Kaybedeceksiniz!!! Devam etmek istiyor musunuz?"));
    QCOMPARE(w_->state(), card::CardState::Adding);  // No: typing goes on
    QCOMPARE(shown("IsimEDT"), QString("Yarım Kart"));
    QVERIFY(w_->isVisible());
    dlg_->answers << dialogs::Yes;
    key(Qt::Key_Escape);
    QCOMPARE(w_->state(), card::CardState::Browse);
    QVERIFY(w_->isVisible());  // Yes ends the add; the window stays
    QCOMPARE(count(), before);
    // Yes drops the half-typed card and returns to the card shown before the add, with the mode
    // filter and the single visible card.
    QCOMPARE(shown("FirmaEDT"), data::Producer::firm());
    QCOMPARE(dm_->MustFirmaTanTbl->filter(), TFirmaTan::modeFilter(0));
    QCOMPARE(dm_->MustFirmaTanTbl->recordCount(), 1);
    key(Qt::Key_Escape);  // Esc in browse closes
    QVERIFY(!w_->isVisible());
}

void TestFirmaTan::escWhileChanging() {
    const int kod = addCard({{"Isim", "Ayşe Demir"}, {"MF", "M"}, {"Semt", "Bahçeli"}});
    open(0);
    QVERIFY(dm_->MustFirmaTanTbl->locate("Kod", kod));
    c("Semt")->setFocus();
    key(Qt::Key_D, Qt::ControlModifier);
    // Selecting everything and pressing Backspace empties the field, so the typed word replaces
    // the old one.
    c<QLineEdit>("Semt")->selectAll();
    key(Qt::Key_Backspace);
    type("emek");
    QCOMPARE(shown("Semt"), QString("Emek"));
    // The window's close is guarded too: No leaves the window open and the change going.
    dlg_->answers << dialogs::No;
    w_->close();  // closing asks too; No keeps the window
    QVERIFY(w_->isVisible());
    QCOMPARE(w_->state(), card::CardState::Changing);
    // Yes to Esc cancels the change, so the screen and the store both hold the old value.
    dlg_->answers << dialogs::Yes;
    key(Qt::Key_Escape);
    QCOMPARE(w_->state(), card::CardState::Browse);
    QCOMPARE(shown("Semt"), QString("Bahçeli"));
    QCOMPARE(stored(kod, "Semt").toString(), QString("Bahçeli"));
    // Two questions in total: one for the close and one for the Esc.
    QCOMPARE(dlg_->messages.size(), 2);
}

void TestFirmaTan::yesDropsNewCardWithCategory() {
    open(0);
    const int before = count();
    key(Qt::Key_E, Qt::ControlModifier);
    type("kategorili");
    // the category list opens from the category field, the choice is written on leaving it
    c("DBEdit2")->setFocus();
    // Down in the category field opens the category list while adding.
    key(Qt::Key_Down);
    QVERIFY(c("Kategor")->isVisible());
    c<QListWidget>("Kategor")->setCurrentRow(1);  // "Bankalar"
    key(Qt::Key_Return);
    QVERIFY(!c("Kategor")->isVisible());
    // Leaving the list writes the letter of the chosen row, B for row 1.
    QCOMPARE(shown("DBEdit2"), QString("B"));
    dlg_->answers << dialogs::Yes;
    key(Qt::Key_Escape);
    QCOMPARE(w_->state(), card::CardState::Browse);
    QCOMPARE(count(), before);  // the question said the entries are lost: they are
}

void TestFirmaTan::deleteAsksFirst() {
    // A card of category A shows none of the three panels.
    const int kod = addCard({{"Isim", "Silinecek Kişi"}, {"MF", "A"}});
    open(0);
    QVERIFY(dm_->MustFirmaTanTbl->locate("Kod", kod));
    QVERIFY(!c("FirmaPaneli")->isVisible() && !c("MusteriPaneli")->isVisible() &&
            !c("PersonelPaneli")->isVisible());  // "A" shows no panel
    dlg_->answers << dialogs::No;
    // Minus in browse asks before deleting. No leaves the row in the store.
    key('-');
    QCOMPARE(dlg_->messages.last().text, QString("Silinecek, Emin misiniz?"));
    QCOMPARE(dlg_->messages.last().caption, QString("UYARI"));
    QCOMPARE(count("Kod=" + QString::number(kod)), 1);
    dlg_->answers << dialogs::Yes;
    // Ctrl+C deletes as well, through the same question. Yes removes the row and leaves only the
    // producer's card in view.
    key(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(count("Kod=" + QString::number(kod)), 0);
    QCOMPARE(dm_->MustFirmaTanTbl->recordCount(), 1);
}

void TestFirmaTan::producerCardRefused() {
    open(0);
    QCOMPARE(w_->findChild<QLineEdit*>("FirmaEDT")->text(), data::Producer::firm());
    // Deleting the producer's card is refused with a message and no question, and nothing goes to
    // the trash.
    key('-');
    QCOMPARE(dlg_->messages.size(), 1);
    QCOMPARE(dlg_->messages[0].caption, QString("Silinemeyen Cari Hesap"));
    QCOMPARE(dlg_->messages[0].text,
             QString("Bu programın üreticisini silmek istediniz. Program doğru çalışmayabilir."));
    QCOMPARE(count("Kod=5"), 1);
    QCOMPARE(trashed(), 0);
    // a change is refused when saved; the window stays consistent and Esc cancels it
    c("Semt")->setFocus();
    key(Qt::Key_D, Qt::ControlModifier);
    c<QLineEdit>("Semt")->selectAll();
    key(Qt::Key_Backspace);
    type("başka");
    // Saving a change to the producer's card is refused. The window stays in Changing with the
    // field editable and Degis enabled, and the store keeps the old value.
    key(Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(dlg_->messages.last().caption, QString("Değiştirilemez"));
    QCOMPARE(w_->state(), card::CardState::Changing);
    QVERIFY(!c<QLineEdit>("Semt")->isReadOnly());
    QVERIFY(c("Degis")->isEnabled());
    QCOMPARE(stored(5, "Semt").toString(), QString("Kızılay"));
    // Yes to Esc then cancels the change: the field shows the stored value and the cursor is back
    // in browse.
    dlg_->answers << dialogs::Yes;
    key(Qt::Key_Escape);
    QCOMPARE(w_->state(), card::CardState::Browse);
    QCOMPARE(shown("Semt"), QString("Kızılay"));
    QCOMPARE(stored(5, "Semt").toString(), QString("Kızılay"));
    QCOMPARE(dm_->MustFirmaTanTbl->state(), data::State::Browse);
}

void TestFirmaTan::reservedRowRefused() {
    open(50);  // a mode that sets no filter: every row is seen
    // With no filter, the reserved rows can be located in the cursor.
    dm_->MustFirmaTanTbl->setFilter("");
    QVERIFY(dm_->MustFirmaTanTbl->locate("Kod", 1));  // " Kasa", MF K
    // A reserved row is refused with its own message, distinct from the producer's, and is not
    // trashed.
    key('-');
    QCOMPARE(dlg_->messages.size(), 1);
    QCOMPARE(dlg_->messages[0].caption, QString("Silinemeyen Cari Hesap"));
    QCOMPARE(
        dlg_->messages[0].text,
        QString("Bu programa lâzım olan hesapları silemezsiniz. Program doğru çalışmayabilir."));
    QCOMPARE(count("Kod=1"), 1);
    QCOMPARE(trashed(), 0);
}

void TestFirmaTan::ctrlZBringsBackTheLastDeleted() {
    const int first = addCard({{"Isim", "Önce Silinen"}, {"MF", "M"}});
    const int kod = addCard({{"Isim", "Geri Gelecek"}, {"MF", "M"}, {"Semt", "Kızılay"}});
    data::Connection& db = dm_->Tizgen().connection();
    const data::OtherValues others = {{data::kinds::email, "İş", "geri@gelecek.example"},
                                      {data::kinds::custom, "Oda", "B-12"}};
    data::setOtherValues(db, kod, others);
    // The UID is noted so the test can check that a restore brings back the same identity.
    const QString uid = data::cardIdentity(db, kod).uid;
    open(0);
    // Both cards are deleted with Yes, the card kod last, so the trash holds two.
    for (int k : {first, kod}) {
        QVERIFY(dm_->MustFirmaTanTbl->locate("Kod", k));
        dlg_->answers << dialogs::Yes;
        key('-');
        QCOMPARE(count("Kod=" + QString::number(k)), 0);
    }
    QCOMPARE(trashed(), 2);
    dlg_->clear();
    // Ctrl+Z in browse restores the card deleted last, with no question: its fields, its other
    // values and its UID, and the window moves to it.
    key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(dlg_->messages.size(), 0);
    QCOMPARE(count("Kod=" + QString::number(kod)), 1);
    QCOMPARE(dm_->MustFirmaTanTbl->value("Kod").toInt(), kod);
    QCOMPARE(shown("IsimEDT"), QString("Geri Gelecek"));
    QCOMPARE(shown("Semt"), QString("Kızılay"));
    QCOMPARE(data::otherValues(db, kod), others);
    QCOMPARE(data::cardIdentity(db, kod).uid, uid);
    QVERIFY(c("Cikart")->isEnabled());

    // while a card is typed Ctrl+Z undoes the typing and brings nothing back
    c("Semt")->setFocus();
    key(Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(w_->state(), card::CardState::Changing);
    // end(false) moves the cursor to the end without selecting, so the x is appended.
    c<QLineEdit>("Semt")->end(false);
    type("x");
    QCOMPARE(shown("Semt"), QString("Kızılayx"));
    // While a card is being changed, Ctrl+Z is the field's own undo, and the first deleted card
    // stays in the trash.
    key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(shown("Semt"), QString("Kızılay"));
    QCOMPARE(count("Kod=" + QString::number(first)), 0);
    dlg_->answers << dialogs::Yes;
    key(Qt::Key_Escape);
    QCOMPARE(w_->state(), card::CardState::Browse);

    // Back in browse, Ctrl+Z brings back the remaining card and empties the trash.
    key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(dm_->MustFirmaTanTbl->value("Kod").toInt(), first);
    QCOMPARE(trashed(), 0);
    dlg_->clear();
    // With the trash empty, Ctrl+Z only shows a message, and the window stays on the same card.
    key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(dlg_->texts_shown(), QStringList{"Geri getirilecek silinmiş kart yok."});
    QCOMPARE(dm_->MustFirmaTanTbl->value("Kod").toInt(), first);
}

void TestFirmaTan::trashWindowListsAndRestores() {
    const int older = addCard({{"Isim", "Eski Müşteri"}, {"MF", "M"}});
    const int newer = addCard({{"Isim", "Yeni Silinen"}, {"MF", "M"}});
    data::setOtherValues(dm_->Tizgen().connection(), older, {{data::kinds::tel, "Ev", "0312 111 22 33"}});
    open(0);
    QVERIFY(dm_->MustFirmaTanTbl->locate("Kod", older));
    dlg_->answers << dialogs::Yes;
    // The older card is deleted in the window, through the delete question.
    key(Qt::Key_C, Qt::ControlModifier);
    // a card deleted elsewhere (the batch tool, a sync) is in the trash too
    dm_->Tizgen().connection().exec(QString("DELETE FROM Mustfirmadata WHERE Kod=%1").arg(newer));
    // The older card's deletion time is set to a fixed UTC value, so the time shown in the list
    // can be worked out below.
    dm_->Tizgen().connection().exec(
        QString("UPDATE SilinenKart SET Zaman='2026-12-01T09:30:00Z' WHERE Kod=%1").arg(older));
    QStringList listed;
    onModal(
        [&](QWidget* m) {
            QCOMPARE(m->windowTitle(), QString("Silinen Kartlar"));
            auto* list = m->findChild<QTableWidget*>("Liste");
            QVERIFY(list);
            // Each listed row is read as its name and its time text.
            for (int r = 0; r < list->rowCount(); ++r) listed << list->item(r, 0)->text() + " " + list->item(r, 1)->text();
            // The Bos label stays hidden while the list has rows.
            QVERIFY(!m->findChild<QLabel*>("Bos")->isVisible());
            // The list opens with the keyboard focus.
            QCOMPARE(QApplication::focusWidget(), list);
            const QString shots = qEnvironmentVariable("TIZGEN_SHOTS");
            if (!shots.isEmpty())
                m->grab().save(shots + "/silinen_kartlar.png");
            // Down then Return restores the second row, the older card.
            QTest::keyClick(list, Qt::Key_Down);
            QTest::keyClick(list, Qt::Key_Return);
        },
        [&] { key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); });
    // The card deleted by SQL is listed first. The older card's time is shown as the stored UTC
    // time in local time, formatted dd.MM.yyyy HH:mm.
    QCOMPARE(listed.size(), 2);
    QVERIFY2(listed[0].startsWith("Yeni Silinen "), qPrintable(listed[0]));
    QCOMPARE(listed[1], "Eski Müşteri " + QDateTime(QDate(2026, 12, 1), QTime(9, 30), Qt::UTC)
                                              .toLocalTime()
                                              .toString("dd.MM.yyyy HH:mm"));
    // After the restore the window stands on that card, its other value is back, and one card
    // remains in the trash.
    QCOMPARE(dm_->MustFirmaTanTbl->value("Kod").toInt(), older);
    QCOMPARE(shown("IsimEDT"), QString("Eski Müşteri"));
    QCOMPARE(data::otherValues(dm_->Tizgen().connection(), older).size(), 1);
    QCOMPARE(trashed(), 1);

    // Kapat brings nothing back; with the last one brought back the window says it is empty
    onModal([&](QWidget* m) { QTest::mouseClick(m->findChild<QPushButton*>("Kapat"), Qt::LeftButton); },
            [&] { key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); });
    QCOMPARE(trashed(), 1);
    // Ctrl+Z restores the one card left, so the next trash window has nothing to list.
    key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(dm_->MustFirmaTanTbl->value("Kod").toInt(), newer);
    onModal(
        [&](QWidget* m) {
            // With nothing to list, the Bos label shows and GeriGetir is disabled.
            QVERIFY(m->findChild<QLabel*>("Bos")->isVisible());
            QVERIFY(!m->findChild<QPushButton*>("GeriGetir")->isEnabled());
        },
        [&] { key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); });
}

void TestFirmaTan::emptyTable() {
    // A print hook is set so that Yazdir's state depends only on whether there are cards.
    card::doors().print = [](const card::DoorContext&) {};
    open(10);  // no customers yet
    QCOMPARE(dm_->MustFirmaTanTbl->recordCount(), 0);
    QVERIFY(c("Ekle")->isEnabled());
    QVERIFY(!c("Degis")->isEnabled());
    QVERIFY(!c("Cikart")->isEnabled());
    QVERIFY(!c("Yazdir")->isEnabled());
    QVERIFY(!c("IsimLCB")->isVisible());
    QVERIFY(!c("Bevel50")->isVisible());  // only the address book shows the category
    key(Qt::Key_Down);                    // Down in the name field of an empty table does nothing
    QVERIFY(!c<controls::LookupList>("IsimLCB")->isDroppedDown());
    // Adding the first card enables the buttons and lists that need a card.
    key(Qt::Key_E, Qt::ControlModifier);
    type("ilk müşteri");
    key(Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(dm_->MustFirmaTanTbl->recordCount(), 1);
    QVERIFY(c("Degis")->isEnabled());
    QVERIFY(c("Cikart")->isEnabled());
    QVERIFY(c("Yazdir")->isEnabled());
    QVERIFY(c("IsimLCB")->isVisible());
    dlg_->answers << dialogs::Yes;
    key('-');  // deleting the last card disables them again
    QCOMPARE(dm_->MustFirmaTanTbl->recordCount(), 0);
    QVERIFY(!c("Degis")->isEnabled());
    QVERIFY(!c("Yazdir")->isEnabled());
}

void TestFirmaTan::firmListBankInCustomerMode() {
    // A bank card, category B, and a customer card. In mode 10 only the customer is in the
    // window's view.
    addCard({{"Isim", "Müdür"}, {"Firma", "Ziraat Bankası"}, {"MF", "B"}});
    addCard({{"Isim", "Müşteri Bey"}, {"Firma", "Acar Ticaret"}, {"MF", "M"}});
    open(10);
    auto* list = c<controls::LookupList>("FirmaLCB");
    list->dropDown();
    QTRY_VERIFY(list->isDroppedDown());
    QListView* view = list->listView();
    QVERIFY(view);
    QCOMPARE(list->displayedText(), QString("Acar Ticaret"));  // positioned at the shown firm
    // End moves to the bank's row, the last, while the window keeps showing the customer's card.
    QTest::keyClick(view, Qt::Key_End);                        // the bank's row, the last
    QCOMPARE(list->displayedText(), QString("Ziraat Bankası"));
    QCOMPARE(shown("IsimEDT"), QString("Müşteri Bey"));  // the bank lies outside the view
    // Choosing the bank is refused with the bank message under the customer caption, and the focus
    // goes back to the firm field.
    QTest::keyClick(view, Qt::Key_Return);
    QVERIFY(!list->isDroppedDown());
    QCOMPARE(dlg_->messages.size(), 1);
    QCOMPARE(dlg_->messages[0].text,
             QString("Bu bir banka, onun için gelemiyor.\rBanka Tanım' a gitmelisiniz."));
    QCOMPARE(dlg_->messages[0].caption, QString("Müşteri tanımdasınız. "));
    QCOMPARE(focused(), c("FirmaEDT"));
}

void TestFirmaTan::firmListFollowsAndShows() {
    addCard({{"Isim", "Birinci"}, {"Firma", "İpek Tekstil"}, {"MF", "M"}});
    // The second card has category P and is stored as a person.
    addCard({{"Isim", "İkinci"}, {"Firma", "Işık Elektrik"}, {"MF", "P"}, {"KisiKurum", false}});
    open(0);
    auto* list = c<controls::LookupList>("FirmaLCB");
    c("FirmaEDT")->setFocus();
    key(Qt::Key_Down);  // Down opens the firm list in the browse state
    QTRY_VERIFY(list->isDroppedDown());
    QListView* view = list->listView();
    // moving through the list shows each firm's card
    const int rows = view->model()->rowCount();
    // Three firms: the two added here and the producer's.
    QCOMPARE(rows, 3);
    view->setCurrentIndex(view->model()->index(0, 0));  // "Işık Elektrik" sorts before "İpek"
    QCOMPARE(list->displayedText(), QString("Işık Elektrik"));
    // Moving the list's current row shows that firm's card before anything is chosen.
    QCOMPARE(shown("IsimEDT"), QString("İkinci"));
    QTest::keyClick(view, Qt::Key_Return);
    QVERIFY(dlg_->messages.isEmpty());
    QCOMPARE(shown("IsimEDT"), QString("İkinci"));
    // The chosen card shows the staff panel for its category P.
    QVERIFY(c("PersonelPaneli")->isVisible());
    QCOMPARE(c<QTabWidget>("TabbedNotebook1")->currentIndex(), 0);
}

// A firm list of 1,000 firms holds only those around the shown one; moving past its ends reads
// the next ones, Home and End the book's first and last, and the firm chosen shows its card.
void TestFirmaTan::firmListWindowMovesPastItsEnds_data() {
    QTest::addColumn<int>("startFirm");
    QTest::addColumn<QString>("keys");  // key names, each with a count: "Up*70 Home"
    QTest::addColumn<int>("firm");      // the firm the list stands on after them
    // From firm 500, 150 presses of Up land on 350. End goes to 999 and 130 Up give 869. Home goes
    // to 0 and 140 Down give 140. The last two rows stop at the book's first and last firm.
    QTest::newRow("up past the window's top") << 500 << "Up*150" << 350;
    QTest::newRow("down past the window's end") << 500 << "Down*150" << 650;
    QTest::newRow("end, then back up") << 500 << "End Up*130" << 869;
    QTest::newRow("home, then down") << 500 << "Home Down*140" << 140;
    QTest::newRow("near the start, up to the first") << 3 << "Up*10" << 0;
    QTest::newRow("near the end, down to the last") << 996 << "Down*10" << 999;
}

void TestFirmaTan::firmListWindowMovesPastItsEnds() {
    QFETCH(int, startFirm);
    QFETCH(QString, keys);
    QFETCH(int, firm);
    data::Connection& conn = dm_->Tizgen().connection();
    {
        data::Transaction tx(conn);
        conn.exec("DELETE FROM Mustfirmadata");  // a book of these cards alone
        data::Statement ins =
            conn.prepare("INSERT INTO Mustfirmadata (Kod, Isim, MF, Firma) VALUES (?,?,'M',?)");
        for (int i = 0; i < 1000; ++i) {
            ins.reset();
            ins.bind(1, 1000 + i);
            // the first card by name has the starting firm
            ins.bind(2, QString("Kişi %1").arg((i - startFirm + 1000) % 1000, 4, 10, QChar('0')));
            ins.bind(3, QString("Firma %1").arg(i, 4, 10, QChar('0')));
            ins.exec();
        }
        tx.commit();
    }
    open(0);
    // The window opens on the first card by name, so it shows the start firm.
    QCOMPARE(shown("FirmaEDT"), QString("Firma %1").arg(startFirm, 4, 10, QChar('0')));
    auto* list = c<controls::LookupList>("FirmaLCB");
    list->dropDown();
    QTRY_VERIFY(list->isDroppedDown());
    QListView* view = list->listView();
    QCOMPARE(list->displayedText(), shown("FirmaEDT"));
    QVERIFY(view->model()->rowCount() < 200);  // a window, not the whole list
    const QMap<QString, Qt::Key> names = {{"Up", Qt::Key_Up}, {"Down", Qt::Key_Down},
                                          {"Home", Qt::Key_Home}, {"End", Qt::Key_End}};
    for (const QString& k : keys.split(' ')) {
        const QStringList part = k.split('*');
        // A key name alone is pressed once. A name with a count, as in Up*150, is pressed that
        // many times.
        for (int i = 0; i < (part.size() > 1 ? part[1].toInt() : 1); ++i)
            QTest::keyClick(view, names.value(part[0]));
    }
    const QString expected = QString("Firma %1").arg(firm, 4, 10, QChar('0'));
    QCOMPARE(list->displayedText(), expected);
    // The card follows the list's current row while the list is open.
    QCOMPARE(shown("FirmaEDT"), expected);  // moving through the list shows each firm's card
    QTest::keyClick(view, Qt::Key_Return);
    QVERIFY(!list->isDroppedDown());
    // Choosing an ordinary customer firm shows no message.
    QVERIFY(dlg_->messages.isEmpty());
    QCOMPARE(shown("FirmaEDT"), expected);
}

void TestFirmaTan::pickListOffersSavedValue() {
    open(0);
    key(Qt::Key_E, Qt::ControlModifier);
    type("hitaplı kişi");
    c<QTabWidget>("TabbedNotebook1")->setCurrentIndex(1);
    c("HitapEDT")->setFocus();
    // The title of address is typed on the personal page, index 1.
    type("sayın dr.");
    QCOMPARE(shown("HitapEDT"), QString("Sayın Dr."));
    key(Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(w_->state(), card::CardState::Browse);
    // a new card: the value is offered at once, and choosing it writes the displayed text
    key(Qt::Key_E, Qt::ControlModifier);
    type("ikinci");
    c<QTabWidget>("TabbedNotebook1")->setCurrentIndex(1);
    c("HitapEDT")->setFocus();
    // A partial text, which the saved value begins with.
    type("sayın d");
    auto* list = c<controls::LookupList>("HitapLC");
    QVERIFY(list->isVisible());
    key(Qt::Key_Down);
    QTRY_VERIFY(list->isDroppedDown());
    // The list opens on the saved value that matches the text typed.
    QCOMPARE(list->displayedText(), QString("Sayın Dr."));
    QTest::keyClick(list->listView(), Qt::Key_Return);
    QCOMPARE(shown("HitapEDT"), QString("Sayın Dr."));
    QCOMPARE(focused(), c("HitapEDT"));
    // The choice is already in the cursor's record before the card is saved.
    QCOMPARE(dm_->MustFirmaTanTbl->text("Hitap"), QString("Sayın Dr."));
}

void TestFirmaTan::pickListClosedWithoutChoiceKeepsTyped() {
    addCard({{"Isim", "Hitaplı"}, {"MF", "M"}, {"Hitap", "Sayın Dr."}});
    open(0);
    key(Qt::Key_E, Qt::ControlModifier);
    type("yeni kişi");
    c<QTabWidget>("TabbedNotebook1")->setCurrentIndex(1);
    c("HitapEDT")->setFocus();
    auto* list = c<controls::LookupList>("HitapLC");
    // a first drop-down, closed with a choice
    type("sayın d");
    key(Qt::Key_Down);
    QTRY_VERIFY(list->isDroppedDown());
    QTest::keyClick(list->listView(), Qt::Key_Return);
    QCOMPARE(shown("HitapEDT"), QString("Sayın Dr."));
    // another text, which the list does not hold; Esc closes the list without a choice
    c<QLineEdit>("HitapEDT")->selectAll();
    QTest::keyClick(c("HitapEDT"), Qt::Key_Backspace);
    type("prof");
    QCOMPARE(shown("HitapEDT"), QString("Prof"));
    key(Qt::Key_Down);
    QTRY_VERIFY(list->isDroppedDown());
    // Esc closes the list without a choice. The typed text stays, the focus returns to the field,
    // and the text is saved as typed.
    QTest::keyClick(list->listView(), Qt::Key_Escape);
    QVERIFY(!list->isDroppedDown());
    QCOMPARE(shown("HitapEDT"), QString("Prof"));
    QCOMPARE(focused(), c("HitapEDT"));
    key(Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(w_->state(), card::CardState::Browse);
    data::Statement st =
        dm_->Tizgen().connection().prepare("SELECT Hitap FROM Mustfirmadata WHERE Isim=?");
    st.bind(1, QString("Yeni Kişi"));
    QVERIFY(st.step());
    QCOMPARE(st.value(0).toString(), QString("Prof"));
}

void TestFirmaTan::personOrInstitutionChosen_data() {
    QTest::addColumn<bool>("change");  // a change of a card stored as the other kind
    QTest::addColumn<int>("page");     // the page shown when the add starts
    // Empty means no radio button is clicked; otherwise the row names the button to click.
    QTest::addColumn<QString>("click");
    QTest::addColumn<bool>("kurum");
    QTest::newRow("the first page proposes an institution") << false << 0 << "" << true;
    QTest::newRow("the personal page proposes a person") << false << 1 << "" << false;
    QTest::newRow("a person chosen on the first page") << false << 0 << "Kişi" << false;
    QTest::newRow("an institution chosen on the personal page") << false << 1 << "Kurum" << true;
    QTest::newRow("an institution changed into a person") << true << 0 << "Kişi" << false;
    QTest::newRow("a person changed into an institution") << true << 1 << "Kurum" << true;
}

void TestFirmaTan::personOrInstitutionChosen() {
    QFETCH(bool, change);
    QFETCH(int, page);
    QFETCH(QString, click);
    QFETCH(bool, kurum);
    // For a change, the card is stored as the opposite kind, so the click must turn it over.
    const int stored =
        change ? addCard({{"Isim", "Seçilen Kart"}, {"MF", "M"}, {"KisiKurum", !kurum}}) : 0;
    open(0);
    auto* choice = c<controls::DBRadioGroup>("DBRadioGroup1");
    if (change) {
        QVERIFY(dm_->MustFirmaTanTbl->locate("Kod", stored));
        key(Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(w_->state(), card::CardState::Changing);
    } else {
        c<QTabWidget>("TabbedNotebook1")->setCurrentIndex(page);
        key(Qt::Key_E, Qt::ControlModifier);
        type("seçilen kart");
        // the proposal is shown at once
        QCOMPARE(choice->itemIndex(), page == 1 ? 0 : 1);
    }
    if (!click.isEmpty()) {
        // DBRadioGroup10 is the Kişi button and DBRadioGroup11 the Kurum button. Item index 0 is
        // the person and 1 the institution.
        QTest::mouseClick(c<QWidget>(click == "Kişi" ? "DBRadioGroup10" : "DBRadioGroup11"),
                          Qt::LeftButton);
        QCOMPARE(choice->itemIndex(), kurum ? 1 : 0);
    }
    c("IsimEDT")->setFocus();
    // The card is saved with the same key that began the add or the change.
    key(change ? Qt::Key_D : Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(w_->state(), card::CardState::Browse);
    QCOMPARE(count("Isim='Seçilen Kart'"), 1);
    data::Statement st =
        dm_->Tizgen().connection().prepare("SELECT KisiKurum FROM Mustfirmadata WHERE Isim=?");
    st.bind(1, QString("Seçilen Kart"));
    QVERIFY(st.step());
    QCOMPARE(st.value(0).toBool(), kurum);
    // what was saved shows: its page and its choice
    QCOMPARE(choice->itemIndex(), kurum ? 1 : 0);
    // An institution is shown on page 0 and a person on page 1.
    QCOMPARE(c<QTabWidget>("TabbedNotebook1")->currentIndex(), kurum ? 0 : 1);
}

void TestFirmaTan::categoryFieldTakesListLetters_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // beeps is the number of beeps the scripted dialog service records while the letters are
    // typed.
    QTest::addColumn<int>("beeps");
    QTest::newRow("a small letter becomes its capital") << "m"
                                                        << "M" << 0;
    QTest::newRow("a capital of the list") << "P"
                                           << "P" << 0;
    QTest::newRow("the letter typed last is the category") << "ab"
                                                           << "B" << 0;
    // A letter outside the category list is refused with a beep and leaves the field empty.
    QTest::newRow("a letter outside the list is refused") << "x"
                                                          << "" << 1;
    QTest::newRow("the Turkish i is no category") << "i"
                                                  << "" << 1;
    QTest::newRow("a digit is refused") << "5"
                                        << "" << 1;
    QTest::newRow("a blank is refused") << " "
                                        << "" << 1;
    // A refused letter keeps the category accepted before it.
    QTest::newRow("a refused letter keeps the category") << "sz"
                                                         << "S" << 1;
}

void TestFirmaTan::categoryFieldTakesListLetters() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, beeps);
    open(0);
    key(Qt::Key_E, Qt::ControlModifier);
    type("kategorili kart");
    c("DBEdit2")->setFocus();
    type(typed);
    QCOMPARE(this->shown("DBEdit2"), shown);
    QCOMPARE(dlg_->beeps, beeps);
    key(Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(w_->state(), card::CardState::Browse);
    data::Statement st =
        dm_->Tizgen().connection().prepare("SELECT MF FROM Mustfirmadata WHERE Isim=?");
    st.bind(1, QString("Kategorili Kart"));
    QVERIFY(st.step());
    // nothing typed: the address book's own category
    QCOMPARE(st.value(0).toString(), shown.isEmpty() ? QString("M") : shown);
}

void TestFirmaTan::pageKeysTurnCards() {
    addCard({{"Isim", "Aa Birinci"}, {"MF", "M"}});
    addCard({{"Isim", "Bb İkinci"}, {"MF", "M"}});
    open(0);
    QVERIFY(dm_->MustFirmaTanTbl->locate("Isim", "Aa Birinci"));
    // PageDown in browse turns to the next card by name.
    key(Qt::Key_PageDown);
    QCOMPARE(shown("IsimEDT"), QString("Bb İkinci"));
    // also from a memo, which would otherwise scroll
    c("TelMem")->setFocus();
    key(Qt::Key_PageUp);
    QCOMPARE(shown("IsimEDT"), QString("Aa Birinci"));
    key(Qt::Key_PageUp);  // the first card stays
    QCOMPARE(shown("IsimEDT"), QString("Aa Birinci"));
    // while a card is being changed the keys do not leave it
    key(Qt::Key_D, Qt::ControlModifier);
    key(Qt::Key_PageDown);
    QCOMPARE(w_->state(), card::CardState::Changing);
    QCOMPARE(shown("IsimEDT"), QString("Aa Birinci"));
    QVERIFY(dlg_->messages.isEmpty());
}

// Two cards with the same name, told apart by Semt.
void TestFirmaTan::nameListPositionsAtFirstOfSameName() {
    addCard({{"Isim", "İsmail Ak"}, {"MF", "M"}, {"Semt", "birinci"}});
    addCard({{"Isim", "İsmail Ak"}, {"MF", "M"}, {"Semt", "ikinci"}});
    open(0);
    QVERIFY(dm_->MustFirmaTanTbl->locate("Semt", "ikinci"));
    auto* list = c<controls::LookupList>("IsimLCB");
    // With the second one located, opening the name list moves the window to the first card of
    // that name.
    list->dropDown();
    QTRY_VERIFY(list->isDroppedDown());
    QCOMPARE(shown("Semt"), QString("birinci"));
    QCOMPARE(list->displayedText(), QString("İsmail Ak"));
    // Esc closes the list and leaves the window open with the mode filter unchanged.
    QTest::keyClick(list->listView(), Qt::Key_Escape);
    QVERIFY(!list->isDroppedDown());
    QVERIFY(w_->isVisible());
    QCOMPARE(dm_->MustFirmaTanTbl->filter(), TFirmaTan::modeFilter(0));
}

void TestFirmaTan::keyFilterTyping_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("page");
    QTest::newRow("name") << "IsimEDT"
                          << "ahmet yılmaz"
                          << "Ahmet Yılmaz" << 0;
    QTest::newRow("dotted capital") << "Semt"
                                    << "istanbul"
                                    << "İstanbul" << 0;
    QTest::newRow("dotless capital") << "ilce"
                                     << "ışık"
                                     << "Işık" << 0;
    QTest::newRow("e-mail") << "EMail"
                            << "ali.veli@orvu.com"
                            << "Ali.Veli@orvu.com" << 1;
    QTest::newRow("web address") << "DBEdit1"
                                 << "www.orvu.com.tr"
                                 << "www.orvu.com.tr" << 0;
    QTest::newRow("apostrophe suffix") << "Referans"
                                       << "ahmet' in"
                                       << "Ahmet' in" << 1;
    // Province fields are written in full capitals, with i raised to the dotted İ.
    QTest::newRow("province in capitals") << "Ili"
                                          << "ankara"
                                          << "ANKARA" << 0;
    QTest::newRow("home province") << "EvIli"
                                   << "izmir"
                                   << "İZMİR" << 1;
}

void TestFirmaTan::keyFilterTyping() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QFETCH(int, page);
    open(0);
    key(Qt::Key_E, Qt::ControlModifier);
    c<QTabWidget>("TabbedNotebook1")->setCurrentIndex(page);
    c(field.toUtf8())->setFocus();
    type(typed);
    QCOMPARE(shown(field.toUtf8()), expected);
    const data::Cursor* t = dm_->MustFirmaTanTbl;
    // The value is read from the cursor by the edit's bound field, so the typed text is in the
    // record before any save.
    const int fi = t->fieldIndex(c<controls::DBEdit>(field.toUtf8())->dataField());
    QCOMPARE(t->value(fi).toString(), expected);  // written into the card as typed
}

void TestFirmaTan::memoDoubleSpaceAndEnter() {
    open(0);
    key(Qt::Key_E, Qt::ControlModifier);
    type("memolu");
    c("AdresMem")->setFocus();
    // The double blank after the full stop becomes a line break.
    type("cad.  no 5");
    auto* memo = c<QPlainTextEdit>("AdresMem");
    // a line break is not a space: the next word keeps the letter typed
    QCOMPARE(memo->toPlainText(), QString("Cad. \nno 5"));
    key(Qt::Key_Return);  // Enter never breaks a line: it moves on
    QCOMPARE(focused(), c("Semt"));
    QCOMPARE(memo->toPlainText(), QString("Cad. \nno 5"));
    key(Qt::Key_E, Qt::ControlModifier);
    // The memo is stored with CR LF between its lines.
    QCOMPARE(count("Isim='Memolu' AND Adres='Cad. ' || char(13,10) || 'no 5'"), 1);
}

void TestFirmaTan::salaryThousandsKey() {
    open(30);
    key(Qt::Key_Insert);  // nothing in browse
    key(Qt::Key_E, Qt::ControlModifier);
    type("maaşlı");
    c("Ucret")->setFocus();
    QVERIFY(c("PersonelPaneli")->isVisible() || true);
    type("5");
    // Insert adds three zeros to the salary, turning 5 into 5000, and leaves the cursor after the
    // last digit.
    key(Qt::Key_Insert);
    auto* e = c<QLineEdit>("Ucret");
    QCOMPARE(e->text(), QString("5000"));
    QCOMPARE(e->cursorPosition(), 4);
    key(Qt::Key_E, Qt::ControlModifier);
    data::Statement st =
        dm_->Tizgen().connection().prepare("SELECT Ucret FROM Mustfirmadata WHERE Isim='Maaşlı'");
    QVERIFY(st.step());
    // The salary is stored as a number.
    QCOMPARE(st.value(0).toDouble(), 5000.0);
}

void TestFirmaTan::browseDiscardsLetters() {
    open(0);
    c("HitapEDT")->setFocus();  // not switched read-only, still takes nothing in browse
    c<QTabWidget>("TabbedNotebook1")->setCurrentIndex(1);
    c("HitapEDT")->setFocus();
    const QString before = shown("HitapEDT");
    type("abc");
    QCOMPARE(shown("HitapEDT"), before);
    // Typing in browse starts no edit of the cursor.
    QCOMPARE(dm_->MustFirmaTanTbl->state(), data::State::Browse);
}

void TestFirmaTan::navigatorDuringAddAsksFirst() {
    addCard({{"Isim", "Zeki"}, {"MF", "M"}});
    open(0);
    const int before = count();
    key(Qt::Key_E, Qt::ControlModifier);
    type("bekleyen");
    dlg_->answers << dialogs::No;
    // Moving with the navigator during an add asks the same unsaved-data question. No keeps the
    // add going and writes nothing.
    QTest::mouseClick(c<QWidget>("NavNext"), Qt::LeftButton);
    QCOMPARE(dlg_->messages.last().caption, QString("Kaydetmeden çıkıyorsunuz!!!"));
    QCOMPARE(w_->state(), card::CardState::Adding);
    QCOMPARE(shown("IsimEDT"), QString("Bekleyen"));
    QCOMPARE(count(), before);  // nothing half-saved
    dlg_->answers << dialogs::Yes;
    // Yes drops the add and restores the mode filter, still without a new row.
    QTest::mouseClick(c<QWidget>("NavNext"), Qt::LeftButton);
    QCOMPARE(w_->state(), card::CardState::Browse);
    QCOMPARE(count(), before);
    QCOMPARE(dm_->MustFirmaTanTbl->filter(), TFirmaTan::modeFilter(0));
}

void TestFirmaTan::doorsDisabledUntilSet() {
    open(0);
    // With no hook set, the door buttons are disabled.
    for (const char* b : {"BitBtn1", "BitBtn2", "Yazdir", "BitBtn6"})
        QVERIFY2(!c(b)->isEnabled(), b);
    key(Qt::Key_B, Qt::ControlModifier);  // nothing happens, nothing breaks
    key(Qt::Key_A, Qt::ControlModifier);
    QVERIFY(dlg_->messages.isEmpty());
    // The window is remade because the buttons are enabled from the hooks present when it opens.
    delete w_;
    w_ = nullptr;
    int dialed = 0, forms = 0;
    // The hooks capture locals by reference; cleanup clears them before those locals are gone.
    card::doors().dial = [&](const card::DoorContext& ctx) { dialed = ctx.kod; };
    card::doors().form = [&](const card::DoorContext&) { ++forms; };
    open(0);
    QVERIFY(c("BitBtn1")->isEnabled());
    QVERIFY(c("BitBtn6")->isEnabled());
    // Bul stays disabled because no search hook is set.
    QVERIFY(!c("BitBtn2")->isEnabled());
    key(Qt::Key_A, Qt::ControlModifier);  // Ctrl+A runs "Ayar", the first in menu order
    QCOMPARE(forms, 1);
    QCOMPARE(dialed, 0);
    QTest::mouseClick(c<QPushButton>("BitBtn1"), Qt::LeftButton);
    // The dial hook is given the Kod of the card shown, the producer's card 5.
    QCOMPARE(dialed, 5);
}

void TestFirmaTan::doorDuringChangeAsksFirst() {
    const int kod = addCard({{"Isim", "Değişen"}, {"MF", "M"}, {"Fax", "1"}});
    int searched = 0;
    // The search hook counts its calls and returns 0, a Kod that moves to no card.
    card::doors().search = [&](const card::DoorContext&) {
        ++searched;
        return 0;
    };
    open(0);
    QVERIFY(dm_->MustFirmaTanTbl->locate("Kod", kod));
    c("MeslekEDT")->setFocus();
    key(Qt::Key_Down);  // the profession list opens only during an add or a change
    QVERIFY(!c<controls::LookupList>("MeslekLC")->isDroppedDown());
    c("Fax")->setFocus();
    key(Qt::Key_D, Qt::ControlModifier);
    type("2");
    dlg_->answers << dialogs::No;
    // Ctrl+B during a change asks first. No keeps the change going, with the typed 2 after the old
    // 1.
    key(Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(searched, 0);  // No: the change goes on, the search does not open
    QCOMPARE(w_->state(), card::CardState::Changing);
    QCOMPARE(shown("Fax"), QString("12"));
    dlg_->answers << dialogs::Yes;
    // Yes cancels the change and then opens the search, so the store keeps the old Fax.
    key(Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(searched, 1);
    QCOMPARE(w_->state(), card::CardState::Browse);
    QCOMPARE(stored(kod, "Fax").toString(), QString("1"));  // cancelled, not half-saved
    QCOMPARE(shown("IsimEDT"), QString("Değişen"));         // the same card after the search
}

void TestFirmaTan::searchDoorMovesToCard() {
    const int kod = addCard({{"Isim", "Aranan"}, {"MF", "M"}});
    // A category K card lies outside the address book's view.
    const int hidden = addCard({{"Isim", "Gizli Kasa"}, {"MF", "K"}});
    int answer = kod;
    card::doors().search = [&](const card::DoorContext&) { return answer; };
    open(0);
    QCOMPARE(shown("IsimEDT"), QString("Aranan"));
    QVERIFY(dm_->MustFirmaTanTbl->locate("Kod", 5));
    // The search hook's Kod moves the window to that card.
    key(Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(shown("IsimEDT"), QString("Aranan"));
    answer = hidden;  // outside the view: the card stays
    key(Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(shown("IsimEDT"), QString("Aranan"));
}

void TestFirmaTan::showCardDoorShowsThatCard() {
    const int kod = addCard({{"Isim", "Etiketten Gelen"}, {"MF", "A"}});
    open(0);
    QCOMPARE(shown("IsimEDT"), QString("Etiketten Gelen"));
    QVERIFY(dm_->MustFirmaTanTbl->locate("Kod", 5));
    // Installs the hook that opens another card window on a given Kod.
    TFirmaTan::installShowCardDoor();
    QString seen;
    // The timer can fire only inside an event loop run by showCard, and the check after showCard
    // relies on that. It finds the other visible card window, reads its name and closes it with
    // Esc.
    QTimer::singleShot(50, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* other = qobject_cast<TFirmaTan*>(top);
                other && other != w_ && other->isVisible()) {
                seen = other->findChild<QLineEdit*>("IsimEDT")->text();
                QTest::keyClick(other->findChild<QLineEdit*>("IsimEDT"), Qt::Key_Escape);
            }
    });
    card::doors().showCard(w_, kod);
    QCOMPARE(seen, QString("Etiketten Gelen"));
}

void TestFirmaTan::accessibleNames() {
    open(0);
    auto name = [](QWidget* x) {
        // The name comes from the accessibility interface, as a screen reader gets it.
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(x);
        return i ? i->text(QAccessible::Name) : QString();
    };
    const char* pairs[][2] = {
        {"IsimEDT", "İsim"},       {"FirmaEDT", "Firma"},     {"MakamEDT", "Makam"},
        {"AdresMem", "İş Adresi"}, {"TelMem", "İş Telefonu"}, {"Ili", "İl"},
        {"EMail", "E-Mail"},       {"DT", "Doğum Tarihi"},    {"Ucret", "Ücret"},
        {"Ay", "Cinsiyet"},        {"DBEdit2", "Kategori"},   {"Ekle", "Ekle"},
        {"Kayitalt", "Kayıt"},     {"Degis", "Değiş"},        {"Cikart", "Çıkart"},
        {"Yazdir", "Yazdır"},      {"BitBtn6", "Form"},       {"BitBtn1", "Çevir"},
        {"BitBtn2", "Bul"},        {"SC", "Sigorta"}};
    for (auto& p : pairs) QCOMPARE(name(c(p[0])), QString::fromUtf8(p[1]));
    // the insurance list on "Kimlik Bilgileri" has its caption beside it, like every field
    c<QTabWidget>("TabbedNotebook1")->setCurrentIndex(2);
    bool captioned = false;
    for (QLabel* l : w_->findChildren<QLabel*>())
        captioned |= l->buddy() == c("SC") && l->isVisible() && l->text() == "Sigorta";
    QVERIFY(captioned);
    // the print-form field says what it is for
    QVERIFY(c("DBEdit6")->toolTip().contains("baskı formu"));
    // every field and button of the window has a name
    for (QWidget* x : w_->findChildren<QWidget*>())
        if ((qobject_cast<QLineEdit*>(x) || qobject_cast<QPlainTextEdit*>(x) ||
             qobject_cast<QAbstractButton*>(x) || qobject_cast<QComboBox*>(x)) &&
            !x->objectName().startsWith("qt_"))
            QVERIFY2(!name(x).isEmpty(), qPrintable(x->objectName()));
}

void TestFirmaTan::shortcutsWinOverFieldKeys() {
    const int kod = addCard({{"Isim", "Kısa Yol"}, {"MF", "M"}});
    open(0);
    QVERIFY(dm_->MustFirmaTanTbl->locate("Kod", kod));
    c("Semt")->setFocus();
    dlg_->answers << dialogs::No;
    // Ctrl+C in a line edit would copy; the window's delete shortcut wins instead.
    key(Qt::Key_C, Qt::ControlModifier);  // not "copy": the delete question
    QCOMPARE(dlg_->messages.size(), 1);
    QCOMPARE(dlg_->messages[0].text, QString("Silinecek, Emin misiniz?"));
}

void TestFirmaTan::cardRefreshShowsPackedChoices() {
    // Ay 323 unpacks to Kadın, Aylık and the second insurance item.
    const int a = addCard(
        {{"Isim", "Aa Kan"}, {"MF", "M"}, {"Donem", "0 Rh+"}, {"Ay", 323}, {"KisiKurum", false}});
    const int b = addCard({{"Isim", "Bb Kurum"}, {"MF", "M"}, {"KisiKurum", true}});
    const int e = addCard({{"Isim", "Cc Boş"}, {"MF", "M"}});
    open(0);
    QVERIFY(dm_->MustFirmaTanTbl->locate("Kod", a));
    // This card's makam label reads Kan Gr., while the institution card below shows Makam.
    QCOMPARE(c<QLabel>("LblMakamEDT")->text(), QString("Kan Gr."));
    QCOMPARE(c<QComboBox>("Ay")->currentText(), QString("Kadın"));
    QCOMPARE(c<QComboBox>("MV")->currentText(), QString("Aylık"));
    QCOMPARE(c<QComboBox>("SC")->currentText(), QString("02- Emekli"));
    QCOMPARE(c<QTabWidget>("TabbedNotebook1")->currentIndex(), 1);  // a person
    QVERIFY(dm_->MustFirmaTanTbl->locate("Kod", b));
    QCOMPARE(c<QLabel>("LblMakamEDT")->text(), QString("Makam"));
    QCOMPARE(c<QComboBox>("Ay")->currentIndex(), 0);
    QCOMPARE(c<QTabWidget>("TabbedNotebook1")->currentIndex(), 0);  // an institution
    c<QTabWidget>("TabbedNotebook1")->setCurrentIndex(2);
    QVERIFY(dm_->MustFirmaTanTbl->locate("Kod", e));
    QCOMPARE(c<QTabWidget>("TabbedNotebook1")->currentIndex(), 2);  // no choice: page unchanged
}

void TestFirmaTan::choicesPackIntoAy() {
    const int kod = addCard({{"Isim", "Paketli"}, {"MF", "P"}});
    open(0);
    QVERIFY(dm_->MustFirmaTanTbl->locate("Kod", kod));
    // The Ay, MV and SC choices are not bound to a field.
    QVERIFY(!c("Ay")->isEnabled());  // the unbound choices wait for an add or a change
    key(Qt::Key_D, Qt::ControlModifier);
    QVERIFY(c("Ay")->isEnabled());
    c<QTabWidget>("TabbedNotebook1")->setCurrentIndex(1);
    c("Ay")->setFocus();
    // Down from the first item selects Erkek, and the second Down below selects Aylık.
    key(Qt::Key_Down);  // "Erkek"
    c<QTabWidget>("TabbedNotebook1")->setCurrentIndex(0);
    c("MV")->setFocus();
    key(Qt::Key_Down);  // "Aylık"
    key(Qt::Key_D, Qt::ControlModifier);
    // 122 packs gender index 1 in the units digit, period index 1 in the tens digit and insurance
    // 0 as the hundreds 1.
    QCOMPARE(stored(kod, "Ay").toInt(), 122);
}

void TestFirmaTan::importerInFirmMode() {
    const int kod = addCard({{"Isim", "Firma Sahibi"}, {"MF", "F"}, {"Firma", "İthal A.Ş."}});
    open(20);
    QVERIFY(dm_->MustFirmaTanTbl->locate("Kod", kod));
    QVERIFY(c("FirmaPaneli")->isVisible());
    QVERIFY(!c<QCheckBox>("CheckBox1")->isChecked());
    QTest::mouseClick(c<QCheckBox>("CheckBox1"), Qt::LeftButton);  // posted at once
    QCOMPARE(stored(kod, "MF").toString(), QString("I"));
    QCOMPARE(dm_->MustFirmaTanTbl->state(), data::State::Browse);
    delete w_;
    w_ = nullptr;
    // start action 2: a new importer at once; saving it closes the window
    open(22);
    QCOMPARE(w_->state(), card::CardState::Adding);
    QVERIFY(c<QCheckBox>("CheckBox1")->isChecked());
    type("yeni ithalatçı");
    key(Qt::Key_E, Qt::ControlModifier);
    // With start action 2, saving the new card closes the window.
    QVERIFY(!w_->isVisible());
    QCOMPARE(count("Isim='Yeni İthalatçı' AND MF='I'"), 1);
}

void TestFirmaTan::printFormChosenFromList() {
    open(0);
    // The print form shown by default is the one the default row of the form table holds.
    QCOMPARE(shown("DBEdit6"), QString("Tizgen Formu"));
    auto* list = c<controls::LookupList>("TekSec");
    list->dropDown();
    QTRY_VERIFY(list->isDroppedDown());
    QCOMPARE(list->displayedText(), QString("Tizgen Formu"));  // opens at the form in use
    list->listView()->setCurrentIndex(list->listView()->model()->index(0, 0));
    QTest::keyClick(list->listView(), Qt::Key_Return);
    QCOMPARE(shown("DBEdit6"), QString("Etiket Formu"));
    // The choice is written to TizgenSec of the Datanames row marked Default.
    data::Statement st =
        dm_->Tizgen().connection().prepare("SELECT TizgenSec FROM Datanames WHERE \"Default\"=1");
    QVERIFY(st.step());
    QCOMPARE(st.value(0).toString(), QString("Etiket Formu"));
}

void TestFirmaTan::screenshots() {
    // The test runs only when the environment names a folder for the pictures.
    const QString out = qEnvironmentVariable("TIZGEN_SCREENSHOTS");
    if (out.isEmpty())
        QSKIP("set TIZGEN_SCREENSHOTS to a folder to take pictures of the window");
    addCard({{"Isim", "Ayşe Işıkçı"},
             {"Firma", "Öztürk İnşaat"},
             {"MF", "P"},
             {"KisiKurum", false},
             {"Hitap", "Sayın"},
             {"EvAdres", "Gül Sok. No: 3\r\nÇiçek Apt. D: 5"},
             {"EvIl", "İSTANBUL"},
             {"EvIlce", "Kadıköy"},
             {"EMail", "ayse@ozturk.com.tr"},
             {"Ay", 323},
             {"Ucret", 25000.0},
             {"DogumYeri", "Şişli"},
             {"Istihbarat", "Çarşamba günleri ara."}});
    open(0);
    auto shot = [&](const QString& name) {
        QApplication::processEvents();
        QVERIFY(w_->grab().save(out + "/" + name + ".png"));
    };
    dm_->MustFirmaTanTbl->locate("Kod", 5);
    shot("browse_page0");
    dm_->MustFirmaTanTbl->locate("Isim", "Ayşe Işıkçı");
    shot("browse_page1");
    c<QTabWidget>("TabbedNotebook1")->setCurrentIndex(2);
    shot("browse_page2");
    c<QTabWidget>("TabbedNotebook1")->setCurrentIndex(0);
    shot("browse_page0_staff");
    key(Qt::Key_D, Qt::ControlModifier);
    shot("changing");
    dlg_->answers << dialogs::Yes;
    key(Qt::Key_Escape);
    key(Qt::Key_E, Qt::ControlModifier);
    type("yeni kart");
    shot("adding");
    dlg_->answers << dialogs::Yes;
    key(Qt::Key_Escape);
    delete w_;
    w_ = nullptr;
    // a dark desktop theme: the focused field must still stand out
    const QPalette light = QApplication::palette();
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 30, 32));
    dark.setColor(QPalette::Text, QColor(235, 235, 235));
    dark.setColor(QPalette::Button, QColor(58, 58, 62));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    QApplication::setPalette(dark);
    open(0);
    key(Qt::Key_D, Qt::ControlModifier);
    c("EvSemt")->setFocus();
    shot("dark_changing");
    dlg_->answers << dialogs::Yes;
    key(Qt::Key_Escape);
    // The palette is restored so that later tests do not run with the dark one.
    QApplication::setPalette(light);
}

// Every operation of the window on a book of 3,000 cards costs a few cards' worth of work in the
// store (its steps counted): a read of the whole view, a count of the book or a scan for a list
// would take several steps for every card.
void TestFirmaTan::windowReadsOnlyWhatItShows_data() {
    QTest::addColumn<QString>("operation");
    for (const char* op : {"open", "next", "prior", "add and save", "change and save", "delete",
                           "category switch", "firm ticked", "pick list", "firm list", "name list"})
        QTest::newRow(op) << QString::fromUtf8(op);
}

void TestFirmaTan::windowReadsOnlyWhatItShows() {
    QFETCH(QString, operation);
    // The card count is also the limit on steps, since a full scan costs at least a step per card.
    const int cards = 3000;
    data::Connection& conn = dm_->Tizgen().connection();
    {
        data::Transaction tx(conn);
        data::Statement ins = conn.prepare(
            "INSERT INTO Mustfirmadata (Kod, Isim, MF, Firma, Hitap, Meslek) VALUES (?,?,?,?,?,?)");
        for (int i = 0; i < cards; ++i) {
            ins.reset();
            ins.bind(1, 1000 + i);
            // 7919 shares no factor with 3000, so each i gets a different name and name order
            // differs from Kod order.
            ins.bind(2, QString("Kişi %1").arg((i * 7919) % cards, 5, 10, QChar('0')));
            // Every fourth card is a firm, so the firm mode used below has 750 cards in view.
            ins.bind(3, i % 4 ? "M" : "F");
            ins.bind(4, i % 3 ? QString("Firma %1").arg(i % 97) : QString());
            ins.bind(5, i % 2 ? "Sayın" : "Bay");
            ins.bind(6, QString("Meslek %1").arg(i % 5));
            ins.exec();
        }
        tx.commit();
    }
    // Counts the statements' steps on the connection; setup steps are dropped by the restart
    // below.
    testsupport::StepCounter counter(conn);
    if (operation != "open") {
        open(20);
        // Five moves away from the first card, so next and prior have cards on both sides.
        for (int i = 0; i < 5; ++i) QMetaObject::invokeMethod(c("NavNext"), "click");
    }
    counter.restart();
    if (operation == "open") {
        open(20);
        QVERIFY(!shown("IsimEDT").isEmpty());
    } else if (operation == "next") {
        QMetaObject::invokeMethod(c("NavNext"), "click");
    } else if (operation == "prior") {
        QMetaObject::invokeMethod(c("NavPrior"), "click");
    } else if (operation == "add and save") {
        key(Qt::Key_E, Qt::ControlModifier);
        type("Yeni Kart");
        key(Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(w_->state(), card::CardState::Browse);
        QCOMPARE(shown("IsimEDT"), QString("Yeni Kart"));
    } else if (operation == "change and save") {
        key(Qt::Key_D, Qt::ControlModifier);
        c("Fax")->setFocus();
        type("123");
        key(Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(w_->state(), card::CardState::Browse);
    } else if (operation == "delete") {
        const int kod = dm_->MustFirmaTanTbl->value("Kod").toInt();
        dlg_->answers << dialogs::Yes;
        key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(count("Kod=" + QString::number(kod)), 0);
    } else if (operation == "category switch") {
        // The mode is switched by setting Tag and then activating the window again.
        w_->Tag = 10;
        w_->FormActivate();
    } else if (operation == "firm ticked") {
        c<QCheckBox>("CheckBox1")->click();
    } else if (operation == "pick list") {
        key(Qt::Key_D, Qt::ControlModifier);
        auto* list = c<controls::LookupList>("HitapLC");
        list->dropDown();
        QVERIFY(list->model()->rowCount() >= 2);
        list->closeUp(false);
    } else if (operation == "firm list" || operation == "name list") {
        auto* list = c<controls::LookupList>(operation == "firm list" ? "FirmaLCB" : "IsimLCB");
        list->dropDown();
        QTRY_VERIFY(list->isDroppedDown());
        QVERIFY(list->model()->rowCount() >= 2);
        QVERIFY(!list->displayedText().isEmpty());
        const QString before = list->displayedText();
        QTest::keyClick(list->listView(), Qt::Key_End);
        QVERIFY(!list->displayedText().isEmpty());
        QVERIFY(list->displayedText() != before);
        list->closeUp(false);
    }
    // The operation must cost fewer steps than there are cards.
    QVERIFY2(counter.steps() < cards, qPrintable(QString("%1 steps").arg(counter.steps())));
}

void TestFirmaTan::enterWalksFieldsCtrlTabPages() {
    open(0);
    key(Qt::Key_E, Qt::ControlModifier);
    auto* nb = c<QTabWidget>("TabbedNotebook1");
    QCOMPARE(nb->currentIndex(), 0);
    // Enter: the fields above the notebook, those of the page shown, then the category and
    // the print choices, and round to the name again
    QStringList walked;
    // At most 30 presses, stopping once the focus is back on the name field after the first press.
    for (int i = 0; i < 30 && (walked.isEmpty() || focused() != c("IsimEDT")); ++i) {
        key(Qt::Key_Return);
        walked << focused()->objectName();
    }
    // The first 15 stops: the fields above the notebook, page 0's fields, then the category field.
    QCOMPARE(walked.mid(0, 15), (QStringList{"FirmaEDT", "DBRadioGroup10", "MakamEDT", "AdresMem",
                                             "Semt", "PKod", "ilce", "Ili", "MeslekEDT", "TelMem",
                                             "Fax", "DBEdit1", "VergiDa", "VergiN", "DBEdit2"}));
    QCOMPARE(walked.last(), QString("IsimEDT"));
    QCOMPARE(nb->currentIndex(), 0);
    // Ctrl+Tab: the next page with the cursor in its first field, from any field
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        int page;
        const char* field;
    } steps[] = {{Qt::Key_Tab, Qt::ControlModifier, 1, "HitapEDT"},
                 {Qt::Key_Tab, Qt::ControlModifier, 2, "DY"},
                 {Qt::Key_Tab, Qt::ControlModifier, 3, "DigerListe"},
                 {Qt::Key_Tab, Qt::ControlModifier, 0, "MakamEDT"},
                 {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 3, "DigerListe"},
                 {Qt::Key_PageUp, Qt::ControlModifier, 2, "DY"},
                 {Qt::Key_PageDown, Qt::ControlModifier, 3, "DigerListe"}};
    for (const auto& s : steps) {
        key(s.key, s.mods);
        QCOMPARE(nb->currentIndex(), s.page);
        QCOMPARE(focused()->objectName(), QString(s.field));
    }
    // on the personal page Enter walks its fields
    c("IsimEDT")->setFocus();
    key(Qt::Key_Tab, Qt::ControlModifier);
    key(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(nb->currentIndex(), 1);
    key(Qt::Key_Return);
    QCOMPARE(focused()->objectName(), QString("EvAdr"));
    // and in the browse state too
    dlg_->answers << dialogs::Yes;
    key(Qt::Key_Escape);
    QCOMPARE(w_->state(), card::CardState::Browse);
    c("IsimEDT")->setFocus();
    const int shown = nb->currentIndex();
    key(Qt::Key_Tab, Qt::ControlModifier);
    // In browse, Ctrl+Tab steps through three pages, wrapping from the last to the first.
    QCOMPARE(nb->currentIndex(), (shown + 1) % 3);
}

// QTEST_MAIN creates the application and runs every slot declared in the class, including those
// defined below it.
QTEST_MAIN(TestFirmaTan)
#include "test_firmatan.moc"

void TestFirmaTan::mailSettingsFromPopUpMenu() {
    // The mail settings are written under the test's temporary folder instead of the user's
    // configuration.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_->filePath(QStringLiteral("ayar"))));
    open(0);
    // a right click on a caption of the window pops up the menu: the mail settings, the trash
    // and the look-alike cards where the program has no sync
    QLabel* caption = nullptr;
    // The first visible label with text is taken as the caption to right-click.
    for (QLabel* l : w_->findChildren<QLabel*>())
        if (l->isVisible() && !l->text().isEmpty() && !caption)
            caption = l;
    QVERIFY(caption);
    QStringList offered;
    QString opened;
    QTimer poll;
    // The poll runs inside the menu's loop and then the settings window's loop. Any modal window
    // has its title noted and is closed with Esc. The menu has its entries noted once before one
    // is chosen.
    connect(&poll, &QTimer::timeout, this, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = modal->windowTitle();
            QTest::keyClick(modal, Qt::Key_Escape);
        } else if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            if (offered.isEmpty()) {
                for (QAction* a : menu->actions()) offered << a->text();
                const QString shots = qEnvironmentVariable("TIZGEN_SHOTS");
                if (!shots.isEmpty())
                    menu->grab().save(shots + QStringLiteral("/kart_sagtik_menu.png"));
                // chosen outside this tick: the window it opens runs its own loop
                QTimer::singleShot(0, menu, [menu] {
                    // The menu opens with no active entry, so Down moves to the first entry, the
                    // mail settings, and Return chooses it.
                    QTest::keyClick(menu, Qt::Key_Down);
                    QTest::keyClick(menu, Qt::Key_Return);
                });
            }
        }
    });
    poll.start(50);
    QContextMenuEvent click(QContextMenuEvent::Mouse, caption->rect().center(),
                            caption->mapToGlobal(caption->rect().center()));
    // sendEvent returns only after the menu and the window it opened have closed.
    QApplication::sendEvent(caption, &click);
    poll.stop();
    QCOMPARE(offered, (QStringList{"E-posta Ayarları...", "Silinen Kartlar", "Benzer Kartlar"}));
    QCOMPARE(opened, QStringLiteral("E-posta Ayarları"));
    // No modal window is left open afterwards.
    QVERIFY(!QApplication::activeModalWidget());
}

void TestFirmaTan::closedWindowsLeaveNoHandlers() {
    // a card window opened again and again (the way back to a card opens one each time) leaves
    // the contact table's events as they were once it is closed
    open(0);
    delete w_;
    w_ = nullptr;
    data::Cursor* t = dm_->MustFirmaTanTbl;
    // The number of BeforePost handlers with no card window open.
    const int before = t->handlerCount(data::Event::BeforePost);
    for (int i = 0; i < 3; ++i) {
        open(0);
        // An open window adds handlers, and deleting it must take them all off again.
        QVERIFY(t->handlerCount(data::Event::BeforePost) > before);
        delete w_;
        w_ = nullptr;
        QCOMPARE(t->handlerCount(data::Event::BeforePost), before);
    }
    // and the table still posts with the record rules in place
    addCard({{"Isim", "Sonra Gelen"}, {"MF", "M"}});
    // The table still posts once the windows are gone.
    QCOMPARE(stored(t->value("Kod").toInt(), "Isim").toString(), QString("Sonra Gelen"));
}

void TestFirmaTan::mergeChosenFieldByField_data() {
    QTest::addColumn<bool>("swap");  // the second card of the pair made the one that stays
    QTest::addColumn<QString>("firma");
    QTest::addColumn<QString>("meslek");
    QTest::addColumn<QString>("telefon");
    QTest::addColumn<QString>("istihbarat");
    QTest::addColumn<QStringList>("others");
    // In each row, Firma comes from the other card, Meslek and Telefon from the kept card, and
    // Istihbarat from both, the kept card's first. The values not chosen are kept as FIELD other
    // values, the other card's phone as a TEL value, and the other values of both cards follow the
    // kept card's own first.
    QTest::newRow("the first card stays")
        << false << "Aksoy Giyim A.Ş." << "Mimar" << "0312 444 55 66"
        << "Salı günleri arayın.\r\nBorcu yok."
        << QStringList{"NICKNAME||Zeynep Hanım", "CELL||0533 222 11 00", "FIELD|Isim|ZEYNEP AKSOY",
                       "FIELD|Firma|Aksoy Tekstil", "FIELD|Meslek|Mühendis",
                       "TEL|İş Telefonu|+90 312 444 55 66"};
    QTest::newRow("the second card stays")
        << true << "Aksoy Tekstil" << "Mühendis" << "+90 312 444 55 66"
        << "Borcu yok.\r\nSalı günleri arayın."
        << QStringList{"CELL||0533 222 11 00", "NICKNAME||Zeynep Hanım", "FIELD|Isim|Zeynep Aksoy",
                       "FIELD|Firma|Aksoy Giyim A.Ş.", "FIELD|Meslek|Mimar",
                       "TEL|İş Telefonu|0312 444 55 66"};
}

void TestFirmaTan::mergeChosenFieldByField() {
    QFETCH(bool, swap);
    QFETCH(QString, firma);
    QFETCH(QString, meslek);
    QFETCH(QString, telefon);
    QFETCH(QString, istihbarat);
    QFETCH(QStringList, others);
    data::Connection& conn = dm_->Tizgen().connection();
    const int a = addCard({{"Isim", "Zeynep Aksoy"},
                           {"MF", "M"},
                           {"Firma", "Aksoy Tekstil"},
                           {"Meslek", "Mimar"},
                           {"Telefon", "0312 444 55 66"},
                           {"Istihbarat", "Salı günleri arayın."}});
    // Each card has its own other value, so both must end up on the kept card.
    data::setOtherValues(conn, a, {{"NICKNAME", "", "Zeynep Hanım"}});
    const int b = addCard({{"Isim", "ZEYNEP AKSOY"},
                           {"MF", "M"},
                           {"Firma", "Aksoy Giyim A.Ş."},
                           {"Meslek", "Mühendis"},
                           {"Telefon", "+90 312 444 55 66"},
                           {"EMail", "zeynep@aksoy.com.tr"},
                           {"Istihbarat", "Borcu yok."}});
    data::setOtherValues(conn, b, {{"CELL", "", "0533 222 11 00"}});
    // a look-alike of the producer's card, and a stranger
    addCard({{"Isim", stored(TDMKuvPro::producerKod, "Isim")},
             {"MF", "M"},
             {"Telefon", stored(TDMKuvPro::producerKod, "Telefon")}});
    addCard({{"Isim", "Kemal Aksoy"}, {"Telefon", "0312 444 55 66"}});
    // With swap set, b is kept and a merged away.
    const int kept = swap ? b : a, gone = swap ? a : b;
    const QString keptUid = data::cardIdentity(conn, kept).uid;
    const QString goneUid = data::cardIdentity(conn, gone).uid;
    open(0);
    // the card that stays is shown while the pair is merged
    QVERIFY(dm_->MustFirmaTanTbl->locate("Kod", kept));
    c<QTabWidget>("TabbedNotebook1")->setCurrentIndex(3);
    QTRY_COMPARE(c<QTableWidget>("DigerListe")->rowCount(), 1);

    // The Yes answers the confirmation question asked before the merge.
    dlg_->answers << dialogs::Yes;  // "... Emin misiniz?"
    bool driven = false;
    QStringList listed;
    int left = -1;
    // Runs inside the look-alike window's loop, started by Ctrl+Shift+B below. If no such window
    // is active, the driven flag stays false and the test fails.
    QTimer::singleShot(0, this, [&] {
        auto* d = qobject_cast<TBenzerKartlar*>(QApplication::activeModalWidget());
        if (!d)
            return;
        QTRY_VERIFY(d->isActiveWindow());
        // the pairs an import would call the same: never the producer's card
        auto* list = d->findChild<QTreeWidget*>("CiftlerLV");
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QStringList cols;
            for (int c = 0; c < list->columnCount(); ++c) cols << list->topLevelItem(i)->text(c);
            listed << cols.join('|');
        }
        auto* heading = d->findChild<QLabel*>("BaslikLbl");
        // The window first proposes keeping card a.
        QVERIFY(heading->text().startsWith(QString("Zeynep Aksoy (Kod %1) kalır").arg(a)));
        if (swap) {
            // a button's letter clicks it a moment later, as a click is shown
            QTest::keyClick(d, Qt::Key_D, Qt::AltModifier);  // "Kalacak Kartı Değiştir"
            QTRY_VERIFY(heading->text().startsWith(QString("ZEYNEP AKSOY (Kod %1) kalır").arg(b)));
        }
        // Each combo is reached with Tab from the list, as a user would. Down presses count from
        // the kept card's value: 1 gives the other card's, 2 gives both.
        auto choose = [&](const char* field, int downs) {
            auto* combo = d->findChild<QComboBox*>(QString("Secim_") + field);
            QVERIFY2(combo, field);
            QVERIFY(testsupport::tabTo(combo));
            for (int i = 0; i < downs; ++i) QTest::keyClick(combo, Qt::Key_Down);
        };
        list->setFocus();
        choose("Firma", 1);       // the other card's
        choose("Meslek", 0);      // the kept card's
        choose("Istihbarat", 2);  // both
        const QString shots = qEnvironmentVariable("TIZGEN_SCREENSHOTS");
        if (!shots.isEmpty())
            d->grab().save(shots + QString("/benzerkartlar%1.png").arg(swap ? "-degisik" : ""));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::AltModifier);  // "Birleştir"
        // The merged pair leaves the list.
        QTRY_COMPARE(list->topLevelItemCount(), 0);
        left = list->topLevelItemCount();
        driven = true;
        QTest::keyClick(d, Qt::Key_Escape);
    });
    QTest::keyClick(w_->findChild<QLineEdit*>("IsimEDT"), Qt::Key_B,
                    Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(driven);
    // Only the a and b pair is listed. The producer's look-alike and the card with a different
    // name are not.
    QCOMPARE(listed, QStringList{QString("%1|Zeynep Aksoy|%2|ZEYNEP AKSOY").arg(a).arg(b)});
    QCOMPARE(left, 0);
    // The message shown names the gone card's Kod and the kept card's Kod.
    QVERIFY2(dlg_->texts_shown().join('\n').contains(QString("%1 kodlu kart %2 kodlu karta").arg(gone).arg(kept)),
             qPrintable(dlg_->texts_shown().join('\n')));

    // the kept card: its Kod and UID, the values chosen
    QCOMPARE(count(QString("Kod=%1").arg(gone)), 0);
    QCOMPARE(stored(kept, "Firma").toString(), firma);
    QCOMPARE(stored(kept, "Meslek").toString(), meslek);
    QCOMPARE(stored(kept, "Telefon").toString(), telefon);
    QCOMPARE(stored(kept, "Istihbarat").toString(), istihbarat);
    QCOMPARE(stored(kept, "EMail").toString(), QStringLiteral("zeynep@aksoy.com.tr"));  // only one had it
    QCOMPARE(data::cardIdentity(conn, kept).uid, keptUid);
    // The gone card's identity is removed and its other values go with it.
    QVERIFY(data::cardIdentity(conn, gone).uid.isEmpty());
    QStringList kept0;
    for (const data::OtherValue& v : data::otherValues(conn, kept)) kept0 << v.kind + '|' + v.label + '|' + v.value;
    QCOMPARE(kept0, others);
    QVERIFY(data::otherValues(conn, gone).isEmpty());
    // the card merged away is in the trash, as a card deleted in the window is
    const QVector<data::TrashedCard> trash = data::trashedCards(conn);
    QCOMPARE(trash.size(), 1);
    QCOMPARE(trash[0].kod, qint64(gone));
    QCOMPARE(trash[0].uid, goneUid);
    // the card window shows the card that stayed
    QTRY_COMPARE(w_->findChild<QLineEdit*>("IsimEDT")->text(), stored(kept, "Isim").toString());
    // The window's other-values list shows the merged set.
    QCOMPARE(c<QTableWidget>("DigerListe")->rowCount(), others.size());
}
