/*
 * Builds and runs the dialer window. Each activation refills the editable number box from the
 * card: the contact cursor when it sits on kod_, otherwise a direct query by Kod. Çevir composes a
 * dial string from the settings cursor and either sends it through the ModemLink or hands a tel:
 * link to the desktop. Timer1 bounds the wait for the modem's answer, and the answered signal
 * stops it. Deactivation, closing, Kapat and Escape all end a call, while an event filter on the
 * children colours the input fields by focus and maps keys to the buttons.
 */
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
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace search {

namespace {
// The least width of the window; fitSize widens it only when the layout's minimum needs more.
constexpr int kWidth = 360;
}  // namespace

TFrmAra::TFrmAra(TDMKuvPro* dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName(QStringLiteral("FrmAra"));
    setWindowTitle(QStringLiteral("Numarayı Seç, Ara"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Label1 = new QLabel(QStringLiteral("Numaralar"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Telefon = new QComboBox(this);
    Telefon->setObjectName(QStringLiteral("Telefon"));
    Telefon->setEditable(true);
    // NoInsert: a typed number is dialled but never added to the list, so the list holds only the
    // numbers FormActivate put there.
    Telefon->setInsertPolicy(QComboBox::NoInsert);
    Telefon->setAccessibleName(QStringLiteral("Numaralar"));
    Label1->setBuddy(Telefon);

    // a sunken frame around a caption and its field
    auto framed = [this](const char* name, QLabel* caption, QLineEdit* field, int captionWidth) {
        auto* f = new QFrame(this);
        f->setObjectName(QLatin1String(name));
        f->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        auto* l = new QGridLayout(f);
        l->setContentsMargins(6, 3, 6, 3);
        l->setHorizontalSpacing(2);
        // The caption column keeps at least captionWidth, and column 1 gives the field all the
        // width that is left.
        l->setColumnMinimumWidth(0, captionWidth);
        l->setColumnStretch(1, 1);
        // The caller makes caption and field without a parent; here the frame takes them over, so
        // hiding the frame hides both.
        caption->setParent(f);
        field->setParent(f);
        l->addWidget(caption, 0, 0);
        l->addWidget(field, 0, 1);
        caption->setBuddy(field);
        // Copied once from the caption text; a later change of the caption does not reach the
        // field.
        field->setAccessibleName(caption->text());
        // a hidden frame keeps its place: the rows under it do not move
        QSizePolicy p = f->sizePolicy();
        p.setRetainSizeWhenHidden(true);
        f->setSizePolicy(p);
        return f;
    };
    Label6 = new QLabel(QStringLiteral("Dahili Hat"));
    Label6->setObjectName(QStringLiteral("Label6"));
    Edit1 = new QLineEdit;
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // Bevel52 holds the extension field, shown by showExtension only while Edit1 has text. Bevel5
    // holds the transfer field, shown while the Hat setting or DBEdit3 is not empty.
    Bevel52 = framed("Bevel52", Label6, Edit1, 70);
    Label7 = new QLabel(QStringLiteral("Aktar"));
    Label7->setObjectName(QStringLiteral("Label7"));
    Edit2 = new QLineEdit;
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Bevel5 = framed("Bevel5", Label7, Edit2, 50);

    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setAlignment(Qt::AlignCenter);
    Label3->setMinimumHeight(22);
    Label3->setAccessibleName(QStringLiteral("Durum"));

    auto button = [this](const char* name, const QString& text, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        b->setAccessibleName(text);
        // A Preferred policy lets each button grow to fill its 104-pixel column in the button row.
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        return b;
    };
    SpeedButton1 = button("SpeedButton1", QStringLiteral("Kapat"), QStyle::SP_DialogCloseButton);
    SpeedButton2 = button("SpeedButton2", QStringLiteral("Çevir"), QStyle::SP_ArrowForward);
    SpeedButton3 = button("SpeedButton3", QStringLiteral("Ayar"), QStyle::SP_FileDialogDetailedView);

    // the settings rows, seen only while the window is tall; the local code's field stands
    // inside its sentence
    Label2 = new QLabel(QStringLiteral("Yerel Telefon Kodumuzu"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    DBEdit1 = new controls::DBEdit(this);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit1->setAccessibleName(QStringLiteral("Yerel Telefon Kodumuzu çevirme"));
    Label2->setBuddy(DBEdit1);
    Label8 = new QLabel(QStringLiteral("çevirme"), this);
    Label8->setObjectName(QStringLiteral("Label8"));
    Label4 = new QLabel(QStringLiteral("Modem Port"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    DBEdit2 = new controls::DBEdit(this);
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    DBEdit2->setAccessibleName(QStringLiteral("Modem Port"));
    Label4->setBuddy(DBEdit2);
    Label5 = new QLabel(QStringLiteral("Harici Hat Alma"), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    DBEdit3 = new controls::DBEdit(this);
    DBEdit3->setObjectName(QStringLiteral("DBEdit3"));
    DBEdit3->setAccessibleName(QStringLiteral("Harici Hat Alma"));
    Label5->setBuddy(DBEdit3);

    // rows from top to bottom; the columns keep the places the window always had at the
    // normal font and widen where a larger font needs it
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(8, 8, 8, 4);
    rows->setSpacing(4);
    auto* numbers = new QGridLayout;
    numbers->setHorizontalSpacing(2);
    numbers->setColumnMinimumWidth(0, 72);
    numbers->setColumnStretch(1, 1);
    numbers->addWidget(Label1, 0, 0);
    numbers->addWidget(Telefon, 0, 1);
    rows->addLayout(numbers);
    auto* lines = new QHBoxLayout;
    lines->setSpacing(8);
    lines->addWidget(Bevel52, 1);
    lines->addWidget(Bevel5, 1);
    rows->addLayout(lines);
    rows->addWidget(Label3);
    auto* buttons = new QGridLayout;
    buttons->setHorizontalSpacing(16);
    // Three 104-pixel columns with two 16-pixel gaps make 344, plus the 8 and 8 side margins, 360,
    // the same as kWidth.
    for (int c = 0; c < 3; ++c) buttons->setColumnMinimumWidth(c, 104);
    buttons->setRowMinimumHeight(0, 30);
    buttons->addWidget(SpeedButton1, 0, 0);
    buttons->addWidget(SpeedButton2, 0, 1);
    buttons->addWidget(SpeedButton3, 0, 2);
    rows->addLayout(buttons);
    rows->addSpacing(4);
    auto* localCode = new QHBoxLayout;
    localCode->setSpacing(4);
    localCode->addWidget(Label2);
    localCode->addWidget(DBEdit1);
    localCode->addWidget(Label8);
    localCode->addStretch(1);
    rows->addLayout(localCode);
    auto* line = new QGridLayout;
    line->setHorizontalSpacing(2);
    line->setColumnMinimumWidth(0, 80);
    line->setColumnMinimumWidth(1, 44);
    line->setColumnMinimumWidth(2, 24);
    line->setColumnMinimumWidth(3, 110);
    line->setColumnMinimumWidth(4, 50);
    line->setColumnStretch(5, 1);
    line->addWidget(Label4, 0, 0);
    line->addWidget(DBEdit2, 0, 1);
    line->addWidget(Label5, 0, 3);
    line->addWidget(DBEdit3, 0, 4);
    rows->addLayout(line);
    // The trailing stretch takes any height beyond the rows' minimum, so the rows stay packed at
    // the top under the fixed height.
    rows->addStretch(1);

    DBEdit1->setDataSource(dm_->AyarS, QStringLiteral("YerelKod"));
    DBEdit2->setDataSource(dm_->AyarS, QStringLiteral("ComPort"));
    DBEdit3->setDataSource(dm_->AyarS, QStringLiteral("Hat"));
    // With auto edit, typing into one of these fields puts the settings record into edit;
    // SpeedButton2Click then posts or cancels that edit before dialling.
    for (controls::DBEdit* e : {DBEdit1, DBEdit2, DBEdit3}) e->setAutoEdit(true);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Single-shot, one minute unless setDialTimeout changes it. It is started only after a modem
    // dial succeeds, and its timeout hangs up through Timer1Timer.
    Timer1->setSingleShot(true);
    Timer1->setInterval(60000);
    modem_ = new ModemLink(this);

    connect(Telefon, &QComboBox::editTextChanged, this, &TFrmAra::TelefonChange);
    connect(DBEdit3, &QLineEdit::textChanged, this, &TFrmAra::DBEdit3Change);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFrmAra::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TFrmAra::SpeedButton2Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TFrmAra::SpeedButton3Click);
    connect(Timer1, &QTimer::timeout, this, &TFrmAra::Timer1Timer);
    // Every modem status line appears in Label3, including the reasons why the port could not be
    // opened or written.
    connect(modem_, &ModemLink::statusChanged, Label3, &QLabel::setText);
    // A final answer ends the wait. On a failing answer the line is hung up, while OK or CONNECT
    // leaves the call open.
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

    // Both framed fields start hidden; TelefonChange and showTransfer in FormActivate decide
    // whether they appear.
    Label6->hide();
    Edit1->hide();
    Bevel52->hide();
    Label7->hide();
    Edit2->hide();
    Bevel5->hide();
    // Hides the settings rows and fixes the short size before the first showing.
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
    tall_ = tall;
    // hidden, not only cut off, so that Tab never lands in a field nobody sees
    for (QWidget* w : {static_cast<QWidget*>(Label2), static_cast<QWidget*>(Label4),
                       static_cast<QWidget*>(Label5), static_cast<QWidget*>(Label8),
                       static_cast<QWidget*>(DBEdit1), static_cast<QWidget*>(DBEdit2),
                       static_cast<QWidget*>(DBEdit3)})
        w->setVisible(tall);
    // the rows' layouts measure again what they hold
    layout()->invalidate();
    // activate applies the invalidated layout at once, so fitSize reads a minimum that already
    // counts the shown or hidden rows.
    layout()->activate();
    fitSize();
}

void TFrmAra::fitSize() {
    // room for an area code in its own font
    DBEdit1->setMinimumWidth(DBEdit1->fontMetrics().horizontalAdvance(QStringLiteral("00000000")));
    // the window's own size at the normal font; more where the font needs more
    const QSize least = layout()->totalMinimumSize();
    // For example, a short window whose layout needs at least 344 by 120 gets a fixed 360 by 141;
    // if a larger font needs 400 by 150, it gets 400 by 150.
    setFixedSize(std::max(kWidth, least.width()),
                 std::max(tall_ ? tallHeight : shortHeight, least.height()));
}

void TFrmAra::setInputColour(QWidget* w, bool focused) {
    // Only this field's own palette changes; the button colours come from the window's palette, so
    // they follow the theme.
    QPalette p = w->palette();
    // white while the field has the focus, the button face colour otherwise; the text dark on
    // white, the theme's own on the button face, so that a dark theme reads it too
    p.setColor(QPalette::Base, focused ? QColor(Qt::white) : palette().color(QPalette::Button));
    p.setColor(QPalette::Text, focused ? QColor(Qt::black) : palette().color(QPalette::ButtonText));
    w->setPalette(p);
}

QString TFrmAra::setting(const char* field) const {
    // Empty when the settings cursor is missing or closed, so the dial string and tel: link are
    // then built without settings; otherwise the field is read from the cursor's current record.
    if (!dm_->AyarTbl || !dm_->AyarTbl->isOpen())
        return QString();
    return dm_->AyarTbl->value(QLatin1String(field)).toString();
}

void TFrmAra::showExtension() {
    // Edit1 holds what extensionOf found in the current number, so the extension frame shows only
    // for a number that has one.
    const bool on = !Edit1->text().isEmpty();
    Label6->setVisible(on);
    Edit1->setVisible(on);
    Bevel52->setVisible(on);
}

void TFrmAra::showTransfer() {
    // Reads the stored Hat setting, while DBEdit3Change reads the field's live text; both switch
    // the same three widgets.
    const bool on = !setting("Hat").isEmpty();
    Label7->setVisible(on);
    Edit2->setVisible(on);
    Bevel5->setVisible(on);
}

void TFrmAra::FormActivate() {
    data::Cursor* ayar = dm_->AyarTbl;
    // The settings cursor is opened and located only when it is found closed; a cursor that is
    // already open keeps its record.
    if (ayar && !ayar->isOpen()) {
        ayar->open();
        ayar->locate(QStringLiteral("Default"), true);
    }
    // The list is rebuilt on every activation, so a number typed on an earlier visit is gone.
    Telefon->clear();
    QString tel, ev, fax;
    data::Cursor* card = dm_->MustFirmaTanTbl;
    // The contact cursor is used when it has records and kod_ is 0 or equals its current Kod.
    // Otherwise a non-zero kod_ is looked up directly. With kod_ 0 and a closed or empty cursor,
    // all three numbers stay empty.
    if (card && card->isOpen() && card->recordCount() > 0 &&
        (kod_ == 0 || card->value(QStringLiteral("Kod")).toInt() == kod_)) {
        tel = card->text(QStringLiteral("Telefon"));
        ev = card->text(QStringLiteral("EvTelefon"));
        fax = card->text(QStringLiteral("Fax"));
    } else if (kod_ != 0) {
        data::Statement st = dm_->Tizgen().connection().prepare(
            QStringLiteral("SELECT Telefon, EvTelefon, Fax FROM Mustfirmadata WHERE Kod=?"));
        // Binds the Kod to the single placeholder; a Kod with no row leaves the numbers empty.
        st.bind(1, kod_);
        if (st.step()) {
            tel = st.text(0);
            ev = st.text(1);
            fax = st.text(2);
        }
    }
    // Business numbers come first, then home, then fax; the first becomes the edit text, and
    // value(0) gives an empty text when there are none.
    QStringList numbers;
    AddNumbers(numbers, tel, IsNumber);
    AddNumbers(numbers, ev, EvNumber);
    AddNumbers(numbers, fax, FaxNumber);
    Telefon->addItems(numbers);
    Telefon->setEditText(numbers.value(0));
    Telefon->setFocus(Qt::ActiveWindowFocusReason);
    // Called directly, so the extension is refreshed whether or not setEditText fired
    // editTextChanged.
    TelefonChange();
    showTransfer();
}

void TFrmAra::TelefonChange() {
    // Every edit of the number rewrites Edit1, so an extension typed there by hand is replaced by
    // the next change of the number.
    Edit1->setText(extensionOf(Telefon->currentText()));
    showExtension();
}

void TFrmAra::DBEdit3Change() {
    // Follows the line field as it is typed in the tall rows, so the transfer field appears or
    // goes at once.
    const bool on = !DBEdit3->text().isEmpty();
    Label7->setVisible(on);
    Edit2->setVisible(on);
    Bevel5->setVisible(on);
}

void TFrmAra::SpeedButton1Click() {
    // The timer stops first, so a pending timeout can never hang up a later call; the status text
    // changes only when a call was open.
    Timer1->stop();
    if (modem_->isOpen()) {
        modem_->hangUp();
        Label3->setText(QStringLiteral("Hat kapatıldı."));
    }
}

void TFrmAra::SpeedButton2Click() {
    // Dialling folds the settings rows back before anything else.
    setTall(false);
    Label3->clear();
    data::Cursor* ayar = dm_->AyarTbl;
    // An edit of the settings is posted, or cancelled when nothing changed, before the settings
    // are read for the dial string; a failing post shows the error and nothing is dialled.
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
    // lastDial_ is composed even when the number then goes to the tel: handler or stops for lack
    // of digits.
    lastDial_ =
        dialString(number, setting("YerelKod"), setting("Hat"), Edit1->text(), Edit2->text());
    // A ComPort of 0, a negative one or one that is not a number (toInt gives 0) sends the number
    // to the desktop instead of the modem.
    const int port = setting("ComPort").toInt();
    if (port <= 0) {
        handOff(number);
        return;
    }
    // A number that bareNumber reduces to nothing but blanks is not dialled.
    if (bareNumber(number).trimmed().isEmpty()) {
        Label3->setText(QStringLiteral("Çevrilecek numara yok."));
        return;
    }
    // The timer starts only when the port opened and the whole command was written; a failure's
    // reason already reached Label3 through statusChanged.
    if (modem_->dial(modemDevice(port), lastDial_))
        Timer1->start();
}

void TFrmAra::handOff(const QString& number) {
    // An empty link means there is nothing to call.
    const QString uri = telUri(number, setting("YerelKod"), Edit1->text());
    if (uri.isEmpty()) {
        Label3->setText(QStringLiteral("Çevrilecek numara yok."));
        return;
    }
    // The result tells only whether some handler took the link. mid(4) drops the first four
    // characters, the length of a tel: prefix, from the shown text.
    if (QDesktopServices::openUrl(QUrl(uri)))
        Label3->setText(QStringLiteral("Numara telefon programına verildi: %1").arg(uri.mid(4)));
    else
        Label3->setText(QStringLiteral("tel: bağlantılarını açan bir telefon programı yok."));
}

void TFrmAra::Timer1Timer() {
    // Reached only when no final answer came within the interval, because answered stops the
    // timer.
    modem_->hangUp();
    Label3->setText(QStringLiteral("Modem cevap vermedi; hat kapatıldı."));
}

void TFrmAra::SpeedButton3Click() {
    setTall(!tall_);
}

bool TFrmAra::event(QEvent* e) {
    // Every activation refills the numbers, and every deactivation hangs up, so switching to
    // another window ends a call in progress.
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    else if (e->type() == QEvent::WindowDeactivate)
        SpeedButton1Click();
    const bool done = QDialog::event(e);
    // a font or style that came later (a style sheet, the desktop's larger text) asks for
    // more room: the window follows
    if (e->type() == QEvent::LayoutRequest)
        fitSize();
    return done;
}

void TFrmAra::closeEvent(QCloseEvent* e) {
    // Closing, however it happens, hangs up first.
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
    // Focus events are only watched and then passed on; everything but key presses and shortcut
    // overrides goes to the base filter.
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride)
        return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    // The keypad flag is masked, so keypad Enter counts like Return. ctrl requires Control alone,
    // so for example Ctrl+Shift+C is not taken.
    const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = mods == Qt::ControlModifier;
    const int key = k->key();
    const bool ours = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape ||
                      (ctrl && (key == Qt::Key_C || key == Qt::Key_K || key == Qt::Key_A));
    // Accepting ShortcutOverride makes Qt deliver these keys as key presses rather than firing a
    // field's own shortcut, such as a line edit's Ctrl+C or Ctrl+A; returning false lets the event
    // continue.
    if (e->type() == QEvent::ShortcutOverride) {
        if (ours)
            e->accept();  // the window takes these keys before the field's own shortcuts
        return false;
    }
    // Down in any other field moves the focus to the number box; inside the box or its popup list,
    // Down keeps its own meaning.
    if (key == Qt::Key_Down && mods == Qt::NoModifier && w != Telefon && w != Telefon->lineEdit() &&
        !Telefon->view()->isAncestorOf(w)) {
        Telefon->setFocus();
        return false;
    }
    // Keys in the popup list are left to the list, so Return there picks a number instead of
    // dialling.
    if (!ours || Telefon->view()->isAncestorOf(w))
        return QDialog::eventFilter(o, e);
    // Escape hangs up and closes; Return, Enter and Ctrl+C dial; Ctrl+K hangs up; Ctrl+A toggles
    // the settings rows. Returning true keeps the key from the field.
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
