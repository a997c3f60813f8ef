#pragma once
// The cheque editor's window launched through the loader, offscreen, on a
// fixture company of each backend: a module (chqedit, chqrecur) and the
// company its tests start from, the editor behind the window, and the
// navigator's buttons clicked as the user clicks them.

#include <gtest/gtest.h>

#include <QApplication>

#include "payables/common/cheque_edit_form.h"
#include "runtime/forms/db_controls.h"
#include "runtime/forms/lookup_edit.h"
#include "runtime/forms/main_form.h"
#include "tests/support/module_driver.h"

class TChequeScreenTest : public TModuleFormTest, public ::testing::WithParamInterface<TDbBackend> {
 protected:
  TChequeScreenTest(QString module, void (*createCompany)(Database&))
      : module_(std::move(module)), createCompany_(createCompany) {}
  void SetUp() override { SetUpCompany(QStringLiteral(HB_LANGUAGES), createCompany_, GetParam()); }
  void TearDown() override {
    TLookupEdit::SetLookupCall({});
    TModuleFormTest::TearDown();
  }

  void Launch(const std::function<void(TModuleMainForm*)>& act) { LaunchModule(module_, link_, act, &errorForms_); }
  static TChequeEditor& Editor(TModuleMainForm* f) { return *static_cast<TChequeEditForm*>(f)->Editor(); }
  static void Nav(TModuleMainForm* f, TNavigateBtn b) {
    f->findChild<TDBNavigator*>(QStringLiteral("DBNavigator1"))->BtnClick(b);
    QApplication::processEvents();
  }

  QString module_;
  void (*createCompany_)(Database&);
  QStringList errorForms_;
};
