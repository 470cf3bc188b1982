// The CSV reader on any bytes: the encoding judged, the text split into records, the header
// mapped to the card and each row read as a card.
#include "interchange/csv.h"
#include "data/errors.h"
#include "data/schema.h"
#include "interchange/cardmap.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    static const QStringList own = [] {
        QStringList names;
        for (const data::FieldDef& f : data::mustfirmadata().fields) names << f.name;
        return names;
    }();
    try {
        const QString text = interchange::decodeText(bytes);
        // in pieces, as the file reader gives them
        QVector<interchange::CsvRecord> records;
        interchange::CsvStream stream([&](interchange::CsvRecord&& r) { records.push_back(std::move(r)); });
        stream.feed(QStringView(text).left(text.size() / 3));
        stream.feed(QStringView(text).mid(text.size() / 3));
        stream.finish();
        if (records.isEmpty() || records[0].fields.size() > interchange::kMaxHeaderColumns)
            return 0;
        const interchange::CsvHeaderMap map(records[0].fields, own);
        for (int i = 1; i < records.size(); ++i) map.card(records[i].fields);
    } catch (const data::Error&) {
        // a refusal with a message is the right answer to bad bytes
    }
    return 0;
}
