/*
 * Reads CSV text for import in three layers: EncodingSniffer looks at the raw bytes to choose
 * UTF-16, UTF-8 or Windows-1254, TextDecoder turns the bytes into text in that encoding, and
 * CsvStream splits the text into records as it arrives, handing each non-blank record to a sink.
 * CsvFileReader does the reading, decoding and splitting on its own thread and passes records to
 * the consumer in batches through a short queue guarded by one mutex and condition variable.
 * decodeText and parseCsv do the same work on data already in memory.
 */
#include "batch/csv.h"

#include "data/errors.h"
#include "interchange/charset.h"

#include <QFile>

namespace batch {

// ---- encoding ----

void EncodingSniffer::feed(const QByteArray& bytes) {
    // Only the first two bytes of the stream are kept, for the byte-order-mark test in finish,
    // whatever the size of each piece fed.
    if (head_.size() < 2)
        head_ += bytes.left(2 - head_.size());
    // The decoder keeps its state between pieces, so a letter split across two pieces is not an
    // error, and its error flag covers the whole stream.
    const QString ignored = utf8_.decode(bytes);  // only its error state is wanted (decode is lazy)
    Q_UNUSED(ignored);
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // Positions count from 0 across all pieces, and finish reports them 1-based, so a NUL as
        // the tenth byte is reported as "10.".
        if (b == 0 && nulAt_ < 0)
            nulAt_ = pos_;
        // Only the first byte that cp1254 maps to 0 is kept; byte 0 itself is left to the NUL
        // test.
        if (undefinedAt_ < 0 && b && interchange::cp1254(b) == 0) {
            undefinedAt_ = pos_;
            undefinedByte_ = b;
        }
        // ç ö ü Ç Ö Ü (C3 ..), ğ ı Ğ İ (C4 ..), ş Ş (C5 ..) as UTF-8 writes them
        if ((prev_ == 0xC3 && (b == 0xA7 || b == 0xB6 || b == 0xBC || b == 0x87 || b == 0x96 || b == 0x9C)) ||
            (prev_ == 0xC4 && (b == 0x9F || b == 0xB1 || b == 0x9E || b == 0xB0)) ||
            (prev_ == 0xC5 && (b == 0x9F || b == 0x9E)))
            utf8Letter_ = true;
        prev_ = b;
        ++pos_;
    }
    // Four bytes hold a UTF-8 lead byte and up to three continuation bytes, all that
    // unfinishedUtf8 needs at the end of the file.
    tail_ = (tail_ + bytes).right(4);
}

bool EncodingSniffer::unfinishedUtf8() const {
    // the last lead byte and the continuation bytes after it: too few is an unfinished letter
    for (qsizetype i = tail_.size() - 1, after = 0; i >= 0; --i, ++after) {
        const auto b = static_cast<unsigned char>(tail_[i]);
        if ((b & 0xC0) == 0x80)
            continue;
        // For example, a tail ending E2 82 reaches the lead byte E2 with after = 1, while E2 needs
        // 2, so the last letter is unfinished.
        const int need = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        return after < need;
    }
    // An empty tail, or one of continuation bytes only, is not called unfinished here.
    return false;
}

QString EncodingSniffer::finish() {
    // A UTF-16 mark is tested before the NUL test, since UTF-16 text is full of zero bytes.
    if (head_.startsWith("\xFF\xFE"))
        return QStringLiteral("UTF-16LE");
    if (head_.startsWith("\xFE\xFF"))
        return QStringLiteral("UTF-16BE");
    if (nulAt_ >= 0)
        throw data::ConversionError(
            QString::fromUtf8("Dosya metin değil: %1. baytta boş (0) karakter var.").arg(nulAt_ + 1));
    // Valid UTF-8 whose last letter is cut off at the end of the file is not taken as UTF-8.
    if (!utf8_.hasError() && !unfinishedUtf8())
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
    // Reached only when there is no NUL, no UTF-8 Turkish letter among non-UTF-8 bytes, and no
    // byte that Windows-1254 leaves undefined.
    return QStringLiteral("Windows-1254");
}

TextDecoder::TextDecoder(const QString& encoding) {
    // Windows-1254 goes through interchange::cp1254 one byte at a time; any name other than the
    // two UTF-16 ones falls to UTF-8.
    if (encoding == QLatin1String("Windows-1254"))
        cp1254_ = true;
    else
        dec_ = QStringDecoder(encoding == QLatin1String("UTF-16LE")   ? QStringDecoder::Utf16LE
                              : encoding == QLatin1String("UTF-16BE") ? QStringDecoder::Utf16BE
                                                                      : QStringDecoder::Utf8);
}

