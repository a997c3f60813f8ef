#pragma once
// The message boxes and input boxes that modules show. Every one goes
// through here, so a test can answer them without a window.

#include <QString>
#include <QWidget>
#include <functional>

enum class TMsgKind { Information, Warning, Error, Confirmation };

// Buttons of a message box, combined with |; MessageDlg returns the one chosen.
enum TMsgButton : int { mbOK = 1, mbYes = 2, mbNo = 4, mbCancel = 8, mbRetry = 16, mbClose = 32 };

struct TDialogRequest {
  enum class Type { Message, Input } RequestType = Type::Message;
  TMsgKind Kind = TMsgKind::Information;
  QString Title;
  QString Text;     // the message, or the input box's prompt
  int Buttons = mbOK;
  QString Value;    // input box: the proposed value
};

struct TDialogAnswer {
  int Button = mbOK;  // the button chosen (mbOK or mbCancel for an input box)
  QString Value;      // input box: the value entered
};

// Shows a message box and returns the button chosen.
int MessageDlg(const QString& text, TMsgKind kind, int buttons = mbOK, QWidget* parent = nullptr);

// Shows an input box; returns true and sets value when the user chose OK.
bool InputQuery(const QString& title, const QString& prompt, QString& value, QWidget* parent = nullptr);

// Qt's own texts (the standard buttons of message boxes, the print and file
// dialogs) in the language `langCode` ("fr"); English for "en" or when the
// system has no Qt translation for that language, which the result says.
bool UseQtStandardTexts(const QString& langCode);

// Replaces the windows by a function (tests); an empty function restores them.
void SetDialogHook(std::function<TDialogAnswer(const TDialogRequest&)> hook);
