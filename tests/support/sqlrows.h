#pragma once

#include "data/sqlite.h"

#include <QList>
#include <QVariantList>

namespace testsupport {

/// Every row a statement gives, each as its values left to right.
inline QList<QVariantList> rows(data::Connection& c, const QString& sql) {
    data::Statement st = c.prepare(sql);
    QList<QVariantList> out;
    while (st.step()) {
        QVariantList r;
        for (int i = 0; i < st.columnCount(); ++i) r << st.value(i);
        out << r;
    }
    return out;
}

}  // namespace testsupport
