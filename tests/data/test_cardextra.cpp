/*
 * Checks the identity (UID and REV in KartKimlik) and the other values (KartDiger) of the cards in
 * Mustfirmadata. Tests shape a file through SQL, some of it through rawExec's own sqlite handle so
 * that the program's layer does not step in. They then reopen the file through TempDb, which
 * converts an older format. They read results back through cardIdentity, otherValues, kodOfUid and
 * rows, and test normalRev alone on a table of texts. The two regular expressions give the shape
 * expected of identities the program makes itself.
 */
#include "data/cardextra.h"
#include "data/cursor.h"
#include "data/errors.h"
#include "data/fileformat.h"
#include "data/sqlite.h"
#include "data/trash.h"
#include "tests/support/sqlrows.h"
#include "tests/support/tempdb.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <sqlite3.h>

using namespace data;

namespace {

using testsupport::rows;

// Opens a separate sqlite handle, so the statements run on the file directly and not through the
// program's Connection.
void rawExec(const QString& file, const char* sql) {
    sqlite3* h = nullptr;
    QCOMPARE(sqlite3_open(file.toUtf8().constData(), &h), SQLITE_OK);
    char* err = nullptr;
    const int rc = sqlite3_exec(h, sql, nullptr, nullptr, &err);
    QVERIFY2(rc == SQLITE_OK, err);
    sqlite3_close(h);
}

// A version 4 UUID in small letters: groups of 8, 4, 4, 4 and 12 hex digits, the third group
// starting with 4 and the fourth with 8, 9, a or b.
const QRegularExpression kUid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
// A UTC time in whole seconds ending in Z, such as 2026-12-12T10:10:10Z.
const QRegularExpression kRev(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z$"));

}  // namespace

// The other values and identity of cards: kept by the contact table's own triggers on every
// write, and given to the cards of an older file when it is brought up.
class TestCardExtra : public QObject {
    Q_OBJECT
private slots:
    void olderFileGetsWideFieldsAndIdentities();
    void everyWriteKeepsIdentityAndOtherValues();
    void uidIsOneCardsOnly();
    void revTexts_data();
    void revTexts();
    void identitiesReadBackExactly_data();
    void identitiesReadBackExactly();
};

void TestCardExtra::olderFileGetsWideFieldsAndIdentities() {
    testsupport::TempDb t;
    const QString file = QDir(t.folder()).filePath(Database::fileName());
    {
        Cursor c(t.db(), "Mustfirmadata");
        c.open();
        // Each Fax value has 14 characters, so it still fits the 15 that the older file allows.
        for (const char* n : {"Ali Kaya", "Ayşe Öztürk"}) {
            c.append();
            c.setValue("Isim", QString::fromUtf8(n));
            c.setValue("Fax", "0312 444 55 67");
            c.post();
        }
    }
    // the file as the program wrote it before: narrow fields, no identities, version 1
    t.reopen();
    // Turns the file back into format 1: drops the identity tables and their triggers, then edits
    // the stored table text with writable_schema to narrow Fax to 15 and EMail to 40.
    rawExec(file,
            "DROP TRIGGER Mustfirmadata_KartEkle; DROP TRIGGER Mustfirmadata_KartDegis;"
            "DROP TRIGGER Mustfirmadata_KartSil; DROP TABLE KartDiger; DROP TABLE KartKimlik;"
            "PRAGMA writable_schema=ON;"
            "UPDATE sqlite_master SET sql=replace(replace(sql, '\"Fax\" VARCHAR(50)', '\"Fax\" VARCHAR(15)'),"
            " '\"EMail\" VARCHAR(254)', '\"EMail\" VARCHAR(40)') WHERE name='Mustfirmadata';"
            "PRAGMA writable_schema=OFF;"
            "UPDATE VeriBilgisi SET Deger='1' WHERE Ad='BicimSurumu'");
    // Catches the notice the conversion gives when the file is reopened; the handler is cleared
    // right after.
    QString told;
    setNoticeHandler([&](const QString& text) { told = text; });
    t.reopen();
    setNoticeHandler({});
    Connection& c = t.db().connection();
    // The notice must name the change from format 1 to the current format and the backups folder,
    // which must then hold at least one file.
    QVERIFY2(told.contains(QString::fromUtf8("biçim 1 → %1").arg(currentFileFormat())) && told.contains("yedekler"),
             qPrintable(told));
    QCOMPARE(t.db().fileFormat(), currentFileFormat());
    QVERIFY(!QDir(t.folder() + "/yedekler").entryList(QDir::Files).isEmpty());
    // ORDER BY name puts EMail before Fax, so the first row must be widened to 254 and the second
    // to 50.
    const auto types = rows(c, "SELECT type FROM pragma_table_info('Mustfirmadata') WHERE name IN ('Fax','EMail') ORDER BY name");
    QCOMPARE(types.size(), 2);
    QVERIFY2(types[0][0].toString().startsWith("VARCHAR(254)"), qPrintable(types[0][0].toString()));
    QVERIFY2(types[1][0].toString().startsWith("VARCHAR(50)"), qPrintable(types[1][0].toString()));
    // every row kept, every card with its own UID and a change time
    const auto cards = rows(c, "SELECT m.Isim, m.Fax, UID_METNI(k.UID), REV_METNI(k.REV) FROM Mustfirmadata m LEFT JOIN KartKimlik k "
                               "ON k.Kod = m.Kod WHERE m.Kod > 5 ORDER BY m.Kod");
    // The query's Kod above 5 leaves only the two appended cards.
    QCOMPARE(cards.size(), 2);
    QCOMPARE(cards[1][0].toString(), QString::fromUtf8("Ayşe Öztürk"));
    QCOMPARE(cards[1][1].toString(), QString("0312 444 55 67"));
    QSet<QString> uids;
    // LEFT JOIN leaves UID and REV null for a row without an identity, and such a row then fails
    // the patterns; every row of the table is checked, not just the appended ones.
    for (const QVariantList& r : rows(c, "SELECT m.Kod, UID_METNI(k.UID), REV_METNI(k.REV) FROM Mustfirmadata m LEFT JOIN KartKimlik k ON k.Kod = m.Kod")) {
        QVERIFY2(kUid.match(r[1].toString()).hasMatch(), qPrintable(r[1].toString()));
        QVERIFY2(kRev.match(r[2].toString()).hasMatch(), qPrintable(r[2].toString()));
        uids.insert(r[1].toString());
    }
    // As many distinct UIDs as rows means that no two cards share one.
    QCOMPARE(uids.size(), rows(c, "SELECT Kod FROM Mustfirmadata").size());
    // and the triggers are there for the next card
    c.exec("INSERT INTO Mustfirmadata (Isim) VALUES ('Yeni')");
    // The card was inserted by raw SQL, bypassing the cursor, so its identity can only come from
    // the recreated triggers.
    QCOMPARE(rows(c, "SELECT count(*) FROM KartKimlik k JOIN Mustfirmadata m ON m.Kod = k.Kod WHERE m.Isim = 'Yeni'")[0][0].toInt(), 1);
}

void TestCardExtra::everyWriteKeepsIdentityAndOtherValues() {
    testsupport::TempDb t;
    Connection& db = t.db().connection();
    Cursor c(t.db(), "Mustfirmadata");
    c.open();
    c.append();
    c.setValue("Isim", "Ali Kaya");
    c.post();
    const qint64 kod = c.value("Kod").toLongLong();
    const CardIdentity made = cardIdentity(db, kod);
    QVERIFY(kUid.match(made.uid).hasMatch());
    QVERIFY(kRev.match(made.rev).hasMatch());
    // a change moves the change time on and keeps the UID
    setCardIdentity(db, kod, made.uid, "2001-01-01T00:00:00Z");
    // One value has an empty label and one has a label of its own.
    const OtherValues more = {{kinds::email, "", "ali@ikinci.example"},
                              {kinds::custom, QString::fromUtf8("İş Yeri 2"), QString::fromUtf8("Kızılay")}};
    setOtherValues(db, kod, more);
    // REV was set back to an early time, so the post must leave a later one; the fixed-width form
    // compares as text in time order.
    c.edit();
    c.setValue("Telefon", "0312 111 22 33");
    c.post();
    const CardIdentity changed = cardIdentity(db, kod);
    QCOMPARE(changed.uid, made.uid);
    QVERIFY2(changed.rev > QString("2001-01-01T00:00:00Z"), qPrintable(changed.rev));
    // The post must leave the other values as they were.
    QCOMPARE(otherValues(db, kod), more);
    // addOtherValues adds to the list, so there are three and the added one comes last.
    addOtherValues(db, kod, {{kinds::nickname, "", "Alicik"}});
    QCOMPARE(otherValues(db, kod).size(), 3);
    QCOMPARE(otherValues(db, kod).last().value, QString("Alicik"));
    // deleting the card takes its identity and other values with it
    c.remove();
    // Once the card is removed, its UID reads back empty.
    QCOMPARE(cardIdentity(db, kod).uid, QString());
    QVERIFY(otherValues(db, kod).isEmpty());
    // Counted over the whole table, so no value of the card is left anywhere.
    QCOMPARE(rows(db, "SELECT count(*) FROM KartDiger")[0][0].toInt(), 0);
}

void TestCardExtra::uidIsOneCardsOnly() {
    testsupport::TempDb t;
    Connection& db = t.db().connection();
    db.exec("INSERT INTO Mustfirmadata (Kod, Isim) VALUES (100, 'Bir'), (101, 'İki')");
    setCardIdentity(db, 100, "urn:uuid:aynı");
    QCOMPARE(kodOfUid(db, "urn:uuid:aynı"), qint64(100));
    // A UID already held by card 100 is refused for card 101 with an Error.
    QVERIFY_THROWS_EXCEPTION(Error, setCardIdentity(db, 101, "urn:uuid:aynı"));
    // An unknown UID gives 0.
    QCOMPARE(kodOfUid(db, "yok"), qint64(0));
}

// normalRev brings each accepted form to the extended UTC form and gives an empty text for
// anything else. 13:10:10+03:00 loses the three hours and becomes 10:10:10Z, a day alone becomes
// midnight, and 24:00:00 becomes 00:00:00 of the next day.
void TestCardExtra::revTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("rev");
    QTest::newRow("ours") << "2026-12-12T10:10:10Z" << "2026-12-12T10:10:10Z";
    QTest::newRow("basic form") << "20261212T101010Z" << "2026-12-12T10:10:10Z";
    QTest::newRow("an offset") << "2026-12-12T13:10:10+03:00" << "2026-12-12T10:10:10Z";
    QTest::newRow("a day only") << "20261212" << "2026-12-12T00:00:00Z";
    QTest::newRow("not a time") << "dün" << "";
    QTest::newRow("no such day") << "2026-02-30T10:10:10Z" << "";
    QTest::newRow("no such hour") << "2026-12-12T25:10:10Z" << "";
    QTest::newRow("a sign for a digit") << "-026-12-12T10:10:10Z" << "";
    QTest::newRow("the end of a day") << "2026-12-12T24:00:00Z" << "2026-12-13T00:00:00Z";
    QTest::newRow("our form, a blank before") << " 2026-12-12T10:10:10Z" << "2026-12-12T10:10:10Z";
}

