#include "data/backup.h"

#include "data/database.h"
#include "data/errors.h"
#include "data/fileformat.h"
#include "data/storefile.h"

#include <sqlite3.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace data {

namespace {

// The connection of a copy being written; closed when it goes.
struct Target {
    sqlite3* db = nullptr;
    int rc = SQLITE_OK;
    explicit Target(const QString& path) {
        rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    }
    ~Target() {
        if (db)
            sqlite3_close_v2(db);
    }
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;
};

int exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

const char* const cutOffMessage = "Günlük yedek yarıda bırakıldı; program bir sonraki açılışında alır.";

// The pace of the day's copy: pages read under one read lock, and a pause after each step.
std::atomic<int> stepPages{256};
std::atomic<int> stepPauseMs{0};
// A file changed so often that the copy started over this many times is copied under one
// read lock: the program's writes then wait for the rest of the copy, but it ends.
constexpr int kRestartsBeforeHolding = 3;

/// Copies the source's database into target (through a file beside it, renamed over it only
/// when whole). With `stop`, the copy goes a megabyte at a time, each step under a read lock of
/// its own, so that a write of the program waits for one step, not the whole copy; a write
/// between the steps makes SQLite start the copy over, which keeps it one state of the file.
/// It gives up, leaving nothing behind, once *stop is set.
QString copyInto(sqlite3* source, const QString& target, const std::atomic<bool>* stop = nullptr) {
    const QString tmp = target + QStringLiteral(".yaziliyor");
    QFile::remove(tmp);
    QString error;
    {
        Target dest(tmp);
        if (dest.rc != SQLITE_OK)
            return failureMessage(dest.db, dest.rc, tmp);
        sqlite3_backup* b = sqlite3_backup_init(dest.db, "main", source, "main");
        if (!b)
            return failureMessage(dest.db, sqlite3_errcode(dest.db), tmp);
        int rc;
        int copied = 0, restarts = 0;
        bool holding = false;
        do {
            if (stop && *stop) {
                rc = SQLITE_ABORT;
                break;
            }
            rc = sqlite3_backup_step(b, stop ? std::max(1, stepPages.load()) : -1);
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                sqlite3_sleep(50);
            if (!stop || rc != SQLITE_OK)
                continue;
            const int now = sqlite3_backup_pagecount(b) - sqlite3_backup_remaining(b);
            if (now < copied && ++restarts >= kRestartsBeforeHolding && !holding)
                holding = exec(source, "BEGIN") == SQLITE_OK &&
                          exec(source, "PRAGMA schema_version") == SQLITE_OK;
            copied = now;
            if (!holding && stepPauseMs > 0)
                sqlite3_sleep(stepPauseMs);
        } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
        if (holding)
            exec(source, "COMMIT");
        sqlite3_backup_finish(b);
        if (rc == SQLITE_ABORT)
            error = QString::fromUtf8(cutOffMessage);
        else if (rc != SQLITE_DONE)
            error = failureMessage(dest.db, rc, tmp);
    }
    if (error.isEmpty()) {
        QFile::remove(target);
        if (!QFile::rename(tmp, target))
            error = QString::fromUtf8("Yedek “%1” yazılamadı.").arg(QDir::toNativeSeparators(target));
    }
    if (!error.isEmpty())
        QFile::remove(tmp);
    return error;
}

}  // namespace

QString backupTo(sqlite3* source, const QString& target) {
    QDir().mkpath(QFileInfo(target).absolutePath());
    return copyInto(source, target);
}

QString backupFile(const QString& source, const QString& target) {
    if (!QFileInfo::exists(source))
        return QString::fromUtf8("Veri dosyası “%1” yok.").arg(QDir::toNativeSeparators(source));
    ReadOnlyFile src(source);
    if (src.rc != SQLITE_OK)
        return failureMessage(src.db, src.rc, source);
    return backupTo(src.db, target);
}

