// An Ontario couple recalculated through the real pipeline (CalcBalance) with the Canadian engine
// in the engine seam, checked against figures worked by hand from the year's tax figures, and a
// single year computed again on its own.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnPay.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/loans/ZQFnLoans.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnPortfolioX.h"
#include "items/plans/ZQFnRRSP.h"
#include "model/ZQFnCurrent.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "projection/personal/ZQFnKXEngine.h"
#include "tests/common/CorpusPlans.h"
#include "tests/projection/personal/KXCouplePlan.h"

namespace zqtest {
namespace {

using namespace zq;

// Nothing of the recalculation is faked: its later steps (the automatic-withdrawal solver among
// them) run as they do for a stored plan.
struct Couple : KXCouplePlan {
  using KXCouplePlan::KXCouplePlan;
  void Recalc() { md().CalcBalance(-1, false, false, true); }
};

// The year's figures of Paul (A) and Mary (B), worked by hand. Nothing is indexed (the plan's
// government indexation is 0) but the maximum pensionable earnings, which grow 1 point a year
// over the indexation and are rounded to the hundred; from 2025 the second ceiling is 1.14 times
// them.
//
// The split: Mary's tax estimate is the larger, so she gives min(120,000 - 2,000 kept,
// (128,400 - 80,000) / 2) = 24,200 of her eligible pension to Paul. Both then have a total
// income of 104,200 (Paul 80,000 + 24,200, Mary 120,000 + 8,400 of OAS, 24,200 deducted).
//
// Paul: CPP on 80,000: 0.0595 x (YMPE - 3,500) + 0.04 x (min(80,000, YAMPE) - YMPE); the
// enhanced part 0.01 x (YMPE - 3,500) + the second-ceiling part is deducted. EI 0.0166 x 63,200
// = 1,049.12. Federal credits at 15 %: basic 15,705, CPP base 0.0495 x (YMPE - 3,500), EI,
// employment 1,433, pension 2,000 (split pension received). Ontario credits at 5.05 %: basic
// 12,399, CPP base, EI, pension 1,715. Ontario tax: 5.05 % to 49,231, 9.15 % to 102,894, 11.16 %
// above; surtax 20 % over 5,554 and 36 % over 7,108 of the tax after credits; health premium 750
// (income between 72,600 and 200,000). Paul, the higher-ranked of two equal incomes, receives
// the climate incentive of a couple, 510 + 255 = 765.
//
// Mary: net income before the recovery 104,200; OAS recovery 0.15 x (104,200 - 90,997) =
// 1,980.45; net and taxable income 102,219.55. Federal tax 8,380.05 + 0.205 x (102,219.55 -
// 55,867) = 17,882.32275; credits 0.15 x (15,705 + age 8,791 - 0.15 x (102,219.55 - 44,325) =
// 106.8175 + pension 2,000) = 2,671.772625; net federal tax 15,210.550125, plus the recovery:
// 17,191.000125. Ontario: 2,486.1655 + 0.0915 x (102,219.55 - 49,231) = 7,334.617825; credits
// 0.0505 x (12,399 + 1,715; the age amount is used up above 85,428) = 712.757; 6,621.860825;
// surtax 0.2 x 1,067.860825 = 213.572165; health 750: 7,585.43299. Mary's figures are the
// same every year.
struct HandYear {
  double cpp, deduction, taxable, federal, ontario, cashA;
};

HandYear PaulByHand(std::int32_t Year) {
  HandYear h{};
  const double ympe = Year == 2024 ? 68500 : std::round(68500 * std::pow(1.01, Year - 2024) / 100) * 100;
  const double yampe = Year == 2024 ? 73200 : 1.14 * ympe;
  const double second = 0.04 * (std::min(80000.0, yampe) - ympe);
  const double base = 0.0495 * (ympe - 3500);
  h.cpp = 0.0595 * (ympe - 3500) + second;
  h.deduction = 0.01 * (ympe - 3500) + second;
  h.taxable = 104200 - h.deduction;
  const double ei = 1049.12;
  h.federal = 8380.05 + 0.205 * (h.taxable - 55867) - 0.15 * (15705 + base + ei + 1433 + 2000);
  const double onTax = 2486.1655 + 0.0915 * (102894 - 49231) + 0.1116 * (h.taxable - 102894) -
                       0.0505 * (12399 + base + ei + 1715);
  h.ontario = onTax + 0.2 * (onTax - 5554) + 750;
  h.cashA = 80000 + 765 - h.cpp - ei - h.federal - h.ontario;
  return h;
}

constexpr double kMaryFederal = 17191.000125, kMaryOntario = 7585.43299, kMaryRecovery = 1980.45,
                 kMaryTaxable = 102219.55;

TEST(KXEndToEnd, AnOntarioCoupleMatchesTheFiguresWorkedByHand) {
  Couple t;
  t.Recalc();
  EXPECT_FALSE(t.md().BalanceIsOld());
  const TParticipant* A = t.fx.Paul;
  const TParticipant* B = t.fx.Mary;
  // 2024: YMPE 68,500, YAMPE 73,200: CPP 3,867.50 + 188 = 4,055.50, deducted 650 + 188 = 838;
  // taxable 103,362; federal 18,116.525 - 3,510.693 = 14,605.832; Ontario 7,448.5588 - 928.22131
  // = 6,520.33749, surtax 193.2675, health 750: 7,463.605.
  // 2030: YMPE 68,500 x 1.01^6 = 72,713 -> 72,700, YAMPE 82,878: CPP 4,117.40 + 292 = 4,409.40,
  // deducted 692 + 292 = 984; taxable 103,216; federal 14,544.717; Ontario 7,431.454.
  struct Row {
    std::int32_t year;
    double cpp, taxable, federal, ontario;
  } rows[] = {{2024, 4055.50, 103362, 14605.832, 7463.605}, {2030, 4409.40, 103216, 14544.717, 7431.454}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.year);
    const HandYear h = PaulByHand(r.year);
    EXPECT_NEAR(h.cpp, r.cpp, 1e-6);
    EXPECT_NEAR(h.taxable, r.taxable, 1e-6);
    EXPECT_NEAR(h.federal, r.federal, 1e-3);
    EXPECT_NEAR(h.ontario, r.ontario, 1e-3);

    EXPECT_NEAR(t.Get("E1_CA_CPP", r.year, A), r.cpp, 0.005);
    EXPECT_NEAR(t.Get("SPIA", r.year, A), 24200, 0.005);
    EXPECT_NEAR(t.Get("TI1", r.year, A), r.taxable, 0.005);
    EXPECT_NEAR(t.Get("FTax", r.year, A), h.federal, 0.005);
    EXPECT_NEAR(t.Get("PTax", r.year, A), h.ontario, 0.005);
    EXPECT_NEAR(t.Get("E1_IT", r.year, A), h.federal + h.ontario, 0.01);
    EXPECT_EQ(t.Get("OASCLBCK", r.year, A), 0);

    EXPECT_EQ(t.Get("E1_CA_CPP", r.year, B), 0);
    EXPECT_NEAR(t.Get("OASCLBCK", r.year, B), 0.15 * (104200 - 90997), 0.005);
    EXPECT_NEAR(t.Get("OASCLBCK", r.year, B), kMaryRecovery, 0.005);
    EXPECT_NEAR(t.Get("TI1", r.year, B), kMaryTaxable, 0.005);
    EXPECT_NEAR(t.Get("FTax", r.year, B), kMaryFederal, 0.005);
    EXPECT_NEAR(t.Get("PTax", r.year, B), kMaryOntario, 0.005);
    EXPECT_NEAR(t.Get("E1_IT", r.year, B), kMaryFederal + kMaryOntario, 0.01);

    // Net worth: each principal's half of the joint account, which holds every year's cash so
    // far (no account earns anything and nothing is owed).
    double cash = 0;
    for (std::int32_t y = 2024; y <= r.year; ++y)
      cash += PaulByHand(y).cashA + 128400 - kMaryFederal - kMaryOntario;
    EXPECT_NEAR(t.Get("NW", r.year, A), cash / 2, 0.05);
    EXPECT_NEAR(t.Get("NW", r.year, B), cash / 2, 0.05);
  }
  // The last year of the plan is computed.
  EXPECT_NEAR(t.Get("TI1", 2090, B), kMaryTaxable, 0.005);
}

// The accounts a year's closing writes, of both principals.
std::vector<double> YearResults(Couple& t, std::int32_t Year) {
  std::vector<double> r;
  for (const char* a : {"E1_CA_CPP", "E1_CA_EMPI", "SPIA", "TI1", "TI1_NI", "FTax", "PTax", "OASCLBCK", "E1_IT",
                        "E1", "I1", "CF", "NW", "A1", "FA1", "I1_RFND"})
    for (const TParticipant* p : {t.fx.Paul, t.fx.Mary}) r.push_back(t.Get(a, Year, p));
  return r;
}

TEST(KXEndToEnd, ASingleYearCallReproducesThatYearOfTheFullRun) {
  struct Case {
    std::int32_t year;
  } cases[] = {{2024}, {2030}, {2090}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    Couple t;
    t.Recalc();
    const std::vector<double> full = YearResults(t, c.year);
    const std::vector<double> next = c.year < KXCouplePlan::kLast ? YearResults(t, c.year + 1) : full;
    // The year's index among the projection years, through the seam as the solver calls it.
    TModelData::EngineCalls().KXCalcPfBalance(&t.md(), true, c.year - KXCouplePlan::kFirst, -1, true, true);
    EXPECT_EQ(YearResults(t, c.year), full);
    if (c.year < KXCouplePlan::kLast) {
      EXPECT_EQ(YearResults(t, c.year + 1), next);
    }
  }
}

// The couple living in Quebec, Paul with 10,000 more income of one kind a year. An amount the
// federal return counts as taxable income is income of the Quebec return too, whether an entry
// names its kind or only posts it as taxable income: each kind gives the Quebec and federal tax of
// the same amount entered as "other income" (which both returns name).
TEST(KXEndToEnd, TheQuebecReturnTakesEveryIncomeTheFederalReturnTakes) {
  struct Kind {
    const char* name;
    const char* accounts;  // of Paul's entry of 10,000 a year; empty for no such entry
  } kinds[] = {
      {"other income, named on both returns", "I,TI_XX,P130"},
      {"taxable income of no named kind", "I,TI_XX"},
      {"interest entered as taxable income", "I,TI_XX,TI_INT"},
      {"no further income", ""},
  };
  std::vector<std::vector<double>> taxes;
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    Couple t;
    t.md().Residences->Clear();
    for (const TParticipant* p : t.Persons) t.md().Residences->Add(p->ID, 2000, 894);
    if (*k.accounts) {
      TFinItem* extra = t.Item(kxplan::kOtherIncome, t.fx.Paul);
      extra->SetAccounts(k.accounts);
      for (std::int32_t y = KXCouplePlan::kFirst; y <= KXCouplePlan::kLast; ++y)
        t.fx.AddPay(extra, y, 10000, {{t.fx.Paul, 100}});
    }
    t.md().CalcBalance(2025, false, false, true);
    taxes.push_back({t.Get("PTax", 2024, t.fx.Paul), t.Get("FTax", 2024, t.fx.Paul), t.Get("PTax", 2024, t.fx.Mary),
                     t.Get("FTax", 2024, t.fx.Mary)});
  }
  for (std::size_t i = 1; i + 1 < taxes.size(); ++i) {
    SCOPED_TRACE(kinds[i].name);
    for (std::size_t j = 0; j < taxes[0].size(); ++j) EXPECT_NEAR(taxes[i][j], taxes[0][j], 1e-6) << j;
  }
  // The further income is taxed: the couple's Quebec and federal taxes are above those without
  // it (the pension split moves the tax between the two).
  EXPECT_GT(taxes[0][0] + taxes[0][2], taxes.back()[0] + taxes.back()[2] + 1000);
  EXPECT_GT(taxes[0][1] + taxes[0][3], taxes.back()[1] + taxes.back()[3] + 1000);
}

