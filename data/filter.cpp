/*
 * Compiles a user's filter text for one table into an SQL condition with ? placeholders and the
 * list of values to bind in their order. A Lexer turns the text into tokens that carry 1-based
 * positions. A recursive-descent Compiler reads those tokens with OR binding loosest, then AND,
 * then NOT and parentheses, then single comparisons. Each comparison must name a field on at least
 * one side. Each literal is converted to the kind of value that field holds, a text comparison
 * reads a null as the empty text, and LIKE compares the Turkish-lowered printed form of the field.
 * Each error becomes a FilterError carrying the character where it was found.
 */
#include "data/filter.h"

#include "data/errors.h"
#include "data/sqlite.h"

#include <QDate>

namespace data {
namespace {

enum class Tok {
    End,
    Ident,
    String,
    Number,
    LParen,
    RParen,
    Op,
    And,
    Or,
    Not,
    Like,
    Is,
    Null,
    True,
    False
};

struct Token {
    Tok kind = Tok::End;
    QString text;
    // For End this is one past the last character, so a message about a missing part points just
    // after the text.
    int pos = 0;  // 1-based
};

// Used in error messages: the end is named in words, string literals are shown in single quotes
// and every other token in double quotes.
QString tokName(const Token& t) {
    switch (t.kind) {
        case Tok::End:
            return QString::fromUtf8("metnin sonu");
        case Tok::String:
            return QStringLiteral("'%1'").arg(t.text);
        default:
            return QStringLiteral("\"%1\"").arg(t.text);
    }
}

// The position goes both into the Turkish message and into the error, so the caller can also point
// at it.
[[noreturn]] void fail(const QString& what, int pos) {
    throw FilterError(
        QString::fromUtf8("Süzgeç metni hatalı, %1. karakterde: %2").arg(pos).arg(what), pos);
}

class Lexer {
public:
    explicit Lexer(const QString& s) : s_(s) {}

    Token next() {
        while (i_ < s_.size() && s_[i_].isSpace()) ++i_;
        Token t;
        t.pos = int(i_) + 1;
        if (i_ >= s_.size())
            return t;
        const QChar c = s_[i_];
        // Inside a string, two quotes in a row stand for one: 'O''Brien' gives O'Brien. A string
        // left open fails at the position of its opening quote.
        if (c == QLatin1Char('\'')) {
            ++i_;
            QString v;
            for (;;) {
                if (i_ >= s_.size())
                    fail(QString::fromUtf8("kapanmamış tırnak"), t.pos);
                if (s_[i_] == QLatin1Char('\'')) {
                    if (i_ + 1 < s_.size() && s_[i_ + 1] == QLatin1Char('\'')) {
                        v += QLatin1Char('\'');
                        i_ += 2;
                        continue;
                    }
                    ++i_;
                    break;
                }
                v += s_[i_++];
            }
            t.kind = Tok::String;
            t.text = v;
            return t;
        }
        // A quoted or bracketed field name may hold spaces. Nothing escapes the closing character,
        // so the name ends at its first occurrence.
        if (c == QLatin1Char('"') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('"') ? QLatin1Char('"') : QLatin1Char(']');
            ++i_;
            QString v;
            while (i_ < s_.size() && s_[i_] != close) v += s_[i_++];
            if (i_ >= s_.size())
                fail(QString::fromUtf8("kapanmamış alan adı"), t.pos);
            ++i_;
            t.kind = Tok::Ident;
            t.text = v;
            return t;
        }
        // Digits and dots are taken greedily, so 1.2.3 becomes one token that operand() then
        // rejects. A leading dot counts only when a digit follows it.
        if (c.isDigit() || (c == QLatin1Char('.') && i_ + 1 < s_.size() && s_[i_ + 1].isDigit())) {
            QString v;
            while (i_ < s_.size() && (s_[i_].isDigit() || s_[i_] == QLatin1Char('.')))
                v += s_[i_++];
            t.kind = Tok::Number;
            t.text = v;
            return t;
        }
        if (c == QLatin1Char('(')) {
            ++i_;
            t.kind = Tok::LParen;
            t.text = QStringLiteral("(");
            return t;
        }
        if (c == QLatin1Char(')')) {
            ++i_;
            t.kind = Tok::RParen;
            t.text = QStringLiteral(")");
            return t;
        }
        // Gives <, >, <=, >= and <>. An = never takes a second character, so == yields two =
        // tokens, and the second is then reported where an operand was expected.
        if (c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>')) {
            QString v(c);
            ++i_;
            if (i_ < s_.size() && (s_[i_] == QLatin1Char('=') ||
                                   (c == QLatin1Char('<') && s_[i_] == QLatin1Char('>')))) {
                if (c != QLatin1Char('='))
                    v += s_[i_++];
            }
            t.kind = Tok::Op;
            t.text = v;
            return t;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            QString v;
            while (i_ < s_.size() && (s_[i_].isLetterOrNumber() || s_[i_] == QLatin1Char('_')))
                v += s_[i_++];
            const QString low = v.toLower();
            t.text = v;
            // Keywords are matched without regard to case, and the spelling as written is kept in
            // text for the messages.
            if (low == QLatin1String("and"))
                t.kind = Tok::And;
            else if (low == QLatin1String("or"))
                t.kind = Tok::Or;
            else if (low == QLatin1String("not"))
                t.kind = Tok::Not;
            else if (low == QLatin1String("like"))
                t.kind = Tok::Like;
            else if (low == QLatin1String("is"))
                t.kind = Tok::Is;
            else if (low == QLatin1String("null"))
                t.kind = Tok::Null;
            else if (low == QLatin1String("true"))
                t.kind = Tok::True;
            else if (low == QLatin1String("false"))
                t.kind = Tok::False;
            else
                t.kind = Tok::Ident;
            return t;
        }
        // Any other character, such as a comma or !, fails at its own position.
        fail(QString::fromUtf8("beklenmeyen karakter \"%1\"").arg(c), t.pos);
    }

private:
    // A reference: the filter text must outlive the Lexer, which holds for the Compiler made and
    // used within compileFilter.
    const QString& s_;
    qsizetype i_ = 0;
};

// For a Field this holds the field's index; for a Text the string; for a Number both its spelling
// and its value; for a Bool 1 or 0 in number.
struct Operand {
    enum Kind { Field, Text, Number, Bool, Null } kind = Null;
    int field = -1;
    QString text;
    double number = 0;
    int pos = 0;
};

class Compiler {
public:
    // Reads the first token at once, so a blank text is seen as End by run().
    Compiler(const QString& text, const TableDef& t) : lex_(text), t_(t) { advance(); }

