/*
 * Checks data::Cursor over Mustfirmadata. For each test, init makes a fresh temporary database and
 * a cursor ordered by IndIsim and filtered to leave out rows whose MF is K, E, Y or H. It appends
 * five cards through add and returns to the first; with the one card already in the file that
 * passes the filter, the view holds six. Tests move, edit, filter and locate through that cursor
 * and check record numbers, states, events and stored rows, some through direct SQL on the same
 * connection. The last two fill the table with many rows to check that walking by keys matches a
 * plain ordered query and that each operation reads few rows.
 */
#include "data/cursor.h"
#include "data/errors.h"
#include "tests/support/tempdb.h"

#include <QDate>
#include <QSignalSpy>
#include <QTest>

using namespace data;

class TestCursor : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void navigationAndEnds();
    void newFilterPostsModifiedEdit();
    void newFilterCancelsUnmodifiedEdit();
    void newFilterMovesToFirstRow();
    void deletingPendingInsertOnlyDropsIt();
    void deleteMovesToNextOrPrior();
    void postedRecordTakesItsPlaceInOrder();
    void editOfRecordLeavingView();
    void locateExactAndPrefix_data();
    void locateExactAndPrefix();
    void locateByKodFollowsTheView();
    void eventsRunInOrderAndAbortKeepsEdit();
    void editOnEmptyViewAppends();
    void setValueNeedsEditing();
    void recordAtReadsWithoutMoving();
    void newCardKeepsValuesAfterPostedCardLeftView();
    void appendsReuseTheirInsert();
    void insertWithoutReadBackHoldsWhatIsStored_data();
    void insertWithoutReadBackHoldsWhatIsStored();
    void textsBoundAsTheirUtf8_data();
    void textsBoundAsTheirUtf8();
    void columnsReadAsTheirFieldsType_data();
    void columnsReadAsTheirFieldsType();
    void handlersRemovedEvenWhileRunning();
    void keySetWalkFollowsTheOrder_data();
    void keySetWalkFollowsTheOrder();
    void operationsReadOnlyTheRowsTheyTouch_data();
    void operationsReadOnlyTheRowsTheyTouch();

private:
    std::unique_ptr<testsupport::TempDb> t_;
    std::unique_ptr<Cursor> c_;
    void add(const QString& isim, const QString& mf);
    QStringList names();
};

void TestCursor::init() {
    t_ = std::make_unique<testsupport::TempDb>();
    c_ = std::make_unique<Cursor>(t_->db(), "Mustfirmadata");
    c_->setIndexName("IndIsim");
    c_->setFilter("MF<>'K' And MF<>'E' And MF<>'Y' And MF<>'H'");
    c_->open();
    for (const char* n : {"Deniz", "Ali", "Cem", "Burak"}) add(QString::fromUtf8(n), "M");
    add(QString::fromUtf8("Şeyma"), "F");
    c_->first();
}

// The cursor goes before the database it reads from.
void TestCursor::cleanup() {
    c_.reset();
    t_.reset();
}

// The posted card takes its place in IndIsim order, and the cursor stays on it.
void TestCursor::add(const QString& isim, const QString& mf) {
    c_->append();
    c_->setValue("Isim", isim);
    c_->setValue("MF", mf);
    c_->post();
}

// Moves the cursor through every record, so it ends on the last one.
QStringList TestCursor::names() {
    QStringList out;
    for (int i = 1; i <= c_->recordCount(); ++i) {
        c_->setRecNo(i);
        out << c_->text("Isim");
    }
    return out;
}

void TestCursor::navigationAndEnds() {
    // The five added cards and the one from the file, in name order; Şeyma is expected after the
    // names in plain Latin letters.
    QCOMPARE(names(), (QStringList{"Ali", "Burak", "Cem", "Deniz", "Orhan Vural", "Şeyma"}));
    c_->first();
    QCOMPARE(c_->recNo(), 1);
    // prior on the first record sets bof and stays on record 1; next on the last record sets eof
    // and keeps its values.
    c_->prior();
    QVERIFY(c_->bof());
    QCOMPARE(c_->recNo(), 1);
    c_->next();
    QVERIFY(!c_->bof());
    QCOMPARE(c_->text("Isim"), QString("Burak"));
    c_->last();
    c_->next();
    QVERIFY(c_->eof());
    QCOMPARE(c_->text("Isim"), QString("Şeyma"));
}

