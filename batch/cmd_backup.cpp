/*
 * the data file of the chosen folder is copied to the one path given, and the copy is then
 * checked, so a finished run leaves either a checked backup or an error on stderr and exit code 2.
 */
#include "batch/commands.h"
#include "data/backup.h"
#include "data/database.h"

#include <QDir>

namespace batch {

int runBackup(const CommandArgs& a) {
    if (a.args.size() != 1) {
        printLine(stderr, QString::fromUtf8("Kullanım: tizgen-batch [--data KLASÖR] backup DOSYA"));
        return 2;
    }
    const QString file = QDir(a.folder).filePath(data::Database::fileName());
    QString failed = data::backupFile(file, a.args[0]);
    if (failed.isEmpty()) {
        // only a copy that was written whole is checked; a copy that fails the check is removed,
        // so no damaged backup stays behind to be restored later.
        failed = data::checkFile(a.args[0]);
        if (!failed.isEmpty()) {
            QFile::remove(a.args[0]);
            failed = QString::fromUtf8("Yedek bozuk çıktı, silindi: veri dosyasını "
                                       "denetleyin (tizgen-batch check).\n") + failed;
        }
    }
    if (!failed.isEmpty()) {
        printLine(stderr, failed);
        return 2;
    }
    printLine(stdout, QString::fromUtf8("Yedek alındı: %1").arg(QDir::toNativeSeparators(a.args[0])));
    return 0;
}

}  // namespace batch
