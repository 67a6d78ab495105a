// Employment and business items: partnership names, income kinds and tax accounts, the
// employment period and retirement month, and the yearly business income.
#include <gtest/gtest.h>

#include <string>

#include "items/assets/ZQFnClassAsset.h"
#include "items/loans/ZQFnBusiness.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQText.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;
using namespace zq::literals;
namespace per = zqtest::personal;

// A plan with the working-life entries; items are made with every child of their entry, running
// over the item's dates, and bound.
class WorkingLife {
public:
  // The chart must hold the working-life entries before the first Make, because items are created
  // from the chart's entries by id.
  explicit WorkingLife(TProduct product = PROD_KX) : fx(product) { zqtest::AddPersonalEntries(*fx.Chart); }

  // Builds the item, then its descendants, depth first. Each child is loaded after its own
  // children and the top item last, so AfterLoaded on a parent finds its whole subtree in place.
  // Every descendant gets the same Start and End, and no pays are added; a test adds those itself.
  TFinItem* Make(std::int32_t EntryID, TDateTime Start, TDateTime End, TFinItem* Parent = nullptr) {
    TFinItem* item = fx.NewItem(EntryID, Parent);
    item->SetdtStart(Start);
    item->SetdtEnd(End);
    // A std::function rather than auto, since the lambda calls itself by name for the
    // grandchildren.
    std::function<void(TFinItem*)> kids = [&](TFinItem* it) {
      for (const auto& ce : it->Entry()->Children) {
        TFinItem* c = fx.NewItem(ce.get(), it);
        c->SetdtStart(Start);
        c->SetdtEnd(End);
        kids(c);
        c->AfterLoaded();
      }
    };
    kids(item);
    item->AfterLoaded();
    return item;
  }
  // A business from 2024 to the end of LastYear owned by the parties.
  TBusiness* Business(int LastYear, std::initializer_list<std::pair<TParty*, double>> Owners) {
    auto* b = ItemAs<TBusiness>(Make(per::kBusiness, EncodeDate(2024, 1, 1), EncodeDate(LastYear, 12, 31)));
    EXPECT_NE(b, nullptr);
    // This pay is there for its shares, not its amount, which is 0. It is added after Make has
    // already run AfterLoaded on the business, and CalcIncome does nothing without it.
    fx.AddPay(b->Ownership, 2024, 0, Owners);
    return b;
  }
  // A missing pay reads as -999999 rather than 0 or -1, because the tests here expect both zeros
  // and real losses down to -50,000. A pay that was never made therefore cannot pass as a
  // calculated figure.
  static double Nom(const TFinItem* item, int year) {
    const TPay* p = item ? item->PayByYear(year) : nullptr;
    return p ? p->NomVal() : -999999;
  }

  zqtest::PlanFixture fx;
};

// The owners passed to AfterNewCreated are Paul alone in every case, so what makes a partnership
// is the two shares on the Ownership pay. With one owner the names set beforehand must survive.
TEST(Business, PartnershipTakesItsJointNameInEitherLanguage) {
  const std::string societe("Société"_cp);
  struct Case {
    bool twoOwners, french;
    std::string name, ownership;
  } cases[] = {
      {false, false, "Mine", "Owners"},
      {true, false, "Business Partnership", "Partnership"},
      {true, true, "Entreprise " + societe, societe},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkingLife w;
    // Declared before the guard that takes its address, so that it is destroyed after the guard.
    TStringList texts;
    texts.SetValue("Partnership", societe);
    TFrenchTextsGuard fr(&texts);
    // The second case runs with the French texts loaded but the language off, and must still get
    // the English names: the texts alone do not switch the language.
    TFrenchLanguageGuard lang(c.french);
    TBusiness* b = c.twoOwners ? w.Business(2030, {{w.fx.Paul, 50}, {w.fx.Mary, 50}})
                               : w.Business(2030, {{w.fx.Paul, 100}});
    b->FName = "Mine";
    b->Ownership->FName = "Owners";
    TSharesList owners;
    owners.AddShare(w.fx.Paul, 100);
    b->AfterNewCreated(&owners);
    EXPECT_EQ(b->FName, c.name);
    EXPECT_EQ(b->Ownership->FName, c.ownership);
    EXPECT_EQ(b->IsPartnership(), c.twoOwners);
  }
}

