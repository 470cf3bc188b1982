/*
 * A dialog that edits a layout's item strings as a seven-column table, one line per item. Each
 * time the program shows it, FormActivate reads Str1 up to the last non-empty StrN from dm_.FormT,
 * splits them with tableCells and keeps a copy in cells_. cellChanged restores that copy whenever
 * a cell gets a ';'. Saving first commits any open cell editor, checks every line, and only then
 * posts each present line back. Button and shortcut handlers run through guarded, which shows a
 * thrown std::exception in a message instead of letting it leave the Qt slot. fitGrid sizes
 * columns and rows to the font, and the event filter runs it again on font or style changes.
 */
#include "layouts/fatduzen.h"

#include "calc/calculator.h"
#include "data/datamodule.h"
#include "data/errors.h"
#include "dialogs/service.h"
#include "layouts/designer_core.h"
#include "layouts/glyphs.h"
#include "layouts/itemstring.h"
#include "ui_fatduzen.h"

#include <QAction>
#include <QBoxLayout>
#include <algorithm>
#include <cmath>
#include <QFontInfo>
#include <QStyle>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QShowEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>

namespace layouts {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Also used by fitGrid as the least width of each column.
const char* kHeadings[7] = {"Alan Adı", "Sol", "Üst", "En", "Boy", "Yazı Tipi", "Ebat"};

// Esc in a cell closes the window, as everywhere else in the editor, not only the cell.
class CellDelegate : public QStyledItemDelegate {
public:
    CellDelegate(QDialog* window, QObject* parent) : QStyledItemDelegate(parent), window_(window) {}
    // The columns are narrow: the text starts 2 pixels in and is cut at the cell's edge, never
    // shortened with an ellipsis, so that three digits show in the narrowest column.
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The text is taken out and drawn by hand, so the style paints only background, focus and
        // selection.
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear();
        const QWidget* w = opt.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);
        p->save();
        p->setFont(opt.font);
        p->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                       : QPalette::Text));
        p->setClipRect(opt.rect);
        // The clip keeps text inside the cell instead of eliding it.
        p->drawText(opt.rect.adjusted(2, 0, -1, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
        p->restore();
    }
    // Lets the dialog push an open editor's text into its item before saving or choosing a font.
    void commit(QWidget* editor) {
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // Esc throws away the cell's edit, then rejects the whole dialog; returning true keeps the
        // base delegate from handling the key as well.
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
            if (auto* w = qobject_cast<QWidget*>(o))
                emit closeEditor(w, QAbstractItemDelegate::RevertModelCache);
            window_->reject();
            return true;
        }
        // Left at a cell's beginning and Right at its end go on to the cell beside it, as in a
        // spreadsheet: the arrows alone walk the table
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            auto* edit = qobject_cast<QLineEdit*>(o);
            // The keypad flag is ignored so keypad arrows count as plain. Any other modifier, or a
            // selection in the editor, leaves the arrow to normal editing.
            const bool plain = (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
            if (edit && plain && !edit->hasSelectedText() &&
                ((k->key() == Qt::Key_Left && edit->cursorPosition() == 0) ||
                 (k->key() == Qt::Key_Right && edit->cursorPosition() == edit->text().size()))) {
                emit commitData(edit);
                emit closeEditor(edit, k->key() == Qt::Key_Left
                                           ? QAbstractItemDelegate::EditPreviousItem
                                           : QAbstractItemDelegate::EditNextItem);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(o, e);
    }

private:
    QDialog* window_;
};

// Parses base 10 only; a failure throws data::ConversionError, which guarded then shows.
int readSize(const QString& text) {
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (!ok)
        throw data::ConversionError(u("'%1' geçerli bir tamsayı değil.").arg(text));
    return v;
}

}  // namespace

