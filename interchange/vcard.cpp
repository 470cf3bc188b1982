#include "interchange/vcard.h"

#include "interchange/charset.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace interchange {

QList<VProperty> VCard::all(const char* name) const {
    QList<VProperty> out;
    for (const VProperty& p : properties)
        if (p.name == QLatin1String(name))
            out << p;
    return out;
}

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

QByteArray decodeQuotedPrintable(const QByteArray& in) {
    QByteArray out;
    out.reserve(in.size());
    for (int i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '=' && i + 2 < in.size()) {
            const int h = hexValue(in[i + 1]), l = hexValue(in[i + 2]);
            if (h >= 0 && l >= 0) {
                out.append(char(h * 16 + l));
                i += 2;
                continue;
            }
        }
        if (c == '=' && i == in.size() - 1)
            break;  // a soft line break left at the end
        out.append(c);
    }
    return out;
}

// Splits at unescaped ";" and unescapes each component. A component without escapes is
// taken whole from the value, the others run by run.
QStringList splitComponents(const QString& v, bool structured) {
    // most values have nothing to unescape and one part
    if (!v.contains(QLatin1Char('\\')) && !(structured && v.contains(QLatin1Char(';'))))
        return QStringList{v};
    const QChar* d = v.constData();
    const qsizetype n = v.size();
    QStringList parts;
    if (structured)
        parts.reserve(v.count(QLatin1Char(';')) + 1);
    QString cur;
    qsizetype run = 0;  // where the text not yet added to cur begins
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = d[i];
        if (c == QLatin1Char('\\') && i + 1 < n) {
            cur.append(d + run, i - run);
            const QChar e = d[i + 1];
            if (e == QLatin1Char('n') || e == QLatin1Char('N'))
                cur += QLatin1String("\r\n");  // the card's own line break
            else
                cur += e;  // \, \; \\ and any other escaped character stand for themselves
            ++i;
            run = i + 1;
        } else if (c == QLatin1Char(';') && structured) {
            if (cur.isEmpty()) {
                parts << QString(d + run, i - run);
            } else {
                cur.append(d + run, i - run);
                parts << cur;
                cur.clear();
            }
            run = i + 1;
        }
    }
    if (cur.isEmpty()) {
        parts << QString(d + run, n - run);
    } else {
        cur.append(d + run, n - run);
        parts << cur;
    }
    return parts;
}

/// Whether a line's name and parameters say QUOTED-PRINTABLE, in any case.
bool mentionsQuotedPrintable(QByteArrayView head) {
    static const char word[] = "QUOTED-PRINTABLE";
    const qsizetype n = sizeof word - 1;
    for (qsizetype i = 0; i + n <= head.size(); ++i)
        if ((head[i] == 'Q' || head[i] == 'q') && qstrnicmp(head.data() + i, word, size_t(n)) == 0)
            return true;
    return false;
}

