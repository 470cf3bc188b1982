/*
 * Drives the report preview window through its tool buttons, keys, thumbnails, search box and its
 * save, export, load, e-mail and print paths, and checks what each one shows, asks and writes.
 * Before each test, init points the XDG cache and config folders into a fresh temporary directory,
 * creates the scripted dialogs and opens a preview of a three-page report; cleanup destroys them
 * in the reverse order. The scripted dialogs answer file, text and filter questions from queues
 * and record every request and message, and a question whose queue is empty counts as cancelled.
 * Real modal dialogs are answered by a zero-delay timer that finds the active modal widget,
 * because the click that opens such a dialog does not return until the dialog closes. A
 * nonexistent CUPS socket leaves the machine without printers, so printing is checked through PDF
 * files read back with pdfinfo and pdftotext.
 */
#include "dialogs/qt/qtdialogs.h"
#include "report/export.h"
#include "report/preview.h"
#include "report/report.h"
#include "report/searchdlg.h"
#include "tests/report/fixture.h"
#include "tests/support/scripted.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <memory>

using report::TQRStandardPreview;

namespace {

// Finds a tool button by object name anywhere below w. A missing name aborts the whole run with
// qFatal instead of returning null, so callers can call click() on the result directly.
QToolButton* button(QWidget* w, const char* name) {
    auto* b = w->findChild<QToolButton*>(QLatin1String(name));
    if (!b)
        qFatal("no button %s", name);
    return b;
}

// Collects the item texts in row order, so a whole result list can be checked with a single
// QCOMPARE.
QStringList listTexts(QListWidget* l) {
    QStringList out;
    for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
    return out;
}

/// Answers the next search dialog from inside its modal loop.
void answerSearch(const QString& text, bool matchCase, bool search = true) {
    // A zero-delay timer first fires once an event loop runs, which here is the modal loop opened
    // by the next Find click. The lambda captures by value because it runs after answerSearch has
    // returned.
    QTimer::singleShot(0, [=] {
        // At that moment the search dialog is the active modal widget; for any other widget
        // qobject_cast gives null and the QVERIFY fails.
        auto* dlg = qobject_cast<report::TSearchDlg*>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        dlg->edit()->setText(text);
        dlg->matchCaseBox()->setChecked(matchCase);
        (search ? dlg->searchButton() : dlg->cancelButton())->click();
    });
}

}  // namespace

// QtTest runs each private slot as a test, calling init before it and cleanup after it; a slot
// ending in _data supplies the rows for the slot of the same name.
class TestPreview : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void layoutTextsAndStartState();
    void pagingKeys_data();
    void pagingKeys();
    void pagingButtonsAndThumbnails();
    void gotoPage_data();
    void gotoPage();
    void searchWithAndWithoutHits();
    void searchCancelled();
    void exportButtons_data();
    void exportButtons();
    void saveReportOffersNativeFirst();
    void saveReportChosenEntryDecides_data();
    void saveReportChosenEntryDecides();
    void saveReportThroughRealFileDialog();
    void exportOffersItsOwnExtension();
    void loadReport();
    void exportErrorIsShownAndLeavesNoFile();
    void emailAddressRememberedPerWindow();
    void emailAddressBoxTakesOnePlainAddress();
    void progressDuringPreparation();
    void captionWhileBuilding_data();
    void captionWhileBuilding();
    void printsStoredPages();
    void printWithoutPrinter();
    void printSetupKeepsWhatTheUserChose();
    void findButtonFollowsTheReport();
    void emptyTitleAndEsc();
    void previewRunsSetUpFirstAndAfterPreviewLast();
    void largeReportReadsPagesOnDemand();

private:
    // Builds the fixture report over the given number of generated people and returns its prepared
    // pages. With 100 records the layout gives three pages, a count that many tests rely on.
    report::PreparedReport pages(int records) {
        auto ds = fixture::people(records);
        report::Report r;
        fixture::buildReport(r, ds.get());
        return r.prepare();
    }
    // Every file a test writes goes into its own temporary directory. Checks with
    // entryList(QDir::Files) ignore the cache and config subfolders that init also points into it.
    QString path(const QString& name) const { return dir_->filePath(name); }
    // pdftotext with "-" as output writes to standard output; -layout keeps the page layout, and
    // each page ends with a form feed, which the large-report test counts. The long wait covers
    // PDFs with hundreds of pages.
    QString pdfText(const QString& pdf) {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    /// Settings that can send (to a port where nobody listens), so the mail button asks.
    void mailSettings() {
        const QString file = path(QStringLiteral("config/tizgen/eposta.ini"));
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("EMail=ofis@ornek.com\nPass=p\nSMTP=127.0.0.1\nPort=1\nSecurity=none\n");
        f.close();
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    }

    // Created in init in this order and released by cleanup window first and temporary directory
    // last.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<testsupport::ScriptedDialogs> dialogs_;
    std::unique_ptr<TQRStandardPreview> w_;
};

// Runs once before every test, so each printing test starts on a system with no printers;
// printWithoutPrinter asserts that the printer list is empty.
void TestPreview::initTestCase() {
    // a machine without any printer: the print system's socket does not exist
    qputenv("CUPS_SERVER", "/nonexistent/tizgen-test/cups.sock");
}

// The XDG variables must be set before the window exists, so that the scratch HTML path and the
// mail settings resolve inside this test's directory (emailAddressRememberedPerWindow expects
// cache/tizgen/Dosya.HTM).
void TestPreview::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CACHE_HOME", dir_->filePath(QStringLiteral("cache")).toUtf8());
    qputenv("XDG_CONFIG_HOME", dir_->filePath(QStringLiteral("config")).toUtf8());
    dialogs_ = std::make_unique<testsupport::ScriptedDialogs>();
    w_ = std::make_unique<TQRStandardPreview>();
    w_->setPrepared(pages(100));  // 36, 36 and 28 records
    w_->show();
    // Waiting for exposure lets the maximised geometry, the zoom and keyboard focus settle before
    // a test clicks or types.
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
}

// Destroys the window before the dialog service and the directory, the reverse of init.
void TestPreview::cleanup() {
    w_.reset();
    dialogs_.reset();
    dir_.reset();
}

