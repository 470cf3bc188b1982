/*
 * Qt Test cases for TFaturaAyar, the drag-and-drop designer that places a layout's numbered items
 * on a page. An item's stored Sol is its window x minus 143, so item 1 with Sol 21 stands at x
 * 164. Each test seeds a layout (usually "Deneme" from kDeneme), opens the designer, and drives it
 * with mouse drags, keys, named tool buttons and QActions. The checks compare the model list
 * screen(), the widget geometry and data_->stored, which changes only on save, a font change or a
 * copy/delete. Modal windows the designer opens (preview, fine tuning, the designer itself through
 * the card door) are inspected and closed from single-shot timers that run inside their event
 * loops.
 */
#include "card/doors.h"
#include "controls/dbedit.h"
#include "layouts/designer_core.h"
#include "layouts/fatduzen.h"
#include "layouts/faturaayar.h"
#include "layouts/itemstring.h"
#include "report/export.h"
#include "report/preview.h"
#include "report/report.h"
#include "tests/layouts/fixture.h"
#include "tests/support/keys.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

using layouts::TFaturaAyar;
using layouttest::Data;

namespace {

// Seven items of the "Deneme" layout, stored one per line as name;Sol;Üst;En;Boy;font;size. Items
// with zero position and size stay in their home slot in the palette.
const QStringList kDeneme = {
    "Hitap;21;36;31;15;MS Sans Serif;8",  // 1: placed at window (164, 36)
    "Firma;0;0;0;0;MS Sans Serif;8",      // 2: home
    "Meslek;0;0;0;0;Arial;9",             // 3: home
    "Adres;50;100;100;20;Arial;9",        // 4: (193, 100), 100 x 20
    "A;100;200;60;15;Arial;9",            // 5: right edge 303
    "B;150;230;100;15;Arial;9",           // 6: right edge 393
    "C;50;260;40;15;Arial;9",             // 7: right edge 233
};

// Drags item n with the left button from a point inside it until the mouse is at a window
// point, in a few moves, and lets it go there.
void drag(TFaturaAyar& w, int n, QPoint grab, QPoint target) {
    // grab is in item coordinates. start is the same point in window coordinates, and the four
    // moves step evenly toward target: for example, start (214, 103) and target (250, 47) pass
    // through (223, 89), (232, 75), (241, 61) and (250, 47).
    QLineEdit* e = w.item(n);
    QTest::mousePress(e, Qt::LeftButton, Qt::NoModifier, grab);
    const QPoint start = e->mapTo(&w, grab);
    for (int i = 1; i <= 4; ++i) {
        const QPoint p = start + (target - start) * i / 4;
        QTest::mouseMove(e, e->mapFrom(&w, p));
    }
    QTest::mouseRelease(e, Qt::LeftButton, Qt::NoModifier, e->mapFrom(&w, target));
}

// Erases the name box from its end and types a new name, key by key.
void retype(QLineEdit* e, const QString& text) {
    // Moves the cursor to the end without selecting, then sends one Backspace per character so the
    // box is emptied through key events, as a user would do it.
    e->end(false);
    for (int i = e->text().size(); i > 0; --i) QTest::keyClick(e, Qt::Key_Backspace);
    testsupport::typeText(e, text);
}

// Reads the model's rectangle for item n from screen(), which is 0-based. It is compared apart
// from the widget's own geometry, since the two are checked separately.
QRect geometry(TFaturaAyar& w, int n) {
    return w.screen()[n - 1].geometry;
}

void click(TFaturaAyar& w, const char* button) {
    auto* b = w.findChild<QToolButton*>(QLatin1String(button));
    QVERIFY2(b, button);
    b->click();
}

// Looks up an action by object name and triggers it directly, without going through a menu or
// shortcut.
void trigger(QWidget& w, const char* action) {
    auto* a = w.findChild<QAction*>(QLatin1String(action));
    QVERIFY2(a, action);
    a->trigger();
}

void shot(QWidget& w, const QString& name) {
    const QString dir = qEnvironmentVariable("TIZGEN_SHOTS");
    if (!dir.isEmpty())
        w.grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

}  // namespace

class TestFaturaAyar : public QObject {
    Q_OBJECT
private slots:
    // A zero slide delay lets items sent home reach their slot at once, so geometry can be
    // compared right after the mouse is released.
    void initTestCase() { TFaturaAyar::slideDelayMs = 0; }
    void init() {
        data_ = std::make_unique<Data>();
        dialogs_ = std::make_unique<layouttest::Dialogs>();
        dialogs::resetAppException();
    }
    void cleanup() {
        w_.reset();
        dialogs_.reset();
        data_.reset();
    }

