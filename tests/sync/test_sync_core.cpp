// The sync's parts that need no server: the settings file and its checks, the vCard of a card
// and back, the REV times, the multistatus reader and the delete guard.

#include "sync/davclient.h"
#include "sync/engine.h"
#include "sync/mapping.h"
#include "sync/settings.h"

#include "interchange/cardmap.h"
#include "interchange/vcard.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using interchange::CardValues;

// A QtTest suite run without a GUI; each private slot is a test, and each slot ending in _data
// fills the table of rows its test runs with, read there through QFETCH.
class TestSyncCore : public QObject {
    Q_OBJECT

private slots:
    void settingsChecks_data();
    void settingsChecks();
    void settingsFileMode_data();
    void settingsFileMode();
    void settingsWrittenForOwnerOnly();
    void cardRoundTrip_data();
    void cardRoundTrip();
    void checksAreOfWhatTheCommonPropertiesGive_data();
    void checksAreOfWhatTheCommonPropertiesGive();
    void phoneEditWinsOverExactValue_data();
    void phoneEditWinsOverExactValue();
    void revTimes_data();
    void revTimes();
    void multistatus();
    void multistatusReadAlike_data();
    void multistatusReadAlike();
    void hrefForms_data();
    void hrefForms();
    void deleteGuard_data();
    void deleteGuard();
};

void TestSyncCore::settingsChecks_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("problem");  // a word of the refusal, or empty
    QTest::addColumn<bool>("unencrypted");
    // The password is quoted with blanks on both sides, so the passing rows can check that the
    // quotes keep them.
    const QByteArray login = "User=ayse\nPass=\"  şifre  \"\n";
    QTest::newRow("https") << "URL=https://dav.ornek.com.tr/ayse/rehber/\n" + login << "" << false;
    QTest::newRow("http to this machine by name") << "url = http://localhost:5232/a/b/\n" + login << "" << false;
    QTest::newRow("http to a loopback address") << "URL=http://127.0.0.5:5232/a/b/\n" + login << "" << false;
    QTest::newRow("http to IPv6 loopback") << "URL=http://[::1]:5232/a/b/\n" + login << "" << false;
    // Plain http to a host that is not loopback is refused with a message naming Insecure=yes, and
    // counts as unencrypted both here and in the next row.
    QTest::newRow("http to another machine refused")
        << "URL=http://192.0.2.10/a/\n" + login << "Insecure=yes" << true;
    QTest::newRow("http to another machine with Insecure=yes")
        << "URL=http://dav.ornek.com.tr/a/\nInsecure=yes\n" + login << "" << true;
    QTest::newRow("no URL") << login << "URL" << false;
    QTest::newRow("not a server address") << "URL=ftp://x/y\n" + login << "sunucu adresi değil" << false;
    QTest::newRow("no password") << QByteArray("URL=https://x/y/\nUser=ayse\n") << "Pass" << false;
    QTest::newRow("unreadable CAFile")
        << "URL=https://x/y/\nCAFile=/yok/sertifika.pem\n" + login << "Sertifika" << false;
}

void TestSyncCore::settingsChecks() {
    QFETCH(QByteArray, file);
    QFETCH(QString, problem);
    QFETCH(bool, unencrypted);
    // The text is parsed without a file, so only settingsProblem judges it; file permissions are
    // tested in settingsFileMode.
    const cardsync::Settings s = cardsync::parseSettings(file);
    const QString got = cardsync::settingsProblem(s);
    if (problem.isEmpty()) {
        QCOMPARE(got, QString());
        QCOMPARE(s.pass, QStringLiteral("  şifre  "));  // quotes keep the blanks
    } else {
        QVERIFY2(got.contains(problem), qPrintable(got));
    }
    // unencrypted is checked for every row, refused or not, so the refused http row must still
    // report true.
    QCOMPARE(cardsync::unencrypted(s), unencrypted);
}