void TestPreview::layoutTextsAndStartState() {
    // the tool bar in its order with its hints; blank disabled buttons between the groups
    QStringList order, hints;
    // Only enabled buttons with an object name are kept, so the blank disabled separators drop out
    // and order lists just the working buttons.
    for (QAction* a : w_->findChild<QToolBar*>()->actions()) {
        auto* b = qobject_cast<QToolButton*>(w_->findChild<QToolBar*>()->widgetForAction(a));
        if (b && b->isEnabled() && !b->objectName().isEmpty()) {
            order << b->objectName();
            hints << b->toolTip();
        }
    }
    QCOMPARE(order, QStringList({"ZoomFit",      "ZoomToWidth", "Zoom100",     "FirstPage",
                                 "PreviousPage", "ToolButton2", "LastPage",    "GotoPageButton",
                                 "FindButton",   "Print",       "ToolButton7", "ToolButton10",
                                 "ToolButton4",  "ToolButton5", "ToolButton6", "ToolButton3",
                                 "SaveReport",   "LoadReport",  "PrintSetup",  "ExitButton"}));
    // The first nine hints belong to the zoom, paging, go-to and find buttons; the rest belong to
    // the output and file buttons in tool bar order.
    QCOMPARE(hints.mid(0, 9),
             QStringList({"Tam Sayfa", "Enine Sığdır", "Gerçek boyut", "İlk Sayfa", "Önceki Sayfa",
                          "Sonraki Sayfa", "Son Sayfa", "Sayfa numarasına git", "Metin Arama"}));
    QCOMPARE(hints.mid(9),
             QStringList({"Yazdır", "e-mail gönder",
                          "Bu basımı HTML formatında internet için dosyaya kaydet",
                          "Bu basımı XLS formatında Excel için dosyaya kaydet",
                          "Bu basımı DOC formatında Word için dosyaya kaydet",
                          "Bu basımı CSV formatında diğer yazılımlar için dosyaya kaydet",
                          "Bu basımı PDF formatında Adobe için dosyaya kaydet", "Raporu Kaydet",
                          "Rapor Yükle", "Yazıcı Ayarı", "Önizlemeyi kapatır"}));
    QToolButton* exit = button(w_.get(), "ExitButton");
    QCOMPARE(exit->text(), QStringLiteral("Kapat"));
    QVERIFY(exit->font().bold());
    // Every listed button except the bold Kapat button uses 22 x 22 icons.
    for (QToolButton* b : w_->findChildren<QToolButton*>())
        if (order.contains(b->objectName()) && b != exit)
            QCOMPARE(b->iconSize(), QSize(22, 22));

    // opened maximised at the page width, with exactly that zoom button pressed
    QVERIFY(w_->windowState() & Qt::WindowMaximized);
    QCOMPARE(w_->zoomMode(), TQRStandardPreview::Zoom::Width);
    QVERIFY(button(w_.get(), "ZoomToWidth")->isChecked());
    QVERIFY(!button(w_.get(), "ZoomFit")->isChecked());
    // Pressing ZoomFit takes the checked state from ZoomToWidth; the whole page fitted into the
    // maximised window needs a zoom factor below 1.
    button(w_.get(), "ZoomFit")->click();
    QVERIFY(button(w_.get(), "ZoomFit")->isChecked());
    QVERIFY(!button(w_.get(), "ZoomToWidth")->isChecked());
    QVERIFY(w_->zoomFactor() < 1);
    button(w_.get(), "Zoom100")->click();
    QCOMPARE(w_->zoomFactor(), 1.0);
    // After Zoom100 exactly one of the three zoom buttons is checked: the sum of the three flags
    // is 1.
    QCOMPARE(int(button(w_.get(), "ZoomFit")->isChecked()) +
                 int(button(w_.get(), "ZoomToWidth")->isChecked()) +
                 int(button(w_.get(), "Zoom100")->isChecked()),
             1);

    QCOMPARE(w_->windowTitle(), QStringLiteral("Deneme Raporu"));
    auto* tabs = w_->findChild<QTabWidget*>(QStringLiteral("Tabs"));
    QCOMPARE(tabs->tabText(0), QStringLiteral("Sayfalar"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Arama Sonuçları"));
    QCOMPARE(w_->findChild<QGroupBox*>()->title(), QStringLiteral("Aranan Metin"));
    QVERIFY(!w_->findChild<QListWidget*>(QStringLiteral("SearchResultBox"))->isEnabled());
    // One thumbnail per page, three for the 100-record report.
    QCOMPARE(w_->findChild<QListWidget*>(QStringLiteral("ThumbGrid"))->count(), 3);
    QCOMPARE(w_->findChild<QLabel*>(QStringLiteral("Panel2"))->text(),
             QStringLiteral("Sayfa 1 / 3"));
    QCOMPARE(w_->findChild<QLabel*>(QStringLiteral("Panel3"))->text(),
             QStringLiteral("Deneme Raporu"));
    // The first two status panels have fixed widths of 40 and 120 pixels.
    QCOMPARE(w_->findChild<QLabel*>(QStringLiteral("Panel1"))->width(), 40);
    QCOMPARE(w_->findChild<QLabel*>(QStringLiteral("Panel2"))->width(), 120);
    QVERIFY(w_->findChild<QStatusBar*>(QStringLiteral("StatusBar")));
}

// Each row gives the start page, the key, its modifiers and the page expected afterwards. Plain
// steps stop at the ends (Page Down on page 3 stays on 3), Ctrl jumps to the first or last page,
// and Shift changes nothing about a step.
void TestPreview::pagingKeys_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("expected");
    QTest::newRow("Page Down") << 1 << int(Qt::Key_PageDown) << 0 << 2;
    QTest::newRow("Page Down on the last page") << 3 << int(Qt::Key_PageDown) << 0 << 3;
    QTest::newRow("Page Up") << 3 << int(Qt::Key_PageUp) << 0 << 2;
    QTest::newRow("Page Up on page 1") << 1 << int(Qt::Key_PageUp) << 0 << 1;
    QTest::newRow("Ctrl+Page Down") << 1 << int(Qt::Key_PageDown) << int(Qt::ControlModifier) << 3;
    QTest::newRow("Ctrl+Page Up") << 3 << int(Qt::Key_PageUp) << int(Qt::ControlModifier) << 1;
    QTest::newRow("Shift+Page Down is a plain step")
        << 1 << int(Qt::Key_PageDown) << int(Qt::ShiftModifier) << 2;
    QTest::newRow("Home") << 3 << int(Qt::Key_Home) << 0 << 1;
    QTest::newRow("End") << 1 << int(Qt::Key_End) << 0 << 3;
}

void TestPreview::pagingKeys() {
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, expected);
    auto* thumbs = w_->findChild<QListWidget*>(QStringLiteral("ThumbGrid"));
    // the window sees the key first, also when a list has the focus
    for (QWidget* target : {static_cast<QWidget*>(w_.get()), static_cast<QWidget*>(thumbs)}) {
        // Resets the page for each target, because the first pass has already moved it.
        w_->showPage(start);
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(w_->currentPage(), expected);
        // Thumbnail rows count from 0 and pages from 1: page 2 is row 1.
        QCOMPARE(thumbs->currentRow(), expected - 1);
        QCOMPARE(w_->findChild<QLabel*>(QStringLiteral("Panel2"))->text(),
                 QStringLiteral("Sayfa %1 / 3").arg(expected));
    }
}

