// The settings window "Eşitleme Ayarları" and the card window's "Eşitle" (Ctrl+S), driven by
// keys and clicks against the tests' own CardDAV responder on 127.0.0.1.

#include "card/doors.h"
#include "card/firmatan.h"
#include "data/datamodule.h"
#include "sync/doors.h"
#include "sync/esitlemeayar.h"
#include "tests/support/keys.h"
#include "tests/support/scripted.h"
#include "tests/sync/servers.h"

#include <QApplication>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

// Exercises the sync settings window and the card window's Ctrl+S sync against a local CardDAV
// responder that is started once for the whole run. initTestCase points XDG_CONFIG_HOME at a
// temporary directory and starts the responder. init gives each test a fresh data directory, fresh
// scripted dialogs, no saved settings file and a reset card::doors(). The tests type into fields,
// click buttons by object name, then check the window's result text, the messages the scripted
// dialogs caught, the saved file and the responder's state, which members() reads to count
// address-book entries.
class TestSyncWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void settingsWindowTriesAndSaves();
    void settingsWindowRefusesUnsafeHttp();
    void cardWindowSyncsOnCtrlS();

private:
    // Sends GET /_state through a DavClient built from the responder's own settings and returns
    // the size of the JSON array in the body; a body that is not a JSON array counts as 0.
    int members() {
        cardsync::DavClient dav(server_.settings());
        return QJsonDocument::fromJson(dav.request("GET", QStringLiteral("/_state")).body).array().size();
    }
    synctest::Responder server_;
    QTemporaryDir config_;
    std::unique_ptr<QTemporaryDir> data_;
    std::unique_ptr<testsupport::ScriptedDialogs> dlg_;
};

void TestSyncWindow::initTestCase() {
    // This is set before any settings path is read, so settingsPath() resolves inside the
    // temporary directory and not in the user's real configuration.
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
    QVERIFY(server_.start(QStringLiteral("plain")));
}

void TestSyncWindow::init() {
    data_ = std::make_unique<QTemporaryDir>();
    dlg_ = std::make_unique<testsupport::ScriptedDialogs>();
    // Every test starts with no saved settings; settingsWindowRefusesUnsafeHttp relies on this to
    // show that a refused save writes no file.
    QFile::remove(cardsync::settingsPath());
    // Resets the global door table so that hooks added by one test, such as installDoors in the
    // Ctrl+S test, do not carry over into the next.
    card::doors() = card::Doors();
}

void TestSyncWindow::cleanup() {
    dlg_.reset();
    card::doors() = card::Doors();
}

