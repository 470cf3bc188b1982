// Two look-alike cards made one: which values stay, where the others go, and a merge that
// cannot be done changes nothing.
#include "card/cardmerge.h"
#include "data/cursor.h"
#include "data/schema.h"
#include "data/sqlite.h"
#include "tests/support/tempdb.h"

#include <QDate>
#include <QTest>

using namespace card;

namespace {

// A record of the contact table with these values (the rest empty)
QVector<QVariant> record(const QVariantMap& values) {
    // Builds a row of the table's full width so it compares equal to a merged row; fields that are
    // not named stay invalid QVariants.
    const data::TableDef& t = data::mustfirmadata();
    QVector<QVariant> r(t.fields.size());
    for (auto it = values.begin(); it != values.end(); ++it) r[t.fieldIndex(it.key())] = it.value();
    return r;
}

// Other values as "KIND|label|value"
data::OtherValues others(const QStringList& specs) {
    // p.value gives an empty string for a missing part, so "NICKNAME||Ali Bey" gets an empty
    // label.
    data::OtherValues out;
    for (const QString& s : specs) {
        const QStringList p = s.split(QLatin1Char('|'));
        out.push_back({p.value(0), p.value(1), p.value(2)});
    }
    return out;
}

// The inverse of others, used to compare merge results as strings.
QStringList specs(const data::OtherValues& values) {
    QStringList out;
    for (const data::OtherValue& v : values) out << v.kind + '|' + v.label + '|' + v.value;
    return out;
}

}  // namespace

// Tests mergeValues and mergeRows on bare records. It also tests mergeCards on a temporary
// database, where every refused merge must leave the stored rows and the cursor as they were.
class TestCardMerge : public QObject {
    Q_OBJECT
private slots:
    void values_data();
    void values();
    void rowsOnlyWhereCardsDiffer();
    void refusedMergeChangesNothing_data();
    void refusedMergeChangesNothing();

private:
    QStringList snapshot(data::Connection& c);
};

// Returns one line per card in Kod order: Kod, Isim, Firma, MF, the UID through UID_METNI, and its
// KartDiger values joined. The LEFT JOIN keeps cards that have no KartKimlik row; for those the
// UID part is empty.
QStringList TestCardMerge::snapshot(data::Connection& c) {
    QStringList rows;
    data::Statement st = c.prepare(
        "SELECT m.Kod, m.Isim, m.Firma, m.MF, UID_METNI(k.UID), (SELECT group_concat(Deger) FROM KartDiger d "
        "WHERE d.Kod = m.Kod) FROM Mustfirmadata m LEFT JOIN KartKimlik k ON k.Kod = m.Kod ORDER BY m.Kod");
    while (st.step())
        rows << QStringList{st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.text(5)}.join('|');
    return rows;
}

