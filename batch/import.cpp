/*
 * Imports cards into the contact table from CSV text, vCard bytes, a file of either kind, or
 * ready-made values, and every path goes through one CardImporter. The importer first reads the
 * existing cards into a duplicate index and, unless it is a dry run, opens one transaction for the
 * whole import. Each incoming card is checked against that index, appended field by field and
 * posted; finish then commits and returns the counts, refusals and warnings. CSV records pass
 * through CsvCards, whose first record is the header that maps columns to fields. vCards come from
 * a reader that is drained after each piece is fed. Once a fatal error occurs, further adds are
 * ignored and the result carries only the message.
 */
#include "batch/import.h"

#include "batch/csv.h"
#include "data/cursor.h"
#include "data/database.h"
#include "data/datamodule.h"
#include "data/errors.h"
#include "interchange/vcard.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

namespace batch {

namespace {

// The phone texts of a card by field name.
QStringList phonesOf(const interchange::CardValues& v) {
    // The three values always come in this order, empty where the card lacks one, which matches
    // the order readExisting gives the index.
    return {v.value(QStringLiteral("Telefon")), v.value(QStringLiteral("EvTelefon")),
            v.value(QStringLiteral("Fax"))};
}

// If Isim is blank after trimming, Firma is used untrimmed; for example, Isim "  " with Firma "X
// Ltd" gives "X Ltd". readExisting applies the same rule, so names compare alike.
QString nameOf(const interchange::CardValues& v) {
    const QString isim = v.value(QStringLiteral("Isim")).trimmed();
    return isim.isEmpty() ? v.value(QStringLiteral("Firma")) : isim;
}

// The cards already in the table (reserved rows aside), read once.
void readExisting(data::Database& db, interchange::DuplicateIndex& index) {
    // A row whose MF is NULL is kept explicitly, because NULL NOT IN (...) matches nothing.
    data::Statement st = db.connection().prepare(QStringLiteral(
        "SELECT Kod, Isim, Firma, Telefon, EvTelefon, Fax FROM Mustfirmadata "
        "WHERE MF IS NULL OR MF NOT IN ('K','E','Y','H')"));
    while (st.step()) {
        const QString isim = st.text(1).trimmed();
        index.add(int(st.int64(0)), isim.isEmpty() ? st.text(2) : isim,
                  {st.text(3), st.text(4), st.text(5)});
    }
}

// This comparator is used by finish's stable_sort, so problems on the same line keep their arrival
// order.
bool byLine(const ImportProblem& a, const ImportProblem& b) {
    return a.line < b.line;
}

// The records of a CSV file as cards: the first record is the header.
class CsvCards {
public:
    // The importer is held by reference and must outlive this object.
    CsvCards(CardImporter& to, const QStringList& ownFields) : to_(to), own_(ownFields) {}

    // CsvStream calls this once per record, in file order. The first record becomes the header
    // whatever it holds, and once a fatal is set every later record is dropped.
    void record(CsvRecord&& rec) {
        if (!fatal_.isEmpty())
            return;
        if (!map_) {
            header_ = rec;
            map_.emplace(rec.fields, own_);
            checkHeader();
            return;
        }
        // A record with more fields than the header (say six against five) is refused whole. A
        // record with fewer fields still goes to the map.
        if (rec.fields.size() > header_.fields.size()) {
            to_.refuse(rec.line, QString::fromUtf8("başlıkta %1 alan var, bu satırda %2.")
                                     .arg(header_.fields.size())
                                     .arg(rec.fields.size()));
            return;
        }
        to_.add({rec.line, map_->card(rec.fields)});
    }

