/*
 * Edits the item strings Str1 to StrN of the layout row on which FormT stands, as read-only edits
 * on a drawn A4 page next to a palette of home slots. LoadItems reads each string into screen_
 * through loadItem, and applyItem turns each ScreenItem into an edit and its slot caption. The
 * item edits' mouse and key events reach the dialog through eventFilter; itemPress, itemMove,
 * itemRelease and itemKey change screen_ and push the state before each change on undo_.
 * kaydetClick writes screen_ back through savedString and posts the row, while the font command
 * stores its change at once. One window is kept in instance and shown modally by showDesigner.
 */
#include "layouts/faturaayar.h"

#include "calc/calculator.h"
#include "card/doors.h"
#include "controls/dbedit.h"
#include "data/datamodule.h"
#include "data/errors.h"
#include "dialogs/service.h"
#include "layouts/chooser.h"
#include "layouts/fatduzen.h"
#include "layouts/glyphs.h"
#include "layouts/itemstring.h"
#include "layouts/layoutrows.h"
#include "report/fonts.h"
#include "report/preview.h"
#include "report/report.h"
#include "ui_faturaayar.h"

#include <QAbstractItemView>
#include <QAction>
#include <QBoxLayout>
#include <QGridLayout>
#include <QRegion>
#include <tuple>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <QToolButton>
#include <cmath>

namespace layouts {

// Milliseconds of pause between the steps of slideHome's path; at zero or below the steps are
// applied without repainting or waiting.
int TFaturaAyar::slideDelayMs = 2;

namespace {

// The tooltip of every item edit.
const char* kItemHint = "Farenin sol butonuna basılı tutup, istediğiniz yere sürükleyin.";

// The Turkish captions and messages are UTF-8 literals; this keeps their letters.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// A font size in points as the page shows it: its pixels at 96 dots an inch, whatever the
// desktop's dots (a large-text setting) or its style sheet ask for, as a page keeps its size.
QString pagePoints(double points, const QWidget* on) {
    // Example: 10 pt on a 120-dpi desktop gives 10 * 96 / 120 = 8pt, which Qt draws at 8 * 120 /
    // 72 ≈ 13.3 pixels, the same as 10 pt at 96 dpi. The max keeps a zero dpi from dividing by
    // zero.
    return QStringLiteral("font-size: %1pt;")
        .arg(QString::number(points * 96.0 / std::max(1, on->logicalDpiY()), 'g', 6));
}

// An item's font as the page shows it, whatever the desktop's font size: the items show how
// the page will look.
QString itemFontSheet(const QString& family, int size, const QWidget* on) {
    // Quotes are stripped because the name is written inside double quotes in the sheet. A size of
    // zero or less falls back to 10.
    QString name = report::mapFontFamily(family);
    name.remove(QLatin1Char('"'));
    return QStringLiteral("QLineEdit { font-family: \"%1\"; %2 }")
        .arg(name, pagePoints(size > 0 ? size : 10, on));
}

// The pixel height of a font of that size at 96 pixels per inch, as the six-field form takes it.
int fontPixelHeight(const QString&, int size) {
    // Only the size counts. Example: 8 gives 8 * 96 / 72 = 10.67, so 11; 10 gives 13.33, so 13.
    return int(std::lround(size * 96.0 / 72.0));
}

// An item of the designer: a read-only borderless edit that shows its caption in its font and
// draws a thin frame so that it can be seen on the page.
class ItemEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    // The frame is drawn after the base paint so it stays over the white background. The rect is
    // shrunk by one pixel so the right and bottom lines fall inside the widget.
    void paintEvent(QPaintEvent* e) override {
        QLineEdit::paintEvent(e);
        QPainter p(this);
        p.setPen(QColor(0x80, 0x80, 0x90));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// A QPointer becomes null once the dialog is deleted, for example by deleteLater at quit, so
// faturaAyar and showDesigner never see a deleted window.
QPointer<TFaturaAyar> instance;


// The page with the palette's slots: the items are dragged on it in its own pixels, one pixel
// a layout unit. It paints the A4 page; what lies on it are the items and their slots.
class Canvas : public QWidget {
public:
    // A fixed size with mouse tracking, so that hovering over the page updates the read-outs
    // without a button held.
    explicit Canvas(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("Kanvas"));
        setFixedSize(canvasSize);
        setMouseTracking(true);
        // the name box above the slots and the buttons below them are the window's, not the
        // page's: the canvas leaves those places to them
        QRegion shown(rect());
        // The two holes in the mask let the name box above the slots and the buttons below them
        // take clicks and paint through the canvas that lies over them.
        shown -= QRect(0, 0, paletteRight, nameRowHeight);
        shown -= QRect(0, paletteBottom, paletteRight, height() - paletteBottom);
        setMask(shown);
        // The slot captions use the application font in page points, like the items, so they keep
        // their size on a large-text desktop.
        setStyleSheet(QStringLiteral("QLabel { %1 }")
                          .arg(pagePoints(QApplication::font().pointSizeF(), this)));
    }

    static constexpr QSize canvasSize{507, 518};
    static constexpr int nameRowHeight = 27;  ///< above the first slot
    static constexpr int paletteBottom = 427;  ///< below the last slot

protected:
    // The vertical lines space 363 units over 21 cm, so cm 1 stands at pageLeft + 17. The
    // horizontal lines space 512 units over 29.7 cm, so cm 1 stands at y = 17. The lines stop one
    // unit inside the page, and the border is drawn last so no grid line covers it.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // the A4 page: 363 x 512 units from x = 143, with a faint centimetre grid
        const QRect page(pageLeft, 0, 363, 512);
        p.fillRect(page, Qt::white);
        p.setPen(QColor(0xE4, 0xE8, 0xF0));
        for (int cm = 1; cm < 21; ++cm) {
            const int x = pageLeft + int(cm * 363 / 21.0);
            p.drawLine(x, 1, x, 511);
        }
        for (int cm = 1; cm < 30; ++cm) {
            const int y = int(cm * 512 / 29.7);
            p.drawLine(pageLeft + 1, y, pageLeft + 362, y);
        }
        p.setPen(QColor(0x70, 0x70, 0x70));
        p.drawRect(page.adjusted(0, 0, -1, -1));
    }
};

// The designer's window: the palette's frame on the left with the name box at its top and the
// buttons below, and the canvas, whose slots stand in the palette and whose page fills the rest.
// With a larger font the name box and the buttons take the room they need and the canvas moves
// down and right by as much; at the usual font everything stands where it always stood.
class DesignerLayout : public QLayout {
public:
    // The three widgets are kept in the fixed order palette, canvas, buttons. setGeometry places
    // them by index 0 to 2, so that order must not change. The name box is only measured, not
    // placed. SetFixedSize makes the window take exactly sizeHint.
    DesignerLayout(QWidget* window, QWidget* palette, QWidget* name, QWidget* canvas,
                   QWidget* buttons)
        : QLayout(window), name_(name) {
        setContentsMargins(0, 0, 0, 0);
        for (QWidget* w : {palette, canvas, buttons}) items_ << new QWidgetItem(w);
        setSizeConstraint(QLayout::SetFixedSize);
    }
    // The layout owns the QWidgetItems it made and deletes them; the widgets stay with their
    // parents.
    ~DesignerLayout() override { qDeleteAll(items_); }

