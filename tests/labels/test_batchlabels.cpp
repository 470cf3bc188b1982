/*
 * Drives the batch executable named by TIZGEN_BATCH as a separate process against a temporary
 * database of 30 cards, then inspects what it writes. Every run goes through run(), which points
 * --data at a database folder and XDG_CONFIG_HOME at a private directory, so saved settings come
 * only from what a test puts there. PDF output is read back with pdftotext, and word positions are
 * compared with labels::bandOrigin. Other formats are only checked for being non-empty. Refusals
 * are judged by exit code 2, a stderr phrase and the absence of any output file. The database is
 * shared by all tests, so a test that changes a row puts it back.
 */
#include "data/cursor.h"
#include "labels/sheet.h"
#include "tests/labels/pdftext.h"
#include "tests/support/tempdb.h"

#include <QFile>
#include <QProcess>
#include <QTest>

using labeltest::Word;

class TestBatchLabels : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void printsThePdf();
    void startAndOffset();
    void savedOffsetIsUsed();
    void otherFormats();
    void refusals_data();
    void refusals();
    void refusedConditionKeepsOldFile();

private:
    // The result of one batch run as the tests read it: the exit code, plus standard output and
    // standard error decoded as UTF-8.
    struct Run {
        int code = -1;
        QString out, err;
    };
    Run run(const QStringList& args, const QString& folder = QString());
    const Word* word(const QVector<Word>& words, const QString& text);

    // Created once in initTestCase and kept for every test, so a row changed by one test is seen
    // by the next unless restored.
    std::unique_ptr<testsupport::TempDb> t_;
    // Holds the output files of all tests. refusals checks that yok.pdf and etiket.txt never
    // appear here.
    QTemporaryDir out_;
    // Given to every run as XDG_CONFIG_HOME. savedOffsetIsUsed writes tizgen/etiket.ini under it.
    QTemporaryDir config_;
};

void TestBatchLabels::initTestCase() {
    t_ = std::make_unique<testsupport::TempDb>();
    data::Cursor c(t_->db(), "Mustfirmadata");
    c.open();
    // Names are zero-padded to two digits (Ad01 to Ad30), so a search for "Ad01" cannot also match
    // "Ad010"-style longer names. Every card gets a non-empty Adres.
    for (int i = 1; i <= 30; ++i) {
        c.append();
        c.setValue("Isim", QStringLiteral("Ad%1").arg(i, 2, 10, QLatin1Char('0')));
        c.setValue("Adres", QStringLiteral("Adres%1").arg(i, 2, 10, QLatin1Char('0')));
        c.post();
    }
}

TestBatchLabels::Run TestBatchLabels::run(const QStringList& args, const QString& folder) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", config_.path());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TIZGEN_BATCH),
            QStringList{"--data", folder.isEmpty() ? t_->folder() : folder} + args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Returns the first word whose text equals text exactly, or null. The pointer points into words
// and is valid only while that vector lives.
const Word* TestBatchLabels::word(const QVector<Word>& words, const QString& text) {
    for (const Word& w : words)
        if (w.text == text)
            return &w;
    return nullptr;
}

void TestBatchLabels::printsThePdf() {
    const QString pdf = out_.filePath("etiket.pdf");
    const Run r = run({"labels", pdf});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // The summary line on stdout gives the label and page counts. pdfinfo must agree on three
    // pages of 163 by 267 mm, within 0.1 mm.
    QVERIFY2(r.out.contains("31 etiket, 3 sayfa"), qPrintable(r.out));
    int pages = 0;
    double w = 0, h = 0;
    QVERIFY(labeltest::pdfInfo(pdf, pages, w, h));
    QCOMPARE(pages, 3);
    QVERIFY(qAbs(w * labeltest::kPtToMm - 163) < 0.1);
    QVERIFY(qAbs(h * labeltest::kPtToMm - 267) < 0.1);
    const QVector<Word> words = labeltest::pdfWords(pdf);
    // Ad08 opens the second column of the first sheet
    const labels::SheetGeometry g = labels::sheetGeometry(labels::SheetSettings::seed());
    const Word* ad08 = word(words, "Ad08");
    QVERIFY(ad08);
    QCOMPARE(ad08->page, 1);
    // The name is drawn 53 px right and 30 px down from its band's origin, the same offsets the
    // form's sample label uses. pxToMm turns them into millimetres, and 0.5 mm of slack is
    // allowed.
    const QPointF band = labels::bandOrigin(g, 8);
    QVERIFY(qAbs(ad08->left - report::pxToMm(band.x() + 53)) < 0.5);
    QVERIFY(qAbs(ad08->top - report::pxToMm(band.y() + 30)) < 0.5);
}

void TestBatchLabels::startAndOffset() {
    const QString pdf = out_.filePath("kayik.pdf");
    // --start 5 puts the first card on label position 5, and --offset shifts the whole print by
    // (2, -1) mm.
    const Run r = run({"labels", "--start", "5", "--offset", "2,-1", pdf});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QVector<Word> words = labeltest::pdfWords(pdf);
    const labels::SheetGeometry g = labels::sheetGeometry(labels::SheetSettings::seed());
    const Word* ad01 = word(words, "Ad01");
    QVERIFY(ad01);
    const QPointF band = labels::bandOrigin(g, 5, QPointF(2, -1));
    QVERIFY(qAbs(ad01->left - report::pxToMm(band.x() + 53)) < 0.5);
    QVERIFY(qAbs(ad01->top - report::pxToMm(band.y() + 30)) < 0.5);
    // Labels are numbered down the first column before the second (Ad08 opens column two), so
    // label 5 shares label 1's left edge. Only the 2 mm horizontal offset is added to the 3 mm
    // base that savedOffsetIsUsed also starts from.
    QVERIFY(qAbs(ad01->left - (3 + 2 + report::pxToMm(53))) < 0.5);
}

