/*
 * Defines the job-cost tables `jcproject` and `jctrans`, reads whether job costing is on, checks
 * that a project exists, and writes purchasing rows into `jctrans`. TJobCostWriter keeps one open
 * `jctrans` cursor and two prepared queries for its lifetime. Insert numbers each row as the
 * greatest sequence plus one and retries upward when the key is already taken;
 * DeleteOrderRowsOnceCommitted removes a reference's order rows only when committed rows already
 * exist for it.
 */
#include "purchasing/common/job_cost.h"

#include <QDateTime>

#include "runtime/db/company_schema.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "runtime/link/linku.h"

namespace {

QString S(const char* s) { return QString::fromLatin1(s); }

TFieldDef Field(const char* name, TFieldType type, int size = 0) { return TFieldDef{S(name), type, size}; }

// Older companies get the tables when they are opened.
const TCompanyTables kJobCostTables(31, [] { return QList<TTableDef>{JcprojectTableDef(), JctransTableDef()}; });

}  // namespace

TTableDef JcprojectTableDef() {
  using T = TFieldType;
  return TTableDef{S("jcproject"), {Field("JcProject_no", T::Text, 10), Field("JcProject_desc", T::Text, 40)}, {S("JcProject_no")}, {}};
}

TTableDef JctransTableDef() {
  using T = TFieldType;
  return TTableDef{S("jctrans"),
                   {Field("JcTrans_Seq", T::Long), Field("JcTrans_Project", T::Text, 10), Field("JcTrans_Phase", T::Text, 10),
                    Field("JcTrans_Comp", T::Text, 10), Field("JcTrans_Date", T::Date), Field("JcTrans_Type", T::Long),
                    Field("JcTrans_Vol", T::Number), Field("JcTrans_Taux", T::Number), Field("JcTrans_Period", T::Long),
                    Field("JcTrans_Ref", T::Text, 10), Field("JcTrans_Desc", T::Text, 60), Field("JcTrans_UM", T::Text, 10),
                    Field("JcTrans_Tot", T::Number), Field("JcTrans_Source", T::Long), Field("JcTrans_Stamp", T::Timestamp),
                    Field("JcTrans_User", T::Text, 30), Field("JcTrans_TypeDesc", T::Text, 40)},
                   {S("JcTrans_Seq")},
                   {{S("ByReference"), {S("JcTrans_Ref")}, 0}}};
}

bool JobCostInUse(const TSettingsStore& store) {
  // A missing entry reads as "N", so job costing is off unless the stored value is exactly "Y",
  // with case mattering.
  return store.ReadString(S("Tyrg"), S("JobCost"), S("N")) == QLatin1String("Y");
}

bool ProjectExists(Database& db, const QString& code) {
  Query q(db, S("SELECT COUNT(*) AS mycount FROM jcproject WHERE jcproject_no = :pcode"));
  q.SetParam(S("pcode"), code);
  q.Open();
  // Any count above 0 means the project code is present.
  return q.AsInteger(S("mycount")) > 0;
}

TJobCostWriter::TJobCostWriter(Database& db)
    : db_(db),
      jctrans_(std::make_unique<Table>(db, S("jctrans"))),
      committed_(std::make_unique<Query>(
          db, S("SELECT COUNT(*) AS mycount FROM jctrans WHERE jctrans_ref = :pref AND jctrans_source = :psource "
                "AND jctrans_type = :ptype"))),
      greatest_(std::make_unique<Query>(db, S("SELECT MAX(jctrans_seq) AS mymax FROM jctrans"))) {
  jctrans_->Open();
}

TJobCostWriter::~TJobCostWriter() = default;

int TJobCostWriter::DeleteOrderRowsOnceCommitted(const QString& reference) {
  committed_->SetParam(S("pref"), reference);
  committed_->SetParam(S("psource"), kJobCostSourcePurchasing);
  committed_->SetParam(S("ptype"), kJobCostTypeCommitted);
  committed_->Open();
  const qint64 committed = committed_->AsInteger(S("mycount"));
  committed_->Close();
  // With no committed rows for the reference, nothing is deleted and 0 is returned without opening
  // a cursor.
  if (committed == 0) return 0;
  // Through a cursor, so that the order's local transaction puts the rows
  // back when it rolls back.
  Table rows(db_, S("jctrans"));
  rows.Open();
  rows.SetFilter(S("JcTrans_Ref = ? AND JcTrans_Source = ? AND JcTrans_Type = ?"),
                 {reference, kJobCostSourcePurchasing, kJobCostTypeOrder});
  int deleted = 0;
  // Always deletes the first row until the filtered cursor is empty, so the loop does not rely on
  // where Delete leaves the cursor; the count returned is the number of rows removed.
  while (!rows.IsEmpty()) {
    rows.First();
    rows.Delete();
    ++deleted;
  }
  return deleted;
}

qint64 TJobCostWriter::Insert(const TJobCostRow& row) {
  greatest_->Open();
  // MAX over an empty table is null, so the first row gets 1; otherwise a greatest sequence of 41
  // gives 42.
  qint64 seq = greatest_->IsNull(S("mymax")) ? 1 : greatest_->AsInteger(S("mymax")) + 1;
  greatest_->Close();
  Table& t = *jctrans_;
  const auto set = [&t](const char* field, const QVariant& value) { t.FieldByName(S(field)).SetValue(value); };
  // Taken once, so every retry of the same row carries one timestamp.
  const QDateTime stamp = QDateTime::currentDateTime();
  for (;;) {
    t.Append();
    try {
      set("JcTrans_Seq", seq);
      set("JcTrans_Project", row.Project);
      set("JcTrans_Phase", QString());
      set("JcTrans_Comp", QString());
      set("JcTrans_Date", row.Date);
      set("JcTrans_Type", row.Type);
      t.FieldByName(S("JcTrans_Vol")).SetAsCurrency(row.Volume);
      set("JcTrans_Taux", 1.0);
      set("JcTrans_Period", row.Period);
      set("JcTrans_Ref", row.Reference);
      set("JcTrans_Desc", row.Description);
      t.FieldByName(S("JcTrans_UM")).Clear();
      t.FieldByName(S("JcTrans_Tot")).SetAsCurrency(row.Total);
      set("JcTrans_Source", kJobCostSourcePurchasing);
      set("JcTrans_Stamp", stamp);
      set("JcTrans_User", LinkSection.UserName);
      set("JcTrans_TypeDesc", row.TypeDescription);
      // Success returns the sequence used; false means that key already exists, and the loop goes
      // on.
      if (t.PostUnlessKeyExists()) return seq;
    } catch (...) {
      t.Cancel();
      throw;
    }
    // Another station took the sequence meanwhile.
    t.Cancel();
    // Tries the next number; when several are taken it climbs one at a time until a post succeeds.
    ++seq;
  }
}
