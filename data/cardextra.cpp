/*
 * Keeps two side tables beside the contact table Mustfirmadata: KartDiger with each card's other
 * values, and KartKimlik with each card's UID and REV. Four SQL functions turn a UID or REV into a
 * compact stored form (UID_KODU, REV_KODU) and back into the exact text that was stored
 * (UID_METNI, REV_METNI). Triggers on Mustfirmadata add, move and delete the side rows as cards
 * change. The triggers and the @UID and @NOW statements call these functions, so
 * registerCardIdentityCodes must run on a connection before any of those statements or any write
 * to Mustfirmadata. The file also has helpers that read and write the values and identities, the
 * format step that rebuilds an old contact table, and normalRev, which brings a REV text to the
 * kept form.
 */
#include "data/cardextra.h"

#include <algorithm>

#include "data/collation.h"
#include "data/database.h"
#include "data/schema.h"
#include "data/sqlite.h"

#include <sqlite3.h>
#include <QDateTime>
#include <QRegularExpression>
#include <QUuid>
#include <algorithm>
#include <cstdio>

namespace data {

namespace {

// A version 4 UUID made by SQLite itself, for the rows a statement adds
const char* const kUidSql =
    "lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || "
    "substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (abs(random()) % 4), 1) || "
    "substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))";
// The current UTC time in the kept REV form, passed through REV_KODU so that it is stored as
// integer seconds, not as text.
const char* const kNowSql = "REV_KODU(strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))";

// Expands @UID and @NOW in a statement, so that every identity a trigger or backfill makes is
// stored already encoded: a new UUID as 16 bytes and the time as seconds.
QString sql(const char* text) {
    return QString::fromLatin1(text)
        .replace(QLatin1String("@UID"), QStringLiteral("UID_KODU(%1)").arg(QLatin1String(kUidSql)))
        .replace(QLatin1String("@NOW"), QLatin1String(kNowSql));
}

// How a card's identity is kept. A UID that is a UUID written the usual way (8-4-4-4-12 hex
// digits, all small or all capital letters) is kept as its 16 bytes (a 17th byte 'U' marks
// capitals); any other UID stays the text it came as. A REV in our own form
// (yyyy-MM-ddTHH:mm:ssZ, a real time) is kept as its seconds since 1970 (UTC); any other REV
// stays text. Each reads back as exactly the text that was stored.

const char kHex[] = "0123456789abcdef";
const char kHexUpper[] = "0123456789ABCDEF";
// The places of the four dashes in a 36-character UUID text (8-4-4-4-12).
const int kUuidDashes[] = {8, 13, 18, 23};

// Returns 0..15, or -1 for a character that is not a hex digit. It also records whether a small or
// a capital letter was seen, so the caller can refuse mixed case.
int hexValue(char ch, bool& lower, bool& upper) {
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f') {
        lower = true;
        return ch - 'a' + 10;
    }
    if (ch >= 'A' && ch <= 'F') {
        upper = true;
        return ch - 'A' + 10;
    }
    return -1;
}

// The bytes of a UUID text (16, or 17 for capitals); false when the text is kept as it is
bool uuidBytes(const char* s, int n, unsigned char* out, int& size) {
    // Only the 36-character form is packed. Each pair of hex digits becomes one byte, so 32 digits
    // give 16 bytes. A text such as "A1B2C3D4-..." in all capitals gets a 17th byte 'U', so
    // uuidText can give back the capitals.
    if (n != 36)
        return false;
    bool lower = false, upper = false;
    int b = 0, d = 0;
    for (int i = 0; i < 36; ++i) {
        if (d < 4 && i == kUuidDashes[d]) {
            if (s[i] != '-')
                return false;
            ++d;
            continue;
        }
        const int hi = hexValue(s[i], lower, upper);
        const int lo = i + 1 < 36 ? hexValue(s[++i], lower, upper) : -1;
        if (hi < 0 || lo < 0)
            return false;
        out[b++] = static_cast<unsigned char>(hi * 16 + lo);
    }
    // Mixed case could not be written back exactly from bytes and one flag, so such a text stays
    // as it is.
    if (lower && upper)
        return false;
    size = 16;
    if (upper)
        out[size++] = 'U';
    return true;
}

// Writes exactly 36 characters with no terminator; callers pass the length. The dashes go before
// bytes 4, 6, 8 and 10, which puts them at positions 8, 13, 18 and 23.
void uuidText(const unsigned char* b, bool upper, char* out) {
    const char* digits = upper ? kHexUpper : kHex;
    int o = 0;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out[o++] = '-';
        out[o++] = digits[b[i] >> 4];
        out[o++] = digits[b[i] & 15];
    }
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and back
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d) {
    // Counts years from March, so that a leap day ends the year. Trace for 1970-01-01: y becomes
    // 1969, era 4, yoe 369, doy 306, doe 135080; 4*146097 + 135080 - 719468 gives 0.
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

// The inverse of daysFromCivil. Day 0 gives 1970-01-01 and day -1 gives 1969-12-31.
void civilFromDays(qint64 z, qint64& y, unsigned& m, unsigned& d) {
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = qint64(yoe) + era * 400 + (m <= 2);
}

// Seconds of the first and of one past the last moment the four-digit form can show, so only years
// 1 to 9999 are encoded.
const qint64 kFirstYear = -62135596800;  // 0001-01-01T00:00:00Z
const qint64 kPastLastYear = 253402300800;  // 10000-01-01T00:00:00Z

// The seconds of a REV in our form; false when the text is kept as it is
bool revSeconds(const char* s, int n, qint64& out) {
    // Only the exact form with 20 characters and real date parts is encoded. For example,
    // "2024-03-01T12:00:00Z" gives 19783 days * 86400 + 43200 = 1709294400. A year 0000, a month
    // 13, a day 31 in April or 29 February in a year that is not a leap year all stay text.
    static const char shape[] = "dddd-dd-ddTdd:dd:ddZ";
    if (n != 20)
        return false;
    for (int i = 0; i < 20; ++i)
        if (shape[i] == 'd' ? (s[i] < '0' || s[i] > '9') : s[i] != shape[i])
            return false;
    auto num = [&](int at, int len) {
        int v = 0;
        for (int i = at; i < at + len; ++i) v = v * 10 + (s[i] - '0');
        return v;
    };
    const int y = num(0, 4), mo = num(5, 2), d = num(8, 2), h = num(11, 2), mi = num(14, 2),
              sec = num(17, 2);
    static const int monthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > monthDays[mo - 1] || h > 23 || mi > 59 ||
        sec > 59)
        return false;
    // The table lets 29 February through, so this line refuses it outside leap years. 1900 is
    // refused and 2000 is kept.
    if (mo == 2 && d == 29 && !(y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)))
        return false;
    out = daysFromCivil(y, unsigned(mo), unsigned(d)) * 86400 + h * 3600 + mi * 60 + sec;
    return true;
}

