#pragma once

#include <QDialog>
#include <QVector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedLayout;
class TDMKuvPro;

namespace controls {
class TNewDBGrid;
class TGridCapTions;
}  // namespace controls
namespace data {
class Query;
class DataSet;
}  // namespace data

namespace search {

/// The free-text search window: the text, the fields to look in, the hits. Created once and
/// kept, so the ticks, the text and the last hits are there again at the next opening. Closing
/// it (however) picks the highlighted hit: see selectedKod().
class TAraBul : public QDialog {
    Q_OBJECT
public:
    explicit TAraBul(TDMKuvPro* dm, QWidget* parent = nullptr);
    ~TAraBul() override;

    /// The Kod of the highlighted hit, or 0 when no search has hits.
    int selectedKod() const;
    data::Query* query() const { return Query1; }
    /// The ticks of the check list, by position.
    QVector<bool> ticks() const;

    void FormCreate();
    void FormActivate();
    void BulClick();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void Query1BeforeOpen(data::DataSet& set);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void setAllTicks(bool all);
    /// Sizes the cells of the field list to its font.
    void fitFieldList();
    /// The result of a search, in the title and in the window.
    void setStatus(const QString& text);

    TDMKuvPro* dm_;
    QLabel* Label1;
    QLabel* Sonuc;
    QLineEdit* Edit1;
    QListWidget* Bakilan;
    data::Query* Query1;
    controls::TNewDBGrid* NewDBGrid1;
    controls::TGridCapTions* GridCapTions1;
    QPushButton* Bul;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    QStackedLayout* pair_;
    bool selectText_ = false;  ///< shown again: the next activation selects the text
};

}  // namespace search
