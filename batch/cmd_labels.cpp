#include "batch/commands.h"

namespace batch {

int runLabels(const CommandArgs&) {
    return notYet(QStringLiteral("labels"));
}

}  // namespace batch
