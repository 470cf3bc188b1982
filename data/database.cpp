#include "data/database.h"

#include "data/searchindex.h"

#include "data/backup.h"
#include "data/cardextra.h"
#include "data/errors.h"
#include "data/fileformat.h"
#include "data/storefile.h"
#include "data/seeds.h"
#include "data/trash.h"

#include <sqlite3.h>
#include <QDateTime>
#include <algorithm>
#include <QElapsedTimer>
#include <cstdio>
#include <QDir>

namespace data {

namespace {

const char* kInfo = "TabloBilgisi";

QString columnType(const TableDef& t, const FieldDef& f) {
    switch (f.type) {
        case FieldType::Text:
            return QStringLiteral("VARCHAR(%1)").arg(f.size) +
                   (t.turkish ? QStringLiteral(" COLLATE TURKISH") : QString());
        case FieldType::SmallInt:
            return QStringLiteral("SMALLINT");
        case FieldType::Integer:
            return QStringLiteral("INTEGER");
        case FieldType::AutoInc:
            return QStringLiteral("INTEGER");
        case FieldType::Boolean:
            return QStringLiteral("BOOLEAN");
        case FieldType::Float:
            return QStringLiteral("REAL");
        case FieldType::Money:
            return QStringLiteral("REAL");
        case FieldType::Date:
            return QStringLiteral("DATE");
    }
    return QString();
}

QString sqlLiteral(const QVariant& v) {
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (v.typeId() == QMetaType::QString) {
        QString s = v.toString();
        s.replace(QLatin1Char('\''), QStringLiteral("''"));
        return QLatin1Char('\'') + s + QLatin1Char('\'');
    }
    return v.toString();
}

}  // namespace

QString createTableSql(const TableDef& def, const QString& asName) {
    QStringList cols;
    const bool singleIntKey = def.primary.size() == 1 && def.field(def.primary[0]) &&
                              def.field(def.primary[0])->type == FieldType::AutoInc;
    for (const FieldDef& f : def.fields) {
        QString c = quoteIdent(f.name) + QLatin1Char(' ') + columnType(def, f);
        if (def.primary.size() == 1 && def.primary[0] == f.name) {
            // an auto-increment key is the row id itself, so locating a card by Kod is direct
            c = singleIntKey ? quoteIdent(f.name) + QStringLiteral(" INTEGER PRIMARY KEY")
                             : c + QStringLiteral(" PRIMARY KEY");
        }
        if (f.defaultValue.isValid())
            c += QStringLiteral(" DEFAULT ") + sqlLiteral(f.defaultValue);
        cols << c;
    }
    return QStringLiteral("CREATE TABLE %1 (%2)")
        .arg(quoteIdent(asName.isEmpty() ? def.name : asName), cols.join(QStringLiteral(", ")));
}

QStringList createIndexSql(const TableDef& def) {
    QStringList out;
    for (const IndexDef& ix : def.indexes) {
        QStringList cols;
        for (const QString& f : ix.fields + ix.covering) cols << quoteIdent(f);
        out << QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)")
                   .arg(ix.unique ? QStringLiteral("UNIQUE ") : QString(),
                        quoteIdent(def.name + QLatin1Char('_') + ix.name), quoteIdent(def.name),
                        cols.join(QStringLiteral(", ")));
    }
    return out;
}

QString keyIndexSql(const TableDef& def) {
    if (def.primary.size() != 1)
        return QString();
    const FieldDef* key = def.field(def.primary[0]);
    if (!key || key->type != FieldType::Text)
        return QString();
    // SQLite lets a text key be null, and then every null row counts as a name of its own:
    // here the empty name (null or '') is one name like any other
    return QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2 (coalesce(%3,'') COLLATE %4)")
        .arg(quoteIdent(def.name + QStringLiteral("_BosAd")), quoteIdent(def.name),
             quoteIdent(key->name),
             def.turkish ? QStringLiteral("TURKISH") : QStringLiteral("BINARY"));
}

