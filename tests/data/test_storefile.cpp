// The data file in the real world: damaged, read-only or busy files reported in plain Turkish,
// indexes rebuilt after a collator upgrade, daily copies made, rotated and checked, and restored.
#include "data/backup.h"
#include "data/database.h"
#include "data/errors.h"
#include "data/storefile.h"
#include "tests/support/smalldisk.h"
#include "tests/support/tempdb.h"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

using namespace data;

namespace {

// Fills the contact table with n cards in one statement.
void addCards(Connection& c, int n) {
    c.exec(QStringLiteral("WITH RECURSIVE s(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM s WHERE x<%1) "
                          "INSERT INTO Mustfirmadata (Isim, Firma, Telefon, MF) "
                          "SELECT 'Kişi ' || x, 'Firma ' || (x % 97), '0312 ' || x, 'M' FROM s")
               .arg(n));
}

// Overwrites count pages in the middle of a file with random bytes.
void scribble(const QString& path, int count) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const qint64 page = 4096;
    const qint64 pages = f.size() / page;
    QVERIFY(pages > count + 4);
    for (int i = 0; i < count; ++i) {
        QByteArray junk(page, '\0');
        for (char& ch : junk) ch = char(QRandomGenerator::global()->bounded(256));
        f.seek((pages / 2 + i) * page);
        f.write(junk);
    }
}

// Opens the data file and reads every card, the way the program does; the message of the
// error, or an empty text.
QString openAndRead(const QString& folder) {
    try {
        Database db(folder);
        db.checkTable(QStringLiteral("Mustfirmadata"));
        // whole cards (the name index alone holds only the names) and their identities, by
        // their tables and their indexes
        for (const char* sql : {"SELECT * FROM Mustfirmadata ORDER BY Isim COLLATE TURKISH",
                                "SELECT UID, REV FROM KartKimlik ORDER BY Kod",
                                "SELECT UID FROM KartKimlik ORDER BY UID"}) {
            Statement st = db.connection().prepare(QString::fromLatin1(sql));
            while (st.step()) {
            }
        }
        return QString();
    } catch (const Error& e) {
        return e.message();
    }
}

// Writes a card, as the program does; the message of the error, or an empty text.
QString openAndWrite(const QString& folder) {
    try {
        Database db(folder);
        db.checkTable(QStringLiteral("Mustfirmadata"));
        db.connection().exec(QStringLiteral("INSERT INTO Mustfirmadata (Isim) VALUES ('Yeni')"));
        return QString();
    } catch (const Error& e) {
        return e.message();
    }
}

// Runs f as an unprivileged user when the test runs as root (root writes read-only files), in
// a child process; returns what f returned.
QString asUser(const std::function<QString()>& f) {
    if (geteuid() != 0)
        return f();
    int fds[2];
    if (pipe(fds) != 0)
        return QStringLiteral("pipe");
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        const QByteArray out = f().toUtf8();
        if (write(fds[1], out.constData(), size_t(out.size())) < 0)
            _exit(4);
        _exit(0);
    }
    close(fds[1]);
    QByteArray out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, int(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return QString::fromUtf8(out);
}

// Adds cards in a child process that is cut off in the middle of its write: the pages are in
// the file, the hot journal beside it.
void cutWriteOff(const QString& folder) {
    const pid_t pid = fork();
    if (pid == 0) {
        Database db(folder);
        Transaction tx(db.connection());
        addCards(db.connection(), 3000);
        sqlite3_db_cacheflush(db.connection().handle());
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    QVERIFY(QFileInfo(QDir(folder).filePath("ANA.db-journal")).size() > 0);
}

}  // namespace

