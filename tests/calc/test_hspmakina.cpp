/*
 * Drives the calculator window THspMakina with simulated key presses, mouse clicks and
 * input-method events, then checks its tape lines, totals, buttons, its opening by F5 and the
 * handing over of a result. Keys go to liste(), and shownLines() and tape() read back what they
 * did. init resets the remembered result and the app exception handler, and cleanup destroys the
 * shared calculator, so no slot inherits another's state. The F5 tests do their work in a timer
 * callback, because the calculator they open is modal and F5 returns only once it is closed.
 */
#include "calc/calculator.h"
#include "calc/hspmakina.h"
#include "calc/tapeedit.h"
#include "data/datamodule.h"
#include "tests/support/scripted.h"
#include "tests/support/tempdb.h"

#include <QAction>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

using calc::THspMakina;

namespace {

// Presses F5 in the window (made active first, as a user would) and runs f once the modal
// calculator is up; f must close it. The timer dies with the window, so a failing F5 leaves
// nothing behind.
void pressF5(QWidget& window, std::function<void()> f) {
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The zero-delay timer fires only when an event loop runs, which is the calculator's modal
    // loop started by F5, so f sees the calculator open and the key click returns after f has
    // closed it.
    QTimer::singleShot(0, &window, std::move(f));
    QTest::keyClick(&window, Qt::Key_F5);
}

// '\r' and '\b' become Return and Backspace; any other character is sent as its Latin-1 key, so
// the typed text should be ASCII.
void type(QWidget* w, const QString& keys) {
    for (QChar c : keys) {
        if (c == QLatin1Char('\r'))
            QTest::keyClick(w, Qt::Key_Return);
        else if (c == QLatin1Char('\b'))
            QTest::keyClick(w, Qt::Key_Backspace);
        else
            QTest::keyClick(w, c.toLatin1());
    }
}

// Buttons are found by object name (Button1 to Button7, checked in buttons()); findChild returns
// null for an unknown name.
QPushButton* button(THspMakina& m, const char* name) {
    return m.findChild<QPushButton*>(QLatin1String(name));
}

/// An amount as the locale of the test run writes it.
QString money(double v, int decimals) {
    // With no symbol given, QLocale uses its own currency sign; trimmed drops blanks at either end
    // so only the amount and sign are compared.
    return QLocale().toCurrencyString(v, QString(), decimals).trimmed();
}

// A commit with no preedit text, as an input method sends when a composed character or a string is
// accepted.
void commit(QWidget* w, const QString& text) {
    QInputMethodEvent e;
    e.setCommitString(text);
    QCoreApplication::sendEvent(w, &e);
}

}  // namespace

class TestHspMakina : public QObject {
    Q_OBJECT
private slots:
    // Several slots set the remembered result or install the handler, so every slot starts from 0
    // and the standard error messages.
    void init() {
        calc::setRememberedResult(0);
        dialogs::resetAppException();
    }
    // The calculator that F5 opens is shared, so destroying it here keeps one slot's tape out of
    // the next.
    void cleanup() { calc::destroyCalculator(); }

    void looks() {
        THspMakina m;
        QCOMPARE(m.objectName(), QStringLiteral("HspMakina"));
        QCOMPARE(m.windowTitle(), QStringLiteral("Hesap Makinası"));
        QCOMPARE(m.size(), QSize(172, 207));
        // Only the right-alignment bit is tested; other flags in the text option may be set too.
        QVERIFY(m.liste()->document()->defaultTextOption().alignment() & Qt::AlignRight);
        QCOMPARE(m.liste()->palette().color(QPalette::Base), QColor(0, 128, 128));
        QCOMPARE(m.liste()->palette().color(QPalette::Text), QColor(0, 255, 0));
        QVERIFY(m.liste()->font().bold());
    }

