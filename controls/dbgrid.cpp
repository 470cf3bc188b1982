/*
 * Implements a data-aware table view. A DataSetModel exposes the rows of a data set, a
 * GridDelegate creates combo or line editors and routes their key presses into handleKey, and an
 * IndicatorHeader paints the current record's state beside the rows. The grid keeps the view's
 * current row and the data set's record in step both ways: recordChanged calls syncToDataSet,
 * while a current-row change caused by mouse or key input, counted in userInput_, becomes
 * moveToRow, which first posts or cancels the record being left. TNewDBGrid adds limits on leaving
 * a row by keys, mouse and scroll bar, a watermark overlay, and Tab, Insert and Down rules of its
 * own.
 */
#include "controls/dbgrid.h"

#include "controls/fieldtext.h"
#include "data/datamodule.h"
#include "dialogs/service.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>

// Q_INIT_RESOURCE has to be expanded outside a namespace; this function lets the header's
// constructor register the controls resource that holds the indicator pixmaps.
static void initControlsResources() {
    Q_INIT_RESOURCE(controls);
}

namespace controls {

/// The in-place editor: a drop-down list for look-up and pick-list columns, a line otherwise.
/// Keys reach the grid's rules before the editor sees them.
class GridDelegate : public QStyledItemDelegate {
public:
    // The grid is also the delegate's QObject parent, which owns it; grid_ reaches the columns,
    // the model and handleKey.
    explicit GridDelegate(TmyCustomDbGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        const Column& c = grid_->columns().at(index.column());
        // Look-up columns get a non-editable combo, so only listed items can be chosen; other list
        // columns get an editable combo that also takes free text.
        if (c.hasList()) {
            auto* combo = new QComboBox(parent);
            combo->setEditable(!c.lookup);
            combo->addItems(c.pickList);
            combo->setFrame(false);
            return combo;
        }
        auto* line = new QLineEdit(parent);
        line->setFrame(false);
        const data::FieldDef* def = grid_->dataModel()->fieldDefOf(index.column());
        // A Text field with a positive size limits the line to that many characters; other fields
        // leave QLineEdit's default.
        if (def && def->type == data::FieldType::Text && def->size > 0)
            line->setMaxLength(def->size);
        Q_UNUSED(option);
        return line;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        const QString text = index.data(Qt::EditRole).toString();
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // A text not among the items leaves the current item as it is; an editable combo still
            // shows the text itself.
            const int i = combo->findText(text);
            if (i >= 0)
                combo->setCurrentIndex(i);
            if (combo->isEditable())
                combo->setEditText(text);
        } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->setText(text);
        }
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        // Both editors pass their text with EditRole; any other editor type writes nothing.
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            model->setData(index, combo->currentText(), Qt::EditRole);
        else if (auto* line = qobject_cast<QLineEdit*>(editor))
            model->setData(index, line->text(), Qt::EditRole);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // QStyledItemDelegate installs this filter on each editor it creates, so handleKey sees
        // every key press first; a true result consumes the key before the editor or the
        // delegate's own Tab, Enter and Escape handling.
        if (e->type() == QEvent::KeyPress)
            if (auto* editor = qobject_cast<QWidget*>(o))
                if (grid_->handleKey(static_cast<QKeyEvent*>(e), editor))
                    return true;
        return QStyledItemDelegate::eventFilter(o, e);
    }

private:
    TmyCustomDbGrid* grid_;
};

/// The indicator column: the state of the current record and the selected rows.
class IndicatorHeader : public QHeaderView {
public:
    explicit IndicatorHeader(TmyCustomDbGrid* grid) : QHeaderView(Qt::Vertical, grid), grid_(grid) {
        initControlsResources();
        // The load order fixes the indexes paintSection uses: 0 arrow, 1 edit, 2 insert, 3
        // multidot, 4 multiarrow.
        for (const char* name :
             {"MyDBGARROW", "MyDBEDIT", "MyDBINSERT", "MyDBMULTIDOT", "MyDBMULTIARROW"}) {
            QPixmap p(QStringLiteral(":/controls/") + QLatin1String(name));
            p.setMask(p.createMaskFromColor(Qt::white));  // white is transparent
            images_ << p;
        }
        setSectionResizeMode(QHeaderView::Fixed);
        setSectionsClickable(false);
        setHighlightSections(false);
    }
    // Fixed width of the indicator column in pixels, reported by sizeHint.
    static constexpr int kWidth = 13;