class TestStoreFile : public QObject {
    Q_OBJECT
private slots:
    void classifiesFailures_data();
    void classifiesFailures();
    void damagedFilesAreNamedPlainly_data();
    void damagedFilesAreNamedPlainly();
    void readOnlyFileAndFolderAreToldApart();
    void fileHeldByAnotherProgram();
    void collatorUpgradeRebuildsIndexes();
    void keepsSevenDailyAndFourWeeklyCopies_data();
    void keepsSevenDailyAndFourWeeklyCopies();
    void dailyCopyOnceADayAndRotated();
    void damagedCopyIsNeverKept();
    void dailyCopyClosedEarlyLeavesNoPart_data();
    void dailyCopyClosedEarlyLeavesNoPart();
    void saveDuringDailyCopyWaitsForOneStep();
    void restoreKeepsTheCurrentFileAside();
    void conversionBacksUpFirst();
    void cutOffWriteIsNotDamage();
    void recoveryOffersOnlyGoodBackupsOfOurs();
    void dailyCopyWaitsForRoom();
};

void TestStoreFile::classifiesFailures_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("fileWritable");
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<int>("problem");
    QTest::newRow("not a database") << SQLITE_NOTADB << true << true << int(FileProblem::Damaged);
    QTest::newRow("corrupt") << SQLITE_CORRUPT << true << true << int(FileProblem::Damaged);
    QTest::newRow("full") << SQLITE_FULL << true << true << int(FileProblem::DiskFull);
    QTest::newRow("busy") << SQLITE_BUSY << true << true << int(FileProblem::Busy);
    QTest::newRow("read-only file") << SQLITE_READONLY << false << true << int(FileProblem::ReadOnlyFile);
    QTest::newRow("read-only folder, writable file")
        << SQLITE_READONLY << true << false << int(FileProblem::ReadOnlyFolder);
    QTest::newRow("journal cannot be made") << SQLITE_CANTOPEN << true << false
                                            << int(FileProblem::ReadOnlyFolder);
    QTest::newRow("read-only directory code") << SQLITE_READONLY_DIRECTORY << true << true
                                              << int(FileProblem::ReadOnlyFolder);
    QTest::newRow("cannot open") << SQLITE_CANTOPEN << true << true << int(FileProblem::CannotOpen);
    QTest::newRow("cut-off write read read-only") << SQLITE_READONLY_ROLLBACK << false << false
                                                  << int(FileProblem::NeedsWriter);
}

void TestStoreFile::classifiesFailures() {
    QFETCH(int, code);
    QFETCH(bool, fileWritable);
    QFETCH(bool, folderWritable);
    QFETCH(int, problem);
    QCOMPARE(int(classifyFailure(code, fileWritable, folderWritable)), problem);
}

void TestStoreFile::damagedFilesAreNamedPlainly_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("random bytes") << "random";
    QTest::newRow("truncated") << "truncated";
    QTest::newRow("pages scribbled over") << "scribbled";
}

void TestStoreFile::damagedFilesAreNamedPlainly() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath("ANA.db");
    if (kind == "random") {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        for (int i = 0; i < 4096; ++i) f.putChar(char(QRandomGenerator::global()->bounded(256)));
    } else {
        {
            Database db(dir.path());
            db.createMissingTables();
            addCards(db.connection(), 3000);
        }
        if (kind == "truncated")
            QVERIFY(QFile::resize(file, QFileInfo(file).size() / 3));
        else
            scribble(file, 5);
    }
    const QString message = openAndRead(dir.path());
    const QString first = message.section('\n', 0, 0);
    QVERIFY2(first.contains("bozuk ya da bir Tizgen veri dosyası değil"), qPrintable(message));
    QVERIFY2(first.contains(file), qPrintable(message));
    QVERIFY(!first.contains("(exec)") && !first.contains("(step)"));
    QVERIFY2(!first.contains("not a database") && !first.contains("malformed"), qPrintable(first));
    QVERIFY2(message.section('\n', 1).contains("SQLite:"), qPrintable(message));
    QVERIFY(!checkFile(file).isEmpty());
}

