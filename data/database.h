#pragma once

#include "data/schema.h"
#include "data/sqlite.h"

#include <QSet>
#include <QString>
#include <functional>
#include <memory>

namespace data {

/// The database ANA: one SQLite file "ANA.db" in a data folder, holding the four tables and,
/// per table, its storage-format version and auto-increment counter.
class ConversionMeter;

class Database {
public:
    /// Opens (creating when missing) ANA.db in the folder and brings a file of an older format
    /// up to date (a copy goes to yedekler/ first). Throws Error(Store); Error(Newer) for a file
    /// of a newer format and Error(Foreign) for another program's database, both left untouched.
    explicit Database(const QString& folder);
    ~Database();

    static QString fileName() { return QStringLiteral("ANA.db"); }
    const QString& folder() const { return folder_; }
    Connection& connection() { return *conn_; }

    bool tableExists(const QString& table);
    /// The format version the file carries (0: a new file whose tables are not made yet).
    int fileFormat();
    /// The table's storage-format version, or an empty text when it has none.
    QString formatVersion(const QString& table);

    /// Creates, in the fixed order, every table that does not exist and seeds each one it
    /// creates. An existing table is never changed. Returns the names of the tables made.
    QStringList createMissingTables();

    /// The check before a cursor opens: creates the missing tables, or converts a table of an
    /// older storage format in place, keeping every row and value.
    void checkTable(const QString& table);

    /// Converts one table to the current format (its columns, collation, indexes).
    void convertTable(const TableDef& def);

    /// Next value of the table's auto-increment counter (the counter is moved on).
    qint64 nextCounter(const QString& table);
    /// Within a format step that passes over the cards more than once: the pass that begins,
    /// `pass` of `passes` (from 0), for the conversion's progress. Nothing outside a conversion.
    void stepPass(int pass, int passes);

    /// Moves the counter up to at least value (an explicit key given on insert).
    void raiseCounter(const QString& table, qint64 value);
    qint64 counter(const QString& table);

private:
    /// The stored format version, refusing a newer file or another program's database.
    int checkFileKind();
    /// Runs the format steps above `from` in one transaction and stores the current version.
    void runFormatSteps(int from);
    void setFileFormat(int version);
    /// Writes the file anew without its free pages when they are a tenth of it or more (the
    /// old pages of tables a conversion rebuilt); a file that cannot be (no room for the copy,
    /// another program reading) stays as it is.
    void dropFreePages();
    /// Copies the file as it is to yedekler/ before a conversion; returns the copy's path.
    QString conversionCopy(const QString& what);
    void createTable(const TableDef& def);
    void seedTable(const TableDef& def);
    void ensureInfoTable();
    /// The index that lets a text key be empty in one row only (kept away when the table
    /// already holds two unnamed rows).
    void ensureKeyIndex(const TableDef& def);
    /// Rebuilds the Turkish indexes when the file was indexed under another collator version.
    void checkCollationVersion();

    QString folder_;
    std::unique_ptr<Connection> conn_;
    QSet<QString> checked_;  ///< tables found current since the connection opened
    ConversionMeter* meter_ = nullptr;  ///< while an older file is converted
    // the counter statements, kept prepared: every new card runs them
    Statement counterStmt_, nextStmt_, raiseStmt_;
};

/// Where the data layer tells the user what it did to the file on its own (a conversion, and the
/// copy kept of the file as it was). The program shows it in a message box; without a handler
/// the text goes to standard error.
void setNoticeHandler(std::function<void(const QString&)> handler);
void notice(const QString& text);

/// How far the conversion of an older data file has come, told while it runs: the part being
/// done (the copy kept of the file, each format step, the file written) and the share of it done.
struct ConversionProgress {
    int part = 0;     ///< 1 … parts
    int parts = 0;
    QString what;     ///< the part, for the user ("arama dizini")
    double done = 0;  ///< the share of the part done, 0 … 1, rising within the part

    /// The share of the whole conversion done, 0 … 1.
    double whole() const { return parts > 0 ? (part - 1 + done) / parts : 0; }
};

/// Where a conversion tells its progress: at the start and end of each part and, within a
/// long one, every `everyMs` milliseconds (also while the share stays, so that a window can be
/// drawn). Runs on the converting thread, inside the store's work: the handler must not touch
/// the data file's connection. Without a handler nothing is told.
void setConversionProgressHandler(std::function<void(const ConversionProgress&)> handler,
                                  int everyMs = 50);

/// The SQL that creates a table of the current format, and its indexes.
QString createTableSql(const TableDef& def, const QString& asName = QString());
QStringList createIndexSql(const TableDef& def);
/// The unique index on a text key that counts null and '' as the same, one empty name:
/// empty for a table whose key is not a single text field.
QString keyIndexSql(const TableDef& def);

}  // namespace data
