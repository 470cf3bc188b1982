// The card window with every door of the program installed: the real search, printing, label
// and designer windows open from its buttons and lead back to the card.
#include "app/tizgenapp.h"
#include "card/doors.h"
#include "card/firmatan.h"
#include "data/datamodule.h"
#include "tests/support/keys.h"
#include "tests/support/scripted.h"

#include <QAbstractItemView>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Runs f on the modal window that opens above the card window, once it is up.
void onModal(QWidget* below, std::function<void(QWidget*)> f) {
    // The timer polls every 20 ms because the click or key that opens the modal window blocks in
    // that window's own event loop, and only the timer can reach the window from inside that loop.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget* m = QApplication::activeModalWidget();
        // The window named as below is skipped, so when it is itself the active modal widget f
        // waits for the window opened above it, as the nested call in labelListLeadsToTheCard
        // needs.
        if (!m || m == below || !m->isVisible())
            return;
        // Stopped before f runs, since f may open a nested modal loop in which this timer would
        // otherwise fire again and call f a second time.
        timer->stop();
        timer->deleteLater();
        f(m);
    });
    timer->start();
}

}  // namespace

// Each test gets a fresh temporary directory, data module, scripted dialogs and door table from
// init, and cleanup takes them down again.
class TestDoors : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everyDoorIsOpen();
    void searchLeadsBackToTheCard();
    void printAndFormGoToTheLabelWindowForTheLabelForm();
    void formOpensTheDesigner();
    void labelListLeadsToTheCard();
    void droppedContactFileAsksThenAdds();
    void openedContactFileAsksThenAdds();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    // Answers the program's dialogs in order from its answers list and records the texts shown, so
    // the asks can be checked without a person.
    std::unique_ptr<testsupport::ScriptedDialogs> dlg_;
    TDMKuvPro* dm_ = nullptr;
    // Made by each test itself and deleted in cleanup.
    TFirmaTan* w_ = nullptr;
    int addCard(const QString& isim, const QString& mf);
    QString writeVcard();
    /// The settings in use name the label form: printing goes to the label window.
    void useLabelForm();
    QString shownName() const { return w_->findChild<QLineEdit*>("IsimEDT")->text(); }
};

void TestDoors::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    // The configuration home is pointed into the temporary directory before any window is made, so
    // settings written during a test stay out of the user's own.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_->path() + "/config"));
    dlg_ = std::make_unique<testsupport::ScriptedDialogs>();
    dm_ = new TDMKuvPro(dir_->path());
    // The door table is emptied before installWindowDoors fills it, so no test sees doors left by
    // an earlier one.
    card::doors() = card::Doors();
    installWindowDoors();
}

void TestDoors::cleanup() {
    // The window goes first, then the doors, data module, dialogs and finally the directory that
    // holds the data.
    delete w_;
    w_ = nullptr;
    card::doors() = card::Doors();
    delete dm_;
    dm_ = nullptr;
    dlg_.reset();
    dir_.reset();
}

int TestDoors::addCard(const QString& isim, const QString& mf) {
    data::Cursor* t = dm_->MustFirmaTanTbl;
    if (!t->isOpen())
        t->open();
    t->append();
    t->setValue("Isim", isim);
    t->setValue("MF", mf);
    t->setValue("Telefon", "0312 111 22 33");
    t->post();
    // Kod is read after post, so it is the value the table gave the new record.
    return t->value("Kod").toInt();
}

void TestDoors::useLabelForm() {
    data::Cursor* ayar = dm_->AyarTbl;
    if (!ayar->isOpen())
        ayar->open();
    QVERIFY(ayar->locate("Default", true));
    ayar->edit();
    ayar->setValue("TizgenSec", QString::fromUtf8("Etiket Formu"));
    ayar->post();
}

void TestDoors::everyDoorIsOpen() {
    w_ = new TFirmaTan;
    w_->show();
    QVERIFY(QTest::qWaitForWindowExposed(w_));
    // QVERIFY2 reports the name of the first button found disabled.
    for (const char* button : {"Yazdir", "BitBtn6", "BitBtn1", "BitBtn2"})
        QVERIFY2(w_->findChild<QPushButton*>(button)->isEnabled(), button);
}