    CompiledFilter run() {
        CompiledFilter out;
        // A text that is empty or only spaces gives an empty filter with no SQL and no binds.
        if (cur_.kind == Tok::End)
            return out;
        out.sql = orExpr();
        // Tokens left over fail where they start: in A=1 B=2 the error points at B.
        if (cur_.kind != Tok::End)
            fail(QString::fromUtf8("%1 beklenmiyordu").arg(tokName(cur_)), cur_.pos);
        out.binds = binds_;
        return out;
    }

private:
    void advance() { cur_ = lex_.next(); }

    // Each level wraps its result in parentheses, so A=1 or B=2 and C=3 becomes (first OR (second
    // AND third)), and the SQL keeps the grouping the text meant.
    QString orExpr() {
        QString s = andExpr();
        while (cur_.kind == Tok::Or) {
            advance();
            s = QStringLiteral("(%1 OR %2)").arg(s, andExpr());
        }
        return s;
    }

    QString andExpr() {
        QString s = notExpr();
        while (cur_.kind == Tok::And) {
            advance();
            s = QStringLiteral("(%1 AND %2)").arg(s, notExpr());
        }
        return s;
    }

    QString notExpr() {
        if (cur_.kind == Tok::Not) {
            advance();
            // Recursive, so not not A=1 nests two NOTs.
            return QStringLiteral("(NOT %1)").arg(notExpr());
        }
        if (cur_.kind == Tok::LParen) {
            // The opening parenthesis's position goes into the message, while the error itself
            // points where the closing one was expected.
            const int pos = cur_.pos;
            advance();
            QString s = orExpr();
            if (cur_.kind != Tok::RParen)
                fail(QString::fromUtf8("%1. karakterde açılan parantez kapanmadı").arg(pos),
                     cur_.pos);
            advance();
            return s;
        }
        return comparison();
    }

    Operand operand() {
        Operand o;
        o.pos = cur_.pos;
        switch (cur_.kind) {
            case Tok::Ident: {
                o.kind = Operand::Field;
                o.field = t_.fieldIndex(cur_.text);
                if (o.field < 0)
                    throw FilterError(
                        QString::fromUtf8("Süzgeç metni hatalı, %1. karakterde: \"%2\" adlı alan "
                                          "%3 tablosunda yok")
                            .arg(cur_.pos)
                            .arg(cur_.text, t_.name),
                        cur_.pos);
                break;
            }
            case Tok::String:
                o.kind = Operand::Text;
                o.text = cur_.text;
                break;
            case Tok::Number: {
                bool ok = false;
                // The number's spelling is read with a dot as the decimal point; a spelling with
                // two dots fails here.
                o.number = cur_.text.toDouble(&ok);
                if (!ok)
                    fail(QString::fromUtf8("\"%1\" bir sayı değil").arg(cur_.text), cur_.pos);
                o.kind = Operand::Number;
                // The spelling is kept so that a Text field compares with the number as written:
                // Kod=034 binds "034", not "34".
                o.text = cur_.text;
                break;
            }
            case Tok::True:
                o.kind = Operand::Bool;
                o.number = 1;
                break;
            case Tok::False:
                o.kind = Operand::Bool;
                o.number = 0;
                break;
            case Tok::Null:
                o.kind = Operand::Null;
                break;
            default:
                fail(QString::fromUtf8("alan adı veya değer beklenirken %1 geldi")
                         .arg(tokName(cur_)),
                     cur_.pos);
        }
        advance();
        return o;
    }

