#pragma once

#include <QString>
#include <string>

struct sqlite3;

namespace data {

/// Folds a text for case-insensitive comparison by Turkish rules: I → ı, İ → i, and every other
/// letter to its simple Unicode case fold (Ç → ç, Ş → ş, Ğ → ğ, Ö → ö, Ü → ü, A → a).
/// "ILGAZ" and "Ilgaz" fold alike; "İlgaz" folds to another text.
QString turkishFold(const QString& s);

/// The same fold on UTF-8 bytes, written into out (replaced). Bytes that are not valid UTF-8 are
/// copied unchanged.
void turkishFoldUtf8(const char* s, int n, std::string& out);

/// True when needle stands anywhere in text, by Turkish case rules. Every character of needle
/// is taken literally (no wildcards); an empty needle is found in every text.
bool turkishContains(const QString& text, const QString& needle);

/// Registers on a connection the functions TR_FOLD(x), the folded text, and
/// TR_CONTAINS(x, needle), 1 when needle stands in x by Turkish case rules (taken literally),
/// 0 when not or when x is null, null when needle is null; and TR_CONTAINS_ANY(needle, x1, ...),
/// TR_CONTAINS(x1, needle) OR TR_CONTAINS(x2, needle) ... in one call.
void registerTurkishFold(sqlite3* db);

}  // namespace data
