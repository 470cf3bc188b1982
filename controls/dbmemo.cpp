/*
 * Binds a plain text editor to one field through a FieldLink. The link's read callback copies the
 * field into the text, and its state callback switches read-only. Typed text is written back while
 * the record is edited. reading_ keeps text set by a read from being written back. Line breaks
 * convert between CR LF and LF.
 */
#include "controls/dbmemo.h"

#include "dialogs/service.h"

namespace controls {

DBMemo::DBMemo(QWidget* parent) : QPlainTextEdit(parent), link_(new FieldLink(this)) {
    // Tab moves focus instead of inserting a tab.
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    link_->onRead = [this] { updateControls(); };
    link_->onState = [this] { updateReadOnly(); };
    connect(this, &QPlainTextEdit::textChanged, this, &DBMemo::onChanged);
    updateReadOnly();
}

QSize DBMemo::minimumSizeHint() const {
    // Two text lines plus the document margin and frame on both sides.
    const int lines = 2 * fontMetrics().lineSpacing() + 2 * int(document()->documentMargin()) +
                      2 * frameWidth();
    return {QPlainTextEdit::minimumSizeHint().width(), lines};
}

QSize DBMemo::sizeHint() const {
    return {QPlainTextEdit::sizeHint().width(), minimumSizeHint().height()};
}

void DBMemo::setDataSource(data::DataSource* source, const QString& field) {
    setDataSet(source ? source->dataSet() : nullptr, field);
}

void DBMemo::setDataSet(data::DataSet* set, const QString& field) {
    link_->setDataSet(set, field);
}

void DBMemo::setFieldReadOnly(bool on) {
    fieldReadOnly_ = on;
    updateReadOnly();
}

void DBMemo::updateReadOnly() {
    setReadOnly(fieldReadOnly_ || !link_->editing());
}

QString DBMemo::storedText(const QString& shown) {
    QString t = shown;
    return t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

QString DBMemo::shownText(const QString& stored) {
    QString t = stored;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

void DBMemo::updateControls() {
    const QString t = shownText(link_->value().toString());
    // Setting the same text again would reset the cursor.
    if (t != toPlainText()) {
        reading_ = true;
        setPlainText(t);
        reading_ = false;
    }
    updateReadOnly();
}

void DBMemo::onChanged() {
    if (reading_ || !link_->editing())
        return;
    try {
        link_->write(storedText(toPlainText()));
    } catch (const std::exception& e) {
        dialogs::showException(e);
    }
}

}  // namespace controls
