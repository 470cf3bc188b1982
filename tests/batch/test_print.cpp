// tizgen-batch print as a process on a fixture database: every output format, the choice of
// cards, mode and form, and the refusals that leave nothing behind.
#include "data/cardextra.h"
#include "data/database.h"
#include "data/datamodule.h"
#include "report/export.h"
#include "tests/card/printfixture.h"
#include "tests/support/scripted.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace printfixture;

// Qt Test case that runs the tizgen-batch executable as a separate process against a data folder
// built once in initTestCase. It then checks the exit code, both output streams and the file left
// on disk. Each slot that has a _data twin runs once per row of that table.
class TestPrint : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void formats_data();
    void formats();
    void choices_data();
    void choices();
    void refusals_data();
    void refusals();
    void failureKeepsTheOldFile();
    void progressOnATerminal();
    void otherValueItems_data();
    void otherValueItems();

private:
    using Run = BatchRun;
    // Puts "--data" and the fixture folder in front of every argument list, so each run reads the
    // same database. Callers pass the command word ("print") themselves.
    Run batch(const QStringList& args);
    // Resolves a name inside the temporary folder. It is only usable between initTestCase and
    // cleanupTestCase, because dir_ is null outside them.
    QString path(const QString& name) const { return dir_->filePath(name); }
    // Extracts a PDF's text with the pdftotext tool. The "-" output argument sends the text to
    // standard output, so any test that reads a PDF needs that tool installed.
    QString pdfText(const QString& pdf) {
        return runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    }

    // Owns the folder holding the database and every output file; resetting it deletes them all.
    std::unique_ptr<QTemporaryDir> dir_;
    QString data_;
    // Codes of the cards addCards created, kept so later setup can attach values to the person
    // card.
    Kods kods_;
};

void TestPrint::initTestCase() {
    // Runs once for the whole test case, so all slots share one database. Only otherValueItems
    // changes it afterwards, and only in its own form.
    dir_ = std::make_unique<QTemporaryDir>();
    data_ = path(QStringLiteral("veri"));
    QDir().mkpath(data_);
    // Kept alive for the whole block so that any dialog the data module raises while building the
    // database is answered without a user.
    testsupport::ScriptedDialogs dialogs;
    TDMKuvPro dm(data_);
    kods_ = addCards(dm);
    // Each item is one semicolon-separated definition that starts with its caption, followed by
    // numbers and a font.
    addForm(dm, u("Kart Formu"),
            {{3, u("İsim;21;51;121;15;Arial;8")}, {4, u("Adres;21;66;121;37;Arial;8")}});
    // The third field of this item is not numeric, so reading the item fails. This failure comes
    // only after the arguments are accepted; refusals and failureKeepsTheOldFile both rely on it.
    addForm(dm, u("Bozuk Form"), {{3, u("İsim;21;5l;121;15;Arial;8")}});
    // Adds three extra values to the person card: a custom one with a label, an e-mail with no
    // label, and an address whose parts are separated by semicolons. otherValueItems expects the
    // address parts joined with commas.
    data::setOtherValues(dm.Tizgen().connection(), kods_.person,
                         {{QString::fromLatin1(data::kinds::custom), u("İş Yeri 2"), u("Kozyatağı Şubesi")},
                          {QString::fromLatin1(data::kinds::email), QString(), u("ahmet.iki@ornek.com")},
                          {QString::fromLatin1(data::kinds::adr), u("Yazlık"), u(";;Sahil Yolu 7;Ayvalık;Balıkesir;;")}});
    // Each otherValueItems row rewrites item 7 of this form; the caption given here is only its
    // starting value.
    addForm(dm, u("Diğerli Tizgen"), {{3, u("İsim;21;51;100;15;Arial;8")}, {7, u("Telefon;130;51;110;15;Arial;8")}});
}

void TestPrint::cleanupTestCase() {
    dir_.reset();
}

TestPrint::Run TestPrint::batch(const QStringList& args) {
    // TIZGEN_BATCH is a build-time macro holding the path of the executable under test.
    return runBatch(QStringLiteral(TIZGEN_BATCH), QStringList{QStringLiteral("--data"), data_} + args);
}

void TestPrint::formats_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("kind");
    // The upper-case row checks that the extension is recognised whatever its case.
    for (const char* f : {"rehber.pdf", "REHBER.PDF"})
        QTest::newRow(f) << QString::fromLatin1(f) << "pdf";
    for (const char* f : {"rehber.htm", "rehber.html"})
        QTest::newRow(f) << QString::fromLatin1(f) << "html";
    QTest::newRow("rehber.xls") << "rehber.xls"
                                << "xls";
    // Both extensions are expected to produce RTF, as the check below shows.
    for (const char* f : {"rehber.doc", "rehber.rtf"})
        QTest::newRow(f) << QString::fromLatin1(f) << "rtf";
    QTest::newRow("rehber.csv") << "rehber.csv"
                                << "csv";
    // .qrp is the native prepared-report format, which report::loadNative can read back.
    QTest::newRow("rehber.qrp") << "rehber.qrp"
                                << "qrp";
}

