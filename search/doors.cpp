/*
 * Keeps one search window and one dialer window for the run, each built on its first request and
 * held by a QPointer, so a deleted window is built again on the next request. Both are plugged
 * into the card window's search and dial doors.
 */
#include "search/doors.h"

#include "card/doors.h"
#include "data/datamodule.h"
#include "search/arabul.h"
#include "search/frmara.h"

#include <QPointer>

namespace search {

namespace {
QPointer<TAraBul>& araBulWindow() {
    static QPointer<TAraBul> w;
    return w;
}
QPointer<TFrmAra>& frmAraWindow() {
    static QPointer<TFrmAra> w;
    return w;
}
}  // namespace

TAraBul* araBul(QWidget* parent) {
    auto& w = araBulWindow();
    // The parent counts only on the first call; later calls return the kept window under its first
    // parent.
    if (!w)
        w = new TAraBul(DMKuvPro, parent);
    return w;
}

TFrmAra* frmAra(QWidget* parent) {
    auto& w = frmAraWindow();
    if (!w)
        w = new TFrmAra(DMKuvPro, parent);
    return w;
}

void destroyWindows() {
    delete araBulWindow().data();
    delete frmAraWindow().data();
}

void installDoors() {
    card::doors().search = [](const card::DoorContext& ctx) {
        TAraBul* w = araBul(ctx.window);
        w->exec();
        // The search door returns the Kod of the hit highlighted when the modal run ends.
        return w->selectedKod();
    };
    card::doors().dial = [](const card::DoorContext& ctx) {
        TFrmAra* w = frmAra(ctx.window);
        w->setKod(ctx.kod);
        w->exec();
    };
}

}  // namespace search
