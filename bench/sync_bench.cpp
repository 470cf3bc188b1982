// The CardDAV sync's own cost, against a minimal CardDAV responder of this benchmark's own that
// answers from memory on 127.0.0.1: the first sync of 10k cards up and of 10k down into an
// empty book, each beside the same requests made by a plain libcurl loop; a sync with nothing
// changed on a book of 100k cards; and, without a target, 1k cards up and down against Radicale.
#include "bench/gen.h"
#include "bench/stats.h"
#include "data/database.h"
#include "sync/davclient.h"
#include "sync/engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string xmlEscape(const std::string& s) {
    std::string out;
    out.reserve(s.size() + s.size() / 8);
    for (char c : s) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '\r': out += "&#13;"; break;
            default: out += c;
        }
    }
    return out;
}

/// An address book in memory, served over HTTP/1.1 with keep-alive, one connection at a time.
class Responder {
public:
    struct Member {
        std::string etag, body;
        long version = 0;
    };

    Responder() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        ::listen(fd_, 8);
        thread_ = std::thread([this] { serve(); });
    }
    ~Responder() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/book/").arg(port_); }
    void clear() {
        std::lock_guard<std::mutex> l(m_);
        members_.clear();
        gone_.clear();
    }
    std::map<std::string, Member> members() {
        std::lock_guard<std::mutex> l(m_);
        return members_;
    }

