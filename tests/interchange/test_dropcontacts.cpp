#include "card/doors.h"
#include "data/cursor.h"
#include "data/datamodule.h"
#include "interchange/doors.h"
#include "tests/support/scripted.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The door the card window calls for dropped files, driven as the card window does, with the
// question answered through the scripted dialog service.
class TestDropContacts : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void answeredBothWays();
    void unreadableFileAddsNothing_data();
    void unreadableFileAddsNothing();
    void unsavedCardKeptApart();

private:
    QString write(const QString& name, const QByteArray& bytes);
    int cards();
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<testsupport::ScriptedDialogs> dlg_;
    std::unique_ptr<TDMKuvPro> dm_;
};

namespace {
const QByteArray twoCards =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Çelik;Ömer;;;\r\nFN:Ömer Çelik\r\nTEL;TYPE=CELL:0532 111 22 33\r\n"
    "END:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:Şule Işık\r\nEND:VCARD\r\n";
}

void TestDropContacts::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    dlg_ = std::make_unique<testsupport::ScriptedDialogs>();
    dm_ = std::make_unique<TDMKuvPro>(dir_->path() + "/veri");
    dm_->MustFirmaTanTbl->open();
    interchange::installDoors();
}

void TestDropContacts::cleanup() {
    card::doors().dropFiles = nullptr;
    dm_.reset();
    dlg_.reset();
    dir_.reset();
}

QString TestDropContacts::write(const QString& name, const QByteArray& bytes) {
    const QString path = dir_->path() + "/" + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

int TestDropContacts::cards() {
    data::Statement st = dm_->Tizgen().connection().prepare("select count(*) from Mustfirmadata");
    st.step();
    return int(st.int64(0));
}

void TestDropContacts::answeredBothWays() {
    const QString vcf = write("rehber.vcf", twoCards);
    const int before = cards();
    card::DoorContext ctx;
    QVERIFY(card::doors().dropFiles);

    dlg_->answers = {dialogs::No};
    QCOMPARE(card::doors().dropFiles(ctx, {vcf}), 0);
    QCOMPARE(dlg_->texts_shown(), QStringList{"2 kart eklensin mi?"});
    QCOMPARE(cards(), before);

    dlg_->clear();
    dlg_->answers = {dialogs::Yes};
    const int first = card::doors().dropFiles(ctx, {vcf});
    QCOMPARE(cards(), before + 2);
    data::Cursor c(dm_->Tizgen(), "Mustfirmadata");
    c.open();
    QVERIFY(c.locate("Kod", first));
    QCOMPARE(c.text("Isim"), QString("Ömer Çelik"));

    // the same cards again, with one new: the ones there are counted and left out
    dlg_->clear();
    const QString more = write("daha.csv", QByteArray("\xEF\xBB\xBF") +
                                               "First Name,Last Name,Mobile Phone\r\n"
                                               "Ömer,Çelik,+90 532 111 2233\r\nCan,Ak,\r\n");
    dlg_->answers = {dialogs::Yes};
    const int next = card::doors().dropFiles(ctx, {vcf, more, dir_->path() + "/resim.png"});
    // after the question, what came of it: a summary, and the cards left out in its details
    QCOMPARE(dlg_->texts_shown(),
             (QStringList{"1 kart eklensin mi?\n3 kart var olan kartlarla aynı görünüyor; onlar eklenmeyecek.",
                          "1 kart eklendi.\n3 kart var olanlarla aynı göründüğü için eklenmedi."}));
    QVERIFY2(dlg_->messages[1].details.contains("rehber.vcf, 1. satır eklenmedi: ") &&
                 dlg_->messages[1].details.contains("daha.csv, 2. satır eklenmedi: "),
             qPrintable(dlg_->messages[1].details));
    QCOMPARE(cards(), before + 3);
    data::Statement st = dm_->Tizgen().connection().prepare("select Isim from Mustfirmadata where Kod=?");
    st.bind(1, next);
    QVERIFY(st.step());
    QCOMPARE(st.text(0), QString("Can Ak"));

    // nothing new: no question, only a word
    dlg_->clear();
    QCOMPARE(card::doors().dropFiles(ctx, {vcf}), 0);
    QCOMPARE(dlg_->messages.size(), 1);
    QVERIFY(dlg_->messages[0].buttons == dialogs::Ok);
    QCOMPARE(cards(), before + 3);
}

void TestDropContacts::unreadableFileAddsNothing_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("says");
    QTest::addColumn<bool>("withGood");
    QTest::newRow("binary .csv") << "veri.csv" << QByteArray("Isim\n\0\x01\x02", 8) << "okunamadı" << true;
    QTest::newRow("header of nothing") << "liste.csv" << QByteArray("Renk;Boy\nmavi;3\n") << "hiçbiri" << true;
    QTest::newRow("no vCard inside") << "bos.vcf" << QByteArray("merhaba\n") << "vCard" << true;
    QTest::newRow("missing file") << "" << QByteArray() << "okunamadı" << true;
    QTest::newRow("not a contact file") << "resim.png" << QByteArray("\x89PNG") << ".vcf ve .csv" << false;
}

void TestDropContacts::unreadableFileAddsNothing() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, says);
    QFETCH(bool, withGood);
    const QString good = write("iyi.vcf", twoCards);
    const QString path = name.isEmpty() ? dir_->path() + "/yok.vcf" : write(name, bytes);
    const int before = cards();
    dlg_->answers = {dialogs::Yes};
    QCOMPARE(interchange::dropContacts(*dm_->MustFirmaTanTbl, withGood ? QStringList{good, path} : QStringList{path}), 0);
    QCOMPARE(cards(), before);
    QCOMPARE(dlg_->messages.size(), 1);
    QVERIFY2(dlg_->messages[0].text.contains(says), qPrintable(dlg_->messages[0].text));
    QVERIFY(dlg_->messages[0].text.contains("eklen"));
}

void TestDropContacts::unsavedCardKeptApart() {
    // a card being typed is not posted by the drop
    data::Cursor& c = *dm_->MustFirmaTanTbl;
    c.append();
    c.setValue("Isim", "Yarım Kart");
    const int before = cards();
    dlg_->answers = {dialogs::Yes};
    QCOMPARE(interchange::dropContacts(c, {write("r.vcf", twoCards)}), 0);
    QCOMPARE(cards(), before);
    QVERIFY(c.isEditing());
    QCOMPARE(c.text("Isim"), QString("Yarım Kart"));
}

QTEST_MAIN(TestDropContacts)
#include "test_dropcontacts.moc"