    bool isText(const Operand& o) const {
        return o.kind == Operand::Text ||
               (o.kind == Operand::Field && t_.fields[o.field].type == FieldType::Text);
    }

    // The value of a literal as the other side's field holds it.
    QVariant literal(const Operand& lit, const Operand& other) {
        if (lit.kind == Operand::Null)
            return QVariant();
        if (other.kind != Operand::Field) {
            if (lit.kind == Operand::Text)
                return lit.text;
            return lit.number;
        }
        const FieldDef& f = t_.fields[other.field];
        switch (f.type) {
            case FieldType::Text:
                return lit.kind == Operand::Text ? lit.text
                       : lit.text.isEmpty()      ? QString::number(lit.number)
                                                 : lit.text;
            // A date field takes only a quoted literal. The literal is parsed and bound as ISO
            // text, and a text that is no date fails at the literal's position.
            case FieldType::Date:
                if (lit.kind != Operand::Text)
                    fail(QString::fromUtf8("%1 alanı bir tarihle karşılaştırılmalı").arg(f.name),
                         lit.pos);
                try {
                    return parseDate(lit.text).toString(Qt::ISODate);
                } catch (const Error&) {
                    fail(QString::fromUtf8("'%1' bir tarih değil").arg(lit.text), lit.pos);
                }
            // A Boolean binds 1 or 0. A text literal goes through parseBool, and for true, false
            // and numbers any nonzero value gives 1.
            case FieldType::Boolean:
                if (lit.kind == Operand::Text) {
                    try {
                        return parseBool(lit.text) ? 1 : 0;
                    } catch (const Error&) {
                        fail(QString::fromUtf8("'%1' bir doğru/yanlış değeri değil").arg(lit.text),
                             lit.pos);
                    }
                }
                return lit.number != 0 ? 1 : 0;
            // Any other field type is numeric: a quoted literal must read as a number once
            // trimmed, so ' 12 ' binds 12.
            default:
                if (lit.kind == Operand::Text) {
                    bool ok = false;
                    const double d = lit.text.trimmed().toDouble(&ok);
                    if (!ok)
                        fail(QString::fromUtf8("'%1' bir sayı değil").arg(lit.text), lit.pos);
                    return d;
                }
                return lit.number;
        }
    }

    // Gives the SQL for one side. A field gives its quoted column name; a literal appends its bind
    // and gives a placeholder. Callers go left then right, so the binds follow the placeholders'
    // order.
    QString side(const Operand& o, const Operand& other, bool textCompare) {
        if (o.kind == Operand::Field) {
            const QString col = quoteIdent(t_.fields[o.field].name);
            // an empty text field compares as the empty text
            return textCompare ? QStringLiteral("coalesce(%1,'')").arg(col) : col;
        }
        binds_ << literal(o, other);
        return QStringLiteral("?");
    }

    // Like matches texts by Turkish case rules ("ist" finds "İSTANBUL"); a number is matched
    // by the text it prints as (whole numbers without decimals, a decimal comma otherwise) and
    // a date as dd.mm.yyyy, so "34%" finds the post code 34100.
    QString likeSide(const Operand& o) {
        // The literal's raw text is bound as the pattern, and a null literal is bound as the empty
        // text.
        if (o.kind != Operand::Field) {
            binds_ << (o.kind == Operand::Null ? QString() : o.text);
            return QStringLiteral("?");
        }
        const QString col = quoteIdent(t_.fields[o.field].name);
        switch (t_.fields[o.field].type) {
            case FieldType::Text:
                return QStringLiteral("coalesce(%1,'')").arg(col);
            case FieldType::Date:
                return QStringLiteral("coalesce(strftime('%d.%m.%Y',%1),'')").arg(col);
            default:
                // A whole number prints without decimals and any other number with a comma: 34100
                // stored as 34100.0 gives "34100", and 12.5 gives "12,5".
                return QStringLiteral(
                           "(CASE WHEN %1 IS NULL THEN '' WHEN %1=CAST(%1 AS INTEGER) THEN "
                           "CAST(CAST(%1 AS INTEGER) AS TEXT) ELSE "
                           "replace(CAST(%1 AS TEXT),'.',',') END)")
                    .arg(col);
        }
    }