    void addItem(QLayoutItem* item) override { items_ << item; }
    int count() const override { return int(items_.size()); }
    // value and the bounds check make an index out of range give null instead of failing.
    QLayoutItem* itemAt(int i) const override { return items_.value(i); }
    QLayoutItem* takeAt(int i) override {
        return i >= 0 && i < items_.size() ? items_.takeAt(i) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    // sizeHint and minimumSize are the same, so with the fixed-size constraint the window always
    // has the size place computes.
    QSize sizeHint() const override { return place().whole; }
    QSize minimumSize() const override { return place().whole; }
    // The three rects come from place and not from r, so the widgets stand at fixed offsets
    // whatever rect the window passes.
    void setGeometry(const QRect& r) override {
        QLayout::setGeometry(r);
        const Places p = place();
        items_[0]->setGeometry(p.palette);
        items_[1]->setGeometry(p.canvas);
        items_[2]->setGeometry(p.buttons);
    }

private:
    struct Places {
        QRect palette, canvas, buttons;
        QSize whole;
    };
    Places place() const {
        const QSize buttons = items_[2]->minimumSize();
        // The added 6 and 7 match the name box layout's margins of 3 above, 3 below, and 3 left
        // with 4 right.
        const int nameRow = std::max(Canvas::nameRowHeight, name_->minimumHeight() + 6);
        const int column = std::max({paletteRight, buttons.width(), name_->minimumWidth() + 7});
        // Example: at the usual font the name box fits in 27 and the column stays paletteRight, so
        // dx = dy = 0 and the canvas stands at (0, 0). A name box of minimum height 30 gives
        // nameRow 36 and dy 9, which moves the canvas down by 9 and makes the palette 9 higher.
        const int dx = column - paletteRight, dy = nameRow - Canvas::nameRowHeight;
        const int below = std::max(Canvas::canvasSize.height() - Canvas::paletteBottom - 6,
                                   buttons.height());
        Places p;
        p.canvas = QRect(QPoint(dx, dy), Canvas::canvasSize);
        p.palette = QRect(0, 0, column, Canvas::paletteBottom + dy);
        p.buttons = QRect(0, p.palette.bottom() + 1, column, below);
        // At dx = dy = 0 with buttons no taller than 85, the palette ends at 426, the buttons run
        // from 427 to 511 and the canvas ends at 517, so the window is 518 high.
        p.whole = QSize(p.canvas.right() + 1, std::max(p.canvas.bottom(), p.buttons.bottom()) + 1);
        return p;
    }

    QList<QLayoutItem*> items_;
    QWidget* name_;
};

}  // namespace

TFaturaAyar::TFaturaAyar(TDMKuvPro& dm, QWidget* parent)
    : QDialog(parent), dm_(dm), ui_(std::make_unique<Ui::TFaturaAyar>()) {
    // The window is fixed-size, with a close button but no minimize or maximize.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                   Qt::WindowSystemMenuHint);
    setMouseTracking(true);
    installLayoutRules(dm_);
    // screen_ and selected_ hold one entry per item, so index n - 1 is valid for items 1 to
    // designerItems in every method below.
    screen_.resize(designerItems);
    selected_.fill(false, designerItems);
    buildWindow();
}

// The pointer is cleared only when it still names this window.
TFaturaAyar::~TFaturaAyar() {
    if (instance == this)
        instance = nullptr;
}

void TFaturaAyar::buildWindow() {
    ui_->setupUi(this);
    DBEdit1_ = ui_->DBEdit1;
    // The name box edits field Isim of FormS and goes into edit state on its own when typed in.
    // The filter catches its Down key.
    DBEdit1_->setDataSource(dm_.FormS, QStringLiteral("Isim"));
    DBEdit1_->setAutoEdit(true);
    // The 18-pixel right margin keeps typed text from running under the 20-wide chooser that
    // layOut places at the edge.
    DBEdit1_->setTextMargins(0, 0, 18, 0);  // the chooser's arrow covers the right end
    DBEdit1_->installEventFilter(this);

    ayarlcb_ = ui_->ayarlcb;
    // layOut must come before the item edits are made because it creates canvas_, their parent.
    layOut();
    // activated fires only on a user's choice, so fillChooser's own index changes never reload.
    connect(ayarlcb_, QOverload<int>::of(&QComboBox::activated), this,
            [this](int i) { guarded([&] { ayarlcbCloseUp(i); }); });

    // the slots' captions first, so that the items stand above them
    for (int n = 1; n <= designerItems; ++n) {
        auto* st = new QLabel(canvas_);
        st->setObjectName(QStringLiteral("StaticText%1").arg(n));
        st->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // Each slot caption stands at its slot and stays hidden until applyItem shows a present
        // item.
        st->setGeometry(slotRect(n));
        st->hide();
        statics_ << st;
    }
    for (int n = 1; n <= designerItems; ++n) {
        auto* e = new ItemEdit(canvas_);
        e->setObjectName(QStringLiteral("Edit%1").arg(n));
        // The edit is read-only, so keys never change a caption. The event filter sends its mouse
        // and key events to itemPress, itemMove, itemRelease and itemKey.
        e->setReadOnly(true);
        e->setFrame(false);
        e->setCursor(Qt::ArrowCursor);
        e->setToolTip(u(kItemHint));
        // Tab reaches the items on the page: Space marks them, the arrows move them
        e->setFocusPolicy(Qt::TabFocus);
        e->setContextMenuPolicy(Qt::PreventContextMenu);
        e->setMouseTracking(true);
        e->setTextMargins(1, 0, 1, 0);
        // Each item starts on its home slot until LoadItems places it.
        e->setGeometry(homeRect(n));
        e->installEventFilter(this);
        e->hide();
        edits_ << e;
    }

    // Each button's click runs through guarded, so a std::exception becomes a message box instead
    // of leaving the event loop.
    auto button = [this](QToolButton* b, const QString& glyph, void (TFaturaAyar::*slot)()) {
        b->setIcon(designerGlyph(glyph));
        b->setIconSize(QSize(24, 24));
        connect(b, &QToolButton::clicked, this,
                [this, slot] { guarded([&] { (this->*slot)(); }); });
    };
    button(ui_->kaydet, QStringLiteral("save"), &TFaturaAyar::kaydetClick);
    button(ui_->Temizle, QStringLiteral("new"), &TFaturaAyar::TemizleClick);
    button(ui_->iptal, QStringLiteral("discard"), &TFaturaAyar::iptalClick);
    button(ui_->yazdir, QStringLiteral("print"), &TFaturaAyar::yazdirClick);

    satir_ = ui_->satir;
    sutun_ = ui_->sutun;
    // The read-outs take the button colour as their base, so they look like displays rather than
    // inputs.
    for (QLineEdit* box : {satir_, sutun_}) {
        QPalette pal = box->palette();
        pal.setColor(QPalette::Base, pal.color(QPalette::Button));
        box->setPalette(pal);
    }

    // the pop-up menu: visible commands, and hidden ones that only carry their short-cuts
    popup_ = new QMenu(this);
    // Each action is added to the dialog with a window short-cut context. Hidden actions that are
    // not in the menu still answer their keys while the window is active.
    auto action = [this](const char* name, const char* text, const QKeySequence& key, bool visible,
                         std::function<void()> f) {
        auto* a = new QAction(u(text), this);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WindowShortcut);
        }
        connect(a, &QAction::triggered, this, [this, f] { guarded(f); });
        addAction(a);
        if (visible)
            popup_->addAction(a);
        return a;
    };
    auto* geriAl = action("GeriAl", "Geri Al", QKeySequence(Qt::CTRL | Qt::Key_Z), true,
                          [this] { undoClick(); });
    // The undo entry's enabled state is set each time the menu is about to open.
    connect(popup_, &QMenu::aboutToShow, this,
            [this, geriAl] { geriAl->setEnabled(undo_.canUndo()); });
    popup_->addSeparator();
    action("SoldanHizala", "Soldan Hizala", {}, true, [this] { alignSelected(Align::Left); });
    action("UsttenHizala", "Üstten Hizala", {}, true, [this] { alignSelected(Align::Top); });
    action("SagdanHizala", "Sağdan Hizala", {}, true, [this] { alignSelected(Align::Right); });
    action("AlttanHizala", "Alttan Hizala", {}, true, [this] { alignSelected(Align::Bottom); });
    popup_->addSeparator();
    action("InceAyar", "İnce Ayar", {}, true, [this] { InceAyarClick(); });
    action("TemizleMenu", "Temizle", QKeySequence(Qt::CTRL | Qt::Key_T), true,
           [this] { TemizleClick(); });
    action("KaydetMenu", "Kaydet", QKeySequence(Qt::CTRL | Qt::Key_K), false,
           [this] { kaydetClick(); });
    action("IptalMenu", "İptal", QKeySequence(Qt::CTRL | Qt::Key_I), false,
           [this] { iptalClick(); });
    action("YazdirMenu", "Yazdir", QKeySequence(Qt::CTRL | Qt::Key_Y), false, [] {});
    calc::addCalculatorShortcut(this);
}

