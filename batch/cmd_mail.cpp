#include "batch/commands.h"

namespace batch {

int runMail(const CommandArgs&) {
    return notYet(QStringLiteral("mail"));
}

}  // namespace batch