void TestStoreFile::readOnlyFileAndFolderAreToldApart() {
    QTemporaryDir dir;
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                  QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
    {
        Database db(dir.path());
        db.createMissingTables();
    }
    const QString file = QDir(dir.path()).filePath("ANA.db");
    const auto all = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther;

    // a read-only file in a writable folder
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadOther));
    QString message = asUser([&] { return openAndWrite(dir.path()); });
    QVERIFY2(message.startsWith(QString::fromUtf8("Veri dosyası “%1” salt okunur").arg(file)),
             qPrintable(message));

    // a writable file in a read-only folder: the journal cannot be made beside it
    QVERIFY(QFile::setPermissions(file, all));
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                                  QFile::ExeOther));
    message = asUser([&] { return openAndWrite(dir.path()); });
    QVERIFY2(message.startsWith(QString::fromUtf8("Veri dosyasının klasörü “%1” yazılamıyor").arg(dir.path())),
             qPrintable(message));
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void TestStoreFile::fileHeldByAnotherProgram() {
    testsupport::TempDb t;
    // another program holds a write lock for longer than a write waits
    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(QDir(t.folder()).filePath("ANA.db")).constData(), &other),
             SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    QElapsedTimer clock;
    clock.start();
    QString message;
    try {
        t.db().connection().exec(QStringLiteral("INSERT INTO Mustfirmadata (Isim) VALUES ('x')"));
    } catch (const Error& e) {
        message = e.message();
    }
    QVERIFY2(message.contains("başka bir program tarafından kullanılıyor"), qPrintable(message));
    QVERIFY(clock.elapsed() >= busyWaitMs - 100);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}

void TestStoreFile::collatorUpgradeRebuildsIndexes() {
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath("ANA.db");
    {
        Database db(dir.path());
        db.createMissingTables();
        addCards(db.connection(), 300);
    }
    // Another collator (here: the reverse order) rewrites the name index, as an ICU upgrade
    // may change the order under an index; the file still names the old collator version.
    {
        sqlite3* raw = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(file).constData(), &raw), SQLITE_OK);
        sqlite3_create_collation(raw, "TURKISH", SQLITE_UTF8, nullptr,
                                 [](void*, int la, const void* a, int lb, const void* b) {
                                     const int c = memcmp(a, b, size_t(std::min(la, lb)));
                                     return c != 0 ? -c : lb - la;
                                 });
        QCOMPARE(sqlite3_exec(raw, "REINDEX TURKISH", nullptr, nullptr, nullptr), SQLITE_OK);
        QCOMPARE(sqlite3_exec(raw, "UPDATE VeriBilgisi SET Deger='1.0/60.1' WHERE Ad='HarmanlamaSurumu'",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(raw);
    }
    QVERIFY2(!checkFile(file, true).isEmpty(), "the index should be out of order now");
    {
        Database db(dir.path());  // the open rebuilds the indexes before the first read
        Statement st = db.connection().prepare(
            QStringLiteral("SELECT Deger FROM VeriBilgisi WHERE Ad='HarmanlamaSurumu'"));
        QVERIFY(st.step());
        QCOMPARE(st.text(0), turkishCollationVersion());
    }
    QCOMPARE(checkFile(file, true), QString());
}

void TestStoreFile::keepsSevenDailyAndFourWeeklyCopies_data() {
    QTest::addColumn<QList<int>>("daysAgo");  // copies there, in days before today
    QTest::addColumn<QList<int>>("kept");
    QTest::newRow("one a day for 40 days")
        << [] { QList<int> l; for (int i = 0; i < 40; ++i) l << i; return l; }()
        << QList<int>{28, 21, 14, 7, 6, 5, 4, 3, 2, 1, 0};
    QTest::newRow("gaps: the newest of each week is kept")
        << QList<int>{0, 3, 9, 12, 16, 30, 40} << QList<int>{30, 16, 9, 3, 0};
    QTest::newRow("nothing old") << QList<int>{0} << QList<int>{0};
}

void TestStoreFile::keepsSevenDailyAndFourWeeklyCopies() {
    QFETCH(QList<int>, daysAgo);
    QFETCH(QList<int>, kept);
    const QDate today(2026, 12, 12);
    QList<QDate> copies, expected;
    for (int d : daysAgo) copies << today.addDays(-d);
    for (int d : kept) expected << today.addDays(-d);
    std::sort(expected.begin(), expected.end());
    QCOMPARE(copiesToKeep(copies, today), expected);
}

