#include "report/report.h"

#include "data/dataset.h"
#include "report/fonts.h"

#include <QDate>
#include <QDateTime>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace report {

namespace {
Control makeControl(ControlKind kind, const QString& name, const QRect& g) {
    Control c;
    c.kind = kind;
    c.name = name;
    c.geometry = g;
    return c;
}
}  // namespace

Control Control::label(const QString& name, const QRect& g, const QString& caption) {
    Control c = makeControl(ControlKind::Label, name, g);
    c.caption = caption;
    return c;
}

Control Control::field(const QString& name, const QRect& g, const QString& fieldName) {
    Control c = makeControl(ControlKind::Field, name, g);
    c.fieldName = fieldName;
    return c;
}

Control Control::rect(const QString& name, const QRect& g) {
    return makeControl(ControlKind::Rect, name, g);
}

Control Control::hline(const QString& name, const QRect& g) {
    return makeControl(ControlKind::HLine, name, g);
}

Control* Band::control(const QString& name) {
    for (Control& c : controls)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

QString displayText(const QVariant& v, const data::FieldDef* def) {
    if (v.isNull() || !v.isValid())
        return {};
    if (data::showsDigits(def, v))
        return data::wholeNumberText(def, v.toLongLong());  // a post code prints its five digits
    switch (v.typeId()) {
        case QMetaType::QDate:
            return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
        case QMetaType::QDateTime:
            return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
        case QMetaType::Bool:
            return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = v.toDouble();
            if (std::floor(d) == d && std::fabs(d) < 1e15)
                return QString::number(qint64(d));
            QString s = QString::number(d, 'g', 15);
            s.replace(QLatin1Char('.'), QLatin1Char(','));
            return s;
        }
        default:
            return v.toString();
    }
}

static QImage metricsDevice() {
    QImage device(1, 1, QImage::Format_RGB32);
    const int dpm = int(std::lround(kPixelsPerInch / 0.0254));
    device.setDotsPerMeterX(dpm);
    device.setDotsPerMeterY(dpm);
    return device;
}

double lineHeightPx(const QString& family, double pointSize, bool bold, bool italic) {
    static const QImage device = metricsDevice();
    return QFontMetricsF(
               FontSpec{mapFontFamily(family), pointSize > 0 ? pointSize : 10, bold, italic}.font(),
               &device)
        .height();
}

namespace laying {

constexpr double kEps = 0.01;
/// Records read at a time by a pass over the data set.
constexpr int kReadAheadRows = 256;

/// A band laid out at the origin, ready to be placed on a page.
struct LaidBand {
    double height = 0;
    QVector<RectShape> rects;
    QVector<LineShape> lines;
    QVector<TextRun> texts;
};

/// Characters measured one by one: Latin letters, digits, punctuation and symbols below
/// U+0250, which is where nearly every text of an address book lies.
constexpr char16_t kQuickChars = 0x250;

struct FontMetrics {
    std::unique_ptr<QFontMetricsF> fm;
    double ascent = 0;
    double lineHeight = 0;
    /// The faces of the Liberation families shape a text below U+0250 letter by letter: their
    /// substitutions act on Hebrew, tone letters and combining marks only, their positioning
    /// on marks and kerning (which report fonts turn off). There the advance of a text is the
    /// sum of its letters' advances, each a whole number of 64ths of a pixel, so the sum is
    /// the shaped advance to the last bit, found without shaping.
    bool quick = false;
    /// A letter's advance by its code: NaN until met, -1 for one that is measured in its text
    /// (a control or format character, or one the face lacks).
    std::vector<double> letters;
    /// Advances of whole texts measured before, for the texts the letters do not give: the
    /// same title, city or heading comes back on many records, and each measure shapes the
    /// text anew.
    QHash<QString, double> advances;

    void setUp(const QFont& font, const QPaintDevice* device) {
        fm = std::make_unique<QFontMetricsF>(font, device);
        ascent = fm->ascent();
        lineHeight = fm->height();
        quick = QFontInfo(font).family().startsWith(QLatin1String("Liberation ")) &&
                !font.kerning();
        letters.assign(kQuickChars, std::numeric_limits<double>::quiet_NaN());
    }

