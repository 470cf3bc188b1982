/*
 * TFirmaTan, the contact-card dialog, binds its fields to the contact cursor MustFirmaTanTbl,
 * shows one card at a time, and runs add, change and delete through the card::CardState states.
 * Every key passes eventFilter and keyPress, which ask card::keyFilter and act on its answer; Esc
 * and closing go through guard, which carries out card::guardSteps. Tag gives the mode (tens) and
 * the start action (units), and FormActivate reads them again at every show. Buttons that open
 * other windows call a door and then afterDoor, which reapplies the mode and puts a card back.
 * savedFilter_ and filterSaved_ keep the mode's filter while an add, change or print replaces it.
 */
#include "card/firmatan.h"
#include "card/othervaluespage.h"
#include "card/silinenkartlar.h"

#include "ui_firmatan.h"

#include "calc/calculator.h"
#include "card/benzerkartlar.h"
#include "card/cardlookup.h"
#include "card/printdoors.h"
#include "controls/dbgridmodel.h"
#include "controls/windowmodel.h"
#include "data/datamodule.h"
#include "data/seeds.h"
#include "dialogs/service.h"
#include "report/epostaayar.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>

// Points at the open card window; the destructor clears it only while it still points at that
// window.
TFirmaTan* FirmaTan = nullptr;

namespace {

const QString kGuardText = QString::fromUtf8(
    "Bilgilerinizi kaydetmediniz!!! Kaybedeceksiniz!!! Devam etmek istiyor musunuz?");
const QString kGuardCaption = QString::fromUtf8("Kaydetmeden çıkıyorsunuz!!!");

bool isFieldEdit(QObject* o) {
    return qobject_cast<controls::DBEdit*>(o) != nullptr;
}

}  // namespace