    // On "Tizgen Formu", İsim (Sol 23, Üst 17) stands at x 143 + 23 = 166. Every one of the 18
    // items has a static label in its own slot showing the same text.
    void seededLayouts() {
        data_->standOn(QStringLiteral("Tizgen Formu"));
        open();
        TFaturaAyar& w = *w_;
        QCOMPARE(w.windowTitle(), QStringLiteral("Basım Form Ayarı"));
        QCOMPARE(w.size(), QSize(507, 518));
        // İsim stands on the page at 143 + 23, Hitap waits in its slot
        QCOMPARE(w.item(3)->geometry(), QRect(166, 17, 55, 10));
        QCOMPARE(w.item(1)->geometry(), layouts::homeRect(1));
        for (int n = 1; n <= 18; ++n) {
            QVERIFY(w.item(n)->isVisible());
            QCOMPARE(w.staticText(n)->text(), w.item(n)->text());
            QCOMPARE(w.staticText(n)->geometry(), layouts::slotRect(n));
        }
        QCOMPARE(w.findChild<QLineEdit*>("DBEdit1")->text(), QStringLiteral("Tizgen Formu"));
        shot(w, QStringLiteral("designer-tizgen-formu"));

        // the chooser moves to the other layout and loads its items
        auto* cb = w.findChild<QComboBox*>("ayarlcb");
        QCOMPARE(cb->currentText(), QStringLiteral("Tizgen Formu"));
        const int etiket = cb->findText(QStringLiteral("Etiket Formu"));
        QVERIFY(etiket >= 0);
        // setCurrentIndex alone does not emit QComboBox::activated, which is emitted only for user
        // choices, so the signal is emitted by hand to load the chosen layout.
        cb->setCurrentIndex(etiket);
        emit cb->activated(etiket);
        // Choosing in the combo box moves the FormT row to "Etiket Formu". Its item 1 (Sol 21)
        // then lands at x 164 and item 17 (Sol 187) at x 330.
        QCOMPARE(data_->dm->FormT->text("Isim"), QStringLiteral("Etiket Formu"));
        QCOMPARE(w.item(1)->geometry(), QRect(164, 36, 31, 15));
        QCOMPARE(w.item(17)->geometry(), QRect(330, 35, 100, 15));
        QCOMPARE(w.item(6)->geometry(), layouts::homeRect(6));
        QCOMPARE(w.findChild<QLineEdit*>("DBEdit1")->text(), QStringLiteral("Etiket Formu"));
        shot(w, QStringLiteral("designer-etiket-formu"));
        // choosing a layout does not change the one the settings name
        QCOMPARE(data_->tizgenSec(), QStringLiteral("Tizgen Formu"));
    }

    // Down in the name box opens the chooser's popup, and the popup must not reach past the combo
    // box's right edge.
    void downArrowInTheNameBoxOpensTheChooser() {
        data_->standOn(QStringLiteral("Tizgen Formu"));
        open();
        auto* name = w_->findChild<QLineEdit*>("DBEdit1");
        auto* cb = w_->findChild<QComboBox*>("ayarlcb");
        QTest::keyClick(name, Qt::Key_Down);
        QTRY_VERIFY(cb->view()->isVisible());
        // the list opens leftwards, over the name box
        QVERIFY(cb->view()->window()->geometry().right() <=
                cb->mapToGlobal(QPoint(cb->width(), 0)).x() + 1);
        cb->hidePopup();
    }

    // The grab point (50, 7) stays under the mouse, so a drop at (250, 47) puts the item's
    // top-left at (200, 40), and it keeps a 100 × 15 size. It is then stored as Sol 200 − 143 = 57
    // and Üst 40.
    void draggedItemSavesWhereItWasDropped() {
        addDeneme();
        open();
        TFaturaAyar& w = *w_;
        drag(w, 3, QPoint(50, 7), QPoint(250, 47));
        QCOMPARE(geometry(w, 3), QRect(200, 40, 100, 15));
        QCOMPARE(w.item(3)->geometry(), QRect(200, 40, 100, 15));
        QCOMPARE(w.sutunText(), QStringLiteral("3,2 cm"));
        QCOMPARE(w.satirText(), QStringLiteral("2,3 cm"));
        // nothing reaches the table before saving
        QCOMPARE(data_->stored("Deneme", 3), QStringLiteral("Meslek;0;0;0;0;Arial;9"));
        click(w, "kaydet");
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(data_->stored("Deneme", 3), QStringLiteral("Meslek;57;40;100;15;Arial;9"));
        // untouched items, placed or at home, save unchanged; absent ones stay empty
        for (int n : {1, 2, 4, 5, 6, 7}) QCOMPARE(data_->stored("Deneme", n), kDeneme[n - 1]);
        QCOMPARE(data_->stored("Deneme", 8), QString());
    }

    // Where the press lands inside item 4 (193, 100, 100 × 20) picks the action. A point near an
    // edge resizes that edge, a point near the bottom-right corner resizes only the width, and a
    // point in the middle moves the item.
    void edgeZonesResize_data() {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QRect>("result");
        // item 4 stands at (193, 100), 100 x 20
        QTest::addRow("left edge") << QPoint(3, 10) << QPoint(170, 110) << QRect(170, 100, 123, 20);
        QTest::addRow("right edge")
            << QPoint(97, 10) << QPoint(350, 90) << QRect(193, 100, 157, 20);
        QTest::addRow("top edge") << QPoint(50, 2) << QPoint(230, 80) << QRect(193, 80, 100, 40);
        QTest::addRow("bottom edge")
            << QPoint(50, 18) << QPoint(260, 150) << QRect(193, 100, 100, 50);
        QTest::addRow("corner resizes horizontally")
            << QPoint(98, 18) << QPoint(330, 160) << QRect(193, 100, 137, 20);
        QTest::addRow("middle moves")
            << QPoint(50, 10) << QPoint(300, 310) << QRect(250, 300, 100, 20);
    }
    void edgeZonesResize() {
        QFETCH(QPoint, press);
        QFETCH(QPoint, to);
        QFETCH(QRect, result);
        addDeneme();
        open();
        drag(*w_, 4, press, to);
        QCOMPARE(geometry(*w_, 4), result);
        click(*w_, "kaydet");
        // The stored Sol is the window left minus 143, and Üst, En and Boy are stored as the
        // rectangle shows them.
        QCOMPARE(data_->stored("Deneme", 4), QStringLiteral("Adres;%1;%2;%3;%4;Arial;9")
                                                 .arg(result.left() - 143)
                                                 .arg(result.top())
                                                 .arg(result.width())
                                                 .arg(result.height()));
    }

