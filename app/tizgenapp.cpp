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
#include "sync/doors.h"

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
    cardsync::installDoors();
}

TDMKuvPro* openDataModule(const QString& folder, QObject* owner) {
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
    std::unique_ptr<data::DailyBackup> dailyBackup = data::DailyBackup::startIfDue(folder);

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