    /// The advance of `s` from its letters; false when a letter is not one of them.
    bool letterSum(const QString& s, double& w) {
        if (!quick)
            return false;
        w = 0;
        for (const QChar ch : s) {
            const char16_t c = ch.unicode();
            if (c >= kQuickChars)
                return false;
            double a = letters[c];
            if (std::isnan(a))
                a = letters[c] = measureLetter(ch);
            if (a < 0)
                return false;
            w += a;
        }
        return true;
    }

    double measureLetter(QChar ch) const {
        switch (ch.category()) {
            case QChar::Other_Control:
            case QChar::Other_Format:
            case QChar::Other_Surrogate:
            case QChar::Other_PrivateUse:
            case QChar::Other_NotAssigned:
            case QChar::Mark_NonSpacing:
            case QChar::Mark_SpacingCombining:
            case QChar::Mark_Enclosing:
            case QChar::Separator_Line:
            case QChar::Separator_Paragraph:
                return -1;
            default:
                break;
        }
        if (!fm->inFont(ch))
            return -1;
        return fm->horizontalAdvance(QString(ch));
    }

    /// The advance of a text met once (a piece of a line being broken).
    double measure(const QString& s) {
        double w = 0;
        return letterSum(s, w) ? w : fm->horizontalAdvance(s);
    }

    /// The advance of a text that may come back.
    double advance(const QString& s) {
        double w = 0;
        if (letterSum(s, w))
            return w;
        if (const auto it = advances.constFind(s); it != advances.cend())
            return *it;
        // a bound on the memory, however many different texts a long run prints
        constexpr int kKeptAdvances = 8192;
        if (advances.size() >= kKeptAdvances)
            advances.clear();
        w = fm->horizontalAdvance(s);
        advances.insert(s, w);
        return w;
    }
};

}  // namespace laying

using namespace laying;

class ReportEngine {
public:
    explicit ReportEngine(Report& r) : r_(r), device_(metricsDevice()) {}

    /// Runs the report's beforePrint, opens the data set and readies the bands.
    void setUp();
    const ReportHead& head() const { return head_; }
    /// The pass over every record: each page goes to the sink when complete, and where it
    /// started to `starts` when given. Returns the page count.
    int run(PageSink& sink, std::vector<PageStart>* starts);
    /// One page laid out from where it starts.
    Page layPage(const PageStart& start);

private:
    /// Lays out record bands from the data set's current record on; a band that does not
    /// fit on the page ends it: `pageDone` gets the page and where the next one starts, and
    /// returns whether to go on. Progress is told when `progress` is set.
    void lay(int printed, bool progress, const std::function<bool(const PageStart&)>& pageDone);

    struct BandCache {
        QVector<int> fieldIndex;  // per control: data field index or -1
        QVector<int> font;        // per control: index into out_.fonts
        QVector<int> column;      // per control: column of the record table or -1
    };

    FontMetrics& metrics(int font);
    void prepareBand(const Band& b, BandCache& cache);
    void prepareColumns(const Band& detail, BandCache& cache);
    void layoutBand(const Band& b, const BandCache& cache, data::DataSet* ds, int record,
                    LaidBand& out);
    void layoutText(const Control& c, int font, const QString& text, bool isField, int record,
                    int column, LaidBand& out, double& bottom);
    void place(const LaidBand& lb, double x, double y);
    /// Starts a new page with its header.
    void newPage();

    /// A text's lines as it is laid out.
    struct TextLines {
        QStringList lines;
        QVector<double> widths;  // a line's advance when known already, else -1
        QVector<bool> blanks;    // a line broken to fit: a blank stood at the break
        QVector<int> breaks;     // the line breaks of the text before a line (0 or 1)
        QStringList paras;
    };

    Report& r_;
    ReportHead head_;
    TextLines lines_;
    QImage device_;
    std::vector<FontMetrics> metrics_;
    BandCache headerCache_, detailCache_;
    LaidBand headerLaid_, detailLaid_;
    Page page_;
    // the page measures, in report pixels
    double left_ = 0, top_ = 0, limit_ = 0, gap_ = 0, colWidth_ = 0;
    int columns_ = 1;
    double yStart_ = 0;
};

