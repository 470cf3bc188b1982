// The search through the card search index against the scan it stands in for: the same hits in
// the same order on generated cards, and an index kept in step by every way a card is written.
#include "data/cursor.h"
#include "data/fileformat.h"
#include "data/query.h"
#include "data/searchindex.h"
#include "data/sqlite.h"
#include "search/searchcore.h"
#include "tests/support/tempdb.h"

#include <QRandomGenerator>
#include <QtTest>

// initTestCase builds one database of generated cards that every sameHitsAsTheScan row reads; the
// other slots each make and throw away their own TempDb.
class TestSearchIndex : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void sameHitsAsTheScan_data();
    void sameHitsAsTheScan();
    void queryTakesEveryCharacterLiterally_data();
    void queryTakesEveryCharacterLiterally();
    void keptInStepOnEveryWrite();
    void otherValuesIndexedWhenTheirTableIsThere();
    void deferredIndexCatchesUpOrRollsBack_data();
    void deferredIndexCatchesUpOrRollsBack();
    void olderFileGetsTheIndexOnOpen_data();
    void olderFileGetsTheIndexOnOpen();

private:
    /// Kods of the hits, in the order the statement gives them.
    QVector<int> run(data::Database& db, const search::SearchStatement& s);
    // The plain statement is the reference; indexed wraps the same statement with the index's
    // candidate SQL and the FTS query built from the text.
    QVector<int> scan(data::Database& db, const QVector<bool>& ticks, const QString& text) {
        return run(db, search::searchStatement(ticks, text));
    }
    QVector<int> indexed(data::Database& db, const QVector<bool>& ticks, const QString& text) {
        return run(db, search::indexedSearch(search::searchStatement(ticks, text),
                                             data::cardSearchCandidates(db.connection()),
                                             data::cardSearchQuery(text)));
    }
    // 24 ticks, every field but not the other values.
    static QVector<bool> all() { return QVector<bool>(24, true); }
    /// Kods of the cards the index gives as candidates for a text, in order.
    static QVector<int> candidatesOf(data::Connection& c, const QString& text) {
        data::Statement st = c.prepare("SELECT Kod FROM Mustfirmadata WHERE Kod IN (" +
                                       data::cardSearchCandidates(c) + ") ORDER BY Kod");
        st.bind(1, text);
        QVector<int> out;
        while (st.step()) out << int(st.int64(0));
        return out;
    }
    std::unique_ptr<testsupport::TempDb> gen_;
};

// Query records count from 1, and column 2 is Kod in the statement's select list (isim, Firma,
// Kod, MF).
QVector<int> TestSearchIndex::run(data::Database& db, const search::SearchStatement& s) {
    data::Query q(db);
    q.setSql(s.sql());
    q.setParams(s.params);
    q.open();
    QVector<int> kods;
    for (int i = 1; i <= q.recordCount(); ++i) kods << q.recordAt(i)[2].toInt();
    return kods;
}