    /// The reason nothing may be added, if any.
    QString fatal() const {
        // Before any record arrives map_ is empty, so empty input gives the no-header message.
        // After a header, the stored text is returned, which may be empty.
        if (!fatal_.isEmpty() || map_)
            return fatal_;
        return QString::fromUtf8("Dosyada başlık satırı yok.");
    }
    // Ignored columns exist only once a header has been read.
    QStringList ignored() const { return map_ ? map_->ignored() : QStringList(); }

private:
    // Two header faults are fatal: no column maps to any field, or every understood column is one
    // of our own names while another column is ignored. The second case is read as a misspelled
    // own field.
    void checkHeader() {
        if (!map_->usable()) {
            QStringList read;
            for (const QString& h : header_.fields) read << QString::fromUtf8("«%1»").arg(h.trimmed());
            fatal_ = QString::fromUtf8("%1. satır: başlıktaki sütunların hiçbiri bir kart alanına "
                                       "karşılık gelmiyor. Okunan sütunlar: %2. Kendi alan "
                                       "adlarımız (Isim, Firma, Telefon, …) ya da e-posta "
                                       "programlarının kişi başlıkları (Given Name, First Name, "
                                       "Ad, Soyadı, …) tanınır.")
                         .arg(header_.line)
                         .arg(read.join(QStringLiteral(", ")));
            return;
        }
        // a header of only our own field names but one is a typing error: nothing is added
        if (map_->ignored().isEmpty())
            return;
        // For example, a header of Isim, Firma, Telfon with two columns understood gives own 2 ==
        // understood 2, so Telfon is reported. A foreign contact heading raises the understood
        // count, and unknown columns are then only ignored.
        int own = 0;
        for (const QString& h : header_.fields)
            for (const QString& f : own_)
                if (f.compare(h.trimmed(), Qt::CaseInsensitive) == 0) {
                    ++own;
                    break;
                }
        if (own == map_->understood().size())
            fatal_ = QString::fromUtf8("%1. satır: '%2' adlı alan kart tablosunda yok.")
                         .arg(header_.line)
                         .arg(map_->ignored().first());
    }

    CardImporter& to_;
    QStringList own_;
    CsvRecord header_;
    // This stays empty until the header record arrives, which is how record tells the header from
    // data.
    std::optional<interchange::CsvHeaderMap> map_;
    QString fatal_;
};

// These are the table's field names in table order, used to recognise our own header names.
QStringList ownFields(const data::Cursor& cards) {
    QStringList own;
    for (const data::FieldDef& f : cards.table().fields) own << f.name;
    return own;
}

// The result holds only the message, with zero added and empty lists; that is how a fatal outcome
// reports that nothing was kept.
ImportResult fatalResult(const QString& message) {
    ImportResult r;
    r.fatal = message;
    return r;
}

// The CSV cards of a text given piece by piece through feed.
ImportResult importCsv(data::Cursor& cards, const ImportOptions& options,
                       const std::function<bool(CsvStream&)>& feed) {
    // The importer, and with it the transaction, exists before the first record is read.
    CardImporter to(cards, options);
    CsvCards csv(to, ownFields(cards));
    CsvStream stream([&](CsvRecord&& r) { csv.record(std::move(r)); });
    try {
        // feed returns false when the caller's own reading fails. The caller then puts its own
        // message over whatever fatal this returns.
        if (!feed(stream))
            return fatalResult(csv.fatal());
        stream.finish();
    } catch (const data::Error& e) {
        return fatalResult(e.message());
    }
    // A fatal header throws nothing, so it is checked here.
    if (!csv.fatal().isEmpty())
        return fatalResult(csv.fatal());  // the importer rolls back what it added
    ImportResult r = to.finish();
    // Ignored columns are reported only when the import succeeded.
    if (r.fatal.isEmpty())
        r.ignoredColumns = csv.ignored();
    return r;
}

// Each read takes 65536 bytes, both for vCard pieces and for the CSV encoding pass and decoding
// pass.
const qint64 kChunk = 1 << 16;

// A vcf or vcard suffix, in any letter case, decides on its own. Otherwise the head decides, after
// the three matched bytes are dropped and whitespace is trimmed; for example, a .txt file starting
// "  begin:vcard" is read as vCards.
bool isVCardFile(const QString& path, const QByteArray& head) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("vcf") || suffix == QLatin1String("vcard"))
        return true;
    QByteArray h = head;
    if (h.startsWith("\xEF\xBB\xBF"))
        h.remove(0, 3);
    return h.trimmed().toUpper().startsWith("BEGIN:VCARD");
}

}  // namespace

