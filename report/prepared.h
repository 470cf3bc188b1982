#pragma once

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVector>

class QPainter;
class QPagedPaintDevice;
class QImage;

namespace report {

/// Report pixels: 96 per inch.
constexpr double kPixelsPerInch = 96.0;
inline double mmToPx(double mm) {
    return mm * kPixelsPerInch / 25.4;
}
inline double pxToMm(double px) {
    return px * 25.4 / kPixelsPerInch;
}

/// A font of the prepared pages: family (already mapped), size in points, weight and slant.
struct FontSpec {
    QString family;
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool operator==(const FontSpec& o) const {
        return family == o.family && pointSize == o.pointSize && bold == o.bold &&
               italic == o.italic;
    }
    QFont font() const;
};

/// One line of text placed on a page. `box` is the line's box in page pixels (its top is the
/// line's top, its height the line height); the text starts at `x` with its baseline at
/// `baseline` and is `width` wide. Text wider than the box is clipped to it.
struct TextRun {
    QRectF box;
    double x = 0;
    double baseline = 0;
    double width = 0;
    QString text;
    int font = 0;  ///< index into PreparedReport::fonts
    QColor color = Qt::black;
    /// The run belongs to a data field (a record's value), not to a fixed text.
    bool field = false;
    /// Where the run stands in the table of the report's records (the spreadsheet and CSV
    /// exports): the printed detail band it belongs to (0 for the first, -1 for none) and the
    /// column of its control (an index into PreparedReport::columns, -1 for none).
    int record = -1;
    int column = -1;
    /// How the run follows the run before it in the same cell: the line breaks of the value
    /// between them (1 for the next line, 2 after an empty line), or none where the line was
    /// broken to fit the width, with a blank there or inside a word.
    quint8 joinBreaks = 0;
    bool joinBlank = false;
};

struct LineShape {
    QLineF line;
    double width = 1;
    QColor color = Qt::black;
};

struct RectShape {
    QRectF rect;
    double penWidth = 1;
    QColor pen = Qt::black;   ///< invalid: no frame
    QColor brush = QColor();  ///< invalid: not filled
};

struct Page {
    QVector<RectShape> rects;
    QVector<LineShape> lines;
    QVector<TextRun> texts;
};

/// The runs of a page grouped into printed lines: runs whose tops lie within a small distance
/// form one line, ordered left to right; lines are ordered top to bottom.
QVector<QVector<const TextRun*>> printedLines(const Page& page);

class PreparedReport;
/// The cells a spreadsheet or CSV export writes, row by row: the record table (headings, then
/// one row per record) when the report has columns, else one row per printed line with its
/// texts left to right.
QVector<QStringList> exportRows(const PreparedReport& r);

/// The records of a report as a table: a heading per column, one row per printed record band
/// with every value under its heading (an empty value an empty cell, a value of several lines
/// in one cell, its lines broken by '\n').
struct RecordTable {
    QStringList headings;
    QVector<QStringList> rows;
};

/// The pages a report prepared: what previews, prints, searches and exports use.
class PreparedReport {
public:
    QString title;
    QSizeF paperMm{210, 297};
    QVector<FontSpec> fonts;
    QVector<Page> pages;
    /// The headings of the columns of the report's records (see TextRun::column); empty for a
    /// report without records.
    QStringList columns;

    /// The records as a table, read back from the runs of the pages. Empty without columns.
    RecordTable recordTable() const;

    int pageCount() const { return pages.size(); }
    QSizeF pagePx() const { return {mmToPx(paperMm.width()), mmToPx(paperMm.height())}; }
    /// Index of a font in `fonts`, added when new.
    int fontIndex(const FontSpec& f);

    /// The text of a page (1-based): its printed lines, the runs of a line separated by a
    /// blank, lines by '\n'.
    QString pageText(int page) const;
    /// True when the page's text contains `what` (Turkish case rules when not case-sensitive).
    bool pageContains(int page, const QString& what, bool caseSensitive) const;

    /// Paints a page (1-based) with the painter's transform mapping page pixels to the device.
    void paintPage(QPainter& p, int page) const;
    /// The page as a picture, `scale` device pixels per page pixel, white background.
    QImage pageImage(int page, double scale = 1.0) const;
    /// Paints pages `from` to `to` (1-based, inclusive) on a paged device (a PDF writer or a
    /// printer), one device page each; the device's page size is set by the caller.
    void paintPages(QPagedPaintDevice& device, int from = 1, int to = -1) const;

private:
    mutable QVector<QString> textCache_;
};

}  // namespace report
