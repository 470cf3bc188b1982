#include "search/frmara.h"

#include "calc/calculator.h"
#include "controls/dbedit.h"
#include "data/datamodule.h"
#include "dialogs/service.h"
#include "search/modem.h"
#include "search/searchcore.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDesktopServices>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

namespace search {

namespace {
constexpr int kWidth = 360;
const char* kLocalCodeCaption = "Yerel Telefon Kodumuzu               çevirme";
}  // namespace

TFrmAra::TFrmAra(TDMKuvPro* dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName(QStringLiteral("FrmAra"));
    setWindowTitle(QStringLiteral("Numarayı Seç, Ara"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Label1 = new QLabel(QStringLiteral("Numaralar"), this);
    Label1->setGeometry(8, 10, 72, 22);
    Telefon = new QComboBox(this);
    Telefon->setObjectName(QStringLiteral("Telefon"));
    Telefon->setEditable(true);
    Telefon->setInsertPolicy(QComboBox::NoInsert);
    Telefon->setGeometry(82, 8, kWidth - 90, 26);
    Telefon->setAccessibleName(QStringLiteral("Numaralar"));
    Label1->setBuddy(Telefon);

    Bevel52 = new QFrame(this);
    Bevel52->setObjectName(QStringLiteral("Bevel52"));
    Bevel52->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Bevel52->setGeometry(8, 40, 168, 30);
    Label6 = new QLabel(QStringLiteral("Dahili Hat"), this);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label6->setGeometry(14, 44, 70, 22);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(86, 43, 84, 24);
    Edit1->setAccessibleName(QStringLiteral("Dahili Hat"));
    Label6->setBuddy(Edit1);

    Bevel5 = new QFrame(this);
    Bevel5->setObjectName(QStringLiteral("Bevel5"));
    Bevel5->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Bevel5->setGeometry(184, 40, kWidth - 192, 30);
    Label7 = new QLabel(QStringLiteral("Aktar"), this);
    Label7->setObjectName(QStringLiteral("Label7"));
    Label7->setGeometry(190, 44, 50, 22);
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setGeometry(242, 43, kWidth - 256, 24);
    Edit2->setAccessibleName(QStringLiteral("Aktar"));
    Label7->setBuddy(Edit2);

    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setAlignment(Qt::AlignCenter);
    Label3->setGeometry(8, 74, kWidth - 16, 22);
    Label3->setAccessibleName(QStringLiteral("Durum"));

    auto button = [this](const char* name, const QString& text, QStyle::StandardPixmap icon,
                         int x) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        b->setAccessibleName(text);
        b->setGeometry(x, 102, 104, 30);
        return b;
    };
    SpeedButton1 = button("SpeedButton1", QStringLiteral("Kapat"), QStyle::SP_DialogCloseButton, 8);
    SpeedButton2 = button("SpeedButton2", QStringLiteral("Çevir"), QStyle::SP_ArrowForward, 128);
    SpeedButton3 = button("SpeedButton3", QStringLiteral("Ayar"), QStyle::SP_FileDialogDetailedView,
                          kWidth - 112);

    // the settings rows, seen only while the window is tall
    Label2 = new QLabel(QString::fromUtf8(kLocalCodeCaption), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(8, 141, kWidth - 16, 22);
    DBEdit1 = new controls::DBEdit(this);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    {
        const QFontMetrics fm(Label2->font());
        const int x = 8 + fm.horizontalAdvance(QStringLiteral("Yerel Telefon Kodumuzu "));
        const int w = fm.horizontalAdvance(QStringLiteral("              "));
        DBEdit1->setGeometry(x, 140, w, 24);
    }
    DBEdit1->setAccessibleName(QStringLiteral("Yerel Telefon Kodumuzu çevirme"));
    Label2->setBuddy(DBEdit1);
    Label4 = new QLabel(QStringLiteral("Modem Port"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setGeometry(8, 167, 80, 22);
    DBEdit2 = new controls::DBEdit(this);
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    DBEdit2->setGeometry(90, 166, 44, 22);
    DBEdit2->setAccessibleName(QStringLiteral("Modem Port"));
    Label4->setBuddy(DBEdit2);
    Label5 = new QLabel(QStringLiteral("Harici Hat Alma"), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setGeometry(160, 167, 110, 22);
    DBEdit3 = new controls::DBEdit(this);
    DBEdit3->setObjectName(QStringLiteral("DBEdit3"));
    DBEdit3->setGeometry(272, 166, 50, 22);
    DBEdit3->setAccessibleName(QStringLiteral("Harici Hat Alma"));
    Label5->setBuddy(DBEdit3);
    DBEdit1->setDataSource(dm_->AyarS, QStringLiteral("YerelKod"));
    DBEdit2->setDataSource(dm_->AyarS, QStringLiteral("ComPort"));
    DBEdit3->setDataSource(dm_->AyarS, QStringLiteral("Hat"));
    for (controls::DBEdit* e : {DBEdit1, DBEdit2, DBEdit3}) e->setAutoEdit(true);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(60000);
    modem_ = new ModemLink(this);

    connect(Telefon, &QComboBox::editTextChanged, this, &TFrmAra::TelefonChange);
    connect(DBEdit3, &QLineEdit::textChanged, this, &TFrmAra::DBEdit3Change);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFrmAra::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TFrmAra::SpeedButton2Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TFrmAra::SpeedButton3Click);
    connect(Timer1, &QTimer::timeout, this, &TFrmAra::Timer1Timer);
    connect(modem_, &ModemLink::statusChanged, Label3, &QLabel::setText);
    connect(modem_, &ModemLink::answered, this, [this](const QString&, bool failed) {
        Timer1->stop();
        if (failed)
            modem_->hangUp();
    });
    calc::addCalculatorShortcut(this);

    // the window sees the keys first, and every input field follows the colour rule
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    for (QWidget* w : {static_cast<QWidget*>(Telefon), static_cast<QWidget*>(Edit1),
                       static_cast<QWidget*>(Edit2), static_cast<QWidget*>(DBEdit1),
                       static_cast<QWidget*>(DBEdit2), static_cast<QWidget*>(DBEdit3)})
        setInputColour(w, false);

    Label6->hide();
    Edit1->hide();
    Bevel52->hide();
    Label7->hide();
    Edit2->hide();
    Bevel5->hide();
    setTall(false);
}

TFrmAra::~TFrmAra() {
    // the modem goes before the window's own parts: no answer may reach them now
    modem_->disconnect(this);
    delete modem_;
}

void TFrmAra::setDialTimeout(int ms) {
    Timer1->setInterval(ms);
}

void TFrmAra::setTall(bool tall) {
    setFixedSize(kWidth, tall ? tallHeight : shortHeight);
    // hidden, not only cut off, so that Tab never lands in a field nobody sees
    for (QWidget* w : {static_cast<QWidget*>(Label2), static_cast<QWidget*>(Label4),
                       static_cast<QWidget*>(Label5), static_cast<QWidget*>(DBEdit1),
                       static_cast<QWidget*>(DBEdit2), static_cast<QWidget*>(DBEdit3)})
        w->setVisible(tall);
}

void TFrmAra::setInputColour(QWidget* w, bool focused) {
    QPalette p = w->palette();
    // white while the field has the focus, the button face colour otherwise
    p.setColor(QPalette::Base, focused ? QColor(Qt::white) : palette().color(QPalette::Button));
    w->setPalette(p);
}

QString TFrmAra::setting(const char* field) const {
    if (!dm_->AyarTbl || !dm_->AyarTbl->isOpen())
        return QString();
    return dm_->AyarTbl->value(QLatin1String(field)).toString();
}

void TFrmAra::showExtension() {
    const bool on = !Edit1->text().isEmpty();
    Label6->setVisible(on);
    Edit1->setVisible(on);
    Bevel52->setVisible(on);
}

void TFrmAra::showTransfer() {
    const bool on = !setting("Hat").isEmpty();
    Label7->setVisible(on);
    Edit2->setVisible(on);
    Bevel5->setVisible(on);
}

void TFrmAra::FormActivate() {
    data::Cursor* ayar = dm_->AyarTbl;
    if (ayar && !ayar->isOpen()) {
        ayar->open();
        ayar->locate(QStringLiteral("Default"), true);
    }
    Telefon->clear();
    QString tel, ev, fax;
    data::Cursor* card = dm_->MustFirmaTanTbl;
    if (card && card->isOpen() && card->recordCount() > 0 &&
        (kod_ == 0 || card->value(QStringLiteral("Kod")).toInt() == kod_)) {
        tel = card->text(QStringLiteral("Telefon"));
        ev = card->text(QStringLiteral("EvTelefon"));
        fax = card->text(QStringLiteral("Fax"));
    } else if (kod_ != 0) {
        data::Statement st = dm_->Tizgen().connection().prepare(
            QStringLiteral("SELECT Telefon, EvTelefon, Fax FROM Mustfirmadata WHERE Kod=?"));
        st.bind(1, kod_);
        if (st.step()) {
            tel = st.text(0);
            ev = st.text(1);
            fax = st.text(2);
        }
    }
    QStringList numbers;
    AddNumbers(numbers, tel, IsNumber);
    AddNumbers(numbers, ev, EvNumber);
    AddNumbers(numbers, fax, FaxNumber);
    Telefon->addItems(numbers);
    Telefon->setEditText(numbers.value(0));
    Telefon->setFocus(Qt::ActiveWindowFocusReason);
    TelefonChange();
    showTransfer();
}

void TFrmAra::TelefonChange() {
    Edit1->setText(extensionOf(Telefon->currentText()));
    showExtension();
}

void TFrmAra::DBEdit3Change() {
    const bool on = !DBEdit3->text().isEmpty();
    Label7->setVisible(on);
    Edit2->setVisible(on);
    Bevel5->setVisible(on);
}

void TFrmAra::SpeedButton1Click() {
    Timer1->stop();
    if (modem_->isOpen()) {
        modem_->hangUp();
        Label3->setText(QStringLiteral("Hat kapatıldı."));
    }
}

void TFrmAra::SpeedButton2Click() {
    setTall(false);
    Label3->clear();
    data::Cursor* ayar = dm_->AyarTbl;
    if (ayar && ayar->isEditing()) {
        try {
            if (ayar->isModified())
                ayar->post();
            else
                ayar->cancel();
        } catch (const std::exception& ex) {
            dialogs::showException(ex);
            return;
        }
    }
    const QString number = Telefon->currentText();
    lastDial_ =
        dialString(number, setting("YerelKod"), setting("Hat"), Edit1->text(), Edit2->text());
    const int port = setting("ComPort").toInt();
    if (port <= 0) {
        handOff(number);
        return;
    }
    if (bareNumber(number).trimmed().isEmpty()) {
        Label3->setText(QStringLiteral("Çevrilecek numara yok."));
        return;
    }
    if (modem_->dial(modemDevice(port), lastDial_))
        Timer1->start();
}

void TFrmAra::handOff(const QString& number) {
    const QString uri = telUri(number, setting("YerelKod"), Edit1->text());
    if (uri.isEmpty()) {
        Label3->setText(QStringLiteral("Çevrilecek numara yok."));
        return;
    }
    if (QDesktopServices::openUrl(QUrl(uri)))
        Label3->setText(QStringLiteral("Numara telefon programına verildi: %1").arg(uri.mid(4)));
    else
        Label3->setText(QStringLiteral("tel: bağlantılarını açan bir telefon programı yok."));
}

void TFrmAra::Timer1Timer() {
    modem_->hangUp();
    Label3->setText(QStringLiteral("Modem cevap vermedi; hat kapatıldı."));
}

void TFrmAra::SpeedButton3Click() {
    setTall(height() != tallHeight);
}

bool TFrmAra::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    else if (e->type() == QEvent::WindowDeactivate)
        SpeedButton1Click();
    return QDialog::event(e);
}

void TFrmAra::closeEvent(QCloseEvent* e) {
    SpeedButton1Click();
    QDialog::closeEvent(e);
}

bool TFrmAra::eventFilter(QObject* o, QEvent* e) {
    auto* w = qobject_cast<QWidget*>(o);
    const bool input =
        w == Telefon || w == Edit1 || w == Edit2 || w == DBEdit1 || w == DBEdit2 || w == DBEdit3;
    if (input && e->type() == QEvent::FocusIn)
        setInputColour(w, true);
    else if (input && e->type() == QEvent::FocusOut)
        setInputColour(w, false);
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride)
        return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = mods == Qt::ControlModifier;
    const int key = k->key();
    const bool ours = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape ||
                      (ctrl && (key == Qt::Key_C || key == Qt::Key_K || key == Qt::Key_A));
    if (e->type() == QEvent::ShortcutOverride) {
        if (ours)
            e->accept();  // the window takes these keys before the field's own shortcuts
        return false;
    }
    if (key == Qt::Key_Down && mods == Qt::NoModifier && w != Telefon && w != Telefon->lineEdit() &&
        !Telefon->view()->isAncestorOf(w)) {
        Telefon->setFocus();
        return false;
    }
    if (!ours || Telefon->view()->isAncestorOf(w))
        return QDialog::eventFilter(o, e);
    if (key == Qt::Key_Escape) {
        SpeedButton1Click();
        close();
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_C) {
        SpeedButton2Click();
    } else if (key == Qt::Key_K) {
        SpeedButton1Click();
    } else if (key == Qt::Key_A) {
        SpeedButton3Click();
    }
    return true;
}

}  // namespace search
