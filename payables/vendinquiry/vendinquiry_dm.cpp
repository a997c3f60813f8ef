#include "payables/vendinquiry/vendinquiry_dm.h"

#include <cmath>

#include "payables/common/payables_profile.h"
#include "payables/common/payables_tables.h"
#include "runtime/books/ctrl.h"
#include "runtime/db/db_error.h"
#include "runtime/db/inquiry_search.h"
#include "runtime/link/linku.h"
#include "runtime/report/report_format.h"
#include "runtime/settings/regional.h"

namespace {

const QString kCurrentStats = QStringLiteral("sastats");

}  // namespace

Tvendinquiry_dm::Tvendinquiry_dm(QObject* owner) : TModuleData(owner) {
  setObjectName(QStringLiteral("vendinquiry_dm"));
  Suppliers = new TDataSource(this);
  Suppliers->setObjectName(QStringLiteral("DataSource1"));
  Statement = new TDataSource(this);
  Statement->setObjectName(QStringLiteral("DataSource2"));
  Stats = new TDataSource(this);
  Stats->setObjectName(QStringLiteral("DataSource3"));
  for (TDataSource* s : {Suppliers, Statement, Stats}) s->SetAutoEdit(false);
  const TInquiryProfile& p = PayablesInquiryProfile();
  statementLink_ = new TDetailLink(Suppliers, Statement, p.partyIndex, {QStringLiteral("Sup_code")});
  statsLink_ = new TDetailLink(Suppliers, Stats, QString(), {QStringLiteral("Sup_code")});
  ShowPage(TVendinquiryPage::List);
  AddCalculatedFields();
}

Tvendinquiry_dm::~Tvendinquiry_dm() = default;

const QStringList& Tvendinquiry_dm::SearchFields() {
  static const QStringList fields = [] {
    QStringList f;
    for (const char* name :
         {"Sup_code", "Sup_name", "Sup_adr1", "Sup_adr2", "Sup_city", "Sup_prov", "Sup_country", "Sup_postal_code",
          "Sup_tel", "Sup_fax", "Sup_contact", "Sup_contact_tel", "Sup_email", "Sup_terr", "Sup_language",
          "Sup_date_created", "Sup_date_last_purch", "Sup_date_last_pmt", "Sup_po_req", "Sup_du_days",
          "Sup_credit_limit", "Sup_pmt_discount", "Sup_purch_discount", "Sup_current_bal", "Sup_last_purch",
          "Sup_purch_mth", "Sup_purch_ytd", "Sup_comments", "Sup_user", "Sup_stamp", "Sup_currency"})
      f << QLatin1String(name);
    return f;
  }();
  return fields;
}

void Tvendinquiry_dm::CreateTables() {
  // The session's own statement table, made (or emptied) before it opens.
  workName_ = CreateStatementTable(*Db(), PayablesInquiryProfile(), LinkSection.SessionNo);
  Sup = AddTable(QStringLiteral("sup"), Suppliers);
  Sup->SetKeysetOnly(true);
  Cap = AddTable(QStringLiteral("cap"), Statement);
  Cap->SetKeysetOnly(true);
  Caph = AddTable(QStringLiteral("caph"));
  Caph->SetKeysetOnly(true);
  Sastats = AddTable(kCurrentStats, Stats);
  Ctrl = AddTable(QStringLiteral("ctrl"));
  Glm = AddTable(QStringLiteral("glm"));
  Captmp = AddTable(workName_);
  current_ = true;
}

void Tvendinquiry_dm::AddCalculatedFields() {
  for (const char* field : {"Sup_date_created", "Sup_date_last_purch", "Sup_date_last_pmt"})
    new TDateField(Suppliers, QLatin1String(field));
  // The supplier's amounts in its currency.
  for (const char* field : {"Sup_current_bal", "Sup_last_purch", "Sup_purch_mth", "Sup_purch_ytd"}) {
    const QString name = QLatin1String(field);
    new TCalculatedField(Suppliers, name, [this, name] { return FormatCurrency(Sup->FieldByName(name).AsCurrency()); },
                         {name});
  }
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

  const TInquiryProfile& p = PayablesInquiryProfile();
  for (int f : {isDate, isDueDate}) new TDateField(Statement, p.sourceFields[static_cast<size_t>(f)]);
  const QString amountField = p.sourceFields[isAmount];
  new TCalculatedField(Statement, amountField, [this, amountField] {
    return FormatCurrency(Statement->DataSet()->FieldByName(amountField).AsCurrency());
  }, {amountField});
  new TCalculatedField(Statement, QStringLiteral("strType"), [this, &p] {
    const int line = TransactionTypeLine(Statement->DataSet()->FieldByName(p.sourceFields[isType]).AsString());
    return line < 0 ? QString() : typeNames_.value(line);
  }, {p.sourceFields[isType]});
  QStringList keyFields;
  for (int f : {isParty, isInvoice, isRef, isDate, isType, isSeq}) keyFields << p.sourceFields[static_cast<size_t>(f)];
  new TCalculatedField(Statement, QStringLiteral("cap_balance"), [this, &p] {
    Currency balance;
    if (!Captmp->Active() || !StatementBalance(p, *Statement->DataSet(), *Captmp, &balance)) return QString();
    return FormatCurrency(balance);
  }, keyFields);

  // The year's totals, exact: costs in 1/10000, quantities to 1/10000.
  QStringList costs, quantities;
  for (int m = 1; m <= 12; ++m) {
    costs << QStringLiteral("Cost%1").arg(m);
    quantities << QStringLiteral("Qty%1").arg(m);
  }
  for (const QString& cost : costs)
    new TCalculatedField(Stats, cost, [this, cost] { return FormatCurrency(Sastats->FieldByName(cost).AsCurrency()); },
                         {cost});
  new TCalculatedField(Stats, QStringLiteral("totcost"), [this, costs] {
    Currency total;
    for (const QString& f : costs) total += Sastats->FieldByName(f).AsCurrency();
    return FormatCurrency(total);
  }, costs);
  new TCalculatedField(Stats, QStringLiteral("totqty"), [this, quantities] {
    qint64 units = 0;
    for (const QString& f : quantities) units += std::llround(Sastats->FieldByName(f).AsFloat() * 10000);
    const TFormatSettings& fs = FormatSettings();
    return FormatFloatMask(QStringLiteral("#,##0.####"), DecimalFromUnits(units, 4), fs.DecimalSeparator,
                           fs.ThousandSeparator);
  }, quantities);
}

