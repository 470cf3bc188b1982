// tizgen-batch on the data file: check, sql, backup and restore, and a writing command that
// refuses a damaged file.
#include "data/backup.h"
#include "data/database.h"
#include "tests/support/smalldisk.h"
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

// Runs a command; failAt names the step at which it is to stop as if killed.
Run batchRun(const QString& folder, const QStringList& args, const QString& failAt = QString()) {
    QProcess p;
    // Only when a step is named is the environment replaced; otherwise the child inherits the
    // test's environment unchanged.
    if (!failAt.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The tool stops at the step named in TIZGEN_FAIL_AT, and the tests that name one expect
        // exit code 86, as cutImportOff does with "import:writing".
        env.insert("TIZGEN_FAIL_AT", failAt);
        p.setProcessEnvironment(env);
    }
    // Every run puts --data and the folder before the command and its arguments.
    p.start(TIZGEN_BATCH, QStringList{"--data", folder} + args);
    p.waitForFinished(60000);
    return Run{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
               QString::fromUtf8(p.readAllStandardError())};
}

// One statement inserts n cards through a recursive counter, named 'Kişi 1' to 'Kişi n', with
// phone '0312 x' and MF 'M'. For example, n of 20 adds 20 rows.
void addCards(data::Connection& c, int n) {
    c.exec(QStringLiteral("WITH RECURSIVE s(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM s WHERE x<%1) "
                          "INSERT INTO Mustfirmadata (Isim, Telefon, MF) "
                          "SELECT 'Kişi ' || x, '0312 ' || x, 'M' FROM s")
               .arg(n));
}

// The whole file is read into memory, so tests can compare it before and after a command to show
// that nothing was written.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Overwrites five consecutive 4096-byte pages with random bytes, starting at the middle page. For
// a 100-page file that is pages 50 to 54, from offset 204800.
void scribble(const QString& path) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    // Only whole 4096-byte pages are counted; a partial last page is dropped by the integer
    // division.
    const qint64 pages = f.size() / 4096;
    for (int i = 0; i < 5; ++i) {
        QByteArray junk(4096, '\0');
        for (char& ch : junk) ch = char(QRandomGenerator::global()->bounded(256));
        f.seek((pages / 2 + i) * 4096);
        f.write(junk);
    }
}

// A data folder of the seed rows and n cards more, closed.
void makeData(const QString& folder, int n) {
    // The Database is local, so it is closed on return and the tool later opens a file nobody else
    // holds.
    data::Database db(folder);
    // The seed rows come from here: the tests expect 5 of them, so makeData with 20 checks as 25
    // cards.
    db.createMissingTables();
    addCards(db.connection(), n);
}

// An import of a few thousand cards cut off while it writes: the data file is left with a hot
// journal beside it, as after a crash.
void cutImportOff(const QString& folder) {
    // The CSV sits in its own temporary folder, which is removed on return, so only the data
    // folder and its journal remain.
    QTemporaryDir csvDir;
    const QString csv = QDir(csvDir.path()).filePath("kartlar.csv");
    {
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Isim,Telefon\n");
        // Writes 3000 rows under the header, "Gelen 0,0212 0" through "Gelen 2999,0212 2999".
        for (int i = 0; i < 3000; ++i) f.write(QStringLiteral("Gelen %1,0212 %1\n").arg(i).toUtf8());
    }
    const Run r = batchRun(folder, {"import", csv}, "import:writing");
    // The tool exits with 86 when it stops at the step named in the environment.
    QCOMPARE(r.code, 86);
    // A non-empty journal shows that the write stopped inside a transaction. The callers then
    // require the next command to roll it back.
    QVERIFY(QFileInfo(QDir(folder).filePath("ANA.db-journal")).size() > 0);
}

// Lists files matching the import and restore working-file patterns; after the folder is recovered
// this must be empty.
QStringList leftovers(const QString& folder) {
    return QDir(folder).entryList({"*.geliyor", "*.geri-yukleniyor*"}, QDir::Files);
}

}  // namespace