void TestCursor::newFilterPostsModifiedEdit() {
    c_->edit();
    // The new filter posts the changed edit, so the change is found under MF='M'.
    c_->setValue("Firma", "Değişti");
    c_->setFilter("MF='M'");
    QCOMPARE(c_->state(), State::Browse);
    QVERIFY(c_->locate("Isim", "Ali"));
    QCOMPARE(c_->text("Firma"), QString("Değişti"));
}

void TestCursor::newFilterCancelsUnmodifiedEdit() {
    QSignalSpy posted(c_.get(), &DataSet::recordChanged);
    int posts = 0;
    // Counts BeforePost to show that the unchanged edit is cancelled, not posted.
    c_->on(Event::BeforePost, [&](DataSet&) { ++posts; });
    c_->edit();
    c_->setFilter("MF='M'");
    QCOMPARE(c_->state(), State::Browse);
    QCOMPARE(posts, 0);
    // a pending insert without changes is dropped as well
    c_->append();
    c_->setFilter("MF='F'");
    // Under MF='F' the view holds two cards, without the dropped insert.
    QCOMPARE(c_->recordCount(), 2);
}

void TestCursor::newFilterMovesToFirstRow() {
    c_->last();
    c_->setFilter("MF='M'");
    // A new filter moves to record 1; an empty view has record 0, both eof and bof, and null
    // values.
    QCOMPARE(c_->recNo(), 1);
    QCOMPARE(c_->text("Isim"), QString("Ali"));
    c_->setFilter("MF='X'");
    QCOMPARE(c_->recordCount(), 0);
    QCOMPARE(c_->recNo(), 0);
    QVERIFY(c_->eof() && c_->bof());
    QVERIFY(c_->value("Isim").isNull());
}

void TestCursor::deletingPendingInsertOnlyDropsIt() {
    // The card appended from record 3 is removed while still pending, which cancels it: nothing is
    // stored, the count stays 6 and the cursor returns to record 3.
    c_->setRecNo(3);
    c_->append();
    c_->setValue("Isim", "Yarım");
    c_->remove();
    QCOMPARE(c_->state(), State::Browse);
    QCOMPARE(c_->recordCount(), 6);
    QCOMPARE(c_->text("Isim"), QString("Cem"));
    QCOMPARE(names(), (QStringList{"Ali", "Burak", "Cem", "Deniz", "Orhan Vural", "Şeyma"}));
}

void TestCursor::deleteMovesToNextOrPrior() {
    QVERIFY(c_->locate("Isim", "Cem"));
    c_->remove();
    // remove moves to the next card, or to the prior one when the last card goes.
    QCOMPARE(c_->text("Isim"), QString("Deniz"));
    c_->last();
    c_->remove();
    QCOMPARE(c_->text("Isim"), QString("Orhan Vural"));
    QCOMPARE(c_->recordCount(), 4);
    // Reopened without a filter, the count also takes in the rows the filter hid.
    t_->reopen();
    Cursor again(t_->db(), "Mustfirmadata");
    again.open();
    QCOMPARE(again.recordCount(), 8);
}

void TestCursor::postedRecordTakesItsPlaceInOrder() {
    add(QString::fromUtf8("Çiğdem"), "M");
    QCOMPARE(c_->text("Isim"), QString("Çiğdem"));
    QCOMPARE(c_->recNo(), 4);  // after Cem, before Deniz
    c_->edit();
    c_->setValue("Isim", "Zehra");
    // Renamed, the card moves to the end of the seven in name order.
    c_->post();
    QCOMPARE(c_->recNo(), 7);
}

void TestCursor::editOfRecordLeavingView() {
    QVERIFY(c_->locate("Isim", "Burak"));
    // Under MF='M' the card is record 2 of four.
    c_->setFilter("MF='M'");
    QVERIFY(c_->locate("Isim", "Burak"));
    c_->edit();
    c_->setValue("MF", "P");
    c_->post();
    // Setting MF to P drops the card from the view; three remain, and record 2 is now the card
    // after it.
    QCOMPARE(c_->recordCount(), 3);
    // the cursor stands on the record now in the place the edited one had
    QCOMPARE(c_->text("Isim"), QString("Cem"));
}