QString checkFile(const QString& path, bool full, bool* damaged) {
    bool bad = false;
    QString problems;
    if (!QFileInfo::exists(path)) {
        problems = QString::fromUtf8("Dosya “%1” yok.").arg(QDir::toNativeSeparators(path));
    } else {
        ReadOnlyFile c(path);
        if (c.rc != SQLITE_OK) {
            bad = (c.rc & 0xff) == SQLITE_NOTADB || (c.rc & 0xff) == SQLITE_CORRUPT;
            problems = failureMessage(c.db, c.rc, path);
        } else {
            try {
                problems = runCheck(c.db, full);
                bad = !problems.isEmpty();
            } catch (const Error& e) {
                bad = e.code() == Error::Code::Damaged;
                problems = e.message();
            } catch (const std::exception& e) {
                problems = QString::fromUtf8(e.what());
            }
        }
    }
    if (damaged)
        *damaged = bad;
    return problems;
}

int cardCount(const QString& path) {
    ReadOnlyFile c(path);
    if (c.rc != SQLITE_OK)
        return -1;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(c.db, "SELECT count(*) FROM Mustfirmadata", -1, &st, nullptr) != SQLITE_OK)
        return -1;
    int n = -1;
    if (sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return n;
}

QString backupProblem(const QString& path) {
    const QString name = QDir::toNativeSeparators(path);
    const QFileInfo fi(path);
    if (!fi.exists())
        return QString::fromUtf8("Yedek “%1” yok.").arg(name);
    if (!fi.isFile() || fi.size() == 0)
        return QString::fromUtf8("Yedek “%1” boş bir dosya; bir Tizgen veri dosyası değil.").arg(name);
    const QString problems = checkFile(path);
    if (!problems.isEmpty())
        return QString::fromUtf8("Yedek “%1” kullanılamıyor:\n%2").arg(name, problems);
    ReadOnlyFile c(path);
    // ours: the contact table, and the information tables every file of ours carries
    auto number = [&](const char* sql) {
        sqlite3_stmt* st = nullptr;
        int n = -1;
        if (c.rc == SQLITE_OK && sqlite3_prepare_v2(c.db, sql, -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        return n;
    };
    const int ours = number(
        "SELECT (SELECT count(*) FROM sqlite_master WHERE type='table' AND name='Mustfirmadata' "
        "COLLATE NOCASE) + (SELECT count(*) > 0 FROM sqlite_master WHERE type='table' AND name "
        "IN ('TabloBilgisi', 'VeriBilgisi') COLLATE NOCASE)");
    if (ours != 2)
        return QString::fromUtf8("Yedek “%1” bir Tizgen veri dosyası değil: kart tablosu "
                                 "(Mustfirmadata) yok.")
            .arg(name);
    // a copy of a newer program would not open here
    const int version = number("SELECT coalesce((SELECT CAST(Deger AS INTEGER) FROM VeriBilgisi "
                               "WHERE Ad='BicimSurumu'), 1)");
    if (version > currentFileFormat())
        return newerFormatMessage(path, version);
    if (cardCount(path) < 0)
        return QString::fromUtf8("Yedek “%1” kullanılamıyor: kart tablosu okunamadı.").arg(name);
    return QString();
}

QString backupFolder(const QString& dataFolder) {
    return QDir(dataFolder).filePath(QStringLiteral("yedekler"));
}

QString dailyBackupName(const QDate& day) {
    return QStringLiteral("ANA-%1.db").arg(day.toString(QStringLiteral("yyyy-MM-dd")));
}

QDate dailyBackupDay(const QString& fileName) {
    if (!fileName.startsWith(QLatin1String("ANA-")) || !fileName.endsWith(QLatin1String(".db")) ||
        fileName.size() != 17)
        return QDate();
    return QDate::fromString(fileName.mid(4, 10), QStringLiteral("yyyy-MM-dd"));
}

QList<QDate> copiesToKeep(const QList<QDate>& copies, const QDate& today) {
    QList<QDate> sorted = copies;
    std::sort(sorted.begin(), sorted.end(), std::greater<QDate>());
    QList<QDate> keep;
    for (const QDate& d : sorted)
        if (d <= today && d > today.addDays(-7))
            keep << d;
    for (int week = 1; week <= 4; ++week) {
        const QDate newest = today.addDays(-7 * week);
        const QDate oldest = newest.addDays(-6);
        for (const QDate& d : sorted) {
            if (d <= newest && d >= oldest) {
                keep << d;
                break;
            }
        }
    }
    std::sort(keep.begin(), keep.end());
    return keep;
}

namespace {

/// The days of the daily copies in a data folder's backup folder.
QList<QDate> dailyCopies(const QString& dataFolder) {
    QList<QDate> days;
    const QDir dir(backupFolder(dataFolder));
    for (const QString& name : dir.entryList(QStringList{QStringLiteral("ANA-*.db")}, QDir::Files)) {
        const QDate d = dailyBackupDay(name);
        if (d.isValid())
            days << d;
    }
    return days;
}

}  // namespace

FoundBackup newestGoodBackup(const QString& dataFolder) {
    QDir dir(backupFolder(dataFolder));
    QList<QDate> days = dailyCopies(dataFolder);
    std::sort(days.begin(), days.end(), std::greater<QDate>());
    for (const QDate& d : days) {
        const QString path = dir.filePath(dailyBackupName(d));
        if (backupProblem(path).isEmpty())
            return FoundBackup{path, d, cardCount(path)};
    }
    return FoundBackup{};
}

namespace {

QString incomingFile(const QString& target) {
    return target + QStringLiteral(".geliyor");
}

// The note of a restore under way: the name the data file was moved aside to.
QString restoreNote(const QString& target) {
    return target + QStringLiteral(".geri-yukleniyor");
}

bool syncPath(const QString& path, bool folder) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Copies a file in pieces and puts it on the disk before saying it is whole.
bool copyWhole(const QString& from, const QString& to) {
    QFile in(from), out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    bool first = true;
    while (!in.atEnd()) {
        const QByteArray piece = in.read(1 << 16);
        if (piece.isEmpty() && in.error() != QFileDevice::NoError)
            return false;
        if (out.write(piece) != piece.size())
            return false;
        if (first) {
            out.flush();
            failurePoint("restore:copying");
            first = false;
        }
    }
    return out.flush() && ::fsync(out.handle()) == 0;
}

bool writeNote(const QString& note, const QString& asideName) {
    const QString tmp = note + QStringLiteral(".yaziliyor");
    {
        QFile f(tmp);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        const QByteArray text = asideName.toUtf8() + '\n';
        if (f.write(text) != text.size() || !f.flush() || ::fsync(f.handle()) != 0) {
            f.close();
            QFile::remove(tmp);
            return false;
        }
    }
    QFile::remove(note);
    if (!QFile::rename(tmp, note)) {
        QFile::remove(tmp);
        return false;
    }
    syncPath(QFileInfo(note).absolutePath(), true);
    return true;
}

// Moves a file and the journal beside it (a hot journal belongs to its file, never to the
// one put in its place).
bool moveWithJournal(const QString& from, const QString& to) {
    if (!QFile::rename(from, to))
        return false;
    const QString journal = from + QStringLiteral("-journal");
    if (QFileInfo::exists(journal))
        QFile::rename(journal, to + QStringLiteral("-journal"));
    return true;
}

}  // namespace

QString restoreBackup(const QString& dataFolder, const QString& backup, const QString& suffix) {
    const QString problem = backupProblem(backup);
    if (!problem.isEmpty())
        return problem;
    const QString target = QDir(dataFolder).filePath(Database::fileName());
    const QString incoming = incomingFile(target);
    const QString note = restoreNote(target);
    QFile::remove(incoming);
    // the copy is made beside the data file first, so a failure leaves the data file as it was
    if (!copyWhole(backup, incoming)) {
        QFile::remove(incoming);
        if (diskFull(dataFolder))
            return QString::fromUtf8("Disk dolu: yedek “%1” veri klasörü “%2” içine "
                                     "kopyalanamadı; hiçbir şey değiştirilmedi.")
                .arg(QDir::toNativeSeparators(backup), QDir::toNativeSeparators(dataFolder));
        return QString::fromUtf8("Yedek “%1” klasöre kopyalanamadı (disk dolu ya da klasör "
                                 "yazılamıyor).")
            .arg(QDir::toNativeSeparators(backup));
    }
    const bool hadFile = QFileInfo::exists(target);
    const QString aside =
        hadFile ? target + QLatin1Char('.') + suffix + QLatin1Char('-') +
                      QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))
                : QString();
    if (!writeNote(note, QFileInfo(aside).fileName())) {
        QFile::remove(incoming);
        return QString::fromUtf8("Veri klasörü “%1” yazılamıyor; hiçbir şey değiştirilmedi.")
            .arg(QDir::toNativeSeparators(dataFolder));
    }
    failurePoint("restore:noted");
    if (hadFile) {
        if (!QFile::rename(target, aside)) {
            QFile::remove(incoming);
            QFile::remove(note);
            return QString::fromUtf8("Veri dosyası “%1” kenara alınamadı; hiçbir şey "
                                     "değiştirilmedi.")
                .arg(QDir::toNativeSeparators(target));
        }
        failurePoint("restore:aside");
        const QString journal = target + QStringLiteral("-journal");
        if (QFileInfo::exists(journal))
            QFile::rename(journal, aside + QStringLiteral("-journal"));
        failurePoint("restore:journal");
    }
    if (!QFile::rename(incoming, target)) {
        if (hadFile)
            moveWithJournal(aside, target);
        QFile::remove(incoming);
        QFile::remove(note);
        return QString::fromUtf8("Yedek yerine konamadı; veri dosyası olduğu gibi duruyor.");
    }
    syncPath(dataFolder, true);
    failurePoint("restore:placed");
    QFile::remove(note);
    syncPath(dataFolder, true);
    return QString();
}

