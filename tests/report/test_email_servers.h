#pragma once

// Real mail servers on 127.0.0.1 for the e-mail tests: aiosmtpd and a small http.server,
// both under Debian's own Python, started and stopped by the test.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace emailtest {

inline QString sourceDir() {
    return qEnvironmentVariable("TIZGEN_SOURCE_DIR");
}

inline QString script(const QString& name) {
    return sourceDir() + QStringLiteral("/tests/report/") + name;
}

/// A loopback port that nobody listens on right now.
inline int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

/// A server script run under /usr/bin/python3; it prints "PORT n" once it listens and ends
/// when its standard input closes.
class Server {
public:
    ~Server() { stop(); }

    bool start(const QString& scriptName, const QStringList& args) {
        proc_.setProgram(QStringLiteral("/usr/bin/python3"));
        proc_.setArguments(QStringList{script(scriptName)} + args);
        proc_.setProcessChannelMode(QProcess::SeparateChannels);
        proc_.start();
        if (!proc_.waitForStarted(5000))
            return false;
        QByteArray out;
        for (int i = 0; i < 100 && !out.contains('\n'); ++i) {
            proc_.waitForReadyRead(100);
            out += proc_.readAllStandardOutput();
        }
        if (!out.startsWith("PORT ")) {
            qWarning() << "server did not start:" << out << proc_.readAllStandardError();
            return false;
        }
        port_ = out.mid(5).trimmed().toInt();
        return true;
    }

    void stop() {
        if (proc_.state() == QProcess::NotRunning)
            return;
        proc_.closeWriteChannel();
        if (!proc_.waitForFinished(5000)) {
            proc_.terminate();
            if (!proc_.waitForFinished(3000))
                proc_.kill();
            proc_.waitForFinished(1000);
        }
    }

    int port() const { return port_; }
    QString errors() { return QString::fromUtf8(proc_.readAllStandardError()); }

private:
    QProcess proc_;
    int port_ = 0;
};

/// The facts of a received message as Python's e-mail parser reads it.
inline QJsonObject parseMessage(const QString& emlPath) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {script(QStringLiteral("test_email_parse.py")), emlPath});
    p.waitForFinished(10000);
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

inline QJsonObject readJson(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

/// Writes the settings file with mode 0600.
inline void writeSettings(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text);
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace emailtest
