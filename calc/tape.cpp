/*
 * Keeps a calculator tape as text lines with a caret line, a running total and a pending operator.
 * key sends operator characters to applyOperator, which combines the current line's number with
 * the total through the operator typed before it and appends entry, underline and total lines.
 * Other characters go to retype, which rewrites the current line's number in the locale's currency
 * format. Every number is read back from the line text with numberOf and valueOf. The remembered
 * result is one file-level value shared by every Tape.
 */
#include "calc/tape.h"

#include "data/errors.h"
#include "data/locale.h"

#include <cmath>

namespace calc {
namespace {

const QString kInputMark = QStringLiteral(" < ");

bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

data::ConversionError notANumber(const QString& text) {
    return data::ConversionError(QStringLiteral("'%1' geçerli bir sayı değil.").arg(text));
}

double remembered = 0;

}  // namespace

TapeLocale tapeLocale(const QLocale& locale) {
    const data::LocaleValues v = data::localeValues(locale);
    TapeLocale t;
    t.locale = locale;
    t.currencyDigits = v.currencyDigits;
    t.decimalSeparator = v.decimalSeparator;
    return t;
}

QChar mark(Op op) {
    switch (op) {
        case Op::Plus:
            return QLatin1Char('+');
        case Op::Minus:
            return QLatin1Char('-');
        case Op::Times:
            return QChar(0x00D7);
        case Op::Divide:
            return QChar(0x00F7);
        case Op::Equals:
            return QLatin1Char('=');
        case Op::None:
            break;
    }
    return QChar();
}

double rememberedResult() {
    return remembered;
}
void setRememberedResult(double value) {
    remembered = value;
}

Tape::Tape(TapeLocale locale) : loc_(std::move(locale)) {}

// A widget's text split on newlines gives one empty string for an empty tape, and a trailing empty
// one after a final newline; both are dropped before the caret is clamped.
void Tape::setLines(const QStringList& lines, int current) {
    lines_ = lines;
    if (lines_.size() > 1 && lines_.last().isEmpty())
        lines_.removeLast();
    if (lines_.size() == 1 && lines_.first().isEmpty())
        lines_.clear();
    setCurrentLine(current);
}

void Tape::setCurrentLine(int current) {
    // On an empty tape the upper bound is 0; caret 7 on 3 lines becomes 2.
    current_ = qBound(0, current, qMax(0, int(lines_.size()) - 1));
}

void Tape::setCurrentText(const QString& text) {
    if (lines_.isEmpty()) {
        lines_.append(text);
        current_ = 0;
    } else {
        lines_[current_] = text;
    }
}

QString Tape::currencyText(double x, int decimals) const {
    // Digits past the 15th significant one are not kept by a double: "0,1" with 20 decimals
    // would show "0,10000000000000000555".
    const double a = std::fabs(x);
    // log10 is taken only for a nonzero amount. Example: 123 gives exponent 2, so at most 15 - 1 -
    // 2 = 12 decimals; 0,004 gives exponent -3 and allows up to 17.
    if (a > 0 && decimals > 0) {
        const int exponent = int(std::floor(std::log10(a)));  // 2 for 123, -3 for 0,004
        decimals = std::min(decimals, std::max(0, kMaxDigits - 1 - exponent));
    }
    return loc_.locale.toCurrencyString(x, QString(), decimals).trimmed();
}

QString Tape::totalText(double t) const {
    if (t == std::floor(t))
        return currencyText(t, 0);
    // Example: 2,5 is written "2,50000" and the loop chops it back to "2,5"; the separator itself
    // is never chopped.
    QString text = currencyText(t, 5);
    const int sep = text.lastIndexOf(loc_.decimalSeparator);
    while (sep >= 0 && text.size() > sep + 1 && text.endsWith(QLatin1Char('0'))) text.chop(1);
    return text;
}

TapeNumber Tape::numberOf(const QString& line) const {
    TapeNumber n;
    const QString text = line.trimmed();
    const QString minus = loc_.locale.negativeSign();
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Only ASCII digits and the separator are kept. With separator ',' the line "-1.234,5 + "
        // gives digits "1234,5" and negative, and the '+' mark is ignored.
        if (isAsciiDigit(c) || c == loc_.decimalSeparator) {
            n.digits.append(c);
        } else if (n.digits.isEmpty() &&
                   (c == QLatin1Char('(') || c == QLatin1Char('-') ||
                    (!minus.isEmpty() && text.mid(i, minus.size()) == minus))) {
            n.negative = true;
        }
    }
    return n;
}

