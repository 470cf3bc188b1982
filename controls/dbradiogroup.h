#pragma once

#include "controls/fieldlink.h"
#include "data/datamodule.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QVariantList>

namespace controls {

/// A group of radio buttons bound to a field: each item stands for a value; the item whose
/// value the field holds is checked (none for another value). A click writes the item's value
/// while the record is edited; in the browse state the choice cannot be changed.
class DBRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit DBRadioGroup(QWidget* parent = nullptr);
    /// The items' texts and values, laid out in the given number of columns.
    void setItems(const QStringList& texts, const QVariantList& values, int columns = 1);
    void setDataSet(data::DataSet* set, const QString& field);
    void setDataSource(data::DataSource* source, const QString& field);
    /// The checked item, -1 for none.
    int itemIndex() const;
    void updateControls();

private:
    void onClicked(int id);
    FieldLink* link_;
    QButtonGroup* group_;
    QVariantList values_;
};

}  // namespace controls