void TestPrint::formats() {
    QFETCH(QString, file);
    QFETCH(QString, kind);
    const QString out = path(file);
    // Removes the file left by an earlier run, so the file checked below must have been written by
    // this run.
    QFile::remove(out);
    const Run r = batch({QStringLiteral("print"), out});
    QVERIFY2(r.rc == 0, qPrintable(r.err));
    // The fixture fits on one page, so standard output must report exactly one page.
    QVERIFY2(r.out.contains(u("1 sayfa yazıldı")), qPrintable(r.out));
    // no progress on a standard error that is not a terminal
    QVERIFY2(!r.err.contains(u("hazırlanıyor")), qPrintable(r.err));
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const QString name = u("Ahmet Yılmaz");
    if (kind == QLatin1String("pdf")) {
        const QString text = pdfText(out);
        QVERIFY(text.contains(name));
        QVERIFY(text.contains(u("Çağ Bankası A.Ş.")));
        QVERIFY(!text.contains(u("Şükrü")));  // the directory leaves out a card without numbers
    } else if (kind == QLatin1String("html")) {
        QVERIFY(QString::fromUtf8(bytes).contains(name));
    } else if (kind == QLatin1String("xls")) {
        // XLS output is checked only by its leading bytes, not by its content.
        QVERIFY(bytes.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")));
    } else if (kind == QLatin1String("rtf")) {
        QVERIFY(bytes.startsWith("{\\rtf"));
    } else if (kind == QLatin1String("csv")) {
        QVERIFY(QString::fromUtf8(bytes).contains(name));
    } else {
        // The native file is loaded back, so the page count, the page 1 text and the title can be
        // compared without an external tool.
        const report::PreparedReport back = report::loadNative(out);
        QCOMPARE(back.pageCount(), 1);
        QVERIFY(back.pageText(1).contains(name));
        QCOMPARE(back.title, u("Adres ve Telefon Tizgeni"));
    }
}

void TestPrint::choices_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("printed");
    QTest::addColumn<QStringList>("notPrinted");
    // Each row gives extra arguments, the strings the report must contain and the strings it must
    // not contain.
    QTest::newRow("category B") << QStringList{QStringLiteral("--cards"),
                                               QStringLiteral("category:B")}
                                << QStringList{u("Çağ"), u("Öz")}
                                << QStringList{u("Ahmet"), u("Tırnak"), u("Orhan")};
    // The category value is a lone single quote, which must reach the card filter as it stands.
    QTest::newRow("a category that is a quote")
        << QStringList{QStringLiteral("--cards"), QStringLiteral("category:'")}
        << QStringList{u("Tırnak")} << QStringList{u("Ahmet"), u("Çağ")};
    QTest::newRow("mode 2, firms")
        << QStringList{QStringLiteral("--mode"), QStringLiteral("2")}
        << QStringList{u("Orhan Vural"), u("Firma Tanım")} << QStringList{u("Ahmet"), u("Çağ")};
    // Expects a card that the PDF check in formats finds absent, so the chosen form prints cards
    // the default directory leaves out. The caption of item 3 must not appear in the text.
    QTest::newRow("another form, every card of the view")
        << QStringList{QStringLiteral("--form"), u("Kart Formu")}
        << QStringList{u("Şükrü"), u("Bağdat Cad. No 12 Suadiye 34740 Kadıköy"), u("Ahmet")}
        << QStringList{u("Kasa"), u("İsim")};
}

void TestPrint::choices() {
    QFETCH(QStringList, args);
    QFETCH(QStringList, printed);
    QFETCH(QStringList, notPrinted);
    // Every row writes this same file and each run replaces it. The rc check fails first if a run
    // does not finish.
    const QString out = path(QStringLiteral("secim.qrp"));
    const Run r = batch(QStringList{QStringLiteral("print")} + args + QStringList{out});
    QVERIFY2(r.rc == 0, qPrintable(r.err));
    const report::PreparedReport back = report::loadNative(out);
    // The title goes into the searched text, so a string may match in the title or on any page;
    // pages are numbered from 1.
    QString text = back.title + QLatin1Char('\n');
    for (int i = 1; i <= back.pageCount(); ++i) text += back.pageText(i) + QLatin1Char('\n');
    // On failure the message shows the missing string together with the whole text.
    for (const QString& s : printed) QVERIFY2(text.contains(s), qPrintable(s + u(" / ") + text));
    for (const QString& s : notPrinted) QVERIFY2(!text.contains(s), qPrintable(s));
}

