// tizgen-batch print and labels sent to a printer: a cupsd of the test's own, in a temporary
// folder, with a cups-pdf queue. Skipped with a message where no cupsd can run.
#include "data/datamodule.h"
#include "tests/card/printfixture.h"
#include "tests/support/scripted.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <pwd.h>
#include <unistd.h>

using namespace printfixture;

namespace {
// The queue startCupsd creates; the cleanup pattern "Tizgen*.pdf" also matches the PDFs it
// produces.
const QString kQueue = QStringLiteral("TizgenPDF");
// If this file or kPpd is missing, startCupsd fails and the queue tests skip.
const QString kCupsd = QStringLiteral("/usr/sbin/cupsd");
const QString kPpd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd");
}  // namespace

// Qt Test case that sends print and labels jobs to a private cupsd run from the temporary folder.
// Every CUPS client and the batch receive cupsEnv, so nothing reaches the machine's own print
// system.
class TestPrinter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void sentToQueue_data();
    void sentToQueue();
    void refused_data();
    void refused();
    void noPrintSystem_data();
    void noPrintSystem();

private:
    using Run = BatchRun;
    Run batch(const QStringList& args);
    /// A CUPS command (lpadmin, lpstat, cupsreject ...) against the test's cupsd.
    QString cups(const QString& program, const QStringList& args, int* rc = nullptr);
    // Environment for every child process: it points CUPS clients at socket_ and clears the
    // variables that choose a default printer.
    QProcessEnvironment cupsEnv() const;
    // Returns false with a reason in why; on true, socket_ is live and the queue exists and
    // accepts jobs.
    bool startCupsd(QString& why);

    std::unique_ptr<QTemporaryDir> dir_;
    QString data_;
    // Socket of the private cupsd; noPrintSystem replaces it briefly with a path where no server
    // listens.
    QString socket_;
    QString noCups_;  ///< why no cupsd of our own runs here; empty when it does
    // cleanupTestCase removes only PDFs modified at or after this moment.
    QDateTime started_;
    // cupsd runs in the foreground as a child, so the test owns its lifetime and its output.
    QProcess cupsd_;
};

QProcessEnvironment TestPrinter::cupsEnv() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // CUPS_SERVER set to a socket path sends client requests to the private cupsd.
    env.insert(QStringLiteral("CUPS_SERVER"), socket_);
    // the default queue is the test's own, not one a user chose for the machine
    env.remove(QStringLiteral("LPDEST"));
    env.remove(QStringLiteral("PRINTER"));
    // Per-user files a client looks for under HOME come from the temporary folder instead of the
    // user's home.
    env.insert(QStringLiteral("HOME"), dir_->path());
    return env;
}

