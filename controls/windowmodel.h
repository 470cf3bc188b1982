#pragma once

#include "data/cursor.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <vector>

namespace controls {

/// One field of a cursor's view as a list that holds only a window of rows: those around the
/// row it is centred on, read by key in the cursor's order. Scrolling past either end of the
/// window reads the next rows on demand; Home and End read the window at the view's start or
/// end. Nothing counts the view or works out a record number, so a list over a million rows
/// opens as quickly as one over a hundred.
class WindowModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit WindowModel(QObject* parent = nullptr);

    void setCursor(data::Cursor* cursor, const QString& field);
    data::Cursor* cursor() const { return cursor_; }
    /// Rows read at a time on either side (16 unless set: twice what a drop-down list shows).
    void setBlock(int rows) { block_ = std::max(1, rows); }

    /// Reads the window around the cursor's current row (the view's start when it stands on
    /// none); returns that row's place in the window, -1 for an empty view.
    int centre();
    /// The window at the view's first rows; at its last rows.
    void toStart();
    void toEnd();
    /// Reads the rows before the window's first one; returns how many came.
    int fetchBefore();
    bool atStart() const { return atStart_; }
    bool atEnd() const { return atEnd_; }

    /// Every field of the row at this place, empty when the row is gone meanwhile.
    QVector<QVariant> record(int row) const;
    /// The place of the row with this row id in the window, -1 when outside it.
    int rowOf(qint64 rowid) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    void reset(std::vector<data::Cursor::Row> rows, bool atStart, bool atEnd);

    QPointer<data::Cursor> cursor_;
    int field_ = -1;
    int block_ = 16;
    std::vector<data::Cursor::Row> rows_;
    bool atStart_ = true;
    bool atEnd_ = true;
    mutable QHash<qint64, QVector<QVariant>> records_;
};

}  // namespace controls