void TestPrint::refusals_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    const QString pdf = QStringLiteral("@ret.pdf");  // "@": a file in the test's folder
    QTest::newRow("unknown form") << QStringList{QStringLiteral("--form"), u("Yok Formu"), pdf}
                                  << u("“Yok Formu” adlı baskı formu yok.");
    QTest::newRow("the label form") << QStringList{QStringLiteral("--form"), u("Etiket Formu"), pdf}
                                    << u("tizgen-batch labels");
    QTest::newRow("unknown extension")
        << QStringList{QStringLiteral("@ret.txt")} << u("“.txt” uzantısı tanınmıyor");
    QTest::newRow("no extension") << QStringList{QStringLiteral("@ret")} << u("(uzantısız)");
    QTest::newRow("unreadable layout item")
        << QStringList{QStringLiteral("--form"), u("Bozuk Form"), pdf}
        << u("“Bozuk Form” baskı formunun 3. öğesi okunamadı");
    // The missing folders make the refusal happen only at write time, after the report has been
    // built.
    QTest::newRow("a folder that does not exist")
        << QStringList{QStringLiteral("@yok/klasor/ret.pdf")} << u("dosyası yazılamadı");
    QTest::newRow("mode out of range")
        << QStringList{QStringLiteral("--mode"), QStringLiteral("7"), pdf}
        << u("--mode 0 ile 4 arasında");
    QTest::newRow("card code not a number")
        << QStringList{QStringLiteral("--cards"), QStringLiteral("card:abc"), pdf}
        << u("Kart kodu");
    QTest::newRow("card that does not exist")
        << QStringList{QStringLiteral("--cards"), QStringLiteral("card:99999"), pdf}
        << u("Kodu 99999 olan kart yok.");
    QTest::newRow("unknown cards choice")
        << QStringList{QStringLiteral("--cards"), QStringLiteral("hepsi"), pdf}
        << u("--cards için");
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--renk"), pdf} << u("“--renk”");
    // With no arguments after "print" there is no output file at all.
    QTest::newRow("no output") << QStringList{} << u("Çıktı dosyası verilmedi.");
    QTest::newRow("two outputs") << QStringList{pdf, QStringLiteral("@iki.pdf")}
                                 << u("Tek bir çıktı");
}

void TestPrint::refusals() {
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QStringList full;
    // Arguments starting with "@" become paths in the temporary folder; all others pass unchanged.
    for (const QString& a : args) full << (a.startsWith(QLatin1Char('@')) ? path(a.mid(1)) : a);
    const Run r = batch(QStringList{QStringLiteral("print")} + full);
    // Every refusal exits with 2, including those found only while writing.
    QCOMPARE(r.rc, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // Standard output stays empty, so no success or page-count line is printed.
    QVERIFY(r.out.isEmpty());
    // No file named by any row may exist afterwards, whichever row ran.
    for (const char* left : {"ret.pdf", "ret.txt", "ret", "iki.pdf"})
        QVERIFY2(!QFileInfo::exists(path(QString::fromLatin1(left))), left);
    // nothing else either: no temporary file of a cancelled write
    const QStringList files = QDir(dir_->path()).entryList(QDir::Files);
    for (const QString& f : files) QVERIFY2(!f.startsWith(QLatin1String("ret")), qPrintable(f));
}

void TestPrint::failureKeepsTheOldFile() {
    // A file with known content stands for an earlier output at the same path.
    const QString out = path(QStringLiteral("eski.pdf"));
    {
        QFile f(out);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("eski");
    }
    // The unreadable item makes the run fail only after the arguments are accepted, when it would
    // otherwise write.
    Run r = batch({QStringLiteral("print"), QStringLiteral("--form"), u("Bozuk Form"), out});
    QCOMPARE(r.rc, 2);
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The old bytes must be unchanged, so the target is not truncated or replaced before the
    // report is complete.
    QCOMPARE(f.readAll(), QByteArray("eski"));
    f.close();
    // a data folder without a database is refused without making one
    const QString empty = path(QStringLiteral("bos"));
    QDir().mkpath(empty);
    // QProcess is used directly because batch() always passes the fixture folder.
    QProcess p;
    p.start(QStringLiteral(TIZGEN_BATCH), {QStringLiteral("--data"), empty, QStringLiteral("print"),
                                           path(QStringLiteral("x.pdf"))});
    p.waitForFinished(60000);
    QCOMPARE(p.exitCode(), 2);
    QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(u("veritabanı")));
    // The folder must still contain no files, so no database was created there.
    QVERIFY(QDir(empty).entryList(QDir::Files).isEmpty());
}