    QSize sizeHint() const override { return QSize(kWidth, QHeaderView::sizeHint().height()); }

protected:
    void paintSection(QPainter* p, const QRect& rect, int row) const override {
        // The stock section is drawn under saved painter state, so the image below is drawn with
        // the grid's own settings.
        p->save();
        QHeaderView::paintSection(p, rect, row);
        p->restore();
        const int current = grid_->dataModel()->currentRow();
        const bool selected = (grid_->options() & TmyCustomDbGrid::dgMultiSelect) &&
                              grid_->selectionModel() &&
                              grid_->selectionModel()->isRowSelected(row, QModelIndex());
        int image = -1;
        if (row == current) {
            const data::DataSet* set = grid_->dataSet();
            const data::State s = set ? set->state() : data::State::Browse;
            // Example: the current row with the set in Insert and not selected gives image 2;
            // selected, it gives image 4 whatever the state; with no data set it is treated as
            // browsing, giving 0.
            image = selected ? 4 : s == data::State::Edit ? 1 : s == data::State::Insert ? 2 : 0;
        } else if (selected) {
            image = 3;
        }
        if (image < 0)
            return;
        const QPixmap& pm = images_.at(image);
        // The image is centred in the section: a 13-pixel section and a 9-pixel image start 2
        // pixels in.
        p->drawPixmap(rect.x() + (rect.width() - pm.width()) / 2,
                      rect.y() + (rect.height() - pm.height()) / 2, pm);
    }

private:
    TmyCustomDbGrid* grid_;
    QList<QPixmap> images_;
};

TmyCustomDbGrid::TmyCustomDbGrid(QWidget* parent)
    : QTableView(parent),
      model_(new DataSetModel(this)),
      delegate_(new GridDelegate(this)),
      indicator_(new IndicatorHeader(this)) {
    setVerticalHeader(indicator_);
    setModel(model_);
    setItemDelegate(delegate_);
    // A row is one line of the font plus 4 pixels; event() recomputes it on font and style
    // changes.
    indicator_->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked);
    setOptions(dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines |
               dgTabs | dgConfirmDelete | dgCancelOnExit);
    // A model reset loses the view's current index; syncToDataSet puts it back on the data set's
    // record.
    connect(model_, &QAbstractItemModel::modelReset, this, &TmyCustomDbGrid::syncToDataSet);
    resize(320, 120);
}

TmyCustomDbGrid::~TmyCustomDbGrid() = default;

void TmyCustomDbGrid::setDataSource(data::DataSource* source) {
    // The previous source's connections to the grid are dropped, so only the new source can rebind
    // it.
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source)
        connect(source, &data::DataSource::dataSetChanged, this,
                [this] { setDataSet(source_->dataSet()); });
    setDataSet(source ? source->dataSet() : nullptr);
}

void TmyCustomDbGrid::setDataSet(data::DataSet* set) {
    // Drops every connection from the previous data set whose receiver is the grid.
    if (data::DataSet* old = dataSet())
        disconnect(old, nullptr, this, nullptr);
    model_->setDataSet(set);
    if (set) {
        // after the model has taken the move
        connect(set, &data::DataSet::recordChanged, this, &TmyCustomDbGrid::syncToDataSet);
        connect(set, &data::DataSet::stateChanged, indicator_,
                [this] { indicator_->viewport()->update(); });
    }
    // Widths and visibility are applied to the model's current columns, then the view is moved to
    // the set's current record.
    applyColumns();
    syncToDataSet();
}

void TmyCustomDbGrid::setColumns(const QVector<Column>& columns) {
    model_->setColumns(columns);
    applyColumns();
}

