// Layout item strings: the printout's strict reading, the designers' reading, the placed test,
// the unit conversions, the cut on storing, and the print form in use.
#include "data/cursor.h"
#include "layouts/itemstring.h"
#include "layouts/layoutrow.h"
#include "tests/support/tempdb.h"

#include <QtTest>

using layouts::LayoutItem;

class TestItemString : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void placed_data();
    void placed();
    void conversions_data();
    void conversions();
    void writeAndStore();
    void layoutInUse();
    void moveToLayout();
};

// Each case runs through both readers, the printout's ParseLayoutItem and the designers'
// readDesignerItem. Failing rows carry empty expectations that parse never compares.
void TestItemString::parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("designer");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QList<int>>("box");  // left, top, width, height
    QTest::addColumn<QString>("font");
    QTest::addColumn<int>("size");

    const QString sans = QStringLiteral("MS Sans Serif");
    for (bool designer : {false, true}) {
        const char* who = designer ? "designer" : "printout";
        // newRow returns a reference to the row's stream, and the lambda hands back its address so
        // each case is streamed with *row(...). The reader's name prefixes each row, so the two
        // passes give distinct row names.
        auto row = [&](const char* name) {
            return &QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(who, name)));
        };
        *row("seed Hitap") << QStringLiteral("Hitap;21;36;31;15;MS Sans Serif;8") << designer
                           << false << QStringLiteral("Hitap") << QList<int>{21, 36, 31, 15} << sans
                           << 8;
        *row("Turkish caption") << QString::fromUtf8("İsim;23;17;55;10;MS Sans Serif;6") << designer
                                << false << QString::fromUtf8("İsim") << QList<int>{23, 17, 55, 10}
                                << sans << 6;
        *row("font 0 and size 0 take the defaults")
            << QStringLiteral("Not;1;2;3;4;0;0") << designer << false << QStringLiteral("Not")
            << QList<int>{1, 2, 3, 4} << QStringLiteral("Arial") << 10;
        *row("an eighth field gives the size")
            << QStringLiteral("Not;1;2;3;4;Arial;8;12") << designer << false
            << QStringLiteral("Not") << QList<int>{1, 2, 3, 4} << QStringLiteral("Arial") << 12;
        *row("an eighth field that is no number")
            << QStringLiteral("Not;1;2;3;4;Arial;8;x") << designer << true << QString()
            << QList<int>{} << QString() << 0;
        *row("a letter in a number") << QStringLiteral("Not;1;2a;3;4;Arial;8") << designer << true
                                     << QString() << QList<int>{} << QString() << 0;
        *row("a blank in a number") << QStringLiteral("Not; 1;2;3;4;Arial;8") << designer << true
                                    << QString() << QList<int>{} << QString() << 0;
        *row("an empty number") << QStringLiteral("Not;;2;3;4;Arial;8") << designer << true
                                << QString() << QList<int>{} << QString() << 0;
        *row("no separator at all") << QStringLiteral("Hitap") << designer << true << QString()
                                    << QList<int>{} << QString() << 0;
        *row("a size that is no number") << QStringLiteral("Not;1;2;3;4;Arial;on") << designer
                                         << true << QString() << QList<int>{} << QString() << 0;
        *row("negative numbers") << QStringLiteral("Not;-5;5;0;0;Arial;8") << designer << false
                                 << QStringLiteral("Not") << QList<int>{-5, 5, 0, 0}
                                 << QStringLiteral("Arial") << 8;
    }
    // the older six-field form has no height: the designers read it with its font, the
    // printout refuses it
    QTest::newRow("designer: six fields")
        << QStringLiteral("Hitap;21;36;31;MS Sans Serif;8") << true << false
        << QStringLiteral("Hitap") << QList<int>{21, 36, 31, -1} << sans << 8;
    QTest::newRow("printout: six fields")
        << QStringLiteral("Hitap;21;36;31;MS Sans Serif;8") << false << true << QString()
        << QList<int>{} << QString() << 0;
}

// A row either expects ItemConversionError from the chosen reader or compares the four box values,
// the font name and the size. The box is listed as left, top, width, height, so a six-field
// designer item shows -1 in the height slot.
void TestItemString::parse() {
    QFETCH(QString, text);
    QFETCH(bool, designer);
    QFETCH(bool, fails);
    QFETCH(QString, caption);
    QFETCH(QList<int>, box);
    QFETCH(QString, font);
    QFETCH(int, size);
    if (fails) {
        QVERIFY_THROWS_EXCEPTION(
            layouts::ItemConversionError,
            designer ? layouts::readDesignerItem(text) : layouts::ParseLayoutItem(text));
        return;
    }
    const LayoutItem it =
        designer ? layouts::readDesignerItem(text) : layouts::ParseLayoutItem(text);
    QCOMPARE(it.caption, caption);
    QCOMPARE((QList<int>{it.left, it.top, it.width, it.height}), box);
    QCOMPARE(it.fontName, font);
    QCOMPARE(it.fontSize, size);
}

