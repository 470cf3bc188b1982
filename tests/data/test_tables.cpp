/*
 * Checks the contact program's table layer against one throwaway database folder per test. A fresh
 * folder must get exactly four tables filled with fixed seed rows, and counters must hand out keys
 * after those seeds without ever repeating. Empty names must count as a single name, and names
 * must sort in Turkish alphabet order through cursors and plain SQL alike. Values must be coerced
 * to their field types or refused, and older table layouts must be converted on open without
 * losing rows. Tests read rows back through Cursor, Query and raw Statement, and each one checks
 * the others' results.
 */
#include "data/collation.h"
#include "data/cursor.h"
#include "data/database.h"
#include "data/errors.h"
#include "data/query.h"
#include "data/schema.h"
#include "data/seeds.h"
#include "tests/support/tempdb.h"

#include <QDate>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

using namespace data;
using testsupport::TempDb;

// Each test slot builds its own TempDb, so no test sees rows another one wrote; every _data slot
// feeds rows to the slot of the same name without the suffix.
class TestTables : public QObject {
    Q_OBJECT
private slots:
    void freshFolderGetsFourSeededTables();
    void seedRowsAreAsTabled();
    void everySeededValueExactly();
    void countersGiveCard6AndLayout29();
    void emptyNameIsOneName_data();
    void emptyNameIsOneName();
    void olderFileGetsTheEmptyNameRule();
    void explicitKeyMovesCounter();
    void counterNeverGoesBackOrRepeats();
    void existingTableIsNeverReseeded();
    void onlyMissingTableIsCreated();
    void turkishOrder();
    void sqlQueriesSortTurkish();
    void queriesBindValues();
    void coerce_data();
    void coerce();
    void textIsCutToFieldSize();
    void oldFormatIsConvertedKeepingRows();
    void currentFormatOpensUnchanged();
    void sqliteShellReadsFile();
};

// Returns column 0 of every row as text; the loop ends at eof or as soon as the record number
// equals the record count, whichever comes first.
static QStringList column(Database& db, const QString& sql) {
    Query q(db);
    q.setSql(sql);
    q.open();
    QStringList out;
    for (q.first(); !q.eof(); q.next()) {
        out << q.value(0).toString();
        if (q.recNo() == q.recordCount())
            break;
    }
    return out;
}

void TestTables::freshFolderGetsFourSeededTables() {
    // With false the folder has no tables yet, so createMissingTables below still has all four to
    // make and reports them in the order compared.
    TempDb t(false);
    const QStringList made = t.db().createMissingTables();
    QCOMPARE(made, (QStringList{"AYARLAR", "Datanames", "Etiket", "Mustfirmadata"}));
    // The table names in these queries differ in case from the made names; SQLite matches table
    // names without regard to ASCII case, so they still resolve.
    QCOMPARE(column(t.db(), "select count(*) from ayarlar"), QStringList{"2"});
    QCOMPARE(column(t.db(), "select count(*) from DataNames"), QStringList{"1"});
    QCOMPARE(column(t.db(), "select count(*) from etiket"), QStringList{"27"});
    QCOMPARE(column(t.db(), "select count(*) from MustFirmaData"), QStringList{"5"});
    // Every table's format row must say 4.00 right after creation, so a fresh file is never taken
    // for an old layout and converted.
    for (const TableDef* def : allTables())
        QCOMPARE(t.db().formatVersion(def->name), QString("4.00"));
    // A second call finds nothing missing and returns an empty list, so calling it on every start
    // adds no tables.
    QVERIFY(t.db().createMissingTables().isEmpty());
}

