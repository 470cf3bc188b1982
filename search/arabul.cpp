/*
 * A dialog that finds firm cards by a text over the fields ticked in a three-column list and shows
 * the matches in a read-only grid. Bul (or Enter, or Ctrl+B) turns the ticks and the text into a
 * statement, narrows it through the card search index when the file has one, and reopens Query1
 * with it. The match count goes to both the title and the Sonuc label. Git, a double click or
 * Ctrl+G only closes the window; the caller then reads selectedKod(). Hepsi and İsimler tick every
 * field or go back to the default ticks, and they share one place in the layout.
 */
#include "search/arabul.h"

#include "calc/calculator.h"
#include "controls/dbgrid.h"
#include "controls/gridcaptions.h"
#include "data/datamodule.h"
#include "data/searchindex.h"
#include "dialogs/service.h"
#include "search/searchcore.h"

#include <QAction>
#include <algorithm>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedLayout>
#include <QStyle>
#include <QVBoxLayout>

namespace search {

namespace {
// The smallest cell height of the field list, its rows per column, and the smallest column width,
// all in pixels.
constexpr int kRowHeight = 16;
constexpr int kRows = 12;
constexpr int kColumnWidth = 170;
}  // namespace

TAraBul::TAraBul(TDMKuvPro* dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName(QStringLiteral("AraBul"));
    setWindowTitle(QStringLiteral("Arananı yazın Bul' a basın"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Label1 = new QLabel(QStringLiteral("Aranan"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Label1->setBuddy(Edit1);
    Edit1->setAccessibleName(QStringLiteral("Aranan"));

    Bul = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                          QStringLiteral("Bul"), this);
    Bul->setObjectName(QStringLiteral("Bul"));
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton),
                              QStringLiteral("Git"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("Hepsi"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn3 = new QPushButton(QStringLiteral("İsimler"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    // With auto-default off no button becomes the default, so Enter in Edit1 reaches BulClick only
    // through returnPressed.
    for (QPushButton* b : {Bul, BitBtn1, BitBtn2, BitBtn3}) {
        b->setAutoDefault(false);
        b->setAccessibleName(b->text());
    }

    Bakilan = new QListWidget(this);
    Bakilan->setObjectName(QStringLiteral("Bakilan"));
    Bakilan->setAccessibleName(QStringLiteral("Bakılan alanlar"));
    // Items run top to bottom and wrap into new columns. No scroll bars are needed because
    // fitFieldList gives the list room for every caption.
    Bakilan->setFlow(QListView::TopToBottom);
    Bakilan->setWrapping(true);
    Bakilan->setUniformItemSizes(true);
    Bakilan->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Bakilan->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (const QString& c : searchCaptions()) {
        auto* item = new QListWidgetItem(c, Bakilan);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    fitFieldList();
    Bakilan->installEventFilter(this);

    // The query's SQL here is replaced by BulClick before each search, and the BeforeOpen hook
    // opens MustFirmaTanTbl first if it is shut.
    Query1 = new data::Query(dm_->Tizgen(), this);
    Query1->setObjectName(QStringLiteral("Query1"));
    Query1->setSql(QStringLiteral("SELECT isim, Firma,Kod,MF\nFrom MustFirmaData "));
    Query1->on(data::Event::BeforeOpen, [this](data::DataSet& s) { Query1BeforeOpen(s); });
    // the found cards are searched anew when another program wrote to the file: the count too
    connect(dm_->outsideChanges, &data::OutsideChanges::refreshed, this, [this] {
        if (Query1->isOpen())
            setWindowTitle(searchStatusCaption(Query1->recordCount()));
    });

    NewDBGrid1 = new controls::TNewDBGrid(this);
    NewDBGrid1->setObjectName(QStringLiteral("NewDBGrid1"));
    NewDBGrid1->setAccessibleName(QStringLiteral("Bulunanlar"));
    NewDBGrid1->setOrvuStyle(false);
    NewDBGrid1->setReadOnly(true);
    // The grid shows only isim and Firma, while selectedKod reads the Kod column that the query
    // also selects.
    NewDBGrid1->setDataSet(Query1);
    controls::Column isim;
    isim.fieldName = QStringLiteral("isim");
    isim.title = QStringLiteral("İsim");
    isim.width = 195;
    controls::Column firma;
    firma.fieldName = QStringLiteral("Firma");
    firma.width = 300;  // the grid's width less the name column: firm names are long
    NewDBGrid1->setColumns({isim, firma});
    QFont titleFont = NewDBGrid1->horizontalHeader()->font();
    titleFont.setBold(true);
    NewDBGrid1->horizontalHeader()->setFont(titleFont);
    NewDBGrid1->setMinimumHeight(180);
    connect(NewDBGrid1, &QAbstractItemView::doubleClicked, this, [this] { BitBtn1Click(); });

    GridCapTions1 = new controls::TGridCapTions(this);
    GridCapTions1->setObjectName(QStringLiteral("GridCapTions1"));
    GridCapTions1->setGrid(NewDBGrid1);
    // The captions control is tied to the grid but left inactive and hidden.
    GridCapTions1->setActive(false);
    GridCapTions1->hide();

    auto* top = new QHBoxLayout;
    top->addWidget(Label1);
    top->addWidget(Edit1, 1);
    top->addWidget(Bul);

    // Only one of the two buttons shows at a time; BitBtn2 was added first, so it is shown at the
    // start.
    pair_ = new QStackedLayout;
    pair_->addWidget(BitBtn2);
    pair_->addWidget(BitBtn3);
    // the result stands in the window too: a title is easily overlooked, and a screen reader
    // reads the window
    Sonuc = new QLabel(this);
    Sonuc->setObjectName(QStringLiteral("Sonuc"));
    Sonuc->setAccessibleName(QStringLiteral("Arama sonucu"));
    Sonuc->setFont(bold);
    Sonuc->setAlignment(Qt::AlignCenter);
    auto* foot = new QHBoxLayout;
    foot->addLayout(pair_);
    foot->addWidget(Sonuc, 1);
    foot->addWidget(BitBtn1);

    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    // Centred rather than stretched, since the list has a fixed size.
    main->addWidget(Bakilan, 0, Qt::AlignHCenter);
    main->addLayout(foot);
    main->addWidget(NewDBGrid1, 1);

    connect(Edit1, &QLineEdit::returnPressed, this, &TAraBul::BulClick);
    connect(Bul, &QPushButton::clicked, this, &TAraBul::BulClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TAraBul::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TAraBul::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TAraBul::BitBtn3Click);

    // invisible shortcuts of the window's pop-up menu
    auto shortcut = [this](const QString& name, const QKeySequence& key, auto slot) {
        auto* a = new QAction(name, this);
        a->setObjectName(name);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, slot);
        addAction(a);
    };
    shortcut(QStringLiteral("Bul1"), QKeySequence(Qt::CTRL | Qt::Key_B), &TAraBul::BulClick);
    shortcut(QStringLiteral("Git1"), QKeySequence(Qt::CTRL | Qt::Key_G), &TAraBul::BitBtn1Click);
    shortcut(QStringLiteral("Hepsi1"), QKeySequence(Qt::CTRL | Qt::Key_H), &TAraBul::BitBtn2Click);
    calc::addCalculatorShortcut(this);

    // At least three list columns plus 40 pixels wide and 520 high, or the layout's hint if that
    // is larger.
    resize(std::max(3 * kColumnWidth + 40, sizeHint().width()), std::max(520, sizeHint().height()));
    FormCreate();
}

TAraBul::~TAraBul() = default;

void TAraBul::fitFieldList() {
    // The list's cells keep their size at the usual font and grow with a larger one, so that
    // every caption and its box is seen whole in its three columns.
    Bakilan->ensurePolished();
    const QFontMetrics fm(Bakilan->font());
    // the box before the caption, with the room around it
    const int box =
        std::max(Bakilan->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, Bakilan),
                 fm.height()) +
        8;
    int widest = 0;
    for (int i = 0; i < Bakilan->count(); ++i)
        widest = std::max(widest, fm.horizontalAdvance(Bakilan->item(i)->text()));
    // For example, with the widest caption 120 pixels and a 15-pixel font, a cell is max(170, 143)
    // by max(16, 17), so 170 by 17. With a one-pixel frame the list is then 3·170 + 2 + 4 = 516 by
    // 12·17 + 2 + 2 = 208.
    const QSize cell(std::max(kColumnWidth, widest + box),
                     std::max(kRowHeight, fm.height() + 2));
    const int frame = 2 * Bakilan->frameWidth();
    const QSize whole(3 * cell.width() + frame + 4, kRows * cell.height() + frame + 2);
    // When both sizes already match, nothing is set again.
    if (Bakilan->gridSize() == cell && Bakilan->minimumSize() == whole)
        return;
    Bakilan->setGridSize(cell);
    for (int i = 0; i < Bakilan->count(); ++i) Bakilan->item(i)->setSizeHint(cell);
    Bakilan->setFixedSize(whole);
}

bool TAraBul::eventFilter(QObject* o, QEvent* e) {
    // The list is refitted when its font or style changes; the event still goes on to the base
    // filter, so it is not consumed.
    if (o == Bakilan && (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange))
        fitFieldList();
    return QDialog::eventFilter(o, e);
}

void TAraBul::FormCreate() {
    setAllTicks(false);
}

void TAraBul::setAllTicks(bool all) {
    for (int i = 0; i < Bakilan->count(); ++i)
        Bakilan->item(i)->setCheckState(all || i == 0 || i == 3 ? Qt::Checked : Qt::Unchecked);
}

QVector<bool> TAraBul::ticks() const {
    // One flag per list item in list order, which is the order of searchCaptions() that
    // searchStatement receives.
    QVector<bool> t(Bakilan->count());
    for (int i = 0; i < Bakilan->count(); ++i) t[i] = Bakilan->item(i)->checkState() == Qt::Checked;
    return t;
}

void TAraBul::FormActivate() {
    // Every activation puts the cursor in Edit1, but only the first one after showEvent selects
    // the text.
    Edit1->setFocus(Qt::ActiveWindowFocusReason);
    // the first activation after the window was shown again: the old text is selected, so a
    // new word replaces it (returning from the calculator leaves the text as it is)
    if (selectText_) {
        Edit1->selectAll();
        selectText_ = false;
    }
}

bool TAraBul::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(e);
}

void TAraBul::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // selectText_ makes the next activation select the text again, because activation can come
    // after the show and move the focus.
    Edit1->selectAll();
    selectText_ = true;
}

// An empty text clears both the title and the label.
void TAraBul::setStatus(const QString& text) {
    setWindowTitle(text);
    Sonuc->setText(text);
}

void TAraBul::keyPressEvent(QKeyEvent* e) {
    // Escape closes the window through close() instead of the dialog's own key handling.
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TAraBul::Query1BeforeOpen(data::DataSet&) {
    if (dm_->MustFirmaTanTbl && !dm_->MustFirmaTanTbl->isOpen())
        dm_->MustFirmaTanTbl->open();
}

void TAraBul::BulClick() {
    // The status is cleared first, so a failed open leaves the title and label empty.
    setStatus(QString());
    SearchStatement st = searchStatement(ticks(), Edit1->text());
    // through the index when the file has it and the text is long enough for it
    data::Connection& c = dm_->Tizgen().connection();
    // The index is tried only when the statement is not empty, that is, when at least one field is
    // ticked and the text allows a search.
    if (!st.isEmpty() && data::hasCardSearchIndex(c))
        st = indexedSearch(st, data::cardSearchCandidates(c), data::cardSearchQuery(Edit1->text()));
    if (!st.isEmpty()) {
        // The query is closed before its SQL and parameters change. If the open then throws, it
        // stays closed and the error is shown.
        Query1->close();
        Query1->setSql(st.sql());
        Query1->setParams(st.params);
        try {
            Query1->open();
        } catch (const std::exception& ex) {
            dialogs::showException(ex);
            Edit1->setFocus();
            return;
        }
    }
    // nothing ticked: the earlier result, if any, stays and is counted again
    if (Query1->isOpen())
        setStatus(searchStatusCaption(Query1->recordCount()));
    else
        setWindowTitle(QStringLiteral("Arananı yazın Bul' a basın"));
    Edit1->setFocus();
}

// Closing is all this does; the found card is read afterwards through selectedKod().
void TAraBul::BitBtn1Click() {
    close();
}

// Once everything is ticked, İsimler takes Hepsi's place so the next click goes back to the
// default ticks.
void TAraBul::BitBtn2Click() {
    setAllTicks(true);
    pair_->setCurrentWidget(BitBtn3);
}

void TAraBul::BitBtn3Click() {
    setAllTicks(false);
    pair_->setCurrentWidget(BitBtn2);
}

// Returns 0 when no search is open or nothing was found. The grid row is zero-based while recordAt
// takes a one-based record number, hence row + 1. If the grid has no valid row, or the row lacks a
// Kod column, the query's current record gives Kod.
int TAraBul::selectedKod() const {
    if (!Query1->isOpen() || Query1->recordCount() == 0)
        return 0;
    // the row current in the grid: the grid moves the query a moment after a click or a key,
    // and the window may close before that (a double click, Ctrl+G right after an arrow key)
    const int row = NewDBGrid1->currentIndex().row();
    if (row >= 0 && row < Query1->recordCount()) {
        const QVector<QVariant> r = Query1->recordAt(row + 1);
        const int k = Query1->fieldIndex(QStringLiteral("Kod"));
        if (k >= 0 && k < r.size())
            return r[k].toInt();
    }
    return Query1->value(QStringLiteral("Kod")).toInt();
}

}  // namespace search
