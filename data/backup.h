#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

struct sqlite3;

namespace data {

/// Copies the database of an open connection into a new file with SQLite's online backup. The
/// copy is written beside the target and renamed over it only when whole. Returns an empty
/// text, or the user's message when the copy could not be made.
QString backupTo(sqlite3* source, const QString& target);
/// The same from a file: opens it read-only with the Turkish collation registered.
QString backupFile(const QString& source, const QString& target);

/// Opens a file read-only and runs the quick check (or the full integrity check): empty when the
/// file is whole, otherwise the problems (or the reason it cannot be opened).
QString checkFile(const QString& path, bool full = false);
/// The number of cards in a data file (the reserved rows included); -1 when it cannot be read.
int cardCount(const QString& path);

/// The folder of the automatic copies beside a data file: "yedekler".
QString backupFolder(const QString& dataFolder);
/// The daily copy's file name for a day: ANA-YYYY-MM-DD.db.
QString dailyBackupName(const QDate& day);
/// The day a copy's file name stands for; invalid for other names.
QDate dailyBackupDay(const QString& fileName);

/// Which of the daily copies to keep on a day: the last 7 days' copies, and for each of the 4
/// weeks before them the newest copy of that week.
QList<QDate> copiesToKeep(const QList<QDate>& copies, const QDate& today);

/// A backup found for recovery: the newest daily copy that passes the check.
struct FoundBackup {
    QString path;
    QDate day;
    int cards = -1;
};
FoundBackup newestGoodBackup(const QString& dataFolder);

/// Puts a backup in place of the data file: the backup is checked first; the current file is
/// moved aside as ANA.db.<suffix>-YYYYMMDD-HHMMSS (never deleted). Returns an empty text or
/// the user's message; on failure nothing is changed.
QString restoreBackup(const QString& dataFolder, const QString& backup,
                      const QString& asideSuffix = QStringLiteral("onceki"));

/// The copy of the first start of a day. Created when today's copy is missing: takes a read
/// snapshot of the file at once (before the program's first write) and copies it on a worker
/// thread, so the start is not held up; then checks the copy, keeps it only when whole, and
/// rotates the old copies.
class DailyBackup {
public:
    /// Starts the day's copy when it is due; null when today's copy is there already or the
    /// file cannot be read.
    static std::unique_ptr<DailyBackup> startIfDue(const QString& dataFolder,
                                                   const QDate& today = QDate::currentDate());
    ~DailyBackup();  ///< waits for the copy to end
    /// Waits for the copy; returns its result (empty when the copy was kept).
    QString wait();

private:
    DailyBackup() = default;
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace data
