/*
 * Tests the contact interchange code. This covers the vCard reader fed whole or in pieces; the
 * mapping between vCards, CSV rows and card fields; the writers and their byte-for-byte agreement;
 * character set decoding; duplicate and similar-card matching; Turkish phone numbers; the import
 * cache size; and the export over a temporary database. Helpers in the anonymous namespace load
 * fixture files, read bytes in chunks through VCardReader, turn everything a read gives into
 * comparable lines, and generate seeded random vCard files. The quick paths of reader and writer
 * are checked against the general ones, either by switching quickReading or by comparing their
 * outputs.
 */
#include "interchange/cardexport.h"
#include "interchange/cardmap.h"
#include "interchange/charset.h"
#include "interchange/duplicates.h"
#include "interchange/import.h"
#include "interchange/similar.h"
#include "interchange/vcard.h"
#include "data/cursor.h"
#include "data/schema.h"
#include "data/sqlite.h"
#include "tests/support/tempdb.h"

#include <QFile>
#include <QStringEncoder>
#include <QTest>
#include <random>
#include <unistd.h>

using namespace interchange;

namespace {

// Fixtures live under the source tree. qFatal ends the whole run when one is missing, rather than
// letting a test pass on empty input.
QByteArray fixture(const QString& name) {
    QFile f(testsupport::sourceDir() + "/tests/interchange/fixtures/" + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("fixture %s missing", qPrintable(name));
    return f.readAll();
}

// The cards of bytes fed in pieces of the given size (0: all at once).
QList<VCard> readInPieces(const QByteArray& bytes, int piece, QList<VCardProblem>* problems) {
    // With piece 0, the one-call reader is used; otherwise bytes go to a VCardReader in chunks of
    // that size.
    if (piece == 0)
        return readVCards(bytes, problems);
    VCardReader r;
    QList<VCard> cards;
    for (int i = 0; i < bytes.size(); i += piece) {
        r.feed(bytes.mid(i, piece));
        // Cards completed so far are taken after each chunk. finish() then closes what is left at
        // the end, such as a card without END:VCARD, and problems are taken once, after it.
        cards += r.takeCards();
    }
    r.finish();
    cards += r.takeCards();
    *problems = r.takeProblems();
    return cards;
}

const QString crlf = QStringLiteral("\r\n");

// Everything a read gives, written out: the cards' properties as the reader made them, what
// each card maps to, and the problems with their lines.
QStringList readingOf(const QByteArray& bytes, int piece) {
    // Each card becomes its line and version, then one " / " joined line per property. The raw
    // bytes are shown as hex, so a difference in decoding shows up as a changed line. After that
    // come the mapped values, other values, uid, rev and kind, and finally every problem with its
    // line and whether its card was kept.
    QList<VCardProblem> problems;
    const QList<VCard> cards = readInPieces(bytes, piece, &problems);
    QStringList out;
    for (const VCard& v : cards) {
        out << QString("card %1 %2").arg(v.line).arg(v.version);
        for (const VProperty& p : v.properties)
            out << QStringList{p.group, p.name, p.types.join('|'), p.charset, p.components.join('|'),
                               QString::fromLatin1(p.raw.toHex()), p.pref ? "pref" : ""}
                       .join(" / ");
        const CardData d = cardDataFromVCard(v);
        for (auto it = d.values.cbegin(); it != d.values.cend(); ++it) out << it.key() + "=" + it.value();
        for (const data::OtherValue& o : d.others) out << "other " + o.kind + " / " + o.label + " / " + o.value;
        out << "uid " + d.uid << "rev " + d.rev << (d.group ? "group" : "contact");
    }
    for (const VCardProblem& p : problems) out << QString("problem %1 %2 %3").arg(p.line).arg(p.cardKept).arg(p.reason);
    return out;
}

// The lines of generated cards: the odd things files hold, in every mix
QByteArray oddCards(unsigned seed, int count) {
    // Each entry is one content line. Cards are built from random picks of them, so any mix of
    // versions, parameters and encodings can appear in one card.
    const QByteArray lines[] = {
        "N:Öztürk;Ayşe;;Dr.;", "N:a\\;b\\,c;d\\\\e;f\\ng;", "FN:Şükrü Gökçe Işıkçı", "FN:", "fn:küçük harfle",
        "ORG:Öğüt A.Ş.;Satış;Kuzey", "TITLE:Genel Müdür", "ROLE:",
        "ADR;TYPE=HOME:;Kızılay;Atatürk Bulvarı 12;Çankaya;Ankara;06690;Türkiye",
        "ADR;TYPE=\"work,pref\":;;Bağdat Cad. 5;;İstanbul;;", "ADR:;;Rue 1;Paris;;75001;France",
        "TEL;TYPE=CELL:0532 111 22 33", "TEL;WORK;VOICE:+90 312 444 55 66", "TEL;TYPE=home,fax:0312 444 55 67",
        "TEL;VALUE=uri;TYPE=\"cell,voice\":tel:+90-532-999-8877", "TEL;type=Work;PREF=1:(0216) 333 44 55",
        "TEL;TYPE=İŞ:0212 111 11 11", "TEL;TYPE=\" cell , ,voice \":0533 222 33 44", "TEL;PREF:0534 000 00 00",
        "EMAIL;TYPE=INTERNET,PREF:ayse@ornek.com.tr", "EMAIL;PREF=1:ilk@ornek.com", "EMAIL:Ayşe <ayse@ornek.com>",
        "URL:http://www.ornek.com.tr", "BDAY:1970-02-28", "BDAY:--0412", "BDAY:bilinmiyor",
        "NOTE:Salı günleri; öğleden sonra.\\nİkinci satır", "NOTE:", "CATEGORIES:Müşteriler,Arkadaşlar",
        "CATEGORIES:yok",
        "NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:=C3=87ar=C5=9Famba=0D=0A=C4=B0kinci",
        "NOTE;QUOTED-PRINTABLE;CHARSET=WINDOWS-1254:=DD=F0d=FDr", "NOTE;ENCODING=quoted-printable:a=3Db=",
        "NOTE;ENCODING=QUOTED-PR\xc4\xb1NTABLE:=C3=BC", "TITLE;CHARSET=ISO-8859-9:\xdd\xf0" "d\xfdr",
        "TITLE;CHARSET=latin5:\xd0\xf0", "TITLE;CHARSET=\"utf-8\":\xc3\xbc", "TITLE;CHARSET=us-ascii:a\xff" "b",
        "TITLE:\xfc\xfe 1254 without a name", "TITLE:\xef\xbb\xbf mark in the value",
        "TITLE:\xed\xa0\x80 surrogate", "TITLE:\xf0\x9f\x98\x80 four octets", "TITLE:\xe0\xa4\x85 and \xe0\x80\x80",
        "TITLE:\xc0\x80 overlong", "TITLE:\xe2\x82 cut", "TITLE:\xe2\x82\xac euro", "TITLE:\xef\xbf\xbf",
        "TITLE:\xee\x80\x80 private", "NOTE:s\xcc\xa7 combining", "X-FOO;PARAM=\"a;b:c\":kept: as it is",
        "item1.X-ABLABEL:_$!<Mobile>!$_", "item1.TEL:0535 555 55 55", "item2.EMAIL:iki@ornek.com",
        "item2.X-ABLABEL:İş Yeri 2", "tizgen1.TEL;TYPE=CELL:0090 532 111 22 33", "tizgen2.X-ABLABEL:Özel",
        "tizgen2.URL:https://x.example", "X-TIZGEN-ODEME-GUNU:15", "X-TIZGEN-KOD:7", "UID:abc-123 ",
        "REV:20261212T101500Z", "KIND:org", "X-ABSHOWAS:COMPANY", "KIND:group", "NICKNAME:Ayşecik",
        "ANNIVERSARY:2001-06-01", "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRg", "a line without a colon",
        "X-Y\xb5;\xdf\xff=1;Tip\xe7:latin-1 name and parameters", "TEL;TYPE=\xc4\xb0\xc5\x9e,Ev:0212 000 00 00",
        "TEL;T\xc3\xbcP=x;PREF=\" 1 \":0212 1", "TEL;TYPE=\"\":0212 2", "TEL;TYPE=\":0212 3", "X-EMPTY:",
        "  ", "PRODID:-//Tizgen//Adres Defteri//TR", "X-EVOLUTION-ANNIVERSARY:1999-09-09"};
    const QByteArray versions[] = {"2.1", "3.0", "4.0"};
    const QByteArray ends[] = {"\r\n", "\n", "\r"};
    // A fixed seed gives the same file on every run, so a failing seed can be rerun alone.
    std::mt19937 random(seed);
    // Returns a value in 0..n-1.
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    // one line end for a whole file, as files have
    const QByteArray end = ends[pick(3)];
    QByteArray out;
    for (int c = 0; c < count; ++c) {
        // Each card gets 1 to 12 random lines. pick(10) is 0 one time in ten, so about one card in
        // ten is left without END:VCARD.
        QList<QByteArray> card{"BEGIN:VCARD", "VERSION:" + versions[pick(3)]};
        for (int n = 1 + pick(12); n > 0; --n) card << lines[pick(int(std::size(lines)))];
        if (pick(10) > 0)
            card << "END:VCARD";
        for (const QByteArray& line : card) {
            // folded anywhere, in the middle of a letter too, with a blank or a tab
            qsizetype from = 0;
            // A line is folded only while more than 4 bytes remain, with one chance in three each
            // time. The cut falls between from+1 and size-1, so every piece is non-empty. A cut
            // may split a multi-byte letter, and each continuation starts with a blank or a tab.
            while (line.size() - from > 4 && pick(3) == 0) {
                const qsizetype cut = from + 1 + pick(int(line.size() - from - 1));
                out += line.mid(from, cut - from) + end + (pick(2) ? " " : "\t");
                from = cut;
            }
            out += line.mid(from) + end;
        }
    }
    return out;
}

}  // namespace

// Data-driven slots come in _data and test pairs; the rest are single checks. None needs a window,
// so the test runs without a GUI.
class TestInterchange : public QObject {
    Q_OBJECT
private slots:
    void postCodeGoesOutWithFiveDigits();
    void importCacheSizedByTheWork_data();
    void importCacheSizedByTheWork();
    void vcardFiles_data();
    void vcardFiles();
    void brokenCardReportedByLine();
    void vcardWrittenAndReadBack();
    void oddValuesComeBack_data();
    void oddValuesComeBack();
    void foldedAtOctets();
    void quickWriterSameBytes();
    void storedTextsAreTheValuesTexts_data();
    void storedTextsAreTheValuesTexts();
    void exportReadInPartsSameFile_data();
    void exportReadInPartsSameFile();
    void quickAndGeneralReadingAgree_data();
    void quickAndGeneralReadingAgree();
    void charsets_data();
    void charsets();
    void duplicates_data();
    void duplicates();
    void duplicateIndexEarliestCard();
    void similarPairs_data();
    void similarPairs();
    void similarCardsLeaveProtectedRowsOut();
    void csvHeaders_data();
    void csvHeaders();
    void categories();
    void turkishNumbers_data();
    void turkishNumbers();
};

// The import's page cache grows with the file and the cards to come, within its bounds: a small
// import keeps the least, a million-card file gets room for its indexes, and nothing takes more
// than the most (or a quarter of the memory).
void TestInterchange::importCacheSizedByTheWork_data() {
    QTest::addColumn<qint64>("fileMb");
    QTest::addColumn<qint64>("incomingMb");
    QTest::addColumn<int>("leastMb");
    QTest::addColumn<int>("mostMb");
    // Sizes are given in MiB and shifted to bytes before the call; the last two columns bound the
    // answer in MiB.
    QTest::newRow("a few cards into a new file") << qint64(0) << qint64(0) << 16 << 16;
    QTest::newRow("100k cards' CSV into a new file") << qint64(0) << qint64(25) << 16 << 32;
    QTest::newRow("a million cards' CSV into a new file") << qint64(0) << qint64(250) << 200 << 512;
    QTest::newRow("a few cards into a million-card file") << qint64(530) << qint64(0) << 200 << 512;
    QTest::newRow("more than the bound") << qint64(100000) << qint64(100000) << 16 << 512;
}

void TestInterchange::importCacheSizedByTheWork() {
    QFETCH(qint64, fileMb);
    QFETCH(qint64, incomingMb);
    QFETCH(int, leastMb);
    QFETCH(int, mostMb);
    // bulkCacheKib takes the database size and the incoming size in bytes and gives KiB; >> 10
    // turns that into whole MiB.
    const int mb = interchange::bulkCacheKib(fileMb << 20, incomingMb << 20) >> 10;
    QVERIFY2(mb >= leastMb && mb <= mostMb, qPrintable(QString::number(mb)));
    // a quarter of the memory at most
    QVERIFY(qint64(mb) << 20 <= std::max<qint64>(qint64(16) << 20,
                                                qint64(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGE_SIZE) / 4));
}

// The same three cards of the 3.0 fixture are read whole, byte by byte and in 7-byte chunks, so a
// split anywhere, even inside a folded or multi-byte line, must give the same values.
void TestInterchange::vcardFiles_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("piece");
    QTest::addColumn<int>("card");
    QTest::addColumn<CardValues>("expected");
    const CardValues sukru{
        {"Isim", "Şükrü Gökçe Işıkçı"},
        {"Firma", "Öğüt Çağrı Hizmetleri A.Ş."},
        {"Kariyer", "Genel Müdür"},
        {"Telefon", "0312 444 55 66\r\n0532 111 22 33"},
        {"EvTelefon", "0312 222 33 44"},
        {"Fax", "0312 444 55 67"},
        {"EMail", "sukru@ogut.com.tr"},
        {"Adres", "Atatürk Bulvarı No:12"},
        {"Semt", "Kızılay"},
        {"Ilce", "Çankaya"},
        {"Ili", "Ankara"},
        {"PostaKodu", "06690"},
        {"DogumT", "1970-02-28"},
        {"MF", "M"},
        {"Istihbarat", "Toplantılar salı, öğleden sonra; şubatta izinde.\r\nİkinci satır: İğdır, Muş, Çorum."},
    };
    const CardValues firm{{"Isim", "İstanbul Ünlü Gıda Ltd. Şti."},
                          {"Firma", "İstanbul Ünlü Gıda Ltd. Şti."},
                          {"KisiKurum", "1"},
                          {"Telefon", "0212 555 66 77"},
                          {"Adres", "Bağdat Caddesi 5"},
                          {"Ili", "İstanbul"}};
    const CardValues ayse{{"Isim", "Ayşe Öztürk"},      {"Telefon", "0533 765 43 21"},
                          {"EvAdres", "Gül Sokak 3; Daire 4"}, {"EvIlce", "Kadıköy"},
                          {"EvIl", "İstanbul"},          {"EvPostaKodu", "34710"}};
    for (int piece : {0, 1, 7}) {
        const QByteArray p = "/" + QByteArray::number(piece);
        QTest::newRow("3.0 vobject: UTF-8, folded, group, note" + p) << "vobject30.vcf" << piece << 0 << sukru;
        QTest::newRow("3.0 vobject: institution" + p) << "vobject30.vcf" << piece << 1 << firm;
        QTest::newRow("3.0 vobject: home address, escaped ;" + p) << "vobject30.vcf" << piece << 2 << ayse;
    }
    QTest::newRow("2.1 quoted-printable Windows-1254, soft breaks, bare types")
        << "phone21.vcf" << 1 << 0
        << CardValues{{"Isim", "Şükrü Yılmaz"},
                      {"Hitap", "Sayın"},
                      {"Telefon", "0312 111 22 33\r\n0532 123 45 67"},
                      {"EvTelefon", "0312 444 55 66"},
                      {"Fax", "0312 111 22 34"},
                      {"Istihbarat", "Çarşamba günü arayın; öğleğine doğru.\r\nİkinci satır"},
                      {"Adres", "İstasyon Cad. 7"},
                      {"Semt", "Ulus"},
                      {"Ilce", "Altındağ"},
                      {"Ili", "Ankara"},
                      {"PostaKodu", "06050"}};
    QTest::newRow("2.1 8-bit ISO-8859-9, category")
        << "phone21.vcf" << 0 << 1
        << CardValues{{"Isim", "Gülşen Çağlar"}, {"Firma", "Öz İnşaât"}, {"EvTelefon", "0216 333 22 11"},
                      {"MF", "P"}};
    QTest::newRow("2.1 quoted-printable UTF-8, photo and unknown lines kept")
        << "phone21.vcf" << 0 << 3
        << CardValues{{"Isim", "İsmail Öz"}, {"Telefon", "0532 765 43 21"}, {"DogumT", "1985-03-15"}};
    QTest::newRow("4.0 tel: addresses, quoted types, plural category")
        << "v40.vcf" << 3 << 0
        << CardValues{{"Isim", "Çiğdem Ünal"},
                      {"Hitap", "Dr."},
                      {"Telefon", "0532 999 88 77"},
                      {"EvTelefon", "0212 999 88 77"},
                      {"EMail", "cigdem@example.com.tr"},
                      {"Adres", "Büyükdere Cad. 100"},
                      {"Ilce", "Şişli"},
                      {"Ili", "İstanbul"},
                      {"PostaKodu", "34394"},
                      {"Genel", "https://example.com.tr/çiğdem"},
                      {"MF", "A"}};
    QTest::newRow("4.0 institution, work fax")
        << "v40.vcf" << 0 << 1
        << CardValues{{"Isim", "Güneş Enerji A.Ş."}, {"Firma", "Güneş Enerji A.Ş."}, {"KisiKurum", "1"},
                      {"Fax", "0232 111 00 00"}};
}

