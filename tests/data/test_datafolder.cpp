// The data folder of both programs, chosen from their arguments and environment; the pictures
// read at run time, the user's own before the shipped ones.
#include "data/datafolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using data::DataFolderChoice;
using Source = DataFolderChoice::Source;
using Env = QMap<QString, QString>;

// Registering Source and Env as metatypes lets them be QTest data columns and be read back with
// QFETCH.
Q_DECLARE_METATYPE(Source)
Q_DECLARE_METATYPE(Env)

class TestDataFolder : public QObject {
    Q_OBJECT
private slots:
    void choice_data();
    void choice();
    void picturesUserFirst();
};

// Each row gives the arguments, the environment, the folder expected, where the choice came from,
// the arguments left once the folder option is removed, and whether an error is reported.
// Precedence runs from --data, to TIZGEN_DATA, to XDG_DATA_HOME plus "/tizgen", to the home's
// ".local/share/tizgen".
void TestDataFolder::choice_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<Env>("env");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<Source>("source");
    QTest::addColumn<QStringList>("rest");
    QTest::addColumn<bool>("error");

    const Env none;
    const Env xdg{{"XDG_DATA_HOME", "/veri"}};
    const Env both{{"XDG_DATA_HOME", "/veri"}, {"TIZGEN_DATA", "/ofis/defter"}};
    // choice() passes "/home/ayse" as the home, so the default is that path plus
    // "/.local/share/tizgen".
    const QString home = "/home/ayse/.local/share/tizgen";
    // the current folder is /iş/klasör in every row: it is never chosen by itself
    QTest::newRow("nothing set: the home's share folder")
        << QStringList{"tizgen"} << none << home << Source::Default << QStringList{"tizgen"} << false;
    QTest::newRow("XDG_DATA_HOME") << QStringList{"tizgen"} << xdg << "/veri/tizgen"
                                   << Source::Default << QStringList{"tizgen"} << false;
    // A relative XDG_DATA_HOME is passed over entirely, so the choice falls back to the home's
    // share folder rather than reading "veri" from the current folder.
    QTest::newRow("relative XDG_DATA_HOME is ignored")
        << QStringList{"tizgen"} << Env{{"XDG_DATA_HOME", "veri"}} << home << Source::Default
        << QStringList{"tizgen"} << false;
    // An empty TIZGEN_DATA counts as unset, so the default is chosen and Source stays Default.
    QTest::newRow("empty TIZGEN_DATA is none")
        << QStringList{"tizgen"} << Env{{"TIZGEN_DATA", ""}} << home << Source::Default
        << QStringList{"tizgen"} << false;
    QTest::newRow("TIZGEN_DATA over XDG_DATA_HOME")
        << QStringList{"tizgen"} << both << "/ofis/defter" << Source::Environment
        << QStringList{"tizgen"} << false;
    // "defter/../yeni" is joined to "/iş/klasör" and cleaned, so the ".." drops "defter" and gives
    // "/iş/klasör/yeni".
    QTest::newRow("relative TIZGEN_DATA is read from the current folder")
        << QStringList{"tizgen"} << Env{{"TIZGEN_DATA", "defter/../yeni"}} << "/iş/klasör/yeni"
        << Source::Environment << QStringList{"tizgen"} << false;
    // Both the option and its value leave the argument list, and the trailing slash of "/başka
    // yer/" is dropped from the folder.
    QTest::newRow("--data over TIZGEN_DATA, the rest kept")
        << QStringList{"tizgen-batch", "--data", "/başka yer/", "export", "a.vcf"} << both
        << "/başka yer" << Source::Option << QStringList{"tizgen-batch", "export", "a.vcf"}
        << false;
    QTest::newRow("--data=DIR, relative")
        << QStringList{"tizgen", "--data=.", "Sil"} << xdg << "/iş/klasör" << Source::Option
        << QStringList{"tizgen", "Sil"} << false;
    QTest::newRow("the last --data counts")
        << QStringList{"tizgen", "--data", "/a", "--data", "/b"} << none << "/b" << Source::Option
        << QStringList{"tizgen"} << false;
    // Options are only read before the first plain argument, so here "--data /a" stays in the list
    // and the environment decides.
    QTest::newRow("--data after the command belongs to the command")
        << QStringList{"tizgen-batch", "print", "--data", "/a"} << xdg << "/veri/tizgen"
        << Source::Default << QStringList{"tizgen-batch", "print", "--data", "/a"} << false;
    // A missing value sets the error but still drops the option, and the folder falls back to what
    // the environment gives.
    QTest::newRow("--data without a folder")
        << QStringList{"tizgen-batch", "--data"} << xdg << "/veri/tizgen" << Source::Default
        << QStringList{"tizgen-batch"} << true;
    QTest::newRow("--data= empty")
        << QStringList{"tizgen", "--data=", "Sil"} << xdg << "/veri/tizgen" << Source::Default
        << QStringList{"tizgen", "Sil"} << true;
}

void TestDataFolder::choice() {
    QFETCH(QStringList, args);
    QFETCH(Env, env);
    QFETCH(QString, folder);
    QFETCH(Source, source);
    QFETCH(QStringList, rest);
    QFETCH(bool, error);
    // The home and current folder are passed in rather than read from the process, so every row
    // gives the same result on any machine.
    const DataFolderChoice c =
        data::chooseDataFolder(args, env, QStringLiteral("/home/ayse"), QString::fromUtf8("/iş/klasör"));
    QCOMPARE(c.folder, folder);
    QCOMPARE(c.source, source);
    QCOMPARE(c.arguments, rest);
    // Only whether an error message exists is checked, not its text.
    QCOMPARE(!c.error.isEmpty(), error);
}

// findPicture looks in the data folder before the share folder, and gives an empty string when
// neither holds the name.
void TestDataFolder::picturesUserFirst() {
    QTemporaryDir dir;
    const QString data = dir.filePath("veri"), share = dir.filePath("share/tizgen");
    QDir().mkpath(data);
    QDir().mkpath(share);
    // Reklam2.jpg is put in both folders to show that the data folder wins; the files are left
    // empty.
    for (const QString& f : {share + "/Reklam1.jpg", share + "/Reklam2.jpg", data + "/Reklam2.jpg"}) {
        QFile file(f);
        // Each QFile closes when it goes out of scope at the end of its pass through the loop.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QCOMPARE(data::findPicture("Reklam1.jpg", data, share), share + "/Reklam1.jpg");
    QCOMPARE(data::findPicture("Reklam2.jpg", data, share), data + "/Reklam2.jpg");
    QCOMPARE(data::findPicture("Reklam3.jpg", data, share), QString());
    // the share folder lies beside the program's folder, as installed and as built
    QCOMPARE(data::shareFolder("/usr/bin"), QStringLiteral("/usr/share/tizgen"));
    // The program folder's parent takes "share/tizgen": "/ev/tizgen/build-release/app" gives
    // "/ev/tizgen/build-release/share/tizgen".
    QCOMPARE(data::shareFolder("/ev/tizgen/build-release/app"),
             QStringLiteral("/ev/tizgen/build-release/share/tizgen"));
}

QTEST_GUILESS_MAIN(TestDataFolder)
#include "test_datafolder.moc"
