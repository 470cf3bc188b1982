/*
 * Lists the contact fields a merge compares, finds where two cards differ, and combines two cards
 * into one. No value is lost: an unchosen value is moved among the card's other values. mergeCards
 * reads both rows through the cursor inside one transaction. It passes them to mergeValues, which
 * walks mergeRows, which uses mergeFields and shownValue. It then writes only the changed values
 * onto the kept card, stores the united other values and deletes the second card through the
 * cursor. Any failure cancels the edit and refreshes the cursor before rethrowing.
 */
#include "card/cardmerge.h"

#include "data/cursor.h"
#include "data/database.h"
#include "data/reservedrows.h"
#include "data/schema.h"
#include "data/sqlite.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>

namespace card {

namespace {

// Joins the two texts of a "Both" pick with CR LF, the break the card window's memos use.
const QString kLineBreak = QStringLiteral("\r\n");

// The field's index in the contact table
int indexOf(const QString& name) {
    // The result is used as a position in the value vectors; mergeRows skips a field whose
    // position is negative or lies past either vector.
    return data::mustfirmadata().fieldIndex(name);
}

bool isEmpty(const QVariant& v) {
    // A null value, and text that is only whitespace, both count as empty.
    return v.isNull() || v.toString().trimmed().isEmpty();
}

// The other values that keep a value of a field the merge did not keep
void keepAside(const MergeField& f, const QString& text, data::OtherValues& out) {
    // Compiled once; it splits on CR LF, a lone CR or a lone LF, so a memo of three numbers
    // becomes three phones.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    auto add = [&](const char* kind, const QString& label, const QString& value) {
        const data::OtherValue v{QString::fromLatin1(kind), label, value};
        // Blank values are dropped, and a value equal to one already in out is not added a second
        // time.
        if (!value.trimmed().isEmpty() && !out.contains(v))
            out.push_back(v);
    };
    if (f.name == QLatin1String("Telefon") || f.name == QLatin1String("EvTelefon")) {
        // each number a phone of its own, as the card's other numbers are kept
        for (const QString& n : text.split(lineBreak, Qt::SkipEmptyParts))
            add(data::kinds::tel, f.caption, n.trimmed());
    } else if (f.name == QLatin1String("Fax")) {
        add(data::kinds::fax, f.caption, text.trimmed());
    } else if (f.name == QLatin1String("EMail")) {
        add(data::kinds::email, f.caption, text.trimmed());
    } else if (f.name == QLatin1String("Genel")) {
        add(data::kinds::url, f.caption, text.trimmed());
    } else {
        // Any other field is kept under its field name rather than its caption, and its text is
        // kept untrimmed.
        add(data::kinds::field, f.name, text);
    }
}

}  // namespace

