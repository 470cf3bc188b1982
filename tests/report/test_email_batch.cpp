// tizgen-batch mail: the printout of the address book sent to a real SMTP server on loopback.
#include "tests/report/test_email_servers.h"

#include <QJsonArray>
#include <QTemporaryDir>

using namespace emailtest;

// Each row runs the batch program against one shared data folder, imported once in initTestCase,
// while init gives every row its own empty settings and cache folders.
class TestEmailBatch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void mail_data();
    void mail();

private:
    QTemporaryDir dir_;
    QString data_;
    // Replaced in init before each row, which deletes the previous row's folder, so no settings
    // file or received mail carries over between rows.
    std::unique_ptr<QTemporaryDir> run_;
    // A code of -1 means the process did not finish within the timeout, and -2 means it did not
    // exit normally, so neither can match the expected codes 0, 1 or 2.
    struct Result {
        int code = -1;
        QString out, err;
    };
    Result batch(const QStringList& args);
};

// Every call puts "--data" and the shared data folder before the row's own arguments. If the
// process is not done after 60 seconds, the default Result comes back with code -1 and no output.
TestEmailBatch::Result TestEmailBatch::batch(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(TIZGEN_BATCH), QStringList{"--data", data_} + args);
    Result r;
    if (!p.waitForFinished(60000))
        return r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Writes four cards and imports them once. Every row reads this data, so a failed import stops the
// whole test case.
void TestEmailBatch::initTestCase() {
    data_ = dir_.filePath(QStringLiteral("veri"));
    QDir().mkpath(data_);
    const QString csv = dir_.filePath(QStringLiteral("kartlar.csv"));
    QFile f(csv);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The last column, MF, holds the letter that the "one category" row selects with category:M.
    // The fourth card has no phone number at all, and the "address book" row expects it to be
    // absent from the printout.
    f.write(
        "Isim,Firma,Telefon,EvTelefon,Fax,MF\n"
        "Ayşe Yılmaz,Ağaoğlu İnşaat,0212 555 1234,0216 444 5566,,A\n"
        "Çağrı Öztürk,,0312 222 3344,,0312 222 3345,M\n"
        ",Şişli Belediyesi,0212 333 4455,,,F\n"
        "İsmail Işık,Numarasız Ltd,,,,A\n");
    f.close();
    const Result r = batch({"import", csv});
    QVERIFY2(r.code == 0, qPrintable(r.err));
}

// These variables redirect the child process's config and cache into run_. The settings file
// therefore lands at run_/ayar/tizgen/eposta.ini, which is the path mail() writes.
void TestEmailBatch::init() {
    run_ = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", run_->filePath(QStringLiteral("ayar")).toUtf8());
    qputenv("XDG_CACHE_HOME", run_->filePath(QStringLiteral("onbellek")).toUtf8());
}

void TestEmailBatch::mail_data() {
    QTest::addColumn<QStringList>("args");
    // "ok" and "wrong password" on a server without encryption, named so by Security=none;
    // "no encryption": the same server without that line; "nobody listens"; "none": no file
    QTest::addColumn<QString>("settings");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("printed");  // fragments of standard output and error
    QTest::addColumn<QStringList>("inMail");   // texts of the mailed printout ("!x": not there)

    // In these rows exit code 0 means the mail was sent, 1 means the server could not be reached
    // or refused, and 2 means the input or settings were refused before any connection.
    QTest::newRow("address book") << QStringList{"mail", "ali@ornek.com"} << "ok" << 0
                                  << QStringList{"ali@ornek.com adresine gönderildi", "şifresizdi"}
                                  << QStringList{"Ayşe Yılmaz",   "Ağaoğlu İnşaat",
                                                 "0216 444 5566", "Şişli Belediyesi",
                                                 "Çağrı Öztürk",  "!İsmail Işık"};
    QTest::newRow("one category") << QStringList{"mail", "ali@ornek.com", "--cards", "category:M"}
                                  << "ok" << 0 << QStringList{}
                                  << QStringList{"Çağrı Öztürk", "!Ayşe Yılmaz"};
    QTest::newRow("seeded form named")
        << QStringList{"mail", "ali@ornek.com", "--form", "Tizgen Formu"} << "ok" << 0
        << QStringList{} << QStringList{"Ayşe Yılmaz"};
    QTest::newRow("wrong password")
        << QStringList{"mail", "ali@ornek.com"} << "wrong password" << 1
        << QStringList{"535", "Authentication credentials invalid"} << QStringList{};
    // With no Security line and no Port line, the choice defaults to STARTTLS. The loopback server
    // does not offer it, so the program must stop before sending the password.
    QTest::newRow("server without STARTTLS gets no password")
        << QStringList{"mail", "ali@ornek.com"} << "no encryption" << 1
        << QStringList{"(STARTTLS) sunmuyor"} << QStringList{};
    // The CR LF tries to smuggle a second RCPT TO command. It has to be refused with code 2, and
    // no mail may arrive.
    QTest::newRow("address with CR LF")
        << QStringList{"mail", "ali@ornek.com>\r\nRCPT TO:<gizli@ornek.com"} << "ok" << 2
        << QStringList{"satır sonu"} << QStringList{};
    // No server is started, so the program connects to a port that nothing is listening on.
    QTest::newRow("nobody listens") << QStringList{"mail", "ali@ornek.com"} << "nobody listens" << 1
                                    << QStringList{"connect"} << QStringList{};
    QTest::newRow("no settings") << QStringList{"mail", "ali@ornek.com"} << "none" << 2
                                 << QStringList{"Ayarlarda kendi e-posta adresinizi yazmamışsınız."}
                                 << QStringList{};
    QTest::newRow("unknown form") << QStringList{"mail", "ali@ornek.com", "--form", "Yok Böyle"}
                                  << "ok" << 2 << QStringList{"“Yok Böyle” adlı baskı formu yok."}
                                  << QStringList{};
    QTest::newRow("no address") << QStringList{"mail"} << "ok" << 2 << QStringList{"Kullanım"}
                                << QStringList{};
    QTest::newRow("bad card choice") << QStringList{"mail", "a@b", "--cards", "card:x"} << "ok" << 2
                                     << QStringList{"Kart kodu bir sayı olmalı"} << QStringList{};
}

