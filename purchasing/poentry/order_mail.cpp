/*
 * Prepares an e-mailed order without a window. It checks both prerequisites on every call, names
 * the order's document in the company folder, and builds the message for the supplier on the
 * current row of `sup`.
 */
#include "purchasing/poentry/order_mail.h"

#include "purchasing/common/order_layout.h"
#include "runtime/db/database.h"
#include "runtime/db/table.h"
#include "runtime/forms/sendmail_frm.h"
#include "runtime/settings/settings_store.h"

TOrderEmailCheck CheckOrderEmail(Database& company, const TSettingsStore& settings) {
  TOrderEmailCheck check;
  // The two fields are set independently, so a caller can report each prerequisite that is
  // missing.
  check.NoLayout = !company.TableExists(OrderMailLayoutTables().Items);
  check.SettingsIncomplete = !ReadMailSettings(settings).Complete();
  return check;
}

QString OrderMailFile(const QString& companyFolder, const QString& number) {
  return MailDocumentFile(companyFolder, QStringLiteral("cf"), number);
}

TOrderMail OrderMail(const QString& companyFolder, const QString& number, Table& sup, const TSettingsStore& settings) {
  TOrderMail mail;
  mail.FileName = OrderMailFile(companyFolder, number);
  // Trimmed, so stray spaces around the stored address do not reach the recipient.
  mail.To = sup.FieldByName(QStringLiteral("Sup_email")).AsString().trimmed();
  mail.Subject = settings.ReadString(QStringLiteral("Settings"), QStringLiteral("Email PO Subject"));
  // The body starts with the contact, the name and a one-space line, then the configured message
  // lines.
  mail.Body = QStringList{sup.FieldByName(QStringLiteral("Sup_contact")).AsString(),
                          sup.FieldByName(QStringLiteral("Sup_name")).AsString(), QStringLiteral(" ")} +
              ReadMailSettingLines(settings, QStringLiteral("Email PO Message"));
  return mail;
}
