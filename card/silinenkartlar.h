#pragma once

#include "data/trash.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace data {
class Database;
}

namespace card {

/// "Silinen Kartlar": the deleted cards of the trash, the most recently deleted first, by
/// name and deletion time; "Geri Getir" brings the chosen one back and closes the window
/// (accepted), and the card window shows it.
class TSilinenKartlar : public QDialog {
    Q_OBJECT
public:
    explicit TSilinenKartlar(data::Database& db, QWidget* parent = nullptr);

    /// The card brought back (after the window was accepted).
    const data::Restored& restored() const { return restored_; }
    /// Reads the trash again.
    void reload();

private:
    void GeriGetirClick();
    void chosenChanged();

    data::Database& db_;
    QVector<data::TrashedCard> cards_;
    QTableWidget* Liste = nullptr;
    QLabel* Bos = nullptr;
    QPushButton* GeriGetir = nullptr;
    QPushButton* Kapat = nullptr;
    data::Restored restored_;
};

}  // namespace card
