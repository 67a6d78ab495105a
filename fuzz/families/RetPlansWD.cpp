// Cases of the item families' fuzz target for the registered plans' yearly withdrawals and their
// successors: a plan projected under fuzzed settings writes each year's "min,max,available" as
// three numbers and the same values on a second run; a fuzzed successor list passes the whole
// share of every paid successor, once.
#include "fuzz/families/FamilyFuzz.h"

#include <cmath>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "items/plans/ZQFnRetPlan.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"
#include "tests/items/plans/RetPlanTestUtil.h"

namespace zqfuzz {

namespace {

using namespace zq;

// The withdrawal props of every year, and the year-end values, of one run.
std::vector<std::string> Run(TRetPlan* p) {
  p->CalcWD(nullptr, nullptr, nullptr);
  std::vector<std::string> out;
  for (TPay* w : *p->RetWD->Pays()) {
    const std::vector<std::string> f = SplitComma(w->Props());
    if (w->Props().empty()) continue;
    if (f.size() != 3) Fail("a withdrawal's limits are not three fields");
    for (const std::string& x : f) {
      const double v = StrToFloatDefDot(x, NAN);
      if (!std::isfinite(v)) Fail("a withdrawal's limit is no number");
    }
    if (!std::isfinite(w->NomVal())) Fail("a withdrawal holds no number");
    out.push_back(w->Props() + "=" + FloatToStrDot(w->NomVal()));
  }
  for (TPay* o : *p->Ownership->Pays()) {
    if (!std::isfinite(o->NomVal())) Fail("a plan value holds no number");
    out.push_back(FloatToStrDot(o->NomVal()));
  }
  return out;
}

// The text is the plan's settings, its withdrawal child's settings and a withdrawal's props.
void RunWithdrawalProps(zqtest::PlanFixture& F, const std::string& Text) {
  using namespace zqtest;
  TCurDateGuard date{std::int32_t(EncodeDate(2026, 5, 10))};
  TRetPlan* p = LoadedPlan(F, retplans::kPlan, F.Paul, {2026, 2027, 2028});
  if (!p || !p->RetWD) Fail("the plan entry does not make a plan");
  DateTree(p, EncodeDate(2026, 1, 1), EncodeDate(2028, 12, 31));
  try {
    TStringList lines;
    lines.SetText(Text);
    for (int i = 0; i < lines.Count(); ++i) {
      p->SpecProps().SetValue(lines.Names(i), lines.ValueFromIndex(i));
      p->RetWD->SpecProps().SetValue(lines.Names(i), lines.ValueFromIndex(i));
    }
    p->DecodeSpecProps();
    p->SetValue(100000);
    p->WDSTART = 56;
    TPay* w = p->RetWD->PayByYearEx(2027);
    w->SetProps(Text);
    w->SetNomVal(StrToFloatDefDot(GetNthToken(Text, ",", 1), 0));
    const std::vector<std::string> once = Run(p);
    if (Run(p) != once) Fail("a second projection writes other withdrawals");
  } catch (const zq::Exception&) {
    // a refused text is the library's answer
  }
}

// Paul's plan passed at death to the successors of the text: every paid successor's part of the
// last value is booked, as a transfer or a lump sum, and nothing twice.
void RunSuccessorValueKept(zqtest::PlanFixture& F, const std::string& Text) {
  using namespace zqtest;
  TRetPlan* marys = LoadedPlan(F, retplans::kPlan, F.Mary, {2060, 2061});
  TRetPlan* p = LoadedPlan(F, retplans::kPlan, F.Paul, {2059, 2060});
  if (!p || !marys || !p->Ownership->PayByYear(2060)) Fail("the plan entries do not make plans");
  const double value = 200000;
  p->Ownership->PayByYear(2060)->SetNomVal(value);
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
    // What the successors are owed: their rounded parts, by pay type.
    double owed = 0;
    {
      TBenefList act;
      struct Free {
        TBenefList& l;
        ~Free() { TFinItem::ClearBenefs(&l); }
      } free{act};
      TRetPlanOwnership::FillActiveBenefs(p->Ownership, act);
      if (act.Count() > 0)
        for (int i = 0; i < act.Get(0)->Count(); ++i) {
          const TPayer* s = act.Get(0)->Get(i);
          if (!s->Party || s->Party->ID == -2 || s->Party->ID == -200) continue;
          const int type = StrToIntDef(GetNthToken(s->Props, "*", 2), 0);
          if (type == 0 || type == 2 || type == 3 || type == 4) owed += RoundToDecimals(value * s->Share / 100, 0);
        }
    }
    p->Transfer();
    const double once = booked();
    p->Transfer();
    if (!std::isfinite(once)) Fail("a transfer books no number");
    if (std::isfinite(owed) && std::fabs(once - owed) > 0.5 + std::fabs(owed) * 1e-12)
      Fail("a successor's part is lost or booked twice");
    if (std::fabs(booked() - once) > 0.5 + std::fabs(once) * 1e-12) Fail("a second transfer books a different value");
  } catch (const zq::Exception&) {
    // a refused text is the library's answer
  }
}

}  // namespace

void AddRetPlanWDCases(std::vector<TFamilyFuzzCase>& Cases) {
  Cases.push_back({"RetWD props", &RunWithdrawalProps});
  Cases.push_back({"SUCCPPL value kept", &RunSuccessorValueKept});
}

}  // namespace zqfuzz
