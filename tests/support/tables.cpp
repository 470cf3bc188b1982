/*
 * Reads a spreadsheet or CSV file by running an inline Python script on it and turning the JSON
 * array of rows it prints into QVariantLists.
 */
#include "tests/support/tables.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

namespace testsupport {

QVector<QVariantList> readTable(const QString& path, QString* error) {
    // the first sheet of a workbook; a CSV file through the csv module's own rules (quotes,
    // line breaks inside a cell)
    static const char* script =
        "import sys, json\n"
        "p = sys.argv[1]\n"
        "if p.lower().endswith('.xls'):\n"
        "    import xlrd\n"
        "    s = xlrd.open_workbook(p).sheet_by_index(0)\n"
        "    rows = [[c.value for c in s.row(i)] for i in range(s.nrows)]\n"
        "else:\n"
        "    import csv\n"
        "    with open(p, newline='', encoding='utf-8-sig') as f:\n"
        "        rows = [r for r in csv.reader(f)]\n"
        "print(json.dumps(rows))\n";
    QProcess py;
    // The path goes in as sys.argv[1] made absolute, so the child's working directory does not
    // matter.
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script),
                                                  QFileInfo(path).absoluteFilePath()});
    QVector<QVariantList> rows;
    // A run over 60 seconds or a nonzero exit gives no rows, with the script's standard error as
    // the reason when asked for.
    if (!py.waitForFinished(60000) || py.exitCode() != 0) {
        if (error)
            *error = QString::fromUtf8(py.readAllStandardError());
        return rows;
    }
    // Output that is not a JSON array gives no rows; each inner array becomes one row.
    for (const QJsonValue& r : QJsonDocument::fromJson(py.readAllStandardOutput()).array())
        rows << r.toArray().toVariantList();
    return rows;
}

}  // namespace testsupport
