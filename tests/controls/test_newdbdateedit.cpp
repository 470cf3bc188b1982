/*
 * Checks the date field bound to a cursor column, together with a text field bound to another
 * column. Fixture builds a small window over a cursor opened on its first row, with a fixed today
 * of 10 March 2005. The window holds the date field, the text field and a plain line edit that
 * only takes the focus away. Each test sets the cursor's state, then types and leaves the field,
 * or moves the focus itself. It then checks the stored value, the shown text and the messages the
 * scripted dialogs caught, and init resets the app exception hook that refusals installs.
 */
#include "controls/datecompletion.h"
#include "controls/newdbdateedit.h"
#include "data/cursor.h"
#include "dialogs/service.h"
#include "tests/support/keys.h"
#include "tests/support/scripted.h"
#include "tests/support/tempdb.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

using controls::TNewDBDateEdit;

// A card window in miniature: the date field, a name field and a field to move on to.
class Fixture {
public:
    // db is declared before cursor, so it is built first and the cursor's initialiser can already
    // use it.
    Fixture() : cursor(db.db(), QStringLiteral("Mustfirmadata")) {
        cursor.setFiltered(false);
        cursor.open();
        cursor.first();
        auto* lay = new QVBoxLayout(&window);
        date = new TNewDBDateEdit(&window);
        date->setObjectName(QStringLiteral("DogumT"));
        // A fixed today makes completions predictable: an empty entry becomes 10 March 2005 and
        // "+7" becomes 17 March 2005.
        date->setToday([] { return QDate(2005, 3, 10); });
        // Bound as "dogumt" but read back as "DogumT" by stored(), so the tests rely on the column
        // name matching whatever its case.
        date->setDataSet(&cursor, QStringLiteral("dogumt"));
        name = new controls::DBEdit(&window);
        name->setDataSet(&cursor, QStringLiteral("Isim"));
        other = new QLineEdit(&window);
        lay->addWidget(date);
        lay->addWidget(name);
        lay->addWidget(other);
        window.show();
        window.activateWindow();
        // Focus changes only reach the widgets of an active window; if the window never becomes
        // active the run only warns and goes on.
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("window not active");
    }
    /// Types into the date field and moves the focus on.
    void typeAndLeave(const QString& text) {
        // Selecting all and deleting first clears the old date, so the typed text replaces it
        // instead of joining it.
        date->setFocus();
        date->selectAll();
        QTest::keyClick(date, Qt::Key_Delete);
        testsupport::typeText(date, text);
        // Moving the focus away is what makes the field finish its entry; processEvents lets the
        // focus events arrive before the caller checks the record.
        other->setFocus();
        QCoreApplication::processEvents();
    }
    QVariant stored() const { return cursor.value(QStringLiteral("DogumT")); }

    // Members are destroyed in reverse order: the window and its widgets go first, then the cursor
    // they are bound to, and the database last.
    testsupport::TempDb db;
    data::Cursor cursor;
    QWidget window;
    TNewDBDateEdit* date;
    controls::DBEdit* name;
    QLineEdit* other;
};

class TestNewDBDateEdit : public QObject {
    Q_OBJECT
private slots:
    void init() { dialogs::resetAppException(); }

    // Without an edit the field stays read-only, and passing through it must neither fill in
    // today's date nor show a message.
    void browsingLeavesTheFieldAlone() {
        testsupport::ScriptedDialogs dialogs;
        Fixture f;
        QVERIFY(f.date->isReadOnly());
        f.date->setFocus();
        f.other->setFocus();
        QCOMPARE(f.date->text(), QString());
        QVERIFY(f.stored().isNull());
        QVERIFY(dialogs.messages.isEmpty());
    }

