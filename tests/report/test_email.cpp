/*
 * Exercises the report e-mail sender TeMailF and its settings window against local test servers.
 * The servers log logins to auth.log, messages to numbered JSON and .eml files, and web requests
 * to requests.jsonl, all in the per-test output folder. init gives each test a fresh temporary
 * folder, points the XDG config and cache variables into it so the settings land in
 * config/tizgen/eposta.ini, and writes the HTML report that is sent. ScriptedDialogs takes the
 * user's part: it records the messages shown and answers text requests from its queue. A test
 * writes settings, creates a sender from them and sends, then checks the finished signal, the
 * shown messages and what the server stored; cleanup deletes leftover senders before the folder
 * goes.
 */
#include "report/emailf.h"
#include "report/epostaayar.h"
#include "report/preview.h"
#include "tests/report/fixture.h"
#include "tests/report/test_email_servers.h"
#include "tests/support/keys.h"
#include "tests/support/scripted.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <sys/stat.h>

using report::TeMailF;
using namespace emailtest;

namespace {
// The account that startSmtp also hands to the test servers, so a login with it is accepted.
const QString kUser = QStringLiteral("ayse@ornek.com");
// The password holds a blank and a non-ASCII letter, so its encoding in the SMTP and web logins is
// compared too.
const QString kPass = QStringLiteral("gizli şifre");
const QString kTo = QStringLiteral("ali@ornek.com");
// The title mixes Turkish letters with a dash outside Latin-1, so the subject must be
// header-encoded to arrive intact.
const QString kTitle = QStringLiteral("Müşteri Listesi — Şişli, Iğdır");
// Turns CRLF into LF so decoded parts, which travel with CRLF line ends, compare with the LF-only
// bytes written in init.
QByteArray lf(QByteArray b) {
    return b.replace("\r\n", "\n");
}
}  // namespace

class TestEmail : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void smtpDeliversWithSettingsAccount_data();
    void smtpDeliversWithSettingsAccount();
    void wrongPasswordShowsServerRefusal();
    void unreachableServerRetriesOnTimer();
    void creationRefusals_data();
    void creationRefusals();
    void emptyRecipient();
    void encryptedLoginWithCertificateFile_data();
    void encryptedLoginWithCertificateFile();
    void starttlsWithUntrustedCertificateSendsNoPassword();
    void serverWithoutEncryption_data();
    void serverWithoutEncryption();
    void recipientThatIsNoPlainAddressIsRefused_data();
    void recipientThatIsNoPlainAddressIsRefused();
    void cardTextsInHeadersAreEncoded();
    void webMail_data();
    void webMail();
    void fromPreviewToServer();
    void settingsWindowTriesAndSaves();
    void tryLoginSendsNothing_data();
    void tryLoginSendsNothing();
    void previewOpensSettingsBeforeAskingTheRecipient_data();
    void previewOpensSettingsBeforeAskingTheRecipient();
    void newerMessageReplacesWaitingOne();
    void silentServerKeepsWindowAliveAndClosingBreaksOff();

private:
    // Recreated in init for each test and dropped in cleanup, taking the settings file,
    // certificate and server output with it.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<testsupport::ScriptedDialogs> dlg_;
    QString outdir_;
    QString html_;
    QByteArray htmlBytes_;

    // The path follows from XDG_CONFIG_HOME as set in init; TeMailF::create and TEPostaAyar are
    // given this same path.
    QString settingsFile() const {
        return dir_->filePath(QStringLiteral("config/tizgen/eposta.ini"));
    }
    // Writes the INI file the sender reads: address, password, server and port, then extra lines
    // such as Security= or CAFile=. Without a Security line the sender uses STARTTLS, as the
    // encrypted-login rows show.
    void settings(const QString& smtp, int port, const QString& pass = kPass,
                  const QByteArray& extra = {}) {
        writeSettings(settingsFile(), "EMail=" + kUser.toUtf8() + "\nPass=" + pass.toUtf8() +
                                          "\nSMTP=" + smtp.toUtf8() +
                                          "\nPort=" + QByteArray::number(port) + "\n" + extra);
    }
    // The server is told the account's address and password, so kPass logs in and any other
    // password is refused, with 535 in wrongPasswordShowsServerRefusal.
    bool startSmtp(Server& s, int port, const QStringList& extra = {}) {
        return s.start(QStringLiteral("test_email_smtpd.py"),
                       QStringList{"--port", QString::number(port), "--outdir", outdir_, "--user",
                                   kUser, "--password", kPass} +
                           extra);
    }
    // The server writes one JSON file per received message, so this counts deliveries; sorting by
    // name puts 001 first.
    QStringList received() const {
        return QDir(outdir_).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    }
    /// Sends through a new sender and waits until it reports the end of the attempt.
    QList<QVariant> sendAndWait(int timeoutMs = 20000) {
        // create returns null when the settings are refused, after showing why; the caller then
        // gets an empty list, as on a timeout.
        TeMailF* m = TeMailF::create(this, settingsFile());
        if (!m)
            return {};
        // finished carries success as its first argument and the text shown to the user as its
        // second.
        QSignalSpy done(m, &TeMailF::finished);
        QPointer<TeMailF> alive(m);
        m->SendReport(kTo, kTitle, html_);
        if (!done.wait(timeoutMs))
            return {};
        // The sender is removed by deferred deletion after finishing; waiting and flushing
        // DeferredDelete lets callers check that no TeMailF child is left.
        QTest::qWait(10);  // the deferred removal of the sender
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return done.takeFirst();
    }
    QString makeCertificate();
    /// Replaces a field's text as a user does: select all, then type.
    static void retype(QWidget* field, const QString& text) {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        testsupport::typeText(field, text);
    }
    template <class T>
    static T* child(QWidget* w, const char* name) {
        // A missing child is logged by name and null is returned, so a lookup that fails shows
        // which widget was missing.
        auto* c = w->findChild<T*>(QLatin1String(name));
        if (!c)
            qWarning() << "no" << name;
        return c;
    }
    /// The preview of a printout of so many people, shown.
    static std::unique_ptr<report::TQRStandardPreview> shownPreview(int people) {
        // The preview is given the prepared result of a report built over that many generated
        // people and is shown before it is returned.
        auto ds = fixture::people(people);
        report::Report r;
        fixture::buildReport(r, ds.get());
        auto w = std::make_unique<report::TQRStandardPreview>();
        w->setPrepared(r.prepare());
        w->show();
        return w;
    }
    QStringList tlsServerArgs(const QString& cert) const {
        // The key path matches the one makeCertificate writes, so makeCertificate must run first
        // in the same test.
        return {"--cert", cert, "--key", dir_->filePath(QStringLiteral("sunucu.key"))};
    }
};

