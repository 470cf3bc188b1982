/*
 * Tests the report engine end to end: page layout (headers, growing memo bands, column filling,
 * label sheets, hooks that skip records or rewrite text, shaped text widths) and the writers that
 * turn pages into PDF, PNG, HTML, CSV, RTF, XLS and the native report file. Most tests build a
 * Report from fixture helpers and call prepare(), which returns a PreparedReport whose pages hold
 * text runs, lines and rects in pixels. The tests then check positions, or export the pages and
 * read the file back with command-line tools started through run(). Each test function gets a
 * fresh temporary folder from init(), and path() names files inside it. The last tests compare
 * lazily laid-out ReportPages and streaming exportReport with a fully prepared report, using
 * Page::alive() to count the pages held in memory.
 */
#include "data/cursor.h"
#include "report/error.h"
#include "report/export.h"
#include "report/fonts.h"
#include "report/listdataset.h"
#include "report/report.h"
#include "tests/report/fixture.h"
#include "tests/support/tables.h"
#include "tests/support/tempdb.h"

#include <QFile>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QRandomGenerator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>
#include <sys/resource.h>

using namespace report;

namespace {

// Returns the program's standard output decoded as UTF-8. If the program does not finish within 30
// seconds, or cannot start at all, it returns an empty string and leaves err untouched, so callers
// that check for empty output catch a hung or absent tool. Standard error is read only when err is
// given.
QString run(const QString& program, const QStringList& args, QByteArray* err = nullptr) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000))
        return {};
    if (err)
        *err = p.readAllStandardError();
    return QString::fromUtf8(p.readAllStandardOutput());
}

/// The runs of a page whose text starts with a prefix, in page order.
QVector<TextRun> runsStarting(const Page& p, const QString& prefix) {
    QVector<TextRun> out;
    for (const TextRun& t : p.texts)
        if (t.text.startsWith(prefix))
            out << t;
    return out;
}

// One word from pdftotext's bounding-box output: its box in points measured from the top of the
// page, its raw text, and the 1-based page it sits on.
struct PdfWord {
    double xMin, yMin, xMax, yMax;
    QString text;
    int page;
};

// Scans the -bbox output one line at a time: a page element bumps the page counter, and a word
// element becomes a PdfWord tagged with the current counter. The regexes expect each element on
// its own line, with attributes in exactly this order; any other line is skipped silently. When
// there are several pages, pageSize ends up holding the size of the last one.
QVector<PdfWord> pdfWords(const QString& pdf, QSizeF* pageSize = nullptr) {
    const QString out =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QVector<PdfWord> words;
    static const QRegularExpression pageRe(
        QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">"));
    static const QRegularExpression wordRe(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    // Starting at zero makes the first page element number words from 1, which matches the p + 1
    // that the PDF test compares with.
    int page = 0;
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        const auto pm = pageRe.match(line);
        if (pm.hasMatch()) {
            ++page;
            if (pageSize)
                *pageSize = QSizeF(pm.captured(1).toDouble(), pm.captured(2).toDouble());
        }
        const auto m = wordRe.match(line);
        if (m.hasMatch())
            words << PdfWord{m.captured(1).toDouble(),
                             m.captured(2).toDouble(),
                             m.captured(3).toDouble(),
                             m.captured(4).toDouble(),
                             m.captured(5),
                             page};
    }
    return words;
}

}  // namespace

// QtTest runs the slots in declaration order, feeds each function ending in _data as rows to the
// slot of the same name, and calls init() before each test function.
class TestReportEngine : public QObject {
    Q_OBJECT
private slots:
    // Replacing the pointer destroys the previous folder object, which removes that folder and its
    // files, so each test starts from an empty folder. failedExportLeavesNoFile relies on this
    // when it lists the folder's files.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
    }

    void fontsMapToInstalledFaces_data();
    void fontsMapToInstalledFaces();
    void headerOnEveryPage();
    void memoFieldGrows();
    void columnsFillColumnByColumn_data();
    void columnsFillColumnByColumn();
    void labelSheetPage();
    void emptyReportPrintsHeader();
    void skippedRecordsAndDisabledControls();
    void wrappedTextStaysInItsBox();
    void measuredWidthsAreShapedWidths_data();
    void measuredWidthsAreShapedWidths();
    void progressRunsFromZeroToHundred();
    void runsOverCursorInItsFilterAndOrder();
    void pagesLaidOutAgainAreTheSame_data();
    void pagesLaidOutAgainAreTheSame();

    // The slots from here on write files into the temporary folder and read them back, several
    // through external programs or Python with xlrd, so those must be installed.
    void pdfHasTruePageSizeAndPositions();
    void pngOfAPage();
    void htmlPlacesTexts();
    void csvIsUtf8WithQuotes();
    void rtfOpensWithTextsAndPageBreaks();
    void xlsReadsBackWithNumbers();
    void xlsKeepsLongTexts();
    void spreadsheetNumbers_data();
    void spreadsheetNumbers();
    void nativeFileRoundTrip();
    void nativeFileRefusesDamage_data();
    void nativeFileRefusesDamage();
    void craftedNativeFileInBoundedMemory_data();
    void craftedNativeFileInBoundedMemory();
    void failedExportLeavesNoFile();
    void writersHoldOnePageAtATime_data();
    void writersHoldOnePageAtATime();

private:
    // Builds the fixture's people report over the given number of records on the given page setup
    // and lays out all of its pages at once. The data set is destroyed on return, and callers use
    // only the returned PreparedReport.
    PreparedReport prepared(int records, PageSetup page = PageSetup::a4()) {
        auto ds = fixture::people(records);
        Report r;
        fixture::buildReport(r, ds.get());
        r.page = page;
        return r.prepare();
    }
    // Names a file inside the current test's temporary folder, so it is only valid after init()
    // has run.
    QString path(const QString& name) const { return dir_->filePath(name); }
    // The per-test temporary folder, recreated by each init().
    std::unique_ptr<QTemporaryDir> dir_;
};

// Each row pairs a requested family with the installed face the mapping must pick. The rows
// include an empty name, which falls back to the sans face; lower-case input, which must match
// regardless of case; and a family that is already installed and kept as it is.
void TestReportEngine::fontsMapToInstalledFaces_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Arial") << "Arial"
                           << "Liberation Sans";
    QTest::newRow("MS Sans Serif") << "MS Sans Serif"
                                   << "Liberation Sans";
    QTest::newRow("empty") << ""
                           << "Liberation Sans";
    QTest::newRow("Times New Roman") << "Times New Roman"
                                     << "Liberation Serif";
    QTest::newRow("Courier New") << "courier new"
                                 << "Liberation Mono";
    QTest::newRow("DejaVu Sans kept") << "DejaVu Sans"
                                      << "DejaVu Sans";
}

void TestReportEngine::fontsMapToInstalledFaces() {
    QFETCH(QString, family);
    QFETCH(QString, expected);
    // Both the plain name mapping and the face that QFontInfo resolves for the engine's font must
    // give the expected family.
    QCOMPARE(mapFontFamily(family), expected);
    // the face really is installed, so that printing does not fall back silently
    QCOMPARE(QFontInfo(reportFont(family, 10)).family(), expected);
}