void TestSyncCore::settingsFileMode_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("refused");
    // Modes are octal; in these rows group read, world read and world write each cause a refusal.
    QTest::newRow("owner only") << 0600 << false;
    QTest::newRow("group may read") << 0640 << true;
    QTest::newRow("everyone may read") << 0644 << true;
    QTest::newRow("others may write") << 0602 << true;
}

void TestSyncCore::settingsFileMode() {
    QFETCH(int, mode);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("carddav.ini"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("URL=https://x/y/\nUser=ayse\nPass=p\n");
    f.close();
    ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
    const cardsync::SettingsRead r = cardsync::readSettings(path);
    QCOMPARE(r.exists, true);
    QCOMPARE(!r.refusal.isEmpty(), refused);
    if (refused) {
        QVERIFY(r.refusal.contains(QStringLiteral("chmod 600")));
        QCOMPARE(r.settings.pass, QString());  // the password is not even read
    } else {
        QCOMPARE(r.settings.pass, QStringLiteral("p"));
    }
    // A missing file is reported through exists being false.
    QVERIFY(!cardsync::readSettings(dir.filePath(QStringLiteral("yok.ini"))).exists);
}

void TestSyncCore::settingsWrittenForOwnerOnly() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tizgen/carddav.ini"));
    cardsync::Settings s;
    s.url = QStringLiteral("https://dav.ornek.com.tr/ayse/rehber/");
    s.user = QStringLiteral("ayşe");
    // The password has blanks at both ends and double quotes inside, so the written file must keep
    // both through a read.
    s.pass = QStringLiteral(" \"tırnaklı\" şifre ");
    s.caFile = QStringLiteral("/etc/ssl/certs/ca-certificates.crt");
    s.insecure = true;
    QCOMPARE(cardsync::writeSettings(path, s), QString());
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The file must come out with mode 0600, the one mode settingsFileMode shows readSettings
    // accepts.
    QCOMPARE(int(st.st_mode & 0777), 0600);
    const cardsync::SettingsRead r = cardsync::readSettings(path);
    QCOMPARE(r.refusal, QString());
    QCOMPARE(r.settings.url, s.url);
    QCOMPARE(r.settings.user, s.user);
    QCOMPARE(r.settings.pass, s.pass);
    QCOMPARE(r.settings.caFile, s.caFile);
    QCOMPARE(r.settings.insecure, true);
}

void TestSyncCore::cardRoundTrip_data() {
    // Each row is a card's fields by name; the test writes it as a vCard and expects exactly these
    // values back.
    QTest::addColumn<CardValues>("card");
    QTest::newRow("a person as the common properties carry it")
        << CardValues{{"Isim", "Ahmet Yılmaz"}, {"Telefon", "0312 418 27 65"}, {"MF", "M"}};
    // Double and trailing blanks, a postal code with a leading zero, a semicolon and CR LF in the
    // address, and an MF of Ç all have to survive the trip.
    QTest::newRow("values the common properties lose or change")
        << CardValues{{"Isim", "Ayşe Nur  Kaya "},
                      {"PostaKodu", "06420"},
                      {"Hitap", "Sayın"},
                      {"KisiKurum", "0"},
                      {"Gizli", "1"},
                      {"CariAldiToplam", "12.5"},
                      {"Adres", "Atatürk Bulvarı; No: 1\r\nKat 4, Daire 2"},
                      {"Genel", "http://www.orvu.com.tr"},
                      {"HüviyetCinsi", "Nüfus cüzdanı"},
                      {"MF", "Ç"}};
    QTest::newRow("an institution named by its firm")
        << CardValues{{"Isim", "Orvu Bilgisayar"}, {"Firma", "Orvu Bilgisayar"}, {"KisiKurum", "1"},
                      {"Fax", "0312 418 27 67"}};
}

