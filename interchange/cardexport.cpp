#include "interchange/cardexport.h"
#include "interchange/import.h"

#include "data/cursor.h"
#include "data/database.h"
#include "data/errors.h"
#include "data/filter.h"
#include "data/schema.h"

#include <QDate>
#include <sqlite3.h>
#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace interchange {

QString exportText(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return QString();
    switch (v.typeId()) {
        case QMetaType::QDate:
            return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        case QMetaType::Bool:
            return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        case QMetaType::Double:
        case QMetaType::Float:
            return QString::number(v.toDouble(), 'g', 15);  // "C" digits: a decimal point
        default:
            return v.toString();
    }
}

QByteArray csvLine(const QStringList& values) {
    QStringList out;
    for (const QString& s : values) {
        if (s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('\n')) ||
            s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char(';')) || s.startsWith(QLatin1Char(' ')) ||
            s.endsWith(QLatin1Char(' '))) {
            QString q = s;
            q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            out << QLatin1Char('"') + q + QLatin1Char('"');
        } else {
            out << s;
        }
    }
    return out.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

namespace {

/// A stored text into a QString: one of letters of one or two octets, the Turkish ones among
/// them, goes into the room the text had before; any other is decoded the usual way.
void utf8Into(const char* text, int size, QString& into) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    into.resize(size);
    char16_t* d = reinterpret_cast<char16_t*>(into.data());
    int n = 0;
    for (int k = 0; k < size; ++k) {
        const unsigned char b = p[k];
        if (b < 0x80) {
            d[n++] = b;
        } else if (b >= 0xC2 && b <= 0xDF && k + 1 < size && (p[k + 1] & 0xC0) == 0x80) {
            d[n++] = char16_t(((b & 0x1F) << 6) | (p[++k] & 0x3F));
        } else {
            into = QString::fromUtf8(text, size);
            return;
        }
    }
    into.resize(n);
}

}  // namespace

CardFields::CardFields(const QStringList& fieldNames) : names_(fieldNames) {
    const data::TableDef& cards = data::mustfirmadata();
    for (const QString& n : fieldNames) {
        const int f = cards.fieldIndex(n);
        defs_ << (f >= 0 ? &cards.fields[f] : nullptr);
    }
    for (int i = 0; i < names_.size(); ++i) byName_.push_back(i);
    for (int place = 0; place < cards.fields.size(); ++place)
        if (!defs_.contains(&cards.fields[place]))
            unnamed_.push_back(place);
    std::stable_sort(byName_.begin(), byName_.end(), [this](int a, int b) { return names_[a] < names_[b]; });
}

QString CardFields::text(int i, const QVariant& value) const {
    // a post code goes out with its five digits, as it is written on a letter
    const data::FieldDef* def = defs_[i];
    return data::showsDigits(def, value) ? data::wholeNumberText(def, value.toLongLong()) : exportText(value);
}

CardValues CardFields::values(const QVector<QVariant>& row) const {
    CardValues c;
    // in the order of the names: each value goes in at the end of the map, without a search
    for (const int i : byName_) {
        if (i >= row.size())
            continue;
        const QString t = text(i, row[i]);
        if (!t.isEmpty())
            c.insert(c.cend(), names_[i], t);
    }
    return c;
}

void CardFields::texts(const QVector<QVariant>& row, std::vector<QString>& byPlace) const {
    const data::TableDef& cards = data::mustfirmadata();
    byPlace.assign(size_t(cards.fields.size()), QString());
    for (int i = 0; i < names_.size() && i < row.size(); ++i)
        if (defs_[i])
            byPlace[size_t(defs_[i] - cards.fields.constData())] = text(i, row[i]);
}

