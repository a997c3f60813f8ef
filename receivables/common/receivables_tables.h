#pragma once
// The receivables tables of a company folder: the client file `cli`, the
// receivables transactions `car` and their history `carh`, the sales
// documents as entered `arori`, the receipt documents `crorihdr` and
// `croridet`, the sales representatives `slsm` and the invoice formats
// `fafrm1`; at the data root, the territories of clients `arterr` and of
// suppliers `apterr` (one kind of table), and the terms `arterms`.

#include <utility>

#include "runtime/db/table_def.h"

// One record per client; primary key `Cli_code`, index "BySalesrep" on
// `Cli_salesrep`.
TTableDef CliTableDef();

// Receivables transactions. The first eight fields (`Car_client`,
// `Car_invoice`, `Car_ref`, `Car_date`, `Car_type`, `Car_seq`,
// `Car_du_date`, `Car_amount`) are read by position; the primary key is
// (`Car_client`, `Car_invoice`, `Car_ref`, `Car_date`, `Car_type`), so a
// sale row (empty reference) comes first among the rows of its invoice and
// a second note of the same reference, date and type clashes (and is then
// stored under the reference "adj"). Index "ByClient" on `Car_client`: a
// client's rows in invoice order, ties by the key; `car` alone also has
// "trxDate" on (`Car_client`, `Car_date`, `Car_invoice`): a client's rows
// in date order (account statements by invoice date).
TTableDef CarTableDef();
// The history: the same fields, `Car_seq` a plain number holding the copied
// row number and part of the key, so rows moved in different months never
// clash.
TTableDef CarhTableDef();

// One row per posted sales document, index "ByDocument" on (`Reference`,
// `Client`, `Date`).
TTableDef AroriTableDef();

// The receipt documents: `crorihdr` with the partner field `Client` and the
// flags `Not_from_cli` and `Nsf_cheque`, and its lines `croridet`.
std::pair<TTableDef, TTableDef> ReceiptDocumentTableDefs();

// Sales representatives: `Slsm_code` (key), `Slsm_name`, `Slsm_vente_mois`
// (the month's sales).
TTableDef SlsmTableDef();

// Invoice formats of the company folder: `Name` (key).
TTableDef Fafrm1TableDef();

// Client territories of the data root: `Arterr_code` (key), `Arterr_desc`.
TTableDef ArterrTableDef();
// Supplier territories of the data root, beside the clients': `Apterr_code`
// (key), `Apterr_desc`.
TTableDef ApterrTableDef();

// Terms of the data root: `Arterms_code` (integer key), `Arterms_desc`,
// `Arterms_days` (the due days a client of those terms gets).
TTableDef ArtermsTableDef();
