#pragma once

#include "sync/settings.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>

namespace cardsync {

/// One answer of the server.
struct Response {
    long status = 0;       ///< the HTTP status, 0 when no answer came
    QByteArray body;
    QByteArray etag;       ///< the ETag header exactly as sent (quotes included), if any
    QByteArray location;   ///< the Location header, if any
    QString failure;       ///< why no answer came (connection, certificate, time-out)
    bool ok() const { return status >= 200 && status < 300; }
};

/// One member of a multistatus answer.
struct DavEntry {
    QString href;        ///< as the server wrote it
    int status = 0;      ///< the status of its found properties (404 for a member gone)
    QByteArray etag;     ///< exactly as sent
    QByteArray data;     ///< address-data: the vCard, UTF-8
    bool collection = false;
    bool addressbook = false;
    bool syncCollection = false;  ///< supported-report-set names sync-collection
    QString syncToken;            ///< the collection's sync-token property
};

struct Multistatus {
    bool valid = false;  ///< a multistatus document was read
    QVector<DavEntry> entries;
    QString syncToken;   ///< the sync-collection answer's new token
};

/// Reads a WebDAV multistatus answer (RFC 4918) with its CardDAV and sync-collection parts.
Multistatus parseMultistatus(const QByteArray& xml);
/// The same, read by QXmlStreamReader alone (parseMultistatus reads the usual answers its own
/// quicker way): for comparing the two.
Multistatus parseMultistatusSlowly(const QByteArray& xml);

/// The HTTP status of a "HTTP/1.1 404 Not Found" line, 0 when none.
int statusOfLine(const QString& line);

/// A CardDAV client over one libcurl handle (the connection is kept between requests). Every
/// request carries the user and password of the settings; https checks the server's
/// certificate with the system's certificates and CAFile.
class DavClient {
public:
    explicit DavClient(const Settings& s);
    ~DavClient();
    DavClient(const DavClient&) = delete;
    DavClient& operator=(const DavClient&) = delete;

    /// The address book's URL, ending in "/".
    const QString& collectionUrl() const { return base_; }
    /// An absolute URL for an href (a path or a full URL).
    QByteArray urlOf(const QString& href) const;
    /// The href of a URL's path (as it would appear in a multistatus answer).
    QString hrefOfName(const QString& fileName) const;

    Response request(const char* method, const QString& href, const QByteArray& body = {},
                     const QList<QByteArray>& headers = {});

    /// PROPFIND on the collection itself: its kind, reports and sync-token.
    Response probe();
    /// PROPFIND of every member's ETag.
    Response listEtags();
    /// The sync-collection REPORT from a token (empty: from the start).
    Response syncCollection(const QString& token);
    /// The vCards and ETags of members, by href.
    Response multiget(const QStringList& hrefs);
    /// PUT of a vCard: with ifMatch an ETag, else If-None-Match: * (a new member).
    Response put(const QString& href, const QByteArray& vcard, const QByteArray& ifMatch);
    /// DELETE with If-Match.
    Response remove(const QString& href, const QByteArray& ifMatch);

    /// Requests made so far.
    int requests() const { return requests_; }

private:
    Settings settings_;
    QString base_;
    QByteArray origin_;  ///< scheme://host:port
    QString basePath_;   ///< the address book's path, percent-encoded
    void* curl_ = nullptr;
    int requests_ = 0;
    QByteArray authorization_;  ///< the Basic header of the user and password
    QByteArray caFile_;
    char error_[256] = {};      ///< libcurl's words for a failed request (CURL_ERROR_SIZE)
    void* list_ = nullptr;      ///< the header list last set, for listFor_
    QList<QByteArray> listFor_;
};

/// Keys hrefs for comparison: the path, percent-decoded (a server may write %40 or @).
QString hrefKey(const QString& href);

}  // namespace cardsync