TEST(Business, IncomeKindsChooseTheCorporateAccounts) {
  // Each digit of the string is one income kind, so "16" is two kinds and not sixteen.
  EXPECT_EQ(BusIncTypesFromStr("16"), (TBusIncTypes{BUSINC_MNGCONS, BUSINC_FARM}));
  EXPECT_EQ(BusIncTypesToStr(BusIncTypesFromStr("61x9")), "169");  // ascending, other characters ignored
  struct Case {
    const char* kinds;
    bool restrict;
    const char* present;
    const char* absent;
  } cases[] = {
      {"16", false, "T125s8239", "TI_F"},  // management first, no farm accounts
      {"6", false, "TI_F", "T125s8044"},
      {"6", true, "TI_RF", "TI_F"},
      {"", false, "T125s8044", "T125s8239"},
  };
  // The accounts are checked by substring. "TI_RF" does not contain "TI_F", which lets the
  // restricted farm case demand the one and rule out the other.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kinds);
    WorkingLife w(PROD_RJ);
    TBusiness* b = w.Business(2030, {{w.fx.Corp, 100}});
    b->SpecProps().SetValue("IncTypes", c.kinds);
    b->SpecProps().SetValue("LOSR", c.restrict ? "1" : "0");
    // The settings are only text until DecodeSpecProps reads them into the business; FinishEdit
    // then picks the accounts from the decoded values. Swapping the two calls would choose
    // accounts from the old kinds.
    b->DecodeSpecProps();
    b->FinishEdit();
    EXPECT_NE(b->TotalIncome->Accounts().find(c.present), std::string::npos) << b->TotalIncome->Accounts();
    EXPECT_EQ(b->TotalIncome->Accounts().find(c.absent), std::string::npos) << b->TotalIncome->Accounts();
    // For a T125 case the CCA child must carry the same account as the total income, such as
    // T125s8239. For the farm cases "TI_F" and "TI_RF" the search falls back to plain "T125": the
    // CCA keeps a T125 account even when the income moves to a farm one.
    EXPECT_NE(b->CCA->Accounts().find(std::string(c.present).substr(0, 4) == "T125" ? c.present : "T125"),
              std::string::npos);
    // Encoding again must give back the same kinds, including the empty string, so that opening
    // and saving a business does not change its setting.
    b->EncodeSpecProps();
    EXPECT_EQ(b->SpecProps().Values("IncTypes"), c.kinds);
  }
}

TEST(Business, ExpensePercentNeedsAGrossIncomePay) {
  WorkingLife w;
  TBusiness* b = w.Business(2030, {{w.fx.Paul, 100}});
  w.fx.AddPay(b->GrossIncome, 2025, 20000, {{w.fx.Paul, 100}});
  // 5,000 of the 20,000 gross is 25 percent, and the next line goes the other way. In 2026 there
  // is no gross pay to divide by, and both directions answer 0.
  EXPECT_DOUBLE_EQ(b->VarExp->CalcExpensesPercent(2025, 5000), 25);
  EXPECT_DOUBLE_EQ(b->VarExp->CalcExpenses(2025, 25), 5000);
  EXPECT_EQ(b->VarExp->CalcExpensesPercent(2026, 5000), 0);
  EXPECT_EQ(b->FixedExp->CalcExpenses(2026, 25), 0);
}