namespace {

/// Whether a whole number stored in a field of amounts is written by exportText with all its
/// digits, as an integer is (below 10^15).
bool wholeAmount(const data::FieldDef& f, qint64 n) {
    constexpr qint64 kWholeDigits = 1000000000000000;
    return (f.type == data::FieldType::Money || f.type == data::FieldType::Float) && n > -kWholeDigits &&
           n < kWholeDigits;
}

bool wholeNumber(const data::FieldDef& f) {
    return f.type == data::FieldType::SmallInt || f.type == data::FieldType::Integer ||
           f.type == data::FieldType::AutoInc || f.type == data::FieldType::Boolean;
}

// What text() gives for a whole number stored in a field of wholeNumber(), written into the room
// of the text before: the field's value (an int, or a yes or no) as exportText writes it, with a
// post code's digits
void numberText(const data::FieldDef& f, qint64 stored, QString& into) {
    if (f.type == data::FieldType::Boolean) {
        into.resize(1);
        into[0] = QLatin1Char(stored != 0 ? '1' : '0');
        return;
    }
    const qint64 v = int(stored);
    char16_t digits[24];
    int n = 0;
    quint64 u = v < 0 ? 0 - quint64(v) : quint64(v);
    do {
        digits[n++] = char16_t('0' + u % 10);
        u /= 10;
    } while (u);
    const int width = f.digits > 0 && v > 0 ? std::max(n, f.digits) : n + (v < 0);
    into.resize(width);
    char16_t* d = reinterpret_cast<char16_t*>(into.data());
    int k = 0;
    if (v < 0)
        d[k++] = u'-';
    for (; k < width - n; ++k) d[k] = u'0';
    while (n) d[k++] = digits[--n];
}

}  // namespace

void CardFields::texts(const StoredRows& rows, int r, std::vector<QString>& byPlace) const {
    const data::TableDef& cards = data::mustfirmadata();
    // the texts of the card before are written over, keeping their room
    if (byPlace.size() != size_t(cards.fields.size()))
        byPlace.assign(size_t(cards.fields.size()), QString());
    for (const int place : unnamed_) byPlace[size_t(place)].clear();
    for (int i = 0; i < names_.size(); ++i) {
        const data::FieldDef* def = defs_[i];
        if (!def)
            continue;
        QString& into = byPlace[size_t(def - cards.fields.constData())];
        if (def->type == data::FieldType::Text) {
            if (rows.text(r, i, into))
                continue;
        } else if (rows.isNull(r, i)) {
            if (!into.isEmpty())
                into.resize(0);
            continue;
        } else if (qint64 n = 0; wholeNumber(*def) && rows.integer(r, i, n)) {
            // a number stored as one, most of the others: its text as text() gives it
            numberText(*def, n, into);
            continue;
        }
        into = text(i, data::fromStore(*def, rows.value(r, i)));
    }
}

void CardFields::texts(const data::Statement& st, int first, std::vector<QString>& byPlace) const {
    const data::TableDef& cards = data::mustfirmadata();
    // the texts of the card before are written over, keeping their room
    if (byPlace.size() != size_t(cards.fields.size()))
        byPlace.assign(size_t(cards.fields.size()), QString());
    for (const int place : unnamed_) byPlace[size_t(place)].clear();
    sqlite3_stmt* h = st.handle();
    for (int i = 0; i < names_.size(); ++i) {
        const data::FieldDef* def = defs_[i];
        if (!def)
            continue;
        QString& into = byPlace[size_t(def - cards.fields.constData())];
        const int type = sqlite3_column_type(h, first + i);
        if (type == SQLITE_NULL) {
            // nothing stored is an empty text, whatever the field's type (as text() gives it)
            if (!into.isEmpty())
                into.resize(0);
        } else if (def->type == data::FieldType::Text && type == SQLITE_TEXT) {
            const char* p = reinterpret_cast<const char*>(sqlite3_column_text(h, first + i));
            utf8Into(p, sqlite3_column_bytes(h, first + i), into);
        } else if (type == SQLITE_INTEGER && wholeNumber(*def)) {
            // a number stored as one, most of the others: its text as text() gives it
            numberText(*def, sqlite3_column_int64(h, first + i), into);
        } else if (type == SQLITE_INTEGER && wholeAmount(*def, sqlite3_column_int64(h, first + i))) {
            // a whole amount (a total of zero, as a rule): the digits its value's text has
            into.setNum(sqlite3_column_int64(h, first + i));
        } else {
            into = text(i, data::fromStore(*def, st, first + i));
        }
    }
}

CardValues cardValues(const QStringList& fieldNames, const QVector<QVariant>& row) {
    return CardFields(fieldNames).values(row);
}

