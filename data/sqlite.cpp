#include "data/sqlite.h"

#include "data/collation.h"
#include "data/errors.h"
#include "data/storefile.h"

#include <sqlite3.h>
#include <QDate>
#include <QFileInfo>

namespace data {

// OK, ROW and DONE pass; anything else throws. rc & 0xff drops the extended part enabled in the
// constructor: SQLITE_CONSTRAINT_UNIQUE, 2067, becomes 19, SQLITE_CONSTRAINT. A unique-key clash
// gets the duplicate-key message, and other constraints get SQLite's own text. Unreadable or
// corrupt files become Damaged and the rest Store; the path falls back to "ANA.db" when there is
// no handle or the handle has no file name.
void check(sqlite3* db, int rc, const char* /*what*/) {
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE)
        return;
    const QString detail = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::number(rc);
    const int primary = rc & 0xff;
    if (primary == SQLITE_CONSTRAINT) {
        QString msg = QString::fromUtf8("Aynı anahtar değerine sahip bir kayıt zaten var.");
        if (!detail.contains(QLatin1String("UNIQUE")))
            msg = QString::fromUtf8("Kayıt kurala uymuyor: %1").arg(detail);
        throw Error(Error::Code::Constraint, msg);
    }
    const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
    const QString path = file && *file ? QString::fromUtf8(file) : QStringLiteral("ANA.db");
    const Error::Code code = primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT
                                 ? Error::Code::Damaged
                                 : Error::Code::Store;
    throw Error(code, failureMessage(db, rc, path));
}

Statement::Statement(sqlite3* db, const QString& sql) : db_(db) {
    const QByteArray utf8 = sql.toUtf8();
    check(db, sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &stmt_, nullptr),
          "prepare");
}

// The moved-from statement is left with a null handle, so only one destructor finalizes it.
Statement::Statement(Statement&& o) noexcept : db_(o.db_), stmt_(o.stmt_) {
    o.stmt_ = nullptr;
}

// The statement held so far is finalized before this one takes over the other's handle.
Statement& Statement::operator=(Statement&& o) noexcept {
    if (this != &o) {
        if (stmt_)
            sqlite3_finalize(stmt_);
        db_ = o.db_;
        stmt_ = o.stmt_;
        o.stmt_ = nullptr;
    }
    return *this;
}

Statement::~Statement() {
    if (stmt_)
        sqlite3_finalize(stmt_);
}

namespace {

// Binds a text as UTF-8 written once into SQLite's own memory, which SQLite then owns: no
// copy of a copy for every value of a bulk insert.
int bindUtf16(sqlite3_stmt* st, int pos, QStringView s) {
    // An empty text is bound as an empty string, not NULL. Otherwise the buffer is sized for the
    // worst case: each UTF-16 unit takes at most three bytes, a surrogate pair takes four for its
    // two units, and one more byte holds the terminator.
    const qsizetype n = s.size();
    if (n == 0)
        return sqlite3_bind_text(st, pos, "", 0, SQLITE_STATIC);
    auto* out = static_cast<unsigned char*>(sqlite3_malloc64(sqlite3_uint64(n) * 3 + 1));
    if (!out)
        return SQLITE_NOMEM;
    const char16_t* p = s.utf16();
    unsigned char* o = out;
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = p[i];
        // Example: 'ş' is U+015F, which is below 0x800 and so takes two bytes: 0xC0|(0x15F>>6) =
        // 0xC5, then 0x80|0x1F = 0x9F.
        if (c < 0x80) {
            *o++ = static_cast<unsigned char>(c);
            continue;
        }
        if (c < 0x800) {
            *o++ = static_cast<unsigned char>(0xC0 | (c >> 6));
            *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
            continue;
        }
        // A high surrogate followed by a low one forms one code point. Example: D83D DE00 gives
        // 0x10000 + (0x3D<<10) + 0x200 = 0x1F600, written in four bytes. ++i consumes the low
        // unit.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[++i] - 0xDC00);
            *o++ = static_cast<unsigned char>(0xF0 | (c >> 18));
            *o++ = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
            *o++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;  // a lone surrogate, as Qt's own conversion gives it
        *o++ = static_cast<unsigned char>(0xE0 | (c >> 12));
        *o++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    }
    *o = 0;
    // SQLite takes ownership of the buffer and frees it with sqlite3_free; the length excludes the
    // terminator.
    return sqlite3_bind_text64(st, pos, reinterpret_cast<const char*>(out), sqlite3_uint64(o - out),
                               sqlite3_free, SQLITE_UTF8);
}

}  // namespace