void TestSyncCore::cardRoundTrip() {
    QFETCH(CardValues, card);
    cardsync::CardDoc d;
    d.values = card;
    // Kod goes only into d.values while the comparison is with card, so the round trip must drop
    // it.
    d.values[QStringLiteral("Kod")] = QStringLiteral("17");  // the desk's own number stays home
    // The UID holds ';' and ',', which vCard text escapes, so its return checks the escaping both
    // ways.
    d.uid = QStringLiteral("6b0c2f0e-uid;with,signs");
    d.rev = QDateTime(QDate(2026, 12, 12), QTime(10, 15, 30), Qt::UTC);
    bool ok = false;
    const QByteArray vcard = cardsync::toVCard(d);
    // a conflict's copy shows its category on a phone too
    QCOMPARE(vcard.contains("CATEGORIES:Çakışma"), card.value(QStringLiteral("MF")) == QStringLiteral("Ç"));
    // fromVCard reports success through ok; values must equal card, and uid and rev must match
    // exactly, down to the second in UTC.
    const cardsync::CardDoc back = cardsync::fromVCard(vcard, &ok);
    QVERIFY(ok);
    QCOMPARE(back.values, card);
    QCOMPARE(back.uid, d.uid);
    QCOMPARE(back.rev, d.rev);
}

void TestSyncCore::checksAreOfWhatTheCommonPropertiesGive_data() {
    QTest::addColumn<CardValues>("card");
    QTest::addColumn<data::OtherValues>("others");
    // verbatim builds an OtherValue of the vcard kind with a whole property line as its third
    // member.
    const auto verbatim = [](const char* line) {
        return data::OtherValue{QString::fromLatin1(data::kinds::vcard), QString(), QString::fromUtf8(line)};
    };
    QTest::newRow("blanks inside and around the name")
        << CardValues{{"Isim", " Ayşe  Nur Kaya "}, {"Firma", "Orvu"}, {"Hitap", " Sayın"}} << data::OtherValues{};
    QTest::newRow("numbers in other forms than the Turkish one")
        << CardValues{{"Isim", "Ali Veli"}, {"Telefon", "+90 (312) 418-2765\r\n0090 532 111 22 33"},
                      {"EvTelefon", " 0216-333-4455 "}, {"Fax", "tel:+903124182767"}}
        << data::OtherValues{};
    QTest::newRow("an institution with a contact of its own name")
        << CardValues{{"Isim", "orvu bilgisayar"}, {"Firma", "Orvu Bilgisayar"}, {"KisiKurum", "1"}}
        << data::OtherValues{};
    QTest::newRow("a name only in the e-mail")
        << CardValues{{"EMail", "\"Ayşe Kaya\" <ayse@orvu.com.tr>"}, {"Kariyer", "  "}}
        << data::OtherValues{verbatim("TITLE:Müdür"), verbatim("ORG:Başka Firma")};
    // Kept lines, including one of the field kind for Isim, sit beside values with CR, LF and
    // trailing blanks, a four-digit postal code and a day that does not exist.
    QTest::newRow("an address the standard lines cannot carry, lines of the card kept as they came")
        << CardValues{{"Isim", "Zeynep"}, {"Adres", "Uzun Sokak No 1\r\nDaire 2  "}, {"PostaKodu", "6420"},
                      {"Istihbarat", "  not\nbir\rsatır  "}, {"Genel", "www.orvu.com.tr/ "},
                      {"DogumT", "1980-02-30"}, {"MF", "Q"}}
        << data::OtherValues{verbatim("NOTE:ikinci not"), verbatim("CATEGORIES:Müşteri"),
                             {QString::fromLatin1(data::kinds::field), QStringLiteral("Isim"),
                              QStringLiteral("Zeynep Çok Uzun Bir Ad")}};
    // The firm is written with a letter plus combining cedilla rather than precomposed letters,
    // and with a double blank.
    QTest::newRow("decomposed letters and a firm only")
        << CardValues{{"Firma", QString::fromUtf8("S\u0327irket  A.S\u0327.")}, {"Meslek", "mühendis "}}
        << data::OtherValues{};
}