void TestInterchange::vcardFiles() {
    QFETCH(QString, file);
    QFETCH(int, piece);
    QFETCH(int, card);
    QFETCH(CardValues, expected);
    QList<VCardProblem> problems;
    const QList<VCard> cards = readInPieces(fixture(file), piece, &problems);
    QVERIFY(card < cards.size());
    const CardValues got = cardFromVCard(cards[card]);
    // Every expected field must hold its value, and the next loop rejects any field not expected,
    // so the mapped card must be exactly the expected one.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QVERIFY2(got.value(it.key()) == it.value(),
                 qPrintable(QString("%1: «%2» instead of «%3»").arg(it.key(), got.value(it.key()), it.value())));
    for (auto it = got.cbegin(); it != got.cend(); ++it)
        QVERIFY2(expected.contains(it.key()), qPrintable("unexpected " + it.key() + ": " + it.value()));
}

void TestInterchange::brokenCardReportedByLine() {
    // the third card of the phone file has a line without ":": that line is reported and passed
    // over, the card comes in; a card left open at the end comes in with a warning
    for (int piece : {0, 1, 5}) {
        QList<VCardProblem> problems;
        // with a byte-order mark in front, as some programs write
        const QByteArray bytes =
            "\xEF\xBB\xBF" + fixture("phone21.vcf") + "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Yarım\r\n";
        const QList<VCard> cards = readInPieces(bytes, piece, &problems);
        QCOMPARE(cards.size(), 5);
        QCOMPARE(cards[0].line, 1);
        QCOMPARE(cards[1].line, 13);
        QCOMPARE(cards[2].line, 20);
        QCOMPARE(cardFromVCard(cards[2]).value("Isim"), QString("Kart Bozuk"));
        QCOMPARE(cards[3].line, 25);
        QCOMPARE(cardFromVCard(cards[4]).value("Isim"), QString("Yarım"));
        QCOMPARE(problems.size(), 2);
        QCOMPARE(problems[0].line, 23);
        QVERIFY(problems[0].cardKept);
        QVERIFY(problems[0].reason.contains("23. satır"));
        QCOMPARE(problems[1].line, 35);
        QVERIFY(problems[1].cardKept);
        QVERIFY(problems[1].reason.contains("END:VCARD"));
    }
}

