// The number picker and dialer as a user works it: the numbers of a card, picking, Enter,
// "Kapat", Esc, the settings rows, a modem on a pseudo-terminal and the tel: hand-off.
#include "calc/calculator.h"
#include "controls/dbedit.h"
#include "data/datamodule.h"
#include "fakemodem.h"
#include "search/frmara.h"
#include "search/modem.h"
#include "tests/support/keys.h"
#include "tests/support/scripted.h"
#include "tests/support/tempdb.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

// Records every URL it is given. The tel test registers it for the "tel" scheme through
// QDesktopServices::setUrlHandler, which calls this slot by the name "open".
class TelHandler : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

class TestFrmAra : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void listsTheNumbersOfTheCard();
    void enterDialsThePickedNumberAndKapatHangsUp();
    void escHangsUpAndCloses();
    void busyLineIsReported();
    void deactivationHangsUpAndActivationRefills();
    void silentModemTimesOut();
    void missingPortGivesItsMessage();
    void noModemHandsTheNumberToTheTelephoneProgram();
    void noTelephoneProgram();
    void settingsRowsAndHeights();
    void cardWithoutNumbers();
    void colourRule();

private:
    // Looks the widget up under frm_, so it can be used only after init has built the form. A
    // missing name stops the run through qFatal.
    template <class T>
    T* child(const char* name) {
        T* w = frm_->findChild<T*>(QLatin1String(name));
        if (!w)
            qFatal("no %s", name);
        return w;
    }
    int addCard(const QString& tel, const QString& ev, const QString& fax);
    void setSettings(const QVariant& comPort, const QString& hat, const QString& yerelKod);
    void open(int kod);
    // Label3 is the status line where the form reports each dial outcome.
    QString label3() { return child<QLabel>("Label3")->text(); }

    std::unique_ptr<testsupport::TempDb> tmp_;
    std::unique_ptr<TDMKuvPro> dm_;
    std::unique_ptr<search::TFrmAra> frm_;
    std::unique_ptr<FakeModem> far_;
    std::unique_ptr<testsupport::ScriptedDialogs> dialogs_;
    // Only numbers the card names ("Deneme Kişi 100", "Deneme Kişi 101", …). The real Kod is read
    // back from the table after post.
    int nextKod_ = 100;
};

void TestFrmAra::init() {
    dialogs_ = std::make_unique<testsupport::ScriptedDialogs>();
    tmp_ = std::make_unique<testsupport::TempDb>();
    dm_ = std::make_unique<TDMKuvPro>(tmp_->folder());
    // Both cursors are opened here. addCard appends through MustFirmaTanTbl, and setSettings edits
    // the current row of AyarTbl.
    dm_->MustFirmaTanTbl->open();
    dm_->AyarTbl->open();
    // Positions AyarTbl on the Default row, the row that setSettings edits and that
    // settingsRowsAndHeights reads back.
    QVERIFY(dm_->AyarTbl->locate(QStringLiteral("Default"), true));
    far_ = std::make_unique<FakeModem>();
    QVERIFY(far_->ok());
    // port 3 is the third device of the pattern; the pattern here is the pseudo-terminal
    qputenv("TIZGEN_MODEM_DEVICE", far_->device.toLocal8Bit());
    // The defaults for every test are: modem port 3, Hat "9" and local code "0312". Tests that
    // need no modem or another Hat override them.
    setSettings(3, QStringLiteral("9"), QStringLiteral("0312"));
    frm_ = std::make_unique<search::TFrmAra>(dm_.get());
}

// The form goes first, since it works on dm_ and may hold the modem port open. The environment
// variable is removed so the next test sets its own pattern.
void TestFrmAra::cleanup() {
    frm_.reset();
    calc::destroyCalculator();
    far_.reset();
    dm_.reset();
    tmp_.reset();
    dialogs_.reset();
    qunsetenv("TIZGEN_MODEM_DEVICE");
}

// Appends through the cursor, leaving it on the new row. The Kod is the value the table assigned
// once the row was posted.
int TestFrmAra::addCard(const QString& tel, const QString& ev, const QString& fax) {
    data::Cursor* c = dm_->MustFirmaTanTbl;
    c->append();
    c->setValue(QStringLiteral("Isim"), QStringLiteral("Deneme Kişi %1").arg(nextKod_++));
    c->setValue(QStringLiteral("MF"), QStringLiteral("M"));
    c->setValue(QStringLiteral("Telefon"), tel);
    c->setValue(QStringLiteral("EvTelefon"), ev);
    c->setValue(QStringLiteral("Fax"), fax);
    c->post();
    return c->value(QStringLiteral("Kod")).toInt();
}

