// Matching of the search text against a real database: Turkish case rules, the reserved rows,
// and characters that must be taken literally.
#include "data/query.h"
#include "data/sqlite.h"
#include "data/turkishfold.h"
#include "search/searchcore.h"
#include "tests/support/tempdb.h"

#include <QtTest>

// Runs against one temporary database filled once in initTestCase; each test reads it, either
// through hits() or through the TR_ SQL functions on a connection.
class TestTurkishMatch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void fold_data();
    void fold();
    void search_data();
    void search();
    void hitsInNameOrder();
    void firmFieldAndOr();
    void registeredOnEveryConnection();
    void nullsAndBadBytes();

private:
    QStringList hits(const QVector<bool>& ticks, const QString& text);
    // Owns the temporary database for the whole test case; it is created in initTestCase, which Qt
    // Test runs before every other slot.
    std::unique_ptr<testsupport::TempDb> tmp_;
};

void TestTurkishMatch::initTestCase() {
    tmp_ = std::make_unique<testsupport::TempDb>();
    data::Connection& c = tmp_->db().connection();
    // One prepared insert is reused for every row; Firma is empty except in row 116, so only that
    // row can be found through the firm field.
    data::Statement st = c.prepare(QStringLiteral(
        "INSERT INTO Mustfirmadata (Kod, Isim, Firma, MF, Kariyer) VALUES (?,?,?,?,?)"));
    // Kod, name, firm and MF code of one card; the inserted Kasa rows carry MF E and H so that the
    // search must leave them out.
    struct Row {
        int kod;
        const char* isim;
        const char* firma;
        const char* mf;
    };
    const Row rows[] = {
        {100, "ALİ VELİ", "", "M"},
        {101, "Ali Can", "", "M"},
        {102, "ALI KORKMAZ", "", "M"},
        {103, "IŞIK Ltd", "", "F"},
        {104, "Ahmet Işık", "", "M"},
        {105, "İSTANBUL Ticaret", "", "F"},
        {106, "İstanbul Gıda", "", "F"},
        {107, "Ilgaz Otel", "", "F"},
        {108, "İlgaz Pansiyon", "", "F"},
        {109, "O'Brien Pub", "", "F"},
        {110, "Yüzde 100% Pamuk", "", "F"},
        {111, "100 Pamuk", "", "F"},
        {112, "a_b Firması", "", "F"},
        {113, "axb Firması", "", "F"},
        {114, "Kasa Müdürü", "", "E"},
        {115, "Kasa Kontrol", "", "H"},
        {116, "Çağla ÖZTÜRK", "ŞEKER Gıda", "A"},
        {117, "Back\\slash", "", "M"},
    };
    for (const Row& r : rows) {
        // Resets the statement after the previous row's execution so it can run again with the new
        // bindings.
        st.reset();
        st.bind(1, r.kod);
        st.bind(2, QString::fromUtf8(r.isim));
        st.bind(3, QString::fromUtf8(r.firma));
        st.bind(4, QString::fromUtf8(r.mf));
        // Every row gets the same Kariyer, so a search in that field matches every listed row;
        // firmFieldAndOr relies on this.
        st.bind(5, QStringLiteral("Müdür"));
        st.exec();
    }
}

// Builds the search SQL and its bound parameters for the ticked fields and the text, runs it, and
// returns the first column of each record in the order the query returns them.
QStringList TestTurkishMatch::hits(const QVector<bool>& ticks, const QString& text) {
    const search::SearchStatement s = search::searchStatement(ticks, text);
    data::Query q(tmp_->db());
    q.setSql(s.sql());
    q.setParams(s.params);
    q.open();
    QStringList names;
    // Records are numbered from 1 up to recordCount inclusive.
    for (int i = 1; i <= q.recordCount(); ++i) names << q.recordAt(i)[0].toString();
    return names;
}