void TestReportEngine::headerOnEveryPage() {
    // A4 with 10 mm top and bottom margins and 120 people: at 33 per page, the first three pages
    // hold 99 people and the fourth the remaining 21.
    PageSetup a4;
    a4.topMm = 10;
    a4.bottomMm = 10;
    const PreparedReport r = prepared(120, a4);
    // (297 - 20) mm = 1046.9 px; minus the header 1006.9 px: 33 bands of 30 px per page
    QCOMPARE(r.pageCount(), 4);
    QCOMPARE(r.paperMm, QSizeF(210, 297));
    int seen = 0;
    for (int p = 1; p <= r.pageCount(); ++p) {
        const Page& page = r.pages[p - 1];
        const auto titles = runsStarting(page, QStringLiteral("Müşteri Listesi"));
        QCOMPARE(titles.size(), 1);
        // On every page the title sits 5 px below the top margin, and the first name sits 6 px
        // into the first band below the header.
        QCOMPARE(titles[0].box.top(), mmToPx(10) + 5);
        // Only the header rule is drawn as a line, once per page.
        QCOMPARE(page.lines.size(), 1);
        const auto names = runsStarting(page, QStringLiteral("Kişi"));
        QCOMPARE(names.size(), p < 4 ? 33 : 120 - 99);
        QCOMPARE(names.first().box.top(), mmToPx(10) + fixture::kHeaderHeight + 6);
        // No name may cross the bottom margin at 297 - 10 = 287 mm; the 0.01 px allows for
        // floating-point rounding.
        for (const TextRun& t : names) QVERIFY(t.box.bottom() <= mmToPx(287) + 0.01);
        seen += names.size();
        // pageText joins a page's runs with newlines, title first.
        QVERIFY(r.pageText(p).startsWith(QStringLiteral("Müşteri Listesi\n")));
    }
    QCOMPARE(seen, 120);
}

void TestReportEngine::memoFieldGrows() {
    ListDataSet ds({QStringLiteral("Isim"), QStringLiteral("Telefon"), QStringLiteral("Tutar")});
    // Ali's telephone mixes CRLF and LF endings and ends in a newline. The test expects exactly
    // three lines from it, so neither the carriage return nor the trailing newline may add a line.
    ds.addRecord({QStringLiteral("Ali"), QStringLiteral("111\r\n222\n333\n"), 1});
    ds.addRecord({QStringLiteral("Veli"), QStringLiteral("444"), 2});
    Report r;
    fixture::buildReport(r, &ds);
    const PreparedReport p = r.prepare();
    const Page& page = p.pages[0];
    const auto t1 = runsStarting(page, QStringLiteral("111"));
    const auto t2 = runsStarting(page, QStringLiteral("222"));
    const auto t3 = runsStarting(page, QStringLiteral("333"));
    QCOMPARE(t1.size(), 1);
    QCOMPARE(t2.size(), 1);
    QCOMPARE(t3.size(), 1);
    const double lh = t1[0].box.height();
    QVERIFY(lh > 10 && lh < 16);
    // The line height must be exactly the engine's lineHeightPx for the fixture font at 10 pt, and
    // fall between 10 and 16 px.
    QCOMPARE(lh, lineHeightPx(QStringLiteral("Arial"), 10));
    QCOMPARE(t2[0].box.top(), t1[0].box.top() + lh);
    QCOMPARE(t3[0].box.top(), t1[0].box.top() + 2 * lh);
    // the next band starts below the grown field: its top (6) plus three lines
    const double first = fixture::kHeaderHeight;
    const auto veli = runsStarting(page, QStringLiteral("Veli"));
    // Worked example: with a line height of 13 px the memo needs 6 + 39 = 45 px, more than the 30
    // px band, so Veli's top is kHeaderHeight + 45 + 6.
    QCOMPARE(veli[0].box.top(), first + std::max<double>(fixture::kBandHeight, 6 + 3 * lh) + 6);
    QCOMPARE(
        p.pageText(1).split(QLatin1Char('\n')).mid(1, 3),
        QStringList({QStringLiteral("Ali 111 1"), QStringLiteral("222"), QStringLiteral("333")}));
}

void TestReportEngine::columnsFillColumnByColumn_data() {
    QTest::addColumn<int>("columns");
    QTest::newRow("1 column") << 1;
    QTest::newRow("2 columns") << 2;
    QTest::newRow("3 columns") << 3;
}

// For 0-based record i: page = i / (5 * columns), column = (i / 5) % columns, row = i % 5. With
// two columns there are 23 records, 10 per page, so the pages hold 10, 10 and 3; record 12 lands
// on page 2 in column 0, row 2.
void TestReportEngine::columnsFillColumnByColumn() {
    QFETCH(int, columns);
    // a page that holds the header and exactly 5 bands per column
    const double heightMm = pxToMm(fixture::kHeaderHeight + 5 * fixture::kBandHeight) + 0.001;
    PageSetup page = PageSetup::custom(210, heightMm);
    page.leftMm = 5;
    page.columns = columns;
    page.columnWidthMm = 60;
    page.columnGapMm = 4;
    // Two full pages plus three records, so there are three pages whatever the column count.
    const int records = 5 * columns * 2 + 3;
    const PreparedReport r = prepared(records, page);
    QCOMPARE(r.pageCount(), 3);
    for (int i = 0; i < records; ++i) {
        const int pageIndex = i / (5 * columns);
        const int column = (i / 5) % columns;
        const int row = i % 5;
        const auto runs = runsStarting(
            r.pages[pageIndex], QStringLiteral("Kişi %1").arg(i + 1, 3, 10, QLatin1Char('0')));
        QVERIFY2(runs.size() == 1, qPrintable(QString::number(i)));
        // Columns step by width plus gap, 60 + 4 = 64 mm, and the name sits 10 px into its column.
        QCOMPARE(runs[0].x, mmToPx(5) + column * mmToPx(64) + 10);
        QCOMPARE(runs[0].box.top(),
                 double(fixture::kHeaderHeight + row * fixture::kBandHeight + 6));
    }
}

void TestReportEngine::labelSheetPage() {
    // the address-label sheet: 2 x 7 labels of 77 x 35 mm on a 163 x 267 mm page
    PageSetup page = PageSetup::custom(163, 267);
    page.leftMm = page.rightMm = 3;
    page.columns = 2;
    page.columnGapMm = 3;
    ListDataSet ds({QStringLiteral("Isim")});
    for (int i = 1; i <= 15; ++i) ds.addRecord({QStringLiteral("Etiket %1").arg(i)});
    Report r;
    r.page = page;
    r.dataSet = &ds;
    r.pageHeader.enabled = false;
    // At 144 px per label, seven rows take 1008 px. At the engine's scale, where 210 mm is 793.70
    // px (see the HTML test), 267 mm is about 1009 px. So seven labels fit in a column and
    // fourteen on a page, and the fifteenth starts page 2.
    r.detail.height = 144;
    // The frame rect is drawn once for each label, so a page's rect count equals its label count.
    Control frame = Control::rect(QStringLiteral("Cerceve"), QRect(0, 0, 291, 133));
    r.detail.controls << frame
                      << Control::field(QStringLiteral("Ad"), QRect(7, 30, 200, 20),
                                        QStringLiteral("Isim"));
    const PreparedReport p = r.prepare();
    QCOMPARE(p.pageCount(), 2);
    QCOMPARE(p.pages[0].rects.size(), 14);
    QCOMPARE(p.pages[1].rects.size(), 1);
    // Label 8 is the first label of the second column, so it sits at the field's own y of 30 with
    // no header above it.
    const auto eighth = runsStarting(p.pages[0], QStringLiteral("Etiket 8"));
    QCOMPARE(eighth.size(), 1);
    QCOMPARE(eighth[0].x, mmToPx(3) + mmToPx(80) + 7);  // (163 - 6 - 3) / 2 = 77 mm wide
    QCOMPARE(eighth[0].box.top(), 30.0);
    // The seventh rect is the last label of the first column, six labels down.
    QCOMPARE(p.pages[0].rects[6].rect.top(), 6 * 144.0);
}

