#pragma once

#include <QString>

class QWidget;

namespace testsupport {

/// Types text into a widget key by key; unlike QTest::keyClicks it takes Turkish letters.
void typeText(QWidget* w, const QString& text);

/// Presses Tab (on whatever has the focus) until the target has the focus, as a user without a
/// mouse reaches a control; false when it is not reached within the window's controls.
bool tabTo(QWidget* target, int limit = 80);

}  // namespace testsupport
