/*
 * Reports the visible child widgets of a window that do not fit. cutChildren goes over every
 * descendant shown in the window, leaving out windows and anything inside a scroll area, and
 * reports a child whose geometry leaves its parent's rectangle. Labels with text, buttons, line
 * edits and combo boxes are also compared with the size their size hints ask for; each fault
 * becomes a line from describe with the object name, class and sizes.
 */
#include "tests/support/fit.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace testsupport {

namespace {

QString describe(const QWidget* w, const QString& what) {
    return QStringLiteral("%1 (%2): %3")
        .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()), what);
}

// Climbs the parents up to, but not including, the window; a scroll area anywhere on the way
// exempts the widget.
bool insideScrolledView(const QWidget* w) {
    for (const QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(p))
            return true;
    return false;
}

}  // namespace

QStringList cutChildren(QWidget* window) {
    QStringList out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisibleTo(window) || insideScrolledView(w))
            continue;
        const QWidget* p = w->parentWidget();
        if (!p->rect().contains(w->geometry()))
            out << describe(w, QStringLiteral("at %1,%2 %3x%4 outside its parent of %5x%6")
                                   .arg(w->x()).arg(w->y()).arg(w->width()).arg(w->height())
                                   .arg(p->width()).arg(p->height()));
        const bool texty = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
                           qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w);
        if (!texty)
            continue;
        const auto* label = qobject_cast<QLabel*>(w);
        // Empty labels and labels showing a pixmap are skipped.
        if (label && (label->text().isEmpty() || label->pixmap().isNull() == false))
            continue;
        // QSize() is invalid, so for line edits and word-wrapping labels only minimumSizeHint
        // counts; the others need the larger of both hints.
        const QSize need = w->minimumSizeHint().expandedTo(
            qobject_cast<QLineEdit*>(w) || (label && label->wordWrap()) ? QSize()
                                                                          : w->sizeHint());
        // a field's width is its own business; its height and a caption's width are not
        const bool widthCut = !qobject_cast<QLineEdit*>(w) && need.width() > w->width() + 1;
        // One pixel of slack: a button 100 pixels wide that needs 101 passes, while one that needs
        // 102 is reported.
        if (widthCut || need.height() > w->height() + 1)
            out << describe(w, QStringLiteral("%1x%2, needs %3x%4")
                                   .arg(w->width()).arg(w->height())
                                   .arg(need.width()).arg(need.height()));
    }
    return out;
}

}  // namespace testsupport
