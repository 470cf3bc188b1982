/*
 * Shows a report in a preview window: a tool bar, a side pane of page thumbnails and search
 * results, the page at a zoom in a scroll area, and a status bar. The window holds one PageSource
 * in pages_. prepare() builds a report into it page by page while the window is already on screen,
 * setPrepared() and setSource() put finished pages in, and every view, print, export, search and
 * e-mail reads pages from it. showPage() is where the current page changes: it sets page_, zooms
 * the PageView again, and keeps the thumbnail selection, the status bar and the accessible text in
 * step. The printer is kept from print to print and replaced after a failed job. The save dialog
 * settings in kaydet_ carry the last folder and base name from one export to the next.
 */
#include "report/preview.h"

#include "report/emailf.h"
#include "report/epostaayar.h"
#include "report/error.h"
#include "report/report.h"
#include "report/searchdlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPrintDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

namespace report {

/// The page on screen: the page picture at the zoom on a gray ground.
class PageView : public QWidget {
public:
    static constexpr int kMargin = 10;

    explicit PageView(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("PageView"));
    }

    void setPage(const PageSource* r, int page, double zoom) {
        // The page is read again only when the source or page number changes or nothing is held. A
        // zoom change alone reuses the held page, since reading a page from a source that lays
        // pages out again means a full layout.
        if (r != report_ || page != page_ || !shown_) {
            shown_.reset();
            // a page that cannot be laid out again (its data set failed) shows blank
            try {
                if (r && r->pageCount() > 0)
                    shown_ = r->page(page);
            } catch (const std::exception&) {
                shown_.reset();
            }
        }
        report_ = r;
        page_ = page;
        zoom_ = zoom;
        const QSizeF px = r ? r->head().pagePx() * zoom : QSizeF(0, 0);
        // The widget is the page at the zoom plus a 10-pixel margin on each side, which the scroll
        // area scrolls. For example, A4 at zoom 1 gives 814 x 1143.
        setFixedSize(int(std::ceil(px.width())) + 2 * kMargin,
                     int(std::ceil(px.height())) + 2 * kMargin);
        update();
    }
    double zoom() const { return zoom_; }
    /// The pages changed: the page on screen is read anew.
    void forget() { shown_.reset(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The paper is drawn even when the page could not be read: a white sheet with a 3-pixel
        // shadow and a frame. The page content is drawn only when shown_ holds a page.
        p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
        if (!report_ || report_->pageCount() == 0)
            return;
        const QSizeF px = report_->head().pagePx() * zoom_;
        const QRectF paper(kMargin, kMargin, px.width(), px.height());
        p.fillRect(paper.translated(3, 3), QColor(0x40, 0x40, 0x40));
        p.fillRect(paper, Qt::white);
        p.setPen(Qt::black);
        p.drawRect(paper.adjusted(-0.5, -0.5, 0.5, 0.5));
        if (!shown_)
            return;
        p.save();
        p.setClipRect(paper);
        // Moves to the paper's corner and scales to the zoom, so paint() works in report pixels as
        // it expects; the clip keeps overhanging text on the sheet.
        p.translate(kMargin, kMargin);
        p.scale(zoom_, zoom_);
        report_->head().paint(p, *shown_);
        p.restore();
    }

private:
    const PageSource* report_ = nullptr;
    std::optional<Page> shown_;  ///< the page on screen, laid out once
    int page_ = 1;
    double zoom_ = 1;
};

namespace {

constexpr int kThumbWidth = 96;

// The tool bar's 22 x 22 glyphs, drawn here so that they look the same on every desktop.
QIcon glyph(const QString& kind) {
    QPixmap pm(22, 22);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x20, 0x30, 0x60);
    p.setPen(QPen(ink, 1.2));
    auto paper = [&](const QRectF& r) {
        p.setBrush(Qt::white);
        p.drawRect(r);
        p.setBrush(Qt::NoBrush);
    };
    // Draws a filled triangle with its tip at (x, 11) and its base 6 pixels behind the tip; dir 1
    // points right and -1 points left.
    auto triangle = [&](double x, double dir) {
        QPainterPath path;
        path.moveTo(x, 11);
        path.lineTo(x - 6 * dir, 5);
        path.lineTo(x - 6 * dir, 17);
        path.closeSubpath();
        p.fillPath(path, ink);
    };
    // Draws a sheet with a colored band across its lower half that carries the format's letters in
    // white.
    auto badge = [&](const QString& text, const QColor& c) {
        paper(QRectF(3.5, 1.5, 15, 19));
        QFont f(QStringLiteral("Liberation Sans"));
        f.setPixelSize(7);
        f.setBold(true);
        p.setFont(f);
        p.fillRect(QRectF(1, 11, 20, 8), c);
        p.setPen(Qt::white);
        p.drawText(QRectF(1, 11, 20, 8), Qt::AlignCenter, text);
    };
    if (kind == QLatin1String("fit")) {
        paper(QRectF(5.5, 2.5, 11, 16));
        p.drawLine(QPointF(8, 6), QPointF(14, 6));
        p.drawLine(QPointF(8, 9), QPointF(14, 9));
        p.drawLine(QPointF(8, 12), QPointF(14, 12));
    } else if (kind == QLatin1String("width")) {
        paper(QRectF(2.5, 4.5, 17, 13));
        p.drawLine(QPointF(4, 11), QPointF(18, 11));
        triangle(19, 1);
        triangle(3, -1);
    } else if (kind == QLatin1String("100")) {
        QFont f(QStringLiteral("Liberation Sans"));
        f.setPixelSize(9);
        f.setBold(true);
        p.setFont(f);
        paper(QRectF(1.5, 3.5, 19, 15));
        p.drawText(QRectF(1, 3, 20, 16), Qt::AlignCenter, QStringLiteral("1:1"));
    } else if (kind == QLatin1String("first")) {
        p.fillRect(QRectF(3, 5, 2, 12), ink);
        triangle(6, -1);
        triangle(12, -1);
    } else if (kind == QLatin1String("prev")) {
        triangle(8, -1);
    } else if (kind == QLatin1String("next")) {
        triangle(14, 1);
    } else if (kind == QLatin1String("last")) {
        triangle(10, 1);
        triangle(16, 1);
        p.fillRect(QRectF(17, 5, 2, 12), ink);
    } else if (kind == QLatin1String("goto")) {
        paper(QRectF(4.5, 2.5, 13, 17));
        QFont f(QStringLiteral("Liberation Sans"));
        f.setPixelSize(10);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(4, 3, 14, 16), Qt::AlignCenter, QStringLiteral("#"));
    } else if (kind == QLatin1String("find")) {
        p.setPen(QPen(ink, 2));
        p.drawEllipse(QRectF(3, 3, 10, 10));
        p.drawLine(QPointF(12, 12), QPointF(19, 19));
    } else if (kind == QLatin1String("print") || kind == QLatin1String("setup")) {
        paper(QRectF(6.5, 2.5, 9, 7));
        p.setBrush(QColor(0xB0, 0xB0, 0xB8));
        p.drawRoundedRect(QRectF(2.5, 8.5, 17, 8), 1.5, 1.5);
        p.setBrush(Qt::NoBrush);
        paper(QRectF(6.5, 14.5, 9, 5));
        if (kind == QLatin1String("setup")) {
            p.setPen(QPen(QColor(0xC0, 0x30, 0x30), 2));
            p.drawLine(QPointF(14, 19), QPointF(20, 13));
        }
    } else if (kind == QLatin1String("mail")) {
        paper(QRectF(2.5, 5.5, 17, 11));
        p.drawLine(QPointF(2.5, 5.5), QPointF(11, 12));
        p.drawLine(QPointF(19.5, 5.5), QPointF(11, 12));
    } else if (kind == QLatin1String("save")) {
        p.setBrush(QColor(0x30, 0x50, 0x90));
        p.drawRect(QRectF(3.5, 3.5, 15, 15));
        p.fillRect(QRectF(6, 4, 10, 6), Qt::white);
        p.fillRect(QRectF(7, 13, 8, 5), QColor(0xD0, 0xD0, 0xD0));
    } else if (kind == QLatin1String("load")) {
        p.setBrush(QColor(0xE8, 0xC0, 0x50));
        QPainterPath path;
        path.moveTo(2.5, 6.5);
        path.lineTo(8.5, 6.5);
        path.lineTo(10.5, 8.5);
        path.lineTo(19.5, 8.5);
        path.lineTo(19.5, 17.5);
        path.lineTo(2.5, 17.5);
        path.closeSubpath();
        p.drawPath(path);
    } else if (kind == QLatin1String("HTM")) {
        badge(kind, QColor(0xD0, 0x60, 0x20));
    } else if (kind == QLatin1String("XLS")) {
        badge(kind, QColor(0x20, 0x80, 0x40));
    } else if (kind == QLatin1String("DOC")) {
        badge(kind, QColor(0x20, 0x50, 0xA0));
    } else if (kind == QLatin1String("CSV")) {
        badge(kind, QColor(0x60, 0x60, 0x60));
    } else if (kind == QLatin1String("PDF")) {
        badge(kind, QColor(0xB0, 0x10, 0x10));
    }
    p.end();
    return QIcon(pm);
}

}  // namespace

