// A library built against another layout of the session record: the loader
// must refuse it without calling it.

#include <cstdint>
#include <cstdlib>

#include "runtime/link/plugin_entry.h"

HOLLENBY_EXPORT std::uint32_t HollenbyLinkAbi() { return kLinkSectionAbi + 1; }

HOLLENBY_EXPORT int ShowDllForm(const TLinkSection*) { std::abort(); }
