/*
 * Turns laid-out pages into what the rest of the program uses: printed lines and text for
 * searching, rows for the spreadsheet and CSV exports, and painted pictures for screen, image,
 * printer and PDF. A PageSource hands its pages to a PageSink through play(): begin() with the
 * shared head, page() once per page, then end(). RowSink rebuilds the record table from the record
 * and column tags of the runs, and it carries an unfinished record from one page into the next.
 * CollectSink keeps every page, and PaintSink draws each one on a paged device. All painting goes
 * through ReportHead::paint, which expects a painter transform that maps report pixels (96 per
 * inch) to the device.
 */
#include "report/prepared.h"

#include "report/fonts.h"

#include <QHash>
#include <QImage>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace report {

QFont FontSpec::font() const {
    return reportFont(family, pointSize, bold, italic);
}

// Searches by full equality of family, size, weight and slant, so a font that differs only in size
// gets its own index. The indices in TextRun::font stay valid only while fonts is appended to and
// never reordered.
int ReportHead::fontIndex(const FontSpec& f) {
    for (int i = 0; i < fonts.size(); ++i)
        if (fonts[i] == f)
            return i;
    fonts.push_back(f);
    return fonts.size() - 1;
}

QVector<QVector<const TextRun*>> printedLines(const Page& page) {
    // Runs whose tops differ by less than this many pixels stand on one printed line.
    constexpr double kTolerance = 2.0;
    QVector<const TextRun*> runs;
    runs.reserve(page.texts.size());
    for (const TextRun& t : page.texts) runs.push_back(&t);
    // A stable sort keeps runs with equal tops in page order, and the later sort by x keeps runs
    // with equal x in that order too.
    std::stable_sort(runs.begin(), runs.end(), [](const TextRun* a, const TextRun* b) {
        return a->box.top() < b->box.top();
    });
    QVector<QVector<const TextRun*>> lines;
    double lineTop = 0;
    for (const TextRun* r : runs) {
        // The distance is measured from the first run of the current line, not from the previous
        // run. Tops 10, 11.5 and 12.5 make one line of 10 and 11.5, and a new line at 12.5 because
        // 12.5 - 10 = 2.5.
        if (lines.isEmpty() || r->box.top() - lineTop >= kTolerance) {
            lines.push_back({});
            lineTop = r->box.top();
        }
        lines.last().push_back(r);
    }
    for (auto& l : lines)
        std::stable_sort(l.begin(), l.end(),
                         [](const TextRun* a, const TextRun* b) { return a->x < b->x; });
    return lines;
}

void RowSink::begin(const ReportHead& head) {
    columns_ = head.columns;
    record_ = -1;
    cells_.clear();
    if (!columns_.isEmpty()) {
        // A copy is handed over because the callback may move from the list it gets, and columns_
        // must stay intact for the record rows that follow.
        QStringList headings = columns_;
        row_(headings);
    }
}

// The callback may move from cells_; the next new record refills it before anything is written
// into it.
void RowSink::flush() {
    if (record_ >= 0)
        row_(cells_);
    record_ = -1;
}

void RowSink::page(const Page& pg, int) {
    // Without columns, each printed line of the page becomes a row with its texts left to right.
    if (columns_.isEmpty()) {
        for (const auto& line : printedLines(pg)) {
            QStringList cells;
            for (const TextRun* t : line) cells << t->text;
            row_(cells);
        }
        return;
    }
    // the runs of a band are placed one after the other, bands in the order of the records
    for (const TextRun& r : pg.texts) {
        // Runs outside the record table are skipped: fixed texts, runs without a column, and
        // columns beyond the headings.
        if (r.record < 0 || r.column < 0 || r.column >= columns_.size())
            continue;
        // record_ survives between page calls, so a record whose band is split over two pages
        // stays one row. Only a new record number writes out the previous record.
        if (r.record != record_) {
            flush();
            record_ = r.record;
            cells_ = QStringList(columns_.size(), QString());
        }
        QString& cell = cells_[r.column];
        // Joining applies only after the cell's first run. A cell "Ankara" followed by "Merkez"
        // with joinBreaks 1 becomes "Ankara\nMerkez", and with joinBlank "Ankara Merkez"; with
        // neither, the two parts of a word broken to fit run together.
        if (!cell.isEmpty()) {
            if (r.joinBreaks > 0)
                cell += QString(r.joinBreaks, QLatin1Char('\n'));
            else if (r.joinBlank)
                cell += QLatin1Char(' ');
        }
        cell += r.text;
    }
}

