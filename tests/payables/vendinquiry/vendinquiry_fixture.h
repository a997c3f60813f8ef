#pragma once
// A company for the supplier inquiry's tests: the payables fixture
// (suppliers ACME "Acme Supplies" and EURO "Euro Parts", e-mail of ACME
// a@b.ca), aging limits 30, 60, 90, 120 named "Current", "31-60",
// "61-90", "91-120", "Over 120", and:
//   ACME  cap  INV0 2025-12-20 credit note -12.75; INV1 2026-03-01
//              purchase 100.1234; INV2 2026-01-10 purchase 250 and its
//              payment CHQ1 2026-02-01 -250
//         caph OLD1 2020-05-05 purchase 75.50 and its payment -75.50
//   EURO  cap  P1 2026-03-05 purchase 250 and its payment PAY1 -250
//   suppliers for the search (name; date created; date last payment):
//   OBR "O'Brien & Sons" 2000-06-01, paid 2001-03-15; PCT "100% Pure"
//   2001-01-20; UND "a_b Trading" 2001-02-28; M14 "March Fourteen"
//   2001-03-14; M15 "March Fifteen" 2001-03-15, paid 2001-03-16; M16
//   "March Sixteen" 2001-03-16; APR "April" 2001-04-01; Y02 "Next Year"
//   2002-01-01 (ACME and EURO have no dates)
//   sastats ACME: Cost1 10.10, Cost2 0.20, Qty1 1.1, Qty2 2.2

#include "runtime/db/database.h"

void CreateInquiryCompany(Database& db);
