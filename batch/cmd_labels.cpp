/*
 * prints the label sheet to a report file, or to a printer through a temporary PDF. The options
 * are parsed and checked first, and every refusal goes through refuse with exit code 2. The sheet
 * settings are read from the Etiket rows whose Data is 'Ayar', and the label items from all other
 * Etiket rows. The items give the filter that picks cards from Mustfirmadata in IndIsim order.
 * labels::LabelReport lays those cards out, and report::exportReport writes the result and returns
 * the page count.
 */
#include "batch/commands.h"
#include "batch/printer.h"

#include "data/cursor.h"
#include "data/database.h"
#include "labels/items.h"
#include "labels/labelreport.h"
#include "labels/settings.h"
#include "labels/sheet.h"
#include "report/error.h"
#include "report/export.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace batch {

namespace {

// every refusal prints its text to stderr and gives exit code 2.
int refuse(const QString& text) {
    printLine(stderr, text);
    return 2;
}

QString usageText() {
    return QString::fromUtf8(
        "Kullanım: tizgen-batch labels [--start N] [--offset X,Y] ÇIKTI | --printer[=AD]\n"
        "  ÇIKTI    .pdf, .htm, .html, .xls, .doc, .rtf, .csv veya .qrp uzantılı dosya\n"
        "  --printer dosya yerine yazıcıya (CUPS kuyruğu AD; verilmezse varsayılan yazıcı)\n"
        "  --start  kâğıttaki ilk boş etiketin sırası (sütun sütun sayılır; 1 ilk etiket)\n"
        "  --offset yazıcı kayması, milimetre: sağa,aşağı (ör. 2,-1 veya 0.5,-1.5); verilmezse "
        "kayıtlı ayar");
}

// the extension is matched lower-cased: "Liste.DOC" gives "doc", which is written as Rtf, and
// "qrp" is the report's native format; an unknown extension returns false and leaves f as it was.
bool formatOf(const QString& path, report::Format& f) {
    const QString ext = QFileInfo(path).suffix().toLower();
    static const struct {
        const char* ext;
        report::Format format;
    } known[] = {{"pdf", report::Format::Pdf},   {"htm", report::Format::Html},
                 {"html", report::Format::Html}, {"xls", report::Format::Xls},
                 {"doc", report::Format::Rtf},   {"rtf", report::Format::Rtf},
                 {"csv", report::Format::Csv},   {"qrp", report::Format::Native}};
    for (const auto& k : known)
        if (ext == QLatin1String(k.ext)) {
            f = k.format;
            return true;
        }
    return false;
}

}  // namespace

