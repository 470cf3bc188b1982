/*
 * Queries the AYARLAR table for layout names and holds the naming rules of FormT.
 * installLayoutRules hangs two handlers on FormT that share one Rename object. BeforePost checks
 * the name through layoutNameFault and records the stored name of a row being edited. AfterPost
 * compares that name with the posted one, so that the settings row follows a rename.
 */
#include "layouts/layoutrows.h"

#include "data/datamodule.h"
#include "data/errors.h"
#include "dialogs/service.h"

#include <QVariant>

namespace layouts {

QStringList layoutNames(TDMKuvPro& dm) {
    data::Statement st = dm.Tizgen().connection().prepare(
        QStringLiteral("SELECT Isim FROM AYARLAR ORDER BY Isim, rowid"));
    QStringList out;
    while (st.step()) out << st.text(0);
    return out;
}

bool layoutExists(TDMKuvPro& dm, const QString& name) {
    data::Statement st = dm.Tizgen().connection().prepare(
        QStringLiteral("SELECT 1 FROM AYARLAR WHERE Isim=? LIMIT 1"));
    st.bind(1, name);
    return st.step();
}

namespace {

// The stored name of the row being posted, taken before the post for the settings' sake.
struct Rename {
    QString oldName;
};

void refuse(const QString& text) {
    dialogs::service().message(
        {QString::fromUtf8("Form Adı"), text, dialogs::Icon::Warning, dialogs::Ok, dialogs::Ok});
    // Throwing Abort after the warning ends the BeforePost handler before it records the old name.
    throw data::Abort();
}

}  // namespace

QString layoutNameFault(TDMKuvPro& dm) {
    data::Cursor& c = *dm.FormT;
    const QString name = c.text(QStringLiteral("Isim"));
    if (name.trimmed().isEmpty())
        return QString::fromUtf8("Formun bir adı olmalı: ad kutusu boş bırakılamaz.");
    data::Statement st = dm.Tizgen().connection().prepare(
        QStringLiteral("SELECT 1 FROM AYARLAR WHERE Isim=? AND rowid<>? LIMIT 1"));
    st.bind(1, name);
    // A row being inserted has no rowid yet, so -1 is bound and every row with the same name
    // counts as a clash. An edited row leaves itself out of the comparison.
    st.bind(2, c.state() == data::State::Insert ? qint64(-1) : c.rowId());
    if (st.step())
        return QString::fromUtf8(
                   "\"%1\" adında bir form zaten var. Form adı başka bir "
                   "formunkiyle aynı olamaz.")
            .arg(name);
    return QString();
}

void installLayoutRules(TDMKuvPro& dm) {
    data::Cursor* formT = dm.FormT;
    // The property marks the cursor, so a second call on the same module does not hang the
    // handlers a second time.
    if (formT->property("layoutRules").toBool())
        return;
    formT->setProperty("layoutRules", true);
    auto rename = std::make_shared<Rename>();
    TDMKuvPro* module = &dm;
    formT->on(data::Event::BeforePost, [module, rename](data::DataSet& set) {
        auto& c = static_cast<data::Cursor&>(set);
        const QString fault = layoutNameFault(*module);
        if (!fault.isEmpty())
            refuse(fault);
        // The old name is cleared on every post, so an insert or an unchanged name never passes a
        // stale name on to AfterPost.
        rename->oldName.clear();
        if (c.state() == data::State::Edit) {
            // recordAt at the current row gives the values as stored, before this edit. Its Isim
            // is the name the settings may still refer to.
            const QVector<QVariant> stored = c.recordAt(c.recNo());
            const int i = c.fieldIndex(QStringLiteral("Isim"));
            if (i >= 0 && i < stored.size())
                rename->oldName = stored[i].toString();
        }
    });
    formT->on(data::Event::AfterPost, [module, rename](data::DataSet& set) {
        const QString name = set.text(QStringLiteral("Isim"));
        const QString old = rename->oldName;
        rename->oldName.clear();
        if (old.isEmpty() || old == name)
            return;
        // the print form in use keeps being the one the user renamed
        data::Cursor* ayar = module->AyarTbl;
        if (!ayar->isOpen())
            ayar->open();
        // The settings row is left alone when it is itself being edited or when the table has no
        // row.
        if (ayar->isEditing() || ayar->isEmpty())
            return;
        if (ayar->text(QStringLiteral("TizgenSec")) != old)
            return;
        ayar->edit();
        ayar->setValue(QStringLiteral("TizgenSec"), name);
        ayar->post();
    });
}

}  // namespace layouts