int mostOtherValues(data::Connection& c) {
    data::Statement st =
        c.prepare(QStringLiteral("SELECT max(n) FROM (SELECT count(*) AS n FROM KartDiger GROUP BY Kod)"));
    return st.step() ? int(st.int64(0)) : 0;
}

QString exportCardsSql(const data::TableDef& table, const QString& where, const QStringList& order) {
    QStringList cols;
    for (const data::FieldDef& d : table.fields) cols << QStringLiteral("m.") + data::quoteIdent(d.name);
    // the given order, then the order of a card's other values
    QStringList by;
    for (const QString& n : order) by << QStringLiteral("m.") + data::quoteIdent(n);
    by << QStringLiteral("m.rid") << QStringLiteral("d.Sira");
    // the filter's names are the table's own: it is applied inside, before the join
    return QStringLiteral("SELECT m.rid, %1, UID_METNI(k.UID), REV_METNI(k.REV), d.Tur, d.Etiket, d.Deger FROM "
                          "(SELECT rowid AS rid, * FROM %2%3) AS m "
                          "LEFT JOIN KartKimlik AS k ON k.Kod = m.Kod "
                          "LEFT JOIN KartDiger AS d ON d.Kod = m.Kod ORDER BY %4")
        .arg(cols.join(QLatin1Char(',')), data::quoteIdent(table.name),
             where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where, by.join(QLatin1Char(',')));
}

ExportQuery exportQuery(data::Cursor& cards) {
    const data::TableDef& table = cards.table();
    const data::CompiledFilter f =
        cards.filtered() ? data::compileFilter(cards.filter(), table) : data::CompiledFilter();
    // the cursor's order
    const data::IndexDef* ix = cards.indexName().isEmpty() ? nullptr : table.index(cards.indexName());
    ExportQuery q;
    q.sql = exportCardsSql(table, f.sql, ix ? ix->fields + ix->covering : table.primary);
    q.where = f.sql;
    q.binds = f.binds;
    q.order = ix ? ix->fields + ix->covering : table.primary;
    return q;
}

ExportCards::ExportCards(data::Cursor& cards) : c_(cards.database().connection()), table_(cards.table()) {
    const ExportQuery q = exportQuery(cards);
    where_ = q.where;
    binds_ = q.binds;
    // the cards of a part are read in the order of the table, which still comes back to each of
    // its pages over a big book: a cache the size of the work keeps them for the pass
    try {
        cacheWas_ = c_.setCacheKib(bulkCacheKib(c_.fileBytes(), 0));
    } catch (const data::Error&) {
        // the pass reads with the cache it has
    }
    // the view's order as the export's statement has it: the index's fields, then the row id
    QStringList by;
    for (const QString& n : q.order) by << data::quoteIdent(n);
    by << QStringLiteral("rowid");
    keys_ = std::make_unique<data::Statement>(
        c_.prepare(QStringLiteral("SELECT rowid FROM %1%2 ORDER BY %3")
                       .arg(data::quoteIdent(table_.name),
                            where_.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where_, by.join(QLatin1Char(',')))));
    for (int i = 0; i < binds_.size(); ++i) keys_->bind(i + 1, binds_[i]);
    QStringList marks;
    for (int j = 0; j < kGroup; ++j) marks << QStringLiteral("?");
    card_ = std::make_unique<data::Statement>(c_.prepare(
        exportCardsSql(table_, QStringLiteral("rowid IN (%1)").arg(marks.join(QLatin1Char(','))), {})));
}

ExportCards::~ExportCards() {
    keys_.reset();
    card_.reset();
    if (cacheWas_) {
        try {
            c_.setCacheKib(cacheWas_);
        } catch (const data::Error&) {
        }
    }
}

int ExportCards::count() {
    data::Statement st = c_.prepare(QStringLiteral("SELECT count(*) FROM %1%2")
                                        .arg(data::quoteIdent(table_.name),
                                             where_.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where_));
    for (int i = 0; i < binds_.size(); ++i) st.bind(i + 1, binds_[i]);
    return st.step() ? int(st.int64(0)) : 0;
}

