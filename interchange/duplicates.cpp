#include "interchange/duplicates.h"

#include "data/collation.h"

#include <QRegularExpression>

namespace interchange {

QString foldName(const QString& name) {
    return data::turkishLower(name.simplified());
}

QSet<QString> foldNumbers(const QStringList& phoneTexts) {
    QSet<QString> out;
    static const QRegularExpression lineBreak(QStringLiteral("[\r\n]+"));
    for (const QString& text : phoneTexts) {
        for (const QString& line : text.split(lineBreak, Qt::SkipEmptyParts)) {
            QString d;
            for (QChar c : line)
                if (c.isDigit())
                    d += c;
                else if (c == QLatin1Char('/'))
                    break;  // an extension or a second number after "/" is not the number
            if (d.startsWith(QLatin1String("90")) && d.size() == 12)
                d = d.mid(2);
            while (d.startsWith(QLatin1Char('0'))) d.remove(0, 1);
            if (d.size() >= 7)
                out.insert(d);
        }
    }
    return out;
}

void DuplicateIndex::add(int kod, const QString& name, const QStringList& phones) {
    const QString key = foldName(name);
    if (key.isEmpty())
        return;
    byName_[key].push_back(Entry{kod, foldNumbers(phones)});
}

int DuplicateIndex::find(const QString& name, const QStringList& phones) const {
    const QString key = foldName(name);
    if (key.isEmpty())
        return 0;
    const auto it = byName_.constFind(key);
    if (it == byName_.cend())
        return 0;
    const QSet<QString> numbers = foldNumbers(phones);
    for (const Entry& e : *it) {
        if (numbers.isEmpty() || e.numbers.isEmpty() || numbers.intersects(e.numbers))
            return e.kod;
    }
    return 0;
}

}  // namespace interchange
