// The modem link against a pseudo-terminal whose far end answers like a modem.
#include "fakemodem.h"
#include "search/modem.h"
#include "search/searchcore.h"

#include <QSignalSpy>
#include <QtTest>

// Each slot builds its own FakeModem and ModemLink, so no port or recorded command carries over
// from one case to the next.
class TestModem : public QObject {
    Q_OBJECT
private slots:
    void dialsAtNineThousandSixHundredEightNOne();
    void answers_data();
    void answers();
    void hangUpSendsATHAndCloses();
    void dialAgainHangsUpFirst();
    void missingDevice();
};

// Dialling sends ATDT, the number as given and a closing semicolon as one command; the far end's
// termios must then show 9600 baud both ways, 8 data bits, no parity and one stop bit.
void TestModem::dialsAtNineThousandSixHundredEightNOne() {
    FakeModem far;
    QVERIFY(far.ok());
    search::ModemLink link;
    QVERIFY(link.dial(far.device, QStringLiteral("9W 123 45 67,,,12")));
    QVERIFY(link.isOpen());
    QCOMPARE(link.lastStatus(), QStringLiteral("Numara çevriliyor: 9W 123 45 67,,,12"));
    // The command reaches the far end through the event loop, so QTRY_COMPARE keeps polling until
    // it arrives or the timeout passes.
    QTRY_COMPARE(far.commands, QStringList{"ATDT9W 123 45 67,,,12;"});
    const termios t = far.settings();
    QCOMPARE(cfgetospeed(&t), speed_t(B9600));
    QCOMPARE(cfgetispeed(&t), speed_t(B9600));
    QCOMPARE(t.c_cflag & CSIZE, tcflag_t(CS8));
    QCOMPARE(t.c_cflag & PARENB, tcflag_t(0));
    QCOMPARE(t.c_cflag & CSTOPB, tcflag_t(0));
}

// Each row pairs a final modem answer with whether it counts as a failure and the status text
// lastStatus must hold afterwards.
void TestModem::answers_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QString>("status");
    QTest::newRow("OK") << QByteArray("OK") << false
                        << "Numara çevrildi; ahizeyi kaldırıp konuşabilirsiniz.";
    QTest::newRow("BUSY") << QByteArray("BUSY") << true << "Aranan numara meşgul.";
    QTest::newRow("NO CARRIER") << QByteArray("NO CARRIER") << true
                                << "Bağlantı kurulamadı (taşıyıcı yok).";
    QTest::newRow("NO DIALTONE") << QByteArray("NO DIALTONE") << true
                                 << "Çevir sesi yok; telefon hattını denetleyin.";
}

// The answered signal carries the raw answer text first and the failure flag second, and a single
// dial must emit it exactly once.
void TestModem::answers() {
    QFETCH(QByteArray, answer);
    QFETCH(bool, failed);
    QFETCH(QString, status);
    FakeModem far;
    far.dialAnswer = answer;
    search::ModemLink link;
    QSignalSpy spy(&link, &search::ModemLink::answered);
    QVERIFY(link.dial(far.device, QStringLiteral("4445566")));
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy[0][0].toString(), QString::fromLatin1(answer));
    QCOMPARE(spy[0][1].toBool(), failed);
    QCOMPARE(link.lastStatus(), status);
}

// hangUp closes the port at once, so isOpen is false before the ATH has even been seen by the far
// end.
void TestModem::hangUpSendsATHAndCloses() {
    FakeModem far;
    search::ModemLink link;
    QVERIFY(link.dial(far.device, QStringLiteral("4445566")));
    QTRY_COMPARE(far.commands.size(), 1);
    link.hangUp();
    QVERIFY(!link.isOpen());
    QTRY_COMPARE(far.commands, (QStringList{"ATDT4445566;", "ATH"}));
    link.hangUp();  // a closed port: nothing more is sent
    // The wait gives any stray write time to arrive before the commands are counted; a second
    // hangUp on a closed port must add nothing.
    QTest::qWait(50);
    QCOMPARE(far.commands.size(), 2);
}

// With dialAnswer cleared the far end leaves the first call unanswered, so the second dial on the
// same link must send ATH before its own ATDT, in exactly that order.
void TestModem::dialAgainHangsUpFirst() {
    FakeModem far;
    far.dialAnswer.clear();
    search::ModemLink link;
    QVERIFY(link.dial(far.device, QStringLiteral("1111111")));
    QVERIFY(link.dial(far.device, QStringLiteral("2222222")));
    QTRY_COMPARE(far.commands, (QStringList{"ATDT1111111;", "ATH", "ATDT2222222;"}));
}

// A device that does not exist must fail within two seconds, leave the link closed and name the
// path in lastStatus after the fixed prefix; QVERIFY2 prints the real status when the check fails.
void TestModem::missingDevice() {
    search::ModemLink link;
    QElapsedTimer t;
    t.start();
    QVERIFY(!link.dial(QStringLiteral("/dev/ttyTizgenYok7"), QStringLiteral("4445566")));
    QVERIFY(t.elapsed() < 2000);
    QVERIFY(!link.isOpen());
    QVERIFY2(
        link.lastStatus().startsWith(QStringLiteral("Modem portu açılamadı: /dev/ttyTizgenYok7")),
        qPrintable(link.lastStatus()));
}

// QTEST_GUILESS_MAIN runs on a QCoreApplication, which still gives QTRY_COMPARE and QSignalSpy the
// event loop they need.
QTEST_GUILESS_MAIN(TestModem)
#include "test_modem.moc"
