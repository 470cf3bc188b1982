// The card and directory printout on a fixture database: placement read back from the PDF,
// which cards print, the person and institution rules, columns, the print command's scopes and
// the restoring of the card window's cursor, and the print-form chooser and settings.
#include "card/cardprint.h"
#include "card/printdoors.h"
#include "controls/fieldtext.h"
#include "data/datamodule.h"
#include "data/seeds.h"
#include "dialogs/service.h"
#include "layouts/itemstring.h"
#include "layouts/layoutrow.h"
#include "report/export.h"
#include "report/preview.h"
#include "report/report.h"
#include "tests/card/printfixture.h"
#include "tests/support/scripted.h"
#include "tests/support/tables.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <memory>

using namespace printfixture;

namespace {

// Half a millimetre in points.
constexpr double kTolPt = 0.5 / 25.4 * 72;

// A card form: greeting, title, name, address, province and firm placed; the rest not.
const QMap<int, QString> kCardForm = {
    {1, u("Hitap;21;36;31;15;Arial;8")},  {2, u("Kariyer;52;36;37;15;Arial;8")},
    {3, u("İsim;21;51;121;15;Arial;8")},  {4, u("Adres;21;66;121;37;Arial;8")},
    {5, u("Şehir;22;103;72;15;Arial;8")}, {6, u("Firma;150;51;100;15;Arial;8")},
    {16, u("Türü;150;36;20;15;Arial;8")},
};

QString joined(const QVector<PdfWord>& words, int page = 0) {
    QStringList out;
    for (const PdfWord& w : words)
        if (page == 0 || w.page == page)
            out << w.text;
    return out.join(QLatin1Char(' '));
}

}  // namespace

class TestCardPrint : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void directoryPlacement();
    void directoryPages();
    void personAndInstitution();
    void twoColumnsAndWidthAfterPreview();
    void printScopes_data();
    void printScopes();
    void badItemShowsErrorAndRestores();
    void emptyItemIsNotPrinted();
    void formChooserAndSettingsDoors();
    void postCodesKeepTheirFiveDigits();
    void directoryExportKeepsColumns_data();
    void directoryExportKeepsColumns();
    void manyCardsOfACategoryEachOnceInOrder();

private:
    QString path(const QString& name) const { return dir_->filePath(name); }
    data::Cursor& cards() { return *dm_->MustFirmaTanTbl; }
    /// The card window's state: mode 0's view in name order, standing on a card.
    void standOn(int kod);
    report::PreparedReport pdfOf(const card::PrintJob& job, const QString& file);
    void keep(const QString& file);

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<TDMKuvPro> dm_;
    std::unique_ptr<testsupport::ScriptedDialogs> dialogs_;
    Kods kods_;
    QStringList printedTexts_;  // page texts of the printouts the preview hook saw
    QStringList filtersSeen_;
};

void TestCardPrint::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    dialogs_ = std::make_unique<testsupport::ScriptedDialogs>();
    dm_ = std::make_unique<TDMKuvPro>(dir_->path());
    kods_ = addCards(*dm_);
    addForm(*dm_, u("Kart Formu"), kCardForm);
    printedTexts_.clear();
    filtersSeen_.clear();
    card::doors() = card::Doors();
    card::showCardPreview = [this](card::CardReport& r, QWidget*) {
        const report::PreparedReport p = r.QuickRep1.prepare();
        QString text;
        for (int i = 1; i <= p.pageCount(); ++i) text += p.pageText(i) + QLatin1Char('\n');
        printedTexts_ << text;
        filtersSeen_ << cards().filter();
        r.QuickRep1AfterPreview();
    };
}

void TestCardPrint::cleanup() {
    card::doors() = card::Doors();
    dialogs::resetAppException();
    dm_.reset();
    dialogs_.reset();
    dir_.reset();
}

void TestCardPrint::standOn(int kod) {
    data::Cursor& c = cards();
    c.setIndexName(QStringLiteral("IndIsim"));
    c.setFilter(card::viewFilter(0));
    if (!c.isOpen())
        c.open();
    QVERIFY(c.locate(QStringLiteral("Kod"), kod));
}