void TestCursor::locateExactAndPrefix_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("caseInsensitive");
    QTest::addColumn<bool>("partial");
    QTest::addColumn<QString>("found");  // empty: not found
    // An exact match is whole and case-sensitive, and partial matches a prefix; case-insensitive
    // matching also folds Turkish letters such as ş and Ş.
    QTest::newRow("exact") << "Cem" << false << false << "Cem";
    QTest::newRow("exact is case-sensitive") << "cem" << false << false << "";
    QTest::newRow("exact is not a prefix") << "Ce" << false << false << "";
    QTest::newRow("prefix") << "De" << false << true << "Deniz";
    QTest::newRow("prefix without case") << "de" << true << true << "Deniz";
    QTest::newRow("turkish case: ş") << "şey" << true << true << "Şeyma";
    QTest::newRow("hidden row not found") << "Yazar Kasa" << false << false << "";
}

void TestCursor::locateExactAndPrefix() {
    QFETCH(QString, value);
    QFETCH(bool, caseInsensitive);
    QFETCH(bool, partial);
    QFETCH(QString, found);
    // Starting on record 2 lets a failed locate show that the cursor stayed where it was.
    c_->setRecNo(2);
    const bool ok = c_->locate("Isim", value, {caseInsensitive, partial});
    QCOMPARE(ok, !found.isEmpty());
    QCOMPARE(c_->text("Isim"), found.isEmpty() ? QString("Burak") : found);
}

// Locating a card by Kod lands on its place in the view after every kind of change to it.
void TestCursor::locateByKodFollowsTheView() {
    // Reads each card's Kod by place without moving, then locates every one from the last back and
    // checks its record number; 9999 is in no row.
    auto check = [&](const char* step) {
        QList<int> kods;
        for (int i = 1; i <= c_->recordCount(); ++i) kods << c_->recordAt(i)[0].toInt();
        // in both directions, so that no look-up only finds its card by walking on
        for (int i = kods.size() - 1; i >= 0; --i) {
            QVERIFY2(c_->locate("Kod", kods[i]), step);
            QVERIFY2(c_->recNo() == i + 1, step);
            QVERIFY2(c_->value("Kod").toInt() == kods[i], step);
        }
        QVERIFY2(!c_->locate("Kod", 9999), step);
        QVERIFY2(!c_->locate("Kod", 1), step);  // a reserved row outside the filter
    };
    check("opened");
    QVERIFY(c_->locate("Isim", "Burak"));
    c_->remove();
    check("after a delete");
    add("Aaa", "M");
    add("Zeki", "F");
    check("after appends");
    QVERIFY(c_->locate("Isim", "Deniz"));
    c_->edit();
    c_->setValue("Isim", "Ahu");
    c_->post();
    check("after a card moved in the order");
    // An empty index name falls back to the primary order.
    c_->setIndexName("");
    check("in the primary order");
    c_->append();
    c_->setValue("Kod", 1000000);  // far apart keys
    c_->setValue("Isim", "Uzak");
    c_->post();
    check("with a key far from the others");
    c_->setFilter("MF='M'");
    check("under another filter");
    c_->setFiltered(false);
    // With filtering off, Kod 1 becomes reachable; after refresh, Kod 5 reads MF F.
    QVERIFY(c_->locate("Kod", 1));
    c_->refresh();
    QVERIFY(c_->locate("Kod", 5));
    QCOMPARE(c_->text("MF"), QString("F"));
}

void TestCursor::eventsRunInOrderAndAbortKeepsEdit() {
    QStringList seen;
    // Each handler logs its event; the refusing BeforePost handler is added after the logger, so
    // the logger's entry is written before the Abort.
    for (auto [e, name] : {std::pair{Event::BeforeEdit, "BeforeEdit"},
                           {Event::AfterEdit, "AfterEdit"},
                           {Event::BeforePost, "BeforePost"},
                           {Event::AfterPost, "AfterPost"},
                           {Event::BeforeCancel, "BeforeCancel"},
                           {Event::AfterCancel, "AfterCancel"}})
        c_->on(e, [&seen, n = QString(name)](DataSet&) { seen << n; });
    bool refuse = true;
    c_->on(Event::BeforePost, [&](DataSet&) {
        if (refuse)
            throw Abort();
    });
    c_->edit();
    c_->setValue("Firma", "Yeni");
    // The refused post leaves the cursor in Edit with the typed value, and the second post logs
    // BeforePost again.
    QVERIFY_THROWS_EXCEPTION(Abort, c_->post());
    QCOMPARE(c_->state(), State::Edit);
    QCOMPARE(c_->text("Firma"), QString("Yeni"));
    refuse = false;
    c_->post();
    QCOMPARE(seen,
             (QStringList{"BeforeEdit", "AfterEdit", "BeforePost", "BeforePost", "AfterPost"}));
    c_->edit();
    c_->cancel();
    // seen.mid(5) skips the five entries of the first round.
    QCOMPARE(seen.mid(5), (QStringList{"BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel"}));
}