TFatDuzen::TFatDuzen(TDMKuvPro& dm, QWidget* parent)
    : QDialog(parent), dm_(dm), ui_(std::make_unique<Ui::TFatDuzen>()) {
    ui_->setupUi(this);
    move(287, 9);

    grid_ = ui_->StringGrid1;
    grid_->setColumnCount(7);
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSize(8);
    grid_->setFont(arial);
    grid_->horizontalHeader()->setFont(arial);
    grid_->horizontalHeader()->setMinimumSectionSize(10);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->horizontalHeader()->setHighlightSections(false);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setMinimumSectionSize(10);
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // With every trigger, typing on a cell starts editing it at once.
    grid_->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // The delegate is parented to the table, which therefore deletes it.
    grid_->setItemDelegate(new CellDelegate(this, grid_));
    QStringList headings;
    for (const char* h : kHeadings) headings << u(h);
    grid_->setHorizontalHeaderLabels(headings);
    fitGrid();
    // The filter lets eventFilter refit the table when its font or style changes.
    grid_->installEventFilter(this);

    // the table above, the buttons in a row under it
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(2, 0, 2, 0);
    buttons->setSpacing(24);
    buttons->addWidget(ui_->kaydet);
    buttons->addWidget(ui_->iptal);
    buttons->addStretch(1);
    buttons->addWidget(ui_->SpeedButton1);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(5, 8, 5, 8);
    main->setSpacing(4);
    main->addWidget(grid_, 0, Qt::AlignLeft);
    main->addLayout(buttons);
    main->addStretch(1);
    main->setSizeConstraint(QLayout::SetMinimumSize);
    // itemChanged also fires for setText made in code, which is why the fill and the restore in
    // cellChanged raise filling_.
    connect(grid_, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem* it) { cellChanged(it); });

    for (auto [b, glyph] : {std::pair{ui_->kaydet, "save"}, std::pair{ui_->iptal, "discard"},
                            std::pair{ui_->SpeedButton1, "font"}}) {
        b->setIcon(designerGlyph(QLatin1String(glyph)));
        b->setIconSize(QSize(24, 24));
    }
    connect(ui_->kaydet, &QToolButton::clicked, this,
            [this] { guarded([this] { kaydetClick(); }); });
    connect(ui_->iptal, &QToolButton::clicked, this, [this] { iptalClick(); });
    connect(ui_->SpeedButton1, &QToolButton::clicked, this,
            [this] { guarded([this] { SpeedButton1Click(); }); });

    // These actions have no visible menu entry; added to the dialog with WindowShortcut, their
    // keys work anywhere in this window, and they run through guarded.
    auto hidden = [this](const char* name, const char* text, const QKeySequence& key,
                         std::function<void()> f) {
        auto* a = new QAction(u(text), this);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, [this, f] { guarded(f); });
        addAction(a);
    };
    hidden("KaydetMenu", "Kaydet", QKeySequence(Qt::CTRL | Qt::Key_K), [this] { kaydetClick(); });
    hidden("IptalMenu", "İptal", QKeySequence(Qt::CTRL | Qt::Key_I), [this] { iptalClick(); });
    calc::addCalculatorShortcut(this);
    ui_->SpeedButton1->setMinimumWidth(144);
    for (QToolButton* b : {ui_->kaydet, ui_->iptal}) b->setMinimumSize(33, 33);
    // The dialog never opens smaller than what its layout needs.
    resize(QSize(336, 509).expandedTo(minimumSizeHint()));
}

