/*
 * Serves the program's dialogs with Qt widgets: message boxes, save and open file dialogs, the
 * text question, the font dialog and the bell. Each is parented to the active window and run
 * modally with exec. The program's pipe-separated filters are turned into Qt's form by qtFilter.
 * chooseSaveFile reads the same filter through filterEntries, so the entry the user picks gives
 * both the returned index and the extension added to a bare name.
 */
#include "dialogs/qt/qtdialogs.h"

#include "dialogs/qt/asktext.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

namespace dialogs {

// Maps the Message's button flags to Qt's standard buttons and maps the pressed one back; an empty
// caption falls back to the application title.
Button QtService::message(const Message& m) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(m.caption.isEmpty() ? applicationTitle() : m.caption);
    // the program's messages may break their lines with a lone CR
    box.setText(QString(m.text)
                    .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                    .replace(QLatin1Char('\r'), QLatin1Char('\n')));
    if (!m.details.isEmpty())
        box.setDetailedText(m.details);
    switch (m.icon) {
        case Icon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case Icon::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case Icon::Error:
            box.setIcon(QMessageBox::Critical);
            break;
        case Icon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        case Icon::None:
            break;
    }
    QMessageBox::StandardButtons sb;
    if (m.buttons & Ok)
        sb |= QMessageBox::Ok;
    if (m.buttons & Cancel)
        sb |= QMessageBox::Cancel;
    if (m.buttons & Yes)
        sb |= QMessageBox::Yes;
    if (m.buttons & No)
        sb |= QMessageBox::No;
    box.setStandardButtons(sb);
    // A flag that is not one of the four buttons maps to NoButton.
    auto toStd = [](Button b) {
        switch (b) {
            case Ok:
                return QMessageBox::Ok;
            case Cancel:
                return QMessageBox::Cancel;
            case Yes:
                return QMessageBox::Yes;
            case No:
                return QMessageBox::No;
            default:
                return QMessageBox::NoButton;
        }
    };
    if (m.defaultButton != NoButton)
        box.setDefaultButton(toStd(m.defaultButton));
    switch (box.exec()) {
        case QMessageBox::Ok:
            return Ok;
        case QMessageBox::Yes:
            return Yes;
        case QMessageBox::No:
            return No;
        default:
            // Any other result, such as the box closed with Escape or its title-bar button, counts
            // as No when No was offered, else Cancel.
            return (m.buttons & No) ? No : Cancel;
    }
}

// Takes the filter two parts at a time, so a trailing name without a pattern is dropped. For
// example, "Excel Dosyası (*.XLS)|*.XLS|Tüm dosyalar|*.*" gives "Excel Dosyası (*.XLS);;Tüm
// dosyalar (*.*)". Patterns separated by ';' become space-separated, and a name that already has a
// '(' is kept as written.
QString qtFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        const QString pattern = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        if (!name.contains(QLatin1Char('(')))
            name += QStringLiteral(" (%1)").arg(pattern);
        out << name;
    }
    // A filter with no '|' is passed through as if already in Qt's form; an empty filter gives an
    // empty text.
    if (parts.size() == 1 && !filter.isEmpty())
        out << filter;
    return out.join(QStringLiteral(";;"));
}

static QString withFolder(const FileRequest& r) {
    if (r.folder.isEmpty())
        return r.fileName;
    return r.folder + QLatin1Char('/') + r.fileName;
}

QString QtService::saveFile(const FileRequest& r) {
    return chooseSaveFile(r).path;
}

// names holds the Qt filter strings in the same order as entries, so an index into one is an index
// into the other. Index 0 is the dialog's own default, so only a later entry is selected
// explicitly.
ChosenFile QtService::chooseSaveFile(const FileRequest& r) {
    const QList<FilterEntry> entries = filterEntries(r.filter);
    const QStringList names = qtFilter(r.filter).split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    QFileDialog dlg(QApplication::activeWindow(), r.title, withFolder(r), qtFilter(r.filter));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(r.defaultExtension);
    // Falls back to the request's default extension for an entry like "*.*" and for an index of
    // -1, when indexOf finds no match.
    auto suffixOf = [&](int i) {
        const QString ext = i >= 0 && i < entries.size() ? entries[i].extension() : QString();
        return ext.isEmpty() ? r.defaultExtension : ext;
    };
    if (r.filterIndex > 0 && r.filterIndex < names.size()) {
        dlg.selectNameFilter(names[r.filterIndex]);
        dlg.setDefaultSuffix(suffixOf(r.filterIndex));
    }
    // A name typed without an extension gets the one of the entry the user chose, so that the
    // overwrite question asks about the file that will really be written.
    QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, [&](const QString& name) {
        // The captured locals outlive the dialog, which is destroyed when this function returns.
        dlg.setDefaultSuffix(suffixOf(int(names.indexOf(name))));
    });
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    ChosenFile c;
    c.path = dlg.selectedFiles().first();
    // A selected filter not found among names, where indexOf gives -1, is reported as entry 0.
    c.filterIndex = std::max(0, int(names.indexOf(dlg.selectedNameFilter())));
    return c;
}

QString QtService::openFile(const FileRequest& r) {
    QFileDialog dlg(QApplication::activeWindow(), r.title, withFolder(r), qtFilter(r.filter));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setDefaultSuffix(r.defaultExtension);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().first();
}

bool QtService::askText(TextRequest& r) {
    return AskText::ask(r, QApplication::activeWindow());
}

// A point size of 0 or less leaves the preset font at its own size; on cancel r is not touched.
bool QtService::chooseFont(FontRequest& r) {
    QFont preset(r.family);
    if (r.pointSize > 0)
        preset.setPointSize(r.pointSize);
    QFontDialog dlg(preset, QApplication::activeWindow());
    dlg.setWindowTitle(r.caption.isEmpty() ? QString::fromUtf8("Yazı Tipi") : r.caption);
    dlg.setOption(QFontDialog::ScalableFonts);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    r.family = dlg.selectedFont().family();
    r.pointSize = dlg.selectedFont().pointSize();
    return true;
}

void QtService::beep() {
    QApplication::beep();
}

// The translator is parented to the application, which then owns it. When loading fails it is
// deleted at once, so nothing is installed.
bool loadQtTurkish() {
    auto* tr = new QTranslator(qApp);
    if (!tr->load(QStringLiteral("qtbase_tr"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete tr;
        return false;
    }
    QCoreApplication::installTranslator(tr);
    return true;
}

}  // namespace dialogs
