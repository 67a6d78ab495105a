// Cases of the item families' fuzz target for the accounts family: a share record's text form, a
// fee schedule, the fee percents by asset class, the per-payer props of a transfer-in pay, and the
// settings texts of the account classes.
#include "fuzz/families/FamilyFuzz.h"

#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "items/plans/ZQFnPortfolio.h"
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

}  // namespace

void AddAccountCases(std::vector<TFamilyFuzzCase>& Cases) {
  Cases.push_back({"account record text", &RunRecordText});
  Cases.push_back({"account fee brackets", &RunFeeBrackets});
  Cases.push_back({"account class percents", &RunClassPercents});
  Cases.push_back({"account transfer-in props", &RunTransInProps});
  Cases.push_back({"account settings", &RunAccountSettings});
}

}  // namespace zqfuzz
