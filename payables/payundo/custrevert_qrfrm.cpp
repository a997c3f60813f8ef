/*
 * Lays out a list report of one supplier's undone payables rows. The page header shows the
 * supplier and the column headings, and the detail band prints one archived `cpayundo` row. A
 * sub-detail band prints that row's `glundoap` lines, and a summary band counts the detail rows.
 * The constructor only builds the layout. Run opens read-only cursors, plugs them into `rows_` and
 * TLines, runs the caller's action and unplugs them again. TLines reads the master's current row
 * each time the sub-detail starts and ranges its cursor on that row's key.
 */
#include "payables/payundo/custrevert_qrfrm.h"

#include <tuple>

#include "runtime/db/table.h"
#include "runtime/report/report_table_source.h"
#include "runtime/settings/regional.h"

namespace {

// The vertical positions within the page header, in report units.
constexpr double kSupplierTop = 40;  // the supplier's line
constexpr double kHeadingTop = 58;   // the column headings
constexpr double kHeaderHeight = 76;
// Columns of the rows (report units from the left margin).
constexpr double kInvoice = 0, kRef = 75, kDate = 150, kDue = 220, kType = 290, kAmount = 370, kAmountWidth = 90,
                 kUser = 480, kStamp = 560;
// Columns of the journal lines, indented under their row.
constexpr double kAccount = 75, kDescription = 150, kDebit = 370, kCredit = 480;
// The mask gives thousands grouping and two decimals, with a leading minus for negative amounts.
const QString kMoney = QStringLiteral("###,###,##0.00;-###,###,##0.00");

}  // namespace

// The archived lines of the report's current row: of its reference for a
// payment, of its invoice otherwise, and of its date; none while no cursor
// is attached.
class Tcustrevert_qrfrm::TLines : public TReportDataSource {
 public:
  // Keeps a reference to the master. `rows_` is declared before `lines_`, so the master is built
  // before this object and destroyed after it.
  explicit TLines(const TReportDataSource& master) : master_(master) {}
  void Attach(Table* lines) {
    lines_ = lines;
    // Each table attached gets a fresh table source. Attaching nullptr drops the source, and Eof
    // then stays true.
    source_ = lines ? std::make_unique<TTableDataSource>(*lines) : nullptr;
  }
  // Called at each master row. It narrows the range again, so the lines cursor follows the detail
  // band row by row.
  void First() override {
    if (!lines_) return;
    // Type "2" is a payment, archived under its reference; the other types are archived under
    // their invoice. For example, a payment with reference P7 ranges on (P7, its date).
    const bool payment = master_.Value(QStringLiteral("Cap_type")).toString() == QLatin1String("2");
    const QVariantList key{master_.Value(QLatin1String(payment ? "Cap_ref" : "Cap_invoice")).toString(),
                           master_.Value(QStringLiteral("Cap_date")).toDate()};
    // Equal lower and upper keys on the index "ByReference" (set in Run) keep only the lines with
    // exactly that reference and date.
    lines_->SetRange(key, key);
    source_->First();
  }
  void Next() override {
    if (source_) source_->Next();
  }
  // A detached source reports end of data, so the band prints nothing.
  bool Eof() const override { return !source_ || source_->Eof(); }
  QVariant Value(const QString& field) const override { return source_ ? source_->Value(field) : QVariant(); }

 private:
  const TReportDataSource& master_;
  Table* lines_ = nullptr;
  std::unique_ptr<TTableDataSource> source_;
};