// The check of each field that goes as its exact X-TIZGEN line too is worked out by the writer
// from the card; it has to be the check of what a reader gets from the card's other lines, or
// the exact value would give way to the common one on the next desk.
void TestSyncCore::checksAreOfWhatTheCommonPropertiesGive() {
    QFETCH(CardValues, card);
    QFETCH(data::OtherValues, others);
    cardsync::CardDoc d;
    d.values = card;
    d.others = others;
    d.uid = QStringLiteral("u-1");
    const QByteArray vcard = cardsync::toVCard(d);
    // The generic vCard reader is used so the test sees each property line rather than the sync's
    // reading of them.
    QList<interchange::VCard> parsed = interchange::readVCards(vcard);
    QCOMPARE(parsed.size(), 1);
    QMap<QString, QString> checks;
    QStringList exact;
    // Check lines are split at blanks into field and check, other X- lines that map to a field are
    // noted as exact, and both are removed so cardFromVCard sees only the common properties.
    parsed[0].properties.removeIf([&](const interchange::VProperty& p) {
        if (p.name == QLatin1String("X-TIZGEN-DENETIM")) {
            const QStringList w = p.value().split(QLatin1Char(' '));
            checks.insert(w.value(0), w.value(1));
            return true;
        }
        const QString field = interchange::fieldOfXProperty(p.name);
        if (field.isEmpty())
            return false;
        exact << field;
        return true;
    });
    const CardValues common = interchange::cardFromVCard(parsed[0]);
    QStringList checked;
    // Only exact fields that the common properties also give should carry a check; a field found
    // only in its X- line needs none.
    for (const QString& f : exact)
        if (common.contains(f))
            checked << f;
    checked.removeDuplicates();
    checked.sort();
    // QMap keys come sorted, hence the deduplication and sort of checked before comparing.
    QCOMPARE(checks.keys(), checked);
    // Each check must be the first 8 hex digits of the MD5 of the field's UTF-8 value as the
    // common properties give it.
    for (auto it = checks.cbegin(); it != checks.cend(); ++it)
        QCOMPARE(it.value(), QString::fromLatin1(QCryptographicHash::hash(common.value(it.key()).toUtf8(),
                                                                            QCryptographicHash::Md5)
                                                       .toHex()
                                                       .left(8)));
    // and so the exact values stand when the card comes back
    const cardsync::CardDoc back = cardsync::fromVCard(vcard);
    // Each exact line's value, its components rejoined with ';', must be what fromVCard returns
    // for that field.
    for (const interchange::VProperty& p : interchange::readVCards(vcard).value(0).properties) {
        const QString field = interchange::fieldOfXProperty(p.name);
        if (!field.isEmpty() && p.name != QLatin1String("X-TIZGEN-DENETIM"))
            QCOMPARE(back.values.value(field), p.components.join(QLatin1Char(';')));
    }
}

void TestSyncCore::phoneEditWinsOverExactValue_data() {
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    // a phone that renames the card wins; an untouched name comes back as it was
    QTest::newRow("name changed on a phone") << QByteArray("FN:Ayşe Nur  Kaya") << QByteArray("FN:Ayşe Demir")
                                             << "Isim" << "Ayşe Demir";
    // from and to are equal, so the vCard is left as written and the name must come back with its
    // double blank.
    QTest::newRow("name untouched keeps its blanks") << QByteArray("TITLE:") << QByteArray("TITLE:")
                                                     << "Isim" << "Ayşe Nur  Kaya";
}

