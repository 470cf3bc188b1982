/*
 * A right-aligned, unwrapped text field that hands character keys, Enter and Backspace to the
 * onCharacter callback and Insert to onInsert instead of inserting text. Caret keys, Delete, Copy
 * and Select All keep their usual behaviour. The owner reads the text back with lines and
 * caretLine and writes it with showLines.
 */
#include "calc/tapeedit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>

namespace calc {
namespace {

bool isCaretKey(int key) {
    switch (key) {
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            return true;
        default:
            return false;
    }
}

}  // namespace

TapeEdit::TapeEdit(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    setTabChangesFocus(true);
    setWordWrapMode(QTextOption::NoWrap);
    // The alignment is set on the document's default option so that it applies to every line.
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(Qt::AlignRight);
    option.setWrapMode(QTextOption::NoWrap);
    document()->setDefaultTextOption(option);
}

QStringList TapeEdit::lines() const {
    // An empty field yields one empty string, not an empty list.
    return toPlainText().split(QLatin1Char('\n'));
}

int TapeEdit::caretLine() const {
    return textCursor().blockNumber();
}

void TapeEdit::showLines(const QStringList& lines, int caret) {
    setPlainText(lines.join(QLatin1Char('\n')));
    QTextBlock block = document()->findBlockByNumber(caret);
    QTextCursor c(document());
    if (block.isValid()) {
        // A block's length counts its separator, so position + length - 1 is the end of its text;
        // a caret line past the last line puts the caret at the end.
        c.setPosition(block.position() + block.length() - 1);
    } else {
        c.movePosition(QTextCursor::End);
    }
    setTextCursor(c);
    ensureCursorVisible();
}

void TapeEdit::keyPressEvent(QKeyEvent* e) {
    // Shift and keypad are ignored, so keypad digits and shifted symbols count as plain
    // characters, and Shift+arrows still select.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    switch (e->key()) {
        case Qt::Key_Escape:
            e->ignore();
            return;  // the window closes
        case Qt::Key_Insert:
            if (onInsert)
                onInsert();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (onCharacter)
                onCharacter(QLatin1Char('\r'));
            return;
        case Qt::Key_Backspace:
            if (onCharacter)
                onCharacter(QLatin1Char('\b'));
            return;
        default:
            break;
    }
    const QString text = e->text();
    if (mods == Qt::NoModifier && !text.isEmpty() && text.at(0).isPrint()) {
        for (QChar c : text)
            if (onCharacter)
                onCharacter(c);
        return;
    }
    // Paste, cut and any other Ctrl combination are ignored here, so they never change the text.
    if (mods == Qt::NoModifier || e->matches(QKeySequence::Copy) ||
        e->matches(QKeySequence::SelectAll) ||
        (mods == Qt::ControlModifier && isCaretKey(e->key())))
        QTextEdit::keyPressEvent(e);  // caret keys (also with Ctrl) and Delete
    else
        e->ignore();
}

void TapeEdit::inputMethodEvent(QInputMethodEvent* e) {
    // The text being composed is not shown; what the input method commits is typed.
    const QString text = e->commitString();
    e->accept();
    for (QChar c : text)
        if (c.isPrint() && onCharacter)
            onCharacter(c);
}

}  // namespace calc
