/*
 * Talks to a CardDAV collection over one reused libcurl handle and reads the multistatus XML its
 * PROPFIND and REPORT answers come in. DavClient's constructor sets the options that every request
 * shares; request() then sets each call's URL, body, method and headers, performs the call, and
 * returns status, body, ETag and Location. probe, listEtags, syncCollection, multiget, put and
 * remove each build a body or headers for request(). parseMultistatus first runs readMultistatus
 * over QuickReader, a byte-level reader of a subset of XML. Whenever that reader fails, it reads
 * the whole document again with QXmlStreamReader, so both readers must report the same events for
 * the documents QuickReader accepts.
 */
#include "sync/davclient.h"

#include "interchange/vcard.h"

#include <QUrl>
#include <QXmlStreamReader>

#include <curl/curl.h>

#include <cctype>
#include <algorithm>
#include <cstring>
#include <vector>
#include <mutex>

namespace cardsync {

namespace {


// libcurl's global setup runs once per process under std::call_once, before any handle is made;
// the constructor calls this first.
void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Appends each body chunk to the QByteArray set as CURLOPT_WRITEDATA. Returning the full byte
// count tells libcurl everything was taken; any other count would abort the transfer.
size_t writeCb(char* data, size_t size, size_t n, void* user) {
    static_cast<QByteArray*>(user)->append(data, qsizetype(size * n));
    return size * n;
}

// The ETag and Location of the answer being received, filled by headerCb and copied into the
// Response by request().
struct Headers {
    QByteArray etag, location;
};

// Header names are compared without case, and a later header of the same name replaces an earlier
// one.
size_t headerCb(char* data, size_t size, size_t n, void* user) {
    // read without a copy of each line: every request has several
    const QByteArrayView line = QByteArrayView(data, qsizetype(size * n)).trimmed();
    auto* h = static_cast<Headers*>(user);
    const qsizetype colon = line.indexOf(':');
    // A colon at position 0 means the line has no name, so it is skipped. The status line
    // "HTTP/1.1 200 OK" has no colon and reaches the reset branch.
    if (colon > 0) {
        const QByteArrayView name = line.first(colon).trimmed();
        if (name.compare("etag", Qt::CaseInsensitive) == 0)
            h->etag = line.sliced(colon + 1).trimmed().toByteArray();
        else if (name.compare("location", Qt::CaseInsensitive) == 0)
            h->location = line.sliced(colon + 1).trimmed().toByteArray();
    } else if (line.startsWith("HTTP/")) {
        *h = Headers();  // a new answer (after a redirect or a 100 Continue)
    }
    return size * n;
}

// Escapes &, <, > and " so hrefs and tokens can be placed as element text in request bodies.
QByteArray xmlText(const QString& s) {
    return s.toHtmlEscaped().toUtf8();
}

}  // namespace

// Example: "HTTP/1.1 404 Not Found" gives 404. A line with one word, or a second word that is not
// a number, gives 0, which readers treat as "no status".
int statusOfLine(const QString& line) {
    // the second word of the line, "HTTP/1.1 200 OK" (a status comes with every member)
    const QStringView v(line);
    qsizetype i = 0;
    const qsizetype n = v.size();
    for (int word = 0; word < 2; ++word) {
        while (i < n && v[i].isSpace()) ++i;
        const qsizetype from = i;
        while (i < n && !v[i].isSpace()) ++i;
        if (word == 1)
            return from < i ? v.mid(from, i - from).toInt() : 0;
    }
    return 0;
}

QString hrefKey(const QString& href) {
    // the usual case, read for every card of a large book: a path without escapes
    if (href.startsWith(QLatin1Char('/')) && !href.back().isSpace() && !href.contains(QLatin1Char('%')))
        return href;
    QString path = href.trimmed();
    if (path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
        path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        path = QUrl(path).path(QUrl::FullyEncoded);
    if (!path.contains(QLatin1Char('%')))
        return path;  // the usual case, read for every card of a large book
    return QUrl::fromPercentEncoding(path.toUtf8());
}

namespace {

// The three events both readers report to readMultistatus; text and other nodes all collapse to
// Other.
enum class Kind { Start, End, Other };

const char kDavNs[] = "DAV:";
const char kCardNs[] = "urn:ietf:params:xml:ns:carddav";

/// QXmlStreamReader, as readMultistatus asks.
class StreamReader {
public:
    explicit StreamReader(const QByteArray& xml) : r_(xml) {}
    // Maps the stream's token types onto Kind and returns false once the input is exhausted.
    bool next(Kind& k) {
        if (r_.atEnd())
            return false;
        const auto t = r_.readNext();
        k = t == QXmlStreamReader::StartElement ? Kind::Start
            : t == QXmlStreamReader::EndElement ? Kind::End
                                                : Kind::Other;
        return true;
    }
    bool is(const char* ns, const char* name) const {
        return r_.namespaceUri() == QLatin1String(ns) && r_.name() == QLatin1String(name);
    }
    // readElementText reads through the element's end tag, so the next event is never that
    // element's End. QuickReader::bytes behaves the same, and readMultistatus relies on this.
    QString text() { return r_.readElementText(); }
    QByteArray bytes() { return r_.readElementText().toUtf8(); }
    bool failed() const { return r_.hasError(); }

private:
    QXmlStreamReader r_;
};

/// A quick reader of the XML that multistatus answers are written in: elements with namespaces,
/// text with the five named entities and character references, comments, CDATA and the XML
/// declaration. It fails on anything else (a DOCTYPE, an encoding other than UTF-8, a
/// malformed document), and the answer is then read by QXmlStreamReader: a large book's
/// answers list thousands of members, which QXmlStreamReader reads several times slower.
class QuickReader {
public:
    // Invalid UTF-8 makes the reader fail before reading anything, so the stream reader takes the
    // whole document. A UTF-8 byte order mark is skipped.
    explicit QuickReader(const QByteArray& xml) : p_(xml.constData()), e_(xml.constData() + xml.size()) {
        if (!QByteArrayView(xml).isValidUtf8())
            fail_ = true;
        if (e_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0)
            p_ += 3;
    }
    bool failed() const { return fail_; }

    // A pending end from an empty element comes first. Otherwise text and passed-over markup are
    // skipped until a start or end tag. Input that ends before the root element closes fails.
    bool next(Kind& k) {
        if (fail_)
            return false;
        if (pendingEnd_) {
            pendingEnd_ = false;
            closeTop();
            k = Kind::End;
            return true;
        }
        for (;;) {
            if (!skipText())
                return false;
            if (p_ == e_) {
                if (!rootDone_)
                    fail_ = true;
                return false;
            }
            const int r = markup(k);
            if (r < 0)
                return false;
            if (r > 0)
                return true;
        }
    }
    // Compares the current element's namespace URI and local name byte for byte. After an End
    // event, cur_ is the element just closed, as closeTop() sets it.
    bool is(const char* ns, const char* name) const {
        const size_t nl = std::strlen(ns), ll = std::strlen(name);
        return size_t(cur_.ulen) == nl && size_t(cur_.llen) == ll && std::memcmp(cur_.uri, ns, nl) == 0 &&
               std::memcmp(cur_.local, name, ll) == 0;
    }
    QString text() { return QString::fromUtf8(bytes()); }
    /// The text of the element just started, up to its end (which is read): a child element
    /// fails, as QXmlStreamReader's readElementText does.
    QByteArray bytes() {
        QByteArray out;
        // room for the text of a vCard at once
        const qsizetype left = e_ - p_;
        // Room is reserved for up to 4096 bytes, or for the rest of the input when less remains.
        out.reserve(std::min<qsizetype>(left, 4096));
        if (fail_)
            return out;
        if (pendingEnd_) {
            pendingEnd_ = false;
            closeTop();
            return out;
        }
        for (;;) {
            const char* from = p_;
            while (p_ < e_ && *p_ != '<') {
                const char c = *p_;
                // Ordinary bytes are copied in runs. Only "&", CR and control characters other
                // than tab and LF stop a run, and special() either decodes them or fails.
                if (c == '&' || c == '\r' || (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n')) {
                    out.append(from, p_ - from);
                    if (!special(out))
                        return {};
                    from = p_;
                } else {
                    ++p_;
                }
            }
            out.append(from, p_ - from);
            // Input ending inside the element's text fails the reader.
            if (p_ == e_)
                return fail();
            if (starts("<!--")) {
                if (!skipPast("-->"))
                    return fail();
            } else if (starts("<![CDATA[")) {
                // CDATA content is copied without decoding entities; CR LF and a lone CR both
                // become LF, as XML line-end handling does for ordinary text.
                p_ += 9;
                const char* end = find("]]>");
                if (!end)
                    return fail();
                for (; p_ < end; ++p_) {
                    if (*p_ == '\r') {
                        out += '\n';
                        if (p_ + 1 < end && p_[1] == '\n')
                            ++p_;
                    } else {
                        out += *p_;
                    }
                }
                p_ = end + 3;
            } else if (starts("<?")) {
                if (!skipPast("?>"))
                    return fail();
            } else if (starts("</")) {
                // The end tag must close this same element, which endTag() checks against the open
                // stack before the text is returned.
                if (!endTag())
                    return {};
                return out;
            } else {
                return fail();  // a child element
            }
        }
    }

private:
    // Pointers into the input buffer, not copies: the QByteArray given to the constructor must
    // outlive the reader.
    struct Element {
        const char* qname;
        int qlen;
        const char* uri;
        int ulen;
        const char* local;
        int llen;
    };
    // One namespace declaration and the depth of the element that made it; a null prefix of length
    // 0 is the default namespace.
    struct Decl {
        const char* prefix;
        int plen;
        const char* uri;
        int ulen;
        int depth;
    };

    // Returns an empty array so the failure paths of bytes() can set the flag and return in one
    // statement.
    QByteArray fail() {
        fail_ = true;
        return {};
    }
    bool starts(const char* s) const {
        const size_t n = std::strlen(s);
        return size_t(e_ - p_) >= n && std::memcmp(p_, s, n) == 0;
    }
    // A plain forward scan from the cursor; null when the text does not occur before the end.
    const char* find(const char* s) const {
        const size_t n = std::strlen(s);
        for (const char* q = p_; size_t(e_ - q) >= n; ++q)
            if (std::memcmp(q, s, n) == 0)
                return q;
        return nullptr;
    }
    bool skipPast(const char* s) {
        const char* at = find(s);
        if (!at)
            return false;
        p_ = at + std::strlen(s);
        return true;
    }
    static bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    // Any byte that is not a blank or a markup delimiter counts, so this accepts more than XML's
    // name rules; the stream reader sees only documents this reader has not already failed on.
    static bool nameChar(char c) {
        return !space(c) && c != '/' && c != '>' && c != '<' && c != '=' && c != '"' && c != '\'' && c != '&';
    }
    void skipSpace() {
        while (p_ < e_ && space(*p_)) ++p_;
    }

    /// At '&', a CR or a control character of text: its text added to out.
    bool special(QByteArray& out) {
        const char c = *p_;
        if (c == '\r') {
            out += '\n';
            ++p_;
            if (p_ < e_ && *p_ == '\n')
                ++p_;
            return true;
        }
        if (c != '&') {
            fail_ = true;
            return false;
        }
        const char* semi = p_ + 1;
        while (semi < e_ && semi - p_ < 12 && *semi != ';') ++semi;
        if (semi >= e_ || *semi != ';') {
            fail_ = true;
            return false;
        }
        const QByteArrayView name(p_ + 1, semi - p_ - 1);
        p_ = semi + 1;
        if (name == "lt")
            out += '<';
        else if (name == "gt")
            out += '>';
        else if (name == "amp")
            out += '&';
        else if (name == "quot")
            out += '"';
        else if (name == "apos")
            out += '\'';
        else if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x';
            uint u = 0;
            bool ok = name.size() > (hex ? 2 : 1);
            for (qsizetype i = hex ? 2 : 1; ok && i < name.size(); ++i) {
                const char c = name[i];
                const int d = c >= '0' && c <= '9' ? c - '0'
                              : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                            : -1;
                // The bound is tested before each multiply-and-add, so u can never overflow; a
                // value that ends up above U+10FFFF is then rejected by the range test.
                ok = d >= 0 && u < 0x110000;
                u = u * (hex ? 16 : 10) + uint(d);
            }
            const bool allowed = ok && (u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) ||
                                        (u >= 0xE000 && u <= 0xFFFD) || (u >= 0x10000 && u <= 0x10FFFF));
            if (!allowed) {
                fail_ = true;
                return false;
            }
            // its UTF-8 bytes, without a string of its own (a line end of a vCard, &#13;, comes
            // once for each of its lines)
            interchange::appendUtf8(out, QChar::fromUcs4(char32_t(u)));
        } else {
            fail_ = true;
            return false;
        }
        return true;
    }

    /// Text between markup, outside an element whose text is asked for: checked and passed.
    bool skipText() {
        while (p_ < e_ && *p_ != '<') {
            const char c = *p_;
            if (depth() == 0 && !space(c)) {
                fail_ = true;
                return false;
            }
            if (c == '&') {
                QByteArray ignored;
                if (!special(ignored))
                    return false;
            } else {
                if (static_cast<unsigned char>(c) < 0x20 && !space(c)) {
                    fail_ = true;
                    return false;
                }
                ++p_;
            }
        }
        return true;
    }

    int depth() const { return int(open_.size()); }

    /// At '<': 1 with k set for an element's start or end, 0 for markup passed over, -1 failed.
    int markup(Kind& k) {
        // The XML declaration is accepted only before any other markup, and only with UTF-8 when
        // an encoding is named, because the bytes are read as UTF-8.
        if (starts("<?xml") && p_ + 5 < e_ && space(p_[5])) {
            const char* end = find("?>");
            if (!end || seenMarkup_)
                return fail(), -1;
            // UTF-8 only
            const QByteArray decl = QByteArray(p_, end - p_).toLower();
            const int at = decl.indexOf("encoding");
            if (at >= 0) {
                const QByteArray rest = decl.mid(at + 8).trimmed();
                if (!rest.startsWith('=') ||
                    !(rest.mid(1).trimmed().startsWith("\"utf-8\"") || rest.mid(1).trimmed().startsWith("'utf-8'")))
                    return fail(), -1;
            }
            p_ = end + 2;
            seenMarkup_ = true;
            return 0;
        }
        seenMarkup_ = true;
        if (starts("<?"))
            return skipPast("?>") ? 0 : (fail(), -1);
        if (starts("<!--"))
            return skipPast("-->") ? 0 : (fail(), -1);
        if (starts("<![CDATA[")) {
            // CDATA outside the root element is not allowed and fails.
            if (depth() == 0 || !skipPast("]]>"))
                return fail(), -1;
            return 0;
        }
        if (starts("<!"))
            return fail(), -1;  // a DOCTYPE: QXmlStreamReader's to read
        if (starts("</")) {
            if (!endTag())
                return -1;
            k = Kind::End;
            return 1;
        }
        return startTag(k) ? 1 : -1;
    }

    // Namespace declarations are stored at the new element's level before its prefix is resolved,
    // so an element's own xmlns applies to itself, and closeTop() drops them when it closes. An
    // attribute value holding "<" or "&" fails the reader.
    bool startTag(Kind& k) {
        if (rootDone_)
            return fail(), false;
        ++p_;
        const char* q = p_;
        while (p_ < e_ && nameChar(*p_)) ++p_;
        Element el{q, int(p_ - q), nullptr, 0, nullptr, 0};
        if (!el.qlen)
            return fail(), false;
        const int level = depth() + 1;
        std::vector<std::pair<QByteArrayView, QByteArrayView>> attributes;
        for (;;) {
            const char* before = p_;
            skipSpace();
            if (p_ >= e_)
                return fail(), false;
            if (*p_ == '>' || *p_ == '/')
                break;
            if (p_ == before)
                return fail(), false;  // attributes are set apart by blanks
            const char* a = p_;
            while (p_ < e_ && nameChar(*p_)) ++p_;
            const QByteArrayView name(a, p_ - a);
            skipSpace();
            if (name.isEmpty() || p_ >= e_ || *p_ != '=')
                return fail(), false;
            ++p_;
            skipSpace();
            if (p_ >= e_ || (*p_ != '"' && *p_ != '\''))
                return fail(), false;
            const char quote = *p_++;
            const char* v = p_;
            while (p_ < e_ && *p_ != quote) {
                if (*p_ == '<' || *p_ == '&')
                    return fail(), false;  // left to QXmlStreamReader
                ++p_;
            }
            if (p_ >= e_)
                return fail(), false;
            const QByteArrayView value(v, p_ - v);
            ++p_;
            if (name == "xmlns")
                decls_.push_back({nullptr, 0, value.data(), int(value.size()), level});
            else if (name.startsWith("xmlns:"))
                decls_.push_back({name.data() + 6, int(name.size() - 6), value.data(), int(value.size()), level});
            else
                attributes.push_back({name, value});
        }
        bool empty = false;
        if (*p_ == '/') {
            ++p_;
            if (p_ >= e_ || *p_ != '>')
                return fail(), false;
            empty = true;
        }
        ++p_;
        // the element's own name and its attributes' prefixes must be declared
        const QByteArrayView qn(el.qname, el.qlen);
        const qsizetype colon = qn.indexOf(':');
        const QByteArrayView prefix = colon < 0 ? QByteArrayView() : qn.first(colon);
        if (!resolve(prefix, el.uri, el.ulen))
            return fail(), false;
        // Without a colon, colon is -1, so local is the whole qualified name.
        el.local = el.qname + (colon + 1);
        el.llen = int(el.qlen - (colon + 1));
        for (const auto& a : attributes) {
            const qsizetype c = a.first.indexOf(':');
            const char* u;
            int ul;
            // The "xml" prefix is predefined and is not looked up; every other attribute prefix
            // must be declared.
            if (c >= 0 && a.first.first(c) != "xml" && !resolve(a.first.first(c), u, ul))
                return fail(), false;
        }
        open_.push_back(el);
        cur_ = el;
        // For <x/> the End event is queued, and the element stays on the open stack until next()
        // or bytes() delivers it.
        pendingEnd_ = empty;
        k = Kind::Start;
        return true;
    }

    // Declarations are searched newest first, so an inner one shadows an outer one. An unprefixed
    // name with no default declaration has an empty namespace, while an undeclared prefix fails.
    bool resolve(QByteArrayView prefix, const char*& uri, int& ulen) const {
        for (auto d = decls_.crbegin(); d != decls_.crend(); ++d)
            if (QByteArrayView(d->prefix, d->plen) == prefix) {
                uri = d->uri;
                ulen = d->ulen;
                return ulen > 0 || prefix.isEmpty();  // xmlns:x="" undeclares nothing
            }
        uri = "";
        ulen = 0;
        return prefix.isEmpty();
    }

    bool endTag() {
        p_ += 2;
        const char* q = p_;
        while (p_ < e_ && nameChar(*p_)) ++p_;
        const QByteArrayView name(q, p_ - q);
        skipSpace();
        // The name must equal the innermost open element's qualified name exactly, and the reader
        // fails on an end tag with nothing open.
        if (p_ >= e_ || *p_ != '>' || open_.empty() || QByteArrayView(open_.back().qname, open_.back().qlen) != name) {
            fail_ = true;
            return false;
        }
        ++p_;
        closeTop();
        return true;
    }

    // cur_ becomes the closed element so is() can match End events. That element's declarations
    // are dropped, and closing the root forbids any further start tag.
    void closeTop() {
        cur_ = open_.back();
        const int level = depth();
        while (!decls_.empty() && decls_.back().depth == level) decls_.pop_back();
        open_.pop_back();
        if (open_.empty())
            rootDone_ = true;
    }

    const char* p_;
    const char* e_;
    bool fail_ = false;
    bool pendingEnd_ = false;  ///< an empty element <x/> is started: its end comes next
    bool rootDone_ = false;
    bool seenMarkup_ = false;
    std::vector<Element> open_;
    std::vector<Decl> decls_;
    Element cur_{};
};

// Each response starts a fresh entry. A propstat collects its properties apart and merges them
// into the entry only when its status is 2xx; a failing propstat only supplies the entry's status
// if it has none yet. Example: a 200 propstat with getetag and a 404 propstat with address-data
// give status 200 and the ETag.
template <class Reader>
Multistatus readMultistatus(Reader& r) {
    Multistatus m;
    DavEntry e;
    bool inResponse = false, inPropstat = false, inProp = false;
    int propstatStatus = 0;
    DavEntry props;  // the properties of the propstat being read
    Kind t;
    while (r.next(t)) {
        if (t == Kind::Start) {
            if (r.is(kDavNs, "multistatus")) {
                m.valid = true;
            } else if (r.is(kDavNs, "response")) {
                inResponse = true;
                e = DavEntry();
            } else if (inResponse && r.is(kDavNs, "propstat")) {
                inPropstat = true;
                // A propstat with no status element counts as 200.
                propstatStatus = 200;
                props = DavEntry();
            } else if (inPropstat && r.is(kDavNs, "prop")) {
                inProp = true;
            } else if (inResponse && !inPropstat && r.is(kDavNs, "href")) {
                e.href = r.text().trimmed();
            } else if (inResponse && !inPropstat && r.is(kDavNs, "status")) {
                e.status = statusOfLine(r.text());
            } else if (inPropstat && !inProp && r.is(kDavNs, "status")) {
                propstatStatus = statusOfLine(r.text());
            } else if (inProp && r.is(kDavNs, "getetag")) {
                // kept byte for byte: If-Match needs the very text the server gave
                props.etag = r.bytes();
            } else if (inProp && r.is(kCardNs, "address-data")) {
                props.data = r.bytes();
            } else if (inProp && r.is(kDavNs, "sync-token")) {
                props.syncToken = r.text().trimmed();
            } else if (inProp && r.is(kDavNs, "collection")) {
                props.collection = true;
            } else if (inProp && r.is(kCardNs, "addressbook")) {
                props.addressbook = true;
            } else if (inProp && r.is(kDavNs, "sync-collection")) {
                props.syncCollection = true;
            } else if (!inResponse && r.is(kDavNs, "sync-token")) {
                m.syncToken = r.text().trimmed();
            }
        } else if (t == Kind::End) {
            if (r.is(kDavNs, "prop")) {
                inProp = false;
            } else if (r.is(kDavNs, "propstat") && inPropstat) {
                inPropstat = false;
                if (propstatStatus >= 200 && propstatStatus < 300) {
                    if (!e.status)
                        e.status = propstatStatus;
                    if (!props.etag.isEmpty())
                        e.etag = props.etag;
                    if (!props.data.isEmpty())
                        e.data = props.data;
                    if (!props.syncToken.isEmpty())
                        e.syncToken = props.syncToken;
                    e.collection = e.collection || props.collection;
                    e.addressbook = e.addressbook || props.addressbook;
                    e.syncCollection = e.syncCollection || props.syncCollection;
                } else if (!e.status) {
                    e.status = propstatStatus;
                }
            } else if (r.is(kDavNs, "response") && inResponse) {
                inResponse = false;
                m.entries.push_back(e);
            }
        }
    }
    // A reader that failed marks the result invalid even when a multistatus element was seen, so
    // partial entries are not to be trusted.
    if (r.failed())
        m.valid = false;
    return m;
}

}  // namespace

// The quick reader's result, partial or not, is thrown away on any failure and the whole document
// is read again from the start.
Multistatus parseMultistatus(const QByteArray& xml) {
    QuickReader quick(xml);
    Multistatus m = readMultistatus(quick);
    if (!quick.failed())
        return m;
    StreamReader slow(xml);
    return readMultistatus(slow);
}

// Always uses QXmlStreamReader, skipping the quick reader.
Multistatus parseMultistatusSlowly(const QByteArray& xml) {
    StreamReader slow(xml);
    return readMultistatus(slow);
}

// libcurl writes up to CURL_ERROR_SIZE bytes into the buffer set with CURLOPT_ERRORBUFFER; the
// build stops if that exceeds 256.
static_assert(CURL_ERROR_SIZE <= 256, "the error buffer of DavClient is too small");

// base_ gets a trailing slash so relative hrefs resolve inside the collection; a URL ending in
// "/books/me" gives base ".../books/me/", basePath_ "/books/me/" and origin_ the scheme, host and
// port without a slash. If the handle cannot be made, curl_ stays null and every request reports
// failure.
DavClient::DavClient(const Settings& s) : settings_(s) {
    globalInit();
    base_ = s.url.trimmed();
    if (!base_.endsWith(QLatin1Char('/')))
        base_ += QLatin1Char('/');
    const QUrl u(base_);
    origin_ = u.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                         QUrl::RemoveUserInfo)
                  .toString(QUrl::FullyEncoded)
                  .toUtf8();
    if (origin_.endsWith('/'))
        origin_.chop(1);
    basePath_ = u.path(QUrl::FullyEncoded);
    curl_ = curl_easy_init();
    if (!curl_)
        return;
    // What every request has is set once: a sync makes one request per card, and setting the
    // handle up anew for each cost about a tenth of libcurl's work
    CURL* h = static_cast<CURL*>(curl_);
    // the user and password go as a Basic header written once (libcurl would encode them again
    // for every request); the handle never follows a redirect, so it goes to this server only
    authorization_ = "Authorization: Basic " + (s.user.toUtf8() + ':' + s.pass.toUtf8()).toBase64();
    caFile_ = s.caFile.toLocal8Bit();
    // No signals are used for timeouts, which libcurl needs when several threads may use it.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // libcurl writes a failed transfer's message into error_, which request() prefers over the
    // generic text for the code.
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_);
    // Only http and https are allowed, whatever the URL says.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 15L);
    // With the next option, a transfer slower than 1 byte per second for 60 seconds is aborted, so
    // a stalled server ends the call.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 60L);
    if (!caFile_.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, caFile_.constData());
    // The callbacks are set once; their data pointers are set in request() for each call.
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, writeCb);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, headerCb);
}