report::PreparedReport TestCardPrint::pdfOf(const card::PrintJob& job, const QString& file) {
    report::PreparedReport p = card::renderCards(*dm_, job);
    report::exportPdf(p, path(file));
    keep(file);
    return p;
}

void TestCardPrint::keep(const QString& file) {
    // TIZGEN_TEST_OUT names a folder that keeps the printouts for a look at them
    if (qEnvironmentVariableIsSet("TIZGEN_TEST_OUT")) {
        const QString to = qEnvironmentVariable("TIZGEN_TEST_OUT") + QLatin1Char('/') + file;
        QFile::remove(to);
        QFile::copy(path(file), to);
    }
}

void TestCardPrint::directoryPlacement() {
    const report::PreparedReport p = pdfOf(card::PrintJob(), QStringLiteral("rehber.pdf"));
    const QVector<PdfWord> words = pdfWords(path(QStringLiteral("rehber.pdf")));
    QCOMPARE(p.pageCount(), 1);

    // the seeded "Tizgen Formu": items at top 17 (37 px), 10 high (21 px); the header is
    // min top + max bottom = 95 px and the headings stand on its bottom edge
    const double headerPx = 37 + (37 + 21);
    const double headingTopPx =
        headerPx - std::ceil(report::lineHeightPx(QStringLiteral("MS Sans Serif"), 8, true));
    const struct {
        const char* word;
        int leftUnits;
    } headings[] = {{"İsim", 23}, {"Firma", 80}, {"İş", 139},
                    {"Ev", 197},  {"Fax", 255},  {"Türü", 316}};
    for (const auto& h : headings) {
        const auto found = find(words, u(h.word));
        QVERIFY2(!found.isEmpty(), h.word);
        // the heading is the topmost occurrence
        const PdfWord& w = found.first();
        QVERIFY2(std::fabs(w.xMin - pt(layouts::unitsToPixelsX(h.leftUnits))) <= kTolPt,
                 qPrintable(QStringLiteral("%1 x %2").arg(u(h.word)).arg(w.xMin)));
        QVERIFY2(
            std::fabs(w.yMin - pt(headingTopPx)) <= kTolPt,
            qPrintable(
                QStringLiteral("%1 y %2 / %3").arg(u(h.word)).arg(w.yMin).arg(pt(headingTopPx))));
    }

    // one line per card: the person's values on one line at the converted lefts
    const auto ahmet = find(words, u("Ahmet"));
    QCOMPARE(ahmet.size(), 1);
    const double rowY = ahmet[0].yMin;
    auto onRow = [&](const char* word, int leftUnits) {
        for (const PdfWord& w : find(words, u(word)))
            if (std::fabs(w.yMin - rowY) <= kTolPt &&
                std::fabs(w.xMin - pt(layouts::unitsToPixelsX(leftUnits))) <= kTolPt)
                return true;
        return false;
    };
    QVERIFY(onRow("Ahmet", 23));
    QVERIFY(onRow("Yılmaz", 80));  // the firm "Yılmaz Ticaret"
    QVERIFY(onRow("0212", 139));
    QVERIFY(onRow("0216", 197));
    QVERIFY(onRow("A", 316));
    // the business memo prints one line per number, under the first
    bool underFirst = false;
    for (const PdfWord& w : find(words, u("0532")))
        underFirst |= w.yMin > rowY + 3 && w.yMin < rowY + 15 &&
                      std::fabs(w.xMin - pt(layouts::unitsToPixelsX(139))) <= kTolPt;
    QVERIFY(underFirst);

    // the first card's line begins 4 px under the header
    double firstValue = 1e9;
    for (const PdfWord& w : words)
        if (w.yMin > pt(headerPx) - 1)
            firstValue = std::min(firstValue, w.yMin);
    QVERIFY2(std::fabs(firstValue - pt(headerPx + 4)) <= kTolPt,
             qPrintable(QString::number(firstValue)));

    // a card without any number is left out; an institution without a name prints its firm as
    // the name and again as the firm; Turkish letters come back as they were
    QVERIFY(find(words, u("Şükrü")).isEmpty());
    QVERIFY(find(words, u("Numarasız")).isEmpty());
    const auto cag = find(words, u("Çağ"));
    QCOMPARE(cag.size(), 2);
    QVERIFY(std::fabs(cag[0].xMin - pt(layouts::unitsToPixelsX(23))) <= kTolPt ||
            std::fabs(cag[1].xMin - pt(layouts::unitsToPixelsX(23))) <= kTolPt);
    QVERIFY(!find(words, u("Tırnak")).isEmpty());
    // the reserved rows are not in the address book's view
    QVERIFY(find(words, u("Kasa")).isEmpty());
    QVERIFY(find(words, u("Hepsi")).isEmpty());
}

