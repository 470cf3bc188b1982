#include "batch/commands.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace batch {

void printLine(FILE* f, const QString& s) {
    std::fputs(s.toUtf8().constData(), f);
    std::fputc('\n', f);
    std::fflush(f);
}

int notYet(const QString& name) {
    printLine(stderr, QString::fromUtf8("“%1” komutu bu sürümde yok.").arg(name));
    return 2;
}

}  // namespace batch

namespace {

struct CommandEntry {
    const char* name;
    int (*run)(const batch::CommandArgs&);
    const char* usage;
};

// The commands of tizgen-batch, in the order the usage lists them.
const CommandEntry commands[] = {
    {"import", batch::runImport, "import DOSYA.csv"},
    {"export", batch::runExport, "export DOSYA.vcf|DOSYA.csv"},
    {"print", batch::runPrint, "print [--form AD] [--cards all|category:HARF|card:KOD] [--mode 0-4] ÇIKTI"},
    {"labels", batch::runLabels, "labels [--start N] [--offset X,Y] ÇIKTI"},
    {"mail", batch::runMail, "mail ADRES"},
    {"check", batch::runCheck, "check"},
    {"sql", batch::runSql, "sql \"SELECT ...\""},
    {"backup", batch::runBackup, "backup DOSYA"},
    {"restore", batch::runRestore, "restore DOSYA"},
    {"sync", batch::runSync, "sync [--force]"},
};

int usage() {
    QString text = QString::fromUtf8("Kullanım: tizgen-batch [--data KLASÖR] KOMUT ...\nKomutlar:");
    for (const auto& c : commands)
        text += QStringLiteral("\n  ") + QString::fromUtf8(c.usage);
    batch::printLine(stderr, text);
    return 2;
}

// Commands that lay out printed text need fonts, hence a GUI application (without a display).
bool needsFonts(int argc, char** argv) {
    int i = 1;
    if (argc > 2 && std::strcmp(argv[1], "--data") == 0)
        i = 3;
    if (i >= argc)
        return false;
    for (const char* c : {"print", "labels", "mail"})
        if (std::strcmp(argv[i], c) == 0)
            return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::unique_ptr<QCoreApplication> application;
    if (needsFonts(argc, argv)) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // a scheduled job has no session folder: give Qt a private one instead of a warning
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            const QByteArray dir = QFile::encodeName(QDir::tempPath()) + "/tizgen-runtime-" +
                                   QByteArray::number(uint(getuid()));
            QDir().mkpath(QFile::decodeName(dir));
            QFile::setPermissions(QFile::decodeName(dir),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv("XDG_RUNTIME_DIR", dir);
        }
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication& app = *application;
    QStringList args = app.arguments().mid(1);
    batch::CommandArgs a;
    a.folder = QDir::currentPath();
    if (args.size() >= 2 && args[0] == QLatin1String("--data")) {
        a.folder = args[1];
        args = args.mid(2);
    }
    if (args.isEmpty())
        return usage();
    for (const auto& c : commands) {
        if (args[0] == QLatin1String(c.name)) {
            a.args = args.mid(1);
            return c.run(a);
        }
    }
    return usage();
}
