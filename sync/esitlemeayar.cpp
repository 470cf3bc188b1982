/*
 * The settings dialog of the card sync: the constructor wires the buttons and fills the fields
 * from the file at path_, or shows that file's refusal in the result label instead. settings()
 * reads the fields back, trimming all but the password; DeneClick tests a connection with them,
 * and KaydetClick checks them, writes them to path_ and closes the dialog only when both steps
 * succeed.
 */
#include "sync/esitlemeayar.h"

#include "dialogs/service.h"
#include "sync/engine.h"
#include "ui_esitlemeayar.h"

#include <QApplication>
#include <QLabel>

namespace cardsync {

TEsitlemeAyar::TEsitlemeAyar(QWidget* parent, const QString& path)
    : QDialog(parent), ui(std::make_unique<Ui::TEsitlemeAyar>()), path_(path) {
    // setupUi must come first: the labels and their buddies looped over below exist only after it.
    ui->setupUi(this);
    // every field is named by its caption for a screen reader
    for (QLabel* l : findChildren<QLabel*>())
        if (l->buddy())
            l->buddy()->setAccessibleName(l->text().remove(QLatin1Char('&')).remove(QLatin1Char(':')));
    // The certificate button and the checkbox are not the buddy of any label, so they are named
    // here by hand.
    ui->CAFileSec->setAccessibleName(QString::fromUtf8("Sertifika dosyası seç"));
    ui->InsecureCheck->setAccessibleName(ui->InsecureCheck->text().remove(QLatin1Char('&')));
    ui->SonucLabel->setAccessibleName(QString::fromUtf8("Sonuç"));
    connect(ui->Dene, &QPushButton::clicked, this, &TEsitlemeAyar::DeneClick);
    connect(ui->Kaydet, &QPushButton::clicked, this, &TEsitlemeAyar::KaydetClick);
    connect(ui->Vazgec, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->CAFileSec, &QPushButton::clicked, this, &TEsitlemeAyar::CAFileSecClick);
    // On a refusal the fields keep their designer defaults and the cause is shown in the result
    // label.
    const SettingsRead r = readSettings(path_);
    if (!r.refusal.isEmpty())
        ui->SonucLabel->setText(r.refusal);
    else
        setSettings(r.settings);
}

TEsitlemeAyar::~TEsitlemeAyar() = default;

void TEsitlemeAyar::setSettings(const Settings& s) {
    ui->URLEdit->setText(s.url);
    ui->UserEdit->setText(s.user);
    ui->PassEdit->setText(s.pass);
    ui->CAFileEdit->setText(s.caFile);
    ui->InsecureCheck->setChecked(s.insecure);
}

Settings TEsitlemeAyar::settings() const {
    Settings s;
    s.url = ui->URLEdit->text().trimmed();
    s.user = ui->UserEdit->text().trimmed();
    s.pass = ui->PassEdit->text();
    s.caFile = ui->CAFileEdit->text().trimmed();
    s.insecure = ui->InsecureCheck->isChecked();
    return s;
}

QString TEsitlemeAyar::result() const {
    return ui->SonucLabel->text();
}

void TEsitlemeAyar::DeneClick() {
    ui->SonucLabel->setText(QString::fromUtf8("Sunucuya bağlanılıyor…"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Lets the label text and wait cursor appear before tryConnection blocks the event loop.
    QApplication::processEvents();
    bool ok = false;
    const QString text = tryConnection(settings(), &ok);
    QApplication::restoreOverrideCursor();
    ui->SonucLabel->setText(text);
}

void TEsitlemeAyar::KaydetClick() {
    const Settings s = settings();
    const QString problem = settingsProblem(s);
    // A problem or a failed write only warns; the dialog stays open with the fields as typed.
    if (!problem.isEmpty()) {
        dialogs::warn(windowTitle(), problem);
        return;
    }
    const QString failed = writeSettings(path_, s);
    if (!failed.isEmpty()) {
        dialogs::warn(windowTitle(), failed);
        return;
    }
    accept();
}

void TEsitlemeAyar::CAFileSecClick() {
    dialogs::FileRequest r;
    r.title = QString::fromUtf8("Sertifika dosyası");
    r.filter = QString::fromUtf8("Sertifikalar (*.pem *.crt *.cer);;Bütün dosyalar (*)");
    r.fileName = ui->CAFileEdit->text();
    const QString f = dialogs::service().openFile(r);
    // An empty answer leaves the certificate path as it was.
    if (!f.isEmpty())
        ui->CAFileEdit->setText(f);
}

}  // namespace cardsync