void TestEmail::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    // Both variables are set before any sender or settings window exists, so both look for their
    // files under the temporary folder.
    qputenv("XDG_CONFIG_HOME", dir_->filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_CACHE_HOME", dir_->filePath(QStringLiteral("cache")).toUtf8());
    dlg_ = std::make_unique<testsupport::ScriptedDialogs>();
    outdir_ = dir_->filePath(QStringLiteral("gelen"));
    QDir().mkpath(outdir_);
    html_ = dir_->filePath(QStringLiteral("Dosya.HTM"));
    // The HTML holds an "=" sign and a 600-character line (15 characters repeated 40 times).
    // Quoted-printable must escape the one and wrap the other, and the decoded payloads are
    // compared with these exact bytes.
    htmlBytes_ = QStringLiteral(
                     "<!DOCTYPE html>\n<html lang=\"tr\">\n<head><meta charset=\"utf-8\">"
                     "</head>\n<body>\n<p>Ağaoğlu İnşaat = 0212 555 1234</p>\n"
                     "<p>.</p>\n<p>%1</p>\n</body>\n</html>\n")
                     .arg(QString("Çok uzun satır ").repeated(40))
                     .toUtf8();
    QFile f(html_);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(htmlBytes_);
}

void TestEmail::cleanup() {
    // Senders left behind by a failed test are deleted before the dialogs and the folder they use
    // go away.
    qDeleteAll(findChildren<TeMailF*>());
    dlg_.reset();
    dir_.reset();
}

void TestEmail::smtpDeliversWithSettingsAccount_data() {
    QTest::addColumn<QString>("offered");
    // Each row names the mechanisms the server offers; the sender must log in with one of them.
    QTest::newRow("LOGIN and PLAIN") << "LOGIN,PLAIN";
    QTest::newRow("LOGIN only") << "LOGIN";
    QTest::newRow("PLAIN only") << "PLAIN";
}

void TestEmail::smtpDeliversWithSettingsAccount() {
    QFETCH(QString, offered);
    Server smtp;
    QVERIFY(startSmtp(smtp, freePort(), {"--mechanisms", offered}));
    // a server without encryption takes the password only when the settings say so
    settings(QStringLiteral("127.0.0.1"), smtp.port(), kPass, "Security=none\n");

    const QList<QVariant> done = sendAndWait();
    QVERIFY2(!done.isEmpty(), qPrintable(smtp.errors()));
    // Success with Security=none still shows one message, and its text must say the mail went
    // unencrypted.
    QCOMPARE(done.at(0).toBool(), true);
    // and then the user is told
    QCOMPARE(dlg_->messages.size(), 1);
    QCOMPARE(dlg_->messages.first().caption, QStringLiteral("e-Mail"));
    QVERIFY2(dlg_->messages.first().text.contains(QStringLiteral("şifresizdi")),
             qPrintable(dlg_->messages.first().text));
    // The text sent with finished equals what the user was shown.
    QCOMPARE(done.at(1).toString(), dlg_->messages.first().text);
    QVERIFY(findChildren<TeMailF*>().isEmpty());  // the sender is gone after the attempt

    QCOMPARE(received().size(), 1);
    // 001 is the first message the server stored; its facts hold the envelope sender, the
    // recipients and the login used.
    const QJsonObject facts = readJson(outdir_ + "/001.json");
    QCOMPARE(facts["mail_from"].toString(), kUser);
    QCOMPARE(facts["rcpt_tos"].toArray(), QJsonArray({kTo}));
    QVERIFY(facts["authenticated"].toBool());
    const QJsonObject auth = facts["auth"].toObject();
    QVERIFY(offered.split(',').contains(auth["mechanism"].toString()));
    QCOMPARE(auth["login"].toString(), kUser);
    QCOMPARE(auth["password"].toString(), kPass);

    // parseMessage gives back the parsed headers and parts of the stored message.
    const QJsonObject msg = parseMessage(outdir_ + "/001.eml");
    QCOMPARE(msg["subject"].toString(), QStringLiteral("test_email ") + kTitle);
    const QString from = QStringLiteral("%1 <%2>").arg(report::mail::senderName(), kUser);
    QCOMPARE(msg["from"].toString(), from);
    QCOMPARE(msg["sender"].toString(), from);
    QCOMPARE(msg["to"].toString(), kTo);
    QCOMPARE(msg["x_mailer"].toString(), QStringLiteral("Orvu"));
    QCOMPARE(msg["type"].toString(), QStringLiteral("multipart/related"));
    QCOMPARE(msg["defects"].toInt(), 0);
    const QJsonArray parts = msg["parts"].toArray();
    // Two parts: the HTML as the body, and the same file attached under its own name as content
    // id, in quoted-printable.
    QCOMPARE(parts.size(), 2);
    const QJsonObject text = parts[0].toObject(), file = parts[1].toObject();
    QCOMPARE(text["type"].toString(), QStringLiteral("text/html"));
    QCOMPARE(text["disposition"].toString(), QString());
    QCOMPARE(lf(text["payload"].toString().toUtf8()), htmlBytes_);
    // startsWith leaves room for parameters after the type.
    QVERIFY(file["content_type"].toString().startsWith(QStringLiteral("plain/html")));
    QCOMPARE(file["content_id"].toString(), QStringLiteral("Dosya.HTM"));
    QCOMPARE(file["disposition"].toString(), QStringLiteral("attachment"));
    QCOMPARE(file["filename"].toString(), QStringLiteral("Dosya.HTM"));
    QCOMPARE(file["encoding"].toString(), QStringLiteral("quoted-printable"));
    QCOMPARE(file["payload"].toString(), text["payload"].toString());
}

void TestEmail::wrongPasswordShowsServerRefusal() {
    Server smtp;
    QVERIFY(startSmtp(smtp, freePort()));
    // With a wrong password, the server's 535 code and its reply text must reach the user in an
    // error message, and nothing is delivered.
    settings(QStringLiteral("127.0.0.1"), smtp.port(), QStringLiteral("yanlış"), "Security=none\n");
    const QList<QVariant> done = sendAndWait();
    QVERIFY(!done.isEmpty());
    QCOMPARE(done.at(0).toBool(), false);
    QCOMPARE(dlg_->messages.size(), 1);
    const dialogs::Message& m = dlg_->messages.first();
    QCOMPARE(m.icon, dialogs::Icon::Error);
    QVERIFY2(m.text.contains(QStringLiteral("şifreyi kabul etmedi")), qPrintable(m.text));
    QVERIFY2(m.text.contains(QStringLiteral("535")), qPrintable(m.text));
    QVERIFY2(m.text.contains(QStringLiteral("Authentication credentials invalid")),
             qPrintable(m.text));
    QVERIFY(received().isEmpty());
}

