#pragma once

#include "data/cardextra.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace card {

/// The card window's fourth page, "Diğer Bilgiler": the card's other values as a list of kind,
/// label and value. While the card is being added or changed, values are added, changed and
/// deleted with the fields and buttons under the list; the window writes them with the card.
class OtherValuesPage : public QWidget {
    Q_OBJECT
public:
    explicit OtherValuesPage(QWidget* parent = nullptr);

    /// Shows the values of a card (not modified).
    void load(const data::OtherValues& values);
    data::OtherValues values() const { return values_; }
    /// True when the user changed the list since load.
    bool isModified() const { return modified_; }
    /// Lets the user change the list (while the card is edited) or only read it.
    void setEditable(bool editable);

private:
    void show(int row);
    void rowChosen();
    void addValue();
    void changeValue();
    void deleteValue();
    void fill();
    data::OtherValue typed() const;

    QTableWidget* list_;
    QComboBox* kind_;
    QLineEdit* label_;
    QLineEdit* value_;
    QPushButton *add_, *change_, *delete_;
    data::OtherValues values_;
    bool modified_ = false;
    bool editable_ = false;
};

}  // namespace card
