// Speed of the contact cursor on generated cards. Each figure has two yardsticks:
// - the limit: the same SQL the cursor runs, through the SQLite C API in this process on the
//   same file (with the Turkish collation registered, as the index needs it), doing nothing
//   else than getting the same rows;
// - for opening, also the sqlite3 shell running the browser's SELECT: what a user of the shell
//   waits (it starts a process and, having no Turkish collation, sorts the whole table).
// Small timings are the median of many repeats, in CPU time of this thread (the shell's figure
// is wall time: the wait of its user).
#include "bench/gen.h"
#include "bench/stats.h"
#include "data/collation.h"
#include "data/cursor.h"
#include "data/database.h"
#include "data/filter.h"
#include "data/schema.h"

#include <sqlite3.h>
#include <sys/resource.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <random>
#include <vector>

namespace {

const char* kMode0 = "MF<>'K' And MF<>'E' And MF<>'Y' And MF<>'H'";
// the order of the IndIsim index as the cursor asks for it
const char* kIsimOrder = " ORDER BY \"Isim\", \"MF\", rowid";

void line(const char* name, int k, const char* suffix, double v) {
    bench::printLine(
        QStringLiteral("%1_%2k_%3").arg(QLatin1String(name)).arg(k).arg(QLatin1String(suffix)), v);
}

double shellMs(const QString& file) {
    const QString sql = QStringLiteral(
        "SELECT Kod FROM Mustfirmadata WHERE MF COLLATE BINARY<>'K' AND MF COLLATE BINARY<>'E' "
        "AND MF COLLATE BINARY<>'Y' AND MF COLLATE BINARY<>'H' ORDER BY Isim COLLATE BINARY;");
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer t;
        t.start();
        p.start(QStringLiteral("sqlite3"), {file, sql});
        p.waitForFinished(-1);
        const double e = bench::ms(t);
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return -1;
        times.push_back(e);
    }
    return bench::median(times);
}

