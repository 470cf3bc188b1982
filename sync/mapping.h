#pragma once

#include "interchange/cardmap.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace cardsync {

/// A card as it travels: its values by field name (Kod, the desk's own number, stays home),
/// its UID and the time of its last change.
struct CardDoc {
    interchange::CardValues values;
    QString uid;
    QDateTime rev;  ///< UTC; invalid when the vCard carries no REV
};

/// The vCard 3.0 of a card, with UID and REV. The fields that the common vCard properties
/// carry go as those (so that a phone shows and edits them); every value they would not bring
/// back as it was goes besides as an X-TIZGEN-ALAN line holding the field, the value and a
/// check of what the common properties give for it.
QByteArray toVCard(const CardDoc& card);

/// The card of a vCard; ok false when the bytes hold no vCard. An X-TIZGEN-ALAN value wins
/// over the common properties while they still give what they gave when it was written, so
/// that a change made on a phone to a field is kept and the exact value otherwise.
CardDoc fromVCard(const QByteArray& bytes, bool* ok = nullptr);

/// The REV of a vCard ("20261212T101500Z", "2026-12-12T10:15:00Z", a date alone), UTC.
QDateTime parseRev(const QString& text);
QString formatRev(const QDateTime& utc);

}  // namespace cardsync