    void completesOnLeaving_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("stored");
        // With today fixed, "1503" reads as day 15, month 3 of the current year, and "15/4/85" as
        // 15 April 1985; blanks alone clear the date to null.
        QTest::addRow("empty is today") << "" << QDate(2005, 3, 10);
        QTest::addRow("+7") << "+7" << QDate(2005, 3, 17);
        QTest::addRow("1503") << "1503" << QDate(2005, 3, 15);
        QTest::addRow("15/4/85") << "15/4/85" << QDate(1985, 4, 15);
        QTest::addRow("blanks clear") << "  " << QDate();
    }
    void completesOnLeaving() {
        QFETCH(QString, typed);
        QFETCH(QDate, stored);
        testsupport::ScriptedDialogs dialogs;
        Fixture f;
        // The record is first put into edit with a known date, so each row checks that the typed
        // text replaces 01.01.2000.
        f.cursor.edit();
        f.cursor.setValue(QStringLiteral("DogumT"), QDate(2000, 1, 1));
        QVERIFY(!f.date->isReadOnly());
        QCOMPARE(f.date->text(), QStringLiteral("01.01.2000"));
        f.typeAndLeave(typed);
        QCOMPARE(f.stored().toDate(), stored);
        // toDate() gives the same invalid date for a null and for any non-date, so this line
        // checks that the blank row really leaves a null.
        QCOMPARE(f.stored().isNull(), stored.isNull());
        QCOMPARE(f.date->text(), stored.isNull() ? QString() : stored.toString("dd.MM.yyyy"));
        QVERIFY(dialogs.messages.isEmpty());
        // Posting must keep what leaving the field stored.
        f.cursor.post();
        QCOMPARE(f.stored().toDate(), stored);
    }

    // Whatever the desktop's locale (this program runs under several), entering and leaving
    // the field without typing keeps the stored date, and the text shown reads back as itself.
    void passingThroughKeepsTheDate_data() {
        QTest::addColumn<QDate>("date");
        QTest::addRow("3 May: day and month swap in a month-first locale") << QDate(2005, 5, 3);
        QTest::addRow("the 13th and later") << QDate(1999, 12, 31);
        QTest::addRow("29 February") << QDate(2004, 2, 29);
        QTest::addRow("another year than today's") << QDate(2030, 1, 12);
    }
    void passingThroughKeepsTheDate() {
        QFETCH(QDate, date);
        testsupport::ScriptedDialogs dialogs;
        Fixture f;
        f.cursor.edit();
        f.cursor.setValue(QStringLiteral("DogumT"), date);
        f.cursor.post();
        // Whatever the locale shows, readShortDate in that same locale must turn it back into the
        // stored date.
        const QString shown = f.date->text();
        QCOMPARE(controls::readShortDate(shown, QLocale()), date);

        f.cursor.edit();
        // Two passes: the second enters the text the first one left behind, so any drift would
        // show after it.
        for (int pass = 0; pass < 2; ++pass) {
            f.date->setFocus();
            QCoreApplication::processEvents();
            f.other->setFocus();
            QCoreApplication::processEvents();
        }
        QCOMPARE(f.date->text(), shown);
        QCOMPARE(f.stored().toDate(), date);
        // Passing through writes nothing, so the record is not marked modified.
        QVERIFY(!f.cursor.isModified());
        QVERIFY(dialogs.messages.isEmpty());
        f.cursor.post();
        QCOMPARE(f.stored().toDate(), date);

        // retyping what is shown stores the same date
        f.cursor.edit();
        f.typeAndLeave(shown);
        QCOMPARE(f.stored().toDate(), date);
        // a typed date is read day first in every locale
        f.typeAndLeave(QStringLiteral("4.5.2006"));
        QCOMPARE(f.stored().toDate(), QDate(2006, 5, 4));
        QVERIFY(dialogs.messages.isEmpty());
    }

    void refusals_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("captions");
        // The first row expects two messages: one captioned with the application title the test
        // sets, and one with no caption.
        QTest::addRow("day over 31: message and the conversion error")
            << "32.1.2005" << QStringList{"Yanlış tarih girdiniz", "Yanlış girdiniz!"}
            << QStringList{"Tizgen", ""};
        QTest::addRow("missing day")
            << "30.2.2005" << QStringList{"2005 yılının 2.ayında 30 gün yok."}
            << QStringList{"Tarih yanlış"};
        QTest::addRow("sign alone") << "+" << QStringList{"Yanlış girdiniz!"} << QStringList{""};
    }
    void refusals() {
        QFETCH(QString, typed);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, captions);
        testsupport::ScriptedDialogs dialogs;
        dialogs::setApplicationTitle(QStringLiteral("Tizgen"));
        // The app exception hook is installed before the fixture, so the conversion error reaches
        // the scripted dialogs as a message.
        dialogs::installAppException();
        Fixture f;
        f.cursor.edit();
        f.typeAndLeave(typed);
        QCOMPARE(dialogs.texts_shown(), texts);
        QCOMPARE(dialogs.captions(), captions);
        // The field takes the focus back after a refusal; QTRY_VERIFY waits for it in case it
        // comes through the event loop.
        QTRY_VERIFY(f.date->hasFocus());
        QCOMPARE(f.date->text(), typed);
        // The refused text stays and is wholly selected, ready to be typed over, while nothing
        // reaches the record.
        QCOMPARE(f.date->selectedText(), typed);
        QVERIFY(f.stored().isNull());
        QVERIFY(!f.cursor.isModified());
    }

    void postingWithTheFocusInside() {
        testsupport::ScriptedDialogs dialogs;
        Fixture f;
        f.cursor.edit();
        f.date->setFocus();
        testsupport::typeText(f.date, QStringLiteral("1503"));
        f.cursor.post();  // a shortcut: the field is not left
        // Posting still completes the text in the field: "1503" becomes 15 March 2005, and the
        // cursor returns to Browse.
        QCOMPARE(f.cursor.state(), data::State::Browse);
        QCOMPARE(f.stored().toDate(), QDate(2005, 3, 15));

        f.cursor.edit();
        f.date->setFocus();
        f.date->selectAll();
        testsupport::typeText(f.date, QStringLiteral("31.4"));
        // "31.4" names a day April lacks, so the post is refused with Abort; the cursor stays in
        // Edit and keeps the last stored date.
        try {
            f.cursor.post();
            QFAIL("posted");
        } catch (const data::Abort&) {
        }
        QCOMPARE(f.cursor.state(), data::State::Edit);
        QCOMPARE(dialogs.texts_shown(), QStringList{"2005 yılının 4.ayında 31 gün yok."});
        QCOMPARE(f.stored().toDate(), QDate(2005, 3, 15));
    }

    void followsTheRecord() {
        testsupport::ScriptedDialogs dialogs;
        Fixture f;
        f.cursor.edit();
        f.cursor.setValue(QStringLiteral("DogumT"), QDate(1970, 5, 6));
        f.cursor.post();
        const QString first = f.cursor.text(QStringLiteral("Isim"));
        QCOMPARE(f.date->text(), QStringLiteral("06.05.1970"));
        QCOMPARE(f.name->text(), first);
        f.cursor.next();
        // The next record has no date, so the field shows empty text; moving back shows the first
        // record's date again.
        QCOMPARE(f.date->text(), QString());
        QCOMPARE(f.name->text(), f.cursor.text(QStringLiteral("Isim")));
        f.cursor.prior();
        QCOMPARE(f.date->text(), QStringLiteral("06.05.1970"));

        // a text field writes as it is typed; Esc gives back the stored value
        f.cursor.edit();
        f.name->setFocus();
        f.name->selectAll();
        testsupport::typeText(f.name, QStringLiteral("Şükrü"));
        // The text field writes to the cursor as each key is typed, before the field is left.
        QCOMPARE(f.cursor.text(QStringLiteral("Isim")), QStringLiteral("Şükrü"));
        f.cursor.cancel();
        QCOMPARE(f.name->text(), first);
        // After cancel the record is back in Browse, so the field is read-only again.
        QVERIFY(f.name->isReadOnly());
    }

    void autoEditPutsTheRecordIntoEdit() {
        testsupport::ScriptedDialogs dialogs;
        Fixture f;
        // Auto edit leaves the field writable in Browse, and the first key typed puts the cursor
        // into Edit.
        f.name->setAutoEdit(true);
        QVERIFY(!f.name->isReadOnly());
        f.name->setFocus();
        // end(false) moves the caret to the end without a selection, so "x" is added after the
        // stored text.
        f.name->end(false);
        testsupport::typeText(f.name, QStringLiteral("x"));
        QCOMPARE(f.cursor.state(), data::State::Edit);
        QVERIFY(f.cursor.text(QStringLiteral("Isim")).endsWith(QLatin1Char('x')));
        f.cursor.cancel();

        // the whole text chosen, the first key of the edit takes its place
        f.name->setFocus();
        f.name->selectAll();
        testsupport::typeText(f.name, QStringLiteral("Yeni"));
        // The selected text is replaced as a whole, and the cursor holds the new text at once.
        QCOMPARE(f.name->text(), QStringLiteral("Yeni"));
        QCOMPARE(f.cursor.text(QStringLiteral("Isim")), QStringLiteral("Yeni"));
    }
};

QTEST_MAIN(TestNewDBDateEdit)
#include "test_newdbdateedit.moc"
