#pragma once

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace data {

/// A prepared statement; values are bound by position (1-based) and read by column (0-based).
class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, const QString& sql);
    Statement(Statement&&) noexcept;
    Statement& operator=(Statement&&) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    bool valid() const { return stmt_ != nullptr; }
    sqlite3_stmt* handle() const { return stmt_; }
    Statement& bind(int pos, const QVariant& value);
    /// Steps once; true while a row is there. Throws Error on failure.
    bool step();
    /// Steps until done.
    void exec();
    /// Makes the statement ready to run again and clears its bound values.
    void reset();
    /// Makes the statement ready to run again, keeping its bound values (for a caller that
    /// binds every value anew anyway).
    void rewind();

    int columnCount() const;
    QString columnName(int col) const;
    bool isNull(int col) const;
    /// How a column of the row is stored.
    enum class Stored { Null, Integer, Real, Text, Blob };
    Stored stored(int col) const;
    qint64 int64(int col) const;
    double real(int col) const;
    QString text(int col) const;
    /// The column as a QVariant of the stored kind (null, integer, real, text).
    QVariant value(int col) const;

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

/// An open SQLite connection with the Turkish collation and functions registered.
class Connection {
public:
    /// How the journal of a file just opened is set.
    enum class Journal {
        /// a rollback journal at once: the file is known to be ours
        Ours,
        /// left as the file has it, until useOurJournal(): a file not yet known to be ours is
        /// not switched from another program's write-ahead log
        AsFound,
    };
    /// Opens (creating when missing) the file; throws Error(Store).
    explicit Connection(const QString& path, Journal journal = Journal::Ours);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* handle() const { return db_; }
    const QString& path() const { return path_; }
    void exec(const QString& sql);
    Statement prepare(const QString& sql) { return Statement(db_, sql); }
    /// A statement kept prepared for the connection's life by its text, ready to run (its
    /// values cleared): for one that runs for every card of a long write.
    Statement& cached(const QString& sql);
    qint64 lastInsertRowid() const;
    bool tableExists(const QString& name);
    /// True while a Transaction is open on this connection.
    bool inTransaction() const { return depth_ > 0; }
    /// The rollback journal, which keeps every write whole when the program is killed.
    void useOurJournal();
    /// Sets how much memory the page cache may hold, in KiB; gives the size it had.
    int setCacheKib(int kib);
    /// The size of the main database as its pages count it, in bytes.
    qint64 fileBytes();

private:
    friend class Transaction;
    struct Savepoint {
        Statement begin, release, rollback;
    };
    Savepoint& savepointAt(int depth);
    sqlite3* db_ = nullptr;
    QString path_;
    int depth_ = 0;  ///< transactions open on this connection
    std::vector<std::unique_ptr<Savepoint>> savepoints_;
    std::vector<std::pair<QString, std::unique_ptr<Statement>>> cached_;
};

/// A transaction (a savepoint, so they nest) that rolls back unless committed; its
/// destructor never throws.
class Transaction {
public:
    explicit Transaction(Connection& c);
    ~Transaction();
    void commit();

private:
    Connection& c_;
    int depth_;
    bool done_ = false;
};

/// Quotes an identifier for SQL: "Satır (mm)".
QString quoteIdent(const QString& name);

/// Throws the Error for an SQLite result code other than OK/ROW/DONE.
void check(sqlite3* db, int rc, const char* what);

}  // namespace data
