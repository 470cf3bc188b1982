/*
 * Turns SQLite failures and file-system state into messages a user can act on, and opens data
 * files in ways that keep them sound. failureMessage gathers SQLite's own words and whether the
 * file and its folder may be written, classifyFailure maps the result code to a FileProblem, and
 * problemMessage builds the text from it. ReadOnlyFile calls rollBackHotJournal before its
 * read-only open, so NeedsWriter is only met when that writing open could not be made. Alongside
 * these sit the lock-file helpers, the environment-driven kill points for tests, the collator
 * version and the integrity check.
 */
#include "data/storefile.h"

#include "data/collation.h"
#include "data/sqlite.h"

#include <sqlite3.h>
#include <unicode/ucol.h>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace data {

// The full extended code is tested before masking with 0xff. SQLITE_READONLY_ROLLBACK masks to
// SQLITE_READONLY, so without this test it would land in the read-only branch and not become
// NeedsWriter.
FileProblem classifyFailure(int code, bool fileWritable, bool folderWritable) {
    // a read-only open of a file whose last write was cut off: the file is sound
    if (code == SQLITE_READONLY_ROLLBACK)
        return FileProblem::NeedsWriter;
    switch (code & 0xff) {
        case SQLITE_OK:
        case SQLITE_ROW:
        case SQLITE_DONE:
            return FileProblem::None;
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return FileProblem::Damaged;
        case SQLITE_FULL:
            return FileProblem::DiskFull;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return FileProblem::Busy;
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_IOERR:
            // SQLITE_READONLY_DIRECTORY is an extended code, so it can only be recognised on the
            // unmasked value. The file is tested before the folder, so a read-only file in a
            // read-only folder is reported as ReadOnlyFile.
            if (code == SQLITE_READONLY_DIRECTORY)
                return FileProblem::ReadOnlyFolder;
            // the journal beside the file cannot be made when the folder is read-only
            if (!fileWritable)
                return FileProblem::ReadOnlyFile;
            if (!folderWritable)
                return FileProblem::ReadOnlyFolder;
            // When both the file and the folder may be written, SQLITE_IOERR gives Other.
            // SQLITE_READONLY, SQLITE_CANTOPEN and SQLITE_PERM give CannotOpen.
            return (code & 0xff) == SQLITE_IOERR ? FileProblem::Other : FileProblem::CannotOpen;
        default:
            return FileProblem::Other;
    }
}

// The file path and its folder's absolute path are both shown with native separators. The folder
// is named only for ReadOnlyFolder and NeedsWriter.
QString problemMessage(FileProblem p, const QString& path, const QString& words) {
    const QString file = QDir::toNativeSeparators(path);
    const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    QString first;
    switch (p) {
        case FileProblem::None:
            return QString();
        case FileProblem::Damaged:
            first = QString::fromUtf8("Veri dosyası “%1” bozuk ya da bir Tizgen veri dosyası "
                                      "değil. Bir yedeği geri yükleyin (tizgen-batch restore).")
                        .arg(file);
            break;
        case FileProblem::ReadOnlyFile:
            first = QString::fromUtf8("Veri dosyası “%1” salt okunur: değişiklikler "
                                      "kaydedilemiyor. Dosyanın yazma iznini açın.")
                        .arg(file);
            break;
        case FileProblem::ReadOnlyFolder:
            first = QString::fromUtf8("Veri dosyasının klasörü “%1” yazılamıyor: değişiklikler "
                                      "kaydedilemiyor. Klasörün yazma iznini açın.")
                        .arg(folder);
            break;
        case FileProblem::DiskFull:
            first = QString::fromUtf8("Disk dolu: veri dosyası “%1” yazılamadı. Diskte yer "
                                      "açıp yeniden deneyin; kaydedilmemiş değişiklik "
                                      "kaybolmadı.")
                        .arg(file);
            break;
        case FileProblem::Busy:
            first = QString::fromUtf8("Veri dosyası “%1” başka bir program tarafından "
                                      "kullanılıyor. Biraz sonra yeniden deneyin.")
                        .arg(file);
            break;
        case FileProblem::CannotOpen:
            first = QString::fromUtf8("Veri dosyası “%1” açılamıyor: klasör yok ya da okuma "
                                      "izni yok.")
                        .arg(file);
            break;
        case FileProblem::NeedsWriter:
            first = QString::fromUtf8("Veri dosyası “%1” yarım kalmış bir yazmanın günlüğünü "
                                      "(“%1-journal”) taşıyor. Dosya bozuk değil: bir kez "
                                      "yazılabilir açılınca (Tizgen ya da yazan bir "
                                      "tizgen-batch komutu) yarım yazma geri alınır. Bunun için "
                                      "dosyanın ve klasörü “%2” yazma iznini açın; yedek geri "
                                      "yüklemeyin.")
                        .arg(file, folder);
            break;
        case FileProblem::Other:
            first = QString::fromUtf8("Veri dosyası “%1” okunurken ya da yazılırken bir hata "
                                      "oldu.")
                        .arg(file);
            break;
    }
    // SQLite's words go on a second line in parentheses, or are left out when empty. None has
    // already returned an empty string.
    return words.isEmpty() ? first : first + QStringLiteral("\n(SQLite: ") + words + QLatin1Char(')');
}