// ---- the families' values in the net worth ----

// An item of the default chart's entry owned by Paul from the start of FirstYear to the plan's
// last year, with every child of its entry, its settings decoded and its roles bound, as a plan
// file loads it; then each test gives it its value and runs the family's own projection, as the
// planner's screen does after an edit.
TFinItem* Loaded(Couple& t, std::int32_t EntryID, std::int32_t FirstYear) {
  TFinItem* fi = t.fx.NewItem(EntryID);
  fi->ItemOwners = std::make_unique<TItemOwners>();
  fi->ItemOwners->AddShare(t.fx.Paul, kOwnerFlagOwner);
  fi->SetdtStart(EncodeDate(FirstYear, 1, 1));
  fi->SetdtEnd(EncodeDate(KXCouplePlan::kLast, 12, 31));
  for (const auto& c : fi->Entry()->Children) {
    TFinItem* ch = t.fx.NewItem(c.get(), fi);
    ch->SetdtStart(fi->dtStart());
    ch->SetdtEnd(fi->dtEnd());
  }
  fi->DecodeSpecProps();
  fi->AfterLoaded();
  return fi;
}

// One ownership pay a year of Paul's, from the first year on.
void OwnedYears(Couple& t, TFinItem* Ownership, std::int32_t FirstYear, const std::string& Props = "") {
  for (std::int32_t y = FirstYear; y <= KXCouplePlan::kLast; ++y)
    t.fx.AddPay(Ownership, y, 0, {{t.fx.Paul, 100}})->SetProps(Props);
}

