// A settings source that calls the language layer through a declaration of
// its own: it must not link.
#include <QString>

#include "runtime/settings/currency.h"

QString GetModuleVersion();

QString LayerCheckUpwardCall() { return GetModuleVersion(); }