// On an empty view, edit starts an insert.
void TestCursor::editOnEmptyViewAppends() {
    c_->setFilter("MF='G'");
    c_->edit();
    QCOMPARE(c_->state(), State::Insert);
}

void TestCursor::setValueNeedsEditing() {
    // setValue outside an edit throws Error; a value that cannot be converted throws
    // ConversionError and leaves the cursor in Edit.
    QVERIFY_THROWS_EXCEPTION(Error, c_->setValue("Isim", "x"));
    c_->edit();
    QVERIFY_THROWS_EXCEPTION(ConversionError, c_->setValue("PostaKodu", "altı"));
    QCOMPARE(c_->state(), State::Edit);
}

// recordAt reads a record by place without firing BeforeScroll or recordChanged, even during an
// edit; places outside 1 to 6 give an empty record.
void TestCursor::recordAtReadsWithoutMoving() {
    c_->setRecNo(2);
    int scrolls = 0;
    c_->on(Event::BeforeScroll, [&](DataSet&) { ++scrolls; });
    QSignalSpy moved(c_.get(), &DataSet::recordChanged);
    const int isim = c_->fieldIndex("Isim");
    QCOMPARE(c_->recordAt(4).value(isim).toString(), QString("Deniz"));
    QVERIFY(c_->recordAt(0).isEmpty());
    QVERIFY(c_->recordAt(7).isEmpty());
    c_->edit();
    c_->setValue("Firma", "Yazılıyor");
    QCOMPARE(c_->recordAt(1).value(isim).toString(), QString("Ali"));
    QCOMPARE(c_->state(), State::Edit);
    QCOMPARE(c_->text("Firma"), QString("Yazılıyor"));
    QCOMPARE(c_->recNo(), 2);
    QCOMPARE(scrolls, 0);
    QCOMPARE(moved.count(), 0);
}

void TestCursor::newCardKeepsValuesAfterPostedCardLeftView() {
    c_->setFilter("MF='M'");
    add("Fırat", "F");  // posted, and outside the view
    c_->append();
    c_->setValue("Isim", "Gamze");
    QCOMPARE(c_->recordCount(), 5);  // four in the view and the new one
    QCOMPARE(c_->text("Isim"), QString("Gamze"));
    QCOMPARE(c_->state(), State::Insert);
}

// The first row puts 60 characters into Isim, Ucret as text with a decimal comma and Telefon with
// a line break; the cursor holds what the file keeps.
void TestCursor::insertWithoutReadBackHoldsWhatIsStored_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QVariantMap>("values");
    QTest::newRow("card of every kind of field")
        << "Mustfirmadata"
        << QVariantMap{{"Isim", QString(60, QChar(0x15F))},  // cut to its 50 characters
                       {"MF", "M"},
                       {"PostaKodu", "06420"},
                       {"Ucret", "1.234,50"},
                       {"DogumT", QDate(1980, 5, 3)},
                       {"Gizli", true},
                       {"Ay", 323},
                       {"Telefon", "0312 111 22 33\r\n0532 000 00 00"}};
    QTest::newRow("card with an explicit key") << "Mustfirmadata" << QVariantMap{{"Kod", 900}, {"Isim", "Elle"}};
    QTest::newRow("layout: its key is not the row id") << "AYARLAR" << QVariantMap{{"Isim", "Yeni Form"}};
}

// With bulk append the post does not read the row back, so what the cursor holds afterwards must
// match a plain cursor's read of the file in value and type.
void TestCursor::insertWithoutReadBackHoldsWhatIsStored() {
    QFETCH(QString, table);
    QFETCH(QVariantMap, values);
    testsupport::TempDb t;
    Cursor bulk(t.db(), table);
    bulk.open();
    bulk.setBulkAppend(true);
    bulk.append();
    for (auto it = values.cbegin(); it != values.cend(); ++it) bulk.setValue(it.key(), it.value());
    bulk.post();
    QVector<QVariant> held;
    for (int i = 0; i < bulk.fieldCount(); ++i) held << bulk.value(i);

    Cursor plain(t.db(), table);
    plain.open();
    const int key = plain.fieldIndex("Kod");
    // The card is found by the Kod the bulk cursor holds.
    QVERIFY(plain.locate("Kod", held[key]));
    for (int i = 0; i < plain.fieldCount(); ++i)
        QVERIFY2(plain.value(i) == held[i] && plain.value(i).typeId() == held[i].typeId(),
                 qPrintable(plain.fieldName(i) + ": " + plain.value(i).toString() + " / " +
                            held[i].toString()));
}

