#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace card {

/// What the card window tells another window when the user opens it from the card.
struct DoorContext {
    QWidget* window = nullptr;  ///< the card window: parent of whatever opens
    int mode = 0;               ///< the card window's mode (Tag / 10)
    QString caption;            ///< the card window's caption (the report title when printing)
    int kod = 0;                ///< Kod of the shown card, 0 when no card is shown
    QString mf;                 ///< MF of the shown card
    int printScope = 0;         ///< "Yazılacak olanlar": 0 "Ekrandaki", 1 "Kategoriden", 2 "Hepsi"
};

/// The doors from the card window to the other windows. The program's shell sets them at
/// start-up (tests set their own). A button whose door is not set is disabled.
struct Doors {
    /// "Bul", Ctrl+B: the free-text search. Returns the Kod of the card to show, 0 for none.
    std::function<int(const DoorContext&)> search;
    /// "Çevir": the number picker and dialer on the shown card.
    std::function<void(const DoorContext&)> dial;
    /// "Yazdır": prints the chosen cards on the print form in use (or the labels). The card
    /// window sets its print flag before and re-reads the shown card after.
    std::function<void(const DoorContext&)> print;
    /// "Form", Ctrl+A: the print-form settings (the designer, or the label window's items).
    std::function<void(const DoorContext&)> form;
    /// Files dropped on the card window (contacts to bring in). Returns the Kod of the first
    /// new card to show, 0 for none.
    std::function<int(const DoorContext&, const QStringList& paths)> dropFiles;
    /// "Eşitle", Ctrl+S: the two-way sync with the address book on a CardDAV server. The card
    /// window re-reads its cards after it, keeping the shown card where it still exists.
    std::function<void(const DoorContext&)> sync;
    /// "Eşitleme Ayarları", Ctrl+Shift+S: the settings of the sync.
    std::function<void(const DoorContext&)> syncSettings;

    // Doors that the printing commands and the label window go through.
    /// The address-label window, shown modally on a tab (0 "Adresler", 1 "Basılacaklar").
    std::function<void(QWidget* parent, int tab)> labels;
    /// The visual layout designer on the layout that FormT stands on, shown modally.
    std::function<void(QWidget* parent)> designer;
    /// The card window showing the card with this Kod (the label window's double-click).
    std::function<void(QWidget* parent, int kod)> showCard;
};

/// The one set of doors of the program.
Doors& doors();

}  // namespace card
