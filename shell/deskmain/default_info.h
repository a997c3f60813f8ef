#pragma once
// The first-run wizard's window over TSetupWizardModel: five pages without
// tabs; Close writes the first company's control values and the shared
// settings.

#include <QDialog>
#include <memory>

#include "shell/core/setup_wizard_model.h"

namespace Ui {
class TfrmDefaultInfoForm;
}

class TfrmDefaultInfo : public QDialog {
  Q_OBJECT
 public:
  // `companyFolder`: DataDir + "1"; `language`: the session's language.
  TfrmDefaultInfo(QString companyFolder, int language, QWidget* parent = nullptr);
  ~TfrmDefaultInfo() override;

  TSetupWizardModel* Model() const { return model_.get(); }
  // Next, Back and Close of the current page, as the buttons do.
  void NextPage();
  void BackPage();
  // Writes the values and closes; false (with a message) when a rate is not
  // a number or the values could not be written: nothing is written then.
  bool CloseWizard();

  // Escape and the title bar's close button: the user is asked whether to
  // leave the set-up for now (it comes back at the next start); No keeps
  // the wizard open.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void EnsureModel();
  void ToModel();
  void FromModel();
  void ShowBadRate();

  QString folder_;
  int language_;
  std::unique_ptr<TSetupWizardModel> model_;
  // The form; its hidden memos memCaptions (the tax captions) and
  // memMessages (0: a rate that is not a number; 1: leave the set-up for
  // now?; 2: a rate above 100 %) take their lines from the language table.
  // A rate edit still showing the value the page set is replaced by what is
  // typed into it.
  std::unique_ptr<Ui::TfrmDefaultInfoForm> ui_;
  bool finished_ = false;
};