void TestEmail::unreachableServerRetriesOnTimer() {
    // The port is taken before any server listens on it, so the first attempts fail to connect.
    const int port = freePort();
    settings(QStringLiteral("127.0.0.1"), port, kPass, "Security=none\n");
    TeMailF* m = TeMailF::create(this, settingsFile());
    QVERIFY(m);
    QSignalSpy waiting(m, &TeMailF::waiting);
    QSignalSpy done(m, &TeMailF::finished);
    m->SendReport(kTo, kTitle, html_);
    // The first attempt is scheduled 100 ms after SendReport.
    QCOMPARE(m->Timer1->interval(), 100);
    QVERIFY(m->Timer1->isActive());
    QVERIFY(waiting.wait(5000));
    // nobody listens yet: nothing shown, the timer goes on every 8 seconds
    QVERIFY(dlg_->messages.isEmpty());
    QVERIFY(m->Timer1->isActive());
    // After a failed connection the retry interval grows to 8000 ms, and nothing is shown yet.
    QCOMPARE(m->Timer1->interval(), 8000);
    QCOMPARE(done.count(), 0);

    // The server starts on the same port; the next retry, at most 8 s away, must get through
    // within the 12 s wait.
    Server smtp;
    QVERIFY(startSmtp(smtp, port));
    QVERIFY(done.wait(12000));
    QCOMPARE(done.first().at(0).toBool(), true);
    QVERIFY(waiting.count() >= 1);
    QCOMPARE(received().size(), 1);
    QCOMPARE(dlg_->messages.size(), 1);  // only the word that it went unencrypted
}

void TestEmail::creationRefusals_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("message");
    // Rows give the settings file's contents, its mode (-1 writes no file) and a fragment the
    // refusal must contain.
    QTest::newRow("no address") << QByteArray("Pass=p\nSMTP=s\n") << 0600
                                << "Ayarlarda kendi e-posta adresinizi yazmamışsınız.";
    QTest::newRow("no password") << QByteArray("EMail=a@b\nSMTP=s\n") << 0600
                                 << "Ayarlarda kendi e-posta şifrenizi yazmamışsınız.";
    QTest::newRow("no server") << QByteArray("EMail=a@b\nPass=p\nSMTP=\n") << 0600
                               << "Ayarlarda kendi SMTP adresinizi yazmamışsınız.";
    QTest::newRow("no file yet") << QByteArray() << -1
                                 << "Ayarlarda kendi e-posta adresinizi yazmamışsınız.";
    // Mode 0644 lets group and others read the file holding the password; the refusal tells the
    // user to chmod 600.
    QTest::newRow("others may read")
        << QByteArray("EMail=a@b\nPass=p\nSMTP=s\n") << 0644 << "chmod 600";
    QTest::newRow("unknown security") << QByteArray("EMail=a@b\nPass=p\nSMTP=s\nSecurity=SSL\n")
                                      << 0600 << "STARTTLS, TLS ya da none";
    // A CR in the address would let a second SMTP command follow it, so creation refuses such an
    // address.
    QTest::newRow("sender address with a line break")
        << QByteArray("EMail=a@b\rRCPT TO:<x@y>\nPass=p\nSMTP=s\n") << 0600 << "satır sonu";
}

void TestEmail::creationRefusals() {
    QFETCH(QByteArray, file);
    QFETCH(int, mode);
    QFETCH(QString, message);
    // A mode of 0600 gives only the owner read and write; the other mode used in the rows is 0644.
    if (mode >= 0) {
        writeSettings(settingsFile(), file);
        QFile::setPermissions(settingsFile(), mode == 0600 ? (QFile::ReadOwner | QFile::WriteOwner)
                                                           : (QFile::ReadOwner | QFile::WriteOwner |
                                                              QFile::ReadGroup | QFile::ReadOther));
    }
    QVERIFY(!TeMailF::create(this, settingsFile()));
    QCOMPARE(dlg_->messages.size(), 1);
    QCOMPARE(dlg_->messages.first().caption, QStringLiteral("E-Posta gönderemezsiniz."));
    QCOMPARE(dlg_->messages.first().buttons, dialogs::Ok);
    QVERIFY2(dlg_->messages.first().text.contains(message),
             qPrintable(dlg_->messages.first().text));
    QVERIFY(findChildren<TeMailF*>().isEmpty());
    // Even the row that wrote no file ends with the settings file present, so a refused create
    // leaves one in place.
    QVERIFY(QFile::exists(settingsFile()));
}

void TestEmail::emptyRecipient() {
    Server smtp;
    QVERIFY(startSmtp(smtp, freePort()));
    settings(QStringLiteral("127.0.0.1"), smtp.port());
    TeMailF* m = TeMailF::create(this, settingsFile());
    QVERIFY(m);
    // A recipient of blanks counts as empty: one message, no timer started, and nothing reaches
    // the server within 300 ms.
    m->SendReport(QStringLiteral("  "), kTitle, html_);
    QCOMPARE(dlg_->texts_shown(), QStringList{"Gönderilecek e-Posta adresini yazmalısınız."});
    QCOMPARE(dlg_->captions(), QStringList{"e-mail adresi boş"});
    QVERIFY(!m->Timer1->isActive());
    QTest::qWait(300);
    QVERIFY(received().isEmpty());
    delete m;
}

QString TestEmail::makeCertificate() {
    const QString cert = dir_->filePath(QStringLiteral("sunucu.pem"));
    const QString key = dir_->filePath(QStringLiteral("sunucu.key"));
    QProcess p;
    p.start(QStringLiteral("openssl"), {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                                        key, "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1",
                                        "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"});
    p.waitForFinished(30000);
    // An empty result means openssl failed or could not run, and callers QVERIFY on it.
    return p.exitCode() == 0 ? cert : QString();
}

void TestEmail::encryptedLoginWithCertificateFile_data() {
    QTest::addColumn<QByteArray>("security");  // the Security line, "" for none
    QTest::addColumn<bool>("implicitTls");
    // Without a Security line the sender behaves as with STARTTLS named.
    QTest::newRow("STARTTLS by default") << QByteArray() << false;
    QTest::newRow("STARTTLS named") << QByteArray("Security=starttls\n") << false;
    // TLS from the first byte needs the server in implicit-TLS mode, which the implicitTls column
    // turns on.
    QTest::newRow("TLS from the start") << QByteArray("Security=TLS\n") << true;
}

