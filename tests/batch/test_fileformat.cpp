// The data file's format version and whose file it is: a file of a newer program and another
// program's database are refused and left byte for byte as they were, by the data layer and by
// the batch tool's reading and writing commands; our older files are brought up to date.
#include "data/database.h"
#include "data/errors.h"
#include "data/fileformat.h"
#include "tests/support/tempdb.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

namespace {

QByteArray digest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

/// Runs SQL on a file through the plain C API, as another program would.
void rawExec(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    const QString words = err ? QString::fromUtf8(err) : QString();
    sqlite3_free(err);
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, qPrintable(words));
}

/// A data folder whose ANA.db has our four tables, closed again.
void makeOurFile(const QString& folder) {
    data::Database db(folder);
    db.createMissingTables();
}

struct Run {
    int code = -1;
    QString err;
};

Run batchRun(const QString& folder, const QStringList& args) {
    QProcess p;
    p.start(TIZGEN_BATCH, QStringList{"--data", folder} + args);
    p.waitForFinished(60000);
    return Run{p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
}

data::Error::Code openError(const QString& folder, QString* message) {
    try {
        data::Database db(folder);
        db.createMissingTables();
        db.checkTable(QStringLiteral("Mustfirmadata"));
    } catch (const data::Error& e) {
        *message = e.message();
        return e.code();
    }
    return data::Error::Code::Store;  // opened: no error
}

}  // namespace

class TestFileFormat : public QObject {
    Q_OBJECT
private slots:
    void refusedFilesAreLeftAlone_data();
    void refusedFilesAreLeftAlone();
    void newAndEmptyFilesGetTheCurrentVersion();
    void olderFileOfOursIsBroughtUp();
};

void TestFileFormat::refusedFilesAreLeftAlone_data() {
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("words");
    const QByteArray newer = QStringLiteral("UPDATE VeriBilgisi SET Deger='%1' WHERE Ad='BicimSurumu'")
                                 .arg(data::currentFileFormat() + 1)
                                 .toUtf8();
    QTest::newRow("a newer program's file")
        << newer << int(data::Error::Code::Newer)
        << QStringList{QString::number(data::currentFileFormat() + 1),
                       QString::number(data::currentFileFormat()), "daha yeni"};
    QTest::newRow("a table of a newer format")
        << QByteArray("UPDATE TabloBilgisi SET Surum='5.00' WHERE Tablo='Mustfirmadata'")
        << int(data::Error::Code::Newer) << QStringList{"5.00", "Mustfirmadata"};
    QTest::newRow("another program's database")
        << QByteArray("CREATE TABLE muhasebe (hesap TEXT, tutar REAL);"
                      "INSERT INTO muhasebe VALUES ('kasa', 12.5)")
        << int(data::Error::Code::Foreign) << QStringList{"Tizgen veri dosyası değil"};
    // a file kept with a write-ahead log must not be switched to our journal before it is
    // known to be ours
    QTest::newRow("another program's database with a write-ahead log")
        << QByteArray("PRAGMA journal_mode=WAL; CREATE TABLE muhasebe (hesap TEXT, tutar REAL);"
                      "INSERT INTO muhasebe VALUES ('kasa', 12.5)")
        << int(data::Error::Code::Foreign) << QStringList{"Tizgen veri dosyası değil"};
    QTest::newRow("a newer program's file with a write-ahead log")
        << QByteArray("PRAGMA journal_mode=WAL; ") + newer << int(data::Error::Code::Newer)
        << QStringList{"daha yeni"};
}

void TestFileFormat::refusedFilesAreLeftAlone() {
    QFETCH(QByteArray, sql);
    QFETCH(int, code);
    QFETCH(QStringList, words);
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(data::Database::fileName());
    if (code != int(data::Error::Code::Foreign))
        makeOurFile(dir.path());
    rawExec(file, sql.constData());
    const QByteArray before = digest(file);

    QString message;
    QCOMPARE(int(openError(dir.path(), &message)), code);
    for (const QString& w : words) QVERIFY2(message.contains(w), qPrintable(message));
    QCOMPARE(digest(file), before);

    // the batch tool's writing and reading commands refuse it the same way
    QTemporaryDir work;
    const QString csv = QDir(work.path()).filePath("kisiler.csv");
    {
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Isim,Telefon\nAyşe Yılmaz,0312 111 22 33\n");
    }
    const QList<QStringList> commands = {{"import", csv},
                                         {"export", QDir(work.path()).filePath("disari.vcf")},
                                         {"print", QDir(work.path()).filePath("rehber.pdf")}};
    for (const QStringList& args : commands) {
        const Run r = batchRun(dir.path(), args);
        QVERIFY2(r.code == 2, qPrintable(args.join(' ') + ": " + r.err));
        QVERIFY2(r.err.contains(words.last()), qPrintable(r.err));
        QCOMPARE(digest(file), before);
    }
    QVERIFY(!QDir(dir.path()).exists("yedekler") ||
            QDir(dir.path() + "/yedekler").entryList(QDir::Files).isEmpty());
}

void TestFileFormat::newAndEmptyFilesGetTheCurrentVersion() {
    for (const bool emptyFile : {false, true}) {
        QTemporaryDir dir;
        if (emptyFile) {
            QFile f(QDir(dir.path()).filePath(data::Database::fileName()));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        {
            data::Database db(dir.path());
            QCOMPARE(db.fileFormat(), 0);  // nothing made yet
            db.createMissingTables();
            QCOMPARE(db.fileFormat(), data::currentFileFormat());
        }
        // a new file whose tables were never made is still a new file on the next open
        QTemporaryDir bare;
        { data::Database db(bare.path()); }
        data::Database again(bare.path());
        QCOMPARE(again.fileFormat(), 0);
        again.createMissingTables();
        QCOMPARE(again.fileFormat(), data::currentFileFormat());
    }
}

void TestFileFormat::olderFileOfOursIsBroughtUp() {
    // a file written before versions were kept (no version row; an older one without the
    // information table of the collation too) is ours, version 1
    for (const char* sql : {"DELETE FROM VeriBilgisi WHERE Ad='BicimSurumu'",
                            "DROP TABLE VeriBilgisi"}) {
        QTemporaryDir dir;
        makeOurFile(dir.path());
        const QString file = QDir(dir.path()).filePath(data::Database::fileName());
        data::Connection(file).exec(
            "INSERT INTO Mustfirmadata (Kod, Isim, MF) VALUES (900, 'Eski Kart', 'M')");
        rawExec(file, sql);
        QStringList notices;
        data::setNoticeHandler([&](const QString& t) { notices << t; });
        {
            data::Database db(dir.path());
            QCOMPARE(db.fileFormat(), data::currentFileFormat());
            data::Statement st = db.connection().prepare("SELECT Isim FROM Mustfirmadata WHERE Kod=900");
            QVERIFY(st.step());
            QCOMPARE(st.text(0), QString("Eski Kart"));
        }
        data::setNoticeHandler(nullptr);
        // a conversion is told with the copy it kept, and only when a step changed the file
        const QStringList copies =
            QDir(dir.path() + "/yedekler").entryList({"ANA-donusum-*.db"}, QDir::Files);
        QCOMPARE(copies.size(), notices.size());
        for (const QString& n : notices) QVERIFY2(n.contains(copies.value(0)), qPrintable(n));
    }
}

QTEST_GUILESS_MAIN(TestFileFormat)
#include "test_fileformat.moc"
