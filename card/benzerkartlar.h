#pragma once

#include "card/cardmerge.h"
#include "interchange/similar.h"

#include <QDialog>
#include <QVector>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QTreeWidget;
class TDMKuvPro;
namespace data {
class Cursor;
}

/// "Benzer Kartlar": the pairs of cards an import would call the same, and the merge of a pair
/// field by field. The first card of a pair stays (its Kod and UID with it); the second is
/// deleted as a card deleted in the card window is.
class TBenzerKartlar : public QDialog {
    Q_OBJECT
public:
    explicit TBenzerKartlar(TDMKuvPro& dm, QWidget* parent = nullptr);
    ~TBenzerKartlar() override;

    /// The pairs listed now.
    const QVector<interchange::SimilarCardPair>& pairs() const { return pairs_; }
    /// The card that stayed at the last merge, 0 before any.
    int keptKod() const { return keptKod_; }

    /// Reads the pairs again and shows the one at row (or the last).
    void reload(int row = 0);
    /// Shows the pair at this row of the list.
    void showPair(int row);
    /// Merges the shown pair as the choices say, after asking.
    void BirlestirClick();
    /// The other card of the shown pair becomes the one that stays.
    void DegistirClick();

private:
    void buildChoices();

    TDMKuvPro& dm_;
    data::Cursor* cards_ = nullptr;
    QVector<interchange::SimilarCardPair> pairs_;
    int first_ = 0;   ///< the card that stays
    int second_ = 0;  ///< the card that goes
    int keptKod_ = 0;
    QVector<card::MergeRow> rows_;
    QVector<QComboBox*> choices_;

    QTreeWidget* list_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* heading_ = nullptr;
    QScrollArea* area_ = nullptr;
    QPushButton* merge_ = nullptr;
    QPushButton* swap_ = nullptr;
};
