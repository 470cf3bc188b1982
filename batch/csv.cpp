#include "batch/csv.h"

#include "data/errors.h"

#include <QStringDecoder>

namespace batch {

namespace {

// Windows-1254 from 0x80 to 0x9F (0 where the code page defines no character); from 0xA0 on
// it is Latin-1 but for the six Turkish letters below.
const char16_t kCp1254High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0,      0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0,      0x0178};

char16_t cp1254(unsigned char b) {
    if (b < 0x80)
        return b;
    if (b < 0xA0)
        return kCp1254High[b - 0x80];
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

}  // namespace

QString decodeText(const QByteArray& bytes, QString* encoding) {
    auto named = [&](const char* name) {
        if (encoding)
            *encoding = QString::fromLatin1(name);
    };
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const bool le = bytes.startsWith("\xFF\xFE");
        QStringDecoder dec(le ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                           QStringDecoder::Flag::Stateless);
        const QString text = dec.decode(bytes.mid(2));
        if (dec.hasError())
            throw data::ConversionError(
                QString::fromUtf8("Dosya UTF-16 olarak başlıyor ama geçerli UTF-16 değil."));
        named(le ? "UTF-16LE" : "UTF-16BE");
        return text;
    }
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        throw data::ConversionError(
            QString::fromUtf8("Dosya metin değil: %1. baytta boş (0) karakter var.").arg(nul + 1));
    {
        QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = dec.decode(bytes);
        if (!dec.hasError()) {
            named("UTF-8");
            return text;
        }
    }
    // Turkish letters in UTF-8 beside bytes that are not UTF-8: a file of mixed encodings,
    // which no single reading gets right
    for (const char* letter : {"ç", "ğ", "ı", "ö", "ş", "ü", "Ç", "Ğ", "İ", "Ö", "Ş", "Ü"}) {
        if (bytes.contains(letter))
            throw data::ConversionError(QString::fromUtf8(
                "Dosyada UTF-8 ve Windows-1254 ile yazılmış satırlar karışık; dosyayı tek "
                "kodlamayla kaydedin."));
    }
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        const char16_t c = cp1254(b);
        if (c == 0)
            throw data::ConversionError(
                QString::fromUtf8("Dosya ne UTF-8 ne Windows-1254: %1. bayt (0x%2) bu iki "
                                  "kodlamada da okunamıyor.")
                    .arg(i + 1)
                    .arg(QString::number(b, 16).toUpper()));
        out[i] = QChar(c);
    }
    named("Windows-1254");
    return text;
}

static QChar separatorOf(const QString& text) {
    // the header line decides: semicolons are what Turkish spreadsheet programs write
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    const QString head = text.left(end < 0 ? text.size() : end);
    bool inQuote = false;
    int commas = 0, semis = 0;
    for (QChar c : head) {
        if (c == QLatin1Char('"'))
            inQuote = !inQuote;
        if (inQuote)
            continue;
        if (c == QLatin1Char(','))
            ++commas;
        if (c == QLatin1Char(';'))
            ++semis;
    }
    return semis > commas ? QLatin1Char(';') : QLatin1Char(',');
}

QVector<CsvRecord> parseCsv(const QString& input) {
    QString text = input;
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const QChar sep = separatorOf(text);
    QVector<CsvRecord> out;
    CsvRecord rec;
    QString field;
    bool inQuote = false;
    bool quotedField = false;
    int line = 1;
    int quoteLine = 0;
    rec.line = 1;
    auto endField = [&] {
        rec.fields << field;
        field.clear();
        quotedField = false;
    };
    auto endRecord = [&] {
        endField();
        bool blank = true;
        for (const QString& f : rec.fields)
            if (!f.trimmed().isEmpty())
                blank = false;
        if (!blank)
            out << rec;
        rec = CsvRecord();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inQuote) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    inQuote = false;
                }
            } else {
                if (c == QLatin1Char('\n'))
                    ++line;
                // a line break inside a value is kept as the card's own CR LF
                if (c == QLatin1Char('\r') && i + 1 < text.size() &&
                    text[i + 1] == QLatin1Char('\n'))
                    continue;
                if (c == QLatin1Char('\n'))
                    field += QStringLiteral("\r\n");
                else
                    field += c;
            }
            continue;
        }
        if (c == QLatin1Char('"') && field.trimmed().isEmpty() && !quotedField) {
            field.clear();
            inQuote = true;
            quotedField = true;
            quoteLine = line;
        } else if (c == sep) {
            endField();
        } else if (c == QLatin1Char('\r')) {
            // CR LF or a lone CR end the record alike
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                continue;
            endRecord();
            rec.line = ++line;
        } else if (c == QLatin1Char('\n')) {
            endRecord();
            rec.line = ++line;
        } else {
            field += c;
        }
    }
    if (inQuote)
        throw data::ConversionError(
            QString::fromUtf8("%1. satırda açılan tırnak kapanmamış.").arg(quoteLine));
    if (!field.isEmpty() || !rec.fields.isEmpty())
        endRecord();
    return out;
}

}  // namespace batch
