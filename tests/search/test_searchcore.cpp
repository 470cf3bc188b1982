// The search statement, number splitting, dial strings, tel: links and modem answers as
// plain functions.
#include "search/searchcore.h"

#include <QtTest>

using namespace search;

// Only plain functions are tested here: no database and no modem, and no state is shared between
// slots.
class TestSearchCore : public QObject {
    Q_OBJECT
private slots:
    void statementForAliWithNameAndFirm();
    void statementWithAllTicked();
    void statementOneField_data();
    void statementOneField();
    void nothingTickedBuildsNothing();
    void statusCaption();
    void addNumbers_data();
    void addNumbers();
    void addNumbersAppends();
    void extension_data();
    void extension();
    void dialString_data();
    void dialString();
    void telUri_data();
    void telUri();
    void modemDevice_data();
    void modemDevice();
    void modemAnswers();
};

// Builds the 25 tick boxes, the 24 fields plus other values at index 24, with only the given
// positions set; only({0, 3}) ticks the name and the firm.
static QVector<bool> only(std::initializer_list<int> positions) {
    QVector<bool> t(25, false);
    for (int p : positions) t[p] = true;
    return t;
}

// Ticks 0 and 3 give the Isim and Firma lines with " OR " between them, framed by the opening and
// closing lines; every field line reuses ?1, so the text is bound once.
void TestSearchCore::statementForAliWithNameAndFirm() {
    const SearchStatement s = searchStatement(only({0, 3}), QStringLiteral("ali"));
    const QStringList expected = {
        QStringLiteral("SELECT isim, Firma, Kod, MF From MustFirmaData WHERE ("),
        QStringLiteral("TR_CONTAINS(Isim, ?1) "),
        QStringLiteral(" OR "),
        QStringLiteral("TR_CONTAINS(Firma, ?1) "),
        searchClosingLine(),
    };
    // The opening line is written out here as a literal, so any change to it has to show up in
    // this test.
    QCOMPARE(s.lines, expected);
    // the reserved rows are left out by the filter compiler's condition, its letters bound
    QVERIFY(searchClosingLine().startsWith(QLatin1String(") AND (")));
    QVERIFY(searchClosingLine().endsWith(QLatin1String(") ORDER BY isim")));
    // the text is a value of the statement, never a piece of it
    QCOMPARE(s.params, (QVariantList{QStringLiteral("ali"), QStringLiteral("E"),
                                     QStringLiteral("K"), QStringLiteral("H")}));
    QVERIFY(!s.sql().contains(QLatin1String("ali")));
    // sql() is the lines joined with newlines, with nothing added before or after them.
    QCOMPARE(s.sql(), expected.join(QLatin1Char('\n')));
}

// With all 25 ticked the count is the opening line, 24 field lines each followed by " OR ", the
// other-values line and the closing line: 1 + 48 + 1 + 1 = 51. The quote-and-DROP text checks that
// nothing of the text reaches the SQL.
void TestSearchCore::statementWithAllTicked() {
    const SearchStatement s = searchStatement(QVector<bool>(25, true), QStringLiteral("x'; DROP"));
    QCOMPARE(s.lines.size(), 51);
    QCOMPARE(s.lines.first(), searchOpeningLine());
    QCOMPARE(s.lines.last(), searchClosingLine());
    const QStringList fields = {"Isim",      "Meslek",
                                "Kariyer",   "Firma",
                                "Adres",     "Semt",
                                "ilce",      "ili",
                                "Telefon",   "EMail",
                                "VergiD",    "Hitap",
                                "EvAdres",   "EvSemt",
                                "EvIlce",    "EvIl",
                                "EvTelefon", "Esi",
                                "Cocuklari", "Tanitan",
                                "DogumYeri", "AnneKizlikSoyadi",
                                "BabaAdi",   "Istihbarat"};
    // Field i sits at 1 + 2i and its " OR " at 2 + 2i; for i = 23 that is Istihbarat at 47 and "
    // OR " at 48, because the other-values line at 49 still follows it.
    for (int i = 0; i < 24; ++i) {
        QCOMPARE(s.lines[1 + 2 * i], QStringLiteral("TR_CONTAINS(%1, ?1) ").arg(fields[i]));
        QCOMPARE(s.lines[2 + 2 * i], QStringLiteral(" OR "));
    }
    QCOMPARE(s.lines[49], otherValuesLine());
    QVERIFY(!s.sql().contains(QLatin1String("DROP")));
    // There are 25 captions against 24 field names, and caption 2 differs from its field Kariyer,
    // so captions cannot be used as column names.
    QCOMPARE(searchCaptions().size(), 25);
    QCOMPARE(searchCaptions()[24], QStringLiteral("Diğer Bilgiler"));
    QCOMPARE(searchCaptions()[2], QStringLiteral("Makam"));
    QCOMPARE(searchCaptions()[23], QStringLiteral("İstihbarat Bilgileri"));
}

