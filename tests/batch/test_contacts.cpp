/*
 * Runs tizgen-batch as its own process (TIZGEN_BATCH) on data folders in a per-test temporary
 * directory, importing fixture or freshly written contact files and exporting vCard 3.0, vCard 4.0
 * and CSV. Cards are seeded in-process through a TDMKuvPro data module and its contact cursor,
 * whose scope ends before the batch process opens the folder. Results are judged by exit status,
 * stdout and stderr text, and rows read back through a fresh data::Database per query. Status 0 is
 * expected for a clean run, 1 when lines were warned about or passed over, and 2 when a run is
 * refused.
 */
#include "data/cardextra.h"
#include "data/cursor.h"
#include "data/database.h"
#include "data/datamodule.h"
#include "data/trash.h"
#include "tests/support/scripted.h"
#include "tests/support/sqlrows.h"
#include "tests/support/tempdb.h"

#include <QFile>
#include <functional>
#include <random>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

// tizgen-batch import and export of contact files, run as the real process on real folders.
class TestContacts : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void vcardFilesOfEachVersion();
    void csvFilesAsPeopleHaveThem_data();
    void csvFilesAsPeopleHaveThem();
    void headerOfNothingRefused();
    void csvRoundTripKeepsEveryField();
    void roundTripKeepsEverything_data();
    void roundTripKeepsEverything();
    void carddavServerTakesEveryCard();
    void secondImportSkipsDuplicates();
    void exportChoosesCards();
    void exportLeavesTrashOut_data();
    void exportLeavesTrashOut();
    void importKeepsTrashedKods();
    void exportBytesKept_data();
    void exportBytesKept();

private:
    // Result of one batch run: status is the process exit code, and out and err are the whole
    // standard output and error, decoded as UTF-8.
    struct Run {
        int status = -1;
        QString out, err;
    };
    // Starts the program with --data folder ahead of the given arguments and waits up to 60
    // seconds for it to finish.
    Run batch(const QString& folder, const QStringList& args);
    // Writes the bytes to a file of that name at the top of the temporary directory and returns
    // its path.
    QString write(const QString& name, const QByteArray& bytes);
    // Only builds the path of a data folder inside the temporary directory; nothing is created
    // here.
    QString folder(const QString& name);
    // Opens a new data::Database on the folder for each call, so it sees whatever the last batch
    // run wrote there.
    static QList<QVariantList> rows(const QString& folder, const QString& sql);
    void fillEveryField(const QString& folder, int n);
    /// Two people and a firm with second numbers, e-mails, an address abroad, labels, a value
    /// longer than its field and a property only a phone knows, as other values.
    void addPeopleWithMore(const QString& folder);
    /// n cards made of awkward values, the same every time: Turkish letters, long lines, the
    /// characters vCard and CSV escape, line breaks, blanks at the ends, letters not composed,
    /// numbers written every way, empty fields, other values of every kind and identities.
    void fillAwkwardCards(const QString& folder, int n);
    // Recreated by init() for every test, so each test starts with no data folders and no files.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<testsupport::ScriptedDialogs> dlg_;
};

namespace {

// Contact files kept in the source tree under tests/interchange/fixtures.
QString fixture(const QString& name) {
    return testsupport::sourceDir() + "/tests/interchange/fixtures/" + name;
}

// Adds n cards through the contact cursor, the value of each field given by value(card, field);
// an invalid value leaves the field empty.
void addCards(data::Cursor& c, int n, const std::function<QVariant(int, const data::FieldDef&)>& value) {
    // One append/post pair per card; fields are visited by index in table order, so value() is
    // called in that order for every card, which matters to seeders that draw from a random
    // generator.
    for (int i = 0; i < n; ++i) {
        c.append();
        for (int f = 0; f < c.table().fields.size(); ++f) {
            const QVariant v = value(i, c.table().fields[f]);
            // Only valid values are set; the seeders return an invalid value for AutoInc fields,
            // so the key is left for the table to give.
            if (v.isValid())
                c.setValue(f, v);
        }
        c.post();
    }
}

// Every card row except those whose MF is K, E, Y or H, which the exports leave out; ordered by
// Kod so two folders can be compared row by row.
const char* kUserCards = "select * from Mustfirmadata where MF not in ('K','E','Y','H') order by Kod";

}  // namespace

void TestContacts::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    dlg_ = std::make_unique<testsupport::ScriptedDialogs>();
}

void TestContacts::cleanup() {
    dlg_.reset();
    dir_.reset();
}

