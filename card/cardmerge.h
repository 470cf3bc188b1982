#pragma once

#include "data/cardextra.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

namespace data {
class Cursor;
struct FieldDef;
}  // namespace data

namespace card {

/// Which value of a field stays when two cards become one.
enum class MergePick {
    First,   ///< the kept card's own
    Second,  ///< the other card's
    Both     ///< both, one under the other (fields that take several lines)
};

/// A field of the contact table as the merge shows it.
struct MergeField {
    QString name;
    QString caption;
    bool lines = false;  ///< takes several lines: both values may stay
};
/// Every field of a card but Kod, with its caption, in the order the merge shows them.
const QVector<MergeField>& mergeFields();

/// A field in which two cards differ.
struct MergeRow {
    MergeField field;
    QString first;   ///< the kept card's value as shown
    QString second;  ///< the other card's value as shown
    MergePick pick = MergePick::First;  ///< the proposal: the kept card's, unless it is empty
};

/// The fields in which two cards (values by the contact table's field order) differ.
QVector<MergeRow> mergeRows(const QVector<QVariant>& first, const QVector<QVariant>& second);

/// A value as the merge shows it and keeps it among the other values: dates as dd.MM.yyyy,
/// truth values as Evet / Hayır.
QString shownValue(const data::FieldDef& f, const QVariant& v);

/// Two cards made one: the kept card's values and its other values.
struct MergedCard {
    QVector<QVariant> values;
    data::OtherValues others;
};

/// Two cards made one, the first kept. A field not in picks keeps the proposal of mergeRows.
/// Nothing is lost: a value not chosen goes among the other values (a number as a phone, an
/// address as an e-mail, the web page as one, any other field under its name); "both" keeps the
/// two one under the other, or, where they do not fit the field, the second among the other
/// values. The other values of both cards are united, each once.
MergedCard mergeValues(const QVector<QVariant>& first, const QVector<QVariant>& second,
                       const data::OtherValues& firstOthers, const data::OtherValues& secondOthers,
                       const QHash<QString, MergePick>& picks);

/// Whether a card may be merged at all: never the reserved rows nor the producer's card.
bool mergeable(int kod, const QString& mf);

/// Merges the card goneKod into keptKod in one transaction, through the cursor (a cursor over
/// the contact table that shows both; its record rules see the change and the delete): the
/// kept card takes the values chosen and keeps its Kod and UID, the other card is deleted as
/// any card is. Throws data::Error when a card is missing or may not be merged (nothing is
/// changed), data::Abort when a record rule refused.
void mergeCards(data::Cursor& cards, int keptKod, int goneKod,
                const QHash<QString, MergePick>& picks);

}  // namespace card