void TestStoreFile::dailyCopyOnceADayAndRotated() {
    testsupport::TempDb t;
    addCards(t.db().connection(), 500);
    const QDir backups(backupFolder(t.folder()));
    // copies of old days that the rotation drops
    QDir().mkpath(backups.path());
    const QDate today(2026, 12, 12);
    for (int d : {1, 8, 9, 60}) {
        QFile f(backups.filePath(dailyBackupName(today.addDays(-d))));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    auto first = DailyBackup::startIfDue(t.folder(), today);
    QVERIFY(first);
    // the program writes before the copy is let run: the write waits for the start's snapshot;
    // the copy holds the state from before the write, or after it when it started over
    t.db().connection().exec(QStringLiteral("INSERT INTO Mustfirmadata (Isim) VALUES ('Sonra')"));
    QCOMPARE(first->wait(), QString());
    const QString copy = backups.filePath(dailyBackupName(today));
    QCOMPARE(checkFile(copy), QString());
    const int copied = cardCount(copy);
    QVERIFY2(copied == 505 || copied == 506, qPrintable(QString::number(copied)));
    QVERIFY(!DailyBackup::startIfDue(t.folder(), today));  // once a day
    QStringList left = backups.entryList(QDir::Files);
    left.sort();
    QCOMPARE(left, (QStringList{dailyBackupName(today.addDays(-8)), dailyBackupName(today.addDays(-1)),
                               dailyBackupName(today)}));
}

void TestStoreFile::damagedCopyIsNeverKept() {
    QTemporaryDir dir;
    {
        Database db(dir.path());
        db.createMissingTables();
        addCards(db.connection(), 3000);
    }
    scribble(QDir(dir.path()).filePath("ANA.db"), 5);
    const QDate today(2026, 12, 12);
    auto b = DailyBackup::startIfDue(dir.path(), today);
    QVERIFY(b);
    QVERIFY(!b->wait().isEmpty());
    QVERIFY(!QFileInfo::exists(QDir(backupFolder(dir.path())).filePath(dailyBackupName(today))));
    QCOMPARE(newestGoodBackup(dir.path()).path, QString());
}

// The program closed before or while the day's copy runs: the copy is given up; no part of it
// is left, yesterday's good copy stays as it was, and the next start takes the day's copy.
void TestStoreFile::dailyCopyClosedEarlyLeavesNoPart_data() {
    QTest::addColumn<bool>("begun");
    QTest::newRow("closed before the first window was up") << false;
    QTest::newRow("closed while copying") << true;
}

void TestStoreFile::dailyCopyClosedEarlyLeavesNoPart() {
    QFETCH(bool, begun);
    QTemporaryDir dir;
    {
        Database db(dir.path());
        db.createMissingTables();
        addCards(db.connection(), 20000);
    }
    const QString file = QDir(dir.path()).filePath("ANA.db");
    const QDir backups(backupFolder(dir.path()));
    const QDate today(2026, 12, 12);
    const QString yesterday = backups.filePath(dailyBackupName(today.addDays(-1)));
    QCOMPARE(backupFile(file, yesterday), QString());
    const QByteArray good = [&] {
        QFile f(yesterday);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const QString todays = backups.filePath(dailyBackupName(today));
    {
        auto b = DailyBackup::startIfDue(dir.path(), today);
        QVERIFY(b);
        QTest::qWait(100);
        // nothing is copied before the program lets it run
        QVERIFY(!QFileInfo::exists(todays));
        QVERIFY(!QFileInfo::exists(todays + ".yaziliyor"));
        if (begun)
            b->begin();
    }
    QVERIFY(!QFileInfo::exists(todays + ".yaziliyor"));
    if (QFileInfo::exists(todays)) {
        // the copy ended before the close: it is whole
        QVERIFY(begun);
        QCOMPARE(checkFile(todays), QString());
        QCOMPARE(cardCount(todays), cardCount(file));
    }
    QFile f(yesterday);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll() == good);
    QCOMPARE(newestGoodBackup(dir.path()).path.isEmpty(), false);
    // the next start takes the day's copy when it is missing
    auto again = DailyBackup::startIfDue(dir.path(), today);
    QCOMPARE(bool(again), !QFileInfo::exists(todays));
    if (again) {
        QCOMPARE(again->wait(), QString());
        QCOMPARE(cardCount(todays), cardCount(file));
    }
}

// A save while the day's copy runs waits for one step of the copy, not for all of it; the copy
// starts over after the save and is whole, holding the saved card.
void TestStoreFile::saveDuringDailyCopyWaitsForOneStep() {
    QTemporaryDir dir;
    Database db(dir.path());
    db.createMissingTables();
    addCards(db.connection(), 20000);
    const QString file = QDir(dir.path()).filePath("ANA.db");
    const QDate today(2026, 12, 12);
    const QString todays = QDir(backupFolder(dir.path())).filePath(dailyBackupName(today));
    // a small file copied slowly: a quarter of a megabyte a step, a tenth of a second apart
    DailyBackup::setPaceForTests(64, 100);
    auto b = DailyBackup::startIfDue(dir.path(), today);
    QVERIFY(b);
    b->begin();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(todays + ".yaziliyor"), 5000);
    QTest::qWait(300);
    QElapsedTimer waited;
    waited.start();
    db.connection().exec(
        QStringLiteral("INSERT INTO Mustfirmadata (Isim) VALUES ('Yedek sırasında')"));
    const qint64 ms = waited.elapsed();
    // the copy was still running when the save came back
    const bool running = QFileInfo::exists(todays + ".yaziliyor") && !QFileInfo::exists(todays);
    const QString result = b->wait();
    DailyBackup::setPaceForTests(256, 0);
    QVERIFY(running);
    QVERIFY2(ms < 1000, qPrintable(QStringLiteral("the save waited %1 ms").arg(ms)));
    QCOMPARE(result, QString());
    QCOMPARE(checkFile(todays, true), QString());
    QCOMPARE(cardCount(todays), cardCount(file));
    QCOMPARE(cardCount(todays), 20006);
}