TEST(Employee, PeriodAndRetirementMonthRedateTheChildren) {
  WorkingLife w;
  TFinItem* e = w.Make(per::kEmployee, EncodeDate(2010, 3, 1), EncodeDate(2031, 6, 30));
  auto* emp = ItemAs<TEmployee>(e);
  ASSERT_NE(emp, nullptr);
  ASSERT_NE(emp->Salary, nullptr);
  w.fx.AddPay(emp->Salary, 2024, 50000, {{w.fx.Paul, 100}});
  emp->SpecProps().SetValue("RETMONTH", "4");
  // Finds a direct child by entry id; grandchildren are not searched.
  auto child = [&](std::int32_t id) {
    for (TFinItem* c : e->Children)
      if (c->Entry()->EntryID == id) return c;
    return static_cast<TFinItem*>(nullptr);
  };
  TFinItem* other = child(per::kEmployee + 7);
  // This child ends in a year before the employment does, so the retirement month does not apply
  // to it. It is moved to the first of December of its own last year, 2028.
  other->SetdtEnd(EncodeDate(2028, 8, 15));
  TFinItem* stock = child(per::kEmployee + 6);
  // No particular child was edited, hence the null. The call combines month 4 with the
  // employment's end year, 2031, giving 1 April 2031, stores that in RETDATE as the number of the
  // date, and then redates the children.
  emp->AfterChildEdit(nullptr);
  EXPECT_EQ(emp->SpecProps().Values("RETDATE"), FloatToStrDot(EncodeDate(2031, 4, 1)));
  EXPECT_EQ(e->dtStart(), EncodeDate(2010, 3, 1));
  EXPECT_EQ(child(per::kEmployee + 4)->dtEnd(), EncodeDate(2031, 4, 1));  // type 0
  EXPECT_EQ(child(per::kEmployee + 1)->dtEnd(), EncodeDate(2031, 4, 1));  // the job itself
  EXPECT_EQ(child(per::kEmployee + 5)->dtEnd(), EncodeDate(2031, 4, 1));  // type 13
  EXPECT_EQ(other->dtEnd(), EncodeDate(2028, 12, 1));                     // ends before: December
  EXPECT_EQ(stock->dtEnd(), EncodeDate(2031, 6, 30));                     // left alone
  // The salary's pays rate through the employment.
  EXPECT_TRUE(static_cast<bool>(emp->Salary->Pays()->Get(0)->ValRatedHandler()));
  // A salary paid by the employee's own corporation carries no employment account.
  emp->Benefits->SetAccounts("I1_EMP,EMPI");
  // The employment account is removed during AfterChildEdit, not when the setting is written, so
  // the call has to follow.
  emp->SpecProps().SetValue("CORPOWN", "1");
  emp->AfterChildEdit(nullptr);
  EXPECT_EQ(emp->Benefits->Accounts().find("EMPI"), std::string::npos);
}

