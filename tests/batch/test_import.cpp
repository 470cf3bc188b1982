/*
 * Exercises card import from CSV and vCard text through QtTest: the CSV parser, the encoding
 * detection, importCards, importVCards and importFile on the card cursor, and the batch program
 * named by TIZGEN_BATCH run as a child process. Before each test function, init builds a fresh
 * temporary folder, scripted dialogs and data module, and cleanup destroys them again. Tests that
 * start the batch program first reset dm_ so that only the child process has the store open. They
 * then build a new data module on the same folder and read the results back with the count and
 * text helpers, which run SQL on its connection.
 */
#include "interchange/csv.h"
#include "interchange/import.h"
#include "data/datamodule.h"
#include "data/errors.h"
#include "tests/support/scripted.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace interchange;

// Each private slot is a test function. A slot ending in _data fills the table that its namesake
// reads with QFETCH, and the namesake then runs once per row.
class TestImport : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void csv_data();
    void csv();
    void unclosedQuoteRefused();
    void goodFileAddsCards();
    void badLinesReportedOthersAdded();
    void unknownColumnBesideOwnFieldsPassedOver();
    void storeFailureAddsNothing();
    void killedImportLeavesNothingHalfWritten();
    void exitStatus_data();
    void exitStatus();
    void decodeText_data();
    void decodeText();
    void windows1254FileWithSemicolons();
    void undecodableFileAddsNothing();
    void numbersReadOneWayOrRefused();
    void cutFieldsWarnedPerLine();
    void kodsOfTheFileKeptWhileFree();
    void fileReaderKeepsOrderAndStops();
    void progressGrowsAndStopAddsNothing_data();
    void progressGrowsAndStopAddsNothing();
    void progressOnTerminalOnly_data();
    void progressOnTerminalOnly();
    void vcardsAsProgramsWriteThem_data();
    void vcardsAsProgramsWriteThem();

private:
    // The temporary folder holds the store for one test function. cleanup resets the three owners
    // in the reverse order of init, so the data module is gone before its folder is removed.
    std::unique_ptr<QTemporaryDir> dir_;
    // badLinesReportedOthersAdded reads the captions that these scripted dialogs recorded during
    // the import.
    std::unique_ptr<testsupport::ScriptedDialogs> dlg_;
    std::unique_ptr<TDMKuvPro> dm_;
    int count(const QString& sql);
    // Returns every row of a query as one string, so that a whole result can be compared with a
    // single literal.
    QString text(const QString& sql);
    QString writeCards(const QString& name, int n);
};

// QtTest calls this before each test function and each of its data rows, so every case starts from
// a new store in its own folder.
void TestImport::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    dlg_ = std::make_unique<testsupport::ScriptedDialogs>();
    dm_ = std::make_unique<TDMKuvPro>(dir_->path());
    // The card cursor is opened here because the import functions and the append and post calls
    // below work through it.
    dm_->MustFirmaTanTbl->open();
}

// The data module is released first, so its store is closed before the folder beneath it is
// deleted.
void TestImport::cleanup() {
    dm_.reset();
    dlg_.reset();
    dir_.reset();
}

int TestImport::count(const QString& sql) {
    data::Statement st = dm_->Tizgen().connection().prepare(sql);
    // The step result is not checked, so the helper only suits queries that always yield a row.
    st.step();
    return int(st.int64(0));
}

// Columns are joined with '/' and rows with '|'. For example, rows (Ali, 1) and (Veli, 2) give
// "Ali/1|Veli/2", which is the shape the vCard table's expected column uses.
QString TestImport::text(const QString& sql) {
    data::Statement st = dm_->Tizgen().connection().prepare(sql);
    QStringList out;
    while (st.step()) {
        QStringList row;
        for (int i = 0; i < st.columnCount(); ++i) row << st.text(i);
        out << row.join('/');
    }
    return out.join('|');
}

// Each row gives the input text, the records expected back, and the line on which each record
// starts.
void TestImport::csv_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<QStringList>>("records");
    QTest::addColumn<QList<int>>("lines");
    QTest::newRow("plain") << "a,b\n1,2\n"
                           << QList<QStringList>{{"a", "b"}, {"1", "2"}} << QList<int>{1, 2};
    QTest::newRow("crlf and bom") << "\xEF\xBB\xBF"
                                     "a,b\r\n1,2\r\n"
                                  << QList<QStringList>{{"a", "b"}, {"1", "2"}} << QList<int>{1, 2};
    QTest::newRow("quoted comma and quote")
        << "a,b\n\"x, y\",\"he said \"\"hi\"\"\"\n"
        << QList<QStringList>{{"a", "b"}, {"x, y", "he said \"hi\""}} << QList<int>{1, 2};
    QTest::newRow("line break inside quotes")
        << "Isim,Telefon\nAli,\"0312 111\n0532 222\"\nVeli,1\n"
        << QList<QStringList>{{"Isim", "Telefon"}, {"Ali", "0312 111\r\n0532 222"}, {"Veli", "1"}}
        << QList<int>{1, 2, 4};
    // The semicolon is taken as the separator here, and the Turkish-style number stays plain text
    // because the parser does no number reading.
    QTest::newRow("semicolons from a Turkish spreadsheet")
        << "Isim;Ucret\nAli;1.234,50\n"
        << QList<QStringList>{{"Isim", "Ucret"}, {"Ali", "1.234,50"}} << QList<int>{1, 2};
    // A line of only spaces is skipped like an empty one. x keeps its own line number 4, and the
    // missing final newline still ends its record.
    QTest::newRow("blank lines skipped, no final newline")
        << "a\n\n  \nx" << QList<QStringList>{{"a"}, {"x"}} << QList<int>{1, 4};
    QTest::newRow("empty fields kept")
        << "a,b,c\n,,z\n"
        << QList<QStringList>{{"a", "b", "c"}, {"", "", "z"}} << QList<int>{1, 2};
}

void TestImport::csv() {
    QFETCH(QString, text);
    QFETCH(QList<QStringList>, records);
    QFETCH(QList<int>, lines);
    const auto got = parseCsv(text);
    // The sizes are compared first so that the loop below never indexes past the end of the
    // expected lists.
    QCOMPARE(got.size(), records.size());
    for (int i = 0; i < got.size(); ++i) {
        QCOMPARE(got[i].fields, records[i]);
        QCOMPARE(got[i].line, lines[i]);
    }
}

// A quote that is opened and never closed makes the whole parse throw ConversionError, instead of
// returning the records before it.
void TestImport::unclosedQuoteRefused() {
    QVERIFY_THROWS_EXCEPTION(data::ConversionError, parseCsv("a,b\n1,\"open\n2,3\n"));
}

