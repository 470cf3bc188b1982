/*
 * Exercises the address-label form TFrmEtiket through its widgets, finding them by object name and
 * driving them with synthesized mouse and key events. Each test gets a fresh data module on a new
 * temporary folder holding three added cards. It also gets a private XDG_CONFIG_HOME, scripted
 * dialogs that record messages instead of showing them, and default card hooks. cleanup tears down
 * the calculator, the data module and the dialogs. The helpers in the anonymous namespace find
 * controls, read the listed names, move a grid's current cell with a mouse click and type into
 * whatever has focus. Tests that show the form modally run their checks from a zero-delay timer
 * and close it through a scope guard.
 */
#include "calc/calculator.h"
#include "card/doors.h"
#include "controls/dbedit.h"
#include "controls/dbgrid.h"
#include "data/cursor.h"
#include "data/datamodule.h"
#include "labels/etiket.h"
#include "labels/settings.h"
#include "report/preview.h"
#include "tests/support/keys.h"
#include "tests/support/scripted.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

using labels::TFrmEtiket;

namespace {

// Looks up a child by type and object name. A missing control ends the whole test program through
// qFatal instead of failing a single check.
template <class T>
T* child(QWidget& w, const char* name) {
    T* c = w.findChild<T*>(QLatin1String(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

// Reads the Isim field of every record, numbered from 1. A closed data set gives an empty list.
QStringList listedNames(data::DataSet* cards) {
    QStringList out;
    if (!cards->isOpen())
        return out;
    for (int i = 1; i <= cards->recordCount(); ++i)
        out << cards->recordAt(i).value(cards->fieldIndex("Isim")).toString();
    return out;
}

// Moves the grid's current cell to the row whose Data is `data`, column `column`, as the user
// would with the mouse.
void clickCell(controls::TmyCustomDbGrid* g, const QString& data, int column) {
    data::DataSet* set = g->dataSet();
    int row = -1;
    // Records are numbered from 1 and model rows from 0. When several rows match, the last one
    // wins.
    for (int i = 1; i <= set->recordCount(); ++i)
        if (set->recordAt(i).value(set->fieldIndex("Data")).toString() == data)
            row = i - 1;
    QVERIFY2(row >= 0, qPrintable(data));
    const QModelIndex idx = g->model()->index(row, column);
    // Scrolled into view first, so visualRect lies inside the viewport and the click lands on the
    // cell.
    g->scrollTo(idx);
    const QRect r = g->visualRect(idx);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
    // Waits with QTRY_COMPARE until the record number has followed the click to the chosen row.
    QTRY_COMPARE(set->recNo(), row + 1);
}

// Types into whatever has the focus, key by key (the first key opens a cell's editor).
void typeFocused(const QString& text) {
    // Focus is read again for each character, because after the first key the cell editor holds
    // it.
    for (QChar ch : text) testsupport::typeText(QApplication::focusWidget(), QString(ch));
}

}  // namespace

class TestEtiket : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void looks();
    void printOnlyOnAddresses();
    void listFollowsConditionsAtTabChange();
    void itemMovedMovesSampleAtOnce();
    void sheetEditCycle();
    void newSheetRowOnEmptyTable();
    void refusedConditionListsNothing();
    void doubleClickOpensCard();
    void printGoesToPreview();
    void keys();
    void itemGridFromTheKeyboard();
    void screenshots();
    void headingsShownWhole();
    void clickAfterWheelPicksRowUnderPointer_data();
    void clickAfterWheelPicksRowUnderPointer();

private:
    void addCard(const QString& isim, const QString& ili, const QString& adres);
    // A new folder per test, so changes made to the database never reach the next test.
    std::unique_ptr<QTemporaryDir> dir_;
    // Exported as XDG_CONFIG_HOME in init. keys checks that the settings file lands here.
    std::unique_ptr<QTemporaryDir> config_;
    std::unique_ptr<TDMKuvPro> dm_;
    // Records every message the form would show. Tests count and read them through messages.
    std::unique_ptr<testsupport::ScriptedDialogs> dialogs_;
};

void TestEtiket::init() {
    config_ = std::make_unique<QTemporaryDir>();
    // Set before the data module or any form exists, so every settings read in the test comes from
    // the empty folder.
    qputenv("XDG_CONFIG_HOME", config_->path().toUtf8());
    dir_ = std::make_unique<QTemporaryDir>();
    dialogs_ = std::make_unique<testsupport::ScriptedDialogs>();
    dialogs::resetAppException();
    dm_ = std::make_unique<TDMKuvPro>(dir_->path());
    addCard("Ali Ankaralı", "Ankara", "Kızılay");
    addCard("Berna İzmirli", "İzmir", "Alsancak");
    addCard("Cem Adressiz", "Ankara", "");
    // Restores the default hooks, so the showCard set in doubleClickOpensCard does not outlive
    // that test.
    card::doors() = card::Doors();
}

void TestEtiket::cleanup() {
    calc::destroyCalculator();
    dm_.reset();
    dialogs_.reset();
}

void TestEtiket::addCard(const QString& isim, const QString& ili, const QString& adres) {
    data::Cursor c(dm_->Tizgen(), "Mustfirmadata");
    c.open();
    c.append();
    c.setValue("Isim", isim);
    c.setValue("Ili", ili);
    c.setValue("Adres", adres);
    c.post();
}

void TestEtiket::looks() {
    TFrmEtiket w;
    QCOMPARE(w.windowTitle(), QString("Adres Etiket Basımı"));
    // Sizes and object names are compared exactly; the tests below find their controls by these
    // same names.
    QCOMPARE(w.size(), QSize(604, 469));
    auto* tabs = child<QTabWidget>(w, "PageControl1");
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(0), QString("Adresler"));
    QCOMPARE(tabs->tabText(1), QString("Basılacaklar"));
    QCOMPARE(tabs->tabText(2), QString("Etiket Ayarı"));
    QCOMPARE(child<QPushButton>(w, "BitBtn5")->text(), QString("Yazdır"));
    QCOMPARE(child<QPushButton>(w, "BitBtn1")->text(), QString("&Kaydet"));
    QCOMPARE(child<QPushButton>(w, "BitBtn3")->text(), QString("&Değiş"));
    QCOMPARE(child<QPushButton>(w, "BitBtn2")->text(), QString("&Kaydet"));
    QCOMPARE(child<QPushButton>(w, "BitBtn4")->text(), QString("&Değiş"));
    // every measure box is named for a screen reader, by its caption or its arrow
    for (int i = 0; i <= 8; ++i) {
        auto* e = child<controls::DBEdit>(w, qPrintable(QStringLiteral("DBEdit%1").arg(i)));
        QString name = e->accessibleName();
        for (QLabel* l : w.findChildren<QLabel*>())
            if (l->buddy() == e)
                name = l->text();
        QVERIFY2(!name.isEmpty(), qPrintable(e->objectName()));
    }
    const QStringList fields = {"Isim", "Adres", "Telefon", "Ilce", "Ili"};
    const QStringList titles = {"İsim", "Adres", "Telefon", "İlçe", "İl"};
    auto* g1 = child<controls::TmyCustomDbGrid>(w, "DBISAMDBGrid1");
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(g1->columns()[i].fieldName, fields[i]);
        // the titles the user sees are Turkish words, not field names
        QCOMPARE(g1->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString(), titles[i]);
    }
    // With TIZGEN_SHOTS set, the Adresler page is saved as a picture after a short wait for
    // painting.
    if (!qEnvironmentVariable("TIZGEN_SHOTS").isEmpty()) {
        w.show();
        QTest::qWait(50);
        w.grab().save(QDir(qEnvironmentVariable("TIZGEN_SHOTS")).filePath("etiket-adresler.png"));
    }
    auto* g2 = child<controls::TmyCustomDbGrid>(w, "DBISAMDBGrid2");
    QCOMPARE(g2->height(), 129);
    // The pick lists are compared as whole lists, including the empty first entry of column 3.
    QCOMPARE(g2->columns()[3].pickList, (QStringList{"", "Boş ise Basma"}));
    QCOMPARE(g2->columns()[4].pickList, (QStringList{"Yok", "Var"}));
}