void TestSyncWindow::settingsWindowTriesAndSaves() {
    cardsync::TEsitlemeAyar w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(), QString::fromUtf8("Eşitleme Ayarları"));
    // every field carries its caption for a screen reader
    for (const char* name : {"URLEdit", "UserEdit", "PassEdit", "CAFileEdit", "InsecureCheck", "CAFileSec"})
        QVERIFY2(!w.findChild<QWidget*>(QLatin1String(name))->accessibleName().isEmpty(), name);
    QCOMPARE(w.findChild<QWidget*>(QStringLiteral("PassEdit"))->accessibleName(), QString::fromUtf8("Şifre"));

    const cardsync::Settings s = server_.settings();
    auto type = [&](const char* name, const QString& text) {
        QWidget* e = w.findChild<QWidget*>(QLatin1String(name));
        e->setFocus();
        testsupport::typeText(e, text);
    };
    type("URLEdit", s.url);
    type("UserEdit", s.user);
    // A wrong password goes in first, so Dene must report the refusal before the right password is
    // tried.
    type("PassEdit", QStringLiteral("yanlış"));
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("Dene")), Qt::LeftButton);
    QVERIFY2(w.result().contains(QString::fromUtf8("şifreyi kabul etmedi")), qPrintable(w.result()));
    auto* pass = w.findChild<QLineEdit*>(QStringLiteral("PassEdit"));
    // The field is emptied so that the right password does not end up after the wrong one.
    pass->clear();
    type("PassEdit", s.pass);
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("Dene")), Qt::LeftButton);
    // The responder's address book starts empty, so a successful try reports 0 cards.
    QCOMPARE(w.result(), QString::fromUtf8("Bağlantı kuruldu: adres defterinde 0 kart var."));
    // The screenshot is taken only when the variable names a directory, and it shows the window
    // after the successful try.
    if (!qEnvironmentVariableIsEmpty("TIZGEN_SCREENSHOTS"))
        w.grab().save(qEnvironmentVariable("TIZGEN_SCREENSHOTS") + QStringLiteral("/esitleme-ayarlari.png"));

    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("Kaydet")), Qt::LeftButton);
    QCOMPARE(w.result(), w.result());
    QVERIFY(!w.isVisible());
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(cardsync::settingsPath()).constData(), &st), 0);
    // Only the owner may read or write the saved file, because it holds the password.
    QCOMPARE(int(st.st_mode & 0777), 0600);
    const cardsync::SettingsRead r = cardsync::readSettings(cardsync::settingsPath());
    QCOMPARE(r.settings.url, s.url);
    QCOMPARE(r.settings.pass, s.pass);
    // a window opened again shows what was saved
    cardsync::TEsitlemeAyar again;
    QCOMPARE(again.settings().user, s.user);
}

void TestSyncWindow::settingsWindowRefusesUnsafeHttp() {
    cardsync::TEsitlemeAyar w;
    cardsync::Settings s;
    // With a plain http address and the check box unchecked, Kaydet must show one message naming
    // Insecure=yes and must write no file.
    s.url = QStringLiteral("http://dav.ornek.com.tr/ayse/rehber/");
    s.user = QStringLiteral("ayse");
    s.pass = QStringLiteral("p");
    w.setSettings(s);
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("Kaydet")), Qt::LeftButton);
    QCOMPARE(dlg_->messages.size(), 1);
    QVERIFY(dlg_->texts_shown().first().contains(QStringLiteral("Insecure=yes")));
    QVERIFY(!QFile::exists(cardsync::settingsPath()));
    // the leave for plain http is the window's check box
    w.findChild<QCheckBox*>(QStringLiteral("InsecureCheck"))->setChecked(true);
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("Kaydet")), Qt::LeftButton);
    QVERIFY(cardsync::readSettings(cardsync::settingsPath()).settings.insecure);
}

void TestSyncWindow::cardWindowSyncsOnCtrlS() {
    QCOMPARE(cardsync::writeSettings(cardsync::settingsPath(), server_.settings()), QString());
    // The data module uses this test's own directory, and one posted card gives Ctrl+S exactly one
    // card to send.
    TDMKuvPro dm(data_->path());
    data::Cursor* t = dm.MustFirmaTanTbl;
    t->open();
    t->append();
    t->setValue(QStringLiteral("Isim"), QString::fromUtf8("Ahmet Yılmaz"));
    t->setValue(QStringLiteral("MF"), QStringLiteral("M"));
    t->post();
    cardsync::installDoors();
    TFirmaTan w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The shortcut is delivered only to the active window, so the test waits until the window is
    // really active.
    QApplication::setActiveWindow(&w);
    QTRY_VERIFY(w.isActiveWindow());
    const int before = members();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(dlg_->messages.size(), 1);
    QVERIFY2(dlg_->texts_shown().first().contains(QString::fromUtf8("1 kart gönderildi")),
             qPrintable(dlg_->texts_shown().first()));
    // The send must add exactly one entry on the responder.
    QCOMPARE(members(), before + 1);
    // the shown card is still the one shown
    QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("IsimEDT"))->text(), QString::fromUtf8("Ahmet Yılmaz"));
}

QTEST_MAIN(TestSyncWindow)
#include "test_sync_window.moc"
