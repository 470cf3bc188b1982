#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringDecoder>

#include <memory>

namespace interchange {

/// One property of a vCard: "item1.TEL;TYPE=CELL:0532 111 22 33".
struct VProperty {
    QString group;      ///< "item1", or empty
    QString name;       ///< upper case: "TEL"
    QStringList types;  ///< lower case, from TYPE= and the bare parameters of 2.1: {"cell"}
    QString charset;    ///< the CHARSET= parameter, if any
    /// The value decoded (quoted-printable, character set) and split into its components at
    /// unescaped ";" (N and ADR have several), each component unescaped.
    QStringList components;
    QByteArray raw;     ///< the whole line's bytes as they were written (unfolded), to keep it verbatim
    bool pref = false;  ///< the preferred one of its kind (PREF=1, TYPE=pref, 2.1's PREF)
    QString value() const { return components.value(0); }
    bool hasType(const char* t) const { return types.contains(QLatin1String(t)); }
};

}  // namespace interchange

Q_DECLARE_TYPEINFO(interchange::VProperty, Q_RELOCATABLE_TYPE);

namespace interchange {

struct VCard {
    int line = 0;  ///< the line of its BEGIN:VCARD (1-based)
    QString version;
    QList<VProperty> properties;
    QList<VProperty> all(const char* name) const;
};

}  // namespace interchange

Q_DECLARE_TYPEINFO(interchange::VCard, Q_RELOCATABLE_TYPE);

namespace interchange {

struct VCardProblem {
    int line = 0;
    QString reason;
    bool cardKept = false;  ///< a warning: the card came in without the part that could not be read
};

/// Reads the vCards of a file's bytes, versions 2.1, 3.0 and 4.0, tolerantly: folded lines,
/// quoted-printable values with soft line breaks, CHARSET= parameters, escapes, groups; unknown
/// properties are kept for the caller. A line that cannot be read (a line without ":", as an
/// unindented photo line) is reported by its line and passed over, the card coming in without
/// it; a last card without END:VCARD comes in with a warning. UTF-16 files and files whose lines
/// end in CR alone are read; texts are normalised to NFC.
class VCardReader {
public:
    /// Feeds bytes (any amount; lines may be split across calls).
    void feed(const QByteArray& bytes);
    /// Ends the input.
    void finish();
    /// Takes the cards read so far.
    QList<VCard> takeCards();
    QList<VCardProblem> takeProblems();

private:
    void physicalLine(QByteArrayView line);
    void logicalLine(const QByteArray& line, int lineNo);
    void splitLines(bool atEnd);
    QByteArray buffer_;
    std::unique_ptr<QStringDecoder> utf16_;  ///< set when the file is UTF-16
    bool started_ = false;
    bool crOnly_ = false;  ///< lines end in CR alone
    QByteArray pending_;  ///< the logical line being assembled
    int pendingLine_ = 0;
    int lineNo_ = 0;
    bool pendingQp_ = false;
    bool inCard_ = false;
    qsizetype lastProperties_ = 0;  ///< how many properties the card before had: room for as many, at least 16
    VCard card_;
    QList<VCard> cards_;
    QList<VCardProblem> problems_;
};

/// Reads a whole file's bytes at once.
QList<VCard> readVCards(const QByteArray& bytes, QList<VCardProblem>* problems = nullptr);

/// NFC: a letter and its combining mark as one letter ("ş" typed as s + U+0327), as the reader
/// gives every text.
QString composed(const QString& s);

/// Escapes a text value (\\ , ; and line breaks).
QString escapeValue(const QString& s);
/// One property line, folded at 75 octets with CRLF line ends.
QByteArray foldLine(const QString& line);
/// foldLine's lines added to out.
void appendFolded(QByteArray& out, const QString& line);
/// escapeValue(text) added to out as UTF-8, for a line begun in out and ended by endLine.
void appendEscaped(QByteArray& out, QStringView text);
/// text added to out as UTF-8, as it is.
void appendUtf8(QByteArray& out, QStringView text);
/// Ends the line that begins at from in out, written there unfolded as UTF-8: folds it at 75
/// octets in place and adds CRLF, the bytes appendFolded gives for the same line.
void endLine(QByteArray& out, qsizetype from);

}  // namespace interchange
