// Bringing contacts in and out as whole tizgen-batch processes: CSV and vCard import of 100k
// cards, the same rows through the SQLite C API (one prepared statement, one transaction) as
// the limit, the peak memory of a 1M-line CSV import, vCard export of 100k cards, and the
// duplicate look-up at 10k and 100k cards (the same per card: not quadratic). Sizes in thousands
// given on the command line add the vCard export of a book of that size against a plain dump.
#include "bench/gen.h"
#include "bench/stats.h"
#include "card/cardrules.h"
#include "data/collation.h"
#include "data/cursor.h"
#include "data/database.h"
#include "data/schema.h"
#include "interchange/cardexport.h"
#include "interchange/duplicates.h"

#include <sqlite3.h>
#include <sys/resource.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

// Runs tizgen-batch and gives its wall-clock time in ms; stops the benchmark on failure.
double batch(const QStringList& args) {
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral(TIZGEN_BATCH), args);
    p.waitForFinished(-1);
    const double elapsed = bench::ms(t);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() > 1) {
        std::fprintf(stderr, "tizgen-batch %s failed:\n%s\n", qPrintable(args.join(' ')),
                     p.readAllStandardError().constData());
        std::exit(1);
    }
    return elapsed;
}

// The peak resident memory of the largest child waited for so far, in MB.
double childPeakMb() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_maxrss) / 1024.0;
}

// A CSV file of n cards from the contact table of a folder (its user cards, repeated with a
// number in the name when n is larger), without Kod so that every line makes a new card.
void writeCsv(const QString& folder, const QString& path, int n) {
    data::Database db(folder);
    const data::TableDef& t = data::mustfirmadata();
    QStringList cols;
    for (const data::FieldDef& f : t.fields)
        if (f.name != QLatin1String("Kod") && f.type != data::FieldType::Date)
            cols << f.name;
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write("\xEF\xBB\xBF");
    out.write(cols.join(QLatin1Char(',')).toUtf8() + "\r\n");
    QStringList quoted;
    for (const QString& c : cols) quoted << data::quoteIdent(c);
    int written = 0;
    for (int round = 0; written < n; ++round) {
        data::Statement st = db.connection().prepare(
            QStringLiteral("SELECT %1 FROM Mustfirmadata WHERE Kod > 5 ORDER BY Kod").arg(quoted.join(QLatin1Char(','))));
        while (written < n && st.step()) {
            QByteArray line;
            for (int i = 0; i < cols.size(); ++i) {
                QString v = st.text(i);
                if (i == 0 && round)
                    v += QStringLiteral(" %1").arg(round);
                if (v.contains(QLatin1Char(',')) || v.contains(QLatin1Char('"')) || v.contains(QLatin1Char('\n'))) {
                    v.replace(QLatin1Char('"'), QStringLiteral("\"\""));
                    v = QLatin1Char('"') + v + QLatin1Char('"');
                }
                if (i)
                    line += ',';
                line += v.toUtf8();
            }
            out.write(line + "\r\n");
            ++written;
        }
    }
}

// Microseconds a card to add n cards to the duplicate index and look each up again.
double duplicateUsPerCard(int n) {
    QStringList names, phones;
    for (int i = 0; i < n; ++i) {
        names << QStringLiteral("Ahmet Yılmaz %1").arg(i % (n / 4));  // four cards a name
        phones << QStringLiteral("0532 %1").arg(1000000 + i);
    }
    std::vector<double> runs;
    for (int rep = 0; rep < 7; ++rep) {
        bench::CpuTimer t;
        interchange::DuplicateIndex index;
        int found = 0;
        for (int i = 0; i < n; ++i) {
            found += index.find(names[i], {phones[i]}) != 0;
            index.add(i + 1, names[i], {phones[i]});
        }
        for (int i = 0; i < n; ++i) found += index.find(names[i], {phones[i]}) != 0;
        runs.push_back(t.ms() * 1000.0 / n);
        if (found != n) {
            std::fprintf(stderr, "duplicate index found %d of %d\n", found, n);
            std::exit(1);
        }
    }
    return bench::median(runs);
}