// Each slot runs tizgen-batch as a separate process on a fresh temporary folder, so no state
// carries from one test to the next.
class TestFileCommands : public QObject {
    Q_OBJECT
private slots:
    void checkAndSqlOnAGoodFile();
    void damagedFileIsReportedAndNeverWritten();
    void sqlRefusesWrites();
    void backupAndRestoreByHand();
    void killedBackupLeavesTheFileWhole();
    void cutOffWriteIsNoDamage_data();
    void cutOffWriteIsNoDamage();
    void restoreCutOffAtEachStep_data();
    void restoreCutOffAtEachStep();
    void restoreTakesOnlyOurBackups_data();
    void restoreTakesOnlyOurBackups();
    void fullDiskIsCalledFull();
};

void TestFileCommands::checkAndSqlOnAGoodFile() {
    testsupport::TempDb t;
    // TempDb starts with five cards, so adding 20 gives the 25 that check reports.
    addCards(t.db().connection(), 20);
    Run r = batchRun(t.folder(), {"check"});
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.contains(QString::fromUtf8("sağlam (25 kart)")), qPrintable(r.out));
    // the Turkish order is there, which the plain shell lacks
    r = batchRun(t.folder(), {"sql", "SELECT Isim FROM Mustfirmadata WHERE MF='M' ORDER BY Isim LIMIT 3"});
    QCOMPARE(r.code, 0);
    // The sql command prints CSV: a header line with the column names, then one line per row.
    QCOMPARE(r.out, QString::fromUtf8("Isim\nKişi 1\nKişi 10\nKişi 11\n"));
    r = batchRun(t.folder(), {"sql", "SELECT 'a,b', 'say \"x\"'"});
    // A field containing a comma or a quote is wrapped in quotes, and inner quotes are doubled.
    // Section 1 is the first data row after the header.
    QCOMPARE(r.out.section('\n', 1, 1), QString::fromUtf8("\"a,b\",\"say \"\"x\"\"\""));
}

void TestFileCommands::damagedFileIsReportedAndNeverWritten() {
    testsupport::TempDb t;
    addCards(t.db().connection(), 3000);
    const QString file = QDir(t.folder()).filePath("ANA.db");
    t.reopen();
    scribble(file);
    const QByteArray before = bytesOf(file);

    Run r = batchRun(t.folder(), {"check"});
    // check reports a damaged file with exit code 1, while a refused command exits with 2.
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
    // A writing command is refused before it touches the damaged file, and the byte comparison
    // below proves it.
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains(QString::fromUtf8("bozuk; hiçbir şey değiştirilmedi")), qPrintable(r.err));
    const QByteArray after = bytesOf(file);
    QVERIFY(before == after);
}

void TestFileCommands::sqlRefusesWrites() {
    testsupport::TempDb t;
    // The second statement hides a write behind a read. Each of the three must be refused with
    // exit code 2.
    for (const char* sql : {"DELETE FROM Mustfirmadata", "SELECT 1; DELETE FROM Mustfirmadata",
                            "DROP TABLE Etiket"}) {
        const Run r = batchRun(t.folder(), {"sql", sql});
        QCOMPARE(r.code, 2);
    }
    // Still 5 cards, the seed rows alone, so none of the statements ran.
    QCOMPARE(data::cardCount(QDir(t.folder()).filePath("ANA.db")), 5);
}