// Header names are matched whatever their case ("isim", "FIRMA"). Values are read by field type: a
// phone number across two lines, a post code with a leading zero, yes/no words, and dates both
// day-first and ISO.
void TestImport::goodFileAddsCards() {
    const QString text =
        "isim,FIRMA,MF,Telefon,PostaKodu,KisiKurum,Gizli,DogumT,Baslama,Ucret\n"
        "Şule Çınar,Çınar Ltd,M,\"0312 111 22 33\n0532 444 55 "
        "66\",06420,Evet,0,09.03.1975,2005-01-31,1500.5\n"
        "İsmail Öz,,F,,,hayır,true,,,\n";
    const ImportResult r = importCards(*dm_->MustFirmaTanTbl, text);
    QVERIFY2(r.fatal.isEmpty(), qPrintable(r.fatal));
    QCOMPARE(r.added, 2);
    QVERIFY(r.refused.isEmpty());
    data::Cursor c(dm_->Tizgen(), "Mustfirmadata");
    c.open();
    QVERIFY(c.locate("Isim", "Şule Çınar"));
    // New cards are numbered after the cards a fresh store already holds, so the first added card
    // gets Kod 6 and the second gets 7.
    QCOMPARE(c.value("Kod").toInt(), 6);
    QCOMPARE(c.text("Telefon"), QString("0312 111 22 33\r\n0532 444 55 66"));
    // PostaKodu is read as a number, so "06420" keeps no leading zero and compares as 6420.
    QCOMPARE(c.value("PostaKodu").toInt(), 6420);
    // "Evet" reads as true and "0" as false. For the second card, "true" gives true.
    QCOMPARE(c.value("KisiKurum"), QVariant(true));
    QCOMPARE(c.value("Gizli"), QVariant(false));
    // The dotted form is day first: 09.03.1975 is 9 March, not 3 September.
    QCOMPARE(c.value("DogumT").toDate(), QDate(1975, 3, 9));
    QCOMPARE(c.value("Baslama").toDate(), QDate(2005, 1, 31));
    QCOMPARE(c.value("Ucret").toDouble(), 1500.5);
    QCOMPARE(c.value("CariAldiToplam").toDouble(), 0.0);  // defaults of a new card
    QVERIFY(c.locate("Isim", "İsmail Öz"));
    QCOMPARE(c.value("Kod").toInt(), 7);
    QCOMPARE(c.value("Gizli"), QVariant(true));
    // An empty field leaves the column null rather than storing an empty string.
    QVERIFY(c.value("Firma").isNull());
}

void TestImport::badLinesReportedOthersAdded() {
    const QString text =
        "Isim,PostaKodu,Ay,DogumT,Kod,MF\n"
        "Ali,06100,,,,M\n"
        "Veli,Ankara,,,,M\n"     // line 3: not a number
        "Ayşe,,40000,,,M\n"      // line 4: out of the small-integer range
        "Can,,,31.02.1980,,M\n"  // line 5: no such date
        "Üretici,,,,5,F\n"       // line 6: the producer's key
        "Uzun " +
        QString("x").repeated(80) +
        ",,,,,MM\n"             // cut to size, added
        "Fazla,1,2,3,4,5,6\n";  // line 8: more fields than the header
    const ImportResult r = importCards(*dm_->MustFirmaTanTbl, text);
    QVERIFY(r.fatal.isEmpty());
    QCOMPARE(r.added, 2);
    QList<int> lines;
    for (const auto& p : r.refused) lines << p.line;
    // The refused lines are reported in file order, one entry each.
    QCOMPARE(lines, (QList<int>{3, 4, 5, 6, 8}));
    QVERIFY(r.refused[0].reason.contains("PostaKodu"));
    QVERIFY(r.refused[0].reason.contains("Ankara"));
    // There are seven cards in all: the five of a fresh store plus Ali and the long-name card.
    QCOMPARE(count("select count(*) from Mustfirmadata"), 7);
    // "Uzun " plus 80 x's is 85 characters; it is stored cut to 50, and that line counts as added,
    // not refused.
    QCOMPARE(count("select length(Isim) from Mustfirmadata where Isim like 'Uzun%'"), 50);
    // The row with Kod 5 is refused, so no card under that Kod carries the name Üretici.
    QCOMPARE(count("select count(*) from Mustfirmadata where Kod=5 and Isim='Üretici'"), 0);
    // The whole import showed exactly one dialog, captioned Değiştirilemez.
    QCOMPARE(dlg_->captions(), QStringList{"Değiştirilemez"});
}

void TestImport::unknownColumnBesideOwnFieldsPassedOver() {
    // a spreadsheet's row number beside our own field names does not refuse the file
    const ImportResult r = importCards(*dm_->MustFirmaTanTbl, "Sıra,Isim,Telefon,Sehir\n1,Ali,0312 111 22 33,Ankara\n");
    QVERIFY2(r.fatal.isEmpty(), qPrintable(r.fatal));
    QCOMPARE(r.added, 1);
    // Unknown columns are listed in header order, while the known ones (Isim, Telefon) are
    // imported from the same rows.
    QCOMPARE(r.ignoredColumns, (QStringList{"Sıra", "Sehir"}));
    // Kod > 5 skips the five cards a fresh store holds, leaving only the one added here.
    QCOMPARE(text("select Isim, Telefon from Mustfirmadata where Kod > 5"), QString("Ali/0312 111 22 33"));
}

void TestImport::storeFailureAddsNothing() {
    // a database that cannot grow beyond a few pages fails part-way through the import
    const int pages = count("pragma page_count");
    // This lets the store grow by only three pages. The 400 rows of about 100 + 90 characters each
    // come to tens of kilobytes, so a write fails part-way through.
    dm_->Tizgen().connection().exec(QString("pragma max_page_count=%1").arg(pages + 3));
    QString text = "Isim,Istihbarat,Adres\n";
    for (int i = 0; i < 400; ++i)
        text += QString("Kişi %1,%2,%3\n")
                    .arg(i)
                    .arg(QString("not ").repeated(25))
                    .arg(QString("adres ").repeated(15));
    const ImportResult r = importCards(*dm_->MustFirmaTanTbl, text);
    QVERIFY(!r.fatal.isEmpty());
    // Although some rows went in before the failure, none remain: the import reports zero added.
    QCOMPARE(r.added, 0);
    // After the failure the cursor is back in Browse and is not left part-way through an insert.
    QCOMPARE(dm_->MustFirmaTanTbl->state(), data::State::Browse);
    // The page limit is raised again so that the count and the append below can read and write
    // normally.
    dm_->Tizgen().connection().exec("pragma max_page_count=1073741823");
    QCOMPARE(count("select count(*) from Mustfirmadata"), 5);
    // the counter was rolled back too: the next card still gets Kod 6
    data::Cursor* c = dm_->MustFirmaTanTbl;
    c->append();
    c->setValue("Isim", "Sonra");
    c->post();
    QCOMPARE(c->value("Kod").toInt(), 6);
}

