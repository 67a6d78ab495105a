// Cases of the item families' fuzz target for the personal further items: the settings texts of
// their classes, the year values of a to-do task, the operations of a stock option and the grant
// and bond history of a disability savings plan.
#include "fuzz/families/FamilyFuzz.h"

#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "items/more/ZQFnRDSP.h"
#include "items/more/ZQFnStockOption.h"
#include "items/more/ZQFnToDoData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace zqfuzz {

namespace {

using namespace zq;

template <class T>
T* NewMoreItem(zqtest::PlanFixture& F, std::int32_t EntryID) {
  if (!F.Entry(EntryID)) zqtest::AddMoreEntries(*F.Chart);
  TFinItem* item = F.NewItem(EntryID);
  for (const auto& ce : F.Entry(EntryID)->Children) F.NewItem(ce.get(), item);
  item->AfterLoaded();
  auto* t = ItemAs<T>(item);
  if (!t) Fail("the entry does not make its class");
  return t;
}

// The text is the settings of an item: its first year and year values are read and written for a
// run of years, and reading back what was written gives it again.
void RunToDoYears(zqtest::PlanFixture& F, const std::string& Text) {
  F.Account->SpecProps().SetText(Text);
  TToDoData task;
  task.FinItem = F.Account;
  try {
    for (std::int32_t y : {-1, 0, 1, 1999, 2024, 2030, 2100}) {
      (void)task.GetYearProp("RPT", y);
      task.SetYearProp("RPT", y, "v" + std::to_string(y));
      const std::string back = task.GetYearProp("RPT", y);
      if (!back.empty() && back != "v" + std::to_string(y)) Fail("a year value does not read back");
    }
  } catch (const zq::Exception&) {
  } catch (const std::exception& e) {
    Fail(e.what());
  }
}

// The text's first line holds the grants, the rest the exercises: every exercise read is kept
// when the exercises move to their grants and when they are written back.
void RunOptionOps(zqtest::PlanFixture& F, const std::string& Text) {
  try {
    auto* s = NewMoreItem<TStockOption>(F, zqtest::more::kStockOption);
    const std::size_t nl = Text.find('\n');
    const std::string buys = Text.substr(0, nl);
    const std::string sells = nl == std::string::npos ? std::string() : Text.substr(nl + 1);
    F.AddPay(s->BuySell, 2024, 0)->SetProps(buys);
    F.AddPay(s->Sell, 2024, 0)->SetProps(sells);
    s->DecodeOps();
    int n = 0;
    for (const auto& op : s->aSell) n += !TStockOption::IsEmptySell(op);
    s->EncodeOptionOps();
    s->DecodeOps();
    int again = 0;
    for (const auto& op : s->aSell) again += !TStockOption::IsEmptySell(op);
    if (again != n) Fail("an exercise was lost writing the operations back");
  } catch (const zq::Exception&) {
  } catch (const std::exception& e) {
    Fail(e.what());
  }
}

// The text is a plan's settings; its grants and bonds stay within their limits and finite.
void RunRDSPHistory(zqtest::PlanFixture& F, const std::string& Text) {
  try {
    auto* r = NewMoreItem<TRDSP>(F, zqtest::more::kRDSP);
    r->SpecProps().SetText(Text);
    r->DecodeSpecProps();
    r->Beneficiary = F.Kid;
    r->SetdtStart(EncodeDate(2020, 1, 1));
    r->SetdtEnd(EncodeDate(2070, 12, 31));
    r->CalcCDSG();
    r->CalcCDSB();
    double grants = 0, bonds = 0;
    for (std::int32_t y = r->DisabilityStartYear; y <= 2070; ++y) {
      const double g = r->GrantReceiv.GetVal(y), b = r->BondReceiv.GetVal(y);
      if (!std::isfinite(g) || !std::isfinite(b) || g < 0 || g > TRDSP::kYearGrantLimit || b > TRDSP::kYearBondLimit)
        Fail("a grant or bond outside its limits");
      if (y > CurYear) grants += g, bonds += b;
    }
    if (grants > TRDSP::kLifetimeGrantLimit || bonds > TRDSP::kLifetimeBondLimit) Fail("past the lifetime limit");
  } catch (const zq::Exception&) {
  } catch (const std::exception& e) {
    Fail(e.what());
  }
}

}  // namespace

void AddMoreCases(std::vector<TFamilyFuzzCase>& Cases) {
  Cases.push_back({"TStudentLoan", &SettingsRoundTripCase<174>});
  Cases.push_back({"TInstallments", &SettingsRoundTripCase<164>});
  Cases.push_back({"TABILs", &SettingsRoundTripCase<158>});
  Cases.push_back({"TOtherDed", &SettingsRoundTripCase<160>});
  Cases.push_back({"TSARs", &SettingsRoundTripCase<178>});
  Cases.push_back({"TRJLoanToShareholder", &SettingsRoundTripCase<135>});
  Cases.push_back({"TLoanFromCorp", &SettingsRoundTripCase<136>});
  Cases.push_back({"TIPPImp", &SettingsRoundTripCase<180>});
  Cases.push_back({"TRDSP", &SettingsRoundTripCase<193>});
  Cases.push_back({"to-do year values", &RunToDoYears});
  Cases.push_back({"option operations", &RunOptionOps});
  Cases.push_back({"disability plan history", &RunRDSPHistory});
}

}  // namespace zqfuzz
