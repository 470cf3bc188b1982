// The two-way sync against real servers on 127.0.0.1: Radicale for the desks-and-phone
// scenarios, and our own small responder for the traps Radicale never sets. Two data folders
// stand for two desks.

#include "data/cursor.h"
#include "data/database.h"
#include "data/datamodule.h"
#include "data/cardextra.h"
#include "data/trash.h"
#include "interchange/cardexport.h"
#include "sync/engine.h"
#include "sync/mapping.h"
#include "tests/support/scripted.h"
#include "tests/sync/servers.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <signal.h>
#include <sys/stat.h>

using synctest::Radicale;

namespace {

/// One desk: a data folder with its own data file.
struct Desk {
    QTemporaryDir dir;
    std::unique_ptr<TDMKuvPro> dm;
    Desk() { dm = std::make_unique<TDMKuvPro>(dir.path()); }
    data::Database& db() { return dm->Tizgen(); }
    void close() { dm.reset(); }
    void open() { dm = std::make_unique<TDMKuvPro>(dir.path()); }
    QByteArray fileBytes() const {
        QFile f(dir.path() + QStringLiteral("/ANA.db"));
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }

    int add(const interchange::CardValues& v) {
        data::Cursor c(db(), QStringLiteral("Mustfirmadata"));
        c.open();
        c.append();
        for (auto it = v.cbegin(); it != v.cend(); ++it) c.setValue(it.key(), it.value());
        c.post();
        return c.value(QStringLiteral("Kod")).toInt();
    }
    void change(int kod, const QString& field, const QString& value) {
        data::Cursor c(db(), QStringLiteral("Mustfirmadata"));
        c.open();
        QVERIFY(c.locate(QStringLiteral("Kod"), kod));
        c.edit();
        c.setValue(field, value);
        c.post();
    }
    void remove(int kod) {
        data::Cursor c(db(), QStringLiteral("Mustfirmadata"));
        c.open();
        QVERIFY(c.locate(QStringLiteral("Kod"), kod));
        c.remove();
    }
    /// Kod of the card with this name, 0 when none; -1 when more than one.
    int find(const QString& isim) {
        data::Statement st = db().connection().prepare(
            QStringLiteral("SELECT Kod FROM Mustfirmadata WHERE Isim=?"));
        st.bind(1, isim);
        int kod = 0;
        while (st.step()) kod = kod ? -1 : int(st.int64(0));
        return kod;
    }
    /// Every card that goes to the server, as sorted texts of its values (Kod left out).
    QStringList cards() {
        QStringList out;
        data::Cursor c(db(), QStringLiteral("Mustfirmadata"));
        c.open();
        for (int r = 1; r <= c.recordCount(); ++r) {
            const QVector<QVariant> row = c.recordAt(r);
            const QString mf = row[c.fieldIndex(QStringLiteral("MF"))].toString();
            const int kod = row[c.fieldIndex(QStringLiteral("Kod"))].toInt();
            if (kod == 5 || QStringList{"K", "E", "Y", "H"}.contains(mf))
                continue;
            QStringList fields;
            for (int i = 0; i < row.size(); ++i)
                if (c.fieldName(i) != QLatin1String("Kod"))
                    fields << c.fieldName(i) + QLatin1Char('=') + interchange::exportText(row[i]);
            out << fields.join(QLatin1Char('|'));
        }
        out.sort();
        return out;
    }
    interchange::CardValues valuesOf(int kod) {
        interchange::CardValues v;
        data::Cursor c(db(), QStringLiteral("Mustfirmadata"));
        c.open();
        if (!c.locate(QStringLiteral("Kod"), kod))
            return v;
        for (int i = 0; i < c.fieldCount(); ++i)
            if (c.fieldName(i) != QLatin1String("Kod"))
                v[c.fieldName(i)] = interchange::exportText(c.value(i));
        return v;
    }
};

interchange::CardValues person(const QString& isim, const QString& telefon) {
    return {{QStringLiteral("Isim"), isim},
            {QStringLiteral("Telefon"), telefon},
            {QStringLiteral("MF"), QStringLiteral("M")},
            {QStringLiteral("Ili"), QStringLiteral("ANKARA")}};
}

QString batchProgram() {
    return QStringLiteral(TIZGEN_BATCH);
}

}  // namespace

class TestSyncServer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cardsGoAcrossBothWays();
    void phoneChangeComesDown();
    void cardsAreKnownByUid_data();
    void cardsAreKnownByUid();
    void sameCardOnBothDesksIsOneMember();
    void changeWithinTheSecondOfItsTimeGoesUp_data();
    void changeWithinTheSecondOfItsTimeGoesUp();
    void conflictLaterChangeWins_data();
    void conflictLaterChangeWins();
    void everyFieldArrivesUnchanged();
    void manyCardsArriveEachAsItWas();
    void earlierFileSyncs();
    void failedSyncLeavesBooksAsTheyWere_data();
    void failedSyncLeavesBooksAsTheyWere();
    void killedSyncEndsEqualOnNextRun();
    void massDeleteNeedsForce();
    void restoredCardGoesUpAgain_data();
    void restoredCardGoesUpAgain();
    void notAnAddressBook();
    void serverTraps_data();
    void serverTraps();
    void oneHandleManyRequests();

