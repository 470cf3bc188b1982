/*
 * Builds the e-mail settings dialog: account fields, a security choice with a red warning for the
 * unencrypted one, an optional certificate file, a try button and save and cancel buttons. The
 * constructor fills the form from the settings file, and still shows a refused file's contents,
 * with a note. settings() turns the fields back into a Settings value, and fieldProblem checks it
 * field by field. accept saves only after those checks pass, while DeneClick runs tryLogin on a
 * worker thread and posts its result back to tryEnded, which emits tried. A shared cancel flag,
 * set and followed by a join in the destructor, stops a late try from being posted.
 */
#include "report/epostaayar.h"

#include "dialogs/service.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace report {

namespace {

QString settingsCaption() {
    return QStringLiteral("E-posta Ayarları");
}

// A field's caption as its buddy label and its accessible name (without the mnemonic).
void caption(QFormLayout* form, const QString& text, QWidget* field, QWidget* row = nullptr) {
    // The buddy lets the label's & mnemonic move focus to the field. The accessible name drops the
    // & and a trailing colon, so "&Port:" becomes "Port". When row is given, the row widget is
    // laid out, but the label still points at the field itself.
    auto* label = new QLabel(text);
    label->setBuddy(field);
    QString plain = text;
    plain.remove(QLatin1Char('&'));
    if (plain.endsWith(QLatin1Char(':')))
        plain.chop(1);
    field->setAccessibleName(plain);
    form->addRow(label, row ? row : field);
}

// A warning in red that stays readable on the window's colour: dark red on a light window,
// light red on a dark one.
QString warningSheet(const QPalette& p) {
    // Lightness runs 0..255 in Qt; a window colour at 128 or above counts as light.
    return p.color(QPalette::Window).lightness() >= 128 ? QStringLiteral("color: #a00000;")
                                                         : QStringLiteral("color: #ff8a80;");
}

}  // namespace

