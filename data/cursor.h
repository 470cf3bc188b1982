#pragma once

#include "data/dataset.h"
#include "data/filter.h"
#include "data/sqlite.h"

#include <QHash>
#include <optional>
#include <memory>

namespace data {

/// A stored value as the field's type gives it to the program (a date as QDate, a truth value
/// as bool, a whole number as int).
QVariant fromStore(const FieldDef& f, const QVariant& v);
/// The same for a column of a statement's row, read straight into the field's type where the
/// column holds the type's usual kind (no value in between).
QVariant fromStore(const FieldDef& f, const Statement& st, int col);

class Database;

/// A cursor over one table: filter text, index order, current record, editing with the
/// before/after events. The cursor reads only the rows it stands on or is asked for: moves go
/// from the current row's key to the next rows in the index order (key-set reads), so opening,
/// moving, saving and switching the filter cost the same at any table size. The record count
/// and the current record number are worked out only when asked (a count through the index),
/// and kept while nothing changes them.
class Cursor : public DataSet {
    Q_OBJECT
public:
    /// throws Error(NoTable) for a table name that is not one of the four.
    Cursor(Database& db, const QString& table, QObject* parent = nullptr);
    ~Cursor() override;

    const TableDef& table() const { return *def_; }
    Database& database() { return db_; }
    Database* store() const override { return &db_; }

    /// The filter text ("MF<>'K' And MF<>'E'"); empty shows every row. On an open cursor a
    /// pending edit is ended first (posted when modified, else cancelled) and the cursor moves
    /// to the first record of the new view. Throws FilterError (the old view stays).
    void setFilter(const QString& text);
    QString filter() const { return filterText_; }
    /// Filtering switched on or off (the filter text is kept).
    void setFiltered(bool on);
    bool filtered() const { return filtered_; }

    /// A run of appends, as a bulk import makes them: a posted new record is not read back from
    /// the table (it keeps the values it was posted with and its new key). While the caller
    /// holds a transaction open, a post takes no savepoint of its own (the caller's
    /// transaction alone keeps the run whole; a refused insert may then have used up a key
    /// number), and a record posted with its key set does not move the table's counter: the
    /// caller moves it past the keys it gave (Database::raiseCounter) before it commits.
    /// Off by default.
    void setBulkAppend(bool on) { bulk_ = on; }
    /// The order: an index name ("IndIsim") or empty for the primary order. Throws Error.
    void setIndexName(const QString& name);
    QString indexName() const { return indexName_; }

    void open() override;
    void close() override;
    /// Counts the view when it is not known yet (a count through the index).
    int recordCount() override;
    /// Worked out when asked: the rows before the current one are counted through the index.
    int recNo() override;
    void setRecNo(int n) override;
    void last() override;
    void moveBy(int n) override;
    /// While on, a step to the next record takes it from a block of whole rows read after the
    /// current row's key in one statement, the next block when that one is used up. A write
    /// through this cursor, a move elsewhere or a new view drops the block; a change another
    /// writer makes to a row already read shows from the next block on.
    void setReadAhead(int rows) override;
    bool isEmpty() override;

    int fieldCount() const override { return def_->fields.size(); }
    QString fieldName(int i) const override { return def_->fields[i].name; }
    int fieldIndex(const QString& name) const override { return def_->fieldIndex(name); }
    const FieldDef* fieldDef(int i) const override { return &def_->fields[i]; }
    QVariant value(int field) const override;
    QVector<QVariant> recordAt(int recNo) override;
    using DataSet::locate;
    using DataSet::setValue;
    using DataSet::value;
    void setValue(int field, const QVariant& v) override;

    bool canModify() const override { return true; }
    void append() override;
    void edit() override;
    void post() override;
    void cancel() override;
    void remove() override;
    bool isModified() const override;

    bool locate(const QStringList& fields, const QVariantList& values,
                LocateOptions options = {}) override;
    void refresh() override;

    /// Row id of the current record (0 when none or a pending insert).
    qint64 rowId() const { return cur_.some ? cur_.rowid : 0; }

