// The close of a corporation's tax year: the GRIP at the year end, the opening retained earnings
// of the designation step, and the effect of the Part IV option measured on a recalculated copy
// of the saved plan.
#include <gtest/gtest.h>

#include <string>

#include "items/corporate/ZQFnCDiv.h"
#include "items/corporate/ZQFnCorpPools.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQFiles.h"
#include "projection/corporate/ZQFnRJDividendPools.h"
#include "projection/corporate/ZQFnRJEngine.h"
#include "projection/corporate/ZQFnRJRDTOH.h"
#include "projection/corporate/ZQFnRJRunContext.h"
#include "tests/common/AutoPayItems.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/RecalcFakes.h"
#include "tests/common/TestUtil.h"
#include "tests/items/corporate/CorpLinkFixture.h"

namespace zqtest {
namespace {

using namespace zq;

struct ClosePlan : CorpLinkFixture {
  TCorpRunContext c{Model.get()};
  explicit ClosePlan(std::int32_t year = 2024, TParticipant* party = nullptr) : CorpLinkFixture(PROD_RJ) {
    AddCorpPoolEntries(*Chart);
    AddCorpDeclaredDividendEntries(*Chart);
    c.MapCorpLineAccounts(true);
    for (TAcNum l : WrittenLines()) {
      c.Lines.Account(l)->FindOrAdd(year - 1);
      c.Lines.Account(l)->FindOrAdd(year);
    }
    c.YearCalc = year;
    c.Lines.SetYear(year);
    c.SetCurrentParty(party ? party : Corp);
  }
  double Line(TAcNum l) { return c.LineValue(l, -999); }
  void Prev(TAcNum l, double v) { c.Lines.Account(l)->FindOrAdd(c.YearCalc - 1)->SetVal(c.PartyID, v); }
};

TEST(CalcGRIPYearEnd, PaidBeforeFromTheItemInTheCurrentYearLaterFromLastYearsLines) {
  for (std::int32_t year : {2024, 2025}) {
    SCOPED_TRACE(year);
    ClosePlan p(year);
    ASSERT_EQ(p.Corp->GetCurrentYear(), 2024);
    auto* grip = ItemAs<TCDiv>(p.NewItem(corpdecl::kGRIP));
    ASSERT_NE(grip, nullptr);
    grip->PrevYearPaid = 300;
    p.Model->Balance->CDivs[DIV_GRIP].AddObject(std::to_string(p.Corp->ID), grip);
    p.Prev(anGRIPE, 100);
    p.Prev(anGRIP_RDM_ASDIV, 50);
    p.c.ValRec->Y.T53sH = 1000;
    const double paid = year == 2024 ? 300 : 150;
    EXPECT_DOUBLE_EQ(CalcGRIPYearEnd(p.c), 1000 - paid);
    EXPECT_EQ(p.Line(anT53s300), paid);
    EXPECT_EQ(p.Line(anT53s310), 0);
    EXPECT_EQ(p.Line(anT53s490), 1000 - paid);
    EXPECT_EQ(p.Line(anT53s560), 0);
    EXPECT_EQ(p.Line(anT53s590), 1000 - paid);
  }
}

// A joint venture held through partnership interests has an opening balance sheet but designates
// no dividends; one of status 160 gets nothing.
TEST(CorpDesignatedDividends, OpeningRetainedEarnings) {
  struct Case {
    const char* name;
    std::int32_t year, status;
    bool sheet;
    double opening;
  } cases[] = {
      {"current year: the balance sheet", 2024, 161, true, 1234.5},
      {"later: last year's closing amount", 2025, 161, true, 800},
      {"no balance sheet", 2024, 161, false, -999},
      {"status 160", 2024, 160, true, -999},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ClosePlan p(k.year);
    p.JV->fRelStatus = std::uint8_t(k.status);
    p.c.SetCurrentParty(p.JV);
    if (k.sheet) p.New<TBalanceSheetDetails>(corppools::kSheet, 2024, 2040, p.JV, {}, {{"RetEarn", "1234.5"}});
    p.Prev(anT100s3849, 800);
    CorpDesignatedDividends(p.c, true);
    EXPECT_EQ(p.Line(anT100s3660), k.opening);
  }
}

// ---------------------------------------------------------------------------------------------
// The Part IV option

// The plan saved as the current model of a model list, with a recalculation whose corporate
// engine posts the corporation's net worth: 1,000 with the option on, 400 without.
struct PartIVPlan {
  TempDir tmp;
  TModels models{tmp.Str(), "db", "Main"};
  TModelInfoRec* rec = nullptr;
  std::unique_ptr<PlanFixture> fx;
  TRecalcCallsGuard quiet{QuietRecalcCalls()};
  FakeEngine engine;
  TEngineCallsGuard seam{engine.Table()};
  std::unique_ptr<TCurrentModelsGuard> current;
  PartIVPlan() {
    models.Add("Current", -1, NEEDS_NONE, 0);
    models.Index = 0;
    rec = models.Get(0);
    EXPECT_TRUE(ForceDirectories(models.Path(0)));
    fx = std::make_unique<PlanFixture>(PROD_RJ, models.Path(0) + "FinItems.dat", nullptr, rec, &models);
    fx->Corp->UseNonCapLossesToReduceTaxableDividends = true;
    fx->Corp->UseFarmLossesToReduceTaxableDividends = true;
    EXPECT_EQ(fx->Model->Save(), TModelData::TSaveResult::Saved);
    fx->Model->Balance->FindOrAdd("NW")->FindOrAdd(2024)->SetVal(fx->Corp->ID, 1000);
    current = std::make_unique<TCurrentModelsGuard>(&models);
    engine.Run = [](TModelData* md, const std::string&) {
      auto* corp = dynamic_cast<TCorporation*>(md->GetParticipantByID(300));
      if (!corp) return;
      const bool on = corp->UseNonCapLossesToReduceTaxableDividends || corp->UseFarmLossesToReduceTaxableDividends;
      md->Balance->FindOrAdd("NW")->FindOrAdd(2024)->SetVal(300, on ? 1000 : 400);
    };
  }
};

TEST(CalcRJPartIVImpact, TheCorporateCopyRunsTheCorporateEngineWithoutTheOption) {
  PartIVPlan p;
  const auto data = p.rec->Data;
  EXPECT_DOUBLE_EQ(CalcRJPartIVImpact(*p.fx->Model, 300, 2024), 600);
  // Only the corporate engine ran, on the copy; the plan itself and its record are as they were.
  ASSERT_FALSE(p.engine.Calls.empty());
  for (const std::string& call : p.engine.Calls) EXPECT_EQ(call.rfind("RJ ", 0), 0u) << call;
  EXPECT_TRUE(p.fx->Corp->UseNonCapLossesToReduceTaxableDividends);
  EXPECT_EQ(p.fx->Model->Balance->FindVal("NW", 2024, 300, 0), 1000);
  EXPECT_EQ(p.rec->Data, data);
}

TEST(CalcRJPartIVImpact, AnErrorInTheCopysRunLeavesThePlanAndItsRecord) {
  PartIVPlan p;
  const auto data = p.rec->Data;
  const std::int32_t today = CurDate;
  p.engine.Run = [](TModelData* md, const std::string&) {
    md->PModelInfo()->Data.fill(7);
    throw Exception("engine failed");
  };
  EXPECT_THROW(CalcRJPartIVImpact(*p.fx->Model, 300, 2024), Exception);
  EXPECT_EQ(p.rec->Data, data);
  EXPECT_EQ(CurDate, today);
  EXPECT_FALSE(FullYearPass);
  EXPECT_EQ(p.fx->Model->Balance->FindVal("NW", 2024, 300, 0), 1000);
}

TEST(CalcRJPartIVImpact, NoSuchCorporationGivesZeroAndNoModelRaises) {
  PartIVPlan p;
  EXPECT_EQ(CalcRJPartIVImpact(*p.fx->Model, 987654, 2024), 0);
  EXPECT_EQ(CalcRJPartIVImpact(*p.fx->Model, 2, 2024), 0);  // a person, not a corporation
  EXPECT_TRUE(p.engine.Calls.empty());
  p.models.Index = -1;
  EXPECT_THROW(CalcRJPartIVImpact(*p.fx->Model, 300, 2024), Exception);
}

}  // namespace
}  // namespace zqtest