void TestDoors::searchLeadsBackToTheCard() {
    addCard(QString::fromUtf8("Ayşe KAYA"), "M");
    addCard("Ali Veli", "M");  // the card shown when the window opens
    w_ = new TFirmaTan;
    w_->show();
    QVERIFY(QTest::qWaitForWindowExposed(w_));
    // Made active so the keyboard shortcuts sent below reach this window.
    QApplication::setActiveWindow(w_);
    QCOMPARE(shownName(), QString("Ali Veli"));
    QString caption;
    // Armed before Ctrl+B, because that key opens the search window modally and does not return
    // until it closes.
    onModal(w_, [&](QWidget* search) {
        QCOMPARE(search->objectName(), QString("AraBul"));
        auto* text = search->findChild<QLineEdit*>("Edit1");
        text->setFocus();
        testsupport::typeText(text, QString::fromUtf8("kaya"));
        QTest::keyClick(text, Qt::Key_Return);
        // The caption is read after Return has run the search and before Ctrl+G closes the window.
        caption = search->windowTitle();
        QTest::keyClick(search, Qt::Key_G, Qt::ControlModifier);  // "Git"
    });
    // Sent to the focused widget when there is one, so the shortcut arrives as typed keys would.
    QTest::keyClick(w_->focusWidget() ? w_->focusWidget() : w_, Qt::Key_B, Qt::ControlModifier);
    QTRY_COMPARE(shownName(), QString::fromUtf8("Ayşe KAYA"));
    // Of the two cards only one holds the searched text, hence a count of 1.
    QCOMPARE(caption, QString::fromUtf8("Aranan özellik 1 kayıtta var."));
}

void TestDoors::printAndFormGoToTheLabelWindowForTheLabelForm() {
    useLabelForm();
    w_ = new TFirmaTan;
    w_->show();
    QVERIFY(QTest::qWaitForWindowExposed(w_));
    // With the label form chosen, Yazdir must open the label window on its first page and BitBtn6
    // on its second; onModal is armed again on each pass.
    for (const char* button : {"Yazdir", "BitBtn6"}) {
        int tab = -1;
        QString name;
        onModal(w_, [&](QWidget* labels) {
            name = labels->objectName();
            tab = labels->findChild<QTabWidget*>("PageControl1")->currentIndex();
            labels->close();
        });
        QTest::mouseClick(w_->findChild<QPushButton*>(button), Qt::LeftButton);
        // tab stays -1 until the callback has run, so this waits for the label window to have
        // opened and closed.
        QTRY_VERIFY(tab >= 0);
        QCOMPARE(name, QString("FrmEtiket"));
        QCOMPARE(tab, QString(button) == "Yazdir" ? 0 : 1);
    }
}

// Without useLabelForm the same BitBtn6 opens the designer instead of the label window.
void TestDoors::formOpensTheDesigner() {
    w_ = new TFirmaTan;
    w_->show();
    QVERIFY(QTest::qWaitForWindowExposed(w_));
    QString name;
    onModal(w_, [&](QWidget* designer) {
        name = designer->objectName();
        QTest::keyClick(designer, Qt::Key_Escape);
    });
    QTest::mouseClick(w_->findChild<QPushButton*>("BitBtn6"), Qt::LeftButton);
    QTRY_VERIFY(!name.isEmpty());
    QCOMPARE(name, QString("FaturaAyar"));
}

void TestDoors::labelListLeadsToTheCard() {
    addCard(QString::fromUtf8("Zerrin Öztürk"), "A");
    // the seeded label items list the cards with a business address
    dm_->MustFirmaTanTbl->edit();
    dm_->MustFirmaTanTbl->setValue("Adres", QString::fromUtf8("Cumhuriyet Cad. 12"));
    dm_->MustFirmaTanTbl->post();
    useLabelForm();
    w_ = new TFirmaTan;
    w_->show();
    QVERIFY(QTest::qWaitForWindowExposed(w_));
    QString cardShown;
    bool labelsClosed = false;
    onModal(w_, [&](QWidget* labels) {
        // a double-click on a card of the list opens a card window on that card above it
        auto* grid = labels->findChild<QAbstractItemView*>("DBISAMDBGrid1");
        int row = -1;
        // Every cell is scanned; the last row holding the name is kept.
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            for (int col = 0; col < grid->model()->columnCount(); ++col)
                if (grid->model()->index(r, col).data().toString() == QString::fromUtf8("Zerrin Öztürk"))
                    row = r;
        QVERIFY(row >= 0);
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        // A single click first selects the row, then the double click below opens it.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        // labels is passed as below, so the callback waits for the second card window rather than
        // firing on the label window.
        onModal(labels, [&](QWidget* second) {
            cardShown = second->findChild<QLineEdit*>("IsimEDT")->text();
            QTest::keyClick(second->findChild<QLineEdit*>("IsimEDT"), Qt::Key_Escape);
        });
        // Blocks until Escape closes the second card window; only then is the label window closed.
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        labels->close();
        labelsClosed = true;
    });
    QTest::mouseClick(w_->findChild<QPushButton*>("Yazdir"), Qt::LeftButton);
    QTRY_VERIFY(labelsClosed);
    QCOMPARE(cardShown, QString::fromUtf8("Zerrin Öztürk"));
}

