#include "batch/commands.h"
#include "data/database.h"
#include "data/datafolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <memory>
#include <unistd.h>

namespace batch {

void printLine(FILE* f, const QString& s) {
    std::fputs(s.toUtf8().constData(), f);
    std::fputc('\n', f);
    std::fflush(f);
}

TerminalProgress::TerminalProgress() : on_(isatty(fileno(stderr)) == 1) {}

void TerminalProgress::show(const QString& text) {
    if (!on_)
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    pending_ = text;
    if (last_ >= 0 && now - last_ < 100)
        return;
    last_ = now;
    // back to the line's start, the text, the rest of the old line erased
    std::fputs(("\r" + text.toUtf8() + "\x1b[K").constData(), stderr);
    std::fflush(stderr);
    shown_ = true;
}

void TerminalProgress::clear() {
    if (!on_ || !shown_)
        return;
    std::fputs(("\r" + pending_.toUtf8() + "\x1b[K\n").constData(), stderr);
    std::fflush(stderr);
    shown_ = false;
}

void tellConversions() {
    // each part of the conversion on a line of its own; on a terminal the line counts up the
    // share done of a long part
    struct Lines {
        int part = 0;
        std::unique_ptr<TerminalProgress> line;
    };
    auto lines = std::make_shared<Lines>();
    data::setConversionProgressHandler([lines](const data::ConversionProgress& p) {
        const QString text = QString::fromUtf8("Veri dosyası yeni biçime çevriliyor (%1/%2): %3")
                                 .arg(p.part)
                                 .arg(p.parts)
                                 .arg(p.what);
        if (p.part != lines->part) {
            lines->part = p.part;
            lines->line.reset();
            auto line = std::make_unique<TerminalProgress>();
            if (line->on())
                lines->line = std::move(line);
            else
                printLine(stderr, text);
        }
        if (lines->line)
            lines->line->show(text + QStringLiteral(" %%1").arg(int(p.done * 100)));
        if (p.part == p.parts && p.done >= 1)
            lines->line.reset();
    });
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

// The commands of tizgen-batch, in the order the usage lists them (the manual pages list the
// same words).
const CommandEntry commands[] = {
    {"import", batch::runImport, "import [--skip-duplicates] DOSYA.vcf|DOSYA.csv"},
    {"export", batch::runExport,
     "export [--mode 0-4] [--cards all|category:HARF|card:KOD] [--vcard 3.0|4.0] "
     "DOSYA.vcf|DOSYA.csv"},
    {"print", batch::runPrint,
     "print [--form AD] [--cards all|category:HARF|card:KOD] [--mode 0-4] ÇIKTI"},
    {"labels", batch::runLabels, "labels [--start N] [--offset X,Y] ÇIKTI"},
    {"mail", batch::runMail, "mail ADRES [--form AD] [--cards all|category:HARF|card:KOD]"},
    {"check", batch::runCheck, "check"},
    {"sql", batch::runSql, "sql \"SELECT ...\""},
    {"backup", batch::runBackup, "backup DOSYA"},
    {"restore", batch::runRestore, "restore DOSYA"},
    {"sync", batch::runSync, "sync [--force]"},
    {"info", batch::runInfo, "info"},
};

QString usageText() {
    QString text = QString::fromUtf8(
        "Kullanım: tizgen-batch [--data KLASÖR] KOMUT ...\n"
        "Veri klasörü: --data KLASÖR, yoksa TIZGEN_DATA, yoksa $XDG_DATA_HOME/tizgen "
        "(~/.local/share/tizgen).\n"
        "Komutlar:");
    for (const auto& c : commands)
        text += QStringLiteral("\n  ") + QString::fromUtf8(c.usage);
    text += QString::fromUtf8("\n  --help   bu yardım");
    return text;
}

int usage() {
    batch::printLine(stderr, usageText());
    return 2;
}

// Commands that lay out printed text need fonts, hence a GUI application (without a display).
bool needsFonts(const QStringList& args) {
    for (const char* c : {"print", "labels", "mail"})
        if (args.value(1) == QLatin1String(c))
            return true;
    return false;
}

QStringList argumentsOf(int argc, char** argv) {
    QStringList l;
    for (int i = 0; i < argc; ++i) l << QString::fromLocal8Bit(argv[i]);
    return l;
}

}  // namespace

int main(int argc, char** argv) {
    // the data folder and the command are read before Qt starts: the command decides which
    // application object it needs
    const data::DataFolderChoice choice = data::chooseDataFolder(argumentsOf(argc, argv));
    if (!choice.error.isEmpty()) {
        batch::printLine(stderr, choice.error);
        return usage();
    }
    std::unique_ptr<QCoreApplication> application;
    if (needsFonts(choice.arguments)) {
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
    const QStringList args = choice.arguments.mid(1);
    if (args.isEmpty())
        return usage();
    if (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h")) {
        batch::printLine(stdout, usageText());
        return 0;
    }
    batch::tellConversions();
    batch::CommandArgs a;
    a.folder = choice.folder;
    for (const auto& c : commands) {
        if (args[0] != QLatin1String(c.name))
            continue;
        batch::tellUnusedBook(choice, QDir::currentPath());
        // the user's own data folder is made on first use; a folder named is taken as it is
        if (choice.source == data::DataFolderChoice::Source::Default && !QDir().mkpath(a.folder)) {
            batch::printLine(stderr, QString::fromUtf8("Veri klasörü “%1” açılamadı.")
                                         .arg(QDir::toNativeSeparators(a.folder)));
            return 2;
        }
        if (!batch::finishInterruptedRestore(a.folder))
            return 2;
        a.args = args.mid(1);
        return c.run(a);
    }
    return usage();
}
