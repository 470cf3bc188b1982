#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

namespace search {

/// The 25 captions of the searchable fields, in the order of the check list: the card's 24
/// fields and its other values ("Diğer Bilgiler").
const QStringList& searchCaptions();
/// The field searched for each caption, by position ("Makam" searches Kariyer).
const QStringList& searchFields();

/// The search statement as its lines, with the values bound to its places.
struct SearchStatement {
    QStringList lines;
    QVariantList params;
    /// The fields searched, in the order of their lines.
    QStringList fields;
    bool isEmpty() const { return lines.isEmpty(); }
    /// The lines joined by line breaks.
    QString sql() const { return lines.join(QLatin1Char('\n')); }
};

/// The opening and closing lines of the statement.
QString searchOpeningLine();
QString searchClosingLine();
/// The line that searches one field for the text bound to ?1.
QString searchFieldLine(const QString& field);

/// The name searchFields() gives the card's other values, and the line that searches their
/// values and labels.
QString otherValuesField();
QString otherValuesLine();

/// Builds the statement for the ticked positions (ticks[i] for caption i) and the text: the
/// opening line, one field line per tick joined by " OR " lines, the closing line that leaves
/// out the reserved rows E, K and H (a card without a category is listed) and orders by name. The
/// text is bound as a value and matched literally by Turkish case rules ("%" and "_" are plain
/// characters). Empty when nothing is ticked.
SearchStatement searchStatement(const QVector<bool>& ticks, const QString& text);

/// The same search through the card search index: the scan statement, its cards narrowed to
/// the candidates (the statement part giving Kods for the searched text, ?1) before the literal
/// match decides (the card's fields in one call, then its other values), so the hits and their
/// order stay those of the scan. The scan as it is when query, the index query of the text, is
/// empty (a text too short for the index).
SearchStatement indexedSearch(const SearchStatement& scan, const QString& candidates,
                              const QString& query);

/// The window caption after a search with count hits.
QString searchStatusCaption(int count);

/// The labels a split number gets.
enum NumberKind { IsNumber = 0, FaxNumber = 1, EvNumber = 2 };

/// Splits a free-text telephone field into single numbers, each followed by its label, and
/// appends them to list: runs of blanks and the characters "(" to "9"; a run shorter than 7 or
/// longer than 19 characters (counted before trimming) is dropped; a trailing "/" is removed;
/// the label is that of a mobile prefix (053 TurkCell, 054 TelSim, 055 AVEA, 0512 Çağrı) or of
/// the field's kind (İş, Fax, Ev).
void AddNumbers(QStringList& list, const QString& text, int kind);

/// The extension written after the first "/" of a number (its leading digits), or empty.
QString extensionOf(const QString& number);

/// The number as the user reads it: before the first "/", trimmed, cut before the label.
QString bareNumber(const QString& number);

/// The modem dial string of a picked number: [hat "W"] number without the own area code
/// [",,," extension] [",!" transfer ",Z"].
QString dialString(const QString& number, const QString& yerelKod, const QString& hat,
                   const QString& extension, const QString& transfer);

/// The number as a tel: URI in international form (RFC 3966): labels and blanks removed, the
/// own area code added to a local number, a leading 0 turned into +90, 00 into +, the extension
/// after ";ext=". Empty when the number has no digits.
QString telUri(const QString& number, const QString& yerelKod, const QString& extension);

/// The serial device of modem port n (1 = the first serial port). pattern names the device,
/// with %1 standing for n - 1 ("/dev/ttyS%1", "/dev/ttyUSB%1"), or is one fixed device path.
QString modemDevice(int port, const QString& pattern = QString());
/// The device pattern in use: TIZGEN_MODEM_DEVICE from the environment, else "/dev/ttyS%1".
QString modemDevicePattern();

/// What a modem answer line means to the user, in Turkish; empty for a line that is not a
/// final answer (an echo, a blank line).
QString modemAnswerText(const QString& line);
/// True for a final answer that ends the call attempt with a failure.
bool modemAnswerFails(const QString& line);

}  // namespace search