TEPostaAyar::TEPostaAyar(QWidget* parent, const QString& settingsFile)
    : QDialog(parent), file_(settingsFile), cancel_(std::make_shared<std::atomic<bool>>(false)) {
    setObjectName(QStringLiteral("EPostaAyar"));
    setWindowTitle(settingsCaption());

    // The note stays hidden until setNote gives it text.
    note_ = new QLabel;
    note_->setObjectName(QStringLiteral("Uyari"));
    note_->setWordWrap(true);
    note_->setVisible(false);
    note_->setStyleSheet(QStringLiteral("font-weight: bold;"));

    email_ = new QLineEdit;
    email_->setObjectName(QStringLiteral("EMailEDT"));
    email_->setPlaceholderText(QStringLiteral("ad@ornek.com.tr"));
    pass_ = new QLineEdit;
    pass_->setObjectName(QStringLiteral("PassEDT"));
    pass_->setEchoMode(QLineEdit::Password);
    smtp_ = new QLineEdit;
    smtp_->setObjectName(QStringLiteral("SMTPEDT"));
    smtp_->setPlaceholderText(QStringLiteral("posta.ornek.com.tr"));
    // A port of 0 cannot be shown in this range; setSettings maps it to 587.
    port_ = new QSpinBox;
    port_->setObjectName(QStringLiteral("PortEDT"));
    port_->setRange(1, 65535);
    port_->setValue(587);
    // Each item carries its Security value as int data. settings() and setSettings go through this
    // data rather than the index, so neither relies on the order of the items.
    security_ = new QComboBox;
    security_->setObjectName(QStringLiteral("SecurityCB"));
    security_->addItem(QStringLiteral("STARTTLS"), int(mail::Security::StartTls));
    security_->addItem(QStringLiteral("TLS"), int(mail::Security::Tls));
    security_->addItem(QStringLiteral("Yok (şifresiz)"), int(mail::Security::None));
    // Shown only while None is chosen, through setSettings and SecurityChange.
    securityNote_ = new QLabel(QStringLiteral("Şifreniz ve postanız ağda açık gider."));
    securityNote_->setObjectName(QStringLiteral("SecurityNote"));
    // The colour is chosen once, from the palette at construction.
    securityNote_->setStyleSheet(warningSheet(palette()));
    securityNote_->setVisible(false);
    caFile_ = new QLineEdit;
    caFile_->setObjectName(QStringLiteral("CAFileEDT"));
    caFile_->setPlaceholderText(QStringLiteral("isteğe bağlı"));
    caFile_->setToolTip(
        QStringLiteral("Kendi imzaladığı sertifikayla çalışan bir sunucunun sertifikası (PEM)"));
    auto* caButton = new QPushButton(QStringLiteral("S&eç..."));
    caButton->setObjectName(QStringLiteral("CAFileBtn"));
    caButton->setAccessibleName(QStringLiteral("Sertifika dosyası seç"));
    // With autoDefault off, pressing Enter while this button has focus does not make it the
    // default button in place of Save.
    caButton->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    caption(form, QStringLiteral("&Gönderen e-posta adresi:"), email_);
    caption(form, QStringLiteral("Ş&ifre:"), pass_);
    caption(form, QStringLiteral("SMTP &sunucusu:"), smtp_);
    caption(form, QStringLiteral("&Port:"), port_);
    caption(form, QStringLiteral("Gü&venlik:"), security_);
    // An empty label puts the warning under the security choice, in the field column.
    form->addRow(QString(), securityNote_);
    auto* caRow = new QWidget;
    auto* caLine = new QHBoxLayout(caRow);
    caLine->setContentsMargins(0, 0, 0, 0);
    caLine->addWidget(caFile_, 1);
    caLine->addWidget(caButton);
    caption(form, QStringLiteral("Ser&tifika dosyası:"), caFile_, caRow);

    dene_ = new QPushButton(QStringLiteral("&Dene"));
    dene_->setObjectName(QStringLiteral("Dene"));
    dene_->setToolTip(QStringLiteral("Sunucuya bu ayarlarla girer, posta göndermez"));
    dene_->setAutoDefault(false);
    result_ = new QLabel;
    result_->setObjectName(QStringLiteral("Sonuc"));
    result_->setWordWrap(true);
    result_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Reserves room for three lines of result text; longer text grows the dialog through
    // SetMinimumSize.
    result_->setMinimumHeight(fontMetrics().height() * 3);
    result_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* tryLine = new QHBoxLayout;
    tryLine->addWidget(dene_, 0, Qt::AlignTop);
    tryLine->addWidget(result_, 1);

    auto* buttons = new QDialogButtonBox;
    auto* save = buttons->addButton(QStringLiteral("&Kaydet"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("Kaydet"));
    save->setDefault(true);
    auto* cancel = buttons->addButton(QStringLiteral("İptal"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Iptal"));

    auto* outer = new QVBoxLayout(this);
    outer->setSizeConstraint(QLayout::SetMinimumSize);  // grows with a note or a long result
    outer->addWidget(note_);
    outer->addLayout(form);
    outer->addLayout(tryLine);
    outer->addWidget(buttons);
    email_->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 45);

    connect(buttons, &QDialogButtonBox::accepted, this, &TEPostaAyar::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TEPostaAyar::reject);
    connect(dene_, &QPushButton::clicked, this, &TEPostaAyar::DeneClick);
    connect(caButton, &QPushButton::clicked, this, &TEPostaAyar::CAFileClick);
    // currentIndexChanged also fires on changes made in code, which is why setSettings blocks it.
    connect(security_, &QComboBox::currentIndexChanged, this, &TEPostaAyar::SecurityChange);

    const mail::SettingsRead read = mail::readSettings(file_);
    mail::Settings shown = read.settings;
    if (!read.refusal.isEmpty()) {
        // the sender refuses a file others may read; its owner may still see and mend it here
        QFile f(file_);
        // The refused file is opened directly and parsed so that its values fill the form; if it
        // cannot be opened, the settings readSettings gave are shown.
        if (f.open(QIODevice::ReadOnly))
            shown = mail::parseSettings(f.readAll());
        setNote(read.refusal +
                QStringLiteral("\n“Kaydet” dosyayı yalnız sizin okuyabileceğiniz biçimde "
                               "yeniden yazar."));
    }
    setSettings(shown);
    // WebMail has no field: its value is kept here and returned unchanged by settings(), so saving
    // does not lose it.
    webMail_ = shown.webMailService;
}

TEPostaAyar::~TEPostaAyar() {
    cancel_->store(true);
    if (worker_.joinable())
        worker_.join();
}

// Returns true only when accept saved the file. The dialog lives on the stack, so its destructor
// cancels and joins a try still running when exec returns.
bool TEPostaAyar::edit(QWidget* parent, const QString& note, const QString& settingsFile) {
    TEPostaAyar w(parent, settingsFile);
    if (!note.isEmpty())
        w.setNote(note);
    return w.exec() == QDialog::Accepted;
}

void TEPostaAyar::setNote(const QString& note) {
    note_->setText(note);
    note_->setVisible(!note.isEmpty());
}

// The address, server and certificate path are trimmed; the password is taken as typed, so blanks
// in it stay.
mail::Settings TEPostaAyar::settings() const {
    mail::Settings s;
    s.email = email_->text().trimmed();
    s.pass = pass_->text();
    s.smtp = smtp_->text().trimmed();
    s.port = port_->value();
    s.security = mail::Security(security_->currentData().toInt());
    s.caFile = caFile_->text().trimmed();
    s.webMailService = webMail_;
    return s;
}

void TEPostaAyar::setSettings(const mail::Settings& s) {
    email_->setText(s.email);
    pass_->setText(s.pass);
    smtp_->setText(s.smtp);
    // A port of 0, which parseSettings gives for a Port that is no number in 1..65535, shows as
    // 587.
    port_->setValue(s.port == 0 ? 587 : s.port);
    {
        // Signals are blocked so that loading does not run SecurityChange, which could rewrite the
        // loaded port: a TLS account saved with port 25 would become 465.
        const QSignalBlocker quiet(security_);
        security_->setCurrentIndex(security_->findData(int(s.security)));
    }
    // lastSecurity_ keeps the choice before the next change, since currentIndexChanged reports
    // only the new index.
    lastSecurity_ = security_->currentIndex();
    securityNote_->setVisible(s.security == mail::Security::None);
    caFile_->setText(s.caFile);
}

// Follows the choice with the usual port. For example, STARTTLS to TLS with port 587 sets 465, and
// leaving TLS with port 465 sets 587; a port such as 2525 is left alone either way.
void TEPostaAyar::SecurityChange() {
    // before is read from lastSecurity_ before lastSecurity_ is moved to the new index.
    const auto now = mail::Security(security_->currentData().toInt());
    const auto before = mail::Security(security_->itemData(lastSecurity_).toInt());
    lastSecurity_ = security_->currentIndex();
    securityNote_->setVisible(now == mail::Security::None);
    // the usual port of the choice, unless the user wrote a port of their own
    if (now == mail::Security::Tls && (port_->value() == 25 || port_->value() == 587))
        port_->setValue(465);
    else if (before == mail::Security::Tls && now != mail::Security::Tls && port_->value() == 465)
        port_->setValue(587);
}

void TEPostaAyar::CAFileClick() {
    dialogs::FileRequest r;
    r.title = QStringLiteral("Sunucunun sertifika dosyası");
    r.filter = QStringLiteral("Sertifika (*.pem *.crt)|*.pem;*.crt|Tüm dosyalar|*");
    r.fileName = caFile_->text();
    const QString chosen = dialogs::service().openFile(r);
    // An empty answer from the file dialog leaves the field unchanged.
    if (!chosen.isEmpty())
        caFile_->setText(chosen);
}

// Checks the fields in form order and returns the first problem, pointing field at the widget to
// focus. An empty address passes here, so an incomplete account can still be saved, while
// DeneClick adds settingsProblem. The password may hold anything but C0 control characters and
// DEL, since a line break would split its Key=Value line.
QString TEPostaAyar::fieldProblem(QWidget** field) const {
    const mail::Settings s = settings();
    if (!s.email.isEmpty()) {
        const QString why = mail::addressProblem(s.email);
        if (!why.isEmpty()) {
            *field = email_;
            return QStringLiteral("Gönderen e-posta adresi kullanılamaz: %1.").arg(why);
        }
    }
    for (QChar c : s.pass)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            *field = pass_;
            return QStringLiteral("Şifrede satır sonu ya da denetim karakteri var.");
        }
    const QString server = mail::serverProblem(s.smtp);
    if (!server.isEmpty()) {
        *field = smtp_;
        return server;
    }
    // isReadable is also false for a file that does not exist.
    if (!s.caFile.isEmpty() && !QFileInfo(s.caFile).isReadable()) {
        *field = caFile_;
        return QStringLiteral("Sertifika dosyası “%1” bulunamadı ya da okunamıyor.").arg(s.caFile);
    }
    return QString();
}

// Field checks come first so nothing is written while a field is refused. A save failure has no
// field, so focus stays where it was. On any problem the dialog stays open.
void TEPostaAyar::accept() {
    QWidget* field = nullptr;
    QString problem = fieldProblem(&field);
    if (problem.isEmpty())
        problem = mail::saveSettings(file_, settings());
    if (!problem.isEmpty()) {
        dialogs::service().message(
            {settingsCaption(), problem, dialogs::Icon::Warning, dialogs::Ok, dialogs::Ok});
        if (field)
            field->setFocus();
        return;
    }
    QDialog::accept();
}

// The field checks run first, then settingsProblem on the same values. A failure is shown through
// tryEnded, like a login result, without starting a thread.
void TEPostaAyar::DeneClick() {
    if (trying())
        return;
    QWidget* field = nullptr;
    QString problem = fieldProblem(&field);
    const mail::Settings s = settings();
    if (problem.isEmpty())
        problem = mail::settingsProblem(s);
    if (!problem.isEmpty()) {
        tryEnded(false, problem);
        if (field)
            field->setFocus();
        return;
    }
    // The button stays disabled until tryEnded runs.
    dene_->setEnabled(false);
    result_->setText(QStringLiteral("%1 sunucusuna bağlanılıyor...").arg(s.smtp));
    std::shared_ptr<std::atomic<bool>> cancel = cancel_;
    worker_ = std::thread([this, s, cancel] {
        // The settings are copied into the thread, and the timeout is fixed at 20 seconds.
        const mail::Outcome o = mail::tryLogin(s, 20, cancel.get());
        // When the dialog is being destroyed the flag is set, and nothing is posted.
        if (cancel->load())
            return;
        const bool ok = o.kind == mail::Outcome::Delivered;
        const QString text = o.text;
        // back on the window's thread; dropped when the window is gone by then
        QMetaObject::invokeMethod(
            this,
            [this, ok, text] {
                // The posted call runs after the worker's work is done, so this join waits at most
                // for its thread to exit.
                if (worker_.joinable())
                    worker_.join();
                tryEnded(ok, text);
            },
            Qt::QueuedConnection);
    });
}

// A failure shows its text in the warning colour; a success clears the style.
void TEPostaAyar::tryEnded(bool ok, const QString& text) {
    dene_->setEnabled(true);
    result_->setText(text);
    result_->setStyleSheet(ok ? QString() : warningSheet(palette()));
    emit tried(ok, text);
}

}  // namespace report
