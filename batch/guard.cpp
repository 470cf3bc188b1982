#include "batch/commands.h"
#include "data/backup.h"
#include "data/database.h"

#include <QDir>
#include <QFileInfo>

namespace batch {

QString refuseDamaged(const QString& folder) {
    const QString file = QDir(folder).filePath(data::Database::fileName());
    if (!QFileInfo::exists(file))
        return QString();
    const QString problems = data::checkFile(file);
    if (problems.isEmpty())
        return QString();
    return QString::fromUtf8("Veri dosyası “%1” bozuk; hiçbir şey değiştirilmedi. Ayrıntı için: "
                             "tizgen-batch check\n%2")
        .arg(QDir::toNativeSeparators(file), problems);
}

}  // namespace batch