void TestSearchIndex::initTestCase() {
    // cards built from pieces where Turkish case rules and FTS5's own syntax bite: dotted and
    // dotless i, quotes, stars, the words AND and NEAR, per cents, blanks; same names often
    gen_ = std::make_unique<testsupport::TempDb>();
    const QStringList pieces = {"Ali",    "ALI",     "alİ",    "Işık",  "IŞIK",   "ışık",
                                "İstanbul", "ISTANBUL", "Ilgaz", "İlgaz", "Çağla", "ÖZTÜRK",
                                "şeker",  "O'Brien", "a\"b",   "x*y",    "AND",    "NEAR",
                                "%100",   "a_b",     "Kara",   "kara",   "Ankara", "Müdür",
                                "  ",     "-",       "Ğ",      "ğı",     "05321234567", "€"};
    // The INSERT lists the search fields first and then Kod and MF, so the bind positions f + 1,
    // fields.size() + 1 and fields.size() + 2 follow that order.
    const QStringList fields = data::cardSearchFields();
    // A fixed seed makes the 800 cards the same on every run, so a failing row can be repeated.
    QRandomGenerator rng(24);
    data::Connection& c = gen_->db().connection();
    data::Transaction tx(c);
    QStringList cols = fields;
    cols << "Kod" << "MF";
    QStringList marks;
    for (int i = 0; i < cols.size(); ++i) marks << "?";
    data::Statement ins = c.prepare(QString("INSERT INTO Mustfirmadata (%1) VALUES (%2)")
                                        .arg(cols.join(','), marks.join(',')));
    // MF takes the letters that the closing line binds and an empty value as well, so the filter
    // on reserved rows is exercised.
    const QStringList mfs = {"M", "F", "A", "E", "K", "H", ""};
    for (int k = 0; k < 800; ++k) {
        ins.reset();
        for (int f = 0; f < fields.size(); ++f) {
            // n picks 0 to 3 pieces per field. For 0 the field is left NULL or set to an empty
            // string at even odds, so both kinds of absence are compared. Pieces are joined with
            // or without a blank, so words also run together.
            const int n = int(rng.bounded(4));
            QVariant v;
            if (n > 0) {
                QStringList words;
                for (int w = 0; w < n; ++w) words << pieces[int(rng.bounded(pieces.size()))];
                v = words.join(rng.bounded(2) ? " " : "");
            } else if (rng.bounded(2)) {
                v = QString("");
            }
            ins.bind(f + 1, v);
        }
        // Kods run from 1000 to 1799.
        ins.bind(fields.size() + 1, 1000 + k);
        ins.bind(fields.size() + 2, mfs[int(rng.bounded(mfs.size()))]);
        ins.exec();
    }
    // other values (the 25th choice) on every third card, with and without a label
    c.exec(
        "CREATE TABLE IF NOT EXISTS KartDiger (Kod INTEGER, Sira INTEGER, Tur TEXT, "
        "Etiket TEXT, Deger TEXT)");
    // The index is built while KartDiger exists but is still empty, so its rows below reach the
    // index only through its upkeep on writes.
    data::buildCardSearchIndex(c);
    data::Statement other = c.prepare(
        "INSERT INTO KartDiger (Kod, Sira, Tur, Etiket, Deger) VALUES (?, 1, 'NOT', ?, ?)");
    // Every third card from 0 to 798 gets one value, 267 in all; the label is NULL half of the
    // time.
    for (int k = 0; k < 800; k += 3) {
        other.reset();
        other.bind(1, 1000 + k);
        other.bind(2,
                   rng.bounded(2) ? QVariant(pieces[int(rng.bounded(pieces.size()))]) : QVariant());
        other.bind(3, pieces[int(rng.bounded(pieces.size()))] + " " +
                          pieces[int(rng.bounded(pieces.size()))]);
        other.exec();
    }
    tx.commit();
}

void TestSearchIndex::sameHitsAsTheScan_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVector<bool>>("ticks");
    QVector<bool> name(24, false), notes(24, false), phones(24, false);
    name[0] = true;
    notes[23] = true;
    phones[8] = phones[16] = true;
    const QVector<bool> every(24, true);
    // The words mix cases under Turkish rules, FTS5 operator words, a quote and a star, LIKE's %
    // and _, two words, text found nowhere and a single letter.
    const char* words[] = {"ali",   "ALI",  "İSTANBUL", "ılgaz", "Ilgaz", "kara",   "ANKARA",
                           "a\"b",  "AND",  "NEAR",     "x*y",   "%100",  "a_b",    "Ali Kara",
                           "ışıkı", "çağla öz", "brien", "532", "ğıĞ", "yok böyle", "k"};
    for (const char* w : words)
        QTest::newRow(qPrintable(QString("every field: %1").arg(QString::fromUtf8(w))))
            << QString::fromUtf8(w) << every;
    QVector<bool> everyAndOthers(25, true), othersOnly(25, false), nameAndOthers(25, false);
    othersOnly[24] = nameAndOthers[0] = nameAndOthers[24] = true;
    for (const char* w : {"kara", "IŞIK", "O'Brien", "x*y"})
        QTest::newRow(
            qPrintable(QString("every field and other values: %1").arg(QString::fromUtf8(w))))
            << QString::fromUtf8(w) << everyAndOthers;
    QTest::newRow("other values only") << "ankara" << othersOnly;
    QTest::newRow("name and other values") << "ali" << nameAndOthers;
    QTest::newRow("name only") << "ali" << name;
    QTest::newRow("notes only") << "kara" << notes;
    QTest::newRow("phones only") << "1234" << phones;
    QTest::newRow("two letters fall back to the scan") << "ka" << every;
    QTest::newRow("empty text") << "" << name;
}