private:
    cardsync::SyncResult syncDesk(Desk& d, const cardsync::SyncOptions& o = {}) {
        return cardsync::synchronize(d.db(), settings_, o);
    }
    /// Two cards made on desk a and synced to desk b through the server; gives Ahmet's Kod.
    int shareTwoCards(Desk& a, Desk& b) {
        const int ahmet = a.add(person(QStringLiteral("Ahmet Yılmaz"), QStringLiteral("0312 418 27 65")));
        a.add(person(QStringLiteral("Şule İnce"), QStringLiteral("0532 111 22 33")));
        [&] {
            QCOMPARE(syncDesk(a).up, 2);
            QCOMPARE(syncDesk(b).down, 2);
        }();
        return ahmet;
    }
    /// Runs tizgen-batch sync on a desk with the settings file of the test.
    int runBatch(Desk& d, const QStringList& extra, QString* out = nullptr);
    void writeSettingsFile(const cardsync::Settings& s);
    /// The member of the address book holding a card of that name: its href, ETag and vCard.
    bool serverCard(const QString& isim, QString* href, QByteArray* etag, QByteArray* data);

    Radicale radicale_;
    cardsync::Settings settings_;
    QTemporaryDir config_;
    std::unique_ptr<testsupport::ScriptedDialogs> dlg_;
    int book_ = 0;
};

void TestSyncServer::initTestCase() {
    QVERIFY2(QFile::exists(QStringLiteral("/usr/lib/python3/dist-packages/radicale/__init__.py")),
             "Radicale is not installed (scripts/deps installs it)");
    QVERIFY(radicale_.start());
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
}

void TestSyncServer::init() {
    dlg_ = std::make_unique<testsupport::ScriptedDialogs>();
    // a new address book for every test, made as a server's web page makes one
    settings_ = radicale_.settings();
    settings_.url.replace(QStringLiteral("/rehber/"), QStringLiteral("/rehber%1/").arg(++book_));
    cardsync::DavClient dav(settings_);
    const cardsync::Response r = dav.request(
        "MKCOL", settings_.url,
        "<?xml version=\"1.0\"?><d:mkcol xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:carddav\">"
        "<d:set><d:prop><d:resourcetype><d:collection/><c:addressbook/></d:resourcetype></d:prop>"
        "</d:set></d:mkcol>",
        {"Content-Type: application/xml"});
    QCOMPARE(r.status, 201L);
    writeSettingsFile(settings_);
}

void TestSyncServer::cleanup() {
    dlg_.reset();
}

void TestSyncServer::writeSettingsFile(const cardsync::Settings& s) {
    QCOMPARE(cardsync::writeSettings(cardsync::settingsPath(), s), QString());
}

int TestSyncServer::runBatch(Desk& d, const QStringList& extra, QString* out) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(batchProgram(), QStringList{QStringLiteral("--data"), d.dir.path(), QStringLiteral("sync")} + extra);
    p.waitForFinished(120000);
    if (out)
        *out = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool TestSyncServer::serverCard(const QString& isim, QString* href, QByteArray* etag, QByteArray* data) {
    cardsync::DavClient dav(settings_);
    const cardsync::Multistatus list = cardsync::parseMultistatus(dav.listEtags().body);
    QStringList hrefs;
    for (const cardsync::DavEntry& e : list.entries)
        if (!e.collection)
            hrefs << e.href;
    if (hrefs.isEmpty())
        return false;
    for (const cardsync::DavEntry& e : cardsync::parseMultistatus(dav.multiget(hrefs).body).entries) {
        if (cardsync::fromVCard(e.data).values.value(QStringLiteral("Isim")) == isim) {
            *href = e.href;
            *etag = e.etag;
            *data = e.data;
            return true;
        }
    }
    return false;
}

void TestSyncServer::cardsGoAcrossBothWays() {
    Desk a, b;
    const int ahmet = a.add(person(QStringLiteral("Ahmet Yılmaz"), QStringLiteral("0312 418 27 65")));
    a.add(person(QStringLiteral("Şule İnce"), QStringLiteral("0532 111 22 33")));
    QCOMPARE(syncDesk(a).kind, cardsync::SyncResult::Synced);
    QCOMPARE(radicale_.members().size(), 0);  // the first book's folder is not this one
    const cardsync::SyncResult down = syncDesk(b);
    QCOMPARE(down.kind, cardsync::SyncResult::Synced);
    QCOMPARE(down.down, 2);
    QCOMPARE(b.cards(), a.cards());
    // the cards that came down took one number each, and the file's counter is past them
    const int first = b.find(QStringLiteral("Ahmet Yılmaz")), second = b.find(QStringLiteral("Şule İnce"));
    QCOMPARE(std::abs(first - second), 1);
    QCOMPARE(b.db().counter(QStringLiteral("Mustfirmadata")), qint64(std::max(first, second)));

    // a change on the other desk comes back
    const int onB = b.find(QStringLiteral("Ahmet Yılmaz"));
    QVERIFY(onB > 0);
    b.change(onB, QStringLiteral("Telefon"), QStringLiteral("0312 999 00 11\r\n0533 444 55 66"));
    QCOMPARE(syncDesk(b).up, 1);
    const cardsync::SyncResult back = syncDesk(a);
    QCOMPARE(back.down, 1);
    QCOMPARE(a.valuesOf(ahmet).value(QStringLiteral("Telefon")),
             QStringLiteral("0312 999 00 11\r\n0533 444 55 66"));
    QCOMPARE(a.cards(), b.cards());

    // a delete goes across; a sync with nothing changed does nothing
    a.remove(ahmet);
    QCOMPARE(syncDesk(a).deletedThere, 1);
    QCOMPARE(syncDesk(b).deletedHere, 1);
    QCOMPARE(b.find(QStringLiteral("Ahmet Yılmaz")), 0);
    QCOMPARE(b.cards(), a.cards());
    const cardsync::SyncResult idle = syncDesk(a);
    QCOMPARE(idle.up + idle.down + idle.deletedHere + idle.deletedThere, 0);
    QString href;
    QByteArray etag, data;
    QVERIFY(!serverCard(QStringLiteral("Ahmet Yılmaz"), &href, &etag, &data));
    QVERIFY(serverCard(QStringLiteral("Şule İnce"), &href, &etag, &data));
}

