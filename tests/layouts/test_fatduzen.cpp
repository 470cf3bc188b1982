#include "layouts/fatduzen.h"
#include "tests/layouts/fixture.h"
#include "tests/support/keys.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>

using layouts::TFatDuzen;
using layouttest::Data;

namespace {

QStringList cellsOf(TFatDuzen& t, int line) {
    QStringList out;
    for (int c = 0; c < 7; ++c) out << t.cell(line, c);
    return out;
}

// A missing button fails the test with its object name as the message. QVERIFY2 returns only from
// this helper, so the caller keeps running after a failure.
void click(TFatDuzen& t, const char* name) {
    auto* b = t.findChild<QToolButton*>(QLatin1String(name));
    QVERIFY2(b, name);
    b->click();
}

// Types a text into a cell as a user does: the cell's editor, the text, Enter.
void typeIntoCell(TFatDuzen& t, int line, int column, const QString& text, bool enter = true) {
    // The window must be active, so that QApplication::focusWidget below is the grid's cell editor
    // rather than some other widget.
    QTableWidget* g = t.grid();
    t.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&t));
    g->setFocus();
    g->setCurrentCell(line - 1, column);
    // moving to a cell opens its editor; otherwise open it
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    // A focused QLineEdit counts as the cell editor only when it sits in the grid's viewport.
    // Otherwise editItem opens the editor explicitly.
    if (!editor || editor->parentWidget() != g->viewport()) {
        g->editItem(g->item(line - 1, column));
        editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    }
    QVERIFY(editor);
    // Selecting all first makes the typed text replace the cell instead of being inserted into it.
    editor->selectAll();
    testsupport::typeText(editor, text);
    // With enter false the editor stays open and uncommitted. This lets a test check that saving
    // still picks up text being typed.
    if (!enter)
        return;
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the cell takes the text after the key
}

}  // namespace

// Each slot gets fresh fixtures from init, so stored rows and recorded dialog messages never carry
// over from one test to the next.
class TestFatDuzen : public QObject {
    Q_OBJECT
private slots:
    void init() {
        data_ = std::make_unique<Data>();
        dialogs_ = std::make_unique<layouttest::Dialogs>();
        dialogs::resetAppException();
    }
    // The dialog was built on *data_->dm, so it is destroyed first, before the fixture it refers
    // to.
    void cleanup() {
        t_.reset();
        dialogs_.reset();
        data_.reset();
    }

    // "Etiket Formu" has 18 items: lastItemNumber, the row count and the last line (17 here) all
    // follow the seeded rows.
    void fillsTheSeededForms() {
        data_->standOn(QStringLiteral("Etiket Formu"));
        open();
        TFatDuzen& t = *t_;
        QCOMPARE(t.windowTitle(), QStringLiteral("FatDuzen"));
        QCOMPARE(t.size(), QSize(336, 509));
        QCOMPARE(cellsOf(t, 0),
                 (QStringList{"Alan Adı", "Sol", "Üst", "En", "Boy", "Yazı Tipi", "Ebat"}));
        QCOMPARE(t.lastItemNumber(), 18);
        QCOMPARE(t.grid()->rowCount(), 18);
        QCOMPARE(cellsOf(t, 1),
                 (QStringList{"Hitap", "21", "36", "31", "15", "MS Sans Serif", "8"}));
        QCOMPARE(cellsOf(t, 17),
                 (QStringList{"2.Kolon", "187", "35", "100", "15", "MS Sans Serif", "8"}));
        // the caption column is not edited
        QVERIFY(!(t.grid()->item(0, 0)->flags() & Qt::ItemIsEditable));
        QVERIFY(t.grid()->item(0, 1)->flags() & Qt::ItemIsEditable);
        shot(t, QStringLiteral("fatduzen-etiket-formu"));
        t.reject();

        data_->standOn(QStringLiteral("Tizgen Formu"));
        t.show();
        QCOMPARE(cellsOf(t, 3),
                 (QStringList{"İsim", "23", "17", "55", "10", "MS Sans Serif", "6"}));
        QCOMPARE(cellsOf(t, 18),
                 (QStringList{"Doğum Yeri", "0", "0", "0", "0", "MS Sans Serif", "8"}));
    }

