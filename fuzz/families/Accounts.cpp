// Cases of the item families' fuzz target for the accounts family: a share record's text form, a
// fee schedule, the fee percents by asset class, the per-payer props of a transfer-in pay, and the
// settings texts of the account classes; the "TFSE" records of transfers between accounts, the
// "entryID,itemID"=amount transfer lines, an aggregated fee's "PortList" and a guaranteed
// product's successors.
#include "fuzz/families/FamilyFuzz.h"

#include <cmath>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "items/plans/ZQFnGMWP.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnPortfolioFees.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "portfolio/ZQPTTools_Breakdown.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace zqfuzz {

namespace {

using namespace zq;

// The record text: what reads writes a text that reads back to the same text; what does not read
// leaves the record at its defaults.
void RunRecordText(zqtest::PlanFixture&, const std::string& Text) {
  TPortSubclsShares r;
  const std::string defaults = r.ToText();
  if (!r.FromText(Text)) {
    if (r.ToText() != defaults) Fail("a share record that does not read is half applied");
    return;
  }
  const std::string once = r.ToText();
  TPortSubclsShares again;
  if (!again.FromText(once) || again.ToText() != once) Fail("a share record does not write back equal");
  (void)r.LastPriceAmount();
  r.SetLastPriceAmount(1);
}

std::string WriteBrackets(const std::vector<TFeeBracket>& B) {
  std::string s;
  for (const TFeeBracket& b : B) s += FloatToStrDot(b.Threshold) + ":" + FloatToStrDot(b.Rate) + "|";
  return s;
}

// A fee schedule: what reads writes back equal, and every fee of it can be asked for.
void RunFeeBrackets(zqtest::PlanFixture&, const std::string& Text) {
  std::vector<TFeeBracket> b = ReadFeeBrackets(Text);
  if (!b.empty()) b[0].Threshold = 0;  // the first threshold is not read
  const std::string once = WriteBrackets(b);
  if (WriteBrackets(ReadFeeBrackets(once)) != once) Fail("a fee schedule does not write back equal");
  for (double v : {-1.0, 0.0, 499.99, 100000.0, 1e12}) {
    (void)TPortfolioBase::GetAddFlatFeesProc(Text, v);
    (void)TPortfolioBase::GetAddGraduatedFees(Text, v);
    (void)TPortfolioBase::GetAddFeesProc(Text, false, v);
    (void)TPortfolioBase::GetAddFeesValue(v, PFT_VALPROC, 1, Text, true, nullptr, "");
  }
}

// The fee percents by asset class.
void RunClassPercents(zqtest::PlanFixture&, const std::string& Text) {
  TFeesAssetClassesPr d;
  ReadFeesAssetClasses(Text, d);
  for (const auto& [uid, p] : d)
    if (!(p > 0)) Fail("an asset-class percent that is not positive was kept");
  const std::string once = WriteFeesAssetClasses(d);
  TFeesAssetClassesPr again;
  ReadFeesAssetClasses(once, again);
  if (WriteFeesAssetClasses(again) != once) Fail("asset-class percents do not write back equal");
}

// An account entry with an ownership child and a transfer-in child.
TPortfolio* NewFuzzAccount(zqtest::PlanFixture& F, std::int32_t EntryID) {
  if (!F.Entry(EntryID)) zqtest::AddAccountEntries(*F.Chart);
  TFinItem* item = F.NewItem(EntryID);
  for (int i = 0; i < item->Entry()->Children.Count(); ++i) F.NewItem(item->Entry()->Children.Get(i), item);
  item->DecodeSpecProps();
  item->AfterLoaded();
  auto* a = ItemAs<TPortfolio>(item);
  if (!a || !a->TransInItem() || !a->Ownership) Fail("the account entry does not make an account");
  return a;
}

// A transfer-in pay's props shared among its two payers, and the child's own settings.
void RunTransInProps(zqtest::PlanFixture& F, const std::string& Text) {
  TPortTransIn* t = NewFuzzAccount(F, 2232)->TransInItem();
  TPay* pay = F.AddPay(t, 2025, 100, {{F.Paul, 60}, {F.Mary, 40}});
  pay->SetProps(Text);
  t->SpecProps().SetText(Text);
  t->DecodeSpecProps();
  t->EncodeSpecProps();
  const std::string props = pay->Props(), settings = t->SpecProps().Text();
  t->DecodeSpecProps();
  t->EncodeSpecProps();
  if (pay->Props() != props || t->SpecProps().Text() != settings)
    Fail("transfer-in props do not write back equal");
}

void RunAccountSettingsOf(zqtest::PlanFixture& F, const std::string& Text);

// An account's settings text: the fields it decodes write a text that decodes to the same text.
void RunAccountSettings(zqtest::PlanFixture& F, const std::string& Text) {
  try {
    RunAccountSettingsOf(F, Text);
  } catch (const Exception&) {
    // A clear error of the library about what the settings hold is an answer, not a fault.
  }
}

void RunAccountSettingsOf(zqtest::PlanFixture& F, const std::string& Text) {
  for (std::int32_t id : {948, 2232, 6213}) {
    TPortfolio* a = NewFuzzAccount(F, id);
    a->SpecProps().SetText(Text);
    a->DecodeSpecProps();
    a->EncodeSpecProps();
    const std::string once = a->SpecProps().Text();
    a->DecodeSpecProps();
    a->EncodeSpecProps();
    if (a->SpecProps().Text() != once) Fail("account settings do not write back equal");
    (void)a->GetAddFees(2025, 100000);
    (void)a->UsedPA(1);
    double fee = 0;
    std::string brackets;
    TFeesType type = PFT_DLR;
    a->GetAddFeesVal(2026, fee, brackets, type);
    a->InitShares();
  }
}

// A projected account (entry 2240) with its children, owned by Paul, its ownership running from
// 2024 to 2030 with a pay for 2025.
TPortfolio* NewProjectedAccount(zqtest::PlanFixture& F) {
  if (!F.Entry(2240)) zqtest::AddProjectedAccountEntries(*F.Chart);
  TFinItem* item = F.NewItem(2240);
  for (int i = 0; i < item->Entry()->Children.Count(); ++i) {
    TFinItem* c = F.NewItem(item->Entry()->Children.Get(i), item);
    c->fdtStart = EncodeDate(2024, 1, 1);
    c->fdtEnd = EncodeDate(2030, 12, 31);
  }
  item->DecodeSpecProps();
  item->AfterLoaded();
  auto* a = ItemAs<TPortfolio>(item);
  if (!a || !a->TransIn || !a->Ownership || a->TransOut()->Count() == 0) Fail("the projected account entry");
  F.AddPay(a->Ownership, 2025, 10000, {{F.Paul, 100}})->SetProps("5|0||0");
  return a;
}

bool Bad(double v) { return !std::isfinite(v) || v < 0; }

// "TFSE" records on both sides of a transfer: the checks never report a negative or non-finite
// amount, and what a check removes it removes whole.
void RunTFSERecords(zqtest::PlanFixture& F, const std::string& Text) {
  TPortfolio* from = NewProjectedAccount(F);
  TPortfolio* to = NewProjectedAccount(F);
  // The text may name the other account by its ID.
  std::string text = Text;
  for (std::size_t at = text.find('#'); at != std::string::npos; at = text.find('#'))
    text.replace(at, 1, std::to_string(at % 2 ? from->ItemID() : to->ItemID()));
  TPay* in = F.AddPay(to->TransIn, 2025, 500, {{F.Paul, 100}});
  in->SetProps(text);
  TPay* out = F.AddPay(from->TransOut()->Get(0), 2025, 500, {{F.Paul, 100}});
  out->SetProps(text);
  for (bool first : {true, false}) {
    if (Bad(to->GetTransferIntoEntryValue(2025, first))) Fail("a transfer in that is not an amount");
    TPay* o = from->TransOut()->Get(0)->PayByYear(2025);
    if (o && Bad(from->CheckTranfterOutToSelfKindEntry(o, first, 1000))) Fail("a transfer out that is not an amount");
    if (o && Bad(o->NomVal())) Fail("reverting a transfer out went below 0");
  }
  for (bool first : {true, false})
    if (Bad(from->GetTransferOutEntryValue(2025, first, nullptr, 1000))) Fail("the year's transfers out");
  from->ClearTransOut(2025);
  if (const TPay* o = from->TransOut()->Get(0)->PayByYear(2025); o && o->NomVal() < 0)
    Fail("taking back a transfer out went below 0");
  to->SetTranfterInFromSelfKindEntry(2026, 7, from, 250);
  if (to->GetTransferIntoEntryValue(2026, false) != 250) Fail("a recorded transfer is not confirmed");
}

// Transfer lines of a receiving pay: an account removes its own line and nothing else, and never
// leaves a pay below 0.
void RunTransferLines(zqtest::PlanFixture& F, const std::string& Text) {
  TPortfolio* a = NewProjectedAccount(F);
  TFinItem* target = NewProjectedAccount(F)->TransIn;
  const std::string key = "2240," + std::to_string(a->ItemID());
  for (const std::string& props : {Text, key + "=" + Text, Text + "\n" + key + "=100"}) {
    TPay* p = F.AddPay(target, 2025, 100);
    p->SetProps(props);
    TStringList before;
    before.SetText(props);
    const int lines = before.Count();
    const bool had = before.IndexOfName(key) >= 0;
    const bool removed = a->ClearTransPayVal(target);
    if (removed != had) Fail("a transfer line was removed that is not the account's, or kept");
    if (const TPay* q = target->PayByYear(2025)) {
      if (q->NomVal() < 0 || !std::isfinite(q->NomVal())) Fail("a transfer line took a pay below 0");
      TStringList after;
      after.SetText(q->Props());
      if (after.Count() != lines - (had ? 1 : 0)) Fail("more than the account's own line went");
      target->DeletePayByYear(2025);
    }
  }
}

// An aggregated fee's list of accounts: only listed, visible accounts are charged, and the charges
// are amounts.
void RunPortList(zqtest::PlanFixture& F, const std::string& Text) {
  TPortfolio* a = NewProjectedAccount(F);
  TPortfolio* b = NewProjectedAccount(F);
  auto* fee = ItemAs<TAggregatedFees>(F.NewItem(2243));
  if (!fee) Fail("the aggregated fee entry");
  fee->AddFeesType = PFT_VALPROC;
  fee->AddFees = 1;
  std::string list = Text;
  for (std::size_t at = list.find('#'); at != std::string::npos; at = list.find('#'))
    list.replace(at, 1, std::to_string(at % 2 ? a->ItemID() : b->ItemID()));
  fee->SpecProps().SetValue("PortList", list);
  fee->ClearPortList();
  TFinItemList* ports = fee->PortList();
  for (int i = 0; i < ports->Count(); ++i)
    if (list.find("," + std::to_string(ports->Get(i)->ItemID()) + ",") == std::string::npos)
      Fail("an account not in the list is charged");
  fee->PrepareCalculationForYear(2025, nullptr);
  double ded = 0;
  fee->CalculateYear(2025, ded, CurDate);
  for (TPortfolio* p : {a, b})
    if (Bad(p->GetAggrFeeInYear(2025)) || (!fee->PortfolioIncluded(p) && p->GetAggrFeeInYear(2025) != 0))
      Fail("an aggregated fee that is not an amount or charges an account not included");
}

// A guaranteed product's successors "*type*entry*item*pct": any text projects, and the product's
// children stay its own.
void RunSuccessors(zqtest::PlanFixture& F, const std::string& Text) {
  if (!F.Entry(2250)) zqtest::AddProjectedAccountEntries(*F.Chart);
  TFinItem* item = F.NewItem(2250);
  for (int i = 0; i < item->Entry()->Children.Count(); ++i) {
    TFinItem* c = F.NewItem(item->Entry()->Children.Get(i), item);
    const std::int32_t cls = item->Entry()->Children.Get(i)->ItemClassNo;
    if (cls == -12 || cls == -3)
      for (int y = 2058; y <= 2060; ++y) F.AddPay(c, y, 0, {{F.Paul, 100}})->SetProps(cls == -3 ? "5|0||1" : "");
  }
  item->DecodeSpecProps();
  item->AfterLoaded();
  auto* g = ItemAs<TGMWP>(item);
  if (!g) Fail("the guaranteed product entry");
  F.AddPay(g->Deposits, 2058, 10000, {{F.Paul, 100}});
  const int children = g->Children.Count();
  g->SpecProps().SetValue("TransEntries", "2250,2240");
  g->SpecProps().SetValue("SUCCPPL", Text);
  g->SpecProps().SetValue("SUCCPPLC", Text);
  try {
    g->ApplyRate();
    (void)g->FindTransItem(F.Mary);
    g->SetSuccPpl(Text, nullptr);
  } catch (const Exception&) {
    // A clear error of the library about what the settings hold is an answer, not a fault.
  }
  if (g->Children.Count() != children) Fail("the product lost or gained children");
  if (F.Model->DoingGMWPTransfer.Act) Fail("the transfer record was left on");
}

}  // namespace

void AddAccountCases(std::vector<TFamilyFuzzCase>& Cases) {
  Cases.push_back({"account record text", &RunRecordText});
  Cases.push_back({"account fee brackets", &RunFeeBrackets});
  Cases.push_back({"account class percents", &RunClassPercents});
  Cases.push_back({"account transfer-in props", &RunTransInProps});
  Cases.push_back({"account settings", &RunAccountSettings});
  Cases.push_back({"account TFSE records", &RunTFSERecords});
  Cases.push_back({"account transfer lines", &RunTransferLines});
  Cases.push_back({"account aggregated fee list", &RunPortList});
  Cases.push_back({"account product successors", &RunSuccessors});
}

}  // namespace zqfuzz
