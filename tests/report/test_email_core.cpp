#include "report/email_core.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace report::mail;

namespace {

QByteArray decodeQuotedPrintable(const QByteArray& qp) {
    QByteArray out;
    for (int i = 0; i < qp.size(); ++i) {
        if (qp[i] == '=' && i + 2 < qp.size() && qp[i + 1] == '\r' && qp[i + 2] == '\n') {
            i += 2;  // soft line break
        } else if (qp[i] == '=' && i + 2 < qp.size()) {
            out += char(qp.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else {
            out += qp[i];
        }
    }
    return out;
}

// The words of an encoded header text, decoded one by one (each must be whole UTF-8).
QString decodeWords(const QByteArray& header, bool* wordsWhole) {
    QString out;
    *wordsWhole = true;
    static const QRegularExpression word(QStringLiteral(R"(=\?UTF-8\?B\?([A-Za-z0-9+/=]*)\?=)"));
    auto it = word.globalMatch(QString::fromLatin1(header));
    while (it.hasNext()) {
        const QByteArray bytes = QByteArray::fromBase64(it.next().captured(1).toLatin1());
        QStringDecoder d(QStringDecoder::Utf8);
        out += d.decode(bytes);
        if (d.hasError())
            *wordsWhole = false;
    }
    return out;
}

}  // namespace

class TestEmailCore : public QObject {
    Q_OBJECT
private slots:
    void parseSettings_data();
    void parseSettings();
    void settingsFileMadeReadableByOwnerOnly();
    void settingsFileThatOthersMayReadIsRefused_data();
    void settingsFileThatOthersMayReadIsRefused();
    void creationChecksInOrder_data();
    void creationChecksInOrder();
    void webMailWay_data();
    void webMailWay();
    void subject_data();
    void subject();
    void headerEncoding_data();
    void headerEncoding();
    void quotedPrintable_data();
    void quotedPrintable();
    void messageHasBothPartsAndHeaders();
    void webMailBodyLines_data();
    void webMailBodyLines();
    void discoveryAnswers_data();
    void discoveryAnswers();
};

void TestEmailCore::parseSettings_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("pass");
    QTest::addColumn<QString>("smtp");
    QTest::addColumn<int>("port");

    QTest::newRow("plain keys") << QByteArray(
                                       "EMail=ali@ornek.com\nPass=gizli\nSMTP=posta.ornek.com\n")
                                << "ali@ornek.com"
                                << "gizli"
                                << "posta.ornek.com" << 25;
    QTest::newRow("any letter case, blanks, CR LF, section, comments")
        << QByteArray(
               "[eposta]\r\n; açıklama\r\n# başka\r\n  email = ali@ornek.com \r\n"
               "PASS=  a=b;c  \r\nsmtp=posta\r\nport = 587\r\n")
        << "ali@ornek.com"
        << "a=b;c"
        << "posta" << 587;
    QTest::newRow("quoted password keeps its blanks")
        << QByteArray("EMail=a@b\nPass=\" iki boşluk \"\nSMTP=s\n") << "a@b"
        << " iki boşluk "
        << "s" << 25;
    QTest::newRow("UTF-8 with byte-order mark")
        << QByteArray(
               "\xEF\xBB\xBF"
               "EMail=a@b\nPass=\xC5\x9F\xC4\xB1\xC4\x9F\xC4\xB0\nSMTP=s\n")
        << "a@b"
        << "şığİ"
        << "s" << 25;
    QTest::newRow("Windows-1254")
        << QByteArray("EMail=a@b\r\nPass=\xFE\xFD\xF0\xDD\xDE\xD0\xFC\r\nSMTP=s\r\n") << "a@b"
        << "şığİŞĞü"
        << "s" << 25;
    QTest::newRow("port that is no number")
        << QByteArray("EMail=a@b\nPass=p\nSMTP=s\nPort=yirmi beş\n") << "a@b"
        << "p"
        << "s" << 0;
    QTest::newRow("port out of range")
        << QByteArray("EMail=a@b\nPass=p\nSMTP=s\nPort=70000\n") << "a@b"
        << "p"
        << "s" << 0;
    QTest::newRow("empty file") << QByteArray() << ""
                                << ""
                                << "" << 25;
}

void TestEmailCore::parseSettings() {
    QFETCH(QByteArray, file);
    const Settings s = report::mail::parseSettings(file);
    QTEST(s.email, "email");
    QTEST(s.pass, "pass");
    QTEST(s.smtp, "smtp");
    QTEST(s.port, "port");
    QCOMPARE(s.webMailService, defaultWebMailService());
}

void TestEmailCore::settingsFileMadeReadableByOwnerOnly() {
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    const QString path = settingsPath();
    QCOMPARE(path, dir.filePath(QStringLiteral("tizgen/eposta.ini")));
    qputenv("XDG_CONFIG_HOME", "göreli/yol");  // not absolute: the default under HOME
    QCOMPARE(settingsPath(), QDir::homePath() + QStringLiteral("/.config/tizgen/eposta.ini"));

    const SettingsRead first = readSettings(path);
    QVERIFY(first.refusal.isEmpty());
    QCOMPARE(settingsProblem(first.settings),
             QStringLiteral("Ayarlarda kendi e-posta adresinizi yazmamışsınız."));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0600);
    QCOMPARE(::stat(QFile::encodeName(dir.filePath("tizgen")).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0700);

    // the user fills it in; the program reads it and never writes it
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("EMail=ali@ornek.com\nPass=gizli\nSMTP=posta.ornek.com\n");
    f.close();
    const SettingsRead second = readSettings(path);
    QVERIFY(second.refusal.isEmpty());
    QCOMPARE(second.settings.email, QStringLiteral("ali@ornek.com"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("EMail=ali@ornek.com\nPass=gizli\nSMTP=posta.ornek.com\n"));
}

void TestEmailCore::settingsFileThatOthersMayReadIsRefused_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("refused");
    QTest::newRow("0600") << 0600 << false;
    QTest::newRow("0400") << 0400 << false;
    QTest::newRow("0644 others read") << 0644 << true;
    QTest::newRow("0640 group reads") << 0640 << true;
    QTest::newRow("0602 others write") << 0602 << true;
}

void TestEmailCore::settingsFileThatOthersMayReadIsRefused() {
    QFETCH(int, mode);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("eposta.ini"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("EMail=a@b\nPass=gizli\nSMTP=s\n");
    f.close();
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
    const SettingsRead r = readSettings(path);
    QCOMPARE(!r.refusal.isEmpty(), refused);
    if (refused) {
        QVERIFY(r.refusal.contains(path));
        QVERIFY(r.refusal.contains(QStringLiteral("chmod 600")));
        QVERIFY(r.settings.pass.isEmpty());  // the password is not even taken
    } else {
        QCOMPARE(r.settings.pass, QStringLiteral("gizli"));
    }
}

void TestEmailCore::creationChecksInOrder_data() {
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("pass");
    QTest::addColumn<QString>("smtp");
    QTest::addColumn<QString>("message");
    QTest::newRow("all empty") << ""
                               << ""
                               << ""
                               << "Ayarlarda kendi e-posta adresinizi yazmamışsınız.";
    QTest::newRow("no password") << "a@b"
                                 << ""
                                 << ""
                                 << "Ayarlarda kendi e-posta şifrenizi yazmamışsınız.";
    QTest::newRow("no server") << "a@b"
                               << "p"
                               << ""
                               << "Ayarlarda kendi SMTP adresinizi yazmamışsınız.";
    QTest::newRow("only server missing after address")
        << ""
        << "p"
        << "s"
        << "Ayarlarda kendi e-posta adresinizi yazmamışsınız.";
    QTest::newRow("complete") << "a@b"
                              << "p"
                              << "s"
                              << "";
}

void TestEmailCore::creationChecksInOrder() {
    QFETCH(QString, email);
    QFETCH(QString, pass);
    QFETCH(QString, smtp);
    Settings s;
    s.email = email;
    s.pass = pass;
    s.smtp = smtp;
    QTEST(settingsProblem(s), "message");
    QCOMPARE(refusalCaption(), QStringLiteral("E-Posta gönderemezsiniz."));
}

void TestEmailCore::webMailWay_data() {
    QTest::addColumn<QString>("smtp");
    QTest::addColumn<bool>("web");
    QTest::newRow("mynet lower") << "smtp.mynet.com" << true;
    QTest::newRow("MyNet mixed") << "MyNet" << true;
    QTest::newRow("hotmail") << "mail.hotmail.com" << true;
    QTest::newRow("hotmail dotted capital") << "HOTMAİL" << true;
    QTest::newRow("yahoo") << "smtp.mail.Yahoo.com" << true;
    QTest::newRow("ordinary host") << "posta.ornek.com.tr" << false;
    QTest::newRow("near miss") << "hot-mail.com" << false;
}

void TestEmailCore::webMailWay() {
    QFETCH(QString, smtp);
    // the Turkish locale must not turn "hotmail" into "HOTMAİL"
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    QTEST(isWebMail(smtp), "web");
    QLocale::setDefault(QLocale::c());
}

void TestEmailCore::subject_data() {
    QTest::addColumn<QString>("exe");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subject");
    QTest::newRow("program") << "/usr/bin/tizgen"
                             << "Adres ve Telefon Tizgeni"
                             << "tizgen Adres ve Telefon Tizgeni";
    QTest::newRow("name up to the first dot") << "/opt/Tizgen.v2.bin"
                                              << "Müşteriler"
                                              << "Tizgen Müşteriler";
    QTest::newRow("empty title") << "tizgen"
                                 << ""
                                 << "tizgen ";
}

void TestEmailCore::subject() {
    QFETCH(QString, exe);
    QFETCH(QString, title);
    QTEST(subjectFor(exe, title), "subject");
}

void TestEmailCore::headerEncoding_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << "tizgen Adres Listesi";
    QTest::newRow("turkish") << "tizgen Müşteri Listesi: Şişli, Iğdır, Çağrı";
    QTest::newRow("long turkish") << QString("tizgen ") + QString("ĞÜŞİÖÇğüşıöç ").repeated(12);
    QTest::newRow("looks encoded") << "=?UTF-8?B?eA==?=";
}

void TestEmailCore::headerEncoding() {
    QFETCH(QString, text);
    const QByteArray h = encodeHeaderText(text);
    for (char c : h) QVERIFY2(uchar(c) < 0x80, "header bytes must be ASCII");
    for (const QByteArray& line : h.split('\n')) QVERIFY(line.size() <= 76);
    bool ascii = true;
    for (QChar c : text) ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x7F;
    if (ascii && !text.contains("=?")) {
        QCOMPARE(h, text.toLatin1());
        return;
    }
    bool whole = false;
    QCOMPARE(decodeWords(h, &whole), text);
    QVERIFY2(whole, "a word cuts a letter in two");
}

void TestEmailCore::quotedPrintable_data() {
    QTest::addColumn<QByteArray>("in");
    QTest::addColumn<QByteArray>("out");
    QTest::newRow("equals sign") << QByteArray("a=b") << QByteArray("a=3Db");
    QTest::newRow("utf-8") << QByteArray("Kişi") << QByteArray("Ki=C5=9Fi");
    QTest::newRow("LF becomes CR LF") << QByteArray("a\nb") << QByteArray("a\r\nb");
    QTest::newRow("CR LF stays") << QByteArray("a\r\nb") << QByteArray("a\r\nb");
    QTest::newRow("blank before break") << QByteArray("a \nb\t") << QByteArray("a=20\r\nb=09");
    QTest::newRow("inner blanks stay") << QByteArray("a b") << QByteArray("a b");
}

void TestEmailCore::quotedPrintable() {
    QFETCH(QByteArray, in);
    QTEST(report::mail::quotedPrintable(in), "out");
    // long lines: soft breaks, nothing longer than 76, decodes back
    const QByteArray longLine = QByteArray("<span>Müşteri = Şişli</span> ").repeated(20) + in;
    const QByteArray qp = report::mail::quotedPrintable(longLine);
    for (const QByteArray& l : qp.split('\n')) QVERIFY(l.size() <= 77);  // 76 + the CR
    QByteArray expected = longLine;
    expected.replace("\r\n", "\n").replace("\n", "\r\n");
    QCOMPARE(decodeQuotedPrintable(qp), expected);
}

void TestEmailCore::messageHasBothPartsAndHeaders() {
    Message m;
    m.fromName = QStringLiteral("ayşe");
    m.from = QStringLiteral("ayse@ornek.com");
    m.to = QStringLiteral("ali@ornek.com");
    m.subject = QStringLiteral("tizgen Müşteriler");
    m.html = QByteArray("<html>\n<p>Kişi 1</p>\n</html>\n");
    m.boundary = "SINIR";
    m.date = QDateTime(QDate(2026, 12, 12), QTime(13, 5, 9), Qt::OffsetFromUTC, 3 * 3600);
    const QByteArray msg = buildMessage(m);
    const int split = msg.indexOf("\r\n\r\n");
    const QByteArray head = msg.left(split);
    QVERIFY(head.contains("\r\nSender: =?UTF-8?B?"));
    QVERIFY(head.startsWith("From: =?UTF-8?B?" + QByteArray("ayşe").toBase64() +
                            "?= <ayse@ornek.com>\r\n"));
    QVERIFY(head.contains("\r\nTo: <ali@ornek.com>\r\n"));
    QVERIFY(head.contains("\r\nDate: Sat, 12 Dec 2026 13:05:09 +0300\r\n"));
    QVERIFY(head.contains("\r\nContent-Type: multipart/related; boundary=\"SINIR\"\r\n"));
    QVERIFY(head.contains("\r\nX-Mailer: Orvu"));
    QVERIFY(head.contains("\r\nMessage-ID: <") && head.contains("@ornek.com>"));
    QCOMPARE(msg.count("\r\n--SINIR\r\n"), 2);
    QVERIFY(msg.endsWith("\r\n--SINIR--\r\n"));
    QCOMPARE(msg.count("Ki=C5=9Fi 1"), 2);
    QVERIFY(msg.contains("content-id: Dosya.HTM\r\nContent-Type: plain/html"));
    // no bare LF anywhere, no line over 998
    for (int i = 0; i < msg.size(); ++i)
        if (msg[i] == '\n')
            QVERIFY(i > 0 && msg[i - 1] == '\r');
    for (const QByteArray& l : msg.split('\n')) QVERIFY(l.size() <= 998);
}

void TestEmailCore::webMailBodyLines_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("date");
    QTest::newRow("tr_TR") << QLocale(QLocale::Turkish, QLocale::Turkey)
                           << "Date: Cmt, 12 Ara 2026 07:05:09 -6000";
    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates)
                           << "Date: Sat, 12 Dec 2026 07:05:09 -6000";
    QTest::newRow("C") << QLocale::c() << "Date: Sat, 12 Dec 2026 07:05:09 -6000";
}

