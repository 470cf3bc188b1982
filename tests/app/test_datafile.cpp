// The program and its data file: the one data folder of both programs wherever they start, one
// program per data folder, a book left beside the program offered to be moved, and a damaged
// file restored from the newest good backup on "Evet", left alone on "Hayır".
#include "app/bekle.h"
#include "app/singleinstance.h"
#include "app/tizgenapp.h"
#include "data/backup.h"
#include "data/database.h"
#include "data/datamodule.h"
#include "data/fileformat.h"
#include "dialogs/service.h"
#include "tests/support/access.h"
#include "tests/support/scripted.h"
#include "tests/support/smalldisk.h"
#include "tests/support/tempdb.h"

#include <QDir>
#include <QAccessible>
#include <algorithm>
#include <cmath>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QThread>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A book with the seed rows and `cards` cards of the user's.
void makeBook(const QString& folder, int cards) {
    QDir().mkpath(folder);
    data::Database db(folder);
    db.createMissingTables();
    for (int i = 0; i < cards; ++i)
        db.connection().exec(QStringLiteral("INSERT INTO Mustfirmadata (Isim) VALUES ('Kart %1')").arg(i));
}

/// A fresh home for a program started by a test: its own data, config and cache folders.
QProcessEnvironment freshHome(const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    for (const char* v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "TIZGEN_DATA"})
        env.remove(QString::fromLatin1(v));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

// What the conversion window showed: the step texts and bar values as they were drawn, and
// whether it was still up when a message came.
class ConversionWatch : public QObject {
public:
    QPointer<QWidget> window;
    QStringList steps;
    QList<int> values;
    int barEnd = -1;
    QString barName;
    QStringList unnamed;
    bool upAtMessage = false;

    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && o->objectName() == "DonusumPenceresi" && !window) {
            window = static_cast<QWidget*>(o);
            auto* bar = window->findChild<QProgressBar*>("DonusumBar");
            barEnd = bar ? bar->maximum() : -1;
            if (QAccessibleInterface* a = bar ? QAccessible::queryAccessibleInterface(bar) : nullptr)
                barName = a->text(QAccessible::Name);
        }
        if (e->type() == QEvent::Paint && window && o->parent() == window) {
            if (auto* label = qobject_cast<QLabel*>(o); label && label->objectName() == "AdimLbl" &&
                                                         (steps.isEmpty() || steps.last() != label->text()))
                steps << label->text();
            if (auto* bar = qobject_cast<QProgressBar*>(o))
                values << bar->value();
            if (unnamed.isEmpty() && values.size() == 3)
                unnamed = testsupport::unnamedControls(window);
        }
        return false;
    }
};

void writeRandom(const QString& path) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    for (int i = 0; i < 8192; ++i) f.putChar(char(QRandomGenerator::global()->bounded(256)));
}

}  // namespace

class TestDataFile : public QObject {
    Q_OBJECT
private slots:
    void programsStartedElsewhereUseOneFolder_data();
    void programsStartedElsewhereUseOneFolder();
    void oldBookBesideTheProgram_data();
    void oldBookBesideTheProgram();
    void secondStartHandsOverToTheFirst();
    void secondProgramStartEndsAtOnce();
    void damagedFileRestoredOnYes();
    void damagedFileLeftAloneOnNo();
    void startFinishesACutOffRestore();
    void fullDiskIsNoRunningProgram();
    void conversionShownInAWindow();
    void filesHandedOverWhileConvertingAreKept();
    void failedConversionToldWithoutItsWindow();
};

void TestDataFile::programsStartedElsewhereUseOneFolder_data() {
    QTest::addColumn<bool>("batch");
    QTest::addColumn<QString>("how");  // "", "env" (TIZGEN_DATA), "option" (--data), "xdg"
    QTest::addColumn<QString>("expected");  // the data folder, under the fresh home
    for (bool batch : {false, true}) {
        const char* p = batch ? "tizgen-batch, " : "tizgen, ";
        QTest::newRow(qPrintable(p + QString("nothing named")))
            << batch << "" << ".local/share/tizgen";
        QTest::newRow(qPrintable(p + QString("XDG_DATA_HOME"))) << batch << "xdg" << "xdg/tizgen";
        QTest::newRow(qPrintable(p + QString("TIZGEN_DATA"))) << batch << "env" << "ofis";
        QTest::newRow(qPrintable(p + QString("--data"))) << batch << "option" << "başka";
    }
}

