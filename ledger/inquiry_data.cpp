/*
 * Holds the data behind a party inquiry window: three data sources (parties, statement,
 * statistics), the tables under them, and the calculated display fields. Two detail links keep the
 * statement and the statistics on the current party, and ShowPage turns each one on only for its
 * own page. The calculated fields' closures read the tables that CreateTables adds. PartyChanged,
 * UseCurrentTransactions and FillStatement then keep the currency, the statement's source and the
 * session's work table in step with the chosen party.
 */
#include "ledger/inquiry_data.h"

#include <QRegularExpression>
#include <cmath>

#include "runtime/books/ctrl.h"
#include "runtime/db/db_error.h"
#include "runtime/db/inquiry_search.h"
#include "runtime/link/linku.h"
#include "runtime/report/report_format.h"
#include "runtime/settings/regional.h"

namespace {

// Units are ten-thousandths, so 12345 with "#,##0.####" shows 1.2345.
QString FormatUnits(const char* picture, qint64 units) {
  const TFormatSettings& fs = FormatSettings();
  return FormatFloatMask(QLatin1String(picture), DecimalFromUnits(units, 4), fs.DecimalSeparator, fs.ThousandSeparator);
}

}  // namespace

TInquiryData::TInquiryData(QObject* owner, const TInquiryProfile& profile) : TModuleData(owner), profile_(profile) {
  Parties = new TDataSource(this);
  Parties->setObjectName(QStringLiteral("DataSource1"));
  Statement = new TDataSource(this);
  Statement->setObjectName(QStringLiteral("DataSource2"));
  Stats = new TDataSource(this);
  Stats->setObjectName(QStringLiteral("DataSource3"));
  // None of the three sources starts an edit by itself.
  for (TDataSource* s : {Parties, Statement, Stats}) s->SetAutoEdit(false);
  // The statement follows the party through the party index on the party code; the statistics link
  // names no index.
  statementLink_ = new TDetailLink(Parties, Statement, profile_.partyIndex, {profile_.partyCode});
  statsLink_ = new TDetailLink(Parties, Stats, QString(), {profile_.partyCode});
  // The list page is shown first, so at the start neither link follows.
  ShowPage(profile_.pages.list);
  AddCalculatedFields();
}

TInquiryData::~TInquiryData() = default;

void TInquiryData::CreateTables() {
  // The session's own statement table, made (or emptied) before it opens.
  workName_ = CreateStatementTable(*Db(), profile_, LinkSection.SessionNo);
  PartyTable = AddTable(profile_.partyTable, Parties);
  PartyTable->SetKeysetOnly(true);
  Transactions = AddTable(profile_.transactions, Statement);
  Transactions->SetKeysetOnly(true);
  // History gets no data source here; UseCurrentTransactions puts it on the statement source when
  // asked.
  History = AddTable(profile_.history);
  History->SetKeysetOnly(true);
  StatsTable = AddTable(profile_.statsTable, Stats);
  Ctrl = AddTable(QStringLiteral("ctrl"));
  Work = AddTable(workName_);
  // The statement starts on the current transactions.
  current_ = true;
}

void TInquiryData::AddCalculatedFields() {
  const TInquiryProfile& p = profile_;
  for (const QString& field : p.partyDates) new TDateField(Parties, field);
  // The party's amounts in its currency.
  for (const QString& name : p.partyAmounts)
    new TCalculatedField(Parties, name, [this, name] {
      // The closure reads PartyTable when it is evaluated, which is the table CreateTables adds.
      return FormatCurrency(PartyTable->FieldByName(name).AsCurrency());
    }, {name});

  for (int f : {isDate, isDueDate}) new TDateField(Statement, p.sourceFields[static_cast<size_t>(f)]);
  const QString amountField = p.sourceFields[isAmount];
  new TCalculatedField(Statement, amountField, [this, amountField] {
    return FormatCurrency(Statement->DataSet()->FieldByName(amountField).AsCurrency());
  }, {amountField});
  new TCalculatedField(Statement, QStringLiteral("strType"), [this, &p] {
    const int line = TransactionTypeLine(Statement->DataSet()->FieldByName(p.sourceFields[isType]).AsString());
    // A type other than the five known ones gives -1 and an empty text.
    return line < 0 ? QString() : typeNames_.value(line);
  }, {p.sourceFields[isType]});
  // The balance is listed as depending on the six key fields, the same values that
  // StatementBalance searches by.
  QStringList keyFields;
  for (int f : {isParty, isInvoice, isRef, isDate, isType, isSeq}) keyFields << p.sourceFields[static_cast<size_t>(f)];
  // The balance column is named after the transactions ("cap_balance").
  new TCalculatedField(Statement, p.transactions.toLower() + QStringLiteral("_balance"), [this, &p] {
    Currency balance;
    // Empty while the work table is closed or lacks the row, for example during FillStatement,
    // which closes it.
    if (!Work->Active() || !StatementBalance(p, *Statement->DataSet(), *Work, &balance)) return QString();
    return FormatCurrency(balance);
  }, keyFields);

  // The periods' values and the year's totals, exact: amounts in 1/10000,
  // quantities to 1/10000.
  for (const TInquiryStatsColumn& column : p.statsColumns) {
    QStringList fields;
    for (int m = 1; m <= 12; ++m) fields << column.prefix + QString::number(m);
    if (column.quantity) {
      new TCalculatedField(Stats, column.total, [this, fields] {
        qint64 units = 0;
        // Each month is rounded to whole ten-thousandths before adding, so float errors do not
        // pile up: 0.1 becomes 1000 units, and twelve such months show 1.2.
        for (const QString& f : fields) units += std::llround(StatsTable->FieldByName(f).AsFloat() * 10000);
        return FormatUnits("#,##0.####", units);
      }, fields);
      continue;
    }
    const bool plain = column.plain;
    // Plain columns format the exact count with "###,##0.00"; the others go through
    // FormatCurrency.
    auto show = [plain](Currency c) { return plain ? FormatUnits("###,##0.00", c.Count()) : FormatCurrency(c); };
    for (const QString& f : fields)
      new TCalculatedField(Stats, f, [this, f, show] { return show(StatsTable->FieldByName(f).AsCurrency()); }, {f});
    new TCalculatedField(Stats, column.total, [this, fields, show] {
      Currency total;
      // The total adds Currency values, so it stays exact.
      for (const QString& f : fields) total += StatsTable->FieldByName(f).AsCurrency();
      return show(total);
    }, fields);
  }
}

