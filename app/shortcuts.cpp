/*
 * Manages the program's freedesktop launchers and its self-uninstall. Places::current resolves the
 * folders from the user's XDG variables, and entries, desktopFile and execArgument build the
 * .desktop files that installShortcuts writes while the menu folder is missing. shortcutsOnStart
 * is the entry point: without "Sil" as the first argument it installs the launchers, unless a
 * package owns them, and returns Go. With "Sil" it asks the user, offers to remove the data,
 * removes the launchers, writes a shell script to the cache folder and starts it detached, and
 * returns Halt. The script deletes the executable once this process (pid) has ended.
 */
#include "app/shortcuts.h"

#include "data/backup.h"
#include "data/database.h"
#include "data/errors.h"
#include "data/storefile.h"
#include "dialogs/service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <memory>

namespace app {

namespace {

// An empty or relative value is ignored: XDG_CACHE_HOME="cache" gives the home folder + "/.cache".
QString xdgHome(const char* var, const QString& fallback) {
    const QString v = qEnvironmentVariable(var);
    return (!v.isEmpty() && QDir::isAbsolutePath(v)) ? v : QDir::homePath() + fallback;
}

// The desktop folder as xdg-user-dir names it: XDG_DESKTOP_DIR of user-dirs.dirs, else ~/Desktop.
QString desktopFolder() {
    QFile f(xdgHome("XDG_CONFIG_HOME", QStringLiteral("/.config")) +
            QStringLiteral("/user-dirs.dirs"));
    if (f.open(QIODevice::ReadOnly)) {
        // The first XDG_DESKTOP_DIR line that yields an absolute path wins. A line that does not
        // yield one is skipped, and the search goes on to later lines and then to ~/Desktop.
        for (QByteArray line : f.readAll().split('\n')) {
            line = line.trimmed();
            if (!line.startsWith("XDG_DESKTOP_DIR="))
                continue;
            // mid(16) skips "XDG_DESKTOP_DIR=", which is 16 characters long. For "$HOME/Masaüstü"
            // the quotes are stripped and $HOME is replaced, which gives the home folder +
            // "/Masaüstü".
            QString v = QString::fromUtf8(line.mid(16)).trimmed();
            if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
                v = v.mid(1, v.size() - 2);
            v.replace(QLatin1String("$HOME"), QDir::homePath());
            if (QDir::isAbsolutePath(v))
                return QDir::cleanPath(v);
        }
    }
    return QDir::homePath() + QStringLiteral("/Desktop");
}

// Wraps the text in single quotes, inside which sh expands nothing. An embedded ' becomes '\''
// (close, escaped quote, reopen), so it's turns into 'it'\''s'.
QString shellQuote(const QString& s) {
    QString q = s;
    q.replace(QLatin1String("'"), QLatin1String("'\\''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// The permissions are set after close even when the write fell short. The result is false only for
// an open failure or a short write.
bool writeFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions perms) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool ok = f.write(bytes) == bytes.size();
    f.close();
    f.setPermissions(perms);
    return ok;
}

}  // namespace

// programs and data share the XDG_DATA_HOME base; cache has its own variable.
Places Places::current() {
    Places p;
    const QString data = xdgHome("XDG_DATA_HOME", QStringLiteral("/.local/share"));
    p.programs = data + QStringLiteral("/applications");
    p.desktop = desktopFolder();
    p.cache = xdgHome("XDG_CACHE_HOME", QStringLiteral("/.cache")) + QStringLiteral("/tizgen");
    p.data = data + QStringLiteral("/tizgen");
    return p;
}

QString Places::menuFolder() const {
    return programs + QLatin1Char('/') + folderName();
}

QString folderName() {
    return QStringLiteral("Tizgen Programı");
}

QString producerSite() {
    return QStringLiteral("http://www.orvu.com.tr");
}

QString execArgument(const QString& arg) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`=%");
    bool quote = arg.isEmpty();
    for (QChar c : arg) quote = quote || reserved.contains(c);
    QString a = arg;
    a.replace(QLatin1String("%"), QLatin1String("%%"));
    if (quote) {
        QString q;
        for (QChar c : a) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                c == QLatin1Char('\\'))
                q += QLatin1Char('\\');
            q += c;
        }
        a = QLatin1Char('"') + q + QLatin1Char('"');
    }
    // the value itself is a desktop-file string, where a backslash is written twice
    a.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    return a;
}

QString packageEntryName() {
    return QStringLiteral("org.tizgen.Tizgen.desktop");
}

// For /usr/bin/tizgen the prefix /usr/bin/.. cleans to /usr, so the check is for
// /usr/share/applications/org.tizgen.Tizgen.desktop.
bool installedFromPackage(const QString& executable) {
    const QString prefix = QFileInfo(executable).absolutePath() + QStringLiteral("/..");
    return QFileInfo(QDir::cleanPath(prefix + QStringLiteral("/share/applications/") +
                                     packageEntryName()))
        .isFile();
}

// The executable is made absolute so that a launcher works wherever it is started from. The
// uninstaller entry appends " Sil" outside the quoting, so it reaches the program as arguments[1].
QVector<Entry> entries(const QString& executable, const Places& places) {
    const QString exe = QFileInfo(executable).absoluteFilePath();
    const QString menu = places.menuFolder() + QLatin1Char('/');
    const QString program = folderName();
    QVector<Entry> e;
    e.push_back({menu + program + QStringLiteral(".desktop"), program, execArgument(exe), {}});
    e.push_back({places.desktop + QLatin1Char('/') + program + QStringLiteral(".desktop"),
                 program, execArgument(exe), {}});
    e.push_back({menu + QStringLiteral("Orvu web sitesi.desktop"),
                 QStringLiteral("Orvu web sitesi"),
                 QStringLiteral("xdg-open ") + execArgument(producerSite()), {}});
    e.push_back({menu + QStringLiteral("Programı Kaldır.desktop"),
                 QStringLiteral("Programı Kaldır"), execArgument(exe) + QStringLiteral(" Sil"),
                 QStringLiteral("Program ve Dataları Kaldırır.")});
    return e;
}

// Name and Comment go in as raw UTF-8. Exec is written as given, since entries() has already
// escaped it.
QByteArray desktopFile(const Entry& e) {
    QByteArray out =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Version=1.0\n";
    out += "Name=" + e.name.toUtf8() + "\n";
    if (!e.comment.isEmpty())
        out += "Comment=" + e.comment.toUtf8() + "\n";
    out += "Exec=" + e.exec.toUtf8() + "\n";
    out += "Terminal=false\n";
    out += "Categories=Office;ContactManagement;\n";
    return out;
}

// When the menu folder exists, nothing is checked or repaired: a deleted desktop launcher is not
// made again.
bool installShortcuts(const QString& executable, const Places& places) {
    // the menu folder marks the installation: while it exists nothing is made again
    if (QFileInfo(places.menuFolder()).isDir())
        return false;
    for (const Entry& e : entries(executable, places)) {
        // For the first entry this creates the menu folder itself, which then marks the
        // installation on later starts.
        QDir().mkpath(QFileInfo(e.file).absolutePath());
        // a launcher on the desktop must be executable for the desktop to start it
        writeFile(e.file, desktopFile(e),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                      QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }
    return true;
}

// Deletes only the three names entries() puts in the menu folder, so any other file keeps the
// folder alive.
QString removeShortcuts(const Places& places) {
    QString folder;
    const QString menu = places.menuFolder();
    if (QFileInfo(menu).isDir()) {
        for (const char* name :
             {"Orvu web sitesi.desktop", "Tizgen Programı.desktop", "Programı Kaldır.desktop"}) {
            const QString f = menu + QLatin1Char('/') + QString::fromUtf8(name);
            if (QFileInfo::exists(f))
                QFile::remove(f);
        }
        QDir().rmdir(menu);  // only an empty folder goes
        // The path is returned whether or not the rmdir succeeded, so the uninstall script clears
        // the named leftovers and tries the rmdir again.
        folder = menu + QLatin1Char('/');
    }
    const QString desk =
        places.desktop + QLatin1Char('/') + folderName() + QStringLiteral(".desktop");
    if (QFileInfo::exists(desk))
        QFile::remove(desk);
    return folder;
}

// The script waits for the pid to end, then tries to delete the executable up to 30 times, one
// second apart. It then clears the menu folder's leftovers, and finally deletes itself through $0.
QByteArray uninstallScript(const QString& executable, qint64 pid, const QString& menuFolder) {
    QStringList l;
    l << QStringLiteral("#!/bin/sh");
    l << QStringLiteral("# Tizgen: removes the program once it has ended. The data stays.");
    l << QStringLiteral("exe=") + shellQuote(executable);
    // wait until the program has ended, then remove it
    l << QStringLiteral("while kill -0 %1 2>/dev/null; do sleep 1; done").arg(pid);
    l << QStringLiteral("n=0");
    l << QStringLiteral("while [ -e \"$exe\" ] && [ $n -lt 30 ]; do");
    l << QStringLiteral("  rm -f \"$exe\" || sleep 1");
    l << QStringLiteral("  n=$((n+1))");
    l << QStringLiteral("done");
    if (!menuFolder.isEmpty()) {
        QString f = menuFolder;
        if (f.endsWith(QLatin1Char('/')))
            f.chop(1);
        // These names are removed from the menu folder before the rmdir, because rmdir removes
        // only an empty folder.
        for (const char* name : {"DISKID.DLL", "ZIPDLL.DLL", "UNZDLL.DLL"})
            l << QStringLiteral("rm -f ") +
                     shellQuote(f + QLatin1Char('/') + QString::fromLatin1(name));
        l << QStringLiteral("rmdir ") + shellQuote(f) + QStringLiteral(" 2>/dev/null");
    }
    l << QStringLiteral("rm -f \"$0\"");
    return l.join(QLatin1Char('\n')).toUtf8() + '\n';
}

QString uninstallScriptPath(const Places& places) {
    return places.cache + QStringLiteral("/Sil.sh");
}

// The flush is checked as well, so a full disk is reported here rather than leaving a truncated
// script to run. Mode 0700: only the owner may read, write and run it.
void writeUninstallScript(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size() ||
        !f.flush())
        throw data::Error(data::Error::Code::Store,
                          QStringLiteral("\"%1\" yazılamadı: %2").arg(path, f.errorString()));
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Deletes nothing while another process holds the folder's program lock, and then returns the
// message for the user. Otherwise it removes the database files and the backup folder, collects
// every path it could not remove, and returns them as one message.
QString removeData(const QString& dataFolder) {
    QDir dir(dataFolder);
    if (!dir.exists())
        return QString();
    // a program that works on the folder keeps it
    auto lock = std::make_unique<QLockFile>(data::programLockFile(dataFolder));
    lock->setStaleLockTime(0);
    // The lock is tried for 100 ms. Holding it for the whole removal also keeps a new start from
    // taking the folder part-way through.
    if (!lock->tryLock(100))
        return QString::fromUtf8("Tizgen bu veri klasöründe (%1) çalışıyor; kartlar silinmedi. "
                                 "Açık Tizgen penceresini kapatıp yeniden deneyin.")
            .arg(QDir::toNativeSeparators(dataFolder));
    QStringList failed;
    // The patterns match the database's own name, its name followed by "-" (the journal), and its
    // name followed by "." (the copies set aside beside it).
    const QString book = data::Database::fileName();
    // the book, its journal, and the copies set aside beside it (ANA.db.bozuk-..., .onceki-...)
    for (const QString& f : dir.entryList({book, book + QStringLiteral("-*"),
                                           book + QStringLiteral(".*")},
                                          QDir::Files | QDir::Hidden | QDir::System))
        if (!dir.remove(f))
            failed << dir.filePath(f);
    const QString backups = data::backupFolder(dataFolder);
    // The backup folder is removed with everything in it; a failure names only the folder.
    if (QFileInfo(backups).isDir() && !QDir(backups).removeRecursively())
        failed << backups;
    lock.reset();  // unlocked: its file goes
    dir.rmdir(dir.absolutePath());  // only an empty folder goes
    if (!failed.isEmpty())
        return QString::fromUtf8("Şunlar silinemedi:\n%1").arg(failed.join(QLatin1Char('\n')));
    return QString();
}

namespace {

// The second question of the uninstall: the cards and backups of the data folder in use.
void offerDataRemoval(const QString& dataFolder) {
    // Nothing is asked when there is no data folder to remove.
    if (dataFolder.isEmpty() || !QFileInfo(dataFolder).isDir())
        return;
    // No is the default button, so pressing Enter keeps the cards.
    const dialogs::Button b = dialogs::service().message(
        {QLatin1Char('\\') + folderName(),
         QString::fromUtf8("Veri klasöründeki kartlar ve yedekleri de silinsin mi?\n%1\n\n"
                           "\"Hayır\" derseniz kartlarınız olduğu gibi kalır.")
             .arg(QDir::toNativeSeparators(dataFolder)),
         dialogs::Icon::Question, dialogs::Yes | dialogs::No, dialogs::No});
    if (b != dialogs::Yes)
        return;
    const QString failed = removeData(dataFolder);
    if (!failed.isEmpty())
        dialogs::warn(QLatin1Char('\\') + folderName(), failed);
}

}  // namespace

// arguments.value(1) is empty when there is no first argument, so a plain start takes the install
// branch.
StartAction shortcutsOnStart(const QStringList& arguments, const QString& executable, qint64 pid,
                             const Places& places, const QString& dataFolder) {
    const bool packaged = installedFromPackage(executable);
    if (arguments.value(1) != QLatin1String("Sil")) {
        // a package brings its own menu entry
        if (!packaged)
            installShortcuts(executable, places);
        return StartAction::Go;
    }
    // A packaged program is never removed here; only the data question follows, and the program
    // ends.
    if (packaged) {
        dialogs::inform(QLatin1Char('\\') + folderName(),
                        QString::fromUtf8("Tizgen bir paketle kurulmuş; program paket "
                                          "yöneticisiyle kaldırılır (örneğin: sudo apt remove "
                                          "tizgen)."));
        offerDataRemoval(dataFolder);
        return StartAction::Halt;
    }
    // Declining changes nothing and ends the program.
    if (!dialogs::ask(QLatin1Char('\\') + folderName(),
                      QStringLiteral("Program ve datalar bilgisayarınızdan kaldırılsın mı?")))
        return StartAction::Halt;
    // The data question comes before the launchers are removed, so it is asked while everything is
    // still in place.
    offerDataRemoval(dataFolder);
    const QString menu = removeShortcuts(places);
    const QString script = uninstallScriptPath(places);
    try {
        writeUninstallScript(script,
                             uninstallScript(QFileInfo(executable).absoluteFilePath(), pid, menu));
    } catch (const std::exception& e) {
        // the entries are gone already; the program starts as usual
        dialogs::showException(e);
        return StartAction::Go;
    }
    // Started detached with "/" as its working folder, so the script outlives this process and
    // does not stand in any folder it removes.
    QProcess::startDetached(QStringLiteral("/bin/sh"), {script}, QStringLiteral("/"));
    return StartAction::Halt;
}

}  // namespace app
