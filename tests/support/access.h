#pragma once

#include <QStringList>

class QWidget;

namespace testsupport {

/// The controls of a shown window that a screen reader would meet without a name: every
/// visible button, field, list, table, tab, check box, choice and slider whose accessible name
/// is empty, and every item of a list without a text. Each is described by its object name,
/// class and role, so that a failing test says which one it is.
QStringList unnamedControls(QWidget* window);

}  // namespace testsupport
