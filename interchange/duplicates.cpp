#include "interchange/duplicates.h"

#include <QVarLengthArray>

#include <algorithm>

namespace interchange {

namespace {

// The digits of one phone line written the same way, in out (emptied when fewer than 7).
void foldNumber(const QChar* line, qsizetype n, QVarLengthArray<char16_t, 32>& out) {
    out.clear();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = line[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out.append(c.unicode());
        else if (c == QLatin1Char('/'))
            break;  // an extension or a second number after "/" is not the number
    }
    // 0 532..., 00 90 532...: the trunk and international prefixes; then +90 / 90 of Turkey
    qsizetype zeros = 0;
    while (zeros < out.size() && out[zeros] == u'0') ++zeros;
    out.erase(out.begin(), out.begin() + zeros);
    if (out.size() == 12 && out[0] == u'9' && out[1] == u'0')
        out.erase(out.begin(), out.begin() + 2);
    if (out.size() < 7)
        out.clear();
}

// FNV-1a over UTF-16 units
const quint64 kFnvStart = 1469598103934665603ull;
inline quint64 fnv(quint64 h, char16_t c) {
    return (h ^ c) * 1099511628211ull;
}

// Calls f with the folded digits of every line of the phone texts that has a number.
template <class F>
void eachNumber(const QStringList& phoneTexts, F f) {
    QVarLengthArray<char16_t, 32> digits;
    for (const QString& text : phoneTexts) {
        const QChar* p = text.constData();
        const qsizetype n = text.size();
        qsizetype start = 0;
        for (qsizetype i = 0; i <= n; ++i) {
            if (i < n && p[i] != QLatin1Char('\r') && p[i] != QLatin1Char('\n'))
                continue;
            if (i > start) {
                foldNumber(p + start, i - start, digits);
                if (!digits.isEmpty())
                    f(digits);
            }
            start = i + 1;
        }
    }
}

// The hash of a name folded, without building the folded text: blanks trimmed and runs of
// them made one, Turkish lower case ("  AHMET   yılmaz " hashes as "ahmet yılmaz").
quint64 foldedNameHash(const QString& name) {
    quint64 h = kFnvStart;
    bool any = false, blank = false;
    for (QChar c : name) {
        if (c.isSpace()) {
            blank = any;
            continue;
        }
        if (blank)
            h = fnv(h, u' ');
        blank = false;
        any = true;
        const char16_t lower = c == QLatin1Char('I')   ? char16_t(0x0131)
                               : c == QChar(0x0130)    ? u'i'
                               : c.unicode() < 0x80    ? char16_t(c.unicode() >= 'A' && c.unicode() <= 'Z'
                                                                  ? c.unicode() + 32 : c.unicode())
                                                       : c.toLower().unicode();
        h = fnv(h, lower);
    }
    return any ? h : 0;
}

}  // namespace

QSet<QString> foldNumbers(const QStringList& phoneTexts) {
    QSet<QString> out;
    eachNumber(phoneTexts, [&](const QVarLengthArray<char16_t, 32>& d) {
        out.insert(QString(reinterpret_cast<const QChar*>(d.constData()), d.size()));
    });
    return out;
}

namespace {

// The pairs of a name: with a number's hash, or with one of two marks.
const quint64 kMail = 0x51ED270B27A1C3D5ull;
const quint64 kNoContact = 0x2545F4914F6CDD1Dull;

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
    // insert keeps one cell for a fingerprint and name: the first one met is the only one
    for (size_t i = placeOf(fp, n);; i = i + 1 == n ? 0 : i + 1) {
        const quint64 slot = s.cells[i];
        if (!slot)
            return kNone;
        const quint32 order = quint32(slot);
        if (quint32(slot >> 32) == fp && nameCheck_[order] == nameCheck)
            return order;
    }
}

void DuplicateIndex::insert(quint64 pair, quint32 order) {
    Shard& s = shards_[pair & (kShards - 1)];
    if ((s.used + 1) * 10 > s.cells.size() * 9) {  // at most 90% full; grown by a quarter
        std::vector<quint64> old;
        old.swap(s.cells);
        s.cells.assign(old.empty() ? 64 : old.size() * 5 / 4, 0);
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

DuplicateIndex::Key DuplicateIndex::keyOf(const QString& name, const QStringList& phones,
                                          const QStringList& mails) {
    Key k;
    k.name = foldedNameHash(name);
    if (!k.name)
        return k;
    eachNumber(phones, [&](const QVarLengthArray<char16_t, 32>& d) {
        quint64 h = kFnvStart;
        for (char16_t c : d) h = fnv(h, c);
        k.numbers.push_back(h);
    });
    for (const QString& text : mails) {
        quint64 h = kFnvStart;
        bool any = false;
        auto end = [&] {
            if (any)
                k.mails.push_back(h ^ kMail);
            h = kFnvStart;
            any = false;
        };
        for (QChar c : text) {
            if (c.isSpace() || c == QLatin1Char(',') || c == QLatin1Char(';')) {
                end();
                continue;
            }
            any = true;
            h = fnv(h, c.unicode() < 0x80 && c.unicode() >= 'A' && c.unicode() <= 'Z' ? char16_t(c.unicode() + 32)
                                                                                       : char16_t(c.unicode()));
        }
        end();
    }
    return k;
}

DuplicateIndex::Key DuplicateIndex::keyOfCard(const QString& isim, const QString& firma,
                                              const QStringList& phones, const QStringList& mails) {
    return keyOf(isim.trimmed().isEmpty() ? firma : isim, phones, mails);
}

void DuplicateIndex::add(int kod, const Key& key) {
    if (!key.name)
        return;
    const quint64 h = key.name;
    const quint32 order = quint32(kods_.size());
    kods_.push_back(kod);
    nameCheck_.push_back(quint32(h));
    hasMail_.push_back(!key.mails.empty());
    for (quint64 number : key.numbers) insert(pairOf(h, number), order);
    for (quint64 mail : key.mails) insert(pairOf(h, mail), order);
    if (key.numbers.empty() && key.mails.empty())
        insert(pairOf(h, kNoContact), order);
}

int DuplicateIndex::find(const Key& key) const {
    if (!key.name)
        return 0;
    const quint64 h = key.name;
    const quint32 check = quint32(h);
    // the earliest card of the name that shares an e-mail, or a number where not both have
    // e-mails; of the cards without any, when this one has none
    quint32 best = kNone;
    for (quint64 mail : key.mails) best = std::min(best, lookUp(pairOf(h, mail), check));
    for (quint64 number : key.numbers) {
        const quint32 o = lookUp(pairOf(h, number), check);
        if (o != kNone && !(hasMail_[o] && !key.mails.empty()))
            best = std::min(best, o);
    }
    if (key.numbers.empty() && key.mails.empty())
        best = std::min(best, lookUp(pairOf(h, kNoContact), check));
    return best == kNone ? 0 : kods_[best];
}

void SimilarCards::add(const CardKeys& card) {
    const DuplicateIndex::Key key = DuplicateIndex::keyOfCard(card.isim, card.firma, card.phones, card.mails);
    int same = 0;
    const QString uid = card.uid.trimmed();
    if (!uid.isEmpty()) {
        auto it = uids_.constFind(uid);
        if (it != uids_.cend())
            same = it.value();
        else
            uids_.insert(uid, card.kod);
    }
    if (!same)
        same = index_.find(key);
    if (same && same != card.kod)
        pairs_.push_back({same, card.kod});
    index_.add(card.kod, key);
}

QVector<SimilarPair> similarPairs(const QVector<CardKeys>& cards) {
    SimilarCards s;
    for (const CardKeys& c : cards) s.add(c);
    return s.pairs();
}

}  // namespace interchange
