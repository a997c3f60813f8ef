/*
 * Builds the maintenance engine's profile for the supplier file. AfterInsert fills a new record's
 * defaults from the clock, the bank list and the `ctrl` row. The Checks list gives the engine the
 * account, code, e-mail and required-code tests in a fixed order. FieldExits attach an account
 * test to each of the three purchase-account edits. The profile keeps the `ctrl` and `glm`
 * pointers, so those tables must stay open while it is used.
 */
#include "payables/common/supplier_maint.h"

#include <QDate>

using namespace SupplierMaint;

namespace {

// For example, AccountField(2) gives "Sup_accnt2".
QString AccountField(int n) { return QStringLiteral("Sup_accnt%1").arg(n); }

// Purchase account n (1 to 3) before a post.
TMaintCheck AccountCheck(Table* glm, int n) {
  // n runs from 1 to 3, and kAccounts[n - 1] is that account's edit. The refusal names the control
  // page as well, so it can point to the tab holding the edit.
  return MaintAccountCheck(glm, AccountField(n), TMaintOutcome::Refusal(NoAccount, kControlPage, kAccounts[n - 1]));
}

// Leaving purchase account n: an empty field is refused too.
TMaintCheck AccountExit(Table* glm, int n) {
  // Unlike AccountCheck, this refusal names no page.
  return MaintAccountExit(glm, AccountField(n), TMaintOutcome::Refusal(NoAccount, {}, kAccounts[n - 1]));
}

}  // namespace

TMaintProfile SupplierMaintProfile(const TSupplierMaintTables& tables, const QList<TNumberedChoice>& banks) {
  TMaintProfile p;
  p.CodeField = QStringLiteral("Sup_code");
  p.FirstPage = kGeneralPage;
  p.CodeControl = kCode;
  p.NameControl = kName;
  p.NavigatorControl = kNavigator;
  p.UnknownCodeLine = UnknownCode;
  p.HasRowsLine = HasTransactions;
  p.RowsTables = {tables.Cap, tables.Caph};

  Table* ctrl = tables.Ctrl;
  // `banks` is captured by value, so the caller's list need not outlive the profile. `ctrl` is
  // captured as a pointer and must stay valid.
  p.AfterInsert = [ctrl, banks](TMaintEngine& e) {
    e.Field(QStringLiteral("Sup_date_created")).SetAsDate(QDate::currentDate());
    e.Field(QStringLiteral("Sup_po_req")).SetAsBoolean(false);
    e.Field(QStringLiteral("Sup_email_po")).SetAsBoolean(false);
    for (int n = 1; n <= 3; ++n) e.Field(AccountField(n)).SetAsInteger(0);
    // With an empty bank list the bank combo is left as it is.
    if (!banks.isEmpty()) e.SetScreenValue(kBank, banks.first().Number);
    // Reads `Ctrl_ApCopies` from the current row of `ctrl`, so `ctrl` must already be positioned
    // on its row.
    e.SetScreenValue(kCopies, ctrl->FieldByName(QStringLiteral("Ctrl_ApCopies")).AsInteger());
  };

  Table* glm = tables.Glm;
  // The engine gets these checks in this order: accounts 1 and 2, the typed-over code, account 3,
  // the e-mail flag, the address form, and the empty code last.
  p.Checks = {
      AccountCheck(glm, 1),
      AccountCheck(glm, 2),
      [](TMaintEngine& e) {
        return e.CodeTypedOver() ? TMaintOutcome::Refusal(UnknownCode, {}, kCode) : TMaintOutcome::Done();
      },
      AccountCheck(glm, 3),
      [](TMaintEngine& e) {
        // trimmed() makes an address of blanks count as empty, so the mail-the-PO flag with no
        // usable address is refused.
        if (e.Field(QStringLiteral("Sup_email_po")).AsBoolean() && e.Field(QStringLiteral("Sup_email")).AsString().trimmed().isEmpty())
          return TMaintOutcome::Refusal(NoEmail, kGeneralPage, kEmail);
        return TMaintOutcome::Done();
      },
      MaintEmailCheck(QStringLiteral("Sup_email"), TMaintOutcome::Refusal(BadEmail, kGeneralPage, kEmail)),
      // The code is required: refused here, instead of by the table, which
      // would end the module and lose the typed record.
      [](TMaintEngine& e) {
        if (e.Field(QStringLiteral("Sup_code")).AsString().trimmed().isEmpty())
          return TMaintOutcome::Refusal(NoCode, kGeneralPage, kCode);
        return TMaintOutcome::Done();
      },
  };
  // Each entry holds the screen control, the `sup` field behind it, and a flag that is true only
  // for the copies spin box.
  p.ScreenValues = {{kBank, QStringLiteral("Sup_bank_account"), false},
                    {kCopies, QStringLiteral("Sup_copies"), true},
                    {kCurrency, QStringLiteral("Sup_currency"), false}};
  // Each exit is keyed by its edit's object name.
  for (int n = 1; n <= 3; ++n) p.FieldExits.insert(kAccounts[n - 1], AccountExit(glm, n));
  return p;
}
