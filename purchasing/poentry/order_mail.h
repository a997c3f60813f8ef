#pragma once
// E-mailed purchase orders apart from any window: the prerequisites checked
// when a supplier who takes orders by e-mail is chosen or its order loaded,
// and what a saved order's mail holds (its document's file name, the
// recipient, the subject and the body). The mailing itself is the
// printer's mail step (order_print.h), which the window fills.

#include <QString>
#include <QStringList>

class Database;
class Table;
class TSettingsStore;

// The two prerequisites; both are always checked.
struct TOrderEmailCheck {
  bool NoLayout = false;            // the company has no `ECf1frm` table
  bool SettingsIncomplete = false;  // `Email User`, `Email Host` or `Email Return` is empty
  bool Passed() const { return !NoLayout && !SettingsIncomplete; }
};

// The settings are read again on each check.
TOrderEmailCheck CheckOrderEmail(Database& company, const TSettingsStore& settings);

// The mail of a saved order to its supplier.
struct TOrderMail {
  QString FileName;  // the company folder + "cf" + the number, without ".doc"
  QString To;        // `Sup_email`
  QString Subject;   // `Email PO Subject`
  QStringList Body;  // `Sup_contact`, `Sup_name`, " ", then the lines of `Email PO Message`
};

// The document's name in the company folder: "cf" + the order number, whose
// letters, digits, "-" and "_" are kept and every other character becomes
// "_", so the name never leaves the folder.
QString OrderMailFile(const QString& companyFolder, const QString& number);

// The mail of order `number` to the supplier on `sup`'s current row.
TOrderMail OrderMail(const QString& companyFolder, const QString& number, Table& sup, const TSettingsStore& settings);

// What the mail step did with an order.
struct TOrderMailResult {
  enum TOutcome {
    NotMailed,    // the supplier is not mailed (or no step is set)
    Sent,         // sent; its document deleted
    NotSent,      // written and not sent: the document kept
    NotExported,  // nothing written: the export dialog cancelled (no reason) or failed
  };
  TOutcome Outcome = NotMailed;
  QString Reason;    // why it was not sent or not written (empty when cancelled)
  QString KeptFile;  // the document not sent, with its ".doc"
  // The mail document not built: the table or file missing (as for printing).
  QString Missing;
};
