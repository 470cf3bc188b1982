#pragma once

#include <QString>
#include <QVector>

namespace data {
class Connection;
}

namespace card {

/// Row ids of contact rows, in the order of a text field's index, whose field begins with
/// prefix ignoring letter case by Turkish rules ("i" finds "İ", "ı" finds "I"). The index is
/// sought at the lowered prefix (lower case sorts first) and only the next `window` rows are
/// looked at, so the answer comes at once at any table size; an empty answer means "not decided
/// here", and the caller looks through the whole view. field is "Isim" or "Firma".
QVector<qint64> prefixCandidates(data::Connection& c, const QString& field, const QString& prefix,
                                 int window = 64);

/// The statement that lists the distinct values of a contact field in its index order (Turkish
/// alphabetical), each found by one step through the field's index from the value before: the
/// cost grows with the number of values, not of cards. Empty and NULL values are one empty item,
/// first. The column is named field.
QString distinctValuesSql(const QString& field);

}  // namespace card
