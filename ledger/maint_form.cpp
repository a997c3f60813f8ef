#include "ledger/maint_form.h"

#include <QLineEdit>

#include "runtime/forms/dialogs.h"
#include "runtime/forms/lookup_edit.h"
#include "runtime/forms/main_form.h"
#include "runtime/forms/open_mailto.h"
#include "runtime/link/linku.h"

bool HasMaintExitTag(QWidget* w) {
  for (; w; w = w->parentWidget())
    if (w->property("Tag").toInt() == kMaintExitTag) return true;
  return false;
}

void ShowMaintPageAndFocus(QWidget* form, QTabWidget* pages, const TMaintOutcome& outcome, const QString& codeControl) {
  if (!outcome.Page.isEmpty())
    if (auto* page = form->findChild<QWidget*>(outcome.Page)) pages->setCurrentWidget(page);
  if (outcome.Focus.isEmpty()) return;
  auto* w = form->findChild<QWidget*>(outcome.Focus);
  if (!w || !w->isEnabled()) return;
  for (QWidget* page = w->parentWidget(); page; page = page->parentWidget())
    if (pages->indexOf(page) >= 0) pages->setCurrentWidget(page);
  w->setFocus();
  if (auto* edit = qobject_cast<QLineEdit*>(w); edit && outcome.Focus == codeControl) edit->selectAll();
}

void ShowMaintCombos(TMaintEngine& engine, const QList<TMaintCombo>& combos) {
  for (const auto& [combo, list] : combos) {
    const std::optional<int> value = engine.ScreenValue(combo->objectName());
    combo->setCurrentIndex(value ? ChoiceIndex(*list, *value) : -1);
  }
}

void ConnectMaintCombos(QObject* context, const std::function<TMaintEngine&()>& engine, const QList<TMaintCombo>& combos) {
  for (const auto& [combo, list] : combos)
    QObject::connect(combo, &QComboBox::activated, context, [engine, combo, list](int i) {
      if (i >= 0 && i < list->size()) engine().SetScreenValue(combo->objectName(), list->at(i).Number);
    });
}

void ShowMaintCopies(TMaintEngine& engine, QSpinBox* copies) {
  const std::optional<int> value = engine.ScreenValue(copies->objectName());
  if (!value) return;
  copies->setValue(*value);
  if (copies->value() != *value) engine.SetScreenValue(copies->objectName(), copies->value());
}

bool MaintBrowseKey(TDBNavigator& navigator, int key, const std::function<void()>& search) {
  switch (key) {
    case Qt::Key_F2: search(); return true;
    case Qt::Key_Home: navigator.BtnClick(nbFirst); return true;
    case Qt::Key_End: navigator.BtnClick(nbLast); return true;
    case Qt::Key_Up:
    case Qt::Key_PageUp: navigator.BtnClick(nbPrior); return true;
    case Qt::Key_Down:
    case Qt::Key_PageDown: navigator.BtnClick(nbNext); return true;
    case Qt::Key_Delete: navigator.BtnClick(nbDelete); return true;
    case Qt::Key_Insert: navigator.BtnClick(nbInsert); return true;
    default: return false;
  }
}

QString LookupPartyCode(const QString& library, const QString& function) {
  const std::int32_t saved = LinkSection.UserDetail;
  LinkSection.UserDetail = 0;
  QString code;
  try {
    code = TLookupEdit::Lookup(library, function, false);
  } catch (...) {
    LinkSection.UserDetail = saved;
    throw;
  }
  LinkSection.UserDetail = saved;
  return code;
}

void OpenPartyMailto(TModuleMainForm* form, const QString& address, int badLine, int noProgramLine) {
  switch (OpenMailto(address)) {
    case TMailtoResult::Opened: return;
    case TMailtoResult::BadAddress: MessageDlg(form->MessageLine(badLine), TMsgKind::Information, mbOK, form); return;
    case TMailtoResult::NoMailProgram:
      MessageDlg(form->MessageLine(noProgramLine), TMsgKind::Information, mbOK, form);
      return;
  }
}
