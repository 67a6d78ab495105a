// The division-date taxes of a trust: one recalculation per year with the trust wound up at its
// end (on a copy read from the stored plan with the plan's own product), and the trust's primary
// account and settlor portfolios following the attribution of its income.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/QvCrypt.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnBalance.h"
#include "items/more/ZQFnTrustItems.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"
#include "model/ZQFnCurrent.h"
#include "projection/trust/ZQFnGQEngine.h"
#include "projection/trust/ZQFnGQRunContext.h"
#include "tests/common/TestUtil.h"

namespace trust_division_test {

using namespace zq;
namespace fs = std::filesystem;
namespace tr = zqtest::trusts;

// A trust plan (the shared plan's trust, created 2005, ending and output until 2041, projected
// from 2024) whose settlor is Paul and whose income beneficiary is Kid, dying on 1 March 2030. The
// trust earns Canadian interest of 10,000 + 100 a year after 2024 and lives in no province, so
// its tax "T3" is 33 % of that. The real trust engine runs; an observer notes, once per
// recalculation, the trust's output year and Kid's life expectancy as the run sees them.
struct DivisionPlan {
  zqtest::TempDir dir;
  TModels models{dir.Str(), "", "Main"};
  TCurrentModelsGuard current{&models};
  std::unique_ptr<zqtest::PlanFixture> fx;
  std::function<void()> onRun;    // called as each recalculation reaches the trust
  std::vector<std::string> seen;  // per recalculation: "output year: Kid's life expectancy"
  TEngineCallsGuard observer{Observer()};
  std::string Seen(int OutputYear) const {
    const std::string key = std::to_string(OutputYear) + ": ";
    for (const std::string& s : seen)
      if (s.rfind(key, 0) == 0) return s.substr(key.size());
    return "";
  }
  static double Tax(int Year) { return 0.33 * (10000 + 100 * (Year - 2024)); }

  // The seam's trust projection runs the year engine behind the observer.
  TEngineCalls Observer() {
    TEngineCalls e = DefaultEngineCalls();
    e.GQCalcPfBalance = [this](TModelData* md, std::int32_t ExitYear, std::int32_t AutoWDCalcYear) {
      TrustProjection(*md, ExitYear, AutoWDCalcYear,
                      [this](TrustRunContext& c, bool FirstRun, std::int32_t Pass, bool& Changed) {
                        if (c.PartyID == 301 && c.YearCalc == CurYear && FirstRun && Pass == 0 && !FullYearPass) {
                          const TParticipant* kid = c.md->GetParticipantByID(4);
                          seen.push_back(std::to_string(c.Trust->OutputUntil) + ": " +
                                         std::to_string(YearOf(kid->LifeExp)) + "-" +
                                         std::to_string(MonthOf(kid->LifeExp)) + "-" +
                                         std::to_string(DayOf(kid->LifeExp)));
                          if (onRun) onRun();
                        }
                        CalcTrustYear(c, FirstRun, Pass, Changed);
                      });
    };
    return e;
  }

