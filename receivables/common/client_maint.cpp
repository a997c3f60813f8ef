/*
 * Builds the maintenance engine's profile for the client file `cli` from tables the caller has
 * opened, the combo choices and the international flag. Each hook captures only the table pointers
 * it reads, so those tables must stay open for as long as the profile is used. The profile holds
 * new-record defaults, the insert hooks, an ordered list of post checks, the screen-to-field
 * copies made after the checks, and per-control field exits. Each check or exit returns Done or a
 * Refusal that names a message line, a page and the control to focus.
 */
#include "receivables/common/client_maint.h"

#include <QDate>

using namespace ClientMaint;

namespace {

QString AccountField(int n) { return QStringLiteral("Cli_accnt%1").arg(n); }

// Looks up a one-field key on the table's current index, so the tables must be on their primary
// index.
bool Has(Table* t, const QVariant& key) { return t->FindKey({key}); }

// The representative: an empty code is not one.
bool KnownSalesrep(Table* slsm, const QString& code) { return !code.isEmpty() && Has(slsm, code); }

// An empty territory or bill-to is none; a filled one must exist.
bool UnknownIfFilled(Table* t, const QString& code) { return !code.isEmpty() && !Has(t, code); }

// The terms of the client found in `arterms` give its due days.
bool TermsGiveDueDays(TMaintEngine& e, Table* arterms) {
  // Moves `arterms` to the client's terms number. On a miss nothing is written and the caller
  // refuses. On a hit `Arterms_days` is copied into `Cli_du_days`, so the post check and the terms
  // exit both refresh the due days as a side effect.
  if (!Has(arterms, e.Field(QStringLiteral("Cli_terms")).AsInteger())) return false;
  e.Field(QStringLiteral("Cli_du_days")).SetAsInteger(arterms->FieldByName(QStringLiteral("Arterms_days")).AsInteger());
  return true;
}

QString Text(TMaintEngine& e, const char* field) { return e.Field(QLatin1String(field)).AsString(); }

TMaintOutcome RefusedIf(bool fault, int line, const QString& page, const QString& focus) {
  return fault ? TMaintOutcome::Refusal(line, page, focus) : TMaintOutcome::Done();
}

}  // namespace

