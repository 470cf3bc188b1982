/*
 * Puts a backup file back as the folder's data file, but only after taking the folder's program
 * lock itself, so a running program never has its file replaced under it.
 */
#include "batch/commands.h"
#include "data/backup.h"
#include "data/database.h"
#include "data/storefile.h"

#include <QDir>
#include <QLockFile>

namespace batch {

int runRestore(const CommandArgs& a) {
    if (a.args.size() != 1) {
        printLine(stderr, QString::fromUtf8("Kullanım: tizgen-batch [--data KLASÖR] restore DOSYA"));
        return 2;
    }
    // the running program holds the folder's lock file: never swap the file under it
    QLockFile lock(data::programLockFile(a.folder));
    // A stale time of 0 turns off Qt's stale-lock takeover, and tryLock(0) does not wait, so a
    // lock held by anyone refuses at once.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) {
        // A specific reason from the lock error wins; otherwise the lock is taken to be held by
        // the program.
        const QString problem = data::lockFileProblem(lock.error(), a.folder);
        printLine(stderr, !problem.isEmpty()
                              ? problem
                              : QString::fromUtf8("Tizgen programı bu veri klasöründe açık: önce "
                                                  "programı kapatın, sonra geri yükleyin."));
        return 2;
    }
    // The lock stays held until return, covering the whole restore.
    const QString failed = data::restoreBackup(a.folder, a.args[0]);
    if (!failed.isEmpty()) {
        printLine(stderr, failed);
        return 2;
    }
    printLine(stdout, QString::fromUtf8("Yedek geri yüklendi; önceki veri dosyası "
                                        "“ANA.db.onceki-…” adıyla klasörde duruyor."));
    return 0;
}

}  // namespace batch