void TestPreview::pagingButtonsAndThumbnails() {
    button(w_.get(), "LastPage")->click();
    QCOMPARE(w_->currentPage(), 3);
    // ToolButton2 is the next-page button; on the last page a click leaves page 3 in place.
    button(w_.get(), "ToolButton2")->click();
    QCOMPARE(w_->currentPage(), 3);
    button(w_.get(), "PreviousPage")->click();
    QCOMPARE(w_->currentPage(), 2);
    button(w_.get(), "FirstPage")->click();
    QCOMPARE(w_->currentPage(), 1);
    button(w_.get(), "PreviousPage")->click();
    QCOMPARE(w_->currentPage(), 1);
    auto* thumbs = w_->findChild<QListWidget*>(QStringLiteral("ThumbGrid"));
    thumbs->setCurrentRow(1);  // choosing a thumbnail shows its page
    QCOMPARE(w_->currentPage(), 2);
    // The spy starts after the thumbnail choice. showPage(3) also selects thumbnail row 2, and
    // exactly one pageChanged shows that this selection does not start a second page change.
    QSignalSpy spy(w_.get(), &TQRStandardPreview::pageChanged);
    w_->showPage(3);
    QCOMPARE(spy.count(), 1);  // selecting the thumbnail does not trigger the choice again
    // A page past the end is clamped to the last page, 3.
    w_->showPage(99);
    QCOMPARE(w_->currentPage(), 3);
}

// Rows start on page 2. Leading digits are read ("2abc" gives 2, " 3" gives 3); zero, negative,
// too large, empty, non-numeric and int-overflowing answers all end on page 1; only a cancel keeps
// page 2.
void TestPreview::gotoPage_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("expected");
    QTest::newRow("a page") << "3" << true << 3;
    QTest::newRow("zero") << "0" << true << 1;
    QTest::newRow("too large") << "4" << true << 1;
    QTest::newRow("letters only") << "abc" << true << 1;
    QTest::newRow("2 then letters") << "2abc" << true << 2;
    QTest::newRow("blank then 3") << " 3" << true << 3;
    QTest::newRow("negative") << "-2" << true << 1;
    QTest::newRow("empty") << "" << true << 1;
    QTest::newRow("huge") << "99999999999999999999" << true << 1;
    QTest::newRow("cancelled") << "3" << false << 2;
}

void TestPreview::gotoPage() {
    QFETCH(QString, answer);
    QFETCH(bool, confirm);
    QFETCH(int, expected);
    w_->showPage(2);
    // Without a queued answer the scripted text dialog counts as cancelled.
    if (confirm)
        dialogs_->texts << answer;
    button(w_.get(), "GotoPageButton")->click();
    // One click asks exactly once; the caption names the valid range and the box starts with the
    // current page, "2".
    QCOMPARE(dialogs_->textRequests.size(), 1);
    const dialogs::TextRequest& r = dialogs_->textRequests.first();
    QCOMPARE(r.caption, QStringLiteral("Sayfa numarası seçin 1 - 3"));
    QCOMPARE(r.prompt, QStringLiteral("Gidilecek Sayfa >>"));
    QCOMPARE(r.value, QStringLiteral("2"));
    QCOMPARE(w_->currentPage(), expected);
}

void TestPreview::searchWithAndWithoutHits() {
    auto* results = w_->findChild<QListWidget*>(QStringLiteral("SearchResultBox"));
    auto* label = w_->findChild<QLabel*>(QStringLiteral("SearchTextLabel"));
    // Turkish case rules: "KİŞİ" finds "Kişi" when case does not matter
    answerSearch(QStringLiteral("KİŞİ 04"), false);
    button(w_.get(), "FindButton")->click();
    QCOMPARE(listTexts(results), QStringList({QStringLiteral("Sayfa: 2")}));
    QVERIFY(results->isEnabled());
    QCOMPARE(label->text(), QStringLiteral("KİŞİ 04"));

    answerSearch(QStringLiteral("Müşteri"), true);
    button(w_.get(), "FindButton")->click();
    QCOMPARE(listTexts(results),
             QStringList({QStringLiteral("Sayfa: 1"), QStringLiteral("Sayfa: 2"),
                          QStringLiteral("Sayfa: 3")}));
    // Selecting row 2 first, then clicking it, shows that the click on a result row moves the
    // preview: "Sayfa: 3" leads to page 3.
    results->setCurrentRow(2);
    QTest::mouseClick(results->viewport(), Qt::LeftButton, {},
                      results->visualItemRect(results->item(2)).center());
    QCOMPARE(w_->currentPage(), 3);

    // With case matching on, "KİŞİ" finds nothing: the list holds only the "Aranan metin yok" line
    // and is disabled, yet the label still shows the searched text.
    answerSearch(QStringLiteral("KİŞİ"), true);
    button(w_.get(), "FindButton")->click();
    QCOMPARE(listTexts(results), QStringList({QStringLiteral("Aranan metin yok")}));
    QVERIFY(!results->isEnabled());
    QCOMPARE(label->text(), QStringLiteral("KİŞİ"));
}

void TestPreview::searchCancelled() {
    auto* results = w_->findChild<QListWidget*>(QStringLiteral("SearchResultBox"));
    // Checks the dialog's title, labels and button order from inside its modal loop, then cancels
    // after typing a text; the result list must stay empty and disabled.
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<report::TSearchDlg*>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Önizleme : Metin Arama"));
        QCOMPARE(dlg->matchCaseBox()->text(), QStringLiteral("Büyük/Küçük harf eşleştir"));
        // TIZGEN_SHOTS, when set, names a folder where a picture of the dialog is saved.
        if (!qEnvironmentVariableIsEmpty("TIZGEN_SHOTS"))  // a folder for screenshots
            dlg->grab().save(qEnvironmentVariable("TIZGEN_SHOTS") + "/metin-arama.png");
        QVERIFY(dlg->findChild<QLabel*>()->text() == QStringLiteral("Aranacak metin :"));
        // Cancel lies to the left of Ara.
        QVERIFY(dlg->cancelButton()->x() < dlg->searchButton()->x());
        QCOMPARE(dlg->cancelButton()->text(), QStringLiteral("İptal"));
        QCOMPARE(dlg->searchButton()->text(), QStringLiteral("Ara"));
        dlg->edit()->setText(QStringLiteral("Kişi"));
        dlg->cancelButton()->click();
    });
    button(w_.get(), "FindButton")->click();
    QCOMPARE(results->count(), 0);
    QVERIFY(!results->isEnabled());
}

