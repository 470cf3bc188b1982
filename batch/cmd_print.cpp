#include "batch/commands.h"

namespace batch {

int runPrint(const CommandArgs&) {
    return notYet(QStringLiteral("print"));
}

}  // namespace batch
