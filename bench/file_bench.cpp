// The data file's safety net at 1k, 10k and 100k cards: the file's size and the room its kept
// copies take, the online backup, the quick check, and
// the program's start (data file opened, first card of the address book read) with and without
// the day's backup running beside it, and a card saved while the day's copy runs.
#include "bench/gen.h"
#include "bench/stats.h"
#include "data/backup.h"
#include "data/cursor.h"
#include "data/database.h"
#include "data/reservedrows.h"
#include "data/storefile.h"

#include <sqlite3.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void line(const char* name, int k, const char* suffix, double v) {
    bench::printLine(QStringLiteral("%1_%2_%3").arg(QLatin1String(name), bench::sizeName(k), QLatin1String(suffix)), v);
}

using bench::median;
using bench::ms;

// Opens the file as the program does at start and reads the first card of the address book.
double startMs(const QString& folder, bool withBackup, const QDate& day) {
    QElapsedTimer t;
    t.start();
    std::unique_ptr<data::DailyBackup> b;
    if (withBackup)
        b = data::DailyBackup::startIfDue(folder, day);
    data::Database db(folder);
    data::Cursor c(db, QStringLiteral("Mustfirmadata"));
    c.setIndexName(QStringLiteral("IndIsim"));
    c.setFilter(data::notReservedFilter());
    c.open();
    const QString first = c.text(QStringLiteral("Isim"));
    const double e = ms(t);
    if (first.isEmpty())
        std::fprintf(stderr, "no first card\n");
    if (withBackup && !b)
        std::fprintf(stderr, "no backup was due\n");
    if (b && !b->wait().isEmpty())
        std::fprintf(stderr, "backup failed\n");
    return e;
}

void run(int n) {
    const int k = n / 1000;
    QTemporaryDir dir;
    bench::prepareBook(dir.path(), n);
    const QString file = QDir(dir.path()).filePath(QStringLiteral("ANA.db"));
    // the room the backups take: every kept copy is the whole file, 7 daily and 4 weekly
    const double mb = QFileInfo(file).size() / 1048576.0;
    line("file_size", k, "mb", mb);
    line("kept_copies", k, "mb", mb * 11);
    const int repeats = n >= 1000000 ? 3 : n >= 100000 ? 5 : 15;

    std::vector<double> backup, check;
    for (int i = 0; i < repeats; ++i) {
        const QString copy = QDir(dir.path()).filePath(QStringLiteral("kopya.db"));
        QElapsedTimer t;
        t.start();
        if (!data::backupFile(file, copy).isEmpty())
            std::fprintf(stderr, "backup failed\n");
        backup.push_back(ms(t));
        QFile::remove(copy);
        t.restart();
        if (!data::checkFile(file).isEmpty())
            std::fprintf(stderr, "check failed\n");
        check.push_back(ms(t));
    }
    line("backup", k, "ms", median(backup));
    line("quick_check", k, "ms", median(check));

    std::vector<double> without, with;
    QDate day(2030, 1, 1);
    for (int i = 0; i < repeats; ++i) {
        without.push_back(startMs(dir.path(), false, day));
        day = day.addDays(1);  // a new day: a backup is due again
        with.push_back(startMs(dir.path(), true, day));
    }
    line("start_without_backup", k, "ms", median(without));
    line("start_with_backup", k, "ms", median(with));
    line("start_with_backup", k, "vs_without", median(with) / median(without));

    // a card saved while the day's copy runs: it waits for a step of the copy, not all of it
    std::vector<double> save;
    for (int i = 0; i < repeats; ++i) {
        day = day.addDays(1);
        data::Database db(dir.path());
        auto b = data::DailyBackup::startIfDue(dir.path(), day);
        if (!b) {
            std::fprintf(stderr, "no backup was due\n");
            break;
        }
        b->begin();
        const QString todays =
            QDir(data::backupFolder(dir.path())).filePath(data::dailyBackupName(day));
        for (int w = 0; w < 2000 && !QFileInfo::exists(todays + QStringLiteral(".yaziliyor")); ++w)
            QThread::msleep(1);
        QElapsedTimer t;
        t.start();
        db.connection().exec(
            QStringLiteral("UPDATE Mustfirmadata SET Semt='Yedek sırasında' WHERE Kod=(SELECT "
                           "max(Kod) FROM Mustfirmadata)"));
        save.push_back(ms(t));
        if (!b->wait().isEmpty())
            std::fprintf(stderr, "backup failed\n");
        QFile::remove(todays);
    }
    if (!save.empty())
        line("save_during_backup", k, "ms", median(save));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<int> sizes{1000, 10000, 100000};
    if (argc > 1) {
        sizes.clear();
        for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]) * 1000);
    }
    for (int n : sizes) run(n);
    return 0;
}