void TestCursor::textsBoundAsTheirUtf8_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("utf8");
    QTest::newRow("ascii") << "Ali Kaya" << QByteArray("Ali Kaya");
    QTest::newRow("Turkish letters") << QString::fromUtf8("ÇĞİÖŞÜçğıöşü") << QByteArray("ÇĞİÖŞÜçğıöşü");
    QTest::newRow("three-byte letters") << QString::fromUtf8("₺ € 漢") << QByteArray("₺ € 漢");
    QTest::newRow("a pair of surrogates") << QString::fromUtf8("a😀b") << QByteArray("a😀b");
    // A lone surrogate has no UTF-8 form; the expected bytes EF BF BD are the replacement
    // character.
    QTest::newRow("a lone surrogate") << QString(QChar(0xD800)) + "x" << QByteArray("\xEF\xBF\xBDx");
    QTest::newRow("a surrogate at the end") << "x" + QString(QChar(0xDBFF)) << QByteArray("x\xEF\xBF\xBD");
    QTest::newRow("empty stays a text") << QString("") << QByteArray("");
}

void TestCursor::textsBoundAsTheirUtf8() {
    QFETCH(QString, text);
    QFETCH(QByteArray, utf8);
    // hex gives the bound bytes in capitals, typeof gives the storage class, and the third column
    // gives the text read back.
    Statement st = t_->db().connection().prepare("SELECT hex(?1), typeof(?1), ?1");
    st.bind(1, QVariant(text));
    QVERIFY(st.step());
    QCOMPARE(st.text(0).toLatin1(), utf8.toHex().toUpper());
    QCOMPARE(st.text(1), QString("text"));
    // A text with a lone surrogate cannot come back unchanged, so only the others are compared in
    // full.
    if (!text.contains(QChar(0xD800)) && !text.contains(QChar(0xDBFF)))
        QCOMPARE(st.text(2), text);
}

void TestCursor::appendsReuseTheirInsert() {
    // the insert statement is kept between appends: no value of one card reaches the next, a
    // refused insert leaves it usable, a transaction around it still rolls back, and it goes
    // with the cursor's closing
    auto stored = [&](const QString& isim, const char* field) {
        // Reads one field of the card with that Isim straight from the table, or "yok" when no
        // such card exists.
        Statement st = t_->db().connection().prepare(
            QString("select %1 from Mustfirmadata where Isim=?").arg(field));
        st.bind(1, isim);
        return st.step() ? st.value(0) : QVariant("yok");
    };
    c_->append();
    c_->setValue("Isim", "Ece");
    c_->setValue("Firma", "Ece Ltd.");
    c_->setValue("PostaKodu", 6420);
    c_->post();
    const int ece = c_->value("Kod").toInt();
    add("Eda", "M");
    // This card is added without Firma or PostaKodu, so nulls show that the earlier card's values
    // did not carry over.
    QVERIFY(stored("Eda", "Firma").isNull());
    QVERIFY(stored("Eda", "PostaKodu").isNull());
    c_->append();
    // Reusing the first card's Kod makes the insert hit a key already in use; cancel drops the
    // card, and the next add must still go through.
    c_->setValue("Kod", ece);
    c_->setValue("Isim", "İkiz");
    QVERIFY_THROWS_EXCEPTION(data::Error, c_->post());
    c_->cancel();
    add("Efe", "M");
    QCOMPARE(stored("Efe", "MF"), QVariant("M"));
    {
        // The transaction is left without a commit, so it rolls back at the end of the block and
        // the card is gone.
        Transaction tx(t_->db().connection());
        add("Geçici", "M");
    }
    QCOMPARE(stored("Geçici", "Isim"), QVariant("yok"));
    // Closing and reopening must give a working insert again.
    c_->close();
    c_->open();
    add("Eren", "F");
    QCOMPARE(stored("Eren", "MF"), QVariant("F"));
    QCOMPARE(stored("Ece", "Firma"), QVariant("Ece Ltd."));
}


