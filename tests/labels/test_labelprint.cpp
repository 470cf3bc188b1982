/*
 * Checks that label printing puts each card's texts at the computed places on the sheet, on the
 * right page, with the requested start label and offset. initTestCase seeds one temporary database
 * that every other slot reads, so it must run first. print() turns the stored label items into a
 * card filter, sets up a LabelReport over the name-ordered cards, prepares it and exports a PDF
 * that checkPlaces reads back as words with positions. The other slots inspect the prepared pages'
 * rects and texts directly, or export to a spreadsheet or comma-separated file and read the rows
 * back.
 */
#include "data/cursor.h"
#include "data/seeds.h"
#include "labels/labelreport.h"
#include "report/export.h"
#include "tests/labels/pdftext.h"
#include "tests/support/tables.h"
#include "tests/support/tempdb.h"

#include <QPainter>
#include <QTest>

using namespace labels;
using labeltest::Word;

class TestLabelPrint : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cardsFillColumnsDown();
    void startLabel();
    void offset();
    void frameOnlyForUsedLabels();
    void calibrationSheet();
    void textsInsideRealSheet();
    void exportKeepsColumns_data();
    void exportKeepsColumns();

private:
    // With an empty item list, the items stored in the database are used; returns the path of a
    // newly written PDF.
    QString print(const PrintOptions& o, QVector<LabelItem> items = {});
    /// Checks every card's three words at their computed places; returns the first card's
    /// name word.
    void checkPlaces(const QString& pdf, int startLabel, const QPointF& offset);
    QVector<LabelItem> items();

    // Created in initTestCase and shared by every slot.
    std::unique_ptr<testsupport::TempDb> t_;
    QTemporaryDir out_;
    // Numbers the PDF files, so no print() call overwrites an earlier one.
    int printed_ = 0;
};

void TestLabelPrint::initTestCase() {
    // TIZGEN_KEEP_OUTPUT=1 keeps the PDFs to look at
    if (qEnvironmentVariableIsSet("TIZGEN_KEEP_OUTPUT")) {
        // The temporary folder then survives the run.
        out_.setAutoRemove(false);
        qInfo("PDFs in %s", qPrintable(out_.path()));
    }
    t_ = std::make_unique<testsupport::TempDb>();
    data::Cursor c(t_->db(), "Mustfirmadata");
    c.open();
    // Numbers are padded to two digits (7 gives "Ad07"), so string order on the name index is Ad01
    // to Ad30, the order checkPlaces expects.
    for (int i = 1; i <= 30; ++i) {
        c.append();
        c.setValue("Isim", QStringLiteral("Ad%1").arg(i, 2, 10, QLatin1Char('0')));
        c.setValue("Firma", QStringLiteral("Firma%1").arg(i, 2, 10, QLatin1Char('0')));
        c.setValue("Adres", QStringLiteral("Adres%1").arg(i, 2, 10, QLatin1Char('0')));
        c.post();
    }
    // a card without a work address is left out by the seeded condition
    c.append();
    // Only the name is set; Firma and Adres stay unset.
    c.setValue("Isim", QStringLiteral("AdresYok"));
    c.post();
}

QVector<LabelItem> TestLabelPrint::items() {
    data::Cursor c(t_->db(), "Etiket");
    // The row whose Data is 'Ayar' is left out; only the other rows are read as label items.
    c.setFilter("Data<>'Ayar'");
    c.open();
    return readItems(c);
}

QString TestLabelPrint::print(const PrintOptions& o, QVector<LabelItem> its) {
    if (its.isEmpty())
        its = items();
    data::Cursor cards(t_->db(), "Mustfirmadata");
    // The name index gives the card order that the slot arithmetic in checkPlaces relies on.
    cards.setIndexName("IndIsim");
    const ListFilter f = buildFilter(its);
    cards.setFilter(f.text);
    cards.open();
    LabelReport r;
    r.setUp(SheetSettings::seed(), its, &cards, o);
    const report::PreparedReport pages = r.report().prepare();
    // ++printed_ yields etiket1.pdf, etiket2.pdf and so on.
    const QString path = out_.filePath(QStringLiteral("etiket%1.pdf").arg(++printed_));
    report::exportPdf(pages, path);
    return path;
}

