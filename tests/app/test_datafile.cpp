// The program and its data file: one program per data folder, and a damaged file restored from
// the newest good backup on "Evet", left alone on "Hayır".
#include "app/singleinstance.h"
#include "app/tizgenapp.h"
#include "data/backup.h"
#include "data/database.h"
#include "data/datamodule.h"
#include "tests/support/scripted.h"
#include "tests/support/smalldisk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void writeRandom(const QString& path) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    for (int i = 0; i < 8192; ++i) f.putChar(char(QRandomGenerator::global()->bounded(256)));
}

}  // namespace

class TestDataFile : public QObject {
    Q_OBJECT
private slots:
    void secondStartHandsOverToTheFirst();
    void secondProgramStartEndsAtOnce();
    void damagedFileRestoredOnYes();
    void damagedFileLeftAloneOnNo();
    void startFinishesACutOffRestore();
    void fullDiskIsNoRunningProgram();
};

void TestDataFile::secondStartHandsOverToTheFirst() {
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    QVERIFY(first.claim());
    QSignalSpy raised(&first, &SingleInstance::activationRequested);

    // the second start runs in its own thread here, as a second program would
    bool claimed = true, handed = false;
    QThread* other = QThread::create([&] {
        SingleInstance second(dir.path());
        claimed = second.claim();
        handed = !claimed && second.handOver();
    });
    other->start();
    QTRY_VERIFY_WITH_TIMEOUT(other->isFinished(), 10000);
    delete other;
    QVERIFY(!claimed);
    QVERIFY(handed);
    QCOMPARE(raised.count(), 1);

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
    QProcess second;
    second.setWorkingDirectory(dir.path());
    second.start(TIZGEN_APP, {});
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

QTEST_MAIN(TestDataFile)
#include "test_datafile.moc"
