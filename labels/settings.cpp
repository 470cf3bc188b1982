/*
 * Keeps the label printer's offset in an INI file under the user's generic config location, and
 * reads offsets typed as "X,Y". Both paths pass each number through readMm, which accepts only
 * finite values within ±100 mm. printerOffset falls back to 0 for each axis that fails on its own,
 * while parseOffset rejects the whole text.
 */
#include "labels/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <cmath>

namespace labels {

namespace {
constexpr double kMaxOffsetMm = 100;

// Trims the text, then fails on anything that is not a number, is infinite or NaN, or lies beyond
// kMaxOffsetMm; out is left untouched on failure.
bool readMm(const QString& text, double& out) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);  // C locale: a decimal point
    if (!ok || !std::isfinite(v) || std::fabs(v) > kMaxOffsetMm)
        return false;
    out = v;
    return true;
}
}  // namespace

QString settingsFile() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("tizgen/etiket.ini"));
}

QPointF printerOffset() {
    QSettings s(settingsFile(), QSettings::IniFormat);
    double x = 0, y = 0;
    if (!readMm(s.value(QStringLiteral("Yazici/KaymaYatay")).toString(), x))
        x = 0;
    if (!readMm(s.value(QStringLiteral("Yazici/KaymaDikey")).toString(), y))
        y = 0;
    return {x, y};
}

bool setPrinterOffset(const QPointF& o) {
    QDir().mkpath(QFileInfo(settingsFile()).absolutePath());
    QSettings s(settingsFile(), QSettings::IniFormat);
    s.setValue(QStringLiteral("Yazici/KaymaYatay"), QString::number(o.x(), 'g', 10));
    s.setValue(QStringLiteral("Yazici/KaymaDikey"), QString::number(o.y(), 'g', 10));
    // sync writes now, so status() reports a failed write before this returns.
    s.sync();
    return s.status() == QSettings::NoError;
}

bool parseOffset(const QString& text, QPointF& out) {
    const QStringList parts = text.split(QLatin1Char(','));
    double x = 0, y = 0;
    if (parts.size() != 2 || !readMm(parts[0], x) || !readMm(parts[1], y))
        return false;
    out = QPointF(x, y);
    return true;
}

}  // namespace labels
