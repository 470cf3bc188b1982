/*
 * Tests the menu and desktop launcher entries and the uninstall path, partly by calling the
 * shortcut functions directly and partly by running a copy of the helper program in its own
 * process. Each test gets a fresh temporary home, with the XDG data, config and cache variables
 * pointing inside it and a user-dirs file naming the desktop folder, so Places::current() resolves
 * there. readEntry and execWords parse the written .desktop files the way a launcher reads them,
 * and validate runs desktop-file-validate on them. copyProgram and runProgram drive the helper
 * executable: dialog answers go in through an environment variable, and its standard output
 * carries back the messages it showed.
 */
#include "app/shortcuts.h"
#include "tests/support/scripted.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace app;

namespace {

/// The keys of a .desktop file's [Desktop Entry] group, values unescaped as strings.
QMap<QString, QString> readEntry(const QString& path) {
    QMap<QString, QString> keys;
    QFile f(path);
    // An unreadable file gives an empty map, so every later value() is an empty string and the
    // comparisons fail instead of crashing.
    if (!f.open(QIODevice::ReadOnly))
        return keys;
    bool inGroup = false;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.startsWith(QLatin1Char('['))) {
            // Every group header switches the state, so keys of any later group (such as an action
            // group) are ignored, and entering [Desktop Entry] again turns reading back on.
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (!inGroup || eq < 0)
            continue;
        QString v;
        const QString s = line.mid(eq + 1);
        for (int i = 0; i < s.size(); ++i) {
            // \s becomes a space, \n a newline, and any other escaped character itself, so "a\sb"
            // gives "a b" and "\\" gives one backslash; a backslash at the very end is kept as it
            // is because of the i + 1 check.
            if (s[i] == QLatin1Char('\\') && i + 1 < s.size()) {
                const QChar n = s[++i];
                v += n == QLatin1Char('s') ? QChar(' ') : n == QLatin1Char('n') ? QChar('\n') : n;
            } else {
                v += s[i];
            }
        }
        // If a key appears twice, insert keeps the last value.
        keys.insert(line.left(eq), v);
    }
    return keys;
}

/// The words of an Exec value as a launcher splits them (quotes and their escapes, %%).
QStringList execWords(const QString& exec) {
    // Inside double quotes a backslash takes the next character literally. Outside quotes a space
    // ends a word only if the word had quotes or content, so runs of spaces make no empty words
    // but "" makes one. For example, "/h/a b/tizgen" Sil gives the two words /h/a b/tizgen and
    // Sil.
    QStringList words;
    QString cur;
    bool quoted = false, any = false;
    for (int i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        // This is checked before the quote state, so %% becomes one percent sign both inside and
        // outside quotes; any other %x is kept as text.
        if (c == QLatin1Char('%') && i + 1 < exec.size() && exec[i + 1] == QLatin1Char('%')) {
            cur += c;  // "%%" is a percent sign, inside quotes too
            ++i;
        } else if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < exec.size())
                cur += exec[++i];
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                cur += c;
        } else if (c == QLatin1Char('"')) {
            // any records that a quote was opened, so an empty quoted pair still yields a word
            // when the space or the end comes.
            quoted = any = true;
        } else if (c == QLatin1Char(' ')) {
            if (any || !cur.isEmpty())
                words << cur;
            cur.clear();
            any = false;
        } else {
            cur += c;
        }
    }
    // The last word has no space after it, so it is flushed here.
    if (any || !cur.isEmpty())
        words << cur;
    return words;
}

// Returns an empty string only when the validator exits normally with code 0 and prints nothing;
// output and errors are merged, so warnings fail too. Otherwise it returns a text for QVERIFY2. If
// the tool cannot start, waitForFinished returns false and the "did not end" text comes back.
QString validate(const QString& path) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("desktop-file-validate"), {path});
    if (!p.waitForFinished(10000))
        return QStringLiteral("desktop-file-validate did not end");
    const QString out = QString::fromUtf8(p.readAll()).trimmed();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !out.isEmpty())
        return QStringLiteral("desktop-file-validate: %1 %2").arg(p.exitCode()).arg(out);
    return QString();
}

}  // namespace