void TestEmail::encryptedLoginWithCertificateFile() {
    QFETCH(QByteArray, security);
    QFETCH(bool, implicitTls);
    const QString cert = makeCertificate();
    QVERIFY(!cert.isEmpty());
    Server smtp;
    QStringList args = tlsServerArgs(cert);
    if (implicitTls)
        args << "--implicit-tls";
    QVERIFY(startSmtp(smtp, freePort(), args));
    // CAFile names the self-signed certificate, so the sender trusts this server.
    settings(QStringLiteral("127.0.0.1"), smtp.port(), kPass,
             "CAFile=" + cert.toUtf8() + "\n" + security);
    const QList<QVariant> done = sendAndWait();
    QVERIFY2(!done.isEmpty(), qPrintable(smtp.errors()));
    QVERIFY2(done.at(0).toBool(), qPrintable(dlg_->texts_shown().join('|')));
    QVERIFY2(dlg_->messages.isEmpty(), qPrintable(dlg_->texts_shown().join('|')));  // silent
    const QJsonObject facts = readJson(outdir_ + "/001.json");
    // tls in the facts means the session was encrypted; the auth record's own tls flag means the
    // login happened inside it.
    QVERIFY(facts["tls"].toBool());
    QCOMPARE(facts["auth"].toObject()["password"].toString(), kPass);
    QVERIFY(facts["auth"].toObject()["tls"].toBool());  // the password came encrypted
}

void TestEmail::starttlsWithUntrustedCertificateSendsNoPassword() {
    const QString cert = makeCertificate();
    QVERIFY(!cert.isEmpty());
    Server smtp;
    QVERIFY(startSmtp(smtp, freePort(), tlsServerArgs(cert)));
    settings(QStringLiteral("127.0.0.1"), smtp.port());  // the certificate is trusted by nobody
    const QList<QVariant> done = sendAndWait();
    QVERIFY(!done.isEmpty());
    QCOMPARE(done.at(0).toBool(), false);
    QCOMPARE(dlg_->messages.size(), 1);
    QVERIFY2(dlg_->messages.first().text.contains(QStringLiteral("güvenli bağlantı kurulamadı")),
             qPrintable(dlg_->messages.first().text));
    QVERIFY(!QFile::exists(outdir_ + "/auth.log"));  // no password reached the server
    QVERIFY(received().isEmpty());
}

void TestEmail::serverWithoutEncryption_data() {
    QTest::addColumn<QByteArray>("security");
    QTest::addColumn<QString>("shown");
    // The server gets no certificate, so in STARTTLS mode the sender must stop with the
    // not-offered message, and in TLS mode the secure link fails to form.
    QTest::newRow("no Security line") << QByteArray() << "(STARTTLS) sunmuyor";
    QTest::newRow("STARTTLS named") << QByteArray("Security=STARTTLS\n") << "(STARTTLS) sunmuyor";
    QTest::newRow("TLS named") << QByteArray("Security=TLS\n") << "güvenli bağlantı kurulamadı";
}

// Anyone between the program and the server can strip STARTTLS from its answer: the password
// must then stay home.
void TestEmail::serverWithoutEncryption() {
    QFETCH(QByteArray, security);
    QFETCH(QString, shown);
    Server smtp;
    QVERIFY(startSmtp(smtp, freePort()));
    settings(QStringLiteral("127.0.0.1"), smtp.port(), kPass, security);
    const QList<QVariant> done = sendAndWait();
    QVERIFY(!done.isEmpty());
    QCOMPARE(done.at(0).toBool(), false);
    QCOMPARE(dlg_->messages.size(), 1);
    QCOMPARE(dlg_->messages.first().icon, dialogs::Icon::Error);
    QVERIFY2(dlg_->messages.first().text.contains(shown), qPrintable(dlg_->messages.first().text));
    QVERIFY(!QFile::exists(outdir_ + "/auth.log"));  // no password reached the server
    QVERIFY(received().isEmpty());
}

void TestEmail::recipientThatIsNoPlainAddressIsRefused_data() {
    QTest::addColumn<QString>("recipient");
    QTest::addColumn<QString>("why");
    // Each row gives a recipient and a fragment the refusal must contain, naming the reason.
    QTest::newRow("CR LF and a hidden recipient") << "ali@ornek.com>\r\nRCPT TO:<gizli@ornek.com"
                                                  << "satır sonu";
    QTest::newRow("LF alone") << "ali@ornek.com\nRCPT TO:<gizli@ornek.com>"
                              << "satır sonu";
    QTest::newRow("NUL") << QStringLiteral("ali@ornek.com") + QChar(0) + "x"
                         << "denetim";
    QTest::newRow("angle brackets") << "<ali@ornek.com>"
                                    << "< ya da >";
    QTest::newRow("blank inside") << "ali @ornek.com"
                                  << "boşluk";
    QTest::newRow("two addresses") << "ali@ornek.com,gizli@ornek.com"
                                   << "tek bir adres";
    QTest::newRow("Turkish letter") << "ayşe@ornek.com"
                                    << "ASCII";
    QTest::newRow("no domain") << "ali@"
                               << "ad@alan.adı";
}

void TestEmail::recipientThatIsNoPlainAddressIsRefused() {
    QFETCH(QString, recipient);
    QFETCH(QString, why);
    Server smtp;
    QVERIFY(startSmtp(smtp, freePort()));
    // a server that takes anything: what the check lets through would arrive
    settings(QStringLiteral("127.0.0.1"), smtp.port(), kPass, "Security=none\n");
    TeMailF* m = TeMailF::create(this, settingsFile());
    QVERIFY(m);
    QSignalSpy done(m, &TeMailF::finished);
    // The check runs inside SendReport: finished has fired once by the time it returns, before any
    // connection.
    m->SendReport(recipient, kTitle, html_);
    QCOMPARE(done.count(), 1);
    QCOMPARE(done.first().at(0).toBool(), false);
    QCOMPARE(dlg_->captions(), QStringList{"e-mail adresi geçersiz"});
    QVERIFY2(dlg_->messages.first().text.contains(why), qPrintable(dlg_->messages.first().text));
    QVERIFY(!dlg_->messages.first().text.contains(QLatin1Char('\n')));  // shown as ␍␊
    QVERIFY(!m->Timer1->isActive());
    delete m;

    // the sending function itself refuses it too, before any connection
    report::mail::SmtpJob job;
    job.settings = report::mail::readSettings(settingsFile()).settings;
    job.recipient = recipient;
    job.message = "Subject: x\r\n\r\nx\r\n";
    const report::mail::Outcome o = report::mail::sendSmtp(job);
    QCOMPARE(o.kind, report::mail::Outcome::Failed);
    QVERIFY2(o.text.contains(why), qPrintable(o.text));
    // The wait gives the server time to log anything that slipped through before the absence
    // checks.
    QTest::qWait(200);
    QVERIFY(!QFile::exists(outdir_ + "/auth.log"));
    QVERIFY(received().isEmpty());
}

