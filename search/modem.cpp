/*
 * Drives a modem on a serial port. dial opens and sets up the port and writes the dial command,
 * and readAnswers splits the incoming bytes into lines. Each line that modemAnswerText turns into
 * text becomes a status, and a final answer also emits answered. hangUp writes ATH and closes the
 * port, and buffer_ carries an unfinished line between reads, cleared whenever a call starts or
 * ends.
 */
#include "search/modem.h"

#include "search/searchcore.h"

#include <QSerialPort>

namespace search {

ModemLink::ModemLink(QObject* parent) : QObject(parent), port_(new QSerialPort(this)) {
    connect(port_, &QSerialPort::readyRead, this, &ModemLink::readAnswers);
}

ModemLink::~ModemLink() {
    // With signals blocked, the hang-up in the destructor emits nothing to any receiver.
    blockSignals(true);
    hangUp();
}

bool ModemLink::isOpen() const {
    return port_->isOpen();
}

void ModemLink::setStatus(const QString& text) {
    status_ = text;
    emit statusChanged(text);
}

bool ModemLink::dial(const QString& device, const QString& dialString) {
    // An open call is ended first, so only one call at a time uses the port.
    hangUp();
    device_ = device;
    buffer_.clear();
    port_->setPortName(device);
    if (!port_->open(QIODevice::ReadWrite)) {
        QString why;
        switch (port_->error()) {
            case QSerialPort::DeviceNotFoundError:
                why = QStringLiteral("böyle bir aygıt yok");
                break;
            case QSerialPort::PermissionError:
                why = QStringLiteral("izin yok ya da başka bir program kullanıyor");
                break;
            default:
                why = port_->errorString();
                break;
        }
        setStatus(QStringLiteral("Modem portu açılamadı: %1 (%2).").arg(device, why));
        return false;
    }
    port_->setBaudRate(QSerialPort::Baud9600);
    port_->setDataBits(QSerialPort::Data8);
    port_->setParity(QSerialPort::NoParity);
    port_->setStopBits(QSerialPort::OneStop);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    // Discards bytes left in the port's buffers before the command goes out.
    port_->clear();
    // toLatin1 turns characters outside Latin-1 into question marks; for example the dial string
    // 0212 becomes ATDT0212;\r.
    const QByteArray cmd = "ATDT" + dialString.toLatin1() + ";\r";
    // A short write, or -1 for an error, counts as failure and closes the port.
    if (port_->write(cmd) != cmd.size()) {
        setStatus(QStringLiteral("Modeme yazılamadı: %1.").arg(device));
        port_->close();
        return false;
    }
    port_->flush();
    setStatus(QStringLiteral("Numara çevriliyor: %1").arg(dialString));
    return true;
}

void ModemLink::hangUp() {
    if (!port_->isOpen())
        return;
    // answers that arrive while hanging up belong to the call that ends: they are not read
    const bool blocked = port_->blockSignals(true);
    port_->write("ATH\r");
    // Gives ATH up to one second to be written before the port closes.
    port_->waitForBytesWritten(1000);
    port_->close();
    port_->blockSignals(blocked);
    buffer_.clear();
}

void ModemLink::readAnswers() {
    buffer_ += port_->readAll();
    for (;;) {
        int end = -1;
        // Either CR or LF ends a line. For example, \r\nOK\r\n yields an empty line, OK and
        // another empty line, and the empty ones are skipped below.
        for (int i = 0; i < buffer_.size(); ++i)
            if (buffer_[i] == '\r' || buffer_[i] == '\n') {
                end = i;
                break;
            }
        if (end < 0)
            break;
        const QString line = QString::fromLatin1(buffer_.left(end)).trimmed();
        buffer_.remove(0, end + 1);
        if (line.isEmpty() || line.startsWith(QLatin1String("AT"), Qt::CaseInsensitive))
            continue;  // blank line or the modem's echo of our command
        const QString text = modemAnswerText(line);
        if (text.isEmpty())
            continue;
        setStatus(text);
        const QString a = line.toUpper();
        // OK, any CONNECT answer or an answer modemAnswerFails accepts is final; every other line
        // with text only updates the status.
        if (a == QLatin1String("OK") || a.startsWith(QLatin1String("CONNECT")) ||
            modemAnswerFails(line))
            emit answered(a, modemAnswerFails(line));
    }
}

}  // namespace search
