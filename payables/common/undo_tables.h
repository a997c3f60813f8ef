#pragma once
// The archive of undone payables transactions, in the company folder: each
// row that an undo removes is copied here first, and never removed.
//   `cpayundo`     the `cap` rows: the fields of `cap` with an autoincrement
//                  `Cap_seq` of its own (key), `Cap_user` and `Cap_stamp`
//                  then naming who undid the row and when; index
//                  "BySupplier" on `Cap_supplier`;
//   `glundoap`     the journal lines and general-ledger rows: `Gla_reference`,
//                  `Gla_date`, `Gla_journal`, `Gla_account`,
//                  `Gla_description`, `Gla_debit`, `Gla_credit`, `gla_inc`
//                  (autoincrement, key); index "ByReference" on
//                  (`Gla_reference`, `Gla_date`);
//   `aporidel`, `cdorihdrdel`, `cdoridetdel`: the layouts of `apori`,
//                  `cdorihdr` and `cdoridet`, each numbering its own rows.

#include "runtime/db/table_def.h"

TTableDef CpayundoTableDef();
TTableDef GlundoapTableDef();
TTableDef AporidelTableDef();
TTableDef CdorihdrdelTableDef();
TTableDef CdoridetdelTableDef();
