/*
 * Builds the card printout and lays it out from a stored print form. The report has 18 header
 * labels, 18 detail fields with matching numbers, and a horizontal rule. build creates the
 * controls and the print handlers once. QuickRep1BeforePrint must run before each printing; it
 * reads the current form row and places, enables and sizes every item. It also decides between a
 * directory (headings, rule, only cards with a number) and a one-to-three-column layout. The batch
 * entry points resolve a job's filter and form, narrow the contact cursor, run the report, and let
 * CursorPlace put the cursor back.
 */
#include "card/cardprint.h"

#include "card/cardrules.h"
#include "data/cardextra.h"
#include "data/collation.h"
#include "data/cursor.h"
#include "data/database.h"
#include "data/datamodule.h"
#include "layouts/itemstring.h"
#include "layouts/layoutrow.h"

#include <QFileInfo>
#include <cmath>
#include <memory>

namespace card {

namespace {

// Each item n is a heading L(n) and a field T(n), and a form row stores its placement in Str1 to
// Str18. Items 17 and 18 are column markers.
constexpr int kItems = 18;
// The A4 width in report pixels, to which the report width returns after a preview.
constexpr int kA4Width = 794;
// Headings of a directory are written a little larger than its fields, and bold.
constexpr double kHeadingPoints = 8;

// The data field each printed field starts from (empty: nothing, or a text of its own).
const char* const kFields[kItems] = {
    "Hitap", "Kariyer", "Isim", "",          "",        "Firma",      "Telefon", "EvTelefon", "Fax",
    "EMail", "Genel",   "Esi",  "Cocuklari", "Tanitan", "Istihbarat", "MF",      "",          ""};

// Headings as the report stands before its first placement.
const char* const kHeadings[kItems] = {
    "Hitap",       "Kariyer",     "İsim",       "Adres",  "Şehir",       "Firma",
    "İş Telefonu", "Ev Telefonu", "Fax",        "E-Mail", "WEB Sayfası", "Eşi",
    "Çocukları",   "Tanıştıran",  "İstihbarat", "Türü",   "2.Kolon",     "3.Kolon"};

// A conversion error of one item of a print form, naming the form and the item.
class LayoutItemError : public data::ConversionError {
public:
    // The message names the form, the item's number, the raw stored string and the parser's
    // reason.
    LayoutItemError(const QString& form, int item, const QString& s, const QString& why)
        : data::ConversionError(
              QString::fromUtf8("“%1” baskı formunun %2. öğesi okunamadı (%3): %4")
                  .arg(form)
                  .arg(item)
                  .arg(s, why)) {}
};

}  // namespace

// Single quotes are doubled, so the category O'B gives MF='O''B'.
QString categoryFilter(const QString& mf) {
    QString v = mf;
    v.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("MF='%1'").arg(v);
}

// Ekrandaki limits to the card on screen by Kod, and Kategoriden to the card's category. Any other
// scope uses the saved filter unchanged.
QString scopeFilter(int scope, int kod, const QString& mf, const QString& savedFilter) {
    switch (scope) {
        case Ekrandaki:
            return QStringLiteral("Kod=%1").arg(kod);
        case Kategoriden:
            return categoryFilter(mf);
        default:
            return savedFilter;
    }
}

QString viewFilter(int mode) {
    return modeFilter(mode);
}

QString viewCaption(int mode) {
    return modeCaption(mode);
}

// Field positions of the contact table that the printout reads for every card, looked up
// once: a directory of many cards asks for them hundreds of thousands of times.
struct CardFields {
    // A field the data set lacks gets whatever position fieldIndex reports. The readers below
    // treat a negative position as an absent field and read empty text or false.
    explicit CardFields(const data::DataSet& ds) {
        auto at = [&](const char* n) { return ds.fieldIndex(QLatin1String(n)); };
        kisiKurum = at("KisiKurum");
        isim = at("Isim");
        firma = at("Firma");
        ili = at("Ili");
        evIl = at("EvIl");
        const char* inst[4] = {"Adres", "Semt", "PostaKodu", "Ilce"};
        const char* home[4] = {"EvAdres", "EvSemt", "EvPostaKodu", "EvIlce"};
        for (int i = 0; i < 4; ++i) {
            business[i] = at(inst[i]);
            homeAddr[i] = at(home[i]);
        }
        numbers[0] = at("EvTelefon");
        numbers[1] = at("Telefon");
        numbers[2] = at("Fax");
    }
    int kisiKurum, isim, firma, ili, evIl;
    int business[4], homeAddr[4];  // address, district, post code, county
    int numbers[3];
};

namespace {

QString textAt(const data::DataSet& ds, int field) {
    return field >= 0 ? ds.value(field).toString() : QString();
}

bool institutionAt(const data::DataSet& ds, const CardFields& f) {
    // KisiKurum set true marks an institution: its business address, city and Firma are used
    // instead of the home ones.
    return f.kisiKurum >= 0 && ds.value(f.kisiKurum).toBool();
}

QString addressAt(const data::DataSet& ds, const CardFields& f) {
    // Parts are joined with single blanks; an empty district or county, and a post code of zero or
    // less, are left out. For example, "Bağdat Cad. 10", "Suadiye", 34740 and "Kadıköy" give
    // "Bağdat Cad. 10 Suadiye 34740 Kadıköy".
    const int* idx = institutionAt(ds, f) ? f.business : f.homeAddr;
    QString a = textAt(ds, idx[0]);
    const QString semt = textAt(ds, idx[1]);
    const int posta = idx[2] >= 0 ? ds.value(idx[2]).toInt() : 0;
    const QString ilce = textAt(ds, idx[3]);
    if (!semt.isEmpty())
        a += QLatin1Char(' ') + semt;
    if (posta > 0)
        a += QLatin1Char(' ') + data::wholeNumberText(ds.fieldDef(idx[2]), posta);
    if (!ilce.isEmpty())
        a += QLatin1Char(' ') + ilce;
    // a memo's line break (CR LF) becomes one blank, so the address flows as one text
    a.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    a.replace(QLatin1Char('\r'), QLatin1Char(' '));
    a.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return a;
}

}  // namespace

namespace {

// The word after "Diğer:" in an item's caption: the label or kind of the other value the item
// prints; empty for an item that prints its own field.
QString otherValueWord(const QString& caption) {
    static const QString prefix = QString::fromUtf8("diğer:");
    const QString c = caption.trimmed();
    // The prefix is matched ignoring case by Turkish rules, so "DİĞER: Cep" gives "Cep". A caption
    // that is no longer than the prefix itself gives empty text.
    if (c.size() <= prefix.size() || data::turkishLower(c.left(prefix.size())) != prefix)
        return QString();
    return c.mid(prefix.size()).trimmed();
}

// Prints the card's other value of a label or kind (read for each card as it prints).
std::function<void(data::DataSet*, QString&)> otherValuePrint(const QString& word) {
    // The other values are read from the store for each card as it prints. The text stays empty
    // when the data set has no Kod field, no store, or no value matching the word.
    return [word](data::DataSet* ds, QString& text) {
        text.clear();
        const int kod = ds ? ds->fieldIndex(QStringLiteral("Kod")) : -1;
        if (kod < 0 || !ds->store())
            return;
        const data::OtherValues values = data::otherValues(ds->store()->connection(), ds->value(kod).toLongLong());
        if (const data::OtherValue* v = data::otherValueFor(values, word))
            text = data::otherValueText(*v);
    };
}

}  // namespace

// Looks the field positions up anew on each call; the printout itself shares one lookup made in
// build.
bool isInstitution(const data::DataSet& card) {
    return institutionAt(card, CardFields(card));
}

QString cardAddress(const data::DataSet& card) {
    return addressAt(card, CardFields(card));
}

// The controls and handlers exist from construction on, before any form has been placed.
CardReport::CardReport(data::Cursor& cards, data::Cursor& settings, data::Cursor& forms)
    : cards_(cards), settings_(settings), forms_(forms) {
    build();
}

CardReport::CardReport(TDMKuvPro& dm) : CardReport(*dm.MustFirmaTanTbl, *dm.AyarTbl, *dm.FormT) {}

void CardReport::build() {
    using report::Control;
    // The order of the pushes fixes the positions: labels fill 0 to 17 of the header, fields fill
    // 0 to 17 of the detail, and the rule goes at 18. T, L and QRShape1 rely on those positions.
    report::Report& r = QuickRep1;
    r.dataSet = &cards_;
    r.page = report::PageSetup::a4();
    r.pageHeader.height = 40;
    r.detail.height = 40;
    for (int n = 1; n <= kItems; ++n) {
        Control l = Control::label(QStringLiteral("L%1").arg(n), QRect(0, 0, 1, 16),
                                   QString::fromUtf8(kHeadings[n - 1]));
        l.autoSize = true;
        l.bold = true;
        l.fontSize = kHeadingPoints;
        r.pageHeader.controls << l;
    }
    for (int n = 1; n <= kItems; ++n) {
        Control t = Control::field(QStringLiteral("T%1").arg(n), QRect(0, 0, 100, 16),
                                   QString::fromLatin1(kFields[n - 1]));
        t.autoStretch = true;
        t.wordWrap = true;
        r.detail.controls << t;
    }
    // the rule stands in front of the fields
    r.detail.controls << Control::hline(QStringLiteral("QRShape1"), QRect(0, 0, 100, 1));

    // Shared by every handler below and kept in fields_, so the positions live as long as the
    // report.
    const auto f = std::make_shared<CardFields>(cards_);
    // Item 2 (Kariyer) prints nothing for an institution.
    T(2).onPrint = [f](data::DataSet* ds, QString& text) {
        if (ds && institutionAt(*ds, *f))
            text.clear();
    };
    // Item 3 (Isim) falls back to Firma when the name is empty.
    T(3).onPrint = [f](data::DataSet* ds, QString& text) {
        if (ds && text.isEmpty())
            text = textAt(*ds, f->firma);
    };
    // Item 4 has no data field; its text is the whole address built for each card.
    T(4).onPrint = [f](data::DataSet* ds, QString& text) {
        text = ds ? addressAt(*ds, *f) : QString();
    };
    // Item 5 prints the business city for an institution and the home city otherwise.
    T(5).onPrint = [f](data::DataSet* ds, QString& text) {
        text = ds ? textAt(*ds, institutionAt(*ds, *f) ? f->ili : f->evIl) : QString();
    };
    // Item 6 (Firma) is blanked when it repeats the name, which matters when item 3 fell back to
    // Firma.
    T(6).onPrint = [f](data::DataSet* ds, QString& text) {
        if (ds && text == textAt(*ds, f->isim))
            text.clear();
    };
    fields_ = f;
    // The handlers made here are kept, so an item switched to an other-value print by one form
    // gets its own handler back under the next.
    for (int n = 1; n <= kItems; ++n) ownPrint_.push_back(T(n).onPrint);
    r.detail.beforePrint = [this](data::DataSet* ds) { return DetailBand1BeforePrint(ds); };
    r.afterPreview = [this](report::Report&) { QuickRep1AfterPreview(); };
}

// n counts from 1, as in the controls' names T1 to T18.
report::Control& CardReport::T(int n) {
    return QuickRep1.detail.controls[n - 1];
}

report::Control& CardReport::L(int n) {
    return QuickRep1.pageHeader.controls[n - 1];
}

report::Control& CardReport::QRShape1() {
    return QuickRep1.detail.controls[kItems];
}

void CardReport::QuickRep1BeforePrint() {
    // An empty formName means the layout in use stored in the settings.
    const QString wanted = formName.isEmpty() ? layouts::layoutInUse(settings_) : formName;
    // a name that no row has leaves the layout cursor where it stands; that row prints
    if (!layouts::moveToLayout(forms_, wanted) && !formName.isEmpty())
        throw data::Error(data::Error::Code::State,
                          QString::fromUtf8("“%1” adlı baskı formu yok.").arg(formName));
    // A record number of 0 means the forms cursor has no row at all.
    if (forms_.recNo() == 0)
        throw data::Error(data::Error::Code::State, QString::fromUtf8("Hiç baskı formu yok."));
    placedForm_ = forms_.text(QStringLiteral("Isim"));
    // Whether the layout is a directory is decided from the form's name alone.
    directory_ = layouts::isDirectoryLayout(placedForm_);

    // 1500 is a starting bound larger than any placed edge, so the first placed item replaces it.
    int minTop = 1500, maxBottom = 0, maxRight = 0, minLeft = 1500;
    bool placedAny = false;
    for (int n = 1; n <= kItems; ++n) {
        report::Control& t = T(n);
        report::Control& l = L(n);
        const QString s = forms_.text(QStringLiteral("Str%1").arg(n));
        if (s.isEmpty()) {
            // an item that does not exist prints nothing, whatever the last printout did
            t.enabled = false;
            l.enabled = false;
            continue;
        }
        layouts::LayoutItem it;
        try {
            it = layouts::ParseLayoutItem(s);
        } catch (const layouts::ItemConversionError& e) {
            // The parser's error is thrown again naming the form and the item, so the user can
            // find the broken entry.
            throw LayoutItemError(placedForm_, n, s, e.message());
        }
        // Stored positions are in layout units and are turned into report pixels here.
        const int left = layouts::unitsToPixelsX(it.left);
        const int width = layouts::unitsToPixelsX(it.width);
        const int top = layouts::unitsToPixelsY(it.top);
        const int height = layouts::unitsToPixelsY(it.height);
        const QString other = otherValueWord(it.caption);
        // An item captioned "Diğer: word" prints the card's other value for that word and takes
        // the word as its heading.
        l.caption = other.isEmpty() ? it.caption : other;
        t.onPrint = other.isEmpty() ? ownPrint_[size_t(n - 1)] : otherValuePrint(other);
        // the heading of the item's column in a spreadsheet or CSV export of the printout; the
        // two column markers print nothing and make no column
        if (n <= 16)
            t.column = it.caption.isEmpty() ? QString::fromUtf8(kHeadings[n - 1]) : l.caption;
        // Only the heading's left edge is set here; its top waits until the header height is
        // known.
        l.geometry.moveLeft(left);
        l.fontFamily = it.fontName;
        t.fontFamily = it.fontName;
        t.fontSize = it.fontSize;
        // An item with a stored string that is not placed prints nothing; only placed items count
        // toward the band's extent.
        if (it.placed()) {
            placedAny = true;
            minTop = std::min(minTop, top);
            maxBottom = std::max(maxBottom, top + height);
            maxRight = std::max(maxRight, left + width);
            minLeft = std::min(minLeft, left);
            t.geometry = QRect(left, top, width, height);
            t.enabled = true;
        } else {
            t.enabled = false;
        }
    }
    // With nothing placed, the 1500 starting bounds would shift everything, so they fall back to
    // 0. maxBottom stays 0 and the detail height keeps its last value.
    if (!placedAny)
        minTop = minLeft = 0;

    report::Report& r = QuickRep1;
    // Worked example: items spanning tops 20 to 60 give minTop 20 and maxBottom 60, so the detail
    // band is 40 high. The header is 80 high in a directory and 20 otherwise.
    r.pageHeader.height = directory_ ? minTop + maxBottom : minTop;
    if (maxBottom > 0)
        r.detail.height = maxBottom - minTop;
    for (int n = 1; n <= kItems; ++n) {
        report::Control& t = T(n);
        report::Control& l = L(n);
        if (t.enabled)
            t.geometry.moveTop(t.geometry.top() - minTop + 4);
        l.enabled = directory_ && t.enabled;
        // Each heading is as tall as one line of its bold font, rounded up, and sits at the foot
        // of the header.
        const int h = int(std::ceil(report::lineHeightPx(l.fontFamily, l.fontSize, l.bold)));
        l.geometry.setHeight(h);
        l.geometry.moveTop(r.pageHeader.height - h);
    }
    report::Control& rule = QRShape1();
    rule.enabled = directory_ && placedAny;
    // The rule runs from the leftmost placed edge to the rightmost, and its width never goes below
    // zero.
    rule.geometry = QRect(minLeft, 0, std::max(0, maxRight - minLeft), 1);

    // columns: marker 17 starts the second column, marker 18 asks for a third
    auto marks = [&](int n) { return T(n).enabled && T(n).geometry.left() >= 1; };
    int columns = 1;
    // A directory always prints in one column.
    if (!directory_) {
        const int left17 = T(17).geometry.left();
        // Worked example: marker 17 at left 300 gives two columns and reportWidth 600; with marker
        // 18 also set, three columns and 900. Each column is 300 pixels, converted to millimetres.
        if (marks(17) && marks(18)) {
            columns = 3;
            reportWidth = 3 * left17;
        } else if (marks(17)) {
            columns = 2;
            reportWidth = 2 * left17;
        }
    }
    r.page.columns = columns;
    r.page.columnGapMm = 0;
    r.page.columnWidthMm = columns > 1 ? report::pxToMm(double(reportWidth) / columns) : 0;
}

bool CardReport::DetailBand1BeforePrint(data::DataSet* ds) {
    // In a directory, a card passes only when its home phone, business phone or fax holds
    // non-blank text. Outside a directory, or with no data set, every card passes.
    if (!directory_ || !ds)
        return true;
    for (int f : fields_->numbers)
        if (!textAt(*ds, f).trimmed().isEmpty())
            return true;
    return false;
}

void CardReport::QuickRep1AfterPreview() {
    // After a preview the width goes back to A4, so a later single-column layout does not keep a
    // column width from earlier.
    reportWidth = kA4Width;
}

report::PreparedReport CardReport::prepare() {
    // The layout is placed here first. The report's beforePrint is set aside while preparing and
    // put back afterwards, so preparing uses exactly this placement.
    QuickRep1BeforePrint();
    auto setUp = std::move(QuickRep1.beforePrint);
    QuickRep1.beforePrint = nullptr;
    report::PreparedReport p = QuickRep1.prepare();
    QuickRep1.beforePrint = std::move(setUp);
    return p;
}

CursorPlace::CursorPlace(data::Cursor& c)
    : c_(c), filter_(c.filter()), index_(c.indexName()), rowid_(c.isOpen() ? c.rowId() : 0) {}

CursorPlace::~CursorPlace() {
    // The order is restored first, then the filter, and only then the row, because the row is
    // sought in the restored view. Errors are swallowed because this runs in a destructor.
    try {
        if (c_.indexName() != index_)
            c_.setIndexName(index_);
        if (c_.filter() != filter_)
            c_.setFilter(filter_);
        // the record by its row id: its number would be a count through the view
        if (c_.isOpen() && rowid_ > 0)
            c_.goToRow(rowid_);
    } catch (...) {
        // the cursor keeps the view it has; nothing else can be done from here
    }
}

report::Format formatForPath(const QString& path) {
    // The extension is matched without regard to case; .doc is written as RTF, the same as .rtf.
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("pdf"))
        return report::Format::Pdf;
    if (ext == QLatin1String("htm") || ext == QLatin1String("html"))
        return report::Format::Html;
    if (ext == QLatin1String("xls"))
        return report::Format::Xls;
    if (ext == QLatin1String("doc") || ext == QLatin1String("rtf"))
        return report::Format::Rtf;
    if (ext == QLatin1String("csv"))
        return report::Format::Csv;
    if (ext == QLatin1String("qrp"))
        return report::Format::Native;
    // The message shows the extension with its dot, or says that the path has none.
    throw PrintError(
        QString::fromUtf8("“%1” uzantısı tanınmıyor; çıktı dosyası .pdf, .htm, .html, .xls, "
                          ".doc, .rtf, .csv ya da .qrp ile bitmeli.")
            .arg(ext.isEmpty() ? QString::fromUtf8("(uzantısız)") : QLatin1Char('.') + ext));
}