void TestStoreFile::restoreKeepsTheCurrentFileAside() {
    testsupport::TempDb t;
    addCards(t.db().connection(), 10);
    const QString copy = QDir(backupFolder(t.folder())).filePath(dailyBackupName(QDate(2026, 12, 11)));
    QCOMPARE(backupTo(t.db().connection().handle(), copy), QString());
    addCards(t.db().connection(), 10);
    const QString file = QDir(t.folder()).filePath("ANA.db");
    QCOMPARE(cardCount(file), 25);

    // a damaged backup is refused and nothing changes
    const QString bad = QDir(t.folder()).filePath("bad.db");
    QVERIFY(QFile::copy(copy, bad));
    QVERIFY(QFile::resize(bad, 1000));
    QVERIFY(!restoreBackup(t.folder(), bad).isEmpty());
    QCOMPARE(cardCount(file), 25);

    const FoundBackup found = newestGoodBackup(t.folder());
    QCOMPARE(found.path, copy);
    QCOMPARE(found.cards, 15);
    QCOMPARE(restoreBackup(t.folder(), copy, "bozuk"), QString());
    QCOMPARE(cardCount(file), 15);
    const QStringList aside = QDir(t.folder()).entryList({"ANA.db.bozuk-*"}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(cardCount(QDir(t.folder()).filePath(aside[0])), 25);
}

void TestStoreFile::conversionBacksUpFirst() {
    testsupport::TempDb t;
    t.db().connection().exec(
        QStringLiteral("UPDATE TabloBilgisi SET Surum='3.00' WHERE Tablo='Mustfirmadata'"));
    t.reopen();
    t.db().checkTable(QStringLiteral("Mustfirmadata"));
    const QStringList copies =
        QDir(backupFolder(t.folder())).entryList({"ANA-donusum-*.db"}, QDir::Files);
    QCOMPARE(copies.size(), 1);
    QCOMPARE(checkFile(QDir(backupFolder(t.folder())).filePath(copies[0])), QString());
}

void TestStoreFile::cutOffWriteIsNotDamage() {
    QTemporaryDir dir;
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                  QFile::ReadOther | QFile::ExeOther));
    {
        Database db(dir.path());
        db.createMissingTables();
        addCards(db.connection(), 20);
    }
    cutWriteOff(dir.path());
    const QString file = QDir(dir.path()).filePath("ANA.db");
    // one who may not write cannot roll the journal back: told so, never "damaged"
    if (geteuid() == 0) {
        const QString said = asUser([&] {
            bool damaged = true;
            const QString problem = checkFile(file, true, &damaged);
            return (damaged ? QStringLiteral("bozuk: ") : QString()) + problem;
        });
        QVERIFY2(said.startsWith(QString::fromUtf8("Veri dosyası “%1” yarım kalmış bir yazmanın").arg(file)),
                 qPrintable(said));
    }
    // one who may write rolls it back before reading: the file as it was last saved
    bool damaged = true;
    QCOMPARE(checkFile(file, true, &damaged), QString());
    QVERIFY(!damaged);
    QCOMPARE(cardCount(file), 25);
    QCOMPARE(QFileInfo(file + "-journal").size(), 0);
}