void TestCardExtra::revTexts() {
    QFETCH(QString, text);
    QFETCH(QString, rev);
    QCOMPARE(normalRev(text), rev);
}

// kept is the pair of SQLite storage classes the UID and REV are expected in. A UUID written in
// one case as 8-4-4-4-12 hex digits goes to a blob, and a REV in the program's own form goes to an
// integer. Anything those would not give back exactly stays text, such as mixed case, a URN, a
// trailing blank, hour 24 or a leap second.
void TestCardExtra::identitiesReadBackExactly_data() {
    QTest::addColumn<QVariant>("uid");
    QTest::addColumn<QVariant>("rev");
    // how the file keeps them (a UUID as its bytes, a REV of our form as its seconds)
    QTest::addColumn<QString>("kept");
    const QString uuid = "0c3e6d0a-1b2c-4d5e-8f90-a1b2c3d4e5f6";
    const QString rev = "2026-12-12T10:10:10Z";
    QTest::newRow("a UUID in small letters") << QVariant(uuid) << QVariant(rev) << "blob integer";
    QTest::newRow("a UUID in capitals") << QVariant(uuid.toUpper()) << QVariant(rev) << "blob integer";
    QTest::newRow("a UUID of digits only") << QVariant("12345678-1234-1234-1234-123456789012")
                                           << QVariant("1970-01-01T00:00:00Z") << "blob integer";
    QTest::newRow("a UUID of mixed case")
        << QVariant("0c3e6d0a-1B2C-4d5e-8f90-a1b2c3d4e5f6") << QVariant(rev) << "text integer";
    QTest::newRow("a UUID as a URN") << QVariant("urn:uuid:" + uuid) << QVariant(rev) << "text integer";
    QTest::newRow("a UUID in braces") << QVariant("{" + uuid + "}") << QVariant(rev) << "text integer";
    QTest::newRow("a UUID with a space") << QVariant(uuid + " ") << QVariant(rev) << "text integer";
    QTest::newRow("a UUID with a letter past f")
        << QVariant("0c3e6d0a-1b2c-4d5e-8f90-a1b2c3d4e5g6") << QVariant(rev) << "text integer";
    QTest::newRow("a mail-like UID") << QVariant("abc@host") << QVariant(rev) << "text integer";
    QTest::newRow("a Turkish UID") << QVariant(QString::fromUtf8("kişi-İĞÜ-1")) << QVariant(rev) << "text integer";
    QTest::newRow("the first time") << QVariant("a") << QVariant("0001-01-01T00:00:00Z") << "text integer";
    QTest::newRow("the last time") << QVariant("b") << QVariant("9999-12-31T23:59:59Z") << "text integer";
    QTest::newRow("a leap day") << QVariant("c") << QVariant("2024-02-29T23:59:59Z") << "text integer";
    QTest::newRow("no leap day that year") << QVariant("d") << QVariant("2023-02-29T12:00:00Z") << "text text";
    QTest::newRow("hour 24") << QVariant("e") << QVariant("2026-12-12T24:00:00Z") << "text text";
    QTest::newRow("a leap second") << QVariant("f") << QVariant("2016-12-31T23:59:60Z") << "text text";
    QTest::newRow("year 0") << QVariant("g") << QVariant("0000-06-01T00:00:00Z") << "text text";
    QTest::newRow("the basic form") << QVariant("h") << QVariant("20261212T101010Z") << "text text";
    QTest::newRow("an offset") << QVariant("i") << QVariant("2026-12-12T13:10:10+03:00") << "text text";
    QTest::newRow("small letters") << QVariant("j") << QVariant("2026-12-12t10:10:10z") << "text text";
    QTest::newRow("seconds as digits") << QVariant("k") << QVariant("1797139430") << "text text";
    QTest::newRow("fractions") << QVariant("l") << QVariant("2026-12-12T10:10:10.5Z") << "text text";
    // Empty texts stay texts and are not turned into null.
    QTest::newRow("empty texts") << QVariant("") << QVariant("") << "text text";
    QTest::newRow("none at all") << QVariant() << QVariant() << "null null";
}