TestContacts::Run TestContacts::batch(const QString& folder, const QStringList& args) {
    QProcess p;
    // TIZGEN_BATCH is a macro that must hold the path of the program under test when this file is
    // compiled.
    p.start(TIZGEN_BATCH, QStringList{"--data", folder} + args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

QString TestContacts::write(const QString& name, const QByteArray& bytes) {
    const QString path = dir_->filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

QString TestContacts::folder(const QString& name) {
    return dir_->filePath(name);
}

QList<QVariantList> TestContacts::rows(const QString& folder, const QString& sql) {
    data::Database db(folder);
    return testsupport::rows(db.connection(), sql);
}

// Cards with a value in every field, of every kind, with the characters CSV and vCard must
// escape, through the contact cursor.
void TestContacts::fillEveryField(const QString& folder, int n) {
    // A local data module: it is destroyed when the function returns, before any batch run uses
    // the folder.
    TDMKuvPro dm(folder);
    data::Cursor& c = *dm.MustFirmaTanTbl;
    c.open();
    // For card 2 and a Text field named Isim the text is Ğüşİöç2 "ıI", ; Isim, with a quote, comma
    // and semicolon; fields of 60 or more characters also get a second line after CRLF, and the
    // whole is cut to the field's size.
    addCards(c, n, [](int i, const data::FieldDef& d) -> QVariant {
        switch (d.type) {
            case data::FieldType::AutoInc: return QVariant();
            case data::FieldType::Text: {
                QString t = QString("Ğüşİöç%1 \"ıI\", ; %2").arg(i).arg(d.name);
                if (d.size >= 60)
                    t += "\r\nikinci satır";
                // MF is always M, so none of these cards is one of the rows kUserCards leaves out.
                return d.name == "MF" ? QString("M") : t.left(d.size);
            }
            // Numbers grow with the card index: card 1 gets 11, 6001 and 1235.5, card 2 gets 12,
            // 6002 and 1236.5.
            case data::FieldType::SmallInt: return 10 + i;
            case data::FieldType::Integer: return 6000 + i;
            case data::FieldType::Money:
            case data::FieldType::Float: return 1234.5 + i;
            // Even cards are true and odd ones false; dates lie 40 days apart from card to card.
            case data::FieldType::Boolean: return i % 2 == 0;
            case data::FieldType::Date: return QDate(1980, 5, 3).addDays(i * 40);
        }
        // Reached only for a field type the switch does not list; such a field is left empty.
        return QVariant();
    });
}

// Adds two cards, a bank firm and a person, then attaches other values to each and an explicit UID
// and REV to the person only.
void TestContacts::addPeopleWithMore(const QString& folder) {
    using data::OtherValue;
    TDMKuvPro dm(folder);
    data::Cursor& c = *dm.MustFirmaTanTbl;
    c.open();
    c.append();
    c.setValue("Isim", "Türkiye İş Bankası");
    c.setValue("Firma", "Türkiye İş Bankası");
    c.setValue("KisiKurum", true);
    c.setValue("MF", "B");
    // Two numbers in one field, separated by CRLF; the 3.0 and 4.0 exports are expected to write
    // the second one as a work cell line.
    c.setValue("Telefon", "0850 724 0 724\r\n0532 444 55 66");
    // The fax text is cut to 50 characters; its full form is kept below as a FIELD other value for
    // Fax, so a round trip must bring back both.
    c.setValue("Fax", QString("+90 212 316 00 00 / 1234 (genel müdürlük santral faksı)").left(50));
    c.post();
    // After post the cursor stands on the new row, so Kod is the key just given to it.
    const qint64 bank = c.value("Kod").toLongLong();
    c.append();
    c.setValue("Isim", "Ayşe Kaya");
    c.setValue("EMail", "ayse@ornek.com.tr");
    c.post();
    const qint64 ayse = c.value("Kod").toLongLong();
    data::Connection& db = c.database().connection();
    // Each entry gives the kind, an optional second text and the value; the bank gets 7 entries
    // and the person 8, the 15 that roundTripKeepsEverything counts on.
    data::setOtherValues(db, bank, {
        {"FIELD", "Fax", "+90 212 316 00 00 / 1234 (genel müdürlük santral faksı)"},
        {"TEL", "Çağrı Merkezi", "444 0 333"},
        {"CELL", "", "+90 533 111 22 33"},
        {"FAX", "Faks", "0212 316 00 01"},
        {"EMAIL", "", "bilgi@isbank.example"},
        {"URL", "", "https://www.isbank.example/tr"},
        {"DEPARTMENT", "", "Kurumsal Bankacılık"},
    });
    data::setOtherValues(db, ayse, {
        {"EMAIL", "", "ayse.kaya@ikinci.example"},
        {"ADR", "", ";;221B Baker Street;London;;NW1 6XE;United Kingdom"},
        {"ADR", "İş Yeri 2", ";Kat 3\\, Daire 5;Büyükdere Cad. 1;Şişli;İstanbul;34394;"},
        {"NICKNAME", "", "Ayşecik"},
        {"BDAY", "", "--0412"},
        {"ANNIVERSARY", "", "2010-06-12"},
        {"CUSTOM", "Kan Grubu", "A Rh+"},
        {"VCARD", "X-SOCIALPROFILE", "X-SOCIALPROFILE;TYPE=twitter:https://twitter.example/ayse"},
    });
    // Sets this card's UID and REV, which roundTripKeepsEverything compares between the two
    // folders.
    data::setCardIdentity(db, ayse, "urn:uuid:9b2e0f7e-6a53-4c61-9d0e-3c1b2a4f5e6d", "2025-11-30T08:15:00Z");
}

void TestContacts::fillAwkwardCards(const QString& folder, int n) {
    // Fixed seed: the same n gives the same cards on every run, which exportBytesKept relies on
    // when comparing with stored files; changing the texts, the lists, the field order or the
    // order of rng() calls changes every later value.
    std::mt19937 rng(24);
    // Picks by rng() modulo the list size; each call advances the one generator shared by all
    // draws below.
    auto pick = [&](const QStringList& l) { return l[int(rng() % unsigned(l.size()))]; };
    // The empty string is listed three times, so it is drawn more often than any other text.
    const QStringList texts = {
        "", "", "", "Ayşe Kaya", "Ömer Faruk Çelikoğlu", "  Şule İnce  ", "ILGAZ ılık IŞIK İĞNE",
        "Çelik; Demir, Ltd.", "ters \\ bölü", "bir\r\nikinci satır", "yalnız\rCR", "yalnız\nLF",
        QString::fromUtf8("Ays\u0327e Kaya"), "Ayşe  Kaya", "€ 12,50; “tırnak”", "a,b;c\\d\r\ne",
        QString("Çok uzun bir not ğüşiöç ").repeated(9), QString("x").repeated(74) + "ş" + QString("y").repeated(80),
        "tek", "Orvu Ltd.", "Türk Telekom", "http://ornek.com", "https://ornek.com/yol", "www.ornek.com.tr",
        "ayse@ornek.com", "Ayşe Kaya <ayse@ornek.com>", "0532 111 22 33", "+90 (312) 111-22-33",
        "tel:0216 333 44 55", "0(312)1112233\r\n0532 444 55 66\r\n\r\n+44 20 7946 0958", "444 0 333",
        "06420", "123456", "1980-05-03", "3.5.1980", "K", "M", "I", "Ç"};
    // MF values to draw from, including K, one of the values kUserCards leaves out, and an empty
    // value.
    const QStringList categories = {"M", "F", "I", "P", "G", "A", "B", "S", "Ç", "X", "", "K"};
    const QStringList kinds = {"TEL", "CELL", "FAX", "EMAIL", "URL", "ADR", "NICKNAME", "DEPARTMENT",
                               "ANNIVERSARY", "BDAY", "FIELD", "CUSTOM", "VCARD"};
    TDMKuvPro dm(folder);
    data::Cursor& c = *dm.MustFirmaTanTbl;
    c.open();
    // The first rng() call for each field decides emptiness, about one field in three; the
    // remaining fields draw a value by type.
    addCards(c, n, [&](int, const data::FieldDef& d) -> QVariant {
        if (rng() % 3 == 0)
            return QVariant();  // empty
        switch (d.type) {
            case data::FieldType::AutoInc: return QVariant();
            // MF draws from categories; other text fields draw from texts, cut to the field's
            // size.
            case data::FieldType::Text: return d.name == "MF" ? pick(categories) : pick(texts).left(d.size);
            case data::FieldType::SmallInt: return int(rng() % 40);
            case data::FieldType::Integer: return int(rng() % 99999);
            case data::FieldType::Money:
            // An integer below 100000 divided by 8, so every value is a multiple of 0.125, which a
            // double holds exactly.
            case data::FieldType::Float: return double(int(rng() % 100000)) / 8.0;
            case data::FieldType::Boolean: return rng() % 2 == 0;
            // Up to 24999 days after the start day.
            case data::FieldType::Date: return QDate(1950, 1, 1).addDays(int(rng() % 25000));
        }
        return QVariant();
    });
    // the cards a new book begins with too: every card with a known identity
    data::Connection& db = c.database().connection();
    // Every card's Kod is read back, including the rows the folder started with.
    QList<qint64> kods;
    for (const QVariantList& r : testsupport::rows(db, "SELECT Kod FROM Mustfirmadata ORDER BY Kod")) kods << r[0].toLongLong();
    for (int i = 0; i < kods.size(); ++i) {
        data::OtherValues others;
        // The start k is 0 to 5 and the loop stops before 4: start 0 gives four other values,
        // start 3 gives one, and starts 4 or 5 give none.
        for (int k = int(rng() % 6); k < 4; ++k) {
            const QString kind = pick(kinds);
            QString value = pick(texts);
            // FIELD values name a real field of the table; ADR and VCARD values are built in their
            // own shape around a drawn text or the card's position.
            if (kind == "FIELD")
                value = c.table().fields[int(rng() % unsigned(c.table().fields.size()))].name;
            else if (kind == "ADR")
                value = ";Kat 3\\, Daire 5;" + pick(texts) + ";Şişli;İstanbul;34394;";
            else if (kind == "VCARD")
                value = "X-SOCIALPROFILE;TYPE=twitter:https://twitter.example/" + QString::number(i);
            // The second text is set on about half the entries and is cut to 30 characters.
            others.push_back({kind, rng() % 2 ? pick(texts).left(30) : QString(), value});
        }
        data::setOtherValues(db, kods[i], others);
        // UIDs are numbered by position in kods; every third card (i = 0, 3, 6 and so on) gets its
        // REV in the compact form without dashes or colons, and the others get the extended form
        // with day 10 + i % 20.
        data::setCardIdentity(db, kods[i], QString("urn:uuid:0000-%1").arg(i),
                              i % 3 ? QString("2025-11-%1T08:15:00Z").arg(10 + i % 20) : QString("20240102T030405Z"));
    }
}

// Three fixtures are imported in turn into one folder, so each import adds its cards after those
// already there.
void TestContacts::vcardFilesOfEachVersion() {
    const QString to = folder("rehber");
    // a file of python3-vobject: three cards, UTF-8, folded lines, a group
    Run r = batch(to, {"import", fixture("vobject30.vcf")});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out.trimmed(), QString("3 kart eklendi, 0 satır eklenmedi."));
    // a phone's 2.1 file: the line without ":" is reported and passed over, its card added
    r = batch(to, {"import", fixture("phone21.vcf")});
    // Status 1 here comes from the one line that could not be read, while the card it sits in is
    // still added.
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains("23. satır eklendi, uyarı: 23. satır okunamadı"), qPrintable(r.err));
    QVERIFY2(r.out.startsWith("4 kart eklendi, 0 satır eklenmedi, 1 uyarı"), qPrintable(r.out));
    r = batch(to, {"import", fixture("v40.vcf")});
    QCOMPARE(r.status, 0);
    // Rows past Kod 5: 3 from the first file, 4 from the phone file and 2 from the 4.0 file, 9 in
    // all. The column indexes below follow this select list: 0 Isim, 1 Firma, 2 Telefon, 4 Fax, 5
    // Istihbarat, 6 Ilce, 7 MF, 8 KisiKurum, 9 DogumT.
    const auto got = rows(to, "select Isim, Firma, Telefon, EvTelefon, Fax, Istihbarat, Ilce, MF, KisiKurum, "
                              "DogumT from Mustfirmadata where Kod > 5 order by Kod");
    QCOMPARE(got.size(), 9);
    QCOMPARE(got[0][0].toString(), QString("Şükrü Gökçe Işıkçı"));
    // Two phone numbers of one card end up in one field, joined by CRLF.
    QCOMPARE(got[0][2].toString(), QString("0312 444 55 66\r\n0532 111 22 33"));
    QCOMPARE(got[0][5].toString(), QString("Toplantılar salı, öğleden sonra; şubatta "
                                           "izinde.\r\nİkinci satır: İğdır, Muş, Çorum."));
    QCOMPARE(got[0][7].toString(), QString("M"));
    QCOMPARE(got[1][8].toInt(), 1);
    QCOMPARE(got[3][0].toString(), QString("Şükrü Yılmaz"));
    QCOMPARE(got[3][4].toString(), QString("0312 111 22 34"));
    QCOMPARE(got[3][6].toString(), QString("Altındağ"));
    QCOMPARE(got[4][0].toString(), QString("Gülşen Çağlar"));
    QCOMPARE(got[4][1].toString(), QString("Öz İnşaât"));
    QCOMPARE(got[5][0].toString(), QString("Kart Bozuk"));
    QCOMPARE(got[6][0].toString(), QString("İsmail Öz"));
    // DogumT reads back in year-month-day form.
    QCOMPARE(got[6][9].toString(), QString("1985-03-15"));
    QCOMPARE(got[7][0].toString(), QString("Çiğdem Ünal"));
    QCOMPARE(got[8][8].toInt(), 1);
}

// Each row gives the file bytes, the names and Telefon values expected for the cards added, and
// text that stderr must hold about columns left unread; an empty ignored means no such report is
// expected.
void TestContacts::csvFilesAsPeopleHaveThem_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("phones");
    QTest::addColumn<QString>("ignored");
    // a desktop-mail export saved by a Turkish spreadsheet program: Windows-1254, semicolons
    QTest::newRow("Windows-1254, ';', desktop-mail Turkish headers")
        << QByteArray("Ad;Soyad\xfd;\xdd\xfe Telefonu;Cep Telefonu;\xdeirket;E\xfe\r\n"
                      "\xdeule;\xc7\xfdnar;0312 111 22 33;0532 111 22 33;\xc7\xfdnar Ltd.;Mert\r\n"
                      "\xddsmail;\xd6z;;\"0533 1\";;\r\n")
        << QStringList{"Şule Çınar", "İsmail Öz"} << QStringList{"0312 111 22 33\r\n0532 111 22 33", "0533 1"}
        << "Alınmayan sütunlar: Eş.";
    // a web-mail export: UTF-16 with its mark, commas
    QString web = "Name,Given Name,Family Name,Phone 1 - Type,Phone 1 - Value,Phone 2 - Type,Phone 2 - Value\r\n"
                  "Ayşe Işık,Ayşe,Işık,Mobile,+90 532 000 11 22 ::: 0532 000 11 23,Home,0216 000 11 22\r\n"
                  "\"Güneş, Ali\",,,Work,0232 1,,\r\n";
    // UTF-16 little-endian behind the byte order mark FF FE: each UTF-16 unit is written low byte
    // first, e.g. A (0x41) becomes 41 00.
    QByteArray utf16("\xFF\xFE");
    for (QChar ch : web) {
        utf16.append(char(ch.unicode() & 0xFF));
        utf16.append(char(ch.unicode() >> 8));
    }
    // The ::: between two values of Phone 1 is expected to split them into two lines of Telefon,
    // and the quoted name keeps its comma.
    QTest::newRow("UTF-16 with its mark, web-mail English headers")
        << utf16 << QStringList{"Ayşe Işık", "Güneş, Ali"}
        << QStringList{"0532 000 11 22\r\n0532 000 11 23", "0232 1"} << QString();
    // Only Business Phone is expected in Telefon; the Home Phone column does not reach it.
    QTest::newRow("UTF-8 without mark, tabs, desktop-mail English headers")
        << QByteArray("First Name\tLast Name\tBusiness Phone\tHome Phone\r\nÖmer\tÇelik\t0312 5\t0312 6\r\n")
        << QStringList{"Ömer Çelik"} << QStringList{"0312 5"} << QString();
}