    void itemsEndingWithoutSizeOrInThePaletteGoHome() {
        addDeneme();
        open();
        TFaturaAyar& w = *w_;
        // the right edge dragged past the left one: no width left
        drag(w, 4, QPoint(97, 10), QPoint(150, 110));
        QCOMPARE(geometry(w, 4), layouts::homeRect(4));
        // a placed item let go in the palette slides home, wherever the mouse is
        drag(w, 1, QPoint(15, 7), QPoint(60, 300));
        QCOMPARE(geometry(w, 1), layouts::homeRect(1));
        QCOMPARE(w.item(1)->geometry(), layouts::homeRect(1));
        // an item at home does not follow the mouse while the mouse is over it
        const QRect home2 = geometry(w, 2);
        QTest::mousePress(w.item(2), Qt::LeftButton, {}, QPoint(10, 7));
        QTest::mouseMove(w.item(2), QPoint(40, 8));
        QTest::mouseMove(w.item(2), QPoint(80, 9));
        QCOMPARE(geometry(w, 2), home2);
        QTest::mouseRelease(w.item(2), Qt::LeftButton, {}, QPoint(80, 9));
        QCOMPARE(geometry(w, 2), home2);
        click(w, "kaydet");
        QCOMPARE(data_->stored("Deneme", 1), QStringLiteral("Hitap;0;0;0;0;MS Sans Serif;8"));
        QCOMPARE(data_->stored("Deneme", 4), QStringLiteral("Adres;0;0;0;0;Arial;9"));
        QCOMPARE(data_->stored("Deneme", 2), kDeneme[1]);
    }

    // Item 7 moves freely to top 193 (mouse y 200 minus grab y 7). Over item 4 it holds its last
    // free spot, and it moves again once the target at y 60 is clear, giving top 53.
    void movingItemStopsOverAnotherItem() {
        addDeneme();
        open();
        TFaturaAyar& w = *w_;
        // item 7 (193, 260) moved up onto item 4 (193, 100, 100 x 20): it stops short of it
        QLineEdit* e = w.item(7);
        QTest::mousePress(e, Qt::LeftButton, {}, QPoint(20, 7));
        QTest::mouseMove(e, e->mapFrom(&w, QPoint(213, 200)));
        QCOMPARE(geometry(w, 7), QRect(193, 193, 40, 15));
        QTest::mouseMove(e, e->mapFrom(&w, QPoint(213, 110)));  // over item 4
        QCOMPARE(geometry(w, 7), QRect(193, 193, 40, 15));
        QTest::mouseMove(e, e->mapFrom(&w, QPoint(213, 60)));  // free again
        QCOMPARE(geometry(w, 7), QRect(193, 53, 40, 15));
        QTest::mouseRelease(e, Qt::LeftButton, {}, e->mapFrom(&w, QPoint(213, 60)));
    }

    // Ctrl-click marks items without moving them and paints their base blue. The align actions
    // then move the marked items only.
    void ctrlClickSelectsAndAlignsRight() {
        addDeneme();
        open();
        TFaturaAyar& w = *w_;
        for (int n : {5, 6, 7})
            QTest::mouseClick(w.item(n), Qt::LeftButton, Qt::ControlModifier, QPoint(20, 7));
        for (int n : {5, 6, 7}) {
            QVERIFY(w.isSelected(n));
            QCOMPARE(w.item(n)->palette().color(QPalette::Base), QColor(0, 0, 255));
        }
        QVERIFY(!w.isSelected(4));
        QCOMPARE(geometry(w, 5), QRect(243, 200, 60, 15));  // a click is no drag
        trigger(w, "SagdanHizala");
        // Right-aligning to the rightmost right edge, 393 from B, puts A at 393 − 60 = 333 and C
        // at 393 − 40 = 353.
        QCOMPARE(geometry(w, 5), QRect(333, 200, 60, 15));
        QCOMPARE(geometry(w, 6), QRect(293, 230, 100, 15));
        QCOMPARE(geometry(w, 7), QRect(353, 260, 40, 15));
        QCOMPARE(geometry(w, 4), QRect(193, 100, 100, 20));
        QVERIFY(w.isSelected(5));  // the mark stays
        trigger(w, "UsttenHizala");
        for (int n : {5, 6, 7}) QCOMPARE(geometry(w, n).top(), 200);
        // a second Ctrl-click takes the mark away; the others still align
        QTest::mouseClick(w.item(7), Qt::LeftButton, Qt::ControlModifier, QPoint(20, 7));
        QVERIFY(!w.isSelected(7));
        // With C unmarked, left-aligning A and B uses their leftmost left, which is 293 from B
        // after the right align, while C stays at 353.
        trigger(w, "SoldanHizala");
        QCOMPARE(geometry(w, 6).left(), 293);
        QCOMPARE(geometry(w, 5).left(), 293);
        QCOMPARE(geometry(w, 7).left(), 353);
    }

    // Three drags and one align give four undo steps, and each Ctrl+Z takes back the latest one.
    // The third press undoes only item 4's resize and leaves item 3 where it was dropped.
    void ctrlZTakesBackDragsAndAligns() {
        addDeneme();
        open();
        TFaturaAyar& w = *w_;
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        drag(w, 3, QPoint(50, 7), QPoint(250, 47));
        drag(w, 4, QPoint(97, 10), QPoint(350, 90));
        drag(w, 1, QPoint(15, 7), QPoint(60, 300));
        for (int n : {5, 6})
            QTest::mouseClick(w.item(n), Qt::LeftButton, Qt::ControlModifier, QPoint(20, 7));
        trigger(w, "AlttanHizala");
        QCOMPARE(w.undoSteps(), 4);
        QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(geometry(w, 5), QRect(243, 200, 60, 15));
        QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(geometry(w, 1), QRect(164, 36, 31, 15));
        QCOMPARE(w.item(1)->geometry(), QRect(164, 36, 31, 15));
        QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(geometry(w, 4), QRect(193, 100, 100, 20));
        QCOMPARE(geometry(w, 3), QRect(200, 40, 100, 15));
        QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(geometry(w, 3), layouts::homeRect(3));
        // With the undo stack empty, a further Ctrl+Z changes nothing. Saving then writes kDeneme
        // unchanged.
        QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);  // nothing left: nothing moves
        QCOMPARE(geometry(w, 3), layouts::homeRect(3));
        click(w, "kaydet");
        for (int n = 1; n <= 7; ++n) QCOMPARE(data_->stored("Deneme", n), kDeneme[n - 1]);
    }