void TestReportEngine::emptyReportPrintsHeader() {
    // With zero records, and also with no data set at all, page 1 still exists and holds only the
    // header title. The rule adds no text, and pageText has no trailing newline.
    const PreparedReport r = prepared(0);
    QCOMPARE(r.pageCount(), 1);
    QCOMPARE(r.pageText(1), QStringLiteral("Müşteri Listesi"));
    Report noData;
    fixture::buildReport(noData, nullptr);
    QCOMPARE(noData.prepare().pageText(1), QStringLiteral("Müşteri Listesi"));
}

void TestReportEngine::skippedRecordsAndDisabledControls() {
    auto ds = fixture::people(6);
    Report r;
    fixture::buildReport(r, ds.get());
    // The first printed row is Kişi 002, so recNo counts from 1 here, and only even record numbers
    // print.
    r.detail.beforePrint = [](data::DataSet* d) { return d->recNo() % 2 == 0; };
    // Disabling T3 drops the amount. Disabling Cizgi removes the header rule, which the test
    // checks as zero lines.
    r.detail.control(QStringLiteral("T3"))->enabled = false;
    r.pageHeader.control(QStringLiteral("Cizgi"))->enabled = false;
    // onPrint may rewrite the text before it is placed; upper-casing turns Kişi into KIŞI.
    r.detail.control(QStringLiteral("T1"))->onPrint = [](data::DataSet*, QString& t) {
        t = t.toUpper();
    };
    const PreparedReport p = r.prepare();
    QCOMPARE(p.pages[0].lines.size(), 0);
    const QStringList lines = p.pageText(1).split(QLatin1Char('\n'));
    // The page text has four lines: the header plus records 2, 4 and 6.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[1], QStringLiteral("KIŞI 002 0212 555 1002"));
    QCOMPARE(lines[3], QStringLiteral("KIŞI 006 0212 555 1006"));
    // the skipped records leave no gap
    QCOMPARE(runsStarting(p.pages[0], QStringLiteral("KIŞI 004"))[0].box.top(),
             double(fixture::kHeaderHeight + fixture::kBandHeight + 6));
}

void TestReportEngine::wrappedTextStaysInItsBox() {
    ListDataSet ds({QStringLiteral("Adres")});
    // A long address goes into a 120 × 30 px box with word wrap on.
    ds.addRecord({QStringLiteral("Atatürk Caddesi Gül Sokak No 5 Daire 12 Kadıköy İstanbul")});
    Report r;
    r.dataSet = &ds;
    r.detail.height = 60;
    Control a = Control::field(QStringLiteral("A"), QRect(10, 0, 120, 30), QStringLiteral("Adres"));
    a.wordWrap = true;
    // A label of zero width and height must print nothing at all.
    Control zero = Control::label(QStringLiteral("Z"), QRect(10, 40, 0, 0), QStringLiteral("yok"));
    r.detail.controls << a << zero;
    const PreparedReport p = r.prepare();
    const Page& page = p.pages[0];
    // two lines fit into 30 pixels; the rest is not printed, nothing is wider than the box
    QCOMPARE(page.texts.size(), 2);
    for (const TextRun& t : page.texts) {
        // The 0.01 px slack allows for floating-point rounding on the box edges.
        QVERIFY(t.width <= 120.01);
        QVERIFY(t.box.bottom() <= 30.01);
    }
    QVERIFY(page.texts[0].text.startsWith(QStringLiteral("Atatürk")));
    QVERIFY(!p.pageText(1).contains(QStringLiteral("yok")));
}

void TestReportEngine::measuredWidthsAreShapedWidths_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    // The rows span families that map to different installed faces, with plain, bold and italic
    // combinations, so each face's metrics get checked.
    QTest::newRow("sans") << QStringLiteral("Arial") << false << false;
    QTest::newRow("sans bold italic") << QStringLiteral("Tahoma") << true << true;
    QTest::newRow("serif bold") << QStringLiteral("Times New Roman") << true << false;
    QTest::newRow("serif italic") << QStringLiteral("Times") << false << true;
    QTest::newRow("mono") << QStringLiteral("Courier New") << false << false;
    QTest::newRow("another family") << QStringLiteral("DejaVu Sans Mono") << false << false;
}

// A text's width on the page is the width Qt shapes for it, to the last bit, whichever way
// the engine found it; and a wrapped text breaks where the shaped widths break it.
void TestReportEngine::measuredWidthsAreShapedWidths() {
    QFETCH(QString, family);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QStringList texts = {
        QStringLiteral("Pijamalı hasta yağız şoföre çabucak güvendi"),
        QStringLiteral("PİJAMALI HASTA YAĞIZ ŞOFÖRE ÇABUCAK GÜVENDİ"),
        QStringLiteral("office file fluffy affluent ffi ffl fj Th st"),
        QStringLiteral("AVATAR To LT Ty Wa Yo P. F, r."),
        QStringLiteral("0312 574 71 36 / +90 (532) 668-37-28"),
        QStringLiteral("ad.soyad_1@firma-adı.com.tr %&()[]{}<>+=±×÷§©®°µ¶·¿¡«»"),
        QString::fromUtf8("i\xcc\x87 I\xcc\x87 e\xcc\x81 combining"),    // marks
        QString::fromUtf8("soft\xc2\xad" "hyphen non\xc2\xa0" "breaking"),  // format, no-break
        QString::fromUtf8("\xce\x95\xce\xbb\xce\xbb\xce\xb7\xce\xbd\xce\xb9\xce\xba\xce\xac "
                          "\xd0\x9a\xd0\xb8\xd1\x80\xd0\xb8\xd0\xbb\xd0\xbb\xd0\xb8\xd1\x86"
                          "\xd0\xb0 \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d"),  // Greek, Cyrillic, Hebrew
        QString::fromUtf8("\xc7\x85\xc7\x84\xc7\x86 \xc9\x8f\xc9\x90 \xe2\x82\xba 5 \xe2\x80\x93 "
                          "\xe2\x80\x9cz\xe2\x80\x9d"),  // the last quick letters and past them
    };
    // every letter below U+0250 in many neighbourhoods
    QRandomGenerator rng(24);
    // The fixed seed 24 gives the same 150 random texts on every run, so a failure can be
    // repeated. Each text is 1 to 24 code units long.
    for (int i = 0; i < 150; ++i) {
        QString t;
        const int n = 1 + int(rng.bounded(24));
        for (int k = 0; k < n; ++k) t += QChar(char16_t(0x20 + rng.bounded(0x250 - 0x20)));
        texts << t;
    }
    ListDataSet ds({QStringLiteral("Metin")});
    for (const QString& t : texts) ds.addRecord({t});
    Report r;
    r.dataSet = &ds;
    // The page is very large so that many records fit on each page.
    r.page = PageSetup::custom(2000, 8000);
    r.detail.height = 80;
    // The whole field is 7000 px wide, so no text wraps and each record gives one run whose box is
    // wider than 1000 px. The wrapped field is 90 px wide and stretches, giving the narrow runs.
    Control whole = Control::field(QStringLiteral("W"), QRect(0, 0, 7000, 20), QStringLiteral("Metin"));
    Control wrapped =
        Control::field(QStringLiteral("R"), QRect(0, 20, 90, 60), QStringLiteral("Metin"));
    wrapped.wordWrap = true;
    wrapped.autoStretch = true;
    for (Control* c : {&whole, &wrapped}) {
        c->fontFamily = family;
        c->fontSize = 9;
        c->bold = bold;
        c->italic = italic;
    }
    r.detail.controls << whole << wrapped;
    const PreparedReport p = r.prepare();

    // A 1 × 1 image with dots per metre set to kPixelsPerInch / 0.0254 gives QFontMetricsF the
    // report's resolution, so its advances come out in report pixels.
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(int(std::lround(kPixelsPerInch / 0.0254)));
    device.setDotsPerMeterY(int(std::lround(kPixelsPerInch / 0.0254)));
    const QFontMetricsF fm(reportFont(family, 9, bold, italic), &device);
    int checked = 0;
    QStringList wholeTexts;
    for (const Page& page : p.pages)
        for (const TextRun& t : page.texts) {
            const double shaped = fm.horizontalAdvance(t.text);
            // The comparison is exact, and the failure message prints both values with 17
            // significant digits, enough to show any difference between two doubles.
            if (t.width != shaped)
                QFAIL(qPrintable(QStringLiteral("%1: %2, shaped %3")
                                     .arg(t.text)
                                     .arg(t.width, 0, 'g', 17)
                                     .arg(shaped, 0, 'g', 17)));
            if (t.box.width() > 1000)
                wholeTexts << t.text;
            else  // a wrapped line fits, or is a single letter
                QVERIFY2(shaped <= 90.01 || t.text.size() == 1, qPrintable(t.text));
            ++checked;
        }
    // One whole run per record shows that no whole text was dropped or split.
    QCOMPARE(wholeTexts.size(), texts.size());
    // More than two runs per record on average means the wrapped field really did break many texts
    // into lines.
    QVERIFY(checked > 2 * texts.size());
}