RestoreRecovery recoverInterruptedRestore(const QString& dataFolder) {
    const QString target = QDir(dataFolder).filePath(Database::fileName());
    const QString incoming = incomingFile(target);
    const QString note = restoreNote(target);
    const QString file = QDir::toNativeSeparators(target);
    RestoreRecovery r;
    if (!QFileInfo::exists(note)) {
        // cut off while the backup was being copied: the data file was never touched
        if (QFileInfo::exists(incoming)) {
            QFile::remove(incoming);
            r.message = QString::fromUtf8("Yarım kalmış bir geri yükleme geri alındı: veri "
                                          "dosyası “%1” olduğu gibi duruyor.")
                            .arg(file);
        }
        return r;
    }
    QString asideName;
    {
        QFile f(note);
        if (f.open(QIODevice::ReadOnly))
            asideName = QString::fromUtf8(f.readLine()).trimmed();
    }
    // only a name beside the data file is taken from the note
    if (!asideName.startsWith(Database::fileName() + QLatin1Char('.')) ||
        asideName.contains(QLatin1Char('/')))
        asideName.clear();
    const QString aside = asideName.isEmpty() ? QString() : QDir(dataFolder).filePath(asideName);
    if (QFileInfo::exists(target)) {
        if (QFileInfo::exists(incoming)) {
            // cut off before the data file was moved aside
            QFile::remove(incoming);
            r.message = QString::fromUtf8("Yarım kalmış bir geri yükleme geri alındı: veri "
                                          "dosyası “%1” olduğu gibi duruyor.")
                            .arg(file);
        } else {
            r.message = QString::fromUtf8("Yarım kalmış bir geri yükleme tamamlandı: yedek "
                                          "“%1” olarak yerine konmuştu.")
                            .arg(file);
        }
        QFile::remove(note);
        return r;
    }
    // the data file is gone: its journal, if one was left, belongs to the file moved aside
    const QString journal = target + QStringLiteral("-journal");
    if (QFileInfo::exists(journal) && !aside.isEmpty())
        QFile::rename(journal, aside + QStringLiteral("-journal"));
    if (QFileInfo::exists(incoming) && backupProblem(incoming).isEmpty() &&
        QFile::rename(incoming, target)) {
        syncPath(dataFolder, true);
        QFile::remove(note);
        r.message = aside.isEmpty()
                        ? QString::fromUtf8("Yarım kalmış bir geri yükleme tamamlandı: yedek "
                                            "“%1” olarak yerine kondu.")
                              .arg(file)
                        : QString::fromUtf8("Yarım kalmış bir geri yükleme tamamlandı: yedek "
                                            "“%1” olarak yerine kondu; önceki veri dosyası "
                                            "“%2” adıyla klasörde duruyor.")
                              .arg(file, asideName);
        return r;
    }
    if (!aside.isEmpty() && QFileInfo::exists(aside) && moveWithJournal(aside, target)) {
        syncPath(dataFolder, true);
        QFile::remove(incoming);
        QFile::remove(note);
        r.message = QString::fromUtf8("Yarım kalmış bir geri yükleme geri alındı: önceki veri "
                                      "dosyası “%1” yeniden yerine kondu.")
                        .arg(file);
        return r;
    }
    r.failed = true;
    r.message = QString::fromUtf8("Yarım kalmış bir geri yükleme bulundu, ama ne tamamlanabildi "
                                  "ne geri alınabildi: veri dosyası “%1” yok. Klasördeki "
                                  "“ANA.db.*” dosyalarına dokunmadan bir yedeği geri yükleyin "
                                  "(tizgen-batch restore).")
                    .arg(file);
    return r;
}