void TestCardPrint::directoryPages() {
    for (int i = 1; i <= 90; ++i)
        addCard(*dm_, {{"Isim", QStringLiteral("Kişi %1").arg(i, 3, 10, QLatin1Char('0'))},
                       {"MF", u("M")},
                       {"Telefon", QStringLiteral("0312 %1").arg(1000 + i)}});
    const report::PreparedReport p = pdfOf(card::PrintJob(), QStringLiteral("rehber3.pdf"));
    QVERIFY(p.pageCount() >= 2);
    const QVector<PdfWord> words = pdfWords(path(QStringLiteral("rehber3.pdf")));
    const double ruleLeft = layouts::unitsToPixelsX(23);
    const double ruleRight = layouts::unitsToPixelsX(316) + layouts::unitsToPixelsX(25);
    int printedCards = 0;
    for (int page = 1; page <= p.pageCount(); ++page) {
        // headings once per page, above everything else on it
        for (const char* h : {"İsim", "Firma", "Telefonu", "Fax", "Türü"}) {
            const auto found = find(words, u(h), page);
            QVERIFY2(!found.isEmpty(), h);
            for (const PdfWord& w : words)
                if (w.page == page && w.text.startsWith(QLatin1String("Kişi")))
                    QVERIFY(w.yMin > found.first().yMax - 0.5);
        }
        QCOMPARE(find(words, u("İsim"), page).size(), 1);
        QCOMPARE(find(words, u("Telefonu"), page).size(), 2);
        // a rule above each card, from the leftmost item to the right edge of the rightmost
        const report::Page& pg = p.pages[page - 1];
        int names = 0;
        for (const report::TextRun& t : pg.texts)
            if (t.field && std::fabs(t.box.left() - ruleLeft) < 0.5)
                ++names;
        QCOMPARE(pg.lines.size(), names);
        printedCards += names;
        for (const report::LineShape& l : pg.lines) {
            QCOMPARE(l.line.x1(), ruleLeft);
            QCOMPARE(l.line.x2(), ruleRight);
            // no text stands across a rule
            for (const report::TextRun& t : pg.texts)
                QVERIFY2(!(t.box.top() < l.line.y1() - 0.01 && t.box.bottom() > l.line.y1() + 0.01),
                         qPrintable(t.text));
        }
    }
    // 90 + the fixture's cards with a number + the producer's card; the numberless one is out
    QCOMPARE(printedCards, 90 + 4 + 1);

    // written straight to the file as the pages are laid out, one page held at a time: the
    // same words in the same places
    const int before = report::Page::alive();
    int most = 0;
    const int written = card::printToFile(*dm_, card::PrintJob(), path(u("rehber3-akis.pdf")),
                                          [&](int) { most = std::max(most, report::Page::alive() - before); });
    keep(u("rehber3-akis.pdf"));
    QCOMPARE(written, p.pageCount());
    QVERIFY2(most <= 1, qPrintable(QString::number(most)));
    const QVector<PdfWord> streamed = pdfWords(path(u("rehber3-akis.pdf")));
    QCOMPARE(streamed.size(), words.size());
    for (int i = 0; i < words.size(); ++i) {
        QCOMPARE(streamed[i].text, words[i].text);
        QCOMPARE(streamed[i].page, words[i].page);
        QVERIFY(std::fabs(streamed[i].xMin - words[i].xMin) < 0.01);
        QVERIFY(std::fabs(streamed[i].yMin - words[i].yMin) < 0.01);
    }
}

