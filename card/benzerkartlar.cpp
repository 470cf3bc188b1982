/*
 * A dialog that lists pairs of cards found similar, shows the fields of both cards and merges the
 * second card into the first. reload fills the list; choosing a row sets first_ and second_
 * through showPair, and buildChoices reads both records through the dialog's own cursor and builds
 * one combo box per merge row. rows_ and choices_ are filled together, so index i of one matches
 * index i of the other. BirlestirClick relies on this when it collects the picks by field name
 * before calling card::mergeCards. A first_ of 0 stands for no pair, and the buttons then stay
 * disabled.
 */
#include "card/benzerkartlar.h"

#include "data/cursor.h"
#include "data/datamodule.h"
#include "data/schema.h"
#include "dialogs/service.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A card with a blank Isim is named by its Firma.
QString cardName(const QString& isim, const QString& firma) {
    return isim.trimmed().isEmpty() ? firma : isim;
}

}  // namespace

TBenzerKartlar::TBenzerKartlar(TDMKuvPro& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName(QStringLiteral("BenzerKartlar"));
    setWindowTitle(QStringLiteral("Benzer Kartlar"));
    // a cursor of its own that sees every card, with the contact table's record rules
    cards_ = new data::Cursor(dm.Tizgen(), QStringLiteral("Mustfirmadata"), this);
    cards_->setFiltered(false);
    // Merging writes and deletes through this cursor, so it passes through the same record rules;
    // a rule may stop it with data::Abort, which BirlestirClick catches.
    cards_->on(data::Event::BeforePost, [&dm](data::DataSet& s) { dm.MustFirmaTanTblBeforePost(s); });
    cards_->on(data::Event::BeforeDelete,
               [&dm](data::DataSet& s) { dm.MustFirmaTanTblBeforeDelete(s); });

    auto* top = new QVBoxLayout(this);
    auto* listLabel = new QLabel(QString::fromUtf8("Benzer kart &çiftleri"));
    list_ = new QTreeWidget;
    list_->setObjectName(QStringLiteral("CiftlerLV"));
    list_->setAccessibleName(QString::fromUtf8("Benzer kart çiftleri"));
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setHeaderLabels({QStringLiteral("Kod"), QStringLiteral("Kart"), QStringLiteral("Kod"),
                            QStringLiteral("Benzeri")});
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    listLabel->setBuddy(list_);
    count_ = new QLabel;
    count_->setObjectName(QStringLiteral("SayiLbl"));
    top->addWidget(listLabel);
    top->addWidget(list_, 1);
    top->addWidget(count_);

    heading_ = new QLabel;
    heading_->setObjectName(QStringLiteral("BaslikLbl"));
    heading_->setWordWrap(true);
    top->addWidget(heading_);
    area_ = new QScrollArea;
    area_->setObjectName(QStringLiteral("AlanlarSA"));
    area_->setAccessibleName(QString::fromUtf8("Kalacak değerler"));
    area_->setWidgetResizable(true);
    top->addWidget(area_, 2);

    auto* buttons = new QDialogButtonBox;
    merge_ = buttons->addButton(QString::fromUtf8("&Birleştir"), QDialogButtonBox::ActionRole);
    merge_->setObjectName(QStringLiteral("BirlestirBtn"));
    merge_->setAccessibleName(QString::fromUtf8("Birleştir"));
    swap_ = buttons->addButton(QString::fromUtf8("Kalacak Kartı &Değiştir"),
                               QDialogButtonBox::ActionRole);
    swap_->setObjectName(QStringLiteral("DegistirBtn"));
    swap_->setAccessibleName(QString::fromUtf8("Kalacak Kartı Değiştir"));
    QPushButton* close = buttons->addButton(QStringLiteral("&Kapat"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("KapatBtn"));
    close->setAccessibleName(QStringLiteral("Kapat"));
    // With no auto-default button, Enter pressed in the list or in a combo box does not press
    // Birleştir.
    for (QPushButton* b : {merge_, swap_, close}) b->setAutoDefault(false);
    top->addWidget(buttons);
    connect(merge_, &QPushButton::clicked, this, &TBenzerKartlar::BirlestirClick);
    connect(swap_, &QPushButton::clicked, this, &TBenzerKartlar::DegistirClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { showPair(item ? list_->indexOfTopLevelItem(item) : -1); });

    resize(720, 560);
    reload();
}

TBenzerKartlar::~TBenzerKartlar() = default;

void TBenzerKartlar::reload(int row) {
    try {
        // On failure the error is shown and the list comes up empty.
        pairs_ = interchange::findSimilarCards(dm_.Tizgen().connection());
    } catch (const std::exception& ex) {
        pairs_.clear();
        dialogs::showException(ex);
    }
    // Signals are blocked while the list is rebuilt, so currentItemChanged does not call showPair
    // midway; showPair is called once at the end.
    const QSignalBlocker quiet(list_);
    list_->clear();
    QList<QTreeWidgetItem*> items;
    for (const interchange::SimilarCardPair& p : pairs_)
        items << new QTreeWidgetItem(
            {QString::number(p.firstKod), cardName(p.firstIsim, p.firstFirma),
             QString::number(p.secondKod), cardName(p.secondIsim, p.secondFirma)});
    list_->addTopLevelItems(items);
    count_->setText(pairs_.isEmpty() ? QString::fromUtf8("Benzer kart yok.")
                                     : QString::fromUtf8("%1 benzer çift").arg(pairs_.size()));
    // The row is kept where possible and otherwise clamped to the last pair: after merging the
    // last of 4 pairs, row 3 becomes 2. An empty list gives -1, which clears the choices.
    row = std::min(row, int(pairs_.size()) - 1);
    if (row >= 0)
        list_->setCurrentItem(list_->topLevelItem(row));
    showPair(row);
}

void TBenzerKartlar::showPair(int row) {
    if (row >= 0 && row < pairs_.size()) {
        first_ = pairs_[row].firstKod;
        second_ = pairs_[row].secondKod;
    } else {
        first_ = second_ = 0;
    }
    buildChoices();
}

void TBenzerKartlar::DegistirClick() {
    if (!first_)
        return;
    // Swapping rebuilds the rows, so each choice goes back to the pick mergeRows gives for the new
    // order.
    std::swap(first_, second_);
    buildChoices();
}

void TBenzerKartlar::buildChoices() {
    // QScrollArea::setWidget destroys the previous page with its combo boxes, so the old pointers
    // in choices_ are dropped first.
    rows_.clear();
    choices_.clear();
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("AlanlarPage"));
    auto* grid = new QGridLayout(page);
    // The buttons are enabled again only at the end, so an empty pair or a failed read leaves them
    // off.
    merge_->setEnabled(false);
    swap_->setEnabled(false);
    if (!first_) {
        heading_->setText(QString());
        area_->setWidget(page);
        return;
    }
    QVector<QVariant> values[2];
    QString names[2];
    try {
        int i = 0;
        for (int kod : {first_, second_}) {
            // The cursor is opened on first use and each card is found by its Kod; all field
            // values are copied into values[i] before the next locate.
            if (!cards_->isOpen())
                cards_->open();
            if (!cards_->locate(QStringLiteral("Kod"), kod))
                throw data::Error(data::Error::Code::State,
                                  QString::fromUtf8("%1 kodlu kart bulunamadı.").arg(kod));
            values[i].resize(cards_->fieldCount());
            for (int f = 0; f < cards_->fieldCount(); ++f) values[i][f] = cards_->value(f);
            names[i] = cardName(cards_->text(QStringLiteral("Isim")), cards_->text(QStringLiteral("Firma")));
            ++i;
        }
    } catch (const std::exception& ex) {
        dialogs::showException(ex);
        area_->setWidget(page);
        return;
    }
    rows_ = card::mergeRows(values[0], values[1]);
    heading_->setText(QString::fromUtf8("%1 (Kod %2) kalır, kodu ve UID'si ile; %3 (Kod %4) ona "
                                        "katılıp silinir. Seçilmeyen değerler kartın diğer "
                                        "bilgilerine eklenir.")
                          .arg(names[0]).arg(first_).arg(names[1]).arg(second_));
    const QString firstCol = QString::fromUtf8("Kalacak kart (Kod %1)").arg(first_);
    const QString secondCol = QString::fromUtf8("Katılacak kart (Kod %1)").arg(second_);
    int r = 0;
    for (const QString& h : {QStringLiteral("Alan"), firstCol, secondCol, QString::fromUtf8("Kalacak değer")}) {
        auto* l = new QLabel(QStringLiteral("<b>%1</b>").arg(h.toHtmlEscaped()));
        grid->addWidget(l, 0, r++);
    }
    // Row 0 holds the headings, so field rows start at 1.
    r = 1;
    for (const card::MergeRow& row : rows_) {
        auto* caption = new QLabel(row.field.caption);
        auto* a = new QLabel(row.first);
        auto* b = new QLabel(row.second);
        for (QLabel* v : {a, b}) {
            v->setWordWrap(true);
            // Card values are shown as plain text, so any markup in them is displayed as typed.
            v->setTextFormat(Qt::PlainText);
            v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        }
        a->setAccessibleName(QStringLiteral("%1, %2").arg(row.field.caption, firstCol));
        b->setAccessibleName(QStringLiteral("%1, %2").arg(row.field.caption, secondCol));
        auto* choice = new QComboBox;
        choice->setObjectName(QStringLiteral("Secim_") + row.field.name);
        choice->setAccessibleName(QString::fromUtf8("%1: kalacak değer").arg(row.field.caption));
        // Each item carries its card::MergePick as int data, which BirlestirClick reads back; the
        // third item is offered only for fields whose lines flag is set.
        choice->addItem(QString::fromUtf8("Kalacak kartınki"), int(card::MergePick::First));
        choice->addItem(QString::fromUtf8("Katılacak kartınki"), int(card::MergePick::Second));
        if (row.field.lines)
            choice->addItem(QString::fromUtf8("İkisi de"), int(card::MergePick::Both));
        choice->setCurrentIndex(choice->findData(int(row.pick)));
        caption->setBuddy(choice);
        grid->addWidget(caption, r, 0, Qt::AlignTop);
        grid->addWidget(a, r, 1, Qt::AlignTop);
        grid->addWidget(b, r, 2, Qt::AlignTop);
        grid->addWidget(choice, r, 3, Qt::AlignTop);
        choices_ << choice;
        ++r;
    }
    if (rows_.isEmpty())
        grid->addWidget(new QLabel(QString::fromUtf8("İki kartın bütün alanları aynı.")), r++, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    // The stretch row below the last field keeps the rows packed at the top.
    grid->setRowStretch(r, 1);
    area_->setWidget(page);
    // Tab goes from the list through the choices to the buttons
    QWidget* prev = list_;
    for (QComboBox* c : choices_) {
        setTabOrder(prev, c);
        prev = c;
    }
    setTabOrder(prev, merge_);
    merge_->setEnabled(true);
    swap_->setEnabled(true);
}

void TBenzerKartlar::BirlestirClick() {
    if (!first_)
        return;
    const dialogs::Button b = dialogs::service().message(
        {windowTitle(),
         QString::fromUtf8("%1 kodlu kart %2 kodlu karta katılıp silinecek. Emin misiniz?")
             .arg(second_)
             .arg(first_),
         dialogs::Icon::Question, dialogs::Yes | dialogs::No, dialogs::No});
    // The question defaults to No, so Enter alone does not merge.
    if (b != dialogs::Yes)
        return;
    QHash<QString, card::MergePick> picks;
    // choices_[i] belongs to rows_[i], so each pick is keyed by that row's field name.
    for (int i = 0; i < rows_.size(); ++i)
        picks.insert(rows_[i].field.name, card::MergePick(choices_[i]->currentData().toInt()));
    // The row is taken before the merge because reload rebuilds the list; with no current row it
    // is -1, and the list reopens on row 0.
    const int row = list_->currentIndex().row();
    try {
        card::mergeCards(*cards_, first_, second_, picks);
        // keptKod_ is set only when mergeCards returns.
        keptKod_ = first_;
    } catch (const data::Abort&) {
        // the record rule said why
    } catch (const std::exception& ex) {
        dialogs::showException(ex);
    }
    // The pairs are read again whether or not the merge went through.
    reload(std::max(row, 0));
}
