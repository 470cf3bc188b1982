/*
 * Finds the controls of a window that a screen reader would announce without a name.
 * unnamedControls hands the window's accessible interface to walk, which visits the tree depth
 * first and skips anything invisible or on a hidden widget, together with everything below it. A
 * control counts when its role is in namedRoles and its accessible name is blank after trimming;
 * describe turns it into a line with its child-index path, object name, class and role.
 */
#include "tests/support/access.h"

#include <QAccessible>
#include <QSet>
#include <QWidget>

namespace testsupport {

namespace {

// the roles a screen reader announces by name
const QSet<QAccessible::Role>& namedRoles() {
    static const QSet<QAccessible::Role> roles = {
        QAccessible::PushButton,   QAccessible::CheckBox,     QAccessible::RadioButton,
        QAccessible::ComboBox,     QAccessible::EditableText, QAccessible::SpinBox,
        QAccessible::Slider,       QAccessible::Dial,         QAccessible::List,
        QAccessible::Table,        QAccessible::Tree,         QAccessible::PageTab,
        QAccessible::ButtonMenu,   QAccessible::ButtonDropDown, QAccessible::ListItem,
        QAccessible::ProgressBar};
    return roles;
}

QString describe(QAccessibleInterface* a, const QString& path) {
    QString what = path;
    if (QObject* o = a->object())
        what += QStringLiteral(" %1 (%2)").arg(o->objectName(), QString::fromLatin1(o->metaObject()->className()));
    // The role is printed in hexadecimal.
    return what + QStringLiteral(" role %1").arg(int(a->role()), 0, 16);
}

void walk(QAccessibleInterface* a, const QString& path, QStringList& out, int depth) {
    if (!a || !a->isValid() || depth > 50)
        return;
    if (a->state().invisible)
        return;
    if (auto* w = qobject_cast<QWidget*>(a->object()); w && !w->isVisible())
        return;
    const QAccessible::Role role = a->role();
    // A name made only of spaces is blank after trimming, so it is reported too.
    if (namedRoles().contains(role) && a->text(QAccessible::Name).trimmed().isEmpty())
        out << describe(a, path);
    // the cells of a table or tree speak their contents; a list's items are looked at
    if (role == QAccessible::Table || role == QAccessible::Tree || role == QAccessible::ComboBox)
        return;
    const int n = a->childCount();
    // Depth is capped at 50 and each node at its first 500 children, which keeps the walk bounded
    // on large models.
    for (int i = 0; i < n && i < 500; ++i) {
        QAccessibleInterface* c = a->child(i);
        if (c)
            walk(c, path + QLatin1Char('/') + QString::number(i), out, depth + 1);
    }
}

}  // namespace

QStringList unnamedControls(QWidget* window) {
    QStringList out;
    walk(QAccessible::queryAccessibleInterface(window), window->objectName(), out, 0);
    return out;
}

}  // namespace testsupport