// The rows cover positions whose column differs from the caption or from common case, such as the
// lower-case ilce, and the last field.
void TestSearchCore::statementOneField_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("field");
    QTest::newRow("Makam searches Kariyer") << 2 << "Kariyer";
    QTest::newRow("İş İlçesi searches ilce") << 6 << "ilce";
    QTest::newRow("Ev İli") << 15 << "EvIl";
    QTest::newRow("last") << 23 << "Istihbarat";
}

// A single tick gives exactly three lines (opening, field, closing), with no " OR " anywhere.
void TestSearchCore::statementOneField() {
    QFETCH(int, position);
    QFETCH(QString, field);
    const SearchStatement s = searchStatement(only({position}), QStringLiteral("a"));
    QCOMPARE(s.lines.size(), 3);
    QCOMPARE(s.lines[1], QStringLiteral("TR_CONTAINS(%1, ?1) ").arg(field));
}

// With nothing ticked there is no statement at all, and not even the closing line's letters are
// left in params.
void TestSearchCore::nothingTickedBuildsNothing() {
    const SearchStatement s = searchStatement(QVector<bool>(25, false), QStringLiteral("ali"));
    QVERIFY(s.isEmpty());
    QVERIFY(s.params.isEmpty());
}

// Zero has its own wording; any other count is put in as plain digits, with no grouping, as 12345
// shows.
void TestSearchCore::statusCaption() {
    QCOMPARE(searchStatusCaption(0), QStringLiteral("Aranan özellik Hiç Yok"));
    QCOMPARE(searchStatusCaption(7), QStringLiteral("Aranan özellik 7 kayıtta var."));
    QCOMPARE(searchStatusCaption(12345), QStringLiteral("Aranan özellik 12345 kayıtta var."));
}

