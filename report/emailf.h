#pragma once

#include "report/email_core.h"

#include <QObject>
#include <QPointer>
#include <atomic>
#include <memory>
#include <thread>

class QTimer;

namespace report {

/// The e-mail sender of a preview window: sends the printout, written as an HTML file, to one
/// recipient, by SMTP or, for the web-mail providers, over HTTP. It shows nothing of its own;
/// the network work runs on a worker thread so that the window stays alive meanwhile.
class TeMailF : public QObject {
    Q_OBJECT
public:
    /// Reads the settings file and checks it (FormCreate). When a check fails its message is
    /// shown and no sender is made (nullptr).
    static TeMailF* create(QObject* owner, const QString& settingsFile = mail::settingsPath());
    /// The sender that belongs to `owner`, made when it has none (nullptr when it cannot be).
    static TeMailF* of(QObject* owner);
    ~TeMailF() override;

    /// Sends the HTML file to the recipient with the report title in the subject; a recipient
    /// that is no single plain address is refused with a message. Returns at
    /// once: an SMTP send starts on the timer 100 ms later and, while no connection can be
    /// made, tries again every 8 s. The sender removes itself when an SMTP attempt has ended.
    void SendReport(const QString& recipient, const QString& title, const QString& htmlPath);

    const mail::Settings& settings() const { return settings_; }
    QTimer* Timer1 = nullptr;

    /// false: one attempt only, a missing connection ends the send as a failure (batch use).
    void setWaitForConnection(bool wait) { wait_ = wait; }
    /// The program name in front of the subject (the executable's name unless set).
    void setProgramName(const QString& name) { program_ = name; }
    /// The SMTP connect timeout in seconds (20 unless set).
    void setConnectTimeout(int seconds) { connectTimeout_ = seconds; }
    /// Whether an attempt is on its way on the worker thread.
    bool busy() const { return busy_; }

signals:
    /// A send has ended: `delivered` when the server took the message; `text` is what was
    /// shown to the user (empty on an encrypted SMTP success and for an empty web-mail answer;
    /// it says so when the message went unencrypted).
    void finished(bool delivered, const QString& text);
    /// An SMTP attempt found no connection; the timer tries again.
    void waiting(const QString& reason);

private:
    explicit TeMailF(const mail::Settings& s, QObject* owner);
    void Timer1Timer();
    void SendByWebMail(const QString& recipient, const QString& title, const QString& sender,
                       const QByteArray& html);
    void startWorker(std::function<mail::Outcome(const std::atomic<bool>*)> work, bool smtp);
    void attemptEnded(quint64 job, bool smtp, const mail::Outcome& o);
    void joinWorker();

    mail::Settings settings_;
    mail::SmtpJob job_;
    quint64 jobNumber_ = 0;
    bool wait_ = true;
    bool busy_ = false;
    int connectTimeout_ = 20;
    QString program_;
    std::thread worker_;
    std::shared_ptr<std::atomic<bool>> cancel_;
};

}  // namespace report