void TestSyncCore::phoneEditWinsOverExactValue() {
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    cardsync::CardDoc d;
    d.values = {{"Isim", "Ayşe Nur  Kaya"}, {"Kariyer", "Müdür"}};
    QByteArray v = cardsync::toVCard(d);
    // a phone rewrites N and FN together
    if (from != to) {
        // Rewriting FN and N changes what the common properties give for Isim, so fromVCard must
        // return the new name rather than the exact one.
        v.replace(from, to);
        v.replace("N:Kaya;Ayşe Nur;;;", "N:Demir;Ayşe;;;");
    }
    QCOMPARE(cardsync::fromVCard(v).values.value(field), expected);
}

void TestSyncCore::revTimes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("utc");
    // Every row but the last two names this same instant; the offset row's 13:15 at +03:00 is
    // 10:15 UTC.
    const QDateTime t(QDate(2026, 12, 12), QTime(10, 15, 30), Qt::UTC);
    QTest::newRow("basic form") << "20261212T101530Z" << t;
    QTest::newRow("extended form") << "2026-12-12T10:15:30Z" << t;
    QTest::newRow("fractions of a second") << "2026-12-12T10:15:30.250Z" << t;
    QTest::newRow("an offset") << "2026-12-12T13:15:30+03:00" << t;
    QTest::newRow("a date alone") << "2026-12-12" << QDateTime(QDate(2026, 12, 12), QTime(0, 0), Qt::UTC);
    // Unreadable text gives an invalid QDateTime.
    QTest::newRow("nonsense") << "dün" << QDateTime();
}

void TestSyncCore::revTimes() {
    QFETCH(QString, text);
    QFETCH(QDateTime, utc);
    QCOMPARE(cardsync::parseRev(text), utc);
    // Only rows written in UTC with Z are also formatted and parsed again, so formatRev must give
    // a form parseRev reads back to the same instant.
    if (utc.isValid() && text.endsWith(QLatin1Char('Z')))
        QCOMPARE(cardsync::parseRev(cardsync::formatRev(utc)), utc);
}

void TestSyncCore::multistatus() {
    // A collection entry, a card with a quoted etag and an encoded CR, a bare 404 member, a weak
    // etag and a sync token for the whole answer.
    const QByteArray xml = R"(<?xml version="1.0"?>
<multistatus xmlns="DAV:" xmlns:C="urn:ietf:params:xml:ns:carddav">
  <response><href>/ayse/rehber/</href><propstat><prop>
    <resourcetype><collection/><C:addressbook/></resourcetype>
    <supported-report-set><supported-report><report><sync-collection/></report></supported-report></supported-report-set>
  </prop><status>HTTP/1.1 200 OK</status></propstat></response>
  <response><href>/ayse/rehber/a%40b.vcf</href>
    <propstat><prop><getetag>"abc-1"</getetag><C:address-data>BEGIN:VCARD&#13;
END:VCARD</C:address-data></prop><status>HTTP/1.1 200 OK</status></propstat>
    <propstat><prop><displayname/></prop><status>HTTP/1.1 404 Not Found</status></propstat>
  </response>
  <response><href>/ayse/rehber/gone.vcf</href><status>HTTP/1.1 404 Not Found</status></response>
  <response><href>/ayse/rehber/weak.vcf</href><propstat><prop><getetag>W/"zayıf"</getetag></prop>
    <status>HTTP/1.1 200 OK</status></propstat></response>
  <sync-token>http://radicale.org/ns/sync/42</sync-token>
</multistatus>)";
    const cardsync::Multistatus m = cardsync::parseMultistatus(xml);
    QVERIFY(m.valid);
    QCOMPARE(m.entries.size(), 4);
    // Entry 0 is the address book itself, known by its resourcetype and its supported reports.
    QVERIFY(m.entries[0].addressbook && m.entries[0].collection && m.entries[0].syncCollection);
    QCOMPARE(m.entries[1].etag, QByteArray("\"abc-1\""));  // quotes kept
    QCOMPARE(m.entries[1].status, 200);
    // &#13; decodes to CR and the line break after it stays, giving CR LF.
    QCOMPARE(m.entries[1].data, QByteArray("BEGIN:VCARD\r\nEND:VCARD"));
    // hrefKey decodes %40 and drops scheme, host and port, so both forms give one key.
    QCOMPARE(cardsync::hrefKey(m.entries[1].href), QStringLiteral("/ayse/rehber/a@b.vcf"));
    QCOMPARE(cardsync::hrefKey(QStringLiteral("https://x.org:8443/ayse/rehber/a@b.vcf")),
             QStringLiteral("/ayse/rehber/a@b.vcf"));
    // A response with a status and no propstat keeps that status.
    QCOMPARE(m.entries[2].status, 404);
    QCOMPARE(m.entries[3].etag, QByteArray("W/\"zayıf\""));
    QCOMPARE(m.syncToken, QStringLiteral("http://radicale.org/ns/sync/42"));
    // An HTML page and a document cut off inside an element both give valid false.
    QVERIFY(!cardsync::parseMultistatus("<html><body>oturum açın</body></html>").valid);
    QVERIFY(!cardsync::parseMultistatus("<multistatus xmlns=\"DAV:\"><response>").valid);
}