void TestEtiket::printOnlyOnAddresses() {
    TFrmEtiket w;
    w.show();
    auto* tabs = child<QTabWidget>(w, "PageControl1");
    auto* yazdir = child<QPushButton>(w, "BitBtn5");
    QVERIFY(yazdir->isEnabled());
    // the seeded condition: only cards with a work address, in name order
    QCOMPARE(w.listFilter().text, QString("Adres<>''"));
    // Cem Adressiz, whose Adres is empty, is left out by the seeded condition.
    QCOMPARE(listedNames(w.cardList()),
             (QStringList{"Ali Ankaralı", "Berna İzmirli", "Orhan Vural"}));
    // The print button is enabled only while the Adresler page is current.
    tabs->setCurrentIndex(1);
    QVERIFY(!yazdir->isEnabled());
    tabs->setCurrentIndex(2);
    QVERIFY(!yazdir->isEnabled());
    tabs->setCurrentIndex(0);
    QVERIFY(yazdir->isEnabled());
}

void TestEtiket::listFollowsConditionsAtTabChange() {
    TFrmEtiket w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* tabs = child<QTabWidget>(w, "PageControl1");
    tabs->setCurrentIndex(1);
    auto* grid = child<controls::TmyCustomDbGrid>(w, "DBISAMDBGrid2");
    // Değiş makes the item grid editable. BitBtn2 saves and makes it read-only again.
    QTest::mouseClick(child<QPushButton>(w, "BitBtn4"), Qt::LeftButton);
    QVERIFY(!grid->isReadOnly());
    // The text typed into column 3 of the İş Şehir row becomes Ili Like 'ank%', joined with And to
    // the seeded Adres<>''. Down leaves the row and posts it.
    clickCell(grid, "İş Şehir", 3);
    typeFocused("ank");  // any case
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::mouseClick(child<QPushButton>(w, "BitBtn2"), Qt::LeftButton);
    QVERIFY(grid->isReadOnly());
    // not before the tab changes
    QCOMPARE(w.listFilter().text, QString("Adres<>''"));
    tabs->setCurrentIndex(0);
    QCOMPARE(w.listFilter().text, QString("Adres<>'' And Ili Like 'ank%'"));
    // Berna İzmirli's İzmir does not start with ank, and Cem Adressiz still fails the Adres
    // condition.
    QCOMPARE(listedNames(w.cardList()), (QStringList{"Ali Ankaralı", "Orhan Vural"}));
    QVERIFY(dialogs_->messages.isEmpty());
}