void TestContacts::csvFilesAsPeopleHaveThem() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, names);
    QFETCH(QStringList, phones);
    QFETCH(QString, ignored);
    const QString to = folder("rehber");
    const Run r = batch(to, {"import", write("kisiler.csv", bytes)});
    // Status 1 is allowed only for rows that expect a report of ignored columns.
    QVERIFY2(r.status == 0 || (r.status == 1 && !ignored.isEmpty()), qPrintable(r.err));
    if (!ignored.isEmpty())
        QVERIFY2(r.err.contains(ignored), qPrintable(r.err));
    // Kod > 5 skips the rows a new folder starts with.
    const auto got = rows(to, "select Isim, Telefon from Mustfirmadata where Kod > 5 order by Kod");
    QCOMPARE(got.size(), names.size());
    for (int i = 0; i < got.size(); ++i) {
        QCOMPARE(got[i][0].toString(), names[i]);
        QCOMPARE(got[i][1].toString(), phones[i]);
    }
}

void TestContacts::headerOfNothingRefused() {
    const QString to = folder("rehber");
    // None of the three header names matches a card field.
    const Run r = batch(to, {"import", write("liste.csv", "Renk;Boy;Kilo\r\nmavi;180;80\r\n")});
    // Refused outright: status 2, the columns that were read are listed, and no row is added.
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains("1. satır: başlıktaki sütunların hiçbiri bir kart alanına karşılık gelmiyor. "
                            "Okunan sütunlar: «Renk», «Boy», «Kilo»."),
             qPrintable(r.err));
    QVERIFY(r.err.contains("Hiçbir kart eklenmedi."));
    QCOMPARE(rows(to, "select count(*) from Mustfirmadata where Kod > 5")[0][0].toInt(), 0);
}

