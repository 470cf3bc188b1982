// Every window of the program with a larger font: nothing cut, nothing out of its window,
// nothing lying on something else, at the normal font and with a style sheet of 14 pt (the
// desktop's large-text setting); the same test runs again at twice the scale.
#include "data/datamodule.h"
#include "tests/app/allwindows.h"
#include "tests/support/keys.h"
#include "tests/support/layoutcheck.h"
#include "tests/support/scripted.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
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
    if (window == QLatin1String("labels"))
        return {QStringLiteral("OrnekAlan")};  // the sample label: its texts lie on its outline
    return {};
}

// windows still placed by fixed pixels; each leaves the list when it is laid out
const QStringList notLaidOutYet = {};

// windows whose text is still unreadable on a dark desktop; each leaves the list when mended
const QStringList darkNotReadableYet = {};

// the relative luminance of a colour and the contrast of two
double luminance(const QColor& c) {
    auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// a dark desktop: Fusion's colours turned to night
QPalette darkPalette() {
    QPalette p;
    const QColor window(0x35, 0x35, 0x35), base(0x23, 0x23, 0x23), text(0xEE, 0xEE, 0xEE);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x2D, 0x2D, 0x2D));
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x90, 0x90, 0x90));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
    p.setColor(QPalette::Midlight, QColor(0x45, 0x45, 0x45));
    p.setColor(QPalette::Mid, QColor(0x2A, 0x2A, 0x2A));
    p.setColor(QPalette::Dark, QColor(0x20, 0x20, 0x20));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::Link, QColor(0x6A, 0xB0, 0xFF));
    for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, r, QColor(0x80, 0x80, 0x80));
    return p;
}

// the colour behind a widget that paints no background of its own: its nearest ancestor's that
// does (or the window's)
QColor behind(const QWidget* w) {
    for (const QWidget* a = w; a; a = a->parentWidget())
        if (a->autoFillBackground() || a->isWindow() || a->testAttribute(Qt::WA_StyledBackground))
            return a->palette().color(a->backgroundRole());
    return w->palette().color(QPalette::Window);
}

// Text that would not be read on a dark desktop: the colours a widget shows its text in, and
// those of the items of a list or table, with a contrast below 3:1.
QStringList unreadable(QWidget* window) {
    QStringList out;
    auto check = [&out](const QWidget* w, const QString& what, const QColor& fg, const QColor& bg) {
        const double c = contrast(fg, bg);
        if (c < 3.0)
            out << QStringLiteral("%1 (%2)%3: %4 on %5, contrast %6")
                       .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()), what,
                            fg.name(), bg.name())
                       .arg(c, 0, 'f', 2);
    };
    QList<QWidget*> all = window->findChildren<QWidget*>();
    all.prepend(window);
    for (QWidget* w : all) {
        if (!w->isVisible() || !w->isEnabled())
            continue;
        const QPalette& p = w->palette();
        if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty())
            check(w, QString(), p.color(w->foregroundRole()), behind(w));
        else if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->text().isEmpty()) {
            if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))
                check(w, QString(), p.color(QPalette::WindowText), behind(w));
            else
                check(w, QString(), p.color(QPalette::ButtonText), p.color(QPalette::Button));
        } else if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                   qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w))
            check(w, QString(), p.color(QPalette::Text), p.color(QPalette::Base));
        if (auto* v = qobject_cast<QAbstractItemView*>(w); v && v->model()) {
            check(w, QString(), p.color(QPalette::Text), p.color(QPalette::Base));
            const int rows = std::min(v->model()->rowCount(v->rootIndex()), 50);
            const int columns = std::min(v->model()->columnCount(v->rootIndex()), 20);
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c) {
                    const QModelIndex i = v->model()->index(r, c, v->rootIndex());
                    if (i.data(Qt::DisplayRole).toString().isEmpty() ||
                        v->selectionModel()->isSelected(i))
                        continue;
                    const QVariant fg = i.data(Qt::ForegroundRole);
                    const QVariant bg = i.data(Qt::BackgroundRole);
                    if (!fg.isValid() && !bg.isValid())
                        continue;
                    check(w, QStringLiteral(" row %1 column %2").arg(r).arg(c),
                          fg.isValid() ? fg.value<QBrush>().color() : p.color(QPalette::Text),
                          bg.isValid() ? bg.value<QBrush>().color() : p.color(QPalette::Base));
                }
        }
    }
    return out;
}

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
    void readableWhenDark_data();
    void readableWhenDark();

