/*
 * Converts contact cards, held as maps from field names to text, to and from vCard 3.0 and 4.0,
 * and reads the CSV exports of common mail programs. cardDataFromVCard walks a card's properties
 * twice: once to classify them and collect labels, flags and the preferred e-mail, then to file
 * each one into a field or into a list of other values. vcardFromCard writes the standard
 * properties, then uses standardBack to work out what another reader would get back, and writes
 * our own X- properties only for fields that would differ. plainVcardFromCard is a faster writer
 * that first checks the card needs none of that work. CsvHeaderMap classifies the header columns
 * once and then turns each row into a card; the lookup tables are function-local statics built
 * once from the contact table's definition.
 */
#include "interchange/cardmap.h"

#include "data/collation.h"
#include "data/errors.h"
#include "data/schema.h"

#include <QRegularExpression>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace interchange {

namespace {

// The separator between the lines of a field with several lines (phones, notes), both as cards
// store it and as the readers here write it.
const QString crlf = QStringLiteral("\r\n");

// The name of a field written in the code as a QString, made once on each thread
const QString& key(const char* name) {
    // Keyed by the literal's address, not its text, so each call site with the same literal finds
    // its entry with one pointer hash; being thread_local it needs no lock, and references to its
    // values stay valid because unordered_map never moves its elements on rehash.
    static thread_local std::unordered_map<const char*, QString> made;
    auto at = made.find(name);
    if (at == made.end())
        at = made.emplace(name, QString::fromLatin1(name)).first;
    return at->second;
}

// Collapses runs of whitespace, trims, then lower-cases the Turkish way, so headers, phone kinds
// and category words compare equal whatever their spacing and case.
QString fold(const QString& s) {
    return data::turkishLower(s.simplified());
}

// The category words, singular and plural, of each user code.
struct Category {
    // The one-letter code stored in the card's MF field.
    const char* code;
    const char* word;  ///< the word written on export
    // A second spelling accepted on import only; for B, F and G it is the singular, for the rest
    // the plural.
    const char* other;
};
// categoryWord reads this as code to word, categoryCode as either word to code.
const Category kCategories[] = {
    {"A", "Akraba", "Akrabalar"},   {"B", "Bankalar", "Banka"},
    {"F", "Firmalar", "Firma"},     {"G", "Gelirler", "Gelir"},
    {"M", "Müşteri", "Müşteriler"}, {"P", "Personel", "Personeller"},
    {"S", "Masraf", "Masraflar"},   {"I", "İthalatçı", "İthalatçılar"},
    // the copies a sync keeps of a card changed on both sides
    {"Ç", "Çakışma", "Çakışmalar"},
};

// Appends a value as a further line: "A" then "B" gives "A\r\nB". Blank values are ignored, and a
// missing field is created.
void addLine(CardValues& c, const QString& field, const QString& value) {
    const QString v = value.trimmed();
    if (v.isEmpty())
        return;
    // operator[] inserts an empty entry when the field is absent, which the isEmpty test then
    // treats as a first line.
    QString& f = c[field];
    f = f.isEmpty() ? v : f + crlf + v;
}

// Sets a field only when it is missing or empty, so the first non-blank value wins and later ones
// are dropped without a trace.
void setFirst(CardValues& c, const QString& field, const QString& value) {
    QString v = value.trimmed();
    if (v.isEmpty())
        return;
    // one look in the map for both the question and the answer: a new field goes in where the
    // look ended
    const auto at = c.lowerBound(field);
    // lowerBound returns the first key not less than field; if that key is a different one, the
    // field is absent and is inserted at that position as a hint.
    if (at == c.end() || at.key() != field)
        c.insert(at, field, v);
    else if (at->isEmpty())
        *at = std::move(v);
}

// Trims each word, skips the empty ones and joins the rest with single blanks: {"Ali", "", " Veli
// "} gives "Ali Veli". Blanks inside a word are left as they are.
QString joinWords(std::initializer_list<QString> words) {
    QString out;
    for (const QString& s : words) {
        const QString w = s.trimmed();
        if (w.isEmpty())
            continue;
        if (out.isEmpty()) {
            out = w;
        } else {
            out += QLatin1Char(' ');
            out += w;
        }
    }
    return out;
}

// The lines of a text, at CR LF, CR or LF; empty lines left out.
QStringList textLines(const QString& s) {
    QStringList out;
    qsizetype from = 0;
    // Runs one past the end, so the last line is flushed without a break after it. For "a\r\nb":
    // at 1 "a" is taken and the LF skipped, from becomes 3; at 4, the end, "b" is taken.
    for (qsizetype i = 0; i <= s.size(); ++i) {
        if (i < s.size() && s[i] != QLatin1Char('\r') && s[i] != QLatin1Char('\n'))
            continue;
        if (i > from)
            out << s.mid(from, i - from);
        // A CR followed by LF is one break; without this skip the LF would start an empty line,
        // which the i > from test would drop anyway.
        if (i + 1 < s.size() && s[i] == QLatin1Char('\r') && s[i + 1] == QLatin1Char('\n'))
            ++i;
        from = i + 1;
    }
    return out;
}

// Keeps every character that QChar::isDigit accepts, in order, and drops blanks, signs and
// brackets: "+90 (532)" gives "90532".
QString digits(const QString& s) {
    QString d;
    d.reserve(s.size());
    for (QChar c : s)
        if (c.isDigit())
            d += c;
    return d;
}

// Dates as people's files have them: 1980-05-03, 19800503, 1980-05-03T..., 03.05.1980, 5/3/1980.
QString readDate(const QString& text) {
    // Blank input gives an empty text, which every caller reads as no date.
    const QString s = text.trimmed();
    if (s.isEmpty())
        return QString();
    // the usual form, as our own files write it, without a format parse
    if (s.size() == 10 && s[4] == QLatin1Char('-') && s[7] == QLatin1Char('-')) {
        // Checks that the text is a real calendar day before returning it unchanged; a year of
        // 1800 or earlier is refused here as in the general path.
        const QDate d(data::digitsAt(s, 0, 4), data::digitsAt(s, 5, 2), data::digitsAt(s, 8, 2));
        if (d.isValid() && data::digitsAt(s, 0, 4) > 1800)
            return s;
    }
    // Tried in order: the first ten characters as yyyy-MM-dd (covers "1980-05-03T..."), the first
    // eight as yyyyMMdd, then the whole text day first with dots and month first with slashes. So
    // "03.05.1980" and "5/3/1980" both give 1980-05-03.
    QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid() && s.size() >= 8)
        d = QDate::fromString(s.left(8), QStringLiteral("yyyyMMdd"));
    if (!d.isValid())
        d = QDate::fromString(s, QStringLiteral("d.M.yyyy"));
    if (!d.isValid())
        d = QDate::fromString(s, QStringLiteral("M/d/yyyy"));
    // The result is always written as yyyy-MM-dd, and any year of 1800 or earlier gives an empty
    // text, so year placeholders never become dates.
    return d.isValid() && d.year() > 1800 ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

// An address: the street, the district (the extended address), the county, the province and
// the post code. With no region the city is the province, as phones write it.
struct Address {
    // country is only checked by the import (turkishCountry) before into is called; into never
    // writes it.
    QString street, ext, city, region, code, country;
    bool empty() const {
        return street.isEmpty() && ext.isEmpty() && city.isEmpty() && region.isEmpty() && code.isEmpty() &&
               country.isEmpty();
    }
    // Writes through setFirst, so fields the card already has keep their values. home picks the
    // Ev... names; note the work province is "Ili" but the home one "EvIl".
    void into(CardValues& c, bool home) const {
        setFirst(c, home ? QStringLiteral("EvAdres") : QStringLiteral("Adres"), street);
        setFirst(c, home ? QStringLiteral("EvSemt") : QStringLiteral("Semt"), ext);
        // With a region, city is the county and region the province: city "Kadıköy", region
        // "İstanbul" gives Ilce Kadıköy and Ili İstanbul. Without a region, city "Ankara" goes to
        // Ili and Ilce stays empty.
        if (!region.trimmed().isEmpty()) {
            setFirst(c, home ? QStringLiteral("EvIlce") : QStringLiteral("Ilce"), city);
            setFirst(c, home ? QStringLiteral("EvIl") : QStringLiteral("Ili"), region);
        } else {
            setFirst(c, home ? QStringLiteral("EvIl") : QStringLiteral("Ili"), city);
        }
        // Only the digits of the post code are kept, and a code of more than nine digits is
        // dropped: "TR-34710" gives 34710.
        const QString d = digits(code);
        if (!d.isEmpty() && d.size() <= 9)
            setFirst(c, home ? QStringLiteral("EvPostaKodu") : QStringLiteral("PostaKodu"), d);
    }
};

// Where a telephone of a kind goes: fax numbers to Fax, home numbers to EvTelefon, the rest
// (work, mobile, unnamed) to Telefon.
void addPhone(CardValues& c, const QString& kind, const QString& number) {
    // The kind is folded, so "Home", "HOME" and "Ev" all match. Only the first fax number is kept
    // (setFirst); home and other numbers pile up one per line.
    const QString k = fold(kind);
    if (k.contains(QLatin1String("fax")) || k.contains(QLatin1String("faks")))
        setFirst(c, QStringLiteral("Fax"), number);
    else if (k.contains(QLatin1String("home")) || k.startsWith(QLatin1String("ev")))
        addLine(c, QStringLiteral("EvTelefon"), number);
    else
        addLine(c, QStringLiteral("Telefon"), number);
}

QString webAddress(const QString& url) {
    QString u = url.trimmed();
    if (u.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        u = u.mid(7);
    return u;
}

// The code of the first word of a list that names a category; empty for none.
QString categoryOfList(const QString& list) {
    // the words between the separators "," ";" and ":::" (every vCard read asks: no pattern)
    const qsizetype n = list.size();
    // from marks where the current word starts; i runs one past the end so the last word is
    // checked too.
    qsizetype from = 0;
    for (qsizetype i = 0; i <= n;) {
        // sep is how many characters the separator at i takes: one for "," or ";", three for
        // ":::".
        qsizetype sep = 1;
        if (i < n && list[i] != QLatin1Char(',') && list[i] != QLatin1Char(';')) {
            // Any character other than a separator or the start of ":::" just moves the scan on.
            if (!QStringView(list).sliced(i).startsWith(QLatin1String(":::"))) {
                ++i;
                continue;
            }
            sep = 3;
        }
        if (i > from) {
            // Each word is trimmed and stripped of '*' before lookup; the first word with a code
            // decides: "Aile, Müşteriler" gives "M", since "Aile" has none.
            const QString code = categoryCode(list.mid(from, i - from).trimmed().remove(QLatin1Char('*')));
            if (!code.isEmpty())
                return code;
        }
        i += sep;
        from = i;
    }
    return QString();
}

// Leaves an MF the card already has, and setFirst ignores an empty code, so a list with no
// category word changes nothing.
void setCategory(CardValues& c, const QString& list) {
    setFirst(c, QStringLiteral("MF"), categoryOfList(list));
}

}  // namespace

// An exact, case-sensitive match over the nine codes: "M" gives "Müşteri"; an unknown or empty
// code gives an empty text, which the writers take as no CATEGORIES line.
QString categoryWord(const QString& code) {
    // the codes and words as texts once: every card that goes out asks
    static const std::vector<std::pair<QString, QString>> words = [] {
        std::vector<std::pair<QString, QString>> w;
        for (const Category& k : kCategories) w.emplace_back(QString::fromUtf8(k.code), QString::fromUtf8(k.word));
        return w;
    }();
    for (const auto& [c, word] : words)
        if (code == c)
            return word;
    return QString();
}

// Both spellings of every category map to its code, and the input is folded the same way, so "
// MÜŞTERİLER" and "müşteri" both give "M". An unknown word gives an empty text.
QString categoryCode(const QString& word) {
    // the words folded once: every vCard read asks
    static const QHash<QString, QString> codes = [] {
        QHash<QString, QString> h;
        for (const Category& k : kCategories)
            for (const char* w : {k.word, k.other})
                h.insert(fold(QString::fromUtf8(w)), QString::fromUtf8(k.code));
        return h;
    }();
    return codes.value(fold(word));
}

// The last word is the surname and the rest are the given names: "Ali Veli Kaya" gives {"Ali
// Veli", "Kaya"}. One word gives {word, ""} and an empty name two empty texts.
QPair<QString, QString> splitName(const QString& isim) {
    const QStringList w = isim.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (w.size() < 2)
        return {w.value(0), QString()};
    return {w.mid(0, w.size() - 1).join(QLatin1Char(' ')), w.last()};
}

// ---- vCard ----

namespace {

// Fields asked for by their exact table names are answered from the hash; any other spelling falls
// back to the table's own lookup, and an unknown field gives 0, which fits treats as unlimited.
int fieldSize(const QString& field) {
    // the sizes by the fields' own names, looked up once; any other spelling as the table has it
    static const QHash<QString, int> sizes = [] {
        QHash<QString, int> h;
        for (const data::FieldDef& f : data::mustfirmadata().fields) h.insert(f.name, f.size);
        return h;
    }();
    const auto at = sizes.constFind(field);
    if (at != sizes.cend())
        return *at;
    const data::FieldDef* f = data::mustfirmadata().field(field);
    return f ? f->size : 0;
}

// Sizes count UTF-16 units, as QString::size does; a size of zero or less puts no limit on the
// text.
bool fits(const QString& field, const QString& text) {
    const int size = fieldSize(field);
    return size <= 0 || text.size() <= size;
}

// The same for a field already looked up
bool fitsField(const data::FieldDef& field, const QString& text) {
    return field.size <= 0 || text.size() <= field.size;
}

}  // namespace

namespace {

// A number already written the Turkish way, "0ddd ddd dd dd" with no leading 0 or 1 after the
// first 0: the form turkishNumber gives
bool writtenTurkish(QStringView s) {
    // The form is exactly 14 characters: "0", a digit 2 to 9, then digits with blanks at positions
    // 4, 8 and 11, as in "0532 123 45 67".
    if (s.size() != 14 || s[0] != QLatin1Char('0') || s[1] < QLatin1Char('2') || s[1] > QLatin1Char('9'))
        return false;
    for (int i = 2; i < 14; ++i) {
        const char16_t u = s[i].unicode();
        if (i == 4 || i == 8 || i == 11 ? u != ' ' : (u < '0' || u > '9'))
            return false;
    }
    return true;
}

}  // namespace

// Normalises a Turkish number to "0ddd ddd dd dd" and returns anything it cannot read that way
// unchanged apart from trimming. "+90 (532) 123-45-67" gives digits 905321234567, loses the 90 and
// becomes "0532 123 45 67".
QString turkishNumber(const QString& text) {
    // The fast path returns the text untrimmed; the form it checks leaves no blanks at its ends
    // anyway.
    if (writtenTurkish(text))
        return text;
    const QString t = text.trimmed();
    for (QChar c : t)
        if (!c.isDigit() && c != QLatin1Char(' ') && c != QLatin1Char('+') && c != QLatin1Char('(') &&
            c != QLatin1Char(')') && c != QLatin1Char('-') && c != QLatin1Char('.'))
            return t;  // an extension, a word: as written
    // Each prefix is removed in turn: +90, 0090, a trunk 0, or a bare 90 in front of ten digits
    // (twelve in all). A + or 00 with another country code keeps the number as written.
    QString d = digits(t);
    if (t.startsWith(QLatin1Char('+'))) {
        if (!d.startsWith(QLatin1String("90")))
            return t;  // a foreign number keeps its + form
        d = d.mid(2);
    } else if (d.startsWith(QLatin1String("0090"))) {
        d = d.mid(4);
    } else if (d.startsWith(QLatin1String("00"))) {
        return t;
    } else if (d.startsWith(QLatin1Char('0'))) {
        d = d.mid(1);
    } else if (d.size() == 12 && d.startsWith(QLatin1String("90"))) {
        d = d.mid(2);
    }
    // What remains must be ten digits with no 0 or 1 in front: "212 555 1234" gives "0212 555 12
    // 34", while a seven-digit local number is returned as written.
    if (d.size() != 10 || d[0] == QLatin1Char('0') || d[0] == QLatin1Char('1'))
        return t;
    return QStringLiteral("0%1 %2 %3 %4").arg(d.left(3), d.mid(3, 3), d.mid(6, 2), d.mid(8, 2));
}

namespace {

// A line added to a field of lines (the phones) while it fits; else an other value.
void addLineOrOther(CardData& d, const QString& field, const QString& value, const char* kind,
                    const QString& label = QString()) {
    // The number is added as a further line only while the whole field still fits its size;
    // otherwise it becomes an other value of the given kind and label, so nothing is lost.
    const QString v = value.trimmed();
    if (v.isEmpty())
        return;
    // operator[] leaves an empty entry behind even when the first number goes to the other values.
    QString& now = d.values[field];
    QString joined = now.isEmpty() ? v : now + crlf + v;
    if (fits(field, joined))
        now = std::move(joined);
    else
        d.others.push_back({QString::fromLatin1(kind), label, v});
}

// The field when it is empty (a value longer than the field is the import's to keep whole);
// else an other value.
void setOrOther(CardData& d, const QString& field, const QString& value, const char* kind) {
    // Unlike addLineOrOther, no size check: the first value fills the field and every later one
    // becomes an other value.
    const QString v = value.trimmed();
    if (v.isEmpty())
        return;
    if (d.values.value(field).isEmpty())
        d.values[field] = v;
    else
        d.others.push_back({QString::fromLatin1(kind), QString(), v});
}

void keepVerbatim(CardData& d, const VProperty& p) {
    // The label is the property's name and the value its whole line as read, which vcardFromCard
    // writes back unchanged and without a group.
    d.others.push_back({QString::fromLatin1(data::kinds::vcard), p.name, QString::fromUtf8(p.raw)});
}

bool isFax(const VProperty& p) {
    return p.hasType("fax");
}

bool isMobile(const VProperty& p) {
    return p.hasType("cell");
}

QString telValue(const VProperty& p) {
    // Strips the "tel:" scheme in any case, so the readers see the same digits as in 3.0 cards.
    QString number = p.value().trimmed();
    if (number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
        number = number.mid(4);  // 4.0 writes numbers as tel: addresses
    return number;
}

// A post code as the card's field holds one: up to five digits and nothing else
bool turkishPostCode(const QString& code) {
    // An empty code counts as one, so an address without a post code can still go into the fields.
    // "34710" passes; "TR-34710" or six digits send the whole address to the other values.
    const QString c = code.trimmed();
    if (c.isEmpty())
        return true;
    if (c.size() > 5)
        return false;
    for (QChar ch : c)
        if (!ch.isDigit())
            return false;
    return true;
}

bool turkishCountry(const QString& country) {
    // An empty country counts as Turkey, which is what lets an address without one, as the exports
    // write it, go into the fields.
    const QString c = fold(country);
    return c.isEmpty() || c == QString::fromUtf8("türkiye") || c == QLatin1String("turkey") ||
           c == QLatin1String("tr") || c == QLatin1String("turkiye");
}

// Always exactly n parts, missing ones empty and extra ones dropped, each escaped and joined by
// ';': three parts with n = 7 give "a;b;c;;;;".
QString structured(const QStringList& parts, int n) {
    QStringList out;
    for (int i = 0; i < n; ++i) out << escapeValue(parts.value(i));
    return out.join(QLatin1Char(';'));
}

// A birthday without a year as --MMDD, empty when the text is not one
QString yearlessDay(const QString& text) {
    // Accepts "--0503", "0000-05-03", "00000503", "1604-05-03" and "16040503", and gives "--0503"
    // for each; a full date such as "1980-05-03" is not one.
    static const QRegularExpression re(QStringLiteral("^(?:--|0000-?|1604-?)(\\d{2})-?(\\d{2})$"));
    const auto m = re.match(text.trimmed());
    return m.hasMatch() ? QStringLiteral("--") + m.captured(1) + m.captured(2) : QString();
}

// An Apple-style label: "_$!<Mobile>!$_" names a standard kind and is no label of the user's,
// and neither are the words for a mobile phone ("Cep", "Mobile"): such a number is a number
QString cleanLabel(const QString& label) {
    // Labels wrapped in "_$!<" and ">!$_" give an empty text, and so does any folded word for a
    // mobile: "Cep Telefonu" gives "", "Ofis 2" stays "Ofis 2".
    const QString l = label.trimmed();
    if (l.startsWith(QLatin1String("_$!<")) && l.endsWith(QLatin1String(">!$_")))
        return QString();
    static const QStringList plain = {QStringLiteral("cep"), QStringLiteral("cep telefonu"),
                                      QStringLiteral("cep tel"), QStringLiteral("gsm"),
                                      QStringLiteral("mobil"), QStringLiteral("mobile"),
                                      QStringLiteral("cell")};
    if (plain.contains(fold(l)))
        return QString();
    return l;
}

bool ourGroup(const QString& group) {
    // The groups vcardFromCard gives the other values it writes are "tizgen1.", "tizgen2.", ...;
    // any case matches.
    return group.startsWith(QLatin1String("tizgen"), Qt::CaseInsensitive);
}

// A property in one of our groups, or under a label of the user's: an other value. False when
// the property is not one an other value is made of.
bool otherFromProperty(CardData& d, const VProperty& p, const QString& label) {
    using namespace data;
    const QString& n = p.name;
    // Returns true so that each branch below can end with return add(...).
    auto add = [&](const char* kind, const QString& value) {
        d.others.push_back({QString::fromLatin1(kind), label, value});
        return true;
    };
    // In our own groups the number is taken as written; a labelled number from elsewhere is
    // normalised like any other number.
    if (n == QLatin1String("TEL"))
        return add(isFax(p) ? kinds::fax : isMobile(p) ? kinds::cell : kinds::tel,
                   ourGroup(p.group) ? telValue(p) : turkishNumber(telValue(p)));
    if (n == QLatin1String("EMAIL"))
        return add(kinds::email, p.value().trimmed());
    if (n == QLatin1String("URL"))
        return add(kinds::url, p.value().trimmed());
    // The address is kept as its seven escaped parts, the form vcardFromCard writes back as ADR.
    if (n == QLatin1String("ADR"))
        return add(kinds::adr, structured(p.components, 7));
    if (n == QLatin1String("NICKNAME"))
        return add(kinds::nickname, p.value());
    // Only the units after the organisation's name are kept; the name itself is not part of this
    // other value.
    if (n == QLatin1String("ORG"))
        return add(kinds::department, p.components.mid(1).join(QStringLiteral(", ")));
    if (n == QLatin1String("ANNIVERSARY") || n == QLatin1String("X-ANNIVERSARY"))
        return add(kinds::anniversary, p.value().trimmed());
    if (n == QLatin1String("BDAY") || n == QLatin1String("X-TIZGEN-BDAY"))
        return add(kinds::birthday, p.value().trimmed());
    if (n == QLatin1String("X-TIZGEN-FIELD"))
        return add(kinds::field, p.value());
    if (n == QLatin1String("X-TIZGEN-OTHER"))
        return add(kinds::custom, p.value());
    // Not a kind of other value: the caller keeps it verbatim if it is in one of our groups, else
    // maps it as an ungrouped property.
    return false;
}

// The properties the mapping below asks for by name, told apart once per property
enum class Name {
    Other, Version, Prodid, Kind, AbShowAs, ServerKind, Uid, Rev, N, Fn, Org, Title, Role, Adr, Tel, Email, Url,
    Bday, Note, Categories, Nickname, Anniversary, XAnniversary, EvolutionAnniversary, AbLabel
};

// An exact, case-sensitive match; every name not in the table is Other and ends up kept verbatim
// unless it is one of our X-TIZGEN- properties.
Name nameOf(const QString& name) {
    static const QHash<QString, Name> byName = {
        {QStringLiteral("VERSION"), Name::Version},
        {QStringLiteral("PRODID"), Name::Prodid},
        {QStringLiteral("KIND"), Name::Kind},
        {QStringLiteral("X-ABSHOWAS"), Name::AbShowAs},
        {QStringLiteral("X-ADDRESSBOOKSERVER-KIND"), Name::ServerKind},
        {QStringLiteral("UID"), Name::Uid},
        {QStringLiteral("REV"), Name::Rev},
        {QStringLiteral("N"), Name::N},
        {QStringLiteral("FN"), Name::Fn},
        {QStringLiteral("ORG"), Name::Org},
        {QStringLiteral("TITLE"), Name::Title},
        {QStringLiteral("ROLE"), Name::Role},
        {QStringLiteral("ADR"), Name::Adr},
        {QStringLiteral("TEL"), Name::Tel},
        {QStringLiteral("EMAIL"), Name::Email},
        {QStringLiteral("URL"), Name::Url},
        {QStringLiteral("BDAY"), Name::Bday},
        {QStringLiteral("NOTE"), Name::Note},
        {QStringLiteral("CATEGORIES"), Name::Categories},
        {QStringLiteral("NICKNAME"), Name::Nickname},
        {QStringLiteral("ANNIVERSARY"), Name::Anniversary},
        {QStringLiteral("X-ANNIVERSARY"), Name::XAnniversary},
        {QStringLiteral("X-EVOLUTION-ANNIVERSARY"), Name::EvolutionAnniversary},
        {QStringLiteral("X-ABLABEL"), Name::AbLabel},
    };
    return byName.value(name, Name::Other);
}

}  // namespace

// fieldNameKey drops blanks and folds Turkish letters, so "PostaKodu" becomes
// "X-TIZGEN-POSTAKODU"; an '_' in a name becomes '-'.
QString xPropertyOf(const QString& field) {
    QString x = fieldNameKey(field).toUpper();
    x.replace(QLatin1Char('_'), QLatin1Char('-'));
    return QStringLiteral("X-TIZGEN-") + x;
}

QString fieldOfXProperty(const QString& property) {
    // Built once from every field of the contact table, so any of them can be named; the input is
    // upper-cased before lookup.
    static const QHash<QString, QString> byName = [] {
        QHash<QString, QString> h;
        for (const data::FieldDef& f : data::mustfirmadata().fields) h.insert(xPropertyOf(f.name), f.name);
        return h;
    }();
    // A property naming no table field gives an empty text, which the reader takes as "keep the
    // line verbatim".
    return byName.value(property.toUpper());
}

// Fills the name only on a card with an e-mail and neither a name nor a firm.
void nameFromEmail(CardValues& c) {
    const QString mail = c.value(QStringLiteral("EMail")).trimmed();
    if (mail.isEmpty() || !c.value(QStringLiteral("Isim")).trimmed().isEmpty() ||
        !c.value(QStringLiteral("Firma")).trimmed().isEmpty())
        return;
    // one a thread: the export writes its cards on several at once
    static thread_local const QRegularExpression named(QStringLiteral("^\\s*\"?([^\"<]*)\"?\\s*<([^>]+)>\\s*$"));
    // For a value like "Name <address>" the address goes to EMail and the name to Isim; with
    // "<address>" and no name, the address is used for both. Any other text becomes the name as it
    // is, EMail staying unchanged.
    const auto m = named.match(mail);
    if (m.hasMatch()) {
        c[QStringLiteral("EMail")] = m.captured(2).trimmed();
        const QString name = m.captured(1).trimmed();
        c[QStringLiteral("Isim")] = name.isEmpty() ? m.captured(2).trimmed() : name;
    } else {
        c[QStringLiteral("Isim")] = mail;
    }
}

// vCard → card. The mapping:
//   N (given, additional, family; prefix) → Isim "given additional family", Hitap
//   FN  → Isim when N gives none
//   ORG → Firma (its units: a department among the other values); a card with ORG and no
//         personal name is an institution (KisiKurum)
//   TITLE → Kariyer, ROLE → Meslek
//   ADR;TYPE=WORK (or no type) → Adres, Semt, Ilce, Ili, PostaKodu; ADR;TYPE=HOME → Ev...; an
//         address abroad, with a post code the field cannot hold, or a third one: other value
//   TEL: fax → Fax, home → EvTelefon, work/cell/other → Telefon (one number per line, while
//        the field holds them; the rest are other values)
//   EMAIL → EMail (the preferred one), URL → Genel, BDAY → DogumT (without a year: other
//        value), NOTE → Istihbarat, CATEGORIES → MF; the others of these are other values
//   NICKNAME, ANNIVERSARY, properties in a group with an X-ABLABEL, and those in our own
//        groups (tizgen1., tizgen2., ...) → other values with their label
//   X-TIZGEN-<FIELD> → the field; UID, REV → the card's identity
//   every other property → an other value that keeps the line verbatim
CardData cardDataFromVCard(const VCard& v) {
    // The same mapping without a copy of the values the standard properties give alone.
    return cardDataFromVCard(v, nullptr);
}

CardData cardDataFromVCard(const VCard& v, CardValues* common) {
    CardData d;
    CardValues& c = d.values;
    QHash<QString, QString> labels;  // by group
    bool institution = false;
    // The index of the first ungrouped EMAIL marked preferred, or -1; the second pass skips that
    // index so the address is not filed twice.
    int preferredMail = -1;
    // The Name of each property by index, for the second pass.
    QVarLengthArray<Name, 32> names;
    for (int i = 0; i < v.properties.size(); ++i) {
        const VProperty& p = v.properties[i];
        const Name what = nameOf(p.name);
        names.append(what);
        // Labels are collected before any property is mapped, so a label written after its
        // property still applies. cleanLabel empties the standard-kind labels, after which such a
        // property maps as if it had none.
        if (what == Name::AbLabel && !p.group.isEmpty())
            labels.insert(p.group.toLower(), cleanLabel(p.value()));
        // A contact-group card is only flagged in d.group; its properties are still read.
        if ((what == Name::Kind || what == Name::ServerKind) &&
            p.value().trimmed().compare(QLatin1String("group"), Qt::CaseInsensitive) == 0)
            d.group = true;
        if ((what == Name::Kind && p.value().trimmed().compare(QLatin1String("org"), Qt::CaseInsensitive) == 0) ||
            (what == Name::AbShowAs && p.value().trimmed().compare(QLatin1String("company"), Qt::CaseInsensitive) == 0))
            institution = true;
        // Only the first preferred address counts; later preferred ones are treated like
        // unpreferred ones.
        if (what == Name::Email && p.pref && preferredMail < 0 && p.group.isEmpty())
            preferredMail = i;
    }
    // Set before the main pass, so that setOrOther there sends every other address to the other
    // values instead of letting an earlier unpreferred one take the field.
    if (preferredMail >= 0)
        c[QStringLiteral("EMail")] = v.properties[preferredMail].value().trimmed();
    bool own = false;  // a card of our own export
    // A PRODID with our marker means the card came from our own export, whose numbers are kept as
    // written below.
    for (int i = 0; i < v.properties.size(); ++i)
        if (names[i] == Name::Prodid && v.properties[i].value().contains(QLatin1String("//Tizgen//")))
            own = true;
    QString org, fullName;
    bool sawN = false, sawNote = false, sawTitle = false, sawRole = false, sawFn = false;
    // Counts addresses per kind; index 0 is work (or no type), 1 is home, and only the first of
    // each kind can go into the fields.
    int addresses[2] = {0, 0};  // work, home
    // Values of our own X-TIZGEN-<field> properties by field; applied last so they win over
    // anything the standard properties gave.
    QMap<QString, QString> xFields;
    for (int i = 0; i < v.properties.size(); ++i) {
        const VProperty& p = v.properties[i];
        const QString& n = p.name;
        const Name what = names[i];
        // A grouped property becomes an other value when its group is ours or carries a user
        // label; one of ours that is no such kind is kept verbatim; a foreign group without a
        // label falls through and is mapped as if ungrouped.
        if (!p.group.isEmpty()) {
            if (what == Name::AbLabel)
                continue;
            const QString label = labels.value(p.group.toLower());
            if ((ourGroup(p.group) || !label.isEmpty()) && otherFromProperty(d, p, label))
                continue;
            if (ourGroup(p.group)) {
                keepVerbatim(d, p);
                continue;
            }
        }
        if (what == Name::Version || what == Name::Prodid || what == Name::Kind ||
            what == Name::AbShowAs || what == Name::ServerKind) {
            continue;
        } else if (what == Name::Uid) {
            d.uid = p.value().trimmed();
        } else if (what == Name::Rev) {
            d.rev = data::normalRev(p.value());
        } else if (what == Name::N && !sawN) {
            sawN = true;
            const QStringList k = p.components;
            setFirst(c, QStringLiteral("Isim"), joinWords({k.value(1), k.value(2), k.value(0)}));
            setFirst(c, QStringLiteral("Hitap"), k.value(3));
        } else if (what == Name::Fn && !sawFn) {
            sawFn = true;
            // Held back until the end: FN fills Isim only when N gave no name, and it also decides
            // whether the card names a person.
            fullName = p.value().trimmed();
        } else if (what == Name::Org && org.isEmpty()) {
            org = joinWords({p.components.value(0)});
            setFirst(c, QStringLiteral("Firma"), org);
            const QString units = joinWords({p.components.mid(1).join(QStringLiteral(", "))});
            if (!units.isEmpty())
                d.others.push_back({QString::fromLatin1(data::kinds::department), QString(), units});
        } else if (what == Name::Title && !sawTitle) {
            sawTitle = true;
            setFirst(c, QStringLiteral("Kariyer"), p.value());
        } else if (what == Name::Role && !sawRole) {
            sawRole = true;
            setFirst(c, QStringLiteral("Meslek"), p.value());
        } else if (what == Name::Adr) {
            const QStringList k = p.components;
            // Any address not typed home is filed as a work address.
            const bool home = p.hasType("home");
            // The counter is bumped whatever happens, so a second address of a kind always becomes
            // an other value. The first goes into the fields only if its country is Turkish or
            // absent, its post code has at most five digits and PO box plus street fits the street
            // field.
            if (addresses[home]++ == 0 && turkishCountry(k.value(6)) && turkishPostCode(k.value(5)) &&
                fits(home ? QStringLiteral("EvAdres") : QStringLiteral("Adres"), joinWords({k.value(0), k.value(2)}))) {
                // vCard's parts are PO box, extended, street, locality, region, code and country;
                // PO box and street are joined into one street.
                Address a{joinWords({k.value(0), k.value(2)}), k.value(1), k.value(3), k.value(4), k.value(5)};
                a.into(c, home);
            } else {
                d.others.push_back({QString::fromLatin1(data::kinds::adr), QString(), structured(k, 7)});
            }
        } else if (what == Name::Tel) {
            // numbers are written the Turkish way, but for our own file's, which are as they were
            const QString number = own ? telValue(p) : turkishNumber(telValue(p));
            // Faxes fill Fax once and then become fax other values; home and other numbers go one
            // a line into their field, and a number that no longer fits keeps its cell or voice
            // kind as an other value.
            if (isFax(p))
                setOrOther(d, QStringLiteral("Fax"), number, data::kinds::fax);
            else if (p.hasType("home"))
                addLineOrOther(d, QStringLiteral("EvTelefon"), number, isMobile(p) ? data::kinds::cell : data::kinds::tel);
            else
                addLineOrOther(d, QStringLiteral("Telefon"), number, isMobile(p) ? data::kinds::cell : data::kinds::tel);
        } else if (what == Name::Email) {
            // The preferred address was filed before this pass; of the others, the first fills
            // EMail if it is still empty and the rest become other values.
            if (i != preferredMail)
                setOrOther(d, QStringLiteral("EMail"), p.value(), data::kinds::email);
        } else if (what == Name::Url) {
            const QString u = webAddress(p.value());
            if (c.value(QStringLiteral("Genel")).isEmpty())
                c[QStringLiteral("Genel")] = u;
            else
                d.others.push_back({QString::fromLatin1(data::kinds::url), QString(), p.value().trimmed()});
        } else if (what == Name::Bday) {
            // A full date fills DogumT once; a date without a year becomes a birthday other value
            // as --MMDD; a second full date or text neither can read is kept verbatim.
            const QString date = readDate(p.value());
            const QString yearless = yearlessDay(p.value());
            if (!date.isEmpty() && c.value(QStringLiteral("DogumT")).isEmpty())
                c[QStringLiteral("DogumT")] = date;
            else if (!yearless.isEmpty())
                d.others.push_back({QString::fromLatin1(data::kinds::birthday), QString(), yearless});
            else
                keepVerbatim(d, p);
        } else if (what == Name::Note && !sawNote) {
            sawNote = true;
            // the card's own line breaks are CR LF
            static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
            setFirst(c, QStringLiteral("Istihbarat"), QString(p.value()).replace(lineBreak, crlf));
        } else if (QString code; what == Name::Categories && c.value(QStringLiteral("MF")).isEmpty() &&
                                 !(code = categoryOfList(p.value())).isEmpty()) {
            setFirst(c, QStringLiteral("MF"), code);
        } else if (what == Name::Nickname) {
            d.others.push_back({QString::fromLatin1(data::kinds::nickname), QString(), p.value()});
        } else if (what == Name::Anniversary || what == Name::XAnniversary ||
                   what == Name::EvolutionAnniversary) {
            d.others.push_back({QString::fromLatin1(data::kinds::anniversary), QString(), p.value().trimmed()});
        } else if (n.startsWith(QLatin1String("X-TIZGEN-")) && !fieldOfXProperty(n).isEmpty()) {
            // The value's parts are joined with ';' again; if a field's property appears twice,
            // the later one wins.
            xFields.insert(fieldOfXProperty(n), p.components.join(QLatin1Char(';')));
        } else {
            keepVerbatim(d, p);
        }
    }
    // The card names a person when N gave a name, or FN gives one that is not just the firm's. A
    // card whose only name is FN "Yıldız Ltd" with ORG "Yıldız Ltd" names none.
    const bool personal = !c.value(QStringLiteral("Isim")).isEmpty() ||
                          (!fullName.isEmpty() && fullName != org);
    setFirst(c, QStringLiteral("Isim"), fullName);
    // Flagged institutions and cards with a firm but no personal name get KisiKurum "1"; Isim
    // falls back to the firm only when neither N nor FN gave one.
    if (institution || (!org.isEmpty() && !personal)) {
        c[QStringLiteral("KisiKurum")] = QStringLiteral("1");
        setFirst(c, QStringLiteral("Isim"), org);
    }
    if (common) {
        *common = c;
        nameFromEmail(*common);
    }
    // our own properties say what a field held where the standard ones cannot
    for (auto it = xFields.cbegin(); it != xFields.cend(); ++it) c[it.key()] = it.value();
    nameFromEmail(c);
    return d;
}

// Only the field values; other values, uid, rev and the group flag are dropped.
CardValues cardFromVCard(const VCard& v) {
    return cardDataFromVCard(v).values;
}

namespace {

// A Turkish mobile number: 05xx after the trunk or country prefix
bool mobileNumber(QStringView number) {
    // The fast path: in the written form the digit after the leading 0 is the operator's first
    // digit.
    if (writtenTurkish(number))
        return number[1] == QLatin1Char('5');
    // Strips 0090, a bare 90 in front of ten digits, and a trunk 0, then wants ten digits starting
    // with 5: "+90 532 123 45 67" gives 5321234567 and is mobile.
    QString d = digits(number.toString());
    if (d.startsWith(QLatin1String("0090")))
        d = d.mid(4);
    else if (d.startsWith(QLatin1String("90")) && d.size() == 12)
        d = d.mid(2);
    if (d.startsWith(QLatin1Char('0')))
        d = d.mid(1);
    return d.size() == 10 && d.startsWith(QLatin1Char('5'));
}

// The standard properties of a card's fields, without BEGIN, VERSION and END
QByteArray standardLines(const CardValues& card, bool v4) {
    auto t = [&](const char* type) {
        // 4.0 writes type values in lower case ("work"), 3.0 in upper case ("WORK").
        return QLatin1String(";TYPE=") + (v4 ? key(type).toLower() : key(type));
    };
    auto val = [&](const char* f) { return card.value(key(f)).trimmed(); };
    auto lines = [&](const char* f) {
        return textLines(val(f));
    };
    QByteArray out;
    auto put = [&](const QString& line) { appendFolded(out, line); };
    // "1" or "true" in any case mark an institution; any other value is a person.
    const bool institution = val("KisiKurum") == QLatin1String("1") ||
                             val("KisiKurum").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    const QString isim = val("Isim");
    const QString firma = val("Firma");
    if (institution) {
        // the card's name when it is a person's (the firm's contact), else none
        put(v4 ? QStringLiteral("KIND:org") : QStringLiteral("X-ABSHOWAS:COMPANY"));
        if (!isim.isEmpty() && isim != firma) {
            const auto nm = splitName(isim);
            // Only family, given and prefix parts are written; middle names stay in the given
            // part: Isim "Ali Veli Kaya", Hitap "Dr." gives "N:Kaya;Ali Veli;;Dr.;".
            put(QStringLiteral("N:%1;%2;;%3;").arg(escapeValue(nm.second), escapeValue(nm.first), escapeValue(val("Hitap"))));
        } else {
            put(QStringLiteral("N:;;;%1;").arg(escapeValue(val("Hitap"))));
        }
        // FN is the firm, or the card's name when there is no firm.
        put(QStringLiteral("FN:") + escapeValue(firma.isEmpty() ? isim : firma));
    } else {
        const auto nm = splitName(isim);
        // A person's card always gets N and FN, even empty; FN falls back to the firm when there
        // is no name.
        put(QStringLiteral("N:%1;%2;;%3;").arg(escapeValue(nm.second), escapeValue(nm.first), escapeValue(val("Hitap"))));
        put(QStringLiteral("FN:") + escapeValue(isim.isEmpty() ? firma : isim));
    }
    if (!firma.isEmpty())
        put(QStringLiteral("ORG:") + escapeValue(firma));
    if (!val("Kariyer").isEmpty())
        put(QStringLiteral("TITLE:") + escapeValue(val("Kariyer")));
    if (!val("Meslek").isEmpty())
        put(QStringLiteral("ROLE:") + escapeValue(val("Meslek")));
    auto adr = [&](bool home) {
        const QString p = home ? QStringLiteral("Ev") : QString();
        const QString street = card.value(p + QStringLiteral("Adres")).trimmed();
        const QString semt = card.value(home ? QStringLiteral("EvSemt") : QStringLiteral("Semt")).trimmed();
        const QString ilce = card.value(home ? QStringLiteral("EvIlce") : QStringLiteral("Ilce")).trimmed();
        const QString il = card.value(home ? QStringLiteral("EvIl") : QStringLiteral("Ili")).trimmed();
        // A post code of "0" is taken as none and not written.
        QString code = card.value(home ? QStringLiteral("EvPostaKodu") : QStringLiteral("PostaKodu")).trimmed();
        if (code == QLatin1String("0"))
            code.clear();
        if (street.isEmpty() && semt.isEmpty() && ilce.isEmpty() && il.isEmpty() && code.isEmpty())
            return;
        // with no county the province is the city, as the import reads it back
        const QString city = ilce.isEmpty() ? il : ilce;
        const QString region = ilce.isEmpty() ? QString() : il;
        // The seven parts: empty PO box, the district as extended address, street, city, region,
        // post code, no country. An empty country is what lets the reader put the address back
        // into the fields.
        put(QStringLiteral("ADR") + t(home ? "HOME" : "WORK") +
            QStringLiteral(":;%1;%2;%3;%4;%5;").arg(escapeValue(semt), escapeValue(street), escapeValue(city),
                                                    escapeValue(region), escapeValue(code)));
    };
    adr(false);
    adr(true);
    // mobile numbers go out as CELL, so that a phone files them as such
    auto tel = [&](const char* where, const QString& n) {
        // One TEL line for each line of the field, typed CELL or VOICE by mobileNumber.
        put(QStringLiteral("TEL") + t(where) + QLatin1Char(',') +
            QLatin1String(mobileNumber(n) ? (v4 ? "cell" : "CELL") : (v4 ? "voice" : "VOICE")) +
            QLatin1Char(':') + escapeValue(n));
    };
    // Work numbers are written before home numbers, which keeps the order of lines within each
    // field when read back.
    for (const QString& n : lines("Telefon")) tel("WORK", n);
    for (const QString& n : lines("EvTelefon")) tel("HOME", n);
    // The whole Fax field is written as one number.
    if (!val("Fax").isEmpty())
        put(QStringLiteral("TEL") + t("WORK") + QStringLiteral(",") + (v4 ? "fax" : "FAX") + QLatin1Char(':') + escapeValue(val("Fax")));
    // Marked preferred so that the reader files it in EMail before any other address.
    if (!val("EMail").isEmpty())
        put(QStringLiteral("EMAIL") + (v4 ? QStringLiteral(";PREF=1") : QStringLiteral(";TYPE=INTERNET,PREF")) +
            QLatin1Char(':') + escapeValue(val("EMail")));
    if (!val("Genel").isEmpty()) {
        QString u = val("Genel");
        if (!u.contains(QLatin1String("://")))
            u = QStringLiteral("http://") + u;
        put(QStringLiteral("URL:") + escapeValue(u));
    }
    // Only a date readDate can read goes out, as yyyy-MM-dd; anything else is not written here.
    const QString bday = readDate(val("DogumT"));
    if (!bday.isEmpty())
        put(QStringLiteral("BDAY:") + bday);
    if (!val("Istihbarat").isEmpty())
        put(QStringLiteral("NOTE:") + escapeValue(val("Istihbarat")));
    // Only a code with a word gets a CATEGORIES line; other codes come back through our own
    // property, since standardBack leaves MF empty for them.
    const QString word = categoryWord(val("MF"));
    if (!word.isEmpty())
        put(QStringLiteral("CATEGORIES:") + escapeValue(word));
    return out;
}

// A text as a property carries it back: line breaks as CR LF, letters composed, no blanks
// at its ends
QString carried(const QString& s) {
    // composed is applied first; a text with no line breaks is just trimmed.
    QString t = composed(s);
    if (!t.contains(QLatin1Char('\r')) && !t.contains(QLatin1Char('\n')))
        return t.trimmed();
    QString out;
    out.reserve(t.size() + 8);
    // CR LF, a lone CR and a lone LF all become CR LF: "a\nb\r\nc" gives "a\r\nb\r\nc".
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] == QLatin1Char('\r') || t[i] == QLatin1Char('\n')) {
            out += crlf;
            if (t[i] == QLatin1Char('\r') && i + 1 < t.size() && t[i + 1] == QLatin1Char('\n'))
                ++i;
        } else {
            out += t[i];
        }
    }
    return out.trimmed();
}

