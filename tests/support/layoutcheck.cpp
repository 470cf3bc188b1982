#include "tests/support/layoutcheck.h"

#include <QAbstractButton>
#include <QRegularExpression>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QTableView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

namespace testsupport {

namespace {

QString describe(const QWidget* w) {
    return QStringLiteral("%1 (%2) at %3,%4 %5x%6")
        .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()))
        .arg(w->x())
        .arg(w->y())
        .arg(w->width())
        .arg(w->height());
}

// Qt's own parts of a compound widget (scroll bars, a tab bar's arrows, a tool bar's handle)
// are laid out by Qt and looked after there
bool qtPart(const QWidget* w) {
    // the pages of a tab widget are the window's own widgets, in Qt's stack
    if (qobject_cast<const QStackedWidget*>(w))
        return false;
    return w->objectName().startsWith(QLatin1String("qt_")) || qobject_cast<const QScrollBar*>(w);
}

// the widest line of a text as the widget's font draws it, mnemonics left out
int textWidth(const QWidget* w, QString text) {
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = qMax(widest, w->fontMetrics().horizontalAdvance(line));
    return widest;
}

void lookAtText(const QWidget* w, QStringList& out) {
    const int line = w->fontMetrics().height();
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        if (l->text().isEmpty() || l->wordWrap() || l->textFormat() == Qt::RichText ||
            Qt::mightBeRichText(l->text()))
            return;
        const QRect r = l->contentsRect();
        const int lines = l->text().count(QLatin1Char('\n')) + 1;
        if (r.width() < textWidth(l, l->text()) || r.height() < line * lines - 1)
            out << QStringLiteral("text cut: ") + describe(w) + QStringLiteral(" \"%1\"").arg(l->text());
        return;
    }
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
        if (b->text().isEmpty())
            return;
        if (auto* t = qobject_cast<const QToolButton*>(b);
            t && t->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return;
        int need = textWidth(b, b->text());
        auto* tool = qobject_cast<const QToolButton*>(b);
        if (!b->icon().isNull() && (!tool || tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon))
            need += b->iconSize().width() + 4;  // and the room between the icon and the text
        if (qobject_cast<const QCheckBox*>(b) || qobject_cast<const QRadioButton*>(b))
            need += line;  // the box or the dot before the text
        if (b->width() < need || b->height() < line - 1)
            out << QStringLiteral("text cut: ") + describe(w) + QStringLiteral(" \"%1\"").arg(b->text());
        return;
    }
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
        qobject_cast<const QAbstractSpinBox*>(w)) {
        if (w->height() < line)
            out << QStringLiteral("field lower than a line: ") + describe(w);
    }
}

// the items of a list each show their whole text (a list of check boxes laid out in columns
// cuts them when its grid keeps the pixels of the normal font)
void lookAtItems(const QAbstractItemView* v, QStringList& out) {
    // a table's column captions are read whole, and its rows hold a line of its font
    if (auto* table = qobject_cast<const QTableView*>(v)) {
        const QHeaderView* h = table->horizontalHeader();
        // a style sheet draws the captions in the table's font even where the header has one
        // of its own
        const QFontMetrics captions(h->font().pointSizeF() >= v->font().pointSizeF() ? h->font()
                                                                                     : v->font());
        if (h->isVisible() && v->model()) {
            for (int c = 0; c < v->model()->columnCount(); ++c) {
                if (h->isSectionHidden(c))
                    continue;
                const QString caption = v->model()->headerData(c, Qt::Horizontal).toString();
                if (h->sectionSize(c) < captions.horizontalAdvance(caption) + 4)
                    out << QStringLiteral("caption cut: ") + describe(v) +
                               QStringLiteral(" column \"%1\" %2 wide").arg(caption).arg(h->sectionSize(c));
            }
        }
        if (v->model() && v->model()->rowCount() > 0 &&
            table->rowHeight(0) < table->fontMetrics().height())
            out << QStringLiteral("rows lower than a line: ") + describe(v);
        return;
    }
    auto* list = qobject_cast<const QListView*>(v);
    if (!list || !v->model())
        return;
    const QFontMetrics fm(v->font());
    const int rows = qMin(v->model()->rowCount(v->rootIndex()), 200);
    for (int r = 0; r < rows; ++r) {
        const QModelIndex i = v->model()->index(r, list->modelColumn(), v->rootIndex());
        const QRect rect = v->visualRect(i);
        if (rect.isEmpty() || !v->viewport()->rect().intersects(rect))
            continue;
        const QString text = i.data(Qt::DisplayRole).toString();
        int need = fm.horizontalAdvance(text);
        if (i.flags() & Qt::ItemIsUserCheckable)
            need += fm.height();
        if (rect.width() < need || rect.height() < fm.height() - 1)
            out << QStringLiteral("item cut: ") + describe(v) +
                       QStringLiteral(" \"%1\" in %2x%3").arg(text).arg(rect.width()).arg(rect.height());
    }
}

void walk(const QWidget* parent, const QStringList& stacked, QStringList& out) {
    QVector<const QWidget*> shown;
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<const QWidget*>(o);
        if (!w || w->isWindow() || !w->isVisible() || qtPart(w))
            continue;
        shown << w;
    }
    // a scroll area's page may be larger than what it shows: that is what it scrolls
    const bool scrolls = parent->objectName() == QLatin1String("qt_scrollarea_viewport");
    for (const QWidget* w : shown) {
        if (!scrolls && !parent->rect().contains(w->geometry()))
            out << QStringLiteral("outside %1: ").arg(parent->objectName()) + describe(w);
        lookAtText(w, out);
        if (auto* v = qobject_cast<const QAbstractItemView*>(w))
            lookAtItems(v, out);
    }
    // pages of a stack lie on one another by design; only the shown one is visible anyway
    if (!qobject_cast<const QStackedWidget*>(parent)) {
        for (int i = 0; i < shown.size(); ++i)
            for (int j = i + 1; j < shown.size(); ++j) {
                const QWidget* a = shown[i];
                const QWidget* b = shown[j];
                if (stacked.contains(a->objectName()) || stacked.contains(b->objectName()))
                    continue;
                if (a->geometry().intersects(b->geometry()))
                    out << QStringLiteral("overlap: ") + describe(a) + QStringLiteral(" and ") +
                               describe(b);
            }
    }
    for (const QWidget* w : shown) {
        // the insides of lists, tables, spin boxes and combo boxes are Qt's to lay out
        if (qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QComboBox*>(w) ||
            qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QTabBar*>(w))
            continue;
        if (stacked.contains(w->objectName()))
            continue;
        walk(w, stacked, out);
    }
}

}  // namespace

QStringList layoutFaults(QWidget* window, const QStringList& stacked) {
    QStringList out;
    walk(window, stacked, out);
    return out;
}

}  // namespace testsupport