const QVector<MergeField>& mergeFields() {
    // Built on the first call only; later calls return the same vector.
    static const QVector<MergeField> fields = [] {
        const std::pair<const char*, const char*> captions[] = {
            {"Isim", "İsim"},
            {"Firma", "Firma"},
            {"MF", "Kategori"},
            {"KisiKurum", "Kişi / Kurum"},
            {"Hitap", "Hitap"},
            {"Kariyer", "Makam"},
            {"Meslek", "Meslek"},
            {"Adres", "İş Adresi"},
            {"Semt", "İş Semti"},
            {"Ilce", "İş İlçesi"},
            {"PostaKodu", "İş Posta Kodu"},
            {"Ili", "İş İli"},
            {"Telefon", "İş Telefonu"},
            {"Fax", "Faks"},
            {"EMail", "E-posta"},
            {"Genel", "Web Sayfası"},
            {"EvAdres", "Ev Adresi"},
            {"EvSemt", "Ev Semti"},
            {"EvIlce", "Ev İlçesi"},
            {"EvPostaKodu", "Ev Posta Kodu"},
            {"EvIl", "Ev İli"},
            {"EvTelefon", "Ev Telefonu"},
            {"TebligatAdresi", "Tebligat Adresi"},
            {"VergiD", "Vergi Dairesi"},
            {"VergiNo", "Vergi Numarası"},
            {"TicaretSicilNo", "Ticaret Sicil Numarası"},
            {"HesapNo", "Hesap Numarası"},
            {"Ucret", "Ücret"},
            {"Odeme_Gunu", "Ödeme Günü"},
            {"Ay", "Aylar"},
            {"Period", "Dönem Sayısı"},
            {"KDV", "KDV"},
            {"Iskonto", "İskonto Oranı"},
            {"Komisyon", "Komisyon"},
            {"UygulanacakFiyat", "Uygulanacak Fiyat"},
            {"CariAldiToplam", "Cari Aldıkları"},
            {"CariVerdiToplam", "Cari Verdikleri"},
            {"Gizli", "Gizli"},
            {"DogumYeri", "Doğum Yeri"},
            {"DogumT", "Doğum Tarihi"},
            {"HüviyetCinsi", "TC Kimlik Numarası"},
            {"HüviyetNumarasi", "SSK Sicil Numarası"},
            {"AnneKizlikSoyadi", "Annesinin Adı ve Kızlık Soyadı"},
            {"BabaAdi", "Babasının Adı ve Soyadı"},
            {"PasaportNo", "Pasaport Numarası"},
            {"PasaportTarih", "Pasaport Tarihi"},
            {"PasaportYer", "Pasaport Yeri"},
            {"EhliyetNo", "Ehliyet Numarası"},
            {"EhliyetTarih", "Ehliyet Tarihi"},
            {"EhliyetYer", "Ehliyet Yeri"},
            {"NufusNo", "Nüfus Numarası"},
            {"NufusTarih", "Nüfus Tarihi"},
            {"NufusYer", "Nüfus Yeri"},
            {"Esi", "Eşi"},
            {"Cocuklari", "Çocukları"},
            {"Tanitan", "Tanıtan"},
            {"Istihbarat", "İstihbarat Bilgileri"},
            {"Baslama", "Giriş"},
            {"Bitis", "Çıkış"},
            {"Donem", "Dönem"},
            {"Gunler", "Günler"},
            {"Saatler", "Saatler"},
        };
        // the memos of the card window
        const QStringList lines = {"Adres", "EvAdres", "Telefon", "EvTelefon", "Istihbarat"};
        QVector<MergeField> out;
        for (const auto& [name, caption] : captions) {
            const QString n = QString::fromUtf8(name);
            // The lines flag marks the memo fields, the ones where keeping both values one under
            // the other makes sense.
            out.push_back({n, QString::fromUtf8(caption), lines.contains(n)});
        }
        // a field added to the table later is merged too, under its own name
        for (const data::FieldDef& f : data::mustfirmadata().fields) {
            const bool known = std::any_of(out.cbegin(), out.cend(),
                                           [&](const MergeField& m) { return m.name == f.name; });
            if (!known && f.name != QLatin1String("Kod"))
                out.push_back({f.name, f.name, false});
        }
        return out;
    }();
    return fields;
}

QString shownValue(const data::FieldDef& f, const QVariant& v) {
    if (v.isNull())
        return QString();
    switch (f.type) {
        case data::FieldType::Date:
            return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
        case data::FieldType::Boolean:
            // Booleans show as Evet or Hayır, so a stored true and a stored 1 compare equal by
            // their shown text.
            return v.toBool() ? QStringLiteral("Evet") : QString::fromUtf8("Hayır");
        default:
            return v.toString();
    }
}

QVector<MergeRow> mergeRows(const QVector<QVariant>& first, const QVector<QVariant>& second) {
    const data::TableDef& t = data::mustfirmadata();
    QVector<MergeRow> rows;
    for (const MergeField& f : mergeFields()) {
        const int i = indexOf(f.name);
        if (i < 0 || i >= first.size() || i >= second.size())
            continue;
        const QString a = shownValue(t.fields[i], first[i]);
        const QString b = shownValue(t.fields[i], second[i]);
        // Values are compared by their shown text. A null on one side and blank text on the other
        // is not counted as a difference.
        if (a == b || (isEmpty(first[i]) && isEmpty(second[i])))
            continue;
        // The proposal is the second card's value only where the kept card's is empty; otherwise
        // the kept card's value stays.
        rows.push_back({f, a, b, isEmpty(first[i]) ? MergePick::Second : MergePick::First});
    }
    return rows;
}