// The reused header list is freed here because request() keeps it between calls.
DavClient::~DavClient() {
    curl_slist_free_all(static_cast<curl_slist*>(list_));
    if (curl_)
        curl_easy_cleanup(static_cast<CURL*>(curl_));
}

namespace {

/// A letter an URL never escapes: letters, digits, - . _ ~
bool unreserved(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '.' ||
           u == '_' || u == '~';
}

/// A path QUrl would give back as it is: unreserved letters, @ and slashes.
bool plainPath(const QString& path) {
    return std::all_of(path.cbegin(), path.cend(), [](QChar c) { return unreserved(c) || c == u'@' || c == u'/'; });
}

}  // namespace

// An absolute path is joined to origin_ and goes through QUrl only when it holds other characters.
// A full URL is used as given, and anything else is resolved against base_, so "a.vcf" becomes
// base_ + "a.vcf".
QByteArray DavClient::urlOf(const QString& href) const {
    if (href.startsWith(QLatin1Char('/')))  // the usual href, made once for every card
        return origin_ + (plainPath(href) ? href.toLatin1() : QUrl(href).toString(QUrl::FullyEncoded).toUtf8());
    if (href.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
        href.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return href.toUtf8();
    return QUrl(base_).resolved(QUrl(href)).toString(QUrl::FullyEncoded).toUtf8();
}

// Example: "abc-1.vcf" is appended as it is, while "a b.vcf" becomes "a%20b.vcf", since
// toPercentEncoding escapes everything outside the unreserved set.
QString DavClient::hrefOfName(const QString& fileName) const {
    // a UID's name is letters, digits and dashes as a rule: nothing to escape
    if (std::all_of(fileName.cbegin(), fileName.cend(), unreserved))
        return basePath_ + fileName;
    return basePath_ + QString::fromLatin1(QUrl::toPercentEncoding(fileName));
}

// Every call reuses the one handle, so each per-call option is set again here. The body is passed
// with an explicit size and so may hold any bytes, and CURLOPT_CUSTOMREQUEST puts the method word
// on the request line.
Response DavClient::request(const char* method, const QString& href, const QByteArray& body,
                            const QList<QByteArray>& headers) {
    Response r;
    CURL* h = static_cast<CURL*>(curl_);
    if (!h) {
        r.failure = QString::fromUtf8("bağlantı kurulamadı (libcurl başlatılamadı)");
        return r;
    }
    // Counted before the transfer, so failed calls are counted too.
    ++requests_;
    // Cleared so that a message left by an earlier failure is not reported for this call.
    error_[0] = 0;
    Headers got;
    const QByteArray url = urlOf(href);
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &r.body);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &got);
    if (std::strcmp(method, "GET") != 0 && std::strcmp(method, "DELETE") != 0) {
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.constData());
    } else {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);  // no body left from a request before
    }
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method);
    // the same headers as the request before (every card's PUT, as a rule) keep their list
    if (!list_ || headers != listFor_) {
        curl_slist_free_all(static_cast<curl_slist*>(list_));
        curl_slist* list = curl_slist_append(nullptr, authorization_.constData());
        for (const QByteArray& hd : headers) list = curl_slist_append(list, hd.constData());
        // An empty "Expect:" header stops libcurl from sending "Expect: 100-continue" before a
        // body; the Authorization line always goes first.
        list = curl_slist_append(list, "Expect:");
        list_ = list;
        listFor_ = headers;
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, list);
    }
    const CURLcode rc = curl_easy_perform(h);
    // The data pointers point at the local Response and Headers, so they are cleared before those
    // go out of scope.
    curl_easy_setopt(h, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, nullptr);
    // On a transport failure, status, ETag and Location stay unset, and the certificate-related
    // codes get a prefix naming the certificate as the cause.
    if (rc != CURLE_OK) {
        r.failure = error_[0] ? QString::fromUtf8(error_) : QString::fromUtf8(curl_easy_strerror(rc));
        if (rc == CURLE_PEER_FAILED_VERIFICATION || rc == CURLE_SSL_CACERT_BADFILE ||
            rc == CURLE_SSL_CONNECT_ERROR)
            r.failure.prepend(QString::fromUtf8("sunucunun sertifikasına güvenilemedi: "));
        return r;
    }
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &r.status);
    r.etag = got.etag;
    r.location = got.location;
    return r;
}

