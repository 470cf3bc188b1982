/*
 * writes the cards of a data folder to one vCard or CSV file from the command line. The options
 * are read first, with any bad value refused with exit code 2 before the data file is touched.
 * Then the mode's export filter is narrowed to one category or one card. The cards are read
 * through the data module's card cursor in IndIsim order, and interchange::exportFile writes them.
 * A progress line is shown only where the terminal allows it.
 */
#include "batch/commands.h"
#include "card/cardprint.h"
#include "card/cardrules.h"
#include "data/cursor.h"
#include "data/datamodule.h"
#include "data/errors.h"
#include "data/filter.h"
#include "interchange/cardexport.h"
#include "interchange/cardmap.h"

#include <QFileInfo>

namespace batch {

int runExport(const CommandArgs& a) {
    int mode = 0;
    QString cards = QStringLiteral("all");
    int version = 3;
    QStringList files;
    const QString usage = QString::fromUtf8(
        "Kullanım: tizgen-batch [--data KLASÖR] export [--mode 0-4] "
        "[--cards all|category:HARF|card:KOD] [--vcard 3.0|4.0] DOSYA.vcf|DOSYA.csv");
    for (int i = 0; i < a.args.size(); ++i) {
        const QString& w = a.args[i];
        // an option given last with no value is not read as an option here; it falls to the "--"
        // branch below and gets the usage text, so "--mode" alone ends with exit code 2.
        const bool hasNext = i + 1 < a.args.size();
        if (w == QLatin1String("--mode") && hasNext) {
            bool ok = false;
            mode = a.args[++i].toInt(&ok);
            // "--mode 7" or "--mode x" is refused; only 0, 1, 2, 3 and 4 pass.
            if (!ok || mode < 0 || mode > 4) {
                printLine(stderr, QString::fromUtf8("--mode 0 ile 4 arasında bir sayı ister.\n") + usage);
                return 2;
            }
        } else if (w == QLatin1String("--cards") && hasNext) {
            cards = a.args[++i];
        } else if (w == QLatin1String("--vcard") && hasNext) {
            const QString v = a.args[++i];
            if (v != QLatin1String("3.0") && v != QLatin1String("4.0")) {
                printLine(stderr, QString::fromUtf8("--vcard 3.0 ya da 4.0 ister.\n") + usage);
                return 2;
            }
            version = v == QLatin1String("4.0") ? 4 : 3;
        } else if (w.startsWith(QLatin1String("--"))) {
            printLine(stderr, usage);
            return 2;
        } else {
            files << w;
        }
    }
    // no file, or two files, is a usage error.
    if (files.size() != 1) {
        printLine(stderr, usage);
        return 2;
    }
    const QString path = files[0];
    const QString suffix = QFileInfo(path).suffix().toLower();
    // the suffix is compared lower-cased, so "Rehber.VCF" and "x.vcard" are both written as vCard,
    // and anything but vcf, vcard or csv is refused.
    const bool vcf = suffix == QLatin1String("vcf") || suffix == QLatin1String("vcard");
    if (!vcf && suffix != QLatin1String("csv")) {
        printLine(stderr, QString::fromUtf8("Dosya adı .vcf ya da .csv ile bitmeli: %1").arg(path));
        return 2;
    }
    // the choice of cards, as filter texts whose values are quoted, never pasted
    // the mode's view; reserved rows are never written
    QString filter = card::exportFilter(mode);
    if (cards.startsWith(QLatin1String("category:"))) {
        // "category:" is 9 characters, so "category:b" leaves "b", which is upper-cased to "B";
        // "category:" with nothing after it, or "category:ab", is refused.
        const QString mf = cards.mid(9);
        if (mf.size() != 1) {
            printLine(stderr, QString::fromUtf8("Kategori tek harf olmalı (örneğin --cards category:B)."));
            return 2;
        }
        filter += QStringLiteral(" And ") + card::categoryFilter(mf.toUpper());
    } else if (cards.startsWith(QLatin1String("card:"))) {
        bool ok = false;
        // "card:" is 5 characters: "card:12" becomes " And Kod=12", and the code goes in as a
        // parsed integer, so no text from the argument reaches the filter.
        const int kod = cards.mid(5).toInt(&ok);
        if (!ok) {
            printLine(stderr, QString::fromUtf8("card: bir kart kodu ister (örneğin --cards card:12)."));
            return 2;
        }
        filter += QStringLiteral(" And Kod=%1").arg(kod);
    } else if (cards != QLatin1String("all")) {
        printLine(stderr, QString::fromUtf8("--cards için all, category:HARF ya da card:KOD yazın."));
        return 2;
    }
    try {
        // the data module is opened only after every argument has passed; a data::Error while
        // opening or writing is printed and gives exit code 2.
        TDMKuvPro dm(a.folder);
        data::Cursor& c = *dm.MustFirmaTanTbl;
        c.setIndexName(QStringLiteral("IndIsim"));
        c.setFilter(filter);
        interchange::ExportOptions options;
        options.vcard = vcf;
        options.version = version;
        TerminalProgress shown;
        if (shown.on())
            options.progress = [&](int done, int total) {
                shown.show(QString::fromUtf8("%1 / %2 kart").arg(done).arg(total));
            };
        const int n = interchange::exportFile(c, path, options);
        // the progress line is cleared before the count is printed, so the summary does not land
        // on top of it.
        shown.clear();
        printLine(stdout, QString::fromUtf8("%1 kart yazıldı: %2").arg(n).arg(path));
        return 0;
    } catch (const data::Error& e) {
        printLine(stderr, e.message());
        return 2;
    }
}

}  // namespace batch