// The plainest way to the cursor's results: a raw connection and its statements.
class Raw {
public:
    explicit Raw(const QString& file) {
        sqlite3_open_v2(file.toUtf8().constData(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        data::registerTurkish(db_);
        sqlite3_exec(db_, "PRAGMA cache_size=-8000", nullptr, nullptr, nullptr);
        QStringList cols;
        for (const data::FieldDef& f : data::mustfirmadata().fields)
            cols << data::quoteIdent(f.name);
        row_ = prepare(QStringLiteral("SELECT %1 FROM \"Mustfirmadata\" WHERE rowid=?")
                           .arg(cols.join(QLatin1Char(','))));
    }
    ~Raw() {
        sqlite3_finalize(row_);
        sqlite3_close_v2(db_);
    }
    sqlite3_stmt* prepare(const QString& sql) {
        sqlite3_stmt* st = nullptr;
        const QByteArray u = sql.toUtf8();
        if (sqlite3_prepare_v2(db_, u.constData(), int(u.size()), &st, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "prepare: %s\n", sqlite3_errmsg(db_));
        return st;
    }
    static void bind(sqlite3_stmt* st, const QVariantList& binds) {
        for (int i = 0; i < binds.size(); ++i) {
            const QByteArray u = binds[i].toString().toUtf8();
            if (binds[i].typeId() == QMetaType::QString)
                sqlite3_bind_text(st, i + 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
            else
                sqlite3_bind_int64(st, i + 1, binds[i].toLongLong());
        }
    }
    /// The view's row ids (the filtered, ordered SELECT), then the first row's columns.
    size_t view(const data::CompiledFilter& f, std::vector<qint64>& out) {
        sqlite3_stmt* st = prepare(QStringLiteral("SELECT rowid FROM \"Mustfirmadata\" WHERE ") +
                                   f.sql + QLatin1String(kIsimOrder));
        bind(st, f.binds);
        out.clear();
        while (sqlite3_step(st) == SQLITE_ROW) out.push_back(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
        if (!out.empty())
            readRow(out.front());
        return out.size();
    }
    /// Reads every column of a row as the cursor does.
    void readRow(qint64 rowid) {
        sqlite3_bind_int64(row_, 1, rowid);
        if (sqlite3_step(row_) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(row_); ++c) sqlite3_column_text(row_, c);
        sqlite3_reset(row_);
    }
    sqlite3* db_ = nullptr;
    sqlite3_stmt* row_ = nullptr;
};

void run(int n) {
    const int k = n / 1000;
    QTemporaryDir dir;
    bench::prepareBook(dir.path(), n);
    const QString file = dir.path() + QStringLiteral("/ANA.db");
    const data::CompiledFilter mode0 =
        data::compileFilter(QString::fromLatin1(kMode0), data::mustfirmadata());
    const data::CompiledFilter modeM =
        data::compileFilter(QStringLiteral("MF='M'"), data::mustfirmadata());
    const int repeats = n >= 100000 ? 9 : 21;

    // opening: a fresh connection each time, as the program does at start, to the first card
    // of the address book in name order; against the same reads on a fresh raw connection
    std::vector<double> open, openLimit;
    std::vector<qint64> rows;
    for (int i = 0; i < repeats; ++i) {
        bench::CpuTimer t;
        {
            data::Database db(dir.path());
            data::Cursor c(db, QStringLiteral("Mustfirmadata"));
            c.setIndexName(QStringLiteral("IndIsim"));
            c.setFilter(QString::fromLatin1(kMode0));
            c.open();
            if (c.text(QStringLiteral("Isim")).isEmpty())
                std::fprintf(stderr, "no first card\n");
            open.push_back(t.ms());
        }
        t.restart();
        {
            Raw raw(file);
            raw.view(mode0, rows);
            openLimit.push_back(t.ms());  // both before their connection closes
        }
    }
    const double openMs = bench::median(open), openLimitMs = bench::median(openLimit);
    line("open_first_card", k, "ms", openMs);
    line("open_first_card", k, "limit_ms", openLimitMs);
    line("open_first_card", k, "vs_limit", openMs / openLimitMs);
    const double shell = shellMs(file);
    if (shell > 0) {
        line("sqlite3_shell_select", k, "ms", shell);
        line("open_first_card", k, "vs_sqlite3", openMs / shell);
    }

    data::Database db(dir.path());
    data::Cursor c(db, QStringLiteral("Mustfirmadata"));
    c.setIndexName(QStringLiteral("IndIsim"));
    c.setFilter(QString::fromLatin1(kMode0));
    c.open();
    Raw raw(file);

    // moving on by one record, in runs of 100
    std::vector<double> next;
    for (int r = 0; r < 51; ++r) {
        if (c.recNo() + 100 >= c.recordCount())
            c.first();
        bench::CpuTimer t;
        for (int i = 0; i < 100; ++i) c.next();
        next.push_back(t.ms() / 100.0);
    }
    line("next_record", k, "ms", bench::median(next));

    // switching the filter from the address book to one category
    std::vector<double> sw, swLimit;
    for (int i = 0; i < repeats; ++i) {
        c.setFilter(QString::fromLatin1(kMode0));
        bench::CpuTimer t;
        c.setFilter(QStringLiteral("MF='M'"));
        sw.push_back(t.ms());
        t.restart();
        raw.view(modeM, rows);
        swLimit.push_back(t.ms());
    }
    const double swMs = bench::median(sw), swLimitMs = bench::median(swLimit);
    line("filter_switch", k, "ms", swMs);
    line("filter_switch", k, "limit_ms", swLimitMs);
    line("filter_switch", k, "vs_limit", swMs / swLimitMs);

    // locating cards by Kod one after another in the address book; the limit runs the cursor's
    // look-up SQL (prepared once) and reads the card found
    c.setFilter(QString::fromLatin1(kMode0));
    sqlite3_stmt* find = raw.prepare(QStringLiteral("SELECT rowid FROM \"Mustfirmadata\" WHERE ") +
                                     mode0.sql + QStringLiteral(" AND \"Kod\"=?") +
                                     QLatin1String(kIsimOrder) + QStringLiteral(" LIMIT 1"));
    std::mt19937 rng(7);
    std::vector<double> loc, locLimit;
    int missing = 0;
    for (int i = 0; i < 301; ++i) {
        const int kod = 6 + int(rng() % unsigned(n));
        bench::CpuTimer t;
        const bool found = c.locate(QStringLiteral("Kod"), kod);
        loc.push_back(t.ms());
        t.restart();
        Raw::bind(find, mode0.binds);
        sqlite3_bind_int64(find, mode0.binds.size() + 1, kod);
        const bool rawFound = sqlite3_step(find) == SQLITE_ROW;
        if (rawFound)
            raw.readRow(sqlite3_column_int64(find, 0));
        sqlite3_reset(find);
        locLimit.push_back(t.ms());
        if (found != rawFound)
            ++missing;
    }
    sqlite3_finalize(find);
    if (missing)
        std::fprintf(stderr, "locate and its SQL disagree %d times\n", missing);
    const double locMs = bench::median(loc), locLimitMs = bench::median(locLimit);
    // the first look-up after the view was read also builds the map from row to place
    line("locate_kod", k, "first_ms", loc.front());
    line("locate_kod", k, "ms", locMs);
    line("locate_kod", k, "limit_ms", locLimitMs);
    line("locate_kod", k, "vs_limit", locMs / locLimitMs);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QList<int> sizes = {1000, 10000, 100000};
    if (argc > 1) {
        sizes.clear();
        for (int i = 1; i < argc; ++i) sizes << QString::fromLatin1(argv[i]).toInt() * 1000;
    }
    for (int n : sizes) run(n);
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    bench::printLine(QStringLiteral("peak_rss_%1k_mb").arg(sizes.last() / 1000),
                     ru.ru_maxrss / 1024.0);
    return 0;
}