private:
    void serve() {
        while (!stop_) {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0)
                continue;
            int on = 1;
            ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            connection(c);
            ::close(c);
        }
    }

    void connection(int c) {
        std::string buf;
        char chunk[65536];
        for (;;) {
            size_t end;
            while ((end = buf.find("\r\n\r\n")) == std::string::npos) {
                const ssize_t n = ::recv(c, chunk, sizeof chunk, 0);
                if (n <= 0)
                    return;
                buf.append(chunk, size_t(n));
            }
            const std::string head = buf.substr(0, end);
            size_t length = 0;
            auto header = [&](const char* name) {
                std::string lower = head;
                for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
                const size_t at = lower.find(std::string("\r\n") + name + ":");
                if (at == std::string::npos)
                    return std::string();
                size_t from = at + 3 + std::strlen(name);
                while (from < head.size() && head[from] == ' ') ++from;
                return head.substr(from, head.find("\r\n", from) - from);
            };
            const std::string len = header("content-length");
            if (!len.empty())
                length = std::stoul(len);
            while (buf.size() < end + 4 + length) {
                const ssize_t n = ::recv(c, chunk, sizeof chunk, 0);
                if (n <= 0)
                    return;
                buf.append(chunk, size_t(n));
            }
            const std::string body = buf.substr(end + 4, length);
            buf.erase(0, end + 4 + length);
            const size_t sp = head.find(' ');
            const std::string method = head.substr(0, sp);
            const std::string path = head.substr(sp + 1, head.find(' ', sp + 1) - sp - 1);
            std::string status = "200 OK", out, extra;
            answer(method, path, body, header("depth"), header("if-match"),
                   header("if-none-match"), status, out, extra);
            const std::string reply = "HTTP/1.1 " + status + "\r\nContent-Length: " +
                                      std::to_string(out.size()) + "\r\n" + extra +
                                      "Content-Type: application/xml; charset=utf-8\r\n\r\n" + out;
            size_t sent = 0;
            while (sent < reply.size()) {
                const ssize_t n = ::send(c, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    return;
                sent += size_t(n);
            }
        }
    }

    static std::string response(const std::string& href, const Member& m, bool data) {
        std::string r = "<d:response><d:href>" + href + "</d:href><d:propstat><d:prop><d:getetag>" +
                        xmlEscape(m.etag) + "</d:getetag>";
        if (data)
            r += "<c:address-data>" + xmlEscape(m.body) + "</c:address-data>";
        return r + "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
    }

    void answer(const std::string& method, const std::string& path, const std::string& body,
                const std::string& depth, const std::string& ifMatch, const std::string& ifNone,
                std::string& status, std::string& out, std::string& extra) {
        std::lock_guard<std::mutex> l(m_);
        static const std::string open =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<d:multistatus xmlns:d=\"DAV:\" "
            "xmlns:c=\"urn:ietf:params:xml:ns:carddav\">";
        if (method == "PROPFIND") {
            status = "207 Multi-Status";
            out = open + "<d:response><d:href>/book/</d:href><d:propstat><d:prop><d:resourcetype>"
                         "<d:collection/><c:addressbook/></d:resourcetype><d:supported-report-set>"
                         "<d:supported-report><d:report><d:sync-collection/></d:report>"
                         "</d:supported-report></d:supported-report-set><d:sync-token>tok-" +
                  std::to_string(version_) +
                  "</d:sync-token></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>"
                  "</d:response>";
            if (depth != "0")
                for (const auto& [h, m] : members_) out += response(h, m, false);
            out += "</d:multistatus>";
        } else if (method == "REPORT" && body.find("sync-collection") != std::string::npos) {
            const size_t a = body.find("<d:sync-token>"), b = body.find("</d:sync-token>");
            long since = 0;
            const std::string token = body.substr(a + 14, b - a - 14);
            if (token.rfind("tok-", 0) == 0)
                since = std::stol(token.substr(4));
            status = "207 Multi-Status";
            out = open;
            for (const auto& [h, m] : members_)
                if (m.version > since)
                    out += response(h, m, false);
            for (const auto& [h, v] : gone_)
                if (v > since)
                    out += "<d:response><d:href>" + h +
                           "</d:href><d:status>HTTP/1.1 404 Not Found</d:status></d:response>";
            out += "<d:sync-token>tok-" + std::to_string(version_) + "</d:sync-token></d:multistatus>";
        } else if (method == "REPORT") {
            status = "207 Multi-Status";
            out = open;
            size_t at = 0;
            while ((at = body.find("<d:href>", at)) != std::string::npos) {
                const size_t e = body.find("</d:href>", at);
                const std::string h = body.substr(at + 8, e - at - 8);
                const auto it = members_.find(h);
                if (it != members_.end())
                    out += response(h, it->second, true);
                at = e;
            }
            out += "</d:multistatus>";
        } else if (method == "PUT") {
            const auto it = members_.find(path);
            if ((ifNone == "*" && it != members_.end()) ||
                (!ifMatch.empty() && (it == members_.end() || it->second.etag != ifMatch))) {
                status = "412 Precondition Failed";
                return;
            }
            status = it == members_.end() ? "201 Created" : "204 No Content";
            Member& m = members_[path];
            m.body = body;
            m.version = ++version_;
            m.etag = "\"" + std::to_string(m.version) + "\"";
            gone_.erase(path);
            extra = "ETag: " + m.etag + "\r\n";
        } else if (method == "DELETE") {
            if (members_.erase(path))
                gone_[path] = ++version_;
            status = "204 No Content";
        } else {
            status = "405 Method Not Allowed";
        }
    }

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex m_;
    std::map<std::string, Member> members_;
    std::map<std::string, long> gone_;
    long version_ = 0;
};

size_t discard(char*, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(size * n, ' ');
    return size * n;
}

