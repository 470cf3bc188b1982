#pragma once

#include <QString>
#include <vector>

namespace data {

class Database;

/// One step of the data file's format: brings a file of the version before it to `version`.
/// A step runs inside the conversion's transaction, after the four tables exist, on old files
/// and on new ones alike (a new file runs every step once its tables are made), so a step
/// creates what it adds with IF NOT EXISTS and fills it from the rows that are there.
struct FormatStep {
    int version;
    const char* what;  ///< what the step adds, for the conversion message
    void (*run)(Database& db);
};

/// The steps in order of their versions. A change that adds tables or columns appends a step
/// with the next version.
const std::vector<FormatStep>& formatSteps();

/// The format version of the data files this program writes: the version of its last step.
/// Files written before versions were kept count as version 1.
int currentFileFormat();

/// The user's message for a file of a newer format than this program reads.
QString newerFormatMessage(const QString& path, int fileVersion);
/// The user's message for an SQLite file that is not ours.
QString foreignFileMessage(const QString& path);

}  // namespace data
