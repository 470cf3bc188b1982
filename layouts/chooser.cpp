#include "layouts/chooser.h"

#include <QAbstractItemView>

namespace layouts {

void Chooser::showPopup() {
    QComboBox::showPopup();
    if (QWidget* popup = view()->window(); popup && popup != window()) {
        const QPoint right = mapToGlobal(QPoint(width(), height()));
        popup->move(right.x() - popup->width(), right.y());
    }
}

}  // namespace layouts
