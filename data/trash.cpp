#include "data/trash.h"

#include "data/cardextra.h"
#include "data/database.h"
#include "data/errors.h"
#include "data/sqlite.h"

#include <QHash>

namespace data {

namespace {

const char* const kCards = "Mustfirmadata";
const char* const kTimeFormat = "yyyy-MM-ddTHH:mm:ssZ";

// The contact table's columns as the file has them
QStringList cardColumns(Connection& c) {
    QStringList out;
    Statement st = c.prepare(QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(kCards)));
    while (st.step()) out << st.text(1);
    return out;
}

QString literal(const QString& text) {
    QString s = text;
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// The trigger that keeps a card as it is deleted: its row in SilinenKart (when, its name, its
// identity), each of its values that is not null in SilinenAlan by the column's name (so that
// it comes back into whatever layout the table has then), its other values in SilinenDiger.
// The card's identity and other values are read before the contact table's own delete
// triggers remove them.
void makeCardTrigger(Connection& c) {
    c.exec(QStringLiteral("DROP TRIGGER IF EXISTS Mustfirmadata_Cop"));
    const QStringList cols = cardColumns(c);
    if (cols.isEmpty())
        return;
    auto has = [&](const char* name) {
        return cols.contains(QLatin1String(name), Qt::CaseInsensitive);
    };
    const bool identity = c.tableExists(QStringLiteral("KartKimlik"));
    const bool others = c.tableExists(QStringLiteral("KartDiger"));
    QString name = QStringLiteral("NULL");
    if (has("Isim") && has("Firma"))
        name = QStringLiteral("coalesce(nullif(trim(old.Isim), ''), old.Firma)");
    else if (has("Isim"))
        name = QStringLiteral("old.Isim");
    QStringList values;
    for (const QString& col : cols) {
        if (col.compare(QLatin1String("Kod"), Qt::CaseInsensitive) == 0)
            continue;
        const QString v = QStringLiteral("old.") + quoteIdent(col);
        values << QStringLiteral("SELECT old.Kod, %1, %2 WHERE %2 IS NOT NULL").arg(literal(col), v);
    }
    QString body = QStringLiteral(
        "DELETE FROM SilinenKart WHERE Kod = old.Kod; "
        "INSERT INTO SilinenKart (Kod, Zaman, Ad, UID, REV) VALUES (old.Kod, "
        "strftime('%Y-%m-%dT%H:%M:%SZ', 'now'), %1, %2, %3); ")
                       .arg(name,
                            identity ? QStringLiteral("(SELECT UID_METNI(UID) FROM KartKimlik WHERE Kod = old.Kod)")
                                     : QStringLiteral("NULL"),
                            identity ? QStringLiteral("(SELECT REV_METNI(REV) FROM KartKimlik WHERE Kod = old.Kod)")
                                     : QStringLiteral("NULL"));
    if (!values.isEmpty())
        body += QStringLiteral("INSERT INTO SilinenAlan (Kod, Alan, Deger) %1; ")
                    .arg(values.join(QStringLiteral(" UNION ALL ")));
    if (others)
        body += QStringLiteral("INSERT INTO SilinenDiger (Kod, Sira, Tur, Etiket, Deger) "
                               "SELECT Kod, Sira, Tur, Etiket, Deger FROM KartDiger "
                               "WHERE Kod = old.Kod; ");
    c.exec(QStringLiteral("CREATE TRIGGER Mustfirmadata_Cop BEFORE DELETE ON %1 BEGIN %2 END")
               .arg(QLatin1String(kCards), body));
}

bool cardExists(Connection& c, qint64 kod) {
    Statement st = c.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE Kod = ?").arg(QLatin1String(kCards)));
    st.bind(1, kod);
    return st.step();
}

void dropEntry(Connection& c, qint64 kod) {
    Statement st = c.prepare(QStringLiteral("DELETE FROM SilinenKart WHERE Kod = ?"));
    st.bind(1, kod);
    st.exec();
}

// The entries of cards that came back another way (a sync brought back a card deleted here
// but changed on the server, under its Kod and UID): not offered again
QString notBack(Connection& c) {
    if (!c.tableExists(QStringLiteral("KartKimlik")))
        return QString();
    return QStringLiteral("WHERE NOT EXISTS (SELECT 1 FROM KartKimlik k JOIN %1 m ON m.Kod = k.Kod "
                          "WHERE k.Kod = s.Kod AND k.UID = UID_KODU(s.UID))")
        .arg(QLatin1String(kCards));
}

}  // namespace

void ensureTrash(Connection& c) {
    // Sira gives the order of the deletes (one statement that deletes many cards gives them
    // all the same time)
    c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS SilinenKart (Sira INTEGER PRIMARY KEY, "
                          "Kod INTEGER NOT NULL UNIQUE, Zaman TEXT NOT NULL, Ad TEXT, UID TEXT, "
                          "REV TEXT)"));
    c.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS SilinenKart_Zaman ON SilinenKart (Zaman)"));
    c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS SilinenAlan (Kod INTEGER NOT NULL, "
                          "Alan TEXT NOT NULL, Deger, PRIMARY KEY (Kod, Alan))"));
    c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS SilinenDiger (Kod INTEGER NOT NULL, "
                          "Sira INTEGER NOT NULL, Tur TEXT NOT NULL, Etiket TEXT, Deger TEXT, "
                          "PRIMARY KEY (Kod, Sira))"));
    // an entry that goes (restored or purged) takes its values with it
    c.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS SilinenKart_Sil AFTER DELETE ON SilinenKart "
                          "BEGIN DELETE FROM SilinenAlan WHERE Kod = old.Kod; "
                          "DELETE FROM SilinenDiger WHERE Kod = old.Kod; END"));
    if (c.tableExists(QLatin1String(kCards)))
        makeCardTrigger(c);
}

