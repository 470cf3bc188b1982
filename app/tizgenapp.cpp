#include "app/tizgenapp.h"

#include "app/bekle.h"
#include "app/singleinstance.h"
#include "calc/calculator.h"
#include "data/backup.h"
#include "card/firmatan.h"
#include "card/printdoors.h"
#include "data/datamodule.h"
#include "data/errors.h"
#include "dialogs/qt/qtdialogs.h"
#include "search/doors.h"
#include "labels/etiket.h"
#include "layouts/faturaayar.h"
#include "interchange/doors.h"

#include <QDir>
#include <QLocale>
#include <memory>

TizgenApplication::TizgenApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TizgenApplication::notify(QObject* receiver, QEvent* e) {
    try {
        return QApplication::notify(receiver, e);
    } catch (const std::exception& ex) {
        dialogs::showException(ex);
    }
    return false;
}

void installWindowDoors() {
    search::installDoors();
    labels::installDoors();
    card::installDoors();
    card::installPrintDoors();
    layouts::installDoors();
    interchange::installDoors();
}

// A restore cut off between its steps is finished or undone before the folder is opened.
bool putRestoreRight(const QString& folder) {
    const data::RestoreRecovery r = data::recoverInterruptedRestore(folder);
    if (r.failed)
        dialogs::warn(QString::fromUtf8("Geri yükleme"), r.message);
    else if (!r.message.isEmpty())
        dialogs::inform(QString::fromUtf8("Geri yükleme"), r.message);
    return !r.failed;
}

TDMKuvPro* openDataModule(const QString& folder, QObject* owner) {
    if (!putRestoreRight(folder))
        return nullptr;
    for (;;) {
        try {
            return new TDMKuvPro(folder, owner);
        } catch (const data::Error& ex) {
            if (ex.code() != data::Error::Code::Damaged) {
                // without its database the program cannot go on
                dialogs::showException(ex);
                return nullptr;
            }
            // a damaged file: offer the newest copy that passes the check
            const data::FoundBackup b = data::newestGoodBackup(folder);
            if (b.path.isEmpty()) {
                dialogs::warn(QString::fromUtf8("Veri dosyası bozuk"),
                              ex.message() + QString::fromUtf8("\n\nKullanılabilir bir yedek "
                                                               "bulunamadı."));
                return nullptr;
            }
            const QString question =
                ex.message() +
                QString::fromUtf8("\n\n%1 tarihli yedek (%2 kart) geri yüklensin mi? Bozuk dosya "
                                  "silinmez, yanına ayrılır.")
                    .arg(QLocale(QLocale::Turkish).toString(b.day, QStringLiteral("d MMMM yyyy")))
                    .arg(b.cards);
            if (!dialogs::ask(QString::fromUtf8("Veri dosyası bozuk"), question))
                return nullptr;
            const QString failed = data::restoreBackup(folder, b.path, QStringLiteral("bozuk"));
            if (!failed.isEmpty()) {
                dialogs::warn(QString::fromUtf8("Geri yükleme"), failed);
                return nullptr;
            }
        } catch (const std::exception& ex) {
            dialogs::showException(ex);
            return nullptr;
        }
    }
}

int runTizgen(TizgenApplication& app) {
    static dialogs::QtService qtDialogs;
    dialogs::install(&qtDialogs);
    dialogs::loadQtTurkish();
    app.setApplicationName(QStringLiteral("tizgen"));
    dialogs::setApplicationTitle(applicationTitle());

    const QString folder = QDir::currentPath();
    // what the data layer does to the file on its own (a conversion) is told in a message box
    data::setNoticeHandler(
        [](const QString& text) { dialogs::inform(QString::fromUtf8("Veri dosyası"), text); });
    // one program at a time on a data folder: a second start brings the first to the front
    SingleInstance instance(folder);
    if (!instance.claim()) {
        if (!instance.problem().isEmpty()) {
            dialogs::warn(QString::fromUtf8("Tizgen"), instance.problem());
            return 1;
        }
        if (instance.handOver())
            return 0;
        dialogs::warn(QString::fromUtf8("Tizgen"),
                      QString::fromUtf8("Tizgen bu veri klasöründe (%1) zaten çalışıyor, ama "
                                        "yanıt vermiyor. Açık Tizgen penceresini kapatıp "
                                        "yeniden deneyin.")
                          .arg(QDir::toNativeSeparators(folder)));
        return 1;
    }
    QObject::connect(&instance, &SingleInstance::activationRequested, &raiseFrontWindow);

    // the day's first copy of the data file is taken before anything is written
    if (!putRestoreRight(folder))
        return 1;
    QString backupSkipped;
    std::unique_ptr<data::DailyBackup> dailyBackup =
        data::DailyBackup::startIfDue(folder, QDate::currentDate(), &backupSkipped);
    if (!backupSkipped.isEmpty())
        dialogs::warn(QString::fromUtf8("Günlük yedek"), backupSkipped);

    Bekle = new TBekle;
    Form1 = new TForm1(Bekle);
    TDMKuvPro* dm = openDataModule(folder, &app);
    if (!dm)
        return 1;
    dm->showSponsorPicture = [](const QString& path) { Form1->showPicture(path); };
    calc::installCalculator();
    installWindowDoors();
    Bekle->show();
    const int rc = app.exec();
    delete Bekle;
    Bekle = nullptr;
    return rc;
}
