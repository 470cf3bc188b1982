// The benchmarks' lines as programs read them: "name: value" with a decimal point, also under
// a Turkish desktop, whose locale writes a decimal comma. Each runs on its smallest size.
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

class TestBenchLines : public QObject {
    Q_OBJECT
private slots:
    void decimalPoints_data();
    void decimalPoints();
};

// Each row pairs a benchmark program with a locale and the name its first output line must carry;
// card and print run under all three locales, search and look-alike cards under the Turkish one
// only.
void TestBenchLines::decimalPoints_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("firstName");
    for (const char* loc : {"tr_TR.UTF-8", "en_US.UTF-8", "C.UTF-8"}) {
        QTest::addRow("card window, %s", loc)
            << QStringLiteral(TIZGEN_BENCH_CARD) << QString::fromLatin1(loc)
            << QStringLiteral("card_open_1k_ms");
        QTest::addRow("directory print, %s", loc)
            << QStringLiteral(TIZGEN_BENCH_PRINT) << QString::fromLatin1(loc)
            << QStringLiteral("print_directory_1k_pdf_ms");
    }
    QTest::addRow("search, tr_TR.UTF-8")
        << QStringLiteral(TIZGEN_BENCH_SEARCH) << QStringLiteral("tr_TR.UTF-8")
        << QStringLiteral("search24_1k_ms");
    QTest::addRow("look-alike cards, tr_TR.UTF-8")
        << QStringLiteral(TIZGEN_BENCH_SIMILAR) << QStringLiteral("tr_TR.UTF-8")
        << QStringLiteral("similar_cards_1k_ms");
}

void TestBenchLines::decimalPoints() {
    QFETCH(QString, program);
    QFETCH(QString, locale);
    QFETCH(QString, firstName);
    QProcess p;
    // The whole system environment is kept, and LANG and LC_ALL both take the row's locale, so
    // every locale category in the child follows it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), locale);
    env.insert(QStringLiteral("LC_ALL"), locale);
    // The offscreen platform lets the window benchmarks run without a display, and one repeat
    // keeps each run short.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TIZGEN_BENCH_REPEATS"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.start(program, {QStringLiteral("1")});
    // waitForFinished returns false after four minutes or if the program never started; the
    // program path names the failing binary.
    QVERIFY2(p.waitForFinished(240000), qPrintable(program));
    // A nonzero exit fails the row with the child's standard error as the message.
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    const QStringList lines =
        QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    // Only the text before the first colon is compared, so "card_open_1k_ms: 12.3" matches
    // card_open_1k_ms.
    QCOMPARE(lines.first().section(QLatin1Char(':'), 0, 0), firstName);
    // A point with digits on both sides is required: "x_ms: 12.5" and "x_ms: -1.0e+03" pass, while
    // a comma locale's "x_ms: 12,5" or a bare "x_ms: 12" fail. Being static, the pattern is
    // compiled once for all rows.
    static const QRegularExpression shape(
        QStringLiteral("^[a-z0-9_]+: -?[0-9]+\\.[0-9]+(e[-+][0-9]+)?$"));
    for (const QString& l : lines) QVERIFY2(shape.match(l).hasMatch(), qPrintable(l));
}

QTEST_GUILESS_MAIN(TestBenchLines)
#include "test_benchlines.moc"
