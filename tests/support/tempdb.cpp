#include "tests/support/tempdb.h"

#include <sqlite3.h>

namespace testsupport {

TempDb::TempDb(bool create) : db_(std::make_unique<data::Database>(dir_.path())) {
    if (create)
        db_->createMissingTables();
}

void TempDb::reopen() {
    db_.reset();
    db_ = std::make_unique<data::Database>(dir_.path());
}

QString sourceDir() {
    return qEnvironmentVariable("TIZGEN_SOURCE_DIR");
}

namespace {
int countStep(void* n) {
    ++*static_cast<qint64*>(n);
    return 0;
}
}  // namespace

StepCounter::StepCounter(data::Connection& c) : c_(c) {
    sqlite3_progress_handler(c_.handle(), 1, countStep, &steps_);
}

StepCounter::~StepCounter() {
    sqlite3_progress_handler(c_.handle(), 0, nullptr, nullptr);
}

}  // namespace testsupport