QString failureMessage(sqlite3* db, int code, const QString& path) {
    // With a connection, sqlite3_errmsg gives its latest message. Without one, or when that
    // message is empty, the generic text for the code is used.
    QString words = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
    if (words.isEmpty())
        words = QString::fromUtf8(sqlite3_errstr(code));
    const QFileInfo fi(path);
    // A missing file counts as writable: only an existing file's own permission can block a write.
    // Both checks use access() with W_OK.
    const bool fileWritable = !fi.exists() || ::access(QFile::encodeName(path).constData(), W_OK) == 0;
    const bool folderWritable =
        ::access(QFile::encodeName(fi.absolutePath()).constData(), W_OK) == 0;
    return problemMessage(classifyFailure(code, fileWritable, folderWritable), path, words);
}

QString programLockFile(const QString& dataFolder) {
    return QDir(dataFolder).filePath(QStringLiteral("tizgen.kilit"));
}

// LockFailedError means a running program holds the lock, so no problem is reported. A full disk
// is tested before the error kind, so it is reported as such whatever error QLockFile gave.
QString lockFileProblem(QLockFile::LockError error, const QString& dataFolder) {
    if (error == QLockFile::LockFailedError)
        return QString();
    const QString folder = QDir::toNativeSeparators(QFileInfo(dataFolder).absoluteFilePath());
    if (diskFull(dataFolder))
        return QString::fromUtf8("Disk dolu: veri klasörü “%1” olan diskte yer kalmadı, Tizgen "
                                 "kilit dosyasını (tizgen.kilit) yazamadı. Diskte yer açıp "
                                 "yeniden deneyin.")
            .arg(folder);
    if (error == QLockFile::PermissionError)
        return QString::fromUtf8("Veri klasörü “%1” yazılamıyor: Tizgen kilit dosyasını "
                                 "(tizgen.kilit) oluşturamadı. Klasörün yazma iznini açın.")
            .arg(folder);
    return QString::fromUtf8("Veri klasörü “%1” içinde kilit dosyası (tizgen.kilit) "
                             "yazılamadı.")
        .arg(folder);
}

// An invalid storage info, such as one for a folder that does not exist, gives false. refresh()
// makes the free-space figure current rather than whatever was read at construction.
bool diskFull(const QString& folder) {
    QStorageInfo disk(folder);
    if (!disk.isValid())
        return false;
    disk.refresh();
    // less than a few pages: not even a lock file or a journal's header fits
    return disk.bytesAvailable() < 16 * 1024;
}

void rollBackHotJournal(const QString& path) {
    const QFileInfo journal(path + QStringLiteral("-journal"));
    // A missing or zero-length journal is not one that needs rolling back, so no open is made.
    if (!journal.exists() || journal.size() == 0)
        return;
    sqlite3* db = nullptr;
    // no CREATE: a missing file stays missing; SQLite rolls a hot journal back when it first
    // reads the file, and leaves a journal that a running writer holds alone
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, busyWaitMs);
        // Reading the schema version makes SQLite read the file, and that is what rolls the
        // journal back. The result is ignored, because a failure here is reported later by the
        // caller's own open.
        sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr);
    }
    // The handle is closed even when the open failed, because SQLite can hand back a handle in
    // that case. Closing a null handle does nothing.
    sqlite3_close_v2(db);
}

bool failureWanted(const char* step) {
    // The whole variable must equal the step's name, and an unset or empty variable never matches.
    const QByteArray wanted = qgetenv("TIZGEN_FAIL_AT");
    return !wanted.isEmpty() && wanted == step;
}

void failNow() {
    // All C streams are flushed so that output written so far is kept. _exit then skips atexit
    // handlers and destructors, as a kill would.
    std::fflush(nullptr);
    ::_exit(86);
}

void failurePoint(const char* step) {
    if (failureWanted(step))
        failNow();
}

ReadOnlyFile::ReadOnlyFile(const QString& path, bool withCollation) {
    // The hot-journal rollback runs first because a read-only open cannot roll a journal back
    // itself.
    rollBackHotJournal(path);
    rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                         SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        // Extended codes are switched on so that classifyFailure can see values such as
        // SQLITE_READONLY_ROLLBACK.
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, busyWaitMs);
        if (withCollation)
            registerTurkish(db);
    }
}

// db may be set even when rc is not OK, so the destructor closes it in either case.
ReadOnlyFile::~ReadOnlyFile() {
    if (db)
        sqlite3_close_v2(db);
}

// Gives an empty string when ICU cannot open the "tr" collator. Otherwise it joins the collator's
// version and the ICU library version with '/', so a change in either one changes the string.
QString turkishCollationVersion() {
    UErrorCode err = U_ZERO_ERROR;
    UCollator* c = ucol_open("tr", &err);
    if (U_FAILURE(err))
        return QString();
    UVersionInfo v;
    ucol_getVersion(c, v);
    ucol_close(c);
    char text[U_MAX_VERSION_STRING_LENGTH];
    u_versionToString(v, text);
    return QString::fromLatin1(text) + QLatin1Char('/') + QString::fromLatin1(U_ICU_VERSION);
}

QString runCheck(sqlite3* db, bool full, int maxErrors) {
    Statement st(db, QStringLiteral("PRAGMA %1(%2)")
                         .arg(full ? QStringLiteral("integrity_check") : QStringLiteral("quick_check"))
                         .arg(maxErrors));
    QStringList problems;
    while (st.step()) {
        const QString line = st.text(0);
        // A sound file gives a single "ok" row, so the result is empty. Otherwise each problem row
        // becomes one line.
        if (line != QLatin1String("ok"))
            problems << line;
    }
    return problems.join(QLatin1Char('\n'));
}

}  // namespace data
