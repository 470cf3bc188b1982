/*
 * Tests the handler the card window calls for dropped contact files (vCard and CSV). It works
 * against a fresh data module in a temporary folder, with each question and message going to the
 * scripted dialog service. init installs the interchange doors. The tests then call the door, or
 * dropContacts directly, and check the scripted answers, the texts shown and the row count read
 * straight from the table. They cover a question answered both ways, files that cannot be read, a
 * card still being typed, and cancelling through the progress bar. In every failing case nothing
 * is added.
 */
#include "card/doors.h"
#include "data/cursor.h"
#include "data/datamodule.h"
#include "interchange/doors.h"
#include "tests/support/scripted.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>

// The door the card window calls for dropped files, driven as the card window does, with the
// question answered through the scripted dialog service.
class TestDropContacts : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test: a new folder, dialog script and data module, so row counts start from
    // the same state.
    void init();
    // Clears the door first, then destroys the data module, the dialogs and the folder, in the
    // reverse order of their creation.
    void cleanup();
    void answeredBothWays();
    void unreadableFileAddsNothing_data();
    void unreadableFileAddsNothing();
    void unsavedCardKeptApart();
    void cancelAddsNothing_data();
    void cancelAddsNothing();

private:
    QString write(const QString& name, const QByteArray& bytes);
    // Counts the posted rows with SQL, so a row still being edited in a cursor is not counted.
    int cards();
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<testsupport::ScriptedDialogs> dlg_;
    std::unique_ptr<TDMKuvPro> dm_;
};

namespace {
// Two cards: the first with name parts, display name and a mobile number; the second with a
// display name only.
const QByteArray twoCards =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Çelik;Ömer;;;\r\nFN:Ömer Çelik\r\nTEL;TYPE=CELL:0532 111 22 33\r\n"
    "END:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:Şule Işık\r\nEND:VCARD\r\n";
}

void TestDropContacts::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    dlg_ = std::make_unique<testsupport::ScriptedDialogs>();
    dm_ = std::make_unique<TDMKuvPro>(dir_->path() + "/veri");
    dm_->MustFirmaTanTbl->open();
    // Fills card::doors() with the interchange handlers, dropFiles among them, which the tests
    // then call.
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

// With No, nothing is added and the door returns 0. With Yes, it returns the Kod of the first card
// added; here that is the card read first from the file.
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
    // A CSV with a byte-order mark. Its first row repeats an existing card under a differently
    // written phone number; its second row is new. Counted with the two vCard cards again, that
    // gives 3 left out and 1 added, and the .png is passed over.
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
    // The return value is the Kod of the one card added, the CSV's "Can Ak".
    st.bind(1, next);
    QVERIFY(st.step());
    QCOMPARE(st.text(0), QString("Can Ak"));

    // nothing new: no question, only a word
    dlg_->clear();
    // Every card is now a duplicate. No question is asked, a single Ok message is shown and 0 is
    // returned.
    QCOMPARE(card::doors().dropFiles(ctx, {vcf}), 0);
    QCOMPARE(dlg_->messages.size(), 1);
    QVERIFY(dlg_->messages[0].buttons == dialogs::Ok);
    QCOMPARE(cards(), before + 3);
}

// Each row names a bad file, the word its message must contain, and whether a readable vCard file
// is dropped beside it.
void TestDropContacts::unreadableFileAddsNothing_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("says");
    QTest::addColumn<bool>("withGood");
    QTest::newRow("binary .csv") << "veri.csv" << QByteArray("Isim\n\0\x01\x02", 8) << "okunamadı" << true;
    QTest::newRow("header of nothing") << "liste.csv" << QByteArray("Renk;Boy\nmavi;3\n") << "hiçbiri" << true;
    QTest::newRow("no vCard inside") << "bos.vcf" << QByteArray("merhaba\n") << "vCard" << true;
    // An empty name stands for a path to a file that was never written.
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
    // Even with a good file in the same drop, one unreadable file stops the whole drop: 0 is
    // returned and no row is added.
    QCOMPARE(interchange::dropContacts(*dm_->MustFirmaTanTbl, withGood ? QStringList{good, path} : QStringList{path}), 0);
    QCOMPARE(cards(), before);
    QCOMPARE(dlg_->messages.size(), 1);
    QVERIFY2(dlg_->messages[0].text.contains(says), qPrintable(dlg_->messages[0].text));
    QVERIFY(dlg_->messages[0].text.contains("eklen"));
}

