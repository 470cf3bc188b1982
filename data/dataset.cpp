/*
 * Gives every data set its shared behaviour. A process-wide list records the sets that exist,
 * under a mutex. Relative moves are built on the subclass's recNo and setRecNo, fields can be read
 * and set by name, and the editing operations throw a State error unless a subclass overrides
 * them. Each event keeps a list of handlers held through shared pointers, so fire can keep a
 * handler alive while handlers are added or removed from inside it. A removal during a fire only
 * empties the slot, and the outermost fire to finish compacts the lists.
 */
#include "data/dataset.h"

#include <QMutex>
#include <algorithm>

namespace data {

namespace {
// data sets are made and ended on the window thread, but an import's reader may make one on
// its own thread: the list is guarded
QMutex setsLock;
// A function-local static, so the list exists before the first data set registers itself.
QVector<DataSet*>& liveSets() {
    static QVector<DataSet*> sets;
    return sets;
}
}  // namespace

DataSet::DataSet(QObject* parent) : QObject(parent) {
    const QMutexLocker lock(&setsLock);
    liveSets().append(this);
}

DataSet::~DataSet() {
    const QMutexLocker lock(&setsLock);
    liveSets().removeOne(this);
}

QVector<DataSet*> DataSet::all() {
    const QMutexLocker lock(&setsLock);
    // Returns a copy taken under the lock, so callers can walk it while sets are made or ended on
    // another thread; a set in the copy may end afterwards.
    return liveSets();
}

void DataSet::next() {
    moveBy(1);
}
void DataSet::prior() {
    moveBy(-1);
}

// Example with 5 records at record 4: moveBy(3) targets 7, stops at 5 and sets eof. At record 2,
// moveBy(-4) targets -2, stops at 1 and sets bof. A move that stays inside the view leaves both
// ends as setRecNo left them.
void DataSet::moveBy(int n) {
    const int count = recordCount();
    if (count == 0) {
        // An empty view is at both ends at once.
        setEnds(true, true);
        return;
    }
    const int target = recNo() + n;
    if (target > count) {
        setRecNo(count);
        setEnds(false, true);
    } else if (target < 1) {
        setRecNo(1);
        setEnds(true, false);
    } else {
        setRecNo(target);
    }
}

QStringList DataSet::fieldNames() const {
    QStringList out;
    for (int i = 0; i < fieldCount(); ++i) out << fieldName(i);
    return out;
}

QVariant DataSet::value(const QString& name) const {
    const int i = fieldIndex(name);
    if (i < 0)
        throw Error(Error::Code::NoField, QString::fromUtf8("%1 adlı alan yok.").arg(name));
    return value(i);
}

void DataSet::setValue(int, const QVariant&) {
    readOnly();
}

void DataSet::setValue(const QString& name, const QVariant& v) {
    const int i = fieldIndex(name);
    if (i < 0)
        throw Error(Error::Code::NoField, QString::fromUtf8("%1 adlı alan yok.").arg(name));
    setValue(i, v);
}

void DataSet::append() {
    readOnly();
}
void DataSet::edit() {
    readOnly();
}
void DataSet::post() {
    readOnly();
}
// Cancelling does nothing instead of throwing, so cancelling a read-only set is harmless.
void DataSet::cancel() {}
void DataSet::remove() {
    readOnly();
}

void DataSet::readOnly() const {
    throw Error(Error::Code::State, QString::fromUtf8("Bu kayıtlar yalnızca okunabilir."));
}

int DataSet::on(Event e, Handler h) {
    // Ids start at 1 and only grow, so an id is never reused within one data set.
    const int id = nextHandler_++;
    handlers_[static_cast<int>(e)].push_back({id, std::make_shared<const Handler>(std::move(h))});
    return id;
}

void DataSet::off(int id) {
    for (auto& list : handlers_)
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->id == id) {
                // Erasing during a fire would shift the indexes of the running loop and skip the
                // handler after this one.
                if (firing_) {
                    it->handler = nullptr;  // the running loop keeps its places
                    emptied_ = true;
                } else
                    list.erase(it);
                // Ids are unique, so the first match ends the search; an unknown id changes
                // nothing.
                return;
            }
}

int DataSet::handlerCount(Event e) const {
    int n = 0;
    for (const Slot& s : handlers_[static_cast<int>(e)])
        if (s.handler)
            ++n;
    return n;
}

void DataSet::fire(Event e) {
    auto& list = handlers_[static_cast<int>(e)];
    if (list.empty())
        return;
    // handlers may add or remove handlers; iterate by index, and drop the removed ones when no
    // event is running any more
    struct Running {
        DataSet& set;
        explicit Running(DataSet& s) : set(s) { ++set.firing_; }
        ~Running() {
            if (--set.firing_ == 0 && set.emptied_) {
                set.emptied_ = false;
                for (auto& list : set.handlers_)
                    list.erase(std::remove_if(list.begin(), list.end(), [](const Slot& s) { return !s.handler; }),
                               list.end());
            }
        }
    } running(*this);
    // The size is read again on each pass, so a handler added during this fire also runs in it.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].handler) {
            const auto h = list[i].handler;  // kept alive though the list may grow while it runs
            (*h)(*this);
        }
}

void DataSet::setState(State s) {
    // An unchanged state emits no stateChanged.
    if (state_ == s)
        return;
    state_ = s;
    emit stateChanged();
}

}  // namespace data
