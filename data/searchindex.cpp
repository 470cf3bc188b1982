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

void buildCardSearchIndex(Connection& c) {
    const QString ix = QLatin1String(kIndex);
    // contentless and without positions: the index holds only which card has which piece.
    // Each field has a column of its own, so that no piece is made of the end of one field and
    // the start of the next (a search never finds those, and they took a fifth of the index).
    // An other value is indexed in the first two columns: its value and its label.
    if (c.tableExists(ix) && !cardSearchIndexCurrent(c))
        c.exec(QStringLiteral("DROP TABLE %1; DROP TRIGGER IF EXISTS %1_Ekle; "
                              "DROP TRIGGER IF EXISTS %1_Sil; DROP TRIGGER IF EXISTS %1_Degis; "
                              "DROP TRIGGER IF EXISTS %1_DigerEkle; "
                              "DROP TRIGGER IF EXISTS %1_DigerSil; "
                              "DROP TRIGGER IF EXISTS %1_DigerDegis")
                   .arg(ix));
    QStringList columns = cardSearchFields();
    for (QString& f : columns) f = quoteIdent(f);
    c.exec(QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS %1 USING fts5(%2, content='', "
                          "tokenize='trigram case_sensitive 1', detail=none, columnsize=0)")
               .arg(ix, columns.join(QLatin1Char(','))));
    // a contact table of an older layout is filled in when it is converted
    if (!cardTableCurrent(c))
        return;
    c.exec(QStringLiteral("INSERT INTO %1(%1) VALUES('delete-all')").arg(ix));
    const QString all = columns.join(QLatin1Char(','));
    const QString firstTwo = columns.mid(0, 2).join(QLatin1Char(','));
    const QString add = QStringLiteral("INSERT INTO %1(rowid, %4) VALUES (%2, %3);");
    const QString drop = QStringLiteral("INSERT INTO %1(%1, rowid, %4) VALUES ('delete', %2, %3);");
    QStringList watched = cardSearchFields();
    watched.prepend(QStringLiteral("Kod"));
    for (QString& f : watched) f = quoteIdent(f);
    const QString card = QStringLiteral("Mustfirmadata");
    c.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1_Ekle; DROP TRIGGER IF EXISTS %1_Sil; "
                          "DROP TRIGGER IF EXISTS %1_Degis")
               .arg(ix));
    const QString newRow = foldedFieldsOf(QStringLiteral("new"));
    const QString oldRow = foldedFieldsOf(QStringLiteral("old"));
    c.exec(QStringLiteral("CREATE TRIGGER %1_Ekle AFTER INSERT ON %2 BEGIN %3 END")
               .arg(ix, card, add.arg(ix, QStringLiteral("new.Kod"), newRow, all)));
    c.exec(QStringLiteral("CREATE TRIGGER %1_Sil AFTER DELETE ON %2 BEGIN %3 END")
               .arg(ix, card, drop.arg(ix, QStringLiteral("old.Kod"), oldRow, all)));
    c.exec(QStringLiteral("CREATE TRIGGER %1_Degis AFTER UPDATE OF %2 ON %3 BEGIN %4 %5 END")
               .arg(ix, watched.join(QLatin1Char(',')), card,
                    drop.arg(ix, QStringLiteral("old.Kod"), oldRow, all),
                    add.arg(ix, QStringLiteral("new.Kod"), newRow, all)));
    c.exec(QStringLiteral("INSERT INTO %1(rowid, %2) SELECT Kod, %3 FROM %4")
               .arg(ix, all, foldedFieldsOf(card), card));
    if (!otherValuesIndexable(c))
        return;
    const QString other = QLatin1String(kOther);
    auto valueOf = [](const char* row) {
        return QStringLiteral("KART_METNI(%1.Deger), KART_METNI(%1.Etiket)")
            .arg(QLatin1String(row));
    };
    c.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1_DigerEkle; DROP TRIGGER IF EXISTS "
                          "%1_DigerSil; DROP TRIGGER IF EXISTS %1_DigerDegis")
               .arg(ix));
    const QString newValue = add.arg(ix, QStringLiteral("-new.rowid"), valueOf("new"), firstTwo);
    const QString oldValue = drop.arg(ix, QStringLiteral("-old.rowid"), valueOf("old"), firstTwo);
    c.exec(QStringLiteral("CREATE TRIGGER %1_DigerEkle AFTER INSERT ON %2 BEGIN %3 END")
               .arg(ix, other, newValue));
    c.exec(QStringLiteral("CREATE TRIGGER %1_DigerSil AFTER DELETE ON %2 BEGIN %3 END")
               .arg(ix, other, oldValue));
    c.exec(QStringLiteral("CREATE TRIGGER %1_DigerDegis AFTER UPDATE OF Deger, Etiket ON %2 BEGIN %3 %4 END")
               .arg(ix, other, oldValue, newValue));
    c.exec(QStringLiteral("INSERT INTO %1(rowid, %2) SELECT -rowid, %3 FROM %4")
               .arg(ix, firstTwo, valueOf(kOther), other));
}

}  // namespace data