// The build order matters. buildLists needs the cursor_ that bindFields sets. The final
// applyStates needs the menu actions that buildMenu creates.
TFirmaTan::TFirmaTan(QWidget* parent) : QDialog(parent), ui(new Ui::TFirmaTan) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("FirmaTan"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // tab captions in red italics, as the card always had them; a lighter red on a dark
    // desktop theme; the tabs as high as the radio group that stands beside them
    const bool darkTheme = palette().color(QPalette::Window).lightness() < 128;
    ui->TabbedNotebook1->tabBar()->setStyleSheet(
        QStringLiteral("QTabBar::tab { color: %1; font-style: italic; padding: 5px 12px; }")
            .arg(darkTheme ? QStringLiteral("#ff8080") : QStringLiteral("#c01818")));
    // Kategor is a floating list that only openCategoryList shows. Its rows are filled in
    // categories() order, so closeCategoryList can use a row number as an index into that list.
    ui->Kategor->hide();
    for (const card::Category& c : card::categories()) ui->Kategor->addItem(c.text);
    // "Kişi" stores false and "Kurum" stores true in KisiKurum. CardRefresh turns the notebook to
    // page 1 - itemIndex, so a person's card opens on page 1 and an institution's on page 0.
    ui->DBRadioGroup1->setItems({QString::fromUtf8("Kişi"), QString::fromUtf8("Kurum")},
                                {false, true}, 2);
    layOut();
    // The price choices for UygulanacakFiyat: an empty item, then 1 to 3.
    ui->DBComboBox2->addItems(
        {QString(), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    // "Ekrandaki" is checked at the start, so doorContext reports print scope 0 until the user
    // chooses otherwise.
    ui->RadioGroup1_0->setChecked(true);
    // Kayitalt is the "Kayıt" face that stands in Ekle's place. applyStates shows one face or the
    // other, and both are wired to EkleClick.
    ui->Kayitalt->hide();
    ui->Kayitalt->setFocusPolicy(Qt::NoFocus);
    ui->BitBtn6->setFocusPolicy(Qt::NoFocus);
    ui->BitBtn6->setToolTip(
        QString::fromUtf8("Yazdırılan belgenin nasıl yazdırılacağını ayarlamak içindir."));
    ui->DBEdit6->setToolTip(QString::fromUtf8(
        "Yazdır düğmesinin kullandığı baskı formu: rehber ve kart formları ya da adres "
        "etiketleri için Etiket Formu. Yandaki listeden seçilir; Form düğmesi onu düzenler."));
    ui->Ucret->setAlignment(Qt::AlignRight);
    ui->iskonto->setAlignment(Qt::AlignRight);

    // pictures beside the words, for those who see them
    QStyle* st = style();
    ui->Ekle->setIcon(st->standardIcon(QStyle::SP_FileDialogNewFolder));
    ui->Kayitalt->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
    ui->Degis->setIcon(st->standardIcon(QStyle::SP_FileDialogDetailedView));
    ui->Cikart->setIcon(st->standardIcon(QStyle::SP_TrashIcon));
    ui->Yazdir->setIcon(st->standardIcon(QStyle::SP_FileIcon));
    ui->BitBtn6->setIcon(st->standardIcon(QStyle::SP_FileDialogListView));
    ui->BitBtn2->setIcon(st->standardIcon(QStyle::SP_FileDialogContentsView));
    ui->BitBtn1->setIcon(st->standardIcon(QStyle::SP_DriveNetIcon));
    ui->NavPrior->setToolTip(QString::fromUtf8("Önceki kart"));
    ui->NavNext->setToolTip(QString::fromUtf8("Sonraki kart"));
    ui->NavPrior->setAccessibleName(QString::fromUtf8("Önceki"));
    ui->NavNext->setAccessibleName(QString::fromUtf8("Sonraki"));
    for (QPushButton* b : {ui->Ekle, ui->Kayitalt, ui->Degis, ui->Cikart, ui->Yazdir, ui->BitBtn6,
                           ui->BitBtn1, ui->BitBtn2})
        b->setAccessibleName(b->text());
    ui->IsimLCB->setAccessibleName(QString::fromUtf8("İsim listesi"));
    ui->FirmaLCB->setAccessibleName(QString::fromUtf8("Firma listesi"));
    ui->HitapLC->setAccessibleName(QString::fromUtf8("Hitap listesi"));
    ui->MakamLC->setAccessibleName(QString::fromUtf8("Makam listesi"));
    ui->MeslekLC->setAccessibleName(QString::fromUtf8("Meslek listesi"));
    ui->TekSec->setAccessibleName(QString::fromUtf8("Form listesi"));
    ui->Kategor->setAccessibleName(QString::fromUtf8("Kategoriler"));
    ui->DBRadioGroup1->setAccessibleName(QString::fromUtf8("Kişi veya Kurum"));
    ui->RadioGroup1->setAccessibleName(QString::fromUtf8("Yazılacak olanlar"));
    ui->MV->setAccessibleName(QString::fromUtf8("Ücret dönemi"));
    ui->CheckBox1->setAccessibleName(QString::fromUtf8("İthalatçı"));

    // every field takes its caption (the buddy label) as its accessible name
    for (QLabel* l : findChildren<QLabel*>())
        if (QWidget* b = l->buddy(); b && b->accessibleName().isEmpty())
            b->setAccessibleName(l->text().simplified());

    // Before this, accessible names are set by hand, and buddy labels name only the fields still
    // left without a name.
    bindFields();
    buildLists();
    buildMenu();
    setTabOrders();
    calc::addCalculatorShortcut(this);

    connect(ui->Ekle, &QPushButton::clicked, this, &TFirmaTan::EkleClick);
    connect(ui->Kayitalt, &QPushButton::clicked, this, &TFirmaTan::EkleClick);
    connect(ui->Degis, &QPushButton::clicked, this, &TFirmaTan::DegisClick);
    connect(ui->Cikart, &QPushButton::clicked, this, &TFirmaTan::CikartClick);
    connect(ui->Yazdir, &QPushButton::clicked, this, &TFirmaTan::YazdirClick);
    connect(ui->BitBtn6, &QPushButton::clicked, this, &TFirmaTan::BitBtn6Click);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFirmaTan::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TFirmaTan::BitBtn2Click);
    // another program wrote to the file: the buttons follow the new card count (the fields
    // and lists follow their data sets by themselves)
    if (DMKuvPro)
        connect(DMKuvPro->outsideChanges, &data::OutsideChanges::refreshed, this, [this] {
            // Only while browsing and outside a print. A refresh during an add or change would
            // otherwise replace the editing table of buttons; during a print it would undo what
            // the print door set.
            if (state_ == card::CardState::Browse && !printFlag_)
                ButtonRule(true);
        });
    // Both arrows go through navigate, which asks the guard's question first when a card is being
    // edited.
    connect(ui->NavPrior, &QToolButton::clicked, this, [this] { navigate(-1); });
    connect(ui->NavNext, &QToolButton::clicked, this, [this] { navigate(1); });
    connect(ui->CheckBox1, &QCheckBox::clicked, this, &TFirmaTan::CheckBox1Click);
    // Any of the three choice lists writes to Ay through AyChange, which always packs all three
    // positions together.
    for (QComboBox* c : {ui->Ay, ui->MV, ui->SC})
        connect(c, &QComboBox::activated, this, &TFirmaTan::AyChange);

    // the window sees every key before its controls
    installEventFilter(this);
    // Only children that exist at this point are filtered. The other-values page made in
    // bindFields is one of them.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &TFirmaTan::focusChanged);
    // Every field starts in the unfocused colour; focusChanged swaps colours as the focus moves.
    for (QWidget* f : fields_) setFocusColour(f, false);
    // false builds the first table as if there were no cards, before FormActivate has opened the
    // cursor.
    applyStates(false);
}

TFirmaTan::~TFirmaTan() {
    // the base class hides the window after this body has run, which moves the focus: by then
    // this window must no longer hear of it
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // Both cursor hooks capture this window and must not run after it is gone. bindFields
    // registers them together, so checking one id covers both.
    if (cursor_ && othersPostId_ >= 0) {
        cursor_->off(othersPostId_);
        cursor_->off(othersCancelId_);
    }
    if (FirmaTan == this)
        FirmaTan = nullptr;
    delete ui;
}

void TFirmaTan::bindFields() {
    // Without a data module nothing is bound, and handlers that test cursor_ first do nothing.
    if (!DMKuvPro)
        return;
    cursor_ = DMKuvPro->MustFirmaTanTbl;
    data::DataSource* s = DMKuvPro->MustFirmaTanS;
    // Each control is paired with its column. fields_ is used only to ask whether a widget is one
    // of them (focus colour, lastField_) and to switch DB controls to read-only.
    const std::pair<controls::DBEdit*, const char*> edits[] = {
        {ui->IsimEDT, "Isim"},
        {ui->FirmaEDT, "Firma"},
        {ui->MakamEDT, "Kariyer"},
        {ui->Semt, "Semt"},
        {ui->PKod, "PostaKodu"},
        {ui->ilce, "Ilce"},
        {ui->Ili, "Ili"},
        {ui->MeslekEDT, "Meslek"},
        {ui->Fax, "Fax"},
        {ui->DBEdit1, "Genel"},
        {ui->VergiDa, "VergiD"},
        {ui->VergiN, "VergiNo"},
        {ui->iskonto, "Iskonto"},
        {ui->Ucret, "Ucret"},
        {ui->GT, "Baslama"},
        {ui->CT, "Bitis"},
        {ui->HitapEDT, "Hitap"},
        {ui->EvSemt, "EvSemt"},
        {ui->EvPostaK, "EvPostaKodu"},
        {ui->EvIlce, "EvIlce"},
        {ui->EvIli, "EvIl"},
        {ui->Referans, "Tanitan"},
        {ui->EMail, "EMail"},
        {ui->DY, "DogumYeri"},
        {ui->DT, "DogumT"},
        {ui->Baba, "BabaAdi"},
        {ui->Anne, "AnneKizlikSoyadi"},
        {ui->EN, "EhliyetNo"},
        {ui->ET, "EhliyetTarih"},
        {ui->EY, "EhliyetYer"},
        {ui->NN, "NufusNo"},
        {ui->NT, "NufusTarih"},
        {ui->NY, "NufusYer"},
        {ui->PN, "PasaportNo"},
        {ui->PT, "PasaportTarih"},
        {ui->PY, "PasaportYer"},
        {ui->HC, "HüviyetCinsi"},
        {ui->HN, "HüviyetNumarasi"},
        {ui->Cocuk, "Cocuklari"},
        {ui->Es, "Esi"},
        {ui->DBEdit2, "MF"},
    };
    for (const auto& [e, f] : edits) {
        e->setDataSource(s, QString::fromUtf8(f));
        fields_ << e;
    }
    const std::pair<controls::DBMemo*, const char*> memos[] = {{ui->AdresMem, "Adres"},
                                                               {ui->TelMem, "Telefon"},
                                                               {ui->EvAdr, "EvAdres"},
                                                               {ui->EvTel, "EvTelefon"},
                                                               {ui->Istihbaratlar, "Istihbarat"}};
    for (const auto& [m, f] : memos) {
        m->setDataSource(s, QString::fromUtf8(f));
        fields_ << m;
    }
    ui->DBComboBox2->setDataSource(s, QStringLiteral("UygulanacakFiyat"));
    ui->DBRadioGroup1->setDataSource(s, QStringLiteral("KisiKurum"));
    // DBEdit6 shows TizgenSec from the settings table. It is made read-only here and skipped by
    // applyStates, so it stays read-only in every state; TekSec changes it.
    ui->DBEdit6->setDataSource(DMKuvPro->AyarS, QStringLiteral("TizgenSec"));
    ui->DBEdit6->setFieldReadOnly(true);
    // The choice lists and the check box join fields_ so that they get the focus colour and can
    // become lastField_. applyStates enables the three choice lists by itself.
    fields_ << ui->DBComboBox2 << ui->Ay << ui->MV << ui->SC << ui->CheckBox1;

    // Record, view and state changes all redraw the parts that no field binds. The refreshing_
    // flag in CardRefresh stops one change from re-entering through another signal.
    connect(cursor_, &data::DataSet::recordChanged, this, &TFirmaTan::CardRefresh);
    connect(cursor_, &data::DataSet::viewChanged, this, &TFirmaTan::CardRefresh);
    connect(cursor_, &data::DataSet::stateChanged, this, &TFirmaTan::CardRefresh);

    // the fourth page: the card's other values, written with the card when changed
    others_ = new card::OtherValuesPage(ui->TabbedNotebook1);
    ui->TabbedNotebook1->addTab(others_, QString::fromUtf8("Diğer Bilgiler"));
    // The other values live apart from the card's row, so they are written only after the row is
    // posted, under the Kod read from the saved row. If writing them fails, the error is shown but
    // the card stays saved. othersKod_ = -1 makes the next showOtherValues read them back from the
    // database.
    othersPostId_ = cursor_->on(data::Event::AfterPost, [this](data::DataSet&) {
        if (!others_->isModified())
            return;
        const qint64 kod = cursor_->value(QStringLiteral("Kod")).toLongLong();
        try {
            data::setOtherValues(cursor_->database().connection(), kod, others_->values());
        } catch (const std::exception& ex) {
            dialogs::showException(ex);
        }
        othersKod_ = -1;
        showOtherValues();
    });
    // a change given up shows the card's values as they are stored
    othersCancelId_ = cursor_->on(data::Event::AfterCancel, [this](data::DataSet&) {
        // -1 matches no Kod, so showOtherValues reloads the stored values.
        othersKod_ = -1;
        showOtherValues();
    });
    // These are connected after CardRefresh's connections, so on each change the unbound fields
    // are redrawn first and the page second.
    connect(cursor_, &data::DataSet::recordChanged, this, &TFirmaTan::showOtherValues);
    connect(cursor_, &data::DataSet::stateChanged, this, &TFirmaTan::showOtherValues);
}

void TFirmaTan::showOtherValues() {
    // othersKod_ names the card whose values the page holds: 0 for an empty new card, -1 when a
    // reload is due. Example: card 12 is shown and Değiş starts an edit; the page becomes editable
    // and is not reloaded. After the post, the hook sets -1, and values for 12 are read anew.
    if (!others_ || !cursor_)
        return;
    others_->setEditable(cursor_->isEditing());
    if (cursor_->state() == data::State::Insert) {
        // On an insert the page is emptied once. Later signals during the same insert find
        // othersKod_ 0 and leave the user's typing alone.
        if (othersKod_ != 0) {
            others_->load({});
            othersKod_ = 0;
        }
        return;
    }
    if (cursor_->isEditing())
        return;  // the user's changes stay on the page until the card is saved or given up
    // A closed or empty cursor counts as Kod 0, which loads an empty set without a database read.
    const qint64 kod = cursor_->isOpen() && !cursor_->isEmpty()
                           ? cursor_->value(QStringLiteral("Kod")).toLongLong()
                           : 0;
    if (kod == othersKod_)
        return;
    try {
        others_->load(kod ? data::otherValues(cursor_->database().connection(), kod) : data::OtherValues());
    } catch (const std::exception& ex) {
        dialogs::showException(ex);
    }
    // othersKod_ takes kod even when loading failed, so the same card is not read again at every
    // signal.
    othersKod_ = kod;
}

void TFirmaTan::buildLists() {
    if (!DMKuvPro)
        return;
    data::Database& db = DMKuvPro->Tizgen();
    auto makeQuery = [&](const char* name, const QString& sql) {
        // Each query is a child of the window and reads the Tizgen database.
        auto* q = new data::Query(db, this);
        q->setObjectName(QString::fromUtf8(name));
        q->setSql(sql);
        // Opening a pick query opens the contact cursor first, if it is not open yet.
        q->on(data::Event::BeforeOpen, [this](data::DataSet&) {
            if (!cursor_->isOpen())
                cursor_->open();
        });
        return q;
    };
    // an empty value and a NULL one are one empty item
    HitapQ = makeQuery("HitapQ", card::distinctValuesSql(QStringLiteral("Hitap")));
    MakamQ = makeQuery("MakamQ", card::distinctValuesSql(QStringLiteral("Kariyer")));
    MeslekQ = makeQuery("MeslekQ", card::distinctValuesSql(QStringLiteral("Meslek")));
    // firmaisimleriQ is a cursor of its own over Mustfirmadata, in firm-name order and limited to
    // cards with a firm. Moving along the firm list moves this cursor, not the shown card.
    firmaisimleriQ = new data::Cursor(db, QStringLiteral("Mustfirmadata"), this);
    firmaisimleriQ->setObjectName(QStringLiteral("firmaisimleriQ"));
    firmaisimleriQ->setIndexName(QStringLiteral("IndFirma"));
    firmaisimleriQ->setFilter(QStringLiteral("Firma<>''"));

    // A one-column model over a data set, used for the three pick lists and the form list.
    auto model = [this](data::DataSet* set, const QString& column) {
        auto* m = new controls::DataSetModel(this);
        m->setDataSet(set);
        controls::Column c;
        c.fieldName = column;
        m->setColumns({c});
        return m;
    };
    // the name list holds the cards around the shown one, read by the name index
    isimModel_ = new controls::WindowModel(this);
    isimModel_->setCursor(cursor_, QStringLiteral("Isim"));
    // the firm list holds the firms around the one it is dropped down at, read by the index
    firmaModel_ = new controls::WindowModel(this);
    firmaModel_->setCursor(firmaisimleriQ, QStringLiteral("Firma"));
    hitapModel_ = model(HitapQ, QStringLiteral("Hitap"));
    makamModel_ = model(MakamQ, QStringLiteral("kariyer"));
    meslekModel_ = model(MeslekQ, QStringLiteral("Meslek"));
    formModel_ = model(DMKuvPro->FormT, QStringLiteral("Isim"));

    // The number is each list's drop-down width in pixels before the extra 60; the name list, for
    // example, drops down 207 + 60 = 267 pixels wide.
    const std::tuple<controls::LookupList*, QAbstractItemModel*, int> lists[] = {
        {ui->IsimLCB, isimModel_, 207},    {ui->FirmaLCB, firmaModel_, 156},
        {ui->HitapLC, hitapModel_, 158},   {ui->MakamLC, makamModel_, 159},
        {ui->MeslekLC, meslekModel_, 153}, {ui->TekSec, formModel_, 130}};
    for (const auto& [list, m, width] : lists) {
        list->setModel(m);
        // wider than the original: today's fonts need the room
        list->setDropDownWidth(width + 60);
    }
    // The name list: dropping it down finds the typed name, each highlighted row moves the contact
    // cursor there (showListed), and closing it redraws the card.
    connect(ui->IsimLCB, &controls::LookupList::aboutToDropDown, this, &TFirmaTan::IsimLCBDropDown);
    connect(ui->IsimLCB, &controls::LookupList::highlighted, this,
            [this](int row) { showListed(isimModel_, row); });
    connect(ui->IsimLCB, &controls::LookupList::closedUp, this, [this] { ShowCard(); });
    connect(ui->FirmaLCB, &controls::LookupList::aboutToDropDown, this,
            &TFirmaTan::FirmaLCBDropDown);
    connect(ui->FirmaLCB, &controls::LookupList::highlighted, this,
            [this](int row) { showListed(firmaModel_, row); });
    // Highlights move the contact cursor as for the name list. FirmaLCBCloseUp reports a chosen
    // firm that the window's view does not hold.
    connect(ui->FirmaLCB, &controls::LookupList::closedUp, this, &TFirmaTan::FirmaLCBCloseUp);
    const std::tuple<controls::LookupList*, data::Query*, QString, QWidget*> picks[] = {
        {ui->HitapLC, HitapQ, QStringLiteral("Hitap"), ui->HitapEDT},
        {ui->MakamLC, MakamQ, QStringLiteral("Kariyer"), ui->MakamEDT},
        {ui->MeslekLC, MeslekQ, QStringLiteral("Meslek"), ui->MeslekEDT}};
    // The three pick lists share one pair of handlers, told apart by the query, field and edit
    // that each lambda captures by value.
    for (const auto& [list, q, field, edit] : picks) {
        connect(list, &controls::LookupList::aboutToDropDown, this,
                [=] { pickDropDown(list, q, field, edit); });
        connect(list, &controls::LookupList::closedUp, this,
                [=](int, bool chosen) { pickCloseUp(list, field, edit, chosen); });
    }
    // card::TekSecDropDown gives the form name the list starts on, and card::TekSecCloseUp takes
    // the chosen name.
    connect(ui->TekSec, &controls::LookupList::aboutToDropDown, this, &TFirmaTan::TekSecDropDown);
    connect(ui->TekSec, &controls::LookupList::closedUp, this,
            [this](int, bool chosen) { TekSecCloseUp(chosen); });
}

void TFirmaTan::buildMenu() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Makes one menu action with its name, text and shortcut, and connects run when it is given.
    // active decides whether the window itself holds the shortcut.
    auto item = [this](const char* name, const char* text, QKeySequence key, bool active,
                       std::function<void()> run) {
        auto* a = PopupMenu1->addAction(QString::fromUtf8(text));
        a->setObjectName(QString::fromUtf8(name));
        a->setShortcut(key);
        // the menu never pops up, so its items are never seen; a hidden QAction would be
        // disabled with its shortcut. An item carries its shortcut only when the window holds it.
        if (active) {
            a->setShortcutContext(Qt::WindowShortcut);
            addAction(a);
        }
        if (run)
            connect(a, &QAction::triggered, this, std::move(run));
        return a;
    };
    // keyPress maps these same Ctrl keys to the actions by hand, and eventFilter claims them first
    // so that the fields' own Ctrl+C and Ctrl+A never run.
    Ekle1 =
        item("Ekle1", "Ekle", QKeySequence(Qt::CTRL | Qt::Key_E), true, [this] { EkleClick(); });
    Dei1 =
        item("Dei1", "Değiş", QKeySequence(Qt::CTRL | Qt::Key_D), true, [this] { DegisClick(); });
    kart1 = item("kart1", "Çıkart", QKeySequence(Qt::CTRL | Qt::Key_C), true,
                 [this] { CikartClick(); });
    Yazdr1 = item("Yazdr1", "Yazdır", QKeySequence(Qt::CTRL | Qt::Key_Y), true, nullptr);
    // Ctrl+A belongs to "Ayar" and "Çevir"; the first in menu order, "Ayar", runs it
    Ayar1 =
        item("Ayar1", "Ayar", QKeySequence(Qt::CTRL | Qt::Key_A), true, [this] { BitBtn6Click(); });
    Ara1 = item("Ara1", "Çevir", QKeySequence(Qt::CTRL | Qt::Key_A), false,
                [this] { BitBtn1Click(); });
    Bul1 =
        item("Bul1", "Bul", QKeySequence(Qt::CTRL | Qt::Key_B), true, [this] { BitBtn2Click(); });
    Esitle1 = item("Esitle1", "Eşitle", QKeySequence(Qt::CTRL | Qt::Key_S), true,
                   [this] { EsitleClick(false); });
    EsitlemeAyar1 = item("EsitlemeAyar1", "Eşitleme Ayarları",
                         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), true,
                         [this] { EsitleClick(true); });
    BenzerKartlar1 = item("BenzerKartlar1", "Benzer Kartlar",
                          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B), true,
                          [this] { BenzerKartlarClick(); });
    SilinenKartlar1 = item("SilinenKartlar1", "Silinen Kartlar",
                           QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), true,
                           [this] { SilinenKartlarClick(); });
    GeriAl1 = item("GeriAl1", "Son Silineni Geri Getir", QKeySequence(Qt::CTRL | Qt::Key_Z), true,
                   [this] { GeriAlClick(); });
    // a right click on the window offers the sync, the mail settings, the trash and the
    // look-alike cards
    EPostaAyar1 = item("EPostaAyar1", "E-posta Ayarları...", QKeySequence(), false,
                       [this] { report::TEPostaAyar::edit(this); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is built anew at each right click from the actions' current enabled states, which
    // applyStates keeps. An item not available in the present state is left out, while the e-mail
    // settings are always offered.
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // the sync's items where the program has the sync
        QList<QAction*> items;
        for (QAction* a : {Esitle1, EsitlemeAyar1})
            if (a->isEnabled())
                items << a;
        items << EPostaAyar1;
        for (QAction* a : {SilinenKartlar1, BenzerKartlar1})
            if (a->isEnabled())
                items << a;
        QMenu::exec(items, mapToGlobal(at), nullptr, this);
    });
}

