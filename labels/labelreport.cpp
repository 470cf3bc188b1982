/*
 * Builds the label printout and the calibration printout on the report engine. LeadingBlanks wraps
 * the card data set and puts empty records in front of it, so printing can start at a chosen label
 * of a partly used sheet. LabelReport::setUp computes the sheet geometry and the item layout,
 * builds one detail band holding the frame, the headings and the data texts, and points the report
 * at the wrapper. CalibrationReport prints only label frames, one per label of the sheet, from a
 * list data set of label numbers.
 */
#include "labels/labelreport.h"

#include <algorithm>
#include <cmath>

namespace labels {

// A negative blank count becomes 0. The position is cleared, and an open wrapper moves back to its
// first record so that onBlank follows the new count at once.
void LeadingBlanks::setSource(data::DataSet* source, int blanks) {
    source_ = source;
    blanks_ = std::max(0, blanks);
    pos_ = -1;
    if (isOpen())
        setRecNo(1);
}

// The source is opened first, so that recordCount already includes its records when record 1 is
// selected.
void LeadingBlanks::open() {
    if (source_ && !source_->isOpen())
        source_->open();
    setState(data::State::Browse);
    setRecNo(1);
}

void LeadingBlanks::close() {
    setState(data::State::Inactive);
    pos_ = -1;
    setEnds(true, true);
}

// A closed or missing source counts as no records, which leaves only the blanks.
int LeadingBlanks::recordCount() {
    return blanks_ + (source_ && source_->isOpen() ? source_->recordCount() : 0);
}

// Clamps n to the first and last record; a position past the blanks moves the source to the
// matching record. Example: with 3 blanks, n = 5 gives pos_ 4 and source record 2. With no records
// at all, both ends are set and there is no current record.
void LeadingBlanks::setRecNo(int n) {
    const int count = recordCount();
    if (count == 0) {
        pos_ = -1;
        setEnds(true, true);
        emit recordChanged();
        return;
    }
    pos_ = std::clamp(n, 1, count) - 1;
    if (pos_ >= blanks_)
        source_->setRecNo(pos_ - blanks_ + 1);
    setEnds(false, false);
    emit recordChanged();
}

int LeadingBlanks::fieldCount() const {
    return source_ ? source_->fieldCount() : 0;
}

QString LeadingBlanks::fieldName(int i) const {
    return source_ ? source_->fieldName(i) : QString();
}

int LeadingBlanks::fieldIndex(const QString& name) const {
    return source_ ? source_->fieldIndex(name) : -1;
}

// Blank records and a missing source give a null value for every field, which prints as empty
// text.
QVariant LeadingBlanks::value(int field) const {
    if (pos_ < blanks_ || !source_)
        return {};
    return source_->value(field);
}

// A blank record is a row of fieldCount null values, so readers of whole rows get the same width
// as for real records.
QVector<QVariant> LeadingBlanks::recordAt(int n) {
    if (n < 1 || n > recordCount())
        return {};
    if (n <= blanks_)
        return QVector<QVariant>(fieldCount());
    return source_->recordAt(n - blanks_);
}

QString labelReportTitle() {
    return QStringLiteral("Adres Etiket Basımı");
}

QString LabelReport::headingName(int slot) {
    return QStringLiteral("Baslik%1").arg(slot);
}

QString LabelReport::dataName(int slot) {
    return QStringLiteral("Veri%1").arg(slot);
}

// The printed label starts at the band's origin with no margin. The heading line height is the
// Arial line height at the sheet's font size, rounded up to whole pixels.
Surface LabelReport::printedSurface(const SheetGeometry& g) {
    Surface s;
    s.origin = QPoint(0, 0);
    s.frame = QRect(QPoint(0, 0), g.frame);
    s.headingWidth = 30;
    s.lineHeight = int(std::ceil(report::lineHeightPx(QStringLiteral("Arial"), g.fontSize)));
    return s;
}

LabelReport::LabelReport() {
    report_.title = labelReportTitle();
}

LabelReport::~LabelReport() = default;

void LabelReport::setUp(const SheetSettings& sheet, const QVector<LabelItem>& items,
                        data::DataSet* cards, const PrintOptions& options) {
    geometry_ = sheetGeometry(sheet);
    // The layout is computed before the band is built, because each control's place and enabled
    // state come from it.
    layout_ = layoutItems(items, printedSurface(geometry_), geometry_.fontSize);
    report_.title = labelReportTitle();
    report_.page = pageSetup(geometry_, options.offsetMm);
    report_.pageHeader = report::Band();
    report_.pageHeader.enabled = false;

    report::Band band;
    band.height = geometry_.bandHeightPx;
    report::Control frame =
        report::Control::rect(frameName(), QRect(QPoint(0, 0), geometry_.frame));
    frame.pen = Qt::black;
    frame.enabled = layout_.frameVisible;
    band.controls << frame;
    // Headings and the salutation are fixed captions, not field values, so they are cleared by
    // hand on a blank record; field texts are already empty there, because LeadingBlanks returns
    // null values.
    auto blankOut = [this](data::DataSet*, QString& text) {
        if (blanks_.onBlank())
            text.clear();
    };
    for (int n = 1; n <= kSlots; ++n) {
        const Slot* sl = slot(n);
        auto style = [&](report::Control& c) {
            c.fontFamily = QStringLiteral("Arial");
            c.fontSize = geometry_.fontSize;
            c.alignment = Qt::AlignLeft;
            c.wordWrap = true;
            c.autoStretch = false;
            c.background = QColor();
        };
        report::Control h =
            report::Control::label(headingName(n), layout_.heading[n].geometry, sl->heading);
        style(h);
        // Slot 1 never prints a heading; its data text is the salutation label rather than a card
        // field.
        h.enabled = n != 1 && layout_.heading[n].visible;
        h.onPrint = blankOut;
        band.controls << h;
        report::Control d =
            n == 1
                ? report::Control::label(dataName(n), layout_.data[n].geometry, layout_.salutation)
                : report::Control::field(dataName(n), layout_.data[n].geometry, sl->field);
        style(d);
        // the column of the slot in a spreadsheet or CSV export: one row per label
        d.column = n == 1 ? QStringLiteral("Hitap") : sl->heading;
        d.enabled = layout_.data[n].visible;
        if (n == 1)
            d.onPrint = blankOut;
        band.controls << d;
    }
    const bool frameOn = layout_.frameVisible;
    // The frame is looked up by name each time a band prints, so the lambda finds the copy held in
    // report_.detail after the assignment below, not the local band.
    band.beforePrint = [this, frameOn](data::DataSet*) {
        // the used labels before the start label get no frame either
        if (report::Control* f = report_.detail.control(frameName()))
            f->enabled = frameOn && !blanks_.onBlank();
        return true;
    };
    report_.detail = band;
    // The start label is clamped to the sheet; a start label of 5 puts 4 blank records ahead of
    // the first card.
    const int start = std::clamp(options.startLabel, 1, geometry_.labelsPerSheet());
    blanks_.setSource(cards, start - 1);
    // Without cards, the report has no data set at all rather than an empty wrapper.
    report_.dataSet = cards ? &blanks_ : nullptr;
}

CalibrationReport::CalibrationReport()
    : frames_(std::make_unique<report::ListDataSet>(QStringList{QStringLiteral("No")})) {
    report_.title = QStringLiteral("Ayar Sayfası");
}

CalibrationReport::~CalibrationReport() = default;

void CalibrationReport::setUp(const SheetSettings& sheet, const QPointF& offsetMm) {
    const SheetGeometry g = sheetGeometry(sheet);
    report_.title = QStringLiteral("Ayar Sayfası");
    report_.page = pageSetup(g, offsetMm);
    report_.pageHeader = report::Band();
    report_.pageHeader.enabled = false;
    report::Band band;
    band.height = g.bandHeightPx;
    report::Control frame =
        report::Control::rect(LabelReport::frameName(), QRect(QPoint(0, 0), g.frame));
    frame.pen = Qt::black;
    band.controls << frame;
    report_.detail = band;
    // Closing and clearing first keeps repeated setUp calls from piling up records. Each record
    // holds only its label number, which gives one frame band per label.
    frames_->close();
    frames_->clear();
    for (int i = 1; i <= g.labelsPerSheet(); ++i) frames_->addRecord({i});
    report_.dataSet = frames_.get();
}

}  // namespace labels
