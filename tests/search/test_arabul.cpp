// The search window as a user works it: typing, Enter, the caption, picking a hit, the
// "Hepsi"/"İsimler" pair, and the state kept between openings through the card's door.
#include "data/cardextra.h"
#include "calc/calculator.h"
#include "card/doors.h"
#include "controls/dbgrid.h"
#include "data/datamodule.h"
#include "search/arabul.h"
#include "search/doors.h"
#include "tests/support/keys.h"
#include "tests/support/scripted.h"
#include "tests/support/tempdb.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

// Each slot runs on a fresh temporary database that init fills with six cards. Cleanup destroys
// the search windows, the calculator and the card doors, so a test starts with none of them left
// from the one before.
class TestAraBul : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void typeEnterReadTheCaption();
    void doubleClickPicksTheHit();
    void reservedRowsNeverListed();
    void cardsWithoutCategoryFound();
    void reopenedWithTheTextSelected();
    void hepsiAndIsimler();
    void nothingTicked();
    void otherValuesSearchedWhenTicked();
    void doorKeepsTheStateBetweenOpenings();

private:
    // Looks a widget up by object name anywhere under w. A missing name stops the whole run
    // through qFatal, so a renamed widget fails at once instead of being dereferenced as null.
    template <class T>
    T* child(QWidget* w, const char* name) {
        T* c = w->findChild<T*>(QLatin1String(name));
        if (!c)
            qFatal("no %s", name);
        return c;
    }
    int addCard(const QString& isim, const QString& firma, const QString& mf);
    void search(search::TAraBul* w, const QString& text);
    QStringList hitNames(search::TAraBul* w);

    std::unique_ptr<testsupport::TempDb> tmp_;
    std::unique_ptr<TDMKuvPro> dm_;
    std::unique_ptr<testsupport::ScriptedDialogs> dialogs_;
    // Maps each card name given to addCard to the Kod it received. A second card with the same
    // name would overwrite the first entry.
    QMap<QString, int> kod_;
};

void TestAraBul::init() {
    dialogs_ = std::make_unique<testsupport::ScriptedDialogs>();
    tmp_ = std::make_unique<testsupport::TempDb>();
    // The data module is built on the temporary database's folder, so tmp_ must exist before dm_.
    dm_ = std::make_unique<TDMKuvPro>(tmp_->folder());
    kod_.clear();
    // Kods are handed out in this order: ALİ VELİ gets 100 and O'Brien Pub gets 105. The set mixes
    // dotted and undotted capitals, a match found only through the firm name, and a quote and a
    // percent sign.
    addCard(QStringLiteral("ALİ VELİ"), QStringLiteral("Veli Ticaret"), QStringLiteral("M"));
    addCard(QStringLiteral("Zeynep Kaya"), QStringLiteral("Alişan Gıda"), QStringLiteral("F"));
    addCard(QStringLiteral("Ahmet Çalı"), QString(), QStringLiteral("A"));
    addCard(QStringLiteral("ALI KORKMAZ"), QString(), QStringLiteral("M"));
    addCard(QStringLiteral("Kasa Müdürü"), QString(), QStringLiteral("E"));
    addCard(QStringLiteral("O'Brien Pub"), QStringLiteral("%100 İrlanda"), QStringLiteral("F"));
}

// Teardown runs in the reverse order of setup. Windows, calculator and doors go before the data
// module and the database they were built on.
void TestAraBul::cleanup() {
    search::destroyWindows();
    calc::destroyCalculator();
    // Assigning a default Doors drops whatever installDoors stored, so card::doors().search starts
    // empty again.
    card::doors() = card::Doors();
    dm_.reset();
    tmp_.reset();
    dialogs_.reset();
}

