/*
 * Drives the program's Qt save dialog as a user would and checks what the request gives back.
 * filterEntries checks how the "description|pattern|…" filter string is split into entries.
 * chosenEntryComesBack builds a request from a data row and calls chooseSaveFile. A zero-delay
 * timer, which fires once the dialog's modal loop is running, moves the file-type list, types a
 * name and presses Save. A nested timer answers any overwrite question and keeps its text. The
 * returned path, folder and entry index are then compared with the row.
 */
#include "dialogs/qt/qtdialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

// The program's save dialog: the entry the user chooses in the list gives the format and the
// extension of a name typed without one, and the overwrite question asks about that file.
class TestFileDialog : public QObject {
    Q_OBJECT
private slots:
    void filterEntries();
    void chosenEntryComesBack_data();
    void chosenEntryComesBack();
};

namespace {

// Four entries as description and pattern pairs; the last one's "*.*" has no extension, so a name
// typed under it takes the request's default extension.
const QString kFilter = QStringLiteral(
    "Rapor Dosyası (*.QRP)|*.QRP|İnternet Sayfası (*.HTM)|*.HTM|Excel Dosyası (*.XLS)|*.XLS|"
    "Tüm dosyalar|*.*");

}  // namespace

void TestFileDialog::filterEntries() {
    const QList<dialogs::FilterEntry> e = dialogs::filterEntries(kFilter);
    QCOMPARE(e.size(), 4);
    QCOMPARE(e[1].description, QStringLiteral("İnternet Sayfası (*.HTM)"));
    QCOMPARE(e[1].extension(), QStringLiteral("HTM"));
    // A pattern list separated by ";" gives the extension of its first pattern, so "*.png;*.jpg"
    // yields "png".
    QCOMPARE(e[3].extension(), QString());  // "*.*" gives no extension
    QCOMPARE(dialogs::filterEntries(QStringLiteral("Resimler|*.png;*.jpg")).first().extension(),
             QStringLiteral("png"));
}

void TestFileDialog::chosenEntryComesBack_data() {
    QTest::addColumn<int>("opened");  ///< the entry the request opens with
    QTest::addColumn<int>("downs");   ///< arrow-key presses in the list
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("exists");  ///< the file is there already: the question comes
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("entry");
    QTest::newRow("first entry kept") << 0 << 0 << "kayit" << false << "kayit.QRP" << 0;
    QTest::newRow("entry chosen, name without extension")
        << 0 << 2 << "tablo" << false << "tablo.XLS" << 2;
    QTest::newRow("opened on an entry") << 1 << 0 << "sayfa" << false << "sayfa.HTM" << 1;
    QTest::newRow("own extension typed") << 0 << 2 << "tablo.dat" << false << "tablo.dat" << 2;
    // Entry 3 is the all-files entry: it gives no extension, so "ham" takes the default "QRP" and
    // comes back as "ham.QRP" while the index still reports 3.
    QTest::newRow("all files: the default extension") << 0 << 3 << "ham" << false << "ham.QRP" << 3;
    QTest::newRow("overwrite question about the real file")
        << 0 << 1 << "sayfa" << true << "sayfa.HTM" << 1;
}

void TestFileDialog::chosenEntryComesBack() {
    QFETCH(int, opened);
    QFETCH(int, downs);
    QFETCH(QString, typed);
    QFETCH(bool, exists);
    QFETCH(QString, file);
    QFETCH(int, entry);
    QTemporaryDir dir;
    // An empty file is created under the expected name, so that saving to it must raise the
    // overwrite question.
    if (exists) {
        QFile f(dir.filePath(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    dialogs::FileRequest r;
    r.title = QStringLiteral("Raporu Kaydet");
    r.filter = kFilter;
    r.defaultExtension = QStringLiteral("QRP");
    r.fileName = QStringLiteral("Belge1");
    r.folder = dir.path();
    r.filterIndex = opened;

    QString question;
    // A zero-delay timer runs only after chooseSaveFile has entered the dialog's modal loop, so
    // the dialog is the active modal widget by then.
    QTimer::singleShot(0, [&] {
        auto* fd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(fd);
        auto closeOnFailure = qScopeGuard([fd] {
            if (fd->isVisible())
                fd->reject();  // a failed check must not leave the dialog waiting
        });
        {
            auto* types = fd->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            QVERIFY(types);
            QCOMPARE(types->currentIndex(), opened);
            for (int i = 0; i < downs; ++i) QTest::keyClick(types, Qt::Key_Down);
            fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
            // Clicking Save may open a modal question, which blocks inside click(). This timer
            // fires from that nested loop, records the question and answers Yes; when no box is
            // up, it does nothing.
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box)
                    return;
                question = box->text();
                box->button(QMessageBox::Yes)->click();
            });
            fd->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
        }
    });
    dialogs::QtService qt;
    const dialogs::ChosenFile c = qt.chooseSaveFile(r);
    // The name must carry the extension the chosen entry implies, and the folder must be the
    // temporary one given in the request.
    QCOMPARE(QFileInfo(c.path).fileName(), file);
    QCOMPARE(QFileInfo(c.path).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    QCOMPARE(c.filterIndex, entry);
    // The question is present only when the file already existed, and it must name the final file
    // with its extension, not the typed name.
    QCOMPARE(question.contains(file), exists);
}

QTEST_MAIN(TestFileDialog)
#include "test_filedialog.moc"