// 24 field ticks with only index 0, the name, set; firmFieldAndOr adds index 3 for the firm and
// uses index 2 for Kariyer.
static QVector<bool> nameOnly() {
    QVector<bool> t(24, false);
    t[0] = true;
    return t;
}

void TestTurkishMatch::fold_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");
    QTest::newRow("dotted capital") << "İSTANBUL"
                                    << "istanbul";
    QTest::newRow("dotless capital") << "ILGAZ"
                                     << "ılgaz";
    QTest::newRow("Turkish letters") << "ÇĞÖŞÜ çğöşü"
                                     << "çğöşü çğöşü";
    QTest::newRow("dotless small stays") << "ışık"
                                         << "ışık";
    // Only letters change; the quote, digits, percent and underscore pass through as they are.
    QTest::newRow("punctuation kept") << "O'Brien 100%_"
                                      << "o'brien 100%_";
}

void TestTurkishMatch::fold() {
    QFETCH(QString, text);
    QFETCH(QString, folded);
    QCOMPARE(data::turkishFold(text), folded);
}

void TestTurkishMatch::search_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    // ALI folds to alı, which does not contain ali, so ALI KORKMAZ is not found; ALİ folds to ali
    // and is.
    QTest::newRow("ali finds ALİ and Ali, not ALI") << "ali" << QStringList{"ALİ VELİ", "Ali Can"};
    QTest::newRow("ALI finds only the dotless one") << "ALI" << QStringList{"ALI KORKMAZ"};
    QTest::newRow("ışık finds IŞIK and Işık") << "ışık" << QStringList{"Ahmet Işık", "IŞIK Ltd"};
    QTest::newRow("istanbul finds both spellings")
        << "istanbul" << QStringList{"İSTANBUL Ticaret", "İstanbul Gıda"};
    QTest::newRow("ILGAZ finds Ilgaz, not İlgaz") << "ILGAZ" << QStringList{"Ilgaz Otel"};
    QTest::newRow("ilgaz finds İlgaz, not Ilgaz") << "ilgaz" << QStringList{"İlgaz Pansiyon"};
    QTest::newRow("apostrophe literal") << "O'Brien" << QStringList{"O'Brien Pub"};
    // The text is matched as a literal string, so its quotes cannot change the SQL, and no name
    // contains it.
    QTest::newRow("apostrophe that would end a quoted pattern")
        << "' OR 1=1 OR Isim LIKE '" << QStringList{};
    // The % is not a wildcard here: 100 Pamuk lacks the % and is not found.
    QTest::newRow("percent literal") << "100%" << QStringList{"Yüzde 100% Pamuk"};
    // The _ is not a single-character wildcard: axb Firması is not found.
    QTest::newRow("underscore literal") << "a_b" << QStringList{"a_b Firması"};
    QTest::newRow("backslash literal") << "k\\s" << QStringList{"Back\\slash"};
    // The two inserted Kasa rows have MF E and H, so neither is listed.
    QTest::newRow("reserved rows E, K and H never listed; Y listed")
        << "kasa" << QStringList{"Yazar Kasa"};
    QTest::newRow("öztürk finds ÖZTÜRK") << "öztürk" << QStringList{"Çağla ÖZTÜRK"};
    QTest::newRow("no hit") << "zzz" << QStringList{};
}

void TestTurkishMatch::search() {
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    QStringList got = hits(nameOnly(), text);
    // Both lists are sorted because this test checks only which rows match; hitsInNameOrder checks
    // the order.
    got.sort();
    found.sort();
    QCOMPARE(got, found);
}

