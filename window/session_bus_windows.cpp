#include "session_bus.h"

// No D-Bus: the accessibility of Windows asks the window itself.
void SkipUnreachableSessionBus() {}