void TestEtiket::itemMovedMovesSampleAtOnce() {
    TFrmEtiket w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    child<QTabWidget>(w, "PageControl1")->setCurrentIndex(1);
    auto* outline = child<QWidget>(w, "OrnekEtiket");
    // The outline's 292 by 133 px comes from the seeded sheet row. The name sits 53 px right and
    // 30 px down inside it, at 109, 62.
    QCOMPARE(outline->geometry(), QRect(56, 32, 292, 133));
    QLabel* name = w.sampleText(2);
    QVERIFY(name->isVisible());
    QCOMPARE(name->geometry().topLeft(), QPoint(56 + 53, 32 + 30));
    QCOMPARE(w.sampleText(1)->text(), QString("Sayın"));
    QVERIFY(!w.sampleText(4)->isVisible());  // line 0

    auto* grid = child<controls::TmyCustomDbGrid>(w, "DBISAMDBGrid2");
    QTest::mouseClick(child<QPushButton>(w, "BitBtn4"), Qt::LeftButton);
    // Column 2 of the isim row holds Sütun (mm). Setting it to 20 moves the name's left edge from
    // 109 to 132 px.
    clickCell(grid, "isim", 2);
    typeFocused("20");
    // leaving the row posts it, and the name moves at once
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTRY_COMPARE(name->geometry().left(), 56 + 76);
    QTest::mouseClick(child<QPushButton>(w, "BitBtn2"), Qt::LeftButton);
    // Read back through a separate cursor, so the value is shown to be in the table and not just
    // in the grid.
    data::Cursor check(dm_->Tizgen(), "Etiket");
    check.setFilter("Data='isim'");
    check.open();
    QCOMPARE(check.value(QString::fromUtf8("Sütun (mm)")).toDouble(), 20.0);
}

