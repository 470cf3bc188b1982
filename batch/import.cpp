#include "batch/import.h"

#include "batch/csv.h"
#include "data/cursor.h"
#include "data/database.h"
#include "data/errors.h"
#include "interchange/duplicates.h"
#include "interchange/vcard.h"

namespace batch {

namespace {

// The phone texts of a card by field name.
QStringList phonesOf(const interchange::CardValues& v) {
    return {v.value(QStringLiteral("Telefon")), v.value(QStringLiteral("EvTelefon")),
            v.value(QStringLiteral("Fax"))};
}

QString nameOf(const interchange::CardValues& v) {
    const QString isim = v.value(QStringLiteral("Isim")).trimmed();
    return isim.isEmpty() ? v.value(QStringLiteral("Firma")) : isim;
}

// The cards already in the table, read once.
interchange::DuplicateIndex existingCards(data::Database& db) {
    interchange::DuplicateIndex index;
    data::Statement st = db.connection().prepare(QStringLiteral(
        "SELECT Kod, Isim, Firma, Telefon, EvTelefon, Fax FROM Mustfirmadata "
        "WHERE MF IS NULL OR MF NOT IN ('K','E','Y','H')"));
    while (st.step()) {
        const QString isim = st.text(1).trimmed();
        index.add(int(st.int64(0)), isim.isEmpty() ? st.text(2) : isim,
                  {st.text(3), st.text(4), st.text(5)});
    }
    return index;
}

}  // namespace

ImportResult importValues(data::Cursor& cards, const QVector<IncomingCard>& incoming,
                          const ImportOptions& options) {
    ImportResult r;
    data::Connection& conn = cards.database().connection();
    try {
        interchange::DuplicateIndex seen = existingCards(cards.database());
        data::Transaction all(conn);
        for (const IncomingCard& in : incoming) {
            const int same = seen.find(nameOf(in.values), phonesOf(in.values));
            if (same) {
                r.duplicates.push_back({in.line, same});
                if (options.skipDuplicates)
                    continue;
            }
            if (options.dryRun) {
                ++r.added;
                seen.add(-in.line, nameOf(in.values), phonesOf(in.values));
                continue;
            }
            data::Transaction one(conn);
            QVector<ImportProblem> cut;
            try {
                cards.append();
                for (auto it = in.values.cbegin(); it != in.values.cend(); ++it) {
                    const QString& v = it.value();
                    if (v.isEmpty())
                        continue;
                    const int field = cards.table().fieldIndex(it.key());
                    // a new card gets a new Kod: the Kod of an exported card is not taken over
                    if (field < 0 || cards.table().fields[field].type == data::FieldType::AutoInc)
                        continue;
                    const data::FieldDef& f = cards.table().fields[field];
                    if (f.type == data::FieldType::Text && f.size > 0 && v.size() > f.size)
                        cut.push_back({in.line, QString::fromUtf8("%1 alanı %2 karakter alır; %3 "
                                                                  "karakterlik değer kısaltıldı.")
                                                    .arg(f.name)
                                                    .arg(f.size)
                                                    .arg(v.size())});
                    try {
                        cards.setValue(field, v);
                    } catch (const data::Error& e) {
                        throw data::Error(e.code(), QStringLiteral("%1: %2").arg(f.name, e.message()));
                    }
                }
                cards.post();
                one.commit();
                ++r.added;
                const int kod = cards.value(cards.table().fieldIndex(QStringLiteral("Kod"))).toInt();
                if (!r.firstKod)
                    r.firstKod = kod;
                seen.add(kod, nameOf(in.values), phonesOf(in.values));
                r.warnings += cut;
            } catch (const data::Abort&) {
                cards.cancel();
                r.refused.push_back({in.line, QString::fromUtf8("kayıt kuralı kabul etmedi.")});
            } catch (const data::Error& e) {
                cards.cancel();
                if (e.code() == data::Error::Code::Store || e.code() == data::Error::Code::Damaged)
                    throw;
                r.refused.push_back({in.line, e.message()});
            }
        }
        all.commit();
    } catch (const data::Error& e) {
        if (cards.isEditing())
            cards.cancel();
        r.fatal = e.message();
        r.added = 0;
        r.firstKod = 0;
        r.refused.clear();
        r.warnings.clear();
    }
    return r;
}

ImportResult importCards(data::Cursor& cards, const QString& csvText, const ImportOptions& options) {
    ImportResult r;
    QVector<CsvRecord> records;
    try {
        records = parseCsv(csvText);
    } catch (const data::Error& e) {
        r.fatal = e.message();
        return r;
    }
    if (records.isEmpty()) {
        r.fatal = QString::fromUtf8("Dosyada başlık satırı yok.");
        return r;
    }
    const CsvRecord header = records.takeFirst();
    QStringList own;
    for (const data::FieldDef& f : cards.table().fields) own << f.name;
    const interchange::CsvHeaderMap map(header.fields, own);
    if (!map.usable()) {
        QStringList read;
        for (const QString& h : header.fields) read << QString::fromUtf8("«%1»").arg(h.trimmed());
        r.fatal = QString::fromUtf8("%1. satır: başlıktaki sütunların hiçbiri bir kart alanına "
                                    "karşılık gelmiyor. Okunan sütunlar: %2.")
                      .arg(header.line)
                      .arg(read.join(QStringLiteral(", ")));
        return r;
    }
    // a header of our own field names with one unknown name is a typing error: nothing is added
    if (map.ignored().size() && map.understood().size() == [&] {
            int n = 0;
            for (const QString& h : header.fields)
                if (cards.table().fieldIndex(h.trimmed()) >= 0)
                    ++n;
            return n;
        }()) {
        r.fatal = QString::fromUtf8("%1. satır: '%2' adlı alan kart tablosunda yok.")
                      .arg(header.line)
                      .arg(map.ignored().first());
        return r;
    }
    QVector<IncomingCard> in;
    in.reserve(records.size());
    QVector<ImportProblem> refused;
    for (const CsvRecord& rec : records) {
        if (rec.fields.size() > header.fields.size()) {
            refused.push_back({rec.line, QString::fromUtf8("başlıkta %1 alan var, bu satırda %2.")
                                             .arg(header.fields.size())
                                             .arg(rec.fields.size())});
            continue;
        }
        in.push_back({rec.line, map.card(rec.fields)});
    }
    r = importValues(cards, in, options);
    if (r.fatal.isEmpty()) {
        r.refused = refused + r.refused;
        std::sort(r.refused.begin(), r.refused.end(),
                  [](const ImportProblem& a, const ImportProblem& b) { return a.line < b.line; });
    }
    r.ignoredColumns = map.ignored();
    return r;
}

ImportResult importVCards(data::Cursor& cards, const QByteArray& bytes, const ImportOptions& options) {
    QList<interchange::VCardProblem> problems;
    const QList<interchange::VCard> read = interchange::readVCards(bytes, &problems);
    if (read.isEmpty() && problems.isEmpty()) {
        ImportResult r;
        r.fatal = QString::fromUtf8("Dosyada vCard (BEGIN:VCARD … END:VCARD) yok.");
        return r;
    }
    QVector<IncomingCard> in;
    in.reserve(read.size());
    for (const interchange::VCard& v : read) in.push_back({v.line, interchange::cardFromVCard(v)});
    ImportResult r = importValues(cards, in, options);
    if (r.fatal.isEmpty()) {
        for (const auto& p : problems) r.refused.push_back({p.line, p.reason});
        std::sort(r.refused.begin(), r.refused.end(),
                  [](const ImportProblem& a, const ImportProblem& b) { return a.line < b.line; });
    }
    return r;
}

}  // namespace batch
