// Speed of the free-text search over all 24 fields on generated cards, against the limit of a
// scan: the same 24-field statement with SQLite's own ASCII-only LIKE, run through the SQLite
// C API on the same connection in the same process.
#include "bench/gen.h"
#include "bench/stats.h"
#include "data/database.h"
#include "data/query.h"
#include "search/searchcore.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// found in about 1% of the cards (their e-mail addresses kisi12, kisi120..., kisi12000...)
const char* kText = "kisi12";

void line(const QString& name, double v) {
    bench::printLine(name, v);
}

using bench::median;

QString limitSql() {
    QStringList lines;
    lines << search::searchOpeningLine();
    const QStringList& fields = search::searchFields();
    for (int i = 0; i < fields.size(); ++i) {
        if (i)
            lines << QStringLiteral(" OR ");
        lines << fields[i] + QStringLiteral(" LIKE '%") + QLatin1String(kText) +
                     QStringLiteral("%' ");
    }
    lines << search::searchClosingLine();
    return lines.join(QLatin1Char('\n'));
}

// The plainest scan: prepare, bind the closing line's letters of the reserved rows, step
// through every hit reading its four columns.
int limitRun(sqlite3* db, const QByteArray& sql, const std::vector<QByteArray>& letters) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    for (size_t i = 0; i < letters.size(); ++i)
        sqlite3_bind_text(st, int(i) + 1, letters[i].constData(), int(letters[i].size()),
                          SQLITE_TRANSIENT);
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

void run(int n, int repeats) {
    const int k = n / 1000;
    QTemporaryDir dir;
    {
        data::Database db(dir.path());
        bench::generateCards(db, n);
    }
    data::Database db(dir.path());
    const search::SearchStatement st =
        search::searchStatement(QVector<bool>(24, true), QString::fromLatin1(kText));
    const QByteArray plain = limitSql().toUtf8();
    std::vector<QByteArray> letters;  // the values after the searched text
    for (int i = 1; i < st.params.size(); ++i) letters.push_back(st.params[i].toString().toUtf8());

    std::vector<double> ours, limit;
    int oursHits = 0, limitHits = 0;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer t;
        t.start();
        data::Query q(db);
        q.setSql(st.sql());
        q.setParams(st.params);
        q.open();
        oursHits = q.recordCount();
        ours.push_back(double(t.nsecsElapsed()) / 1e6);

        t.restart();
        limitHits = limitRun(db.connection().handle(), plain, letters);
        limit.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    if (oursHits != limitHits) {
        std::fprintf(stderr, "search24_%dk: %d hits, the limit found %d\n", k, oursHits, limitHits);
        std::exit(1);
    }
    const double m = median(ours);
    const double l = median(limit);
    line(QStringLiteral("search24_%1k_ms").arg(k), m);
    line(QStringLiteral("search24_%1k_limit_ms").arg(k), l);
    line(QStringLiteral("search24_%1k_vs_limit").arg(k), m / l);
    line(QStringLiteral("search24_%1k_hits").arg(k), oursHits);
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
            run(k * 1000, k >= 100 ? 9 : 21);
    return 0;
}