// The income of one year by what the business holds.
TEST(BusinessIncome, YearlyFiguresFromIncomeExpensesAndLosses) {
  // The restricted figures fit 2,500 in full plus half of the rest, with a ceiling of 17,500. A
  // loss of 10,000 gives 2,500 + 7,500 / 2 = 6,250; one of 50,000 would give 26,250 and is held at
  // 17,500; one of 1,000 lies under 2,500 and counts whole. For the meals, net income takes off
  // the full 1,000 and total income only 500.
  struct Case {
    const char* what;
    double gross, fixed, meals;
    bool restrict;
    double net, total;
  } cases[] = {
      {"meals count half for tax", 10000, 0, 1000, false, 9000, 9500},
      {"restricted farm loss of 10,000", 0, 10000, 0, true, 0, -6250},
      {"restricted farm loss of 50,000", 0, 50000, 0, true, 0, -17500},
      {"a small restricted loss stays whole", 0, 1000, 0, true, 0, -1000},
      {"an unrestricted loss stays whole", 0, 50000, 0, false, 0, -50000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkingLife w;
    TBusiness* b = w.Business(2030, {{w.fx.Paul, 100}});
    b->RestrictLoss = c.restrict;
    w.fx.AddPay(b->GrossIncome, 2026, c.gross, {{w.fx.Paul, 100}});
    w.fx.AddPay(b->FixedExp, 2026, c.fixed, {{w.fx.Paul, 100}});
    w.fx.AddPay(b->Meals, 2026, c.meals, {{w.fx.Paul, 100}});
    b->CalcIncome();
    EXPECT_NEAR(WorkingLife::Nom(b->NetIncome, 2026), c.net, 1e-6);  // losses move to NetLosses
    EXPECT_NEAR(WorkingLife::Nom(b->TotalIncome, 2026), c.total, 1e-6);
    // NetLosses holds the loss as a positive amount and before any restriction: 50,000 here where
    // total income shows -17,500.
    if (c.net == 0) { EXPECT_NEAR(WorkingLife::Nom(b->NetLosses, 2026), c.fixed, 1e-6); }
  }
}

// An empty month means the birthday itself, 14 June 2025, and stays empty. A chosen month ends on
// its last day, 30 September for "9". Text that is no month is replaced by the birth month, "6",
// yet the end is still the birthday and not 30 June.
TEST(BusinessIncome, IncomeEndsOnTheOwnersBirthdayOrTheChosenMonth) {
  struct Case {
    const char* retMonth;
    TDateTime end;
    const char* stored;
  } cases[] = {
      {"", 0, ""},
      {"9", EncodeDate(2025, 9, 30), "9"},
      {"x", 0, "6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.retMonth);
    WorkingLife w;
    w.fx.Paul->SetBirthday(EncodeDate(1960, 6, 14));
    TBusiness* b = w.Business(2025, {{w.fx.Paul, 100}});
    b->GrossIncome->SpecProps().SetValue("RETMONTH", c.retMonth);
    b->CalcIncome();
    // An end of 0 in the table stands for the birthday.
    const TDateTime end = c.end ? c.end : EncodeDate(2025, 6, 14);
    EXPECT_EQ(b->GrossIncome->dtEnd(), end);
    EXPECT_EQ(b->dtEnd(), end);
    EXPECT_EQ(b->FixedExp->dtEnd(), end);  // the expenses follow the business
    EXPECT_EQ(b->GetIncomeEndDate(), end);
    EXPECT_EQ(b->GrossIncome->SpecProps().Values("RETMONTH"), c.stored);
  }
}

// A kept business runs on with its class assets, to its owners' life expectancy at most, while
// its expenses stop at the retirement date; the asset that moves it moves no other child.
TEST(BusinessIncome, KeptBusinessRunsToLifeExpectancyWhileExpensesStop) {
  WorkingLife w;
  // The comma runs AddAssetEntries first and keeps the result of AddClassAssetEntries, so both
  // sets of entries are in the chart before the equipment is made.
  const zqtest::FxClassAssetChart ca = (zqtest::AddAssetEntries(*w.fx.Chart), zqtest::AddClassAssetEntries(*w.fx.Chart));
  w.fx.Paul->SetBirthday(EncodeDate(1960, 6, 14));
  TBusiness* b = w.Business(2025, {{w.fx.Paul, 100}});
  TFinItem* equipment = w.Make(ca.Equipment->EntryID, EncodeDate(2024, 1, 1), EncodeDate(2070, 12, 31), b);
  // Make loaded the business before the equipment existed, so it is loaded again to take in the
  // new child.
  b->AfterLoaded();
  // Watched as a child that is neither an income, an expense nor an asset: it must keep the end
  // date Make gave it while the business around it moves.
  TFinItem* credits = b->Credits;
  b->SpecProps().SetValue("KEEPBUS", "1");
  b->CalcIncome();
  EXPECT_EQ(b->dtEnd(), w.fx.Paul->LifeExp);
  EXPECT_EQ(b->FixedExp->dtEnd(), EncodeDate(2025, 6, 14));
  EXPECT_EQ(b->VarExp->dtEnd(), EncodeDate(2025, 6, 14));
  EXPECT_EQ(b->GrossIncome->dtEnd(), EncodeDate(2025, 6, 14));
  EXPECT_EQ(credits->dtEnd(), EncodeDate(2025, 12, 31));  // not moved by the asset
  EXPECT_EQ(equipment->dtEnd(), EncodeDate(2070, 12, 31));
}

TEST(BusinessIncome, CorporateOwnerWindingUpCutsTheIncome) {
  WorkingLife w(PROD_RJ);
  w.fx.Corp->WindUp = true;
  // The wind-up year comes before both the business's own end in 2030 and the life expectancy of
  // 2090, so it is the one that must decide.
  w.fx.Corp->WindUpYear1 = 2027;
  w.fx.Corp->LifeExp = EncodeDate(2090, 12, 31);
  TBusiness* b = w.Business(2030, {{w.fx.Corp, 100}});
  b->CalcIncome();
  EXPECT_EQ(b->GrossIncome->dtEnd(), w.fx.Corp->WindUpLifeExp());
  EXPECT_EQ(YearOf(b->dtEnd()), 2027);
}

TEST(BusinessIncome, PartnersShareTheYearAndSharesStayShares) {
  WorkingLife w;
  TBusiness* b = w.Business(2030, {{w.fx.Paul, 60}, {w.fx.Mary, 40}});
  w.fx.AddPay(b->GrossIncome, 2026, 10000, {{w.fx.Paul, 60}, {w.fx.Mary, 40}});
  // Opposite amounts: Paul earns 1,000 and Mary loses 1,000 through her own expense.
  w.fx.AddPay(b->GrossIncome, 2027, 1000, {{w.fx.Paul, 100}});
  // The year's total is zero, so shares cannot be worked out as parts of it. The result is an
  // equal split, 50 each, and not the 60/40 of the ownership; the pay itself must still exist.
  w.fx.AddPay(b->FixedExp, 2027, 1000, {{w.fx.Mary, 100}});
  b->CalcIncome();
  const TPay* p = b->TotalIncome->PayByYear(2026);
  ASSERT_NE(p, nullptr);
  EXPECT_NEAR(p->NomVal(), 10000, 1e-6);
  EXPECT_NEAR(p->ShareVal(w.fx.Paul), 60, 1e-9);
  EXPECT_NEAR(p->ShareVal(w.fx.Mary), 40, 1e-9);
  const TPay* zero = b->TotalIncome->PayByYear(2027);
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(zero->NomVal(), 0);
  EXPECT_NEAR(zero->ShareVal(w.fx.Paul), 50, 1e-9);  // not the amounts 1,000 and -1,000
  EXPECT_NEAR(zero->Sum(), 100, 1e-9);
}

TEST(BusinessIncome, AllowanceNeverTakesTotalIncomeBelowZero) {
  struct Case {
    double gross, total;
  } cases[] = {{1000, 0}, {0, 0}, {3000, 1500}};
  // An allowance of 1,500 against a gross of 1,000 would give -500 and is held at 0; against 3,000
  // it is taken in full and leaves 1,500.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gross);
    WorkingLife w;
    zqtest::AddAssetEntries(*w.fx.Chart);
    const zqtest::FxClassAssetChart ca = zqtest::AddClassAssetEntries(*w.fx.Chart);
    TBusiness* b = w.Business(2030, {{w.fx.Paul, 100}});
    TFinItem* equipment = w.Make(ca.Equipment->EntryID, EncodeDate(2024, 1, 1), EncodeDate(2026, 12, 31), b);
    auto* asset = ItemAs<TAsset>(equipment);
    ASSERT_NE(asset, nullptr);
    ASSERT_NE(asset->CCA, nullptr);
    // The equipment was added after the business was loaded; loading again lets the business see
    // it before CalcIncome takes its CCA.
    b->AfterLoaded();
    w.fx.AddPay(b->GrossIncome, 2026, c.gross, {{w.fx.Paul, 100}});
    w.fx.AddPay(asset->CCA, 2026, 1500, {{w.fx.Paul, 100}});
    b->CalcIncome();
    EXPECT_NEAR(WorkingLife::Nom(b->TotalIncome, 2026), c.total, 1e-6);
  }
}

// Gross income of 12,000 a year over the half year to 30 June gives net income of 6,000, reported
// over the whole year.
TEST(BusinessIncome, BusinessEndingThisYearReportsAWholeYear) {
  WorkingLife w;
  TBusiness* b = w.Business(2024, {{w.fx.Paul, 100}});
  b->GrossIncome->SpecProps().SetValue("RETMONTH", "6");
  w.fx.AddPay(b->GrossIncome, 2024, 12000, {{w.fx.Paul, 100}});
  b->CalcIncome();
  ASSERT_EQ(b->NetIncome->dtEnd(), EncodeDate(2024, 6, 30));
  // Net income ends on 30 June, and its amount is restated as a yearly one: 6,000 for six months
  // becomes 12,000. The half year is counted in months; 182 of 366 days would give a total of
  // about 5,967 and fail the next check.
  EXPECT_NEAR(WorkingLife::Nom(b->NetIncome, 2024), 12000, 1e-6);
  EXPECT_NEAR(WorkingLife::Nom(b->TotalIncome, 2024), 6000, 1e-6);  // the tax figure stays
}

TEST(BusinessIncome, WithoutOwnershipPayNothingChanges) {
  WorkingLife w;
  // Made directly, because the Business helper would add the ownership pay whose absence is
  // tested. Neither pays nor dates may change.
  auto* b = ItemAs<TBusiness>(w.Make(per::kBusiness, EncodeDate(2024, 1, 1), EncodeDate(2030, 12, 31)));
  w.fx.AddPay(b->GrossIncome, 2026, 1000, {{w.fx.Paul, 100}});
  b->CalcIncome();
  EXPECT_EQ(b->NetIncome->Pays()->Count(), 0);
  EXPECT_EQ(b->dtEnd(), EncodeDate(2030, 12, 31));
}

}  // namespace