// The fields a file reader other than ours gets back from standardLines(card): worked out
// from the card by the rules cardDataFromVCard reads those lines with, without writing and
// reading them. A field whose value differs here goes out as our own property too.
// In ours, what our own reader gets: it takes the numbers of its own cards as they are written.
CardValues standardBack(const CardValues& card, CardValues* ours = nullptr) {
    auto val = [&](const char* f) { return card.value(key(f)).trimmed(); };
    CardValues b;
    auto set = [&](const char* f, const QString& v) {
        if (!v.isEmpty())
            b[key(f)] = v;
    };
    // The same test for an institution as in standardLines.
    const bool institution = val("KisiKurum") == QLatin1String("1") ||
                             val("KisiKurum").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    const QString isim = val("Isim"), firma = val("Firma");
    // N gives the name (its words), FN the full name, ORG the firm
    const QString fromN = carried(institution && (isim.isEmpty() || isim == firma) ? QString() : isim.simplified());
    // What FN holds, by the same choice standardLines makes.
    const QString full = carried(institution ? (firma.isEmpty() ? isim : firma) : (isim.isEmpty() ? firma : isim));
    const QString org = carried(firma);
    set("Firma", org);
    // The reader's person and institution test, applied to what N, FN and ORG would give.
    const bool personal = !fromN.isEmpty() || (!full.isEmpty() && full != org);
    set("Isim", fromN.isEmpty() ? full : fromN);
    if (institution || (!org.isEmpty() && !personal)) {
        b[QStringLiteral("KisiKurum")] = QStringLiteral("1");
        if (b.value(QStringLiteral("Isim")).isEmpty())
            set("Isim", org);
    }
    set("Hitap", carried(val("Hitap")));
    set("Kariyer", carried(val("Kariyer")));
    set("Meslek", carried(val("Meslek")));
    // The same two addresses standardLines writes, read by the rules cardDataFromVCard uses.
    for (const bool home : {false, true}) {
        auto part = [&](const char* work, const char* atHome) {
            return card.value(key(home ? atHome : work)).trimmed();
        };
        const QString street = part("Adres", "EvAdres"), semt = part("Semt", "EvSemt"),
                      ilce = part("Ilce", "EvIlce"), il = part("Ili", "EvIl");
        QString code = part("PostaKodu", "EvPostaKodu");
        // A "0" post code is not written, so it does not come back either.
        if (code == QLatin1String("0"))
            code.clear();
        // An address with no part at all writes no ADR line and gives back nothing.
        if (street.isEmpty() && semt.isEmpty() && ilce.isEmpty() && il.isEmpty() && code.isEmpty())
            continue;
        const QString s = carried(street);
        // The reader keeps such an address whole as an other value, so its fields come back empty
        // and go out as our own properties. The country needs no test: none is written.
        if (!turkishPostCode(carried(code)) || !fits(home ? QStringLiteral("EvAdres") : QStringLiteral("Adres"), s))
            continue;  // the whole address is an other value
        // County and province are put in the places the ADR line gives them, so Address::into
        // files them as the reader would.
        Address a{s, carried(semt), carried(ilce.isEmpty() ? il : ilce), carried(ilce.isEmpty() ? QString() : il),
                  carried(code), QString()};
        a.into(b, home);
    }
    // numbers: one a line while the field holds them, written the Turkish way
    auto number = [](const QString& line) {
        QString n = carried(line);
        if (n.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
            n = n.mid(4);
        return turkishNumber(n).trimmed();
    };
    // How our own reader gets one back: as written, as it treats the numbers of its own cards.
    auto asWritten = [](const QString& line) {
        QString n = carried(line);
        if (n.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
            n = n.mid(4);
        return n.trimmed();
    };
    QVector<std::pair<const char*, QString>> ownNumbers;
    // The first round fills the foreign reader's result; the second, only when ours is wanted,
    // collects our reader's numbers for the copy made below.
    for (const bool own : {false, true}) {
        if (own && !ours)
            break;
        const auto read = [&](const QString& line) { return own ? asWritten(line) : number(line); };
        for (const char* f : {"Telefon", "EvTelefon"}) {
            QString all;
            // A line that would overflow the field is left out, since the reader makes it an other
            // value, but a later shorter one may still fit. With a field of 30, two 14-character
            // numbers make 30 and fit; a third would make 46 and is left out.
            for (const QString& line : textLines(val(f))) {
                const QString n = read(line);
                if (n.isEmpty())
                    continue;
                const QString joined = all.isEmpty() ? n : all + crlf + n;
                if (fits(key(f), joined))
                    all = joined;
            }
            if (own)
                ownNumbers.push_back({f, all});
            else
                set(f, all);
        }
        // The fax is read as one number, as it is written.
        if (own)
            ownNumbers.push_back({"Fax", read(val("Fax"))});
        else
            set("Fax", read(val("Fax")));
    }
    set("EMail", carried(val("EMail")));
    const QString web = val("Genel");
    if (!web.isEmpty())
        set("Genel", webAddress(carried(web.contains(QLatin1String("://")) ? web : QStringLiteral("http://") + web)));
    set("DogumT", readDate(val("DogumT")));
    set("Istihbarat", carried(val("Istihbarat")));
    // a code with a word comes back by its word
    if (!categoryWord(val("MF")).isEmpty())
        set("MF", val("MF"));
    // The reader fills the name from the e-mail as its last step, so this prediction must too.
    nameFromEmail(b);
    // Our reader's result differs only in the numbers; an empty list of numbers removes the field,
    // as none would come back.
    if (ours) {
        *ours = b;
        for (const auto& n : ownNumbers) {
            if (n.second.isEmpty())
                ours->remove(QString::fromLatin1(n.first));
            else
                ours->insert(QString::fromLatin1(n.first), n.second);
        }
    }
    return b;
}

// The value as its field stores it, for telling whether a field comes back as it went out
QVariant stored(const data::FieldDef& f, const QString& text) {
    // An empty text stores as nothing, an invalid QVariant.
    if (text.isEmpty())
        return QVariant();
    try {
        // A text the field's type cannot take stays a plain text, so that two such values can
        // still be compared.
        return data::coerce(f, text);
    } catch (const data::Error&) {
        return QVariant(text);
    }
}

// The fields of the card as their values are compared: each with its default as stored
struct ComparedField {
    const data::FieldDef* def;
    // The field's default value as the field would store it, for spotting values that need not be
    // written.
    QVariant defaultStored;  ///< invalid for none
    QByteArray start;        ///< its X-TIZGEN property's line up to the value: "X-TIZGEN-KOD:"
    QString defaultText;     ///< a text that is stored as the default ("0"), empty for none
};

// One entry per field of the contact table, in table order; plainVcardFromCard expects its values
// vector in this same order.
const std::vector<ComparedField>& comparedFields() {
    static const std::vector<ComparedField> fields = [] {
        std::vector<ComparedField> out;
        for (const data::FieldDef& f : data::mustfirmadata().fields) {
            QVariant d;
            if (f.defaultValue.isValid()) {
                try {
                    // A default the field's type cannot take leaves defaultStored invalid, and
                    // ownProperty then has no default to skip.
                    d = data::coerce(f, f.defaultValue);
                } catch (const data::Error&) {
                }
            }
            out.push_back({&f, d, (xPropertyOf(f.name) + QLatin1Char(':')).toUtf8(), QString()});
        }
        // the texts the defaults are usually exported as, for telling them without a conversion
        for (ComparedField& cf : out) {
            if (!cf.defaultStored.isValid())
                continue;
            // a yes or no goes out as 1 or 0
            for (const QString& t : {QStringLiteral("0"), QStringLiteral("1"), cf.defaultStored.toString()})
                if (!t.isEmpty() && stored(*cf.def, t) == cf.defaultStored) {
                    cf.defaultText = t;
                    break;
                }
        }
        return out;
    }();
    return fields;
}

// The places in comparedFields() in the order of the fields' names
const std::vector<int>& comparedByName() {
    // Positions sorted by QString's operator<, the order vcardFromCard's merge walk compares the
    // card's keys in.
    static const std::vector<int> order = [] {
        std::vector<int> o(comparedFields().size());
        for (size_t i = 0; i < o.size(); ++i) o[i] = int(i);
        std::sort(o.begin(), o.end(), [](int a, int b) {
            return comparedFields()[size_t(a)].def->name < comparedFields()[size_t(b)].def->name;
        });
        return o;
    }();
    return order;
}

// Writes a field as our own property unless the standard properties give it back (back is
// what they give); tells whether it did
bool ownProperty(QByteArray& out, const ComparedField& cf, const QString& mine, const QString& back) {
    // Equal texts come back as they went: nothing to write.
    if (mine == back)
        return false;
    // a value the empty field would get anyway need not be written
    if (back.isEmpty() && mine == cf.defaultText)
        return false;
    // Compared as stored: if the field's type stores both texts as the same value, the field comes
    // back the same and no property is needed.
    const QVariant a = stored(*cf.def, mine);
    if (a == stored(*cf.def, back))
        return false;
    // a value the empty field would get anyway need not be written
    if (back.isEmpty() && cf.defaultStored.isValid() && a == cf.defaultStored)
        return false;
    // The line runs from cf.start ("X-TIZGEN-...:") through the escaped value; endLine closes the
    // line begun at from.
    const qsizetype from = out.size();
    out += cf.start;
    appendEscaped(out, mine);
    endLine(out, from);
    return true;
}

// UID is written as it is, unescaped; REV is normalised by data::normalRev first.
void identityLines(QByteArray& out, const QString& uid, const QString& revText, bool v4) {
    if (!uid.isEmpty()) {
        const qsizetype from = out.size();
        out += "UID:";
        appendUtf8(out, uid);
        endLine(out, from);
    }
    if (!revText.isEmpty()) {
        const QString rev = data::normalRev(revText);
        const qsizetype from = out.size();
        out += "REV:";
        // 4.0 writes a time stamp in the basic form
        if (v4)
            appendUtf8(out, QString(rev).remove(QLatin1Char('-')).remove(QLatin1Char(':')));
        else
            appendUtf8(out, rev);
        endLine(out, from);
    }
}

// The two headers have the same length, which plainVcardFromCard relies on when it copies either
// with strlen(kBegin3). The PRODID is what cardDataFromVCard looks for to know a card as its own.
const char* const kBegin3 = "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Tizgen//Tizgen//TR\r\n";
const char* const kBegin4 = "BEGIN:VCARD\r\nVERSION:4.0\r\nPRODID:-//Tizgen//Tizgen//TR\r\n";

}  // namespace

QByteArray vcardFromCard(const CardData& cd, int version) {
    // The same card written without reporting what was written.
    return vcardFromCard(cd, version, nullptr);
}

QByteArray vcardFromCard(const CardData& cd, int version, VCardWritten* written) {
    // Any version other than 4 is written as 3.0.
    const bool v4 = version == 4;
    CardValues card = cd.values;
    // a value longer than its field goes out whole in the field's place
    data::OtherValues others;
    // A field-kind other value whose label names a table field, and whose text starts with that
    // field's current non-empty value, is the field's full text; it replaces the field so the
    // whole value goes out. Other field-kind values stay other values.
    for (const data::OtherValue& o : cd.others) {
        if (o.kind == QLatin1String(data::kinds::field) && data::mustfirmadata().field(o.label) &&
            !card.value(o.label).isEmpty() && o.value.startsWith(card.value(o.label).trimmed()))
            card[o.label] = o.value;
        else
            others.push_back(o);
    }
    QByteArray out;
    out.reserve(2048);
    out += v4 ? kBegin4 : kBegin3;
    const QByteArray standard = standardLines(card, v4);
    out += standard;
    // every field the standard properties do not give back goes out as our own property
    const CardValues again = standardBack(card, written ? &written->standard : nullptr);
    // the card's values by field, found in one walk through both in name order
    const std::vector<ComparedField>& compared = comparedFields();
    // Each table field's value in the card, or null when absent; one merge of two name-sorted
    // sequences finds them all.
    std::vector<const QString*> valueOf(compared.size(), nullptr);
    {
        const std::vector<int>& byName = comparedByName();
        size_t k = 0;
        for (auto at = card.cbegin(); at != card.cend() && k < byName.size();) {
            const QString& name = compared[size_t(byName[k])].def->name;
            // Card keys not in the table are passed over, and so are table fields the card lacks.
            if (at.key() < name) {
                ++at;
            } else if (name < at.key()) {
                ++k;
            } else {
                valueOf[size_t(byName[k++])] = &at.value();
                ++at;
            }
        }
    }
    // Every non-empty field that the standard lines do not give back goes out as our own property
    // and is listed in written->exact.
    for (size_t i = 0; i < compared.size(); ++i) {
        const ComparedField& cf = compared[i];
        const data::FieldDef& f = *cf.def;
        if (!valueOf[i] || valueOf[i]->isEmpty())
            continue;
        if (ownProperty(out, cf, *valueOf[i], again.value(f.name)) && written)
            written->exact << f.name;
    }
    identityLines(out, cd.uid, cd.rev, v4);
    // Each other value gets its own group, tizgen1., tizgen2., ..., so its label can go with it in
    // an X-ABLABEL of that group and the reader can tell it as ours.
    int group = 0;
    for (const data::OtherValue& o : others) {
        const QString& k = o.kind;
        // A line kept verbatim goes back as it came, without a group or label.
        if (k == QLatin1String(data::kinds::vcard)) {
            appendFolded(out, o.value);
            continue;
        }
        const QString g = QStringLiteral("tizgen%1.").arg(++group);
        QString line;
        if (k == QLatin1String(data::kinds::tel) || k == QLatin1String(data::kinds::cell) ||
            k == QLatin1String(data::kinds::fax)) {
            const char* type = k == QLatin1String(data::kinds::cell) ? "CELL"
                             : k == QLatin1String(data::kinds::fax)  ? "FAX"
                                                                     : "VOICE";
            line = QStringLiteral("TEL;TYPE=") + (v4 ? QString::fromLatin1(type).toLower() : QString::fromLatin1(type)) +
                   QLatin1Char(':') + escapeValue(o.value);
        } else if (k == QLatin1String(data::kinds::email)) {
            line = (v4 ? QStringLiteral("EMAIL:") : QStringLiteral("EMAIL;TYPE=INTERNET:")) + escapeValue(o.value);
        } else if (k == QLatin1String(data::kinds::url)) {
            line = QStringLiteral("URL:") + escapeValue(o.value);
        } else if (k == QLatin1String(data::kinds::adr)) {
            // kept as the seven escaped parts of an address
            QString v = o.value;
            // Counts the unescaped ';' separators and pads to six, so the ADR has seven parts:
            // "a;b;c" has two and gains four.
            const int parts = v.count(QLatin1Char(';')) - v.count(QStringLiteral("\\;"));
            for (int i = parts; i < 6; ++i) v += QLatin1Char(';');
            line = QStringLiteral("ADR:") + v;
        } else if (k == QLatin1String(data::kinds::nickname)) {
            line = QStringLiteral("NICKNAME:") + escapeValue(o.value);
        } else if (k == QLatin1String(data::kinds::department)) {
            // An empty organisation name followed by the units, which otherFromProperty reads back
            // from the parts after the first.
            line = QStringLiteral("ORG:;") + escapeValue(o.value);
        } else if (k == QLatin1String(data::kinds::anniversary)) {
            // 4.0 has ANNIVERSARY; 3.0 gets X-ANNIVERSARY. Both are read back as anniversary other
            // values.
            line = (v4 ? QStringLiteral("ANNIVERSARY:") : QStringLiteral("X-ANNIVERSARY:")) + escapeValue(o.value);
        } else if (k == QLatin1String(data::kinds::birthday)) {
            // Our own name rather than BDAY, since in our group the reader turns it back into a
            // birthday other value, and a yearless one stays out of DogumT.
            line = QStringLiteral("X-TIZGEN-BDAY:") + escapeValue(o.value);
        } else if (k == QLatin1String(data::kinds::field)) {
            // The field's name travels as the label, through the X-ABLABEL written below.
            line = QStringLiteral("X-TIZGEN-FIELD:") + escapeValue(o.value);
        } else {
            line = QStringLiteral("X-TIZGEN-OTHER:") + escapeValue(o.value);
        }
        appendFolded(out, g + line);
        if (!o.label.isEmpty())
            appendFolded(out, g + QStringLiteral("X-ABLABEL:") + escapeValue(o.label));
    }
    out += "END:VCARD\r\n";
    return out;
}

QByteArray vcardFromCard(const CardValues& card, int version) {
    CardData d;
    d.values = card;
    // A card of plain values is written with no other values, uid or rev.
    return vcardFromCard(d, version);
}

namespace {

// A text the standard properties carry back as it is: no control characters, no blanks at its
// ends or two together, no letter that composing could change; with lines, CR LF between them
// (a note comes back with its line breaks so)
bool plainText(QStringView s, bool lines = false) {
    const QChar* p = s.constData();
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i].unicode();
        // With lines, a CR LF counts only with text before it and at least one character after it,
        // so the text neither starts nor ends with a break.
        if (lines && u == '\r' && i > 0 && i + 2 < n && p[i + 1].unicode() == '\n') {
            ++i;
            continue;
        }
        // Controls and everything from U+0300 up are refused; Turkish letters lie below U+0300 and
        // pass.
        if (u < 0x20 || u >= 0x300)
            return false;
        if (u == ' ') {
            // Blanks at either end or two together are refused, since N's words and trimming would
            // change them.
            if (i == 0 || i + 1 == n || p[i + 1].unicode() == ' ')
                return false;
        } else if (u >= 0x7F && (u <= 0xA0 || p[i].isSpace())) {
            return false;
        }
    }
    return true;
}