// Each card is written in both versions, checked for line length, read back without problems and
// compared field for field. The second and third cards differ in whether an institution card also
// names a person.
void TestInterchange::vcardWrittenAndReadBack() {
    // every mapped field comes back as it went out, in 3.0 and 4.0, through escapes and folding
    const CardValues cards[] = {
        {{"Isim", "Ömer Faruk Çelikoğlu"}, {"Hitap", "Sn."}, {"Firma", "Çelik; Demir, Ltd."},
         {"Kariyer", "Müdür"}, {"Meslek", "Mühendis"}, {"Telefon", "0312 111 22 33\r\n0532 444 55 66"},
         {"EvTelefon", "0312 999 88 77"}, {"Fax", "0312 111 22 34"}, {"EMail", "omer@celik.com.tr"},
         {"Genel", "www.celik.com.tr"}, {"DogumT", "1961-12-31"},
         {"Istihbarat", QString("Çok uzun bir not ").repeated(8) + "\r\nikinci satır \\ ters bölü"},
         {"Adres", "İnönü Cad. 4/2"}, {"Semt", "Kızılay"}, {"Ilce", "Çankaya"}, {"Ili", "Ankara"},
         {"PostaKodu", "06420"}, {"EvAdres", "Lale Sok. 9"}, {"EvIl", "Eskişehir"}, {"MF", "I"}},
        {{"Isim", "Türk Telekom"}, {"Firma", "Türk Telekom"}, {"KisiKurum", "1"}, {"MF", "F"}},
        // an institution's card that names its contact keeps both
        {{"Isim", "Orhan Vural"}, {"Hitap", "Sayın"}, {"Firma", "Orvu Ltd."}, {"KisiKurum", "1"}},
    };
    for (int version : {3, 4}) {
        for (const CardValues& c : cards) {
            const QByteArray text = vcardFromCard(c, version);
            for (const QByteArray& line : text.split('\n'))
                QVERIFY2(line.size() <= 76, line.constData());  // 75 octets and the CR
            QList<VCardProblem> problems;
            const QList<VCard> back = readVCards(text, &problems);
            // A card written by the program must read back without any problem reported.
            QVERIFY(problems.isEmpty());
            QCOMPARE(back.size(), 1);
            CardValues got = cardFromVCard(back[0]);
            CardValues want = c;
            QCOMPARE(got, want);
        }
    }
}

void TestInterchange::oddValuesComeBack_data() {
    // a card, and the fields that the standard properties cannot give back, which go out as our
    // own properties besides (none more: a value that comes back is not written twice); what
    // every reading does to any file (letters composed, CR LF line ends, a display name taken
    // out of the address) is the last column
    QTest::addColumn<CardValues>("card");
    QTest::addColumn<QStringList>("own");
    QTest::addColumn<CardValues>("read");
    const QString decomposed = QString::fromUtf8("Ays\u0327e Kaya");  // ş as s and its mark
    QTest::newRow("plain") << CardValues{{"Isim", "Ayşe Kaya"}, {"Telefon", "0532 111 22 33"}, {"MF", "M"}}
                           << QStringList() << CardValues();
    // KisiKurum "0" on a card with only a firm cannot be given back by the standard properties, so
    // it goes out as the program's own property.
    QTest::newRow("firm without a name") << CardValues{{"Firma", "Orvu Ltd."}, {"KisiKurum", "0"}}
                                         << QStringList{"KisiKurum"} << CardValues();
    QTest::newRow("name of two blanks") << CardValues{{"Isim", "Ayşe  Kaya"}} << QStringList{"Isim"} << CardValues();
    // The written form is decomposed. It must go out as the program's own property, and reading
    // composes it to the single-letter form given in the last column.
    QTest::newRow("letters not composed") << CardValues{{"Isim", decomposed}} << QStringList{"Isim"} << CardValues{{"Isim", "Ayşe Kaya"}};
    // Reading splits the display name from the address: EMail comes back bare and the name fills
    // Isim.
    QTest::newRow("mail with its display name")
        << CardValues{{"EMail", "Ayşe Kaya <ayse@ornek.com>"}} << QStringList{"EMail"}
        << CardValues{{"EMail", "ayse@ornek.com"}, {"Isim", "Ayşe Kaya"}};
    // The http form is written as an own property, while the https form comes back from the
    // standard property alone.
    QTest::newRow("web address with http")
        << CardValues{{"Isim", "A B"}, {"Genel", "http://ornek.com"}} << QStringList{"Genel"} << CardValues();
    QTest::newRow("web address with https")
        << CardValues{{"Isim", "A B"}, {"Genel", "https://ornek.com"}} << QStringList() << CardValues();
    QTest::newRow("number not written the Turkish way")
        << CardValues{{"Isim", "A B"}, {"Telefon", "+90 532 111 22 33"}, {"Fax", "0(312)1112233"}}
        << QStringList{"Telefon", "Fax"} << CardValues();
    QTest::newRow("number as a tel address")
        << CardValues{{"Isim", "A B"}, {"EvTelefon", "tel:0532 111 22 33"}} << QStringList{"EvTelefon"} << CardValues();
    QTest::newRow("reserved category") << CardValues{{"Isim", "A B"}, {"MF", "K"}} << QStringList{"MF"} << CardValues();
    // A lone CR in a note comes back as CR LF.
    QTest::newRow("note with CR line ends")
        << CardValues{{"Isim", "A B"}, {"Istihbarat", "bir\rki"}} << QStringList{"Istihbarat"}
        << CardValues{{"Istihbarat", "bir\r\nki"}};
    QTest::newRow("address without a street")
        << CardValues{{"Isim", "A B"}, {"Ili", "ANKARA"}, {"PostaKodu", "06100"}} << QStringList() << CardValues();
    QTest::newRow("county without a province")
        << CardValues{{"Isim", "A B"}, {"EvIlce", "Çankaya"}} << QStringList{"EvIlce"} << CardValues();
    QTest::newRow("institution named as its firm")
        << CardValues{{"Isim", "Orvu Ltd."}, {"Firma", "Orvu Ltd."}, {"KisiKurum", "1"}} << QStringList() << CardValues();
}

void TestInterchange::oddValuesComeBack() {
    QFETCH(CardValues, card);
    QFETCH(QStringList, own);
    QFETCH(CardValues, read);
    for (int version : {3, 4}) {
        const QByteArray text = vcardFromCard(card, version);
        QStringList written;
        // Lines starting with the program's own prefix are collected. The property name before ':'
        // is mapped back to its field and compared, sorted, with the expected list.
        for (const QByteArray& line : text.split('\n'))
            if (line.startsWith("X-TIZGEN-"))
                written << fieldOfXProperty(QString::fromLatin1(line.left(line.indexOf(':'))));
        written.sort();
        own.sort();
        QCOMPARE(written, own);
        const QList<VCard> back = readVCards(text);
        QCOMPARE(back.size(), 1);
        const CardValues got = cardFromVCard(back[0]);
        // The expected value is the last column's, if it names the field, else the value written;
        // for the decomposed name row it is the composed "Ayşe Kaya".
        for (auto it = card.cbegin(); it != card.cend(); ++it)
            QCOMPARE(got.value(it.key()), read.value(it.key(), it.value()));
    }
}

void TestInterchange::storedTextsAreTheValuesTexts_data() {
    QTest::addColumn<QString>("field");
    // SQL literals are written into the UPDATE as they stand, so quoted text, numbers and NULL
    // reach SQLite with their own storage class.
    QTest::addColumn<QString>("stored");  // an SQL value as a row may hold it
    QTest::newRow("text") << "Isim" << "'Ayşe Kaya'";
    QTest::newRow("null text") << "Isim" << "NULL";
    QTest::newRow("number in a text field") << "Isim" << "42";
    QTest::newRow("post code of a province below 10") << "PostaKodu" << "6420";
    QTest::newRow("post code of five digits") << "EvPostaKodu" << "34100";
    QTest::newRow("post code zero") << "PostaKodu" << "0";
    QTest::newRow("negative post code") << "PostaKodu" << "-5";
    QTest::newRow("post code as text") << "PostaKodu" << "'6420'";
    QTest::newRow("null post code") << "PostaKodu" << "NULL";
    QTest::newRow("truth") << "KisiKurum" << "1";
    QTest::newRow("truth of another number") << "KisiKurum" << "7";
    QTest::newRow("untruth") << "KisiKurum" << "0";
    QTest::newRow("null truth") << "KisiKurum" << "NULL";
    QTest::newRow("date") << "DogumT" << "'1980-05-03'";
    QTest::newRow("no date") << "DogumT" << "'yarın'";
    QTest::newRow("null date") << "DogumT" << "NULL";
    QTest::newRow("zero amount") << "CariAldiToplam" << "0";
    QTest::newRow("negative amount") << "CariVerdiToplam" << "-1250";
    QTest::newRow("amount of fifteen digits") << "CariAldiToplam" << "999999999999999";
    QTest::newRow("amount of sixteen digits") << "CariAldiToplam" << "1000000000000000";
    QTest::newRow("amount with a fraction") << "CariAldiToplam" << "12.5";
    QTest::newRow("amount as text") << "CariAldiToplam" << "'7'";
}

