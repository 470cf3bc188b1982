#pragma once

#include <QIcon>
#include <QString>

namespace layouts {

/// The glyphs of the designers' buttons ("save", "new", "discard", "print", "font"), drawn
/// here so that they look the same on every desktop.
QIcon designerGlyph(const QString& kind);

}  // namespace layouts
