#pragma once

#include "interchange/cardmap.h"
#include "interchange/duplicates.h"

#include <functional>
#include <memory>
#include <vector>

#include <QHash>
#include <QSet>
#include <QString>
#include <QVector>

namespace data {
struct FieldDef;
class Cursor;
class Transaction;
class Statement;
}

namespace interchange {

struct ImportProblem {
    int line = 0;
    QString reason;
};

/// A card of the file that looks like one already there.
struct ImportDuplicate {
    int line = 0;         ///< its line (CSV) or the line of its BEGIN:VCARD
    int existingKod = 0;  ///< the Kod of the card there
};

struct ImportResult {
    int added = 0;
    int firstKod = 0;                     ///< Kod of the first card added, 0 if none
    QVector<ImportProblem> refused;       ///< lines that were not added, and why
    QVector<ImportProblem> warnings;      ///< added cards with a value kept among the other values, a
                                          ///< part of a vCard passed over, ...
    int groups = 0;                       ///< vCard groups (KIND:group), which are not contacts
    QVector<ImportDuplicate> duplicates;  ///< cards that look like cards already there
    QStringList ignoredColumns;           ///< CSV columns that map to no field of the card
    bool cancelled = false;               ///< stopped by the progress callback: nothing was added
    QString fatal;                        ///< a file or store error: nothing was added
};

struct ImportOptions {
    bool skipDuplicates = false;  ///< leave out the cards that look like cards already there
    bool dryRun = false;          ///< only count: nothing is written
    /// Called now and then with the bytes of the file read so far, its size and the cards (CSV
    /// lines) read so far; returning false stops the import, which then adds nothing
    /// (ImportResult::cancelled).
    std::function<bool(qint64 done, qint64 total, int cards)> progress;
    /// The bytes the cards come in (the file's size), when known: the page cache is sized
    /// to the work they make.
    qint64 incomingBytes = 0;
};

/// The page cache (KiB) a bulk import wants: room for the indexes it writes all over, of the
/// data file as the import will leave it (the file now and about twice the incoming bytes), so
/// that pages are not written out and read back before the commit; within 16 MiB and 512 MiB
/// (and a quarter of the memory).
int bulkCacheKib(qint64 fileBytes, qint64 incomingBytes);

/// A card read from a file, as texts by field name, with the line it starts on.
struct IncomingCard {
    int line = 0;
    CardValues values;
    data::OtherValues others;
    QString uid;
    QString rev;
};

/// What a card brings beside its fields.
struct CardExtra {
    data::OtherValues others;
    QString uid;
    QString rev;
};

/// One value of a card: a field of the contact table by its place, and its text.
struct FieldText {
    int field = -1;
    QString text;
};
using FieldTexts = QVector<FieldText>;

/// A set of Kod values in little memory: a bit each for the usual ones (from 0 up to a few
/// million, as the counter hands them out), a hash set for the rest.
class KodSet {
public:
    void insert(int kod);
    bool contains(int kod) const;

private:
    static constexpr int kDenseLimit = 1 << 26;  ///< at most 8 MB of bits
    std::vector<quint64> bits_;
    QSet<int> rest_;
};

/// Adds cards one by one as a file is read, so that no file is held whole in memory: all of
/// them in one transaction, committed by finish(). See importValues for the rules.
class CardImporter {
public:
    CardImporter(data::Cursor& cards, const ImportOptions& options);
    ~CardImporter();
    void add(const IncomingCard& card);
    /// A card whose values are already by field place (our own CSV): no name is looked up.
    void add(int line, const FieldTexts& values, const CardExtra& extra = {});
    /// A line of the file that is not a card, and why.
    void refuse(int line, const QString& reason);
    /// A card that came in without a part of it, and why.
    void warn(int line, const QString& reason);
    /// A vCard group, left out.
    void group() { ++r_.groups; }
    /// Commits (unless a store failure came first) and gives the result.
    ImportResult finish();

private:
    int fieldOf(const QString& name);
    void stored(const DuplicateIndex::Key& key,
                const QVector<ImportProblem>& warnings);
    void readExisting();
    /// A text longer than its field: what the field keeps; the whole goes to the other values.
    QString overflow(const data::FieldDef& f, const QString& v, int line,
                     QVector<ImportProblem>& warnings);
    void keepExtra(qint64 kod, int line, const CardExtra& extra, QVector<ImportProblem>& warnings);
    data::Statement& statement(std::unique_ptr<data::Statement>& st, const char* sql);
    QHash<QString, int> fields_;  ///< field index by the names the file uses
    FieldTexts byPlace_;          ///< a card by name turned into one by field place
    CardExtra extra_;             ///< its other values and identity
    data::OtherValues overflow_;  ///< the values of the card being added that no field holds
    QSet<QString> dryUids_;       ///< the UIDs a count has met
    std::unique_ptr<data::Statement> insertOther_, setIdentity_, findUid_;
    data::Cursor& cards_;
    ImportOptions options_;
    ImportResult r_;
    DuplicateIndex seen_;
    KodSet kods_;  ///< every Kod in the table, reserved rows too, and the ones added
    KodSet trashed_;  ///< the Kods of the deleted cards in the trash, which stay taken
    std::unique_ptr<data::Transaction> all_;
    int kodField_ = -1;
    qint64 counter_ = 0;         ///< the table's counter as the import has moved it
    qint64 counterAtStart_ = 0;
    int cacheWas_ = 0;  ///< the page cache's size in KiB before the import, 0 when unchanged
    /// the fields a card is matched by: Isim, Firma, Telefon, EvTelefon, Fax, EMail
    int matchFields_[6] = {-1, -1, -1, -1, -1, -1};
};

/// Appends the cards through the contact cursor, in one transaction: the record rules and
/// field sizes apply, and new cards get new Kod values. A card that cannot be stored (a number
/// that is not one or could be read two ways, a refused post) is reported and skipped; a text
/// longer than its field is kept whole among the card's other values (the field shows its
/// beginning; a phone that does not fit is an other value of its own) and reported as a
/// warning of its line, the card being added; a card's UID is kept unless another card has it;
/// a failure of the store adds nothing. Cards that look like cards already there (or like an
/// earlier card of the same file) are reported, and left out with skipDuplicates.
ImportResult importValues(data::Cursor& cards, const QVector<IncomingCard>& incoming,
                          const ImportOptions& options = {});

/// The cards of a CSV text (already decoded): our own field names as the header, or the
/// headers of the common contact exports; the separator is the header line's. An unknown
/// column in a header of our own field names, or a header that maps no column at all, adds
/// nothing (fatal); the columns of an export that map to nothing are listed and passed over.
ImportResult importCards(data::Cursor& cards, const QString& csvText, const ImportOptions& options = {});

/// The cards of a vCard file's bytes (2.1, 3.0, 4.0). A card that cannot be read is refused
/// by its line; the others are added.
ImportResult importVCards(data::Cursor& cards, const QByteArray& bytes, const ImportOptions& options = {});

/// A file's cards: a vCard file (by its .vcf/.vcard name or its first line) or a CSV file,
/// read piece by piece (a CSV file's bytes are gone over twice: once for the encoding, once
/// for the cards). A file that cannot be read gives fatal.
ImportResult importFile(data::Cursor& cards, const QString& path, const ImportOptions& options = {});

}  // namespace interchange