// Null or invalid variants bind NULL and booleans bind 0 or 1. The integer types listed bind as
// 64-bit integers, floats and doubles as reals, and dates as ISO yyyy-MM-dd text. A QString is
// read in place without a copy, and any other type is bound as its toString text. Every failure
// throws through check.
Statement& Statement::bind(int pos, const QVariant& v) {
    int rc;
    if (v.isNull() || !v.isValid()) {
        rc = sqlite3_bind_null(stmt_, pos);
    } else {
        switch (v.typeId()) {
            case QMetaType::Bool:
                rc = sqlite3_bind_int(stmt_, pos, v.toBool() ? 1 : 0);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Long:
                rc = sqlite3_bind_int64(stmt_, pos, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(stmt_, pos, v.toDouble());
                break;
            case QMetaType::QDate: {
                const QByteArray d = v.toDate().toString(Qt::ISODate).toUtf8();
                rc = sqlite3_bind_text(stmt_, pos, d.constData(), int(d.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QString:
                rc = bindUtf16(stmt_, pos, *static_cast<const QString*>(v.constData()));
                break;
            default:
                rc = bindUtf16(stmt_, pos, v.toString());
        }
    }
    check(db_, rc, "bind");
    return *this;
}

// On an error the statement is reset before check reads the message, so it can be stepped again.
// check throws for every code that reaches it here.
bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const int err = rc;
    sqlite3_reset(stmt_);
    check(db_, err, "step");
    return false;
}

// Steps to the end and discards any rows.
void Statement::exec() {
    while (step()) {
    }
}

// Also clears the bindings, unlike rewind, so a reused statement starts with every parameter NULL.
void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

void Statement::rewind() {
    sqlite3_reset(stmt_);
}

int Statement::columnCount() const {
    return sqlite3_column_count(stmt_);
}
QString Statement::columnName(int col) const {
    return QString::fromUtf8(sqlite3_column_name(stmt_, col));
}
bool Statement::isNull(int col) const {
    return sqlite3_column_type(stmt_, col) == SQLITE_NULL;
}
Statement::Stored Statement::stored(int col) const {
    switch (sqlite3_column_type(stmt_, col)) {
        case SQLITE_INTEGER:
            return Stored::Integer;
        case SQLITE_FLOAT:
            return Stored::Real;
        case SQLITE_TEXT:
            return Stored::Text;
        case SQLITE_BLOB:
            return Stored::Blob;
        default:
            return Stored::Null;
    }
}
qint64 Statement::int64(int col) const {
    return sqlite3_column_int64(stmt_, col);
}
double Statement::real(int col) const {
    return sqlite3_column_double(stmt_, col);
}
// A NULL column gives a null QString. The byte count is read after the text pointer, so it
// measures that UTF-8 text.
QString Statement::text(int col) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(stmt_, col)) : QString();
}

// Integers always come back as qint64, whatever their size. A blob is copied into the QByteArray,
// because SQLite's pointer lasts only until the next step.
QVariant Statement::value(int col) const {
    switch (sqlite3_column_type(stmt_, col)) {
        case SQLITE_INTEGER:
            return QVariant(qint64(sqlite3_column_int64(stmt_, col)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(stmt_, col));
        case SQLITE_TEXT:
            return QVariant(text(col));
        case SQLITE_BLOB:
            return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt_, col)),
                                       sqlite3_column_bytes(stmt_, col)));
        default:
            return QVariant();
    }
}

