/*
 * Tests the card trash: deleting a card, whether through a cursor or a plain DELETE statement,
 * moves its row, other values and identity into the Silinen tables, and restoreCard puts them
 * back. Each test starts from a fresh TempDb. It adds cards with addCard, deletes them with
 * deleteBy, then checks trashedCards, lastTrashedKod, restoreCard or purgeTrash. Several tests
 * call reopen first, so the state is read back from the file rather than from the live connection.
 * The cases cover list order, restore when the Kod or UID was taken meanwhile, purging after
 * trashDays, and upgrading a format 4 file that has no trash tables.
 */
#include "data/cardextra.h"
#include "data/cursor.h"
#include "data/database.h"
#include "data/errors.h"
#include "data/fileformat.h"
#include "data/searchindex.h"
#include "data/sqlite.h"
#include "data/trash.h"
#include "tests/support/sqlrows.h"
#include "tests/support/tempdb.h"

#include <QDir>
#include <QTest>

#include <sqlite3.h>

using namespace data;

namespace {

using testsupport::rows;

// Takes the first column of the first row as an int. On an empty result, value(0) yields an
// invalid QVariant, so the count reads as 0.
int count(Connection& c, const QString& sql) {
    return rows(c, sql).value(0).value(0).toInt();
}

// A card with values of every kind of column (text, number, money, truth value, date), two
// other values and its identity.
qint64 addCard(Database& db, const QString& name) {
    Cursor c(db, "Mustfirmadata");
    c.open();
    c.append();
    c.setValue("Isim", name);
    c.setValue("MF", "M");
    c.setValue("Firma", QString::fromUtf8("Öztürk Ltd"));
    c.setValue("Telefon", "0312 444 55 66\r\n0533 111 22 33");
    c.setValue("PostaKodu", 6420);
    c.setValue("Ucret", 1234.5);
    c.setValue("Gizli", true);
    c.setValue("DogumT", QDate(1980, 5, 3));
    c.setValue("Istihbarat", QString::fromUtf8("çok satırlı\r\nnot"));
    c.post();
    // Kod is read only after post, because the other values below are keyed by it.
    const qint64 kod = c.value("Kod").toLongLong();
    setOtherValues(db.connection(), kod,
                   {{kinds::email, QString::fromUtf8("İş"), "ali@firma.example"},
                    {kinds::custom, QString::fromUtf8("Oda"), "B-12"}});
    return kod;
}

// Returns the whole row in column order, or an empty list when no card has this Kod. Tests compare
// it whole, so a change to any column after restore shows up.
QVariantList cardRow(Connection& c, qint64 kod) {
    return rows(c, QStringLiteral("SELECT * FROM Mustfirmadata WHERE Kod = %1").arg(kod)).value(0);
}

// Any value other than "cursor" runs a raw DELETE, which bypasses the Cursor. The trash must then
// be filled by the file's own trigger (Mustfirmadata_Cop, which olderFileGetsTheTrash drops).
void deleteBy(Database& db, const QString& how, qint64 kod) {
    if (how == "cursor") {
        Cursor c(db, "Mustfirmadata");
        c.open();
        // QVERIFY returns from this helper only. The calling test records the failure but keeps
        // running.
        QVERIFY(c.locate("Kod", kod));
        c.remove();
    } else {
        db.connection().exec(QStringLiteral("DELETE FROM Mustfirmadata WHERE Kod = %1").arg(kod));
    }
}

// True when the search query built by cardSearchCandidates returns at least one row for the bound
// text. It shows the card leaving and rejoining the search index.
bool found(Connection& c, const QString& text) {
    Statement st = c.prepare(cardSearchCandidates(c));
    st.bind(1, text);
    return st.step();
}

}  // namespace

// The trash: a deleted card, by whatever path, kept with its values, other values and identity
// for thirty days, and brought back as it was.
class TestTrash : public QObject {
    Q_OBJECT
private slots:
    void deletedCardComesBackWhole_data();
    void deletedCardComesBackWhole();
    void newestFirstAndOneStatementKeepsEvery();
    void restoreNeverOverwrites_data();
    void restoreNeverOverwrites();
    void purgedAfterThirtyDays();
    void olderFileGetsTheTrash();
};