void TestCardPrint::personAndInstitution() {
    standOn(kods_.person);
    layouts::chooseLayout(*dm_->AyarTbl, u("Kart Formu"));
    card::PrintJob job;
    job.cards = QStringLiteral("card:%1").arg(kods_.person);
    pdfOf(job, QStringLiteral("kisi.pdf"));
    const QVector<PdfWord> person = pdfWords(path(QStringLiteral("kisi.pdf")));
    job.cards = QStringLiteral("card:%1").arg(kods_.institution);
    pdfOf(job, QStringLiteral("kurum.pdf"));
    const QVector<PdfWord> inst = pdfWords(path(QStringLiteral("kurum.pdf")));

    // a card form has no headings; the greeting stands at its converted place: the header
    // takes the top-most item's top (78 px) and fields begin 4 px under it
    QVERIFY(find(person, u("Hitap")).isEmpty());
    const auto sayin = find(person, u("Sayın"));
    QCOMPARE(sayin.size(), 1);
    QVERIFY(std::fabs(sayin[0].xMin - pt(layouts::unitsToPixelsX(21))) <= kTolPt);
    QVERIFY2(std::fabs(sayin[0].yMin - pt(layouts::unitsToPixelsY(36) + 4)) <= kTolPt,
             qPrintable(QString::number(sayin[0].yMin)));
    const auto dr = find(person, u("Dr."));
    QCOMPARE(dr.size(), 1);
    QVERIFY(std::fabs(dr[0].xMin - pt(layouts::unitsToPixelsX(52))) <= kTolPt);

    // a person: the home address flowing on one line, the home province
    const QString p = joined(person);
    QVERIFY2(p.contains(u("Bağdat Cad. No 12 Suadiye 34740 Kadıköy")), qPrintable(p));
    QVERIFY(p.contains(u("İstanbul")));
    QVERIFY(!p.contains(u("Ankara")));
    QVERIFY(!p.contains(u("Sanayi")));
    QVERIFY(p.contains(u("Yılmaz Ticaret")));

    // an institution: the business address and province, its title hidden, its firm as the
    // name (field 3) and as the firm (field 6)
    const QString i = joined(inst);
    QVERIFY2(i.contains(u("Atatürk Cad. No 5 Kadıköy")), qPrintable(i));
    QVERIFY(i.contains(u("İzmir")));
    QVERIFY(!i.contains(u("Bursa")));
    QVERIFY(!i.contains(u("Genel")) && !i.contains(u("Müdür")));
    const auto cag = find(inst, u("Çağ"));
    QCOMPARE(cag.size(), 2);
    QList<double> xs{cag[0].xMin, cag[1].xMin};
    std::sort(xs.begin(), xs.end());
    QVERIFY(std::fabs(xs[0] - pt(layouts::unitsToPixelsX(21))) <= kTolPt);
    QVERIFY(std::fabs(xs[1] - pt(layouts::unitsToPixelsX(150))) <= kTolPt);

    // the person's firm differs from the name: printed; a firm equal to the name is not
    job.cards = QStringLiteral("card:%1").arg(kods_.bank2);
    const report::PreparedReport oz = card::renderCards(*dm_, job);
    QCOMPARE(oz.pageText(1).count(u("Bankası")), 1);
}

