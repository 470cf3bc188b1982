#pragma once

#include "interchange/cardmap.h"

#include <QByteArray>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace data {
struct FieldDef;
}

namespace interchange {

/// The text of a stored value as our CSV import reads it back: dates as yyyy-mm-dd, truth
/// values as 1/0, numbers with a decimal point, memo lines joined by CR LF.
QString exportText(const QVariant& v);

/// One CSV line (comma separated, quoted where needed, CR LF at the end).
QByteArray csvLine(const QStringList& values);

/// The fields of the rows of one file, looked up once: gives the card of each row.
class CardFields {
public:
    explicit CardFields(const QStringList& fieldNames);
    /// The card of a row: its values by field name.
    CardValues values(const QVector<QVariant>& row) const;

private:
    QStringList names_;
    QVector<const data::FieldDef*> defs_;
};

/// The card of a row: its values by field name.
CardValues cardValues(const QStringList& fieldNames, const QVector<QVariant>& row);

}  // namespace interchange
