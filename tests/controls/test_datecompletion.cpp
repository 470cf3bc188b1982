/*
 * Checks the date-completion helpers against table-driven cases. completeDate turns typed text and
 * a given today into stored text or a refusal, while shortDateFormat, shortDateText and
 * readShortDate show and read a date by locale. Each *_data slot fills QTest rows whose columns
 * its paired slot fetches by name and type, so a new column must be added in both. The completion
 * rows fix the locale to tr_TR. The later slots round-trip fixed dates through several or all
 * locales and check that reading stays strict.
 */
#include "controls/datecompletion.h"

#include <QTest>

using controls::completeDate;

// QTest runs the private slots in declaration order, and each foo_data slot supplies the rows for
// the slot foo.
class TestDateCompletion : public QObject {
    Q_OBJECT
private slots:
    void completion_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");  // the text stored, or the text kept when refused
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("conversionError");

        // Most rows use 10 March 2005 as today, so relative and partial entries have a known base.
        // 2005 is not a leap year, and the 29 February rows rely on that.
        const QDate d(2005, 3, 10);
        const QString day = QStringLiteral("Tarih yanlış");
        // Accepted rows expect an empty message and caption and both flags false.
        auto ok = [&](const char* name, const QDate& today, const QString& typed,
                      const QString& result) {
            QTest::addRow("%s", name)
                << today << typed << result << QString() << QString() << false << false;
        };
        ok("empty is today", d, "", "10.03.2005");
        ok("+7", d, "+7", "17.03.2005");
        // 10 March minus 10 days crosses into February, and as February 2005 has 28 days the
        // result is 28.02.2005.
        ok("-10 over February", d, "-10", "28.02.2005");
        ok("day only", d, "15", "15.03.2005");
        ok("day and month", d, "15.4", "15.04.2005");
        // The rows expect two-digit years 80 and 85 in the 1900s and 79 in the 2000s, while a
        // three-digit year such as 205 is expected as 1205.
        ok("two-digit year of the last century", d, "15/4/85", "15.04.1985");
        ok("three-digit year", d, "15.4.205", "15.04.1205");
        // Three bare digits: 311 reads as day 31 of month 1, but 314 would be 31 April, so that
        // row expects 3 January 2004 instead.
        ok("three digits, month has the day", d, "311", "31.01.2005");
        ok("three digits, April lacks the 31st", d, "314", "03.01.2004");
        ok("512 in 2005", d, "512", "05.12.2005");
        // The same digits 512 give 05.12.2005 when today is in 2005 but 05.01.2002 when today is
        // in 2002, so today's year can change how three digits split.
        ok("512 in 2002: rule R", QDate(2002, 6, 1), "512", "05.01.2002");
        ok("four digits", d, "1503", "15.03.2005");
        ok("six digits", d, "150305", "15.03.2005");
        ok("six digits, 1990", d, "010190", "01.01.1990");
        ok("304 is the 30th of April", d, "304", "30.04.2005");
        ok("three digits, month over 12", d, "515", "05.01.2005");
        // A trailing zero: 150 keeps 15 as the day in today's month and year, and 500 gives day 5;
        // the row at 74 shows 350 refused.
        ok("d3 zero passes the test", d, "150", "15.03.2005");
        ok("d3 zero, but d1 over 3", d, "500", "05.03.2005");
        // The expected results split longer digit runs as 5|12|03, 4|5|67 and 3|5|1234.
        ok("four digits, one-digit day", d, "5123", "05.12.2003");
        ok("four digits, one-digit month", d, "4567", "04.05.2067");
        ok("long digits, four-digit year", d, "3512345", "03.05.1234");
        ok("eight digits", d, "15031999", "15.03.1999");
        // A zero month or year counts as not given and is filled from today.
        ok("zeros are not given", d, "15.0.0", "15.03.2005");
        ok("year 0 is this year, 79 is 2079", d, "1.1.79", "01.01.2079");
        ok("year 80 is 1980", d, "1.1.80", "01.01.1980");
        ok("four-digit year as typed", d, "1.1.1000", "01.01.1000");
        // The empty middle group in 15..2006 takes today's month.
        ok("two separators leave a group empty", d, "15..2006", "15.03.2006");
        ok("digits after the third group ignored", d, "1.2.2003.44", "01.02.2003");
        ok("any separator", d, "1 2 3", "01.02.2003");
        ok("+1 on 28 February of a leap year", QDate(2004, 2, 28), "+1", "29.02.2004");
        ok("-1 on 1 March of a leap year", QDate(2004, 3, 1), "-1", "29.02.2004");
        ok("sign, digits, then text", d, "+3gün", "13.03.2005");
        ok("-0", d, "-0", "10.03.2005");
        // Blanks expect empty text, unlike the empty string, which gives today.
        ok("blanks clear the date", d, "   ", "");
        ok("29 February of a leap year", d, "29.2.2004", "29.02.2004");
        ok("leading zeros in a group", d, "0015.0004", "15.04.2005");

