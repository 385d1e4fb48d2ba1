#include "font_config.h"

#include <fontconfig/fontconfig.h>

// Fontconfig keeps the first configuration made: where Qt asks while it is read here, the one of
// them that comes second is dropped.
FontConfigRead::FontConfigRead() : read_(std::async(std::launch::async, [] { FcInit(); })) {}
