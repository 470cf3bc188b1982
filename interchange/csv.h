#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <QVector>

#include "interchange/batchqueue.h"

#include <functional>
#include <thread>
#include <vector>

namespace interchange {

/// How much of a file is read at a time.
inline constexpr qint64 kReadPieceBytes = 1 << 16;

/// The longest header line read, in characters: the headers of the common contact exports
/// are some thousands long; a longer first line is refused before it is split or mapped.
inline constexpr int kMaxHeaderChars = 1 << 16;
/// The most columns a header may have (the common exports have under a hundred).
inline constexpr int kMaxHeaderColumns = 1000;

/// One record of a CSV text and the line it starts on (1-based).
struct CsvRecord {
    int line = 0;
    QStringList fields;
};

/// Decides the encoding of a file from its bytes, given piece by piece: UTF-16 when they start
/// with its byte-order mark, UTF-8 (with or without its mark) when they are valid UTF-8, else
/// Windows-1254, the code page Turkish spreadsheet programs save in. Bytes that are none of
/// these (a NUL byte, a byte that Windows-1254 leaves undefined, UTF-8 Turkish letters beside
/// bytes that are not UTF-8) are refused with a message.
class EncodingSniffer {
public:
    void feed(const QByteArray& bytes);
    /// The encoding's name ("UTF-8", "UTF-16LE", "UTF-16BE", "Windows-1254"); throws
    /// data::ConversionError for bytes that are none of them.
    QString finish();

private:
    void utf8Byte(unsigned char b);
    QByteArray head_;  ///< the first bytes, for the byte-order mark
    qint64 pos_ = 0;
    qint64 nulAt_ = -1;
    qint64 undefinedAt_ = -1;  ///< the first byte Windows-1254 cannot read
    unsigned char undefinedByte_ = 0;
    bool utf8Letter_ = false;  ///< a Turkish letter written in UTF-8 was seen
    unsigned char prev_ = 0;
    // UTF-8 as the bytes come: the continuation bytes still wanted and their allowed range
    int need_ = 0;
    unsigned char lo_ = 0x80, hi_ = 0xBF;
    bool utf8Bad_ = false;
};

/// Decodes bytes piece by piece in an encoding EncodingSniffer named.
class TextDecoder {
public:
    explicit TextDecoder(const QString& encoding);
    QString decode(const QByteArray& bytes);
    bool hasError() const { return dec_.isValid() && dec_.hasError(); }

private:
    bool cp1254_ = false;
    bool skipMark_ = true;
    QStringDecoder dec_;
};

/// The text of a file's bytes (see EncodingSniffer). *encoding gets the name of the one
/// taken. Throws data::ConversionError for bytes that are none of them: such a file is
/// refused, never read with replacement characters.
QString decodeText(const QByteArray& bytes, QString* encoding = nullptr);

/// Splits CSV text, given piece by piece, into records: comma, semicolon or tab separated, as
/// the header line shows. Quoted values may hold separators, doubled quotes and line breaks
/// (kept as CR LF); a record of only blanks is skipped.
class CsvStream {
public:
    using Sink = std::function<void(CsvRecord&&)>;
    explicit CsvStream(Sink sink) : sink_(std::move(sink)) {}
    /// Throws data::ConversionError for a header line longer than kMaxHeaderChars.
    void feed(QStringView text);
    /// Ends the text; throws data::ConversionError for a quote that is never closed.
    void finish();

private:
    void consume(QStringView text);
    void take(QChar c);
    void endField();
    void endRecord();
    Sink sink_;
    QString head_;  ///< the text until the header line is whole (it decides the separator)
    bool started_ = false;
    QChar sep_ = QLatin1Char(',');
    CsvRecord rec_{1, {}};
    QString field_;
    bool inQuote_ = false;
    bool quoteEnded_ = false;  ///< a quote closed the value, unless the next one doubles it
    bool quotedField_ = false;
    bool afterCr_ = false;
    int line_ = 1;
    int quoteLine_ = 0;
};

/// The records of a CSV file in an encoding EncodingSniffer named, read, decoded and split on
/// a thread of its own, so that the records after them are ready while the caller stores the
/// ones before. At most a few batches wait at a time: memory stays small whatever the file.
class CsvFileReader {
public:
    CsvFileReader(const QString& path, const QString& encoding);
    /// Stops the reading thread if it is still at work.
    ~CsvFileReader();
    CsvFileReader(const CsvFileReader&) = delete;
    CsvFileReader& operator=(const CsvFileReader&) = delete;
    /// The next records, in the file's order (waits for them); false when there are no more.
    /// position: how far into the file they were read, in bytes.
    bool next(std::vector<CsvRecord>& batch, qint64* position = nullptr) { return queue_.next(batch, position); }
    /// Why the reading ended early (a file that cannot be read, bytes that are not of the
    /// encoding, an unclosed quote); empty when the whole file was read. Read after next()
    /// gave false.
    QString failure() const { return queue_.failure(); }

private:
    void run();
    QString path_, encoding_;
    BatchQueue<CsvRecord> queue_;
    std::thread thread_;
};

/// The records of a whole CSV text.
QVector<CsvRecord> parseCsv(const QString& text);

}  // namespace interchange