void TestContacts::csvRoundTripKeepsEveryField() {
    const QString from = folder("eski"), to = folder("yeni");
    // Four filled cards; the export also writes the producer's card, hence 5.
    fillEveryField(from, 4);
    const QString file = dir_->filePath("hepsi.csv");
    Run r = batch(from, {"export", file});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out.trimmed(), QString("5 kart yazıldı: %1").arg(file));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The file starts with the UTF-8 byte order mark and a header row whose columns begin Kod,
    // Isim, MF, Firma.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF" "Kod,Isim,MF,Firma,"));
    // the reserved rows are never written
    QVERIFY(!bytes.contains("Kasa"));
    QVERIFY(!bytes.contains(",K,") && !bytes.contains(",H,") && !bytes.contains(",Y,"));
    // into an empty folder: the producer's card is the same as the one there, the others come
    // back field by field, Kod included
    r = batch(to, {"import", "--skip-duplicates", file});
    // Status 1 because the producer's card, already in the new folder, is passed over: 4 added, 1
    // left out.
    QCOMPARE(r.status, 1);
    QVERIFY2(r.out.startsWith("4 kart eklendi, 1 satır eklenmedi, 1 kart var olanlarla aynı görünüyor"),
             qPrintable(r.out + r.err));
    QVERIFY(r.err.contains("5 kodlu kartla aynı görünüyor"));
    const auto a = rows(from, kUserCards), b = rows(to, kUserCards);
    // 5 rows: the 4 imported plus the producer's card the new folder already had, compared with
    // the source in every column.
    QCOMPARE(b.size(), 5);
    QCOMPARE(b, a);
}

