#include "batch/commands.h"
#include "card/cardprint.h"
#include "data/datamodule.h"
#include "dialogs/service.h"
#include "report/email_core.h"
#include "report/emailf.h"
#include "report/export.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>

namespace batch {

namespace {

QString scratchHtmlPath() {
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/tizgen/Dosya.HTM");
}

int usage() {
    printLine(stderr, QString::fromUtf8("Kullanım: tizgen-batch [--data KLASÖR] mail ADRES "
                                        "[--form AD] [--cards all|category:X|card:KOD]"));
    return 2;
}

}  // namespace

int runMail(const CommandArgs& a) {
    QString address;
    card::PrintJob job;  // the address book's view, on the form in use unless one is named
    bool haveAddress = false;
    for (int i = 0; i < a.args.size(); ++i) {
        const QString& w = a.args[i];
        if (w == QLatin1String("--form") && i + 1 < a.args.size()) {
            job.form = a.args[++i];
        } else if (w == QLatin1String("--cards") && i + 1 < a.args.size()) {
            job.cards = a.args[++i];
        } else if (!w.startsWith(QLatin1String("--")) && !haveAddress) {
            address = w;
            haveAddress = true;
        } else {
            return usage();
        }
    }
    if (!haveAddress)
        return usage();
    // the address becomes an SMTP command: one plain address or nothing
    const QString refusal = report::mail::recipientProblem(address.trimmed());
    if (!refusal.isEmpty()) {
        printLine(stderr, refusal);
        return 2;
    }

    // the title the card window's address book gives its printouts
    const QString title = card::viewCaption(job.mode);
    const QString html = scratchHtmlPath();
    try {
        TDMKuvPro dm(a.folder);
        // the same printout as "Yazdır" in the card window and tizgen-batch print
        QDir().mkpath(QFileInfo(html).absolutePath());
        card::writeCards(dm, job, report::Format::Html, html);
    } catch (const card::PrintError& e) {
        printLine(stderr, e.message());
        return 2;
    } catch (const std::exception& e) {
        printLine(stderr, QString::fromUtf8(e.what()));
        return 2;
    }

    if (dialogs::applicationTitle().isEmpty())
        dialogs::setApplicationTitle(QStringLiteral("tizgen-batch"));
    QObject owner;
    report::TeMailF* sender = report::TeMailF::create(&owner);
    if (!sender)
        return 2;  // the settings' refusal is on standard error already
    // a scheduled job does not wait for a connection: one attempt, and its answer
    sender->setWaitForConnection(false);
    sender->setProgramName(QStringLiteral("tizgen"));
    bool delivered = false;
    bool ended = false;
    QEventLoop loop;
    QObject::connect(sender, &report::TeMailF::finished, &loop, [&](bool ok, const QString&) {
        delivered = ok;
        ended = true;
        loop.quit();
    });
    sender->SendReport(address, title, html);
    if (!ended)
        loop.exec();
    if (delivered)
        printLine(stdout, QString::fromUtf8("Posta %1 adresine gönderildi.").arg(address));
    return delivered ? 0 : 1;
}

}  // namespace batch