// Integer division truncates toward zero, so a time before 1970 gets a negative rest that is moved
// into the day before. For t = -1, days becomes -1 and rest becomes 86399, which gives
// 1969-12-31T23:59:59Z.
bool revText(qint64 t, char* out) {
    if (t < kFirstYear || t >= kPastLastYear)
        return false;
    qint64 days = t / 86400, rest = t % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    qint64 y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    if (y < 0 || y > 9999) {
        std::snprintf(out, 32, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(y), m, d, int(rest / 3600),
                      int(rest / 60 % 60), int(rest % 60));
        return true;
    }
    // written digit by digit: every card read with its change time goes through here
    writeRevDigits(out, int(y), int(m), int(d), int(rest / 3600), int(rest / 60 % 60), int(rest % 60));
    return true;
}

// Any value that is not text, or that is not a UUID in one letter case, is returned unchanged. A
// UID therefore always round-trips through UID_METNI.
void uidCodeFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    const auto* s = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    unsigned char b[17];
    int size = 0;
    // The text is read before its byte count is asked for, so the count is the count of the UTF-8
    // text.
    if (uuidBytes(s, sqlite3_value_bytes(argv[0]), b, size))
        sqlite3_result_blob(ctx, b, size, SQLITE_TRANSIENT);
    else
        sqlite3_result_value(ctx, argv[0]);
}

void uidTextFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_BLOB) {
        const int n = sqlite3_value_bytes(argv[0]);
        const auto* b = static_cast<const unsigned char*>(sqlite3_value_blob(argv[0]));
        // Only a 16-byte blob, or a 17-byte blob ending in 'U', is read as a packed UUID. Any
        // other blob is given back as it is.
        if (n == 16 || (n == 17 && b[16] == 'U')) {
            char out[36];
            uuidText(b, n == 17, out);
            sqlite3_result_text(ctx, out, 36, SQLITE_TRANSIENT);
            return;
        }
    }
    sqlite3_result_value(ctx, argv[0]);
}

// Only text in the exact kept form becomes integer seconds. Other text, NULL and numbers pass
// through, so REV_KODU(NULL) stays NULL; setCardIdentity relies on this with coalesce.
void revCodeFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
    qint64 t = 0;
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT &&
        revSeconds(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])),
                   sqlite3_value_bytes(argv[0]), t))
        sqlite3_result_int64(ctx, t);
    else
        sqlite3_result_value(ctx, argv[0]);
}

// Only integers in the range of years 1 to 9999 turn back into text. The result is always 20
// characters, without the terminator that revText writes.
void revTextFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
    char out[32];
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && revText(sqlite3_value_int64(argv[0]), out))
        sqlite3_result_text(ctx, out, 20, SQLITE_TRANSIENT);
    else
        sqlite3_result_value(ctx, argv[0]);
}

// The contact table's triggers: every insert gives the card an identity, every update moves its
// change time on (and its identity and other values with a changed Kod), every delete takes its
// identity and other values with it.
void ensureTriggers(Connection& c) {
    // INSERT OR IGNORE keeps an identity row that is already there for this Kod, and it drops the
    // new row when its UID clashes.
    c.exec(sql("CREATE TRIGGER IF NOT EXISTS Mustfirmadata_KartEkle AFTER INSERT ON Mustfirmadata "
               "BEGIN INSERT OR IGNORE INTO KartKimlik (Kod, UID, REV) VALUES (new.Kod, @UID, @NOW); "
               "END"));
    // When Kod changes, any identity already at the new Kod is removed first, so that moving the
    // old row cannot clash on the primary key. The other values then follow the card. The last
    // statement makes an identity when none is left, or else only moves REV on. When Kod stays the
    // same, the three guarded statements do nothing, and every update just sets REV to now. IS NOT
    // also holds when one side is NULL.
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

// A kind that is not in the table is shown as its own name.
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

// Only an address is split: ';' separates its parts, and a backslash takes the next character as
// it is. Empty parts are dropped. For example, "a;;Main\; St;Town" gives "a, Main; St, Town". A
// backslash at the very end is kept.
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

// A match on the label wins over a match on the kind. The kind is tried both by its caption and by
// its own name. Case follows turkishLower, and runs of blanks count as one. The pointer points
// into values and is good only while that list lives unchanged.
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

// The kinds offered for editing: every captioned kind except the whole field and the vCard
// information.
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
    // (REV without a type: a text REV stays text, a REV kept as seconds stays a number)
    c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS KartKimlik (Kod INTEGER PRIMARY KEY, "
                          "UID TEXT UNIQUE, REV)"));
    // The triggers and the backfill need the contact table. The backfill gives each existing card
    // without an identity a new UID and the current time, and it leaves existing identities alone.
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
    db.stepPass(0, 2);
    // Only the Fax field's declared size is compared, as the sign of a file made with the old
    // sizes. A table in another format is not converted here.
    if (c.tableExists(t.name) && db.formatVersion(t.name) == QLatin1String(currentFormat()) &&
        declaredSize(c, t.name, QStringLiteral("Fax")) != t.field(QStringLiteral("Fax"))->size)
        db.convertTable(t);
    db.stepPass(1, 2);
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
    // Deleting first empties the card's rows, so the new values are numbered from Sira 1 again, in
    // their given order.
    Transaction tx(c);
    Statement del = c.prepare(QStringLiteral("DELETE FROM KartDiger WHERE Kod = ?"));
    del.bind(1, kod);
    del.exec();
    addOtherValues(c, kod, values);
    tx.commit();
}