void TFaturaAyar::layOut() {
    ensurePolished();  // the sizes below follow the font a style sheet gives
    canvas_ = new Canvas(this);
    // the chooser's arrow stands over the right end of the name box
    auto* arrow = new QHBoxLayout(DBEdit1_);
    arrow->setContentsMargins(0, 0, 0, 0);
    arrow->addStretch(1);
    arrow->addWidget(ayarlcb_);
    ayarlcb_->setFixedWidth(20);
    DBEdit1_->setMinimumWidth(135);
    // The heights and widths below are at least the usual sizes and grow only with a larger font.
    DBEdit1_->setFixedHeight(std::max(21, DBEdit1_->fontMetrics().height() + 6));
    auto* top = new QVBoxLayout(ui_->Bevel1);
    top->setContentsMargins(3, 3, 4, 3);
    top->addWidget(DBEdit1_);
    top->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    for (QToolButton* b : {ui_->kaydet, ui_->Temizle, ui_->iptal, ui_->yazdir}) {
        b->setFixedSize(33, 33);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    auto* readouts = new QGridLayout;
    readouts->setContentsMargins(0, 0, 0, 0);
    readouts->setHorizontalSpacing(2);
    readouts->setVerticalSpacing(2);
    // the fields hold the longest read-out, "-29,7 cm"
    const int readout = ui_->satir->fontMetrics().horizontalAdvance(QStringLiteral("-29,7 cm")) + 10;
    for (auto [row, label, field] : {std::tuple{0, ui_->Label1, ui_->satir},
                                     std::tuple{1, ui_->Label2, ui_->sutun}}) {
        label->setMinimumWidth(std::max(40, label->sizeHint().width()));
        field->setMinimumWidth(std::max(86, readout));
        field->setFixedHeight(std::max(19, field->fontMetrics().height() + 4));
        readouts->addWidget(label, row, 0);
        readouts->addWidget(field, row, 1);
    }
    readouts->setColumnStretch(1, 1);
    auto* bottom = new QVBoxLayout(ui_->Bevel2);
    bottom->setContentsMargins(4, 4, 4, 4);
    bottom->setSpacing(3);
    bottom->addLayout(buttons);
    bottom->addLayout(readouts);
    bottom->addStretch(1);

    // The palette frame goes below the canvas. The canvas's slots and captions then show over the
    // frame, while the name box shows through the mask's hole.
    ui_->Bevel1->lower();
    // The layout installs itself on the dialog as its parent and places the palette, canvas and
    // buttons from now on.
    new DesignerLayout(this, ui_->Bevel1, DBEdit1_, canvas_, ui_->Bevel2);
}

// Items are numbered from 1; value returns null for 0 or any number past the last item.
QLineEdit* TFaturaAyar::item(int n) const {
    return edits_.value(n - 1);
}
QLabel* TFaturaAyar::staticText(int n) const {
    return statics_.value(n - 1);
}
QString TFaturaAyar::satirText() const {
    return satir_->text();
}
QString TFaturaAyar::sutunText() const {
    return sutun_->text();
}

// Only std::exception is caught and shown; any other exception passes on.
void TFaturaAyar::guarded(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        dialogs::showException(e);
    }
}

