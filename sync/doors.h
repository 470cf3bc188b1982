#pragma once

class QWidget;

namespace data {
class Database;
}

namespace cardsync {

/// A sync started from a window: the settings window first when there are no settings yet,
/// a progress bar while the cards go, a question before more deletes than the guard lets
/// through, and the outcome in a message. Returns the sync's exit code (2 when it did not run).
int syncFromWindow(QWidget* parent, data::Database& db);

/// Sets the card window's doors "Eşitle" and "Eşitleme Ayarları".
void installDoors();

}  // namespace cardsync