void TestContacts::roundTripKeepsEverything_data() {
    QTest::addColumn<QString>("format");
    // The format string is handed to --vcard for the vCard rows.
    QTest::newRow("vCard 3.0") << "3.0";
    QTest::newRow("vCard 4.0") << "4.0";
    QTest::newRow("CSV") << "csv";
}

void TestContacts::roundTripKeepsEverything() {
    // every one of the 63 fields, every other value, UID and REV go out and come back into an
    // empty folder the same
    QFETCH(QString, format);
    const QString from = folder("eski"), to = folder("yeni");
    // 3 filled cards and 2 more with other values, plus the producer's card: 6 cards in the file.
    fillEveryField(from, 3);
    addPeopleWithMore(from);
    const bool csv = format == "csv";
    const QString file = dir_->filePath(csv ? "hepsi.csv" : "hepsi.vcf");
    const QStringList args = csv ? QStringList{"export", file} : QStringList{"export", "--vcard", format, file};
    QCOMPARE(batch(from, args).status, 0);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    if (!csv) {
        QCOMPARE(bytes.count("BEGIN:VCARD"), 6);
        QVERIFY(bytes.contains("VERSION:" + format.toLatin1()));
        // Splitting on LF leaves each CR in place, so 76 allows 75 bytes of content on each folded
        // line.
        for (const QByteArray& line : bytes.split('\n')) QVERIFY(line.size() <= 76);
        // every card has its UID, and the mobile numbers are CELL
        QCOMPARE(bytes.count("\nUID:"), 6);
        // 4.0 writes type values in lower case, 3.0 in upper case.
        QVERIFY(bytes.contains(format == "4.0" ? "TEL;TYPE=work,cell:0532 444 55 66" : "TEL;TYPE=WORK,CELL:0532 444 55 66"));
        // python3-vobject reads every card and finds the same UIDs
        QProcess py;
        // Parses with validate=True, asserts each card has a UID and a formatted name, serializes
        // it again and prints the count; needs python3 with vobject at /usr/bin/python3.
        py.start("/usr/bin/python3", {"-c",
                 "import sys, vobject\n"
                 "n = 0\n"
                 "for c in vobject.readComponents(open(sys.argv[1], encoding='utf-8').read(), validate=True):\n"
                 "    assert c.uid.value and c.fn.value, c\n"
                 "    c.serialize()\n"
                 "    n += 1\n"
                 "print(n)\n",
                 file});
        QVERIFY(py.waitForFinished(60000));
        QVERIFY2(py.exitCode() == 0, py.readAllStandardError().constData());
        QCOMPARE(py.readAllStandardOutput().trimmed(), QByteArray("6"));
    }
    const Run r = batch(to, {"import", "--skip-duplicates", file});  // the producer's card is there
    // 5 of the 6 are added; the producer's card matches the one the new folder already holds.
    QVERIFY2(r.out.startsWith("5 kart eklendi"), qPrintable(r.out + r.err));
    QCOMPARE(rows(to, kUserCards), rows(from, kUserCards));
    const QString others = "select * from KartDiger where Kod > 5 order by Kod, Sira";
    QCOMPARE(rows(to, others), rows(from, others));
    // At least the 7 + 8 other values addPeopleWithMore sets, so the comparison above cannot pass
    // on two empty tables.
    QVERIFY(rows(from, others).size() >= 15);
    const QString ids = "select Kod, UID, REV from KartKimlik where Kod > 5 order by Kod";
    QCOMPARE(rows(to, ids), rows(from, ids));
}