// A Depth 0 PROPFIND on the collection itself, asking its resource type, supported reports and
// sync token.
Response DavClient::probe() {
    static const QByteArray body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:resourcetype/><d:supported-report-set/>"
        "<d:sync-token/></d:prop></d:propfind>";
    return request("PROPFIND", base_, body,
                   {"Depth: 0", "Content-Type: application/xml; charset=utf-8"});
}

// A Depth 1 PROPFIND, which lists the collection and each of its members with type and ETag.
Response DavClient::listEtags() {
    static const QByteArray body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:resourcetype/><d:getetag/></d:prop>"
        "</d:propfind>";
    return request("PROPFIND", base_, body,
                   {"Depth: 1", "Content-Type: application/xml; charset=utf-8"});
}

// The token is escaped into the body; the report asks only for ETags, one level deep.
Response DavClient::syncCollection(const QString& token) {
    const QByteArray body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<d:sync-collection xmlns:d=\"DAV:\"><d:sync-token>" + xmlText(token) +
        "</d:sync-token><d:sync-level>1</d:sync-level><d:prop><d:getetag/></d:prop>"
        "</d:sync-collection>";
    return request("REPORT", base_, body, {"Depth: 0", "Content-Type: application/xml; charset=utf-8"});
}

// One href element per requested card, all in a single REPORT that returns ETags and vCard data.
Response DavClient::multiget(const QStringList& hrefs) {
    QByteArray body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<c:addressbook-multiget xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:carddav\">"
        "<d:prop><d:getetag/><c:address-data/></d:prop>";
    for (const QString& h : hrefs) body += "<d:href>" + xmlText(h) + "</d:href>";
    body += "</c:addressbook-multiget>";
    return request("REPORT", base_, body, {"Depth: 1", "Content-Type: application/xml; charset=utf-8"});
}

// Without an ETag, "If-None-Match: *" makes the PUT create only; with one, "If-Match" makes the
// server refuse when the stored card has changed.
Response DavClient::put(const QString& href, const QByteArray& vcard, const QByteArray& ifMatch) {
    return request("PUT", href, vcard,
                   {"Content-Type: text/vcard; charset=utf-8",
                    ifMatch.isEmpty() ? QByteArray("If-None-Match: *") : "If-Match: " + ifMatch});
}

// With an empty ifMatch no condition is sent, so the card is deleted whatever its current ETag.
Response DavClient::remove(const QString& href, const QByteArray& ifMatch) {
    QList<QByteArray> headers;
    if (!ifMatch.isEmpty())
        headers << "If-Match: " + ifMatch;
    return request("DELETE", href, {}, headers);
}

}  // namespace cardsync
