#pragma once

#include <QObject>

namespace data {

class Database;

/// Notices what other programs wrote to the data file (tizgen-batch import, a timer job's sync,
/// a second desk's program on a shared folder) and reads it anew into every open data set of
/// the database, so that open windows and lists show it without a restart. The file's change
/// counter (SQLite's data_version) moves with every commit of another connection and costs
/// next to nothing to read, so it may be checked often.
class OutsideChanges : public QObject {
    Q_OBJECT
public:
    explicit OutsideChanges(Database& db, QObject* parent = nullptr);

    /// The change counter as this program's connection sees it.
    qint64 counter();

    /// Compares the counter with the one seen last; when it moved (or data sets were left to
    /// read last time), reads the data sets anew. Returns true when it did. Nothing is done
    /// while this program holds a transaction open.
    bool check();

    /// Reads every open data set of the database anew, each keeping its current record where
    /// that still exists. A data set being edited or filled in is left as it is and read at a
    /// later check, once its edit has ended; so is one the file was too busy to read.
    void refreshAll();

    /// True while some data set still waits to be read anew.
    bool pending() const { return pending_; }

signals:
    /// The data sets were read anew: windows redraw what they made of them.
    void refreshed();

private:
    Database& db_;
    qint64 seen_ = 0;
    bool pending_ = false;
};

}  // namespace data
