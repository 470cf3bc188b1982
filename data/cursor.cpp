/*
 * Gives one table a record-at-a-time view in an index's order, with an optional filter, and lets
 * the record under the cursor be edited, appended, posted or deleted. The current record is a Row,
 * its rowid plus its order key, and moving walks by key ranges after or before that key (seek)
 * rather than by offsets, so a step costs the same anywhere in the table. buf_ holds the current
 * record's values and changed_ marks the fields edited since edit or append; post writes them.
 * Several caches are dropped together by forgetView whenever the order or the filter changes: the
 * record number place_, the count count_, the grid page page_ and the read-ahead rows ahead_. A
 * record that a post moved out of the view is resolved by settle before the next navigation.
 */
#include "data/cursor.h"

#include "data/collation.h"
#include "data/database.h"

#include <QDate>
#include <algorithm>

namespace data {

// Converts a stored value to the field's type. A null stays null; the integer types are cut to
// int; Boolean is true for any nonzero value. A Date reads only the first ten characters as
// yyyy-MM-dd, so a stored time after the date is ignored, and text that is not a date becomes
// null.
QVariant fromStore(const FieldDef& f, const QVariant& v) {
    if (v.isNull())
        return QVariant();
    switch (f.type) {
        case FieldType::Text:
            return v.toString();
        case FieldType::SmallInt:
        case FieldType::Integer:
            return QVariant(int(v.toLongLong()));
        case FieldType::AutoInc:
            return QVariant(int(v.toLongLong()));
        case FieldType::Boolean:
            return QVariant(v.toLongLong() != 0);
        case FieldType::Float:
        case FieldType::Money:
            return QVariant(v.toDouble());
        case FieldType::Date: {
            const QDate d = QDate::fromString(v.toString().left(10), Qt::ISODate);
            return d.isValid() ? QVariant(d) : QVariant();
        }
    }
    return v;
}

// Fast path that reads by the column's storage class without building a generic QVariant. When the
// class does not suit the field (an integer in a text field, text in a date field, any blob) it
// falls back to the generic conversion above.
QVariant fromStore(const FieldDef& f, const Statement& st, int col) {
    using Stored = Statement::Stored;
    const Stored kind = st.stored(col);
    switch (kind) {
        case Stored::Null:
            return QVariant();
        case Stored::Text:
            if (f.type == FieldType::Text)
                return QVariant(st.text(col));
            break;
        case Stored::Integer:
            switch (f.type) {
                case FieldType::SmallInt:
                case FieldType::Integer:
                case FieldType::AutoInc:
                    return QVariant(int(st.int64(col)));
                case FieldType::Boolean:
                    return QVariant(st.int64(col) != 0);
                default:
                    break;
            }
            break;
        case Stored::Real:
            if (f.type == FieldType::Float || f.type == FieldType::Money)
                return QVariant(st.real(col));
            break;
        case Stored::Blob:
            break;
    }
    return fromStore(f, st.value(col));
}

// Throws NoTable for an unknown table. buf_ and changed_ are sized to the field count at once, so
// value(i) answers even before open.
Cursor::Cursor(Database& db, const QString& table, QObject* parent)
    : DataSet(parent), db_(db), def_(findTable(table)) {
    if (!def_)
        throw Error(Error::Code::NoTable, QString::fromUtf8("%1 adlı tablo yok.").arg(table));
    buf_.resize(def_->fields.size());
    changed_.fill(false, def_->fields.size());
}

Cursor::~Cursor() = default;

void Cursor::requireOpen() const {
    if (state_ == State::Inactive)
        throw Error(Error::Code::State,
                    QString::fromUtf8("%1 tablosu açık değil.").arg(def_->name));
}

// The filter is compiled before anything changes, so a bad filter throws and leaves the view as it
// was. A pending edit is posted or cancelled before the view changes, and the cached statements
// are dropped because their SQL embeds the old filter. The cursor then stands on the first row, at
// place 0.
void Cursor::setFilter(const QString& text) {
    CompiledFilter compiled = compileFilter(text, *def_);  // throws: the old view stays
    if (isOpen())
        endPendingEdit();
    filterText_ = text;
    filterSql_ = std::move(compiled);
    if (isOpen()) {
        forgetView();
        statements_.clear();
        const std::vector<Row> first = seek(Dir::Forward, nullptr, 1);
        standOn(first.empty() ? std::nullopt : std::optional<Row>(first[0]), 0);
        setEnds(true, first.empty());
        emit viewChanged();
    }
}

// Cached statements are kept here: the cache is keyed by SQL text, and switching the filter on or
// off changes that text.
void Cursor::setFiltered(bool on) {
    if (filtered_ == on)
        return;
    if (isOpen())
        endPendingEdit();
    filtered_ = on;
    if (isOpen()) {
        forgetView();
        const std::vector<Row> first = seek(Dir::Forward, nullptr, 1);
        standOn(first.empty() ? std::nullopt : std::optional<Row>(first[0]), 0);
        setEnds(true, first.empty());
        emit viewChanged();
    }
}

// An empty name means primary-key order. The stored name is the one the index definition gives.
// The current record is kept when it is still in view, with its place unknown so that recNo
// recounts it; otherwise the cursor goes to the first row.
void Cursor::setIndexName(const QString& name) {
    if (!name.isEmpty() && !def_->index(name))
        throw Error(Error::Code::NoField,
                    QString::fromUtf8("%1 tablosunda %2 adlı dizin yok.").arg(def_->name, name));
    if (isOpen())
        endPendingEdit();
    indexName_ = name.isEmpty() ? QString() : def_->index(name)->name;
    if (isOpen()) {
        const qint64 keep = cur_.rowid;
        forgetView();
        statements_.clear();
        // the same record, now placed by the new order's key
        std::optional<Row> row = keep ? rowInView(keep) : std::nullopt;
        int place = -1;
        if (!row) {
            const std::vector<Row> first = seek(Dir::Forward, nullptr, 1);
            if (!first.empty())
                row = first[0];
            place = 0;
        }
        standOn(row, place);
        setEnds(row && place == 0, !row);
        emit viewChanged();
    }
}

// Posting may throw, for example from a BeforePost handler; the record then stays in editing and
// the caller's move does not happen.
void Cursor::endPendingEdit() {
    if (!isEditing())
        return;
    if (isModified())
        post();
    else
        cancel();
}

// rowid, which orderClause and keyColumns append, breaks ties, so the order is total even for an
// index that is not unique.
QStringList Cursor::orderFields() const {
    if (indexName_.isEmpty())
        return def_->primary;
    const IndexDef* ix = def_->index(indexName_);
    return ix->fields + ix->covering;
}

QString Cursor::orderClause(bool descending) const {
    QStringList parts;
    const QString dir = descending ? QStringLiteral(" DESC") : QString();
    for (const QString& f : orderFields()) parts << quoteIdent(f) + dir;
    parts << QStringLiteral("rowid") + dir;
    return parts.join(QStringLiteral(", "));
}

// The layout every key query reads back: column 0 is rowid and columns 1 to m hold the order
// fields, the form rowFrom expects.
QString Cursor::keyColumns() const {
    QString cols = QStringLiteral("rowid");
    for (const QString& f : orderFields()) cols += QLatin1Char(',') + quoteIdent(f);
    return cols;
}

// Each distinct SQL text is prepared once and kept until the view changes; callers rewind and
// reset the statement around each use.
Statement& Cursor::cached(const QString& sql) {
    auto it = statements_.find(sql);
    if (it == statements_.end())
        it = statements_.insert(sql, std::make_shared<Statement>(db_.connection().prepare(sql)));
    return **it;
}

// A negative keys reads every order field.
Cursor::Row Cursor::rowFrom(const Statement& st, int keys) const {
    Row r;
    r.some = true;
    r.rowid = st.int64(0);
    if (keys < 0)
        keys = int(orderFields().size());
    r.key.reserve(keys);
    for (int k = 0; k < keys; ++k) r.key << st.value(k + 1);
    return r;
}

// Returns up to n rows strictly after or before from in the view's order, or from the start or end
// when from is null. With the order (Ad) and from at Ad='B', rowid 7, a forward walk asks first
// for Ad IS 'B' AND rowid>7 and then for Ad>'B'. The parts are disjoint and ordered, so their
// results joined in turn are the sequence, and each part's LIMIT is what is still missing. When
// values is given, every field is read as well.
std::vector<Cursor::Row> Cursor::seek(Dir dir, const Row* from, int n,
                                      std::vector<QVector<QVariant>>* values) {
    std::vector<Row> out;
    if (n <= 0)
        return out;
    const QStringList keys = orderFields();
    const bool back = dir == Dir::Backward;
    // Rows after (k1..km, rowid) in the order are those with an equal prefix k1..kj-1 and a
    // greater kj, deepest level first; each level is a range of the index. Nulls sort first,
    // so they are spelled out: "IS" matches a null like a value, and nothing sorts before one.
    struct Part {
        QStringList conds;
        QVariantList binds;
    };
    std::vector<Part> parts;
    // No starting row: a single part with no range condition, which runs from the very end in the
    // chosen direction.
    if (!from) {
        parts.push_back({});
    } else {
        auto prefix = [&](int j) {
            Part p;
            for (int i = 0; i < j; ++i) {
                p.conds << quoteIdent(keys[i]) + QStringLiteral(" IS ?");
                p.binds << from->key.value(i);
            }
            return p;
        };
        Part deepest = prefix(int(keys.size()));
        deepest.conds << (back ? QStringLiteral("rowid<?") : QStringLiteral("rowid>?"));
        deepest.binds << from->rowid;
        parts.push_back(deepest);
        for (int j = int(keys.size()) - 1; j >= 0; --j) {
            const QVariant v = from->key.value(j);
            const QString col = quoteIdent(keys[j]);
            // Going forward past a null key, every non-null value is greater, because nulls sort
            // first.
            if (!back) {
                Part p = prefix(j);
                if (v.isNull()) {
                    p.conds << col + QStringLiteral(" IS NOT NULL");
                } else {
                    p.conds << col + QStringLiteral(">?");
                    p.binds << v;
                }
                parts.push_back(p);
            } else if (!v.isNull()) {
                Part less = prefix(j);
                less.conds << col + QStringLiteral("<?");
                less.binds << v;
                parts.push_back(less);
                Part nulls = prefix(j);
                nulls.conds << col + QStringLiteral(" IS NULL");
                parts.push_back(nulls);
            }
        }
    }
    QString columns = keyColumns();
    if (values)
        for (const FieldDef& f : def_->fields) columns += QLatin1Char(',') + quoteIdent(f.name);
    // Index of the first field value in a row: after rowid and the key columns.
    const int firstValue = 1 + int(keys.size());
    const QString select = QStringLiteral("SELECT %1 FROM %2").arg(columns, quoteIdent(def_->name));
    for (const Part& p : parts) {
        // the key's range first: the index is sought by the first bound named, and a filter on
        // the same field ("Firma<>''") is then checked row by row
        QStringList conds = p.conds;
        if (useFilter())
            conds.append(QLatin1Char('(') + filterSql_.sql + QLatin1Char(')'));
        QString sql = select;
        if (!conds.isEmpty())
            sql += QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND "));
        sql += QStringLiteral(" ORDER BY ") + orderClause(back) + QStringLiteral(" LIMIT ?");
        Statement& st = cached(sql);
        st.rewind();
        int b = 1;
        for (const QVariant& v : p.binds) st.bind(b++, v);
        if (useFilter())
            for (const QVariant& v : filterSql_.binds) st.bind(b++, v);
        // The limit is the number still missing; after a first part gave 3 of 10 rows, the next
        // asks for 7.
        st.bind(b, qint64(n) - qint64(out.size()));
        while (st.step()) {
            out.push_back(rowFrom(st, firstValue - 1));
            if (values) {
                QVector<QVariant> row(def_->fields.size());
                for (int i = 0; i < row.size(); ++i)
                    row[i] = fromStore(def_->fields[i], st, firstValue + i);
                values->push_back(std::move(row));
            }
        }
        // Reset so that no statement stays running on the table between calls.
        st.reset();
        if (int(out.size()) >= n)
            break;
    }
    return out;
}

// A Row whose some is false counts as no row, so the walk starts from the beginning.
std::vector<Cursor::Row> Cursor::rowsAfter(const Row* from, int n) {
    requireOpen();
    settle();
    return seek(Dir::Forward, from && from->some ? from : nullptr, n);
}

std::vector<Cursor::Row> Cursor::rowsBefore(const Row* from, int n) {
    requireOpen();
    settle();
    return seek(Dir::Backward, from && from->some ? from : nullptr, n);
}

QVector<QVariant> Cursor::recordOf(qint64 rowid) {
    requireOpen();
    return readRow(rowid);
}

// Jumps by OFFSET, for a record number with no key to start from; SQLite steps over place rows to
// get there.
std::vector<Cursor::Row> Cursor::readAt(int place, int n) {
    std::vector<Row> out;
    if (place < 0 || n <= 0)
        return out;
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(keyColumns(), quoteIdent(def_->name));
    if (useFilter())
        sql += QStringLiteral(" WHERE ") + filterSql_.sql;
    sql += QStringLiteral(" ORDER BY ") + orderClause() + QStringLiteral(" LIMIT ? OFFSET ?");
    Statement& st = cached(sql);
    st.rewind();
    int b = 1;
    if (useFilter())
        for (const QVariant& v : filterSql_.binds) st.bind(b++, v);
    st.bind(b++, qint64(n));
    st.bind(b, qint64(place));
    while (st.step()) {
        out.push_back(rowFrom(st));
    }
    st.reset();
    return out;
}

// Gives the 0-based place of at in the view: the rows at or after it are counted and taken from
// the total. With 100 rows in view, of which 60 lie at or after at, its place is 40 and recNo is
// 41.
int Cursor::countBefore(const Row& at) {
    const QStringList keys = orderFields();
    auto count = [&](QStringList conds, const QVariantList& binds) {
        if (useFilter())
            conds.append(QLatin1Char('(') + filterSql_.sql + QLatin1Char(')'));
        Statement& st = cached(QStringLiteral("SELECT count(*) FROM %1 WHERE %2")
                                   .arg(quoteIdent(def_->name), conds.join(QStringLiteral(" AND "))));
        st.rewind();
        int b = 1;
        for (const QVariant& v : binds) st.bind(b++, v);
        if (useFilter())
            for (const QVariant& v : filterSql_.binds) st.bind(b++, v);
        const qint64 n = st.step() ? st.int64(0) : 0;
        st.reset();
        return n;
    };
    // The rows from this one on are counted and taken from the view's count: a range that
    // runs to the index's end is walked without comparing keys, while one that ends at the
    // row would compare every key on the way by Turkish rules.
    qint64 from = 0;
    // j equal to the key count counts rows with the same whole key and rowid>=, at included; each
    // lower j counts the rows that share the first j keys and are greater at key j. The parts are
    // disjoint, so their sum is every row from at on.
    for (int j = int(keys.size()); j >= 0; --j) {
        QStringList conds;
        QVariantList binds;
        for (int i = 0; i < j; ++i) {
            conds << quoteIdent(keys[i]) + QStringLiteral(" IS ?");
            binds << at.key.value(i);
        }
        if (j == keys.size()) {
            from += count(conds << QStringLiteral("rowid>=?"), binds << at.rowid);
            continue;
        }
        const QVariant v = at.key.value(j);
        const QString col = quoteIdent(keys[j]);
        if (v.isNull())
            from += count(conds << col + QStringLiteral(" IS NOT NULL"), binds);
        else
            from += count(conds << col + QStringLiteral(">?"), binds << v);
    }
    // recordCount counts the row being inserted, which is not stored yet, so it is taken off again
    // here.
    const int total = count_ >= 0 ? count_ : (recordCount() - (state_ == State::Insert ? 1 : 0));
    return std::max(0, total - int(from));
}

// Returns nothing when the row no longer exists or the filter now excludes it; otherwise it
// returns the row's current key.
std::optional<Cursor::Row> Cursor::rowInView(qint64 rowid) {
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE rowid=?")
                      .arg(keyColumns(), quoteIdent(def_->name));
    if (useFilter())
        sql += QStringLiteral(" AND (") + filterSql_.sql + QLatin1Char(')');
    Statement& st = cached(sql);
    st.rewind();
    st.bind(1, rowid);
    int b = 2;
    if (useFilter())
        for (const QVariant& v : filterSql_.binds) st.bind(b++, v);
    std::optional<Row> out;
    if (st.step())
        out = rowFrom(st);
    st.reset();
    return out;
}

// Values handed in by read-ahead save a read; with no row the buffer holds nulls and place_ is -1.
void Cursor::standOn(const std::optional<Row>& row, int place, QVector<QVariant>* values) {
    cur_ = row ? *row : Row{};
    place_ = row ? place : -1;
    if (values && row) {
        changed_.fill(false);
        buf_ = std::move(*values);
    } else {
        loadCurrent();
    }
    emit recordChanged();
}

// Moving to the row that is already current only updates the place and clears both ends, with no
// scroll events. With no row, both ends are set.
void Cursor::scrollTo(const std::optional<Row>& row, int place, QVector<QVariant>* values) {
    if (row && cur_.some && row->rowid == cur_.rowid) {
        if (place >= 0)
            place_ = place;
        setEnds(false, false);
        return;
    }
    fire(Event::BeforeScroll);
    standOn(row, place, values);
    setEnds(!row, !row);
    fire(Event::AfterScroll);
}

void Cursor::dropAhead() {
    ahead_.clear();
    aheadValues_.clear();
    aheadNext_ = 0;
    aheadAfter_ = 0;
}

// 0 turns read-ahead off; moveBy(1) then seeks a single row each time.
void Cursor::setReadAhead(int rows) {
    aheadRows_ = std::max(0, rows);
    dropAhead();
}

// A fetched batch is used only while the cursor still stands on the row that the last step reached
// (aheadAfter_); any other move in between invalidates it, and aheadRows_ rows after cur_ are
// fetched again. With 50 rows, one query serves 50 steps.
bool Cursor::stepAhead() {
    if (aheadNext_ >= ahead_.size() || aheadAfter_ != cur_.rowid) {
        dropAhead();
        ahead_ = seek(Dir::Forward, &cur_, aheadRows_, &aheadValues_);
    }
    if (ahead_.empty())
        return false;
    const size_t i = aheadNext_++;
    scrollTo(ahead_[i], place_ >= 0 ? place_ + 1 : -1, &aheadValues_[i]);
    aheadAfter_ = cur_.rowid;
    return true;
}

// Returns false for a row that is missing or outside the view; the pending edit has still been
// ended.
bool Cursor::goToRow(qint64 rowid) {
    requireOpen();
    endPendingEdit();
    settle();
    const std::optional<Row> row = rowInView(rowid);
    if (!row)
        return false;
    scrollTo(row, cur_.some && cur_.rowid == rowid ? place_ : -1);
    return true;
}

void Cursor::forgetView() {
    dropAhead();
    count_ = -1;
    place_ = -1;
    left_ = false;
    page_.clear();
    pageFirst_ = -1;
}

// Runs before any navigation once a post has moved the current record out of the view. The cursor
// is left with its place unknown.
void Cursor::settle() {
    if (!left_ || state_ != State::Browse)
        return;
    left_ = false;
    // a new record outside the view leaves the cursor where it stood; a changed one that
    // left it gives its place to the next record
    std::optional<Row> row;
    if (leftFrom_.some && leftFrom_.rowid != cur_.rowid)
        row = rowInView(leftFrom_.rowid);
    if (!row) {
        std::vector<Row> next = seek(Dir::Forward, &leftFrom_, 1);
        if (next.empty())
            next = seek(Dir::Backward, &leftFrom_, 1);
        if (!next.empty())
            row = next[0];
    }
    cur_ = row ? *row : Row{};
    place_ = -1;
    loadCurrent();
}

// readStmt_ reads every field in definition order, so column i of a read is field i. The cursor
// starts on the first row, at place 0, before the open events finish.
void Cursor::open() {
    if (isOpen())
        return;
    fire(Event::BeforeOpen);
    db_.checkTable(def_->name);
    QStringList cols;
    for (const FieldDef& f : def_->fields) cols << quoteIdent(f.name);
    readStmt_ =
        db_.connection().prepare(QStringLiteral("SELECT %1 FROM %2 WHERE rowid=?")
                                     .arg(cols.join(QLatin1Char(',')), quoteIdent(def_->name)));
    state_ = State::Browse;
    forgetView();
    const std::vector<Row> first = seek(Dir::Forward, nullptr, 1);
    standOn(first.empty() ? std::nullopt : std::optional<Row>(first[0]), 0);
    setEnds(true, first.empty());
    emit stateChanged();
    emit viewChanged();
    fire(Event::AfterOpen);
}

// A pending edit is cancelled, not posted.
void Cursor::close() {
    if (!isOpen())
        return;
    fire(Event::BeforeClose);
    if (isEditing())
        cancel();
    readStmt_ = Statement();
    locateStmt_ = Statement();
    insertStmt_ = Statement();
    statements_.clear();
    locateSql_.clear();
    forgetView();
    cur_ = Row{};
    buf_.fill(QVariant());
    setState(State::Inactive);
    emit viewChanged();
}

// A row deleted by another writer reads as empty; the buffer is then filled with nulls of the
// right size.
void Cursor::loadCurrent() {
    changed_.fill(false);
    buf_ = !cur_.some ? QVector<QVariant>() : readRow(cur_.rowid);
    if (buf_.isEmpty())
        buf_.resize(def_->fields.size());
}

// Returns an empty vector when the rowid no longer exists.
QVector<QVariant> Cursor::readRow(qint64 rowid) {
    QVector<QVariant> row;
    readStmt_.reset();
    readStmt_.bind(1, rowid);
    if (readStmt_.step()) {
        row.resize(def_->fields.size());
        for (int i = 0; i < def_->fields.size(); ++i)
            row[i] = fromStore(def_->fields[i], readStmt_, i);
    }
    readStmt_.reset();
    return row;
}

namespace {
// The number of keys fetched per grid page.
constexpr int kPageRows = 64;
}

// Takes a 1-based record number. A row inside the cached page is read directly. The row just past
// the page continues by key: with a page from 0 of 64 rows, recordAt(65) seeks 64 rows after the
// page's last row and makes it the page starting at 64. Any other jump reads by OFFSET.
QVector<QVariant> Cursor::recordAt(int recNo) {
    if (!isOpen() || recNo < 1)
        return {};
    settle();
    const int i = recNo - 1;
    const int inPage = i - pageFirst_;
    if (pageFirst_ >= 0 && inPage >= 0 && inPage < int(page_.size()))
        return readRow(page_[size_t(inPage)].rowid);
    // a grid reads page after page: the next one goes on from the last row's key
    std::vector<Row> rows = pageFirst_ >= 0 && !page_.empty() && inPage == int(page_.size())
                                ? seek(Dir::Forward, &page_.back(), kPageRows)
                                : readAt(i, kPageRows);
    page_ = std::move(rows);
    pageFirst_ = page_.empty() ? -1 : i;
    return page_.empty() ? QVector<QVariant>() : readRow(page_[0].rowid);
}

// The count is cached until the view is forgotten or a post or delete changes it; while inserting
// it includes the unsaved row.
int Cursor::recordCount() {
    if (!isOpen())
        return 0;
    settle();
    if (count_ < 0) {
        QString sql = QStringLiteral("SELECT count(*) FROM %1").arg(quoteIdent(def_->name));
        if (useFilter())
            sql += QStringLiteral(" WHERE ") + filterSql_.sql;
        Statement& st = cached(sql);
        st.rewind();
        if (useFilter())
            for (int i = 0; i < filterSql_.binds.size(); ++i) st.bind(i + 1, filterSql_.binds[i]);
        count_ = st.step() ? int(st.int64(0)) : 0;
        st.reset();
    }
    return count_ + (state_ == State::Insert ? 1 : 0);
}

// The place is counted only when first asked for and is then cached in place_.
int Cursor::recNo() {
    if (!isOpen())
        return 0;
    settle();
    if (!cur_.some)
        return 0;
    if (place_ < 0)
        place_ = countBefore(cur_);
    return place_ + 1;
}

// When the count is unknown, a one-row seek answers without counting the table.
bool Cursor::isEmpty() {
    if (!isOpen())
        return true;
    settle();
    if (state_ == State::Insert || cur_.some)
        return false;
    if (count_ >= 0)
        return count_ == 0;
    return seek(Dir::Forward, nullptr, 1).empty();
}

// Picks the cheapest way to record n: the first row for n<=1, the cached page, stepping from the
// current row when it lies nearer than the start, or else OFFSET. A number beyond the end goes to
// the last row. With place_ 100 and n=104 it seeks 3 rows forward from the current key and lands
// on place 103.
void Cursor::setRecNo(int n) {
    requireOpen();
    endPendingEdit();
    settle();
    std::optional<Row> target;
    int place = -1;
    const int i = n - 1;
    const int inPage = i - pageFirst_;
    auto lastRow = [&] {
        const std::vector<Row> end = seek(Dir::Backward, nullptr, 1);
        if (!end.empty()) {
            target = end[0];
            place = count_ >= 0 ? count_ - 1 : -1;
        }
    };
    if (i <= 0) {
        const std::vector<Row> first = seek(Dir::Forward, nullptr, 1);
        if (!first.empty()) {
            target = first[0];
            place = 0;
        }
    } else if (pageFirst_ >= 0 && inPage >= 0 && inPage < int(page_.size())) {
        target = page_[size_t(inPage)];
        place = i;
    } else if (place_ >= 0 && cur_.some && std::abs(i - place_) <= i) {
        // nearer to the current row than to the start: step from its key
        const int d = i - place_;
        target = cur_;
        place = place_;
        if (d != 0) {
            const std::vector<Row> rows = seek(d > 0 ? Dir::Forward : Dir::Backward, &cur_, std::abs(d));
            if (!rows.empty()) {
                target = rows.back();
                // When fewer rows were found than asked for, the place counts only the rows
                // actually stepped over.
                place = place_ + (d > 0 ? 1 : -1) * int(rows.size());
            }
        }
    } else {
        const std::vector<Row> rows = readAt(i, 1);
        if (!rows.empty()) {
            target = rows[0];
            place = i;
        } else {
            lastRow();
        }
    }
    scrollTo(target, place);
}

// The place of the last row is known only when the count is cached.
void Cursor::last() {
    requireOpen();
    endPendingEdit();
    settle();
    const std::vector<Row> end = seek(Dir::Backward, nullptr, 1);
    scrollTo(end.empty() ? std::nullopt : std::optional<Row>(end[0]),
             count_ >= 0 ? count_ - 1 : -1);
}

// With no current row, any n goes to the first row. A step of 1 while browsing with read-ahead
// uses the fetched batch. When fewer than |n| rows exist, the cursor stops on the last one found
// and sets bof for a backward move or eof for a forward one.
void Cursor::moveBy(int n) {
    if (!isOpen()) {
        setEnds(true, true);
        return;
    }
    endPendingEdit();
    settle();
    if (!cur_.some) {
        const std::vector<Row> first = seek(Dir::Forward, nullptr, 1);
        if (first.empty()) {
            setEnds(true, true);
            return;
        }
        scrollTo(first[0], 0);
        return;
    }
    if (n == 0) {
        setEnds(false, false);
        return;
    }
    if (n == 1 && aheadRows_ > 0 && state_ == State::Browse) {
        if (!stepAhead())
            setEnds(false, true);
        return;
    }
    const int k = std::abs(n);
    const std::vector<Row> rows = seek(n > 0 ? Dir::Forward : Dir::Backward, &cur_, k);
    if (!rows.empty())
        scrollTo(rows.back(), place_ >= 0 ? place_ + (n > 0 ? 1 : -1) * int(rows.size()) : -1);
    else
        setEnds(false, false);
    if (int(rows.size()) < k)
        setEnds(n < 0, n > 0);
}

QVariant Cursor::value(int field) const {
    if (field < 0 || field >= buf_.size())
        return QVariant();
    return buf_[field];
}

// The value is first coerced to the field's type. The null check keeps apart a null and a non-null
// value that compare equal, so only a real change marks the field and emits fieldChanged.
void Cursor::setValue(int field, const QVariant& v) {
    if (!isEditing())
        throw Error(Error::Code::State,
                    QString::fromUtf8("Kayıt değiştirilmiyor: önce Ekle veya Değiş'e basın."));
    if (field < 0 || field >= buf_.size())
        throw Error(Error::Code::NoField, QString::fromUtf8("Böyle bir alan yok."));
    const QVariant c = coerce(def_->fields[field], v);
    if (c == buf_[field] && c.isNull() == buf_[field].isNull())
        return;
    buf_[field] = c;
    changed_[field] = true;
    emit fieldChanged(field);
}

bool Cursor::isModified() const {
    return isEditing() && std::find(changed_.begin(), changed_.end(), true) != changed_.end();
}

// cur_ is left on the browsed record, so cancel reloads it. Fields with a defaultValue start with
// it and every other field starts null; no field counts as changed yet.
void Cursor::append() {
    requireOpen();
    endPendingEdit();
    fire(Event::BeforeInsert);
    orig_ = buf_;
    buf_.fill(QVariant());
    changed_.fill(false);
    for (int i = 0; i < def_->fields.size(); ++i)
        if (def_->fields[i].defaultValue.isValid())
            buf_[i] = def_->fields[i].defaultValue;
    setState(State::Insert);
    emit recordChanged();
    fire(Event::AfterInsert);
}

// With no current record, edit becomes append. The stored values are read again so that changes
// made elsewhere are not overwritten.
void Cursor::edit() {
    requireOpen();
    if (isEditing())
        return;
    settle();
    if (!cur_.some) {
        append();
        return;
    }
    fire(Event::BeforeEdit);
    loadCurrent();  // the latest stored values
    orig_ = buf_;
    setState(State::Edit);
    fire(Event::AfterEdit);
}

// Writes an insert or an update inside its own transaction, then finds where the record now stands
// in the view. An insert takes the next counter value for an empty auto-increment field; an update
// writes only the changed fields.
void Cursor::post() {
    requireOpen();
    if (!isEditing())
        return;
    fire(Event::BeforePost);  // a handler may throw; the record stays in editing
    Connection& c = db_.connection();
    const bool inserting = state_ == State::Insert;
    // the counter and the row are stored together or not at all; a bulk run inside the
    // caller's transaction leaves that to the caller
    std::optional<Transaction> tx;
    // The only case with no transaction of its own: a bulk insert inside a transaction the caller
    // has already opened.
    if (!(inserting && bulk_ && c.inTransaction()))
        tx.emplace(c);
    qint64 newRowid = cur_.rowid;
    QVariant postedKey;
    if (state_ == State::Insert) {
        const int ai = def_->autoIncField();
        QVariant key;
        if (ai >= 0) {
            if (buf_[ai].isNull()) {
                key = db_.nextCounter(def_->name);
            } else {
                key = buf_[ai];
                // a bulk run inside the caller's transaction: the caller moves the counter
                // past the keys it gives, once, before it commits
                if (tx)
                    db_.raiseCounter(def_->name, key.toLongLong());
            }
            // The key as the record shows it, set back into the buffer in bulk mode.
            postedKey = QVariant(int(key.toLongLong()));
        }
        // The insert statement is prepared once and kept until close.
        if (!insertStmt_.valid()) {
            QStringList cols, marks;
            for (const FieldDef& f : def_->fields) {
                cols << quoteIdent(f.name);
                marks << QStringLiteral("?");
            }
            insertStmt_ = c.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                        .arg(quoteIdent(def_->name), cols.join(QLatin1Char(',')),
                                             marks.join(QLatin1Char(','))));
        }
        Statement& st = insertStmt_;
        st.rewind();  // every value is bound below
        for (int i = 0; i < buf_.size(); ++i) st.bind(i + 1, i == ai ? key : buf_[i]);
        st.exec();
        st.reset();  // no statement is left running on the table, and no text held
        newRowid = c.lastInsertRowid();
    } else {
        QStringList sets;
        QVariantList vals;
        for (int i = 0; i < def_->fields.size(); ++i) {
            if (!changed_[i])
                continue;
            sets << quoteIdent(def_->fields[i].name) + QStringLiteral("=?");
            vals << buf_[i];
        }
        if (!sets.isEmpty()) {
            // Prepared anew on each post, because the list of changed fields differs from post to
            // post.
            Statement st = c.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?")
                                         .arg(quoteIdent(def_->name), sets.join(QLatin1Char(','))));
            int n = 1;
            for (const QVariant& v : vals) st.bind(n++, v);
            st.bind(n, cur_.rowid);
            st.exec();
            // an auto-increment key changed by hand moves the counter along
            const int ai = def_->autoIncField();
            if (ai >= 0 && changed_[ai] && !buf_[ai].isNull())
                db_.raiseCounter(def_->name, buf_[ai].toLongLong());
            // the key of a table whose row id is its key may have changed
            if (ai >= 0 && changed_[ai] && def_->primary.size() == 1 &&
                def_->primary[0] == def_->fields[ai].name)
                newRowid = buf_[ai].toLongLong();
        }
    }
    if (tx)
        tx->commit();
    const Row before = cur_;
    dropAhead();
    page_.clear();
    pageFirst_ = -1;
    place_ = -1;
    // A bulk insert skips the read-back: the key is built from the buffer, and the count becomes
    // unknown.
    if (inserting && bulk_) {
        // the stored values are the posted ones; only the key is new
        const int ai = def_->autoIncField();
        if (ai >= 0)
            buf_[ai] = postedKey;
        changed_.fill(false);
        cur_.some = true;
        cur_.rowid = newRowid;
        cur_.key.clear();
        for (const QString& f : orderFields()) cur_.key << buf_.value(def_->fieldIndex(f));
        count_ = -1;
    } else {
        // one look-up by row id tells the record's new key and whether it is still in view
        const std::optional<Row> row = rowInView(newRowid);
        if (row) {
            cur_ = *row;
            if (inserting && count_ >= 0)
                ++count_;
        } else {
            // The filter is switched off for a moment so the record's new key can be read even
            // though it left the view. A row that is gone altogether gets an empty key.
            const bool wasFiltered = filtered_;
            filtered_ = false;
            cur_ = rowInView(newRowid).value_or(Row{true, newRowid, {}});
            filtered_ = wasFiltered;
            // An edited record that left the view lowers the count; an insert that never entered
            // it leaves the count as it was.
            if (!inserting && count_ >= 0)
                --count_;
            left_ = true;
            leftFrom_ = before;
        }
        loadCurrent();
    }
    setState(State::Browse);
    emit recordChanged();
    fire(Event::AfterPost);
}

