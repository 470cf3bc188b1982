#pragma once

#include <QPointer>
#include <QToolButton>

class QAbstractItemModel;
class QFrame;
class QListView;

namespace controls {

/// A narrow drop-down button beside an edit that lists the rows of a model (one column).
/// The rows are read from the model when they are shown, so a list over a large data set
/// drops down at once. Before dropping down it announces it (the owner positions the list);
/// moving through the open list announces each row (a WindowModel reads its rows further on as
/// the list scrolls to the window's ends); Enter or a click chooses, Esc or a click
/// outside closes without a choice.
class LookupList : public QToolButton {
    Q_OBJECT
public:
    explicit LookupList(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model, int column = 0);
    QAbstractItemModel* model() const { return model_; }
    /// Width and rows of the dropped-down list (it aligns to the button's right edge).
    void setDropDownWidth(int w) { dropWidth_ = w; }
    void setDropDownRows(int rows) { dropRows_ = rows; }

    bool isDroppedDown() const;
    /// The row the list stands on, -1 for none.
    int currentRow() const { return row_; }
    /// Puts the list on a row without announcing it.
    void setCurrentRow(int row);
    /// The text of the row the list stands on.
    QString displayedText() const;
    /// The open list (for tests and the focus), null while closed.
    QListView* listView() const;

public slots:
    /// Announces aboutToDropDown, then opens the list at its current row with the focus in it.
    void dropDown();
    /// Closes the open list; chosen tells whether a row was chosen.
    void closeUp(bool chosen);

signals:
    void aboutToDropDown();
    /// The highlighted row of the open list changed (by the user).
    void highlighted(int row);
    void closedUp(int row, bool chosen);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void build();
    /// Reads the rows before a window model's first one, keeping the shown rows in place.
    void readBefore();
    QPointer<QAbstractItemModel> model_;
    int column_ = 0;
    int dropWidth_ = 160;
    int dropRows_ = 8;
    int row_ = -1;
    bool setting_ = false;
    bool closing_ = false;
    QFrame* popup_ = nullptr;
    QListView* view_ = nullptr;
};

}  // namespace controls
