#include "accessibility_bridge.h"

// Windows' UI Automation asks the window itself; no registry is waited for.
void RegisterAccessibilityWithoutBlocking() {}
