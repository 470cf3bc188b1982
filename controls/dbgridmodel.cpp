/*
 * Presents a data set's records as a Qt table model. Rows are read lazily, a block at a time, into
 * a cache, while the current row is always read live from the data set. setDataSet connects the
 * data set's view, state, record, field and destroy signals to a full rebuild, to currentMoved, or
 * to dataChanged signals for single cells. Each rebuild resets the model and recomputes the
 * column-to-field map and the row count. While following_ is off, the model has no rows and the
 * handlers return early. Edits go through setData, which parses the text before putting the record
 * into edit.
 */
#include "controls/dbgridmodel.h"

#include "controls/fieldtext.h"
#include "dialogs/service.h"

namespace controls {
namespace {
// Rows fetched per read. readBlock starts at a multiple of this, so a miss on row 130 reads rows
// 128 to 191.
constexpr int kBlock = 64;
// Once the cache holds more rows than this, readBlock empties it before reading, which bounds its
// size.
constexpr int kCacheRows = 2048;
}  // namespace

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

void DataSetModel::setDataSet(data::DataSet* set) {
    // Drops the links to any previous data set so that its signals no longer reach this model.
    for (const auto& c : links_) disconnect(c);
    links_.clear();
    set_ = set;
    if (set) {
        links_ << connect(set, &data::DataSet::viewChanged, this, &DataSetModel::reload);
        links_ << connect(set, &data::DataSet::stateChanged, this, [this] {
            if (!following_)
                return;
            // Rows read before an edit stay good while it lasts (an open cell editor too);
            // a post may reorder them, an insert adds a row.
            if (set_ && set_->state() == data::State::Edit && set_->recordCount() == rows_) {
                // An edit that keeps the record count touches only the current row, so only its
                // cells and row header are repainted; no reset closes an open cell editor.
                const int r = currentRow();
                if (r >= 0 && !columns_.isEmpty()) {
                    emit dataChanged(index(r, 0), index(r, int(columns_.size()) - 1));
                    emit headerDataChanged(Qt::Vertical, r, r);
                }
                return;
            }
            // Any other state change gets a full reset; the cache survives it only while the data
            // set is still editing.
            rebuild(set_ && set_->isEditing());
        });
        links_ << connect(set, &data::DataSet::recordChanged, this, &DataSetModel::currentMoved);
        links_ << connect(set, &data::DataSet::fieldChanged, this, [this](int field) {
            if (!following_)
                return;
            // Several columns may show the same field, so each matching cell of the current row is
            // refreshed.
            const int r = currentRow();
            for (int c = 0; c < fields_.size(); ++c)
                if (fields_[c] == field && r >= 0)
                    emit dataChanged(index(r, c), index(r, c));
        });
        links_ << connect(set, &QObject::destroyed, this, &DataSetModel::reload);
    }
    rebuild();
}

void DataSetModel::setColumns(const QVector<Column>& columns) {
    columns_ = columns;
    ownColumns_ = !columns.isEmpty();
    rebuild();
}

// Unless the grid gave its own columns, one column is generated per field. Each column's field
// index is looked up by name, and is -1 when the field is missing.
void DataSetModel::rebuild(bool keepCache) {
    beginResetModel();
    if (!ownColumns_)
        columns_.clear();
    if (!ownColumns_ && set_)
        for (int i = 0; i < set_->fieldCount(); ++i) {
            Column c;
            c.fieldName = set_->fieldName(i);
            columns_ << c;
        }
    fields_.clear();
    for (const Column& c : columns_) fields_ << (set_ ? set_->fieldIndex(c.fieldName) : -1);
    if (!keepCache)
        cache_.clear();
    // No rows are reported unless the model follows an open data set.
    rows_ = following_ && set_ && set_->isOpen() ? set_->recordCount() : 0;
    // Remembered so that currentMoved can repaint the row being left.
    lastCurrent_ = following_ ? currentRow() : -1;
    endResetModel();
}

int DataSetModel::fieldOf(int column) const {
    // An out-of-range column yields -1, like a column without a field.
    return fields_.value(column, -1);
}

const data::FieldDef* DataSetModel::fieldDefOf(int column) const {
    const int f = fieldOf(column);
    return f >= 0 && set_ ? set_->fieldDef(f) : nullptr;
}

int DataSetModel::currentRow() const {
    if (!set_ || !set_->isOpen())
        return -1;
    // In Insert state the new record is shown as the last row. Otherwise recNo is 1-based, so
    // record 1 is row 0.
    if (set_->state() == data::State::Insert)
        return set_->recordCount() - 1;
    return set_->recNo() - 1;
}

void DataSetModel::reload() {
    if (following_)
        rebuild();
}

void DataSetModel::setFollowing(bool on) {
    if (following_ == on)
        return;
    following_ = on;
    rebuild();
}

void DataSetModel::currentMoved() {
    if (!set_ || !following_)
        return;
    // A changed record count means records were added or removed, so everything is re-read instead
    // of repainting two rows.
    if ((set_->isOpen() ? set_->recordCount() : 0) != rows_) {
        reload();
        return;
    }
    const int now = currentRow();
    // the record stood on may have been written: read it again when it is shown
    cache_.remove(now);
    cache_.remove(lastCurrent_);
    const int last = columnCount() - 1;
    // Both the row that was left and the row that was reached are repainted; -1 or an out-of-range
    // row is skipped.
    for (int r : {lastCurrent_, now})
        if (r >= 0 && r < rows_ && last >= 0) {
            emit dataChanged(index(r, 0), index(r, last));
            emit headerDataChanged(Qt::Vertical, r, r);
        }
    lastCurrent_ = now;
}

int DataSetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int DataSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

void DataSetModel::readBlock(int first) const {
    if (!set_ || !set_->isOpen())
        return;
    if (cache_.size() > kCacheRows)
        cache_.clear();
    const int count = set_->recordCount();
    try {
        // recordAt is 1-based, and the loop stops at the record count. A throwing read shows the
        // error and keeps the rows already cached. Empty results are not cached, so row() returns
        // empty for them.
        for (int r = first; r < qMin(first + kBlock, count); ++r) {
            QVector<QVariant> values = set_->recordAt(r + 1);
            if (!values.isEmpty())
                cache_.insert(r, values);
        }
    } catch (const std::exception& e) {
        dialogs::showException(e);
    }
}

QVector<QVariant> DataSetModel::row(int r) const {
    if (!set_ || r < 0 || r >= rows_)
        return {};
    // The current row comes from the data set's live values, so typed changes show before they are
    // posted.
    if (r == currentRow()) {
        QVector<QVariant> values(set_->fieldCount());
        for (int f = 0; f < values.size(); ++f) values[f] = set_->value(f);
        return values;
    }
    auto it = cache_.constFind(r);
    if (it == cache_.constEnd()) {
        // The block containing r is read on a miss. For example, r = 70 reads from row 64.
        readBlock(r - r % kBlock);
        it = cache_.constFind(r);
        if (it == cache_.constEnd())
            return {};
    }
    return *it;
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) {
        if (role == Qt::TextAlignmentRole && isNumberField(fieldDefOf(index.column())))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    const int f = fieldOf(index.column());
    if (f < 0)
        return {};
    const QVector<QVariant> values = row(index.row());
    const data::FieldDef* def = fieldDefOf(index.column());
    const QVariant v = values.value(f);
    if (role == Qt::EditRole && isNumberField(def) && !v.isNull()) {
        // the editor gets the bare number: no grouping, no trailing zeros
        QLocale plain = locale_;
        plain.setNumberOptions(QLocale::OmitGroupSeparator);
        // The shortest text that reads back as the same double, for example 1234.5 instead of
        // 1234.50.
        return plain.toString(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    // Display text, and edit text for non-number fields, come from fieldText with the model's
    // locale.
    return fieldText(def, v, locale_);
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only the current record accepts values, because only it is read live.
    if (role != Qt::EditRole || !set_ || index.row() != currentRow())
        return false;
    const int f = fieldOf(index.column());
    if (f < 0)
        return false;
    const QString text = value.toString();
    // an editor closed without a change leaves the record as it was
    if (text == data(index, Qt::EditRole).toString())
        return true;
    try {
        // fieldValue runs before edit(), so text that fails to parse throws before the record
        // enters Edit state. The error is shown and false is returned.
        const QVariant v = fieldValue(fieldDefOf(index.column()), text, locale_);
        // Edit is entered lazily, on the first real change.
        if (!set_->isEditing())
            set_->edit();
        set_->setValue(f, v);
    } catch (const std::exception& e) {
        dialogs::showException(e);
        return false;
    }
    return true;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section < columns_.size())
        return columns_[section].caption();
    return {};
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every valid cell reports itself editable; Column::readOnly is not consulted here.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

}  // namespace controls
