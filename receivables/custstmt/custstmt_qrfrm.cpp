/*
 * Feeds the account-statement report from the statement engine through three sources and builds
 * its bands and items from a stored layout. The client source steps the engine one client at a
 * time, the row source walks the current client's rows, and the totals source reads the running
 * totals kept by band events. The page header starts a client's totals when the client serial
 * changes. The row band breaks the page past the layout's detail length and adds each printed row
 * to the totals. The footer prints as the layout asks and clears the page count after a client's
 * last row.
 */
#include "receivables/custstmt/custstmt_qrfrm.h"

#include "runtime/report/report_items.h"
#include "runtime/report/report_page.h"
#include "runtime/settings/regional.h"

namespace {

const QString kMoney = QStringLiteral("$###,###,##0.00");

// Codes 20 to 32 print right-aligned; the amounts among them and the
// totals take the money mask.
bool RightAligned(int code) { return code >= 20 && code <= 32; }
// Codes 24 and 25 are right-aligned without the mask, and code 33 takes the mask without right
// alignment.
bool Money(int code) { return (code >= 20 && code <= 23) || (code >= 26 && code <= 33); }

// An invalid date gives an empty value rather than an invalid date.
QVariant DateValue(const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); }
QVariant MoneyValue(Currency c) { return QVariant::fromValue(c); }

}  // namespace

// ---- The client

void TStatementClientSource::Prime() {
  // Without an engine the client stays null, so Eof holds and nothing prints.
  if (!engine_) return;
  engine_->Start();
  fields_.clear();
  const QStringList& names = engine_->ClientFieldNames();
  // Names are stored lower-case, so Value matches a layout field in any case.
  for (int i = 0; i < names.size(); ++i) fields_.insert(names[i].toLower(), i);
  client_ = engine_->Next();
  // The serial rises with every client read, restarts included, so a new client never matches the
  // serial recorded in the totals.
  ++serial_;
  primed_ = true;
}

void TStatementClientSource::First() {
  // A First right after Prime keeps the primed client instead of reading again. Clearing primed_
  // makes any later First restart the engine.
  if (!primed_) Prime();
  primed_ = false;
}

void TStatementClientSource::Next() {
  primed_ = false;
  // Past the last client, Next neither reads nor moves the serial.
  if (!client_) return;
  client_ = engine_->Next();
  ++serial_;
}

QVariant TStatementClientSource::Value(const QString& field) const {
  if (!client_) return {};
  const QString name = field.toLower();
  // These names are answered before the engine's own fields: the page is always 1, and Cli_aging1
  // to Cli_aging5 are zero amounts ("cli_aging" plus one digit is 10 characters).
  if (name == QLatin1String("cli_page")) return 1;
  if (name == QLatin1String("cli_date")) return engine_->Options().PrintDateText;
  if (name.startsWith(QLatin1String("cli_aging")) && name.size() == 10 && name.back() >= u'1' && name.back() <= u'5')
    return MoneyValue(Currency());
  const int i = fields_.value(name, -1);
  // An unknown name, or a position past the client's values, gives an empty value.
  return i >= 0 && i < client_->Values.size() ? client_->Values[i] : QVariant();
}

// ---- The rows

const TStatementRow* TStatementRowSource::Row() const {
  const TStatementClient* c = clients_.Client();
  // Null when there is no client or the position is past its rows, which is what ends the row band
  // for a client.
  return c && row_ < c->Rows.size() ? &c->Rows[row_] : nullptr;
}

bool TStatementRowSource::Eof() const { return Row() == nullptr; }

QVariant TStatementRowSource::Value(const QString& field) const {
  const TStatementRow* r = Row();
  if (!r) return {};
  // Built once, on the first call; each name's position in the list is its case number below.
  static const QHash<QString, int> names = [] {
    QHash<QString, int> n;
    int i = 0;
    for (const char* f : {"car_client", "car_invoice", "car_ref", "car_date", "car_type", "car_du_date", "car_amount",
                          "car_amount1", "car_debit", "car_credit", "car_balance", "car_days", "car_interest"})
      n.insert(QString::fromLatin1(f), i++);
    return n;
  }();
  switch (names.value(field.toLower(), -1)) {
    // The client code comes from the current client, not from the row.
    case 0: return clients_.Client()->Code;
    case 1: return r->Invoice;
    case 2: return r->Ref;
    case 3: return DateValue(r->Date);
    case 4: return r->Type;
    case 5: return DateValue(r->DueDate);
    case 6: return MoneyValue(r->Amount);
    case 7: return MoneyValue(r->Converted);
    case 8: return MoneyValue(r->Debit);
    case 9: return MoneyValue(r->Credit);
    case 10: return MoneyValue(r->Balance);
    case 11: return r->Days;
    case 12: return MoneyValue(r->Interest);
    default: return {};
  }
}

