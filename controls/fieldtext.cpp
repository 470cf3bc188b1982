/*
 * Converts between a field's stored value and the text a control shows. fieldText formats by the
 * field's type: short dates, money with two decimals, floats in their shortest form, and whole
 * numbers through the data layer. fieldValue parses text back and throws data::ConversionError on
 * text it cannot read. A null def is treated as a text field in both directions, so its value
 * passes through as plain text.
 */
#include "controls/fieldtext.h"

#include "controls/datecompletion.h"
#include "data/errors.h"

#include <QDate>

namespace controls {

QString fieldText(const data::FieldDef* def, const QVariant& value, const QLocale& locale) {
    // A null or invalid value shows as empty text, whatever the field's type.
    if (value.isNull() || !value.isValid())
        return QString();
    switch (def ? def->type : data::FieldType::Text) {
        case data::FieldType::Date:
            return shortDateText(value.toDate(), locale);
        case data::FieldType::Money:
            return locale.toString(value.toDouble(), 'f', 2);
        case data::FieldType::Float:
            return locale.toString(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        case data::FieldType::Boolean:
            return value.toBool() ? QStringLiteral("Evet") : QStringLiteral("Hayır");
        case data::FieldType::SmallInt:
        case data::FieldType::Integer:
            return data::wholeNumberText(def, value.toLongLong());
        default:
            return value.toString();
    }
}

QVariant fieldValue(const data::FieldDef* def, const QString& text, const QLocale& locale) {
    const data::FieldType type = def ? def->type : data::FieldType::Text;
    // Text fields keep their text exactly, untrimmed and even when blank.
    if (type == data::FieldType::Text)
        return text;
    const QString t = text.trimmed();
    // Blank text in a non-text field becomes a null value, so clearing an edit empties the field
    // instead of failing.
    if (t.isEmpty())
        return QVariant();
    auto bad = [&] {
        return data::ConversionError(QStringLiteral("'%1' geçerli bir değer değil.").arg(t));
    };
    switch (type) {
        case data::FieldType::Date: {
            const QDate d = readShortDate(t, locale);
            if (!d.isValid())
                throw data::ConversionError(QStringLiteral("'%1' geçerli bir tarih değil.").arg(t));
            return d;
        }
        case data::FieldType::Money:
        case data::FieldType::Float: {
            bool ok = false;
            double v = locale.toDouble(t, &ok);
            // The C locale is tried second, so "1.5" is still read under a locale whose decimal
            // separator is a comma.
            if (!ok)
                v = QLocale::c().toDouble(t, &ok);
            if (!ok)
                throw bad();
            return v;
        }
        case data::FieldType::SmallInt:
        case data::FieldType::Integer:
        case data::FieldType::AutoInc: {
            bool ok = false;
            const qlonglong v = locale.toLongLong(t, &ok);
            if (!ok)
                throw bad();
            return v;
        }
        default:
            return t;  // the data layer reads truth values
    }
}

bool isNumberField(const data::FieldDef* def) {
    return def && (def->type == data::FieldType::Money || def->type == data::FieldType::Float);
}

}  // namespace controls
