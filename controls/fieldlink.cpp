/*
 * Binds one control to one field. setDataSet drops the old connections and hooks the data set's
 * record, view, field and state signals to the onRead and onState callbacks. It then calls both
 * once, so the control shows the new binding at once.
 */
#include "controls/fieldlink.h"

namespace controls {

void FieldLink::setDataSet(data::DataSet* set, const QString& field) {
    for (const auto& c : links_) disconnect(c);
    links_.clear();
    set_ = set;
    field_ = field;
    auto read = [this] {
        if (!writing_ && onRead)
            onRead();
    };
    if (set) {
        links_ << connect(set, &data::DataSet::recordChanged, this, read);
        links_ << connect(set, &data::DataSet::viewChanged, this, read);
        // Only a change of the bound field's index causes a read; changes to other fields are
        // ignored.
        links_ << connect(set, &data::DataSet::fieldChanged, this, [this, read](int f) {
            if (f == index_)
                read();
        });
        links_ << connect(set, &data::DataSet::stateChanged, this, [this, read] {
            // The index is looked up again before onState runs, so the callback sees a binding
            // that matches the set's new state.
            bindIndex();
            if (onState)
                onState();
            read();
        });
    }
    bindIndex();
    if (onState)
        onState();
    read();
}

void FieldLink::bindIndex() {
    index_ = set_ && !field_.isEmpty() ? set_->fieldIndex(field_) : -1;
}

const data::FieldDef* FieldLink::fieldDef() const {
    return set_ && index_ >= 0 ? set_->fieldDef(index_) : nullptr;
}

QVariant FieldLink::value() const {
    if (!set_ || index_ < 0 || !set_->isOpen())
        return QVariant();
    return set_->value(index_);
}

bool FieldLink::write(const QVariant& v) {
    if (!editing())
        return false;
    writing_ = true;
    // writing_ blocks the read that the set's own fieldChanged would trigger. It is cleared before
    // rethrowing, so a failed write does not leave later reads blocked.
    try {
        set_->setValue(index_, v);
    } catch (...) {
        writing_ = false;
        throw;
    }
    writing_ = false;
    return true;
}

}  // namespace controls
