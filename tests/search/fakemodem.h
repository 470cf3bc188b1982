#pragma once

// The far end of a pseudo-terminal that answers like a Hayes modem: it echoes each command,
// answers a dial command with the answer the test sets (or nothing), and ATH with OK.
#include <QByteArray>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

class FakeModem : public QObject {
public:
    FakeModem() {
        char name[256] = {};
        if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
            return;
        termios t;
        ::tcgetattr(slave_, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(slave_, TCSANOW, &t);
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        device = QString::fromLocal8Bit(name);
        notifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { readCommands(); });
    }
    ~FakeModem() override {
        delete notifier_;
        if (master_ >= 0)
            ::close(master_);
        if (slave_ >= 0)
            ::close(slave_);
    }

    bool ok() const { return master_ >= 0; }
    /// The slave side's terminal settings (what the program set on its port).
    termios settings() const {
        termios t{};
        ::tcgetattr(slave_, &t);
        return t;
    }

    QString device;                ///< the slave's path, which the program opens
    QStringList commands;          ///< every command line received, without its CR
    QByteArray dialAnswer = "OK";  ///< answer to ATD...; empty: stay silent
    bool echo = true;

private:
    void readCommands() {
        char buf[256];
        for (;;) {
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0)
                break;
            pending_.append(buf, int(n));
        }
        int cr;
        while ((cr = pending_.indexOf('\r')) >= 0) {
            const QByteArray cmd = pending_.left(cr);
            pending_.remove(0, cr + 1);
            commands << QString::fromLatin1(cmd);
            QByteArray reply;
            if (echo)
                reply += cmd + "\r";
            if (cmd.startsWith("ATD")) {
                if (!dialAnswer.isEmpty())
                    reply += "\r\n" + dialAnswer + "\r\n";
            } else {
                reply += "\r\nOK\r\n";
            }
            ::write(master_, reply.constData(), size_t(reply.size()));
        }
    }

    int master_ = -1;
    int slave_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QByteArray pending_;
};