bool ExportCards::next(ExportPart& part) {
    // the next cards of the view, by their row ids
    std::vector<std::pair<qint64, int>> ids;
    ids.reserve(size_t(kPart));
    while (keysLeft_ && ids.size() < size_t(kPart)) {
        if (!keys_->step()) {
            keysLeft_ = false;
            break;
        }
        ids.emplace_back(keys_->int64(0), int(ids.size()));
    }
    if (ids.empty())
        return false;
    std::sort(ids.begin(), ids.end());
    part.rows.clear();
    part.extras.resize(ids.size());
    std::vector<int> place(ids.size(), -1);
    const int n = table_.fields.size();
    sqlite3_stmt* h = card_->handle();
    // a group of cards a statement, the last group filled up with its last card
    for (size_t k = 0; k < ids.size(); k += size_t(kGroup)) {
        const size_t end = std::min(k + size_t(kGroup), ids.size());
        card_->reset();
        for (int j = 0; j < kGroup; ++j) sqlite3_bind_int64(h, j + 1, ids[std::min(k + size_t(j), end - 1)].first);
        size_t at = k;
        bool row = card_->step();
        while (row) {
            const qint64 rowid = card_->int64(0);
            while (at < end && ids[at].first < rowid) ++at;  // gone: only a pass outside a read transaction sees that
            const int r = part.rows.count();
            part.rows.read(*card_, 1, n);
            CardData& extra = part.extras[size_t(r)];
            extra.others.clear();
            extra.uid = card_->text(n + 1);
            extra.rev = card_->text(n + 2);
            // the card's rows, one for each of its other values
            do {
                if (!card_->isNull(n + 3))
                    extra.others.push_back({card_->text(n + 3), card_->text(n + 4), card_->text(n + 5)});
                row = card_->step();
            } while (row && card_->int64(0) == rowid);
            if (at < end && ids[at].first == rowid)
                place[size_t(ids[at++].second)] = r;
        }
    }
    card_->reset();
    part.extras.resize(size_t(part.rows.count()));
    part.order.clear();
    for (const int r : place)
        if (r >= 0)
            part.order.push_back(r);
    return true;
}

void StoredRows::read(data::Statement& st, int first, int n) {
    sqlite3_stmt* h = st.handle();
    starts_.push_back(int(cells_.size()));
    for (int i = 0; i < n; ++i) {
        // one call into the statement for each column: the value's own calls take no lock
        sqlite3_value* v = sqlite3_column_value(h, first + i);
        Cell c{sqlite3_value_type(v), 0, {0}};
        switch (c.type) {
            case SQLITE_INTEGER:
                c.integer = sqlite3_value_int64(v);
                break;
            case SQLITE_FLOAT:
                c.real = sqlite3_value_double(v);
                break;
            case SQLITE_TEXT:
            case SQLITE_BLOB: {
                const void* p = c.type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(v))
                                                      : sqlite3_value_blob(v);
                c.from = texts_.size();
                c.size = sqlite3_value_bytes(v);
                // copied by hand: QByteArray's append costs more than the copy
                texts_.resize(c.from + c.size);
                if (c.size)
                    std::memcpy(texts_.data() + c.from, p, size_t(c.size));
                break;
            }
            default:
                break;
        }
        cells_.push_back(c);
    }
}

QVariant StoredRows::value(int r, int i) const {
    const Cell& c = cells_[size_t(starts_[size_t(r)] + i)];
    switch (c.type) {
        case SQLITE_INTEGER:
            return QVariant(c.integer);
        case SQLITE_FLOAT:
            return QVariant(c.real);
        case SQLITE_TEXT:
            return QVariant(QString::fromUtf8(texts_.constData() + c.from, c.size));
        case SQLITE_BLOB:
            return QVariant(QByteArray(texts_.constData() + c.from, c.size));
        default:
            return QVariant();
    }
}

void StoredRows::clear() {
    cells_.clear();
    starts_.clear();
    texts_.resize(0);
}

void StoredRows::reserve(int rows, int n, int bytes) {
    starts_.reserve(size_t(rows));
    cells_.reserve(size_t(rows) * size_t(n));
    texts_.reserve(qsizetype(rows) * bytes);
}