// The batch program is started on a large file and killed while its rollback journal exists. The
// store must then pass SQLite's integrity check and hold only its original five cards.
void TestImport::killedImportLeavesNothingHalfWritten() {
    // The in-process data module is released so that the child process alone opens the store.
    dm_.reset();
    const QString file = dir_->filePath("cok.csv");
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Isim,Firma,Adres\n");
        // 60000 records, each with a quoted line break, make an import that runs long enough to be
        // caught part-way.
        for (int i = 0; i < 60000; ++i)
            f.write(QString("Kişi %1,Firma %1,\"Uzun bir adres satırı %1\nikinci satır\"\n")
                        .arg(i)
                        .toUtf8());
    }
    QProcess p;
    p.start(TIZGEN_BATCH, {"--data", dir_->path(), "import", file});
    QVERIFY(p.waitForStarted());
    // kill it while its transaction is being written: the journal is there
    const QString journal = dir_->filePath("ANA.db-journal");
    QElapsedTimer t;
    t.start();
    // Polling ends when the journal appears, after 20 seconds, or when the child exits, whichever
    // comes first.
    while (!QFileInfo::exists(journal) && t.elapsed() < 20000 && p.state() == QProcess::Running)
        QThread::msleep(2);
    // If the child has already finished, the kill below would prove nothing, so the test fails
    // here instead.
    QVERIFY2(p.state() == QProcess::Running, "the import ended before it could be killed");
    // The extra 100 ms lets the transaction get well into writing before the kill.
    QThread::msleep(100);
    p.kill();
    p.waitForFinished();
    // Opening the store again is when SQLite rolls back the leftover journal, so the count below
    // sees none of the killed import's rows.
    dm_ = std::make_unique<TDMKuvPro>(dir_->path());
    data::Statement check = dm_->Tizgen().connection().prepare("pragma integrity_check");
    QVERIFY(check.step());
    QCOMPARE(check.text(0), QString("ok"));
    QCOMPARE(count("select count(*) from Mustfirmadata"), 5);
}

// Status is 0 when all rows are added, 1 when something was refused or passed over, and 2 when
// nothing was added. The cards column counts every row after the run, so the five of a fresh store
// come on top of what is added.
void TestImport::exitStatus_data() {
    QTest::addColumn<QString>("csv");  // empty: no such file
    QTest::addColumn<QStringList>("extraArgs");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("cards");
    QTest::addColumn<QString>("said");  // on standard error
    // "Isim\nAli\nVeli\n" adds two cards: 5 + 2 = 7.
    QTest::newRow("all added") << "Isim\nAli\nVeli\n" << QStringList{} << 0 << 7 << "";
    QTest::newRow("some refused") << "Isim,PostaKodu\nAli,1\nVeli,x\n" << QStringList{} << 1 << 6
                                  << "3. satır eklenmedi";
    QTest::newRow("a column passed over") << "Isim,Yok\nAli,1\n" << QStringList{} << 1 << 6
                                          << "Alınmayan sütunlar: Yok.";
    // No header name is one of the card's fields, so nothing can be imported and the run ends in
    // status 2.
    QTest::newRow("a header of nothing") << "Renk,Boy\nmavi,1\n" << QStringList{} << 2 << 5 << "Hiçbir kart eklenmedi";
    QTest::newRow("missing file") << "" << QStringList{} << 2 << 5 << "";
    // An extra argument after the file name ends the run with status 2 before the file is read, so
    // the count stays 5.
    QTest::newRow("usage") << "Isim\nAli\n" << QStringList{"fazla"} << 2 << 5 << "";
    // refused before the header is mapped column by column
    QTest::newRow("header of a megabyte") << "Isim," + QString("Kolon,").repeated(180000) + "Not\nAli\n"
                                          << QStringList{} << 2 << 5 << "";
    QTest::newRow("header of 2000 columns") << "Isim," + QString("K,").repeated(2000) + "Not\nAli\n"
                                            << QStringList{} << 2 << 5 << "";
}

void TestImport::exitStatus() {
    QFETCH(QString, csv);
    QFETCH(QStringList, extraArgs);
    QFETCH(int, status);
    QFETCH(int, cards);
    QFETCH(QString, said);
    dm_.reset();
    const QString file = dir_->filePath("kartlar.csv");
    // An empty csv value leaves no file at the path, which is how the missing-file row is made.
    if (!csv.isEmpty()) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(csv.toUtf8());
    }
    QProcess p;
    p.start(TIZGEN_BATCH, QStringList{"--data", dir_->path(), "import", file} + extraArgs);
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitCode(), status);
    // The summary on standard output is checked only for the fully successful row, which adds two
    // cards.
    if (status == 0)
        QVERIFY(QString::fromUtf8(p.readAllStandardOutput()).contains("2 kart eklendi"));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // An empty said value is contained in any string, so those rows place no demand on standard
    // error.
    QVERIFY2(err.contains(said), qPrintable(err));
    // The data module is rebuilt only after the child has finished, so the count reads what the
    // child committed.
    dm_ = std::make_unique<TDMKuvPro>(dir_->path());
    QCOMPARE(count("select count(*) from Mustfirmadata"), cards);
}