// Each stored literal is evaluated by a SELECT and read into the field's type. '42' into an
// integer gives 42 and 2.0 gives 2; a date with a time keeps the date, and a text that is no date
// gives null.
void TestCursor::columnsReadAsTheirFieldsType_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("stored");  // an SQL value as a row may hold it
    QTest::addColumn<QVariant>("expected");
    const int text = int(FieldType::Text), whole = int(FieldType::Integer),
              small = int(FieldType::SmallInt), truth = int(FieldType::Boolean),
              real = int(FieldType::Float), money = int(FieldType::Money), date = int(FieldType::Date);
    QTest::newRow("text") << text << "'Şeyma'" << QVariant(QString::fromUtf8("Şeyma"));
    QTest::newRow("empty text") << text << "''" << QVariant(QString(""));
    QTest::newRow("null text") << text << "NULL" << QVariant();
    QTest::newRow("number in a text field") << text << "6420" << QVariant(QString("6420"));
    QTest::newRow("real in a text field") << text << "1.5" << QVariant(QString("1.5"));
    QTest::newRow("whole number") << whole << "6420" << QVariant(6420);
    QTest::newRow("small number") << small << "-3" << QVariant(-3);
    QTest::newRow("digits as text in a number field") << whole << "'42'" << QVariant(42);
    QTest::newRow("real in a number field") << whole << "2.0" << QVariant(2);
    QTest::newRow("truth") << truth << "1" << QVariant(true);
    QTest::newRow("untruth") << truth << "0" << QVariant(false);
    QTest::newRow("real") << real << "2.25" << QVariant(2.25);
    QTest::newRow("whole number in a real field") << money << "7" << QVariant(7.0);
    QTest::newRow("date") << date << "'2024-02-29'" << QVariant(QDate(2024, 2, 29));
    QTest::newRow("date and time") << date << "'2024-02-29T10:11:12'" << QVariant(QDate(2024, 2, 29));
    QTest::newRow("no date") << date << "'yarın'" << QVariant();
    QTest::newRow("blob in a text field") << text << "x'414243'" << QVariant(QString("ABC"));
}

// A row's column is read straight into its field's type as the value read first and then
// turned into the type would be.
void TestCursor::columnsReadAsTheirFieldsType() {
    QFETCH(int, type);
    QFETCH(QString, stored);
    QFETCH(QVariant, expected);
    FieldDef f;
    f.name = "Alan";
    f.type = FieldType(type);
    Statement st = t_->db().connection().prepare("SELECT " + stored);
    QVERIFY(st.step());
    // fromStore reads the column from the statement directly, and also from the value read first;
    // both must agree in value and in type.
    const QVariant direct = fromStore(f, st, 0);
    const QVariant byValue = fromStore(f, st.value(0));
    QCOMPARE(direct, expected);
    QCOMPARE(direct.typeId(), expected.typeId());
    QCOMPARE(direct, byValue);
    QCOMPARE(direct.typeId(), byValue.typeId());
}

void TestCursor::handlersRemovedEvenWhileRunning() {
    QStringList ran;
    int second = 0;
    // first also adds a handler, which already runs in this same event after self.
    const int first = c_->on(Event::BeforePost, [&](DataSet& s) {
        ran << "first";
        s.off(second);  // a later handler removed while the event runs does not run
        s.on(Event::BeforePost, [&](DataSet&) { ran << "added"; });
    });
    second = c_->on(Event::BeforePost, [&](DataSet&) { ran << "second"; });
    const int self = c_->on(Event::BeforePost, [&](DataSet& s) {
        ran << "self";
        s.off(self);  // removes itself while it runs
    });
    // The order is first, self, added; second never runs.
    add("Ece", "M");
    QCOMPARE(ran, (QStringList{"first", "self", "added"}));
    c_->off(first);
    ran.clear();
    add("Filiz", "M");
    // With first removed and self gone, only the added handler is left.
    QCOMPARE(ran, QStringList{"added"});
    QCOMPARE(c_->handlerCount(Event::BeforePost), 1);
}

