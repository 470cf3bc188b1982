// Speed of the free-text search over all 24 fields on generated cards, as the search window
// runs it (through the card search index, confirmed by the literal match), against the limit of
// a plain FTS5 MATCH for the same word giving the same four columns in name order; the scan the
// index stands in for is timed beside it.
#include "bench/gen.h"
#include "bench/stats.h"
#include "data/database.h"
#include "data/query.h"
#include "data/searchindex.h"
#include "search/searchcore.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <cstdio>
#include <vector>

namespace {

// found in about 0.1% of the cards (their e-mail addresses kisi123, kisi1230..., kisi12300...)
const char* kText = "kisi123";
// found in about a tenth: the province of one card in twelve
const char* kCommon = "ankara";

void line(const QString& name, double v) {
    // the decimal point whatever the locale
    std::printf("%s: %s\n", name.toUtf8().constData(), QByteArray::number(v, 'f', 3).constData());
    std::fflush(stdout);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The plainest query for the same answer: the index's own MATCH, the four columns, name order.
QByteArray limitSql(const QString& text) {
    QString q = data::cardSearchQuery(text);
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("SELECT isim, Firma, Kod, MF FROM MustFirmaData WHERE Kod IN (SELECT "
                          "rowid FROM KartAra WHERE KartAra MATCH '%1') AND MF<>'E' AND MF<>'K' "
                          "AND MF<>'H' ORDER BY isim")
        .arg(q)
        .toUtf8();
}

// Steps through every row, reading its four columns.
int limitRun(sqlite3* db, const QByteArray& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    int n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        sqlite3_column_text(st, 0);
        sqlite3_column_text(st, 1);
        sqlite3_column_int64(st, 2);
        sqlite3_column_text(st, 3);
        ++n;
    }
    sqlite3_finalize(st);
    return n;
}

// The search window's statement for text over all 24 fields, through the index or as the scan.
int ours(data::Database& db, const QString& text, bool indexed) {
    search::SearchStatement st = search::searchStatement(QVector<bool>(24, true), text);
    if (indexed)
        st = search::indexedSearch(st, data::cardSearchCandidates(db.connection()),
                                   data::cardSearchQuery(text));
    data::Query q(db);
    q.setSql(st.sql());
    q.setParams(st.params);
    q.open();
    return q.recordCount();
}

double timed(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

void run(int n, int repeats) {
    const int k = n / 1000;
    const QString size = bench::sizeName(k);
    QTemporaryDir dir;
    bench::prepareBook(dir.path(), n);
    data::Database db(dir.path());
    const QString text = QString::fromLatin1(kText);
    const QByteArray plain = limitSql(text);

    std::vector<double> mine, limit, common;
    int hits = 0, limitHits = 0, commonHits = 0;
    for (int i = 0; i < repeats; ++i) {
        // the two take turns to go first: the first reads pages the second finds in the cache
        auto runMine = [&] { mine.push_back(timed([&] { hits = ours(db, text, true); })); };
        auto runLimit = [&] {
            limit.push_back(timed([&] { limitHits = limitRun(db.connection().handle(), plain); }));
        };
        if (i % 2) {
            runLimit();
            runMine();
        } else {
            runMine();
            runLimit();
        }
    }
    // the common word after them: its tenth of the book would push their pages out of the cache
    for (int i = 0; i < repeats; ++i)
        common.push_back(
            timed([&] { commonHits = ours(db, QString::fromLatin1(kCommon), true); }));
    // the scan, fewer times at a million (seconds each)
    std::vector<double> scan;
    int scanHits = 0;
    for (int i = 0; i < (k >= 1000 ? 1 : 3); ++i)
        scan.push_back(timed([&] { scanHits = ours(db, text, false); }));
    if (scanHits != hits) {
        std::fprintf(stderr, "search24_%s: %d hits, the scan found %d\n", qPrintable(size), hits, scanHits);
        std::exit(1);
    }
    const double m = median(mine);
    const double l = median(limit);
    line(QStringLiteral("search24_%1_ms").arg(size), m);
    line(QStringLiteral("search24_%1_fts_ms").arg(size), l);
    line(QStringLiteral("search24_%1_vs_fts").arg(size), m / l);
    line(QStringLiteral("search24_%1_scan_ms").arg(size), median(scan));
    line(QStringLiteral("search24_%1_hits").arg(size), hits);
    // the MATCH alone keeps the candidates the literal match leaves out
    line(QStringLiteral("search24_%1_fts_hits").arg(size), limitHits);
    line(QStringLiteral("search24_%1_common_ms").arg(size), median(common));
    line(QStringLiteral("search24_%1_common_hits").arg(size), commonHits);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QList<int> sizes = {10, 100};  // thousands of cards
    if (argc > 1) {
        sizes.clear();
        for (int i = 1; i < argc; ++i) sizes << QString::fromLatin1(argv[i]).toInt();
    }
    for (int k : sizes)
        if (k > 0)
            run(k * 1000, k >= 1000 ? 5 : k >= 100 ? 9 : 21);
    return 0;
}
