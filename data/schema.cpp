/*
 * Holds the fixed definitions of the four tables and the rules that turn typed or imported values
 * into what a field stores. Each table is built once, on first use, by its make function and kept
 * in a function-local static, so the references and pointers handed out stay valid for the rest of
 * the run. allTables lists them and findTable looks them up by name. coerce picks its conversion
 * by the field's type and hands text to parseWhole, parseNumber, parseBool or parseDate, which
 * throw ConversionError rather than guess.
 */
#include "data/schema.h"

#include "data/errors.h"

#include <QDate>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

namespace data {

// Linear scan, first match wins; "kod", "KOD" and "Kod" all find Kod of Mustfirmadata at 0.
int TableDef::fieldIndex(const QString& n) const {
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(n, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const FieldDef* TableDef::field(const QString& n) const {
    const int i = fieldIndex(n);
    // The pointer points into fields, so it lives as long as the table; for the static tables
    // below that is the whole run.
    return i < 0 ? nullptr : &fields[i];
}

const IndexDef* TableDef::index(const QString& n) const {
    for (const auto& ix : indexes)
        if (ix.name.compare(n, Qt::CaseInsensitive) == 0)
            return &ix;
    return nullptr;
}

// The first AutoInc field: 0 for Mustfirmadata's Kod, 1 for AYARLAR's Kod, -1 for Datanames and
// Etiket.
int TableDef::autoIncField() const {
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].type == FieldType::AutoInc)
            return i;
    return -1;
}

namespace {

using T = FieldType;

// size counts characters; coerce cuts longer text to it.
FieldDef text(const char* name, int size, QVariant def = {}) {
    return {QString::fromUtf8(name), T::Text, size, std::move(def)};
}
FieldDef of(const char* name, T type, QVariant def = {}) {
    return {QString::fromUtf8(name), type, 0, std::move(def)};
}
// Turkish post codes have five digits; the ones of the provinces 01 to 09 start with 0
FieldDef postCode(const char* name) {
    // Stored as Integer, so the leading zero lives only in how the value is shown: digits 5 makes
    // wholeNumberText pad it.
    return {QString::fromUtf8(name), T::Integer, 0, {}, 5};
}

TableDef makeMustfirmadata() {
    TableDef t;
    t.name = QStringLiteral("Mustfirmadata");
    t.fields = {
        of("Kod", T::AutoInc),
        text("Isim", 50),
        text("MF", 1),
        text("Firma", 50),
        text("Adres", 90),
        text("Semt", 15),
        text("Ilce", 15),
        postCode("PostaKodu"),
        text("Ili", 15),
        text("Telefon", 250),
        text("EvAdres", 90),
        text("EvSemt", 15),
        text("EvIlce", 15),
        postCode("EvPostaKodu"),
        text("EvIl", 15),
        text("EvTelefon", 250),
        text("VergiD", 30),
        text("VergiNo", 30),
        text("TicaretSicilNo", 15),
        text("HesapNo", 30),
        of("Ucret", T::Money),
        of("Odeme_Gunu", T::SmallInt),
        of("Ay", T::SmallInt),
        of("Period", T::SmallInt),
        of("KDV", T::SmallInt),
        of("Iskonto", T::Integer),
        of("Komisyon", T::Money),
        of("UygulanacakFiyat", T::SmallInt),
        of("CariAldiToplam", T::Money, 0.0),
        of("CariVerdiToplam", T::Money, 0.0),
        of("Gizli", T::Boolean, false),
        text("DogumYeri", 15),
        of("DogumT", T::Date),
        text("HüviyetCinsi", 15),
        text("HüviyetNumarasi", 15),
        text("AnneKizlikSoyadi", 15),
        text("BabaAdi", 15),
        of("KisiKurum", T::Boolean),
        text("TebligatAdresi", 60),
        text("Fax", 50),
        text("EMail", 254),
        text("PasaportNo", 15),
        of("PasaportTarih", T::Date),
        text("PasaportYer", 15),
        text("EhliyetNo", 15),
        of("EhliyetTarih", T::Date),
        text("EhliyetYer", 15),
        text("NufusNo", 15),
        of("NufusTarih", T::Date),
        text("NufusYer", 15),
        text("Esi", 15),
        text("Cocuklari", 30),
        text("Tanitan", 30),
        text("Istihbarat", 4000),
        text("Genel", 250),
        text("Meslek", 30),
        text("Hitap", 30),
        text("Kariyer", 30),
        of("Baslama", T::Date),
        of("Bitis", T::Date),
        text("Donem", 30),
        text("Gunler", 30),
        text("Saatler", 30),
    };
    t.primary = {QStringLiteral("Kod")};
    // the card browser filters on the category while it walks the name order
    t.indexes = {
        {QStringLiteral("IndFirma"), {QStringLiteral("Firma")}, false, {QStringLiteral("MF")}},
        {QStringLiteral("IndIsim"), {QStringLiteral("Isim")}, false, {QStringLiteral("MF")}},
        {QStringLiteral("IndMeslek"), {QStringLiteral("Meslek")}, false}};
    t.turkish = true;
    // 5 counts as already used; it is the same value as producerKod in reservedrows.h.
    t.counterStart = 5;
    return t;
}

TableDef makeDatanames() {
    TableDef t;
    t.name = QStringLiteral("Datanames");
    t.fields = {
        text("DataNames", 50),
        of("Default", T::Boolean, false),
        of("Stok", T::Boolean),
        of("KDVDahil", T::Boolean, false),
        of("Fatura", T::Boolean, true),
        of("Alisveris", T::Boolean, true),
        text("ParaCinsi", 7, QStringLiteral("TL")),
        of("DetayliUrun", T::Boolean, true),
        of("ComPort", T::SmallInt),
        text("Hat", 4),
        text("YerelKod", 8),
        of("MasrafAy", T::SmallInt),
        of("Sahibi", T::Integer),
        of("Muhasebeci", T::Integer),
        of("Teklif", T::SmallInt),
        of("Kar", T::Integer),
        text("TeklifSec", 50),
        text("IrsaliyeSec", 50),
        text("FaturaSec", 50),
        text("MasrafSec", 50),
        text("CariSec", 50),
        text("SiparisSec", 50),
        text("HatTahsisSec", 50),
        text("SozlesmeSec", 50),
        text("TizgenSec", 50),
        of("Yedek1", T::Float),
        of("Yedek2", T::Integer),
        of("Yedek3", T::Integer),
        text("Yedek4", 30),
    };
    // Y1 to Y9 follow Yedek4 in field order and have no default value.
    for (int i = 1; i <= 9; ++i)
        t.fields.push_back({QStringLiteral("Y%1").arg(i), T::Boolean, 0, {}});
    t.primary = {QStringLiteral("DataNames")};
    t.turkish = true;
    t.counterStart = 1;
    return t;
}

TableDef makeAyarlar() {
    TableDef t;
    t.name = QStringLiteral("AYARLAR");
    t.fields = {text("Isim", 50), of("Kod", T::AutoInc)};
    // Str1 to Str18 sit between Kod and Amblem; fieldIndex numbers the fields in exactly this
    // order, Amblem being 20.
    for (int i = 1; i <= 18; ++i)
        t.fields.push_back({QStringLiteral("Str%1").arg(i), T::Text, 50, {}});
    t.fields << text("Amblem", 50) << text("OnYazi", 50) << text("SonYazi", 50) << text("Imza", 50);
    // The primary order is by name, while Kod is only the auto-increment field.
    t.primary = {QStringLiteral("Isim")};
    t.turkish = true;
    t.counterStart = 28;
    return t;
}

TableDef makeEtiket() {
    TableDef t;
    t.name = QStringLiteral("Etiket");
    t.fields = {
        text("Data", 15),
        of("Satır (mm)", T::Float),
        of("Sütun (mm)", T::Float),
        text("Eleme", 80),
        text("Başlık", 3, QStringLiteral("Yok")),
        text("Yeri", 5, QStringLiteral("Önce")),
        of("Sol", T::SmallInt),
        of("Ust", T::SmallInt),
        of("En", T::SmallInt),
        of("Boy", T::SmallInt),
        of("Yatay", T::SmallInt),
        of("Dikey", T::SmallInt),
        of("Yanyana", T::SmallInt),
        of("Altalta", T::SmallInt),
    };
    // Both key fields have spaces and non-ASCII letters in their names, so they are built from
    // UTF-8 text like the field definitions above.
    t.indexes = {{QStringLiteral("SatSut"),
                  {QString::fromUtf8("Satır (mm)"), QString::fromUtf8("Sütun (mm)")},
                  false}};
    // Etiket's text compares without Turkish rules, unlike the other three tables.
    t.turkish = false;
    t.counterStart = 27;
    return t;
}

}  // namespace

const TableDef& mustfirmadata() {
    // Built on the first call only; C++ makes that first initialisation happen once even with
    // concurrent callers.
    static const TableDef t = makeMustfirmadata();
    return t;
}
const TableDef& datanames() {
    static const TableDef t = makeDatanames();
    return t;
}
const TableDef& ayarlar() {
    static const TableDef t = makeAyarlar();
    return t;
}
const TableDef& etiket() {
    static const TableDef t = makeEtiket();
    return t;
}

const QVector<const TableDef*>& allTables() {
    static const QVector<const TableDef*> all = {&ayarlar(), &datanames(), &etiket(),
                                                 &mustfirmadata()};
    return all;
}

// Case is ignored, so "ayarlar" finds AYARLAR and "MUSTFIRMADATA" finds Mustfirmadata.
const TableDef* findTable(const QString& name) {
    for (const TableDef* t : allTables())
        if (t->name.compare(name, Qt::CaseInsensitive) == 0)
            return t;
    return nullptr;
}

bool parseBool(const QString& text) {
    // Trimmed and then lowered before the lists are searched, so " Evet", "TRUE" and "E" read as
    // true and "H" reads as hayır; the error quotes the text as it was given.
    const QString t = text.trimmed();
    static const QStringList yes = {"1", "true", "evet", "e", "yes"};
    static const QStringList no = {"0", "false", QString::fromUtf8("hayır"), "hayir", "h", "no"};
    const QString low = t.toLower();
    if (yes.contains(low) || t == QString::fromUtf8("EVET"))
        return true;
    if (no.contains(low) || t == QString::fromUtf8("HAYIR"))
        return false;
    throw ConversionError(QString::fromUtf8("'%1' bir doğru/yanlış değeri değil.").arg(text));
}

QDate parseDate(const QString& text) {
    const QString t = text.trimmed();
    // d.M.yyyy takes one- or two-digit day and month; the ISO form is tried only when that fails,
    // and a day the month does not have fails both and throws.
    QDate d = QDate::fromString(t, QStringLiteral("d.M.yyyy"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        throw ConversionError(QString::fromUtf8("'%1' bir tarih değil.").arg(text));
    return d;
}

static qint64 parseWhole(const QString& text) {
    bool ok = false;
    // No thousands dots are allowed here: "1.000" fails and throws, while surrounding spaces are
    // trimmed.
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw ConversionError(QString::fromUtf8("'%1' bir tam sayı değil.").arg(text));
    return v;
}

QString wholeNumberText(const FieldDef* def, qint64 value) {
    // Only positive values are padded: 6420 with digits 5 gives "06420", 123456 stays six digits,
    // 0 gives "0" and -12 gives "-12".
    if (def && def->digits > 0 && value > 0)
        return QStringLiteral("%1").arg(value, def->digits, 10, QLatin1Char('0'));
    return QString::number(value);
}

bool showsDigits(const FieldDef* def, const QVariant& value) {
    // Only int-typed values count, so a post code held as text or as a double is shown as it is.
    return def && def->digits > 0 &&
           (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong);
}

double parseNumber(const QString& text) {
    const QString t = text.trimmed();
    // digits alone (the usual case) are read as they are
    if (!t.isEmpty() && t.size() < 16 &&
        std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
        return double(t.toLongLong());
    // plain: 1234.50; Turkish: 1.234,50 or 1234,5 (dots only between groups of three)
    static const QRegularExpression plain(QStringLiteral("^[+-]?\\d+(\\.\\d+)?$"));
    static const QRegularExpression turkish(
        QStringLiteral("^[+-]?(\\d{1,3}(\\.\\d{3})+|\\d+)(,\\d+)?$"));
    // one to three digits, a dot and three digits: a decimal point or a thousands dot
    static const QRegularExpression eitherWay(QStringLiteral("^[+-]?[1-9]\\d{0,2}\\.\\d{3}$"));
    // Builds the error only when it is thrown, by either of the two checks below.
    auto ambiguous = [&] {
        return ConversionError(
            QString::fromUtf8("'%1' iki türlü okunabilir; 1.234,50 ya da 1234.50 biçiminde yazın.")
                .arg(text));
    };
    // "1.234" could be 1.234 or 1234 and is refused; "0.500" and "12.3456" do not match (leading
    // zero, four decimals) and are read plainly as 0.5 and 12.3456.
    if (eitherWay.match(t).hasMatch())
        throw ambiguous();
    bool ok = false;
    double v = 0;
    if (plain.match(t).hasMatch()) {
        v = t.toDouble(&ok);
    } else if (turkish.match(t).hasMatch()) {
        // "1.234,50" loses its dots to "1234,50", the comma becomes a point, and it reads as
        // 1234.5; "1.234.567" reads as 1234567.
        QString c = t;
        c.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
        v = c.toDouble(&ok);
    } else if (t.contains(QLatin1Char('.')) && t.contains(QLatin1Char(','))) {
        throw ambiguous();
    }
    // ok is still false for text that matched no pattern, so "abc" ends here; the finite check
    // also turns away an infinite result.
    if (!ok || !std::isfinite(v))
        throw ConversionError(QString::fromUtf8("'%1' bir sayı değil.").arg(text));
    return v;
}

QVariant coerce(const FieldDef& f, const QVariant& value) {
    // Null or invalid input passes through as a null value for every field type.
    if (value.isNull() || !value.isValid())
        return QVariant();
    const bool isText = value.typeId() == QMetaType::QString;
    // Blank text clears a non-text field, so an emptied cell sets a number, date or truth value to
    // null; a text field keeps the spaces.
    if (isText && f.type != T::Text && value.toString().trimmed().isEmpty())
        return QVariant();
    switch (f.type) {
        case T::Text: {
            QString s = value.toString();
            // Sizes count UTF-16 units: with size 50 and a surrogate pair at units 49 and 50, only
            // 49 units are kept, one fewer than the size.
            if (f.size > 0 && s.size() > f.size) {
                int n = f.size;
                // never split a surrogate pair
                if (s.at(n - 1).isHighSurrogate())
                    --n;
                s.truncate(n);
            }
            return s;
        }
        case T::SmallInt:
        case T::Integer:
        case T::AutoInc: {
            qint64 v;
            if (isText) {
                v = parseWhole(value.toString());
            } else if (value.typeId() == QMetaType::Double) {
                const double d = value.toDouble();
                if (d != std::floor(d))
                    throw ConversionError(
                        QString::fromUtf8("'%1' bir tam sayı değil.").arg(value.toString()));
                v = qint64(d);
            } else {
                bool ok = false;
                v = value.toLongLong(&ok);
                if (!ok)
                    throw ConversionError(
                        QString::fromUtf8("'%1' bir tam sayı değil.").arg(value.toString()));
            }
            // SmallInt takes -32768 to 32767, Integer and AutoInc the 32-bit range; 40000 in a
            // SmallInt field throws Error(Range), not ConversionError.
            const qint64 lo = f.type == T::SmallInt ? std::numeric_limits<qint16>::min()
                                                    : std::numeric_limits<qint32>::min();
            const qint64 hi = f.type == T::SmallInt ? std::numeric_limits<qint16>::max()
                                                    : std::numeric_limits<qint32>::max();
            if (v < lo || v > hi)
                throw Error(Error::Code::Range,
                            QString::fromUtf8("%1 alanı için %2 değeri %3 ile %4 arasında değil.")
                                .arg(f.name)
                                .arg(v)
                                .arg(lo)
                                .arg(hi));
            // AutoInc comes back as qint64, the other two as int, though all three were checked
            // against 32 or 16 bits.
            return f.type == T::SmallInt || f.type == T::Integer ? QVariant(int(v)) : QVariant(v);
        }
        case T::Float:
        case T::Money: {
            // Money and Float are converted alike, with no rounding to cents; text goes through
            // parseNumber, so "1.234" throws here as well.
            if (isText)
                return parseNumber(value.toString());
            bool ok = false;
            const double d = value.toDouble(&ok);
            if (!ok)
                throw ConversionError(
                    QString::fromUtf8("'%1' bir sayı değil.").arg(value.toString()));
            return d;
        }
        case T::Boolean:
            if (isText)
                return parseBool(value.toString());
            if (value.typeId() == QMetaType::Bool)
                return value.toBool();
            // Any other value counts by number: 2 and -1 are true, 0 is false.
            return value.toLongLong() != 0;
        case T::Date:
            if (value.typeId() == QMetaType::QDate) {
                if (!value.toDate().isValid())
                    throw ConversionError(QString::fromUtf8("Geçersiz tarih."));
                return value.toDate();
            }
            // A date-time keeps only its date part; anything else, a number included, is read as
            // text by parseDate and throws unless it has a date form.
            if (value.typeId() == QMetaType::QDateTime)
                return value.toDateTime().date();
            return parseDate(value.toString());
    }
    // Reached only when f.type holds a value no case covers; the input then comes back unchanged.
    return value;
}

}  // namespace data