void TestDataFile::programsStartedElsewhereUseOneFolder() {
    QFETCH(bool, batch);
    QFETCH(QString, how);
    QFETCH(QString, expected);
    QTemporaryDir home;
    const QString h = home.path();
    // started from a folder that holds a book of its own, as a timer job once was
    const QString elsewhere = h + "/iş";
    makeBook(elsewhere, 0);
    const QByteArray before = [&] { QFile f(elsewhere + "/ANA.db"); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    QProcessEnvironment env = freshHome(h);
    QStringList args;
    if (how == "xdg")
        env.insert("XDG_DATA_HOME", h + "/xdg");
    if (how == "env")
        env.insert("TIZGEN_DATA", h + "/ofis");
    if (how == "option")
        args << "--data" << "../başka";  // read from the current folder
    const QString folder = h + "/" + expected;

    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(elsewhere);
    if (batch) {
        QFile csv(h + "/kart.csv");
        QVERIFY(csv.open(QIODevice::WriteOnly));
        csv.write("Isim,Telefon\nAyşe Yılmaz,0312 444 55 66\n");
        csv.close();
        p.start(TIZGEN_BATCH, args + QStringList{"import", csv.fileName()});
        QVERIFY(p.waitForFinished(30000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(p.exitCode() == 0, qPrintable(err));
        QCOMPARE(data::cardCount(folder + "/ANA.db"), 6);
        // without a folder named, the job is told that the book here is not the one used
        QCOMPARE(err.contains(QString::fromUtf8("Bu klasördeki ANA.db kullanılmıyor; veri klasörü: ") + folder),
                 how.isEmpty() || how == "xdg");
    } else {
        p.start(TIZGEN_APP, args);
        QVERIFY(p.waitForStarted());
        // the program makes its book in the data folder, then waits for the user
        QTRY_VERIFY_WITH_TIMEOUT(data::cardCount(folder + "/ANA.db") > 0, 20000);
        p.kill();
        p.waitForFinished(5000);
    }
    const QByteArray after = [&] { QFile f(elsewhere + "/ANA.db"); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    QVERIFY(before == after);
    QCOMPARE(QDir(elsewhere).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList{"ANA.db"});
}

void TestDataFile::oldBookBesideTheProgram_data() {
    QTest::addColumn<int>("oldCards");   // the user's cards in the old book; -1 for no book
    QTest::addColumn<int>("dataCards");  // the user's cards in the data folder's; -1 for none
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("moved");
    QTest::newRow("no book in the data folder, Evet") << 3 << -1 << int(dialogs::Yes) << true << true;
    QTest::newRow("only the seed rows there, Evet") << 3 << 0 << int(dialogs::Yes) << true << true;
    QTest::newRow("Hayır leaves both") << 3 << 0 << int(dialogs::No) << true << false;
    QTest::newRow("the data folder has cards: nothing asked") << 3 << 1 << int(dialogs::Yes) << false << false;
    QTest::newRow("old book of seed rows only: nothing asked") << 0 << -1 << int(dialogs::Yes) << false << false;
    QTest::newRow("no old book") << -1 << -1 << int(dialogs::Yes) << false << false;
}

void TestDataFile::oldBookBesideTheProgram() {
    QFETCH(int, oldCards);
    QFETCH(int, dataCards);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, moved);
    QTemporaryDir dir;
    const QString program = dir.filePath("program"), folder = dir.filePath("veri/tizgen");
    QDir().mkpath(program);
    if (oldCards >= 0)
        makeBook(program, oldCards);
    if (dataCards >= 0)
        makeBook(folder, dataCards);
    testsupport::ScriptedDialogs dlg;
    dlg.answers << dialogs::Button(answer);
    QCOMPARE(offerOldBook(program, folder), moved);
    QCOMPARE(dlg.messages.size(), asked ? 1 : 0);
    if (asked) {
        const QString q = dlg.texts_shown().at(0);
        QVERIFY2(q.contains(program + "/ANA.db (3 kart)") && q.contains(folder), qPrintable(q));
    }
    if (moved) {
        QCOMPARE(data::cardCount(folder + "/ANA.db"), 5 + oldCards);
        // kept where it was under another name, so it is not offered again
        QVERIFY(!QFile::exists(program + "/ANA.db"));
        QCOMPARE(QDir(program).entryList({"ANA.db.tasindi-*"}).size(), 1);
        QCOMPARE(QDir(folder).entryList({"ANA.db.bos-*"}).size(), dataCards >= 0 ? 1 : 0);
        QVERIFY(!offerOldBook(program, folder));
    } else {
        if (oldCards >= 0)
            QCOMPARE(data::cardCount(program + "/ANA.db"), 5 + oldCards);
        QCOMPARE(data::cardCount(folder + "/ANA.db"), dataCards >= 0 ? 5 + dataCards : -1);
    }
}

void TestDataFile::secondStartHandsOverToTheFirst() {
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    QVERIFY(first.claim());
    QSignalSpy raised(&first, &SingleInstance::activationRequested);
    QSignalSpy files(&first, &SingleInstance::filesReceived);

    // the second start runs in its own thread here, as a second program would; it hands over
    // the files it was given, named from its own folder
    bool claimed = true, handed = false;
    const QString odd = QString::fromUtf8("/tmp/yeni\nsatır %20 kişiler.vcf");
    QThread* other = QThread::create([&] {
        SingleInstance second(dir.path());
        claimed = second.claim();
        handed = !claimed && second.handOver({"rehber.vcf", odd});
    });
    other->start();
    QTRY_VERIFY_WITH_TIMEOUT(other->isFinished(), 10000);
    delete other;
    QVERIFY(!claimed);
    QVERIFY(handed);
    QCOMPARE(raised.count(), 1);
    QCOMPARE(files.count(), 1);
    QCOMPARE(files.at(0).at(0).toStringList(), QStringList({QDir::current().filePath("rehber.vcf"), odd}));

    // another folder is another program
    QTemporaryDir elsewhere;
    SingleInstance third(elsewhere.path());
    QVERIFY(third.claim());
}

void TestDataFile::secondProgramStartEndsAtOnce() {
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    QVERIFY(first.claim());
    QSignalSpy raised(&first, &SingleInstance::activationRequested);
    QTemporaryDir home;
    QProcess second;
    second.setProcessEnvironment(freshHome(home.path()));
    second.start(TIZGEN_APP, {"--data", dir.path()});
    QTRY_COMPARE_WITH_TIMEOUT(raised.count(), 1, 20000);
    if (second.state() != QProcess::NotRunning)
        QVERIFY2(second.waitForFinished(10000), second.readAllStandardError().constData());
    QCOMPARE(second.exitCode(), 0);
    // the second start opened nothing: no data file was made in the folder
    QVERIFY(!QFileInfo::exists(QDir(dir.path()).filePath("ANA.db")));
}

void TestDataFile::damagedFileRestoredOnYes() {
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath("ANA.db");
    {
        data::Database db(dir.path());
        db.createMissingTables();
        db.connection().exec("INSERT INTO Mustfirmadata (Isim) VALUES ('Yedekteki Kart')");
        QCOMPARE(data::backupTo(db.connection().handle(),
                                QDir(data::backupFolder(dir.path())).filePath(data::dailyBackupName(QDate(2026, 12, 10)))),
                 QString());
    }
    // a newer empty copy and an older damaged one are passed over for the newest good one
    writeRandom(QDir(data::backupFolder(dir.path())).filePath(data::dailyBackupName(QDate(2026, 12, 11))));
    QFile(QDir(data::backupFolder(dir.path())).filePath(data::dailyBackupName(QDate(2026, 12, 12))))
        .open(QIODevice::WriteOnly);
    writeRandom(file);

    testsupport::ScriptedDialogs dlg;
    dlg.answers << dialogs::Yes;
    QObject owner;
    TDMKuvPro* dm = openDataModule(dir.path(), &owner);
    QVERIFY(dm);
    QCOMPARE(dlg.messages.size(), 1);
    const QString q = dlg.texts_shown().at(0);
    QVERIFY2(q.contains("bozuk ya da bir Tizgen veri dosyası değil"), qPrintable(q));
    QVERIFY2(q.contains(QString::fromUtf8("10 Aralık 2026 tarihli yedek (6 kart)")), qPrintable(q));
    QCOMPARE(data::cardCount(file), 6);
    QCOMPARE(QDir(dir.path()).entryList({"ANA.db.bozuk-*"}, QDir::Files).size(), 1);
}

void TestDataFile::damagedFileLeftAloneOnNo() {
    QTemporaryDir dir;
    {
        data::Database db(dir.path());
        db.createMissingTables();
        QCOMPARE(data::backupTo(db.connection().handle(),
                                QDir(data::backupFolder(dir.path())).filePath(data::dailyBackupName(QDate(2026, 12, 10)))),
                 QString());
    }
    const QString file = QDir(dir.path()).filePath("ANA.db");
    writeRandom(file);
    const QByteArray before = [&] { QFile f(file); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    testsupport::ScriptedDialogs dlg;
    dlg.answers << dialogs::No;
    QObject owner;
    QVERIFY(!openDataModule(dir.path(), &owner));
    const QByteArray after = [&] { QFile f(file); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    QVERIFY(before == after);
    QCOMPARE(QDir(dir.path()).entryList({"ANA.db.*"}, QDir::Files).size(), 0);
}

void TestDataFile::startFinishesACutOffRestore() {
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath("ANA.db");
    QTemporaryDir out;
    const QString copy = QDir(out.path()).filePath("el.db");
    {
        data::Database db(dir.path());
        db.createMissingTables();
        db.connection().exec("INSERT INTO Mustfirmadata (Isim) VALUES ('Yedekteki Kart')");
        QCOMPARE(data::backupTo(db.connection().handle(), copy), QString());
        db.connection().exec("INSERT INTO Mustfirmadata (Isim) VALUES ('Sonraki Kart')");
    }
    // a restore cut off after the data file was moved aside: no ANA.db in the folder
    const pid_t pid = fork();
    if (pid == 0) {
        qputenv("TIZGEN_FAIL_AT", "restore:aside");
        data::restoreBackup(dir.path(), copy);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    QCOMPARE(WEXITSTATUS(status), 86);
    QVERIFY(!QFileInfo::exists(file));

    // the start finishes it and says so, instead of making a new data file with the seed rows
    testsupport::ScriptedDialogs dlg;
    QObject owner;
    QVERIFY(openDataModule(dir.path(), &owner));
    QCOMPARE(dlg.messages.size(), 1);
    QVERIFY2(dlg.texts_shown().at(0).contains(QString::fromUtf8("geri yükleme tamamlandı")),
             qPrintable(dlg.texts_shown().at(0)));
    QCOMPARE(data::cardCount(file), 6);
    const QStringList aside = QDir(dir.path()).entryList({"ANA.db.onceki-*"}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(data::cardCount(QDir(dir.path()).filePath(aside[0])), 7);
}

void TestDataFile::fullDiskIsNoRunningProgram() {
    testsupport::SmallDisk disk("1m");
    if (!disk.mounted())
        QSKIP(qPrintable(disk.why()));
    const QString folder = QDir(disk.path()).filePath("veri");
    QVERIFY(QDir().mkpath(folder));
    disk.fill();
    SingleInstance start(folder);
    QVERIFY(!start.claim());
    QVERIFY2(start.problem().contains("Disk dolu") && start.problem().contains(folder),
             qPrintable(start.problem()));
    // a folder held by a running program is no problem of the disk
    QTemporaryDir other;
    SingleInstance first(other.path());
    QVERIFY(first.claim());
    SingleInstance second(other.path());
    QVERIFY(!second.claim());
    QCOMPARE(second.problem(), QString());
}

// A book of an older format opened by the program: a window shows each step of its
// conversion while the work runs, the bar drawn on its way to the end; the window is gone
// before the message that tells of the conversion, and the book is of the current format.
void TestDataFile::conversionShownInAWindow() {
    QTemporaryDir dir;
    {
        data::Database db(dir.path());
        db.createMissingTables();
        db.connection().exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
                             "INSERT INTO Mustfirmadata (Isim, Semt, MF) SELECT 'Kişi ' || i, 'Kızılay', 'M' FROM n");
    }
    testsupport::makeOlderFile(dir.path(), 1);

    ConversionWatch watch;
    qApp->installEventFilter(&watch);
    testsupport::ScriptedDialogs dlg;
    dlg.onMessage = [&](const dialogs::Message&) { watch.upAtMessage = watch.window && watch.window->isVisible(); };
    data::setNoticeHandler([](const QString& text) { dialogs::inform(QString::fromUtf8("Veri dosyası"), text); });
    QObject owner;
    TDMKuvPro* dm = openDataModule(dir.path(), &owner);
    data::setNoticeHandler(nullptr);
    qApp->removeEventFilter(&watch);
    QVERIFY(dm);
    QCOMPARE(dm->Tizgen().fileFormat(), data::currentFileFormat());

    QVERIFY(watch.window.isNull());  // gone with the opening
    QCOMPARE(watch.barName, QString::fromUtf8("Veri dosyası yeni biçime çevriliyor"));
    QVERIFY2(watch.unnamed.isEmpty(), qPrintable(watch.unnamed.join('\n')));
    // every step drawn in its order, between the copy kept and the file written
    QStringList expected{QString::fromUtf8("Adım 1 / 7: dosyanın önceki hâli yedekler klasörüne kopyalanıyor")};
    int n = 2;
    for (const data::FormatStep& s : data::formatSteps())
        if (s.version > 1 && s.run)
            expected << QString::fromUtf8("Adım %1 / 7: %2").arg(n++).arg(QString::fromUtf8(s.what));
    expected << QString::fromUtf8("Adım 7 / 7: dosya yazılıyor");
    QCOMPARE(watch.steps, expected);
    // the bar drawn on its way, never back, at its end last, and within a step as well as
    // between them (the long steps are drawn by the share of their cards done)
    QVERIFY(std::is_sorted(watch.values.begin(), watch.values.end()));
    QCOMPARE(watch.values.last(), watch.barEnd);
    QVERIFY(std::any_of(watch.values.begin(), watch.values.end(), [&](int v) {
        const double parts = v * 7.0 / watch.barEnd;
        return std::abs(parts - std::round(parts)) > 0.05;
    }));
    // then the message of the conversion, the window no longer over it
    QCOMPARE(dlg.messages.size(), 1);
    QVERIFY2(dlg.texts_shown().at(0).contains(QString::fromUtf8("biçim 1 → %1").arg(data::currentFileFormat())),
             qPrintable(dlg.texts_shown().at(0)));
    QVERIFY(!watch.upAtMessage);
}

// A second start while the first converts its book is answered (the conversion lets the
// program's messages through) and its files wait for the card window, which is not up yet.
void TestDataFile::filesHandedOverWhileConvertingAreKept() {
    QTemporaryDir dir;
    {
        data::Database db(dir.path());
        db.createMissingTables();
    }
    testsupport::makeOlderFile(dir.path(), 1);
    SingleInstance first(dir.path());
    QVERIFY(first.claim());
    connect(&first, &SingleInstance::filesReceived, &openHandedFiles);
    std::unique_ptr<TBekle> start(Bekle = new TBekle);
    bool handed = false;
    std::unique_ptr<QThread> second(QThread::create([&] {
        SingleInstance other(dir.path());
        handed = !other.claim() && other.handOver({"/tmp/rehber.vcf"});
    }));
    second->start();
    QObject owner;
    QVERIFY(openDataModule(dir.path(), &owner));
    QTRY_VERIFY_WITH_TIMEOUT(second->isFinished(), 10000);
    QVERIFY(handed);
    QCOMPARE(Bekle->filesOnStart(), QStringList{"/tmp/rehber.vcf"});
    Bekle = nullptr;
}

// A conversion that cannot be done (here: no room for the copy of the file as it was) is told
// with the window gone, and the book is left of its old format.
void TestDataFile::failedConversionToldWithoutItsWindow() {
    QTemporaryDir dir;
    {
        data::Database db(dir.path());
        db.createMissingTables();
    }
    testsupport::makeOlderFile(dir.path(), 4);
    {
        QFile blocker(data::backupFolder(dir.path()));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    ConversionWatch watch;
    qApp->installEventFilter(&watch);
    testsupport::ScriptedDialogs dlg;
    dlg.onMessage = [&](const dialogs::Message&) { watch.upAtMessage = watch.window && watch.window->isVisible(); };
    QObject owner;
    QVERIFY(!openDataModule(dir.path(), &owner));
    qApp->removeEventFilter(&watch);
    QVERIFY(!watch.steps.isEmpty());  // it had begun
    QCOMPARE(dlg.messages.size(), 1);
    QVERIFY2(dlg.texts_shown().at(0).contains(QString::fromUtf8("yedek alınamadı")), qPrintable(dlg.texts_shown().at(0)));
    QVERIFY(!watch.upAtMessage);
    sqlite3* h = nullptr;
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(dir.path() + "/ANA.db").constData(), &h, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "SELECT Deger FROM VeriBilgisi WHERE Ad='BicimSurumu'", -1, &st, nullptr);
    QCOMPARE(sqlite3_step(st), SQLITE_ROW);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))), QByteArray("4"));
    sqlite3_finalize(st);
    sqlite3_close(h);
}

QTEST_MAIN(TestDataFile)
#include "test_datafile.moc"
