#include "sync/engine.h"

#include "data/cardextra.h"
#include "data/cursor.h"
#include "data/database.h"
#include "data/errors.h"
#include "data/reservedrows.h"
#include "data/schema.h"
#include "data/searchindex.h"
#include "interchange/cardexport.h"
#include "interchange/import.h"
#include "sync/davclient.h"
#include "sync/mapping.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QUrl>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace cardsync {

int SyncResult::exitCode() const {
    switch (kind) {
        case Synced: return 0;
        case SyncedRefusals: return 1;
        default: return 2;
    }
}

QStringList SyncResult::lines() const {
    QStringList out;
    if (unencrypted)
        out << QString::fromUtf8("Uyarı: eşitleme şifresiz (http) yapıldı; kartlar ve şifre ağda "
                                 "açık gitti.");
    if (kind == NothingDone || kind == DeletesRefused) {
        out << message;
        if (kind != DeletesRefused)
            out << QString::fromUtf8("Hiçbir kart değişmedi.");
        return out;
    }
    if (kind == BrokenOff)
        out << QString::fromUtf8("Eşitleme yarıda kaldı: %1").arg(message);
    out << QString::fromUtf8("%1 kart gönderildi, %2 kart alındı, burada %3 kart silindi, "
                             "sunucuda %4 kart silindi, %5 çakışma.")
               .arg(up)
               .arg(down)
               .arg(deletedHere)
               .arg(deletedThere)
               .arg(conflicts);
    if (conflicts)
        out << QString::fromUtf8("Çakışan kartların öteki sürümü “Çakışma” kategorisinde bir "
                                 "kopya kart olarak saklandı.");
    if (!refused.isEmpty()) {
        out << QString::fromUtf8("Sunucunun kabul etmediği kartlar:");
        for (const QString& r : refused) out << QStringLiteral("  ") + r;
    }
    if (kind == BrokenOff)
        out << QString::fromUtf8("Bir sonraki eşitleme kalan işi tamamlar.");
    return out;
}

int deleteGuard(int book) {
    return std::max(1, std::min(book / 10, 100));
}

