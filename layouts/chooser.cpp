#include "layouts/chooser.h"

#include <QAbstractItemView>
#include <algorithm>

namespace layouts {

void Chooser::showPopup() {
    // the list covers the name box it stands on, and is as wide as its longest name
    int wide = parentWidget() ? parentWidget()->width() : width();
    for (int i = 0; i < count(); ++i)
        wide = std::max(wide, view()->fontMetrics().horizontalAdvance(itemText(i)) + 24);
    view()->setMinimumWidth(wide);
    QComboBox::showPopup();
    if (QWidget* popup = view()->window(); popup && popup != window()) {
        const QPoint right = mapToGlobal(QPoint(width(), height()));
        popup->move(right.x() - popup->width(), right.y());
    }
}

}  // namespace layouts
