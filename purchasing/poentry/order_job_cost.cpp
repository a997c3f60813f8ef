/*
 * Writes a purchase order's job-cost row from inside the entry's save. The constructor hooks the
 * entry's InsideSaveWrite, Choose or Skip sets the period before the save, and Write reads the
 * header while the save is writing it, clears the order's earlier rows through the writer and
 * inserts one row. With no period chosen, or after Skip, the save writes and deletes nothing.
 */
#include "purchasing/poentry/order_job_cost.h"

#include <QPointer>

#include "runtime/db/table.h"

namespace {

QString S(const char* s) { return QString::fromLatin1(s); }

}  // namespace

TOrderJobCost::TOrderJobCost(TOrderEntry& entry, Database& order, QString typeDescription)
    : QObject(&entry),
      entry_(entry),
      writer_(order),
      sup_(std::make_unique<Table>(order, S("sup"))),
      typeDescription_(std::move(typeDescription)) {
  sup_->SetReadOnly(true);
  sup_->Open();
  // It may go before the entry (a test's) or with it (the plug-in's).
  entry_.InsideSaveWrite = [self = QPointer<TOrderJobCost>(this)] {
    if (self) self->Write();
  };
}

TOrderJobCost::~TOrderJobCost() = default;

void TOrderJobCost::Choose(int period) { period_ = period; }

void TOrderJobCost::Skip() { period_.reset(); }

void TOrderJobCost::Write() {
  if (!period_) return;
  Table& h = entry_.HeaderTable();
  const auto field = [&h](const char* name) -> TField& { return h.FieldByName(S(name)); };
  const QString number = field("Cfhdr_order_number").AsString();
  // This runs before the Cfhdr_UpdatedJC test, so it happens even when the flag stops the insert.
  writer_.DeleteOrderRowsOnceCommitted(number);
  if (field("Cfhdr_UpdatedJC").AsBoolean()) return;
  TJobCostRow row;
  row.Project = field("Cfhdr_project").AsString();
  row.Date = field("Cfhdr_date").AsDate();
  row.Type = kJobCostTypeOrder;
  row.Volume = row.Total = field("Cfhdr_total").AsCurrency();
  row.Period = *period_;
  row.Reference = number;
  if (sup_->FindKey({field("Cfhdr_supplier").AsString()})) row.Description = sup_->FieldByName(S("Sup_name")).AsString();
  row.TypeDescription = typeDescription_;
  writer_.Insert(row);
}