// Names and categories with duplicates, nulls and empty texts, where a walk from key to key
// goes wrong first: every order and filter must give the rows the whole-view query gives.
void TestCursor::keySetWalkFollowsTheOrder_data() {
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("where");
    // Each row also gives a reference ORDER BY and WHERE. The order ends in rowid to settle ties,
    // and coalesce treats a null MF or Firma as empty text, so a card with a null MF passes
    // MF<>'K' as the cursor's filter is expected to let it.
    QTest::newRow("names, reserved rows left out")
        << "IndIsim" << "MF<>'K' And MF<>'E'" << "Isim, MF, rowid"
        << "coalesce(MF,'')<>'K' AND coalesce(MF,'')<>'E'";
    QTest::newRow("firms that are there") << "IndFirma" << "Firma<>''" << "Firma, MF, rowid"
                                          << "coalesce(Firma,'')<>''";
    QTest::newRow("key order, no filter") << "" << "" << "Kod" << "1=1";
    QTest::newRow("professions, one category") << "IndMeslek" << "MF='M'" << "Meslek, rowid"
                                               << "coalesce(MF,'')='M'";
}

void TestCursor::keySetWalkFollowsTheOrder() {
    QFETCH(QString, index);
    QFETCH(QString, filter);
    QFETCH(QString, order);
    QFETCH(QString, where);
    Connection& conn = t_->db().connection();
    {
        Transaction tx(conn);
        Statement ins = conn.prepare(
            "INSERT INTO Mustfirmadata (Kod, Isim, MF, Firma, Meslek) VALUES (?, ?, ?, ?, ?)");
        const QVariantList names = {QVariant(), "", "Ali", "ali", "Işık", "İpek", "Ali", "Zeki"};
        const QVariantList mfs = {QVariant(), "M", "F", "", "K", "M"};
        const QVariantList firms = {QVariant(), "", "Acar", "Çelik", "acar"};
        // Kod is 100 plus (i*7)%60; 7 and 60 share no factor, so each of 100 to 159 is used once
        // in shuffled order (i = 9 gives 103). Names cycle every 8 rows, MF every 6 and Firma
        // every 5, and Meslek changes every third row.
        for (int i = 0; i < 60; ++i) {
            ins.reset();
            ins.bind(1, 100 + i * 7 % 60);
            ins.bind(2, names[i % names.size()]);
            ins.bind(3, mfs[i % mfs.size()]);
            ins.bind(4, firms[i % firms.size()]);
            ins.bind(5, names[(i / 3) % names.size()]);
            ins.exec();
        }
        tx.commit();
    }
    QVector<int> want;
    {
        // The reference: the same rows by a plain ordered query.
        Statement st = conn.prepare("SELECT Kod FROM Mustfirmadata WHERE " + where +
                                    " ORDER BY " + order);
        while (st.step()) want << int(st.int64(0));
    }
    Cursor c(t_->db(), "Mustfirmadata");
    c.setIndexName(index);
    c.setFilter(filter);
    c.open();
    QVector<int> forward, backward;
    for (c.first(); !c.eof(); c.next()) forward << c.value("Kod").toInt();
    QCOMPARE(forward, want);
    // a pass that reads ahead in blocks, their edges among equal keys and nulls, gives the
    // same rows with the same fields and record numbers
    const int isim = c.fieldIndex("Isim");
    // Each value read must equal the row read back by its rowid, and the record number is checked
    // at every fifth card.
    for (int block : {1, 2, 7, 256}) {
        c.setReadAhead(block);
        QVector<int> ahead;
        for (c.first(); !c.eof(); c.next()) {
            ahead << c.value("Kod").toInt();
            QCOMPARE(c.value(isim), c.recordOf(c.rowId()).value(isim));
            if (ahead.size() % 5 == 0)
                QCOMPARE(c.recNo(), ahead.size());
        }
        QCOMPARE(ahead, want);
    }
    // a card changed through the cursor during the pass keeps its place, shows its change,
    // and the pass goes on from it
    c.setReadAhead(16);
    QVector<int> changing;
    for (c.first(); !c.eof(); c.next()) {
        changing << c.value("Kod").toInt();
        if (changing.size() == 3) {
            c.edit();
            c.setValue("Semt", QString::fromUtf8("Değişti"));
            c.post();
        }
    }
    QCOMPARE(changing, want);
    QVERIFY(c.locate("Kod", want[2]));
    QCOMPARE(c.text("Semt"), QString::fromUtf8("Değişti"));
    // With read-ahead off, walks backwards from the last card.
    c.setReadAhead(0);
    for (c.last(); !c.bof(); c.prior()) backward.prepend(c.value("Kod").toInt());
    QCOMPARE(backward, want);
    QCOMPARE(c.recordCount(), want.size());
    const int kod = c.fieldIndex("Kod");
    for (int i = 0; i < want.size(); ++i) {
        // the record number of a card found by its key is counted; a read by place and a move
        // by place land on the same card
        QVERIFY(c.locate("Kod", want[i]));
        QCOMPARE(c.recNo(), i + 1);
        QCOMPARE(c.recordAt(i + 1).value(kod).toInt(), want[i]);
    }
    const int size = int(want.size());
    QVERIFY(size > 20);
    // Jumps to both ends, to the middle and near the start in mixed order, so no move can lean on
    // the place before it.
    for (int n : {5, 1, size, size / 2 + 1, size / 2, 2}) {
        c.setRecNo(n);
        QCOMPARE(c.value("Kod").toInt(), want[n - 1]);
        QCOMPARE(c.recNo(), n);
    }
    // Ten on from record 3 is record 13, which is want[12]; twenty back would fall before the
    // first, so the cursor stops on record 1 with bof set.
    c.setRecNo(3);
    c.moveBy(10);
    QCOMPARE(c.value("Kod").toInt(), want[12]);
    c.moveBy(-20);
    QCOMPARE(c.value("Kod").toInt(), want[0]);
    QVERIFY(c.bof());
}

