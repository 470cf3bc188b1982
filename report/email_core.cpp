/*
 * Builds and sends one HTML page as mail, and reads and writes the mail settings file it uses.
 * readSettings creates the Key=Value file readable by its owner only and refuses it when others
 * can read it. parseSettings fills in the defaults, and settingsProblem checks the result.
 * buildMessage turns the HTML into a MIME message that sendSmtp delivers over SMTP through
 * libcurl. sendWebMail instead asks an HTTP mail service, with PROPFIND, for its send address and
 * posts there; tryLogin checks settings and login without sending anything. Every result is an
 * Outcome whose kind and Turkish text tell the user what happened.
 */
#include "report/email_core.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QStringDecoder>
#include <QSysInfo>
#include <QUrl>
#include <QXmlStreamReader>

#include <curl/curl.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace report::mail {

QString defaultWebMailService() {
    return QStringLiteral("http://services.msn.com/svcs/hotmail/httpmail.asp");
}

QString settingsPath() {
    // A relative XDG_CONFIG_HOME is not used; the path then falls back to ~/.config in the home
    // folder.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/tizgen/eposta.ini");
}

namespace {

// Windows-1254 bytes 0x80..0xFF; the rest of the page is Latin-1.
QString decode1254(const QByteArray& bytes) {
    static const char16_t high[32] = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0xFFFD, 0x0178};
    QString out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        char16_t u = b;
        if (b >= 0x80 && b < 0xA0)
            u = high[b - 0x80];
        else if (b == 0xD0)
            u = 0x011E;  // Ğ
        else if (b == 0xDD)
            u = 0x0130;  // İ
        else if (b == 0xDE)
            u = 0x015E;  // Ş
        else if (b == 0xF0)
            u = 0x011F;  // ğ
        else if (b == 0xFD)
            u = 0x0131;  // ı
        else if (b == 0xFE)
            u = 0x015F;  // ş
        out += QChar(u);
    }
    return out;
}

QString decodeText(const QByteArray& bytes) {
    // The stateless UTF-8 decode is tried first. Any invalid sequence sends the whole buffer to
    // the one-byte reading, so a file is read one way or the other, never mixed.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(bytes);
    if (!utf8.hasError())
        return s;
    return decode1254(bytes);
}

QString problemFileText(const QString& path, const QString& what) {
    return QStringLiteral("E-posta ayar dosyası \"%1\" %2").arg(path, what);
}

}  // namespace

// This is the text written to and matched in the file. StartTls falls out of the switch to the
// final return.
QString securityName(Security s) {
    switch (s) {
        case Security::Tls:
            return QStringLiteral("TLS");
        case Security::None:
            return QStringLiteral("none");
        case Security::StartTls:
            break;
    }
    return QStringLiteral("STARTTLS");
}

namespace {

// One "Key=Value" line: the key in small letters and the value without its blanks and quotes.
bool keyValue(QString line, QString* key, QString* value) {
    // Comment, section and blank lines give false, as does a line without "=". The key is lowered
    // so that "EMail" and "email" match. One pair of enclosing quotes is stripped after trimming,
    // so Pass=" x " gives " x ".
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')) ||
        line.startsWith(QLatin1Char('[')))
        return false;
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    *key = line.left(eq).trimmed().toLower();
    QString v = line.mid(eq + 1).trimmed();
    if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
        v = v.mid(1, v.size() - 2);
    *value = v;
    return true;
}

QStringList settingsLines(const QByteArray& bytes) {
    QString text = decodeText(bytes);
    // A leading byte-order mark would otherwise stick to the first key and stop it from matching.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    // The empty piece after a final newline is dropped, so each rewrite does not add another blank
    // line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

}  // namespace

Settings parseSettings(const QByteArray& bytes) {
    Settings s;
    bool portSeen = false;
    QString security;
    for (const QString& line : settingsLines(bytes)) {
        QString key, value;
        if (!keyValue(line, &key, &value))
            continue;
        if (key == QLatin1String("email"))
            s.email = value;
        else if (key == QLatin1String("pass"))
            s.pass = value;
        else if (key == QLatin1String("smtp"))
            s.smtp = value;
        else if (key == QLatin1String("port")) {
            portSeen = true;
            bool ok = false;
            const int p = value.toInt(&ok);
            // A value that is not a number, or is outside 1..65535, gives 0, which settingsProblem
            // reports. An empty value means 25. For example, "Port=70000" gives 0 and "Port="
            // gives 25.
            s.port = (ok && p >= 1 && p <= 65535) ? p : 0;
            if (value.isEmpty())
                s.port = 25;
        } else if (key == QLatin1String("security"))
            security = value;
        else if (key == QLatin1String("webmail"))
            s.webMailService = value;
        else if (key == QLatin1String("cafile"))
            s.caFile = value;
    }
    if (!portSeen)
        s.port = 25;
    // no choice written: the port's usual one
    s.security = s.port == 465 ? Security::Tls : Security::StartTls;
    // A written Security value has to match one of the three names, ignoring case. Anything else,
    // such as "ssl", clears securityKnown while security keeps the port's default.
    if (!security.isEmpty()) {
        s.securityKnown = false;
        for (Security c : {Security::StartTls, Security::Tls, Security::None})
            if (security.compare(securityName(c), Qt::CaseInsensitive) == 0) {
                s.security = c;
                s.securityKnown = true;
            }
    }
    if (s.webMailService.isEmpty())
        s.webMailService = defaultWebMailService();
    return s;
}

