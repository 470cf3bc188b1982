#include "data/cardextra.h"

#include "data/collation.h"
#include "data/database.h"
#include "data/schema.h"
#include "data/sqlite.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUuid>

namespace data {

namespace {

// A version 4 UUID made by SQLite itself, for the rows a statement adds
const char* const kUidSql =
    "lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || "
    "substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (abs(random()) % 4), 1) || "
    "substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))";
const char* const kNowSql = "strftime('%Y-%m-%dT%H:%M:%SZ', 'now')";

QString sql(const char* text) {
    return QString::fromLatin1(text)
        .replace(QLatin1String("@UID"), QLatin1String(kUidSql))
        .replace(QLatin1String("@NOW"), QLatin1String(kNowSql));
}

// The contact table's triggers: every insert gives the card an identity, every update moves its
// change time on (and its identity and other values with a changed Kod), every delete takes its
// identity and other values with it.
void ensureTriggers(Connection& c) {
    c.exec(sql("CREATE TRIGGER IF NOT EXISTS Mustfirmadata_KartEkle AFTER INSERT ON Mustfirmadata "
               "BEGIN INSERT OR IGNORE INTO KartKimlik (Kod, UID, REV) VALUES (new.Kod, @UID, @NOW); "
               "END"));
    c.exec(sql("CREATE TRIGGER IF NOT EXISTS Mustfirmadata_KartDegis AFTER UPDATE ON Mustfirmadata "
               "BEGIN "
               "DELETE FROM KartKimlik WHERE Kod = new.Kod AND old.Kod IS NOT new.Kod; "
               "UPDATE KartKimlik SET Kod = new.Kod WHERE Kod = old.Kod AND old.Kod IS NOT new.Kod; "
               "UPDATE KartDiger SET Kod = new.Kod WHERE Kod = old.Kod AND old.Kod IS NOT new.Kod; "
               "INSERT INTO KartKimlik (Kod, UID, REV) VALUES (new.Kod, @UID, @NOW) "
               "ON CONFLICT(Kod) DO UPDATE SET REV = excluded.REV; "
               "END"));
    c.exec(sql("CREATE TRIGGER IF NOT EXISTS Mustfirmadata_KartSil AFTER DELETE ON Mustfirmadata "
               "BEGIN DELETE FROM KartKimlik WHERE Kod = old.Kod; "
               "DELETE FROM KartDiger WHERE Kod = old.Kod; END"));
}

// The declared size of a text column, 0 when it has none
int declaredSize(Connection& c, const QString& table, const QString& column) {
    Statement st = c.prepare(QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdent(table)));
    static const QRegularExpression size(QStringLiteral("\\((\\d+)\\)"));
    while (st.step())
        if (st.text(1).compare(column, Qt::CaseInsensitive) == 0)
            return size.match(st.text(2)).captured(1).toInt();
    return 0;
}

}  // namespace

QString kindCaption(const QString& kind) {
    static const struct {
        const char* kind;
        const char* caption;
    } captions[] = {
        {kinds::tel, "Telefon"},         {kinds::cell, "Cep Telefonu"},
        {kinds::fax, "Faks"},            {kinds::email, "E-posta"},
        {kinds::url, "Web Adresi"},      {kinds::adr, "Adres"},
        {kinds::nickname, "Takma Ad"},   {kinds::department, "Bölüm"},
        {kinds::anniversary, "Yıl Dönümü"}, {kinds::birthday, "Doğum Günü"},
        {kinds::field, "Alanın Tamamı"}, {kinds::custom, "Diğer"},
        {kinds::vcard, "vCard Bilgisi"},
    };
    for (const auto& k : captions)
        if (kind == QLatin1String(k.kind))
            return QString::fromUtf8(k.caption);
    return kind;
}

QString otherValueText(const OtherValue& v) {
    if (v.kind != QLatin1String(kinds::adr))
        return v.value;
    QStringList parts;
    QString cur;
    for (int i = 0; i < v.value.size(); ++i) {
        const QChar c = v.value[i];
        if (c == QLatin1Char('\\') && i + 1 < v.value.size()) {
            cur += v.value[++i];
        } else if (c == QLatin1Char(';')) {
            if (!cur.trimmed().isEmpty())
                parts << cur.trimmed();
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.trimmed().isEmpty())
        parts << cur.trimmed();
    return parts.join(QStringLiteral(", "));
}

const OtherValue* otherValueFor(const OtherValues& values, const QString& word) {
    const QString w = turkishLower(word.simplified());
    if (w.isEmpty())
        return nullptr;
    for (const OtherValue& v : values)
        if (turkishLower(v.label.simplified()) == w)
            return &v;
    for (const OtherValue& v : values)
        if (turkishLower(kindCaption(v.kind)) == w || turkishLower(v.kind) == w)
            return &v;
    return nullptr;
}

QStringList editableKinds() {
    return {QLatin1String(kinds::tel), QLatin1String(kinds::cell), QLatin1String(kinds::fax),
            QLatin1String(kinds::email), QLatin1String(kinds::url), QLatin1String(kinds::adr),
            QLatin1String(kinds::nickname), QLatin1String(kinds::department),
            QLatin1String(kinds::anniversary), QLatin1String(kinds::birthday),
            QLatin1String(kinds::custom)};
}

void ensureCardExtraTables(Connection& c) {
    c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS KartDiger (Kod INTEGER NOT NULL, "
                          "Sira INTEGER NOT NULL, Tur TEXT NOT NULL, Etiket TEXT, Deger TEXT, "
                          "PRIMARY KEY (Kod, Sira))"));
    c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS KartKimlik (Kod INTEGER PRIMARY KEY, "
                          "UID TEXT UNIQUE, REV TEXT)"));
    if (c.tableExists(QStringLiteral("Mustfirmadata"))) {
        ensureTriggers(c);
        c.exec(sql("INSERT OR IGNORE INTO KartKimlik (Kod, UID, REV) "
                   "SELECT Kod, @UID, @NOW FROM Mustfirmadata"));
    }
}