int Tape::significantDigits(const TapeNumber& n) {
    int count = 0;
    // Separators and leading zeros do not count: "0,0012" has 2 significant digits, "100" has 3.
    for (QChar c : n.digits) {
        if (!isAsciiDigit(c))
            continue;
        if (count > 0 || c != QLatin1Char('0'))
            ++count;
    }
    return count;
}

int Tape::typedDecimals(const TapeNumber& n) const {
    const int sep = n.digits.indexOf(loc_.decimalSeparator);
    return sep < 0 ? 0 : int(n.digits.size()) - sep - 1;
}

double Tape::valueOf(const TapeNumber& n) const {
    QString plain = n.digits;
    plain.replace(loc_.decimalSeparator, QLatin1Char('.'));
    bool ok = false;
    const double v = n.digits.count(loc_.decimalSeparator) > 1 ? 0 : plain.toDouble(&ok);
    if (!ok)
        throw notANumber(n.digits);
    return n.negative ? -v : v;
}

TapeNumber Tape::plainNumber(double t) const {
    // the running total to the 15 significant digits the tape keeps, written out without an
    // exponent: 0.30000000000000004 is "0.3", 1e-7 is "0.0000001"
    TapeNumber n;
    n.negative = t < 0;
    // Exponent form with 14 decimals keeps exactly kMaxDigits significant digits and rounds off
    // what a double carries beyond them.
    const QString e = QString::number(std::fabs(t), 'e', kMaxDigits - 1);  // d.dddde±xx
    const int ePos = int(e.indexOf(QLatin1Char('e')));
    QString mantissa = e.left(ePos);
    mantissa.remove(QLatin1Char('.'));
    const int exponent = e.mid(ePos + 1).toInt();
    QString digits;
    if (exponent >= 0) {
        digits = mantissa.leftJustified(exponent + 1, QLatin1Char('0'));
        digits.insert(exponent + 1, QLatin1Char('.'));
    } else {
        // 1e-7 has exponent -7, so six zeros come between "0." and the mantissa.
        digits = QStringLiteral("0.") + QString(-exponent - 1, QLatin1Char('0')) + mantissa;
    }
    while (digits.endsWith(QLatin1Char('0'))) digits.chop(1);
    if (digits.endsWith(QLatin1Char('.')))
        digits.chop(1);
    n.digits = digits.replace(QLatin1Char('.'), loc_.decimalSeparator);
    return n;
}

Tape::After Tape::key(QChar c) {
    switch (c.unicode()) {
        case '\r':
        case '\n':
        case '=':
            applyOperator(Op::Equals);
            break;
        case '+':
            applyOperator(Op::Plus);
            break;
        case '-':
            applyOperator(Op::Minus);
            break;
        case '*':
        case 'x':
        case 'X':
            applyOperator(Op::Times);
            break;
        case '/':
        case ':':
            applyOperator(Op::Divide);
            break;
        case 'a':
        case 'A':
            handOver();
            return After::Close;
        case 't':
        case 'T':
            clear();
            break;
        case ',':
        case '.':
            return retype(loc_.decimalSeparator) ? After::Nothing : After::Refused;
        default:
            // Other characters add nothing but rewrite the line; on a line with no number, valueOf
            // throws.
            return retype(c) ? After::Nothing : After::Refused;
    }
    return After::Nothing;
}

bool Tape::retype(QChar c) {
    QString text = currentText().trimmed();
    const bool sep = c == loc_.decimalSeparator;
    if (isAsciiDigit(c) || sep)
        text.append(c);
    const TapeNumber n = numberOf(text);
    // Only a digit can be refused: a 16th significant digit returns false and leaves the line
    // unchanged.
    if (isAsciiDigit(c) && significantDigits(n) > kMaxDigits)
        return false;
    QString line = currencyText(valueOf(n), typedDecimals(n));
    // A separator just typed has no decimals yet, so currencyText drops it and it is put back:
    // "12" then ',' shows "12,".
    if (sep)
        line.append(c);
    setCurrentText(line + kInputMark);
    return true;
}