void TestSyncCore::multistatusReadAlike_data() {
    // the usual answers are read by a quicker reader than QXmlStreamReader: both must give the
    // same, and the quick one hands anything it does not know to QXmlStreamReader
    QTest::addColumn<QByteArray>("xml");
    // valid is what the slow reader must decide; the quick one must agree on it and on every field
    // of every entry.
    QTest::addColumn<bool>("valid");
    // Character references include one beyond U+FFFF, so both readers must build the same
    // surrogate pair.
    QTest::newRow("prefixes, references, an empty element") << QByteArray(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<d:multistatus xmlns:d=\"DAV:\" "
        "xmlns:c=\"urn:ietf:params:xml:ns:carddav\"><d:response><d:href>/book/</d:href><d:propstat><d:prop>"
        "<d:resourcetype><d:collection/><c:addressbook/></d:resourcetype><d:sync-token>tok-3</d:sync-token>"
        "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response><d:response><d:href>"
        "/book/a%20b.vcf</d:href><d:propstat><d:prop><d:getetag>&quot;1&quot;</d:getetag><c:address-data>"
        "BEGIN:VCARD&#13;\nFN:A &amp; B &lt;x&gt; &apos;&#x131;&#305;&#x20AC;&#x1F600;&#13;\nEND:VCARD&#13;\n"
        "</c:address-data></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>"
        "<d:sync-token>tok-4</d:sync-token></d:multistatus>") << true;
    // Starts with a UTF-8 byte order mark; the address data mixes CDATA with text, a comment and a
    // processing instruction, which both readers must join alike.
    QTest::newRow("default namespace, CR LF, CDATA, comments") << QByteArray(
        "\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-8'?>\r\n<!-- yanıt -->\r\n<multistatus xmlns='DAV:' "
        "xmlns:CR='urn:ietf:params:xml:ns:carddav'>\r\n <response >\r\n  <href>\r\n/b/x.vcf </href>\r\n"
        "  <propstat><prop><getetag>\"e\r\n2\"</getetag><CR:address-data><![CDATA[BEGIN:VCARD\r\nNOTE:<b>\r"
        "END:VCARD\r\n]]>son<!-- not -->uç<?pi x?></CR:address-data></prop><status>HTTP/1.1 200 OK</status>"
        "</propstat>\r\n  <propstat><prop><displayname/></prop><status>HTTP/1.1 404 Not Found</status>"
        "</propstat></response><response><href>/b/gone.vcf</href><status>HTTP/1.1 404 Not Found</status>"
        "</response></multistatus>\r\n") << true;
    // Inside response a: is bound to another namespace, so a:href is no DAV href and only b:href
    // counts; xmlns="" on x takes its getetag out of every namespace.
    QTest::newRow("namespaces declared and undone inside") << QByteArray(
        "<a:multistatus xmlns:a=\"DAV:\"><b:response xmlns:b=\"DAV:\" xmlns:a=\"urn:other\"><b:href>/x</b:href>"
        "<a:href>/not-this</a:href><b:propstat><b:prop xmlns=\"urn:ietf:params:xml:ns:carddav\"><addressbook/>"
        "<b:getetag>\"9\"</b:getetag><x xmlns=\"\"><getetag>no</getetag></x></b:prop><b:status>HTTP/1.1 200 OK"
        "</b:status></b:propstat></b:response></a:multistatus>") << true;
    // Rows the quick reader may not handle itself must still give the slow reader's result.
    QTest::newRow("a DOCTYPE") << QByteArray(
        "<?xml version=\"1.0\"?><!DOCTYPE multistatus><multistatus xmlns=\"DAV:\"><response><href>/x</href>"
        "<status>HTTP/1.1 404 Not Found</status></response></multistatus>") << true;
    QTest::newRow("another encoding") << QByteArray(
        "<?xml version=\"1.0\" encoding=\"ISO-8859-9\"?><multistatus xmlns=\"DAV:\"><response><href>/\xFD</href>"
        "<status>HTTP/1.1 404 Not Found</status></response></multistatus>") << true;
    // Each row from here must be refused by both readers.
    QTest::newRow("an entity of its own") << QByteArray(
        "<multistatus xmlns=\"DAV:\"><response><href>/a&nbsp;b</href></response></multistatus>") << false;
    QTest::newRow("an element in a text") << QByteArray(
        "<multistatus xmlns=\"DAV:\"><response><href>/a<b/></href></response></multistatus>") << false;
    QTest::newRow("ends that do not match") << QByteArray(
        "<multistatus xmlns=\"DAV:\"><response><href>/a</response></href></multistatus>") << false;
    QTest::newRow("a prefix never declared") << QByteArray(
        "<multistatus xmlns=\"DAV:\"><x:response><href>/a</href></x:response></multistatus>") << false;
    QTest::newRow("text beside the document") << QByteArray(
        "<multistatus xmlns=\"DAV:\"></multistatus>oturum açın") << false;
    QTest::newRow("cut short") << QByteArray(
        "<multistatus xmlns=\"DAV:\"><response><href>/a</href><status>HTTP/1.1 4") << false;
    QTest::newRow("a control character") << QByteArray(
        "<multistatus xmlns=\"DAV:\"><response><href>/a\x01</href></response></multistatus>") << false;
    QTest::newRow("a reference to no character") << QByteArray(
        "<multistatus xmlns=\"DAV:\"><response><href>/a&#0;</href></response></multistatus>") << false;
    // The same byte was accepted under ISO-8859-9 above; with no declaration the input is UTF-8,
    // where it is not valid alone.
    QTest::newRow("bytes that are not UTF-8") << QByteArray(
        "<multistatus xmlns=\"DAV:\"><response><href>/\xFD</href></response></multistatus>") << false;
}

