/*
 * Runs the start-up window inside the test process, against a data module on a temporary folder,
 * with dialogs answered by scripted answers. runOnce creates the global Bekle window, shows it
 * from inside the event loop, and polls every 20 ms until the global FirmaTan card window is
 * visible. It then runs the test's checks once and closes the card, which must end the event loop
 * with code 0. cleanup deletes the globals and clears them so the next run starts from nothing.
 * The remaining tests cover the calculator shortcut, the sponsor window and Qt's Turkish button
 * texts.
 */
#include "app/bekle.h"
#include "calc/calculator.h"
#include "calc/hspmakina.h"
#include "card/firmatan.h"
#include "data/datamodule.h"
#include "data/seeds.h"
#include "dialogs/qt/qtdialogs.h"
#include "tests/support/keys.h"
#include "tests/support/scripted.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstActivationOpensSettingsAndCard();
    void settingsRow_data();
    void settingsRow();
    void f5InCardWindowOpensCalculator();
    void escClosesSponsorWindowOnly();
    void sponsorWindowSizesToPicture();
    void qtSpeaksTurkish();
    void savedCardSurvivesRestart();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<testsupport::ScriptedDialogs> dlg_;
    // Owned by the test and rebuilt on the same folder to stand for a restart.
    TDMKuvPro* dm_ = nullptr;
    /// Shows the start-up window and waits until the card window is up; closes it with Esc.
    void runOnce(const std::function<void()>& whileCardIsOpen);
};

void TestStartup::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    // the start-up window makes its menu entries: in the test's own folders
    for (const char* v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(v, dir_->filePath(QString::fromLatin1(v)).toUtf8());
    dlg_ = std::make_unique<testsupport::ScriptedDialogs>();
    dm_ = new TDMKuvPro(dir_->path());
}

void TestStartup::cleanup() {
    // Both globals must be null before the next runOnce, because the probe waits for FirmaTan to
    // appear; FirmaTan is only cleared here, not deleted.
    delete Bekle;
    Bekle = nullptr;
    FirmaTan = nullptr;
    delete dm_;
    dm_ = nullptr;
    dlg_.reset();
    dir_.reset();
}

void TestStartup::runOnce(const std::function<void()>& whileCardIsOpen) {
    Bekle = new TBekle;
    QCOMPARE(Bekle->windowTitle(), QString("Program Yükleniyor... Lütfen Bekleyiniz."));
    // The probe keeps firing while the callback's own waits spin the event loop, so this flag
    // keeps the checks from running twice.
    bool checked = false;
    QTimer probe;
    probe.setInterval(20);
    connect(&probe, &QTimer::timeout, [&] {
        if (!FirmaTan || !FirmaTan->isVisible() || checked)
            return;
        checked = true;
        whileCardIsOpen();
        FirmaTan->close();
    });
    probe.start();
    int rc = -1;
    // The show happens inside exec, so the activation handling runs within the event loop that
    // closing the card ends.
    QTimer::singleShot(0, [&] { Bekle->show(); });
    // A hang ends the loop with 99, which then fails the rc check instead of blocking the test
    // run.
    QTimer::singleShot(10000, [] { QCoreApplication::exit(99); });
    rc = QCoreApplication::exec();
    // Fails if the card window never became visible.
    QVERIFY(checked);
    QCOMPARE(rc, 0);
}

void TestStartup::firstActivationOpensSettingsAndCard() {
    runOnce([&] {
        QVERIFY(dm_->AyarTbl->isOpen());
        QCOMPARE(dm_->AyarTbl->value("Default"), QVariant(true));
        QCOMPARE(FirmaTan->Tag, 0);
        QCOMPARE(FirmaTan->windowTitle(), QString("Adres ve Telefon Tizgeni"));
        QVERIFY(FirmaTan->isModal());
        // one window on the desktop and in the task bar: the card window, a window of its own
        QVERIFY(!Bekle->isVisible());
        QVERIFY(FirmaTan->isWindow());
        QCOMPARE(FirmaTan->parentWidget(), nullptr);
        QVERIFY(FirmaTan->windowHandle() && !FirmaTan->windowHandle()->transientParent());
        QWidgetList shown;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->isVisible())
                shown << t;
        QCOMPARE(shown, QWidgetList{FirmaTan});
        QCOMPARE(Bekle->windowTitle(),
                 QString("Bizi seçtiğiniz için teşekkürler. Orvu Bilgisayar"));
        QVERIFY(dm_->MustFirmaTanTbl->isOpen());
        QCOMPARE(dm_->MustFirmaTanTbl->recordCount(), 1);  // the reserved rows are hidden
    });
    QVERIFY(Bekle->activated());
    QVERIFY(QFileInfo::exists(dir_->filePath("ANA.db")));
    QVERIFY(dlg_->messages.isEmpty());
}

void TestStartup::settingsRow_data() {
    QTest::addColumn<QStringList>("sql");
    QTest::addColumn<QString>("expected");  // Hat of the row the cursor stands on
    // The second row expects Büro, because Büro sorts before Merkez among the rows in use. In the
    // third, neither row is in use, and Ara, which also sorts first by name, is expected.
    QTest::newRow("seed row") << QStringList{} << "9";
    QTest::newRow("two rows in use: first by name")
        << QStringList{"UPDATE Datanames SET DataNames='Merkez', Hat='1'",
                       "INSERT INTO Datanames (DataNames, \"Default\", Hat) VALUES ('Büro', 1, "
                       "'2')",
                       "INSERT INTO Datanames (DataNames, \"Default\", Hat) VALUES ('Ara', 0, '3')"}
        << "2";
    QTest::newRow("no row in use: first row")
        << QStringList{"UPDATE Datanames SET DataNames='Merkez', \"Default\"=0, Hat='1'",
                       "INSERT INTO Datanames (DataNames, \"Default\", Hat) VALUES ('Ara', 0, '3')"}
        << "3";
}

