// Speed of the card window on generated cards (offscreen, the real window on the real cursor),
// against the same work done the plainest way on the same file through SQLite's C API.
#include "bench/gen.h"
#include "bench/stats.h"
#include "card/firmatan.h"
#include "controls/lookuplist.h"
#include "data/collation.h"
#include "data/database.h"
#include "data/datamodule.h"
#include "data/sqlite.h"
#include "dialogs/service.h"

#include <sqlite3.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void line(const char* name, int k, const char* suffix, double v) {
    // through the one helper: a decimal point whatever the locale the window set
    bench::printLine(QStringLiteral("%1_%2_%3").arg(QLatin1String(name), bench::sizeName(k),
                                                    QLatin1String(suffix)),
                     v);
}

using bench::median;
using bench::ms;

/// Answers every message with its default button, silently.
class QuietDialogs : public dialogs::Service {
public:
    dialogs::Button message(const dialogs::Message& m) override {
        return m.defaultButton != dialogs::NoButton ? m.defaultButton : dialogs::Ok;
    }
    QString saveFile(const dialogs::FileRequest&) override { return {}; }
    QString openFile(const dialogs::FileRequest&) override { return {}; }
    bool askText(dialogs::TextRequest&) override { return false; }
};

/// Steps a statement to its end; returns the rows read.
int drain(sqlite3_stmt* st) {
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(st); ++i) sqlite3_column_text(st, i);
        ++rows;
    }
    sqlite3_reset(st);
    return rows;
}

struct Plain {
    sqlite3* db = nullptr;
    explicit Plain(const QString& file) {
        sqlite3_open(file.toUtf8().constData(), &db);
        data::registerTurkish(db);
    }
    ~Plain() { sqlite3_close(db); }
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
        return st;
    }
};

const char* kView =
    "SELECT * FROM Mustfirmadata WHERE MF<>'K' AND MF<>'E' AND MF<>'Y' AND MF<>'H' "
    "ORDER BY Isim COLLATE TURKISH";

/// The window's opening: wall-clock and the time this thread ran (which the other work of a
/// shared machine does not enter).
struct Open {
    double wall = 0;
    double cpu = 0;
};

/// The window shown with the first card in all its fields, the data module opened afresh each
/// time as at the program's start; best of three.
Open openMs(const QString& folder) {
    std::vector<double> opens, cpus;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        bench::CpuTimer cpu;
        t.start();
        auto* dm = new TDMKuvPro(folder);
        auto* w = new TFirmaTan;
        w->show();
        QApplication::processEvents();
        const bool shown = !w->findChild<QLineEdit*>(QStringLiteral("IsimEDT"))->text().isEmpty();
        opens.push_back(ms(t));
        cpus.push_back(cpu.ms());
        if (!shown)
            std::fprintf(stderr, "no first card shown\n");
        delete w;
        delete dm;
    }
    return {*std::min_element(opens.begin(), opens.end()), *std::min_element(cpus.begin(), cpus.end())};
}