// One row per deletion path, so every check below runs for both the cursor and the raw statement.
void TestTrash::deletedCardComesBackWhole_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("cursor") << "cursor";
    // a statement of the batch tool's sql command, or any program that writes the file
    QTest::newRow("statement") << "statement";
}

void TestTrash::deletedCardComesBackWhole() {
    QFETCH(QString, how);
    testsupport::TempDb t;
    Connection& c = t.db().connection();
    const qint64 kod = addCard(t.db(), QString::fromUtf8("Ali Kaya"));
    // These snapshots, taken before deletion, are the standard the restored card must match
    // exactly.
    const QVariantList before = cardRow(c, kod);
    const CardIdentity id = cardIdentity(c, kod);
    const OtherValues others = otherValues(c, kod);
    QVERIFY(!id.uid.isEmpty());
    QVERIFY(found(c, "firma.example"));

    // After deletion the row, other values, identity and search hit must all be gone. Only the
    // trash entry holds them.
    deleteBy(t.db(), how, kod);
    QVERIFY(cardRow(c, kod).isEmpty());
    QVERIFY(otherValues(c, kod).isEmpty());
    QVERIFY(cardIdentity(c, kod).uid.isEmpty());
    QVERIFY(!found(c, "firma.example"));
    const QVector<TrashedCard> trash = trashedCards(c);
    QCOMPARE(trash.size(), 1);
    QCOMPARE(trash[0].kod, kod);
    QCOMPARE(trash[0].name, QString::fromUtf8("Ali Kaya"));
    QCOMPARE(trash[0].uid, id.uid);
    // The deletion time is stored in UTC and must lie within a minute of now.
    QVERIFY(qAbs(trash[0].deleted.secsTo(QDateTime::currentDateTimeUtc())) < 60);
    QCOMPARE(lastTrashedKod(c), kod);

    // kept on disk, not in this connection only
    t.reopen();
    Connection& again = t.db().connection();
    const Restored r = restoreCard(t.db(), kod);
    QCOMPARE(r.kod, kod);
    QVERIFY2(r.note.isEmpty(), qPrintable(r.note));
    // A field-by-field match of the full row, covering the multi-line text, money, truth value and
    // date columns that addCard set.
    QCOMPARE(cardRow(again, kod), before);
    QCOMPARE(otherValues(again, kod), others);
    QCOMPARE(cardIdentity(again, kod).uid, id.uid);
    QCOMPARE(cardIdentity(again, kod).rev, id.rev);
    QVERIFY(found(again, "firma.example"));
    QVERIFY(found(again, QString::fromUtf8("ali kaya")));
    QVERIFY(trashedCards(again).isEmpty());
    // Restore must also clear the field and other-value rows kept for the card, not just its
    // SilinenKart entry.
    QCOMPARE(count(again, "SELECT count(*) FROM SilinenAlan") + count(again, "SELECT count(*) FROM SilinenDiger"), 0);
    // With no entry left, a second restore of the same Kod throws.
    QVERIFY_THROWS_EXCEPTION(Error, restoreCard(t.db(), kod));
}

void TestTrash::newestFirstAndOneStatementKeepsEvery() {
    testsupport::TempDb t;
    Connection& c = t.db().connection();
    QList<qint64> kods;
    for (const char* n : {"Birinci", "İkinci", "Üçüncü", "Dördüncü"}) kods << addCard(t.db(), QString::fromUtf8(n));
    // Deleted in the order kods[2], then kods[0]. Newest first therefore lists kods[0] before
    // kods[2] at the tail.
    deleteBy(t.db(), "cursor", kods[2]);
    deleteBy(t.db(), "cursor", kods[0]);
    // one statement, one time for both: still listed in the order they went
    c.exec(QStringLiteral("DELETE FROM Mustfirmadata WHERE Kod IN (%1, %2)").arg(kods[3]).arg(kods[1]));
    QList<qint64> listed;
    for (const TrashedCard& tc : trashedCards(c)) listed << tc.kod;
    QCOMPARE(listed.mid(2), (QList<qint64>{kods[0], kods[2]}));
    // The two cards removed by one statement share a time, so their order between themselves is
    // checked only as a set.
    QCOMPARE(QSet<qint64>(listed.begin(), listed.begin() + 2), (QSet<qint64>{kods[1], kods[3]}));
    // Four cards with two other values each, all four in the trash: 4 × 2 = 8 rows.
    QCOMPARE(count(c, "SELECT count(*) FROM SilinenDiger"), 8);
    // a new card is never given a Kod of the trash
    const qint64 next = addCard(t.db(), "Yeni");
    QVERIFY(!kods.contains(next));
}