// The cursor is opened on first use, which is why most commands call this first.
void TFaturaAyar::openFormT() {
    if (!dm_.FormT->isOpen())
        dm_.FormT->open();
}

void TFaturaAyar::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored. Only a show from the program, such as exec, reloads the row.
    if (!e->spontaneous())
        guarded([this] { FormActivate(); });
}

void TFaturaAyar::FormActivate() {
    openFormT();
    // The drag state is cleared so that a press cut off by closing the window does not go on at
    // the next opening.
    pressed_ = 0;
    dragging_ = false;
    for (QLabel* st : statics_) st->resize(103, 19);
    fillChooser();
    LoadItems();
}

void TFaturaAyar::fillChooser() {
    // The blocker keeps clear, addItems and setCurrentIndex from sending signals. findText gives
    // -1 when the row's name is not in the list, which leaves the chooser with no selection.
    const QSignalBlocker block(ayarlcb_);
    ayarlcb_->clear();
    ayarlcb_->addItems(layoutNames(dm_));
    ayarlcb_->setCurrentIndex(ayarlcb_->findText(dm_.FormT->text(QStringLiteral("Isim"))));
}

void TFaturaAyar::ayarlcbCloseUp(int index) {
    const QString name = ayarlcb_->itemText(index);
    try {
        openFormT();
        dm_.FormT->locate(QStringLiteral("Isim"), name);
    } catch (...) {
        fillChooser();  // a refused pending name keeps the designer on its row
        throw;
    }
    // On success the chooser is refilled to show the new row's name, and the items are read from
    // that row.
    fillChooser();
    LoadItems();
}