void TestEmail::cardTextsInHeadersAreEncoded() {
    Server smtp;
    QVERIFY(startSmtp(smtp, freePort()));
    settings(QStringLiteral("127.0.0.1"), smtp.port(), kPass, "Security=none\n");
    TeMailF* m = TeMailF::create(this, settingsFile());
    QVERIFY(m);
    QSignalSpy done(m, &TeMailF::finished);
    // a card's name in the report title, with a line break that would start a header
    m->SendReport(kTo, QStringLiteral("Ayşe Işık\r\nBcc: gizli@ornek.com\nX-Ek: 1"), html_);
    QVERIFY(done.wait(20000));
    QVERIFY(done.first().at(0).toBool());
    // Only the real recipient is in the envelope; the Bcc text in the title added none.
    QCOMPARE(readJson(outdir_ + "/001.json")["rcpt_tos"].toArray(), QJsonArray({kTo}));
    QFile eml(outdir_ + "/001.eml");
    QVERIFY(eml.open(QIODevice::ReadOnly));
    const QByteArray raw = eml.readAll();
    // The header block is everything before the first empty line.
    const QByteArray head = raw.left(raw.indexOf("\r\n\r\n"));
    QVERIFY2(!head.contains("Bcc:") && !head.contains("X-Ek"), head.constData());
    for (const QByteArray& line : head.split('\n'))
        for (char c : line)
            QVERIFY2(uchar(c) < 0x80, line.constData());  // raw UTF-8 never stands in a header
    const QJsonObject msg = parseMessage(outdir_ + "/001.eml");
    // The parsed subject shows each line break in the title turned into a single space.
    QCOMPARE(msg["subject"].toString(),
             QStringLiteral("test_email Ayşe Işık Bcc: gizli@ornek.com X-Ek: 1"));
    QCOMPARE(msg["defects"].toInt(), 0);
}

void TestEmail::webMail_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("refusePost");
    QTest::addColumn<QString>("scheme");  // http, https, or https announcing an http address
    QTest::addColumn<QByteArray>("security");
    QTest::addColumn<QString>("shown");  // "" = nothing shown
    QTest::addColumn<int>("requests");   // requests with the login that reached the service
    const QByteArray none("Security=none\n");
    // Two authorised requests are expected here: the discovery, then the post.
    QTest::newRow("service answers") << "xml" << false << "http" << none << "Posta gönderildi" << 2;
    // An empty answer to the discovery ends with no message and counts as not delivered, since
    // success is expected only in rows that show "Posta gönderildi".
    QTest::newRow("empty answer") << "empty" << false << "http" << none << "" << 1;
    QTest::newRow("answer is no XML")
        << "notxml" << false << "http" << none << "Server' in cevabı geçersiz..." << 1;
    QTest::newRow("post refused") << "xml" << true << "http" << none << "550" << 2;
    // http without Security=none is refused before any request: zero authorised requests and no
    // log file.
    QTest::newRow("http without none gets no password")
        << "xml" << false << "http" << QByteArray() << "şifresiz (http://)" << 0;
    QTest::newRow("https") << "xml" << false << "https" << QByteArray() << "Posta gönderildi" << 2;
    // Over https the service announces an http send address; after the discovery the sender
    // refuses to post to it.
    QTest::newRow("https announcing an http send address")
        << "xml" << false << "https+http" << QByteArray() << "şifresiz (http://)" << 1;
}

void TestEmail::webMail() {
    QFETCH(QString, mode);
    QFETCH(bool, refusePost);
    QFETCH(QString, scheme);
    QFETCH(QByteArray, security);
    QFETCH(QString, shown);
    QFETCH(int, requests);
    // In every row that reaches a post, the post is the second authorised request, so posts is
    // requests minus one.
    const int posts = requests - 1;
    QStringList tls;
    QByteArray extra = security;
    if (scheme.startsWith(QLatin1String("https"))) {
        const QString cert = makeCertificate();
        QVERIFY(!cert.isEmpty());
        tls = tlsServerArgs(cert);
        // This flag makes the https service announce an http send address, for the https+http row.
        if (scheme.endsWith(QLatin1String("+http")))
            tls << "--announce-http";
        extra += "CAFile=" + cert.toUtf8() + "\n";
    }
    Server http;
    QStringList args{"--outdir", outdir_, "--mode", mode, "--user", kUser, "--password", kPass};
    if (refusePost)
        args << "--refuse-post";
    QVERIFY(http.start(QStringLiteral("test_email_httpd.py"), args + tls));
    const QString service = QStringLiteral("%1://127.0.0.1:%2/httpmail")
                                .arg(tls.isEmpty() ? "http" : "https")
                                .arg(http.port());
    // The WebMail line points the sender at the local service started above.
    settings(QStringLiteral("smtp.MyNet.com"), 25, kPass,
             "WebMail=" + service.toUtf8() + "\n" + extra);

    TeMailF* m = TeMailF::create(this, settingsFile());
    QVERIFY(m);
    QSignalSpy done(m, &TeMailF::finished);
    m->SendReport(kTo, kTitle, html_);
    QVERIFY(!m->Timer1->isActive());  // the web-mail way does not use the timer
    QVERIFY(done.wait(20000));
    // finished reports success exactly in the rows that expect the message to be sent.
    QCOMPARE(done.first().at(0).toBool(), shown == QStringLiteral("Posta gönderildi"));
    if (shown.isEmpty()) {
        QVERIFY(dlg_->messages.isEmpty());
    } else {
        QCOMPARE(dlg_->messages.size(), 1);
        QVERIFY2(dlg_->messages.first().text.contains(shown),
                 qPrintable(dlg_->messages.first().text));
        if (shown == QStringLiteral("Posta gönderildi")) {
            QCOMPARE(dlg_->messages.first().caption, QStringLiteral("e-Mail"));
            // the user is told when it went without encryption, and only then
            QCOMPARE(dlg_->messages.first().text.contains(QStringLiteral("şifresizdi")),
                     scheme == QLatin1String("http"));
        }
        if (refusePost)
            QCOMPARE(dlg_->messages.first().icon, dialogs::Icon::Error);
    }
    delete m;

    // what the service saw: the challenged request first, then the same one with the login
    QFile log(outdir_ + "/requests.jsonl");
    // Zero requests means the refusal came before any connection, so the service wrote no log.
    if (!requests) {
        QVERIFY(!log.exists());  // refused before any request
        return;
    }
    QVERIFY(log.open(QIODevice::ReadOnly));
    QList<QJsonObject> authorised;
    // One JSON object per line; requests without the login, the challenged first tries, are
    // skipped.
    for (const QByteArray& line : log.readAll().split('\n'))
        if (!line.isEmpty()) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (o["authorised"].toBool())
                authorised << o;
        }
    QCOMPARE(authorised.size(), requests);
    const QJsonObject find = authorised[0];
    QCOMPARE(find["method"].toString(), QStringLiteral("PROPFIND"));
    QCOMPARE(find["path"].toString(), QStringLiteral("/httpmail"));
    QCOMPARE(find["headers"].toObject()["user-agent"].toString(),
             QString::fromLatin1(report::mail::webMailUserAgent()));
    // Bodies are logged base64-encoded, and the discovery body must equal propfindDocument.
    QCOMPARE(QByteArray::fromBase64(find["body"].toString().toLatin1()),
             report::mail::propfindDocument());
    if (posts <= 0)
        return;
    const QJsonObject post = authorised[1];
    QCOMPARE(post["method"].toString(), QStringLiteral("POST"));
    QCOMPARE(post["path"].toString(), QStringLiteral("/gonder"));  // the announced address
    const QJsonObject h = post["headers"].toObject();
    QCOMPARE(h["saveinsent"].toString(), QStringLiteral("t"));
    QCOMPARE(h["content-type"].toString(), QStringLiteral("message/rfc821"));
    QCOMPARE(h["user-agent"].toString(), QString::fromLatin1(report::mail::webMailUserAgent()));
    const QList<QByteArray> lines =
        QByteArray::fromBase64(post["body"].toString().toLatin1()).split('\n');
    QStringList head;
    // Each line ends in CRLF; splitting on LF leaves the CR, which chopped(1) removes.
    for (int i = 0; i < 8; ++i) head << QString::fromUtf8(lines[i]).chopped(1);
    // The post opens with MAIL FROM and RCPT TO lines and a blank line, then the From, To, Subject
    // and Date headers; head[6] is passed through because the Date line is checked on its own
    // below.
    QCOMPARE(head.mid(0, 7),
             QStringList({"MAIL FROM:<" + kUser + ">", "RCPT TO:<" + kTo + ">", "",
                          "From: \"" + report::mail::senderName() + "\" <" + kUser + ">",
                          "To: <" + kTo + ">", "Subject: " + report::mail::encodeHeaderText(kTitle),
                          head[6]}));
    QVERIFY(head[6].startsWith("Date: ") && head[6].endsWith(" -6000"));
    QCOMPARE(head[7], QString());
    QByteArray rest = lines.mid(8).join('\n');
    // Adding one LF back matches htmlBytes_, so the posted body ends without a final line break.
    QCOMPARE(rest.replace("\r\n", "\n") + "\n", htmlBytes_);
}