void TestTables::seedRowsAreAsTabled() {
    TempDb t;
    Cursor ayar(t.db(), "datanames");
    ayar.open();
    // The default settings row is the one whose DataNames name is null, the unnamed set.
    QVERIFY(ayar.locate("Default", true));
    QVERIFY(ayar.value("DataNames").isNull());
    QCOMPARE(ayar.value("Stok"), QVariant(true));
    QCOMPARE(ayar.value("Fatura"), QVariant(false));  // explicit false over the default
    // ComPort holds an integer, while Hat below is compared as text, matching the field types in
    // the seed.
    QCOMPARE(ayar.value("ComPort").toInt(), 2);
    QCOMPARE(ayar.text("Hat"), QString("9"));
    // The area code is four digits and a trailing dash, for example "1234-"; its digits come from
    // Producer::areaCode and are not fixed here.
    QVERIFY(QRegularExpression("^\\d{4}-$").match(ayar.text("YerelKod")).hasMatch());
    QCOMPARE(ayar.text("TizgenSec"), QString("Tizgen Formu"));
    QVERIFY(ayar.value("Y2").isNull());

    Cursor et(t.db(), "Etiket");
    et.open();
    QCOMPARE(et.recordCount(), 27);
    // A freshly opened cursor stands on record 1, the first label inserted, because Etiket keeps
    // insertion order.
    QCOMPARE(et.text("Data"), QString("Hitap / Çerçeve"));  // insertion order
    QCOMPARE(et.value("Altalta").toInt(), 12);
    // Record numbers start at 1: record 5 is the fifth seeded label, "Ayar", whose Satır value was
    // left empty and reads as null.
    et.setRecNo(5);
    QCOMPARE(et.text("Data"), QString("Ayar"));
    QVERIFY(et.value("Satır (mm)").isNull());
    QCOMPARE(et.value("Sütun (mm)").toDouble(), 12.0);
    QCOMPARE(et.value("Altalta").toInt(), 7);
    et.setRecNo(22);
    QCOMPARE(et.text("Data"), QString("Ticaret Sicil N"));
    QCOMPARE(et.text("Başlık"), QString("Yok"));
    QCOMPARE(et.text("Yeri"), QString("Önce"));

    Cursor forms(t.db(), "ayarlar");
    forms.open();
    QVERIFY(forms.locate("Isim", "Etiket Formu"));
    QCOMPARE(forms.value("Kod").toInt(), 21);
    QCOMPARE(forms.text("Str17"), QString("2.Kolon;187;35;100;15;MS Sans Serif;8"));
    QVERIFY(forms.locate("Isim", "Tizgen Formu"));
    QCOMPARE(forms.text("Str16"), QString("Türü;316;17;25;10;MS Sans Serif;6"));

    Cursor cards(t.db(), "mustfirmadata");
    cards.open();
    QCOMPARE(cards.recordCount(), 5);
    QVERIFY(cards.locate("Kod", 5));
    QCOMPARE(cards.text("MF"), QString("F"));
    QCOMPARE(cards.value("KisiKurum"), QVariant(true));
    QCOMPARE(cards.text("Hitap"), QString("Sayın"));
    // The phone field holds four numbers on four lines separated by CR LF, kept as one text value.
    QCOMPARE(cards.text("Telefon").split("\r\n").size(), 4);
    QVERIFY(cards.locate("Kod", 1));
    // The cash card's name starts with a space, so the leading blank survives the seed and is not
    // trimmed.
    QCOMPARE(cards.text("Isim"), QString(" Kasa"));
    QCOMPARE(cards.value("Gizli"), QVariant(false));
    QCOMPARE(cards.value("CariAldiToplam").toDouble(), 0.0);
    // KisiKurum is true on card 5 but null on card 1: a seed value left out stays null and gets no
    // default.
    QVERIFY(cards.value("KisiKurum").isNull());
}

// Every row of a table as its non-null columns "name=value", sorted, in insertion order.
static QList<QStringList> dumpRows(Database& db, const QString& table) {
    // Ordering by rowid gives insertion order, which the expected lists follow row by row.
    Statement st = db.connection().prepare(QString("SELECT * FROM %1 ORDER BY rowid").arg(table));
    QList<QStringList> rows;
    while (st.step()) {
        QStringList row;
        for (int i = 0; i < st.columnCount(); ++i) {
            // Null columns are left out, so an expected row lists only the values actually set,
            // for example no Satır entry for the "Ayar" label.
            if (st.isNull(i))
                continue;
            const QVariant v = st.value(i);
            // Doubles are written with 17 significant digits so a value off in its last bit shows
            // up; 12.0 prints as "12", matching "%1".arg(12) in the expected rows.
            row << st.columnName(i) + "=" +
                       (v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17)
                                                        : v.toString());
        }
        // Sorting the pairs makes the comparison ignore column order, so a column added or moved
        // in the schema does not fail the test by itself.
        row.sort();
        rows << row;
    }
    return rows;
}

// Sorts each expected row the same way dumpRows sorts its rows, while keeping the row order
// untouched.
static QList<QStringList> sortedRows(QList<QStringList> rows) {
    for (QStringList& r : rows) r.sort();
    return rows;
}