TQRStandardPreview::TQRStandardPreview(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TQRStandardPreview"));
    // preview() makes the window on the stack, so closing the window must not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    // The first save dialog offers this name as it stands; later dialogs offer the base name
    // chosen last (see chooseFile).
    kaydet_.fileName = QStringLiteral("Belge1");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(QStringLiteral("ToolBar1"));
    toolBar_->setIconSize(QSize(22, 22));
    toolBar_->setMovable(false);
    layout->addWidget(toolBar_);

    auto* zf = addButton(QStringLiteral("ZoomFit"), QStringLiteral("Tam Sayfa"),
                         QStringLiteral("fit"), &TQRStandardPreview::ZoomFitClick);
    auto* zw = addButton(QStringLiteral("ZoomToWidth"), QStringLiteral("Enine Sığdır"),
                         QStringLiteral("width"), &TQRStandardPreview::ZoomToWidthClick);
    auto* z1 = addButton(QStringLiteral("Zoom100"), QStringLiteral("Gerçek boyut"),
                         QStringLiteral("100"), &TQRStandardPreview::Zoom100Click);
    // The three zoom buttons act as one choice, because setZoom checks only the button that
    // matches the mode. Page width is the starting mode.
    for (QToolButton* b : {zf, zw, z1}) b->setCheckable(true);
    zw->setChecked(true);
    addSpacer();
    addButton(QStringLiteral("FirstPage"), QStringLiteral("İlk Sayfa"), QStringLiteral("first"),
              &TQRStandardPreview::FirstPageClick);
    addButton(QStringLiteral("PreviousPage"), QStringLiteral("Önceki Sayfa"),
              QStringLiteral("prev"), &TQRStandardPreview::PreviousPageClick);
    addButton(QStringLiteral("ToolButton2"), QStringLiteral("Sonraki Sayfa"),
              QStringLiteral("next"), &TQRStandardPreview::NextPageClick);
    addButton(QStringLiteral("LastPage"), QStringLiteral("Son Sayfa"), QStringLiteral("last"),
              &TQRStandardPreview::LastPageClick);
    addButton(QStringLiteral("GotoPageButton"), QStringLiteral("Sayfa numarasına git"),
              QStringLiteral("goto"), &TQRStandardPreview::GotoPageButtonClick);
    addSpacer();
    addButton(QStringLiteral("FindButton"), QStringLiteral("Metin Arama"), QStringLiteral("find"),
              &TQRStandardPreview::FindButtonClick);
    // a widget on a tool bar is shown and hidden through its action
    findAction_ = toolBar_->actions().last();
    // The gap after the find button is kept with the find action, so setSource hides both together
    // when search is off.
    findSpacer_ = addSpacer();
    addButton(QStringLiteral("Print"), QStringLiteral("Yazdır"), QStringLiteral("print"),
              &TQRStandardPreview::PrintClick);
    addButton(QStringLiteral("ToolButton7"), QStringLiteral("e-mail gönder"),
              QStringLiteral("mail"), &TQRStandardPreview::ToolButton7Click);
    addSpacer();
    addButton(QStringLiteral("ToolButton10"),
              QStringLiteral("Bu basımı HTML formatında internet için dosyaya kaydet"),
              QStringLiteral("HTM"), &TQRStandardPreview::ToolButton10Click);
    addButton(QStringLiteral("ToolButton4"),
              QStringLiteral("Bu basımı XLS formatında Excel için dosyaya kaydet"),
              QStringLiteral("XLS"), &TQRStandardPreview::ToolButton4Click);
    addButton(QStringLiteral("ToolButton5"),
              QStringLiteral("Bu basımı DOC formatında Word için dosyaya kaydet"),
              QStringLiteral("DOC"), &TQRStandardPreview::ToolButton5Click);
    addButton(QStringLiteral("ToolButton6"),
              QStringLiteral("Bu basımı CSV formatında diğer yazılımlar için dosyaya kaydet"),
              QStringLiteral("CSV"), &TQRStandardPreview::ToolButton6Click);
    addButton(QStringLiteral("ToolButton3"),
              QStringLiteral("Bu basımı PDF formatında Adobe için dosyaya kaydet"),
              QStringLiteral("PDF"), &TQRStandardPreview::ToolButton3Click);
    addSpacer();
    addButton(QStringLiteral("SaveReport"), QStringLiteral("Raporu Kaydet"), QStringLiteral("save"),
              &TQRStandardPreview::SaveClick);
    addButton(QStringLiteral("LoadReport"), QStringLiteral("Rapor Yükle"), QStringLiteral("load"),
              &TQRStandardPreview::LoadClick);
    addButton(QStringLiteral("PrintSetup"), QStringLiteral("Yazıcı Ayarı"), QStringLiteral("setup"),
              &TQRStandardPreview::PrintSetupClick);
    addSpacer();
    QToolButton* exit =
        addButton(QStringLiteral("ExitButton"), QStringLiteral("Önizlemeyi kapatır"), QString(),
                  &TQRStandardPreview::ExitButtonClick);
    // This button has no glyph, so it shows its text instead of an icon.
    exit->setText(QStringLiteral("Kapat"));
    // a narrow window (a large scale) folds the last buttons behind the tool bar's "more" button
    if (auto* more = toolBar_->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
        more->setAccessibleName(QString::fromUtf8("Diğer düğmeler"));
    exit->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QFont bold = exit->font();
    bold.setBold(true);
    exit->setFont(bold);

    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName(QStringLiteral("Splitter1"));
    layout->addWidget(splitter_, 1);

    tabs_ = new QTabWidget(splitter_);
    tabs_->setObjectName(QStringLiteral("Tabs"));
    // both tabs are read whole, however large the font: the side grows rather than scroll them
    tabs_->tabBar()->setUsesScrollButtons(false);
    thumbTab_ = new QWidget;
    thumbTab_->setObjectName(QStringLiteral("PageTab"));
    auto* tl = new QVBoxLayout(thumbTab_);
    tl->setContentsMargins(2, 2, 2, 2);
    thumbGrid_ = new QListWidget(thumbTab_);
    thumbGrid_->setObjectName(QStringLiteral("ThumbGrid"));
    thumbGrid_->setViewMode(QListView::ListMode);
    thumbGrid_->setFlow(QListView::TopToBottom);
    // The first icon size fits an A4-like page (96 x 136); rebuildThumbnails later sets the size
    // from the real paper.
    thumbGrid_->setIconSize(QSize(kThumbWidth, int(kThumbWidth * 1.42)));
    thumbGrid_->setSpacing(4);
    thumbGrid_->setUniformItemSizes(false);
    thumbGrid_->setAccessibleName(QStringLiteral("Sayfalar"));
    tl->addWidget(thumbGrid_);
    tabs_->addTab(thumbTab_, QStringLiteral("Sayfalar"));

    searchTab_ = new QWidget;
    searchTab_->setObjectName(QStringLiteral("SearchTab"));
    auto* sl = new QVBoxLayout(searchTab_);
    sl->setContentsMargins(2, 2, 2, 2);
    searchFrame_ = new QGroupBox(QStringLiteral("Aranan Metin"), searchTab_);
    searchFrame_->setObjectName(QStringLiteral("GroupBox1"));
    auto* gl = new QVBoxLayout(searchFrame_);
    searchTextLabel_ = new QLabel(searchFrame_);
    searchTextLabel_->setObjectName(QStringLiteral("SearchTextLabel"));
    gl->addWidget(searchTextLabel_);
    sl->addWidget(searchFrame_);
    searchResultBox_ = new QListWidget(searchTab_);
    searchResultBox_->setObjectName(QStringLiteral("SearchResultBox"));
    searchResultBox_->setEnabled(false);
    searchResultBox_->setAccessibleName(QStringLiteral("Arama Sonuçları"));
    sl->addWidget(searchResultBox_, 1);
    tabs_->addTab(searchTab_, QStringLiteral("Arama Sonuçları"));

    scroll_ = new QScrollArea(splitter_);
    scroll_->setObjectName(QStringLiteral("QRPreview"));
    scroll_->setBackgroundRole(QPalette::Dark);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    view_ = new PageView(scroll_);
    view_->setAccessibleName(QStringLiteral("Sayfa"));
    scroll_->setWidget(view_);
    scroll_->verticalScrollBar()->setTracking(true);
    scroll_->horizontalScrollBar()->setTracking(true);
    scroll_->verticalScrollBar()->setSingleStep(20);
    splitter_->addWidget(tabs_);
    splitter_->addWidget(scroll_);
    splitter_->setStretchFactor(1, 1);
    // The side pane starts 206 pixels wide. The page takes the rest, and through the stretch
    // factor it also takes any extra width.
    splitter_->setSizes({kThumbWidth + 110, 1000});

    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("StatusBar"));
    statusBar_->setSizeGripEnabled(false);
    // Panel1 shows the build progress in percent, Panel2 the page position and Panel3 the report
    // title. The progress rule stays hidden until a build reports progress.
    panel1_ = new QLabel(QStringLiteral("0%"));
    panel1_->setObjectName(QStringLiteral("Panel1"));
    panel1_->setFixedWidth(40);
    panel1_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    panel2_ = new QLabel(QStringLiteral("Page"));
    panel2_->setObjectName(QStringLiteral("Panel2"));
    panel2_->setFixedWidth(120);
    panel3_ = new QLabel(QStringLiteral(" "));
    panel3_->setObjectName(QStringLiteral("Panel3"));
    panel3_->setMinimumWidth(50);
    progressRule_ = new QProgressBar;
    progressRule_->setObjectName(QStringLiteral("ProgressRule"));
    progressRule_->setRange(0, 100);
    progressRule_->setTextVisible(false);
    progressRule_->setFixedSize(120, 8);
    progressRule_->hide();
    for (QLabel* l : {panel1_, panel2_}) {
        l->setFrameShape(QFrame::StyledPanel);
        statusBar_->addWidget(l);
    }
    panel3_->setFrameShape(QFrame::StyledPanel);
    statusBar_->addWidget(panel3_, 1);
    statusBar_->addPermanentWidget(progressRule_);
    layout->addWidget(statusBar_);

    // A thumbnail the user picks shows its page. showPage blocks this signal when it selects a
    // thumbnail itself, so the two do not call each other.
    connect(thumbGrid_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            showPage(row + 1);
    });
    // Result items carry their page number in UserRole. The "Aranan metin yok" item carries none,
    // so it reads as 0 and is ignored. Both activating and clicking an item open its page.
    connect(searchResultBox_, &QListWidget::itemActivated, this, [this](QListWidgetItem* it) {
        const int n = it->data(Qt::UserRole).toInt();
        if (n > 0)
            showPage(n);
    });
    connect(searchResultBox_, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) {
        const int n = it->data(Qt::UserRole).toInt();
        if (n > 0)
            showPage(n);
    });

    renewPrinter();
    resize(1000, 700);
    updateCaption();
    // The filters go on the children made above, so the paging keys reach handleKey whichever of
    // those children has the focus.
    installFilters();
    // An empty report gives the window a source from the start: no pages, print buttons off and
    // empty panes.
    setPrepared(PreparedReport());
    // Scrolling the thumbnail list draws the pictures that come into sight.
    connect(thumbGrid_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &TQRStandardPreview::drawVisibleThumbnails);
    // the window's e-mail sender, made on the first send; it goes with the window
    connect(this, &TQRStandardPreview::emailRequested, this,
            [this](const QString& address, const QString& html, const QString& title) {
                if (TeMailF* sender = TeMailF::of(this))
                    sender->SendReport(address, title, html);
            });
}

