#pragma once

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>
#include <functional>
#include <memory>

#include <QPainter>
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

/// Counts the objects of its owner that exist now: a page holds one, so that a test sees how
/// many laid-out pages a printout keeps at once.
class LiveCount {
public:
    LiveCount() noexcept { ++count_; }
    LiveCount(const LiveCount&) noexcept { ++count_; }
    LiveCount& operator=(const LiveCount&) noexcept { return *this; }
    ~LiveCount() { --count_; }
    static int now() { return count_; }

private:
    static inline std::atomic<int> count_{0};
};

struct Page {
    QVector<RectShape> rects;
    QVector<LineShape> lines;
    QVector<TextRun> texts;
    LiveCount live;

    /// How many pages exist now in this program.
    static int alive() { return LiveCount::now(); }
    bool isEmpty() const { return rects.isEmpty() && lines.isEmpty() && texts.isEmpty(); }
};

/// The runs of a page grouped into printed lines: runs whose tops lie within a small distance
/// form one line, ordered left to right; lines are ordered top to bottom.
QVector<QVector<const TextRun*>> printedLines(const Page& page);
/// The text of a page: its printed lines, the runs of a line separated by a blank, lines by
/// '\n'.
QString pageText(const Page& page);

/// What every page of a report shares: title, paper, fonts and the record table's columns.
struct ReportHead {
    QString title;
    QSizeF paperMm{210, 297};
    QVector<FontSpec> fonts;
    /// The headings of the columns of the report's records (see TextRun::column); empty for a
    /// report without records.
    QStringList columns;

    QSizeF pagePx() const { return {mmToPx(paperMm.width()), mmToPx(paperMm.height())}; }
    /// Index of a font in `fonts`, added when new.
    int fontIndex(const FontSpec& f);
    /// Paints a page with the painter's transform mapping page pixels to the device.
    void paint(QPainter& p, const Page& page) const;
};

/// Where laid-out pages go, one after the other, as the report engine completes them: a PDF
/// writer, a printer, an export file, the page index of the preview. A page handed over is
/// the sink's to use while the call lasts; the engine reuses it afterwards.
class PageSink {
public:
    virtual ~PageSink() = default;
    /// Before the first page: what every page shares.
    virtual void begin(const ReportHead& head) { (void)head; }
    /// A complete page; `number` counts from 1.
    virtual void page(const Page& page, int number) = 0;
    /// After the last page.
    virtual void end() {}
};

/// Pages read by their number: held in memory (PreparedReport) or laid out again when asked
/// (ReportPages). What the preview shows, prints, searches and exports.
class PageSource {
public:
    virtual ~PageSource() = default;
    virtual const ReportHead& head() const = 0;
    virtual int pageCount() const = 0;
    /// Page n (1-based); an empty page outside the report.
    virtual Page page(int n) const = 0;

    /// The text of a page (1-based), see pageText(const Page&).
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
    /// Hands pages `from` to `to` (1-based, inclusive; -1 for the last) to a sink, one at a
    /// time.
    void play(PageSink& sink, int from = 1, int to = -1) const;
};

/// Paints each page it is handed on a paged device (a PDF writer or a printer), one device
/// page each, page pixels scaled to the device's resolution. newPage() of the device failing
/// stops the painting (see ok()).
class PaintSink : public PageSink {
public:
    explicit PaintSink(QPagedPaintDevice& device) : device_(device) {}
    ~PaintSink() override;
    void begin(const ReportHead& head) override;
    void page(const Page& page, int number) override;
    void end() override;
    /// False when the painter could not start or the device refused a new page.
    bool ok() const { return ok_; }
    bool started() const { return started_; }

private:
    QPagedPaintDevice& device_;
    std::unique_ptr<QPainter> painter_;
    ReportHead head_;
    bool started_ = false;
    bool first_ = true;
    bool ok_ = true;
};

class PreparedReport;
/// The cells a spreadsheet or CSV export writes, row by row: the record table (headings, then
/// one row per record) when the report has columns, else one row per printed line with its
/// texts left to right.
QVector<QStringList> exportRows(const PageSource& r);

/// The rows of exportRows, made page after page: each row goes to `row` as soon as it is
/// complete (a record's row once its last run was seen).
class RowSink : public PageSink {
public:
    explicit RowSink(std::function<void(QStringList&)> row) : row_(std::move(row)) {}
    void begin(const ReportHead& head) override;
    void page(const Page& page, int number) override;
    void end() override;

private:
    void flush();
    std::function<void(QStringList&)> row_;
    QStringList columns_;
    int record_ = -1;
    QStringList cells_;
};

/// The records of a report as a table: a heading per column, one row per printed record band
/// with every value under its heading (an empty value an empty cell, a value of several lines
/// in one cell, its lines broken by '\n').
struct RecordTable {
    QStringList headings;
    QVector<QStringList> rows;
};

/// Every page of a report held in memory: a report file loaded back, a small printout made
/// whole (Report::prepare), pages made by hand in tests.
class PreparedReport : public ReportHead, public PageSource {
public:
    QVector<Page> pages;

    /// The records as a table, read back from the runs of the pages. Empty without columns.
    RecordTable recordTable() const;

    const ReportHead& head() const override { return *this; }
    int pageCount() const override { return pages.size(); }
    Page page(int n) const override;
};

/// Collects every page it is handed into a PreparedReport.
class CollectSink : public PageSink {
public:
    void begin(const ReportHead& head) override;
    void page(const Page& page, int number) override;
    PreparedReport take() { return std::move(out_); }

private:
    PreparedReport out_;
};

}  // namespace report
