// A library without ShowDllForm: the loader must report it and call nothing.

#include <cstdlib>

#include "runtime/link/plugin_entry.h"

HOLLENBY_LINK_ABI()

HOLLENBY_EXPORT int ShowDllFormMissing() { std::abort(); }
