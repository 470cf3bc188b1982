/*
 * Checks the designer's pure layout rules without any window: reading and writing an item's stored
 * string "caption;left;top;width;height;font;size", finding the edge under the mouse, dragging,
 * aligning and nudging rectangles, the slide-home path, the ruler readouts, names for copies, the
 * print-test label geometry, the undo stack and the table cells. Screen x minus 143 gives the
 * stored left, so a stored left of 21 sits at x 164, while stored zeros mean the item is at home
 * in the palette, at homeRect(n). Most slots are data-driven, a _data slot feeding rows to the
 * slot of the same name.
 */
#include "data/errors.h"
#include "layouts/designer_core.h"

#include <QTest>

using namespace layouts;

// Lets these enums be QTest data columns and QFETCH targets.
Q_DECLARE_METATYPE(layouts::Edge)
Q_DECLARE_METATYPE(layouts::Over)
Q_DECLARE_METATYPE(layouts::Align)

namespace {

// Integer division truncates: size 9 gives -(864 + 36) / 72 = -12, and the loader takes 12 as the
// height of a six-field item.
int fontHeight(const QString&, int size) {
    return -(size * 96 + 36) / 72;  // negative, as a font height in pixels may be given
}

// A present item with the given caption and geometry; the font defaults to Arial 9.
ScreenItem placed(const QString& caption, const QRect& g, const QString& font = "Arial",
                  int size = 9) {
    ScreenItem it;
    it.present = true;
    it.caption = caption;
    it.geometry = g;
    it.fontName = font;
    it.fontSize = size;
    return it;
}

}  // namespace