void Database::ensureKeyIndex(const TableDef& def) {
    const QString sql = keyIndexSql(def);
    if (sql.isEmpty())
        return;
    {
        Statement there = conn_->prepare(
            QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='index' AND name=?"));
        there.bind(1, def.name + QStringLiteral("_BosAd"));
        if (there.step())
            return;
    }
    try {
        Transaction tx(*conn_);
        conn_->exec(sql);
        tx.commit();
    } catch (const Error& e) {
        // a file written before this rule may already hold two unnamed rows: it stays usable,
        // and the rule holds once the user has named or removed one of them
        if (e.code() != Error::Code::Constraint)
            throw;
    }
}

Database::Database(const QString& folder) : folder_(folder) {
    QDir().mkpath(folder);
    conn_ = std::make_unique<Connection>(QDir(folder).filePath(fileName()),
                                         Connection::Journal::AsFound);
    // nothing is written before the file is known to be ours and not newer than this program,
    // not even its journal switched
    const int stored = checkFileKind();
    conn_->useOurJournal();
    ensureInfoTable();
    checkCollationVersion();
    if (stored == 0) {
        // a new file: its tables are made when first needed, and the format steps with them
        setFileFormat(0);
    } else if (stored < currentFileFormat()) {
        // the steps need the four tables: an old file that lacks one gets it first
        createMissingTables();
        if (fileFormat() < currentFileFormat())
            runFormatSteps(stored);
    }
    // the cards deleted long enough ago go for good; a file another program holds busy keeps
    // them until the next open
    try {
        purgeTrash(*conn_);
    } catch (const Error&) {
    }
}

int Database::checkFileKind() {
    {
        Statement st = conn_->prepare(QStringLiteral(
            "SELECT count(*) FROM sqlite_master WHERE type IN ('table','view') "
            "AND name NOT LIKE 'sqlite!_%' ESCAPE '!'"));
        if (st.step() && st.int64(0) == 0)
            return 0;
    }
    const QString path = conn_->path();
    const bool info = conn_->tableExists(QStringLiteral("VeriBilgisi"));
    if (!info && !conn_->tableExists(QLatin1String(kInfo)))
        throw Error(Error::Code::Foreign, foreignFileMessage(path));
    // files written before the version was kept are version 1
    int stored = 1;
    if (info) {
        Statement st = conn_->prepare(
            QStringLiteral("SELECT Deger FROM VeriBilgisi WHERE Ad='BicimSurumu'"));
        if (st.step()) {
            bool ok = false;
            const int v = st.text(0).trimmed().toInt(&ok);
            if (!ok || v < 0)
                throw Error(Error::Code::Format,
                            QString::fromUtf8("Veri dosyası “%1” okunamayan bir biçim sürümü "
                                              "taşıyor (“%2”). Dosyaya dokunulmadı.")
                                .arg(QDir::toNativeSeparators(path), st.text(0)));
            stored = v;
        }
    }
    if (stored > currentFileFormat())
        throw Error(Error::Code::Newer, newerFormatMessage(path, stored));
    return stored;
}

int Database::fileFormat() {
    Statement st =
        conn_->prepare(QStringLiteral("SELECT Deger FROM VeriBilgisi WHERE Ad='BicimSurumu'"));
    return st.step() ? st.text(0).toInt() : 1;
}

void Database::setFileFormat(int version) {
    Statement st = conn_->prepare(
        QStringLiteral("INSERT OR REPLACE INTO VeriBilgisi (Ad, Deger) VALUES ('BicimSurumu', ?)"));
    st.bind(1, QString::number(version));
    st.exec();
}

namespace {
std::function<void(const QString&)>& noticeHandler() {
    static std::function<void(const QString&)> handler;
    return handler;
}
}  // namespace

void setNoticeHandler(std::function<void(const QString&)> handler) {
    noticeHandler() = std::move(handler);
}

void notice(const QString& text) {
    if (noticeHandler())
        noticeHandler()(text);
    else
        fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

namespace {
std::function<void(const ConversionProgress&)>& progressHandler() {
    static std::function<void(const ConversionProgress&)> handler;
    return handler;
}
int progressEveryMs = 50;
}  // namespace

void setConversionProgressHandler(std::function<void(const ConversionProgress&)> handler,
                                  int everyMs) {
    progressHandler() = std::move(handler);
    progressEveryMs = everyMs;
}

/// Tells the progress handler how a conversion goes. Within a part the share comes from the
/// store's own work: every few thousand steps of its engine the row last written is looked at,
/// and the passes over the cards write their rows in the order of the cards' Kod, so where it
/// stands between the smallest and the largest Kod is the share of the cards done. Nothing of
/// the work itself changes.
class ConversionMeter {
public:
    ConversionMeter(Connection& c, int parts)
        : c_(c), handler_(progressHandler()), everyMs_(progressEveryMs) {
        p_.parts = parts;
        if (!handler_)
            return;
        try {
            Statement st = c.prepare(QStringLiteral("SELECT min(Kod), max(Kod) FROM Mustfirmadata"));
            if (st.step() && !st.isNull(0)) {
                firstKod_ = st.int64(0);
                lastKod_ = st.int64(1);
            }
        } catch (const Error&) {
            // (the steps alone are told then)
        }
        sqlite3_progress_handler(c_.handle(), kEngineSteps, &ConversionMeter::tick, this);
        since_.start();
    }
    ~ConversionMeter() {
        if (handler_)
            sqlite3_progress_handler(c_.handle(), 0, nullptr, nullptr);
    }
    ConversionMeter(const ConversionMeter&) = delete;
    ConversionMeter& operator=(const ConversionMeter&) = delete;

    void begin(const QString& what) {
        ++p_.part;
        p_.what = what;
        p_.done = 0;
        pass(0, 1);
        tell();
    }
    void pass(int pass, int passes) {
        from_ = std::clamp(double(pass) / std::max(passes, 1), p_.done, 1.0);
        to_ = std::clamp(double(pass + 1) / std::max(passes, 1), from_, 1.0);
        p_.done = from_;
        rowidAtStart_ = c_.lastInsertRowid();
    }
    void end() {
        p_.done = 1;
        tell();
    }

private:
    // how many steps of the engine go between two looks: a look costs a clock reading
    static constexpr int kEngineSteps = 4000;

    static int tick(void* self) {
        auto* m = static_cast<ConversionMeter*>(self);
        if (m->since_.elapsed() < m->everyMs_)
            return 0;
        const qint64 row = m->c_.lastInsertRowid();
        if (row != m->rowidAtStart_ && row >= m->firstKod_ && row <= m->lastKod_ &&
            m->lastKod_ > m->firstKod_) {
            const double share = double(row - m->firstKod_) / double(m->lastKod_ - m->firstKod_);
            m->p_.done = std::max(m->p_.done, m->from_ + (m->to_ - m->from_) * share);
        }
        m->tell();
        return 0;  // never broken off: the conversion is whole or not at all
    }
    void tell() {
        since_.restart();
        if (!handler_)
            return;
        // (called from inside the store's work: nothing may be thrown through it)
        try {
            handler_(p_);
        } catch (...) {
        }
    }

    Connection& c_;
    std::function<void(const ConversionProgress&)> handler_;
    const int everyMs_;
    ConversionProgress p_;
    qint64 firstKod_ = 0, lastKod_ = 0, rowidAtStart_ = 0;
    double from_ = 0, to_ = 1;
    QElapsedTimer since_;
};

void Database::stepPass(int pass, int passes) {
    if (meter_)
        meter_->pass(pass, passes);
}

QString Database::conversionCopy(const QString& what) {
    const QString copy = QDir(backupFolder(folder_))
                             .filePath(QStringLiteral("ANA-donusum-%1.db")
                                           .arg(QDateTime::currentDateTime().toString(
                                               QStringLiteral("yyyyMMdd-HHmmss"))));
    const QString failed = backupTo(conn_->handle(), copy);
    if (!failed.isEmpty())
        throw Error(Error::Code::Store,
                    QString::fromUtf8("%1 yeni biçime çevrilmeden önce yedek alınamadı; hiçbir şey "
                                      "değiştirilmedi.\n%2")
                        .arg(what, failed));
    return copy;
}

void Database::runFormatSteps(int from) {
    QStringList what;
    int steps = 0;
    for (const FormatStep& step : formatSteps())
        if (step.version > from && step.run) {
            ++steps;
            if (*step.what)
                what << QString::fromUtf8(step.what);
        }
    // a file of an older format is copied as it is before a step changes it; a new one has
    // nothing to keep (nor anything to show: its tables are empty)
    const bool older = steps > 0 && from > 0;
    std::unique_ptr<ConversionMeter> meter;
    if (older)
        meter = std::make_unique<ConversionMeter>(*conn_, steps + 2);
    meter_ = meter.get();
    struct Forget {
        ConversionMeter*& m;
        ~Forget() { m = nullptr; }
    } forget{meter_};
    QString copy;
    if (older) {
        meter_->begin(QString::fromUtf8("dosyanın önceki hâli yedekler klasörüne kopyalanıyor"));
        copy = conversionCopy(QString::fromUtf8("Veri dosyası"));
        meter_->end();
    }
    Transaction tx(*conn_);
    for (const FormatStep& step : formatSteps())
        if (step.version > from && step.run) {
            if (meter_)
                meter_->begin(QString::fromUtf8(step.what));
            step.run(*this);
            if (meter_)
                meter_->end();
        }
    if (meter_)
        meter_->begin(QString::fromUtf8("dosya yazılıyor"));
    setFileFormat(currentFileFormat());
    tx.commit();
    if (from > 0)
        dropFreePages();
    if (meter_)
        meter_->end();
    if (!copy.isEmpty())
        notice(QString::fromUtf8("Veri dosyası yeni biçime (biçim %1 → %2) çevrildi%3. "
                                      "Dosyanın önceki hâli şuraya kopyalandı: %4")
                        .arg(from)
                        .arg(currentFileFormat())
                        .arg(what.isEmpty() ? QString()
                                            : QStringLiteral(" (") + what.join(QStringLiteral(", ")) +
                                                  QLatin1Char(')'))
                        .arg(QDir::toNativeSeparators(copy)));
}

void Database::dropFreePages() {
    qint64 free = 0, pages = 0;
    {
        Statement st = conn_->prepare(
            QStringLiteral("SELECT * FROM pragma_freelist_count, pragma_page_count"));
        if (st.step()) {
            free = st.int64(0);
            pages = st.int64(1);
        }
    }
    if (pages == 0 || free * 10 < pages)
        return;
    // the new file is built in a temporary file, not in memory: it is as large as the data
    conn_->exec(QStringLiteral("PRAGMA temp_store=FILE"));
    try {
        conn_->exec(QStringLiteral("VACUUM"));
    } catch (const Error&) {
    }
    conn_->exec(QStringLiteral("PRAGMA temp_store=MEMORY"));
}

void Database::checkCollationVersion() {
    conn_->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS VeriBilgisi (Ad TEXT PRIMARY KEY, Deger TEXT)"));
    const QString now = turkishCollationVersion();
    QString stored;
    {
        Statement st = conn_->prepare(
            QStringLiteral("SELECT Deger FROM VeriBilgisi WHERE Ad='HarmanlamaSurumu'"));
        if (st.step())
            stored = st.text(0);
    }
    if (stored == now)
        return;
    // Indexes in Turkish order built under another ICU version may be out of order: rebuild
    // them before the first read. A file that has no stored version yet is rebuilt once.
    Transaction tx(*conn_);
    conn_->exec(QStringLiteral("REINDEX TURKISH"));
    Statement up = conn_->prepare(QStringLiteral(
        "INSERT OR REPLACE INTO VeriBilgisi (Ad, Deger) VALUES ('HarmanlamaSurumu', ?)"));
    up.bind(1, now);
    up.exec();
    tx.commit();
}

Database::~Database() = default;

void Database::ensureInfoTable() {
    conn_->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Tablo TEXT PRIMARY KEY COLLATE "
                               "NOCASE, Surum TEXT, Sayac INTEGER, KullaniciSurumu TEXT)")
                    .arg(QLatin1String(kInfo)));
}

