/*
 * Shows the progress of a data-file conversion in an application-modal window that has only a
 * caption bar. ConversionShown installs a handler through data::setConversionProgressHandler for
 * as long as it lives and clears it on destruction. The handler makes the window on the first
 * report, passes every report to showProgress, and hides the window once the last part reports
 * done. showProgress maps the whole fraction onto a 0..1000 bar and lets the window repaint while
 * the user's input waits. The window refuses every close request, so only the handler takes it
 * away.
 */
#include "app/conversionwindow.h"

#include "data/database.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {
// The bar runs 0..kBarEnd, a thousand steps, so even slow progress on a large file moves it.
const int kBarEnd = 1000;
}

ConversionWindow::ConversionWindow(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("DonusumPenceresi"));
    setWindowTitle(QString::fromUtf8("Veri dosyası"));
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    caption_ = new QLabel(QString::fromUtf8("Veri dosyası yeni biçime çevriliyor"));
    caption_->setObjectName(QStringLiteral("BaslikLbl"));
    QFont bold = caption_->font();
    bold.setBold(true);
    caption_->setFont(bold);
    auto* note = new QLabel(QString::fromUtf8(
        "Dosya bu sürümün biçimine getiriliyor. Büyük bir dosyada birkaç dakika sürebilir; iş "
        "bitene dek programı kapatmayın. Yarıda kalırsa dosya eski biçimiyle kalır."));
    note->setObjectName(QStringLiteral("AciklamaLbl"));
    note->setWordWrap(true);
    step_ = new QLabel;
    step_->setObjectName(QStringLiteral("AdimLbl"));
    bar_ = new QProgressBar;
    bar_->setObjectName(QStringLiteral("DonusumBar"));
    bar_->setRange(0, kBarEnd);
    bar_->setValue(0);
    // the bar is named by the caption above it; the step is its description
    caption_->setBuddy(bar_);
    bar_->setAccessibleName(caption_->text());
    layout->addWidget(caption_);
    layout->addWidget(note);
    layout->addSpacing(6);
    layout->addWidget(step_);
    layout->addWidget(bar_);
    setMinimumWidth(440);
}

void ConversionWindow::showProgress(const data::ConversionProgress& p) {
    const QString step =
        QString::fromUtf8("Adım %1 / %2: %3").arg(p.part).arg(p.parts).arg(p.what);
    // The label and the bar's accessible description change only when the step text does, not on
    // every report within a step.
    if (step_->text() != step) {
        step_->setText(step);
        bar_->setAccessibleDescription(step);
    }
    // Rounded to the nearest step: for a whole() of 0.4567, 456.7 + 0.5 gives 457.2, cut to 457.
    bar_->setValue(int(p.whole() * kBarEnd + 0.5));
    if (!isVisible()) {
        show();
        raise();
    }
    // Paint and timer events are handled here, but keys and clicks stay queued, so the user cannot
    // act on the program while the conversion runs.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ConversionWindow::closeEvent(QCloseEvent* e) {
    // the work goes on whatever the window's frame is asked: it is taken away when done
    e->ignore();
}

ConversionShown::ConversionShown() {
    // The lambda captures this, so the destructor must clear the handler; this is also why the
    // class cannot be copied.
    data::setConversionProgressHandler([this](const data::ConversionProgress& p) {
        if (!window_)
            window_ = std::make_unique<ConversionWindow>();
        window_->showProgress(p);
        // gone before the message that tells of the conversion comes up
        if (p.part == p.parts && p.done >= 1)
            window_->hide();
    });
}

ConversionShown::~ConversionShown() {
    data::setConversionProgressHandler(nullptr);
}