void TestLabelPrint::checkPlaces(const QString& pdf, int startLabel, const QPointF& offset) {
    const SheetGeometry g = sheetGeometry(SheetSettings::seed());
    const QVector<Word> words = labeltest::pdfWords(pdf);
    QVERIFY(!words.isEmpty());
    // cards in name order: Ad01 .. Ad30, then the producer's own card (it has an address)
    for (int i = 0; i < 30; ++i) {
        // Zero-based slot over all sheets; with 14 labels a sheet, startLabel 5 and i 10 give slot
        // 14, so page 14 / 14 + 1 = 2 and band 14 % 14 + 1 = 1, the first label of the second
        // sheet.
        const int slotOnSheets = i + startLabel - 1;
        const int page = slotOnSheets / g.labelsPerSheet() + 1;
        const QPointF band = bandOrigin(g, slotOnSheets % g.labelsPerSheet() + 1, offset);
        // Same two-digit form as the seeded names, so "Ad07" matches card 7.
        const QString n = QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        struct Expect {
            QString text;
            QPoint px;  // the data text's top-left on the band
        };
        // the worked example: the firm at 7, 7; the name at 53, 30; the address at 7, 57
        const Expect expects[] = {
            {"Firma" + n, {7, 7}}, {"Ad" + n, {53, 30}}, {"Adres" + n, {7, 57}}};
        for (const Expect& e : expects) {
            const Word* w = nullptr;
            // A plain search over all words; if a text occurred twice, the last one found would be
            // checked.
            for (const Word& x : words)
                if (x.text == e.text)
                    w = &x;
            QVERIFY2(w, qPrintable(e.text));
            QCOMPARE(w->page, page);
            // Places are computed in report pixels, band origin plus the text's position on the
            // band, then converted to millimetres and compared with the PDF within half a
            // millimetre.
            const double left = report::pxToMm(band.x() + e.px.x());
            const double top = report::pxToMm(band.y() + e.px.y());
            QVERIFY2(qAbs(w->left - left) < 0.5,
                     qPrintable(QStringLiteral("%1 left %2 mm, computed %3")
                                    .arg(e.text)
                                    .arg(w->left)
                                    .arg(left)));
            QVERIFY2(
                qAbs(w->top - top) < 0.5,
                qPrintable(
                    QStringLiteral("%1 top %2 mm, computed %3").arg(e.text).arg(w->top).arg(top)));
        }
    }
}

void TestLabelPrint::cardsFillColumnsDown() {
    // Default options: start at label 1, no offset.
    const QString pdf = print({});
    int pages = 0;
    double w = 0, h = 0;
    QVERIFY(labeltest::pdfInfo(pdf, pages, w, h));
    QCOMPARE(pages, 3);  // 31 labels, 14 to a sheet
    // pdfInfo gives the page size in points; converted, it must match the 163 × 267 mm sheet.
    QVERIFY(qAbs(w * labeltest::kPtToMm - 163) < 0.1);
    QVERIFY(qAbs(h * labeltest::kPtToMm - 267) < 0.1);
    checkPlaces(pdf, 1, {});
    const QVector<Word> words = labeltest::pdfWords(pdf);
    // One salutation per printed label: 30 numbered cards plus the producer's card make 31, and
    // the card without an address must not appear.
    int salutations = 0;
    for (const Word& x : words) {
        QVERIFY(x.text != "AdresYok");
        salutations += x.text == QString::fromUtf8("Sayın");
    }
    QCOMPARE(salutations, 31);
}

void TestLabelPrint::startLabel() {
    PrintOptions o;
    o.startLabel = 5;
    const QString pdf = print(o);
    checkPlaces(pdf, 5, {});
    // nothing stands before label 5 on the first sheet
    const SheetGeometry g = sheetGeometry(SheetSettings::seed());
    // Top of label 5's band with no offset; nothing on page 1 may start above it.
    const double fifthTop = report::pxToMm(bandOrigin(g, 5).y());
    // Only words left of 80 mm are checked, the left half of the 163 mm sheet, where label 5
    // stands below labels 1 to 4.
    for (const Word& x : labeltest::pdfWords(pdf))
        if (x.page == 1 && x.left < 80)
            QVERIFY2(x.top > fifthTop - 0.5, qPrintable(x.text));
}

void TestLabelPrint::offset() {
    PrintOptions o;
    // Two millimetres to the right and one up.
    o.offsetMm = QPointF(2, -1);
    const QString moved = print(o);
    checkPlaces(moved, 1, o.offsetMm);
    // every text moves by the offset
    const QVector<Word> plain = labeltest::pdfWords(print({}));
    const QVector<Word> shifted = labeltest::pdfWords(moved);
    // The two PDFs are compared word by word, so both runs must list their words in the same
    // order.
    QCOMPARE(shifted.size(), plain.size());
    for (int i = 0; i < plain.size(); ++i) {
        QCOMPARE(shifted[i].text, plain[i].text);
        // Left grows by 2 mm and top shrinks by 1 mm, each within 0.05 mm.
        QVERIFY(qAbs(shifted[i].left - plain[i].left - 2) < 0.05);
        QVERIFY(qAbs(shifted[i].top - plain[i].top + 1) < 0.05);
    }
}

