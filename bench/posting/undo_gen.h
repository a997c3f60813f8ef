#pragma once
// Posted payments for the undo benchmark on the generated company
// (GenerateCompany first): what a purchase posting and a disbursement
// posting leave behind, written with prepared SQL. Each payment of the
// first `Suppliers` suppliers (in turn) pays `Invoices` purchases: per
// purchase its `cap` row, its journal entry (journal 3, two lines) and its
// `apori` row; per payment one `cap` row per invoice paid, its journal
// entry (journal 4, two lines), its `concil` row and its `cdorihdr` row
// with one `cdoridet` row per invoice. Nothing else the other benchmarks
// generate changes.

#include <QDate>
#include <QString>

#include "runtime/db/database.h"

struct TGeneratedPayments {
  QString Prefix = QStringLiteral("U");  // invoices "<prefix>0001-01", payments "<prefix>P0001"
  int Payments = 100;
  int Invoices = 10;
  int Suppliers = 100;
  QDate Date{2024, 5, 1};  // of the purchases; the payments are a day later
};

QString GeneratedPaymentReference(const TGeneratedPayments& size, int payment);
QString GeneratedPaymentInvoice(const TGeneratedPayments& size, int payment, int invoice);
// The supplier of payment `payment` (its purchases' too).
QString GeneratedPaymentSupplier(const TGeneratedPayments& size, int payment);

void GeneratePayments(Database& db, const TGeneratedPayments& size);
