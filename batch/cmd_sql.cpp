#include "batch/commands.h"
#include "data/collation.h"
#include "data/database.h"
#include "data/storefile.h"

#include <sqlite3.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace batch {

namespace {

QString csvField(const QString& s) {
    if (s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('\n')) ||
        s.contains(QLatin1Char('\r'))) {
        QString q = s;
        q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + q + QLatin1Char('"');
    }
    return s;
}

}  // namespace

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
    sqlite3* db = nullptr;
    // read-only: the file is opened so, and the statement must be one that only reads
    int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        printLine(stderr, data::failureMessage(db, rc, file));
        sqlite3_close(db);
        return 2;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, data::busyWaitMs);
    data::registerTurkish(db);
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
        QStringList head;
        for (int i = 0; i < n; ++i) head << csvField(QString::fromUtf8(sqlite3_column_name(st, i)));
        printLine(stdout, head.join(QLatin1Char(',')));
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < n; ++i) {
                const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                row << csvField(p ? QString::fromUtf8(p) : QString());
            }
            printLine(stdout, row.join(QLatin1Char(',')));
        }
        if (rc != SQLITE_DONE) {
            printLine(stderr, data::failureMessage(db, rc, file));
            result = 2;
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return result;
}

}  // namespace batch