void TmyCustomDbGrid::applyColumns() {
    const QVector<Column>& cols = model_->columns();
    // a title is shown whole: a column is at least as wide as its title needs
    const QFontMetrics fm(horizontalHeader()->font());
    // Example: a header margin of 4 gives 2*4+4 = 12, so a title 60 pixels wide makes a column of
    // width 50 at least 72 pixels wide.
    const int margins =
        2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, horizontalHeader()) + 4;
    for (int i = 0; i < cols.size(); ++i) {
        const QString title = model_->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        setColumnWidth(i, std::max(cols[i].width, fm.horizontalAdvance(title) + margins));
        setColumnHidden(i, !cols[i].visible);
    }
}

int TmyCustomDbGrid::selectedIndex() const {
    const QModelIndex i = currentIndex();
    // The logical column of the current cell, or -1 when there is none.
    return i.isValid() ? i.column() : -1;
}

int TmyCustomDbGrid::indicatorWidth() const {
    // Zero while the indicator option is off, even though the header widget still exists.
    return (options_ & dgIndicator) ? indicator_->width() : 0;
}

void TmyCustomDbGrid::setOptions(Options o) {
    options_ = o;
    horizontalHeader()->setVisible(o & dgTitles);
    indicator_->setVisible(o & dgIndicator);
    horizontalHeader()->setSectionResizeMode((o & dgColumnResize) ? QHeaderView::Interactive
                                                                  : QHeaderView::Fixed);
    // Either line option switches on the whole grid, since QTableView draws horizontal and
    // vertical lines together.
    setShowGrid((o & dgColLines) || (o & dgRowLines));
    setTabKeyNavigation(o & dgTabs);
    // Multi-select selects whole rows with extended selection; otherwise a single cell is
    // selected.
    if (o & dgMultiSelect) {
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
    } else {
        setSelectionBehavior(QAbstractItemView::SelectItems);
        setSelectionMode(QAbstractItemView::SingleSelection);
    }
}

void TmyCustomDbGrid::setReadOnly(bool on) {
    readOnly_ = on;
    // Closing an open editor with RevertModelCache drops its text, so turning read-only on
    // discards an edit in progress.
    if (QWidget* ed = cellEditor())
        closeEditor(ed, QAbstractItemDelegate::RevertModelCache);
}

QList<int> TmyCustomDbGrid::selectedRecords() const {
    QList<int> out;
    // Empty without multi-select. View rows are 0-based and record numbers 1-based, so row 0
    // becomes record 1; the list is sorted ascending for deleteRecords to walk backwards.
    if (!(options_ & dgMultiSelect) || !selectionModel())
        return out;
    for (const QModelIndex& i : selectionModel()->selectedRows()) out << i.row() + 1;
    std::sort(out.begin(), out.end());
    return out;
}

QWidget* TmyCustomDbGrid::cellEditor() const {
    const QModelIndex i = currentIndex();
    // Returns the widget open on the current cell, or null.
    return i.isValid() ? indexWidget(i) : nullptr;
}

void TmyCustomDbGrid::syncToDataSet() {
    // the record being left is written (a reset of the rows may follow): the grid does not go
    // back to it, which would scroll it into view; the move syncs to the record gone to
    if (leaving_)
        return;
    // Nothing happens while the data set has no record shown as a row.
    const int row = model_->currentRow();
    if (row < 0 || row >= model_->rowCount() || !selectionModel())
        return;
    // The column kept is the current one, or the last the user was on once the index is lost; a
    // hidden or out-of-range column gives way to the leftmost visible one in on-screen order.
    int col = currentIndex().isValid() ? currentIndex().column() : lastColumn_;
    if (col >= model_->columnCount() || (col >= 0 && isColumnHidden(col)))
        col = -1;
    if (col < 0)
        for (int v = 0; v < horizontalHeader()->count() && col < 0; ++v) {
            const int logical = horizontalHeader()->logicalIndex(v);
            if (!isColumnHidden(logical))
                col = logical;
        }
    if (col < 0)
        return;
    const QModelIndex target = model_->index(row, col);
    if (target == currentIndex())
        return;
    // syncing_ tells currentChanged that this move comes from the data set, so it is not sent back
    // to it.
    syncing_ = true;
    // With multi-select only the current index moves, so the user's row selection survives.
    selectionModel()->setCurrentIndex(target, (options_ & dgMultiSelect)
                                                  ? QItemSelectionModel::NoUpdate
                                                  : QItemSelectionModel::ClearAndSelect);
    syncing_ = false;
    scrollTo(target);
}

