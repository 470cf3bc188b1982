#include "batch/commands.h"

namespace batch {

int runBackup(const CommandArgs&) {
    return notYet(QStringLiteral("backup"));
}

}  // namespace batch
