#pragma once

#include <QString>
#include <QVector>

namespace data {
class Cursor;
}

namespace batch {

struct ImportProblem {
    int line = 0;
    QString reason;
};

struct ImportResult {
    int added = 0;
    QVector<ImportProblem> refused;   ///< lines that were not added, and why
    QVector<ImportProblem> warnings;  ///< added lines with a value cut to its field's size
    QString fatal;                    ///< a file or store error: nothing was added
};

/// Appends one card per CSV record through the contact cursor, in one transaction: the record
/// rules and field sizes apply, and new cards get new Kod values. A line that cannot be read
/// (a number that is not one or could be read two ways, a refused post) is reported and
/// skipped; a text longer than its field is cut and reported as a warning of its line, the card
/// being added; an unknown field in the header or a failure of the store adds nothing.
/// The text is already decoded (decodeText); the separator is the header line's.
ImportResult importCards(data::Cursor& cards, const QString& csvText);

}  // namespace batch