// Leaves edit mode: a modified record is posted, an unmodified one cancelled, so an untouched
// appended record disappears; a failing post is shown and false returned, keeping the record in
// edit.
bool TmyCustomDbGrid::checkBrowseMode() {
    data::DataSet* set = dataSet();
    if (!set || !set->isEditing())
        return true;
    try {
        if (set->isModified())
            set->post();
        else
            set->cancel();
    } catch (const std::exception& e) {
        dialogs::showException(e);
        return false;
    }
    return true;
}

bool TmyCustomDbGrid::moveToRow(int row) {
    data::DataSet* set = dataSet();
    if (!set || !set->isOpen())
        return false;
    bool left = false;
    {
        // leaving_ is true only while the record being left is posted or cancelled, so
        // syncToDataSet ignores the signals that raises.
        const QScopedValueRollback<bool> keep(leaving_, true);
        left = checkBrowseMode();
    }
    // A refused post keeps the data set on its record, and the view is put back on it.
    if (!left) {
        syncToDataSet();
        return false;
    }
    try {
        const int count = set->recordCount();
        // Example: row 5 with 3 records goes to record 3; row -1 goes to record 1.
        if (count > 0)
            set->setRecNo(qBound(1, row + 1, count));
    } catch (const std::exception& e) {
        dialogs::showException(e);
    }
    syncToDataSet();
    return true;
}

void TmyCustomDbGrid::commitEditor(QWidget* editor) {
    // commitData sends the editor's text to the model before the record is moved or written.
    if (editor)
        commitData(editor);
}

void TmyCustomDbGrid::stockDown(QWidget* editor) {
    data::DataSet* set = dataSet();
    if (!set || !set->isOpen())
        return;
    commitEditor(editor);
    const int row = model_->currentRow();
    // Above the last row, Down only moves one row down.
    if (row < model_->rowCount() - 1) {
        moveToRow(row + 1);
        return;
    }
    // below the last record the stock grid starts a new one
    if (readOnly_ || !(options_ & dgEditing) || !set->canModify())
        return;
    // An inserted record nobody typed into is already there, so repeated Down does not stack empty
    // records.
    if (set->state() == data::State::Insert && !set->isModified())
        return;
    if (!checkBrowseMode())
        return;
    try {
        set->append();
    } catch (const std::exception& e) {
        dialogs::showException(e);
    }
}

void TmyCustomDbGrid::deleteRecords() {
    data::DataSet* set = dataSet();
    if (!set || !set->isOpen() || readOnly_ || !(options_ & dgEditing) || !set->canModify() ||
        set->recordCount() == 0)
        return;
    const QList<int> selected = selectedRecords();
    if (options_ & dgConfirmDelete) {
        // The singular text is used for zero or one selected rows, the plural for two or more.
        const QString text = selected.size() < 2 ? QStringLiteral("Bu kayıt silinsin mi?")
                                                 : QStringLiteral("Seçilen kayıtlar silinsin mi?");
        const dialogs::Button answer =
            dialogs::service().message({QStringLiteral("Onay"), text, dialogs::Icon::Question,
                                        dialogs::Ok | dialogs::Cancel, dialogs::Ok});
        if (answer == dialogs::Cancel)
            return;
    }
    try {
        // Without selected rows only the current record is removed. With rows selected, an edit is
        // cancelled first and records go from the highest number down, so removing one does not
        // shift those still to go: selection 2, 5, 7 removes 7, then 5, then 2.
        if (selected.isEmpty()) {
            set->remove();
        } else {
            if (set->isEditing())
                set->cancel();
            for (auto it = selected.crbegin(); it != selected.crend(); ++it) {
                set->setRecNo(*it);
                set->remove();
            }
        }
    } catch (const std::exception& e) {
        dialogs::showException(e);
    }
    // Selection is cleared even after a failure, since the removed rows no longer match it.
    if (selectionModel())
        selectionModel()->clearSelection();
}