void TestContacts::carddavServerTakesEveryCard() {
    // a CardDAV server (Radicale, on this machine only) accepts every card the export writes
    const QString radicale = "/usr/bin/python3";
    // The test is skipped, not failed, when python3 cannot import radicale.
    if (QProcess::execute(radicale, {"-c", "import radicale"}) != 0)
        QSKIP("Radicale is not installed (scripts/deps installs it)");
    const QString from = folder("eski");
    fillEveryField(from, 3);
    addPeopleWithMore(from);
    // Binds port 0 to be given a free local port, then closes it so the server can take that port.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const int port = probe.serverPort();
    probe.close();
    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    // The server runs without authentication and with owner_only rights; requests carry the user
    // tizgen in Basic auth and use paths under /tizgen/.
    server.start(radicale, {"-m", "radicale", "--server-hosts", QString("127.0.0.1:%1").arg(port),
                            "--storage-filesystem-folder", dir_->filePath("radicale"),
                            "--auth-type", "none", "--rights-type", "owner_only", "--logging-level", "warning"});
    QVERIFY(server.waitForStarted());
    // Kills and reaps the server on every way out of the test, a failed check included.
    const auto stop = qScopeGuard([&] {
        server.kill();
        server.waitForFinished();
    });
    QNetworkAccessManager net;
    // Sends one request and waits on a local event loop for it to finish; returns the HTTP status
    // and body, and the reply is deleted when the lambda returns.
    auto send = [&](const QByteArray& verb, const QString& path, const QByteArray& body, const QByteArray& type) {
        QNetworkRequest req(QUrl(QString("http://127.0.0.1:%1%2").arg(port).arg(path)));
        req.setRawHeader("Authorization", "Basic " + QByteArray("tizgen:x").toBase64());
        req.setHeader(QNetworkRequest::ContentTypeHeader, type);
        std::unique_ptr<QNetworkReply> reply(net.sendCustomRequest(req, verb, body));
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        return std::make_pair(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll());
    };
    // the server answers once it is up
    QTRY_VERIFY_WITH_TIMEOUT(send("OPTIONS", "/", {}, "text/plain").first == 200, 20000);
    for (const QString& version : {QString("3.0"), QString("4.0")}) {
        // one address book for each version: a UID is one card in a book
        const QString book = "/tizgen/rehber" + QString(version).remove('.') + "/";
        // Extended MKCOL creates the collection as an address book; 201 means it was made.
        const auto made = send("MKCOL", book,
                               "<?xml version=\"1.0\"?><D:mkcol xmlns:D=\"DAV:\" "
                               "xmlns:C=\"urn:ietf:params:xml:ns:carddav\"><D:set><D:prop><D:resourcetype>"
                               "<D:collection/><C:addressbook/></D:resourcetype></D:prop></D:set></D:mkcol>",
                               "application/xml");
        QVERIFY2(made.first == 201, made.second.constData());
        const QString file = dir_->filePath("hepsi" + version + ".vcf");
        QCOMPARE(batch(from, {"export", "--vcard", version, file}).status, 0);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray all = f.readAll();
        int sent = 0;
        // Walks each card from BEGIN:VCARD; the end offset adds 11, the length of END:VCARD plus
        // CRLF, so each card is sent with its closing line break.
        for (qsizetype at = all.indexOf("BEGIN:VCARD"); at >= 0; at = all.indexOf("BEGIN:VCARD", at + 1)) {
            const qsizetype end = all.indexOf("END:VCARD", at) + 11;
            const QByteArray card = all.mid(at, end - at);
            const qsizetype u = card.indexOf("\nUID:");
            // The UID runs from just after the LF and UID: (5 bytes) up to the CR that ends the
            // line, and it names the resource the card is PUT to.
            const QByteArray uid = card.mid(u + 5, card.indexOf('\r', u) - u - 5);
            const auto put = send("PUT", book + QString::fromLatin1(uid) + ".vcf", card, "text/vcard; charset=utf-8");
            // 201 is a new resource and 204 a replaced one; on failure the status, body and card
            // are shown with the CRs removed.
            QVERIFY2(put.first == 201 || put.first == 204,
                     QByteArray(QByteArray::number(put.first) + " " + put.second + "\n" + card)
                         .replace('\r', "")
                         .constData());
            ++sent;
        }
        // All 6 cards of each export must have been sent.
        QCOMPARE(sent, 6);
    }
}

