/*
 * Turns the sheet row's millimetre measures into the label report's page and the pixel places of
 * its bands. SheetSettings is read from a record through a field-reading callback, or taken from
 * the seed when there is no record. sheetGeometry first passes the values through safe(), then
 * derives paper size, margins and whole-pixel sizes through mmPx. pageSetup and bandOrigin then
 * place the page and each label, both shifted by the printer offset. Labels are numbered column by
 * column, so labelCell divides by the row count first.
 */
#include "labels/sheet.h"

#include "data/dataset.h"

#include <algorithm>
#include <cmath>

namespace labels {

int mmPx(double mm) {
    // the product is rounded first so that 8 × 3.8 stays 30.4 and truncates to 30
    return int(std::trunc(std::round(mm * kPixelsPerMm * 1e6) / 1e6));
}

SheetSettings SheetSettings::fromRecord(const std::function<QVariant(const QString&)>& value) {
    SheetSettings s;
    auto whole = [&](const char* field, int& out) {
        const QVariant v = value(QString::fromUtf8(field));
        // A null or invalid value, from an empty field or a name fieldIndex does not find, keeps
        // the seed's value.
        if (!v.isNull() && v.isValid())
            out = v.toInt();
    };
    whole("Sol", s.sol);
    whole("Ust", s.ust);
    whole("En", s.en);
    whole("Boy", s.boy);
    whole("Yatay", s.yatay);
    whole("Dikey", s.dikey);
    whole("Yanyana", s.yanyana);
    whole("Altalta", s.altalta);
    const QVariant p = value(QString::fromUtf8("Sütun (mm)"));
    if (!p.isNull() && p.isValid())
        s.punto = p.toDouble();
    return s;
}

SheetSettings SheetSettings::fromDataSet(data::DataSet& sheet) {
    if (!sheet.isOpen() || sheet.recordCount() == 0)
        return seed();
    return fromRecord([&](const QString& f) {
        const int i = sheet.fieldIndex(f);
        // A field missing from the cursor gives an invalid QVariant, which fromRecord skips.
        return i < 0 ? QVariant() : sheet.value(i);
    });
}

SheetSettings SheetSettings::safe() const {
    SheetSettings s = *this;
    s.yanyana = std::max(1, s.yanyana);
    s.altalta = std::max(1, s.altalta);
    s.en = std::max(1, s.en);
    s.boy = std::max(1, s.boy);
    s.sol = std::max(0, s.sol);
    s.ust = std::max(0, s.ust);
    s.yatay = std::max(0, s.yatay);
    s.dikey = std::max(0, s.dikey);
    if (!(s.punto >= 1))  // also NaN
        s.punto = seed().punto;
    // The 255 cap applies after the seed fallback, so a NaN or 0 becomes 12 and 300 becomes 255.
    s.punto = std::min(255.0, s.punto);
    return s;
}

SheetGeometry sheetGeometry(const SheetSettings& raw) {
    const SheetSettings s = raw.safe();
    SheetGeometry g;
    g.leftMm = s.sol;
    g.rightMm = s.sol;
    g.topMm = s.ust;
    g.bottomMm = 0;
    g.columnGapMm = s.yatay;
    g.columnWidthMm = s.en;
    // The last label has no gap after it and the left margin is repeated on the right; with the
    // seed, (77 + 3) × 2 + 3 − 3 + 3 = 163 mm.
    g.paperWidthMm = double(s.en + s.yatay) * s.yanyana + s.sol - s.yatay + s.sol;
    // With the seed, (35 + 3) × 7 + 0 + 1 = 267 mm.
    g.paperLengthMm = double(s.boy + s.dikey) * s.altalta + s.ust + 1;
    g.columns = s.yanyana;
    g.rows = s.altalta;
    // With the seed, mmPx(38) = trunc(144.4) = 144 pixels per band, and the frame is 144 − mmPx(3)
    // = 144 − 11 = 133 pixels high.
    g.bandHeightPx = mmPx(s.boy + s.dikey);
    g.sampleOutline = QSize(mmPx(s.en), mmPx(s.boy));
    g.frame = QSize(int(report::mmToPx(s.en)), g.bandHeightPx - mmPx(s.dikey));
    g.fontSize = int(s.punto);
    return g;
}

report::PageSetup pageSetup(const SheetGeometry& g, const QPointF& offset) {
    report::PageSetup p = report::PageSetup::custom(g.paperWidthMm, g.paperLengthMm);
    p.leftMm = g.leftMm + offset.x();
    p.rightMm = g.rightMm - offset.x();
    p.topMm = g.topMm + offset.y();
    // the page ends right below the last row of bands, so that a column takes exactly `rows`
    // labels even where the whole-pixel band height is a little longer than the label
    const double columnMm = report::pxToMm(double(g.bandHeightPx) * g.rows);
    // The bottom margin is whatever paper is left under the top margin and `rows` whole-pixel
    // bands, so it moves with the vertical offset.
    p.bottomMm = g.paperLengthMm - p.topMm - columnMm;
    p.columns = g.columns;
    p.columnWidthMm = g.columnWidthMm;
    p.columnGapMm = g.columnGapMm;
    return p;
}

QPoint labelCell(const SheetGeometry& g, int label) {
    // A label number below 1 is treated as label 1.
    const int i = std::max(0, label - 1);
    const int rows = std::max(1, g.rows);
    // With 7 rows and 2 columns, label 9 gives i = 8, column 8 / 7 % 2 = 1, row 8 % 7 = 1. Label
    // 15 wraps back to column 0, row 0.
    return QPoint((i / rows) % std::max(1, g.columns), i % rows);
}

QPointF bandOrigin(const SheetGeometry& g, int label, const QPointF& offset) {
    const QPoint c = labelCell(g, label);
    const double x = report::mmToPx(g.leftMm + offset.x()) +
                     c.x() * (report::mmToPx(g.columnWidthMm) + report::mmToPx(g.columnGapMm));
    // Rows step by the whole-pixel band height, matching the bands the report lays out, rather
    // than by the millimetre height.
    const double y = report::mmToPx(g.topMm + offset.y()) + double(c.y()) * g.bandHeightPx;
    return {x, y};
}

QString checkStartLabel(const SheetGeometry& g, int startLabel) {
    // Accepts 1 to columns × rows inclusive, for example 1 to 14 with the seed sheet.
    if (startLabel >= 1 && startLabel <= g.labelsPerSheet())
        return {};
    return QString::fromUtf8(
               "İlk etiket 1 ile %1 arasında olmalı (bir sayfada %2 × %3 etiket var).")
        .arg(g.labelsPerSheet())
        .arg(g.columns)
        .arg(g.rows);
}

}  // namespace labels
