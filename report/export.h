#pragma once

#include "report/prepared.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>

namespace report {

class Report;

/// The file formats a prepared report is saved in.
enum class Format { Native, Html, Xls, Rtf, Csv, Pdf };

struct FormatInfo {
    Format format;
    QString description;  ///< "Excel Dosyası"
    QString extension;    ///< "XLS", without the dot
    /// "Excel Dosyası (*.XLS)|*.XLS"
    QString filter() const;
};

/// The formats in the order the save dialog offers them: the native report file first, then
/// HTML, XLS, RTF, CSV and PDF.
const QVector<FormatInfo>& formats();
const FormatInfo& formatInfo(Format f);

/// Writes a file through a temporary file that replaces the target only when everything was
/// written: a failed export leaves no half-written file under the chosen name.
/// Throws Error with a Turkish message when the file cannot be written.
void writeFileSafely(const QString& path, const std::function<void(QIODevice&)>& write);

/// A writer of a format on a device, fed page by page. The PDF, HTML, RTF and CSV writers
/// write each page as it comes; the spreadsheet and the report file gather their rows or
/// bytes (not the laid-out pages) and write them at the end.
std::unique_ptr<PageSink> writerFor(Format f, QIODevice& d);

/// Exports in a format (Native saves the report file), the pages read one at a time. Throws
/// Error.
void exportTo(Format f, const PageSource& r, const QString& path);
/// Lays a report out straight into a file in a format, holding one laid-out page at a time;
/// nothing is left under the name when it fails. Returns the number of pages. Throws Error and
/// what the report's data set or hooks throw.
int exportReport(Format f, Report& r, const QString& path);

/// PDF of the true page size, text as text with its fonts embedded.
void exportPdf(const PageSource& r, const QString& path);
/// One page (1-based) as a PNG picture, `scale` image pixels per report pixel.
void exportPng(const PageSource& r, int page, const QString& path, double scale = 1.0);

/// One HTML document, the pages in order, each text placed where it stands on the page.
QByteArray htmlDocument(const PageSource& r);
void exportHtml(const PageSource& r, const QString& path);

/// One record per printed line, the fields left to right; UTF-8 with a byte-order mark,
/// values quoted where needed, lines ended by CR LF.
QByteArray csvDocument(const PageSource& r);
void exportCsv(const PageSource& r, const QString& path);

/// Rich text: the lines of each page in order, the fields at their tab positions, a page
/// break between pages.
QByteArray rtfDocument(const PageSource& r);
void exportRtf(const PageSource& r, const QString& path);

/// A legacy Excel workbook (BIFF8 in a compound file): one row per printed line, one cell per
/// field left to right, numbers as numbers.
QByteArray xlsDocument(const PageSource& r);
void exportXls(const PageSource& r, const QString& path);

/// The report file: the prepared pages, loaded back page for page.
QByteArray nativeDocument(const PageSource& r);
void saveNative(const PageSource& r, const QString& path);
/// Throws Error for a missing, foreign, damaged or newer file.
PreparedReport loadNative(const QString& path);
PreparedReport readNative(const QByteArray& bytes, const QString& nameForMessages);

/// The cell value a spreadsheet gets for a printed text: a number when the text is one
/// ("12", "-3,5", "1.234,50"; not "0532..." whose leading zero matters), else the text.
bool spreadsheetNumber(const QString& text, double& value);

}  // namespace report
