#pragma once

#include <QComboBox>

namespace layouts {

/// The designer's layout chooser: a drop-down arrow over the right end of the name box whose
/// list opens leftwards, over the name box (its parent).
class Chooser : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
};

}  // namespace layouts