bool StoredRows::text(int r, int i, QString& into) const {
    const Cell& c = cells_[size_t(starts_[size_t(r)] + i)];
    if (c.type == SQLITE_NULL) {
        // most fields are empty card after card
        if (!into.isEmpty())
            into.resize(0);
        return true;
    }
    if (c.type != SQLITE_TEXT)
        return false;
    utf8Into(texts_.constData() + c.from, c.size, into);
    return true;
}

bool StoredRows::isNull(int r, int i) const {
    return cells_[size_t(starts_[size_t(r)] + i)].type == SQLITE_NULL;
}

bool StoredRows::integer(int r, int i, qint64& into) const {
    const Cell& c = cells_[size_t(starts_[size_t(r)] + i)];
    if (c.type != SQLITE_INTEGER)
        return false;
    into = c.integer;
    return true;
}

int exportFile(data::Cursor& c, const QString& path, const ExportOptions& options) {
    // opening checks the table: a table of a newer format is never read
    if (!c.isOpen())
        c.open();
    QStringList names;
    for (int i = 0; i < c.fieldCount(); ++i) names << c.fieldName(i);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        throw data::Error(data::Error::Code::Store,
                          QString::fromUtf8("%1 yazılamıyor: %2").arg(path, out.errorString()));
    // one read of the file: the cards as they were when the export began, each with its
    // other values, UID and REV
    data::Transaction reading(c.database().connection());
    const int others = options.vcard ? 0 : mostOtherValues(c.database().connection());
    if (!options.vcard) {
        out.write("\xEF\xBB\xBF");
        out.write(csvLine(csvHeader(names, others)));
    }
    ExportCards cards(c);
    const CardFields fields(names);
    const int total = options.progress ? cards.count() : 0;
    int written = 0;
    // the cards are read here, a part at a time, and written out by a few steady threads, a
    // batch of a part's cards at a time; the batches go to the file in order, and the parts and
    // batches are used again, so that the memory of a pass is the same however many cards it has
    struct Batch {
        std::shared_ptr<ExportPart> part;
        size_t from = 0, to = 0;  ///< of the part's order
        QByteArray text;
        bool done = false;
    };
    const int version = options.version;
    const bool vcard = options.vcard;
    const data::TableDef& table = c.table();
    auto format = [&fields, &table, version, vcard, others](Batch& batch, QVector<QVariant>& row,
                                                            std::vector<QString>& texts) {
        QByteArray& text = batch.text;
        text.resize(0);
        ExportPart& part = *batch.part;
        for (size_t k = batch.from; k < batch.to; ++k) {
            const int r = part.order[k];
            CardData& extra = part.extras[size_t(r)];
            // most cards are written the quick way, from the stored texts; the rest as every card
            // once was
            if (vcard && extra.others.isEmpty()) {
                fields.texts(part.rows, r, texts);
                if (plainVcardFromCard(texts, extra.uid, extra.rev, version, text))
                    continue;
            }
            for (int i = 0; i < row.size(); ++i) row[i] = data::fromStore(table.fields[i], part.rows.value(r, i));
            if (vcard) {
                extra.values = fields.values(row);
                text += vcardFromCard(extra, version);
            } else {
                text += csvLine(csvRow(row, extra, others));
            }
        }
    };
    const size_t batchCards = 256;
    const int writers = std::clamp(int(std::thread::hardware_concurrency()), 1, 4);
    // the batches of two parts: while the writers are at one, the next is read
    const size_t inFlight = 2 * size_t(ExportCards::kPart) / batchCards;
    std::mutex m;
    std::condition_variable work, finished;
    std::deque<Batch*> queue;  // read, waiting for a writer
    bool stop = false;
    std::exception_ptr failed;
    std::vector<std::thread> pool;
    for (int w = 0; w < writers; ++w)
        pool.emplace_back([&] {
            QVector<QVariant> row(table.fields.size());
            std::vector<QString> texts;
            std::unique_lock<std::mutex> lock(m);
            for (;;) {
                work.wait(lock, [&] { return stop || !queue.empty(); });
                if (queue.empty())
                    return;
                Batch* b = queue.front();
                queue.pop_front();
                lock.unlock();
                try {
                    format(*b, row, texts);
                } catch (...) {
                    lock.lock();
                    if (!failed)
                        failed = std::current_exception();
                    lock.unlock();
                }
                lock.lock();
                b->done = true;
                finished.notify_all();
            }
        });
    std::vector<std::unique_ptr<Batch>> spareBatches;
    std::vector<std::shared_ptr<ExportPart>> parts;  // a part is free when only this list holds it
    std::deque<std::unique_ptr<Batch>> order;        // handed to the writers, in the file's order
    auto writeFront = [&](bool wait) {
        {
            std::unique_lock<std::mutex> lock(m);
            if (wait)
                finished.wait(lock, [&] { return order.front()->done; });
            else if (!order.front()->done)
                return false;
        }
        std::unique_ptr<Batch> b = std::move(order.front());
        order.pop_front();
        out.write(b->text);
        written += int(b->to - b->from);
        b->part.reset();
        b->done = false;
        spareBatches.push_back(std::move(b));
        return true;
    };
    auto freePart = [&] {
        for (const std::shared_ptr<ExportPart>& p : parts)
            if (p.use_count() == 1)
                return p;
        parts.push_back(std::make_shared<ExportPart>());
        parts.back()->rows.reserve(ExportCards::kPart, table.fields.size(), 512);
        return parts.back();
    };
    auto finish = [&] {
        {
            std::lock_guard<std::mutex> lock(m);
            stop = true;
        }
        work.notify_all();
        for (std::thread& t : pool) t.join();
    };
    try {
        for (;;) {
            std::shared_ptr<ExportPart> part = freePart();
            if (!cards.next(*part))
                break;
            for (size_t from = 0; from < part->order.size(); from += batchCards) {
                std::unique_ptr<Batch> b;
                if (spareBatches.empty()) {
                    b = std::make_unique<Batch>();
                    b->text.reserve(qsizetype(batchCards) * 1024);
                } else {
                    b = std::move(spareBatches.back());
                    spareBatches.pop_back();
                }
                b->part = part;
                b->from = from;
                b->to = std::min(from + batchCards, part->order.size());
                {
                    std::lock_guard<std::mutex> lock(m);
                    queue.push_back(b.get());
                }
                work.notify_one();
                order.push_back(std::move(b));
            }
            part.reset();
            while (!order.empty() && writeFront(order.size() > inFlight)) {
            }
            if (options.progress)
                options.progress(written, total);
        }
        while (!order.empty()) writeFront(true);
    } catch (...) {
        finish();
        throw;
    }
    finish();
    if (failed)
        std::rethrow_exception(failed);
    if (options.progress)
        options.progress(written, std::max(total, written));
    if (!out.commit())
        throw data::Error(data::Error::Code::Store,
                          QString::fromUtf8("%1 yazılamadı: %2").arg(path, out.errorString()));
    return written;
}

