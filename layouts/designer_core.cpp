/*
 * Holds the designer's logic that needs no window. It turns stored item strings into screen items
 * and back, and handles mouse and keyboard edits of geometry, alignment, the slide-home path,
 * ruler read-outs, copy naming, test labels, undo and the tabular editor's cells. A screen item's
 * x is a window x, and the page begins at pageLeft. An item whose left equals homeLeft counts as
 * parked in its palette slot, so loadItem and savedString convert between window and page
 * positions and leave the position out for parked items. Apart from UndoStack, which keeps up to
 * depth screens, nothing here holds state.
 */
#include "layouts/designer_core.h"

#include "data/errors.h"
#include "layouts/itemstring.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace layouts {

namespace {

bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The Turkish text says the token is not a valid whole number; it names the offending token.
data::ConversionError notANumber(const QString& token) {
    return data::ConversionError(QString::fromUtf8("'%1' geçerli bir tamsayı değil.").arg(token));
}

}  // namespace

ScreenItem loadItem(int n, const QString& stored,
                    const std::function<int(const QString&, int)>& fontHeight) {
    ScreenItem item;
    if (stored.isEmpty()) {
        item.geometry = homeRect(n);
        return item;
    }
    LayoutItem read;
    try {
        // Only ItemConversionError is caught and rethrown as data::ConversionError with the same
        // token; other exceptions pass through.
        read = readDesignerItem(stored);
    } catch (const ItemConversionError& e) {
        // the program's error display knows conversion errors by their kind
        throw notANumber(e.token);
    }
    item.present = true;
    item.caption = read.caption;
    item.fontName = read.fontName;
    item.fontSize = read.fontSize;
    if (read.placed()) {
        // A height of −1 marks a string stored without height; the font's height is used instead,
        // made positive with std::abs. Without a fontHeight callback, the −1 is kept.
        const int height = read.height == -1 && fontHeight
                               ? std::abs(fontHeight(read.fontName, read.fontSize))
                               : read.height;
        // Stored left is relative to the page, so pageLeft is added back to get the window x.
        item.geometry = QRect(pageLeft + read.left, read.top, read.width, height);
    } else {
        item.geometry = homeRect(n);
    }
    return item;
}

std::optional<QString> savedString(const ScreenItem& item) {
    if (!item.present)
        return std::nullopt;
    LayoutItem out;
    out.caption = item.caption;
    out.fontName = item.fontName;
    out.fontSize = item.fontSize;
    // For an item at home the position fields keep LayoutItem's defaults, which is how a parked
    // item is written.
    if (!item.atHome()) {
        out.left = item.geometry.left() - pageLeft;
        out.top = item.geometry.top();
        out.width = item.geometry.width();
        out.height = item.geometry.height();
    }
    return itemString(out);
}

void sendHome(ScreenItem& item, int n) {
    item.geometry = homeRect(n);
}

Edge edgeAt(const QPoint& p, const QSize& size) {
    // The horizontal test runs first, so a corner resizes sideways. For an item 100 wide, x = 97
    // gives |100 − 97| = 3 < 5, so Right; the point (3, 2) gives Left.
    if (p.x() < 5 || std::abs(size.width() - p.x()) < 5)
        return p.x() < 5 ? Edge::Left : Edge::Right;
    if (p.y() < 5 || std::abs(size.height() - p.y()) < 5)
        return p.y() < 5 ? Edge::Top : Edge::Bottom;
    return Edge::None;
}

Drag beginDrag(const QRect& g, const QPoint& inItem) {
    Drag d;
    d.grab = inItem;
    d.edge = edgeAt(inItem, g.size());
    d.leftAnchor = g.left();
    // The anchors hold the item's opposite edges at the press, so a resize keeps the far edge
    // fixed while the grabbed one follows the mouse.
    d.rightAnchor = g.left() + g.width();
    d.topAnchor = g.top();
    d.bottomAnchor = g.top() + g.height();
    return d;
}