void TestEmailCore::webMailBodyLines() {
    QFETCH(QLocale, locale);
    QFETCH(QString, date);
    const QDateTime now(QDate(2026, 12, 12), QTime(7, 5, 9));
    const QByteArray html("<html>\r\n<p>Şişli</p>\n  <p>2</p>\n</html>\n");
    const QByteArray body =
        webMailBody(QStringLiteral("ayse@mynet.com"), QStringLiteral("ali@ornek.com"),
                    QStringLiteral("ayse"), QStringLiteral("Müşteri Listesi"), now, locale, html);
    const QList<QByteArray> lines = body.split('\n');
    QStringList got;
    for (const QByteArray& l : lines) got << QString::fromUtf8(l.endsWith('\r') ? l.chopped(1) : l);
    QCOMPARE(got, QStringList({"MAIL FROM:<ayse@mynet.com>", "RCPT TO:<ali@ornek.com>", "",
                               "From: \"ayse\" <ayse@mynet.com>", "To: <ali@ornek.com>",
                               "Subject: Müşteri Listesi", date, "", "<html>", "<p>Şişli</p>",
                               "  <p>2</p>", "</html>"}));
    QCOMPARE(body.count("\r\n"), got.size() - 1);
}

void TestEmailCore::discoveryAnswers_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("xml");
    QTest::addColumn<QString>("target");
    const QString service = QStringLiteral("http://servis.example/httpmail.asp");
    QTest::newRow("multistatus with sendmsg")
        << QByteArray(
               "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\" "
               "xmlns:hm=\"urn:schemas:httpmail:\"><D:response><D:propstat><D:prop>"
               "<hm:sendmsg>http://posta.example/gonder</hm:sendmsg></D:prop>"
               "</D:propstat></D:response></D:multistatus>")
        << true << "http://posta.example/gonder";
    QTest::newRow("relative sendmsg")
        << QByteArray("<a xmlns:hm=\"urn:schemas:httpmail:\"><hm:sendmsg>/gonder</hm:sendmsg></a>")
        << true << "http://servis.example/gonder";
    QTest::newRow("sendmsg of another namespace")
        << QByteArray("<a xmlns:x=\"urn:baska\"><x:sendmsg>/baska</x:sendmsg></a>") << true
        << service;
    QTest::newRow("html page") << QByteArray("<html><body>Bakım</body></html") << false << service;
    QTest::newRow("plain text") << QByteArray("Hata 500") << false << service;
}

void TestEmailCore::discoveryAnswers() {
    QFETCH(QByteArray, answer);
    QTEST(hasXmlContent(answer), "xml");
    QTEST(sendMessageAddress(answer, QStringLiteral("http://servis.example/httpmail.asp")),
          "target");
}

QTEST_GUILESS_MAIN(TestEmailCore)
#include "test_email_core.moc"
