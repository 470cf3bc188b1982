#pragma once

#include "controls/fieldlink.h"
#include "data/datamodule.h"

#include <QPlainTextEdit>

namespace controls {

/// A memo bound to a text field: shows the field of the current record, writes what is typed
/// while the record is edited, and is read-only otherwise. Line breaks are stored as CR LF.
class DBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DBMemo(QWidget* parent = nullptr);
    void setDataSet(data::DataSet* set, const QString& field);
    void setDataSource(data::DataSource* source, const QString& field);
    data::DataSet* dataSet() const { return link_->dataSet(); }
    QString dataField() const { return link_->field(); }
    /// Forces read-only whatever the record's state (the card's editing switch).
    void setFieldReadOnly(bool on);
    /// Reads the field into the text.
    void updateControls();

    /// The text as it is stored in the field.
    static QString storedText(const QString& shown);
    /// The text as the memo shows it.
    static QString shownText(const QString& stored);

    /// Two lines of text: a memo is laid out from there and grows with its window.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

private:
    void updateReadOnly();
    void onChanged();
    FieldLink* link_;
    bool fieldReadOnly_ = false;
    bool reading_ = false;
};

}  // namespace controls