void TestReportEngine::progressRunsFromZeroToHundred() {
    // 250 records give enough work for many progress steps.
    auto ds = fixture::people(250);
    Report r;
    fixture::buildReport(r, ds.get());
    QList<int> progress;
    QList<int> pages;
    r.onProgress = [&](int p) { progress << p; };
    r.onPage = [&](int n) { pages << n; };
    const PreparedReport p = r.prepare();
    // Progress must start at 0, end at 100, never go down and report more than ten values. onPage
    // must fire once per page, with the last call carrying the page count.
    QCOMPARE(progress.first(), 0);
    QCOMPARE(progress.last(), 100);
    QVERIFY(std::is_sorted(progress.begin(), progress.end()));
    QVERIFY(progress.size() > 10);
    QCOMPARE(pages.size(), p.pageCount());
    QCOMPARE(pages.last(), p.pageCount());
}

void TestReportEngine::runsOverCursorInItsFilterAndOrder() {
    // TempDb supplies a throwaway database, and five people are appended and posted through the
    // cursor.
    testsupport::TempDb db;
    data::Cursor c(db.db(), QStringLiteral("Mustfirmadata"));
    c.open();
    const QStringList names = {QStringLiteral("Zeynep"), QStringLiteral("Ömer"),
                               QStringLiteral("Çağla"), QStringLiteral("İsmail"),
                               QStringLiteral("Ahmet")};
    for (const QString& n : names) {
        c.append();
        c.setValue(QStringLiteral("Isim"), n);
        // Only Ahmet gets MF A, so the filter below leaves four people.
        c.setValue(QStringLiteral("MF"),
                   n == QStringLiteral("Ahmet") ? QStringLiteral("A") : QStringLiteral("B"));
        // Every record gets a two-line telephone memo.
        c.setValue(QStringLiteral("Telefon"), QStringLiteral("0312 111\n0532 222"));
        c.post();
    }
    // The index and filter are set after the appends, and the report must follow both as it walks
    // the cursor.
    c.setIndexName(QStringLiteral("IndIsim"));
    c.setFilter(QStringLiteral("MF='B'"));
    Report r;
    fixture::buildReport(r, &c);
    r.detail.control(QStringLiteral("T3"))->fieldName = QStringLiteral("Kod");
    const PreparedReport p = r.prepare();
    QStringList printed;
    for (const TextRun& t : p.pages[0].texts)
        if (names.contains(t.text))
            printed << t.text;
    // Turkish order: Ç after C, İ after I, Ö after O
    QCOMPARE(printed, QStringList({QStringLiteral("Çağla"), QStringLiteral("İsmail"),
                                   QStringLiteral("Ömer"), QStringLiteral("Zeynep")}));
    // The second memo line is printed once for each of the four filtered records.
    QCOMPARE(runsStarting(p.pages[0], QStringLiteral("0532")).size(), 4);
}

