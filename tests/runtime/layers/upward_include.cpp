// A settings source that reaches up to the forms: it must not compile.
#include "runtime/settings/currency.h"
#include "runtime/forms/dialogs.h"
