// tizgen-batch on the data file: check, sql, backup and restore, and a writing command that
// refuses a damaged file.
#include "data/backup.h"
#include "data/database.h"
#include "tests/support/tempdb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>
#include <csignal>

namespace {

struct Run {
    int code = -1;
    QString out, err;
};

Run batchRun(const QString& folder, const QStringList& args) {
    QProcess p;
    p.start(TIZGEN_BATCH, QStringList{"--data", folder} + args);
    p.waitForFinished(60000);
    return Run{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
               QString::fromUtf8(p.readAllStandardError())};
}

void addCards(data::Connection& c, int n) {
    c.exec(QStringLiteral("WITH RECURSIVE s(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM s WHERE x<%1) "
                          "INSERT INTO Mustfirmadata (Isim, Telefon, MF) "
                          "SELECT 'Kişi ' || x, '0312 ' || x, 'M' FROM s")
               .arg(n));
}

void scribble(const QString& path) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const qint64 pages = f.size() / 4096;
    for (int i = 0; i < 5; ++i) {
        QByteArray junk(4096, '\0');
        for (char& ch : junk) ch = char(QRandomGenerator::global()->bounded(256));
        f.seek((pages / 2 + i) * 4096);
        f.write(junk);
    }
}

}  // namespace

class TestFileCommands : public QObject {
    Q_OBJECT
private slots:
    void checkAndSqlOnAGoodFile();
    void damagedFileIsReportedAndNeverWritten();
    void sqlRefusesWrites();
    void backupAndRestoreByHand();
    void killedBackupLeavesTheFileWhole();
};

void TestFileCommands::checkAndSqlOnAGoodFile() {
    testsupport::TempDb t;
    addCards(t.db().connection(), 20);
    Run r = batchRun(t.folder(), {"check"});
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.contains(QString::fromUtf8("sağlam (25 kart)")), qPrintable(r.out));
    // the Turkish order is there, which the plain shell lacks
    r = batchRun(t.folder(), {"sql", "SELECT Isim FROM Mustfirmadata WHERE MF='M' ORDER BY Isim LIMIT 3"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QString::fromUtf8("Isim\nKişi 1\nKişi 10\nKişi 11\n"));
    r = batchRun(t.folder(), {"sql", "SELECT 'a,b', 'say \"x\"'"});
    QCOMPARE(r.out.section('\n', 1, 1), QString::fromUtf8("\"a,b\",\"say \"\"x\"\"\""));
}

void TestFileCommands::damagedFileIsReportedAndNeverWritten() {
    testsupport::TempDb t;
    addCards(t.db().connection(), 3000);
    const QString file = QDir(t.folder()).filePath("ANA.db");
    t.reopen();
    scribble(file);
    const QByteArray before = [&] { QFile f(file); f.open(QIODevice::ReadOnly); return f.readAll(); }();

    Run r = batchRun(t.folder(), {"check"});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.out.contains("bozuk"), qPrintable(r.out));

    QTemporaryDir csvDir;
    const QString csv = QDir(csvDir.path()).filePath("a.csv");
    {
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Isim\nYeni Kart\n");
    }
    r = batchRun(t.folder(), {"import", csv});
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains(QString::fromUtf8("bozuk; hiçbir şey değiştirilmedi")), qPrintable(r.err));
    const QByteArray after = [&] { QFile f(file); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    QVERIFY(before == after);
}

void TestFileCommands::sqlRefusesWrites() {
    testsupport::TempDb t;
    for (const char* sql : {"DELETE FROM Mustfirmadata", "SELECT 1; DELETE FROM Mustfirmadata",
                            "DROP TABLE Etiket"}) {
        const Run r = batchRun(t.folder(), {"sql", sql});
        QCOMPARE(r.code, 2);
    }
    QCOMPARE(data::cardCount(QDir(t.folder()).filePath("ANA.db")), 5);
}

void TestFileCommands::backupAndRestoreByHand() {
    testsupport::TempDb t;
    addCards(t.db().connection(), 5);
    QTemporaryDir out;
    const QString copy = QDir(out.path()).filePath("el.db");
    QCOMPARE(batchRun(t.folder(), {"backup", copy}).code, 0);
    addCards(t.db().connection(), 5);
    QCOMPARE(batchRun(t.folder(), {"restore", copy}).code, 0);
    const QString file = QDir(t.folder()).filePath("ANA.db");
    QCOMPARE(data::cardCount(file), 10);
    const QStringList aside = QDir(t.folder()).entryList({"ANA.db.onceki-*"}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(data::cardCount(QDir(t.folder()).filePath(aside[0])), 15);
    // a file that is no backup is refused
    QFile junk(QDir(out.path()).filePath("junk.db"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(5000, 'x'));
    junk.close();
    const Run r = batchRun(t.folder(), {"restore", junk.fileName()});
    QCOMPARE(r.code, 2);
    QCOMPARE(data::cardCount(file), 10);
}

void TestFileCommands::killedBackupLeavesTheFileWhole() {
    testsupport::TempDb t;
    addCards(t.db().connection(), 60000);
    t.reopen();
    const QString file = QDir(t.folder()).filePath("ANA.db");
    QTemporaryDir out;
    const QString copy = QDir(out.path()).filePath("el.db");
    for (int delay : {5, 30, 80}) {
        QProcess p;
        p.start(TIZGEN_BATCH, QStringList{"--data", t.folder(), "backup", copy});
        QVERIFY(p.waitForStarted());
        QThread::msleep(delay);
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished();
        QCOMPARE(data::checkFile(file, true), QString());
        // the copy is there whole, or not at all
        if (QFileInfo::exists(copy))
            QCOMPARE(data::checkFile(copy), QString());
        QFile::remove(copy);
    }
}

QTEST_GUILESS_MAIN(TestFileCommands)
#include "test_filecommands.moc"