// Errors while indexing or opening the transaction become fatal instead of escaping, so add and
// refuse then do nothing and finish reports the message. A dry run opens no transaction.
CardImporter::CardImporter(data::Cursor& cards, const ImportOptions& options)
    : cards_(cards), options_(options) {
    try {
        readExisting(cards.database(), seen_);
        if (!options_.dryRun)
            all_ = std::make_unique<data::Transaction>(cards.database().connection());
        // This is looked up once; stored reads each posted card's Kod through it.
        kodField_ = cards.table().fieldIndex(QStringLiteral("Kod"));
    } catch (const data::Error& e) {
        r_.fatal = e.message();
    }
    // the cards are not shown while they come in: none is read back after its post
    cards_.setReadBackAfterInsert(false);
}

// Read-back is restored whatever the import's outcome.
CardImporter::~CardImporter() {
    cards_.setReadBackAfterInsert(true);
}

// The statement is prepared on first use and kept for the importer's life. It is reset before
// binding and after stepping, so no read stays open between cards. The result is true when any row
// has that Kod.
bool CardImporter::kodTaken(int kod) {
    if (!kodStmt_)
        kodStmt_ = std::make_unique<data::Statement>(cards_.database().connection().prepare(
            QStringLiteral("SELECT 1 FROM Mustfirmadata WHERE Kod=?")));
    kodStmt_->reset();
    kodStmt_->bind(1, kod);
    const bool taken = kodStmt_->step();
    kodStmt_->reset();
    return taken;
}

void CardImporter::refuse(int line, const QString& reason) {
    if (r_.fatal.isEmpty())
        r_.refused.push_back({line, reason});
}

