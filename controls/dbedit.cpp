/*
 * Keeps a line edit in step with one field of a data set. Signals of the data set re-read the
 * field, and state changes recompute the field index and the read-only state. Typed text is
 * written back through updateRecord. Text fields are written on every edit; other types wait for
 * exitField, which runs on focus loss and from a BeforePost handler the edit registers on its data
 * set, so a failing conversion aborts the post. The flags writing_ and modified_ keep the edit's
 * own writes from being read back and track typing not yet written.
 */
#include "controls/dbedit.h"

#include "controls/fieldtext.h"
#include "data/datamodule.h"
#include "data/dataset.h"
#include "data/errors.h"
#include "dialogs/service.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>

namespace controls {

DBEdit::DBEdit(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textEdited, this, &DBEdit::onTextEdited);
    updateReadOnly();
}

DBEdit::~DBEdit() {
    // the data set outlives many windows: it keeps no handler of an edit that is gone
    if (set_ && beforePost_)
        set_->off(beforePost_);
}

void DBEdit::setDataSource(data::DataSource* source, const QString& field) {
    // All connections from the previous source to this edit are dropped, so that source no longer
    // rebinds it; the lambdas read source_ and field_ when they run.
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source) {
        connect(source, &data::DataSource::dataSetChanged, this,
                [this] { setDataSet(source_->dataSet(), field_); });
        connect(source, &QObject::destroyed, this, [this] { setDataSet(nullptr, field_); });
    }
    setDataSet(source ? source->dataSet() : nullptr, field);
}

void DBEdit::setDataSet(data::DataSet* set, const QString& field) {
    // Rebinding starts clean: every connection to the former set goes, while the BeforePost
    // handler is replaced only for a different set, so rebinding the same set to another field
    // keeps its one handler.
    for (const auto& c : links_) disconnect(c);
    links_.clear();
    const bool newSet = set != set_;
    if (newSet && set_ && beforePost_) {
        set_->off(beforePost_);
        beforePost_ = 0;
    }
    set_ = set;
    field_ = field;
    if (set) {
        // writing_ is set while this edit stores a value, so the signals that store raises do not
        // overwrite the text being typed.
        links_ << connect(set, &data::DataSet::recordChanged, this, [this] {
            if (!writing_)
                updateControls();
        });
        links_ << connect(set, &data::DataSet::stateChanged, this, [this] {
            bindIndex();
            updateReadOnly();
        });
        links_ << connect(set, &data::DataSet::fieldChanged, this, &DBEdit::onFieldChanged);
        links_ << connect(set, &data::DataSet::viewChanged, this, [this] {
            if (!writing_)
                updateControls();
        });
        // When the data set is destroyed the index is reset and the edit becomes read-only.
        links_ << connect(set, &QObject::destroyed, this, [this] {
            index_ = -1;
            updateReadOnly();
        });
        if (newSet) {
            // What was typed goes into the record before it is written, even when the edit
            // still has the focus (a shortcut posts the record).
            QPointer<DBEdit> self(this);
            // The handler captures a QPointer rather than this, and checks it is still bound to
            // the posting set with unwritten text; a refused exitField throws data::Abort out of
            // BeforePost.
            beforePost_ = set->on(data::Event::BeforePost, [self](data::DataSet& s) {
                if (!self || self->set_ != &s || !self->modified_)
                    return;
                if (!self->exitField())
                    throw data::Abort();
            });
        }
    }
    bindIndex();
    updateControls();
}

void DBEdit::bindIndex() {
    // Recomputed on every read and state change, so the index follows the set's current fields; no
    // set or an empty name gives -1.
    index_ = set_ && !field_.isEmpty() ? set_->fieldIndex(field_) : -1;
    const data::FieldDef* def = index_ >= 0 ? set_->fieldDef(index_) : nullptr;
    // setting the length sets the text again, which drops the selection: only when it changes
    const int length = def && def->type == data::FieldType::Text && def->size > 0 ? def->size : 32767;
    if (maxLength() != length)
        setMaxLength(length);
}

void DBEdit::setAutoEdit(bool on) {
    autoEdit_ = on;
    updateReadOnly();
}

void DBEdit::setFieldReadOnly(bool on) {
    fieldReadOnly_ = on;
    updateReadOnly();
}