void TestCardPrint::twoColumnsAndWidthAfterPreview() {
    for (int i = 1; i <= 40; ++i)
        addCard(*dm_, {{"Isim", QStringLiteral("Kişi %1").arg(i, 3, 10, QLatin1Char('0'))},
                       {"MF", u("M")}});
    addForm(*dm_, u("İki Kolon"),
            {{3, u("İsim;21;20;100;15;Arial;8")}, {17, u("2.Kolon;100;20;50;15;Arial;8")}});
    layouts::chooseLayout(*dm_->AyarTbl, u("İki Kolon"));
    standOn(kods_.person);

    // the program's own preview: looked at once its pages are shown, then closed
    card::showCardPreview = card::defaultCardPreview;
    int widthSeen = 0;
    bool zoomedToPage = false;
    report::PreparedReport seen;
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, [&] {
        auto* pv = qobject_cast<report::TQRStandardPreview*>(QApplication::activeModalWidget());
        if (!pv || pv->pageCount() == 0)
            return;
        seen = pv->prepared();
        widthSeen = card::cardReport().reportWidth;
        zoomedToPage = pv->zoomMode() == report::TQRStandardPreview::Zoom::Fit;
        if (qEnvironmentVariableIsSet("TIZGEN_TEST_OUT"))
            pv->grab().save(qEnvironmentVariable("TIZGEN_TEST_OUT") +
                            QStringLiteral("/onizleme.png"));
        pv->reject();
    });
    poll.start();
    card::DoorContext ctx;
    ctx.caption = card::viewCaption(0);
    ctx.kod = kods_.person;
    ctx.mf = u("A");
    ctx.printScope = card::Hepsi;
    card::YazdirClick(ctx);
    poll.stop();
    QVERIFY(dialogs_->messages.isEmpty());
    QCOMPARE(widthSeen, 436);
    QVERIFY(zoomedToPage);
    QCOMPARE(seen.title, card::viewCaption(0));
    QVERIFY(seen.pageCount() >= 1);
    // 40 cards of about 36 px do not fit one column of a page: the second begins at 218
    int left = 0, right = 0;
    for (const report::TextRun& t : seen.pages[0].texts) {
        if (std::fabs(t.x - layouts::unitsToPixelsX(21)) < 0.5)
            ++left;
        if (std::fabs(t.x - (218 + layouts::unitsToPixelsX(21))) < 0.5)
            ++right;
    }
    QVERIFY2(left > 10 && right > 10, qPrintable(QStringLiteral("%1 %2").arg(left).arg(right)));
    // after the preview the width is the page's again
    QCOMPARE(card::cardReport().QuickRep1.page.columns, 2);
    QCOMPARE(card::cardReport().reportWidth, 794);

    // both markers: three columns of the first marker's width
    setItem(*dm_, u("İki Kolon"), 18, u("3.Kolon;150;20;50;15;Arial;8"));
    card::CardReport r(*dm_);
    r.QuickRep1BeforePrint();
    QCOMPARE(r.QuickRep1.page.columns, 3);
    QCOMPARE(r.reportWidth, 3 * 218);
    // a marker at left 0 does not count, even when placed
    setItem(*dm_, u("İki Kolon"), 17, u("2.Kolon;0;20;50;15;Arial;8"));
    r.QuickRep1AfterPreview();
    r.QuickRep1BeforePrint();
    QCOMPARE(r.QuickRep1.page.columns, 1);
    QCOMPARE(r.reportWidth, 794);
}

void TestCardPrint::printScopes_data() {
    QTest::addColumn<int>("scope");
    QTest::addColumn<QString>("who");  // the card shown: person, bank, quote
    QTest::addColumn<QStringList>("printed");
    QTest::addColumn<QStringList>("notPrinted");
    QTest::newRow("Ekrandaki: the shown card only")
        << int(card::Ekrandaki) << "person" << QStringList{u("Ahmet")}
        << QStringList{u("Çağ"), u("Öz"), u("Tırnak"), u("Orhan")};
    QTest::newRow("Kategoriden: every bank card")
        << int(card::Kategoriden) << "bank" << QStringList{u("Çağ"), u("Öz")}
        << QStringList{u("Ahmet"), u("Tırnak")};
    QTest::newRow("Kategoriden: a category that is a quote")
        << int(card::Kategoriden) << "quote" << QStringList{u("Tırnak")}
        << QStringList{u("Ahmet"), u("Çağ")};
    QTest::newRow("Hepsi: the window's view")
        << int(card::Hepsi) << "person"
        << QStringList{u("Ahmet"), u("Çağ"), u("Öz"), u("Tırnak"), u("Orhan"), u("Şükrü")}
        << QStringList{u("Kasa"), u("Hepsi")};
}

