/*
 * Puts the settings cursor or the layout cursor on the right row by a field value, and reads or
 * writes the layout name there. A closed cursor is opened first by the move helpers that every
 * other function here calls.
 */
#include "layouts/layoutrow.h"

#include "data/cursor.h"
#include "layouts/itemstring.h"

namespace layouts {

namespace {
const QString kDefault = QStringLiteral("Default");
const QString kTizgenSec = QStringLiteral("TizgenSec");
}  // namespace

QString storedItemString(const QString& s) {
    return s.left(itemStringSize);
}

bool moveToSettingsInUse(data::Cursor& settings) {
    if (!settings.isOpen())
        settings.open();
    if (settings.recNo() > 0 && settings.value(kDefault).toBool())
        return true;
    return settings.locate(kDefault, true);
}

QString layoutInUse(data::Cursor& settings) {
    // A recNo of 0 is taken to mean that there is no current row. When no row is marked but the
    // cursor stands on one, that row's TizgenSec is still returned.
    if (!moveToSettingsInUse(settings) && settings.recNo() == 0)
        return {};
    return settings.text(kTizgenSec);
}

void chooseLayout(data::Cursor& settings, const QString& name) {
    moveToSettingsInUse(settings);
    if (settings.recNo() == 0)
        return;
    settings.edit();
    try {
        settings.setValue(kTizgenSec, name);
        settings.post();
    } catch (...) {
        if (settings.isEditing())
            settings.cancel();
        throw;
    }
}

bool moveToLayout(data::Cursor& forms, const QString& name) {
    if (!forms.isOpen())
        forms.open();
    if (forms.recNo() > 0 && forms.text(QStringLiteral("Isim")) == name)
        return true;
    return forms.locate(QStringLiteral("Isim"), name);
}

}  // namespace layouts