void TestSyncServer::cardsAreKnownByUid_data() {
    QTest::addColumn<bool>("sameUid");
    // an import that keeps the Kod of its file can give a deleted card's Kod to another card
    QTest::newRow("another card under the deleted card's Kod") << false;
    // a deleted card brought back keeps its UID, under a new Kod
    QTest::newRow("the deleted card back under a new Kod") << true;
}

void TestSyncServer::cardsAreKnownByUid() {
    QFETCH(bool, sameUid);
    Desk a, b;
    const int ahmet = shareTwoCards(a, b);
    if (QTest::currentTestFailed())
        return;
    const QString uid = data::cardIdentity(a.db().connection(), ahmet).uid;
    QString ahmetHref, href;
    QByteArray etag, vcard;
    QVERIFY(serverCard(QStringLiteral("Ahmet Yılmaz"), &ahmetHref, &etag, &vcard));

    a.remove(ahmet);
    if (sameUid) {
        interchange::CardValues v = person(QStringLiteral("Ahmet Yılmaz"), QStringLiteral("0312 418 27 65"));
        v[QStringLiteral("Istihbarat")] = QStringLiteral("geri alındı");
        const int back = a.add(v);
        QVERIFY(back != ahmet);
        data::setCardIdentity(a.db().connection(), back, uid);
    } else {
        interchange::CardValues v = person(QStringLiteral("Mehmet Kaya"), QStringLiteral("0216 555 44 33"));
        v[QStringLiteral("Kod")] = QString::number(ahmet);
        QCOMPARE(a.add(v), ahmet);
    }
    const cardsync::SyncResult r = syncDesk(a);
    QCOMPARE(r.kind, cardsync::SyncResult::Synced);
    QCOMPARE(r.up, 1);
    QCOMPARE(r.deletedThere, sameUid ? 0 : 1);
    QCOMPARE(serverCard(QStringLiteral("Ahmet Yılmaz"), &href, &etag, &vcard), sameUid);
    if (sameUid) {
        QCOMPARE(href, ahmetHref);  // the same member, changed
        QVERIFY(vcard.contains("UID:" + uid.toUtf8()));
    } else {
        // the other card is a member of its own: it never takes the deleted card's place
        QVERIFY(serverCard(QStringLiteral("Mehmet Kaya"), &href, &etag, &vcard));
        QVERIFY(href != ahmetHref);
        QVERIFY(!vcard.contains(uid.toUtf8()));
    }
    const cardsync::SyncResult other = syncDesk(b);
    QCOMPARE(other.deletedHere, sameUid ? 0 : 1);
    QCOMPARE(b.cards(), a.cards());
    QCOMPARE(b.find(QStringLiteral("Ahmet Yılmaz")) > 0, sameUid);
    const cardsync::SyncResult idle = syncDesk(a);
    QCOMPARE(idle.up + idle.down + idle.deletedHere + idle.deletedThere, 0);
}

void TestSyncServer::sameCardOnBothDesksIsOneMember() {
    // both desks read the same vCard file before they ever synced: the card is one member,
    // taken on the second desk as settled, neither sent again nor copied as a conflict
    Desk a, b;
    const QString uid = QStringLiteral("urn:uuid:6f1c2a3e-0b7d-4a51-9e2f-3c4d5e6f7a8b");
    for (Desk* d : {&a, &b}) {
        const int kod = d->add(person(QStringLiteral("Ahmet Yılmaz"), QStringLiteral("0312 418 27 65")));
        data::setCardIdentity(d->db().connection(), kod, uid, QStringLiteral("2026-01-05T09:30:00Z"));
    }
    QCOMPARE(syncDesk(a).up, 1);
    const cardsync::SyncResult r = syncDesk(b);
    QCOMPARE(r.kind, cardsync::SyncResult::Synced);
    QCOMPARE(r.up + r.down + r.conflicts, 0);
    QCOMPARE(b.cards(), a.cards());
    cardsync::DavClient dav(settings_);
    int members = 0;
    for (const cardsync::DavEntry& e : cardsync::parseMultistatus(dav.listEtags().body).entries) members += !e.collection;
    QCOMPARE(members, 1);
    const cardsync::SyncResult idle = syncDesk(b);
    QCOMPARE(idle.up + idle.down + idle.deletedHere + idle.deletedThere, 0);
}