void TestLabelPrint::frameOnlyForUsedLabels() {
    // slot 1 with "Var" frames every printed label; the blank labels before the start stay
    // empty, so the sheet carries exactly as many frames as labels printed
    QVector<LabelItem> its = items();
    // "Var" in slot 1's baslik turns the frames on.
    for (LabelItem& it : its)
        if (it.slot == 1)
            it.baslik = "Var";
    data::Cursor cards(t_->db(), "Mustfirmadata");
    cards.setIndexName("IndIsim");
    cards.setFilter(buildFilter(its).text);
    cards.open();
    PrintOptions o;
    // Start at label 10: the first sheet holds labels 10 to 14, so it has 14 - 9 = 5 frames.
    o.startLabel = 10;
    LabelReport r;
    r.setUp(SheetSettings::seed(), its, &cards, o);
    const report::PreparedReport pages = r.report().prepare();
    int frames = 0;
    // Frames are counted over all pages; 31 means one per printed card and none for the nine blank
    // labels.
    for (const report::Page& p : pages.pages) frames += p.rects.size();
    QCOMPARE(frames, 31);
    QCOMPARE(pages.pages[0].rects.size(), 14 - 9);
    const SheetGeometry g = sheetGeometry(SheetSettings::seed());
    const QRectF first = pages.pages[0].rects[0].rect;
    // The first frame starts at label 10's band origin and has the sheet's frame size.
    QCOMPARE(first.topLeft(), bandOrigin(g, 10));
    QCOMPARE(first.size(), QSizeF(g.frame));

    its[0].baslik = "Yok";
    // setUp is called again on the same report; after the change, page 1 carries no rects.
    r.setUp(SheetSettings::seed(), its, &cards, o);
    QVERIFY(r.report().prepare().pages[0].rects.isEmpty());
}

void TestLabelPrint::calibrationSheet() {
    CalibrationReport c;
    // Calibration uses the same 2, -1 mm offset as the offset slot.
    c.setUp(SheetSettings::seed(), QPointF(2, -1));
    const report::PreparedReport pages = c.report().prepare();
    // A single page with one frame per label and no texts; every frame's top-left is its band
    // origin moved by the offset.
    QCOMPARE(pages.pageCount(), 1);
    QCOMPARE(pages.paperMm, QSizeF(163, 267));
    QCOMPARE(pages.pages[0].rects.size(), 14);
    QVERIFY(pages.pages[0].texts.isEmpty());
    const SheetGeometry g = sheetGeometry(SheetSettings::seed());
    for (int i = 0; i < 14; ++i)
        QCOMPARE(pages.pages[0].rects[i].rect.topLeft(), bandOrigin(g, i + 1, QPointF(2, -1)));
    // The calibration PDF is written only when output is kept.
    if (qEnvironmentVariableIsSet("TIZGEN_KEEP_OUTPUT"))
        report::exportPdf(pages, out_.filePath("ayar-sayfasi.pdf"));
}

