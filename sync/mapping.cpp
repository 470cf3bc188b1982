#include "sync/mapping.h"

#include "interchange/vcard.h"

#include <QCryptographicHash>

namespace cardsync {

namespace {

const char kExtra[] = "X-TIZGEN-ALAN";

QString check(const QString& s) {
    return QString::fromLatin1(
        QCryptographicHash::hash(s.toUtf8(), QCryptographicHash::Md5).toHex().left(8));
}

interchange::CardValues common(const QByteArray& vcard) {
    const QList<interchange::VCard> cards = interchange::readVCards(vcard);
    return cards.isEmpty() ? interchange::CardValues() : interchange::cardFromVCard(cards.first());
}

}  // namespace

QDateTime parseRev(const QString& text) {
    QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    t.remove(QLatin1Char('-'));
    t.remove(QLatin1Char(':'));
    const int dot = t.indexOf(QLatin1Char('.'));
    if (dot >= 0) {  // fractions of a second
        int end = dot + 1;
        while (end < t.size() && t[end].isDigit()) ++end;
        t.remove(dot, end - dot);
    }
    QDateTime d;
    if (t.endsWith(QLatin1Char('Z'), Qt::CaseInsensitive)) {
        d = QDateTime::fromString(t.left(t.size() - 1), QStringLiteral("yyyyMMdd'T'HHmmss"));
        d.setTimeSpec(Qt::UTC);
    } else if (t.size() > 15 && (t[15] == QLatin1Char('+') || t[15] == QLatin1Char('-'))) {
        // an offset of hours (and minutes): the time there, brought to UTC
        d = QDateTime::fromString(t.left(15), QStringLiteral("yyyyMMdd'T'HHmmss"));
        const int sign = t[15] == QLatin1Char('-') ? -1 : 1;
        const QString digits = t.mid(16);
        const int secs = sign * (digits.left(2).toInt() * 3600 + digits.mid(2, 2).toInt() * 60);
        d.setOffsetFromUtc(secs);
        d = d.toUTC();
    } else if (t.size() == 8) {
        d = QDateTime(QDate::fromString(t, QStringLiteral("yyyyMMdd")), QTime(0, 0), Qt::UTC);
    } else {
        d = QDateTime::fromString(t, QStringLiteral("yyyyMMdd'T'HHmmss"));
        d.setTimeSpec(Qt::UTC);
    }
    return d.isValid() ? d.toUTC() : QDateTime();
}

QString formatRev(const QDateTime& utc) {
    return utc.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

QByteArray toVCard(const CardDoc& card) {
    interchange::CardValues values = card.values;
    values.remove(QStringLiteral("Kod"));
    QByteArray out = interchange::vcardFromCard(values, 3);
    const interchange::CardValues back = common(out);
    QByteArray extra;
    // every field either side names: a value the common properties lose or change goes whole
    QStringList fields = values.keys();
    for (auto it = back.cbegin(); it != back.cend(); ++it)
        if (!values.contains(it.key()))
            fields << it.key();
    for (const QString& f : fields) {
        const QString mine = values.value(f), theirs = back.value(f);
        if (mine == theirs)
            continue;
        // "field check value": the field's name and the check hold no blank
        extra += interchange::foldLine(QString::fromLatin1(kExtra) + QLatin1Char(':') + f +
                                       QLatin1Char(' ') + check(theirs) + QLatin1Char(' ') +
                                       interchange::escapeValue(mine));
    }
    if (!card.uid.isEmpty())
        extra += interchange::foldLine(QStringLiteral("UID:") + interchange::escapeValue(card.uid));
    if (card.rev.isValid())
        extra += interchange::foldLine(QStringLiteral("REV:") + formatRev(card.rev));
    const int end = out.lastIndexOf("END:VCARD");
    out.insert(end < 0 ? out.size() : end, extra);
    return out;
}

CardDoc fromVCard(const QByteArray& bytes, bool* ok) {
    CardDoc d;
    const QList<interchange::VCard> cards = interchange::readVCards(bytes);
    if (ok)
        *ok = !cards.isEmpty();
    if (cards.isEmpty())
        return d;
    const interchange::VCard& v = cards.first();
    d.values = interchange::cardFromVCard(v);
    for (const interchange::VProperty& p : v.properties) {
        if (p.name == QLatin1String("UID")) {
            d.uid = p.value().trimmed();
        } else if (p.name == QLatin1String("REV")) {
            d.rev = parseRev(p.value());
        } else if (p.name == QLatin1String(kExtra)) {
            const QString text = p.components.join(QLatin1Char(';'));
            const int a = text.indexOf(QLatin1Char(' ')), b = text.indexOf(QLatin1Char(' '), a + 1);
            if (a <= 0 || b < 0)
                continue;
            const QString field = text.left(a);
            if (field == QLatin1String("Kod"))
                continue;
            const QString value = text.mid(b + 1);
            if (check(d.values.value(field)) != text.mid(a + 1, b - a - 1))
                continue;  // changed elsewhere since: the common property's value stands
            if (value.isEmpty())
                d.values.remove(field);
            else
                d.values[field] = value;
        }
    }
    return d;
}

}  // namespace cardsync