void TestFrmAra::setSettings(const QVariant& comPort, const QString& hat, const QString& yerelKod) {
    data::Cursor* a = dm_->AyarTbl;
    a->edit();
    a->setValue(QStringLiteral("ComPort"), comPort);
    a->setValue(QStringLiteral("Hat"), hat);
    a->setValue(QStringLiteral("YerelKod"), yerelKod);
    a->post();
}

// Locates the card first, because addCard may have moved the cursor to another row. The form is
// then given the Kod, shown, and waited on until active.
void TestFrmAra::open(int kod) {
    QVERIFY(dm_->MustFirmaTanTbl->locate(QStringLiteral("Kod"), kod));
    frm_->setKod(kod);
    frm_->show();
    frm_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frm_.get()));
}

void TestFrmAra::listsTheNumbersOfTheCard() {
    // The Telefon field holds two lines separated by CRLF; each line becomes its own item in the
    // list.
    const int kod = addCard(QStringLiteral("0312 123 45 67/12\r\n0532 111 22 33"),
                            QStringLiteral("0312 765 43 21"), QStringLiteral("0312 000 11 22"));
    addCard(QStringLiteral("0216 999 99 99"), QString(), QString());  // the cursor moves away
    open(kod);
    auto* tel = child<QComboBox>("Telefon");
    QStringList items;
    for (int i = 0; i < tel->count(); ++i) items << tel->itemText(i);
    // The Telefon lines come first, then Ev and Fax. The second Telefon line is labelled TurkCell,
    // not İş.
    QCOMPARE(items, (QStringList{"0312 123 45 67/12 İş", "0532 111 22 33 TurkCell",
                                 "0312 765 43 21 Ev", "0312 000 11 22 Fax"}));
    QCOMPARE(tel->currentText(), items[0]);
    const QString shots = qEnvironmentVariable("TIZGEN_SHOTS");  // a folder for screenshots
    if (!shots.isEmpty()) {
        frm_->grab().save(shots + QStringLiteral("/frmara.png"));
        // Toggles to the tall form and back, so the window is short again for the checks below.
        frm_->SpeedButton3Click();
        frm_->grab().save(shots + QStringLiteral("/frmara_tall.png"));
        frm_->SpeedButton3Click();
    }
    // The part after the slash, "12", is put into the extension field.
    QCOMPARE(child<QLineEdit>("Edit1")->text(), QStringLiteral("12"));
    QVERIFY(child<QLineEdit>("Edit1")->isVisible());
    QVERIFY(child<QLineEdit>("Edit2")->isVisible());  // Hat is set
    // The focus may sit in the combo box itself or in its line edit.
    QCOMPARE(QApplication::focusWidget() == tel || tel->isAncestorOf(QApplication::focusWidget()),
             true);
    // picking a number without a slash hides the extension
    QTest::keyClick(tel, Qt::Key_Down);
    QCOMPARE(tel->currentText(), items[1]);
    QVERIFY(child<QLineEdit>("Edit1")->text().isEmpty());
    QVERIFY(!child<QLineEdit>("Edit1")->isVisible());
}

void TestFrmAra::enterDialsThePickedNumberAndKapatHangsUp() {
    const int kod =
        addCard(QStringLiteral("0312 123 45 67/12\r\n0532 111 22 33"), QString(), QString());
    open(kod);
    // the first item, as listed: the worked example
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Worked example for "0312 123 45 67/12" with Hat 9 and local code 0312. The result is Hat 9,
    // then W, then the number without its 0312 area code, then ",,," and extension 12. The modem
    // gets ATDT before it and ";" after.
    QTRY_COMPARE(far_->commands, QStringList{"ATDT9W 123 45 67,,,12;"});
    QCOMPARE(frm_->lastDialString(), QStringLiteral("9W 123 45 67,,,12"));
    QTRY_COMPARE(label3(), QStringLiteral("Numara çevrildi; ahizeyi kaldırıp konuşabilirsiniz."));
    // SpeedButton1 ("Kapat") sends ATH and closes the port.
    QTest::mouseClick(child<QToolButton>("SpeedButton1"), Qt::LeftButton);
    QTRY_COMPARE(far_->commands.size(), 2);
    QCOMPARE(far_->commands[1], QStringLiteral("ATH"));
    QVERIFY(!frm_->modem()->isOpen());
    QVERIFY(frm_->isVisible());  // "Kapat" hangs up; the window stays

    // pick the mobile number, dial with Ctrl+C from the number field
    auto* tel = child<QComboBox>("Telefon");
    QTest::keyClick(tel, Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
    QTRY_COMPARE(far_->commands.size(), 3);
    // 0532 is not the local code, so it stays in the dial string after "9W".
    QCOMPARE(far_->commands[2], QStringLiteral("ATDT9W0532 111 22 33 ;"));
    // Ctrl+K hangs up, the keyboard match of "Kapat".
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier);
    QTRY_COMPARE(far_->commands.size(), 4);
    QCOMPARE(far_->commands[3], QStringLiteral("ATH"));
}