void TestSyncServer::changeWithinTheSecondOfItsTimeGoesUp_data() {
    QTest::addColumn<bool>("duringSync");
    // a desk whose clock runs ahead: the card's time is still to come when it is changed again
    QTest::newRow("changed after the sync, its time still to come") << false;
    // changed while the sync runs, within the second of the time it went up with
    QTest::newRow("changed during the sync, within its second") << true;
}

void TestSyncServer::changeWithinTheSecondOfItsTimeGoesUp() {
    // A card changed again within the second of its change time keeps that time: its change
    // must still be seen.
    QFETCH(bool, duringSync);
    Desk a;
    const int kod = a.add(person(QStringLiteral("Ahmet Yılmaz"), QStringLiteral("0312 418 27 65")));
    const int other = a.add(person(QStringLiteral("Şule İnce"), QStringLiteral("0532 111 22 33")));
    QCOMPARE(syncDesk(a).up, 2);
    a.remove(other);  // its delete is the last step of the next sync
    const QString uid = data::cardIdentity(a.db().connection(), kod).uid;
    const QDateTime soon = QDateTime::currentDateTimeUtc().addSecs(1);
    const QString time = duringSync ? cardsync::formatRev(soon) : QStringLiteral("2099-01-01T10:00:00Z");
    a.change(kod, QStringLiteral("Hitap"), QStringLiteral("Bay"));
    data::setCardIdentity(a.db().connection(), kod, uid, time);
    auto changeKeepingTime = [&] {
        a.change(kod, QStringLiteral("Telefon"), QStringLiteral("0312 999 00 11"));
        data::setCardIdentity(a.db().connection(), kod, uid, time);
    };
    cardsync::SyncOptions o;
    o.progress = [&](int done, int total) {
        if (!duringSync || done < total)
            return;
        changeKeepingTime();  // after the card went up, before the sync ends
        while (QDateTime::currentDateTimeUtc() < soon.addSecs(2)) QThread::msleep(50);
    };
    const cardsync::SyncResult first = syncDesk(a, o);
    QCOMPARE(first.up, 1);
    QCOMPARE(first.deletedThere, 1);
    if (!duringSync)
        changeKeepingTime();
    QCOMPARE(syncDesk(a).up, 1);
    QString href;
    QByteArray etag, vcard;
    QVERIFY(serverCard(QStringLiteral("Ahmet Yılmaz"), &href, &etag, &vcard));
    QCOMPARE(cardsync::fromVCard(vcard).values.value(QStringLiteral("Telefon")), QStringLiteral("0312 999 00 11"));
}

void TestSyncServer::phoneChangeComesDown() {
    Desk a;
    const int kod = a.add(person(QStringLiteral("Ahmet Yılmaz"), QStringLiteral("0312 418 27 65")));
    a.change(kod, QStringLiteral("VergiNo"), QStringLiteral("6470312845"));
    syncDesk(a);
    QString href;
    QByteArray etag, data;
    QVERIFY(serverCard(QStringLiteral("Ahmet Yılmaz"), &href, &etag, &data));
    // a phone changes the number and adds a mail address, keeping what it does not know
    data.replace("TEL;TYPE=WORK,VOICE:0312 418 27 65", "TEL;TYPE=CELL:0505 123 45 67");
    data.replace("END:VCARD", "EMAIL:ahmet@ornek.com.tr\r\nEND:VCARD");
    cardsync::DavClient dav(settings_);
    QCOMPARE(dav.put(href, data, etag).status / 100, 2L);
    // a new card from elsewhere that claims a reserved row's category comes as an ordinary card
    const QByteArray foreign = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:telefon-1\r\nN:Kasa;Yeni;;;\r\n"
                               "FN:Yeni Kasa\r\nX-TIZGEN-ALAN:MF d41d8cd9 K\r\nEND:VCARD\r\n";
    QCOMPARE(dav.put(dav.hrefOfName(QStringLiteral("telefon-1.vcf")), foreign, QByteArray()).status, 201L);
    const cardsync::SyncResult r = syncDesk(a);
    QCOMPARE(r.kind, cardsync::SyncResult::Synced);
    QCOMPARE(r.down, 2);
    const int incoming = a.find(QStringLiteral("Yeni Kasa"));
    QVERIFY(incoming > 5);
    QCOMPARE(a.valuesOf(incoming).value(QStringLiteral("MF")), QString());
    const interchange::CardValues v = a.valuesOf(kod);
    QCOMPARE(v.value(QStringLiteral("Telefon")), QStringLiteral("0505 123 45 67"));
    QCOMPARE(v.value(QStringLiteral("EMail")), QStringLiteral("ahmet@ornek.com.tr"));
    QCOMPARE(v.value(QStringLiteral("VergiNo")), QStringLiteral("6470312845"));  // kept
    QCOMPARE(a.find(QStringLiteral("Ahmet Yılmaz")), kod);  // no second card
}

