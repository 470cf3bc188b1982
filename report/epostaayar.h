#pragma once

#include "report/email_core.h"

#include <QDialog>
#include <atomic>
#include <memory>
#include <thread>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace report {

/// The window "E-posta Ayarları": the mail account of the settings file (sender address,
/// password, server, port, security, certificate file), a "Dene" button that logs in with
/// what the fields hold and sends nothing, and "Kaydet", which writes the file readable by
/// its owner only and keeps the lines the window does not show (WebMail among them).
class TEPostaAyar : public QDialog {
    Q_OBJECT
public:
    explicit TEPostaAyar(QWidget* parent = nullptr,
                         const QString& settingsFile = mail::settingsPath());
    ~TEPostaAyar() override;

    /// Opens the window modally; `note` (may be empty) says at its top why it opened.
    /// True when the settings were saved.
    static bool edit(QWidget* parent, const QString& note = QString(),
                     const QString& settingsFile = mail::settingsPath());

    void setNote(const QString& note);
    /// The settings the fields hold.
    mail::Settings settings() const;
    void setSettings(const mail::Settings& s);
    /// Whether a "Dene" is under way.
    bool trying() const { return worker_.joinable(); }

    /// Saves the fields ("Kaydet"); a wrong field or a file that cannot be written is told in
    /// a message and the window stays open.
    void accept() override;

signals:
    /// A "Dene" has ended: `ok` when the server took the login; `text` is shown in the window.
    void tried(bool ok, const QString& text);

private:
    void DeneClick();
    void CAFileClick();
    void SecurityChange();
    void tryEnded(bool ok, const QString& text);
    QString fieldProblem(QWidget** field) const;

    QString file_;
    QString webMail_;  ///< not shown: kept for "Dene"
    QLabel* note_ = nullptr;
    QLineEdit* email_ = nullptr;
    QLineEdit* pass_ = nullptr;
    QLineEdit* smtp_ = nullptr;
    QSpinBox* port_ = nullptr;
    QComboBox* security_ = nullptr;
    QLabel* securityNote_ = nullptr;
    QLineEdit* caFile_ = nullptr;
    QPushButton* dene_ = nullptr;
    QLabel* result_ = nullptr;
    int lastSecurity_ = 0;
    std::thread worker_;
    std::shared_ptr<std::atomic<bool>> cancel_;
};

}  // namespace report
