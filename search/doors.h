#pragma once

class QWidget;

namespace search {

class TAraBul;
class TFrmAra;

/// Sets the card window's search and dial doors to this folder's windows.
void installDoors();
/// The search and dialer windows of the run: made on first use under parent, then kept.
TAraBul* araBul(QWidget* parent);
TFrmAra* frmAra(QWidget* parent);
/// Destroys both windows (between tests).
void destroyWindows();

}  // namespace search
