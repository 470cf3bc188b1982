#include "batch/commands.h"

namespace batch {

int runSql(const CommandArgs&) {
    return notYet(QStringLiteral("sql"));
}

}  // namespace batch