void TFatDuzen::fitGrid() {
    // The columns are as narrow as the usual font allows; a larger font widens them to their
    // headings and to three digits, and the rows to a line.
    grid_->ensurePolished();
    const QFontMetrics cells(grid_->font());
    // The header font used for measuring is whichever of the header and cell fonts is larger.
    const QFontMetrics heads(grid_->horizontalHeader()->font().pointSizeF() >=
                                     grid_->font().pointSizeF()
                                 ? grid_->horizontalHeader()->font()
                                 : grid_->font());
    // the widths are those of an 8 point font at 96 dots an inch (11 pixels), grown with the font
    const double grown = std::max(1.0, QFontInfo(grid_->font()).pixelSize() / 11.0);
    const int margin =
        2 * grid_->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, grid_->horizontalHeader());
    const int widths[7] = {65, 24, 25, 26, 26, 114, 27};
    int total = 0;
    for (int c = 0; c < 7; ++c) {
        int w = int(std::lround(widths[c] * grown));
        // Only a grown font also makes room for the style's header margins; every column is always
        // at least its heading plus 4 pixels.
        if (grown > 1.0)
            w = std::max(w, heads.horizontalAdvance(u(kHeadings[c])) + margin);
        w = std::max(w, heads.horizontalAdvance(u(kHeadings[c])) + 4);
        grid_->setColumnWidth(c, w);
        total += w;
    }
    const int row = std::max(21, cells.height() + 4);
    grid_->verticalHeader()->setDefaultSectionSize(row);
    const int head = std::max(21, heads.height() + 6);
    grid_->horizontalHeader()->setFixedHeight(head);
    // room for every item of a layout and one line more, as the table always had
    const int frame = 2 * grid_->frameWidth();
    // With a 21-pixel header and rows and a 1-pixel frame, 21 + 19 × 21 + 2 = 422, the floor the
    // height keeps.
    grid_->setFixedSize(std::max(319, total + frame + 10),
                        std::max(422, head + (designerItems + 1) * row + frame));
}

bool TFatDuzen::eventFilter(QObject* o, QEvent* e) {
    // fitting_ stops a font or style change raised while fitGrid runs from starting another fit.
    if (o == grid_ && (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) &&
        !fitting_) {
        fitting_ = true;
        fitGrid();
        fitting_ = false;
    }
    return QDialog::eventFilter(o, e);
}

TFatDuzen::~TFatDuzen() {
    // an editor still open commits while the window goes; the table is no longer listened to
    disconnect(grid_, nullptr, this, nullptr);
}

void TFatDuzen::commitEditor() {
    QWidget* editor = QApplication::focusWidget();
    // Only an editor inside the table's viewport is committed; focus elsewhere is left alone.
    if (!editor || !grid_->viewport()->isAncestorOf(editor))
        return;
    // Nothing is committed if the table's delegate is not a CellDelegate.
    if (auto* d = dynamic_cast<CellDelegate*>(grid_->itemDelegate()))
        d->commit(editor);
}

void TFatDuzen::guarded(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        dialogs::showException(e);
    }
}

QString TFatDuzen::cell(int line, int column) const {
    if (line == 0) {
        const QTableWidgetItem* h = grid_->horizontalHeaderItem(column);
        return h ? h->text() : QString();
    }
    const QTableWidgetItem* it = grid_->item(line - 1, column);
    return it ? it->text() : QString();
}

void TFatDuzen::setCell(int line, int column, const QString& text) {
    QTableWidgetItem* it = grid_->item(line - 1, column);
    // A line or column without an item is silently skipped.
    if (it)
        it->setText(text);
}

void TFatDuzen::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A spontaneous show, from the window system, does not reload the table, so edits in progress
    // survive the window being restored.
    if (!e->spontaneous())
        guarded([this] { FormActivate(); });
}