bool TmyCustomDbGrid::canEditModify(const QModelIndex& index) const {
    const data::DataSet* set = dataSet();
    // Editing needs a writable grid with the editing option, a modifiable set and a valid cell.
    if (readOnly_ || !(options_ & dgEditing) || !set || !set->canModify() || !index.isValid())
        return false;
    const Column& c = columns().at(index.column());
    const data::FieldDef* def = model_->fieldDefOf(index.column());
    // The column must be writable, mapped to a field, and not an AutoInc field.
    return !c.readOnly && model_->fieldOf(index.column()) >= 0 &&
           !(def && def->type == data::FieldType::AutoInc);
}

bool TmyCustomDbGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // Requests without an edit trigger skip the check; every user trigger must pass canEditModify.
    if (trigger != QAbstractItemView::NoEditTriggers && !canEditModify(index))
        return false;
    return QTableView::edit(index, trigger, event);
}

void TmyCustomDbGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (current.isValid())
        lastColumn_ = current.column();
    if (syncing_ || !current.isValid() || !dataSet())
        return;
    // A row the data set is already on needs no move.
    if (current.row() == model_->currentRow())
        return;
    const int target = current.row();
    // The selection model is still delivering this change: act after it. Only the user moves
    // the data set; any other change of the current row (a reset, the focus coming back) is
    // put back on the data set's record.
    if (userInput_ > 0)
        QTimer::singleShot(0, this, [this, target] { moveToRow(target); });
    else
        QTimer::singleShot(0, this, &TmyCustomDbGrid::syncToDataSet);
}

void TmyCustomDbGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // Tab in the editor moves on to the next cell; other closings only give the focus back
    const bool moves = hint == QAbstractItemDelegate::EditNextItem ||
                       hint == QAbstractItemDelegate::EditPreviousItem;
    // Counting a Tab-driven close as user input lets its row change move the data set.
    if (moves)
        ++userInput_;
    QTableView::closeEditor(editor, hint);
    if (moves)
        --userInput_;
}

void TmyCustomDbGrid::mousePressEvent(QMouseEvent* e) {
    // userInput_ is a depth counter around the base handler, so currentChanged raised inside it
    // knows the user caused the move; the other mouse handlers do the same.
    ++userInput_;
    QTableView::mousePressEvent(e);
    --userInput_;
}

void TmyCustomDbGrid::mouseReleaseEvent(QMouseEvent* e) {
    ++userInput_;
    QTableView::mouseReleaseEvent(e);
    --userInput_;
}

void TmyCustomDbGrid::mouseMoveEvent(QMouseEvent* e) {
    ++userInput_;
    QTableView::mouseMoveEvent(e);
    --userInput_;
}

void TmyCustomDbGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    ++userInput_;
    QTableView::mouseDoubleClickEvent(e);
    --userInput_;
}

bool TmyCustomDbGrid::handleKey(QKeyEvent* e, QWidget* editor) {
    // The keypad modifier is removed so keypad arrows act like the main ones; true means the key
    // is consumed.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    switch (e->key()) {
        case Qt::Key_Delete:
            // Ctrl+Delete drops any open editor's text before removing the records.
            if (mods == Qt::ControlModifier) {
                if (editor)
                    closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
                deleteRecords();
                return true;
            }
            return false;
        case Qt::Key_Escape:
            if (editor)
                return false;  // the editor gives back the cell's text
            // Escape outside an editor cancels the record's edit or insert.
            if (dataSet() && dataSet()->isEditing()) {
                try {
                    dataSet()->cancel();
                } catch (const std::exception& ex) {
                    dialogs::showException(ex);
                }
                return true;
            }
            return false;
        case Qt::Key_Up:
            if (mods & (Qt::ControlModifier | Qt::AltModifier))
                return false;
            // The editor's text is committed before the move, so the post in moveToRow includes
            // it.
            commitEditor(editor);
            moveRecord(-1);
            return true;
        case Qt::Key_Down:
            if (mods & (Qt::ControlModifier | Qt::AltModifier))
                return false;
            stockDown(editor);
            return true;
        default:
            return false;
    }
}

