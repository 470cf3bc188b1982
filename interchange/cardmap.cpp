#include "interchange/cardmap.h"

#include "data/collation.h"

#include <QRegularExpression>

namespace interchange {

namespace {

const QString crlf = QStringLiteral("\r\n");

QString fold(const QString& s) {
    return data::turkishLower(s.simplified());
}

// The category words, singular and plural, of each user code.
struct Category {
    const char* code;
    const char* word;  ///< the word written on export
    const char* other;
};
const Category kCategories[] = {
    {"A", "Akraba", "Akrabalar"},   {"B", "Bankalar", "Banka"},
    {"F", "Firmalar", "Firma"},     {"G", "Gelirler", "Gelir"},
    {"M", "Müşteri", "Müşteriler"}, {"P", "Personel", "Personeller"},
    {"S", "Masraf", "Masraflar"},   {"I", "İthalatçı", "İthalatçılar"},
    // the copies a sync keeps of a card changed on both sides
    {"Ç", "Çakışma", "Çakışmalar"},
};

void addLine(CardValues& c, const QString& field, const QString& value) {
    const QString v = value.trimmed();
    if (v.isEmpty())
        return;
    QString& f = c[field];
    f = f.isEmpty() ? v : f + crlf + v;
}

void setFirst(CardValues& c, const QString& field, const QString& value) {
    const QString v = value.trimmed();
    if (!v.isEmpty() && c.value(field).isEmpty())
        c[field] = v;
}

QString joinWords(const QStringList& words) {
    QStringList w;
    for (const QString& s : words)
        if (!s.trimmed().isEmpty())
            w << s.trimmed();
    return w.join(QLatin1Char(' '));
}

QString digits(const QString& s) {
    QString d;
    for (QChar c : s)
        if (c.isDigit())
            d += c;
    return d;
}

// Dates as people's files have them: 1980-05-03, 19800503, 1980-05-03T..., 03.05.1980, 5/3/1980.
QString readDate(const QString& text) {
    const QString s = text.trimmed();
    QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid() && s.size() >= 8)
        d = QDate::fromString(s.left(8), QStringLiteral("yyyyMMdd"));
    if (!d.isValid())
        d = QDate::fromString(s, QStringLiteral("d.M.yyyy"));
    if (!d.isValid())
        d = QDate::fromString(s, QStringLiteral("M/d/yyyy"));
    return d.isValid() && d.year() > 1800 ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

// An address: the street, the district (the extended address), the county, the province and
// the post code. With no region the city is the province, as phones write it.
struct Address {
    QString street, ext, city, region, code;
    void into(CardValues& c, bool home) const {
        setFirst(c, home ? QStringLiteral("EvAdres") : QStringLiteral("Adres"), street);
        setFirst(c, home ? QStringLiteral("EvSemt") : QStringLiteral("Semt"), ext);
        if (!region.trimmed().isEmpty()) {
            setFirst(c, home ? QStringLiteral("EvIlce") : QStringLiteral("Ilce"), city);
            setFirst(c, home ? QStringLiteral("EvIl") : QStringLiteral("Ili"), region);
        } else {
            setFirst(c, home ? QStringLiteral("EvIl") : QStringLiteral("Ili"), city);
        }
        const QString d = digits(code);
        if (!d.isEmpty() && d.size() <= 9)
            setFirst(c, home ? QStringLiteral("EvPostaKodu") : QStringLiteral("PostaKodu"), d);
    }
};

// Where a telephone of a kind goes: fax numbers to Fax, home numbers to EvTelefon, the rest
// (work, mobile, unnamed) to Telefon.
void addPhone(CardValues& c, const QString& kind, const QString& number) {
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

void setCategory(CardValues& c, const QString& list) {
    static const QRegularExpression separators(QStringLiteral("[,;]|:::"));
    for (const QString& w : list.split(separators, Qt::SkipEmptyParts)) {
        const QString code = categoryCode(w.trimmed().remove(QLatin1Char('*')));
        if (!code.isEmpty()) {
            setFirst(c, QStringLiteral("MF"), code);
            return;
        }
    }
}

}  // namespace

QString categoryWord(const QString& code) {
    for (const Category& k : kCategories)
        if (code == QString::fromUtf8(k.code))
            return QString::fromUtf8(k.word);
    return QString();
}

QString categoryCode(const QString& word) {
    const QString w = fold(word);
    for (const Category& k : kCategories)
        if (w == fold(QString::fromUtf8(k.word)) || w == fold(QString::fromUtf8(k.other)))
            return QString::fromUtf8(k.code);
    return QString();
}

QPair<QString, QString> splitName(const QString& isim) {
    const QStringList w = isim.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (w.size() < 2)
        return {w.value(0), QString()};
    return {w.mid(0, w.size() - 1).join(QLatin1Char(' ')), w.last()};
}

// vCard → card. The mapping:
//   N (given, additional, family; prefix) → Isim "given additional family", Hitap
//   FN  → Isim when N gives none
//   ORG → Firma; a card with ORG and no personal name is an institution (KisiKurum)
//   TITLE → Kariyer, ROLE → Meslek
//   ADR;TYPE=WORK (or no type) → Adres, Semt, Ilce, Ili, PostaKodu; ADR;TYPE=HOME → Ev...
//   TEL: fax → Fax, home → EvTelefon, work/cell/other → Telefon (one number per line)
//   EMAIL → EMail, URL → Genel, BDAY → DogumT, NOTE → Istihbarat, CATEGORIES → MF
CardValues cardFromVCard(const VCard& v) {
    CardValues c;
    QString org;
    for (const VProperty& p : v.properties) {
        const QString& n = p.name;
        if (n == QLatin1String("N")) {
            const QStringList k = p.components;
            setFirst(c, QStringLiteral("Isim"), joinWords({k.value(1), k.value(2), k.value(0)}));
            setFirst(c, QStringLiteral("Hitap"), k.value(3));
        } else if (n == QLatin1String("ORG")) {
            org = joinWords({p.components.value(0)});
            setFirst(c, QStringLiteral("Firma"), org);
        } else if (n == QLatin1String("TITLE")) {
            setFirst(c, QStringLiteral("Kariyer"), p.value());
        } else if (n == QLatin1String("ROLE")) {
            setFirst(c, QStringLiteral("Meslek"), p.value());
        } else if (n == QLatin1String("ADR")) {
            const QStringList k = p.components;
            Address a{joinWords({k.value(0), k.value(2)}), k.value(1), k.value(3), k.value(4), k.value(5)};
            a.into(c, p.hasType("home"));
        } else if (n == QLatin1String("TEL")) {
            QString number = p.value().trimmed();
            if (number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
                number = number.mid(4);  // 4.0 writes numbers as tel: addresses
            addPhone(c, p.types.join(QLatin1Char(' ')), number);
        } else if (n == QLatin1String("EMAIL")) {
            setFirst(c, QStringLiteral("EMail"), p.value());
        } else if (n == QLatin1String("URL")) {
            setFirst(c, QStringLiteral("Genel"), webAddress(p.value()));
        } else if (n == QLatin1String("BDAY")) {
            setFirst(c, QStringLiteral("DogumT"), readDate(p.value()));
        } else if (n == QLatin1String("NOTE")) {
            // the card's own line breaks are CR LF
            static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
            setFirst(c, QStringLiteral("Istihbarat"), QString(p.value()).replace(lineBreak, crlf));
        } else if (n == QLatin1String("CATEGORIES")) {
            setCategory(c, p.value());
        }
    }
    // KIND:org (4.0) and X-ABSHOWAS:COMPANY (3.0, as address books write it) name an institution
    bool institution = false;
    for (const VProperty& p : v.properties)
        if ((p.name == QLatin1String("KIND") && p.value().trimmed().compare(QLatin1String("org"), Qt::CaseInsensitive) == 0) ||
            (p.name == QLatin1String("X-ABSHOWAS") && p.value().trimmed().compare(QLatin1String("company"), Qt::CaseInsensitive) == 0))
            institution = true;
    const QList<VProperty> fn = v.all("FN");
    const QString fullName = fn.isEmpty() ? QString() : fn.first().value().trimmed();
    const bool personal = !c.value(QStringLiteral("Isim")).isEmpty() ||
                          (!fullName.isEmpty() && fullName != org);
    setFirst(c, QStringLiteral("Isim"), fullName);
    if (institution || (!org.isEmpty() && !personal)) {
        c[QStringLiteral("KisiKurum")] = QStringLiteral("1");
        setFirst(c, QStringLiteral("Isim"), org);
    }
    return c;
}

QByteArray vcardFromCard(const CardValues& card, int version) {
    const bool v4 = version == 4;
    auto t = [&](const char* type) {
        return QStringLiteral(";TYPE=") + (v4 ? QString::fromLatin1(type).toLower() : QString::fromLatin1(type));
    };
    auto val = [&](const char* f) { return card.value(QString::fromLatin1(f)).trimmed(); };
    auto lines = [&](const char* f) {
        static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
        return val(f).split(lineBreak, Qt::SkipEmptyParts);
    };
    QByteArray out;
    auto put = [&](const QString& line) { out += foldLine(line); };
    const bool institution = val("KisiKurum") == QLatin1String("1") ||
                             val("KisiKurum").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    put(QStringLiteral("BEGIN:VCARD"));
    put(v4 ? QStringLiteral("VERSION:4.0") : QStringLiteral("VERSION:3.0"));
    const QString isim = val("Isim");
    const QString firma = val("Firma");
    if (institution) {
        // the card's name when it is a person's (the firm's contact), else none
        put(v4 ? QStringLiteral("KIND:org") : QStringLiteral("X-ABSHOWAS:COMPANY"));
        if (!isim.isEmpty() && isim != firma) {
            const auto nm = splitName(isim);
            put(QStringLiteral("N:%1;%2;;%3;").arg(escapeValue(nm.second), escapeValue(nm.first), escapeValue(val("Hitap"))));
        } else {
            put(QStringLiteral("N:;;;%1;").arg(escapeValue(val("Hitap"))));
        }
        put(QStringLiteral("FN:") + escapeValue(firma.isEmpty() ? isim : firma));
    } else {
        const auto nm = splitName(isim);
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
        QString code = card.value(home ? QStringLiteral("EvPostaKodu") : QStringLiteral("PostaKodu")).trimmed();
        if (code == QLatin1String("0"))
            code.clear();
        if (street.isEmpty() && semt.isEmpty() && ilce.isEmpty() && il.isEmpty() && code.isEmpty())
            return;
        // with no county the province is the city, as the import reads it back
        const QString city = ilce.isEmpty() ? il : ilce;
        const QString region = ilce.isEmpty() ? QString() : il;
        put(QStringLiteral("ADR") + t(home ? "HOME" : "WORK") +
            QStringLiteral(":;%1;%2;%3;%4;%5;").arg(escapeValue(semt), escapeValue(street), escapeValue(city),
                                                    escapeValue(region), escapeValue(code)));
    };
    adr(false);
    adr(true);
    for (const QString& n : lines("Telefon")) put(QStringLiteral("TEL") + t("WORK") + QStringLiteral(",") + (v4 ? "voice" : "VOICE") + QLatin1Char(':') + escapeValue(n));
    for (const QString& n : lines("EvTelefon")) put(QStringLiteral("TEL") + t("HOME") + QStringLiteral(",") + (v4 ? "voice" : "VOICE") + QLatin1Char(':') + escapeValue(n));
    if (!val("Fax").isEmpty())
        put(QStringLiteral("TEL") + t("WORK") + QStringLiteral(",") + (v4 ? "fax" : "FAX") + QLatin1Char(':') + escapeValue(val("Fax")));
    if (!val("EMail").isEmpty())
        put(QStringLiteral("EMAIL") + (v4 ? QString() : QStringLiteral(";TYPE=INTERNET")) + QLatin1Char(':') + escapeValue(val("EMail")));
    if (!val("Genel").isEmpty()) {
        QString u = val("Genel");
        if (!u.contains(QLatin1String("://")))
            u = QStringLiteral("http://") + u;
        put(QStringLiteral("URL:") + escapeValue(u));
    }
    const QString bday = readDate(val("DogumT"));
    if (!bday.isEmpty())
        put(QStringLiteral("BDAY:") + bday);
    if (!val("Istihbarat").isEmpty())
        put(QStringLiteral("NOTE:") + escapeValue(val("Istihbarat")));
    const QString word = categoryWord(val("MF"));
    if (!word.isEmpty())
        put(QStringLiteral("CATEGORIES:") + escapeValue(word));
    put(QStringLiteral("END:VCARD"));
    return out;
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

CsvHeaderMap::CsvHeaderMap(const QStringList& header, const QStringList& ownFields) {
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
    };
    // numbered columns of the web-mail kind: "Phone 2 - Value", "Telefon 2 - Değer"
    static const QRegularExpression numbered(
        QStringLiteral("^(phone|telefon|e-mail|e-posta|website|web sitesi|address|adres) (\\d+) - (.+)$"));
    for (const QString& raw : header) {
        const QString h = fold(QString(raw).remove(QChar(0xFEFF)));
        Column col;
        const int own = ownFieldOf(raw, ownFields);
        if (own >= 0) {
            col.role = Role::Field;
            col.field = ownFields[own];
            col.own = own;
        } else {
            own_ = false;
            for (const HeaderName& n : names) {
                if (h == QString::fromUtf8(n.name)) {
                    col.role = Role(n.role);
                    col.field = QString::fromLatin1(n.field);
                    col.home = n.home;
                    break;
                }
            }
            const auto m = numbered.match(h);
            if (col.role == Role::None && m.hasMatch()) {
                const QString kind = m.captured(1), part = m.captured(3);
                col.group = m.captured(2).toInt();
                const bool isType = part == QLatin1String("type") || part == QLatin1String("label") ||
                                    part == QString::fromUtf8("tür") || part == QLatin1String("etiket");
                const bool isValue = part == QLatin1String("value") || part == QString::fromUtf8("değer");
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
                        {QStringLiteral("po box"), QStringLiteral("street")}};
                    if (parts.contains(part)) {
                        col.role = Role::AddressPart;
                        col.field = parts.value(part);
                    }
                }
            }
        }
        if (col.role == Role::None) {
            ignored_ << raw.trimmed();
        } else {
            ++mapped_;
            understood_ << raw.trimmed();
        }
        columns_ << col;
    }
}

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

int ownFieldOf(const QString& header, const QStringList& ownFields) {
    const QString key = fieldNameKey(header);
    if (key.isEmpty())
        return -1;
    for (int i = 0; i < ownFields.size(); ++i)
        if (fieldNameKey(ownFields[i]) == key)
            return i;
    return -1;
}

QVector<int> CsvHeaderMap::ownColumns() const {
    QVector<int> out;
    out.reserve(columns_.size());
    for (const Column& c : columns_) out << c.own;
    return out;
}

CardValues CsvHeaderMap::card(const QStringList& row) const {
    CardValues c;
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
                    if (own_)
                        c[col.field] = row[i];
                    else
                        for (const QString& n : v.split(QStringLiteral(":::"))) addLine(c, col.field, n);
                } else if (col.field == QLatin1String("DogumT") && !own_) {
                    setFirst(c, col.field, readDate(v));
                } else if (own_) {
                    c[col.field] = row[i];
                } else {
                    setFirst(c, col.field, v);
                }
                break;
            case Role::Name: full = v; break;
            case Role::Given: given = v; break;
            case Role::Middle: middle = v; break;
            case Role::Family: family = v; break;
            case Role::Prefix: setFirst(c, QStringLiteral("Hitap"), v); break;
            case Role::OrgName: setFirst(c, QStringLiteral("Firma"), v); break;
            case Role::OrgTitle: setFirst(c, QStringLiteral("Kariyer"), v); break;
            case Role::PhoneType: phoneType[col.group] = v; break;
            case Role::PhoneValue: phoneValue[col.group] = v; break;
            case Role::EmailValue: setFirst(c, QStringLiteral("EMail"), v.section(QStringLiteral(":::"), 0, 0)); break;
            case Role::WebValue: setFirst(c, QStringLiteral("Genel"), webAddress(v.section(QStringLiteral(":::"), 0, 0))); break;
            case Role::Categories: setCategory(c, v); break;
            case Role::AddressType: addressType[col.group] = v; break;
            case Role::AddressPart: {
                Address& a = col.group ? groups[col.group] : (col.home ? home : business);
                QString* part = col.field == QLatin1String("street") ? &a.street
                              : col.field == QLatin1String("city")   ? &a.city
                              : col.field == QLatin1String("region") ? &a.region
                              : col.field == QLatin1String("code")   ? &a.code
                                                                     : &a.ext;
                *part = part->isEmpty() ? v : *part + QLatin1Char(' ') + v;
                break;
            }
        }
    }
    for (auto it = phoneValue.cbegin(); it != phoneValue.cend(); ++it)
        for (const QString& n : it.value().split(QStringLiteral(":::")))
            addPhone(c, phoneType.value(it.key()), n);
    business.into(c, false);
    home.into(c, true);
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        const QString k = fold(addressType.value(it.key()));
        it.value().into(c, k.contains(QLatin1String("home")) || k.startsWith(QLatin1String("ev")));
    }
    if (!c.contains(QStringLiteral("Isim")))
        setFirst(c, QStringLiteral("Isim"), full.isEmpty() ? joinWords({given, middle, family}) : full);
    if (!own_ && c.value(QStringLiteral("Isim")).isEmpty() && !c.value(QStringLiteral("Firma")).isEmpty()) {
        // a row with a firm and no personal name is an institution
        c[QStringLiteral("Isim")] = c.value(QStringLiteral("Firma"));
        c[QStringLiteral("KisiKurum")] = QStringLiteral("1");
    }
    return c;
}

}  // namespace interchange
