#include "interchange/import.h"

#include "data/trash.h"

#include "data/cursor.h"
#include "data/database.h"
#include "data/datamodule.h"
#include "data/errors.h"
#include "data/reservedrows.h"
#include "data/storefile.h"
#include "interchange/csv.h"
#include "interchange/vcard.h"

#include <sqlite3.h>

#include <QFile>
#include <QRegularExpression>
#include <QFileInfo>

#include <algorithm>
#include <iterator>
#include <unistd.h>
#include <optional>
#include <thread>

namespace interchange {

namespace {

bool byLine(const ImportProblem& a, const ImportProblem& b) {
    return a.line < b.line;
}

// The records of a CSV file as cards: the first record is the header.
class CsvCards {
public:
    CsvCards(CardImporter& to, const QStringList& ownFields) : to_(to), own_(ownFields) {}

    void record(CsvRecord&& rec) {
        if (!fatal_.isEmpty())
            return;
        if (!map_) {
            if (rec.fields.size() > kMaxHeaderColumns) {
                fatal_ = QString::fromUtf8("%1. satır: başlıkta %2 sütun var; en çok %3 sütun "
                                           "okunur.")
                             .arg(rec.line)
                             .arg(rec.fields.size())
                             .arg(kMaxHeaderColumns);
                return;
            }
            header_ = rec;
            map_.emplace(rec.fields, own_);
            checkHeader();
            return;
        }
        if (rec.fields.size() > header_.fields.size()) {
            to_.refuse(rec.line, QString::fromUtf8("başlıkta %1 alan var, bu satırda %2.")
                                     .arg(header_.fields.size())
                                     .arg(rec.fields.size()));
            return;
        }
        if (own_columns_.isEmpty()) {
            CardData d = map_->cardData(rec.fields);
            to_.add({rec.line, std::move(d.values), std::move(d.others), {}, {}});
            return;
        }
        // our own CSV: each column is a field of the card already
        row_.clear();
        extra_ = CardExtra();
        for (int i = 0; i < rec.fields.size(); ++i) {
            const int field = own_columns_[i];
            const QString& v = rec.fields[i];
            if (field < 0 && extra_columns_[i] > 0 && !isBlank(v)) {
                extraValue(extra_columns_[i], v);
                continue;
            }
            if (field < 0 || isBlank(v))
                continue;
            // a field named twice in the header: the later value wins
            int& at = placeInRow_[field];
            if (at >= 0 && at < row_.size() && row_[at].field == field) {
                row_[at].text = v;
            } else {
                at = int(row_.size());
                row_.push_back({field, v});
            }
        }
        // an other value without its kind is one of the user's own
        for (data::OtherValue& o : extra_.others)
            if (o.kind.isEmpty())
                o.kind = QString::fromLatin1(data::kinds::custom);
        extra_.others.removeIf([](const data::OtherValue& o) { return o.value.isEmpty() && o.label.isEmpty(); });
        to_.add(rec.line, row_, extra_);
    }

    /// The reason nothing may be added, if any.
    QString fatal() const {
        if (!fatal_.isEmpty() || map_)
            return fatal_;
        return QString::fromUtf8("Dosyada başlık satırı yok.");
    }
    QStringList ignored() const { return map_ ? map_->ignored() : QStringList(); }

private:
    void extraValue(int what, const QString& v) {
        if (what == 1) {
            extra_.uid = v.trimmed();
        } else if (what == 2) {
            extra_.rev = data::normalRev(v);
        } else {
            const int n = what / 10;
            if (extra_.others.size() < n)
                extra_.others.resize(n);
            data::OtherValue& o = extra_.others[n - 1];
            (what % 10 == 0 ? o.kind : what % 10 == 1 ? o.label : o.value) = v;
        }
    }

    static bool isBlank(const QString& v) {
        for (QChar c : v)
            if (!c.isSpace())
                return false;
        return true;
    }