// A card going up reads its texts where SQLite keeps them; each has to be the text its value
// gives (a post code with its five digits, a truth as 1 or 0, nothing for nothing stored).
void TestInterchange::storedTextsAreTheValuesTexts() {
    QFETCH(QString, field);
    QFETCH(QString, stored);
    testsupport::TempDb t;
    data::Connection& db = t.db().connection();
    const data::TableDef& table = data::mustfirmadata();
    QVERIFY(table.fieldIndex(field) >= 0);
    // every whole-number field of the table beside the one asked, so a number's path is taken
    // among others
    QStringList sets = {QStringLiteral("%1=%2").arg(data::quoteIdent(field), stored)};
    for (const data::FieldDef& f : table.fields)
        if (f.name != field && f.type == data::FieldType::SmallInt)
            sets << QStringLiteral("%1=3").arg(data::quoteIdent(f.name));
    // Row 900 is inserted with only Kod and Isim, then updated, so the asked field holds exactly
    // the literal.
    db.exec(QStringLiteral("INSERT INTO Mustfirmadata (Kod, Isim) VALUES (900, 'x')"));
    db.exec(QStringLiteral("UPDATE Mustfirmadata SET %1 WHERE Kod=900").arg(sets.join(',')));
    data::Statement st = db.prepare(QStringLiteral("SELECT * FROM Mustfirmadata WHERE Kod=900"));
    QVERIFY(st.step());
    QStringList fields;
    QVector<QVariant> row;
    for (int i = 0; i < table.fields.size(); ++i) {
        fields << table.fields[i].name;
        // fromStore turns each stored value into the field's value; that row is the reference for
        // the texts.
        row << data::fromStore(table.fields[i], st.value(i));
    }
    const CardFields byName(fields);
    // The statement path writes into a vector already filled with a non-empty text, so any field
    // it fails to overwrite differs from the text taken from the values.
    std::vector<QString> fromValues, fromStatement(size_t(table.fields.size()), QStringLiteral("önceki"));
    byName.texts(row, fromValues);
    byName.texts(st, 0, fromStatement);  // over the texts of a card before
    for (int i = 0; i < table.fields.size(); ++i)
        QVERIFY2(fromStatement[size_t(i)] == fromValues[size_t(i)],
                 qPrintable(table.fields[i].name + ": " + fromStatement[size_t(i)] + " / " + fromValues[size_t(i)]));
}

// The quick writer is compared with vcardFromCard on 3000 random cards, each in both versions.
void TestInterchange::quickWriterSameBytes() {
    // cards of plain values with the odd ones mixed in: where the quick writer takes a card it
    // writes the bytes vcardFromCard writes, in 3.0 and 4.0, and gives back what it gives back;
    // the plain ones it does take
    const data::TableDef& table = data::mustfirmadata();
    // The first ten entries are the plain texts; the rest (blanks at an end, doubled blanks,
    // decomposed letters, no-break spaces, lone line ends, long lines) are the odd ones.
    const QStringList texts = {
        "", "", "Ayşe Kaya", "Ömer Faruk Çelikoğlu", "İSMAİL IŞIK", "ılgın", "Tek", "Çelik; Demir, Ltd.",
        "ters \\ bölü", "a,b;c", " Şule", "Şule ", "Ayşe  Kaya", QString::fromUtf8("Ays\u0327e"), "Ayşe\u00A0Kaya",
        "bir\r\nki", "satır\nsonu", "€ 5", QString("uzun ğüşiöç satır ").repeated(6), QString("x").repeated(74) + "ş",
        "Orvu Ltd.", "1", "0", "true"};
    const QStringList numbers = {"", "0312 111 22 33", "0532 444 55 66", "0312 111 22 33\r\n0532 444 55 66",
                                 "+90 532 111 22 33", "0(312)1112233", "tel:0216 333 44 55", "444 0 333",
                                 "0312 111 22 33\r\n", "0312 111 22 33\r\n\r\n0532 444 55 66", "dahili 12"};
    // the plain values come first in each list
    auto pool = [&](const QString& field) -> QPair<QStringList, int> {
        if (field == "Telefon" || field == "EvTelefon" || field == "Fax")
            return {numbers, 4};
        if (field == "PostaKodu" || field == "EvPostaKodu")
            return {{"", "06420", "34100", "6420", "0", "123456", "A12"}, 4};
        if (field == "Genel")
            return {{"", "www.ornek.com", "https://ornek.com", "ftp://x", "http://ornek.com", "HTTP://ornek.com"}, 4};
        if (field == "DogumT" || field.endsWith("Tarih"))
            return {{"", "1980-05-03", "3.5.1980", "1700-01-01", "2001-02-30"}, 2};
        if (field == "MF")
            return {{"", "M", "F", "I", "P", "G", "A", "B", "S", "Ç", "K", "X"}, 10};
        if (field == "KisiKurum")
            return {{"", "0", "1", "true"}, 2};
        if (field == "EMail")
            return {{"", "ayse@ornek.com", "Ayşe Kaya <ayse@ornek.com>"}, 3};
        if (field == "Ili" || field == "EvIl" || field == "Ilce" || field == "EvIlce")
            return {{"", "ANKARA", "Çankaya", "İSTANBUL"}, 4};
        return {texts, 10};
    };
    std::mt19937 rng(5);
    int taken = 0;
    for (int n = 0; n < 3000; ++n) {
        CardValues card;
        std::vector<QString> byPlace(size_t(table.fields.size()));
        // Odd-numbered cards draw only plain values; even ones draw from the whole list.
        const bool plainOnly = n % 2;
        for (int f = 0; f < table.fields.size(); ++f) {
            const QString& name = table.fields[f].name;
            // most fields empty, the card's usual ones mostly filled
            const bool usual = QStringList{"Isim", "Firma", "Telefon", "Adres", "Ili", "MF", "EMail", "Semt", "Ilce",
                                           "PostaKodu", "Hitap", "Kariyer"}
                                   .contains(name);
            // A usual field is skipped when the draw is 9 (one time in ten); any other field is
            // filled only when the draw is 0 (one time in ten).
            if (rng() % 10 >= (usual ? 9u : 1u))
                continue;
            const auto [values, plain] = pool(name);
            const QString v = values[int(rng() % unsigned(plainOnly ? plain : values.size()))];
            // An empty draw leaves the field out of both the map and the by-place vector, as an
            // empty column would be.
            if (!v.isEmpty()) {
                card[name] = v;
                byPlace[size_t(f)] = v;
            }
        }
        // a plain card has a name, and a province where it has a county
        for (const auto& [field, value, county] : {std::tuple<QString, QString, QString>{"Isim", "Ali Can", "Isim"},
                                                   {"Ili", "ANKARA", "Ilce"}, {"EvIl", "İZMİR", "EvIlce"}}) {
            const int f = table.fieldIndex(field);
            // For plain cards an empty Isim, Ili or EvIl gets the fixed value. The county lookup
            // defaults to "x", so an absent county also counts as non-empty; for Isim, the field
            // is its own county.
            if (plainOnly && byPlace[size_t(f)].isEmpty() && !card.value(county, "x").isEmpty()) {
                card[field] = value;
                byPlace[size_t(f)] = value;
            }
        }
        CardData d;
        d.values = card;
        // A UID appears on two cards in three and a revision on odd cards, so both writers are
        // also compared with these missing.
        d.uid = n % 3 ? QString("urn:uuid:%1").arg(n) : QString();
        d.rev = n % 2 ? QString("2025-11-30T08:15:00Z") : QString();
        for (int version : {3, 4}) {
            // The output starts non-empty, so the quick writer must append after it. When it
            // declines, it must leave it untouched, which is checked below.
            QByteArray quick = "önce";
            // what the writer worked out, as the sync's checks take it, is the full writer's too
            VCardWritten quickWritten, fullWritten;
            // fullWritten starts empty, so after the quick writer runs the prefilled entry must be
            // gone for the two to compare equal.
            quickWritten.exact << "önceki";
            if (!plainVcardFromCard(byPlace, d.uid, d.rev, version, quick, &quickWritten)) {
                QCOMPARE(quick, QByteArray("önce"));
                continue;
            }
            ++taken;
            // The prefix is removed by its UTF-8 byte length (5, as ö takes two bytes) before the
            // texts are compared.
            QCOMPARE(QString::fromUtf8(quick.mid(int(qstrlen("önce")))),
                     QString::fromUtf8(vcardFromCard(d, version, &fullWritten)));
            QCOMPARE(quickWritten.standard, fullWritten.standard);
            QCOMPARE(quickWritten.exact, fullWritten.exact);
        }
    }
    // Of 6000 attempts (3000 cards, two versions), more than 1500 must be taken, so the quick path
    // is actually exercised.
    QVERIFY2(taken > 1500, qPrintable(QString::number(taken)));
    // a plain card is taken
    std::vector<QString> plain(size_t(table.fields.size()));
    plain[size_t(table.fieldIndex("Isim"))] = "Ayşe Kaya";
    plain[size_t(table.fieldIndex("Telefon"))] = "0312 111 22 33\r\n0532 444 55 66";
    plain[size_t(table.fieldIndex("Ili"))] = "ANKARA";
    QByteArray out;
    QVERIFY(plainVcardFromCard(plain, QString(), QString(), 3, out));
    // so is one whose note has lines, its line breaks CR LF between them; a note the full
    // writer must also write as it is is left to it
    const int note = table.fieldIndex("Istihbarat");
    // Only notes whose lines are joined by single CR LF pairs, blank lines included, are taken. A
    // bare LF, a lone CR, a CR LF at either end, or a CR LF followed by LF is left to the full
    // writer.
    for (const auto& [text, taken] : {std::pair<QString, bool>{"bir\r\niki", true}, {"bir \r\n\r\n iki", true},
                                      {"bir\niki", false}, {"bir\r\n", false}, {"\r\nbir", false},
                                      {"bir\riki", false}, {"bir\r\n\niki", false}}) {
        plain[size_t(note)] = text;
        CardData d;
        for (int f = 0; f < table.fields.size(); ++f)
            if (!plain[size_t(f)].isEmpty())
                d.values[table.fields[f].name] = plain[size_t(f)];
        for (int version : {3, 4}) {
            out.clear();
            QCOMPARE(plainVcardFromCard(plain, QString(), QString(), version, out), taken);
            if (taken)
                QCOMPARE(out, vcardFromCard(d, version));
        }
    }
}