void TestSyncServer::conflictLaterChangeWins_data() {
    QTest::addColumn<QString>("phoneRev");
    QTest::addColumn<bool>("serverWins");
    QTest::newRow("the phone's change is later: the server's version wins")
        << QStringLiteral("20990101T000000Z") << true;
    QTest::newRow("the desk's change is later: the desk's version wins")
        << QStringLiteral("20000101T000000Z") << false;
}

void TestSyncServer::conflictLaterChangeWins() {
    QFETCH(QString, phoneRev);
    QFETCH(bool, serverWins);
    Desk a, b;
    const int kod = a.add(person(QStringLiteral("Ahmet Yılmaz"), QStringLiteral("0312 418 27 65")));
    syncDesk(a);
    syncDesk(b);
    QString href;
    QByteArray etag, data;
    QVERIFY(serverCard(QStringLiteral("Ahmet Yılmaz"), &href, &etag, &data));
    data.replace("0312 418 27 65", "0505 000 00 01");
    data = QString::fromUtf8(data)
               .replace(QRegularExpression(QStringLiteral("REV:[^\r\n]*")), QStringLiteral("REV:") + phoneRev)
               .toUtf8();
    cardsync::DavClient dav(settings_);
    const cardsync::Response put = dav.put(href, data, etag);
    QVERIFY2(put.ok(), put.body.constData());
    a.change(kod, QStringLiteral("Telefon"), QStringLiteral("0312 222 22 22"));

    const cardsync::SyncResult r = syncDesk(a);
    QCOMPARE(r.kind, cardsync::SyncResult::Synced);
    QCOMPARE(r.conflicts, 1);
    const QString winner = serverWins ? QStringLiteral("0505 000 00 01") : QStringLiteral("0312 222 22 22");
    const QString loser = serverWins ? QStringLiteral("0312 222 22 22") : QStringLiteral("0505 000 00 01");
    QCOMPARE(a.valuesOf(kod).value(QStringLiteral("Telefon")), winner);
    // the other version is kept as a copy in the category Çakışma
    data::Statement st = a.db().connection().prepare(
        QStringLiteral("SELECT Kod, MF FROM Mustfirmadata WHERE Isim=? AND Kod<>?"));
    st.bind(1, QStringLiteral("Ahmet Yılmaz")).bind(2, kod);
    QVERIFY(st.step());
    const int copy = int(st.int64(0));
    QCOMPARE(st.text(1), QStringLiteral("Ç"));
    QCOMPARE(a.valuesOf(copy).value(QStringLiteral("Telefon")), loser);
    QVERIFY(!st.step());

    // the copy goes up too; the other desk ends with the same two cards, and all stays so
    syncDesk(a);
    syncDesk(b);
    QCOMPARE(b.cards(), a.cards());
    QCOMPARE(b.cards().size(), 2);
    QVERIFY(serverCard(QStringLiteral("Ahmet Yılmaz"), &href, &etag, &data));
    const cardsync::SyncResult again = syncDesk(a);
    QCOMPARE(again.up + again.down + again.conflicts, 0);
}

void TestSyncServer::everyFieldArrivesUnchanged() {
    Desk a, b;
    interchange::CardValues v;
    const data::TableDef& t = data::mustfirmadata();
    for (const data::FieldDef& f : t.fields) {
        QString value;
        switch (f.type) {
            case data::FieldType::AutoInc: continue;
            case data::FieldType::Boolean: value = QStringLiteral("1"); break;
            case data::FieldType::Date: value = QStringLiteral("1984-02-29"); break;
            case data::FieldType::Money:
            case data::FieldType::Float: value = QStringLiteral("1234.56"); break;
            case data::FieldType::SmallInt: value = QStringLiteral("7"); break;
            case data::FieldType::Integer: value = f.name.contains(QLatin1String("PostaKodu")) ? QStringLiteral("06420") : QStringLiteral("4242"); break;
            case data::FieldType::Text:
                // Turkish letters, the vCard's own signs and a line break where there is room
                value = QStringLiteral("Ğüşİöç;,\\ %1").arg(f.name);
                if (f.size >= 40)
                    value += QStringLiteral("\r\nikinci satır: ");
                value = value.left(f.size);
                break;
        }
        v[f.name] = value;
    }
    v[QStringLiteral("MF")] = QStringLiteral("B");
    a.add(v);
    QCOMPARE(a.cards().size(), 1);
    QCOMPARE(syncDesk(a).up, 1);
    QCOMPARE(syncDesk(b).down, 1);
    QCOMPARE(b.cards(), a.cards());
    QCOMPARE(t.fields.size(), 63);
}

