#pragma once

#include <QString>
#include <QVector>

namespace data {
class Connection;
}

namespace interchange {

/// Two look-alike cards of the data file as a list shows them.
struct SimilarCardPair {
    int firstKod = 0;
    QString firstIsim, firstFirma;
    int secondKod = 0;
    QString secondIsim, secondFirma;
};

/// The pairs of cards that an import would call the same (SimilarCards), in one read of the
/// columns the rule looks at, in Kod order; the reserved rows and the producer's card are
/// never among them.
QVector<SimilarCardPair> findSimilarCards(data::Connection& c);

}  // namespace interchange