bool plainNumber(QStringView s) {
    // most numbers are already written so (every card that goes out asks)
    return writtenTurkish(s) || (plainText(s) && !s.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive) &&
                                 turkishNumber(s.toString()) == s);
}

// The places in the contact table of the fields the standard properties carry
struct StandardFields {
    // Positions of these fields in the contact table, and so in the values vector
    // plainVcardFromCard gets.
    int isim, hitap, firma, kariyer, meslek, kisiKurum, telefon, evTelefon, fax, email, genel, dogumT,
        istihbarat, mf;
    int adres[2], semt[2], ilce[2], il[2], postaKodu[2];  // work, home
    std::vector<bool> carried;                            // by place: given back by them
};

const StandardFields& standardFields() {
    static const StandardFields f = [] {
        const data::TableDef& t = data::mustfirmadata();
        StandardFields s;
        s.carried.assign(size_t(t.fields.size()), false);
        // Looks up a field's position and marks it as one the standard lines give back.
        auto at = [&](const char* name) {
            const int i = t.fieldIndex(QString::fromLatin1(name));
            Q_ASSERT(i >= 0);
            s.carried[size_t(i)] = true;
            return i;
        };
        s.isim = at("Isim");
        s.hitap = at("Hitap");
        s.firma = at("Firma");
        s.kariyer = at("Kariyer");
        s.meslek = at("Meslek");
        s.telefon = at("Telefon");
        s.evTelefon = at("EvTelefon");
        s.fax = at("Fax");
        s.email = at("EMail");
        s.genel = at("Genel");
        s.dogumT = at("DogumT");
        s.istihbarat = at("Istihbarat");
        s.mf = at("MF");
        s.adres[0] = at("Adres");
        s.semt[0] = at("Semt");
        s.ilce[0] = at("Ilce");
        s.il[0] = at("Ili");
        s.postaKodu[0] = at("PostaKodu");
        s.adres[1] = at("EvAdres");
        s.semt[1] = at("EvSemt");
        s.ilce[1] = at("EvIlce");
        s.il[1] = at("EvIl");
        s.postaKodu[1] = at("EvPostaKodu");
        // given back only for an institution, which is never plain
        s.kisiKurum = t.fieldIndex(QStringLiteral("KisiKurum"));
        return s;
    }();
    return f;
}

}  // namespace

