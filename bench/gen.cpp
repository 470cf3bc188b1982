/*
 * Makes, keeps and copies benchmark data files of generated contact cards, and times the floor of
 * storing them. generateCards draws every card from fixed word lists with one seeded Mersenne
 * Twister, so its output hangs on the seed and on the order of the draws. prepareBook makes a file
 * once per card count and file format, keeps it in a store folder and, on later runs, copies it in
 * through copyToDisk. plainInsert reads the user cards of one folder into memory and times putting
 * them into a fresh folder through the bare SQLite C API.
 */
#include "bench/gen.h"

#include "data/fileformat.h"
#include "data/schema.h"
#include "data/searchindex.h"
#include "data/sqlite.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <random>
#include <sqlite3.h>
#include <unistd.h>

namespace bench {

namespace {
const char* firstNames[] = {"Ahmet",   "Mehmet", "Mustafa", "Ayşe",   "Fatma",  "Emine",
                            "Hüseyin", "Hasan",  "İbrahim", "İsmail", "Zeynep", "Elif",
                            "Özlem",   "Şule",   "Çağla",   "Ömer",   "Ümit",   "Gökhan",
                            "Derya",   "Ilgın",  "Irmak",   "Oğuz",   "Ceren",  "Burak",
                            "Deniz",   "Ebru",   "Selin",   "Tolga",  "Yusuf",  "Şükrü"};
const char* surnames[] = {"Yılmaz",   "Kaya",   "Demir", "Şahin",   "Çelik",  "Yıldız",
                          "Yıldırım", "Öztürk", "Aydın", "Özdemir", "Arslan", "Doğan",
                          "Kılıç",    "Aslan",  "Çetin", "Kara",    "Koç",    "Kurt",
                          "Özkan",    "Şimşek", "Polat", "Erdoğan", "Güneş",  "Aksoy",
                          "Ünal",     "İnce",   "Bulut", "Işık",    "Uçar",   "Tekin"};
const char* firmWords[] = {"Bilgisayar", "İnşaat",    "Gıda",   "Tekstil", "Otomotiv", "Emlak",
                           "Mobilya",    "Kırtasiye", "Eczane", "Lokanta", "Sigorta",  "Elektrik"};
const char* cities[] = {"ANKARA", "İSTANBUL",  "İZMİR", "BURSA",     "ANTALYA",   "KONYA",
                        "ADANA",  "ŞANLIURFA", "ÇORUM", "ESKİŞEHİR", "GAZİANTEP", "MUĞLA"};
const char* districts[] = {"Çankaya", "Keçiören",  "Kadıköy",  "Üsküdar", "Bornova",
                           "Nilüfer", "Muratpaşa", "Selçuklu", "Seyhan",  "Odunpazarı"};
// Drawn uniformly by position, so M comes 5 times in 15, F 3, P 2 and I, G, A, B, S once each; no
// card gets K, E, Y or H.
const char* categories = "MMMMMFFFIPPGABS";
}  // namespace

void generateCards(data::Database& db, int n, unsigned seed) {
    db.createMissingTables();
    std::mt19937 rng(seed);
    // The element count comes from sizeof, so this works only on real arrays; each call advances
    // rng, so adding, removing or reordering a draw changes every later card for the same seed.
    auto pick = [&](auto& arr) {
        return QString::fromUtf8(arr[rng() % (sizeof(arr) / sizeof(arr[0]))]);
    };
    data::Connection& c = db.connection();
    data::Transaction tx(c);
    data::Statement st = c.prepare(QStringLiteral(
        "INSERT INTO Mustfirmadata (Kod, Isim, MF, Firma, Adres, Semt, Ilce, PostaKodu, Ili, "
        "Telefon, EvTelefon, Fax, EMail, Meslek, Hitap, Kariyer, CariAldiToplam, CariVerdiToplam, "
        "Gizli) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,0,0,0)"));
    // Kods follow the table's counter: with the counter at 5, n cards take Kods 6 to n+5, and
    // raiseCounter below sets the counter to that last Kod.
    const qint64 first = db.counter(QStringLiteral("Mustfirmadata")) + 1;
    for (int i = 0; i < n; ++i) {
        const QString name = pick(firstNames) + QLatin1Char(' ') + pick(surnames);
        const QString firm =
            pick(surnames) + QLatin1Char(' ') + pick(firmWords) + QString::fromUtf8(" Ltd. Şti.");
        const QString district = pick(districts);
        // The one prepared statement is reset before each card's binds so it can run again.
        st.reset();
        st.bind(1, first + i);
        st.bind(2, name);
        // 15 is the length of categories.
        st.bind(3, QString(QLatin1Char(categories[rng() % 15])));
        st.bind(4, firm);
        st.bind(5, QStringLiteral("%1 Sok. No: %2").arg(pick(surnames)).arg(rng() % 120 + 1));
        st.bind(6, district);
        st.bind(7, district);
        // Gives a postal code from 6000 to 80999.
        st.bind(8, int(6000 + rng() % 75000));
        st.bind(9, pick(cities));
        // Two numbers in one field, split by CR LF; each group runs 100 to 999 or 10 to 99.
        st.bind(10, QStringLiteral("0312 %1 %2 %3\r\n0532 %4 %5 %6")
                        .arg(rng() % 900 + 100)
                        .arg(rng() % 90 + 10)
                        .arg(rng() % 90 + 10)
                        .arg(rng() % 900 + 100)
                        .arg(rng() % 90 + 10)
                        .arg(rng() % 90 + 10));
        st.bind(11, QStringLiteral("0312 %1 %2 %3")
                        .arg(rng() % 900 + 100)
                        .arg(rng() % 90 + 10)
                        .arg(rng() % 90 + 10));
        st.bind(12, QString());
        // The loop index makes every address of one call distinct.
        st.bind(13, QStringLiteral("kisi%1@ornek.com.tr").arg(i));
        st.bind(14, pick(firmWords));
        st.bind(15, QString::fromUtf8("Sayın"));
        st.bind(16, QString::fromUtf8("Müdür"));
        st.exec();
    }
    // Raised inside the transaction, so the counter and the cards are committed together.
    db.raiseCounter(QStringLiteral("Mustfirmadata"), first + n - 1);
    tx.commit();
}

void prepareBook(const QString& folder, int n) {
    QDir().mkpath(folder);
    const QString store = qEnvironmentVariableIsSet("TIZGEN_BENCH_BOOKS")
                              ? qEnvironmentVariable("TIZGEN_BENCH_BOOKS")
                              : QDir::temp().filePath(QStringLiteral("tizgen-bench-books"));
    QDir().mkpath(store);
    // The format number in the name keeps a file of an older format from being reused.
    const QString kept = QDir(store).filePath(
        QStringLiteral("ANA-%1-v%2.db").arg(n).arg(data::currentFileFormat()));
    const QString file = QDir(folder).filePath(data::Database::fileName());
    // Removed first so the data file is generated from nothing rather than added to an old one.
    QFile::remove(file);
    if (!QFileInfo::exists(kept)) {
        {
            data::Database db(folder);
            generateCards(db, n);
        }
        // kept under its name only when whole
        const QString part = kept + QStringLiteral(".part");
        QFile::remove(part);
        if (QFile::copy(file, part))
            QFile::rename(part, kept);
        // The generated file is already in place; nothing more to copy.
        return;
    }
    if (!copyToDisk(kept, file))
        qFatal("cannot copy %s", qPrintable(kept));
}

bool copyToDisk(const QString& from, const QString& to) {
    if (!QFile::copy(from, to))
        return false;
    QFile f(to);
    // Whatever the kept file's permissions, the copy is writable by its owner only.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // on the disk before anything is measured: the first write's sync would wait for the copy
    if (f.open(QIODevice::ReadWrite))
        ::fsync(f.handle());
    return true;
}

// Kod > 5 picks the cards after the seed rows; all of them are read into memory before the clock
// starts.
double plainInsert(const QString& from, const QString& emptyFolder, bool indexAtEnd) {
    QVector<QVector<QVariant>> rows;
    QStringList cols, marks;
    {
        data::Database db(from);
        const data::TableDef& t = data::mustfirmadata();
        for (const data::FieldDef& f : t.fields) {
            cols << data::quoteIdent(f.name);
            marks << QStringLiteral("?");
        }
        data::Statement st = db.connection().prepare(
            QStringLiteral("SELECT %1 FROM Mustfirmadata WHERE Kod > 5 ORDER BY Kod").arg(cols.join(QLatin1Char(','))));
        while (st.step()) {
            QVector<QVariant> r;
            for (int i = 0; i < cols.size(); ++i) r << st.value(i);
            rows << r;
        }
    }
    data::Database db(emptyFolder);
    // With n = 0 this only makes the tables, indexes and seed rows.
    generateCards(db, 0);  // the tables, their indexes and the seed rows, as a new folder has
    sqlite3* h = db.connection().handle();
    const QByteArray sql = QStringLiteral("INSERT INTO Mustfirmadata (%1) VALUES (%2)")
                               .arg(cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))
                               .toUtf8();
    // One UTF-8 buffer per column: SQLITE_STATIC makes SQLite read the bound text straight from
    // it, so each buffer must outlive the step that uses it.
    std::vector<QByteArray> texts(cols.size());
    QElapsedTimer t;
    t.start();
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    data::DeferredCardIndex index(db.connection());
    if (indexAtEnd)
        index.begin();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
    for (const QVector<QVariant>& r : rows) {
        for (int i = 0; i < r.size(); ++i) {
            const QVariant& v = r[i];
            if (v.isNull())
                sqlite3_bind_null(st, i + 1);
            else if (v.typeId() == QMetaType::LongLong)
                sqlite3_bind_int64(st, i + 1, v.toLongLong());
            else if (v.typeId() == QMetaType::Double)
                sqlite3_bind_double(st, i + 1, v.toDouble());
            else {
                texts[i] = v.toString().toUtf8();
                sqlite3_bind_text(st, i + 1, texts[i].constData(), int(texts[i].size()), SQLITE_STATIC);
            }
        }
        // Any failed row ends the process, as a partial insert would make the time meaningless.
        if (sqlite3_step(st) != SQLITE_DONE) {
            std::fprintf(stderr, "the plain insert failed: %s\n", sqlite3_errmsg(h));
            std::exit(1);
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    index.catchUp();
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    // The time covers the inserts, the index catch-up and the commit, in ms from nanoseconds.
    return double(t.nsecsElapsed()) / 1e6;
}

}  // namespace bench
