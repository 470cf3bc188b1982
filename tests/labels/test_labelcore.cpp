/*
 * Tests the label-sheet core against a temporary database: geometry derived from sheet settings,
 * settings read from the `Etiket` table, list filters built from label items, card listing through
 * those filters, item layout on a label surface, and start-label placement with a print offset.
 * `initTestCase` adds five cards to `Mustfirmadata`. Every later slot shares that database through
 * `t_`, and QTest runs the slots in declaration order. `seedItems` and `listed` are the two
 * helpers: one reads the seeded label items, the other runs a filter text against the cards and
 * returns the names in index order.
 */
#include "data/cursor.h"
#include "labels/items.h"
#include "labels/sheet.h"
#include "tests/support/tempdb.h"

#include <QDate>
#include <QTest>

using namespace labels;

// Registers `SheetSettings` as a metatype so it can be a QTest data column and be read back with
// `QFETCH`.
Q_DECLARE_METATYPE(labels::SheetSettings)

namespace {

// Builds settings with the arguments in field order and checks none of them, so zero, negative or
// oversized values reach `sheetGeometry` unchanged.
SheetSettings sheet(int sol, int ust, int en, int boy, int yatay, int dikey, int yanyana,
                    int altalta, double punto) {
    SheetSettings s;
    s.sol = sol;
    s.ust = ust;
    s.en = en;
    s.boy = boy;
    s.yatay = yatay;
    s.dikey = dikey;
    s.yanyana = yanyana;
    s.altalta = altalta;
    s.punto = punto;
    return s;
}

// An empty `eleme` puts no list condition on the item. The default heading flag "Yok" gives no
// heading, while the tests pass "Var" to show one.
LabelItem item(const QString& data, double satir, double sutun, int slot, const QString& eleme = {},
               const QString& baslik = QStringLiteral("Yok")) {
    LabelItem it;
    it.data = data;
    it.satir = satir;
    it.sutun = sutun;
    it.slot = slot;
    it.eleme = eleme;
    it.baslik = baslik;
    return it;
}

}  // namespace

// All slots share the one temporary database held in `t_`. `likeOnOtherFields` edits a card, and
// that change stays for every slot after it.
class TestLabelCore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void geometry_data();
    void geometry();
    void sheetRowReading();

    void filterText_data();
    void filterText();
    void filterRefusals();
    void filterListsCards_data();
    void filterListsCards();

    void likeOnOtherFields();

    void workedExample();
    void layoutEdges();
    void sampleSurface();

    void startLabelAndOffset();

private:
    QVector<LabelItem> seedItems();
    QStringList listed(const QString& filter);
    // Owns the temporary database for the whole run. It is created in `initTestCase` and released
    // when the test object is destroyed.
    std::unique_ptr<testsupport::TempDb> t_;
};

void TestLabelCore::initTestCase() {
    t_ = std::make_unique<testsupport::TempDb>();
    data::Cursor c(t_->db(), "Mustfirmadata");
    c.open();
    struct Card {
        const char *isim, *ili, *adres;
        QVariant posta;
    };
    const Card cards[] = {
        {"Ali Ankaralı", "Ankara", "Kızılay", 6420},
        {"Berna İstanbullu", "İSTANBUL", "Beşiktaş", 34353},
        {"Cem Isparta", "ISPARTA", "Merkez", 32100},
        {"O'Neil Brown", "istanbul", "", 34100},
        {"Dilek Boş", nullptr, nullptr, QVariant()},
    };
    for (const Card& k : cards) {
        c.append();
        c.setValue("Isim", QString::fromUtf8(k.isim));
        // A null pointer means the field is never written at all, which differs from O'Neil's
        // card, where the address is set to an empty string.
        if (k.ili)
            c.setValue("Ili", QString::fromUtf8(k.ili));
        if (k.adres)
            c.setValue("Adres", QString::fromUtf8(k.adres));
        c.setValue("PostaKodu", k.posta);
        c.post();
    }
}

// The row whose `Data` is 'Ayar' holds the sheet settings rather than a label item, so it is
// filtered out before `readItems`. The `filterText` slot expects 26 items to remain.
QVector<LabelItem> TestLabelCore::seedItems() {
    data::Cursor c(t_->db(), "Etiket");
    c.setFilter("Data<>'Ayar'");
    c.open();
    return readItems(c);
}