void Tape::backspace() {
    TapeNumber n = numberOf(currentText());
    // The sign stays in n.negative. "12,5" loses the 5 and, with no decimals left, shows as "12".
    n.digits.chop(1);
    if (n.digits.isEmpty()) {
        setCurrentText(kInputMark);
        return;
    }
    setCurrentText(currencyText(valueOf(n), typedDecimals(n)) + kInputMark);
}

bool Tape::insertThousands() {
    const TapeNumber n = numberOf(currentText().trimmed() + QStringLiteral("000"));
    if (significantDigits(n) > kMaxDigits)
        return false;
    setCurrentText(currencyText(valueOf(n), typedDecimals(n)) + kInputMark);
    return true;
}

void Tape::applyOperator(Op k) {
    TapeNumber n = numberOf(currentText());
    // An operator on an empty input line takes the running total as its number, so after "5 +" a
    // second '+' gives 10. '=' is left out here and falls through to the closing branch below.
    if (n.isEmpty() && k != Op::Equals)
        n = plainNumber(total_);

    if (!n.isEmpty()) {
        const double v = valueOf(n);
        double t = total_;
        // The operator applied is the one typed before this number; k becomes pending below.
        // Example: 12 '+' leaves total 12 with Plus pending, then 3 '=' gives 15.
        switch (pending_) {
            case Op::Plus:
                t = t + v;
                break;
            case Op::Minus:
                t = t - v;
                break;
            case Op::Times:
                t = v * t;
                break;
            case Op::Divide:
                if (v == 0)
                    dropPending(QStringLiteral("Sıfıra bölme hatası."));
                t = t / v;
                break;
            case Op::None:
            case Op::Equals:
                t = v;
                break;
        }
        // a whole part of more than 15 digits could only be shown with changed digits
        if (!std::isfinite(t) || std::fabs(t) >= 1e15)
            dropPending(QStringLiteral("Sayı taşması: sonuç 15 basamağı aşıyor."));

        QStringList lines = lines_;
        const QString entry =
            currencyText(v, typedDecimals(n)) + QLatin1Char(' ') + mark(k) + QLatin1Char(' ');
        if (lines.isEmpty())
            lines.append(entry);
        else
            lines.last() = entry;  // the caret line, or the input line when an older line was read
        if (k != Op::Equals) {
            lines.append(kInputMark);
            pending_ = k;
            lastKey_ = k;
        } else {
            const QString T = totalText(t) + QLatin1Char(' ') + totalMark();
            lines.append(QString(qMin(int(T.size()), 19), QLatin1Char('=')) + QLatin1Char(' '));
            lines.append(T + QLatin1Char(' '));
            lines.append(kInputMark);
            pending_ = Op::None;
            lastKey_ = Op::None;
        }
        total_ = t;
        lines_ = lines;
        current_ = int(lines_.size()) - 1;
        return;
    }

    // "=" on an empty input line closes the calculation on the previous entry.
    if (lines_.size() >= 2 && !lines_.at(lines_.size() - 2).isEmpty()) {
        QString& before = lines_[lines_.size() - 2];
        before = before.chopped(qMin(3, int(before.size()))) + QStringLiteral("= ");
        const QString T = totalText(total_) + QStringLiteral(" =");
        lines_.last() = QString(T.size(), QLatin1Char('=')) + QLatin1Char(' ');
        lines_.append(T + QLatin1Char(' '));
        lines_.append(kInputMark);
        current_ = int(lines_.size()) - 1;
        pending_ = Op::None;
        lastKey_ = Op::None;
    }
}

void Tape::dropPending(const QString& message) {
    // The operation cannot be done: it goes, with the number typed for it, so what is typed
    // next starts a calculation of its own (10 - 0,1 = after 5 / 0 = gives 9,9, not 5 / 10).
    // The running total and the lines above stay.
    pending_ = Op::None;
    lastKey_ = Op::None;
    // The line is reset only when the caret is on the last line, so a number read from an older
    // line stays where it is.
    if (!lines_.isEmpty() && current_ == int(lines_.size()) - 1)
        lines_[current_] = kInputMark;
    throw data::Error(data::Error::Code::Range, message);
}

void Tape::clear() {
    lines_.clear();
    current_ = 0;
    total_ = 0;
    pending_ = Op::None;
    lastKey_ = Op::None;
}

void Tape::handOver() {
    setRememberedResult(total_);
}

void Tape::showRemembered(double value) {
    if (value != 0)
        setCurrentText(currencyText(value, loc_.currencyDigits));
}

}  // namespace calc