TQRStandardPreview::~TQRStandardPreview() = default;

// Buttons take no focus, so the keyboard stays with the page and the lists. Each button is found
// later by its object name, for example by setZoom and prepare.
QToolButton* TQRStandardPreview::addButton(const QString& name, const QString& hint,
                                           const QString& glyphKind,
                                           void (TQRStandardPreview::*slot)()) {
    auto* b = new QToolButton(toolBar_);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setAccessibleName(hint);
    b->setAutoRaise(true);
    if (!glyphKind.isEmpty())
        b->setIcon(glyph(glyphKind));
    b->setIconSize(QSize(22, 22));
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QToolButton::clicked, this, slot);
    toolBar_->addWidget(b);
    return b;
}

// The returned action is what hides or shows the gap, since a widget on a tool bar is hidden
// through its action.
QAction* TQRStandardPreview::addSpacer() {
    // a blank gap, not a button: a screen reader passes over it
    auto* gap = new QWidget(toolBar_);
    gap->setFixedWidth(8);
    return toolBar_->addWidget(gap);
}

void TQRStandardPreview::installFilters() {
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

// XDG_CACHE_HOME is used only when it holds an absolute path, as the XDG base directory rules
// require; otherwise ~/.cache is used. Each e-mail overwrites the same file.
QString TQRStandardPreview::scratchHtmlPath() {
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/tizgen/Dosya.HTM");
}

// Reads a whole number the way the page prompt needs it: leading blanks and tabs, an optional
// sign, then digits up to the first other character. "  -12ab" gives -12, and "abc" or "" give 0.
// Each step caps the value at 2^40, so a long run of digits cannot overflow qint64 before the
// result is clamped to int.
int TQRStandardPreview::readNumber(const QString& text) {
    int i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    qint64 v = 0;
    while (i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')) {
        v = std::min<qint64>(v * 10 + (text[i].unicode() - '0'), qint64(1) << 40);
        ++i;
    }
    v = negative ? -v : v;
    return int(std::clamp<qint64>(v, INT_MIN, INT_MAX));
}

QString TQRStandardPreview::captionFor(const QString& title) {
    return title.isEmpty() ? QStringLiteral("Baskı Önizleme") : title;
}

// Builds a report into the window while the window is shown. Print and print setup stay off until
// setSource turns them on for a report that has pages.
void TQRStandardPreview::prepare(Report& r) {
    complete_ = false;
    shownProgress_ = 0;
    // the window stands on the screen while a long report is built: it is named at once
    setWindowTitle(captionFor(r.title));
    panel3_->setText(r.title.isEmpty() ? QStringLiteral(" ") : r.title);
    for (const char* name : {"Print", "PrintSetup"})
        if (auto* b = findChild<QToolButton*>(QLatin1String(name)))
            b->setEnabled(false);
    auto oldProgress = r.onProgress;
    // The report's own progress callback is kept and called after the window's. It is restored on
    // both the normal path and the error path, because this lambda refers to the current call.
    r.onProgress = [&](int p) {
        progress(p);
        if (oldProgress)
            oldProgress(p);
    };
    try {
        auto made = std::make_unique<ReportPages>(r);
        ReportPages* pages = made.get();
        {
            // The previous report's thumbnails are cleared with signals blocked, so the list
            // selects no page of the new source.
            const QSignalBlocker block(thumbGrid_);
            thumbGrid_->clear();
            drawnThumbs_.clear();
        }
        // The new source is put in place before run(), so the page view and the page count read
        // pages as they are laid out.
        pages_ = std::move(made);
        page_ = 1;
        view_->forget();
        applyZoom();
        pages->run([&](int n) {
            // the first page is shown as soon as it is laid out; the count grows with the pass
            if (n == 1)
                applyZoom();
            // std::min keeps the shown number within the pages laid out so far. For example, with
            // page_ at 1 after seven pages, the panel reads "Sayfa 1 / 7".
            panel2_->setText(QStringLiteral("Sayfa %1 / %2").arg(std::min(page_, n)).arg(n));
            // Events are processed so the window repaints between pages. User input is held back
            // so no button acts on a half-built report.
            if (isVisible())
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        r.onProgress = oldProgress;
        // setSource takes the pages back and finishes the window: panes, print buttons, thumbnails
        // and page 1.
        setSource(std::move(pages_), r.showThumbnails, r.textSearch);
    } catch (...) {
        // On failure the window is left with an empty report and a finished progress display
        // before the exception goes on to the caller.
        r.onProgress = oldProgress;
        pages_ = std::make_unique<PreparedReport>();
        complete_ = true;
        view_->forget();
        applyZoom();
        progress(100);
        throw;
    }
}

// Each page is read in turn through play(). For a source that lays pages out when asked, this lays
// the whole report out again.
PreparedReport TQRStandardPreview::prepared() const {
    CollectSink all;
    pages_->play(all);
    return all.take();
}

// Values of 0 and below show an empty rule for a starting build, and values of 100 and above hide
// it. In between, the display moves only in steps of at least 5: after 12, a 15 is skipped and a
// 17 is shown.
void TQRStandardPreview::progress(int p) {
    if (p <= 0 || p >= 100) {
        panel1_->setText(QString());
        shownProgress_ = 0;
        progressRule_->setVisible(p <= 0);
        progressRule_->setValue(0);
    } else if (p >= shownProgress_ + 5) {
        shownProgress_ = p;
        panel1_->setText(QStringLiteral("%1%").arg(p));
        progressRule_->setVisible(true);
        progressRule_->setValue(p);
        if (isVisible())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

void TQRStandardPreview::setPrepared(PreparedReport pages, bool thumbnails, bool textSearch) {
    setSource(std::make_unique<PreparedReport>(std::move(pages)), thumbnails, textSearch);
}

void TQRStandardPreview::setSource(std::unique_ptr<PageSource> pages, bool thumbnails,
                                   bool textSearch) {
    pages_ = std::move(pages);
    view_->forget();
    complete_ = true;
    page_ = 1;
    // The tab widget is hidden when neither pane is wanted, so the page takes the whole width.
    const bool anyPane = thumbnails || textSearch;
    tabs_->setTabVisible(tabs_->indexOf(thumbTab_), thumbnails);
    tabs_->setTabVisible(tabs_->indexOf(searchTab_), textSearch);
    tabs_->setVisible(anyPane);
    findAction_->setVisible(textSearch);
    findSpacer_->setVisible(textSearch);
    searchResultBox_->clear();
    searchResultBox_->setEnabled(false);
    searchTextLabel_->clear();
    // Printing needs at least one page, so these buttons follow the new source's page count.
    for (const char* name : {"Print", "PrintSetup"})
        if (auto* b = findChild<QToolButton*>(QLatin1String(name)))
            b->setEnabled(pageCount() > 0);
    rebuildThumbnails();
    updateCaption();
    showPage(1);
}

// Every page gets an item with a blank sheet sized from the paper. A4 (793.7 px wide) shown 96
// pixels wide gives a scale of 0.121 and an icon 136 pixels high. The pictures are drawn later by
// drawVisibleThumbnails, after the list is laid out, so a report of many pages does not draw them
// all at once.
void TQRStandardPreview::rebuildThumbnails() {
    const QSignalBlocker block(thumbGrid_);
    thumbGrid_->clear();
    drawnThumbs_.clear();
    if (pageCount() == 0)
        return;
    const QSizeF px = pages_->head().pagePx();
    const double scale = kThumbWidth / px.width();
    const QSize size(kThumbWidth, int(std::ceil(px.height() * scale)));
    thumbGrid_->setIconSize(size);
    // a blank sheet for every page; the pictures of those in sight are drawn when seen
    QPixmap blank(size);
    blank.fill(Qt::white);
    {
        QPainter p(&blank);
        p.setPen(QColor(0xA0, 0xA0, 0xA0));
        p.drawRect(blank.rect().adjusted(0, 0, -1, -1));
    }
    blankThumb_ = QIcon(blank);
    for (int i = 1; i <= pageCount(); ++i) {
        auto* item = new QListWidgetItem(blankThumb_, QString());
        item->setToolTip(QStringLiteral("Sayfa %1").arg(i));
        item->setData(Qt::AccessibleTextRole, QStringLiteral("Sayfa %1").arg(i));
        thumbGrid_->addItem(item);
    }
    QTimer::singleShot(0, this, &TQRStandardPreview::drawVisibleThumbnails);
}

void TQRStandardPreview::drawVisibleThumbnails() {
    // pictures kept at once: those in sight and the last ones seen
    constexpr int kDrawn = 64;
    // Nothing is drawn while the list does not match the source, as during a build, or while the
    // list is hidden.
    if (pageCount() == 0 || thumbGrid_->count() != pageCount() || !thumbGrid_->isVisible())
        return;
    const QRect sight = thumbGrid_->viewport()->rect();
    // The first row in sight comes from a point just inside the viewport's top-left corner. Rows
    // are then walked down until one starts below the view; rows already drawn are passed over.
    const QModelIndex top = thumbGrid_->indexAt(QPoint(sight.left() + 8, sight.top() + 2));
    int row = top.isValid() ? top.row() : 0;
    const double scale = kThumbWidth / pages_->head().pagePx().width();
    for (; row < thumbGrid_->count(); ++row) {
        QListWidgetItem* item = thumbGrid_->item(row);
        const QRect at = thumbGrid_->visualItemRect(item);
        if (at.top() > sight.bottom())
            break;
        if (!at.intersects(sight) ||
            std::find(drawnThumbs_.begin(), drawnThumbs_.end(), row) != drawnThumbs_.end())
            continue;
        QImage img;
        try {
            // The picture is made at twice the thumbnail scale and smoothed down to 96 pixels
            // wide, which reads better than painting at the small size directly.
            img = pages_->pageImage(row + 1, scale * 2)
                      .scaledToWidth(kThumbWidth, Qt::SmoothTransformation);
        } catch (const std::exception&) {
            continue;  // a page that cannot be laid out keeps its blank sheet
        }
        QPainter p(&img);
        p.setPen(Qt::black);
        p.drawRect(img.rect().adjusted(0, 0, -1, -1));
        QFont f(QStringLiteral("Liberation Sans"));
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        // The page number goes in the top-left corner of the picture.
        p.drawText(QRect(4, 2, 40, 14), Qt::AlignLeft | Qt::AlignTop, QString::number(row + 1));
        p.end();
        item->setIcon(QIcon(QPixmap::fromImage(img)));
        drawnThumbs_.push_back(row);
    }
    // Only the 64 most recently drawn pictures are kept. The oldest rows go back to the blank
    // sheet and are drawn again when they come back into sight.
    while (int(drawnThumbs_.size()) > kDrawn) {
        if (QListWidgetItem* old = thumbGrid_->item(drawnThumbs_.front()))
            old->setIcon(blankThumb_);
        drawnThumbs_.erase(drawnThumbs_.begin());
    }
}

// Any number is accepted and clamped: 0 shows page 1 and a number past the end shows the last
// page; with no pages, page_ is 1. The thumbnail is selected only for a number in range, with the
// list's signals blocked.
void TQRStandardPreview::showPage(int n) {
    const int count = pageCount();
    const int shown = count == 0 ? 1 : std::clamp(n, 1, count);
    page_ = shown;
    applyZoom();
    if (n >= 1 && n <= count) {
        const QSignalBlocker block(thumbGrid_);
        thumbGrid_->setCurrentRow(n - 1);
        if (auto* it = thumbGrid_->item(n - 1))
            thumbGrid_->scrollToItem(it);
    }
    updateStatus();
    // a screen reader tells where the reader stands: page N of M
    view_->setAccessibleDescription(
        count == 0 ? QString() : QStringLiteral("Sayfa %1 / %2").arg(page_).arg(count));
    // The signal is sent on every call, even when the page stays the same.
    emit pageChanged(page_);
}

// The usable area is the largest viewport less the page margins and 4 more pixels. In width mode,
// a viewport 1000 wide gives 976; less a scroll bar of, say, 17, divided by A4's 793.7, that is a
// zoom of 1.21. Fit takes the smaller of the width and height ratios so the whole page shows. Both
// modes keep the zoom at 0.05 or more for a tiny window.
double TQRStandardPreview::zoomFactor() const {
    const QSizeF px = pages_->head().pagePx();
    const QSize vp = scroll_->maximumViewportSize() -
                     QSize(2 * PageView::kMargin + 4, 2 * PageView::kMargin + 4);
    switch (zoomMode_) {
        case Zoom::Actual:
            return 1.0;
        case Zoom::Width: {
            // leave room for the vertical scroll bar that a page longer than the view needs
            const int bar = scroll_->verticalScrollBar()->sizeHint().width();
            return std::max(0.05, (vp.width() - bar) / px.width());
        }
        case Zoom::Fit:
            return std::max(0.05, std::min(vp.width() / px.width(), vp.height() / px.height()));
    }
    return 1.0;
}

void TQRStandardPreview::applyZoom() {
    view_->setPage(pages_.get(), page_, zoomFactor());
}

// The buttons are listed in the order of the zoom values, so int(z) picks the button to check.
void TQRStandardPreview::setZoom(Zoom z) {
    zoomMode_ = z;
    const QString names[] = {QStringLiteral("ZoomFit"), QStringLiteral("ZoomToWidth"),
                             QStringLiteral("Zoom100")};
    for (int i = 0; i < 3; ++i)
        if (auto* b = findChild<QToolButton*>(names[i]))
            b->setChecked(int(z) == i);
    applyZoom();
}

void TQRStandardPreview::updateStatus() {
    if (pageCount() > 0)
        panel2_->setText(QStringLiteral("Sayfa %1 / %2").arg(page_).arg(pageCount()));
    panel3_->setText(pages_->head().title.isEmpty() ? QStringLiteral(" ") : pages_->head().title);
}

void TQRStandardPreview::updateCaption() {
    setWindowTitle(captionFor(pages_->head().title));
    updateStatus();
}

void TQRStandardPreview::ZoomFitClick() {
    setZoom(Zoom::Fit);
}
void TQRStandardPreview::ZoomToWidthClick() {
    setZoom(Zoom::Width);
}
void TQRStandardPreview::Zoom100Click() {
    setZoom(Zoom::Actual);
}
void TQRStandardPreview::FirstPageClick() {
    showPage(1);
}
void TQRStandardPreview::PreviousPageClick() {
    showPage(page_ - 1);
}
void TQRStandardPreview::NextPageClick() {
    showPage(page_ + 1);
}
void TQRStandardPreview::LastPageClick() {
    showPage(pageCount());
}

// A number outside 1 to the page count goes to page 1, and so does text that is not a number,
// because it reads as 0.
void TQRStandardPreview::GotoPageButtonClick() {
    dialogs::TextRequest r;
    r.caption = QStringLiteral("Sayfa numarası seçin 1 - %1").arg(pageCount());
    r.prompt = QStringLiteral("Gidilecek Sayfa >>");
    r.value = QString::number(page_);
    if (!dialogs::service().askText(r))
        return;
    int n = readNumber(r.value);
    if (n < 1 || n > pageCount())
        n = 1;
    showPage(n);
}

// Every page is searched, each one read through the source. An exception is shown and stops the
// search, and the pages found so far stay in the list.
void TQRStandardPreview::FindButtonClick() {
    TSearchDlg dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const QString what = dlg.searchText();
    searchResultBox_->setEnabled(true);
    searchTextLabel_->setText(what);
    searchResultBox_->clear();
    for (int p = 1; p <= pageCount(); ++p) {
        bool found = false;
        try {
            found = pages_->pageContains(p, what, dlg.matchCase());
        } catch (const std::exception& e) {
            dialogs::showException(e);
            break;
        }
        if (found) {
            auto* it = new QListWidgetItem(QStringLiteral("Sayfa: %1").arg(p));
            it->setData(Qt::UserRole, p);
            searchResultBox_->addItem(it);
        }
    }
    if (searchResultBox_->count() == 0) {
        searchResultBox_->addItem(QStringLiteral("Aranan metin yok"));
        searchResultBox_->setEnabled(false);
    }
    tabs_->setCurrentWidget(searchTab_);
}

void TQRStandardPreview::renewPrinter() {
    // A printer whose job failed can stay "active" and then refuses every setting: the window
    // goes on with a fresh one that keeps what the user chose.
    auto fresh = std::make_unique<QPrinter>();
    if (printer_) {
        const QPrinter& old = *printer_;
        // The printer name is carried over only for a native printer, and the file name only for
        // PDF output, so each printer keeps the kind of target it had.
        if (old.outputFormat() == QPrinter::NativeFormat && !old.printerName().isEmpty())
            fresh->setPrinterName(old.printerName());
        if (old.outputFormat() == QPrinter::PdfFormat && !old.outputFileName().isEmpty())
            fresh->setOutputFileName(old.outputFileName());
        fresh->setPageLayout(old.pageLayout());
        fresh->setCopyCount(old.copyCount());
        fresh->setCollateCopies(old.collateCopies());
        fresh->setColorMode(old.colorMode());
        fresh->setDuplex(old.duplex());
        fresh->setPageOrder(old.pageOrder());
        fresh->setPrintRange(old.printRange());
        fresh->setFromTo(old.fromPage(), old.toPage());
    }
    // With full page on, coordinates start at the paper's corner, where the report's page pixels
    // start.
    fresh->setFullPage(true);
    printer_ = std::move(fresh);
}

// A loaded report's title is its file path, so only the base name is used: "/home/a/aylık.QRP"
// gives "aylık". Path and drive separators and control characters become '-', so "Ocak/Şubat"
// gives "Ocak-Şubat", and an empty result becomes "Rapor".
QString TQRStandardPreview::printDocumentName() const {
    QString name = loaded_ ? QFileInfo(pages_->head().title).completeBaseName() : pages_->head().title;
    for (QChar& c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') ||
            c.category() == QChar::Other_Control)
            c = QLatin1Char('-');
    name = name.trimmed();
    return name.isEmpty() ? QStringLiteral("Rapor") : name;
}

// A paper wider than it is high is given as its portrait size with landscape orientation: 297 x
// 210 mm becomes a 210 x 297 page laid landscape. ExactMatch keeps the size as given rather than
// matching it to a nearby standard size, and the margins are zero.
void TQRStandardPreview::applyReportPage() {
    const QSizeF mm = pages_->head().paperMm;
    const bool landscape = mm.width() > mm.height();
    const QPageSize size(landscape ? mm.transposed() : mm, QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    printer_->setPageLayout(QPageLayout(size,
                                        landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                        QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

void TQRStandardPreview::PrintClick() {
    if (pageCount() == 0)
        return;
    try {
        QPrinter& pr = *printer_;
        const bool toFile = pr.outputFormat() == QPrinter::PdfFormat;
        // Without any printer installed Qt falls back to a PDF printer without a file.
        if (toFile ? pr.outputFileName().isEmpty() : !pr.isValid())
            throw Error(QStringLiteral(
                "Yazıcı bulunamadı: bu bilgisayarda kullanılabilen bir yazıcı yok.\n"
                "Bir yazıcı kurun ya da \"Yazıcı Ayarı\" ile bir PDF dosyasına yazdırmayı seçin."));
        if (!printerSetUp_)
            applyReportPage();  // once the printer was set up, the user's paper stays
        pr.setFullPage(true);
        pr.setDocName(printDocumentName());
        int from = 1, to = pageCount();
        // A page range is used only when the user chose it in the print setup; otherwise the whole
        // report prints. The range is cut to the report, and a to-page of 0 means the last page.
        if (printerSetUp_ && pr.printRange() == QPrinter::PageRange) {
            from = std::max(1, pr.fromPage());
            to = std::min(pageCount(), pr.toPage() > 0 ? pr.toPage() : pageCount());
        }
        if (from > to)
            return;
        const QString where = toFile ? QStringLiteral("\"%1\" dosyasına").arg(pr.outputFileName())
                                     : QStringLiteral("\"%1\" yazıcısına").arg(pr.printerName());
        QPainter p;
        if (!p.begin(&pr)) {
            renewPrinter();
            throw Error(QStringLiteral("Yazdırma başlatılamadı: %1 yazılamıyor.").arg(where));
        }
        // Maps report pixels to printer pixels; at 600 dpi that is 6.25 device pixels per report
        // pixel.
        const double sx = pr.logicalDpiX() / kPixelsPerInch;
        const double sy = pr.logicalDpiY() / kPixelsPerInch;
        bool ok = true;
        // The loop stops at the first page the printer refuses to start.
        for (int i = from; i <= to && ok; ++i) {
            if (i > from)
                ok = pr.newPage();
            p.resetTransform();
            p.scale(sx, sy);
            pages_->paintPage(p, i);
        }
        // The job counts as failed when end() fails, a page could not start, or the printer
        // reports an error or an abort. A printer still Active after end() is treated as failed
        // too, and in both cases the printer is replaced.
        ok = p.end() && ok && pr.printerState() != QPrinter::Error &&
             pr.printerState() != QPrinter::Aborted;
        if (!ok || pr.printerState() == QPrinter::Active) {
            renewPrinter();
            throw Error(
                QStringLiteral("Yazdırma tamamlanamadı: %1 yazarken bir hata oldu.").arg(where));
        }
    } catch (const std::exception& e) {
        // Errors are shown to the user here and not passed on to the caller.
        dialogs::showException(e);
    }
}

void TQRStandardPreview::PrintSetupClick() {
    // A printer stuck in an active job is replaced before the dialog edits it.
    if (printer_->printerState() == QPrinter::Active)
        renewPrinter();
    if (!printerSetUp_)
        applyReportPage();  // the dialog starts from the report's paper and orientation
    printer_->setDocName(printDocumentName());
    QPrintDialog dlg(printer_.get(), this);
    dlg.setWindowTitle(QStringLiteral("Yazıcı Ayarı"));
    // The dialog's page range runs from 1 to the page count, and is at least 1 for an empty
    // report.
    dlg.setMinMax(1, std::max(1, pageCount()));
    // The dialog only keeps the settings for the next "Yazdır": its button says so.
    if (auto* box = dlg.findChild<QDialogButtonBox*>())
        if (QPushButton* ok = box->button(QDialogButtonBox::Ok))
            ok->setText(QStringLiteral("Ayarları Sakla"));
    // Print to file: propose a file that can be written, in the folder the save dialog used
    // last (else the home folder), named after the report.
    if (printer_->outputFileName().isEmpty()) {
        // The file name field is found by its object name inside Qt's dialog; when it is not
        // there, no name is proposed.
        if (auto* file = dlg.findChild<QLineEdit*>(QStringLiteral("filename"))) {
            QString folder = kaydet_.folder;
            if (folder.isEmpty() || !QFileInfo(folder).isDir() || !QFileInfo(folder).isWritable())
                folder = QDir::homePath();
            file->setText(QDir(folder).filePath(printDocumentName() + QStringLiteral(".pdf")));
        }
    }
    // Only an accepted dialog marks the printer as set up. From then on PrintClick keeps the
    // user's paper and honours the page range.
    if (dlg.exec() == QDialog::Accepted)
        printerSetUp_ = true;
}

// After saving "/tmp/ay.XLS", for example, the HTML button offers "ay.HTM" in /tmp. A name typed
// without an extension gets the chosen filter's extension, so "rapor" with the XLS filter becomes
// "rapor.XLS". The chosen folder, file name and base name are kept for the next dialog.
dialogs::ChosenFile TQRStandardPreview::chooseFile() {
    // The dialog offers the folder and base name chosen last with this button's own extension:
    // an export never offers the file another format was written to.
    const QList<dialogs::FilterEntry> entries = dialogs::filterEntries(kaydet_.filter);
    // The filter index is clamped to the entries; with no entries, the default extension is used.
    const int index = std::clamp(kaydet_.filterIndex, 0, std::max(0, int(entries.size()) - 1));
    QString ext = entries.isEmpty() ? QString() : entries[index].extension();
    if (ext.isEmpty())
        ext = kaydet_.defaultExtension;
    if (!kaydetBase_.isEmpty())
        kaydet_.fileName = ext.isEmpty() ? kaydetBase_ : kaydetBase_ + QLatin1Char('.') + ext;
    dialogs::ChosenFile chosen = dialogs::service().chooseSaveFile(kaydet_);
    if (chosen.cancelled())
        return {};
    if (QFileInfo(chosen.path).suffix().isEmpty()) {
        const int i = std::clamp(chosen.filterIndex, 0, std::max(0, int(entries.size()) - 1));
        QString own = entries.isEmpty() ? QString() : entries[i].extension();
        if (own.isEmpty())
            own = kaydet_.defaultExtension;
        if (!own.isEmpty())
            chosen.path += QLatin1Char('.') + own;
    }
    const QFileInfo fi(chosen.path);
    kaydet_.fileName = fi.fileName();
    kaydet_.folder = fi.absolutePath();
    // A name without a suffix is its own base name.
    kaydetBase_ = fi.suffix().isEmpty() ? fi.fileName() : fi.completeBaseName();
    return chosen;
}

// Each format button sets the dialog's title, its single filter and its extension, then exports
// the whole source. Errors are shown in a message.
void TQRStandardPreview::exportWith(const QString& title, const QString& filter, const QString& ext,
                                    Format f) {
    kaydet_.title = title;
    kaydet_.filter = filter;
    kaydet_.defaultExtension = ext;
    kaydet_.filterIndex = 0;
    const dialogs::ChosenFile chosen = chooseFile();
    if (chosen.cancelled())
        return;
    try {
        exportTo(f, *pages_, chosen.path);
    } catch (const std::exception& e) {
        dialogs::showException(e);
    }
}

void TQRStandardPreview::ToolButton10Click() {
    exportWith(QStringLiteral("Raporu internet sayfası olarak kaydet"),
               QStringLiteral("İnternet Sayfası (*.HTM)|*.HTM"), QStringLiteral("HTM"),
               Format::Html);
}

void TQRStandardPreview::ToolButton4Click() {
    exportWith(QStringLiteral("Raporu Excel sayfası olarak kaydet"),
               QStringLiteral("Excel Dosyası (*.XLS)|*.XLS"), QStringLiteral("XLS"), Format::Xls);
}

void TQRStandardPreview::ToolButton5Click() {
    exportWith(QStringLiteral("Raporu Word sayfası olarak kaydet"),
               QStringLiteral("Word Dosyası (*.DOC)|*.DOC"), QStringLiteral("DOC"), Format::Rtf);
}

void TQRStandardPreview::ToolButton6Click() {
    exportWith(QStringLiteral("Raporu başka programların kullanableceği şekilde kaydet"),
               QStringLiteral("Virgülle Ayrılmış Dosya (*.CSV)|*.CSV"), QStringLiteral("CSV"),
               Format::Csv);
}

void TQRStandardPreview::ToolButton3Click() {
    exportWith(QStringLiteral("Raporu Adobe Acrobat Reader için kaydet"),
               QStringLiteral("Adobe Acrobat Reader Dosyası (*.PDF)|*.PDF"), QStringLiteral("PDF"),
               Format::Pdf);
}

// The filters list every format in formats() order, with the report file first, so the chosen
// filter index picks the format. Index 2 with the name "x.txt" still writes XLS.
void TQRStandardPreview::SaveClick() {
    QStringList filters;
    for (const FormatInfo& i : formats()) filters << i.filter();
    kaydet_.title = QStringLiteral("Raporu Kaydet");
    kaydet_.filter = filters.join(QLatin1Char('|'));
    kaydet_.defaultExtension = QStringLiteral("QRP");
    kaydet_.filterIndex = 0;
    const dialogs::ChosenFile chosen = chooseFile();
    if (chosen.cancelled())
        return;
    // the chosen entry decides the format, whatever extension was typed
    const int i = std::clamp(chosen.filterIndex, 0, int(formats().size()) - 1);
    try {
        exportTo(formats()[i].format, *pages_, chosen.path);
    } catch (const std::exception& e) {
        dialogs::showException(e);
    }
}

// The loaded report's title is set to the file's absolute path. That path becomes the caption, and
// printDocumentName takes its base name because loaded_ is set.
void TQRStandardPreview::LoadClick() {
    dialogs::FileRequest r;
    r.title = QStringLiteral("Raporu Yükle");
    r.filter = QStringLiteral("Rapor Dosyası") + QStringLiteral(" (*.") + QStringLiteral("QRP") +
               QStringLiteral(")|*.") + QStringLiteral("QRP");
    r.defaultExtension = QStringLiteral("QRP");
    const QString path = dialogs::service().openFile(r);
    if (path.isEmpty())
        return;
    if (!QFileInfo(path).isFile()) {
        dialogs::Message m;
        m.text = QStringLiteral("File does not exist");
        m.icon = dialogs::Icon::Warning;
        dialogs::service().message(m);
        return;
    }
    try {
        PreparedReport loaded = loadNative(path);
        loaded.title = QFileInfo(path).absoluteFilePath();
        const bool thumbs = tabs_->isTabVisible(tabs_->indexOf(thumbTab_));
        const bool search = tabs_->isTabVisible(tabs_->indexOf(searchTab_));
        // The panes visible now stay visible, and when neither is visible both are shown: with
        // both false, thumbs || !search and search || !thumbs are both true.
        setPrepared(std::move(loaded), thumbs || !search, search || !thumbs);
        loaded_ = true;
    } catch (const std::exception& e) {
        dialogs::showException(e);
    }
}

// Works in order: checks the mail settings and opens them for editing if they cannot send, asks
// for an address until the answer is empty or accepted, writes the report as HTML to the scratch
// file, then hands the address, file and title to the signal and to onEmail.
void TQRStandardPreview::ToolButton7Click() {
    // settings that cannot send open their window before the recipient is asked
    auto problem = [] {
        const mail::SettingsRead read = mail::readSettings(mail::settingsPath());
        return read.refusal.isEmpty() ? mail::settingsProblem(read.settings) : read.refusal;
    };
    // When the settings window is closed without saving, nothing is sent. After saving, the
    // settings are read again, and a problem that remains is shown and ends the send.
    QString why = problem();
    if (!why.isEmpty()) {
        if (!TEPostaAyar::edit(this, why))
            return;
        why = problem();
        if (!why.isEmpty()) {
            dialogs::service().message(
                {mail::refusalCaption(), why, dialogs::Icon::Warning, dialogs::Ok, dialogs::Ok});
            return;
        }
    }
    dialogs::TextRequest r;
    r.caption = QStringLiteral("Posta gönderilecek adres");
    r.prompt = QStringLiteral("e-Posta adresini yazınız");
    r.value = lastEmail_;
    for (;;) {
        if (!dialogs::service().askText(r))
            return;
        // The answer is kept even when it is refused, so the next prompt offers it for correction.
        lastEmail_ = r.value;
        // an empty answer is the sender's to refuse; anything else must be one plain address
        const QString refusal =
            r.value.trimmed().isEmpty() ? QString() : mail::recipientProblem(r.value.trimmed());
        if (refusal.isEmpty())
            break;
        dialogs::service().message({QStringLiteral("e-mail adresi geçersiz"), refusal,
                                    dialogs::Icon::Warning, dialogs::Ok, dialogs::Ok});
    }
    const QString html = scratchHtmlPath();
    try {
        // The cache folder is made first; exportHtml then writes the file itself and may throw as
        // well.
        if (!QDir().mkpath(QFileInfo(html).absolutePath()))
            throw Error(
                QStringLiteral("\"%1\" klasörü yapılamadı.").arg(QFileInfo(html).absolutePath()));
        exportHtml(*pages_, html);
    } catch (const std::exception& e) {
        dialogs::showException(e);
        return;
    }
    emit emailRequested(lastEmail_, html, pages_->head().title);
    if (onEmail)
        onEmail(lastEmail_, html, pages_->head().title);
}

void TQRStandardPreview::ExitButtonClick() {
    close();
}

// Ctrl+PageUp and Ctrl+PageDown jump to the first and last page, and plain PageUp and PageDown
// step one page. The keypad modifier is ignored, so keypad keys act the same. Returns true for the
// keys it handled.
bool TQRStandardPreview::handleKey(QKeyEvent* e) {
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    switch (e->key()) {
        case Qt::Key_Escape:
            close();
            return true;
        case Qt::Key_PageUp:
            if (mods == Qt::ControlModifier)
                FirstPageClick();
            else
                PreviousPageClick();
            return true;
        case Qt::Key_PageDown:
            if (mods == Qt::ControlModifier)
                LastPageClick();
            else
                NextPageClick();
            return true;
        case Qt::Key_Home:
            FirstPageClick();
            return true;
        case Qt::Key_End:
            LastPageClick();
            return true;
        default:
            return false;
    }
}

// Only widgets of this window are taken, so a dialog opened from the window gets its keys
// unchanged.
bool TQRStandardPreview::eventFilter(QObject* o, QEvent* e) {
    // the window sees the paging keys before its controls
    if (e->type() == QEvent::KeyPress && o->isWidgetType() &&
        static_cast<QWidget*>(o)->window() == this) {
        if (handleKey(static_cast<QKeyEvent*>(e)))
            return true;
    }
    return QDialog::eventFilter(o, e);
}

void TQRStandardPreview::keyPressEvent(QKeyEvent* e) {
    if (!handleKey(e))
        QDialog::keyPressEvent(e);
}

// Only on the first show is the window maximized and set to page width; later shows keep the
// user's size and zoom.
void TQRStandardPreview::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (firstShow_) {
        firstShow_ = false;
        setWindowState(windowState() | Qt::WindowMaximized);
        setZoom(Zoom::Width);
    }
}

void TQRStandardPreview::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // Every resize computes the zoom again, since the width and fit modes depend on the viewport.
    applyZoom();
}

// Runs a report in a modal preview and returns the dialog's result. beforePrint runs once, before
// the window opens, and if it throws no window opens. It is then taken off the report while the
// window builds and shows the report, and put back afterwards, also when prepare or exec throws.
// afterPreview runs only after a normal close.
int TQRStandardPreview::preview(Report& r, QWidget* parent) {
    // The report's own set-up runs before the window opens: a layout that cannot be placed
    // opens no preview.
    if (r.beforePrint)
        r.beforePrint(r);
    auto setUp = std::move(r.beforePrint);
    r.beforePrint = nullptr;
    int result = QDialog::Rejected;
    try {
        TQRStandardPreview w(parent);
        w.setWindowModality(Qt::ApplicationModal);
        // The window is shown before prepare, so the pages appear as they are laid out.
        w.show();
        w.prepare(r);
        result = w.exec();
    } catch (...) {
        r.beforePrint = std::move(setUp);
        throw;
    }
    r.beforePrint = std::move(setUp);
    if (r.afterPreview)
        r.afterPreview(r);
    return result;
}

}  // namespace report