    void sixFieldFormsAbsentLinesAndTheLastItem() {
        QStringList strs(16);
        strs[0] = QStringLiteral("Eski;10;20;30;Arial;9");
        strs[2] = QStringLiteral("Hitap;21;36;31;15;MS Sans Serif;8");
        strs[15] = QStringLiteral("Türü;316;17;25;10;MS Sans Serif;6");
        data_->addLayout(QStringLiteral("Karışık"), strs);
        data_->standOn(QStringLiteral("Karışık"));
        open();
        TFatDuzen& t = *t_;
        QCOMPARE(t.lastItemNumber(), 16);
        QCOMPARE(t.grid()->rowCount(), 16);
        // The six-field entry "Eski;10;20;30;Arial;9" loads with "0" put in the Boy column. It
        // saves back as seven fields.
        QCOMPARE(cellsOf(t, 1), (QStringList{"Eski", "10", "20", "30", "0", "Arial", "9"}));
        QCOMPARE(cellsOf(t, 2), QStringList(7, QString()));
        // An empty entry gives a blank row whose cells cannot be edited.
        QVERIFY(!(t.grid()->item(1, 3)->flags() & Qt::ItemIsEditable));
        click(t, "kaydet");
        QVERIFY(!t.isVisible());
        QCOMPARE(data_->stored("Karışık", 1), QStringLiteral("Eski;10;20;30;0;Arial;9"));
        QCOMPARE(data_->stored("Karışık", 2), QString());  // an absent item stays absent
        QCOMPARE(data_->stored("Karışık", 3), strs[2]);
        QCOMPARE(data_->stored("Karışık", 16), strs[15]);
        QCOMPARE(data_->stored("Karışık", 17), QString());
    }

