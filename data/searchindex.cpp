#include "data/searchindex.h"

#include "data/sqlite.h"
#include "data/turkishfold.h"

#include <sqlite3.h>
#include <QSet>
#include <string>

namespace data {

namespace {

const char* kIndex = "KartAra";
const char* kOther = "KartDiger";

void textFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    std::string out, folded;
    for (int i = 0; i < argc; ++i) {
        if (i)
            out.push_back('\n');
        const auto* s = reinterpret_cast<const char*>(sqlite3_value_text(argv[i]));
        if (!s)
            continue;
        turkishFoldUtf8(s, sqlite3_value_bytes(argv[i]), folded);
        out += folded;
    }
    sqlite3_result_text(ctx, out.data(), int(out.size()), SQLITE_TRANSIENT);
}

void queryFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto* s = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const QByteArray q =
        cardSearchQuery(s ? QString::fromUtf8(s, sqlite3_value_bytes(argv[0])) : QString()).toUtf8();
    sqlite3_result_text(ctx, q.constData(), int(q.size()), SQLITE_TRANSIENT);
}

QString fieldsOf(const QString& row) {
    QStringList args;
    for (const QString& f : cardSearchFields()) args << row + QLatin1Char('.') + quoteIdent(f);
    return args.join(QLatin1Char(','));
}

// Each field folded on its own, for the index's column of the field
QString foldedFieldsOf(const QString& row) {
    QStringList args;
    for (const QString& f : cardSearchFields())
        args << QStringLiteral("KART_METNI(%1.%2)").arg(row, quoteIdent(f));
    return args.join(QLatin1Char(','));
}