// The residence (entry 1), bought in 2020 for its value, which does not grow.
TFinItem* AddHome(Couple& t, double Value) {
  auto* a = ItemAs<TAsset>(Loaded(t, 1, 2020));
  OwnedYears(t, a->Ownership, 2020);
  a->BuySell->SpecProps().SetValue("BUY", FloatToStrDot(Value));
  a->SetValue(Value);
  a->BuySell->SetValue(Value);
  t.fx.AddPay(a->BuySell, 2020, Value, {{t.fx.Paul, 100}});
  a->ApplyRate();
  return a;
}

// An account of the entry worth Value on 1 January 2024, earning nothing; a registered plan pays
// nothing out before Paul is 71.
TPortfolio* AddAccount(Couple& t, std::int32_t EntryID, double Value) {
  auto* a = ItemAs<TPortfolio>(Loaded(t, EntryID, 2024));
  a->WDSTART = 71;
  const char* kBank = "5|0||0";
  OwnedYears(t, a->Ownership, 2024, kBank);
  a->fValue = Value;
  a->SetStatementDate(EncodeDate(2024, 1, 1));
  a->CURHOLD = kBank;
  a->Rate = 0;
  a->ApplyRate();
  return a;
}

// The mortgage (entry 5000), taken in 2020 for its value, interest only at no interest over 50
// years: what is owed stays and nothing is paid.
TFinItem* AddMortgage(Couple& t, double Value) {
  auto* m = ItemAs<TMortgage>(Loaded(t, 5000, 2020));
  corpus::SetMortgageTerms(m, Value, 50, 0, RepayINT);
  OwnedYears(t, m->Ownership, 2020);
  m->CalcAll();
  return m;
}