void TestInterchange::exportReadInPartsSameFile_data() {
    QTest::addColumn<bool>("vcard");
    QTest::addColumn<int>("version");
    QTest::newRow("vCard 3.0") << true << 3;
    QTest::newRow("vCard 4.0") << true << 4;
    QTest::newRow("CSV") << false << 0;
}

// The export reads its cards a part at a time, each part in the order the table keeps them;
// the file is the one a single read of the view in its order gives, written card by card the
// full way: over several parts, names that sort the Turkish way and tie, cards the filter leaves
// out, cards with other values and cards the quick writer does not take.
void TestInterchange::exportReadInPartsSameFile() {
    QFETCH(bool, vcard);
    QFETCH(int, version);
    testsupport::TempDb t;
    data::Connection& db = t.db().connection();
    const QStringList names = {"Ayşe Kaya", "AYŞE KAYA", "Ilgaz Öz", "İlker Işık", "ılgın Şen", "Çağla Uç",
                               "Cem Us", "Zeynep Ak", "Ömer Çelik", "Ali Can", "€ Şen", "Ay😀 Ak", "ĞŞ Üࠀ"};
    std::mt19937 rng(11);
    // More than two full parts of 8192, plus 300, so the export crosses part boundaries.
    const int cards = 2 * 8192 + 300;
    {
        data::Transaction tr(db);
        data::Statement add = db.prepare(
            "INSERT INTO Mustfirmadata (Isim, MF, Telefon, Ili, Istihbarat, KisiKurum, Firma, PostaKodu, Iskonto, Gizli) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // whole numbers as they are stored, odd ones among them: a post code's digits, a sign,
        // one too big for the field, a yes or no
        const QVariantList codes = {6420, 34100, 0, QVariant(), -7, QString("06420")};
        const QVariantList amounts = {QVariant(), 12, -350, 0, qint64(5000000000), QString("x")};
        const QVariantList flags = {QVariant(), 0, 1, 2};
        for (int i = 0; i < cards; ++i) {
            add.reset();
            // A random name from the list plus a number below 50 gives many exact ties, so the
            // order within equal sort keys is tested as well.
            add.bind(1, QString("%1 %2").arg(names[int(rng() % unsigned(names.size()))]).arg(rng() % 50));
            // About one card in four gets X, which the filter below leaves out.
            add.bind(2, QString(QChar("MFPX"[rng() % 4])));
            add.bind(3, rng() % 2 ? QVariant("0312 111 22 33\r\n0532 444 55 66") : QVariant());
            add.bind(4, "ANKARA");
            add.bind(5, rng() % 8 ? QVariant() : QVariant("bir\r\niki"));
            add.bind(6, rng() % 16 ? QVariant() : QVariant("1"));
            add.bind(7, rng() % 3 ? QVariant() : QVariant("Orvu Ltd."));
            add.bind(8, codes[int(rng() % unsigned(codes.size()))]);
            add.bind(9, amounts[int(rng() % unsigned(amounts.size()))]);
            add.bind(10, flags[int(rng() % unsigned(flags.size()))]);
            add.step();
        }
        data::Statement other = db.prepare("INSERT INTO KartDiger (Kod, Sira, Tur, Etiket, Deger) VALUES (?, ?, ?, ?, ?)");
        // Every 97th card from Kod 10 gets two other e-mail values, the first with a label and the
        // second without, so cards spanning several rows of the query occur.
        for (int kod = 10; kod < cards; kod += 97)
            for (int sira = 1; sira <= 2; ++sira) {
                other.reset();
                other.bind(1, kod);
                other.bind(2, sira);
                other.bind(3, data::kinds::email);
                other.bind(4, sira == 1 ? QVariant("iş") : QVariant());
                other.bind(5, QString("k%1-%2@ornek.com").arg(kod).arg(sira));
                other.step();
            }
        tr.commit();
    }
    data::Cursor c(t.db(), "Mustfirmadata");
    c.setIndexName("IndIsim");
    c.setFilter("MF<>'X'");
    c.open();
    QStringList fields;
    for (int i = 0; i < c.fieldCount(); ++i) fields << c.fieldName(i);

    // the view read in one pass, as the export once read it
    const int others = vcard ? 0 : mostOtherValues(db);
    QByteArray want = vcard ? QByteArray() : "\xEF\xBB\xBF" + csvLine(csvHeader(fields, others));
    const data::TableDef& table = c.table();
    const CardFields byName(fields);
    const ExportQuery q = exportQuery(c);
    // Column 0 is the row id, 1..n the fields, n+1 the UID, n+2 the revision and n+3..n+5 one
    // other value's kind, label and value. A card repeats over consecutive rows, one per other
    // value.
    data::Statement st = db.prepare(q.sql);
    for (int i = 0; i < q.binds.size(); ++i) st.bind(i + 1, q.binds[i]);
    const int n = table.fields.size();
    int read = 0;
    for (bool more = st.step(); more; ++read) {
        const qint64 rid = st.int64(0);
        QVector<QVariant> row(n);
        for (int i = 0; i < n; ++i) row[i] = data::fromStore(table.fields[i], st.value(1 + i));
        CardData d;
        d.uid = st.text(n + 1);
        d.rev = st.text(n + 2);
        // All rows with the same row id are consumed into one card. The loop stops on the first
        // row of the next card, which the outer loop then reads, or at the end.
        do {
            if (!st.isNull(n + 3))
                d.others.push_back({st.text(n + 3), st.text(n + 4), st.text(n + 5)});
            more = st.step();
        } while (more && st.int64(0) == rid);
        d.values = byName.values(row);
        want += vcard ? vcardFromCard(d, version) : csvLine(csvRow(row, d, others));
    }
    // With the filter, more than 12192 cards remain, so the export spans more than one part.
    QVERIFY(read > 8192 + 4000);

    const QString path = t.folder() + (vcard ? "/disari.vcf" : "/disari.csv");
    ExportOptions options;
    options.vcard = vcard;
    options.version = version;
    // exportFile returns how many cards it wrote, which must equal the single-pass count.
    QCOMPARE(exportFile(c, path, options), read);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray got = f.readAll();
    // The sizes are compared first, so a mismatch fails with two numbers before the long byte
    // comparison.
    QCOMPARE(got.size(), want.size());
    QVERIFY(got == want);
}

void TestInterchange::foldedAtOctets() {
    // a long line of two-byte letters is cut between letters, never inside one
    const QString line = "NOTE:" + QString("ğüşiöç").repeated(30);
    const QByteArray folded = foldLine(line);
    QString joined;
    for (const QByteArray& part : folded.split('\n')) {
        QVERIFY(part.size() <= 76);
        // The CR and the blank that starts each continuation are removed; every piece must then be
        // valid UTF-8 on its own, and the pieces joined must equal the line.
        QByteArray p = part;
        if (p.endsWith('\r'))
            p.chop(1);
        if (p.startsWith(' '))
            p.remove(0, 1);
        QVERIFY(isUtf8(p));
        joined += QString::fromUtf8(p);
    }
    QCOMPARE(joined, line);
}

// The inputs are the three fixtures, cards written by vCard writer, 40 seeded odd files of 12
// cards each, and the 4.0 fixture as UTF-16 LE with its byte-order mark.
void TestInterchange::quickAndGeneralReadingAgree_data() {
    QTest::addColumn<QByteArray>("bytes");
    for (const char* file : {"phone21.vcf", "vobject30.vcf", "v40.vcf"}) QTest::newRow(file) << fixture(file);
    // the cards of the tests above, as this program writes them
    QByteArray written;
    for (const CardValues& c : {CardValues{{"Isim", "Ömer Faruk Çelikoğlu"}, {"Firma", "Çelik; Demir, Ltd."},
                                           {"Istihbarat", QString("uzun bir not ").repeated(9) + "\r\nters \\ bölü"},
                                           {"Telefon", "0312 111 22 33\r\n0532 444 55 66"}, {"MF", "I"}},
                                CardValues{{"Isim", "Türk Telekom"}, {"Firma", "Türk Telekom"}, {"KisiKurum", "1"}}})
        for (int version : {3, 4}) written += vcardFromCard(c, version);
    QTest::newRow("written by the export") << written;
    for (unsigned seed = 1; seed <= 40; ++seed)
        QTest::newRow(qPrintable(QString("odd cards %1").arg(seed))) << oddCards(seed, 12);
    QStringEncoder utf16(QStringConverter::Utf16LE);
    QTest::newRow("UTF-16") << QByteArray("\xff\xfe") + QByteArray(utf16.encode(QString::fromUtf8(fixture("v40.vcf"))));
}

void TestInterchange::quickAndGeneralReadingAgree() {
    // the reader's quick ways for plain input give what its general ways give, in every part
    QFETCH(QByteArray, bytes);
    // Each input is read whole and in 5-byte pieces, with the quick ways on and off. quickReading
    // is set back to true after each, so later reads use the quick ways.
    for (int piece : {0, 5}) {
        quickReading = true;
        const QStringList quick = readingOf(bytes, piece);
        quickReading = false;
        const QStringList general = readingOf(bytes, piece);
        quickReading = true;
        QVERIFY(!quick.isEmpty());
        QCOMPARE(quick, general);
    }
    // and the texts alone, with no character set named
    for (const QByteArray& line : bytes.split('\n')) {
        bool quickOk = false, generalOk = false;
        const QString q = decodeCharset(line, QString(), &quickOk);
        quickReading = false;
        const QString g = decodeCharset(line, QString(), &generalOk);
        quickReading = true;
        QCOMPARE(q, g);
        QCOMPARE(quickOk, generalOk);
    }
}

void TestInterchange::charsets_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::newRow("UTF-8") << QByteArray("\xc4\xb0\xc4\x9f\x64\xc4\xb1r") << "UTF-8" << "İğdır" << true;
    QTest::newRow("Windows-1254") << QByteArray("\xdd\xf0\x64\xfdr \x80") << "windows-1254" << "İğdır €" << true;
    QTest::newRow("cp1254 name") << QByteArray("\xde\xfe") << "CP1254" << "Şş" << true;
    QTest::newRow("ISO-8859-9") << QByteArray("\xdd\xf0\x64\xfdr") << "ISO-8859-9" << "İğdır" << true;
    QTest::newRow("latin5 name") << QByteArray("\xd0\xf0") << "latin5" << "Ğğ" << true;
    QTest::newRow("no name, UTF-8") << QByteArray("\xc3\xbc") << "" << "ü" << true;
    QTest::newRow("no name, Turkish code page") << QByteArray("\xfc\xfe") << "" << "üş" << true;
    // Bytes that are not valid UTF-8 under a UTF-8 label are read as Windows-1254, and the result
    // still counts as good.
    QTest::newRow("declared UTF-8 but Windows-1254") << QByteArray("\xfd") << "utf-8" << "ı" << true;
    // A byte with no meaning in Windows-1254 is dropped from the text, and the decode reports
    // failure.
    QTest::newRow("byte undefined in Windows-1254 left out")
        << QByteArray("a\x81z") << "windows-1254" << "az" << false;
}