void RowSink::end() {
    // The last record is written here, because no later record number came to push it out.
    if (!columns_.isEmpty())
        flush();
}

RecordTable PreparedReport::recordTable() const {
    RecordTable t;
    if (columns.isEmpty())
        return t;
    // The first row a RowSink delivers is always the headings, since columns is not empty here.
    bool heading = true;
    RowSink rows([&](QStringList& row) {
        if (heading)
            t.headings = row;
        else
            t.rows.push_back(std::move(row));
        heading = false;
    });
    play(rows);
    return t;
}

QVector<QStringList> exportRows(const PageSource& r) {
    QVector<QStringList> rows;
    RowSink sink([&](QStringList& row) { rows.push_back(std::move(row)); });
    r.play(sink);
    return rows;
}

QString pageText(const Page& page) {
    QStringList out;
    for (const auto& line : printedLines(page)) {
        QStringList cells;
        for (const TextRun* r : line) cells << r->text;
        out << cells.join(QLatin1Char(' '));
    }
    QString text = out.join(QLatin1Char('\n'));
    // An empty page joins to a null string, so an empty but non-null string is returned instead.
    if (text.isNull())
        text = QLatin1String("");
    return text;
}

QString PageSource::pageText(int page) const {
    if (page < 1 || page > pageCount())
        return {};
    return report::pageText(this->page(page));
}

bool PageSource::pageContains(int page, const QString& what, bool caseSensitive) const {
    if (what.isEmpty())
        return false;
    const QString text = pageText(page);
    if (caseSensitive)
        return text.contains(what);
    // Turkish lower-casing maps 'I' to dotless 'ı' and 'İ' to 'i', so a search for "ışık" finds
    // "IŞIK".
    static const QLocale tr(QLocale::Turkish, QLocale::Turkey);
    return tr.toLower(text).contains(tr.toLower(what));
}

Page PreparedReport::page(int n) const {
    if (n < 1 || n > pages.size())
        return {};
    return pages[n - 1];
}

void PageSource::play(PageSink& sink, int from, int to) const {
    const int count = pageCount();
    // The range is clamped rather than refused: a `to` of -1 or past the end means the last page,
    // and a `from` below 1 means the first. When from > to, the sink still gets begin() and end(),
    // with no pages.
    if (to < 0 || to > count)
        to = count;
    from = std::max(1, from);
    sink.begin(head());
    for (int i = from; i <= to; ++i) sink.page(page(i), i);
    sink.end();
}

void CollectSink::begin(const ReportHead& head) {
    // Only the ReportHead part of out_ is replaced; the pages of an earlier run are dropped before
    // the new ones arrive.
    static_cast<ReportHead&>(out_) = head;
    out_.pages.clear();
}

void CollectSink::page(const Page& page, int) {
    out_.pages.push_back(page);
}

void PageSource::paintPage(QPainter& p, int page) const {
    if (page < 1 || page > pageCount())
        return;
    head().paint(p, this->page(page));
}

