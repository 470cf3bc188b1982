#pragma once

#include "card/cardprint.h"
#include "card/doors.h"

#include <functional>

class QWidget;

namespace card {

/// The card window's printout: one report on the data module's cursors for the whole run,
/// made on first use.
CardReport& cardReport();

/// "Yazdır": prints the chosen cards ("Ekrandaki", "Kategoriden", "Hepsi") on the print form
/// in use and shows the preview, or opens the label window on "Adresler" when the form in use
/// is "Etiket Formu". The contact cursor's filter and record are put back afterwards, also
/// when the printout fails (its error is shown by the program's error display).
void YazdirClick(const DoorContext& ctx);

/// "Form", Ctrl+A: the label window on "Basılacaklar" when the form in use is "Etiket Formu",
/// otherwise the visual designer on the form in use.
void BitBtn6Click(const DoorContext& ctx);

/// The print-form chooser opens at the form in use: the name to set as its key.
QString TekSecDropDown();
/// The print-form chooser closed on a name: it becomes the form in use (TizgenSec of the
/// settings row in use). Errors are shown by the program's error display.
void TekSecCloseUp(const QString& name);

/// Shows a placed printout in the preview window and runs its after-preview step. Tests may
/// replace it; by default the modal preview, opened zoomed to the whole page.
extern std::function<void(CardReport& r, QWidget* parent)> showCardPreview;
/// The default of showCardPreview.
void defaultCardPreview(CardReport& r, QWidget* parent);

/// Sets the print and form doors of the card window.
void installPrintDoors();

}  // namespace card
