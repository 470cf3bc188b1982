/*
 * Finds, reads, writes and checks the CardDAV settings file, which holds the server address, user
 * name and password as plain text. parseSettings turns Key=Value text into a Settings, and
 * settingsText writes one back, quoting values whose outer blanks or quotes parsing would
 * otherwise drop. readSettings checks the file's permission bits with stat before reading any
 * bytes, and writeSettings creates the folder and file as owner-only and replaces the file whole
 * through QSaveFile. settingsProblem and unencrypted judge loaded settings, and both use localHost
 * to let plain http through to this machine.
 */
#include "sync/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace cardsync {

QString settingsPath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored just like an empty one, so the file never depends on
    // the current folder.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/tizgen/carddav.ini");
}

Settings parseSettings(const QByteArray& bytes) {
    Settings s;
    QString text = QString::fromUtf8(bytes);
    // Without this, a leading byte-order mark would become part of the first key, and that key
    // would match nothing.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    for (QString line : text.split(QLatin1Char('\n'))) {
        // Trimming also drops the '\r' of CRLF lines, so files saved with Windows line ends read
        // the same.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char('[')))
            continue;
        // Only the first '=' splits the line, so values may contain '=': "Pass=a=b" gives key
        // "pass" and value "a=b".
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed().toLower();
        QString value = line.mid(eq + 1).trimmed();
        // Only one enclosing pair of quotes is stripped, and a lone '"' is kept as text. A key
        // given twice keeps its last value.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) &&
            value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        if (key == QLatin1String("url"))
            s.url = value;
        else if (key == QLatin1String("user"))
            s.user = value;
        else if (key == QLatin1String("pass"))
            s.pass = value;
        else if (key == QLatin1String("cafile"))
            s.caFile = value;
        else if (key == QLatin1String("insecure")) {
            const QString v = value.toLower();
            // Any other text, including an empty one, leaves insecure false.
            s.insecure = v == QLatin1String("yes") || v == QLatin1String("evet") ||
                         v == QLatin1String("1") || v == QLatin1String("true");
        }
    }
    return s;
}

QByteArray settingsText(const Settings& s) {
    // a value keeps its outer blanks and quotes only inside quotes
    auto line = [](const char* key, const QString& v) {
        QString value = v;
        // For example, " x" is written as "\" x\"", and a value "\"x\"" is written as "\"\"x\"\"".
        // Either way parsing gives back the same value.
        if (value != value.trimmed() || (value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'))))
            value = QLatin1Char('"') + value + QLatin1Char('"');
        return QByteArray(key) + '=' + value.toUtf8() + '\n';
    };
    QByteArray out = line("URL", s.url) + line("User", s.user) + line("Pass", s.pass);
    // CAFile and Insecure are written only when set, since their absence parses back to the same
    // defaults.
    if (!s.caFile.isEmpty())
        out += line("CAFile", s.caFile);
    if (s.insecure)
        out += "Insecure=yes\n";
    return out;
}

namespace {

QString fileProblem(const QString& path, const QString& what) {
    return QString::fromUtf8("Eşitleme ayar dosyası “%1” %2").arg(path, what);
}

bool localHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    static const QRegularExpression loopback4(
        QStringLiteral("^127\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$"));
    return loopback4.match(host).hasMatch() || host == QLatin1String("::1");
}

}  // namespace

SettingsRead readSettings(const QString& path) {
    SettingsRead r;
    struct stat st {};
    // stat is used instead of opening the file, so the permission bits are checked before the
    // password is read. ENOENT leaves exists false with no refusal.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        if (errno != ENOENT)
            r.refusal = fileProblem(path, QString::fromUtf8("okunamadı: %1")
                                              .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return r;
    }
    r.exists = true;
    // Any group or other bit, even execute, refuses the file. A mode of 0640 is refused, while
    // 0600 passes.
    if (st.st_mode & 0077) {
        r.refusal = fileProblem(
            path, QString::fromUtf8("başkalarınca da okunabiliyor; içindeki şifre korunmuyor. "
                                    "Dosyayı yalnız siz okuyabilin: chmod 600 \"%1\"")
                      .arg(path));
        return r;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        r.refusal = fileProblem(path, QString::fromUtf8("okunamadı: %1").arg(f.errorString()));
        return r;
    }
    r.settings = parseSettings(f.readAll());
    return r;
}

QString writeSettings(const QString& path, const Settings& s) {
    const QString folder = QFileInfo(path).absolutePath();
    QDir().mkpath(folder);
    // This runs even when the folder already existed, tightening it to 0700.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QSaveFile f(path);
    // the new file is made readable by its owner only before the password goes in
    if (!f.open(QIODevice::WriteOnly) ||
        !f.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
        const QString why = f.errorString();
        // cancelWriting discards the temporary file, so an existing settings file stays untouched.
        f.cancelWriting();
        return fileProblem(path, QString::fromUtf8("yazılamadı: %1").arg(why));
    }
    f.write(settingsText(s));
    // commit renames the finished temporary file into place. On failure the old file remains as it
    // was.
    if (!f.commit())
        return fileProblem(path, QString::fromUtf8("yazılamadı: %1").arg(f.errorString()));
    return QString();
}

QString settingsProblem(const Settings& s) {
    if (s.url.isEmpty())
        return QString::fromUtf8("Ayarlarda adres defterinin adresi (URL) yazılmamış.");
    // StrictMode makes a malformed URL invalid instead of being silently corrected.
    const QUrl u(s.url, QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    if (!u.isValid() || u.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return QString::fromUtf8("“%1” bir sunucu adresi değil (https://sunucu/yol/ gibi "
                                 "olmalı).")
            .arg(s.url);
    // Plain http passes only with Insecure=yes or a loopback host such as 127.0.0.1.
    if (scheme == QLatin1String("http") && !s.insecure && !localHost(u.host()))
        return QString::fromUtf8("“%1” şifresiz (http) bir adres: şifreniz ve kartlarınız "
                                 "ağda açık gider. https kullanın; yine de isterseniz ayar "
                                 "dosyasına Insecure=yes yazın.")
            .arg(s.url);
    if (s.user.isEmpty())
        return QString::fromUtf8("Ayarlarda kullanıcı adı (User) yazılmamış.");
    if (s.pass.isEmpty())
        return QString::fromUtf8("Ayarlarda şifre (Pass) yazılmamış.");
    if (!s.caFile.isEmpty() && !QFileInfo(s.caFile).isReadable())
        return QString::fromUtf8("Sertifika dosyası “%1” okunamıyor.").arg(s.caFile);
    return QString();
}

bool unencrypted(const Settings& s) {
    // The default tolerant parsing is used here, so this also answers for settings that
    // settingsProblem would reject.
    const QUrl u(s.url);
    return u.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 &&
           !localHost(u.host());
}

}  // namespace cardsync
