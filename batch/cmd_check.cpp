#include "batch/commands.h"
#include "data/backup.h"
#include "data/database.h"
#include "data/storefile.h"

#include <QDir>
#include <QFileInfo>

namespace batch {

int runCheck(const CommandArgs& a) {
    if (!a.args.isEmpty()) {
        printLine(stderr, QString::fromUtf8("Kullanım: tizgen-batch [--data KLASÖR] check"));
        return 2;
    }
    const QString file = QDir(a.folder).filePath(data::Database::fileName());
    if (!QFileInfo::exists(file)) {
        printLine(stderr, QString::fromUtf8("Veri dosyası “%1” yok.").arg(QDir::toNativeSeparators(file)));
        return 2;
    }
    // the full check, with the Turkish collation registered so the indexes in Turkish order
    // are checked too
    bool damaged = false;
    const QString problems = data::checkFile(file, true, &damaged);
    if (problems.isEmpty()) {
        printLine(stdout, QString::fromUtf8("Veri dosyası “%1” sağlam (%2 kart).")
                              .arg(QDir::toNativeSeparators(file))
                              .arg(data::cardCount(file)));
        return 0;
    }
    if (!damaged) {
        // the file could not be read (busy, no permission, a cut-off write it cannot undo
        // read-only): nothing says it is damaged, so no restore is advised
        printLine(stderr, problems);
        return 2;
    }
    printLine(stdout, QString::fromUtf8("Veri dosyası “%1” bozuk. Bulunan sorunlar:")
                          .arg(QDir::toNativeSeparators(file)));
    printLine(stdout, problems);
    printLine(stdout, QString::fromUtf8("Bir yedeği geri yüklemek için: tizgen-batch restore "
                                        "yedekler/ANA-YYYY-AA-GG.db"));
    return 1;
}

}  // namespace batch