// The index must give the same kods as the scan in the same order, not merely the same set.
void TestSearchIndex::sameHitsAsTheScan() {
    QFETCH(QString, text);
    QFETCH(QVector<bool>, ticks);
    const QVector<int> want = scan(gen_->db(), ticks, text);
    QCOMPARE(indexed(gen_->db(), ticks, text), want);
    // a table of queries that finds nothing proves nothing
    if (text == "ali" || text == "kara")
        QVERIFY(want.size() > 10);
    // Every row with 25 ticks must find something, so the other-values path is really compared.
    if (ticks.size() == 25)
        QVERIFY(!want.isEmpty());
}

void TestSearchIndex::queryTakesEveryCharacterLiterally_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("query");
    QTest::newRow("folded, in pieces") << "KARA" << R"("kar" AND "ara")";
    QTest::newRow("dotted capital İ") << "İSİ" << R"("isi")";
    QTest::newRow("dotless capital I") << "ILI" << R"("ılı")";
    QTest::newRow("quote doubled") << "a\"b" << R"("a""b")";
    QTest::newRow("syntax words are pieces") << "AND" << R"("and")";
    QTest::newRow("a piece once") << "aaaa" << R"("aaa")";
    QTest::newRow("two letters: none") << "ab" << "";
    // Pieces count code points, so the emoji's surrogate pair is one character and "a😀bc" yields
    // two pieces.
    QTest::newRow("beyond the basic plane") << "a😀bc" << "\"a😀b\" AND \"😀bc\"";
}

void TestSearchIndex::queryTakesEveryCharacterLiterally() {
    QFETCH(QString, text);
    QFETCH(QString, query);
    QCOMPARE(data::cardSearchQuery(text), query);
}