// The seed rows written out value by value; anything seeded but not listed here, or cut on its
// way into the table, fails.
void TestTables::everySeededValueExactly() {
    // The seeded layouts: row a is the label form with Kod 21 and row b the Tizgen form with Kod
    // 22, each with eighteen Str columns.
    TempDb t;
    QList<QStringList> ayarlar;
    {
        const QStringList etiket = {
            "Hitap;21;36;31;15;MS Sans Serif;8",     "Kariyer;52;36;37;15;MS Sans Serif;8",
            "İsim;21;51;121;15;MS Sans Serif;8",     "Adres;21;66;121;37;MS Sans Serif;8",
            "Şehir;22;103;72;15;MS Sans Serif;8",    "Firma;0;0;0;0;MS Sans Serif;8",
            "İş Telefonu;0;0;0;0;MS Sans Serif;8",   "Ev Telefonu;0;0;0;0;MS Sans Serif;8",
            "Fax;0;0;0;0;MS Sans Serif;8",           "E-Mail;0;0;0;0;MS Sans Serif;8",
            "WEB Sayfası;0;0;0;0;MS Sans Serif;8",   "Eşi;0;0;0;0;MS Sans Serif;8",
            "Çocukları;0;0;0;0;MS Sans Serif;8",     "Tanıştıran;0;0;0;0;MS Sans Serif;8",
            "İstihbarat;0;0;0;0;MS Sans Serif;8",    "Türü;0;0;0;0;MS Sans Serif;8",
            "2.Kolon;187;35;100;15;MS Sans Serif;8", "3.Kolon;0;0;0;0;MS Sans Serif;8"};
        const QStringList tizgen = {"Hitap;0;0;0;0;MS Sans Serif;8",
                                    "Kariyer;0;0;0;0;MS Sans Serif;8",
                                    "İsim;23;17;55;10;MS Sans Serif;6",
                                    "Adres;0;0;0;0;MS Sans Serif;8",
                                    "Şehir;0;0;0;0;MS Sans Serif;8",
                                    "Firma;80;17;57;10;MS Sans Serif;6",
                                    "İş Telefonu;139;17;55;10;MS Sans Serif;6",
                                    "Ev Telefonu;197;17;56;10;MS Sans Serif;6",
                                    "Fax;255;17;59;10;MS Sans Serif;6",
                                    "E-Mail;0;0;0;0;MS Sans Serif;8",
                                    "WEB Sayfası;0;0;0;0;MS Sans Serif;8",
                                    "Eşi;0;0;0;0;MS Sans Serif;8",
                                    "Çocukları;0;0;0;0;MS Sans Serif;8",
                                    "Tanıştıran;0;0;0;0;MS Sans Serif;8",
                                    "İstihbarat;0;0;0;0;MS Sans Serif;8",
                                    "Türü;316;17;25;10;MS Sans Serif;6",
                                    "Meslek;0;0;0;0;MS Sans Serif;8",
                                    "Doğum Yeri;0;0;0;0;MS Sans Serif;8"};
        QStringList a{"Isim=Etiket Formu", "Kod=21"}, b{"Isim=Tizgen Formu", "Kod=22"};
        // Index i fills column Str(i+1), so etiket[0] lands in Str1 and etiket[17] in Str18, the
        // "2.Kolon" text checked in Str17 earlier coming from etiket[16].
        for (int i = 0; i < 18; ++i) {
            a << QString("Str%1=%2").arg(i + 1).arg(etiket[i]);
            b << QString("Str%1=%2").arg(i + 1).arg(tizgen[i]);
        }
        ayarlar << a << b;
    }
    QCOMPARE(dumpRows(t.db(), "AYARLAR"), sortedRows(ayarlar));

    // The raw statement returns booleans as stored 1 and 0, where Cursor gave true and false
    // above; a QVariant(true) would print as "true" and fail here.
    QCOMPARE(dumpRows(t.db(), "Datanames"), sortedRows({{"Default=1",
                                                         "Stok=1",
                                                         "KDVDahil=0",
                                                         "Fatura=0",
                                                         "Alisveris=0",
                                                         "ParaCinsi=TL",
                                                         "DetayliUrun=0",
                                                         "ComPort=2",
                                                         "Hat=9",
                                                         "YerelKod=" + Producer::areaCode(),
                                                         "MasrafAy=11",
                                                         "Sahibi=1039",
                                                         "Muhasebeci=1186",
                                                         "Teklif=0",
                                                         "Kar=10",
                                                         "TeklifSec=Teklif Formu4",
                                                         "IrsaliyeSec=Irsaliye Formu",
                                                         "FaturaSec=Fatura Formu",
                                                         "TizgenSec=Tizgen Formu",
                                                         "Yedek2=3",
                                                         "Y1=1"}}));
    QVERIFY(QRegularExpression("^\\d{4}-$").match(Producer::areaCode()).hasMatch());

    // One seeded label row; a null satir or eleme means that column is left null and so is absent
    // from the dumped row.
    struct Label {
        const char* data;
        const char* satir;  // nullptr: empty
        int sutun;
        const char* eleme;
        int sol;
    };
    // Sol mostly counts up from 1, but "İş Adresi" and "Ayar" both carry 3, as seeded.
    const Label labels[27] = {{"Hitap / Çerçeve", "8", 2, "Sayın", 1},
                              {"isim", "8", 14, nullptr, 2},
                              {"İş Adresi", "15", 2, "Boş ise Basma", 3},
                              {"İş Telefon", "0", 0, nullptr, 4},
                              {"Ayar", nullptr, 12, nullptr, 3},
                              {"Kategori", "0", 0, nullptr, 5},
                              {"Firma", "2", 2, nullptr, 6},
                              {"Ev Adresi", "0", 0, nullptr, 7},
                              {"İş Semti", "0", 0, nullptr, 8},
                              {"Ev Semti", "0", 0, nullptr, 9},
                              {"İş İlçe", "0", 0, nullptr, 10},
                              {"Ev İlçe", "0", 0, nullptr, 11},
                              {"İş Şehir", "0", 0, nullptr, 12},
                              {"Ev Şehir", "0", 0, nullptr, 13},
                              {"Ev Telefon", "0", 0, nullptr, 14},
                              {"e-Mail Adresi", "0", 0, nullptr, 15},
                              {"Web Adresi", "0", 0, nullptr, 16},
                              {"İş Posta Kodu", "0", 0, nullptr, 17},
                              {"Ev Posta Kodu", "0", 0, nullptr, 18},
                              {"Vergi Dairesi", "0", 0, nullptr, 19},
                              {"Vergi Numarası", "0", 0, nullptr, 20},
                              {"Ticaret Sicil N", "0", 0, nullptr, 21},
                              {"Fax", "0", 0, nullptr, 22},
                              {"Eşi", "0", 0, nullptr, 23},
                              {"Dönemi", "0", 0, nullptr, 24},
                              {"Cari Aldıkları", "0", 0, nullptr, 25},
                              {"Cari Verdikleri", "0", 0, nullptr, 26}};
    QList<QStringList> etiket;
    for (const Label& l : labels) {
        // Every label row gets Başlık=Yok and Yeri=Önce; the optional columns are added only when
        // set.
        QStringList r{QString("Data=") + l.data, QString("Sütun (mm)=%1").arg(l.sutun),
                      "Başlık=Yok", "Yeri=Önce", QString("Sol=%1").arg(l.sol)};
        if (l.satir)
            r << QString("Satır (mm)=") + l.satir;
        if (l.eleme)
            r << QString("Eleme=") + l.eleme;
        etiket << r;
    }
    // Only the first row and the fifth ("Ayar") carry page layout values, differing in Ust and
    // Altalta (12 against 7, as checked earlier).
    etiket[0] << "Ust=3"
              << "En=77"
              << "Boy=35"
              << "Yatay=3"
              << "Dikey=3"
              << "Yanyana=2"
              << "Altalta=12";
    etiket[4] << "Ust=0"
              << "En=77"
              << "Boy=35"
              << "Yatay=3"
              << "Dikey=3"
              << "Yanyana=2"
              << "Altalta=7";
    QCOMPARE(dumpRows(t.db(), "Etiket"), sortedRows(etiket));

    // Each seeded card has these three zeros; any other column of a card not listed must be null.
    const QStringList zero = {"CariAldiToplam=0", "CariVerdiToplam=0", "Gizli=0"};
    // Card 3 has no name at all, and card 5 is the producer's card built from the Producer values.
    QList<QStringList> cards = {
        QStringList{"Kod=1", "Isim= Kasa", "MF=K"} + zero,
        QStringList{"Kod=2", "Isim= Hepsi", "MF=H"} + zero, QStringList{"Kod=3", "MF=E"} + zero,
        QStringList{"Kod=4", "Isim=Yazar Kasa", "MF=Y"} + zero,
        QStringList{"Kod=5", "Isim=" + Producer::contact(), "MF=F", "KisiKurum=1", "Hitap=Sayın",
                    "Firma=" + Producer::firm(),
                    "Adres=Kızılay Mah. Atatürk Bulvarı No: 112 Kat: 4", "Semt=Kızılay",
                    "Ilce=Çankaya", "PostaKodu=6420", "Ili=ANKARA",
                    "Telefon=0312 418 27 64\r\n418 27 65\r\n418 27 66\r\n0532 614 90 31",
                    "VergiD=Kavaklıdere", "VergiNo=6470312845", "Tanitan=Orvu Bilgisayar",
                    "Genel=www.orvu.com.tr", "Meslek=Yazılım", "Kariyer=Genel Müdür"} +
            zero};
    QCOMPARE(dumpRows(t.db(), "Mustfirmadata"), sortedRows(cards));
    // The producer values are compared to fixed text too, so a change to them fails here and not
    // just in the seed rows.
    QCOMPARE(Producer::phone(), QString("0312 418 27 64"));
    QCOMPARE(Producer::firm(), QString("Orvu Bilgisayar Yazılım Ltd. Şti."));
    QCOMPARE(Producer::contact(), QString("Orhan Vural"));

    // and no seed value is cut or changed on its way into its field
    for (const TableDef* def : allTables())
        for (const QVector<QVariant>& row : seedRows(*def))
            for (int i = 0; i < def->fields.size(); ++i)
                QVERIFY2(data::coerce(def->fields[i], row[i]) == row[i],
                         qPrintable(def->name + "." + def->fields[i].name));
}

