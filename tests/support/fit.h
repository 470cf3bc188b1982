#pragma once

#include <QStringList>

class QWidget;

namespace testsupport {

/// The visible child widgets of a window that a larger font or scale has cut or pushed out:
/// a caption, button, check box, field or choice smaller than its text needs, or a child that
/// lies (partly) outside its parent. Children of scrolled views and of widgets the `stacked`
/// list names (stacked on purpose) are not compared with each other. Each is described by its
/// object name, class and sizes.
QStringList cutChildren(QWidget* window);

}  // namespace testsupport
