/*
 * Runs a report's e-mail send from the GUI thread. create reads and checks the settings, and
 * SendReport checks the recipient and reads the HTML file. It then either starts a web-mail worker
 * at once, or stores an SMTP job and arms Timer1, whose ticks run sendSmtp on a worker thread.
 * Each attempt carries the jobNumber_ it started under, and attemptEnded, queued back to the
 * object's thread, drops results of older jobs. While waiting is on, attemptEnded keeps retrying
 * an SMTP send that found no connection; otherwise it reports the outcome through dialogs and
 * finished. The shared cancel flag lets the destructor stop a worker from posting a late result.
 */
#include "report/emailf.h"

#include "dialogs/service.h"
#include "report/error.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QTimer>

namespace report {

// A refusal of the file itself comes first; settingsProblem runs only on a file that was accepted.
// Either problem is shown as a warning and nullptr is returned, so callers must check it.
TeMailF* TeMailF::create(QObject* owner, const QString& settingsFile) {
    const mail::SettingsRead read = mail::readSettings(settingsFile);
    QString problem = read.refusal;
    if (problem.isEmpty())
        problem = mail::settingsProblem(read.settings);
    if (!problem.isEmpty()) {
        dialogs::service().message(
            {mail::refusalCaption(), problem, dialogs::Icon::Warning, dialogs::Ok, dialogs::Ok});
        return nullptr;
    }
    return new TeMailF(read.settings, owner);
}

// Reuses a sender that is a direct child of owner, so a second send from the same window replaces
// its pending SMTP job; otherwise one is created from the default settings path, which may give
// nullptr.
TeMailF* TeMailF::of(QObject* owner) {
    if (auto* existing = owner->findChild<TeMailF*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return create(owner);
}

// cancel_ is held through a shared_ptr so the worker's copy stays valid for its whole run.
TeMailF::TeMailF(const mail::Settings& s, QObject* owner)
    : QObject(owner), settings_(s), cancel_(std::make_shared<std::atomic<bool>>(false)) {
    setObjectName(QStringLiteral("eMailF"));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, &TeMailF::Timer1Timer);
    program_ = QCoreApplication::applicationFilePath();
}

TeMailF::~TeMailF() {
    // a send still under way is dropped with its sender
    cancel_->store(true);
    // Joining waits for the blocking send to return; setting the flag first keeps the worker from
    // posting attemptEnded to an object being destroyed.
    joinWorker();
}

void TeMailF::joinWorker() {
    if (worker_.joinable())
        worker_.join();
}

// The recipient is trimmed before every check and use. Each refusal still emits finished(false,
// ...); an empty recipient gives an empty text.
void TeMailF::SendReport(const QString& recipient, const QString& title, const QString& htmlPath) {
    if (recipient.trimmed().isEmpty()) {
        dialogs::service().message({QStringLiteral("e-mail adresi boş"),
                                    QStringLiteral("Gönderilecek e-Posta adresini yazmalısınız."),
                                    dialogs::Icon::Warning, dialogs::Ok, dialogs::Ok});
        emit finished(false, QString());
        return;
    }
    const QString refusal = mail::recipientProblem(recipient.trimmed());
    if (!refusal.isEmpty()) {
        dialogs::service().message({QStringLiteral("e-mail adresi geçersiz"), refusal,
                                    dialogs::Icon::Warning, dialogs::Ok, dialogs::Ok});
        emit finished(false, refusal);
        return;
    }
    const QString sender = mail::senderName();
    QFile f(htmlPath);
    if (!f.open(QIODevice::ReadOnly)) {
        const Error e(QStringLiteral("\"%1\" okunamadı: %2").arg(htmlPath, f.errorString()));
        dialogs::showException(e);
        emit finished(false, e.message());
        return;
    }
    const QByteArray html = f.readAll();
    // The server name alone chooses the way: web mail skips the message build and the timer, so it
    // has no retry.
    if (mail::isWebMail(settings_.smtp)) {
        SendByWebMail(recipient.trimmed(), title, sender, html);
        return;
    }
    mail::Message m;
    m.fromName = sender;
    m.from = settings_.email;
    m.to = recipient.trimmed();
    m.subject = mail::subjectFor(program_, title);
    m.html = html;
    // job_ is rebuilt whole so nothing of an earlier job carries over; heloName stays empty, so
    // the machine's host name is used.
    job_ = mail::SmtpJob{};
    job_.settings = settings_;
    job_.recipient = m.to;
    job_.message = mail::buildMessage(m);
    job_.connectTimeoutSeconds = connectTimeout_;
    // A new number makes any attempt already on the worker thread stale, and attemptEnded drops
    // its result.
    ++jobNumber_;
    // a newer message replaces one still waiting: only the newer one goes
    Timer1->stop();
    Timer1->setInterval(100);
    Timer1->start();
}

// The interval is set to 8 s before the busy check, so later ticks keep that pace even when this
// one is skipped. The job is copied into the lambda, so a later SendReport cannot change the
// running send.
void TeMailF::Timer1Timer() {
    Timer1->setInterval(8000);
    if (busy_)
        return;
    const mail::SmtpJob job = job_;
    startWorker([job](const std::atomic<bool>* cancel) { return mail::sendSmtp(job, cancel); },
                true);
}

void TeMailF::SendByWebMail(const QString& recipient, const QString& title, const QString& sender,
                            const QByteArray& html) {
    mail::WebMailJob job;
    job.settings = settings_;
    job.recipient = recipient;
    job.senderName = sender;
    job.title = title;
    job.html = html;
    job.now = QDateTime::currentDateTime();
    job.locale = QLocale();
    ++jobNumber_;
    startWorker([job](const std::atomic<bool>* cancel) { return mail::sendWebMail(job, cancel); },
                false);
}

// A previous worker must have ended before worker_ is reassigned, since assigning to a joinable
// std::thread terminates the program; this call blocks until it has.
void TeMailF::startWorker(std::function<mail::Outcome(const std::atomic<bool>*)> work, bool smtp) {
    joinWorker();
    busy_ = true;
    const quint64 number = jobNumber_;
    std::shared_ptr<std::atomic<bool>> cancel = cancel_;
    worker_ = std::thread([this, work, number, smtp, cancel] {
        const mail::Outcome o = work(cancel.get());
        if (cancel->load())
            return;
        // back on the window's thread; dropped when the sender is gone by then
        QMetaObject::invokeMethod(
            this, [this, number, smtp, o] { attemptEnded(number, smtp, o); }, Qt::QueuedConnection);
    });
}

// busy_ is cleared and the thread joined before the stale check, so a dropped result still frees
// the worker for the next tick.
void TeMailF::attemptEnded(quint64 job, bool smtp, const mail::Outcome& o) {
    busy_ = false;
    joinWorker();
    if (job != jobNumber_)
        return;  // a newer message is waiting for the next tick
    // With waiting on, a missing SMTP connection leaves Timer1 running and the sender alive, and
    // the next tick retries the same job_. With waiting off it falls through and is shown as a
    // failure.
    if (smtp && o.kind == mail::Outcome::NoConnection && wait_) {
        emit waiting(o.text);
        return;
    }
    Timer1->stop();
    QString shown;
    switch (o.kind) {
        case mail::Outcome::Delivered:
            // an SMTP send is silent unless it went unencrypted: then the user is told
            if (!smtp || !o.unencrypted.isEmpty()) {
                shown = QStringLiteral("Posta gönderildi");
                if (!o.unencrypted.isEmpty())
                    shown += QStringLiteral(".\n") + o.unencrypted;
                dialogs::inform(QStringLiteral("e-Mail"), shown);
            }
            break;
        // An empty discovery answer ends the send with nothing shown and an empty text.
        case mail::Outcome::EmptyAnswer:
            break;
        case mail::Outcome::InvalidAnswer:
            shown = QStringLiteral("Server' in cevabı geçersiz...");
            dialogs::inform(dialogs::applicationTitle(), shown);
            break;
        case mail::Outcome::NoConnection:
        case mail::Outcome::Failed: {
            const Error e(o.text);
            shown = o.text;
            dialogs::showException(e);
            break;
        }
    }
    emit finished(o.kind == mail::Outcome::Delivered, shown);
    // each SMTP attempt reads the settings anew through a new sender
    if (smtp)
        deleteLater();
}

}  // namespace report
