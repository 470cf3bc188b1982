#pragma once

#include "report/report.h"

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QVariant>
#include <functional>

namespace data {
class DataSet;
}

namespace labels {

/// Pixels per millimetre on the label window and in the label report.
constexpr double kPixelsPerMm = 3.8;
/// trunc(mm × 3.8): a label measure in pixels.
int mmPx(double mm);

/// The measures of the label sheet, as the sheet row ("Ayar") of Etiket holds them.
struct SheetSettings {
    int sol = 3;        ///< left (and right) margin, mm
    int ust = 0;        ///< top margin, mm
    int en = 77;        ///< label width, mm
    int boy = 35;       ///< label height, mm
    int yatay = 3;      ///< gap between labels side by side, mm
    int dikey = 3;      ///< gap between labels one above the other, mm
    int yanyana = 2;    ///< labels across
    int altalta = 7;    ///< labels down
    double punto = 12;  ///< font size ("Sütun (mm)" of the sheet row)

    /// The sheet of a new database.
    static SheetSettings seed() { return {}; }
    /// Reads a sheet row by field name; an empty field keeps the seed's value.
    static SheetSettings fromRecord(const std::function<QVariant(const QString&)>& value);
    /// Reads the current record of the sheet cursor; a cursor without a record gives the seed.
    static SheetSettings fromDataSet(data::DataSet& sheet);

    /// The values made safe: counts below 1 become 1, a label width or height below 1 mm
    /// becomes 1 mm, negative margins and gaps become 0, a font size below 1 point becomes the
    /// seed's 12 and one above 255 becomes 255.
    SheetSettings safe() const;
};

/// What the sheet measures give to the report and to the sample label.
struct SheetGeometry {
    double paperWidthMm = 0;
    double paperLengthMm = 0;
    double leftMm = 0, rightMm = 0, topMm = 0, bottomMm = 0;
    double columnGapMm = 0;
    double columnWidthMm = 0;  ///< one label wide
    int columns = 1;           ///< labels across
    int rows = 1;              ///< labels down
    int bandHeightPx = 0;      ///< trunc((Boy + Dikey) × 3.8)
    QSize sampleOutline;       ///< trunc(En × 3.8) × trunc(Boy × 3.8)
    QSize frame;               ///< the label frame on the band: one column wide, band − gap high
    int fontSize = 12;         ///< whole points

    int labelsPerSheet() const { return columns * rows; }
};

/// The geometry of a sheet (its values made safe first).
SheetGeometry sheetGeometry(const SheetSettings& s);

/// What a printout adds to the sheet: the first free label and the printer's offset.
struct PrintOptions {
    /// Number of the first free label on the first sheet, counted column by column (1 is the
    /// top-left label, 2 the one below it).
    int startLabel = 1;
    /// How far every label moves, in millimetres: x to the right, y down (may be negative).
    QPointF offsetMm;
};

/// The page of the label report: the sheet's paper and margins moved by the offset. The
/// bottom margin is set so that exactly `rows` bands fill a column whatever the rounding of
/// the band height.
report::PageSetup pageSetup(const SheetGeometry& g, const QPointF& offsetMm = {});

/// Column (0-based across) and row (0-based down) of a label number (1-based, column by column).
QPoint labelCell(const SheetGeometry& g, int label);

/// The top-left corner, in report pixels on the page, of the band that prints label number
/// `label` (1-based, column by column) on a sheet, with the offset.
QPointF bandOrigin(const SheetGeometry& g, int label, const QPointF& offsetMm = {});

/// Checks a start label against the sheet; returns an empty text or the Turkish refusal.
QString checkStartLabel(const SheetGeometry& g, int startLabel);

}  // namespace labels