// Rows: button name, dialog title, filter in "label (pattern)|pattern" form, default extension and
// the bytes the written file must start with. The DOC button writes RTF and the CSV starts with a
// UTF-8 byte order mark and a CRLF-ended header row.
void TestPreview::exportButtons_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QByteArray>("head");
    QTest::newRow("HTML") << "ToolButton10"
                          << "Raporu internet sayfası olarak kaydet"
                          << "İnternet Sayfası (*.HTM)|*.HTM"
                          << "HTM" << QByteArray("<!DOCTYPE html>");
    QTest::newRow("XLS") << "ToolButton4"
                         << "Raporu Excel sayfası olarak kaydet"
                         << "Excel Dosyası (*.XLS)|*.XLS"
                         << "XLS" << QByteArray("\xD0\xCF\x11\xE0", 4);
    QTest::newRow("DOC") << "ToolButton5"
                         << "Raporu Word sayfası olarak kaydet"
                         << "Word Dosyası (*.DOC)|*.DOC"
                         << "DOC" << QByteArray("{\\rtf1");
    QTest::newRow("CSV") << "ToolButton6"
                         << "Raporu başka programların kullanableceği şekilde kaydet"
                         << "Virgülle Ayrılmış Dosya (*.CSV)|*.CSV"
                         << "CSV" << QByteArray("\xEF\xBB\xBFIsim,Telefon,Tutar\r\n");
    QTest::newRow("PDF") << "ToolButton3"
                         << "Raporu Adobe Acrobat Reader için kaydet"
                         << "Adobe Acrobat Reader Dosyası (*.PDF)|*.PDF"
                         << "PDF" << QByteArray("%PDF-");
}

void TestPreview::exportButtons() {
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(QString, filter);
    QFETCH(QString, ext);
    QFETCH(QByteArray, head);
    // first another export button, cancelled: the shared dialog starts as "Belge1"
    const char* other = name == QLatin1String("ToolButton3") ? "ToolButton10" : "ToolButton3";
    // With the file queue empty this first dialog is cancelled; its request still shows the
    // starting name "Belge1", and nothing is written.
    button(w_.get(), other)->click();
    QCOMPARE(dialogs_->fileRequests.last().fileName, QStringLiteral("Belge1"));
    QVERIFY(QDir(dir_->path()).entryList(QDir::Files).isEmpty());

    // The typed name has no extension, so the export adds its default one: "rapor" becomes
    // rapor.HTM, rapor.XLS and so on.
    dialogs_->files << path(QStringLiteral("rapor"));  // without an extension
    button(w_.get(), name.toLatin1().constData())->click();
    const dialogs::FileRequest r = dialogs_->fileRequests.last();
    QCOMPARE(r.title, title);
    QCOMPARE(r.filter, filter);
    QCOMPARE(r.defaultExtension, ext);
    const QString written = path(QStringLiteral("rapor.") + ext);
    QFile f(written);
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(written));
    QVERIFY(f.readAll().startsWith(head));
    QVERIFY(dialogs_->messages.isEmpty());

    // the chosen folder and base name stay in the dialog for the next button, with that
    // button's own extension
    button(w_.get(), other)->click();
    // The other button's extension: HTM when the other is HTML, PDF otherwise.
    const QString otherExt =
        name == QLatin1String("ToolButton3") ? QStringLiteral("HTM") : QStringLiteral("PDF");
    QCOMPARE(dialogs_->fileRequests.last().fileName, QStringLiteral("rapor.") + otherExt);
    QCOMPARE(dialogs_->fileRequests.last().folder, QFileInfo(written).absolutePath());
    QVERIFY(dialogs_->fileRequests.last().title != title);
}

void TestPreview::saveReportOffersNativeFirst() {
    // Two answers for two clicks: the first with the QRP extension typed, the second without any.
    dialogs_->files << path(QStringLiteral("kayit.QRP")) << path(QStringLiteral("kayit"));
    button(w_.get(), "SaveReport")->click();
    const dialogs::FileRequest r = dialogs_->fileRequests.last();
    QCOMPARE(r.title, QStringLiteral("Raporu Kaydet"));
    QCOMPARE(r.defaultExtension, QStringLiteral("QRP"));
    // Entry 0 of the six-entry filter, the report file, is the default choice.
    QCOMPARE(r.filterIndex, 0);
    QCOMPARE(r.filter,
             QStringLiteral("Rapor Dosyası (*.QRP)|*.QRP|İnternet Sayfası (*.HTM)|*.HTM|"
                            "Excel Dosyası (*.XLS)|*.XLS|Zengin Metin Dosyası (*.RTF)|*.RTF|"
                            "Virgülle Ayrılmış Dosya (*.CSV)|*.CSV|"
                            "Adobe Acrobat Reader Dosyası (*.PDF)|*.PDF"));
    QCOMPARE(report::loadNative(path(QStringLiteral("kayit.QRP"))).pageCount(), 3);
    // Removing the first file makes the second check depend only on the second click, whose name
    // without extension gets .QRP.
    QFile::remove(path(QStringLiteral("kayit.QRP")));
    button(w_.get(), "SaveReport")->click();  // no extension: the report file
    QCOMPARE(report::loadNative(path(QStringLiteral("kayit.QRP"))).pageCount(), 3);
    QVERIFY(dialogs_->messages.isEmpty());
}

// entry indexes the six filter entries in the order of the SaveReport filter. The chosen entry
// decides the format; its extension is added only when none is typed, so "secim.txt" holds PDF and
// "kayit.pdf" holds the native report.
void TestPreview::saveReportChosenEntryDecides_data() {
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("head");
    const QByteArray native("TIZGEN-RAPOR");
    QTest::newRow("report file, no extension") << 0 << "kayit"
                                               << "kayit.QRP" << native;
    QTest::newRow("HTML, no extension") << 1 << "sayfa"
                                        << "sayfa.HTM" << QByteArray("<!DOCTYPE");
    QTest::newRow("XLS, no extension") << 2 << "tablo"
                                       << "tablo.XLS" << QByteArray("\xD0\xCF\x11\xE0", 4);
    QTest::newRow("RTF, no extension") << 3 << "metin"
                                       << "metin.RTF" << QByteArray("{\\rtf1");
    QTest::newRow("CSV, no extension") << 4 << "liste"
                                       << "liste.CSV" << QByteArray("\xEF\xBB\xBF");
    QTest::newRow("PDF, no extension") << 5 << "secim"
                                       << "secim.PDF" << QByteArray("%PDF-");
    QTest::newRow("PDF, another extension typed") << 5 << "secim.txt"
                                                  << "secim.txt" << QByteArray("%PDF-");
    QTest::newRow("report file, .pdf typed") << 0 << "kayit.pdf"
                                             << "kayit.pdf" << native;
}

void TestPreview::saveReportChosenEntryDecides() {
    QFETCH(int, entry);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(QByteArray, head);
    dialogs_->files << path(typed);
    // Queues the filter entry the user picks in the file dialog.
    dialogs_->filterChoices << entry;
    button(w_.get(), "SaveReport")->click();
    QVERIFY(dialogs_->messages.isEmpty());
    // Exactly one file is written, under the expected name.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{written});
    QFile f(path(written));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY2(f.readAll().startsWith(head), qPrintable(written));
    // the next time the dialog offers the same folder and base name
    button(w_.get(), "SaveReport")->click();
    QCOMPARE(dialogs_->fileRequests.last().fileName,
             QFileInfo(written).completeBaseName() + QStringLiteral(".QRP"));
    QCOMPARE(dialogs_->fileRequests.last().folder, QFileInfo(path(written)).absolutePath());
}

