#pragma once

namespace data {
class OutsideChanges;
}

namespace controls {

/// Has the program look for other programs' writes to the data file whenever one of its
/// windows becomes active and, while it waits for the user, every idleMs. The watch lives as
/// long as the watcher.
void watchOutsideChanges(data::OutsideChanges* changes, int idleMs = 2000);

}  // namespace controls