void TestInterchange::charsets() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, charset);
    QFETCH(QString, text);
    QFETCH(bool, ok);
    // The flag starts at the opposite of the expected value, so the call must set it in every
    // case.
    bool good = !ok;
    QCOMPARE(decodeCharset(bytes, charset, &good), text);
    QCOMPARE(good, ok);
}

void TestInterchange::duplicates_data() {
    QTest::addColumn<QString>("nameThere");
    QTest::addColumn<QStringList>("phonesThere");
    QTest::addColumn<QString>("mailThere");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("phones");
    QTest::addColumn<QString>("mail");
    QTest::addColumn<bool>("same");
    const QStringList none;
    const QString noMail;
    QTest::newRow("Turkish case: İ/i and I/ı") << "İSMAİL IŞIK" << none << noMail << "ismail ışık" << none << noMail << true;
    QTest::newRow("dotless and dotted i differ") << "Ismail" << none << noMail << "İsmail" << none << noMail << false;
    QTest::newRow("blanks folded") << "  Ayşe   Öztürk " << none << noMail << "Ayşe Öztürk" << none << noMail << true;
    QTest::newRow("other name") << "Ayşe Öztürk" << none << noMail << "Ayşe Öztürkoğlu" << none << noMail << false;
    // Both numbers fold to the same ten digits, 5321112233, and the names match under Turkish case
    // rules, so the cards are the same.
    QTest::newRow("+90 and 0 and blanks") << "Ali Kaya" << QStringList{"+90 532 111 22 33"} << noMail
                                          << "ali kaya" << QStringList{"0 (532) 111-22-33"} << noMail << true;
    QTest::newRow("0090 prefix") << "Ali Kaya" << QStringList{"0090 532 1112233"} << noMail << "Ali Kaya"
                                 << QStringList{"5321112233"} << noMail << true;
    QTest::newRow("one shared number among several lines")
        << "Ali Kaya" << QStringList{"0312 111 22 33\r\n0532 111 22 33"} << noMail << "Ali Kaya"
        << QStringList{"", "", "+90.532.111.22.33"} << noMail << true;
    QTest::newRow("numbers differ") << "Ali Kaya" << QStringList{"0532 111 22 33"} << noMail << "Ali Kaya"
                                    << QStringList{"0532 111 22 34"} << noMail << false;
    QTest::newRow("number only on one side") << "Ali Kaya" << none << noMail << "Ali Kaya"
                                             << QStringList{"0532 111 22 33"} << noMail << false;
    QTest::newRow("extension after / is not the number")
        << "Ali Kaya" << QStringList{"0312 111 22 33 / 145"} << noMail << "Ali Kaya"
        << QStringList{"03121112233"} << noMail << true;
    // Numbers this short are not counted, so both sides have no numbers and the matching names
    // decide.
    QTest::newRow("short numbers are no numbers") << "Ali Kaya" << QStringList{"112"} << noMail << "Ali Kaya"
                                                  << QStringList{"112 "} << noMail << true;
    QTest::newRow("same number, other name") << "Ali Kaya" << QStringList{"0532 111 22 33"} << noMail
                                             << "Veli Kaya" << QStringList{"0532 111 22 33"} << noMail << false;
    QTest::newRow("empty name never matches") << "" << none << noMail << " " << none << noMail << false;
    QTest::newRow("one name, other e-mails: other people")
        << "Mehmet Yılmaz" << none << "mehmet@birinci.com.tr" << "Mehmet Yılmaz" << none
        << "myilmaz@ikinci.com.tr" << false;
    QTest::newRow("shared e-mail, any case")
        << "Mehmet Yılmaz" << none << "Mehmet@Birinci.com.tr" << "MEHMET YILMAZ"
        << QStringList{"0532 111 22 33"} << "mehmet@birinci.com.tr" << true;
    // Both sides have e-mails and they differ, which keeps the cards apart even with a shared
    // number and name.
    QTest::newRow("one switchboard, two colleagues with e-mails")
        << "Mehmet Yılmaz" << QStringList{"0212 444 00 00"} << "mehmet@firma.com.tr" << "Mehmet Yılmaz"
        << QStringList{"0212 444 00 00"} << "m.yilmaz@firma.com.tr" << false;
    QTest::newRow("shared number, e-mail on one side")
        << "Mehmet Yılmaz" << QStringList{"0212 444 00 00"} << noMail << "Mehmet Yılmaz"
        << QStringList{"0212 444 00 00"} << "mehmet@firma.com.tr" << true;
    QTest::newRow("e-mail on one side, nothing on the other")
        << "Mehmet Yılmaz" << none << "mehmet@firma.com.tr" << "Mehmet Yılmaz" << none << noMail << false;
    QTest::newRow("an e-mail-only card named by its address")
        << "ayse@ornek.com.tr" << none << "ayse@ornek.com.tr" << "ayse@ornek.com.tr" << none
        << "AYSE@ornek.com.tr" << true;
}

void TestInterchange::duplicates() {
    QFETCH(QString, nameThere);
    QFETCH(QStringList, phonesThere);
    QFETCH(QString, mailThere);
    QFETCH(QString, name);
    QFETCH(QStringList, phones);
    QFETCH(QString, mail);
    QFETCH(bool, same);
    DuplicateIndex index;
    // Card 42 is keyed by the first three columns, and the lookup returns 42 only when the second
    // three give a matching key, else 0.
    index.add(42, DuplicateIndex::keyOf(nameThere, phonesThere, {mailThere}));
    QCOMPARE(index.find(DuplicateIndex::keyOf(name, phones, {mail})), same ? 42 : 0);
}

void TestInterchange::duplicateIndexEarliestCard() {
    DuplicateIndex index;
    index.add(10, "Ali Kaya", {"0532 111 22 33"});
    index.add(11, "Ali Kaya", {"0532 999 99 99"});
    index.add(12, "Ali Kaya", {});
    index.add(13, "Ali Kaya", {"0532 999 99 99"});
    index.add(14, "Ali Kaya", {});
    // Cards 11 and 13 share the number; the earlier, 11, is returned.
    QCOMPARE(index.find("ALİ KAYA", {"0532 999 99 99"}), 11);
    // A number no card has gives 0, even though cards without numbers exist under the same name.
    QCOMPARE(index.find("Ali Kaya", {"0532 000 00 00"}), 0);
    QCOMPARE(index.find("Ali Kaya", {}), 12);  // the earliest card without numbers
    // Multi-line entries are split, the +90 or 0 prefixes removed to ten digits, and "12", being
    // too short, is dropped.
    QCOMPARE(foldNumbers({"+90 (532) 111 22 33\n0 312 444 55 66", "12"}),
             (QSet<QString>{"5321112233", "3124445566"}));
}

// A card as "Kod|Isim|Firma|phones, ; between|EMail|UID"
static CardKeys cardOf(const QString& spec) {
    // Missing parts read as empty. An empty phone part gives a list with one empty string, and the
    // mail list always has one entry.
    const QStringList p = spec.split(QLatin1Char('|'));
    CardKeys c;
    c.kod = p.value(0).toInt();
    c.isim = p.value(1);
    c.firma = p.value(2);
    c.phones = p.value(3).split(QLatin1Char(';'));
    c.mails = {p.value(4)};
    c.uid = p.value(5);
    return c;
}

