#include "sync/davclient.h"

#include <QUrl>
#include <QXmlStreamReader>

#include <curl/curl.h>

#include <cstring>
#include <mutex>

namespace cardsync {

namespace {

const QString kDav = QStringLiteral("DAV:");
const QString kCard = QStringLiteral("urn:ietf:params:xml:ns:carddav");

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t writeCb(char* data, size_t size, size_t n, void* user) {
    static_cast<QByteArray*>(user)->append(data, qsizetype(size * n));
    return size * n;
}

struct Headers {
    QByteArray etag, location;
};

size_t headerCb(char* data, size_t size, size_t n, void* user) {
    const QByteArray line = QByteArray(data, qsizetype(size * n)).trimmed();
    auto* h = static_cast<Headers*>(user);
    const int colon = line.indexOf(':');
    if (colon > 0) {
        const QByteArray name = line.left(colon).trimmed().toLower();
        if (name == "etag")
            h->etag = line.mid(colon + 1).trimmed();
        else if (name == "location")
            h->location = line.mid(colon + 1).trimmed();
    } else if (line.startsWith("HTTP/")) {
        *h = Headers();  // a new answer (after a redirect or a 100 Continue)
    }
    return size * n;
}

QByteArray xmlText(const QString& s) {
    return s.toHtmlEscaped().toUtf8();
}

}  // namespace

int statusOfLine(const QString& line) {
    const QStringList w = line.simplified().split(QLatin1Char(' '));
    return w.size() >= 2 ? w[1].toInt() : 0;
}

QString hrefKey(const QString& href) {
    QString path = href.trimmed();
    if (path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
        path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        path = QUrl(path).path(QUrl::FullyEncoded);
    if (!path.contains(QLatin1Char('%')))
        return path;  // the usual case, read for every card of a large book
    return QUrl::fromPercentEncoding(path.toUtf8());
}

Multistatus parseMultistatus(const QByteArray& xml) {
    Multistatus m;
    QXmlStreamReader r(xml);
    DavEntry e;
    bool inResponse = false, inPropstat = false, inProp = false;
    int propstatStatus = 0;
    DavEntry props;  // the properties of the propstat being read
    QStringList path;
    while (!r.atEnd()) {
        const auto t = r.readNext();
        if (t == QXmlStreamReader::StartElement) {
            const QString ns = r.namespaceUri().toString();
            const QString name = r.name().toString();
            path << name;
            if (ns == kDav && name == QLatin1String("multistatus")) {
                m.valid = true;
            } else if (ns == kDav && name == QLatin1String("response")) {
                inResponse = true;
                e = DavEntry();
            } else if (inResponse && ns == kDav && name == QLatin1String("propstat")) {
                inPropstat = true;
                propstatStatus = 200;
                props = DavEntry();
            } else if (inPropstat && ns == kDav && name == QLatin1String("prop")) {
                inProp = true;
            } else if (inResponse && !inPropstat && ns == kDav && name == QLatin1String("href")) {
                e.href = r.readElementText().trimmed();
                path.removeLast();
            } else if (inResponse && !inPropstat && ns == kDav &&
                       name == QLatin1String("status")) {
                e.status = statusOfLine(r.readElementText());
                path.removeLast();
            } else if (inPropstat && !inProp && ns == kDav && name == QLatin1String("status")) {
                propstatStatus = statusOfLine(r.readElementText());
                path.removeLast();
            } else if (inProp && ns == kDav && name == QLatin1String("getetag")) {
                // kept byte for byte: If-Match needs the very text the server gave
                props.etag = r.readElementText().toUtf8();
                path.removeLast();
            } else if (inProp && ns == kCard && name == QLatin1String("address-data")) {
                props.data = r.readElementText().toUtf8();
                path.removeLast();
            } else if (inProp && ns == kDav && name == QLatin1String("sync-token")) {
                props.syncToken = r.readElementText().trimmed();
                path.removeLast();
            } else if (inProp && ns == kDav && name == QLatin1String("collection")) {
                props.collection = true;
            } else if (inProp && ns == kCard && name == QLatin1String("addressbook")) {
                props.addressbook = true;
            } else if (inProp && ns == kDav && name == QLatin1String("sync-collection")) {
                props.syncCollection = true;
            } else if (!inResponse && ns == kDav && name == QLatin1String("sync-token")) {
                m.syncToken = r.readElementText().trimmed();
                path.removeLast();
            }
        } else if (t == QXmlStreamReader::EndElement) {
            if (!path.isEmpty())
                path.removeLast();
            const QString ns = r.namespaceUri().toString();
            const QString name = r.name().toString();
            if (ns != kDav)
                continue;
            if (name == QLatin1String("prop")) {
                inProp = false;
            } else if (name == QLatin1String("propstat") && inPropstat) {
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
            } else if (name == QLatin1String("response") && inResponse) {
                inResponse = false;
                m.entries.push_back(e);
            }
        }
    }
    if (r.hasError())
        m.valid = false;
    return m;
}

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
    curl_ = curl_easy_init();
}

DavClient::~DavClient() {
    if (curl_)
        curl_easy_cleanup(static_cast<CURL*>(curl_));
}

QByteArray DavClient::urlOf(const QString& href) const {
    if (href.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
        href.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return href.toUtf8();
    if (href.startsWith(QLatin1Char('/')))
        return origin_ + QUrl(href).toString(QUrl::FullyEncoded).toUtf8();
    return QUrl(base_).resolved(QUrl(href)).toString(QUrl::FullyEncoded).toUtf8();
}

QString DavClient::hrefOfName(const QString& fileName) const {
    return QUrl(base_).path(QUrl::FullyEncoded) + QString::fromUtf8(QUrl::toPercentEncoding(fileName));
}

Response DavClient::request(const char* method, const QString& href, const QByteArray& body,
                            const QList<QByteArray>& headers) {
    Response r;
    CURL* h = static_cast<CURL*>(curl_);
    if (!h) {
        r.failure = QString::fromUtf8("bağlantı kurulamadı (libcurl başlatılamadı)");
        return r;
    }
    ++requests_;
    curl_easy_reset(h);
    char error[CURL_ERROR_SIZE] = {0};
    Headers got;
    const QByteArray url = urlOf(href);
    const QByteArray user = settings_.user.toUtf8(), pass = settings_.pass.toUtf8();
    const QByteArray ca = settings_.caFile.toLocal8Bit();
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method);
    curl_easy_setopt(h, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
    curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, pass.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 60L);
    if (!ca.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, writeCb);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &r.body);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, headerCb);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &got);
    if (std::strcmp(method, "GET") != 0 && std::strcmp(method, "DELETE") != 0) {
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.constData());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    }
    curl_slist* list = nullptr;
    for (const QByteArray& hd : headers) list = curl_slist_append(list, hd.constData());
    list = curl_slist_append(list, "Expect:");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, list);
    const CURLcode rc = curl_easy_perform(h);
    curl_slist_free_all(list);
    if (rc != CURLE_OK) {
        r.failure = error[0] ? QString::fromUtf8(error) : QString::fromUtf8(curl_easy_strerror(rc));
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

Response DavClient::probe() {
    static const QByteArray body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:resourcetype/><d:supported-report-set/>"
        "<d:sync-token/></d:prop></d:propfind>";
    return request("PROPFIND", base_, body,
                   {"Depth: 0", "Content-Type: application/xml; charset=utf-8"});
}

Response DavClient::listEtags() {
    static const QByteArray body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:resourcetype/><d:getetag/></d:prop>"
        "</d:propfind>";
    return request("PROPFIND", base_, body,
                   {"Depth: 1", "Content-Type: application/xml; charset=utf-8"});
}

Response DavClient::syncCollection(const QString& token) {
    const QByteArray body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<d:sync-collection xmlns:d=\"DAV:\"><d:sync-token>" + xmlText(token) +
        "</d:sync-token><d:sync-level>1</d:sync-level><d:prop><d:getetag/></d:prop>"
        "</d:sync-collection>";
    return request("REPORT", base_, body, {"Depth: 0", "Content-Type: application/xml; charset=utf-8"});
}

Response DavClient::multiget(const QStringList& hrefs) {
    QByteArray body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<c:addressbook-multiget xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:carddav\">"
        "<d:prop><d:getetag/><c:address-data/></d:prop>";
    for (const QString& h : hrefs) body += "<d:href>" + xmlText(h) + "</d:href>";
    body += "</c:addressbook-multiget>";
    return request("REPORT", base_, body, {"Depth: 1", "Content-Type: application/xml; charset=utf-8"});
}

Response DavClient::put(const QString& href, const QByteArray& vcard, const QByteArray& ifMatch) {
    return request("PUT", href, vcard,
                   {"Content-Type: text/vcard; charset=utf-8",
                    ifMatch.isEmpty() ? QByteArray("If-None-Match: *") : "If-Match: " + ifMatch});
}

Response DavClient::remove(const QString& href, const QByteArray& ifMatch) {
    QList<QByteArray> headers;
    if (!ifMatch.isEmpty())
        headers << "If-Match: " + ifMatch;
    return request("DELETE", href, {}, headers);
}

}  // namespace cardsync
