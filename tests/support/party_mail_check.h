#pragma once
// "E-Mail" of a party file's maintenance, through the real plug-in: the
// first party of the file (in key order) gets a plain address and every
// other one an address that is not plain; E-Mail is clicked on the first
// party, then on the next.

#include <QAbstractButton>
#include <QApplication>
#include <QList>
#include <QStringList>
#include <QUrl>
#include <functional>

#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "runtime/forms/db_controls.h"
#include "runtime/forms/main_form.h"
#include "runtime/forms/open_mailto.h"

struct TPartyMailRun {
  QString address;        // the first party's
  QList<QUrl> opened;     // what the link opener was given
  QStringList shownFirst;  // the messages shown after the first click
};

// `launch` runs the module with the given steps; `shown` is the fixture's
// list of the messages shown.
inline TPartyMailRun RunPartyMail(Database& db, const QString& table, const QString& codeField, const QString& emailField,
                                  const QStringList& shown,
                                  const std::function<void(const std::function<void(TModuleMainForm*)>&)>& launch) {
  TPartyMailRun run;
  run.address = QStringLiteral("office@first.example");
  QString first;
  {
    Table parties(db, table);
    parties.Open();
    parties.First();
    first = parties.FieldByName(codeField).AsString();
  }
  Query(db, QStringLiteral("UPDATE %1 SET %2 = 'not an address'").arg(table, emailField)).ExecSql();
  Query set(db, QStringLiteral("UPDATE %1 SET %2 = :a WHERE %3 = :c").arg(table, emailField, codeField));
  set.SetParam(QStringLiteral("a"), run.address);
  set.SetParam(QStringLiteral("c"), first);
  set.ExecSql();
  SetUrlOpener([&run](const QUrl& url) {
    run.opened << url;
    return true;
  });
  launch([&](TModuleMainForm* f) {
    auto* email = f->findChild<QAbstractButton*>(QStringLiteral("EmailBtn"));
    email->click();
    run.shownFirst = shown;
    f->findChild<TDBNavigator*>(QStringLiteral("DBNavigator1"))->Button(nbNext)->click();
    QApplication::processEvents();
    email->click();
  });
  SetUrlOpener({});
  return run;
}
