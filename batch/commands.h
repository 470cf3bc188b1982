#pragma once

#include <QString>
#include <QtGlobal>
#include <QStringList>
#include <cstdio>

namespace data {
struct DataFolderChoice;
}

namespace batch {

/// What every command gets: the data folder and the words after the command's name.
struct CommandArgs {
    QString folder;
    QStringList args;
};

/// Writes one line (UTF-8) to a stream.
void printLine(FILE* f, const QString& s);

/// A line on standard error that rewrites itself while a long command works ("1200 / 100000
/// kart"), only when standard error is a terminal (never in a file or a pipe). Its last state
/// stays, ended by a line break, before the command's own lines.
class TerminalProgress {
public:
    TerminalProgress();
    ~TerminalProgress() { clear(); }
    /// True when standard error is a terminal.
    bool on() const { return on_; }
    /// The line now (a few times a second at most; the last one always shows at clear()).
    void show(const QString& text);
    /// Writes the last state and ends the line.
    void clear();

private:
    bool on_ = false;
    bool shown_ = false;
    qint64 last_ = -1;  ///< when the line was last written, ms
    QString pending_;
};

/// Has a conversion of an older data file told on standard error as it goes: a line per part,
/// and on a terminal the share done of each.
void tellConversions();

// One function per command, each in its own file (cmd_<name>.cpp). Exit status: 0 done,
// 1 done with refusals or warnings the command names, 2 usage, file or store error.
int runImport(const CommandArgs& a);
int runExport(const CommandArgs& a);
int runPrint(const CommandArgs& a);
int runLabels(const CommandArgs& a);
int runMail(const CommandArgs& a);
int runCheck(const CommandArgs& a);
int runSql(const CommandArgs& a);
int runBackup(const CommandArgs& a);
int runRestore(const CommandArgs& a);
int runSync(const CommandArgs& a);
int runInfo(const CommandArgs& a);

/// Before a command runs: when no folder was named and the current folder holds a book of its
/// own, says on standard error which folder is used instead (a job that counted on the current
/// folder learns of it). Returns whether it said so.
bool tellUnusedBook(const data::DataFolderChoice& choice, const QString& current);

/// The answer of a command that this build does not carry yet.
int notYet(const QString& name);

}  // namespace batch

namespace batch {

/// Before a command writes: SQLite's quick check of the data file (when it exists). True when
/// the file may be written; otherwise says why on standard error (the command exits 2).
bool mayWrite(const QString& folder);

/// Before any command: finishes or undoes a restore that was cut off in the folder, and says
/// so on standard error. False when the folder could not be put right (exit 2).
bool finishInterruptedRestore(const QString& folder);

}  // namespace batch
