#pragma once

#include <QLockFile>
#include <QString>

struct sqlite3;

namespace data {

/// What went wrong with the data file, in the words a user needs.
enum class FileProblem {
    None,
    Damaged,         ///< not a database, or damaged
    ReadOnlyFile,    ///< the file may not be written
    ReadOnlyFolder,  ///< the folder may not be written (the journal cannot be made)
    DiskFull,
    Busy,            ///< another program holds the file
    CannotOpen,      ///< missing folder, no permission to read
    NeedsWriter,     ///< a write was cut off: the next writing open puts the file right
    Other
};

/// The problem an SQLite result code (extended codes included) stands for, given whether the
/// file and its folder may be written (checked by the caller; both true when unknown).
FileProblem classifyFailure(int sqliteCode, bool fileWritable, bool folderWritable);

/// The user's message: the first line names the file, the cause in plain words and what to do;
/// the second line keeps SQLite's own words for support.
QString problemMessage(FileProblem p, const QString& path, const QString& sqliteWords);

/// Classifies a failure on a connection's main file and gives its message.
QString failureMessage(sqlite3* db, int sqliteCode, const QString& path);

/// The lock file by which the running program holds a data folder.
QString programLockFile(const QString& dataFolder);

/// Why the folder's lock file could not be taken when that is not because a running program
/// holds it: the disk is full, or the folder may not be written (both name the folder).
/// Empty for a lock held by a running program.
QString lockFileProblem(QLockFile::LockError error, const QString& dataFolder);

/// True when the disk holding a folder has no room left for a small file.
bool diskFull(const QString& folder);

/// Puts right a file whose write was cut off (a crash, a kill) by opening it once for
/// writing: SQLite then rolls back the journal left beside it. Nothing is done when no such
/// journal is there, or when the file cannot be opened for writing (a read-only open then
/// says so, see FileProblem::NeedsWriter).
void rollBackHotJournal(const QString& path);

/// For tests: when the environment variable TIZGEN_FAIL_AT names this step, the process ends
/// at once, as if it were killed there (no clean-up, no destructors).
void failurePoint(const char* step);
/// True when TIZGEN_FAIL_AT names this step (for a step that must do something first).
bool failureWanted(const char* step);
[[noreturn]] void failNow();

/// A data file opened read-only, with the Turkish collation and functions registered, closed
/// when it goes. rc is SQLite's result of the open. A journal left by a cut-off write is
/// rolled back first (rollBackHotJournal), so a sound file is read as it was last saved.
struct ReadOnlyFile {
    /// withCollation: the Turkish collation registered (reads in Turkish order need it; a copy
    /// of the pages does not).
    explicit ReadOnlyFile(const QString& path, bool withCollation = true);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    sqlite3* db = nullptr;
    int rc = 0;
};

/// How long a write waits for another program's write to end, in milliseconds.
constexpr int busyWaitMs = 5000;

/// The version of the ICU collator behind the Turkish order; indexes built under another
/// version must be rebuilt.
QString turkishCollationVersion();

/// SQLite's quick check (or the full integrity check) on an open connection: empty when the
/// file is whole, otherwise the first problems found.
QString runCheck(sqlite3* db, bool full, int maxErrors = 10);

}  // namespace data