void TFirmaTan::setTabOrders() {
    // The chain runs through the main fields, the person page, the identity page, then the
    // category, the form, the print scope and the buttons. The radio group's buttons are taken
    // from its children, because the group itself is no tab stop.
    QList<QWidget*> order = {ui->IsimEDT, ui->FirmaEDT};
    for (QAbstractButton* b : ui->DBRadioGroup1->findChildren<QAbstractButton*>()) order << b;
    order << ui->MakamEDT << ui->AdresMem << ui->Semt << ui->PKod << ui->ilce << ui->Ili
          << ui->MeslekEDT << ui->TelMem << ui->Fax << ui->DBEdit1 << ui->VergiDa << ui->VergiN
          << ui->iskonto << ui->CheckBox1 << ui->DBComboBox2 << ui->Ucret << ui->GT << ui->CT
          << ui->MV;
    order << ui->HitapEDT << ui->EvAdr << ui->EvSemt << ui->EvPostaK << ui->EvIlce << ui->EvIli
          << ui->Referans << ui->EvTel << ui->EMail << ui->Istihbaratlar << ui->Ay;
    order << ui->DY << ui->DT << ui->Baba << ui->Anne << ui->EN << ui->ET << ui->EY << ui->NN
          << ui->NT << ui->NY << ui->PN << ui->PT << ui->PY << ui->HC << ui->HN << ui->Cocuk
          << ui->Es << ui->SC;
    order << ui->DBEdit2 << ui->Kategor << ui->DBEdit6 << ui->RadioGroup1_0 << ui->RadioGroup1_1
          << ui->RadioGroup1_2 << ui->Ekle << ui->Degis << ui->Cikart << ui->Yazdir << ui->BitBtn1
          << ui->BitBtn2 << ui->NavPrior << ui->NavNext;
    // setTabOrder links each pair in turn, so the chain follows the list exactly.
    for (int i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
    // Kept for turnPage, which gives the focus to the first stop of this list that lies on the new
    // page.
    tabOrder_ = order;
    // Tab never stops on the notebook or its tab bar; Ctrl+Tab and Ctrl+Page Down in keyPress turn
    // the pages instead.
    ui->TabbedNotebook1->setFocusPolicy(Qt::NoFocus);
    ui->TabbedNotebook1->tabBar()->setFocusPolicy(Qt::NoFocus);
    // DBEdit6 is read-only but still takes the focus, so Tab can reach the print form's name.
    ui->DBEdit6->setFocusPolicy(Qt::StrongFocus);
}

// The index wraps around. With 4 pages, going back from 0 gives (0 - 1 + 4) % 4 = 3. Adding count
// keeps the left side of % from going negative.
void TFirmaTan::turnPage(int by) {
    QTabWidget* nb = ui->TabbedNotebook1;
    nb->setCurrentIndex((nb->currentIndex() + by + nb->count()) % nb->count());
    // The first stop in tab order that lies on the new page and is visible, enabled and reachable
    // by Tab gets the focus, so fields of hidden panels are passed over.
    for (QWidget* w : tabOrder_)
        if (nb->currentWidget()->isAncestorOf(w) && w->isVisible() && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    // a page of its own making (the other values): its first control that takes the focus
    for (QWidget* w : nb->currentWidget()->findChildren<QWidget*>())
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
}

// ---------------------------------------------------------------- activation and display

void TFirmaTan::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A show from the window system (restoring a minimised window) is spontaneous and skips
    // FormActivate, so the card and the state stay as they were.
    if (!e->spontaneous())
        FormActivate();
}

// Runs at each show the program asks for and after every door. Tag 23, for example, gives mode 2
// and start action 3.
void TFirmaTan::FormActivate() {
    if (!DMKuvPro)
        return;
    try {
        if (!firmaisimleriQ->isOpen())
            firmaisimleriQ->open();
        if (!DMKuvPro->FormT->isOpen())
            DMKuvPro->FormT->open();
        mode_ = Tag / 10;
        startAction_ = Tag % 10;
        // During a print it stops once the lists are open, leaving the contact cursor's filter as
        // the print door set it.
        if (printFlag_)
            return;
        // The card to show again: a Kod given through setShowKod wins once, otherwise the card
        // shown now, and 0 when the cursor is still closed.
        const int keepKod = showKod_ > 0 ? showKod_ : (cursor_->isOpen() ? shownKod() : 0);
        showKod_ = 0;
        if (!cursor_->isOpen())
            cursor_->open();
        // The cursor reads by the name index IndIsim; it is set only when a different index is in
        // use.
        if (cursor_->indexName() != QLatin1String("IndIsim"))
            cursor_->setIndexName(QStringLiteral("IndIsim"));
        ui->Bevel50->hide();
        const QString caption = card::modeCaption(mode_);
        // An unknown mode has no caption and leaves the title, the filter and Bevel50 as they
        // were. Bevel50 is shown only in mode 0.
        if (!caption.isEmpty()) {
            setWindowTitle(caption);
            const QString filter = card::modeFilter(mode_);
            if (cursor_->filter() != filter)
                cursor_->setFilter(filter);
            if (mode_ == 0)
                ui->Bevel50->show();
        }
        // A new filter may move the cursor, so the kept card is found again; that works only when
        // it is in the new view.
        if (keepKod > 0)
            locateKod(keepKod);
        // The "İthalatçı" box works only for firms (mode 2), and CheckBox1Click checks the same.
        ui->CheckBox1->setEnabled(mode_ == 2);
        ShowCard();
        state_ = card::CardState::Browse;
        applyStates();
        data::Cursor* ayar = DMKuvPro->AyarTbl;
        if (!ayar->isOpen())
            ayar->open();
        // Moves the settings cursor to its Default row unless it already stands there, so DBEdit6
        // shows the print form in use.
        if (!ayar->value(QStringLiteral("Default")).toBool())
            ayar->locate(QStringLiteral("Default"), true);
        // Start action 1 opens a change, and 2 or 3 an add. ButtonRule then runs with whether the
        // view has any cards.
        if (startAction_ == 1)
            DegisClick();
        else if (startAction_ == 2 || startAction_ == 3)
            EkleClick();
        ButtonRule(!cursor_->isEmpty());
    } catch (const std::exception& ex) {
        dialogs::showException(ex);
    }
}

int TFirmaTan::shownKod() const {
    if (!cursor_ || !cursor_->isOpen())
        return 0;
    return cursor_->value(QStringLiteral("Kod")).toInt();
}

bool TFirmaTan::locateKod(int kod) {
    // A Kod of 0 or below means "no card": the cursor does not move and false comes back, so
    // callers such as afterDoor fall back to another card.
    if (kod <= 0)
        return false;
    return cursor_->locate(QStringLiteral("Kod"), kod);
}

void TFirmaTan::ShowCard() {
    // The panel is chosen only for a real card (Kod above 0); the focus always goes back to the
    // name field.
    if (cursor_ && shownKod() > 0)
        showPanel();
    ui->IsimEDT->setFocus(Qt::OtherFocusReason);
}

void TFirmaTan::showPanel() {
    // At most one panel shows: MF "I" shows FirmaPaneli, and "A" hides all three.
    const card::Panel p = card::panelFor(cursor_->text(QStringLiteral("MF")));
    ui->FirmaPaneli->setVisible(p == card::Panel::Firma);
    ui->MusteriPaneli->setVisible(p == card::Panel::Musteri);
    ui->PersonelPaneli->setVisible(p == card::Panel::Personel);
}

// Draws what no field binds: the three choice lists from Ay, the İthalatçı box from MF, the page
// and the panel, and the caption of MakamEDT.
void TFirmaTan::CardRefresh() {
    if (!cursor_ || refreshing_ || !cursor_->isOpen())
        return;
    refreshing_ = true;
    const QVariant ay = cursor_->value(QStringLiteral("Ay"));
    // A NULL Ay counts as 0, so all three lists show their empty item.
    const card::AyChoices c = card::unpackAy(ay.isNull() ? 0 : ay.toInt());
    {
        // Every signal of the three lists is held back while the lists are set from the card.
        const QSignalBlocker b1(ui->Ay), b2(ui->MV), b3(ui->SC);
        ui->Ay->setCurrentIndex(c.gender);
        ui->MV->setCurrentIndex(c.period);
        ui->SC->setCurrentIndex(c.insurance);
    }
    ui->CheckBox1->setChecked(cursor_->text(QStringLiteral("MF")) == QLatin1String("I"));
    // Only while browsing does the page follow the card's Kişi/Kurum: Kişi (item 0) shows page 1
    // and Kurum (item 1) shows page 0. During an edit the page the user chose stays.
    if (cursor_->state() == data::State::Browse) {
        const int sel = ui->DBRadioGroup1->itemIndex();
        if (sel >= 0)
            ui->TabbedNotebook1->setCurrentIndex(1 - sel);
        // the panel follows the card also when the navigator moves it
        if (shownKod() > 0)
            showPanel();
    }
    // The caption above MakamEDT reads "Kan Gr." when Donem holds text, and "Makam" otherwise.
    ui->LblMakamEDT->setText(cursor_->text(QStringLiteral("Donem")).isEmpty()
                                 ? QStringLiteral("Makam")
                                 : QStringLiteral("Kan Gr."));
    refreshing_ = false;
}

void TFirmaTan::AyChange() {
    // Outside an edit, a choice is undone by drawing the lists again from the stored Ay.
    if (!cursor_->isEditing()) {
        CardRefresh();
        return;
    }
    card::AyChoices c;
    // std::max turns -1 (nothing chosen) into the empty item. Erkek, Haftalık and an empty
    // insurance pack to 2 + 30 + 100 = 132.
    c.gender = std::max(0, ui->Ay->currentIndex());
    c.period = std::max(0, ui->MV->currentIndex());
    c.insurance = std::max(0, ui->SC->currentIndex());
    try {
        cursor_->setValue(QStringLiteral("Ay"), card::packAy(c));
    } catch (const std::exception& ex) {
        dialogs::showException(ex);
    }
}

void TFirmaTan::applyStates(bool v) {
    // With v false the table is built as for an empty view. Beyond the table, a button whose door
    // is not set stays disabled, and each menu action copies its button. keyPress checks an
    // action's enabled state before it triggers it.
    const bool has = v && cursor_ && cursor_->isOpen() && !cursor_->isEmpty();
    const card::ControlStates s = card::controlStates(state_, has);
    ui->Ekle->setEnabled(s.ekle);
    ui->Kayitalt->setEnabled(s.ekle);
    // the one place reads "Kayıt" while a new card is entered, "Ekle" otherwise
    const bool kayitWasFocused = ui->Kayitalt->hasFocus() || ui->Ekle->hasFocus();
    ui->Kayitalt->setVisible(s.kayitFront);
    ui->Ekle->setVisible(!s.kayitFront);
    if (kayitWasFocused)
        (s.kayitFront ? static_cast<QWidget*>(ui->Kayitalt) : ui->Ekle)->setFocus();
    ui->Degis->setEnabled(s.degis);
    ui->Cikart->setEnabled(s.cikart);
    const card::Doors& d = card::doors();
    ui->Yazdir->setEnabled(s.yazdir && bool(d.print));
    ui->IsimLCB->setVisible(s.navLists);
    ui->FirmaLCB->setVisible(s.navLists);
    ui->HitapLC->setVisible(s.pickLists);
    ui->MakamLC->setVisible(s.pickLists);
    ui->MeslekLC->setVisible(s.pickLists);
    for (QWidget* f : fields_) {
        // These three keep their read-only state; this loop never changes it.
        if (f == ui->HitapEDT || f == ui->MakamEDT || f == ui->DBEdit6)
            continue;
        if (auto* e = qobject_cast<controls::DBEdit*>(f))
            e->setFieldReadOnly(!s.fieldsEditable);
        else if (auto* m = qobject_cast<controls::DBMemo*>(f))
            m->setFieldReadOnly(!s.fieldsEditable);
        else if (auto* c = qobject_cast<controls::DBComboBox*>(f))
            c->setFieldReadOnly(!s.fieldsEditable);
    }
    ui->Ay->setEnabled(s.choicesEnabled);
    ui->MV->setEnabled(s.choicesEnabled);
    ui->SC->setEnabled(s.choicesEnabled);
    ui->BitBtn1->setEnabled(bool(d.dial));
    ui->BitBtn2->setEnabled(bool(d.search));
    ui->BitBtn6->setEnabled(bool(d.form));
    // The form list works only once FormT is open.
    ui->TekSec->setEnabled(DMKuvPro && DMKuvPro->FormT->isOpen());
    setAcceptDrops(bool(d.dropFiles));
    Ekle1->setEnabled(ui->Ekle->isEnabled());
    Dei1->setEnabled(ui->Degis->isEnabled());
    kart1->setEnabled(ui->Cikart->isEnabled());
    Yazdr1->setEnabled(ui->Yazdir->isEnabled());
    Ayar1->setEnabled(ui->BitBtn6->isEnabled());
    Ara1->setEnabled(ui->BitBtn1->isEnabled());
    Bul1->setEnabled(ui->BitBtn2->isEnabled());
    // a sync changes cards under the window: only while none is being edited
    Esitle1->setEnabled(bool(d.sync) && state_ == card::CardState::Browse);
    // a card comes back while none is being typed (Ctrl+Z in a field undoes the typing)
    SilinenKartlar1->setEnabled(state_ == card::CardState::Browse && cursor_);
    GeriAl1->setEnabled(state_ == card::CardState::Browse && cursor_);
    EsitlemeAyar1->setEnabled(bool(d.syncSettings));
    // a merge changes and deletes cards under the window, as a sync does
    BenzerKartlar1->setEnabled(state_ == card::CardState::Browse);
}

// ---------------------------------------------------------------- add, change, delete

void TFirmaTan::openPickQueries() {
    // The pick lists step through their field's index from one value to the next; they are
    // read when a list drops down, so starting an add or a change costs nothing.
}

void TFirmaTan::reopenQueries() {
    // closed now, read again when next dropped down: a value just saved is offered at once
    for (data::Query* q : {MakamQ, HitapQ, MeslekQ}) q->close();
    // the firm list reads its rows when it is next shown
    firmaisimleriQ->close();
    firmaisimleriQ->open();
}

void TFirmaTan::restoreFilter() {
    // Only when an add, change or print has saved a filter, and only when it differs, so an
    // unchanged filter is not set again.
    if (filterSaved_ && cursor_->filter() != savedFilter_)
        cursor_->setFilter(savedFilter_);
}

void TFirmaTan::EkleClick() {
    // Ekle both starts and ends an add. In Browse it starts a new card; in Adding it saves the
    // card or drops it; in Changing it only puts the focus on the name field.
    if (!cursor_)
        return;
    try {
        openPickQueries();
        ui->IsimEDT->setFocus(Qt::OtherFocusReason);
        if (state_ == card::CardState::Changing)
            return;
        if (state_ == card::CardState::Browse) {
            kodBeforeAdd_ = shownKod();
            savedFilter_ = cursor_->filter();
            filterSaved_ = true;
            // The page in view is noted before the append and set back after it, so the new card
            // opens on the page the user was looking at.
            const int page = ui->TabbedNotebook1->currentIndex();
            // the new card is visible whatever its category
            cursor_->setFilter(QString());
            cursor_->append();
            ui->TabbedNotebook1->setCurrentIndex(page);
            state_ = card::CardState::Adding;
            applyStates();
            ui->IsimEDT->setFocus(Qt::OtherFocusReason);
            // Start action 2 begins the card with the İthalatçı box ticked, sets MF through
            // CheckBox1Click without a post (the window is already adding), and shows page 0.
            if (startAction_ == 2) {
                ui->CheckBox1->setChecked(true);
                CheckBox1Click();
                ui->TabbedNotebook1->setCurrentIndex(0);
            }
            // the page shown proposes person or institution; the user may choose otherwise
            cursor_->setValue(QStringLiteral("KisiKurum"),
                              ui->TabbedNotebook1->currentIndex() != 1);
            return;
        }
        // saving the new card, or dropping it when it has no name
        const bool named = !cursor_->text(QStringLiteral("Isim")).trimmed().isEmpty() ||
                           !ui->IsimEDT->text().trimmed().isEmpty();
        if (named) {
            if (cursor_->state() == data::State::Browse)
                cursor_->edit();
            // An empty MF gets the mode's default category: mode 3 gives "P", and modes 0 and 1
            // give "M".
            if (cursor_->text(QStringLiteral("MF")).isEmpty()) {
                const QString mf = card::defaultCategory(mode_, startAction_);
                if (!mf.isEmpty())
                    cursor_->setValue(QStringLiteral("MF"), mf);
            }
            // what the "Kişi"/"Kurum" choice shows is saved; the page only where none is shown
            if (cursor_->value(QStringLiteral("KisiKurum")).isNull())
                cursor_->setValue(QStringLiteral("KisiKurum"),
                                  ui->TabbedNotebook1->currentIndex() != 1);
            try {
                cursor_->post();
            } catch (const data::Abort&) {
                return;  // refused with a message: the new card stays to be corrected
            }
            // The Kod is read before the filter comes back, because restoring it may move the
            // cursor.
            const int kod = shownKod();
            state_ = card::CardState::Browse;
            applyStates();
            reopenQueries();
            // A window opened with a start action closes as accepted once the card is saved,
            // without returning to its own view.
            if (startAction_ > 0) {
                done(QDialog::Accepted);
                return;
            }
            restoreFilter();
            locateKod(kod);
            ButtonRule(true);
            ShowCard();
        } else {
            // A card without a name is removed before anything is written. The mode's filter and
            // the card shown before the add come back.
            cursor_->remove();
            state_ = card::CardState::Browse;
            restoreFilter();
            locateKod(kodBeforeAdd_);
            ButtonRule(true);
            reopenQueries();
        }
    } catch (const std::exception& ex) {
        dialogs::showException(ex);
    }
}

void TFirmaTan::DegisClick() {
    // Değiş both starts and saves a change: Browse begins an edit with the filter saved, and
    // Changing posts it. The focus first returns to the last field the user was in, so the change
    // goes on where it stopped.
    if (!cursor_)
        return;
    try {
        openPickQueries();
        if (lastField_ && lastField_->isVisible() && lastField_->isEnabled())
            lastField_->setFocus(Qt::OtherFocusReason);
        if (state_ == card::CardState::Adding)
            return;
        if (state_ == card::CardState::Browse) {
            // With no card there is nothing to change, and the state stays Browse.
            if (cursor_->isEmpty())
                return;
            savedFilter_ = cursor_->filter();
            filterSaved_ = true;
            cursor_->edit();
            state_ = card::CardState::Changing;
            applyStates();
            return;
        }
        try {
            cursor_->post();
        } catch (const data::Abort&) {
            // refused (the producer's card, a bad value): the change stays pending, the
            // window stays in the changing state and Esc cancels it
            return;
        }
        // After the post the card is located again by Kod, which keeps it shown if the post moved
        // the cursor.
        const int kod = shownKod();
        state_ = card::CardState::Browse;
        reopenQueries();
        locateKod(kod);
        ButtonRule(true);
    } catch (const std::exception& ex) {
        dialogs::showException(ex);
    }
}

void TFirmaTan::CikartClick() {
    // Refused outright for the producer's card and for reserved categories, each with its own
    // message, before the Yes/No question, whose default answer is No.
    if (!cursor_ || state_ != card::CardState::Browse || cursor_->isEmpty())
        return;
    const QString caption = QString::fromUtf8("Silinemeyen Cari Hesap");
    if (shownKod() == TDMKuvPro::producerKod) {
        dialogs::service().message(
            {caption,
             QString::fromUtf8(
                 "Bu programın üreticisini silmek istediniz. Program doğru çalışmayabilir."),
             dialogs::Icon::None, dialogs::Ok, dialogs::Ok});
        return;
    }
    const QString mf = cursor_->text(QStringLiteral("MF"));
    if (data::isReservedCategory(mf, data::Reserved::Needed)) {
        dialogs::service().message(
            {caption,
             QString::fromUtf8("Bu programa lâzım olan hesapları silemezsiniz. Program doğru "
                               "çalışmayabilir."),
             dialogs::Icon::None, dialogs::Ok, dialogs::Ok});
        return;
    }
    const dialogs::Button b = dialogs::service().message(
        {QStringLiteral("UYARI"), QString::fromUtf8("Silinecek, Emin misiniz?"),
         dialogs::Icon::Warning, dialogs::Yes | dialogs::No, dialogs::No});
    if (b != dialogs::Yes)
        return;
    try {
        cursor_->remove();
        reopenQueries();
    } catch (const data::Abort&) {
    } catch (const std::exception& ex) {
        dialogs::showException(ex);
    }
    // The buttons and the card are redrawn after every attempt, whether or not the delete went
    // through.
    ButtonRule(!cursor_->isEmpty());
    ShowCard();
}

bool TFirmaTan::anyListDropped() const {
    // Only the five look-up lists count; the form list and the category list do not.
    for (controls::LookupList* l :
         {ui->IsimLCB, ui->FirmaLCB, ui->HitapLC, ui->MakamLC, ui->MeslekLC})
        if (l->isDroppedDown())
            return true;
    return false;
}

bool TFirmaTan::guard(bool closing, bool escOnList) {
    // Asks the question when card::guardAsks says so, then carries out the steps in order.
    // Example: Esc while adding, answered Yes, runs DropNewCard, EndEditing, ButtonRule,
    // EkleToFront, ResetTag, and RestoreFilter when a filter was saved. Returns false only for
    // KeepOpen, which tells closeEvent to abandon the close.
    card::GuardInput in;
    // escOnList counts the key as one for a list even when no list reports itself dropped.
    in.listDropped = escOnList || anyListDropped();
    in.state = state_;
    in.closing = closing;
    in.filterSaved = filterSaved_;
    if (card::guardAsks(in)) {
        const dialogs::Button b =
            dialogs::service().message({kGuardCaption, kGuardText, dialogs::Icon::Warning,
                                        dialogs::Yes | dialogs::No, dialogs::No});
        in.answerYes = b == dialogs::Yes;
    }
    bool keepOpen = false;
    bool close = false;
    try {
        for (card::GuardStep step : card::guardSteps(in)) {
            switch (step) {
                case card::GuardStep::HandBackKey:
                    for (controls::LookupList* l :
                         {ui->IsimLCB, ui->FirmaLCB, ui->HitapLC, ui->MakamLC, ui->MeslekLC})
                        if (l->isDroppedDown())
                            l->closeUp(false);
                    break;
                case card::GuardStep::DropNewCard:
                    // Removed only while the cursor is still inserting; once it has left the
                    // insert there is nothing to drop.
                    if (cursor_->state() == data::State::Insert)
                        cursor_->remove();
                    break;
                case card::GuardStep::CancelChange:
                    cursor_->cancel();
                    break;
                case card::GuardStep::EndEditing:
                    state_ = card::CardState::Browse;
                    break;
                case card::GuardStep::ButtonRule:
                    ButtonRule(true);
                    break;
                case card::GuardStep::CloseWindow:
                    close = true;
                    break;
                case card::GuardStep::KeepOpen:
                    keepOpen = true;
                    break;
                case card::GuardStep::EkleToFront:
                    applyStates();
                    break;
                case card::GuardStep::ResetTag:
                    // Clearing Tag makes the next FormActivate read mode 0 and no start action.
                    Tag = 0;
                    startAction_ = 0;
                    break;
                case card::GuardStep::RestoreFilter:
                    if (cursor_->filter() != savedFilter_) {
                        // After an add, the card to show is the one from before the add, because
                        // the new card is gone; after a change it is the current card.
                        const int kod =
                            in.state == card::CardState::Adding ? kodBeforeAdd_ : shownKod();
                        restoreFilter();
                        locateKod(kod);
                    }
                    break;
            }
        }
    } catch (const std::exception& ex) {
        dialogs::showException(ex);
    }
    // An edit given up may have moved the cursor through the restored filter, so the buttons and
    // the card are drawn again.
    if (in.state != card::CardState::Browse && in.answerYes) {
        ButtonRule(true);
        ShowCard();
    }
    // The window closes through QDialog::done, which does not call the overridden reject, so the
    // guard does not run a second time.
    if (close) {
        printFlag_ = false;
        QDialog::done(QDialog::Rejected);
    }
    return !keepOpen;
}

void TFirmaTan::reject() {
    // QDialog's own path for Esc: the window closes only when guard finds it browsing.
    guard(false);
}

void TFirmaTan::closeEvent(QCloseEvent* e) {
    // With closing set, "Yes" gives up the edit and lets the close go on, and "No" keeps the
    // window open. A browsing window closes at once.
    if (!guard(true)) {
        e->ignore();
        return;
    }
    printFlag_ = false;
    e->accept();
    QDialog::done(QDialog::Rejected);
}

/// Asks the guard's question before the card is left during an add or a change; true when the
/// window is (now) browsing.
bool TFirmaTan::leaveEditing() {
    // While browsing there is nothing to give up, and the caller may go on.
    if (state_ == card::CardState::Browse)
        return true;
    card::GuardInput in;
    in.state = state_;
    in.filterSaved = filterSaved_;
    const dialogs::Button b =
        dialogs::service().message({kGuardCaption, kGuardText, dialogs::Icon::Warning,
                                    dialogs::Yes | dialogs::No, dialogs::No});
    if (b != dialogs::Yes)
        return false;
    // An add drops its new card and brings back the mode's filter and the earlier card. A change
    // is cancelled, and the filter it saved stays in place until the guard restores it.
    try {
        if (state_ == card::CardState::Adding) {
            if (cursor_->state() == data::State::Insert)
                cursor_->remove();
            state_ = card::CardState::Browse;
            restoreFilter();
            locateKod(kodBeforeAdd_);
        } else {
            cursor_->cancel();
            state_ = card::CardState::Browse;
        }
    } catch (const std::exception& ex) {
        dialogs::showException(ex);
    }
    ButtonRule(true);
    return true;
}

void TFirmaTan::navigate(int by) {
    // The card is left only when leaveEditing agrees. moveBy then steps one card in the cursor's
    // name order.
    if (!cursor_ || !leaveEditing())
        return;
    try {
        cursor_->moveBy(by);
    } catch (const std::exception& ex) {
        dialogs::showException(ex);
    }
}

void TFirmaTan::CheckBox1Click() {
    // In mode 2 the box writes MF directly: ticked gives "I", unticked gives "F". While browsing
    // this is its own edit and post; during an add or change the value waits for the save. Outside
    // mode 2, or with no cards, the box is only redrawn from the card.
    if (mode_ != 2 || !cursor_ || cursor_->isEmpty()) {
        CardRefresh();
        return;
    }
    // read before the edit starts: the card refresh sets the box from the stored category
    const bool ticked = ui->CheckBox1->isChecked();
    try {
        if (cursor_->state() == data::State::Browse)
            cursor_->edit();
        cursor_->setValue(QStringLiteral("MF"), ticked ? QStringLiteral("I") : QStringLiteral("F"));
        if (state_ == card::CardState::Browse)
            cursor_->post();
    } catch (const data::Abort&) {
        // A refused value cancels the cursor's edit, and the card keeps the category it had.
        cursor_->cancel();
    } catch (const std::exception& ex) {
        dialogs::showException(ex);
    }
}

// ---------------------------------------------------------------- category choice

void TFirmaTan::openCategoryList() {
    // Only during an add or change. A second call while the list is open closes it without a
    // choice.
    if (state_ == card::CardState::Browse)
        return;
    if (ui->Kategor->isVisible()) {
        ui->Kategor->hide();
        return;
    }
    const QString mf = cursor_->text(QStringLiteral("MF"));
    const auto& cats = card::categories();
    // Row 0 is the default, so an MF that matches no code (an empty one, for instance) opens the
    // list on the first category.
    int row = 0;
    for (size_t i = 0; i < cats.size(); ++i)
        if (cats[i].code == mf)
            row = int(i);
    ui->Kategor->setCurrentRow(row);
    placeCategoryList();
    ui->Kategor->show();
    ui->Kategor->raise();
    ui->Kategor->setFocus(Qt::OtherFocusReason);
}

void TFirmaTan::closeCategoryList() {
    ui->Kategor->hide();
    const int row = ui->Kategor->currentRow();
    // A row becomes MF only while the cursor is editing. The row number indexes categories()
    // directly, because Kategor was filled in that order.
    if (cursor_->isEditing() && row >= 0 && row < int(card::categories().size())) {
        try {
            cursor_->setValue(QStringLiteral("MF"), card::categories()[size_t(row)].code);
        } catch (const std::exception& ex) {
            dialogs::showException(ex);
        }
        ui->DBEdit2->setFocus(Qt::OtherFocusReason);
    }
}

// ---------------------------------------------------------------- look-up lists

void TFirmaTan::IsimLCBDropDown() {
    const QString t = ui->IsimEDT->text();
    try {
        // card::prefixCandidates gives the Kods of cards whose name begins with the typed text,
        // and the first one in the view is shown. When none is in the view, the cursor's own
        // locate on Isim is tried.
        bool found = false;
        // the index answers at once; only when it cannot decide is the view looked through
        for (qint64 id :
             card::prefixCandidates(DMKuvPro->Tizgen().connection(), QStringLiteral("Isim"), t))
            if ((found = locateKod(int(id))))
                break;
        if (!found && !t.isEmpty())
            cursor_->locate(QStringLiteral("Isim"), t, {true, true});
    } catch (const std::exception& ex) {
        dialogs::showException(ex);
    }
    // isimModel_ holds the cards around the cursor's row, so the list is centred on the card just
    // found.
    ui->IsimLCB->setCurrentRow(isimModel_->centre());
}

void TFirmaTan::FirmaLCBDropDown() {
    const QString t = ui->FirmaEDT->text();
    // The same search as for names, but on firmaisimleriQ, so the shown card does not move until a
    // firm is highlighted.
    try {
        if (!firmaisimleriQ->isOpen())
            firmaisimleriQ->open();
        bool found = false;
        for (qint64 id :
             card::prefixCandidates(DMKuvPro->Tizgen().connection(), QStringLiteral("Firma"), t))
            if ((found = firmaisimleriQ->locate(QStringLiteral("Kod"), int(id))))
                break;
        if (!found && !t.isEmpty())
            found = firmaisimleriQ->locate(QStringLiteral("Firma"), t, {true, true});
        // the list holds the firms around the one found (or the one it last stood on)
        ui->FirmaLCB->setCurrentRow(firmaModel_->centre());
    } catch (const std::exception& ex) {
        dialogs::showException(ex);
    }
}

void TFirmaTan::showListed(controls::WindowModel* list, int row) {
    // Highlighting moves the shown card only while browsing. A Kod outside the view leaves the
    // card where it is.
    if (cursor_->state() != data::State::Browse)
        return;
    const QVector<QVariant> rec = list->record(row);
    const int k = list->cursor()->fieldIndex(QStringLiteral("Kod"));
    if (!rec.isEmpty())
        locateKod(rec[k].toInt());
}

void TFirmaTan::FirmaLCBCloseUp(int row, bool chosen) {
    // A chosen firm outside the window's view (a bank's card, "B", while in mode 2, for example)
    // brings the message for its category; a category not listed gives an empty message. The first
    // page and the firm field follow in every case.
    if (chosen && row >= 0) {
        const QVector<QVariant> rec = firmaModel_->record(row);
        if (!rec.isEmpty()) {
            const int kod = rec[firmaisimleriQ->fieldIndex(QStringLiteral("Kod"))].toInt();
            const QString mf = rec[firmaisimleriQ->fieldIndex(QStringLiteral("MF"))].toString();
            if (locateKod(kod)) {
                ShowCard();
            } else {
                dialogs::service().message({card::firmCaption(mode_),
                                            card::firmMessage(mf, data::Producer::phone()),
                                            dialogs::Icon::None, dialogs::Ok, dialogs::Ok});
            }
        }
    }
    ui->TabbedNotebook1->setCurrentIndex(0);
    ui->FirmaEDT->setFocus(Qt::OtherFocusReason);
}

void TFirmaTan::pickDropDown(controls::LookupList* list, data::Query* q, const QString& field,
                             QWidget* edit) {
    // The distinct-values query opens at its first drop-down. recNo counts from 1, so the list row
    // is recNo - 1. When the text is not found, the list keeps its earlier row.
    try {
        if (!q->isOpen())
            q->open();
        const QString t = static_cast<controls::DBEdit*>(edit)->text();
        if (q->locate(field, t, {true, true}))
            list->setCurrentRow(q->recNo() - 1);
    } catch (const std::exception& ex) {
        dialogs::showException(ex);
    }
}

void TFirmaTan::pickCloseUp(controls::LookupList* list, const QString& field, QWidget* edit,
                            bool chosen) {
    // closed without a choice (Esc, a click elsewhere): what was typed stays; the row the list
    // stood on may be the one of an earlier drop-down that the typed text did not find
    if (chosen && cursor_->isEditing() && list->currentRow() >= 0) {
        try {
            cursor_->setValue(field, list->displayedText());
        } catch (const std::exception& ex) {
            dialogs::showException(ex);
        }
    }
    // MeslekEDT gets the focus back only while page 0 is shown; the other two edits always get it
    // back.
    if (edit != ui->MeslekEDT || ui->TabbedNotebook1->currentIndex() == 0)
        edit->setFocus(Qt::OtherFocusReason);
}

void TFirmaTan::TekSecDropDown() {
    try {
        // FormT stands on the form name card::TekSecDropDown gives, and the list opens on that row
        // (recNo - 1).
        data::Cursor* f = DMKuvPro->FormT;
        if (f->locate(QStringLiteral("Isim"), card::TekSecDropDown()))
            ui->TekSec->setCurrentRow(f->recNo() - 1);
    } catch (const std::exception& ex) {
        dialogs::showException(ex);
    }
}

void TFirmaTan::TekSecCloseUp(bool chosen) {
    if (!chosen || ui->TekSec->currentRow() < 0)
        return;
    card::TekSecCloseUp(ui->TekSec->displayedText());
}

// ---------------------------------------------------------------- doors to other windows

card::DoorContext TFirmaTan::doorContext() const {
    // Print scope: "Kategoriden" gives 1, "Hepsi" gives 2, and anything else gives 0. mode is the
    // one read at the last FormActivate.
    card::DoorContext c;
    c.window = const_cast<TFirmaTan*>(this);
    c.mode = mode_;
    c.caption = windowTitle();
    c.kod = shownKod();
    c.mf = cursor_ ? cursor_->text(QStringLiteral("MF")) : QString();
    c.printScope = ui->RadioGroup1_1->isChecked() ? 1 : ui->RadioGroup1_2->isChecked() ? 2 : 0;
    return c;
}

void TFirmaTan::afterDoor(int kodToShow) {
    // FormActivate brings back the mode's filter and index after the door, keeping the shown card.
    // The door's Kod is shown when the view holds it, and otherwise the card from before; a Kod of
    // 0 never locates, so it always falls back.
    const int keep = shownKod();
    FormActivate();
    if (!locateKod(kodToShow))
        locateKod(keep);
    ShowCard();
}

void TFirmaTan::BitBtn1Click() {
    // Every door button has the same shape: nothing happens when its door is not set or the user
    // keeps the edit; the door runs with its errors shown; afterDoor then puts the view back.
    if (!card::doors().dial || !leaveEditing())
        return;
    try {
        card::doors().dial(doorContext());
    } catch (const std::exception& ex) {
        dialogs::showException(ex);
    }
    afterDoor(0);
}

void TFirmaTan::EsitleClick(bool settings) {
    // settings picks the sync settings door, and otherwise the sync itself.
    const auto& door = settings ? card::doors().syncSettings : card::doors().sync;
    if (!door || !leaveEditing())
        return;
    try {
        door(doorContext());
    } catch (const std::exception& ex) {
        dialogs::showException(ex);
    }
    afterDoor(0);
}

void TFirmaTan::BenzerKartlarClick() {
    if (!DMKuvPro || !leaveEditing())
        return;
    int kept = 0;
    {
        TBenzerKartlar w(*DMKuvPro, this);
        w.exec();
        kept = w.keptKod();
    }
    if (kept) {
        // the merged cards are read anew; the card that stayed is shown with its other values
        othersKod_ = -1;
        try {
            cursor_->refresh();
        } catch (const std::exception& ex) {
            dialogs::showException(ex);
        }
        reopenQueries();
    }
    afterDoor(kept);
}

void TFirmaTan::SilinenKartlarClick() {
    if (!cursor_ || state_ != card::CardState::Browse)
        return;
    card::TSilinenKartlar w(cursor_->database(), this);
    // Only Accepted means that a card came back.
    if (w.exec() != QDialog::Accepted)
        return;
    showRestored(w.restored().kod, w.restored().note);
}

void TFirmaTan::GeriAlClick() {
    if (!cursor_ || state_ != card::CardState::Browse)
        return;
    try {
        const qint64 kod = data::lastTrashedKod(cursor_->database().connection());
        // A Kod of 0 means the trash holds no card.
        if (!kod) {
            dialogs::inform(QStringLiteral("Silinen Kartlar"),
                            QString::fromUtf8("Geri getirilecek silinmiş kart yok."));
            return;
        }
        const data::Restored r = data::restoreCard(cursor_->database(), kod);
        showRestored(r.kod, r.note);
    } catch (const std::exception& ex) {
        dialogs::showException(ex);
    }
}

void TFirmaTan::showRestored(qint64 kod, const QString& note) {
    try {
        // The refresh reads the restored row. If the window's filter does not show it, the user is
        // told its Kod.
        cursor_->refresh();
        reopenQueries();
        const bool shown = locateKod(int(kod));
        ButtonRule(true);
        ShowCard();
        if (!note.isEmpty())
            dialogs::inform(QStringLiteral("Silinen Kartlar"), note);
        if (!shown)
            dialogs::inform(QStringLiteral("Silinen Kartlar"),
                            QString::fromUtf8("Kart (kod %1) geri getirildi; bu pencerenin "
                                              "gösterdiği kartlardan değil.")
                                .arg(kod));
    } catch (const std::exception& ex) {
        dialogs::showException(ex);
    }
}

void TFirmaTan::BitBtn2Click() {
    if (!card::doors().search || !leaveEditing())
        return;
    int kod = 0;
    try {
        kod = card::doors().search(doorContext());
    } catch (const std::exception& ex) {
        dialogs::showException(ex);
    }
    afterDoor(kod);
}

void TFirmaTan::BitBtn6Click() {
    if (!card::doors().form || !leaveEditing())
        return;
    try {
        card::doors().form(doorContext());
    } catch (const std::exception& ex) {
        dialogs::showException(ex);
    }
    afterDoor(0);
}

void TFirmaTan::YazdirClick() {
    if (!card::doors().print || !leaveEditing())
        return;
    const int kod = shownKod();
    // The filter is saved before the door, which may change the contact cursor's filter. While
    // printFlag_ is set, FormActivate stops early and the outside-change handler leaves the
    // buttons alone. Afterwards the filter comes back, the rows are read again and the card from
    // before the print is located.
    savedFilter_ = cursor_->filter();
    filterSaved_ = true;
    printFlag_ = true;
    try {
        card::doors().print(doorContext());
    } catch (const std::exception& ex) {
        dialogs::showException(ex);
    }
    try {
        restoreFilter();
        cursor_->refresh();
        locateKod(kod);
    } catch (const std::exception& ex) {
        dialogs::showException(ex);
    }
    ButtonRule(true);
    ShowCard();
}

void TFirmaTan::dragEnterEvent(QDragEnterEvent* e) {
    // A drag is accepted only while browsing, with a dropFiles door and URLs in the data.
    if (card::doors().dropFiles && e->mimeData()->hasUrls() && state_ == card::CardState::Browse)
        e->acceptProposedAction();
}

void TFirmaTan::dropEvent(QDropEvent* e) {
    if (!card::doors().dropFiles || state_ != card::CardState::Browse)
        return;
    QStringList paths;
    // Only local files are passed on; other URLs are left out.
    for (const QUrl& u : e->mimeData()->urls())
        if (u.isLocalFile())
            paths << u.toLocalFile();
    takeFiles(paths);
}

void TFirmaTan::openFiles(const QStringList& paths) {
    if (!card::doors().dropFiles || paths.isEmpty())
        return;
    // During an add or change the user is told to finish first, instead of the files being ignored
    // as a drop would be.
    if (state_ != card::CardState::Browse) {
        dialogs::warn(QString::fromUtf8("Kişileri ekle"),
                      QString::fromUtf8("Bir kart yazılıyor; önce kaydedin ya da vazgeçin, sonra "
                                        "dosyayı yeniden açın."));
        return;
    }
    takeFiles(paths);
}

void TFirmaTan::takeFiles(const QStringList& paths) {
    int kod = 0;
    try {
        kod = card::doors().dropFiles(doorContext(), paths);
    } catch (const std::exception& ex) {
        dialogs::showException(ex);
    }
    // The lists are opened again so that names from the new cards appear, and afterDoor shows the
    // first new card.
    reopenQueries();
    afterDoor(kod);
}

void TFirmaTan::installShowCardDoor() {
    // The label window (itself opened from the card window) opens a second card window above
    // it on the chosen card; the first one stays where it was.
    card::doors().showCard = [](QWidget* parent, int kod) {
        // The second window lives on the stack and exec blocks until it closes. Tag 0 opens it in
        // mode 0, and FormActivate uses the Kod from setShowKod once.
        TFirmaTan w(parent);
        w.Tag = 0;
        w.setShowKod(kod);
        w.exec();
    };
}

// ---------------------------------------------------------------- layout

namespace {

// Keeps a list button in the right end of its field, as high as the field; the field's text
// stops before it. With a sample, the field stays wide enough for it in the field's font.
class ButtonInField : public QObject {
public:
    ButtonInField(QLineEdit* field, QWidget* button, QString sample = QString())
        : QObject(field), button_(button), sample_(std::move(sample)) {
        // The right margin of 22 pixels (kWidth + 1) keeps the text from running under the button.
        // The filter object is the field's child, so it goes with the field.
        field->setTextMargins(0, 0, kWidth + 1, 0);
        field->installEventFilter(this);
        place(field);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* field = static_cast<QWidget*>(o);
        if (e->type() == QEvent::Resize)
            place(field);
        else if (!sample_.isEmpty() && (e->type() == QEvent::Polish || e->type() == QEvent::FontChange))
            field->setMinimumWidth(field->fontMetrics().horizontalAdvance(sample_) + kWidth + 12);
        // Always false, so the field still handles every event itself.
        return false;
    }

private:
    static constexpr int kWidth = 21;
    void place(const QWidget* field) {
        // The button covers the field's right end at full height: a field 150 pixels wide gets the
        // button at x 129, 21 wide.
        button_->setGeometry(field->width() - kWidth, 0, kWidth, field->height());
    }
    QWidget* button_;
    QString sample_;
};

}  // namespace

void TFirmaTan::layOut() {
    // the radio group stands beside the page tabs, no higher than they are: a thin frame
    // around its buttons
    ui->DBRadioGroup1->setStyleSheet(QStringLiteral(
        "controls--DBRadioGroup { border: 1px solid palette(mid); margin: 0; padding: 0; }"));
    if (QLayout* l = ui->DBRadioGroup1->layout())
        l->setContentsMargins(6, 0, 6, 0);
    // The radio group moves into the notebook's top-right corner, beside the page tabs.
    ui->TabbedNotebook1->setCornerWidget(ui->DBRadioGroup1, Qt::TopRightCorner);
    const std::pair<QLineEdit*, QWidget*> lists[] = {
        {ui->IsimEDT, ui->IsimLCB},   {ui->FirmaEDT, ui->FirmaLCB}, {ui->MakamEDT, ui->MakamLC},
        {ui->MeslekEDT, ui->MeslekLC}, {ui->HitapEDT, ui->HitapLC}};
    // Each ButtonInField is owned by its field, so no pointer to it is kept.
    for (const auto& [field, button] : lists) new ButtonInField(field, button);
    // the print form's name is read whole
    new ButtonInField(ui->DBEdit6, ui->TekSec, QString::fromUtf8("Tizgen Formu"));
    // a hidden category panel or category field keeps its place: nothing moves when a card
    // of another category is shown
    for (QWidget* w : {static_cast<QWidget*>(ui->FirmaPaneli), static_cast<QWidget*>(ui->MusteriPaneli),
                       static_cast<QWidget*>(ui->PersonelPaneli), static_cast<QWidget*>(ui->Bevel50)}) {
        QSizePolicy p = w->sizePolicy();
        p.setRetainSizeWhenHidden(true);
        w->setSizePolicy(p);
    }
}

void TFirmaTan::placeCategoryList() {
    QListWidget* l = ui->Kategor;
    // The list is at least 130 wide and 146 high, and sized for at most 8 rows. With 7 rows of 18
    // pixels and a frame of 2, 128 is below the minimum, so 146 is used. Above Bevel50 at top 300,
    // the list stands at y = 300 - 12 - 146 = 142, and never above 0.
    const int frame = 2 * l->frameWidth();
    const int w = std::max(130, l->sizeHintForColumn(0) + frame +
                                    l->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4);
    const int h = std::max(146, std::min(l->count(), 8) * l->sizeHintForRow(0) + frame);
    // it drops upwards from the category field, over the page
    const QRect field = ui->Bevel50->geometry();
    l->setGeometry(field.left() + 4, std::max(0, field.top() - 12 - h), w, h);
}

namespace card {
void installDoors() {
    // Only the card-showing door is set here; the shell sets the other doors.
    TFirmaTan::installShowCardDoor();
}
}  // namespace card

// ---------------------------------------------------------------- keys and focus

void TFirmaTan::setFocusColour(QWidget* w, bool focused) {
    // The focused colour is two parts base to one part highlight: a white base and highlight
    // (0,120,215) give (170,210,241). An unfocused field takes the Button colour, and the text
    // colour is always the application's.
    QPalette p = w->palette();
    const QPalette app = QApplication::palette(w);
    QColor base;
    if (focused) {
        // the field's own colour warmed towards the highlight: clear in light and dark themes
        const QColor b = app.color(QPalette::Base), h = app.color(QPalette::Highlight);
        base = QColor((b.red() * 2 + h.red()) / 3, (b.green() * 2 + h.green()) / 3,
                      (b.blue() * 2 + h.blue()) / 3);
    } else {
        base = app.color(QPalette::Button);
    }
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::Text, app.color(QPalette::Text));
    w->setPalette(p);
}

