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
/// file is whole, otherwise the problems (or the reason it cannot be opened). *damaged (when
/// given) tells whether the file itself is damaged or no database, rather than unreadable for
/// another reason (no permission, busy, a cut-off write that needs one writing open).
QString checkFile(const QString& path, bool full = false, bool* damaged = nullptr);
/// The number of cards in a data file (the reserved rows included); -1 when it cannot be read.
int cardCount(const QString& path);

/// Whether a file may stand in for the data file: empty when it is a whole data file of this
/// program (not empty, a database, with our contact and table-information tables, passing the
/// quick check); otherwise the reason, for the user.
QString backupProblem(const QString& path);

/// The folder of the automatic copies beside a data file: "yedekler".
QString backupFolder(const QString& dataFolder);
/// The daily copy's file name for a day: ANA-YYYY-MM-DD.db.
QString dailyBackupName(const QDate& day);
/// The day a copy's file name stands for; invalid for other names.
QDate dailyBackupDay(const QString& fileName);

/// Which of the daily copies to keep on a day: the last 7 days' copies, and for each of the 4
/// weeks before them the newest copy of that week.
QList<QDate> copiesToKeep(const QList<QDate>& copies, const QDate& today);

/// A backup found for recovery: the newest daily copy that is a good backup (backupProblem),
/// with its real number of cards.
struct FoundBackup {
    QString path;
    QDate day;
    int cards = -1;
};
FoundBackup newestGoodBackup(const QString& dataFolder);

/// Puts a backup in place of the data file: the backup is checked first (backupProblem); the
/// current file is moved aside as ANA.db.<suffix>-YYYYMMDD-HHMMSS (never deleted). Returns an
/// empty text or the user's message; on failure nothing is changed. The steps are written down
/// in ANA.db.geri-yukleniyor beside the file while they run, so that a restore cut off between
/// them is finished or undone by recoverInterruptedRestore.
QString restoreBackup(const QString& dataFolder, const QString& backup,
                      const QString& asideSuffix = QStringLiteral("onceki"));

/// Finishes a restore that was cut off after the backup was whole beside the data file, or
/// undoes one cut off before (the data file as it was), so the folder never stays without its
/// data file. Run by every start and every batch command, while holding the folder. The
/// message says what was done, for the user.
struct RestoreRecovery {
    QString message;      ///< empty when no restore was cut off
    bool failed = false;  ///< the folder could not be put right: nothing may open it
};
RestoreRecovery recoverInterruptedRestore(const QString& dataFolder);

/// The copy of the first start of a day. Created when today's copy is missing: takes a read
/// snapshot of the file at once (the program's writes wait for it); the copy itself runs on a
/// worker thread of low priority once begin() is called (the program calls it when its first
/// window is up) or two seconds have passed, so the start is not held up. The copy reads the
/// file a step at a time, each under a read lock of its own: a write of the program waits for
/// one step, and the copy starts over after it, so it always holds one state of the file (the
/// one before the day's first write unless the program wrote while it ran; a file written so
/// often that the copy started over three times is copied under one read lock). Then the copy
/// is checked, kept only when whole, and the old copies are rotated.
class DailyBackup {
public:
    /// Starts the day's copy when it is due; null when today's copy is there already or the
    /// file cannot be read. When the disk lacks room for the copy (the file's size and a
    /// margin, roomNeeded) the copy is skipped, and *skipped gets a message the first time
    /// that day.
    static std::unique_ptr<DailyBackup> startIfDue(const QString& dataFolder,
                                                   const QDate& today = QDate::currentDate(),
                                                   QString* skipped = nullptr);
    /// The free room the day's copy wants for a data file of this size: the copy and a margin
    /// that leaves the program room to write.
    static qint64 roomNeeded(qint64 fileSize);
    /// Gives the copy up when it is not whole yet (the program is closing): no copy and no
    /// part of one is left, and the next start takes the day's copy.
    ~DailyBackup();
    /// Lets the copy run (the program's first window is up).
    void begin();
    /// Lets the copy run and waits for it; returns its result (empty when the copy was kept).
    QString wait();
    /// For tests: the pages the copy reads under one read lock, and its pause after each step
    /// (a small file copied slowly).
    static void setPaceForTests(int pagesPerStep, int pauseMs);

private:
    DailyBackup() = default;
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace data
