#include "batch/commands.h"
#include "batch/csv.h"
#include "batch/import.h"
#include "data/datamodule.h"
#include "data/errors.h"

#include <QFile>

namespace batch {

int runImport(const CommandArgs& a) {
    if (a.args.size() != 1) {
        printLine(stderr,
                  QString::fromUtf8("Kullanım: tizgen-batch [--data KLASÖR] import DOSYA.csv"));
        return 2;
    }
    QFile file(a.args[0]);
    if (!file.open(QIODevice::ReadOnly)) {
        printLine(stderr, QString::fromUtf8("%1 okunamadı: %2").arg(a.args[0], file.errorString()));
        return 2;
    }
    const QString damaged = refuseDamaged(a.folder);
    if (!damaged.isEmpty()) {
        printLine(stderr, damaged);
        return 2;
    }
    QString text;
    try {
        text = decodeText(file.readAll());
    } catch (const data::Error& e) {
        printLine(stderr, QString::fromUtf8("%1: %2").arg(a.args[0], e.message()));
        printLine(stderr, QString::fromUtf8("Hiçbir kart eklenmedi."));
        return 2;
    }
    try {
        TDMKuvPro dm(a.folder);
        data::Cursor* cards = dm.MustFirmaTanTbl;
        cards->open();
        const ImportResult r = importCards(*cards, text);
        if (!r.fatal.isEmpty()) {
            printLine(stderr, r.fatal);
            printLine(stderr, QString::fromUtf8("Hiçbir kart eklenmedi."));
            return 2;
        }
        for (const auto& p : r.warnings)
            printLine(stderr,
                      QString::fromUtf8("%1. satır eklendi, uyarı: %2").arg(p.line).arg(p.reason));
        for (const auto& p : r.refused)
            printLine(stderr,
                      QString::fromUtf8("%1. satır eklenmedi: %2").arg(p.line).arg(p.reason));
        QString summary = QString::fromUtf8("%1 kart eklendi, %2 satır eklenmedi")
                              .arg(r.added)
                              .arg(r.refused.size());
        if (!r.warnings.isEmpty())
            summary += QString::fromUtf8(", %1 uyarı").arg(r.warnings.size());
        printLine(stdout, summary + QLatin1Char('.'));
        return r.refused.isEmpty() && r.warnings.isEmpty() ? 0 : 1;
    } catch (const std::exception& e) {
        printLine(stderr, QString::fromLocal8Bit(e.what()));
        return 2;
    }
}

}  // namespace batch
