#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSerialPort;

namespace search {

/// The link to a voice modem on a serial port: dials a number with "ATDT<dial>;" (the ";"
/// keeps the modem in command mode, so the user talks through the handset), reports the
/// modem's answers in Turkish, and hangs up with "ATH".
class ModemLink : public QObject {
    Q_OBJECT
public:
    explicit ModemLink(QObject* parent = nullptr);
    ~ModemLink() override;

    /// Opens the device at 9600 baud 8N1 and sends the dial command. False, with the reason in
    /// lastStatus(), when the port cannot be opened. A call still open is hung up first.
    bool dial(const QString& device, const QString& dialString);
    /// Sends "ATH" and closes the port; nothing when the port is closed.
    void hangUp();
    bool isOpen() const;
    QString device() const { return device_; }
    QString lastStatus() const { return status_; }

signals:
    /// A new status line for the user.
    void statusChanged(const QString& text);
    /// The modem gave its final answer to the dial command (OK, BUSY, NO CARRIER, ...).
    void answered(const QString& answer, bool failed);

private:
    void readAnswers();
    void setStatus(const QString& text);

    QSerialPort* port_;
    QString device_;
    QString status_;
    QByteArray buffer_;
};

}  // namespace search
