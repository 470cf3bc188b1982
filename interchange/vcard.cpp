#include "interchange/vcard.h"

#include "interchange/charset.h"

#include <cstring>
#include <optional>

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

// Splits at unescaped ";" and unescapes each component.
QStringList splitComponents(const QString& v, bool structured) {
    // most values have nothing to unescape and one part
    if (!v.contains(QLatin1Char('\\')) && !(structured && v.contains(QLatin1Char(';'))))
        return QStringList{v};
    QStringList parts;
    QString cur;
    cur.reserve(v.size());
    for (int i = 0; i < v.size(); ++i) {
        const QChar c = v[i];
        if (c == QLatin1Char('\\') && i + 1 < v.size()) {
            const QChar n = v[i + 1];
            if (n == QLatin1Char('n') || n == QLatin1Char('N'))
                cur += QLatin1String("\r\n");  // the card's own line break
            else
                cur += n;  // \, \; \\ and any other escaped character stand for themselves
            ++i;
        } else if (c == QLatin1Char(';') && structured) {
            parts << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts << cur;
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
        cards_ << card_;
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
    auto is = [](QByteArrayView v, const char* word) {
        const size_t n = std::strlen(word);
        return size_t(v.size()) == n && qstrnicmp(v.data(), word, n) == 0;
    };
    if (is(name0, "BEGIN") && is(QByteArrayView(line).sliced(colon + 1).trimmed(), "VCARD")) {
        if (inCard_)
            problems_.push_back({card_.line, QString::fromUtf8("kart END:VCARD ile kapanmıyor.")});
        inCard_ = true;
        card_ = VCard();
        card_.line = lineNo;
        return;
    }
    if (!inCard_)
        return;  // text between cards is passed over
    if (is(name0, "END")) {
        inCard_ = false;
        cards_ << card_;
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
    p.name = QString::fromLatin1(name).toUpper();
    bool qp = false;
    while (semi >= 0) {
        const qsizetype start = semi + 1;
        semi = head.indexOf(';', start);
        const QByteArrayView param = head.sliced(start, (semi < 0 ? head.size() : semi) - start).trimmed();
        const qsizetype eq = param.indexOf('=');
        const QString key = QString::fromLatin1(eq < 0 ? param : param.first(eq)).toUpper();
        QString val = QString::fromUtf8(eq < 0 ? QByteArrayView() : param.sliced(eq + 1));
        if (val.startsWith(QLatin1Char('"')) && val.endsWith(QLatin1Char('"')) && val.size() >= 2)
            val = val.mid(1, val.size() - 2);
        if (eq < 0) {
            // 2.1 writes bare parameters: TEL;WORK;VOICE or ADR;QUOTED-PRINTABLE
            if (key == QLatin1String("QUOTED-PRINTABLE"))
                qp = true;
            else
                p.types << key.toLower();
        } else if (key == QLatin1String("TYPE")) {
            for (const QString& t : val.split(QLatin1Char(','), Qt::SkipEmptyParts))
                p.types << t.trimmed().toLower();
        } else if (key == QLatin1String("PREF")) {
            p.pref = val.trimmed() == QLatin1String("1");
        } else if (key == QLatin1String("CHARSET")) {
            p.charset = val;
        } else if (key == QLatin1String("ENCODING")) {
            qp = qp || val.toUpper() == QLatin1String("QUOTED-PRINTABLE");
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
    p.raw = QString::fromUtf8(line);
    if (p.types.contains(QLatin1String("pref")))
        p.pref = true;
    if (p.name == QLatin1String("VERSION"))
        card_.version = p.value().trimmed();
    card_.properties << p;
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
