#pragma once

#include <QWidget>
#include <memory>

class QLabel;
class QProgressBar;

namespace data {
struct ConversionProgress;
}

/// The window shown while a data file of an older format is brought up to date: what is being
/// done and how far the whole has come. It has no way to stop the work half-way (the conversion
/// is written whole or not at all) and does not close before the work is done.
class ConversionWindow : public QWidget {
    Q_OBJECT
public:
    explicit ConversionWindow(QWidget* parent = nullptr);
    /// Shows the progress and lets the window be drawn; the user's keys and clicks wait.
    void showProgress(const data::ConversionProgress& p);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    QLabel* caption_;
    QLabel* step_;
    QProgressBar* bar_;
};

/// While it lives, a conversion of the data file is shown in a ConversionWindow, made when one
/// begins and gone with it.
class ConversionShown {
public:
    ConversionShown();
    ~ConversionShown();
    ConversionShown(const ConversionShown&) = delete;
    ConversionShown& operator=(const ConversionShown&) = delete;

private:
    std::unique_ptr<ConversionWindow> window_;
};
