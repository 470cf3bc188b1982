/*
 * Exercises calc::Tape, the windowless model behind the calculator: keys fed one at a time build
 * its text lines, running total, pending operation and current line. feed maps '\b' and '\x01' to
 * backspace and insertThousands and returns the After result of the last key. Data-driven slots
 * fix tr_TR and de_DE through tapeLocale, covering a currency sign before and after the amount,
 * while slots with a default Tape follow the locale of the test run. Refused or failing keys throw
 * data::Error, and the tests check which state survives the throw.
 */
#include "calc/tape.h"
#include "data/errors.h"

#include <QTest>

using calc::Op;
using calc::Tape;

namespace {

// Keys as typed on the tape; '\b' is Backspace, '\x01' is Insert, '\r' is Enter.
Tape::After feed(Tape& t, const QString& keys) {
    // Starts at Nothing so an empty key string reports nothing; Backspace does not touch it, so
    // only the last key that answers is returned.
    Tape::After after = Tape::After::Nothing;
    for (QChar c : keys) {
        if (c == QLatin1Char('\b'))
            t.backspace();
        else if (c == QChar(1))
            after = t.insertThousands() ? Tape::After::Nothing : Tape::After::Refused;
        else
            after = t.key(c);
    }
    return after;
}

Tape tapeIn(const QString& name) {
    // tapeLocale derives from a QLocale the settings the tape uses, such as currencyDigits and
    // decimalSeparator.
    return Tape(calc::tapeLocale(QLocale(name)));
}

const QString nb = QString(QChar(0x00A0));  // the blank inside "12 €"

/// The ASCII digits of a text, in order: what a line shows of its number in any locale.
QString digitsOf(const QString& text) {
    QString out;
    // Group separators, signs, parentheses, blanks and currency signs all drop out: "₺1.234,5"
    // gives 12345.
    for (QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out += c;
    return out;
}

/// An amount as the locale of the test run writes it.
QString money(double v, int decimals) {
    return QLocale().toCurrencyString(v, QString(), decimals).trimmed();
}

}  // namespace

class TestTape : public QObject {
    Q_OBJECT
private slots:
    // The remembered result is shared by every Tape, so each slot starts from 0.
    void init() { calc::setRememberedResult(0); }

    void symbolPositions() {
        // Qt's data puts the lira sign before the amount and the euro sign after it; the tests
        // below cover both positions with tr_TR and de_DE.
        QCOMPARE(QLocale(QStringLiteral("tr_TR")).toCurrencyString(12.0, QString(), 0),
                 QStringLiteral("₺12"));
        QCOMPARE(QLocale(QStringLiteral("de_DE")).toCurrencyString(12.0, QString(), 0),
                 QStringLiteral("12") + nb + QStringLiteral("€"));
        // tr_TR yields two currency digits and a decimal comma; later rows type ',' as that
        // separator.
        QCOMPARE(calc::tapeLocale(QLocale(QStringLiteral("tr_TR"))).currencyDigits, 2);
        QCOMPARE(calc::tapeLocale(QLocale(QStringLiteral("tr_TR"))).decimalSeparator,
                 QLatin1Char(','));
    }

    void calculations_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<double>("total");