// Each way a card can be written is followed by a search, so a path that leaves the index behind
// shows up right where it happens.
void TestSearchIndex::keptInStepOnEveryWrite() {
    testsupport::TempDb t;
    data::Database& db = t.db();
    const QVector<bool> every = all();
    data::Cursor c(db, "Mustfirmadata");
    c.open();
    // the card window's way
    c.append();
    c.setValue("Isim", "Zerrin Kaplan");
    c.setValue("MF", "M");
    c.setValue("Istihbarat", "Sarı kedi");
    c.post();
    // The key is read only after post, since the card gets it on being written.
    const int kod = c.value("Kod").toInt();
    QCOMPARE(indexed(db, every, "KAPLAN"), QVector<int>{kod});
    // Pieces can span a blank within one field, so "sarı ked" finds the notes text.
    QCOMPARE(indexed(db, every, "sarı ked"), QVector<int>{kod});
    c.edit();
    c.setValue("Isim", "Zerrin Aslan");
    c.post();
    QCOMPARE(indexed(db, every, "kaplan"), QVector<int>());
    QCOMPARE(indexed(db, every, "aslan"), QVector<int>{kod});
    QCOMPARE(indexed(db, every, "sarı"), QVector<int>{kod});
    // a change of key moves the card's text with it
    c.edit();
    c.setValue("Kod", 900);
    c.post();
    QCOMPARE(indexed(db, every, "aslan"), QVector<int>{900});
    // an import's run of appends inside its own transaction
    {
        data::Transaction tx(db.connection());
        c.setBulkAppend(true);
        for (int i = 0; i < 3; ++i) {
            c.append();
            c.setValue("Isim", QString("Toplu Kaplumbağa %1").arg(i));
            c.setValue("MF", "F");
            c.post();
        }
        tx.commit();
        c.setBulkAppend(false);
    }
    QCOMPARE(indexed(db, every, "kaplumbağa").size(), 3);
    // a plain statement (a rule, a sync, the batch tool's sql)
    db.connection().exec("UPDATE Mustfirmadata SET Isim='Kartal' WHERE Isim LIKE 'Toplu%0'");
    QCOMPARE(indexed(db, every, "kaplumbağa").size(), 2);
    QCOMPARE(indexed(db, every, "kartal").size(), 1);
    // The plain SQL writes went past the cursor, so it is refreshed before it is searched for key
    // 900.
    c.refresh();
    QVERIFY(c.locate("Kod", 900));
    c.remove();
    QCOMPARE(indexed(db, every, "aslan"), QVector<int>());
    db.connection().exec("DELETE FROM Mustfirmadata WHERE Isim LIKE 'Toplu%'");
    QCOMPARE(indexed(db, every, "kaplumbağa"), QVector<int>());
    QCOMPARE(indexed(db, every, "kartal").size(), 1);
    // the index holds exactly what its rows give
    db.connection().exec("INSERT INTO KartAra(KartAra, rank) VALUES('integrity-check', 0)");
}

void TestSearchIndex::otherValuesIndexedWhenTheirTableIsThere() {
    testsupport::TempDb t;
    data::Connection& c = t.db().connection();
    c.exec("CREATE TABLE IF NOT EXISTS KartDiger (Kod INTEGER, Sira INTEGER, Tur TEXT, "
           "Etiket TEXT, Deger TEXT)");
    // Both cards go in before the build; only card 50 has an other value at that point.
    c.exec("INSERT INTO Mustfirmadata (Kod, Isim, MF) VALUES (50, 'Deniz', 'M'), (51, 'Ece', 'M')");
    c.exec("INSERT INTO KartDiger (Kod, Sira, Tur, Deger) VALUES (50, 1, 'NOT', 'Mavi Yelken')");
    {
        // what the format step does on a file that has the table
        data::Transaction tx(c);
        data::buildCardSearchIndex(c);
        tx.commit();
    }
    auto candidates = [&](const QString& text) { return candidatesOf(c, text); };
    QCOMPARE(candidates("YELKEN"), QVector<int>{50});
    c.exec("INSERT INTO KartDiger (Kod, Sira, Tur, Deger) VALUES (51, 1, 'NOT', 'Kırmızı Yelkenli')");
    QCOMPARE(candidates("yelken"), (QVector<int>{50, 51}));
    c.exec("UPDATE KartDiger SET Deger='Yeşil' WHERE Kod=50");
    QCOMPARE(candidates("yelken"), QVector<int>{51});
    QCOMPARE(candidates("yeşil"), QVector<int>{50});
    // the label of an other value is found too (the 25th search choice looks in both)
    c.exec("UPDATE KartDiger SET Etiket='İş Yeri 2' WHERE Kod=50");
    // Folded under Turkish rules, the capital query finds the label "İş Yeri 2".
    QCOMPARE(candidates("İŞ YERİ"), QVector<int>{50});
    c.exec("DELETE FROM KartDiger WHERE Kod=51");
    QCOMPARE(candidates("yelken"), QVector<int>());
    // Removing 51's value takes nothing away from card 50, which is still found by its name.
    QCOMPARE(candidates("deniz"), QVector<int>{50});
    c.exec("INSERT INTO KartAra(KartAra, rank) VALUES('integrity-check', 0)");
}