void TestInterchange::similarPairs_data() {
    QTest::addColumn<QStringList>("cards");
    QTest::addColumn<QString>("pairs");  // "first-second" separated by blanks
    QTest::newRow("same name and number, written otherwise")
        << QStringList{"10|Ali Kaya||0532 111 22 33||", "11|ALİ  KAYA||+90 532 111 22 33||"}
        << "10-11";
    QTest::newRow("no pair among strangers")
        << QStringList{"10|Ali Kaya||0532 111 22 33||", "11|Veli Kaya||0532 111 22 33||",
                       "12|Ali Kaya||0532 111 22 34||"}
        << "";
    // Each later card is paired with the first card it matches, so the third pairs with 10, not
    // with 11.
    QTest::newRow("three alike pair with the first")
        << QStringList{"10|Ali Kaya||0532 111 22 33||", "11|Ali Kaya||0532 111 22 33||",
                       "12|ali kaya||0 532 111 2233||"}
        << "10-11 10-12";
    // Card 9 matches 7 by e-mail and 12 by phone, but 7 and 12 share nothing, so the chain gives
    // two pairs and no 7-12.
    QTest::newRow("a chain: each card with the one it matches")
        << QStringList{"7|Ayşe Öztürk|||a@ornek.com.tr|", "9|ayşe öztürk||0312 444 55 66|A@ORNEK.com.tr|",
                       "12|Ayşe Öztürk||0312 444 55 66||"}
        << "7-9 9-12";
    // Pairs are listed in card order: 10-12 comes before 11-13.
    QTest::newRow("two groups interleaved")
        << QStringList{"10|Ali Kaya||||", "11|Veli Kaya||||", "12|Ali Kaya||||", "13|Veli Kaya||||"}
        << "10-12 11-13";
    QTest::newRow("colleagues behind one number stay apart")
        << QStringList{"10|Mehmet Yılmaz||0212 444 00 00|mehmet@firma.com.tr|",
                       "11|Mehmet Yılmaz||0212 444 00 00|m.yilmaz@firma.com.tr|"}
        << "";
    QTest::newRow("a firm's card by its firm name")
        << QStringList{"10||Kaya İnşaat Ltd.|0312 111 22 33||", "11| |KAYA İNŞAAT LTD.|0312 111 22 33||"}
        << "10-11";
    QTest::newRow("a name beside a firm is not the firm")
        << QStringList{"10||Kaya İnşaat|0312 111 22 33||", "11|Ali Kaya|Kaya İnşaat|0312 111 22 33||"}
        << "";
    QTest::newRow("the same UID whatever the name")
        << QStringList{"10|Ali Kaya||||4b1c-77", "11|A. Kaya||0532 000 00 00||4b1c-77"} << "10-11";
    QTest::newRow("cards without a name pair with nothing")
        << QStringList{"10|||0532 111 22 33||", "11| | |0532 111 22 33||"} << "";
}

void TestInterchange::similarPairs() {
    QFETCH(QStringList, cards);
    QFETCH(QString, pairs);
    QVector<CardKeys> in;
    for (const QString& c : cards) in << cardOf(c);
    QStringList found;
    for (const SimilarPair& p : interchange::similarPairs(in))
        found << QStringLiteral("%1-%2").arg(p.first).arg(p.second);
    QCOMPARE(found.join(QLatin1Char(' ')), pairs);
}

void TestInterchange::similarCardsLeaveProtectedRowsOut() {
    testsupport::TempDb t;
    data::Connection& c = t.db().connection();
    // look-alikes of the reserved rows and of the producer's card, and one real pair
    data::Statement producer = c.prepare("SELECT Isim, Telefon FROM Mustfirmadata WHERE Kod = 5");
    QVERIFY(producer.step());
    const QString producerName = producer.text(0), producerPhone = producer.text(1);
    data::Statement add = c.prepare(
        "INSERT INTO Mustfirmadata (Kod, Isim, MF, Telefon, CariAldiToplam, CariVerdiToplam, Gizli) "
        "VALUES (?, ?, ?, ?, 0, 0, 0)");
    const QVariantList rows[] = {{40, "Yazar Kasa", "M", ""},
                                 {41, producerName, "F", producerPhone},
                                 {42, "Kasa", "K", ""},
                                 {43, "Kasa", "M", ""},
                                 {44, "Kasa", "", ""},
                                 {50, "Zehra Ünal", "M", "0532 123 45 67"},
                                 {51, "ZEHRA ÜNAL", "F", "0532 1234567"}};
    for (const QVariantList& r : rows) {
        add.reset();
        for (int i = 0; i < r.size(); ++i) add.bind(i + 1, r[i]);
        add.exec();
    }
    QStringList found;
    for (const SimilarCardPair& p : findSimilarCards(c))
        found << QStringLiteral("%1 %2 - %3 %4").arg(p.firstKod).arg(p.firstIsim).arg(p.secondKod).arg(p.secondIsim);
    // Rows 40, 41 and 42 give no pair. Rows 43 and 44, both named "Kasa" under categories M and
    // none, pair, and so do the two spellings of the same person.
    QCOMPARE(found, (QStringList{"43 Kasa - 44 Kasa", "50 Zehra Ünal - 51 ZEHRA ÜNAL"}));
}