struct DailyBackup::Impl {
    std::unique_ptr<ReadOnlyFile> src;
    QString target;
    QString folder;
    QDate today;
    QString result;
    std::thread worker;
    std::mutex m;
    std::condition_variable cv;
    bool go = false;
    std::atomic<bool> stop{false};

    void run();
};

namespace {

/// The copy gives way to the program: the rest of the machine's time and its disk.
void yieldToTheProgram() {
    const pid_t tid = pid_t(syscall(SYS_gettid));
    setpriority(PRIO_PROCESS, id_t(tid), 10);  // this thread alone
#ifdef SYS_ioprio_set
    // best effort, lowest level (class 2, level 7)
    syscall(SYS_ioprio_set, 1 /* IOPRIO_WHO_PROCESS */, tid, (2 << 13) | 7);
#endif
}

}  // namespace

void DailyBackup::Impl::run() {
    {
        // a write of the program waits for the snapshot: the copy does not wait long for
        // the word to begin
        std::unique_lock<std::mutex> lock(m);
        cv.wait_for(lock, std::chrono::seconds(2), [this] { return go || stop.load(); });
    }
    yieldToTheProgram();
    // the start's snapshot is let go: the copy reads the file step by step, and a write the
    // program made meanwhile goes in now (the copy then holds it)
    exec(src->db, "COMMIT");
    result = stop ? QString::fromUtf8(cutOffMessage) : copyInto(src->db, target, &stop);
    src.reset();
    if (!result.isEmpty())
        return;
    const QString problem = checkFile(target);
    if (!problem.isEmpty()) {
        // a damaged copy is never kept
        QFile::remove(target);
        result = QString::fromUtf8("Günlük yedek bozuk çıktı, saklanmadı:\n%1").arg(problem);
        return;
    }
    QDir dir(backupFolder(folder));
    const QList<QDate> days = dailyCopies(folder);
    const QList<QDate> keep = copiesToKeep(days, today);
    for (const QDate& day : days)
        if (!keep.contains(day))
            dir.remove(dailyBackupName(day));
}

