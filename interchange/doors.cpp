/*
 * Handles contact files dropped on the card window in two passes over the chosen files through
 * importFile. The first pass is a dry run that counts the cards to add and those that look like
 * existing cards. After the user agrees, the second pass adds them, all files inside one
 * transaction that is committed once at the end. DropProgress adds up the file sizes once, shows a
 * cancellable bar for large drops, and plugs each pass's progress callback so the bar runs across
 * all files. The closing message gathers each file's refusals, warnings, duplicates and ignored
 * columns.
 */
#include "interchange/doors.h"

#include "interchange/import.h"
#include "card/doors.h"
#include "data/cursor.h"
#include "data/datamodule.h"
#include "data/errors.h"
#include "dialogs/service.h"

#include <QApplication>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>

#include <memory>

namespace interchange {

namespace {

const char* kCaption = "Kişileri ekle";

QString caption() {
    return QString::fromUtf8(kCaption);
}

// The suffix is compared lower-cased, so "Kisiler.VCF" is taken; a path without a suffix gives an
// empty string and is left out.
bool contactFile(const QString& path) {
    const QString s = QFileInfo(path).suffix().toLower();
    return s == QLatin1String("vcf") || s == QLatin1String("vcard") || s == QLatin1String("csv");
}

// A few refused lines of a file, for the closing message.
QString problems(const QString& file, const ImportResult& r) {
    QStringList lines;
    for (const ImportProblem& p : r.refused) {
        // Only five refused lines are listed; with eight refused, a sixth line reads "… (3 satır
        // daha)".
        if (lines.size() == 5) {
            lines << QString::fromUtf8("… (%1 satır daha)").arg(r.refused.size() - 5);
            break;
        }
        lines << QString::fromUtf8("%1, %2. satır: %3").arg(file).arg(p.line).arg(p.reason);
    }
    return lines.join(QLatin1Char('\n'));
}

// Files of this many bytes and more come in behind a progress bar that can be cancelled.
const qint64 kLongFiles = 256 * 1024;

// The progress of reading the dropped files, one after the other, shown in a bar with "İptal"
// when they are long; a cancel is told to the import through its progress callback.
class DropProgress {
public:
    // Below kLongFiles bytes in all, no bar is made, and begin, options and close then do nothing
    // but reset or keep before_.
    DropProgress(QWidget* parent, const QStringList& files) {
        for (const QString& f : files) total_ += QFileInfo(f).size();
        if (total_ < kLongFiles)
            return;
        bar_ = std::make_unique<QProgressDialog>(parent);
        bar_->setObjectName(QStringLiteral("KisiEklemeIlerleme"));
        bar_->setWindowTitle(caption());
        bar_->setWindowModality(Qt::WindowModal);
        bar_->setMinimumDuration(0);
        // Auto close and auto reset are off so the same dialog stays usable for the second pass
        // and disappears only through close().
        bar_->setAutoClose(false);
        bar_->setAutoReset(false);
        // The range is 0 to 1000, so the value is in tenths of a percent of all the dropped bytes.
        bar_->setRange(0, 1000);
        auto* cancel = new QPushButton(QString::fromUtf8("İptal"));
        cancel->setObjectName(QStringLiteral("IptalBtn"));
        bar_->setCancelButton(cancel);
    }
    /// A pass over the files begins: "Kartlar okunuyor…", "Kartlar ekleniyor…".
    void begin(const QString& label) {
        // Each pass counts again from the first file's start.
        before_ = 0;
        if (!bar_)
            return;
        bar_->setLabelText(label);
        bar_->setValue(0);
        bar_->show();
        // Lets the label and bar paint before the first import call holds the event loop.
        QCoreApplication::processEvents();
    }
    /// The next file of the pass: done is counted on from the files before it.
    ImportOptions options(ImportOptions o) {
        // Without a bar the options are returned unchanged, with no progress callback set.
        if (bar_)
            o.progress = [this](qint64 done, qint64, int) {
                // The lambda captures this, so it must not outlive the DropProgress. Example:
                // total 1,000,000 bytes, 400,000 in the files before and done 100,000 gives 500.
                bar_->setValue(int((before_ + done) * 1000 / std::max<qint64>(total_, 1)));
                QCoreApplication::processEvents();
                // Returning false asks the import to stop; it then reports cancelled in its
                // result.
                return !bar_->wasCanceled();
            };
        return o;
    }
    // Counted after every file, whatever its result, so the next file's progress starts from the
    // sizes of all earlier ones.
    void fileDone(const QString& f) { before_ += QFileInfo(f).size(); }
    void close() {
        if (bar_)
            bar_->hide();
    }

private:
    std::unique_ptr<QProgressDialog> bar_;
    qint64 total_ = 0;
    qint64 before_ = 0;
};

QString cancelledText() {
    return QString::fromUtf8("Kişileri ekleme iptal edildi; hiçbir kart eklenmedi.");
}

}  // namespace

int dropContacts(data::Cursor& cards, const QStringList& paths) {
    QStringList files;
    for (const QString& p : paths)
        if (contactFile(p))
            files << p;
    if (files.isEmpty()) {
        dialogs::warn(caption(), QString::fromUtf8("Yalnızca .vcf ve .csv dosyalarındaki kişiler "
                                                   "eklenebilir."));
        return 0;
    }
    // A card with unsaved changes stops the drop; an edit without changes is cancelled so the
    // cursor is not editing when the import works on it.
    if (cards.isEditing() && cards.isModified()) {
        dialogs::warn(caption(), QString::fromUtf8("Kartta kaydedilmemiş değişiklik var; önce "
                                                   "kaydedin ya da vazgeçin."));
        return 0;
    }
    if (cards.isEditing())
        cards.cancel();
    // counted first: nothing is written before the user says yes
    ImportOptions count;
    count.dryRun = true;
    count.skipDuplicates = true;
    int adding = 0, same = 0;
    // One progress object serves both passes, keeping the same bar and total.
    DropProgress progress(QApplication::activeWindow(), files);
    progress.begin(QString::fromUtf8("Kartlar okunuyor…"));
    for (const QString& f : files) {
        const ImportResult r = importFile(cards, f, progress.options(count));
        progress.fileDone(f);
        if (r.cancelled) {
            progress.close();
            dialogs::inform(caption(), cancelledText());
            return 0;
        }
        if (!r.fatal.isEmpty()) {
            progress.close();
            dialogs::warn(caption(), QString::fromUtf8("%1 okunamadı; hiçbir kart eklenmedi.\n%2")
                                         .arg(QFileInfo(f).fileName(), r.fatal));
            return 0;
        }
        // In the dry run, added is the number of cards that would be added; it becomes the N of
        // the question.
        adding += r.added;
        same += r.duplicates.size();
    }
    progress.close();
    if (adding == 0) {
        // Tells apart a file whose cards all look like existing ones from one with no cards at
        // all.
        dialogs::inform(caption(),
                        same ? QString::fromUtf8("Dosyadaki %1 kartın hepsi var olan kartlarla aynı "
                                                 "görünüyor; eklenecek kart yok.")
                                   .arg(same)
                             : QString::fromUtf8("Dosyada eklenecek kart yok."));
        return 0;
    }
    QString question = QString::fromUtf8("%1 kart eklensin mi?").arg(adding);
    if (same)
        question += QString::fromUtf8("\n%1 kart var olan kartlarla aynı görünüyor; onlar "
                                      "eklenmeyecek.")
                        .arg(same);
    if (!dialogs::ask(caption(), question))
        return 0;
    ImportOptions add;
    add.skipDuplicates = true;
    int firstKod = 0, added = 0, groups = 0, duplicates = 0;
    QStringList refused, details, ignored;
    int warnings = 0;
    // all the files or none: a cancel takes back the files already added too
    std::unique_ptr<data::Transaction> all;
    try {
        // The transaction is opened on the cursor's database connection before the second pass; if
        // it cannot be opened, the drop ends with nothing added.
        all = std::make_unique<data::Transaction>(cards.database().connection());
    } catch (const data::Error& e) {
        dialogs::warn(caption(), e.message());
        return 0;
    }
    progress.begin(QString::fromUtf8("Kartlar ekleniyor…"));
    for (const QString& f : files) {
        const QString name = QFileInfo(f).fileName();
        const ImportResult r = importFile(cards, f, progress.options(add));
        progress.fileDone(f);
        if (r.cancelled) {
            // The cursor is refreshed after the transaction is reset so it matches the table
            // again.
            all.reset();
            progress.close();
            cards.refresh();
            dialogs::inform(caption(), cancelledText());
            return 0;
        }
        // A file that fails here is reported and skipped; the other files go on and are committed
        // together.
        if (!r.fatal.isEmpty()) {
            dialogs::warn(caption(), QString::fromUtf8("%1 eklenemedi; bu dosyadan hiçbir kart "
                                                       "eklenmedi.\n%2")
                                         .arg(name, r.fatal));
            continue;
        }
        added += r.added;
        // Keeps the first non-zero Kod, following the order of the files.
        if (!firstKod)
            firstKod = r.firstKod;
        if (!r.refused.isEmpty())
            refused << problems(name, r);
        groups += r.groups;
        duplicates += r.duplicates.size();
        warnings += r.warnings.size();
        for (const ImportProblem& p : r.refused)
            details << QString::fromUtf8("%1, %2. satır eklenmedi: %3").arg(name).arg(p.line).arg(p.reason);
        for (const ImportProblem& p : r.warnings)
            details << QString::fromUtf8("%1, %2. satır: %3").arg(name).arg(p.line).arg(p.reason);
        for (const ImportDuplicate& d : r.duplicates)
            details << QString::fromUtf8("%1, %2. satır eklenmedi: %3 kodlu kartla aynı görünüyor.")
                           .arg(name)
                           .arg(d.line)
                           .arg(d.existingKod);
        for (const QString& c : r.ignoredColumns) ignored << QString::fromUtf8("%1: «%2»").arg(name, c);
    }
    try {
        all->commit();
    } catch (const data::Error& e) {
        all.reset();
        progress.close();
        cards.refresh();
        dialogs::warn(caption(), QString::fromUtf8("Kartlar eklenemedi; hiçbiri eklenmedi.\n%1").arg(e.message()));
        return 0;
    }
    progress.close();
    // what the batch tool says: a summary, and the details under it
    QStringList summary{QString::fromUtf8("%1 kart eklendi.").arg(added)};
    if (!refused.isEmpty())
        summary << QString::fromUtf8("%1 satır eklenmedi.").arg(details.size() - warnings - duplicates);
    if (duplicates)
        summary << QString::fromUtf8("%1 kart var olanlarla aynı göründüğü için eklenmedi.").arg(duplicates);
    if (warnings)
        summary << QString::fromUtf8("%1 uyarı (bir değerin tamamı kartın diğer bilgilerinde, "
                                     "okunamayan bir satır atlandı, ...).")
                       .arg(warnings);
    if (groups)
        summary << QString::fromUtf8("%1 grup kartı kişi olmadığı için alınmadı.").arg(groups);
    if (!ignored.isEmpty())
        summary << QString::fromUtf8("Alınmayan sütunlar: %1.").arg(ignored.join(QStringLiteral(", ")));
    // The summary always starts with the added line; the dialog is shown only when there is more
    // to say than that.
    if (summary.size() > 1) {
        dialogs::Message m;
        m.caption = caption();
        m.text = summary.join(QLatin1Char('\n'));
        // The warning icon is used only when some rows were refused.
        m.icon = refused.isEmpty() ? dialogs::Icon::Information : dialogs::Icon::Warning;
        m.details = details.join(QLatin1Char('\n'));
        dialogs::service().message(m);
    }
    return firstKod;
}

void installDoors() {
    card::doors().dropFiles = [](const card::DoorContext&, const QStringList& paths) {
        // With no DMKuvPro the drop adds nothing and returns 0.
        if (!DMKuvPro)
            return 0;
        return dropContacts(*DMKuvPro->MustFirmaTanTbl, paths);
    };
}

}  // namespace interchange
