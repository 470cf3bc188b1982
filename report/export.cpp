/*
 * Turns laid-out report pages into files in six formats, and reads the program's own report format
 * back in. Each format is a PageSink that gets begin with the report head, then page for each page
 * in order, then end. writerFor picks the sink, and exportTo or exportReport lets a PageSource or
 * Report play its pages into it. Files are written through writeFileSafely, so the target changes
 * only when the whole write succeeded; the *Document functions write the same bytes into memory.
 * readNative checks the native file's header, checksum and every count before it sets memory
 * aside.
 */
#include "report/export.h"

#include "report/error.h"
#include "report/report.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>
#include <cmath>

namespace report {

// Builds a file-dialog filter entry, for example "CSV" with its description gives "Virgülle
// Ayrılmış Dosya (*.CSV)|*.CSV".
QString FormatInfo::filter() const {
    return QStringLiteral("%1 (*.%2)|*.%2").arg(description, extension);
}

// The list is built once, on first call, and its order is the order callers see.
const QVector<FormatInfo>& formats() {
    static const QVector<FormatInfo> list = {
        {Format::Native, QStringLiteral("Rapor Dosyası"), QStringLiteral("QRP")},
        {Format::Html, QStringLiteral("İnternet Sayfası"), QStringLiteral("HTM")},
        {Format::Xls, QStringLiteral("Excel Dosyası"), QStringLiteral("XLS")},
        {Format::Rtf, QStringLiteral("Zengin Metin Dosyası"), QStringLiteral("RTF")},
        {Format::Csv, QStringLiteral("Virgülle Ayrılmış Dosya"), QStringLiteral("CSV")},
        {Format::Pdf, QStringLiteral("Adobe Acrobat Reader Dosyası"), QStringLiteral("PDF")},
    };
    return list;
}

// A format missing from the list gets the first entry, the native report file.
const FormatInfo& formatInfo(Format f) {
    for (const FormatInfo& i : formats())
        if (i.format == f)
            return i;
    return formats().first();
}

// Writes through QSaveFile, so the file at path is replaced only when commit succeeds; on any
// failure the old file stays as it was and an Error carries the absolute path for the message.
void writeFileSafely(const QString& path, const std::function<void(QIODevice&)>& write) {
    const QString shown = QFileInfo(path).absoluteFilePath();
    if (path.isEmpty())
        throw Error(QStringLiteral("Dosya adı boş."));
    // Checked before opening so the message names the folder instead of a generic open error.
    if (QFileInfo(path).isDir())
        throw Error(QStringLiteral("\"%1\" bir klasör; dosya yazılamadı.").arg(shown));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("\"%1\" dosyası yazılamadı: %2").arg(shown, file.errorString()));
    try {
        // An exception from the writer discards the temporary file and is passed on unchanged.
        write(file);
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    // A write error is recorded on the device rather than thrown, so it is checked here; the
    // reason is kept before cancelWriting and commit drop the temporary file.
    if (file.error() != QFileDevice::NoError) {
        const QString why = file.errorString();
        file.cancelWriting();
        file.commit();
        throw Error(QStringLiteral("\"%1\" dosyası yazılamadı: %2").arg(shown, why));
    }
    if (!file.commit())
        throw Error(QStringLiteral("\"%1\" dosyası yazılamadı: %2").arg(shown, file.errorString()));
}

std::unique_ptr<PageSink> xlsWriter(QIODevice& d);  // xls.cpp

namespace {

// The PDF of the true page size, text as text with its fonts embedded.
class PdfSink : public PageSink {
public:
    // Holds the device by reference only; the caller keeps it open for the sink's whole life.
    explicit PdfSink(QIODevice& d) : d_(d) {}
    void begin(const ReportHead& head) override {
        pdf_ = std::make_unique<QPdfWriter>(&d_);
        pdf_->setCreator(QStringLiteral("Tizgen"));
        pdf_->setTitle(head.title);
        // With the writer's resolution equal to the report's pixels per inch, page coordinates in
        // pixels land at their true size on the PDF page.
        pdf_->setResolution(int(kPixelsPerInch));
        // The page is exactly the report's paper size in millimetres with zero margins, so nothing
        // is shifted or scaled.
        pdf_->setPageLayout(QPageLayout(
            QPageSize(head.paperMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
            QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        paint_ = std::make_unique<PaintSink>(*pdf_);
        paint_->begin(head);
    }
    void page(const Page& page, int number) override { paint_->page(page, number); }
    // The painting sink is released before the PDF writer because it paints onto that writer.
    void end() override {
        paint_->end();
        paint_.reset();
        pdf_.reset();
    }

private:
    QIODevice& d_;
    std::unique_ptr<QPdfWriter> pdf_;
    std::unique_ptr<PaintSink> paint_;
};

}  // namespace

void exportTo(Format f, const PageSource& r, const QString& path) {
    // writerFor's sink lives only for the play call, and its end runs before writeFileSafely
    // commits the file.
    writeFileSafely(path, [&](QIODevice& d) { r.play(*writerFor(f, d)); });
}

int exportReport(Format f, Report& r, const QString& path) {
    int pages = 0;
    // Unlike exportTo this runs the report itself, returning the number of pages it produced.
    writeFileSafely(path, [&](QIODevice& d) { pages = r.run(*writerFor(f, d)); });
    return pages;
}

void exportPdf(const PageSource& r, const QString& path) {
    exportTo(Format::Pdf, r, path);
}

void exportPng(const PageSource& r, int page, const QString& path, double scale) {
    // Pages are numbered from 1; the check comes before rendering so no image is made for a
    // missing page.
    if (page < 1 || page > r.pageCount())
        throw Error(QStringLiteral("Raporda %1. sayfa yok.").arg(page));
    const QImage img = r.pageImage(page, scale);
    writeFileSafely(path, [&](QIODevice& d) {
        if (!img.save(&d, "PNG"))
            throw Error(QStringLiteral("Resim yazılamadı: %1").arg(path));
    });
}

static QString htmlEscape(const QString& s) {
    return s.toHtmlEscaped();
}

static QString cssNumber(double v) {
    return QString::number(v, 'f', 2);
}

static QString cssColor(const QColor& c) {
    return c.name(QColor::HexRgb);
}

namespace {

// Each page becomes a fixed-size div and every shape or text an absolutely placed element in
// report pixels, so the browser shows the layout as laid out.
class HtmlSink : public PageSink {
public:
    explicit HtmlSink(QIODevice& d) : d_(d) {}
    void begin(const ReportHead& r) override {
        QString out;
        QTextStream s(&out);
        const QSizeF px = r.pagePx();
        s << "<!DOCTYPE html>\n<html lang=\"tr\">\n<head>\n<meta charset=\"utf-8\">\n<title>"
          << htmlEscape(r.title) << "</title>\n<style>\n"
          << "body{background:#808080;margin:0;padding:8px 0}\n"
          << ".page{position:relative;overflow:hidden;background:#fff;margin:0 auto 8px auto;width:"
          << cssNumber(px.width()) << "px;height:" << cssNumber(px.height())
          << "px;page-break-after:always}\n"
          << ".page span{position:absolute;white-space:pre;overflow:hidden}\n"
          << ".page div{position:absolute;box-sizing:border-box}\n";
        // Font n of the report becomes CSS class fN, which each text span names by its font index.
        for (int i = 0; i < r.fonts.size(); ++i) {
            const FontSpec& f = r.fonts[i];
            s << ".f" << i << "{font-family:'" << f.family
              << "',sans-serif;font-size:" << cssNumber(f.pointSize)
              << "pt;font-weight:" << (f.bold ? "bold" : "normal")
              << ";font-style:" << (f.italic ? "italic" : "normal") << "}\n";
        }
        // When printing, the grey background and the gaps between pages are dropped.
        s << "@media "
             "print{body{background:#fff;padding:0}.page{margin:0}}\n</style>\n</head>\n<body>\n";
        s.flush();
        d_.write(out.toUtf8());
    }
    void page(const Page& pg, int number) override {
        QString out;
        QTextStream s(&out);
        s << "<div class=\"page\" id=\"sayfa" << number << "\">\n";
        for (const RectShape& rc : pg.rects) {
            s << "<div style=\"left:" << cssNumber(rc.rect.left())
              << "px;top:" << cssNumber(rc.rect.top()) << "px;width:" << cssNumber(rc.rect.width())
              << "px;height:" << cssNumber(rc.rect.height()) << "px;";
            if (rc.pen.isValid())
                s << "border:" << cssNumber(rc.penWidth) << "px solid " << cssColor(rc.pen) << ";";
            if (rc.brush.isValid())
                s << "background:" << cssColor(rc.brush) << ";";
            s << "\"></div>\n";
        }
        for (const LineShape& l : pg.lines) {
            // A line is drawn as a zero-height box with a top border of the line's width, raised
            // by half that width so the border centres on the line; a line from (10,20) to
            // (110,20) of width 2 gives left 10, top 19, width 100.
            const QRectF b = QRectF(l.line.p1(), l.line.p2()).normalized();
            s << "<div style=\"left:" << cssNumber(b.left())
              << "px;top:" << cssNumber(b.top() - l.width / 2)
              << "px;width:" << cssNumber(b.width())
              << "px;height:0;border-top:" << cssNumber(l.width) << "px solid " << cssColor(l.color)
              << "\"></div>\n";
        }
        for (const TextRun& t : pg.texts) {
            // The width left from the text's start to the box's right edge; with box left 0, width
            // 100, x 10 and a run of 120, w is min(120, 90) = 90.
            const double w = std::min(t.width, t.box.width() - (t.x - t.box.left()));
            s << "<span class=\"f" << t.font << "\" style=\"left:" << cssNumber(t.x)
              << "px;top:" << cssNumber(t.box.top())
              << "px;line-height:" << cssNumber(t.box.height())
              << "px;height:" << cssNumber(t.box.height()) << "px";
            // Only runs wider than their box by more than half a pixel are given a width, which
            // the span's overflow:hidden then clips.
            if (t.width > t.box.width() + 0.5)
                s << ";width:" << cssNumber(std::max(0.0, w)) << "px";
            // Black is left out as the page default, which keeps the output shorter.
            if (t.color != QColor(Qt::black))
                s << ";color:" << cssColor(t.color);
            s << "\">" << htmlEscape(t.text) << "</span>\n";
        }
        s << "</div>\n";
        s.flush();
        d_.write(out.toUtf8());
    }
    void end() override { d_.write("</body>\n</html>\n"); }

private:
    QIODevice& d_;
};

// A document of a format made in memory (for tests and small reports).
QByteArray document(Format f, const PageSource& r) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    r.play(*writerFor(f, buffer));
    buffer.close();
    return bytes;
}

}  // namespace

QByteArray htmlDocument(const PageSource& r) {
    return document(Format::Html, r);
}

void exportHtml(const PageSource& r, const QString& path) {
    exportTo(Format::Html, r, path);
}

static QString csvCell(const QString& v) {
    // A value is quoted when it holds a separator, quote or line break, or starts or ends with
    // white space that a reader might trim.
    const bool quote = v.contains(QLatin1Char(',')) || v.contains(QLatin1Char('"')) ||
                       v.contains(QLatin1Char('\n')) || v.contains(QLatin1Char('\r')) ||
                       v.contains(QLatin1Char(';')) ||
                       (!v.isEmpty() && (v.front().isSpace() || v.back().isSpace()));
    if (!quote)
        return v;
    QString q = v;
    // Quotes inside are doubled, so a"b is written as "a""b".
    q.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

namespace {

class CsvSink : public PageSink {
public:
    // RowSink gathers the page's texts into rows and calls back with each row, which is written as
    // one comma-joined line ending in CRLF, in UTF-8.
    explicit CsvSink(QIODevice& d)
        : d_(d), rows_([this](QStringList& row) {
              QStringList cells;
              for (const QString& v : row) cells << csvCell(v);
              d_.write((cells.join(QLatin1Char(',')) + QLatin1String("\r\n")).toUtf8());
          }) {}
    void begin(const ReportHead& head) override {
        d_.write("\xEF\xBB\xBF");
        rows_.begin(head);
    }
    void page(const Page& page, int number) override { rows_.page(page, number); }
    void end() override { rows_.end(); }

private:
    QIODevice& d_;
    RowSink rows_;
};

}  // namespace

QByteArray csvDocument(const PageSource& r) {
    return document(Format::Csv, r);
}

void exportCsv(const PageSource& r, const QString& path) {
    exportTo(Format::Csv, r, path);
}

static QByteArray cp1254Fallback(ushort u) {
    char byte = 0;
    switch (u) {
        case 0x011E:
            byte = char(0xD0);
            break;  // Ğ
        case 0x011F:
            byte = char(0xF0);
            break;  // ğ
        case 0x0130:
            byte = char(0xDD);
            break;  // İ
        case 0x0131:
            byte = char(0xFD);
            break;  // ı
        case 0x015E:
            byte = char(0xDE);
            break;  // Ş
        case 0x015F:
            byte = char(0xFE);
            break;  // ş
        default:
            // Outside the six Turkish letters above, characters from 0xA0 to 0xFF keep their own
            // value as the byte, except the six values those letters take; 0x00E7 gives \'e7,
            // 0x00D0 gives "?".
            if (u >= 0xA0 && u <= 0xFF && u != 0xD0 && u != 0xF0 && u != 0xDD && u != 0xFD &&
                u != 0xDE && u != 0xFE)
                byte = char(u);
    }
    if (!byte)
        return QByteArrayLiteral("?");
    static const char hex[] = "0123456789abcdef";
    QByteArray out("\\'");
    out += hex[(uchar(byte) >> 4) & 0xF];
    out += hex[uchar(byte) & 0xF];
    return out;
}

static QByteArray rtfText(const QString& s) {
    QByteArray out;
    out.reserve(s.size() + 8);
    for (const QChar ch : s) {
        const ushort u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u < 0x20) {
            continue;
        } else if (u < 0x80) {
            out += char(u);
        } else {
            // the Unicode letter, then its code-page 1254 byte for readers without Unicode
            out += "\\u" + QByteArray::number(qint16(u)) + cp1254Fallback(u);
        }
    }
    return out;
}

// Fifteen twips to a report pixel, rounded to nearest: 10 px gives 150, 0.5 px gives 8.
static int twips(double px) {
    return int(std::lround(px * 15.0));
}

namespace {

class RtfSink : public PageSink {
public:
    explicit RtfSink(QIODevice& d) : d_(d) {}
    void begin(const ReportHead& r) override {
        fonts_ = r.fonts;
        first_ = true;
        QByteArray s;
        s += "{\\rtf1\\ansi\\ansicpg1254\\deff0\\uc1\n{\\fonttbl";
        for (int i = 0; i < r.fonts.size(); ++i) {
            const QString fam = r.fonts[i].family;
            // The font family kind is guessed from the name: Mono is modern, Serif without Sans is
            // roman, anything else swiss.
            const char* kind =
                fam.contains(QLatin1String("Mono")) ? "\\fmodern"
                : fam.contains(QLatin1String("Serif")) && !fam.contains(QLatin1String("Sans"))
                    ? "\\froman"
                    : "\\fswiss";
            s += "{\\f" + QByteArray::number(i) + kind + "\\fcharset162 " + rtfText(fam) + ";}";
        }
        // With no fonts the table still gets an f0, because the header names f0 as the default
        // font.
        if (r.fonts.isEmpty())
            s += "{\\f0\\fswiss\\fcharset162 Liberation Sans;}";
        s += "}\n{\\info{\\title " + rtfText(r.title) + "}}\n";
        const QSizeF px = r.pagePx();
        // Paper size and zero margins are set both for the document and for its section, in twips.
        s += "\\paperw" + QByteArray::number(twips(px.width())) + "\\paperh" +
             QByteArray::number(twips(px.height())) +
             "\\margl0\\margr0\\margt0\\margb0\\sectd\\pgwsxn" +
             QByteArray::number(twips(px.width())) + "\\pghsxn" +
             QByteArray::number(twips(px.height())) +
             "\\marglsxn0\\margrsxn0\\margtsxn0\\margbsxn0\n";
        d_.write(s);
    }
    // Each printed line becomes one paragraph whose space before is the gap from the previous
    // line's bottom and whose line height is exact, so lines keep their vertical positions.
    void page(const Page& page, int) override {
        QByteArray s;
        double prevBottom = 0;
        const auto lines = printedLines(page);
        for (int li = 0; li < lines.size(); ++li) {
            const auto& line = lines[li];
            double top = line.first()->box.top(), height = 0;
            for (const TextRun* t : line) height = std::max(height, t->box.height());
            s += "\\pard\\plain";
            // Every page after the first starts with a page break on its first paragraph.
            if (!first_ && li == 0)
                s += "\\pagebb";
            // A negative \sl means an exact line height; with the previous bottom at 40 px and
            // this line's top at 55 px, the space before is 225 twips.
            s += "\\sb" + QByteArray::number(std::max(0, twips(top - prevBottom))) +
                 "\\sa0\\sl-" + QByteArray::number(std::max(1, twips(height))) + "\\slmult0";
            // a tab stop at each field's left edge places the field where it stands on the page
            double lastStop = -1;
            for (const TextRun* t : line) {
                // A stop is set only for runs starting right of the margin and more than half a
                // pixel past the last stop, so runs sharing a position share one stop.
                if (t->x > 0.5 && t->x > lastStop + 0.5) {
                    s += "\\tx" + QByteArray::number(twips(t->x));
                    lastStop = t->x;
                }
            }
            s += ' ';
            lastStop = -1;
            for (const TextRun* t : line) {
                if (t->x > 0.5 && t->x > lastStop + 0.5) {
                    s += "\\tab ";
                    lastStop = t->x;
                } else if (lastStop >= 0) {
                    s += ' ';
                }
                // value gives a default FontSpec for an index outside the table instead of
                // failing.
                const FontSpec& f = fonts_.value(t->font);
                // RTF font sizes are in half points, so 10 pt becomes \fs20.
                s += "{\\f" + QByteArray::number(t->font) + "\\fs" +
                     QByteArray::number(int(std::lround(f.pointSize * 2)));
                if (f.bold)
                    s += "\\b";
                if (f.italic)
                    s += "\\i";
                s += ' ' + rtfText(t->text) + '}';
            }
            s += "\\par\n";
            prevBottom = top + height;
        }
        // An empty page still gets a paragraph with a page break, so the page count is kept.
        if (lines.isEmpty() && !first_)
            s += "\\pard\\plain\\pagebb\\par\n";
        first_ = false;
        d_.write(s);
    }
    void end() override { d_.write("}\n"); }

private:
    QIODevice& d_;
    QVector<FontSpec> fonts_;
    bool first_ = true;
};

}  // namespace

QByteArray rtfDocument(const PageSource& r) {
    return document(Format::Rtf, r);
}

void exportRtf(const PageSource& r, const QString& path) {
    exportTo(Format::Rtf, r, path);
}

static const char kMagic[] = "TIZGEN-RAPOR\n";
// 2: the record table's columns, and each run's record and column
static constexpr quint32 kNativeVersion = 2;
// What a report of this program holds at most: a million cards as a directory or labels make
// some tens of thousands of pages, each of some hundreds of items. A file that says more is
// refused before anything is set aside for it.
static constexpr quint64 kMaxNativePayload = quint64(1) << 30;
// The limits below bound the counts readNative believes.
static constexpr qint32 kMaxNativePages = 500000;
static constexpr qint32 kMaxNativeFonts = 10000;
static constexpr qint32 kMaxNativeItems = 1000000;

namespace {

// The report file: the pages go into the payload as they come (the laid-out pages are not
// kept); the payload is packed and written at the end, after its size and checksum.
class NativeSink : public PageSink {
public:
    explicit NativeSink(QIODevice& d) : d_(d) {}
    // The payload holds title, paper size, fonts, page count, the pages, and then the column
    // names; readNative reads in this same order.
    void begin(const ReportHead& r) override {
        payload_.clear();
        s_ = std::make_unique<QDataStream>(&payload_, QIODevice::WriteOnly);
        QDataStream& s = *s_;
        s.setVersion(QDataStream::Qt_6_0);
        s << r.title << r.paperMm << qint32(r.fonts.size());
        for (const FontSpec& f : r.fonts) s << f.family << f.pointSize << f.bold << f.italic;
        // The position of the page count is kept, because the count is known only after the last
        // page.
        countAt_ = s.device()->pos();
        s << qint32(0);  // the page count, filled in at the end
        columns_ = r.columns;
        pages_ = 0;
    }
    void page(const Page& pg, int) override {
        QDataStream& s = *s_;
        s << qint32(pg.rects.size());
        for (const RectShape& x : pg.rects) s << x.rect << x.penWidth << x.pen << x.brush;
        s << qint32(pg.lines.size());
        for (const LineShape& x : pg.lines) s << x.line << x.width << x.color;
        s << qint32(pg.texts.size());
        for (const TextRun& x : pg.texts)
            s << x.box << x.x << x.baseline << x.width << x.text << qint32(x.font) << x.color
              << x.field << qint32(x.record) << qint32(x.column) << x.joinBreaks << x.joinBlank;
        ++pages_;
    }
    void end() override {
        QDataStream& s = *s_;
        s << qint32(columns_.size());
        for (const QString& c : columns_) s << c;
        // Goes back to the placeholder to write the real page count, after the column names are
        // already written.
        s.device()->seek(countAt_);
        s << qint32(pages_);
        s_.reset();
        // qCompress puts the unpacked size before the packed bytes, which readNative checks before
        // unpacking.
        const QByteArray packed = qCompress(payload_, 6);
        payload_.clear();
        QByteArray out(kMagic);
        QDataStream h(&out, QIODevice::Append);
        h.setVersion(QDataStream::Qt_6_0);
        // The header is the magic text, the version, the packed size and the SHA-256 of the packed
        // bytes; with the 13-byte magic that is 57 bytes before the packed data.
        h << kNativeVersion << quint64(packed.size());
        out += QCryptographicHash::hash(packed, QCryptographicHash::Sha256);
        d_.write(out);
        d_.write(packed);
    }

private:
    QIODevice& d_;
    QByteArray payload_;
    std::unique_ptr<QDataStream> s_;
    qint64 countAt_ = 0;
    QStringList columns_;
    int pages_ = 0;
};

}  // namespace

QByteArray nativeDocument(const PageSource& r) {
    return document(Format::Native, r);
}

void saveNative(const PageSource& r, const QString& path) {
    exportTo(Format::Native, r, path);
}

// Pdf, and any value not listed, gets the PDF sink.
std::unique_ptr<PageSink> writerFor(Format f, QIODevice& d) {
    switch (f) {
        case Format::Native:
            return std::make_unique<NativeSink>(d);
        case Format::Html:
            return std::make_unique<HtmlSink>(d);
        case Format::Xls:
            return xlsWriter(d);
        case Format::Rtf:
            return std::make_unique<RtfSink>(d);
        case Format::Csv:
            return std::make_unique<CsvSink>(d);
        case Format::Pdf:
            break;
    }
    return std::make_unique<PdfSink>(d);
}

PreparedReport readNative(const QByteArray& bytes, const QString& name) {
    const QString notOurs =
        QStringLiteral("\"%1\" bir rapor dosyası değil; yüklenemedi.").arg(name);
    const QString damaged = QStringLiteral("\"%1\" rapor dosyası bozuk; yüklenemedi.").arg(name);
    const int magicLen = int(sizeof(kMagic) - 1);
    if (!bytes.startsWith(QByteArray(kMagic, magicLen)))
        throw Error(notOurs);
    // The 12 header bytes after the magic are the 4-byte version and the 8-byte packed size.
    QDataStream h(bytes.mid(magicLen, 12));
    h.setVersion(QDataStream::Qt_6_0);
    quint32 version = 0;
    quint64 size = 0;
    h >> version >> size;
    if (h.status() != QDataStream::Ok)
        throw Error(damaged);
    // Version 0 and versions newer than this program writes are refused; version 1 files load
    // without the record, column and join fields and the column table.
    if (version == 0 || version > kNativeVersion)
        throw Error(QStringLiteral("\"%1\" rapor dosyası bu programın okuyamadığı bir sürümde "
                                   "(%2); yüklenemedi.")
                        .arg(name)
                        .arg(version));
    const int headerLen = magicLen + 12 + 32;
    // The file must be exactly header plus packed size long, so extra or missing bytes count as
    // damage.
    if (quint64(bytes.size()) != headerLen + size)
        throw Error(damaged);
    const QByteArray hash = bytes.mid(magicLen + 12, 32);
    const QByteArray packed = bytes.mid(headerLen);
    if (QCryptographicHash::hash(packed, QCryptographicHash::Sha256) != hash)
        throw Error(damaged);
    // The packed pages name their unpacked size first; zlib gives at most about a thousand
    // bytes for each byte it reads, so a larger size is a lie, and qUncompress would set the
    // memory aside before finding out.
    if (packed.size() < 4)
        throw Error(damaged);
    // Read big-endian, the order qCompress writes the size in.
    const quint64 unpackedSize = quint64(uchar(packed[0])) << 24 | quint64(uchar(packed[1])) << 16 |
                                 quint64(uchar(packed[2])) << 8 | quint64(uchar(packed[3]));
    if (unpackedSize > kMaxNativePayload || unpackedSize > quint64(packed.size()) * 1032 + 64)
        throw Error(damaged);
    const QByteArray payload = qUncompress(packed);
    // The unpacked size must match what the header promised.
    if (payload.isEmpty() || quint64(payload.size()) != unpackedSize)
        throw Error(damaged);

    PreparedReport r;
    QDataStream s(payload);
    s.setVersion(QDataStream::Qt_6_0);
    // A count is believed only when the bytes left can hold that many items at their
    // smallest (so nothing is set aside that the file does not hold) and it stays within what
    // a report of this program makes.
    auto count = [&](qint32 n, qint64 smallest, qint64 most) {
        if (s.status() != QDataStream::Ok || n < 0 || n > most ||
            qint64(n) * smallest > s.device()->bytesAvailable())
            throw Error(damaged);
        return n;
    };
    // the smallest a stored item takes: texts 4 bytes (their length), colours 11, rectangles
    // and lines 32, sizes 16
    constexpr qint64 fontBytes = 4 + 8 + 1 + 1, pageBytes = 3 * 4, rectBytes = 32 + 8 + 11 + 11,
                     lineBytes = 32 + 8 + 11, textBytes = 32 + 3 * 8 + 4 + 4 + 11 + 1;
    qint32 n = 0;
    s >> r.title >> r.paperMm >> n;
    r.fonts.resize(count(n, fontBytes, kMaxNativeFonts));
    for (FontSpec& f : r.fonts) s >> f.family >> f.pointSize >> f.bold >> f.italic;
    s >> n;
    r.pages.resize(count(n, pageBytes, kMaxNativePages));
    for (Page& pg : r.pages) {
        s >> n;
        pg.rects.resize(count(n, rectBytes, kMaxNativeItems));
        for (RectShape& x : pg.rects) s >> x.rect >> x.penWidth >> x.pen >> x.brush;
        s >> n;
        pg.lines.resize(count(n, lineBytes, kMaxNativeItems));
        for (LineShape& x : pg.lines) s >> x.line >> x.width >> x.color;
        s >> n;
        pg.texts.resize(count(n, textBytes, kMaxNativeItems));
        for (TextRun& x : pg.texts) {
            qint32 font = 0;
            s >> x.box >> x.x >> x.baseline >> x.width >> x.text >> font >> x.color >> x.field;
            if (version >= 2) {
                qint32 record = -1, column = -1;
                s >> record >> column >> x.joinBreaks >> x.joinBlank;
                x.record = record;
                x.column = column;
            }
            // A text naming a font outside the table is refused, so later lookups by index stay in
            // range.
            if (font < 0 || font >= r.fonts.size())
                throw Error(damaged);
            x.font = font;
        }
    }
    if (version >= 2) {
        s >> n;
        r.columns.resize(count(n, 4, kMaxNativeItems));
        for (QString& c : r.columns) s >> c;
    }
    // Every payload byte must be used; leftover bytes mean the file does not match this layout.
    if (s.status() != QDataStream::Ok || !s.atEnd())
        throw Error(damaged);
    // A paper size that is not positive or is 10000 mm or more is refused.
    if (!(r.paperMm.width() > 0 && r.paperMm.height() > 0 && r.paperMm.width() < 10000 &&
          r.paperMm.height() < 10000))
        throw Error(damaged);
    return r;
}

PreparedReport loadNative(const QString& path) {
    QFile f(path);
    // A missing file is told apart from one that cannot be opened.
    if (!f.exists())
        throw Error(QStringLiteral("File does not exist"));
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("\"%1\" dosyası okunamadı: %2").arg(path, f.errorString()));
    // Files larger than the payload limit are refused before readAll loads them.
    if (quint64(f.size()) > kMaxNativePayload)
        throw Error(QStringLiteral("\"%1\" rapor dosyası bozuk; yüklenemedi.").arg(path));
    return readNative(f.readAll(), path);
}

// Reads Turkish-style numbers with dots between groups of three digits and a comma before the
// decimals: "-1.234,5" gives -1234.5. "1.23" is refused, and value is left unchanged whenever the
// result is false.
bool spreadsheetNumber(const QString& text, double& value) {
    static const QRegularExpression re(
        QStringLiteral("^([-+]?)(\\d{1,3}(?:\\.\\d{3})+|\\d+)(?:,(\\d+))?$"));
    const QString t = text.trimmed();
    const auto m = re.match(t);
    if (!m.hasMatch())
        return false;
    QString whole = m.captured(2);
    whole.remove(QLatin1Char('.'));
    // A whole part with a leading zero such as "007" is treated as text, though "0,5" passes.
    if (whole.size() > 1 && whole.front() == QLatin1Char('0'))
        return false;
    const QString frac = m.captured(3);
    // More than 15 digits in all is refused, beyond what a double holds exactly.
    if (whole.size() + frac.size() > 15)
        return false;
    bool ok = false;
    const double v = (whole + (frac.isEmpty() ? QString() : QLatin1Char('.') + frac)).toDouble(&ok);
    if (!ok)
        return false;
    value = m.captured(1) == QLatin1String("-") ? -v : v;
    return true;
}

}  // namespace report