// A card's UID and REV read back byte for byte as they were stored, whether the card window,
// an import or a sync stored them or an older file's conversion brought them over
void TestCardExtra::identitiesReadBackExactly() {
    QFETCH(QVariant, uid);
    QFETCH(QVariant, rev);
    QFETCH(QString, kept);
    const QString uidText = uid.toString(), revText = rev.toString();
    // the deleted card's: the same kind of UID, another value
    const QVariant other = uidText.isEmpty() ? QVariant()
                                             : QVariant((uidText.startsWith('0') ? "1" : "0") + uidText.mid(1));
    // Gives the typeof of UID and REV for one card, or an empty text when the card has no identity
    // row.
    auto kinds = [](Connection& c, qint64 kod) {
        const auto r = rows(c, QString("SELECT typeof(UID) || ' ' || typeof(REV) FROM KartKimlik WHERE Kod = %1").arg(kod));
        return r.isEmpty() ? QString() : r[0][0].toString();
    };
    {
        // stored by the program
        testsupport::TempDb t;
        Connection& c = t.db().connection();
        c.exec("INSERT INTO Mustfirmadata (Kod, Isim) VALUES (100, 'Bir')");
        // The program part runs only when there is a UID to set; reopening first makes the read
        // come from the file.
        if (!uid.isNull()) {
            setCardIdentity(c, 100, uidText, revText);
            t.reopen();
            Connection& again = t.db().connection();
            QCOMPARE(cardIdentity(again, 100).uid.toUtf8(), uidText.toUtf8());
            // REV is compared only when one was given.
            if (!revText.isEmpty())
                QCOMPARE(cardIdentity(again, 100).rev.toUtf8(), revText.toUtf8());
            QCOMPARE(kodOfUid(again, uidText), qint64(100));
            if (!revText.isEmpty())
                QCOMPARE(kinds(again, 100), kept);
        }
    }
    // kept as text by a file of format 5: brought over on open, the deleted card's too
    testsupport::TempDb t;
    {
        Connection& c = t.db().connection();
        c.exec("INSERT INTO Mustfirmadata (Kod, Isim) VALUES (100, 'Bir'), (101, 'Silinen')");
        // With legacy_alter_table on, the rename below leaves untouched the text of triggers and
        // views that name these tables.
        c.exec("PRAGMA legacy_alter_table=ON");
        // Builds the older table, with UID and REV as plain TEXT and UID unique.
        c.exec("CREATE TABLE KartKimlik_Eski (Kod INTEGER PRIMARY KEY, UID TEXT UNIQUE, REV TEXT)");
        c.exec("DROP TABLE KartKimlik");
        c.exec("ALTER TABLE KartKimlik_Eski RENAME TO KartKimlik");
        // ?3 appears in both rows, so both cards get the same REV.
        Statement st = c.prepare("INSERT INTO KartKimlik (Kod, UID, REV) VALUES (100, ?1, ?3), (101, ?2, ?3)");
        st.bind(1, uid).bind(2, other).bind(3, rev);
        st.exec();
        // Marking the file as format 5 makes the next open convert it.
        c.exec("UPDATE VeriBilgisi SET Deger = '5' WHERE Ad = 'BicimSurumu'");
    }
    t.reopen();
    Connection& c = t.db().connection();
    QCOMPARE(t.db().fileFormat(), currentFileFormat());
    // After the conversion the values sit in the storage classes the program itself would choose.
    QCOMPARE(kinds(c, 100), kept);
    const CardIdentity back = cardIdentity(c, 100);
    QCOMPARE(back.uid.toUtf8(), uidText.toUtf8());
    QCOMPARE(back.rev.toUtf8(), revText.toUtf8());
    if (!uid.isNull())
        QCOMPARE(kodOfUid(c, uidText), qint64(100));
    // a card deleted after the conversion goes to the trash with its identity as it was
    c.exec("DELETE FROM Mustfirmadata WHERE Kod = 101");
    const auto trashed = rows(c, "SELECT UID, REV FROM SilinenKart WHERE Kod = 101");
    QCOMPARE(trashed.size(), 1);
    QCOMPARE(trashed[0][0].toString().toUtf8(), other.toString().toUtf8());
    QCOMPARE(trashed[0][1].toString().toUtf8(), revText.toUtf8());
    // and the card comes back with it
    restoreCard(t.db(), 101);
    // Checked only when the deleted card had a UID.
    if (!other.isNull()) {
        QCOMPARE(cardIdentity(c, 101).uid.toUtf8(), other.toString().toUtf8());
        QCOMPARE(cardIdentity(c, 101).rev.toUtf8(), revText.toUtf8());
        QCOMPARE(kodOfUid(c, other.toString()), qint64(101));
    }
    // new cards get identities of the new kind
    c.exec("INSERT INTO Mustfirmadata (Kod, Isim) VALUES (200, 'Yeni')");
    QCOMPARE(kinds(c, 200), QString("blob integer"));
    QVERIFY(kUid.match(cardIdentity(c, 200).uid).hasMatch());
    QVERIFY(kRev.match(cardIdentity(c, 200).rev).hasMatch());
}

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestCardExtra)
#include "test_cardextra.moc"
