#pragma once

#include "sync/settings.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace data {
class Database;
}

namespace cardsync {

/// The category code of the copies a conflict leaves ("Çakışma").
inline QString conflictCategory() {
    return QString(QChar(0x00C7));  // Ç
}

struct SyncOptions {
    /// Deletes beyond the guard go ahead without asking.
    bool force = false;
    /// Asked when the sync would delete more cards than the guard lets through (here and on
    /// the server together); true goes ahead. Without it such a sync is refused.
    std::function<bool(int deletes, int book)> confirmDeletes;
    /// Told as the cards go: how many are done of how many.
    std::function<void(int done, int total)> progress;
    /// The time taken as "now" (tests fix it); the clock when invalid.
    QDateTime now;
};

/// How a sync ended.
struct SyncResult {
    enum Kind {
        Synced,           ///< both sides are equal
        SyncedRefusals,   ///< equal but for the cards the server refused (listed)
        NothingDone,      ///< nothing was changed anywhere: the cause is in message
        BrokenOff,        ///< stopped part-way: message says why, the counts what was done
        DeletesRefused,   ///< the deletes were more than the guard lets through: nothing done
    };
    Kind kind = NothingDone;
    QString message;       ///< the cause, in Turkish, for the three last kinds
    QStringList refused;   ///< "Isim (kod 12): the server's answer"
    int up = 0;            ///< cards sent to the server (new or changed)
    int down = 0;          ///< cards brought from the server (new or changed)
    int deletedHere = 0;   ///< cards deleted here because the server no longer has them
    int deletedThere = 0;  ///< cards deleted on the server because they were deleted here
    int conflicts = 0;     ///< cards changed on both sides (the other version kept as a copy)
    int pendingDeletes = 0;  ///< DeletesRefused: how many deletes were held back
    bool unencrypted = false;

    /// 0 synced, 1 synced with refusals, 2 anything else.
    int exitCode() const;
    /// The report lines in Turkish: what was done, the refusals, the cause.
    QStringList lines() const;
};

/// The largest number of deletes a sync makes without asking, for a book of that many cards:
/// a tenth of the book or 100, whichever is fewer; one delete alone never asks.
int deleteGuard(int book);

/// Keeps the cards of the data file and the address book of the settings equal, both ways.
/// The cards that go are every card but the reserved rows and the producer's card. The state
/// of each card is saved in the data file as it is done, so that a sync broken off (network,
/// a killed process) ends equal on its next run. A failed request changes nothing here.
SyncResult synchronize(data::Database& db, const Settings& settings,
                       const SyncOptions& options = {});

/// What the "Dene" button says: connects, checks the address book and counts its cards.
/// ok is true when the address book answered as one.
QString tryConnection(const Settings& settings, bool* ok = nullptr);

}  // namespace cardsync