QString saveSettings(const QString& path, const Settings& s) {
    const QList<QPair<QString, QString>> shown = {
        {QStringLiteral("EMail"), s.email},
        {QStringLiteral("Pass"), s.pass},
        {QStringLiteral("SMTP"), s.smtp},
        {QStringLiteral("Port"), QString::number(s.port)},
        {QStringLiteral("Security"), securityName(s.security)},
        {QStringLiteral("CAFile"), s.caFile}};
    // A value holding a control character is refused before anything is written, because a line
    // break would split its Key=Value line.
    for (const auto& [key, value] : shown)
        for (QChar c : value)
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                return QStringLiteral("%1 değerinde satır sonu ya da denetim karakteri var.")
                    .arg(key);
    // a value with blanks at its ends or in quotes of its own is written in quotes
    auto line = [](const QString& key, const QString& value) {
        const bool quote =
            !value.isEmpty() &&
            (value != value.trimmed() || (value.size() >= 2 && value.startsWith(QLatin1Char('"')) &&
                                          value.endsWith(QLatin1Char('"'))));
        return key + QLatin1Char('=') +
               (quote ? QLatin1Char('"') + value + QLatin1Char('"') : value);
    };

    QString target = path;
    const QFileInfo info(path);
    // A symbolic link is followed, so the rename replaces the file it points to and the link
    // itself stays.
    if (info.isSymLink() && !info.canonicalFilePath().isEmpty())
        target = info.canonicalFilePath();
    QStringList old;
    QFile in(target);
    if (in.exists()) {
        if (!in.open(QIODevice::ReadOnly))
            return problemFileText(target, QStringLiteral("okunamadı: %1").arg(in.errorString()));
        old = settingsLines(in.readAll());
        in.close();
    }
    QStringList out;
    QSet<QString> written;
    // Old lines keep their order. The first line of a known key is replaced in place by the new
    // value, and unknown lines and comments are copied as they are. WebMail is not among the
    // written keys, so its line is kept as found.
    for (const QString& l : old) {
        QString key, value;
        int known = -1;
        if (keyValue(l, &key, &value))
            for (int i = 0; i < shown.size(); ++i)
                if (shown[i].first.toLower() == key)
                    known = i;
        if (known < 0) {
            out << l;
        } else if (!written.contains(key)) {  // a second line of the same key goes
            out << line(shown[known].first, shown[known].second);
            written.insert(key);
        }
    }
    // Keys the file did not have are appended at the end. CAFile is appended only when it has a
    // value.
    for (const auto& [key, value] : shown)
        if (!written.contains(key.toLower()) &&
            !(key == QLatin1String("CAFile") && value.isEmpty()))
            out << line(key, value);
    const QByteArray bytes = (out.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();

    const QString folder = QFileInfo(target).absolutePath();
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder))
            return problemFileText(target, QStringLiteral("yazılamadı: klasör yapılamadı."));
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }
    // The new text goes to a unique temporary file beside the target and is then renamed over it.
    // A reader therefore sees either the whole old file or the whole new one.
    QByteArray tmp = QFile::encodeName(target) + ".XXXXXX";
    const int fd = ::mkstemp(tmp.data());  // made readable by its owner only
    if (fd < 0)
        return problemFileText(
            target,
            QStringLiteral("yazılamadı: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    ::fchmod(fd, 0600);
    qsizetype done = 0;
    // write may take fewer bytes than asked. The loop continues from where it stopped, retries on
    // EINTR and stops on any other error or on a zero-byte write.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    int err = 0;
    // A short write that left errno at zero is reported as EIO. fsync runs before the rename, so
    // the data is on disk before the new name points to it.
    if (done != bytes.size())
        err = errno ? errno : EIO;
    else if (::fsync(fd) != 0)
        err = errno;
    ::close(fd);
    // On any failure the temporary file is removed, and the error of the write, the fsync or the
    // rename is reported, in that order of precedence.
    if (err != 0 || ::rename(tmp.constData(), QFile::encodeName(target).constData()) != 0) {
        const int e = err ? err : errno;
        ::unlink(tmp.constData());
        return problemFileText(
            target, QStringLiteral("yazılamadı: %1").arg(QString::fromLocal8Bit(std::strerror(e))));
    }
    return QString();
}

SettingsRead readSettings(const QString& path) {
    SettingsRead r;
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // A stat failure for any reason other than a missing file is refused, with the system's error
    // text.
    if (::stat(native.constData(), &st) != 0) {
        if (errno != ENOENT) {
            r.refusal = problemFileText(
                path,
                QStringLiteral("okunamadı: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
            return r;
        }
        // a new file, readable by its owner only, with the keys to fill in
        const QString folder = QFileInfo(path).absolutePath();
        QDir().mkpath(folder);
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        // O_EXCL makes the create fail if the file appeared in the meantime. The result of the
        // write is ignored, and the returned settings are those of an empty file: port 25,
        // StartTls, and an empty address.
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            static const char empty[] = "EMail=\nPass=\nSMTP=\n";
            const ssize_t n = ::write(fd, empty, sizeof empty - 1);
            (void)n;
            ::close(fd);
        }
        r.settings = parseSettings(QByteArray());
        return r;
    }
    // Any permission bit for group or others refuses the file, because it holds the password.
    if (st.st_mode & 0077) {
        r.refusal = problemFileText(
            path, QStringLiteral("başkalarınca da okunabiliyor; içindeki şifre korunmuyor. "
                                 "Dosyayı yalnız siz okuyabilin: chmod 600 \"%1\"")
                      .arg(path));
        return r;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        r.refusal = problemFileText(path, QStringLiteral("okunamadı: %1").arg(f.errorString()));
        return r;
    }
    r.settings = parseSettings(f.readAll());
    return r;
}

QString refusalCaption() {
    return QStringLiteral("E-Posta gönderemezsiniz.");
}

// Checks run in a fixed order and only the first problem found is returned. An empty result means
// the settings can be used for sending.
QString settingsProblem(const Settings& s) {
    if (s.email.isEmpty())
        return QStringLiteral("Ayarlarda kendi e-posta adresinizi yazmamışsınız.");
    if (s.pass.isEmpty())
        return QStringLiteral("Ayarlarda kendi e-posta şifrenizi yazmamışsınız.");
    if (s.smtp.isEmpty())
        return QStringLiteral("Ayarlarda kendi SMTP adresinizi yazmamışsınız.");
    if (s.port == 0)
        return QStringLiteral("Ayarlardaki Port bir kapı numarası (1 - 65535) değil.");
    if (!s.securityKnown)
        return QStringLiteral("Ayarlardaki Security değeri STARTTLS, TLS ya da none olmalı.");
    const QString address = addressProblem(s.email);
    if (!address.isEmpty())
        return QStringLiteral("Ayarlardaki e-posta adresi kullanılamaz: %1.").arg(address);
    return serverProblem(s.smtp.trimmed());
}

QString serverProblem(const QString& host) {
    // Blanks, control characters and URL or path marks are refused, because the host name is put
    // into a libcurl URL.
    for (QChar c : host)
        if (c.unicode() <= 0x20 || c.unicode() == 0x7F || QStringLiteral("/@?#\\<>").contains(c))
            return QStringLiteral(
                "SMTP sunucusunun adında kullanılamayacak bir işaret var: "
                "yalnız sunucunun adını yazın (posta.ornek.com.tr).");
    return QString();
}

// The checks go from control characters and line separators to spaces, angle brackets, lists,
// non-ASCII letters and quoting marks. The last check requires exactly one "@" with text on both
// sides, so "@x", "a@" and "a@b@c" all fail.
QString addressProblem(const QString& address) {
    if (address.isEmpty())
        return QStringLiteral("adres boş");
    for (QChar c : address)
        if (c.category() == QChar::Other_Control || c == QChar(0x2028) || c == QChar(0x2029))
            return QStringLiteral("adreste satır sonu ya da denetim karakteri var");
    for (QChar c : address)
        if (c.isSpace())
            return QStringLiteral("adreste boşluk var");
    if (address.contains(QLatin1Char('<')) || address.contains(QLatin1Char('>')))
        return QStringLiteral("adreste < ya da > işareti var");
    if (address.contains(QLatin1Char(',')) || address.contains(QLatin1Char(';')))
        return QStringLiteral("tek bir adres yazın (virgülsüz, noktalı virgülsüz)");
    for (QChar c : address)
        if (c.unicode() > 0x7E)
            return QStringLiteral("adreste Türkçe harf ya da başka bir ASCII dışı işaret var");
    for (QChar c : address)
        if (QStringLiteral("\"()[]\\:").contains(c))
            return QStringLiteral("adreste kullanılamayacak bir işaret var (%1)").arg(c);
    const int at = address.indexOf(QLatin1Char('@'));
    if (at <= 0 || at == address.size() - 1 || address.indexOf(QLatin1Char('@'), at + 1) >= 0)
        return QStringLiteral("adres ad@alan.adı biçiminde olmalı");
    if (address.size() > 254)
        return QStringLiteral("adres çok uzun");
    return QString();
}

QString recipientProblem(const QString& address) {
    const QString why = addressProblem(address);
    if (why.isEmpty())
        return why;
    QString shown;
    // Control characters are shown as their Unicode control pictures, so the user can see where a
    // hidden line break stands.
    for (QChar c : address) shown += c.unicode() < 0x20 ? QChar(0x2400 + c.unicode()) : c;  // ␍ ␊ ␀
    return QStringLiteral("“%1” bir e-posta adresi olarak kullanılamaz: %2.").arg(shown, why);
}

bool isWebMail(const QString& smtp) {
    // The server name is upper-cased and any match anywhere in it counts, so a host name that
    // merely contains one of the three names is also treated as web mail.
    QString up = smtp.toUpper();
    up.replace(QChar(0x0130), QLatin1Char('I'));  // İ of a Turkish keyboard
    for (const char* name : {"HOTMAIL", "YAHOO", "MYNET"})
        if (up.contains(QLatin1String(name)))
            return true;
    return false;
}

QString senderName() {
    QString name;
    // The login name comes from the password database, otherwise from LOGNAME, otherwise from
    // USER. Blanks and control characters at either end are then cut.
    if (const passwd* pw = ::getpwuid(::getuid()))
        name = QString::fromLocal8Bit(pw->pw_name);
    if (name.isEmpty())
        name = qEnvironmentVariable("LOGNAME", qEnvironmentVariable("USER"));
    int a = 0, b = name.size();
    auto trimmable = [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; };
    while (a < b && trimmable(name[a])) ++a;
    while (b > a && trimmable(name[b - 1])) --b;
    return name.mid(a, b - a);
}

QString subjectFor(const QString& executablePath, const QString& title) {
    // The program's file name is cut at its first dot, then a blank and the title follow.
    // "prog.bin" with "Rapor" gives "prog Rapor".
    QString base = QFileInfo(executablePath).fileName();
    const int dot = base.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        base.truncate(dot);
    return base + QLatin1Char(' ') + title;
}

namespace {

// Only printable ASCII may go unencoded. Text containing "=?" is encoded as well, so that it is
// never read as an encoded word.
bool plainAscii(const QString& s) {
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    // a long plain text would make a header line longer than the 998 bytes a line may have
    return s.size() <= 900 && !s.contains(QLatin1String("=?"));
}

// Line breaks and other control characters, each run made one blank: nothing of a card's
// text may end a header line.
QString oneLine(const QString& s) {
    QString out;
    out.reserve(s.size());
    bool inRun = false;
    for (QChar c : s) {
        const bool control =
            c.category() == QChar::Other_Control || c == QChar(0x2028) || c == QChar(0x2029);
        // A run of control characters becomes one blank, so "a\r\nb" gives "a b".
        if (control) {
            if (!inRun)
                out += QLatin1Char(' ');
            inRun = true;
        } else {
            out += c;
            inRun = false;
        }
    }
    return out;
}

// An address as it goes between angle brackets: what could end the header or the brackets is
// left out (the addresses are checked before; this guards what is built from them).
QByteArray bracketed(const QString& address) {
    QByteArray out = "<";
    for (QChar c : address)
        if (c.unicode() > 0x20 && c.unicode() != 0x7F && c != QLatin1Char('<') &&
            c != QLatin1Char('>'))
            out += QString(c).toUtf8();
    return out + ">";
}

// UTF-8 pieces of at most `max` bytes, never cutting a letter in two.
QList<QByteArray> utf8Pieces(const QString& s, int max) {
    QList<QByteArray> pieces;
    QByteArray cur;
    for (int i = 0; i < s.size(); ++i) {
        int len = 1;
        // A surrogate pair is taken as one character, so its four UTF-8 bytes stay in the same
        // piece.
        if (s[i].isHighSurrogate() && i + 1 < s.size())
            len = 2;
        const QByteArray ch = s.mid(i, len).toUtf8();
        i += len - 1;
        // A piece closes when the next character would push it past max. With max 45 and two-byte
        // letters, each piece holds 22 letters, or 44 bytes.
        if (cur.size() + ch.size() > max) {
            pieces << cur;
            cur.clear();
        }
        cur += ch;
    }
    if (!cur.isEmpty())
        pieces << cur;
    return pieces;
}

// RFC 5322 wants English day and month names whatever the desktop's language
QByteArray dateHeader(const QDateTime& dt) {
    // The offset in minutes is written as a sign, then two digits of hours and two of minutes.
    // +180 gives "+0300" and -330 gives "-0530".
    const int off = dt.offsetFromUtc() / 60;
    const int a = off < 0 ? -off : off;
    return QLocale::c().toString(dt, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toLatin1() +
           (off < 0 ? "-" : "+") + QByteArray::number(a / 60).rightJustified(2, '0') +
           QByteArray::number(a % 60).rightJustified(2, '0');
}

QByteArray addressDomain(const QString& address) {
    // The domain is the text after the last "@", otherwise the machine's host name, otherwise
    // "localhost".
    const int at = address.lastIndexOf(QLatin1Char('@'));
    const QString d = at >= 0 ? address.mid(at + 1) : QSysInfo::machineHostName();
    return d.isEmpty() ? QByteArray("localhost") : d.toUtf8();
}

QByteArray mailbox(const QString& rawName, const QString& address) {
    const QByteArray addr = bracketed(address);
    const QString name = oneLine(rawName);
    if (name.isEmpty())
        return addr;
    // A plain ASCII name is quoted, with backslashes and quotes escaped. Any other name becomes
    // encoded words, and an empty name leaves only the bracketed address.
    if (plainAscii(name)) {
        QString q = name;
        q.replace(QLatin1String("\\"), QLatin1String("\\\\"));
        q.replace(QLatin1String("\""), QLatin1String("\\\""));
        return "\"" + q.toLatin1() + "\" " + addr;
    }
    return encodeHeaderText(name) + " " + addr;
}

}  // namespace

QByteArray encodeHeaderText(const QString& rawText) {
    const QString text = oneLine(rawText);
    if (plainAscii(text))
        return text.toLatin1();
    // "=?UTF-8?B?" + 60 base64 characters + "?=" is 72 characters
    QList<QByteArray> words;
    // 45 bytes of base64 make 60 characters. The words are joined with CRLF and a blank, so each
    // one folds onto a continuation line of its own.
    for (const QByteArray& piece : utf8Pieces(text, 45))
        words << "=?UTF-8?B?" + piece.toBase64() + "?=";
    return words.join("\r\n ");
}

QByteArray quotedPrintable(const QByteArray& bytes) {
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(bytes.size() * 11 / 10 + 16);
    int col = 0;
    // put starts a soft line break ("=" and CRLF) when a token would pass column 75, so a line
    // with its "=" stays within 76 characters. A three-character "=XX" is never split across
    // lines.
    auto put = [&](const QByteArray& token) {
        if (col + token.size() > 75) {
            out += "=\r\n";
            col = 0;
        }
        out += token;
        col += token.size();
    };
    for (int i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // CRLF and a bare LF both come out as CRLF, and the column count starts again at 0.
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;  // the LF that follows makes the line break
        if (c == '\n') {
            out += "\r\n";
            col = 0;
            continue;
        }
        // A blank at the end of a line or of the text is encoded, since trailing blanks may be
        // dropped in transit.
        const bool atLineEnd =
            i + 1 == bytes.size() || bytes[i + 1] == '\n' ||
            (bytes[i + 1] == '\r' && i + 2 < bytes.size() && bytes[i + 2] == '\n');
        const bool blank = c == ' ' || c == '\t';
        // Printable ASCII other than "=" goes through as it is. Everything else is written as "="
        // and two upper-case hex digits: "=" gives "=3D", and the UTF-8 bytes of "é" give
        // "=C3=A9".
        if ((c >= 33 && c <= 126 && c != '=') || (blank && !atLineEnd)) {
            put(QByteArray(1, char(c)));
        } else {
            const char enc[3] = {'=', hex[c >> 4], hex[c & 15]};
            put(QByteArray(enc, 3));
        }
    }
    return out;
}

QByteArray buildMessage(const Message& m) {
    QByteArray boundary = m.boundary;
    // The boundary starts with "=_". The quoted-printable text only ever writes "=" before a hex
    // digit or a line break, so the boundary cannot occur inside the parts. The random number and
    // the time, both in base 36, make it unique.
    if (boundary.isEmpty())
        boundary = "=_Tizgen_" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) +
                   QByteArray::number(QDateTime::currentMSecsSinceEpoch(), 36);
    // An invalid date means now. The Message-ID joins the date's seconds, a random base-36 number
    // and the sender's domain.
    const QDateTime date = m.date.isValid() ? m.date : QDateTime::currentDateTime();
    const QByteArray from = mailbox(m.fromName, m.from);
    const QByteArray html = m.html;
    const QByteArray file = m.fileName.toUtf8();

    QByteArray out;
    out += "From: " + from + "\r\n";
    out += "Sender: " + from + "\r\n";
    out += "To: " + bracketed(m.to) + "\r\n";
    out += "Subject: " + encodeHeaderText(m.subject) + "\r\n";
    out += "Date: " + dateHeader(date) + "\r\n";
    out += "Message-ID: <" + QByteArray::number(date.toSecsSinceEpoch()) + "." +
           QByteArray::number(QRandomGenerator::global()->generate64(), 36) + "@" +
           addressDomain(m.from) + ">\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: multipart/related; boundary=\"" + boundary + "\"\r\n";
    out += "X-Mailer: Orvu\r\n";
    out += "\r\n";
    out += "This is a multi-part message in MIME format.\r\n";
    // The same HTML goes in twice, both times quoted-printable: once as the message body and once
    // as an attachment named fileName.
    out += "\r\n--" + boundary + "\r\n";
    out += "Content-Type: text/html; charset=UTF-8\r\n";
    out += "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
    out += quotedPrintable(html);
    out += "\r\n--" + boundary + "\r\n";
    out += "content-id: " + file + "\r\n";
    out += "Content-Type: plain/html; charset=UTF-8; name=\"" + file + "\"\r\n";
    out += "Content-Disposition: attachment; filename=\"" + file + "\"\r\n";
    out += "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
    out += quotedPrintable(html);
    out += "\r\n--" + boundary + "--\r\n";
    return out;
}

QByteArray webMailUserAgent() {
    return "Outlook Express/5.0 (MSIE 5.0; Windows 98; DigExt; MSNIA)";
}

QByteArray propfindDocument() {
    return "<?xml version=\"1.0\"?>\r\n"
           "<D:propfind xmlns:D=\"DAV:\" xmlns:hm=\"urn:schemas:httpmail:\" "
           "xmlns:h=\"http://schemas.microsoft.com/hotmail/\">\r\n"
           "<D:prop>\r\n"
           "<h:adbar/>\r\n"
           "<hm:contacts/>\r\n"
           "<hm:inbox/>\r\n"
           "<hm:outbox/>\r\n"
           "<hm:sendmsg/>\r\n"
           "<hm:sentitems/>\r\n"
           "<hm:deleteditems/>\r\n"
           "<hm:drafts/>\r\n"
           "<hm:msgfolderroot/>\r\n"
           "<h:maxpoll/>\r\n"
           "<h:sig/>\r\n"
           "</D:prop>\r\n"
           "</D:propfind>\r\n";
}

QByteArray webMailBody(const QString& email, const QString& recipient, const QString& senderName,
                       const QString& title, const QDateTime& now, const QLocale& locale,
                       const QByteArray& html) {
    // Lines are joined with CRLF: the envelope commands, a blank line, the headers, a blank line,
    // then the HTML lines.
    QByteArrayList lines;
    lines << "MAIL FROM:" + bracketed(email);
    lines << "RCPT TO:" + bracketed(recipient);
    lines << "";
    lines << "From: " + mailbox(senderName, email);
    lines << "To: " + bracketed(recipient);
    lines << "Subject: " + encodeHeaderText(title);
    lines << "Date: " + locale.toString(now, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")).toUtf8() +
                 " -6000";
    lines << "";
    // the HTML lines as they stand in the file
    QByteArray body = html;
    // CRLF and LF both count as line ends, and one final line end is dropped, so the joined body
    // ends without an empty last line.
    body.replace("\r\n", "\n");
    if (body.endsWith('\n'))
        body.chop(1);
    for (const QByteArray& l : body.split('\n')) lines << l;
    return lines.join("\r\n");
}

bool hasXmlContent(const QByteArray& answer) {
    QXmlStreamReader xml(answer);
    bool element = false;
    // The answer counts as XML only when it parses to its end without an error and holds at least
    // one element, so plain text or broken XML gives false.
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement)
            element = true;
    }
    return element && !xml.hasError();
}

QString sendMessageAddress(const QByteArray& answer, const QString& serviceAddress) {
    QXmlStreamReader xml(answer);
    while (!xml.atEnd()) {
        // The first sendmsg element in the httpmail namespace with non-empty text is taken,
        // resolved against the service address so that a relative href becomes absolute. When
        // there is none, the service address itself is returned.
        if (xml.readNext() == QXmlStreamReader::StartElement &&
            xml.namespaceUri() == QLatin1String("urn:schemas:httpmail:") &&
            xml.name() == QLatin1String("sendmsg")) {
            const QString href = xml.readElementText().trimmed();
            if (!href.isEmpty())
                return QUrl(serviceAddress).resolved(QUrl(href)).toString();
        }
    }
    return serviceAddress;
}

namespace {

void globalInit() {
    static std::once_flag once;
    // libcurl's global setup is run once per process, under call_once, before the first handle is
    // made.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Owns one libcurl handle and two header lists, and frees them when it goes out of scope.
// curl_easy_init may give null, which the destructor checks for.
struct Easy {
    CURL* h = curl_easy_init();
    curl_slist* list1 = nullptr;
    curl_slist* list2 = nullptr;
    ~Easy() {
        curl_slist_free_all(list1);
        curl_slist_free_all(list2);
        if (h)
            curl_easy_cleanup(h);
    }
};

// What one transfer saw: the server's replies (the SMTP response lines) and the body read.
struct Transfer {
    // progressCb reads this on every progress call; true makes libcurl abort with
    // CURLE_ABORTED_BY_CALLBACK.
    const std::atomic<bool>* cancel = nullptr;
    QByteArray upload;
    qsizetype sent = 0;
    QByteArray received;
    QByteArrayList pending;    // an SMTP reply being read, line by line
    QByteArrayList lastReply;  // the last complete SMTP reply
    bool anyReply = false;
    bool authSent = false;  // an AUTH command went out
    char error[CURL_ERROR_SIZE] = {};
};

// Hands libcurl the next part of upload, at most size × n bytes. Once sent reaches the end it
// returns 0, which ends the upload.
size_t readCb(char* buf, size_t size, size_t n, void* p) {
    auto* t = static_cast<Transfer*>(p);
    const qsizetype left = t->upload.size() - t->sent;
    const qsizetype take = qMin<qsizetype>(left, qsizetype(size * n));
    std::memcpy(buf, t->upload.constData() + t->sent, size_t(take));
    t->sent += take;
    return size_t(take);
}

size_t writeCb(char* buf, size_t size, size_t n, void* p) {
    auto* t = static_cast<Transfer*>(p);
    // Returning the full count tells libcurl that all of the data was taken.
    t->received.append(buf, qsizetype(size * n));
    return size * n;
}

int progressCb(void* p, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(p);
    return t->cancel && t->cancel->load() ? 1 : 0;
}

// This reads libcurl's verbose stream. Outgoing header data that starts with "AUTH " records that
// a login was tried. Incoming header data is split into SMTP reply lines, which are then grouped
// into whole replies.
int debugCb(CURL*, curl_infotype type, char* data, size_t size, void* p) {
    auto* t = static_cast<Transfer*>(p);
    if (type == CURLINFO_HEADER_OUT && size >= 5 && std::memcmp(data, "AUTH ", 5) == 0)
        t->authSent = true;
    if (type != CURLINFO_HEADER_IN)
        return 0;
    t->anyReply = true;
    const QByteArray chunk(data, qsizetype(size));
    for (QByteArray line : chunk.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        t->pending << line;
        // "250-..." goes on, "250 ..." ends the reply
        if (line.size() < 4 || line[3] != '-') {
            t->lastReply = t->pending;
            t->pending.clear();
        }
    }
    return 0;
}

void common(Easy& e, Transfer& t) {
    // NOSIGNAL stops libcurl from using signals for timeouts. The progress callback is switched on
    // so a cancel can stop the transfer. A transfer slower than 1 byte a second for 60 seconds is
    // aborted.
    curl_easy_setopt(e.h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e.h, CURLOPT_ERRORBUFFER, t.error);
    curl_easy_setopt(e.h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e.h, CURLOPT_XFERINFOFUNCTION, progressCb);
    curl_easy_setopt(e.h, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(e.h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e.h, CURLOPT_LOW_SPEED_TIME, 60L);
}

QString curlText(CURLcode code, const Transfer& t) {
    const QString detail = QString::fromUtf8(t.error).trimmed();
    // The error buffer's detail is preferred; libcurl's generic text for the code is used only
    // when the buffer is empty.
    return detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : detail;
}

bool noConnection(CURLcode code, const Transfer& t) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
            return true;
        case CURLE_OPERATION_TIMEDOUT:
            // A timeout counts as no connection only when no server reply arrived at all.
            return !t.anyReply;
        default:
            return false;
    }
}

}  // namespace

namespace {

QString unencryptedText() {
    return QStringLiteral(
        "Bağlantı şifresizdi (güvenlik: none): şifreniz ve posta ağda açık "
        "gitti.");
}

Outcome refused(const QString& text) {
    Outcome o;
    o.kind = Outcome::Failed;
    o.text = text;
    return o;
}

// The connection of an SMTP exchange: the server, TLS as the settings say, the login.
struct SmtpConnection {
    Easy e;
    Transfer t;
    QByteArray url, user, pass, ca;

    SmtpConnection(const Settings& s, const QString& heloName, int connectTimeout,
                   const std::atomic<bool>* cancel) {
        globalInit();
        t.cancel = cancel;
        const QString helo = heloName.isEmpty() ? QSysInfo::machineHostName() : heloName;
        // The scheme is smtps for Tls and smtp otherwise. The URL path is the HELO name,
        // percent-encoded, falling back to the host name and then to "localhost".
        url = (s.security == Security::Tls ? QByteArray("smtps://") : QByteArray("smtp://")) +
              s.smtp.trimmed().toUtf8() + ":" + QByteArray::number(s.port) + "/" +
              QUrl::toPercentEncoding(helo.isEmpty() ? QStringLiteral("localhost") : helo);
        common(e, t);
        curl_easy_setopt(e.h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
        curl_easy_setopt(e.h, CURLOPT_URL, url.constData());
        user = s.email.toUtf8();
        pass = s.pass.toUtf8();
        curl_easy_setopt(e.h, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(e.h, CURLOPT_PASSWORD, pass.constData());
        // the account's mechanisms that libcurl offers; it takes the strongest the server knows
        curl_easy_setopt(e.h, CURLOPT_LOGIN_OPTIONS,
                         "AUTH=LOGIN;AUTH=CRAM-MD5;AUTH=EXTERNAL;AUTH=PLAIN");
        // STARTTLS is required before the login: a server (or anyone between) that leaves it
        // out gets no password. Only an explicit "none" lets it cross in clear.
        curl_easy_setopt(e.h, CURLOPT_USE_SSL,
                         long(s.security == Security::None ? CURLUSESSL_NONE : CURLUSESSL_ALL));
        // A CA file is set only when one is given; otherwise libcurl verifies against its default
        // certificates.
        ca = QFile::encodeName(s.caFile);
        if (!s.caFile.isEmpty())
            curl_easy_setopt(e.h, CURLOPT_CAINFO, ca.constData());
        curl_easy_setopt(e.h, CURLOPT_CONNECTTIMEOUT, long(connectTimeout));
        curl_easy_setopt(e.h, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(e.h, CURLOPT_DEBUGFUNCTION, debugCb);
        curl_easy_setopt(e.h, CURLOPT_DEBUGDATA, &t);
    }

    // A failed exchange told in Turkish, with libcurl's words and the server's last reply.
    Outcome failure(CURLcode code, const Settings& s) const {
        Outcome o;
        o.text = curlText(code, t);
        // For no connection, only libcurl's text is returned. tryLogin adds the server and port in
        // front of it.
        if (noConnection(code, t)) {
            o.kind = Outcome::NoConnection;
            return o;
        }
        QString head;
        if (code == CURLE_LOGIN_DENIED)
            head = QStringLiteral("Posta sunucusu kullanıcı adını veya şifreyi kabul etmedi.");
        else if (code == CURLE_ABORTED_BY_CALLBACK)
            head = QStringLiteral("Posta gönderimi yarıda kesildi.");
        else if (code == CURLE_USE_SSL_FAILED)
            head = QStringLiteral(
                "Posta sunucusu şifreli bağlantı (STARTTLS) sunmuyor; şifreniz "
                "gönderilmedi. Sunucu baştan TLS ile çalışıyorsa güvenlik olarak TLS "
                "seçin (çoğu kez port 465); şifresiz göndermeyi ancak güvendiğiniz bir "
                "ağda, güvenliği “none” seçerek yapın.");
        else if (code == CURLE_SSL_CONNECT_ERROR || code == CURLE_PEER_FAILED_VERIFICATION ||
                 code == CURLE_SSL_CACERT_BADFILE ||
                 (s.security == Security::Tls && code == CURLE_GOT_NOTHING))
            head = QStringLiteral("Posta sunucusuyla güvenli bağlantı kurulamadı.");
        else
            head = QStringLiteral("Posta gönderilemedi.");
        o.kind = Outcome::Failed;
        o.text = head + QLatin1Char('\n') + o.text;
        if (!t.lastReply.isEmpty())
            o.text +=
                QStringLiteral("\nSunucunun cevabı: ") + QString::fromUtf8(t.lastReply.join('\n'));
        return o;
    }
};

}  // namespace

Outcome sendSmtp(const SmtpJob& job, const std::atomic<bool>* cancel) {
    const Settings& s = job.settings;
    // no text of a card or a question may become a command or a header
    for (const QString& address : {job.recipient.trimmed(), s.email}) {
        const QString why = recipientProblem(address);
        if (!why.isEmpty())
            return refused(why);
    }
    SmtpConnection c(s, job.heloName, job.connectTimeoutSeconds, cancel);
    Easy& e = c.e;
    Transfer& t = c.t;
    t.upload = job.message;
    // MAIL FROM uses the address checked above. The recipient is trimmed exactly as it was when
    // checked.
    const QByteArray from = "<" + c.user + ">";
    curl_easy_setopt(e.h, CURLOPT_MAIL_FROM, from.constData());
    e.list1 =
        curl_slist_append(e.list1, ("<" + job.recipient.trimmed().toUtf8() + ">").constData());
    curl_easy_setopt(e.h, CURLOPT_MAIL_RCPT, e.list1);
    // The message is uploaded from t.upload through readCb, with its size given in advance.
    curl_easy_setopt(e.h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(e.h, CURLOPT_READFUNCTION, readCb);
    curl_easy_setopt(e.h, CURLOPT_READDATA, &t);
    curl_easy_setopt(e.h, CURLOPT_INFILESIZE_LARGE, curl_off_t(t.upload.size()));

    const CURLcode code = curl_easy_perform(e.h);
    if (code != CURLE_OK)
        return c.failure(code, s);
    Outcome o;
    o.kind = Outcome::Delivered;
    // On success the text is the server's last reply, for example a "250" line.
    o.text = QString::fromUtf8(t.lastReply.join('\n'));
    if (s.security == Security::None)
        o.unencrypted = unencryptedText();
    return o;
}

namespace {

struct HttpReply {
    CURLcode code = CURLE_OK;
    long status = 0;
    QByteArray body;
    QString error;
    bool connected = false;
};

HttpReply httpRequest(const char* method, const QString& url, const Settings& s,
                      const QByteArrayList& headers, const QByteArray& body,
                      const std::atomic<bool>* cancel) {
    globalInit();
    Easy e;
    Transfer t;
    t.cancel = cancel;
    common(e, t);
    const QByteArray u = url.toUtf8();
    curl_easy_setopt(e.h, CURLOPT_URL, u.constData());
    // CUSTOMREQUEST replaces the method name while POSTFIELDS supplies the body and its size, so
    // PROPFIND also carries a body.
    curl_easy_setopt(e.h, CURLOPT_CUSTOMREQUEST, method);
    curl_easy_setopt(e.h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e.h, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(e.h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    const QByteArray user = s.email.toUtf8(), pass = s.pass.toUtf8();
    curl_easy_setopt(e.h, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(e.h, CURLOPT_PASSWORD, pass.constData());
    // CURLAUTH_ANY lets libcurl choose among the authentication methods the server offers.
    curl_easy_setopt(e.h, CURLOPT_HTTPAUTH, long(CURLAUTH_ANY));
    const QByteArray agent = webMailUserAgent();
    curl_easy_setopt(e.h, CURLOPT_USERAGENT, agent.constData());
    for (const QByteArray& h : headers) e.list1 = curl_slist_append(e.list1, h.constData());
    // An empty Expect header stops libcurl from waiting for a "100 Continue" before sending the
    // body.
    e.list1 = curl_slist_append(e.list1, "Expect:");
    curl_easy_setopt(e.h, CURLOPT_HTTPHEADER, e.list1);
    const QByteArray ca = QFile::encodeName(s.caFile);
    if (!s.caFile.isEmpty())
        curl_easy_setopt(e.h, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(e.h, CURLOPT_WRITEFUNCTION, writeCb);
    curl_easy_setopt(e.h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e.h, CURLOPT_CONNECTTIMEOUT, 20L);
    HttpReply r;
    r.code = curl_easy_perform(e.h);
    // The status is read even after a failure; it stays 0 when no response came back.
    curl_easy_getinfo(e.h, CURLINFO_RESPONSE_CODE, &r.status);
    r.body = t.received;
    if (r.code != CURLE_OK)
        r.error = curlText(r.code, t);
    return r;
}

Outcome httpFailure(const HttpReply& r) {
    Outcome o;
    o.kind = Outcome::Failed;
    if (r.code != CURLE_OK) {
        o.text = QStringLiteral("Posta servisine ulaşılamadı.\n") + r.error;
        return o;
    }
    // The body is squeezed to single blanks and cut at 300 characters, so a whole error page does
    // not fill the message.
    QString words = QString::fromUtf8(r.body).simplified();
    if (words.size() > 300)
        words = words.left(300) + QStringLiteral("...");
    o.text = QStringLiteral("Posta servisi isteği kabul etmedi.\nSunucunun cevabı: %1 %2")
                 .arg(r.status)
                 .arg(words)
                 .trimmed();
    return o;
}

}  // namespace

namespace {

// Why the password may not go to a web-mail address: only https, or http with an explicit
// "none"; empty when it may.
QString webMailAddressProblem(const QString& address, const Settings& s) {
    const QString scheme = QUrl(address).scheme().toLower();
    if (scheme == QLatin1String("https"))
        return QString();
    if (scheme != QLatin1String("http"))
        return QStringLiteral("Web posta adresi “%1” http:// ya da https:// ile başlamalı.")
            .arg(address);
    if (s.security == Security::None)
        return QString();
    return QStringLiteral(
               "Web posta adresi “%1” şifresiz (http://); şifreniz gönderilmedi. "
               "https:// ile başlayan bir adres yazın; şifresiz göndermeyi ancak "
               "güvendiğiniz bir ağda, güvenliği “none” seçerek yapın.")
        .arg(address);
}

QString webMailService(const Settings& s) {
    // An empty service address falls back to the built-in default address.
    return s.webMailService.isEmpty() ? defaultWebMailService() : s.webMailService;
}

// The discovery request; a failure outcome, or Delivered with the answer's body in `text`.
Outcome discover(const Settings& s, const std::atomic<bool>* cancel, QByteArray* answer) {
    const QString service = webMailService(s);
    const QString why = webMailAddressProblem(service, s);
    if (!why.isEmpty())
        return refused(why);
    const HttpReply found =
        httpRequest("PROPFIND", service, s, {"Content-Type: text/xml; charset=\"utf-8\""},
                    propfindDocument(), cancel);
    // Only a status of 400 or above counts as refused. Redirects are not followed, and their
    // answer is checked like any other.
    if (found.code != CURLE_OK || found.status >= 400)
        return httpFailure(found);
    Outcome o;
    *answer = found.body;
    // An empty answer has a kind of its own. sendWebMail returns it as it is, while tryLogin turns
    // it into a failure.
    if (found.body.trimmed().isEmpty()) {
        o.kind = Outcome::EmptyAnswer;
        return o;
    }
    if (!hasXmlContent(found.body)) {
        o.kind = Outcome::InvalidAnswer;
        o.text = QStringLiteral("Server' in cevabı geçersiz...");
        return o;
    }
    o.kind = Outcome::Delivered;
    if (QUrl(service).scheme().toLower() != QLatin1String("https"))
        o.unencrypted = unencryptedText();
    return o;
}

}  // namespace

Outcome sendWebMail(const WebMailJob& job, const std::atomic<bool>* cancel) {
    const Settings& s = job.settings;
    for (const QString& address : {job.recipient, s.email}) {
        const QString why = recipientProblem(address);
        if (!why.isEmpty())
            return refused(why);
    }
    const QString service = webMailService(s);
    QByteArray answer;
    Outcome o = discover(s, cancel, &answer);
    if (o.kind != Outcome::Delivered)
        return o;
    const QString target = sendMessageAddress(answer, service);
    // the announced address is the service's word: it gets the password on the same terms
    const QString why = webMailAddressProblem(target, s);
    if (!why.isEmpty())
        return refused(why);
    const QByteArray body = webMailBody(s.email, job.recipient, job.senderName, job.title,
                                        job.now.isValid() ? job.now : QDateTime::currentDateTime(),
                                        job.locale, job.html);
    const HttpReply posted = httpRequest(
        "POST", target, s, {"SAVEINSENT: t", "Content-Type: message/rfc821"}, body, cancel);
    if (posted.code != CURLE_OK || posted.status >= 400)
        return httpFailure(posted);
    // o keeps the unencrypted note from the discovery, so it stays set when the service itself was
    // http even if the send address is https.
    o.kind = Outcome::Delivered;
    o.text = QStringLiteral("Posta gönderildi");
    if (QUrl(target).scheme().toLower() != QLatin1String("https"))
        o.unencrypted = unencryptedText();
    return o;
}

Outcome tryLogin(const Settings& s, int connectTimeoutSeconds, const std::atomic<bool>* cancel) {
    // The settings are checked first, so no connection is made with an incomplete or unusable
    // setup.
    const QString why = settingsProblem(s);
    if (!why.isEmpty())
        return refused(why);
    const QString secure =
        s.security == Security::None
            ? QStringLiteral("Bağlantı şifresizdi: şifreniz ağda açık gitti.")
            : QStringLiteral("Bağlantı şifreliydi (%1).").arg(securityName(s.security));
    // Web-mail servers are tested only with the discovery request, which already sends the
    // password.
    if (isWebMail(s.smtp)) {
        QByteArray answer;
        Outcome o = discover(s, cancel, &answer);
        if (o.kind == Outcome::EmptyAnswer) {
            o.kind = Outcome::Failed;
            o.text = QStringLiteral("Posta servisi boş cevap verdi.");
        } else if (o.kind == Outcome::Delivered) {
            o.text = QStringLiteral(
                         "Giriş başarılı: posta servisi adresinizi ve şifrenizi kabul "
                         "etti. %1 Posta gönderilmedi.")
                         .arg(o.unencrypted.isEmpty() ? QStringLiteral("Bağlantı şifreliydi.")
                                                      : o.unencrypted);
        }
        return o;
    }
    SmtpConnection c(s, QString(), connectTimeoutSeconds, cancel);
    // the login happens while connecting; NOOP then asks for nothing
    curl_easy_setopt(c.e.h, CURLOPT_CUSTOMREQUEST, "NOOP");
    curl_easy_setopt(c.e.h, CURLOPT_NOBODY, 1L);
    const CURLcode code = curl_easy_perform(c.e.h);
    if (code != CURLE_OK) {
        Outcome o = c.failure(code, s);
        if (o.kind == Outcome::NoConnection)
            o.text = QStringLiteral("%1:%2 sunucusuna bağlanılamadı.\n")
                         .arg(s.smtp.trimmed())
                         .arg(s.port) +
                     o.text;
        return o;
    }
    Outcome o;
    o.kind = Outcome::Delivered;
    if (s.security == Security::None)
        o.unencrypted = unencryptedText();
    // authSent tells a server that accepted the password apart from one that offered no AUTH, in
    // which case libcurl connects without logging in.
    o.text = c.t.authSent ? QStringLiteral(
                                "Giriş başarılı: sunucu adresinizi ve şifrenizi kabul etti. "
                                "%1 Posta gönderilmedi.")
                                .arg(secure)
                          : QStringLiteral(
                                "Sunucuya bağlanıldı, ama sunucu kullanıcı girişi (AUTH) "
                                "sunmuyor: şifre denenmedi. %1 Posta gönderilmedi.")
                                .arg(secure);
    return o;
}

}  // namespace report::mail