void TestEmail::fromPreviewToServer() {
    const QString cert = makeCertificate();
    QVERIFY(!cert.isEmpty());
    Server smtp;
    QVERIFY(startSmtp(smtp, freePort(), tlsServerArgs(cert)));
    settings(QStringLiteral("127.0.0.1"), smtp.port(), kPass, "CAFile=" + cert.toUtf8() + "\n");

    // 60 people, so the body must hold the first and the last row, Kişi 001 and Kişi 060.
    const auto preview = shownPreview(60);
    report::TQRStandardPreview& w = *preview;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // A queued answer for the recipient prompt that the e-mail button raises.
    dlg_->texts << kTo;
    w.findChild<QToolButton*>(QStringLiteral("ToolButton7"))->click();
    auto* sender = w.findChild<TeMailF*>();
    QVERIFY(sender);  // made by the window, owned by it
    QTRY_VERIFY_WITH_TIMEOUT(received().size() == 1, 20000);
    // The sender, owned by the preview, removes itself once delivery is done.
    QTRY_VERIFY(!w.findChild<TeMailF*>());
    QVERIFY(dlg_->messages.isEmpty());

    const QJsonObject msg = parseMessage(outdir_ + "/001.eml");
    QCOMPARE(msg["subject"].toString(), QStringLiteral("test_email Deneme Raporu"));
    const QJsonArray parts = msg["parts"].toArray();
    QCOMPARE(parts.size(), 2);
    const QString body = parts[0].toObject()["payload"].toString();
    QVERIFY(body.contains(QStringLiteral("Müşteri Listesi")));
    QVERIFY(body.contains(QStringLiteral("Kişi 001")));
    QVERIFY(body.contains(QStringLiteral("Kişi 060")));
    // The attachment is the preview's scratch HTML file, compared after line ends are evened out.
    QFile scratch(report::TQRStandardPreview::scratchHtmlPath());
    QVERIFY(scratch.open(QIODevice::ReadOnly));
    QCOMPARE(lf(parts[1].toObject()["payload"].toString().toUtf8()), lf(scratch.readAll()));
}

