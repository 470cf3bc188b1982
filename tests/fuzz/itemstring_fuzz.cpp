// Layout item strings on any text: both readings, the placed test, the string written back
// and the conversion to report pixels.
#include "layouts/itemstring.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (int reading = 0; reading < 2; ++reading) {
        try {
            const layouts::LayoutItem it =
                reading == 0 ? layouts::ParseLayoutItem(text) : layouts::readDesignerItem(text);
            it.placed();
            layouts::unitsToPixelsX(it.left);
            layouts::unitsToPixelsY(it.top);
            // what is written back reads back the same (unless a text holds the separator)
            const layouts::LayoutItem again = layouts::ParseLayoutItem(layouts::itemString(it));
            const bool plain = !it.caption.contains(QLatin1Char(';')) &&
                               !it.fontName.contains(QLatin1Char(';'));
            if (reading == 0 && plain && (again.left != it.left || again.top != it.top ||
                                 again.width != it.width || again.height != it.height))
                std::abort();
        } catch (const data::Error&) {
        }
    }
    return 0;
}