FontMetrics& ReportEngine::metrics(int font) {
    if (font >= int(metrics_.size()))
        metrics_.resize(size_t(font) + 1);
    FontMetrics& m = metrics_[size_t(font)];
    if (!m.fm)
        m.setUp(head_.fonts[font].font(), &device_);
    return m;
}

void ReportEngine::prepareBand(const Band& b, BandCache& cache) {
    cache.fieldIndex.clear();
    cache.font.clear();
    for (const Control& c : b.controls) {
        int idx = -1;
        if (c.kind == ControlKind::Field && r_.dataSet)
            idx = r_.dataSet->fieldIndex(c.fieldName);
        cache.fieldIndex.push_back(idx);
        FontSpec f{mapFontFamily(c.fontFamily), c.fontSize > 0 ? c.fontSize : 10, c.bold, c.italic};
        cache.font.push_back(head_.fontIndex(f));
    }
    cache.column = QVector<int>(b.controls.size(), -1);
}

void ReportEngine::prepareColumns(const Band& detail, BandCache& cache) {
    struct Candidate {
        int control;
        QRect g;
        QString heading;
    };
    std::vector<Candidate> found;
    for (int i = 0; i < detail.controls.size(); ++i) {
        const Control& c = detail.controls[i];
        if (!c.enabled)
            continue;
        QString heading = c.column;
        if (heading.isEmpty() && c.kind == ControlKind::Field)
            heading = c.fieldName;
        if ((c.kind == ControlKind::Field || c.kind == ControlKind::Label) && !heading.isEmpty())
            found.push_back({i, c.geometry, heading});
    }
    // reading order: controls whose tops lie within half a line of each other stand on one
    // line, read left to right; lines top to bottom
    std::stable_sort(found.begin(), found.end(),
                     [](const Candidate& a, const Candidate& b) { return a.g.top() < b.g.top(); });
    constexpr int kLineTolerance = 8;
    int lineTop = 0;
    std::vector<std::pair<int, size_t>> order;  // (line top, index in found)
    for (size_t i = 0; i < found.size(); ++i) {
        if (i == 0 || found[i].g.top() - lineTop >= kLineTolerance)
            lineTop = found[i].g.top();
        order.push_back({lineTop, i});
    }
    std::stable_sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first
                                  : found[a.second].g.left() < found[b.second].g.left();
    });
    head_.columns.clear();
    for (const auto& o : order) {
        cache.column[found[o.second].control] = int(head_.columns.size());
        head_.columns << found[o.second].heading;
    }
}

// Splits one paragraph into lines no wider than `width`, breaking at blanks and, for a word
// that is wider than the line, inside the word.
// Each line's advance is kept beside it, so that a line is measured once; and whether a blank
// stood where the line before it was broken (false for the paragraph's first line).
static void wrapParagraph(const QString& para, double width, FontMetrics& m, QStringList& lines,
                          QVector<double>& widths, QVector<bool>& blanks) {
    const double whole = m.advance(para);
    if (whole <= width + kEps) {
        lines << para;
        widths << whole;
        blanks << false;
        return;
    }
    const int firstLine = lines.size();
    bool atBlank = false;
    auto push = [&](const QString& l) {
        blanks << (lines.size() > firstLine && atBlank);
        lines << l;
    };
    QString line;
    int i = 0;
    const int n = para.size();
    while (i < n) {
        // the next word with the blanks before it
        int j = i;
        while (j < n && para[j] == QLatin1Char(' ')) ++j;
        while (j < n && para[j] != QLatin1Char(' ')) ++j;
        const QString piece = para.mid(i, j - i);
        const QString candidate = line + piece;
        if (m.measure(candidate) <= width + kEps) {
            line = candidate;
            i = j;
            continue;
        }
        if (!line.isEmpty()) {
            push(line);
            atBlank = true;
            line.clear();
            // blanks at a break are dropped
            while (i < n && para[i] == QLatin1Char(' ')) ++i;
            continue;
        }
        // a single word wider than the line: as many letters as fit, at least one
        QString word = piece.trimmed();
        i += piece.size() - piece.trimmed().size();
        int k = 1;
        while (k < word.size() && m.measure(word.left(k + 1)) <= width + kEps) ++k;
        push(word.left(k));
        atBlank = false;
        i += k;
    }
    if (!line.isEmpty())
        push(line);
    for (int l = firstLine; l < lines.size(); ++l) widths << -1;  // measured when placed
}