QString TestDoors::writeVcard() {
    const QString vcf = dir_->path() + "/rehber.vcf";
    QFile f(vcf);
    f.open(QIODevice::WriteOnly);
    // One contact with one mobile number, with the CRLF line ends that vCard uses.
    f.write("BEGIN:VCARD\r\nVERSION:3.0\r\nN:G\xc3\xbcne\xc5\x9f;Deniz;;;\r\n"
            "FN:Deniz G\xc3\xbcne\xc5\x9f\r\nTEL;TYPE=CELL:0532 999 88 77\r\nEND:VCARD\r\n");
    return vcf;
}

void TestDoors::droppedContactFileAsksThenAdds() {
    const QString vcf = writeVcard();
    w_ = new TFirmaTan;
    w_->show();
    QVERIFY(QTest::qWaitForWindowExposed(w_));
    auto drop = [&] {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(vcf)});
        const QPoint at = w_->rect().center();
        // The enter event is sent first and must be accepted, showing the window takes local file
        // urls, before the drop itself is sent.
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w_, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w_, &dropped);
    };
    const QString before = shownName();
    dlg_->answers << dialogs::No;
    drop();
    // Only the first 19 characters, the question itself, are compared.
    QCOMPARE(dlg_->texts_shown().last().left(19), QString::fromUtf8("1 kart eklensin mi?"));
    QCOMPARE(shownName(), before);
    // After No, the card shown is unchanged and no record with that name exists.
    QVERIFY(!dm_->MustFirmaTanTbl->locate("Isim", QString::fromUtf8("Deniz Güneş")));
    dlg_->answers << dialogs::Yes;
    drop();
    QCOMPARE(shownName(), QString::fromUtf8("Deniz Güneş"));
    QCOMPARE(w_->findChild<QPlainTextEdit*>("TelMem")->toPlainText(), QString("0532 999 88 77"));
}

void TestDoors::openedContactFileAsksThenAdds() {
    // a vCard opened from the file manager, or handed over by a second start
    const QString vcf = writeVcard();
    w_ = new TFirmaTan;
    w_->show();
    QVERIFY(QTest::qWaitForWindowExposed(w_));
    // while a card is being typed the file is refused, and the typing stays
    w_->EkleClick();
    dlg_->clear();
    w_->openFiles({vcf});
    QCOMPARE(dlg_->messages.size(), 1);
    QVERIFY(dlg_->texts_shown().at(0).startsWith(QString::fromUtf8("Bir kart yazılıyor")));
    QCOMPARE(w_->state(), card::CardState::Adding);
    dlg_->answers << dialogs::Yes;  // Esc: the new card is dropped
    // Leaving adding asks first, and the scripted Yes lets it drop the new card and return to
    // browsing.
    w_->guard(false);
    QCOMPARE(w_->state(), card::CardState::Browse);
    dlg_->clear();
    dlg_->answers << dialogs::Yes;
    // In browsing the same file is now asked about and, answered Yes, added and shown.
    w_->openFiles({vcf});
    QCOMPARE(dlg_->texts_shown().at(0).left(19), QString::fromUtf8("1 kart eklensin mi?"));
    QCOMPARE(shownName(), QString::fromUtf8("Deniz Güneş"));
}

// QTEST_MAIN makes the QApplication the windows need and runs each private slot between init and
// cleanup.
QTEST_MAIN(TestDoors)
#include "test_doors.moc"
