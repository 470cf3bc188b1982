/*
 * Seeds seven names into a temporary database and calls card::prefixCandidates with a typed
 * prefix. The call must return the Kods of rows whose Isim starts with that prefix, in name order,
 * under Turkish case rules: i pairs with İ and ı pairs with I. Each Kod is turned back into its
 * name by locating it with a cursor.
 */
#include "card/cardlookup.h"
#include "data/cursor.h"
#include "tests/support/tempdb.h"

#include <QTest>

/// Positioning a list at a typed prefix through the index, on a real ANA.db.
class TestCardLookup : public QObject {
    Q_OBJECT
private slots:
    void prefix_data();
    void prefix();
};

void TestCardLookup::prefix_data() {
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QStringList>("found");  // names of the rows, in name order
    QTest::newRow("i finds İ and i") << "i" << QStringList{"ipek", "İpek Tekstil", "İsmail"};
    QTest::newRow("İ finds the same") << "İp" << QStringList{"ipek", "İpek Tekstil"};
    QTest::newRow("ı finds I") << "ı" << QStringList{"ırmak", "Işık"};
    // "Is" folds to "ıs", so it matches neither İsmail (which folds to "is") nor Işık (whose
    // second letter is ş).
    QTest::newRow("I does not find İ") << "Is" << QStringList{};
    QTest::newRow("whole name") << "ahmet yılmaz" << QStringList{"Ahmet Yılmaz"};
    QTest::newRow("nothing") << "zz" << QStringList{};
    // An empty prefix returns no rows rather than every row.
    QTest::newRow("empty prefix decides nothing") << "" << QStringList{};
}

void TestCardLookup::prefix() {
    QFETCH(QString, prefix);
    QFETCH(QStringList, found);
    testsupport::TempDb t;
    data::Cursor c(t.db(), "Mustfirmadata");
    c.open();
    for (const char* n :
         {"İsmail", "ipek", "İpek Tekstil", "Işık", "ırmak", "Ahmet Yılmaz", "Zeki"}) {
        c.append();
        c.setValue("Isim", QString::fromUtf8(n));
        c.setValue("MF", "M");
        c.post();
    }
    QStringList names;
    for (qint64 id : card::prefixCandidates(t.db().connection(), "Isim", prefix)) {
        QVERIFY(c.locate("Kod", id));
        names << c.text("Isim");
    }
    QCOMPARE(names, found);
}

QTEST_GUILESS_MAIN(TestCardLookup)
#include "test_cardlookup.moc"