void TestEtiket::sheetEditCycle() {
    TFrmEtiket w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* tabs = child<QTabWidget>(w, "PageControl1");
    tabs->setCurrentIndex(2);
    auto* en = child<controls::DBEdit>(w, "DBEdit5");
    auto* kaydet = child<QPushButton>(w, "BitBtn1");
    auto* degis = child<QPushButton>(w, "BitBtn3");
    // DBEdit5 holds En, the label width. The value 77 is drawn as a 292 px outline.
    QCOMPARE(en->text(), QString("77"));
    QVERIFY(en->isReadOnly());
    // While browsing, Kaydet is either hidden or stacked exactly on Değiş.
    QVERIFY(!kaydet->isVisibleTo(&w) || degis->geometry() == kaydet->geometry());
    QTest::mouseClick(degis, Qt::LeftButton);
    QVERIFY(!en->isReadOnly());
    QCOMPARE(w.sheetCursor()->state(), data::State::Edit);
    // the box with the focus takes the window colour, the others the button face
    en->setFocus();
    QTRY_COMPARE(en->palette().color(QPalette::Base),
                 QApplication::palette().color(QPalette::Base));
    en->selectAll();
    testsupport::typeText(en, "60");
    child<controls::DBEdit>(w, "DBEdit4")->setFocus();
    QTRY_COMPARE(en->palette().color(QPalette::Base),
                 QApplication::palette().color(QPalette::Button));
    QTest::mouseClick(kaydet, Qt::LeftButton);
    QCOMPARE(w.sheetCursor()->state(), data::State::Browse);
    QVERIFY(en->isReadOnly());
    // stored, but the sample follows only at the next tab change
    QCOMPARE(w.sheetCursor()->value("En").toInt(), 60);
    auto* outline = child<QWidget>(w, "OrnekEtiket");
    QCOMPARE(outline->width(), 292);
    tabs->setCurrentIndex(1);
    // The outline follows En at about 3.8 px per mm: 77 gives 292 px and 60 gives 228 px.
    QCOMPARE(outline->width(), 228);

    // "Değiş" on "Basılacaklar" reaches the font size too
    auto* punto = child<controls::DBEdit>(w, "DBEdit8");
    QVERIFY(punto->isReadOnly());
    QTest::mouseClick(child<QPushButton>(w, "BitBtn4"), Qt::LeftButton);
    QVERIFY(!punto->isReadOnly());
    // Only the font box opens on this page. Sheet measures such as DBEdit0 stay read-only.
    QVERIFY(child<controls::DBEdit>(w, "DBEdit0")->isReadOnly());
    punto->setFocus();
    punto->selectAll();
    testsupport::typeText(punto, QLocale().toString(9.7));  // as the desktop writes it
    QTest::mouseClick(child<QPushButton>(w, "BitBtn2"), Qt::LeftButton);
    QVERIFY(punto->isReadOnly());
    QCOMPARE(w.sheetCursor()->state(), data::State::Browse);
    tabs->setCurrentIndex(0);
    // The 9.7 typed above shows as point size 9 in the sample once the Adresler page is current.
    QCOMPARE(w.sampleText(2)->font().pointSize(), 9);

    // a text that is no number is refused and the row stays in edit
    tabs->setCurrentIndex(2);
    QTest::mouseClick(degis, Qt::LeftButton);
    en->setFocus();
    en->selectAll();
    testsupport::typeText(en, "abc");
    // The save is refused with a message, and the sheet row stays in edit with the bad text.
    QTest::mouseClick(kaydet, Qt::LeftButton);
    QVERIFY(!dialogs_->messages.isEmpty());
    QCOMPARE(dialogs_->messages.last().text, QString("Yanlış girdiniz!"));
    QVERIFY(w.sheetCursor()->isEditing());
}

