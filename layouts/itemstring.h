#pragma once

#include "data/errors.h"

#include <QString>

namespace layouts {

/// One item of a print form: where it stands on the A4 page (layout units, 363 × 512) and its font.
struct LayoutItem {
    QString caption;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    QString fontName;
    int fontSize = 0;

    /// Placed items are printed; the others stay in the designer's palette. The height takes
    /// no part in the test.
    bool placed() const { return qint64(left) + top + width != 0; }
};

/// A number in an item string that is not a decimal integer: a conversion error, shown by the
/// program's error display as such.
class ItemConversionError : public data::ConversionError {
public:
    explicit ItemConversionError(const QString& token);
    QString token;
};

/// The printout's strict reading of an item string: font name "0" becomes "Arial", size 0
/// becomes 10; a number that is not a decimal integer (the six-field form included) throws.
/// An eighth field gives the size.
LayoutItem ParseLayoutItem(const QString& s);

/// The designers' reading: as the printout's, but a height that is not a number gives -1 and
/// is read as the font name, so that the older six-field form reads with its font.
LayoutItem readDesignerItem(const QString& s);

/// The item string of an item (seven fields joined by ";"), not yet cut to its field's size.
QString itemString(const LayoutItem& item);

/// The size of a layout row's Str fields: a longer item string is cut to it when stored.
constexpr int itemStringSize = 50;

/// The farthest a converted measure goes either way: far off any page, and two of them still
/// add up within int (an item string may hold any int).
constexpr long long maxPixels = 1 << 28;
/// Layout units to report pixels (96 per inch; A4 is 794 × 1123), truncated towards zero and
/// held within ±maxPixels.
inline int unitsToPixelsX(int v) {
    return static_cast<int>(qBound(-maxPixels, static_cast<long long>(v) * 794 / 363, maxPixels));
}
inline int unitsToPixelsY(int v) {
    return static_cast<int>(qBound(-maxPixels, static_cast<long long>(v) * 1123 / 512, maxPixels));
}

/// The layout that makes the card printout a phone directory.
inline bool isDirectoryLayout(const QString& name) { return name.contains(QLatin1String("Tizgen")); }
/// The layout name that sends printing to the label window.
inline QString labelLayoutName() { return QString::fromUtf8("Etiket Formu"); }

}  // namespace layouts
