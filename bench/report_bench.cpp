// Speed of the report engine on generated cards: laying out a three-column card report over the
// contact cursor page by page, and writing the pages as PDF, against the least painting that
// gives the same pages on a QPdfWriter. Timings are medians of repeats, run interleaved, in CPU
// time of this thread. Sizes are given in thousands of cards (1000 runs a million).
#include "bench/gen.h"
#include "bench/stats.h"
#include "data/cursor.h"
#include "data/database.h"
#include "data/reservedrows.h"
#include "report/export.h"
#include "report/report.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

void line(int k, const char* name, double v) {
    bench::printLine(QStringLiteral("report_%1_%2").arg(bench::sizeName(k), QLatin1String(name)),
                     v);
}

void buildReport(report::Report& r, data::DataSet* ds) {
    using report::Control;
    r.title = QStringLiteral("Adres Listesi");
    r.dataSet = ds;
    r.page.leftMm = r.page.rightMm = 8;
    r.page.topMm = r.page.bottomMm = 10;
    r.page.columns = 3;
    r.page.columnGapMm = 4;
    r.pageHeader.height = 36;
    Control title = Control::label(QStringLiteral("Baslik"), QRect(0, 0, 400, 22), r.title);
    title.fontSize = 14;
    title.bold = true;
    r.pageHeader.controls << title << Control::hline(QStringLiteral("Cizgi"), QRect(0, 28, 700, 1));
    r.detail.height = 64;
    Control name =
        Control::field(QStringLiteral("T1"), QRect(0, 2, 230, 16), QStringLiteral("Isim"));
    name.bold = true;
    Control firm =
        Control::field(QStringLiteral("T2"), QRect(0, 18, 230, 14), QStringLiteral("Firma"));
    firm.fontSize = 8;
    Control address =
        Control::field(QStringLiteral("T3"), QRect(0, 32, 230, 28), QStringLiteral("Adres"));
    address.fontSize = 8;
    address.wordWrap = true;
    Control phone =
        Control::field(QStringLiteral("T4"), QRect(130, 2, 100, 14), QStringLiteral("Telefon"));
    phone.fontSize = 8;
    phone.alignment = Qt::AlignRight;
    phone.autoStretch = true;
    r.detail.controls << name << firm << address << phone
                      << Control::hline(QStringLiteral("Alt"), QRect(0, 62, 230, 1));
}

// Times only what a sink does with the pages it is handed (not the laying out before it).
class TimedSink : public report::PageSink {
public:
    explicit TimedSink(report::PageSink& inner) : inner_(inner) {}
    void begin(const report::ReportHead& head) override {
        bench::CpuTimer t;
        inner_.begin(head);
        ms += t.ms();
    }
    void page(const report::Page& page, int number) override {
        bench::CpuTimer t;
        inner_.page(page, number);
        ms += t.ms();
    }
    void end() override {
        bench::CpuTimer t;
        inner_.end();
        ms += t.ms();
    }
    double ms = 0;

private:
    report::PageSink& inner_;
};

// Takes the pages and keeps none.
class NullSink : public report::PageSink {
public:
    void page(const report::Page&, int) override {}
};