void trashFormatStep(Database& db) {
    ensureTrash(db.connection());
}

QVector<TrashedCard> trashedCards(Connection& c) {
    QVector<TrashedCard> out;
    if (!c.tableExists(QStringLiteral("SilinenKart")))
        return out;
    Statement st = c.prepare(QStringLiteral("SELECT Kod, Ad, Zaman, UID FROM SilinenKart s %1 "
                                            "ORDER BY Sira DESC")
                                 .arg(notBack(c)));
    while (st.step()) {
        TrashedCard t;
        t.kod = st.int64(0);
        t.name = st.text(1);
        t.deleted = QDateTime::fromString(st.text(2), Qt::ISODate).toUTC();
        t.uid = st.text(3);
        out << t;
    }
    return out;
}

qint64 lastTrashedKod(Connection& c) {
    if (!c.tableExists(QStringLiteral("SilinenKart")))
        return 0;
    Statement st = c.prepare(
        QStringLiteral("SELECT Kod FROM SilinenKart s %1 ORDER BY Sira DESC LIMIT 1").arg(notBack(c)));
    return st.step() ? st.int64(0) : 0;
}

Restored restoreCard(Database& db, qint64 kod) {
    Connection& c = db.connection();
    Transaction tx(c);
    QString uid, rev;
    {
        Statement st = c.prepare(QStringLiteral("SELECT UID, REV FROM SilinenKart WHERE Kod = ?"));
        st.bind(1, kod);
        if (!c.tableExists(QStringLiteral("SilinenKart")) || !st.step())
            throw Error(Error::Code::State,
                        QString::fromUtf8("%1 kodlu kart silinen kartlar arasında yok.").arg(kod));
        uid = st.text(0);
        rev = st.text(1);
    }
    Restored r;
    r.kod = kod;
    QStringList notes;
    if (cardExists(c, kod)) {
        // the card came back another way (a sync brought it back under its Kod): it is not
        // brought back twice
        if (!uid.isEmpty() && cardIdentity(c, kod).uid == uid) {
            dropEntry(c, kod);
            tx.commit();
            r.note = QString::fromUtf8("Bu kart zaten kartlar arasında (kod %1).").arg(kod);
            return r;
        }
        r.kod = db.nextCounter(QLatin1String(kCards));
        notes << QString::fromUtf8("%1 kodu başka bir kartta; kart %2 koduyla geri getirildi.")
                     .arg(kod)
                     .arg(r.kod);
    }
    if (!uid.isEmpty()) {
        const qint64 holder = kodOfUid(c, uid);
        if (holder && holder != r.kod) {
            notes << QString::fromUtf8("Kartın kimliği (UID) %1 kodlu kartta; kart yeni bir "
                                       "kimlikle geri getirildi.")
                         .arg(holder);
            uid.clear();
        }
    }
    // what a card of this Kod may have left behind is no part of this one
    for (const char* table : {"KartKimlik", "KartDiger"}) {
        if (!c.tableExists(QLatin1String(table)))
            continue;
        Statement st = c.prepare(QStringLiteral("DELETE FROM %1 WHERE Kod = ?").arg(QLatin1String(table)));
        st.bind(1, r.kod);
        st.exec();
    }
    // the identity first: the contact table's insert trigger leaves a card's identity alone
    if (!uid.isEmpty())
        setCardIdentity(c, r.kod, uid, rev);

    // the values whose columns the table has (by name, whatever the case)
    QHash<QString, QString> columns;
    for (const QString& col : cardColumns(c)) columns.insert(col.toLower(), col);
    QStringList targets, stored;
    {
        Statement st = c.prepare(QStringLiteral("SELECT Alan FROM SilinenAlan WHERE Kod = ?"));
        st.bind(1, kod);
        while (st.step()) {
            const QString col = columns.value(st.text(0).toLower());
            if (!col.isEmpty() && col.compare(QLatin1String("Kod"), Qt::CaseInsensitive) != 0) {
                targets << quoteIdent(col);
                stored << st.text(0);
            }
        }
    }
    QString sql = QStringLiteral("INSERT INTO %1 (Kod").arg(QLatin1String(kCards));
    for (const QString& t : targets) sql += QLatin1Char(',') + t;
    sql += QStringLiteral(") SELECT ?1");
    for (int i = 0; i < stored.size(); ++i)
        sql += QStringLiteral(", (SELECT Deger FROM SilinenAlan WHERE Kod = ?2 AND Alan = ?%1)").arg(i + 3);
    {
        Statement ins = c.prepare(sql);
        ins.bind(1, r.kod).bind(2, kod);
        for (int i = 0; i < stored.size(); ++i) ins.bind(i + 3, stored[i]);
        ins.exec();
    }
    if (c.tableExists(QStringLiteral("KartDiger"))) {
        Statement st = c.prepare(QStringLiteral(
            "INSERT INTO KartDiger (Kod, Sira, Tur, Etiket, Deger) "
            "SELECT ?1, Sira, Tur, Etiket, Deger FROM SilinenDiger WHERE Kod = ?2 ORDER BY Sira"));
        st.bind(1, r.kod).bind(2, kod);
        st.exec();
    }
    dropEntry(c, kod);
    tx.commit();
    r.note = notes.join(QLatin1Char('\n'));
    return r;
}

int purgeTrash(Connection& c, const QDateTime& now) {
    if (!c.tableExists(QStringLiteral("SilinenKart")))
        return 0;
    const QString cutoff = now.toUTC().addDays(-trashDays).toString(QLatin1String(kTimeFormat));
    int gone = 0;
    {
        // nothing is written (nor the file locked) when nothing is old enough
        Statement st = c.prepare(QStringLiteral("SELECT count(*) FROM SilinenKart WHERE Zaman < ?"));
        st.bind(1, cutoff);
        if (st.step())
            gone = int(st.int64(0));
    }
    if (!gone)
        return 0;
    Transaction tx(c);
    Statement st = c.prepare(QStringLiteral("DELETE FROM SilinenKart WHERE Zaman < ?"));
    st.bind(1, cutoff);
    st.exec();
    tx.commit();
    return gone;
}

}  // namespace data