// Whether a name or parameter is plain ASCII, as nearly every one is: its case is then changed
// without QString's case tables. False for everything when the quick ways are off.
bool isAscii(QByteArrayView v) {
    if (!quickReading.load(std::memory_order_relaxed))
        return false;
    for (char c : v)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// ASCII in upper or lower case
QString asciiCased(QByteArrayView v, bool upper) {
    QString out(v.size(), Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    for (char c : v) {
        if (upper && c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        else if (!upper && c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        *d++ = char16_t(c);
    }
    return out;
}

// The names and types nearly every card has, made once: a card's own are shared with these
QString knownWord(QByteArrayView v, bool upper) {
    static const char* const words[] = {
        "N",         "FN",   "ORG",  "TITLE", "ROLE",  "ADR",      "TEL",        "EMAIL",    "URL",
        "BDAY",      "NOTE", "UID",  "REV",   "KIND",  "PRODID",   "VERSION",    "NICKNAME", "CATEGORIES",
        "X-ABLABEL", "WORK", "HOME", "CELL",  "VOICE", "FAX",      "INTERNET",   "PREF",     "X-TIZGEN-DENETIM"};
    struct Word {
        QByteArrayView ascii;
        QString upper, lower;
    };
    // by their length: a name is held against the few of its own length only
    static const std::vector<std::vector<Word>> bySize = [] {
        std::vector<std::vector<Word>> out;
        for (const char* w : words) {
            const QByteArrayView a(w);
            if (size_t(a.size()) >= out.size())
                out.resize(size_t(a.size()) + 1);
            out[size_t(a.size())].push_back({a, QString::fromLatin1(a), QString::fromLatin1(a).toLower()});
        }
        return out;
    }();
    if (size_t(v.size()) >= bySize.size())
        return QString();
    for (const Word& w : bySize[size_t(v.size())]) {
        qsizetype i = 0;
        while (i < v.size() && (v[i] >= 'a' && v[i] <= 'z' ? char(v[i] - 'a' + 'A') : v[i]) == w.ascii[i]) ++i;
        if (i == v.size())
            return upper ? w.upper : w.lower;
    }
    return QString();
}

// A name read as Latin-1, in upper case
QString upperLatin1(QByteArrayView v) {
    if (!isAscii(v))
        return QString::fromLatin1(v).toUpper();
    const QString known = knownWord(v, true);
    return known.isNull() ? asciiCased(v, true) : known;
}

QString lowerAscii(QByteArrayView v) {
    const QString known = knownWord(v, false);
    return known.isNull() ? asciiCased(v, false) : known;
}

// A parameter's value is read as bytes while it is ASCII, else as the text its UTF-8 gives:
// the two kinds of views below do the same with each.
QString text(QByteArrayView ascii) {
    return QString::fromLatin1(ascii);
}
QString text(QStringView v) {
    return v.toString();
}
QString lower(QByteArrayView ascii) {
    return lowerAscii(ascii);
}
QString lower(QStringView v) {
    return v.toString().toLower();
}
// Whether bytes are a word (upper case ASCII) in any case
bool is(QByteArrayView v, const char* word) {
    const size_t n = std::strlen(word);
    return size_t(v.size()) == n && qstrnicmp(v.data(), word, n) == 0;
}
bool upperIs(QByteArrayView ascii, const char* word) {
    return is(ascii, word);
}
bool upperIs(QStringView v, const char* word) {
    return v.toString().toUpper() == QLatin1String(word);
}

char16_t at(QByteArrayView ascii, qsizetype i) {
    return char16_t(ascii[i]);
}
char16_t at(QStringView v, qsizetype i) {
    return v[i].unicode();
}

/// What a parameter with a value says.
template <class View>
void readParameter(VProperty& p, bool& qp, QByteArrayView key, View val) {
    if (val.size() >= 2 && at(val, 0) == u'"' && at(val, val.size() - 1) == u'"')
        val = val.sliced(1, val.size() - 2);
    if (is(key, "TYPE")) {
        qsizetype from = 0;
        for (qsizetype i = 0; i <= val.size(); ++i) {
            if (i < val.size() && at(val, i) != u',')
                continue;
            if (i > from)
                p.types << lower(val.sliced(from, i - from).trimmed());
            from = i + 1;
        }
    } else if (is(key, "PREF")) {
        const View v = val.trimmed();
        p.pref = v.size() == 1 && at(v, 0) == u'1';
    } else if (is(key, "CHARSET")) {
        p.charset = text(val);
    } else if (is(key, "ENCODING")) {
        qp = qp || upperIs(val, "QUOTED-PRINTABLE");
    }
}

}  // namespace

QString composed(const QString& s) {
    for (QChar c : s)
        if (c.unicode() >= 0x300)
            return s.normalized(QString::NormalizationForm_C);
    return s;
}

void VCardReader::feed(const QByteArray& bytes) {
    if (!started_) {
        // UTF-16 is known by its byte-order mark, or by the zero bytes of "BEGIN"
        const QByteArray head = buffer_ + bytes;
        if (head.size() < 4 && !bytes.isEmpty()) {
            buffer_ = head;
            return;
        }
        started_ = true;
        std::optional<QStringConverter::Encoding> e;
        if (head.startsWith("\xFF\xFE") || (head.size() > 1 && head[0] != 0 && head[1] == 0))
            e = QStringConverter::Utf16LE;
        else if (head.startsWith("\xFE\xFF") || (head.size() > 1 && head[0] == 0 && head[1] != 0))
            e = QStringConverter::Utf16BE;
        if (e)
            utf16_ = std::make_unique<QStringDecoder>(*e);
        buffer_.clear();
        if (utf16_)
            buffer_ += utf16_->decode(head).operator QString().toUtf8();
        else
            buffer_ = head;
    } else if (utf16_) {
        buffer_ += utf16_->decode(bytes).operator QString().toUtf8();
    } else {
        buffer_ += bytes;
    }
    splitLines(false);
}

void VCardReader::splitLines(bool atEnd) {
    qsizetype start = 0;
    for (;;) {
        qsizetype nl = buffer_.indexOf(crOnly_ ? '\r' : '\n', start);
        if (!crOnly_ && nl < 0) {
            // a file whose lines end in CR alone: known by a CR followed by something else
            const qsizetype cr = buffer_.indexOf('\r', start);
            if (cr >= 0 && cr + 1 < buffer_.size() && buffer_[cr + 1] != '\n') {
                crOnly_ = true;
                nl = cr;
            }
        }
        if (nl < 0)
            break;
        QByteArrayView line(buffer_.constData() + start, nl - start);
        if (line.endsWith('\r'))
            line.chop(1);
        physicalLine(line);
        start = nl + 1;
    }
    buffer_.remove(0, start);
    (void)atEnd;
}

void VCardReader::finish() {
    started_ = true;  // fewer than four bytes in all: no card anyway
    splitLines(true);
    if (!buffer_.isEmpty()) {
        QByteArray line = buffer_;
        buffer_.clear();
        if (line.endsWith('\r'))
            line.chop(1);
        physicalLine(line);
    }
    if (!pending_.isEmpty())
        logicalLine(pending_, pendingLine_);
    pending_.clear();
    if (inCard_) {
        // the last card of a file cut short comes in with what it has
        problems_.push_back({card_.line, QString::fromUtf8("kart END:VCARD ile kapanmıyor; "
                                                           "okunan bilgileriyle eklendi."),
                             true});
        cards_ << std::move(card_);
        inCard_ = false;
    }
}

void VCardReader::physicalLine(QByteArrayView line) {
    ++lineNo_;
    if (lineNo_ == 1 && line.startsWith("\xEF\xBB\xBF"))
        line = line.sliced(3);  // the byte-order mark some programs write before UTF-8
    // a quoted-printable value ending in "=" goes on on the next line (a soft line break);
    // a blank at the start of that line belongs to the text
    if (pendingQp_ && pending_.endsWith('=')) {
        pending_.chop(1);
        pending_ += line;
        return;
    }
    // a line that begins with a blank or a tab continues the one before (folding)
    if (!pending_.isEmpty() && !line.isEmpty() && (line[0] == ' ' || line[0] == '\t')) {
        pending_ += line.sliced(1);
        return;
    }
    if (!pending_.isEmpty())
        logicalLine(pending_, pendingLine_);
    // the line's room is kept for the next one
    pending_.truncate(0);
    pending_ += line;
    pendingLine_ = lineNo_;
    const qsizetype colon = line.indexOf(':');
    pendingQp_ = colon > 0 && mentionsQuotedPrintable(line.first(colon));
}

void VCardReader::logicalLine(const QByteArray& line, int lineNo) {
    if (QByteArrayView(line).trimmed().isEmpty())
        return;
    const qsizetype colon = [&] {
        bool quoted = false;
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (line[i] == '"')
                quoted = !quoted;
            else if (line[i] == ':' && !quoted)
                return i;
        }
        return qsizetype(-1);
    }();
    // the name and parameters are looked at where they are, without copies of them
    const QByteArrayView head = colon < 0 ? QByteArrayView(line) : QByteArrayView(line).first(colon);
    // the name alone, compared in any case
    const QByteArrayView name0 = head.trimmed();
    if (is(name0, "BEGIN") && is(QByteArrayView(line).sliced(colon + 1).trimmed(), "VCARD")) {
        if (inCard_)
            problems_.push_back({card_.line, QString::fromUtf8("kart END:VCARD ile kapanmıyor.")});
        inCard_ = true;
        card_ = VCard();
        card_.line = lineNo;
        card_.properties.reserve(std::max<qsizetype>(lastProperties_, 16));
        return;
    }
    if (!inCard_)
        return;  // text between cards is passed over
    if (is(name0, "END")) {
        inCard_ = false;
        lastProperties_ = card_.properties.size();
        cards_ << std::move(card_);
        return;
    }
    if (colon < 0) {
        // one part that cannot be read (an unindented photo line) costs that part only
        problems_.push_back({lineNo,
                             QString::fromUtf8("%1. satır okunamadı (\":\" yok); bu satır atlandı, "
                                               "kart eklendi.")
                                 .arg(lineNo),
                             true});
        return;
    }
    VProperty p;
    // the parts between the semicolons: the name, then the parameters
    qsizetype semi = head.indexOf(';');
    QByteArrayView name = (semi < 0 ? head : head.first(semi)).trimmed();
    const qsizetype dot = name.indexOf('.');
    if (dot >= 0) {
        p.group = QString::fromLatin1(name.first(dot));
        name = name.sliced(dot + 1);
    }
    p.name = upperLatin1(name);
    bool qp = false;
    while (semi >= 0) {
        const qsizetype start = semi + 1;
        semi = head.indexOf(';', start);
        const QByteArrayView param = head.sliced(start, (semi < 0 ? head.size() : semi) - start).trimmed();
        const qsizetype eq = param.indexOf('=');
        const QByteArrayView key = eq < 0 ? param : param.first(eq);
        if (eq < 0) {
            // 2.1 writes bare parameters: TEL;WORK;VOICE or ADR;QUOTED-PRINTABLE
            if (is(key, "QUOTED-PRINTABLE"))
                qp = true;
            else
                p.types << (isAscii(key) ? lowerAscii(key) : QString::fromLatin1(key).toUpper().toLower());
        } else if (const QByteArrayView val = param.sliced(eq + 1); isAscii(val)) {
            readParameter(p, qp, key, val);
        } else {
            const QString v = QString::fromUtf8(val);
            readParameter(p, qp, key, QStringView(v));
        }
    }
    // the value where it is in the line, which outlives its decoding
    QByteArray raw = QByteArray::fromRawData(line.constData() + colon + 1, line.size() - colon - 1);
    if (qp)
        raw = decodeQuotedPrintable(raw);
    bool ok = true;
    const QString text = decodeCharset(raw, p.charset, &ok);
    const bool structured = p.name == QLatin1String("N") || p.name == QLatin1String("ADR") ||
                            p.name == QLatin1String("ORG");
    p.components = splitComponents(composed(text), structured);
    p.raw = QByteArray(line.constData(), line.size());
    if (p.types.contains(QLatin1String("pref")))
        p.pref = true;
    if (p.name == QLatin1String("VERSION"))
        card_.version = p.value().trimmed();
    card_.properties.emplaceBack(std::move(p));
}

QList<VCard> VCardReader::takeCards() {
    QList<VCard> c;
    c.swap(cards_);
    return c;
}

QList<VCardProblem> VCardReader::takeProblems() {
    QList<VCardProblem> p;
    p.swap(problems_);
    return p;
}

QList<VCard> readVCards(const QByteArray& bytes, QList<VCardProblem>* problems) {
    VCardReader r;
    r.feed(bytes);
    r.finish();
    if (problems)
        *problems = r.takeProblems();
    return r.takeCards();
}

QString escapeValue(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('\\') || c == QLatin1Char(',') || c == QLatin1Char(';')) {
            out += QLatin1Char('\\');
            out += c;
        } else if (c == QLatin1Char('\r')) {
            if (i + 1 < s.size() && s[i + 1] == QLatin1Char('\n'))
                ++i;
            out += QStringLiteral("\\n");
        } else if (c == QLatin1Char('\n')) {
            out += QStringLiteral("\\n");
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

// The line's UTF-8 added to out folded at 75 octets, never inside a letter, with CRLF
void foldInto(QByteArray& out, const char* p, qsizetype size) {
    qsizetype pos = 0;
    int limit = 75;
    while (size - pos > limit) {
        qsizetype cut = pos + limit;
        // never split a UTF-8 sequence: step back over continuation bytes
        while (cut > pos && (static_cast<unsigned char>(p[cut]) & 0xC0) == 0x80) --cut;
        out.append(p + pos, cut - pos);
        out.append("\r\n ", 3);
        pos = cut;
        limit = 74;  // the leading blank counts
    }
    out.append(p + pos, size - pos);
    out.append("\r\n", 2);
}

}  // namespace

void appendFolded(QByteArray& out, const QString& line) {
    const qsizetype from = out.size();
    appendUtf8(out, line);
    endLine(out, from);
}

namespace {

// text as UTF-8 at the end of out, escaped as escapeValue escapes it where escape is set
template <bool escape>
void appendText(QByteArray& out, QStringView text) {
    const qsizetype n = text.size();
    const char16_t* p = text.utf16();
    // at most three octets for a letter, two for an escaped one
    const qsizetype at = out.size();
    out.resize(at + 3 * n);
    char* d = out.data() + at;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c < 0x80) {
            if (escape && (c == '\\' || c == ',' || c == ';')) {
                *d++ = '\\';
                *d++ = char(c);
            } else if (escape && (c == '\r' || c == '\n')) {
                if (c == '\r' && i + 1 < n && p[i + 1] == '\n')
                    ++i;
                *d++ = '\\';
                *d++ = 'n';
            } else {
                *d++ = char(c);
            }
        } else if (c < 0x800) {
            *d++ = char(0xC0 | (c >> 6));
            *d++ = char(0x80 | (c & 0x3F));
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // a letter outside the basic plane (or half of one): the rest as QString encodes it
            out.resize(d - out.constData());
            const QString rest = text.sliced(i).toString();
            out += (escape ? escapeValue(rest) : rest).toUtf8();
            return;
        } else {
            *d++ = char(0xE0 | (c >> 12));
            *d++ = char(0x80 | ((c >> 6) & 0x3F));
            *d++ = char(0x80 | (c & 0x3F));
        }
    }
    out.resize(d - out.constData());
}

}  // namespace

void appendEscaped(QByteArray& out, QStringView text) {
    appendText<true>(out, text);
}

void appendUtf8(QByteArray& out, QStringView text) {
    appendText<false>(out, text);
}

void endLine(QByteArray& out, qsizetype from) {
    const qsizetype n = out.size() - from;
    if (n <= 75) {
        // by hand: QByteArray's append costs more than the two octets
        out.resize(from + n + 2);
        char* d = out.data() + from + n;
        d[0] = '\r';
        d[1] = '\n';
        return;
    }
    // a long line, seldom: folded from a copy of it
    const QByteArray line(out.constData() + from, n);
    out.resize(from);
    foldInto(out, line.constData(), n);
}

QByteArray foldLine(const QString& line) {
    QByteArray out;
    appendFolded(out, line);
    return out;
}

}  // namespace interchange
