#include "data/backup.h"

#include "data/database.h"
#include "data/storefile.h"

#include <sqlite3.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <thread>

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

QString copyInto(sqlite3* source, const QString& target) {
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
        do {
            rc = sqlite3_backup_step(b, -1);
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                sqlite3_sleep(50);
        } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
        sqlite3_backup_finish(b);
        if (rc != SQLITE_DONE)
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

QString checkFile(const QString& path, bool full) {
    if (!QFileInfo::exists(path))
        return QString::fromUtf8("Dosya “%1” yok.").arg(QDir::toNativeSeparators(path));
    ReadOnlyFile c(path);
    if (c.rc != SQLITE_OK)
        return failureMessage(c.db, c.rc, path);
    try {
        return runCheck(c.db, full);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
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

FoundBackup newestGoodBackup(const QString& dataFolder) {
    QDir dir(backupFolder(dataFolder));
    QList<QDate> days;
    for (const QString& name : dir.entryList(QStringList{QStringLiteral("ANA-*.db")}, QDir::Files)) {
        const QDate d = dailyBackupDay(name);
        if (d.isValid())
            days << d;
    }
    std::sort(days.begin(), days.end(), std::greater<QDate>());
    for (const QDate& d : days) {
        const QString path = dir.filePath(dailyBackupName(d));
        if (checkFile(path).isEmpty())
            return FoundBackup{path, d, cardCount(path)};
    }
    return FoundBackup{};
}

QString restoreBackup(const QString& dataFolder, const QString& backup, const QString& suffix) {
    const QString problem = checkFile(backup);
    if (!problem.isEmpty())
        return QString::fromUtf8("Yedek “%1” kullanılamıyor:\n%2")
            .arg(QDir::toNativeSeparators(backup), problem);
    const QString target = QDir(dataFolder).filePath(Database::fileName());
    const QString incoming = target + QStringLiteral(".geliyor");
    QFile::remove(incoming);
    // the copy is made beside the data file first, so a failure leaves the data file as it was
    if (!QFile::copy(backup, incoming)) {
        QFile::remove(incoming);
        return QString::fromUtf8("Yedek “%1” klasöre kopyalanamadı (disk dolu ya da klasör "
                                 "yazılamıyor).")
            .arg(QDir::toNativeSeparators(backup));
    }
    if (QFileInfo::exists(target)) {
        const QString aside =
            target + QLatin1Char('.') + suffix + QLatin1Char('-') +
            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        if (!QFile::rename(target, aside)) {
            QFile::remove(incoming);
            return QString::fromUtf8("Veri dosyası “%1” kenara alınamadı; hiçbir şey "
                                     "değiştirilmedi.")
                .arg(QDir::toNativeSeparators(target));
        }
        // a hot journal of the old file belongs to it, never to the restored one
        const QString journal = target + QStringLiteral("-journal");
        if (QFileInfo::exists(journal))
            QFile::rename(journal, aside + QStringLiteral("-journal"));
    }
    if (!QFile::rename(incoming, target))
        return QString::fromUtf8("Yedek yerine konamadı.");
    return QString();
}

struct DailyBackup::Impl {
    std::unique_ptr<ReadOnlyFile> src;
    QString target;
    QString folder;
    QDate today;
    QString result;
    std::thread worker;
};

std::unique_ptr<DailyBackup> DailyBackup::startIfDue(const QString& dataFolder, const QDate& today) {
    const QString file = QDir(dataFolder).filePath(Database::fileName());
    const QString target = QDir(backupFolder(dataFolder)).filePath(dailyBackupName(today));
    if (!QFileInfo::exists(file) || QFileInfo::exists(target))
        return nullptr;
    auto src = std::make_unique<ReadOnlyFile>(file);
    // the read snapshot is taken here, before the program writes anything today
    if (src->rc != SQLITE_OK || exec(src->db, "BEGIN") != SQLITE_OK ||
        exec(src->db, "SELECT count(*) FROM sqlite_master") != SQLITE_OK)
        return nullptr;
    QDir().mkpath(backupFolder(dataFolder));
    std::unique_ptr<DailyBackup> b(new DailyBackup);
    b->d = std::make_unique<Impl>();
    Impl* d = b->d.get();
    d->src = std::move(src);
    d->target = target;
    d->folder = dataFolder;
    d->today = today;
    d->worker = std::thread([d] {
        d->result = copyInto(d->src->db, d->target);
        exec(d->src->db, "COMMIT");
        d->src.reset();
        if (d->result.isEmpty()) {
            const QString problem = checkFile(d->target);
            if (!problem.isEmpty()) {
                // a damaged copy is never kept
                QFile::remove(d->target);
                d->result = QString::fromUtf8("Günlük yedek bozuk çıktı, saklanmadı:\n%1").arg(problem);
            }
        }
        QDir dir(backupFolder(d->folder));
        QList<QDate> days;
        for (const QString& name :
             dir.entryList(QStringList{QStringLiteral("ANA-*.db")}, QDir::Files)) {
            const QDate day = dailyBackupDay(name);
            if (day.isValid())
                days << day;
        }
        const QList<QDate> keep = copiesToKeep(days, d->today);
        for (const QDate& day : days)
            if (!keep.contains(day))
                dir.remove(dailyBackupName(day));
    });
    return b;
}

QString DailyBackup::wait() {
    if (d && d->worker.joinable())
        d->worker.join();
    return d ? d->result : QString();
}

DailyBackup::~DailyBackup() {
    wait();
}

}  // namespace data