void TestEmailBatch::mail() {
    QFETCH(QStringList, args);
    QFETCH(QString, settings);
    QFETCH(int, code);
    QFETCH(QStringList, printed);
    QFETCH(QStringList, inMail);

    // The loopback server writes each received message here as an .eml file, and writes auth.log
    // when it receives credentials.
    const QString out = run_->filePath(QStringLiteral("gelen"));
    QDir().mkpath(out);
    Server smtp;
    // A port is chosen even when no server starts, so that the settings of the "nobody listens"
    // row still name a port.
    const int port = freePort();
    if (settings != QLatin1String("nobody listens"))
        QVERIFY(smtp.start(QStringLiteral("test_email_smtpd.py"),
                           {"--port", QString::number(port), "--outdir", out, "--user",
                            "ofis@ornek.com", "--password", "doğru"}));
    if (settings != QLatin1String("none"))
        writeSettings(
            run_->filePath(QStringLiteral("ayar/tizgen/eposta.ini")),
            "EMail=ofis@ornek.com\nPass=" +
                QByteArray(settings == QLatin1String("wrong password") ? "yanlış" : "doğru") +
                "\nSMTP=127.0.0.1\nPort=" + QByteArray::number(port) + "\n" +
                (settings == QLatin1String("no encryption") ? "" : "Security=none\n"));

    const Result r = batch(args);
    QVERIFY2(r.code == code, qPrintable(QString("%1\n%2%3").arg(r.code).arg(r.out, r.err)));
    for (const QString& p : printed)
        QVERIFY2((r.out + r.err).contains(p), qPrintable(r.out + r.err));
    const QStringList got = QDir(out).entryList({QStringLiteral("*.eml")});
    // Exactly one message arrives on success, and none arrives on any failure.
    QCOMPARE(got.size(), code == 0 ? 1 : 0);
    if (code != 0)  // no password reached the server
        QVERIFY(!QFile::exists(out + QStringLiteral("/auth.log")) ||
                settings == QLatin1String("wrong password"));
    if (code != 0)
        return;
    // The first message is read as a JSON object that holds subject, to and the decoded parts.
    const QJsonObject msg = parseMessage(out + QStringLiteral("/001.eml"));
    QCOMPARE(msg["subject"].toString(), QStringLiteral("tizgen Adres ve Telefon Tizgeni"));
    QCOMPARE(msg["to"].toString(), QStringLiteral("ali@ornek.com"));
    // The first part's payload is taken as the HTML printout that the inMail texts are checked
    // against.
    const QString html = msg["parts"].toArray()[0].toObject()["payload"].toString();
    for (const QString& t : inMail) {
        if (t.startsWith('!'))
            QVERIFY2(!html.contains(t.mid(1)), qPrintable(t));
        else
            QVERIFY2(html.contains(t), qPrintable(t));
    }
}

QTEST_GUILESS_MAIN(TestEmailBatch)
#include "test_email_batch.moc"
