/*
 * Builds the card search as SQL text with its bound values, and holds the helpers that turn a
 * card's free-text telephone fields into single numbers, dial strings and tel: URIs.
 * searchStatement walks the ticked positions of searchCaptions()/searchFields() and joins one
 * field line per tick between the opening and closing lines. indexedSearch rewrites such a
 * statement so a candidate list narrows the cards first, keeping its hits and order. The closing
 * line and the parameter list share one compiled filter, so its SQL and its binds always match.
 * The modem helpers map a port and a device pattern to a device path and turn modem answer lines
 * into user text and a failure flag.
 */
#include "search/searchcore.h"

#include "data/filter.h"
#include "data/reservedrows.h"
#include "data/schema.h"
#include "data/searchindex.h"

#include <QRegularExpression>

namespace search {

// Built once on first use; position i here must match position i of searchFields(), since ticks
// index both lists.
const QStringList& searchCaptions() {
    static const QStringList c = {
        QStringLiteral("İsim"),           QStringLiteral("Meslek"),
        QStringLiteral("Makam"),          QStringLiteral("Firma"),
        QStringLiteral("İş Adresi"),      QStringLiteral("İş Semti"),
        QStringLiteral("İş İlçesi"),      QStringLiteral("İş İli"),
        QStringLiteral("İş Telefonları"), QStringLiteral("EMail"),
        QStringLiteral("Vergi Dairesi"),  QStringLiteral("Hitap"),
        QStringLiteral("Ev Adresi"),      QStringLiteral("Ev Semti"),
        QStringLiteral("Ev İlçesi"),      QStringLiteral("Ev İli"),
        QStringLiteral("Ev Telefonları"), QStringLiteral("Eşi"),
        QStringLiteral("Çocukları"),      QStringLiteral("Tanıtan"),
        QStringLiteral("Doğum Yeri"),     QStringLiteral("Annesinin Kızlık Soyadı"),
        QStringLiteral("Baba Adı"),       QStringLiteral("İstihbarat Bilgileri"),
        QStringLiteral("Diğer Bilgiler")};
    return c;
}

const QStringList& searchFields() {
    // the 24 fields of the card, and as the 25th choice its other values
    static const QStringList f = data::cardSearchFields() + QStringList{otherValuesField()};
    return f;
}

// The trailing "(" opens the group of field tests; searchClosingLine() supplies the matching ")".
QString searchOpeningLine() {
    return QStringLiteral("SELECT isim, Firma, Kod, MF From MustFirmaData WHERE (");
}

namespace {

// The reserved rows the search never lists. The filter compiler reads a card without a
// category (MF empty or NULL) as a category of its own, which none of these is: a plain
// MF<>'E' in SQL is not true for NULL and would hide every such card.
const data::CompiledFilter& reservedRowsLeftOut() {
    // Compiled once and shared, so the SQL placed in the closing line and the binds appended to
    // the parameters always come from the same compiled filter.
    static const data::CompiledFilter f =
        data::compileFilter(data::notReservedFilter(data::Reserved::Needed), data::mustfirmadata());
    return f;
}

}  // namespace

QString searchClosingLine() {
    // the places of the compiled condition follow ?1, so they are bound as ?2, ?3 and ?4
    return QStringLiteral(") AND %1 ORDER BY isim").arg(reservedRowsLeftOut().sql);
}

// The field name is put into the SQL as text, so callers pass names taken from searchFields().
// Example: "Firma" gives "TR_CONTAINS(Firma, ?1) ".
QString searchFieldLine(const QString& field) {
    if (field == otherValuesField())
        return otherValuesLine();
    // the text is a bound value: it never changes what the statement does
    return QStringLiteral("TR_CONTAINS(%1, ?1) ").arg(field);
}

// ---- the card's other values (second numbers, e-mails, addresses, labels of the user's) ----

QString otherValuesField() {
    // The same string is used as the table name inside otherValuesLine() and as the marker that
    // searchFieldLine() and indexedSearch() compare against.
    return QStringLiteral("KartDiger");
}

QString otherValuesLine() {
    // A correlated EXISTS ties each KartDiger row to the outer card by Kod; ?1 appears twice but
    // is one bound value, so a card matches if any of its values or labels contains the text.
    return QStringLiteral("EXISTS (SELECT 1 FROM KartDiger d WHERE d.Kod = MustFirmaData.Kod AND "
                          "(TR_CONTAINS(d.Deger, ?1) OR TR_CONTAINS(d.Etiket, ?1))) ");
}

// Example: ticks {true, false, true} give the lines opening, field 0, " OR ", field 2, closing;
// fields holds both field names, and params holds the text followed by the filter's binds.
SearchStatement searchStatement(const QVector<bool>& ticks, const QString& text) {
    SearchStatement s;
    const QStringList& fields = searchFields();
    // A ticks vector shorter or longer than the field list is cut to the shorter of the two.
    for (int i = 0; i < ticks.size() && i < fields.size(); ++i) {
        if (!ticks[i])
            continue;
        // The opening line goes in only before the first ticked field, so every later tick is
        // preceded by an " OR " line.
        if (s.lines.isEmpty())
            s.lines << searchOpeningLine();
        else
            s.lines << QStringLiteral(" OR ");
        s.lines << searchFieldLine(fields[i]);
        s.fields << fields[i];
    }
    // With nothing ticked the statement stays fully empty (no lines and no params), which
    // isEmpty() reports.
    if (!s.lines.isEmpty()) {
        s.lines << searchClosingLine();
        // The order matters: the text must be first to fill ?1, and the filter's values follow for
        // the places numbered after it.
        s.params << QVariant(text) << reservedRowsLeftOut().binds;
    }
    return s;
}

SearchStatement indexedSearch(const SearchStatement& scan, const QString& candidates,
                              const QString& query) {
    // An empty scan or an empty index query leaves the statement as it is, so the caller can
    // always run the result.
    if (scan.isEmpty() || query.isEmpty())
        return scan;
    SearchStatement s = scan;
    QString opening = searchOpeningLine();
    // The text goes before the last "(", so "... WHERE (" becomes "... WHERE Kod IN (candidates)
    // AND (", and the OR group stays inside its own brackets.
    opening.insert(opening.lastIndexOf(QLatin1Char('(')), QStringLiteral("Kod IN (%1) AND ").arg(candidates));
    // the card's own fields are looked at in one call, in the order of their lines: the same
    // test as the lines' OR, without a call and a look-up of the folded text for each field
    QStringList own;
    for (const QString& f : scan.fields)
        if (f != otherValuesField())
            own << f;
    s.lines = QStringList{opening};
    if (!own.isEmpty())
        s.lines << QStringLiteral("TR_CONTAINS_ANY(?1, %1) ").arg(own.join(QStringLiteral(", ")));
    // Only when the other values were ticked is the EXISTS line added. If they were the only tick,
    // own is empty and no " OR " line goes before it.
    if (own.size() < scan.fields.size()) {
        if (!own.isEmpty())
            s.lines << QStringLiteral(" OR ");
        s.lines << otherValuesLine();
    }
    // The scan's last line is its closing line, so the reserved-row filter and its binds (still in
    // params) carry over unchanged.
    s.lines << scan.lines.last();
    // the scan walks the name index: its ties come in the index's order, which these spell out
    s.lines.last() += QStringLiteral(", MF, Kod");
    return s;
}

// Zero gets a sentence of its own; any other count is put into the text.
QString searchStatusCaption(int count) {
    if (count == 0)
        return QStringLiteral("Aranan özellik Hiç Yok");
    return QStringLiteral("Aranan özellik ") + QString::number(count) +
           QStringLiteral(" kayıtta var.");
}

namespace {

// Blank, or any character from '(' through '9', which takes in ")", "+", ",", "-", ".", "/" and
// the digits.
bool isNumberChar(QChar c) {
    const ushort u = c.unicode();
    return u == ' ' || (u >= '(' && u <= '9');
}

// Trims blanks and control characters at both ends.
QString trimLow(const QString& s) {
    // Any character at or below U+0020 counts as a blank here, so tabs and line breaks are cut as
    // well.
    int b = 0, e = s.size();
    while (b < e && s[b].unicode() <= ' ') ++b;
    while (e > b && s[e - 1].unicode() <= ' ') --e;
    return s.mid(b, e - b);
}

// The prefix tests come before the kind, so a mobile number in a home or fax field still gets its
// prefix label; kinds other than FaxNumber and EvNumber get the default label.
QString labelFor(const QString& run, int kind) {
    if (run.startsWith(QLatin1String("053")))
        return QStringLiteral(" TurkCell");
    if (run.startsWith(QLatin1String("054")))
        return QStringLiteral(" TelSim");
    if (run.startsWith(QLatin1String("055")))
        return QStringLiteral(" AVEA");
    if (run.startsWith(QLatin1String("0512")))
        return QStringLiteral(" Çağrı");
    switch (kind) {
        case FaxNumber:
            return QStringLiteral(" Fax");
        case EvNumber:
            return QStringLiteral(" Ev");
        default:
            return QStringLiteral(" İş");
    }
}

}  // namespace

// Example: "İş: 0212 5551234 Ev: 2223344" gives the runs " 0212 5551234 " (14 characters) and "
// 2223344" (8). They are trimmed and labelled by kind.
void AddNumbers(QStringList& list, const QString& text, int kind) {
    if (text.isEmpty())
        return;
    QString run;
    // one step past the last character: the end of the text closes the last run
    for (int i = 0; i <= text.size(); ++i) {
        if (i < text.size() && isNumberChar(text[i])) {
            run += text[i];
            continue;
        }
        // The length bounds apply to the untrimmed run. A run of seven or more blanks passes them
        // and is dropped only by the empty check below.
        if (run.size() >= 7 && run.size() <= 19) {
            QString n = trimLow(run);
            if (!n.isEmpty()) {
                // Example: "5551234/" with no extension after the slash becomes "5551234".
                if (n.endsWith(QLatin1Char('/')))
                    n.chop(1);
                list << n + labelFor(n, kind);
            }
        }
        run.clear();
    }
}

// Example: "555 1234/12 İş" leaves "12 İş" after the slash and gives "12". At most 100 characters
// after the slash are looked at.
QString extensionOf(const QString& number) {
    const int slash = number.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    const QString after = trimLow(number.mid(slash + 1, 100));
    int n = 0;
    while (n < after.size() && after[n] >= QLatin1Char('0') && after[n] <= QLatin1Char('9')) ++n;
    return after.left(n);
}

// Example: "0212 555 1234/12 İş" is cut at the slash to "0212 555 1234"; otherwise the scan stops
// at the first character outside blanks and "(" to "9", such as a label's letter.
QString bareNumber(const QString& number) {
    QString s = number;
    const int slash = s.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        s = s.left(slash);
    s = trimLow(s);
    int n = 0;
    while (n < s.size() && isNumberChar(s[n])) ++n;
    return s.left(n);
}

// Example: number "0212 555 1234/12", yerelKod "0212", hat "0" and extension "12" give "0W 555
// 1234,,,12". The area code is removed only when it is a prefix of the bare number.
QString dialString(const QString& number, const QString& yerelKod, const QString& hat,
                   const QString& extension, const QString& transfer) {
    QString s = bareNumber(number);
    if (!yerelKod.isEmpty() && s.startsWith(yerelKod))
        s = s.mid(yerelKod.size());
    if (!hat.isEmpty())
        s = hat + QLatin1Char('W') + s;
    if (!extension.isEmpty())
        s += QStringLiteral(",,,") + extension;
    if (!transfer.isEmpty())
        s += QStringLiteral(",!") + transfer + QStringLiteral(",Z");
    return s;
}

namespace {
// Keeps only ASCII digits, so blanks, brackets, dashes and "+" are all dropped.
QString digitsOf(const QString& s) {
    QString d;
    for (QChar c : s)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            d += c;
    return d;
}
}  // namespace

// Examples: "0212 555 12 34" gives "tel:+902125551234". "5551234" with yerelKod "0212" gives the
// same number. With yerelKod empty and extension "12" it gives
// "tel:5551234;ext=12;phone-context=+90".
QString telUri(const QString& number, const QString& yerelKod, const QString& extension) {
    const QString bare = bareNumber(number);
    QString digits = digitsOf(bare);
    if (digits.isEmpty())
        return QString();
    QString global;
    // The "+" is tested on the bare text because digitsOf() has already dropped it.
    if (bare.startsWith(QLatin1Char('+'))) {
        global = QLatin1Char('+') + digits;
    } else if (digits.startsWith(QLatin1String("00"))) {
        global = QLatin1Char('+') + digits.mid(2);
    } else if (digits.startsWith(QLatin1Char('0'))) {
        global = QStringLiteral("+90") + digits.mid(1);
    } else if (digits.size() >= 10) {
        // area code or mobile prefix written without its 0
        global = QStringLiteral("+90") + digits;
    } else {
        QString area = digitsOf(yerelKod);
        while (area.startsWith(QLatin1Char('0'))) area.remove(0, 1);
        if (area.isEmpty())
            global = digits + QStringLiteral(";phone-context=+90");
        else
            global = QStringLiteral("+90") + area + digits;
    }
    QString uri = QStringLiteral("tel:") + global;
    const QString ext = digitsOf(extension);
    if (!ext.isEmpty()) {
        // the extension parameter comes before phone-context (RFC 3966 order)
        const int ctx = uri.indexOf(QLatin1String(";phone-context="));
        if (ctx >= 0)
            uri.insert(ctx, QStringLiteral(";ext=") + ext);
        else
            uri += QStringLiteral(";ext=") + ext;
    }
    return uri;
}

// The environment variable is read on every call, so a change takes effect without a restart.
QString modemDevicePattern() {
    const QString env = qEnvironmentVariable("TIZGEN_MODEM_DEVICE");
    return env.isEmpty() ? QStringLiteral("/dev/ttyS%1") : env;
}

// Example: port 1 with "/dev/ttyS%1" gives "/dev/ttyS0". A pattern without "%1" is one fixed
// device and is returned for any port above 0; a port of 0 or below gives an empty string.
QString modemDevice(int port, const QString& pattern) {
    if (port <= 0)
        return QString();
    const QString p = pattern.isEmpty() ? modemDevicePattern() : pattern;
    if (!p.contains(QLatin1String("%1")))
        return p;
    return p.arg(port - 1);
}

// Comparison ignores case and surrounding blanks. "CONNECT" is matched as a prefix so lines such
// as "CONNECT 9600" are covered; any other line gives an empty string.
QString modemAnswerText(const QString& line) {
    const QString a = line.trimmed().toUpper();
    if (a == QLatin1String("OK"))
        return QStringLiteral("Numara çevrildi; ahizeyi kaldırıp konuşabilirsiniz.");
    if (a == QLatin1String("BUSY"))
        return QStringLiteral("Aranan numara meşgul.");
    if (a == QLatin1String("NO CARRIER"))
        return QStringLiteral("Bağlantı kurulamadı (taşıyıcı yok).");
    if (a == QLatin1String("NO DIALTONE") || a == QLatin1String("NO DIAL TONE"))
        return QStringLiteral("Çevir sesi yok; telefon hattını denetleyin.");
    if (a == QLatin1String("NO ANSWER"))
        return QStringLiteral("Aranan numara cevap vermedi.");
    if (a == QLatin1String("ERROR"))
        return QStringLiteral("Modem çevirme komutunu kabul etmedi.");
    if (a.startsWith(QLatin1String("CONNECT")))
        return QStringLiteral("Bağlantı kuruldu.");
    if (a == QLatin1String("RING"))
        return QStringLiteral("Hatta gelen bir arama var.");
    return QString();
}

// OK, CONNECT and RING are not failures, and neither is an unknown line, so a caller waiting for a
// final answer keeps waiting on echoes.
bool modemAnswerFails(const QString& line) {
    const QString a = line.trimmed().toUpper();
    return a == QLatin1String("BUSY") || a == QLatin1String("NO CARRIER") ||
           a == QLatin1String("NO DIALTONE") || a == QLatin1String("NO DIAL TONE") ||
           a == QLatin1String("NO ANSWER") || a == QLatin1String("ERROR");
}

}  // namespace search
