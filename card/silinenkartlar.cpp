/*
 * A modal list of the cards in the trash, by name and deletion time, from which one card is
 * brought back. reload first purges the entries that have passed their keeping days, then reads
 * the rest and refills the table. The restore button and a double click both go to GeriGetirClick,
 * which restores the chosen card, keeps the result for restored() and accepts the dialog. A failed
 * restore shows the error, reads the trash again and leaves the dialog open.
 */
#include "card/silinenkartlar.h"

#include "data/database.h"
#include "dialogs/service.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace card {

TSilinenKartlar::TSilinenKartlar(data::Database& db, QWidget* parent) : QDialog(parent), db_(db) {
    setObjectName(QStringLiteral("SilinenKartlar"));
    setWindowTitle(QStringLiteral("Silinen Kartlar"));
    auto* box = new QVBoxLayout(this);
    // The caption shows data::trashDays, and through setBuddy its &S mnemonic moves focus to the
    // list.
    auto* caption = new QLabel(
        QString::fromUtf8("&Silinen kartlar (silindikten sonra %1 gün saklanır):").arg(data::trashDays),
        this);
    caption->setObjectName(QStringLiteral("ListeBaslik"));
    box->addWidget(caption);
    Liste = new QTableWidget(0, 2, this);
    Liste->setObjectName(QStringLiteral("Liste"));
    Liste->setAccessibleName(QStringLiteral("Silinen kartlar"));
    caption->setBuddy(Liste);
    Liste->setHorizontalHeaderLabels({QStringLiteral("Ad"), QString::fromUtf8("Silinme Zamanı")});
    Liste->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    Liste->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    Liste->verticalHeader()->hide();
    Liste->setSelectionBehavior(QAbstractItemView::SelectRows);
    Liste->setSelectionMode(QAbstractItemView::SingleSelection);
    Liste->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With tab navigation off, Tab leaves the list for the buttons instead of stepping through
    // cells.
    Liste->setTabKeyNavigation(false);
    Liste->setCornerButtonEnabled(false);
    for (QAbstractButton* b : Liste->findChildren<QAbstractButton*>())
        b->setAccessibleName(QString::fromUtf8("Tümünü seç"));  // the list's corner
    // The minimum size is counted in font units, about 52 average characters wide and 12 lines
    // high, so it follows the font in use.
    Liste->setMinimumSize(fontMetrics().averageCharWidth() * 52, fontMetrics().height() * 12);
    box->addWidget(Liste, 1);
    Bos = new QLabel(QString::fromUtf8("Silinen kart yok."), this);
    Bos->setObjectName(QStringLiteral("Bos"));
    box->addWidget(Bos);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    GeriGetir = new QPushButton(QStringLiteral("&Geri Getir"), this);
    GeriGetir->setObjectName(QStringLiteral("GeriGetir"));
    GeriGetir->setAccessibleName(QStringLiteral("Geri Getir"));
    // As the default button, Geri Getir is clicked by Enter.
    GeriGetir->setDefault(true);
    Kapat = new QPushButton(QStringLiteral("&Kapat"), this);
    Kapat->setObjectName(QStringLiteral("Kapat"));
    Kapat->setAccessibleName(QStringLiteral("Kapat"));
    buttons->addWidget(GeriGetir);
    buttons->addWidget(Kapat);
    box->addLayout(buttons);

    connect(GeriGetir, &QPushButton::clicked, this, &TSilinenKartlar::GeriGetirClick);
    // Kapat rejects the dialog and leaves restored_ untouched.
    connect(Kapat, &QPushButton::clicked, this, &QDialog::reject);
    connect(Liste, &QTableWidget::itemSelectionChanged, this, &TSilinenKartlar::chosenChanged);
    // The row and column of the double click are dropped, because GeriGetirClick uses the current
    // row.
    connect(Liste, &QTableWidget::cellDoubleClicked, this, [this] { GeriGetirClick(); });
    reload();
}

void TSilinenKartlar::reload() {
    // cards_ is emptied first, so a failed read leaves an empty list instead of old rows.
    cards_.clear();
    try {
        // what has been kept its days is not offered any more
        data::purgeTrash(db_.connection());
        cards_ = data::trashedCards(db_.connection());
    } catch (const std::exception& ex) {
        dialogs::showException(ex);
    }
    Liste->setRowCount(int(cards_.size()));
    for (int i = 0; i < cards_.size(); ++i) {
        const data::TrashedCard& t = cards_[i];
        // A name of only blanks is shown as unnamed with the card's kod, so every row has visible
        // text.
        const QString name = t.name.trimmed().isEmpty()
                                 ? QString::fromUtf8("(adsız, kod %1)").arg(t.kod)
                                 : t.name.trimmed();
        Liste->setItem(i, 0, new QTableWidgetItem(name));
        // the local time, written the same way under every locale
        Liste->setItem(i, 1, new QTableWidgetItem(t.deleted.toLocalTime().toString(
                                 QStringLiteral("dd.MM.yyyy HH:mm"))));
    }
    // Bos is shown only for an empty list. Otherwise the first row is selected, so Geri Getir
    // starts out enabled.
    Bos->setVisible(cards_.isEmpty());
    if (!cards_.isEmpty())
        Liste->selectRow(0);
    // Called directly because an empty list emits no selection change, and the button state must
    // still be set.
    chosenChanged();
    Liste->setFocus();
}

void TSilinenKartlar::chosenChanged() {
    // Enabled only when the current row is a valid index into cards_ and an item is selected.
    GeriGetir->setEnabled(Liste->currentRow() >= 0 && Liste->currentRow() < cards_.size() &&
                          !Liste->selectedItems().isEmpty());
}

void TSilinenKartlar::GeriGetirClick() {
    const int row = Liste->currentRow();
    if (row < 0 || row >= cards_.size())
        return;
    try {
        restored_ = data::restoreCard(db_, cards_[row].kod);
    } catch (const std::exception& ex) {
        dialogs::showException(ex);
        // The list is read again after a failed restore, and the dialog stays open.
        reload();
        return;
    }
    accept();
}

}  // namespace card