bool Database::tableExists(const QString& table) {
    return conn_->tableExists(table);
}

QString Database::formatVersion(const QString& table) {
    Statement st = conn_->prepare(
        QStringLiteral("SELECT Surum FROM %1 WHERE Tablo=?").arg(QLatin1String(kInfo)));
    st.bind(1, table);
    return st.step() ? st.text(0) : QString();
}

QStringList Database::createMissingTables() {
    QStringList made;
    for (const TableDef* def : allTables()) {
        if (tableExists(def->name))
            continue;
        Transaction tx(*conn_);
        createTable(*def);
        seedTable(*def);
        tx.commit();
        made << def->name;
    }
    // a new file gets what the format steps add once its tables are there
    if (!made.isEmpty() && fileFormat() == 0)
        runFormatSteps(0);
    return made;
}

void Database::createTable(const TableDef& def) {
    conn_->exec(createTableSql(def));
    for (const QString& sql : createIndexSql(def)) conn_->exec(sql);
    ensureKeyIndex(def);
    Statement st = conn_->prepare(
        QStringLiteral("INSERT OR REPLACE INTO %1 (Tablo, Surum, Sayac, KullaniciSurumu) "
                       "VALUES (?, ?, ?, ?)")
            .arg(QLatin1String(kInfo)));
    st.bind(1, def.name).bind(2, QString::fromLatin1(currentFormat()));
    st.bind(3, def.counterStart).bind(4, def.userVersion);
    st.exec();
}