void TestLabelPrint::textsInsideRealSheet() {
    // the labels of a real 2 × 7 sheet as cut: 3 mm margin, 77 × 35 mm, 3 mm gaps
    QVector<QRectF> sheet;
    // Columns start at 3 and 83 mm, rows at 0, 38, ... 228 mm; the last label is (83, 228, 77,
    // 35).
    for (int col = 0; col < 2; ++col)
        for (int row = 0; row < 7; ++row) sheet << QRectF(3 + col * 80, row * 38, 77, 35);
    QVector<LabelItem> its = items();
    for (LabelItem& it : its)
        if (it.slot == 1)
            it.baslik = "Var";
    data::Cursor cards(t_->db(), "Mustfirmadata");
    cards.setIndexName("IndIsim");
    cards.setFilter(buildFilter(its).text);
    cards.open();
    LabelReport r;
    r.setUp(SheetSettings::seed(), its, &cards, {});
    const report::PreparedReport pages = r.report().prepare();
    const report::Page& p = pages.pages[0];
    // Fourteen labels with four text runs each on the first sheet.
    QCOMPARE(p.texts.size(), 14 * 4);
    QVector<int> perLabel(14);
    for (const report::TextRun& t : p.texts) {
        // Each text's box in millimetres: x and width from the run, top and height from its box.
        const QRectF mm(report::pxToMm(t.x), report::pxToMm(t.box.top()), report::pxToMm(t.width),
                        report::pxToMm(t.box.height()));
        int inside = -1;
        for (int i = 0; i < sheet.size(); ++i)
            if (sheet[i].contains(mm))
                inside = i;
        QVERIFY2(inside >= 0, qPrintable(t.text));
        ++perLabel[inside];
    }
    // Every label of the real sheet got exactly its four texts.
    QCOMPARE(perLabel, QVector<int>(14, 4));
    if (qEnvironmentVariableIsSet("TIZGEN_KEEP_OUTPUT")) {
        // the printed page with the real sheet's labels drawn over it in red
        const double scale = 3;
        // The page image is rendered at three times report pixels, so the label rectangles are
        // scaled the same way.
        QImage img = pages.pageImage(1, scale);
        QPainter painter(&img);
        painter.setPen(QPen(Qt::red, 1));
        for (const QRectF& l : sheet)
            painter.drawRect(QRectF(report::mmToPx(l.x()) * scale, report::mmToPx(l.y()) * scale,
                                    report::mmToPx(l.width()) * scale,
                                    report::mmToPx(l.height()) * scale));
        painter.end();
        img.save(out_.filePath("sheet-overlay.png"));
    }
}

// Runs exportKeepsColumns once for each format.
void TestLabelPrint::exportKeepsColumns_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("spreadsheet") << "etiket.xls";
    QTest::newRow("comma-separated") << "etiket.csv";
}

void TestLabelPrint::exportKeepsColumns() {
    QFETCH(QString, file);
    // a book of its own: an address of two lines, a card without a firm
    testsupport::TempDb db;
    data::Cursor c(db.db(), "Mustfirmadata");
    c.open();
    const struct {
        const char *isim, *firma, *adres;
    } cards[] = {{"Ayşe Kaya", "Kaya Ltd.", "Gül Sok. 3\r\nKat 2"},
                 {"Bülent Ak", "", "Lale Cad. 7"},
                 {"Cemil Adressiz", "Yok A.Ş.", ""}};
    for (const auto& k : cards) {
        c.append();
        c.setValue("Isim", QString::fromUtf8(k.isim));
        c.setValue("Firma", QString::fromUtf8(k.firma));
        c.setValue("Adres", QString::fromUtf8(k.adres));
        c.post();
    }
    data::Cursor it(db.db(), "Etiket");
    it.setFilter("Data<>'Ayar'");
    it.open();
    const QVector<LabelItem> items = readItems(it);
    data::Cursor list(db.db(), "Mustfirmadata");
    list.setIndexName("IndIsim");
    list.setFilter(buildFilter(items).text);
    list.open();
    LabelReport r;
    PrintOptions o;
    o.startLabel = 4;  // three used labels before: no rows of their own
    r.setUp(SheetSettings::seed(), items, &list, o);
    // The format is chosen from the file name's ending.
    report::exportTo(file.endsWith("xls") ? report::Format::Xls : report::Format::Csv,
                     r.report().prepare(), out_.filePath(file));
    QString error;
    // On failure readTable leaves the rows empty and fills error, which the next line shows.
    const QVector<QVariantList> rows = testsupport::readTable(out_.filePath(file), &error);
    QVERIFY2(!rows.isEmpty(), qPrintable(error));
    // the seeded items in reading order: the firm, the salutation and the name, the address;
    // one row per label, whatever column of the sheet it stands in
    QCOMPARE(rows,
             (QVector<QVariantList>{
                 {"Firma", "Hitap", QString::fromUtf8("İsim"), QString::fromUtf8("İş Adresi")},
                 {"Kaya Ltd.", QString::fromUtf8("Sayın"), QString::fromUtf8("Ayşe Kaya"),
                  QString::fromUtf8("Gül Sok. 3\nKat 2")},
                 {"", QString::fromUtf8("Sayın"), QString::fromUtf8("Bülent Ak"), "Lale Cad. 7"},
                 {data::Producer::firm(), QString::fromUtf8("Sayın"), data::Producer::contact(),
                  rows.value(3).value(3)}}));
    QVERIFY(!rows.value(3).value(3).toString().isEmpty());
}

// Runs the private slots in order, initTestCase first.
QTEST_MAIN(TestLabelPrint)
#include "test_labelprint.moc"
