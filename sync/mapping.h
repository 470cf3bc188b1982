#pragma once

#include "data/cardextra.h"
#include "interchange/cardmap.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

namespace cardsync {

/// A card as it travels: its values by field name (Kod, the desk's own number, stays home),
/// its other values, its UID and the time of its last change.
struct CardDoc {
    interchange::CardValues values;
    data::OtherValues others;
    QString uid;
    QDateTime rev;  ///< UTC; invalid when the vCard carries no REV
};

/// The vCard 3.0 of a card: the whole-card vCard of the export (every field, every other
/// value, UID and REV), which reads back as the same card; beside each field that goes both as
/// a common property and as its exact X-TIZGEN line, an X-TIZGEN-DENETIM line with a check of
/// what the common property gives.
QByteArray toVCard(const CardDoc& card);

/// The same bytes as toVCard, written more quickly, for a card without other values that the
/// export's quick writer takes: byPlace holds its fields' texts by their place in the contact
/// table (as interchange::CardFields gives them; Kod's is cleared). False, with out left
/// empty, for a card left to toVCard.
bool plainToVCard(std::vector<QString>& byPlace, const QString& uid, const QDateTime& rev, QByteArray& out);

/// The card of a vCard; ok false when the bytes hold no vCard. A field whose common property
/// no longer gives what its check says was changed elsewhere (a phone edits N, TEL, ... and
/// keeps the X- lines it does not know): the common property's value wins over the exact one.
CardDoc fromVCard(const QByteArray& bytes, bool* ok = nullptr);

/// The REV of a vCard ("20261212T101500Z", "2026-12-12T10:15:00Z", a date alone), UTC.
QDateTime parseRev(const QString& text);
/// The REV as the data file keeps it: yyyy-MM-ddTHH:mm:ssZ.
QString formatRev(const QDateTime& utc);

}  // namespace cardsync