// The limit of an export: the statement the batch export reads its cards with (the same text,
// taken from the export code, with the same values), its rows written out as text lines,
// straight through the SQLite C API. Gives ms.
double plainDump(const QString& folder, const QString& out) {
    interchange::ExportQuery q;
    {
        data::Database db(folder);
        data::Cursor cards(db, QStringLiteral("Mustfirmadata"));
        cards.setIndexName(QStringLiteral("IndIsim"));
        cards.setFilter(card::exportFilter(0));
        q = interchange::exportQuery(cards);
    }
    QElapsedTimer t;
    t.start();
    sqlite3* db = nullptr;
    sqlite3_open_v2(QDir(folder).filePath(data::Database::fileName()).toUtf8().constData(), &db,
                    SQLITE_OPEN_READONLY, nullptr);
    data::registerTurkish(db);  // the order of names is the Turkish one
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, q.sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "the dump's statement failed: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    std::vector<QByteArray> texts;
    for (int i = 0; i < q.binds.size(); ++i) {
        const QVariant& v = q.binds[i];
        if (v.isNull()) {
            sqlite3_bind_null(st, i + 1);
        } else if (v.typeId() == QMetaType::Double) {
            sqlite3_bind_double(st, i + 1, v.toDouble());
        } else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
            sqlite3_bind_int64(st, i + 1, v.toLongLong());
        } else {
            texts.push_back(v.toString().toUtf8());
            sqlite3_bind_text(st, i + 1, texts.back().constData(), int(texts.back().size()), SQLITE_TRANSIENT);
        }
    }
    std::FILE* f = std::fopen(out.toUtf8().constData(), "wb");
    const int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i) {
            const unsigned char* v = sqlite3_column_text(st, i);
            if (v)
                std::fputs(reinterpret_cast<const char*>(v), f);
            std::fputc(i + 1 < n ? ';' : '\n', f);
        }
    }
    std::fclose(f);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return bench::ms(t);
}

// Reads a file through once, so that what comes after finds it in the system's memory.
void readThrough(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    QByteArray block(4 << 20, Qt::Uninitialized);
    while (f.read(block.data(), block.size()) > 0) {
    }
}

