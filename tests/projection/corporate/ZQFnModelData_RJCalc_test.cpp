// The corporate projection driver over a recording year routine: which years run, the passes and their
// limits, the runs' order around the reset, what survives the reset and the next pass, the holder
// order, the clean-up on a raise, the portfolio growth of a party's year and the seam's entry.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnModelData.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "projection/corporate/ZQFnRJEngine.h"
#include "projection/corporate/ZQFnRJHolders.h"
#include "projection/corporate/ZQFnRJRunContext.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"
#include "tests/items/corporate/CorporateFixture.h"

namespace zqtest {
namespace {

using namespace zq;

// A year routine that records each call as "year pass F|S party" and runs Then after recording.
struct RecordingEngine {
  std::vector<std::string> Calls;
  std::function<void(TCorpRunContext& c, bool FirstRun, std::int32_t Pass, bool& Changed)> Then;
  TCorpYearRoutine Routine() {
    return [this](TCorpRunContext& c, bool FirstRun, std::int32_t Pass, bool& Changed) {
      Calls.push_back(std::to_string(c.YearCalc) + " " + std::to_string(Pass) + (FirstRun ? " F " : " S ") +
                      std::to_string(c.PartyID));
      if (Then) Then(c, FirstRun, Pass, Changed);
    };
  }
  // The number of passes run in the year.
  int Passes(int year) const {
    std::set<std::string> p;
    for (const auto& s : Calls)
      if (s.rfind(std::to_string(year) + " ", 0) == 0) p.insert(s.substr(5, s.find(' ', 5) - 5));
    return int(p.size());
  }
};

// The parties of each year are the persons of the line PF.
void Holders(TModelData& md, std::int32_t year, std::initializer_list<std::int32_t> ids) {
  TAccountDate* d = md.Balance->FindOrAdd("PF")->FindOrAdd(year);
  for (std::int32_t id : ids) d->SetVal(id, 1);
}

TEST(CorpDriver, YearsOfTheRun) {
  struct Case {
    const char* name;
    bool pf;
    std::int32_t exitYear;
    std::vector<int> years;
  } cases[] = {
      {"no PF account", false, -1, {}},
      {"to the end", true, -1, {2024, 2025, 2026}},
      {"up to the exit year", true, 2025, {2024, 2025}},
      {"exit year before the first year", true, 2023, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    PlanFixture fx{PROD_RJ};
    if (k.pf)
      for (int y = 2024; y <= 2026; ++y) Holders(*fx.Model, y, {300});
    RecordingEngine rec;
    CorpProjection(*fx.Model, k.exitYear, -1, rec.Routine());
    std::vector<int> years;
    for (const auto& s : rec.Calls)
      if (years.empty() || years.back() != std::stoi(s)) years.push_back(std::stoi(s));
    EXPECT_EQ(years, k.years);
    // The set-up ran either way: the written lines have their accounts.
    EXPECT_NE(fx.Model->Balance->Find("T300"), nullptr);
  }
}

TEST(CorpDriver, PassesRunWhileASecondRunReportsAChange) {
  struct Case {
    const char* name;
    bool changeFirst, changeSecond, holdingCompany;
    int passes;
  } cases[] = {
      {"never changed", false, false, false, 1},
      {"always changed", false, true, false, 5},
      {"always changed, holding company", false, true, true, 15},
      {"changed in first runs only", true, false, false, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    PlanFixture fx{PROD_RJ};
    Holders(*fx.Model, 2024, {300, 302});
    Holders(*fx.Model, 2025, {300, 302});
    fx.Model->DoingAutoWDForHoldingCompany.Act = k.holdingCompany;
    RecordingEngine rec;
    rec.Then = [&](TCorpRunContext&, bool FirstRun, std::int32_t, bool& Changed) {
      if (FirstRun ? k.changeFirst : k.changeSecond) Changed = true;
    };
    CorpProjection(*fx.Model, -1, -1, rec.Routine());
    EXPECT_EQ(rec.Passes(2024), k.passes);
    EXPECT_EQ(rec.Passes(2025), k.passes);
    // Each pass: every first run, then every second run, in holder order.
    ASSERT_EQ(rec.Calls.size(), std::size_t(2 * 4 * k.passes));
    EXPECT_EQ(rec.Calls[0], "2024 0 F 300");
    EXPECT_EQ(rec.Calls[1], "2024 0 F 302");
    EXPECT_EQ(rec.Calls[2], "2024 0 S 300");
    EXPECT_EQ(rec.Calls[3], "2024 0 S 302");
    EXPECT_EQ(fx.Model->DoingBalanceCalc.Year, 2025);
  }
}

TEST(CorpDriver, CarriedLinesSurviveTheResetAndEveryPassStartsFromTheSnapshot) {
  PlanFixture fx{PROD_RJ};
  TBalance& b = *fx.Model->Balance;
  Holders(*fx.Model, 2024, {300});
  b.FindOrAdd("B4s279")->FindOrAdd(2020)->SetVal(300, 5);  // the carry-forward line's opening copy
  b.FindOrAdd("OTHER")->FindOrAdd(2024)->SetVal(300, 1);   // an account that is no line
  std::vector<std::string> seen;
  RecordingEngine rec;
  rec.Then = [&](TCorpRunContext& c, bool FirstRun, std::int32_t Pass, bool& Changed) {
    auto note = [&](const char* what, double v) {
      seen.push_back(std::to_string(Pass) + (FirstRun ? "F " : "S ") + what + "=" + std::to_string(int(v)));
    };
    note("T300", c.LineValue(anT300, -1));
    note("T2s210", c.LineValue(anT2s210, -1));
    note("T4s279/2020", c.Lines.Account(anT4s279)->FindVal(2020, 300));
    note("OTHER", b.FindVal("OTHER", 2024, 300, -1));
    if (FirstRun) {
      c.SetLine(anT300, 10 + Pass);   // carried
      c.SetLine(anT2s210, 20 + Pass); // not carried
      c.Lines.Account(anT4s279)->FindOrAdd(2020)->SumVal(300, 100);
      c.SetLine(anT4s279, 7);  // its slot is still the account's entry of the year
      b.FindOrAdd("OTHER")->FindOrAdd(2024)->SetVal(300, 50);
      b.FindOrAdd("NEW")->FindOrAdd(2024)->SetVal(300, 60);
    } else {
      EXPECT_EQ(b.FindVal("NEW", 2024, 300, -1), -1);
      Changed = Pass == 0;
    }
  };
  CorpProjection(*fx.Model, -1, -1, rec.Routine());
  const std::vector<std::string> expected = {
      "0F T300=-1", "0F T2s210=-1", "0F T4s279/2020=5", "0F OTHER=1",
      // the second run sees the carried line as the first run left it, the rest at the snapshot
      // except the carry-forward account, which is only put back whole for a later pass
      "0S T300=10", "0S T2s210=-1", "0S T4s279/2020=105", "0S OTHER=1",
      "1F T300=-1", "1F T2s210=-1", "1F T4s279/2020=5", "1F OTHER=1",
      "1S T300=11", "1S T2s210=-1", "1S T4s279/2020=105", "1S OTHER=1",
  };
  EXPECT_EQ(seen, expected);
}

TEST(CorpDriver, SecondRunsStartWithAnEmptyPassPartAndTheCarriedPartOfTheYear) {
  PlanFixture fx{PROD_RJ};
  Holders(*fx.Model, 2024, {300, 302});
  Holders(*fx.Model, 2025, {300, 302});
  std::map<std::string, double> seen;
  RecordingEngine rec;
  rec.Then = [&](TCorpRunContext& c, bool FirstRun, std::int32_t Pass, bool& Changed) {
    TPValRec& r = *c.ValRec;
    const std::string key = std::to_string(c.YearCalc) + (FirstRun ? "F" : "S") + std::to_string(c.PartyID) +
                            (Pass ? " pass 1" : "");
    seen[key + " P"] = r.P.v2s230;
    seen[key + " S"] = r.S.CDA;
    r.P.v2s230 += 10;  // a pass sum the steps only add to
    r.S.CDA += FirstRun ? 1000 : 1;
    if (!FirstRun && c.YearCalc == 2025 && Pass == 0) Changed = true;
  };
  CorpProjection(*fx.Model, -1, -1, rec.Routine());
  for (const char* party : {"300", "302"}) {
    SCOPED_TRACE(party);
    EXPECT_EQ(seen[std::string("2024S") + party + " P"], 0);
    EXPECT_EQ(seen[std::string("2024F") + party + " S"], 0);
    // The first run's change of the carried part is undone; the second run's reaches next year.
    EXPECT_EQ(seen[std::string("2024S") + party + " S"], 0);
    EXPECT_EQ(seen[std::string("2025F") + party + " S"], 1);
    EXPECT_EQ(seen[std::string("2025F") + party + " P"], 0);
    // A later pass of the year starts from the year's carried part and an empty pass part.
    EXPECT_EQ(seen[std::string("2025F") + party + " pass 1 P"], 0);
    EXPECT_EQ(seen[std::string("2025F") + party + " pass 1 S"], 1);
    EXPECT_EQ(seen[std::string("2025S") + party + " pass 1 P"], 0);
  }
}

// A second corporation (303) holding shares of the fixture's corporation (300).
struct HoldingPlan : CorporateFixture {
  HoldingPlan() : CorporateFixture(PROD_RJ) {
    auto p = std::make_unique<TCorporation>();
    p->ID = 303;
    p->UID = 5303;
    p->fStatus = 1;
    p->fRelStatus = 150;
    p->fFirstName = "Holdco";
    p->fBirthday = EncodeDate(2000, 1, 1);
    p->LifeExp = EncodeDate(2100, 1, 1);
    Holdco = p.get();
    Model->Participants.Add(std::unique_ptr<TParticipant>(std::move(p)));
    Class = NewClass("");
    Holding = NewHolding(Class, 2020, 2040, {{Holdco, 100}});
    Holding->MaxNum = 100;
    Holding->aBuy.push_back(Op(PCSOP_BUY, EncodeDate(2024, 5, 1), 100, 1));
    Holding->EncodeOps();
  }
  TCorporation* Holdco = nullptr;
  TCorpShare* Class = nullptr;
  TCCShares* Holding = nullptr;
};

TEST(CorpDriver, AHolderRunsAfterTheCorporationItHolds) {
  HoldingPlan fx;
  Holders(*fx.Model, 2024, {303, 300, 302});
  RecordingEngine rec;
  rec.Then = [](TCorpRunContext&, bool FirstRun, std::int32_t Pass, bool& Changed) {
    if (!FirstRun && Pass == 0) Changed = true;
  };
  CorpProjection(*fx.Model, -1, -1, rec.Routine());
  // 303 moves before the corporation it holds; 303 and 302 keep their order.
  const std::vector<std::string> expected = {"2024 0 F 300", "2024 0 F 303", "2024 0 F 302",
                                             "2024 0 S 300", "2024 0 S 303", "2024 0 S 302",
                                             "2024 1 F 300", "2024 1 F 303", "2024 1 F 302",
                                             "2024 1 S 300", "2024 1 S 303", "2024 1 S 302"};
  EXPECT_EQ(rec.Calls, expected);
}

TEST(CorpDriver, ARaisingEngineLeavesNothingBehindAndWritesTheOperationsBack) {
  HoldingPlan fx;
  Holders(*fx.Model, 2024, {300, 303});
  RecordingEngine rec;
  rec.Then = [&](TCorpRunContext& c, bool FirstRun, std::int32_t, bool&) {
    ASSERT_EQ(c.aCCShareDtl.size(), 1u);
    if (FirstRun) return;
    c.aCCShareDtl[0]->CCShs->aBuy.push_back(CorporateFixture::Op(PCSOP_BUY, EncodeDate(2026, 3, 1), 5, 2));
    throw std::runtime_error("engine failed");
  };
  EXPECT_THROW(CorpProjection(*fx.Model, -1, -1, rec.Routine()), std::runtime_error);
  ASSERT_NE(fx.Holding->BuySell, nullptr);
  EXPECT_NE(fx.Holding->BuySell->PayByYear(2026), nullptr);
}

TEST(CorpDriver, TheSeamReachesTheDriver) {
  PlanFixture fx{PROD_RJ};
  Holders(*fx.Model, 2024, {300});
  ASSERT_EQ(fx.Model->Balance->Find("T300"), nullptr);
  TEngineCallsGuard seam(DefaultEngineCalls());
  fx.Model->EngineCalls().RJCalcPfBalance(fx.Model.get(), -1, -1);
  // The driver ran the plan's year with the year engine: the written lines have the year.
  const TAccount* t300 = fx.Model->Balance->Find("T300");
  ASSERT_NE(t300, nullptr);
  EXPECT_NE(t300->Find(2024), nullptr);
  EXPECT_EQ(fx.Model->DoingBalanceCalc.Year, 2024);
}

// A party's main account in the balance's portfolio list.
struct PortfolioPlan {
  PlanFixture fx{PROD_RJ};
  TCurDateGuard date{std::int32_t(EncodeDate(2024, 3, 1))};
  TPortfolio* pf = nullptr;
  PortfolioPlan(double value, const std::string& ref, TDateTime statement, bool jointVenture = false) {
    TParticipant* owner = jointVenture ? static_cast<TParticipant*>(fx.JV) : fx.Corp;
    AddAccountEntries(*fx.Chart);
    pf = ItemAs<TPortfolio>(fx.NewItem(948));
    pf->ItemOwners = std::make_unique<TItemOwners>();
    pf->ItemOwners->AddShare(owner, 4);
    pf->SetValue(value);
    pf->CURHOLD = ref;
    pf->SetStatementDate(statement);
    fx.Model->Balance->Portfolios.AddObject(std::to_string(owner->ID), pf);
    Holders(*fx.Model, 2024, {owner->ID});
    Holders(*fx.Model, 2025, {owner->ID});
  }
};

TEST(CorpDriver, PortfolioGrowthOfTheYear) {
  struct Case {
    const char* name;
    double value;
    std::string ref;
    TDateTime statement;
    double pd2024, next2024, pow2025;
  } cases[] = {
      // 4 % dividends, 6 % growth on 1,200 from July: half a year of each, the dividends prorated once
      {"from July", 1200, "1||0|0,4,0,6,0,0,0", EncodeDate(2024, 7, 1), 24, 1236, 1236},
      {"nothing held", 0, "1||0|0,4,0,6,0,0,0", EncodeDate(2024, 7, 1), 0, 0, 0},
      {"overdrawn", -500, "1||0|0,4,0,6,0,0,0", EncodeDate(2024, 7, 1), 0, -500, -500},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    PortfolioPlan p(k.value, k.ref, k.statement);
    std::map<int, TPValYRec> years;
    std::map<int, double> next;
    RecordingEngine rec;
    rec.Then = [&](TCorpRunContext& c, bool FirstRun, std::int32_t, bool&) {
      if (!FirstRun) return;
      years[c.YearCalc] = c.ValRec->Y;
      next[c.YearCalc] = c.ValRec->S.POWNext;
    };
    CorpProjection(*p.fx.Model, -1, -1, rec.Routine());
    EXPECT_EQ(years[2024].POW, k.value);
    EXPECT_NEAR(years[2024].PD, k.pd2024, 1e-9);
    EXPECT_NEAR(next[2024], k.next2024, 1e-9);
    EXPECT_NEAR(years[2025].POW, k.pow2025, 1e-9);
    if (k.value <= 0) {
      for (double v : years[2024].GeoDVals) EXPECT_EQ(v, 0);
      for (double v : years[2024].GeoNVals) EXPECT_EQ(v, 0);
    }
  }
}

TEST(CorpDriver, AJointVenturesPortfolioIsNotGrown) {
  PortfolioPlan jv(1200, "1||0|0,4,0,6,0,0,0", EncodeDate(2024, 7, 1), true);
  std::vector<double> seen;
  RecordingEngine rec;
  rec.Then = [&](TCorpRunContext& c, bool FirstRun, std::int32_t, bool&) {
    if (!FirstRun) return;
    EXPECT_EQ(c.ValRec->Portfolio, jv.pf);
    seen = {c.ValRec->Y.POW, c.ValRec->Y.PD, c.ValRec->Y.PN, c.ValRec->S.POWNext};
  };
  CorpProjection(*jv.fx.Model, -1, -1, rec.Routine());
  EXPECT_EQ(seen, (std::vector<double>{0, 0, 0, 0}));
}

TEST(CorpDriver, AnAutomaticWithdrawalRunOpensLaterYearsAtLastYearsOwnershipValue) {
  for (std::int32_t autoWD : {-1, 2025}) {
    SCOPED_TRACE(autoWD);
    PortfolioPlan p(1200, "1||0|0,4,0,6,0,0,0", EncodeDate(2024, 7, 1));
    for (const auto& c : p.fx.Entry(948)->Children) p.fx.NewItem(c.get(), p.pf);
    p.pf->AfterLoaded();
    ASSERT_NE(p.pf->Ownership, nullptr);
    p.fx.AddPay(p.pf->Ownership, 2024, 5000, {{p.fx.Corp, 100}})->SetProps(p.pf->CURHOLD);
    std::map<int, double> pow;
    RecordingEngine rec;
    rec.Then = [&](TCorpRunContext& c, bool FirstRun, std::int32_t, bool&) {
      if (FirstRun) pow[c.YearCalc] = c.ValRec->Y.POW;
    };
    CorpProjection(*p.fx.Model, -1, autoWD, rec.Routine());
    EXPECT_EQ(pow[2024], 1200);  // the first year opens at the account's value either way
    EXPECT_NEAR(pow[2025], autoWD == -1 ? 1236 : 5000, 1e-9);
  }
}

}  // namespace
}  // namespace zqtest
