/*
 * Turns the rows of the Etiket item table into the card-list filter and into the places of texts
 * on a label. readItems reads the rows into LabelItem values and leaves out the settings row.
 * buildFilter maps each item's name to a card field through kDataFields, turns its Eleme text into
 * a condition and test-compiles each one. layoutItems places each slot's heading and data text on
 * a surface. The fixed slot table gives each slot its heading caption, card field and sample
 * value, and the label report reads it through slot().
 */
#include "labels/items.h"

#include "data/collation.h"
#include "data/dataset.h"
#include "data/errors.h"
#include "data/filter.h"
#include "labels/sheet.h"

#include <algorithm>

namespace labels {

namespace {

// Indexed by slot minus one, so entry 0 is slot 1, the salutation, which has no heading or field
// of its own. The array length is fixed by kSlots, so adding a slot means changing both.
const Slot kSlotTable[kSlots] = {
    {QString(), QString(), QString()},
    {QStringLiteral("İsim"), QStringLiteral("Isim"), QStringLiteral("Ahmet Yılmaz")},
    {QStringLiteral("İş Adresi"), QStringLiteral("Adres"),
     QStringLiteral("Atatürk Bulvarı No: 112/4 Kızılay")},
    {QStringLiteral("İş Telefonu"), QStringLiteral("Telefon"), QStringLiteral("(312) 418 22 30")},
    {QStringLiteral("Kategori"), QStringLiteral("MF"), QStringLiteral("M")},
    {QStringLiteral("Firma"), QStringLiteral("Firma"), QStringLiteral("Yılmaz Ticaret Ltd. Şti.")},
    {QStringLiteral("Ev Adresi"), QStringLiteral("EvAdres"),
     QStringLiteral("Gül Sokak No: 7 Daire: 3")},
    {QStringLiteral("İş Semti"), QStringLiteral("Semt"), QStringLiteral("Kızılay")},
    {QStringLiteral("Ev Semti"), QStringLiteral("EvSemt"), QStringLiteral("Bahçelievler")},
    {QStringLiteral("İş İlçe"), QStringLiteral("Ilce"), QStringLiteral("Çankaya")},
    {QStringLiteral("Ev İlçe"), QStringLiteral("EvIlce"), QStringLiteral("Yenimahalle")},
    {QStringLiteral("İş Şehir"), QStringLiteral("Ili"), QStringLiteral("Ankara")},
    {QStringLiteral("Ev Şehir"), QStringLiteral("EvIl"), QStringLiteral("Ankara")},
    {QStringLiteral("Ev Telefon"), QStringLiteral("EvTelefon"), QStringLiteral("(312) 215 40 17")},
    {QStringLiteral("e-Mail Adresi"), QStringLiteral("EMail"),
     QStringLiteral("ahmet@yilmazticaret.com.tr")},
    {QStringLiteral("web adresi"), QStringLiteral("Genel"),
     QStringLiteral("www.yilmazticaret.com.tr")},
    {QStringLiteral("İş Posta Kodu"), QStringLiteral("PostaKodu"), QStringLiteral("06420")},
    {QStringLiteral("Ev Posta Kodu"), QStringLiteral("EvPostaKodu"), QStringLiteral("06500")},
    {QStringLiteral("Vergi Dairesi"), QStringLiteral("VergiD"), QStringLiteral("Kavaklıdere")},
    {QStringLiteral("Vergi Numarası"), QStringLiteral("VergiNo"), QStringLiteral("9870012345")},
    {QStringLiteral("Ticaret Sicil N."), QStringLiteral("TicaretSicilNo"),
     QStringLiteral("123456")},
    {QStringLiteral("Fax"), QStringLiteral("Fax"), QStringLiteral("(312) 418 22 31")},
    {QStringLiteral("Eşi"), QStringLiteral("Esi"), QStringLiteral("Ayşe Yılmaz")},
    {QStringLiteral("Dönemi"), QStringLiteral("Donem"), QStringLiteral("2024")},
    {QStringLiteral("Cari Aldıkları"), QStringLiteral("CariAldiToplam"),
     QStringLiteral("1.250,00")},
    {QStringLiteral("Cari Verdikleri"), QStringLiteral("CariVerdiToplam"),
     QStringLiteral("980,50")},
};

// Pairs a UTF-8 item name with the card field it stands for; both are compared as QString after
// fromUtf8.
struct DataField {
    const char* data;
    const char* field;
};

// Item names whose field is spelt otherwise; every other name is its field's own.
const DataField kDataFields[] = {
    {"İş Adresi", "Adres"},
    {"İş Telefon", "Telefon"},
    {"Ev Adresi", "EvAdres"},
    {"İş Semti", "Semt"},
    {"Ev Semti", "EvSemt"},
    {"Kategori", "MF"},
    {"İş İlçe", "Ilce"},
    {"Ev İlçe", "EvIlce"},
    {"İş Şehir", "Ili"},
    {"Ev Şehir", "EvIl"},
    {"Ev Telefon", "EvTelefon"},
    {"e-Mail Adresi", "EMail"},
    {"Web Adresi", "Genel"},
    {"İş Posta Kodu", "PostaKodu"},
    {"Ev Posta Kodu", "EvPostaKodu"},
    {"Vergi Dairesi", "VergiD"},
    {"Vergi Numarası", "VergiNo"},
    {"Ticaret Sicil N", "TicaretSicilNo"},
    {"Eşi", "Esi"},
    {"Dönemi", "Donem"},
    {"Cari Aldıkları", "CariAldiToplam"},
    {"Cari Verdikleri", "CariVerdiToplam"},
};

// Makes a quoted literal: each single quote is doubled and the result is wrapped in quotes. For
// example, O'Neil becomes 'O''Neil', so the text cannot end the literal early.
QString quoted(const QString& text) {
    QString s = text;
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

}  // namespace

// Slot 0 and numbers above kSlots give nullptr, which callers use to pass over items with no valid
// slot.
const Slot* slot(int n) {
    return n >= 1 && n <= kSlots ? &kSlotTable[n - 1] : nullptr;
}

QString notEmptyCondition() {
    return QStringLiteral("Boş ise Basma");
}

QVector<LabelItem> readItems(data::DataSet& items) {
    QVector<LabelItem> out;
    if (!items.isOpen())
        return out;
    // A column missing from the table gives index -1, which the at() helper maps to a null
    // QVariant, so the item keeps 0 or an empty text for it.
    const int fData = items.fieldIndex(QStringLiteral("Data"));
    const int fSatir = items.fieldIndex(QStringLiteral("Satır (mm)"));
    const int fSutun = items.fieldIndex(QStringLiteral("Sütun (mm)"));
    const int fEleme = items.fieldIndex(QStringLiteral("Eleme"));
    const int fBaslik = items.fieldIndex(QStringLiteral("Başlık"));
    const int fSol = items.fieldIndex(QStringLiteral("Sol"));
    const int count = items.recordCount();
    const int current = items.recNo();
    for (int r = 1; r <= count; ++r) {
        // the record being edited shows what was typed; the others as stored
        const QVector<QVariant> v =
            r == current && items.isEditing() ? [&] {
                QVector<QVariant> row(items.fieldCount());
                for (int i = 0; i < row.size(); ++i) row[i] = items.value(i);
                return row;
            }()
                                              : items.recordAt(r);
        // An empty row from recordAt is passed over rather than read as an item with every field
        // blank.
        if (v.isEmpty())
            continue;
        auto at = [&](int i) { return i >= 0 && i < v.size() ? v[i] : QVariant(); };
        LabelItem it;
        it.data = at(fData).toString();
        // The row whose Data is Ayar holds sheet settings, not a label item.
        if (it.data == QLatin1String("Ayar"))
            continue;
        it.satir = at(fSatir).toDouble();
        it.sutun = at(fSutun).toDouble();
        it.eleme = at(fEleme).toString();
        it.baslik = at(fBaslik).toString();
        // A null Sol becomes slot 0, which slot() rejects, so the filter and the layout later
        // ignore that row.
        it.slot = at(fSol).isNull() ? 0 : at(fSol).toInt();
        out << it;
    }
    return out;
}

// The first exact, case-sensitive match in kDataFields wins; a name that matches no entry is tried
// unchanged as a field name.
QString conditionField(const QString& data, const data::TableDef& cards) {
    QString name = data;
    for (const DataField& d : kDataFields)
        if (data == QString::fromUtf8(d.data)) {
            name = QString::fromUtf8(d.field);
            break;
        }
    const data::FieldDef* f = cards.field(name);
    return f ? f->name : QString();
}

ListFilter buildFilter(const QVector<LabelItem>& items, const data::TableDef& cards) {
    ListFilter out;
    QStringList conditions;
    // Lowered once with Turkish rules, so an Eleme of BOŞ İSE BASMA or boş ise basma matches after
    // the same lowering.
    const QString notEmpty = data::turkishLower(notEmptyCondition());
    for (const LabelItem& it : items) {
        if (it.data.isEmpty() || it.data.startsWith(QLatin1Char('H')) || !slot(it.slot))
            continue;
        if (it.eleme.isEmpty())
            continue;
        const QString field = conditionField(it.data, cards);
        if (field.isEmpty()) {
            out.refused << QString::fromUtf8(
                               "“%1” öğesinin koşulu (“%2”) uygulanamıyor: kartlarda “%1” adlı "
                               "bir alan yok.")
                               .arg(it.data, it.eleme);
            continue;
        }
        // def is not null here, because conditionField returns a non-empty name only when
        // cards.field found the field.
        const data::FieldDef* def = cards.field(field);
        QString condition;
        if (data::turkishLower(it.eleme.trimmed()) == notEmpty) {
            // an empty number is no number at all; an empty text may also be ''
            condition = def->type == data::FieldType::Text ? field + QStringLiteral("<>''")
                                                           : field + QStringLiteral(" Is Not Null");
        } else {
            // Any other text is a prefix match: an Eleme of Ank on the field Ili gives Ili Like
            // 'Ank%'.
            condition = field + QStringLiteral(" Like ") + quoted(it.eleme + QLatin1Char('%'));
        }
        // The condition is compiled only as a test. A parser error moves it to refused, with the
        // parser's message, instead of letting it into the joined text.
        try {
            data::compileFilter(condition, cards);
        } catch (const data::Error& e) {
            out.refused << QString::fromUtf8("“%1” öğesinin koşulu (“%2”) uygulanamıyor: %3")
                               .arg(it.data, it.eleme, e.message());
            continue;
        }
        conditions << condition;
    }
    out.text = conditions.join(QStringLiteral(" And "));
    return out;
}

// Visits the sorted items from last to first, so that each text can stretch right and down up to
// the item placed just before it in the visit. R, B and H carry that item's right limit, bottom
// limit and height.
LabelLayout layoutItems(const QVector<LabelItem>& items, const Surface& s, int fontSize) {
    LabelLayout out;
    out.fontSize = fontSize;
    QVector<const LabelItem*> order;
    for (const LabelItem& it : items)
        if (slot(it.slot) && !it.data.isEmpty())
            order << &it;
    // stable_sort keeps table order among items with equal line and column.
    std::stable_sort(order.begin(), order.end(), [](const LabelItem* a, const LabelItem* b) {
        return a->satir != b->satir ? a->satir < b->satir : a->sutun < b->sutun;
    });
    const int frameRight = s.frame.left() + s.frame.width();
    int R = frameRight - 5;
    int B = s.frame.top() + s.frame.height() - 5;
    int H = 0;
    for (auto i = order.size(); i-- > 0;) {
        const LabelItem& it = *order[i];
        const int n = it.slot;
        // When several items share a slot, each one overwrites it, so the one visited last, which
        // comes earliest in line and column order, decides the placement.
        PlacedText& heading = out.heading[n];
        PlacedText& text = out.data[n];
        const bool noHeading = it.baslik == QLatin1String("Yok");
        const int top = s.origin.y() + mmPx(it.satir);
        const int left = s.origin.x() + mmPx(it.sutun);
        int w = 0;
        // Slot 1 prints no heading and takes no heading width; its Eleme is the salutation and its
        // Başlık switches the frame on or off.
        if (n == 1) {
            out.salutation = it.eleme;
            out.frameVisible = !noHeading;
            heading.visible = false;
        } else if (noHeading) {
            heading.visible = false;
        } else {
            heading.visible = true;
            heading.geometry = QRect(left, top, s.headingWidth, s.lineHeight);
            w = s.headingWidth;
        }
        if (it.satir < 1) {
            text.visible = false;
            continue;
        }
        const int t = top;
        const int l = left + w;
        int height;
        // A top equal to B + 3 means the item is on the same line as the item visited before it,
        // which lies to its right, so it shares that item's height. Otherwise a higher line
        // begins: the right edge returns to 6 inside the frame and the text reaches down to B.
        // Example: frame top 0 and height 100 give B = 95; an item at top 60 gets height 35, B
        // becomes 57, and a further item at top 60 matches 57 + 3 and also gets height 35.
        if (t == B + 3) {
            height = H;
        } else {
            R = frameRight - 6;
            height = B - t;
        }
        // The heading takes the same height as its data text.
        if (n != 1 && heading.visible)
            heading.geometry.setHeight(height);
        const int width = R - l;
        text.geometry = QRect(l, t, width, height);
        text.visible = width > 0 && height > 0;
        // A heading whose line has no room below it is hidden along with its text.
        if (heading.visible && height <= 0)
            heading.visible = false;
        H = height;
        // Sets the limits for the next visited item: it must end 3 pixels left of this text and,
        // if it is on a higher line, 3 pixels above this top.
        R = l - 3;
        B = t - 3;
    }
    return out;
}

}  // namespace labels