void cardExtraFormatStep(Database& db) {
    Connection& c = db.connection();
    // the fields that hold numbers, addresses and notes take what real contacts hold: a file
    // made with the old sizes gets the table rebuilt with the new ones, every row kept
    const TableDef& t = mustfirmadata();
    // (a table a newer program wrote is left for the table check to refuse)
    if (c.tableExists(t.name) && db.formatVersion(t.name) == QLatin1String(currentFormat()) &&
        declaredSize(c, t.name, QStringLiteral("Fax")) != t.field(QStringLiteral("Fax"))->size)
        db.convertTable(t);
    ensureCardExtraTables(c);
}

OtherValues otherValues(Connection& c, qint64 kod) {
    Statement st = c.prepare(QStringLiteral(
        "SELECT Tur, Etiket, Deger FROM KartDiger WHERE Kod = ? ORDER BY Sira"));
    st.bind(1, kod);
    OtherValues out;
    while (st.step()) out.push_back({st.text(0), st.text(1), st.text(2)});
    return out;
}

void setOtherValues(Connection& c, qint64 kod, const OtherValues& values) {
    Transaction tx(c);
    Statement del = c.prepare(QStringLiteral("DELETE FROM KartDiger WHERE Kod = ?"));
    del.bind(1, kod);
    del.exec();
    addOtherValues(c, kod, values);
    tx.commit();
}

void addOtherValues(Connection& c, qint64 kod, const OtherValues& values) {
    if (values.isEmpty())
        return;
    Transaction tx(c);
    qint64 next = 1;
    {
        Statement st = c.prepare(QStringLiteral("SELECT max(Sira) FROM KartDiger WHERE Kod = ?"));
        st.bind(1, kod);
        if (st.step() && !st.isNull(0))
            next = st.int64(0) + 1;
    }
    Statement ins = c.prepare(QStringLiteral(
        "INSERT INTO KartDiger (Kod, Sira, Tur, Etiket, Deger) VALUES (?, ?, ?, ?, ?)"));
    for (const OtherValue& v : values) {
        ins.reset();
        ins.bind(1, kod).bind(2, next++).bind(3, v.kind).bind(4, v.label).bind(5, v.value);
        ins.exec();
    }
    tx.commit();
}

CardIdentity cardIdentity(Connection& c, qint64 kod) {
    Statement st = c.prepare(QStringLiteral("SELECT UID, REV FROM KartKimlik WHERE Kod = ?"));
    st.bind(1, kod);
    if (!st.step())
        return {};
    return {st.text(0), st.text(1)};
}

void setCardIdentity(Connection& c, qint64 kod, const QString& uid, const QString& rev) {
    Statement& st = c.cached(QStringLiteral(
        "INSERT INTO KartKimlik (Kod, UID, REV) VALUES (?1, ?2, coalesce(?3, %1)) "
        "ON CONFLICT(Kod) DO UPDATE SET UID = excluded.UID, REV = coalesce(?3, REV)")
                                 .arg(QLatin1String(kNowSql)));
    st.bind(1, kod).bind(2, uid).bind(3, rev.isEmpty() ? QVariant() : QVariant(rev));
    st.exec();
}

qint64 kodOfUid(Connection& c, const QString& uid) {
    Statement st = c.prepare(QStringLiteral("SELECT Kod FROM KartKimlik WHERE UID = ?"));
    st.bind(1, uid);
    return st.step() ? st.int64(0) : 0;
}

QString newUid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString revNow() {
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

QString normalRev(const QString& text) {
    const QString s = text.trimmed();
    QDateTime t = QDateTime::fromString(s, Qt::ISODate);
    if (!t.isValid()) {
        // the basic form: 20261212T101010Z
        static const QRegularExpression basic(
            QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})(?:T(\\d{2})(\\d{2})(\\d{2})?)?(Z)?$"));
        const auto m = basic.match(s);
        if (m.hasMatch()) {
            t = QDateTime(QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()),
                          QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt()),
                          Qt::UTC);
        }
    }
    if (!t.isValid())
        return QString();
    return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

}  // namespace data
