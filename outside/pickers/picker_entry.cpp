// The exported function of one lookup library. This file is built once per
// library, with HOLLENBY_PICKER_LIBRARY naming the library (its definition
// in picker_defs.cpp), HOLLENBY_PICKER_FUNCTION its exported function, and
// HOLLENBY_PICKER_INTEGER set when that function returns an integer.

#include "outside/pickers/picker_defs.h"
#include "outside/pickers/picker_dialog.h"
#include "runtime/forms/dialogs.h"
#include "runtime/link/plugin_entry.h"

namespace {

QVariant Pick(const TLinkSection* link) {
  const TPickerDef* def = FindPickerDef(QStringLiteral(HOLLENBY_PICKER_LIBRARY));
  if (!link || !def) return {};
  return RunPicker(*link, *def);
}

}  // namespace

HOLLENBY_LINK_ABI()

#ifdef HOLLENBY_PICKER_INTEGER
HOLLENBY_EXPORT int HOLLENBY_PICKER_FUNCTION(const TLinkSection* link) { return Pick(link).toInt(); }
#else
HOLLENBY_EXPORT void HOLLENBY_PICKER_FUNCTION(const TLinkSection* link, QString* result) {
  if (result) *result = Pick(link).toString();
}
#endif