// Qt Test runs init before each slot and cleanup after it, so every test sees a fresh home and
// freshly set environment variables.
class TestShortcuts : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void firstStartMakesFourEntries();
    void menuFolderMarksTheInstallation();
    void deletedMenuFolderBringsAllBack();
    void execLinesForAwkwardPaths_data();
    void execLinesForAwkwardPaths();
    void scriptWaitsRemovesProgramAndItself();

    void lowerCaseSilIsAnOrdinaryStart();
    void silAnsweredNoHaltsWithoutDeleting();
    void silAnsweredYesRemovesEntriesAndProgram();
    void scriptThatCannotBeWrittenIsShownAndStartGoesOn();
    void secondQuestionRemovesCardsAndBackups_data();
    void secondQuestionRemovesCardsAndBackups();
    void packagedProgramLeavesEntriesToThePackage();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    // The temporary folder, also exported as HOME; path() builds every location under it.
    QString home_;
    QString desktop_;
    QString path(const QString& rel) const { return home_ + QLatin1Char('/') + rel; }
    /// A copy of the program in a folder of its own, with a data file beside it.
    QString copyProgram();
    struct Run {
        // Stays -1 when the program does not finish within runProgram's timeout, so a hang fails
        // the exit code comparison.
        int code = -1;
        QString out;
    };
    Run runProgram(const QString& exe, const QStringList& args, const QByteArray& answer);
    void expectEntries(bool present);
};

void TestShortcuts::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    home_ = dir_->path();
    // The variables must be set before any Places::current() call, because that call resolves its
    // folders from them.
    qputenv("HOME", home_.toUtf8());
    qputenv("XDG_DATA_HOME", path("veri").toUtf8());
    qputenv("XDG_CONFIG_HOME", path("ayar").toUtf8());
    qputenv("XDG_CACHE_HOME", path("onbellek").toUtf8());
    QDir().mkpath(path("ayar"));
    QFile dirs(path("ayar/user-dirs.dirs"));
    QVERIFY(dirs.open(QIODevice::WriteOnly));
    // The desktop folder gets a non-English name from this file, so places.desktop can only match
    // desktop_ if it is read from user-dirs.dirs and not from a fixed name.
    dirs.write("# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Masaüstü\"\n");
    dirs.close();
    desktop_ = path("Masaüstü");
    QDir().mkpath(desktop_);
}

void TestShortcuts::cleanup() {
    // Removing the folder deletes everything the test wrote; the environment variables keep
    // pointing at it until the next init overwrites them.
    dir_.reset();
}

void TestShortcuts::expectEntries(bool present) {
    // Three entries live in the menu folder and one on the desktop; QVERIFY2 prints the first path
    // whose existence differs from present.
    const QString menu = path("veri/applications/Tizgen Programı/");
    for (const QString& f :
         {menu + "Tizgen Programı.desktop", menu + "Orvu web sitesi.desktop",
          menu + "Programı Kaldır.desktop", desktop_ + "/Tizgen Programı.desktop"})
        QVERIFY2(QFile::exists(f) == present, qPrintable(f));
}

