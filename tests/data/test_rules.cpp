/*
 * Checks the rules the data module applies to the contact cursor and its setup on a fresh folder.
 * Before each test, init makes a temporary data folder, makes it current, and builds the module
 * there with scripted dialogs and a picture hook that only records file names. The tests cover the
 * card with Kod 5, which can't be changed, re-keyed, copied by key or deleted; advertisement
 * keyword matching; the pictures shown after a post, taken from the data folder alone; the
 * settings row; and how errors are shown. cleanup then restores the old current folder.
 */
#include "data/datamodule.h"
#include "data/rules.h"
#include "data/seeds.h"
#include "tests/support/scripted.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace data;

class TestRules : public QObject {
    Q_OBJECT
private slots:
    // Each test gets a new folder and module, so pictures and cards from one test never reach the
    // next.
    void init();
    void cleanup();
    void matching_data();
    void matching();
    void producerCardCannotBeChanged();
    void producerCardCannotBeDeleted();
    void otherCardsPassTheGuard();
    void picturesShownInKeywordOrder();
    void missingPictureShowsNothing();
    void picturesComeFromTheDataFolderNotTheCurrentOne();
    void moduleStartsOnFreshFolder();
    void conversionErrorMessage();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    // The scripted dialogs record each message with its caption, text, buttons and icon, so tests
    // can check what would have been shown.
    std::unique_ptr<testsupport::ScriptedDialogs> dlg_;
    std::unique_ptr<TDMKuvPro> dm_;
    QString oldCwd_;
    QStringList shown_;
};

void TestRules::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    oldCwd_ = QDir::currentPath();
    QDir::setCurrent(dir_->path());
    dlg_ = std::make_unique<testsupport::ScriptedDialogs>();
    dm_ = std::make_unique<TDMKuvPro>(dir_->path());
    shown_.clear();
    // Only the file name is kept, so tests compare names like "Reklam5.jpg" without the temporary
    // path.
    dm_->showSponsorPicture = [this](const QString& p) { shown_ << QFileInfo(p).fileName(); };
    dm_->MustFirmaTanTbl->setIndexName("IndIsim");
    dm_->MustFirmaTanTbl->open();
}

// The module is released before the current folder is restored and the temporary folder deleted,
// so its database in that folder is closed first.
void TestRules::cleanup() {
    dm_.reset();
    dlg_.reset();
    QDir::setCurrent(oldCwd_);
    dir_.reset();
}

// Each row lists seven card fields in the order given beside the column, and the picture numbers
// expected in keyword order; number n is the picture "Reklam<n>.jpg".
void TestRules::matching_data() {
    QTest::addColumn<QStringList>("fields");  // Meslek, Firma, Isim, Adres, EvAdres, Kariyer, Hitap
    QTest::addColumn<QVector<int>>("pictures");
    QTest::newRow("nothing") << QStringList{"Öğretmen", "Okul", "Ali", "", "", "", "Sayın"}
                             << QVector<int>{};
    QTest::newRow("lower-case firm matches")
        << QStringList{"", "yilmaz emlak", "", "", "", "", ""} << QVector<int>{1};
    QTest::newRow("two groups in keyword order")
        << QStringList{"Avukat", "Beton Yapı", "", "", "", "", ""} << QVector<int>{5, 6};
    // Two keywords of group 1 both match, and the number appears twice, with no removal of
    // repeats.
    QTest::newRow("one group twice")
        << QStringList{"", "Emlak Gayrimenkul", "", "", "", "", ""} << QVector<int>{1, 1};
    QTest::newRow("keyword in address")
        << QStringList{"", "", "", "Eczane yanı", "", "", ""} << QVector<int>{3};
    // Only ASCII letters are folded, so "Bilişim" doesn't turn into a keyword spelled with S or I.
    QTest::newRow("turkish letters left alone: ş is no S, ı no I")
        << QStringList{"", "Bilişim Yapı", "", "", "", "", ""} << QVector<int>{};
    QTest::newRow("turkish keyword, same letters")
        << QStringList{"MÜTEAHHİT", "", "", "", "", "", ""} << QVector<int>{5};
    // The same word in other letter case doesn't match, because Ü and İ are not folded to ü and i.
    QTest::newRow("turkish keyword, other case")
        << QStringList{"Müteahhit", "", "", "", "", "", ""} << QVector<int>{};
}

void TestRules::matching() {
    QFETCH(QStringList, fields);
    QFETCH(QVector<int>, pictures);
    QCOMPARE(advertisementMatches(fields), pictures);
}

// Posting a change to card 5 throws Abort after one Ok message, leaves the cursor in Edit with the
// new value, and cancel brings back the producer's firm.
void TestRules::producerCardCannotBeChanged() {
    Cursor* c = dm_->MustFirmaTanTbl;
    QVERIFY(c->locate("Kod", 5));
    c->edit();
    c->setValue("Firma", "Başka Firma");
    QVERIFY_THROWS_EXCEPTION(Abort, c->post());
    QCOMPARE(dlg_->messages.size(), 1);
    QCOMPARE(dlg_->messages[0].caption, QString("Değiştirilemez"));
    QCOMPARE(
        dlg_->messages[0].text,
        QString("Bu programın üreticisini değiştirmek istediniz. Program doğru çalışmayabilir."));
    QCOMPARE(dlg_->messages[0].buttons, dialogs::Ok);
    QCOMPARE(c->state(), State::Edit);
    QCOMPARE(c->text("Firma"), QString("Başka Firma"));
    c->cancel();
    QCOMPARE(c->text("Firma"), data::Producer::firm());
    // moving the card off its key is a change of the card as well
    c->edit();
    c->setValue("Kod", 77);
    QVERIFY_THROWS_EXCEPTION(Abort, c->post());
    c->cancel();
    // nor can a new card take the producer's key
    c->append();
    c->setValue("Kod", 5);
    QVERIFY_THROWS_EXCEPTION(Abort, c->post());
    QCOMPARE(dlg_->messages.size(), 3);
}

