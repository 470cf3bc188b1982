#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

namespace interchange {

/// A name with Turkish case and blanks folded: "  AHMET   yılmaz " → "ahmet yılmaz".
QString foldName(const QString& name);
/// The numbers of one or more phone texts written the same way: digits only, without a
/// leading +90 / 90 (of a 12-digit number) or 0. "0 (532) 111-22-33" and "+90 532 111 22 33"
/// both give "5321112233"; texts with fewer than 7 digits give nothing.
QSet<QString> foldNumbers(const QStringList& phoneTexts);

/// The cards already there, by folded name, to find duplicates in time proportional to the
/// cards checked (never card by card against the whole table).
class DuplicateIndex {
public:
    /// Adds a card: its Kod, name (Isim, or Firma when Isim is empty) and phone texts.
    void add(int kod, const QString& name, const QStringList& phones);
    /// The Kod of a card that counts as the same, 0 for none: the same folded name and, where
    /// both have numbers, at least one shared number.
    int find(const QString& name, const QStringList& phones) const;

private:
    // kept small, a few dozen bytes a card, so that a million cards fit, and a look-up costs
    // the same however many cards share a name: names and numbers by a 64-bit hash
    struct Name {
        quint32 first;           ///< the first card of the name
        quint32 firstNumberless; ///< the first of its cards without numbers, or kNone
    };
    static constexpr quint32 kNone = 0xFFFFFFFFu;
    QHash<quint64, Name> byName_;
    QHash<quint64, quint32> byNameAndNumber_;  ///< the first card of a name with a number
    std::vector<int> kods_;                    ///< by the order cards were added
};

}  // namespace interchange
