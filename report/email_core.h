#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <atomic>

namespace report::mail {

/// The user's mail account, read from the per-user settings file and never written back.
struct Settings {
    QString email;  ///< EMail: sender address, SMTP and web-mail user name
    QString pass;   ///< Pass: the mail password
    QString smtp;   ///< SMTP: the outgoing server's host name; also chooses the web-mail way
    int port = 25;  ///< Port: 25 unless the server takes mail elsewhere (465 means TLS at once)
    QString webMailService;  ///< WebMail: the web-mail service address
    QString caFile;          ///< CAFile: certificates to trust beside the system's ones
};

/// The web-mail service address used when the settings name none.
QString defaultWebMailService();

/// The settings file: $XDG_CONFIG_HOME/tizgen/eposta.ini (~/.config/tizgen/eposta.ini).
QString settingsPath();

/// What reading the settings file gave: the settings, or the text of a refusal.
struct SettingsRead {
    Settings settings;
    QString refusal;  ///< empty when the file could be used
};

/// Reads the settings file. A missing file is made (with its folder) readable by its owner
/// only, holding the empty keys; a file that others may read or change is refused, since the
/// password stands in it as plain text. Never writes an existing file.
SettingsRead readSettings(const QString& path);

/// Reads "Key=Value" lines (keys in any letter case; "[section]", ";" and "#" lines skipped;
/// blanks around a value dropped, double quotes around it too). UTF-8, or Windows-1254 when
/// the bytes are no valid UTF-8. Unknown keys are ignored; a Port that is no number in
/// 1..65535 reads as 0.
Settings parseSettings(const QByteArray& bytes);

/// The caption of the messages that stop the sender's creation.
QString refusalCaption();
/// The first check the settings fail at the sender's creation (address, password, server,
/// port), or an empty text when they pass.
QString settingsProblem(const Settings& s);

/// True when the server name chooses the web-mail way: it contains HOTMAIL, YAHOO or MYNET
/// in any letter case (dotted or dotless i alike).
bool isWebMail(const QString& smtp);

/// The login name of the user running the program, trimmed of blanks and control characters.
QString senderName();

/// The program's file name up to its first dot, a blank and the report title.
QString subjectFor(const QString& executablePath, const QString& title);

/// A header text as RFC 2047 encoded words (UTF-8, base64) when it holds anything but plain
/// ASCII; the words are folded onto continuation lines so none is longer than 75 characters.
/// Plain ASCII comes back as it is.
QByteArray encodeHeaderText(const QString& text);

/// Quoted-printable (RFC 2045): line breaks (LF or CR LF) become CR LF, no line is longer than
/// 76 characters, blanks before a line break are encoded.
QByteArray quotedPrintable(const QByteArray& bytes);

/// The SMTP message of a printout.
struct Message {
    QString fromName;  ///< the sender's display name
    QString from;      ///< the sender's address
    QString to;        ///< the recipient
    QString subject;
    QByteArray html;  ///< the printout as an HTML file (UTF-8)
    QString fileName = QStringLiteral("Dosya.HTM");
    QDateTime date;       ///< the Date header; the current time when invalid
    QByteArray boundary;  ///< made when empty
};

/// The whole message, headers and body, lines ended by CR LF: From and Sender with the display
/// name, To, Subject (encoded), Date, Message-ID, MIME-Version, X-Mailer "Orvu", and a
/// multipart/related body with the HTML as its text part and again as the attached file
/// (content-id, type "plain/html", disposition attachment, quoted-printable).
QByteArray buildMessage(const Message& m);

/// The user agent sent with every web-mail request.
QByteArray webMailUserAgent();
/// The discovery request's propfind document.
QByteArray propfindDocument();

/// The web-mail post body: the two envelope lines, an empty line, From, To, Subject and Date
/// (the locale's short day and month names, the fixed zone text " -6000"), an empty line, and
/// the HTML lines unchanged; lines joined by CR LF.
QByteArray webMailBody(const QString& email, const QString& recipient, const QString& senderName,
                       const QString& title, const QDateTime& now, const QLocale& locale,
                       const QByteArray& html);

/// True when a discovery answer is an XML document with an element in it.
bool hasXmlContent(const QByteArray& answer);
/// The send-message address announced by a discovery answer (hm:sendmsg), resolved against
/// the service address; the service address itself when the answer names none.
QString sendMessageAddress(const QByteArray& answer, const QString& serviceAddress);

/// How a send ended.
struct Outcome {
    enum Kind {
        Delivered,      ///< the server accepted the message (SMTP) or the post (web mail)
        NoConnection,   ///< no connection could be made: wait and try again
        Failed,         ///< refused or broken off; `text` holds the reason and the server's words
        EmptyAnswer,    ///< web mail: the discovery answer was empty
        InvalidAnswer,  ///< web mail: the discovery answer was no XML with content
    };
    Kind kind = Failed;
    QString text;
};

/// One SMTP submission.
struct SmtpJob {
    Settings settings;
    QString recipient;
    QByteArray message;  ///< from buildMessage
    QString heloName;    ///< the name this machine gives in EHLO; its host name when empty
    int connectTimeoutSeconds = 20;
};

/// Sends one message by SMTP through libcurl: STARTTLS whenever the server offers it, SASL
/// LOGIN, CRAM-MD5, EXTERNAL or PLAIN with the account's address and password. Blocks until
/// the exchange ends; `cancel` (may be null) breaks it off. Safe to run on a worker thread.
Outcome sendSmtp(const SmtpJob& job, const std::atomic<bool>* cancel = nullptr);

/// One web-mail send.
struct WebMailJob {
    Settings settings;
    QString recipient;
    QString senderName;
    QString title;
    QByteArray html;
    QDateTime now;
    QLocale locale;
};

/// The web-mail exchange: discovery (PROPFIND), then the post of the message to the
/// send-message address. Blocks; `cancel` may be null.
Outcome sendWebMail(const WebMailJob& job, const std::atomic<bool>* cancel = nullptr);

}  // namespace report::mail