void TestFileCommands::backupAndRestoreByHand() {
    testsupport::TempDb t;
    addCards(t.db().connection(), 5);
    QTemporaryDir out;
    const QString copy = QDir(out.path()).filePath("el.db");
    // The backup is taken at 10 cards: the 5 seed rows plus 5 added.
    QCOMPARE(batchRun(t.folder(), {"backup", copy}).code, 0);
    addCards(t.db().connection(), 5);
    // After 5 more are added the file holds 15; the restore brings back 10 and keeps the replaced
    // file as ANA.db.onceki-*.
    QCOMPARE(batchRun(t.folder(), {"restore", copy}).code, 0);
    const QString file = QDir(t.folder()).filePath("ANA.db");
    QCOMPARE(data::cardCount(file), 10);
    const QStringList aside = QDir(t.folder()).entryList({"ANA.db.onceki-*"}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(data::cardCount(QDir(t.folder()).filePath(aside[0])), 15);
    // a file that is no backup is refused
    QFile junk(QDir(out.path()).filePath("junk.db"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    // 5000 bytes of 'x' are no database, so the restore must exit with 2 and leave the 10 cards in
    // place.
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
    // Each pass kills the backup at a different delay after start, so it is stopped at different
    // points of the copy.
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
        // The copy is removed so the next delay starts without one.
        QFile::remove(copy);
    }
}

void TestFileCommands::cutOffWriteIsNoDamage_data() {
    QTest::addColumn<QStringList>("command");
    QTest::newRow("check") << QStringList{"check"};
    QTest::newRow("sql") << QStringList{"sql", "SELECT count(*) FROM Mustfirmadata"};
    // The target path for backup is appended in the test body, because it is a temporary path made
    // there.
    QTest::newRow("backup") << QStringList{"backup"};
}

void TestFileCommands::cutOffWriteIsNoDamage() {
    QFETCH(QStringList, command);
    QTemporaryDir dir;
    makeData(dir.path(), 20);
    cutImportOff(dir.path());
    QTemporaryDir out;
    const QString copy = QDir(out.path()).filePath("el.db");
    if (command == QStringList{"backup"})
        command << copy;
    const Run r = batchRun(dir.path(), command);
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QVERIFY2(!(r.out + r.err).contains("bozuk"), qPrintable(r.out + r.err));
    // the cut-off import is rolled back: the file holds what it held before it
    if (command[0] == "check")
        QVERIFY2(r.out.contains(QString::fromUtf8("sağlam (25 kart)")), qPrintable(r.out));
    else if (command[0] == "sql")
        QCOMPARE(r.out, QString("count(*)\n25\n"));
    else
        QCOMPARE(data::cardCount(copy), 25);
    // Whichever command runs first empties the hot journal, even one that only reads, such as
    // check or sql.
    QVERIFY(QFileInfo(QDir(dir.path()).filePath("ANA.db-journal")).size() == 0);
    QCOMPARE(data::checkFile(QDir(dir.path()).filePath("ANA.db"), true), QString());
}

void TestFileCommands::restoreCutOffAtEachStep_data() {
    // The columns are the step at which the restore is killed, whether the next command completes
    // the restore (true) or undoes it, and whether ANA.db exists right after the kill.
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("finished");
    QTest::addColumn<bool>("fileThere");
    QTest::newRow("while copying") << "restore:copying" << false << true;
    QTest::newRow("steps noted") << "restore:noted" << false << true;
    QTest::newRow("file moved aside") << "restore:aside" << true << false;
    QTest::newRow("journal moved aside") << "restore:journal" << true << false;
    QTest::newRow("backup in place") << "restore:placed" << true << true;
}

void TestFileCommands::restoreCutOffAtEachStep() {
    QFETCH(QString, step);
    QFETCH(bool, finished);
    QFETCH(bool, fileThere);
    QTemporaryDir dir;
    // The folder holds 3005 cards when backed up, then 3105 after 100 more are added; the cut
    // import only leaves a journal.
    makeData(dir.path(), 3000);
    QTemporaryDir out;
    const QString copy = QDir(out.path()).filePath("el.db");
    QCOMPARE(batchRun(dir.path(), {"backup", copy}).code, 0);
    {
        data::Database db(dir.path());
        addCards(db.connection(), 100);
    }
    // the data file also carries the journal of a cut-off write, which is its own
    cutImportOff(dir.path());
    const QString file = QDir(dir.path()).filePath("ANA.db");

    Run r = batchRun(dir.path(), {"restore", copy}, step);
    // Each named step stops the restore with exit code 86.
    QCOMPARE(r.code, 86);
    QCOMPARE(QFileInfo::exists(file), fileThere);

    // the next command, whatever it is, puts the folder right first and says so
    r = batchRun(dir.path(), {"check"});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QVERIFY2(r.err.contains(finished ? "Yarım kalmış bir geri yükleme tamamlandı"
                                     : "Yarım kalmış bir geri yükleme geri alındı"),
             qPrintable(r.err));
    // A completed restore shows the backup's 3005 cards. An undone restore shows the original
    // 3105, with the cut import rolled back.
    QVERIFY2(r.out.contains(QString::fromUtf8("sağlam (%1 kart)").arg(finished ? 3005 : 3105)),
             qPrintable(r.out));
    QCOMPARE(leftovers(dir.path()), QStringList());
    const QStringList aside = QDir(dir.path()).entryList({"ANA.db.onceki-*"}, QDir::Files);
    if (finished) {
        // the file moved aside is whole, its own journal rolled back into it
        QCOMPARE(aside.filter(QRegularExpression("-\\d{6}$")).size(), 1);
        const QString old = QDir(dir.path()).filePath(aside.filter(QRegularExpression("-\\d{6}$"))[0]);
        // 3105 cards shows that the cut import's journal was rolled back into the moved-aside file
        // rather than dropped.
        QCOMPARE(data::cardCount(old), 3105);
        QCOMPARE(data::checkFile(old, true), QString());
    } else {
        QCOMPARE(aside, QStringList());
    }
    // nothing more to do the next time
    r = batchRun(dir.path(), {"check"});
    // Recovery happens once; a second command has nothing left to report.
    QVERIFY2(!r.err.contains(QString::fromUtf8("Yarım kalmış")), qPrintable(r.err));
}

void TestFileCommands::restoreTakesOnlyOurBackups_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said");
    // The second column is a phrase the refusal on standard error must contain.
    QTest::newRow("empty file") << "empty" << QString::fromUtf8("boş bir dosya");
    QTest::newRow("another program's database") << "foreign" << QString::fromUtf8("kart tablosu");
    QTest::newRow("ours without the contact table") << "nocards" << QString::fromUtf8("kart tablosu");
    QTest::newRow("a newer program's copy") << "newer" << QString::fromUtf8("daha yeni bir sürümüyle");
}

void TestFileCommands::restoreTakesOnlyOurBackups() {
    QFETCH(QString, kind);
    QFETCH(QString, said);
    QTemporaryDir dir;
    makeData(dir.path(), 5);
    QTemporaryDir out;
    const QString copy = QDir(out.path()).filePath("yedek.db");
    if (kind == "empty") {
        QFile f(copy);
        // Opening for writing and closing at once leaves a file of zero bytes.
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (kind == "foreign") {
        data::Connection c(copy);
        c.exec("CREATE TABLE siparis (no INTEGER PRIMARY KEY, tutar REAL)");
        c.exec("INSERT INTO siparis (tutar) VALUES (12.5)");
    } else {
        // The Database writes its own ANA.db in the out folder; backupTo then copies that into
        // yedek.db.
        data::Database db(out.path());
        db.createMissingTables();
        if (kind == "newer")
            db.connection().exec("INSERT OR REPLACE INTO VeriBilgisi (Ad, Deger) VALUES ('BicimSurumu', '999')");
        else
            db.connection().exec("DROP TABLE Mustfirmadata");
        QCOMPARE(data::backupTo(db.connection().handle(), copy), QString());
    }
    const QString file = QDir(dir.path()).filePath("ANA.db");
    // The bytes are taken before the restore: a refused restore must leave them identical and make
    // no ANA.db.* file beside them.
    const QByteArray before = bytesOf(file);
    const Run r = batchRun(dir.path(), {"restore", copy});
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    const QByteArray after = bytesOf(file);
    QVERIFY(before == after);
    QCOMPARE(QDir(dir.path()).entryList({"ANA.db.*"}, QDir::Files), QStringList());
}

void TestFileCommands::fullDiskIsCalledFull() {
    // A 1 MB disk; the test is skipped with the reason given when it cannot be mounted.
    testsupport::SmallDisk disk("1m");
    if (!disk.mounted())
        QSKIP(qPrintable(disk.why()));
    const QString folder = QDir(disk.path()).filePath("veri");
    makeData(folder, 5);
    QTemporaryDir out;
    const QString copy = QDir(out.path()).filePath("el.db");
    QCOMPARE(batchRun(folder, {"backup", copy}).code, 0);
    // The disk is filled after the backup, so the restore finds no room to write.
    disk.fill();
    const Run r = batchRun(folder, {"restore", copy});
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains("Disk dolu") && r.err.contains(folder), qPrintable(r.err));
    // The message must name the full disk and the folder, and must not contain "açık".
    QVERIFY2(!r.err.contains(QString::fromUtf8("açık")), qPrintable(r.err));
    // 10 is the 5 seed rows plus the 5 from makeData, so the failed restore changed nothing.
    QCOMPARE(data::cardCount(QDir(folder).filePath("ANA.db")), 10);
}

QTEST_GUILESS_MAIN(TestFileCommands)
#include "test_filecommands.moc"
