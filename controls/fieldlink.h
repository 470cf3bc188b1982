#pragma once

#include "data/dataset.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>

namespace controls {

/// The binding of one control to one field of a data set: it calls back when the control must
/// show the field again (a move, a state change, the field set elsewhere) and writes values
/// into the record being edited. The memo, combo and radio group share it.
class FieldLink : public QObject {
    Q_OBJECT
public:
    explicit FieldLink(QObject* parent = nullptr) : QObject(parent) {}

    /// Called when the control must read the field again.
    std::function<void()> onRead;
    /// Called when the state of the data set changed (the control's read-only state follows).
    std::function<void()> onState;

    void setDataSet(data::DataSet* set, const QString& field);
    data::DataSet* dataSet() const { return set_; }
    QString field() const { return field_; }
    int index() const { return index_; }
    const data::FieldDef* fieldDef() const;

    /// The field's value in the current record (null when unbound or closed).
    QVariant value() const;
    /// True when the record is in the edit or insert state (values may be written).
    bool editing() const { return set_ && index_ >= 0 && set_->isEditing(); }
    /// Writes a value into the record being edited; false when it is not edited. Throws
    /// data::Error.
    bool write(const QVariant& v);

private:
    void bindIndex();
    QPointer<data::DataSet> set_;
    QString field_;
    int index_ = -1;
    bool writing_ = false;
    QList<QMetaObject::Connection> links_;
};

}  // namespace controls