void ReportEngine::layoutText(const Control& c, int font, const QString& text, bool isField, int record,
                        int column, LaidBand& out, double& bottom) {
    const QRect& g = c.geometry;
    if (g.width() <= 0 && !c.autoSize)
        return;
    if (g.height() <= 0 && !c.autoStretch)
        return;
    FontMetrics& m = metrics(font);
    // the engine's own lists, emptied for each text: a long run lays out millions of texts
    TextLines& tl = lines_;
    QStringList& lines = tl.lines;
    QVector<double>& widths = tl.widths;
    QVector<bool>& blanks = tl.blanks;
    QVector<int>& breaks = tl.breaks;
    QStringList& paras = tl.paras;
    lines.clear();
    widths.clear();
    blanks.clear();
    breaks.clear();
    paras.clear();
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
        QString t = text;
        t.remove(QLatin1Char('\r'));
        paras = t.split(QLatin1Char('\n'));
    } else {
        paras << text;  // one line, as most are
    }
    for (int pi = 0; pi < paras.size(); ++pi) {
        const QString& p = paras[pi];
        const int first = lines.size();
        if (c.wordWrap && !c.autoSize) {
            wrapParagraph(p, g.width(), m, lines, widths, blanks);
        } else {
            lines << p;
            widths << -1;
            blanks << false;
        }
        for (int l = first; l < lines.size(); ++l) breaks << (l == first && pi > 0 ? 1 : 0);
    }
    // a memo that ends with a line break does not print an empty last line
    while (lines.size() > 1 && lines.last().isEmpty()) lines.removeLast();
    int count = lines.size();
    if (!c.autoStretch) {
        const int fit = std::max(1, int(std::floor(g.height() / m.lineHeight + kEps)));
        count = std::min(count, fit);
    }
    double maxWidth = 0;
    const int first = out.texts.size();
    int carried = 0;  // line breaks of empty lines, which print no run
    for (int i = 0; i < count; ++i) {
        const QString& s = lines[i];
        const double top = g.top() + i * m.lineHeight;
        if (s.isEmpty()) {
            carried += breaks[i];
            continue;
        }
        TextRun run;
        run.text = s;
        run.font = font;
        run.color = c.color;
        run.field = isField;
        if (column >= 0) {
            run.record = record;
            run.column = column;
            run.joinBreaks = quint8(std::min(255, carried + breaks[i]));
            run.joinBlank = blanks[i];
        }
        carried = 0;
        run.width = widths[i] >= 0 ? widths[i] : m.advance(s);
        maxWidth = std::max(maxWidth, run.width);
        run.box = QRectF(g.left(), top, g.width(), m.lineHeight);
        run.baseline = top + m.ascent;
        if (c.alignment & Qt::AlignRight)
            run.x = g.left() + g.width() - run.width;
        else if (c.alignment & Qt::AlignHCenter)
            run.x = g.left() + (g.width() - run.width) / 2;
        else
            run.x = g.left();
        out.texts.push_back(run);
    }
    if (c.autoSize) {
        for (int i = first; i < out.texts.size(); ++i) {
            out.texts[i].box.setWidth(maxWidth);
            out.texts[i].x = g.left();
        }
    }
    const double textBottom = g.top() + count * m.lineHeight;
    bottom =
        c.autoStretch ? std::max<double>(g.top() + g.height(), textBottom) : g.top() + g.height();
}

