#include "font_config.h"

// Qt takes the fonts from the system here; there is no configuration to read.
FontConfigRead::FontConfigRead() = default;
