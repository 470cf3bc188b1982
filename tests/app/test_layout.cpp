// Every window of the program with a larger font: nothing cut, nothing out of its window,
// nothing lying on something else, at the normal font and with a style sheet of 14 pt (the
// desktop's large-text setting); the same test runs again at twice the scale.
#include "data/datamodule.h"
#include "tests/app/allwindows.h"
#include "tests/support/layoutcheck.h"
#include "tests/support/scripted.h"

#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QTemporaryDir>
#include <QTest>

using testwindows::windows;

namespace {

// where a window stacks widgets on purpose: they may lie on one another
QStringList stackedIn(const QString& window) {
    if (window == QLatin1String("card"))
        return {QStringLiteral("Ekle"), QStringLiteral("Kayit"), QStringLiteral("KategoriPanel")};
    if (window == QLatin1String("designer"))
        return {QStringLiteral("Kanvas")};
    return {};
}

// windows still placed by fixed pixels; each leaves the list when it is laid out
const QStringList notLaidOutYet = {
    QStringLiteral("card"),     QStringLiteral("search"),   QStringLiteral("dialer"),
    QStringLiteral("labels"),   QStringLiteral("designer"), QStringLiteral("tabular editor"),
};

}  // namespace

class TestLayout : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void nothingCut_data();
    void nothingCut();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<testsupport::ScriptedDialogs> dlg_;
    TDMKuvPro* dm_ = nullptr;
    QWidget* w_ = nullptr;
};

void TestLayout::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    dlg_ = std::make_unique<testsupport::ScriptedDialogs>();
    dm_ = new TDMKuvPro(dir_->path());
    dm_->FormT->open();
    dm_->MustFirmaTanTbl->open();
}

void TestLayout::cleanup() {
    delete w_;
    w_ = nullptr;
    qApp->setStyleSheet(QString());
    delete dm_;
    dm_ = nullptr;
    dlg_.reset();
    dir_.reset();
}

void TestLayout::nothingCut_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("sheet");
    const QVector<testwindows::Window> all = windows();
    for (int i = 0; i < all.size(); ++i) {
        QTest::newRow(qPrintable(QStringLiteral("%1, normal font").arg(QLatin1String(all[i].name))))
            << i << QString();
        QTest::newRow(qPrintable(QStringLiteral("%1, 14 pt").arg(QLatin1String(all[i].name))))
            << i << QStringLiteral("* { font-size: 14pt; }");
    }
}

void TestLayout::nothingCut() {
    QFETCH(int, which);
    QFETCH(QString, sheet);
    const QString name = QLatin1String(windows()[which].name);
    qApp->setStyleSheet(sheet);
    w_ = windows()[which].make(*dm_);
    w_->show();
    QVERIFY(QTest::qWaitForWindowExposed(w_));
    QCoreApplication::processEvents();
    const QString shots = qEnvironmentVariable("TIZGEN_SHOTS");
    if (!shots.isEmpty())
        w_->grab().save(QDir(shots).filePath(
            QStringLiteral("layout-%1-%2.png").arg(name, sheet.isEmpty() ? "normal" : "14pt")));
    const QStringList faults = testsupport::layoutFaults(w_, stackedIn(name));
    if (notLaidOutYet.contains(name) && !faults.isEmpty())
        QEXPECT_FAIL("", "still placed by fixed pixels", Continue);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    // the window grows to hold what it shows
    if (w_->layout()) {
        const QSize least = w_->layout()->totalMinimumSize();
        QVERIFY2(w_->width() >= least.width() && w_->height() >= least.height(),
                 qPrintable(QStringLiteral("%1x%2, less than its least %3x%4")
                                .arg(w_->width())
                                .arg(w_->height())
                                .arg(least.width())
                                .arg(least.height())));
    }
}

QTEST_MAIN(TestLayout)
#include "test_layout.moc"