// The `IndIsim` index sets the order the expected name lists are written in. `recordAt` counts
// from 1, and field 1 is the value compared with card names.
QStringList TestLabelCore::listed(const QString& filter) {
    data::Cursor c(t_->db(), "Mustfirmadata");
    c.setIndexName("IndIsim");
    c.setFilter(filter);
    c.open();
    QStringList out;
    for (int i = 1; i <= c.recordCount(); ++i) out << c.recordAt(i).value(1).toString();
    return out;
}

void TestLabelCore::geometry_data() {
    QTest::addColumn<SheetSettings>("s");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("length");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("band");
    QTest::addColumn<QSize>("outline");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<int>("font");
    // The expected millimetre sizes follow the settings. Width is 3 + 77 + 3 + 77 + 3 = 163, and
    // length is 0 + 7 × (35 + 3) + 1 = 267.
    QTest::newRow("seed sheet") << SheetSettings::seed() << 163.0 << 267.0 << 2 << 144
                                << QSize(292, 133) << QSize(291, 133) << 12;
    QTest::newRow("three across, no gap, no margin")
        << sheet(0, 0, 70, 35, 0, 3, 3, 7, 12) << 210.0 << 267.0 << 3 << 144 << QSize(266, 133)
        << QSize(264, 133) << 12;
    QTest::newRow("font size 9.7 prints at 9")
        << sheet(3, 0, 77, 35, 3, 3, 2, 7, 9.7) << 163.0 << 267.0 << 2 << 144 << QSize(292, 133)
        << QSize(291, 133) << 9;
    QTest::newRow("5 mm truncates to 19 px, not 18")
        << sheet(0, 0, 5, 5, 0, 0, 1, 1, 12) << 5.0 << 6.0 << 1 << 19 << QSize(19, 19)
        << QSize(18, 19) << 12;
    // Zero counts fall back to one column and one row, giving 3 + 77 + 3 = 83 wide and 38 + 1 = 39
    // long. A font size of 0 becomes 12.
    QTest::newRow("zero counts and font size")
        << sheet(3, 0, 77, 35, 3, 3, 0, 0, 0) << 83.0 << 39.0 << 1 << 144 << QSize(292, 133)
        << QSize(291, 133) << 12;
    // Negative margins and gaps act as 0, giving 77 × 2 = 154 wide and 7 × 35 + 1 = 246 long. The
    // band is then the label height alone, 133 px instead of 144.
    QTest::newRow("negative margins and gaps")
        << sheet(-3, -5, 77, 35, -3, -3, 2, 7, 12) << 154.0 << 246.0 << 2 << 133 << QSize(292, 133)
        << QSize(291, 133) << 12;
    // A width of 0 and a height of −4 both act as 1 mm, giving 3 + 1 + 3 + 1 + 3 = 11 wide and 7 ×
    // (1 + 3) + 1 = 29 long. The font size is capped at 255.
    QTest::newRow("zero-sized label and huge font")
        << sheet(3, 0, 0, -4, 3, 3, 2, 7, 300) << 11.0 << 29.0 << 2 << 15 << QSize(3, 3)
        << QSize(3, 4) << 255;
}

// Besides the fetched columns, this checks that margins, gap and row count come from `safe()`. It
// also checks that the page setup fits exactly `rows` bands: that many stay within the bottom
// limit and one more passes it. The 0.01 px allows for floating-point conversion.
void TestLabelCore::geometry() {
    QFETCH(SheetSettings, s);
    const SheetGeometry g = sheetGeometry(s);
    QFETCH(double, width);
    QFETCH(double, length);
    QFETCH(int, columns);
    QFETCH(int, band);
    QFETCH(QSize, outline);
    QFETCH(QSize, frame);
    QFETCH(int, font);
    QCOMPARE(g.paperWidthMm, width);
    QCOMPARE(g.paperLengthMm, length);
    QCOMPARE(g.columns, columns);
    QCOMPARE(g.bandHeightPx, band);
    QCOMPARE(g.sampleOutline, outline);
    QCOMPARE(g.frame, frame);
    QCOMPARE(g.fontSize, font);
    const SheetSettings safe = s.safe();
    QCOMPARE(g.leftMm, double(safe.sol));
    // The right margin is expected to equal the left margin `sol`.
    QCOMPARE(g.rightMm, double(safe.sol));
    QCOMPARE(g.topMm, double(safe.ust));
    QCOMPARE(g.columnGapMm, double(safe.yatay));
    QCOMPARE(g.rows, safe.altalta);
    // the report page takes exactly `rows` bands in a column
    const report::PageSetup p = pageSetup(g);
    QCOMPARE(p.paperMm, QSizeF(width, length));
    QCOMPARE(p.columns, columns);
    const double limitPx = report::mmToPx(p.paperMm.height() - p.bottomMm);
    const double topPx = report::mmToPx(p.topMm);
    QVERIFY(topPx + g.rows * g.bandHeightPx <= limitPx + 0.01);
    QVERIFY(topPx + (g.rows + 1) * g.bandHeightPx > limitPx + 0.01);
}