/// Runs every line at n cards; gives the window's opening time.
Open run(int n) {
    const int k = n / 1000;
    QTemporaryDir dir;
    bench::prepareBook(dir.path(), n);
    const QString file = dir.path() + QStringLiteral("/ANA.db");

    const Open open = openMs(dir.path());
    line("card_open", k, "ms", open.wall);
    line("card_open", k, "cpu_ms", open.cpu);
    {
        QElapsedTimer t;
        t.start();
        Plain p(file);
        sqlite3_stmt* st = p.prepare((QByteArray(kView) + " LIMIT 1").constData());
        drain(st);
        sqlite3_finalize(st);
        const double base = ms(t);
        line("card_open_plain_sqlite", k, "ms", base);
    }

    auto* dm = new TDMKuvPro(dir.path());
    auto* w = new TFirmaTan;
    w->show();
    QApplication::processEvents();
    auto* next = w->findChild<QWidget*>(QStringLiteral("NavNext"));
    std::vector<double> moves;
    for (int i = 0; i < 1000; ++i) {
        QElapsedTimer t;
        t.start();
        QMetaObject::invokeMethod(next, "click");
        moves.push_back(ms(t));
    }
    line("card_next", k, "ms", median(moves));
    {
        // reading the next card of the view by its row id, as plainly as it gets
        Plain p(file);
        sqlite3_stmt* ids = p.prepare(
            "SELECT rowid FROM Mustfirmadata WHERE MF<>'K' AND MF<>'E' AND MF<>'Y' AND MF<>'H' "
            "ORDER BY Isim COLLATE TURKISH LIMIT 1001");
        std::vector<sqlite3_int64> rowids;
        while (sqlite3_step(ids) == SQLITE_ROW) rowids.push_back(sqlite3_column_int64(ids, 0));
        sqlite3_finalize(ids);
        sqlite3_stmt* one = p.prepare("SELECT * FROM Mustfirmadata WHERE rowid=?");
        std::vector<double> plain;
        for (sqlite3_int64 id : rowids) {
            QElapsedTimer t;
            t.start();
            sqlite3_bind_int64(one, 1, id);
            drain(one);
            plain.push_back(ms(t));
        }
        sqlite3_finalize(one);
        line("card_next_plain_sqlite", k, "ms", median(plain));
    }

    // a new card posted, the look-up lists reopened; the limit is the insert alone
    std::vector<double> saves, saveCpu;
    for (int i = 0; i < 20; ++i) {
        w->EkleClick();
        dm->MustFirmaTanTbl->setValue(QStringLiteral("Isim"),
                                      QStringLiteral("Bench Kart %1").arg(i));
        dm->MustFirmaTanTbl->setValue(QStringLiteral("Firma"),
                                      QStringLiteral("Bench Firma %1").arg(i));
        QElapsedTimer t;
        bench::CpuTimer cpu;
        t.start();
        w->EkleClick();
        saves.push_back(ms(t));
        saveCpu.push_back(cpu.ms());
    }
    line("card_save", k, "ms", median(saves));
    // the rest of the wall-clock time is the commit's wait for the disk
    line("card_save", k, "cpu_ms", median(saveCpu));
    {
        Plain p(file);
        sqlite3_stmt* ins =
            p.prepare("INSERT INTO Mustfirmadata (Kod, Isim, Firma, MF) VALUES (?, ?, ?, 'M')");
        std::vector<double> plain;
        for (int i = 0; i < 20; ++i) {
            QElapsedTimer t;
            t.start();
            sqlite3_bind_int(ins, 1, 900000000 + i);
            sqlite3_bind_text(ins, 2, "Plain Kart", -1, SQLITE_STATIC);
            sqlite3_bind_text(ins, 3, "Plain Firma", -1, SQLITE_STATIC);
            sqlite3_step(ins);
            sqlite3_reset(ins);
            plain.push_back(ms(t));
        }
        sqlite3_finalize(ins);
        line("card_save_plain_sqlite", k, "ms", median(plain));
    }

    // a pick list (form of address) dropped down during an add, read afresh after a save
    auto* hitap = w->findChild<controls::LookupList*>(QStringLiteral("HitapLC"));
    std::vector<double> picks;
    for (int i = 0; i < 5; ++i) {
        w->EkleClick();
        QElapsedTimer t;
        t.start();
        hitap->dropDown();
        QApplication::processEvents();
        picks.push_back(ms(t));
        hitap->closeUp(false);
        dm->MustFirmaTanTbl->setValue(QStringLiteral("Isim"), QStringLiteral("Pick %1").arg(i));
        w->EkleClick();
    }
    line("pick_list_drop", k, "ms", median(picks));

    // the firm list dropped down and positioned at the shown card's firm
    auto* list = w->findChild<controls::LookupList*>(QStringLiteral("FirmaLCB"));
    std::vector<double> drops;
    for (int i = 0; i < 20; ++i) {
        QMetaObject::invokeMethod(next, "click");
        QElapsedTimer t;
        t.start();
        list->dropDown();
        QApplication::processEvents();
        drops.push_back(ms(t));
        if (!list->isDroppedDown())
            std::fprintf(stderr, "firm list did not drop down\n");
        list->closeUp(false);
    }
    line("firm_list_drop", k, "ms", median(drops));
    {
        Plain p(file);
        sqlite3_stmt* all = p.prepare(
            "Select firma,MF,Kod from mustfirmaData where firma<>'' Order By Firma COLLATE "
            "TURKISH");
        QElapsedTimer t;
        t.start();
        drain(all);
        sqlite3_finalize(all);
        line("firm_list_drop_plain_sqlite", k, "ms", ms(t));
    }
    delete w;
    delete dm;
    return open;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // the offscreen platform's notes about raising and grabbing are no results
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        if (!m.contains(QLatin1String("This plugin does not support")))
            std::fprintf(stderr, "%s\n", qPrintable(m));
    });
    QApplication app(argc, argv);
    QuietDialogs quiet;
    dialogs::install(&quiet);
    QList<int> sizes = {1000, 10000, 100000};
    if (argc > 1) {
        sizes.clear();
        for (int i = 1; i < argc; ++i) sizes << QString::fromLatin1(argv[i]).toInt() * 1000;
    }
    // a book of a million shows its first card about as quickly as one of a thousand
    Open open1k;
    if (sizes.contains(1000)) {
        open1k = run(1000);
        sizes.removeAll(1000);
    } else if (!sizes.isEmpty() && *std::max_element(sizes.begin(), sizes.end()) >= 1000000) {
        QTemporaryDir small;
        bench::prepareBook(small.path(), 1000);
        openMs(small.path());  // the first opening of the program carries its warming up
        open1k = openMs(small.path());
    }
    for (int n : sizes) {
        const Open open = run(n);
        if (n == 1000000 && open1k.wall > 0) {
            bench::printLine(QStringLiteral("card_open_1m_vs_1k"), open.wall / open1k.wall);
            bench::printLine(QStringLiteral("card_open_1m_vs_1k_cpu"), open.cpu / open1k.cpu);
        }
    }
    dialogs::install(nullptr);
    return 0;
}
