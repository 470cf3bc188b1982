// The CardDAV sync's own cost, against a minimal CardDAV responder of this benchmark's own that
// answers from memory on 127.0.0.1: the first sync of a book up and of the same book down into
// an empty data file, each beside a plain libcurl loop that makes the very same requests (the
// responder notes each request of the sync, and the loop sends them again, with the same
// bodies, to the responder as the sync found it); a sync with nothing changed on the book; and,
// without a target, 1k cards up and down against Radicale.
//
//   tizgen-bench-sync [thousands...]   sizes in thousands of cards (1 10 100 without any);
//   tizgen-bench-sync quick            1k only, without Radicale
#include "bench/gen.h"
#include "bench/stats.h"
#include "data/database.h"
#include "sync/davclient.h"
#include "sync/engine.h"
#include "tests/sync/servers.h"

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
#include <sched.h>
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

    /// A request as it came, with the status it was answered with.
    struct Request {
        std::string method, path, body;
        std::vector<std::string> headers;
        std::string status;
    };
    /// The state of the book, to be taken up again by restore().
    struct Book {
        std::map<std::string, Member> members;
        std::map<std::string, long> gone;
        long version = 0;
    };
    Book book() {
        std::lock_guard<std::mutex> l(m_);
        return {members_, gone_, version_};
    }
    void restore(const Book& b) {
        std::lock_guard<std::mutex> l(m_);
        members_ = b.members;
        gone_ = b.gone;
        version_ = b.version;
    }
    /// Notes every request from now on.
    void record() {
        std::lock_guard<std::mutex> l(m_);
        recording_ = true;
        log_.clear();
    }
    std::vector<Request> stopRecording() {
        std::lock_guard<std::mutex> l(m_);
        recording_ = false;
        return std::move(log_);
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
            // the names of the headers are looked for in the head written small, made once
            std::string lower = head;
            for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
            auto header = [&](const char* name) {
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
            const std::string depth = header("depth"), ifMatch = header("if-match"),
                              ifNone = header("if-none-match"), type = header("content-type");
            answer(method, path, body, depth, ifMatch, ifNone, status, out, extra);
            {
                std::lock_guard<std::mutex> l(m_);
                if (recording_) {
                    Request r{method, path, body, {}, status};
                    if (!depth.empty()) r.headers.push_back("Depth: " + depth);
                    if (!ifMatch.empty()) r.headers.push_back("If-Match: " + ifMatch);
                    if (!ifNone.empty()) r.headers.push_back("If-None-Match: " + ifNone);
                    if (!type.empty()) r.headers.push_back("Content-Type: " + type);
                    log_.push_back(std::move(r));
                }
            }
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
    bool recording_ = false;
    std::vector<Request> log_;
};

size_t keep(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

/// The plain loop: the same requests, one libcurl handle, nothing read from or written to a
/// data file.
class Plain {
public:
    Plain() { h_ = curl_easy_init(); }
    ~Plain() { curl_easy_cleanup(h_); }
    /// The status line's code of the answer.
    long request(const std::string& method, const std::string& url, const std::string& body,
                 const std::vector<std::string>& headers) {
        std::string got;
        curl_easy_reset(h_);
        curl_easy_setopt(h_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(h_, CURLOPT_CUSTOMREQUEST, method.c_str());
        curl_easy_setopt(h_, CURLOPT_USERPWD, "ayse:parola");
        if (method != "DELETE") {
            curl_easy_setopt(h_, CURLOPT_POSTFIELDS, body.c_str());
            curl_easy_setopt(h_, CURLOPT_POSTFIELDSIZE, long(body.size()));
        }
        curl_easy_setopt(h_, CURLOPT_WRITEFUNCTION, keep);
        curl_easy_setopt(h_, CURLOPT_WRITEDATA, &got);
        curl_slist* l = nullptr;
        for (const std::string& x : headers) l = curl_slist_append(l, x.c_str());
        l = curl_slist_append(l, "Expect:");
        curl_easy_setopt(h_, CURLOPT_HTTPHEADER, l);
        curl_easy_perform(h_);
        curl_slist_free_all(l);
        long status = 0;
        curl_easy_getinfo(h_, CURLINFO_RESPONSE_CODE, &status);
        return status;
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

/// The processor time of the whole process (the sync or the plain loop, and the responder
/// beside it): on a machine shared with other work, the steadier measure of the two.
double processCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Timing {
    double ms = 0;   ///< the clock on the wall
    double cpu = 0;  ///< processor time
};

Timing timedSync(const QString& folder, const cardsync::Settings& s, cardsync::SyncResult* out = nullptr) {
    data::Database db(folder);
    db.createMissingTables();
    QElapsedTimer t;
    t.start();
    const double cpu = processCpuMs();
    const cardsync::SyncResult r = cardsync::synchronize(db, s);
    const Timing elapsed{bench::ms(t), processCpuMs() - cpu};
    if (r.exitCode() != 0) {
        std::fprintf(stderr, "sync failed: %s\n", qPrintable(r.lines().join('\n')));
        std::exit(1);
    }
    if (out)
        *out = r;
    return elapsed;
}

/// The plain loop: the sync's requests sent again, one after the other, with their bodies as
/// they came; false when an answer differs from the one the sync had.
Timing replay(Responder& server, const std::vector<Responder::Request>& requests, bool* same) {
    const std::string url = server.url().toStdString();
    const std::string origin = url.substr(0, url.find('/', 7));
    std::vector<long> statuses;
    statuses.reserve(requests.size());
    QElapsedTimer t;
    t.start();
    const double cpu = processCpuMs();
    {
        Plain plain;
        for (const Responder::Request& r : requests)
            statuses.push_back(plain.request(r.method, origin + r.path, r.body, r.headers));
    }
    const Timing elapsed{bench::ms(t), processCpuMs() - cpu};
    *same = true;
    for (size_t i = 0; i < requests.size(); ++i)
        *same = *same && std::to_string(statuses[i]) == requests[i].status.substr(0, 3);
    return elapsed;
}

void radicale(int n) {
    if (!QFile::exists(QStringLiteral("/usr/lib/python3/dist-packages/radicale/__init__.py")))
        return;
    synctest::Radicale server;
    if (!server.start()) {
        std::fprintf(stderr, "Radicale did not start\n");
        return;
    }
    const cardsync::Settings s = server.settings();
    QTemporaryDir up, down;
    {
        data::Database db(up.path());
        bench::generateCards(db, n);
    }
    bench::printLine(QStringLiteral("sync_radicale_1k_up_ms"), timedSync(up.path(), s).ms);
    bench::printLine(QStringLiteral("sync_radicale_1k_down_ms"), timedSync(down.path(), s).ms);
}

/// Keeps this thread, and the threads it starts, on the processor it runs on now.
///
/// Each request of the sync or of the plain loop hands the work to the responder's thread and
/// back. On one processor a hand-off is a switch from one thread to the other; when the
/// scheduler puts the two threads on two processors, each hand-off wakes a sleeping processor
/// (here, in a virtual machine, a costly exit to its host) and a request took about seven times
/// as long (about 200 against 30 µs for the plain loop at 10k; Nagle's delay plays no part: each
/// request goes out in one piece, Expect: 100-continue is off on both sides, and the plain
/// loop took as long with TCP_NODELAY off on both ends). Left to the scheduler, which
/// placement a run got swung the plain loop between 0.3 and 2 s at 10k, and the ratio with it.
/// Both sides of every ratio run on one processor: the same placement for both, and the one
/// where the transport costs least, so that the ratio holds the client's own cost.
class OneProcessor {
public:
    OneProcessor() {
        ::sched_getaffinity(0, sizeof was_, &was_);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(std::max(0, ::sched_getcpu()), &one);
        ::sched_setaffinity(0, sizeof one, &one);
    }
    ~OneProcessor() { ::sched_setaffinity(0, sizeof was_, &was_); }
    OneProcessor(const OneProcessor&) = delete;
    OneProcessor& operator=(const OneProcessor&) = delete;

private:
    cpu_set_t was_;
};

/// The first sync of n cards up and down, each beside its plain loop, then a sync with
/// nothing changed.
bool run(int thousands) {
    const QString size = bench::sizeName(thousands);
    const OneProcessor oneProcessor;  // before the responder's thread starts: it stays beside us
    Responder server;
    const cardsync::Settings s = settingsFor(server.url());
    QTemporaryDir up, down;
    {
        data::Database db(up.path());
        bench::generateCards(db, thousands * 1000);
    }
    // One turn: the sync of a data file, then its requests again in the plain loop, sent to the
    // book as the sync found it; the book is left as the sync left it. False when the plain
    // loop was answered otherwise.
    struct Turn {
        Timing ours, plain;
        size_t requests = 0;
    };
    auto turn = [&](const char* way, const QString& folder, Turn& t) {
        const Responder::Book before = server.book();
        server.record();
        t.ours = timedSync(folder, s);
        const std::vector<Responder::Request> requests = server.stopRecording();
        const Responder::Book after = server.book();
        server.restore(before);
        bool same = false;
        t.plain = replay(server, requests, &same);
        server.restore(after);
        t.requests = requests.size();
        if (!same)
            std::fprintf(stderr, "the plain loop was answered otherwise than the sync going %s\n", way);
        return same;
    };
    auto print = [&](const char* way, const Turn& t) {
        const QString line = QStringLiteral("sync_%1_%2_").arg(QLatin1String(way), size);
        bench::printLine(line + QStringLiteral("ms"), t.ours.ms);
        bench::printLine(line + QStringLiteral("plain_ms"), t.plain.ms);
        bench::printLine(line + QStringLiteral("vs_plain"), t.ours.ms / t.plain.ms);
        bench::printLine(line + QStringLiteral("cpu_vs_plain"), t.ours.cpu / t.plain.cpu);
        bench::printLine(line + QStringLiteral("requests"), double(t.requests));
    };
    // Going up, a run takes a few hundred milliseconds at 10k and single runs swing by a third
    // on this machine: the sync and the plain loop take turns, each from the same book and the
    // same data file, and the medians of seven are held against each other.
    {
        const Responder::Book before = server.book();
        std::vector<double> ours, plain, oursCpu, plainCpu;
        Turn t;
        constexpr int kTurns = 7;
        for (int rep = 0; rep < kTurns; ++rep) {
            QTemporaryDir copy;
            for (const QString& f : QDir(up.path()).entryList(QDir::Files))
                bench::copyToDisk(up.path() + QLatin1Char('/') + f, copy.path() + QLatin1Char('/') + f);
            server.restore(before);
            // the last run's data file is the one the later steps go on with
            if (!turn("up", rep == kTurns - 1 ? up.path() : copy.path(), t))
                return false;
            ours.push_back(t.ours.ms);
            plain.push_back(t.plain.ms);
            oursCpu.push_back(t.ours.cpu);
            plainCpu.push_back(t.plain.cpu);
            std::fprintf(stderr, "up run %d: %.1f ms against %.1f ms\n", rep + 1, t.ours.ms, t.plain.ms);
        }
        t.ours = {bench::median(ours), bench::median(oursCpu)};
        t.plain = {bench::median(plain), bench::median(plainCpu)};
        print("up", t);
    }
    Turn coming;
    if (!turn("down", down.path(), coming))
        return false;
    print("down", coming);
    const Timing down10 = coming.ours, downPlain = coming.plain;
    // The plain loop stores nothing. The floor of storing the cards that came down: the very
    // rows the sync stored, put into an empty folder of the same tables, indexes, identity
    // trigger and search index through the SQLite C API in one transaction (as the import's
    // limit is), the median of three; and the same with the search index filled in one
    // statement at the end, which costs less than its trigger's insert for each row (the sync
    // itself keeps the index so). The sync is held to the plain requests and the lower floor.
    std::vector<double> floors, atEnd;
    for (int rep = 0; rep < 3; ++rep) {
        QTemporaryDir empty, empty2;
        floors.push_back(bench::plainInsert(down.path(), empty.path()));
        atEnd.push_back(bench::plainInsert(down.path(), empty2.path(), true));
    }
    const double floorMs = bench::median(floors);
    const QString downLine = QStringLiteral("sync_down_%1_").arg(size);
    bench::printLine(downLine + QStringLiteral("cpu_ms"), down10.cpu);
    bench::printLine(downLine + QStringLiteral("store_floor_ms"), floorMs);
    bench::printLine(downLine + QStringLiteral("store_floor_index_at_end_ms"), bench::median(atEnd));
    bench::printLine(downLine + QStringLiteral("vs_plain_plus_store"),
                     down10.ms / (downPlain.ms + std::min(floorMs, bench::median(atEnd))));

    cardsync::SyncResult r;
    const Timing idle = timedSync(up.path(), s, &r);
    if (r.up + r.down + r.deletedHere + r.deletedThere) {
        std::fprintf(stderr, "a sync with nothing changed moved cards\n");
        return false;
    }
    bench::printLine(QStringLiteral("sync_nochange_%1_ms").arg(size), idle.ms);
    bench::printLine(QStringLiteral("sync_nochange_%1_cpu_ms").arg(size), idle.cpu);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const bool quick = app.arguments().contains(QStringLiteral("quick"));
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        if (const int k = QString::fromLatin1(argv[i]).toInt())
            sizes << k;
    if (sizes.isEmpty())
        sizes = quick ? QList<int>{1} : QList<int>{1, 10, 100};
    for (int k : sizes)
        if (!run(k))
            return 1;
    if (!quick)  // Radicale takes minutes for its part
        radicale(1000);
    return 0;
}