// sameKod and sameUid give whether the restored card should keep its original Kod and UID. note is
// a substring the restore message must contain.
void TestTrash::restoreNeverOverwrites_data() {
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("sameKod");
    QTest::addColumn<bool>("sameUid");
    QTest::addColumn<bool>("entryLeft");  // the card came back under its Kod another way
    QTest::addColumn<QString>("note");
    QTest::newRow("Kod given to another card") << "other kod" << false << true << false << "başka bir kartta";
    QTest::newRow("UID given to another card") << "other uid" << true << false << false << "yeni bir kimlikle";
    QTest::newRow("same card back by a sync") << "same card" << true << true << true << "zaten kartlar arasında";
}

void TestTrash::restoreNeverOverwrites() {
    QFETCH(QString, meanwhile);
    QFETCH(bool, sameKod);
    QFETCH(bool, sameUid);
    QFETCH(bool, entryLeft);
    QFETCH(QString, note);
    testsupport::TempDb t;
    Connection& c = t.db().connection();
    const qint64 kod = addCard(t.db(), "Silinen");
    const QString uid = cardIdentity(c, kod).uid;
    deleteBy(t.db(), "cursor", kod);
    // what another program may have done meanwhile
    c.exec(QStringLiteral("INSERT INTO Mustfirmadata (Kod, Isim) VALUES (%1, 'Gelen')")
               .arg(meanwhile == "other uid" ? kod + 100 : kod));
    const qint64 other = meanwhile == "other uid" ? kod + 100 : kod;
    if (meanwhile != "other kod")
        setCardIdentity(c, other, uid);
    const QVariantList otherRow = cardRow(c, other);
    // the same card back is not offered
    QCOMPARE(trashedCards(c).isEmpty(), entryLeft);
    QCOMPARE(lastTrashedKod(c), entryLeft ? 0 : kod);

    const Restored r = restoreCard(t.db(), kod);
    QVERIFY2(r.note.contains(note), qPrintable(r.note));
    // Whatever happened meanwhile, restore leaves the other card's row untouched.
    QCOMPARE(cardRow(c, other), otherRow);
    QCOMPARE(cardIdentity(c, other).uid, meanwhile == "other kod" ? cardIdentity(c, other).uid : uid);
    QVERIFY(trashedCards(c).isEmpty());
    // When the same card is already back, restore reports its Kod and drops the entry without
    // inserting a second "Silinen" row.
    if (entryLeft) {
        QCOMPARE(r.kod, kod);
        QCOMPARE(count(c, "SELECT count(*) FROM Mustfirmadata WHERE Isim = 'Silinen'"), 0);
        return;
    }
    // Otherwise the card comes back as a new row, under a fresh Kod if its own was taken. It keeps
    // its name and two other values, and gets a UID that differs from the old one exactly when
    // that UID was taken.
    QCOMPARE(r.kod == kod, sameKod);
    QCOMPARE(cardRow(c, r.kod).value(1).toString(), QString("Silinen"));
    QCOMPARE(otherValues(c, r.kod).size(), 2);
    QCOMPARE(cardIdentity(c, r.kod).uid == uid, sameUid);
    QVERIFY(!cardIdentity(c, r.kod).uid.isEmpty());
}

