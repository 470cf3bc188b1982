#pragma once

#include "data/dataset.h"
#include "labels/items.h"
#include "labels/sheet.h"
#include "report/listdataset.h"
#include "report/report.h"

#include <QPointer>
#include <memory>

namespace labels {

/// A data set that shows `blanks` empty records before the records of another data set: the
/// labels of a sheet that are already used.
class LeadingBlanks : public data::DataSet {
    Q_OBJECT
public:
    explicit LeadingBlanks(QObject* parent = nullptr) : data::DataSet(parent) {}
    void setSource(data::DataSet* source, int blanks);
    data::DataSet* source() const { return source_; }
    int blanks() const { return blanks_; }
    /// The current record is one of the blanks.
    bool onBlank() const { return pos_ >= 0 && pos_ < blanks_; }

    void open() override;
    void close() override;
    int recordCount() override;
    int recNo() override { return pos_ + 1; }
    void setRecNo(int n) override;
    int fieldCount() const override;
    QString fieldName(int i) const override;
    int fieldIndex(const QString& name) const override;
    QVariant value(int field) const override;
    QVector<QVariant> recordAt(int recNo) override;
    using DataSet::locate;
    using DataSet::value;
    bool locate(const QStringList&, const QVariantList&, data::LocateOptions = {}) override {
        return false;
    }
    void refresh() override {}

private:
    QPointer<data::DataSet> source_;
    int blanks_ = 0;
    int pos_ = -1;
};

/// Report title of every label printout.
QString labelReportTitle();  // "Adres Etiket Basımı"

/// The label report: one band per card of a data set, laid over the sheet column by column;
/// each band holds the label frame and, for each slot, a heading and a data text in "Arial" at
/// the sheet's font size, placed by the item layout. The labels before the start label stay
/// blank; every label moves by the printer offset.
class LabelReport {
public:
    LabelReport();
    ~LabelReport();

    /// Sets the report up over the cards (not owned) for a sheet and its items.
    void setUp(const SheetSettings& sheet, const QVector<LabelItem>& items, data::DataSet* cards,
               const PrintOptions& options = {});

    report::Report& report() { return report_; }
    const SheetGeometry& geometry() const { return geometry_; }
    const LabelLayout& layout() const { return layout_; }
    /// The printed-label surface of a sheet.
    static Surface printedSurface(const SheetGeometry& g);

    /// Names of the band's controls.
    static QString frameName() { return QStringLiteral("Cerceve"); }
    static QString headingName(int slot);
    static QString dataName(int slot);

private:
    report::Report report_;
    SheetGeometry geometry_;
    LabelLayout layout_;
    LeadingBlanks blanks_;
};

/// The "Ayar Sayfası": one sheet of label frames only, at the places the labels print with
/// the offset, to hold against a sheet of labels.
class CalibrationReport {
public:
    CalibrationReport();
    ~CalibrationReport();
    void setUp(const SheetSettings& sheet, const QPointF& offsetMm);
    report::Report& report() { return report_; }

private:
    report::Report report_;
    std::unique_ptr<report::ListDataSet> frames_;
};

}  // namespace labels