void addOtherValues(Connection& c, qint64 kod, const OtherValues& values) {
    // An empty list returns at once, before any transaction is opened.
    if (values.isEmpty())
        return;
    Transaction tx(c);
    // New rows go after the card's highest Sira. With rows 1 to 3 already there, two new values
    // get 4 and 5.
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
    Statement st = c.prepare(
        QStringLiteral("SELECT UID_METNI(UID), REV_METNI(REV) FROM KartKimlik WHERE Kod = ?"));
    st.bind(1, kod);
    // A card without an identity row gives an empty identity.
    if (!st.step())
        return {};
    return {st.text(0), st.text(1)};
}

void setCardIdentity(Connection& c, qint64 kod, const QString& uid, const QString& rev) {
    // An empty REV is bound as NULL. On insert, coalesce then takes the current time; on update,
    // it keeps the stored REV. The UID is always replaced.
    Statement& st = c.cached(QStringLiteral(
        "INSERT INTO KartKimlik (Kod, UID, REV) "
        "VALUES (?1, UID_KODU(?2), coalesce(REV_KODU(?3), %1)) "
        "ON CONFLICT(Kod) DO UPDATE SET UID = excluded.UID, REV = coalesce(REV_KODU(?3), REV)")
                                 .arg(QLatin1String(kNowSql)));
    st.bind(1, kod).bind(2, uid).bind(3, rev.isEmpty() ? QVariant() : QVariant(rev));
    st.exec();
}

qint64 kodOfUid(Connection& c, const QString& uid) {
    // The UID is encoded the same way before the comparison. A UUID written in capitals is stored
    // with the extra 'U' byte, so it does not match the same UUID written in small letters. 0
    // means that no card has this UID.
    Statement st = c.prepare(QStringLiteral("SELECT Kod FROM KartKimlik WHERE UID = UID_KODU(?)"));
    st.bind(1, uid);
    return st.step() ? st.int64(0) : 0;
}

void registerCardIdentityCodes(sqlite3* db) {
    // The functions are marked deterministic and innocuous, so that triggers and other schema code
    // are let to call them.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    sqlite3_create_function(db, "UID_KODU", 1, flags, nullptr, uidCodeFunc, nullptr, nullptr);
    sqlite3_create_function(db, "UID_METNI", 1, flags, nullptr, uidTextFunc, nullptr, nullptr);
    sqlite3_create_function(db, "REV_KODU", 1, flags, nullptr, revCodeFunc, nullptr, nullptr);
    sqlite3_create_function(db, "REV_METNI", 1, flags, nullptr, revTextFunc, nullptr, nullptr);
}