void TestLabelCore::sheetRowReading() {
    // the seeded sheet row, then a row with empty fields that keep the seed's values
    data::Cursor c(t_->db(), "Etiket");
    c.setFilter("Data='Ayar'");
    c.open();
    QCOMPARE(c.recordCount(), 1);
    const SheetSettings s = SheetSettings::fromDataSet(c);
    QCOMPARE(s.altalta, 7);
    QCOMPARE(s.punto, 12.0);
    QCOMPARE(s.sol, 3);
    QCOMPARE(s.ust, 0);
    // `fromRecord` asks the callback for each field by name, and an empty QVariant keeps the seed
    // value, so `boy` stays 35. The 9.7 given for "Sütun (mm)" reaches the font size, which
    // truncates it to 9.
    const SheetSettings partial = SheetSettings::fromRecord([](const QString& f) {
        if (f == QLatin1String("En"))
            return QVariant(50);
        if (f == QString::fromUtf8("Sütun (mm)"))
            return QVariant(9.7);
        return QVariant();
    });
    QCOMPARE(partial.en, 50);
    QCOMPARE(partial.boy, 35);
    QCOMPARE(sheetGeometry(partial).fontSize, 9);
    data::Cursor none(t_->db(), "Etiket");
    none.setFilter("Data='Yok böyle'");
    none.open();
    // When no settings row matches, the seed values are used, such as `en` = 77.
    QCOMPARE(SheetSettings::fromDataSet(none).en, 77);
}

void TestLabelCore::filterText_data() {
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("eleme");
    QTest::addColumn<QString>("filter");
    // With the seed items alone, the only condition is the work address not being empty.
    QTest::newRow("seed") << QString() << QString() << "Adres<>''";
    QTest::newRow("Ank on İş Şehir, in item order") << "İş Şehir"
                                                    << "Ank"
                                                    << "Adres<>'' And Ili Like 'Ank%'";
    // The apostrophe is doubled inside the quoted literal. The name condition comes before the
    // address condition because conditions follow item order.
    QTest::newRow("apostrophe is a value") << "isim"
                                           << "O'N"
                                           << "Isim Like 'O''N%' And Adres<>''";
    QTest::newRow("number field compares its text") << "İş Posta Kodu"
                                                    << "34"
                                                    << "Adres<>'' And PostaKodu Like '34%'";
    // "Boş ise Basma" becomes `Is Not Null` on a number field and `<>''` on a text field. It is
    // matched without regard to case or surrounding spaces.
    QTest::newRow("empty number field") << "İş Posta Kodu"
                                        << "Boş ise Basma"
                                        << "Adres<>'' And PostaKodu Is Not Null";
    QTest::newRow("not-empty in another case") << "Firma"
                                               << " boş ise basma "
                                               << "Adres<>'' And Firma<>''";
    QTest::newRow("salutation row adds nothing") << "Hitap / Çerçeve"
                                                 << "Bay"
                                                 << "Adres<>''";
    QTest::newRow("a name of no fixed table is the field") << "Fax"
                                                           << "0312"
                                                           << "Adres<>'' And Fax Like '0312%'";
}

// Only the items whose `data` matches get the row's `eleme`; the rest keep their seeded
// conditions. On failure, the refusal messages are printed.
void TestLabelCore::filterText() {
    QFETCH(QString, data);
    QFETCH(QString, eleme);
    QFETCH(QString, filter);
    QVector<LabelItem> items = seedItems();
    QCOMPARE(items.size(), 26);
    for (LabelItem& it : items)
        if (it.data == data)
            it.eleme = eleme;
    const ListFilter f = buildFilter(items);
    QVERIFY2(f.ok(), qPrintable(f.refused.join('\n')));
    QCOMPARE(f.text, filter);
}

