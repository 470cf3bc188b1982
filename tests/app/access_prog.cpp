// Shows every window of the program at once on a real display and waits: the AT-SPI check
// (atspi_check.py) reads them from outside, as a screen reader does.
#include "tests/app/allwindows.h"
#include "tests/support/scripted.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("tizgen-access"));
    QTemporaryDir dir;
    testsupport::ScriptedDialogs dialogs;
    TDMKuvPro dm(dir.path());
    dm.FormT->open();
    dm.MustFirmaTanTbl->open();
    QList<QWidget*> shown;
    for (const testwindows::Window& w : testwindows::windows()) {
        QWidget* win = w.make(dm);
        win->show();
        shown << win;
    }
    QTimer::singleShot(500, [] {
        std::puts("hazır");
        std::fflush(stdout);
    });
    const int rc = app.exec();
    qDeleteAll(shown);
    return rc;
}
