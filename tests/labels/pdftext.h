/*
 * Runs the pdftotext and pdfinfo command-line tools on a finished PDF and turns their text output
 * into values that tests can compare against label geometry. pdfWords parses the bounding-box
 * listing into Word records in millimetres, counting pages as it meets page tags. pdfInfo reads
 * the page count and the page size in points. Each call blocks for up to a minute.
 */
#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QVector>

namespace labeltest {

/// One word of a PDF page as pdftotext -bbox reports it, in millimetres from the page's
/// top-left corner.
struct Word {
    // Stays 0 for a word found before the first page tag, so real pages are numbered from 1.
    int page = 0;
    QString text;
    double left = 0, top = 0, right = 0, bottom = 0;
};

// 72 pt make one inch of 25.4 mm, so an xMin of 8.5 pt becomes about 3.0 mm.
constexpr double kPtToMm = 25.4 / 72.0;

/// The words of every page of a PDF, read back with pdftotext -bbox.
inline QVector<Word> pdfWords(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    // If the tool is missing, fails or runs past the timeout, standard output is empty and the
    // function returns an empty list.
    p.waitForFinished(60000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    QVector<Word> out;
    // The first alternative matches each page opening and carries no captures. The second takes
    // the four coordinates in attribute order and the raw text up to the next tag, so entity
    // escapes in a word are kept as written.
    static const QRegularExpression tag(
        QStringLiteral("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    int page = 0;
    auto it = tag.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        Word w;
        w.page = page;
        w.left = m.captured(1).toDouble() * kPtToMm;
        w.top = m.captured(2).toDouble() * kPtToMm;
        w.right = m.captured(3).toDouble() * kPtToMm;
        w.bottom = m.captured(4).toDouble() * kPtToMm;
        w.text = m.captured(5);
        out << w;
    }
    return out;
}

/// pdfinfo's "Pages" and "Page size" (points).
inline bool pdfInfo(const QString& path, int& pages, double& widthPt, double& heightPt) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    p.waitForFinished(60000);
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    const auto pm = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    const auto sm =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
    // If either line is missing, as when the tool could not run, the function returns false and
    // leaves the out-parameters untouched.
    if (!pm.hasMatch() || !sm.hasMatch())
        return false;
    pages = pm.captured(1).toInt();
    widthPt = sm.captured(1).toDouble();
    heightPt = sm.captured(2).toDouble();
    return true;
}

}  // namespace labeltest