/// The plain loop: the same requests, one libcurl handle, nothing read from or written to a
/// data file.
class Plain {
public:
    Plain() { h_ = curl_easy_init(); }
    ~Plain() { curl_easy_cleanup(h_); }
    void request(const char* method, const std::string& url, const std::string& body,
                 const std::vector<std::string>& headers) {
        std::string got;
        curl_easy_reset(h_);
        curl_easy_setopt(h_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(h_, CURLOPT_CUSTOMREQUEST, method);
        curl_easy_setopt(h_, CURLOPT_USERPWD, "ayse:parola");
        curl_easy_setopt(h_, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(h_, CURLOPT_POSTFIELDSIZE, long(body.size()));
        curl_easy_setopt(h_, CURLOPT_WRITEFUNCTION, discard);
        curl_easy_setopt(h_, CURLOPT_WRITEDATA, &got);
        curl_slist* l = nullptr;
        for (const std::string& x : headers) l = curl_slist_append(l, x.c_str());
        l = curl_slist_append(l, "Expect:");
        curl_easy_setopt(h_, CURLOPT_HTTPHEADER, l);
        curl_easy_perform(h_);
        curl_slist_free_all(l);
    }

private:
    CURL* h_;
};

cardsync::Settings settingsFor(const QString& url) {
    cardsync::Settings s;
    s.url = url;
    s.user = QStringLiteral("ayse");
    s.pass = QStringLiteral("parola");
    return s;
}

double timedSync(const QString& folder, const cardsync::Settings& s, cardsync::SyncResult* out = nullptr) {
    data::Database db(folder);
    db.createMissingTables();
    QElapsedTimer t;
    t.start();
    const cardsync::SyncResult r = cardsync::synchronize(db, s);
    const double elapsed = bench::ms(t);
    if (r.exitCode() != 0) {
        std::fprintf(stderr, "sync failed: %s\n", qPrintable(r.lines().join('\n')));
        std::exit(1);
    }
    if (out)
        *out = r;
    return elapsed;
}

const std::string propfind0 =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<d:propfind xmlns:d=\"DAV:\"><d:prop><d:resourcetype/>"
    "<d:supported-report-set/><d:sync-token/></d:prop></d:propfind>";
const std::string syncFromStart =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<d:sync-collection xmlns:d=\"DAV:\"><d:sync-token>"
    "</d:sync-token><d:sync-level>1</d:sync-level><d:prop><d:getetag/></d:prop></d:sync-collection>";

void radicale(int n) {
    if (!QFile::exists(QStringLiteral("/usr/lib/python3/dist-packages/radicale/__init__.py")))
        return;
    QTemporaryDir dir;
    const int port = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        ::close(fd);
        return int(ntohs(a.sin_port));
    }();
    QFile users(dir.filePath(QStringLiteral("users")));
    users.open(QIODevice::WriteOnly);
    users.write("ayse:parola\n");
    users.close();
    QDir().mkpath(dir.filePath(QStringLiteral("c/collection-root/ayse/rehber")));
    QFile props(dir.filePath(QStringLiteral("c/collection-root/ayse/rehber/.Radicale.props")));
    props.open(QIODevice::WriteOnly);
    props.write(R"({"tag": "VADDRESSBOOK"})");
    props.close();
    QFile config(dir.filePath(QStringLiteral("config")));
    config.open(QIODevice::WriteOnly);
    config.write(QStringLiteral("[server]\nhosts = 127.0.0.1:%1\n[auth]\ntype = htpasswd\n"
                                "htpasswd_filename = %2/users\nhtpasswd_encryption = plain\n"
                                "delay = 0\n[storage]\nfilesystem_folder = %2/c\n[web]\ntype = none\n"
                                "[logging]\nlevel = warning\n")
                     .arg(port)
                     .arg(dir.path())
                     .toUtf8());
    config.close();
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-m"), QStringLiteral("radicale"), QStringLiteral("--config"), dir.filePath(QStringLiteral("config"))});
    const cardsync::Settings s = settingsFor(QStringLiteral("http://127.0.0.1:%1/ayse/rehber/").arg(port));
    for (int i = 0; i < 100; ++i) {
        cardsync::DavClient dav(s);
        if (dav.probe().status == 207)
            break;
        QThread::msleep(100);
    }
    QTemporaryDir up, down;
    {
        data::Database db(up.path());
        bench::generateCards(db, n);
    }
    bench::printLine(QStringLiteral("sync_radicale_1k_up_ms"), timedSync(up.path(), s));
    bench::printLine(QStringLiteral("sync_radicale_1k_down_ms"), timedSync(down.path(), s));
    p.terminate();
    p.waitForFinished();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const bool quick = app.arguments().contains(QStringLiteral("quick"));
    const int n = quick ? 1000 : 10000;
    Responder server;
    const cardsync::Settings s = settingsFor(server.url());
    const std::string url = server.url().toStdString();
    const std::vector<std::string> xml = {"Content-Type: application/xml; charset=utf-8"};
    const std::string origin = url.substr(0, url.find('/', 7));

    // up: n cards of a data file into an empty book
    QTemporaryDir up;
    {
        data::Database db(up.path());
        bench::generateCards(db, n);
    }
    const double ours = timedSync(up.path(), s);
    const auto stored = server.members();
    server.clear();
    QElapsedTimer t;
    t.start();
    {
        Plain plain;
        plain.request("PROPFIND", url, propfind0, {"Depth: 0", xml[0]});
        plain.request("REPORT", url, syncFromStart, {"Depth: 0", xml[0]});
        for (const auto& [href, m] : stored)
            plain.request("PUT", origin + href,
                          m.body, {"Content-Type: text/vcard; charset=utf-8", "If-None-Match: *"});
    }
    const double plainUp = bench::ms(t);
    bench::printLine(QStringLiteral("sync_up_%1_ms").arg(quick ? "1k" : "10k"), ours);
    bench::printLine(QStringLiteral("sync_up_%1_plain_ms").arg(quick ? "1k" : "10k"), plainUp);
    bench::printLine(QStringLiteral("sync_up_%1_vs_plain").arg(quick ? "1k" : "10k"), ours / plainUp);

    // down: the same n cards into an empty data file
    QTemporaryDir down;
    const double oursDown = timedSync(down.path(), s);
    t.restart();
    {
        Plain plain;
        plain.request("PROPFIND", url, propfind0, {"Depth: 0", xml[0]});
        plain.request("REPORT", url, syncFromStart, {"Depth: 0", xml[0]});
        std::string body;
        int inBody = 0;
        auto flush = [&] {
            plain.request("REPORT", url,
                          "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<c:addressbook-multiget "
                          "xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:carddav\"><d:prop>"
                          "<d:getetag/><c:address-data/></d:prop>" + body + "</c:addressbook-multiget>",
                          {"Depth: 1", xml[0]});
            body.clear();
            inBody = 0;
        };
        for (const auto& [href, m] : server.members()) {
            body += "<d:href>" + href + "</d:href>";
            if (++inBody == 100)
                flush();
        }
        if (inBody)
            flush();
    }
    const double plainDown = bench::ms(t);
    bench::printLine(QStringLiteral("sync_down_%1_ms").arg(quick ? "1k" : "10k"), oursDown);
    bench::printLine(QStringLiteral("sync_down_%1_plain_ms").arg(quick ? "1k" : "10k"), plainDown);
    bench::printLine(QStringLiteral("sync_down_%1_vs_plain").arg(quick ? "1k" : "10k"), oursDown / plainDown);

    // nothing changed, on a book of 100k cards (10k in the quick run)
    {
        Responder big;
        QTemporaryDir book;
        {
            data::Database db(book.path());
            bench::generateCards(db, quick ? 10000 : 100000);
        }
        timedSync(book.path(), settingsFor(big.url()));
        cardsync::SyncResult r;
        const double idle = timedSync(book.path(), settingsFor(big.url()), &r);
        if (r.up + r.down + r.deletedHere + r.deletedThere) {
            std::fprintf(stderr, "a sync with nothing changed moved cards\n");
            return 1;
        }
        bench::printLine(QStringLiteral("sync_nochange_%1_ms").arg(quick ? "10k" : "100k"), idle);
    }

    if (!quick)  // Radicale takes minutes for its part
        radicale(1000);
    return 0;
}
