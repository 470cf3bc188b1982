#include "interchange/cardexport.h"

#include "data/cursor.h"
#include "data/database.h"
#include "data/errors.h"
#include "data/filter.h"
#include "data/schema.h"

#include <QDate>
#include <QSaveFile>

#include <deque>
#include <future>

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

CardFields::CardFields(const QStringList& fieldNames) : names_(fieldNames) {
    const data::TableDef& cards = data::mustfirmadata();
    for (const QString& n : fieldNames) {
        const int f = cards.fieldIndex(n);
        defs_ << (f >= 0 ? &cards.fields[f] : nullptr);
    }
}

CardValues CardFields::values(const QVector<QVariant>& row) const {
    CardValues c;
    for (int i = 0; i < names_.size() && i < row.size(); ++i) {
        // a post code goes out with its five digits, as it is written on a letter
        const data::FieldDef* def = defs_[i];
        const QString t = data::showsDigits(def, row[i]) ? data::wholeNumberText(def, row[i].toLongLong())
                                                         : exportText(row[i]);
        if (!t.isEmpty())
            c[names_[i]] = t;
    }
    return c;
}

CardValues cardValues(const QStringList& fieldNames, const QVector<QVariant>& row) {
    return CardFields(fieldNames).values(row);
}

int mostOtherValues(data::Connection& c) {
    data::Statement st =
        c.prepare(QStringLiteral("SELECT max(n) FROM (SELECT count(*) AS n FROM KartDiger GROUP BY Kod)"));
    return st.step() ? int(st.int64(0)) : 0;
}

ExportCards::ExportCards(data::Cursor& cards) : c_(cards.database().connection()), table_(cards.table()) {
    const data::CompiledFilter f =
        cards.filtered() ? data::compileFilter(cards.filter(), table_) : data::CompiledFilter();
    where_ = f.sql;
    binds_ = f.binds;
    QStringList cols;
    for (const data::FieldDef& d : table_.fields) cols << QStringLiteral("m.") + data::quoteIdent(d.name);
    // the cursor's order, and the order of a card's other values
    QStringList order;
    const data::IndexDef* ix = cards.indexName().isEmpty() ? nullptr : table_.index(cards.indexName());
    for (const QString& n : ix ? ix->fields + ix->covering : table_.primary)
        order << QStringLiteral("m.") + data::quoteIdent(n);
    order << QStringLiteral("m.rid") << QStringLiteral("d.Sira");
    // the filter's names are the table's own: it is applied inside, before the join
    const QString sql =
        QStringLiteral("SELECT m.rid, %1, UID_METNI(k.UID), REV_METNI(k.REV), d.Tur, d.Etiket, d.Deger FROM "
                       "(SELECT rowid AS rid, * FROM %2%3) AS m "
                       "LEFT JOIN KartKimlik AS k ON k.Kod = m.Kod "
                       "LEFT JOIN KartDiger AS d ON d.Kod = m.Kod ORDER BY %4")
            .arg(cols.join(QLatin1Char(',')), data::quoteIdent(table_.name),
                 where_.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where_, order.join(QLatin1Char(',')));
    st_ = std::make_unique<data::Statement>(c_.prepare(sql));
    for (int i = 0; i < binds_.size(); ++i) st_->bind(i + 1, binds_[i]);
    pending_ = st_->step();
}

ExportCards::~ExportCards() = default;

int ExportCards::count() {
    data::Statement st = c_.prepare(QStringLiteral("SELECT count(*) FROM %1%2")
                                        .arg(data::quoteIdent(table_.name),
                                             where_.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where_));
    for (int i = 0; i < binds_.size(); ++i) st.bind(i + 1, binds_[i]);
    return st.step() ? int(st.int64(0)) : 0;
}

bool ExportCards::next() {
    if (!pending_)
        return false;
    const int n = table_.fields.size();
    rowid_ = st_->int64(0);
    row_.resize(n);
    for (int i = 0; i < n; ++i) row_[i] = data::fromStore(table_.fields[i], st_->value(i + 1));
    extra_.others.clear();
    extra_.uid = st_->text(n + 1);
    extra_.rev = st_->text(n + 2);
    // the card's rows, one for each of its other values
    do {
        if (!st_->isNull(n + 3))
            extra_.others.push_back({st_->text(n + 3), st_->text(n + 4), st_->text(n + 5)});
        pending_ = st_->step();
    } while (pending_ && st_->int64(0) == rowid_);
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
    // the cards are read here and written out on other threads, batch by batch, in order
    struct Read {
        QVector<QVariant> row;
        CardData extra;
    };
    const int version = options.version;
    const bool vcard = options.vcard;
    auto format = [&fields, version, vcard, others](std::vector<Read> batch) {
        QByteArray text;
        for (Read& r : batch) {
            if (vcard) {
                r.extra.values = fields.values(r.row);
                text += vcardFromCard(r.extra, version);
            } else {
                text += csvLine(csvRow(r.row, r.extra, others));
            }
        }
        return text;
    };
    std::deque<std::future<QByteArray>> pending;
    auto writeFirst = [&] {
        out.write(pending.front().get());
        pending.pop_front();
    };
    std::vector<Read> batch;
    const int batchCards = 256;
    const size_t inFlight = 4;
    while (cards.next()) {
        batch.push_back({cards.row(), cards.extra()});
        if (batch.size() < size_t(batchCards))
            continue;
        pending.push_back(std::async(std::launch::async, format, std::move(batch)));
        batch.clear();
        if (pending.size() >= inFlight)
            writeFirst();
        written += batchCards;
        if (options.progress)
            options.progress(written, total);
    }
    written += int(batch.size());
    if (!batch.empty())
        pending.push_back(std::async(std::launch::async, format, std::move(batch)));
    while (!pending.empty()) writeFirst();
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