void TestPreview::saveReportThroughRealFileDialog() {
    // Installs the real Qt dialogs for this test; the scripted service comes back before the
    // checks.
    dialogs::QtService qt;
    dialogs::install(&qt);
    // The user picks an entry in the dialog's list with the arrow keys and types a name.
    auto save = [&](int entry, const QString& typed, QString* shownName) {
        QTimer::singleShot(0, [&, entry, typed, shownName] {
            auto* fd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(fd);
            // a failed check must not leave the dialog waiting
            auto closeOnFailure = qScopeGuard([fd] {
                if (fd->isVisible())
                    fd->reject();
            });
            QCOMPARE(fd->windowTitle(), QStringLiteral("Raporu Kaydet"));
            // These object names belong to the widgets of Qt's own file dialog, not to a native
            // one.
            auto* types = fd->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            auto* name = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(types && name);
            *shownName = name->text();
            QCOMPARE(types->count(), 6);
            QCOMPARE(types->currentIndex(), 0);
            // The combo starts on entry 0, so 5 presses reach PDF and 2 reach XLS.
            for (int i = 0; i < entry; ++i) QTest::keyClick(types, Qt::Key_Down);
            name->setText(path(typed));
            fd->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
        });
        button(w_.get(), "SaveReport")->click();
    };
    QString shown1, shown2;
    save(5, QStringLiteral("secim"), &shown1);      // the PDF entry, no extension typed
    save(2, QStringLiteral("tablo.dat"), &shown2);  // the XLS entry, an extension of its own
    // Put back before the checks, because a failing QCOMPARE returns at once and would skip this
    // line.
    dialogs::install(dialogs_.get());
    // The first dialog offers "Belge1"; the second offers the base name saved first with .QRP.
    QCOMPARE(shown1, QStringLiteral("Belge1"));
    QCOMPARE(shown2, QStringLiteral("secim.QRP"));
    // "tablo.dat" keeps the typed extension yet holds XLS content, since the chosen entry decides
    // the format.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), (QStringList{"secim.PDF", "tablo.dat"}));
    QFile pdf(path(QStringLiteral("secim.PDF")));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QCOMPARE(pdf.read(5), QByteArray("%PDF-"));
    QFile xls(path(QStringLiteral("tablo.dat")));
    QVERIFY(xls.open(QIODevice::ReadOnly));
    QCOMPARE(xls.read(4), QByteArray("\xD0\xCF\x11\xE0", 4));
    QVERIFY(dialogs_->messages.isEmpty());
}

void TestPreview::exportOffersItsOwnExtension() {
    dialogs_->files << path(QStringLiteral("rapor"));
    // The queued answer "rapor" gets .HTM added.
    button(w_.get(), "ToolButton10")->click();  // HTML to rapor.HTM
    // the spreadsheet button offers rapor.XLS in the same folder, never rapor.HTM
    button(w_.get(), "ToolButton4")->click();
    const dialogs::FileRequest offered = dialogs_->fileRequests.last();
    QCOMPARE(offered.fileName, QStringLiteral("rapor.XLS"));
    QCOMPARE(offered.folder, QFileInfo(path(QStringLiteral("rapor.HTM"))).absolutePath());
    // The offered name is accepted as it stands, writing rapor.XLS beside rapor.HTM.
    dialogs_->files << QDir(offered.folder).filePath(offered.fileName);  // the user says yes
    button(w_.get(), "ToolButton4")->click();
    QFile html(path(QStringLiteral("rapor.HTM")));
    QVERIFY(html.open(QIODevice::ReadOnly));
    QVERIFY(html.readAll().startsWith("<!DOCTYPE html>"));
    QFile xls(path(QStringLiteral("rapor.XLS")));
    QVERIFY(xls.open(QIODevice::ReadOnly));
    QCOMPARE(xls.read(4), QByteArray("\xD0\xCF\x11\xE0", 4));
    // SaveReport also follows the last base name, with its own extension.
    button(w_.get(), "SaveReport")->click();
    QCOMPARE(dialogs_->fileRequests.last().fileName, QStringLiteral("rapor.QRP"));
}

void TestPreview::loadReport() {
    // 40 records lay out as two pages, which tells the loaded report from the three-page one
    // shown.
    report::saveNative(pages(40), path(QStringLiteral("iki.qrp")));
    dialogs_->files << path(QStringLiteral("yok.qrp"));
    button(w_.get(), "LoadReport")->click();
    QCOMPARE(dialogs_->fileRequests.last().title, QStringLiteral("Raporu Yükle"));
    QCOMPARE(dialogs_->fileRequests.last().filter, QStringLiteral("Rapor Dosyası (*.QRP)|*.QRP"));
    // A missing file gives the "File does not exist" message and the shown three-page report
    // stays.
    QCOMPARE(dialogs_->texts_shown(), QStringList({QStringLiteral("File does not exist")}));
    QCOMPARE(w_->pageCount(), 3);
    QVERIFY(!w_->loadedFromFile());

    // Moving to page 3 first makes the return to page 1 after loading visible.
    w_->showPage(3);
    dialogs_->files << path(QStringLiteral("iki.qrp"));
    button(w_.get(), "LoadReport")->click();
    QCOMPARE(w_->pageCount(), 2);
    QCOMPARE(w_->currentPage(), 1);
    QVERIFY(w_->loadedFromFile());
    // A loaded report takes the file's absolute path as its title, and Panel3 shows the same text.
    QCOMPARE(w_->windowTitle(), QFileInfo(path(QStringLiteral("iki.qrp"))).absoluteFilePath());
    QCOMPARE(w_->findChild<QLabel*>(QStringLiteral("Panel3"))->text(), w_->windowTitle());
    QCOMPARE(w_->findChild<QListWidget*>(QStringLiteral("ThumbGrid"))->currentRow(), 0);
    QVERIFY(button(w_.get(), "Print")->isEnabled());

    // a damaged file is refused with a message and the shown report stays
    QFile bad(path(QStringLiteral("bozuk.qrp")));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("TIZGEN-RAPOR\nxx");
    bad.close();
    dialogs_->files << bad.fileName();
    button(w_.get(), "LoadReport")->click();
    QCOMPARE(dialogs_->messages.size(), 2);
    QVERIFY(dialogs_->messages.last().text.contains(QStringLiteral("bozuk")));
    QCOMPARE(w_->pageCount(), 2);
}

void TestPreview::exportErrorIsShownAndLeavesNoFile() {
    // The folder "yok" does not exist, so the PDF cannot be written; the error names it and the
    // folder is not created.
    dialogs_->files << path(QStringLiteral("yok/rapor.pdf"));
    button(w_.get(), "ToolButton3")->click();
    QCOMPARE(dialogs_->messages.size(), 1);
    QVERIFY(dialogs_->messages.first().text.contains(QStringLiteral("yazılamadı")));
    QCOMPARE(dialogs_->messages.first().icon, dialogs::Icon::Error);
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("yok"))));
}