// Kind 0 labels a number İş, 1 Fax and 2 Ev, unless a mobile prefix (053, 054, 055 or 0512) puts
// its own label in place. A run of number characters (digits, blanks, commas, slashes,
// parentheses, dots, plus) is kept only if it is 7 to 19 characters long.
void TestSearchCore::addNumbers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("numbers");
    // A 14-character number, a separator and another 14 make one run of 29, over the limit, so the
    // whole run is dropped and never split in two.
    const QString fourteen = QStringLiteral("0312 123 45 67");  // 14 characters
    QTest::newRow("empty") << "" << 0 << QStringList{};
    QTest::newRow("one business number")
        << "0312 123 45 67" << 0 << QStringList{"0312 123 45 67 İş"};
    QTest::newRow("two numbers joined by a blank: one run of 29, dropped")
        << fourteen + " " + fourteen << 0 << QStringList{};
    QTest::newRow("two numbers joined by a comma: dropped")
        << fourteen + "," + fourteen << 0 << QStringList{};
    QTest::newRow("two numbers on two lines")
        << "0312 123 45 67\r\n0532 111 22 33" << 0
        << QStringList{"0312 123 45 67 İş", "0532 111 22 33 TurkCell"};
    QTest::newRow("words separate numbers")
        << "iş: 0312 123 45 67 ev:0312 765 43 21" << 2
        << QStringList{"0312 123 45 67 Ev", "0312 765 43 21 Ev"};
    QTest::newRow("7 characters kept") << "1234567" << 0 << QStringList{"1234567 İş"};
    QTest::newRow("6 characters dropped") << "123456" << 0 << QStringList{};
    QTest::newRow("19 characters kept")
        << "0312 123 45 67 1234" << 0 << QStringList{"0312 123 45 67 1234 İş"};
    QTest::newRow("20 characters dropped") << "0312 123 45 67 12345" << 0 << QStringList{};
    // The run " 123456" is 7 characters with its leading blank, so it passes the length check and
    // is trimmed to 6 digits only afterwards.
    QTest::newRow("length counted before trimming: 6 digits and a blank kept")
        << "x 123456y" << 0 << QStringList{"123456 İş"};
    // Nine blanks pass the length check but trim to nothing, and an empty number is not added.
    QTest::newRow("blanks only add nothing") << "a         b" << 0 << QStringList{};
    QTest::newRow("trailing slash removed")
        << "0312 123 45 67/" << 1 << QStringList{"0312 123 45 67 Fax"};
    QTest::newRow("extension after a slash stays")
        << "0312 123 45 67/12" << 0 << QStringList{"0312 123 45 67/12 İş"};
    QTest::newRow("054 TelSim in the home field")
        << "0542 111 22 33" << 2 << QStringList{"0542 111 22 33 TelSim"};
    QTest::newRow("055 AVEA in the fax field")
        << "0555 111 22 33" << 1 << QStringList{"0555 111 22 33 AVEA"};
    QTest::newRow("0512 Çağrı") << "0512 111 22 33" << 0 << QStringList{"0512 111 22 33 Çağrı"};
    // Only 0512 among the 051 prefixes gets a label of its own, so 0516 keeps the field's label.
    QTest::newRow("0516 is not a mobile prefix")
        << "0516 111 22 33" << 0 << QStringList{"0516 111 22 33 İş"};
    QTest::newRow("parentheses, dots and plus are number characters")
        << "(0312) 123.45.67" << 0 << QStringList{"(0312) 123.45.67 İş"};
    // ş is a letter outside ASCII and ends a run like any other letter does, so it splits the text
    // into two numbers.
    QTest::newRow("non-ASCII letter separates")
        << "0312 123 45 67ş0312 765 43 21" << 0
        << QStringList{"0312 123 45 67 İş", "0312 765 43 21 İş"};
}

// AddNumbers appends to the list it is given; here the list starts empty, so the result is exactly
// what the text yields.
void TestSearchCore::addNumbers() {
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(QStringList, numbers);
    QStringList list;
    AddNumbers(list, text, kind);
    QCOMPARE(list, numbers);
}

// Entries already in the list stay in front, and each call adds after them in the order the calls
// are made.
void TestSearchCore::addNumbersAppends() {
    QStringList list{QStringLiteral("önceki")};
    AddNumbers(list, QStringLiteral("0312 123 45 67"), IsNumber);
    AddNumbers(list, QStringLiteral("0312 765 43 21"), EvNumber);
    AddNumbers(list, QStringLiteral("0312 000 00 00"), FaxNumber);
    QCOMPARE(list, (QStringList{"önceki", "0312 123 45 67 İş", "0312 765 43 21 Ev",
                                "0312 000 00 00 Fax"}));
}

