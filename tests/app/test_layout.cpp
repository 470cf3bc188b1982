// Every window of the program with a larger font: nothing cut, nothing out of its window,
// nothing lying on something else, at the normal font and with a style sheet of 14 pt (the
// desktop's large-text setting); the same test runs again at twice the scale.
#include "data/datamodule.h"
#include "tests/app/allwindows.h"
#include "tests/support/keys.h"
#include "tests/support/layoutcheck.h"
#include "tests/support/scripted.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using testwindows::windows;

namespace {

// where a window stacks widgets on purpose: they may lie on one another
QStringList stackedIn(const QString& window) {
    // the category list drops over the page; the Ekle/Kayıt buttons and the category panels
    // share their places but only one of each is shown
    if (window == QLatin1String("card"))
        return {QStringLiteral("Kategor")};
    if (window == QLatin1String("designer"))
        return {QStringLiteral("Kanvas")};
    return {};
}

// windows still placed by fixed pixels; each leaves the list when it is laid out
const QStringList notLaidOutYet = {
    QStringLiteral("search"),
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
    void nothingCutInItsStates_data();
    void nothingCutInItsStates();
    void readableInADarkTheme_data();
    void readableInADarkTheme();

private:
    /// The card being added (with its category list dropped down) or changed; the dialer with
    /// its settings rows, an extension and a transfer number.
    void putInState(const QString& window, const QString& state);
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

// the windows in the states that show more: the card being added (the pick lists in their
// fields, Kayıt for Ekle) with its category list dropped down, the card being changed, the
// dialer with its settings rows, an extension and a transfer number
void TestLayout::nothingCutInItsStates_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("sheet");
    for (const QString& sheet : {QString(), QStringLiteral("* { font-size: 14pt; }")}) {
        const QString font = sheet.isEmpty() ? QStringLiteral("normal font") : QStringLiteral("14 pt");
        for (const char* state : {"adding", "changing"})
            QTest::newRow(qPrintable(QStringLiteral("card %1, %2").arg(QLatin1String(state), font)))
                << "card" << state << sheet;
        QTest::newRow(qPrintable(QStringLiteral("dialer with its settings, %1").arg(font)))
            << "dialer" << "settings" << sheet;
    }
}

void TestLayout::putInState(const QString& window, const QString& state) {
    auto child = [this](const char* name) { return w_->findChild<QWidget*>(QLatin1String(name)); };
    if (window == QLatin1String("card")) {
        QTest::mouseClick(child(state == QLatin1String("adding") ? "Ekle" : "Degis"), Qt::LeftButton);
        QVERIFY(!child("HitapLC")->isHidden());  // the pick lists, in their fields
        if (state == QLatin1String("adding")) {
            QVERIFY(child("Kayitalt")->isVisible());
            QTest::mouseClick(child("DBEdit2"), Qt::LeftButton);
            QVERIFY(child("Kategor")->isVisible());
        }
    } else {
        auto* numbers = w_->findChild<QComboBox*>(QStringLiteral("Telefon"));
        numbers->setEditText(QStringLiteral("0312 123 45 67/12"));
        QTest::keyClick(numbers, Qt::Key_A, Qt::ControlModifier);
        child("DBEdit3")->setFocus();
        testsupport::typeText(child("DBEdit3"), QStringLiteral("0"));
        for (const char* shown : {"DBEdit1", "DBEdit3", "Edit1", "Edit2"})
            QVERIFY2(child(shown)->isVisible(), shown);
    }
    QCoreApplication::processEvents();
}

void TestLayout::nothingCutInItsStates() {
    QFETCH(QString, window);
    QFETCH(QString, state);
    QFETCH(QString, sheet);
    qApp->setStyleSheet(sheet);
    w_ = testwindows::make(qPrintable(window), *dm_);
    w_->show();
    QVERIFY(QTest::qWaitForWindowExposed(w_));
    putInState(window, state);
    if (QTest::currentTestFailed())
        return;
    const QString shots = qEnvironmentVariable("TIZGEN_SHOTS");
    if (!shots.isEmpty())
        w_->grab().save(QDir(shots).filePath(QStringLiteral("layout-%1-%2-%3.png")
                                                 .arg(window, state, sheet.isEmpty() ? "normal" : "14pt")));
    const QStringList faults = testsupport::layoutFaults(w_, stackedIn(window));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    QVERIFY(w_->width() >= w_->minimumSizeHint().width());
    QVERIFY(w_->height() >= w_->minimumSizeHint().height());
}

namespace {

// how far apart two colours are to the eye: 1 the same, 21 black on white
double contrast(const QColor& a, const QColor& b) {
    auto channel = [](int v) {
        const double c = v / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    auto luminance = [&](const QColor& c) {
        return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// the text of every shown field, caption and button against what it is drawn on
QStringList unreadable(const QWidget* window) {
    QStringList out;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || !w->isEnabled())
            continue;
        QPalette::ColorRole back, text;
        if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w)) {
            back = QPalette::Base;
            text = QPalette::Text;
        } else if (qobject_cast<const QLabel*>(w)) {
            back = QPalette::Window;
            text = QPalette::WindowText;
        } else if (qobject_cast<const QAbstractButton*>(w)) {
            back = QPalette::Button;
            text = QPalette::ButtonText;
        } else {
            continue;
        }
        const QPalette& p = w->palette();
        if (contrast(p.color(back), p.color(text)) < 3.0)
            out << QStringLiteral("%1 (%2): %3 on %4")
                       .arg(w->objectName(), QLatin1String(w->metaObject()->className()),
                            p.color(text).name(), p.color(back).name());
    }
    return out;
}

}  // namespace

// A dark desktop theme: every field reads, with the focus in it and out of it; no window paints
// a light field under the theme's light text, nor dark text on the theme's dark face
void TestLayout::readableInADarkTheme_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("state");
    QTest::newRow("card being changed") << QStringLiteral("card") << QStringLiteral("changing");
    QTest::newRow("dialer with its settings") << QStringLiteral("dialer") << QStringLiteral("settings");
}

void TestLayout::readableInADarkTheme() {
    QFETCH(QString, window);
    QFETCH(QString, state);
    const QPalette light = QApplication::palette();
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::AlternateBase, QColor(50, 50, 50));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(55, 55, 58));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    QApplication::setPalette(dark);
    auto restore = qScopeGuard([&] { QApplication::setPalette(light); });
    w_ = testwindows::make(qPrintable(window), *dm_);
    w_->show();
    QVERIFY(QTest::qWaitForWindowExposed(w_));
    putInState(window, state);
    if (QTest::currentTestFailed())
        return;
    QStringList faults = unreadable(w_);
    // each field in turn with the focus
    QList<QWidget*> fields;
    for (QWidget* f : w_->findChildren<QWidget*>())
        if ((qobject_cast<QLineEdit*>(f) || qobject_cast<QPlainTextEdit*>(f)) && f->isVisible() &&
            f->isEnabled() && (f->focusPolicy() & Qt::TabFocus))
            fields << f;
    QVERIFY(fields.size() > 3);
    for (QWidget* f : fields) {
        f->setFocus();
        QCoreApplication::processEvents();
        for (const QString& fault : unreadable(w_))
            faults << QStringLiteral("with the focus in %1: ").arg(f->objectName()) + fault;
    }
    faults.removeDuplicates();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestLayout)
#include "test_layout.moc"
