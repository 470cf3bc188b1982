/*
 * Binds a combo box of fixed items to one field through a FieldLink. When the link reads, the item
 * whose text equals the field's formatted value becomes current. When an item is activated while
 * the link is editing, its text is converted back and written to the field. The popup, wheel turns
 * and keys other than Tab and Backtab are refused while the field is read-only.
 */
#include "controls/dbcombobox.h"

#include "controls/fieldtext.h"
#include "dialogs/service.h"

#include <QKeyEvent>

namespace controls {

DBComboBox::DBComboBox(QWidget* parent) : QComboBox(parent), link_(new FieldLink(this)) {
    link_->onRead = [this] { updateControls(); };
    connect(this, &QComboBox::activated, this, &DBComboBox::onActivated);
}

void DBComboBox::setDataSource(data::DataSource* source, const QString& field) {
    setDataSet(source ? source->dataSet() : nullptr, field);
}

void DBComboBox::setDataSet(data::DataSet* set, const QString& field) {
    link_->setDataSet(set, field);
}

void DBComboBox::setFieldReadOnly(bool on) {
    fieldReadOnly_ = on;
}

bool DBComboBox::isFieldReadOnly() const {
    // Read-only either by the caller's flag or whenever the link is not editing, so browsing alone
    // blocks changes.
    return fieldReadOnly_ || !link_->editing();
}

void DBComboBox::updateControls() {
    const QString t = fieldText(link_->fieldDef(), link_->value(), locale());
    // Blocking signals keeps this read from emitting index-change signals; findText gives -1 for a
    // value not in the list, which leaves no item current.
    const QSignalBlocker block(this);
    setCurrentIndex(findText(t));
}

void DBComboBox::showPopup() {
    if (!isFieldReadOnly())
        QComboBox::showPopup();
}

void DBComboBox::keyPressEvent(QKeyEvent* e) {
    if (isFieldReadOnly() && e->key() != Qt::Key_Tab && e->key() != Qt::Key_Backtab) {
        e->ignore();
        return;
    }
    QComboBox::keyPressEvent(e);
}

void DBComboBox::wheelEvent(QWheelEvent* e) {
    if (isFieldReadOnly()) {
        e->ignore();
        return;
    }
    QComboBox::wheelEvent(e);
}

void DBComboBox::onActivated(int index) {
    // Outside editing, an activation is undone by reading the stored value back into the box.
    if (!link_->editing()) {
        updateControls();
        return;
    }
    try {
        link_->write(fieldValue(link_->fieldDef(), itemText(index), locale()));
    } catch (const std::exception& e) {
        dialogs::showException(e);
        updateControls();
    }
}

}  // namespace controls