enum THolding { hRRSP, hInvestments, hMortgage, hHome, hNone };

// The couple with a retirement savings plan of 100,000, an investment account of 50,000, a
// mortgage of 200,000 and a residence of 500,000, all Paul's, but for the one left out.
struct Holder : Couple {
  explicit Holder(THolding Without) {
    if (Without != hRRSP) AddAccount(*this, 1239, 100000);
    if (Without != hInvestments) AddAccount(*this, 2232, 50000);
    if (Without != hMortgage) AddMortgage(*this, 200000);
    if (Without != hHome) AddHome(*this, 500000);
  }
  double NetWorth(std::int32_t Year) { return Get("NW", Year, fx.Paul) + Get("NW", Year, fx.Mary); }
};

TEST(KXEndToEnd, NetWorthMovesByTheValueOfEachItemLeftOut) {
  Holder all(hNone);
  all.Recalc();
  struct Case {
    THolding without;
    const char* name;
    double value;  // what the item adds to the net worth
  } cases[] = {{hRRSP, "retirement savings plan", 100000},
               {hInvestments, "investment account", 50000},
               {hMortgage, "mortgage", -200000},
               {hHome, "residence", 500000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Holder t(c.without);
    t.Recalc();
    for (std::int32_t y : {2024, 2030, 2040}) {
      SCOPED_TRACE(y);
      EXPECT_NEAR(all.NetWorth(y) - t.NetWorth(y), c.value, 0.01);
    }
  }
  // The assets and the mortgage reach their own lines.
  EXPECT_NEAR(all.Get("L_MRG", 2030, all.fx.Paul), 200000, 0.01);
  EXPECT_NEAR(all.Get("L", 2030, all.fx.Paul), 200000, 0.01);
  EXPECT_NEAR(all.Get("A", 2030, all.fx.Paul), 650000, 0.01);
  EXPECT_NEAR(all.Get("FA", 2030, all.fx.Paul), 150000, 0.01);
}

// ---- the cash position ----

// A main bank account added for a person as the planner's screen adds it (the model's AddEntry)
// holds a pay of its owner in every year in its ownership, the cash position: the pay the engine
// writes each year's cash into and the automatic withdrawals read.
TEST(KXEndToEnd, AMainBankAccountAddedForAPersonHoldsACashPositionEveryYear) {
  Couple t;
  bool found = false;
  TFinItem* bank = t.md().AddEntry(nullptr, 948, t.fx.Paul->ID, found);
  ASSERT_NE(bank, nullptr);
  ASSERT_NE(bank->Ownership, nullptr);
  EXPECT_EQ(bank->Ownership->Entry()->EntryID, -2268);
  const std::int32_t last = YearOf(bank->Ownership->dtEnd());
  EXPECT_GT(last, 2030);
  for (std::int32_t y = 2024; y <= last; ++y) {
    SCOPED_TRACE(y);
    const TPay* p = bank->Ownership->PayByYear(y);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ShareVal(t.fx.Paul), 100);
  }
}