void TestSyncCore::multistatusReadAlike() {
    QFETCH(QByteArray, xml);
    QFETCH(bool, valid);
    const cardsync::Multistatus quick = cardsync::parseMultistatus(xml), slow = cardsync::parseMultistatusSlowly(xml);
    QCOMPARE(slow.valid, valid);
    QCOMPARE(quick.valid, slow.valid);
    QCOMPARE(quick.syncToken, slow.syncToken);
    QCOMPARE(quick.entries.size(), slow.entries.size());
    // Entries are compared pairwise in order, so the quick reader must keep the responses' order.
    for (qsizetype i = 0; i < slow.entries.size(); ++i) {
        const cardsync::DavEntry &a = quick.entries[i], &b = slow.entries[i];
        QCOMPARE(a.href, b.href);
        QCOMPARE(a.status, b.status);
        QCOMPARE(a.etag, b.etag);
        QCOMPARE(a.data, b.data);
        QCOMPARE(a.syncToken, b.syncToken);
        QCOMPARE(a.collection, b.collection);
        QCOMPARE(a.addressbook, b.addressbook);
        QCOMPARE(a.syncCollection, b.syncCollection);
    }
    // Every valid row has at least one response, so agreeing on an empty list cannot pass a valid
    // row.
    if (valid)
        QVERIFY(!slow.entries.isEmpty());
}