// vCard export of a generated book of n cards against the plain dump of the same file.
// Both read a file that is larger than any cache of their own at 1M, in an order that comes back
// to its pages again and again, so each must find the same part of it in the system's memory:
// the file is read through once before anything is timed (the machine holds it whole), and the
// two take turns going first. Each run is shown; the lines give the medians.
void exportAgainstDump(const QString& dir, int n, bool alone) {
    const QString folder = QDir(dir).filePath(QStringLiteral("kitap-%1").arg(n));
    bench::prepareBook(folder, n);
    readThrough(QDir(folder).filePath(data::Database::fileName()));
    const QString vcf = QDir(dir).filePath(QStringLiteral("disari.vcf"));
    const QString txt = QDir(dir).filePath(QStringLiteral("dokum.txt"));
    std::vector<double> exported, dumped;
    const QString size = bench::sizeName(n / 1000);
    for (int rep = 0; rep < 3; ++rep) {
        auto exportOnce = [&] { exported.push_back(batch({QStringLiteral("--data"), folder, QStringLiteral("export"), vcf})); };
        auto dumpOnce = [&] { dumped.push_back(plainDump(folder, txt)); };
        if (rep % 2) {
            exportOnce();
            dumpOnce();
        } else {
            dumpOnce();
            exportOnce();
        }
        std::fprintf(stderr, "export_vcf_%s run %d (%s first): export %.0f ms, dump %.0f ms, %.3f\n", qPrintable(size),
                     rep + 1, rep % 2 ? "export" : "dump", exported.back(), dumped.back(),
                     exported.back() / dumped.back());
    }
    const double e = bench::median(exported);
    const double d = bench::median(dumped);
    bench::printLine(QStringLiteral("export_vcf_%1_ms").arg(size), e);
    bench::printLine(QStringLiteral("export_vcf_%1_dump_ms").arg(size), d);
    bench::printLine(QStringLiteral("export_vcf_%1_vs_dump").arg(size), e / d);
    // the exports are the only children of a run of these alone
    if (alone)
        bench::printLine(QStringLiteral("export_vcf_%1_rss_mb").arg(size), childPeakMb());
    for (const QString& f : {vcf, txt}) QFile::remove(f);
    QDir(folder).removeRecursively();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // "quick" leaves out the 1M-line memory run; "keep" leaves the files behind to look at
    const QStringList args = app.arguments();
    const bool quick = args.contains(QStringLiteral("quick"));
    QTemporaryDir dir;
    if (args.contains(QStringLiteral("keep"))) {
        dir.setAutoRemove(false);
        std::fprintf(stderr, "files in %s\n", qPrintable(dir.path()));
    }
    // sizes in thousands given beside the words: the export against the dump at those sizes;
    // "export" runs only these
    const bool exportsOnly = args.contains(QStringLiteral("export"));
    auto exportsAtSizes = [&] {
        for (const QString& a : args.mid(1)) {
            bool number = false;
            const int k = a.toInt(&number);
            if (number && k > 0)
                exportAgainstDump(dir.path(), k * 1000, exportsOnly);
        }
    };
    if (exportsOnly) {
        exportsAtSizes();
        return 0;
    }
    const QString source = dir.filePath(QStringLiteral("kaynak"));
    {
        data::Database db(source);
        bench::generateCards(db, 100000);
    }
    double oneMillionMs = 0;
    if (!quick) {
        const QString csv1m = dir.filePath(QStringLiteral("1m.csv"));
        writeCsv(source, csv1m, 1000000);
        // the first child: its peak memory is the peak of all children so far
        oneMillionMs = batch({QStringLiteral("--data"), dir.filePath(QStringLiteral("bir-milyon")), QStringLiteral("import"), csv1m});
        bench::printLine(QStringLiteral("import_csv_1m_rss_mb"), childPeakMb());
        QFile::remove(csv1m);
        QDir(dir.filePath(QStringLiteral("bir-milyon"))).removeRecursively();
    }

    const QString csv = dir.filePath(QStringLiteral("100k.csv")), vcf = dir.filePath(QStringLiteral("100k.vcf"));
    std::vector<double> exportVcf;
    for (int rep = 0; rep < 3; ++rep)
        exportVcf.push_back(batch({QStringLiteral("--data"), source, QStringLiteral("export"), vcf}));
    batch({QStringLiteral("--data"), source, QStringLiteral("export"), csv});
    // the same columns in the same order, dumped plainly: what the vCard export is held to
    std::vector<double> dumpMs;
    {
        QStringList cols;
        for (const data::FieldDef& f : data::mustfirmadata().fields) cols << data::quoteIdent(f.name);
        const QString sql = QStringLiteral("SELECT %1 FROM Mustfirmadata WHERE MF<>'K' AND MF<>'E' AND MF<>'Y' AND "
                                           "MF<>'H' ORDER BY Isim, rowid")
                                .arg(cols.join(QLatin1Char(',')));
        for (int rep = 0; rep < 3; ++rep) {
            QProcess p;
            p.setStandardOutputFile(dir.filePath(QStringLiteral("dump.csv")));
            QElapsedTimer t;
            t.start();
            p.start(QStringLiteral(TIZGEN_BATCH), {QStringLiteral("--data"), source, QStringLiteral("sql"), sql});
            p.waitForFinished(-1);
            dumpMs.push_back(bench::ms(t));
            if (p.exitCode() != 0) {
                std::fprintf(stderr, "the dump failed: %s\n", p.readAllStandardError().constData());
                std::exit(1);
            }
        }
    }

    std::vector<double> csvMs, vcfMs, limitMs;
    for (int rep = 0; rep < 5; ++rep) {
        const QString a = dir.filePath(QStringLiteral("csv%1").arg(rep)), b = dir.filePath(QStringLiteral("vcf%1").arg(rep)),
                      c = dir.filePath(QStringLiteral("limit%1").arg(rep));
        csvMs.push_back(batch({QStringLiteral("--data"), a, QStringLiteral("import"), csv}));
        vcfMs.push_back(batch({QStringLiteral("--data"), b, QStringLiteral("import"), vcf}));
        limitMs.push_back(bench::plainInsert(source, c));
        for (const QString& f : {a, b, c}) QDir(f).removeRecursively();
    }
    const double cards = 100000.0;
    bench::printLine(QStringLiteral("import_csv_100k_cards_per_s"), cards / (bench::median(csvMs) / 1000.0));
    bench::printLine(QStringLiteral("import_vcf_100k_cards_per_s"), cards / (bench::median(vcfMs) / 1000.0));
    bench::printLine(QStringLiteral("import_csv_100k_limit_cards_per_s"), cards / (bench::median(limitMs) / 1000.0));
    bench::printLine(QStringLiteral("import_csv_100k_vs_limit"), bench::median(csvMs) / bench::median(limitMs));
    bench::printLine(QStringLiteral("import_vcf_vs_csv_100k"), bench::median(vcfMs) / bench::median(csvMs));
    bench::printLine(QStringLiteral("export_vcf_100k_ms"), bench::median(exportVcf));
    bench::printLine(QStringLiteral("export_vcf_100k_vs_batch_sql"), bench::median(exportVcf) / bench::median(dumpMs));
    if (oneMillionMs > 0)
        bench::printLine(QStringLiteral("import_csv_1m_vs_100k_per_card"),
                         (oneMillionMs / 1e6) / (bench::median(csvMs) / cards));

    exportsAtSizes();

    const double d10 = duplicateUsPerCard(10000), d100 = duplicateUsPerCard(100000);
    bench::printLine(QStringLiteral("duplicates_10k_us_per_card"), d10);
    bench::printLine(QStringLiteral("duplicates_100k_us_per_card"), d100);
    bench::printLine(QStringLiteral("duplicates_100k_vs_10k_per_card"), d100 / d10);
    return 0;
}
