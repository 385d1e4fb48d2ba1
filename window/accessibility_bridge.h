// Keeps Qt's accessibility bridge (at-spi, for screen readers) from freezing the window. Qt 6.4
// registers the editor with the at-spi registry by two blocking D-Bus calls as soon as the bridge
// is on; while the registry does not answer, the window takes no input, not even Ctrl+Q, until
// each call gives up after 25 seconds. Here each turn-on of the bridge is held back until the
// registry has answered a ping, which is awaited without blocking; then Qt registers at once.
// Where the bridge is not Qt 6.4's, or never comes on, nothing changes.
#pragma once

// Once, after the QApplication is made and before the first widget.
void RegisterAccessibilityWithoutBlocking();