void TestCardPrint::printScopes() {
    QFETCH(int, scope);
    QFETCH(QString, who);
    QFETCH(QStringList, printed);
    QFETCH(QStringList, notPrinted);
    layouts::chooseLayout(*dm_->AyarTbl, u("Kart Formu"));
    const int kod = who == QLatin1String("bank")    ? kods_.institution
                    : who == QLatin1String("quote") ? kods_.quote
                                                    : kods_.person;
    standOn(kod);
    cards().next();  // not on the first record, so that the record number is put back
    const int recNo = cards().recNo();
    const int shownKod = cards().value(QStringLiteral("Kod")).toInt();
    card::DoorContext ctx;
    ctx.caption = card::viewCaption(0);
    ctx.kod = kod;
    ctx.mf = who == QLatin1String("bank")    ? u("B")
             : who == QLatin1String("quote") ? u("'")
                                             : u("A");
    ctx.printScope = scope;
    card::YazdirClick(ctx);
    QVERIFY2(dialogs_->messages.isEmpty(), qPrintable(dialogs_->texts_shown().join(u("|"))));
    QCOMPARE(printedTexts_.size(), 1);
    for (const QString& s : printed) QVERIFY2(printedTexts_[0].contains(s), qPrintable(s));
    for (const QString& s : notPrinted) QVERIFY2(!printedTexts_[0].contains(s), qPrintable(s));
    QCOMPARE(card::cardReport().QuickRep1.title, card::viewCaption(0));
    // the filter and record of the card window are back
    QCOMPARE(cards().filter(), card::viewFilter(0));
    QCOMPARE(cards().recNo(), recNo);
    QCOMPARE(cards().value(QStringLiteral("Kod")).toInt(), shownKod);
}

void TestCardPrint::badItemShowsErrorAndRestores() {
    setItem(*dm_, u("Tizgen Formu"), 3, u("İsim;2x;17;55;10;MS Sans Serif;6"));
    standOn(kods_.person);
    cards().next();
    const int recNo = cards().recNo();
    card::DoorContext ctx;
    ctx.kod = kods_.person;
    ctx.mf = u("A");
    ctx.printScope = card::Kategoriden;
    card::YazdirClick(ctx);
    QVERIFY(printedTexts_.isEmpty());  // no preview
    QCOMPARE(dialogs_->messages.size(), 1);
    QVERIFY2(dialogs_->messages[0].text.contains(u("2x")) &&
                 dialogs_->messages[0].text.contains(u("Tizgen Formu")),
             qPrintable(dialogs_->messages[0].text));
    QCOMPARE(cards().filter(), card::viewFilter(0));
    QCOMPARE(cards().recNo(), recNo);
    // with the program's handler installed, a conversion error reads "Yanlış girdiniz!"
    dialogs::installAppException();
    dialogs_->clear();
    card::YazdirClick(ctx);
    QCOMPARE(dialogs_->texts_shown(), QStringList{u("Yanlış girdiniz!")});
    QCOMPARE(cards().recNo(), recNo);
    // the six-field form is refused by the printout too; the batch names it
    setItem(*dm_, u("Tizgen Formu"), 3, u("İsim;23;17;55;MS Sans Serif;6"));
    QVERIFY_THROWS_EXCEPTION(data::ConversionError, card::renderCards(*dm_, card::PrintJob()));
    QCOMPARE(cards().filter(), card::viewFilter(0));
}

void TestCardPrint::emptyItemIsNotPrinted() {
    layouts::chooseLayout(*dm_->AyarTbl, u("Kart Formu"));
    standOn(kods_.person);
    card::DoorContext ctx;
    ctx.kod = kods_.person;
    ctx.printScope = card::Ekrandaki;
    card::YazdirClick(ctx);
    QVERIFY(printedTexts_.value(0).contains(u("Yılmaz Ticaret")));
    // the firm's item is emptied: the next printout leaves it out (not the last state)
    setItem(*dm_, u("Kart Formu"), 6, QString());
    card::YazdirClick(ctx);
    QCOMPARE(printedTexts_.size(), 2);
    QVERIFY(!printedTexts_[1].contains(u("Yılmaz Ticaret")));
    QVERIFY(printedTexts_[1].contains(u("Ahmet")));
}

