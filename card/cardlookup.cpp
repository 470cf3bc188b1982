/*
 * Finds contact rows for a typed name or company prefix through the field's index, and builds the
 * SQL that lists a contact field's distinct values. prefixCandidates runs one bounded,
 * case-insensitive seek. distinctValuesSql returns statement text for the caller to run.
 */
#include "card/cardlookup.h"

#include "card/cardrules.h"
#include "data/collation.h"
#include "data/sqlite.h"

namespace card {

QVector<qint64> prefixCandidates(data::Connection& c, const QString& field, const QString& prefix,
                                 int window) {
    QVector<qint64> out;
    // Only the two name fields are looked up here. Any other field, or an empty prefix, gives an
    // empty vector, which the caller reads as "search the whole view".
    if (prefix.isEmpty() || (field.compare(QLatin1String("Isim"), Qt::CaseInsensitive) != 0 &&
                             field.compare(QLatin1String("Firma"), Qt::CaseInsensitive) != 0))
        return out;
    // The field name is spliced into the SQL text, so it is quoted as an identifier rather than
    // bound.
    const QString col = data::quoteIdent(field);
    data::Statement st = c.prepare(
        QStringLiteral("SELECT rowid, %1 FROM Mustfirmadata WHERE %1 >= ? ORDER BY %1 LIMIT ?")
            .arg(col));
    // The seek starts at the lowered prefix because lower case sorts first in the index. Rows in
    // the window that do not begin with the prefix are read but skipped. Matches lying past
    // `window` rows are never reached.
    st.bind(1, data::turkishLower(prefix));
    st.bind(2, window);
    while (st.step())
        if (beginsWithTurkish(st.value(1).toString(), prefix))
            out << st.int64(0);
    return out;
}

QString distinctValuesSql(const QString& field) {
    const QString f = data::quoteIdent(field);
    // an empty value and a NULL one are one empty item, first in the list
    return QStringLiteral(
               "WITH RECURSIVE v(x) AS (SELECT (SELECT %1 FROM Mustfirmadata WHERE %1>'' "
               "ORDER BY %1 LIMIT 1) UNION ALL SELECT (SELECT %1 FROM Mustfirmadata WHERE %1>v.x "
               "ORDER BY %1 LIMIT 1) FROM v WHERE v.x IS NOT NULL) "
               "SELECT '' AS %1 WHERE EXISTS (SELECT 1 FROM Mustfirmadata WHERE %1 IS NULL OR "
               "%1='') UNION ALL SELECT x FROM v WHERE x IS NOT NULL")
        .arg(f);
}

}  // namespace card
