#pragma once
// The window of both label modules over the label engine (labels.h): the
// boxes of the layout and of the selection found by the profile's names,
// the layout read at the first activation and saved on Exit when "Save the
// label format" is checked, and Print, Preview, Export and Print Screen.
// Each module's form is its `.ui` file and its profile.

#include <functional>
#include <initializer_list>
#include <utility>

#include "ledger/labels.h"
#include "runtime/forms/main_form.h"
#include "runtime/report/report_preview.h"

class QLineEdit;

// The data module of a label module's layout table: the data root or the
// company folder, as the profile says.
class TLabelLayoutData : public TModuleData {
 public:
  TLabelLayoutData(QObject* owner, const TLabelProfile& profile);
};

class TLabelForm : public TModuleMainForm {
  Q_OBJECT
 public:
  // Message line 0: a box that must hold a whole number above 0 (%1 its
  // caption).
  static constexpr int kWholeNumberLine = 0;

  explicit TLabelForm(const TLabelProfile& profile);
  ~TLabelForm() override;

  const TLabelProfile& Profile() const { return profile_; }
  // The layout's boxes and the selection as the form holds them.
  TLabelBoxes Boxes() const;
  TLabelSelection Selection() const;

  void Button1Click();       // Print
  void Button2Click();       // Preview
  void ExportButtonClick();  // Export
  void SpeedButton1Click();  // Print Screen
  // Exit: the layout saved when "Save the label format" is checked, then
  // the module closes.
  void ExitClick();

 protected:
  // Called by the module's constructor once its `.ui` is set up: the
  // buttons, and each lookup box (a TLookupEdit) with the button beside it
  // that opens its list.
  void WireLabelForm(std::initializer_list<std::pair<const char*, const char*>> pickers);
  // The data module of the layout table and that of the party file (the
  // same one when both are in the company folder).
  virtual TModuleData* LayoutData() const = 0;
  virtual TModuleData* PartyData() const = 0;
  // The module's export dialog on the run's report; true when a file was
  // written.
  virtual bool ExportLabels(const TChosenReportRun& run) = 0;
  void ModuleSetup() override;

 private:
  QLineEdit* Box(const QString& name) const;
  QLineEdit* BoxOfCode(int code) const;
  // The geometry of the boxes; none, with message line 0 shown and the
  // focus on the box refused, when lines or labels across are not a whole
  // number above 0.
  std::optional<TLabelGeometry> CheckedGeometry();
  // Runs `action` on the labels with the buttons disabled; they come back
  // whatever the outcome.
  void RunLabels(const TLabelGeometry& geometry, const std::function<void(TReport&)>& action);

  const TLabelProfile& profile_;
};