void TestSearchIndex::deferredIndexCatchesUpOrRollsBack_data() {
    QTest::addColumn<bool>("commit");
    QTest::newRow("caught up and committed") << true;
    QTest::newRow("broken off before the commit") << false;
}

// A sync writes its cards with the index deferred: the commit finds the index as if every
// write had kept it in step, a write broken off leaves it as it was, and afterwards the
// triggers keep it in step again.
void TestSearchIndex::deferredIndexCatchesUpOrRollsBack() {
    // commit picks between catching up and committing, and leaving the block with neither; the
    // checks then expect either the new state or the index exactly as before the block.
    QFETCH(bool, commit);
    testsupport::TempDb t;
    data::Connection& c = t.db().connection();
    c.exec("CREATE TABLE IF NOT EXISTS KartDiger (Kod INTEGER, Sira INTEGER, Tur TEXT, "
           "Etiket TEXT, Deger TEXT)");
    {
        data::Transaction tx(c);
        data::buildCardSearchIndex(c);
        tx.commit();
    }
    c.exec("INSERT INTO Mustfirmadata (Kod, Isim, MF) VALUES (70, 'Önceki Kaplan', 'M'), "
           "(71, 'Silinecek Aslan', 'M'), (72, 'Yerinde Duran', 'M')");
    c.exec("INSERT INTO KartDiger (Kod, Sira, Tur, Deger) VALUES (70, 1, 'NOT', 'Mavi Yelken'), "
           "(71, 1, 'NOT', 'Gri Bulut')");
    auto found = [&](const QString& text) { return candidatesOf(c, text); };
    {
        // deferred is made before tx, so tx is destroyed first when the block ends, and only then
        // deferred.
        data::DeferredCardIndex deferred(c);
        data::Transaction tx(c);
        deferred.begin();
        QVERIFY(deferred.deferring());
        c.exec("INSERT INTO Mustfirmadata (Kod, Isim, MF) VALUES (80, 'Yeni Kartal', 'M')");
        // Two updates in a row: only the last name, Baykuş, may be found after the commit.
        c.exec("UPDATE Mustfirmadata SET Isim='Önceki Kurt' WHERE Kod=70");
        c.exec("UPDATE Mustfirmadata SET Isim='Önceki Baykuş' WHERE Kod=70");
        c.exec("DELETE FROM Mustfirmadata WHERE Kod=71");
        // made and gone within the same commit
        c.exec("INSERT INTO Mustfirmadata (Kod, Isim, MF) VALUES (81, 'Geçici Serçe', 'M')");
        c.exec("DELETE FROM Mustfirmadata WHERE Kod=81");
        // gone and made anew under its number
        c.exec("DELETE FROM Mustfirmadata WHERE Kod=72");
        c.exec("INSERT INTO Mustfirmadata (Kod, Isim, MF) VALUES (72, 'Yeniden Doğan', 'M')");
        c.exec("UPDATE KartDiger SET Deger='Kırmızı Yelken' WHERE Kod=70");
        c.exec("DELETE FROM KartDiger WHERE Kod=71");
        c.exec("INSERT INTO KartDiger (Kod, Sira, Tur, Deger) VALUES (80, 1, 'NOT', 'Sarı Tekne')");
        if (commit) {
            deferred.catchUp();
            QVERIFY(!deferred.deferring());
            tx.commit();
        }
    }
    // Each text belongs to exactly one kind of write, so a wrong result shows which one was
    // handled wrongly.
    QCOMPARE(found("kaplan"), commit ? QVector<int>() : QVector<int>{70});
    QCOMPARE(found("baykuş"), commit ? QVector<int>{70} : QVector<int>());
    QCOMPARE(found("aslan"), commit ? QVector<int>() : QVector<int>{71});
    QCOMPARE(found("kartal"), commit ? QVector<int>{80} : QVector<int>());
    // Serçe was added and deleted inside the block, so it is never found on either path.
    QCOMPARE(found("serçe"), QVector<int>());
    QCOMPARE(found("duran"), commit ? QVector<int>() : QVector<int>{72});
    QCOMPARE(found("doğan"), commit ? QVector<int>{72} : QVector<int>());
    QCOMPARE(found("kırmızı"), commit ? QVector<int>{70} : QVector<int>());
    // Both the old and the new value of card 70 contain yelken, so it is found on either path.
    QCOMPARE(found("yelken"), QVector<int>{70});
    QCOMPARE(found("bulut"), commit ? QVector<int>() : QVector<int>{71});
    QCOMPARE(found("tekne"), commit ? QVector<int>{80} : QVector<int>());
    c.exec("INSERT INTO KartAra(KartAra, rank) VALUES('integrity-check', 0)");
    // the triggers are back: a plain write is indexed at once
    c.exec("UPDATE Mustfirmadata SET Isim='Sonraki Martı' WHERE Kod=70");
    QCOMPARE(found("martı"), QVector<int>{70});
    QCOMPARE(found("baykuş"), QVector<int>());
    c.exec("INSERT INTO KartAra(KartAra, rank) VALUES('integrity-check', 0)");
}