void TestPreview::emailAddressRememberedPerWindow() {
    mailSettings();
    QStringList handed;
    // Records the address, the scratch HTML path and the title the preview hands to the mail step.
    w_->onEmail = [&](const QString& a, const QString& html, const QString& t) {
        handed << a << html << t;
    };
    QSignalSpy spy(w_.get(), &TQRStandardPreview::emailRequested);
    // The scratch path lies under XDG_CACHE_HOME, which init points into the test directory.
    const QString scratch = TQRStandardPreview::scratchHtmlPath();
    QCOMPARE(scratch, dir_->filePath(QStringLiteral("cache/tizgen/Dosya.HTM")));

    // With no queued answer the address box is cancelled, so no HTML is written and emailRequested
    // is not emitted.
    button(w_.get(), "ToolButton7")->click();  // cancelled: nothing written, nothing sent
    QCOMPARE(dialogs_->textRequests.last().caption, QStringLiteral("Posta gönderilecek adres"));
    QCOMPARE(dialogs_->textRequests.last().prompt, QStringLiteral("e-Posta adresini yazınız"));
    QCOMPARE(dialogs_->textRequests.last().value, QString());
    QVERIFY(!QFile::exists(scratch));
    QCOMPARE(spy.count(), 0);

    dialogs_->texts << QStringLiteral("ayse@example.com");
    button(w_.get(), "ToolButton7")->click();
    QCOMPARE(handed, QStringList({QStringLiteral("ayse@example.com"), scratch,
                                  QStringLiteral("Deneme Raporu")}));
    QCOMPARE(spy.count(), 1);
    QFile f(scratch);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The scratch HTML holds the whole report: "Kişi 100" is on the last page.
    QVERIFY(QString::fromUtf8(f.readAll()).contains(QStringLiteral("Kişi 100")));

    // Cancelled again, but the box now opens with the address this window last used.
    button(w_.get(), "ToolButton7")->click();
    QCOMPARE(dialogs_->textRequests.last().value, QStringLiteral("ayse@example.com"));

    // A second window starts with an empty box: the address is kept per window, not shared.
    TQRStandardPreview other;
    other.setPrepared(pages(3));
    button(&other, "ToolButton7")->click();
    QCOMPARE(dialogs_->textRequests.last().value, QString());
}

void TestPreview::emailAddressBoxTakesOnePlainAddress() {
    mailSettings();
    QStringList handed;
    w_->onEmail = [&](const QString& a, const QString&, const QString&) { handed << a; };
    // An address followed by a line break and a second SMTP command; the box must refuse it.
    const QString injected = QStringLiteral("ali@ornek.com>\r\nRCPT TO:<gizli@ornek.com");
    // First the refused text, then a plain address for the repeated question.
    dialogs_->texts << injected << QStringLiteral("ali@ornek.com");
    button(w_.get(), "ToolButton7")->click();
    // refused with a message, and asked again with what was typed
    QCOMPARE(dialogs_->captions(), QStringList{"e-mail adresi geçersiz"});
    QVERIFY(dialogs_->messages.first().text.contains(QStringLiteral("satır sonu")));
    // The refusal leads to a second question prefilled with what was typed; only the plain address
    // reaches onEmail.
    QCOMPARE(dialogs_->textRequests.size(), 2);
    QCOMPARE(dialogs_->textRequests.last().value, injected);
    QCOMPARE(handed, QStringList{"ali@ornek.com"});

    // a refused address and then "İptal": nothing is written or sent
    dialogs_->clear();
    // A space makes the address invalid; after the message the queue is empty, so the repeated
    // question is cancelled and onEmail is not called again.
    dialogs_->texts << QStringLiteral("iki adres@ornek.com");
    button(w_.get(), "ToolButton7")->click();
    QCOMPARE(dialogs_->messages.size(), 1);
    QCOMPARE(handed.size(), 1);
}

void TestPreview::progressDuringPreparation() {
    auto ds = fixture::people(400);
    report::Report r;
    fixture::buildReport(r, ds.get());
    auto* panel = w_->findChild<QLabel*>(QStringLiteral("Panel1"));
    QStringList shown;
    // Notes Panel1's text each time it differs from the last noted text, giving the sequence of
    // distinct progress texts.
    r.onProgress = [&](int) {
        if (shown.isEmpty() || shown.last() != panel->text())
            shown << panel->text();
    };
    w_->prepare(r);
    // The panel is blank before the first progress text and blank again at the end.
    QCOMPARE(shown.first(), QString());
    QCOMPARE(shown.last(), QString());
    int last = 0;
    // Every text between those blanks is a percentage rising by at least 5 over the one before,
    // for example "5%", "10%", "15%".
    for (const QString& s : shown.mid(1, shown.size() - 2)) {
        QVERIFY2(s.endsWith(QLatin1Char('%')), qPrintable(s));
        const int v = s.chopped(1).toInt();
        QVERIFY(v >= last + 5);
        last = v;
    }
    QVERIFY(shown.size() > 10);
    // 400 records lay out as 12 pages.
    QCOMPARE(w_->pageCount(), 12);
    QCOMPARE(w_->findChild<QLabel*>(QStringLiteral("Panel2"))->text(),
             QStringLiteral("Sayfa 1 / 12"));
    QVERIFY(button(w_.get(), "Print")->isEnabled());
    QVERIFY(button(w_.get(), "PrintSetup")->isEnabled());
}

void TestPreview::captionWhileBuilding_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("caption");
    QTest::newRow("the report's title") << "Deneme Raporu"
                                        << "Deneme Raporu";
    // An empty title gives the general caption "Baskı Önizleme".
    QTest::newRow("no title") << ""
                              << "Baskı Önizleme";
}

// The window is shown before prepare, as when a preview opens. Only distinct captions are
// collected during progress, so a single entry means the final caption is set before the first
// progress call and never changes.
void TestPreview::captionWhileBuilding() {
    QFETCH(QString, title);
    QFETCH(QString, caption);
    auto ds = fixture::people(400);
    report::Report r;
    fixture::buildReport(r, ds.get());
    r.title = title;
    // a new window, shown while the pages are built, as a preview opens
    TQRStandardPreview w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QStringList captions;
    r.onProgress = [&](int) {
        if (!captions.contains(w.windowTitle()))
            captions << w.windowTitle();
    };
    w.prepare(r);
    QCOMPARE(captions, QStringList{caption});
    QCOMPARE(w.windowTitle(), caption);
}

void TestPreview::printsStoredPages() {
    // PDF output to a file lets printing run without a printer; pdfinfo must then report three A4
    // pages.
    w_->printer().setOutputFormat(QPrinter::PdfFormat);
    w_->printer().setOutputFileName(path(QStringLiteral("basim.pdf")));
    button(w_.get(), "Print")->click();
    QVERIFY(dialogs_->messages.isEmpty());
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path(QStringLiteral("basim.pdf"))});
    QVERIFY(p.waitForFinished());
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n"))), qPrintable(info));
    QVERIFY(info.contains(QStringLiteral("(A4)")));
}