// The order per card is: duplicate check by name and phones, dry-run count, then append, set
// fields and post. A duplicate is always listed with the Kod it matched, and it is still added
// unless skipDuplicates is set.
void CardImporter::add(const IncomingCard& in) {
    if (!r_.fatal.isEmpty())
        return;
    const QString name = nameOf(in.values);
    const QStringList phones = phonesOf(in.values);
    const int same = seen_.find(name, phones);
    if (same) {
        r_.duplicates.push_back({in.line, same});
        if (options_.skipDuplicates)
            return;
    }
    if (options_.dryRun) {
        ++r_.added;
        seen_.add(-in.line, name, phones);
        return;
    }
    // These are warnings for this card only; they reach the result only if the card is stored.
    QVector<ImportProblem> cut;
    try {
        cards_.append();
        for (auto it = in.values.cbegin(); it != in.values.cend(); ++it) {
            const QString& v = it.value();
            // Empty values are skipped, so the field keeps whatever the append gave it.
            if (v.isEmpty())
                continue;
            const int field = fieldOf(it.key());
            // Keys naming no field of the table are dropped without a report.
            if (field < 0)
                continue;
            // the Kod of the file is kept while no card has it (our own CSV read into an
            // empty folder gives the same cards); a taken Kod gives the card a new one, but
            // for the producer's, which the record rule refuses
            if (field == kodField_) {
                // A Kod that is not a number skips this check and goes to setValue as it is.
                bool number = false;
                const int kod = v.trimmed().toInt(&number);
                if (number && kod != TDMKuvPro::producerKod && kodTaken(kod)) {
                    cut.push_back({in.line, QString::fromUtf8("%1 kodu başka bir kartta; kart "
                                                              "yeni bir kodla eklendi.")
                                                .arg(kod)});
                    continue;
                }
            }
            const data::FieldDef& f = cards_.table().fields[field];
            // Only a Text field with a positive size is checked, and the value is still passed
            // whole to setValue. The warning names the field, its limit and the length, for
            // example 40 and 55.
            if (f.type == data::FieldType::Text && f.size > 0 && v.size() > f.size)
                cut.push_back({in.line, QString::fromUtf8("%1 alanı %2 karakter alır; %3 "
                                                          "karakterlik değer kısaltıldı.")
                                            .arg(f.name)
                                            .arg(f.size)
                                            .arg(v.size())});
            try {
                cards_.setValue(field, v);
            } catch (const data::Error& e) {
                // The field name is put in front of the message while the code is kept, so the
                // handlers below can still tell store failures by code.
                throw data::Error(e.code(), QStringLiteral("%1: %2").arg(f.name, e.message()));
            }
        }
        // post stores the card in a transaction of its own, or nothing
        cards_.post();
        stored(in, name, phones, cut);
    } catch (const data::Abort&) {
        if (!cards_.isEditing()) {  // refused after it was stored: it stays, and is said so
            cut.push_back({in.line, QString::fromUtf8("kayıt kuralı saklanan kartı kabul etmedi.")});
            stored(in, name, phones, cut);
            return;
        }
        // Still editing means the post did not store the card. The pending row is cancelled so the
        // cursor is free for the next append.
        cards_.cancel();
        r_.refused.push_back({in.line, QString::fromUtf8("kayıt kuralı kabul etmedi.")});
    } catch (const data::Error& e) {
        // Store and Damaged errors end the whole import: fatal is set, and every later add returns
        // at once.
        if (e.code() == data::Error::Code::Store || e.code() == data::Error::Code::Damaged) {
            if (cards_.isEditing())
                cards_.cancel();
            r_.fatal = e.message();
            return;
        }
        // Other errors that come after the card was stored keep the card, with the message as a
        // warning of its line.
        if (!cards_.isEditing()) {
            cut.push_back({in.line, e.message()});
            stored(in, name, phones, cut);
            return;
        }
        cards_.cancel();
        r_.refused.push_back({in.line, e.message()});
    }
}

// Kod is read back from the cursor after the post, so it is the Kod the card was stored with,
// whether kept or new. firstKod is taken only while it is not yet set.
void CardImporter::stored(const IncomingCard& in, const QString& name, const QStringList& phones,
                          const QVector<ImportProblem>& warnings) {
    ++r_.added;
    const int kod = cards_.value(kodField_).toInt();
    if (!r_.firstKod)
        r_.firstKod = kod;
    seen_.add(kod, name, phones);
    r_.warnings += warnings;
}

// Each name's index is cached, including a negative one for unknown names, so each key is looked
// up in the table only once.
int CardImporter::fieldOf(const QString& name) {
    auto it = fields_.constFind(name);
    if (it == fields_.cend())
        it = fields_.insert(name, cards_.table().fieldIndex(name));
    return it.value();
}

ImportResult CardImporter::finish() {
    if (r_.fatal.isEmpty() && all_) {
        try {
            all_->commit();
        } catch (const data::Error& e) {
            r_.fatal = e.message();
        }
    }
    all_.reset();
    if (!r_.fatal.isEmpty())
        return fatalResult(r_.fatal);
    std::stable_sort(r_.refused.begin(), r_.refused.end(), byLine);
    return std::move(r_);
}

ImportResult importValues(data::Cursor& cards, const QVector<IncomingCard>& incoming,
                          const ImportOptions& options) {
    CardImporter to(cards, options);
    // Cards are added in the vector's order; each carries its own line for the reports.
    for (const IncomingCard& in : incoming) to.add(in);
    return to.finish();
}

ImportResult importCards(data::Cursor& cards, const QString& csvText, const ImportOptions& options) {
    return importCsv(cards, options, [&](CsvStream& s) {
        // The whole text is fed as one piece.
        s.feed(csvText);
        return true;
    });
}

