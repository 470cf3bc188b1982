#pragma once

#include <QDateTime>
#include <QString>
#include <QVector>

namespace data {

class Connection;
class Database;

/// The days a deleted card is kept in the trash before it is purged for good.
inline constexpr int trashDays = 30;

/// A deleted card in the trash. Its Kod stays taken while it is there: no new or imported card
/// is given it, so it comes back under the same Kod.
struct TrashedCard {
    qint64 kod = 0;
    QString name;       ///< its name, else its firm, as it was when deleted
    QDateTime deleted;  ///< when it was deleted (UTC)
    QString uid;        ///< its identity, which it takes back with it
};

/// Creates the trash's tables and the contact table's trigger that puts every deleted card
/// there (its values, other values and identity), whatever deletes it. The trigger is made
/// from the columns the contact table has, so it is made again after the table is rebuilt.
/// Safe to run again.
void ensureTrash(Connection& c);
/// The file format step that adds the trash.
void trashFormatStep(Database& db);

/// The cards in the trash, the most recently deleted first (but for a card that came back
/// another way: a sync brought it back under its Kod and UID).
QVector<TrashedCard> trashedCards(Connection& c);
/// The most recently deleted card's Kod, 0 when the trash is empty.
qint64 lastTrashedKod(Connection& c);

/// What a restore did.
struct Restored {
    qint64 kod = 0;  ///< the card's Kod now
    /// Empty when the card came back as it was; else, in Turkish, what differs (a new Kod or a
    /// new UID, because another card had taken them meanwhile; or the card was already back).
    QString note;
};

/// Brings the card back from the trash: its values, other values and identity, under its Kod.
/// A card that holds the Kod meanwhile is never overwritten: when it is the same card (same
/// UID, brought back by a sync) the trash entry is dropped; else the card comes back under a
/// new Kod. A UID another card holds is replaced by a new one. Throws Error(State) when the Kod
/// is not in the trash.
Restored restoreCard(Database& db, qint64 kod);

/// Removes for good the cards deleted more than trashDays before now. Returns how many.
int purgeTrash(Connection& c, const QDateTime& now = QDateTime::currentDateTimeUtc());

}  // namespace data
