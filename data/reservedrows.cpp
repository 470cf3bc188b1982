/*
 * Turns the single list of reserved category letters into three forms that stay in step: an
 * in-memory test on a card's MF code, a cursor filter text and an SQL condition.
 */
#include "data/reservedrows.h"

#include <QStringList>

namespace data {

QString reservedCategories(Reserved which) {
    return which == Reserved::Hidden ? QStringLiteral("KEYH") : QStringLiteral("EKH");
}

bool isReservedCategory(const QString& mf, Reserved which) {
    return mf.size() == 1 && reservedCategories(which).contains(mf[0]);
}

bool isUserCard(int kod, const QString& mf) {
    return kod != producerKod && !isReservedCategory(mf);
}

QString notReservedFilter(Reserved which) {
    QStringList parts;
    for (QChar c : reservedCategories(which)) parts << QStringLiteral("MF<>'%1'").arg(c);
    return parts.join(QStringLiteral(" And "));
}

QString notReservedSql(Reserved which) {
    QStringList letters;
    for (QChar c : reservedCategories(which)) letters << QStringLiteral("'%1'").arg(c);
    // The NULL test comes first because NOT IN gives NULL, not true, for a NULL MF, which would
    // drop cards without a category.
    return QStringLiteral("(MF IS NULL OR MF COLLATE BINARY NOT IN (%1))")
        .arg(letters.join(QLatin1Char(',')));
}

QString userCardsSql() {
    return QStringLiteral("Kod<>%1 AND %2").arg(producerKod).arg(notReservedSql());
}

}  // namespace data