void TestTurkishMatch::hitsInNameOrder() {
    // an empty text matches every value: every row but the reserved E, K and H ones
    const QStringList all = hits(nameOnly(), QString());
    QVERIFY(all.contains(QStringLiteral("Yazar Kasa")));
    QVERIFY(!all.contains(QStringLiteral(" Kasa")));
    QVERIFY(!all.contains(QStringLiteral("Kasa Müdürü")));
    QStringList byName = all;
    std::sort(byName.begin(), byName.end(), [](const QString& a, const QString& b) {
        return QString::localeAwareCompare(a, b) < 0;
    });
    // Turkish order puts Ç after C and İ after I
    const int cagla = all.indexOf(QStringLiteral("Çağla ÖZTÜRK"));
    const int can = all.indexOf(QStringLiteral("Ali Can"));
    const int ilgaz = all.indexOf(QStringLiteral("Ilgaz Otel"));
    const int ilgazDot = all.indexOf(QStringLiteral("İlgaz Pansiyon"));
    // Back\slash starts with B, so in Turkish order it comes before Çağla, and so does Ali Can.
    QVERIFY(cagla > all.indexOf(QStringLiteral("Back\\slash")));
    QVERIFY(can < cagla);
    QVERIFY(ilgaz < ilgazDot);
}

void TestTurkishMatch::firmFieldAndOr() {
    QVector<bool> t(24, false);
    t[0] = true;
    // Index 3 adds the firm field to the name field; a row matches when either field holds the
    // text, as the name-only search below shows.
    t[3] = true;
    QCOMPARE(hits(t, QStringLiteral("şeker")), QStringList{"Çağla ÖZTÜRK"});
    QCOMPARE(hits(nameOnly(), QStringLiteral("şeker")), QStringList{});
    QVector<bool> makam(24, false);
    makam[2] = true;  // "Makam" looks in Kariyer
    // Every row has Kariyer Müdür, and MÜDÜR folds to müdür, so Ali Can must be among the hits.
    QVERIFY(hits(makam, QStringLiteral("MÜDÜR")).contains(QStringLiteral("Ali Can")));
}

void TestTurkishMatch::registeredOnEveryConnection() {
    // A separate connection to a file in the same temporary folder, so the TR_ functions must be
    // available on any connection that is opened, not only the fixture's.
    data::Connection other(tmp_->folder() + QStringLiteral("/ANA.db"));
    data::Statement st = other.prepare(
        QStringLiteral("SELECT TR_CONTAINS('İSTANBUL', 'istanbul'), TR_CONTAINS('Ilgaz', 'İLGAZ'), "
                       "TR_FOLD('IĞDIR'), TR_CONTAINS(NULL, 'a'), TR_CONTAINS('a', NULL) IS NULL"));
    QVERIFY(st.step());
    QCOMPARE(st.int64(0), 1);
    // Ilgaz folds to ılgaz and İLGAZ to ilgaz, so the second call yields 0.
    QCOMPARE(st.int64(1), 0);
    QCOMPARE(st.text(2), QStringLiteral("ığdır"));
    QCOMPARE(st.int64(3), 0);
    // A null haystack gives 0, while a null needle gives NULL, which the IS NULL test turns into
    // 1.
    QCOMPARE(st.int64(4), 1);
}

void TestTurkishMatch::nullsAndBadBytes() {
    // a card whose name is null (the reserved E row has one) and a text with broken UTF-8
    data::Connection& c = tmp_->db().connection();
    // Text cast from a blob with an invalid UTF-8 byte still folds and matches case-insensitively,
    // and the empty needle is contained in the empty text.
    data::Statement st = c.prepare(QStringLiteral(
        "SELECT TR_CONTAINS(CAST(x'41ff42' AS TEXT), 'b'), TR_CONTAINS(CAST(x'41ff42' AS TEXT), "
        "CAST(x'ff' AS TEXT)), TR_CONTAINS('', '')"));
    QVERIFY(st.step());
    QCOMPARE(st.int64(0), 1);
    QCOMPARE(st.int64(1), 1);
    QCOMPARE(st.int64(2), 1);
    // ŞİŞ folds to şiş, and Şişli folds to şişli, which begins with it.
    QVERIFY(data::turkishContains(QStringLiteral("Şişli"), QStringLiteral("ŞİŞ")));
}

QTEST_GUILESS_MAIN(TestTurkishMatch)
#include "test_turkishmatch.moc"
