#pragma once

#include <QString>

namespace data {
class Cursor;
}

namespace layouts {

/// An item string as a layout row stores it: cut to the first 50 characters (the size of the
/// Str fields).
QString storedItemString(const QString& s);

/// Moves the settings cursor to the settings row in use: it stays when its current row's
/// Default is true, else it goes to the first row whose Default is true. Opens the cursor
/// when it is closed. Returns false when no row is marked as the one in use (the cursor then
/// stays where it was).
bool moveToSettingsInUse(data::Cursor& settings);

/// The name of the print form in use: TizgenSec of the settings row in use.
QString layoutInUse(data::Cursor& settings);

/// Stores the chosen print form as the one in use: the settings row in use is put into edit,
/// its TizgenSec set to `name` and posted.
void chooseLayout(data::Cursor& settings, const QString& name);

/// Moves the layout cursor to the row whose Isim is exactly `name`, unless it stands there
/// already; opens the cursor when it is closed. When no row has that name the cursor stays on
/// the row it stood on and false is returned.
bool moveToLayout(data::Cursor& forms, const QString& name);

}  // namespace layouts
