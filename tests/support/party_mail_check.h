#pragma once
// "E-Mail" of a party file's maintenance, through the real plug-in: the
// first party of the file (in key order) gets a plain address and every
// other one an address that is not plain; E-Mail is clicked on the first
// party, then on the next. And the address checked when the party is saved.

#include <QAbstractButton>
#include <QApplication>
#include <QList>
#include <QLineEdit>
#include <QStringList>
#include <QTabWidget>
#include <QTest>
#include <QUrl>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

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

// An address typed into the first party's e-mail edit and posted, and
// whether the post must refuse it.
struct TPartyEmailCase {
  QString address;
  bool refused;
};

// Edits the first party of `table`, types each case's address into the
// e-mail edit `emailControl`, moves to `nextControl` and posts (a refused
// post is cancelled before the next case). A refused address shows
// `refusal` alone, leaves the focus on the edit on page `page` and the file
// as it was; an accepted one shows nothing and is stored.
inline void ExpectPartyEmailsChecked(Database& db, const QString& table, const QString& emailField,
                                     const QString& emailControl, const QString& nextControl, const QString& page,
                                     const QString& refusal, QStringList& shown,
                                     const std::vector<TPartyEmailCase>& cases,
                                     const std::function<void(const std::function<void(TModuleMainForm*)>&)>& launch) {
  auto stored = [&] {
    Table parties(db, table);
    parties.Open();
    parties.First();
    return parties.FieldByName(emailField).AsString();
  };
  struct TSeen {
    QStringList shown;
    QString focus, page, stored;
  };
  const QString before = stored();
  std::vector<TSeen> seen;
  launch([&](TModuleMainForm* f) {
    auto* navigator = f->findChild<TDBNavigator*>(QStringLiteral("DBNavigator1"));
    auto* pages = f->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    auto* email = f->findChild<QLineEdit*>(emailControl);
    for (const TPartyEmailCase& c : cases) {
      navigator->Button(nbEdit)->click();
      QApplication::processEvents();
      email->setFocus();
      QApplication::processEvents();
      email->selectAll();
      QTest::keyClick(email, Qt::Key_Backspace);
      QTest::keyClicks(email, c.address);
      f->findChild<QWidget*>(nextControl)->setFocus();
      QApplication::processEvents();
      shown.clear();
      navigator->Button(nbPost)->click();
      QApplication::processEvents();
      QWidget* focused = QApplication::focusWidget();
      seen.push_back({shown, focused ? focused->objectName() : QString(), pages->currentWidget()->objectName(), stored()});
      if (navigator->Button(nbCancel)->isEnabled()) navigator->Button(nbCancel)->click();
      QApplication::processEvents();
    }
  });
  ASSERT_EQ(seen.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].address.toStdString());
    if (cases[i].refused) {
      EXPECT_EQ(seen[i].shown, QStringList{refusal});
      EXPECT_EQ(seen[i].focus, emailControl);
      EXPECT_EQ(seen[i].page, page);
      EXPECT_EQ(seen[i].stored, before);
    } else {
      EXPECT_EQ(seen[i].shown, QStringList());
      EXPECT_EQ(seen[i].stored, cases[i].address);
    }
  }
}
