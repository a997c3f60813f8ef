#pragma once
// A lookup edit: an edit whose code is chosen from a list by one of the
// outside lookup libraries. F2, a double click or its picker button call the
// library's function with the running module's record; a chosen code
// replaces the text and is announced by Picked; a cancelled list (an empty
// string, or 0 for a number) leaves the edit as it was. A form places it in
// its `.ui` file like any edit and names the library and the function:
//
//   <widget class="TLookupEdit" name="Account1">
//     <property name="pickerLibrary"><string>ledgerpick</string></property>
//     <property name="pickerFunction"><string>PickLedgerAccount</string></property>
//     <property name="numberResult"><bool>true</bool></property>
//   </widget>
//
// A form whose picker button stands beside the edit (a captioned button of
// its own) sets `pickerButton` false and gives that button to PickFrom().
// Code edits set `upperCase`: what is typed, pasted or picked shows and
// is read in upper case, so that `bureau` and `BUREAU` are one code.

#include <QLineEdit>
#include <QString>
#include <functional>

class QAbstractButton;
class QAction;

// Makes any line edit hold its text in upper case, as `upperCase` does for
// a lookup edit (a data-aware code edit of a maintenance form); `upper`
// false gives the text back its case.
void SetUpperCaseCode(QLineEdit* edit, bool upper = true);

class TLookupEdit : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(QString pickerLibrary READ PickerLibrary WRITE SetPickerLibrary)
  Q_PROPERTY(QString pickerFunction READ PickerFunction WRITE SetPickerFunction)
  // The function returns an integer (an account number, 0 when cancelled)
  // rather than a string.
  Q_PROPERTY(bool numberResult READ NumberResult WRITE SetNumberResult)
  // Whether the edit shows its own picker button.
  Q_PROPERTY(bool pickerButton READ HasPickerButton WRITE SetPickerButton)
  // Whether the text is held in upper case (a code).
  Q_PROPERTY(bool upperCase READ UpperCase WRITE SetUpperCase)

 public:
  explicit TLookupEdit(QWidget* parent = nullptr);
  ~TLookupEdit() override;

  QString PickerLibrary() const { return library_; }
  void SetPickerLibrary(const QString& library) { library_ = library; }
  QString PickerFunction() const { return function_; }
  void SetPickerFunction(const QString& function) { function_ = function; }
  bool NumberResult() const { return numberResult_; }
  void SetNumberResult(bool number) { numberResult_ = number; }
  bool HasPickerButton() const;
  void SetPickerButton(bool shown);
  bool UpperCase() const;
  void SetUpperCase(bool upper);
  QAction* PickerAction() const { return action_; }

  // Opens the list; returns whether a code was chosen (it is then the text).
  // An edit without a library has no list of its own: nothing happens.
  bool Pick();
  // Makes `button` (a captioned button beside the edit) open the list and
  // then leave the focus in the edit.
  void PickFrom(QAbstractButton* button);

  // How the edits call a lookup library: (library, function, number result)
  // → the chosen code as text, empty when cancelled. Tests replace it; an
  // empty function restores the outside call.
  using TLookupCall = std::function<QString(const QString& library, const QString& function, bool numberResult)>;
  static void SetLookupCall(TLookupCall call);
  // The code chosen in a lookup library without an edit (a button that adds
  // the chosen code to a list), through the same call; empty when none.
  static QString Lookup(const QString& library, const QString& function, bool numberResult = false);

 signals:
  void Picked(const QString& code);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  // Pick() from an event: an exception goes to the application's handler.
  void PickFromEvent();

  QString library_;
  QString function_;
  bool numberResult_ = false;
  QAction* action_ = nullptr;
};
