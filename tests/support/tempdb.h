#pragma once

#include "data/database.h"

#include <QTemporaryDir>
#include <memory>

namespace testsupport {

/// A fresh data folder in a temporary directory with ANA.db opened (tables created when
/// asked); removed with everything in it when the object goes.
class TempDb {
public:
    explicit TempDb(bool create = true);
    QString folder() const { return dir_.path(); }
    data::Database& db() { return *db_; }
    /// Closes and opens the database again (to see what is really on disk).
    void reopen();

private:
    QTemporaryDir dir_;
    std::unique_ptr<data::Database> db_;
};

/// Counts the steps the store's engine takes on a connection while it lives: the work of what
/// runs meanwhile, whatever statements it takes (a read of N rows costs several steps a row).
class StepCounter {
public:
    explicit StepCounter(data::Connection& c);
    ~StepCounter();
    StepCounter(const StepCounter&) = delete;
    StepCounter& operator=(const StepCounter&) = delete;
    qint64 steps() const { return steps_; }
    void restart() { steps_ = 0; }

private:
    data::Connection& c_;
    qint64 steps_ = 0;
};

/// Makes the data file in `folder` (closed, of the current format) as the program of format
/// `version` (1 … 5) wrote it: what later steps added taken away, the cards' identities kept
/// as text before format 6, the search index with every field in one column at formats 3 to 5,
/// the narrow number and mail fields of format 1. Every card and value is kept.
void makeOlderFile(const QString& folder, int version);

/// The repository's source folder (for fixtures), from TIZGEN_SOURCE_DIR.
QString sourceDir();

}  // namespace testsupport