    // change holds the expected deltas. A plain arrow moves by 1 and Shift by 10; Ctrl resizes by
    // 1 and Ctrl+Shift by 10. Up with Ctrl shrinks the height.
    void arrowKeysMoveAndResizeMarkedItems_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<QRect>("change");  // x, y moved; width, height grown
        QTest::newRow("right") << int(Qt::Key_Right) << 0 << QRect(1, 0, 0, 0);
        QTest::newRow("up, Shift") << int(Qt::Key_Up) << int(Qt::ShiftModifier) << QRect(0, -10, 0, 0);
        QTest::newRow("left, Shift") << int(Qt::Key_Left) << int(Qt::ShiftModifier)
                                     << QRect(-10, 0, 0, 0);
        QTest::newRow("wider, Ctrl") << int(Qt::Key_Right) << int(Qt::ControlModifier)
                                     << QRect(0, 0, 1, 0);
        QTest::newRow("lower, Ctrl+Shift")
            << int(Qt::Key_Up) << int(Qt::ControlModifier | Qt::ShiftModifier) << QRect(0, 0, 0, -10);
    }

    void arrowKeysMoveAndResizeMarkedItems() {
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(QRect, change);
        addDeneme();
        open();
        TFaturaAyar& w = *w_;
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Tab reaches the items on the page; Space marks the one with the focus
        bool reached = false;
        // The loop is capped at 40 Tabs, so a focus chain that never reaches item 5 fails on
        // reached instead of running on forever.
        for (int i = 0; i < 40 && !reached; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached = QApplication::focusWidget() == w.item(5);
        }
        QVERIFY(reached);
        QTest::keyClick(w.item(5), Qt::Key_Space);
        w.item(6)->setFocus();
        QTest::keyClick(w.item(6), Qt::Key_Space);
        QVERIFY(w.isSelected(5) && w.isSelected(6) && !w.isSelected(4));
        QCOMPARE(w.item(5)->accessibleDescription(), QStringLiteral("işaretli"));
        const layouts::Screen before = w.screen();
        // One key press moves both marked items, and it counts as a single undo step. Item 4 is
        // not marked and does not move.
        QTest::keyClick(w.item(6), Qt::Key(key), Qt::KeyboardModifiers(mods));
        for (int n : {5, 6}) {
            const QRect b = before[n - 1].geometry;
            const QRect want(b.left() + change.left(), b.top() + change.top(),
                             b.width() + change.width(), b.height() + change.height());
            QCOMPARE(geometry(w, n), want);
            QCOMPARE(w.item(n)->geometry(), want);
        }
        QCOMPARE(geometry(w, 4), before[3].geometry);
        QCOMPARE(w.undoSteps(), 1);
        QTest::keyClick(w.item(6), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(w.screen() == before);
        // with no item marked, the arrows move the item with the focus; never off the page into
        // the palette
        QTest::keyClick(w.item(6), Qt::Key_Space);
        w.item(5)->setFocus();
        QTest::keyClick(w.item(5), Qt::Key_Space);
        QVERIFY(!w.isSelected(5) && !w.isSelected(6));
        w.item(7)->setFocus();
        // Ten Shift+Left presses would move item 7 100 to the left from 193, but it stops at
        // pageLeft + 1 and is not sent home.
        for (int i = 0; i < 10; ++i) QTest::keyClick(w.item(7), Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(geometry(w, 7).left(), layouts::pageLeft + 1);
        QVERIFY(!w.screen()[6].atHome());
    }

    // The copy's name takes the trailing number plus one, or 1 when there is none: "Form9" gives
    // "Form10".
    void copyTakesTheNextFreeNumber_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("copy");
        QTest::addRow("Form") << "Form"
                              << "Form1";
        QTest::addRow("Form9") << "Form9"
                               << "Form10";
        QTest::addRow("Tizgen Formu") << "Tizgen Formu"
                                      << "Tizgen Formu1";
    }
    void copyTakesTheNextFreeNumber() {
        QFETCH(QString, name);
        QFETCH(QString, copy);
        // "Tizgen Formu" is already seeded, so only the other names are added with the kDeneme
        // items.
        if (name != QLatin1String("Tizgen Formu"))
            data_->addLayout(name, kDeneme);
        data_->standOn(name);
        open();
        // "Temizle" first offers to copy the form. Answering Yes makes the copy current in both
        // FormT and the chooser, with all 18 lines equal to the source.
        dialogs_->answers = {dialogs::Yes};
        click(*w_, "Temizle");
        QCOMPARE(dialogs_->texts_shown(),
                 QStringList{"Bu formun aynısından yeni bir form oluşturayım mı?"});
        QCOMPARE(dialogs_->captions(), QStringList{"Yeni Form"});
        QVERIFY(data_->names().contains(copy));
        QCOMPARE(data_->dm->FormT->text("Isim"), copy);
        QCOMPARE(w_->findChild<QComboBox*>("ayarlcb")->currentText(), copy);
        for (int n = 1; n <= 18; ++n) QCOMPARE(data_->stored(copy, n), data_->stored(name, n));
    }

    // A name with letters after its number ("Form 2b") cannot be numbered. The copy ends in the
    // error message, and no layout is added or chosen.
    void copyOfANameWithLettersAfterItsNumberIsRefused() {
        data_->addLayout(QStringLiteral("Form 2b"), kDeneme);
        data_->standOn(QStringLiteral("Form 2b"));
        open();
        dialogs::installAppException();
        const QStringList before = data_->names();
        click(*w_, "Temizle");
        QCOMPARE(dialogs_->texts_shown(), QStringList{"Yanlış girdiniz!"});
        QCOMPARE(data_->names(), before);
        QCOMPARE(data_->dm->FormT->text("Isim"), QStringLiteral("Form 2b"));
    }

    void clearPutsEveryItemHomeUntilSaved() {
        addDeneme();
        open();
        // Answering No to the copy leads to the clear question. Yes to that sends every item home
        // with MS Sans Serif, but the table keeps item 4 until save.
        dialogs_->answers = {dialogs::No, dialogs::Yes};
        click(*w_, "Temizle");
        QCOMPARE(dialogs_->texts_shown(),
                 (QStringList{"Bu formun aynısından yeni bir form oluşturayım mı?",
                              "Bu formu temizlemek mi istiyorsunuz"}));
        for (int n = 1; n <= 7; ++n) {
            QCOMPARE(geometry(*w_, n), layouts::homeRect(n));
            QCOMPARE(w_->screen()[n - 1].fontName, QStringLiteral("MS Sans Serif"));
        }
        QCOMPARE(data_->stored("Deneme", 4), kDeneme[3]);
        // clearing can be taken back as well
        w_->undoClick();
        QCOMPARE(geometry(*w_, 4), QRect(193, 100, 100, 20));
        w_->undoClick();
        dialogs_->answers = {dialogs::No, dialogs::Yes};
        click(*w_, "Temizle");
        // After clearing again and saving, item 4 is stored as zeros with the default font, and
        // the absent item 8 stays empty.
        click(*w_, "kaydet");
        QCOMPARE(data_->stored("Deneme", 4), QStringLiteral("Adres;0;0;0;0;MS Sans Serif;8"));
        QCOMPARE(data_->stored("Deneme", 8), QString());
    }

    void deleteRevertAndTheLastLayout() {
        addDeneme();
        open();
        TFaturaAyar& w = *w_;
        // revert: No to deleting, Yes to the stored form
        drag(w, 3, QPoint(50, 7), QPoint(250, 47));
        // "iptal" asks about deleting first. No leads to the revert question, and Yes to that
        // reloads the stored form, which sends the unsaved drag of item 3 home.
        dialogs_->answers = {dialogs::No, dialogs::Yes};
        click(w, "iptal");
        QCOMPARE(dialogs_->texts_shown(),
                 (QStringList{"Bu formu kayıtlardan çıkartmak mı istiyorsunuz",
                              "Bu formun kayıtlardaki ilk halini mi istiyorsunuz"}));
        QCOMPARE(dialogs_->captions(), (QStringList{"Eski Form", "Eski Form"}));
        QCOMPARE(geometry(w, 3), layouts::homeRect(3));
        QCOMPARE(data_->names().size(), 3);

        // delete: the designer moves to the row that is now current
        dialogs_->clear();
        dialogs_->answers = {dialogs::Yes};
        // Deleting "Deneme" leaves two layouts. The designer loads the row that FormT is now on,
        // and the chooser lists only those two.
        click(w, "iptal");
        QVERIFY(!data_->names().contains("Deneme"));
        const QString now = data_->dm->FormT->text("Isim");
        QVERIFY(data_->names().contains(now));
        QCOMPARE(w.findChild<QComboBox*>("ayarlcb")->currentText(), now);
        QCOMPARE(w.findChild<QComboBox*>("ayarlcb")->count(), 2);
        QCOMPARE(w.item(1)->text(), QStringLiteral("Hitap"));

        dialogs_->answers = {dialogs::Yes};
        click(w, "iptal");
        QCOMPARE(data_->names().size(), 1);
        // the last layout stays: deleting it would leave nothing to print with
        dialogs_->clear();
        dialogs_->answers = {dialogs::Yes};
        // With one layout left, deleting is refused. The message list holds the delete question
        // and the "Son form silinemez" notice, which makes 2.
        click(w, "iptal");
        QCOMPARE(dialogs_->messages.size(), 2);
        QVERIFY(dialogs_->messages.last().text.contains(QStringLiteral("Son form silinemez")));
        QCOMPARE(data_->names().size(), 1);
        QVERIFY(!data_->names().first().isEmpty());
        click(w, "kaydet");
        QCOMPARE(data_->names().size(), 1);
        QVERIFY(!data_->names().first().isEmpty());
    }

    // Saving under a name another layout has shows a "Form Adı" message and keeps the window open.
    // An empty name is refused the same way.
    void renamingRefusesATakenNameAndCarriesTheSettings() {
        addDeneme();
        open();
        auto* name = w_->findChild<controls::DBEdit*>("DBEdit1");
        retype(name, QStringLiteral("Tizgen Formu"));
        click(*w_, "kaydet");
        QCOMPARE(dialogs_->captions(), QStringList{"Form Adı"});
        QVERIFY(dialogs_->texts_shown().first().contains(QStringLiteral("zaten var")));
        QVERIFY(w_->isVisible());  // nothing saved, the window stays
        QCOMPARE(data_->names(), (QStringList{"Deneme", "Etiket Formu", "Tizgen Formu"}));
        retype(name, QString());
        click(*w_, "kaydet");
        QVERIFY(dialogs_->texts_shown().last().contains(QStringLiteral("boş")));
        QVERIFY(w_->isVisible());
        // closed with a name that cannot be stored, the row is left as it was
        w_->reject();
        QVERIFY(!data_->dm->FormT->isEditing());
        QCOMPARE(data_->dm->FormT->text("Isim"), QStringLiteral("Deneme"));

        // renaming the layout in use takes the settings along
        data_->standOn(QStringLiteral("Tizgen Formu"));
        w_->show();
        // Renaming the layout the settings point to, "Tizgen Formu", also changes tizgenSec to the
        // new name.
        retype(name, QStringLiteral("Rehber Tizgen"));
        dialogs_->clear();
        click(*w_, "kaydet");
        QCOMPARE(dialogs_->messages.size(), 0);
        QVERIFY(data_->names().contains("Rehber Tizgen"));
        QCOMPARE(data_->tizgenSec(), QStringLiteral("Rehber Tizgen"));
    }

    void rightButtonChangesTheFontAtOnce() {
        addDeneme();
        open();
        TFaturaAyar& w = *w_;
        drag(w, 3, QPoint(50, 7), QPoint(250, 47));
        drag(w, 4, QPoint(50, 10), QPoint(300, 310));
        dialogs_->fonts = {{QStringLiteral("Liberation Serif"), 12}};
        // The right button opens the font dialog seeded with item 4's font (Arial, 9). The result
        // is stored at once together with the stored position 50;100;100;20, not the unsaved
        // screen position (250, 300).
        QTest::mousePress(w.item(4), Qt::RightButton, {}, QPoint(30, 10));
        QTest::mouseRelease(w.item(4), Qt::RightButton, {}, QPoint(30, 10));
        QCOMPARE(dialogs_->fontRequests.size(), 1);
        QCOMPARE(dialogs_->fontRequests[0].family, QStringLiteral("Arial"));
        QCOMPARE(dialogs_->fontRequests[0].pointSize, 9);
        // stored at once with the stored position; the screen keeps its unsaved moves
        QCOMPARE(data_->stored("Deneme", 4),
                 QStringLiteral("Adres;50;100;100;20;Liberation Serif;12"));
        QCOMPARE(data_->stored("Deneme", 3), kDeneme[2]);
        QCOMPARE(geometry(w, 3), QRect(200, 40, 100, 15));
        QCOMPARE(geometry(w, 4), QRect(250, 300, 100, 20));
        QCOMPARE(w.item(4)->font().pointSize(), 12);
        // taking back the move keeps the new font
        w.undoClick();
        QCOMPARE(geometry(w, 4), QRect(193, 100, 100, 20));
        QCOMPARE(w.screen()[3].fontName, QStringLiteral("Liberation Serif"));
        // a cancelled dialog writes the font it was given
        QTest::mousePress(w.item(5), Qt::RightButton, {}, QPoint(30, 7));
        QCOMPARE(data_->stored("Deneme", 5), kDeneme[4]);
        click(w, "kaydet");
        QCOMPARE(data_->stored("Deneme", 4),
                 QStringLiteral("Adres;50;100;100;20;Liberation Serif;12"));
        QCOMPARE(data_->stored("Deneme", 3), QStringLiteral("Meslek;57;40;100;15;Arial;9"));
    }

    void testPrintShowsTheUnsavedScreen() {
        addDeneme();
        open();
        TFaturaAyar& w = *w_;
        drag(w, 3, QPoint(50, 7), QPoint(250, 47));
        drag(w, 1, QPoint(15, 7), QPoint(60, 300));  // Hitap goes home: not printed
        report::PreparedReport pages;
        QString title;
        // The preview is modal, so click() blocks. This callback runs inside its event loop,
        // retries every 10 ms until the preview has pages, then copies them and closes the preview
        // so click() returns.
        std::function<void()> grabPreview = [&] {
            auto* p = qobject_cast<report::TQRStandardPreview*>(QApplication::activeModalWidget());
            if (!p || p->pageCount() == 0) {
                QTimer::singleShot(10, grabPreview);
                return;
            }
            pages = p->prepared();
            title = p->windowTitle();
            p->close();
        };
        QTimer::singleShot(0, grabPreview);
        click(w, "yazdir");
        QCOMPARE(pages.pageCount(), 1);
        QCOMPARE(pages.title, QStringLiteral("Ayar Önizleme"));
        QVERIFY(title.contains(QStringLiteral("Ayar Önizleme")));
        QHash<QString, QPointF> at;
        for (const report::TextRun& r : pages.pages[0].texts) at[r.text] = r.box.topLeft();
        // Meslek at window (200, 40): page (57, 40) units, (124, 87) report pixels
        QVERIFY2(at.contains("Meslek"), qPrintable(pages.pageText(1)));
        QCOMPARE(int(at["Meslek"].x()), 124);
        QCOMPARE(int(at["Meslek"].y()), 87);
        QCOMPARE(int(at["Adres"].x()), layouts::unitsToPixelsX(50));
        QCOMPARE(int(at["Adres"].y()), layouts::unitsToPixelsY(100));
        QVERIFY(!at.contains("Hitap"));
        QVERIFY(!at.contains("Firma"));
        // the labels have the silver background; items at home leave no box
        int boxes = 0;
        // Only placed items get a silver box: Meslek, Adres, A, B and C make 5.
        for (const report::RectShape& r : pages.pages[0].rects)
            if (r.brush == QColor(0xC0, 0xC0, 0xC0))
                ++boxes;
        QCOMPARE(boxes, 5);  // Meslek, Adres, A, B, C
        // the same positions in the PDF the preview writes (points: report pixels x 0.75)
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("ayar.pdf"));
        // pdftotext -bbox gives word boxes in points, which are report pixels × 0.75. Meslek's
        // left should be about 124 × 0.75 = 93 (within 2), and its box should lie between y 65.25
        // − 0.5 and (87 + 32) × 0.75 = 89.25.
        report::exportPdf(pages, pdf);
        QProcess bbox;
        bbox.start(QStringLiteral("pdftotext"),
                   {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
        QVERIFY(bbox.waitForFinished(20000));
        const QString html = QString::fromUtf8(bbox.readAllStandardOutput());
        const QRegularExpression word(QStringLiteral(
            R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">Meslek</word>)re"));
        const QRegularExpressionMatch m = word.match(html);
        QVERIFY2(m.hasMatch(), qPrintable(html));
        QVERIFY(std::abs(m.captured(1).toDouble() - 124 * 0.75) < 2.0);
        QVERIFY(m.captured(2).toDouble() >= 87 * 0.75 - 0.5);
        QVERIFY(m.captured(3).toDouble() <= (87 + 32) * 0.75);
        QVERIFY(!html.contains(QStringLiteral(">Hitap<")));
        // The preview page is written as a PNG only when TIZGEN_SHOTS names a folder.
        if (!qEnvironmentVariable("TIZGEN_SHOTS").isEmpty())
            report::exportPng(
                pages, 1, QDir(qEnvironmentVariable("TIZGEN_SHOTS")).filePath("ayar-onizleme.png"));
        // the table is as it was
        QCOMPARE(data_->stored("Deneme", 3), kDeneme[2]);
        QVERIFY(w.isVisible());
    }

    void testPrintOfTheRightEdge() {
        data_->addLayout(QStringLiteral("Kenar"),
                         {"Sağ;363;512;0;0;Arial;9", "Sol;0;0;10;10;Arial;9"});
        data_->standOn(QStringLiteral("Kenar"));
        open();
        // The test report always has 18 controls, named T1 onward. "Sağ" at Sol 363, Üst 512 is
        // placed at (794, 1123), the 10 × 10 "Sol" becomes 21 × 21, and the absent item 3 is
        // disabled.
        const report::Report r = w_->testReport();
        QCOMPARE(r.pageHeader.controls.size(), 18);
        QCOMPARE(r.pageHeader.controls[0].geometry.topLeft(), QPoint(794, 1123));
        QCOMPARE(r.pageHeader.controls[1].geometry, QRect(0, 0, 21, 21));
        QVERIFY(!r.pageHeader.controls[2].enabled);
        QCOMPARE(r.pageHeader.controls[0].name, QStringLiteral("T1"));
    }

    void unreadableItemStopsLoadingAndIsLeftAlone() {
        addDeneme();
        QStringList bad = kDeneme;
        // Item 2's Sol "a" is not a number. Loading stops there, so only item 1 of "Bozuk" is
        // shown and items 2 to 18 are hidden.
        bad[1] = QStringLiteral("Firma;a;0;0;0;Arial;9");
        for (int n = 3; n <= 7; ++n) bad[n - 1] = QStringLiteral("Z%1;0;0;0;0;Arial;8").arg(n);
        data_->addLayout(QStringLiteral("Bozuk"), bad);
        data_->standOn(QStringLiteral("Deneme"));
        open();  // on Deneme: every item shown
        dialogs::installAppException();
        auto* cb = w_->findChild<QComboBox*>("ayarlcb");
        const int i = cb->findText(QStringLiteral("Bozuk"));
        emit cb->activated(i);
        QCOMPARE(dialogs_->texts_shown(), QStringList{"Yanlış girdiniz!"});
        QCOMPARE(data_->dm->FormT->text("Isim"), QStringLiteral("Bozuk"));
        QVERIFY(w_->item(1)->isVisible());
        for (int n = 2; n <= 18; ++n) QVERIFY(!w_->item(n)->isVisible());
        // saving writes what was read and leaves the rest as it is, not Deneme's screen
        drag(*w_, 1, QPoint(15, 7), QPoint(300, 200));
        click(*w_, "kaydet");
        QCOMPARE(data_->stored("Bozuk", 2), bad[1]);
        for (int n = 3; n <= 7; ++n) QCOMPARE(data_->stored("Bozuk", n), bad[n - 1]);
        QCOMPARE(data_->stored("Bozuk", 1), QStringLiteral("Hitap;142;193;31;15;MS Sans Serif;8"));
    }

    void pointerShapesAndReadouts() {
        addDeneme();
        open();
        TFaturaAyar& w = *w_;
        // Sends a bare mouse move with no button, so only the hover handling runs: the cursor
        // shape and the readouts.
        auto hover = [&](QWidget* target, QPoint at) {
            QMouseEvent me(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton,
                           Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(target, &me);
        };
        // Near item 4's left edge the cursor is horizontal-resize, near its bottom it is
        // vertical-resize, and in the middle it is an arrow. An item in the palette always gets
        // the arrow.
        hover(w.item(4), QPoint(2, 10));
        QCOMPARE(w.item(4)->cursor().shape(), Qt::SizeHorCursor);
        hover(w.item(4), QPoint(50, 18));
        QCOMPARE(w.item(4)->cursor().shape(), Qt::SizeVerCursor);
        hover(w.item(4), QPoint(50, 10));
        QCOMPARE(w.item(4)->cursor().shape(), Qt::ArrowCursor);
        hover(w.item(2), QPoint(2, 7));  // an item in the palette is not resized by the eye
        QCOMPARE(w.item(2)->cursor().shape(), Qt::ArrowCursor);
        // The column and row readouts follow the mouse over the window. A point left of the page,
        // such as x 100, gives a negative column.
        hover(&w, QPoint(200, 40));
        QCOMPARE(w.sutunText(), QStringLiteral("3,2 cm"));
        QCOMPARE(w.satirText(), QStringLiteral("2,3 cm"));
        hover(&w, QPoint(100, 300));
        QCOMPARE(w.sutunText(), QStringLiteral("-2,4 cm"));
    }

    void popupMenuAndShortcuts() {
        addDeneme();
        open();
        TFaturaAyar& w = *w_;
        auto* menu = w.findChild<QMenu*>();
        QVERIFY(menu);
        QStringList shown;
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                shown << a->text();
        QCOMPARE(shown, (QStringList{"Geri Al", "Soldan Hizala", "Üstten Hizala", "Sağdan Hizala",
                                     "Alttan Hizala", "İnce Ayar", "Temizle"}));
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Ctrl+T asks about a copy; Ctrl+I about deleting
        dialogs_->answers = {dialogs::No, dialogs::No};
        QTest::keyClick(&w, Qt::Key_T, Qt::ControlModifier);
        dialogs_->answers = {dialogs::No, dialogs::No};
        QTest::keyClick(&w, Qt::Key_I, Qt::ControlModifier);
        QCOMPARE(dialogs_->captions(),
                 (QStringList{"Yeni Form", "Yeni Form", "Eski Form", "Eski Form"}));
        // Ctrl+K saves and closes
        drag(w, 3, QPoint(50, 7), QPoint(250, 47));
        QTest::keyClick(&w, Qt::Key_K, Qt::ControlModifier);
        QVERIFY(!w.isVisible());
        QCOMPARE(data_->stored("Deneme", 3), QStringLiteral("Meslek;57;40;100;15;Arial;9"));
    }

    void theCardWindowsDoorOpensTheDesignerOnFormT() {
        // Clearing the door first proves that installDoors sets it. The door is cleared again at
        // the end, so later tests start with no designer door.
        card::doors().designer = nullptr;
        layouts::installDoors();
        QVERIFY(bool(card::doors().designer));
        data_->standOn(QStringLiteral("Etiket Formu"));
        QString shown;
        bool modal = false;
        // The door opens the designer modally, so this timer callback runs inside its event loop.
        // It records what item 17 shows and then rejects the dialog so the door call returns.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<TFaturaAyar*>(QApplication::activeModalWidget());
            QVERIFY(d);
            modal = d->isModal();
            shown = d->item(17)->text() + QLatin1Char('@') + QString::number(d->item(17)->x());
            d->reject();
        });
        card::doors().designer(nullptr);
        QVERIFY(modal);
        QCOMPARE(shown, QStringLiteral("2.Kolon@330"));
        // The designer the door opened is kept for the next call until destroyDesigner removes it.
        QVERIFY(layouts::faturaAyar());  // kept for the next time
        layouts::destroyDesigner();
        QVERIFY(!layouts::faturaAyar());
        card::doors().designer = nullptr;
    }

    void escapeClosesWithoutSavingAndF5OpensTheCalculator() {
        addDeneme();
        int calculator = 0;
        data_->dm->showCalculatorHook = [&] { ++calculator; };
        open();
        TFaturaAyar& w = *w_;
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key_F5);
        QCOMPARE(calculator, 1);
        drag(w, 3, QPoint(50, 7), QPoint(250, 47));
        // Escape closes the window without saving, and showing it again reloads the stored row, so
        // item 3 is back home.
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        QCOMPARE(data_->stored("Deneme", 3), kDeneme[2]);
        // shown again, it loads the stored row
        w.show();
        QCOMPARE(geometry(w, 3), layouts::homeRect(3));
    }

    void fineTuningOpensTheTableAndReloads() {
        addDeneme();
        open();
        TFaturaAyar& w = *w_;
        drag(w, 3, QPoint(50, 7), QPoint(250, 47));
        // "İnce Ayar" opens TFatDuzen modally. This callback changes item 4's Sol from 50 to 60
        // and saves, which closes it.
        QTimer::singleShot(0, [&] {
            auto* t = qobject_cast<layouts::TFatDuzen*>(QApplication::activeModalWidget());
            QVERIFY(t);
            QCOMPARE(t->cell(4, 1), QStringLiteral("50"));
            t->setCell(4, 1, QStringLiteral("60"));
            t->findChild<QToolButton*>("kaydet")->click();
        });
        trigger(w, "InceAyar");
        QVERIFY(w.fatDuzen());
        // After the table closes, the designer reloads from it: item 4 lands at 143 + 60 = 203,
        // and the unsaved drag of item 3 is lost.
        QCOMPARE(data_->stored("Deneme", 4), QStringLiteral("Adres;60;100;100;20;Arial;9"));
        QCOMPARE(geometry(w, 4), QRect(203, 100, 100, 20));
        QCOMPARE(geometry(w, 3), layouts::homeRect(3));  // loaded again from the table
    }

    void duringADrag() {
        data_->standOn(QStringLiteral("Tizgen Formu"));
        open();
        TFaturaAyar& w = *w_;
        // Items 7 and 8 are marked first, so the screenshot taken mid-drag also shows marked
        // items.
        for (int n : {7, 8})
            QTest::mouseClick(w.item(n), Qt::LeftButton, Qt::ControlModifier, QPoint(20, 5));
        QLineEdit* e = w.item(12);
        QTest::mousePress(e, Qt::LeftButton, {}, QPoint(50, 7));
        QTest::mouseMove(e, e->mapFrom(&w, QPoint(220, 150)));
        QTest::mouseMove(e, e->mapFrom(&w, QPoint(260, 180)));
        // The grab point (50, 7) stays under the mouse at (260, 180), so item 12's top-left is
        // (210, 173).
        QCOMPARE(geometry(w, 12), QRect(210, 173, 100, 15));
        shot(w, QStringLiteral("designer-during-drag"));
        QTest::mouseRelease(e, Qt::LeftButton, {}, e->mapFrom(&w, QPoint(260, 180)));
    }

private:
    // Adds the seven kDeneme items as "Deneme" and makes it the current layout.
    void addDeneme() {
        data_->addLayout(QStringLiteral("Deneme"), kDeneme);
        data_->standOn(QStringLiteral("Deneme"));
    }
    // The designer is built on the fixture's data module and shown. The test waits until the
    // window is exposed so that geometry and mouse events land on a mapped window.
    void open() {
        w_ = std::make_unique<TFaturaAyar>(*data_->dm);
        w_->show();
        QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
    }

    std::unique_ptr<Data> data_;
    std::unique_ptr<layouttest::Dialogs> dialogs_;
    std::unique_ptr<TFaturaAyar> w_;
};

QTEST_MAIN(TestFaturaAyar)
#include "test_faturaayar.moc"
