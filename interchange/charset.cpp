#include "interchange/charset.h"

#include <QStringDecoder>

namespace interchange {

namespace {

// Windows-1254 from 0x80 to 0x9F (0 where the code page defines no character); from 0xA0 on
// it is Latin-1 but for the six Turkish letters of iso8859_9 below.
const char16_t kCp1254High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0,      0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0,      0x0178};

// ISO-8859-9 is Latin-1 with six Turkish letters in place of Icelandic ones.
char16_t iso8859_9(unsigned char b) {
    switch (b) {
        case 0xD0:
            return 0x011E;  // Ğ
        case 0xDD:
            return 0x0130;  // İ
        case 0xDE:
            return 0x015E;  // Ş
        case 0xF0:
            return 0x011F;  // ğ
        case 0xFD:
            return 0x0131;  // ı
        case 0xFE:
            return 0x015F;  // ş
        default:
            return b;
    }
}

QString byTable(const QByteArray& bytes, char16_t (*table)(unsigned char), bool* ok) {
    QString out;
    out.reserve(bytes.size());
    bool good = true;
    for (char ch : bytes) {
        const char16_t c = table(static_cast<unsigned char>(ch));
        if (c == 0 && ch != 0) {
            good = false;
            continue;
        }
        out.append(QChar(c));
    }
    if (ok)
        *ok = good;
    return out;
}

char16_t latin1(unsigned char b) { return b; }
char16_t ascii(unsigned char b) { return b < 0x80 ? b : 0; }

// The text of UTF-8 of the plain kind the decoder surely takes as it is: ASCII, two-octet
// letters (Turkish ones among them) and three-octet ones from U+1000 to U+CFFF and U+E000 to
// U+EFFF, decoded in the one pass that looks at them. False, with text left undefined, for
// anything else (a byte-order mark, surrogates, four octets, broken sequences), which is left
// to the decoder: it may find it is no UTF-8.
bool plainUtf8(const QByteArray& bytes, QString& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* end = p + bytes.size();
    text = QString(bytes.size(), Qt::Uninitialized);  // never more letters than octets
    char16_t* d = reinterpret_cast<char16_t*>(text.data());
    char16_t* const start = d;
    auto tail = [](unsigned char c) { return (c & 0xC0) == 0x80; };
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            *d++ = c;
            ++p;
        } else if (c >= 0xC2 && c <= 0xDF) {
            if (end - p < 2 || !tail(p[1]))
                return false;
            *d++ = char16_t(((c & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE) {
            if (end - p < 3 || !tail(p[1]) || !tail(p[2]))
                return false;
            *d++ = char16_t(((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            p += 3;
        } else {
            return false;
        }
    }
    text.truncate(d - start);
    return true;
}

}  // namespace

std::atomic<bool> quickReading{true};

char16_t cp1254(unsigned char b) {
    if (b < 0x80)
        return b;
    if (b < 0xA0)
        return kCp1254High[b - 0x80];
    return iso8859_9(b);
}

bool isUtf8(const QByteArray& bytes) {
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = dec.decode(bytes);  // decode is lazy: the text must be taken
    Q_UNUSED(text);
    return !dec.hasError();
}

QString decodeCharset(const QByteArray& bytes, const QString& name, bool* ok) {
    // most texts: no character set named, and UTF-8 that needs no decoder to vouch for it
    if (name.isEmpty() && quickReading.load(std::memory_order_relaxed)) {
        QString text;
        if (plainUtf8(bytes, text)) {
            if (ok)
                *ok = true;
            return text;
        }
    }
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("utf-8") || n == QLatin1String("utf8") ||
        (n.isEmpty() || !(n.contains(QLatin1String("1254")) || n.contains(QLatin1String("8859")) ||
                          n.contains(QLatin1String("latin")) || n.contains(QLatin1String("ascii"))))) {
        // read once: the text is kept when it was UTF-8 (a byte-order mark in it too)
        QStringDecoder dec(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        QString text = dec.decode(bytes);
        if (!dec.hasError()) {
            if (ok)
                *ok = true;
            return text;
        }
        if (n.startsWith(QLatin1String("utf"))) {
            // declared UTF-8 but not: read what can be read as the Turkish code page
            return byTable(bytes, cp1254, ok);
        }
        return byTable(bytes, cp1254, ok);
    }
    if (n.contains(QLatin1String("1254")))
        return byTable(bytes, cp1254, ok);
    if (n.contains(QLatin1String("8859-9")) || n.contains(QLatin1String("8859_9")) ||
        n == QLatin1String("latin5"))
        return byTable(bytes, iso8859_9, ok);
    if (n.contains(QLatin1String("ascii")))
        return byTable(bytes, ascii, ok);
    return byTable(bytes, latin1, ok);
}

}  // namespace interchange
