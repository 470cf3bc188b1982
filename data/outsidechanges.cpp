#include "data/outsidechanges.h"

#include "data/database.h"
#include "data/dataset.h"

namespace data {

OutsideChanges::OutsideChanges(Database& db, QObject* parent) : QObject(parent), db_(db) {
    seen_ = counter();
}

qint64 OutsideChanges::counter() {
    Statement st = db_.connection().prepare(QStringLiteral("PRAGMA data_version"));
    return st.step() ? st.int64(0) : 0;
}

bool OutsideChanges::check() {
    if (db_.connection().inTransaction())
        return false;
    const qint64 now = counter();
    if (now != seen_) {
        seen_ = now;
        pending_ = true;
    }
    if (!pending_)
        return false;
    refreshAll();
    return true;
}

void OutsideChanges::refreshAll() {
    pending_ = false;
    const QVector<DataSet*> sets = DataSet::all();
    for (DataSet* set : sets) {
        // a refresh runs the windows' handlers, which may end other data sets
        if (!DataSet::all().contains(set))
            continue;
        if (set->store() != &db_ || !set->isOpen())
            continue;
        if (set->isEditing()) {
            pending_ = true;
            continue;
        }
        try {
            set->refresh();
        } catch (const Error&) {
            // busy with another program's write: read at the next check
            pending_ = true;
        }
    }
    emit refreshed();
}

}  // namespace data
