#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

namespace interchange {

/// The character of a Windows-1254 byte; 0 for the five bytes that code page leaves undefined.
char16_t cp1254(unsigned char b);

/// Bytes in a named character set: UTF-8, Windows-1254 (also "cp1254"), ISO-8859-9 (also
/// "latin5"), ISO-8859-1, US-ASCII; names are matched without regard to case. An empty or
/// unknown name reads valid UTF-8 as UTF-8 and anything else as Windows-1254. *ok is false
/// when a byte cannot be read (it is then left out, never replaced by another character).
QString decodeCharset(const QByteArray& bytes, const QString& name, bool* ok = nullptr);

/// Whether the readers of texts (this one and the vCard reader) take their quick ways for the
/// plain cases (ASCII names and parameters, plain UTF-8); false sends everything the general
/// way, for a test that holds the two to the same result.
extern std::atomic<bool> quickReading;

/// True when the bytes are valid UTF-8.
bool isUtf8(const QByteArray& bytes);

}  // namespace interchange
