// Listing the look-alike cards ("Benzer Kartlar") on generated cards with one card in a hundred
// entered twice, against the limit of the plainest grouping of the same columns through the
// SQLite C API (exact equal texts only, which the listing's folding goes beyond).
#include "bench/gen.h"
#include "bench/stats.h"
#include "data/database.h"
#include "data/sqlite.h"
#include "interchange/similar.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

namespace {

// Every hundredth card entered once more under a new Kod: its name with wider blanks, its e-mail the
// same, its number written another way.
int addLookAlikes(data::Database& db, int n) {
    data::Connection& c = db.connection();
    data::Transaction tx(c);
    c.exec(QStringLiteral(
        "INSERT INTO Mustfirmadata (Kod, Isim, MF, Firma, Telefon, EMail, CariAldiToplam, "
        "CariVerdiToplam, Gizli) SELECT Kod + 10000000, replace(Isim, ' ', '  '), MF, Firma, "
        "'+90 ' || substr(EvTelefon, 2), EMail, 0, 0, 0 FROM Mustfirmadata WHERE Kod > 5 AND "
        "Kod % 100 = 0"));
    tx.commit();
    return n / 100;
}

double limitMs(sqlite3* h, int& groups) {
    const char* sql =
        "SELECT Isim, Firma, Telefon, EvTelefon, Fax, EMail, count(*) FROM Mustfirmadata "
        "WHERE Kod <> 5 AND (MF IS NULL OR MF NOT IN ('K','E','Y','H')) "
        "GROUP BY Isim, Firma, Telefon, EvTelefon, Fax, EMail HAVING count(*) > 1";
    bench::CpuTimer t;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(h));
        std::exit(1);
    }
    groups = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < 6; ++i) sqlite3_column_text(st, i);
        ++groups;
    }
    sqlite3_finalize(st);
    return t.ms();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(QString::fromLocal8Bit(argv[i]).toInt());
    if (sizes.empty())
        sizes = {1, 10, 100};
    const int repeats = qEnvironmentVariableIsSet("TIZGEN_BENCH_REPEATS")
                            ? std::max(1, qEnvironmentVariableIntValue("TIZGEN_BENCH_REPEATS"))
                            : 5;
    for (int k : sizes) {
        QTemporaryDir dir;
        data::Database db(dir.path());
        bench::generateCards(db, k * 1000);
        const int twins = addLookAlikes(db, k * 1000);
        std::vector<double> listing, limit;
        int groups = 0;
        for (int r = 0; r < repeats; ++r) {
            bench::CpuTimer t;
            const QVector<interchange::SimilarCardPair> pairs =
                interchange::findSimilarCards(db.connection());
            listing.push_back(t.ms());
            if (pairs.size() != twins) {
                std::fprintf(stderr, "%d look-alike pairs found of %d\n", int(pairs.size()), twins);
                return 1;
            }
            limit.push_back(limitMs(db.connection().handle(), groups));
        }
        const QString size = bench::sizeName(k);
        const double a = bench::median(listing), b = bench::median(limit);
        bench::printLine(QStringLiteral("similar_cards_%1_ms").arg(size), a);
        bench::printLine(QStringLiteral("similar_cards_%1_limit_ms").arg(size), b);
        bench::printLine(QStringLiteral("similar_cards_%1_vs_limit").arg(size), a / b);
    }
    return 0;
}