void TestInterchange::csvHeaders_data() {
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<CardValues>("expected");
    QTest::addColumn<QStringList>("ignored");
    const QStringList own{"Kod", "Isim", "Firma", "Telefon", "EvTelefon", "MF"};
    QTest::newRow("web-mail, English")
        << QStringList{"Name", "Given Name", "Additional Name", "Family Name", "Name Prefix", "Birthday",
                       "Notes", "Group Membership", "E-mail 1 - Type", "E-mail 1 - Value", "Phone 1 - Type",
                       "Phone 1 - Value", "Phone 2 - Type", "Phone 2 - Value", "Phone 3 - Type", "Phone 3 - Value",
                       "Address 1 - Type", "Address 1 - Street", "Address 1 - City", "Address 1 - Region",
                       "Address 1 - Postal Code", "Organization 1 - Name", "Organization 1 - Title",
                       "Website 1 - Value", "Nickname"}
        << QStringList{"", "Şule", "Nur", "Çınar", "Dr.", "1975-03-09", "Not", "Müşteriler ::: * myContacts",
                       "* Work", "sule@example.com", "Mobile", "+90 532 111 22 33 ::: 0532 111 22 44", "Home",
                       "0312 222 33 44", "Work Fax", "0312 111 22 35", "Home", "Lale Sok. 3", "Çankaya", "Ankara",
                       "06690", "Çınar Ltd.", "Müdür", "http://www.cinar.com.tr", "Şulecik"}
        << CardValues{{"Isim", "Şule Nur Çınar"}, {"Hitap", "Dr."}, {"DogumT", "1975-03-09"},
                      {"Istihbarat", "Not"}, {"MF", "M"}, {"EMail", "sule@example.com"},
                      {"Telefon", "0532 111 22 33\r\n0532 111 22 44"}, {"EvTelefon", "0312 222 33 44"},
                      {"Fax", "0312 111 22 35"}, {"EvAdres", "Lale Sok. 3"}, {"EvIlce", "Çankaya"},
                      {"EvIl", "Ankara"}, {"EvPostaKodu", "06690"}, {"Firma", "Çınar Ltd."},
                      {"Kariyer", "Müdür"}, {"Genel", "www.cinar.com.tr"}}
        << QStringList{"E-mail 1 - Type"};
    QTest::newRow("web-mail, Turkish")
        << QStringList{"Ad", "Soyadı", "Telefon 1 - Tür", "Telefon 1 - Değer", "E-posta 1 - Değer",
                       "Kuruluş 1 - Adı", "Adres 1 - Tür", "Adres 1 - Sokak", "Adres 1 - Şehir"}
        << QStringList{"İlker", "Ağaoğlu", "İş", "0216 111 22 33", "ilker@example.com", "Ağaoğlu Yapı",
                       "İş", "Bağdat Cad. 1", "Kadıköy"}
        << CardValues{{"Isim", "İlker Ağaoğlu"}, {"Telefon", "0216 111 22 33"}, {"EMail", "ilker@example.com"},
                      {"Firma", "Ağaoğlu Yapı"}, {"Adres", "Bağdat Cad. 1"}, {"Ili", "Kadıköy"}}
        << QStringList{};
    // "5/3/1980" is read month first, as 1980-05-03, and the first word of the ";" separated
    // categories gives P.
    QTest::newRow("desktop-mail, English")
        << QStringList{"Title", "First Name", "Middle Name", "Last Name", "Company", "Job Title",
                       "Business Street", "Business City", "Business State", "Business Postal Code",
                       "Business Phone", "Business Fax", "Home Phone", "Mobile Phone", "E-mail Address",
                       "Birthday", "Notes", "Categories", "Web Page", "Spouse"}
        << QStringList{"Bay", "Mehmet", "", "Öğüt", "Öğüt A.Ş.", "Satış Müdürü", "İstiklal Cad. 5", "Beyoğlu",
                       "İstanbul", "34430", "0212 111 22 33", "0212 111 22 34", "0212 999 88 77",
                       "0533 111 22 33", "mehmet@ogut.com.tr", "5/3/1980", "", "Personel;Arkadaş",
                       "ogut.com.tr", "Zeynep"}
        << CardValues{{"Hitap", "Bay"}, {"Isim", "Mehmet Öğüt"}, {"Firma", "Öğüt A.Ş."},
                      {"Kariyer", "Satış Müdürü"}, {"Adres", "İstiklal Cad. 5"}, {"Ilce", "Beyoğlu"},
                      {"Ili", "İstanbul"}, {"PostaKodu", "34430"},
                      {"Telefon", "0212 111 22 33\r\n0533 111 22 33"}, {"Fax", "0212 111 22 34"},
                      {"EvTelefon", "0212 999 88 77"}, {"EMail", "mehmet@ogut.com.tr"},
                      {"DogumT", "1980-05-03"}, {"MF", "P"}, {"Genel", "ogut.com.tr"}, {"Esi", "Zeynep"}}
        << QStringList{};
    // The separate year, month and day columns are joined into one birth date.
    QTest::newRow("desktop-mail address book in full")
        << QStringList{"First Name", "Last Name", "Display Name", "Nickname", "Primary Email", "Secondary Email",
                       "Work Phone", "Home Phone", "Fax Number", "Mobile Number", "Work Address", "Work City",
                       "Work State", "Work ZipCode", "Work Country", "Job Title", "Department", "Organization",
                       "Web Page 1", "Birth Year", "Birth Month", "Birth Day", "Notes", "Custom 1"}
        << QStringList{"Elif", "Şahin", "Elif Şahin", "Eli", "elif@sahin.example", "elif@ev.example",
                       "0232 444 55 66", "", "0232 444 55 67", "0532 444 55 66", "Kordon 1", "Konak", "İzmir",
                       "35210", "Türkiye", "Avukat", "Hukuk", "Şahin Hukuk", "sahin.example", "1981", "4", "12",
                       "", "Kan grubu A"}
        << CardValues{{"Isim", "Elif Şahin"}, {"EMail", "elif@sahin.example"},
                      {"Telefon", "0232 444 55 66\r\n0532 444 55 66"}, {"Fax", "0232 444 55 67"},
                      {"Adres", "Kordon 1"}, {"Ilce", "Konak"}, {"Ili", "İzmir"}, {"PostaKodu", "35210"},
                      {"Kariyer", "Avukat"}, {"Firma", "Şahin Hukuk"}, {"Genel", "sahin.example"},
                      {"DogumT", "1981-04-12"}}
        << QStringList{};
    QTest::newRow("a Turkish spreadsheet's words")
        << QStringList{"Sıra", "Adı", "Soyadı", "Cep Tel", "Telefon 2", "İl", "E-posta", "Notlar"}
        << QStringList{"1", "Kemal", "Arı", "0533 222 11 00", "0312 222 11 00", "Ankara", "kemal@ari.example", "Eski müşteri"}
        << CardValues{{"Isim", "Kemal Arı"}, {"Telefon", "0533 222 11 00\r\n0312 222 11 00"}, {"Ili", "Ankara"},
                      {"EMail", "kemal@ari.example"}, {"Istihbarat", "Eski müşteri"}}
        << QStringList{"Sıra"};
    // With no name columns filled, the firm becomes the name and the card is marked as an
    // institution.
    QTest::newRow("desktop-mail, Turkish: firm only is an institution")
        << QStringList{"Ad", "İkinci Ad", "Soyadı", "Şirket", "İş Telefonu", "Ev Telefonu", "İş Faksı",
                       "Cep Telefonu", "E-posta Adresi", "Doğum Günü", "Notlar", "Kategoriler"}
        << QStringList{"", "", "", "Güneş Ltd.", "0232 111 22 33", "", "0232 111 22 34", "", "", "", "", "Firmalar"}
        << CardValues{{"Isim", "Güneş Ltd."}, {"Firma", "Güneş Ltd."}, {"KisiKurum", "1"},
                      {"Telefon", "0232 111 22 33"}, {"Fax", "0232 111 22 34"}, {"MF", "F"}}
        << QStringList{};
    // Names matching the own field list in any case map to those fields, and their values are kept
    // as written, doubled blank included.
    QTest::newRow("our own field names, any case, kept as written")
        << QStringList{"kod", "ISIM", "Firma", "Telefon", "MF"}
        << QStringList{"12", "Ali  Kaya", "", "0312 111\r\n0532 222", "B"}
        << CardValues{{"Kod", "12"}, {"Isim", "Ali  Kaya"}, {"Telefon", "0312 111\r\n0532 222"}, {"MF", "B"}}
        << QStringList{};
    QTest::newRow("our own field names as a Turkish hand writes them")
        << QStringList{"İsim", "FİRMA", "Ev Telefon", "mf"}
        << QStringList{"Şule Çınar", "Çınar Ltd", "0312 111 22 33", "M"}
        << CardValues{{"Isim", "Şule Çınar"}, {"Firma", "Çınar Ltd"}, {"EvTelefon", "0312 111 22 33"}, {"MF", "M"}}
        << QStringList{};
}

void TestInterchange::csvHeaders() {
    QFETCH(QStringList, header);
    QFETCH(QStringList, row);
    QFETCH(CardValues, expected);
    QFETCH(QStringList, ignored);
    // The second list is the program's own field names that a header may match directly.
    const CsvHeaderMap map(header, {"Kod", "Isim", "Firma", "Telefon", "EvTelefon", "MF", "Fax", "Hitap"});
    QVERIFY(map.usable());
    QCOMPARE(map.ignored(), ignored);
    CardValues got = map.card(row);
    // Columns present but empty are removed, so only filled fields are compared.
    for (auto it = got.begin(); it != got.end();)
        it = it.value().isEmpty() ? got.erase(it) : std::next(it);
    QCOMPARE(got, expected);
}

void TestInterchange::categories() {
    QCOMPARE(categoryCode("MÜŞTERİLER"), QString("M"));
    QCOMPARE(categoryCode("ithalatçı"), QString("I"));
    QCOMPARE(categoryCode("Bankalar"), QString("B"));
    QCOMPARE(categoryCode("Kara liste"), QString());
    QCOMPARE(categoryWord("K"), QString());  // reserved codes have no word
    // Each of these eight codes has a word that maps back to it.
    for (const char* code : {"A", "B", "F", "G", "M", "P", "S", "I"})
        QCOMPARE(categoryCode(categoryWord(code)), QString(code));
    // a card's list of categories: the first word that is one of ours, between "," ";" ":::"
    const QList<QPair<QByteArray, QString>> lists = {
        {"Kara liste,Müşteri", "M"}, {"* myContacts:::Bankalar", "B"}, {"Aile::Personel;Firma", "F"},
        {",,; Gelir ,", "G"},        {"Aile", ""},                     {"Aile::::Akraba", ""}};
    for (const auto& l : lists)
        QCOMPARE(cardFromVCard(readVCards("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ali\r\nCATEGORIES:" + l.first +
                                          "\r\nEND:VCARD\r\n")
                                   .first())
                     .value("MF"),
                 l.second);
    // A header with no known column is not usable, and every one of its columns is ignored.
    const CsvHeaderMap none({"Renk", "Boy"}, {"Isim"});
    QVERIFY(!none.usable());
    QCOMPARE(none.ignored(), (QStringList{"Renk", "Boy"}));
}

void TestInterchange::postCodeGoesOutWithFiveDigits() {
    // Stored values are turned to texts: the integer 6420 gets its leading zero, and 0 stays "0".
    const CardValues v = cardValues({"Isim", "Adres", "PostaKodu", "Ilce", "EvPostaKodu"},
                                    {QVariant("Ali Kaya"), QVariant("Kızılay"), QVariant(6420),
                                     QVariant("Çankaya"), QVariant(0)});
    QCOMPARE(v.value("PostaKodu"), QString("06420"));
    QCOMPARE(v.value("EvPostaKodu"), QString("0"));  // no post code: none is written
    const QByteArray card = vcardFromCard(v);
    // The five-digit code appears as an address component and reads back unchanged.
    QVERIFY2(card.contains(";06420;"), card.constData());
    QCOMPARE(cardFromVCard(readVCards(card).first()).value("PostaKodu"), QString("06420"));
}

void TestInterchange::turkishNumbers_data() {
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("stored");
    QTest::newRow("+90") << "+90 216 333 44 55" << "0216 333 44 55";
    QTest::newRow("0090") << "0090 216 3334455" << "0216 333 44 55";
    QTest::newRow("area code in brackets") << "(0216) 333 44 55" << "0216 333 44 55";
    QTest::newRow("dashes") << "0216-333-4455" << "0216 333 44 55";
    QTest::newRow("no trunk zero") << "532 111 22 33" << "0532 111 22 33";
    // 90 followed by ten digits is taken as the country code and rewritten with the trunk zero.
    QTest::newRow("90 and ten digits") << "905321112233" << "0532 111 22 33";
    QTest::newRow("foreign keeps its + form") << "+44 20 7946 0958" << "+44 20 7946 0958";
    QTest::newRow("foreign 00 as written") << "0049 30 1234567" << "0049 30 1234567";
    QTest::newRow("an extension as written") << "0312 111 22 33 / 145" << "0312 111 22 33 / 145";
    QTest::newRow("a short number as written") << "444 0 333" << "444 0 333";
    QTest::newRow("already written so") << "0532 111 22 33" << "0532 111 22 33";
    // A number already in the spaced form is kept, even when a 1 follows the 0.
    QTest::newRow("written so, a 1 after the 0") << "0132 111 22 33" << "0132 111 22 33";
    QTest::newRow("written so, a blank after") << "0532 111 22 33 " << "0532 111 22 33";
}

void TestInterchange::turkishNumbers() {
    QFETCH(QString, written);
    QFETCH(QString, stored);
    QCOMPARE(turkishNumber(written), stored);
}

// No widgets are needed, so the test runs with a non-GUI application object.
QTEST_GUILESS_MAIN(TestInterchange)
#include "test_interchange.moc"
