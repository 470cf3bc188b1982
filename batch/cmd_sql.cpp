/*
 * Runs one SQL statement against the folder's database file and prints its result as CSV on
 * standard output: a header of column names, then one line per row. The file is opened read-only,
 * and the statement is refused unless SQLite reports it as read-only and nothing but whitespace
 * follows it.
 */
#include "batch/commands.h"
#include "data/database.h"
#include "data/storefile.h"
#include "interchange/cardexport.h"

#include <sqlite3.h>
#include <QDir>
#include <QFileInfo>

namespace batch {

int runSql(const CommandArgs& a) {
    if (a.args.size() != 1) {
        printLine(stderr, QString::fromUtf8("Kullanım: tizgen-batch [--data KLASÖR] sql \"SELECT …\""));
        return 2;
    }
    const QString file = QDir(a.folder).filePath(data::Database::fileName());
    if (!QFileInfo::exists(file)) {
        printLine(stderr, QString::fromUtf8("Veri dosyası “%1” yok.").arg(QDir::toNativeSeparators(file)));
        return 2;
    }
    // read-only: the file is opened so, and the statement must be one that only reads
    const data::ReadOnlyFile opened(file);
    sqlite3* db = opened.db;
    int rc = opened.rc;
    if (rc != SQLITE_OK) {
        printLine(stderr, data::failureMessage(db, rc, file));
        return 2;
    }
    const QByteArray sql = a.args[0].toUtf8();
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, &tail);
    int result = 0;
    if (rc != SQLITE_OK || !st) {
        printLine(stderr, QString::fromUtf8("SQL okunamadı: %1").arg(QString::fromUtf8(sqlite3_errmsg(db))));
        result = 2;
    } else if (!sqlite3_stmt_readonly(st) || QByteArray(tail).trimmed().size() > 0) {
        printLine(stderr, QString::fromUtf8("Yalnızca okuyan tek bir SQL cümlesi çalıştırılır "
                                            "(SELECT …)."));
        result = 2;
    } else {
        const int n = sqlite3_column_count(st);
        // one CSV line without its line end: printLine ends it
        auto csv = [](const QStringList& values) {
            return QString::fromUtf8(interchange::csvLine(values).chopped(2));
        };
        QStringList head;
        for (int i = 0; i < n; ++i) head << QString::fromUtf8(sqlite3_column_name(st, i));
        printLine(stdout, csv(head));
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < n; ++i) {
                const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                // A NULL column gives a null QString, printed as an empty field just like an empty
                // string.
                row << (p ? QString::fromUtf8(p) : QString());
            }
            printLine(stdout, csv(row));
        }
        // The loop stops on anything but a row; only SQLITE_DONE means every row was read, so an
        // error partway still returns 2 after the rows already printed.
        if (rc != SQLITE_DONE) {
            printLine(stderr, data::failureMessage(db, rc, file));
            result = 2;
        }
    }
    // Runs on every branch; after a failed prepare st may be null, which sqlite3_finalize accepts.
    sqlite3_finalize(st);
    return result;
}

}  // namespace batch
