/*
 * Keyboard helpers for widget tests: typeText sends each character as a key click, and tabTo moves
 * the focus with Tab until it reaches a target.
 */
#include "tests/support/keys.h"

#include <QApplication>
#include <QTest>

namespace testsupport {

void typeText(QWidget* w, const QString& text) {
    for (QChar ch : text) {
        // Printable ASCII uses keyClick's character form; any other character, such as ş, is sent
        // as Key_unknown with the character as its text.
        if (ch.unicode() < 128 && ch.isPrint())
            QTest::keyClick(w, ch.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

}  // namespace testsupport

namespace testsupport {

bool tabTo(QWidget* target, int limit) {
    for (int i = 0; i < limit; ++i) {
        if (QApplication::focusWidget() == target)
            return true;
        QWidget* from = QApplication::focusWidget() ? QApplication::focusWidget() : target->window();
        QTest::keyClick(from, Qt::Key_Tab);
    }
    return QApplication::focusWidget() == target;
}

}  // namespace testsupport