namespace {

// A failure in the middle of the run leaves the proration modes it changed as they were.
TEST(BusinessIncome, FailureMidwayRestoresTheProrationModes) {
  WorkingLife w;
  TBusiness* b = w.Business(2030, {{w.fx.Paul, 100}});
  w.fx.AddPay(b->GrossIncome, 2026, 1000, {{w.fx.Paul, 100}});
  TPay* bad = w.fx.AddPay(b->VarExp, 2026, 10, {{w.fx.Paul, 100}});
  // Throws as soon as the pay's rated value is asked for, which happens inside CalcIncome.
  bad->SetValRatedHandler([](bool, TPay*) -> double { throw Exception("rating failed"); });
  // The mode belongs to the chart entry, not to this item, so a mode left changed would reach
  // every other item of the same entry.
  const TFPay grossMode = b->GrossIncome->Entry()->FPay, varMode = b->VarExp->Entry()->FPay;
  // If the mode were FP_DIV from the start, the comparison after the failure could pass without
  // anything having been restored.
  ASSERT_NE(grossMode, FP_DIV);
  EXPECT_THROW(b->CalcIncome(), Exception);
  EXPECT_EQ(b->GrossIncome->Entry()->FPay, grossMode);
  EXPECT_EQ(b->VarExp->Entry()->FPay, varMode);
}

// New owners reach the income and expense children and the assets with their ownership.
TEST(Business, OwnershipEditPassesTheOwnersDown) {
  WorkingLife w;
  zqtest::AddAssetEntries(*w.fx.Chart);
  const zqtest::FxClassAssetChart ca = zqtest::AddClassAssetEntries(*w.fx.Chart);
  TBusiness* b = w.Business(2030, {{w.fx.Paul, 100}});
  TFinItem* equipment = w.Make(ca.Equipment->EntryID, EncodeDate(2024, 1, 1), EncodeDate(2030, 12, 31), b);
  b->AfterLoaded();
  w.fx.AddPay(b->GrossIncome, 2026, 1000, {{w.fx.Paul, 100}});
  w.fx.AddPay(b->Meals, 2026, 100, {{w.fx.Paul, 100}});
  ASSERT_NE(equipment->Ownership, nullptr);
  w.fx.AddPay(equipment->Ownership, 2024, 0, {{w.fx.Paul, 100}});
  TPay* owners = b->Ownership->Pays()->Get(0);
  // The existing pay is edited in place, as an owner edit would leave it. Until AfterChildEdit is
  // told that the Ownership child changed, the other children still show Paul with 100.
  owners->Clear();
  owners->AddShare(w.fx.Paul, 50);
  owners->AddShare(w.fx.Mary, 50);
  b->AfterChildEdit(b->Ownership);
  for (const TFinItem* it : {b->GrossIncome, b->Meals, equipment->Ownership}) {
    SCOPED_TRACE(it->Entry()->fHint);
    const TPay* p = it->Pays()->Get(0);
    EXPECT_EQ(p->ShareVal(w.fx.Mary), 50);
    EXPECT_EQ(p->ShareVal(w.fx.Paul), 50);
  }
  // Total income is 1,000 less half of the 100 for meals, so 950, and Mary's half is 475.
  // CalcIncome is not called here, so the ownership edit must also recalculate the income.
  EXPECT_NEAR(b->TotalIncome->PayByYear(2026)->PartyNomVal(w.fx.Mary->ID), 475, 1e-6);
}

}  // namespace

