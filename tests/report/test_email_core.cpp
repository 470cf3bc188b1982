/*
 * Unit tests for the mail core. They cover reading, checking and saving the settings file with its
 * permissions, validating addresses, choosing security and the web-mail path, building subjects
 * and MIME messages, and parsing discovery replies. Two local helpers decode quoted-printable text
 * and encoded header words, so the encoder's output is checked by round trip and not only against
 * fixed bytes. Some tests change XDG_CONFIG_HOME or the default locale.
 * settingsFileMadeReadableByOwnerOnly leaves XDG_CONFIG_HOME set to a relative path for the tests
 * that follow.
 */
#include "report/email_core.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace report::mail;

namespace {

// Decodes quoted-printable text. An '=' followed by CR LF is a soft break and is dropped, and '='
// with two hex digits becomes one byte, so "Ki=C5=9Fi" gives the two UTF-8 bytes of one letter
// between "Ki" and "i". An '=' within the last two bytes is copied as it is.
QByteArray decodeQuotedPrintable(const QByteArray& qp) {
    QByteArray out;
    for (int i = 0; i < qp.size(); ++i) {
        if (qp[i] == '=' && i + 2 < qp.size() && qp[i + 1] == '\r' && qp[i + 2] == '\n') {
            // Together with the loop's ++i, this skips the '=', the CR and the LF.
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
    // Only UTF-8 B-encoded words match. Anything between them, such as spaces or folding, is
    // dropped, so the encoder must carry every character inside its words.
    static const QRegularExpression word(QStringLiteral(R"(=\?UTF-8\?B\?([A-Za-z0-9+/=]*)\?=)"));
    auto it = word.globalMatch(QString::fromLatin1(header));
    while (it.hasNext()) {
        const QByteArray bytes = QByteArray::fromBase64(it.next().captured(1).toLatin1());
        // A fresh decoder for each word makes a letter split across two words count as an error
        // instead of being joined.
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
    void securityChoice_data();
    void securityChoice();
    void addressCheck_data();
    void addressCheck();
    void savedFileKeepsOtherLines_data();
    void savedFileKeepsOtherLines();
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

// Port defaults to 25 when no Port line exists, and becomes 0 when the line is not a number or is
// out of range.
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
    // Keys match in any letter case and values are trimmed. Section and comment lines are skipped,
    // and a value runs from the first '=' to the end of the line, so "a=b;c" keeps its '=' and
    // ';'.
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
    // Bytes that are not valid UTF-8 are read as Windows-1254.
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

// settingsPath uses XDG_CONFIG_HOME when it is absolute. readSettings on a missing file creates it
// with mode 0600 inside a 0700 folder, and returns empty settings with no refusal.
void TestEmailCore::settingsFileMadeReadableByOwnerOnly() {
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    const QString path = settingsPath();
    QCOMPARE(path, dir.filePath(QStringLiteral("tizgen/eposta.ini")));
    qputenv("XDG_CONFIG_HOME", "göreli/yol");  // not absolute: the default under HOME
    // path was taken before the variable changed, so the reads below still use the temporary
    // folder.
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
    // The bytes are unchanged, which shows that reading does not rewrite or normalise the file.
    QCOMPARE(f.readAll(), QByteArray("EMail=ali@ornek.com\nPass=gizli\nSMTP=posta.ornek.com\n"));
}

// Any group or other permission bit leads to refusal, even a write-only one such as 0602. An
// owner-only 0400 is accepted.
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

// Address is checked first, then password, then server, and the first one missing decides the
// message. An empty address therefore wins even when the password and server are set.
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

// Without a Security line the choice follows the port: 465 gives TLS, and any other port, or no
// port, gives STARTTLS. An explicit value in any letter case overrides the port.
void TestEmailCore::securityChoice_data() {
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<int>("security");  // -1: not a known choice
    const int starttls = int(Security::StartTls), tls = int(Security::Tls),
              none = int(Security::None);
    QTest::newRow("no line, port 25") << QByteArray("Port=25\n") << starttls;
    QTest::newRow("no line, no port") << QByteArray() << starttls;
    QTest::newRow("no line, port 587") << QByteArray("Port=587\n") << starttls;
    QTest::newRow("no line, port 465") << QByteArray("Port=465\n") << tls;
    QTest::newRow("none") << QByteArray("Security=none\n") << none;
    QTest::newRow("NONE on 465") << QByteArray("Port=465\nSecurity=NONE\n") << none;
    QTest::newRow("tls in small letters, any port")
        << QByteArray("security = tls\nPort=2465\n") << tls;
    QTest::newRow("STARTTLS on 465") << QByteArray("Port=465\nSecurity=STARTTLS\n") << starttls;
    QTest::newRow("SSL is no choice") << QByteArray("Security=SSL\n") << -1;
    QTest::newRow("Turkish word is no choice") << QByteArray("Security=yok\n") << -1;
}

void TestEmailCore::securityChoice() {
    QFETCH(QByteArray, lines);
    QFETCH(int, security);
    // The base lines are complete, so settingsProblem can only react to the security value.
    const Settings s = report::mail::parseSettings("EMail=a@b\nPass=p\nSMTP=s\n" + lines);
    QCOMPARE(s.securityKnown, security >= 0);
    if (security >= 0) {
        QCOMPARE(int(s.security), security);
        QCOMPARE(settingsProblem(s), QString());
    } else {
        QCOMPARE(settingsProblem(s),
                 QStringLiteral("Ayarlardaki Security değeri STARTTLS, TLS ya da none olmalı."));
    }
}

// addressProblem returns a reason, and the test looks for a fragment of it. recipientProblem is
// only checked to agree on whether the address is usable.
void TestEmailCore::addressCheck_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("why");  // "" = usable
    QTest::newRow("plain") << "ali@ornek.com"
                           << "";
    QTest::newRow("dots, plus, digits, subdomain") << "a.b+etiket-1@posta.ornek.com.tr"
                                                   << "";
    QTest::newRow("empty") << ""
                           << "boş";
    QTest::newRow("CR") << "a@b\rc"
                        << "satır sonu";
    QTest::newRow("tab") << "a@b\tc"
                         << "satır sonu";
    // U+2028 counts as a line break, like CR and tab, and U+00A0 counts as a blank.
    QTest::newRow("line separator") << QStringLiteral("a@b") + QChar(0x2028) << "satır sonu";
    QTest::newRow("no-break space") << QStringLiteral("a@b") + QChar(0xA0) << "boşluk";
    QTest::newRow("closing bracket") << "a@b>"
                                     << "< ya da >";
    QTest::newRow("semicolon") << "a@b;c@d"
                               << "tek bir adres";
    QTest::newRow("quote") << "\"a\"@b"
                           << "işaret";
    QTest::newRow("dotless i") << QStringLiteral("ı@b") << "ASCII";
    QTest::newRow("two at signs") << "a@b@c"
                                  << "ad@alan.adı";
    QTest::newRow("no local part") << "@b"
                                   << "ad@alan.adı";
    // 250 letters plus "@b.com" make 256 characters, which is too long.
    QTest::newRow("too long") << QString("a").repeated(250) + "@b.com"
                              << "çok uzun";
}

void TestEmailCore::addressCheck() {
    QFETCH(QString, address);
    QFETCH(QString, why);
    const QString got = addressProblem(address);
    QVERIFY2(why.isEmpty() ? got.isEmpty() : got.contains(why), qPrintable(got));
    QCOMPARE(recipientProblem(address).isEmpty(), why.isEmpty());
    if (!why.isEmpty())  // what is shown holds no line break of its own
        QVERIFY(!recipientProblem(address).contains(QLatin1Char('\r')));
}

// Known keys are rewritten in place with their canonical spelling, later repeats of a key are
// dropped, and missing known keys are appended. The password is wrapped in quotes while its inner
// quotes stay raw. CR LF lines come back as LF.
void TestEmailCore::savedFileKeepsOtherLines_data() {
    QTest::addColumn<QByteArray>("old");  // "-": no file yet
    QTest::addColumn<int>("oldMode");
    QTest::addColumn<bool>("throughLink");
    QTest::addColumn<QByteArray>("written");
    const QByteArray fresh =
        "EMail=ayse@ornek.com\nPass=\" gizli \"şifre\" \"\nSMTP=posta.ornek.com\n"
        "Port=587\nSecurity=none\n";
    QTest::newRow("new file") << QByteArray("-") << 0 << false << fresh;
    QTest::newRow("the empty file made at first need")
        << QByteArray("EMail=\nPass=\nSMTP=\n") << 0600 << false << fresh;
    QTest::newRow("WebMail, comments, sections and unknown keys stay in place")
        << QByteArray(
               "[eposta]\r\n; yorum\r\nemail = eski@ornek.com\r\n"
               "WebMail=http://127.0.0.1/httpmail\r\nBilinmeyen=1\r\nPASS=eski\r\n")
        << 0600 << false
        << QByteArray(
               "[eposta]\n; yorum\nEMail=ayse@ornek.com\nWebMail=http://127.0.0.1/httpmail\n"
               "Bilinmeyen=1\nPass=\" gizli \"şifre\" \"\nSMTP=posta.ornek.com\nPort=587\n"
               "Security=none\n");
    // CAFile is rewritten from the Settings, which leave it empty here, so its old value is
    // cleared.
    QTest::newRow("a second line of a key goes")
        << QByteArray("EMail=a@b\nSMTP=x\nEMail=c@d\nCAFile=/eski.pem\n") << 0600 << false
        << QByteArray(
               "EMail=ayse@ornek.com\nSMTP=posta.ornek.com\nCAFile=\n"
               "Pass=\" gizli \"şifre\" \"\nPort=587\nSecurity=none\n");
    QTest::newRow("Windows-1254 lines become UTF-8")
        << QByteArray("; \xDE\xFD\xFE\xE7\xFD\nEMail=a@b\n") << 0600 << false
        << QByteArray(
               "; Şışçı\nEMail=ayse@ornek.com\nPass=\" gizli \"şifre\" \"\n"
               "SMTP=posta.ornek.com\nPort=587\nSecurity=none\n");
    // When others could read the file, or the path is a link, none of the old lines survive.
    QTest::newRow("others could read it") << QByteArray("EMail=a@b\n") << 0644 << false << fresh;
    QTest::newRow("a link to a file elsewhere")
        << QByteArray("EMail=a@b\n") << 0600 << true << fresh;
}

void TestEmailCore::savedFileKeepsOtherLines() {
    QFETCH(QByteArray, old);
    QFETCH(int, oldMode);
    QFETCH(bool, throughLink);
    QFETCH(QByteArray, written);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ayar/tizgen/eposta.ini"));
    QString real = path;
    // "-" means neither the file nor its folders exist, so saveSettings has to create them.
    if (old != "-") {
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (throughLink) {
            real = dir.filePath(QStringLiteral("noktadosyalar/eposta.ini"));
            QDir().mkpath(QFileInfo(real).absolutePath());
            QVERIFY(QFile::link(real, path));
        }
        QFile f(real);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(old);
        f.close();
        // The mode is set on the real target, not on the link.
        QCOMPARE(::chmod(QFile::encodeName(real).constData(), mode_t(oldMode)), 0);
    }
    Settings s;
    s.email = QStringLiteral("ayse@ornek.com");
    s.pass = QStringLiteral(" gizli \"şifre\" ");
    s.smtp = QStringLiteral("posta.ornek.com");
    s.port = 587;
    s.security = Security::None;
    // An empty string means the save succeeded.
    QCOMPARE(saveSettings(path, s), QString());

    QFile f(real);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QCOMPARE(bytes, written);
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(real).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0600);
    // The link stays a link, and its target is what gets written.
    QCOMPARE(QFileInfo(path).isSymLink(), throughLink);
    // Exactly one file, hidden ones included, stays in the folder, so no temporary or backup copy
    // is left beside it.
    QCOMPARE(QDir(QFileInfo(real).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    if (old == "-") {  // a folder made for it is its owner's only
        QCOMPARE(::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
    }
    // Reading back must give the same values and no refusal, since the file is 0600.
    const SettingsRead back = readSettings(path);
    QCOMPARE(back.refusal, QString());
    QCOMPARE(back.settings.email, s.email);
    QCOMPARE(back.settings.pass, s.pass);
    QCOMPARE(back.settings.smtp, s.smtp);
    QCOMPARE(back.settings.port, s.port);
    QCOMPARE(back.settings.security, s.security);
}

// A host is web mail when it contains one of three names, in any letter case. "hot-mail" does not
// contain one of them.
void TestEmailCore::webMailWay_data() {
    QTest::addColumn<QString>("smtp");
    QTest::addColumn<bool>("web");
    QTest::newRow("mynet lower") << "smtp.mynet.com" << true;
    QTest::newRow("MyNet mixed") << "MyNet" << true;
    QTest::newRow("hotmail") << "mail.hotmail.com" << true;
    // The dotted capital İ must count as i here, so "HOTMAİL" matches.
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

// The subject is the program's base file name up to its first dot, then a space, then the title.
// "/opt/Tizgen.v2.bin" gives "Tizgen", and an empty title leaves a trailing space.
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
    QTest::newRow("line breaks of a card") << "Ayşe Işık\r\nBcc: gizli@ornek.com\n\nX: 1";
    QTest::newRow("plain ASCII with a line break") << "Ali\r\nBcc: gizli@ornek.com";
    QTest::newRow("very long plain ASCII") << QString("Adres Listesi ").repeated(80);
}

// Every header line must be ASCII and at most 76 bytes long, a CR may only end a line that has a
// successor, and each continuation line must start with a blank.
void TestEmailCore::headerEncoding() {
    QFETCH(QString, text);
    const QByteArray h = encodeHeaderText(text);
    for (char c : h) QVERIFY2(uchar(c) < 0x80, "header bytes must be ASCII");
    // lines continue only after CR LF and a blank: no text starts a header of its own
    const QList<QByteArray> lines = h.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QVERIFY(lines[i].size() <= 76);
        QVERIFY(!lines[i].contains('\r') || (lines[i].endsWith('\r') && i + 1 < lines.size()));
        if (i > 0)
            QVERIFY(lines[i].startsWith(' '));
    }
    // each run of line breaks is one blank
    const QString oneLine = QString(text).replace(QRegularExpression("[\\r\\n]+"), " ");
    // Printable ASCII of up to 900 characters that holds no "=?" must pass through as it is. The
    // very long row, 14 × 80 = 1120 characters, must be encoded.
    bool ascii = oneLine.size() <= 900;
    for (QChar c : oneLine) ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x7F;
    // "=?" in the text forces encoding, so text that looks like an encoded word decodes to itself.
    if (ascii && !text.contains("=?")) {
        QCOMPARE(h, oneLine.toLatin1());
        return;
    }
    bool whole = false;
    // The decoded words must give back the whole text, with its line breaks collapsed to single
    // blanks.
    QCOMPARE(decodeWords(h, &whole), oneLine);
    QVERIFY2(whole, "a word cuts a letter in two");
}

// An '=' becomes =3D and non-ASCII bytes become uppercase hex. LF becomes CR LF, and a blank or
// tab before a break or at the end is encoded.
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
    // Each piece after the split can be 76 characters plus the CR that the split leaves behind.
    for (const QByteArray& l : qp.split('\n')) QVERIFY(l.size() <= 77);  // 76 + the CR
    QByteArray expected = longLine;
    // Every line break, LF or CR LF, is expected back as CR LF, as the encoder writes it.
    expected.replace("\r\n", "\n").replace("\n", "\r\n");
    QCOMPARE(decodeQuotedPrintable(qp), expected);
}

// A fixed boundary and date make the output predictable. The Date header uses the date's own +0300
// offset, and the Message-ID takes the sender's domain.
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
    // The boundary opens each of the two parts and closes the message once, and both parts carry
    // the same quoted-printable HTML.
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

// Day and month names follow the given locale, while the numbers and the offset text are the same
// for all three locales.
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
    // Each line is split off and its CR is removed. HTML lines ending in LF or in CR LF come out
    // alike, and the HTML's final line break leaves no empty line at the end.
    const QList<QByteArray> lines = body.split('\n');
    QStringList got;
    for (const QByteArray& l : lines) got << QString::fromUtf8(l.endsWith('\r') ? l.chopped(1) : l);
    QCOMPARE(
        got,
        QStringList(
            {"MAIL FROM:<ayse@mynet.com>", "RCPT TO:<ali@ornek.com>", "",
             "From: \"ayse\" <ayse@mynet.com>", "To: <ali@ornek.com>",
             // a card's text is encoded in the header, as in an SMTP message
             "Subject: =?UTF-8?B?" +
                 QString::fromLatin1(QStringLiteral("Müşteri Listesi").toUtf8().toBase64()) + "?=",
             date, "", "<html>", "<p>Şişli</p>", "  <p>2</p>", "</html>"}));
    // Every line break in the body must be CR LF: one for each gap between lines.
    QCOMPARE(body.count("\r\n"), got.size() - 1);
}

// A sendmsg element in the httpmail namespace gives the target, and a path starting with '/' is
// resolved against the service's host. Any other namespace, or a reply that is not well-formed
// XML, falls back to the service address.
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