    QString comparison() {
        const Operand a = operand();
        // IS NULL and IS NOT NULL accept only a field. On a Text field the empty text counts as
        // null, so Ad is null matches both null and ''.
        if (cur_.kind == Tok::Is) {
            advance();
            bool negate = false;
            if (cur_.kind == Tok::Not) {
                negate = true;
                advance();
            }
            if (cur_.kind != Tok::Null)
                fail(QString::fromUtf8("NULL bekleniyordu"), cur_.pos);
            advance();
            // Checked only after the whole clause is read, and reported at the left operand.
            if (a.kind != Operand::Field)
                fail(QString::fromUtf8("alan adı bekleniyordu"), a.pos);
            const QString col = quoteIdent(t_.fields[a.field].name);
            if (t_.fields[a.field].type == FieldType::Text)
                return negate ? QStringLiteral("coalesce(%1,'')<>''").arg(col)
                              : QStringLiteral("coalesce(%1,'')=''").arg(col);
            return QStringLiteral("(%1 IS %2NULL)")
                .arg(col, negate ? QStringLiteral("NOT ") : QString());
        }
        QString op;
        bool like = false;
        if (cur_.kind == Tok::Like) {
            like = true;
            op = QStringLiteral("LIKE");
        } else if (cur_.kind == Tok::Op) {
            op = cur_.text;
        } else if (cur_.kind == Tok::Not) {
            advance();
            if (cur_.kind != Tok::Like)
                fail(QString::fromUtf8("LIKE bekleniyordu"), cur_.pos);
            like = true;
            op = QStringLiteral("NOT LIKE");
        } else {
            fail(QString::fromUtf8(
                     "karşılaştırma işareti (=, <>, <, >, <=, >=, Like) beklenirken %1 geldi")
                     .arg(tokName(cur_)),
                 cur_.pos);
        }
        advance();
        const Operand b = operand();
        // A comparison of two literals, such as 1=1, fails at its first operand.
        if (a.kind != Operand::Field && b.kind != Operand::Field)
            fail(QString::fromUtf8("karşılaştırmanın bir yanı alan adı olmalı"), a.pos);
        if (like) {
            // Left before right, so the two binds match the placeholders' order.
            const QString l = likeSide(a);  // binds in the order of the text
            const QString r = likeSide(b);
            return QStringLiteral("(TR_LOWER(%1) %2 TR_LOWER(%3))").arg(l, op, r);
        }
        // Both sides must be text for a text comparison. With a numeric field Kod, Kod='5' takes
        // the numeric route and binds 5 as a number.
        const bool text = isText(a) && isText(b);
        if (text && op == QLatin1String("<>") &&
            (a.kind == Operand::Field) != (b.kind == Operand::Field)) {
            // "F<>''" written so that the field's index can answer it: it holds for just the
            // texts after the empty one (nothing sorts before it; a null holds for neither)
            const Operand& f = a.kind == Operand::Field ? a : b;
            const Operand& v = a.kind == Operand::Field ? b : a;
            // Only the empty text takes this form: Ad<>'' becomes a bare > '' with no bind. Any
            // other text literal takes the general route below.
            if (v.kind == Operand::Text && v.text.isEmpty()) {
                return QStringLiteral("(%1 > '')").arg(quoteIdent(t_.fields[f.field].name));
            }
        }
        const QString l = side(a, b, text);
        const QString r = side(b, a, text);
        if (text) {
            // Only the ordering operators use the TURKISH collation, and only on a table marked
            // turkish; = and <> compare the texts as stored.
            const bool order = op != QLatin1String("=") && op != QLatin1String("<>");
            if (order && t_.turkish)
                return QStringLiteral("(%1 COLLATE TURKISH %2 %3)").arg(l, op, r);
            return QStringLiteral("(%1 %2 %3)").arg(l, op, r);
        }
        if (op == QLatin1String("<>")) {
            // an empty number differs from every number
            QStringList nulls;
            // A field side adds its own null test: Tutar<>5 becomes (Tutar <> ? OR Tutar IS NULL).
            // With fields on both sides, a null in either one makes the pair count as different.
            if (a.kind == Operand::Field)
                nulls << l + QStringLiteral(" IS NULL");
            if (b.kind == Operand::Field)
                nulls << r + QStringLiteral(" IS NULL");
            return QStringLiteral("(%1 <> %2 OR %3)").arg(l, r, nulls.join(QStringLiteral(" OR ")));
        }
        return QStringLiteral("(%1 %2 %3)").arg(l, op, r);
    }

    Lexer lex_;
    const TableDef& t_;
    Token cur_;
    QVariantList binds_;
};

}  // namespace

CompiledFilter compileFilter(const QString& text, const TableDef& table) {
    // The Compiler and its Lexer live only for this call. The result holds only the SQL text and
    // the bound values, nothing that refers back to the table or the filter text.
    return Compiler(text, table).run();
}

}  // namespace data