void TestStoreFile::recoveryOffersOnlyGoodBackupsOfOurs() {
    testsupport::TempDb t;
    addCards(t.db().connection(), 7);
    const QDir backups(backupFolder(t.folder()));
    const QString good = backups.filePath(dailyBackupName(QDate(2026, 12, 9)));
    QCOMPARE(backupTo(t.db().connection().handle(), good), QString());
    // newer copies that are no backups: an empty file, another program's database, and one of
    // ours without the contact table
    {
        QFile empty(backups.filePath(dailyBackupName(QDate(2026, 12, 12))));
        QVERIFY(empty.open(QIODevice::WriteOnly));
    }
    {
        Connection foreign(backups.filePath(dailyBackupName(QDate(2026, 12, 11))));
        foreign.exec("CREATE TABLE notlar (metin TEXT)");
    }
    {
        const QString noCards = backups.filePath(dailyBackupName(QDate(2026, 12, 10)));
        QCOMPARE(backupTo(t.db().connection().handle(), noCards), QString());
        Connection c(noCards);
        c.exec("DROP TABLE Mustfirmadata");
    }
    for (int day : {10, 11, 12})
        QVERIFY(!backupProblem(backups.filePath(dailyBackupName(QDate(2026, 12, day)))).isEmpty());
    const FoundBackup found = newestGoodBackup(t.folder());
    QCOMPARE(found.path, good);
    QCOMPARE(found.day, QDate(2026, 12, 9));
    QCOMPARE(found.cards, 12);
}

void TestStoreFile::dailyCopyWaitsForRoom() {
    testsupport::SmallDisk disk("4m");
    if (!disk.mounted())
        QSKIP(qPrintable(disk.why()));
    const QString folder = QDir(disk.path()).filePath("veri");
    {
        Database db(folder);
        db.createMissingTables();
        addCards(db.connection(), 100);
    }
    const QDate today(2026, 12, 12);
    QString skipped;
    QVERIFY(!DailyBackup::startIfDue(folder, today, &skipped));
    QVERIFY2(skipped.contains("Günlük yedek alınmadı") && skipped.contains(folder), qPrintable(skipped));
    QVERIFY(!QFileInfo::exists(QDir(backupFolder(folder)).filePath(dailyBackupName(today))));
    // the same day again: no second message
    skipped.clear();
    QVERIFY(!DailyBackup::startIfDue(folder, today, &skipped));
    QCOMPARE(skipped, QString());
    // the next day tells again
    QVERIFY(!DailyBackup::startIfDue(folder, today.addDays(1), &skipped));
    QVERIFY(!skipped.isEmpty());
}

QTEST_GUILESS_MAIN(TestStoreFile)
#include "test_storefile.moc"
