// A payables engine source that includes a widget of Qt: it must not
// compile.
#include <QDialog>

#include "payables/common/cheque_sheet.h"