void TestEtiket::newSheetRowOnEmptyTable() {
    {
        data::Cursor c(dm_->Tizgen(), "Etiket");
        c.setFilter("Data='Ayar'");
        // The sheet table is left empty, so the form must fall back on the seed measures and
        // create a row on save.
        c.open();
        c.remove();
    }
    TFrmEtiket w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    child<QTabWidget>(w, "PageControl1")->setCurrentIndex(2);
    // the seed's measures are used until the user makes a sheet row
    QCOMPARE(child<QWidget>(w, "OrnekEtiket")->size(), QSize(292, 133));
    QCOMPARE(w.sheetCursor()->recordCount(), 0);
    QTest::mouseClick(child<QPushButton>(w, "BitBtn3"), Qt::LeftButton);
    auto* yanyana = child<controls::DBEdit>(w, "DBEdit0");
    yanyana->setFocus();
    testsupport::typeText(yanyana, "3");
    QTest::mouseClick(child<QPushButton>(w, "BitBtn1"), Qt::LeftButton);
    data::Cursor c(dm_->Tizgen(), "Etiket");
    c.setFilter("Data='Ayar'");
    c.open();
    QCOMPARE(c.recordCount(), 1);
    QCOMPARE(c.value("Yanyana").toInt(), 3);
    // The first-label limit is not recomputed on save. It stays 14, the seed's count, until the
    // tab changes.
    QCOMPARE(child<QSpinBox>(w, "IlkEtiket")->maximum(), 14);
    child<QTabWidget>(w, "PageControl1")->setCurrentIndex(0);
    // three across, seven down (the empty Altalta keeps the seed's count)
    QCOMPARE(child<QSpinBox>(w, "IlkEtiket")->maximum(), 21);
}

void TestEtiket::refusedConditionListsNothing() {
    {
        data::Cursor c(dm_->Tizgen(), "Etiket");
        c.setFilter("Data='Firma'");
        c.open();
        c.edit();
        // Renamed and given a condition the form refuses, so showing the form warns once, naming
        // Firmaa.
        c.setValue("Data", "Firmaa");
        c.setValue("Eleme", "Yıl");
        c.post();
    }
    TFrmEtiket w;
    w.show();
    // Exactly one warning appears while the form opens, and the refused condition leaves the list
    // empty instead of unfiltered.
    QCOMPARE(dialogs_->messages.size(), 1);
    QVERIFY(dialogs_->messages[0].text.contains("Firmaa"));
    QVERIFY(listedNames(w.cardList()).isEmpty());
    // Print warns a second time and opens no preview.
    QTest::mouseClick(child<QPushButton>(w, "BitBtn5"), Qt::LeftButton);
    QCOMPARE(dialogs_->messages.size(), 2);
    QVERIFY(w.findChildren<report::TQRStandardPreview*>().isEmpty());
}

