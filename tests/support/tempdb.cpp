/*
 * Test support for the database: a temporary data folder with the database open in it, a routine
 * that takes a current data file back to an older format, and a counter of engine steps hooked
 * into a connection through SQLite's progress handler. makeOlderFile undoes format steps from the
 * newest down, each step working on what the later ones left.
 */
#include "tests/support/tempdb.h"

#include "data/searchindex.h"

#include <QDir>
#include <sqlite3.h>

namespace testsupport {

// dir_ is declared before db_, so the folder exists when the database opens in it.
TempDb::TempDb(bool create) : db_(std::make_unique<data::Database>(dir_.path())) {
    if (create)
        db_->createMissingTables();
}

void TempDb::reopen() {
    // The old database is destroyed before the new one opens, so the two never hold the file at
    // once.
    db_.reset();
    db_ = std::make_unique<data::Database>(dir_.path());
}

void makeOlderFile(const QString& folder, int version) {
    data::Connection c(QDir(folder).filePath(data::Database::fileName()));
    auto dropSearchIndex = [&] {
        c.exec(QStringLiteral("DROP TABLE IF EXISTS KartAra"));
        for (const char* t : {"Ekle", "Sil", "Degis", "DigerEkle", "DigerSil", "DigerDegis"})
            c.exec(QStringLiteral("DROP TRIGGER IF EXISTS KartAra_%1").arg(QLatin1String(t)));
    };
    // Steps run newest first; version 3, for example, takes the branches for below 6, 5 and 4, in
    // that order, and skips the others.
    if (version < 6) {
        c.exec(QStringLiteral("PRAGMA legacy_alter_table=ON"));
        c.exec(QStringLiteral("CREATE TABLE KartKimlik_Eski (Kod INTEGER PRIMARY KEY, UID TEXT UNIQUE, REV TEXT)"));
        c.exec(QStringLiteral("INSERT INTO KartKimlik_Eski SELECT Kod, UID_METNI(UID), REV_METNI(REV) FROM KartKimlik"));
        c.exec(QStringLiteral("DROP TABLE KartKimlik"));
        c.exec(QStringLiteral("ALTER TABLE KartKimlik_Eski RENAME TO KartKimlik"));
        dropSearchIndex();
        QStringList fields = data::cardSearchFields();
        for (QString& f : fields) f = data::quoteIdent(f);
        // The index is rebuilt as one contentless trigram column holding every search field of a
        // card joined.
        c.exec(QStringLiteral("CREATE VIRTUAL TABLE KartAra USING fts5(Metin, content='', "
                              "tokenize='trigram case_sensitive 1', detail=none, columnsize=0)"));
        c.exec(QStringLiteral("INSERT INTO KartAra (rowid, Metin) SELECT Kod, KART_METNI(%1) FROM Mustfirmadata")
                   .arg(fields.join(QLatin1Char(','))));
    }
    if (version < 5) {
        c.exec(QStringLiteral("DROP TRIGGER IF EXISTS Mustfirmadata_Cop"));
        for (const char* t : {"SilinenKart", "SilinenAlan", "SilinenDiger"})
            c.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(t)));
    }
    if (version < 4)
        c.exec(QStringLiteral("DROP TABLE EsitlemeKart; DROP TABLE EsitlemeBilgi"));
    if (version < 3)
        dropSearchIndex();
    // Format 1 drops the card triggers and two tables, and narrows Fax and EMail by editing their
    // declared widths in sqlite_master directly.
    if (version < 2) {
        c.exec(QStringLiteral(
            "DROP TRIGGER Mustfirmadata_KartEkle; DROP TRIGGER Mustfirmadata_KartDegis;"
            "DROP TRIGGER Mustfirmadata_KartSil; DROP TABLE KartDiger; DROP TABLE KartKimlik;"
            "PRAGMA writable_schema=ON;"
            "UPDATE sqlite_master SET sql=replace(replace(sql, '\"Fax\" VARCHAR(50)', '\"Fax\" VARCHAR(15)'),"
            " '\"EMail\" VARCHAR(254)', '\"EMail\" VARCHAR(40)') WHERE name='Mustfirmadata';"
            "PRAGMA writable_schema=OFF"));
    }
    // The stored format number is set last, to the version asked for.
    c.exec(QStringLiteral("UPDATE VeriBilgisi SET Deger='%1' WHERE Ad='BicimSurumu'").arg(version));
}

QString sourceDir() {
    return qEnvironmentVariable("TIZGEN_SOURCE_DIR");
}

namespace {
int countStep(void* n) {
    ++*static_cast<qint64*>(n);
    return 0;
}
}  // namespace

StepCounter::StepCounter(data::Connection& c) : c_(c) {
    // The handler runs every engine instruction, adds one to steps_ and returns 0, so no statement
    // is interrupted.
    sqlite3_progress_handler(c_.handle(), 1, countStep, &steps_);
}

StepCounter::~StepCounter() {
    // Removing the handler keeps it from writing to steps_ after this object is gone.
    sqlite3_progress_handler(c_.handle(), 0, nullptr, nullptr);
}

}  // namespace testsupport
