#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <atomic>

namespace report::mail {

/// How the connection to the mail server is protected.
enum class Security {
    StartTls,  ///< plain connection turned to TLS by STARTTLS before the login; refused without
    Tls,       ///< TLS from the first byte (port 465)
    None,      ///< no encryption: the password crosses the network readable
};

/// The text of a choice as it stands in the settings file: "STARTTLS", "TLS" or "none".
QString securityName(Security s);

/// The user's mail account, kept in the per-user settings file.
struct Settings {
    QString email;  ///< EMail: sender address, SMTP and web-mail user name
    QString pass;   ///< Pass: the mail password
    QString smtp;   ///< SMTP: the outgoing server's host name; also chooses the web-mail way
    int port = 25;  ///< Port: 25 unless the server takes mail elsewhere (465 means TLS at once)
    /// Security: without the line, TLS on port 465 and STARTTLS on any other
    Security security = Security::StartTls;
    bool securityKnown = true;  ///< false when the Security line holds no known choice
    QString webMailService;     ///< WebMail: the web-mail service address
    QString caFile;             ///< CAFile: certificates to trust beside the system's ones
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
/// 1..65535 reads as 0; Security takes STARTTLS, TLS or none in any letter case.
Settings parseSettings(const QByteArray& bytes);

/// Writes the account to the settings file, readable by its owner only: the lines of EMail,
/// Pass, SMTP, Port, Security and CAFile get the new values (CAFile is left out while empty
/// and absent); every other line (WebMail, comments, keys of other versions) stays as it was.
/// The file is replaced whole (a new file, then a rename), so a crash leaves the old one or
/// the new one; a link to a file elsewhere writes that file. Returns the reason of a failure,
/// or an empty text.
QString saveSettings(const QString& path, const Settings& s);

/// The caption of the messages that stop the sender's creation.
QString refusalCaption();
/// The first check the settings fail at the sender's creation (address, password, server,
/// port, security), or an empty text when they pass.
QString settingsProblem(const Settings& s);

/// Why a text cannot be the SMTP server's name (a blank, a control character, or a sign of an
/// address or a path in it), or an empty text when it can.
QString serverProblem(const QString& host);

/// Why a text cannot be used as one e-mail address in an SMTP command or a header (it is
/// empty, holds a line break, NUL or another control character, a blank, an angle bracket,
/// a second address, a letter outside ASCII, or is not of the form local@domain), or an empty
/// text when it can.
QString addressProblem(const QString& address);

/// The message shown for a recipient address that addressProblem refuses (empty when it
/// passes); the address is quoted with its control characters made visible.
QString recipientProblem(const QString& address);

/// True when the server name chooses the web-mail way: it contains HOTMAIL, YAHOO or MYNET
/// in any letter case (dotted or dotless i alike).
bool isWebMail(const QString& smtp);

/// The login name of the user running the program, trimmed of blanks and control characters.
QString senderName();

/// The program's file name up to its first dot, a blank and the report title.
QString subjectFor(const QString& executablePath, const QString& title);

/// A header text as RFC 2047 encoded words (UTF-8, base64) when it holds anything but plain
/// ASCII or is very long; the words are folded onto continuation lines so none is longer than
/// 75 characters. Line breaks and other control characters become one blank first, so no text
/// can start a header line of its own. Short plain ASCII comes back as it is.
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

/// The web-mail post body: the two envelope lines, an empty line, From (the sender's name
/// encoded as in an SMTP message), To, Subject (encoded) and Date (the locale's short day and
/// month names, the fixed zone text " -6000"), an empty line, and the HTML lines unchanged;
/// lines joined by CR LF. The addresses must have passed addressProblem.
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
    /// Set when the password and the message crossed without encryption (Security=none):
    /// the sentence that tells the user so.
    QString unencrypted;
};

/// One SMTP submission.
struct SmtpJob {
    Settings settings;
    QString recipient;
    QByteArray message;  ///< from buildMessage
    QString heloName;    ///< the name this machine gives in EHLO; its host name when empty
    int connectTimeoutSeconds = 20;
};

/// Sends one message by SMTP through libcurl, with SASL LOGIN, CRAM-MD5, EXTERNAL or PLAIN and
/// the account's address and password. The password goes only encrypted: STARTTLS is required
/// (a server that does not offer it gets no password and the send fails), or TLS from the
/// start; only Security=none sends without encryption, and the outcome says so. An address
/// that addressProblem refuses fails the send before any connection. Blocks until the
/// exchange ends; `cancel` (may be null) breaks it off. Safe to run on a worker thread.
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
/// send-message address. An http:// address (the service's or the announced one) gets the
/// password only with Security=none; otherwise the send fails before the request. Blocks;
/// `cancel` may be null.
Outcome sendWebMail(const WebMailJob& job, const std::atomic<bool>* cancel = nullptr);

/// Logs in with the settings and sends nothing: SMTP up to the login (then NOOP and QUIT),
/// or the web-mail discovery. Delivered means the login was taken; `text` says in Turkish
/// what happened (and whether the connection was encrypted). Blocks; `cancel` may be null.
Outcome tryLogin(const Settings& s, int connectTimeoutSeconds = 20,
                 const std::atomic<bool>* cancel = nullptr);

}  // namespace report::mail