    void checkHeader() {
        if (map_->ownFormat()) {
            own_columns_ = map_->ownColumns();
            extra_columns_ = map_->extraColumns();
            placeInRow_.fill(-1, own_.size());
        }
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
        // a column that maps to nothing, beside our own field names too ("Sıra"), is passed
        // over and listed: the cards come in without it
    }

    CardImporter& to_;
    QStringList own_;
    CsvRecord header_;
    std::optional<CsvHeaderMap> map_;
    QVector<int> own_columns_;  ///< field place by column, for our own CSV
    QVector<int> extra_columns_;
    FieldTexts row_;
    CardExtra extra_;
    QVector<int> placeInRow_;  ///< by field: where in row_ its value stands (checked, not cleared)
    QString fatal_;
};

QStringList ownFields(const data::Cursor& cards) {
    QStringList own;
    for (const data::FieldDef& f : cards.table().fields) own << f.name;
    return own;
}

ImportResult fatalResult(const QString& message) {
    ImportResult r;
    r.fatal = message;
    return r;
}

using RecordSink = std::function<void(CsvRecord&&)>;

// The user stopped the import through the progress callback.
struct Cancelled {};

// Tells the progress callback how far the reading is; throws Cancelled when it says stop.
class Progress {
public:
    Progress(const ImportOptions& options, qint64 total) : call_(options.progress), total_(total) {}
    void card() { ++cards_; }
    void at(qint64 position) {
        if (call_ && !call_(position, total_, cards_))
            throw Cancelled();
    }

private:
    std::function<bool(qint64, qint64, int)> call_;
    qint64 total_;
    int cards_ = 0;
};

ImportResult cancelledResult() {
    ImportResult r;
    r.cancelled = true;
    return r;
}

// The CSV cards of the records produce gives the sink one by one. produce gives the failure
// that adds nothing, if any.
ImportResult importCsv(data::Cursor& cards, const ImportOptions& options,
                       const std::function<QString(const RecordSink&)>& produce) {
    CardImporter to(cards, options);
    CsvCards csv(to, ownFields(cards));
    QString failure;
    try {
        failure = produce([&](CsvRecord&& r) { csv.record(std::move(r)); });
    } catch (const data::Error& e) {
        failure = e.message();
    } catch (const Cancelled&) {
        return cancelledResult();  // the importer rolls back what it added
    }
    // the importer rolls back what it added
    if (!failure.isEmpty())
        return fatalResult(failure);
    if (!csv.fatal().isEmpty())
        return fatalResult(csv.fatal());
    ImportResult r = to.finish();
    if (r.fatal.isEmpty())
        r.ignoredColumns = csv.ignored();
    return r;
}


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

int bulkCacheKib(qint64 fileBytes, qint64 incomingBytes) {
    const qint64 least = qint64(16) << 20;
    qint64 most = qint64(512) << 20;
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && pageSize > 0)
        most = std::max(least, std::min(most, qint64(pages) * pageSize / 4));
    // the indexes are about half of a data file; the table itself is written in order
    const qint64 want = (std::max<qint64>(fileBytes, 0) + 2 * std::max<qint64>(incomingBytes, 0)) / 2;
    return int(std::clamp(want, least, most) >> 10);
}

void KodSet::insert(int kod) {
    if (kod < 0 || kod >= kDenseLimit) {
        rest_.insert(kod);
        return;
    }
    const size_t word = size_t(kod) / 64;
    if (word >= bits_.size())
        bits_.resize(std::max(word + 1, bits_.size() * 3 / 2), 0);
    bits_[word] |= quint64(1) << (kod % 64);
}

bool KodSet::contains(int kod) const {
    if (kod < 0 || kod >= kDenseLimit)
        return rest_.contains(kod);
    const size_t word = size_t(kod) / 64;
    return word < bits_.size() && (bits_[word] >> (kod % 64) & 1);
}

CardImporter::CardImporter(data::Cursor& cards, const ImportOptions& options)
    : cards_(cards), options_(options) {
    const data::TableDef& t = cards.table();
    kodField_ = t.fieldIndex(QStringLiteral("Kod"));
    const char* match[6] = {"Isim", "Firma", "Telefon", "EvTelefon", "Fax", "EMail"};
    for (int i = 0; i < 6; ++i) matchFields_[i] = t.fieldIndex(QLatin1String(match[i]));
    try {
        // the cards there are read inside the transaction, so no other program adds one
        // between the reading and the adding
        if (!options_.dryRun) {
            // a large import writes the table and its ten indexes all over: with room for
            // them the cache need not write pages out and read them back before the commit
            data::Connection& c = cards.database().connection();
            cacheWas_ = c.setCacheKib(bulkCacheKib(c.fileBytes(), options.incomingBytes));
            all_ = std::make_unique<data::Transaction>(cards.database().connection());
        }
        readExisting();
        counter_ = counterAtStart_ = cards.database().counter(t.name);
    } catch (const data::Error& e) {
        r_.fatal = e.message();
    }
    // the cards are not shown while they come in: none is read back after its post, and the
    // one transaction keeps the import whole
    cards_.setBulkAppend(true);
}

CardImporter::~CardImporter() {
    cards_.setBulkAppend(false);
    all_.reset();
    if (cacheWas_) {
        try {
            cards_.database().connection().setCacheKib(cacheWas_);
        } catch (const data::Error&) {
            // the cache keeps the import's size until the connection is closed
        }
    }
}

void CardImporter::readExisting() {
    data::Statement st = cards_.database().connection().prepare(
        QStringLiteral(
            "SELECT Kod, %1, Isim, Firma, Telefon, EvTelefon, Fax, EMail FROM Mustfirmadata")
            .arg(data::notReservedSql()));
    while (st.step()) {
        const int kod = int(st.int64(0));
        kods_.insert(kod);
        if (!st.int64(1))
            continue;  // the reserved rows are nobody's card
        seen_.add(kod, DuplicateIndex::keyOfCard(st.text(2), st.text(3),
                                                 {st.text(4), st.text(5), st.text(6)}, {st.text(7)}));
    }
    // a deleted card keeps its Kod while it is in the trash: it comes back under it
    for (const data::TrashedCard& t : data::trashedCards(cards_.database().connection())) {
        kods_.insert(int(t.kod));
        trashed_.insert(int(t.kod));
    }
}

void CardImporter::refuse(int line, const QString& reason) {
    if (r_.fatal.isEmpty())
        r_.refused.push_back({line, reason});
}

QString CardImporter::overflow(const data::FieldDef& f, const QString& v, int line,
                               QVector<ImportProblem>& warnings) {
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    if (f.name == QLatin1String("Telefon") || f.name == QLatin1String("EvTelefon")) {
        // the numbers that fit stay in the field, each other one is a phone of its own
        QString kept;
        int moved = 0;
        for (const QString& n : v.split(lineBreak, Qt::SkipEmptyParts)) {
            const QString joined = kept.isEmpty() ? n : kept + QStringLiteral("\r\n") + n;
            if (joined.size() <= f.size && !moved) {
                kept = joined;
            } else {
                overflow_.push_back({QString::fromLatin1(data::kinds::tel), QString(), n.trimmed()});
                ++moved;
            }
        }
        if (!kept.isEmpty()) {
            warnings.push_back({line, QString::fromUtf8("%1 alanı %2 karakter alır; sığmayan %3 "
                                                        "numara kartın diğer bilgilerine eklendi.")
                                          .arg(f.name)
                                          .arg(f.size)
                                          .arg(moved)});
            return kept;
        }
    }
    overflow_.push_back({QString::fromLatin1(data::kinds::field), f.name, v});
    warnings.push_back({line, QString::fromUtf8("%1 alanı %2 karakter alır; %3 karakterlik değerin "
                                                "tamamı kartın diğer bilgilerinde saklandı.")
                                  .arg(f.name)
                                  .arg(f.size)
                                  .arg(v.size())});
    return v.left(f.size);
}

void CardImporter::warn(int line, const QString& reason) {
    if (r_.fatal.isEmpty())
        r_.warnings.push_back({line, reason});
}

data::Statement& CardImporter::statement(std::unique_ptr<data::Statement>& st, const char* sql) {
    if (!st)
        st = std::make_unique<data::Statement>(
            cards_.database().connection().prepare(QString::fromLatin1(sql)));
    st->reset();
    return *st;
}

void CardImporter::keepExtra(qint64 kod, int line, const CardExtra& extra,
                             QVector<ImportProblem>& warnings) {
    data::Connection& c = cards_.database().connection();
    if (!extra.uid.isEmpty()) {
        data::Statement& find = statement(findUid_, "SELECT Kod FROM KartKimlik WHERE UID = UID_KODU(?)");
        find.bind(1, extra.uid);
        const qint64 other = find.step() ? find.int64(0) : 0;
        find.reset();
        if (other && other != kod) {
            warnings.push_back({line, QString::fromUtf8("UID %1 %2 kodlu kartta; kart yeni bir "
                                                        "UID ile eklendi.")
                                          .arg(extra.uid)
                                          .arg(other)});
        } else {
            data::Statement& set = statement(setIdentity_,
                                             "UPDATE KartKimlik SET UID = UID_KODU(?2), REV = coalesce(REV_KODU(?3), REV) "
                                             "WHERE Kod = ?1");
            set.bind(1, kod).bind(2, extra.uid).bind(3, extra.rev.isEmpty() ? QVariant() : QVariant(extra.rev));
            set.exec();
        }
    } else if (!extra.rev.isEmpty()) {
        data::setCardIdentity(c, kod, data::cardIdentity(c, kod).uid, extra.rev);
    }
    if (extra.others.isEmpty() && overflow_.isEmpty())
        return;
    data::Statement& ins = statement(insertOther_,
                                     "INSERT INTO KartDiger (Kod, Sira, Tur, Etiket, Deger) "
                                     "VALUES (?, ?, ?, ?, ?)");
    int sira = 0;
    for (const data::OtherValues* list : {&std::as_const(overflow_), &extra.others})
        for (const data::OtherValue& o : *list) {
            ins.reset();
            ins.bind(1, kod).bind(2, ++sira).bind(3, o.kind).bind(4, o.label).bind(5, o.value);
            ins.exec();
        }
}

void CardImporter::add(const IncomingCard& in) {
    byPlace_.clear();
    for (auto it = in.values.cbegin(); it != in.values.cend(); ++it) {
        if (it.value().isEmpty())
            continue;
        const int field = fieldOf(it.key());
        if (field >= 0)
            byPlace_.push_back({field, it.value()});
    }
    extra_.others = in.others;
    extra_.uid = in.uid;
    extra_.rev = in.rev;
    add(in.line, byPlace_, extra_);
}

void CardImporter::add(int line, const FieldTexts& values, const CardExtra& extra) {
    if (!r_.fatal.isEmpty())
        return;
    // the card is matched by its UID, or by its name (Isim, or Firma when Isim is blank),
    // numbers and e-mail
    QString match[6];
    for (const FieldText& v : values)
        for (int i = 0; i < 6; ++i)
            if (v.field == matchFields_[i])
                match[i] = v.text;
    const DuplicateIndex::Key key =
        DuplicateIndex::keyOfCard(match[0], match[1], {match[2], match[3], match[4]}, {match[5]});
    int same = 0;
    if (!extra.uid.isEmpty()) {
        if (options_.dryRun) {
            if (dryUids_.contains(extra.uid))
                same = -1;
            dryUids_.insert(extra.uid);
        }
        if (!same && all_) {
            data::Statement& find = statement(findUid_, "SELECT Kod FROM KartKimlik WHERE UID = UID_KODU(?)");
            find.bind(1, extra.uid);
            same = find.step() ? int(find.int64(0)) : 0;
            find.reset();
        } else if (!same && options_.dryRun) {
            same = int(data::kodOfUid(cards_.database().connection(), extra.uid));
        }
    }
    if (!same)
        same = seen_.find(key);
    if (same) {
        r_.duplicates.push_back({line, same});
        if (options_.skipDuplicates)
            return;
    }
    if (options_.dryRun) {
        ++r_.added;
        seen_.add(-line, key);
        return;
    }
    QVector<ImportProblem> cut;
    overflow_.clear();
    try {
        cards_.append();
        bool kodGiven = false;
        for (const FieldText& in : values) {
            const QString& v = in.text;
            if (v.isEmpty())
                continue;
            const int field = in.field;
            // the Kod of the file is kept while no card has it (our own CSV read into an
            // empty folder gives the same cards); a taken Kod gives the card a new one, but
            // for the producer's, which the record rule refuses
            if (field == kodField_) {
                bool number = false;
                const int kod = v.trimmed().toInt(&number);
                if (number && kod != TDMKuvPro::producerKod && kods_.contains(kod)) {
                    cut.push_back({line, trashed_.contains(kod)
                                             ? QString::fromUtf8("%1 kodu silinen bir kartın "
                                                                 "(Silinen Kartlar); kart yeni "
                                                                 "bir kodla eklendi.")
                                                   .arg(kod)
                                             : QString::fromUtf8("%1 kodu başka bir kartta; kart "
                                                                 "yeni bir kodla eklendi.")
                                                   .arg(kod)});
                    continue;
                }
                kodGiven = true;
            }
            const data::FieldDef& f = cards_.table().fields[field];
            QString fitting;
            if (f.type == data::FieldType::Text && f.size > 0 && v.size() > f.size)
                fitting = overflow(f, v, line, cut);
            try {
                cards_.setValue(field, fitting.isNull() ? v : fitting);
            } catch (const data::Error& e) {
                throw data::Error(e.code(), QStringLiteral("%1: %2").arg(f.name, e.message()));
            }
        }
        if (!kodGiven) {
            // the next free number of the counter, which is moved on once at the end
            qint64 kod = counter_ + 1;
            while (kods_.contains(int(kod))) ++kod;
            cards_.setValue(kodField_, kod);
        }
        cards_.post();
        keepExtra(cards_.value(kodField_).toLongLong(), line, extra, cut);
        stored(key, cut);
    } catch (const data::Abort&) {
        if (!cards_.isEditing()) {  // refused after it was stored: it stays, and is said so
            cut.push_back({line, QString::fromUtf8("kayıt kuralı saklanan kartı kabul etmedi.")});
            stored(key, cut);
            return;
        }
        cards_.cancel();
        r_.refused.push_back({line, QString::fromUtf8("kayıt kuralı kabul etmedi.")});
    } catch (const data::Error& e) {
        if (e.code() == data::Error::Code::Store || e.code() == data::Error::Code::Damaged) {
            if (cards_.isEditing())
                cards_.cancel();
            r_.fatal = e.message();
            return;
        }
        if (!cards_.isEditing()) {
            cut.push_back({line, e.message()});
            stored(key, cut);
            return;
        }
        cards_.cancel();
        r_.refused.push_back({line, e.message()});
    }
}

void CardImporter::stored(const DuplicateIndex::Key& key,
                          const QVector<ImportProblem>& warnings) {
    ++r_.added;
    const int kod = cards_.value(kodField_).toInt();
    if (!r_.firstKod)
        r_.firstKod = kod;
    kods_.insert(kod);
    counter_ = std::max(counter_, qint64(kod));
    seen_.add(kod, key);
    r_.warnings += warnings;
}

int CardImporter::fieldOf(const QString& name) {
    auto it = fields_.constFind(name);
    if (it == fields_.cend())
        it = fields_.insert(name, cards_.table().fieldIndex(name));
    return it.value();
}

ImportResult CardImporter::finish() {
    if (r_.fatal.isEmpty() && all_) {
        if (data::failureWanted("import:writing")) {
            // as a kill in the middle of the write: the pages written, the journal hot
            sqlite3_db_cacheflush(cards_.database().connection().handle());
            data::failNow();
        }
        try {
            // the counter moves past the Kods given, in the same transaction
            if (counter_ > counterAtStart_)
                cards_.database().raiseCounter(cards_.table().name, counter_);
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
    for (const IncomingCard& in : incoming) to.add(in);
    return to.finish();
}

ImportResult importCards(data::Cursor& cards, const QString& csvText, const ImportOptions& given) {
    ImportOptions options = given;
    if (!options.incomingBytes)
        options.incomingBytes = csvText.size();
    return importCsv(cards, options, [&](const RecordSink& sink) {
        CsvStream s(sink);
        s.feed(csvText);
        s.finish();
        return QString();
    });
}

namespace {

// One thing a vCard file gives, in the file's order: a card mapped to the contact table (a
// group among them), or a part that could not be read.
struct VCardItem {
    int line = 0;
    bool problem = false;
    bool cardKept = false;  ///< for a problem: the card came in without the part
    QString reason;
    CardData card;
};

const int kBatchCards = 256;  ///< cards handed over at a time

// Reads vCards from bytes given piece by piece, and gives them mapped, in batches.
class VCardItems {
public:
    explicit VCardItems(const std::function<bool(std::vector<VCardItem>&&)>& out) : out_(out) {}
    /// False once the taker wants no more.
    bool feed(const QByteArray& piece) {
        reader_.feed(piece);
        return drain(false);
    }
    bool finish() {
        reader_.finish();
        return drain(true);
    }

private:
    bool drain(bool all) {
        for (const VCardProblem& p : reader_.takeProblems()) batch_.push_back({p.line, true, p.cardKept, p.reason, {}});
        for (const VCard& v : reader_.takeCards()) batch_.push_back({v.line, false, false, {}, cardDataFromVCard(v)});
        if (batch_.empty() || (!all && batch_.size() < size_t(kBatchCards)))
            return true;
        std::vector<VCardItem> b;
        b.swap(batch_);
        return out_(std::move(b));
    }
    VCardReader reader_;
    std::vector<VCardItem> batch_;
    std::function<bool(std::vector<VCardItem>&&)> out_;
};

// The vCards of a file, read and mapped on a thread of their own (as CsvFileReader reads a
// CSV file), so that the cards after them are ready while the caller stores the ones before.
class VCardFileReader {
public:
    explicit VCardFileReader(const QString& path) : path_(path) { thread_ = std::thread([this] { run(); }); }
    ~VCardFileReader() {
        queue_.stop();
        thread_.join();
    }
    bool next(std::vector<VCardItem>& batch, qint64* position) { return queue_.next(batch, position); }
    QString failure() const { return queue_.failure(); }

private:
    void run() {
        QString failure;
        qint64 position = 0;
        VCardItems items([&](std::vector<VCardItem>&& b) { return queue_.push(std::move(b), position); });
        QFile file(path_);
        if (!file.open(QIODevice::ReadOnly)) {
            failure = QString::fromUtf8("%1 okunamadı: %2").arg(path_, file.errorString());
        } else {
            while (!file.atEnd()) {
                const QByteArray piece = file.read(kReadPieceBytes);
                if (piece.isEmpty() && file.error() != QFileDevice::NoError) {
                    failure = QString::fromUtf8("%1 okunamadı: %2").arg(path_, file.errorString());
                    break;
                }
                position += piece.size();
                if (!items.feed(piece))
                    return;  // stopped
            }
            if (failure.isEmpty() && !items.finish())
                return;
        }
        queue_.close(failure);
    }
    QString path_;
    BatchQueue<VCardItem> queue_;
    std::thread thread_;
};

// The vCards next gives batch by batch (and how far into the input they were read), out of
// total bytes. next gives false at the end; failure then says whether it ended early.
ImportResult importVCardItems(data::Cursor& cards, const ImportOptions& options, qint64 total,
                              const std::function<bool(std::vector<VCardItem>&, qint64*)>& next,
                              const std::function<QString()>& failure) {
    CardImporter to(cards, options);
    Progress progress(options, total);
    int seen = 0;
    std::vector<VCardItem> batch;
    qint64 position = 0;
    try {
        while (next(batch, &position)) {
            for (VCardItem& v : batch) {
                if (v.problem) {
                    if (v.cardKept) {
                        to.warn(v.line, v.reason);
                    } else {
                        ++seen;
                        to.refuse(v.line, v.reason);
                    }
                    continue;
                }
                ++seen;
                progress.card();
                if (v.card.group) {
                    to.group();
                    continue;
                }
                to.add({v.line, std::move(v.card.values), std::move(v.card.others), v.card.uid, v.card.rev});
            }
            progress.at(position);
        }
    } catch (const Cancelled&) {
        return cancelledResult();  // the importer rolls back what it added
    }
    const QString failed = failure();
    if (!failed.isEmpty())
        return fatalResult(failed);
    if (!seen)
        return fatalResult(QString::fromUtf8("Dosyada vCard (BEGIN:VCARD … END:VCARD) yok."));
    return to.finish();
}

}  // namespace

ImportResult importVCards(data::Cursor& cards, const QByteArray& bytes, const ImportOptions& in) {
    ImportOptions options = in;
    if (!options.incomingBytes)
        options.incomingBytes = bytes.size();
    std::vector<VCardItem> all;
    VCardItems items([&](std::vector<VCardItem>&& b) {
        std::move(b.begin(), b.end(), std::back_inserter(all));
        return true;
    });
    items.feed(bytes);
    items.finish();
    bool given = false;
    return importVCardItems(
        cards, options, bytes.size(),
        [&](std::vector<VCardItem>& batch, qint64* position) {
            if (given)
                return false;
            given = true;
            batch.swap(all);
            *position = bytes.size();
            return true;
        },
        [] { return QString(); });
}

ImportResult importFile(data::Cursor& cards, const QString& path, const ImportOptions& given) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fatalResult(QString::fromUtf8("%1 okunamadı: %2").arg(path, file.errorString()));
    ImportOptions options = given;
    if (!options.incomingBytes)
        options.incomingBytes = file.size();
    const qint64 total = file.size();
    if (isVCardFile(path, file.peek(64))) {
        file.close();
        VCardFileReader reader(path);
        return importVCardItems(
            cards, options, total,
            [&](std::vector<VCardItem>& batch, qint64* position) { return reader.next(batch, position); },
            [&] { return reader.failure(); });
    }
    // the encoding is decided by the whole file before any card is read
    QString encoding;
    try {
        EncodingSniffer sniff;
        while (!file.atEnd()) sniff.feed(file.read(kReadPieceBytes));
        encoding = sniff.finish();
    } catch (const data::Error& e) {
        return fatalResult(QString::fromUtf8("%1: %2").arg(path, e.message()));
    }
    file.close();
    // the cards are stored while the file's next records are read on a thread of their own
    return importCsv(cards, options, [&](const RecordSink& sink) {
        CsvFileReader reader(path, encoding);
        Progress progress(options, total);
        std::vector<CsvRecord> batch;
        qint64 position = 0;
        while (reader.next(batch, &position)) {
            for (CsvRecord& r : batch) {
                sink(std::move(r));
                progress.card();
            }
            progress.at(position);
        }
        return reader.failure();
    });
}

}  // namespace interchange
