#include "batch/commands.h"

namespace batch {

int runCheck(const CommandArgs&) {
    return notYet(QStringLiteral("check"));
}

}  // namespace batch