QRect dragTo(const Drag& d, const QRect& current, const QPoint& m, Over over) {
    // an item lying wholly in the palette stays put while the mouse is over the item itself
    if (over == Over::Self && current.left() + current.width() <= paletteRight)
        return current;
    int left = current.left(), top = current.top();
    int width = current.width(), height = current.height();
    switch (d.edge) {
        case Edge::Left:
            // With rightAnchor 200 and the mouse at x 150, the width becomes 50 and left 150,
            // keeping the right edge at 200.
            width = d.rightAnchor - m.x();
            left = d.rightAnchor - width;
            break;
        case Edge::Right:
            width = m.x() - d.leftAnchor;
            left = d.leftAnchor;
            break;
        case Edge::Top:
            height = d.bottomAnchor - m.y();
            top = d.bottomAnchor - height;
            break;
        case Edge::Bottom:
            height = m.y() - d.topAnchor;
            top = d.topAnchor;
            break;
        case Edge::None:
            // Moving the whole item over another item keeps it where it was.
            if (over == Over::OtherItem)
                return current;
            // Subtracting the grab point keeps the spot pressed under the mouse.
            top = m.y() - d.grab.y();
            left = m.x() - d.grab.x();
            break;
    }
    return QRect(left, top, width, height);
}

QRect nudged(const QRect& item, int dx, int dy, bool resize, const QRect& page) {
    QRect r = item;
    if (resize) {
        // The width stays between 1 and the room left to the page's right edge; with the page
        // ending at 500 and left at 480, at most 21.
        r.setWidth(std::clamp(r.width() + dx, 1, std::max(1, page.right() - r.left() + 1)));
        r.setHeight(std::clamp(r.height() + dy, 1, std::max(1, page.bottom() - r.top() + 1)));
        return r;
    }
    // The upper bound is at least page.left(), so an item wider than the page is pinned to the
    // left edge instead of making clamp's bounds cross.
    const int left = std::clamp(r.left() + dx, page.left(), std::max(page.left(), page.right() - r.width() + 1));
    const int top = std::clamp(r.top() + dy, page.top(), std::max(page.top(), page.bottom() - r.height() + 1));
    r.moveTo(left, top);
    return r;
}

QVector<QRect> aligned(const QVector<QRect>& sel, Align how) {
    QVector<QRect> out = sel;
    if (sel.isEmpty())
        return out;
    // Left and Top look for the smallest left or top of the selection, Right and Bottom for the
    // largest right or bottom edge. Each rect then moves to that edge and keeps its size.
    int edge = (how == Align::Left || how == Align::Top) ? 2000 : 0;
    for (const QRect& r : sel) {
        switch (how) {
            case Align::Left:
                edge = std::min(edge, r.left());
                break;
            case Align::Top:
                edge = std::min(edge, r.top());
                break;
            case Align::Right:
                edge = std::max(edge, r.left() + r.width());
                break;
            case Align::Bottom:
                edge = std::max(edge, r.top() + r.height());
                break;
        }
    }
    for (QRect& r : out) {
        switch (how) {
            case Align::Left:
                r.moveLeft(edge);
                break;
            case Align::Top:
                r.moveTop(edge);
                break;
            case Align::Right:
                r.moveLeft(edge - r.width());
                break;
            case Align::Bottom:
                r.moveTop(edge - r.height());
                break;
        }
    }
    return out;
}

QVector<QRect> slideHomePath(const QRect& from, int n) {
    const QRect home = homeRect(n);
    int left = from.left(), top = from.top(), width = from.width();
    const int height = from.height();
    // The step directions are fixed from the start position and never change during the slide.
    const int sl = left < home.left() ? 5 : -5;
    const int st = top < home.top() ? 5 : -5;
    const int sw = width < home.width() ? 5 : -5;
    QVector<QRect> steps;
    auto far = [](int v, int t) { return std::abs(v - t) > 5; };
    // A coordinate exactly 5 away is still stepped when another one keeps the loop going. With
    // left 27 and home left 15, the steps are 22 and 17 (2 away), then home.
    while (far(top, home.top()) || far(left, home.left()) || far(width, home.width())) {
        if (std::abs(top - home.top()) >= 5)
            top += st;
        if (std::abs(left - home.left()) >= 5)
            left += sl;
        if (std::abs(width - home.width()) >= 5)
            width += sw;
        steps << QRect(left, top, width, height);
    }
    steps << home;
    return steps;
}

