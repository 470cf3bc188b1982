// The phone directory of generated cards printed to PDF by `tizgen-batch print` as a whole
// process (time, pages, peak memory), against QPdfWriter painting the same pages' texts and
// rules directly in this process. Sizes are given in thousands of cards (1000 runs a million).
#include "bench/gen.h"
#include "bench/stats.h"
#include "card/cardprint.h"
#include "data/database.h"
#include "data/datamodule.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

void line(int k, const char* name, double v) {
    bench::printLine(
        QStringLiteral("print_directory_%1_%2").arg(bench::sizeName(k), QLatin1String(name)), v);
}

struct ProcessRun {
    double ms = 0;
    double cpuMs = 0;  // user + system time of the child
    double maxRssMb = 0;
    int status = -1;
};

// Runs a program to its end; wall time and the child's own peak resident memory.
ProcessRun runProcess(const QStringList& argv) {
    std::vector<QByteArray> bytes;
    for (const QString& a : argv) bytes.push_back(a.toLocal8Bit());
    std::vector<char*> args;
    for (QByteArray& b : bytes) args.push_back(b.data());
    args.push_back(nullptr);
    QElapsedTimer t;
    t.start();
    const pid_t pid = fork();
    if (pid == 0) {
        // the child's messages would mix with the figures
        if (FILE* f = std::freopen("/dev/null", "w", stdout))
            (void)f;
        execv(args[0], args.data());
        _exit(127);
    }
    ProcessRun r;
    struct rusage ru {};
    int status = 0;
    wait4(pid, &status, 0, &ru);
    r.ms = double(t.nsecsElapsed()) / 1e6;
    r.maxRssMb = double(ru.ru_maxrss) / 1024.0;  // kilobytes on Linux
    r.cpuMs = (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 +
              (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The plain way: the texts and rules of each page painted straight onto a PDF writer as the
// engine hands the page over. Only the painting is timed, not the laying out before it.
class DirectSink : public report::PageSink {
public:
    explicit DirectSink(const QString& file) : file_(file) {}
    void begin(const report::ReportHead& head) override {
        timed([&] {
            file_.open(QIODevice::WriteOnly);
            pdf_ = std::make_unique<QPdfWriter>(&file_);
            pdf_->setResolution(96);
            pdf_->setPageLayout(
                QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
            painter_ = std::make_unique<QPainter>(pdf_.get());
            for (const report::FontSpec& s : head.fonts) fonts_ << s.font();
        });
    }
    void page(const report::Page& pg, int number) override {
        timed([&] {
            if (number > 1)
                pdf_->newPage();
            QPainter& p = *painter_;
            for (const report::LineShape& l : pg.lines) p.drawLine(l.line);
            for (const report::TextRun& tr : pg.texts) {
                p.setFont(fonts_[tr.font]);
                p.drawText(QPointF(tr.x, tr.baseline), tr.text);
            }
        });
    }
    void end() override {
        timed([&] {
            painter_->end();
            painter_.reset();
            pdf_.reset();
            file_.close();
        });
    }
    double ms = 0, cpuMs = 0;

private:
    template <typename F>
    void timed(F f) {
        QElapsedTimer wall;
        wall.start();
        bench::CpuTimer cpu;
        f();
        cpuMs += cpu.ms();
        ms += bench::ms(wall);
    }
    QFile file_;
    std::unique_ptr<QPdfWriter> pdf_;
    std::unique_ptr<QPainter> painter_;
    QVector<QFont> fonts_;
};

void run(int k, const QString& batch, int repeats) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("veri"));
    // the generated book, kept between runs
    bench::prepareBook(folder, k * 1000);
    const QString pdf = dir.filePath(QStringLiteral("rehber.pdf"));
    const QString directPdf = dir.filePath(QStringLiteral("direct.pdf"));
    // interleaved, so that both see the same machine; CPU times beside wall times, since the
    // machine may be shared
    std::vector<double> times, cpu, rss, direct, directCpu;
    int pages = 0;
    for (int i = 0; i < repeats; ++i) {
        const ProcessRun r =
            runProcess({batch, QStringLiteral("--data"), folder, QStringLiteral("print"), pdf});
        if (r.status != 0) {
            std::fprintf(stderr, "tizgen-batch print failed (%d)\n", r.status);
            return;
        }
        times.push_back(r.ms);
        cpu.push_back(r.cpuMs);
        rss.push_back(r.maxRssMb);
        // the same pages, laid out here page by page, for the plain way
        DirectSink d(directPdf);
        {
            TDMKuvPro dm(folder);
            pages = card::runCards(dm, card::PrintJob(), d);
        }
        direct.push_back(d.ms);
        directCpu.push_back(d.cpuMs);
    }

    line(k, "pdf_ms", bench::median(times));
    line(k, "pdf_cpu_ms", bench::median(cpu));
    line(k, "pages", pages);
    line(k, "qpdfwriter_ms", bench::median(direct));
    line(k, "qpdfwriter_cpu_ms", bench::median(directCpu));
    line(k, "vs_qpdfwriter", bench::median(cpu) / bench::median(directCpu));
    line(k, "vs_qpdfwriter_wall", bench::median(times) / bench::median(direct));
    line(k, "rss_mb", *std::max_element(rss.begin(), rss.end()));
    line(k, "pdf_mb", QFileInfo(pdf).size() / 1048576.0);
    // TIZGEN_BENCH_KEEP names a folder that keeps the PDF for a look at it
    bench::keepForLook(pdf, QStringLiteral("rehber_%1.pdf").arg(bench::sizeName(k)));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // tizgen-batch is built beside the benchmarks
    const QString batch = QDir(QCoreApplication::applicationDirPath())
                              .filePath(QStringLiteral("../batch/tizgen-batch"));
    // sizes in thousands of cards, as every benchmark takes them
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        if (const int k = QString::fromLatin1(argv[i]).toInt(); k > 0)
            sizes << k;
    if (sizes.isEmpty())
        sizes = {1, 100};
    for (int k : sizes) {
        // a million cards take minutes a run: once, unless asked otherwise
        int repeats = k >= 1000 ? 1 : 3;
        if (qEnvironmentVariableIntValue("TIZGEN_BENCH_REPEATS") > 0)
            repeats = qEnvironmentVariableIntValue("TIZGEN_BENCH_REPEATS");
        run(k, QDir::cleanPath(batch), repeats);
    }
    return 0;
}
