// Cases of the item families' fuzz target for the registered plans: the growth text, the years of
// hand-set withdrawals, the rates of a percentage contribution pay, the settings texts of the plan,
// its contribution child and the share purchase plans, and a share purchase plan projected from a
// fuzzed settings text (its sale lists included), and a plan's successor list passed at death.
#include "fuzz/families/FamilyFuzz.h"

#include <cmath>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "items/plans/ZQFnESPP.h"
#include "items/plans/ZQFnRetPlan.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"
#include "tests/items/plans/RetPlanTestUtil.h"

namespace zqfuzz {

namespace {

using namespace zq;

std::string WriteGrow(const std::vector<TYearGrowItem>& Items) {
  std::string s;
  for (const auto& g : Items) {
    TYearGrow y;
    y.Add(g.IntDiv, g.CG, g.Fees, 0, 0);
    y.AddToStr(g.Year, g.Contrib, s);
  }
  return s;
}

// What reads writes a text that reads back to the same text.
void RunGrowText(zqtest::PlanFixture&, const std::string& Text) {
  const std::string once = WriteGrow(ReadYearGrowText(Text));
  if (WriteGrow(ReadYearGrowText(once)) != once) Fail("a growth text does not write back equal");
}

void RunManWDYears(zqtest::PlanFixture&, const std::string& Text) {
  auto write = [](const std::vector<std::int32_t>& Years) {
    std::string s;
    for (std::int32_t y : Years) s += "," + std::to_string(y);
    return s;
  };
  const std::string once = write(ReadManWDYears(Text));
  if (write(ReadManWDYears(once)) != once) Fail("the hand-set withdrawal years do not write back equal");
}

void RunConRates(zqtest::PlanFixture&, const std::string& Text) {
  const TConRates r = ReadConRates(Text);
  for (double v : {r.Rate1, r.Rate2, r.Amount})
    if (!std::isfinite(v)) Fail("a contribution rate reads as no number");
  if ((!r.HasRate1 && r.Rate1 != 0) || (!r.HasRate2 && r.Rate2 != 0) || (!r.HasAmount && r.Amount != 0))
    Fail("an absent contribution rate reads as a value");
}

// A share purchase plan of Paul's with a salary, projected from the text as its settings.
void RunESPPCalc(zqtest::PlanFixture& F, const std::string& Text) {
  if (!F.Entry(zqtest::retplans::kPlan)) zqtest::AddRetPlanEntries(*F.Chart);
  TFinItem* salary = F.NewItem(zqtest::retplans::kSalary);
  salary->ItemOwners = std::make_unique<TItemOwners>();
  salary->ItemOwners->AddShare(F.Paul, 2);
  F.AddPay(salary, 2024, 90000, {{F.Paul, 100}});
  TFinItem* item = F.NewItem(zqtest::retplans::kESPP);
  for (const auto& e : item->Entry()->Children) F.NewItem(e.get(), item);
  auto* s = ItemAs<TESPP>(item);
  if (!s) Fail("the share purchase plan entry does not make one");
  try {
    auto& ss = s->SpecProps();
    ss.SetText(Text);
    ss.SetValue("OWN", std::to_string(F.Paul->ID));
    ss.SetValue("LASTINC", std::to_string(F.Paul->LifeExpYear()));
    s->DecodeSpecProps();
    s->AfterLoaded();
    s->ApplyRate();
    if (s->Ownership)
      for (TPay* p : *s->Ownership->Pays())
        if (std::isnan(p->NomVal())) Fail("a share purchase plan holds no number");
  } catch (const zq::Exception&) {
    // a refused text is the library's answer
  }
}

// Paul's plan passed to the successors of the text; what the successors get is booked once, and
// a second run books the same.
void RunSuccessorTransfer(zqtest::PlanFixture& F, const std::string& Text) {
  using namespace zqtest;
  TRetPlan* marys = LoadedPlan(F, retplans::kPlan, F.Mary, {2060, 2061});
  TRetPlan* p = LoadedPlan(F, retplans::kPlan, F.Paul, {2059, 2060});
  if (!p || !marys || !p->Ownership->PayByYear(2060)) Fail("the plan entries do not make plans");
  p->Ownership->PayByYear(2060)->SetNomVal(200000);
  p->SpecProps().SetValue("TransEntries", std::to_string(retplans::kPlan));
  p->SpecProps().SetValue("SUCCPPL", Text);
  auto booked = [&] {
    double total = 0;
    if (p->LumpSumm)
      if (TPay* l = p->LumpSumm->PayByYear(2061)) total += l->NomVal();
    if (marys->TransIn)
      if (TPay* t = marys->TransIn->PayByYear(2061)) total += t->NomVal();
    return total;
  };
  try {
    p->SuccPplToBenef();
    p->Transfer();
    const double once = booked();
    p->Transfer();
    const double twice = booked();
    if (!std::isfinite(once) || once < 0) Fail("a transfer books no number");
    if (std::fabs(once - twice) > 0.5) Fail("a second transfer books a different value");
  } catch (const zq::Exception&) {
    // a refused text is the library's answer
  }
}

}  // namespace

void AddRetPlanCases(std::vector<TFamilyFuzzCase>& Cases) {
  Cases.push_back({"TYearGrow text", &RunGrowText});
  Cases.push_back({"MANWDYEARS", &RunManWDYears});
  Cases.push_back({"percent pay props", &RunConRates});
  Cases.push_back({"TESPP projection", &RunESPPCalc});
  Cases.push_back({"SUCCPPL transfer", &RunSuccessorTransfer});
  Cases.push_back({"TRetPlan", &SettingsRoundTripCase<zqtest::retplans::kRowRetPlan>});
  Cases.push_back({"TRetPlanCon", &SettingsRoundTripCase<zqtest::retplans::kRowRetPlanCon>});
  Cases.push_back({"TESPP", &SettingsRoundTripCase<zqtest::retplans::kRowESPP>});
  Cases.push_back({"TRetPlanESPP", &SettingsRoundTripCase<zqtest::retplans::kRowPlanESPP>});
}

}  // namespace zqfuzz
