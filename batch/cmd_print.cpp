/*
 * Runs the print command: it parses the words after the command's name into a card::PrintJob and
 * either an output path or a printer choice, then renders the cards to a file whose extension
 * picks the format. With --printer, the pages go to a PDF in a temporary directory that is then
 * handed to sendToPrinter, so a file and a printer exclude each other. Progress is drawn on
 * standard error only when that is a terminal, and every exit after rendering starts ends the
 * progress line before its own message. Exit status is 0 on success and 2 for usage, file or print
 * errors.
 */
#include "batch/commands.h"
#include "batch/printer.h"
#include "card/cardprint.h"
#include "data/datamodule.h"
#include "report/error.h"

#include <unistd.h>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace batch {

namespace {

const char* const kUsage =
    "Kullanım: tizgen-batch [--data KLASÖR] print [--form AD] "
    "[--cards all|category:HARF|card:KOD] [--mode 0-4] ÇIKTI | --printer[=AD]\n"
    "ÇIKTI dosyasının uzantısı biçimi seçer: .pdf, .htm/.html, .xls, .doc/.rtf, .csv, .qrp\n"
    "--printer: dosya yerine yazıcıya (CUPS kuyruğu AD; verilmezse varsayılan yazıcı)";

// Prints the specific reason, when there is one, before the general usage text, and returns 2 so
// each caller can return its result directly.
int usageError(const QString& why) {
    if (!why.isEmpty())
        printLine(stderr, why);
    printLine(stderr, QString::fromUtf8(kUsage));
    return 2;
}

}  // namespace

int runPrint(const CommandArgs& a) {
    card::PrintJob job;
    QString output;
    PrinterChoice printer;
    const QStringList& args = a.args;
    for (int i = 0; i < args.size(); ++i) {
        const QString& w = args[i];
        // Puts the word after an option into the given string and moves i past it; it gives false
        // when the option is the last word, so args {"--form"} leaves job.form untouched.
        auto value = [&](QString& into) {
            if (i + 1 >= args.size())
                return false;
            into = args[++i];
            return true;
        };
        if (w == QLatin1String("--form")) {
            if (!value(job.form) || job.form.isEmpty())
                return usageError(QString::fromUtf8("--form bir baskı formunun adını ister."));
        } else if (w == QLatin1String("--cards")) {
            if (!value(job.cards))
                return usageError(QString::fromUtf8("--cards bir seçim ister."));
        } else if (w == QLatin1String("--mode")) {
            QString m;
            bool ok = false;
            // ok stays false when --mode has no value or a value that is not a number, so both
            // cases get the same refusal; "--mode 7" parses but fails the 0 to 4 range.
            if (value(m))
                job.mode = m.toInt(&ok);
            if (!ok || job.mode < 0 || job.mode > 4)
                return usageError(QString::fromUtf8("--mode 0 ile 4 arasında bir sayı ister."));
        } else if (readPrinterArg(w, printer)) {
            continue;
        } else if (w.startsWith(QLatin1String("--"))) {
            return usageError(QString::fromUtf8("“%1” seçeneği tanınmıyor.").arg(w));
        } else if (output.isEmpty()) {
            output = w;
        } else {
            return usageError(QString::fromUtf8("Tek bir çıktı dosyası verin."));
        }
    }
    if (printer.wanted && !output.isEmpty())
        return usageError(QString::fromUtf8("Ya bir çıktı dosyası ya --printer verin, ikisi "
                                            "birden olmaz."));
    if (output.isEmpty() && !printer.wanted)
        return usageError(QString::fromUtf8("Çıktı dosyası verilmedi."));
    // to a printer: the pages go as a PDF, which the print system turns into the printer's own
    QTemporaryDir spool;
    // The temporary directory lives until the function returns, so the spooled PDF still exists
    // when sendToPrinter runs; its .pdf name also makes formatForPath choose PDF.
    if (printer.wanted) {
        if (!spool.isValid()) {
            printLine(stderr, QString::fromUtf8("Geçici klasör açılamadı; hiçbir şey yazdırılmadı."));
            return 2;
        }
        output = spool.filePath(QStringLiteral("tizgen.pdf"));
    }

    // progress only where someone watches it
    const bool terminal = isatty(fileno(stderr));
    // shown starts at -1 so the first percentage, even 0, is always drawn, and repeats of the same
    // value are skipped.
    int shown = -1;
    auto progress = [&](int p) {
        if (!terminal || p == shown)
            return;
        shown = p;
        // The carriage return moves back to the start of the line, so each percentage overwrites
        // the last; %1 is right-aligned in three columns, so 7 prints as "  7", and 100 switches
        // to the file-writing text.
        const QString text = p < 100 ? QString::fromUtf8("\rSayfalar hazırlanıyor: %1%").arg(p, 3)
                                     : QString::fromUtf8("\rSayfalar hazır, dosya yazılıyor...");
        std::fputs(text.toUtf8().constData(), stderr);
        std::fflush(stderr);
    };
    // Ends the rewritten line only when something was drawn, so later messages start on a line of
    // their own.
    auto endProgress = [&] {
        if (terminal && shown >= 0)
            std::fputs("\n", stderr);
    };
    try {
        // Only its throw is wanted here: the returned format is not used.
        card::formatForPath(output);  // an unknown extension is refused before any work
        // Checked before TDMKuvPro is built, so a folder without the database file is reported by
        // name and nothing is opened.
        if (!QFileInfo::exists(QDir(a.folder).filePath(data::Database::fileName()))) {
            printLine(stderr, QString::fromUtf8("“%1” klasöründe Tizgen veritabanı (%2) yok.")
                                  .arg(QDir(a.folder).absolutePath(), data::Database::fileName()));
            printLine(stderr, QString::fromUtf8("Hiçbir şey yazılmadı."));
            return 2;
        }
        TDMKuvPro dm(a.folder);
        // without anyone to watch it, no progress: the count it needs is a pass of its own
        const int pages = card::printToFile(
            dm, job, output, terminal ? std::function<void(int)>(progress) : nullptr);
        // Runs before any result line, so that line does not land on the progress line.
        endProgress();
        if (printer.wanted) {
            QString sent;
            // sent receives the wording that follows the page count in the success line.
            const QString why = sendToPrinter(output, printer, QStringLiteral("Tizgen"), &sent);
            if (!why.isEmpty()) {
                printLine(stderr, why);
                printLine(stderr, QString::fromUtf8("Hiçbir şey yazdırılmadı."));
                return 2;
            }
            printLine(stdout, QString::fromUtf8("%1 sayfa %2.").arg(pages).arg(sent));
            return 0;
        }
        printLine(stdout, QString::fromUtf8("%1 sayfa yazıldı: %2")
                              .arg(pages)
                              .arg(QFileInfo(output).absoluteFilePath()));
        return 0;
    } catch (const card::PrintError& e) {
        // Each handler ends the progress line first, then all of them fall through to the shared
        // closing message below.
        endProgress();
        printLine(stderr, e.message());
    } catch (const report::Error& e) {
        endProgress();
        printLine(stderr, e.message());
    } catch (const data::Error& e) {
        endProgress();
        printLine(stderr, e.message());
    } catch (const std::exception& e) {
        endProgress();
        printLine(stderr, QString::fromLocal8Bit(e.what()));
    }
    // Reached only after a caught exception, since every successful path returns inside the try.
    printLine(stderr, QString::fromUtf8("Hiçbir şey yazılmadı."));
    return 2;
}

}  // namespace batch