void TestPrint::progressOnATerminal() {
    // util-linux's script gives the command a pseudo-terminal as its standard error
    const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
    if (script.isEmpty())
        QSKIP("script is not installed");
    const QString out = path(QStringLiteral("terminal.pdf"));
    // Paths are wrapped in single quotes because script runs the command through a shell; a path
    // containing a single quote would break this command line.
    const QString command =
        QStringLiteral("'%1' --data '%2' print '%3'").arg(QStringLiteral(TIZGEN_BATCH), data_, out);
    QProcess p;
    // script's -q silences its own messages, -e returns the command's exit code, -c gives the
    // command, and /dev/null discards the typescript file.
    p.start(script, {QStringLiteral("-qec"), command, QStringLiteral("/dev/null")});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    // Under script, the batch's standard error goes to the pseudo-terminal, and script copies that
    // to its own standard output; that is why progress is read here.
    const QString seen = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(seen.contains(u("Sayfalar hazırlanıyor:")) && seen.contains(u("dosya yazılıyor")),
             qPrintable(seen));
    QVERIFY(seen.contains(u("1 sayfa yazıldı")));
    QVERIFY(QFileInfo(out).size() > 0);
}

void TestPrint::otherValueItems_data() {
    // the caption of item 7 (in its own place, the work phone) and what the directory shows
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("printed");
    QTest::addColumn<QStringList>("notPrinted");
    // Each row gives the caption for item 7, the strings that must be printed and the strings that
    // must not.
    QTest::newRow("the field itself") << u("Telefon") << QStringList{u("0212 555 11 22")}
                                      << QStringList{u("Kozyatağı")};
    // A caption with the prefix and a label prints the other value that has that label. The label
    // and the value appear, but neither the work phone nor the prefix does.
    QTest::newRow("by label") << u("Diğer: İş Yeri 2") << QStringList{u("İş Yeri 2"), u("Kozyatağı Şubesi")}
                              << QStringList{u("0212 555 11 22"), u("Diğer:")};
    // The label is matched regardless of letter case.
    QTest::newRow("by label, any case") << u("DİĞER: iş yeri 2") << QStringList{u("Kozyatağı Şubesi")}
                                        << QStringList{u("0212 555 11 22")};
    // The e-mail value has no label, so it is matched by the name of its kind, and that name is
    // printed.
    QTest::newRow("by kind") << u("Diğer: E-posta") << QStringList{u("E-posta"), u("ahmet.iki@ornek.com")}
                             << QStringList{u("Kozyatağı")};
    // The address parts print joined with commas, and no run of semicolons remains.
    QTest::newRow("an address, its parts") << u("Diğer: Yazlık")
                                           << QStringList{u("Sahil Yolu 7, Ayvalık, Balıkesir")}
                                           << QStringList{u(";;")};
    // When no card has the label, the label is still printed, but neither the phone nor any other
    // value is.
    QTest::newRow("a label no card has") << u("Diğer: Kayık") << QStringList{u("Kayık")}
                                         << QStringList{u("0212 555 11 22"), u("Kozyatağı")};
}

void TestPrint::otherValueItems() {
    QFETCH(QString, caption);
    QFETCH(QStringList, printed);
    QFETCH(QStringList, notPrinted);
    {
        // The scope closes the data module before the batch process opens the same database.
        testsupport::ScriptedDialogs dialogs;
        TDMKuvPro dm(data_);
        // Only the caption changes; position and font stay as set in initTestCase.
        setItem(dm, u("Diğerli Tizgen"), 7, caption + u(";130;51;110;15;Arial;8"));
    }
    const QString out = path(QStringLiteral("diger.pdf"));
    const Run r = batch({QStringLiteral("print"), QStringLiteral("--form"), u("Diğerli Tizgen"), out});
    QVERIFY2(r.rc == 0, qPrintable(r.err));
    const QString text = pdfText(out);
    QVERIFY(text.contains(u("Ahmet Yılmaz")));
    for (const QString& s : printed) QVERIFY2(text.contains(s), qPrintable(s + u(" / ") + text));
    for (const QString& s : notPrinted) QVERIFY2(!text.contains(s), qPrintable(s + u(" / ") + text));
}

// A GUI-less application object lets the test run without a display.
QTEST_GUILESS_MAIN(TestPrint)
#include "test_print.moc"