void TFaturaAyar::LoadItems() {
    openFormT();
    // Undo steps and marks belong to the row that was on screen, so they are dropped before
    // another row is read.
    undo_.clear();
    selected_.fill(false);
    for (int n = 1; n <= designerItems; ++n) {
        const QString s = dm_.FormT->text(QStringLiteral("Str%1").arg(n));
        try {
            // loadItem gets fontPixelHeight so it can supply a height for an item string that has
            // none.
            screen_[n - 1] = loadItem(n, s, fontPixelHeight);
        } catch (...) {
            // A number that cannot be read stops the loading. That item and the ones after it
            // are not shown, so that saving leaves their fields as they are instead of writing
            // what the screen held before.
            for (int k = n; k <= designerItems; ++k) {
                screen_[k - 1] = ScreenItem();
                sendHome(screen_[k - 1], k);
                applyItem(k);
            }
            throw;
        }
        applyItem(n);
    }
}

void TFaturaAyar::applyItem(int n) {
    const ScreenItem& it = screen_[n - 1];
    QLineEdit* e = edits_[n - 1];
    QLabel* st = statics_[n - 1];
    e->setText(it.present ? it.caption : QString());
    e->setCursorPosition(0);  // a caption wider than its item shows its beginning
    st->setText(it.present ? it.caption : QString());
    e->setAccessibleName(it.caption);
    e->setAccessibleDescription(selected_[n - 1] ? u("işaretli") : QString());
    // The sheet is set only when it differs, because this runs on every drag step and setting a
    // sheet re-polishes the widget.
    const QString sheet = itemFontSheet(it.fontName, it.fontSize, e);
    if (e->styleSheet() != sheet)
        e->setStyleSheet(sheet);
    const QRect& g = it.geometry;
    // The widget gets sizes clamped at 0, while screen_ keeps the raw rect; itemRelease checks
    // that raw width and height.
    e->setGeometry(g.left(), g.top(), std::max(0, g.width()), std::max(0, g.height()));
    QPalette pal = e->palette();
    const bool sel = selected_[n - 1];
    // an item is a piece of the white page, also on a dark desktop
    pal.setColor(QPalette::Base, sel ? QColor(0, 0, 255) : QColor(Qt::white));
    pal.setColor(QPalette::Text, sel ? QColor(Qt::white) : QColor(Qt::black));
    e->setPalette(pal);
    e->setVisible(it.present);
    st->setVisible(it.present);
}

void TFaturaAyar::applyScreen(const Screen& s) {
    screen_ = s;
    for (int n = 1; n <= designerItems; ++n) applyItem(n);
}

void TFaturaAyar::showPosition(const QPoint& p) {
    // y is shown as the row and x as the column, each read against the canvas size.
    satir_->setText(rowReadout(p.y(), canvas_->height()));
    sutun_->setText(columnReadout(p.x(), canvas_->width()));
}

void TFaturaAyar::slideHome(int n) {
    const QVector<QRect> path = slideHomePath(screen_[n - 1].geometry, n);
    for (const QRect& r : path) {
        screen_[n - 1].geometry = r;
        applyItem(n);
        // The event loop does not run during msleep, so repaint draws each step at once. Example:
        // a 50-step path at 2 ms blocks the window for about 100 ms.
        if (slideDelayMs > 0 && isVisible()) {
            edits_[n - 1]->repaint();
            QThread::msleep(ulong(slideDelayMs));
        }
    }
}

int TFaturaAyar::itemIndex(QObject* o) const {
    // Returns the item number from 1, or 0 for any other object, including the slot captions.
    for (int i = 0; i < edits_.size(); ++i)
        if (edits_[i] == o)
            return i + 1;
    return 0;
}

Over TFaturaAyar::overAt(const QPoint& p, int dragged) const {
    // the topmost item under the point, the dragged one included
    for (QObject* o : [this] {
             // Children are reversed because a later child stacks above an earlier one, and raise
             // moves a child to the end. The item raised in itemPress is found first, which gives
             // Self while the point lies on the dragged item.
             QObjectList l = canvas_->children();
             std::reverse(l.begin(), l.end());
             return l;
         }()) {
        const int n = itemIndex(o);
        if (!n || !edits_[n - 1]->isVisible())
            continue;
        if (edits_[n - 1]->geometry().contains(p))
            return n == dragged ? Over::Self : Over::OtherItem;
    }
    return Over::Free;
}

bool TFaturaAyar::eventFilter(QObject* o, QEvent* e) {
    if (o == DBEdit1_ && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // A failure to open the cursor is shown, and the key still goes on to the checks below.
        guarded([this] { openFormT(); });
        // Down opens the chooser only when there is a row to choose; every other key falls through
        // to the name box for typing.
        if (k->key() == Qt::Key_Down && dm_.FormT->isOpen() && dm_.FormT->recordCount() > 0) {
            ayarlcb_->setFocus();
            ayarlcb_->showPopup();
            return true;
        }
        return false;
    }
    const int n = itemIndex(o);
    if (!n)
        return QDialog::eventFilter(o, e);
    switch (e->type()) {
        case QEvent::MouseButtonPress:
            // All mouse events are consumed so that the edit never selects its text or takes a
            // click for itself.
            guarded([&] { itemPress(n, static_cast<QMouseEvent*>(e)); });
            return true;
        case QEvent::MouseMove:
            guarded([&] { itemMove(n, static_cast<QMouseEvent*>(e)); });
            return true;
        case QEvent::MouseButtonRelease:
            guarded([&] { itemRelease(n, static_cast<QMouseEvent*>(e)); });
            return true;
        // A double click is swallowed so that the read-only edit does not select its word.
        case QEvent::MouseButtonDblClick:
            return true;
        case QEvent::KeyPress: {
            bool used = false;
            guarded([&] { used = itemKey(n, static_cast<QKeyEvent*>(e)); });
            // Keys that itemKey does not use go on to the default handling, so Tab still moves the
            // focus.
            return used || QDialog::eventFilter(o, e);
        }
        default:
            return QDialog::eventFilter(o, e);
    }
}

