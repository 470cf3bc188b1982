#pragma once

#include <QString>

namespace data {

/// Kod of the producer's own card, made with the book: it is neither changed, deleted, merged
/// nor sent anywhere.
constexpr int producerKod = 5;

/// Which of the rows made with the book for the program's own use a place leaves out.
enum class Reserved {
    /// K, E, Y and H: the rows the card browser hides and no import, export, sync or merge
    /// touches.
    Hidden,
    /// K, E and H: the rows the program needs. They are never deleted and the free-text search
    /// never lists them; a Y row is hidden but found.
    Needed,
};

/// The category letters of the reserved rows, in the order the conditions name them.
QString reservedCategories(Reserved which = Reserved::Hidden);

/// Whether a category code (the MF field) marks a reserved row. The letters are compared as they
/// are stored: a lower-case letter is a user's code. A card without a category is a user's.
bool isReservedCategory(const QString& mf, Reserved which = Reserved::Hidden);

/// Whether a card is a user's: neither the producer's card nor a reserved row.
bool isUserCard(int kod, const QString& mf);

/// The filter text (for a cursor's filter) that keeps every row but the reserved ones:
/// "MF<>'K' And MF<>'E' And MF<>'Y' And MF<>'H'".
QString notReservedFilter(Reserved which = Reserved::Hidden);

/// The SQL condition on Mustfirmadata that holds for every row but the reserved ones (a row
/// without a category is kept). The letters are compared as bytes: the Turkish collation of
/// the column would be asked for every card.
QString notReservedSql(Reserved which = Reserved::Hidden);

/// The SQL condition that holds for the user's cards: not the producer's, not a reserved row.
QString userCardsSql();

}  // namespace data