void TestContacts::secondImportSkipsDuplicates() {
    const QString to = folder("rehber");
    // The first import gives the three cards Kods 6, 7 and 8.
    QCOMPARE(batch(to, {"import", fixture("vobject30.vcf")}).status, 0);
    const int before = rows(to, "select count(*) from Mustfirmadata")[0][0].toInt();
    Run r = batch(to, {"import", "--skip-duplicates", fixture("vobject30.vcf")});
    QCOMPARE(r.status, 1);
    // With --skip-duplicates all three match existing cards, nothing is added and the status is 1.
    QCOMPARE(r.out.trimmed(), QString("0 kart eklendi, 3 satır eklenmedi, 3 kart var olanlarla aynı görünüyor."));
    QVERIFY2(r.err.contains("1. satır eklenmedi: 6 kodlu kartla aynı görünüyor."), qPrintable(r.err));
    QCOMPARE(rows(to, "select count(*) from Mustfirmadata")[0][0].toInt(), before);
    // without the option they are added, and each is reported with the card it looks like
    r = batch(to, {"import", fixture("vobject30.vcf")});
    QCOMPARE(r.status, 1);
    // At least one added card is reported as looking like the card with Kod 8.
    QVERIFY(r.err.contains("eklendi, uyarı: 8 kodlu kartla aynı görünüyor."));
    QCOMPARE(rows(to, "select count(*) from Mustfirmadata")[0][0].toInt(), before + 3);
}

void TestContacts::exportChoosesCards() {
    const QString from = folder("eski");
    QCOMPARE(batch(from, {"import", fixture("vobject30.vcf")}).status, 0);  // M, none, none
    const QString file = dir_->filePath("m.csv");
    // The test expects --mode 1 to write just one of the three imported cards.
    Run r = batch(from, {"export", "--mode", "1", file});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out.trimmed(), QString("1 kart yazıldı: %1").arg(file));
    // card:5 picks the producer's card, which is written.
    r = batch(from, {"export", "--cards", "card:5", dir_->filePath("u.vcf")});
    QCOMPARE(r.out.trimmed(), QString("1 kart yazıldı: %1").arg(dir_->filePath("u.vcf")));
    // a reserved row asked for by its Kod is still not written
    r = batch(from, {"export", "--cards", "card:1", dir_->filePath("k.vcf")});
    QCOMPARE(r.out.trimmed(), QString("0 kart yazıldı: %1").arg(dir_->filePath("k.vcf")));
    // A cards expression the program cannot take and, below, a file whose extension is neither
    // .vcf nor .csv are both refused with status 2.
    r = batch(from, {"export", "--cards", "category:x'", dir_->filePath("x.vcf")});
    QCOMPARE(r.status, 2);
    r = batch(from, {"export", dir_->filePath("x.txt")});
    QCOMPARE(r.status, 2);
    QVERIFY(r.err.contains(".vcf ya da .csv"));
}

void TestContacts::exportLeavesTrashOut_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("written");
    // Three cards are made and one is deleted, so a full export writes the 2 kept plus the
    // producer's card: 3.
    QTest::newRow("csv") << QStringList{} << "hepsi.csv" << 3;
    QTest::newRow("vcard") << QStringList{} << "hepsi.vcf" << 3;
    // Mode 1 leaves only the kept M card, as the other M card is in the trash.
    QTest::newRow("by mode") << QStringList{"--mode", "1"} << "musteri.vcf" << 1;
    // asked for by its Kod, a deleted card is still not written
    QTest::newRow("by Kod") << QStringList{"--cards", "card:7"} << "silinen.csv" << 0;
}

