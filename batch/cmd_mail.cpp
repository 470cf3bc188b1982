#include "batch/commands.h"
#include "data/datamodule.h"
#include "dialogs/service.h"
#include "report/email_core.h"
#include "report/emailf.h"
#include "report/export.h"
#include "report/report.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>

namespace batch {

namespace {

/// Which cards go into the printout: "all", "category:X" or "card:KOD".
struct CardChoice {
    enum Kind { All, Category, Card } kind = All;
    QString category;
    qint64 kod = 0;
};

bool parseCards(const QString& text, CardChoice& c) {
    if (text == QLatin1String("all")) {
        c.kind = CardChoice::All;
        return true;
    }
    if (text.startsWith(QLatin1String("category:")) && text.size() > 9) {
        c.kind = CardChoice::Category;
        c.category = text.mid(9);
        return true;
    }
    if (text.startsWith(QLatin1String("card:"))) {
        bool ok = false;
        c.kod = text.mid(5).toLongLong(&ok);
        c.kind = CardChoice::Card;
        return ok && c.kod > 0;
    }
    return false;
}

QString cardText(data::DataSet* ds, const char* field) {
    return ds->value(QString::fromLatin1(field)).toString().trimmed();
}

/// The printout that is mailed: the phone directory of the address book's cards (name, firm,
/// numbers, category; cards without any number left out). One function, so that the card
/// window's own printing of the chosen form can take its place.
report::PreparedReport mailPrintout(TDMKuvPro& dm, const QString& form, const CardChoice& cards,
                                    const QString& title) {
    if (!form.isEmpty()) {
        data::Cursor* layouts = dm.FormT;
        if (!layouts->isOpen())
            layouts->open();
        if (!layouts->locate(QStringLiteral("Isim"), form))
            throw data::Error(data::Error::Code::State,
                              QString::fromUtf8("“%1” adlı bir form yok.").arg(form));
    }
    data::Cursor* c = dm.MustFirmaTanTbl;
    if (!c->isOpen())
        c->open();
    // the address book's view: every card but the reserved rows, in name order
    c->setFilter(QStringLiteral("MF<>'K' And MF<>'E' And MF<>'Y' And MF<>'H'"));
    c->setIndexName(QStringLiteral("IndIsim"));

    using report::Control;
    report::Report r;
    r.title = title;
    r.dataSet = c;
    r.page.leftMm = r.page.rightMm = 12;
    r.page.topMm = r.page.bottomMm = 12;
    struct Column {
        const char* heading;
        const char* field;
        int left, width;
    };
    // A4 less 12 mm on either side leaves 703 report pixels
    const Column columns[] = {{"İsim", "Isim", 0, 170},
                              {"Firma", "Firma", 175, 200},
                              {"İş Telefonu", "Telefon", 380, 95},
                              {"Ev Telefonu", "EvTelefon", 480, 95},
                              {"Fax", "Fax", 580, 88},
                              {"Türü", "MF", 672, 31}};
    const int width = 703;
    r.pageHeader.height = 56;
    Control head = Control::label(QStringLiteral("Baslik"), QRect(0, 0, width, 24), title);
    head.fontSize = 13;
    head.bold = true;
    r.pageHeader.controls << head;
    r.detail.height = 22;
    r.detail.controls << Control::hline(QStringLiteral("QRShape1"), QRect(0, 0, width, 1));
    for (const Column& col : columns) {
        Control h = Control::label(QString::fromUtf8(col.field), QRect(col.left, 36, col.width, 18),
                                   QString::fromUtf8(col.heading));
        h.bold = true;
        h.fontSize = 9;
        r.pageHeader.controls << h;
        Control f = Control::field(QString::fromUtf8(col.field), QRect(col.left, 4, col.width, 16),
                                   QString::fromLatin1(col.field));
        f.fontSize = 9;
        f.autoStretch = true;
        f.wordWrap = true;  // a long name or firm goes on in a second line, never cut
        r.detail.controls << f;
    }
    // a card without a name prints its firm in the name column, and the firm only once
    r.detail.control(QStringLiteral("Isim"))->onPrint = [](data::DataSet* ds, QString& t) {
        if (t.trimmed().isEmpty())
            t = cardText(ds, "Firma");
    };
    r.detail.control(QStringLiteral("Firma"))->onPrint = [](data::DataSet* ds, QString& t) {
        if (t.trimmed() == cardText(ds, "Isim") || cardText(ds, "Isim").isEmpty())
            t.clear();
    };
    r.detail.beforePrint = [cards](data::DataSet* ds) {
        if (cards.kind == CardChoice::Category &&
            cardText(ds, "MF").compare(cards.category, Qt::CaseInsensitive) != 0)
            return false;
        if (cards.kind == CardChoice::Card &&
            ds->value(QStringLiteral("Kod")).toLongLong() != cards.kod)
            return false;
        return !(cardText(ds, "Telefon").isEmpty() && cardText(ds, "EvTelefon").isEmpty() &&
                 cardText(ds, "Fax").isEmpty());
    };
    return r.prepare();
}

QString scratchHtmlPath() {
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/tizgen/Dosya.HTM");
}

int usage() {
    printLine(stderr, QString::fromUtf8("Kullanım: tizgen-batch [--data KLASÖR] mail ADRES "
                                        "[--form AD] [--cards all|category:X|card:KOD]"));
    return 2;
}

}  // namespace

int runMail(const CommandArgs& a) {
    QString address, form;
    CardChoice cards;
    bool haveAddress = false;
    for (int i = 0; i < a.args.size(); ++i) {
        const QString& w = a.args[i];
        if (w == QLatin1String("--form") && i + 1 < a.args.size()) {
            form = a.args[++i];
        } else if (w == QLatin1String("--cards") && i + 1 < a.args.size()) {
            if (!parseCards(a.args[++i], cards))
                return usage();
        } else if (!w.startsWith(QLatin1String("--")) && !haveAddress) {
            address = w;
            haveAddress = true;
        } else {
            return usage();
        }
    }
    if (!haveAddress)
        return usage();

    // the title the card window's address book gives its printouts
    const QString title = QString::fromUtf8("Adres ve Telefon Tizgeni");
    const QString html = scratchHtmlPath();
    try {
        TDMKuvPro dm(a.folder);
        const report::PreparedReport pages = mailPrintout(dm, form, cards, title);
        QDir().mkpath(QFileInfo(html).absolutePath());
        report::exportHtml(pages, html);
    } catch (const std::exception& e) {
        printLine(stderr, QString::fromUtf8(e.what()));
        return 2;
    }

    if (dialogs::applicationTitle().isEmpty())
        dialogs::setApplicationTitle(QStringLiteral("tizgen-batch"));
    QObject owner;
    report::TeMailF* sender = report::TeMailF::create(&owner);
    if (!sender)
        return 2;  // the settings' refusal is on standard error already
    // a scheduled job does not wait for a connection: one attempt, and its answer
    sender->setWaitForConnection(false);
    sender->setProgramName(QStringLiteral("tizgen"));
    bool delivered = false;
    bool ended = false;
    QEventLoop loop;
    QObject::connect(sender, &report::TeMailF::finished, &loop, [&](bool ok, const QString&) {
        delivered = ok;
        ended = true;
        loop.quit();
    });
    sender->SendReport(address, title, html);
    if (!ended)
        loop.exec();
    if (delivered)
        printLine(stdout, QString::fromUtf8("Posta %1 adresine gönderildi.").arg(address));
    return delivered ? 0 : 1;
}

}  // namespace batch