void Tvendinquiry_dm::Setup() {
  Ctrl->First();
  InitCurrenciesFromCtrl(*Ctrl);
  // The list shows from here: its count comes with its first records.
  Sup->FirstAndCount();
  Suppliers->DataChanged(TDataChange::Reset);
}

QStringList Tvendinquiry_dm::CurrencyNames() {
  QStringList names{QStringLiteral("Default")};
  for (int c = 1; c <= 4; ++c) names << Ctrl->FieldByName(QStringLiteral("Ctrl_curr%1_name").arg(c)).AsString();
  return names;
}

Tvendinquiry_dm::TSearchOutcome Tvendinquiry_dm::Search(int column, int op, const QString& value, const QDate& today) {
  TSearchOutcome outcome;
  const TInquiryRequest request{column, op, value, FormatSettings().ShortDateFormat, today};
  const TInquiryCondition condition = InquirySearch(request, SupTableDef(), SearchFields(), Db()->Backend());
  if (!Sup->Active()) Sup->Open();
  outcome.Opened = ApplyInquiryFilter(*Sup, condition, [this] { Sup->FirstAndCount(); });
  if (!outcome.Opened) Sup->Close();
  Suppliers->DataChanged(TDataChange::Reset);
  return outcome;
}

bool Tvendinquiry_dm::HasSupplier() { return Sup->Active() && !Sup->Eof() && !Sup->IsEmpty(); }

QString Tvendinquiry_dm::CurrentText(const char* field) {
  return HasSupplier() ? Sup->FieldByName(QLatin1String(field)).AsString() : QString();
}

int Tvendinquiry_dm::SupplierChanged(bool reread) {
  if (!HasSupplier()) {
    SelectCurrency(0);
    return 0;
  }
  if (reread) Sup->Refresh();
  const int currency = Sup->FieldByName(QStringLiteral("Sup_currency")).AsInteger();
  SelectCurrency(currency);
  try {
    if (reread && statsLink_->Following() && Sastats->Active()) Sastats->Refresh();
  } catch (const EDBEngineError&) {
  }
  return currency;
}

void Tvendinquiry_dm::UseCurrentTransactions(bool current) {
  current_ = current;
  Table* source = current ? Cap : Caph;
  if (Statement->DataSet() != source) {
    Table* other = current ? Caph : Cap;
    if (other->Active()) other->Close();
    Statement->SetDataSet(source);
  }
  FillStatement();
}

void Tvendinquiry_dm::FillStatement() {
  const TInquiryProfile& p = PayablesInquiryProfile();
  Captmp->Close();
  if (HasSupplier())
    FillStatementTable(*Db(), p, workName_, current_ ? p.transactions : p.history, CurrentText("Sup_code"));
  Captmp->Open();
  statementLink_->Follow();
}

TAgingAmounts Tvendinquiry_dm::Aging(const QDate& today) {
  if (!HasSupplier()) return {};
  const TInquiryProfile& p = PayablesInquiryProfile();
  return ComputeAging(*Db(), p, CurrentText("Sup_code"), AgingLimits(*Ctrl, p), today);
}

QStringList Tvendinquiry_dm::AgingColumnNames() { return AgingNames(*Ctrl, PayablesInquiryProfile()); }

void Tvendinquiry_dm::ShowPage(TVendinquiryPage page) {
  const bool control = page == TVendinquiryPage::Control;
  if (control != controlShown_) {
    controlShown_ = control;
    // The bank account's description, looked up now that its page shows.
    if (control) Suppliers->DataChanged(TDataChange::Record);
  }
  const bool stats = page == TVendinquiryPage::Statistics;
  statementLink_->SetFollowing(page == TVendinquiryPage::Statement);
  if (stats && !statsLink_->Following() && Sastats && Sastats->Active()) statsLink_->Follow();
  statsLink_->SetFollowing(stats);
}

void Tvendinquiry_dm::SelectStatsYear(const QString& year) {
  // Only an archive's name built from four digits (StatsArchiveTableDef
  // refuses any other) ever names a table.
  static const QRegularExpression kYear(QStringLiteral("^[0-9]{4}$"));
  const QString name = year.isEmpty() || !kYear.match(year).hasMatch() ? kCurrentStats : kCurrentStats + year;
  Sastats->Close();
  Sastats->SetTableName(name);
  Sastats->Open();
  statsLink_->Follow();
}
