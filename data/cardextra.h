#pragma once

#include <QString>
#include <QVector>

struct sqlite3;

namespace data {

class Connection;
class Database;

/// One further value of a card, beside its fields: a second e-mail, a third phone, a foreign
/// address, a nickname, a property of a vCard we do not know. Kept in KartDiger by the card's
/// Kod in the order of Sira; deleting the card deletes them.
struct OtherValue {
    QString kind;   ///< one of the kinds below
    QString label;  ///< the user's label ("Faks", "İş Yeri 2"), or the field's name for kFieldKind
    QString value;
    bool operator==(const OtherValue& o) const {
        return kind == o.kind && label == o.label && value == o.value;
    }
};
using OtherValues = QVector<OtherValue>;

/// The kinds of other values. A phone, fax, e-mail, web address or address beyond what the
/// card's fields hold; an address is kept as the seven parts of a vCard ADR (post office box;
/// extended; street; locality; region; post code; country), escaped and joined by ";".
namespace kinds {
inline const char* const tel = "TEL";
inline const char* const cell = "CELL";
inline const char* const fax = "FAX";
inline const char* const email = "EMAIL";
inline const char* const url = "URL";
inline const char* const adr = "ADR";
inline const char* const nickname = "NICKNAME";
inline const char* const department = "DEPARTMENT";
inline const char* const anniversary = "ANNIVERSARY";
/// a birthday without a year, as --MMDD
inline const char* const birthday = "BDAY";
/// the whole value of a card field that was longer than the field (label: the field's name)
inline const char* const field = "FIELD";
/// a value under the user's own label
inline const char* const custom = "CUSTOM";
/// a vCard property we do not know, kept verbatim (label: its name; value: the whole line)
inline const char* const vcard = "VCARD";
}  // namespace kinds

/// The Turkish word for a kind, for the card window's list ("Telefon", "E-posta", ...).
QString kindCaption(const QString& kind);
/// The kinds the card window offers, in its order.
QStringList editableKinds();
/// An other value as the card window and the printouts show it: an address as its parts joined
/// by commas, every other kind as it is.
QString otherValueText(const OtherValue& v);
/// The other value a printout item asks for by a label or a kind: the first whose label is the
/// word ("İş Yeri 2"), else the first of the kind the word names ("E-posta", "Faks"), in
/// either case without regard to case (Turkish rules); nullptr for none.
const OtherValue* otherValueFor(const OtherValues& values, const QString& word);

/// The identity and age of a card: its UID (made when the card is made, kept from an imported
/// vCard) and the time of its last change in UTC as yyyy-MM-ddTHH:mm:ssZ. Kept in KartKimlik
/// by Kod, up to date on every write to the contact table (the table's triggers see to it).
struct CardIdentity {
    QString uid;
    QString rev;
};

/// Creates KartDiger, KartKimlik and the contact table's triggers that keep them, when missing,
/// and gives every card without an identity one (its change time: now). Safe to run again.
void ensureCardExtraTables(Connection& c);
/// Registers on a connection how KartKimlik keeps a card's identity: UID_KODU(uid) and
/// REV_KODU(rev) give the value kept for a text (a usual UUID as its bytes, a REV of our form
/// as its seconds, any other text as it is), UID_METNI and REV_METNI give back exactly the
/// text. Every SQL that reads or writes KartKimlik.UID or REV goes through them; a look-up by
/// UID compares the column with UID_KODU(?) so that it keeps to the index.
void registerCardIdentityCodes(sqlite3* db);
/// Rebuilds the KartKimlik of a file that kept identities as text (REV TEXT) with every
/// identity in the compact form; a table that has it is left alone. The contact table's
/// triggers are made anew; the trash's (which reads the table) is dropped for the caller to
/// make anew.
void compactCardIdentities(Connection& c);
/// The file format step that widens the number, mail, web and note fields and adds the tables.
void cardExtraFormatStep(Database& db);

OtherValues otherValues(Connection& c, qint64 kod);
/// Replaces the card's other values with these, in this order.
void setOtherValues(Connection& c, qint64 kod, const OtherValues& values);
/// Appends to the card's other values.
void addOtherValues(Connection& c, qint64 kod, const OtherValues& values);

/// The card's identity; empty texts when it has none (no such card).
CardIdentity cardIdentity(Connection& c, qint64 kod);
/// Sets the card's UID and, when rev is not empty, its change time (else the change time is
/// left as the triggers made it). Throws Error(Constraint) when another card has the UID.
void setCardIdentity(Connection& c, qint64 kod, const QString& uid, const QString& rev = QString());
/// The Kod of the card with the UID, 0 for none.
qint64 kodOfUid(Connection& c, const QString& uid);

/// A new random UID (a version 4 UUID, lower case, without braces).
QString newUid();
/// The time now as a REV: UTC, yyyy-MM-ddTHH:mm:ssZ.
QString revNow();
/// A REV text of any usual form (20261212T101010Z, 2026-12-12T10:10:10Z, with an offset) as
/// yyyy-MM-ddTHH:mm:ssZ in UTC; empty when it is not a time.
QString normalRev(const QString& text);
/// The number the n characters of s from `from` on write in ASCII digits; -1 when one of them
/// is not such a digit (the usual date and time forms are read with it, without a parse).
int digitsAt(QStringView s, int from, int n);
/// Writes yyyy-MM-ddTHH:mm:ssZ (20 characters and a closing zero) into out, for a year of
/// 0 to 9999 and the other parts in their ranges.
void writeRevDigits(char* out, int year, int month, int day, int hour, int minute, int second);

}  // namespace data