void TestTables::emptyNameIsOneName_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("first");   // the empty name the table gets first
    QTest::addColumn<QVariant>("second");  // another empty name: refused
    // A QVariant holding nullptr stands for a NULL name, because an invalid QVariant in "first"
    // means no row is added before the test.
    const QVariant null = QVariant::fromValue(nullptr);
    // With first invalid, only the seeded unnamed settings row exists, so the single NULL insert
    // that follows is the duplicate.
    QTest::newRow("settings: beside the seeded unnamed set") << "Datanames"
                                                             << "DataNames" << QVariant() << null;
    // An empty string is taken as the same name as NULL, so it clashes with the seeded unnamed
    // set.
    QTest::newRow("settings: '' is the unnamed set too")
        << "Datanames"
        << "DataNames" << QVariant() << QVariant("");
    QTest::newRow("layouts: two nulls") << "AYARLAR"
                                        << "Isim" << null << null;
    QTest::newRow("layouts: null, then ''") << "AYARLAR"
                                            << "Isim" << null << QVariant("");
    QTest::newRow("layouts: '', then null") << "AYARLAR"
                                            << "Isim" << QVariant("") << null;
}

void TestTables::emptyNameIsOneName() {
    QFETCH(QString, table);
    QFETCH(QString, key);
    QFETCH(QVariant, first);
    QFETCH(QVariant, second);
    TempDb t;
    Cursor c(t.db(), table);
    c.open();
    // Appends one row with the given name, turning the nullptr marker into a null QVariant, and
    // posts it; a refused post throws and leaves the row in editing.
    auto add = [&](const QVariant& name) {
        c.append();
        c.setValue(key, name.typeId() == QMetaType::Nullptr ? QVariant() : name);
        c.post();
    };
    if (first.isValid())
        add(first);
    // Row count before the refused insert, compared after refresh to show nothing was written.
    const int rows = c.recordCount();
    // through a cursor: refused, and the new row stays in editing
    QVERIFY_THROWS_EXCEPTION(Error, add(second));
    QCOMPARE(c.state(), State::Insert);
    c.cancel();
    // through SQL as well
    Statement st = t.db().connection().prepare(
        QString("INSERT INTO %1 (%2) VALUES (?)").arg(quoteIdent(table), quoteIdent(key)));
    st.bind(1, second.typeId() == QMetaType::Nullptr ? QVariant() : second);
    QVERIFY_THROWS_EXCEPTION(Error, st.exec());
    c.refresh();
    QCOMPARE(c.recordCount(), rows);
    // named sets still differ by their names alone
    add(QString("Şube"));
    QVERIFY_THROWS_EXCEPTION(Error, add(QString("Şube")));
    c.cancel();
    add(QString("şube"));
}