void TestFrmAra::escHangsUpAndCloses() {
    const int kod = addCard(QStringLiteral("0322 123 45 67"), QString(), QString());
    open(kod);
    // SpeedButton2 dials the current number straight away.
    QTest::mouseClick(child<QToolButton>("SpeedButton2"), Qt::LeftButton);
    QTRY_COMPARE(far_->commands, QStringList{"ATDT9W0322 123 45 67 ;"});
    // Esc first sends ATH, then hides the form.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_COMPARE(far_->commands.size(), 2);
    QCOMPARE(far_->commands[1], QStringLiteral("ATH"));
    QVERIFY(!frm_->isVisible());
}

void TestFrmAra::busyLineIsReported() {
    // The fake modem answers the dial with BUSY instead of OK.
    far_->dialAnswer = "BUSY";
    const int kod = addCard(QStringLiteral("0322 123 45 67"), QString(), QString());
    open(kod);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(label3(), QStringLiteral("Aranan numara meşgul."));
    // the failed call closes the port
    QTRY_VERIFY(!frm_->modem()->isOpen());
}

void TestFrmAra::deactivationHangsUpAndActivationRefills() {
    const int kod =
        addCard(QStringLiteral("0322 123 45 67\r\n0532 111 22 33"), QString(), QString());
    open(kod);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(far_->commands.size(), 1);
    auto* tel = child<QComboBox>("Telefon");
    // A number typed by hand, which the next activation must discard.
    tel->setEditText(QStringLiteral("0216 111 11 11"));
    // another window comes in front (the calculator, say): the call is hung up
    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    // Losing the active window is enough for the form to send ATH.
    QTRY_COMPARE(far_->commands.size(), 2);
    QCOMPARE(far_->commands[1], QStringLiteral("ATH"));
    // coming back rebuilds the list and drops what was typed
    frm_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frm_.get()));
    // The list is rebuilt from the card's two lines, and the first one is current again.
    QCOMPARE(tel->count(), 2);
    QCOMPARE(tel->currentText(), QStringLiteral("0322 123 45 67 İş"));
}

void TestFrmAra::silentModemTimesOut() {
    // With an empty answer, the fake modem echoes the dial command but never replies to it.
    far_->dialAnswer.clear();
    // A 300 ms timeout keeps the test short. After it, the form reports the silence and hangs up.
    frm_->setDialTimeout(300);
    const int kod = addCard(QStringLiteral("0322 123 45 67"), QString(), QString());
    open(kod);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(label3(), QStringLiteral("Modem cevap vermedi; hat kapatıldı."));
    QTRY_COMPARE(far_->commands.size(), 2);
    QCOMPARE(far_->commands[1], QStringLiteral("ATH"));
}

void TestFrmAra::missingPortGivesItsMessage() {
    // The pattern names a device that is not there. Port 3 fills %1 with 2, as the message below
    // shows.
    qputenv("TIZGEN_MODEM_DEVICE", "/dev/ttyTizgenYok%1");
    const int kod = addCard(QStringLiteral("0322 123 45 67"), QString(), QString());
    open(kod);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY2(label3().startsWith(QStringLiteral("Modem portu açılamadı: /dev/ttyTizgenYok2")),
             qPrintable(label3()));
    QVERIFY(frm_->isVisible());
    // The failure appears on the status line only, with no message dialog.
    QVERIFY(dialogs_->messages.isEmpty());
}