void TestShortcuts::firstStartMakesFourEntries() {
    const Places places = Places::current();
    QCOMPARE(places.programs, path("veri/applications"));
    QCOMPARE(places.desktop, desktop_);
    QCOMPARE(places.cache, path("onbellek/tizgen"));
    QDir().mkpath(path("bin"));
    const QString exe = path("bin/tizgen");

    // Only the bin folder is made and the executable itself is never created, so installing the
    // entries does not need the program file.
    QVERIFY(installShortcuts(exe, places));
    expectEntries(true);
    const QString menu = path("veri/applications/Tizgen Programı/");
    struct Want {
        QString file, name, exec, comment;
    };
    const QList<Want> want = {
        {menu + "Tizgen Programı.desktop", "Tizgen Programı", exe, ""},
        {desktop_ + "/Tizgen Programı.desktop", "Tizgen Programı", exe, ""},
        {menu + "Orvu web sitesi.desktop", "Orvu web sitesi", "xdg-open http://www.orvu.com.tr",
         ""},
        {menu + "Programı Kaldır.desktop", "Programı Kaldır", exe + " Sil",
         "Program ve Dataları Kaldırır."},
    };
    for (const Want& w : want) {
        const QMap<QString, QString> k = readEntry(w.file);
        QCOMPARE(k.value("Type"), QStringLiteral("Application"));
        QCOMPARE(k.value("Name"), w.name);
        // Joining the split words compares the arguments a launcher would pass, whatever quoting
        // was written.
        QCOMPARE(execWords(k.value("Exec")).join(' '), w.exec);
        // no working folder: the program finds its data folder wherever it starts
        QVERIFY(!k.contains("Path"));
        QCOMPARE(k.value("Comment"), w.comment);
        const QString problem = validate(w.file);
        QVERIFY2(problem.isEmpty(), qPrintable(w.file + ": " + problem));
    }
    // Only the desktop copy is checked for the executable bit.
    QVERIFY(QFileInfo(desktop_ + "/Tizgen Programı.desktop").isExecutable());
    // Compared as a list, so a path with a space cannot pass by joining into the same text.
    QCOMPARE(execWords(readEntry(want[3].file).value("Exec")), QStringList({exe, "Sil"}));
}

void TestShortcuts::menuFolderMarksTheInstallation() {
    const Places places = Places::current();
    QVERIFY(installShortcuts(path("bin/tizgen"), places));
    QVERIFY(QFile::remove(desktop_ + "/Tizgen Programı.desktop"));
    // The existing menu folder makes installShortcuts return false and write nothing, so even the
    // removed desktop entry is not restored.
    QVERIFY(!installShortcuts(path("bin/tizgen"), places));  // the folder is there: nothing made
    QVERIFY(!QFile::exists(desktop_ + "/Tizgen Programı.desktop"));
}

void TestShortcuts::deletedMenuFolderBringsAllBack() {
    const Places places = Places::current();
    QVERIFY(installShortcuts(path("eski/tizgen"), places));
    QVERIFY(QDir(places.menuFolder()).removeRecursively());
    // With the menu folder gone, all four entries are written again, and the desktop entry now
    // points at the new path.
    QVERIFY(installShortcuts(path("yeni/tizgen"), places));
    expectEntries(true);
    // the desktop entry is written anew, pointing at the program's new place
    QCOMPARE(execWords(readEntry(desktop_ + "/Tizgen Programı.desktop").value("Exec")),
             QStringList{path("yeni/tizgen")});
}

void TestShortcuts::execLinesForAwkwardPaths_data() {
    QTest::addColumn<QString>("folder");
    // Each folder puts characters in the program path that need quoting or escaping in an Exec
    // line: a space, a double quote and dollar, a backslash and backtick, and a percent sign that
    // must be written doubled.
    QTest::newRow("blank") << "Benim Programlarım";
    QTest::newRow("double quote and dollar") << "a\"b$c";
    QTest::newRow("backslash and backtick") << "a\\b`c";
    QTest::newRow("percent and semicolon") << "yüzde%20;x";
}