        const QString eur = nb + QStringLiteral("€");
        // An entry line is amount, blank, operator, blank; Enter adds the = line, a rule of '='
        // that widens with the amounts shown, the total marked ≡ and a new input line " < ".
        QTest::addRow("5+7 Enter, tr")
            << "tr_TR"
            << "5+7\r" << QStringList{"₺5 + ", "₺7 = ", "===== ", "₺12 ≡ ", " < "} << 12.0;
        // In de_DE the euro sign follows the amount after a no-break space, and the longer amounts
        // widen the rule by one.
        QTest::addRow("5+7 Enter, de") << "de_DE"
                                       << "5+7\r"
                                       << QStringList{"5" + eur + " + ", "7" + eur + " = ",
                                                      "====== ", "12" + eur + " ≡ ", " < "}
                                       << 12.0;
        // Enter on an empty input line after 5+ finishes the pending +: the 5 is rewritten with
        // "=" right after it, then the rule and 5 as the result marked " = " instead of ≡.
        QTest::addRow("5+ Enter on the empty line")
            << "tr_TR"
            << "5+\r" << QStringList{"₺5= ", "==== ", "₺5 = ", " < "} << 5.0;
        QTest::addRow("5+ Enter on the empty line, de")
            << "de_DE"
            << "5+\r" << QStringList{"5" + eur + "= ", "===== ", "5" + eur + " = ", " < "} << 5.0;
        // A second + on an empty line enters the running total 2 again, so 2++ gives 4.
        QTest::addRow("second + repeats the total")
            << "tr_TR"
            << "2++" << QStringList{"₺2 + ", "₺2 + ", " < "} << 4.0;
        QTest::addRow("10÷4: trailing zeros dropped")
            << "tr_TR"
            << "10/4\r" << QStringList{"₺10 ÷ ", "₺4 = ", "====== ", "₺2,5 ≡ ", " < "} << 2.5;
        // With the sign after the amount all five decimals stay (2,50000); ':' is accepted as ÷
        // and '=' as Enter.
        QTest::addRow("10÷4: symbol after, nothing dropped")
            << "de_DE"
            << "10:4="
            << QStringList{"10" + eur + " ÷ ", "4" + eur + " = ",
                           "=========== ", "2,50000" + eur + " ≡ ", " < "}
            << 2.5;
        // A negative total shows in parentheses in tr_TR and with a minus in de_DE, with five
        // decimals in both; the typed '.' is read as the tr_TR separator.
        QTest::addRow("3-5.5: negative total")
            << "tr_TR"
            << "3-5.5\r" << QStringList{"₺3 - ", "₺5,5 = ", "============ ", "(₺2,50000) ≡ ", " < "}
            << -2.5;
        QTest::addRow("3-5.5: negative total, de")
            << "de_DE"
            << "3-5,5\r"
            << QStringList{"3" + eur + " - ", "5,5" + eur + " = ",
                           "============ ", "-2,50000" + eur + " ≡ ", " < "}
            << -2.5;
        QTest::addRow("times with x, X and *")
            << "tr_TR"
            << "2x3X4*5\r"
            << QStringList{"₺2 × ", "₺3 × ", "₺4 × ", "₺5 = ", "====== ", "₺120 ≡ ", " < "}
            << 120.0;
        // t between 7- and 5 clears the tape and the pending minus, so only 5 + 3 remains.
        QTest::addRow("Temizle forgets the pending minus")
            << "tr_TR"
            << "7-t5+3\r" << QStringList{"₺5 + ", "₺3 = ", "==== ", "₺8 ≡ ", " < "} << 8.0;
        // The entry after a total starts a calculation of its own: the total is 4, not 5 + 4.
        QTest::addRow("after a total a new calculation starts")
            << "tr_TR"
            << "2+3\r4+" << QStringList{"₺2 + ", "₺3 = ", "==== ", "₺5 ≡ ", "₺4 + ", " < "} << 4.0;
        // Shown amounts are grouped with '.', while the typed ',' is the decimal separator.
        QTest::addRow("thousands in the amounts")
            << "tr_TR"
            << "1234,5+1\r"
            << QStringList{"₺1.234,5 + ", "₺1 = ", "========== ", "₺1.235,5 ≡ ", " < "} << 1235.5;
        QTest::addRow("rule at most 19 long")
            << "tr_TR"
            << "12345678901234+\r"
            << QStringList{"₺12.345.678.901.234= ", "===================== ",
                           "₺12.345.678.901.234 = ", " < "}
            << 12345678901234.0;
        QTest::addRow("rule cut at 19 after an entry")
            << "tr_TR"
            << "12345678901234*1\r"
            << QStringList{"₺12.345.678.901.234 × ",
                           "₺1 = ", "=================== ", "₺12.345.678.901.234 ≡ ", " < "}
            << 12345678901234.0;
        // Enter on an empty tape adds no lines, while + enters the current total 0 as an entry.
        QTest::addRow("= on an empty tape does nothing") << "tr_TR"
                                                         << "\r" << QStringList{} << 0.0;
        QTest::addRow("+ on an empty tape enters the total 0")
            << "tr_TR"
            << "+" << QStringList{"₺0 + ", " < "} << 0.0;
    }
    void calculations() {
        QFETCH(QString, locale);
        QFETCH(QString, keys);
        QFETCH(QStringList, lines);
        QFETCH(double, total);
        Tape t = tapeIn(locale);
        feed(t, keys);
        QCOMPARE(t.lines(), lines);
        QCOMPARE(t.total(), total);
        // The current line is the last one, the " < " input line, or 0 when the tape is empty.
        QCOMPARE(t.currentLine(), qMax(0, int(lines.size()) - 1));
    }