// format is the value written to BicimSurumu; index is the older KartAra definition, and for
// format 5 card 60 is indexed under it.
void TestSearchIndex::olderFileGetsTheIndexOnOpen_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("index");  // the index the file had, empty for none
    QTest::newRow("before the index") << "1" << "";
    QTest::newRow("the fields joined in one column")
        << "5" << "CREATE VIRTUAL TABLE KartAra USING fts5(Metin, content='', "
                  "tokenize='trigram case_sensitive 1', detail=none, columnsize=0)";
}

void TestSearchIndex::olderFileGetsTheIndexOnOpen() {
    QFETCH(QString, format);
    QFETCH(QString, index);
    testsupport::TempDb t;
    {
        data::Connection& c = t.db().connection();
        // The card is written while the current index exists; KartAra is then dropped so that only
        // the older file's state is left.
        c.exec("INSERT INTO Mustfirmadata (Kod, Isim, MF, Semt) VALUES (60, 'Eski Dosya Kartı', 'M', 'Tavşanlı')");
        // the file as an older program wrote it
        c.exec("DROP TABLE KartAra");
        if (!index.isEmpty()) {
            c.exec(index);
            c.exec("INSERT INTO KartAra (rowid, Metin) VALUES (60, KART_METNI('Eski Dosya Kartı', 'Tavşanlı'))");
        }
        c.exec(QString("UPDATE VeriBilgisi SET Deger='%1' WHERE Ad='BicimSurumu'").arg(format));
    }
    // Reopening must notice the older format, build the current index and raise the format, as the
    // checks below require.
    t.reopen();
    data::Connection& c = t.db().connection();
    QVERIFY(data::hasCardSearchIndex(c));
    QVERIFY(data::cardSearchIndexCurrent(c));
    QCOMPARE(indexed(t.db(), all(), "dosya"), QVector<int>{60});
    QCOMPARE(indexed(t.db(), all(), "tavşan"), QVector<int>{60});
    QCOMPARE(t.db().fileFormat(), data::currentFileFormat());
    // and kept in step after
    c.exec("UPDATE Mustfirmadata SET Semt = 'Akyaka' WHERE Kod = 60");
    QCOMPARE(indexed(t.db(), all(), "tavşan"), QVector<int>());
    QCOMPARE(indexed(t.db(), all(), "akyak"), QVector<int>{60});
    c.exec("INSERT INTO KartAra(KartAra, rank) VALUES('integrity-check', 0)");
}

QTEST_GUILESS_MAIN(TestSearchIndex)
#include "test_searchindex.moc"