// The extension is the digits after the slash, skipping blanks and stopping at the first
// non-digit; without a slash or without digits it is empty.
void TestSearchCore::extension_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("ext");
    QTest::newRow("no slash") << "0312 123 45 67 İş"
                              << "";
    QTest::newRow("slash and 12") << "0312 123 45 67/12 İş"
                                  << "12";
    QTest::newRow("blanks after the slash") << "0312 123 45 67/ 345 İş"
                                            << "345";
    QTest::newRow("only the leading digits") << "0312 123 45 67/12-13"
                                             << "12";
    QTest::newRow("nothing after the slash") << "0312 123 45 67/"
                                             << "";
}

void TestSearchCore::extension() {
    QFETCH(QString, number);
    QFETCH(QString, ext);
    QCOMPARE(extensionOf(number), ext);
}

// The rows show the rules: a leading local code that matches exactly is removed, hat followed by W
// goes in front whenever hat is set, the extension is added after three commas, and a transfer
// adds ",!", the digits and ",Z".
void TestSearchCore::dialString_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("yerelKod");
    QTest::addColumn<QString>("hat");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("transfer");
    QTest::addColumn<QString>("dial");
    // the worked example: the slash cuts the label off, so only the blank after the code stays
    QTest::newRow("worked example, picked item with /12") << "0312 123 45 67/12 İş"
                                                          << "0312"
                                                          << "9"
                                                          << "12"
                                                          << ""
                                                          << "9W 123 45 67,,,12";
    // the blank before the label stays when the extension was typed by the user
    QTest::newRow("label cut leaves its blank") << "0312 123 45 67 İş"
                                                << "0312"
                                                << "9"
                                                << "12"
                                                << ""
                                                << "9W 123 45 67 ,,,12";
    // A different area code is kept whole; with hat empty nothing goes in front, and the blank
    // left by the cut label stays.
    QTest::newRow("other area code kept") << "0322 123 45 67 İş"
                                          << "0312"
                                          << ""
                                          << ""
                                          << ""
                                          << "0322 123 45 67 ";
    QTest::newRow("no settings") << "0532 111 22 33 TurkCell"
                                 << ""
                                 << ""
                                 << ""
                                 << ""
                                 << "0532 111 22 33 ";
    QTest::newRow("transfer") << "0312 123 45 67 İş"
                              << "0312"
                              << "0"
                              << ""
                              << "205"
                              << "0W 123 45 67 ,!205,Z";
    QTest::newRow("extension and transfer") << "0312 123 45 67/12 İş"
                                            << "0312"
                                            << "9"
                                            << "12"
                                            << "3"
                                            << "9W 123 45 67,,,12,!3,Z";
    // A typed number without a label only loses its outer blanks.
    QTest::newRow("typed number without label") << "  444 55 66  "
                                                << "0312"
                                                << ""
                                                << ""
                                                << ""
                                                << "444 55 66";
    // An empty number with hat set still gives "9W".
    QTest::newRow("empty number") << ""
                                  << "0312"
                                  << "9"
                                  << ""
                                  << ""
                                  << "9W";
    // "0312-" is removed because the number starts with exactly that text, hyphen included, not
    // because the digits agree.
    QTest::newRow("code compared exactly, not by digits") << "0312-123 45 67 İş"
                                                          << "0312-"
                                                          << ""
                                                          << ""
                                                          << ""
                                                          << "123 45 67 ";
}

void TestSearchCore::dialString() {
    QFETCH(QString, number);
    QFETCH(QString, yerelKod);
    QFETCH(QString, hat);
    QFETCH(QString, ext);
    QFETCH(QString, transfer);
    QFETCH(QString, dial);
    QCOMPARE(search::dialString(number, yerelKod, hat, ext, transfer), dial);
}

