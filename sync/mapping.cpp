#include "sync/mapping.h"

#include "data/schema.h"
#include "interchange/vcard.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include <cstdio>


namespace cardsync {

QDateTime parseRev(const QString& text) {
    // the form the data file keeps, read for every card that goes: yyyy-MM-ddTHH:mm:ssZ
    if (text.size() == 20 && text[4] == QLatin1Char('-') && text[7] == QLatin1Char('-') &&
        text[10] == QLatin1Char('T') && text[13] == QLatin1Char(':') && text[16] == QLatin1Char(':') &&
        text[19] == QLatin1Char('Z')) {
        const QDate date(data::digitsAt(text, 0, 4), data::digitsAt(text, 5, 2), data::digitsAt(text, 8, 2));
        const QTime time(data::digitsAt(text, 11, 2), data::digitsAt(text, 14, 2), data::digitsAt(text, 17, 2));
        if (date.isValid() && time.isValid())
            return QDateTime(date, time, Qt::UTC);
    }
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
    const QDateTime u = utc.toUTC();
    const QDate d = u.date();
    const QTime t = u.time();
    if (!d.isValid() || d.year() < 0 || d.year() > 9999)
        return u.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
    char out[21];
    data::writeRevDigits(out, d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
    return QString::fromLatin1(out, 20);
}

namespace {

// Beside each field that goes both as a common property and as its exact X-TIZGEN-<FIELD>
// line, a check of what the common property gives: a phone that edits the common property
// (and keeps the X- line it does not know) is seen, and its edit wins.
const char kCheck[] = "X-TIZGEN-DENETIM";

QString check(const QString& s) {
    return QString::fromLatin1(
        QCryptographicHash::hash(s.toUtf8(), QCryptographicHash::Md5).toHex().left(8));
}

/// What the common properties alone give: the card without its exact X-TIZGEN lines.
interchange::CardValues commonValues(interchange::VCard v) {
    v.properties.removeIf([](const interchange::VProperty& p) {
        return !interchange::fieldOfXProperty(p.name).isEmpty();
    });
    return interchange::cardFromVCard(v);
}

/// A line kept as it came that the reader may take a field from (a second NOTE, an ORG of a
/// card without a firm): the writer's own reckoning of its standard lines leaves it out.
bool fieldLine(const data::OtherValue& o) {
    if (o.kind != QLatin1String(data::kinds::vcard))
        return false;
    QString name = o.label;
    if (name.isEmpty()) {
        const qsizetype end = o.value.indexOf(QRegularExpression(QStringLiteral("[:;]")));
        name = o.value.left(end < 0 ? o.value.size() : end);
    }
    name = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1).toUpper();
    static const QSet<QString> named = {
        QStringLiteral("N"),     QStringLiteral("FN"),    QStringLiteral("ORG"),        QStringLiteral("TITLE"),
        QStringLiteral("ROLE"),  QStringLiteral("ADR"),   QStringLiteral("TEL"),        QStringLiteral("EMAIL"),
        QStringLiteral("URL"),   QStringLiteral("BDAY"),  QStringLiteral("NOTE"),       QStringLiteral("CATEGORIES"),
        QStringLiteral("KIND"),  QStringLiteral("X-ABSHOWAS"), QStringLiteral("X-ADDRESSBOOKSERVER-KIND"),
        QStringLiteral("PRODID")};
    return named.contains(name) || !interchange::fieldOfXProperty(name).isEmpty();
}

}  // namespace

namespace {

/// The check lines of the fields that went out both ways, before END:VCARD.
void addChecks(QByteArray& out, const interchange::VCardWritten& written) {
    QByteArray checks;
    for (const QString& field : std::as_const(written.exact)) {
        const auto common = written.standard.constFind(field);
        if (common != written.standard.cend())
            checks += interchange::foldLine(QString::fromLatin1(kCheck) + QLatin1Char(':') + field +
                                            QLatin1Char(' ') + check(*common));
    }
    const int end = out.lastIndexOf("END:VCARD");
    out.insert(end < 0 ? out.size() : end, checks);
}

}  // namespace

bool plainToVCard(std::vector<QString>& byPlace, const QString& uid, const QDateTime& rev, QByteArray& out) {
    // Kod, the desk's own number, stays home
    static const int kod = data::mustfirmadata().fieldIndex(QStringLiteral("Kod"));
    if (kod >= 0 && size_t(kod) < byPlace.size())
        byPlace[size_t(kod)].clear();
    // room for a card's lines at once (it is written piece by piece)
    out.resize(0);
    out.reserve(2048);
    // No check lines: the quick writer sends each field one way only, by its standard
    // property or by its own X-TIZGEN line, never both (see addChecks)
    return interchange::plainVcardFromCard(byPlace, uid, rev.isValid() ? formatRev(rev) : QString(), 3, out,
                                           nullptr);
}

QByteArray toVCard(const CardDoc& card) {
    interchange::CardData d;
    d.values = card.values;
    d.values.remove(QStringLiteral("Kod"));
    d.others = card.others;
    d.uid = card.uid;
    if (card.rev.isValid())
        d.rev = formatRev(card.rev);
    // the writer knows what its standard properties give back: the checks are of those values
    // (as the reader of the card works them out from the same properties), without reading
    // the card again
    interchange::VCardWritten written;
    QByteArray out;
    bool quick = false;
    if (card.others.isEmpty()) {
        // most cards are plain: written the quick way from their texts by the field's place
        static const std::vector<std::pair<QString, size_t>> places = [] {
            std::vector<std::pair<QString, size_t>> p;
            const data::TableDef& table = data::mustfirmadata();
            for (int i = 0; i < table.fields.size(); ++i) p.emplace_back(table.fields[i].name, size_t(i));
            std::sort(p.begin(), p.end());
            return p;
        }();
        // both in name order: one walk through them
        std::vector<QString> byPlace(places.size());
        auto at = places.cbegin();
        for (auto it = d.values.cbegin(); it != d.values.cend() && at != places.cend();) {
            if (at->first < it.key()) {
                ++at;
            } else if (it.key() < at->first) {
                ++it;
            } else {
                byPlace[(at++)->second] = (it++).value();
            }
        }
        quick = interchange::plainVcardFromCard(byPlace, d.uid, d.rev, 3, out, &written);
    }
    if (!quick)
        out = interchange::vcardFromCard(d, 3, &written);
    if (std::any_of(card.others.cbegin(), card.others.cend(), fieldLine)) {
        const QList<interchange::VCard> parsed = interchange::readVCards(out);
        if (!parsed.isEmpty())
            written.standard = commonValues(parsed.first());
    }
    addChecks(out, written);
    return out;
}

CardDoc fromVCard(const QByteArray& bytes, bool* ok) {
    CardDoc d;
    QList<interchange::VCard> cards = interchange::readVCards(bytes);
    if (ok)
        *ok = !cards.isEmpty();
    if (cards.isEmpty())
        return d;
    interchange::VCard& v = cards.first();
    QMap<QString, QString> checks;
    v.properties.removeIf([&checks](const interchange::VProperty& p) {
        if (p.name != QLatin1String(kCheck))
            return false;
        const QStringList w = p.value().split(QLatin1Char(' '));
        if (w.size() == 2)
            checks.insert(w[0], w[1]);
        return true;
    });
    interchange::CardValues common;
    // what the common properties alone give is wanted only for the checks
    interchange::CardData c = interchange::cardDataFromVCard(v, checks.isEmpty() ? nullptr : &common);
    if (!checks.isEmpty()) {
        for (auto it = checks.cbegin(); it != checks.cend(); ++it) {
            if (check(common.value(it.key())) == it.value())
                continue;  // untouched elsewhere: the exact value stands
            if (common.value(it.key()).isEmpty())
                c.values.remove(it.key());
            else
                c.values[it.key()] = common.value(it.key());
        }
    }
    // taken, not copied; the Kod goes only where there is one (remove copies a map shared with
    // common even when the key is not in it)
    d.values = std::move(c.values);
    if (d.values.contains(QStringLiteral("Kod")))
        d.values.remove(QStringLiteral("Kod"));
    d.others = std::move(c.others);
    d.uid = c.uid.trimmed();
    d.rev = parseRev(c.rev);
    return d;
}

}  // namespace cardsync
