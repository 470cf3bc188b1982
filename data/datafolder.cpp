/*
 * Chooses the program's data folder from the command line, the environment or the home folder, and
 * finds shared files and pictures. The first chooseDataFolder takes leading --data options off the
 * arguments and keeps the rest for the program; without a valid one it uses TIZGEN_DATA, then
 * XDG_DATA_HOME or ~/.local/share joined with tizgen. The overloads without paths read the
 * process's environment and folders and pass them on.
 */
#include "data/datafolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

namespace data {

namespace {

// Relative paths resolve against `current`, not the process folder; for example "d/../x" in
// "/home/a" gives "/home/a/x".
QString absoluteIn(const QString& current, const QString& path) {
    return QDir::cleanPath(QDir(current).absoluteFilePath(path));
}

}  // namespace

DataFolderChoice chooseDataFolder(const QStringList& arguments,
                                  const QMap<QString, QString>& env, const QString& home,
                                  const QString& current) {
    DataFolderChoice c;
    // The program name always stays first; an empty list gives an empty name.
    c.arguments << arguments.value(0);
    QString named;
    bool haveNamed = false;
    // Several options may follow one another and the last one wins; `i` stops at the first other
    // argument.
    int i = 1;
    // the option stands before the other arguments; what follows belongs to the program
    for (; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--data")) {
            if (i + 1 >= arguments.size()) {
                c.error = QString::fromUtf8("--data bir klasör adı ister.");
                // Moving past the end drops the dangling option, so it is not passed on to the
                // program.
                ++i;
                break;
            }
            named = arguments[++i];
        } else if (a.startsWith(QLatin1String("--data="))) {
            // "--data=" is seven characters: "--data=x" gives "x".
            named = a.mid(7);
        } else {
            break;
        }
        haveNamed = true;
        if (named.isEmpty()) {
            c.error = QString::fromUtf8("--data bir klasör adı ister.");
            // Skips the empty option so the program does not receive it.
            ++i;
            break;
        }
    }
    c.arguments << arguments.mid(i);
    // After an error the choice still falls through to the environment or the default, with the
    // error kept for the caller.
    if (haveNamed && c.error.isEmpty()) {
        c.source = DataFolderChoice::Source::Option;
        c.folder = absoluteIn(current, named);
        return c;
    }
    const QString fromEnv = env.value(QStringLiteral("TIZGEN_DATA"));
    if (!fromEnv.isEmpty()) {
        c.source = DataFolderChoice::Source::Environment;
        c.folder = absoluteIn(current, fromEnv);
        return c;
    }
    // a relative XDG_DATA_HOME is to be ignored, as the freedesktop rules say
    QString base = env.value(QStringLiteral("XDG_DATA_HOME"));
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = home + QStringLiteral("/.local/share");
    c.source = DataFolderChoice::Source::Default;
    c.folder = QDir::cleanPath(base + QStringLiteral("/tizgen"));
    return c;
}

DataFolderChoice chooseDataFolder(const QStringList& arguments) {
    const QProcessEnvironment sys = QProcessEnvironment::systemEnvironment();
    QMap<QString, QString> env;
    for (const char* name : {"TIZGEN_DATA", "XDG_DATA_HOME"}) {
        const QString n = QString::fromLatin1(name);
        // Unset and empty variables both read as empty later.
        if (sys.contains(n))
            env.insert(n, sys.value(n));
    }
    return chooseDataFolder(arguments, env, QDir::homePath(), QDir::currentPath());
}

QString shareFolder(const QString& executableFolder) {
    return QDir::cleanPath(executableFolder + QStringLiteral("/../share/tizgen"));
}

QString shareFolder() {
    return shareFolder(QCoreApplication::applicationDirPath());
}

QString findPicture(const QString& fileName, const QString& dataFolder, const QString& share) {
    for (const QString& folder : {dataFolder, share}) {
        // Skipped because an empty folder would resolve to the current one.
        if (folder.isEmpty())
            continue;
        const QString path = QDir(folder).filePath(fileName);
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

}  // namespace data