void TestEmail::settingsWindowTriesAndSaves() {
    Server smtp;
    QVERIFY(startSmtp(smtp, freePort()));  // offers no STARTTLS
    // The file starts with a comment line and a WebMail line; saving must keep both, in place, at
    // the top.
    writeSettings(settingsFile(),
                  "; kendi notum\nWebMail=http://127.0.0.1:9/httpmail\n"
                  "EMail=eski@ornek.com\nPass=eski\nSMTP=eski.ornek.com\n");
    report::TEPostaAyar w(nullptr, settingsFile());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(), QStringLiteral("E-posta Ayarları"));

    // every field carries its caption: a buddy label and the accessible name
    const QList<QPair<const char*, QString>> fields = {{"EMailEDT", "Gönderen e-posta adresi"},
                                                       {"PassEDT", "Şifre"},
                                                       {"SMTPEDT", "SMTP sunucusu"},
                                                       {"PortEDT", "Port"},
                                                       {"SecurityCB", "Güvenlik"},
                                                       {"CAFileEDT", "Sertifika dosyası"}};
    // Each field needs its accessible name and a visible label whose buddy it is.
    for (const auto& [name, caption] : fields) {
        QWidget* field = child<QWidget>(&w, name);
        QVERIFY(field);
        QCOMPARE(field->accessibleName(), caption);
        bool labelled = false;
        for (QLabel* l : w.findChildren<QLabel*>())
            labelled = labelled || (l->buddy() == field && l->isVisible());
        QVERIFY2(labelled, name);
    }
    auto* email = child<QLineEdit>(&w, "EMailEDT");
    auto* pass = child<QLineEdit>(&w, "PassEDT");
    auto* server = child<QLineEdit>(&w, "SMTPEDT");
    auto* port = child<QSpinBox>(&w, "PortEDT");
    auto* security = child<QComboBox>(&w, "SecurityCB");
    auto* dene = child<QPushButton>(&w, "Dene");
    auto* result = child<QLabel>(&w, "Sonuc");
    QCOMPARE(email->text(), QStringLiteral("eski@ornek.com"));
    QCOMPARE(pass->echoMode(), QLineEdit::Password);
    QCOMPARE(port->value(), 25);
    // With no Security line the window shows STARTTLS, the same default the sender uses.
    QCOMPARE(security->currentText(), QStringLiteral("STARTTLS"));
    QStringList choices;
    for (int i = 0; i < security->count(); ++i) choices << security->itemText(i);
    QCOMPARE(choices, (QStringList{"STARTTLS", "TLS", "Yok (şifresiz)"}));

    retype(email, kUser);
    retype(pass, QStringLiteral("yanlış"));
    retype(server, QStringLiteral("127.0.0.1"));
    retype(port, QString::number(smtp.port()));
    QSignalSpy tried(&w, &report::TEPostaAyar::tried);
    // press clicks Dene and waits for tried; tried's second argument must equal the result label's
    // text, and Dene must be enabled again afterwards.
    auto press = [&](const QString& expect) {
        QTest::mouseClick(dene, Qt::LeftButton);
        QVERIFY(tried.wait(20000));
        const QList<QVariant> got = tried.takeFirst();
        QVERIFY2(result->text().contains(expect), qPrintable(result->text()));
        QCOMPARE(got.at(1).toString(), result->text());
        QVERIFY(dene->isEnabled());
    };
    // STARTTLS, and the server offers none: no password goes
    press(QStringLiteral("(STARTTLS) sunmuyor"));
    QVERIFY(!QFile::exists(outdir_ + "/auth.log"));

    // End picks the last choice, the unencrypted one, and SecurityNote becomes visible.
    security->setFocus();
    QTest::keyClick(security, Qt::Key_End);
    QCOMPARE(security->currentText(), QStringLiteral("Yok (şifresiz)"));
    QVERIFY(child<QLabel>(&w, "SecurityNote")->isVisible());
    // The password is still the wrong one: now that the login is sent, the server refuses it.
    press(QStringLiteral("kabul etmedi"));
    retype(pass, kPass);
    // With the right password the try logs in and reports it, noting that it was unencrypted and
    // that no mail was sent.
    press(QStringLiteral("Giriş başarılı"));
    QVERIFY(result->text().contains(QStringLiteral("şifresiz")));
    QVERIFY(result->text().contains(QStringLiteral("Posta gönderilmedi")));
    QFile log(outdir_ + "/auth.log");
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QJsonObject login =
        QJsonDocument::fromJson(log.readAll().trimmed().split('\n').last()).object();
    QCOMPARE(login["login"].toString(), kUser);
    QCOMPARE(login["password"].toString(), kPass);
    QVERIFY(received().isEmpty());  // logged in, nothing sent
    QVERIFY(dlg_->messages.isEmpty());

    // When TIZGEN_SHOTS names a folder, a picture of the window is saved there.
    const QString shots = qEnvironmentVariable("TIZGEN_SHOTS");
    if (!shots.isEmpty())
        w.grab().save(shots + QStringLiteral("/eposta_ayarlari.png"));

    QTest::mouseClick(child<QPushButton>(&w, "Kaydet"), Qt::LeftButton);
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QVERIFY(dlg_->messages.isEmpty());
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(settingsFile()).constData(), &st), 0);
    // The saved file is readable only by its owner, the mode that creation demands.
    QCOMPARE(int(st.st_mode & 0777), 0600);
    QFile saved(settingsFile());
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // Existing lines are rewritten in place, Port and Security are added after them, and "Yok
    // (şifresiz)" is stored as none.
    QCOMPARE(QString::fromUtf8(saved.readAll()),
             QStringLiteral("; kendi notum\nWebMail=http://127.0.0.1:9/httpmail\nEMail=%1\n"
                            "Pass=%2\nSMTP=127.0.0.1\nPort=%3\nSecurity=none\n")
                 .arg(kUser, kPass)
                 .arg(smtp.port()));

    // what was saved sends
    const QList<QVariant> done = sendAndWait();
    QVERIFY(!done.isEmpty());
    QVERIFY(done.at(0).toBool());
    // The saved settings send through the SMTP server, and one message arrives.
    QCOMPARE(received().size(), 1);
}

void TestEmail::tryLoginSendsNothing_data() {
    QTest::addColumn<QString>("server");  // smtp-starttls, smtp-noauth, webmail-https, webmail-http
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("said");
    // Each row gives the server kind, whether tryLogin reports Delivered, and a fragment of its
    // text.
    QTest::newRow("STARTTLS with a certificate file")
        << "smtp-starttls" << true << "Bağlantı şifreliydi (STARTTLS)";
    QTest::newRow("server that asks no login") << "smtp-noauth" << true << "şifre denenmedi";
    QTest::newRow("web mail over https")
        << "webmail-https" << true << "posta servisi adresinizi ve şifrenizi kabul etti";
    QTest::newRow("web mail over http") << "webmail-http" << false << "şifresiz (http://)";
}

void TestEmail::tryLoginSendsNothing() {
    QFETCH(QString, server);
    QFETCH(bool, ok);
    QFETCH(QString, said);
    const QString cert = makeCertificate();
    QVERIFY(!cert.isEmpty());
    Server s;
    report::mail::Settings set;
    set.email = kUser;
    set.pass = kPass;
    // caFile is set in every row; the rows with TLS servers are the ones that use it.
    set.caFile = cert;
    if (server.startsWith(QLatin1String("smtp"))) {
        QVERIFY(startSmtp(s, freePort(),
                          server == QLatin1String("smtp-noauth") ? QStringList{"--no-auth"}
                                                                 : tlsServerArgs(cert)));
        set.smtp = QStringLiteral("127.0.0.1");
        set.port = s.port();
        // The login-less server runs unencrypted, so the settings must say None for the try to go
        // ahead.
        if (server == QLatin1String("smtp-noauth"))
            set.security = report::mail::Security::None;
    } else {
        const bool https = server.endsWith(QLatin1String("https"));
        QVERIFY(s.start(QStringLiteral("test_email_httpd.py"),
                        QStringList{"--outdir", outdir_, "--user", kUser, "--password", kPass} +
                            (https ? tlsServerArgs(cert) : QStringList{})));
        set.smtp = QStringLiteral("smtp.mynet.com");
        set.webMailService = QStringLiteral("%1://127.0.0.1:%2/httpmail")
                                 .arg(https ? "https" : "http")
                                 .arg(s.port());
    }
    // tryLogin checks the login without sending anything; Delivered is its report when the login
    // is accepted.
    const report::mail::Outcome o = report::mail::tryLogin(set);
    QVERIFY2((o.kind == report::mail::Outcome::Delivered) == ok, qPrintable(o.text));
    QVERIFY2(o.text.contains(said), qPrintable(o.text));
    QTest::qWait(100);
    QVERIFY(received().isEmpty());
    QFile log(outdir_ + "/requests.jsonl");  // web mail: at most the discovery, never a post
    if (log.open(QIODevice::ReadOnly))
        QVERIFY(!log.readAll().contains("\"POST\""));
}

void TestEmail::previewOpensSettingsBeforeAskingTheRecipient_data() {
    QTest::addColumn<bool>("save");
    QTest::newRow("filled in and saved") << true;
    QTest::newRow("closed with Esc") << false;
}

