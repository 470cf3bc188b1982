#include "interchange/cardexport.h"

#include "data/schema.h"

#include <QDate>

namespace interchange {

QString exportText(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return QString();
    switch (v.typeId()) {
        case QMetaType::QDate:
            return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        case QMetaType::Bool:
            return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        case QMetaType::Double:
        case QMetaType::Float:
            return QString::number(v.toDouble(), 'g', 15);  // "C" digits: a decimal point
        default:
            return v.toString();
    }
}

QByteArray csvLine(const QStringList& values) {
    QStringList out;
    for (const QString& s : values) {
        if (s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('\n')) ||
            s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char(';')) || s.startsWith(QLatin1Char(' ')) ||
            s.endsWith(QLatin1Char(' '))) {
            QString q = s;
            q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            out << QLatin1Char('"') + q + QLatin1Char('"');
        } else {
            out << s;
        }
    }
    return out.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

CardValues cardValues(const QStringList& fieldNames, const QVector<QVariant>& row) {
    CardValues c;
    const data::TableDef& cards = data::mustfirmadata();
    for (int i = 0; i < fieldNames.size() && i < row.size(); ++i) {
        // a post code goes out with its five digits, as it is written on a letter
        const int f = cards.fieldIndex(fieldNames[i]);
        const data::FieldDef* def = f >= 0 ? &cards.fields[f] : nullptr;
        const QString t = data::showsDigits(def, row[i]) ? data::wholeNumberText(def, row[i].toLongLong())
                                                         : exportText(row[i]);
        if (!t.isEmpty())
            c[fieldNames[i]] = t;
    }
    return c;
}

CardExtraReader::CardExtraReader(data::Connection& c)
    : c_(c),
      others_(c.prepare(QStringLiteral("SELECT Tur, Etiket, Deger FROM KartDiger WHERE Kod = ? ORDER BY Sira"))),
      identity_(c.prepare(QStringLiteral("SELECT UID, REV FROM KartKimlik WHERE Kod = ?"))) {}

void CardExtraReader::read(qint64 kod, CardData& into) {
    into.others.clear();
    others_.reset();
    others_.bind(1, kod);
    while (others_.step()) into.others.push_back({others_.text(0), others_.text(1), others_.text(2)});
    others_.reset();
    identity_.reset();
    identity_.bind(1, kod);
    if (identity_.step()) {
        into.uid = identity_.text(0);
        into.rev = identity_.text(1);
    } else {
        into.uid.clear();
        into.rev.clear();
    }
    identity_.reset();
}

int CardExtraReader::mostOthers() {
    data::Statement st = c_.prepare(
        QStringLiteral("SELECT max(n) FROM (SELECT count(*) AS n FROM KartDiger GROUP BY Kod)"));
    return st.step() ? int(st.int64(0)) : 0;
}

QStringList csvHeader(const QStringList& fieldNames, int others) {
    return fieldNames + QStringList{QStringLiteral("UID"), QStringLiteral("REV")} + otherValueHeaders(others);
}

QStringList csvRow(const QVector<QVariant>& row, const CardData& extra, int others) {
    QStringList values;
    values.reserve(row.size() + 2 + 3 * others);
    for (const QVariant& v : row) values << exportText(v);
    values << extra.uid << extra.rev;
    for (int i = 0; i < others; ++i) {
        const data::OtherValue o = extra.others.value(i);
        values << o.kind << o.label << o.value;
    }
    return values;
}

}  // namespace interchange
