// The saved-report loader on any bytes: as a whole file, and as the packed pages of a file
// whose header and checksum are right (so the pages themselves are reached).
#include "report/error.h"
#include "report/export.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        report::readNative(bytes, QStringLiteral("fuzz.qrp"));
    } catch (const report::Error&) {
    }
    const QByteArray packed = qCompress(bytes, 1);
    QByteArray file("TIZGEN-RAPOR\n");
    {
        QDataStream h(&file, QIODevice::Append);
        h.setVersion(QDataStream::Qt_6_0);
        h << quint32(1) << quint64(packed.size());
    }
    file += QCryptographicHash::hash(packed, QCryptographicHash::Sha256) + packed;
    try {
        report::readNative(file, QStringLiteral("fuzz.qrp"));
    } catch (const report::Error&) {
    }
    return 0;
}