void TestEmail::previewOpensSettingsBeforeAskingTheRecipient() {
    QFETCH(bool, save);
    const QString cert = makeCertificate();
    QVERIFY(!cert.isEmpty());
    Server smtp;
    QVERIFY(startSmtp(smtp, freePort(), tlsServerArgs(cert)));

    const auto shown = shownPreview(5);
    report::TQRStandardPreview& preview = *shown;
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    dlg_->texts << kTo;

    // no settings file yet: the window opens before anything is asked
    QString note;
    // Stays -1 until the callback runs; a 0 there shows no text request came before the settings
    // window.
    int askedBefore = -1;
    bool seen = false;
    // Fires once the click below has entered a modal loop; QTRY waits until the settings window is
    // the active modal widget.
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY(qobject_cast<report::TEPostaAyar*>(QApplication::activeModalWidget()));
        auto* w = qobject_cast<report::TEPostaAyar*>(QApplication::activeModalWidget());
        seen = true;
        askedBefore = dlg_->textRequests.size();
        note = child<QLabel>(w, "Uyari")->text();
        const QString shots = qEnvironmentVariable("TIZGEN_SHOTS");
        if (!shots.isEmpty())
            w->grab().save(shots + QStringLiteral("/eposta_ayarlari_eksik.png"));
        if (!save) {
            QTest::keyClick(w, Qt::Key_Escape);
            return;
        }
        retype(child<QLineEdit>(w, "EMailEDT"), kUser);
        retype(child<QLineEdit>(w, "PassEDT"), kPass);
        retype(child<QLineEdit>(w, "SMTPEDT"), QStringLiteral("127.0.0.1"));
        retype(child<QSpinBox>(w, "PortEDT"), QString::number(smtp.port()));
        retype(child<QLineEdit>(w, "CAFileEDT"), cert);
        QTest::keyClick(child<QLineEdit>(w, "CAFileEDT"), Qt::Key_Return);  // "Kaydet"
    });
    // click returns only after the settings window and, when it is saved, the recipient prompt are
    // done.
    child<QToolButton>(&preview, "ToolButton7")->click();
    QVERIFY(seen);
    QCOMPARE(askedBefore, 0);
    QCOMPARE(note, QStringLiteral("Ayarlarda kendi e-posta adresinizi yazmamışsınız."));
    if (!save) {
        // Closing with Esc ends the send: no recipient is asked for and no sender is made.
        QVERIFY(dlg_->textRequests.isEmpty());
        QVERIFY(!preview.findChild<TeMailF*>());
        return;
    }
    QCOMPARE(dlg_->textRequests.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(received().size() == 1, 20000);
    // The saved CAFile lets the login go over TLS.
    QVERIFY(readJson(outdir_ + "/001.json")["auth"].toObject()["tls"].toBool());
    QTRY_VERIFY(!preview.findChild<TeMailF*>());
    QVERIFY2(dlg_->messages.isEmpty(), qPrintable(dlg_->texts_shown().join('|')));
}

void TestEmail::newerMessageReplacesWaitingOne() {
    const int port = freePort();
    settings(QStringLiteral("127.0.0.1"), port, kPass, "Security=none\n");
    QObject window;
    // of returns the window's sender, making one when none exists; later calls with the same
    // window return that object.
    TeMailF* m = TeMailF::of(&window);
    QVERIFY(m);
    QSignalSpy waiting(m, &TeMailF::waiting);
    QSignalSpy done(m, &TeMailF::finished);
    m->SendReport(QStringLiteral("eski@ornek.com"), kTitle, html_);
    QVERIFY(waiting.wait(5000));
    // a second send from the same window takes the same sender and restarts its timer
    QCOMPARE(TeMailF::of(&window), m);
    // The waiting message is replaced: only the newer recipient and title reach the server.
    m->SendReport(kTo, QStringLiteral("Yeni"), html_);
    // The timer is reset to 100 ms, so the new message goes out on a short tick instead of after
    // the 8-second wait.
    QCOMPARE(m->Timer1->interval(), 100);
    Server smtp;
    QVERIFY(startSmtp(smtp, port));
    QVERIFY(done.wait(12000));
    // The extra wait would let a second delivery show up if the old message were still queued, so
    // a count of one is meaningful.
    QTest::qWait(300);
    QCOMPARE(received().size(), 1);
    QCOMPARE(readJson(outdir_ + "/001.json")["rcpt_tos"].toArray(), QJsonArray({kTo}));
    QCOMPARE(parseMessage(outdir_ + "/001.eml")["subject"].toString(),
             QStringLiteral("test_email Yeni"));
}

void TestEmail::silentServerKeepsWindowAliveAndClosingBreaksOff() {
    // a server that takes the connection and never says a word
    QProcess silent;
    // The script binds port 0 so the system picks a free port, prints it as "PORT n", accepts one
    // connection, then blocks reading stdin and answers nothing.
    silent.start(QStringLiteral("/usr/bin/python3"),
                 {"-c",
                  "import socket,sys\n"
                  "s=socket.socket(); s.bind(('127.0.0.1',0)); s.listen(5)\n"
                  "print('PORT %d' % s.getsockname()[1], flush=True)\n"
                  "c=s.accept(); sys.stdin.read()\n"});
    QVERIFY(silent.waitForReadyRead(5000));
    // mid(5) skips "PORT " before the number.
    const int port = silent.readAllStandardOutput().mid(5).trimmed().toInt();
    settings(QStringLiteral("127.0.0.1"), port);
    auto window = std::make_unique<QObject>();
    TeMailF* m = TeMailF::of(window.get());
    QVERIFY(m);
    m->SendReport(kTo, kTitle, html_);
    // busy becomes true once the attempt is under way.
    QTRY_VERIFY(m->busy());
    // the event loop goes on while the attempt waits for the server
    QElapsedTimer t;
    t.start();
    int ticks = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(50);
    QTest::qWait(1000);
    // At 50 ms a tick, a free event loop gives about 20 ticks in a second; 10 or more shows the
    // wait does not block it.
    QVERIFY(ticks >= 10);
    QVERIFY(m->busy());
    // closing the window drops the send at once
    t.restart();
    // Destroying the window destroys its sender, which must stop within 3 s even though the server
    // still holds the connection silent.
    window.reset();
    QVERIFY2(t.elapsed() < 3000, qPrintable(QString::number(t.elapsed())));
    QTest::qWait(100);
    QVERIFY(dlg_->messages.isEmpty());
    // Closing stdin ends the script's read, so it exits.
    silent.closeWriteChannel();
    silent.waitForFinished(3000);
}

// QTEST_MAIN, since the preview and the settings window need a widget application.
QTEST_MAIN(TestEmail)
#include "test_email.moc"