TMaintProfile ClientMaintProfile(const TClientMaintTables& tables, const TClientMaintChoices& choices,
                                 const QString& intlFlag) {
  TMaintProfile p;
  p.CodeField = QStringLiteral("Cli_code");
  p.FirstPage = kGeneralPage;
  p.CodeControl = kCode;
  p.NameControl = kName;
  p.NavigatorControl = kNavigator;
  p.FinishedFocus = kNavigator;
  p.UnknownCodeLine = UnknownCode;
  p.HasRowsLine = HasTransactions;
  p.RowsTables = {tables.Car, tables.Carh};

  Table* ctrl = tables.Ctrl;
  p.NewRecord = [ctrl](TMaintEngine& e) {
    e.Field(QStringLiteral("Cli_email_statement")).SetAsBoolean(false);
    e.Field(QStringLiteral("Cli_email_invoice")).SetAsBoolean(false);
    for (int n = 1; n <= 3; ++n) e.Field(AccountField(n)).SetAsInteger(0);
    // The default is set on both the field and the spin box, so the spin box's value, copied back
    // after the checks, agrees with the field.
    const int copies = ctrl->FieldByName(QStringLiteral("Ctrl_ArCopies")).AsInteger();
    e.Field(QStringLiteral("Cli_copies")).SetAsInteger(copies);
    e.SetScreenValue(kCopies, copies);
  };
  p.AfterInsert = [choices](TMaintEngine& e) {
    // Both combos on their first entry: set here, after the engine has
    // given the screen values the new record's blanks.
    e.SetScreenValue(kPriceList, choices.PriceLists.isEmpty() ? std::nullopt
                                                              : std::optional<int>(choices.PriceLists.first().Number));
    e.SetScreenValue(kCurrency, choices.Currencies.isEmpty() ? std::nullopt
                                                             : std::optional<int>(choices.Currencies.first().Number));
    e.Field(QStringLiteral("Cli_date_created")).SetAsDate(QDate::currentDate());
    e.Field(QStringLiteral("Cli_price_list")).SetAsInteger(1);
    for (const char* flag : {"Cli_po_req", "Cli_credit_hold", "Cli_block_orders"})
      e.Field(QLatin1String(flag)).SetAsBoolean(false);
    e.Field(QStringLiteral("Cli_language")).SetAsString(QStringLiteral("1"));
  };
  p.InsertCodeExit = [](TMaintEngine& e) {
    e.Field(QStringLiteral("Cli_tax_fed")).SetAsBoolean(true);
    e.Field(QStringLiteral("Cli_tax_pro")).SetAsBoolean(true);
    e.Source().DataChanged(TDataChange::Record);  // the tax boxes show it
  };

  Table* slsm = tables.Slsm;
  Table* arterr = tables.Arterr;
  Table* arterms = tables.Arterms;
  Table* clients = tables.Clients;
  // Only "N", in any case, makes the postal code required; any other value, empty included, leaves
  // it optional.
  const bool postalRequired = intlFlag.compare(QLatin1String("N"), Qt::CaseInsensitive) == 0;
  // The representative is required, since KnownSalesrep refuses an empty code, while the territory
  // and the bill-to may stay empty.
  p.Checks = {
      [](TMaintEngine& e) { return RefusedIf(e.CodeTypedOver(), UnknownCode, kGeneralPage, kCode); },
      [slsm](TMaintEngine& e) {
        return RefusedIf(!KnownSalesrep(slsm, Text(e, "Cli_salesrep")), UnknownSalesrep, kControlPage, kSalesrep);
      },
      [arterr](TMaintEngine& e) {
        return RefusedIf(UnknownIfFilled(arterr, Text(e, "Cli_terr")), UnknownTerritory, kControlPage, kTerritory);
      },
      [arterms](TMaintEngine& e) { return RefusedIf(!TermsGiveDueDays(e, arterms), UnknownTerms, kControlPage, kTerms); },
      [clients](TMaintEngine& e) {
        return RefusedIf(UnknownIfFilled(clients, Text(e, "Cli_charge_to")), UnknownBillTo, kControlPage, kBillTo);
      },
      [postalRequired](TMaintEngine& e) {
        return RefusedIf(postalRequired && Text(e, "Cli_postal_code").isEmpty(), NoPostalCode, kGeneralPage,
                         kPostalCode);
      },
      [](TMaintEngine& e) {
        // Terms of 0 carry their own message line, NoTerms, apart from the lookup check above.
        return RefusedIf(e.Field(QStringLiteral("Cli_terms")).AsInteger() == 0, NoTerms, kControlPage, kTerms);
      },
  };
  // Each account check names its own control, so the focus lands on the failing account; for
  // example, n = 2 checks `Cli_accnt2` and focuses kAccounts[1].
  for (int n = 1; n <= 3; ++n)
    p.Checks.push_back(
        MaintAccountCheck(tables.Glm, AccountField(n), TMaintOutcome::Refusal(NoAccount, kControlPage, kAccounts[n - 1])));
  p.Checks.push_back([](TMaintEngine& e) {
    // An address is needed only when a mail option is on. Both start off on a new record, so a
    // blank address passes until one is ticked.
    const bool mailed = e.Field(QStringLiteral("Cli_email_statement")).AsBoolean() ||
                        e.Field(QStringLiteral("Cli_email_invoice")).AsBoolean();
    return RefusedIf(mailed && Text(e, "Cli_email").isEmpty(), NoEmail, kGeneralPage, kEmail);
  });
  p.Checks.push_back(MaintEmailCheck(QStringLiteral("Cli_email"), TMaintOutcome::Refusal(BadEmail, kGeneralPage, kEmail)));
  // The code is required and may not begin with a blank: refused before
  // the table would refuse it and end the module.
  p.Checks.push_back([](TMaintEngine& e) {
    const QString code = Text(e, "Cli_code");
    // The emptiness test must come first, because front() is not allowed on an empty string.
    return RefusedIf(code.isEmpty() || code.front().isSpace(), NoCode, kGeneralPage, kCode);
  });
  // After the checks the fields take the screen's values: the price list
  // and currency of the chosen entries, then the copies and the format.
  p.ScreenValues = {{kPriceList, QStringLiteral("Cli_price_list"), false, false},
                    {kCurrency, QStringLiteral("Cli_currency"), false, false},
                    {kCopies, QStringLiteral("Cli_copies"), true, false},
                    {kFormat, QStringLiteral("Cli_format1"), true, true}};

  // Field exits: the refusal sends the focus back to the field.
  p.FieldExits.insert(kSalesrep, [slsm](TMaintEngine& e) {
    const QString code = Text(e, "Cli_salesrep");
    // On exit an empty code gets NoSalesrep, whereas the post check reports UnknownSalesrep for
    // both empty and unknown codes.
    if (code.isEmpty()) return TMaintOutcome::Refusal(NoSalesrep, {}, kSalesrep);
    return RefusedIf(!KnownSalesrep(slsm, code), UnknownSalesrep, {}, kSalesrep);
  });
  p.FieldExits.insert(kTerritory, [arterr](TMaintEngine& e) {
    return RefusedIf(UnknownIfFilled(arterr, Text(e, "Cli_terr")), UnknownTerritory, {}, kTerritory);
  });
  p.FieldExits.insert(kTerms, [arterms](TMaintEngine& e) {
    const bool found = TermsGiveDueDays(e, arterms);
    // The record is refreshed only on a hit, since only then did TermsGiveDueDays change
    // `Cli_du_days`.
    if (found) e.Source().DataChanged(TDataChange::Record);  // the due days show
    return RefusedIf(!found, UnknownTerms, {}, kTerms);
  });
  p.FieldExits.insert(kLanguage, [](TMaintEngine& e) {
    const QString language = Text(e, "Cli_language");
    // Only "1" and "2" are accepted; a new record starts with "1".
    return RefusedIf(language != QLatin1String("1") && language != QLatin1String("2"), -1, {}, kLanguage);
  });
  p.FieldExits.insert(kBillTo, [clients](TMaintEngine& e) {
    return RefusedIf(UnknownIfFilled(clients, Text(e, "Cli_charge_to")), UnknownBillTo, {}, kBillTo);
  });
  // The same per-account pattern as the checks, so leaving an account control checks just that
  // account.
  for (int n = 1; n <= 3; ++n)
    p.FieldExits.insert(kAccounts[n - 1], MaintAccountExit(tables.Glm, AccountField(n),
                                                           TMaintOutcome::Refusal(NoAccount, {}, kAccounts[n - 1])));
  return p;
}