QString TextDecoder::decode(const QByteArray& bytes) {
    QString text;
    if (cp1254_) {
        // Each byte gives exactly one character, so the text is sized once and filled in place.
        text.resize(bytes.size());
        QChar* out = text.data();
        for (qsizetype i = 0; i < bytes.size(); ++i)
            out[i] = QChar(interchange::cp1254(static_cast<unsigned char>(bytes[i])));
    } else {
        text = dec_.decode(bytes);
    }
    // Only the first non-empty piece is checked for a leading U+FEFF; after that skipMark_ is
    // cleared, so a later U+FEFF stays in the text.
    if (skipMark_ && !text.isEmpty()) {
        if (text.front() == QChar(0xFEFF))
            text.remove(0, 1);
        skipMark_ = false;
    }
    return text;
}

QString decodeText(const QByteArray& bytes, QString* encoding) {
    EncodingSniffer sniff;
    // The whole buffer is sniffed before anything is decoded, so the choice rests on every byte.
    sniff.feed(bytes);
    const QString name = sniff.finish();
    TextDecoder dec(name);
    const QString text = dec.decode(bytes);
    // The sniffer picks UTF-16 from the mark alone, so its bytes are only checked here.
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
    bool inQuote = false;
    int commas = 0, semis = 0, tabs = 0;
    // Counting stops at the first LF and skips quoted text, so the header "Ad, Soyad";Tel counts
    // one semicolon and no comma.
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
    // Tabs must beat both others outright; when commas and semicolons tie, as with neither in a
    // one-column header, the comma wins.
    if (tabs > commas && tabs > semis)
        return QLatin1Char('\t');
    return semis > commas ? QLatin1Char(';') : QLatin1Char(',');
}

}  // namespace

void CsvStream::feed(QStringView text) {
    // The separator is known only once the whole header line is held, so text is buffered until
    // the first LF and then parsed from its start.
    if (!started_) {
        head_ += text;
        if (!head_.contains(QLatin1Char('\n')))
            return;
        started_ = true;
        // Text given straight to the stream, as parseCsv gives it, may still start with U+FEFF.
        if (head_.startsWith(QChar(0xFEFF)))
            head_.remove(0, 1);
        sep_ = separatorOf(head_);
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
            // Outside quotes a run also stops at the separator; inside quotes the separator is an
            // ordinary character.
            const QChar* q = p;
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
        // take gets each special character one at a time, as well as the character right after a
        // closing quote or a CR, whose meaning depends on the one before it.
        take(*p++);
    }
}

void CsvStream::finish() {
    // Text that never held an LF, such as a lone header line with no line end, is parsed here as a
    // single record.
    if (!started_) {
        started_ = true;
        if (head_.startsWith(QChar(0xFEFF)))
            head_.remove(0, 1);
        sep_ = separatorOf(head_);
        consume(head_);
        head_.clear();
    }
    // quoteLine_ is the line where the unclosed quote opened, which can be many lines before the
    // end.
    if (inQuote_)
        throw data::ConversionError(
            QString::fromUtf8("%1. satırda açılan tırnak kapanmamış.").arg(quoteLine_));
    // A last line with no line end still makes a record; after a final line end both are empty and
    // nothing is added.
    if (!field_.isEmpty() || !rec_.fields.isEmpty())
        endRecord();
}

void CsvStream::endField() {
    // the value gets a buffer of its own size; field_ keeps its room for the next one
    rec_.fields.push_back(QString(field_.constData(), field_.size()));
    field_.resize(0);
    quotedField_ = false;
    quoteEnded_ = false;
}

void CsvStream::endRecord() {
    endField();
    // A record whose fields are all empty or whitespace, such as ";;" or a blank line, is dropped,
    // while the line count has still moved on.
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
    // Room for as many fields as the last record had, so records of the same width do not grow
    // their list one field at a time.
    rec_.fields.reserve(width);
}

void CsvStream::take(QChar c) {
    // afterCr is read and cleared first, so only the character straight after a CR can be an LF
    // that belongs to it.
    const bool afterCr = afterCr_;
    afterCr_ = false;
    if (quoteEnded_) {
        quoteEnded_ = false;
        if (c == QLatin1Char('"')) {  // a doubled quote stands for one, inside the value
            field_ += c;
            // Going back into the quote keeps the value open: "a""b" gives a"b.
            inQuote_ = true;
            return;
        }
    }
    if (inQuote_) {
        if (c == QLatin1Char('"')) {
            // A closing quote is only final once the next character shows it is not the first half
            // of a doubled quote.
            inQuote_ = false;
            quoteEnded_ = true;
        } else if (c == QLatin1Char('\r')) {
            // a line break inside a value is kept as the card's own CR LF
            field_ += QStringLiteral("\r\n");
            ++line_;
            afterCr_ = true;
        } else if (c == QLatin1Char('\n')) {
            // After a CR the line break is already written, so only a lone LF adds one, also as CR
            // LF.
            if (!afterCr) {
                field_ += QStringLiteral("\r\n");
                ++line_;
            }
        } else {
            field_ += c;
        }
        return;
    }
    // A quote opens a quoted value only as the first non-blank character of a field, and the
    // blanks before it are dropped; a quote later in an unquoted value, as in 5"x, stays literal.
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
        // line_ counts every line break, including those inside quoted values, so rec_.line is the
        // line on which the next record starts.
        rec_.line = ++line_;
        afterCr_ = true;
    } else if (c == QLatin1Char('\n')) {
        // This is the LF of a CR LF: the record was already ended at the CR.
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
// With at most four full batches waiting, a slow consumer holds the reader to about 4 × 256 queued
// records plus the batch being filled.
const size_t kBatchesWaiting = 4;
const qint64 kReadBytes = 1 << 16;
}  // namespace