    void editedWithoutTheMouse() {
        data_->standOn(QStringLiteral("Tizgen Formu"));
        open();
        TFatDuzen& t = *t_;
        t.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&t));
        QTableWidget* g = t.grid();
        QVERIFY(testsupport::tabTo(g));
        // the arrows go to İsim's width (a cell's text is passed over at its end); F2 opens the
        // cell, typing replaces the text, Enter keeps it
        for (int i = 0; i < 30 && g->currentRow() < 2; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        for (int i = 0; i < 20 && g->currentColumn() < 3; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(g->currentRow(), 2);
        QCOMPARE(g->currentColumn(), 3);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (!editor) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
            editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        }
        QVERIFY(editor);
        editor->selectAll();
        testsupport::typeText(editor, QStringLiteral("60"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();  // the cell takes the text after the key
        QCOMPARE(cellsOf(t, 3), (QStringList{"İsim", "23", "17", "60", "10", "MS Sans Serif", "6"}));
        // Ctrl+K saves and closes the dialog, as "kaydet" does.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier);
        QVERIFY(!t.isVisible());
        QCOMPARE(data_->stored("Tizgen Formu", 3), QStringLiteral("İsim;23;17;60;10;MS Sans Serif;6"));
    }

    void typedCellsAreSavedLineByLine() {
        data_->standOn(QStringLiteral("Tizgen Formu"));
        open();
        TFatDuzen& t = *t_;
        typeIntoCell(t, 3, 1, QStringLiteral("40"));
        typeIntoCell(t, 3, 4, QStringLiteral("12"));
        QCOMPARE(cellsOf(t, 3),
                 (QStringList{"İsim", "40", "17", "55", "12", "MS Sans Serif", "6"}));
        QCOMPARE(data_->stored("Tizgen Formu", 3),
                 QStringLiteral("İsim;23;17;55;10;MS Sans Serif;6"));
        t.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&t));
        QTest::keyClick(&t, Qt::Key_K, Qt::ControlModifier);
        QVERIFY(!t.isVisible());
        QCOMPARE(data_->stored("Tizgen Formu", 3),
                 QStringLiteral("İsim;40;17;55;12;MS Sans Serif;6"));
        QCOMPARE(data_->stored("Tizgen Formu", 1), QStringLiteral("Hitap;0;0;0;0;MS Sans Serif;8"));

        // a cell still being typed in when "Kaydet" is pressed is saved too
        t.show();
        typeIntoCell(t, 6, 2, QStringLiteral("77"), false);
        click(t, "kaydet");
        QCOMPARE(data_->stored("Tizgen Formu", 6),
                 QStringLiteral("Firma;80;77;57;10;MS Sans Serif;6"));
    }

    // A ';' typed into a cell is refused at once with a message, and the cell goes back to its old
    // text. Over-long lines are refused only when saving.
    void semicolonsAndOverlongLinesAreRefused() {
        data_->standOn(QStringLiteral("Tizgen Formu"));
        open();
        TFatDuzen& t = *t_;
        typeIntoCell(t, 1, 5, QStringLiteral("Arial;9"));
        QCOMPARE(dialogs_->messages.size(), 1);
        QVERIFY(dialogs_->texts_shown().first().contains(QStringLiteral("';'")));
        QCOMPARE(t.cell(1, 5), QStringLiteral("MS Sans Serif"));
        // a line longer than the field would be cut and read back differently
        typeIntoCell(t, 1, 5, QStringLiteral("Bitstream Vera Sans Mono Condensed Oblique"));
        click(t, "kaydet");
        QCOMPARE(dialogs_->messages.size(), 2);
        QVERIFY(dialogs_->texts_shown().last().contains(QStringLiteral("50 karakterden uzun")));
        QVERIFY(t.isVisible());
        QCOMPARE(data_->stored("Tizgen Formu", 1), QStringLiteral("Hitap;0;0;0;0;MS Sans Serif;8"));
    }

    void fontButtonFillsTheCellsOnly() {
        data_->standOn(QStringLiteral("Tizgen Formu"));
        open();
        TFatDuzen& t = *t_;
        t.grid()->setCurrentCell(5, 2);  // line 6, Firma
        dialogs_->fonts = {{QStringLiteral("Liberation Serif"), 11}};
        click(t, "SpeedButton1");
        QCOMPARE(dialogs_->fontRequests.size(), 1);
        QCOMPARE(dialogs_->fontRequests[0].family, QStringLiteral("MS Sans Serif"));
        QCOMPARE(dialogs_->fontRequests[0].pointSize, 6);
        QCOMPARE(t.cell(6, 5), QStringLiteral("Liberation Serif"));
        QCOMPARE(t.cell(6, 6), QStringLiteral("11"));
        QCOMPARE(data_->stored("Tizgen Formu", 6),
                 QStringLiteral("Firma;80;17;57;10;MS Sans Serif;6"));
        // cancelled, the cells keep what the dialog was given
        click(t, "SpeedButton1");
        QCOMPARE(t.cell(6, 5), QStringLiteral("Liberation Serif"));
        QCOMPARE(t.cell(6, 6), QStringLiteral("11"));
        // a size that is not a number stops before the dialog opens
        dialogs::installAppException();
        t.setCell(6, 6, QStringLiteral("on"));
        click(t, "SpeedButton1");
        QCOMPARE(dialogs_->fontRequests.size(), 2);
        QCOMPARE(dialogs_->texts_shown(), QStringList{"Yanlış girdiniz!"});
        QCOMPARE(t.cell(6, 5), QStringLiteral("Liberation Serif"));
        t.setCell(6, 6, QStringLiteral("11"));
        click(t, "kaydet");
        QCOMPARE(data_->stored("Tizgen Formu", 6),
                 QStringLiteral("Firma;80;17;57;10;Liberation Serif;11"));
    }

    // Four ways to leave the dialog, each of which must reject it and discard typed cells.
    void escapeAndCancelDiscard_data() {
        QTest::addColumn<QString>("how");
        QTest::addRow("Esc on the window") << "window";
        QTest::addRow("Esc in a cell editor") << "editor";
        QTest::addRow("İptal") << "button";
        QTest::addRow("Ctrl+I") << "shortcut";
    }
    void escapeAndCancelDiscard() {
        QFETCH(QString, how);
        data_->standOn(QStringLiteral("Tizgen Formu"));
        open();
        TFatDuzen& t = *t_;
        t.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&t));
        typeIntoCell(t, 3, 1, QStringLiteral("99"));
        if (how == QLatin1String("window")) {
            QTest::keyClick(&t, Qt::Key_Escape);
        } else if (how == QLatin1String("editor")) {
            // Moving to another cell opens that cell's editor, so Escape goes to an editor rather
            // than to the window.
            t.grid()->setCurrentCell(2, 2);
            auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            QVERIFY(editor);
            QTest::keyClick(editor, Qt::Key_Escape);
        } else if (how == QLatin1String("button")) {
            click(t, "iptal");
        } else {
            QTest::keyClick(&t, Qt::Key_I, Qt::ControlModifier);
        }
        QVERIFY(!t.isVisible());
        QCOMPARE(t.result(), int(QDialog::Rejected));
        QCOMPARE(data_->stored("Tizgen Formu", 3),
                 QStringLiteral("İsim;23;17;55;10;MS Sans Serif;6"));
        t.show();
        QCOMPARE(t.cell(3, 1), QStringLiteral("23"));
    }

    // F5 calls the data module's calculator hook exactly once.
    void f5OpensTheCalculator() {
        int calculator = 0;
        data_->dm->showCalculatorHook = [&] { ++calculator; };
        open();
        t_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(t_.get()));
        QTest::keyClick(t_.get(), Qt::Key_F5);
        QCOMPARE(calculator, 1);
    }

private:
    // The dialog is built on the fixture's data module. The test waits until the window is
    // exposed, so geometry and focus checks see a mapped window.
    void open() {
        t_ = std::make_unique<TFatDuzen>(*data_->dm);
        t_->show();
        QVERIFY(QTest::qWaitForWindowExposed(t_.get()));
    }
    // Screenshots are written only when TIZGEN_SHOTS names a folder. Otherwise this does nothing.
    static void shot(QWidget& w, const QString& name) {
        const QString dir = qEnvironmentVariable("TIZGEN_SHOTS");
        if (!dir.isEmpty())
            w.grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }

    std::unique_ptr<Data> data_;
    std::unique_ptr<layouttest::Dialogs> dialogs_;
    std::unique_ptr<TFatDuzen> t_;
};

QTEST_MAIN(TestFatDuzen)
#include "test_fatduzen.moc"
