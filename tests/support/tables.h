#pragma once

#include <QString>
#include <QVariantList>
#include <QVector>

namespace testsupport {

/// The rows of a spreadsheet (.xls, read with xlrd) or of a CSV file (read with Python's csv
/// module, UTF-8 with or without BOM), as other programs read them: each row its cells left to
/// right, a text as a QString, a spreadsheet number as a double; an empty cell is "". Runs
/// Debian's /usr/bin/python3; on failure the rows are empty and `error` says why.
QVector<QVariantList> readTable(const QString& path, QString* error = nullptr);

}  // namespace testsupport