// Digits are taken from the number. A leading 0 becomes +90, 00 becomes +, a leading + is kept,
// and ten digits without the 0 get +90. A local number gets the area code's digits (the hyphen in
// "0312-" is dropped); with no code known it stays local, with phone-context=+90 after ;ext=.
void TestSearchCore::telUri_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("yerelKod");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("uri");
    QTest::newRow("mobile with label") << "0532 111 22 33 TurkCell"
                                       << "0312"
                                       << ""
                                       << "tel:+905321112233";
    QTest::newRow("local number gets the area code") << "444 55 66"
                                                     << "0312-"
                                                     << ""
                                                     << "tel:+903124445566";
    QTest::newRow("other city") << "(0322) 123-45-67 İş"
                                << "0312"
                                << ""
                                << "tel:+903221234567";
    QTest::newRow("extension") << "0312 123 45 67/12 İş"
                               << "0312"
                               << "12"
                               << "tel:+903121234567;ext=12";
    QTest::newRow("international 00") << "0049 30 1234567"
                                      << "0312"
                                      << ""
                                      << "tel:+49301234567";
    QTest::newRow("international plus") << "+49 30 1234567"
                                        << ""
                                        << ""
                                        << "tel:+49301234567";
    QTest::newRow("ten digits without the 0") << "532 111 22 33"
                                              << "0312"
                                              << ""
                                              << "tel:+905321112233";
    QTest::newRow("local number, no area code known") << "444 55 66"
                                                      << ""
                                                      << "9"
                                                      << "tel:4445566;ext=9;phone-context=+90";
    // A number with only a label has no digits and gives no URI.
    QTest::newRow("no digits") << " İş"
                               << "0312"
                               << ""
                               << "";
    QTest::newRow("empty") << ""
                           << "0312"
                           << ""
                           << "";
}

void TestSearchCore::telUri() {
    QFETCH(QString, number);
    QFETCH(QString, yerelKod);
    QFETCH(QString, ext);
    QFETCH(QString, uri);
    QCOMPARE(search::telUri(number, yerelKod, ext), uri);
}

// COM port n fills %1 with n - 1, so COM1 is ttyS0; a pattern without %1 is used as it stands, and
// port 0 gives an empty device.
void TestSearchCore::modemDevice_data() {
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("device");
    QTest::newRow("COM1 is ttyS0") << 1 << "/dev/ttyS%1"
                                   << "/dev/ttyS0";
    QTest::newRow("COM3 is ttyS2") << 3 << "/dev/ttyS%1"
                                   << "/dev/ttyS2";
    QTest::newRow("USB pattern") << 1 << "/dev/ttyUSB%1"
                                 << "/dev/ttyUSB0";
    QTest::newRow("ACM pattern") << 2 << "/dev/ttyACM%1"
                                 << "/dev/ttyACM1";
    QTest::newRow("fixed device") << 4 << "/dev/ttyACM0"
                                  << "/dev/ttyACM0";
    QTest::newRow("no port") << 0 << "/dev/ttyS%1"
                             << "";
}

void TestSearchCore::modemDevice() {
    QFETCH(int, port);
    QFETCH(QString, pattern);
    QFETCH(QString, device);
    QCOMPARE(search::modemDevice(port, pattern), device);
}

// Every known final answer must get a non-empty text that does not contain the modem's own word.
// The failure check ignores case and outer blanks (" busy "), and an echoed command or an empty
// line gets no text.
void TestSearchCore::modemAnswers() {
    for (const char* a : {"OK", "BUSY", "NO CARRIER", "NO DIALTONE", "NO ANSWER", "ERROR"}) {
        const QString t = modemAnswerText(QString::fromLatin1(a));
        QVERIFY2(!t.isEmpty(), a);
        QVERIFY2(!t.contains(QLatin1String(a)), a);  // Turkish words, not the modem's
    }
    QVERIFY(!modemAnswerFails(QStringLiteral("OK")));
    QVERIFY(modemAnswerFails(QStringLiteral(" busy ")));
    QVERIFY(modemAnswerText(QStringLiteral("ATDT123;")).isEmpty());
    QVERIFY(modemAnswerText(QString()).isEmpty());
}

QTEST_GUILESS_MAIN(TestSearchCore)
#include "test_searchcore.moc"