namespace {

TEST(Business, WindUpActionLivesOnTheAssets) {
  WorkingLife w;
  zqtest::AddAssetEntries(*w.fx.Chart);
  const zqtest::FxClassAssetChart ca = zqtest::AddClassAssetEntries(*w.fx.Chart);
  TBusiness* b = w.Business(2030, {{w.fx.Paul, 100}});
  // The business keeps no action of its own; with no asset to ask, it answers 0.
  EXPECT_EQ(b->WindUpAction(), 0);  // no asset
  auto* first = ItemAs<TAsset>(w.Make(ca.Equipment->EntryID, EncodeDate(2024, 1, 1), EncodeDate(2030, 12, 31), b));
  auto* second = ItemAs<TAsset>(w.Make(ca.Car->EntryID, EncodeDate(2024, 1, 1), EncodeDate(2030, 12, 31), b));
  // The setters write to each asset under the business, which is why the values are checked on
  // both the first and the second.
  b->SetWindUpAction(DSPDONATE);
  b->SetWindUpActionTo(7);
  b->SetWindUpActionDate(EncodeDate(2029, 1, 1));
  b->SetWindUpAction(200);  // no such kind: kept
  EXPECT_EQ(b->WindUpAction(), DSPDONATE);
  EXPECT_EQ(second->WindUpAction, DSPDONATE);
  EXPECT_EQ(second->WindUpActionTo, 7);
  EXPECT_EQ(first->WindUpActionDate, EncodeDate(2029, 1, 1));
  EXPECT_EQ(b->GetFirstAsset(), first);
}

TEST(Employee, NewEmploymentTakesTheOwnersBirthMonth) {
  WorkingLife w;
  w.fx.Mary->SetBirthday(EncodeDate(1972, 9, 3));
  auto* emp = ItemAs<TEmployee>(w.Make(per::kEmployee, EncodeDate(2024, 1, 1), EncodeDate(2030, 12, 31)));
  TSharesList owners;
  owners.AddShare(w.fx.Mary, 100);
  emp->AfterNewCreated(&owners);
  EXPECT_EQ(emp->SpecProps().Values("RETMONTH"), "9");
  EXPECT_EQ(emp->FindOwner(), w.fx.Mary);
  // OWNER names a party by id. An id that matches nobody gives null; there is no fall back to
  // Mary, who was the owner a moment before.
  emp->SpecProps().SetValue("OWNER", "999");
  EXPECT_EQ(emp->FindOwner(), nullptr);
}

}  // namespace

