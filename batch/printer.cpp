/*
 * Reads the --printer option and sends a PDF file to a CUPS queue. sendToPrinter looks up the
 * named or default destination. Only when that lookup fails does it probe the server, to tell an
 * unreachable print system from a missing queue. The destination found is freed right after the
 * job is submitted.
 */
#include "batch/printer.h"

#include <cups/cups.h>

namespace batch {

// The bare flag clears the queue to mean the default queue, and a later occurrence overrides an
// earlier one.
bool readPrinterArg(const QString& arg, PrinterChoice& choice) {
    static const QString flag = QStringLiteral("--printer");
    if (arg == flag) {
        choice.wanted = true;
        choice.queue.clear();
        return true;
    }
    if (arg.startsWith(flag + QLatin1Char('='))) {
        choice.wanted = true;
        // For example, --printer=lp2 gives lp2, and --printer= gives an empty queue, which is the
        // default.
        choice.queue = arg.mid(flag.size() + 1);
        return true;
    }
    return false;
}

namespace {

QString lastCupsError() {
    return QString::fromUtf8(cupsLastErrorString());
}

// True when the print server (CUPS_SERVER, client.conf or the local one) does not answer.
bool printSystemDown() {
    // This makes one connection attempt, with a 5000 ms timeout, to the configured server on the
    // IPP port; the connection is closed at once.
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                5000, nullptr);
    if (!http)
        return true;
    httpClose(http);
    return false;
}

}  // namespace

QString sendToPrinter(const QString& pdf, const PrinterChoice& choice, const QString& title,
                      QString* jobText) {
    const QByteArray queue = choice.queue.toUtf8();
    cups_dest_t* dest =
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.isEmpty() ? nullptr : queue.constData(), nullptr);
    if (!dest) {
        if (printSystemDown())
            return QString::fromUtf8("Yazdırma sistemine (CUPS) ulaşılamadı: yazdırma hizmeti "
                                     "çalışmıyor ya da %1 yanıt vermiyor.")
                .arg(QString::fromUtf8(cupsServer()));
        if (queue.isEmpty())
            return QString::fromUtf8("Varsayılan yazıcı yok: --printer=AD ile bir yazıcı kuyruğu "
                                     "adı verin (kuyruklar: lpstat -p).");
        return QString::fromUtf8("“%1” adlı bir yazıcı kuyruğu yok (kuyruklar: lpstat -p).")
            .arg(choice.queue);
    }
    const QString name = QString::fromUtf8(dest->name);
    // The destination's saved options go with the job. The name is copied first because
    // cupsFreeDests frees dest.
    const int job = cupsPrintFile(dest->name, pdf.toUtf8().constData(), title.toUtf8().constData(),
                                  dest->num_options, dest->options);
    cupsFreeDests(1, dest);
    // When no job number comes back, the reason is taken from CUPS's last error.
    if (job <= 0)
        return QString::fromUtf8("“%1” yazıcısı işi almadı: %2").arg(name, lastCupsError());
    if (jobText)
        *jobText = QString::fromUtf8("“%1” yazıcısına gönderildi (iş %2)").arg(name).arg(job);
    return QString();
}

}  // namespace batch