void TestEtiket::doubleClickOpensCard() {
    int shownKod = -1;
    // Stands in for the card window: it records the code and renames the card, so the test can
    // check that the form reloads the list after the call returns.
    card::doors().showCard = [&](QWidget*, int kod) {
        shownKod = kod;
        // the card window changes the card's name meanwhile
        data::Cursor c(dm_->Tizgen(), "Mustfirmadata");
        c.open();
        QVERIFY(c.locate("Kod", kod));
        c.edit();
        c.setValue("Isim", "Berna Yeni");
        c.post();
    };
    TFrmEtiket w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* grid = child<controls::TmyCustomDbGrid>(w, "DBISAMDBGrid1");
    // Model row 1 is the second listed card. Record numbers start at 1, hence recNo 2.
    const QRect r = grid->visualRect(grid->model()->index(1, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    QTRY_COMPARE(w.cardList()->recNo(), 2);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    QCOMPARE(shownKod, 7);  // Berna İzmirli, the second card made
    // The list is read again after the card window closes, so the new name is shown.
    QVERIFY(listedNames(w.cardList()).contains("Berna Yeni"));
}

void TestEtiket::printGoesToPreview() {
    TFrmEtiket w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* start = child<QSpinBox>(w, "IlkEtiket");
    start->setValue(5);
    int pages = -1;
    QString title;
    int firstTop = -1;
    // the preview is modal: look at it from a timer once its pages are ready, then close it
    QTimer poll;
    poll.setInterval(20);
    // With &w as context, the handler cannot run after the form is gone. It reads only once the
    // preview is visible and has at least one page.
    connect(&poll, &QTimer::timeout, &w, [&] {
        auto* p = qobject_cast<report::TQRStandardPreview*>(QApplication::activeModalWidget());
        if (!p || !p->isVisible() || p->pageCount() == 0)
            return;
        pages = p->pageCount();
        title = p->reportTitle();
        const report::Page page = p->prepared().pages[0];
        // Keeps the smallest top of any text on the first page, in the preview's pixel units.
        for (const report::TextRun& t : page.texts)
            if (firstTop < 0 || t.box.top() < firstTop)
                firstTop = int(t.box.top());
        p->reject();
    });
    poll.start();
    // Returns only after the timer has rejected the modal preview.
    QTest::mouseClick(child<QPushButton>(w, "BitBtn5"), Qt::LeftButton);
    poll.stop();
    QCOMPARE(pages, 1);
    QCOMPARE(title, QString("Adres Etiket Basımı"));
    // three cards from label 5 on: the first text is the salutation line of the fifth label
    // (the fixture's cards have no firm)
    QCOMPARE(firstTop, 4 * 144 + 30);
    // the list stays on its first card
    QCOMPARE(w.cardList()->recNo(), 1);
}

void TestEtiket::keys() {
    TFrmEtiket w;
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // the printer offset is kept in the per-user settings
    child<QDoubleSpinBox>(w, "KaymaX")->setValue(2);
    child<QDoubleSpinBox>(w, "KaymaY")->setValue(-1);
    QCOMPARE(labels::printerOffset(), QPointF(2, -1));
    QVERIFY(labels::settingsFile().startsWith(config_->path()));
    // Enter moves on, F5 opens the calculator, Esc closes
    auto* grid = child<controls::TmyCustomDbGrid>(w, "DBISAMDBGrid1");
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Return);
    QVERIFY(QApplication::focusWidget() != grid);
    bool calculator = false;
    // F5 opens the calculator modally, so this zero timer runs inside its event loop. It checks
    // the title and closes the calculator, which lets keyClick return.
    QTimer::singleShot(0, &w, [&] {
        if (QWidget* c = QApplication::activeModalWidget(); c && c != &w) {
            calculator = c->windowTitle() == QString("Hesap Makinası");
            c->close();
        }
    });
    QTest::keyClick(&w, Qt::Key_F5);
    QVERIFY(calculator);
    // Esc on the grid closes the form and its card list.
    QTest::keyClick(grid, Qt::Key_Escape);
    QVERIFY(!w.isVisible());
    QVERIFY(!w.cardList()->isOpen());
}

void TestEtiket::itemGridFromTheKeyboard() {
    TFrmEtiket w;
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto* tabs = child<QTabWidget>(w, "PageControl1");
    auto* grid = child<controls::TmyCustomDbGrid>(w, "DBISAMDBGrid2");
    // Ctrl+Tab turns to the label page; Tab and Space press "Değiş"
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(tabs->currentIndex(), 1);
    QVERIFY(testsupport::tabTo(child<QPushButton>(w, "BitBtn4")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(!grid->isReadOnly());
    QCOMPARE(QApplication::focusWidget(), grid);
    // the arrows reach the row of the name and its column; typing opens the cell
    data::DataSet* set = grid->dataSet();
    // The loop is bounded, so a missing row fails the comparison instead of looping forever.
    for (int i = 0; i < 20 && set->text("Data") != QLatin1String("isim"); ++i)
        QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(set->text("Data"), QString("isim"));
    for (int i = 0; i < 10 && grid->currentIndex().column() < 2; ++i)
        QTest::keyClick(grid, Qt::Key_Right);
    QCOMPARE(grid->currentIndex().column(), 2);
    typeFocused("20");
    // Down posts the changed row before Alt+K saves.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    // Tab walks the cells while the items are edited: Alt+K saves
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::AltModifier);
    QTRY_VERIFY(grid->isReadOnly());  // a mnemonic clicks the button a moment later
    data::Cursor check(dm_->Tizgen(), "Etiket");
    check.setFilter("Data='isim'");
    check.open();
    QCOMPARE(check.value(QString::fromUtf8("Sütun (mm)")).toDouble(), 20.0);
    // The keyboard path must raise no warning.
    QVERIFY(dialogs_->messages.isEmpty());
}

void TestEtiket::screenshots() {
    if (!qEnvironmentVariableIsSet("TIZGEN_KEEP_OUTPUT"))
        QSKIP("TIZGEN_KEEP_OUTPUT not set");
    TFrmEtiket w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* tabs = child<QTabWidget>(w, "PageControl1");
    const QString dir = qEnvironmentVariable("TIZGEN_KEEP_OUTPUT");
    for (int i = 0; i < 3; ++i) {
        tabs->setCurrentIndex(i);
        QTest::qWait(50);
        w.grab().save(QStringLiteral("%1/etiket-tab%2.png").arg(dir).arg(i));
    }
}

void TestEtiket::headingsShownWhole() {
    // enough cards for the list's scroll bar; a county and a province of the longest kind
    for (int i = 0; i < 30; ++i)
        addCard(QStringLiteral("Kart %1").arg(i, 2, 10, QLatin1Char('0')),
                QStringLiteral("KAHRAMANMARAŞ"), QStringLiteral("Adres"));
    {
        data::Cursor c(dm_->Tizgen(), "Mustfirmadata");
        c.open();
        QVERIFY(c.locate("Isim", "Kart 00"));
        c.edit();
        c.setValue("Ilce", QStringLiteral("Küçükçekmece"));
        c.post();
    }
    TFrmEtiket w;
    QStringList seen;
    // showOn returns once the form is rejected, so the checks run from a zero timer inside its
    // event loop. The guard rejects the form on every way out of the lambda.
    QTimer::singleShot(0, [&] {
        const auto closer = qScopeGuard([&] { w.reject(); });  // also when a check fails
        for (int tab : {0, 1}) {
            child<QTabWidget>(w, "PageControl1")->setCurrentIndex(tab);
            QTest::qWait(20);
            auto* g =
                child<controls::TmyCustomDbGrid>(w, tab == 0 ? "DBISAMDBGrid1" : "DBISAMDBGrid2");
            QHeaderView* h = g->horizontalHeader();
            const QFontMetrics fm(h->font());
            for (int c = 0; c < h->count(); ++c) {
                const QString title = g->model()->headerData(c, Qt::Horizontal).toString();
                seen << title;
                // the title and its margins within the column
                QVERIFY2(h->sectionSize(c) >= fm.horizontalAdvance(title) + 8, qPrintable(title));
            }
            // the last column ends inside the list, beside its scroll bar
            const int last = h->count() - 1;
            // The position is measured in viewport coordinates, so a column reaching under the
            // scroll bar makes the sum exceed the viewport width.
            QVERIFY2(
                h->sectionViewportPosition(last) + h->sectionSize(last) <= g->viewport()->width(),
                qPrintable(QStringLiteral("%1: %2 + %3 > %4")
                               .arg(tab)
                               .arg(h->sectionViewportPosition(last))
                               .arg(h->sectionSize(last))
                               .arg(g->viewport()->width())));
            if (tab == 0) {
                QVERIFY(g->verticalScrollBar()->isVisible());
                // the county and the province as written
                const QFontMetrics cells(g->font());
                // Cells need the text plus 6 px, while headings need their text plus 8.
                QVERIFY(h->sectionSize(3) >= cells.horizontalAdvance("Küçükçekmece") + 6);
                QVERIFY(h->sectionSize(4) >= cells.horizontalAdvance("KAHRAMANMARAŞ") + 6);
            }
            const QString shots = qEnvironmentVariable("TIZGEN_SHOTS");
            if (!shots.isEmpty())
                w.grab().save(QDir(shots).filePath(QStringLiteral("etiket-sekme%1.png").arg(tab)));
        }
    });
    w.showOn(0);
    // Read after showOn returns, so these titles are present only if the timer went through both
    // pages.
    QVERIFY(seen.contains("Satır (mm)"));
    QVERIFY(seen.contains("Sütun (mm)"));
    QVERIFY(seen.contains("İlçe"));
}

void TestEtiket::clickAfterWheelPicksRowUnderPointer_data() {
    QTest::addColumn<bool>("editing");  // after "Değiş"
    QTest::addColumn<bool>("changed");  // a cell of the first row typed into before
    QTest::newRow("browsing") << false << false;
    QTest::newRow("editing") << true << false;
    QTest::newRow("editing, a row changed") << true << true;
}

void TestEtiket::clickAfterWheelPicksRowUnderPointer() {
    QFETCH(bool, editing);
    QFETCH(bool, changed);
    TFrmEtiket w;
    QTimer::singleShot(0, [&] {
        const auto closer = qScopeGuard([&] { w.reject(); });  // also when a check fails
        auto* g = child<controls::TmyCustomDbGrid>(w, "DBISAMDBGrid2");
        data::DataSet* items = g->dataSet();
        if (editing)
            QTest::mouseClick(child<QPushButton>(w, "BitBtn4"), Qt::LeftButton);
        // Typing 9 into Sütun of the isim row and pressing Tab stays on that row, so the record is
        // modified but not yet posted.
        if (changed) {
            clickCell(g, "isim", 2);
            typeFocused("9");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(items->isModified());
        }
        // the wheel takes the current row out of sight
        const QPoint at(60, 70);
        // One wheel notch down (a vertical angle delta of -120) at the point the click will use,
        // with no buttons held.
        QWheelEvent wheel(at, g->viewport()->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(g->viewport(), &wheel);
        const int top = g->rowAt(0);
        // The first visible row is now below the current one, so the current row is out of sight.
        QVERIFY(top > items->recNo() - 1);
        // This is the row under the pointer after the scroll. The click must select it, not a row
        // from before the scroll.
        const int under = g->rowAt(at.y());
        // a press and, a moment later, the release, as a hand gives them
        QTest::mousePress(g->viewport(), Qt::LeftButton, {}, at);
        QTest::qWait(30);
        QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, at);
        // Record numbers are 1-based, so the chosen record is under + 1.
        QTRY_COMPARE(items->recNo(), under + 1);
        QTest::qWait(30);
        // the rows stay where they were: the chosen row is the one under the pointer
        QCOMPARE(g->rowAt(0), top);
        QCOMPARE(g->rowAt(at.y()), under);
        QCOMPARE(g->currentIndex().row(), under);
        if (changed)
            // the row left was written before the move
            QCOMPARE(items->recordAt(2).value(items->fieldIndex("Sütun (mm)")).toInt(), 9);
    });
    w.showOn(1);
}

QTEST_MAIN(TestEtiket)
#include "test_etiket.moc"