namespace {

// The US edition also keeps taxable income, where half the meals come back.
TEST(BusinessIncome, UsTaxableIncomeTakesHalfTheMealsBack) {
  WorkingLife w(PROD_KXUS);
  TBusiness* b = w.Business(2030, {{w.fx.Paul, 100}});
  ASSERT_NE(b->TaxableIncome, nullptr);
  w.fx.AddPay(b->GrossIncome, 2026, 10000, {{w.fx.Paul, 100}});
  w.fx.AddPay(b->Meals, 2026, 1000, {{w.fx.Paul, 100}});
  b->CalcIncome();
  // 10,000 less 1,000 for meals is 9,000 of net income; adding back 500, half the meals, gives
  // 9,500 of taxable income.
  EXPECT_NEAR(WorkingLife::Nom(b->TaxableIncome, 2026), 9500, 1e-6);
  EXPECT_NEAR(WorkingLife::Nom(b->NetIncome, 2026), 9000, 1e-6);
}

TEST(Business, SaleAtTheEndDependsOnTheProduct) {
  {
    WorkingLife w(PROD_GQ);
    w.fx.Trust->LifeExp = EncodeDate(2050, 1, 1);
    TBusiness* b = w.Business(2030, {{w.fx.Trust, 100}});
    EXPECT_TRUE(b->EndSaleRequired());  // the trust outlives the income
    // The trust now ends before the income does in 2030, so no sale is needed at the end of the
    // business.
    w.fx.Trust->LifeExp = EncodeDate(2029, 1, 1);
    EXPECT_FALSE(b->EndSaleRequired());
  }
  WorkingLife w(PROD_RJ);
  TBusiness* b = w.Business(2030, {{w.fx.Corp, 100}});
  EXPECT_TRUE(b->EndSaleRequired());
  // A business carried over from the other product needs no end sale, although its owner and dates
  // are unchanged.
  b->SpecProps().SetValue("TransferredFromKX", "1");
  EXPECT_FALSE(b->EndSaleRequired());
  TFinItem* shown = nullptr;
  // Total income is a calculated child, so the panel opens on the gross income, where the figures
  // are entered, and the out parameter names the business as the item shown.
  EXPECT_EQ(b->FindFinItemToShowPanel(b->TotalIncome, "", shown), b->GrossIncome);
  EXPECT_EQ(shown, b);
}

}  // namespace

namespace {

TEST(Business, NewAssetTakesTheOwnersAndEndsWithTheIncome) {
  WorkingLife w;
  zqtest::AddAssetEntries(*w.fx.Chart);
  const zqtest::FxClassAssetChart ca = zqtest::AddClassAssetEntries(*w.fx.Chart);
  TBusiness* b = w.Business(2030, {{w.fx.Paul, 50}, {w.fx.Mary, 50}});
  TFinItem* asset = w.Make(ca.Equipment->EntryID, EncodeDate(2024, 1, 1), EncodeDate(2040, 12, 31), b);
  ASSERT_NE(asset->Ownership, nullptr);
  // The asset starts out as Paul's alone and runs to 2040, so Mary's 50 and the earlier end can
  // only come from AfterChildCreated.
  w.fx.AddPay(asset->Ownership, 2024, 0, {{w.fx.Paul, 100}});
  b->AfterChildCreated(asset);
  EXPECT_EQ(asset->Ownership->Pays()->Get(0)->ShareVal(w.fx.Mary), 50);
  EXPECT_EQ(asset->dtEnd(), b->GetIncomeEndDate());
}

}  // namespace