void TmyCustomDbGrid::keyPressEvent(QKeyEvent* e) {
    if (handleKey(e, nullptr))
        return;
    // A Tab made up by the view itself (its cell editor being hidden passes the focus on) is
    // no move of the user's; a typed Tab is counted in event().
    const bool tab = e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab;
    // Keys other than Tab count as user input, so a row change they cause moves the data set.
    if (!tab)
        ++userInput_;
    QTableView::keyPressEvent(e);
    if (!tab)
        --userInput_;
}

bool TmyCustomDbGrid::event(QEvent* e) {
    // Tab is taken before the widget moves the focus with it
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            if (handleKey(k, nullptr))
                return true;
            // A typed Tab counts as user input, so leaving the last cell for another row moves the
            // data set.
            ++userInput_;
            const bool done = QTableView::event(e);
            --userInput_;
            return done;
        }
    }
    // the rows hold a line of the grid's font, also of one a style sheet or the desktop gives
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange ||
        e->type() == QEvent::Polish) {
        const bool done = QTableView::event(e);
        // Recomputed after the base has applied the new font or style, which fontMetrics then
        // reflects.
        indicator_->setDefaultSectionSize(fontMetrics().height() + 4);
        return done;
    }
    return QTableView::event(e);
}

void TmyCustomDbGrid::focusOutEvent(QFocusEvent* e) {
    QTableView::focusOutEvent(e);
    QWidget* now = QApplication::focusWidget();
    // A focus move into a cell editor is still inside the grid.
    if (now && isAncestorOf(now))
        return;  // the cell editor took it
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason)
        return;
    data::DataSet* set = dataSet();
    // With dgCancelOnExit, an inserted record nobody typed into is cancelled when the focus goes
    // to another widget.
    if ((options_ & dgCancelOnExit) && set && set->state() == data::State::Insert &&
        !set->isModified())
        set->cancel();
}

/// The "İPTAL" watermark: raised dark-red text in front of the cells, letting the cells show
/// through and the mouse pass.
class Watermark : public QWidget {
public:
    explicit Watermark(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("Watermark"));
        // Mouse events go to the viewport and no background is filled, so the cells beneath stay
        // visible and clickable.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }
    QString text() const { return QStringLiteral("İPTAL"); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        QFont f(QStringLiteral("Times New Roman"));
        f.setPixelSize(80);
        p.setFont(f);
        p.setOpacity(0.35);
        const QRect r = rect();
        const int flags = Qt::AlignLeft | Qt::AlignVCenter;
        p.setPen(Qt::white);
        // A white copy 2 pixels up-left and a black copy 2 pixels down-right frame the dark-red
        // text; all three at 0.35 opacity in an 80-pixel font.
        p.drawText(r.translated(-2, -2), flags, text());
        p.setPen(Qt::black);
        p.drawText(r.translated(2, 2), flags, text());
        p.setPen(QColor(128, 0, 0));
        p.drawText(r, flags, text());
    }
};

TNewDBGrid::TNewDBGrid(QWidget* parent)
    : TmyCustomDbGrid(parent),
      watermark_(new Watermark(viewport())),
      // placed by the size the grid has when it is made, before a window gives it its own
      watermarkRect_(width() / 2, -height() / 2, 300, 300) {
    // Watching the vertical scroll bar lets eventFilter block scrolling while the grid restricts
    // moves.
    verticalScrollBar()->installEventFilter(this);
    updateWatermark();
}

TNewDBGrid::~TNewDBGrid() = default;

QWidget* TNewDBGrid::watermark() const {
    return watermark_;
}

QString TNewDBGrid::stayMessage() {
    return QStringLiteral("Bir kayıtla işinizi bitirmeden diğer\rkayıtlara geçemezsiniz");
}

void TNewDBGrid::setOrvuStyle(bool on) {
    orvuStyle_ = on;
    updateWatermark();
}

void TNewDBGrid::updateWatermark() {
    // kept in grid coordinates; it lives on the cells, so the titles stay clear
    watermark_->setGeometry(watermarkRect_.translated(-viewport()->pos()));
    watermark_->setVisible(orvuStyle_);
    if (orvuStyle_)
        watermark_->raise();
    // the title cell of the indicator column stays unpainted in the grid's own style
    for (QAbstractButton* b : findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly))
        b->setVisible(!orvuStyle_);
}

