#pragma once

#include <QApplication>

/// The application object: shows an exception that reaches the event loop as the program does
/// (the dialog service), instead of ending the program.
class TizgenApplication : public QApplication {
    Q_OBJECT
public:
    TizgenApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* e) override;
};

/// The start-up sequence: title, start-up window, sponsor window, data module, message loop.
/// The data folder is --data DIR, else TIZGEN_DATA, else $XDG_DATA_HOME/tizgen, whatever folder
/// the program is started from. Returns the exit code.
int runTizgen(TizgenApplication& app);

/// Connects the card window's buttons to the other windows (search, dialer, printing, labels,
/// designer, and back to a card).
void installWindowDoors();

/// Contact files a second start handed over: opened in the card window, or kept for it while it
/// is not up yet (the data file is still being opened, or converted to the current format).
void openHandedFiles(const QStringList& files);

class TDMKuvPro;
/// Opens the data module on a folder. When the data file is damaged, offers the newest backup
/// that passes the check and restores it on "Evet" (the damaged file is kept aside). Null when
/// the program cannot go on (the user has been told).
TDMKuvPro* openDataModule(const QString& folder, QObject* owner);

/// A book that an earlier version kept beside the program (an ANA.db with cards in
/// `programFolder`), found while the data folder has none or only the seed rows: the user is
/// told where it is and asked whether it moves into the data folder. "Evet" puts it there (a
/// seed-only book there is set aside as ANA.db.bos-..., the old file is renamed
/// ANA.db.tasindi-... where it was); "Hayır" leaves both as they are. Returns whether it moved.
bool offerOldBook(const QString& programFolder, const QString& dataFolder);
