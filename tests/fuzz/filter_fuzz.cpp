// The filter parser on any text, against the contact table.
#include "data/errors.h"
#include "data/filter.h"
#include "data/schema.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        data::compileFilter(text, data::mustfirmadata());
    } catch (const data::Error&) {
    }
    return 0;
}