bool TestPrinter::startCupsd(QString& why) {
    if (!QFileInfo::exists(kCupsd) || !QFileInfo::exists(kPpd)) {
        why = QStringLiteral("cupsd or the cups-pdf driver is not installed (cups-daemon, "
                             "printer-driver-cups-pdf)");
        return false;
    }
    const QString root = dir_->filePath(QStringLiteral("cups"));
    // These folders are named in cups-files.conf and must exist before cupsd starts.
    for (const char* sub : {"spool", "cache", "state", "log", "ppd"})
        QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
    socket_ = root + QStringLiteral("/cups.sock");
    // Returns true only if every byte was written. Callers ignore the result, so a failed write
    // shows up as cupsd not starting.
    auto write = [](const QString& path, const QString& text) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) == text.toUtf8().size();
    };
    // the documents of finished jobs are kept, so that the test reads what the queue was sent
    write(root + QStringLiteral("/cupsd.conf"),
          QStringLiteral("Listen %1\nLogLevel info\nWebInterface No\nBrowsing Off\n"
                         "PreserveJobFiles Yes\nPreserveJobHistory Yes\n"
                         "<Location />\n Order allow,deny\n Allow all\n</Location>\n"
                         "<Location /admin>\n Order allow,deny\n Allow all\n</Location>\n"
                         "<Policy default>\n <Limit All>\n  Order deny,allow\n </Limit>\n"
                         "</Policy>\n")
              .arg(socket_));
    // Every writable path lives under root, while ServerBin and DataDir stay the installed ones so
    // filters and the cups-pdf backend are found.
    write(root + QStringLiteral("/cups-files.conf"),
          QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/spool\n"
                         "CacheDir %1/cache\nStateDir %1/state\nAccessLog %1/log/access_log\n"
                         "ErrorLog %1/log/error_log\nPageLog %1/log/page_log\n"
                         "ServerBin /usr/lib/cups\nDataDir /usr/share/cups\nSystemGroup root\n")
              .arg(root));
    // cupsd refuses a configuration in a folder others may write to
    QFile::setPermissions(dir_->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                            QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                            QFileDevice::ExeGroup);
    // Merged channels let the readAll below collect both of cupsd's streams for the skip reason.
    cupsd_.setProcessChannelMode(QProcess::MergedChannels);
    // -f keeps cupsd in the foreground; -c and -s give its two configuration files.
    cupsd_.start(kCupsd, {QStringLiteral("-f"), QStringLiteral("-c"), root + "/cupsd.conf",
                          QStringLiteral("-s"), root + "/cups-files.conf"});
    if (!cupsd_.waitForStarted(5000)) {
        why = QStringLiteral("cupsd does not start: ") + cupsd_.errorString();
        return false;
    }
    QElapsedTimer t;
    t.start();
    // Polls every 50 ms for up to 10 s and stops early if cupsd exits, which is how a refused
    // start shows.
    while (!QFileInfo::exists(socket_) && cupsd_.state() == QProcess::Running && t.elapsed() < 10000)
        QThread::msleep(50);
    if (!QFileInfo::exists(socket_)) {
        QFile log(root + QStringLiteral("/log/error_log"));
        // If the log is missing, readAll returns nothing and only cupsd's own output is used.
        log.open(QIODevice::ReadOnly);
        why = QStringLiteral("cupsd cannot run here (it needs root): ") +
              QString::fromUtf8(cupsd_.readAll() + log.readAll()).right(400);
        return false;
    }
    int rc = -1;
    // -p names the queue, -v sets the cups-pdf device, -E enables it and accepts jobs, and -P sets
    // the driver file.
    const QString out = cups(QStringLiteral("lpadmin"),
                             {QStringLiteral("-p"), kQueue, QStringLiteral("-v"),
                              QStringLiteral("cups-pdf:/"), QStringLiteral("-E"),
                              QStringLiteral("-P"), kPpd},
                             &rc);
    if (rc != 0) {
        why = QStringLiteral("the cups-pdf queue cannot be made: ") + out;
        return false;
    }
    return true;
}

void TestPrinter::initTestCase() {
    // Set two seconds before the test starts; it marks which PDFs cleanup may remove.
    started_ = QDateTime::currentDateTime().addSecs(-2);
    dir_ = std::make_unique<QTemporaryDir>();
    data_ = dir_->filePath(QStringLiteral("veri"));
    QDir().mkpath(data_);
    {
        testsupport::ScriptedDialogs dialogs;
        TDMKuvPro dm(data_);
        // Only cards are added here; the print tests use the default form and the labels tests the
        // label form.
        addCards(dm);
    }
    // startCupsd sets why on every false path, so this fallback only covers an empty reason.
    if (!startCupsd(noCups_) && noCups_.isEmpty())
        noCups_ = QStringLiteral("cupsd did not start");
}