// A condition on a field name that does not exist is refused with a message naming it and saying
// "alan yok", and its condition is dropped. Rows with no name, slot 0 or slot 27 are skipped
// without a refusal, so exactly one refusal remains.
void TestLabelCore::filterRefusals() {
    QVector<LabelItem> items = seedItems();
    items[5].data = "Firmaa";  // "Firma" renamed by hand
    items[5].eleme = "Yıl";
    items << item(QString(), 3, 3, 2, "x")  // no name
          << item("Firma", 3, 3, 0, "x")    // no slot
          << item("Firma", 3, 3, 27, "x");  // beyond the slots
    const ListFilter f = buildFilter(items);
    QCOMPARE(f.text, QString("Adres<>''"));
    QCOMPARE(f.refused.size(), 1);
    QVERIFY2(f.refused[0].contains("Firmaa") && f.refused[0].contains("alan yok"),
             qPrintable(f.refused[0]));
}

void TestLabelCore::filterListsCards_data() {
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("eleme");
    QTest::addColumn<QStringList>("names");
    // These are the four cards with a work address. O'Neil's address is empty and Dilek's was
    // never written.
    QTest::newRow("seed: work address")
        << QString() << QString()
        << QStringList{"Ali Ankaralı", "Berna İstanbullu", "Cem Isparta", "Orhan Vural"};
    // Under Turkish case rules "ist" upper-cases to "İST", so ISPARTA does not match. O'Neil's
    // "istanbul" card is dropped by the address condition, not by the city.
    QTest::newRow("ist finds İSTANBUL, not ISPARTA") << "İş Şehir"
                                                     << "ist" << QStringList{"Berna İstanbullu"};
    QTest::newRow("İST finds istanbul") << "İş Şehir"
                                        << "İST" << QStringList{"Berna İstanbullu"};
    // Berna's 34353 matches. O'Neil's 34100 also starts with 34 but fails the address condition.
    QTest::newRow("post code by its digits") << "İş Posta Kodu"
                                             << "34" << QStringList{"Berna İstanbullu"};
    // O'Neil is the only name starting with O'N, and that card has an empty address, so nothing is
    // listed.
    QTest::newRow("apostrophe matched literally") << "isim"
                                                  << "O'N" << QStringList{};
    QTest::newRow("apostrophe with the address cleared") << "İş Adresi"
                                                         << "" << QStringList{};
}

// The address-cleared row is handled separately because its check needs a second filter built from
// changed items.
void TestLabelCore::filterListsCards() {
    QFETCH(QString, data);
    QFETCH(QString, eleme);
    QFETCH(QStringList, names);
    QVector<LabelItem> items = seedItems();
    for (LabelItem& it : items)
        if (it.data == data)
            it.eleme = eleme;
    const ListFilter f = buildFilter(items);
    QVERIFY(f.ok());
    if (QTest::currentDataTag() == QByteArray("apostrophe with the address cleared")) {
        // with no condition left every card is listed, the reserved rows included
        QCOMPARE(f.text, QString());
        // The ten cards are the five added in `initTestCase` plus the rows the temporary database
        // already holds.
        QCOMPARE(listed(f.text).size(), 10);
        for (LabelItem& it : items)
            if (it.data == "isim")
                it.eleme = "O'N";
        QCOMPARE(listed(buildFilter(items).text), QStringList{"O'Neil Brown"});
        return;
    }
    QCOMPARE(listed(f.text), names);
}

void TestLabelCore::likeOnOtherFields() {
    // Like compares what a card shows: numbers by their text (decimal comma), dates as
    // dd.mm.yyyy, texts by Turkish case rules
    {
        data::Cursor c(t_->db(), "Mustfirmadata");
        c.open();
        // The edit is posted to the shared database and stays for the rest of the run.
        QVERIFY(c.locate("Isim", QString::fromUtf8("Ali Ankaralı")));
        c.edit();
        c.setValue("DogumT", QDate(1980, 5, 1));
        c.setValue("CariAldiToplam", 12.5);
        c.post();
    }
    QCOMPARE(listed("DogumT Like '01.05%'"), QStringList{"Ali Ankaralı"});
    QCOMPARE(listed("CariAldiToplam Like '12,5'"), QStringList{"Ali Ankaralı"});
    // 6420 compares as its text "6420", so it starts with 64. The second match is a card already
    // in the temporary database.
    QCOMPARE(listed("PostaKodu Like '64%'"), (QStringList{"Ali Ankaralı", "Orhan Vural"}));
    // Under Turkish rules ISPARTA lower-cases to "ısparta", so the undotted pattern matches.
    QCOMPARE(listed("Ili Like 'ısp%'"), QStringList{"Cem Isparta"});
    QCOMPARE(listed("Isim Like 'berna i%'"), QStringList{"Berna İstanbullu"});
    // These are the cards with no "a" in either case, listed in `IndIsim` order, which includes
    // the empty name and " Hepsi".
    QCOMPARE(listed("Isim Not Like '%a%'"),
             (QStringList{"", " Hepsi", "Dilek Boş", "O'Neil Brown"}));
}

