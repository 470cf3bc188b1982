#pragma once

#include "data/schema.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>

namespace data {
class DataSet;
}

namespace labels {

/// Number of slots: 1 is the salutation (and the frame switch), 2 to 26 the card's fields.
constexpr int kSlots = 26;

/// What a slot prints: its heading caption and the card field (empty for slot 1).
struct Slot {
    QString heading;
    QString field;
    QString sample;  ///< the value the sample label shows
};
/// The slot n (1 to 26); nullptr outside.
const Slot* slot(int n);

/// The text that makes an item's condition "the field must not be empty".
QString notEmptyCondition();  // "Boş ise Basma"

/// One item row of Etiket (every row whose Data is not "Ayar").
struct LabelItem {
    QString data;      ///< the item's name; names the field its condition tests
    double satir = 0;  ///< line: mm from the label's top; below 1 it is not printed
    double sutun = 0;  ///< column: mm from the label's left
    QString eleme;     ///< slot 1: the salutation; others: the condition
    QString baslik = QStringLiteral("Yok");  ///< "Yok": no heading (slot 1: no frame)
    int slot = 0;                            ///< Sol: 1 to 26
};

/// The item rows of a data set over Etiket, in its order (rows whose Data is "Ayar" left out).
QVector<LabelItem> readItems(data::DataSet& items);

/// The card field an item's condition tests: the field its Data names through the fixed table
/// ("İş Şehir" → Ili), else Data itself; the field's name as the table spells it, or an empty
/// text when the table has no such field.
QString conditionField(const QString& data, const data::TableDef& cards = data::mustfirmadata());

/// A filter text for the card list built from the item conditions.
struct ListFilter {
    QString text;         ///< the conditions joined by " And "; empty lets every card through
    QStringList refused;  ///< one Turkish sentence per condition that cannot be applied
    bool ok() const { return refused.isEmpty(); }
};

/// Builds the card list's filter from the items in table order. A row whose Data begins with
/// "H" (the salutation row), is empty, or whose slot is not 1 to 26 adds nothing. "Boş ise
/// Basma" (any case) asks for a non-empty field; any other text for a field beginning with
/// that text (Turkish case rules, the text quoted as a value, never pasted). A condition on a
/// name that is no field, or one the filter parser refuses, is listed in `refused` and left
/// out of the text: the caller must not show or print the cards of a filter with refusals.
ListFilter buildFilter(const QVector<LabelItem>& items,
                       const data::TableDef& cards = data::mustfirmadata());

/// A surface the items are laid out on: the printed label or the sample label. Pixels.
struct Surface {
    QPoint origin;
    QRect frame;
    int headingWidth = 30;
    /// Height of a heading shown alone (its item's line below 1): one line of text.
    int lineHeight = 16;
};

struct PlacedText {
    bool visible = false;
    QRect geometry;
};

/// Where the texts of every slot stand on one surface.
struct LabelLayout {
    std::array<PlacedText, kSlots + 1> heading;  ///< index = slot; [0] unused
    std::array<PlacedText, kSlots + 1> data;
    QString salutation;         ///< the text slot 1 prints
    bool frameVisible = false;  ///< slot 1's Başlık is not "Yok"
    int fontSize = 12;
};

/// Lays the items out on a surface: items ordered by line, then column (ties in table order),
/// visited from the last to the first; each data text reaches 3 pixels before the next item on
/// its line or 6 inside the frame's right edge, and down to 3 above the next lower line or 5
/// inside the frame's bottom. Items at a line below 1 print no data; rows with a slot outside
/// 1 to 26 or an empty Data are passed over. Texts of zero or negative size are hidden.
LabelLayout layoutItems(const QVector<LabelItem>& items, const Surface& surface, int fontSize);

}  // namespace labels
