/*
 * Keeps rows_ as a sliding window of row keys in the cursor's order; atStart_ and atEnd_ tell
 * whether the window reaches the view's ends. centre, toStart and toEnd replace the window with a
 * model reset. fetchBefore prepends block_ rows and fetchMore appends them, both as row inserts.
 * Field values are read per row id only when data asks for them, and are cached in records_ until
 * the next reset.
 */
#include "controls/windowmodel.h"

#include <algorithm>

namespace controls {

WindowModel::WindowModel(QObject* parent) : QAbstractListModel(parent) {}

void WindowModel::setCursor(data::Cursor* cursor, const QString& field) {
    beginResetModel();
    cursor_ = cursor;
    // An unknown field gives -1, for which data returns null values.
    field_ = cursor ? cursor->fieldIndex(field) : -1;
    rows_.clear();
    records_.clear();
    atStart_ = atEnd_ = true;
    endResetModel();
}

void WindowModel::reset(std::vector<data::Cursor::Row> rows, bool atStart, bool atEnd) {
    beginResetModel();
    rows_ = std::move(rows);
    records_.clear();
    atStart_ = atStart;
    atEnd_ = atEnd;
    endResetModel();
}

int WindowModel::centre() {
    if (!cursor_ || !cursor_->isOpen()) {
        reset({}, true, true);
        return -1;
    }
    const data::Cursor::Row at = cursor_->currentKey();
    // When the cursor stands on no row, the window is the view's start.
    if (!at.some) {
        toStart();
        return rows_.empty() ? -1 : 0;
    }
    std::vector<data::Cursor::Row> before = cursor_->rowsBefore(&at, block_);
    std::vector<data::Cursor::Row> after = cursor_->rowsAfter(&at, block_);
    // A side that returns fewer rows than asked has reached its end. With block_ 16 and 5 rows
    // before, atStart is true and the current row sits at place 5.
    const bool start = int(before.size()) < block_;
    const bool end = int(after.size()) < block_;
    const int place = int(before.size());
    // The earlier rows are reversed into the cursor's order before the current row and the later
    // rows are appended.
    std::reverse(before.begin(), before.end());
    before.push_back(at);
    before.insert(before.end(), after.begin(), after.end());
    reset(std::move(before), start, end);
    return place;
}

void WindowModel::toStart() {
    if (!cursor_ || !cursor_->isOpen())
        return reset({}, true, true);
    // Two blocks are read, as many rows as a centred window holds on both sides together.
    std::vector<data::Cursor::Row> rows = cursor_->rowsAfter(nullptr, 2 * block_);
    const bool end = int(rows.size()) < 2 * block_;
    reset(std::move(rows), true, end);
}

void WindowModel::toEnd() {
    if (!cursor_ || !cursor_->isOpen())
        return reset({}, true, true);
    std::vector<data::Cursor::Row> rows = cursor_->rowsBefore(nullptr, 2 * block_);
    const bool start = int(rows.size()) < 2 * block_;
    std::reverse(rows.begin(), rows.end());
    reset(std::move(rows), start, true);
}

int WindowModel::fetchBefore() {
    if (atStart_ || rows_.empty() || !cursor_ || !cursor_->isOpen())
        return 0;
    std::vector<data::Cursor::Row> more = cursor_->rowsBefore(&rows_.front(), block_);
    // atStart_ is set even when nothing came, so an empty answer stops further reads before the
    // window.
    atStart_ = int(more.size()) < block_;
    if (more.empty())
        return 0;
    std::reverse(more.begin(), more.end());
    // A front insert lets attached views shift their current and selected rows by the count
    // returned.
    beginInsertRows({}, 0, int(more.size()) - 1);
    rows_.insert(rows_.begin(), more.begin(), more.end());
    endInsertRows();
    return int(more.size());
}

bool WindowModel::canFetchMore(const QModelIndex& parent) const {
    // Only a non-empty window is extended; an empty one is filled by centre, toStart or toEnd.
    return !parent.isValid() && !atEnd_ && !rows_.empty() && cursor_ && cursor_->isOpen();
}

void WindowModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent))
        return;
    std::vector<data::Cursor::Row> more = cursor_->rowsAfter(&rows_.back(), block_);
    atEnd_ = int(more.size()) < block_;
    if (more.empty())
        return;
    const int first = int(rows_.size());
    beginInsertRows({}, first, first + int(more.size()) - 1);
    rows_.insert(rows_.end(), more.begin(), more.end());
    endInsertRows();
}

QVector<QVariant> WindowModel::record(int row) const {
    if (row < 0 || row >= int(rows_.size()) || !cursor_ || !cursor_->isOpen())
        return {};
    // Records are cached by row id rather than place, so cached entries stay right when
    // fetchBefore shifts the places.
    const qint64 id = rows_[size_t(row)].rowid;
    auto it = records_.constFind(id);
    if (it != records_.constEnd())
        return *it;
    QVector<QVariant> rec = cursor_->recordOf(id);
    records_.insert(id, rec);
    return rec;
}

int WindowModel::rowOf(qint64 rowid) const {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].rowid == rowid)
            return int(i);
    return -1;
}

int WindowModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant WindowModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const QVector<QVariant> rec = record(index.row());
    return field_ >= 0 && field_ < rec.size() ? rec[field_] : QVariant();
}

}  // namespace controls
