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

namespace {

// The pairs of a name: with a number's hash, or with one of two marks.
const quint64 kAnyCard = 0x51ED270B27A1C3D5ull;
const quint64 kNoNumbers = 0x2545F4914F6CDD1Dull;

quint64 pairOf(quint64 name, quint64 second) {
    quint64 h = name ^ (second * 0x9E3779B97F4A7C15ull);
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    return h;
}

quint32 fingerprint(quint64 pair) {
    return quint32(pair >> 32) | 1u;  // never 0, the mark of an empty slot
}

// Where a fingerprint's search starts in a shard of n cells: the cell alone gives it back when
// the shard grows.
size_t placeOf(quint32 fp, size_t n) {
    return size_t((quint64(fp >> 1) * n) >> 31);
}

}  // namespace

quint32 DuplicateIndex::lookUp(quint64 pair, quint32 nameCheck) const {
    const Shard& s = shards_[pair & (kShards - 1)];
    if (s.cells.empty())
        return kNone;
    const quint32 fp = fingerprint(pair);
    const size_t n = s.cells.size();
    quint32 best = kNone;
    for (size_t i = placeOf(fp, n);; i = i + 1 == n ? 0 : i + 1) {
        const quint64 slot = s.cells[i];
        if (!slot)
            return best;
        const quint32 order = quint32(slot);
        if (quint32(slot >> 32) == fp && nameCheck_[order] == nameCheck)
            best = std::min(best, order);
    }
}

void DuplicateIndex::insert(quint64 pair, quint32 order) {
    Shard& s = shards_[pair & (kShards - 1)];
    if ((s.used + 1) * 20 > s.cells.size() * 17) {  // at most 85% full; grown by half
        std::vector<quint64> old;
        old.swap(s.cells);
        s.cells.assign(old.empty() ? 64 : old.size() * 3 / 2, 0);
        const size_t n = s.cells.size();
        for (quint64 cell : old) {
            if (!cell)
                continue;
            size_t i = placeOf(quint32(cell >> 32), n);
            while (s.cells[i]) i = i + 1 == n ? 0 : i + 1;
            s.cells[i] = cell;
        }
    }
    const size_t n = s.cells.size();
    const quint32 fp = fingerprint(pair);
    size_t i = placeOf(fp, n);
    for (;; i = i + 1 == n ? 0 : i + 1) {
        const quint64 cell = s.cells[i];
        if (!cell)
            break;
        if (quint32(cell >> 32) == fp && nameCheck_[quint32(cell)] == nameCheck_[order])
            return;  // the pair has its first card already
    }
    s.cells[i] = (quint64(fp) << 32) | order;
    ++s.used;
}

void DuplicateIndex::add(int kod, const QString& name, const QStringList& phones) {
    const QString key = foldName(name);
    if (key.isEmpty())
        return;
    const quint64 h = hash64(key);
    const quint32 order = quint32(kods_.size());
    kods_.push_back(kod);
    nameCheck_.push_back(quint32(h));
    bool numbered = false;
    eachNumber(phones, [&](const QString& d) {
        numbered = true;
        insert(pairOf(h, hash64(d)), order);
    });
    insert(pairOf(h, kAnyCard), order);
    if (!numbered)
        insert(pairOf(h, kNoNumbers), order);
}

int DuplicateIndex::find(const QString& name, const QStringList& phones) const {
    const QString key = foldName(name);
    if (key.isEmpty())
        return 0;
    const quint64 h = hash64(key);
    const quint32 check = quint32(h);
    // the earliest card of the name that shares a number, or that has none; any card of the
    // name when this one has none
    quint32 best = kNone;
    bool numbered = false;
    eachNumber(phones, [&](const QString& d) {
        numbered = true;
        best = std::min(best, lookUp(pairOf(h, hash64(d)), check));
    });
    best = std::min(best, lookUp(pairOf(h, numbered ? kNoNumbers : kAnyCard), check));
    return best == kNone ? 0 : kods_[best];
}

}  // namespace interchange
