/*
 * A drop-down button that opens a popup list over one model column. The popup and its list view
 * are built on the first dropDown and reused afterwards; row_ keeps the chosen or highlighted row
 * across openings. setting_ marks moves made by the code itself, so the highlight and scroll
 * handlers neither announce them nor read more rows. With a WindowModel, scrolling to the top, or
 * Up and PageUp near it, reads earlier rows, and Home and End replace the window.
 */
#include "controls/lookuplist.h"

#include "controls/windowmodel.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QListView>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

namespace controls {

LookupList::LookupList(QWidget* parent) : QToolButton(parent) {
    setArrowType(Qt::DownArrow);
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(false);
    connect(this, &QToolButton::clicked, this, &LookupList::dropDown);
}

void LookupList::setModel(QAbstractItemModel* model, int column) {
    model_ = model;
    column_ = column;
    // The old row belonged to the previous model, so the list stands on none.
    row_ = -1;
    if (view_) {
        view_->setModel(model);
        view_->setModelColumn(column);
    }
}

void LookupList::build() {
    // Built only once; later calls keep the existing view, model and connections.
    if (popup_)
        return;
    // A Qt::Popup frame hides itself on a click outside it; the Hide event filter reports that as
    // a close without a choice.
    popup_ = new QFrame(this, Qt::Popup);
    popup_->setFrameShape(QFrame::Box);
    popup_->setObjectName(objectName() + QStringLiteral("Popup"));
    auto* lay = new QVBoxLayout(popup_);
    lay->setContentsMargins(1, 1, 1, 1);
    view_ = new QListView(popup_);
    view_->setObjectName(objectName() + QStringLiteral("List"));
    view_->setAccessibleName(accessibleName());
    view_->setUniformItemSizes(true);  // rows are measured once, not read all to size them
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setModel(model_);
    view_->setModelColumn(column_);
    lay->addWidget(view_);
    // The view's key presses and the popup's hide pass through eventFilter.
    view_->installEventFilter(this);
    view_->viewport()->installEventFilter(this);
    popup_->installEventFilter(this);
    // a list that holds a window of its rows reads those before it when it is scrolled to its top
    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        if (!setting_ && v == view_->verticalScrollBar()->minimum())
            readBefore();
    });
    connect(view_, &QListView::clicked, this, [this](const QModelIndex& i) {
        row_ = i.row();
        closeUp(true);
    });
}

bool LookupList::isDroppedDown() const {
    return popup_ && popup_->isVisible();
}

QListView* LookupList::listView() const {
    return isDroppedDown() ? view_ : nullptr;
}

void LookupList::setCurrentRow(int row) {
    row_ = row;
    if (view_ && model_) {
        setting_ = true;
        const QModelIndex i = model_->index(row, column_);
        view_->setCurrentIndex(i);
        if (i.isValid())
            view_->scrollTo(i, QAbstractItemView::PositionAtCenter);
        setting_ = false;
    }
}

QString LookupList::displayedText() const {
    if (!model_ || row_ < 0 || row_ >= model_->rowCount())
        return QString();
    return model_->index(row_, column_).data(Qt::DisplayRole).toString();
}

void LookupList::dropDown() {
    if (!model_ || isDroppedDown())
        return;
    emit aboutToDropDown();
    build();
    // The old connection is removed first, so opening the list again does not announce each
    // highlight twice.
    disconnect(view_->selectionModel(), nullptr, this, nullptr);
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& now) {
                if (setting_ || !now.isValid())
                    return;
                row_ = now.row();
                emit highlighted(row_);
            });
    // With 8 drop rows, 3 model rows and a row height of 20, the popup is 3*20+4 = 64 pixels tall.
    // An empty model still gets room for one row.
    const int rowH = std::max(view_->sizeHintForRow(0), fontMetrics().height() + 2);
    const int rows = std::min(dropRows_, std::max(1, model_->rowCount()));
    const QSize size(dropWidth_, rows * rowH + 4);
    // The popup's right edge aligns with the button's. If it would run past the screen's bottom,
    // it opens above the button, and its left edge is kept on the screen.
    QPoint at = mapToGlobal(QPoint(width() - size.width(), height()));
    if (QScreen* s = screen()) {
        const QRect r = s->availableGeometry();
        if (at.y() + size.height() > r.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - size.height());
        at.setX(std::max(r.left(), at.x()));
    }
    popup_->setGeometry(QRect(at, size));
    popup_->show();
    // setCurrentRow sets setting_, so restoring the row on opening does not emit highlighted.
    setCurrentRow(row_);
    view_->setFocus(Qt::PopupFocusReason);
}

void LookupList::closeUp(bool chosen) {
    if (closing_ || !popup_)
        return;
    closing_ = true;
    // On a choice the view's current row wins over row_, which covers Enter pressed after keyboard
    // moves.
    if (chosen && view_->currentIndex().isValid())
        row_ = view_->currentIndex().row();
    if (popup_->isVisible())
        popup_->hide();
    closing_ = false;
    emit closedUp(row_, chosen);
}

void LookupList::readBefore() {
    auto* w = qobject_cast<WindowModel*>(model_.data());
    if (!w || w->atStart() || !view_)
        return;
    // The row at the view's top is noted before the insert, so it can be scrolled back to the top
    // afterwards.
    const int top = view_->indexAt(QPoint(1, 1)).row();
    const int added = w->fetchBefore();
    // Rows inserted at the front shift every place: with 16 added, row 3 becomes row 19.
    if (added > 0 && row_ >= 0)
        row_ += added;
    if (added > 0 && top >= 0) {
        // the rows shown stay where they were
        setting_ = true;
        view_->scrollTo(model_->index(top + added, column_), QAbstractItemView::PositionAtTop);
        setting_ = false;
    }
}

bool LookupList::eventFilter(QObject* o, QEvent* e) {
    if (o == popup_ && e->type() == QEvent::Hide && !closing_) {
        // closed by a click outside
        closing_ = true;
        closing_ = false;
        emit closedUp(row_, false);
        return false;
    }
    if (o == view_ && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            closeUp(true);
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            closeUp(false);
            return true;
        }
        if (auto* w = qobject_cast<WindowModel*>(model_.data())) {
            // the view moves through the rows the window holds; its ends are read first
            const int row = view_->currentIndex().row();
            // Home and End replace the window only when it does not already hold that end;
            // otherwise the view's own key handling moves within the rows it has.
            const bool home = k->key() == Qt::Key_Home && !w->atStart();
            if (home || (k->key() == Qt::Key_End && !w->atEnd())) {
                setting_ = true;
                home ? w->toStart() : w->toEnd();
                view_->doItemsLayout();
                setting_ = false;
                if (w->rowCount() > 0) {
                    // the view's own move would start from no row: it is made here
                    const QModelIndex to = model_->index(home ? 0 : w->rowCount() - 1, column_);
                    view_->setCurrentIndex(to);
                    view_->scrollTo(to);
                }
                return true;
            } else if ((k->key() == Qt::Key_Up || k->key() == Qt::Key_PageUp) && row < dropRows_)
                readBefore();
        }
    }
    return QToolButton::eventFilter(o, e);
}

}  // namespace controls
