#include "batch/commands.h"
#include "batch/csv.h"
#include "batch/import.h"
#include "data/datamodule.h"
#include "data/errors.h"

#include <QFile>
#include <QFileInfo>

namespace batch {

namespace {

bool isVCardFile(const QString& path, const QByteArray& head) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("vcf") || suffix == QLatin1String("vcard"))
        return true;
    return head.trimmed().toUpper().startsWith("BEGIN:VCARD") ||
           head.mid(3).trimmed().toUpper().startsWith("BEGIN:VCARD");  // after a UTF-8 mark
}

}  // namespace

int runImport(const CommandArgs& a) {
    ImportOptions options;
    QStringList files;
    for (const QString& arg : a.args) {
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        printLine(stderr, QString::fromUtf8("%1 okunamadı: %2").arg(path, file.errorString()));
        return 2;
    }
    const QString damaged = refuseDamaged(a.folder);
    if (!damaged.isEmpty()) {
        printLine(stderr, damaged);
        return 2;
    }
    const QByteArray bytes = file.readAll();
    const bool vcard = isVCardFile(path, bytes.left(64));
    QString text;
    if (!vcard) {
        try {
            text = decodeText(bytes);
        } catch (const data::Error& e) {
            printLine(stderr, QString::fromUtf8("%1: %2").arg(path, e.message()));
            printLine(stderr, QString::fromUtf8("Hiçbir kart eklenmedi."));
            return 2;
        }
    }
    try {
        TDMKuvPro dm(a.folder);
        data::Cursor* cards = dm.MustFirmaTanTbl;
        cards->open();
        const ImportResult r = vcard ? importVCards(*cards, bytes, options) : importCards(*cards, text, options);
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
        if (!r.duplicates.isEmpty())
            summary += QString::fromUtf8(", %1 kart var olanlarla aynı görünüyor").arg(r.duplicates.size());
        printLine(stdout, summary + QLatin1Char('.'));
        return r.refused.isEmpty() && r.warnings.isEmpty() && r.duplicates.isEmpty() ? 0 : 1;
    } catch (const std::exception& e) {
        printLine(stderr, QString::fromLocal8Bit(e.what()));
        return 2;
    }
}

}  // namespace batch