void TestReportEngine::pdfHasTruePageSizeAndPositions() {
    // A two-column 163 × 267 mm page with 70 people is exported to PDF, then checked for page
    // size, page count, fonts and the position of each word.
    PageSetup page = PageSetup::custom(163, 267);
    page.leftMm = 3;
    page.columns = 2;
    page.columnGapMm = 3;
    page.rightMm = 3;
    auto ds = fixture::people(70);
    Report rep;
    fixture::buildReport(rep, ds.get());
    rep.page = page;
    // 150 + 60 = 210 px stays inside a column of (163 - 6 - 3) / 2 = 77 mm, about 291 px.
    rep.detail.control(QStringLiteral("T3"))->geometry =
        QRect(150, 6, 60, 16);  // inside the column
    const PreparedReport r = rep.prepare();
    QVERIFY(r.pageCount() >= 2);
    exportPdf(r, path(QStringLiteral("a.pdf")));

    const QString info = run(QStringLiteral("pdfinfo"), {path(QStringLiteral("a.pdf"))});
    // the writer rounds the page box to whole points: within 0.2 mm of 163 x 267 mm
    const auto sizeMatch =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
    QVERIFY2(sizeMatch.hasMatch(), qPrintable(info));
    // 163 mm × 72 / 25.4 = 462.05 pt, and 267 mm gives 756.85 pt; a 0.5 pt slack covers rounding
    // to whole points.
    QVERIFY(std::fabs(sizeMatch.captured(1).toDouble() - 163 / 25.4 * 72) < 0.5);
    QVERIFY(std::fabs(sizeMatch.captured(2).toDouble() - 267 / 25.4 * 72) < 0.5);
    QVERIFY(
        info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(r.pageCount()))));
    const QString fonts = run(QStringLiteral("pdffonts"), {path(QStringLiteral("a.pdf"))});
    QVERIFY2(fonts.contains(QStringLiteral("LiberationSans")), qPrintable(fonts));
    // mid(2) skips the two heading lines of pdffonts' table, so every font row is checked.
    for (const QString& line : fonts.split(QLatin1Char('\n')).mid(2))
        if (!line.trimmed().isEmpty())
            QVERIFY2(
                line.contains(QRegularExpression(QStringLiteral("\\byes\\s+(yes|no)\\s+yes\\b"))),
                qPrintable(fonts));  // embedded, with a Unicode map

    QSizeF size;
    const QVector<PdfWord> words = pdfWords(path(QStringLiteral("a.pdf")), &size);
    // The same 462.05 pt width, this time read from pdftotext's page element.
    QVERIFY(std::fabs(size.width() - 462.047) < 0.5);
    constexpr double tolPt = 0.5 / 25.4 * 72;  // half a millimetre
    int checked = 0;
    for (int p = 0; p < r.pageCount(); ++p) {
        for (const TextRun& t : r.pages[p].texts) {
            // pdftotext splits words at spaces, so a run is found through its first word.
            const QString firstWord = t.text.section(QLatin1Char(' '), 0, 0);
            const PdfWord* found = nullptr;
            // The factor 0.75 turns the report's pixels into points: 210 mm is 793.70 px and
            // 595.28 pt. The loose 3 and 5 pt windows only pick a candidate, and when several
            // match, the last one wins. The tight checks follow.
            for (const PdfWord& w : words)
                if (w.page == p + 1 && w.text == firstWord && std::fabs(w.xMin - t.x * 0.75) < 3 &&
                    std::fabs(w.yMin - t.box.top() * 0.75) < 5)
                    found = &w;
            QVERIFY2(found, qPrintable(t.text));
            QVERIFY2(
                std::fabs(found->xMin - t.x * 0.75) <= tolPt,
                qPrintable(
                    QStringLiteral("%1: x %2 / %3").arg(t.text).arg(found->xMin).arg(t.x * 0.75)));
            // the baseline: pdftotext's box ends at the font's descent below it
            const double baselinePt = t.baseline * 0.75;
            // The word's box must straddle the run's baseline, and its top must agree with the
            // run's top within half a millimetre.
            QVERIFY2(found->yMin < baselinePt && found->yMax > baselinePt &&
                         std::fabs(found->yMin - t.box.top() * 0.75) <= tolPt,
                     qPrintable(QStringLiteral("%1: y %2 / %3")
                                    .arg(t.text)
                                    .arg(found->yMin)
                                    .arg(t.box.top() * 0.75)));
            ++checked;
        }
    }
    QVERIFY(checked > 100);
    // TIZGEN_TEST_OUT names a folder that keeps the printout for a look at it
    if (qEnvironmentVariableIsSet("TIZGEN_TEST_OUT"))
        QFile::copy(path(QStringLiteral("a.pdf")),
                    qEnvironmentVariable("TIZGEN_TEST_OUT") + QStringLiteral("/labels.pdf"));
    // text can be searched: the Turkish letters come back as they were
    QVERIFY(run(QStringLiteral("pdftotext"), {path(QStringLiteral("a.pdf")), QStringLiteral("-")})
                .contains(QStringLiteral("Müşteri Listesi")));
}

void TestReportEngine::pngOfAPage() {
    // A 10-record A4 report renders at scale 1.0 to 794 × 1123 px, the page's pixel size rounded.
    const PreparedReport r = prepared(10);
    exportPng(r, 1, path(QStringLiteral("p1.png")), 1.0);
    QImage img(path(QStringLiteral("p1.png")));
    QCOMPARE(img.size(), QSize(794, 1123));
    // the header rule is drawn black at y 34, nothing at the right edge
    QCOMPARE(qGray(img.pixel(200, 34)) < 100, true);
    QCOMPARE(img.pixel(700, 34), qRgb(255, 255, 255));
    // some text ink inside the first name's box
    bool ink = false;
    // The scanned box, x 10 to 59 and y 46 to 61, is where the first name starts; the HTML test
    // places it at left 10, top 46.
    for (int y = 46; y < 62 && !ink; ++y)
        for (int x = 10; x < 60 && !ink; ++x) ink = qGray(img.pixel(x, y)) < 128;
    QVERIFY(ink);
    // A 10-record report has a single page, so asking for page 2 must throw.
    QVERIFY_THROWS_EXCEPTION(Error, exportPng(r, 2, path(QStringLiteral("p2.png"))));
}