// Each row gives the raw bytes, the text expected, and the encoding name reported. An empty text
// means decoding must throw ConversionError.
void TestImport::decodeText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");  // empty: refused
    QTest::addColumn<QString>("encoding");
    const QString turkish = QString::fromUtf8("Şükrü Işık;Çağ İnşaat Ğ Ö");
    QTest::newRow("UTF-8") << turkish.toUtf8() << turkish << "UTF-8";
    QTest::newRow("UTF-8 with its mark")
        << QByteArray("\xEF\xBB\xBF") + turkish.toUtf8() << turkish << "UTF-8";
    QTest::newRow("plain ASCII") << QByteArray("Isim;Firma") << "Isim;Firma"
                                 << "UTF-8";
    QTest::newRow("Windows-1254") << QByteArray(
                                         "\xDE\xFCkr\xFC I\xFE\xFDk;\xC7"
                                         "a\xF0 \xDDn\xFE"
                                         "aat \xD0 \xD6")
                                  << turkish << "Windows-1254";
    QTest::newRow("Windows-1254 euro and quotes")
        << QByteArray(
               "\x80 5 \x93"
               "al\xFD\x94")
        << QString::fromUtf8("€ 5 “alı”") << "Windows-1254";
    // The UTF-16 input is built by hand: the two marker bytes, then each code unit with its low
    // byte first, matching the UTF-16LE name expected.
    QByteArray utf16("\xFF\xFE");
    for (QChar c : turkish) utf16 += char(c.unicode() & 0xff), utf16 += char(c.unicode() >> 8);
    QTest::newRow("UTF-16 with its mark") << utf16 << turkish << "UTF-16LE";
    QTest::newRow("byte undefined in Windows-1254") << QByteArray("Ali\x81") << ""
                                                    << "";
    QTest::newRow("NUL byte") << QByteArray("Ali\0Veli", 8) << ""
                              << "";
    QTest::newRow("UTF-8 and Windows-1254 mixed") << QByteArray("\xC5\x9Fule;I\xFE\xFDk") << ""
                                                  << "";
    // Multi-byte sequences that come only after a run of plain bytes must still lead to UTF-8, so
    // the decision cannot be made on the opening bytes alone.
    QTest::newRow("UTF-8 of two, three and four bytes after plain text")
        << QByteArray(20, 'a') + QString::fromUtf8("ç € 😀").toUtf8() + QByteArray(9, 'b')
        << QString(20, 'a') + QString::fromUtf8("ç € 😀") + QString(9, 'b') << "UTF-8";
    // Sequences that break UTF-8's rules (an overlong form, a surrogate, a sequence cut off at the
    // end) are not refused. The expected text is their Windows-1254 reading.
    QTest::newRow("an overlong form is not UTF-8") << QByteArray("A\xC0\xAF" "B")
                                                   << QString::fromUtf8("AÀ¯B") << "Windows-1254";
    QTest::newRow("a surrogate is not UTF-8") << QByteArray("\xED\xA0\x80x")
                                              << QString::fromUtf8("í\u00A0€x") << "Windows-1254";
    QTest::newRow("a letter cut off at the end") << QByteArray("Ali \xC3") << QString::fromUtf8("Ali Ã")
                                                 << "Windows-1254";
    QTest::newRow("past U+10FFFF, and 0x90 is no 1254 letter") << QByteArray("\xF4\x90\x80\x80") << ""
                                                               << "";
    // A NUL after 17 plain bytes is still refused, just as one early in the input is.
    QTest::newRow("NUL after plain text") << QByteArray("aaaaaaaaaaaaaaaaa\0b", 19) << "" << "";
}

void TestImport::decodeText() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, encoding);
    // the file's bytes come in pieces: a byte at a time decides the same
    EncodingSniffer bytewise;
    // The sniffer is fed one byte per call before the branch, so both the refusal path and the
    // success path check that split input decides like whole input.
    for (char b : bytes) bytewise.feed(QByteArray(1, b));
    if (text.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(data::ConversionError, interchange::decodeText(bytes));
        QVERIFY_THROWS_EXCEPTION(data::ConversionError, bytewise.finish());
        return;
    }
    QString got;
    // decodeText fills its second argument with the encoding name, which must match the name the
    // byte-by-byte sniffer returns from finish.
    QCOMPARE(interchange::decodeText(bytes, &got), text);
    QCOMPARE(got, encoding);
    QCOMPARE(bytewise.finish(), encoding);
}

// Runs the batch program's import on one file and waits up to 20 seconds. It stores the exit code,
// optionally copies standard output, and returns standard error.
static QByteArray runBatch(const QString& folder, const QString& file, int* status,
                           QByteArray* out = nullptr) {
    QProcess p;
    p.start(TIZGEN_BATCH, {"--data", folder, "import", file});
    p.waitForFinished(20000);
    *status = p.exitCode();
    if (out)
        *out = p.readAllStandardOutput();
    return p.readAllStandardError();
}

// The file is written as raw bytes as a spreadsheet saves it. The run must end with status 0, and
// every field must come back as the Turkish text with no replacement characters.
void TestImport::windows1254FileWithSemicolons() {
    dm_.reset();
    const QString file = dir_->filePath("excel.csv");
    {
        // as a spreadsheet program in Turkey saves it: Windows-1254, semicolons, CR LF,
        // Turkish numbers
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(
            "Isim;Firma;Ili;Ucret\r\n"
            "\xDE\xFCkr\xFC I\xFE\xFDk;\xC7"
            "a\xF0 \xDDn\xFE"
            "aat; \xDDZM\xDDR;1.234,50\r\n"
            "\xD6zg\xFCr \xDCnal;\"Da\xF0, Ta\xFE\";MU\xD0LA;250\r\n");
    }
    int status = -1;
    QByteArray out;
    const QByteArray err = runBatch(dir_->path(), file, &status, &out);
    QVERIFY2(status == 0, err.constData());
    QVERIFY(QString::fromUtf8(out).contains("2 kart eklendi"));
    dm_ = std::make_unique<TDMKuvPro>(dir_->path());
    data::Cursor c(dm_->Tizgen(), "Mustfirmadata");
    c.open();
    QVERIFY(c.locate("Isim", QString::fromUtf8("Şükrü Işık")));
    QCOMPARE(c.text("Firma"), QString::fromUtf8("Çağ İnşaat"));
    // The space after the semicolon is kept, so Ili begins with a space.
    QCOMPARE(c.text("Ili"), QString::fromUtf8(" İZMİR"));
    // The Turkish form 1.234,50 is read as 1234.5.
    QCOMPARE(c.value("Ucret").toDouble(), 1234.5);
    QVERIFY(c.locate("Isim", QString::fromUtf8("Özgür Ünal")));
    // The quoted field keeps its comma even in a semicolon-separated file.
    QCOMPARE(c.text("Firma"), QString::fromUtf8("Dağ, Taş"));
    QCOMPARE(c.text("Ili"), QString::fromUtf8("MUĞLA"));
    // char(65533) is the Unicode replacement character, so a count of 0 means no byte was lost to
    // decoding in any of the three columns.
    QCOMPARE(count("select count(*) from Mustfirmadata where instr(Isim || Firma || Ili, "
                   "char(65533)) > 0"),
             0);
}

