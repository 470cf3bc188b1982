#pragma once

#include <QString>
#include <QStringList>

struct sqlite3;

namespace data {

class Connection;

/// The 24 fields of a card the free-text search looks through, in the order of its choices.
const QStringList& cardSearchFields();

/// The text a card is indexed by: the values given (its search fields, or one other value),
/// each folded by Turkish case rules, one per line.
QString cardSearchText(const QStringList& values);

/// Registers KART_METNI(v1, ...) on a connection: cardSearchText of its arguments (a null
/// counts as an empty value), which the index's triggers call on every write; and
/// KART_SORGU(text), its cardSearchQuery.
void registerCardSearchText(sqlite3* db);

/// The full-text query that finds every card whose indexed text may hold text literally, by
/// Turkish case rules: the folded text's three-character pieces, each a quoted term (FTS5 gives
/// `"`, AND, NEAR and `*` a meaning), all of them required. The index keeps no positions, so
/// its answer is a set of candidates the literal match confirms. Empty for a text shorter than
/// three characters: the index cannot answer it and the caller scans.
QString cardSearchQuery(const QString& text);

/// The statement part that gives the Kods of the candidate cards for the text bound to ?1 (the
/// search's own text, made into the index query in the statement): cards whose search fields
/// or (when the table is there) other values hold every piece.
QString cardSearchCandidates(Connection& c);

/// True when the file has the search index.
bool hasCardSearchIndex(Connection& c);

/// True when the contact table has every search field (a table of an older layout waits for
/// its conversion).
bool cardTableCurrent(Connection& c);

/// True when the file's search index has the layout buildCardSearchIndex makes (a column per
/// search field; an older file's has one column of the fields joined).
bool cardSearchIndexCurrent(Connection& c);

/// Makes the search index (a contentless trigram index over the folded text), the triggers
/// that keep it in step on every write to the cards and to their other values, and fills it
/// from the rows present; a file that has it gets it anew (after the contact table was
/// rewritten), and an index of an older layout is made anew. On a contact table of an older
/// layout only the empty index is made: its
/// conversion fills it. Runs inside the caller's transaction.
void buildCardSearchIndex(Connection& c);

/// A write of many cards at once (a sync): while it is deferred, the writes to the cards and
/// their other values leave the search index alone and only note which rows they touched
/// (each write to the index inside a transaction makes it write out all it holds, which costs
/// more than the card); catchUp() then brings the index up to date in a few statements and
/// puts its triggers back. Both run inside the caller's transaction, so that a write broken
/// off before its commit leaves the file as it was, and every commit finds the index whole.
class DeferredCardIndex {
public:
    explicit DeferredCardIndex(Connection& c);
    /// Only clears this connection's notes: a transaction that does not commit is rolled back.
    ~DeferredCardIndex();
    DeferredCardIndex(const DeferredCardIndex&) = delete;
    DeferredCardIndex& operator=(const DeferredCardIndex&) = delete;

    /// Defers the index from now on (nothing on a file without it); inside a transaction.
    void begin();
    /// Indexes what was written since begin() and keeps the index in step again; call it
    /// before the transaction commits.
    void catchUp();
    /// True between begin() and catchUp() (or the rollback, see abandon()).
    bool deferring() const { return on_; }
    /// After the transaction was rolled back: the triggers are back with it, the notes go.
    void abandon() {
        if (on_) {
            dropNotes();
            on_ = false;
        }
    }

private:
    void dropNotes();

    Connection& c_;
    bool on_ = false;
    bool checked_ = false, usable_ = false, others_ = false;
};

}  // namespace data