Tcustrevert_qrfrm::Tcustrevert_qrfrm(QWidget* parent)
    : TListReportForm(QStringLiteral("custrevert_qrfrm"), QStringLiteral("Deleted transactions - accounts payable"),
                      kHeaderHeight, &rows_, parent) {
  Label(PageHeader, "SupplierLabel", QStringLiteral("Supplier:"), 0, kSupplierTop)->SetBold(true);
  SupplierValue = Label(PageHeader, "SupplierValue", QString(), kRef, kSupplierTop);
  for (const auto& [name, caption, left] :
       {std::tuple{"InvoiceHead", "Invoice", kInvoice}, std::tuple{"RefHead", "Reference", kRef},
        std::tuple{"DateHead", "Date", kDate}, std::tuple{"DueHead", "Date due", kDue}, std::tuple{"TypeHead", "Type", kType},
        std::tuple{"UserHead", "Deleted by", kUser}, std::tuple{"StampHead", "Time deleted", kStamp}})
    Label(PageHeader, name, QString::fromLatin1(caption), left, kHeadingTop)->SetBold(true);
  // The amount heading gets the same left edge, width and right alignment as the amount fields, so
  // the heading lines up with the figures.
  Label(PageHeader, "AmountHead", QStringLiteral("Amount"), kAmount, kHeadingTop, kAmountWidth, Qt::AlignRight)->SetBold(true);

  Field(Detail, &rows_, "Cap_invoice", kInvoice, 0, 70);
  Field(Detail, &rows_, "Cap_ref", kRef, 0, 70);
  Field(Detail, &rows_, "Cap_date", kDate, 0, 65);
  Field(Detail, &rows_, "Cap_du_date", kDue, 0, 65);
  // `strtype` and `stamp` are calculated fields that Run adds; they resolve only while Run has a
  // source attached.
  Field(Detail, &rows_, "strtype", kType, 0, 75);
  Field(Detail, &rows_, "Cap_amount", kAmount, 0, kAmountWidth, Qt::AlignRight)->SetDesignMask(kMoney);
  Field(Detail, &rows_, "Cap_user", kUser, 0, 75);
  Field(Detail, &rows_, "stamp", kStamp, 0, 150);

  // Built after `rows_` so that the lines can read the current detail row as their master.
  lines_ = std::make_unique<TLines>(rows_);
  LinesBand = QuickRep1->AddSubDetail(Detail, lines_.get(), QStringLiteral("LinesBand"), kLine);
  Field(LinesBand, lines_.get(), "Gla_account", kAccount, 0, 70);
  Field(LinesBand, lines_.get(), "Gla_description", kDescription, 0, 210);
  Field(LinesBand, lines_.get(), "Gla_debit", kDebit, 0, kAmountWidth, Qt::AlignRight)->SetDesignMask(kMoney);
  Field(LinesBand, lines_.get(), "Gla_credit", kCredit, 0, kAmountWidth, Qt::AlignRight)->SetDesignMask(kMoney);

  TReportBand* summary = QuickRep1->AddBand(TBandType::Summary, QStringLiteral("SummaryBand"), 2 * kLine);
  Label(summary, "CountLabel", QStringLiteral("Transactions deleted:"), kInvoice, 6)->SetBold(true);
  DeletedCount = new TReportSum(summary, QStringLiteral("DeletedCount"));
  DeletedCount->SetGeometry(kDate, 6, 60, 0);
  DeletedCount->SetAutoSize(false);
  DeletedCount->SetFontSize(kFont);
  DeletedCount->SetBold(true);
  // Counts the prints of the detail band, one per undone row; the journal lines are not counted.
  DeletedCount->SetCount(Detail);
}

Tcustrevert_qrfrm::~Tcustrevert_qrfrm() = default;

void Tcustrevert_qrfrm::Run(Database& db, const QString& supplier, const QString& name,
                            const std::function<QString(const QString&)>& typeName,
                            const std::function<void(TReport&)>& action) {
  // The cursors are local to Run. `detach` is declared after them, so it is destroyed first, and
  // the report sources are unplugged before these tables close.
  Table undone(db, QStringLiteral("cpayundo")), archived(db, QStringLiteral("glundoap"));
  for (Table* t : {&undone, &archived}) {
    t->SetReadOnly(true);
    t->Open();
  }
  undone.SetIndexName(QStringLiteral("BySupplier"));
  // The range on "BySupplier" keeps only the given supplier's rows.
  undone.SetRange({supplier}, {supplier});
  archived.SetIndexName(QStringLiteral("ByReference"));
  TTableDataSource table(undone);
  TField& type = undone.FieldByName(QStringLiteral("Cap_type"));
  // The lambdas capture `typeName`, `type` and `stamp` by reference. They are valid only during
  // Run, which is why the sources are detached on the way out.
  table.AddCalculatedField(QStringLiteral("strtype"), [&]() -> QVariant { return typeName(type.AsString()); });
  // The time of the undo with its date.
  TField& stamp = undone.FieldByName(QStringLiteral("Cap_stamp"));
  // For example, a stamp at 14:05:09 prints as the regional short date, a space, and then
  // 14:05:09.
  table.AddCalculatedField(QStringLiteral("stamp"), [&]() -> QVariant {
    const QDateTime t = stamp.AsDateTime();
    return DateText(t.date(), FormatSettings().ShortDateFormat) + QLatin1Char(' ') + t.time().toString(QStringLiteral("HH:mm:ss"));
  });
  rows_.SetSource(&table);
  lines_->Attach(&archived);
  // The destructor runs on a normal return and also when `action` throws, so the report never
  // keeps sources that point at destroyed cursors.
  struct TDetach {
    TFilteredDataSource& rows;
    TLines& lines;
    ~TDetach() {
      rows.SetSource(nullptr);
      lines.Attach(nullptr);
    }
  } detach{rows_, *lines_};
  // The supplier's code and name are separated by two spaces.
  SupplierValue->SetCaption(supplier + QStringLiteral("  ") + name);
  StampRun();
  action(*QuickRep1);
}