void TestTables::olderFileGetsTheEmptyNameRule() {
    {
        // a file made before the rule, with two unnamed layouts: it still opens, nothing lost
        TempDb t;
        // Dropping AYARLAR_BosAd removes the empty-name rule, letting two unnamed layouts be
        // stored as in a file from before the rule.
        t.db().connection().exec("DROP INDEX AYARLAR_BosAd");
        t.db().connection().exec("INSERT INTO AYARLAR (Isim, Kod) VALUES (NULL, 30), (NULL, 31)");
        t.reopen();
        Cursor c(t.db(), "AYARLAR");
        c.open();
        // Two seeded layouts plus the two unnamed ones: the open neither fails nor deletes rows to
        // bring back the rule.
        QCOMPARE(c.recordCount(), 4);
    }
    {
        // one without such rows gets the rule when it is first opened
        TempDb t;
        t.db().connection().exec("DROP INDEX AYARLAR_BosAd");
        // Without duplicate empty names, the reopen puts the rule back, so NULL then '' is
        // refused.
        t.reopen();
        Cursor c(t.db(), "AYARLAR");
        c.open();
        Connection& conn = t.db().connection();
        conn.exec("INSERT INTO AYARLAR (Isim, Kod) VALUES (NULL, 30)");
        QVERIFY_THROWS_EXCEPTION(Error,
                                 conn.exec("INSERT INTO AYARLAR (Isim, Kod) VALUES ('', 31)"));
    }
}

void TestTables::countersGiveCard6AndLayout29() {
    TempDb t;
    Cursor cards(t.db(), "Mustfirmadata");
    cards.open();
    cards.append();
    cards.setValue("Isim", "Ayşe Yılmaz");
    cards.post();
    // Five seeded cards take Kod 1 to 5, so the first new card gets 6 and the next 7.
    QCOMPARE(cards.value("Kod").toInt(), 6);
    cards.append();
    cards.setValue("Isim", "Bora");
    cards.post();
    QCOMPARE(cards.value("Kod").toInt(), 7);

    Cursor forms(t.db(), "AYARLAR");
    forms.open();
    forms.append();
    forms.setValue("Isim", "Yeni Form");
    forms.post();
    // Layouts are seeded with Kod 21 and 22, yet the next is 29: the counter starts from the
    // table's start value, not from the highest key.
    QCOMPARE(forms.value("Kod").toInt(), 29);
}

void TestTables::explicitKeyMovesCounter() {
    TempDb t;
    Cursor cards(t.db(), "Mustfirmadata");
    cards.open();
    cards.append();
    cards.setValue("Kod", 100);
    cards.setValue("Isim", "Elle");
    // An explicit key above the counter raises it, so the next automatic key is 101 and 100 is
    // never handed out again.
    cards.post();
    cards.append();
    cards.setValue("Isim", "Sonraki");
    cards.post();
    QCOMPARE(cards.value("Kod").toInt(), 101);
    // a key that is already there is refused and the new card stays in editing
    cards.append();
    cards.setValue("Kod", 100);
    // A duplicate key is refused at post and the row stays in Insert state, so the user's input is
    // kept for correcting.
    QVERIFY_THROWS_EXCEPTION(Error, cards.post());
    QCOMPARE(cards.state(), State::Insert);
}

void TestTables::counterNeverGoesBackOrRepeats() {
    TempDb t;
    Database& db = t.db();
    // a key below the counter leaves it; a key above moves it
    db.raiseCounter("Mustfirmadata", 3);
    QCOMPARE(db.counter("Mustfirmadata"), qint64(5));
    db.raiseCounter("Mustfirmadata", 40);
    QCOMPARE(db.nextCounter("Mustfirmadata"), qint64(41));
    // an info row lost or emptied: the table's start value counts
    db.connection().exec("UPDATE TabloBilgisi SET Sayac=NULL WHERE Tablo='AYARLAR'");
    QCOMPARE(db.nextCounter("AYARLAR"), qint64(29));
    db.connection().exec("DELETE FROM TabloBilgisi WHERE Tablo='Etiket'");
    const qint64 start = db.counter("Etiket");
    // The info row is gone, so counter reports the start value and nextCounter gives one more; the
    // lower-case table name finds the same counter.
    QCOMPARE(db.nextCounter("etiket"), start + 1);
    // Raising to start is not above the current start + 1, so the counter stays.
    db.raiseCounter("Etiket", start);  // not above: nothing changes
    QCOMPARE(db.counter("Etiket"), start + 1);
    // two programs on one file take turns and never hand out one value twice
    Database other(t.folder());
    QSet<qint64> given;
    for (int i = 0; i < 50; ++i) {
        given.insert((i % 2 ? db : other).nextCounter("Mustfirmadata"));
    }
    QCOMPARE(given.size(), 50);
}

