/*
 * Runs a card sync started from a window and hooks it onto the card window's doors. syncFromWindow
 * reads the settings, opens the settings window when none exist yet and reads them again, then
 * runs synchronize under a modal progress bar with a delete question and shows the result's lines.
 * installDoors sets the sync and settings callbacks.
 */
#include "sync/doors.h"

#include "card/doors.h"
#include "data/datamodule.h"
#include "dialogs/service.h"
#include "sync/engine.h"
#include "sync/esitlemeayar.h"

#include <QApplication>
#include <QProgressDialog>

namespace cardsync {

namespace {

QString caption() {
    return QString::fromUtf8("Eşitle");
}

}  // namespace

int syncFromWindow(QWidget* parent, data::Database& db) {
    SettingsRead read = readSettings(settingsPath());
    if (!read.refusal.isEmpty()) {
        dialogs::warn(caption(), read.refusal);
        // 2 is the exit code for a sync that never ran: a refused settings file or a cancelled
        // settings window.
        return 2;
    }
    if (!read.exists) {
        TEsitlemeAyar settings(parent);
        if (settings.exec() != QDialog::Accepted)
            return 2;
        read = readSettings(settingsPath());
        if (!read.refusal.isEmpty()) {
            dialogs::warn(caption(), read.refusal);
            return 2;
        }
    }
    QProgressDialog bar(QString::fromUtf8("Kartlar eşitleniyor…"), QString(), 0, 0, parent);
    bar.setObjectName(QStringLiteral("EsitlemeIlerleme"));
    bar.setWindowTitle(caption());
    bar.setWindowModality(Qt::WindowModal);
    // Without a cancel button the sync cannot be stopped halfway; the bar appears only after half
    // a second.
    bar.setCancelButton(nullptr);
    bar.setMinimumDuration(500);
    SyncOptions options;
    // The maximum is set on every call because the total can grow during the run; processEvents
    // repaints the bar but skips user input.
    options.progress = [&bar](int done, int total) {
        bar.setMaximum(total);
        bar.setValue(done);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    // The bar is hidden so it does not cover the question; a yes lets the deletes through the
    // guard.
    options.confirmDeletes = [&bar](int deletes, int book) {
        bar.hide();
        return dialogs::ask(caption(),
                            QString::fromUtf8("Bu eşitleme %1 kartlık defterden %2 kart silecek "
                                              "(burada ve sunucuda). Silinsin mi?")
                                .arg(book)
                                .arg(deletes));
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const SyncResult r = synchronize(db, read.settings, options);
    QApplication::restoreOverrideCursor();
    bar.reset();
    const QString text = r.lines().join(QLatin1Char('\n'));
    // Exit code 0 is a clean sync; 1 (refusals) and 2 show a warning.
    if (r.exitCode() == 0)
        dialogs::inform(caption(), text);
    else
        dialogs::warn(caption(), text);
    return r.exitCode();
}

void installDoors() {
    card::doors().sync = [](const card::DoorContext& c) {
        // Does nothing while DMKuvPro is null.
        if (DMKuvPro)
            syncFromWindow(c.window, DMKuvPro->Tizgen());
    };
    card::doors().syncSettings = [](const card::DoorContext& c) {
        TEsitlemeAyar w(c.window);
        w.exec();
    };
}

}  // namespace cardsync
