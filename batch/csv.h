#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace batch {

/// One record of a CSV text and the line it starts on (1-based).
struct CsvRecord {
    int line = 0;
    QStringList fields;
};

/// The text of a file's bytes: UTF-8 (with or without its byte-order mark) when they are valid
/// UTF-8, UTF-16 when they start with its byte-order mark, else Windows-1254, the code page
/// Turkish spreadsheet programs save in. *encoding gets the name of the one taken. Throws
/// data::ConversionError for bytes that are none of these (a NUL byte, or a byte that
/// Windows-1254 leaves undefined): such a file is refused, never read with replacement
/// characters.
QString decodeText(const QByteArray& bytes, QString* encoding = nullptr);

/// Splits CSV text (comma or semicolon separated, as the header line shows) into records.
/// Quoted values may hold separators, doubled quotes and line breaks; a record of only blanks
/// is skipped. Throws data::ConversionError for a quote that is never closed.
QVector<CsvRecord> parseCsv(const QString& text);

}  // namespace batch