void TestBatchLabels::savedOffsetIsUsed() {
    QDir().mkpath(config_.filePath("tizgen"));
    QFile f(config_.filePath("tizgen/etiket.ini"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The batch tool finds this file through XDG_CONFIG_HOME. No offset is given on the command
    // line, so a 1.5 mm shift can only come from here.
    f.write("[Yazici]\nKaymaYatay=1.5\nKaymaDikey=0\n");
    f.close();
    const QString pdf = out_.filePath("kayitli.pdf");
    const Run r = run({"labels", pdf});
    // Removed before any check, because a failing QVERIFY returns at once and would otherwise
    // leave the offset in place for later runs.
    QFile::remove(f.fileName());
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QVector<Word> words = labeltest::pdfWords(pdf);
    const Word* ad01 = word(words, "Ad01");
    QVERIFY(ad01);
    QVERIFY(qAbs(ad01->left - (3 + 1.5 + report::pxToMm(53))) < 0.5);
}

void TestBatchLabels::otherFormats() {
    // The output format follows the file extension. A failure stops the loop at that extension.
    for (const char* ext : {"csv", "htm", "rtf", "xls", "qrp"}) {
        const QString path = out_.filePath(QStringLiteral("etiket.%1").arg(ext));
        const Run r = run({"labels", path});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(QFileInfo(path).size() > 0);
    }
    QFile csv(out_.filePath("etiket.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    // Ad30 is the last card made, so its presence shows the export reached the end of the list.
    QVERIFY(QString::fromUtf8(csv.readAll()).contains("Ad30"));
}

void TestBatchLabels::refusals_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    // OUT is replaced by the output folder in refusals. None of the refused runs may create
    // yok.pdf there.
    const QString out = QStringLiteral("OUT/yok.pdf");
    QTest::newRow("no output") << QStringList{"labels"} << "Kullanım";
    QTest::newRow("unknown extension") << QStringList{"labels", "OUT/etiket.txt"} << "uzantı";
    QTest::newRow("start 0") << QStringList{"labels", "--start", "0", out} << "1 ile 14";
    QTest::newRow("start past the sheet")
        << QStringList{"labels", "--start", "15", out} << "1 ile 14";
    QTest::newRow("start not a number")
        << QStringList{"labels", "--start", "beş", out} << "tam sayı";
    QTest::newRow("offset unreadable")
        << QStringList{"labels", "--offset", "2;1", out} << "okunamadı";
    // --offset comes last, so the option has no value to read.
    QTest::newRow("offset missing") << QStringList{"labels", out, "--offset"} << "eksik";
    QTest::newRow("unknown option") << QStringList{"labels", "--renk", out} << "Bilinmeyen";
    // The path lies two non-existent folders below the output folder, so the file cannot be
    // created.
    QTest::newRow("folder cannot be written")
        << QStringList{"labels", "OUT/yok/klasor/etiket.pdf"} << "yazılamadı";
    // NODB is a marker that refusals removes; it makes the tool run on an empty folder. The
    // message must name ANA.db.
    QTest::newRow("no database") << QStringList{"labels", out, "NODB"} << "ANA.db";
}

void TestBatchLabels::refusals() {
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QTemporaryDir empty;
    QString folder;
    if (args.last() == "NODB") {
        args.removeLast();
        folder = empty.path();
    }
    for (QString& a : args) a.replace("OUT", out_.path());
    const Run r = run(args, folder);
    // Every refusal ends with exit code 2 and a stderr line containing the row's phrase.
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(!QFile::exists(out_.filePath("yok.pdf")));
    QVERIFY(!QFile::exists(out_.filePath("etiket.txt")));
    // Besides refusing, the tool must not create a database in the empty folder.
    if (!folder.isEmpty())
        QVERIFY(!QFile::exists(QDir(folder).filePath("ANA.db")));  // nothing made
}

void TestBatchLabels::refusedConditionKeepsOldFile() {
    const QString pdf = out_.filePath("eski.pdf");
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("eski");
    f.close();
    {
        // The Fax row is renamed to Faks and given an Eleme condition, so the run meets a
        // condition on a name that is no field.
        data::Cursor c(t_->db(), "Etiket");
        c.setFilter("Data='Fax'");
        c.open();
        c.edit();
        c.setValue("Data", "Faks");  // a name of no field
        c.setValue("Eleme", "0312");
        c.post();
    }
    const Run r = run({"labels", pdf});
    {
        // Restored before the checks, so a failed check cannot leave the broken row in the
        // database the other tests share.
        data::Cursor c(t_->db(), "Etiket");
        c.setFilter("Data='Faks'");
        c.open();
        c.edit();
        c.setValue("Data", "Fax");
        c.setValue("Eleme", QVariant());
        c.post();
    }
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains("Faks") && r.err.contains("basılmadı"), qPrintable(r.err));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The refused run must leave the existing file byte for byte as it was.
    QCOMPARE(f.readAll(), QByteArray("eski"));
}

QTEST_MAIN(TestBatchLabels)
#include "test_batchlabels.moc"