void TNewDBGrid::sayStay() {
    dialogs::service().message({dialogs::applicationTitle(), stayMessage(), dialogs::Icon::None,
                                dialogs::Ok, dialogs::Ok});
}

bool TNewDBGrid::canEditModify(const QModelIndex& index) const {
    // A look-up column of a writable grid can be edited even where the base rules refuse, such as
    // a read-only column.
    if (index.isValid() && !isReadOnly() && columns().at(index.column()).lookup)
        return true;
    return TmyCustomDbGrid::canEditModify(index);
}

bool TNewDBGrid::handleKey(QKeyEvent* e, QWidget* editor) {
    const bool ro = isReadOnly();
    const int ci = selectedIndex();
    const Column* col = ci >= 0 && ci < columns().size() ? &columns().at(ci) : nullptr;
    // autoList holds for a writable grid whose current column has the Auto button style.
    const bool autoList = col && col->buttonStyle == Column::ButtonStyle::Auto && !ro;
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;

    switch (e->key()) {
        case Qt::Key_Down:
            // In such a list column Down opens the cell's combo and drops its list instead of
            // moving; when no editor can be opened the key is still consumed.
            if (autoList && col->hasList()) {
                QWidget* ed = editor;
                if (!ed) {
                    if (!edit(currentIndex(), QAbstractItemView::EditKeyPressed, e))
                        return true;
                    ed = cellEditor();
                }
                if (auto* combo = qobject_cast<QComboBox*>(ed))
                    combo->showPopup();
                return true;
            }
            // Without upDownMov_ a writable grid refuses row moves by arrow keys and shows the
            // stay message.
            if (!upDownMov_ && !ro) {
                sayStay();
                return true;
            }
            // With autoAppend_, or in a read-only grid, Down keeps the base behaviour, including
            // appending below the last record.
            if (autoAppend_ || ro)
                return TmyCustomDbGrid::handleKey(e, editor);
            if (mods & (Qt::ControlModifier | Qt::AltModifier))
                return false;
            {
                // the record is written and the grid goes on, but never past the last record
                commitEditor(editor);
                const int row = dataModel()->currentRow();
                if (!checkBrowseMode())
                    return true;
                // Otherwise the record is written and the grid moves down one row, but never
                // appends a record.
                if (row >= 0 && row < dataModel()->rowCount() - 1)
                    moveToRow(row + 1);
            }
            return true;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: {
            // Without tabMov_, in a writable grid Tab only walks the visible columns of the
            // current row in on-screen order and stops at either end, never going to another row.
            if (tabMov_ || ro)
                return TmyCustomDbGrid::handleKey(e, editor);
            if (editor) {
                commitEditor(editor);
                closeEditor(editor, QAbstractItemDelegate::NoHint);
            }
            // Backtab or Shift+Tab steps left, plain Tab right.
            const int step = (e->key() == Qt::Key_Backtab || (mods & Qt::ShiftModifier)) ? -1 : 1;
            const QModelIndex cur = currentIndex();
            if (!cur.isValid())
                return true;
            QHeaderView* h = horizontalHeader();
            for (int v = h->visualIndex(cur.column()) + step; v >= 0 && v < h->count(); v += step) {
                const int logical = h->logicalIndex(v);
                if (isColumnHidden(logical))
                    continue;
                selectionModel()->setCurrentIndex(model()->index(cur.row(), logical),
                                                  (options() & dgMultiSelect)
                                                      ? QItemSelectionModel::NoUpdate
                                                      : QItemSelectionModel::ClearAndSelect);
                break;
            }
            return true;
        }
        case Qt::Key_Up:
            if (mods & (Qt::ControlModifier | Qt::AltModifier))
                return false;
            // Up keeps the base behaviour only with upDownMov_ or in a read-only grid; otherwise
            // the stay message is shown.
            if (upDownMov_ || ro)
                return TmyCustomDbGrid::handleKey(e, editor);
            sayStay();
            return true;
        case Qt::Key_Insert:
            // In a number column a non-empty editor text gets three zeros added and is committed:
            // 12 becomes 12000.
            if (col && isNumberField(dataModel()->fieldDefOf(ci)) && editor && !ro) {
                if (auto* line = qobject_cast<QLineEdit*>(editor))
                    if (!line->text().isEmpty())
                        line->setText(line->text() + QStringLiteral("000"));
                commitEditor(editor);
            }
            return true;  // the stock insertion of a record by this key is not offered
        case Qt::Key_Escape:
            // Escape is swallowed in an Auto look-up column, so the open list keeps its choice.
            if (autoList && col->lookup)
                return true;
            return TmyCustomDbGrid::handleKey(e, editor);
        default:
            return TmyCustomDbGrid::handleKey(e, editor);
    }
}