void Database::seedTable(const TableDef& def) {
    const QVector<QVector<QVariant>> rows = seedRows(def);
    if (rows.isEmpty())
        return;
    QStringList cols, marks;
    for (const FieldDef& f : def.fields) {
        cols << quoteIdent(f.name);
        marks << QStringLiteral("?");
    }
    Statement st = conn_->prepare(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(quoteIdent(def.name), cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    for (const auto& row : rows) {
        st.reset();
        for (int i = 0; i < def.fields.size(); ++i) st.bind(i + 1, coerce(def.fields[i], row[i]));
        st.exec();
    }
}

void Database::checkTable(const QString& table) {
    const TableDef* def = findTable(table);
    if (!def)
        throw Error(Error::Code::NoTable, QString::fromUtf8("%1 adlı tablo yok.").arg(table));
    if (checked_.contains(def->name) && tableExists(def->name))
        return;
    if (!tableExists(def->name))
        createMissingTables();
    else if (const QString stored = formatVersion(def->name);
             stored != QLatin1String(currentFormat())) {
        // tables are only ever converted up: one of a newer program is left as it is
        bool ok = false;
        const double v = stored.toDouble(&ok);
        if (ok && v > QString::fromLatin1(currentFormat()).toDouble())
            throw Error(Error::Code::Newer,
                        QString::fromUtf8("Tablo %1 Tizgen'in daha yeni bir sürümünün biçiminde "
                                          "(%2). Dosyaya dokunulmadı: Tizgen'in yeni sürümünü "
                                          "kurun.")
                            .arg(def->name, stored));
        // a conversion rewrites the table: the file as it was is copied aside first
        const QString copy = conversionCopy(QString::fromUtf8("Tablo %1").arg(def->name));
        convertTable(*def);
        notice(QString::fromUtf8("Tablo %1 yeni biçime çevrildi. Dosyanın önceki hâli şuraya "
                                      "kopyalandı: %2")
                        .arg(def->name, QDir::toNativeSeparators(copy)));
    } else {
        ensureKeyIndex(*def);  // a file made before the index was
    }
    checked_.insert(def->name);
}

void Database::convertTable(const TableDef& def) {
    // the columns the old table has, by name without regard to case
    QStringList oldCols;
    {
        Statement st =
            conn_->prepare(QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdent(def.name)));
        while (st.step()) oldCols << st.text(1);
    }
    QStringList common;
    for (const FieldDef& f : def.fields)
        for (const QString& c : oldCols)
            if (c.compare(f.name, Qt::CaseInsensitive) == 0)
                common << quoteIdent(c);

    Transaction tx(*conn_);
    const QString tmp = def.name + QStringLiteral("_yeni");
    conn_->exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoteIdent(tmp)));
    conn_->exec(createTableSql(def, tmp));
    // keeping the row ids keeps the insertion order (the primary order of the label table)
    QStringList target;
    for (const QString& c : common) {
        const QString bare =
            c.mid(1, c.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        target << quoteIdent(def.fields[def.fieldIndex(bare)].name);
    }
    const bool rowidIsKey = def.autoIncField() >= 0 && def.primary.size() == 1 &&
                            def.primary[0] == def.fields[def.autoIncField()].name;
    const bool keyCopied =
        rowidIsKey && common.size() && target.contains(quoteIdent(def.primary[0]));
    if (keyCopied) {
        conn_->exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
                        .arg(quoteIdent(tmp), target.join(QLatin1Char(',')),
                             common.join(QLatin1Char(',')), quoteIdent(def.name)));
    } else {
        conn_->exec(
            QStringLiteral("INSERT INTO %1 (rowid%2) SELECT rowid%3 FROM %4")
                .arg(
                    quoteIdent(tmp),
                    target.isEmpty() ? QString() : QLatin1Char(',') + target.join(QLatin1Char(',')),
                    common.isEmpty() ? QString() : QLatin1Char(',') + common.join(QLatin1Char(',')),
                    quoteIdent(def.name)));
    }
    conn_->exec(QStringLiteral("DROP TABLE %1").arg(quoteIdent(def.name)));
    conn_->exec(
        QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoteIdent(tmp), quoteIdent(def.name)));
    for (const QString& sql : createIndexSql(def)) conn_->exec(sql);
    ensureKeyIndex(def);
    // the old table went with its triggers: the search index is made anew from the rows
    if (&def == &mustfirmadata() && hasCardSearchIndex(*conn_))
        buildCardSearchIndex(*conn_);

    qint64 counterNow = def.counterStart;
    {
        Statement st = conn_->prepare(
            QStringLiteral("SELECT Sayac FROM %1 WHERE Tablo=?").arg(QLatin1String(kInfo)));
        st.bind(1, def.name);
        if (st.step() && !st.isNull(0))
            counterNow = std::max(counterNow, st.int64(0));
    }
    const int ai = def.autoIncField();
    if (ai >= 0) {
        Statement st =
            conn_->prepare(QStringLiteral("SELECT max(%1) FROM %2")
                               .arg(quoteIdent(def.fields[ai].name), quoteIdent(def.name)));
        if (st.step() && !st.isNull(0))
            counterNow = std::max(counterNow, st.int64(0));
    }
    Statement up = conn_->prepare(
        QStringLiteral("INSERT OR REPLACE INTO %1 (Tablo, Surum, Sayac, KullaniciSurumu) "
                       "VALUES (?, ?, ?, ?)")
            .arg(QLatin1String(kInfo)));
    up.bind(1, def.name).bind(2, QString::fromLatin1(currentFormat()));
    up.bind(3, counterNow).bind(4, def.userVersion);
    up.exec();
    // the rebuilt contact table gets back the triggers that keep its cards' identities
    if (def.name == mustfirmadata().name && conn_->tableExists(QStringLiteral("KartKimlik")))
        ensureCardExtraTables(*conn_);
    // and the one that keeps a deleted card in the trash
    if (def.name == mustfirmadata().name && conn_->tableExists(QStringLiteral("SilinenKart")))
        ensureTrash(*conn_);
    tx.commit();
}

