#include "batch/commands.h"
#include "batch/import.h"
#include "data/datamodule.h"

#include <QFile>

namespace batch {

int runImport(const CommandArgs& a) {
    if (a.args.size() != 1) {
        printLine(stderr, QString::fromUtf8("Kullanım: tizgen-batch [--data KLASÖR] import DOSYA.csv"));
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
    const QString text = QString::fromUtf8(file.readAll());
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
        for (const auto& p : r.refused)
            printLine(stderr, QString::fromUtf8("%1. satır eklenmedi: %2").arg(p.line).arg(p.reason));
        printLine(stdout, QString::fromUtf8("%1 kart eklendi, %2 satır eklenmedi.")
                              .arg(r.added)
                              .arg(r.refused.size()));
        return r.refused.isEmpty() ? 0 : 1;
    } catch (const std::exception& e) {
        printLine(stderr, QString::fromLocal8Bit(e.what()));
        return 2;
    }
}

}  // namespace batch
