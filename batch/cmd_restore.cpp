#include "batch/commands.h"

namespace batch {

int runRestore(const CommandArgs&) {
    return notYet(QStringLiteral("restore"));
}

}  // namespace batch