void ReportEngine::layoutBand(const Band& b, const BandCache& cache, data::DataSet* ds, int record,
                        LaidBand& out) {
    out.rects.clear();
    out.lines.clear();
    out.texts.clear();
    double height = b.height;
    for (int i = 0; i < b.controls.size(); ++i) {
        const Control& c = b.controls[i];
        if (!c.enabled)
            continue;
        switch (c.kind) {
            case ControlKind::Rect: {
                if (c.geometry.width() <= 0 || c.geometry.height() <= 0)
                    break;
                RectShape s;
                s.rect = QRectF(c.geometry);
                s.pen = c.pen;
                s.penWidth = c.penWidth;
                s.brush = c.background;
                out.rects.push_back(s);
                break;
            }
            case ControlKind::HLine: {
                if (c.geometry.width() <= 0)
                    break;
                LineShape l;
                const double y = c.geometry.top();
                l.line = QLineF(c.geometry.left(), y, c.geometry.left() + c.geometry.width(), y);
                l.width = c.penWidth;
                l.color = c.pen.isValid() ? c.pen : QColor(Qt::black);
                out.lines.push_back(l);
                break;
            }
            case ControlKind::Label:
            case ControlKind::Field: {
                QString text;
                const bool isField = c.kind == ControlKind::Field;
                if (isField) {
                    const int idx = cache.fieldIndex[i];
                    if (ds && idx >= 0)
                        text = displayText(ds->value(idx), ds->fieldDef(idx));
                } else {
                    text = c.caption;
                }
                if (c.onPrint)
                    c.onPrint(ds, text);
                const int bgIndex = out.rects.size();
                double bottom = c.geometry.top() + c.geometry.height();
                layoutText(c, cache.font[i], text, isField, record, cache.column[i], out, bottom);
                if (c.background.isValid() && c.geometry.width() > 0 && bottom > c.geometry.top()) {
                    RectShape s;
                    s.rect = QRectF(c.geometry.left(), c.geometry.top(), c.geometry.width(),
                                    bottom - c.geometry.top());
                    s.pen = QColor();
                    s.brush = c.background;
                    out.rects.insert(bgIndex, s);
                }
                height = std::max(height, bottom);
                break;
            }
        }
    }
    out.height = height;
}

void ReportEngine::place(const LaidBand& lb, double x, double y) {
    for (RectShape s : lb.rects) {
        s.rect.translate(x, y);
        page_.rects.push_back(s);
    }
    for (LineShape l : lb.lines) {
        l.line.translate(x, y);
        page_.lines.push_back(l);
    }
    for (TextRun t : lb.texts) {
        t.box.translate(x, y);
        t.x += x;
        t.baseline += y;
        page_.texts.push_back(t);
    }
}

void ReportEngine::setUp() {
    if (r_.beforePrint)
        r_.beforePrint(r_);
    head_ = ReportHead();
    head_.title = r_.title;
    head_.paperMm = r_.page.paperMm;
    data::DataSet* ds = r_.dataSet;
    if (ds && !ds->isOpen())
        ds->open();

    prepareBand(r_.pageHeader, headerCache_);
    prepareBand(r_.detail, detailCache_);
    if (ds && r_.detail.enabled)
        prepareColumns(r_.detail, detailCache_);

    const PageSetup& ps = r_.page;
    left_ = mmToPx(ps.leftMm);
    top_ = mmToPx(ps.topMm);
    limit_ = mmToPx(ps.paperMm.height() - ps.bottomMm);
    columns_ = std::max(1, ps.columns);
    gap_ = mmToPx(ps.columnGapMm);
    colWidth_ = mmToPx(ps.columnWidthMm);
    if (ps.columnWidthMm <= 0)
        colWidth_ = (mmToPx(ps.paperMm.width() - ps.leftMm - ps.rightMm) - gap_ * (columns_ - 1)) /
                    columns_;
}

void ReportEngine::newPage() {
    page_.rects.clear();
    page_.lines.clear();
    page_.texts.clear();
    yStart_ = top_;
    if (r_.pageHeader.enabled) {
        layoutBand(r_.pageHeader, headerCache_, nullptr, -1, headerLaid_);
        place(headerLaid_, left_, top_);
        yStart_ = top_ + headerLaid_.height;
    }
}

void ReportEngine::lay(int printed, bool progress,
                       const std::function<bool(const PageStart&)>& pageDone) {
    data::DataSet* ds = r_.dataSet;
    // the pass reads the records after this one a block at a time, not one by one
    struct ReadAhead {
        data::DataSet* ds;
        ~ReadAhead() { ds->setReadAhead(0); }
    } ahead{ds};
    ds->setReadAhead(kReadAheadRows);
    const int total = progress && r_.onProgress ? ds->recordCount() : 0;
    int done = 0, lastShown = 0;
    double y = yStart_;
    int column = 0;
    for (; !ds->eof(); ds->next()) {
        ++done;
        if (total > 0) {
            const int p = int(qint64(done) * 100 / total);
            if (p != lastShown && p < 100) {
                lastShown = p;
                r_.onProgress(p);
            }
        }
        if (r_.detail.beforePrint && !r_.detail.beforePrint(ds))
            continue;
        layoutBand(r_.detail, detailCache_, ds, printed++, detailLaid_);
        if (y + detailLaid_.height > limit_ + kEps && y > yStart_ + kEps) {
            if (++column >= columns_) {
                if (!pageDone({ds->recNo(), printed - 1}))
                    return;
                newPage();
                column = 0;
            }
            y = yStart_;
        }
        place(detailLaid_, left_ + column * (colWidth_ + gap_), y);
        y += detailLaid_.height;
    }
}