// A file whose bytes cannot be read in one encoding is refused as a whole. The run must give
// status 2, an error naming Windows-1254 that says no card was added, nothing on standard output,
// and the original five cards.
void TestImport::undecodableFileAddsNothing() {
    dm_.reset();
    const QString file = dir_->filePath("bozuk.csv");
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Isim;Firma\nAli;A\xC5\x9F\nVeli;\x81\n");
    }
    int status = -1;
    QByteArray out;
    const QString err = QString::fromUtf8(runBatch(dir_->path(), file, &status, &out));
    QCOMPARE(status, 2);
    QVERIFY2(err.contains("Windows-1254") && err.contains("Hiçbir kart eklenmedi"),
             qPrintable(err));
    QVERIFY(out.isEmpty());
    dm_ = std::make_unique<TDMKuvPro>(dir_->path());
    QCOMPARE(count("select count(*) from Mustfirmadata"), 5);
}

// Each number must read in exactly one convention, Turkish or plain. A value that mixes them, or
// that could be read either way, refuses its line.
void TestImport::numbersReadOneWayOrRefused() {
    const QString text =
        "Isim;Ucret;Komisyon\n"
        "Türkçe;1.234,50;0,5\n"     // line 2
        "Düz;1234.50;12.75\n"       // line 3
        "Karışık;1,234.50;\n"       // line 4: refused
        "İki türlü;1.234;\n"        // line 5: refused
        "Milyon;1.234.567,8;-3\n";  // line 6
    const ImportResult r = importCards(*dm_->MustFirmaTanTbl, text);
    QVERIFY2(r.fatal.isEmpty(), qPrintable(r.fatal));
    QCOMPARE(r.added, 3);
    QCOMPARE(r.refused.size(), 2);
    QCOMPARE(r.refused[0].line, 4);
    QVERIFY(r.refused[0].reason.contains("Ucret") && r.refused[0].reason.contains("1,234.50"));
    // "1.234" could be 1234 in Turkish or 1.234 in plain form, and the test expects that line
    // refused rather than guessed.
    QCOMPARE(r.refused[1].line, 5);
    data::Cursor c(dm_->Tizgen(), "Mustfirmadata");
    c.open();
    const QList<std::tuple<QString, double, double>> expected = {
        {"Türkçe", 1234.5, 0.5}, {"Düz", 1234.5, 12.75}, {"Milyon", 1234567.8, -3}};
    for (const auto& [name, ucret, komisyon] : expected) {
        QVERIFY(c.locate("Isim", name));
        QCOMPARE(c.value("Ucret").toDouble(), ucret);
        QCOMPARE(c.value("Komisyon").toDouble(), komisyon);
    }
    // A refused line leaves no card behind.
    QVERIFY(!c.locate("Isim", "Karışık"));
}

void TestImport::cutFieldsWarnedPerLine() {
    const QString longName = QString("Ş").repeated(55);
    const QString text =
        "Isim,Semt,MF,PostaKodu\n"
        "Kısa,Kızılay,M,\n" +  // line 2: fits
        longName +
        ",Kavaklıdere Mahallesi,M,\n" +  // line 3: two cut
        longName + ",,MM,x\n" +          // line 4: refused
        "Tek,,MF,\n";                    // line 5: MF cut
    const ImportResult r = importCards(*dm_->MustFirmaTanTbl, text);
    QVERIFY(r.fatal.isEmpty());
    QCOMPARE(r.added, 3);
    QCOMPARE(r.refused.size(), 1);
    QList<int> lines;
    QStringList fields;
    for (const auto& w : r.warnings) {
        lines << w.line;
        fields << w.reason.section(' ', 0, 0);
    }
    QCOMPARE(lines, (QList<int>{3, 3, 5}));
    // Each warning's reason begins with the field name, which is why the first space-separated
    // word is collected.
    QCOMPARE(fields, (QStringList{"Isim", "Semt", "MF"}));
    // The first warning names both the limit (50) and the length found (55).
    QVERIFY(r.warnings[0].reason.contains("50") && r.warnings[0].reason.contains("55"));
    // "Kavaklıdere Mahallesi" was cut to the 15 characters "Kavaklıdere Mah". Finding the card by
    // that value shows that its Isim is 50 characters.
    QCOMPARE(count("select length(Isim) from Mustfirmadata where Semt='Kavaklıdere Mah'"), 50);

    // the tool names each warning with its line and ends with status 1
    dm_.reset();
    const QString file = dir_->filePath("uzun.csv");
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(("Isim\nAli\n" + longName + "\n").toUtf8());
    }
    int status = -1;
    QByteArray out;
    const QString err = QString::fromUtf8(runBatch(dir_->path(), file, &status, &out));
    // A file with only warnings still ends in status 1, not 0.
    QCOMPARE(status, 1);
    QVERIFY2(err.contains("3. satır eklendi, uyarı: Isim"), qPrintable(err));
    QVERIFY(QString::fromUtf8(out).contains("2 kart eklendi, 0 satır eklenmedi, 1 uyarı"));
}

