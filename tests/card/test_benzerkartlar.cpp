// "Benzer Kartlar" from the card window, driven from the keyboard: the look-alike pair listed
// (never the protected rows), fields chosen both ways, and what the data file holds after.
#include "card/benzerkartlar.h"
#include "card/doors.h"
#include "card/firmatan.h"
#include "data/cardextra.h"
#include "data/datamodule.h"
#include "data/sqlite.h"
#include "tests/support/keys.h"
#include "tests/support/scripted.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

// Each data row opens the card window on a fresh data folder and opens the look-alike dialog with
// Ctrl+Shift+B from the name field. It then merges one pair from the keyboard and reads back what
// was stored.
class TestBenzerKartlar : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void mergeChosenFieldByField_data();
    void mergeChosenFieldByField();

private:
    // Owns the temporary folder the data module writes into. cleanup resets it last, so the module
    // is deleted before its files go.
    std::unique_ptr<QTemporaryDir> dir_;
    // Holds scripted answers for message dialogs and records the texts those dialogs showed.
    std::unique_ptr<testsupport::ScriptedDialogs> dlg_;
    TDMKuvPro* dm_ = nullptr;
    TFirmaTan* w_ = nullptr;

    int addCard(const QVariantMap& values, const data::OtherValues& others);
    QString stored(int kod, const char* field);
};

// Each row gets a new folder and a new module. card::doors() is reset to a default Doors so an
// earlier row's settings do not carry into this one.
void TestBenzerKartlar::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    dlg_ = std::make_unique<testsupport::ScriptedDialogs>();
    dm_ = new TDMKuvPro(dir_->path());
    card::doors() = card::Doors();
}

void TestBenzerKartlar::cleanup() {
    // Order matters: the window goes before the module it reads, and the module goes before the
    // folder it writes into.
    delete w_;
    w_ = nullptr;
    delete dm_;
    dm_ = nullptr;
    dlg_.reset();
    dir_.reset();
}

// Appends and posts a card through the module's card cursor. It then stores the card's other
// values under the Kod it received and returns that Kod.
int TestBenzerKartlar::addCard(const QVariantMap& values, const data::OtherValues& others) {
    data::Cursor* t = dm_->MustFirmaTanTbl;
    if (!t->isOpen())
        t->open();
    t->append();
    for (auto it = values.begin(); it != values.end(); ++it) t->setValue(it.key(), it.value());
    t->post();
    const int kod = t->value("Kod").toInt();
    data::setOtherValues(dm_->Tizgen().connection(), kod, others);
    return kod;
}

// Queries the table directly instead of going through a cursor, so it sees what was actually
// written. A row that is missing gives "(yok)", which the checks use to recognise a deleted card.
QString TestBenzerKartlar::stored(int kod, const char* field) {
    data::Statement st = dm_->Tizgen().connection().prepare(
        QString("SELECT \"%1\" FROM Mustfirmadata WHERE Kod=?").arg(field));
    st.bind(1, kod);
    return st.step() ? st.text(0) : QStringLiteral("(yok)");
}

void TestBenzerKartlar::mergeChosenFieldByField_data() {
    QTest::addColumn<bool>("swap");  // the second card of the pair made the one that stays
    QTest::addColumn<QString>("firma");
    QTest::addColumn<QString>("meslek");
    QTest::addColumn<QString>("telefon");
    QTest::addColumn<QString>("istihbarat");
    QTest::addColumn<QStringList>("others");
    // Card a stays in this row. Firma is taken from b, Meslek is kept, and the notes are joined
    // with a's first. The expected others list holds both cards' other values, then b's differing
    // values set aside as FIELD entries, then b's phone as a TEL entry.
    QTest::newRow("the first card stays")
        << false << "Aksoy Giyim A.Ş." << "Mimar" << "0312 444 55 66"
        << "Salı günleri arayın.\r\nBorcu yok."
        << QStringList{"NICKNAME||Zeynep Hanım", "CELL||0533 222 11 00", "FIELD|Isim|ZEYNEP AKSOY",
                       "FIELD|Firma|Aksoy Tekstil", "FIELD|Meslek|Mühendis",
                       "TEL|İş Telefonu|+90 312 444 55 66"};
    // Card b stays in this row, and the same keystrokes now count from b. Firma therefore comes
    // from a, b's Meslek is kept, and b's note comes first. The set-aside FIELD and TEL entries
    // are a's values.
    QTest::newRow("the second card stays")
        << true << "Aksoy Tekstil" << "Mühendis" << "+90 312 444 55 66"
        << "Borcu yok.\r\nSalı günleri arayın."
        << QStringList{"CELL||0533 222 11 00", "NICKNAME||Zeynep Hanım", "FIELD|Isim|Zeynep Aksoy",
                       "FIELD|Firma|Aksoy Giyim A.Ş.", "FIELD|Meslek|Mimar",
                       "TEL|İş Telefonu|0312 444 55 66"};
}

