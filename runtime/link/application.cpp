#include "runtime/link/application.h"

#include <QLabel>
#include <QMessageBox>
#include <cstdio>
#include <utility>

#include "runtime/settings/exception.h"

namespace {

TExceptionEvent& InstalledHandler() {
  static TExceptionEvent handler;
  return handler;
}

TExceptionEvent& Presenter() {
  static TExceptionEvent presenter;
  return presenter;
}

void ShowDefault(const std::exception_ptr& e) {
  // Copied: a presenter may replace itself while it runs.
  if (const TExceptionEvent presenter = Presenter()) {
    presenter(e);
    return;
  }
  ShowExceptionBox(e);
}

}  // namespace

void ShowExceptionBox(const std::exception_ptr& e) {
  const QString text = ExceptionMessage(e);
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), QString(), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);  // an error's message may carry data
    box.setText(text);
    box.exec();
  } else {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
  }
}

void SetApplicationExceptionHandler(TExceptionEvent handler) { InstalledHandler() = std::move(handler); }

void ClearApplicationExceptionHandler() { InstalledHandler() = nullptr; }

bool HasApplicationExceptionHandler() { return static_cast<bool>(InstalledHandler()); }

TExceptionEvent ApplicationExceptionHandler() { return InstalledHandler(); }

TExceptionEvent SetDefaultExceptionPresenter(TExceptionEvent presenter) {
  return std::exchange(Presenter(), std::move(presenter));
}

void HandleApplicationException(const std::exception_ptr& e) {
  // Copy first: the handler may clear or replace itself while it runs.
  TExceptionEvent handler = InstalledHandler();
  try {
    if (handler)
      handler(e);
    else
      ShowDefault(e);
  } catch (...) {
    // A handler that fails must not take the event loop down with it.
    std::fprintf(stderr, "exception handler failed: %s\n",
                 ExceptionMessage(std::current_exception()).toLocal8Bit().constData());
  }
}

TExceptionHandlerHost::~TExceptionHandlerHost() = default;

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

TApplication::~TApplication() = default;

bool TApplication::notify(QObject* receiver, QEvent* event) {
  // Labels show data (names and texts that users typed): a label left to
  // guess its format would read markup in them, and load what an image tag
  // names. Every label is polished before it is first laid out or shown, so
  // it shows its text as it stands from then on; a label that asks for rich
  // text itself keeps it.
  if (event->type() == QEvent::Polish)
    if (auto* label = qobject_cast<QLabel*>(receiver); label && label->textFormat() == Qt::AutoText)
      label->setTextFormat(Qt::PlainText);
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    HandleApplicationException(std::current_exception());
    return false;
  }
}