void TestShortcuts::execLinesForAwkwardPaths() {
    QFETCH(QString, folder);
    const QString exe = path(folder + "/tizgen");
    QDir().mkpath(path(folder));
    const Places places = Places::current();
    QVERIFY(installShortcuts(exe, places));
    const QString uninstall = places.menuFolder() + "/Programı Kaldır.desktop";
    // The uninstall entry's Exec line must split back into exactly the path and Sil, and the file
    // must still pass the validator.
    QCOMPARE(execWords(readEntry(uninstall).value("Exec")), QStringList({exe, "Sil"}));
    const QString problem = validate(uninstall);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestShortcuts::scriptWaitsRemovesProgramAndItself() {
    // a stand-in program that runs for a moment; the script must wait for it to end
    QDir().mkpath(path("prog"));
    QDir().mkpath(path("menü"));
    // The apostrophe in the copied program's name checks the quoting inside the generated shell
    // script.
    QFile::copy(QStringLiteral("/bin/sleep"), path("prog/tizgen'li"));
    // A file in the menu folder means the script has to remove a folder that is not empty.
    QFile(path("menü/DISKID.DLL")).open(QIODevice::WriteOnly);
    QFile(path("prog/ANA.db")).open(QIODevice::WriteOnly);
    QProcess running;
    // The copy sleeps one second, so it is still running when the script starts.
    running.start(path("prog/tizgen'li"), {"1"});
    QVERIFY(running.waitForStarted());
    const QString script = uninstallScriptPath(Places::current());
    writeUninstallScript(
        script, uninstallScript(path("prog/tizgen'li"), running.processId(), path("menü/")));
    QProcess sh;
    sh.start(QStringLiteral("/bin/sh"), {script});
    QVERIFY(sh.waitForStarted());
    // After 300 ms the program is still running, so the file still being there shows that the
    // script waits for the process id it was given.
    QTest::qWait(300);
    QVERIFY(QFile::exists(path("prog/tizgen'li")));  // still running: still there
    QVERIFY(running.waitForFinished(5000));
    QVERIFY(sh.waitForFinished(10000));
    QCOMPARE(sh.exitCode(), 0);
    QVERIFY(!QFile::exists(path("prog/tizgen'li")));
    QVERIFY(!QFile::exists(script));
    QVERIFY(!QFileInfo::exists(path("menü")));
    // The script removes the program, the menu folder and itself, but leaves the data file beside
    // the program.
    QVERIFY(QFile::exists(path("prog/ANA.db")));  // the data stays
}

// The copy gets owner read, write and execute permissions explicitly, and a data file with content
// sits beside it, so the tests can check it survives.
QString TestShortcuts::copyProgram() {
    QDir().mkpath(path("program"));
    const QString exe = path("program/tizgen");
    QFile::copy(QStringLiteral(SHORTCUTS_PROG), exe);
    QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile data(path("program/ANA.db"));
    data.open(QIODevice::WriteOnly);
    data.write("veri");
    return exe;
}

TestShortcuts::Run TestShortcuts::runProgram(const QString& exe, const QStringList& args,
                                             const QByteArray& answer) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Answers are comma-separated and used in order by the helper; offscreen lets it create its
    // windows without a display.
    env.insert(QStringLiteral("TIZGEN_TEST_ANSWER"), QString::fromLatin1(answer));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    // The helper runs with its own folder as the working directory.
    p.setWorkingDirectory(QFileInfo(exe).absolutePath());
    p.start(exe, args);
    Run r;
    // Only standard output is read; after 20 s without an end the default Run, with code -1, is
    // returned.
    if (!p.waitForFinished(20000))
        return r;
    r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    return r;
}

void TestShortcuts::lowerCaseSilIsAnOrdinaryStart() {
    const QString exe = copyProgram();
    // Lower-case sil is a normal start: no question is asked, the first start makes the entries,
    // and the program is not touched.
    const Run r = runProgram(exe, {"sil"}, "Yes");
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringLiteral("CONTINUED\n"));  // no question
    expectEntries(true);
    QCOMPARE(execWords(readEntry(desktop_ + "/Tizgen Programı.desktop").value("Exec")),
             QStringList{exe});
    QVERIFY(QFile::exists(exe));
}