// From these rows, left, top and width each make an item placed, while a height alone does not,
// and four zeros count as unplaced.
void TestItemString::placed_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("placed");
    QTest::newRow("seed item") << QStringLiteral("Hitap;21;36;31;15;MS Sans Serif;8") << true;
    QTest::newRow("four zeros") << QStringLiteral("Firma;0;0;0;0;MS Sans Serif;8") << false;
    QTest::newRow("only a height") << QStringLiteral("Firma;0;0;0;40;Arial;8") << false;
    QTest::newRow("only a top") << QStringLiteral("Firma;0;5;0;0;Arial;8") << true;
    QTest::newRow("only a width") << QStringLiteral("Firma;0;0;7;0;Arial;8") << true;
    // the sum of the largest numbers wraps to zero in int: still placed
    QTest::newRow("sum beyond int") << QStringLiteral("Firma;2147483647;2147483647;2;0;Arial;8") << true;
    // As in the row above, the 32-bit sum of left, top and width is zero here: -2147483648 twice
    // plus 0 is -2^32, which wraps to 0, yet the item counts as placed.
    QTest::newRow("sum below int") << QStringLiteral("Firma;-2147483648;-2147483648;0;0;Arial;8") << true;
}

// placed() is read off the item the printout reader returns, so these rows also need
// ParseLayoutItem to accept them.
void TestItemString::placed() {
    QFETCH(QString, text);
    QFETCH(bool, placed);
    QCOMPARE(layouts::ParseLayoutItem(text).placed(), placed);
}

// The expected pixels fit units × 794 / 363 across and units × 1123 / 512 down, cut toward zero.
// Left 21 gives 21 × 794 / 363 = 45.93, kept as 45; top 36 gives 36 × 1123 / 512 = 78.96, kept as
// 78.
void TestItemString::conversions_data() {
    QTest::addColumn<bool>("across");
    QTest::addColumn<int>("units");
    QTest::addColumn<int>("pixels");
    QTest::newRow("left 21") << true << 21 << 45;
    QTest::newRow("width 100") << true << 100 << 218;
    QTest::newRow("right edge 363") << true << 363 << 794;
    QTest::newRow("left 0") << true << 0 << 0;
    // The cut is toward zero, not down: -21 × 794 / 363 = -45.93 becomes -45, where flooring would
    // give -46.
    QTest::newRow("left -21 truncates towards zero") << true << -21 << -45;
    QTest::newRow("top 36") << false << 36 << 78;
    QTest::newRow("height 100") << false << 100 << 219;
    QTest::newRow("bottom edge 512") << false << 512 << 1123;
    QTest::newRow("top 17") << false << 17 << 37;
    QTest::newRow("top -1 truncates towards zero") << false << -1 << -2;
    // 3000000 × 794 is about 2.38 billion, past int's largest value, so the product has to be
    // formed in a wider type to reach 6561983.
    QTest::newRow("huge value does not overflow") << true << 3000000 << 6561983;
    // the card printout adds two measures: they stay within int's reach
    QTest::newRow("largest int held") << true << 2147483647 << (1 << 28);
    // Instead of the scaled value, both extremes of int come back as 268435456 (2^28) with the
    // input's sign.
    QTest::newRow("smallest int held") << false << int(-2147483647 - 1) << -(1 << 28);
}

// across picks the horizontal conversion, otherwise the vertical one; each row checks a single
// call.
void TestItemString::conversions() {
    QFETCH(bool, across);
    QFETCH(int, units);
    QFETCH(int, pixels);
    QCOMPARE(across ? layouts::unitsToPixelsX(units) : layouts::unitsToPixelsY(units), pixels);
}