void TestCardPrint::formChooserAndSettingsDoors() {
    QList<int> labelTabs;
    int designerOpened = 0;
    QString designerOn;
    card::installPrintDoors();
    QVERIFY(card::doors().print && card::doors().form);
    standOn(kods_.person);
    card::DoorContext ctx;
    ctx.kod = kods_.person;
    // a window that is not there yet is said so, not silently skipped
    card::doors().form(ctx);
    QCOMPARE(dialogs_->texts_shown(), QStringList{u("Form tasarımcısı bu sürümde yok.")});
    dialogs_->clear();

    card::doors().labels = [&](QWidget*, int tab) { labelTabs << tab; };
    card::doors().designer = [&](QWidget*) {
        ++designerOpened;
        designerOn = dm_->FormT->text(QStringLiteral("Isim"));
    };

    QCOMPARE(card::TekSecDropDown(), u("Tizgen Formu"));
    card::TekSecCloseUp(u("Etiket Formu"));
    QCOMPARE(card::TekSecDropDown(), u("Etiket Formu"));
    card::doors().print(ctx);
    card::doors().form(ctx);
    QCOMPARE(labelTabs, (QList<int>{0, 1}));
    QVERIFY(printedTexts_.isEmpty());
    QCOMPARE(designerOpened, 0);
    QCOMPARE(cards().filter(), card::viewFilter(0));

    card::TekSecCloseUp(u("Kart Formu"));
    layouts::moveToLayout(*dm_->FormT, u("Tizgen Formu"));
    card::doors().form(ctx);
    QCOMPARE(designerOpened, 1);
    QCOMPARE(designerOn, u("Kart Formu"));
    // the choice is stored in the settings row in use
    dm_.reset();
    dm_ = std::make_unique<TDMKuvPro>(dir_->path());
    QCOMPARE(layouts::layoutInUse(*dm_->AyarTbl), u("Kart Formu"));

    // a name in the settings that no form has: the layout cursor's row prints
    layouts::chooseLayout(*dm_->AyarTbl, u("Kayıp Form"));
    layouts::moveToLayout(*dm_->FormT, u("Kart Formu"));
    card::CardReport r(*dm_);
    r.QuickRep1BeforePrint();
    QCOMPARE(r.placedForm(), u("Kart Formu"));
}

void TestCardPrint::directoryExportKeepsColumns_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("spreadsheet") << "rehber.xls";
    QTest::newRow("comma-separated") << "rehber.csv";
}

void TestCardPrint::directoryExportKeepsColumns() {
    QFETCH(QString, file);
    card::printToFile(*dm_, card::PrintJob(), path(file));
    keep(file);
    QString error;
    const QVector<QVariantList> rows = testsupport::readTable(path(file), &error);
    QVERIFY2(!rows.isEmpty(), qPrintable(error));
    // the headings of the seeded directory, left to right; a row per card with a number
    QCOMPARE(rows.first(), (QVariantList{u("İsim"), u("Firma"), u("İş Telefonu"), u("Ev Telefonu"),
                                         u("Fax"), u("Türü")}));
    QMap<QString, QVariantList> byName;
    for (const QVariantList& r : rows.mid(1)) {
        QCOMPARE(r.size(), 6);  // every value under its heading, empty cells kept
        byName.insert(r.first().toString(), r);
    }
    QCOMPARE(rows.size(), 1 + 5);
    // the second business number stays in its cell, not on a row of its own under "İsim"
    QCOMPARE(byName.value(u("Ahmet Yılmaz")),
             (QVariantList{u("Ahmet Yılmaz"), u("Yılmaz Ticaret"),
                           u("0212 555 11 22\n0532 111 22 33"), u("0216 333 44 55"), "", "A"}));
    // a firm printed as the name and again as the firm (a long one breaks its lines on paper)
    QCOMPARE(byName.value(u("Çağ Bankası A.Ş.")),
             (QVariantList{u("Çağ Bankası A.Ş."), u("Çağ Bankası A.Ş."), u("0232 444 55 66"), "",
                           "", "B"}));
    // the fax stays under "Fax" though the cells before it are empty
    QCOMPARE(byName.value(u("Öz Bankası")),
             (QVariantList{u("Öz Bankası"), "", "", "", u("0212 000 00 00"), "B"}));
    QCOMPARE(byName.value(u("Tırnak Öztürk")),
             (QVariantList{u("Tırnak Öztürk"), "", "", "", u("0312 999"), "'"}));
    QVERIFY(byName.contains(data::Producer::contact()));
}