    /// A row of the view: its row id and its values of the order's fields, as stored. Lists
    /// that show a window of the view read around one by its key, with no record numbers.
    struct Row {
        bool some = false;  ///< false for no row (an empty view)
        qint64 rowid = 0;
        QVariantList key;
    };
    /// The row the cursor stands on (some is false when none).
    Row currentKey() const { return cur_; }
    /// Up to n rows of the view after the row at `from`, nearest first; from the view's start
    /// without one.
    std::vector<Row> rowsAfter(const Row* from, int n);
    /// Up to n rows of the view before the row at `from`, nearest first; from the view's end
    /// without one.
    std::vector<Row> rowsBefore(const Row* from, int n);
    /// Every field of the row with this row id, as value() gives them; empty when it is gone.
    QVector<QVariant> recordOf(qint64 rowid);
    /// Moves to the row with this row id when it is in the view; false (and no move) when not.
    bool goToRow(qint64 rowid);

private:
    enum class Dir { Forward, Backward };

    void requireOpen() const;
    QStringList orderFields() const;
    QString orderClause(bool descending = false) const;
    QString keyColumns() const;
    bool useFilter() const { return filtered_ && !filterSql_.sql.isEmpty(); }
    /// The statement for sql, prepared once while the cursor is open.
    Statement& cached(const QString& sql);
    /// The row a statement stands on: its row id, then the order's fields.
    Row rowFrom(const Statement& st, int keys = -1) const;
    /// Up to n rows of the view after (Forward) or before (Backward) the row at key, nearest
    /// first; without a key, from the view's start (Forward) or end (Backward).
    /// With `values`, every field of each row as value() gives them comes beside it.
    std::vector<Row> seek(Dir dir, const Row* from, int n,
                          std::vector<QVector<QVariant>>* values = nullptr);
    /// Up to n rows of the view from the 0-based place, read through the index from its start.
    std::vector<Row> readAt(int place, int n);
    /// How many rows of the view come before the row at key.
    int countBefore(const Row& at);
    /// The row's key by its row id, when it is in the view (filter applied).
    std::optional<Row> rowInView(qint64 rowid);
    /// Stands on a row, its fields read by its row id unless given.
    void standOn(const std::optional<Row>& row, int place,
                 QVector<QVariant>* values = nullptr);
    /// After a post moved the current record out of the view: stand on the row now at its
    /// place (the next one after its old key, else the one before).
    void settle();
    void forgetView();
    void loadCurrent();
    QVector<QVariant> readRow(qint64 rowid);
    void endPendingEdit();
    /// Scroll events around a move to row; a move to the row already stood on only clears the
    /// ends, as a move to the same record number does.
    void scrollTo(const std::optional<Row>& row, int place, QVector<QVariant>* values = nullptr);
    /// The next row from the block read ahead, reading the block when it is used up or was
    /// read after another row. False at the view's end.
    bool stepAhead();
    void dropAhead();

    Database& db_;
    const TableDef* def_;
    QString filterText_;
    CompiledFilter filterSql_;
    bool filtered_ = true;
    bool bulk_ = false;
    QString indexName_;

    Row cur_;              ///< the current row; rowid 0 when the view is empty
    int place_ = -1;       ///< 0-based place of the current row, -1 while not worked out
    int count_ = -1;       ///< rows in the view, -1 while not counted
    bool left_ = false;    ///< the posted record left the view; settle() moves on
    Row leftFrom_;         ///< its key before the post
    std::vector<Row> page_;  ///< the rows last read by place (record grids read by place)
    int pageFirst_ = -1;
    QVector<QVariant> buf_;
    QVector<QVariant> orig_;
    QVector<bool> changed_;
    Statement readStmt_;
    Statement locateStmt_;  ///< the last look-up's statement, kept for the next one
    Statement insertStmt_;  ///< kept for the next append's post while the cursor is open
    QString locateSql_;
    QHash<QString, std::shared_ptr<Statement>> statements_;
    int aheadRows_ = 0;
    std::vector<Row> ahead_;                    ///< rows read ahead, in view order
    std::vector<QVector<QVariant>> aheadValues_;  ///< their fields
    size_t aheadNext_ = 0;                      ///< the next of them to step to
    qint64 aheadAfter_ = 0;                     ///< the row they were read after
};

}  // namespace data