// An other-values table with row ids: its values are indexed under their negated row ids, so
// that a write to it re-indexes only the value written.
bool otherValuesIndexable(Connection& c) {
    if (!c.tableExists(QLatin1String(kOther)))
        return false;
    try {
        c.prepare(QStringLiteral("SELECT rowid, Kod, Deger, Etiket FROM %1 LIMIT 0").arg(QLatin1String(kOther)));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

const QStringList& cardSearchFields() {
    static const QStringList f = {QStringLiteral("Isim"),      QStringLiteral("Meslek"),
                                  QStringLiteral("Kariyer"),   QStringLiteral("Firma"),
                                  QStringLiteral("Adres"),     QStringLiteral("Semt"),
                                  QStringLiteral("ilce"),      QStringLiteral("ili"),
                                  QStringLiteral("Telefon"),   QStringLiteral("EMail"),
                                  QStringLiteral("VergiD"),    QStringLiteral("Hitap"),
                                  QStringLiteral("EvAdres"),   QStringLiteral("EvSemt"),
                                  QStringLiteral("EvIlce"),    QStringLiteral("EvIl"),
                                  QStringLiteral("EvTelefon"), QStringLiteral("Esi"),
                                  QStringLiteral("Cocuklari"), QStringLiteral("Tanitan"),
                                  QStringLiteral("DogumYeri"), QStringLiteral("AnneKizlikSoyadi"),
                                  QStringLiteral("BabaAdi"),   QStringLiteral("Istihbarat")};
    return f;
}

QString cardSearchText(const QStringList& values) {
    QStringList folded;
    for (const QString& v : values) folded << turkishFold(v);
    return folded.join(QLatin1Char('\n'));
}

void registerCardSearchText(sqlite3* db) {
    sqlite3_create_function(db, "KART_METNI", -1,
                            SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                            textFunc, nullptr, nullptr);
    sqlite3_create_function(db, "KART_SORGU", 1,
                            SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                            queryFunc, nullptr, nullptr);
}

QString cardSearchQuery(const QString& text) {
    const QList<uint> points = turkishFold(text).toUcs4();
    if (points.size() < 3)
        return QString();
    QStringList terms;
    QSet<QString> seen;
    for (int i = 0; i + 3 <= points.size(); ++i) {
        const QString piece = QString::fromUcs4(reinterpret_cast<const char32_t*>(&points[i]), 3);
        if (seen.contains(piece))
            continue;
        seen.insert(piece);
        QString quoted = piece;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        terms << QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    return terms.join(QStringLiteral(" AND "));
}

QString cardSearchCandidates(Connection& c) {
    if (!otherValuesIndexable(c))
        return QStringLiteral("SELECT rowid FROM %1 WHERE %1 MATCH KART_SORGU(?1) AND rowid>0")
            .arg(QLatin1String(kIndex));
    // the index is asked once: a row above zero is a card, one below zero an other value,
    // which gives its card's Kod
    return QStringLiteral("SELECT CASE WHEN rowid>0 THEN rowid ELSE (SELECT Kod FROM %1 WHERE "
                          "rowid=-%2.rowid) END FROM %2 WHERE %2 MATCH KART_SORGU(?1)")
        .arg(QLatin1String(kOther), QLatin1String(kIndex));
}

bool hasCardSearchIndex(Connection& c) {
    return c.tableExists(QLatin1String(kIndex));
}

bool cardTableCurrent(Connection& c) {
    try {
        c.prepare(QStringLiteral("SELECT %1 FROM Mustfirmadata LIMIT 0")
                      .arg(fieldsOf(QStringLiteral("Mustfirmadata"))));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool cardSearchIndexCurrent(Connection& c) {
    Statement st = c.prepare(QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(kIndex)));
    int columns = 0;
    while (st.step()) ++columns;
    return columns == cardSearchFields().size();
}

namespace {

const char* kTriggers[] = {"Ekle", "Sil", "Degis", "DigerEkle", "DigerSil", "DigerDegis"};

// The index's columns, one per search field in their order; an other value takes the first two
QString indexColumns(int count = -1) {
    QStringList columns = cardSearchFields();
    for (QString& f : columns) f = quoteIdent(f);
    return (count < 0 ? columns : columns.mid(0, count)).join(QLatin1Char(','));
}

// The texts an other value is indexed by: its value and its label
QString otherTextsOf(const QString& row) {
    return QStringLiteral("KART_METNI(%1.Deger), KART_METNI(%1.Etiket)").arg(row);
}

QString addSql(const QString& rowid, const QString& texts, const QString& columns) {
    return QStringLiteral("INSERT INTO %1(rowid, %2) VALUES (%3, %4);")
        .arg(QLatin1String(kIndex), columns, rowid, texts);
}

QString dropSql(const QString& rowid, const QString& texts, const QString& columns) {
    return QStringLiteral("INSERT INTO %1(%1, rowid, %2) VALUES ('delete', %3, %4);")
        .arg(QLatin1String(kIndex), columns, rowid, texts);
}

// The triggers that keep the index in step with the cards and (when indexable) their other
// values.
void createTriggers(Connection& c, bool others) {
    const QString ix = QLatin1String(kIndex);
    const QString all = indexColumns(), firstTwo = indexColumns(2);
    QStringList watched = cardSearchFields();
    watched.prepend(QStringLiteral("Kod"));
    for (QString& f : watched) f = quoteIdent(f);
    const QString card = QStringLiteral("Mustfirmadata");
    const QString newRow = foldedFieldsOf(QStringLiteral("new"));
    const QString oldRow = foldedFieldsOf(QStringLiteral("old"));
    c.exec(QStringLiteral("CREATE TRIGGER %1_Ekle AFTER INSERT ON %2 BEGIN %3 END")
               .arg(ix, card, addSql(QStringLiteral("new.Kod"), newRow, all)));
    c.exec(QStringLiteral("CREATE TRIGGER %1_Sil AFTER DELETE ON %2 BEGIN %3 END")
               .arg(ix, card, dropSql(QStringLiteral("old.Kod"), oldRow, all)));
    c.exec(QStringLiteral("CREATE TRIGGER %1_Degis AFTER UPDATE OF %2 ON %3 BEGIN %4 %5 END")
               .arg(ix, watched.join(QLatin1Char(',')), card,
                    dropSql(QStringLiteral("old.Kod"), oldRow, all),
                    addSql(QStringLiteral("new.Kod"), newRow, all)));
    if (!others)
        return;
    const QString other = QLatin1String(kOther);
    const QString newValue = addSql(QStringLiteral("-new.rowid"), otherTextsOf(QStringLiteral("new")), firstTwo);
    const QString oldValue = dropSql(QStringLiteral("-old.rowid"), otherTextsOf(QStringLiteral("old")), firstTwo);
    c.exec(QStringLiteral("CREATE TRIGGER %1_DigerEkle AFTER INSERT ON %2 BEGIN %3 END")
               .arg(ix, other, newValue));
    c.exec(QStringLiteral("CREATE TRIGGER %1_DigerSil AFTER DELETE ON %2 BEGIN %3 END")
               .arg(ix, other, oldValue));
    c.exec(QStringLiteral("CREATE TRIGGER %1_DigerDegis AFTER UPDATE OF Deger, Etiket ON %2 BEGIN %3 %4 END")
               .arg(ix, other, oldValue, newValue));
}

void dropTriggers(Connection& c) {
    for (const char* t : kTriggers)
        c.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1_%2").arg(QLatin1String(kIndex), QLatin1String(t)));
}

}  // namespace

void buildCardSearchIndex(Connection& c) {
    const QString ix = QLatin1String(kIndex);
    // contentless and without positions: the index holds only which card has which piece.
    // Each field has a column of its own, so that no piece is made of the end of one field and
    // the start of the next (a search never finds those, and they took a fifth of the index).
    // An other value is indexed in the first two columns: its value and its label.
    if (c.tableExists(ix) && !cardSearchIndexCurrent(c)) {
        c.exec(QStringLiteral("DROP TABLE %1").arg(ix));
        dropTriggers(c);
    }
    c.exec(QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS %1 USING fts5(%2, content='', "
                          "tokenize='trigram case_sensitive 1', detail=none, columnsize=0)")
               .arg(ix, indexColumns()));
    // a contact table of an older layout is filled in when it is converted
    if (!cardTableCurrent(c))
        return;
    c.exec(QStringLiteral("INSERT INTO %1(%1) VALUES('delete-all')").arg(ix));
    const QString card = QStringLiteral("Mustfirmadata");
    dropTriggers(c);
    const bool others = otherValuesIndexable(c);
    createTriggers(c, others);
    c.exec(QStringLiteral("INSERT INTO %1(rowid, %2) SELECT Kod, %3 FROM %4")
               .arg(ix, indexColumns(), foldedFieldsOf(card), card));
    if (others)
        c.exec(QStringLiteral("INSERT INTO %1(rowid, %2) SELECT -rowid, %3 FROM %4")
                   .arg(ix, indexColumns(2), otherTextsOf(QLatin1String(kOther)), QLatin1String(kOther)));
}

// While deferred, temporary triggers note for each row of the cards and of the other values
// that is written: that it was (Dokunan), and, for a row that was there before the first write,
// the text it was indexed by (Eski): the index forgets those texts and takes the rows as they
// are now.
DeferredCardIndex::DeferredCardIndex(Connection& c) : c_(c) {}

DeferredCardIndex::~DeferredCardIndex() {
    if (!on_)
        return;
    // the caller's transaction is being rolled back with the triggers dropped in it: only the
    // notes of this connection are left to clear
    try {
        dropNotes();
    } catch (const std::exception&) {
    }
    on_ = false;
}

void DeferredCardIndex::dropNotes() {
    for (const char* t : kTriggers)
        c_.exec(QStringLiteral("DROP TRIGGER IF EXISTS temp.KartAraErtele_%1").arg(QLatin1String(t)));
    for (const char* t : {"Eski", "Dokunan", "DigerEski", "DigerDokunan"})
        c_.exec(QStringLiteral("DROP TABLE IF EXISTS temp.KartAraErtele_%1").arg(QLatin1String(t)));
}

void DeferredCardIndex::begin() {
    if (on_)
        return;
    if (!checked_) {
        checked_ = true;
        // the triggers are set aside and put back as the file has them
        auto hasTrigger = [this](const char* name) {
            return c_.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='trigger' AND name='%1_%2'")
                                  .arg(QLatin1String(kIndex), QLatin1String(name)))
                .step();
        };
        usable_ = hasCardSearchIndex(c_) && cardTableCurrent(c_) && hasTrigger("Ekle");
        others_ = usable_ && otherValuesIndexable(c_) && hasTrigger("DigerEkle");
    }
    if (!usable_)
        return;
    dropTriggers(c_);
    struct Noted {
        const char* prefix;  // of the temporary tables and triggers
        QString table, key, oldTexts, columns;
    };
    QVector<Noted> noted = {{"", QStringLiteral("Mustfirmadata"), QStringLiteral("Kod"),
                             foldedFieldsOf(QStringLiteral("old")), indexColumns()}};
    if (others_)
        noted.push_back({"Diger", QLatin1String(kOther), QStringLiteral("rowid"),
                         otherTextsOf(QStringLiteral("old")), indexColumns(2)});
    for (const Noted& n : noted) {
        const QString p = QStringLiteral("KartAraErtele_") + QLatin1String(n.prefix);
        c_.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1Eski (Satir INTEGER PRIMARY KEY, %2)").arg(p, n.columns));
        c_.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1Dokunan (Satir INTEGER PRIMARY KEY)").arg(p));
        // the text of a row is kept at its first write, unless that made it
        const QString keepOld =
            QStringLiteral("INSERT INTO %1Eski SELECT old.%2, %3 WHERE NOT EXISTS (SELECT 1 FROM %1Dokunan "
                           "WHERE Satir=old.%2); INSERT OR IGNORE INTO %1Dokunan VALUES (old.%2);")
                .arg(p, n.key, n.oldTexts);
        const QString touchNew = QStringLiteral("INSERT OR IGNORE INTO %1Dokunan VALUES (new.%2);").arg(p, n.key);
        c_.exec(QStringLiteral("CREATE TEMP TRIGGER %1Ekle AFTER INSERT ON main.%2 BEGIN %3 END")
                    .arg(p, n.table, touchNew));
        c_.exec(QStringLiteral("CREATE TEMP TRIGGER %1Sil AFTER DELETE ON main.%2 BEGIN %3 END")
                    .arg(p, n.table, keepOld));
        c_.exec(QStringLiteral("CREATE TEMP TRIGGER %1Degis AFTER UPDATE ON main.%2 BEGIN %3 %4 END")
                    .arg(p, n.table, keepOld, touchNew));
    }
    on_ = true;
}

void DeferredCardIndex::catchUp() {
    if (!on_)
        return;
    const QString ix = QLatin1String(kIndex);
    const QString p = QStringLiteral("KartAraErtele_");
    const QString all = indexColumns(), firstTwo = indexColumns(2);
    c_.exec(QStringLiteral("INSERT INTO %1(%1, rowid, %3) SELECT 'delete', Satir, %3 FROM %2Eski")
                .arg(ix, p, all));
    c_.exec(QStringLiteral("INSERT INTO %1(rowid, %2) SELECT Kod, %3 FROM Mustfirmadata "
                           "WHERE Kod IN (SELECT Satir FROM %4Dokunan)")
                .arg(ix, all, foldedFieldsOf(QStringLiteral("Mustfirmadata")), p));
    if (others_) {
        c_.exec(QStringLiteral("INSERT INTO %1(%1, rowid, %3) SELECT 'delete', -Satir, %3 FROM %2DigerEski")
                    .arg(ix, p, firstTwo));
        c_.exec(QStringLiteral("INSERT INTO %1(rowid, %2) SELECT -rowid, %3 FROM %4 "
                               "WHERE rowid IN (SELECT Satir FROM %5DigerDokunan)")
                    .arg(ix, firstTwo, otherTextsOf(QLatin1String(kOther)), QLatin1String(kOther), p));
    }
    dropNotes();
    createTriggers(c_, others_);
    on_ = false;
}

}  // namespace data
