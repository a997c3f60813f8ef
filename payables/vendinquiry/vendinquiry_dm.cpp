#include "payables/vendinquiry/vendinquiry_dm.h"

#include "payables/common/payables_profile.h"
#include "runtime/db/db_error.h"

Tvendinquiry_dm::Tvendinquiry_dm(QObject* owner) : TInquiryData(owner, PayablesInquiryProfile()) {
  setObjectName(QStringLiteral("vendinquiry_dm"));
  // The bank account's description in the chart; empty when not found,
  // and looked up only while its page shows.
  new TCalculatedField(Suppliers, QStringLiteral("Bank_desc"), [this] {
    try {
      if (controlShown_ && Glm->Active() && Glm->FindKey({Sup->FieldByName(QStringLiteral("Sup_bank_account")).AsInteger()}))
        return Glm->FieldByName(QStringLiteral("Glm_description")).AsString();
    } catch (const EDBEngineError&) {
    }
    return QString();
  }, {QStringLiteral("Sup_bank_account")});
}

Tvendinquiry_dm::~Tvendinquiry_dm() = default;

const QStringList& Tvendinquiry_dm::SearchFields() { return PayablesInquiryProfile().searchFields; }

void Tvendinquiry_dm::CreateTables() {
  TInquiryData::CreateTables();
  Glm = AddTable(QStringLiteral("glm"));
}

void Tvendinquiry_dm::PageShown(int page) {
  const bool control = page == Profile().pages.control;
  if (control != controlShown_) {
    controlShown_ = control;
    // The bank account's description, looked up now that its page shows.
    if (control) Suppliers->DataChanged(TDataChange::Record);
  }
}