namespace {

const char* kCards = "Mustfirmadata";
// the category letters are compared as bytes: the Turkish collation of the column would be
// asked four times for every card
const QByteArray kSyncable = data::userCardsSql().toLatin1();
/// Every card's identity (UID and change time, as their texts) in the order of Kod.
const char* kIdentityByKod = "SELECT Kod, UID_METNI(UID), REV_METNI(REV) FROM KartKimlik ORDER BY Kod";

/// A check of a stored row: every column's kind and bytes.
qint64 rowCheck(sqlite3_stmt* st, int from, int to = -1) {
    quint64 h = 1469598103934665603ull;
    // eight bytes at a time: the check runs over every card of the book on every sync
    auto mix = [&h](const void* p, int n) {
        const auto* b = static_cast<const unsigned char*>(p);
        int i = 0;
        for (; i + 8 <= n; i += 8) {
            quint64 w;
            std::memcpy(&w, b + i, 8);
            h = (h ^ w) * 0x9E3779B97F4A7C15ull;
            h ^= h >> 29;
        }
        for (; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    const int n = to < 0 ? sqlite3_column_count(st) : to;
    for (int c = from; c < n; ++c) {
        const unsigned char type = static_cast<unsigned char>(sqlite3_column_type(st, c));
        mix(&type, 1);
        if (type == SQLITE_INTEGER) {
            const sqlite3_int64 v = sqlite3_column_int64(st, c);
            mix(&v, sizeof v);
        } else if (type == SQLITE_FLOAT) {
            const double v = sqlite3_column_double(st, c);
            mix(&v, sizeof v);
        } else if (type != SQLITE_NULL) {
            const void* p = sqlite3_column_blob(st, c);
            const int len = sqlite3_column_bytes(st, c);
            mix(&len, sizeof len);
            mix(p, len);
        }
    }
    return qint64(h);
}

struct StateRow {
    int kod = 0;
    QString uid;
    QString href;
    QByteArray etag;
    std::optional<qint64> check;  ///< the card as it was at its last sync
    QString rev;                  ///< the REV of the version last synced
};

/// How a member from the server was taken in.
enum class Taken { Read, Same, OursWins, TheirsWins };

/// A member of the server's book whose vCard is to be read.
struct Remote {
    QString href;
    QByteArray etag;
};

enum class Stop { None, Failed };

/// The cause of a failed request, in Turkish, starting in lower case.
QString describe(const Response& r, const QString& url) {
    if (!r.status)
        return QString::fromUtf8("sunucuya ulaşılamadı (%1): %2").arg(url, r.failure);
    switch (r.status) {
        case 401:
            return QString::fromUtf8("sunucu kullanıcı adını ya da şifreyi kabul etmedi (HTTP 401).");
        case 403:
            return QString::fromUtf8("sunucu bu adres defterine erişim izni vermedi (HTTP 403).");
        case 404:
            return QString::fromUtf8("“%1” sunucuda yok (HTTP 404): adres defterinin adresini "
                                     "denetleyin.")
                .arg(url);
        case 507:
            return QString::fromUtf8("sunucuda yer kalmadı (HTTP 507).");
        default:
            if (r.status >= 500)
                return QString::fromUtf8("sunucu bir hata bildirdi (HTTP %1).").arg(r.status);
            return QString::fromUtf8("sunucu beklenmeyen bir yanıt verdi (HTTP %1).").arg(r.status);
    }
}

/// Whether two cards' values are the same once written: a field the one leaves out is the
/// field's default value (the vCard does not carry a zero total or a false truth value).
bool sameValues(const interchange::CardValues& a, const interchange::CardValues& b) {
    if (a == b)
        return true;
    const data::TableDef& t = data::mustfirmadata();
    for (const data::FieldDef& f : t.fields) {
        if (f.name == QLatin1String("Kod"))
            continue;
        const QString def = interchange::exportText(f.defaultValue);
        QString x = a.value(f.name), y = b.value(f.name);
        if (x.isEmpty())
            x = def;
        if (y.isEmpty())
            y = def;
        if (x != y)
            return false;
    }
    return true;
}

class Syncer {
public:
    Syncer(data::Database& db, const Settings& s, const SyncOptions& o)
        : db_(db), c_(db.connection()), settings_(s), opt_(o), dav_(s), index_(c_) {}
    ~Syncer() { narrowMemory(); }

    SyncResult run();

private:
    // ---- the server
    bool fail(const Response& r, const QString& doing);
    QString causeOf(const Response& r) const;
    QHash<QString, DavEntry> fetch(const QStringList& hrefs);

    // ---- the memory of the connection
    /// A sync reads every card beside its state: the file is mapped into memory for that (no
    /// read of each page through the cache, see mapFile), and the cache holds what its writes
    /// touch.
    void widenMemory();
    /// The connection's own sizes back.
    void narrowMemory();
    /// The file mapped into memory while the cards are read beside their state (and not while
    /// they are written: a mapped page is copied before each write of it).
    void mapFile(bool on);

    // ---- the state table
    /// The whole state, read when first needed: a sync with nothing changed does with light_.
    void ensureState();
    /// Whether a card here goes up: new, never sent, or changed since its last sync.
    bool goesUp(int kod, qint64 check) const;
    /// goesUp with the card's check as the scan left it (a card that had no state row at the
    /// scan may have one now, adopted from a member of the same UID: its check is read then).
    bool goesUpNow(const QHash<int, qint64>& local, int kod) {
        return goesUp(kod, light_.contains(kod) ? checkHere(local, kod) : 0);
    }
    void saveRow(const StateRow& r);
    void dropRow(int kod);
    StateRow* rowByHref(const QString& href);
    StateRow* rowByUid(const QString& uid);
    QString setting(const char* name);
    void setSetting(const char* name, const QString& value);

    // ---- the cards here
    /// Every card that goes to the server with its check. A card whose state row is another
    /// card's (by UID) has the row moved: to the card of that UID, else out of the way.
    QHash<int, qint64> scanLocal();
    /// The check of every card that goes to the server, read in one pass.
    QHash<int, qint64> checkAll();
    /// The state rows follow the cards' UIDs: strangers are cards whose Kod holds another
    /// card's row (it is moved aside), newcomers cards without a row.
    void followUids(const QVector<QPair<int, QString>>& strangers,
                    const QVector<QPair<int, QString>>& newcomers);
    void moveRow(int from, int to);
    /// The second before which a card with the change time of its last sync is that card, as
    /// this run leaves the cards (see settledBefore_).
    QString settledSecond();
    std::optional<qint64> checkOf(int kod);
    /// The check of a card of scanLocal's answer (see unread_).
    qint64 checkHere(const QHash<int, qint64>& local, int kod);
    interchange::CardValues valuesOf(int kod);
    /// The whole card: its fields and its other values.
    CardDoc docOf(int kod);
    QString nameOf(int kod);
    /// Writes a card (a new one for kod 0, or anew under kod when recreate) with its other
    /// values; with identity its UID and REV are the document's.
    int writeCard(int kod, const CardDoc& d, bool recreate = false, bool identity = true);
    /// The Kod of a new card. The first of a transaction moves the file's counter on (from then
    /// on the transaction holds the file, so no other program takes a number), the next ones
    /// are counted here, and flush() moves the counter past them before the commit: one
    /// statement of the counter a group instead of one a card.
    int nextKod();
    void deleteCard(int kod);
    QString localUid(int kod);
    QDateTime localChangeTime(int kod);
    QString localRev(int kod);

    // ---- steps
    void begin();
    /// begin() for a write of cards: the search index catches up with them at the commit.
    void beginCards();
    void flush(bool now = false);
    void rollBack();
    Taken applyRemote(const QString& href, const DavEntry& e, const QHash<int, qint64>& local);
    bool upload(int kod);
    /// A card as it goes up, read in one statement with its identity: its vCard in body and
    /// the check of the row it was made from. False when the card is no longer here.
    bool cardToSend(int kod, StateRow& row, CardDoc& doc, QByteArray& body, qint64& check);
    /// The statement of cardToSend with the data file's identities, for the cards where.
    QString sendSql(const QString& where) const;
    /// The same of the card on the row the statement stands on (it is left there).
    void rowToSend(data::Statement& st, int kod, StateRow& row, CardDoc& doc, QByteArray& body,
                   qint64& check);
    /// The cards of order[from...] that go up next, read ahead in one pass (see Outgoing).
    void readAhead(const std::vector<int>& order, size_t from, const QHash<int, qint64>& local);
    /// The state rows are looked up in memory (ensureState): indexes of theirs, which files of
    /// earlier versions have, would only make each card's save cost more.
    void dropStateIndexes();
    QDateTime now() const { return opt_.now.isValid() ? opt_.now.toUTC() : QDateTime::currentDateTimeUtc(); }
    void progress() {
        ++done_;
        total_ = std::max(total_, done_);
        if (opt_.progress)
            opt_.progress(done_, total_);
    }

    data::Database& db_;
    data::Connection& c_;
    Settings settings_;
    SyncOptions opt_;
    DavClient dav_;
    SyncResult res_;
    Stop stop_ = Stop::None;
    std::unique_ptr<data::Cursor> cur_;
    int kodField_ = -1;
    int mfField_ = -1;
    std::vector<std::pair<QString, int>> fieldsByName_;  ///< the card's fields and their places
    std::optional<data::Transaction> tx_;
    qint64 counter_ = 0;        ///< the last Kod given to a new card in this transaction
    bool counterHeld_ = false;  ///< counter_ is ahead of the file's counter, see nextKod()
    data::DeferredCardIndex index_;
    QElapsedTimer sinceCommit_;
    struct Light {
        qint64 check = 0;
        bool hasCheck = false;
        bool hasHref = false;
    };
    QHash<int, Light> light_;  ///< per card of the state: its check and whether it is sent
    QHash<int, StateRow> rows_;
    bool loaded_ = false;
    QHash<QString, int> byHref_;
    QMultiHash<QString, int> byUid_;
    bool kimlik_ = false;  ///< the data file keeps each card's UID and change time itself
    bool writtenHere_ = false;  ///< cards were written here by this run
    // kept prepared: they run once or twice for every card
    data::Statement saveStmt_, dropStmt_, readStmt_, checkStmt_, identityStmt_, scanStmt_, uidStmt_;
    /// A card as it goes up: the columns of checkStmt_, then its UID and whether it has other
    /// values (with the data file's identities).
    data::Statement sendStmt_, sendRangeStmt_;
    /// A card read ahead to go up: the UID of its state row it was read with, its vCard, its
    /// change time and the check of its row. The cards going up are read a group at a time,
    /// in the order of Kod, in one statement (a statement for each card costs about as much as
    /// the rest of its reading); nothing writes a card of the group here before it goes up
    /// but its own conflict, and the check keeps what went.
    struct Outgoing {
        QString rowUid;
        QString uid;
        QDateTime rev;
        QByteArray body;
        qint64 check = 0;
    };
    QHash<int, Outgoing> ahead_;
    std::vector<QString> sendTexts_;  ///< the texts of the card going up, by their field's place
    data::Statement scanIdentity_, scanState_;
    std::unique_ptr<interchange::CardExtraReader> extra_;
    std::unique_ptr<interchange::CardFields> fields_;
    QStringList fieldNames_;
    /// The second this run first looked at the cards, "yyyy-MM-ddTHH:mm:ssZ".
    QString scanSecond_;
    /// The second the last sync that ended equal looked at the cards. Every write of a card
    /// moves its change time on to the second of the write: a card with the change time of its
    /// last sync, of an earlier second than this, is the card as it was synced. (One changed
    /// again within the second of its change time keeps that time: it is read whole.)
    QString settledBefore_;
    /// A card was read whole or a state row saved: settledSecond() has cards to look at.
    bool recent_ = false;
    /// The cards of the last scanLocal() without a state row, whose checks it left unread.
    QSet<int> unread_;
    int done_ = 0, total_ = 0;
    int cacheWas_ = 0;  ///< KiB; 0 while the connection has its own sizes
    qint64 mmapWas_ = 0, mapBytes_ = 0;
};

void Syncer::mapFile(bool on) {
    if (mapBytes_ > mmapWas_)
        c_.exec(QStringLiteral("PRAGMA mmap_size=%1").arg(on ? mapBytes_ : mmapWas_));
}

void Syncer::widenMemory() {
    try {
        const qint64 fileBytes = c_.fileBytes();
        {
            data::Statement st = c_.prepare(QStringLiteral("PRAGMA mmap_size"));
            mmapWas_ = st.step() ? st.int64(0) : 0;
        }
        mapBytes_ = std::min<qint64>(fileBytes + (qint64(64) << 20), qint64(2000) << 20);
        cacheWas_ = c_.setCacheKib(interchange::bulkCacheKib(fileBytes, 0));
    } catch (const data::Error&) {
        // the sync goes on with the sizes it has
    }
}

void Syncer::narrowMemory() {
    if (!cacheWas_ && !mapBytes_)
        return;
    try {
        if (cacheWas_)
            c_.setCacheKib(cacheWas_);
        mapFile(false);
    } catch (const data::Error&) {
        // the connection keeps the sync's sizes until it is closed
    }
    cacheWas_ = 0;
    mapBytes_ = 0;
}

QString Syncer::causeOf(const Response& r) const {
    return describe(r, settings_.url);
}

bool Syncer::fail(const Response& r, const QString& doing) {
    stop_ = Stop::Failed;
    QString cause = causeOf(r);
    cause[0] = cause[0].toUpper();
    res_.message = doing.isEmpty() ? cause : doing + QStringLiteral(": ") + cause;
    return false;
}

void Syncer::begin() {
    if (!tx_) {
        tx_.emplace(c_);
        sinceCommit_.start();
    }
}

// The work is committed in groups of at most a second: each commit waits for the disk (the
// journal is synced), once per card that would be most of a sync's time. A card whose state was
// lost with a killed group is matched again by its UID on the next run, and a card written
// here is in the same group as its state.
void Syncer::beginCards() {
    begin();
    index_.begin();
}

void Syncer::rollBack() {
    tx_.reset();
    counterHeld_ = false;
    index_.abandon();
}

void Syncer::flush(bool now) {
    if (tx_ && (now || sinceCommit_.elapsed() >= 1000)) {
        if (counterHeld_)
            db_.raiseCounter(QString::fromLatin1(kCards), counter_);
        counterHeld_ = false;
        index_.catchUp();
        tx_->commit();
        tx_.reset();
    }
}

bool Syncer::goesUp(int kod, qint64 check) const {
    const auto l = light_.constFind(kod);
    return l == light_.cend() || !l->hasHref || !l->hasCheck || l->check != check;
}

void Syncer::ensureState() {
    if (loaded_)
        return;
    loaded_ = true;
    data::Statement st = c_.prepare(QStringLiteral("SELECT Kod, UID, Href, ETag, Ozet, Rev FROM EsitlemeKart"));
    while (st.step()) {
        StateRow r;
        r.kod = int(st.int64(0));
        r.uid = st.text(1);
        r.href = st.text(2);
        r.etag = st.text(3).toUtf8();
        if (!st.isNull(4))
            r.check = st.int64(4);
        r.rev = st.text(5);
        rows_.insert(r.kod, r);
        if (!r.href.isEmpty())
            byHref_.insert(hrefKey(r.href), r.kod);
        byUid_.insert(r.uid, r.kod);
    }
}

void Syncer::saveRow(const StateRow& r) {
    ensureState();
    begin();
    recent_ = true;
    light_.insert(r.kod, {r.check.value_or(0), bool(r.check), !r.href.isEmpty()});
    const auto old = rows_.constFind(r.kod);
    if (old != rows_.cend()) {
        if (!old->href.isEmpty() && byHref_.value(hrefKey(old->href)) == r.kod)
            byHref_.remove(hrefKey(old->href));
        byUid_.remove(old->uid, r.kod);
    }
    if (!saveStmt_.valid())
        saveStmt_ = c_.prepare(QStringLiteral("INSERT OR REPLACE INTO EsitlemeKart (Kod, UID, "
                                              "Href, ETag, Ozet, Rev) VALUES (?,?,?,?,?,?)"));
    data::Statement& st = saveStmt_;
    st.reset();
    st.bind(1, r.kod).bind(2, r.uid);
    st.bind(3, r.href.isEmpty() ? QVariant() : QVariant(r.href));
    st.bind(4, r.etag.isEmpty() ? QVariant() : QVariant(QString::fromUtf8(r.etag)));
    st.bind(5, r.check ? QVariant(*r.check) : QVariant());
    st.bind(6, r.rev.isEmpty() ? QVariant() : QVariant(r.rev));
    st.exec();
    rows_.insert(r.kod, r);
    if (!r.href.isEmpty())
        byHref_.insert(hrefKey(r.href), r.kod);
    byUid_.insert(r.uid, r.kod);
}

void Syncer::dropRow(int kod) {
    ensureState();
    begin();
    light_.remove(kod);
    const auto old = rows_.constFind(kod);
    if (old == rows_.cend())
        return;
    if (!old->href.isEmpty() && byHref_.value(hrefKey(old->href)) == kod)
        byHref_.remove(hrefKey(old->href));
    byUid_.remove(old->uid, kod);
    rows_.remove(kod);
    if (!dropStmt_.valid())
        dropStmt_ = c_.prepare(QStringLiteral("DELETE FROM EsitlemeKart WHERE Kod=?"));
    dropStmt_.reset();
    dropStmt_.bind(1, kod);
    dropStmt_.exec();
}

StateRow* Syncer::rowByHref(const QString& href) {
    ensureState();
    const auto it = byHref_.constFind(hrefKey(href));
    return it == byHref_.cend() ? nullptr : &rows_[*it];
}

StateRow* Syncer::rowByUid(const QString& uid) {
    ensureState();
    if (uid.isEmpty())
        return nullptr;
    const auto it = byUid_.constFind(uid);
    return it == byUid_.cend() ? nullptr : &rows_[*it];
}

QString Syncer::setting(const char* name) {
    data::Statement st = c_.prepare(QStringLiteral("SELECT Deger FROM EsitlemeBilgi WHERE Ad=?"));
    st.bind(1, QString::fromLatin1(name));
    return st.step() ? st.text(0) : QString();
}

void Syncer::setSetting(const char* name, const QString& value) {
    begin();
    data::Statement st = c_.prepare(
        QStringLiteral("INSERT OR REPLACE INTO EsitlemeBilgi (Ad, Deger) VALUES (?, ?)"));
    st.bind(1, QString::fromLatin1(name)).bind(2, value);
    st.exec();
}

QHash<int, qint64> Syncer::checkAll() {
    QHash<int, qint64> out;
    // the card's change time is part of its check: a change of its other values alone moves it
    data::Statement st = c_.prepare(
        kimlik_ ? QStringLiteral("SELECT m.Kod, REV_METNI(k.REV), m.* FROM %1 m LEFT JOIN KartKimlik k ON k.Kod=m.Kod "
                                 "WHERE %2")
                      .arg(QLatin1String(kCards), QString::fromLatin1(kSyncable).replace(QLatin1String("Kod<>"), QLatin1String("m.Kod<>")).replace(QLatin1String("MF"), QLatin1String("m.MF")))
                : QStringLiteral("SELECT Kod, * FROM %1 WHERE %2").arg(QLatin1String(kCards), QLatin1String(kSyncable)));
    mapFile(true);
    while (st.step()) out.insert(int(st.int64(0)), rowCheck(st.handle(), 1));
    st.reset();
    mapFile(false);
    return out;
}

QHash<int, qint64> Syncer::scanLocal() {
    if (scanSecond_.isEmpty())
        scanSecond_ = formatRev(QDateTime::currentDateTimeUtc());
    if (!kimlik_)
        return checkAll();
    // Each card beside its identity and its state row: a card with the UID and the change time
    // its row keeps is the card as it was synced (see settledBefore_); the others are read
    // whole. The three tables are read in the order of Kod and merged here: a look-up of each
    // card's rows in the other two would cost several times more.
    if (!scanStmt_.valid()) {
        scanStmt_ = c_.prepare(QStringLiteral("SELECT Kod, %2 FROM %1 ORDER BY Kod")
                                   .arg(QLatin1String(kCards), QLatin1String(kSyncable)));
        scanIdentity_ = c_.prepare(QString::fromLatin1(kIdentityByKod));
        scanState_ = c_.prepare(QStringLiteral("SELECT Kod, UID, Rev, Ozet FROM EsitlemeKart ORDER BY Kod"));
    }
    const QByteArray settled = settledBefore_.toUtf8();
    mapFile(true);
    scanStmt_.reset();
    scanIdentity_.reset();
    scanState_.reset();
    QHash<int, qint64> out;
    out.reserve(light_.size() + 16);
    QVector<int> unsure;
    QVector<QPair<int, QString>> strangers, newcomers;
    // a column's bytes, null for NULL
    struct Text {
        const char* p = nullptr;
        int n = 0;
        bool operator==(const Text& o) const { return p && o.p && n == o.n && std::memcmp(p, o.p, size_t(n)) == 0; }
    };
    auto text = [](data::Statement& st, int col) {
        Text t;
        t.p = reinterpret_cast<const char*>(sqlite3_column_text(st.handle(), col));
        t.n = t.p ? sqlite3_column_bytes(st.handle(), col) : 0;
        return t;
    };
    bool identity = scanIdentity_.step(), state = scanState_.step();
    while (scanStmt_.step()) {
        const qint64 kod = scanStmt_.int64(0);
        while (identity && scanIdentity_.int64(0) < kod) identity = scanIdentity_.step();
        while (state && scanState_.int64(0) < kod) state = scanState_.step();
        if (scanStmt_.int64(1) == 0)
            continue;  // a reserved row, or the producer's card
        const bool hasIdentity = identity && scanIdentity_.int64(0) == kod;
        const bool hasRow = state && scanState_.int64(0) == kod;
        const Text uid = hasIdentity ? text(scanIdentity_, 1) : Text();
        const Text rowUid = hasRow ? text(scanState_, 1) : Text();
        const bool sameUid = uid.p || rowUid.p ? uid == rowUid : true;
        if (hasRow && sameUid && hasIdentity && !settled.isEmpty() && !scanState_.isNull(3)) {
            const Text rev = text(scanIdentity_, 2), rowRev = text(scanState_, 2);
            // the time of its last sync, before the settled second
            if (rev == rowRev &&
                QByteArrayView(rowRev.p, rowRev.n).compare(QByteArrayView(settled)) < 0) {
                out.insert(int(kod), scanState_.int64(3));
                continue;
            }
        }
        unsure << int(kod);
        recent_ = true;
        const QString uidText = uid.p ? QString::fromUtf8(uid.p, uid.n) : QString();
        if (hasRow && !sameUid)
            strangers.push_back({int(kod), uidText});
        else if (!hasRow)
            newcomers.push_back({int(kod), uidText});
    }
    scanIdentity_.reset();
    scanState_.reset();
    scanStmt_.reset();
    mapFile(false);
    if (!strangers.isEmpty() || !newcomers.isEmpty())
        followUids(strangers, newcomers);
    // A card without a state row goes up whatever its check: the check is taken from the row
    // read to make its vCard (cardToSend), and read here only where a member of the server
    // turns out to be that card (checkHere).
    unread_.clear();
    unsure.removeIf([&](int kod) {
        if (light_.contains(kod))
            return false;
        out.insert(kod, 0);
        unread_.insert(kod);
        return true;
    });
    if (unsure.size() > 1000 && unsure.size() > out.size() / 8) {
        // many: one pass over the cards beats a read for each
        const QHash<int, qint64> all = checkAll();
        for (int kod : unsure) {
            const auto it = all.constFind(kod);
            if (it != all.cend())
                out.insert(kod, *it);
        }
    } else {
        for (int kod : unsure)
            if (const std::optional<qint64> c = checkOf(kod))
                out.insert(kod, *c);
    }
    return out;
}

QString Syncer::settledSecond() {
    // The cards whose change time is of the second this run first looked at them, or later,
    // would be read whole by the next sync: they are read now, and when each is as its row
    // says, every card with the change time of its last sync from before now is known.
    // every card was known by its time and none written: what was settled stays so (and a
    // sync with nothing to do writes nothing)
    if (kimlik_ && !recent_ && !settledBefore_.isEmpty())
        return settledBefore_;
    const QString closing = formatRev(QDateTime::currentDateTimeUtc());
    if (!kimlik_ || scanSecond_.isEmpty() || closing <= scanSecond_)
        return scanSecond_;
    data::Statement st = c_.prepare(QStringLiteral(
        "SELECT e.Kod, e.Ozet FROM EsitlemeKart e JOIN KartKimlik k ON k.Kod=e.Kod "
        "WHERE e.Rev >= ?1 AND k.REV = REV_KODU(e.Rev) AND e.Ozet IS NOT NULL"));
    st.bind(1, scanSecond_);
    QVector<QPair<int, qint64>> recent;
    while (st.step()) recent.push_back({int(st.int64(0)), st.int64(1)});
    for (const auto& r : recent) {
        const std::optional<qint64> now = checkOf(r.first);
        if (!now || *now != r.second)
            return scanSecond_;
    }
    return closing;
}

void Syncer::moveRow(int from, int to) {
    StateRow r = rows_.value(from);
    dropRow(from);
    r.kod = to;
    saveRow(r);
}

void Syncer::followUids(const QVector<QPair<int, QString>>& strangers,
                        const QVector<QPair<int, QString>>& newcomers) {
    ensureState();
    // A row under a Kod that now holds another card (the synced card was deleted and its Kod
    // given to a new one) belongs to the deleted card: it is kept under a number no card has,
    // below zero, until the delete has gone to the server. The new card is new.
    int spare = 0;
    for (auto it = rows_.cbegin(); it != rows_.cend(); ++it) spare = std::min(spare, it.key());
    for (const auto& s : strangers) {
        if (rows_.value(s.first).href.isEmpty())
            dropRow(s.first);  // never sent: nothing to delete there
        else
            moveRow(s.first, --spare);
    }
    // a card whose UID has a row under another Kod is that card, brought back under a new Kod
    for (const auto* list : {&strangers, &newcomers})
        for (const auto& c : *list) {
            if (c.second.isEmpty() || rows_.contains(c.first))
                continue;
            const StateRow* r = rowByUid(c.second);
            if (r && r->kod != c.first && !(r->kod > 0 && localUid(r->kod) == c.second))
                moveRow(r->kod, c.first);
        }
}

std::optional<qint64> Syncer::checkOf(int kod) {
    if (!checkStmt_.valid())
        checkStmt_ = c_.prepare(
            kimlik_ ? QStringLiteral("SELECT REV_METNI(k.REV), m.* FROM %1 m LEFT JOIN KartKimlik k ON k.Kod=m.Kod "
                                     "WHERE m.Kod=?")
                          .arg(QLatin1String(kCards))
                    : QStringLiteral("SELECT * FROM %1 WHERE Kod=?").arg(QLatin1String(kCards)));
    checkStmt_.reset();
    checkStmt_.bind(1, kod);
    std::optional<qint64> out;
    if (checkStmt_.step())
        out = rowCheck(checkStmt_.handle(), 0);
    checkStmt_.reset();
    return out;
}

qint64 Syncer::checkHere(const QHash<int, qint64>& local, int kod) {
    if (unread_.contains(kod))
        return checkOf(kod).value_or(0);
    return local.value(kod);
}

interchange::CardValues Syncer::valuesOf(int kod) {
    const data::TableDef& t = cur_->table();
    if (!fields_)
        fields_ = std::make_unique<interchange::CardFields>(fieldNames_);
    if (!readStmt_.valid())
        readStmt_ = c_.prepare(QStringLiteral("SELECT * FROM %1 WHERE Kod=?").arg(QLatin1String(kCards)));
    readStmt_.reset();
    readStmt_.bind(1, kod);
    QVector<QVariant> row;
    if (readStmt_.step()) {
        row.resize(t.fields.size());
        for (int i = 0; i < t.fields.size(); ++i)
            if (i != kodField_)
                row[i] = data::fromStore(t.fields[i], readStmt_.value(i));
    }
    readStmt_.reset();
    return fields_->values(row);
}

CardDoc Syncer::docOf(int kod) {
    CardDoc d;
    d.values = valuesOf(kod);
    if (kimlik_) {
        if (!extra_)
            extra_ = std::make_unique<interchange::CardExtraReader>(c_);
        interchange::CardData extra;
        extra_->read(kod, extra);
        d.others = extra.others;
        d.uid = extra.uid;
        d.rev = parseRev(extra.rev);
    }
    return d;
}

QString Syncer::nameOf(int kod) {
    const interchange::CardValues v = valuesOf(kod);
    const QString name = v.value(QStringLiteral("Isim")).trimmed();
    return QStringLiteral("%1 (kod %2)")
        .arg(name.isEmpty() ? v.value(QStringLiteral("Firma")).trimmed() : name)
        .arg(kod);
}

int Syncer::writeCard(int kod, const CardDoc& d, bool recreate, bool identity) {
    const interchange::CardValues& v = d.values;
    beginCards();
    writtenHere_ = true;
    const bool edit = kod && !recreate && cur_->locate(QStringLiteral("Kod"), kod);
    if (edit) {
        cur_->edit();
    } else {
        cur_->append();
        cur_->setValue(kodField_, kod ? kod : nextKod());
    }
    // the values by their field's place: the values and the fields both in name order, one walk
    // through them (a look-up of each of the fields by name costs more than the rest of this)
    if (fieldsByName_.empty()) {
        for (int i = 0; i < cur_->fieldCount(); ++i) fieldsByName_.emplace_back(cur_->fieldName(i), i);
        std::sort(fieldsByName_.begin(), fieldsByName_.end());
        mfField_ = cur_->fieldIndex(QStringLiteral("MF"));
    }
    std::vector<const QString*> byPlace(size_t(cur_->fieldCount()), nullptr);
    auto at = fieldsByName_.cbegin();
    for (auto it = v.cbegin(); it != v.cend() && at != fieldsByName_.cend();) {
        if (at->first < it.key())
            ++at;
        else if (it.key() < at->first)
            ++it;
        else
            byPlace[size_t((at++)->second)] = &(it++).value();
    }
    // a card from elsewhere never becomes one of the reserved rows
    for (int i = 0; i < cur_->fieldCount(); ++i) {
        if (i == kodField_)
            continue;
        QString text = byPlace[size_t(i)] ? *byPlace[size_t(i)] : QString();
        if (i == mfField_ && data::isReservedCategory(text.trimmed().toUpper()))
            text.clear();
        const data::FieldDef* f = cur_->fieldDef(i);
        try {
            cur_->setValue(i, text.isEmpty() ? (f ? f->defaultValue : QVariant()) : QVariant(text));
        } catch (const data::Error&) {
            // a value this field cannot hold stays out (it is still on the server)
            cur_->setValue(i, f ? f->defaultValue : QVariant());
        }
    }
    cur_->post();
    const int written = cur_->value(kodField_).toInt();
    if (kod && !edit) {
        db_.raiseCounter(QString::fromLatin1(kCards), kod);
        counter_ = std::max<qint64>(counter_, kod);
    }
    if (kimlik_) {
        if (!d.others.isEmpty() || written == kod)  // a card just made has none to replace
            data::setOtherValues(c_, written, d.others);
        if (identity && !d.uid.isEmpty()) {
            try {
                // the card keeps the UID it has everywhere and the time of its last change
                data::setCardIdentity(c_, written, d.uid, d.rev.isValid() ? formatRev(d.rev) : QString());
            } catch (const data::Error&) {
                // another card here has the UID: this one keeps its own, the state knows both
            }
        }
    }
    return written;
}

int Syncer::nextKod() {
    if (!counterHeld_) {
        counter_ = db_.nextCounter(QString::fromLatin1(kCards));
        counterHeld_ = true;
    } else {
        ++counter_;
    }
    return int(counter_);
}

void Syncer::deleteCard(int kod) {
    beginCards();
    writtenHere_ = true;
    if (cur_->locate(QStringLiteral("Kod"), kod))
        cur_->remove();
}

QString Syncer::localUid(int kod) {
    if (kimlik_) {
        const QString uid = data::cardIdentity(c_, kod).uid;
        if (!uid.isEmpty())
            return uid;
    }
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString Syncer::localRev(int kod) {
    if (!kimlik_)
        return QString();
    if (!identityStmt_.valid())
        identityStmt_ = c_.prepare(QStringLiteral("SELECT REV_METNI(REV) FROM KartKimlik WHERE Kod=?"));
    identityStmt_.reset();
    identityStmt_.bind(1, kod);
    const QString rev = identityStmt_.step() ? identityStmt_.text(0) : QString();
    identityStmt_.reset();
    return rev;
}

QDateTime Syncer::localChangeTime(int kod) {
    const QDateTime t = parseRev(localRev(kod));
    // without a stored change time the change counts from when this sync saw it
    return t.isValid() ? t : now();
}

QHash<QString, DavEntry> Syncer::fetch(const QStringList& hrefs) {
    QHash<QString, DavEntry> out;
    const Response r = dav_.multiget(hrefs);
    if (r.status != 207) {
        fail(r, QString::fromUtf8("Kartlar okunurken"));
        return out;
    }
    const Multistatus m = parseMultistatus(r.body);
    for (const DavEntry& e : m.entries)
        if (e.status >= 200 && e.status < 300 && !e.data.isEmpty())
            out.insert(hrefKey(e.href), e);
    return out;
}

// A member that is new or changed on the server, with its vCard.
Taken Syncer::applyRemote(const QString& href, const DavEntry& e, const QHash<int, qint64>& local) {
    bool ok = false;
    CardDoc doc = fromVCard(e.data, &ok);
    if (!ok) {
        res_.refused << QString::fromUtf8("%1: sunucudaki kart okunamadı, alınmadı.").arg(href);
        return Taken::Same;
    }
    StateRow* row = rowByHref(href);
    if (!row)
        row = rowByUid(doc.uid);  // stored under another href, or sent before a break
    // (into an empty book there is none)
    if (!row && kimlik_ && !doc.uid.isEmpty() && !local.isEmpty()) {
        // a card here with the same UID that was never synced (both desks read the same vCard
        // file): it is this member, settled as a card changed on both sides
        if (!uidStmt_.valid())
            uidStmt_ = c_.prepare(QStringLiteral("SELECT Kod FROM KartKimlik WHERE UID=UID_KODU(?)"));
        uidStmt_.reset();
        uidStmt_.bind(1, doc.uid);
        const int kod = uidStmt_.step() ? int(uidStmt_.int64(0)) : 0;
        uidStmt_.reset();
        if (kod && local.contains(kod) && !light_.contains(kod)) {
            StateRow adopt;
            adopt.kod = kod;
            adopt.uid = doc.uid;
            saveRow(adopt);
            row = &rows_[kod];
        }
    }
    if (doc.uid.isEmpty())
        doc.uid = row ? row->uid : QUuid::createUuid().toString(QUuid::WithoutBraces);
    StateRow next;
    next.href = href;
    next.etag = e.etag;
    next.uid = doc.uid;
    next.rev = doc.rev.isValid() ? formatRev(doc.rev) : QString();
    if (!row) {
        next.kod = writeCard(0, doc);
        next.check = checkOf(next.kod);
        saveRow(next);
        ++res_.down;
        return Taken::Read;
    }
    next.kod = row->kod;
    const auto here = local.constFind(row->kod);
    if (here == local.cend()) {
        // deleted here, changed there: the change is kept, the card comes back
        // (a row below zero is a card whose Kod another card has now)
        const bool free = row->kod > 0 && !checkOf(row->kod);
        next.kod = writeCard(free ? row->kod : 0, doc, true);
        if (next.kod != row->kod)
            dropRow(row->kod);
        next.check = checkOf(next.kod);
        saveRow(next);
        ++res_.down;
        return Taken::Read;
    }
    // our own last version met under another href (a server that keeps a card elsewhere, or
    // one that sent no ETag): nothing was changed there since, the href is followed
    const bool oursAsSent = (row->etag.isEmpty() || hrefKey(row->href) != hrefKey(href)) &&
                            !row->rev.isEmpty() && row->rev == next.rev;
    if (oursAsSent) {
        next.check = row->check;
        next.rev = row->rev;
        saveRow(next);
        return Taken::Same;
    }
    const qint64 hereCheck = checkHere(local, row->kod);
    const bool changedHere = !row->check || *row->check != hereCheck;
    if (changedHere) {
        const CardDoc mine = docOf(row->kod);
        if (sameValues(mine.values, doc.values) && mine.others == doc.others) {  // the same on both sides: only the state was behind
            next.check = hereCheck;
            saveRow(next);
            return Taken::Same;
        }
        ++res_.conflicts;
        const QDateTime ours = localChangeTime(row->kod);
        const QDateTime theirs = doc.rev.isValid() ? doc.rev : now();
        CardDoc copy;
        if (ours > theirs) {
            // ours wins: theirs is kept as a copy here, ours goes up over it (If-Match)
            copy = doc;
            next.check = row->check;  // still changed here, so it goes up
            if (!next.check)
                next.check = hereCheck + 1;
        } else {
            copy = mine;
            writeCard(row->kod, doc);
            next.check = checkOf(row->kod);
            ++res_.down;
        }
        copy.values[QStringLiteral("MF")] = conflictCategory();
        writeCard(0, copy, false, false);  // the copy is a card of its own, with a UID of its own
        saveRow(next);
        return ours > theirs ? Taken::OursWins : Taken::TheirsWins;
    }
    writeCard(row->kod, doc);
    next.check = checkOf(row->kod);
    saveRow(next);
    ++res_.down;
    return Taken::Read;
}

QString Syncer::sendSql(const QString& where) const {
    return QStringLiteral("SELECT REV_METNI(k.REV), m.*, UID_METNI(k.UID), "
                          "EXISTS (SELECT 1 FROM KartDiger d WHERE d.Kod=m.Kod) FROM %1 m "
                          "LEFT JOIN KartKimlik k ON k.Kod=m.Kod WHERE %2")
        .arg(QLatin1String(kCards), where);
}

bool Syncer::cardToSend(int kod, StateRow& row, CardDoc& doc, QByteArray& body, qint64& check) {
    if (!sendStmt_.valid())
        sendStmt_ = c_.prepare(kimlik_ ? sendSql(QStringLiteral("m.Kod=?"))
                                       : QStringLiteral("SELECT * FROM %1 WHERE Kod=?").arg(QLatin1String(kCards)));
    data::Statement& st = sendStmt_;
    if (sqlite3_stmt_busy(st.handle()))  // every way out resets it, but for a throw
        st.reset();
    st.bind(1, kod);
    if (!st.step()) {
        st.reset();
        return false;
    }
    rowToSend(st, kod, row, doc, body, check);
    st.reset();
    return true;
}

void Syncer::rowToSend(data::Statement& st, int kod, StateRow& row, CardDoc& doc, QByteArray& body,
                       qint64& check) {
    // one row holds the card, its change time, its UID and whether it has other values; the
    // check is of the columns checkOf reads: what the state keeps is what went
    const int columns = sqlite3_column_count(st.handle());
    const int from = kimlik_ ? 1 : 0;
    const int to = kimlik_ ? columns - 2 : columns;
    check = rowCheck(st.handle(), 0, to);
    bool others = false;
    QString rev;
    if (kimlik_) {
        rev = st.text(0);
        doc.uid = st.text(columns - 2);
        others = st.int64(columns - 1) != 0;
    }
    if (!fields_)
        fields_ = std::make_unique<interchange::CardFields>(fieldNames_);
    if (others) {
        if (!extra_)
            extra_ = std::make_unique<interchange::CardExtraReader>(c_);
        interchange::CardData extra;
        extra_->read(kod, extra);
        doc.others = extra.others;
    }
    doc.rev = parseRev(rev);
    if (row.uid.isEmpty())  // a new card goes by the UID it has here
        row.uid = doc.uid.isEmpty() ? localUid(kod) : doc.uid;
    doc.uid = row.uid;
    if (!doc.rev.isValid())
        doc.rev = now();
    // most cards are plain: written the quick way from their stored texts, read where SQLite
    // holds them
    if (doc.others.isEmpty()) {
        fields_->texts(st, from, sendTexts_);
        if (plainToVCard(sendTexts_, doc.uid, doc.rev, body))
            return;
    }
    const data::TableDef& t = cur_->table();
    QVector<QVariant> values(t.fields.size());
    for (int i = 0; i < t.fields.size(); ++i)
        if (i != kodField_)
            values[i] = data::fromStore(t.fields[i], st, from + i);
    doc.values = fields_->values(values);
    body = toVCard(doc);
}

void Syncer::readAhead(const std::vector<int>& order, size_t from, const QHash<int, qint64>& local) {
    ahead_.clear();
    if (!kimlik_)
        return;
    // the next cards that go up, at most a group's worth and within a span of Kods a pass
    // reads quickly
    constexpr int kGroup = 64;
    QSet<int> wanted;
    int last = order[from];
    for (size_t i = from; i < order.size() && wanted.size() < kGroup; ++i) {
        const int kod = order[i];
        if (kod - order[from] > 8 * kGroup)
            break;
        if (!goesUpNow(local, kod))
            continue;
        wanted.insert(kod);
        last = kod;
    }
    if (wanted.size() < 2)
        return;  // one card goes the way of one
    if (!sendRangeStmt_.valid())
        sendRangeStmt_ = c_.prepare(sendSql(QStringLiteral("m.Kod BETWEEN ?1 AND ?2 ORDER BY m.Kod")));
    data::Statement& st = sendRangeStmt_;
    if (sqlite3_stmt_busy(st.handle()))
        st.reset();
    st.bind(1, order[from]).bind(2, last);
    while (st.step()) {
        const int kod = int(st.int64(1 + kodField_));
        if (!wanted.contains(kod))
            continue;
        StateRow row = rows_.value(kod);
        Outgoing& o = ahead_[kod];
        o.rowUid = row.uid;
        CardDoc doc;
        rowToSend(st, kod, row, doc, o.body, o.check);
        o.uid = row.uid;
        o.rev = doc.rev;
    }
    st.reset();
}

void Syncer::dropStateIndexes() {
    data::Statement st = c_.prepare(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='EsitlemeKart' AND sql IS NOT NULL"));
    QStringList names;
    while (st.step()) names << st.text(0);
    st.reset();
    // in the sync's own transaction: a sync that fails leaves the file as it was
    if (!names.isEmpty())
        begin();
    for (const QString& name : names)
        c_.exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(data::quoteIdent(name)));
}

// One card up; false when the sync has to stop.
bool Syncer::upload(int kod) {
    ensureState();
    StateRow row = rows_.value(kod);
    CardDoc doc;
    QByteArray body;
    qint64 check = 0;
    const auto ahead = ahead_.find(kod);
    if (ahead != ahead_.end() && ahead->rowUid == row.uid) {
        row.uid = ahead->uid;
        doc.uid = ahead->uid;
        doc.rev = ahead->rev;
        body = std::move(ahead->body);
        check = ahead->check;
        ahead_.erase(ahead);
    } else if (!cardToSend(kod, row, doc, body, check)) {
        return true;  // deleted here meanwhile: the next sync sends the delete
    }
    const bool fresh = row.href.isEmpty();
    QString href = fresh ? dav_.hrefOfName(row.uid + QStringLiteral(".vcf")) : row.href;
    Response r = dav_.put(href, body, fresh ? QByteArray() : row.etag);
    if (r.status == 404 && !fresh) {
        // gone there meanwhile, changed here: the change is kept, as a new member
        r = dav_.put(href, body, QByteArray());
    }
    if (r.status == 412) {
        // changed on the server since we read it: settled as a conflict, never an error
        const QHash<QString, DavEntry> got = fetch({href});
        if (stop_ != Stop::None)
            return false;
        const auto it = got.constFind(hrefKey(href));
        if (it == got.cend()) {
            res_.refused << QString::fromUtf8("%1: sunucu kartı kabul etmedi (HTTP 412).").arg(nameOf(kod));
            return true;
        }
        QHash<int, qint64> local;
        local.insert(kod, check);
        if (applyRemote(href, *it, local) != Taken::OursWins)
            return true;  // theirs was taken, or was the same
        // ours won: it goes up over theirs now
        row = rows_.value(kod);
        href = row.href;
        r = dav_.put(href, body, row.etag);
        if (r.status == 412) {
            res_.refused << QString::fromUtf8("%1: kart sunucuda eşitleme sırasında yeniden "
                                              "değişti; bir sonraki eşitleme çözecek.")
                                .arg(nameOf(kod));
            return true;
        }
    }
    if (!r.status || r.status == 401 || r.status >= 500) {
        fail(r, QString::fromUtf8("%1 gönderilirken").arg(nameOf(kod)));
        return false;
    }
    if (!r.ok()) {
        res_.refused << QString::fromUtf8("%1: %2").arg(nameOf(kod), causeOf(r));
        return true;
    }
    // a server that keeps the card elsewhere says where; one that changes what it stores
    // sends no ETag for it, which is then read
    if (!r.location.isEmpty())
        href = QUrl(QString::fromUtf8(r.location)).path(QUrl::FullyEncoded);
    QByteArray etag = r.etag;
    if (etag.startsWith("W/"))
        etag.clear();
    if (etag.isEmpty()) {
        const QHash<QString, DavEntry> got = fetch({href});
        if (stop_ != Stop::None)
            return false;
        etag = got.value(hrefKey(href)).etag;
    }
    row.kod = kod;
    row.href = href;
    row.etag = etag;
    row.check = check;
    row.rev = formatRev(doc.rev);
    saveRow(row);
    ++res_.up;
    return true;
}

SyncResult Syncer::run() {
    res_.unencrypted = unencrypted(settings_);
    // the server first: nothing here changes before it has answered as an address book
    const Response probe = dav_.probe();
    if (probe.status != 207) {
        fail(probe, QString());
        res_.kind = SyncResult::NothingDone;
        return res_;
    }
    const Multistatus pm = parseMultistatus(probe.body);
    DavEntry self;
    for (const DavEntry& e : pm.entries)
        if (hrefKey(e.href) == hrefKey(dav_.collectionUrl()) || pm.entries.size() == 1)
            self = e;
    if (!pm.valid || !self.addressbook) {
        res_.kind = SyncResult::NothingDone;
        res_.message = QString::fromUtf8("“%1” bir adres defteri değil: sunucu orada CardDAV adres "
                                         "defteri bildirmiyor. Adres defterinin tam adresini yazın.")
                           .arg(settings_.url);
        return res_;
    }
    widenMemory();
    dropStateIndexes();
    kimlik_ = c_.tableExists(QStringLiteral("KartKimlik"));
    cur_ = std::make_unique<data::Cursor>(db_, QString::fromLatin1(kCards));
    cur_->open();
    // the cards that come are posted inside the sync's own transaction, without a savepoint of
    // each (every savepoint makes the search index write out what it holds); a card posted
    // with its Kod moves the table's counter itself (writeCard)
    cur_->setBulkAppend(true);
    kodField_ = cur_->fieldIndex(QStringLiteral("Kod"));
    for (int i = 0; i < cur_->fieldCount(); ++i) fieldNames_ << cur_->fieldName(i);
    {
        data::Statement st = c_.prepare(
            QStringLiteral("SELECT Kod, Ozet, Href IS NOT NULL FROM EsitlemeKart"));
        while (st.step())
            light_.insert(int(st.int64(0)), {st.int64(1), !st.isNull(1), st.int64(2) != 0});
    }
    // a state kept for another address book says nothing about this one
    QString token = setting("Token");
    settledBefore_ = setting("Denetim");
    if (setting("URL") != settings_.url) {
        token.clear();
        settledBefore_.clear();
        ensureState();
        for (StateRow r : rows_) {
            r.href.clear();
            r.etag.clear();
            r.check.reset();
            saveRow(r);
        }
        setSetting("URL", settings_.url);
        setSetting("Token", QString());
        setSetting("Denetim", QString());
        // committed with the first cards: a sync that fails before them leaves the file as it was
    }

    // what changed on the server
    QVector<Remote> changed;
    QStringList gone;
    QString newToken;
    QSet<QString> listed;
    bool full = true;
    auto note = [&](const DavEntry& e) {
        const QString key = hrefKey(e.href);
        if (key == hrefKey(dav_.collectionUrl()) || e.collection)
            return;
        if (e.status == 404) {
            gone << e.href;
            return;
        }
        listed.insert(key);
        const StateRow* r = rowByHref(e.href);
        if (!r || r->etag != e.etag)
            changed.push_back({e.href, e.etag});
    };
    if (self.syncCollection) {
        Response r = dav_.syncCollection(token);
        if (!token.isEmpty() && (r.status == 403 || r.status == 409 || r.status == 400)) {
            token.clear();  // the server has forgotten the token: from the start
            r = dav_.syncCollection(token);
        }
        if (r.status != 207) {
            fail(r, QString::fromUtf8("Sunucudaki değişiklikler okunurken"));
            res_.kind = SyncResult::NothingDone;
            return res_;
        }
        const Multistatus m = parseMultistatus(r.body);
        for (const DavEntry& e : m.entries) note(e);
        newToken = m.syncToken;
        full = token.isEmpty();
    } else {
        const Response r = dav_.listEtags();
        if (r.status != 207) {
            fail(r, QString::fromUtf8("Sunucudaki kartlar okunurken"));
            res_.kind = SyncResult::NothingDone;
            return res_;
        }
        for (const DavEntry& e : parseMultistatus(r.body).entries) note(e);
    }
    if (full && !light_.isEmpty())  // a whole listing: what it leaves out is gone
        ensureState();
    if (full)
        for (const StateRow& r : rows_)
            if (!r.href.isEmpty() && !listed.contains(hrefKey(r.href)))
                gone << r.href;

    // what changed here, and the deletes of both sides before anything is done
    QHash<int, qint64> local = scanLocal();
    QSet<QString> changedKeys;
    for (const Remote& c : changed) changedKeys.insert(hrefKey(c.href));
    int deletesHere = 0, deletesThere = 0;
    for (const QString& h : gone) {
        const StateRow* r = rowByHref(h);
        if (r && local.contains(r->kod) && r->check && *r->check == checkHere(local, r->kod))
            ++deletesHere;
    }
    QVector<int> deletedHere;
    int book = local.size();
    for (auto l = light_.cbegin(); l != light_.cend(); ++l) {
        if (!l->hasHref || local.contains(l.key()))
            continue;
        ++book;
        const StateRow* r = (ensureState(), &rows_[l.key()]);
        if (!changedKeys.contains(hrefKey(r->href)))
            deletedHere << l.key();
    }
    deletesThere = deletedHere.size();
    const int deletes = deletesHere + deletesThere;
    if (deletes > deleteGuard(book) && !opt_.force &&
        !(opt_.confirmDeletes && opt_.confirmDeletes(deletes, book))) {
        res_.kind = SyncResult::DeletesRefused;
        res_.pendingDeletes = deletes;
        res_.message = QString::fromUtf8("Bu eşitleme %1 kartlık defterden %2 kart silecekti "
                                         "(burada %3, sunucuda %4); bu kadar silme için onay "
                                         "gerekir (tizgen-batch sync --force). Hiçbir şey "
                                         "yapılmadı.")
                           .arg(book)
                           .arg(deletes)
                           .arg(deletesHere)
                           .arg(deletesThere);
        return res_;
    }
    total_ = changed.size() + gone.size() + deletedHere.size();
    for (auto it = local.cbegin(); it != local.cend(); ++it)
        total_ += goesUp(it.key(), it.value());

    try {
        // down: the changed members' vCards, five hundred a request
        constexpr int batch = 500;
        for (int i = 0; i < changed.size() && stop_ == Stop::None; i += batch) {
            QStringList hrefs;
            for (int j = i; j < std::min<int>(i + batch, changed.size()); ++j) hrefs << changed[j].href;
            const QHash<QString, DavEntry> got = fetch(hrefs);
            if (stop_ != Stop::None)
                break;
            for (const QString& h : hrefs) {
                const auto e = got.constFind(hrefKey(h));
                if (e != got.cend())
                    applyRemote(h, *e, local);
                progress();
            }
            flush();
        }
        for (const QString& h : gone) {
            if (stop_ != Stop::None)
                break;
            StateRow* r = rowByHref(h);
            if (r) {
                const bool changedHere =
                    local.contains(r->kod) && (!r->check || *r->check != checkHere(local, r->kod));
                if (changedHere) {
                    // deleted there, changed here: the change is kept and goes up anew
                    StateRow keep = *r;
                    keep.href.clear();
                    keep.etag.clear();
                    saveRow(keep);
                } else {
                    const int kod = r->kod;
                    if (local.contains(kod)) {
                        deleteCard(kod);
                        ++res_.deletedHere;
                    }
                    dropRow(kod);
                }
            }
            progress();
            flush();
        }
        flush(true);

        // up: cards new or changed here, after what came down; a second round takes the
        // copies that conflicts settled while the cards went up
        for (int round = 0; round < 2 && stop_ == Stop::None; ++round) {
            if (writtenHere_ || round > 0)
                local = scanLocal();
            writtenHere_ = false;
            // a card sent just before a break is known again by its UID and not sent twice: the
            // data file keeps each card's UID, else it is kept here before the card goes
            if (!kimlik_) {
                QVector<int> newHere;
                for (auto it = local.cbegin(); it != local.cend(); ++it)
                    if (!light_.contains(it.key()))
                        newHere << it.key();
                for (int kod : newHere) {
                    StateRow r;
                    r.kod = kod;
                    r.uid = localUid(kod);
                    saveRow(r);
                }
                flush(true);
            }
            bool sent = false;
            // in the order of Kod: the cards are read, and their state rows written, where the
            // one before left off
            std::vector<int> order;
            order.reserve(size_t(local.size()));
            for (auto it = local.cbegin(); it != local.cend(); ++it) order.push_back(it.key());
            std::sort(order.begin(), order.end());
            // room for a state row of each: the tables grow once, not card by card
            rows_.reserve(rows_.size() + qsizetype(order.size()));
            light_.reserve(light_.size() + qsizetype(order.size()));
            byHref_.reserve(byHref_.size() + qsizetype(order.size()));
            byUid_.reserve(byUid_.size() + qsizetype(order.size()));
            ahead_.clear();
            for (size_t i = 0; i < order.size() && stop_ == Stop::None; ++i) {
                const int kod = order[i];
                if (!goesUpNow(local, kod))
                    continue;
                sent = true;
                if (!ahead_.contains(kod))
                    readAhead(order, i, local);
                if (!upload(kod))
                    break;
                progress();
                flush();
            }
            flush(true);
            // a second round only for the copies that conflicts left here
            if (!sent || !writtenHere_)
                break;
        }
        for (int kod : deletedHere) {
            if (stop_ != Stop::None)
                break;
            const StateRow r = rows_.value(kod);
            if (r.href.isEmpty())
                continue;
            const Response d = dav_.remove(r.href, r.etag);
            if (d.ok() || d.status == 404 || d.status == 410) {
                dropRow(kod);
                if (d.ok())
                    ++res_.deletedThere;
            } else if (d.status == 412) {
                // changed there after it was deleted here: the change is kept and comes back
                const QHash<QString, DavEntry> got = fetch({r.href});
                if (stop_ != Stop::None)
                    break;
                const auto e = got.constFind(hrefKey(r.href));
                if (e != got.cend())
                    applyRemote(r.href, *e, {});
            } else if (!d.status || d.status == 401 || d.status >= 500) {
                fail(d, QString::fromUtf8("Silinen kart (kod %1) sunucudan silinirken").arg(kod));
                break;
            } else {
                res_.refused << QString::fromUtf8("silinen kart (kod %1): %2").arg(kod).arg(causeOf(d));
            }
            progress();
            flush();
        }
        // our own changes since the token would be listed again next time: when the server
        // lists nothing but them, its newer token is kept instead
        if (stop_ == Stop::None && !newToken.isEmpty() && (res_.up || res_.deletedThere)) {
            const Response again = dav_.syncCollection(newToken);
            const Multistatus m = parseMultistatus(again.body);
            bool onlyOurs = again.status == 207 && m.valid && !m.syncToken.isEmpty();
            for (const DavEntry& e : m.entries) {
                if (!onlyOurs || hrefKey(e.href) == hrefKey(dav_.collectionUrl()))
                    continue;
                const StateRow* r = rowByHref(e.href);
                onlyOurs = e.status == 404 ? !r : (r && r->etag == e.etag);
            }
            if (onlyOurs)
                newToken = m.syncToken;
        }
        // (a sync with nothing changed writes nothing)
        if (stop_ == Stop::None && !newToken.isEmpty() && newToken != token)
            setSetting("Token", newToken);
        // a sync that left anything undone leaves the cards to be read whole again
        if (stop_ == Stop::None && res_.refused.isEmpty()) {
            const QString settled = settledSecond();
            if (settled != settledBefore_)
                setSetting("Denetim", settled);
        }
        flush(true);
    } catch (const data::Error& e) {
        rollBack();
        stop_ = Stop::Failed;
        res_.message = e.message();
    } catch (const data::Abort&) {
        rollBack();
        stop_ = Stop::Failed;
        res_.message = QString::fromUtf8("bir kayıt kuralı kartı kabul etmedi.");
    }
    if (stop_ != Stop::None)
        res_.kind = SyncResult::BrokenOff;
    else
        res_.kind = res_.refused.isEmpty() ? SyncResult::Synced : SyncResult::SyncedRefusals;
    return res_;
}

}  // namespace

SyncResult synchronize(data::Database& db, const Settings& settings, const SyncOptions& options) {
    const QString problem = settingsProblem(settings);
    if (!problem.isEmpty()) {
        SyncResult r;
        r.kind = SyncResult::NothingDone;
        r.message = problem;
        return r;
    }
    Syncer s(db, settings, options);
    return s.run();
}

QString tryConnection(const Settings& settings, bool* ok) {
    if (ok)
        *ok = false;
    const QString problem = settingsProblem(settings);
    if (!problem.isEmpty())
        return problem;
    DavClient dav(settings);
    const Response r = dav.probe();
    if (r.status != 207) {
        QString cause = describe(r, settings.url);
        cause[0] = cause[0].toUpper();
        return cause;
    }
    const Multistatus m = parseMultistatus(r.body);
    bool book = false;
    for (const DavEntry& e : m.entries) book = book || e.addressbook;
    if (!book)
        return QString::fromUtf8("“%1” bir adres defteri değil.").arg(settings.url);
    const Response list = dav.listEtags();
    int cards = 0;
    for (const DavEntry& e : parseMultistatus(list.body).entries)
        if (!e.collection && !e.etag.isEmpty())
            ++cards;
    if (ok)
        *ok = true;
    QString text = QString::fromUtf8("Bağlantı kuruldu: adres defterinde %1 kart var.").arg(cards);
    if (unencrypted(settings))
        text += QString::fromUtf8(" Uyarı: bağlantı şifresiz (http).");
    return text;
}

}  // namespace cardsync
