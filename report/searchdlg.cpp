/*
 * A fixed-size dialog that asks for a text to search and whether letter case must match. The
 * search button accepts it and cancel rejects it. The caller reads searchText() and matchCase()
 * once the dialog has closed.
 */
#include "report/searchdlg.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace report {

TSearchDlg::TSearchDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TSearchDlg"));
    setWindowTitle(QStringLiteral("Önizleme : Metin Arama"));
    // a fixed border without the title bar's buttons
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    auto* label = new QLabel(QStringLiteral("Aranacak metin :"), this);
    label->setObjectName(QStringLiteral("Label1"));
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("SearchEdit"));
    label->setBuddy(edit_);
    matchCase_ = new QCheckBox(QStringLiteral("Büyük/Küçük harf eşleştir"), this);
    matchCase_->setObjectName(QStringLiteral("CaseSensitive"));
    cancel_ = new QPushButton(QStringLiteral("İptal"), this);
    cancel_->setObjectName(QStringLiteral("CancelButton"));
    search_ = new QPushButton(QStringLiteral("Ara"), this);
    search_->setObjectName(QStringLiteral("SearchButton"));
    // As the default button, Enter in the text field presses search and so accepts the dialog.
    search_->setDefault(true);
    connect(search_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // the text, the case, and the buttons at the two ends of a row below; the window is as large
    // as its font needs and no larger
    edit_->setMinimumWidth(280);
    // Each button is at least 100 by 28 pixels, or larger where its text and the style need more.
    for (QPushButton* b : {cancel_, search_})
        b->setMinimumSize(b->sizeHint().expandedTo(QSize(100, 28)));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    buttons->addWidget(search_);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(12, 12, 12, 12);
    main->setSpacing(2);
    main->addWidget(label);
    main->addWidget(edit_);
    main->addSpacing(6);
    main->addWidget(matchCase_);
    main->addSpacing(10);
    main->addLayout(buttons);
    // With SetFixedSize the window takes exactly the layout's size hint and cannot be resized, so
    // it follows the font.
    main->setSizeConstraint(QLayout::SetFixedSize);
    edit_->setFocus();
}

// Read after the dialog has closed; the text is whatever the field last held, whether the dialog
// was accepted or not.
QString TSearchDlg::searchText() const {
    return edit_->text();
}
bool TSearchDlg::matchCase() const {
    return matchCase_->isChecked();
}

}  // namespace report
