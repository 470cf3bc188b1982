/*
 * Checks the Qt dialog service's font chooser. A zero-delay timer fires inside the dialog's modal
 * loop and drives it. Accepting must make chooseFont return true and write the chosen family and
 * size back into the request. Rejecting must return false and leave the request as the accept left
 * it.
 */
#include "dialogs/qt/qtdialogs.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontDialog>
#include <QTest>
#include <QTimer>

// The program's font dialog: preset with the asked font, giving back what the user chose.
class TestFontDialog : public QObject {
    Q_OBJECT
private slots:
    void confirmedAndCancelled() {
        dialogs::QtService service;
        dialogs::FontRequest r;
        r.family = QStringLiteral("Liberation Serif");
        r.pointSize = 11;
        QFont preset;
        // The timer fires only after chooseFont has entered the modal loop, so activeModalWidget
        // is the font dialog; preset records the font it opened with.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
            QVERIFY(d);
            QVERIFY(d->testOption(QFontDialog::ScalableFonts));
            preset = d->currentFont();
            QFont f(QStringLiteral("Liberation Sans"));
            f.setPointSize(14);
            d->setCurrentFont(f);
            d->accept();
        });
        QVERIFY(service.chooseFont(r));
        QCOMPARE(preset.family(), QStringLiteral("Liberation Serif"));
        QCOMPARE(preset.pointSize(), 11);
        QCOMPARE(r.family, QStringLiteral("Liberation Sans"));
        QCOMPARE(r.pointSize, 14);

        // No QVERIFY here: if no dialog were open, the cast yields null and nothing is rejected.
        QTimer::singleShot(0, [] {
            if (auto* d = qobject_cast<QFontDialog*>(QApplication::activeModalWidget()))
                d->reject();
        });
        QVERIFY(!service.chooseFont(r));
        QCOMPARE(r.family, QStringLiteral("Liberation Sans"));
        QCOMPARE(r.pointSize, 14);
    }
};

QTEST_MAIN(TestFontDialog)
#include "test_fontdialog.moc"
