/*
 * Reads and writes item strings: the ";"-joined caption, left, top, width, height, font name and
 * font size of one print-form item. Both public readers use one parser that takes fields off the
 * front of the remaining text. They differ only in how a height that is not a number is handled.
 * itemString writes the seven fields back in the same order.
 */
#include "layouts/itemstring.h"

namespace layouts {

ItemConversionError::ItemConversionError(const QString& t)
    : data::ConversionError(QString::fromUtf8("'%1' geçerli bir tamsayı değil.").arg(t)),
      token(t) {}

namespace {

// Takes the text of rest before its first ";" and drops it with the ";".
QString takeToken(QString& rest) {
    const int i = rest.indexOf(QLatin1Char(';'));
    if (i < 0) {
        QString t = rest;
        rest.clear();
        return t;
    }
    QString t = rest.left(i);
    rest = rest.mid(i + 1);
    return t;
}

// The digit check comes before toInt, so only a sign and decimal digits reach it. The ok flag of
// toInt still refuses values beyond int, such as "3000000000".
bool readInt(const QString& token, int& v) {
    // Decimal integers only, with an optional sign: no blanks, no other bases.
    if (token.isEmpty())
        return false;
    int i = 0;
    if (token[0] == QLatin1Char('-') || token[0] == QLatin1Char('+'))
        i = 1;
    if (i == token.size())
        return false;
    for (int k = i; k < token.size(); ++k)
        if (token[k] < QLatin1Char('0') || token[k] > QLatin1Char('9'))
            return false;
    bool ok = false;
    v = token.toInt(&ok, 10);
    return ok;
}

int intOrThrow(const QString& token) {
    int v = 0;
    if (!readInt(token, v))
        throw ItemConversionError(token);
    return v;
}

LayoutItem parse(const QString& s, bool designer) {
    LayoutItem item;
    QString rest;
    // When there is no ";" at all, the caption stays empty and the whole string is read as
    // numbers. For "5", left becomes 5, and then the empty top token throws.
    const int i = s.indexOf(QLatin1Char(';'));
    if (i < 0) {
        rest = s;
    } else {
        item.caption = s.left(i);
        rest = s.mid(i + 1);
    }
    item.left = intOrThrow(takeToken(rest));
    item.top = intOrThrow(takeToken(rest));
    item.width = intOrThrow(takeToken(rest));
    {
        // The height token is only looked at, not taken. In the designer's reading a non-number
        // therefore stays in rest and is then taken as the font name.
        const int j = rest.indexOf(QLatin1Char(';'));
        const QString token = j < 0 ? rest : rest.left(j);
        int v = 0;
        if (readInt(token, v)) {
            item.height = v;
            takeToken(rest);
        } else if (designer) {
            item.height = -1;  // the six-field form: the token is the font name
        } else {
            throw ItemConversionError(token);
        }
    }
    item.fontName = takeToken(rest);
    if (item.fontName == QLatin1String("0"))
        item.fontName = QStringLiteral("Arial");
    // The size is the text after the next ";" past the font name, so an eighth field replaces the
    // seventh. For "a;1;2;3;4;Arial;9;12", rest is "9;12" and the size is 12.
    const int j = rest.indexOf(QLatin1Char(';'));
    item.fontSize = intOrThrow(j < 0 ? rest : rest.mid(j + 1));
    if (item.fontSize == 0)
        item.fontSize = 10;
    return item;
}

}  // namespace

LayoutItem ParseLayoutItem(const QString& s) { return parse(s, false); }

LayoutItem readDesignerItem(const QString& s) { return parse(s, true); }

QString itemString(const LayoutItem& it) {
    return QStringLiteral("%1;%2;%3;%4;%5;%6;%7")
        .arg(it.caption)
        .arg(it.left)
        .arg(it.top)
        .arg(it.width)
        .arg(it.height)
        .arg(it.fontName)
        .arg(it.fontSize);
}

}  // namespace layouts
