#pragma once

#include "interchange/vcard.h"
#include "data/cardextra.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>

#include <vector>

namespace interchange {

/// A card as texts by field name of the contact table ("Isim", "Telefon", ...), in the forms the
/// import reads: lines of memo fields joined by CR LF, dates as yyyy-mm-dd, numbers plainly.
using CardValues = QMap<QString, QString>;

/// A card with all it holds: its fields, its other values, its identity.
struct CardData {
    CardValues values;
    data::OtherValues others;
    QString uid;
    QString rev;             ///< yyyy-MM-ddTHH:mm:ssZ, or empty
    bool group = false;      ///< a vCard group (KIND:group), which is not a contact
};

/// The category word of a code ("Müşteri" for M); empty for the reserved and unknown codes.
QString categoryWord(const QString& code);
/// The code of a category word (singular or plural, any case, Turkish rules); empty if none.
QString categoryCode(const QString& word);

/// The card a vCard gives (the mapping is the table in cardmap.cpp): the fields the vCard's
/// properties fill, the values no field takes as other values, its UID and REV.
CardData cardDataFromVCard(const VCard& v);
/// The same, and in common the fields its standard properties alone give (as if its
/// X-TIZGEN-<FIELD> lines were not there), read in the same pass.
CardData cardDataFromVCard(const VCard& v, CardValues* common);
/// Only the fields of cardDataFromVCard.
CardValues cardFromVCard(const VCard& v);
/// The vCard of a card, version 3 or 4, folded, CRLF line ends: every field (a standard property
/// where one fits, X-TIZGEN-<FIELD> for the rest), every other value (in groups tizgen1,
/// tizgen2, ... with X-ABLABEL for its label), UID and REV. Reading it back gives the same card.
QByteArray vcardFromCard(const CardData& card, int version = 3);
/// What vcardFromCard worked out on the way.
struct VCardWritten {
    /// The fields our reader gets back from the card's standard properties alone (it takes the
    /// numbers of its own cards as they are written).
    CardValues standard;
    /// The fields that went out as X-TIZGEN-<FIELD> too, in the order written.
    QStringList exact;
};
QByteArray vcardFromCard(const CardData& card, int version, VCardWritten* written);
QByteArray vcardFromCard(const CardValues& card, int version = 3);
/// The same bytes as vcardFromCard, written more quickly, for a card without other values whose
/// fields the standard properties carry back as they are (a person's, its texts plain, numbers
/// written the Turkish way, ...): fields holds the texts of the contact table's fields by their
/// place, as CardFields gives them. Adds the card to out and gives true; gives false, adding
/// nothing, for a card it leaves to vcardFromCard. Where it takes the card it fills written (if
/// given) as vcardFromCard would.
bool plainVcardFromCard(const std::vector<QString>& fields, const QString& uid, const QString& rev, int version,
                        QByteArray& out, VCardWritten* written = nullptr);

/// A Turkish telephone number in any written form (+90 216 333 44 55, 0090..., (0216) 333 44 55,
/// 0216-333-4455) as "0216 333 44 55"; a foreign number, or a text with more than a number in
/// it, as written.
QString turkishNumber(const QString& text);

/// The name of the X-TIZGEN property of a field: X-TIZGEN-ODEME-GUNU for Odeme_Gunu.
QString xPropertyOf(const QString& field);
/// The field of an X-TIZGEN property's name, empty for none.
QString fieldOfXProperty(const QString& property);

/// A card with neither name nor firm but an e-mail takes the e-mail's display name ("Ayşe Kaya
/// <ayse@ornek.com>") or the address itself as its name; the address alone stays in EMail.
void nameFromEmail(CardValues& c);

/// The headers of our own CSV's columns for the other values: "Diğer 1 Tür", "Diğer 1 Etiket",
/// "Diğer 1 Değer", ... for n values.
QStringList otherValueHeaders(int n);
/// What a header of our own CSV beyond the fields names: 0 nothing, 1 UID, 2 REV, or
/// 10*n + 0/1/2 for the kind, label and value of the n-th other value (n from 1).
int extraColumnOf(const QString& header);

/// "Ahmet Yılmaz" → {"Ahmet", "Yılmaz"}: the last word is the family name.
QPair<QString, QString> splitName(const QString& isim);

/// A field name as a header may write it, for matching: case, blanks and the Turkish letters
/// left out ("İsim", "ISIM" and "isim" are Isim; "İlçe" is Ilce; "Posta Kodu" is PostaKodu).
QString fieldNameKey(const QString& name);
/// The place in ownFields of the field a header names that way, -1 for none.
int ownFieldOf(const QString& header, const QStringList& ownFields);

/// The columns of a CSV header mapped to the card: our own field names, and the headers of the
/// common contact exports (web-mail and desktop-mail kinds, English and Turkish).
class CsvHeaderMap {
public:
    /// Maps a header line; the columns that map to nothing are listed in ignored().
    explicit CsvHeaderMap(const QStringList& header, const QStringList& ownFields);
    /// True when at least one column maps to the card.
    bool usable() const { return mapped_ > 0; }
    /// True when every column is one of our own field names (our own CSV).
    bool ownFormat() const { return own_; }
    QStringList ignored() const { return ignored_; }
    /// What each column was understood as ("Given Name → İsim"), for messages.
    QStringList understood() const { return understood_; }
    /// The card of one row of values.
    CardValues card(const QStringList& row) const { return cardData(row).values; }
    /// The card of one row with the values no field takes (second e-mails, nicknames, ...).
    CardData cardData(const QStringList& row) const;
    /// For our own CSV (ownFormat()): the place in ownFields of each column's field. A row's
    /// card is then each column's text, untrimmed, where it is not blank; a later column of
    /// the same field wins.
    QVector<int> ownColumns() const;
    /// For our own CSV: what each column beyond the fields holds (extraColumnOf), 0 for a field.
    QVector<int> extraColumns() const;

private:
    enum class Role { None, Field, Given, Middle, Family, Prefix, PhoneType, PhoneValue,
                      AddressType, AddressPart, EmailValue, WebValue, OrgName, OrgTitle,
                      Categories, Name, Other, BirthPart };
    struct Column {
        Role role = Role::None;
        QString field;  ///< the field for Role::Field; the part for Role::AddressPart
        int group = 0;  ///< the n of "Phone n - Value"
        bool home = false;  ///< desktop-mail columns that name the home address or phone
        int own = -1;       ///< the place of the field in ownFields, for our own field names
        int extra = 0;      ///< our own UID, REV and other value columns (extraColumnOf)
    };
    QVector<Column> columns_;
    QStringList header_;
    QStringList ignored_, understood_;
    int mapped_ = 0;
    bool own_ = true;
};

}  // namespace interchange
