#pragma once
// Drives a plug-in's main form offscreen: launched through the loader, its
// fields typed into and left as a user does, its buttons clicked.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "runtime/db/database.h"
#include "runtime/link/linku.h"
#include "runtime/settings/currency.h"
#include "tests/support/test_support.h"

class TModuleMainForm;

// Launches `module` with a copy of `link` and runs `act` once its main form
// is set up (the form is closed afterwards when `act` left it open). Error
// forms shown meanwhile are read into `errorForms` and closed. Returns
// whether `act` ran; the call's failure is a test failure.
bool LaunchModule(const QString& module, const TLinkSection& link, const std::function<void(TModuleMainForm*)>& act,
                  QStringList* errorForms = nullptr);

// Types into a field and moves the focus on to `next`, as a user does.
void TypeInto(TModuleMainForm* form, const char* name, const QString& text, const char* next);
void ClickButton(TModuleMainForm* form, const char* name);
// Types `text` into column `column` of the row of the data grid `grid`
// whose first column shows `key`, then presses Enter in the cell.
void TypeInGrid(TModuleMainForm* form, const char* grid, const char* key, int column, const QString& text);
// The text of a line edit ("<no NAME>" when the form has none).
QString EditText(TModuleMainForm* form, const char* name);
// The object name of the focused widget.
QString FocusedName();
// A data grid's column of texts, top down, and the choice of a row as a
// click makes it (the events it posts handled).
QStringList GridColumn(TModuleMainForm* form, const char* grid, int column);
void SelectGridRow(TModuleMainForm* form, const char* grid, int row);
// Closes the report preview once it shows with its pages counted, its first
// page's texts kept in `texts` as "item=text" (a timer child of `owner`).
void ClosePreviewWhenShown(QObject* owner, QStringList* texts);

// A module test: company 1 of a throwaway data folder (SQLite, or the test
// cluster's PostgreSQL through the settings file the module reads), made by
// `createCompany`, the language tables loaded from `languages`, a session
// record for that company in English, and every message box recorded in
// `shown_` (a Yes/No question answered by `answerYes_`). Without the
// cluster's variables a PostgreSQL test fails, or is skipped under
// HOLLENBY_TEST_NO_PG=1.
class TModuleFormTest : public ::testing::Test {
 protected:
  void SetUpCompany(const QString& languages, void (*createCompany)(Database&),
                    TDbBackend backend = TDbBackend::SQLite);
  // The same on a PostgreSQL server of the test's own (TPrivatePgCluster's
  // configuration), for a test that restarts it.
  void SetUpCompanyOn(const TDbConfig& pg, const QString& languages, void (*createCompany)(Database&));
  void TearDown() override;

  // Message line n of `module`'s language table in `language` ("en", "fr").
  QString ModuleLine(const QString& module, int n, const char* language);

  // The party whose key field `codeField` of `table` is `code` renamed (its
  // field `nameField`) to a name that holds markup; `module` launched and
  // the code typed into `codeEdit`, the focus moved on to `next`. What the
  // labels of every window then show of that name: the labels showing it,
  // and those of them that would read it as markup.
  struct TMarkupLabels {
    QStringList showing;
    QStringList asMarkup;
  };
  TMarkupLabels TypePartyWithMarkupName(const QString& module, const char* table, const char* codeField,
                                        const QString& code, const char* nameField, const char* codeEdit,
                                        const char* next);
  static const QString& MarkupName();
  // Line n of the memo `form`/`holder` of language table `table`.
  QString TableLine(const QString& table, const QString& form, const QString& holder, int n, const char* language);
  // The entry windows' question before typed work is dropped.
  QString DropTypedWorkQuestion(const char* language = "en");
  // With work typed in `form`: Exit answered No, then the title bar's
  // close answered Yes; whether the window was open after each.
  struct TLeaveAnswers {
    bool OpenAfterNo = false;
    bool OpenAfterYes = true;
  };
  TLeaveAnswers ExitThenClose(TModuleMainForm* form);
  int Count(const char* table);
  // The money value `v` of the first row of `sql` (0 when it is null).
  Currency Money(const QString& sql);

  QTemporaryDir dir_;
  TDbConfig config_;
  std::unique_ptr<TModuleTestSurroundings> surroundings_;
  std::unique_ptr<Database> db_;
  TLinkSection link_;
  QStringList shown_;
  bool answerYes_ = false;
};
