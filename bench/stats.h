#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace bench {

inline double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

/// Time this thread spent running (user and system), so that other work on a shared machine
/// does not enter the figures of work done in this process; the data is in the system's
/// cache, so nothing waits for the disk.
class CpuTimer {
public:
    CpuTimer() { restart(); }
    void restart() { start_ = now(); }
    double ms() const { return (now() - start_) / 1e6; }

private:
    static double now() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
    }
    double start_ = 0;
};

/// A size in thousands of cards as the lines name it: "100k", "1m".
inline QString sizeName(int thousands) {
    return thousands >= 1000 && thousands % 1000 == 0 ? QStringLiteral("%1m").arg(thousands / 1000)
                                                       : QStringLiteral("%1k").arg(thousands);
}

inline double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

/// The value as programs read it: always a decimal point ("3.0", not "3") whatever the
/// locale, four significant digits, no exponent for large values.
inline QString number(double v) {
    QString s = std::fabs(v) >= 1e4 ? QString::number(v, 'f', 0) : QString::number(v, 'g', 4);
    if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')) && std::isfinite(v))
        s += QStringLiteral(".0");
    return s;
}

/// Prints one line "name: value".
inline void printLine(const QString& name, double v) {
    std::fputs(qPrintable(name + QStringLiteral(": ") + number(v) + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

/// Copies a file a benchmark wrote into the folder TIZGEN_BENCH_KEEP names, for a look at it.
inline void keepForLook(const QString& path, const QString& name) {
    if (qEnvironmentVariableIsSet("TIZGEN_BENCH_KEEP"))
        QFile::copy(path, qEnvironmentVariable("TIZGEN_BENCH_KEEP") + QLatin1Char('/') + name);
}

}  // namespace bench
