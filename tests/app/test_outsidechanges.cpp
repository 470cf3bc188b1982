#include "card/firmatan.h"
#include "controls/outsidewatch.h"
#include "data/datamodule.h"
#include "data/outsidechanges.h"
#include "labels/etiket.h"
#include "search/arabul.h"
#include "tests/support/keys.h"
#include "tests/support/scripted.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

/// Cards another program writes to the data file (a real tizgen-batch import, a second
/// connection standing for a timer job's sync) appear in the open windows without a restart.
class TestOutsideChanges : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void importShownInOpenWindows_data();
    void importShownInOpenWindows();
    void shownCardChangedOrDeleted();
    void editKeptUntilItEnds();
    void ownWritesReadNothing();
    void questionKeepsItsCard();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<testsupport::ScriptedDialogs> dlg_;
    TDMKuvPro* dm_ = nullptr;
    TFirmaTan* card_ = nullptr;

    /// Another program's connection to the same file: a statement run and committed there.
    void outside(const QString& sql, const QVariantList& binds = {});
    int addCard(const QString& isim);
    void openCard(int kod);
    QString shownName() const {
        return card_->findChild<QLineEdit*>(QStringLiteral("IsimEDT"))->text();
    }
};

void TestOutsideChanges::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    dlg_ = std::make_unique<testsupport::ScriptedDialogs>();
    dm_ = new TDMKuvPro(dir_->path());
}

void TestOutsideChanges::cleanup() {
    delete card_;
    card_ = nullptr;
    delete dm_;
    dm_ = nullptr;
    dlg_.reset();
    dir_.reset();
}

void TestOutsideChanges::outside(const QString& sql, const QVariantList& binds) {
    data::Connection other(QDir(dir_->path()).filePath(data::Database::fileName()));
    data::Statement st = other.prepare(sql);
    for (int i = 0; i < binds.size(); ++i) st.bind(i + 1, binds[i]);
    st.exec();
}

int TestOutsideChanges::addCard(const QString& isim) {
    data::Cursor* t = dm_->MustFirmaTanTbl;
    if (!t->isOpen())
        t->open();
    t->append();
    t->setValue("Isim", isim);
    t->post();
    return t->value("Kod").toInt();
}

void TestOutsideChanges::openCard(int kod) {
    card_ = new TFirmaTan;
    card_->setShowKod(kod);
    card_->show();
    QVERIFY(QTest::qWaitForWindowExposed(card_));
    QApplication::setActiveWindow(card_);
    QTRY_VERIFY(card_->isActiveWindow());
}

void TestOutsideChanges::importShownInOpenWindows_data() {
    QTest::addColumn<bool>("byActivation");  // else by the idle look
    QTest::newRow("window activated") << true;
    QTest::newRow("while idle") << false;
}

