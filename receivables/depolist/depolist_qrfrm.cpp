/*
 * Lays out the list-of-deposits report in code and runs it over the selected deposits. The
 * constructor places the header labels, the detail fields and a summary band with the count and
 * total. Run opens the deposits' cursor in the chosen order and adds a calculated name that looks
 * client names up in batches. It then sets that table as the rows for the duration of the report
 * action and detaches it afterwards.
 */
#include "receivables/depolist/depolist_qrfrm.h"

#include <QHash>
#include <optional>
#include <tuple>

#include "runtime/db/table.h"
#include "runtime/report/report_table_source.h"
#include "runtime/settings/currency.h"

namespace {

constexpr double kBankTop = 40;     // the header's "Bank account:" line
constexpr double kHeadingTop = 64;  // the column headings
constexpr double kHeaderHeight = 84;
// Columns (report units from the left margin).
constexpr double kReference = 0, kClient = 100, kName = 190, kDate = 450, kAmount = 530, kAmountWidth = 110;
const QString kMoney = QStringLiteral("$###,###,##0.00");
const QString kAmountField = QStringLiteral("Concil_montant");
// Client names read together, and kept, at most.
constexpr int kNamesRead = 256;
constexpr qsizetype kNamesKept = 4096;

}  // namespace

Tdepolist_qrfrm::Tdepolist_qrfrm(QWidget* parent)
    : TListReportForm(QStringLiteral("depolist_qrfrm"), QStringLiteral("List of deposits"), kHeaderHeight, &rows_,
                      parent) {
  Label(PageHeader, "BankLabel", QStringLiteral("Bank account:"), 0, kBankTop)->SetBold(true);
  // The value starts 15 units right of the client column, after the bold label.
  BankValue = Label(PageHeader, "BankValue", QString(), kClient + 15, kBankTop);
  for (const auto& [name, caption, left] :
       {std::tuple{"ReferenceHead", "Deposit number", kReference}, std::tuple{"ClientHead", "Client", kClient},
        std::tuple{"NameHead", "Description", kName}, std::tuple{"DateHead", "Date", kDate}})
    Label(PageHeader, name, QString::fromLatin1(caption), left, kHeadingTop)->SetBold(true);
  Label(PageHeader, "AmountHead", QStringLiteral("Amount"), kAmount, kHeadingTop, kAmountWidth, Qt::AlignRight)
      ->SetBold(true);

  Field(Detail, &rows_, "Concil_reference", kReference, 0, 85);
  Field(Detail, &rows_, "Concil_fou_cli_emp", kClient, 0, 85);
  Field(Detail, &rows_, "name", kName, 0, 255);
  Field(Detail, &rows_, "Concil_date", kDate, 0, 75);
  // Same left and width as the Amount heading, right-aligned beneath it.
  Field(Detail, &rows_, "Concil_montant", kAmount, 0, kAmountWidth, Qt::AlignRight)->SetDesignMask(kMoney);

  // The number of deposits and their total.
  TReportBand* summary = QuickRep1->AddBand(TBandType::Summary, QStringLiteral("SummaryBand"), 2 * kLine + 10);
  auto* rule = new TReportShape(summary, QStringLiteral("TotalRule"));
  rule->SetGeometry(kAmount, 0, kAmountWidth, 1);
  Label(summary, "CountLabel", QStringLiteral("Number of deposits:"), kName, 3)->SetBold(true);
  Label(summary, "TotalLabel", QStringLiteral("Total:"), kDate, 3)->SetBold(true);
  auto sum = [&](const char* name, double left, double width) {
    auto* item = new TReportSum(summary, QString::fromLatin1(name));
    item->SetGeometry(left, 3, width, 0);
    item->SetAutoSize(false);
    item->SetAlignment(Qt::AlignRight);
    item->SetFontSize(kFont);
    item->SetBold(true);
    return item;
  };
  // The count and the sum both run over the detail band, so they cover exactly the listed
  // deposits.
  sum("DepositCount", kName + 120, 60)->SetCount(Detail);
  TReportSum* total = sum("DepositTotal", kAmount, kAmountWidth);
  total->SetSum(Detail, kAmountField);
  total->SetDesignMask(kMoney);
}

Tdepolist_qrfrm::~Tdepolist_qrfrm() = default;

void Tdepolist_qrfrm::Run(Database& db, const TDepositSelection& selection, TDepositOrder order,
                          const std::function<void(TReport&)>& action) {
  // The check on references runs only for the deposit-number order; other orders skip that
  // statement.
  const bool digits = order == TDepositOrder::Reference && SelectedReferencesAreDigits(db, selection);
  Table concil(db);
  // The cursor reads these five fields only, and the name field uses two of them.
  concil.SetFieldsRead({QStringLiteral("Concil_reference"), QStringLiteral("Concil_fou_cli_emp"),
                        QStringLiteral("Concil_nom"), QStringLiteral("Concil_date"), kAmountField});
  SelectDeposits(concil, selection, order, digits);
  Table cli(db, QStringLiteral("cli"));
  cli.SetReadOnly(true);
  cli.SetFieldsRead({QStringLiteral("Cli_code"), QStringLiteral("Cli_name")});
  cli.Open();

  // The client's name, or the deposit's own when no client has its code.
  // A code not known yet is read by key together with the codes of the
  // deposits the cursor holds ahead of it: one statement per window.
  QHash<QString, std::optional<QString>> names;
  TTableDataSource table(concil);
  TField& code = concil.FieldByName(QStringLiteral("Concil_fou_cli_emp"));
  TField& own = concil.FieldByName(QStringLiteral("Concil_nom"));
  TField& clientCode = cli.FieldByName(QStringLiteral("Cli_code"));
  TField& clientName = cli.FieldByName(QStringLiteral("Cli_name"));
  table.AddCalculatedField(QStringLiteral("name"), [&]() -> QVariant {
    const QString c = code.AsString();
    // A deposit without a client takes its own name with no lookup.
    if (c.isEmpty()) return own.AsString();
    if (!names.contains(c)) {
      // Once more than 4096 codes are cached, the cache starts over before the new code is added.
      if (names.size() > kNamesKept) names.clear();
      QList<QVariantList> keys{{c}};
      // The empty placeholder marks the code as asked. If no client has it, the placeholder stays
      // and the deposit's own name is used, with no further lookup.
      names.insert(c, std::nullopt);
      // Up to 256 values the cursor holds ahead are added as keys, skipping empty and cached
      // codes. One VisitKeys then reads at most 257 codes.
      for (const QVariant& ahead : concil.HeldValues(code.FieldName(), kNamesRead)) {
        const QString a = ahead.toString();
        if (!a.isEmpty() && !names.contains(a)) {
          names.insert(a, std::nullopt);
          keys << QVariantList{a};
        }
      }
      // Each client found replaces its placeholder with its name.
      cli.VisitKeys(keys, [&] { names.insert(clientCode.AsString(), clientName.AsString()); });
    }
    // Found name, otherwise the deposit's own.
    return names.value(c).value_or(own.AsString());
  });
  rows_.SetSource(&table);
  struct TDetach {
    TFilteredDataSource& rows;
    // Declared after `table`, so the destructor detaches rows_ before the local source and cursor
    // are destroyed, even when `action` throws.
    ~TDetach() { rows.SetSource(nullptr); }
  } detach{rows_};

  BankValue->SetCaption(selection.Bank.Description);
  // The report's currency follows the chosen bank's slot.
  SetReportCurrency(QuickRep1, selection.Bank.Slot);
  StampRun();
  // The report reads the cursor only inside `action`, while `concil`, `cli` and `names` are alive.
  action(*QuickRep1);
}