void DBEdit::updateReadOnly() {
    bool editable = false;
    // Editable only when bound to an open set with a found field not marked read-only, and either
    // the record is edited or autoEdit allows keyPressEvent to start the edit.
    if (set_ && index_ >= 0 && !fieldReadOnly_ && set_->isOpen())
        editable = set_->isEditing() || (autoEdit_ && set_->canModify());
    setReadOnly(!editable);
}

bool DBEdit::writesWhileTyping() const {
    const data::FieldDef* def = index_ >= 0 && set_ ? set_->fieldDef(index_) : nullptr;
    // With no field definition the text counts as text and is written as typed.
    return !def || def->type == data::FieldType::Text;
}

void DBEdit::updateControls() {
    bindIndex();
    const QVariant v = set_ && index_ >= 0 && set_->isOpen() ? set_->value(index_) : QVariant();
    const QString t = textFor(v);
    // The text is set only when it differs, which keeps the cursor and selection when the value
    // did not change.
    if (t != text())
        setText(t);
    modified_ = false;
    updateReadOnly();
}

QString DBEdit::textFor(const QVariant& value) const {
    return fieldText(index_ >= 0 && set_ ? set_->fieldDef(index_) : nullptr, value, locale());
}

QVariant DBEdit::valueFor(const QString& text) const {
    return fieldValue(index_ >= 0 && set_ ? set_->fieldDef(index_) : nullptr, text, locale());
}

void DBEdit::setTypedText(const QString& t) {
    if (t == text())
        return;
    setText(t);
    modified_ = true;
}

// Non-text fields only mark the text modified here, so a half-typed date or number raises no
// conversion error at each key.
void DBEdit::onTextEdited() {
    modified_ = true;
    if (!set_ || index_ < 0 || !set_->isEditing() || !writesWhileTyping())
        return;
    try {
        updateRecord();
    } catch (const std::exception& e) {
        dialogs::showException(e);
    }
}

void DBEdit::onFieldChanged(int field) {
    if (field == index_ && !writing_)
        updateControls();
}

void DBEdit::updateRecord() {
    // Without unwritten typing nothing is stored, so leaving an untouched field never rewrites it.
    if (!set_ || index_ < 0 || !set_->isEditing() || !modified_)
        return;
    const QVariant v = valueFor(text());
    // writing_ stays set exactly while setValue runs, including when it throws.
    writing_ = true;
    try {
        set_->setValue(index_, v);
    } catch (...) {
        writing_ = false;
        throw;
    }
    writing_ = false;
    // Cleared only after a successful store; after a failure the text stays modified and
    // BeforePost tries again.
    modified_ = false;
}

bool DBEdit::exitField() {
    if (!set_ || index_ < 0 || !set_->isEditing())
        return true;
    try {
        updateRecord();
    } catch (const std::exception& e) {
        dialogs::showException(e);
        keepFocus();
        return false;
    }
    return true;
}

void DBEdit::keepFocus() {
    // A zero timer takes the focus back after the current focus change has finished.
    QTimer::singleShot(0, this, [this] {
        setFocus(Qt::OtherFocusReason);
        selectAll();
    });
}

void DBEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    // Switching to another program or opening a pop-up menu does not leave the field.
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason)
        return;
    // exiting_ stops a nested focus-out while exitField is still running.
    if (exiting_)
        return;
    exiting_ = true;
    exitField();
    exiting_ = false;
}

void DBEdit::keyPressEvent(QKeyEvent* e) {
    // Escape only reverts typed text; with nothing typed it goes on to QLineEdit.
    if (e->key() == Qt::Key_Escape && modified_) {
        updateControls();  // back to the stored value
        selectAll();
        return;
    }
    // A printable first character counts as typing; Backspace, Delete, Paste and Cut change the
    // text too, so each may put the record into edit before QLineEdit applies the key.
    const bool typing = !e->text().isEmpty() && e->text().at(0).isPrint();
    const bool erasing = e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete ||
                         e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut);
    if ((typing || erasing) && autoEdit_ && set_ && index_ >= 0 && !fieldReadOnly_ &&
        set_->isOpen() && !set_->isEditing() && set_->canModify()) {
        try {
            set_->edit();
        } catch (const std::exception& ex) {
            dialogs::showException(ex);
            // When edit() fails the key is swallowed, so nothing is typed into a record that is
            // not being edited.
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}

}  // namespace controls