namespace {

QString jobFilter(const PrintJob& job) {
    const QString c = job.cards;
    if (c == QLatin1String("all"))
        return viewFilter(job.mode);
    if (c.startsWith(QLatin1String("category:"))) {
        // "category:" is 9 characters, so mf is whatever follows it and must be exactly one
        // character.
        const QString mf = c.mid(9);
        if (mf.size() != 1)
            throw PrintError(
                QString::fromUtf8(
                    "Kategori tek harf olmalı (örneğin --cards category:B), “%1” değil.")
                    .arg(mf));
        return categoryFilter(mf);
    }
    if (c.startsWith(QLatin1String("card:"))) {
        bool ok = false;
        // "card:" is 5 characters. A code that is not a number, or is zero or less, is refused.
        const int kod = c.mid(5).toInt(&ok);
        if (!ok || kod <= 0)
            throw PrintError(QString::fromUtf8(
                                 "Kart kodu bir sayı olmalı (örneğin --cards card:12), “%1” değil.")
                                 .arg(c.mid(5)));
        return QStringLiteral("Kod=%1").arg(kod);
    }
    throw PrintError(
        QString::fromUtf8("--cards için all, category:HARF ya da card:KOD yazın, “%1” değil.")
            .arg(c));
}

}  // namespace

namespace {

// Sets the card printout up for a job and hands it to `use`; the contact cursor's filter,
// order and record go back afterwards.
template <typename Use>
auto withCardReport(TDMKuvPro& dm, const PrintJob& job, const std::function<void(int)>& progress,
                    Use use) {
    // Each check here runs before the contact cursor is touched, so a refused job leaves it as it
    // was.
    if (job.mode < 0 || job.mode > 4)
        throw PrintError(QString::fromUtf8("Kip 0 ile 4 arasında olmalı, %1 değil.").arg(job.mode));
    const QString filter = jobFilter(job);

    QString form = job.form;
    if (form.isEmpty()) {
        form = layouts::layoutInUse(*dm.AyarTbl);
        // The label layout is refused whether it was named with --form or is only the layout in
        // use.
        if (form == layouts::labelLayoutName())
            throw PrintError(QString::fromUtf8(
                "Kullanımdaki baskı formu “Etiket Formu”: etiketleri “tizgen-batch labels” "
                "basar. Kartlar için --form ile başka bir form seçin."));
    } else if (form == layouts::labelLayoutName()) {
        throw PrintError(QString::fromUtf8(
            "“Etiket Formu” etiket basımı içindir; etiketleri “tizgen-batch labels” basar."));
    }
    if (!layouts::moveToLayout(*dm.FormT, form))
        throw PrintError(QString::fromUtf8("“%1” adlı baskı formu yok.").arg(form));

    data::Cursor& cards = *dm.MustFirmaTanTbl;
    // keep is destroyed when this function returns or throws, after use has finished, and that
    // puts the cursor's order, filter and record back.
    CursorPlace keep(cards);
    // Cards print in the order of the name index.
    cards.setIndexName(QStringLiteral("IndIsim"));
    if (!cards.isOpen())
        cards.open();
    cards.setFilter(filter);
    // Only a single-card job treats an empty result as an error; an empty category or view simply
    // prints nothing.
    if (job.cards.startsWith(QLatin1String("card:")) && cards.recordCount() == 0)
        throw PrintError(QString::fromUtf8("Kodu %1 olan kart yok.").arg(job.cards.mid(5)));

    // formName is set, so QuickRep1BeforePrint throws when that form has gone instead of printing
    // whatever row the cursor is on.
    CardReport rep(dm);
    rep.formName = form;
    rep.QuickRep1.title = viewCaption(job.mode);
    rep.QuickRep1.onProgress = progress;
    // The layout is placed here, and beforePrint is taken off so that the report's own run does
    // not place it again before use.
    rep.QuickRep1BeforePrint();
    auto setUp = std::move(rep.QuickRep1.beforePrint);
    rep.QuickRep1.beforePrint = nullptr;
    return use(rep.QuickRep1);
}

}  // namespace

report::PreparedReport renderCards(TDMKuvPro& dm, const PrintJob& job,
                                   const std::function<void(int)>& progress) {
    return withCardReport(dm, job, progress, [](report::Report& r) { return r.prepare(); });
}

int runCards(TDMKuvPro& dm, const PrintJob& job, report::PageSink& sink,
             const std::function<void(int)>& progress) {
    return withCardReport(dm, job, progress, [&](report::Report& r) { return r.run(sink); });
}

int writeCards(TDMKuvPro& dm, const PrintJob& job, report::Format format, const QString& path,
               const std::function<void(int)>& progress) {
    return withCardReport(dm, job, progress, [&](report::Report& r) {
        return report::exportReport(format, r, path);
    });
}

int printToFile(TDMKuvPro& dm, const PrintJob& job, const QString& path,
                const std::function<void(int)>& progress) {
    // The output format follows the path's extension; an unknown one throws before any printing
    // starts.
    return writeCards(dm, job, formatForPath(path), path, progress);
}

}  // namespace card
