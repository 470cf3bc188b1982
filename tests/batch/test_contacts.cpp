#include "data/cursor.h"
#include "data/database.h"
#include "data/datamodule.h"
#include "tests/support/scripted.h"
#include "tests/support/tempdb.h"

#include <QFile>
#include <QProcess>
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
    void vcardRoundTripKeepsMappedFields_data();
    void vcardRoundTripKeepsMappedFields();
    void secondImportSkipsDuplicates();
    void exportChoosesCards();

private:
    struct Run {
        int status = -1;
        QString out, err;
    };
    Run batch(const QString& folder, const QStringList& args);
    QString write(const QString& name, const QByteArray& bytes);
    QString folder(const QString& name);
    static QList<QVariantList> rows(const QString& folder, const QString& sql);
    void fillEveryField(const QString& folder, int n);
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<testsupport::ScriptedDialogs> dlg_;
};

namespace {

QString fixture(const QString& name) {
    return testsupport::sourceDir() + "/tests/interchange/fixtures/" + name;
}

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
    data::Statement st = db.connection().prepare(sql);
    QList<QVariantList> out;
    while (st.step()) {
        QVariantList r;
        for (int i = 0; i < st.columnCount(); ++i) r << st.value(i);
        out << r;
    }
    return out;
}

// Cards with a value in every field, of every kind, with the characters CSV and vCard must
// escape, through the contact cursor.
void TestContacts::fillEveryField(const QString& folder, int n) {
    TDMKuvPro dm(folder);
    data::Cursor& c = *dm.MustFirmaTanTbl;
    c.open();
    for (int i = 0; i < n; ++i) {
        c.append();
        for (int f = 0; f < c.table().fields.size(); ++f) {
            const data::FieldDef& d = c.table().fields[f];
            QVariant v;
            switch (d.type) {
                case data::FieldType::AutoInc: continue;
                case data::FieldType::Text: {
                    QString t = QString("Ğüşİöç%1 \"ıI\", ; %2").arg(i).arg(d.name);
                    if (d.size >= 60)
                        t += "\r\nikinci satır";
                    v = d.name == "MF" ? QString("M") : t.left(d.size);
                    break;
                }
                case data::FieldType::SmallInt: v = 10 + i; break;
                case data::FieldType::Integer: v = 6000 + i; break;
                case data::FieldType::Money:
                case data::FieldType::Float: v = 1234.5 + i; break;
                case data::FieldType::Boolean: v = i % 2 == 0; break;
                case data::FieldType::Date: v = QDate(1980, 5, 3).addDays(i * 40); break;
            }
            c.setValue(f, v);
        }
        c.post();
    }
}