private:
    /// The card being added (with its category list dropped down) or changed; the dialer with
    /// its settings rows, an extension and a transfer number.
    void putInState(const QString& window, const QString& state);
    /// The window made, shown and put in that state.
    void showInState(const QString& window, const QString& state) {
        w_ = testwindows::make(qPrintable(window), *dm_);
        w_->show();
        QVERIFY(QTest::qWaitForWindowExposed(w_));
        putInState(window, state);
    }
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<testsupport::ScriptedDialogs> dlg_;
    TDMKuvPro* dm_ = nullptr;
    QWidget* w_ = nullptr;
    QStyle* lightStyle_ = nullptr;  ///< the style to go back to after a dark case
    QPalette lightPalette_;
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
    if (lightStyle_) {
        QApplication::setStyle(lightStyle_);  // the application owns the style it is given
        QApplication::setPalette(lightPalette_);
        lightStyle_ = nullptr;
    }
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
    const QString font = sheet.isEmpty() ? QStringLiteral("normal") : QStringLiteral("14pt");
    if (!shots.isEmpty())
        w_->grab().save(QDir(shots).filePath(QStringLiteral("layout-%1-%2.png").arg(name, font)));
    QStringList faults = testsupport::layoutFaults(w_, stackedIn(name));
    // every page of a tabbed window, not only the first
    for (QTabWidget* tabs : w_->findChildren<QTabWidget*>()) {
        for (int i = 0; i < tabs->count(); ++i) {
            if (i == tabs->currentIndex() || !tabs->isVisible())
                continue;
            tabs->setCurrentIndex(i);
            QCoreApplication::processEvents();
            if (!shots.isEmpty())
                w_->grab().save(QDir(shots).filePath(
                    QStringLiteral("layout-%1-%2-tab%3.png").arg(name, font).arg(i)));
            for (const QString& f : testsupport::layoutFaults(w_, stackedIn(name)))
                faults << QStringLiteral("page \"%1\": ").arg(tabs->tabText(i)) + f;
        }
        tabs->setCurrentIndex(0);
    }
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
    showInState(window, state);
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
    QApplication::setPalette(darkPalette());
    auto restore = qScopeGuard([&] { QApplication::setPalette(light); });
    showInState(window, state);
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

void TestLayout::readableWhenDark_data() {
    QTest::addColumn<int>("which");
    const QVector<testwindows::Window> all = windows();
    for (int i = 0; i < all.size(); ++i) QTest::newRow(all[i].name) << i;
}

// On a dark desktop every text stays readable: no colour fixed for a light one is left with too
// little contrast against the dark colours around it.
void TestLayout::readableWhenDark() {
    QFETCH(int, which);
    const QString name = QLatin1String(windows()[which].name);
    lightPalette_ = QApplication::palette();
    lightStyle_ = QStyleFactory::create(QApplication::style()->name());
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(darkPalette());
    w_ = windows()[which].make(*dm_);
    w_->show();
    QVERIFY(QTest::qWaitForWindowExposed(w_));
    QCoreApplication::processEvents();
    const QString shots = qEnvironmentVariable("TIZGEN_SHOTS");
    if (!shots.isEmpty())
        w_->grab().save(QDir(shots).filePath(QStringLiteral("dark-%1.png").arg(name)));
    QStringList faults = unreadable(w_);
    for (QTabWidget* tabs : w_->findChildren<QTabWidget*>()) {
        for (int i = 1; i < tabs->count() && tabs->isVisible(); ++i) {
            tabs->setCurrentIndex(i);
            QCoreApplication::processEvents();
            if (!shots.isEmpty())
                w_->grab().save(
                    QDir(shots).filePath(QStringLiteral("dark-%1-tab%2.png").arg(name).arg(i)));
            for (const QString& f : unreadable(w_))
                faults << QStringLiteral("page \"%1\": ").arg(tabs->tabText(i)) + f;
        }
    }
    if (darkNotReadableYet.contains(name) && !faults.isEmpty())
        QEXPECT_FAIL("", "colours still fixed for a light desktop", Continue);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestLayout)
#include "test_layout.moc"
