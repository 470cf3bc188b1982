#include "data/fileformat.h"

#include "data/database.h"
#include "data/schema.h"
#include "data/searchindex.h"
#include "data/cardextra.h"
#include "data/trash.h"

#include <QDir>

namespace data {

namespace {

// The search index over the cards' folded text, and the indexes the pick lists read their
// values from
void addSearchIndexes(Database& db) {
    Connection& c = db.connection();
    // a contact table of an older layout gets its indexes when it is converted
    if (cardTableCurrent(c))
        for (const QString& sql : createIndexSql(mustfirmadata())) c.exec(sql);
    buildCardSearchIndex(c);
}

// The state of the sync with a CardDAV address book: per card its UID, where the server keeps
// it, the ETag it had there and a check of the card as it was at the last sync; the sync token
// and the address book's URL beside.
void addSyncState(Database& db) {
    Connection& c = db.connection();
    c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS EsitlemeKart (Kod INTEGER PRIMARY KEY, "
                          "UID TEXT NOT NULL, Href TEXT, ETag TEXT, Ozet INTEGER, Rev TEXT)"));
    // (no index on UID or Href: the sync reads the whole state and looks its rows up in memory)
    c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS EsitlemeBilgi (Ad TEXT PRIMARY KEY, Deger TEXT)"));
}

// A smaller file: the cards' identities kept compactly, the search index without the pieces
// that span two fields
void compactFile(Database& db) {
    Connection& c = db.connection();
    // two passes over the cards: their identities, then the search index
    db.stepPass(0, 2);
    compactCardIdentities(c);
    // (the trash's trigger reads the identities: made anew with the table)
    if (c.tableExists(QStringLiteral("SilinenKart")))
        ensureTrash(c);
    db.stepPass(1, 2);
    if (hasCardSearchIndex(c) && !cardSearchIndexCurrent(c))
        buildCardSearchIndex(c);
}

}  // namespace

const std::vector<FormatStep>& formatSteps() {
    // version 1 is the file as every earlier program wrote it: the four tables and their
    // information rows
    static const std::vector<FormatStep> steps = {
        {1, "", nullptr},
        // wider number, mail, web and note fields; a card's other values, its UID and the
        // time of its last change
        {2, "geniş alanlar, kartların diğer bilgileri ve kimlikleri", &cardExtraFormatStep},
        {3, "arama dizini", &addSearchIndexes},
        {4, "eşitleme durumu", &addSyncState},
        // the deleted cards, kept for a while with their other values and identities
        {5, "silinen kartlar", &trashFormatStep},
        {6, "daha küçük kimlikler ve arama dizini", &compactFile},
    };
    return steps;
}

int currentFileFormat() {
    return formatSteps().back().version;
}

QString newerFormatMessage(const QString& path, int fileVersion) {
    return QString::fromUtf8("Veri dosyası “%1” Tizgen'in daha yeni bir sürümüyle yazılmış "
                             "(dosya biçimi %2; bu program biçim %3'e kadar okuyabilir). Dosyaya "
                             "dokunulmadı: Tizgen'in yeni sürümünü kurun.")
        .arg(QDir::toNativeSeparators(path))
        .arg(fileVersion)
        .arg(currentFileFormat());
}

QString foreignFileMessage(const QString& path) {
    return QString::fromUtf8("“%1” bir Tizgen veri dosyası değil: başka bir programın "
                             "veritabanı. Dosyaya dokunulmadı; Tizgen'i başka bir veri klasörüyle "
                             "başlatın ya da dosyayı oradan kaldırın.")
        .arg(QDir::toNativeSeparators(path));
}

}  // namespace data
