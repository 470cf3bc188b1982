#pragma once

#include <QStringList>

class QWidget;

namespace testsupport {

/// What a larger font or scale spoils in a shown window, one line per fault naming the widget:
/// - a visible child that leaves its parent's rectangle (partly or wholly out of sight);
/// - a caption, button or check box narrower or lower than its text needs (its text is cut);
/// - a field lower than a line of its font;
/// - two visible siblings that overlap.
/// Widgets whose object name is in `stacked` (and everything inside them) may overlap their
/// siblings: they are the places where the window stacks widgets on purpose.
QStringList layoutFaults(QWidget* window, const QStringList& stacked = {});

}  // namespace testsupport
