#pragma once
// The invoices of the invoicing module, which runs outside this system and
// writes them; the client inquiry reads them to reprint an invoice. The
// current invoices `fahdr` (headers) and `fadet` (lines), and the archived
// ones `fahdra` and `fadeta` with the same fields under the prefixes
// `Fahdra_` and `Fadeta_` (the archived header has no user and stamp; the
// archived line's core cost keeps the name `Fadet_core_cost` and is money).
// Company tables, empty in a company without invoices.

#include "runtime/db/table_def.h"

// Headers: primary key (`Fahdr_doc`, `Fahdr_invoice`), the document type
// (the transaction type of the receivables row) and the invoice number.
TTableDef FahdrTableDef();
TTableDef FahdraTableDef();
// Lines: primary key the autoincrement `Fadet_line`; index "ByInvoice" on
// (doc, invoice, line): an invoice's lines in the order entered.
TTableDef FadetTableDef();
TTableDef FadetaTableDef();

// The index of the lines by invoice.
inline constexpr const char* kInvoiceLinesIndex = "ByInvoice";
