#pragma once
// The order document as the purchase order window prints it (its
// PrintOrder hook): the code lists from the module's language table, the
// printing engine (order_print.h) on the session that reads saved orders,
// with the mail step of suppliers who take orders by e-mail
// (order_mailsteps.h), and what went wrong said in the session's language. The order stays on
// file whatever happens here.

#include <QString>

class Tpoentry_frm;

void PrintOrderFromWindow(Tpoentry_frm& form, const QString& number, int copies);