void compactCardIdentities(Connection& c) {
    // a table made with REV TEXT keeps every identity as text
    if (!c.tableExists(QStringLiteral("KartKimlik")))
        return;
    {
        Statement st = c.prepare(QStringLiteral("PRAGMA table_info(KartKimlik)"));
        // textRev is set when the REV column has a declared type. A table that already has REV
        // without a type is taken as compacted and is left alone.
        bool textRev = false;
        while (st.step())
            if (st.text(1).compare(QLatin1String("REV"), Qt::CaseInsensitive) == 0)
                textRev = !st.text(2).isEmpty();
        if (!textRev)
            return;
    }
    // the triggers that write or read the table go while it is rebuilt and come back after
    for (const char* trigger : {"Mustfirmadata_KartEkle", "Mustfirmadata_KartDegis",
                                "Mustfirmadata_KartSil", "Mustfirmadata_Cop"})
        c.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QLatin1String(trigger)));
    c.exec(QStringLiteral("DROP TABLE IF EXISTS KartKimlik_Yeni"));
    c.exec(QStringLiteral(
        "CREATE TABLE KartKimlik_Yeni (Kod INTEGER PRIMARY KEY, UID TEXT UNIQUE, REV)"));
    // Each stored UID and REV is encoded on its way into the new table. Values that cannot be
    // encoded stay as the text they were.
    c.exec(QStringLiteral("INSERT INTO KartKimlik_Yeni (Kod, UID, REV) "
                          "SELECT Kod, UID_KODU(UID), REV_KODU(REV) FROM KartKimlik ORDER BY Kod"));
    c.exec(QStringLiteral("DROP TABLE KartKimlik"));
    c.exec(QStringLiteral("ALTER TABLE KartKimlik_Yeni RENAME TO KartKimlik"));
    // This brings back the triggers dropped above and backfills any card without an identity.
    ensureCardExtraTables(c);
}

QString newUid() {
    // QUuid writes small letters, so a new UID is always stored as 16 bytes.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString revNow() {
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

// Writes 20 characters and a terminator, 21 bytes in all. The year is written as two two-digit
// halves, so it must be from 0 to 9999: 2024 is written as "20" and then "24".
void writeRevDigits(char* out, int year, int month, int day, int hour, int minute, int second) {
    auto two = [](char* at, int v) {
        at[0] = char('0' + v / 10);
        at[1] = char('0' + v % 10);
    };
    two(out, year / 100);
    two(out + 2, year % 100);
    out[4] = '-';
    two(out + 5, month);
    out[7] = '-';
    two(out + 8, day);
    out[10] = 'T';
    two(out + 11, hour);
    out[13] = ':';
    two(out + 14, minute);
    out[16] = ':';
    two(out + 17, second);
    out[19] = 'Z';
    out[20] = 0;
}

// Returns -1 at the first character that is not a digit. The caller must make sure that from + n
// is within s.
int digitsAt(QStringView s, int from, int n) {
    int v = 0;
    for (int i = from; i < from + n; ++i) {
        if (s[i] < QLatin1Char('0') || s[i] > QLatin1Char('9'))
            return -1;
        v = v * 10 + (s[i].unicode() - '0');
    }
    return v;
}

QString normalRev(const QString& text) {
    const QString s = text.trimmed();
    // the usual case, a time already in the form kept (every card read and written asks)
    if (s.size() == 20 && s[4] == QLatin1Char('-') && s[7] == QLatin1Char('-') && s[10] == QLatin1Char('T') &&
        s[13] == QLatin1Char(':') && s[16] == QLatin1Char(':') && s[19] == QLatin1Char('Z')) {
        const int y = digitsAt(s, 0, 4), mo = digitsAt(s, 5, 2), d = digitsAt(s, 8, 2), h = digitsAt(s, 11, 2),
                  mi = digitsAt(s, 14, 2), se = digitsAt(s, 17, 2);
        if (std::min({y, mo, d, h, mi, se}) >= 0 && QDate(y, mo, d).isValid() && QTime(h, mi, se).isValid())
            return s;
    }
    // A parsed time that has an offset is moved to UTC by the last line.
    QDateTime t = QDateTime::fromString(s, Qt::ISODate);
    if (!t.isValid()) {
        // the basic form: 20261212T101010Z
        static const QRegularExpression basic(
            QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})(?:T(\\d{2})(\\d{2})(\\d{2})?)?(Z)?$"));
        const auto m = basic.match(s);
        if (m.hasMatch()) {
            // Missing time parts give empty captures, which read as 0. Seconds may be left out,
            // and a time without Z is still taken as UTC.
            t = QDateTime(QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()),
                          QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt()),
                          Qt::UTC);
        }
    }
    // Text that no form can read gives an empty result.
    if (!t.isValid())
        return QString();
    return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

}  // namespace data