void TestBenzerKartlar::mergeChosenFieldByField() {
    QFETCH(bool, swap);
    QFETCH(QString, firma);
    QFETCH(QString, meslek);
    QFETCH(QString, telefon);
    QFETCH(QString, istihbarat);
    QFETCH(QStringList, others);
    // a and b share MF, a name that differs only in case, and a phone number that differs only by
    // the +90 prefix.
    const int a = addCard({{"Isim", "Zeynep Aksoy"},
                           {"MF", "M"},
                           {"Firma", "Aksoy Tekstil"},
                           {"Meslek", "Mimar"},
                           {"Telefon", "0312 444 55 66"},
                           {"Istihbarat", "Salı günleri arayın."}},
                          {{"NICKNAME", "", "Zeynep Hanım"}});
    const int b = addCard({{"Isim", "ZEYNEP AKSOY"},
                           {"MF", "M"},
                           {"Firma", "Aksoy Giyim A.Ş."},
                           {"Meslek", "Mühendis"},
                           {"Telefon", "+90 312 444 55 66"},
                           {"EMail", "zeynep@aksoy.com.tr"},
                           {"Istihbarat", "Borcu yok."}},
                          {{"CELL", "", "0533 222 11 00"}});
    // a look-alike of the producer's card, and a stranger
    addCard({{"Isim", stored(TDMKuvPro::producerKod, "Isim")},
             {"MF", "M"},
             {"Telefon", stored(TDMKuvPro::producerKod, "Telefon")}},
            {});
    // Kemal Aksoy shares the phone but not the name, and the expected listing leaves this card
    // out.
    addCard({{"Isim", "Kemal Aksoy"}, {"Telefon", "0312 444 55 66"}}, {});
    const int kept = swap ? b : a, gone = swap ? a : b;
    // The UID is read before the merge so the test can check that the kept card keeps it.
    const QString keptUid = data::cardIdentity(dm_->Tizgen().connection(), kept).uid;

    w_ = new TFirmaTan;
    w_->show();
    QVERIFY(QTest::qWaitForWindowExposed(w_));
    QApplication::setActiveWindow(w_);
    QTRY_VERIFY(w_->isActiveWindow());

    // One Yes is queued to answer the confirmation asked before merging.
    dlg_->answers << dialogs::Yes;  // "... Emin misiniz?"
    bool driven = false;
    QStringList listed;
    int left = -1;
    // The dialog is modal, so these checks run from a zero timer that fires inside its event loop
    // once Ctrl+Shift+B has opened it. A failing QVERIFY here only returns from the lambda, so
    // driven tells the test body whether the lambda ran to the end.
    QTimer::singleShot(0, this, [&] {
        auto* d = qobject_cast<TBenzerKartlar*>(QApplication::activeModalWidget());
        if (!d)
            return;
        QTRY_VERIFY(d->isActiveWindow());
        auto* list = d->findChild<QTreeWidget*>("CiftlerLV");
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QStringList cols;
            for (int c = 0; c < list->columnCount(); ++c) cols << list->topLevelItem(i)->text(c);
            listed << cols.join('|');
        }
        auto* heading = d->findChild<QLabel*>("BaslikLbl");
        // Before any swap, the heading names card a as the card that stays.
        QVERIFY(heading->text().startsWith(QString("Zeynep Aksoy (Kod %1) kalır").arg(a)));
        if (swap) {
            // a button's letter clicks it a moment later, as a click is shown
            QTest::keyClick(d, Qt::Key_D, Qt::AltModifier);  // "Kalacak Kartı Değiştir"
            QTRY_VERIFY(heading->text().startsWith(QString("ZEYNEP AKSOY (Kod %1) kalır").arg(b)));
        }
        // tabTo brings focus to the combo by tabbing, and each Down press steps its choice. Per
        // the calls below, 0 presses keep the kept card's value, 1 takes the other card's value,
        // and 2 keeps both.
        auto choose = [&](const char* field, int downs) {
            auto* combo = d->findChild<QComboBox*>(QString("Secim_") + field);
            QVERIFY2(combo, field);
            QVERIFY(testsupport::tabTo(combo));
            for (int i = 0; i < downs; ++i) QTest::keyClick(combo, Qt::Key_Down);
        };
        // Tabbing starts from the pair list.
        list->setFocus();
        choose("Firma", 1);       // the other card's
        choose("Meslek", 0);      // the kept card's
        choose("Istihbarat", 2);  // both
        // Screenshots are saved only when TIZGEN_SCREENSHOTS names a folder.
        const QString shots = qEnvironmentVariable("TIZGEN_SCREENSHOTS");
        if (!shots.isEmpty())
            d->grab().save(shots + QString("/benzerkartlar%1.png").arg(swap ? "-degisik" : ""));
        // Alt+B is sent to whichever widget has focus. The merged pair then leaves the list, which
        // QTRY_COMPARE waits for.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::AltModifier);  // "Birleştir"
        QTRY_COMPARE(list->topLevelItemCount(), 0);
        left = list->topLevelItemCount();
        driven = true;
        // Escape closes the dialog, which lets the key click that opened it return.
        QTest::keyClick(d, Qt::Key_Escape);
    });
    // This call does not return until the modal dialog has closed.
    QTest::keyClick(w_->findChild<QLineEdit*>("IsimEDT"), Qt::Key_B,
                    Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(driven);
    QCOMPARE(listed, QStringList{QString("%1|Zeynep Aksoy|%2|ZEYNEP AKSOY").arg(a).arg(b)});
    QCOMPARE(left, 0);
    // The message shown must name the gone Kod and then the kept Kod.
    QVERIFY2(dlg_->texts_shown().join('\n').contains(QString("%1 kodlu kart %2 kodlu karta").arg(gone).arg(kept)),
             qPrintable(dlg_->texts_shown().join('\n')));

    // the kept card: its Kod and UID, the values chosen
    QCOMPARE(stored(gone, "Isim"), QStringLiteral("(yok)"));
    QCOMPARE(stored(kept, "Firma"), firma);
    QCOMPARE(stored(kept, "Meslek"), meslek);
    QCOMPARE(stored(kept, "Telefon"), telefon);
    QCOMPARE(stored(kept, "Istihbarat"), istihbarat);
    QCOMPARE(stored(kept, "EMail"), QStringLiteral("zeynep@aksoy.com.tr"));  // only one had it
    data::Connection& c = dm_->Tizgen().connection();
    QCOMPARE(data::cardIdentity(c, kept).uid, keptUid);
    // The removed card's identity entry is gone as well.
    QVERIFY(data::cardIdentity(c, gone).uid.isEmpty());
    QStringList kept0;
    // The kept card's other values are flattened as kind|label|value, in the order stored.
    for (const data::OtherValue& v : data::otherValues(c, kept)) kept0 << v.kind + '|' + v.label + '|' + v.value;
    QCOMPARE(kept0, others);
    QVERIFY(data::otherValues(c, gone).isEmpty());
    // the card window shows the card that stayed
    QTRY_COMPARE(w_->findChild<QLineEdit*>("IsimEDT")->text(), stored(kept, "Isim"));
}

QTEST_MAIN(TestBenzerKartlar)
#include "test_benzerkartlar.moc"
