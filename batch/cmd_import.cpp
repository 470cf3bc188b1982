/*
 * reads one CSV or vCard file into the cards table from the command line. The arguments are a file
 * and an optional --skip-duplicates. The file must exist and the folder must pass mayWrite before
 * the data module opens. interchange::importFile then returns its findings all at once, and each
 * finding is printed to stderr with its line number, followed by a summary. The exit code is 0
 * only when nothing had to be reported, 1 when cards went in with remarks, and 2 when nothing was
 * imported.
 */
#include "batch/commands.h"
#include "interchange/import.h"
#include "data/datamodule.h"
#include "data/errors.h"

#include <QFileInfo>

namespace batch {

using namespace interchange;

int runImport(const CommandArgs& a) {
    ImportOptions options;
    QStringList files;
    for (const QString& arg : a.args) {
        // any other word, even one starting with "--", is taken as a file name, so "--foo x.csv"
        // counts two files and gets the usage text.
        if (arg == QLatin1String("--skip-duplicates"))
            options.skipDuplicates = true;
        else
            files << arg;
    }
    if (files.size() != 1) {
        printLine(stderr, QString::fromUtf8("Kullanım: tizgen-batch [--data KLASÖR] import "
                                            "[--skip-duplicates] DOSYA.csv|DOSYA.vcf"));
        return 2;
    }
    const QString path = files[0];
    if (!QFileInfo(path).isFile()) {
        printLine(stderr, QString::fromUtf8("%1 okunamadı: böyle bir dosya yok.").arg(path));
        return 2;
    }
    // a folder that may not be written stops the command before the data module is opened.
    if (!mayWrite(a.folder))
        return 2;
    try {
        TDMKuvPro dm(a.folder);
        data::Cursor* cards = dm.MustFirmaTanTbl;
        cards->open();
        TerminalProgress shown;
        if (shown.on())
            options.progress = [&](qint64 done, qint64 total, int read) {
                // the percentage is done*100/total: 512 of 2048 bytes reads 25, and a total of 0
                // shows 100 rather than dividing by zero.
                shown.show(QString::fromUtf8("%1 kart okundu (%%2)").arg(read).arg(total > 0 ? done * 100 / total : 100));
                return true;
            };
        const ImportResult r = importFile(*cards, path, options);
        shown.clear();
        // a fatal result means no card was added.
        if (!r.fatal.isEmpty()) {
            printLine(stderr, r.fatal);
            printLine(stderr, QString::fromUtf8("Hiçbir kart eklenmedi."));
            return 2;
        }
        if (!r.ignoredColumns.isEmpty())
            printLine(stderr, QString::fromUtf8("Alınmayan sütunlar: %1.")
                                  .arg(r.ignoredColumns.join(QStringLiteral(", "))));
        for (const auto& p : r.warnings)
            printLine(stderr,
                      QString::fromUtf8("%1. satır eklendi, uyarı: %2").arg(p.line).arg(p.reason));
        for (const auto& p : r.refused)
            printLine(stderr,
                      QString::fromUtf8("%1. satır eklenmedi: %2").arg(p.line).arg(p.reason));
        // the same duplicate list is worded as skipped or as added with a warning, depending on
        // --skip-duplicates.
        for (const auto& d : r.duplicates)
            printLine(stderr, QString::fromUtf8(options.skipDuplicates
                                                    ? "%1. satır eklenmedi: %2 kodlu kartla aynı görünüyor."
                                                    : "%1. satır eklendi, uyarı: %2 kodlu kartla aynı görünüyor.")
                                  .arg(d.line)
                                  .arg(d.existingKod));
        QString summary = QString::fromUtf8("%1 kart eklendi, %2 satır eklenmedi")
                              .arg(r.added)
                              .arg(r.refused.size() + (options.skipDuplicates ? r.duplicates.size() : 0));
        if (!r.warnings.isEmpty())
            summary += QString::fromUtf8(", %1 uyarı").arg(r.warnings.size());
        if (r.groups)
            summary += QString::fromUtf8(", %1 grup kartı (kişi değil) alınmadı").arg(r.groups);
        if (!r.duplicates.isEmpty())
            summary += QString::fromUtf8(", %1 kart var olanlarla aynı görünüyor").arg(r.duplicates.size());
        printLine(stdout, summary + QLatin1Char('.'));
        // even when every line went in, any warning, duplicate, ignored column or group card makes
        // the exit code 1.
        return r.refused.isEmpty() && r.warnings.isEmpty() && r.duplicates.isEmpty() &&
                       r.ignoredColumns.isEmpty() && !r.groups
                   ? 0
                   : 1;
    } catch (const std::exception& e) {
        printLine(stderr, QString::fromLocal8Bit(e.what()));
        return 2;
    }
}

}  // namespace batch