void TestLabelCore::workedExample() {
    // the seed rows on the printed label of the seed sheet: frame W × 133, so B starts at 128
    const SheetGeometry g = sheetGeometry(SheetSettings::seed());
    Surface surface;
    surface.frame = QRect(QPoint(0, 0), g.frame);
    surface.headingWidth = 30;
    const int W = g.frame.width();
    const LabelLayout l = layoutItems(seedItems(), surface, g.fontSize);
    struct Row {
        int slot, top, left, height, width;
    };
    const Row rows[] = {
        {3, 57, 7, 71, W - 6 - 7},
        {2, 30, 53, 24, W - 6 - 53},
        {1, 30, 7, 24, 43},
        {6, 7, 7, 20, W - 6 - 7},
    };
    for (const Row& r : rows) {
        QVERIFY2(l.data[r.slot].visible, qPrintable(QString::number(r.slot)));
        QCOMPARE(l.data[r.slot].geometry, QRect(r.left, r.top, r.width, r.height));
        QVERIFY(!l.heading[r.slot].visible);
    }
    // Every slot from 1 to `kSlots` other than 1, 2, 3 and 6 is expected to have neither a box nor
    // a heading.
    for (int n = 1; n <= kSlots; ++n)
        if (n != 1 && n != 2 && n != 3 && n != 6)
            QVERIFY2(!l.data[n].visible && !l.heading[n].visible, qPrintable(QString::number(n)));
    QCOMPARE(l.salutation, QString("Sayın"));
    QVERIFY(!l.frameVisible);
}

void TestLabelCore::layoutEdges() {
    Surface s;
    s.frame = QRect(0, 0, 291, 133);
    s.headingWidth = 30;
    s.lineHeight = 18;
    // two items on one line: the left one ends 3 px before the right one and takes its height;
    // the right one reaches to 6 px inside the frame, the lowest line to 5 px above its bottom
    LabelLayout l =
        layoutItems({item("Firma", 10, 2, 6), item("isim", 10, 40, 2), item("İş Telefon", 0, 30, 4),
                     item("Hitap / Çerçeve", 0, 0, 1, "Sayın", "Var")},
                    s, 12);
    // Neither item has a line below it, so both reach the bottom limit: 128 − 38 = 90 high.
    // Firma's width is 152 − 3 − 7.
    QCOMPARE(l.data[2].geometry, QRect(152, 38, 291 - 6 - 152, 128 - 38));
    QCOMPARE(l.data[6].geometry, QRect(7, 38, 152 - 3 - 7, 128 - 38));
    QVERIFY(!l.data[4].visible);  // line 0: not printed, whatever its column
    QVERIFY(!l.heading[4].visible);
    QVERIFY(l.frameVisible);  // slot 1 with "Var" draws the frame
    QVERIFY(!l.heading[1].visible);
    QVERIFY(!l.data[1].visible);  // slot 1 at line 0 prints no salutation

    // a heading whose line is below 1 shows alone near the top at its column, one line high
    l = layoutItems({item("Firma", 0.5, 10, 6, {}, "Var"), item("isim", 5, 2, 2, {}, "Var")}, s,
                    12);
    QVERIFY(l.heading[6].visible);
    QVERIFY(!l.data[6].visible);
    QCOMPARE(l.heading[6].geometry, QRect(38, 1, 30, 18));
    // a heading pushes its data to the right by the heading width and takes the data's height
    QCOMPARE(l.heading[2].geometry, QRect(7, 19, 30, 128 - 19));
    // The data starts at 7 + 30 = 37, after the heading.
    QCOMPARE(l.data[2].geometry, QRect(37, 19, 291 - 6 - 37, 128 - 19));

    // an item placed beyond the frame gets no box, and nothing fails
    l = layoutItems({item("isim", 50, 2, 2), item("Firma", 5, 90, 6)}, s, 12);
    QVERIFY(!l.data[2].visible);
    QVERIFY(!l.data[6].visible);

    // rows without a slot of 1 to 26 or without a name are passed over
    l = layoutItems({item("isim", 5, 2, 0), item("Firma", 5, 2, 27), item(QString(), 5, 2, 6)}, s,
                    12);
    // None of the three rows may produce a visible box in any slot.
    for (int n = 1; n <= kSlots; ++n) QVERIFY(!l.data[n].visible);
}