MergedCard mergeValues(const QVector<QVariant>& first, const QVector<QVariant>& second,
                       const data::OtherValues& firstOthers, const data::OtherValues& secondOthers,
                       const QHash<QString, MergePick>& picks) {
    const data::TableDef& t = data::mustfirmadata();
    MergedCard out;
    // The result starts as the kept card. Its other values are then united with the second card's,
    // skipping any value already present.
    out.values = first;
    out.others = firstOthers;
    for (const data::OtherValue& v : secondOthers)
        if (!out.others.contains(v))
            out.others.push_back(v);
    // Only fields that differ are visited, so a pick given for a field where the two cards agree
    // has no effect.
    for (const MergeRow& r : mergeRows(first, second)) {
        const int i = indexOf(r.field.name);
        const data::FieldDef& f = t.fields[i];
        // A field with no entry in picks follows the proposal made by mergeRows.
        const MergePick pick = picks.value(r.field.name, r.pick);
        if (pick == MergePick::Second) {
            out.values[i] = second[i];
            // The kept card's value is set aside in its shown form; a date, for example, goes in
            // as dd.MM.yyyy text.
            keepAside(r.field, r.first, out.others);
        } else if (pick == MergePick::Both && f.type == data::FieldType::Text) {
            const QString a = first[i].toString(), b = second[i].toString();
            // For example, "Bağdat Cad." and "Moda Cad." become "Bağdat Cad.\r\nModa Cad.". If one
            // side is empty, the other side is kept alone with no break.
            const QString both = isEmpty(first[i]) ? b : isEmpty(second[i]) ? a : a + kLineBreak + b;
            // A size of zero or less means the field has no length limit. If the joined text is
            // too long, the first value stays and the second is set aside.
            if (f.size <= 0 || both.size() <= f.size)
                out.values[i] = both;
            else
                keepAside(r.field, r.second, out.others);
        } else {
            keepAside(r.field, r.second, out.others);
        }
    }
    return out;
}

bool mergeable(int kod, const QString& mf) {
    // MF is trimmed before the check, so padding around a reserved category letter does not make a
    // card mergeable.
    return data::isUserCard(kod, mf.trimmed());
}

void mergeCards(data::Cursor& cards, int keptKod, int goneKod,
                const QHash<QString, MergePick>& picks) {
    if (keptKod == goneKod)
        throw data::Error(data::Error::Code::State,
                          QString::fromUtf8("Bir kart kendisiyle birleştirilemez."));
    data::Connection& c = cards.database().connection();
    const QString kodField = QStringLiteral("Kod");
    // Moves the cursor onto the card with this Kod; a card that is not found ends the merge with a
    // State error.
    auto standOn = [&](int kod) {
        if (!cards.locate(kodField, kod))
            throw data::Error(data::Error::Code::State,
                              QString::fromUtf8("%1 kodlu kart bulunamadı.").arg(kod));
    };
    // Refuses reserved cards, then copies every field of the current record by position, which is
    // the order mergeValues expects.
    auto read = [&](int kod) {
        standOn(kod);
        if (!mergeable(kod, cards.text(QStringLiteral("MF"))))
            throw data::Error(data::Error::Code::Constraint,
                              QString::fromUtf8("%1 kodlu kart programa lâzım olan bir hesap; "
                                                "birleştirilemez.")
                                  .arg(kod));
        QVector<QVariant> v(cards.fieldCount());
        for (int i = 0; i < v.size(); ++i) v[i] = cards.value(i);
        return v;
    };
    try {
        // Both cards are read inside the transaction, so the values merged are the ones the write
        // replaces.
        data::Transaction tx(c);
        const QVector<QVariant> first = read(keptKod);
        const QVector<QVariant> second = read(goneKod);
        const MergedCard m = mergeValues(first, second, data::otherValues(c, keptKod),
                                         data::otherValues(c, goneKod), picks);
        // Reading the second card moved the cursor onto it, so the cursor returns to the kept card
        // before editing.
        standOn(keptKod);
        cards.edit();
        // Only fields whose value changed are set, so the record rules see just the real changes.
        for (int i = 0; i < m.values.size(); ++i)
            if (m.values[i] != first[i])
                cards.setValue(i, m.values[i]);
        cards.post();
        data::setOtherValues(c, keptKod, m.others);
        // the other card goes as a card deleted in the card window goes
        standOn(goneKod);
        // The delete goes through the cursor, so the same rules run as for a card deleted in the
        // card window.
        cards.remove();
        tx.commit();
    } catch (...) {
        // rolled back by now: the cursor reads again what is stored
        if (cards.isEditing())
            cards.cancel();
        try {
            cards.refresh();
        } catch (const std::exception&) {
            // the error that stopped the merge is the one to tell
        }
        throw;
    }
    // After a successful merge the cursor is left on the kept card.
    standOn(keptKod);
}

}  // namespace card