qint64 Database::counter(const QString& table) {
    if (!counterStmt_.valid())
        counterStmt_ = conn_->prepare(
            QStringLiteral("SELECT Sayac FROM %1 WHERE Tablo=?").arg(QLatin1String(kInfo)));
    Statement& st = counterStmt_;
    st.reset();
    st.bind(1, table);
    const bool found = st.step() && !st.isNull(0);
    const qint64 value = found ? st.int64(0) : 0;
    st.reset();
    if (found)
        return value;
    const TableDef* def = findTable(table);
    return def ? def->counterStart : 0;
}

qint64 Database::nextCounter(const QString& table) {
    // one statement that moves the counter on and gives the new value: read and written in
    // the same write, so two programs on the file never hand out one value twice
    if (!nextStmt_.valid())
        nextStmt_ = conn_->prepare(
            QStringLiteral("INSERT INTO %1 (Tablo, Surum, Sayac, KullaniciSurumu) "
                           "VALUES (?1, ?2, ?3 + 1, ?4) "
                           "ON CONFLICT(Tablo) DO UPDATE SET Sayac=coalesce(Sayac, ?3) + 1 "
                           "RETURNING Sayac")
                .arg(QLatin1String(kInfo)));
    const TableDef* def = findTable(table);
    Statement& st = nextStmt_;
    st.reset();
    st.bind(1, def ? def->name : table).bind(2, QString::fromLatin1(currentFormat()));
    st.bind(3, def ? def->counterStart : qint64(0));
    st.bind(4, def ? def->userVersion : QStringLiteral("1.0"));
    const qint64 next = st.step() ? st.int64(0) : 0;
    while (st.step()) {
    }
    st.reset();
    return next;
}

void Database::raiseCounter(const QString& table, qint64 value) {
    if (!raiseStmt_.valid())
        raiseStmt_ = conn_->prepare(
            QStringLiteral("INSERT INTO %1 (Tablo, Surum, Sayac, KullaniciSurumu) "
                           "SELECT ?1, ?2, ?3, ?4 WHERE ?3 > ?5 "
                           "ON CONFLICT(Tablo) DO UPDATE SET Sayac=excluded.Sayac "
                           "WHERE excluded.Sayac > coalesce(Sayac, ?5)")
                .arg(QLatin1String(kInfo)));
    const TableDef* def = findTable(table);
    Statement& st = raiseStmt_;
    st.reset();
    st.bind(1, def ? def->name : table).bind(2, QString::fromLatin1(currentFormat()));
    st.bind(3, value).bind(4, def ? def->userVersion : QStringLiteral("1.0"));
    st.bind(5, def ? def->counterStart : qint64(0));
    st.exec();
    st.reset();
}

}  // namespace data