CsvFileReader::CsvFileReader(const QString& path, const QString& encoding)
    : path_(path), encoding_(encoding) {
    // Starts in the constructor body, after path_ and encoding_ are set, since run reads both.
    thread_ = std::thread([this] { run(); });
}

CsvFileReader::~CsvFileReader() {
    {
        std::lock_guard<std::mutex> lock(m_);
        // Setting stop_ under the mutex and then notifying wakes a reader blocked in push; join
        // waits for run to return.
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void CsvFileReader::push(std::vector<CsvRecord>&& batch) {
    std::unique_lock<std::mutex> lock(m_);
    // Blocks while the queue is full; once stop_ is set the batch is dropped instead of queued.
    changed_.wait(lock, [this] { return stop_ || ready_.size() < kBatchesWaiting; });
    if (stop_)
        return;
    ready_.push_back(std::move(batch));
    lock.unlock();
    changed_.notify_all();
}

void CsvFileReader::run() {
    QString failure;
    std::vector<CsvRecord> batch;
    batch.reserve(kBatchRecords);
    // stop_ is checked before each read, so destroying the reader ends the thread within one
    // piece.
    auto stopped = [this] {
        std::lock_guard<std::mutex> lock(m_);
        return stop_;
    };
    try {
        QFile file(path_);
        if (!file.open(QIODevice::ReadOnly))
            throw data::Error(data::Error::Code::Store,
                              QString::fromUtf8("%1 okunamadı: %2").arg(path_, file.errorString()));
        TextDecoder dec(encoding_);
        CsvStream stream([&](CsvRecord&& r) {
            batch.push_back(std::move(r));
            if (batch.size() >= size_t(kBatchRecords)) {
                push(std::move(batch));
                batch.clear();
                batch.reserve(kBatchRecords);
            }
        });
        while (!file.atEnd()) {
            if (stopped())
                return;
            const QByteArray piece = file.read(kReadBytes);
            // An empty piece counts as an error only when the file reports one.
            if (piece.isEmpty() && file.error() != QFileDevice::NoError)
                throw data::Error(data::Error::Code::Store,
                                  QString::fromUtf8("%1 okunamadı: %2").arg(path_, file.errorString()));
            // The decoder keeps its state between pieces, so a multibyte letter split at a read
            // boundary still decodes whole.
            stream.feed(dec.decode(piece));
            if (dec.hasError())
                throw data::Error(data::Error::Code::Conversion,
                                  QString::fromUtf8("%1: dosya %2 olarak başlıyor ama geçerli %2 değil.")
                                      .arg(path_, encoding_));
        }
        // Hands on the last record and throws for an unclosed quote, which becomes failure_ below.
        stream.finish();
        if (!batch.empty())
            push(std::move(batch));
    } catch (const data::Error& e) {
        failure = e.message();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8("%1 okunamadı: %2").arg(path_, QString::fromUtf8(e.what()));
    }
    {
        std::lock_guard<std::mutex> lock(m_);
        // failure_ and done_ are set together after the last batch is queued, so next returns
        // every good batch before it reports the end.
        failure_ = failure;
        done_ = true;
    }
    changed_.notify_all();
}

bool CsvFileReader::next(std::vector<CsvRecord>& batch) {
    std::unique_lock<std::mutex> lock(m_);
    // Wakes for a batch or for the end; queued batches come out first unless a failure was
    // recorded.
    changed_.wait(lock, [this] { return !ready_.empty() || done_; });
    if (!failure_.isEmpty() || ready_.empty())
        return false;  // a failure adds nothing: the records still waiting are not wanted
    batch = std::move(ready_.front());
    ready_.pop_front();
    lock.unlock();
    // Wakes run if it is blocked in push on a full queue.
    changed_.notify_all();
    return true;
}

QString CsvFileReader::failure() const {
    std::lock_guard<std::mutex> lock(m_);
    return failure_;
}

QVector<CsvRecord> parseCsv(const QString& text) {
    QVector<CsvRecord> out;
    // The sink gets records in file order, with blank records already left out.
    CsvStream s([&](CsvRecord&& r) { out.push_back(std::move(r)); });
    s.feed(text);
    s.finish();
    return out;
}

}  // namespace batch
