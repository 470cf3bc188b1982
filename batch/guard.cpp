#include "batch/commands.h"
#include "data/backup.h"
#include "data/database.h"
#include "data/storefile.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

namespace batch {

namespace {
QString damageOf(const QString& folder) {
    const QString file = QDir(folder).filePath(data::Database::fileName());
    if (!QFileInfo::exists(file))
        return QString();
    bool damaged = false;
    const QString problems = data::checkFile(file, false, &damaged);
    if (problems.isEmpty())
        return QString();
    if (!damaged)
        return problems;
    return QString::fromUtf8("Veri dosyası “%1” bozuk; hiçbir şey değiştirilmedi. Ayrıntı için: "
                             "tizgen-batch check\n%2")
        .arg(QDir::toNativeSeparators(file), problems);
}
}  // namespace

bool mayWrite(const QString& folder) {
    const QString damaged = damageOf(folder);
    if (damaged.isEmpty())
        return true;
    printLine(stderr, damaged);
    return false;
}

}  // namespace batch

namespace batch {

bool finishInterruptedRestore(const QString& folder) {
    // a restore under way holds the folder, and so does the running program (which put the
    // folder right when it started): only a folder nobody holds is looked at
    QLockFile lock(data::programLockFile(folder));
    lock.setStaleLockTime(0);
    if (!QFileInfo(folder).isDir() || !lock.tryLock(0))
        return true;
    const data::RestoreRecovery r = data::recoverInterruptedRestore(folder);
    if (!r.message.isEmpty())
        printLine(stderr, r.message);
    return !r.failed;
}

}  // namespace batch