// ---- The totals

QVariant TStatementTotalsSource::Value(const QString& field) const {
  const QString name = field.toLower();
  // Only "curr_" plus one character is answered: "Curr_3" gives k = 3 and reads Curr[2], "Curr_8"
  // the page count, and "curr_9" or "curr_10" nothing.
  if (!name.startsWith(QLatin1String("curr_")) || name.size() != 6) return {};
  const int k = name.back().unicode() - u'0';
  if (k >= 1 && k <= 7) return MoneyValue(totals_.Curr[static_cast<size_t>(k - 1)]);
  if (k == 8) return totals_.Page;
  return {};
}

// ---- The report

Tcuststmt_qrfrm1::Tcuststmt_qrfrm1(Database& company, Database& root, TStatementRun run)
    : company_(company), root_(root), run_(std::move(run)), engine_(company, run_.Options) {
  // A layout whose items table starts with E, in either case, is the e-mailed layout.
  emailLayout_ = run_.Layout.Items.startsWith(QLatin1Char('E'), Qt::CaseInsensitive);
  clients_.SetEngine(&engine_);
  report_.SetTitle(run_.Title);
  BuildBands();
}

Tcuststmt_qrfrm1::~Tcuststmt_qrfrm1() = default;

void Tcuststmt_qrfrm1::BuildBands() {
  report_.SetDataSource(&clients_);
  pageHeader_ = report_.AddBand(TBandType::PageHeader, QStringLiteral("page_header"), 0);
  clientBand_ = report_.AddBand(TBandType::Detail, QStringLiteral("Header_band"), 0);
  clientBand_->SetForceNewPage(true);  // each client starts a page
  rowBand_ = report_.AddSubDetail(clientBand_, &rows_, QStringLiteral("Detail_band"), kRowHeight);
  pageFooter_ = report_.AddBand(TBandType::PageFooter, QStringLiteral("Footer_band"), 0);

  pageHeader_->OnBeforePrint = [this](TReportBand&, bool&) { PageHeaderBeforePrint(); };
  rowBand_->OnBeforePrint = [this](TReportBand&, bool&) { RowBeforePrint(); };
  rowBand_->OnAfterPrint = [this](TReportBand&) { RowAfterPrint(); };
  // The footer closes a client's statement: after its last row only, or on
  // every page with the e-mailed layout.
  pageFooter_->OnBeforePrint = [this](TReportBand&, bool& print) {
    // For a client with 12 rows, the printed layout skips the footer until Lines reaches 12. The
    // e-mailed layout prints it on every page.
    print = emailLayout_ || totals_.Lines >= totals_.LineTotal;
  };
  pageFooter_->OnAfterPrint = [this](TReportBand&) {
    // After the footer under the last row, the page count drops to 0, so the next header counts
    // from 1.
    if (totals_.Lines >= totals_.LineTotal) totals_.Page = 0;
  };
}

void Tcuststmt_qrfrm1::ReadCompany() {
  comp_.Clear();
  const QString table = QStringLiteral("comp.db");
  // Without comp.db, comp_ stays cleared, with no fields and no row.
  if (!root_.TableExists(table)) return;
  Table comp(root_, table);
  comp.Open();
  QStringList fields;
  QVariantList values;
  // When no row has the company code, comp_ gets no fields and no row.
  if (comp.FindKey({run_.CompanyCode})) {
    for (int i = 0; i < comp.FieldCount(); ++i) {
      TField& f = comp.Fields(i);
      // The company's password never reaches a printed page.
      if (f.FieldName().compare(QLatin1String("Comp_Passwd"), Qt::CaseInsensitive) == 0) continue;
      fields << f.FieldName();
      values << f.Value();
    }
  }
  comp_.SetFields(fields);
  if (!fields.isEmpty()) comp_.AppendRow(values);
  comp_.First();
}