void TestContacts::exportLeavesTrashOut() {
    QFETCH(QStringList, options);
    QFETCH(QString, file);
    QFETCH(int, written);
    const QString from = folder("defter");
    {
        // The module lives in its own block so it is destroyed before the batch run opens the
        // folder.
        TDMKuvPro dm(from);
        data::Cursor& c = *dm.MustFirmaTanTbl;
        c.open();
        for (const char* n : {"Kalan Müşteri", "Silinen Müşteri", "Kalan Kişi"}) {
            c.append();
            c.setValue("Isim", QString::fromUtf8(n));
            // Only the card whose name ends in Kişi gets A; the other two get M.
            c.setValue("MF", QString::fromUtf8(n).endsWith("Kişi") ? "A" : "M");
            c.setValue("Telefon", "0312 444 55 66");
            c.post();
        }
        QVERIFY(c.locate("Isim", QString::fromUtf8("Silinen Müşteri")));
        // Kods 6, 7 and 8 follow the five rows a new folder starts with, so the second card is 7.
        QCOMPARE(c.value("Kod").toInt(), 7);
        // Removing through the cursor puts the card in the trash, leaving exactly one card there.
        c.remove();
        QCOMPARE(data::trashedCards(dm.Tizgen().connection()).size(), 1);
    }
    const QString path = dir_->filePath(file);
    const Run r = batch(from, QStringList{"export"} + options + QStringList{path});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out.trimmed(), QString("%1 kart yazıldı: %2").arg(written).arg(path));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY(!text.contains(QString::fromUtf8("Silinen Müşteri")));
    // Kalan Müşteri is in the file exactly when any card is written.
    QCOMPARE(text.contains(QString::fromUtf8("Kalan Müşteri")), written > 0);
}

void TestContacts::exportBytesKept_data() {
    // the files an export wrote of the same awkward cards before its writer was made quick
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("file");
    // With no options a .vcf file is expected as vCard 3.0; each file name must match one under
    // tests/batch/fixtures.
    QTest::newRow("vCard 3.0") << QStringList{} << "export-v3.vcf";
    QTest::newRow("vCard 4.0") << QStringList{"--vcard", "4.0"} << "export-v4.vcf";
    QTest::newRow("CSV") << QStringList{} << "export.csv";
}

void TestContacts::exportBytesKept() {
    QFETCH(QStringList, options);
    QFETCH(QString, file);
    const QString book = folder("defter");
    // 100 cards from the fixed seed, the same on every run.
    fillAwkwardCards(book, 100);
    const QString path = dir_->filePath(file);
    QCOMPARE(batch(book, QStringList{"export"} + options + QStringList{path}).status, 0);
    QFile got(path), want(testsupport::sourceDir() + "/tests/batch/fixtures/" + file);
    QVERIFY(got.open(QIODevice::ReadOnly));
    QVERIFY(want.open(QIODevice::ReadOnly));
    const QList<QByteArray> a = got.readAll().split('\n'), b = want.readAll().split('\n');
    // Compares line by line so a failure names the first differing line; the count is checked
    // afterwards, so a content difference is reported before a length one.
    for (int i = 0; i < std::min(a.size(), b.size()); ++i)
        QVERIFY2(a[i] == b[i], qPrintable(QString("line %1: %2 instead of %3")
                                              .arg(i + 1)
                                              .arg(QString::fromUtf8(a[i]), QString::fromUtf8(b[i]))));
    QCOMPARE(a.size(), b.size());
}

void TestContacts::importKeepsTrashedKods() {
    const QString book = folder("defter");
    {
        TDMKuvPro dm(book);
        data::Cursor& c = *dm.MustFirmaTanTbl;
        c.open();
        // Two cards, Kods 6 and 7.
        for (const char* n : {"Birinci", "Silinen"}) {
            c.append();
            c.setValue("Isim", QString::fromUtf8(n));
            c.setValue("MF", "M");
            c.post();
        }
    }
    const QString file = dir_->filePath("defter.csv");
    // Exported before the delete, so the file still holds card 7 with its Kod.
    QCOMPARE(batch(book, {"export", file}).status, 0);
    // rows() runs the delete through a fresh database connection, outside the cursor; the import
    // messages below still find Kod 7 among the deleted cards.
    rows(book, "DELETE FROM Mustfirmadata WHERE Kod = 7");
    // the file read back: card 6 is there, card 7 is in the trash; neither Kod is given again
    const Run r = batch(book, {"import", file});
    QVERIFY2(r.err.contains("6 kodu başka bir kartta; kart yeni bir kodla eklendi."), qPrintable(r.err));
    QVERIFY2(r.err.contains("7 kodu silinen bir kartın (Silinen Kartlar); kart yeni bir kodla eklendi."),
             qPrintable(r.err));
    QCOMPARE(rows(book, "SELECT count(*) FROM Mustfirmadata WHERE Kod = 7")[0][0].toInt(), 0);
    // Both come back after Kod 7, in file order.
    QCOMPARE(rows(book, "SELECT Isim FROM Mustfirmadata WHERE Kod > 7 ORDER BY Kod"),
             (QList<QVariantList>{{"Birinci"}, {"Silinen"}}));
    // and the deleted card comes back under its own Kod
    data::Database db(book);
    // Restoring the trashed card gives it Kod 7 again, which the import left free.
    QCOMPARE(data::restoreCard(db, 7).kod, 7);
    QCOMPARE(rows(book, "SELECT Isim FROM Mustfirmadata WHERE Kod = 7"), (QList<QVariantList>{{"Silinen"}}));
}

QTEST_GUILESS_MAIN(TestContacts)
#include "test_contacts.moc"