void TestFrmAra::noModemHandsTheNumberToTheTelephoneProgram() {
    // ComPort 0 means no modem. The number then goes out as a tel: URL.
    setSettings(0, QString(), QStringLiteral("0312-"));
    TelHandler handler;
    QDesktopServices::setUrlHandler(QStringLiteral("tel"), &handler, "open");
    const int kod = addCard(QStringLiteral("444 55 66\r\n0532 111 22 33"), QString(), QString());
    open(kod);
    QVERIFY(!child<QLineEdit>("Edit2")->isVisible());  // no Hat, no transfer
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(child<QComboBox>("Telefon"), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QDesktopServices::unsetUrlHandler(QStringLiteral("tel"));
    // Both numbers are put into +90 form. "444 55 66" gets the local code 312 in front, and the
    // dash of "0312-" does not appear. "0532 111 22 33" keeps its own area code without the
    // leading 0.
    QCOMPARE(handler.urls, (QList<QUrl>{QUrl(QStringLiteral("tel:+903124445566")),
                                        QUrl(QStringLiteral("tel:+905321112233"))}));
    QCOMPARE(label3(), QStringLiteral("Numara telefon programına verildi: +905321112233"));
    // With no modem configured, the pseudo-terminal receives nothing.
    QVERIFY(far_->commands.isEmpty());
}

void TestFrmAra::noTelephoneProgram() {
    // A null ComPort is treated like port 0: no modem.
    setSettings(QVariant(), QString(), QStringLiteral("0312"));
    // no handler, and the offscreen platform opens no links: the message says so
    const int kod = addCard(QStringLiteral("0312 123 45 67"), QString(), QString());
    open(kod);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(label3(), QStringLiteral("tel: bağlantılarını açan bir telefon programı yok."));
}

void TestFrmAra::settingsRowsAndHeights() {
    setSettings(3, QString(), QStringLiteral("0312"));
    const int kod = addCard(QStringLiteral("0322 123 45 67"), QString(), QString());
    open(kod);
    // With an empty Hat, the form opens at its short height and the Hat field is hidden.
    QCOMPARE(frm_->height(), search::TFrmAra::shortHeight);
    auto* hat = child<controls::DBEdit>("DBEdit3");
    QVERIFY(!hat->isVisible());
    // Ctrl+A switches to the tall form, which shows the settings row.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(frm_->height(), search::TFrmAra::tallHeight);
    QVERIFY(hat->isVisible());
    QVERIFY(!child<QLineEdit>("Edit2")->isVisible());
    // typing a Hat shows the transfer field at once
    hat->setFocus();
    testsupport::typeText(hat, QStringLiteral("0"));
    // Edit2 appears as soon as the Hat field has text, without waiting for a save.
    QVERIFY(child<QLineEdit>("Edit2")->isVisible());
    child<QLineEdit>("Edit2")->setText(QStringLiteral("205"));
    QTest::mouseClick(child<QToolButton>("SpeedButton3"), Qt::LeftButton);
    QCOMPARE(frm_->height(), search::TFrmAra::shortHeight);
    QTest::mouseClick(child<QToolButton>("SpeedButton3"), Qt::LeftButton);
    QCOMPARE(frm_->height(), search::TFrmAra::tallHeight);
    // "Çevir" saves the typed setting, uses it, and makes the window short again
    QTest::mouseClick(child<QToolButton>("SpeedButton2"), Qt::LeftButton);
    QCOMPARE(frm_->height(), search::TFrmAra::shortHeight);
    // The typed Hat "0" leads, then W and the number. 0322 is not the local code, so it stays. The
    // transfer digits 205 from Edit2 follow as ",!205,Z".
    QTRY_COMPARE(far_->commands, QStringList{"ATDT0W0322 123 45 67 ,!205,Z;"});
    QVERIFY(!dm_->AyarTbl->isEditing());
    // Reads Hat straight from the settings table, not through the cursor, to prove that "Çevir"
    // posted it.
    data::Statement st = tmp_->db().connection().prepare(
        QStringLiteral("SELECT Hat FROM Datanames WHERE \"Default\""));
    QVERIFY(st.step());
    QCOMPARE(st.text(0), QStringLiteral("0"));
}

void TestFrmAra::cardWithoutNumbers() {
    // An EvTelefon holding only the word "yok" gives no item, so the list is empty.
    const int kod = addCard(QString(), QStringLiteral("yok"), QString());
    open(kod);
    auto* tel = child<QComboBox>("Telefon");
    QCOMPARE(tel->count(), 0);
    QCOMPARE(tel->currentText(), QString());
    QVERIFY(!child<QLineEdit>("Edit1")->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // With nothing in the list, Return only reports that there is no number, and no command
    // reaches the modem.
    QCOMPARE(label3(), QStringLiteral("Çevrilecek numara yok."));
    QVERIFY(far_->commands.isEmpty());
}

void TestFrmAra::colourRule() {
    const int kod = addCard(QStringLiteral("0312 123 45 67/12"), QString(), QString());
    open(kod);
    auto* tel = child<QComboBox>("Telefon");
    auto* ext = child<QLineEdit>("Edit1");
    // The focused field gets a white base. Unfocused fields use the form's Button colour.
    QCOMPARE(tel->palette().color(QPalette::Base), QColor(Qt::white));
    QCOMPARE(ext->palette().color(QPalette::Base), frm_->palette().color(QPalette::Button));
    ext->setFocus();
    // Polls because the colours change only when the focus event has been handled; the two fields
    // then trade colours.
    QTRY_COMPARE(ext->palette().color(QPalette::Base), QColor(Qt::white));
    QCOMPARE(tel->palette().color(QPalette::Base), frm_->palette().color(QPalette::Button));
    // Every input field must carry an accessible name.
    for (const char* name : {"Telefon", "Edit1", "Edit2", "DBEdit1", "DBEdit2", "DBEdit3"})
        QVERIFY2(!child<QWidget>(name)->accessibleName().isEmpty(), name);
}

QTEST_MAIN(TestFrmAra)
#include "test_frmara.moc"