// Appends the card to into and returns true only when every field the standard lines carry comes
// back exactly as it is; otherwise it returns false with into untouched, and the general
// vcardFromCard must be used.
bool plainVcardFromCard(const std::vector<QString>& v, const QString& uid, const QString& rev, int version,
                        QByteArray& into, VCardWritten* written) {
    const StandardFields& sf = standardFields();
    const std::vector<ComparedField>& compared = comparedFields();
    // v must hold one value per table field, in comparedFields order.
    if (v.size() != compared.size())
        return false;
    // a person's card: an institution's name and firm go out in other ways
    const QString kurum = v[size_t(sf.kisiKurum)].trimmed();
    if (kurum == QLatin1String("1") || kurum.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return false;
    const QString& isim = v[size_t(sf.isim)];
    // A card without a name gets its FN from the firm or its name from the e-mail on reading, so
    // it is not plain.
    if (isim.isEmpty())
        return false;
    // Plain texts make carried() a no-op and give splitName the same words, so these fields come
    // back unchanged.
    for (const int i : {sf.isim, sf.hitap, sf.firma, sf.kariyer, sf.meslek, sf.email, sf.genel, sf.dogumT,
                        sf.mf})
        if (!plainText(v[size_t(i)]))
            return false;
    if (!plainText(v[size_t(sf.istihbarat)], true))
        return false;
    const QString& web = v[size_t(sf.genel)];
    if (web.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        return false;
    const QString& day = v[size_t(sf.dogumT)];
    const QString bday = readDate(day);
    // The birthday must already be a readable date in yyyy-MM-dd form, or empty, for readDate to
    // give it back unchanged.
    if (bday != day)
        return false;
    const QString& mf = v[size_t(sf.mf)];
    const QString word = categoryWord(mf);
    // A code with no word writes no CATEGORIES and would not come back.
    if (!mf.isEmpty() && word.isEmpty())
        return false;
    const QString& fax = v[size_t(sf.fax)];
    if (!fax.isEmpty() && !plainNumber(fax))
        return false;
    // the numbers of the phone fields, one a line
    QList<QStringView> phones[2];
    for (int home = 0; home < 2; ++home) {
        const QString& all = v[size_t(home ? sf.evTelefon : sf.telefon)];
        if (all.isEmpty())
            continue;
        // Numbers are one a line with CR LF between them; an empty line would be dropped on
        // reading, so it makes the card not plain.
        phones[home] = QStringView(all).split(crlf);
        for (const QStringView n : phones[home])
            if (n.isEmpty() || !plainNumber(n))
                return false;
        // A field that does not hold all its numbers would lose some to the other values on
        // reading.
        if (!fitsField(*compared[size_t(home ? sf.evTelefon : sf.telefon)].def, all))
            return false;
    }
    // the addresses, each as the card has it when it comes back whole
    for (int home = 0; home < 2; ++home) {
        const QString& street = v[size_t(sf.adres[home])];
        const QString& ilce = v[size_t(sf.ilce[home])];
        const QString& il = v[size_t(sf.il[home])];
        const QString& code = v[size_t(sf.postaKodu[home])];
        for (const QString* part : {&street, &v[size_t(sf.semt[home])], &ilce, &il, &code})
            if (!plainText(*part))
                return false;
        // A county without a province would be written as the city and read back as the province:
        // Ilce "Kadıköy" with no Il comes back as Ili "Kadıköy".
        if (!ilce.isEmpty() && il.isEmpty())
            return false;
        // A "0" code is not written; more than five digits, or a street too long for its field,
        // would make the reader keep the address whole as an other value.
        if (code == QLatin1String("0") || code.size() > 5 || !fitsField(*compared[size_t(sf.adres[home])].def, street))
            return false;
        for (QChar c : code)
            if (!c.isDigit())
                return false;
    }

    // every check is done: nothing is written before here. Each line goes straight into out as
    // UTF-8 and is folded there
    const bool v4 = version == 4;
    QByteArray& out = into;
    // Where the current line starts, for endLine.
    qsizetype from = 0;
    // the names and marks are copied in by hand: QByteArray's append costs more than the copy
    auto raw = [&](const char* text, size_t n) {
        // Grows the array by n bytes and copies the text in after what is there.
        const qsizetype at = out.size();
        out.resize(at + qsizetype(n));
        std::memcpy(out.data() + at, text, n);
    };
    auto mark = [&](char c) {
        out.resize(out.size() + 1);
        out.data()[out.size() - 1] = c;
    };
    // Both headers have the same length, so kBegin3's length serves for either.
    raw(v4 ? kBegin4 : kBegin3, std::strlen(kBegin3));
    auto start = [&](const char* name) {
        from = out.size();
        raw(name, std::strlen(name));
    };
    auto esc = [&](QStringView t) { appendEscaped(out, t); };
    auto end = [&] { endLine(out, from); };
    // a plain name's words are split by single blanks: its last word is the surname
    const qsizetype lastBlank = isim.lastIndexOf(QLatin1Char(' '));
    start("N:");
    if (lastBlank >= 0)
        esc(QStringView(isim).sliced(lastBlank + 1));
    mark(';');
    esc(lastBlank >= 0 ? QStringView(isim).first(lastBlank) : QStringView(isim));
    raw(";;", 2);
    esc(v[size_t(sf.hitap)]);
    mark(';');
    end();
    start("FN:");
    esc(isim);
    end();
    // Writes one line for a non-empty field, its value escaped; an empty field writes nothing.
    auto put = [&](const char* name, int field) {
        const QString& t = v[size_t(field)];
        if (t.isEmpty())
            return;
        start(name);
        esc(t);
        end();
    };
    put("ORG:", sf.firma);
    put("TITLE:", sf.kariyer);
    put("ROLE:", sf.meslek);
    for (int home = 0; home < 2; ++home) {
        const QString& street = v[size_t(sf.adres[home])];
        const QString& semt = v[size_t(sf.semt[home])];
        const QString& ilce = v[size_t(sf.ilce[home])];
        const QString& il = v[size_t(sf.il[home])];
        const QString& code = v[size_t(sf.postaKodu[home])];
        if (street.isEmpty() && semt.isEmpty() && ilce.isEmpty() && il.isEmpty() && code.isEmpty())
            continue;
        // with no county the province is the city, as the import reads it back
        start(home ? (v4 ? "ADR;TYPE=home:;" : "ADR;TYPE=HOME:;") : (v4 ? "ADR;TYPE=work:;" : "ADR;TYPE=WORK:;"));
        // Extended address, street, city, region and post code, each followed by ';'; with the
        // prefix's empty PO box that is the seven parts standardLines writes. With no county the
        // province moves to the city's place and the region stays empty.
        for (const QString* part : {&semt, &street, ilce.isEmpty() ? &il : &ilce, ilce.isEmpty() ? &ilce : &il, &code}) {
            esc(*part);
            mark(';');
        }
        end();
    }
    for (int home = 0; home < 2; ++home)
        for (const QStringView n : phones[home]) {
            start(home ? (v4 ? "TEL;TYPE=home," : "TEL;TYPE=HOME,") : (v4 ? "TEL;TYPE=work," : "TEL;TYPE=WORK,"));
            // "cell:" and "CELL:" are five bytes, "voice:" and "VOICE:" six.
            if (mobileNumber(n))
                raw(v4 ? "cell:" : "CELL:", 5);
            else
                raw(v4 ? "voice:" : "VOICE:", 6);
            esc(n);
            end();
        }
    // The fax goes out as one number, typed work and fax.
    put(v4 ? "TEL;TYPE=work,fax:" : "TEL;TYPE=WORK,FAX:", sf.fax);
    put(v4 ? "EMAIL;PREF=1:" : "EMAIL;TYPE=INTERNET,PREF:", sf.email);
    if (!web.isEmpty()) {
        start("URL:");
        if (!web.contains(QLatin1String("://")))
            raw("http://", 7);
        esc(web);
        end();
    }
    if (!bday.isEmpty()) {
        start("BDAY:");
        // readDate's result is digits and dashes only, so no escaping is needed.
        out += bday.toUtf8();
        end();
    }
    put("NOTE:", sf.istihbarat);
    if (!word.isEmpty()) {
        start("CATEGORIES:");
        esc(word);
        end();
    }
    // every field the standard properties carry comes back as it is; the rest are our own
    if (written) {
        written->standard.clear();
        written->exact.clear();
    }
    for (size_t i = 0; i < compared.size(); ++i) {
        if (v[i].isEmpty())
            continue;
        // A carried field comes back as it is, so our reader's result is just its value; every
        // other non-empty field is compared with nothing coming back.
        if (sf.carried[i]) {
            if (written)
                written->standard.insert(compared[i].def->name, v[i]);
        } else if (ownProperty(out, compared[i], v[i], QString()) && written) {
            written->exact << compared[i].def->name;
        }
    }
    identityLines(out, uid, rev, v4);
    out += "END:VCARD\r\n";
    return true;
}

namespace {
// The header of an other value's column: its number, then the part's name.
const QString kOther = QString::fromUtf8("Diğer %1 %2");
}

// Three columns for each of n other values, numbered from 1: type, label, value.
QStringList otherValueHeaders(int n) {
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out << kOther.arg(i).arg(QString::fromUtf8("Tür")) << kOther.arg(i).arg(QStringLiteral("Etiket"))
            << kOther.arg(i).arg(QString::fromUtf8("Değer"));
    return out;
}

// 1 for a uid column, 2 for rev, 10 × n plus 0, 1 or 2 for other value n's type, label or value,
// and 0 for any other header. "Diğer 3 Değer" folds to "diger3deger" and gives 32.
int extraColumnOf(const QString& header) {
    const QString k = fieldNameKey(header);
    if (k == QLatin1String("uid"))
        return 1;
    if (k == QLatin1String("rev"))
        return 2;
    static const QRegularExpression other(QStringLiteral("^diger(\\d+)(tur|etiket|deger)$"));
    const auto m = other.match(k);
    if (!m.hasMatch())
        return 0;
    const int n = m.captured(1).toInt();
    // A number outside 1 to 100000 gives no column, which keeps 10 × n well inside an int.
    if (n < 1 || n > 100000)
        return 0;
    const QString part = m.captured(2);
    return 10 * n + (part == QLatin1String("tur") ? 0 : part == QLatin1String("etiket") ? 1 : 2);
}

// ---- CSV headers ----

namespace {

struct HeaderName {
    const char* name;  ///< folded (Turkish lower case)
    int role;          ///< CsvHeaderMap::Role as int
    const char* field; ///< field, or address part
    bool home;
};

}  // namespace

// Each column is classified once and in header order, so columns_ lines up with the cells of every
// row cardData reads.
CsvHeaderMap::CsvHeaderMap(const QStringList& header, const QStringList& ownFields) : header_(header) {
    // The headers of the common exports: the web-mail kind ("Given Name", "Phone 1 - Value")
    // and the desktop-mail kind ("First Name", "Business Phone"), in English and Turkish.
    static const HeaderName names[] = {
        {"name", int(Role::Name), "", false}, {"full name", int(Role::Name), "", false},
        {"display name", int(Role::Name), "", false}, {"ad soyad", int(Role::Name), "", false},
        {"adı soyadı", int(Role::Name), "", false}, {"görünen ad", int(Role::Name), "", false},
        {"given name", int(Role::Given), "", false}, {"first name", int(Role::Given), "", false},
        {"ad", int(Role::Given), "", false}, {"adı", int(Role::Given), "", false},
        {"additional name", int(Role::Middle), "", false}, {"middle name", int(Role::Middle), "", false},
        {"ikinci ad", int(Role::Middle), "", false},
        {"family name", int(Role::Family), "", false}, {"last name", int(Role::Family), "", false},
        {"soyadı", int(Role::Family), "", false}, {"soyad", int(Role::Family), "", false},
        {"name prefix", int(Role::Prefix), "", false}, {"title", int(Role::Prefix), "", false},
        {"unvan", int(Role::Prefix), "", false}, {"ad öneki", int(Role::Prefix), "", false},
        {"organization 1 - name", int(Role::OrgName), "", false}, {"organization name", int(Role::OrgName), "", false},
        {"company", int(Role::OrgName), "", false}, {"şirket", int(Role::OrgName), "", false},
        {"kuruluş 1 - adı", int(Role::OrgName), "", false}, {"kuruluş adı", int(Role::OrgName), "", false},
        {"organization 1 - title", int(Role::OrgTitle), "", false}, {"organization title", int(Role::OrgTitle), "", false},
        {"job title", int(Role::OrgTitle), "", false}, {"iş unvanı", int(Role::OrgTitle), "", false},
        {"kuruluş 1 - unvanı", int(Role::OrgTitle), "", false},
        {"business phone", int(Role::Field), "Telefon", false}, {"business phone 2", int(Role::Field), "Telefon", false},
        {"company main phone", int(Role::Field), "Telefon", false}, {"mobile phone", int(Role::Field), "Telefon", false},
        {"primary phone", int(Role::Field), "Telefon", false}, {"other phone", int(Role::Field), "Telefon", false},
        {"car phone", int(Role::Field), "Telefon", false},
        {"iş telefonu", int(Role::Field), "Telefon", false}, {"iş telefonu 2", int(Role::Field), "Telefon", false},
        {"cep telefonu", int(Role::Field), "Telefon", false}, {"birincil telefon", int(Role::Field), "Telefon", false},
        {"home phone", int(Role::Field), "EvTelefon", true}, {"home phone 2", int(Role::Field), "EvTelefon", true},
        {"ev telefonu", int(Role::Field), "EvTelefon", true}, {"ev telefonu 2", int(Role::Field), "EvTelefon", true},
        {"business fax", int(Role::Field), "Fax", false}, {"home fax", int(Role::Field), "Fax", false},
        {"other fax", int(Role::Field), "Fax", false}, {"iş faksı", int(Role::Field), "Fax", false},
        {"ev faksı", int(Role::Field), "Fax", false},
        {"e-mail address", int(Role::EmailValue), "", false}, {"e-mail", int(Role::EmailValue), "", false},
        {"email", int(Role::EmailValue), "", false}, {"e-mail 2 address", int(Role::EmailValue), "", false},
        {"e-posta", int(Role::EmailValue), "", false}, {"e-posta adresi", int(Role::EmailValue), "", false},
        {"web page", int(Role::WebValue), "", false}, {"web sayfası", int(Role::WebValue), "", false},
        {"birthday", int(Role::Field), "DogumT", false}, {"doğum günü", int(Role::Field), "DogumT", false},
        {"doğum tarihi", int(Role::Field), "DogumT", false},
        {"notes", int(Role::Field), "Istihbarat", false}, {"notlar", int(Role::Field), "Istihbarat", false},
        {"categories", int(Role::Categories), "", false}, {"group membership", int(Role::Categories), "", false},
        {"kategoriler", int(Role::Categories), "", false}, {"grup üyeliği", int(Role::Categories), "", false},
        {"business street", int(Role::AddressPart), "street", false}, {"business street 2", int(Role::AddressPart), "street", false},
        {"business city", int(Role::AddressPart), "city", false}, {"business state", int(Role::AddressPart), "region", false},
        {"business postal code", int(Role::AddressPart), "code", false},
        {"home street", int(Role::AddressPart), "street", true}, {"home street 2", int(Role::AddressPart), "street", true},
        {"home city", int(Role::AddressPart), "city", true}, {"home state", int(Role::AddressPart), "region", true},
        {"home postal code", int(Role::AddressPart), "code", true},
        {"iş adresi cadde", int(Role::AddressPart), "street", false}, {"iş adresi şehir", int(Role::AddressPart), "city", false},
        {"iş adresi il", int(Role::AddressPart), "region", false}, {"iş adresi posta kodu", int(Role::AddressPart), "code", false},
        {"ev adresi cadde", int(Role::AddressPart), "street", true}, {"ev adresi şehir", int(Role::AddressPart), "city", true},
        {"ev adresi il", int(Role::AddressPart), "region", true}, {"ev adresi posta kodu", int(Role::AddressPart), "code", true},
        // the desktop-mail kind in full ("Primary Email", "Work Phone", "Mobile Number", ...)
        {"primary email", int(Role::EmailValue), "", false}, {"secondary email", int(Role::EmailValue), "", false},
        {"e-mail 3 address", int(Role::EmailValue), "", false},
        {"work phone", int(Role::Field), "Telefon", false}, {"mobile number", int(Role::Field), "Telefon", false},
        {"pager number", int(Role::Other), "TEL", false}, {"fax number", int(Role::Field), "Fax", false},
        {"organization", int(Role::OrgName), "", false}, {"department", int(Role::Other), "DEPARTMENT", false},
        {"nickname", int(Role::Other), "NICKNAME", false}, {"screen name", int(Role::Other), "CUSTOM", false},
        {"web page 1", int(Role::WebValue), "", false}, {"web page 2", int(Role::WebValue), "", false},
        {"birth year", int(Role::BirthPart), "y", false}, {"birth month", int(Role::BirthPart), "m", false},
        {"birth day", int(Role::BirthPart), "d", false}, {"anniversary", int(Role::Other), "ANNIVERSARY", false},
        {"work address", int(Role::AddressPart), "street", false}, {"work address 2", int(Role::AddressPart), "street", false},
        {"work city", int(Role::AddressPart), "city", false}, {"work state", int(Role::AddressPart), "region", false},
        {"work zipcode", int(Role::AddressPart), "code", false}, {"work country", int(Role::AddressPart), "country", false},
        {"home address", int(Role::AddressPart), "street", true}, {"home address 2", int(Role::AddressPart), "street", true},
        {"home zipcode", int(Role::AddressPart), "code", true}, {"home country", int(Role::AddressPart), "country", true},
        {"business country/region", int(Role::AddressPart), "country", false},
        {"home country/region", int(Role::AddressPart), "country", true},
        {"custom 1", int(Role::Other), "CUSTOM", false}, {"custom 2", int(Role::Other), "CUSTOM", false},
        {"custom 3", int(Role::Other), "CUSTOM", false}, {"custom 4", int(Role::Other), "CUSTOM", false},
        // the Outlook kind's people and professions
        {"spouse", int(Role::Field), "Esi", false}, {"children", int(Role::Field), "Cocuklari", false},
        {"profession", int(Role::Field), "Meslek", false}, {"referred by", int(Role::Field), "Tanitan", false},
        {"nick name", int(Role::Other), "NICKNAME", false},
        // Turkish words as spreadsheets have them
        {"il", int(Role::AddressPart), "city", false}, {"ilçe", int(Role::AddressPart), "ext", false},
        {"cep", int(Role::Field), "Telefon", false}, {"cep tel", int(Role::Field), "Telefon", false},
        {"cep tel.", int(Role::Field), "Telefon", false}, {"gsm", int(Role::Field), "Telefon", false},
        {"telefon 2", int(Role::Field), "Telefon", false}, {"tel", int(Role::Field), "Telefon", false},
        {"iş tel", int(Role::Field), "Telefon", false}, {"ev tel", int(Role::Field), "EvTelefon", true},
        {"faks", int(Role::Field), "Fax", false}, {"not", int(Role::Field), "Istihbarat", false},
        {"notlar", int(Role::Field), "Istihbarat", false}, {"açıklama", int(Role::Field), "Istihbarat", false},
        {"e-posta 2", int(Role::EmailValue), "", false}, {"web", int(Role::WebValue), "", false},
        {"eşi", int(Role::Field), "Esi", false}, {"çocukları", int(Role::Field), "Cocuklari", false},
        {"meslek", int(Role::Field), "Meslek", false}, {"tanıtan", int(Role::Field), "Tanitan", false},
        {"takma ad", int(Role::Other), "NICKNAME", false}, {"bölüm", int(Role::Other), "DEPARTMENT", false},
        {"departman", int(Role::Other), "DEPARTMENT", false}, {"ülke", int(Role::AddressPart), "country", false},
    };
    // numbered columns of the web-mail kind: "Phone 2 - Value", "Telefon 2 - Değer"
    static const QRegularExpression numbered(
        QStringLiteral("^(phone|telefon|e-mail|e-posta|website|web sitesi|address|adres) (\\d+) - (.+)$"));
    for (const QString& raw : header) {
        // A byte order mark, which the first header of a file may carry, is removed before
        // folding.
        const QString h = fold(QString(raw).remove(QChar(0xFEFF)));
        Column col;
        // A column that names one of our fields, by fieldNameKey, is filled straight from the
        // cell.
        const int own = ownFieldOf(raw, ownFields);
        if (own >= 0) {
            col.role = Role::Field;
            col.field = ownFields[own];
            col.own = own;
        } else if ((col.extra = extraColumnOf(raw)) > 0) {
            // the identity and other values of our own CSV
        } else {
            // Any column that is neither one of our fields nor an extra column means a foreign
            // file, so own_ ends false whenever one appears.
            own_ = false;
            // The first entry with the folded header wins; a header matching none stays Role::None
            // unless the numbered pattern below matches.
            for (const HeaderName& n : names) {
                if (h == QString::fromUtf8(n.name)) {
                    col.role = Role(n.role);
                    col.field = QString::fromLatin1(n.field);
                    col.home = n.home;
                    break;
                }
            }
            // "Phone 2 - Value" folds to "phone 2 - value": kind phone, group 2, part value, so
            // PhoneValue for group 2.
            const auto m = numbered.match(h);
            if (col.role == Role::None && m.hasMatch()) {
                const QString kind = m.captured(1), part = m.captured(3);
                col.group = m.captured(2).toInt();
                const bool isType = part == QLatin1String("type") || part == QLatin1String("label") ||
                                    part == QString::fromUtf8("tür") || part == QLatin1String("etiket");
                const bool isValue = part == QLatin1String("value") || part == QString::fromUtf8("değer");
                // For e-mail and web columns only the value counts; their type columns stay
                // unmapped.
                if (kind == QLatin1String("phone") || kind == QLatin1String("telefon"))
                    col.role = isType ? Role::PhoneType : isValue ? Role::PhoneValue : Role::None;
                else if (kind.startsWith(QLatin1String("e-")))
                    col.role = isValue ? Role::EmailValue : Role::None;
                else if (kind.startsWith(QLatin1String("web")))
                    col.role = isValue ? Role::WebValue : Role::None;
                else if (isType)
                    col.role = Role::AddressType;
                else {
                    static const QMap<QString, QString> parts{
                        {QStringLiteral("street"), QStringLiteral("street")}, {QStringLiteral("sokak"), QStringLiteral("street")},
                        {QStringLiteral("city"), QStringLiteral("city")}, {QString::fromUtf8("şehir"), QStringLiteral("city")},
                        {QStringLiteral("region"), QStringLiteral("region")}, {QString::fromUtf8("bölge"), QStringLiteral("region")},
                        {QStringLiteral("postal code"), QStringLiteral("code")}, {QStringLiteral("posta kodu"), QStringLiteral("code")},
                        {QStringLiteral("extended address"), QStringLiteral("ext")}, {QString::fromUtf8("genişletilmiş adres"), QStringLiteral("ext")},
                        {QStringLiteral("po box"), QStringLiteral("street")},
                        {QStringLiteral("country"), QStringLiteral("country")}, {QStringLiteral("ülke"), QStringLiteral("country")}};
                    // Any other part name that is not listed leaves the column unmapped.
                    if (parts.contains(part)) {
                        col.role = Role::AddressPart;
                        col.field = parts.value(part);
                    }
                }
            }
        }
        // Every recognised column counts in mapped_ and understood_; the rest go to ignored_.
        // Every column is appended either way, to keep the indexes aligned with the row.
        if (col.extra > 0) {
            ++mapped_;
            understood_ << raw.trimmed();
        } else if (col.role == Role::None) {
            ignored_ << raw.trimmed();
        } else {
            ++mapped_;
            understood_ << raw.trimmed();
        }
        columns_ << col;
    }
}

// Drops blanks and byte order marks and folds Turkish letters to ASCII lower case: "Posta Kodu"
// gives "postakodu", "İsim" and "Isim" give "isim".
QString fieldNameKey(const QString& name) {
    QString k;
    k.reserve(name.size());
    for (QChar c : name) {
        if (c.isSpace() || c.unicode() == 0xFEFF)
            continue;  // "Posta Kodu" is PostaKodu
        switch (c.unicode()) {
            case 0x0130: case 0x0131: case 'I': k += QLatin1Char('i'); break;  // İsim, Isim
            case 0x00C7: case 0x00E7: k += QLatin1Char('c'); break;
            case 0x011E: case 0x011F: k += QLatin1Char('g'); break;
            case 0x00D6: case 0x00F6: k += QLatin1Char('o'); break;
            case 0x015E: case 0x015F: k += QLatin1Char('s'); break;
            case 0x00DC: case 0x00FC: k += QLatin1Char('u'); break;
            default: k += c.toLower();
        }
    }
    return k;
}

// The first of ownFields whose key matches the header's, or -1; an empty key, such as an all-blank
// header, matches none.
int ownFieldOf(const QString& header, const QStringList& ownFields) {
    const QString key = fieldNameKey(header);
    if (key.isEmpty())
        return -1;
    for (int i = 0; i < ownFields.size(); ++i)
        if (fieldNameKey(ownFields[i]) == key)
            return i;
    return -1;
}

// One entry per header column, in order.
QVector<int> CsvHeaderMap::ownColumns() const {
    QVector<int> out;
    out.reserve(columns_.size());
    for (const Column& c : columns_) out << c.own;
    return out;
}

QVector<int> CsvHeaderMap::extraColumns() const {
    QVector<int> out;
    out.reserve(columns_.size());
    for (const Column& c : columns_) out << c.extra;
    return out;
}

// A missing cell at the end of a short row is treated like an empty one, and cells that are blank
// after trimming are skipped.
CardData CsvHeaderMap::cardData(const QStringList& row) const {
    CardData d;
    CardValues& c = d.values;
    QString birth[3];  // year, month, day
    QString given, middle, family, full;
    QMap<int, QString> phoneType, phoneValue, addressType;
    QMap<int, Address> groups;  // numbered addresses
    Address business, home;
    for (int i = 0; i < columns_.size() && i < row.size(); ++i) {
        const Column& col = columns_[i];
        const QString v = row[i].trimmed();
        if (v.isEmpty())
            continue;
        switch (col.role) {
            case Role::None:
                break;
            case Role::Field:
                if (col.field == QLatin1String("Telefon") || col.field == QLatin1String("EvTelefon")) {
                    // Our own file's values are stored as they are in the cell, untrimmed; a
                    // foreign file's phone cells are split at ":::" and each number normalised
                    // onto its own line.
                    if (own_)
                        c[col.field] = row[i];
                    else
                        for (const QString& n : v.split(QStringLiteral(":::"))) addLine(c, col.field, turkishNumber(n));
                } else if (col.field == QLatin1String("DogumT") && !own_) {
                    // readDate normalises the date; text it cannot read gives nothing, and
                    // setFirst then leaves the field unset.
                    setFirst(c, col.field, readDate(v));
                } else if (col.field == QLatin1String("Fax") && !own_) {
                    setOrOther(d, col.field, turkishNumber(v), data::kinds::fax);
                } else if (own_) {
                    c[col.field] = row[i];
                } else {
                    setFirst(c, col.field, v);
                }
                break;
            // The name parts are only gathered here; they make Isim after all columns are read.
            case Role::Name: full = v; break;
            case Role::Given: given = v; break;
            case Role::Middle: middle = v; break;
            case Role::Family: family = v; break;
            case Role::Prefix: setFirst(c, QStringLiteral("Hitap"), v); break;
            case Role::OrgName: setFirst(c, QStringLiteral("Firma"), v); break;
            case Role::OrgTitle: setFirst(c, QStringLiteral("Kariyer"), v); break;
            // Types and values of numbered phones are paired by their number after the loop,
            // whatever order their columns came in.
            case Role::PhoneType: phoneType[col.group] = v; break;
            case Role::PhoneValue: phoneValue[col.group] = v; break;
            case Role::EmailValue:
                for (const QString& m : v.split(QStringLiteral(":::"), Qt::SkipEmptyParts))
                    setOrOther(d, QStringLiteral("EMail"), m, data::kinds::email);
                break;
            case Role::WebValue:
                for (const QString& u : v.split(QStringLiteral(":::"), Qt::SkipEmptyParts)) {
                    if (c.value(QStringLiteral("Genel")).isEmpty())
                        c[QStringLiteral("Genel")] = webAddress(u);
                    else
                        d.others.push_back({QString::fromLatin1(data::kinds::url), QString(), u.trimmed()});
                }
                break;
            case Role::Other:
                // The column's field text is the kind; only the custom and tel kinds keep the
                // header as their label, so "Custom 1" and "Custom 2" stay apart.
                d.others.push_back({col.field, col.field == QLatin1String(data::kinds::custom) ||
                                                       col.field == QLatin1String(data::kinds::tel)
                                                   ? header_.value(i).trimmed()
                                                   : QString(),
                                    v});
                break;
            case Role::BirthPart:
                // y, m and d go to places 0, 1 and 2 of birth.
                birth[col.field == QLatin1String("y") ? 0 : col.field == QLatin1String("m") ? 1 : 2] = v;
                break;
            case Role::Categories: setCategory(c, v); break;
            case Role::AddressType: addressType[col.group] = v; break;
            case Role::AddressPart: {
                // Numbered address columns go to their group's address, the others to the business
                // or home one.
                Address& a = col.group ? groups[col.group] : (col.home ? home : business);
                QString* part = col.field == QLatin1String("street") ? &a.street
                              : col.field == QLatin1String("city")   ? &a.city
                              : col.field == QLatin1String("region") ? &a.region
                              : col.field == QLatin1String("code")   ? &a.code
                              : col.field == QLatin1String("country") ? &a.country
                                                                     : &a.ext;
                *part = part->isEmpty() ? v : *part + QLatin1Char(' ') + v;
                break;
            }
        }
    }
    // Each numbered phone value is split at ":::", normalised and filed by its type through
    // addPhone; a type without a value is ignored.
    for (auto it = phoneValue.cbegin(); it != phoneValue.cend(); ++it)
        for (const QString& n : it.value().split(QStringLiteral(":::")))
            addPhone(c, phoneType.value(it.key()), turkishNumber(n));
    // an address abroad, or one whose post code the field cannot hold, is kept whole
    auto address = [&](const Address& a, bool home) {
        // An address goes into the fields only if its country is Turkish or absent, its post code
        // has at most five digits and the card has no street of that kind yet; otherwise it is
        // kept whole as seven address parts with an empty PO box.
        if (a.empty())
            return;
        if (turkishCountry(a.country) && turkishPostCode(a.code) &&
            c.value(home ? QStringLiteral("EvAdres") : QStringLiteral("Adres")).isEmpty())
            a.into(c, home);
        else
            d.others.push_back({QString::fromLatin1(data::kinds::adr), QString(),
                                structured({QString(), a.ext, a.street, a.city, a.region, a.code, a.country}, 7)});
    };
    // Business first, then home, then the numbered ones in order of their numbers; so a numbered
    // address of a kind already filed becomes an other value.
    address(business, false);
    address(home, true);
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        const QString k = fold(addressType.value(it.key()));
        // A numbered address typed with "home" anywhere, or starting with "ev", is a home address.
        address(it.value(), k.contains(QLatin1String("home")) || k.startsWith(QLatin1String("ev")));
    }
    // a birthday in three columns; without a year it is an other value
    if (!birth[1].isEmpty() && !birth[2].isEmpty()) {
        // toInt gives 0 for text that is not a number, which makes the date invalid.
        const int y = birth[0].toInt(), m = birth[1].toInt(), dd = birth[2].toInt();
        const QDate date(y, m, dd);
        // A year of 1800 or earlier, or none, leaves a month and day that are checked against
        // 2000, a leap year: month 2, day 29 and no year give "--0229".
        if (y > 1800 && date.isValid())
            setFirst(c, QStringLiteral("DogumT"), date.toString(QStringLiteral("yyyy-MM-dd")));
        else if (QDate(2000, m, dd).isValid())
            d.others.push_back({QString::fromLatin1(data::kinds::birthday), QString(),
                                QStringLiteral("--%1%2").arg(m, 2, 10, QLatin1Char('0')).arg(dd, 2, 10, QLatin1Char('0'))});
    }
    // A name column's Isim is kept; otherwise the full name is used, else given, middle and family
    // names joined by blanks.
    if (!c.contains(QStringLiteral("Isim")))
        setFirst(c, QStringLiteral("Isim"), full.isEmpty() ? joinWords({given, middle, family}) : full);
    // Only for a foreign file: a row with a firm and no name is an institution, and the firm
    // becomes its name.
    if (!own_ && c.value(QStringLiteral("Isim")).isEmpty() && !c.value(QStringLiteral("Firma")).isEmpty()) {
        // a row with a firm and no personal name is an institution
        c[QStringLiteral("Isim")] = c.value(QStringLiteral("Firma"));
        c[QStringLiteral("KisiKurum")] = QStringLiteral("1");
    }
    if (!own_)
        nameFromEmail(c);
    return d;
}

}  // namespace interchange