class TestDesignerCore : public QObject {
    Q_OBJECT
private slots:
    void loadAndSave_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("saved");
        // Stored left 21 plus 143 gives screen left 164; the other numbers stay as stored.
        QTest::addRow("placed seed item")
            << 1 << "Hitap;21;36;31;15;MS Sans Serif;8" << true << QRect(164, 36, 31, 15)
            << "Hitap;21;36;31;15;MS Sans Serif;8";
        QTest::addRow("not placed: at home, saved unchanged")
            << 6 << "Firma;0;0;0;0;MS Sans Serif;8" << true << homeRect(6)
            << "Firma;0;0;0;0;MS Sans Serif;8";
        // With left, top and width zero the item stays at home, and saving writes height 0 too.
        QTest::addRow("height alone does not place")
            << 2 << "X;0;0;0;40;Arial;9" << true << homeRect(2) << "X;0;0;0;0;Arial;9";
        // A top of 5 is enough to place it; left 0 maps to screen x 143.
        QTest::addRow("top alone places")
            << 2 << "X;0;5;0;15;Arial;9" << true << QRect(143, 5, 0, 15) << "X;0;5;0;15;Arial;9";
        // Without a height field the height comes from fontHeight (12 for size 9), and saving
        // writes all seven fields.
        QTest::addRow("six-field form takes the font's height")
            << 3 << "X;10;20;30;Arial;9" << true << QRect(153, 20, 30, 12)
            << "X;10;20;30;12;Arial;9";
        // An empty string is an absent item, and savedString gives no value for it.
        QTest::addRow("absent") << 18 << "" << false << homeRect(18) << QString();
        // Font name "0" and size 0 read as Arial 10.
        QTest::addRow("font 0 reads as Arial 10")
            << 4 << "Y;1;2;3;4;0;0" << true << QRect(144, 2, 3, 4) << "Y;1;2;3;4;Arial;10";
    }
    void loadAndSave() {
        QFETCH(int, n);
        QFETCH(QString, stored);
        QFETCH(bool, present);
        QFETCH(QRect, geometry);
        QFETCH(QString, saved);
        // The item number decides its home rectangle.
        const ScreenItem it = loadItem(n, stored, fontHeight);
        QCOMPARE(it.present, present);
        QCOMPARE(it.geometry, geometry);
        const auto out = savedString(it);
        QCOMPARE(out.has_value(), present);
        if (out)
            QCOMPARE(*out, saved);
    }

    void loadRefusesBadNumbers() {
        // A letter in a number, a space before a number, and a letter in the size each throw.
        for (const char* s : {"X;a;0;0;0;Arial;9", "X;1; 2;3;4;Arial;9", "X;1;2;3;4;Arial;z"}) {
            QVERIFY_THROWS_EXCEPTION(data::ConversionError,
                                     loadItem(1, QString::fromUtf8(s), fontHeight));
        }
    }

    void savingAMovedItem() {
        // a home item of 100 x 15 dragged to window (200, 40)
        ScreenItem it = loadItem(17, QStringLiteral("Meslek;0;0;0;0;Arial;9"), fontHeight);
        it.geometry.moveTopLeft(QPoint(200, 40));
        // Left 200 - 143 = 57; the other fields are the home size 100 × 15 and the top 40.
        QCOMPARE(*savedString(it), QStringLiteral("Meslek;57;40;100;15;Arial;9"));
        // back at left 15 it is home again, whatever its top
        it.geometry.moveTopLeft(QPoint(15, 300));
        QCOMPARE(*savedString(it), QStringLiteral("Meslek;0;0;0;0;Arial;9"));
    }

    void edges_data() {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<Edge>("edge");
        // Points are in the item's own coordinates; for 100 × 15, x 3 and 97 hit the sides, x 5
        // does not, and y 2 and 12 hit top and bottom.
        const QSize s(100, 15);
        QTest::addRow("3 px from the left") << QPoint(3, 7) << s << Edge::Left;
        QTest::addRow("3 px from the right") << QPoint(97, 7) << s << Edge::Right;
        QTest::addRow("5 px from the left is inside") << QPoint(5, 7) << s << Edge::None;
        QTest::addRow("beyond the right edge") << QPoint(103, 7) << s << Edge::Right;
        QTest::addRow("top") << QPoint(50, 2) << s << Edge::Top;
        QTest::addRow("bottom") << QPoint(50, 12) << s << Edge::Bottom;
        // Where a side and the top or bottom meet, the side wins.
        QTest::addRow("top-left corner resizes horizontally") << QPoint(2, 2) << s << Edge::Left;
        QTest::addRow("bottom-right corner resizes horizontally")
            << QPoint(98, 13) << s << Edge::Right;
        QTest::addRow("middle moves") << QPoint(50, 7) << s << Edge::None;
        // In an item only 10 high, y 6 already counts as the bottom edge.
        QTest::addRow("a low item is all top or bottom")
            << QPoint(50, 6) << QSize(100, 10) << Edge::Bottom;
    }
    void edges() {
        QFETCH(QPoint, at);
        QFETCH(QSize, size);
        QFETCH(Edge, edge);
        QCOMPARE(edgeAt(at, size), edge);
    }

    void dragging_data() {
        QTest::addColumn<QRect>("start");
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QPoint>("mouse");
        QTest::addColumn<Over>("over");
        QTest::addColumn<QRect>("result");
        // Grabbed 50, 10 into the item, a mouse at 260, 60 puts the top-left at 210, 50; over
        // another item a move is refused.
        const QRect g(200, 100, 100, 20);  // right edge 300, bottom 120
        QTest::addRow("move over the free area")
            << g << QPoint(50, 10) << QPoint(260, 60) << Over::Free << QRect(210, 50, 100, 20);
        QTest::addRow("move over itself")
            << g << QPoint(50, 10) << QPoint(260, 60) << Over::Self << QRect(210, 50, 100, 20);
        QTest::addRow("no move over another item")
            << g << QPoint(50, 10) << QPoint(260, 60) << Over::OtherItem << g;
        QTest::addRow("left edge follows the mouse")
            << g << QPoint(2, 10) << QPoint(180, 300) << Over::Free << QRect(180, 100, 120, 20);
        QTest::addRow("right edge, also over another item")
            << g << QPoint(98, 10) << QPoint(340, 5) << Over::OtherItem << QRect(200, 100, 140, 20);
        QTest::addRow("top edge") << QRect(200, 100, 100, 30) << QPoint(50, 2) << QPoint(0, 90)
                                  << Over::Free << QRect(200, 90, 100, 40);
        QTest::addRow("bottom edge") << QRect(200, 100, 100, 30) << QPoint(50, 28) << QPoint(0, 150)
                                     << Over::Free << QRect(200, 100, 100, 50);
        QTest::addRow("right edge past the left one: no minimum")
            << g << QPoint(98, 10) << QPoint(190, 0) << Over::Free << QRect(200, 100, -10, 20);
        const QRect home = homeRect(3);
        QTest::addRow("item in the palette stays while over itself")
            << home << QPoint(50, 7) << QPoint(70, 80) << Over::Self << home;
        QTest::addRow("item in the palette follows over the free area")
            << home << QPoint(50, 7) << QPoint(250, 47) << Over::Free << QRect(200, 40, 100, 15);
    }
    void dragging() {
        QFETCH(QRect, start);
        QFETCH(QPoint, press);
        QFETCH(QPoint, mouse);
        QFETCH(Over, over);
        QFETCH(QRect, result);
        // beginDrag records the press point within start; dragTo applies the mouse position to
        // start according to that.
        const Drag d = beginDrag(start, press);
        const QRect r = dragTo(d, start, mouse, over);
        QCOMPARE(r.left(), result.left());
        QCOMPARE(r.top(), result.top());
        QCOMPARE(r.width(), result.width());
        QCOMPARE(r.height(), result.height());
    }

    void aligning_data() {
        QTest::addColumn<Align>("how");
        QTest::addColumn<QVector<QRect>>("result");
        // right edges 300, 340, 250; bottoms 120, 90, 60
        QTest::addRow("right") << Align::Right
                               << QVector<QRect>{QRect(240, 100, 100, 20), QRect(300, 80, 40, 10),
                                                 QRect(290, 50, 50, 10)};
        QTest::addRow("left") << Align::Left
                              << QVector<QRect>{QRect(200, 100, 100, 20), QRect(200, 80, 40, 10),
                                                QRect(200, 50, 50, 10)};
        QTest::addRow("top") << Align::Top
                             << QVector<QRect>{QRect(200, 50, 100, 20), QRect(300, 50, 40, 10),
                                               QRect(200, 50, 50, 10)};
        QTest::addRow("bottom") << Align::Bottom
                                << QVector<QRect>{QRect(200, 100, 100, 20), QRect(300, 110, 40, 10),
                                                  QRect(200, 110, 50, 10)};
    }
    void aligning() {
        QFETCH(Align, how);
        QFETCH(QVector<QRect>, result);
        const QVector<QRect> in{QRect(200, 100, 100, 20), QRect(300, 80, 40, 10),
                                QRect(200, 50, 50, 10)};
        QCOMPARE(aligned(in, how), result);
        // An empty selection gives an empty result.
        QCOMPARE(aligned({}, how), QVector<QRect>());
    }

    void nudging_data() {
        QTest::addColumn<QRect>("item");
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        QTest::addColumn<bool>("resize");
        QTest::addColumn<QRect>("result");
        // the page: x 144 to 506, y 0 to 517
        QTest::addRow("one right") << QRect(200, 100, 50, 15) << 1 << 0 << false << QRect(201, 100, 50, 15);
        QTest::addRow("ten up") << QRect(200, 100, 50, 15) << 0 << -10 << false << QRect(200, 90, 50, 15);
        QTest::addRow("stops at the palette") << QRect(148, 100, 50, 15) << -10 << 0 << false
                                              << QRect(144, 100, 50, 15);
        QTest::addRow("stops at the top") << QRect(200, 3, 50, 15) << 0 << -10 << false
                                          << QRect(200, 0, 50, 15);
        // 450 + 10 would end past 506, so the item stops at 457, whose right edge is 457 + 50 - 1
        // = 506.
        QTest::addRow("stops at the right edge") << QRect(450, 100, 50, 15) << 10 << 0 << false
                                                 << QRect(457, 100, 50, 15);
        QTest::addRow("wider") << QRect(200, 100, 50, 15) << 10 << 0 << true << QRect(200, 100, 60, 15);
        // Resizing keeps width and height at one pixel at least.
        QTest::addRow("never below one pixel") << QRect(200, 100, 5, 3) << -10 << -10 << true
                                               << QRect(200, 100, 1, 1);
        // Width 20 + 10 and height 15 + 10 are cut to 27 and 18, ending at x 506 and y 517.
        QTest::addRow("never past the page") << QRect(480, 500, 20, 15) << 10 << 10 << true
                                             << QRect(480, 500, 27, 18);
    }
    void nudging() {
        QFETCH(QRect, item);
        QFETCH(int, dx);
        QFETCH(int, dy);
        QFETCH(bool, resize);
        QFETCH(QRect, result);
        QCOMPARE(nudged(item, dx, dy, resize, QRect(144, 0, 363, 518)), result);
    }

    void slidingHome_data() {
        QTest::addColumn<QRect>("from");
        QTest::addColumn<int>("n");
        QTest::addRow("from the page") << QRect(300, 400, 57, 10) << 3;
        QTest::addRow("from above and left") << QRect(2, 3, 160, 40) << 18;
        QTest::addRow("almost home") << QRect(17, 22 * 5 + 14, 98, 15) << 5;
        // Distances that are not multiples of five must still end exactly at home.
        QTest::addRow("odd distances") << QRect(151, 13, 3, 7) << 1;
    }
    void slidingHome() {
        QFETCH(QRect, from);
        QFETCH(int, n);
        // Each step before the last changes left, top and width by five pixels at most and keeps
        // the height; only the last rectangle is homeRect(n).
        const QVector<QRect> path = slideHomePath(from, n);
        QVERIFY(!path.isEmpty());
        QCOMPARE(path.last(), homeRect(n));
        QRect prev = from;
        for (int i = 0; i + 1 < path.size(); ++i) {
            const QRect& r = path[i];
            QVERIFY(std::abs(r.left() - prev.left()) <= 5);
            QVERIFY(std::abs(r.top() - prev.top()) <= 5);
            QVERIFY(std::abs(r.width() - prev.width()) <= 5);
            QCOMPARE(r.height(), from.height());  // the height is set only at the end
            prev = r;
        }
        // the last animated step is within 5 pixels of home in each of the three
        QVERIFY(std::abs(prev.left() - homeLeft) <= 5);
        QVERIFY(std::abs(prev.top() - homeRect(n).top()) <= 5);
        QVERIFY(std::abs(prev.width() - 100) <= 5);
    }

    void readouts_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QString>("satir");
        QTest::addColumn<QString>("sutun");
        // The decimal separator follows the locale: a comma for tr_TR, a point for en_US and C.
        QTest::addRow("tr") << "tr_TR" << QPoint(200, 40) << "2,3 cm"
                            << "3,2 cm";
        QTest::addRow("en") << "en_US" << QPoint(200, 40) << "2.3 cm"
                            << "3.2 cm";
        QTest::addRow("C") << "C" << QPoint(200, 40) << "2.3 cm"
                           << "3.2 cm";
        QTest::addRow("page corner") << "tr_TR" << QPoint(143, 0) << "0 cm"
                                     << "0 cm";
        // The page's right and bottom edges read 21 and 29,7 cm; a whole number is written without
        // decimals.
        QTest::addRow("page's right and bottom edges") << "tr_TR" << QPoint(506, 516) << "29,7 cm"
                                                       << "21 cm";
        QTest::addRow("left of the page is negative, truncated to zero")
            << "tr_TR" << QPoint(100, 1) << "0 cm"
            << "-2,4 cm";
        // A point one pixel left of the page reads "0 cm", not "-0 cm".
        QTest::addRow("just left of the page is no negative zero")
            << "tr_TR" << QPoint(142, 0) << "0 cm"
            << "0 cm";
    }
    void readouts() {
        QFETCH(QString, locale);
        QFETCH(QPoint, at);
        QFETCH(QString, satir);
        QFETCH(QString, sutun);
        const QLocale l(locale);
        // The row readout comes from y, the column readout from x; 518 and 507 are passed as the
        // page's bottom and right limits.
        QCOMPARE(rowReadout(at.y(), 518, l), satir);
        QCOMPARE(columnReadout(at.x(), 507, l), sutun);
    }

    void copyNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("copy");
        // A trailing number is raised by one, and a name without one gets 1.
        QTest::addRow("Form") << "Form" << QStringList{"Form"} << "Form1";
        QTest::addRow("Form1") << "Form1" << QStringList{"Form1"} << "Form2";
        QTest::addRow("Form9") << "Form9" << QStringList{"Form9"} << "Form10";
        // Candidates the predicate reports as taken are skipped, so Formu1 being taken gives
        // Formu2.
        QTest::addRow("taken numbers are skipped")
            << "Tizgen Formu" << QStringList{"Tizgen Formu", "Tizgen Formu1"} << "Tizgen Formu2";
        QTest::addRow("Teklif Formu4")
            << "Teklif Formu4" << QStringList{"Teklif Formu4"} << "Teklif Formu5";
        // At most three digits are read: F1234 gives F123 + 1 = F124, and text after those three
        // is dropped.
        QTest::addRow("three digits at most") << "F1234" << QStringList{} << "F124";
        QTest::addRow("text after three digits is dropped")
            << "A123 kopya" << QStringList{} << "A124";
        QTest::addRow("empty name") << "" << QStringList{} << "1";
    }
    void copyNames() {
        QFETCH(QString, name);
        QFETCH(QStringList, existing);
        QFETCH(QString, copy);
        // The lambda answers whether a candidate name already exists.
        QCOMPARE(freeName(name, [&](const QString& c) { return existing.contains(c); }), copy);
    }

    void copyNameWithLettersAfterTheDigitIsRefused() {
        // With fewer than three digits, any text after them throws, as "A12 kopya" shows beside
        // "A123 kopya".
        for (const char* s : {"Form 2b", "F1x", "F1-2", "A12 kopya"})
            QVERIFY_THROWS_EXCEPTION(
                data::ConversionError,
                freeName(QString::fromUtf8(s), [](const QString&) { return false; }));
    }

    void testLabels() {
        // the page's right edge prints at 794 report pixels
        const TestLabel t = testLabel(placed("Fax", QRect(143 + 363, 512, 10, 10)));
        QVERIFY(t.shown);
        QCOMPARE(t.geometry, QRect(794, 1123, 21, 21));
        const TestLabel m = testLabel(placed("Meslek", QRect(200, 40, 100, 15)));
        // The font name and size are passed on unchanged.
        QCOMPARE(m.geometry, QRect(124, 87, 218, 32));
        QCOMPARE(m.fontName, QStringLiteral("Arial"));
        QCOMPARE(m.fontSize, 9);
        // Items at home or absent are not shown on the test page.
        QVERIFY(!testLabel(placed("Home", homeRect(2))).shown);
        ScreenItem absent = placed("Gone", QRect(200, 40, 10, 10));
        absent.present = false;
        QVERIFY(!testLabel(absent).shown);
    }

    void undoSteps() {
        Screen a(designerItems), b(designerItems), c(designerItems);
        b[0] = placed("X", QRect(200, 40, 100, 15));
        c[0] = placed("X", QRect(220, 40, 100, 15));
        UndoStack u;
        // push takes the screens before and after a step; equal screens add nothing.
        u.push(a, a);  // a click without a move is no step
        QVERIFY(!u.canUndo());
        u.push(a, b);
        u.push(b, c);
        QCOMPARE(u.size(), 2);
        // Undo returns the before screens, newest first.
        QCOMPARE(u.undo(), b);
        QCOMPARE(u.undo(), a);
        QVERIFY(!u.canUndo());
        // The stack starts empty here; depth + 10 pushes drop the ten oldest, so the oldest one
        // left is from i 10.
        for (int i = 0; i < UndoStack::depth + 10; ++i) {
            Screen s(designerItems);
            s[1].geometry = QRect(i, 0, 1, 1);
            u.push(s, c);
        }
        QCOMPARE(u.size(), UndoStack::depth);
        // the oldest steps went first
        Screen last;
        while (u.canUndo()) last = u.undo();
        QCOMPARE(last[1].geometry.left(), 10);
    }

    void tableLines_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QString>("saved");
        QTest::addRow("seed item")
            << "Hitap;21;36;31;15;MS Sans Serif;8"
            << QStringList{"Hitap", "21", "36", "31", "15", "MS Sans Serif", "8"}
            << "Hitap;21;36;31;15;MS Sans Serif;8";
        // A six-field string gets height "0" in the fifth cell.
        QTest::addRow("six-field form gets height 0")
            << "X;10;20;30;Arial;9" << QStringList{"X", "10", "20", "30", "0", "Arial", "9"}
            << "X;10;20;30;0;Arial;9";
        // A string with fewer than seven fields repeats its last text up to seven cells.
        QTest::addRow("short string repeats its last text")
            << "Kısa;5" << QStringList{"Kısa", "5", "5", "5", "5", "5", "5"} << "Kısa;5;5;5;5;5;5";
        // The last field is cut to ten characters.
        QTest::addRow("long last field is cut to 10")
            << "A;1;2;3;4;F;123456789012" << QStringList{"A", "1", "2", "3", "4", "F", "1234567890"}
            << "A;1;2;3;4;F;1234567890";
    }
    void tableLines() {
        QFETCH(QString, stored);
        QFETCH(QStringList, cells);
        QFETCH(QString, saved);
        QCOMPARE(tableCells(stored), cells);
        QCOMPARE(joinCells(cells), saved);
    }

    void cellsWithSemicolonAreNotJoined() {
        // A cell holding the separator would split on reading, so joinCells throws.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 joinCells({"A;B", "1", "2", "3", "4", "Arial", "9"}));
    }

    void lastItems() {
        // An empty list gives 0, and so does a list of empty strings.
        QCOMPARE(lastItem({}), 0);
        QStringList s(18);
        QCOMPARE(lastItem(s), 0);
        s[15] = QStringLiteral("x");
        s[2] = QStringLiteral("y");
        // The number of the last non-empty string counts from one: index 15 gives 16, whatever
        // stands before it.
        QCOMPARE(lastItem(s), 16);
    }
};

// A test main with no GUI application object.
QTEST_GUILESS_MAIN(TestDesignerCore)
#include "test_designer_core.moc"
