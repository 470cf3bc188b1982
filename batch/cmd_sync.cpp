/*
 * Synchronizes the folder's cards using the settings read from the sync settings file, with
 * --force as the only option. Settings are checked first, then the data file, and only then is the
 * data opened and the synchronizer's own exit code returned.
 */
#include "batch/commands.h"
#include "data/datamodule.h"
#include "data/errors.h"
#include "sync/engine.h"
#include "sync/settings.h"

namespace batch {

int runSync(const CommandArgs& a) {
    cardsync::SyncOptions options;
    for (const QString& w : a.args) {
        if (w == QLatin1String("--force")) {
            options.force = true;
        } else {
            printLine(stderr, QString::fromUtf8("Kullanım: tizgen-batch [--data KLASÖR] sync [--force]"));
            return 2;
        }
    }
    // A non-empty refusal from reading the settings is printed as it stands; a settings file that
    // does not exist gets its own message naming the path.
    const cardsync::SettingsRead read = cardsync::readSettings(cardsync::settingsPath());
    if (!read.refusal.isEmpty()) {
        printLine(stderr, read.refusal);
        return 2;
    }
    if (!read.exists) {
        printLine(stderr, QString::fromUtf8("Eşitleme ayarları yok: “%1” dosyasına URL=, User= ve "
                                            "Pass= yazın (ya da kart penceresinde Eşitleme "
                                            "Ayarları'nı doldurun).")
                              .arg(cardsync::settingsPath()));
        return 2;
    }
    // The data file's quick check runs before any synchronizing, so a damaged file is never
    // changed.
    if (!mayWrite(a.folder))
        return 2;
    try {
        TDMKuvPro dm(a.folder);
        const cardsync::SyncResult r = cardsync::synchronize(dm.Tizgen(), read.settings, options);
        // All result lines go to one stream chosen by the exit code, so a run with refusals or
        // warnings sends its whole report to standard error.
        FILE* out = r.exitCode() == 0 ? stdout : stderr;
        for (const QString& line : r.lines()) printLine(out, line);
        return r.exitCode();
    } catch (const data::Error& e) {
        printLine(stderr, e.message());
        return 2;
    }
}

}  // namespace batch
