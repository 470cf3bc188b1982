/*
 * Checks four controls against a cursor on a temporary database. The memo and the radio group take
 * input only while the cursor appends or edits. The memo stores CRLF line breaks but shows LF
 * ones, and the combo writes its item text as an integer into an integer field. The look-up list
 * fetches data only for the rows it shows, which CountingModel verifies by supplying 100000 rows
 * and counting its data calls.
 */
#include "controls/dbcombobox.h"
#include "controls/dbmemo.h"
#include "controls/dbradiogroup.h"
#include "controls/lookuplist.h"
#include "data/cursor.h"
#include "tests/support/tempdb.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QListView>
#include <QRadioButton>
#include <QTest>

/// A list of many rows that remembers which rows were asked for.
class CountingModel : public QAbstractListModel {
public:
    // The counters are mutable because data is const. Only display-role requests are counted.
    int rows = 100000;
    mutable int highest = -1;
    mutable int asked = 0;
    int rowCount(const QModelIndex& = {}) const override { return rows; }
    QVariant data(const QModelIndex& i, int role) const override {
        if (role != Qt::DisplayRole)
            return {};
        ++asked;
        highest = std::max(highest, i.row());
        return QStringLiteral("Satır %1").arg(i.row());
    }
};

/// The card's data-aware memo, combo and radio group, and the look-up list, on a real ANA.db.
class TestCardControls : public QObject {
    Q_OBJECT
private slots:
    void memoStoresCrLfAndFollowsState();
    void radioGroupChangesOnlyWhileEditing();
    void comboWritesTheItemAsTheFieldsType();
    void lookupListReadsOnlyShownRows();
};

void TestCardControls::memoStoresCrLfAndFollowsState() {
    testsupport::TempDb t;
    data::Cursor c(t.db(), "Mustfirmadata");
    c.open();
    controls::DBMemo memo;
    memo.setDataSet(&c, "Adres");
    // Browsing makes the memo read-only; append opens it for input, and post closes it again.
    QVERIFY(memo.isReadOnly());
    c.append();
    QVERIFY(!memo.isReadOnly());
    memo.insertPlainText("Gül Sok.\nNo: 3");
    // The LF typed into the memo is stored as CRLF in the field, and it is shown again as LF.
    QCOMPARE(c.text("Adres"), QString("Gül Sok.\r\nNo: 3"));
    c.setValue("Isim", "Memo");
    c.post();
    QVERIFY(memo.isReadOnly());
    c.first();
    QVERIFY(c.locate("Isim", "Memo"));
    QCOMPARE(memo.toPlainText(), QString("Gül Sok.\nNo: 3"));
    // The field's own read-only flag holds even while the cursor edits.
    memo.setFieldReadOnly(true);
    c.edit();
    QVERIFY(memo.isReadOnly());  // the card's editing switch wins
    c.cancel();
}

void TestCardControls::radioGroupChangesOnlyWhileEditing() {
    testsupport::TempDb t;
    data::Cursor c(t.db(), "Mustfirmadata");
    c.open();
    c.append();
    c.setValue("Isim", "Radyo");
    c.setValue("KisiKurum", true);
    c.post();
    controls::DBRadioGroup g;
    g.setObjectName("G");
    // Captions and stored values pair by index: Kişi stores false and Kurum stores true, so a
    // KisiKurum of true selects index 1.
    g.setItems({"Kişi", "Kurum"}, {false, true}, 2);
    g.setDataSet(&c, "KisiKurum");
    QCOMPARE(g.itemIndex(), 1);
    g.show();
    auto buttons = g.findChildren<QRadioButton*>();
    QCOMPARE(buttons.size(), 2);
    QTest::mouseClick(buttons[0], Qt::LeftButton);  // browsing: nothing changes
    QCOMPARE(g.itemIndex(), 1);
    QCOMPARE(c.value("KisiKurum").toBool(), true);
    c.edit();
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    QCOMPARE(g.itemIndex(), 0);
    c.post();
    QCOMPARE(c.value("KisiKurum").toBool(), false);
    // On the appended row no item is selected, so the index is -1.
    c.append();  // a new card has no choice
    QCOMPARE(g.itemIndex(), -1);
    c.cancel();
}

void TestCardControls::comboWritesTheItemAsTheFieldsType() {
    testsupport::TempDb t;
    data::Cursor c(t.db(), "Mustfirmadata");
    c.open();
    controls::DBComboBox box;
    box.addItems({"", "1", "2", "3"});
    box.setDataSet(&c, "UygulanacakFiyat");
    c.append();
    c.setValue("Isim", "Fiyat");
    box.setCurrentIndex(2);
    // setCurrentIndex does not emit activated, so the signal is sent here by hand, as a user's
    // choice would send it.
    emit box.activated(2);
    // The item text "2" reaches the integer field as the int 2, not as a string.
    QCOMPARE(c.value("UygulanacakFiyat"), QVariant(2));
    c.post();
    QCOMPARE(box.currentText(), QString("2"));
    QVERIFY(box.isFieldReadOnly());  // browsing
}

void TestCardControls::lookupListReadsOnlyShownRows() {
    QWidget host;
    host.resize(300, 100);
    auto* list = new controls::LookupList(&host);
    list->setGeometry(270, 10, 21, 21);
    CountingModel m;
    list->setModel(&m);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // The current row is set just before the list opens, so the drop-down has to show row 70000.
    QObject::connect(list, &controls::LookupList::aboutToDropDown, [&] { list->setCurrentRow(70000); });
    list->dropDown();
    QTRY_VERIFY(list->isDroppedDown());
    QApplication::processEvents();
    QCOMPARE(list->displayedText(), QString("Satır 70000"));
    // Fewer than 500 data calls out of 100000 rows shows that only the visible rows were fetched.
    QVERIFY2(m.asked < 500, qPrintable(QString::number(m.asked)));  // not every row
    // Down moves to row 70001, and Return accepts it and closes the list.
    QTest::keyClick(list->listView(), Qt::Key_Down);
    QTest::keyClick(list->listView(), Qt::Key_Return);
    QVERIFY(!list->isDroppedDown());
    QCOMPARE(list->currentRow(), 70001);
}

QTEST_MAIN(TestCardControls)
#include "test_cardcontrols.moc"