void TFatDuzen::FormActivate() {
    data::Cursor* f = dm_.FormT;
    if (!f->isOpen())
        f->open();
    QStringList strs;
    for (int n = 1; n <= designerItems; ++n) strs << f->text(QStringLiteral("Str%1").arg(n));
    // The table ends at the last filled item; empty strings before it become absent lines.
    last_ = lastItem(strs);
    // Set during the fill so cellChanged ignores the items being created.
    filling_ = true;
    grid_->clearContents();
    grid_->setRowCount(last_);
    absent_.fill(false, last_);
    cells_.fill(QStringList(), last_);
    for (int n = 1; n <= last_; ++n) {
        const QString& s = strs[n - 1];
        absent_[n - 1] = s.isEmpty();
        // An absent line shows seven empty cells.
        const QStringList cells = s.isEmpty() ? QStringList(7, QString()) : tableCells(s);
        cells_[n - 1] = cells;
        for (int c = 0; c < 7; ++c) {
            auto* it = new QTableWidgetItem(cells[c]);
            if (c == 0)
                it->setToolTip(cells[c]);  // the fixed column is narrow for long captions
            // the caption column is fixed; a line without an item has nothing to edit
            if (c == 0 || absent_[n - 1]) {
                // With only ItemIsEnabled, the cell can be neither selected nor edited; the button
                // colour marks it as fixed.
                it->setFlags(Qt::ItemIsEnabled);
                it->setBackground(palette().color(QPalette::Button));
            }
            grid_->setItem(n - 1, c, it);
        }
    }
    filling_ = false;
    if (last_ > 0)
        grid_->setCurrentCell(0, 1);
}

void TFatDuzen::cellChanged(QTableWidgetItem* it) {
    if (filling_)
        return;
    const int row = it->row(), col = it->column();
    // Changes outside the lines read by FormActivate are ignored.
    if (row < 0 || row >= cells_.size())
        return;
    if (it->text().contains(QLatin1Char(';'))) {
        const QString was = cells_[row][col];
        // filling_ keeps the restoring setText from running this check again.
        filling_ = true;
        it->setText(was);
        filling_ = false;
        dialogs::warn(u("Yanlış Girdi"),
                      u("Hücreye ';' yazılamaz: ';' form ayarının alanlarını ayırır."));
        return;
    }
    // cells_ holds the last text each cell accepted, the one the ';' check falls back to.
    cells_[row][col] = it->text();
}

void TFatDuzen::kaydetClick() {
    commitEditor();
    // every line is checked before the first is stored, so that no line is half saved
    QVector<QString> lines(last_);
    for (int n = 1; n <= last_; ++n) {
        if (absent_[n - 1])
            continue;
        QStringList cells;
        for (int c = 0; c < 7; ++c) cells << cell(n, c);
        QString s;
        try {
            s = joinCells(cells);
        } catch (const std::invalid_argument&) {
            dialogs::warn(u("Yanlış Girdi"),
                          u("%1. satırda ';' var: ';' form ayarının alanlarını ayırır.").arg(n));
            return;
        }
        // The message names the line, the limit and the whole string, so the user can see what to
        // shorten.
        if (s.size() > itemStringSize) {
            dialogs::warn(u("Yanlış Girdi"),
                          u("%1. satır %2 karakterden uzun: \"%3\". Yazı tipi adını veya alan "
                            "adını kısaltın.")
                              .arg(n)
                              .arg(itemStringSize)
                              .arg(s));
            return;
        }
        lines[n - 1] = s;
    }
    data::Cursor* f = dm_.FormT;
    if (!f->isOpen())
        f->open();
    for (int n = 1; n <= last_; ++n) {
        if (absent_[n - 1])
            continue;  // an absent item stays absent: six ";" would not read as an item
        // Each line is written and posted on its own, only after all lines passed the checks
        // above.
        f->edit();
        f->setValue(QStringLiteral("Str%1").arg(n), lines[n - 1]);
        f->post();
    }
    accept();
}

void TFatDuzen::iptalClick() {
    reject();
}

void TFatDuzen::SpeedButton1Click() {
    commitEditor();
    // With no current row, currentRow is −1, so line is 0 and nothing happens.
    const int line = grid_->currentRow() + 1;
    if (line < 1 || line > last_ || absent_[line - 1])
        return;
    dialogs::FontRequest req;
    req.family = cell(line, 5);
    // A size that is not a number throws before the font dialog opens; guarded shows the error.
    req.pointSize = readSize(cell(line, 6));
    dialogs::service().chooseFont(req);
    // setCell goes through itemChanged, so cellChanged records the chosen font and size in cells_.
    setCell(line, 5, req.family);
    setCell(line, 6, QString::number(req.pointSize));
}

}  // namespace layouts
