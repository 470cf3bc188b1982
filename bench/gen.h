#pragma once

#include "data/database.h"

namespace bench {

/// Makes the missing tables, then fills the contact table with n plausible Turkish cards (names,
/// firms, addresses, phones, categories) after the seed rows, in one transaction. The same n gives
/// the same cards.
void generateCards(data::Database& db, int n, unsigned seed = 1);

/// Puts a data file of n generated cards (generateCards with seed 1) in the folder as ANA.db.
/// The file is made once per size and format and kept in TIZGEN_BENCH_BOOKS (else a folder of
/// the system's temporary folder); later runs copy it, which at a million cards takes seconds
/// where making it takes minutes.
void prepareBook(const QString& folder, int n);
/// Copies a file and syncs the copy to the disk, writable by its owner only; false when it
/// could not be copied.
bool copyToDisk(const QString& from, const QString& to);

/// The floor of storing cards: the user cards of a folder (Kod above the seed rows), as stored,
/// inserted into the same table, its indexes and its search index in an empty folder, straight
/// through the SQLite C API with one prepared statement in one transaction. Gives ms (the rows
/// are read before the clock starts). With indexAtEnd the search index takes the rows in one
/// statement before the commit (data::DeferredCardIndex) instead of a trigger's insert each.
double plainInsert(const QString& from, const QString& emptyFolder, bool indexAtEnd = false);

}  // namespace bench