void TFirmaTan::focusChanged(QWidget* old, QWidget* now) {
    // lastField_ is where DegisClick puts the focus back.
    if (old && fields_.contains(old))
        setFocusColour(old, false);
    if (now && fields_.contains(now)) {
        setFocusColour(now, true);
        lastField_ = now;
    }
    // Leaving the open category list for any other widget takes its row as the choice, through
    // closeCategoryList.
    if (old == ui->Kategor && ui->Kategor->isVisible() && now != ui->Kategor)
        closeCategoryList();
}

bool TFirmaTan::eventFilter(QObject* o, QEvent* e) {
    auto* w = qobject_cast<QWidget*>(o);
    // Events of widgets in other windows, such as a second card window, pass through untouched.
    if (!w || w->window() != this)
        return QDialog::eventFilter(o, e);
    if (e->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Accepting the override keeps any QAction shortcut from firing and lets the key arrive as
        // a KeyPress, which keyPress maps to the action. Ctrl+Z is claimed only while browsing;
        // during an edit it stays the field's undo.
        if (k->modifiers() == Qt::ControlModifier &&
            (k->key() == Qt::Key_E || k->key() == Qt::Key_D || k->key() == Qt::Key_C ||
             k->key() == Qt::Key_Y || k->key() == Qt::Key_A || k->key() == Qt::Key_B ||
             k->key() == Qt::Key_S ||
             (k->key() == Qt::Key_Z && state_ == card::CardState::Browse))) {
            // the window's shortcuts win over the fields' own (copy, select all)
            e->accept();
            return true;
        }
        if (k->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) && k->key() == Qt::Key_Z &&
            state_ == card::CardState::Browse) {
            e->accept();
            return true;
        }
    }
    if (e->type() == QEvent::KeyPress)
        return keyPress(o, static_cast<QKeyEvent*>(e));
    // A click on the category field or its label opens the list. The click is swallowed while
    // editing and passed on while browsing, when openCategoryList does nothing.
    if (e->type() == QEvent::MouseButtonPress && (o == ui->DBEdit2 || o == ui->Label50)) {
        openCategoryList();
        return state_ != card::CardState::Browse;
    }
    return QDialog::eventFilter(o, e);
}