void TestSyncCore::hrefForms_data() {
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("key");  // what the state keeps it under
    QTest::newRow("plain path") << "/ayse/rehber/a-1.vcf" << "/ayse/rehber/a-1.vcf";
    // Blanks, a trailing newline among them, are trimmed before the key is made.
    QTest::newRow("blank after") << "/ayse/rehber/a.vcf \n" << "/ayse/rehber/a.vcf";
    QTest::newRow("blank before") << " /ayse/rehber/a.vcf" << "/ayse/rehber/a.vcf";
    QTest::newRow("escaped") << "/ayse/rehber/urn%3Auuid%3A1.vcf" << "/ayse/rehber/urn:uuid:1.vcf";
    QTest::newRow("escaped letter") << "/ayse/rehber/%C3%B6.vcf" << "/ayse/rehber/ö.vcf";
    // A whole address, with an upper-case scheme too, keeps only its path.
    QTest::newRow("whole address") << "HTTPS://x.org/ayse/rehber/a.vcf" << "/ayse/rehber/a.vcf";
    QTest::newRow("whole address escaped") << "http://x.org/ayse/rehber/a%40b.vcf" << "/ayse/rehber/a@b.vcf";
}

// The same member is one whatever form the server gives its href in, and a card's new href is
// its UID, escaped where it has to be.
void TestSyncCore::hrefForms() {
    QFETCH(QString, href);
    QFETCH(QString, key);
    QCOMPARE(cardsync::hrefKey(href), key);
    cardsync::Settings s;
    s.url = QStringLiteral("http://127.0.0.1:5232/ayse/rehber/");
    s.user = QStringLiteral("ayse");
    s.pass = QStringLiteral("x");
    const cardsync::DavClient dav(s);
    // Per this table, ':', ' ', '/' and non-ASCII letters become UTF-8 percent codes while
    // letters, digits, '-', '_', '.' and '~' stay; ç, for example, becomes %C3%A7.
    for (const auto& [name, want] : {std::pair<QString, QString>{"6f1c2a3e-0b7d-4a51.vcf", "6f1c2a3e-0b7d-4a51.vcf"},
                                     {"urn:uuid:1.vcf", "urn%3Auuid%3A1.vcf"},
                                     {"a b/ç.vcf", "a%20b%2F%C3%A7.vcf"},
                                     {"A_z~0.vcf", "A_z~0.vcf"}})
        QCOMPARE(dav.hrefOfName(name), QStringLiteral("/ayse/rehber/") + want);
}

void TestSyncCore::deleteGuard_data() {
    QTest::addColumn<int>("book");
    QTest::addColumn<int>("allowed");
    // Allowed deletes are a tenth of the book, at least 1 and at most 100: 5 gives 1, 300 gives
    // 30, and 5000 would give 500 but is held to 100.
    QTest::newRow("a small book: one delete never asks") << 5 << 1;
    QTest::newRow("a tenth") << 300 << 30;
    QTest::newRow("at most 100") << 5000 << 100;
}

void TestSyncCore::deleteGuard() {
    QFETCH(int, book);
    QFETCH(int, allowed);
    QCOMPARE(cardsync::deleteGuard(book), allowed);
}

// QTEST_GUILESS_MAIN makes a main with a QCoreApplication; the moc include is needed because the
// Q_OBJECT class is declared in this file.
QTEST_GUILESS_MAIN(TestSyncCore)
#include "test_sync_core.moc"