void TFaturaAyar::itemPress(int n, QMouseEvent* e) {
    openFormT();
    const QPoint p = e->position().toPoint();
    // Ctrl with the left button toggles the mark and still starts a press below, so a marked item
    // can be dragged straight away.
    if (e->button() == Qt::LeftButton && (e->modifiers() & Qt::ControlModifier)) {
        selected_[n - 1] = !selected_[n - 1];
        applyItem(n);
    }
    if (e->button() == Qt::RightButton) {
        // The right button opens the font chooser, since the items refuse context menus.
        fontCommand(n);
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    edits_[n - 1]->setFocus(Qt::MouseFocusReason);
    pressed_ = n;
    dragging_ = false;
    pressGlobal_ = e->globalPosition().toPoint();
    // The whole screen is kept so that one undo step restores a drag, including a slide home.
    beforeDrag_ = screen_;
    drag_ = beginDrag(screen_[n - 1].geometry, p);
    // Raised so the item paints above the others and overAt meets it first.
    edits_[n - 1]->raise();
}

bool TFaturaAyar::itemKey(int n, QKeyEvent* k) {
    // The keypad flag is dropped so the keypad arrows act like the plain arrows.
    const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
    if (k->key() == Qt::Key_Space && mods == Qt::NoModifier) {
        selected_[n - 1] = !selected_[n - 1];
        applyItem(n);
        return true;
    }
    int dx = 0, dy = 0;
    switch (k->key()) {
        case Qt::Key_Left: dx = -1; break;
        case Qt::Key_Right: dx = 1; break;
        case Qt::Key_Up: dy = -1; break;
        case Qt::Key_Down: dy = 1; break;
        default: return false;
    }
    // Any modifier besides Shift and Ctrl leaves the key unused. Example: Shift+Right moves by 10,
    // and Ctrl+Right asks nudged to resize by 1.
    if (mods & ~(Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    const int step = (mods & Qt::ShiftModifier) ? 10 : 1;
    const bool resize = mods & Qt::ControlModifier;
    auto onPage = [this](int i) { return screen_[i - 1].present && !screen_[i - 1].atHome(); };
    QVector<int> which;
    for (int i = 1; i <= designerItems; ++i)
        if (selected_[i - 1] && onPage(i))
            which << i;
    // Marked items on the page move together. If none are marked, the focused item moves alone,
    // and an item at home or absent does not move but still takes the key.
    if (which.isEmpty() && onPage(n))
        which << n;
    if (which.isEmpty())
        return true;
    openFormT();
    const Screen before = screen_;
    // The bound passed to nudged is the page right of the palette, one unit inside its left
    // border.
    const QRect page(pageLeft + 1, 0, canvas_->width() - pageLeft - 1, canvas_->height());
    for (int i : which) {
        screen_[i - 1].geometry = nudged(screen_[i - 1].geometry, dx * step, dy * step, resize, page);
        applyItem(i);
    }
    // A key that changes no rect leaves no undo step.
    if (screen_ != before)
        undo_.push(before, screen_);
    showPosition(screen_[which.first() - 1].geometry.topLeft());
    return true;
}

void TFaturaAyar::itemMove(int n, QMouseEvent* e) {
    // The mouse point is mapped from the item to canvas coordinates, which the read-outs, overAt
    // and dragTo use.
    const QPoint window = edits_[n - 1]->mapTo(canvas_, e->position().toPoint());
    if (!pressed_ || !(e->buttons() & Qt::LeftButton)) {
        // hovering: the sizing cursors show where a press would resize a placed item
        Qt::CursorShape shape = Qt::ArrowCursor;
        const ScreenItem& it = screen_[n - 1];
        // The sizing cursors appear only when the item's right end reaches past the palette, that
        // is, for an item that lies out on the page.
        if (it.geometry.left() + it.geometry.width() > paletteRight) {
            switch (edgeAt(e->position().toPoint(), it.geometry.size())) {
                case Edge::Left:
                case Edge::Right:
                    shape = Qt::SizeHorCursor;
                    break;
                case Edge::Top:
                case Edge::Bottom:
                    shape = Qt::SizeVerCursor;
                    break;
                case Edge::None:
                    break;
            }
        }
        edits_[n - 1]->setCursor(shape);
        showPosition(window);
        return;
    }
    const int d = pressed_;
    if (!dragging_) {
        // The distance is measured in screen coordinates from the press, so the small shake of a
        // click does not move an item.
        if ((e->globalPosition().toPoint() - pressGlobal_).manhattanLength() <
            QApplication::startDragDistance())
            return;
        dragging_ = true;
    }
    ScreenItem& it = screen_[d - 1];
    it.geometry = dragTo(drag_, it.geometry, window, overAt(window, d));
    applyItem(d);
    // The read-outs follow the item only while its left edge is on the page.
    if (it.geometry.left() >= pageLeft + 1)
        showPosition(it.geometry.topLeft());
}

void TFaturaAyar::itemRelease(int, QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !pressed_)
        return;
    const int d = pressed_;
    const bool dragged = dragging_;
    // The press state is cleared before anything below can throw, so no drag stays pending. A
    // plain click leaves no undo step.
    pressed_ = 0;
    dragging_ = false;
    if (!dragged)
        return;
    ScreenItem& it = screen_[d - 1];
    if (it.geometry.width() <= 0 || it.geometry.height() <= 0) {
        // An item dragged to no width or height is given 100 by 15 before it slides home, so its
        // home path starts from a visible rect.
        it.geometry.setSize(QSize(100, 15));
        slideHome(d);
    } else if (it.geometry.left() < paletteRight && !it.atHome()) {
        // dropped in the palette: home, wherever the mouse let it go
        slideHome(d);
    }
    // The whole drag, including a slide home, is one undo step against the screen kept at the
    // press.
    undo_.push(beforeDrag_, screen_);
    showPosition(it.geometry.topLeft());
}

void TFaturaAyar::mouseMoveEvent(QMouseEvent* e) {
    // The dialog's own mouse moves are shown in canvas coordinates, which can be negative left of
    // or above the canvas.
    showPosition(canvas_->mapFrom(this, e->position().toPoint()));
    QDialog::mouseMoveEvent(e);
}

void TFaturaAyar::contextMenuEvent(QContextMenuEvent* e) {
    // The items refuse context menus, so this menu opens only over other parts of the window.
    popup_->popup(e->globalPos());
}

void TFaturaAyar::done(int r) {
    // a typed name stays pending in the cursor, unless it could never be stored
    data::Cursor* f = dm_.FormT;
    // accept, reject and Esc all pass here. An edit is cancelled only when layoutNameFault reports
    // a problem; otherwise the typed name stays pending.
    if (f->isOpen() && f->isEditing() && !layoutNameFault(dm_).isEmpty())
        f->cancel();
    pressed_ = 0;
    dragging_ = false;
    QDialog::done(r);
}

void TFaturaAyar::kaydetClick() {
    openFormT();
    data::Cursor* f = dm_.FormT;
    // A pending insert still counts as a row to save into.
    if (f->recordCount() == 0 && f->state() != data::State::Insert) {
        // no layout row left: nothing to save into, and no row is made without a name
        accept();
        return;
    }
    f->edit();
    // A field is written only when savedString gives a value, so items that were never loaded keep
    // their stored string.
    for (int n = 1; n <= designerItems; ++n)
        if (const auto s = savedString(screen_[n - 1]))
            f->setValue(QStringLiteral("Str%1").arg(n), *s);
    f->post();
    // The saved screen is the new starting point, so undo steps before it are dropped.
    undo_.clear();
    accept();
}

void TFaturaAyar::TemizleClick() {
    openFormT();
    data::Cursor* f = dm_.FormT;
    if (f->recordCount() == 0) {
        dialogs::inform(u("Yeni Form"), u("Kopyalanacak bir form yok."));
        return;
    }
    QStringList copies;
    // The strings and the name are read before append, while the cursor still stands on the row
    // being copied.
    for (int n = 1; n <= designerItems; ++n) copies << f->text(QStringLiteral("Str%1").arg(n));
    const QString name = f->text(QStringLiteral("Isim"));
    // freeName gets a check that asks whether a candidate name already exists.
    const QString newName =
        freeName(name, [this](const QString& c) { return layoutExists(dm_, c); });
    if (dialogs::ask(u("Yeni Form"), u("Bu formun aynısından yeni bir form oluşturayım mı?"))) {
        f->append();
        try {
            f->setValue(QStringLiteral("Isim"), newName);
            for (int n = 1; n <= designerItems; ++n)
                f->setValue(QStringLiteral("Str%1").arg(n), copies[n - 1]);
            f->post();
        } catch (...) {
            // A failed post leaves no half-made row: the insert is cancelled and the error goes on
            // to guarded.
            if (f->state() == data::State::Insert)
                f->cancel();
            throw;
        }
        fillChooser();
        LoadItems();
        return;
    }
    // Clearing changes only the screen, so it can be undone and is stored only by Kaydet. Every
    // item goes home in MS Sans Serif 8.
    if (dialogs::ask(u("Yeni Form"), u("Bu formu temizlemek mi istiyorsunuz"))) {
        const Screen before = screen_;
        for (int n = 1; n <= designerItems; ++n) {
            ScreenItem& it = screen_[n - 1];
            sendHome(it, n);
            it.fontName = QStringLiteral("MS Sans Serif");
            it.fontSize = 8;
            applyItem(n);
        }
        undo_.push(before, screen_);
    }
}

void TFaturaAyar::iptalClick() {
    openFormT();
    data::Cursor* f = dm_.FormT;
    if (dialogs::ask(u("Eski Form"), u("Bu formu kayıtlardan çıkartmak mı istiyorsunuz"))) {
        // The row is not removed when it is the last one, since printing would have no layout
        // left.
        if (f->recordCount() <= 1) {
            dialogs::warn(u("Eski Form"),
                          u("Bu son form: silinirse basım için hiç form kalmaz. Son form "
                            "silinemez."));
            return;
        }
        f->remove();
        fillChooser();
        LoadItems();
        return;
    }
    // Reloading drops the unsaved screen and its undo steps, giving back the stored row.
    if (dialogs::ask(u("Eski Form"), u("Bu formun kayıtlardaki ilk halini mi istiyorsunuz")))
        LoadItems();
}

report::Report TFaturaAyar::testReport() const {
    report::Report r;
    r.title = u("Ayar Önizleme");
    r.page = report::PageSetup::a4();
    r.pageHeader.height = 1123;
    r.dataSet = nullptr;  // one page: the labels stand in the page header
    // Every item gets a label named T1 to TN. An item that is not shown gets an empty rect and
    // Arial 10.
    for (int n = 1; n <= designerItems; ++n) {
        const TestLabel t = testLabel(screen_[n - 1]);
        report::Control c = report::Control::label(QStringLiteral("T%1").arg(n),
                                                   t.shown ? t.geometry : QRect(), t.caption);
        c.enabled = t.shown;  // a label of no size does not print
        c.background = QColor(0xC0, 0xC0, 0xC0);
        c.wordWrap = true;
        c.fontFamily = t.shown ? t.fontName : QStringLiteral("Arial");
        c.fontSize = t.shown ? t.fontSize : 10;
        r.pageHeader.controls << c;
    }
    return r;
}

void TFaturaAyar::yazdirClick() {
    report::Report r = testReport();
    // A set previewReport hook takes the report; otherwise the standard preview opens over this
    // window.
    if (previewReport)
        previewReport(r);
    else
        report::TQRStandardPreview::preview(r, this);
}

void TFaturaAyar::InceAyarClick() {
    openFormT();
    // The fine editor is made once and kept as a child, then shown modally.
    if (!fatDuzen_)
        fatDuzen_ = new TFatDuzen(dm_, this);
    fatDuzen_->exec();
    // It writes to FormT, so the items are read again, which also drops unsaved screen changes and
    // undo steps.
    LoadItems();
}

void TFaturaAyar::alignSelected(Align how) {
    QVector<int> which;
    QVector<QRect> rects;
    // Only marked, present items are aligned; aligned returns one rect for each rect given, in the
    // same order.
    for (int n = 1; n <= designerItems; ++n)
        if (selected_[n - 1] && screen_[n - 1].present) {
            which << n;
            rects << screen_[n - 1].geometry;
        }
    const Screen before = screen_;
    const QVector<QRect> out = aligned(rects, how);
    for (int i = 0; i < which.size(); ++i) {
        screen_[which[i] - 1].geometry = out[i];
        applyItem(which[i]);
    }
    undo_.push(before, screen_);
}

void TFaturaAyar::undoClick() {
    if (!undo_.canUndo())
        return;
    // The screen is replaced whole, and every item is drawn again from it.
    applyScreen(undo_.undo());
}

void TFaturaAyar::fontCommand(int n) {
    openFormT();
    data::Cursor* f = dm_.FormT;
    const QString field = QStringLiteral("Str%1").arg(n);
    // An item with an empty stored string has no font to change, so nothing happens.
    const QString stored = f->text(field);
    if (stored.isEmpty())
        return;
    // the stored position stays as it is; only the font changes (a six-field item gains its
    // height)
    const ScreenItem was = loadItem(n, stored, fontPixelHeight);
    LayoutItem kept = readDesignerItem(stored);
    // The missing height is computed from the old font before the new one is set. Example: a
    // six-field item at 10 pt keeps height 13 even when 12 is chosen.
    if (kept.height == -1)
        kept.height = fontPixelHeight(kept.fontName, kept.fontSize);
    dialogs::FontRequest req;
    req.family = was.fontName;
    req.pointSize = was.fontSize;
    dialogs::service().chooseFont(req);
    // A family containing ';' is refused before anything is stored.
    if (req.family.contains(QLatin1Char(';'))) {
        dialogs::warn(u("Yazı Tipi"), u("Yazı tipinin adında ';' olamaz."));
        return;
    }
    kept.fontName = req.family;
    kept.fontSize = req.pointSize;
    f->edit();
    f->setValue(field, itemString(kept));
    f->post();
    // the font is stored at once; what else stands on the screen stays until it is saved
    screen_[n - 1].fontName = req.family;
    screen_[n - 1].fontSize = req.pointSize;
    // Every undo snapshot also takes the new font, so no undo step brings back a font that differs
    // from the stored one.
    undo_.changeAll([&](Screen& s) {
        s[n - 1].fontName = req.family;
        s[n - 1].fontSize = req.pointSize;
    });
    applyItem(n);
}

TFaturaAyar* faturaAyar() {
    // Null when no designer window exists.
    return instance;
}

void showDesigner(QWidget* parent) {
    // Without the data module there is nothing to edit.
    if (!DMKuvPro)
        return;
    if (!instance) {
        instance = new TFaturaAyar(*DMKuvPro, parent);
        // The window is made once and deleted when the application quits.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, instance, &QObject::deleteLater);
    }
    // A call while the window is already open returns, so exec never nests.
    if (instance->isVisible())
        return;
    instance->exec();
}

void destroyDesigner() {
    // The window is deleted at once; instance is also cleared by hand.
    delete instance;
    instance = nullptr;
}

void installDoors() {
    // The card's designer hook opens the designer over the given parent.
    card::doors().designer = [](QWidget* parent) { showDesigner(parent); };
}

}  // namespace layouts
