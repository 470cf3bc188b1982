#pragma once

#include "interchange/cardmap.h"
#include "data/sqlite.h"

#include <QByteArray>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

namespace data {
class Statement;
struct FieldDef;
struct TableDef;
class Cursor;
}

namespace interchange {

/// The text of a stored value as our CSV import reads it back: dates as yyyy-mm-dd, truth
/// values as 1/0, numbers with a decimal point, memo lines joined by CR LF.
QString exportText(const QVariant& v);

/// One CSV line (comma separated, quoted where needed, CR LF at the end).
QByteArray csvLine(const QStringList& values);

class StoredRows;

/// The fields of the rows of one file, looked up once: gives the card of each row.
class CardFields {
public:
    explicit CardFields(const QStringList& fieldNames);
    /// The card of a row: its values by field name.
    CardValues values(const QVector<QVariant>& row) const;
    /// The same texts by the place of their field in the contact table (empty for none).
    void texts(const QVector<QVariant>& row, std::vector<QString>& byPlace) const;
    /// The same texts of row r of rows read from the table's columns in order: a text field's
    /// stored text is taken as it is, without going through a value.
    void texts(const StoredRows& rows, int r, std::vector<QString>& byPlace) const;
    /// The same texts of the statement's row, its table's columns from column first on, read
    /// where SQLite keeps them (for work that goes card by card).
    void texts(const data::Statement& st, int first, std::vector<QString>& byPlace) const;

private:
    QStringList names_;
    QVector<const data::FieldDef*> defs_;
    std::vector<int> byName_;  ///< the places of the names, in the names' order
    std::vector<int> unnamed_;  ///< the places of the table's fields that are not named
    QString text(int i, const QVariant& value) const;
};

/// The card of a row: its values by field name.
CardValues cardValues(const QStringList& fieldNames, const QVector<QVariant>& row);

/// Reads the other values and identity of one card at a time, its statements prepared once
/// (for work that goes card by card, not through a view in order).
class CardExtraReader {
public:
    explicit CardExtraReader(data::Connection& c);
    /// Fills the card's others, uid and rev.
    void read(qint64 kod, CardData& into);

private:
    data::Statement others_, identity_;
};

/// The most other values any one card has: the other value columns of a CSV export.
int mostOtherValues(data::Connection& c);

/// Rows as SQLite gives them, their texts copied into one piece: read on one thread, made into
/// values on another.
class StoredRows {
public:
    /// Adds columns [first, first + n) of the statement's row.
    void read(data::Statement& st, int first, int n);
    int count() const { return int(starts_.size()); }
    /// Makes room for rows of n columns, with about bytes of text each.
    void reserve(int rows, int n, int bytes);
    /// Forgets the rows, keeping the room they took for the next ones.
    void clear();
    /// Column i of row r, as data::Statement::value gives it.
    QVariant value(int r, int i) const;
    /// Column i of row r when it is a text (or no value, an empty text); false for the others.
    bool text(int r, int i, QString& into) const;
    /// Column i of row r when it is a whole number; false for the others.
    bool integer(int r, int i, qint64& into) const;
    /// Whether column i of row r holds no value.
    bool isNull(int r, int i) const;

private:
    struct Cell {
        int type;  ///< SQLite's kind of the value
        int size;  ///< of a text or blob
        union {
            qint64 integer;
            double real;
            qint64 from;  ///< where a text or blob begins in texts_
        };
    };
    std::vector<Cell> cells_;
    std::vector<int> starts_;  ///< each row's first cell
    QByteArray texts_;
};

/// The statement that reads the cards of an export in one ordered pass: the rows of the table
/// that pass the condition (SQL over the table's own names), in the order of the given fields,
/// each joined with its identity and its other values, one row for each of these. Its columns:
/// the row id, the table's fields, UID, REV, and the kind, label and value of an other value.
QString exportCardsSql(const data::TableDef& table, const QString& where, const QStringList& order);

/// The statement of the export of a cursor's view (its filter and order), with its values.
struct ExportQuery {
    QString sql;
    QString where;  ///< the filter's condition alone
    QVariantList binds;
    QStringList order;  ///< the fields of the view's order, before the row id
};
ExportQuery exportQuery(data::Cursor& cards);

/// Cards of an export read together: their stored rows, each with its identity and other values
/// (values left empty), and the order they go out in.
struct ExportPart {
    StoredRows rows;
    std::vector<CardData> extras;  ///< by the rows
    std::vector<int> order;        ///< the rows in the view's order
};

/// The cards of an export in one ordered pass: the cards of a cursor's view (its filter and
/// order; it need not be open), each with its identity and other values. The view's order is
/// taken from its index a few thousand cards at a time, and the cards of each such part are
/// read in the order they are stored in, so that a big book is not read a page of the table
/// for each card; each part gives its cards in the view's order.
class ExportCards {
public:
    explicit ExportCards(data::Cursor& cards);
    ~ExportCards();
    /// How many cards the view has.
    int count();
    /// Reads the next part into part (what it held before is forgotten); false after the last.
    bool next(ExportPart& part);

    static constexpr int kPart = 8192;  ///< cards of a part
    static constexpr int kGroup = 64;   ///< cards read by one run of card_

private:
    data::Connection& c_;
    const data::TableDef& table_;
    QString where_;
    QVariantList binds_;
    std::unique_ptr<data::Statement> keys_;  ///< the row ids of the view, in its order
    std::unique_ptr<data::Statement> card_;  ///< cards by their row ids, joined as the export reads them
    bool keysLeft_ = true;
    int cacheWas_ = 0;  ///< the connection's cache before the pass (KiB), or 0
};

struct ExportOptions {
    bool vcard = true;  ///< vCard, else our own CSV
    int version = 3;    ///< vCard 3 or 4
    /// Called now and then with the cards written so far and how many there are.
    std::function<void(int done, int total)> progress;
};

/// Writes the cards of a cursor's view (its filter and order) to a file, whole or not at all:
/// the file appears only when every card is in it. Gives the cards written; throws
/// data::Error when the file cannot be written or the store read.
int exportFile(data::Cursor& cards, const QString& path, const ExportOptions& options);

/// The header of our own CSV: the fields, UID, REV and the columns of n other values.
QStringList csvHeader(const QStringList& fieldNames, int others);
/// A row of our own CSV for a card (its stored row, identity and other values).
QStringList csvRow(const QVector<QVariant>& row, const CardData& extra, int others);

}  // namespace interchange