bool TNewDBGrid::leavesRow(const QPoint& pos) const {
    // rowAt gives -1 below the last row, so such points never count as leaving the row.
    const int r = rowAt(pos.y());
    return r >= 0 && r != dataModel()->currentRow();
}

void TNewDBGrid::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) {
        // The right button never changes the current cell: the current column goes out as a signal
        // and through OnRightClick when that is set.
        const int c = selectedIndex();
        emit rightClicked(c);
        if (OnRightClick)
            OnRightClick(c);
        e->accept();
        return;
    }
    // pressRefused_ remembers a refused press so the matching release is swallowed too, even when
    // it happens on the current row.
    pressRefused_ = false;
    if (e->button() == Qt::LeftButton && !clickable_ && restricts() && leavesRow(e->pos())) {
        pressRefused_ = true;
        e->accept();
        sayStay();
        return;
    }
    TmyCustomDbGrid::mousePressEvent(e);
}

void TNewDBGrid::mouseReleaseEvent(QMouseEvent* e) {
    // A release after a refused press, or over another row, is swallowed so the view neither
    // selects nor starts an edit.
    if (e->button() == Qt::LeftButton && !clickable_ && restricts() &&
        (pressRefused_ || leavesRow(e->pos()))) {
        pressRefused_ = false;
        e->accept();
        return;
    }
    TmyCustomDbGrid::mouseReleaseEvent(e);
}

void TNewDBGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) {
        const int c = selectedIndex();
        emit doubleRightClicked(c);
        if (OnDoubleRightClick)
            OnDoubleRightClick(c);
        e->accept();
        return;
    }
    // A left double-click on another row is refused like a press, and its release is swallowed.
    if (e->button() == Qt::LeftButton && !clickable_ && restricts() && leavesRow(e->pos())) {
        pressRefused_ = true;
        e->accept();
        return;
    }
    TmyCustomDbGrid::mouseDoubleClickEvent(e);
}

void TNewDBGrid::mouseMoveEvent(QMouseEvent* e) {
    // Dragging with the left button onto another row is ignored, so a drag cannot move the current
    // row.
    if ((e->buttons() & Qt::LeftButton) && !clickable_ && restricts() && leavesRow(e->pos())) {
        e->accept();
        return;
    }
    TmyCustomDbGrid::mouseMoveEvent(e);
}

void TNewDBGrid::updateGeometries() {
    TmyCustomDbGrid::updateGeometries();
    // The watermark is placed again whenever the headers or viewport change size.
    updateWatermark();
}

void TNewDBGrid::scrollContentsBy(int dx, int dy) {
    // Scrolling the viewport also moves its child widgets, so the watermark is hidden during the
    // scroll and then put back at its fixed place.
    watermark_->hide();
    TmyCustomDbGrid::scrollContentsBy(dx, dy);
    updateWatermark();
}

bool TNewDBGrid::eventFilter(QObject* o, QEvent* e) {
    // While scrolling is not allowed and restricts() holds, mouse, wheel and key input to the
    // vertical scroll bar is swallowed; other events pass on.
    if (o == verticalScrollBar() && !scrollable_ && restricts()) {
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::KeyPress:
                return true;
            default:
                break;
        }
    }
    return TmyCustomDbGrid::eventFilter(o, e);
}

}  // namespace controls