void TestOutsideChanges::importShownInOpenWindows() {
    QFETCH(bool, byActivation);
    // the idle look either comes at once or not within the test
    controls::watchOutsideChanges(dm_->outsideChanges, byActivation ? 3600 * 1000 : 50);
    const int mehmet = addCard(QStringLiteral("Mehmet Demir"));
    openCard(mehmet);
    QCOMPARE(shownName(), QStringLiteral("Mehmet Demir"));
    const int cardsBefore = dm_->MustFirmaTanTbl->recordCount();

    search::TAraBul search(dm_);
    search.show();
    QVERIFY(QTest::qWaitForWindowExposed(&search));
    search.BitBtn2Click();  // every field ticked
    auto* edit = search.findChild<QLineEdit*>(QStringLiteral("Edit1"));
    testsupport::typeText(edit, QStringLiteral("kozan"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(search.query()->recordCount(), 0);

    labels::TFrmEtiket labels;
    labels.show();
    QVERIFY(QTest::qWaitForWindowExposed(&labels));
    auto* labelGrid = labels.findChild<QAbstractItemView*>(QStringLiteral("DBISAMDBGrid1"));
    QVERIFY(labelGrid);
    const int labelRowsBefore = labelGrid->model()->rowCount();

    // a real import by the batch tool, with the windows open; "Ahmet" sorts before the shown card
    const QString file = QDir(dir_->path()).filePath(QStringLiteral("yeni.csv"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("Isim,MF,Adres\nAhmet Kozanoğlu,A,Atatürk Cad. 1\nAyşe Kozanoğlu,A,Gazi Sok. 2\n").toUtf8());
    f.close();
    QProcess p;
    p.start(TIZGEN_BATCH, {"--data", dir_->path(), "import", file});
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitCode(), 0);

    if (byActivation) {
        QApplication::setActiveWindow(&search);
        QTRY_VERIFY(search.isActiveWindow());
    }
    QTRY_COMPARE(dm_->MustFirmaTanTbl->recordCount(), cardsBefore + 2);
    // the card window still shows the card it showed, its buttons as in any browse
    QCOMPARE(shownName(), QStringLiteral("Mehmet Demir"));
    QVERIFY(card_->findChild<QPushButton*>(QStringLiteral("Degis"))->isEnabled());
    // the search's hits and its count, the label window's list
    QTRY_COMPARE(search.query()->recordCount(), 2);
    QCOMPARE(search.windowTitle(), QStringLiteral("Aranan özellik 2 kayıtta var."));
    QTRY_COMPARE(labelGrid->model()->rowCount(), labelRowsBefore + 2);
    QVERIFY(!dm_->outsideChanges->pending());
    QVERIFY(dlg_->messages.isEmpty());
}

void TestOutsideChanges::shownCardChangedOrDeleted() {
    addCard(QStringLiteral("Ali Yıldız"));
    const int banu = addCard(QStringLiteral("Banu Can"));
    addCard(QStringLiteral("Cem Ak"));
    openCard(banu);
    QCOMPARE(shownName(), QStringLiteral("Banu Can"));

    outside(QStringLiteral("UPDATE Mustfirmadata SET Isim=?, Firma=? WHERE Kod=?"),
            {QStringLiteral("Banu Can Ersoy"), QStringLiteral("Ersoy Ltd."), banu});
    QVERIFY(dm_->outsideChanges->check());
    QCOMPARE(shownName(), QStringLiteral("Banu Can Ersoy"));
    QCOMPARE(card_->findChild<QLineEdit*>(QStringLiteral("FirmaEDT"))->text(),
             QStringLiteral("Ersoy Ltd."));

    // the shown card gone: the window stands on the card now at its place
    outside(QStringLiteral("DELETE FROM Mustfirmadata WHERE Kod=?"), {banu});
    QVERIFY(dm_->outsideChanges->check());
    QCOMPARE(shownName(), QStringLiteral("Cem Ak"));
    // nothing more written: nothing read again
    QVERIFY(!dm_->outsideChanges->check());
}

void TestOutsideChanges::editKeptUntilItEnds() {
    const int kod = addCard(QStringLiteral("Deniz Su"));
    const int other = addCard(QStringLiteral("Emre Taş"));
    openCard(kod);
    card_->DegisClick();
    QCOMPARE(card_->state(), card::CardState::Changing);
    auto* firma = card_->findChild<QLineEdit*>(QStringLiteral("FirmaEDT"));
    firma->setFocus();
    testsupport::typeText(firma, QStringLiteral("Su Ltd."));
    const int before = dm_->MustFirmaTanTbl->recordCount();

    outside(QStringLiteral("DELETE FROM Mustfirmadata WHERE Kod=?"), {other});
    dm_->outsideChanges->check();
    // what is typed stays, the card being changed is left alone until it is saved
    QCOMPARE(firma->text(), QStringLiteral("Su Ltd."));
    QVERIFY(dm_->outsideChanges->pending());
    card_->DegisClick();
    QCOMPARE(card_->state(), card::CardState::Browse);
    dm_->outsideChanges->check();
    QVERIFY(!dm_->outsideChanges->pending());
    QCOMPARE(dm_->MustFirmaTanTbl->recordCount(), before - 1);
    QCOMPARE(shownName(), QStringLiteral("Deniz Su"));
    QCOMPARE(firma->text(), QStringLiteral("Su Ltd."));
}

void TestOutsideChanges::ownWritesReadNothing() {
    // the program's own saves are no news to it
    dm_->MustFirmaTanTbl->open();
    addCard(QStringLiteral("Fatma Gül"));
    QVERIFY(!dm_->outsideChanges->check());
    outside(QStringLiteral("UPDATE Mustfirmadata SET Firma='x' WHERE Isim=?"),
            {QStringLiteral("Fatma Gül")});
    QVERIFY(dm_->outsideChanges->check());
    QCOMPARE(dm_->MustFirmaTanTbl->value("Firma").toString(), QStringLiteral("x"));
}

void TestOutsideChanges::questionKeepsItsCard() {
    controls::watchOutsideChanges(dm_->outsideChanges, 20);
    const int kod = addCard(QStringLiteral("Gül Tan"));
    addCard(QStringLiteral("Hakan Er"));
    openCard(kod);
    // while a question is open, the card it asks about stays the current one, even when another
    // program deletes it meanwhile; the window follows once the answer is given
    QString during;
    QTimer::singleShot(0, this, [&] {
        outside(QStringLiteral("DELETE FROM Mustfirmadata WHERE Kod=?"), {kod});
        QTest::qWait(200);
        during = shownName();
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    QMessageBox box(QMessageBox::Question, QStringLiteral("Kart"), QStringLiteral("Silinsin mi?"),
                    QMessageBox::Yes | QMessageBox::No, card_);
    box.exec();
    QCOMPARE(during, QStringLiteral("Gül Tan"));
    QCOMPARE(dm_->MustFirmaTanTbl->value("Kod").toInt(), kod);
    QTRY_COMPARE(shownName(), QStringLiteral("Hakan Er"));
}

QTEST_MAIN(TestOutsideChanges)
#include "test_outsidechanges.moc"
