// The vCard reader and the card it maps to, on any bytes, fed whole and in two pieces.
#include "interchange/cardmap.h"
#include "interchange/vcard.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QList<interchange::VCardProblem> problems;
    for (const interchange::VCard& v : interchange::readVCards(bytes, &problems))
        interchange::vcardFromCard(interchange::cardFromVCard(v), 4);
    // a line may be split anywhere between two reads
    interchange::VCardReader reader;
    reader.feed(bytes.left(bytes.size() / 2));
    reader.feed(bytes.mid(bytes.size() / 2));
    reader.finish();
    reader.takeCards();
    return 0;
}