// The limit: the same texts, lines and fonts painted straight onto a PDF writer, the font set
// only where it changes.
class DirectSink : public report::PageSink {
public:
    explicit DirectSink(const QString& file) : f_(file) {}
    void begin(const report::ReportHead& head) override {
        f_.open(QIODevice::WriteOnly);
        pdf_ = std::make_unique<QPdfWriter>(&f_);
        pdf_->setResolution(96);
        pdf_->setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        p_ = std::make_unique<QPainter>(pdf_.get());
        // lines as the report draws them: its widths and flat ends, without smoothing
        p_->setRenderHint(QPainter::Antialiasing, false);
        for (const report::FontSpec& s : head.fonts) fonts_ << s.font();
    }
    void page(const report::Page& pg, int number) override {
        QPainter& p = *p_;
        if (number > 1)
            pdf_->newPage();
        // a new page keeps the painter's font and pen
        for (const report::LineShape& l : pg.lines) {
            if (l.color != penColor_ || l.width != penWidth_) {
                penColor_ = l.color;
                penWidth_ = l.width;
                p.setPen(QPen(penColor_, penWidth_, Qt::SolidLine, Qt::FlatCap));
            }
            p.drawLine(l.line);
        }
        for (const report::TextRun& t : pg.texts) {
            if (t.font != current_) {
                p.setFont(fonts_[t.font]);
                current_ = t.font;
            }
            p.drawText(QPointF(t.x, t.baseline), t.text);
        }
    }
    void end() override {
        p_->end();
        p_.reset();
        pdf_.reset();
        f_.close();
    }

private:
    QFile f_;
    std::unique_ptr<QPdfWriter> pdf_;
    std::unique_ptr<QPainter> p_;
    QVector<QFont> fonts_;
    int current_ = -1;
    QColor penColor_;
    double penWidth_ = -1;
};

template <typename F>
double timed(F f) {
    bench::CpuTimer t;
    f();
    return t.ms();
}

void run(int k) {
    const int n = k * 1000;
    QTemporaryDir dir;
    data::Database db(dir.path());
    bench::generateCards(db, n);
    data::Cursor c(db, QStringLiteral("Mustfirmadata"));
    c.open();
    c.setIndexName(QStringLiteral("IndIsim"));
    c.setFilter(data::notReservedFilter());

    report::Report r;
    buildReport(r, &c);
    // the pages are laid out page after page and handed on; none is kept
    int pages = 0;
    const int repeats = n >= 100000 ? 1 : n >= 10000 ? 5 : 15;
    std::vector<double> prepare;
    for (int i = 0; i < repeats; ++i) {
        NullSink none;
        prepare.push_back(timed([&] { pages = r.run(none); }));
    }
    const double prepareMs = bench::median(prepare);
    line(k, "pages", pages);
    line(k, "prepare_ms", prepareMs);
    line(k, "prepare_pages_per_s", pages / (prepareMs / 1000.0));

    const QString pdf = dir.filePath(QStringLiteral("rapor.pdf"));
    const QString direct = dir.filePath(QStringLiteral("direct.pdf"));
    // interleaved, so that both see the same machine; the writing alone is timed
    std::vector<double> pdfTimes, directTimes;
    for (int i = 0; i < repeats; ++i) {
        {
            QFile f(pdf);
            f.open(QIODevice::WriteOnly);
            const auto writer = report::writerFor(report::Format::Pdf, f);
            TimedSink t(*writer);
            r.run(t);
            pdfTimes.push_back(t.ms);
        }
        DirectSink plain(direct);
        TimedSink t(plain);
        r.run(t);
        directTimes.push_back(t.ms);
    }
    const double pdfMs = bench::median(pdfTimes), directMs = bench::median(directTimes);
    line(k, "pdf_ms", pdfMs);
    line(k, "pdf_ms_per_page", pdfMs / pages);
    line(k, "qpdfwriter_ms", directMs);
    line(k, "pdf_vs_qpdfwriter", pdfMs / directMs);
    line(k, "pdf_kb", QFileInfo(pdf).size() / 1024.0);
    // TIZGEN_BENCH_KEEP names a folder that keeps the PDF for a look at it
    bench::keepForLook(pdf, QStringLiteral("report_%1.pdf").arg(bench::sizeName(k)));
    bench::keepForLook(direct, QStringLiteral("qpdfwriter_%1.pdf").arg(bench::sizeName(k)));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // sizes in thousands of cards, as every benchmark takes them (1000 runs a million)
    QList<int> sizes = {1, 10};
    if (argc > 1) {
        sizes.clear();
        for (int i = 1; i < argc; ++i)
            if (const int k = QString::fromLatin1(argv[i]).toInt(); k > 0)
                sizes << k;
    }
    for (int k : sizes) run(k);
    return 0;
}