bool Tcuststmt_qrfrm1::QuickRep1BeforePrint() {
  if (!HasStatementLayout(company_, run_.Layout)) return false;
  const TLayout layout = ReadLayout(company_, run_.Layout);
  // Returns before any band is sized or item built.
  if (!layout.Page || !SetLayoutPage(report_, *layout.Page)) return false;
  pageHeader_->SetHeight(Inches(layout.Page->HeaderLen));
  pageFooter_->SetHeight(Inches(layout.Page->FooterLen));
  // A row starts a new page once the position (tenths of a millimetre)
  // reaches the detail part's length (inches x 250) below the page
  // header's height (pixels x 2.5).
  breakAt_ = layout.Page->DetailLen * 250 + pageHeader_->Height() * 2.5;
  ReadCompany();

  TLayoutBuilder builder;
  builder.FieldNames = run_.FieldNames;
  builder.SourceNames = run_.SourceNames;
  builder.AddSource(QStringLiteral("table2"), &clients_);
  builder.AddSource(QStringLiteral("table3"), &rows_);
  builder.AddSource(QStringLiteral("table4"), &comp_);
  builder.AddSource(QStringLiteral("virmem"), &virmem_);
  // Each item's band letter, in either case, picks its band: E and H go to the page header, D to
  // the row band, F and B to the footer.
  for (QChar letter : {u'E', u'H', u'h', u'e'}) builder.MapBand(letter, pageHeader_);
  for (QChar letter : {u'D', u'd'}) builder.MapBand(letter, rowBand_);
  for (QChar letter : {u'F', u'f', u'B', u'b'}) builder.MapBand(letter, pageFooter_);
  builder.SetRowBand(rowBand_);
  if (!run_.LogoListFile.isEmpty()) builder.SetLogo(run_.LogoListFile, pageHeader_);
  builder.OnItem = [](const TLayoutItem& made) {
    // Items without a field keep the builder's settings. Field items take alignment and the money
    // mask from their code.
    if (made.FieldName.isEmpty()) return;
    if (RightAligned(made.Code)) made.Item->SetAlignment(Qt::AlignRight);
    if (Money(made.Code)) made.Item->SetDesignMask(kMoney);
  };
  builder.Build(layout.Rows);
  SetQRCurrencyMasks(&report_);
  SetReportCurrency(&report_, run_.ReportCurrency);
  return true;
}

void Tcuststmt_qrfrm1::StartClient() {
  const TStatementClient* c = clients_.Client();
  // Runs once per client, on the first page header whose serial differs from the recorded one.
  totals_.Curr = {};
  totals_.Page = 0;
  totals_.Lines = 0;
  // No current client means a line total of 0.
  totals_.LineTotal = c ? static_cast<int>(c->Rows.size()) : 0;
  totals_.Client = clients_.Serial();
}

void Tcuststmt_qrfrm1::PageHeaderBeforePrint() {
  // The first page of a run is laid out before the report reads its first
  // client: the client is read here, so that the page shows it.
  if (report_.PageNumber() == 1) clients_.Prime();
  if (clients_.Serial() != totals_.Client) StartClient();
  ++totals_.Page;
}

void Tcuststmt_qrfrm1::RowBeforePrint() {
  // 254 tenths of a millimetre per inch: a row one inch down sits at 254.
  const double tenthsOfMm = report_.CurrentY() * 254.0 / kReportUnitsPerInch;
  if (tenthsOfMm >= breakAt_) report_.NewPage();
}

void Tcuststmt_qrfrm1::RowAfterPrint() {
  const TStatementRow* r = rows_.Row();
  if (!r) return;
  ++totals_.Lines;
  // The row's Column picks the total it adds to (Column 2 adds to Curr[1], read as Curr_6's
  // neighbour Curr_2). With Converted 100 and Interest 5, Curr_6 gains 105 and Curr_7 gains 5.
  totals_.Curr[static_cast<size_t>(r->Column - 1)] += r->Converted;
  totals_.Curr[5] += r->Converted + r->Interest;
  totals_.Curr[6] += r->Interest;
}