// Each row gives the vCard bytes, cards added, group cards skipped, a text one warning must
// contain (empty means no warnings at all), and an SQL query with its expected text() result.
void TestImport::vcardsAsProgramsWriteThem_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("added");
    QTest::addColumn<int>("groups");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    const QByteArray v3 = "BEGIN:VCARD\r\nVERSION:3.0\r\n";
    const QByteArray end = "END:VCARD\r\n";
    const QString others = "SELECT Tur, Etiket, Deger FROM KartDiger";
    // The card's Fax column holds the first 50 characters. The whole value is also kept in
    // KartDiger as FIELD:Fax plus the full text.
    QTest::newRow("a value longer than its field kept whole")
        << v3 + "FN:Ali Kaya\r\nTEL;TYPE=FAX:+90 216 333 44 55 / 1234 (muhasebe ve satış bölümü ortak faksı)\r\n" + end
        << 1 << 0 << "Fax alanı 50 karakter alır"
        << "SELECT Fax FROM Mustfirmadata WHERE Kod > 5 UNION ALL SELECT Tur || ':' || Etiket || ':' || Deger FROM KartDiger"
        << "+90 216 333 44 55 / 1234 (muhasebe ve satış bölümü|FIELD:Fax:+90 216 333 44 55 / 1234 (muhasebe ve satış bölümü ortak faksı)";
    // Only the second e-mail, fax and URL reach KartDiger. The department from ORG's second part,
    // the nickname and the birthday with no year go there too, each with an empty Etiket.
    QTest::newRow("second e-mail, fax, web, nickname, department, year-less birthday")
        << v3 + "FN:Ayşe Kaya\r\nORG:Kaya Ltd.;Muhasebe\r\nEMAIL:ayse@kaya.example\r\nEMAIL:ayse@ev.example\r\n"
                "TEL;TYPE=FAX:0212 111 22 33\r\nTEL;TYPE=FAX:0212 111 22 34\r\nURL:kaya.example\r\n"
                "URL:https://ev.example\r\nNICKNAME:Ayşecik\r\nBDAY:--0412\r\n" + end
        << 1 << 0 << "" << others
        << "DEPARTMENT//Muhasebe|EMAIL//ayse@ev.example|FAX//0212 111 22 34|URL//https://ev.example|NICKNAME//Ayşecik|BDAY//--0412";
    // In 4.0 the PREF=1 address goes to the card's EMail column even though it comes second, and
    // the other address goes to KartDiger.
    QTest::newRow("4.0: the preferred e-mail is the card's")
        << QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Can Er\r\nEMAIL:can@eski.example\r\n"
                      "EMAIL;PREF=1:can@yeni.example\r\nEND:VCARD\r\n")
        << 1 << 0 << "" << "SELECT EMail FROM Mustfirmadata WHERE Kod > 5 UNION ALL SELECT Deger FROM KartDiger"
        << "can@yeni.example|can@eski.example";
    // Post code and Ili stay null for this address, and the full ADR value is kept as written.
    // Three columns are selected so that the union matches the others query.
    QTest::newRow("an address abroad keeps its post code as written")
        << v3 + "FN:John Smith\r\nADR;TYPE=WORK:;;10 Downing St;London;;SW1A 2AA;United Kingdom\r\n" + end << 1 << 0 << ""
        << "SELECT coalesce(PostaKodu, '-'), coalesce(Ili, '-'), '' FROM Mustfirmadata WHERE Kod > 5 UNION ALL " + others
        << "-/-/|ADR//;;10 Downing St;London;;SW1A 2AA;United Kingdom";
    // Two group cards, one in the 3.0 form and one in the 4.0 form, are counted in groups and not
    // added; only Deniz becomes a card.
    QTest::newRow("groups are no contacts")
        << v3 + "FN:Ekip\r\nX-ADDRESSBOOKSERVER-KIND:group\r\n" + end +
               "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nFN:Aile\r\nEND:VCARD\r\n" + v3 + "FN:Deniz\r\n" + end
        << 1 << 2 << "" << "SELECT Isim FROM Mustfirmadata WHERE Kod > 5" << "Deniz";
    QTest::newRow("an unindented photo line costs that line")
        << v3 + "FN:Deniz Ak\r\nPHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQ\r\nAAAQABAAD/2wBDAAMCAgICAgMC\r\n"
                "TEL;TYPE=CELL:0532 111 22 33\r\n" + end
        << 1 << 0 << "5. satır okunamadı" << "SELECT Isim || '/' || Telefon FROM Mustfirmadata WHERE Kod > 5 UNION ALL SELECT Etiket FROM KartDiger"
        << "Deniz Ak/0532 111 22 33|PHOTO";
    // The last card has no END line, yet it is still added and the warning names END:VCARD.
    QTest::newRow("a last card without END")
        << v3 + "FN:Ece Su\r\n" + end + v3 + "FN:Yarım Kart\r\nTEL:0312 000 00 00" << 2 << 0 << "END:VCARD"
        << "SELECT Isim FROM Mustfirmadata WHERE Kod > 5 ORDER BY Kod" << "Ece Su|Yarım Kart";
    QByteArray utf16;
    {
        const QString t = QString::fromUtf8("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Işıl Güneş\r\nEND:VCARD\r\n");
        // The QString's code units are copied raw after the two marker bytes.
        utf16 = QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(t.utf16()), t.size() * 2);
    }
    QTest::newRow("UTF-16 with its byte-order mark") << utf16 << 1 << 0 << ""
                                                     << "SELECT Isim FROM Mustfirmadata WHERE Kod > 5" << "Işıl Güneş";
    QTest::newRow("lines ending in CR alone")
        << QByteArray("BEGIN:VCARD\rVERSION:3.0\rFN:Oya Tan\rTEL:0312 555 66 77\rEND:VCARD\r") << 1 << 0 << ""
        << "SELECT Isim || '/' || Telefon FROM Mustfirmadata WHERE Kod > 5" << "Oya Tan/0312 555 66 77";
    // A name written with combining marks must be stored in its composed form.
    QTest::newRow("letters with combining marks made whole (NFC)")
        << v3 + "FN:S\xCC\xA7ule Go\xCC\x88k\r\n" + end << 1 << 0 << ""
        << "SELECT Isim FROM Mustfirmadata WHERE Kod > 5" << "Şule Gök";
    // A card with no name takes its name from the e-mail. When the address carries a quoted
    // display name, that name becomes Isim and the bare address becomes EMail.
    QTest::newRow("an e-mail alone names the card")
        << v3 + "EMAIL:zeynep@ornek.example\r\n" + end + v3 + "EMAIL:\"Mert Can\" <mert@ornek.example>\r\n" + end
        << 2 << 0 << "" << "SELECT Isim || '/' || EMail FROM Mustfirmadata WHERE Kod > 5 ORDER BY Kod"
        << "zeynep@ornek.example/zeynep@ornek.example|Mert Can/mert@ornek.example";
    // The basic-form REV comes back through REV_METNI in extended form with separators, and the
    // UID comes back as written.
    QTest::newRow("the UID of the file kept")
        << v3 + "FN:Efe\r\nUID:urn:uuid:0c3e6d0a-1b2c-4d5e-8f90-a1b2c3d4e5f6\r\nREV:20251130T081500Z\r\n" + end
        << 1 << 0 << "" << "SELECT UID_METNI(UID) || ' ' || REV_METNI(REV) FROM KartKimlik WHERE Kod > 5"
        << "urn:uuid:0c3e6d0a-1b2c-4d5e-8f90-a1b2c3d4e5f6 2025-11-30T08:15:00Z";
    // Matching names do not make duplicates while the e-mails differ. The fourth card differs from
    // the first only in the case of its e-mail, and the count stays 3.
    QTest::newRow("three people of one name, each with an e-mail, are three")
        << v3 + "FN:Mehmet Yılmaz\r\nEMAIL:m1@ornek.example\r\n" + end + v3 +
               "FN:Mehmet Yılmaz\r\nEMAIL:m2@ornek.example\r\n" + end + v3 +
               "FN:MEHMET YILMAZ\r\nEMAIL:m3@ornek.example\r\n" + end + v3 +
               "FN:Mehmet Yılmaz\r\nEMAIL:M1@ornek.example\r\n" + end
        << 3 << 0 << "" << "SELECT count(*) FROM Mustfirmadata WHERE Kod > 5" << "3";
}

