#include "runtime/forms/connection_lost.h"

#include "runtime/db/db_error.h"
#include "runtime/forms/db_texts.h"
#include "runtime/forms/dialogs.h"

namespace {

TReconnectStep& SessionStep() {
  static TReconnectStep step;
  return step;
}

TReconnectStep& ModuleStep() {
  static TReconnectStep step;
  return step;
}

}  // namespace

ESessionEnded::~ESessionEnded() = default;

TReconnectStep SetSessionReconnect(TReconnectStep step) { return std::exchange(SessionStep(), std::move(step)); }

TReconnectStep SetModuleReconnect(TReconnectStep step) { return std::exchange(ModuleStep(), std::move(step)); }

bool IsConnectionLost(const std::exception_ptr& e) { return DBErrorCode(e) == kDbConnectionLost; }

bool RecoverLostConnection(int language, QWidget* parent) {
  QString text = DbTexts::ConnectionLost(language);
  for (;;) {
    if (MessageDlg(text, TMsgKind::Error, mbRetry | mbClose, parent) != mbRetry) return false;
    try {
      if (SessionStep()) SessionStep()();
      if (ModuleStep()) ModuleStep()();
      return true;
    } catch (const ESessionEnded& e) {
      MessageDlg(e.Message(), TMsgKind::Error, mbOK, parent);
      return false;
    } catch (const EDBEngineError& e) {
      if (e.LastCode() == kDbConnectFailed || e.LastCode() == kDbConnectionLost) {
        text = DbTexts::ConnectionStillLost(language);
        continue;
      }
      MessageDlg(DbTexts::ReconnectRefused(language, e.Message()), TMsgKind::Error, mbOK, parent);
      return false;
    } catch (const Exception& e) {
      MessageDlg(DbTexts::ReconnectRefused(language, e.Message()), TMsgKind::Error, mbOK, parent);
      return false;
    }
  }
}
