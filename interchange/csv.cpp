/*
 * Works out how a file's bytes are encoded, decodes them, and splits the text into CSV records.
 * EncodingSniffer is fed the bytes piece by piece and then names the encoding in finish(), or
 * throws when the file is no text or mixes encodings. TextDecoder turns each piece into text.
 * CsvStream takes the text through feed() and then finish(): the header line chooses the
 * separator, and each record that is not blank goes to the sink. CsvFileReader runs this chain on
 * its own thread and pushes records to its queue in batches, closing the queue with the failure
 * message, which stays empty on success.
 */
#include "interchange/csv.h"

#include "data/errors.h"
#include "interchange/charset.h"

#include <QFile>

#include <cstring>

namespace interchange {

// ---- encoding ----

namespace {

// True when one of the eight bytes is 0.
inline bool hasZeroByte(quint64 w) {
    // Subtracting 1 from each byte turns a 0 byte into 0xFF through the borrow, and ~w keeps only
    // the bytes whose high bit was clear. Example: a 0x00 byte gives 0xFF & 0xFF & 0x80, which is
    // not 0.
    return ((w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull) != 0;
}

}  // namespace

// need_ counts the continuation bytes still due, and lo_..hi_ is the range the next one must fall
// in. E0 asks for A0 or more (no overlong forms), ED for 9F or less (no surrogates), F0 for 90 or
// more, and F4 for 8F or less (nothing past U+10FFFF).
void EncodingSniffer::utf8Byte(unsigned char b) {
    // the well-formed sequences of UTF-8: no overlong forms, no surrogates, nothing past
    // U+10FFFF
    if (need_ > 0) {
        if (b < lo_ || b > hi_) {
            utf8Bad_ = true;
            need_ = 0;
            // need_ is now 0, so the byte is judged once more as a lead byte and the recursion
            // goes no deeper.
            utf8Byte(b);  // the byte starts afresh
            return;
        }
        // Only the first continuation byte has the narrowed range.
        lo_ = 0x80;
        hi_ = 0xBF;
        --need_;
        return;
    }
    if (b < 0x80)
        return;
    lo_ = 0x80;
    hi_ = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        need_ = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need_ = 2;
        if (b == 0xE0)
            lo_ = 0xA0;
        else if (b == 0xED)
            hi_ = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        need_ = 3;
        if (b == 0xF0)
            lo_ = 0x90;
        else if (b == 0xF4)
            hi_ = 0x8F;
    } else {
        // C0, C1, F5 to FF and stray continuation bytes can never begin a sequence.
        utf8Bad_ = true;
    }
}

void EncodingSniffer::feed(const QByteArray& bytes) {
    // The first two bytes are kept even when they come in separate pieces, so finish() can look
    // for a UTF-16 mark.
    if (head_.size() < 2)
        head_ += bytes.left(2 - head_.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        // plain ASCII (no NUL, no high bit) matters to none of the checks: eight bytes at a time
        if (need_ == 0) {
            const qsizetype from = i;
            while (i + 8 <= n) {
                quint64 w;
                std::memcpy(&w, p + i, 8);
                if ((w & 0x8080808080808080ull) || hasZeroByte(w))
                    break;
                i += 8;
            }
            // A skipped run ends in ASCII, so the next high byte cannot make a letter pair with
            // anything before it.
            if (i > from)
                prev_ = 0;
            if (i >= n)
                break;
        }
        const unsigned char b = p[i];
        // Positions are counted from the start of the file: pos_ is the total of all earlier
        // pieces.
        if (b == 0 && nulAt_ < 0)
            nulAt_ = pos_ + i;
        // The first byte that Windows-1254 leaves undefined is kept for the message in finish().
        if (undefinedAt_ < 0 && b && cp1254(b) == 0) {
            undefinedAt_ = pos_ + i;
            undefinedByte_ = b;
        }
        // ç ö ü Ç Ö Ü (C3 ..), ğ ı Ğ İ (C4 ..), ş Ş (C5 ..) as UTF-8 writes them
        if ((prev_ == 0xC3 && (b == 0xA7 || b == 0xB6 || b == 0xBC || b == 0x87 || b == 0x96 || b == 0x9C)) ||
            (prev_ == 0xC4 && (b == 0x9F || b == 0xB1 || b == 0x9E || b == 0xB0)) ||
            (prev_ == 0xC5 && (b == 0x9F || b == 0x9E)))
            utf8Letter_ = true;
        utf8Byte(b);
        prev_ = b;
        ++i;
    }
    pos_ += n;
}

// The order of checks matters: the UTF-16 marks come before the NUL check, because UTF-16 text is
// full of 0 bytes.
QString EncodingSniffer::finish() {
    if (head_.startsWith("\xFF\xFE"))
        return QStringLiteral("UTF-16LE");
    if (head_.startsWith("\xFE\xFF"))
        return QStringLiteral("UTF-16BE");
    if (nulAt_ >= 0)
        throw data::ConversionError(
            QString::fromUtf8("Dosya metin değil: %1. baytta boş (0) karakter var.").arg(nulAt_ + 1));
    // need_ above 0 means a sequence was cut off by the end of the file.
    if (!utf8Bad_ && need_ == 0)  // a letter cut off at the end is not UTF-8 either
        return QStringLiteral("UTF-8");
    // Turkish letters in UTF-8 beside bytes that are not UTF-8: a file of mixed encodings,
    // which no single reading gets right
    if (utf8Letter_)
        throw data::ConversionError(QString::fromUtf8(
            "Dosyada UTF-8 ve Windows-1254 ile yazılmış satırlar karışık; dosyayı tek "
            "kodlamayla kaydedin."));
    if (undefinedAt_ >= 0)
        throw data::ConversionError(
            QString::fromUtf8("Dosya ne UTF-8 ne Windows-1254: %1. bayt (0x%2) bu iki "
                              "kodlamada da okunamıyor.")
                .arg(undefinedAt_ + 1)
                .arg(QString::number(undefinedByte_, 16).toUpper()));
    // No byte was undefined, so Windows-1254 can read every one.
    return QStringLiteral("Windows-1254");
}

TextDecoder::TextDecoder(const QString& encoding) {
    // Any other name, including "UTF-8", gets the UTF-8 decoder.
    if (encoding == QLatin1String("Windows-1254"))
        cp1254_ = true;
    else
        dec_ = QStringDecoder(encoding == QLatin1String("UTF-16LE")   ? QStringDecoder::Utf16LE
                              : encoding == QLatin1String("UTF-16BE") ? QStringDecoder::Utf16BE
                                                                      : QStringDecoder::Utf8);
}

QString TextDecoder::decode(const QByteArray& bytes) {
    QString text;
    // One character for each byte, with no state, so the pieces can be split anywhere.
    if (cp1254_) {
        text.resize(bytes.size());
        QChar* out = text.data();
        for (qsizetype i = 0; i < bytes.size(); ++i)
            out[i] = QChar(cp1254(static_cast<unsigned char>(bytes[i])));
    } else {
        text = dec_.decode(bytes);
    }
    // Only the first piece that gives text is looked at, so a byte-order mark is removed at most
    // once and only at the start.
    if (skipMark_ && !text.isEmpty()) {
        if (text.front() == QChar(0xFEFF))
            text.remove(0, 1);
        skipMark_ = false;
    }
    return text;
}

// The whole text is sniffed and decoded at once; the UTF-8 verdict has already been checked byte
// by byte, so an error here is about the UTF-16 the mark announced.
QString decodeText(const QByteArray& bytes, QString* encoding) {
    EncodingSniffer sniff;
    sniff.feed(bytes);
    const QString name = sniff.finish();
    TextDecoder dec(name);
    const QString text = dec.decode(bytes);
    if (dec.hasError())
        throw data::ConversionError(
            QString::fromUtf8("Dosya %1 olarak başlıyor ama geçerli %1 değil.").arg(name));
    if (encoding)
        *encoding = name;
    return text;
}

// ---- CSV ----

namespace {

// The header line decides: semicolons are what Turkish spreadsheet programs write, tabs what
// a copy from a spreadsheet gives.
QChar separatorOf(const QString& head) {
    // Only the first line is counted, and only outside quotes. Ties go to the comma:
    // "Ad;Soyad,Tel" has one of each and gives ','. A tab must outnumber both to win.
    bool inQuote = false;
    int commas = 0, semis = 0, tabs = 0;
    for (QChar c : head) {
        if (c == QLatin1Char('\n'))
            break;
        if (c == QLatin1Char('"'))
            inQuote = !inQuote;
        if (inQuote)
            continue;
        if (c == QLatin1Char(','))
            ++commas;
        else if (c == QLatin1Char(';'))
            ++semis;
        else if (c == QLatin1Char('\t'))
            ++tabs;
    }
    if (tabs > commas && tabs > semis)
        return QLatin1Char('\t');
    return semis > commas ? QLatin1Char(';') : QLatin1Char(',');
}

}  // namespace

// Until the first line break arrives the text is only buffered, and the header is held to
// kMaxHeaderChars. Once the break comes, the separator is chosen and the buffered text is parsed.
void CsvStream::feed(QStringView text) {
    if (!started_) {
        // only the new text is searched for the line's end, so a long line costs its length
        const qsizetype end = text.indexOf(QLatin1Char('\n'));
        if (head_.size() + (end < 0 ? text.size() : end) > kMaxHeaderChars)
            throw data::ConversionError(
                QString::fromUtf8("1. satır (başlık) %1 karakterden uzun; bu bir kişi listesinin "
                                  "başlığı değil.")
                    .arg(kMaxHeaderChars));
        head_ += text;
        if (end < 0)
            return;
        started_ = true;
        if (head_.startsWith(QChar(0xFEFF)))
            head_.remove(0, 1);
        sep_ = separatorOf(head_);
        // The move leaves head_ in an unspecified state, so it is cleared to keep it empty.
        const QString h = std::move(head_);
        head_.clear();
        consume(h);
        return;
    }
    consume(text);
}

void CsvStream::consume(QStringView text) {
    const QChar* p = text.data();
    const QChar* const end = p + text.size();
    const QChar quote = QLatin1Char('"'), cr = QLatin1Char('\r'), lf = QLatin1Char('\n');
    while (p < end) {
        // a run of ordinary characters goes into the value at once; the characters that
        // matter, and the one after a closing quote or a CR, go one by one
        if (!quoteEnded_ && !afterCr_) {
            const QChar* q = p;
            // Inside quotes a separator is part of the value, but CR and LF still go to take() so
            // line breaks become CR LF and lines are counted.
            if (inQuote_)
                while (q < end && *q != quote && *q != cr && *q != lf) ++q;
            else
                while (q < end && *q != sep_ && *q != quote && *q != cr && *q != lf) ++q;
            if (q > p) {
                field_.append(p, q - p);
                p = q;
                continue;
            }
        }
        take(*p++);
    }
}

// A text with no line break is all header, so it is parsed here. A last record with no line break
// after it is still given to the sink.
void CsvStream::finish() {
    if (!started_) {
        started_ = true;
        if (head_.startsWith(QChar(0xFEFF)))
            head_.remove(0, 1);
        sep_ = separatorOf(head_);
        consume(head_);
        head_.clear();
    }
    if (inQuote_)
        throw data::ConversionError(
            QString::fromUtf8("%1. satırda açılan tırnak kapanmamış.").arg(quoteLine_));
    if (!field_.isEmpty() || !rec_.fields.isEmpty())
        endRecord();
}

// The copy gives the value a buffer of its own size, and resize(0) keeps field_'s room for the
// next value.
void CsvStream::endField() {
    // the value gets a buffer of its own size; field_ keeps its room for the next one
    rec_.fields.push_back(QString(field_.constData(), field_.size()));
    field_.resize(0);
    quotedField_ = false;
    quoteEnded_ = false;
}

// A record whose fields are all blanks is dropped, but its line still counts. The next record
// reserves as many fields as this one had.
void CsvStream::endRecord() {
    endField();
    bool blank = true;
    for (const QString& f : rec_.fields)
        if (!f.trimmed().isEmpty()) {
            blank = false;
            break;
        }
    const qsizetype width = rec_.fields.size();
    if (!blank)
        sink_(std::move(rec_));
    rec_ = CsvRecord();
    rec_.fields.reserve(width);
}

// A quote straight after a closing quote stands for one quote and reopens the value: "a""b" gives
// a"b. Any other character after a closing quote is handled as unquoted text, so "ab"c gives abc.
void CsvStream::take(QChar c) {
    const bool afterCr = afterCr_;
    afterCr_ = false;
    if (quoteEnded_) {
        quoteEnded_ = false;
        if (c == QLatin1Char('"')) {  // a doubled quote stands for one, inside the value
            field_ += c;
            inQuote_ = true;
            return;
        }
    }
    if (inQuote_) {
        if (c == QLatin1Char('"')) {
            inQuote_ = false;
            quoteEnded_ = true;
        } else if (c == QLatin1Char('\r')) {
            // a line break inside a value is kept as the card's own CR LF
            field_ += QStringLiteral("\r\n");
            ++line_;
            afterCr_ = true;
        } else if (c == QLatin1Char('\n')) {
            if (!afterCr) {
                field_ += QStringLiteral("\r\n");
                ++line_;
            }
        } else {
            field_ += c;
        }
        return;
    }
    // A quote opens a value only when nothing but blanks came before it, and those blanks are
    // dropped: a space followed by "x" gives x.
    if (c == QLatin1Char('"') && !quotedField_ && field_.trimmed().isEmpty()) {
        field_.clear();
        inQuote_ = true;
        quotedField_ = true;
        quoteLine_ = line_;
    } else if (c == sep_) {
        endField();
    } else if (c == QLatin1Char('\r')) {
        // CR LF or a lone CR end the record alike
        endRecord();
        // rec_.line is the line the next record starts on; breaks inside quoted values raise line_
        // but not the line of the record they are in.
        rec_.line = ++line_;
        afterCr_ = true;
    } else if (c == QLatin1Char('\n')) {
        if (afterCr)
            return;
        endRecord();
        rec_.line = ++line_;
    } else {
        field_ += c;
    }
}

namespace {
const int kBatchRecords = 256;  ///< records handed over at a time
}  // namespace

CsvFileReader::CsvFileReader(const QString& path, const QString& encoding)
    : path_(path), encoding_(encoding) {
    thread_ = std::thread([this] { run(); });
}

// Stopping the queue first lets a push that is blocked in the thread return, so the join can
// finish.
CsvFileReader::~CsvFileReader() {
    queue_.stop();
    thread_.join();
}

// position is the count of bytes read so far and goes with each batch. Any data::Error or
// std::exception is turned into the message the queue is closed with.
void CsvFileReader::run() {
    QString failure;
    std::vector<CsvRecord> batch;
    batch.reserve(kBatchRecords);
    qint64 position = 0;
    try {
        QFile file(path_);
        if (!file.open(QIODevice::ReadOnly))
            throw data::Error(data::Error::Code::Store,
                              QString::fromUtf8("%1 okunamadı: %2").arg(path_, file.errorString()));
        TextDecoder dec(encoding_);
        bool stopped = false;
        CsvStream stream([&](CsvRecord&& r) {
            batch.push_back(std::move(r));
            if (batch.size() >= size_t(kBatchRecords)) {
                // A push that gives false means the reader's consumer has stopped; the loop checks
                // this before the next piece.
                stopped = stopped || !queue_.push(std::move(batch), position);
                batch.clear();
                batch.reserve(kBatchRecords);
            }
        });
        while (!file.atEnd()) {
            if (stopped || queue_.stopped())
                return;
            // The decoder keeps its state from one piece to the next, so a character split between
            // two pieces is still read whole.
            const QByteArray piece = file.read(kReadPieceBytes);
            if (piece.isEmpty() && file.error() != QFileDevice::NoError)
                throw data::Error(data::Error::Code::Store,
                                  QString::fromUtf8("%1 okunamadı: %2").arg(path_, file.errorString()));
            position += piece.size();
            stream.feed(dec.decode(piece));
            if (dec.hasError())
                throw data::Error(data::Error::Code::Conversion,
                                  QString::fromUtf8("%1: dosya %2 olarak başlıyor ama geçerli %2 değil.")
                                      .arg(path_, encoding_));
        }
        stream.finish();
        // The last batch, which may hold fewer than kBatchRecords records, goes out after finish()
        // has flushed the final record.
        if (!batch.empty())
            queue_.push(std::move(batch), position);
    } catch (const data::Error& e) {
        failure = e.message();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8("%1 okunamadı: %2").arg(path_, QString::fromUtf8(e.what()));
    }
    queue_.close(failure);
}

// The whole text goes in as one piece; finish() gives the last record and throws for a quote left
// open.
QVector<CsvRecord> parseCsv(const QString& text) {
    QVector<CsvRecord> out;
    CsvStream s([&](CsvRecord&& r) { out.push_back(std::move(r)); });
    s.feed(text);
    s.finish();
    return out;
}

}  // namespace interchange
