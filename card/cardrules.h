#pragma once

#include <QChar>
#include <QString>
#include <vector>

/// The rules of the contact-card window as plain functions on values: the window binds its
/// controls and applies what these return.
namespace card {

/// The three unbound choices of a card as positions in their lists (0 = the empty item).
struct AyChoices {
    int gender = 0;     ///< "", "Erkek", "Kadın"
    int period = 0;     ///< "", "Aylık", "Haftalık", "Günlük"
    int insurance = 0;  ///< "", "01- Sigortalı", "02- Emekli"
    bool operator==(const AyChoices& o) const {
        return gender == o.gender && period == o.period && insurance == o.insurance;
    }
};

/// Packs the three choices into Ay: units = gender + 1, tens = period + 1, hundreds =
/// insurance + 1 (so three empty items give 111).
int packAy(const AyChoices& c);
/// Unpacks Ay; a value below 1 (nothing stored) gives the three empty items. A digit that
/// points outside its list counts as the empty item.
AyChoices unpackAy(int ay);

/// The Turkish capital of one character ("i" → "İ", "ı" → "I"); anything that is not a
/// lower-case letter comes back unchanged.
QChar turkishUpperChar(QChar c);

/// The character a field receives when c is typed at the end of the text t: the Turkish
/// capital at the start of a word (field start, after a space or a full stop), c itself once
/// the text holds "@" or "www", after an apostrophe and a space, and for a typed "w".
QChar capitalised(const QString& t, QChar c);

/// What the focused control is, as far as the key filter cares.
enum class Focus { Memo, DataEdit, Other };

/// The key filter's view of one typed character.
struct KeyInput {
    QChar c;
    Focus focus = Focus::Other;
    QString text;                ///< the focused control's text before the key
    bool recordEditing = false;  ///< the contact cursor is in the edit or insert state
    bool listDropped = false;    ///< one of the look-up lists is dropped down
    bool ekleEnabled = true;     ///< the add button can be pressed
    bool cikartEnabled = true;   ///< the delete button can be pressed
    bool numberField = false;    ///< a field of telephone or fax numbers, where "+" is written
};

enum class KeyAction {
    Give,     ///< the control receives `c` (maybe another character than typed)
    MoveOn,   ///< the focus moves to the next control of the tab order
    Add,      ///< the add operation (start a new card, or save the new card)
    Delete,   ///< the delete operation
    Guard,    ///< the discard guard
    Discard,  ///< the character is dropped
};

struct KeyResult {
    KeyAction action = KeyAction::Discard;
    QChar c;  ///< for Give: the character handed on ('\r' breaks a memo line)
    bool operator==(const KeyResult& o) const { return action == o.action && c == o.c; }
};

/// The key filter: every character typed in the card window passes it first.
KeyResult keyFilter(const KeyInput& in);

/// The window's three states.
enum class CardState { Browse, Adding, Changing };

/// Enabled and visible states of the card window's controls: the button rule and the editing
/// switch in one table.
struct ControlStates {
    bool ekle = true;         ///< Ekle/Kayıt enabled
    bool kayitFront = false;  ///< the "Kayıt" face stands in the Ekle place
    bool degis = false;
    bool cikart = false;
    bool yazdir = false;
    bool navLists = false;   ///< the name and firm lists shown
    bool pickLists = false;  ///< the form-of-address, position and profession lists shown
    bool fieldsEditable = false;
    bool choicesEnabled = false;  ///< "Cinsiyet", the period and the insurance lists
    bool operator==(const ControlStates& o) const;
};

ControlStates controlStates(CardState s, bool hasCards);

/// One step of the discard guard, in the order the window takes them.
enum class GuardStep {
    HandBackKey,    ///< Esc goes to the dropped-down list, which closes
    DropNewCard,    ///< the pending new card is dropped (nothing written)
    CancelChange,   ///< the pending change is cancelled
    EndEditing,     ///< the controls return to browsing
    ButtonRule,     ///< the button rule with true
    CloseWindow,    ///< the window closes (Esc in the browse state)
    KeepOpen,       ///< a close in progress is abandoned
    EkleToFront,    ///< the Ekle face comes back
    ResetTag,       ///< the window's Tag becomes 0
    RestoreFilter,  ///< the mode's filter that an add, change or print replaced comes back
};

struct GuardInput {
    bool listDropped = false;
    CardState state = CardState::Browse;
    bool answerYes = false;    ///< the answer to "Bilgilerinizi kaydetmediniz!!! ..." (editing)
    bool closing = false;      ///< called by closing the window rather than by Esc
    bool filterSaved = false;  ///< an add, change or print replaced the mode's filter
};

/// The discard guard's steps. Esc on a dropped-down list only closes the list; Yes to the
/// question always drops a pending new card; the filter is restored only when it was replaced.
std::vector<GuardStep> guardSteps(const GuardInput& in);
/// True when the guard asks its question first.
bool guardAsks(const GuardInput& in);

/// The panel shown below page 0 for a category code.
enum class Panel { None, Musteri, Firma, Personel };
Panel panelFor(const QString& mf);

/// Window caption and cursor filter of a mode (empty for modes that leave them unchanged).
QString modeCaption(int mode);
QString modeFilter(int mode);
/// The cards an export of a mode writes: the mode's view without the reserved rows.
QString exportFilter(int mode);
/// The category a new card of the mode gets when it is saved without one ("" for none).
QString defaultCategory(int mode, int startAction);

/// The message shown when the firm chosen in the firm list lies outside the window's view.
QString firmMessage(const QString& mf, const QString& supportPhone);
/// Its caption, by the window's mode.
QString firmCaption(int mode);

/// True when text begins with prefix, ignoring letter case by Turkish rules ("i" finds "İ",
/// "ı" finds "I", but "i" does not find "I").
bool beginsWithTurkish(const QString& text, const QString& prefix);

/// The category list "Kategoriler": item texts and their codes, in order.
struct Category {
    QString text;
    QString code;
};
const std::vector<Category>& categories();

/// The category a key typed into the category field gives: the code of an item of the list
/// "Kategoriler" (a small letter gives its capital: "m" is "M"), or a null QChar for any other
/// character, which the field refuses.
QChar categoryCode(QChar c);

}  // namespace card
