#pragma once

#include <QString>
#include <QStringList>

class TDMKuvPro;

namespace layouts {

/// The names of all layout rows, in the table's order.
QStringList layoutNames(TDMKuvPro& dm);
/// True when a layout row carries exactly this name.
bool layoutExists(TDMKuvPro& dm, const QString& name);

/// What is wrong with a name for the layout row being edited in FormT (empty when nothing):
/// an empty name, or one that another row carries.
QString layoutNameFault(TDMKuvPro& dm);

/// Installs, once per data module, the rules of the layout rows on its cursor FormT: a name
/// may be neither empty nor one that another row carries (refused with a message; the row
/// stays in editing and the operation that posted it is abandoned), and when a layout is
/// renamed, the settings row that names it in TizgenSec follows the new name.
void installLayoutRules(TDMKuvPro& dm);

}  // namespace layouts