void TestCardMerge::values_data() {
    QTest::addColumn<QVariantMap>("first");
    QTest::addColumn<QVariantMap>("second");
    QTest::addColumn<QStringList>("firstOthers");
    QTest::addColumn<QStringList>("secondOthers");
    QTest::addColumn<QString>("picks");  // "Field=1|2|both" separated by blanks
    QTest::addColumn<QVariantMap>("kept");
    QTest::addColumn<QStringList>("keptOthers");
    const QVariantMap ali{{"Isim", "Ali Kaya"}, {"Firma", "Kaya Ltd."}, {"Meslek", "Mimar"}};
    const QVariantMap ali2{{"Isim", "ALİ KAYA"}, {"Firma", "Kaya İnşaat"}, {"Meslek", "Mühendis"}};
    // With no picks, the first card's values stay. Each differing second value becomes a FIELD
    // entry labelled with the field name, for example FIELD|Firma|Kaya İnşaat.
    QTest::newRow("kept card's values by default, the others set aside under their names")
        << ali << ali2 << QStringList() << QStringList() << ""
        << ali
        << QStringList{"FIELD|Isim|ALİ KAYA", "FIELD|Firma|Kaya İnşaat", "FIELD|Meslek|Mühendis"};
    // Firma=2 takes Kaya İnşaat, so it is the first card's Kaya Ltd. that is set aside.
    QTest::newRow("chosen both ways")
        << ali << ali2 << QStringList() << QStringList() << "Firma=2 Meslek=1 Isim=1"
        << QVariantMap{{"Isim", "Ali Kaya"}, {"Firma", "Kaya İnşaat"}, {"Meslek", "Mimar"}}
        << QStringList{"FIELD|Isim|ALİ KAYA", "FIELD|Firma|Kaya Ltd.", "FIELD|Meslek|Mühendis"};
    // Fields left empty on the first card are filled from the second card, so no value has to be
    // set aside.
    QTest::newRow("an empty field takes the other card's value, nothing set aside")
        << QVariantMap{{"Isim", "Ali Kaya"}}
        << QVariantMap{{"Isim", "Ali Kaya"}, {"VergiNo", "1234567890"}, {"DogumT", QDate(1970, 5, 19)}}
        << QStringList() << QStringList() << ""
        << QVariantMap{{"Isim", "Ali Kaya"}, {"VergiNo", "1234567890"}, {"DogumT", QDate(1970, 5, 19)}}
        << QStringList();
    // With both notes kept, the first card's note comes first and a CRLF separates it from the
    // second card's note.
    QTest::newRow("both notes kept, one under the other")
        << QVariantMap{{"Istihbarat", "Salı günleri arayın."}}
        << QVariantMap{{"Istihbarat", "Borcu yok.\r\nİyi müşteri."}} << QStringList() << QStringList()
        << "Istihbarat=both"
        << QVariantMap{{"Istihbarat", "Salı günleri arayın.\r\nBorcu yok.\r\nİyi müşteri."}}
        << QStringList();
    // In this row the 60 and 40 characters together do not fit the field. The first card's address
    // stays, and the second is set aside in full.
    QTest::newRow("both addresses do not fit: the second set aside whole")
        << QVariantMap{{"Adres", QString(60, 'a')}} << QVariantMap{{"Adres", QString(40, 'b')}}
        << QStringList() << QStringList() << "Adres=both" << QVariantMap{{"Adres", QString(60, 'a')}}
        << QStringList{"FIELD|Adres|" + QString(40, 'b')};
    // Telefon=2 splits the first card's two phone lines into two TEL entries. EMail=2 sets the
    // first card's address aside as EMAIL, and Genel=1 sets the second card's web page aside as
    // URL. Fax is empty on the second card, so the first card's fax stays without a pick.
    QTest::newRow("numbers not chosen become phones, e-mail and web as theirs")
        << QVariantMap{{"Telefon", "0312 111 22 33\r\n0532 111 22 33"}, {"EMail", "ali@kaya.com.tr"},
                       {"Fax", "0312 111 22 34"}, {"Genel", "www.kaya.com.tr"}}
        << QVariantMap{{"Telefon", "0312 999 88 77"}, {"EMail", "ali@kayainsaat.com.tr"},
                       {"Fax", ""}, {"Genel", "www.kayainsaat.com.tr"}}
        << QStringList() << QStringList() << "Telefon=2 EMail=2 Genel=1"
        << QVariantMap{{"Telefon", "0312 999 88 77"}, {"EMail", "ali@kayainsaat.com.tr"},
                       {"Fax", "0312 111 22 34"}, {"Genel", "www.kaya.com.tr"}}
        << QStringList{"TEL|İş Telefonu|0312 111 22 33", "TEL|İş Telefonu|0532 111 22 33",
                       "EMAIL|E-posta|ali@kaya.com.tr", "URL|Web Sayfası|www.kayainsaat.com.tr"};
    // The first card's other values come first, followed by the second card's values not already
    // present; the shared NICKNAME appears once.
    QTest::newRow("other values united, each once")
        << QVariantMap{{"Isim", "Ali Kaya"}} << QVariantMap{{"Isim", "Ali Kaya"}}
        << QStringList{"EMAIL||ali@ev.net", "NICKNAME||Ali Bey"}
        << QStringList{"NICKNAME||Ali Bey", "CELL||0533 000 11 22"} << ""
        << QVariantMap{{"Isim", "Ali Kaya"}}
        << QStringList{"EMAIL||ali@ev.net", "NICKNAME||Ali Bey", "CELL||0533 000 11 22"};
    QTest::newRow("a value set aside already among the other values is not doubled")
        << QVariantMap{{"EMail", "ali@kaya.com.tr"}} << QVariantMap{{"EMail", "ali@ev.net"}}
        << QStringList() << QStringList{"EMAIL|E-posta|ali@ev.net"} << ""
        << QVariantMap{{"EMail", "ali@kaya.com.tr"}} << QStringList{"EMAIL|E-posta|ali@ev.net"};
    // The date is set aside as dd.MM.yyyy and true as Evet. Per the expected list, Gizli's entry
    // comes before DogumT's.
    QTest::newRow("a date and a truth value not chosen are kept as shown")
        << QVariantMap{{"DogumT", QDate(1970, 5, 19)}, {"Gizli", false}}
        << QVariantMap{{"DogumT", QDate(1971, 5, 19)}, {"Gizli", true}} << QStringList()
        << QStringList() << ""
        << QVariantMap{{"DogumT", QDate(1970, 5, 19)}, {"Gizli", false}}
        << QStringList{"FIELD|Gizli|Evet", "FIELD|DogumT|19.05.1971"};
}