void DailyBackup::setPaceForTests(int pagesPerStep, int pauseMs) {
    stepPages = pagesPerStep;
    stepPauseMs = pauseMs;
}

qint64 DailyBackup::roomNeeded(qint64 fileSize) {
    // the copy, and room after it for the program's own writes and their journal
    return fileSize + std::max<qint64>(fileSize / 10, qint64(16) << 20);
}

std::unique_ptr<DailyBackup> DailyBackup::startIfDue(const QString& dataFolder, const QDate& today,
                                                     QString* skipped) {
    const QString file = QDir(dataFolder).filePath(Database::fileName());
    const QString target = QDir(backupFolder(dataFolder)).filePath(dailyBackupName(today));
    if (!QFileInfo::exists(file) || QFileInfo::exists(target))
        return nullptr;
    const qint64 needed = roomNeeded(QFileInfo(file).size());
    // the free room straight from the file system: the start waits for nothing more
    struct statvfs fs {};
    const bool known = statvfs(QFile::encodeName(dataFolder).constData(), &fs) == 0;
    const qint64 available = known ? qint64(fs.f_bavail) * qint64(fs.f_frsize) : 0;
    if (known && available < needed) {
        // one message a day: the day's mark says it was given
        QDir().mkpath(backupFolder(dataFolder));
        QDir dir(backupFolder(dataFolder));
        const QString mark = QFileInfo(target).completeBaseName() + QStringLiteral(".yer-yok");
        if (!dir.exists(mark)) {
            for (const QString& old : dir.entryList({QStringLiteral("ANA-*.yer-yok")}, QDir::Files))
                dir.remove(old);
            QFile(dir.filePath(mark)).open(QIODevice::WriteOnly);
            if (skipped)
                *skipped = QString::fromUtf8("Günlük yedek alınmadı: veri klasörü “%1” olan diskte "
                                             "yer az (%2 MB boş; yedek için %3 MB gerekir). "
                                             "Diskte yer açın; yedek, yer olduğunda alınır.")
                               .arg(QDir::toNativeSeparators(QFileInfo(dataFolder).absoluteFilePath()))
                               .arg(available >> 20)
                               .arg((needed + (1 << 20) - 1) >> 20);
        }
        return nullptr;
    }
    auto src = std::make_unique<ReadOnlyFile>(file, false);
    // the read snapshot is taken here, before the program writes anything today; reading the
    // header's schema version takes the read lock without reading the whole schema
    if (src->rc != SQLITE_OK || exec(src->db, "BEGIN") != SQLITE_OK ||
        exec(src->db, "PRAGMA schema_version") != SQLITE_OK)
        return nullptr;
    QDir().mkpath(backupFolder(dataFolder));
    std::unique_ptr<DailyBackup> b(new DailyBackup);
    b->d = std::make_unique<Impl>();
    Impl* d = b->d.get();
    d->src = std::move(src);
    d->target = target;
    d->folder = dataFolder;
    d->today = today;
    d->worker = std::thread([d] { d->run(); });
    return b;
}

void DailyBackup::begin() {
    if (!d)
        return;
    {
        std::lock_guard<std::mutex> lock(d->m);
        d->go = true;
    }
    d->cv.notify_all();
}

QString DailyBackup::wait() {
    begin();
    if (d && d->worker.joinable())
        d->worker.join();
    return d ? d->result : QString();
}

DailyBackup::~DailyBackup() {
    if (!d)
        return;
    // the program is closing: a copy not yet whole is given up and leaves nothing behind
    {
        std::lock_guard<std::mutex> lock(d->m);
        d->stop = true;
    }
    d->cv.notify_all();
    if (d->worker.joinable())
        d->worker.join();
}

}  // namespace data
