#pragma once

#include "interchange/vcard.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>

namespace interchange {

/// A card as texts by field name of the contact table ("Isim", "Telefon", ...), in the forms the
/// import reads: lines of memo fields joined by CR LF, dates as yyyy-mm-dd, numbers plainly.
using CardValues = QMap<QString, QString>;

/// The category word of a code ("Müşteri" for M); empty for the reserved and unknown codes.
QString categoryWord(const QString& code);
/// The code of a category word (singular or plural, any case, Turkish rules); empty if none.
QString categoryCode(const QString& word);

/// The card a vCard gives (the mapping is the table in cardmap.cpp).
CardValues cardFromVCard(const VCard& v);
/// The vCard of a card, version 3 or 4, folded, CRLF line ends.
QByteArray vcardFromCard(const CardValues& card, int version = 3);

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
    CardValues card(const QStringList& row) const;
    /// For our own CSV (ownFormat()): the place in ownFields of each column's field. A row's
    /// card is then each column's text, untrimmed, where it is not blank; a later column of
    /// the same field wins.
    QVector<int> ownColumns() const;

private:
    enum class Role { None, Field, Given, Middle, Family, Prefix, PhoneType, PhoneValue,
                      AddressType, AddressPart, EmailValue, WebValue, OrgName, OrgTitle,
                      Categories, Name };
    struct Column {
        Role role = Role::None;
        QString field;  ///< the field for Role::Field; the part for Role::AddressPart
        int group = 0;  ///< the n of "Phone n - Value"
        bool home = false;  ///< desktop-mail columns that name the home address or phone
        int own = -1;       ///< the place of the field in ownFields, for our own field names
    };
    QVector<Column> columns_;
    QStringList ignored_, understood_;
    int mapped_ = 0;
    bool own_ = true;
};

}  // namespace interchange