// After an append, loadCurrent reloads the record that was current before it.
void Cursor::cancel() {
    if (!isEditing())
        return;
    fire(Event::BeforeCancel);
    setState(State::Browse);
    loadCurrent();
    emit recordChanged();
    fire(Event::AfterCancel);
}

// In Insert state it only drops the unsaved record. In Edit state the changes are dropped and the
// stored row is then deleted. It throws when there is no current record.
void Cursor::remove() {
    requireOpen();
    if (state_ == State::Insert) {
        cancel();
        return;
    }
    if (state_ == State::Edit)
        cancel();
    settle();
    if (!cur_.some)
        throw Error(Error::Code::State, QString::fromUtf8("Silinecek kayıt yok."));
    fire(Event::BeforeDelete);
    {
        Statement st = db_.connection().prepare(
            QStringLiteral("DELETE FROM %1 WHERE rowid=?").arg(quoteIdent(def_->name)));
        st.bind(1, cur_.rowid);
        st.exec();
    }
    const Row gone = cur_;
    const int place = place_;
    if (count_ >= 0)
        --count_;
    dropAhead();
    page_.clear();
    pageFirst_ = -1;
    // the next record takes the deleted one's place; at the end, the one before it
    std::vector<Row> next = seek(Dir::Forward, &gone, 1);
    if (!next.empty()) {
        standOn(next[0], place);
    } else {
        next = seek(Dir::Backward, &gone, 1);
        standOn(next.empty() ? std::nullopt : std::optional<Row>(next[0]),
                place > 0 ? place - 1 : -1);
    }
    // Both ends are set only when no row is left in the view.
    setEnds(next.empty(), next.empty());
    emit viewChanged();
    fire(Event::AfterDelete);
}

