#pragma once

#include "interchange/cardmap.h"
#include "data/sqlite.h"

#include <QByteArray>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace interchange {

/// The text of a stored value as our CSV import reads it back: dates as yyyy-mm-dd, truth
/// values as 1/0, numbers with a decimal point, memo lines joined by CR LF.
QString exportText(const QVariant& v);

/// One CSV line (comma separated, quoted where needed, CR LF at the end).
QByteArray csvLine(const QStringList& values);

/// The card of a row: its values by field name.
CardValues cardValues(const QStringList& fieldNames, const QVector<QVariant>& row);

/// Reads the other values and identity of cards for an export, its statements prepared once.
class CardExtraReader {
public:
    explicit CardExtraReader(data::Connection& c);
    /// Fills the card's others, uid and rev.
    void read(qint64 kod, CardData& into);
    /// The most other values any one card has: the other value columns of a CSV export.
    int mostOthers();

private:
    data::Connection& c_;
    data::Statement others_, identity_;
};

/// The header of our own CSV: the fields, UID, REV and the columns of n other values.
QStringList csvHeader(const QStringList& fieldNames, int others);
/// A row of our own CSV for a card (its stored row, identity and other values).
QStringList csvRow(const QVector<QVariant>& row, const CardData& extra, int others);

}  // namespace interchange