void TestContacts::vcardFilesOfEachVersion() {
    const QString to = folder("rehber");
    // a file of python3-vobject: three cards, UTF-8, folded lines, a group
    Run r = batch(to, {"import", fixture("vobject30.vcf")});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out.trimmed(), QString("3 kart eklendi, 0 satır eklenmedi."));
    // a phone's 2.1 file: the card without ":" on a line is refused by its line, the others added
    r = batch(to, {"import", fixture("phone21.vcf")});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains("20. satır eklenmedi: 23. satır okunamadı"), qPrintable(r.err));
    QVERIFY(r.out.startsWith("3 kart eklendi, 1 satır eklenmedi"));
    r = batch(to, {"import", fixture("v40.vcf")});
    QCOMPARE(r.status, 0);
    const auto got = rows(to, "select Isim, Firma, Telefon, EvTelefon, Fax, Istihbarat, Ilce, MF, KisiKurum, "
                              "DogumT from Mustfirmadata where Kod > 5 order by Kod");
    QCOMPARE(got.size(), 8);
    QCOMPARE(got[0][0].toString(), QString("Şükrü Gökçe Işıkçı"));
    QCOMPARE(got[0][2].toString(), QString("+90 312 444 55 66\r\n0532 111 22 33"));
    QCOMPARE(got[0][5].toString(), QString("Toplantılar salı, öğleden sonra; şubatta "
                                           "izinde.\r\nİkinci satır: İğdır, Muş, Çorum."));
    QCOMPARE(got[0][7].toString(), QString("M"));
    QCOMPARE(got[1][8].toInt(), 1);
    QCOMPARE(got[3][0].toString(), QString("Şükrü Yılmaz"));
    QCOMPARE(got[3][4].toString(), QString("0312 111 22 34"));
    QCOMPARE(got[3][6].toString(), QString("Altındağ"));
    QCOMPARE(got[4][0].toString(), QString("Gülşen Çağlar"));
    QCOMPARE(got[4][1].toString(), QString("Öz İnşaât"));
    QCOMPARE(got[5][0].toString(), QString("İsmail Öz"));
    QCOMPARE(got[5][9].toString(), QString("1985-03-15"));
    QCOMPARE(got[6][0].toString(), QString("Çiğdem Ünal"));
    QCOMPARE(got[7][8].toInt(), 1);
}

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
    QByteArray utf16("\xFF\xFE");
    for (QChar ch : web) {
        utf16.append(char(ch.unicode() & 0xFF));
        utf16.append(char(ch.unicode() >> 8));
    }
    QTest::newRow("UTF-16 with its mark, web-mail English headers")
        << utf16 << QStringList{"Ayşe Işık", "Güneş, Ali"}
        << QStringList{"+90 532 000 11 22\r\n0532 000 11 23", "0232 1"} << QString();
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
    QVERIFY2(r.status == 0 || (r.status == 1 && !ignored.isEmpty()), qPrintable(r.err));
    if (!ignored.isEmpty())
        QVERIFY2(r.err.contains(ignored), qPrintable(r.err));
    const auto got = rows(to, "select Isim, Telefon from Mustfirmadata where Kod > 5 order by Kod");
    QCOMPARE(got.size(), names.size());
    for (int i = 0; i < got.size(); ++i) {
        QCOMPARE(got[i][0].toString(), names[i]);
        QCOMPARE(got[i][1].toString(), phones[i]);
    }
}

void TestContacts::headerOfNothingRefused() {
    const QString to = folder("rehber");
    const Run r = batch(to, {"import", write("liste.csv", "Renk;Boy;Kilo\r\nmavi;180;80\r\n")});
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains("1. satır: başlıktaki sütunların hiçbiri bir kart alanına karşılık gelmiyor. "
                            "Okunan sütunlar: «Renk», «Boy», «Kilo»."),
             qPrintable(r.err));
    QVERIFY(r.err.contains("Hiçbir kart eklenmedi."));
    QCOMPARE(rows(to, "select count(*) from Mustfirmadata where Kod > 5")[0][0].toInt(), 0);
}

void TestContacts::csvRoundTripKeepsEveryField() {
    const QString from = folder("eski"), to = folder("yeni");
    fillEveryField(from, 4);
    const QString file = dir_->filePath("hepsi.csv");
    Run r = batch(from, {"export", file});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out.trimmed(), QString("5 kart yazıldı: %1").arg(file));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF" "Kod,Isim,MF,Firma,"));
    // the reserved rows are never written
    QVERIFY(!bytes.contains("Kasa"));
    QVERIFY(!bytes.contains(",K,") && !bytes.contains(",H,") && !bytes.contains(",Y,"));
    // into an empty folder: the producer's card is the same as the one there, the others come
    // back field by field, Kod included
    r = batch(to, {"import", "--skip-duplicates", file});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.out.startsWith("4 kart eklendi, 1 satır eklenmedi, 1 kart var olanlarla aynı görünüyor"),
             qPrintable(r.out + r.err));
    QVERIFY(r.err.contains("5 kodlu kartla aynı görünüyor"));
    const auto a = rows(from, kUserCards), b = rows(to, kUserCards);
    QCOMPARE(b.size(), 5);
    QCOMPARE(b, a);
}

void TestContacts::vcardRoundTripKeepsMappedFields_data() {
    QTest::addColumn<QString>("version");
    QTest::newRow("3.0") << "3.0";
    QTest::newRow("4.0") << "4.0";
}

