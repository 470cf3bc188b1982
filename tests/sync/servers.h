#pragma once

// Real CardDAV servers on 127.0.0.1 for the sync tests: Radicale, and a small responder of
// our own for what Radicale never does (412 answers, members kept under another href,
// cards rewritten on PUT). Both are started and stopped by the test, in a temporary folder.

#include "sync/davclient.h"
#include "sync/settings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace synctest {

inline QString sourceDir() {
    return qEnvironmentVariable("TIZGEN_SOURCE_DIR");
}

/// A loopback port that nobody listens on right now.
inline int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

inline bool listening(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

/// A server process that listens on a port of 127.0.0.1 until stopped.
class Process {
public:
    ~Process() { stop(); }
    bool start(const QString& program, const QStringList& args, int port) {
        port_ = port;
        proc_.setProgram(program);
        proc_.setArguments(args);
        proc_.setProcessChannelMode(QProcess::MergedChannels);
        proc_.start();
        if (!proc_.waitForStarted(5000))
            return false;
        for (int i = 0; i < 150; ++i) {
            if (listening(port))
                return true;
            if (proc_.waitForFinished(100))
                break;
        }
        qWarning() << "server did not start:" << proc_.readAll();
        return false;
    }
    void stop() {
        if (proc_.state() == QProcess::NotRunning)
            return;
        proc_.terminate();
        if (!proc_.waitForFinished(5000)) {
            proc_.kill();
            proc_.waitForFinished(2000);
        }
    }
    int port() const { return port_; }

private:
    QProcess proc_;
    int port_ = 0;
};

/// Radicale with one user and one address book, its files in a temporary folder.
class Radicale {
public:
    static constexpr const char* user = "ayse";
    static constexpr const char* pass = "gizli-şifre";

    bool start() {
        if (!dir_.isValid())
            return false;
        if (!port_)
            port_ = freePort();
        const QString root = dir_.path();
        QFile users(root + QStringLiteral("/users"));
        if (!users.open(QIODevice::WriteOnly))
            return false;
        users.write(QByteArray(user) + ':' + QByteArray(pass) + '\n');
        users.close();
        // the address book exists before the first sync, as one made in a server's web page
        const QString book = root + QStringLiteral("/collections/collection-root/ayse/rehber");
        QDir().mkpath(book);
        QFile props(book + QStringLiteral("/.Radicale.props"));
        if (!props.exists() && props.open(QIODevice::WriteOnly))
            props.write(R"({"D:displayname": "Rehber", "tag": "VADDRESSBOOK"})");
        props.close();
        QFile config(root + QStringLiteral("/config"));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        config.write(QStringLiteral("[server]\nhosts = 127.0.0.1:%1\n"
                                    "[auth]\ntype = htpasswd\nhtpasswd_filename = %2/users\n"
                                    "htpasswd_encryption = plain\ndelay = 0\n"
                                    "[storage]\nfilesystem_folder = %2/collections\n"
                                    "[rights]\ntype = owner_only\n[web]\ntype = none\n"
                                    "[logging]\nlevel = warning\n")
                         .arg(port_)
                         .arg(root)
                         .toUtf8());
        config.close();
        return proc_.start(QStringLiteral("/usr/bin/python3"),
                           {QStringLiteral("-m"), QStringLiteral("radicale"), QStringLiteral("--config"),
                            root + QStringLiteral("/config")},
                           port_);
    }
    void stop() { proc_.stop(); }
    int port() const { return port_; }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/ayse/rehber/").arg(port_); }
    cardsync::Settings settings() const {
        cardsync::Settings s;
        s.url = url();
        s.user = QString::fromLatin1(user);
        s.pass = QString::fromUtf8(pass);
        return s;
    }
    /// The member files of the address book (each a card).
    QStringList members() const {
        return QDir(dir_.path() + QStringLiteral("/collections/collection-root/ayse/rehber"))
            .entryList({QStringLiteral("*.vcf")}, QDir::Files);
    }

private:
    QTemporaryDir dir_;
    Process proc_;
    int port_ = 0;
};

/// The responder of tests/sync/carddav_responder.py (see there for its modes).
class Responder {
public:
    bool start(const QString& mode) {
        port_ = freePort();
        return proc_.start(QStringLiteral("/usr/bin/python3"),
                           {sourceDir() + QStringLiteral("/tests/sync/carddav_responder.py"),
                            QStringLiteral("--port"), QString::number(port_),
                            QStringLiteral("--mode"), mode},
                           port_);
    }
    cardsync::Settings settings() const {
        cardsync::Settings s;
        s.url = QStringLiteral("http://127.0.0.1:%1/book/").arg(port_);
        s.user = QStringLiteral("ayse");
        s.pass = QStringLiteral("parola");
        return s;
    }

private:
    Process proc_;
    int port_ = 0;
};

}  // namespace synctest