namespace {

// The vCards of bytes given piece by piece through feed.
ImportResult importVCardStream(data::Cursor& cards, const ImportOptions& options,
                               const std::function<bool(interchange::VCardReader&,
                                                        const std::function<void()>&)>& feed) {
    CardImporter to(cards, options);
    interchange::VCardReader reader;
    // This counts both cards and problems. Zero means the input held no vCard at all, and that is
    // fatal even when reading succeeded.
    int seen = 0;
    // Each piece's cards are added before its problems are refused.
    auto drain = [&] {
        for (const interchange::VCard& v : reader.takeCards()) {
            ++seen;
            to.add({v.line, interchange::cardFromVCard(v)});
        }
        for (const interchange::VCardProblem& p : reader.takeProblems()) {
            ++seen;
            to.refuse(p.line, p.reason);
        }
    };
    QString failure;
    // feed returns false on a read failure; the caller then sets its own fatal message.
    if (!feed(reader, drain))
        return fatalResult(QString());
    // finish releases whatever card is still pending, and the final drain adds it.
    reader.finish();
    drain();
    if (!seen)
        return fatalResult(QString::fromUtf8("Dosyada vCard (BEGIN:VCARD … END:VCARD) yok."));
    return to.finish();
}

}  // namespace

ImportResult importVCards(data::Cursor& cards, const QByteArray& bytes, const ImportOptions& options) {
    return importVCardStream(cards, options, [&](interchange::VCardReader& r, const std::function<void()>& drain) {
        // The whole byte array is fed at once, then drained.
        r.feed(bytes);
        drain();
        return true;
    });
}

// The reader is chosen from the suffix and the first 64 bytes; peek does not advance the file. CSV
// reads the file twice: once to settle the encoding, then again from the start to decode.
ImportResult importFile(data::Cursor& cards, const QString& path, const ImportOptions& options) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fatalResult(QString::fromUtf8("%1 okunamadı: %2").arg(path, file.errorString()));
    if (isVCardFile(path, file.peek(64))) {
        QString failure;
        ImportResult r = importVCardStream(
            cards, options, [&](interchange::VCardReader& reader, const std::function<void()>& drain) {
                while (!file.atEnd()) {
                    const QByteArray piece = file.read(kChunk);
                    // An empty read with an error stops the import, and the message is put over
                    // the result's fatal.
                    if (piece.isEmpty() && file.error() != QFileDevice::NoError) {
                        failure = QString::fromUtf8("%1 okunamadı: %2").arg(path, file.errorString());
                        return false;
                    }
                    reader.feed(piece);
                    drain();
                }
                return true;
            });
        if (!failure.isEmpty())
            r.fatal = failure;
        return r;
    }
    // the encoding is decided by the whole file before any card is read
    QString encoding;
    try {
        EncodingSniffer sniff;
        while (!file.atEnd()) sniff.feed(file.read(kChunk));
        encoding = sniff.finish();
    } catch (const data::Error& e) {
        return fatalResult(QString::fromUtf8("%1: %2").arg(path, e.message()));
    }
    // The sniffing pass left the file at its end.
    if (!file.seek(0))
        return fatalResult(QString::fromUtf8("%1 okunamadı: %2").arg(path, file.errorString()));
    QString failure;
    ImportResult r = importCsv(cards, options, [&](CsvStream& s) {
        // One decoder spans all pieces, so characters split across reads are decoded whole.
        TextDecoder dec(encoding);
        while (!file.atEnd()) {
            s.feed(dec.decode(file.read(kChunk)));
            // Decoding stops at the first piece with an error. The message names the sniffed
            // encoding twice.
            if (dec.hasError()) {
                failure = QString::fromUtf8("%1: dosya %2 olarak başlıyor ama geçerli %2 değil.")
                              .arg(path, encoding);
                return false;
            }
        }
        return true;
    });
    if (!failure.isEmpty())
        r.fatal = failure;
    return r;
}

}  // namespace batch
