/*
 * Connects the card window's print and form buttons to one shared card report and its preview, and
 * serves the print-form chooser. YazdirClick narrows the contact cursor to the chosen scope,
 * places the report and hands it to the replaceable showCardPreview. BitBtn6Click opens the
 * designer on the form in use. Both handlers open the label window instead when the label layout
 * is in use, and every entry point returns at once when there is no data module. installPrintDoors
 * must run before the two handlers can be reached through doors().
 */
#include "card/printdoors.h"

#include "data/datamodule.h"
#include "dialogs/service.h"
#include "layouts/itemstring.h"
#include "layouts/layoutrow.h"
#include "report/preview.h"

#include <QPointer>
#include <memory>

namespace card {

namespace {

// A window that this build does not carry (its door is not set): said, not silently skipped.
void missingWindow(const QString& what) {
    // It is shown as an information box with a single OK button.
    dialogs::service().message({QStringLiteral("Form"),
                                QString::fromUtf8("%1 bu sürümde yok.").arg(what),
                                dialogs::Icon::Information, dialogs::Ok, dialogs::Ok});
}

}  // namespace

void defaultCardPreview(CardReport& r, QWidget* parent) {
    report::Report& q = r.QuickRep1;
    // the placement has run already; the window only prepares and shows the pages
    auto setUp = std::move(q.beforePrint);
    q.beforePrint = nullptr;
    struct Restore {
        report::Report& q;
        std::function<void(report::Report&)>& setUp;
        ~Restore() { q.beforePrint = std::move(setUp); }
    } restore{q, setUp};
    {
        report::TQRStandardPreview w(parent);
        w.setWindowModality(Qt::ApplicationModal);
        w.show();
        // the card printout opens on the whole page (the window's own start is the page width)
        w.ZoomFitClick();
        // The report is prepared only after the zoom is set and the window is showing.
        w.prepare(q);
        w.exec();
    }
    if (q.afterPreview)
        q.afterPreview(q);
}

std::function<void(CardReport& r, QWidget* parent)> showCardPreview = defaultCardPreview;

CardReport& cardReport() {
    static std::unique_ptr<CardReport> r;
    static QPointer<TDMKuvPro> owner;
    // a new data module (a test's fresh database) gets a new report
    if (!r || !owner || owner != DMKuvPro) {
        r = std::make_unique<CardReport>(*DMKuvPro);
        owner = DMKuvPro;
    }
    return *r;
}

void YazdirClick(const DoorContext& ctx) {
    if (!DMKuvPro)
        return;
    data::Cursor& cards = *DMKuvPro->MustFirmaTanTbl;
    // the filter and record go back whatever happens below
    CursorPlace keep(cards);
    try {
        // The scope filter is built on top of the filter the cursor already has.
        cards.setFilter(scopeFilter(ctx.printScope, ctx.kod, ctx.mf, cards.filter()));
        CardReport& r = cardReport();
        r.QuickRep1.title = ctx.caption;
        if (layouts::layoutInUse(*DMKuvPro->AyarTbl) == layouts::labelLayoutName()) {
            // The label window gets 0 from here and 1 from the form button.
            if (doors().labels)
                doors().labels(ctx.window, 0);
            else
                missingWindow(QString::fromUtf8("Etiket penceresi"));
            return;
        }
        r.formName.clear();
        r.QuickRep1BeforePrint();
        // When showCardPreview is null, the report is placed but not shown.
        if (showCardPreview)
            showCardPreview(r, ctx.window);
    } catch (const std::exception& e) {
        dialogs::showException(e);
    }
}

void BitBtn6Click(const DoorContext& ctx) {
    if (!DMKuvPro)
        return;
    try {
        const QString form = layouts::layoutInUse(*DMKuvPro->AyarTbl);
        if (form == layouts::labelLayoutName()) {
            if (doors().labels)
                doors().labels(ctx.window, 1);
            else
                missingWindow(QString::fromUtf8("Etiket penceresi"));
            return;
        }
        // The form table is moved to the form in use before the designer opens on it.
        layouts::moveToLayout(*DMKuvPro->FormT, form);
        if (doors().designer)
            doors().designer(ctx.window);
        else
            missingWindow(QString::fromUtf8("Form tasarımcısı"));
    } catch (const std::exception& e) {
        dialogs::showException(e);
    }
}

QString TekSecDropDown() {
    if (!DMKuvPro)
        return {};
    try {
        return layouts::layoutInUse(*DMKuvPro->AyarTbl);
    } catch (const std::exception& e) {
        dialogs::showException(e);
        // After the error is shown, the chooser gets an empty name.
        return {};
    }
}

void TekSecCloseUp(const QString& name) {
    if (!DMKuvPro)
        return;
    try {
        layouts::chooseLayout(*DMKuvPro->AyarTbl, name);
    } catch (const std::exception& e) {
        dialogs::showException(e);
    }
}

void installPrintDoors() {
    doors().print = YazdirClick;
    doors().form = BitBtn6Click;
}

}  // namespace card