CardExtraReader::CardExtraReader(data::Connection& c)
    : others_(c.prepare(QStringLiteral("SELECT Tur, Etiket, Deger FROM KartDiger WHERE Kod = ? ORDER BY Sira"))),
      identity_(c.prepare(QStringLiteral("SELECT UID_METNI(UID), REV_METNI(REV) FROM KartKimlik WHERE Kod = ?"))) {}

void CardExtraReader::read(qint64 kod, CardData& into) {
    into.others.clear();
    others_.reset();
    others_.bind(1, kod);
    while (others_.step()) into.others.push_back({others_.text(0), others_.text(1), others_.text(2)});
    others_.reset();
    identity_.reset();
    identity_.bind(1, kod);
    if (identity_.step()) {
        into.uid = identity_.text(0);
        into.rev = identity_.text(1);
    } else {
        into.uid.clear();
        into.rev.clear();
    }
    identity_.reset();
}

QStringList csvHeader(const QStringList& fieldNames, int others) {
    return fieldNames + QStringList{QStringLiteral("UID"), QStringLiteral("REV")} + otherValueHeaders(others);
}

QStringList csvRow(const QVector<QVariant>& row, const CardData& extra, int others) {
    QStringList values;
    values.reserve(row.size() + 2 + 3 * others);
    for (const QVariant& v : row) values << exportText(v);
    values << extra.uid << extra.rev;
    for (int i = 0; i < others; ++i) {
        const data::OtherValue o = extra.others.value(i);
        values << o.kind << o.label << o.value;
    }
    return values;
}

}  // namespace interchange
