// Every window of the program read as a screen reader reads it: no control without a name, the
// preview's page described as "page N of M", the calculator's tape readable as text.
#include "calc/hspmakina.h"
#include "data/datamodule.h"
#include "report/preview.h"
#include "tests/app/allwindows.h"
#include "tests/support/access.h"
#include "tests/support/scripted.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using testwindows::windows;

// Each test gets a fresh temporary folder, scripted dialogs and data module from init(), builds
// one window on that module and leaves it in w_ for cleanup() to delete.
class TestWindowAccess : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everyControlNamed_data();
    void everyControlNamed();
    void previewPageDescribed();
    void calculatorTapeReadAsText();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<testsupport::ScriptedDialogs> dlg_;
    TDMKuvPro* dm_ = nullptr;
    // The window under test, set only through show(); cleanup() deletes it and resets it to null.
    QWidget* w_ = nullptr;
    // Stores the window in w_ before showing it, so cleanup() deletes it even when the exposure
    // check fails; that QVERIFY returns only from this helper, not from the calling test.
    void show(QWidget* w) {
        w_ = w;
        w_->show();
        QVERIFY(QTest::qWaitForWindowExposed(w_));
    }
};

void TestWindowAccess::init() {
    // Accessibility is made active before any window of the test is built, so every widget is read
    // through an active accessibility layer.
    QAccessible::setActive(true);
    dir_ = std::make_unique<QTemporaryDir>();
    dlg_ = std::make_unique<testsupport::ScriptedDialogs>();
    // The data module works inside the temporary folder, and its two tables are opened before any
    // window is made from dm_.
    dm_ = new TDMKuvPro(dir_->path());
    dm_->FormT->open();
    dm_->MustFirmaTanTbl->open();
}

void TestWindowAccess::cleanup() {
    // Order matters: the window goes before the data module it was built from, and the module goes
    // before the temporary folder its path points into.
    delete w_;
    w_ = nullptr;
    delete dm_;
    dm_ = nullptr;
    dlg_.reset();
    dir_.reset();
}

void TestWindowAccess::everyControlNamed_data() {
    QTest::addColumn<int>("which");
    const QVector<testwindows::Window> all = windows();
    // Each row carries only the window's index; everyControlNamed calls windows() again and
    // indexes that list, so both calls must list the windows in the same order.
    for (int i = 0; i < all.size(); ++i) QTest::newRow(all[i].name) << i;
}

void TestWindowAccess::everyControlNamed() {
    QFETCH(int, which);
    show(windows()[which].make(*dm_));
    // On failure the message lists every control found without a name, one per line.
    const QStringList unnamed = testsupport::unnamedControls(w_);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char('\n'))));
    // the look reaches into the window: a picture button without its word is found
    auto* bare = new QToolButton(w_);
    bare->setObjectName(QStringLiteral("bare"));
    bare->show();
    const QStringList found = testsupport::unnamedControls(w_);
    // Deleted at once, so the button never appears in the screenshot taken below.
    delete bare;
    QCOMPARE(found.size(), 1);
    QVERIFY(found.first().contains(QStringLiteral("bare")));
    // Screenshots are saved only when TIZGEN_SHOTS names a folder; files are named by row index,
    // e.g. access-0.png for the first window.
    const QString shots = qEnvironmentVariable("TIZGEN_SHOTS");
    if (!shots.isEmpty())
        w_->grab().save(QDir(shots).filePath(QStringLiteral("access-%1.png").arg(which)));
}

void TestWindowAccess::previewPageDescribed() {
    // make returns a plain QWidget; the cast relies on the "preview" window being a
    // TQRStandardPreview, which showPage below needs.
    auto* w = static_cast<report::TQRStandardPreview*>(testwindows::make("preview", *dm_));
    show(w);
    QWidget* page = w->findChild<QWidget*>(QStringLiteral("PageView"));
    QVERIFY(page);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(page);
    QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Sayfa"));
    // The description follows the current page: the preview opens on page 1 of its 3 pages, and
    // moving to page 3 must change the text.
    QCOMPARE(a->text(QAccessible::Description), QStringLiteral("Sayfa 1 / 3"));
    w->showPage(3);
    QCOMPARE(a->text(QAccessible::Description), QStringLiteral("Sayfa 3 / 3"));
}

void TestWindowAccess::calculatorTapeReadAsText() {
    show(testwindows::make("calculator", *dm_));
    QWidget* w = w_;
    QWidget* tape = w->findChild<QWidget*>(QStringLiteral("Liste"));
    QVERIFY(tape);
    // The tape is given focus before the keys are sent to it.
    tape->setFocus();
    // Typing 1 2 + 3 0 = adds 12 and 30, so the tape must show both operands and the result 42.
    for (const char* k : {"1", "2", "+", "3", "0", "="})
        QTest::keyClick(tape, k[0]);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(tape);
    QCOMPARE(a->text(QAccessible::Name), QString::fromUtf8("Hesap şeridi"));
    QAccessibleTextInterface* text = a->textInterface();
    QVERIFY(text);
    // Reads from 0 to characterCount(), so every line of the tape is searched, not just the last
    // one.
    const QString all = text->text(0, text->characterCount());
    QVERIFY2(all.contains(QStringLiteral("12")) && all.contains(QStringLiteral("30")) &&
                 all.contains(QStringLiteral("42")),
             qPrintable(all));
}

QTEST_MAIN(TestWindowAccess)
#include "test_windowaccess.moc"