int ReportEngine::run(PageSink& sink, std::vector<PageStart>* starts) {
    sink.begin(head_);
    if (r_.onProgress)
        r_.onProgress(0);
    int number = 1;
    if (starts)
        starts->push_back({0, 0});
    newPage();
    data::DataSet* ds = r_.dataSet;
    if (ds && r_.detail.enabled) {
        ds->first();
        lay(0, true, [&](const PageStart& next) {
            sink.page(page_, number);
            if (r_.onPage)
                r_.onPage(number);
            ++number;
            if (starts)
                starts->push_back(next);
            return true;
        });
    }
    sink.page(page_, number);
    if (r_.onPage)
        r_.onPage(number);
    if (r_.onProgress)
        r_.onProgress(100);
    sink.end();
    page_ = Page();
    return number;
}

Page ReportEngine::layPage(const PageStart& start) {
    newPage();
    data::DataSet* ds = r_.dataSet;
    if (ds && r_.detail.enabled) {
        if (!ds->isOpen())
            ds->open();
        if (start.recNo <= 0)
            ds->first();
        else
            ds->setRecNo(start.recNo);
        lay(start.printed, false, [](const PageStart&) { return false; });
    }
    Page out = std::move(page_);
    page_ = Page();
    return out;
}

int Report::run(PageSink& sink) {
    ReportEngine e(*this);
    e.setUp();
    return e.run(sink, nullptr);
}

PreparedReport Report::prepare() {
    CollectSink pages;
    run(pages);
    return pages.take();
}

ReportPages::ReportPages(Report& r) : engine_(std::make_unique<ReportEngine>(r)) {
    engine_->setUp();
}

ReportPages::~ReportPages() = default;

const ReportHead& ReportPages::head() const {
    return engine_->head();
}

namespace {
/// Hands each page of the pass to the pages' keeper.
class KeepSink : public PageSink {
public:
    explicit KeepSink(std::function<void(int, const Page&)> f) : f_(std::move(f)) {}
    void page(const Page& page, int number) override { f_(number, page); }

private:
    std::function<void(int, const Page&)> f_;
};
}  // namespace

int ReportPages::run(const std::function<void(int)>& onPage) {
    starts_.clear();
    kept_.clear();
    first_.reset();
    complete_ = false;
    running_ = true;
    KeepSink sink([&](int n, const Page& page) {
        keep(n, page);
        if (onPage)
            onPage(n);
    });
    try {
        engine_->run(sink, &starts_);
    } catch (...) {
        running_ = false;
        throw;
    }
    running_ = false;
    complete_ = true;
    return pageCount();
}

void ReportPages::keep(int n, const Page& page) const {
    if (n == 1) {
        first_ = page;
        return;
    }
    for (auto it = kept_.begin(); it != kept_.end(); ++it)
        if (it->first == n) {
            kept_.erase(it);
            break;
        }
    kept_.emplace_back(n, page);
    if (int(kept_.size()) > kKept)
        kept_.erase(kept_.begin());
}

Page ReportPages::page(int n) const {
    if (n < 1 || n > pageCount())
        return {};
    if (n == 1 && first_)
        return *first_;
    for (auto it = kept_.begin(); it != kept_.end(); ++it)
        if (it->first == n) {
            Page p = it->second;
            if (it + 1 != kept_.end())
                keep(n, p);  // most recently used last
            return p;
        }
    if (running_)
        return {};  // the pass moves the data set: other pages wait for its end
    Page p = engine_->layPage(starts_[size_t(n - 1)]);
    keep(n, p);
    return p;
}

}  // namespace report
