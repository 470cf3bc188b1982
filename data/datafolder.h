#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace data {

/// Where a start of tizgen or tizgen-batch keeps its book, and what is left of its arguments.
struct DataFolderChoice {
    enum class Source {
        Option,       ///< --data DIR (or --data=DIR) before the first other argument
        Environment,  ///< TIZGEN_DATA
        Default,      ///< $XDG_DATA_HOME/tizgen, else ~/.local/share/tizgen
    };
    QString folder;         ///< absolute and clean
    Source source = Source::Default;
    QStringList arguments;  ///< the arguments without the --data option (the program name kept)
    QString error;          ///< a Turkish message when the arguments cannot be used
};

/// The one rule for the data folder of both programs. `arguments` are the program's arguments
/// (program name first), `env` the environment variables that matter (TIZGEN_DATA,
/// XDG_DATA_HOME), `home` the user's home folder and `current` the current folder, against
/// which a relative --data or TIZGEN_DATA is read. The current folder itself is never chosen
/// unless it is named.
DataFolderChoice chooseDataFolder(const QStringList& arguments,
                                  const QMap<QString, QString>& env, const QString& home,
                                  const QString& current);
/// The same for this process (its environment, home and current folder).
DataFolderChoice chooseDataFolder(const QStringList& arguments);

/// The folder of the read-only files the program ships (the sponsor pictures): share/tizgen
/// beside the folder of the executable, as the install lays it out (/usr/bin and
/// /usr/share/tizgen) and as the build folder copies it (build/app and build/share/tizgen).
QString shareFolder(const QString& executableFolder);
/// The same for this process.
QString shareFolder();

/// A picture the program reads at run time: the user's own in the data folder first, then the
/// one the program ships in the share folder. Empty when neither is there.
QString findPicture(const QString& fileName, const QString& dataFolder,
                    const QString& share = shareFolder());

}  // namespace data
