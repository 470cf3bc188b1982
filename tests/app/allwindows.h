#pragma once

// The program's windows, each made as its door makes it, for the tests that look at all of
// them (names for a screen reader, larger fonts).
#include "calc/hspmakina.h"
#include "card/benzerkartlar.h"
#include "card/firmatan.h"
#include "card/silinenkartlar.h"
#include "data/cursor.h"
#include "data/datamodule.h"
#include "data/sqlite.h"
#include "labels/etiket.h"
#include "layouts/fatduzen.h"
#include "layouts/faturaayar.h"
#include "report/epostaayar.h"
#include "report/preview.h"
#include "report/searchdlg.h"
#include "search/arabul.h"
#include "search/frmara.h"
#include "sync/esitlemeayar.h"
#include "tests/report/fixture.h"

#include <QVector>
#include <functional>

namespace testwindows {

using Make = std::function<QWidget*(TDMKuvPro&)>;

struct Window {
    const char* name;
    Make make;
};

// the program's windows, each made as its door makes it
inline QVector<Window> windows() {
    return {
        {"card", [](TDMKuvPro&) { return new TFirmaTan; }},
        {"search", [](TDMKuvPro& dm) { return new search::TAraBul(&dm); }},
        {"dialer",
         [](TDMKuvPro& dm) {
             auto* w = new search::TFrmAra(&dm);
             w->setKod(TDMKuvPro::producerKod);
             return w;
         }},
        {"labels", [](TDMKuvPro&) { return new labels::TFrmEtiket; }},
        {"designer", [](TDMKuvPro& dm) { return new layouts::TFaturaAyar(dm); }},
        {"tabular editor", [](TDMKuvPro& dm) { return new layouts::TFatDuzen(dm); }},
        {"preview",
         [](TDMKuvPro&) {
             auto* w = new report::TQRStandardPreview;
             auto ds = fixture::people(100);
             report::Report r;
             fixture::buildReport(r, ds.get());
             w->setPrepared(r.prepare());
             return w;
         }},
        {"preview search", [](TDMKuvPro&) { return new report::TSearchDlg; }},
        {"calculator", [](TDMKuvPro&) { return new calc::THspMakina; }},
        {"similar cards",
         [](TDMKuvPro& dm) {
             // a pair to merge, so that its choices are shown too
             dm.Tizgen().connection().exec(QString::fromUtf8(
                 "INSERT INTO Mustfirmadata (Kod, Isim, MF, Firma, Telefon, Istihbarat, "
                 "CariAldiToplam, CariVerdiToplam, Gizli) VALUES "
                 "(900, 'Nurcan Işık', 'M', 'Işık Kırtasiye', '0312 418 00 01', 'Peşin öder.', 0, 0, 0), "
                 "(901, 'NURCAN IŞIK', 'M', 'Işık Ltd.', '0 312 418 00 01', 'Salı arayın.', 0, 0, 0)"));
             return new TBenzerKartlar(dm);
         }},
        {"deleted cards",
         [](TDMKuvPro& dm) {
             // with a card in the trash, so that its list has a row
             data::Cursor c(dm.Tizgen(), QStringLiteral("Mustfirmadata"));
             c.open();
             c.append();
             c.setValue(QStringLiteral("Isim"), QString::fromUtf8("Silinen Kişi"));
             c.post();
             c.remove();
             return new card::TSilinenKartlar(dm.Tizgen());
         }},
        {"e-mail settings",
         [](TDMKuvPro& dm) {
             return new report::TEPostaAyar(nullptr,
                                            dm.Tizgen().folder() + QStringLiteral("/eposta.ini"));
         }},
        {"sync settings",
         [](TDMKuvPro& dm) {
             return new cardsync::TEsitlemeAyar(
                 nullptr, dm.Tizgen().folder() + QStringLiteral("/carddav.ini"));
         }},
    };
}

/// The window of that name.
inline QWidget* make(const char* name, TDMKuvPro& dm) {
    for (const Window& w : windows())
        if (qstrcmp(w.name, name) == 0)
            return w.make(dm);
    return nullptr;
}

}  // namespace testwindows
