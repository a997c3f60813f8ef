// A source linked as the ledger engines are (their check library, which
// holds Qt Core and Gui but no widget library) that reaches a widget
// through Qt's module folder and calls it: it must not link.
#include <QtWidgets/QApplication>

void LayerCheckEngineWidgetCall() { QApplication::beep(); }