// Each operation of a cursor over 3,000 cards costs a few rows' worth of work: a read of the
// whole view would take several steps of the engine for every card.
void TestCursor::operationsReadOnlyTheRowsTheyTouch_data() {
    QTest::addColumn<QString>("operation");
    for (const char* op : {"open", "next", "prior", "ten on", "last", "first", "locate", "filter",
                           "order", "add", "change", "change out of view", "delete", "refresh",
                           "empty?"})
        QTest::newRow(op) << QString::fromUtf8(op);
}

// 3000 cards whose Isim is Kişi plus (i*7919)%3000 padded to five digits, each number used once (i
// = 1 gives Kişi 01919); every tenth card has MF F and every third has no Firma.
void TestCursor::operationsReadOnlyTheRowsTheyTouch() {
    QFETCH(QString, operation);
    Connection& conn = t_->db().connection();
    const int cards = 3000;
    {
        Transaction tx(conn);
        Statement ins =
            conn.prepare("INSERT INTO Mustfirmadata (Kod, Isim, MF, Firma) VALUES (?, ?, ?, ?)");
        for (int i = 0; i < cards; ++i) {
            ins.reset();
            ins.bind(1, 1000 + i);
            ins.bind(2, QString("Kişi %1").arg((i * 7919) % cards, 5, 10, QChar('0')));
            ins.bind(3, i % 10 ? "M" : "F");
            ins.bind(4, i % 3 ? QString("Firma %1").arg(i % 97) : QString());
            ins.exec();
        }
        tx.commit();
    }
    Cursor c(t_->db(), "Mustfirmadata");
    c.setIndexName("IndIsim");
    c.setFilter("MF<>'K' And MF<>'E' And MF<>'Y' And MF<>'H'");
    // StepCounter counts engine steps on the connection, and restart drops what the setup cost, so
    // only the operation is measured; for "open" the cursor is not opened beforehand.
    testsupport::StepCounter counter(conn);
    if (operation != "open") {
        c.open();
        // Moves to the middle of the view, so moves both ways have rows to go to.
        c.moveBy(1500);
    }
    counter.restart();
    if (operation == "open") {
        c.open();
    } else if (operation == "next") {
        c.next();
    } else if (operation == "prior") {
        c.prior();
    } else if (operation == "ten on") {
        c.moveBy(10);
    } else if (operation == "last") {
        c.last();
    } else if (operation == "first") {
        c.first();
    } else if (operation == "locate") {
        QVERIFY(c.locate("Kod", 2500));
    } else if (operation == "filter") {
        c.setFilter("MF<>'K'");
    } else if (operation == "order") {
        c.setIndexName("IndFirma");
    } else if (operation == "add") {
        c.append();
        c.setValue("Isim", "Yeni");
        c.post();
    } else if (operation == "change") {
        c.edit();
        c.setValue("Isim", "Başka");
        c.post();
        c.next();
    } else if (operation == "change out of view") {
        c.edit();
        c.setValue("MF", "K");
        c.post();
        c.next();
    } else if (operation == "delete") {
        c.remove();
    } else if (operation == "refresh") {
        c.refresh();
    } else if (operation == "empty?") {
        QVERIFY(!c.isEmpty());
    }
    // Fewer steps than cards means that the operation did not read the whole view.
    QVERIFY2(counter.steps() < cards, qPrintable(QString("%1 steps").arg(counter.steps())));
}

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestCursor)
#include "test_cursor.moc"
