#pragma once

#include <QStringList>

namespace data {
class Cursor;
}

namespace interchange {

/// Files dropped on the card window: the .vcf and .csv files among them are counted first (the
/// cards to add, and those that look like cards already there, which are left out), the user
/// is asked "N kart eklensin mi?", and on "Evet" they are added through the same import as
/// tizgen-batch import. Nothing is added on "Hayır", when a file cannot be read, or while the
/// shown card has unsaved changes. Returns the Kod of the first new card, 0 for none.
int dropContacts(data::Cursor& cards, const QStringList& paths);

/// Sets the card window's door for dropped files (on the program's contact table).
void installDoors();

}  // namespace interchange