  DivisionPlan() {
    const int i = models.Add("Trust plan", -1, NEEDS_NONE, 0);
    models.Index = i;
    fs::create_directories(dir.Path() / models.DirName(i));
    fx = std::make_unique<zqtest::PlanFixture>(PROD_GQ, (dir.Path() / models.DirName(i) / "FinItems.dat").string(),
                                               nullptr, models.Get(i), &models);
    zqtest::AddTrustEntries(*fx->Chart);
    zqtest::AddTrustPlanEntries(*fx->Chart);
    fx->Model->InflRate().Clear();
    // A corporation's or trust's last output year is read back as its end date's year.
    fx->Trust->LifeExp = EncodeDate(2041, 6, 1);
    fx->Trust->OutputUntil = 2041;
    fx->Kid->LifeExp = EncodeDate(2030, 3, 1);
    Item(tr::kSettlor, fx->Paul);
    Item(tr::kIncomeBenef, fx->Kid);
    // The items that post go under a header, which stores the trust as their owner.
    TFinItem* header = Item(zqtest::trustplan::kHeader, nullptr);
    TFinItem* years = Item(zqtest::trustplan::kTrustsOfYears, nullptr, header);
    TFinItem* interest = Item(zqtest::trustplan::kInterest, nullptr, header);
    for (int y = 2024; y <= 2041; ++y) {
      fx->AddPay(years, y, 1, {{fx->Trust, 100}});
      fx->AddPay(interest, y, 10000 + 100 * (y - 2024), {{fx->Trust, 100}});
    }
  }
  TFinItem* Item(std::int32_t EntryID, TParticipant* Person, TFinItem* Parent = nullptr) {
    TFinItem* fi = fx->NewItem(EntryID, Parent);
    fi->SetdtStart(EncodeDate(2005, 6, 1));
    fi->SetdtEnd(EncodeDate(2041, 12, 31));
    if (!Parent) {
      fi->ItemOwners = std::make_unique<TItemOwners>();
      fi->ItemOwners->AddShare(fx->Trust, 100);
    }
    if (Person) {
      fi->SpecProps().SetValue("ParticipantUID", IntToStr62(Person->UID, 0));
      fi->SpecProps().SetValue("TrustUID", IntToStr62(fx->Trust->UID, 0));
    } else {
      fi->SetAccounts(fi->Entry()->Accounts);
    }
    fi->DecodeSpecProps();
    return fi;
  }
};

TEST(TrustDivisionTaxes, EachYearRecalculatedWithTheTrustWoundUpThen) {
  DivisionPlan p;
  TModelData& md = *p.fx->Model;
  TIndDblList t3;
  ASSERT_TRUE(md.GQCalcDivisionDateTaxesOverTime(301, t3));
  // From the year before the last output year down to the current year, two passes each. Kid,
  // dying in 2030, lives until the end of 2040 when the trust is divided then, and keeps the own
  // date for a division in 2030 or before.
  EXPECT_EQ(p.seen.size(), 2040u - 2024 + 1);
  EXPECT_EQ(p.seen.front().substr(0, 4), "2040") << "the latest year first";
  EXPECT_EQ(p.Seen(2040), "2040-12-31");
  EXPECT_EQ(p.Seen(2031), "2031-12-31");
  EXPECT_EQ(p.Seen(2030), "2030-3-1");
  EXPECT_EQ(p.Seen(2025), "2030-3-1");
  EXPECT_EQ(p.Seen(2023), "") << "not before the trust's current year";
  ASSERT_EQ(t3.Count(), 2040 - 2024 + 1);
  for (int y : {2024, 2030, 2040}) EXPECT_NEAR(t3.GetVal(y), DivisionPlan::Tax(y), 1e-6) << y;
  EXPECT_EQ(p.fx->Trust->fDeemDisp, EncodeDate(2024, 12, 31)) << "the dates of the last year done";
  EXPECT_FALSE(md.DoingDeferredTaxesCalc.Act);
}

TEST(TrustDivisionTaxes, AnEngineFailureClearsTheFlag) {
  DivisionPlan p;
  p.onRun = [] { throw std::runtime_error("engine failed"); };
  TIndDblList t3;
  EXPECT_THROW(p.fx->Model->GQCalcDivisionDateTaxesOverTime(301, t3), std::runtime_error);
  EXPECT_FALSE(p.fx->Model->DoingDeferredTaxesCalc.Act);
}

TEST(TrustDivisionTaxes, TheCopyIsReadFromTheStoredTrustPlanWithItsOwnProduct) {
  DivisionPlan p;
  TModelData& md = *p.fx->Model;
  ASSERT_EQ(md.Save(), TModelData::TSaveResult::Saved);
  // This plan's own figure of the last output year, and a change after the save the copy does
  // not see.
  md.Balance->FindOrAdd("T3")->FindOrAdd(2041)->SetVal(301, 555);
  p.fx->Trust->OutputUntil = 2030;
  ASSERT_TRUE(md.GQCalcDivisionDateTaxesOverTimeForDBCopy(p.fx->Trust));
  // The copy runs the trust engine (a personal engine would not reach it) to the stored output
  // year 2041.
  EXPECT_EQ(p.seen.size(), 17u);
  TIndDblList& table = p.fx->Trust->ilDivisionDateT3OverTime;
  EXPECT_NEAR(table.GetVal(2024), DivisionPlan::Tax(2024), 1e-6);
  EXPECT_NEAR(table.GetVal(2040), DivisionPlan::Tax(2040), 1e-6);
  EXPECT_EQ(table.GetVal(2030), 0) << "this plan's T3 of its (new) last output year";
  EXPECT_EQ(p.fx->Trust->OutputUntil, 2030) << "this plan is not touched";
  EXPECT_EQ(p.fx->Kid->LifeExp, EncodeDate(2030, 3, 1));
}

TEST(TrustDivisionTaxes, OutputEndingInTheFirstYearLeavesOnlyThePlansOwnFigure) {
  DivisionPlan p;
  TModelData& md = *p.fx->Model;
  p.fx->Trust->LifeExp = EncodeDate(2024, 6, 1);
  p.fx->Trust->OutputUntil = 2024;
  ASSERT_EQ(md.Save(), TModelData::TSaveResult::Saved);
  md.Balance->FindOrAdd("T3")->FindOrAdd(2024)->SetVal(301, 777);
  p.fx->Trust->ilDivisionDateT3OverTime.PutVal(2020, 1);
  ASSERT_TRUE(md.GQCalcDivisionDateTaxesOverTimeForDBCopy(p.fx->Trust));
  EXPECT_TRUE(p.seen.empty());
  TIndDblList expected;
  expected.PutVal(2024, 777);
  EXPECT_EQ(p.fx->Trust->ilDivisionDateT3OverTime.GetAsString(), expected.GetAsString());
}

TEST(TrustDivisionTaxes, NoCurrentPlanOfTheDatabaseRunsNothing) {
  DivisionPlan p;
  p.models.Index = -1;
  EXPECT_FALSE(p.fx->Model->GQCalcDivisionDateTaxesOverTimeForDBCopy(p.fx->Trust));
  EXPECT_TRUE(p.seen.empty());
}

// ---------------------------------------------------------------------------------------------
// The primary account and the settlor portfolios

struct AccountsPlan {
  zqtest::PlanFixture fx{PROD_GQ};
  TFinItem* main = nullptr;
  AccountsPlan() {
    zqtest::AddTrustEntries(*fx.Chart);
    zqtest::AddAccountEntries(*fx.Chart);
    zqtest::AddTrustProjectionEntries(*fx.Chart);
    main = Owned(948);
    main->SetValue(5000);
    Settlor(fx.Paul);
    Settlor(fx.Mary);
  }
  TFinItem* Owned(std::int32_t EntryID) {
    TFinItem* fi = fx.NewItem(EntryID);
    fi->SetdtStart(EncodeDate(2024, 1, 1));
    fi->SetdtEnd(EncodeDate(2100, 12, 31));
    fi->ItemOwners = std::make_unique<TItemOwners>();
    fi->ItemOwners->AddShare(fx.Trust, 100);
    for (const auto& ce : fx.Entry(EntryID)->Children) fx.NewItem(ce.get(), fi);
    fi->AfterLoaded();
    return fi;
  }
  void Settlor(TParticipant* P) {
    TFinItem* fi = fx.NewItem(tr::kSettlor);
    fi->ItemOwners = std::make_unique<TItemOwners>();
    fi->ItemOwners->AddShare(fx.Trust, 100);
    fi->SpecProps().SetValue("ParticipantUID", IntToStr62(P->UID, 0));
    fi->DecodeSpecProps();
  }
  TFinItem* SettlorPortfolio(std::int32_t SettlorID) {
    TFinItem* fi = Owned(6242);
    fi->SpecProps().SetValue("SettlorID", std::to_string(SettlorID));
    return fi;
  }
  // "SettlorID name" of each settlor portfolio of the trust, in item order.
  std::vector<std::string> Portfolios() {
    TFinItemList l;
    fx.Model->FindByEntryIDOwned(&l, {6242}, fx.Trust->ID, false);
    std::vector<std::string> r;
    for (TFinItem* fi : l) r.push_back(fi->GetSpecProp("SettlorID") + " " + fi->FName);
    return r;
  }
};

TEST(TrustMainAccounts, AttributedIncomeKeepsOnePortfolioPerLivingSettlor) {
  AccountsPlan a;
  a.fx.Trust->SetTrClass(TRCLS_INTERVIVOSIRREVOCABLE);
  a.fx.Trust->SetTrType(TRTYPE_JOINTSPOUSAL);
  a.fx.Mary->LifeExp = EncodeDate(2020, 1, 1);  // Mary has died: she is no living settlor
  TFinItem* paulsOwn = a.SettlorPortfolio(a.fx.Paul->ID);
  paulsOwn->FName = "kept";
  a.SettlorPortfolio(a.fx.Mary->ID);
  a.SettlorPortfolio(99);
  a.fx.Kid->LifeExp = EncodeDate(2090, 1, 1);
  a.fx.Model->GQAdjustMainBankAccounts(a.fx.Trust);
  EXPECT_EQ(a.Portfolios(), (std::vector<std::string>{std::to_string(a.fx.Paul->ID) + " kept"}));
  ASSERT_NE(a.main->Ownership, nullptr);
  EXPECT_EQ(a.main->Ownership->Accounts(), "");
  EXPECT_EQ(a.main->Value(), 0);

  // Mary alive again: a new portfolio is made for her, named after the entry and her first name.
  a.fx.Mary->LifeExp = EncodeDate(2065, 6, 1);
  a.fx.Model->GQAdjustMainBankAccounts(a.fx.Trust);
  const std::string hint = a.fx.Entry(6242)->fHint;
  EXPECT_EQ(a.Portfolios(), (std::vector<std::string>{std::to_string(a.fx.Paul->ID) + " kept",
                                                      std::to_string(a.fx.Mary->ID) + " " + hint + " Mary"}));
}

TEST(TrustMainAccounts, IncomeNotAttributedDeletesThePortfoliosAndPointsTheAccountAtThePortfolioLine) {
  AccountsPlan a;
  a.main->Ownership->SetAccounts("");
  a.SettlorPortfolio(a.fx.Paul->ID);
  a.SettlorPortfolio(a.fx.Mary->ID);
  a.fx.Model->GQAdjustMainBankAccounts(a.fx.Trust);
  EXPECT_TRUE(a.Portfolios().empty());
  EXPECT_EQ(a.main->Ownership->Accounts(), "A1_PF");
  EXPECT_EQ(a.main->Value(), 5000);
}

}  // namespace trust_division_test