void TestTables::existingTableIsNeverReseeded() {
    TempDb t;
    // Emptying a table does not make it missing: no reseed happens, either on createMissingTables
    // or on checkTable, and the count stays 0.
    t.db().connection().exec("DELETE FROM AYARLAR");
    QVERIFY(t.db().createMissingTables().isEmpty());
    t.db().checkTable("ayarlar");
    QCOMPARE(column(t.db(), "select count(*) from AYARLAR"), QStringList{"0"});
}

void TestTables::onlyMissingTableIsCreated() {
    TempDb t;
    t.db().connection().exec("DROP TABLE Mustfirmadata");
    // Changing Hat marks Datanames so the test can show it is left alone when the contact table is
    // remade.
    t.db().connection().exec("UPDATE Datanames SET Hat='0'");
    Cursor cards(t.db(), "MustFirmaData");
    cards.open();  // the check before opening makes the missing table
    // The recreated contact table gets its five seed cards, while Datanames keeps Hat '0' and is
    // not reseeded.
    QCOMPARE(cards.recordCount(), 5);
    QCOMPARE(column(t.db(), "select Hat from datanames"), QStringList{"0"});
}

void TestTables::turkishOrder() {
    TempDb t;
    Cursor cards(t.db(), "Mustfirmadata");
    cards.open();
    // Names cover the pairs where Turkish order differs from code point order: C/Ç, G/Ğ, I/İ/ı/i,
    // O/Ö, S/Ş, U/Ü.
    const QStringList names = {"Zeynep", "Ümit",  "Şule",   "Sibel", "Özgür", "Osman",
                               "İsmail", "Irmak", "Ilgın",  "Hakan", "Ğ",     "Gül",
                               "Çağla",  "Cem",   "Üzeyir", "ismet", "ıslak"};
    for (const QString& n : names) {
        cards.append();
        cards.setValue("Isim", n);
        cards.setValue("MF", "M");
        cards.post();
    }
    cards.setIndexName("IndIsim");
    // The filter keeps only the new cards; the seeded ones have MF K, H, E, Y and F.
    cards.setFilter("MF='M'");
    QStringList got;
    for (int i = 1; i <= cards.recordCount(); ++i) {
        cards.setRecNo(i);
        got << cards.text("Isim");
    }
    QCOMPARE(got,
             (QStringList{"Cem", "Çağla", "Gül", "Ğ", "Hakan", "Ilgın", "Irmak", "ıslak", "İsmail",
                          "ismet", "Osman", "Özgür", "Sibel", "Şule", "Ümit", "Üzeyir", "Zeynep"}));
    // Ç sorts after every C word and before D, whatever follows it.
    QVERIFY(turkishCompare("Çiçek", "Cuma") > 0);
    QVERIFY(turkishCompare("Dilek", "Çiçek") > 0);
}

void TestTables::sqlQueriesSortTurkish() {
    TempDb t;
    Cursor cards(t.db(), "Mustfirmadata");
    cards.open();
    for (const char* f : {"Zirve", "Çınar", "Bora", "Öz"}) {
        cards.append();
        cards.setValue("Firma", QString::fromUtf8(f));
        cards.post();
    }
    // A plain ORDER BY with no COLLATE clause sorts Turkish, so the collation comes with the
    // column; rows with NULL Firma drop out because NULL<>'' is not true, leaving the producer's
    // firm among the new ones.
    QCOMPARE(
        column(t.db(), "Select firma,MF,Kod from mustfirmaData where firma<>'' Order By Firma"),
        (QStringList{"Bora", "Çınar", "Orvu Bilgisayar Yazılım Ltd. Şti.", "Öz", "Zirve"}));
}

void TestTables::queriesBindValues() {
    TempDb t;
    Cursor cards(t.db(), "Mustfirmadata");
    cards.open();
    // "Sayın" twice and once more on seeded card 5, so DISTINCT returns it once; the name's
    // apostrophe tests binding.
    for (const char* h : {"Sayın", "Sayın", "Dr.", "Av."}) {
        cards.append();
        cards.setValue("Hitap", QString::fromUtf8(h));
        cards.setValue("Isim", QString::fromUtf8("O'Kişi"));
        cards.post();
    }
    QCOMPARE(
        column(t.db(), "Select distinct Hitap from mustfirmadata where Hitap<>'' order by Hitap"),
        (QStringList{"Av.", "Dr.", "Sayın"}));
    Query q(t.db());
    q.setSql("SELECT Kod FROM Mustfirmadata WHERE Isim LIKE ? ORDER BY Kod");
    // The pattern is bound, not spliced into the SQL, so the apostrophe needs no escaping; it
    // matches the four new cards and none of the seeds.
    q.setParams({"%'Ki%"});
    q.open();
    QCOMPARE(q.recordCount(), 4);
    // The new cards got Kod 6 to 9, so Kod 8 is record 3 in Kod order.
    QVERIFY(q.locate("Kod", 8));
    QCOMPARE(q.recNo(), 3);
    // A Query is read-only: edit throws.
    QVERIFY_THROWS_EXCEPTION(Error, q.edit());
    Query bad(t.db());
    bad.setSql("SELECT nope FROM Mustfirmadata");
    // An unknown column fails at open, which throws and leaves the query closed.
    QVERIFY_THROWS_EXCEPTION(Error, bad.open());
    QVERIFY(!bad.isOpen());
}