// Inserts straight into the table with SQL, bypassing the data module. The Kod is 100 plus the
// number of cards added so far, so the fourth card gets 103. Bind positions are 1-based.
int TestAraBul::addCard(const QString& isim, const QString& firma, const QString& mf) {
    data::Statement st = tmp_->db().connection().prepare(
        QStringLiteral("INSERT INTO Mustfirmadata (Kod, Isim, Firma, MF) VALUES (?,?,?,?)"));
    const int kod = 100 + kod_.size();
    st.bind(1, kod).bind(2, isim).bind(3, firma).bind(4, mf);
    st.exec();
    kod_[isim] = kod;
    return kod;
}

// Clears the field with select-all and Delete, then types key by key and presses Return. The
// window therefore receives the same key events a user produces, not a setText.
void TestAraBul::search(search::TAraBul* w, const QString& text) {
    auto* edit = child<QLineEdit>(w, "Edit1");
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    testsupport::typeText(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Collects the first column of each hit. Records are read from 1 through recordCount inclusive. A
// closed query gives an empty list, which is how the tests see that no search ran.
QStringList TestAraBul::hitNames(search::TAraBul* w) {
    QStringList names;
    data::Query* q = w->query();
    if (!q->isOpen())
        return names;
    for (int i = 1; i <= q->recordCount(); ++i) names << q->recordAt(i)[0].toString();
    return names;
}

void TestAraBul::typeEnterReadTheCaption() {
    search::TAraBul w(dm_.get());
    // Before any search the caption is the prompt.
    QCOMPARE(w.windowTitle(), QStringLiteral("Arananı yazın Bul' a basın"));
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // The search field holds the focus as soon as the window is active.
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(&w, "Edit1"));
    search(&w, QStringLiteral("ali"));
    // name or firm, Turkish case rules, in name order; "ALI" and "Çalı" hold no "ali"
    QCOMPARE(hitNames(&w), (QStringList{"ALİ VELİ", "Zeynep Kaya"}));
    QCOMPARE(w.windowTitle(), QStringLiteral("Aranan özellik 2 kayıtta var."));
    // the count stands inside the window as well
    QCOMPARE(child<QLabel>(&w, "Sonuc")->text(), QStringLiteral("Aranan özellik 2 kayıtta var."));
    auto* sonuc = child<QLabel>(&w, "Sonuc");
    QVERIFY(sonuc->isVisible());
    // The label's contents area must be at least as wide as its text, so the count is never
    // clipped.
    QVERIFY(sonuc->contentsRect().width() >= sonuc->fontMetrics().horizontalAdvance(sonuc->text()));
    // Searching leaves the focus in the search field rather than moving it to the grid.
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(&w, "Edit1"));
    const QString shots = qEnvironmentVariable("TIZGEN_SHOTS");  // a folder for screenshots
    if (!shots.isEmpty())
        w.grab().save(shots + QStringLiteral("/arabul.png"));
    // A text with no hits switches both caption and label to "Hiç Yok", and selectedKod drops to
    // 0.
    search(&w, QStringLiteral("yok böyle"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Aranan özellik Hiç Yok"));
    QCOMPARE(child<QLabel>(&w, "Sonuc")->text(), QStringLiteral("Aranan özellik Hiç Yok"));
    QCOMPARE(w.selectedKod(), 0);
    // Ctrl+B searches as well; quotes and percent signs are plain characters
    child<QLineEdit>(&w, "Edit1")->setText(QStringLiteral("%100"));
    QTest::keyClick(child<QLineEdit>(&w, "Edit1"), Qt::Key_B, Qt::ControlModifier);
    // "%100" matches only the firm "%100 İrlanda", so the percent sign is not taken as a wildcard.
    QCOMPARE(hitNames(&w), QStringList{"O'Brien Pub"});
    search(&w, QStringLiteral("o'b"));
    QCOMPARE(hitNames(&w), QStringList{"O'Brien Pub"});
    QVERIFY(dialogs_->messages.isEmpty());
}

void TestAraBul::doubleClickPicksTheHit() {
    search::TAraBul w(dm_.get());
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    search(&w, QStringLiteral("ali"));
    // After a search, the first hit in name order is already the selected one.
    QCOMPARE(w.selectedKod(), kod_[QStringLiteral("ALİ VELİ")]);
    auto* grid = child<controls::TNewDBGrid>(&w, "NewDBGrid1");
    // Row 1 is the second hit, Zeynep Kaya, because hits are sorted by name.
    const QRect second = grid->visualRect(grid->model()->index(1, 0));
    // A single click first makes the row current; the double click on it then picks it and closes
    // the window.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, second.center());
    // Polls until the window hides, rather than checking once straight after the event.
    QTRY_VERIFY(!w.isVisible());
    QCOMPARE(w.selectedKod(), kod_[QStringLiteral("Zeynep Kaya")]);
}

void TestAraBul::reservedRowsNeverListed() {
    search::TAraBul w(dm_.get());
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    search(&w, QStringLiteral("kasa"));
    // the seed rows " Kasa" (K) and our "Kasa Müdürü" (E) are hidden; "Yazar Kasa" (Y) is not
    QCOMPARE(hitNames(&w), QStringList{"Yazar Kasa"});
    // The count in the caption covers only the listed rows, not the hidden seed rows.
    QCOMPARE(w.windowTitle(), QStringLiteral("Aranan özellik 1 kayıtta var."));
}

void TestAraBul::cardsWithoutCategoryFound() {
    // imported cards without a category: MF NULL, or empty
    const int withNull = addCard(QStringLiteral("Kategorisiz Nuri"), QString(), QString());
    // This runs after addCard bound an empty QString for MF, so this card ends up with a real NULL
    // whatever that binding stored. The second card keeps the empty string.
    data::Statement st = tmp_->db().connection().prepare(
        QStringLiteral("UPDATE Mustfirmadata SET MF=NULL WHERE Kod=?"));
    st.bind(1, withNull);
    st.exec();
    addCard(QStringLiteral("Kategorisiz Boşluk"), QString(), QStringLiteral(""));
    search::TAraBul w(dm_.get());
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    search(&w, QStringLiteral("kategorisiz"));
    // Both the NULL and the empty category are found, listed in name order: "Boşluk" before
    // "Nuri".
    QCOMPARE(hitNames(&w), (QStringList{"Kategorisiz Boşluk", "Kategorisiz Nuri"}));
    QCOMPARE(w.windowTitle(), QStringLiteral("Aranan özellik 2 kayıtta var."));
}

void TestAraBul::reopenedWithTheTextSelected() {
    search::TAraBul w(dm_.get());
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    search(&w, QStringLiteral("ali"));
    // picked from the hits: the grid has the focus when the window closes
    child<controls::TNewDBGrid>(&w, "NewDBGrid1")->setFocus();
    // Ctrl+G on the grid accepts the current hit and closes the window, as the next line checks.
    QTest::keyClick(child<controls::TNewDBGrid>(&w, "NewDBGrid1"), Qt::Key_G, Qt::ControlModifier);
    QVERIFY(!w.isVisible());
    // shown again, before the desktop makes it the active window: the old text is selected, so
    // the first key typed replaces it
    w.setAttribute(Qt::WA_ShowWithoutActivating);
    w.show();
    auto* edit = child<QLineEdit>(&w, "Edit1");
    QCOMPARE(edit->selectedText(), QStringLiteral("ali"));
    // The attribute is cleared again so that activateWindow below really activates the window.
    w.setAttribute(Qt::WA_ShowWithoutActivating, false);
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // The focus goes back to the search field, although the grid held it when the window closed.
    QCOMPARE(QApplication::focusWidget(), edit);
    QTest::keyClicks(edit, QStringLiteral("zeynep"));
    // The first typed key replaced the whole selected "ali", leaving only the new text.
    QCOMPARE(edit->text(), QStringLiteral("zeynep"));
}

void TestAraBul::hepsiAndIsimler() {
    search::TAraBul w(dm_.get());
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto* hepsi = child<QPushButton>(&w, "BitBtn2");
    auto* isimler = child<QPushButton>(&w, "BitBtn3");
    // There are 25 ticks. By default only items 0 and 3 are ticked; this vector is that default.
    QVector<bool> names(25, false);
    names[0] = names[3] = true;
    QCOMPARE(w.ticks(), names);
    QVERIFY(hepsi->isVisible());
    QVERIFY(!isimler->isVisible());
    // "Hepsi" ticks all 25 and hands its place to "İsimler". Only one of the two buttons is
    // visible at a time.
    QTest::mouseClick(hepsi, Qt::LeftButton);
    QCOMPARE(w.ticks(), QVector<bool>(25, true));
    QVERIFY(!hepsi->isVisible());
    QVERIFY(isimler->isVisible());
    // a tick changed by hand does not swap the buttons
    auto* list = child<QListWidget>(&w, "Bakilan");
    // Unticking item 5 by hand leaves "İsimler" showing. The buttons swap only through the buttons
    // themselves or their shortcut.
    list->item(5)->setCheckState(Qt::Unchecked);
    QVERIFY(isimler->isVisible());
    QTest::mouseClick(isimler, Qt::LeftButton);
    // "İsimler" puts back exactly the default pair, whatever was ticked before.
    QCOMPARE(w.ticks(), names);
    QVERIFY(hepsi->isVisible());
    // Ctrl+H is "Hepsi"
    QTest::keyClick(child<QLineEdit>(&w, "Edit1"), Qt::Key_H, Qt::ControlModifier);
    QCOMPARE(w.ticks(), QVector<bool>(25, true));
    QVERIFY(isimler->isVisible());
    // the check list has the 25 captions in three columns of twelve rows
    QCOMPARE(list->count(), 25);
    QCOMPARE(list->item(0)->text(), QStringLiteral("İsim"));
    // Item 12 sits level with item 0, so items 0 to 11 fill the first column and 12 to 23 the
    // second. Item 24 then opens a third column at the top.
    QCOMPARE(list->visualItemRect(list->item(12)).top(), list->visualItemRect(list->item(0)).top());
    QVERIFY(list->visualItemRect(list->item(12)).left() >
            list->visualItemRect(list->item(11)).left());
    // The last item of the second column still ends inside the viewport, so no column scrolls.
    QVERIFY(list->visualItemRect(list->item(23)).bottom() <= list->viewport()->height());
    QCOMPARE(list->item(24)->text(), QStringLiteral("Diğer Bilgiler"));
    QCOMPARE(list->visualItemRect(list->item(24)).top(), list->visualItemRect(list->item(0)).top());
    // ticking with the keyboard
    list->setFocus();
    list->setCurrentRow(9);
    // Space toggles the current item. Item 9 was ticked by Ctrl+H, so it becomes unticked.
    QTest::keyClick(list, Qt::Key_Space);
    QCOMPARE(list->item(9)->checkState(), Qt::Unchecked);
}

void TestAraBul::otherValuesSearchedWhenTicked() {
    // a second e-mail and a label of the user's are found under "Diğer Bilgiler" only
    data::setOtherValues(tmp_->db().connection(), kod_["Ahmet Çalı"],
                         {{data::kinds::email, QString(), QStringLiteral("ahmet@ikinci.example")},
                          {data::kinds::custom, QStringLiteral("İŞ YERİ 2"), QStringLiteral("Kızılay")}});
    search::TAraBul w(dm_.get());
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // With the default ticks, the extra values stored by setOtherValues are not searched, so
    // nothing is found.
    search(&w, QStringLiteral("ikinci.example"));
    QCOMPARE(hitNames(&w), QStringList());
    auto* list = child<QListWidget>(&w, "Bakilan");
    // Item 24 is "Diğer Bilgiler". Ticking it adds the other values to the searched fields.
    list->item(24)->setCheckState(Qt::Checked);
    search(&w, QStringLiteral("ikinci.example"));
    QCOMPARE(hitNames(&w), QStringList{"Ahmet Çalı"});
    search(&w, QStringLiteral("iş yeri"));  // labels too, by Turkish case rules
    QCOMPARE(hitNames(&w), QStringList{"Ahmet Çalı"});
}

void TestAraBul::nothingTicked() {
    search::TAraBul w(dm_.get());
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto* list = child<QListWidget>(&w, "Bakilan");
    // Unticking both defaults leaves nothing ticked. The search then opens no query, and the
    // caption stays the prompt.
    list->item(0)->setCheckState(Qt::Unchecked);
    list->item(3)->setCheckState(Qt::Unchecked);
    search(&w, QStringLiteral("ali"));
    QVERIFY(!w.query()->isOpen());
    QCOMPARE(w.windowTitle(), QStringLiteral("Arananı yazın Bul' a basın"));
    // an earlier result stays and is counted again
    list->item(0)->setCheckState(Qt::Checked);
    // With only the name ticked, "ali" finds ALİ VELİ alone; Zeynep Kaya matched through her firm
    // before. Then "zzz" with nothing ticked keeps that single hit and its count.
    search(&w, QStringLiteral("ali"));
    list->item(0)->setCheckState(Qt::Unchecked);
    search(&w, QStringLiteral("zzz"));
    QCOMPARE(hitNames(&w), QStringList{"ALİ VELİ"});
    QCOMPARE(w.windowTitle(), QStringLiteral("Aranan özellik 1 kayıtta var."));
}

void TestAraBul::doorKeepsTheStateBetweenOpenings() {
    // installDoors fills both the search and the dial door. search(ctx) runs the window modally
    // and returns the Kod that was picked.
    search::installDoors();
    QVERIFY(card::doors().search);
    QVERIFY(card::doors().dial);
    card::DoorContext ctx;
    QString caption;
    // first opening: search, move to the second hit with the keyboard, close with "Git"
    QTimer::singleShot(0, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            return;
        auto* edit = w->findChild<QLineEdit*>(QStringLiteral("Edit1"));
        // Upper-case "ALİ" finds the same two hits as "ali".
        testsupport::typeText(edit, QStringLiteral("ALİ"));
        QTest::keyClick(edit, Qt::Key_Return);
        caption = w->windowTitle();
        auto* grid = w->findChild<controls::TNewDBGrid*>(QStringLiteral("NewDBGrid1"));
        grid->setFocus();
        // Down moves from the first hit to the second one, Zeynep Kaya, before Ctrl+G accepts it.
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_G, Qt::ControlModifier);
    });
    // A guard timer closes any modal window still open after five seconds.
    QTimer::singleShot(5000, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();  // never hang the run
    });
    const int first = card::doors().search(ctx);
    QCOMPARE(caption, QStringLiteral("Aranan özellik 2 kayıtta var."));
    QCOMPARE(first, kod_[QStringLiteral("Zeynep Kaya")]);

    // second opening: the text, the hits and the caption are still there; Esc picks the
    // highlighted previous hit
    QString text;
    QTimer::singleShot(0, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            return;
        caption = w->windowTitle();
        text = w->findChild<QLineEdit*>(QStringLiteral("Edit1"))->text();
        // Esc returns the hit that is still highlighted from the first opening, so second must
        // equal first.
        QTest::keyClick(w, Qt::Key_Escape);
    });
    const int second = card::doors().search(ctx);
    QCOMPARE(text, QStringLiteral("ALİ"));
    QCOMPARE(caption, QStringLiteral("Aranan özellik 2 kayıtta var."));
    QCOMPARE(second, first);
}

QTEST_MAIN(TestAraBul)
#include "test_arabul.moc"