// The cards going up are read a group at a time: across groups, gaps in the numbers and cards
// with other values among plain ones, each member has to be the card of its UID.
void TestSyncServer::manyCardsArriveEachAsItWas() {
    Desk a, b;
    QVector<int> kods;
    {
        data::Transaction tx(a.db().connection());
        for (int i = 0; i < 150; ++i) {
            const int kod = a.add(person(QStringLiteral("Kişi %1").arg(i, 3, 10, QLatin1Char('0')),
                                         QStringLiteral("0312 000 %1").arg(i)));
            if (i % 5 == 0)
                data::setOtherValues(a.db().connection(), kod,
                                     {{QString::fromLatin1(data::kinds::email), QStringLiteral("iş"),
                                       QStringLiteral("kisi%1@orvu.com.tr").arg(i)},
                                      {QString::fromLatin1(data::kinds::custom), QStringLiteral("Oda"),
                                       QString::number(100 + i)}});
            kods << kod;
        }
        tx.commit();
    }
    for (int i = 3; i < kods.size(); i += 7) a.remove(kods[i]);
    kods.removeIf([&](int kod) { return a.valuesOf(kod).isEmpty(); });
    QCOMPARE(syncDesk(a).up, kods.size());
    QCOMPARE(syncDesk(b).down, kods.size());
    QCOMPARE(b.cards(), a.cards());
    for (int kod : kods) {
        const QString uid = data::cardIdentity(a.db().connection(), kod).uid;
        const qint64 there = data::kodOfUid(b.db().connection(), uid);
        QVERIFY2(there, qPrintable(uid));
        QCOMPARE(b.valuesOf(int(there)), a.valuesOf(kod));
        QCOMPARE(data::otherValues(b.db().connection(), there), data::otherValues(a.db().connection(), kod));
    }
}

// A data file of an earlier version keeps indexes on its sync state that the sync no longer
// reads: they go with its first sync, and a sync that fails leaves them.
void TestSyncServer::earlierFileSyncs() {
    Desk a, b;
    a.add(person(QStringLiteral("Ahmet Yılmaz"), QStringLiteral("0312 418 27 65")));
    auto indexes = [](Desk& d) {
        data::Statement st = d.db().connection().prepare(QStringLiteral(
            "SELECT count(*) FROM sqlite_master WHERE type='index' AND tbl_name='EsitlemeKart' AND sql IS NOT NULL"));
        return st.step() ? int(st.int64(0)) : -1;
    };
    data::Connection& c = a.db().connection();
    c.exec(QStringLiteral("CREATE INDEX EsitlemeKartUID ON EsitlemeKart (UID)"));
    c.exec(QStringLiteral("CREATE INDEX EsitlemeKartHref ON EsitlemeKart (Href)"));
    QCOMPARE(indexes(a), 2);
    const QStringList cardsBefore = a.cards();
    a.close();
    // a server that fails after it has answered as an address book: the sync's work here is
    // rolled back with its transaction
    synctest::Responder broken;
    QVERIFY(broken.start(QStringLiteral("broken-listing")));
    writeSettingsFile(broken.settings());
    QString out;
    QCOMPARE(runBatch(a, {}, &out), 2);
    QVERIFY2(out.contains(QStringLiteral("HTTP 500")), qPrintable(out));
    a.open();
    QCOMPARE(indexes(a), 2);
    QCOMPARE(a.cards(), cardsBefore);
    a.close();
    writeSettingsFile(settings_);
    a.open();
    QCOMPARE(syncDesk(a).up, 1);
    QCOMPARE(indexes(a), 0);
    QCOMPARE(syncDesk(b).down, 1);
    QCOMPARE(b.cards(), a.cards());
}

void TestSyncServer::failedSyncLeavesBooksAsTheyWere_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("wrong password") << QStringLiteral("password") << QStringLiteral("şifreyi kabul etmedi");
    QTest::newRow("stopped server") << QStringLiteral("stopped") << QStringLiteral("ulaşılamadı");
}

void TestSyncServer::failedSyncLeavesBooksAsTheyWere() {
    QFETCH(QString, fault);
    QFETCH(QString, message);
    Desk a, b;
    a.add(person(QStringLiteral("Ahmet Yılmaz"), QStringLiteral("0312 418 27 65")));
    syncDesk(a);
    syncDesk(b);
    b.add(person(QStringLiteral("Zeynep Kaya"), QStringLiteral("0533 000 11 22")));
    a.change(a.find(QStringLiteral("Ahmet Yılmaz")), QStringLiteral("Ili"), QStringLiteral("İZMİR"));
    a.close();
    b.close();
    const QByteArray beforeA = a.fileBytes(), beforeB = b.fileBytes();
    cardsync::Settings s = settings_;
    if (fault == QLatin1String("password"))
        s.pass = QStringLiteral("yanlış");
    else
        s.url.replace(QString::number(radicale_.port()), QString::number(synctest::freePort()));
    writeSettingsFile(s);
    for (Desk* d : {&a, &b}) {
        QString out;
        QCOMPARE(runBatch(*d, {}, &out), 2);
        QVERIFY2(out.contains(message), qPrintable(out));
        QVERIFY2(out.contains(QString::fromUtf8("Hiçbir kart değişmedi")), qPrintable(out));
    }
    QCOMPARE(a.fileBytes(), beforeA);
    QCOMPARE(b.fileBytes(), beforeB);
}

