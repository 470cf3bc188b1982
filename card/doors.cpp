/*
 * Holds the program's single Doors as a static, created on first use.
 */
#include "card/doors.h"

namespace card {

Doors& doors() {
    static Doors d;
    return d;
}

}  // namespace card
