#pragma once
// The application object shared by the desktop and every plug-in, and the
// application-wide exception handler that a plug-in may install for the time
// of its call.

#include <QApplication>
#include <exception>
#include <functional>

using TExceptionEvent = std::function<void(const std::exception_ptr&)>;

// Installs the handler that receives every exception reaching the event
// loop. The desktop clears it after each plug-in call.
void SetApplicationExceptionHandler(TExceptionEvent handler);
void ClearApplicationExceptionHandler();
bool HasApplicationExceptionHandler();
// The handler installed now (empty when none), so that a caller that must
// clear it for a while can put it back.
TExceptionEvent ApplicationExceptionHandler();

// Hands an exception to the installed handler, or, when none is installed,
// to the default presentation (a message box with the exception's text).
void HandleApplicationException(const std::exception_ptr& e);

// Replaces the default presentation; an empty function restores the message
// box. Test programs use it to keep message boxes off the screen; a window
// that answers some exceptions itself while no handler is installed (a lost
// connection) sets one for its time and passes the others on. Returns the
// presentation it replaces.
TExceptionEvent SetDefaultExceptionPresenter(TExceptionEvent presenter);
// The message box with the exception's text: the presentation when none is set.
void ShowExceptionBox(const std::exception_ptr& e);

// A form whose handler can serve as the application's exception handler.
class TExceptionHandlerHost {
 public:
  virtual ~TExceptionHandlerHost();
  virtual void ApplicationException(const std::exception_ptr& e) = 0;
};

// QApplication with the last net that Qt itself lacks: an exception thrown
// while an event is delivered goes to HandleApplicationException instead of
// crossing the event loop. Every label shows plain text unless it asks for
// rich text itself (its text may be data).
class TApplication : public QApplication {
  Q_OBJECT
 public:
  TApplication(int& argc, char** argv);
  ~TApplication() override;

  bool notify(QObject* receiver, QEvent* event) override;
};