void TestTrash::purgedAfterThirtyDays() {
    testsupport::TempDb t;
    Connection& c = t.db().connection();
    const qint64 old = addCard(t.db(), "Eski");
    const qint64 recent = addCard(t.db(), "Yeni");
    deleteBy(t.db(), "cursor", old);
    deleteBy(t.db(), "cursor", recent);
    const QString fmt = "yyyy-MM-ddTHH:mm:ssZ";
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // old is set one minute beyond trashDays and recent one hour within it, in the UTC ISO form
    // with a trailing Z.
    c.exec(QStringLiteral("UPDATE SilinenKart SET Zaman = '%1' WHERE Kod = %2")
               .arg(now.addDays(-trashDays).addSecs(-60).toString(fmt)).arg(old));
    c.exec(QStringLiteral("UPDATE SilinenKart SET Zaman = '%1' WHERE Kod = %2")
               .arg(now.addDays(-trashDays).addSecs(3600).toString(fmt)).arg(recent));
    // opening the file purges
    t.reopen();
    Connection& again = t.db().connection();
    const QVector<TrashedCard> left = trashedCards(again);
    QCOMPARE(left.size(), 1);
    QCOMPARE(left[0].kod, recent);
    QCOMPARE(count(again, QStringLiteral("SELECT count(*) FROM SilinenAlan WHERE Kod = %1").arg(old)), 0);
    QCOMPARE(count(again, QStringLiteral("SELECT count(*) FROM SilinenDiger WHERE Kod = %1").arg(old)), 0);
    // recent keeps its field rows. addCard filled nine columns, so more than five must remain.
    QVERIFY(count(again, QStringLiteral("SELECT count(*) FROM SilinenAlan WHERE Kod = %1").arg(recent)) > 5);
    // and so does the purge asked for with another time
    QCOMPARE(purgeTrash(again, now.addDays(2)), 1);
    QVERIFY(trashedCards(again).isEmpty());
}

void TestTrash::olderFileGetsTheTrash() {
    testsupport::TempDb t;
    const qint64 kod = addCard(t.db(), "Kart");
    const QString file = QDir(t.folder()).filePath(Database::fileName());
    t.reopen();
    // the file as the program before the trash wrote it
    {
        sqlite3* h = nullptr;
        QCOMPARE(sqlite3_open(file.toUtf8().constData(), &h), SQLITE_OK);
        char* err = nullptr;
        // Removes the trigger and the three trash tables and sets BicimSurumu to 4, so the file
        // looks like one written before the trash existed.
        const int rc = sqlite3_exec(h,
                                    "DROP TRIGGER Mustfirmadata_Cop; DROP TABLE SilinenKart;"
                                    "DROP TABLE SilinenAlan; DROP TABLE SilinenDiger;"
                                    "UPDATE VeriBilgisi SET Deger='4' WHERE Ad='BicimSurumu'",
                                    nullptr, nullptr, &err);
        QVERIFY2(rc == SQLITE_OK, err);
        sqlite3_close(h);
    }
    QString told;
    setNoticeHandler([&](const QString& text) { told = text; });
    t.reopen();
    // The handler captures told by reference, so it is cleared before told goes out of scope.
    setNoticeHandler({});
    // The upgrade notice must name the step from 4 to the current format, the trash, and the
    // backup folder.
    QVERIFY2(told.contains(QString::fromUtf8("biçim 4 → %1").arg(currentFileFormat())) &&
                 told.contains("silinen kartlar") && told.contains("yedekler"),
             qPrintable(told));
    QCOMPARE(t.db().fileFormat(), currentFileFormat());
    // Exactly one backup of the file is made before the upgrade.
    const QStringList copies = QDir(t.folder() + "/yedekler").entryList({"ANA-donusum-*.db"}, QDir::Files);
    QCOMPARE(copies.size(), 1);
    {
        // the copy is the file as it was: format 4, no trash
        sqlite3* h = nullptr;
        const QByteArray copy = QDir(t.folder() + "/yedekler").filePath(copies[0]).toUtf8();
        // Opened read-only, so checking the backup cannot change it.
        QCOMPARE(sqlite3_open_v2(copy.constData(), &h, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        QCOMPARE(sqlite3_prepare_v2(h, "SELECT (SELECT Deger FROM VeriBilgisi WHERE Ad='BicimSurumu'), "
                                       "(SELECT count(*) FROM sqlite_master WHERE name LIKE 'Silinen%')",
                                    -1, &st, nullptr), SQLITE_OK);
        QCOMPARE(sqlite3_step(st), SQLITE_ROW);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))), QByteArray("4"));
        QCOMPARE(sqlite3_column_int(st, 1), 0);
        sqlite3_finalize(st);
        sqlite3_close(h);
    }
    Connection& c = t.db().connection();
    // the contact table rebuilt keeps the trigger too
    t.db().convertTable(mustfirmadata());
    // A raw statement is used so that only the rebuilt table's trigger can fill the trash.
    deleteBy(t.db(), "statement", kod);
    QCOMPARE(trashedCards(c).size(), 1);
    QCOMPARE(restoreCard(t.db(), kod).kod, kod);
    QCOMPARE(otherValues(c, kod).size(), 2);
}

QTEST_GUILESS_MAIN(TestTrash)
#include "test_trash.moc"
