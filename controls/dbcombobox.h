#pragma once

#include "controls/fieldlink.h"
#include "data/datamodule.h"

#include <QComboBox>

namespace controls {

/// A drop-down list of fixed items bound to a field: shows the item whose text is the field's
/// value and writes the chosen item's text (converted to the field's type) while the record is
/// edited. It cannot be changed while the record is browsed.
class DBComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DBComboBox(QWidget* parent = nullptr);
    void setDataSet(data::DataSet* set, const QString& field);
    void setDataSource(data::DataSource* source, const QString& field);
    void setFieldReadOnly(bool on);
    bool isFieldReadOnly() const;
    void updateControls();

    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    void onActivated(int index);
    FieldLink* link_;
    bool fieldReadOnly_ = false;
};

}  // namespace controls