void TestTables::coerce_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("in");
    // An invalid "out" means coerce must throw; a QVariant holding nullptr means the result must
    // be null.
    QTest::addColumn<QVariant>("out");  // invalid: refused
    // MF holds one character, so "MX" is cut to "M" rather than refused.
    QTest::newRow("text cut") << "MF" << QVariant("MX") << QVariant("M");
    QTest::newRow("empty text kept") << "Isim" << QVariant("") << QVariant("");
    // Blanks are trimmed and the leading zero dropped: " 06420 " gives 6420.
    QTest::newRow("integer from text") << "PostaKodu" << QVariant(" 06420 ") << QVariant(6420);
    QTest::newRow("integer bad text") << "PostaKodu" << QVariant("Ankara") << QVariant();
    QTest::newRow("integer fraction") << "PostaKodu" << QVariant(1.5) << QVariant();
    QTest::newRow("empty number is null")
        << "PostaKodu" << QVariant("  ") << QVariant(QVariant::fromValue(nullptr));
    // Ay takes 16-bit values: -32768 is the lowest accepted and 32768 is one past the top.
    QTest::newRow("small in range") << "Ay" << QVariant(-32768) << QVariant(-32768);
    QTest::newRow("small too big") << "Ay" << QVariant(32768) << QVariant();
    // 3000000000 is above the 32-bit maximum of 2147483647, so Iskonto refuses it.
    QTest::newRow("integer too big") << "Iskonto" << QVariant(qint64(3000000000LL)) << QVariant();
    // Dots group thousands and the comma marks decimals: "1.234,5" gives 1234.5.
    QTest::newRow("money turkish text") << "Ucret" << QVariant("1.234,5") << QVariant(1234.5);
    QTest::newRow("money dot text") << "Ucret" << QVariant("12.75") << QVariant(12.75);
    // numbers are read one way or refused, never guessed
    QTest::newRow("money plain") << "Ucret" << QVariant("1234.50") << QVariant(1234.5);
    QTest::newRow("money turkish") << "Ucret" << QVariant("1.234,50") << QVariant(1234.5);
    QTest::newRow("money turkish millions")
        << "Ucret" << QVariant("-1.234.567") << QVariant(-1234567.0);
    QTest::newRow("money decimal comma") << "Ucret" << QVariant("0,5") << QVariant(0.5);
    // A dot with three digits after 0 is read as a decimal fraction, while "1.234" below is
    // refused as it could be either reading.
    QTest::newRow("money three decimals after 0")
        << "Ucret" << QVariant("0.125") << QVariant(0.125);
    QTest::newRow("money english thousands refused")
        << "Ucret" << QVariant("1,234.50") << QVariant();
    QTest::newRow("money dot and three digits refused")
        << "Ucret" << QVariant("1.234") << QVariant();
    QTest::newRow("money bad groups refused") << "Ucret" << QVariant("12.34,5") << QVariant();
    QTest::newRow("money two commas refused") << "Ucret" << QVariant("1,234,567") << QVariant();
    QTest::newRow("money exponent refused") << "Ucret" << QVariant("1e5") << QVariant();
    QTest::newRow("money nan refused") << "Ucret" << QVariant("nan") << QVariant();
    QTest::newRow("bool evet") << "Gizli" << QVariant("Evet") << QVariant(true);
    QTest::newRow("bool hayır") << "Gizli" << QVariant("hayır") << QVariant(false);
    QTest::newRow("bool 0") << "Gizli" << QVariant("0") << QVariant(false);
    QTest::newRow("bool bad") << "Gizli" << QVariant("belki") << QVariant();
    QTest::newRow("date dotted") << "DogumT" << QVariant("9.3.2005") << QVariant(QDate(2005, 3, 9));
    QTest::newRow("date iso") << "DogumT" << QVariant("2005-03-09") << QVariant(QDate(2005, 3, 9));
    QTest::newRow("date impossible") << "DogumT" << QVariant("30.02.2005") << QVariant();
}

void TestTables::coerce() {
    QFETCH(QString, field);
    QFETCH(QVariant, in);
    QFETCH(QVariant, out);
    // Coercion uses the contact table's field definitions only, so each row names a field of
    // Mustfirmadata.
    const FieldDef* f = mustfirmadata().field(field);
    QVERIFY(f);
    if (!out.isValid()) {
        QVERIFY_THROWS_EXCEPTION(Error, data::coerce(*f, in));
        return;
    }
    const QVariant got = data::coerce(*f, in);
    if (out.typeId() == QMetaType::Nullptr)
        QVERIFY(got.isNull());
    else
        QCOMPARE(got, out);
}

void TestTables::textIsCutToFieldSize() {
    TempDb t;
    Cursor cards(t.db(), "Mustfirmadata");
    cards.open();
    cards.append();
    // "Şükrü " is six characters, twelve times gives 72, above the 50 kept in Isim.
    const QString longName = QString("Şükrü ").repeated(12);  // 72 characters
    cards.setValue("Isim", longName);
    cards.setValue("Semt", "Kavaklıdere Mahallesi");
    cards.post();
    // The row id is used as the Kod to find the card again, so the two match for this table.
    const qint64 id = cards.rowId();
    // Reopening proves the cut text was written to the file, not just held in the cursor.
    t.reopen();
    Cursor again(t.db(), "Mustfirmadata");
    again.open();
    QVERIFY(again.locate("Kod", id));
    QCOMPARE(again.text("Isim"), longName.left(50));
    // Semt keeps 15 characters, so "Kavaklıdere Mahallesi" becomes "Kavaklıdere Mah".
    QCOMPARE(again.text("Semt"), QString("Kavaklıdere Mah"));
}

