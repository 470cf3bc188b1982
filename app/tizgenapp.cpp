#include "app/tizgenapp.h"

#include "app/bekle.h"
#include "app/conversionwindow.h"
#include "app/singleinstance.h"
#include "calc/calculator.h"
#include "controls/outsidewatch.h"
#include "data/backup.h"
#include "card/firmatan.h"
#include "card/printdoors.h"
#include "data/database.h"
#include "data/datafolder.h"
#include "data/datamodule.h"
#include "data/schema.h"
#include "data/seeds.h"
#include "data/storefile.h"
#include "data/errors.h"
#include "dialogs/qt/qtdialogs.h"
#include "search/doors.h"
#include "labels/etiket.h"
#include "layouts/faturaayar.h"
#include "interchange/doors.h"
#include "sync/doors.h"

#include <QDateTime>
#include <QDir>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QIcon>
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
            // a file of an older format is converted as it opens: the window shows how far
            // (and is gone before any message of what went wrong)
            ConversionShown shown;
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

bool offerOldBook(const QString& programFolder, const QString& dataFolder) {
    const QString book = data::Database::fileName();
    const QString old = QDir(programFolder).filePath(book);
    const QString here = QDir(dataFolder).filePath(book);
    if (QDir::cleanPath(programFolder) == QDir::cleanPath(dataFolder) || !QFileInfo(old).isFile())
        return false;
    const int seeds = data::seedRows(data::mustfirmadata()).size();
    const int oldCards = data::cardCount(old);
    if (oldCards <= seeds)
        return false;  // nothing of the user's in it
    if (QFileInfo(here).isFile() && data::cardCount(here) > seeds)
        return false;  // the data folder has a book of its own
    // an older program may still work on the old book
    QLockFile busy(data::programLockFile(programFolder));
    busy.setStaleLockTime(0);
    if (!busy.tryLock(100))
        return false;
    const QString caption = QString::fromUtf8("Adres defteri");
    if (!dialogs::ask(caption,
                      QString::fromUtf8("Programın klasöründe eski bir adres defteri var:\n%1 "
                                        "(%2 kart)\n\nTizgen artık kartlarını veri klasöründe "
                                        "tutuyor:\n%3\n\nEski defter veri klasörüne taşınsın "
                                        "mı? \"Hayır\" derseniz ikisi de olduğu gibi kalır.")
                          .arg(QDir::toNativeSeparators(old))
                          .arg(oldCards - seeds)
                          .arg(QDir::toNativeSeparators(dataFolder))))
        return false;
    QDir().mkpath(dataFolder);
    const QString failed = data::restoreBackup(dataFolder, old, QStringLiteral("bos"));
    if (!failed.isEmpty()) {
        dialogs::warn(caption, failed);
        return false;
    }
    // kept where it was under another name, so it is neither lost nor offered again
    const QString moved = old + QStringLiteral(".tasindi-") +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QFile::rename(old, moved);
    return true;
}

void openHandedFiles(const QStringList& files) {
    if (FirmaTan)
        FirmaTan->openFiles(files);
    else if (Bekle)
        Bekle->openOnStart(files);
}

int runTizgen(TizgenApplication& app) {
    static dialogs::QtService qtDialogs;
    dialogs::install(&qtDialogs);
    dialogs::loadQtTurkish();
    app.setApplicationName(QStringLiteral("tizgen"));
    app.setDesktopFileName(QStringLiteral("org.tizgen.Tizgen"));
    // the program's icon on every window (the sizes are built into the program)
    QIcon icon;
    for (int size : {16, 32, 48, 64, 256}) {
        const QString file = QStringLiteral(":/icons/%1.png").arg(size);
        if (QFileInfo::exists(file))
            icon.addFile(file, QSize(size, size));
    }
    if (!icon.isNull())
        app.setWindowIcon(icon);
    dialogs::setApplicationTitle(applicationTitle());

    const data::DataFolderChoice choice = data::chooseDataFolder(app.arguments());
    const QString folder = choice.folder;
    if (!choice.error.isEmpty() || !QDir().mkpath(folder)) {
        dialogs::warn(QString::fromUtf8("Tizgen"),
                      choice.error.isEmpty()
                          ? QString::fromUtf8("Veri klasörü (%1) açılamadı.")
                                .arg(QDir::toNativeSeparators(folder))
                          : choice.error);
        return 2;
    }
    // contact files to open (a vCard opened from the file manager); "Sil" is the uninstaller's
    QStringList files = choice.arguments.mid(1);
    if (files.value(0) == QLatin1String("Sil"))
        files.clear();

    // what the data layer does to the file on its own (a conversion) is told in a message box
    data::setNoticeHandler(
        [](const QString& text) { dialogs::inform(QString::fromUtf8("Veri dosyası"), text); });
    // one program at a time on a data folder: a second start brings the first to the front and
    // hands its files over
    SingleInstance instance(folder);
    if (!instance.claim()) {
        if (!instance.problem().isEmpty()) {
            dialogs::warn(QString::fromUtf8("Tizgen"), instance.problem());
            return 1;
        }
        if (instance.handOver(files))
            return 0;
        dialogs::warn(QString::fromUtf8("Tizgen"),
                      QString::fromUtf8("Tizgen bu veri klasöründe (%1) zaten çalışıyor, ama "
                                        "yanıt vermiyor. Açık Tizgen penceresini kapatıp "
                                        "yeniden deneyin.")
                          .arg(QDir::toNativeSeparators(folder)));
        return 1;
    }
    QObject::connect(&instance, &SingleInstance::activationRequested, &raiseFrontWindow);
    QObject::connect(&instance, &SingleInstance::filesReceived, &openHandedFiles);

    // a book left beside the program by an earlier version is not abandoned
    if (choice.source == data::DataFolderChoice::Source::Default)
        offerOldBook(QCoreApplication::applicationDirPath(), folder);

    // the day's first copy of the data file is taken before anything is written
    if (!putRestoreRight(folder))
        return 1;
    QString backupSkipped;
    std::unique_ptr<data::DailyBackup> dailyBackup =
        data::DailyBackup::startIfDue(folder, QDate::currentDate(), &backupSkipped);
    if (!backupSkipped.isEmpty())
        dialogs::warn(QString::fromUtf8("Günlük yedek"), backupSkipped);

    Bekle = new TBekle;
    Bekle->openOnStart(files);
    Form1 = new TForm1(Bekle);
    TDMKuvPro* dm = openDataModule(folder, &app);
    if (!dm)
        return 1;
    dm->showSponsorPicture = [](const QString& path) { Form1->showPicture(path); };
    // cards another program adds, changes or deletes appear in the open windows
    controls::watchOutsideChanges(dm->outsideChanges);
    calc::installCalculator();
    installWindowDoors();
    Bekle->show();
    // the day's copy runs once the first window is up and drawn, beside the user's work; a
    // copy not whole when the program closes is given up
    if (dailyBackup)
        QTimer::singleShot(300, &app, [b = dailyBackup.get()] { b->begin(); });
    const int rc = app.exec();
    delete Bekle;
    Bekle = nullptr;
    return rc;
}
