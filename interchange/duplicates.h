#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

namespace interchange {

/// The numbers of one or more phone texts written the same way: digits only, without a
/// leading +90 / 90 (of a 12-digit number) or 0. "0 (532) 111-22-33" and "+90 532 111 22 33"
/// both give "5321112233"; texts with fewer than 7 digits give nothing.
QSet<QString> foldNumbers(const QStringList& phoneTexts);

/// The cards already there, by folded name, to find duplicates in time proportional to the
/// cards checked (never card by card against the whole table).
class DuplicateIndex {
public:
    /// What a card is matched by: the hashes of its folded name and of its numbers, worked out
    /// once for a look-up and the add that follows it.
    struct Key {
        quint64 name = 0;  ///< 0 for a card without a name, which matches nothing
        std::vector<quint64> numbers;
        std::vector<quint64> mails;
    };
    /// The key of a card's name (Isim, or Firma when Isim is empty), phone texts and e-mail
    /// addresses (one or more a text, split at blanks, commas and semicolons; any case).
    static Key keyOf(const QString& name, const QStringList& phones, const QStringList& mails = {});
    /// The key of a card by its fields: its name is Isim, or Firma when Isim is blank.
    static Key keyOfCard(const QString& isim, const QString& firma, const QStringList& phones,
                         const QStringList& mails);

    /// Adds a card: its Kod, name (Isim, or Firma when Isim is empty) and phone texts.
    void add(int kod, const QString& name, const QStringList& phones) { add(kod, keyOf(name, phones)); }
    void add(int kod, const Key& key);
    /// The Kod of a card that counts as the same, 0 for none: the same folded name and a shared
    /// e-mail, or a shared number unless both have e-mails (and share none: two colleagues
    /// behind one switchboard number are two people); or the same folded name where neither
    /// card has any number or e-mail.
    int find(const QString& name, const QStringList& phones) const { return find(keyOf(name, phones)); }
    int find(const Key& key) const;

private:
    // Kept small, about 15 bytes a name or number, so that a million cards fit, and a look-up
    // costs the same however many cards share a name. One table of 64-bit cells holds, for a
    // name and one of its numbers (or a mark for "any card" and "a card without numbers"),
    // the first card that has it: 32 bits of a hash of the pair, 32 bits of the card's order.
    // The table is cut in shards that grow one by one, so that growing never doubles the whole.
    struct Shard {
        std::vector<quint64> cells;  ///< 0 where empty; grown by a quarter when 90% full
        quint32 used = 0;
    };
    /// The earliest card of a pair whose name is the name's; kNone for none.
    quint32 lookUp(quint64 pair, quint32 nameCheck) const;
    void insert(quint64 pair, quint32 order);
    static constexpr quint32 kNone = 0xFFFFFFFFu;
    static constexpr int kShards = 256;
    std::vector<Shard> shards_ = std::vector<Shard>(kShards);
    std::vector<int> kods_;           ///< by the order cards were added
    std::vector<quint32> nameCheck_;  ///< 32 bits of the name's hash, by order
    std::vector<bool> hasMail_;       ///< by order: the card has an e-mail
};

/// One card as the duplicate rule looks at it.
struct CardKeys {
    int kod = 0;
    QString isim;
    QString firma;
    QStringList phones;  ///< Telefon, EvTelefon, Fax
    QStringList mails;   ///< EMail
    QString uid;
};

/// Two cards the duplicate rule calls the same: a card and the earliest card before it that it
/// matches (by the order they were given in).
struct SimilarPair {
    int first = 0;
    int second = 0;
    bool operator==(const SimilarPair& o) const { return first == o.first && second == o.second; }
};

/// Look-alike cards in one pass over the cards, each card looked up among those before it as
/// an import looks up the card it brings in: the same UID, else the name, numbers and e-mails
/// (DuplicateIndex). A card the same as several earlier ones pairs with the earliest, so three
/// cards alike give two pairs, both with the first card.
class SimilarCards {
public:
    void add(const CardKeys& card);
    const QVector<SimilarPair>& pairs() const { return pairs_; }

private:
    DuplicateIndex index_;
    QHash<QString, int> uids_;
    QVector<SimilarPair> pairs_;
};

/// The look-alike pairs of these cards, in the order of their later card.
QVector<SimilarPair> similarPairs(const QVector<CardKeys>& cards);

}  // namespace interchange
