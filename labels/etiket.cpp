/*
 * Runs the label dialog's three tabs: a read-only list of cards narrowed by the items' conditions,
 * the items grid with a sample label drawn from it, and the sheet's measures on a drawing. Three
 * cursors share the work: cards_ reads Mustfirmadata, while items_ and sheet_ read one Etiket
 * table split by whether Data is 'Ayar'. Showing the dialog opens the items and the sheet, then
 * PageControl1Change applies the sheet's geometry, rebuilds the filter that opens the cards and
 * lays out the sample; hiding it ends editing and closes all three. Each Değiş and Kaydet pair
 * swaps which one is shown as editing begins and ends.
 */
#include "labels/etiket.h"

#include "calc/calculator.h"
#include "card/doors.h"
#include "controls/dbedit.h"
#include "controls/dbgrid.h"
#include "data/cursor.h"
#include "data/datamodule.h"
#include "dialogs/service.h"
#include "labels/drawings.h"
#include "labels/settings.h"
#include "report/fonts.h"
#include "report/preview.h"
#include "ui_etiket.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>

namespace labels {

namespace {

// Holds the one dialog the door reuses; the QPointer turns null when the dialog is deleted, so the
// next call builds a new one.
QPointer<TFrmEtiket> theWindow;

// Field names of the nine sheet boxes, matched by index to DBEdit0 through DBEdit8 in the
// constructor.
const char* const kSheetFields[9] = {"Yanyana", "Altalta", "Sol",   "Ust",       "Yatay",
                                     "En",      "Boy",     "Dikey", "Sütun (mm)"};

data::Cursor* etiketCursor(const QString& table, const QString& filter, QObject* parent) {
    auto* c = new data::Cursor(DMKuvPro->Tizgen(), table, parent);
    // The handler looks DMKuvPro up again when the cursor opens, which can be long after the
    // cursor was made.
    c->on(data::Event::BeforeOpen, [](data::DataSet& s) {
        if (DMKuvPro)
            DMKuvPro->MustFirmaTanTblBeforeOpen(s);
    });
    // An empty filter leaves every row of the table visible.
    if (!filter.isEmpty())
        c->setFilter(filter);
    return c;
}

QFont sampleFont(int points) {
    // A size of zero or below falls back to 12 points.
    return report::reportFont(QStringLiteral("MS Sans Serif"), points > 0 ? points : 12);
}

// Of two buttons in one place ("Değiş" and "Kaydet"), only the one in front is shown, so that
// Tab and a screen reader meet only the button the user sees.
void frontButton(QPushButton* front, QPushButton* behind) {
    front->show();
    front->raise();
    behind->hide();
}

}  // namespace

TFrmEtiket::TFrmEtiket(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TFrmEtiket>()) {
    // Every cursor below is built on DMKuvPro, so the dialog refuses to be made without it and
    // throws instead.
    if (!DMKuvPro)
        throw data::Error(data::Error::Code::State,
                          QString::fromUtf8("Veri modülü açılmadan etiket penceresi açılamaz."));
    ui_->setupUi(this);
    // Alt+D starts changing, Alt+K saves: the way out of a grid whose Tab goes from cell to cell
    for (QPushButton* b : {ui_->BitBtn1, ui_->BitBtn2})
        b->setText(QStringLiteral("&Kaydet"));
    for (QPushButton* b : {ui_->BitBtn3, ui_->BitBtn4})
        b->setText(QString::fromUtf8("&Değiş"));

    cards_ = etiketCursor(QStringLiteral("Mustfirmadata"), QString(), this);
    cards_->setObjectName(QStringLiteral("MustFirmaTanTbl"));
    cards_->setIndexName(QStringLiteral("IndIsim"));
    // items_ and sheet_ read the same table: the row whose Data is 'Ayar' holds the sheet, every
    // other row is an item.
    items_ = etiketCursor(QStringLiteral("Etiket"), QStringLiteral("Data<>'Ayar'"), this);
    items_->setObjectName(QStringLiteral("EtiketTbl"));
    sheet_ = etiketCursor(QStringLiteral("Etiket"), QStringLiteral("Data='Ayar'"), this);
    sheet_->setObjectName(QStringLiteral("AyarTbl"));
    sheetSource_ = new data::DataSource(sheet_, this);

    using controls::Column;
    using controls::TmyCustomDbGrid;
    // Builds one grid column; picks, when given, are the values offered for its cells.
    auto col = [](const char* field, int width, QStringList picks = {}, const char* title = "") {
        Column c;
        c.fieldName = QString::fromUtf8(field);
        c.title = QString::fromUtf8(title);
        c.width = width;
        c.pickList = std::move(picks);
        return c;
    };
    TmyCustomDbGrid* g1 = ui_->DBISAMDBGrid1;
    g1->setDataSet(cards_);
    g1->setOptions(TmyCustomDbGrid::dgTitles | TmyCustomDbGrid::dgIndicator |
                   TmyCustomDbGrid::dgColumnResize | TmyCustomDbGrid::dgColLines |
                   TmyCustomDbGrid::dgRowLines | TmyCustomDbGrid::dgTabs);
    // The titles are written as Turkish writes them, not as the fields are named. The county
    // and the province are shown whole in the desktop's font (the longest names,
    // "Küçükçekmece" and "KAHRAMANMARAŞ"); the address takes the room left beside the scroll
    // bar, so the five columns fit the list.
    const QFontMetrics cells(g1->font());
    const int ilce = cells.horizontalAdvance(QString::fromUtf8("Küçükçekmece")) + 12;
    const int il = cells.horizontalAdvance(QString::fromUtf8("KAHRAMANMARAŞ")) + 12;
    const int room = g1->width() - 2 * g1->frameWidth() - g1->verticalHeader()->sizeHint().width() -
                     g1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, g1) - 2;
    const int isim = 135, telefon = 105;
    // The address takes what the other four leave, but never under 100 pixels: with room 560, the
    // county at 90 and the province at 110, it gets 560 − 135 − 105 − 90 − 110 = 120.
    const int adres = std::max(100, room - isim - telefon - ilce - il);
    g1->setColumns({col("Isim", isim, {}, "İsim"), col("Adres", adres), col("Telefon", telefon),
                    col("Ilce", ilce, {}, "İlçe"), col("Ili", il, {}, "İl")});
    // the list is for choosing; cards are changed in the card window
    g1->setReadOnly(true);
    // The cursor counts records from 1 and the view counts rows from 0, so a double click on view
    // row 4 moves to record 5.
    connect(g1, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        // the card under the mouse, even before the grid's move has reached the list
        if (i.isValid() && cards_->isOpen() && cards_->recNo() != i.row() + 1)
            cards_->setRecNo(i.row() + 1);
        DBISAMDBGrid1DblClick();
    });

    TmyCustomDbGrid* g2 = ui_->DBISAMDBGrid2;
    g2->setDataSet(items_);
    // the headings "Satır (mm)" and "Sütun (mm)" are shown whole (the grid widens a column to
    // its heading); the condition column gives them the room
    g2->setColumns({col("Data", 107), col("Satır (mm)", 53), col("Sütun (mm)", 56),
                    col("Eleme", 225, {QString(), notEmptyCondition()}),
                    col("Başlık", 69, {QStringLiteral("Yok"), QStringLiteral("Var")})});
    setItemGridEditing(false);
    // A posted item changes what the sample shows, so the sample is laid out again.
    items_->on(data::Event::AfterPost, [this](data::DataSet&) { layOutItems(); });

    controls::DBEdit* edits[9] = {ui_->DBEdit0, ui_->DBEdit1, ui_->DBEdit2,
                                  ui_->DBEdit3, ui_->DBEdit4, ui_->DBEdit5,
                                  ui_->DBEdit6, ui_->DBEdit7, ui_->DBEdit8};
    for (int i = 0; i < 9; ++i) {
        edits[i]->setDataSource(sheetSource_, QString::fromUtf8(kSheetFields[i]));
        QPalette face = edits[i]->palette();
        // Unfocused boxes take the button face as their background; eventFilter gives the focused
        // box the window colour.
        face.setColor(QPalette::Base, QApplication::palette().color(QPalette::Button));
        edits[i]->setPalette(face);
        sheetEdits_ << edits[i];
    }
    // The sheet boxes start read-only and stay so until Değiş is pressed.
    setSheetEditable(false, false);
    ui_->Cizim->setAccessibleName(QString::fromUtf8("Etiket kâğıdının ölçüleri"));
    ui_->OrnekEtiket->setAccessibleName(QString::fromUtf8("Örnek etiket"));
    // The chain visits the drawing's boxes as top margin, left margin, width, horizontal gap,
    // height and vertical gap, then the two counts, the buttons, DBEdit8 and the printer offset.
    QWidget::setTabOrder(ui_->DBEdit3, ui_->DBEdit2);
    QWidget::setTabOrder(ui_->DBEdit2, ui_->DBEdit5);
    QWidget::setTabOrder(ui_->DBEdit5, ui_->DBEdit4);
    QWidget::setTabOrder(ui_->DBEdit4, ui_->DBEdit6);
    QWidget::setTabOrder(ui_->DBEdit6, ui_->DBEdit7);
    QWidget::setTabOrder(ui_->DBEdit7, ui_->DBEdit0);
    QWidget::setTabOrder(ui_->DBEdit0, ui_->DBEdit1);
    QWidget::setTabOrder(ui_->DBEdit1, ui_->BitBtn1);
    QWidget::setTabOrder(ui_->BitBtn1, ui_->BitBtn3);
    QWidget::setTabOrder(ui_->BitBtn3, ui_->DBEdit8);
    QWidget::setTabOrder(ui_->DBEdit8, ui_->KaymaX);
    QWidget::setTabOrder(ui_->KaymaX, ui_->KaymaY);
    QWidget::setTabOrder(ui_->KaymaY, ui_->AyarSayfasi);

    // "Değiş" lies in front of "Kaydet" on both tabs
    frontButton(ui_->BitBtn3, ui_->BitBtn1);
    frontButton(ui_->BitBtn4, ui_->BitBtn2);
    connect(ui_->BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(ui_->BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(ui_->BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(ui_->BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
    connect(ui_->BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
    connect(ui_->AyarSayfasi, &QPushButton::clicked, this, [this] { AyarSayfasiClick(); });
    connect(ui_->PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (isVisible())
            PageControl1Change();
    });

    // the sample label's texts: a heading and a data text per slot, black on white as printed,
    // hidden until laid out
    QPalette white = ui_->Panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Text, Qt::black);
    white.setColor(QPalette::WindowText, Qt::black);
    QPalette gray = ui_->Panel1->palette();
    gray.setColor(QPalette::Window, QColor(128, 128, 128));
    gray.setColor(QPalette::WindowText, Qt::white);
    ui_->Panel1->setPalette(gray);
    // layOut must run before the loop: it creates sampleArea_, the parent of the labels made
    // there.
    layOut();
    // Index 0 is an empty placeholder so both lists are indexed by slot number, 1 to kSlots.
    sampleHeadings_ << nullptr;
    sampleTexts_ << nullptr;
    for (int n = 1; n <= kSlots; ++n) {
        for (int k = 0; k < 2; ++k) {
            auto* l = new QLabel(sampleArea_);
            l->setObjectName(
                QStringLiteral("%1%2")
                    .arg(k ? QStringLiteral("OrnekVeri") : QStringLiteral("OrnekBaslik"))
                    .arg(n));
            l->setAutoFillBackground(true);
            l->setPalette(white);
            l->setForegroundRole(QPalette::Text);
            l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            // Only the data texts wrap; a heading stays on one line.
            l->setWordWrap(k == 1);
            l->hide();
            (k ? sampleTexts_ : sampleHeadings_) << l;
        }
    }
    frontButton(ui_->BitBtn2, ui_->BitBtn4);
    frontButton(ui_->BitBtn4, ui_->BitBtn2);

    const QPointF offset = printerOffset();
    ui_->KaymaX->setValue(offset.x());
    ui_->KaymaY->setValue(offset.y());
    // Connected only after the saved offset is put into the boxes, so loading it does not write it
    // back.
    connect(ui_->KaymaX, &QDoubleSpinBox::valueChanged, this, [this] { offsetChanged(); });
    connect(ui_->KaymaY, &QDoubleSpinBox::valueChanged, this, [this] { offsetChanged(); });

    calc::addCalculatorShortcut(this);
    // Installed on the whole application so key and focus events of every child reach eventFilter,
    // which then keeps to this window's widgets.
    qApp->installEventFilter(this);
    // sheet_ is not open yet, so the sample takes its size from the seed settings until the dialog
    // is shown.
    applySheet();
}

TFrmEtiket::~TFrmEtiket() = default;

void TFrmEtiket::layOut() {
    ensurePolished();  // the sizes below follow the font a style sheet gives
    // A widget keeps its designed size unless its font needs more in either direction.
    auto fixedTo = [](QWidget* w, QSize design, QSize need) {
        w->setFixedSize(design.expandedTo(need));
    };
    // The line height of w's font plus extra pixels.
    auto line = [](QWidget* w, int extra) { return w->fontMetrics().height() + extra; };

    // the list of cards fills its page
    auto* cardsPage = new QVBoxLayout(ui_->TabSheet1);
    cardsPage->setContentsMargins(0, 0, 0, 0);
    cardsPage->addWidget(ui_->DBISAMDBGrid1);

    // the items above, the sample label below: a picture of the label in its printed size,
    // with the column measure above it and the row measure beside it
    sampleArea_ = new QWidget(ui_->Panel1);
    sampleArea_->setObjectName(QStringLiteral("OrnekAlan"));
    for (QWidget* w : {static_cast<QWidget*>(ui_->SutunCaption),
                       static_cast<QWidget*>(ui_->SatirCaption),
                       static_cast<QWidget*>(ui_->OrnekEtiket)})
        w->setParent(sampleArea_);
    const QFontMetrics captions(ui_->SutunCaption->font());
    fixedTo(ui_->SutunCaption, QSize(110, 16),
            QSize(captions.horizontalAdvance(ui_->SutunCaption->text()) + 4, line(ui_->SutunCaption, 0)));
    // The row caption is drawn turned, so its text's width sets its height and one line's height
    // sets its width.
    fixedTo(ui_->SatirCaption, QSize(18, 110),
            QSize(line(ui_->SatirCaption, 2),
                  captions.horizontalAdvance(ui_->SatirCaption->text()) + 4));
    auto* sample = new QGridLayout(sampleArea_);
    sample->setContentsMargins(30, 4, 0, 0);
    sample->setHorizontalSpacing(8);
    sample->setVerticalSpacing(12);
    // the measures stand over the middle of the label and beside it
    sample->addWidget(ui_->SutunCaption, 0, 1, Qt::AlignHCenter | Qt::AlignTop);
    sample->addWidget(ui_->SatirCaption, 1, 0, Qt::AlignLeft | Qt::AlignVCenter);
    sample->addWidget(ui_->OrnekEtiket, 1, 1, Qt::AlignLeft | Qt::AlignTop);
    // The stretch in column 2 and row 2 keeps the captions and the outline packed at the top left.
    sample->setColumnStretch(2, 1);
    sample->setRowStretch(2, 1);
    auto* itemsButtons = new QVBoxLayout;
    itemsButtons->addStretch(1);
    itemsButtons->addWidget(ui_->BitBtn2);
    itemsButtons->addWidget(ui_->BitBtn4);
    auto* panel1 = new QHBoxLayout(ui_->Panel1);
    panel1->setContentsMargins(0, 0, 18, 14);
    panel1->addWidget(sampleArea_, 1);
    panel1->addLayout(itemsButtons);
    auto* itemsPage = new QVBoxLayout(ui_->TabSheet2);
    itemsPage->setContentsMargins(0, 0, 0, 0);
    itemsPage->setSpacing(0);
    // The items grid keeps room for about six and a half rows: with a 16-pixel line, (16 + 4) × 13
    // / 2 = 130, never under 129.
    ui_->DBISAMDBGrid2->setMinimumHeight(std::max(129, line(ui_->DBISAMDBGrid2, 4) * 13 / 2));
    itemsPage->addWidget(ui_->DBISAMDBGrid2, 0);
    itemsPage->addWidget(ui_->Panel1, 1);
    ui_->Panel1->setMinimumHeight(244);

    // the sheet: a drawing with its measures on it, the printer's offset beside it, the counts
    // and the font size below
    auto* offset = new QVBoxLayout(ui_->YaziciKaymasi);
    offset->setContentsMargins(8, 6, 8, 8);
    offset->setSpacing(2);
    for (QWidget* w : {static_cast<QWidget*>(ui_->Label4), static_cast<QWidget*>(ui_->KaymaX),
                       static_cast<QWidget*>(ui_->Label5), static_cast<QWidget*>(ui_->KaymaY)})
        offset->addWidget(w);
    offset->addSpacing(8);
    offset->addWidget(ui_->AyarSayfasi);
    ui_->AyarSayfasi->setMinimumHeight(28);
    offset->addStretch(1);
    ui_->YaziciKaymasi->setMinimumSize(100, 166);
    auto* drawing = new QHBoxLayout(ui_->Cizim);
    // the drawing's labels and arrows take its first 490 pixels
    drawing->setContentsMargins(494, 30, 4, 4);
    drawing->addWidget(ui_->YaziciKaymasi, 0, Qt::AlignTop);
    drawing->addStretch(1);
    ui_->Cizim->setMinimumSize(598, 300);
    // The sheet boxes are placed by hand rather than by a layout, so they stay on their arrows.
    placeSheetFields();

    auto* counts = new QGridLayout(ui_->Panel2);
    counts->setContentsMargins(8, 8, 18, 8);
    counts->setHorizontalSpacing(2);
    counts->setVerticalSpacing(8);
    counts->addWidget(ui_->Label1, 0, 0);
    counts->addWidget(ui_->DBEdit0, 0, 1);
    counts->addWidget(ui_->Label2, 1, 0);
    counts->addWidget(ui_->DBEdit1, 1, 1);
    counts->addItem(new QSpacerItem(20, 0), 0, 2);
    counts->addWidget(ui_->Label3, 0, 3);
    counts->addWidget(ui_->DBEdit8, 0, 4);
    counts->setColumnStretch(5, 1);
    // BitBtn1 and BitBtn3 share one cell; frontButton decides which of them is shown.
    counts->addWidget(ui_->BitBtn1, 0, 6, 2, 1, Qt::AlignVCenter);
    counts->addWidget(ui_->BitBtn3, 0, 6, 2, 1, Qt::AlignVCenter);
    for (controls::DBEdit* e : {ui_->DBEdit0, ui_->DBEdit1, ui_->DBEdit8})
        e->setFixedSize(QSize(40, 22).expandedTo(QSize(
            e->fontMetrics().horizontalAdvance(QStringLiteral("000")) + 12, line(e, 6))));
    for (QLabel* l : {ui_->Label1, ui_->Label2, ui_->Label3})
        l->setMinimumSize(l->sizeHint().expandedTo(QSize(l == ui_->Label3 ? 150 : 130, 22)));
    auto* sheetPage = new QVBoxLayout(ui_->TabSheet3);
    sheetPage->setContentsMargins(0, 0, 0, 0);
    sheetPage->setSpacing(2);
    sheetPage->addWidget(ui_->Cizim, 1);
    sheetPage->addWidget(ui_->Panel2);

    for (QPushButton* b : {ui_->BitBtn1, ui_->BitBtn2, ui_->BitBtn3, ui_->BitBtn4, ui_->BitBtn5})
        b->setMinimumSize(b->sizeHint().expandedTo(QSize(100, 30)));
    ui_->IlkEtiket->setMinimumWidth(60);
    auto* start = new QHBoxLayout;
    start->setContentsMargins(8, 8, 8, 5);
    start->setSpacing(2);
    start->addWidget(ui_->Label6);
    start->addWidget(ui_->IlkEtiket);
    start->addSpacing(6);
    start->addWidget(ui_->IlkEtiketBilgi, 1);
    start->addWidget(ui_->BitBtn5);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(ui_->PageControl1, 1);
    main->addLayout(start);
    // The designed size, grown when the fonts make the layouts need more.
    resize(QSize(604, 469).expandedTo(minimumSizeHint()));
}

void TFrmEtiket::placeSheetFields() {
    // each measure's box stands on its arrow in the drawing: the drawing keeps its pixels and a
    // box that grows with the font grows around the same middle
    const std::pair<controls::DBEdit*, QPoint> onArrows[] = {
        {ui_->DBEdit2, {40, 97}},  {ui_->DBEdit3, {160, 30}}, {ui_->DBEdit5, {160, 126}},
        {ui_->DBEdit4, {275, 97}}, {ui_->DBEdit6, {390, 97}}, {ui_->DBEdit7, {455, 167}},
    };
    // The points are the arrows' middles: the left margin runs from x 10 to the first label at x
    // 70, so its box centres at (40, 97).
    for (const auto& [edit, middle] : onArrows) {
        const QFontMetrics fm(edit->font());
        const QSize size = QSize(36, 22).expandedTo(
            QSize(fm.horizontalAdvance(QStringLiteral("000")) + 12, fm.height() + 6));
        // Centres the box on its point: a 36 by 22 box at (40, 97) gets its top-left corner at
        // (22, 86).
        edit->setGeometry(QRect(QPoint(0, 0), size).translated(middle - QPoint(size.width() / 2, size.height() / 2)));
    }
}

// A slot outside 1 to kSlots gives nullptr instead of reading past the lists.
QLabel* TFrmEtiket::sampleText(int n) const {
    return n >= 1 && n <= kSlots ? sampleTexts_[n] : nullptr;
}

QLabel* TFrmEtiket::sampleHeading(int n) const {
    return n >= 1 && n <= kSlots ? sampleHeadings_[n] : nullptr;
}

int TFrmEtiket::showOn(int tab) {
    {
        // With signals blocked, choosing the tab runs nothing by itself; the tab's work is done
        // when showing the dialog reaches FormActivate. qBound turns any tab beyond the three
        // pages into the nearest one.
        const QSignalBlocker block(ui_->PageControl1);
        ui_->PageControl1->setCurrentIndex(qBound(0, tab, 2));
    }
    // Blocks until the dialog closes and returns its result code.
    return exec();
}

void TFrmEtiket::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Only a show the program asks for runs FormActivate, not one the window system causes, such
    // as restoring from minimised.
    if (!e->spontaneous())
        FormActivate();
}

void TFrmEtiket::hideEvent(QHideEvent* e) {
    QDialog::hideEvent(e);
    if (!e->spontaneous())
        FormClose();
}

void TFrmEtiket::FormActivate() {
    // A failing open is reported and the rest still runs; applySheet then falls back to the seed
    // settings while sheet_ stays closed.
    try {
        sheet_->open();
        sheet_->first();
        items_->open();
        items_->first();
    } catch (const std::exception& ex) {
        dialogs::showException(ex);
    }
    dialogs::installAppException();
    // Raised so offsetChanged does not write the just-read offset back.
    loadingOffset_ = true;
    const QPointF offset = printerOffset();
    ui_->KaymaX->setValue(offset.x());
    ui_->KaymaY->setValue(offset.y());
    loadingOffset_ = false;
    PageControl1Change();
}

void TFrmEtiket::FormClose() {
    setItemGridEditing(false);
    setSheetEditable(false, false);
    frontButton(ui_->BitBtn3, ui_->BitBtn1);
    frontButton(ui_->BitBtn4, ui_->BitBtn2);
    // Closing all three makes the next showing read the tables afresh.
    cards_->close();
    items_->close();
    sheet_->close();
}

void TFrmEtiket::PageControl1Change() {
    // Printing is offered only on the first tab, the list of cards.
    ui_->BitBtn5->setEnabled(ui_->PageControl1->currentIndex() == 0);
    applySheet();
    buildFilter();
    layOutItems();
    // data::Abort passes without a message; other errors are shown.
    try {
        if (items_->isOpen())
            items_->first();
    } catch (const data::Abort&) {
    } catch (const std::exception& ex) {
        dialogs::showException(ex);
    }
}

void TFrmEtiket::applySheet() {
    geometry_ = sheetGeometry(sheet_->isOpen() ? SheetSettings::fromDataSet(*sheet_)
                                               : SheetSettings::seed());
    ui_->OrnekEtiket->setFixedSize(geometry_.sampleOutline);
    // The first-label box is capped at the number of labels a sheet holds.
    ui_->IlkEtiket->setMaximum(geometry_.labelsPerSheet());
    ui_->IlkEtiketBilgi->setText(
        QString::fromUtf8("/ %1  (sütun sütun, yukarıdan aşağı)").arg(geometry_.labelsPerSheet()));
}

QVector<LabelItem> TFrmEtiket::currentItems() {
    return items_->isOpen() ? readItems(*items_) : QVector<LabelItem>();
}

void TFrmEtiket::buildFilter() {
    filter_ = labels::buildFilter(currentItems());
    if (!filter_.ok()) {
        // a list of wrong cards is worse than none: nothing is listed or printed
        cards_->close();
        const QString text = filter_.refused.join(QLatin1Char('\n')) +
                             QString::fromUtf8("\n\nKoşulu “Basılacaklar” sayfasında düzeltin.");
        // The same refusal is shown once while the user moves between the other tabs, but again
        // each time the card list's tab is open.
        if (text != lastRefusal_ || ui_->PageControl1->currentIndex() == 0) {
            lastRefusal_ = text;
            dialogs::service().message({QString::fromUtf8("Koşul Uygulanamıyor"), text,
                                        dialogs::Icon::Warning, dialogs::Ok, dialogs::Ok});
        }
        return;
    }
    // Clearing it lets the same refusal be shown again after a good filter.
    lastRefusal_.clear();
    try {
        cards_->setFilter(filter_.text);
        cards_->open();
    } catch (const std::exception& ex) {
        // A cursor that failed to open is closed, so the list shows nothing rather than old rows.
        cards_->close();
        dialogs::showException(ex);
    }
}

void TFrmEtiket::layOutItems() {
    Surface s;
    sampleArea_->layout()->activate();  // the outline stands where its new size puts it
    s.origin = ui_->OrnekEtiket->pos();
    s.frame = QRect(s.origin, geometry_.sampleOutline);
    s.headingWidth = 54;
    const QFont font = sampleFont(geometry_.fontSize);
    s.lineHeight = QFontMetrics(font).height();
    sample_ = layoutItems(currentItems(), s, geometry_.fontSize);
    for (int n = 1; n <= kSlots; ++n) {
        const Slot* sl = slot(n);
        QLabel* h = sampleHeadings_[n];
        QLabel* d = sampleTexts_[n];
        h->setFont(font);
        d->setFont(font);
        if (sample_.heading[n].visible) {
            h->setText(sl->heading);
            h->setGeometry(sample_.heading[n].geometry);
            h->show();
            // raise keeps the texts above the outline, which shares their parent.
            h->raise();
        } else {
            h->hide();
        }
        if (sample_.data[n].visible) {
            // Slot 1 shows the salutation the layout built rather than the slot's sample text.
            d->setText(n == 1 ? sample_.salutation : sl->sample);
            d->setGeometry(sample_.data[n].geometry);
            d->show();
            d->raise();
        } else {
            d->hide();
        }
    }
}

void TFrmEtiket::setSheetEditable(bool on, bool fontOnly) {
    // With fontOnly only DBEdit8 changes; the other eight boxes keep their state.
    for (controls::DBEdit* e : sheetEdits_)
        if (!fontOnly || e == ui_->DBEdit8)
            e->setFieldReadOnly(!on);
}

void TFrmEtiket::setItemGridEditing(bool on) {
    using G = controls::TmyCustomDbGrid;
    G::Options o = G::dgTitles | G::dgColLines | G::dgRowLines | G::dgCancelOnExit;
    // Tab goes from cell to cell while the items are edited; otherwise on to the next control
    if (on)
        o |= G::dgEditing | G::dgTabs;
    ui_->DBISAMDBGrid2->setOptions(o);
    ui_->DBISAMDBGrid2->setReadOnly(!on);
}

void TFrmEtiket::editSheet() {
    if (!sheet_->isOpen())
        sheet_->open();
    // A second press while the row is already being edited does not restart the edit.
    if (sheet_->isEditing())
        return;
    // a table without a sheet row gets one
    if (sheet_->recordCount() == 0)
        sheet_->append();
    else
        sheet_->edit();
}

// Returns true when nothing was being edited or the post went through; false, after any message,
// when it failed.
bool TFrmEtiket::postSheet() {
    if (!sheet_->isEditing())
        return true;
    try {
        // Data is set to 'Ayar' before posting so the row, even one just appended, stays in
        // sheet_'s filter and out of items_'s.
        sheet_->setValue(QStringLiteral("Data"), QStringLiteral("Ayar"));
        sheet_->post();
    } catch (const data::Abort&) {
        return false;
    } catch (const std::exception& ex) {
        dialogs::showException(ex);
        return false;
    }
    return true;
}

void TFrmEtiket::BitBtn3Click() {
    try {
        editSheet();
    } catch (const std::exception& ex) {
        dialogs::showException(ex);
        return;
    }
    setSheetEditable(true, false);
    // Kaydet now stands in the same place; the focus starts on the top margin, the first box in
    // the tab chain.
    frontButton(ui_->BitBtn1, ui_->BitBtn3);
    ui_->DBEdit3->setFocus();
}

void TFrmEtiket::BitBtn1Click() {
    if (!postSheet())
        return;
    setSheetEditable(false, false);
    frontButton(ui_->BitBtn3, ui_->BitBtn1);
}

void TFrmEtiket::BitBtn4Click() {
    // The grid is opened for editing at once, even if the edit calls below fail; the sheet row is
    // put into editing too so DBEdit8's field can be saved with the items.
    setItemGridEditing(true);
    try {
        if (items_->isOpen() && items_->recordCount() > 0 && !items_->isEditing())
            items_->edit();
        editSheet();
    } catch (const std::exception& ex) {
        dialogs::showException(ex);
    }
    frontButton(ui_->BitBtn2, ui_->BitBtn4);
    // Only DBEdit8 of the sheet boxes becomes writable here.
    ui_->DBEdit8->setFieldReadOnly(false);
    ui_->DBISAMDBGrid2->setFocus();
}

void TFrmEtiket::BitBtn2Click() {
    // what is typed in an open cell goes into the row first
    if (QWidget* ed = ui_->DBISAMDBGrid2->cellEditor())
        QMetaObject::invokeMethod(ui_->DBISAMDBGrid2, "commitData", Q_ARG(QWidget*, ed));
    setItemGridEditing(false);
    try {
        if (items_->isEditing())
            items_->post();
    } catch (const data::Abort&) {
        return;
    } catch (const std::exception& ex) {
        dialogs::showException(ex);
        return;
    }
    // The buttons swap only after the items are posted, so a failed post keeps Kaydet in front for
    // another try.
    frontButton(ui_->BitBtn4, ui_->BitBtn2);
    if (!postSheet())
        return;
    // DBEdit8 stays writable when posting the sheet fails.
    ui_->DBEdit8->setFieldReadOnly(true);
}

void TFrmEtiket::BitBtn5Click() {
    // PageControl1Change disables the button on the other tabs; this check returns on them too.
    if (ui_->PageControl1->currentIndex() != 0)
        return;
    // A refused condition prints nothing, as it lists nothing.
    if (!filter_.ok()) {
        dialogs::service().message({QString::fromUtf8("Koşul Uygulanamıyor"),
                                    filter_.refused.join(QLatin1Char('\n')), dialogs::Icon::Warning,
                                    dialogs::Ok, dialogs::Ok});
        return;
    }
    try {
        // the printout walks its own cursor, so the list on the screen stays where it is
        data::Cursor printed(DMKuvPro->Tizgen(), QStringLiteral("Mustfirmadata"));
        printed.setIndexName(QStringLiteral("IndIsim"));
        printed.setFilter(filter_.text);
        printed.open();
        PrintOptions o;
        o.startLabel = ui_->IlkEtiket->value();
        o.offsetMm = QPointF(ui_->KaymaX->value(), ui_->KaymaY->value());
        report_.setUp(
            sheet_->isOpen() ? SheetSettings::fromDataSet(*sheet_) : SheetSettings::seed(),
            currentItems(), &printed, o);
        report_.report().title = windowTitle();
        report::TQRStandardPreview::preview(report_.report(), this);
        // The report's data set is cleared on both ways out, since printed is destroyed at the end
        // of the try block.
        report_.report().dataSet = nullptr;
    } catch (const std::exception& ex) {
        report_.report().dataSet = nullptr;
        dialogs::showException(ex);
    }
}

void TFrmEtiket::AyarSayfasiClick() {
    try {
        // The calibration page uses the offset now in the boxes, together with the sheet row, or
        // the seed settings while the sheet is closed.
        calibration_.setUp(
            sheet_->isOpen() ? SheetSettings::fromDataSet(*sheet_) : SheetSettings::seed(),
            QPointF(ui_->KaymaX->value(), ui_->KaymaY->value()));
        report::TQRStandardPreview::preview(calibration_.report(), this);
    } catch (const std::exception& ex) {
        dialogs::showException(ex);
    }
}

void TFrmEtiket::offsetChanged() {
    // Values put in while loading are not saved again.
    if (loadingOffset_)
        return;
    if (!setPrinterOffset(QPointF(ui_->KaymaX->value(), ui_->KaymaY->value())))
        dialogs::warn(
            QString::fromUtf8("Kaydedilemedi"),
            QString::fromUtf8("Yazıcı kayması “%1” dosyasına yazılamadı.").arg(settingsFile()));
}

void TFrmEtiket::DBISAMDBGrid1DblClick() {
    if (!cards_->isOpen() || cards_->recordCount() == 0)
        return;
    const int kod = cards_->value(QStringLiteral("Kod")).toInt();
    // The card window opens only when something has set the showCard door; the list is refreshed
    // either way.
    if (card::doors().showCard)
        card::doors().showCard(this, kod);
    try {
        // The refresh brings changes made in the card window into the list.
        cards_->refresh();
    } catch (const std::exception& ex) {
        dialogs::showException(ex);
    }
}

bool TFrmEtiket::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) {
        if (auto* ed = qobject_cast<controls::DBEdit*>(o); ed && sheetEdits_.contains(ed)) {
            // the box with the focus takes the window colour, the others the button face
            QPalette p = ed->palette();
            p.setColor(QPalette::Base, e->type() == QEvent::FocusIn
                                           ? QApplication::palette().color(QPalette::Base)
                                           : QApplication::palette().color(QPalette::Button));
            ed->setPalette(p);
        }
    }
    if (e->type() == QEvent::KeyPress && isVisible()) {
        auto* w = qobject_cast<QWidget*>(o);
        // Only widgets of this window are handled, since the filter sees the whole application's
        // events.
        if (w && w->window() == this) {
            auto* k = static_cast<QKeyEvent*>(e);
            // Keypad keys carry KeypadModifier, so masking it lets the keypad's Enter count as a
            // plain Enter.
            const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
            if (k->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
                // Escape closes the dialog from any child, even one that would take the key
                // itself.
                reject();
                return true;
            }
            if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
                mods == Qt::NoModifier) {
                // Return and Enter are consumed and move the focus on, as Tab does.
                focusNextChild();
                return true;
            }
        }
    }
    return QDialog::eventFilter(o, e);
}

void installDoors() {
    // The door makes the dialog at most once while it lives and shows it on the asked tab each
    // time.
    card::doors().labels = [](QWidget* parent, int tab) {
        if (!theWindow)
            theWindow = new TFrmEtiket(parent);
        theWindow->showOn(tab);
    };
}

TFrmEtiket* labelWindow() {
    return theWindow;
}

void destroyLabelWindow() {
    // A null QPointer gives nullptr, and deleting nullptr does nothing.
    delete theWindow.data();
}

}  // namespace labels