void TestPreview::printWithoutPrinter() {
    // True because initTestCase pointed CUPS at a socket that does not exist.
    QVERIFY(QPrinterInfo::availablePrinters().isEmpty());
    button(w_.get(), "Print")->click();
    QCOMPARE(dialogs_->messages.size(), 1);
    QVERIFY2(dialogs_->messages.first().text.startsWith(QStringLiteral("Yazıcı bulunamadı")),
             qPrintable(dialogs_->messages.first().text));
    QCOMPARE(dialogs_->messages.first().icon, dialogs::Icon::Error);
    // With no printer and no output file, nothing is written and one error message appears.
    QVERIFY(QDir(dir_->path()).entryList(QDir::Files).isEmpty());

    // a file that cannot be written: said so, and the printer takes new settings afterwards
    w_->printer().setOutputFileName(path(QStringLiteral("yok/basim.pdf")));
    // The output file now lies in a folder that does not exist; the message names the path and the
    // printer is not left Active.
    button(w_.get(), "Print")->click();
    QCOMPARE(dialogs_->messages.size(), 2);
    QVERIFY2(dialogs_->messages.last().text.contains(QStringLiteral("yok/basim.pdf")),
             qPrintable(dialogs_->messages.last().text));
    QVERIFY(w_->printer().printerState() != QPrinter::Active);
    // A file name that can be written is accepted afterwards, and this print adds no message.
    w_->printer().setOutputFileName(path(QStringLiteral("basim.pdf")));
    QCOMPARE(w_->printer().outputFileName(), path(QStringLiteral("basim.pdf")));
    button(w_.get(), "Print")->click();
    QCOMPARE(dialogs_->messages.size(), 2);
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path(QStringLiteral("basim.pdf"))});
    QVERIFY(p.waitForFinished());
    QVERIFY(QString::fromUtf8(p.readAllStandardOutput())
                .contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n"))));
}

void TestPreview::printSetupKeepsWhatTheUserChose() {
    // a report loaded from a file: its title is the file's full path
    report::saveNative(pages(40), path(QStringLiteral("iki.qrp")));
    dialogs_->files << path(QStringLiteral("iki.qrp"));
    button(w_.get(), "LoadReport")->click();
    QVERIFY(w_->loadedFromFile());

    QString okText, proposal, title;
    // Answers the print dialog opened by PrintSetup; the values are stored in outer variables and
    // compared after the click returns.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        auto closeOnFailure = qScopeGuard([dlg] {
            if (dlg->isVisible())
                dlg->reject();
        });
        title = dlg->windowTitle();
        QPushButton* ok = dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        okText = ok->text();
        auto* file = dlg->findChild<QLineEdit*>(QStringLiteral("filename"));
        QVERIFY(file);
        proposal = file->text();
        // the user chooses A5 landscape in the printer's properties
        QTimer::singleShot(0, [&] {
            QWidget* props = QApplication::activeModalWidget();
            QVERIFY(props && props != dlg);
            auto closeProps = qScopeGuard([props] {
                if (props->isVisible())
                    props->close();
            });
            auto* size = props->findChild<QComboBox*>(QStringLiteral("pageSizeCombo"));
            QVERIFY(size);
            // MatchStartsWith also finds an entry whose label goes on after "A5".
            const int a5 = size->findText(QStringLiteral("A5"), Qt::MatchStartsWith);
            QVERIFY(a5 >= 0);
            size->setCurrentIndex(a5);
            props->findChild<QRadioButton*>(QStringLiteral("landscape"))->click();
            props->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        dlg->findChild<QPushButton*>(QStringLiteral("properties"))->click();
        // Sets the output file and presses the OK button labelled "Ayarları Sakla", which keeps
        // the settings without printing.
        file->setText(path(QStringLiteral("ayar.pdf")));
        ok->click();
    });
    button(w_.get(), "PrintSetup")->click();
    QCOMPARE(title, QStringLiteral("Yazıcı Ayarı"));
    QCOMPARE(okText, QStringLiteral("Ayarları Sakla"));
    QCOMPARE(QFileInfo(proposal).fileName(), QStringLiteral("iki.pdf"));
    QVERIFY2(QFileInfo(QFileInfo(proposal).absolutePath()).isWritable(), qPrintable(proposal));
    QVERIFY(w_->printerSetUp());
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("ayar.pdf"))));  // set up, not printed

    // Print uses the kept settings: two pages in ayar.pdf.
    button(w_.get(), "Print")->click();
    QVERIFY(dialogs_->messages.isEmpty());
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path(QStringLiteral("ayar.pdf"))});
    QVERIFY(p.waitForFinished());
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))), qPrintable(info));
    // A5 landscape: 210 x 148 mm
    QVERIFY2(info.contains(QRegularExpression(
                 QStringLiteral("Page size:\\s+595(\\.\\d+)? x 4(19|20)(\\.\\d+)? pts \\(A5\\)"))),
             qPrintable(info));
}

void TestPreview::findButtonFollowsTheReport() {
    QToolButton* find = button(w_.get(), "FindButton");
    QVERIFY(find->isVisible());
    // With the third argument false the Find button hides and the search results tab hides while
    // the tabs stay; the resize and wait let the tool bar lay itself out again.
    w_->setPrepared(pages(40), true, false);
    w_->resize(w_->width() - 10, w_->height());
    QTest::qWait(20);
    QVERIFY(!find->isVisible());
    auto* tabs = w_->findChild<QTabWidget*>(QStringLiteral("Tabs"));
    QVERIFY(tabs->isVisible());
    QVERIFY(!tabs->isTabVisible(1));
    // The third argument true brings the Find button back.
    w_->setPrepared(pages(40), true, true);
    QTest::qWait(20);
    QVERIFY(find->isVisible());
}

void TestPreview::emptyTitleAndEsc() {
    report::PreparedReport p = pages(1);
    p.title.clear();
    TQRStandardPreview w;
    // Both flags false hide the tabs and the Find button before the window is shown, which
    // isVisibleTo checks.
    w.setPrepared(p, false, false);
    QCOMPARE(w.windowTitle(), QStringLiteral("Baskı Önizleme"));
    QVERIFY(!w.findChild<QTabWidget*>(QStringLiteral("Tabs"))->isVisibleTo(&w));
    QVERIFY(!button(&w, "FindButton")->isVisibleTo(&w));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Escape closes the preview.
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(!w.isVisible());
}