namespace {

QString readout(int offset, double pixelsPerMm, const QLocale& locale) {
    // The offset is cut to whole millimetres before being shown in centimetres. With clientWidth
    // 564 there are (564 − 143 − 1) / 210 = 2 pixels per mm, so x 207 gives 32 mm and "3.2 cm" (or
    // "3,2 cm" in a comma locale).
    const double mm = std::trunc(offset / pixelsPerMm) + 0.0;  // no "-0" just left of the page
    return locale.toString(mm / 10.0, 'g', 12) + QStringLiteral(" cm");
}

}  // namespace

QString columnReadout(int x, int clientWidth, const QLocale& locale) {
    return readout(x - pageLeft, (clientWidth - pageLeft - 1) / 210.0, locale);
}

QString rowReadout(int y, int clientHeight, const QLocale& locale) {
    // Two pixels of the height are left out before it is spread over 297 mm.
    return readout(y, (clientHeight - 2) / 297.0, locale);
}

NumberedName splitName(const QString& name) {
    NumberedName out;
    int i = 0;
    while (i < name.size() && !isAsciiDigit(name[i])) ++i;
    out.base = name.left(i);
    if (i == name.size())
        return out;
    // Only up to three characters are read, so "Form12345" gives number 123 and "Form 2b" throws
    // for "2b".
    const QString token = name.mid(i, 3);
    for (QChar c : token)
        if (!isAsciiDigit(c))
            throw notANumber(token);
    out.number = token.toInt();
    return out;
}

QString freeName(const QString& name, const std::function<bool(const QString&)>& exists) {
    const NumberedName s = splitName(name);
    // With "Form 2" and "Form 3" taken, the candidates are "Form 3" and then "Form 4", which is
    // returned.
    for (int k = 1;; ++k) {
        const QString candidate = s.base + QString::number(s.number + k);
        if (!exists(candidate))
            return candidate;
    }
}

TestLabel testLabel(const ScreenItem& item) {
    TestLabel t;
    if (!item.present || item.atHome())
        return t;
    t.shown = true;
    t.caption = item.caption;
    // The window position is first made relative to the page, then each part is converted to
    // report pixels.
    t.geometry =
        QRect(unitsToPixelsX(item.geometry.left() - pageLeft), unitsToPixelsY(item.geometry.top()),
              unitsToPixelsX(item.geometry.width()), unitsToPixelsY(item.geometry.height()));
    t.fontName = item.fontName;
    t.fontSize = item.fontSize;
    return t;
}

void UndoStack::push(const Screen& before, const Screen& after) {
    // An unchanged screen is not pushed; past depth steps, the oldest is dropped first.
    if (before == after)
        return;
    steps_.push_back(before);
    if (steps_.size() > depth)
        steps_.removeFirst();
}

Screen UndoStack::undo() {
    // An empty stack gives an empty Screen, which canUndo lets callers avoid.
    if (steps_.isEmpty())
        return {};
    return steps_.takeLast();
}

QStringList tableCells(const QString& stored) {
    QStringList cells;
    QString rest = stored;
    for (int c = 0; c < 7; ++c) {
        // Cell 4 is the height; a string without one gets "0" there without using up any text. So
        // "Ad;1;2;3;Arial;8" gives Ad, 1, 2, 3, 0, Arial, 8.
        if (c == 4 && (rest.isEmpty() || !isAsciiDigit(rest[0]))) {
            cells << QStringLiteral("0");
            continue;
        }
        const int i = rest.indexOf(QLatin1Char(';'));
        if (i >= 0) {
            cells << rest.left(i);
            rest = rest.mid(i + 1);
        } else {
            // Once no ';' remains, the rest is cut to 10 characters and is not used up, so any
            // later cell repeats it.
            cells << rest.left(10);
        }
    }
    return cells;
}

int lastItem(const QStringList& strs) {
    // Searches from the end, so empty strings before the last filled one still count.
    for (int n = strs.size(); n >= 1; --n)
        if (!strs[n - 1].isEmpty())
            return n;
    return 0;
}

QString joinCells(const QStringList& cells) {
    // Every cell is checked before any joining, so nothing is returned for a line that would split
    // differently on reading.
    for (const QString& c : cells)
        if (c.contains(QLatin1Char(';')))
            throw std::invalid_argument("a cell holds ';'");
    return cells.join(QLatin1Char(';'));
}

}  // namespace layouts
