#pragma once

#include "dialogs/service.h"
#include "report/export.h"
#include "report/prepared.h"

#include <QDialog>
#include <QIcon>
#include <QPrinter>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QListWidget;
class QProgressBar;
class QScrollArea;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QToolButton;
class QGroupBox;

namespace report {

class Report;
class PageView;

/// The preview and export window of every printout: pages, zoom, paging, go-to-page, text
/// search, printing, printer set-up, saving and loading the report file, the five exports and
/// the hand-off to the e-mail sender. Made anew for each preview.
class TQRStandardPreview : public QDialog {
    Q_OBJECT
public:
    enum class Zoom { Fit, Width, Actual };

    explicit TQRStandardPreview(QWidget* parent = nullptr);
    ~TQRStandardPreview() override;

    /// Lays the report out with the window's progress display and shows its pages. The window
    /// keeps no laid-out page but those on screen: it notes where each page starts in one pass
    /// (showing the first page as soon as it is laid out, and the page count as it grows) and
    /// lays a page out again when it is shown, printed or exported. The report and its data
    /// set must stay while the window is open.
    void prepare(Report& r);
    /// Shows pages that were prepared already.
    void setPrepared(PreparedReport pages, bool thumbnails = true, bool textSearch = true);
    /// The pages the window shows, read one at a time.
    const PageSource& pages() const { return *pages_; }
    /// Every page gathered at once (laid out anew where the window keeps them not): for
    /// a look at a small report.
    PreparedReport prepared() const;

    int currentPage() const { return page_; }
    /// The pages ready to read: 0 while the report is being laid out (the status bar shows the
    /// count as it grows meanwhile).
    int pageCount() const { return complete_ ? pages_->pageCount() : 0; }
    /// Shows page n, kept within the report; the thumbnail of n is selected when n is a page.
    void showPage(int n);
    Zoom zoomMode() const { return zoomMode_; }
    /// Page pixels shown per report pixel.
    double zoomFactor() const;
    QString reportTitle() const { return pages_->head().title; }
    bool loadedFromFile() const { return loaded_; }
    QString lastEmailAddress() const { return lastEmail_; }
    /// The shared save dialog as the last button set it up.
    const dialogs::FileRequest& saveDialog() const { return kaydet_; }
    /// The printer of this window. A print that failed replaces it with a fresh one that keeps
    /// the chosen settings, so ask for it anew rather than keeping the reference.
    QPrinter& printer() { return *printer_; }
    /// True once "Yazıcı Ayarı" was confirmed: printing then keeps the paper, orientation and
    /// pages chosen there.
    bool printerSetUp() const { return printerSetUp_; }
    /// The name the printer and the print-to-file proposal get for this report: the report
    /// title, or the base name of a loaded report file, without characters a file name cannot
    /// hold.
    QString printDocumentName() const;

    /// Called by the e-mail button after the report was written to the scratch file.
    std::function<void(const QString& address, const QString& htmlPath, const QString& title)>
        onEmail;

    /// The scratch HTML file of the e-mail send: $XDG_CACHE_HOME/tizgen/Dosya.HTM.
    static QString scratchHtmlPath();
    /// The go-to-page answer read as a whole number: digits after optional blanks and sign,
    /// up to the first character that cannot continue the number; 0 without leading digits.
    static int readNumber(const QString& text);

    /// Prepares a report and shows it modally in a new window, destroyed on close: the
    /// report's beforePrint runs before the window opens (what it throws opens no window and
    /// reaches the caller), its afterPreview after the window closed.
    static int preview(Report& r, QWidget* parent = nullptr);

signals:
    void emailRequested(const QString& address, const QString& htmlPath, const QString& title);
    void pageChanged(int page);

public slots:
    void ZoomFitClick();
    void ZoomToWidthClick();
    void Zoom100Click();
    void FirstPageClick();
    void PreviousPageClick();
    void NextPageClick();
    void LastPageClick();
    void GotoPageButtonClick();
    void FindButtonClick();
    void PrintClick();
    void ToolButton7Click();   ///< e-mail
    void ToolButton10Click();  ///< HTML
    void ToolButton4Click();   ///< XLS
    void ToolButton5Click();   ///< DOC (rich text)
    void ToolButton6Click();   ///< CSV
    void ToolButton3Click();   ///< PDF
    void SaveClick();
    void LoadClick();
    void PrintSetupClick();
    void ExitButtonClick();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QToolButton* addButton(const QString& name, const QString& hint, const QString& glyph,
                           void (TQRStandardPreview::*slot)());
    QAction* addSpacer();
    bool handleKey(QKeyEvent* e);
    void setZoom(Zoom z);
    void applyZoom();
    void updateStatus();
    void updateCaption();
    /// The window caption for a report title: the title, or "Baskı Önizleme" when it has none.
    static QString captionFor(const QString& title);
    void rebuildThumbnails();
    /// Draws the pictures of the page thumbnails in sight; a bounded number are kept.
    void drawVisibleThumbnails();
    void setSource(std::unique_ptr<PageSource> pages, bool thumbnails, bool textSearch);
    void progress(int p);
    void exportWith(const QString& title, const QString& filter, const QString& ext, Format f);
    dialogs::ChosenFile chooseFile();
    void applyReportPage();
    void renewPrinter();
    void installFilters();

    std::unique_ptr<PageSource> pages_ = std::make_unique<PreparedReport>();  ///< never null
    std::vector<int> drawnThumbs_;        ///< rows whose picture is drawn, oldest first
    QIcon blankThumb_;
    int page_ = 1;
    Zoom zoomMode_ = Zoom::Width;
    bool loaded_ = false;
    bool complete_ = false;
    bool firstShow_ = true;
    int shownProgress_ = 0;
    QString lastEmail_;
    dialogs::FileRequest kaydet_;
    QString kaydetBase_;  ///< the base name last chosen in the save dialog, without extension
    std::unique_ptr<QPrinter> printer_;
    bool printerSetUp_ = false;

    QToolBar* toolBar_;
    QAction* findAction_ = nullptr;
    QAction* findSpacer_ = nullptr;
    QTabWidget* tabs_;
    QWidget* thumbTab_;
    QWidget* searchTab_;
    QListWidget* thumbGrid_;
    QGroupBox* searchFrame_;
    QLabel* searchTextLabel_;
    QListWidget* searchResultBox_;
    QSplitter* splitter_;
    QScrollArea* scroll_;
    PageView* view_;
    QStatusBar* statusBar_;
    QLabel* panel1_;
    QLabel* panel2_;
    QLabel* panel3_;
    QProgressBar* progressRule_;
};

}  // namespace report