void TestPrinter::cleanupTestCase() {
    if (cupsd_.state() == QProcess::Running) {
        // Asks cupsd to stop, then kills it if it has not finished within 10 s.
        cupsd_.terminate();
        if (!cupsd_.waitForFinished(10000))
            cupsd_.kill();
    }
    // the cups-pdf backend writes its PDFs to the PDF folder of the job's user: ours go again
    if (const passwd* pw = getpwuid(getuid())) {
        const QDir out(QString::fromLocal8Bit(pw->pw_dir) + QStringLiteral("/PDF"));
        // Only PDFs matching the queue's name pattern and modified since started_ are removed.
        for (const QFileInfo& f : out.entryInfoList({QStringLiteral("Tizgen*.pdf")}, QDir::Files))
            if (f.lastModified() >= started_)
                QFile::remove(f.filePath());
    }
    dir_.reset();
}

QString TestPrinter::cups(const QString& program, const QStringList& args, int* rc) {
    QProcess p;
    p.setProcessEnvironment(cupsEnv());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // Waits up to 30 s; the merged output is read afterwards.
    p.waitForFinished(30000);
    if (rc)
        *rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

TestPrinter::Run TestPrinter::batch(const QStringList& args) {
    // The batch gets cupsEnv, so it talks to the private cupsd and not to any printer set for the
    // user.
    return runBatch(QStringLiteral(TIZGEN_BATCH), QStringList{QStringLiteral("--data"), data_} + args,
                    cupsEnv());
}

void TestPrinter::sentToQueue_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("byDefault");  // the queue is the default one, not named
    QTest::addColumn<QString>("said");
    QTest::newRow("print, named queue")
        << QStringList{"print", "--printer=" + kQueue} << false << u("1 sayfa");
    QTest::newRow("print, default queue") << QStringList{"print", "--printer"} << true << u("1 sayfa");
    QTest::newRow("labels, named queue")
        << QStringList{"labels", "--printer=" + kQueue} << false << u("etiket, 1 sayfa");
    QTest::newRow("labels, default queue")
        << QStringList{"labels", "--printer"} << true << u("etiket, 1 sayfa");
}

void TestPrinter::sentToQueue() {
    if (!noCups_.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no print system to print to: ") + noCups_));
    QFETCH(QStringList, args);
    QFETCH(bool, byDefault);
    QFETCH(QString, said);
    // Makes the test queue the server default; it stays the default for later rows.
    if (byDefault)
        cups(QStringLiteral("lpadmin"), {QStringLiteral("-d"), kQueue});
    const Run r = batch(args);
    QVERIFY2(r.rc == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(said), qPrintable(r.out));
    // The job number comes from the batch's own message, which names the queue.
    const QRegularExpression jobRe(u("“%1” yazıcısına gönderildi \\(iş (\\d+)\\)").arg(kQueue));
    const QRegularExpressionMatch m = jobRe.match(r.out);
    QVERIFY2(m.hasMatch(), qPrintable(r.out));
    const int job = m.captured(1).toInt();

    // the cups-pdf backend finishes the job; the document it was given holds the cards
    const QString jobName = kQueue + QLatin1Char('-') + QString::number(job);
    // Polls the list of completed jobs for up to 30 s; lpstat lists a job as queue name, dash and
    // job number.
    QTRY_VERIFY_WITH_TIMEOUT(cups(QStringLiteral("lpstat"), {QStringLiteral("-W"),
                                                             QStringLiteral("completed"),
                                                             QStringLiteral("-o"), kQueue})
                                 .contains(jobName),
                             30000);
    // With PreserveJobFiles the spool keeps the document as d, the job number padded to five
    // digits, then -001; for example, job 7 gives d00007-001.
    const QString doc =
        dir_->filePath(QStringLiteral("cups/spool/d%1-001").arg(job, 5, 10, QLatin1Char('0')));
    QVERIFY2(QFileInfo::exists(doc), qPrintable(doc));
    // The spooled document is read with pdftotext, so it must be a PDF.
    const QString text = runTool(QStringLiteral("pdftotext"), {doc, QStringLiteral("-")});
    QVERIFY2(text.contains(u("Ahmet Yılmaz")), qPrintable(text));
}

void TestPrinter::refused_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("setUp");  // an lpadmin/cupsreject step first, or empty
    QTest::addColumn<QString>("said");
    QTest::newRow("print, no such queue")
        << QStringList{"print", u("--printer=Yokböyle")} << "" << u("“Yokböyle” adlı bir yazıcı kuyruğu yok");
    QTest::newRow("labels, no such queue")
        << QStringList{"labels", u("--printer=Yokböyle")} << "" << u("“Yokböyle” adlı bir yazıcı kuyruğu yok");
    QTest::newRow("print, no default queue")
        << QStringList{"print", "--printer"} << "nodefault" << u("Varsayılan yazıcı yok");
    QTest::newRow("print, queue refuses jobs")
        << QStringList{"print", "--printer=" + kQueue} << "reject" << u("yazıcısı işi almadı");
    QTest::newRow("labels, queue refuses jobs")
        << QStringList{"labels", "--printer=" + kQueue} << "reject" << u("yazıcısı işi almadı");
    // A file and a printer given together must be refused.
    QTest::newRow("file and printer both")
        << QStringList{"print", "--printer", "rehber.pdf"} << "" << u("ikisi birden olmaz");
}