void TestPreview::previewRunsSetUpFirstAndAfterPreviewLast() {
    // The fixture window is released so that the only preview is the one preview() opens.
    w_.reset();
    auto ds = fixture::people(5);
    report::Report r;
    fixture::buildReport(r, ds.get());
    QStringList steps;
    r.beforePrint = [&](report::Report&) { steps << QStringLiteral("set-up"); };
    r.afterPreview = [&](report::Report&) { steps << QStringLiteral("after"); };
    // Polls every 10 ms until a modal preview with pages is active, notes its title and page count
    // and closes it, which lets preview() return.
    std::function<void()> closeWhenShown = [&] {
        auto* w = qobject_cast<TQRStandardPreview*>(QApplication::activeModalWidget());
        if (!w || w->pageCount() == 0) {
            QTimer::singleShot(10, closeWhenShown);
            return;
        }
        steps << w->windowTitle() << QString::number(w->pageCount());
        w->close();
    };
    QTimer::singleShot(0, closeWhenShown);
    TQRStandardPreview::preview(r);
    // The order expected: beforePrint, then the window with the title and 1 page from 5 records,
    // then afterPreview once the window is closed.
    QCOMPARE(steps, QStringList({QStringLiteral("set-up"), QStringLiteral("Deneme Raporu"),
                                 QStringLiteral("1"), QStringLiteral("after")}));
    QVERIFY(bool(r.beforePrint));  // kept for the next printout

    // a set-up that fails opens no window and reaches the caller
    r.beforePrint = [](report::Report&) { throw std::runtime_error("Yanlış girdiniz!"); };
    steps.clear();
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, TQRStandardPreview::preview(r));
    QVERIFY(steps.isEmpty());
    for (QWidget* top : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<TQRStandardPreview*>(top));
}


void TestPreview::largeReportReadsPagesOnDemand() {
    // 6000 records give well over 100 pages, so the window has to read pages as needed.
    auto ds = fixture::people(6000);
    report::Report r;
    fixture::buildReport(r, ds.get());
    const report::PreparedReport whole = r.prepare();
    const int count = whole.pageCount();
    QVERIFY(count > 100);
    auto* view = w_->findChild<QWidget*>(QStringLiteral("PageView"));
    auto* panel = w_->findChild<QLabel*>(QStringLiteral("Panel2"));
    QVERIFY(view && panel);

    // page 1 is on screen as soon as it is laid out, while the rest are still to come
    int knownWhenShown = -1, inkWhenShown = 0;
    QString panelWhenShown;
    // Runs when page 1 is laid out. The window must know just that page, show "Sayfa 1 / 1" and
    // already draw it: more than 200 dark pixels (gray below 100) inside a 16-pixel margin of the
    // page view.
    r.onPage = [&](int n) {
        if (n != 1)
            return;
        knownWhenShown = w_->pages().pageCount();
        panelWhenShown = panel->text();
        const QImage seen = view->grab().toImage();
        for (int y = 16; y < seen.height() - 16; ++y)
            for (int x = 16; x < seen.width() - 16; ++x)
                if (qGray(seen.pixel(x, y)) < 100)
                    ++inkWhenShown;
    };
    // Counts live pages before the run, so that the check at the end measures only what this
    // window keeps.
    const int before = report::Page::alive();
    w_->prepare(r);
    QCOMPARE(knownWhenShown, 1);
    QCOMPARE(panelWhenShown, QStringLiteral("Sayfa 1 / 1"));
    QVERIFY2(inkWhenShown > 200, qPrintable(QString::number(inkWhenShown)));
    QCOMPARE(w_->pageCount(), count);
    QCOMPARE(w_->currentPage(), 1);
    QCOMPARE(panel->text(), QStringLiteral("Sayfa 1 / %1").arg(count));

    // the last page, laid out again from where it starts, is the one a whole run makes
    button(w_.get(), "LastPage")->click();
    QCOMPARE(w_->currentPage(), count);
    QCOMPARE(panel->text(), QStringLiteral("Sayfa %1 / %1").arg(count));
    // Returning to the last page lays it out again; its text must equal the one from the full run,
    // with "Kişi 6000" on it.
    QCOMPARE(w_->pages().pageText(count), whole.pageText(count));
    QVERIFY(whole.pageText(count).contains(QStringLiteral("Kişi 6000")));
    // and it looks the same as in a window that holds every page
    TQRStandardPreview held;
    // A window holding every page, sized like w_, must reach the same zoom and draw the last page
    // pixel for pixel the same.
    held.setPrepared(whole);
    held.show();
    QVERIFY(QTest::qWaitForWindowExposed(&held));
    held.resize(w_->size());
    // Lets the resize reach the layout before the zoom factors are compared.
    QCoreApplication::processEvents();
    QCOMPARE(held.zoomFactor(), w_->zoomFactor());
    held.showPage(count);
    QCOMPARE(held.findChild<QWidget*>(QStringLiteral("PageView"))->grab().toImage(),
             view->grab().toImage());
    // TIZGEN_TEST_OUT names a folder that keeps a picture of the window for a look at it
    if (qEnvironmentVariableIsSet("TIZGEN_TEST_OUT"))
        w_->grab().save(qEnvironmentVariable("TIZGEN_TEST_OUT") +
                        QStringLiteral("/onizleme-son-sayfa.png"));
    // The page before the last is laid out again on demand too and must match the full run.
    button(w_.get(), "PreviousPage")->click();
    QCOMPARE(w_->pages().pageText(count - 1), whole.pageText(count - 1));

    // the text search reads every page in turn
    answerSearch(QStringLiteral("kişi 3001"), false);
    button(w_.get(), "FindButton")->click();
    auto* results = w_->findChild<QListWidget*>(QStringLiteral("SearchResultBox"));
    QStringList expected;
    for (int p = 1; p <= count; ++p)
        if (whole.pageContains(p, QStringLiteral("kişi 3001"), false))
            expected << QStringLiteral("Sayfa: %1").arg(p);
    QCOMPARE(expected.size(), 1);
    QCOMPARE(listTexts(results), expected);

    // printing reads the pages one by one: the same text as the pages held at once
    w_->printer().setOutputFormat(QPrinter::PdfFormat);
    w_->printer().setOutputFileName(path(QStringLiteral("buyuk.pdf")));
    button(w_.get(), "Print")->click();
    QVERIFY(dialogs_->messages.isEmpty());
    report::exportPdf(whole, path(QStringLiteral("butun.pdf")));
    const QString printed = pdfText(path(QStringLiteral("buyuk.pdf")));
    // pdftotext ends each page with a form feed, so their count equals the page count, and the
    // whole text equals the full run exported directly.
    QCOMPARE(printed.count(QLatin1Char('\f')), count);
    QCOMPARE(printed, pdfText(path(QStringLiteral("butun.pdf"))));

    // through all this the window kept a handful of laid-out pages, not the report
    QVERIFY2(report::Page::alive() - before <= report::ReportPages::kKept + 3,
             qPrintable(QString::number(report::Page::alive() - before)));
    // r and ds are locals that end with this function, while w_ lives until cleanup; emptying the
    // window here drops the on-demand report built over them first.
    w_->setPrepared(report::PreparedReport());  // the report goes before the window
}

// Creates the application object and runs every test slot; the moc include that follows is needed
// because the Q_OBJECT class is declared in this file.
QTEST_MAIN(TestPreview)
#include "test_preview.moc"
