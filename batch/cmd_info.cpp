/*
 * tellUnusedBook prints a note on stderr when the working folder holds a data file that is not
 * used, which happens only when the data folder came from the default choice and differs from the
 * working folder. It returns whether the note was printed. runInfo takes no arguments. It prints
 * the version, the data folder and the program's share folder, and it returns 1 when the share
 * folder is not a directory.
 */
#include "batch/commands.h"
#include "data/database.h"
#include "data/datafolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace batch {

bool tellUnusedBook(const data::DataFolderChoice& choice, const QString& current) {
    // a folder given by --data or TIZGEN_DATA was chosen on purpose, so no note is printed for it.
    if (choice.source != data::DataFolderChoice::Source::Default)
        return false;
    const QString here = QDir::cleanPath(QDir(current).absolutePath());
    // the working folder is made absolute and cleaned before it is compared, so "./" and the same
    // path written out in full match.
    if (here == choice.folder || !QFileInfo(QDir(here).filePath(data::Database::fileName())).isFile())
        return false;
    printLine(stderr, QString::fromUtf8("Bu klasördeki %1 kullanılmıyor; veri klasörü: %2 "
                                        "(başka bir klasör için --data KLASÖR ya da TIZGEN_DATA).")
                          .arg(data::Database::fileName(), QDir::toNativeSeparators(choice.folder)));
    return true;
}

int runInfo(const CommandArgs& a) {
    if (!a.args.isEmpty()) {
        printLine(stderr, QString::fromUtf8("Kullanım: tizgen-batch [--data KLASÖR] info"));
        return 2;
    }
    const QString share = data::shareFolder();
    const bool found = QFileInfo(share).isDir();
    printLine(stdout, QString::fromUtf8("Sürüm: %1").arg(QStringLiteral(TIZGEN_VERSION)));
    printLine(stdout, QString::fromUtf8("Veri klasörü: %1").arg(QDir::toNativeSeparators(a.folder)));
    printLine(stdout, QString::fromUtf8("Program dosyaları: %1%2")
                          .arg(QDir::toNativeSeparators(share),
                               found ? QString() : QString::fromUtf8(" (bulunamadı)")));
    return found ? 0 : 1;
}

}  // namespace batch