// itemString joins caption, left, top, width, height, font name and size with ";" in that order,
// and ParseLayoutItem reads that form back; the Turkish caption checks that letters outside ASCII
// survive the round trip.
void TestItemString::writeAndStore() {
    LayoutItem it;
    it.caption = QString::fromUtf8("Çocukları");
    it.left = 21;
    it.top = 36;
    it.width = 31;
    it.height = 15;
    it.fontName = QStringLiteral("MS Sans Serif");
    it.fontSize = 8;
    const QString s = layouts::itemString(it);
    QCOMPARE(s, QString::fromUtf8("Çocukları;21;36;31;15;MS Sans Serif;8"));
    const LayoutItem back = layouts::ParseLayoutItem(s);
    QCOMPARE(back.caption, it.caption);
    QCOMPARE(back.height, 15);
    // a ";" in the caption is not checked by the writer: it reads back differently
    it.caption = QStringLiteral("A;B");
    // The written text begins "A;B;21;...", so the reader takes "A" as caption and "B" as the left
    // edge, which is no number, hence the error.
    QVERIFY_THROWS_EXCEPTION(layouts::ItemConversionError,
                             layouts::ParseLayoutItem(layouts::itemString(it)));

    // "Uzun bir başlık " has 16 characters; four of them make 64, cut here to 60, so storing must
    // drop the last 10.
    const QString sixty = QStringLiteral("Uzun bir başlık ").repeated(4).left(60);
    QCOMPARE(sixty.size(), 60);
    QCOMPARE(layouts::storedItemString(sixty), sixty.left(50));
    // A string of 50 characters or fewer passes through unchanged.
    QCOMPARE(layouts::storedItemString(s), s);

    // the layout row keeps 50 characters of a longer string
    testsupport::TempDb tmp;
    // The cursor runs over the table whose rows hold the layouts; moveToLayout places it on the
    // named layout's row before edit.
    data::Cursor forms(tmp.db(), QStringLiteral("AYARLAR"));
    forms.open();
    QVERIFY(layouts::moveToLayout(forms, QStringLiteral("Tizgen Formu")));
    forms.edit();
    forms.setValue(QStringLiteral("Str1"), layouts::storedItemString(sixty));
    forms.post();
    // After reopening, a new cursor reads the row again, so the 50-character result comes from
    // what was posted.
    tmp.reopen();
    data::Cursor again(tmp.db(), QStringLiteral("AYARLAR"));
    again.open();
    QVERIFY(layouts::moveToLayout(again, QStringLiteral("Tizgen Formu")));
    QCOMPARE(again.text(QStringLiteral("Str1")), sixty.left(50));
}

// The temporary database starts with one layout in use, and layoutInUse reads it through the
// Datanames cursor.
void TestItemString::layoutInUse() {
    testsupport::TempDb tmp;
    data::Cursor settings(tmp.db(), QStringLiteral("Datanames"));
    QCOMPARE(layouts::layoutInUse(settings), QStringLiteral("Tizgen Formu"));
    // a second row that is not the one in use: standing on it, the choice still goes to the
    // row whose Default is true
    settings.append();
    settings.setValue(QStringLiteral("DataNames"), QStringLiteral("İkinci"));
    settings.setValue(QStringLiteral("Default"), false);
    settings.setValue(QStringLiteral("TizgenSec"), QStringLiteral("Başka"));
    settings.post();
    // After post the cursor still stands on the new row, whose Default is false; the next call
    // needs exactly that case.
    QCOMPARE(settings.value(QStringLiteral("Default")).toBool(), false);
    // chooseLayout moves to the row whose Default is true and writes the name there, as the
    // Default check after it shows.
    layouts::chooseLayout(settings, QString::fromUtf8("Etiket Formu"));
    QVERIFY(settings.value(QStringLiteral("Default")).toBool());
    tmp.reopen();
    data::Cursor again(tmp.db(), QStringLiteral("Datanames"));
    QCOMPARE(layouts::layoutInUse(again), QString::fromUtf8("Etiket Formu"));
    // The second row keeps its own TizgenSec value, so only the default row was changed.
    QVERIFY(again.locate(QStringLiteral("Default"), false));
    QCOMPARE(again.text(QStringLiteral("TizgenSec")), QStringLiteral("Başka"));
}

// No open() comes first here, so moveToLayout has to work on a cursor that has not been opened.
void TestItemString::moveToLayout() {
    testsupport::TempDb tmp;
    data::Cursor forms(tmp.db(), QStringLiteral("AYARLAR"));
    QVERIFY(layouts::moveToLayout(forms, QStringLiteral("Etiket Formu")));
    QCOMPARE(forms.text(QStringLiteral("Isim")), QStringLiteral("Etiket Formu"));
    // the match is exact: no prefix, no other case; a missing name leaves the cursor
    for (const char* name : {"Tizgen", "tizgen formu", "Yok Formu"}) {
        QVERIFY2(!layouts::moveToLayout(forms, QString::fromUtf8(name)), name);
        QCOMPARE(forms.text(QStringLiteral("Isim")), QStringLiteral("Etiket Formu"));
    }
    // isDirectoryLayout takes the name read from the row, and the seeded layout found here passes
    // it.
    QVERIFY(layouts::moveToLayout(forms, QStringLiteral("Tizgen Formu")));
    QVERIFY(layouts::isDirectoryLayout(forms.text(QStringLiteral("Isim"))));
}

// Runs without a GUI application, since only strings and the database are used.
QTEST_GUILESS_MAIN(TestItemString)
#include "test_itemstring.moc"