void TInquiryData::Setup() {
  // Ctrl is moved to its first row before its currencies are read.
  Ctrl->First();
  InitCurrenciesFromCtrl(*Ctrl);
  // The list shows from here: its count comes with its first records.
  PartyTable->FirstAndCount();
  Parties->DataChanged(TDataChange::Reset);
}

QStringList TInquiryData::CurrencyNames() {
  // "Default" sits at index 0, so index k names currency k for 1 to 4.
  QStringList names{QStringLiteral("Default")};
  for (int c = 1; c <= 4; ++c) names << Ctrl->FieldByName(QStringLiteral("Ctrl_curr%1_name").arg(c)).AsString();
  return names;
}

TInquiryData::TSearchOutcome TInquiryData::Search(int column, int op, const QString& value, const QDate& today) {
  TSearchOutcome outcome;
  const TInquiryRequest request{column, op, value, FormatSettings().ShortDateFormat, today};
  // Only Opened is taken from the search result; the reset below refreshes the list whatever the
  // outcome.
  outcome.Opened = ApplyInquirySearch(*PartyTable, request, profile_.searchFields, {.Count = true}).Opened;
  Parties->DataChanged(TDataChange::Reset);
  return outcome;
}

bool TInquiryData::HasParty() { return PartyTable->Active() && !PartyTable->Eof() && !PartyTable->IsEmpty(); }

QString TInquiryData::CurrentText(const QString& field) {
  return HasParty() ? PartyTable->FieldByName(field).AsString() : QString();
}

int TInquiryData::PartyChanged(bool reread) {
  // With no party, currency 0 is selected and returned.
  if (!HasParty()) {
    SelectCurrency(0);
    return 0;
  }
  // The row is reread first, so the currency read below is current.
  if (reread) PartyTable->RefreshCurrent();
  const int currency = PartyTable->FieldByName(profile_.partyCurrency).AsInteger();
  SelectCurrency(currency);
  try {
    // The statistics are refreshed only when their link follows and the table is open; an engine
    // error from the refresh is ignored, and the currency is still returned.
    if (reread && statsLink_->Following() && StatsTable->Active()) StatsTable->Refresh();
  } catch (const EDBEngineError&) {
  }
  return currency;
}

void TInquiryData::UseCurrentTransactions(bool current) {
  current_ = current;
  Table* source = current ? Transactions : History;
  if (Statement->DataSet() != source) {
    Table* other = current ? History : Transactions;
    // The table leaving the statement is closed before the source switches.
    if (other->Active()) other->Close();
    Statement->SetDataSet(source);
  }
  // The statement is refilled even when the source did not change.
  FillStatement();
}

void TInquiryData::FillStatement() {
  // The work table is closed while it is refilled and reopened afterwards; with no party the
  // refill is skipped.
  Work->Close();
  if (HasParty())
    FillStatementTable(*Db(), profile_, workName_, current_ ? profile_.transactions : profile_.history,
                       CurrentText(profile_.partyCode));
  Work->Open();
  // Following again puts the statement back on the current party once the work table is open.
  statementLink_->Follow();
}

TAgingAmounts TInquiryData::Aging(const QDate& today) {
  // With no party, all five columns hold default amounts.
  if (!HasParty()) return {};
  return ComputeAging(*Db(), profile_, CurrentText(profile_.partyCode), AgingLimits(*Ctrl, profile_), today);
}

QStringList TInquiryData::AgingColumnNames() { return AgingNames(*Ctrl, profile_); }

void TInquiryData::ShowPage(int page) {
  PageShown(page);
  const bool stats = page == profile_.pages.statistics;
  statementLink_->SetFollowing(page == profile_.pages.statement);
  // Follow runs only when the statistics page is entered while the link was not following and the
  // table is open; it must come before SetFollowing, which changes that state.
  if (stats && !statsLink_->Following() && StatsTable && StatsTable->Active()) statsLink_->Follow();
  statsLink_->SetFollowing(stats);
}

void TInquiryData::SelectStatsYear(const QString& year) {
  // Only an archive's name built from four digits (the archives'
  // declaration refuses any other) ever names a table.
  static const QRegularExpression kYear(QStringLiteral("^[0-9]{4}$"));
  // "2021" selects the stats table name followed by 2021; "21", "abc" or an empty text select the
  // current year's table.
  const QString name =
      year.isEmpty() || !kYear.match(year).hasMatch() ? profile_.statsTable : profile_.statsTable + year;
  // The table is closed before it is renamed and then reopened, and the link follows so the chosen
  // year's rows show the current party.
  StatsTable->Close();
  StatsTable->SetTableName(name);
  StatsTable->Open();
  statsLink_->Follow();
}
