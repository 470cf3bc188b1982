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
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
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

/// A data folder with `cards` cards (each with a few values) as the program of format
/// `version` wrote it, closed again.
void makeOlderBook(const QString& folder, int version, int cards) {
    {
        data::Database db(folder);
        db.createMissingTables();
        db.connection().exec(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                           "INSERT INTO Mustfirmadata (Isim, Firma, Semt, Telefon, MF) SELECT "
                           "'Kişi ' || i, 'Firma ' || (i % 97), 'Kızılay', '0312 ' || (4000000 + i), 'M' FROM n")
                .arg(cards));
    }
    testsupport::makeOlderFile(folder, version);
}

/// The format steps a file of `version` goes through, their descriptions in order.
QStringList stepsAbove(int version) {
    QStringList out;
    for (const data::FormatStep& s : data::formatSteps())
        if (s.version > version && s.run)
            out << QString::fromUtf8(s.what);
    return out;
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
    void conversionTellsItsProgress_data();
    void conversionTellsItsProgress();
    void toldConversionWritesTheSameFile();
    void batchTellsTheConversion_data();
    void batchTellsTheConversion();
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

void TestFileFormat::conversionTellsItsProgress_data() {
    QTest::addColumn<int>("version");
    QTest::newRow("format 1: every step") << 1;
    QTest::newRow("format 4: the trash and the compaction") << 4;
    QTest::newRow("format 5: the compaction and the index anew") << 5;
}

// The copy, each step in order with its description, the file written: each part told from 0
// to 1 with the share rising between, and within the long steps the share of the cards done.
void TestFileFormat::conversionTellsItsProgress() {
    QFETCH(int, version);
    QTemporaryDir dir;
    makeOlderBook(dir.path(), version, 3000);
    QList<data::ConversionProgress> told;
    data::setConversionProgressHandler([&](const data::ConversionProgress& p) { told << p; }, 0);
    {
        data::Database db(dir.path());
        QCOMPARE(db.fileFormat(), data::currentFileFormat());
    }
    data::setConversionProgressHandler(nullptr);

    const QStringList steps = stepsAbove(version);
    const int parts = steps.size() + 2;
    QVERIFY(!told.isEmpty());
    QStringList partsSeen;
    double lastWhole = 0;
    for (int i = 0; i < told.size(); ++i) {
        const data::ConversionProgress& p = told[i];
        QCOMPARE(p.parts, parts);
        const bool first = i == 0 || told[i - 1].part != p.part;
        if (first) {
            QCOMPARE(p.part, partsSeen.size() + 1);
            QCOMPARE(p.done, 0.0);
            partsSeen << p.what;
        } else {
            QCOMPARE(p.part, told[i - 1].part);
            QVERIFY2(p.done >= told[i - 1].done, qPrintable(QString("%1: %2 after %3").arg(p.what).arg(p.done).arg(told[i - 1].done)));
        }
        if (i + 1 == told.size() || told[i + 1].part != p.part)
            QCOMPARE(p.done, 1.0);
        QVERIFY(p.whole() >= lastWhole && p.whole() <= 1.0);
        lastWhole = p.whole();
    }
    QCOMPARE(lastWhole, 1.0);
    QCOMPARE(partsSeen.size(), parts);
    QCOMPARE(partsSeen.mid(1, steps.size()), steps);
    QVERIFY2(partsSeen.first().contains("yedekler"), qPrintable(partsSeen.first()));

    // the last step passes over the cards twice (their identities, then the search index):
    // the share moves through both halves, the longer index in its own half rather than after
    // the share has reached its end
    auto toldIn = [&](int part, double above, double below) {
        return std::count_if(told.begin(), told.end(), [&](const data::ConversionProgress& p) {
            return p.part == part && p.done > above && p.done < below;
        });
    };
    const int compaction = parts - 1;
    if (version >= 3) {
        QVERIFY(toldIn(compaction, 0.1, 0.5) >= 3);
        QVERIFY(toldIn(compaction, 0.6, 1) >= 3);
        QVERIFY(toldIn(compaction, -1, 1) > 4 * toldIn(compaction, 0.999, 2));
    } else {
        // a file of format 1 got both in their current kind earlier: the step finds nothing to do
        QVERIFY(toldIn(compaction, 0, 1) <= 2);
        // its search index was built in a step of its own, and the wide fields and identities
        // in two passes
        QVERIFY(toldIn(steps.indexOf(QString::fromUtf8("arama dizini")) + 2, 0.1, 0.9) >= 3);
        QVERIFY(toldIn(2, 0.1, 0.5) >= 3);
        QVERIFY(toldIn(2, 0.5, 1) >= 3);
    }
}

// Telling the progress changes nothing of what is written: the same older file converted with
// and without a handler comes out byte for byte the same.
void TestFileFormat::toldConversionWritesTheSameFile() {
    QTemporaryDir source;
    makeOlderBook(source.path(), 4, 2000);
    const QString name = data::Database::fileName();
    QList<QByteArray> results;
    for (const bool told : {false, true}) {
        QTemporaryDir dir;
        QVERIFY(QFile::copy(QDir(source.path()).filePath(name), QDir(dir.path()).filePath(name)));
        int calls = 0;
        if (told)
            data::setConversionProgressHandler([&](const data::ConversionProgress&) { ++calls; }, 0);
        { data::Database db(dir.path()); }
        data::setConversionProgressHandler(nullptr);
        QCOMPARE(calls > 10, told);
        results << digest(QDir(dir.path()).filePath(name));
    }
    QCOMPARE(results[0], results[1]);
}

void TestFileFormat::batchTellsTheConversion_data() {
    QTest::addColumn<bool>("terminal");
    QTest::newRow("standard error in a pipe") << false;
    QTest::newRow("standard error on a terminal") << true;
}

// tizgen-batch says each part of a conversion on a line of its own, in Turkish; on a terminal
// the line counts the share up to %100.
void TestFileFormat::batchTellsTheConversion() {
    QFETCH(bool, terminal);
    QTemporaryDir dir;
    makeOlderBook(dir.path(), 1, 200);
    const QString out = QDir(dir.path()).filePath("kartlar.csv");
    QString err;
    if (!terminal) {
        const Run r = batchRun(dir.path(), {"export", out});
        QCOMPARE(r.code, 0);
        err = r.err;
    } else {
        // script(1) gives the program a terminal of its own and copies what it writes
        if (QStandardPaths::findExecutable("script").isEmpty())
            QSKIP("script(1) is not installed");
        QProcess p;
        const QString command = QStringLiteral("'%1' --data '%2' export '%3'").arg(TIZGEN_BATCH, dir.path(), out);
        p.start("script", {"-q", "-e", "-c", command, "/dev/null"});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        err = QString::fromUtf8(p.readAllStandardOutput());
    }
    const QStringList steps = stepsAbove(1);
    const int parts = steps.size() + 2;
    QStringList lines = err.split(QRegularExpression("\\r?\\n"), Qt::SkipEmptyParts);
    QStringList told;
    for (const QString& l : lines) {
        // on a terminal a line is written over: what stays is the text after the last return
        const QString shown = l.section('\r', -1).remove(QRegularExpression("\\x1b\\[K"));
        if (shown.startsWith(QString::fromUtf8("Veri dosyası yeni biçime çevriliyor")))
            told << shown;
    }
    QCOMPARE(told.size(), parts);
    for (int i = 0; i < steps.size(); ++i) {
        const QString line = QString::fromUtf8("Veri dosyası yeni biçime çevriliyor (%1/%2): %3")
                                 .arg(i + 2).arg(parts).arg(steps[i]);
        QCOMPARE(told[i + 1], terminal ? line + " %100" : line);
    }
    QCOMPARE(err.contains('\r'), terminal);
    QCOMPARE(err.contains('%'), terminal);
    // and the notice of the conversion after them
    QVERIFY2(err.contains(QString::fromUtf8("biçim 1 → %1").arg(data::currentFileFormat())), qPrintable(err));
}

QTEST_GUILESS_MAIN(TestFileFormat)
#include "test_fileformat.moc"