void TestPrinter::refused() {
    if (!noCups_.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no print system to print to: ") + noCups_));
    QFETCH(QStringList, args);
    QFETCH(QString, setUp);
    QFETCH(QString, said);
    // cupsreject keeps the queue but makes it refuse new jobs; cupsaccept below restores it.
    if (setUp == QLatin1String("reject"))
        cups(QStringLiteral("cupsreject"), {kQueue});
    if (setUp == QLatin1String("nodefault")) {
        // a queue named default and then removed leaves the server without a default
        cups(QStringLiteral("lpadmin"), {QStringLiteral("-p"), QStringLiteral("Gecici"),
                                         QStringLiteral("-v"), QStringLiteral("cups-pdf:/"),
                                         QStringLiteral("-P"), kPpd});
        cups(QStringLiteral("lpadmin"), {QStringLiteral("-d"), QStringLiteral("Gecici")});
        // The queue that was just made the default is removed, so the server has no default.
        cups(QStringLiteral("lpadmin"), {QStringLiteral("-x"), QStringLiteral("Gecici")});
    }
    // The job list before the run; it must be unchanged afterwards.
    const QString before = cups(QStringLiteral("lpstat"), {QStringLiteral("-W"),
                                                           QStringLiteral("all"),
                                                           QStringLiteral("-o")});
    const Run r = batch(args);
    // The queue is re-enabled before any check, because a failing check returns at once and would
    // otherwise leave it refusing jobs for later rows.
    cups(QStringLiteral("cupsaccept"), {kQueue});
    QCOMPARE(r.rc, 2);
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    // nothing reached a queue
    QCOMPARE(cups(QStringLiteral("lpstat"),
                  {QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o")}),
             before);
}

void TestPrinter::noPrintSystem_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("print") << QStringList{"print", "--printer"};
    // The named queue here shows that the missing server is reported even when a queue is named.
    QTest::newRow("labels") << QStringList{"labels", "--printer=" + kQueue};
}

void TestPrinter::noPrintSystem() {
    QFETCH(QStringList, args);
    // a print server that is not there: said so, nothing printed
    const QString real = socket_;
    // cupsEnv reads socket_ when batch builds the environment, so only this run sees the missing
    // socket.
    socket_ = dir_->filePath(QStringLiteral("yok.sock"));
    const Run r = batch(args);
    // Restored before the checks, so a failing check cannot leave later runs pointed at the
    // missing socket.
    socket_ = real;
    QCOMPARE(r.rc, 2);
    QVERIFY2(r.err.contains(u("Yazdırma sistemine (CUPS) ulaşılamadı")), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
}

QTEST_MAIN(TestPrinter)
#include "test_printer.moc"
