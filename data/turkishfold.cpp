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

void containsFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    auto* needle = static_cast<FoldedNeedle*>(sqlite3_get_auxdata(ctx, 1));
    if (!needle) {
        needle = new FoldedNeedle;
        const auto* n = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
        turkishFoldUtf8(n, sqlite3_value_bytes(argv[1]), needle->text);
        sqlite3_set_auxdata(ctx, 1, needle, freeNeedle);
        // SQLite may have freed it already; read it back the safe way
        needle = static_cast<FoldedNeedle*>(sqlite3_get_auxdata(ctx, 1));
        if (!needle) {
            sqlite3_result_error_nomem(ctx);
            return;
        }
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    if (needle->text.empty()) {
        sqlite3_result_int(ctx, 1);
        return;
    }
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int n = sqlite3_value_bytes(argv[0]);
    thread_local std::string hay;
    turkishFoldUtf8(p, n, hay);
    const void* hit = memmem(hay.data(), hay.size(), needle->text.data(), needle->text.size());
    sqlite3_result_int(ctx, hit ? 1 : 0);
}

}  // namespace

void turkishFoldUtf8(const char* s, int n, std::string& out) {
    out.clear();
    if (!s || n <= 0)
        return;
    out.reserve(size_t(n) + 8);
    const auto* u = reinterpret_cast<const uint8_t*>(s);
    int i = 0;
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
}

}  // namespace data