    void buttons_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        QTest::addRow("plus") << "Button1"
                              << "+"
                              << "+ tuşu ile toplama işlemi yapar";
        QTest::addRow("minus") << "Button2"
                               << "-"
                               << "- tuşu ile çıkarma işlemi yapar";
        QTest::addRow("times") << "Button3"
                               << "x"
                               << "* x X tuşları ile çarpma işlemi yapar";
        QTest::addRow("divide") << "Button4"
                                << "÷"
                                << "/ :  tuşları ile bölme işlemi yapar";
        QTest::addRow("equals") << "Button5"
                                << "="
                                << "= ve Enter tuşları ile sonucu gösterir";
        QTest::addRow("clear") << "Button6"
                               << "&Temizle"
                               << "Ara tuşu ile ekranı temizler";
        QTest::addRow("hand over") << "Button7"
                                   << "&Aktar"
                                   << "Sonucu geldiği yere aktarır.";
    }
    void buttons() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        THspMakina m;
        QPushButton* b = m.findChild<QPushButton*>(name);
        QVERIFY(b);
        QCOMPARE(b->text(), caption);
        QCOMPARE(b->toolTip(), hint);
        // Each button must lie wholly inside the window at its fixed size.
        QVERIFY(m.rect().contains(b->geometry()));
    }

    void keysOnTheTape() {
        THspMakina m;
        m.show();
        type(m.liste(), QStringLiteral("5+7\r"));
        // After Enter the tape holds both entries, a rule, the total marked ≡ and a fresh input
        // line " < ", with the caret on that last line, index 4.
        QCOMPARE(m.shownLines(), (QStringList{"₺5 + ", "₺7 = ", "===== ", "₺12 ≡ ", " < "}));
        QCOMPARE(m.tape().total(), 12.0);
        QCOMPARE(m.liste()->caretLine(), 4);
        // keys become no text of their own: the letter is dropped, Backspace edits the number
        type(m.liste(), QStringLiteral("12.5q\b"));
        // Typing 12.5 gives 12,5; q is dropped, and Backspace takes the 5 together with the
        // separator it would leave bare, so the line reads 12.
        QCOMPARE(m.shownLines().last(), QStringLiteral("₺12 < "));
        QTest::keyClick(m.liste(), Qt::Key_Insert);
        // Insert appends three zeros: 12 becomes 12000, shown grouped as 12.000.
        QCOMPARE(m.shownLines().last(), QStringLiteral("₺12.000 < "));
        // t is Temizle's key: it empties the tape and sets the total back to 0.
        type(m.liste(), QStringLiteral("t"));
        QCOMPARE(m.shownLines(), QStringList());
        QCOMPARE(m.tape().total(), 0.0);
    }

    void theButtons() {
        THspMakina m;
        m.show();
        type(m.liste(), QStringLiteral("10"));
        QTest::mouseClick(button(m, "Button4"), Qt::LeftButton);
        // The window must give focus back to the tape after a click, unless it is not the active
        // window and focus cannot be checked.
        QVERIFY(m.liste()->hasFocus() || !m.isActiveWindow());
        type(m.liste(), QStringLiteral("4"));
        QTest::mouseClick(button(m, "Button5"), Qt::LeftButton);
        // 10 ÷ 4 is shown as 2,5: trailing zeros of a total are dropped when the symbol comes
        // before the amount.
        QCOMPARE(m.shownLines(), (QStringList{"₺10 ÷ ", "₺4 = ", "====== ", "₺2,5 ≡ ", " < "}));
        type(m.liste(), QStringLiteral("3"));
        QTest::mouseClick(button(m, "Button3"), Qt::LeftButton);
        type(m.liste(), QStringLiteral("2"));
        QTest::mouseClick(button(m, "Button2"), Qt::LeftButton);
        type(m.liste(), QStringLiteral("1"));
        QTest::mouseClick(button(m, "Button1"), Qt::LeftButton);
        QCOMPARE(m.tape().total(), 5.0);  // 3×2−1
        QTest::mouseClick(button(m, "Button6"), Qt::LeftButton);
        QCOMPARE(m.shownLines(), QStringList());
        // Temizle also forgets the pending operation, so no − or + is left waiting.
        QCOMPARE(m.tape().pending(), calc::Op::None);
    }

    // The tests from here on run in the locale of the test run (Turkish, English, C).
    void acceleratorsActAtOnce() {
        THspMakina m;
        m.show();
        QVERIFY(QTest::qWaitForWindowActive(&m));
        type(m.liste(), QStringLiteral("5+"));
        // Alt+T is the mnemonic of &Temizle, and the tape must already be empty when the next key
        // arrives, not only when the button's animated click ends.
        QTest::keyClick(m.liste(), Qt::Key_T, Qt::AltModifier);
        QCOMPARE(m.shownLines(), QStringList());  // cleared before the next key
        type(m.liste(), QStringLiteral("123"));
        QTest::qWait(250);  // longer than a button's animated click
        // 123 sits on the input line only; the total stays 0 because no operator has taken it yet.
        QCOMPARE(m.shownLines(), QStringList{money(123, 0) + QStringLiteral(" < ")});
        QCOMPARE(m.tape().total(), 0.0);
        type(m.liste(), QStringLiteral("+"));
        // The + made 123 the total; Alt+A is &Aktar, which hands that total over as the remembered
        // result and hides the window.
        QTest::keyClick(m.liste(), Qt::Key_A, Qt::AltModifier);
        QVERIFY(!m.isVisible());
        QCOMPARE(calc::rememberedResult(), 123.0);
    }

    void digitsBeyondFifteenRefused() {
        THspMakina m;
        m.show();
        type(m.liste(), QStringLiteral("12345678901234567890123"));
        // Of 23 digits only the first 15 are kept: 123456789012345.
        QCOMPARE(m.shownLines(), QStringList{money(123456789012345.0, 0) + QStringLiteral(" < ")});
        // Fifteen Backspaces empty the line; ',' is read as the locale's separator, so 0,1 + 0,2
        // is entered and the second + repeats the running total as 0,3, not the double's
        // 0.30000000000000004.
        type(m.liste(), QStringLiteral("\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b0,1+0,2++"));
        QCOMPARE(m.shownLines().mid(1),
                 (QStringList{money(0.2, 1) + QStringLiteral(" + "),
                              money(0.3, 1) + QStringLiteral(" + "), QStringLiteral(" < ")}));
    }

    void inputMethodTextIsTyped() {
        testsupport::ScriptedDialogs dialogs;
        THspMakina m;
        m.show();
        // a dead key being composed shows nothing on the tape
        QInputMethodEvent composing(QStringLiteral("´"), {});
        QCoreApplication::sendEvent(m.liste(), &composing);
        QCOMPARE(m.liste()->toPlainText(), QString());
        // what the input method commits is typed key by key
        commit(m.liste(), QStringLiteral("7"));
        // The ü after digits is dropped like any letter there, without an error dialog, so the
        // line reads 75.
        commit(m.liste(), QStringLiteral("5ü"));
        QCOMPARE(m.shownLines(), QStringList{money(75, 0) + QStringLiteral(" < ")});
        // ",5+" turns 75 into 75,5 and enters it.
        commit(m.liste(), QStringLiteral(",5+"));
        QCOMPARE(m.tape().total(), 75.5);
        QVERIFY(!m.liste()->toPlainText().contains(QStringLiteral("ü")));
        QVERIFY(dialogs.messages.isEmpty());
    }

    void ctrlKeysMoveTheCaret() {
        THspMakina m;
        m.show();
        type(m.liste(), QStringLiteral("5+7+12"));
        const QString text = m.liste()->toPlainText();
        // 5+7+12 leaves 12 on the input line, block 2, below the lines for 5 and 7.
        QCOMPARE(m.liste()->textCursor().blockNumber(), 2);
        // Ctrl with Home, End, Left or Right, and with Shift for a selection, moves the caret as
        // in a plain text edit without reaching the tape as keys.
        QTest::keyClick(m.liste(), Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(m.liste()->textCursor().position(), 0);
        QTest::keyClick(m.liste(), Qt::Key_Right, Qt::ControlModifier);
        const int word = m.liste()->textCursor().position();
        QVERIFY(word > 0);
        QCOMPARE(m.liste()->textCursor().blockNumber(), 0);
        QTest::keyClick(m.liste(), Qt::Key_Left, Qt::ControlModifier);
        QCOMPARE(m.liste()->textCursor().position(), 0);
        QTest::keyClick(m.liste(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(m.liste()->textCursor().position(), text.size());
        QTest::keyClick(m.liste(), Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(m.liste()->textCursor().selectedText().size(), text.size());
        QCOMPARE(m.liste()->toPlainText(), text);  // moved over, never changed
        // the caret on the first line: "+" takes that line's number again
        QTest::keyClick(m.liste(), Qt::Key_Home, Qt::ControlModifier);
        type(m.liste(), QStringLiteral("+"));
        // With the caret on the first line, + enters that line's 5 again: 5 + 7 + 5 = 17.
        QCOMPARE(m.tape().total(), 17.0);
    }

    void errorsChangeNothing_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("handler");
        QTest::addColumn<QString>("message");
        // Both rows type k on the empty line after 5+; with the handler installed the dialog shows
        // its short text, without it the error's own message, which quotes the empty text as not a
        // number.
        QTest::addRow("letter on an empty line, handler installed")
            << "5+"
            << "k" << true << "Yanlış girdiniz!";
        QTest::addRow("letter on an empty line, standard message")
            << "5+"
            << "k" << false << "'' geçerli bir sayı değil.";
    }
    void errorsChangeNothing() {
        QFETCH(QString, keys);
        QFETCH(QString, failing);
        QFETCH(bool, handler);
        QFETCH(QString, message);
        testsupport::ScriptedDialogs dialogs;
        if (handler)
            dialogs::installAppException();
        THspMakina m;
        m.show();
        type(m.liste(), keys);
        const QStringList before = m.shownLines();
        const double total = m.tape().total();
        type(m.liste(), failing);
        // Exactly one dialog, carrying the row's text.
        QCOMPARE(dialogs.texts_shown(), QStringList{message});
        // The refused key leaves the lines and total as they were and does not close the window.
        QCOMPARE(m.shownLines(), before);
        QCOMPARE(m.tape().total(), total);
        QVERIFY(m.isVisible());
    }

    void afterAnErrorANewCalculation() {
        testsupport::ScriptedDialogs dialogs;
        dialogs::installAppException();
        THspMakina m;
        m.show();
        // The division by zero is reported; the 0 and its pending ÷ are removed, leaving the 5 ÷
        // line and a new input line.
        type(m.liste(), QStringLiteral("5/0\r"));
        QCOMPARE(dialogs.texts_shown(), QStringList{"Sıfıra bölme hatası."});
        QCOMPARE(m.shownLines(), (QStringList{"₺5 ÷ ", " < "}));
        // the division is gone: this is a calculation of its own
        type(m.liste(), QStringLiteral("10-0,1\r"));
        QCOMPARE(m.tape().total(), 9.9);
        // mid(1) skips the 5 ÷ line, which stays on the tape but takes no part in 10 − 0,1 = 9,9.
        QCOMPARE(m.shownLines().mid(1),
                 (QStringList{"₺10 - ", "₺0,1 = ", "====== ", "₺9,9 ≡ ", " < "}));
        // The second calculation raised no further dialog.
        QCOMPARE(dialogs.texts_shown().size(), 1);
        if (!qEnvironmentVariableIsEmpty("TIZGEN_SHOTS"))  // a folder for screenshots
            m.grab().save(qEnvironmentVariable("TIZGEN_SHOTS") + "/hesap-makinasi.png");
    }

    void f5OpensTheOneCalculator() {
        QWidget window;
        // addCalculatorShortcut adds an F5 action to the window and returns it.
        QAction* f5 = calc::addCalculatorShortcut(&window);
        QCOMPARE(f5->shortcut(), QKeySequence(Qt::Key_F5));
        window.show();

        QPointer<THspMakina> first;
        pressF5(window, [&] {
            first = calc::calculator();
            QVERIFY(first && first->isVisible() && first->isModal());
            type(first->liste(), QStringLiteral("5+7\r2+"));
            // Escape hides the calculator without deleting it; the QPointer would turn null if it
            // were deleted.
            QTest::keyClick(first->liste(), Qt::Key_Escape);
        });
        QVERIFY(first);
        QVERIFY(!first->isVisible());

        QStringList seen;
        pressF5(window, [&] {
            // A second F5 shows the same object with its tape as it was left, including the
            // pending 2 +.
            QCOMPARE(calc::calculator(), first.data());
            seen = calc::calculator()->shownLines();
            type(calc::calculator()->liste(), QStringLiteral("3\r"));
            calc::calculator()->close();
        });
        QCOMPARE(seen, (QStringList{"₺5 + ", "₺7 = ", "===== ", "₺12 ≡ ", "₺2 + ", " < "}));
        QCOMPARE(first->tape().total(), 5.0);  // the pending + survived the closing
    }

    void aktarHandsTheTotalOver() {
        QWidget window;
        calc::addCalculatorShortcut(&window);
        window.show();
        pressF5(window, [&] {
            type(calc::calculator()->liste(), QStringLiteral("5+7\r"));
            // Aktar hands the total 12 over and closes the calculator, which lets pressF5 return.
            QTest::mouseClick(button(*calc::calculator(), "Button7"), Qt::LeftButton);
        });
        QVERIFY(!calc::calculator()->isVisible());
        QCOMPARE(calc::rememberedResult(), 12.0);

        QString current;
        pressF5(window, [&] {
            current = calc::calculator()->shownLines().last();
            calc::calculator()->close();
        });
        // Reopened, the calculator writes the remembered 12 on its input line with the lira's two
        // currency digits.
        QCOMPARE(current, QStringLiteral("₺12,00"));
    }

    void throughTheDataModule() {
        testsupport::TempDb db;
        TDMKuvPro module(db.folder());
        // The hook starts empty and installCalculator fills it, so the module's ShowCalculator
        // reaches the calculator.
        QVERIFY(!module.showCalculatorHook);
        calc::installCalculator();
        QVERIFY(module.showCalculatorHook);
        bool shown = false;
        // This runs inside the modal loop that ShowCalculator starts, records that the calculator
        // is up and closes it so the call returns.
        QTimer::singleShot(0, &module, [&] {
            shown = calc::calculator() && calc::calculator()->isVisible();
            calc::calculator()->close();
        });
        module.ShowCalculator();
        QVERIFY(shown);
    }
};

QTEST_MAIN(TestHspMakina)
#include "test_hspmakina.moc"