    void typing_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QStringList>("shown");  // the current line after each key

        // shown holds currentText after every key: a typed separator is visible before any decimal
        // digit follows it.
        QTest::addRow("1 2 DS 5 0")
            << "tr_TR"
            << "12,50" << QStringList{"₺1 < ", "₺12 < ", "₺12, < ", "₺12,5 < ", "₺12,50 < "};
        QTest::addRow("point becomes the separator")
            << "tr_TR"
            << "3.2" << QStringList{"₺3 < ", "₺3, < ", "₺3,2 < "};
        QTest::addRow("symbol after the amount")
            << "de_DE"
            << "12.5"
            << QStringList{"1" + nb + "€ < ", "12" + nb + "€ < ", "12" + nb + "€, < ",
                           "12,5" + nb + "€ < "};
        // Backspace removes one digit at a time and takes along a separator left with no digits,
        // down to the bare " < ".
        QTest::addRow("Backspace back to the bare mark")
            << "tr_TR"
            << "12,50\b\b\b\b"
            << QStringList{"₺1 < ",    "₺12 < ", "₺12, < ", "₺12,5 < ", "₺12,50 < ",
                           "₺12,5 < ", "₺12 < ", "₺1 < ",   " < "};
        QTest::addRow("Backspace on an empty line") << "tr_TR"
                                                    << "\b" << QStringList{" < "};
        // Insert appends three zeros: 12 becomes 12000, shown grouped; after a bare separator the
        // zeros become decimals.
        QTest::addRow("Insert after 12")
            << "tr_TR"
            << "12\x01" << QStringList{"₺1 < ", "₺12 < ", "₺12.000 < "};
        QTest::addRow("Insert after the separator")
            << "tr_TR"
            << "12,\x01" << QStringList{"₺1 < ", "₺12 < ", "₺12, < ", "₺12,000 < "};
        // A letter after digits raises no error; the line is rewritten unchanged.
        QTest::addRow("a letter after digits only rewrites")
            << "tr_TR"
            << "12q" << QStringList{"₺1 < ", "₺12 < ", "₺12 < "};
        QTest::addRow("leading zero separator")
            << "tr_TR"
            << "0,5" << QStringList{"₺0 < ", "₺0, < ", "₺0,5 < "};
    }
    void typing() {
        QFETCH(QString, locale);
        QFETCH(QString, keys);
        QFETCH(QStringList, shown);
        Tape t = tapeIn(locale);
        QStringList seen;
        for (QChar c : keys) {
            feed(t, QString(c));
            seen << t.currentText();
        }
        QCOMPARE(seen, shown);
    }

    void refusalsLeaveEverything_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("conversion");

        // Every row's key must throw; conversion says whether the code must be Conversion, and all
        // four rows expect it.
        QTest::addRow("a letter on an empty line") << ""
                                                   << "q" << true;
        QTest::addRow("a letter on the input line") << "5+"
                                                    << "k" << true;
        QTest::addRow("separator alone") << "5+"
                                         << "," << true;
        QTest::addRow("second separator") << "1,5"
                                          << "," << true;
    }
    void refusalsLeaveEverything() {
        QFETCH(QString, before);
        QFETCH(QString, key);
        QFETCH(bool, conversion);
        Tape t = tapeIn(QStringLiteral("tr_TR"));
        feed(t, before);
        const QStringList lines = t.lines();
        const double total = t.total();
        const Op pending = t.pending();
        try {
            feed(t, key);
            QFAIL("no error");
        } catch (const data::Error& e) {
            QCOMPARE(e.code() == data::Error::Code::Conversion, conversion);
            QVERIFY(!e.message().isEmpty());
        }
        // Lines, total and pending operation must equal their values from before the refused key.
        QCOMPARE(t.lines(), lines);
        QCOMPARE(t.total(), total);
        QCOMPARE(t.pending(), pending);
    }

    // An operation that cannot be done goes with the number typed for it: the next calculation
    // does not finish the failed one.
    void failedOperationIsDropped_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("after");
        QTest::addColumn<double>("total");
        // Division by 0 or 0,00, and a product beyond 15 digits, throw Range on the finishing key,
        // whether Enter, = or +.
        QTest::addRow("division by zero, then 10 - 0,1") << "5/0"
                                                         << "\r"
                                                         << "10-0,1\r" << 9.9;
        QTest::addRow("division by zero with +") << "10/0"
                                                 << "+"
                                                 << "3+4\r" << 7.0;
        QTest::addRow("zero after the separator") << "10/0,00"
                                                  << "="
                                                  << "2*3\r" << 6.0;
        QTest::addRow("overflow") << "999999999999999*" + QString(15, '9') << "\r"
                                  << "1+1\r" << 2.0;
    }
    void failedOperationIsDropped() {
        QFETCH(QString, before);
        QFETCH(QString, failing);
        QFETCH(QString, after);
        QFETCH(double, total);
        Tape t = tapeIn(QStringLiteral("tr_TR"));
        feed(t, before);
        const QStringList lines = t.lines();
        const double running = t.total();
        try {
            feed(t, failing);
            QFAIL("no error");
        } catch (const data::Error& e) {
            QCOMPARE(e.code(), data::Error::Code::Range);
        }
        // the lines above stay; the number typed for the failed operation goes
        QCOMPARE(t.lines().mid(0, lines.size() - 1), lines.mid(0, lines.size() - 1));
        QCOMPARE(t.lines().last(), QStringLiteral(" < "));
        QCOMPARE(t.total(), running);
        // The operator that waited for the failed number goes with it, so the next keys start a
        // calculation of their own.
        QCOMPARE(t.pending(), Op::None);
        feed(t, after);
        QCOMPARE(t.total(), total);
        QCOMPARE(t.pending(), Op::None);
    }

    // These run in the locale of the test run (Turkish, English, C): the tape reads ',' and '.'
    // as the locale's separator and must never show a digit that a double did not keep.
    void digitsTheTapeKeeps_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("fromEnd");  ///< 1: the last line
        QTest::addColumn<QString>("digits");
        QTest::addColumn<int>("refused");
        // Of 23 digits the 8 past the fifteenth are refused, each key reporting Refused once.
        QTest::addRow("23 digits typed: the 16th on are refused")
            << "12345678901234567890123" << 1 << "123456789012345" << 8;
        QTest::addRow("a 16th digit after the separator")
            << "1234567890,123456" << 1 << "123456789012345" << 1;
        // Zeros before the first nonzero digit do not count against the 15, so all 19 digits are
        // kept.
        QTest::addRow("leading zeros do not count")
            << "0,000000000000000012" << 1 << "0000000000000000012" << 0;
        // Insert adds its three zeros only while the number stays within 15 digits: 12 digits
        // reach 15, while 13 would reach 16 and are refused.
        QTest::addRow("Insert up to 15 digits")
            << "123456789012\x01" << 1 << "123456789012000" << 0;
        QTest::addRow("Insert beyond 15 digits refused")
            << "1234567890123\x01" << 1 << "1234567890123" << 1;
        // 1234567890123,45 + 0,001 is 1234567890123,451; the total line, second from the end,
        // shows the 15 digits kept.
        QTest::addRow("a total shown with the digits kept")
            << "1234567890123,45+0,001=" << 2 << "123456789012345" << 0;
        // The line second from the end is the repeated total, whose digits are only 0 and 3.
        QTest::addRow("the running total repeated: 0,3 not 0,30000000000000004")
            << "0,1+0,2++" << 2 << "03" << 0;
        // 0,0000001 + 0 repeated still shows 0,0000001, digits 00000001, not a total rounded to 0.
        QTest::addRow("a tiny total repeated") << "0,0000001+0++" << 2 << "00000001" << 0;
    }
    void digitsTheTapeKeeps() {
        QFETCH(QString, keys);
        QFETCH(int, fromEnd);
        QFETCH(QString, digits);
        QFETCH(int, refused);
        // Unlike tapeIn, a default Tape follows the locale of the test run.
        Tape t;
        int seenRefused = 0;
        // Each key is fed alone so that every refusal is counted, not only the last.
        for (QChar c : keys)
            if (feed(t, QString(c)) == Tape::After::Refused)
                ++seenRefused;
        QCOMPARE(digitsOf(t.lines().at(t.lines().size() - fromEnd)), digits);
        QCOMPARE(seenRefused, refused);
    }

    void repeatedTotalIsWhatTheTapeShows() {
        Tape t;
        // The repeated 0,3 is the value that is added again: Enter totals 0,1 + 0,2 + 0,3 to 0,6.
        feed(t, QStringLiteral("0,1+0,2++"));
        QCOMPARE(t.lines(), (QStringList{money(0.1, 1) + " + ", money(0.2, 1) + " + ",
                                         money(0.3, 1) + " + ", " < "}));
        feed(t, QStringLiteral("\r"));
        QCOMPARE(t.lines().at(t.lines().size() - 2), money(0.6, 1) + " = ");
    }

    void resultBeyondFifteenDigitsRefused() {
        Tape t;
        feed(t, QStringLiteral("999999999999999+"));
        const QStringList lines = t.lines();
        // 999999999999999 + 1 needs 16 digits, so the Enter that finishes it is refused.
        feed(t, QStringLiteral("1"));
        try {
            feed(t, QStringLiteral("\r"));
            QFAIL("no error");
        } catch (const data::Error& e) {
            QCOMPARE(e.code(), data::Error::Code::Range);
            QCOMPARE(e.message(), QStringLiteral("Sayı taşması: sonuç 15 basamağı aşıyor."));
        }
        // The error keeps the earlier total and the first line and drops the pending +.
        QCOMPARE(t.total(), 999999999999999.0);
        QCOMPARE(t.lines().first(), lines.first());
        QCOMPARE(t.pending(), Op::None);
    }

    void earlierLineUsedAgain() {
        Tape t = tapeIn(QStringLiteral("tr_TR"));
        feed(t, QStringLiteral("5+7+"));
        QCOMPARE(t.lines(), (QStringList{"₺5 + ", "₺7 + ", " < "}));
        t.setCurrentLine(0);  // the caret put back on the 5
        feed(t, QStringLiteral("+"));
        QCOMPARE(t.total(), 17.0);
        // The reused 5 is appended as a new entry line, and the caret moves to the new input line,
        // index 3.
        QCOMPARE(t.lines(), (QStringList{"₺5 + ", "₺7 + ", "₺5 + ", " < "}));
        QCOMPARE(t.currentLine(), 3);
    }

    void negativeTotalReadBackKeepsItsSign_data() {
        QTest::addColumn<QString>("locale");
        QTest::addRow("parentheses") << "tr_TR";
        QTest::addRow("minus sign") << "de_DE";
    }
    void negativeTotalReadBackKeepsItsSign() {
        QFETCH(QString, locale);
        Tape t = tapeIn(locale);
        feed(t, QStringLiteral("3-5,5\r"));
        t.setCurrentLine(3);  // the total line
        // The total line reads back as −2,5 from either "(₺2,50000)" or the minus form, and adding
        // 1 gives −1,5.
        feed(t, QStringLiteral("+1\r"));
        QCOMPARE(t.total(), -1.5);
        // and the remembered result written back on the tape
        calc::setRememberedResult(-2.5);
        Tape u = tapeIn(locale);
        // The remembered −2,5 written on a fresh tape must also read back negative: −2,5 × 2 = −5.
        u.showRemembered(calc::rememberedResult());
        feed(u, QStringLiteral("*2\r"));
        QCOMPARE(u.total(), -5.0);
    }

    void handOverAndShow() {
        Tape t = tapeIn(QStringLiteral("tr_TR"));
        feed(t, QStringLiteral("5+7\r"));
        // 'a' is Aktar: it answers Close and remembers the total 12.
        QCOMPARE(feed(t, QStringLiteral("a")), Tape::After::Close);
        QCOMPARE(calc::rememberedResult(), 12.0);
        QCOMPARE(t.lines().size(), 5);  // "Aktar" leaves the tape alone
        t.showRemembered(calc::rememberedResult());
        QCOMPARE(t.currentText(), QStringLiteral("₺12,00"));
        feed(t, QStringLiteral("+1\r"));  // the written amount is the next entry
        QCOMPARE(t.total(), 13.0);
        QCOMPARE(t.lines().at(4), QStringLiteral("₺12,00 + "));

        Tape empty = tapeIn(QStringLiteral("tr_TR"));
        // Aktar on an empty tape hands over 0, and showing 0 writes nothing.
        feed(empty, QStringLiteral("A"));
        QCOMPARE(calc::rememberedResult(), 0.0);
        empty.showRemembered(0);
        QVERIFY(empty.lines().isEmpty());
    }

    void tapeFromTheWindow() {
        Tape t = tapeIn(QStringLiteral("tr_TR"));
        // a trailing empty line does not count; the caret is kept inside the tape
        t.setLines({"₺5 + ", " < ", ""}, 2);
        QCOMPARE(t.lines().size(), 2);
        // The caret index 2 pointed at the dropped line and is clamped to 1.
        QCOMPARE(t.currentLine(), 1);
        feed(t, QStringLiteral("1\r"));
        QCOMPARE(t.lines().at(1), QStringLiteral("₺1 = "));
    }

    void totalTexts_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::addRow("whole") << "tr_TR" << 1234.0 << "₺1.234";
        QTest::addRow("five decimals") << "tr_TR" << 1.23456 << "₺1,23456";
        // 2/3 is rounded to five decimals, 0,66667.
        QTest::addRow("rounded to five") << "tr_TR" << 2.0 / 3.0 << "₺0,66667";
        // 2,000001 rounds to 2,00000; the zeros are dropped but the separator stays, unlike the
        // whole 1234, which has none.
        QTest::addRow("all five zeros keep the separator") << "tr_TR" << 2.000001 << "₺2,";
        QTest::addRow("symbol after") << "de_DE" << 0.25 << "0,25000" + nb + "€";
    }
    void totalTexts() {
        QFETCH(QString, locale);
        QFETCH(double, value);
        QFETCH(QString, text);
        // totalText formats a total alone, without the " ≡ " that a tape line adds.
        QCOMPARE(tapeIn(locale).totalText(value), text);
    }
};

QTEST_GUILESS_MAIN(TestTape)
#include "test_tape.moc"
