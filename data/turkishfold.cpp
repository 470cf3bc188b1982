#include "data/turkishfold.h"

#include <sqlite3.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <QByteArray>
#include <cstring>

namespace data {
namespace {

void appendCodePoint(std::string& out, UChar32 c) {
    char buf[4];
    int len = 0;
    UBool err = false;
    U8_APPEND(reinterpret_cast<uint8_t*>(buf), len, 4, c, err);
    if (!err)
        out.append(buf, size_t(len));
}

// Folded text of the needle, kept by SQLite beside a statement's bound value.
struct FoldedNeedle {
    std::string text;
};

void freeNeedle(void* p) {
    delete static_cast<FoldedNeedle*>(p);
}

void foldFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    std::string out;
    turkishFoldUtf8(p, sqlite3_value_bytes(argv[0]), out);
    sqlite3_result_text(ctx, out.data(), int(out.size()), SQLITE_TRANSIENT);
}

// The folded needle of argument `arg`, folded once per statement; null when SQLite is out of
// memory (the result is set then).
const FoldedNeedle* needleOf(sqlite3_context* ctx, sqlite3_value** argv, int arg) {
    auto* needle = static_cast<FoldedNeedle*>(sqlite3_get_auxdata(ctx, arg));
    if (needle)
        return needle;
    needle = new FoldedNeedle;
    const auto* n = reinterpret_cast<const char*>(sqlite3_value_text(argv[arg]));
    turkishFoldUtf8(n, sqlite3_value_bytes(argv[arg]), needle->text);
    sqlite3_set_auxdata(ctx, arg, needle, freeNeedle);
    // SQLite may have freed it already; read it back the safe way
    needle = static_cast<FoldedNeedle*>(sqlite3_get_auxdata(ctx, arg));
    if (!needle)
        sqlite3_result_error_nomem(ctx);
    return needle;
}

// Whether the folded needle stands in a value; never for a null value.
bool holds(sqlite3_value* v, const FoldedNeedle& needle) {
    if (sqlite3_value_type(v) == SQLITE_NULL)
        return false;
    if (needle.text.empty())
        return true;
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    const int n = sqlite3_value_bytes(v);
    thread_local std::string hay;
    turkishFoldUtf8(p, n, hay);
    return memmem(hay.data(), hay.size(), needle.text.data(), needle.text.size()) != nullptr;
}

void containsFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (const FoldedNeedle* needle = needleOf(ctx, argv, 1))
        sqlite3_result_int(ctx, holds(argv[0], *needle) ? 1 : 0);
}

// TR_CONTAINS_ANY(needle, x1, x2, ...): TR_CONTAINS(x1, needle) OR TR_CONTAINS(x2, needle) ...
// in one call, the values looked at in order until one holds the needle.
void containsAnyFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const FoldedNeedle* needle = needleOf(ctx, argv, 0);
    if (!needle)
        return;
    for (int i = 1; i < argc; ++i) {
        if (holds(argv[i], *needle)) {
            sqlite3_result_int(ctx, 1);
            return;
        }
    }
    sqlite3_result_int(ctx, 0);
}

}  // namespace

void turkishFoldUtf8(const char* s, int n, std::string& out) {
    out.clear();
    if (!s || n <= 0)
        return;
    const auto* u = reinterpret_cast<const uint8_t*>(s);
    // the plain ASCII start, but for I, keeps its length: written straight, a byte for a byte
    out.resize(size_t(n));
    char* o = &out[0];
    int i = 0;
    for (; i < n && u[i] < 0x80 && u[i] != 'I'; ++i)
        o[i] = char(u[i] >= 'A' && u[i] <= 'Z' ? u[i] + 32 : u[i]);
    out.resize(size_t(i));
    if (i == n)
        return;
    out.reserve(size_t(n) + 8);
    while (i < n) {
        const uint8_t b = u[i];
        if (b < 0x80) {
            if (b == 'I')
                out.append("\xC4\xB1", 2);  // ı
            else if (b >= 'A' && b <= 'Z')
                out.push_back(char(b + 32));
            else
                out.push_back(char(b));
            ++i;
            continue;
        }
        const int start = i;
        UChar32 c;
        U8_NEXT(u, i, n, c);
        if (c < 0) {
            out.append(s + start, size_t(i - start));
            continue;
        }
        if (c == 0x0130)
            out.push_back('i');
        else
            appendCodePoint(out, u_foldCase(c, U_FOLD_CASE_DEFAULT));
    }
}

QString turkishFold(const QString& s) {
    const QByteArray u = s.toUtf8();
    std::string out;
    turkishFoldUtf8(u.constData(), int(u.size()), out);
    return QString::fromUtf8(out.data(), qsizetype(out.size()));
}

bool turkishContains(const QString& text, const QString& needle) {
    return turkishFold(text).contains(turkishFold(needle));
}

void registerTurkishFold(sqlite3* db) {
    sqlite3_create_function(db, "TR_FOLD", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, foldFunc,
                            nullptr, nullptr);
    sqlite3_create_function(db, "TR_CONTAINS", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                            containsFunc, nullptr, nullptr);
    sqlite3_create_function(db, "TR_CONTAINS_ANY", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                            containsAnyFunc, nullptr, nullptr);
}

}  // namespace data
