#pragma once

#include "data/datamodule.h"
#include "tests/support/scripted.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace layouttest {

/// A scripted dialog service that also answers the font dialog.
class Dialogs : public testsupport::ScriptedDialogs {
public:
    QList<dialogs::FontRequest> fontRequests;
    /// Next answers to the font dialog: family and size; an empty family cancels.
    QList<QPair<QString, int>> fonts;

    bool chooseFont(dialogs::FontRequest& r) override {
        fontRequests << r;
        if (fonts.isEmpty())
            return false;
        const auto f = fonts.takeFirst();
        if (f.first.isEmpty())
            return false;
        r.family = f.first;
        r.pointSize = f.second;
        return true;
    }
};

/// A data folder with the seeded tables and the data module on it; FormT stands on the row
/// named first (or on "Tizgen Formu").
class Data {
public:
    Data() : dm(std::make_unique<TDMKuvPro>(dir.path())) {
        dm->FormT->open();
        dm->AyarTbl->open();
    }

    /// Adds a layout row with these item strings (item n = strs[n - 1]).
    void addLayout(const QString& name, const QStringList& strs) {
        data::Cursor* f = dm->FormT;
        f->append();
        f->setValue(QStringLiteral("Isim"), name);
        for (int n = 1; n <= strs.size(); ++n)
            f->setValue(QStringLiteral("Str%1").arg(n), strs[n - 1]);
        f->post();
    }
    void standOn(const QString& name) { QVERIFY(dm->FormT->locate(QStringLiteral("Isim"), name)); }
    /// Str n of a layout as stored in the file (null QString when the row does not exist).
    QString stored(const QString& name, int n) {
        data::Statement st = dm->Tizgen().connection().prepare(
            QStringLiteral("SELECT coalesce(Str%1,'') FROM AYARLAR WHERE Isim=?").arg(n));
        st.bind(1, name);
        return st.step() ? st.text(0) : QString();
    }
    QStringList names() {
        data::Statement st = dm->Tizgen().connection().prepare(
            QStringLiteral("SELECT Isim FROM AYARLAR ORDER BY Isim"));
        QStringList out;
        while (st.step()) out << st.text(0);
        return out;
    }
    QString tizgenSec() {
        data::Statement st =
            dm->Tizgen().connection().prepare(QStringLiteral("SELECT TizgenSec FROM Datanames"));
        return st.step() ? st.text(0) : QString();
    }

    QTemporaryDir dir;
    std::unique_ptr<TDMKuvPro> dm;
};

}  // namespace layouttest
