/*
 * A group box of exclusive radio buttons bound to one field through a FieldLink. setItems builds
 * one button per text, and each button's id indexes the matching entry of values_. A read checks
 * the button whose value matches the field. A click writes that value while the record is edited;
 * otherwise the check is restored from the field.
 */
#include "controls/dbradiogroup.h"

#include "dialogs/service.h"

#include <QGridLayout>
#include <QRadioButton>

namespace controls {

DBRadioGroup::DBRadioGroup(QWidget* parent)
    : QGroupBox(parent), link_(new FieldLink(this)), group_(new QButtonGroup(this)) {
    group_->setExclusive(true);
    link_->onRead = [this] { updateControls(); };
    connect(group_, &QButtonGroup::idClicked, this, &DBRadioGroup::onClicked);
}

void DBRadioGroup::setItems(const QStringList& texts, const QVariantList& values, int columns) {
    // Removing the old layout and buttons lets setItems replace the items.
    delete layout();
    for (QAbstractButton* b : group_->buttons()) delete b;
    values_ = values;
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, title().isEmpty() ? 2 : 6, 6, 2);
    grid->setVerticalSpacing(0);
    const int cols = std::max(1, columns);
    for (int i = 0; i < texts.size(); ++i) {
        auto* b = new QRadioButton(texts[i], this);
        b->setObjectName(objectName() + QString::number(i));
        group_->addButton(b, i);
        // Buttons fill row by row: with 3 columns, item 4 goes to row 1, column 1.
        grid->addWidget(b, i / cols, i % cols);
    }
    updateControls();
}

void DBRadioGroup::setDataSource(data::DataSource* source, const QString& field) {
    setDataSet(source ? source->dataSet() : nullptr, field);
}

void DBRadioGroup::setDataSet(data::DataSet* set, const QString& field) {
    link_->setDataSet(set, field);
}

int DBRadioGroup::itemIndex() const {
    return group_->checkedId();
}

void DBRadioGroup::updateControls() {
    const QVariant v = link_->value();
    int found = -1;
    // Values match by string form; a bool value also matches a non-string field value of the same
    // truth. A null field checks nothing.
    if (!v.isNull())
        for (int i = 0; i < values_.size() && found < 0; ++i)
            if (values_[i].toString() == v.toString() ||
                (values_[i].typeId() == QMetaType::Bool && v.toBool() == values_[i].toBool() &&
                 v.typeId() != QMetaType::QString))
                found = i;
    // Exclusivity is off briefly, so every button can be unchecked when nothing matches.
    group_->setExclusive(false);
    for (QAbstractButton* b : group_->buttons()) b->setChecked(group_->id(b) == found);
    group_->setExclusive(true);
}

void DBRadioGroup::onClicked(int id) {
    if (!link_->editing() || id < 0 || id >= values_.size()) {
        // A click while not editing, or on a button without a value, puts the check back to the
        // field's value.
        updateControls();
        return;
    }
    try {
        link_->write(values_[id]);
    } catch (const std::exception& e) {
        dialogs::showException(e);
        // The field still holds its old value, so the check is restored.
        updateControls();
    }
}

}  // namespace controls