void TestShortcuts::silAnsweredNoHaltsWithoutDeleting() {
    const QString exe = copyProgram();
    QVERIFY(installShortcuts(exe, Places::current()));
    const Run r = runProgram(exe, {"Sil"}, "No");
    QCOMPARE(r.code, 0);
    // A single MESSAGE line and no CONTINUED line means the program stopped after the No answer.
    QCOMPARE(
        r.out,
        QStringLiteral(
            "MESSAGE \\Tizgen Programı|Program ve datalar bilgisayarınızdan kaldırılsın mı?\n"));
    expectEntries(true);
    // The wait gives any detached script time to act before the checks that the program is still
    // there and that no script was written.
    QTest::qWait(1500);
    QVERIFY(QFile::exists(exe));
    QVERIFY(!QFile::exists(uninstallScriptPath(Places::current())));
}

void TestShortcuts::silAnsweredYesRemovesEntriesAndProgram() {
    const QString exe = copyProgram();
    QVERIFY(installShortcuts(exe, Places::current()));
    const QString script = uninstallScriptPath(Places::current());
    const Run r = runProgram(exe, {"Sil"}, "Yes");
    QCOMPARE(r.code, 0);
    QVERIFY2(!r.out.contains("CONTINUED"), qPrintable(r.out));  // halted after the question
    QVERIFY(r.out.startsWith("MESSAGE \\Tizgen Programı|"));
    // The entries and the menu folder are gone before the program exits; only the program file
    // waits for the script.
    expectEntries(false);
    QVERIFY(!QFileInfo::exists(Places::current().menuFolder()));
    // the detached script removes the program once it has exited, then itself
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(exe), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(script), 5000);
    QVERIFY(QFile::exists(path("program/ANA.db")));  // never the data
    QVERIFY(QFileInfo(path("program")).isDir());
}