void TestStartup::settingsRow() {
    QFETCH(QStringList, sql);
    QFETCH(QString, expected);
    // The statements run on the module's own connection before the start, so the start-up reads
    // the changed rows.
    for (const QString& s : sql) dm_->Tizgen().connection().exec(s);
    runOnce([&] { QCOMPARE(dm_->AyarTbl->text("Hat"), expected); });
    QVERIFY(dlg_->messages.isEmpty());
}

void TestStartup::f5InCardWindowOpensCalculator() {
    calc::installCalculator();
    bool seen = false;
    runOnce([&] {
        // This check is scheduled before the key press, so it runs while the event loop is
        // processing the shortcut. The calculator is closed so that the card can close afterwards.
        QTimer::singleShot(50, [&] {
            calc::THspMakina* m = calc::calculator();
            seen = m && m->isVisible() && m->windowTitle() == QString("Hesap Makinası");
            if (m)
                m->close();
        });
        // a window shortcut needs its window active; the platform activates it a little later
        QApplication::setActiveWindow(FirmaTan);
        QTRY_VERIFY(FirmaTan->isActiveWindow());
        QTest::keyClick(FirmaTan, Qt::Key_F5);
    });
    QVERIFY(seen);
    calc::destroyCalculator();
}

void TestStartup::escClosesSponsorWindowOnly() {
    QWidget owner;
    owner.show();
    TForm1 sponsor(&owner);
    QCOMPARE(sponsor.windowTitle(), QString("Sponsorumuz"));
    sponsor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sponsor));
    QTest::keyClick(&sponsor, Qt::Key_Escape);
    QVERIFY(!sponsor.isVisible());
    QVERIFY(owner.isVisible());
}

void TestStartup::sponsorWindowSizesToPicture() {
    const QString pic = dir_->filePath("Reklam1.jpg");
    QImage img(120, 80, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    QVERIFY(img.save(pic, "JPG"));
    TForm1 sponsor;
    QTimer::singleShot(50, [&] {
        // The window is 8 pixels wider and 38 taller than the 120×80 picture.
        QCOMPARE(sponsor.size(), QSize(128, 118));
        QVERIFY(!sponsor.Image1->pixmap().isNull());
        sponsor.close();
    });
    sponsor.showPicture(pic);
}

void TestStartup::qtSpeaksTurkish() {
    // loadQtTurkish returns false when Qt's Turkish translation files are missing; the failure
    // text names the package that provides them.
    QVERIFY2(dialogs::loadQtTurkish(), "qt6-translations-l10n is not installed");
    QMessageBox box(QMessageBox::Question, "Soru", "Emin misiniz?",
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    // The ampersand accelerator markers are removed before the texts are compared.
    QCOMPARE(box.button(QMessageBox::Yes)->text().remove('&'), QString("Evet"));
    QCOMPARE(box.button(QMessageBox::No)->text().remove('&'), QString("Hayır"));
    QCOMPARE(box.button(QMessageBox::Ok)->text().remove('&'), QString("Tamam"));
    QCOMPARE(box.button(QMessageBox::Cancel)->text().remove('&'), QString("İptal"));
}

void TestStartup::savedCardSurvivesRestart() {
    // a new user: the seeded card is shown, a card typed in and saved from the keyboard...
    runOnce([&] {
        QCOMPARE(FirmaTan->findChild<QLineEdit*>("IsimEDT")->text(), data::Producer::contact());
        QApplication::setActiveWindow(FirmaTan);
        QTRY_VERIFY(FirmaTan->isActiveWindow());  // a user types once the window is up
        QWidget* name = FirmaTan->findChild<QWidget*>("IsimEDT");
        // Two Ctrl+E presses bracket the typing, and Return moves the focus from the name field to
        // the next one; the count of 2 shows that a card was added and saved.
        QTest::keyClick(name, Qt::Key_E, Qt::ControlModifier);
        testsupport::typeText(QApplication::focusWidget(), "yeni kullanıcı");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        testsupport::typeText(QApplication::focusWidget(), "ilk firma");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(dm_->MustFirmaTanTbl->recordCount(), 2);
    });
    // Deleting the window and the module and building a new module on the same folder means
    // everything checked below must come from the file.
    delete Bekle;
    Bekle = nullptr;
    FirmaTan = nullptr;
    delete dm_;
    // ... is there when the program is started again
    dm_ = new TDMKuvPro(dir_->path());
    runOnce([&] {
        QCOMPARE(dm_->MustFirmaTanTbl->recordCount(), 2);
        // After the restart the window shows the seeded card again, and the saved card is found by
        // its capitalised name; ilk becomes İlk with a dotted capital İ.
        QCOMPARE(FirmaTan->findChild<QLineEdit*>("IsimEDT")->text(), QString("Orhan Vural"));
        QVERIFY(dm_->MustFirmaTanTbl->locate("Isim", QString("Yeni Kullanıcı")));
        QCOMPARE(FirmaTan->findChild<QLineEdit*>("FirmaEDT")->text(), QString("İlk Firma"));
        QCOMPARE(dm_->MustFirmaTanTbl->text("MF"), QString("M"));
    });
    QVERIFY(dlg_->messages.isEmpty());
}

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