// Without the joint account each principal's cash stays in the own main bank account; Paul
// spends 150,000 a year of living expenses.
TEST(KXEndToEnd, ACoupleSpendingMoreThanItEarnsHasANegativeCashPosition) {
  Couple t(0, /*JointAccount=*/false);
  TFinItem* living = t.Item(kxplan::kExpenses, t.fx.Paul);
  for (std::int32_t y = KXCouplePlan::kFirst; y <= KXCouplePlan::kLast; ++y)
    t.fx.AddPay(living, y, 150000, {{t.fx.Paul, 100}});
  t.Recalc();
  const TParticipant* A = t.fx.Paul;
  const TParticipant* B = t.fx.Mary;
  TFinItem* cashA = t.md().FindByEntryIDOwned({-2268}, A->ID);
  TFinItem* cashB = t.md().FindByEntryIDOwned({-2268}, B->ID);
  ASSERT_NE(cashA, nullptr);
  ASSERT_NE(cashB, nullptr);
  double before = 0;
  for (std::int32_t y : {2024, 2030, 2090}) {
    SCOPED_TRACE(y);
    // The year's cash flow of Paul is negative; his cash position falls with it, year after year.
    const double cash = t.Get("-2268", y, A);
    EXPECT_LT(t.Get("CF", y, A), 0);
    EXPECT_LT(cash, before);
    before = cash;
    // The position is the main bank account's value at the year's end, and it is what the
    // automatic withdrawals read as the need: the value of Paul's item of entry -2268.
    EXPECT_DOUBLE_EQ(cash, t.Get("-2321", y, A));
    EXPECT_DOUBLE_EQ(ItemPayValByYear(cashA, y), cash);
    // Mary earns more than she spends.
    EXPECT_GT(t.Get("-2268", y, B), 0);
    EXPECT_DOUBLE_EQ(ItemPayValByYear(cashB, y), t.Get("-2268", y, B));
  }
}

}  // namespace
}  // namespace zqtest