void TestImport::vcardsAsProgramsWriteThem() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, added);
    QFETCH(int, groups);
    QFETCH(QString, warning);
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    ImportOptions skip;
    // Duplicate skipping is on for both imports, so the second run over the same bytes tests the
    // matching.
    skip.skipDuplicates = true;
    const ImportResult r = importVCards(*dm_->MustFirmaTanTbl, bytes, skip);
    QVERIFY2(r.fatal.isEmpty(), qPrintable(r.fatal));
    QVERIFY(r.refused.isEmpty());
    QCOMPARE(r.added, added);
    QCOMPARE(r.groups, groups);
    QStringList warnings;
    for (const ImportProblem& p : r.warnings) warnings << p.reason;
    if (warning.isEmpty())
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    else
        QVERIFY2(warnings.join('\n').contains(warning), qPrintable(warnings.join('\n')));
    QCOMPARE(text(sql), expected);
    // read again, every card is one already there: by its UID, e-mail or name
    const ImportResult again = importVCards(*dm_->MustFirmaTanTbl, bytes, skip);
    QCOMPARE(again.added, 0);
}

// Defines main with a console application object and runs every slot in its declared order,
// including the ones defined below.
QTEST_GUILESS_MAIN(TestImport)
#include "test_import.moc"

void TestImport::kodsOfTheFileKeptWhileFree() {
    // The cache size is noted so that the end of the test can check the import gave back the
    // larger cache it used.
    const int cacheBefore = count("pragma cache_size");
    // Isim appears twice in the header. A non-blank value in the later column wins, and a blank
    // one keeps the earlier value.
    const QString text =
        "Kod,Isim,Firma,Isim\n"
        "20,Ali,,\n"               // a free Kod is kept
        "20,Veli,,\n"              // line 3: taken by line 2, so a new one
        "3,Can,,\n"                // line 4: a reserved row's Kod, so a new one
        ",Ayşe,Firma A,Ayten\n"    // the later Isim column wins
        ",Deniz,,  \n"             // a blank later column does not
        "100000000,Büyük,,\n"      // a Kod far beyond the others is kept too
        "100000000,Büyük İki,,\n"; // line 8: and then taken
    const ImportResult r = importCards(*dm_->MustFirmaTanTbl, text);
    QVERIFY2(r.fatal.isEmpty(), qPrintable(r.fatal));
    QCOMPARE(r.added, 7);
    QCOMPARE(r.warnings.size(), 3);
    QCOMPARE(r.warnings[0].line, 3);
    QVERIFY(r.warnings[0].reason.startsWith("20 kodu"));
    QCOMPARE(r.warnings[1].line, 4);
    QVERIFY(r.warnings[1].reason.startsWith("3 kodu"));
    QCOMPARE(r.warnings[2].line, 8);
    QStringList stored;
    data::Statement st = dm_->Tizgen().connection().prepare(
        "select Kod, Isim, coalesce(Firma,'') from Mustfirmadata where Kod >= 20 order by Kod");
    while (st.step()) stored << QString("%1 %2 %3").arg(st.int64(0)).arg(st.text(1), st.text(2)).trimmed();
    QCOMPARE(stored, (QStringList{"20 Ali", "21 Veli", "22 Can", "23 Ayten Firma A", "24 Deniz",
                           "100000000 Büyük", "100000001 Büyük İki"}));
    // Kod 3 belongs to a reserved row, so Can must not appear under it.
    QCOMPARE(count("select count(*) from Mustfirmadata where Kod = 3 and Isim = 'Can'"), 0);
    // the import's larger page cache is given back
    QCOMPARE(count("pragma cache_size"), cacheBefore);
    // and the counter is past every Kod given: the next card gets the next number
    data::Cursor* c = dm_->MustFirmaTanTbl;
    c->append();
    c->setValue("Isim", "Sonra");
    c->post();
    QCOMPARE(c->value("Kod").toInt(), 100000002);
}

// A file of n cards, vCard or CSV by its name, each with a second e-mail (an other value).
QString TestImport::writeCards(const QString& name, int n) {
    const QString path = dir_->filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // The format is chosen by the .vcf ending. In CSV the "E-posta 2" column supplies the second
    // address; in vCard it is the EMAIL without TYPE=PREF. Either way each card adds one KartDiger
    // row.
    const bool vcf = name.endsWith(".vcf");
    if (!vcf)
        f.write("Isim,E-posta,E-posta 2\n");
    for (int i = 0; i < n; ++i)
        f.write((vcf ? QString("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Kişi %1\r\nEMAIL;TYPE=PREF:k%1@ornek.com\r\n"
                               "EMAIL:ikinci%1@ornek.com\r\nEND:VCARD\r\n")
                         : QString("Kişi %1,k%1@ornek.com,ikinci%1@ornek.com\n"))
                    .arg(i)
                    .toUtf8());
    return path;
}

void TestImport::progressGrowsAndStopAddsNothing_data() {
    QTest::addColumn<QString>("file");
    // Per file type there are three cases: read whole, stop on the first call, and stop on the
    // fourth call.
    QTest::addColumn<int>("stopAt");  // the call that says stop; 0: none does
    for (const char* f : {"kartlar.vcf", "kartlar.csv"}) {
        QTest::addRow("%s read whole", f) << f << 0;
        QTest::addRow("%s stopped at once", f) << f << 1;
        QTest::addRow("%s stopped on the way", f) << f << 4;
    }
}

void TestImport::progressGrowsAndStopAddsNothing() {
    QFETCH(QString, file);
    QFETCH(int, stopAt);
    // 3000 cards give enough batches for at least four progress calls.
    const int n = 3000;  // many batches and read pieces
    const QString path = writeCards(file, n);
    const int cardsBefore = count("select count(*) from Mustfirmadata");
    const int othersBefore = count("select count(*) from KartDiger");
    struct Call {
        qint64 done, total;
        int cards;
    };
    std::vector<Call> calls;
    ImportOptions o;
    // The callback returns false only on the call whose number equals stopAt. With stopAt 0 it
    // never does, since the first call already makes the count 1.
    o.progress = [&](qint64 done, qint64 total, int cards) {
        calls.push_back({done, total, cards});
        return int(calls.size()) != stopAt;
    };
    const ImportResult r = importFile(*dm_->MustFirmaTanTbl, path, o);
    QVERIFY(r.fatal.isEmpty());
    // A full read or a stop on the fourth call needs at least four calls, and a stop on the first
    // needs one.
    QVERIFY(calls.size() >= size_t(stopAt ? stopAt : 4));
    for (size_t i = 0; i < calls.size(); ++i) {
        // total is always the file's size in bytes, done stays within (0, total], and the card
        // count rises on every call.
        QCOMPARE(calls[i].total, QFileInfo(path).size());
        QVERIFY(calls[i].done > 0 && calls[i].done <= calls[i].total);
        QVERIFY(calls[i].cards > 0);
        if (i) {
            QVERIFY(calls[i].done >= calls[i - 1].done);
            QVERIFY(calls[i].cards > calls[i - 1].cards);
        }
    }
    if (!stopAt) {
        QCOMPARE(calls.back().done, calls.back().total);
        QCOMPARE(r.added, n);
        QVERIFY(!r.cancelled);
        QCOMPARE(count("select count(*) from KartDiger"), othersBefore + n);
        return;
    }
    // Exactly stopAt calls means that no progress is reported after the callback says stop.
    QCOMPARE(int(calls.size()), stopAt);
    QVERIFY(r.cancelled);
    QCOMPARE(r.added, 0);
    QCOMPARE(count("select count(*) from Mustfirmadata"), cardsBefore);
    // A stop rolls back the cards and their KartDiger rows together, so both counts are as before.
    QCOMPARE(count("select count(*) from KartDiger"), othersBefore);
    // the table takes cards again as before
    QCOMPARE(importFile(*dm_->MustFirmaTanTbl, path).added, n);
}