// The path is made absolute before opening. A failed open can still leave a handle, so the message
// is built from it first, and only then is it closed.
Connection::Connection(const QString& path, Journal journal) : path_(path) {
    const QByteArray p = QFileInfo(path).absoluteFilePath().toUtf8();
    // one thread uses a connection, so SQLite need not lock around every call
    const int rc =
        sqlite3_open_v2(p.constData(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = failureMessage(db_, rc, QFileInfo(path).absoluteFilePath());
        const int primary = rc & 0xff;
        sqlite3_close(db_);
        db_ = nullptr;
        throw Error(primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT ? Error::Code::Damaged
                                                                           : Error::Code::Store,
                    msg);
    }
    // Extended codes let check tell a unique constraint apart from the others; it masks them back
    // to the primary code.
    sqlite3_extended_result_codes(db_, 1);
    // a write waits this long for another program's write to end, then says it is busy
    sqlite3_busy_timeout(db_, busyWaitMs);
    registerTurkish(db_);
    try {
        if (journal == Journal::Ours)
            useOurJournal();
        exec(QStringLiteral("PRAGMA synchronous=FULL"));
        exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
        // A negative size counts KiB, so -8000 allows a cache of about 8000 KiB.
        exec(QStringLiteral("PRAGMA cache_size=-8000"));
        // savepoints inside a long transaction keep their page copies in memory, not in
        // a temporary file written page by page
        exec(QStringLiteral("PRAGMA temp_store=MEMORY"));
    } catch (...) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
}

void Connection::useOurJournal() {
    exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
}

// The savepoint and cached statements are finalized before the handle closes, so close_v2 has no
// open statements to wait for.
Connection::~Connection() {
    savepoints_.clear();
    cached_.clear();
    if (db_)
        sqlite3_close_v2(db_);
}

// Returns a reused statement with its bindings cleared. The reference stays valid while the
// connection lives, because each Statement sits behind its own unique_ptr and stays put when the
// vector grows.
Statement& Connection::cached(const QString& sql) {
    // a few texts at most: a list looked through beats a hash of long keys
    for (auto& [text, st] : cached_)
        if (text == sql) {
            st->reset();
            return *st;
        }
    cached_.emplace_back(sql, std::make_unique<Statement>(db_, sql));
    return *cached_.back().second;
}

// sqlite3_exec runs every statement in the text. Its error string is freed unread, because check
// takes the message from sqlite3_errmsg.
void Connection::exec(const QString& sql) {
    char* err = nullptr;
    const QByteArray s = sql.toUtf8();
    const int rc = sqlite3_exec(db_, s.constData(), nullptr, nullptr, &err);
    if (err)
        sqlite3_free(err);
    check(db_, rc, "exec");
}

int Connection::setCacheKib(int kib) {
    Statement get(db_, QStringLiteral("PRAGMA cache_size"));
    const int old = get.step() ? int(get.int64(0)) : -8000;
    exec(QStringLiteral("PRAGMA cache_size=%1").arg(-qAbs(kib)));
    return old < 0 ? -old : old * 4;  // a positive size counts pages of about 4 KiB
}

qint64 Connection::fileBytes() {
    Statement st(db_, QStringLiteral("SELECT page_count * page_size FROM pragma_page_count, pragma_page_size"));
    return st.step() ? st.int64(0) : 0;
}

qint64 Connection::lastInsertRowid() const {
    return sqlite3_last_insert_rowid(db_);
}

// Matches the name without regard to case. Virtual tables, the search index among them, are listed
// with type 'table' too.
bool Connection::tableExists(const QString& name) {
    Statement st(
        db_,
        QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE"));
    st.bind(1, name);
    return st.step();
}

// Fills in every missing depth up to the one asked for. Example: asking for depth 1 on an empty
// list prepares tz0 and then tz1.
Connection::Savepoint& Connection::savepointAt(int depth) {
    while (int(savepoints_.size()) <= depth) {
        // one name per nesting depth, so the three statements of each depth are prepared once
        const QString name = QStringLiteral("tz%1").arg(savepoints_.size());
        auto sp = std::make_unique<Savepoint>();
        sp->begin = prepare(QStringLiteral("SAVEPOINT ") + name);
        sp->release = prepare(QStringLiteral("RELEASE ") + name);
        sp->rollback = prepare(QStringLiteral("ROLLBACK TO ") + name);
        savepoints_.push_back(std::move(sp));
    }
    return *savepoints_[size_t(depth)];
}

// The first Transaction on a connection opens savepoint tz0 and a nested one opens tz1. The depth
// rises only after the savepoint has begun, so a throwing begin leaves it unchanged.
Transaction::Transaction(Connection& c) : c_(c), depth_(c.depth_) {
    Statement& begin = c_.savepointAt(depth_).begin;
    begin.reset();
    begin.exec();
    begin.reset();
    ++c_.depth_;
}

// ROLLBACK TO undoes the work but leaves the savepoint open, and RELEASE then removes it; for the
// outermost savepoint, that release ends the transaction with nothing written. Raw calls whose
// codes are ignored keep the destructor from throwing.
Transaction::~Transaction() {
    if (done_)
        return;
    // never throws: a failed rollback leaves the savepoint to the outer one
    Connection::Savepoint& sp = c_.savepointAt(depth_);
    sqlite3_reset(sp.rollback.handle());
    sqlite3_step(sp.rollback.handle());
    sqlite3_reset(sp.rollback.handle());
    sqlite3_reset(sp.release.handle());
    sqlite3_step(sp.release.handle());
    sqlite3_reset(sp.release.handle());
    c_.depth_ = depth_;
}

// If the release throws, done_ stays false and the destructor rolls the savepoint back.
void Transaction::commit() {
    Statement& release = c_.savepointAt(depth_).release;
    release.reset();
    release.exec();
    release.reset();
    done_ = true;
    c_.depth_ = depth_;
}

// Doubles each embedded quote: a"b becomes "a""b".
QString quoteIdent(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

}  // namespace data