int runLabels(const CommandArgs& a) {
    int start = 1;
    bool startGiven = false;
    QPointF offset;
    bool offsetGiven = false;
    QString output;
    PrinterChoice printer;
    for (int i = 0; i < a.args.size(); ++i) {
        const QString& arg = a.args[i];
        if (arg == QLatin1String("--start") || arg == QLatin1String("--offset")) {
            // a value-taking option given last is refused here instead of reading past the end of
            // the list.
            if (i + 1 >= a.args.size())
                return refuse(QString::fromUtf8("“%1” seçeneğinin değeri eksik.\n").arg(arg) +
                              usageText());
            const QString value = a.args[++i];
            if (arg == QLatin1String("--start")) {
                bool ok = false;
                // any integer is taken at this point; it is checked against the sheet's geometry
                // only after the settings are read.
                start = value.toInt(&ok);
                if (!ok)
                    return refuse(
                        QString::fromUtf8("İlk etiket “%1” bir tam sayı değil.").arg(value));
                startGiven = true;
            } else {
                if (!labels::parseOffset(value, offset))
                    return refuse(
                        QString::fromUtf8("Kayma “%1” okunamadı: sağa,aşağı milimetre olarak yazın "
                                          "(ör. 2,-1 veya 0.5,-1.5; en çok ±100 mm).")
                            .arg(value));
                offsetGiven = true;
            }
        } else if (readPrinterArg(arg, printer)) {
            continue;
        } else if (arg.startsWith(QLatin1String("--"))) {
            return refuse(QString::fromUtf8("Bilinmeyen seçenek “%1”.\n").arg(arg) + usageText());
        } else if (output.isEmpty()) {
            output = arg;
        } else {
            return refuse(QString::fromUtf8("Birden çok çıktı dosyası verildi.\n") + usageText());
        }
    }
    if (printer.wanted && !output.isEmpty())
        return refuse(QString::fromUtf8("Ya bir çıktı dosyası ya --printer verin, ikisi birden "
                                        "olmaz.\n") +
                      usageText());
    // to a printer: the labels go as a PDF, which the print system turns into the printer's own
    QTemporaryDir spool;
    if (printer.wanted) {
        if (!spool.isValid())
            return refuse(QString::fromUtf8("Geçici klasör açılamadı; etiketler basılmadı."));
        // the spool file ends in .pdf, so formatOf below picks Pdf for printing.
        output = spool.filePath(QStringLiteral("etiketler.pdf"));
    }
    // with neither a file nor --printer there is nothing to write to.
    if (output.isEmpty())
        return refuse(usageText());
    report::Format format;
    if (!formatOf(output, format))
        return refuse(QString::fromUtf8("“%1” için çıktı biçimi bilinmiyor: uzantı .pdf, .htm, "
                                        ".html, .xls, .doc, .rtf, .csv veya .qrp olmalı.")
                          .arg(output));
    // a folder without the data file is refused before any database is opened.
    if (!QFileInfo::exists(QDir(a.folder).filePath(data::Database::fileName())))
        return refuse(QString::fromUtf8("“%1” klasöründe %2 yok.")
                          .arg(QDir(a.folder).absolutePath(), data::Database::fileName()));
    // an offset from the command line is used for this run only; otherwise the saved printer
    // offset applies.
    if (!offsetGiven)
        offset = labels::printerOffset();

    try {
        data::Database db(a.folder);
        db.checkTable(QStringLiteral("Etiket"));
        db.checkTable(QStringLiteral("Mustfirmadata"));
        data::Cursor sheet(db, QStringLiteral("Etiket"));
        // the 'Ayar' rows hold the sheet's settings; the rows read below with the opposite filter
        // are the label items, so each Etiket row is read by exactly one of the two cursors.
        sheet.setFilter(QStringLiteral("Data='Ayar'"));
        sheet.open();
        const labels::SheetSettings settings = labels::SheetSettings::fromDataSet(sheet);
        const labels::SheetGeometry g = labels::sheetGeometry(settings);
        // the default start of 1 is not checked; only a start given on the command line is tested
        // against the sheet.
        if (startGiven) {
            const QString why = labels::checkStartLabel(g, start);
            if (!why.isEmpty())
                return refuse(why);
        }
        data::Cursor items(db, QStringLiteral("Etiket"));
        items.setFilter(QStringLiteral("Data<>'Ayar'"));
        items.open();
        const QVector<labels::LabelItem> its = labels::readItems(items);
        const labels::ListFilter filter = labels::buildFilter(its);
        // each reason the items' conditions could not become a filter is printed, and nothing is
        // written.
        if (!filter.ok())
            return refuse(filter.refused.join(QLatin1Char('\n')) +
                          QString::fromUtf8("\nEtiketler basılmadı."));
        data::Cursor cards(db, QStringLiteral("Mustfirmadata"));
        cards.setIndexName(QStringLiteral("IndIsim"));
        cards.setFilter(filter.text);
        cards.open();
        const int count = cards.recordCount();
        // no matching card is not an error in the arguments, so the exit code is 1 and no file or
        // print job is made.
        if (count == 0) {
            printLine(stderr, printer.wanted
                                  ? QString::fromUtf8("Koşullara uyan kart yok; hiçbir şey "
                                                      "yazdırılmadı.")
                                  : QString::fromUtf8("Koşullara uyan kart yok; “%1” yazılmadı.")
                                        .arg(output));
            return 1;
        }
        labels::PrintOptions o;
        o.startLabel = start;
        o.offsetMm = offset;
        labels::LabelReport r;
        r.setUp(settings, its, &cards, o);
        const int pageCount = report::exportReport(format, r.report(), output);
        // for a printer, the PDF written to the spool folder is handed to the print system, and
        // sent completes the sentence printed on success.
        if (printer.wanted) {
            QString sent;
            const QString why =
                sendToPrinter(output, printer, QStringLiteral("Tizgen etiketleri"), &sent);
            if (!why.isEmpty())
                return refuse(why + QString::fromUtf8("\nEtiketler basılmadı."));
            printLine(stdout, QString::fromUtf8("%1 etiket, %2 sayfa %3.")
                                  .arg(count)
                                  .arg(pageCount)
                                  .arg(sent));
            return 0;
        }
        printLine(stdout, QString::fromUtf8("%1 etiket, %2 sayfa: %3")
                              .arg(count)
                              .arg(pageCount)
                              .arg(QFileInfo(output).absoluteFilePath()));
        return 0;
    } catch (const report::Error& e) {
        return refuse(e.message());
    } catch (const data::Error& e) {
        return refuse(e.message());
    } catch (const std::exception& e) {
        return refuse(QString::fromUtf8(e.what()));
    }
}

}  // namespace batch
