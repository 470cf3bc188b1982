#include "batch/commands.h"

namespace batch {

int runExport(const CommandArgs&) {
    return notYet(QStringLiteral("export"));
}

}  // namespace batch