        // Refused rows pass typed twice because a refusal keeps the typed text. The conversion
        // flag marks text that could not be read, as opposed to a readable date the calendar
        // lacks.
        auto refused = [&](const char* name, const QDate& today, const QString& typed,
                           const QString& message, const QString& caption, bool conversion) {
            QTest::addRow("%s", name)
                << today << typed << typed << message << caption << true << conversion;
        };
        const QString bad = QStringLiteral("Yanlış tarih girdiniz");
        // Out-of-range or overlong parts are conversion errors that share one message and an empty
        // caption.
        refused("day over 31", d, "32.1.2005", bad, "", true);
        refused("month over 12", d, "1.13", bad, "", true);
        refused("a long group", d, "99999999999999.1", bad, "", true);
        refused("year past 9999", d, "1.1.10000", bad, "", true);
        refused("d3 zero takes 35 as the day", d, "350", bad, "", true);
        // Dates the calendar lacks are not conversion errors. Their message names the year, month
        // number and day, and they share the caption day.
        refused("30 February", d, "30.2.2005", "2005 yılının 2.ayında 30 gün yok.", day, false);
        refused("29 February this year", d, "29.2", "2005 yılının 2.ayında 29 gün yok.", day,
                false);
        refused("31 April by four digits", d, "3104", "2005 yılının 4.ayında 31 gün yok.", day,
                false);
        // No day is typed, so the day comes from today, 31 March, and April has no 31st.
        refused("today's 31st in April", QDate(2005, 3, 31), ".4",
                "2005 yılının 4.ayında 31 gün yok.", day, false);
        // Sign entries that yield no date are refused with an empty message and caption. +99999999
        // days lands far past year 9999.
        refused("sign alone", d, "+", "", "", true);
        refused("sign without digits", d, "-x", "", "", true);
        refused("days beyond any date", d, "+99999999", "", "", true);
    }
    // Runs once per row, completing with tr_TR and comparing every field of the returned
    // DateCompletion.
    void completion() {
        QFETCH(QDate, today);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        QFETCH(QString, message);
        QFETCH(QString, caption);
        QFETCH(bool, refused);
        QFETCH(bool, conversionError);
        const controls::DateCompletion c =
            completeDate(typed, today, QLocale(QStringLiteral("tr_TR")));
        QCOMPARE(c.text, result);
        QCOMPARE(c.refused, refused);
        QCOMPARE(c.message, message);
        QCOMPARE(c.caption, caption);
        QCOMPARE(c.conversionError, conversionError);
    }

    // Only en_GB expects slashes; every other row expects the dotted form.
    void shownFormByLocale_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("shown");  // 3 May 2005
        QTest::newRow("Turkish") << "tr_TR"
                                 << "dd.MM.yyyy"
                                 << "03.05.2005";
        QTest::newRow("German, the same form") << "de_DE"
                                               << "dd.MM.yyyy"
                                               << "03.05.2005";
        QTest::newRow("British, day first with slashes") << "en_GB"
                                                         << "dd/MM/yyyy"
                                                         << "03/05/2005";
        QTest::newRow("American, month first") << "en_US"
                                               << "dd.MM.yyyy"
                                               << "03.05.2005";
        QTest::newRow("C, month as a word") << "C"
                                            << "dd.MM.yyyy"
                                            << "03.05.2005";
        QTest::newRow("Japanese, year first") << "ja_JP"
                                              << "dd.MM.yyyy"
                                              << "03.05.2005";
        QTest::newRow("Arabic digits, marks around the separator") << "ar_EG"
                                                                   << "dd.MM.yyyy"
                                                                   << "03.05.2005";
    }
    // For each locale, the shown text must read back to the same date and pass completeDate
    // unchanged even with a distant today. 15.4 must still be read as day then month.
    void shownFormByLocale() {
        QFETCH(QString, locale);
        QFETCH(QString, format);
        QFETCH(QString, shown);
        const QLocale l(locale);
        const QDate d(2005, 5, 3);
        QCOMPARE(controls::shortDateFormat(l), format);
        QCOMPARE(controls::shortDateText(d, l), shown);
        QCOMPARE(controls::readShortDate(shown, l), d);
        // leaving the field with what it shows keeps the date
        QCOMPARE(completeDate(shown, QDate(2026, 12, 12), l).text, shown);
        // typed dates are read day first in every locale
        QCOMPARE(completeDate(QStringLiteral("15.4"), QDate(2005, 3, 10), l).text,
                 controls::shortDateText(QDate(2005, 4, 15), l));
    }

    // For every locale QLocale lists, each date's shown text must not be refused, must be kept as
    // typed and must read back to the date.
    void everyLocaleReadsItsOwnText() {
        // The dates cover a plain day, a year end, a leap day, a year before 1900 and 2079, the
        // last year the rows map from two digits into the 2000s.
        const QList<QDate> dates = {QDate(2005, 5, 3), QDate(1999, 12, 31), QDate(2004, 2, 29),
                                    QDate(1205, 1, 9), QDate(2079, 10, 1)};
        const QDate today(2026, 12, 12);
        const auto all = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript,
                                                  QLocale::AnyTerritory);
        // Stops the loop from passing vacuously when few or no locales are listed.
        QVERIFY(all.size() > 100);
        for (const QLocale& l : all) {
            for (const QDate& d : dates) {
                const QString shown = controls::shortDateText(d, l);
                const controls::DateCompletion c = completeDate(shown, today, l);
                // The failure text names the locale, the shown text and the completed text, so a
                // failing locale can be found.
                QVERIFY2(!c.refused && c.text == shown && controls::readShortDate(shown, l) == d,
                         qPrintable(l.name() + QLatin1Char(' ') + shown + QStringLiteral(" -> ") +
                                    c.text));
            }
        }
    }

    // A one-digit day is accepted. A day the month lacks gives an invalid QDate, and so does text
    // in any other form, even in the C and en_US locales.
    void readingIsStrict() {
        const QLocale tr(QStringLiteral("tr_TR"));
        QCOMPARE(controls::readShortDate(QStringLiteral("5.03.2005"), tr), QDate(2005, 3, 5));
        QCOMPARE(controls::readShortDate(QStringLiteral("05.03.2005"), tr), QDate(2005, 3, 5));
        QVERIFY(!controls::readShortDate(QStringLiteral("30.02.2005"), tr).isValid());
        QVERIFY(!controls::readShortDate(QStringLiteral("03 May 2005"), QLocale::c()).isValid());
        // a month-first text is never taken by a back door
        QVERIFY(!controls::readShortDate(QStringLiteral("5/3/05"), QLocale(QStringLiteral("en_US")))
                     .isValid());
    }
};

// Builds a main without a GUI application object. The .moc include supplies the meta-object code
// for the Q_OBJECT class declared in this .cpp.
QTEST_GUILESS_MAIN(TestDateCompletion)
#include "test_datecompletion.moc"
