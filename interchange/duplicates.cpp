#include "interchange/duplicates.h"

#include "data/collation.h"

#include <QRegularExpression>

#include <algorithm>

namespace interchange {

QString foldName(const QString& name) {
    return data::turkishLower(name.simplified());
}

namespace {

// The digits of one phone text written the same way, or empty.
QString foldNumber(const QString& line) {
    QString d;
    for (QChar c : line) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            d += c;
        else if (c == QLatin1Char('/'))
            break;  // an extension or a second number after "/" is not the number
    }
    // 0 532..., 00 90 532...: the trunk and international prefixes; then +90 / 90 of Turkey
    qsizetype zeros = 0;
    while (zeros < d.size() && d[zeros] == QLatin1Char('0')) ++zeros;
    d.remove(0, zeros);
    if (d.startsWith(QLatin1String("90")) && d.size() == 12)
        d.remove(0, 2);
    return d.size() >= 7 ? d : QString();
}

const QRegularExpression& lineBreak() {
    static const QRegularExpression re(QStringLiteral("[\r\n]+"));
    return re;
}

quint64 hash64(const QString& s) {
    // FNV-1a over the UTF-16 units
    quint64 h = 1469598103934665603ull;
    for (QChar c : s) {
        h ^= c.unicode();
        h *= 1099511628211ull;
    }
    return h;
}

template <class F>
void eachNumber(const QStringList& phoneTexts, F f) {
    for (const QString& text : phoneTexts) {
        if (text.isEmpty())
            continue;
        for (const QString& line : text.split(lineBreak(), Qt::SkipEmptyParts)) {
            const QString d = foldNumber(line);
            if (!d.isEmpty())
                f(d);
        }
    }
}

}  // namespace

QSet<QString> foldNumbers(const QStringList& phoneTexts) {
    QSet<QString> out;
    eachNumber(phoneTexts, [&](const QString& d) { out.insert(d); });
    return out;
}

void DuplicateIndex::add(int kod, const QString& name, const QStringList& phones) {
    const QString key = foldName(name);
    if (key.isEmpty())
        return;
    const quint64 h = hash64(key);
    const quint32 order = quint32(kods_.size());
    kods_.push_back(kod);
    bool numbered = false;
    eachNumber(phones, [&](const QString& d) {
        numbered = true;
        const quint64 k = h ^ (hash64(d) * 0x9E3779B97F4A7C15ull);
        if (!byNameAndNumber_.contains(k))
            byNameAndNumber_.insert(k, order);
    });
    auto it = byName_.find(h);
    if (it == byName_.end())
        byName_.insert(h, Name{order, numbered ? kNone : order});
    else if (!numbered && it->firstNumberless == kNone)
        it->firstNumberless = order;
}

int DuplicateIndex::find(const QString& name, const QStringList& phones) const {
    const QString key = foldName(name);
    if (key.isEmpty())
        return 0;
    const quint64 h = hash64(key);
    const auto it = byName_.constFind(h);
    if (it == byName_.cend())
        return 0;
    // the earliest card of the name that shares a number, or that has none; any card of the
    // name when this one has none
    quint32 best = it->firstNumberless;
    bool numbered = false;
    eachNumber(phones, [&](const QString& d) {
        numbered = true;
        const auto n = byNameAndNumber_.constFind(h ^ (hash64(d) * 0x9E3779B97F4A7C15ull));
        if (n != byNameAndNumber_.cend())
            best = std::min(best, n.value());
    });
    if (!numbered)
        best = it->first;
    return best == kNone ? 0 : kods_[best];
}

}  // namespace interchange