void TestCardMerge::values() {
    QFETCH(QVariantMap, first);
    QFETCH(QVariantMap, second);
    QFETCH(QStringList, firstOthers);
    QFETCH(QStringList, secondOthers);
    QFETCH(QString, picks);
    QFETCH(QVariantMap, kept);
    QFETCH(QStringList, keptOthers);
    QHash<QString, MergePick> p;
    // Each token such as "Firma=2" is split at '='. Any value other than 1 or 2 means Both.
    for (const QString& s : picks.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString v = s.section('=', 1);
        p.insert(s.section('=', 0, 0), v == "1" ? MergePick::First : v == "2" ? MergePick::Second : MergePick::Both);
    }
    const MergedCard m =
        mergeValues(record(first), record(second), others(firstOthers), others(secondOthers), p);
    QCOMPARE(m.values, record(kept));
    QCOMPARE(specs(m.others), keptOthers);
}

void TestCardMerge::rowsOnlyWhereCardsDiffer() {
    // Semt " " and Ilce "" count as empty on both sides, so they produce no row.
    const QVector<MergeRow> rows = mergeRows(
        record({{"Isim", "Ali Kaya"}, {"Firma", "Kaya"}, {"Istihbarat", "not"}, {"Semt", " "}}),
        record({{"Isim", "Ali Kaya"}, {"Firma", ""}, {"Istihbarat", "başka not"}, {"Ilce", ""}}));
    QStringList seen;
    for (const MergeRow& r : rows)
        seen << QStringLiteral("%1 %2 %3").arg(r.field.caption).arg(r.field.lines).arg(int(r.pick));
    // Semt " " and Ilce "" are both empty: nothing to choose
    QCOMPARE(seen, (QStringList{"Firma 0 0", "İstihbarat Bilgileri 1 0"}));
}

void TestCardMerge::refusedMergeChangesNothing_data() {
    QTest::addColumn<int>("kept");
    QTest::addColumn<int>("gone");
    QTest::addColumn<bool>("ruleRefusesDelete");
    // Per the row names, Kods 1, 4 and 5 are seeded rows a merge must leave alone, and 99 does not
    // exist. All of these cases expect data::Error and stored rows that are unchanged.
    QTest::newRow("the producer's card") << 5 << 40 << false;
    QTest::newRow("into a reserved row") << 4 << 40 << false;
    QTest::newRow("a reserved row away") << 40 << 1 << false;
    QTest::newRow("a card that is not there") << 40 << 99 << false;
    QTest::newRow("a card with itself") << 40 << 40 << false;
    // the kept card is written before the other one goes: the delete refused undoes the write
    QTest::newRow("a record rule refuses the delete") << 40 << 41 << true;
}

void TestCardMerge::refusedMergeChangesNothing() {
    QFETCH(int, kept);
    QFETCH(int, gone);
    QFETCH(bool, ruleRefusesDelete);
    testsupport::TempDb t;
    data::Connection& c = t.db().connection();
    // Cards 40 and 41 look alike and differ only in Firma. Card 41 also gets a nickname, so a
    // merge would have other values to move.
    c.exec("INSERT INTO Mustfirmadata (Kod, Isim, MF, Firma, CariAldiToplam, CariVerdiToplam, Gizli) "
           "VALUES (40, 'Ali Kaya', 'M', 'Kaya Ltd.', 0, 0, 0), (41, 'Ali Kaya', 'M', 'Kaya İnşaat', 0, 0, 0)");
    data::setOtherValues(c, 41, {{"NICKNAME", "", "Ali Bey"}});
    const QStringList before = snapshot(c);
    data::Cursor cards(t.db(), "Mustfirmadata");
    cards.setFiltered(false);
    if (ruleRefusesDelete)
        cards.on(data::Event::BeforeDelete, [](data::DataSet&) { throw data::Abort(); });
    cards.open();
    const QHash<QString, MergePick> picks{{"Firma", MergePick::Second}};
    if (ruleRefusesDelete)
        QVERIFY_THROWS_EXCEPTION(data::Abort, mergeCards(cards, kept, gone, picks));
    else
        QVERIFY_THROWS_EXCEPTION(data::Error, mergeCards(cards, kept, gone, picks));
    // Every stored row is compared as a whole, UID and other values included.
    QCOMPARE(snapshot(c), before);
    // The failed merge must not leave the cursor in edit mode.
    QVERIFY(!cards.isEditing());
    // the cursor reads what is stored, not what the merge had written
    QVERIFY(cards.locate("Kod", 40));
    QCOMPARE(cards.text("Firma"), QStringLiteral("Kaya Ltd."));
}

QTEST_GUILESS_MAIN(TestCardMerge)
#include "test_cardmerge.moc"