// Every position is shifted by `origin`. The right and bottom limits come from the 292 × 133
// outline, and the boxes keep the same 6, 3 and 5 px insets as on the printed frame.
void TestLabelCore::sampleSurface() {
    // the sample label: outline at 56, 32, headings 54 px wide; "Var" on the name
    const SheetGeometry g = sheetGeometry(SheetSettings::seed());
    Surface s;
    s.origin = QPoint(56, 32);
    s.frame = QRect(s.origin, g.sampleOutline);
    s.headingWidth = 54;
    QVector<LabelItem> items = seedItems();
    for (LabelItem& it : items)
        if (it.data == "isim")
            it.baslik = "Var";
    const LabelLayout l = layoutItems(items, s, 12);
    QCOMPARE(l.heading[2].geometry.topLeft(), QPoint(56 + 53, 32 + 30));
    QCOMPARE(l.data[2].geometry,
             QRect(56 + 53 + 54, 62, 56 + 292 - 6 - (56 + 53 + 54), 32 + 57 - 3 - 62));
    // Slot 3 is the lowest line, so it reaches 5 px above the outline bottom, 32 + 133.
    QCOMPARE(l.data[3].geometry, QRect(63, 89, 56 + 292 - 6 - 63, 32 + 133 - 5 - 89));
}

// Labels are numbered down each column first. The seed sheet has 7 rows, so label 8 opens column
// 1, and 2 × 7 = 14 labels are valid.
void TestLabelCore::startLabelAndOffset() {
    const SheetGeometry g = sheetGeometry(SheetSettings::seed());
    QCOMPARE(labelCell(g, 1), QPoint(0, 0));
    QCOMPARE(labelCell(g, 5), QPoint(0, 4));
    QCOMPARE(labelCell(g, 7), QPoint(0, 6));
    QCOMPARE(labelCell(g, 8), QPoint(1, 0));
    QCOMPARE(labelCell(g, 14), QPoint(1, 6));
    QVERIFY(checkStartLabel(g, 1).isEmpty());
    QVERIFY(checkStartLabel(g, 14).isEmpty());
    // The refusal text states the valid range 1 to 14.
    QVERIFY(checkStartLabel(g, 0).contains("1 ile 14"));
    QVERIFY(!checkStartLabel(g, 15).isEmpty());

    QCOMPARE(bandOrigin(g, 1), QPointF(report::mmToPx(3), 0));
    // Label 9 is column 1, row 1. Its x adds the column pitch of 77 + 3 = 80 mm, and its y is one
    // 144 px band.
    QCOMPARE(bandOrigin(g, 9), QPointF(report::mmToPx(3) + report::mmToPx(80), 144));
    const QPointF off(2, -1);
    // The offset is given in millimetres and converted to pixels on its own, so the shift is
    // compared with a small tolerance.
    const QPointF moved = bandOrigin(g, 9, off) - bandOrigin(g, 9);
    QVERIFY(qAbs(moved.x() - report::mmToPx(2)) < 1e-9);
    QVERIFY(qAbs(moved.y() - report::mmToPx(-1)) < 1e-9);

    // the offset moves the margins, not the paper, and keeps seven bands to a column
    const report::PageSetup p = pageSetup(g, off);
    QCOMPARE(p.paperMm, QSizeF(163, 267));
    // Left becomes 3 + 2 = 5, right becomes 3 − 2 = 1 and top becomes 0 − 1 = −1, while the paper
    // stays 163 × 267.
    QCOMPARE(p.leftMm, 5.0);
    QCOMPARE(p.rightMm, 1.0);
    QCOMPARE(p.topMm, -1.0);
    QCOMPARE(p.columnWidthMm, 77.0);
    const double limitPx = report::mmToPx(p.paperMm.height() - p.bottomMm);
    // The bottom limit lands exactly seven 144 px bands below the shifted top.
    QVERIFY(qAbs(limitPx - (report::mmToPx(-1) + 7 * 144)) < 1e-6);
}

// `QTEST_MAIN` supplies `main`. The moc include is needed because the `Q_OBJECT` class is declared
// in this .cpp file.
QTEST_MAIN(TestLabelCore)
#include "test_labelcore.moc"