void TestContacts::vcardRoundTripKeepsMappedFields() {
    QFETCH(QString, version);
    const QString from = folder("eski"), to = folder("yeni");
    fillEveryField(from, 3);
    {
        // a person with a county and a card of an institution
        TDMKuvPro dm(from);
        data::Cursor& c = *dm.MustFirmaTanTbl;
        c.open();
        c.append();
        c.setValue("Isim", "Türkiye İş Bankası");
        c.setValue("Firma", "Türkiye İş Bankası");
        c.setValue("KisiKurum", true);
        c.setValue("MF", "B");
        c.setValue("Telefon", "0850 724 0 724");
        c.post();
    }
    const QString file = dir_->filePath("hepsi.vcf");
    QCOMPARE(batch(from, {"export", "--vcard", version, file}).status, 0);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QCOMPARE(bytes.count("BEGIN:VCARD"), 5);
    QVERIFY(bytes.contains("VERSION:" + version.toLatin1()));
    for (const QByteArray& line : bytes.split('\n')) QVERIFY(line.size() <= 76);
    const Run r = batch(to, {"import", "--skip-duplicates", file});  // the producer's card is there
    QVERIFY2(r.out.startsWith("4 kart eklendi"), qPrintable(r.out + r.err));
    const QString mapped = "select Isim, MF, Firma, Adres, Semt, Ilce, PostaKodu, Ili, Telefon, EvAdres, EvSemt, "
                           "EvIlce, EvPostaKodu, EvIl, EvTelefon, DogumT, KisiKurum, Fax, EMail, Istihbarat, "
                           "Genel, Meslek, Kariyer, Hitap from Mustfirmadata where Kod > 5 order by Kod";
    auto a = rows(from, mapped), b = rows(to, mapped);
    QCOMPARE(b.size(), a.size());
    for (int i = 0; i < a.size(); ++i) {
        // a false KisiKurum is written as nothing and comes back empty
        if (!a[i][16].toBool())
            a[i][16] = QVariant();
        QCOMPARE(b[i], a[i]);
    }
}

void TestContacts::secondImportSkipsDuplicates() {
    const QString to = folder("rehber");
    QCOMPARE(batch(to, {"import", fixture("vobject30.vcf")}).status, 0);
    const int before = rows(to, "select count(*) from Mustfirmadata")[0][0].toInt();
    Run r = batch(to, {"import", "--skip-duplicates", fixture("vobject30.vcf")});
    QCOMPARE(r.status, 1);
    QCOMPARE(r.out.trimmed(), QString("0 kart eklendi, 3 satır eklenmedi, 3 kart var olanlarla aynı görünüyor."));
    QVERIFY2(r.err.contains("1. satır eklenmedi: 6 kodlu kartla aynı görünüyor."), qPrintable(r.err));
    QCOMPARE(rows(to, "select count(*) from Mustfirmadata")[0][0].toInt(), before);
    // without the option they are added, and each is reported with the card it looks like
    r = batch(to, {"import", fixture("vobject30.vcf")});
    QCOMPARE(r.status, 1);
    QVERIFY(r.err.contains("eklendi, uyarı: 8 kodlu kartla aynı görünüyor."));
    QCOMPARE(rows(to, "select count(*) from Mustfirmadata")[0][0].toInt(), before + 3);
}

void TestContacts::exportChoosesCards() {
    const QString from = folder("eski");
    QCOMPARE(batch(from, {"import", fixture("vobject30.vcf")}).status, 0);  // M, none, none
    const QString file = dir_->filePath("m.csv");
    Run r = batch(from, {"export", "--mode", "1", file});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out.trimmed(), QString("1 kart yazıldı: %1").arg(file));
    r = batch(from, {"export", "--cards", "card:5", dir_->filePath("u.vcf")});
    QCOMPARE(r.out.trimmed(), QString("1 kart yazıldı: %1").arg(dir_->filePath("u.vcf")));
    // a reserved row asked for by its Kod is still not written
    r = batch(from, {"export", "--cards", "card:1", dir_->filePath("k.vcf")});
    QCOMPARE(r.out.trimmed(), QString("0 kart yazıldı: %1").arg(dir_->filePath("k.vcf")));
    r = batch(from, {"export", "--cards", "category:x'", dir_->filePath("x.vcf")});
    QCOMPARE(r.status, 2);
    r = batch(from, {"export", dir_->filePath("x.txt")});
    QCOMPARE(r.status, 2);
    QVERIFY(r.err.contains(".vcf ya da .csv"));
}

QTEST_GUILESS_MAIN(TestContacts)
#include "test_contacts.moc"
