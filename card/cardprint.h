#pragma once

#include "report/export.h"
#include "report/report.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TDMKuvPro;

namespace data {
class Cursor;
class DataSet;
}  // namespace data

namespace card {

/// "Yazılacak olanlar": which cards a printout from the card window takes.
enum PrintScope { Ekrandaki = 0, Kategoriden = 1, Hepsi = 2 };

/// The contact cursor's filter for a print scope: the shown card ("Kod=12"), the cards of its
/// category ("MF='B'", the category written as a quoted filter value, so that a quote in it is
/// read back as that quote), or the window's view (the saved filter unchanged).
QString scopeFilter(int scope, int kod, const QString& mf, const QString& savedFilter);
/// The filter of the cards of one category, the category as a quoted filter value.
QString categoryFilter(const QString& mf);

/// The contact cursor's filter of a card window mode (0 address book, 1 customers, 2 firms,
/// 3 staff, 4 income), and the mode's window caption.
QString viewFilter(int mode);
QString viewCaption(int mode);

/// True for an institution's card (KisiKurum true); a person's otherwise, also when empty.
bool isInstitution(const data::DataSet& card);
/// The one-line address a card prints: the business address for an institution, the home
/// address for a person, with district, post code (when above 0) and county; line breaks
/// become blanks.
QString cardAddress(const data::DataSet& card);

struct CardFields;

/// The card and directory printout over the contact cursor: a page header with the 18
/// headings L1..L18 and a detail band with the 18 fields T1..T18 and the rule QRShape1, placed
/// from the print form in use at every printout. A print form whose name contains "Tizgen"
/// makes it a phone directory. An item whose caption is "Diğer: <word>" prints, in place of its
/// field, the card's other value of that label or kind ("Diğer: İş Yeri 2", "Diğer: E-posta"),
/// headed by the word.
class CardReport {
public:
    /// cards: the contact cursor the report runs over (in its filter and order as set);
    /// settings: the settings cursor (TizgenSec); forms: the layout cursor FormT.
    CardReport(data::Cursor& cards, data::Cursor& settings, data::Cursor& forms);
    explicit CardReport(TDMKuvPro& dm);
    CardReport(const CardReport&) = delete;
    CardReport& operator=(const CardReport&) = delete;

    report::Report QuickRep1;
    /// The width the report's columns share, in report pixels; 794 is the A4 width.
    int reportWidth = 794;
    /// A print form name that is used in place of TizgenSec (empty: TizgenSec).
    QString formName;

    /// Places the headings, fields and rule from the print form in use and sets the columns.
    /// Throws a conversion error naming the form and item when an item string cannot be read,
    /// and data::Error when a named form does not exist.
    void QuickRep1BeforePrint();
    /// False for a card that a directory leaves out (no Telefon, EvTelefon or Fax).
    bool DetailBand1BeforePrint(data::DataSet* ds);
    /// After the preview has closed: the report width goes back to the A4 width.
    void QuickRep1AfterPreview();

    /// Whether the last placement made a directory.
    bool directory() const { return directory_; }
    /// The print form the last placement used.
    QString placedForm() const { return placedForm_; }

    report::Control& T(int n);
    report::Control& L(int n);
    report::Control& QRShape1();

    /// Places the controls and prepares the pages (what the preview shows).
    report::PreparedReport prepare();

private:
    void build();
    data::Cursor& cards_;
    data::Cursor& settings_;
    data::Cursor& forms_;
    bool directory_ = false;
    QString placedForm_;
    std::shared_ptr<const CardFields> fields_;
    /// what each item prints of its own field, while its caption asks for no other value
    std::vector<std::function<void(data::DataSet*, QString&)>> ownPrint_;
};

/// A printout to make without a window.
struct PrintJob {
    int mode = 0;  ///< the card window mode whose view "all" prints, and whose caption titles
    /// "all", "category:X" or "card:KOD"
    QString cards = QStringLiteral("all");
    QString form;  ///< print form; empty: the one in use (TizgenSec)
};

/// A refusal of a printout without a window; the message is the Turkish text for the user.
class PrintError : public std::runtime_error {
public:
    explicit PrintError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};

/// The file format an output file's extension names (.pdf, .htm/.html, .xls, .doc/.rtf, .csv,
/// .qrp), without regard to case. Throws PrintError for any other.
report::Format formatForPath(const QString& path);

/// Prepares the cards of a job on its print form through the card printout, every page held
/// at once (for a look at a small printout; a file is written by writeCards). The contact
/// cursor's filter, order and record are restored afterwards. Throws PrintError for a job that
/// cannot be printed (unknown form, the label form, bad cards choice), and the conversion
/// error of an unreadable item string.
report::PreparedReport renderCards(TDMKuvPro& dm, const PrintJob& job,
                                   const std::function<void(int)>& progress = {});

/// The cards of a job laid out page after page into a sink. Returns the page count. Throws as
/// renderCards does.
int runCards(TDMKuvPro& dm, const PrintJob& job, report::PageSink& sink,
             const std::function<void(int)>& progress = {});

/// The cards of a job printed straight into a file of a format, page after page as they are
/// laid out (one laid-out page held at a time); nothing is left under the name when it fails.
/// Returns the number of pages written. Throws as renderCards does, and report::Error.
int writeCards(TDMKuvPro& dm, const PrintJob& job, report::Format format, const QString& path,
               const std::function<void(int)>& progress = {});

/// writeCards in the format the file's extension names. Throws PrintError, report::Error or
/// the conversion error.
int printToFile(TDMKuvPro& dm, const PrintJob& job, const QString& path,
                const std::function<void(int)>& progress = {});

/// Keeps a cursor's filter text, order and record and puts them back when it goes.
class CursorPlace {
public:
    explicit CursorPlace(data::Cursor& c);
    ~CursorPlace();
    CursorPlace(const CursorPlace&) = delete;
    CursorPlace& operator=(const CursorPlace&) = delete;

private:
    data::Cursor& c_;
    QString filter_;
    QString index_;
    qint64 rowid_;
};

}  // namespace card