void TestTables::oldFormatIsConvertedKeepingRows() {
    TempDb t(false);
    Connection& c = t.db().connection();
    // a contact table of an older layout: fewer columns, no Turkish collation, no format row
    c.exec(
        "CREATE TABLE Mustfirmadata (Kod INTEGER PRIMARY KEY, Isim TEXT, MF TEXT, firma TEXT, "
        "PostaKodu INTEGER, DogumT DATE)");
    c.exec("INSERT INTO Mustfirmadata VALUES (3, 'Zafer', 'M', 'Zet', 6100, '1970-05-01')");
    c.exec("INSERT INTO Mustfirmadata VALUES (40, 'Çetin', 'M', 'Çe', NULL, NULL)");
    // The doubled quote in SQL stores O'Brien, checked after conversion to see the apostrophe
    // kept.
    c.exec("INSERT INTO Mustfirmadata VALUES (12, 'Cengiz', 'F', 'O''Brien', 34000, NULL)");
    c.exec("CREATE TABLE Etiket (Data TEXT, \"Satır (mm)\" REAL)");
    c.exec("INSERT INTO Etiket VALUES ('ikinci', 2)");
    c.exec("INSERT INTO Etiket VALUES ('birinci', 1)");
    // Etiket gets an old format row (3.00, counter 27), so its conversion is driven by the row,
    // while Mustfirmadata has no row at all.
    c.exec("INSERT OR REPLACE INTO TabloBilgisi VALUES ('Etiket', '3.00', 27, '1.0')");
    // Only AYARLAR and Datanames are missing; the two old tables are converted later, when a
    // cursor opens them.
    t.db().createMissingTables();  // makes the other two, leaves these

    Cursor cards(t.db(), "Mustfirmadata");
    cards.open();
    QCOMPARE(t.db().formatVersion("Mustfirmadata"), QString("4.00"));
    // The converted table has the full 63 fields; the old lower-case "firma" column lands in
    // Firma.
    QCOMPARE(cards.fieldCount(), 63);
    QCOMPARE(cards.recordCount(), 3);
    cards.setIndexName("IndIsim");
    QStringList got;
    for (int i = 1; i <= 3; ++i) {
        cards.setRecNo(i);
        got << cards.text("Isim");
    }
    // The name index sorts Turkish after conversion: C, then Ç, then Z.
    QCOMPARE(got, (QStringList{"Cengiz", "Çetin", "Zafer"}));
    QVERIFY(cards.locate("Kod", 3));
    QCOMPARE(cards.text("Firma"), QString("Zet"));
    QCOMPARE(cards.value("PostaKodu").toInt(), 6100);
    QCOMPARE(cards.value("DogumT").toDate(), QDate(1970, 5, 1));
    QVERIFY(cards.locate("Kod", 12));
    QCOMPARE(cards.text("Firma"), QString("O'Brien"));
    cards.append();
    cards.setValue("Isim", "Yeni");
    cards.post();
    // Conversion sets the counter from the highest kept key, 40, so the first new card gets 41.
    QCOMPARE(cards.value("Kod").toInt(), 41);  // past the highest key kept

    Cursor labels(t.db(), "etiket");
    labels.open();
    QCOMPARE(labels.fieldCount(), 14);
    QCOMPARE(labels.recordCount(), 2);
    // Conversion keeps insertion order: "ikinci" was inserted first and stays first.
    QCOMPARE(labels.text("Data"), QString("ikinci"));  // insertion order kept
    labels.next();
    QCOMPARE(labels.text("Data"), QString("birinci"));
}

void TestTables::currentFormatOpensUnchanged() {
    TempDb t;
    Connection& c = t.db().connection();
    Statement before = c.prepare("SELECT sql FROM sqlite_master WHERE name='Mustfirmadata'");
    before.step();
    // The table's CREATE text before the check; if checkTable rebuilt a current table the text
    // would change.
    const QString sql = before.text(0);
    t.db().checkTable("mustfirmadata");
    Statement after = c.prepare("SELECT sql FROM sqlite_master WHERE name='Mustfirmadata'");
    after.step();
    QCOMPARE(after.text(0), sql);
}

void TestTables::sqliteShellReadsFile() {
    if (QStandardPaths::findExecutable("sqlite3").isEmpty())
        QSKIP("sqlite3 shell not installed");
    TempDb t;
    const QString file = t.folder() + "/ANA.db";
    QProcess p;
    // The sqlite3 shell reads the file without the program's collation, as these queries use no
    // sorting; it prints card 5's name and the label count.
    p.start("sqlite3",
            {file, "SELECT Isim FROM Mustfirmadata WHERE Kod=5; SELECT count(*) FROM Etiket;"});
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 0);
    const QStringList lines =
        QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Two lines come out, and the second must be the 27 seeded labels.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[1], QString("27"));
}

QTEST_GUILESS_MAIN(TestTables)
#include "test_tables.moc"
