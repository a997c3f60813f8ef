#pragma once
// A company for the client inquiry's tests: the receivables fixture
// (clients BOWEN "Bowen Hardware", EUROC currency 2, TRIC, HELD), aging
// limits 30, 60, 90, 120 named "Current", "31-60", "61-90", "91-120",
// "Over 120", price list 3 named "Wholesale", and:
//   BOWEN  e-mail a@b.ca, price list 3, 2 copies
//          car  B2 2026-01-10 sale 50; B1 2026-03-01 sale 20
//          carh H1 2020-05-05 sale 75.50 and its payment H1/PAY -75.50
//          svstatc dols1 100.10, dols2 0.20, cost1 60.25, cost2 1000,
//          Qty1 1.1, Qty2 2.2
//          FaCylinder GAS/OX40 opening 5 (no invoice), GAS/OX40 invoice
//          I1 delivered 3 received 1, GAS/NOPE (no product) delivered 2
//   EUROC  car  E1 2026-02-01 sale 100.0000 and its payment E1/PAY
//          -100.0000; FaCylinder GAS/OX40 delivered 9
//   AGED   car  A1 2026-03-06 sale 1500 and its payment A1/PAY 2026-04-10
//          -265.44; A0 2025-10-02 sale 50 (45, 10 and 200 days old on
//          2026-04-20)
//   clients for the search (name; date created): OBR "O'Brien & Sons"
//   2000-06-01; PCT "100% Pure" 2001-01-20; UND "a_b Trading" 2001-02-28;
//   M14 "March Fourteen" 2001-03-14; M15 "March Fifteen" 2001-03-15; M16
//   "March Sixteen" 2001-03-16; SM1 "Blacksmith Ltd", SM2 "Goldsmiths",
//   SM3 "Smith Hardware" (no dates); credit limit 1000 each
//   ivprod GAS/OX40 "Oxygen 40"

#include "runtime/db/database.h"

void CreateClientInquiryCompany(Database& db);

// The documents behind statement rows of BOWEN, for the reprints:
//   car  INV7/PAY7 type 2 (a payment, its receipt PAY7 on 2026-03-10 of 20
//        slots, three carrying amounts, one on account 9999 that glm
//        lacks, "NSF cheque"; it paid INV7 40 and INV8 10); an invoice
//        "2"/INV7 exists in fahdr too
//   car  PAY7/PAY7 type 5 (the receipt's remainder)
//   car  INV8 type 1 on 2026-02-01: invoice in fahdra ("Archived one",
//        total 30, cost 0) and fahdr ("Current one")
//   car  INV9 type 1 on 2026-02-02: invoice in fahdr (a line of 20
//        costing 0 with the serial SN123, the comment line "Deliver
//        before noon"; payments 1 "Cash" 20 and 2 (no name) 5) and fahdra
//   car  B1/DN1 type 4 on 2026-03-05: a debit note of the sales entry
//        (arori, slots 1 and 2 of 7; another arori row of B1 with the
//        reference DN2)
//   car  B1/adj type 4: a note stored under "adj"
//   carh H1 type 1: its sales entry in arori
// Statement rows written by CARUSER; invoices by INVUSER.
void AddClientReprintDocuments(Database& db);