// More cards than the printout reads at a time, in one category among others, names shared
// by cards on both sides of a block's edge: every card of the category with a number is
// printed once, in the order of names, cards of one name in the order they were added.
void TestCardPrint::manyCardsOfACategoryEachOnceInOrder() {
    data::Connection& conn = dm_->Tizgen().connection();
    struct Card {
        QString name, phone;
        int kod;
    };
    std::vector<Card> want;
    {
        data::Transaction tx(conn);
        data::Statement ins = conn.prepare(QStringLiteral(
            "INSERT INTO Mustfirmadata (Kod, Isim, MF, Telefon, KisiKurum) VALUES (?, ?, ?, ?, 0)"));
        for (int i = 0; i < 900; ++i) {
            const int kod = 1000 + i;
            // names in a shuffled order, each on three cards
            const QString name = u("Çoklu %1").arg((i * 37 % 900) / 3, 3, 10, QLatin1Char('0'));
            const QString mf = i % 4 == 0 ? u("D") : u("C");
            const QString phone = i % 9 == 4 ? QString() : QStringLiteral("0312 %1").arg(kod);
            ins.reset();
            ins.bind(1, kod);
            ins.bind(2, name);
            ins.bind(3, mf);
            ins.bind(4, phone);
            ins.exec();
            if (mf == u("C") && !phone.isEmpty())
                want.push_back({name, phone, kod});
        }
        tx.commit();
    }
    std::sort(want.begin(), want.end(), [](const Card& a, const Card& b) {
        return a.name != b.name ? a.name < b.name : a.kod < b.kod;
    });
    QVERIFY(want.size() > 512);
    card::PrintJob job;
    job.cards = u("category:C");
    const QString file = u("kategori.csv");
    card::printToFile(*dm_, job, path(file));
    QString error;
    const QVector<QVariantList> rows = testsupport::readTable(path(file), &error);
    QVERIFY2(!rows.isEmpty(), qPrintable(error));
    QCOMPARE(size_t(rows.size() - 1), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        const QVariantList& r = rows[int(i) + 1];
        QCOMPARE(r.value(0).toString(), want[i].name);
        QCOMPARE(r.value(2).toString(), want[i].phone);
    }
}

QTEST_MAIN(TestCardPrint)
void TestCardPrint::postCodesKeepTheirFiveDigits() {
    // Ankara's 06420 is stored as the number 6420; shown, printed and addressed it is 06420
    data::Cursor c(dm_->Tizgen(), QStringLiteral("Mustfirmadata"));
    c.open();
    c.append();
    c.setValue(QStringLiteral("Isim"), u("Posta Kodlu"));
    c.setValue(QStringLiteral("KisiKurum"), true);
    c.setValue(QStringLiteral("Adres"), u("Kızılay"));
    c.setValue(QStringLiteral("PostaKodu"), 6420);
    c.setValue(QStringLiteral("Ilce"), u("Çankaya"));
    c.post();
    QCOMPARE(card::cardAddress(c), u("Kızılay 06420 Çankaya"));
    const data::FieldDef* code = c.fieldDef(c.fieldIndex(QStringLiteral("PostaKodu")));
    const data::FieldDef* home = c.fieldDef(c.fieldIndex(QStringLiteral("EvPostaKodu")));
    const data::FieldDef* other = c.fieldDef(c.fieldIndex(QStringLiteral("Odeme_Gunu")));
    for (const QLocale& l : {QLocale(QLocale::Turkish), QLocale::c()}) {
        QCOMPARE(controls::fieldText(code, 6420, l), QStringLiteral("06420"));
        QCOMPARE(controls::fieldText(home, 34430, l), QStringLiteral("34430"));
        QCOMPARE(controls::fieldText(code, 0, l), QStringLiteral("0"));
        QCOMPARE(controls::fieldText(other, 5, l), QStringLiteral("5"));
    }
    QCOMPARE(report::displayText(QVariant(6420), code), QStringLiteral("06420"));
    QCOMPARE(report::displayText(QVariant(6420)), QStringLiteral("6420"));
}

#include "test_cardprint.moc"
