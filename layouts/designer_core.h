#pragma once

#include <QLocale>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

namespace layouts {

/// The designer's window: the palette is the left 142 pixels, the page area begins at x = 143
/// and one pixel there is one layout unit.
constexpr int designerItems = 18;
constexpr int pageLeft = 143;
constexpr int paletteRight = 142;
/// The left position that marks an item at home in its palette slot.
constexpr int homeLeft = 15;

/// Where item n (1 to 18) sits at home, and its slot's caption box.
inline QRect homeRect(int n) {
    return QRect(homeLeft, 22 * n + 11, 100, 15);
}
inline QRect slotRect(int n) {
    return QRect(14, 22 * n + 9, 103, 19);
}

/// One item as the designer shows it.
struct ScreenItem {
    bool present = false;  ///< its Str field is not empty (otherwise the item is absent)
    QString caption;
    QRect geometry;  ///< canvas coordinates (the window's, at the usual font)
    QString fontName;
    int fontSize = 8;

    bool atHome() const { return geometry.left() == homeLeft; }
    bool operator==(const ScreenItem& o) const {
        return present == o.present && caption == o.caption && geometry == o.geometry &&
               fontName == o.fontName && fontSize == o.fontSize;
    }
    bool operator!=(const ScreenItem& o) const { return !(*this == o); }
};
using Screen = QVector<ScreenItem>;  ///< items 1 to 18 at indexes 0 to 17

/// The item n shown from its stored string: absent for an empty string, at home when not
/// placed, else on the page. A six-field string (no height) takes the height fontHeight gives
/// for its font. Throws data::ConversionError for a number that cannot be read.
ScreenItem loadItem(int n, const QString& stored,
                    const std::function<int(const QString& family, int size)>& fontHeight);

/// The string saving writes for an item: placed items with their position on the page, items
/// at home with four zeros; nothing for an absent item (its field stays as it was).
std::optional<QString> savedString(const ScreenItem& item);

/// Puts the item home (slot geometry), as clearing and the end of a failed drag do.
void sendHome(ScreenItem& item, int n);

/// The edge a press at a point inside an item grabs. The horizontal zones (5 pixels from the
/// left or right edge) come first, so a corner resizes horizontally.
enum class Edge { None, Left, Right, Top, Bottom };
Edge edgeAt(const QPoint& inItem, const QSize& size);

/// The state of a drag taken at the press.
struct Drag {
    QPoint grab;  ///< the press inside the item
    Edge edge = Edge::None;
    int leftAnchor = 0, rightAnchor = 0, topAnchor = 0, bottomAnchor = 0;
};
Drag beginDrag(const QRect& geometry, const QPoint& inItem);

/// What lies under the mouse during a drag.
enum class Over { Free, Self, OtherItem };
/// The dragged item's geometry after the mouse moved to a window point.
QRect dragTo(const Drag& d, const QRect& current, const QPoint& mouse, Over over);

enum class Align { Left, Top, Right, Bottom };
/// The geometries of the selected items after aligning them.
QVector<QRect> aligned(const QVector<QRect>& selected, Align how);

/// An item moved or resized from the keyboard: moved by (dx, dy), or, when resizing, its width
/// and height changed by them. It stays on the page (a move stops at the page's edges, a size
/// stays between one pixel and the page's edge).
QRect nudged(const QRect& item, int dx, int dy, bool resize, const QRect& page);

/// The steps of an item sliding home: each of top, left and width moves by 5 pixels towards
/// its target while any is more than 5 pixels away; the last step is the home geometry.
QVector<QRect> slideHomePath(const QRect& from, int n);

/// The position read-outs: a window x (column) or y (row) as centimetres on the A4 page, in
/// whole millimetres, in the locale's general number format ("3,2 cm"). clientWidth/Height are
/// the window's inner size: the page area's width stands for 210 mm, the height for 297 mm.
QString columnReadout(int x, int clientWidth, const QLocale& locale = QLocale());
QString rowReadout(int y, int clientHeight, const QLocale& locale = QLocale());

/// A layout name split for numbering its copy: the text before its first digit and the number
/// of up to three characters that begins there (0 when there is no digit). Throws
/// data::ConversionError when those characters are not a number ("Form 2b").
struct NumberedName {
    QString base;
    int number = 0;
};
NumberedName splitName(const QString& name);
/// The first name base + (number + k), k = 1, 2, ..., that no layout carries.
QString freeName(const QString& name, const std::function<bool(const QString&)>& exists);

/// The test label of an item: none for an item at home or absent, else its caption at its
/// screen position converted to report pixels.
struct TestLabel {
    bool shown = false;
    QString caption;
    QRect geometry;  ///< report pixels
    QString fontName;
    int fontSize = 10;
};
TestLabel testLabel(const ScreenItem& item);

/// Takes back changes of the screen: each step holds the screen as it was before a move, a
/// resize, an align, a slide home or a clear.
class UndoStack {
public:
    /// Remembers the screen before a change; a step that changed nothing is not kept.
    void push(const Screen& before, const Screen& after);
    bool canUndo() const { return !steps_.isEmpty(); }
    int size() const { return steps_.size(); }
    /// The screen before the last change (the step is dropped).
    Screen undo();
    void clear() { steps_.clear(); }
    /// Applies a change to every kept step (a font stored at once holds in all of them).
    void changeAll(const std::function<void(Screen&)>& f) {
        for (Screen& s : steps_) f(s);
    }

    static constexpr int depth = 100;

private:
    QVector<Screen> steps_;
};

/// The seven cells of a line of the tabular editor from a stored item string. The height
/// cell is "0" when what stands there does not begin with a digit (the six-field form).
QStringList tableCells(const QString& stored);
/// The number of the last item whose string is not empty (0 for none).
int lastItem(const QStringList& strs);
/// The item string of a line: the cells joined with ";". Throws std::invalid_argument when a
/// cell holds ";" (the string would read back differently).
QString joinCells(const QStringList& cells);

}  // namespace layouts
