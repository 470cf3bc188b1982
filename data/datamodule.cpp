/*
 * Builds the shared data module over one Database: four table cursors, two queries and three data
 * sources, each given the module as its QObject parent, plus the watcher for outside writes. The
 * constructor binds the record rules to the cursors' events, makes the module the global DMKuvPro
 * if none is set, and then runs DataModuleCreate, which reads the locale values and makes the
 * missing tables of a new folder. The BeforePost and BeforeDelete rules refuse any change to the
 * producer's card with a message and an Abort. The AfterPost rule looks up the sponsor pictures
 * that match the saved card and hands them to the shell's hook.
 */
#include "data/datamodule.h"

#include "data/datafolder.h"
#include "data/rules.h"
#include "dialogs/service.h"

#include <QDir>
#include <QFileInfo>

// Null until a module is made. Only the first module claims it, and a module's destructor clears
// it only while it still points at that module.
TDMKuvPro* DMKuvPro = nullptr;

TDMKuvPro::TDMKuvPro(const QString& folder, QObject* parent)
    : QObject(parent), db_(std::make_unique<data::Database>(folder)) {
    MustFirmaTanTbl = new data::Cursor(*db_, QStringLiteral("Mustfirmadata"), this);
    MustFirmaTanTbl->setObjectName(QStringLiteral("MustFirmaTanTbl"));
    AyarTbl = new data::Cursor(*db_, QStringLiteral("Datanames"), this);
    AyarTbl->setObjectName(QStringLiteral("AyarTbl"));
    AyarTbl->setFiltered(false);
    CariBagimsiz = new data::Cursor(*db_, QStringLiteral("Datanames"), this);
    CariBagimsiz->setObjectName(QStringLiteral("CariBagimsiz"));
    FormT = new data::Cursor(*db_, QStringLiteral("AYARLAR"), this);
    FormT->setObjectName(QStringLiteral("FormT"));
    FormT->setFiltered(false);
    IthQ = new data::Query(*db_, this);
    IthQ->setObjectName(QStringLiteral("IthQ"));
    IthQ->setSql(QStringLiteral("Select * from DataNames"));
    MasrafQ = new data::Query(*db_, this);
    MasrafQ->setObjectName(QStringLiteral("MasrafQ"));
    MasrafQ->setSql(QStringLiteral("Select * from DataNames"));
    MustFirmaTanS = new data::DataSource(MustFirmaTanTbl, this);
    AyarS = new data::DataSource(AyarTbl, this);
    FormS = new data::DataSource(FormT, this);
    outsideChanges = new data::OutsideChanges(*db_, this);

    // All four cursors get the same BeforeOpen rule, so each of them has its table checked before
    // it opens, not only the contact table.
    for (data::Cursor* c : {MustFirmaTanTbl, AyarTbl, CariBagimsiz, FormT})
        c->on(data::Event::BeforeOpen, [this](data::DataSet& s) { MustFirmaTanTblBeforeOpen(s); });
    MustFirmaTanTbl->on(data::Event::BeforePost,
                        [this](data::DataSet& s) { MustFirmaTanTblBeforePost(s); });
    MustFirmaTanTbl->on(data::Event::AfterPost,
                        [this](data::DataSet& s) { MustFirmaTanTblAfterPost(s); });
    MustFirmaTanTbl->on(data::Event::BeforeDelete,
                        [this](data::DataSet& s) { MustFirmaTanTblBeforeDelete(s); });
    // A second module leaves the global pointing at the first.
    if (!DMKuvPro)
        DMKuvPro = this;
    // Runs last, once every cursor exists and the handlers are bound.
    DataModuleCreate();
}

TDMKuvPro::~TDMKuvPro() {
    if (DMKuvPro == this)
        DMKuvPro = nullptr;
}

void TDMKuvPro::DataModuleCreate() {
    // Read once, so a locale change during the run is not picked up.
    localeValues = data::localeValues(QLocale::system());
    // a data folder without the label table is a new one: make every missing table
    if (!db_->tableExists(QStringLiteral("Etiket")))
        db_->createMissingTables();
}

void TDMKuvPro::MustFirmaTanTblBeforeOpen(data::DataSet& set) {
    // Only a Cursor has a table to check; any other data set passed here is let through unchecked.
    if (auto* c = qobject_cast<data::Cursor*>(&set))
        db_->checkTable(c->table().name);
}

void TDMKuvPro::MustFirmaTanTblBeforePost(data::DataSet& set) {
    auto* c = qobject_cast<data::Cursor*>(&set);
    const QVariant kod = set.value(QStringLiteral("Kod"));
    // the stored key counts too, so the card cannot be moved away from Kod 5 either
    const bool producer = (!kod.isNull() && kod.toInt() == producerKod) ||
                          (c && set.state() == data::State::Edit && c->rowId() == producerKod);
    if (!producer)
        return;
    dialogs::service().message(
        {QString::fromUtf8("Değiştirilemez"),
         QString::fromUtf8(
             "Bu programın üreticisini değiştirmek istediniz. Program doğru çalışmayabilir."),
         dialogs::Icon::None, dialogs::Ok, dialogs::Ok});
    // Thrown after the user closes the message, so the post is abandoned with no second message
    // and the set stays in its editing state.
    throw data::Abort();
}

void TDMKuvPro::MustFirmaTanTblBeforeDelete(data::DataSet& set) {
    const QVariant kod = set.value(QStringLiteral("Kod"));
    // Only the Kod of the current record decides; a null Kod never matches, so such a record may
    // be deleted.
    if (kod.isNull() || kod.toInt() != producerKod)
        return;
    dialogs::service().message(
        {QString::fromUtf8("Silinemez"),
         QString::fromUtf8(
             "Bu programın üreticisini silmek istediniz. Program doğru çalışmayabilir."),
         dialogs::Icon::None, dialogs::Ok, dialogs::Ok});
    throw data::Abort();
}

void TDMKuvPro::MustFirmaTanTblAfterPost(data::DataSet& set) {
    if (!showSponsorPicture)
        return;  // nothing to show it on (the batch tool): the look-up is spared
    QStringList fields;
    // One text per advertisement field, in the order advertisementFields gives them.
    for (const QString& f : data::advertisementFields()) fields << set.text(f);
    for (int picture : data::advertisementMatches(fields)) {
        // the user's own picture in the data folder, else the one the program ships
        const QString path = data::findPicture(data::advertisementFile(picture), db_->folder());
        // A picture found in neither folder comes back empty and is skipped, so the other matches
        // are still shown.
        if (!path.isEmpty() && showSponsorPicture)
            showSponsorPicture(path);
    }
}

void TDMKuvPro::ShowCalculator() {
    // Does nothing until the calculator installs its hook.
    if (showCalculatorHook)
        showCalculatorHook();
}