// The cursor is left appending an unposted row, so the count taken after it excludes that row.
void TestDropContacts::unsavedCardKeptApart() {
    // a card being typed is not posted by the drop
    data::Cursor& c = *dm_->MustFirmaTanTbl;
    c.append();
    c.setValue("Isim", "Yarım Kart");
    const int before = cards();
    dlg_->answers = {dialogs::Yes};
    QCOMPARE(interchange::dropContacts(c, {write("r.vcf", twoCards)}), 0);
    QCOMPARE(cards(), before);
    // After the drop, the cursor is still in edit mode with the typed name intact.
    QVERIFY(c.isEditing());
    QCOMPARE(c.text("Isim"), QString("Yarım Kart"));
}

// Each row says in which phase, and at which value of the bar's 0 to 1000 range, Cancel is
// clicked, and how many questions come before the cancel notice.
void TestDropContacts::cancelAddsNothing_data() {
    // the bar's label at the cancel, and how far it has come (of 1000) over the two files
    QTest::addColumn<QString>("pass");
    QTest::addColumn<int>("past");
    QTest::addColumn<int>("questions");
    // Cancelled while counting: no question has been shown, so the only message is the cancel
    // notice.
    QTest::newRow("while counting") << "Kartlar okunuyor…" << 100 << 0;
    QTest::newRow("in the first file") << "Kartlar ekleniyor…" << 100 << 1;
    // A value of 600 lies in the second file, after the first file's cards went in; they must not
    // stay in the table.
    QTest::newRow("in the second file, the first one added") << "Kartlar ekleniyor…" << 600 << 1;
}

void TestDropContacts::cancelAddsNothing() {
    QFETCH(QString, pass);
    QFETCH(int, past);
    QFETCH(int, questions);
    // two long files: the drop comes in behind a bar
    QByteArray many;
    // 2000 cards per file is enough for the bar to show and to be caught mid-way by the 1 ms
    // timer.
    for (int i = 0; i < 2000; ++i)
        many += QString("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Kişi %1\r\nTEL:0532 %2\r\nEMAIL:k%1@ornek.com\r\n"
                        "EMAIL:iki%1@ornek.com\r\nEND:VCARD\r\n")
                    .arg(i)
                    .arg(1000000 + i)
                    .toUtf8();
    // The second file changes names and phone prefixes, so none of its cards duplicate the first
    // file's, and the totals add up to 4000.
    QByteArray others = many;
    others.replace("Kişi", "Başka");
    others.replace("0532", "0533");
    const QStringList files{write("bir.vcf", many), write("iki.vcf", others)};
    const int before = cards();
    dlg_->answers = {dialogs::Yes};
    bool clicked = false, sawBar = false;
    QTimer poke;
    // The timer fires from the event loop the progress dialog keeps running during the drop. It
    // finds the bar by its object name and clicks Cancel once, when the label and value match the
    // row.
    connect(&poke, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* bar = qobject_cast<QProgressDialog*>(w);
            if (!bar || bar->objectName() != "KisiEklemeIlerleme" || !bar->isVisible())
                continue;
            sawBar = true;
            auto* cancel = bar->findChild<QPushButton*>("IptalBtn");
            QVERIFY(cancel);
            QCOMPARE(cancel->text(), QString("İptal"));
            if (!clicked && bar->labelText() == pass && bar->value() >= past) {
                clicked = true;
                QTest::mouseClick(cancel, Qt::LeftButton);
            }
        }
    });
    poke.start(1);
    QCOMPARE(interchange::dropContacts(*dm_->MustFirmaTanTbl, files), 0);
    poke.stop();
    QVERIFY(sawBar);
    QVERIFY(clicked);
    QCOMPARE(cards(), before);
    // The message count is the questions shown plus the final cancel notice.
    QCOMPARE(dlg_->messages.size(), questions + 1);
    QCOMPARE(dlg_->messages.last().text, QString("Kişileri ekleme iptal edildi; hiçbir kart eklenmedi."));
    // the files come in whole afterwards
    dlg_->clear();
    dlg_->answers = {dialogs::Yes};
    // A second drop of the same files after the cancel adds all 4000 cards, so the cancel left
    // nothing behind that would count as a duplicate.
    QVERIFY(interchange::dropContacts(*dm_->MustFirmaTanTbl, files) > 0);
    QCOMPARE(cards(), before + 4000);
}

QTEST_MAIN(TestDropContacts)
#include "test_dropcontacts.moc"
