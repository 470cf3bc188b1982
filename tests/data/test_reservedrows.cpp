#include "data/cursor.h"
#include "data/reservedrows.h"
#include "data/sqlite.h"
#include "tests/support/tempdb.h"

#include <QTest>

using namespace data;

// Which rows of the contact table are the program's own, asked of the three forms of the rule
// (the C++ test, the SQL condition and the cursor's filter text) on rows really stored.
class TestReservedRows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void rule_data();
    void rule();

private:
    std::unique_ptr<testsupport::TempDb> t_;
    int countWhere(int kod, const QString& condition);
    int countFiltered(int kod, const QString& filter);
};

namespace {

struct Row {
    const char* tag;
    int kod;
    QVariant mf;  // a null one is a card stored without a category
    bool hidden;  // left out of the browser, import, export, sync and merge
    bool needed;  // never deleted, never listed by the search
    bool user;    // a user's card
};

const Row kRows[] = {
    {"customer", 10, "M", false, false, true},
    {"no category", 11, QVariant(), false, false, true},
    {"empty category", 12, "", false, false, true},
    {"K", 13, "K", true, true, false},
    {"E", 14, "E", true, true, false},
    {"H", 15, "H", true, true, false},
    {"Y: hidden but searched", 16, "Y", true, false, false},
    {"lower-case k is a user's", 17, "k", false, false, true},
    {"importer I", 18, "I", false, false, true},
    {"producer's card", producerKod, "F", false, false, false},
};

}  // namespace

void TestReservedRows::initTestCase() {
    t_ = std::make_unique<testsupport::TempDb>();
    Connection& c = t_->db().connection();
    c.exec(QStringLiteral("DELETE FROM Mustfirmadata"));
    Statement ins =
        c.prepare(QStringLiteral("INSERT INTO Mustfirmadata (Kod, Isim, MF) VALUES (?, ?, ?)"));
    for (const Row& r : kRows) {
        ins.reset();
        ins.bind(1, r.kod);
        ins.bind(2, QString::fromUtf8(r.tag));
        ins.bind(3, r.mf);
        ins.step();
    }
}

int TestReservedRows::countWhere(int kod, const QString& condition) {
    Statement st = t_->db().connection().prepare(
        QStringLiteral("SELECT count(*) FROM Mustfirmadata WHERE Kod = ? AND %1").arg(condition));
    st.bind(1, kod);
    st.step();
    return int(st.int64(0));
}

int TestReservedRows::countFiltered(int kod, const QString& filter) {
    Cursor cur(t_->db(), "Mustfirmadata");
    cur.setFilter(QStringLiteral("Kod=%1 And %2").arg(kod).arg(filter));
    cur.open();
    return cur.recordCount();
}

void TestReservedRows::rule_data() {
    QTest::addColumn<int>("kod");
    QTest::addColumn<QVariant>("mf");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("needed");
    QTest::addColumn<bool>("user");
    for (const Row& r : kRows)
        QTest::newRow(r.tag) << r.kod << r.mf << r.hidden << r.needed << r.user;
}

void TestReservedRows::rule() {
    QFETCH(int, kod);
    QFETCH(QVariant, mf);
    QFETCH(bool, hidden);
    QFETCH(bool, needed);
    QFETCH(bool, user);
    QCOMPARE(isReservedCategory(mf.toString()), hidden);
    QCOMPARE(isReservedCategory(mf.toString(), Reserved::Needed), needed);
    QCOMPARE(isUserCard(kod, mf.toString()), user);
    // the conditions the stored rows are chosen by agree with the C++ test
    QCOMPARE(countWhere(kod, notReservedSql()), hidden ? 0 : 1);
    QCOMPARE(countWhere(kod, notReservedSql(Reserved::Needed)), needed ? 0 : 1);
    QCOMPARE(countWhere(kod, userCardsSql()), user ? 1 : 0);
    QCOMPARE(countFiltered(kod, notReservedFilter()), hidden ? 0 : 1);
    QCOMPARE(countFiltered(kod, notReservedFilter(Reserved::Needed)), needed ? 0 : 1);
}

QTEST_GUILESS_MAIN(TestReservedRows)
#include "test_reservedrows.moc"