// Finds the first row, in the view's order, whose fields all match, and stands on it with its
// place unknown. A null value, or an empty one for a non-text field, matches IS NULL. Text is
// compared through coalesce, so an empty text also finds a null. partialKey matches a prefix, so
// "Ay" finds "Ayşe". When nothing matches it returns false and leaves the cursor and any pending
// edit as they were.
bool Cursor::locate(const QStringList& fields, const QVariantList& values, LocateOptions o) {
    requireOpen();
    if (fields.size() != values.size() || fields.isEmpty())
        throw Error(Error::Code::State,
                    QString::fromUtf8("Arama alanları ve değerleri uyuşmuyor."));
    QStringList conds;
    QVariantList binds;
    if (filtered_ && !filterSql_.sql.isEmpty()) {
        conds << filterSql_.sql;
        binds << filterSql_.binds;
    }
    for (int i = 0; i < fields.size(); ++i) {
        const int fi = def_->fieldIndex(fields[i]);
        if (fi < 0)
            throw Error(Error::Code::NoField,
                        QString::fromUtf8("%1 adlı alan yok.").arg(fields[i]));
        const FieldDef& f = def_->fields[fi];
        const QString col = quoteIdent(f.name);
        const QVariant v = values[i];
        if (v.isNull() || (f.type != FieldType::Text && v.toString().isEmpty())) {
            conds << col + QStringLiteral(" IS NULL");
            continue;
        }
        if (f.type == FieldType::Text) {
            QString s = v.toString();
            QString lhs = QStringLiteral("coalesce(%1,'')").arg(col);
            if (o.caseInsensitive) {
                lhs = QStringLiteral("TR_LOWER(%1)").arg(lhs);
                s = turkishLower(s);
            }
            if (o.partialKey) {
                conds << QStringLiteral("substr(%1,1,%2)=?").arg(lhs).arg(s.size());
            } else {
                conds << lhs + QStringLiteral("=?");
            }
            binds << s;
        } else {
            conds << col + QStringLiteral("=?");
            QVariant c = coerce(f, v);
            // Dates are bound as ISO text, the form that fromStore reads back.
            if (c.typeId() == QMetaType::QDate)
                c = c.toDate().toString(Qt::ISODate);
            binds << c;
        }
    }
    // the look-up of one card after another keeps its statement
    const QString sql =
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4 LIMIT 1")
            .arg(keyColumns(), quoteIdent(def_->name), conds.join(QStringLiteral(" AND ")), orderClause());
    // The old statement is released before the new one is prepared.
    if (sql != locateSql_ || !locateStmt_.valid()) {
        locateStmt_ = Statement();
        locateSql_.clear();
        locateStmt_ = db_.connection().prepare(sql);
        locateSql_ = sql;
    }
    Statement& st = locateStmt_;
    st.reset();
    for (int i = 0; i < binds.size(); ++i) st.bind(i + 1, binds[i]);
    std::optional<Row> found;
    if (st.step())
        found = rowFrom(st);
    st.reset();
    if (!found)
        return false;
    endPendingEdit();
    settle();
    fire(Event::BeforeScroll);
    standOn(found, -1);
    setEnds(false, false);
    fire(Event::AfterScroll);
    return true;
}

// The view's caches are dropped and the count and places are recounted on demand.
void Cursor::refresh() {
    requireOpen();
    endPendingEdit();
    settle();
    // other writers may have changed anything: the record stays when it is still in view,
    // else the next one takes its place
    const Row was = cur_;
    forgetView();
    std::optional<Row> row = was.some ? rowInView(was.rowid) : std::nullopt;
    if (!row) {
        std::vector<Row> near = seek(Dir::Forward, was.some ? &was : nullptr, 1);
        if (near.empty() && was.some)
            near = seek(Dir::Backward, &was, 1);
        if (!near.empty())
            row = near[0];
    }
    cur_ = row ? *row : Row{};
    loadCurrent();
    emit viewChanged();
    emit recordChanged();
}

}  // namespace data
