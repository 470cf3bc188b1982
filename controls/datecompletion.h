#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

namespace controls {

/// What leaving a date field makes of the typed text.
struct DateCompletion {
    /// The text to store: the completed date, an empty text (the date is cleared), or the text
    /// as typed when it was refused.
    QString text;
    bool refused = false;
    /// The refusal's own message box (empty when there is none) and its caption (empty: the
    /// program's title).
    QString message;
    QString caption;
    /// The text cannot be read as a date: a conversion error is reported after the message.
    bool conversionError = false;
};

/// Completes a date typed in a short, loose form, as it is done when a date field is left while
/// its record is edited: empty gives today, "+n"/"-n" today moved by n days, blanks clear the
/// date, "1503" or "15.3" the 15 March of this year, "150305" 15 March 2005. Day, month and
/// year are read in that order whatever the locale; the result is written in shortDateFormat.
DateCompletion completeDate(const QString& typed, const QDate& today, const QLocale& locale);

/// The form every date field shows and reads: numeric, day first, two-digit day and month and
/// a four-digit year. It is the locale's short format when that is a numeric day-month-year
/// form ("dd.MM.yyyy" for Turkish, "dd/MM/yyyy" for British English), else "dd.MM.yyyy": a
/// month-first ("M/d/yy") or worded ("d MMM yyyy") format would not read back as the same
/// date, since loose dates are always read day first.
QString shortDateFormat(const QLocale& locale);
/// The date in that format, in ASCII digits.
QString shortDateText(const QDate& date, const QLocale& locale);
/// Reads a text in that format; an invalid date when it is not one.
QDate readShortDate(const QString& text, const QLocale& locale);

/// Days of a month (1 to 12) of a year, by the Gregorian rule.
int daysInMonth(int month, int year);

}  // namespace controls
