#pragma once

#include <QPointF>
#include <QString>

namespace labels {

/// The per-user settings file of the label printouts: $XDG_CONFIG_HOME/tizgen/etiket.ini
/// (~/.config/tizgen/etiket.ini when the variable is not set).
QString settingsFile();

/// The printer offset in millimetres (x to the right, y down) kept in the settings file, (0, 0)
/// when none was saved or the saved values are not numbers.
QPointF printerOffset();
/// Saves the printer offset; false when the file cannot be written.
bool setPrinterOffset(const QPointF& offsetMm);

/// Reads an offset written "X,Y" in millimetres with a decimal point ("2,-1", "0.5,-1.5");
/// false for anything else or for a value beyond ±100 mm.
bool parseOffset(const QString& text, QPointF& offsetMm);

}  // namespace labels