void ReportHead::paint(QPainter& p, const Page& pg) const {
    p.save();
    // shapes stand on whole report pixels: drawn crisp, without smoothing
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // Fonts are given in points at 96 pixels per inch; the painter's transform does the rest.
    const double dpi = p.device() ? p.device()->logicalDpiY() : kPixelsPerInch;
    // The transform already scales by dpi / 96, so fonts are scaled by 96 / dpi. On a 600 dpi
    // printer a 10 pt font is set as 1.6 pt, and the 6.25 scale brings it back to 10 pt on paper.
    // On a 96 dpi screen the factor is 1.
    const double fontScale = kPixelsPerInch / (dpi > 0 ? dpi : kPixelsPerInch);
    QVector<QFont> qfonts;
    qfonts.reserve(fonts.size());
    for (const FontSpec& f : fonts) {
        FontSpec scaled = f;
        scaled.pointSize = f.pointSize * fontScale;
        qfonts.push_back(scaled.font());
    }
    for (const RectShape& r : pg.rects) {
        if (r.pen.isValid()) {
            QPen pen(r.pen, r.penWidth);
            pen.setJoinStyle(Qt::MiterJoin);
            p.setPen(pen);
        } else {
            p.setPen(Qt::NoPen);
        }
        p.setBrush(r.brush.isValid() ? QBrush(r.brush) : QBrush(Qt::NoBrush));
        p.drawRect(r.rect);
    }
    p.setBrush(Qt::NoBrush);
    for (const LineShape& l : pg.lines) {
        p.setPen(QPen(l.color, l.width, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(l.line);
    }
    int current = -1;
    QColor color;
    for (const TextRun& t : pg.texts) {
        // The font changes only when the index differs; an index outside fonts keeps the font
        // already set.
        if (t.font != current && t.font >= 0 && t.font < qfonts.size()) {
            current = t.font;
            p.setFont(qfonts[current]);
        }
        // color starts out invalid, so the first run always sets its pen. The NoPen check makes
        // sure text is never drawn with the empty pen left over from a frameless rectangle.
        if (t.color != color || p.pen().style() == Qt::NoPen) {
            color = t.color;
            p.setPen(QPen(color));
        }
        // Up to half a pixel of overhang is allowed, so a run measured a hair wider than its box
        // is not cut.
        const bool clip = t.width > t.box.width() + 0.5;
        if (clip) {
            p.save();
            p.setClipRect(t.box, Qt::IntersectClip);
        }
        p.drawText(QPointF(t.x, t.baseline), t.text);
        if (clip)
            p.restore();
    }
    p.restore();
}

QImage PageSource::pageImage(int page, double scale) const {
    const QSizeF px = head().pagePx() * scale;
    // An A4 page at scale 1 is 793.7 x 1122.5 pixels, rounded up to 794 x 1123. The image is at
    // least 1 x 1 even for an empty paper size.
    QImage img(std::max(1, int(std::ceil(px.width()))), std::max(1, int(std::ceil(px.height()))),
               QImage::Format_RGB32);
    // 96 pixels per inch is 3779.5 dots per meter, rounded to 3780, so the image reports 96 dpi.
    const int dpm = int(std::lround(kPixelsPerInch / 0.0254));
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    img.fill(Qt::white);
    QPainter p(&img);
    p.scale(scale, scale);
    paintPage(p, page);
    return img;
}

PaintSink::~PaintSink() {
    // Ends a painter that is still active when play() stopped with an exception before end() was
    // reached.
    if (painter_ && painter_->isActive())
        painter_->end();
}

void PaintSink::begin(const ReportHead& head) {
    head_ = head;
    first_ = true;
    painter_ = std::make_unique<QPainter>();
    // When begin fails, ok_ is false and page() does nothing for the rest of the run.
    started_ = painter_->begin(&device_);
    ok_ = started_;
}

void PaintSink::page(const Page& page, int) {
    if (!ok_)
        return;
    // Every page but the first asks the device for a new page; the first page uses the one the
    // painter began on.
    if (!first_ && !device_.newPage()) {
        ok_ = false;
        return;
    }
    first_ = false;
    QPainter& p = *painter_;
    // The transform is reset for each page so the scaling does not pile up from page to page.
    p.resetTransform();
    p.scale(device_.logicalDpiX() / kPixelsPerInch, device_.logicalDpiY() / kPixelsPerInch);
    head_.paint(p, page);
}

void PaintSink::end() {
    if (painter_ && painter_->isActive() && !painter_->end())
        ok_ = false;
    painter_.reset();
}

void PageSource::paintPages(QPagedPaintDevice& device, int from, int to) const {
    PaintSink sink(device);
    play(sink, from, to);
}

}  // namespace report