void TestRules::producerCardCannotBeDeleted() {
    Cursor* c = dm_->MustFirmaTanTbl;
    QVERIFY(c->locate("Kod", 5));
    const int count = c->recordCount();
    // Removal throws Abort before anything is deleted, so the count is unchanged and the cursor
    // stays on Kod 5.
    QVERIFY_THROWS_EXCEPTION(Abort, c->remove());
    QCOMPARE(dlg_->captions(), QStringList{"Silinemez"});
    QCOMPARE(dlg_->messages[0].text,
             QString("Bu programın üreticisini silmek istediniz. Program doğru çalışmayabilir."));
    QCOMPARE(c->recordCount(), count);
    QCOMPARE(c->value("Kod").toInt(), 5);
}

// Adding, editing and deleting any other card must show no message at all.
void TestRules::otherCardsPassTheGuard() {
    Cursor* c = dm_->MustFirmaTanTbl;
    c->append();
    c->setValue("Isim", "Mehmet");
    c->post();
    c->edit();
    c->setValue("Firma", "Yeni");
    c->post();
    c->remove();
    QVERIFY(dlg_->messages.isEmpty());
}

static void writePicture(const QString& path) {
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::blue);
    QVERIFY(img.save(path, "JPG"));
}

// writePicture gets relative names, so the files land in the current folder, which init set to the
// data folder.
void TestRules::picturesShownInKeywordOrder() {
    writePicture("Reklam5.jpg");
    writePicture("Reklam6.jpg");
    Cursor* c = dm_->MustFirmaTanTbl;
    c->append();
    c->setValue("Meslek", "Avukat");
    c->setValue("Firma", "Beton Ltd");
    c->post();
    QCOMPARE(shown_, (QStringList{"Reklam5.jpg", "Reklam6.jpg"}));
    shown_.clear();
    c->edit();
    c->setValue("Meslek", "Öğretmen");
    c->setValue("Firma", "Okul");
    c->post();
    // Once the card no longer matches any keyword, posting it shows no picture.
    QVERIFY(shown_.isEmpty());
}

void TestRules::missingPictureShowsNothing() {
    writePicture("Reklam6.jpg");
    Cursor* c = dm_->MustFirmaTanTbl;
    c->append();
    c->setValue("Meslek", "Avukat");
    c->setValue("Firma", "Beton Ltd");  // picture 5 is missing
    // The matched picture with no file is skipped without a message, and the rest are still shown.
    c->post();
    QCOMPARE(shown_, QStringList{"Reklam6.jpg"});
}

void TestRules::picturesComeFromTheDataFolderNotTheCurrentOne() {
    // the program started from another folder that happens to hold a picture of the same name
    QTemporaryDir elsewhere;
    // Only the current folder moves, while the module keeps its data folder; Reklam5 exists only
    // here and must not be shown.
    QDir::setCurrent(elsewhere.path());
    writePicture(elsewhere.filePath("Reklam5.jpg"));
    writePicture(dir_->filePath("Reklam6.jpg"));
    Cursor* c = dm_->MustFirmaTanTbl;
    c->append();
    c->setValue("Meslek", "Avukat");
    c->setValue("Firma", "Beton Ltd");
    c->post();
    QCOMPARE(shown_, QStringList{"Reklam6.jpg"});
}

// The module created ANA.db and its tables in the empty folder; the settings row marked Default
// supplies the form and the locale values.
void TestRules::moduleStartsOnFreshFolder() {
    // the module made the tables; the settings cursor finds the row in use
    Cursor* a = dm_->AyarTbl;
    a->open();
    QVERIFY(a->locate("Default", true));
    QCOMPARE(a->text("TizgenSec"), QString("Tizgen Formu"));
    QCOMPARE(dm_->localeValues.currencyDigits, 2);
    QCOMPARE(dm_->localeValues.decimalSeparator, QChar(','));
    QVERIFY(QFileInfo::exists(dir_->filePath("ANA.db")));
}

void TestRules::conversionErrorMessage() {
    // The exception handler is global, so it is reset both before and after this test to keep it
    // out of the other tests.
    dialogs::resetAppException();
    const ConversionError e("'x' bir sayı değil.");
    dialogs::setApplicationTitle("Orvu Tizgen Programı- 1");
    // Before installAppException, a conversion error shows its own text under the application
    // title; after it, the same error shows "Yanlış girdiniz!" with an error icon, while a store
    // error keeps its own text.
    dialogs::showException(e);
    dialogs::installAppException();
    dialogs::showException(e);
    dialogs::showException(Error(Error::Code::Store, "Disk dolu"));
    dialogs::resetAppException();
    QCOMPARE(dlg_->texts_shown(),
             (QStringList{"'x' bir sayı değil.", "Yanlış girdiniz!", "Disk dolu"}));
    QCOMPARE(dlg_->messages[0].caption, QString("Orvu Tizgen Programı- 1"));
    QCOMPARE(dlg_->messages[1].icon, dialogs::Icon::Error);
}

QTEST_GUILESS_MAIN(TestRules)
#include "test_rules.moc"