void TestImport::progressOnTerminalOnly_data() {
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("line");  // the progress line's last state
    QTest::newRow("import") << QStringList{"import", "kartlar.vcf"} << "kart okundu (%100)";
    // 1501 is the 1500 imported cards plus the book's own card.
    QTest::newRow("export vCard") << QStringList{"export", "geri.vcf"} << "1501 / 1501 kart";  // with the book's own card
    QTest::newRow("export CSV") << QStringList{"export", "geri.csv"} << "1501 / 1501 kart";  // with the book's own card
}

void TestImport::progressOnTerminalOnly() {
    QFETCH(QStringList, command);
    QFETCH(QString, line);
    // The 1500 cards are imported in-process first, so the batch import below finds every card
    // already there.
    writeCards("kartlar.vcf", 1500);
    QVERIFY(importFile(*dm_->MustFirmaTanTbl, dir_->filePath("kartlar.vcf")).fatal.isEmpty());
    dm_.reset();
    // The file name is made absolute inside the temporary folder before being passed to the child.
    command.last() = dir_->filePath(command.last());
    const QStringList args = QStringList{"--data", dir_->path()} + command;
    // on a terminal: the line rewrites itself and ends with a line break
    QProcess t;
    // The Python script runs the batch program under a pseudo-terminal and copies everything it
    // printed to its own standard output. A read error or end of data means the child closed the
    // terminal. The script then exits with the child's status.
    t.start("python3", QStringList{"-c",
                                   "import os, pty, sys\n"
                                   "pid, fd = pty.fork()\n"
                                   "if pid == 0:\n"
                                   "    os.execv(sys.argv[1], sys.argv[1:])\n"
                                   "out = b''\n"
                                   "while True:\n"
                                   "    try:\n"
                                   "        d = os.read(fd, 65536)\n"
                                   "    except OSError:\n"
                                   "        break\n"
                                   "    if not d:\n"
                                   "        break\n"
                                   "    out += d\n"
                                   "sys.stdout.buffer.write(out)\n"
                                   "sys.exit(os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1]))\n",
                                   TIZGEN_BATCH} +
                           args);
    QVERIFY(t.waitForFinished(60000));
    const QString shown = QString::fromUtf8(t.readAllStandardOutput());
    QCOMPARE(t.exitCode(), command[0] == "import" ? 1 : 0);  // the import finds each card there
    // The carriage return shows that the line was rewritten in place, and ESC [ K after the last
    // state clears what is left of that line.
    QVERIFY2(shown.contains("\r") && shown.contains(line + "\x1b[K"), qPrintable(shown.left(400)));
    // not on a terminal: no progress at all
    QProcess p;
    p.start(TIZGEN_BATCH, args);
    QVERIFY(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // With standard error not a terminal there must be no carriage returns, no read-count text and
    // no "done / total" text.
    QVERIFY2(!err.contains("\r") && !err.contains("kart okundu") && !err.contains(" / "), qPrintable(err.left(400)));
}

// The reader hands over records in batches from its own thread. Order, line numbers and quoted
// line breaks must survive batch and read-piece boundaries, and dropping the reader early must not
// block.
void TestImport::fileReaderKeepsOrderAndStops() {
    // many more records than wait at a time, with quoted line breaks across read pieces
    const QString file = dir_->filePath("uzun.csv");
    const int n = 20000;
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Isim,Adres\n");
        for (int i = 0; i < n; ++i) f.write(QString("Kişi %1,\"Sokak %1\nKat %1\"\n").arg(i).toUtf8());
    }
    {
        CsvFileReader reader(file, "UTF-8");
        std::vector<CsvRecord> batch;
        int seen = 0;
        // next fills batch and returns false once the file is exhausted or reading failed.
        while (reader.next(batch))
            for (const CsvRecord& r : batch) {
                if (seen == 0) {
                    QCOMPARE(r.fields, (QStringList{"Isim", "Adres"}));
                } else {
                    const int i = seen - 1;
                    QCOMPARE(r.line, 2 + 2 * i);
                    QCOMPARE(r.fields, (QStringList{QString("Kişi %1").arg(i), QString("Sokak %1\r\nKat %1").arg(i)}));
                }
                ++seen;
            }
        // seen includes the header record, hence n + 1.
        QCOMPARE(seen, n + 1);
        QVERIFY(reader.failure().isEmpty());
    }
    {
        // the reader is let go after one batch, while its thread waits to hand over more
        CsvFileReader reader(file, "UTF-8");
        std::vector<CsvRecord> batch;
        QVERIFY(reader.next(batch));
        // Leaving the scope destroys the reader while its thread waits to hand over more, and the
        // test only continues if that destruction returns.
        QThread::msleep(50);
    }
    // an unclosed quote at the end is the reading's failure
    QFile f(file);
    QVERIFY(f.open(QIODevice::Append));
    f.write("Son,\"açık\n");
    f.close();
    CsvFileReader reader(file, "UTF-8");
    std::vector<CsvRecord> batch;
    while (reader.next(batch)) {
    }
    QVERIFY2(reader.failure().contains(QString("%1. satırda").arg(2 * n + 2)), qPrintable(reader.failure()));
    // read through importFile, the file adds nothing
    const ImportResult r = importFile(*dm_->MustFirmaTanTbl, file);
    // The same unclosed quote makes importFile fail as a whole, and none of the 20000 good records
    // before it are kept.
    QVERIFY(r.fatal.contains("tırnak"));
    QCOMPARE(r.added, 0);
    QCOMPARE(count("select count(*) from Mustfirmadata"), 5);
}