void TestShortcuts::scriptThatCannotBeWrittenIsShownAndStartGoesOn() {
    const QString exe = copyProgram();
    QVERIFY(installShortcuts(exe, Places::current()));
    // the cache folder cannot be made: a plain file stands in its way
    QFile blocker(path("onbellek"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const Run r = runProgram(exe, {"Sil"}, "Yes");
    QCOMPARE(r.code, 0);
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    // The three lines are the question, the message naming Sil.sh, and CONTINUED, because the
    // start goes on after the failure.
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[1].startsWith("MESSAGE ") && lines[1].contains("Sil.sh\" yazılamadı"));
    QCOMPARE(lines[2], QStringLiteral("CONTINUED"));
    expectEntries(false);  // removed before the script failed
    // The wait makes sure nothing removes the program later.
    QTest::qWait(1500);
    QVERIFY(QFile::exists(exe));
}

void TestShortcuts::secondQuestionRemovesCardsAndBackups_data() {
    QTest::addColumn<bool>("named");     // --data names the folder before "Sil"
    QTest::addColumn<QString>("folder");  // the data folder in use, under the home
    QTest::addColumn<QByteArray>("answers");
    QTest::addColumn<bool>("removed");
    // In the third row only the first question has an answer; the second gets its default button,
    // which the expected result shows to be No.
    QTest::newRow("default folder, Evet twice") << false << "veri/tizgen" << QByteArray("Yes,Yes") << true;
    QTest::newRow("default folder, Hayır keeps the cards")
        << false << "veri/tizgen" << QByteArray("Yes,No") << false;
    QTest::newRow("default folder, no second answer: Hayır is the default")
        << false << "veri/tizgen" << QByteArray("Yes") << false;
    QTest::newRow("folder named with --data") << true << "ofis" << QByteArray("Yes,Yes") << true;
}

void TestShortcuts::secondQuestionRemovesCardsAndBackups() {
    QFETCH(bool, named);
    QFETCH(QString, folder);
    QFETCH(QByteArray, answers);
    QFETCH(bool, removed);
    const QString exe = copyProgram();
    QVERIFY(installShortcuts(exe, Places::current()));
    // the book, its backups, a copy set aside, and a picture of the user's own
    const QString data = path(folder);
    QDir().mkpath(data + "/yedekler");
    for (const QString& f : {data + "/ANA.db", data + "/yedekler/ANA-2026-12-01.db",
                             data + "/ANA.db.bozuk-20261201-101010", data + "/Reklam1.jpg"}) {
        QFile file(f);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // the other folder of each row keeps its book whatever is answered
    const QString other = folder == "ofis" ? path("veri/tizgen") : path("ofis");
    QDir().mkpath(other);
    QFile(other + "/ANA.db").open(QIODevice::WriteOnly);

    const QStringList options = named ? QStringList{"--data", data} : QStringList{};
    const Run r = runProgram(exe, options + QStringList{"Sil"}, answers);
    QCOMPARE(r.code, 0);
    // Splitting on the message prefix leaves two pieces: the uninstall question and the second
    // question, which must name the data folder in use.
    const QStringList lines = r.out.split("MESSAGE ", Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[1].contains(QString::fromUtf8("kartlar ve yedekleri de silinsin mi?")) &&
                 lines[1].contains(data),
             qPrintable(lines[1]));
    QCOMPARE(QFile::exists(data + "/ANA.db"), !removed);
    // The backups folder goes as a whole, and the set-aside copy goes too, but only with a second
    // Yes.
    QCOMPARE(QFileInfo::exists(data + "/yedekler"), !removed);
    QCOMPARE(QFile::exists(data + "/ANA.db.bozuk-20261201-101010"), !removed);
    QVERIFY(QFile::exists(data + "/Reklam1.jpg"));  // not the program's to remove
    QVERIFY(QFile::exists(other + "/ANA.db"));
    QVERIFY(QFile::exists(path("program/ANA.db")));  // an old book beside the program stays
    // Whatever the second answer, the program file itself is removed once the helper exits.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(exe), 10000);
}

void TestShortcuts::packagedProgramLeavesEntriesToThePackage() {
    // a prefix laid out as the package installs it
    QDir().mkpath(path("usr/bin"));
    QDir().mkpath(path("usr/share/applications"));
    // The package's desktop file under usr/share/applications, beside usr/bin, is what marks the
    // copy in usr/bin as packaged; the copy from copyProgram is not.
    QFile(path("usr/share/applications/org.tizgen.Tizgen.desktop")).open(QIODevice::WriteOnly);
    const QString exe = path("usr/bin/tizgen");
    QVERIFY(QFile::copy(QStringLiteral(SHORTCUTS_PROG), exe));
    QVERIFY(installedFromPackage(exe));
    QVERIFY(!installedFromPackage(copyProgram()));

    // A packaged program starts without making any menu or desktop entries.
    Run r = runProgram(exe, {}, "");
    QCOMPARE(r.out, QStringLiteral("CONTINUED\n"));
    expectEntries(false);

    QDir().mkpath(path("veri/tizgen"));
    QFile(path("veri/tizgen/ANA.db")).open(QIODevice::WriteOnly);
    // The first answer, Ok, closes the note that the package manager does the removal; Yes answers
    // the question about the cards.
    r = runProgram(exe, {"Sil"}, "Ok,Yes");
    const QStringList lines = r.out.split("MESSAGE ", Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].contains(QString::fromUtf8("paket yöneticisiyle kaldırılır")), qPrintable(lines[0]));
    QVERIFY2(lines[1].contains(QString::fromUtf8("kartlar ve yedekleri de silinsin mi?")), qPrintable(lines[1]));
    QVERIFY(!QFile::exists(path("veri/tizgen/ANA.db")));  // "Evet" to the second question
    QTest::qWait(1500);
    QVERIFY(QFile::exists(exe));  // the package manager removes the program
}

// The test process shows no windows itself; the widgets belong to the helper program it starts.
QTEST_GUILESS_MAIN(TestShortcuts)
#include "test_shortcuts.moc"