void TestReportEngine::htmlPlacesTexts() {
    ListDataSet ds({QStringLiteral("Isim"), QStringLiteral("Telefon"), QStringLiteral("Tutar")});
    // The name carries HTML-special characters, and the telephone spans two lines.
    ds.addRecord({QStringLiteral("<Ali & Veli>"), QStringLiteral("1\n2"), 3});
    Report r;
    fixture::buildReport(r, &ds);
    const PreparedReport p = r.prepare();
    const QString html = QString::fromUtf8(htmlDocument(p));
    QVERIFY(html.startsWith(QStringLiteral("<!DOCTYPE html>")));
    QVERIFY(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    QVERIFY(html.contains(QStringLiteral("<title>Deneme Raporu</title>")));
    // The page size in pixels with two decimals, for 210 × 297 mm.
    QVERIFY(html.contains(QStringLiteral("width:793.70px;height:1122.52px")));
    QCOMPARE(html.count(QStringLiteral("class=\"page\"")), 1);
    // The first record's name is placed at left 10 px, top 46 px.
    QVERIFY(html.contains(QStringLiteral("left:10.00px;top:46.00px;")));
    QVERIFY(html.contains(QStringLiteral(">&lt;Ali &amp; Veli&gt;</span>")));
    QVERIFY(html.contains(QStringLiteral(">Müşteri Listesi</span>")));
    QVERIFY(html.contains(QStringLiteral("font-family:'Liberation Sans'")));
    // 100 records give three pages, with one page div each.
    const PreparedReport three = prepared(100);
    QCOMPARE(QString::fromUtf8(htmlDocument(three)).count(QStringLiteral("class=\"page\"")), 3);
}

void TestReportEngine::csvIsUtf8WithQuotes() {
    ListDataSet ds({QStringLiteral("Isim"), QStringLiteral("Telefon"), QStringLiteral("Tutar")});
    // The first record has a comma inside the name, quotes inside the telephone and a fractional
    // amount. The second has a two-line telephone and a null amount.
    ds.addRecord({QStringLiteral("Şükrü, Ağa"), QStringLiteral("0212 \"ev\""), 12.5});
    ds.addRecord({QStringLiteral("Işık"), QStringLiteral("1\n2"), QVariant()});
    Report r;
    fixture::buildReport(r, &ds);
    exportCsv(r.prepare(), path(QStringLiteral("a.csv")));
    QFile f(path(QStringLiteral("a.csv")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // a heading per field, a row per record: the empty amount an empty cell, the telephone
    // memo of two lines one cell
    QCOMPARE(
        f.readAll(),
        QByteArray("\xEF\xBB\xBF") +
            QStringLiteral("Isim,Telefon,Tutar\r\n\"Şükrü, Ağa\",\"0212 \"\"ev\"\"\",\"12,5\"\r\n"
                           "Işık,\"1\n2\",\r\n")
                .toUtf8());
    QString error;
    const QVector<QVariantList> rows =
        testsupport::readTable(path(QStringLiteral("a.csv")), &error);
    // Reading the file back through the support table reader must undo the quoting exactly.
    QCOMPARE(rows, (QVector<QVariantList>{{"Isim", "Telefon", "Tutar"},
                                          {"Şükrü, Ağa", "0212 \"ev\"", "12,5"},
                                          {"Işık", "1\n2", ""}}));
}

void TestReportEngine::rtfOpensWithTextsAndPageBreaks() {
    const PreparedReport r = prepared(80);  // 36, 36 and 8 records
    QCOMPARE(r.pageCount(), 3);
    exportRtf(r, path(QStringLiteral("a.doc")));
    const QByteArray rtf = rtfDocument(r);
    QVERIFY(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1254"));
    // A page-break control sits between each pair of pages: 3 pages give 2 breaks.
    QCOMPARE(rtf.count("\\pagebb"), 2);
    QByteArray err;
    // unrtf's HTML keeps the Turkish letters (its plain text turns them into question marks)
    QTextDocument doc;
    // err keeps unrtf's standard error, so an empty result shows why in the failure message.
    doc.setHtml(run(QStringLiteral("unrtf"),
                    {QStringLiteral("--html"), path(QStringLiteral("a.doc"))}, &err));
    const QString text = doc.toPlainText();
    QVERIFY2(!text.isEmpty(), err.constData());
    QCOMPARE(text.count(QStringLiteral("Müşteri Listesi")), 3);
    const int a = text.indexOf(QStringLiteral("Kişi 001"));
    const int b = text.indexOf(QStringLiteral("Kişi 037"));
    const int c = text.indexOf(QStringLiteral("Kişi 080"));
    // Record 1 comes first, record 37 opens page 2, and record 80 is on page 3, in that order in
    // the text.
    QVERIFY(a > 0 && b > a && c > b);
    QVERIFY(text.contains(QStringLiteral("0212 555 1080")));
    QVERIFY(text.contains(QStringLiteral("840")));
}

void TestReportEngine::xlsReadsBackWithNumbers() {
    ListDataSet ds({QStringLiteral("Isim"), QStringLiteral("Telefon"), QStringLiteral("Tutar")});
    ds.addRecord({QStringLiteral("Şükrü Ağaoğlu"), QStringLiteral("05321234567"), 1234.5});
    ds.addRecord({QStringLiteral("İnci"), QStringLiteral("0212\n0216"), 7});
    Report r;
    fixture::buildReport(r, &ds);
    exportXls(r.prepare(), path(QStringLiteral("a.xls")));
    // The Python snippet prints the sheet names and, for each row, each cell's xlrd type and value
    // as JSON. In xlrd, type 1 is text and type 2 is a number.
    const QString script = QStringLiteral(
        "import sys, json, xlrd\n"
        "b = xlrd.open_workbook(sys.argv[1])\n"
        "s = b.sheet_by_index(0)\n"
        "print(json.dumps({'sheets': b.sheet_names(), 'cells': [[[c.ctype, c.value] for c in "
        "s.row(i)] for i in range(s.nrows)]}))\n");
    QByteArray err;
    const QString out = run(QStringLiteral("/usr/bin/python3"),
                            {QStringLiteral("-c"), script, path(QStringLiteral("a.xls"))}, &err);
    QVERIFY2(!out.isEmpty(), err.constData());
    const QJsonObject o = QJsonDocument::fromJson(out.toUtf8()).object();
    QCOMPARE(o[QStringLiteral("sheets")].toArray().first().toString(), QStringLiteral("Sayfa1"));
    const QJsonArray rows = o[QStringLiteral("cells")].toArray();
    QCOMPARE(rows.size(), 3);
    auto cell = [&](int row, int c) { return rows[row].toArray()[c].toArray(); };
    QCOMPARE(cell(0, 0).toVariantList(), QVariantList({1, QStringLiteral("Isim")}));
    QCOMPARE(cell(0, 2).toVariantList(), QVariantList({1, QStringLiteral("Tutar")}));
    QCOMPARE(cell(1, 0).toVariantList(), QVariantList({1, QStringLiteral("Şükrü Ağaoğlu")}));
    // The telephone with a leading zero stays text rather than becoming a number.
    QCOMPARE(cell(1, 1).toVariantList(), QVariantList({1, QStringLiteral("05321234567")}));
    // The amount comes back as a number cell.
    QCOMPARE(cell(1, 2).toVariantList(), QVariantList({2, 1234.5}));
    // the second telephone stays in its cell, under its heading
    QCOMPARE(cell(2, 1).toVariantList(), QVariantList({1, QStringLiteral("0212\n0216")}));
    QCOMPARE(cell(2, 2).toVariantList(), QVariantList({2, 7}));
    // an OLE2 compound file, as legacy workbooks are
    QFile f(path(QStringLiteral("a.xls")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file must start with the eight-byte signature of that container.
    QCOMPARE(f.read(8), QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
}

void TestReportEngine::xlsKeepsLongTexts() {
    // One text per printed line: long texts, Turkish letters (two-byte characters) and plain
    // ones (one-byte), enough of them that the shared strings run over several records, split
    // inside a string; a text repeated; one beyond what a cell holds.
    QStringList texts;
    texts << QString(300, QLatin1Char('a')) + QStringLiteral("-son");
    texts << QStringLiteral("Şükrü ") + QString(1000, QChar(0x011F)) + QStringLiteral(" ı");
    for (int i = 0; i < 40; ++i) {
        const QString piece =
            i % 2 ? QStringLiteral("İstanbul Kadıköy ") : QStringLiteral("Caddesi ");
        texts << QStringLiteral("%1: ").arg(i) + piece.repeated(20 + 7 * i);
    }
    texts << texts[1];
    // 40000 characters exceed what a cell holds, and the empty text is last.
    texts << QString(40000, QLatin1Char('x'));
    texts << QString();
    // The PreparedReport is built by hand: one font and one page, with each text as its own run 20
    // px below the previous one, so each lands in its own row, column 0.
    PreparedReport r;
    r.fonts << FontSpec{QStringLiteral("Liberation Sans"), 10, false, false};
    Page page;
    for (int i = 0; i < texts.size(); ++i) {
        TextRun t;
        t.box = QRectF(10, 10 + 20 * i, 500, 16);
        t.x = 10;
        t.baseline = t.box.top() + 12;
        t.width = 500;
        t.text = texts[i];
        page.texts << t;
    }
    r.pages << page;
    exportXls(r, path(QStringLiteral("uzun.xls")));

    const QString script = QStringLiteral(
        "import sys, json, xlrd\n"
        "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
        "print(json.dumps([s.cell_value(i, 0) for i in range(s.nrows)]))\n");
    QByteArray err;
    const QString out = run(QStringLiteral("/usr/bin/python3"),
                            {QStringLiteral("-c"), script, path(QStringLiteral("uzun.xls"))}, &err);
    QVERIFY2(!out.isEmpty(), err.constData());
    QStringList cells;
    for (const QJsonValue& v : QJsonDocument::fromJson(out.toUtf8()).array()) cells << v.toString();
    // Every row must come back, the empty one included.
    QCOMPARE(cells.size(), texts.size());
    texts[texts.size() - 2].truncate(32767);  // what a cell holds
    for (int i = 0; i < texts.size(); ++i)
        QVERIFY2(cells[i] == texts[i], qPrintable(QStringLiteral("line %1: %2 characters, %3 read")
                                                      .arg(i)
                                                      .arg(texts[i].size())
                                                      .arg(cells[i].size())));
}

void TestReportEngine::spreadsheetNumbers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<double>("value");
    // The rows spell out the rules. A comma is the decimal point and dots group thousands in
    // threes. A leading zero followed by more digits stays text, while 0 and 0,25 are numbers.
    // Blanks or letters make text, and 16 digits are too many.
    QTest::newRow("whole") << "12" << true << 12.0;
    QTest::newRow("zero") << "0" << true << 0.0;
    QTest::newRow("decimal comma") << "-3,5" << true << -3.5;
    QTest::newRow("thousands") << "1.234,50" << true << 1234.5;
    QTest::newRow("leading zero phone") << "05321234567" << false << 0.0;
    QTest::newRow("zero comma") << "0,25" << true << 0.25;
    QTest::newRow("blanks inside") << "0212 555" << false << 0.0;
    QTest::newRow("word") << "Kod 5" << false << 0.0;
    QTest::newRow("too many digits") << "1234567890123456" << false << 0.0;
    QTest::newRow("bad grouping") << "12.34" << false << 0.0;
}

void TestReportEngine::spreadsheetNumbers() {
    QFETCH(QString, text);
    QFETCH(bool, isNumber);
    QFETCH(double, value);
    // v is checked only when the call reports a number.
    double v = 0;
    QCOMPARE(spreadsheetNumber(text, v), isNumber);
    if (isNumber)
        QCOMPARE(v, value);
}

void TestReportEngine::nativeFileRoundTrip() {
    PageSetup page = PageSetup::custom(163, 267);
    page.columns = 2;
    PreparedReport r = prepared(60, page);
    // The rect's pen and brush have different colours, so the last two compares would catch the
    // two being swapped.
    r.pages[0].rects << RectShape{QRectF(1, 2, 3, 4), 2, QColor(Qt::red), QColor(Qt::gray)};
    saveNative(r, path(QStringLiteral("a.qrp")));
    const PreparedReport back = loadNative(path(QStringLiteral("a.qrp")));
    QCOMPARE(back.title, r.title);
    QCOMPARE(back.paperMm, r.paperMm);
    QCOMPARE(back.pageCount(), r.pageCount());
    QCOMPARE(back.fonts.size(), r.fonts.size());
    for (int p = 0; p < r.pageCount(); ++p) {
        QCOMPARE(back.pageText(p + 1), r.pageText(p + 1));
        const Page& a = r.pages[p];
        const Page& b = back.pages[p];
        QCOMPARE(b.texts.size(), a.texts.size());
        for (int i = 0; i < a.texts.size(); ++i) {
            QCOMPARE(b.texts[i].box, a.texts[i].box);
            QCOMPARE(b.texts[i].baseline, a.texts[i].baseline);
            QCOMPARE(b.texts[i].font, a.texts[i].font);
        }
        QCOMPARE(b.lines.size(), a.lines.size());
        QCOMPARE(b.rects.size(), a.rects.size());
        // Rendering each page at half scale from the loaded and the original report must give
        // identical images.
        QCOMPARE(back.pageImage(p + 1, 0.5), r.pageImage(p + 1, 0.5));
    }
    QCOMPARE(back.pages[0].rects.last().brush, QColor(Qt::gray));
    QCOMPARE(back.pages[0].rects.last().pen, QColor(Qt::red));
}

void TestReportEngine::nativeFileRefusesDamage_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("message");
    // Each row names a kind of damage and a part of the message the error must contain.
    QTest::newRow("flipped byte") << "flip"
                                  << "bozuk";
    QTest::newRow("cut short") << "cut"
                               << "bozuk";
    QTest::newRow("foreign file") << "foreign"
                                  << "bir rapor dosyası değil";
    QTest::newRow("empty file") << "empty"
                                << "bir rapor dosyası değil";
    QTest::newRow("newer version") << "version"
                                   << "okuyamadığı bir sürümde";
}

void TestReportEngine::nativeFileRefusesDamage() {
    QFETCH(QString, damage);
    QFETCH(QString, message);
    // Each kind of damage is applied to the serialized bytes of a 40-record report before they are
    // written to disk.
    QByteArray bytes = nativeDocument(prepared(40));
    if (damage == QLatin1String("flip"))
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x55);
    else if (damage == QLatin1String("cut"))
        bytes.chop(100);
    else if (damage == QLatin1String("foreign"))
        bytes = "%PDF-1.4 whatever";
    else if (damage == QLatin1String("empty"))
        bytes.clear();
    else if (damage == QLatin1String("version"))
        bytes[16] = 9;
    QFile f(path(QStringLiteral("bad.qrp")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    try {
        loadNative(path(QStringLiteral("bad.qrp")));
        QFAIL("a damaged file was loaded");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        // The message must also name the file it refers to.
        QVERIFY(e.message().contains(path(QStringLiteral("bad.qrp"))));
    }
    try {
        loadNative(path(QStringLiteral("missing.qrp")));
        QFAIL("a missing file was loaded");
    } catch (const Error& e) {
        // A missing file gives exactly this English message, without the path.
        QCOMPARE(e.message(), QStringLiteral("File does not exist"));
    }
}

void TestReportEngine::craftedNativeFileInBoundedMemory_data() {
    QTest::addColumn<QString>("craft");
    QTest::newRow("page count far beyond the file") << "pages";
    QTest::newRow("text count beyond the bytes left") << "texts";
    QTest::newRow("unpacked size zlib cannot give") << "size";
}

void TestReportEngine::craftedNativeFileInBoundedMemory() {
    QFETCH(QString, craft);
    // pages a crafted file claims, followed by zeros that pack to almost nothing
    QByteArray payload;
    {
        QDataStream s(&payload, QIODevice::WriteOnly);
        s.setVersion(QDataStream::Qt_6_0);
        s << QString() << QSizeF(210, 297);
        if (craft == "texts")
            s << qint32(1) << QString("Arial") << 10.0 << false << false << qint32(1) << qint32(0)
              << qint32(0) << qint32(900000);
        else
            s << qint32(0) << qint32(40000000);
    }
    // 10 or 40 million zero bytes compress at level 9 to little enough that the whole file stays
    // under 100,000 bytes.
    payload += QByteArray(craft == "texts" ? 10000000 : 40000000, '\0');
    QByteArray packed = qCompress(payload, 9);
    payload.clear();
    if (craft == "size") {
        // qCompress stores the expected unpacked size big-endian in its first four bytes.
        // Overwriting them with 0x7fffffff claims about 2 GiB that the zlib data cannot supply.
        packed[0] = char(0x7f);
        packed[1] = packed[2] = packed[3] = char(0xff);
    }
    QByteArray bytes("TIZGEN-RAPOR\n");
    {
        QDataStream h(&bytes, QIODevice::Append);
        h.setVersion(QDataStream::Qt_6_0);
        // The header holds format version 1 and the packed length.
        h << quint32(1) << quint64(packed.size());
    }
    // The SHA-256 is computed over the already-altered bytes, so the checksum passes and the
    // reader must reject the file from its content.
    bytes += QCryptographicHash::hash(packed, QCryptographicHash::Sha256) + packed;
    QVERIFY(bytes.size() < 100000);

    // ru_maxrss is the process's peak resident size, in KiB on Linux. The difference shows how far
    // the peak rose while reading, and the limit is 200 × 1024 KiB = 200 MiB.
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    try {
        readNative(bytes, QStringLiteral("kotu.qrp"));
        QFAIL("a crafted file was loaded");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains("bozuk"), qPrintable(e.message()));
    }
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    // the unpacked bytes themselves (at most a thousand times the file), nothing for the
    // pages the file only claims
    QVERIFY2(after.ru_maxrss - before.ru_maxrss < 200 * 1024,
             qPrintable(QString("%1 KiB more").arg(after.ru_maxrss - before.ru_maxrss)));
}

void TestReportEngine::failedExportLeavesNoFile() {
    const PreparedReport r = prepared(5);
    // a folder that does not exist, and a folder given as the file
    for (const QString& target : {path(QStringLiteral("yok/a.pdf")), dir_->path()}) {
        for (Format f :
             {Format::Pdf, Format::Html, Format::Xls, Format::Rtf, Format::Csv, Format::Native}) {
            try {
                exportTo(f, r, target);
                QFAIL("the export reported success");
            } catch (const Error& e) {
                QVERIFY2(e.message().contains(QStringLiteral("yazılamadı")),
                         qPrintable(e.message()));
            }
        }
    }
    // A failed export must not create the missing folder on the way.
    QVERIFY(!QFile::exists(path(QStringLiteral("yok"))));
    // an export that fails midway keeps the old file and leaves no temporary one behind
    QFile old(path(QStringLiteral("old.csv")));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("eski");
    old.close();
    // writeFileSafely is given a writer that writes part of its data and then throws; the error
    // must pass through to the caller.
    QVERIFY_THROWS_EXCEPTION(Error,
                             writeFileSafely(path(QStringLiteral("old.csv")), [](QIODevice& d) {
                                 d.write("yarım");
                                 throw Error(QStringLiteral("disk dolu"));
                             }));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("eski"));
    // Only the old file is left in the folder: neither a temporary file nor a partial one.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList({QStringLiteral("old.csv")}));
}


void TestReportEngine::pagesLaidOutAgainAreTheSame_data() {
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("skipSome");
    QTest::newRow("one column, every record") << 1 << false;
    QTest::newRow("one column, some records left out") << 1 << true;
    QTest::newRow("three columns, some records left out") << 3 << true;
}

void TestReportEngine::pagesLaidOutAgainAreTheSame() {
    QFETCH(int, columns);
    QFETCH(bool, skipSome);
    // telephone memos of one to four lines: bands of different heights
    ListDataSet ds({QStringLiteral("Isim"), QStringLiteral("Telefon"), QStringLiteral("Tutar")});
    // Record i gets i % 4 + 1 telephone lines: record 1 gets two lines, record 3 four and record 4
    // one.
    for (int i = 1; i <= 700; ++i) {
        QStringList phones;
        for (int l = 0; l <= i % 4; ++l) phones << QStringLiteral("0212 555 %1").arg(1000 + i + l);
        ds.addRecord({QStringLiteral("Kişi %1").arg(i, 3, 10, QLatin1Char('0')),
                      phones.join(QLatin1Char('\n')), 10.5 * i});
    }
    Report r;
    fixture::buildReport(r, &ds);
    r.page.columns = columns;
    if (skipSome)
        r.detail.beforePrint = [](data::DataSet* d) { return d->recNo() % 7 != 3; };
    // A full layout kept as the reference.
    const PreparedReport whole = r.prepare();
    const int count = whole.pageCount();
    QVERIFY(count >= 6);

    // Page::alive() counts the live Page objects; it is sampled before the lazy pages exist.
    const int before = Page::alive();
    ReportPages pages(r);
    QList<int> known;  // the pages known as each one is completed
    // run lays out every page, calls back as each one completes, and returns the total. Recording
    // pageCount() - n gives all zeros, which shows that each call comes just as page n becomes the
    // last known page.
    QCOMPARE(pages.run([&](int n) { known << pages.pageCount() - n; }), count);
    QCOMPARE(known, QList<int>(count, 0));
    QVERIFY(pages.complete());
    // read in jumps, as a reader pages through a preview: last, first, middle, backwards
    QList<int> order = {count, 1, count / 2};
    for (int n = count; n >= 1; --n) order << n;
    for (int n : order) {
        QCOMPARE(pages.pageText(n), whole.pageText(n));
        QCOMPARE(pages.page(n).rects.size(), whole.pages[n - 1].rects.size());
        QCOMPARE(pages.page(n).lines.size(), whole.pages[n - 1].lines.size());
    }
    // the record numbers of the runs go on across pages laid out anew: the same table
    QCOMPARE(exportRows(pages), exportRows(whole));
    // Beyond the last page, pageText returns an empty string.
    QCOMPARE(pages.pageText(count + 1), QString());
    // the first page, the last few laid out and the one being laid out, no more
    QVERIFY2(Page::alive() - before <= ReportPages::kKept + 2,
             qPrintable(QString::number(Page::alive() - before)));
}

void TestReportEngine::writersHoldOnePageAtATime_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("ext");
    // Each row gives a format and a file extension.
    QTest::newRow("PDF") << int(Format::Pdf) << "pdf";
    QTest::newRow("HTML") << int(Format::Html) << "htm";
    QTest::newRow("RTF") << int(Format::Rtf) << "doc";
    QTest::newRow("CSV") << int(Format::Csv) << "csv";
    QTest::newRow("XLS") << int(Format::Xls) << "xls";
    QTest::newRow("report file") << int(Format::Native) << "qrp";
}

void TestReportEngine::writersHoldOnePageAtATime() {
    QFETCH(int, format);
    QFETCH(QString, ext);
    const Format f = Format(format);
    auto ds = fixture::people(400);
    Report r;
    fixture::buildReport(r, ds.get());
    const QString held = path(QStringLiteral("bellek.") + ext);
    const QString streamed = path(QStringLiteral("akis.") + ext);
    int count = 0;
    {
        const PreparedReport whole = r.prepare();
        count = whole.pageCount();
        exportTo(f, whole, held);
    }
    QVERIFY(count >= 10);

    const int before = Page::alive();
    int most = 0, seen = 0;
    // At every page, no more than one page may be alive above the baseline.
    r.onPage = [&](int) {
        most = std::max(most, Page::alive() - before);
        ++seen;
    };
    // exportReport returns the number of pages written, which must match the full layout.
    QCOMPARE(exportReport(f, r, streamed), count);
    QCOMPARE(seen, count);
    QVERIFY2(most <= 1, qPrintable(QString::number(most)));
    // Once the export ends, every page it made has been freed.
    QCOMPARE(Page::alive(), before);

    // the same file as the one written from every page held at once
    if (f == Format::Pdf) {
        // a PDF carries the time it was made: its text and pages are compared
        const QString a = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), held, QStringLiteral("-")});
        const QString b =
            run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), streamed, QStringLiteral("-")});
        QVERIFY(a.contains(QStringLiteral("Kişi 400")));
        QCOMPARE(b, a);
        // pdftotext ends each page with a form feed, so their number equals the page count.
        QCOMPARE(b.count(QLatin1Char('\f')), count);
    } else {
        QFile a(held), b(streamed);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        // For every format except PDF, the two files must match byte for byte.
        QCOMPARE(b.readAll(), a.readAll());
    }

    // a failure part-way leaves no file, and no page behind
    r.onPage = [](int n) {
        if (n == 3)
            throw Error(QStringLiteral("kesildi"));
    };
    const QString failed = path(QStringLiteral("yarim.") + ext);
    QVERIFY_THROWS_EXCEPTION(Error, exportReport(f, r, failed));
    QVERIFY(!QFile::exists(failed));
    QCOMPARE(Page::alive(), before);
}
// QTEST_MAIN supplies main(), which runs every slot of the class.
QTEST_MAIN(TestReportEngine)
#include "test_report_engine.moc"
