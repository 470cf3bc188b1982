#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace app {

/// The folders the menu entries and the uninstall script go to, looked up from the
/// freedesktop variables of the user (XDG_DATA_HOME, XDG_CACHE_HOME, user-dirs.dirs).
struct Places {
    QString programs;  ///< the user's applications folder: $XDG_DATA_HOME/applications
    QString desktop;   ///< the desktop folder (xdg-user-dir DESKTOP)
    QString cache;     ///< the program's cache folder: $XDG_CACHE_HOME/tizgen
    QString data;      ///< the program's data folder: $XDG_DATA_HOME/tizgen

    static Places current();
    /// The program's menu folder: programs + "/Tizgen Programı".
    QString menuFolder() const;
};

/// "Tizgen Programı", the name of the program's menu folder.
QString folderName();
/// The web site the "Orvu web sitesi" entry opens.
QString producerSite();

/// One desktop entry made by the installer.
struct Entry {
    QString file;     ///< full path of the .desktop file
    QString name;     ///< Name
    QString exec;     ///< Exec, already quoted
    QString comment;  ///< Comment; empty for none
};

/// An argument quoted for an Exec line (double quotes where needed, with the Exec and the
/// desktop-file escapes).
QString execArgument(const QString& arg);

/// The desktop entry a package installs for the program.
QString packageEntryName();
/// Whether the program runs from an installed package: its executable lies in a folder whose
/// prefix holds share/applications/org.tizgen.Tizgen.desktop (/usr/bin and /usr/share). The
/// package manager then owns the menu entry and the removal.
bool installedFromPackage(const QString& executable);

/// The four entries, in the order they are made: the program in the menu folder, the program
/// on the desktop, the web site, the uninstaller (the program with the argument "Sil").
QVector<Entry> entries(const QString& executable, const Places& places);

/// The text of a .desktop file for an entry. It names no working folder: the program finds its
/// data folder itself, wherever it is started from.
QByteArray desktopFile(const Entry& e);

/// Makes the menu folder and the four entries unless the menu folder exists. Failures to
/// write an entry leave that entry missing and report nothing. Returns whether it made them.
bool installShortcuts(const QString& executable, const Places& places);

/// Removes the three menu entries, the menu folder when it is then empty, and the desktop
/// entry. Returns the menu folder followed by "/" when it existed, else an empty text.
QString removeShortcuts(const Places& places);

/// The uninstall script: waits until the process `pid` has ended, removes the executable,
/// the leftovers of the menu folder (when `menuFolder` is not empty) and itself. Never
/// touches the data.
QByteArray uninstallScript(const QString& executable, qint64 pid, const QString& menuFolder);

/// The uninstall script's file: cache + "/Sil.sh".
QString uninstallScriptPath(const Places& places);

/// Writes the script (mode 0700). Throws data::Error with the reason when it cannot.
void writeUninstallScript(const QString& path, const QByteArray& text);

/// What the start-up window does after its creation handler.
enum class StartAction { Go, Halt };

/// Removes the cards and backups of a data folder: ANA.db with its journal and the copies set
/// aside beside it, and the backup folder; the folder itself when it is then empty (files the
/// user put there stay). Refuses while a program works on the folder. Returns an empty text
/// or the user's message.
QString removeData(const QString& dataFolder);

/// The creation handler of the start-up window: with the first argument exactly "Sil" the
/// question, the removal of the entries and the uninstall script, then the second question
/// whether the cards and backups of `dataFolder` go too ("Hayır" by default) (Halt; a script
/// that cannot be written is shown and the start goes on); otherwise the entries are made when
/// the menu folder is missing (Go). A program installed from a package makes no entries, and
/// its "Sil" says that the package manager removes it before the second question.
StartAction shortcutsOnStart(const QStringList& arguments, const QString& executable, qint64 pid,
                             const Places& places, const QString& dataFolder);

}  // namespace app