void TestSyncServer::killedSyncEndsEqualOnNextRun() {
    Desk a, b;
    {
        data::Transaction tx(a.db().connection());
        for (int i = 0; i < 150; ++i)
            a.add(person(QStringLiteral("Kişi %1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("0312 000 %1").arg(i)));
        tx.commit();
    }
    a.close();
    // killed while the cards go up
    QProcess p;
    p.start(batchProgram(), {QStringLiteral("--data"), a.dir.path(), QStringLiteral("sync")});
    QVERIFY(p.waitForStarted());
    cardsync::DavClient dav(settings_);
    auto count = [&] {
        int n = 0;
        for (const cardsync::DavEntry& e : cardsync::parseMultistatus(dav.listEtags().body).entries) n += !e.collection;
        return n;
    };
    QElapsedTimer t;
    t.start();
    while (count() < 40 && t.elapsed() < 60000 && p.state() == QProcess::Running) QTest::qWait(20);
    QVERIFY2(p.state() == QProcess::Running, "the sync ended before it could be broken off");
    ::kill(pid_t(p.processId()), SIGKILL);
    p.waitForFinished();
    const int sent = count();
    QVERIFY(sent >= 40 && sent < 150);

    QString out;
    QCOMPARE(runBatch(a, {}, &out), 0);
    QCOMPARE(count(), 150);  // none twice
    QCOMPARE(runBatch(b, {}, &out), 0);
    a.open();
    QCOMPARE(b.cards(), a.cards());
    QCOMPARE(a.cards().size(), 150);
    const cardsync::SyncResult again = syncDesk(a);
    QCOMPARE(again.up + again.down, 0);
}

void TestSyncServer::massDeleteNeedsForce() {
    Desk a, b;
    QVector<int> kods;
    for (int i = 0; i < 30; ++i) kods << a.add(person(QStringLiteral("Kişi %1").arg(i), QString()));
    syncDesk(a);
    syncDesk(b);
    for (int i = 0; i < 5; ++i) a.remove(kods[i]);  // 5 of 30: more than a tenth
    a.close();
    QString out;
    QCOMPARE(runBatch(a, {}, &out), 2);
    QVERIFY2(out.contains(QStringLiteral("--force")), qPrintable(out));
    QCOMPARE(runBatch(b, {}, &out), 0);
    QCOMPARE(b.cards().size(), 30);  // nothing was deleted on the server

    // the window asks instead; a "no" leaves everything, a "yes" goes ahead
    a.open();
    cardsync::SyncOptions ask;
    int asked = 0;
    ask.confirmDeletes = [&](int deletes, int book) {
        ++asked;
        return deletes == 5 && book == 30;
    };
    const cardsync::SyncResult r = syncDesk(a, ask);
    QCOMPARE(asked, 1);
    QCOMPARE(r.kind, cardsync::SyncResult::Synced);
    QCOMPARE(r.deletedThere, 5);
    // one delete alone never asks, and the batch tool with --force goes ahead
    a.remove(kods[5]);
    QCOMPARE(syncDesk(a).deletedThere, 1);
    b.close();
    QCOMPARE(runBatch(b, {QStringLiteral("--force")}, &out), 0);
    b.open();
    QCOMPARE(b.cards(), a.cards());
    QCOMPARE(b.cards().size(), 24);
}

void TestSyncServer::notAnAddressBook() {
    Desk a;
    a.add(person(QStringLiteral("Ahmet Yılmaz"), QString()));
    cardsync::Settings s = settings_;
    s.url = radicale_.url().replace(QStringLiteral("/ayse/rehber/"), QStringLiteral("/ayse/"));
    const cardsync::SyncResult r = cardsync::synchronize(a.db(), s);
    QCOMPARE(r.kind, cardsync::SyncResult::NothingDone);
    QCOMPARE(r.exitCode(), 2);
    QVERIFY2(r.message.contains(QStringLiteral("adres defteri değil")), qPrintable(r.message));
}

void TestSyncServer::serverTraps_data() {
    QTest::addColumn<QString>("mode");
    QTest::newRow("a new card kept under another href, not named") << QStringLiteral("other-href");
    QTest::newRow("a new card kept under another href, named in Location") << QStringLiteral("location");
    QTest::newRow("the card rewritten on PUT, no ETag") << QStringLiteral("rewrite");
    QTest::newRow("412 on a change: changed on the server meanwhile") << QStringLiteral("conflict-once");
}

void TestSyncServer::serverTraps() {
    QFETCH(QString, mode);
    synctest::Responder server;
    QVERIFY(server.start(mode));
    Desk a;
    const int kod = a.add(person(QStringLiteral("Ahmet Yılmaz"), QStringLiteral("0312 418 27 65")));
    const cardsync::Settings s = server.settings();
    QCOMPARE(cardsync::synchronize(a.db(), s).kind, cardsync::SyncResult::Synced);
    a.change(kod, QStringLiteral("Telefon"), QStringLiteral("0312 222 22 22"));
    const cardsync::SyncResult changed = cardsync::synchronize(a.db(), s);
    QCOMPARE(changed.kind, cardsync::SyncResult::Synced);
    for (int i = 0; i < 3; ++i) {
        const cardsync::SyncResult r = cardsync::synchronize(a.db(), s);
        QCOMPARE(r.kind, cardsync::SyncResult::Synced);
        QCOMPARE(r.up + r.conflicts, 0);
    }
    cardsync::DavClient dav(s);
    const QJsonArray members = QJsonDocument::fromJson(dav.request("GET", QStringLiteral("/_state")).body).array();
    QCOMPARE(a.find(QStringLiteral("Ahmet Yılmaz")) > 0 || mode == QLatin1String("conflict-once"), true);
    if (mode == QLatin1String("conflict-once")) {
        // the phone's later change won; the desk's version stays as a copy and went up too
        QCOMPARE(changed.conflicts, 1);
        QCOMPARE(a.valuesOf(kod).value(QStringLiteral("Telefon")), QStringLiteral("0555 999 88 77"));
        QCOMPARE(members.size(), 2);
        QCOMPARE(a.cards().size(), 2);
    } else {
        QCOMPARE(members.size(), 1);  // never a second copy
        QCOMPARE(a.cards().size(), 1);
        QVERIFY(members[0].toObject()[QStringLiteral("data")].toString().contains(QStringLiteral("0312 222 22 22")));
        QCOMPARE(a.valuesOf(kod).value(QStringLiteral("Telefon")), QStringLiteral("0312 222 22 22"));
    }
}

// One client makes every request of a sync on one handle set up once: each request must go
// with its own method, body and headers, never with those of the request before.
void TestSyncServer::oneHandleManyRequests() {
    synctest::Responder server;
    QVERIFY(server.start(QStringLiteral("plain")));
    cardsync::DavClient dav(server.settings());
    const QString href = QStringLiteral("/book/bir.vcf");
    const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:bir\r\nFN:Ahmet\r\nN:;Ahmet;;;\r\nEND:VCARD\r\n";
    const cardsync::Response created = dav.put(href, card, QByteArray());
    QCOMPARE(created.status, 201L);
    QVERIFY(!created.etag.isEmpty());
    // the same headers again (If-None-Match: *): the member is there now
    QCOMPARE(dav.put(href, card, QByteArray()).status, 412L);
    // other headers (If-Match): a changed card over the member
    const QByteArray changed = QByteArray(card).replace("Ahmet", "Ahmet Can");
    const cardsync::Response replaced = dav.put(href, changed, created.etag);
    QVERIFY(replaced.ok());
    QVERIFY(replaced.etag != created.etag);
    QCOMPARE(dav.remove(href, created.etag).status, 412L);
    // a request without a body after one with a body, then the state as JSON
    QJsonArray members = QJsonDocument::fromJson(dav.request("GET", QStringLiteral("/_state")).body).array();
    QCOMPARE(members.size(), 1);
    QCOMPARE(members[0].toObject()[QStringLiteral("data")].toString().toUtf8(), changed);
    QCOMPARE(dav.remove(href, replaced.etag).status, 204L);
    const cardsync::Response listed = dav.listEtags();
    QCOMPARE(listed.status, 207L);
    QVERIFY(cardsync::parseMultistatus(listed.body).valid);
    members = QJsonDocument::fromJson(dav.request("GET", QStringLiteral("/_state")).body).array();
    QCOMPARE(members.size(), 0);
    QCOMPARE(dav.requests(), 8);
    // a wrong password is refused on every request, the first and the next
    cardsync::Settings wrong = server.settings();
    wrong.pass = QStringLiteral("yanlis");
    cardsync::DavClient refused(wrong);
    QCOMPARE(refused.put(href, card, QByteArray()).status, 401L);
    QCOMPARE(refused.listEtags().status, 401L);
}

void TestSyncServer::restoredCardGoesUpAgain_data() {
    QTest::addColumn<bool>("syncedBetween");  // the delete reached the server before the card came back
    QTest::newRow("brought back after the delete went up") << true;
    QTest::newRow("brought back before the next sync") << false;
}

void TestSyncServer::restoredCardGoesUpAgain() {
    QFETCH(bool, syncedBetween);
    Desk a, b;
    const int ahmet = shareTwoCards(a, b);
    if (QTest::currentTestFailed())
        return;
    const QString uid = data::cardIdentity(a.db().connection(), ahmet).uid;
    a.remove(ahmet);
    if (syncedBetween) {
        QCOMPARE(syncDesk(a).deletedThere, 1);
        QCOMPARE(syncDesk(b).deletedHere, 1);
    }
    QCOMPARE(data::restoreCard(a.db(), ahmet).kod, ahmet);
    const cardsync::SyncResult r = syncDesk(a);
    QCOMPARE(r.kind, cardsync::SyncResult::Synced);
    QCOMPARE(r.deletedThere, 0);
    QCOMPARE(r.up, syncedBetween ? 1 : 0);
    // one member holds it, under its own UID
    cardsync::DavClient dav(settings_);
    int members = 0;
    for (const cardsync::DavEntry& e : cardsync::parseMultistatus(dav.listEtags().body).entries)
        members += !e.collection;
    QCOMPARE(members, 2);
    QString href;
    QByteArray etag, vcard;
    QVERIFY(serverCard(QStringLiteral("Ahmet Yılmaz"), &href, &etag, &vcard));
    QCOMPARE(cardsync::fromVCard(vcard).uid, uid);
    // the other desk has it once, as it was
    syncDesk(b);
    const int onB = b.find(QStringLiteral("Ahmet Yılmaz"));
    QVERIFY(onB > 0);
    QCOMPARE(data::cardIdentity(b.db().connection(), onB).uid, uid);
    QCOMPARE(b.cards(), a.cards());
    const cardsync::SyncResult idle = syncDesk(a);
    QCOMPARE(idle.up + idle.down + idle.deletedHere + idle.deletedThere, 0);
}

QTEST_GUILESS_MAIN(TestSyncServer)
#include "test_sync_server.moc"