bool TFirmaTan::keyPress(QObject* o, QKeyEvent* k) {
    if (k->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) && k->key() == Qt::Key_Z &&
        state_ == card::CardState::Browse) {
        if (SilinenKartlar1->isEnabled())
            SilinenKartlar1->trigger();
        // Ctrl+Shift+Z is swallowed while browsing even when the trash action is disabled.
        return true;
    }
    if (k->modifiers() == Qt::ControlModifier) {
        QAction* a = nullptr;
        switch (k->key()) {
            case Qt::Key_E:
                a = Ekle1;
                break;
            case Qt::Key_D:
                a = Dei1;
                break;
            case Qt::Key_C:
                a = kart1;
                break;
            case Qt::Key_Y:
                a = Yazdr1;
                break;
            case Qt::Key_A:
                a = Ayar1;
                break;
            case Qt::Key_B:
                a = Bul1;
                break;
            case Qt::Key_S:
                a = Esitle1;
                break;
            case Qt::Key_Z:
                // only while browsing: in a field being typed it undoes the typing
                if (state_ == card::CardState::Browse)
                    a = GeriAl1;
                break;
            default:
                break;
        }
        if (a) {
            if (a->isEnabled())
                a->trigger();
            // A mapped Ctrl key is always swallowed, enabled or not, so the field's own meaning of
            // it never runs.
            return true;
        }
    }
    const bool browsing = state_ == card::CardState::Browse;
    const bool hasCards = cursor_ && cursor_->isOpen() && !cursor_->isEmpty();
    // Down opens the list of its field only when that list is shown (the navigation lists while
    // browsing, the pick lists while editing). The profession list opens in any state but Browse.
    if (k->key() == Qt::Key_Down && k->modifiers() == Qt::NoModifier && hasCards) {
        controls::LookupList* list = nullptr;
        if (o == ui->IsimEDT && ui->IsimLCB->isVisible())
            list = ui->IsimLCB;
        else if (o == ui->FirmaEDT && ui->FirmaLCB->isVisible())
            list = ui->FirmaLCB;
        else if (o == ui->HitapEDT && ui->HitapLC->isVisible())
            list = ui->HitapLC;
        else if (o == ui->MakamEDT && ui->MakamLC->isVisible())
            list = ui->MakamLC;
        else if (o == ui->MeslekEDT && !browsing)
            list = ui->MeslekLC;
        if (list) {
            list->dropDown();
            return true;
        }
    }
    // Ctrl+Tab (Ctrl+Page Down) shows the next page of the notebook from any field, Ctrl+Shift+
    // Tab (Ctrl+Page Up) the one before: the fields above the notebook are no part of a page,
    // so the notebook itself would not hear these keys there
    const bool ctrl = k->modifiers() & Qt::ControlModifier;
    if (ctrl && !(k->modifiers() & Qt::AltModifier) &&
        (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab ||
         ((k->key() == Qt::Key_PageDown || k->key() == Qt::Key_PageUp) &&
          !(k->modifiers() & Qt::ShiftModifier)))) {
        // Ctrl+Shift+Tab arrives as Key_Backtab. Shift with Tab or with Page Down also counts as
        // backwards.
        const bool back = k->key() == Qt::Key_Backtab || k->key() == Qt::Key_PageUp ||
                          (k->modifiers() & Qt::ShiftModifier);
        turnPage(back ? -1 : 1);
        return true;
    }
    // Page Down / Page Up turn the cards over while browsing
    if ((k->key() == Qt::Key_PageDown || k->key() == Qt::Key_PageUp) &&
        k->modifiers() == Qt::NoModifier && browsing) {
        navigate(k->key() == Qt::Key_PageDown ? 1 : -1);
        return true;
    }
    // Down or F4 in the category field opens the category list, but only while editing.
    if ((k->key() == Qt::Key_Down || k->key() == Qt::Key_F4) && o == ui->DBEdit2 && !browsing) {
        openCategoryList();
        return true;
    }
    if (k->key() == Qt::Key_Insert && o == ui->Ucret && !browsing && cursor_->isEditing()) {
        // Insert in the wage field appends three zeros at the end: "15" becomes "15000".
        ui->Ucret->end(false);
        ui->Ucret->insert(QStringLiteral("000"));
        ui->Ucret->end(false);
        return true;
    }
    const QString t = k->text();
    // Keys with no text, Tab, Backspace, Delete and Ctrl or Alt combinations go to the control
    // untouched.
    if (t.isEmpty() || k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab ||
        k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete ||
        (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    QChar c = t.at(0);
    // Enter and Esc become 13 and 27, the codes keyFilter tests for; other keys that cannot be
    // printed go to the control.
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
        c = QChar(13);
    else if (k->key() == Qt::Key_Escape)
        c = QChar(27);
    else if (!c.isPrint())
        return false;
    auto* memo = qobject_cast<controls::DBMemo*>(o);
    auto* edit = qobject_cast<controls::DBEdit*>(o);
    card::KeyInput in;
    in.c = c;
    in.focus = memo ? card::Focus::Memo : edit ? card::Focus::DataEdit : card::Focus::Other;
    in.text = memo ? memo->toPlainText() : edit ? edit->text() : QString();
    in.recordEditing = cursor_ && cursor_->isEditing();
    in.listDropped = anyListDropped();
    in.ekleEnabled = ui->Ekle->isEnabled();
    // "-" deletes only while browsing; during an edit it is written.
    in.cikartEnabled = ui->Cikart->isEnabled() && state_ == card::CardState::Browse;
    // Telephone, home telephone and fax take "+" as text.
    in.numberField = o == ui->TelMem || o == ui->EvTel || o == ui->Fax;
    const card::KeyResult r = card::keyFilter(in);
    switch (r.action) {
        case card::KeyAction::Discard:
            return true;
        case card::KeyAction::MoveOn:
            // Enter in the category list takes its row instead of moving the focus on.
            if (o == ui->Kategor) {
                closeCategoryList();
                return true;
            }
            focusNextChild();
            return true;
        case card::KeyAction::Guard:
            // Esc in the open category list only closes it, without setting MF, and the focus goes
            // back to the category field.
            if (o == ui->Kategor && ui->Kategor->isVisible()) {
                ui->Kategor->hide();
                ui->DBEdit2->setFocus();
                return true;
            }
            guard(false);
            return true;
        case card::KeyAction::Add:
            EkleClick();
            return true;
        case card::KeyAction::Delete:
            CikartClick();
            return true;
        case card::KeyAction::Give:
            break;
    }
    // While read-only (browsing) every key is swallowed. Otherwise one category letter replaces
    // the whole field: typing "p" gives "P", while "x" beeps and changes nothing.
    if (o == ui->DBEdit2 && edit) {
        if (edit->isReadOnly())
            return true;
        // one letter of the category list, or nothing (Backspace, Delete)
        const QChar code = card::categoryCode(c);
        if (code.isNull()) {
            dialogs::service().beep();
            return true;
        }
        edit->selectAll();
        edit->insert(QString(code));
        return true;
    }
    QChar out = r.c;
    // Province fields take capitals throughout, so typing "istanbul" gives "İSTANBUL".
    if (edit && (o == ui->Ili || o == ui->EvIli))
        out = card::turkishUpperChar(out);
    if (memo) {
        if (memo->isReadOnly())
            return true;
        // A memo is given '\r' as a newline.
        memo->insertPlainText(out == QChar(13) ? QStringLiteral("\n") : QString(out));
        return true;
    }
    if (edit) {
        if (edit->isReadOnly())
            return true;
        // An unchanged character goes to the field, which keeps its own behaviour, such as
        // replacing a selection; only a changed character is inserted by hand.
        if (out == c)
            return false;
        edit->insert(QString(out));
        return true;
    }
    return false;
}
