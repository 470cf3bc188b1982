/*
 * Shows a card's other values as a read-only table of kind, label and value, edited with a kind
 * chooser, two text fields and three buttons beneath it. The page edits its own copy in values_:
 * load replaces that copy and clears the modified flag, and the add, change and delete handlers
 * change the copy from the typed fields, set the flag and rebuild the table through fill. Choosing
 * a row copies that value into the fields. setEditable runs again after every rebuild and every
 * selection change, so the change and delete buttons follow whether a row is chosen.
 */
#include "card/othervaluespage.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace card {

OtherValuesPage::OtherValuesPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DigerPage"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 6);
    list_ = new QTableWidget(0, 3, this);
    list_->setObjectName(QStringLiteral("DigerListe"));
    list_->setAccessibleName(QStringLiteral("Diğer bilgiler"));
    list_->setHorizontalHeaderLabels({QStringLiteral("Tür"), QStringLiteral("Etiket"), QStringLiteral("Değer")});
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->verticalHeader()->hide();
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setCornerButtonEnabled(false);
    for (QAbstractButton* b : list_->findChildren<QAbstractButton*>())
        b->setAccessibleName(QStringLiteral("Tümünü seç"));  // the list's corner
    list_->setColumnWidth(0, 110);
    list_->setColumnWidth(1, 130);
    grid->addWidget(list_, 0, 0, 1, 6);

    // Puts a right-aligned caption in row 1 at column col and its widget at col + 1, so the three
    // fields fill columns 0 to 5. The caption, with any '&' removed, becomes the widget's
    // accessible name.
    auto field = [&](const char* caption, QWidget* w, int col) {
        auto* l = new QLabel(QString::fromUtf8(caption), this);
        l->setBuddy(w);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        w->setAccessibleName(QString::fromUtf8(caption).remove(QLatin1Char('&')));
        grid->addWidget(l, 1, col);
        grid->addWidget(w, 1, col + 1);
    };
    kind_ = new QComboBox(this);
    kind_->setObjectName(QStringLiteral("DigerTur"));
    // Each item shows the kind's caption and keeps the kind key as its data; rowChosen looks a
    // kind up by that data, and typed reads it back.
    for (const QString& k : data::editableKinds()) kind_->addItem(data::kindCaption(k), k);
    label_ = new QLineEdit(this);
    label_->setObjectName(QStringLiteral("DigerEtiket"));
    value_ = new QLineEdit(this);
    value_->setObjectName(QStringLiteral("DigerDeger"));
    field("Tür", kind_, 0);
    field("Etiket", label_, 2);
    field("Değer", value_, 4);
    // Only the value field's column stretches, so the value field takes any spare width.
    grid->setColumnStretch(5, 1);

    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAccessibleName(b->text());
        // Without auto-default, none of these buttons becomes the default button when it gets
        // focus.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    add_ = button("DigerEkle", "Listeye Ekle");
    change_ = button("DigerDegis", "Değiştir");
    delete_ = button("DigerSil", "Sil");
    buttons->addStretch(1);
    grid->addLayout(buttons, 2, 0, 1, 6);

    connect(list_, &QTableWidget::itemSelectionChanged, this, &OtherValuesPage::rowChosen);
    connect(add_, &QPushButton::clicked, this, &OtherValuesPage::addValue);
    connect(change_, &QPushButton::clicked, this, &OtherValuesPage::changeValue);
    connect(delete_, &QPushButton::clicked, this, &OtherValuesPage::deleteValue);
    // The page starts read-only until the window calls setEditable(true).
    setEditable(false);
}

// Works on a copy, and because modified_ is cleared here, isModified reports only the changes made
// after this call.
void OtherValuesPage::load(const data::OtherValues& values) {
    values_ = values;
    modified_ = false;
    fill();
}

void OtherValuesPage::fill() {
    // The table is rebuilt from values_ on every change, so table row i always shows values_[i];
    // rowChosen, changeValue and deleteValue rely on this when they use currentRow as an index
    // into values_.
    list_->setRowCount(int(values_.size()));
    for (int i = 0; i < values_.size(); ++i) {
        const data::OtherValue& v = values_[i];
        list_->setItem(i, 0, new QTableWidgetItem(data::kindCaption(v.kind)));
        // A vcard-kind value shows no label and its raw value; every other kind shows its label
        // and the text otherValueText makes of it.
        list_->setItem(i, 1, new QTableWidgetItem(v.kind == QLatin1String(data::kinds::vcard) ? QString() : v.label));
        list_->setItem(i, 2, new QTableWidgetItem(
                                 v.kind == QLatin1String(data::kinds::vcard) ? v.value : data::otherValueText(v)));
    }
    // The rebuild can change the selection, so the button states are worked out again with the
    // stored editable flag.
    setEditable(editable_);
}

void OtherValuesPage::setEditable(bool editable) {
    editable_ = editable;
    // A row counts as chosen only when there is a current row and something is selected; a current
    // row left over after the selection is cleared does not enable change or delete.
    const bool row = list_->currentRow() >= 0 && !list_->selectedItems().isEmpty();
    for (QWidget* w : {static_cast<QWidget*>(kind_), static_cast<QWidget*>(label_), static_cast<QWidget*>(value_)})
        w->setEnabled(editable);
    add_->setEnabled(editable);
    change_->setEnabled(editable && row);
    delete_->setEnabled(editable && row);
}

void OtherValuesPage::rowChosen() {
    const int r = list_->currentRow();
    if (r >= 0 && r < values_.size() && !list_->selectedItems().isEmpty()) {
        const data::OtherValue& v = values_[r];
        // findData gives -1 when the value's kind is not one of the chooser's items, and the
        // chooser then keeps its current entry.
        const int k = kind_->findData(v.kind);
        if (k >= 0)
            kind_->setCurrentIndex(k);
        label_->setText(v.label);
        value_->setText(v.value);
    }
    setEditable(editable_);
}

data::OtherValue OtherValuesPage::typed() const {
    // Label and value are trimmed, so a value of only blanks is empty and both add and change
    // refuse it.
    return {kind_->currentData().toString(), label_->text().trimmed(), value_->text().trimmed()};
}

void OtherValuesPage::addValue() {
    const data::OtherValue v = typed();
    if (v.value.isEmpty())
        return;
    values_.push_back(v);
    modified_ = true;
    fill();
    // The new value is last in values_, so it is in the last row; selecting that row lets
    // rowChosen copy it back into the fields.
    list_->selectRow(int(values_.size()) - 1);
}

void OtherValuesPage::changeValue() {
    const int r = list_->currentRow();
    const data::OtherValue v = typed();
    if (r < 0 || r >= values_.size() || v.value.isEmpty())
        return;
    // a property kept verbatim stays one unless its kind is chosen anew
    values_[r] = v;
    modified_ = true;
    fill();
    // The changed row is selected again after the rebuild, so it stays chosen.
    list_->selectRow(r);
}

void OtherValuesPage::deleteValue() {
    const int r = list_->currentRow();
    if (r < 0 || r >= values_.size())
        return;
    values_.removeAt(r);
    modified_ = true;
    fill();
    // Only the two text fields are cleared; the kind chooser keeps its entry.
    label_->clear();
    value_->clear();
}

}  // namespace card
