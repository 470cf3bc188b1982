// The number, date and truth-value readers of the card fields on any text.
#include "data/errors.h"
#include "data/schema.h"

#include <QDate>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const double v = data::parseNumber(text);
        // a number read is a number, never NaN
        if (std::isnan(v))
            std::abort();
    } catch (const data::Error&) {
    }
    try {
        data::parseDate(text);
    } catch (const data::Error&) {
    }
    try {
        data::parseBool(text);
    } catch (const data::Error&) {
    }
    return 0;
}
