// Quick-plan settings applied and removed, and the plan-level settings of the model: primary
// accounts, the header's retirement expenses, wills, linked solutions and life expectancies.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/loans/ZQFnGovPension.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnCurrent.h"
#include "items/plans/ZQFnDBP.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "model/ZQProjHdr.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;
using zqtest::PlanFixture;

// Every test runs against a small plan whose quick-plan header is installed as the current one for
// the life of the fixture. The helpers build items straight into that plan, the test calls one of
// the model's quick-plan methods, and Vals, Nodes or the remembered child items show what changed.
class QuickPlan : public ::testing::Test {
protected:
  QuickPlan() : hdr(PROD_KX, "", "", "plan.hdr"), hdrGuard(&hdr) {
    for (std::int32_t id : {-2337, -2336, -2334, 601, 9000, 9001, -2483})
      fx.AddEntry(id, 0, 2)->fHint = "Hint " + std::to_string(id);
    zqtest::AddAccountEntries(*fx.Chart);
    // This field is what sets entry 9001 apart from 9000. The conversion test relies on it: the
    // item of 9001 ends up excluded, the one of 9000 stays in.
    fx.Entry(9001)->I_T = 9;
    fx.RemoveBodies();  // Paul (2) and Mary (3) are the principals
    hdr.isQuickPlan = true;
    hdr.RetirementExpenses = 1000;
    // Needs entry 601, so it can only run after the entries have been added.
    Salary();
    // The gap between the last income in 2026 and retirement in 2030 is deliberate: a result then
    // shows which of the two years it was taken from.
    fx.Paul->RetAge = 60;
  }
  // Paul earns until 2026 (and retires at 60, in 2030).
  void Salary() {
    // This item is part of the model like any other, so a test that calls md.Clear and still needs
    // the income must call Salary again.
    TFinItem* salary = Owned(601, fx.Paul);
    for (int y = 2024; y <= 2026; ++y) fx.AddPay(salary, y, 50000, {{fx.Paul, 100}});
  }
  // A null owner makes a joint item, with Paul and Mary both added under flag 4; a single owner is
  // added under flag 2. The period 2024 to 2060 covers the pays the tests add.
  TFinItem* Owned(std::int32_t entryID, TParticipant* owner, TFinItem* parent = nullptr) {
    TFinItem* item = fx.NewItem(entryID, parent);
    item->SetdtStart(EncodeDate(2024, 1, 1));
    item->SetdtEnd(EncodeDate(2060, 12, 31));
    item->ItemOwners = std::make_unique<TItemOwners>();
    if (owner) {
      item->ItemOwners->AddShare(owner, 2);
    } else {
      item->ItemOwners->AddShare(fx.Paul, 4);
      item->ItemOwners->AddShare(fx.Mary, 4);
    }
    return item;
  }
  // A real account with its default children, as a plan file loads it; its transfer-in and
  // contributions-transferred children are remembered.
  TPortfolio* Acc(std::int32_t entryID, TParticipant* owner) {
    // The order follows a load: the children come first, then the properties are decoded, then
    // AfterLoaded runs, and only then are the two child pointers read. The entry must be of a
    // portfolio class, since the cast result is used without a check.
    TFinItem* item = Owned(entryID, owner);
    for (int i = 0; i < item->Entry()->Children.Count(); ++i) fx.NewItem(item->Entry()->Children.Get(i), item);
    item->DecodeSpecProps();
    item->AfterLoaded();
    auto* a = ItemAs<TPortfolio>(item);
    transIn[item] = a->TransIn;
    contrib[item] = a->TransInContrib;
    return a;
  }
  // The item passed must be a transfer-in child, as remembered in transIn; the cast is not checked
  // here or in SetAutoContrib.
  static bool AutoContrib(TFinItem* transIn) { return ItemAs<TPortTransIn>(transIn)->isAutoContrib != 0; }
  static void SetAutoContrib(TFinItem* transIn) { ItemAs<TPortTransIn>(transIn)->isAutoContrib = 1; }
  // An expense item with pays from 2024 on: the values and node flags given.
  TFinItem* Expense(std::int32_t entryID, TParticipant* owner, const std::vector<double>& vals,
                    const std::set<int>& nodes) {
    // The position in the list gives the year, so index 6 is 2030. Each pay gets Paul alone as
    // payer at 50, even on a joint item; a test that needs Mary's share adds it itself.
    TFinItem* item = Owned(entryID, owner);
    for (std::size_t i = 0; i < vals.size(); ++i) {
      const int y = 2024 + int(i);
      fx.AddPay(item, y, vals[i], {{fx.Paul, 50}})->SetNode(nodes.count(y) > 0);
    }
    return item;
  }
  // Gives amounts in list order without their years, so an expected list has to start at the
  // item's first pay, 2024 for items made by Expense.
  static std::vector<double> Vals(const TFinItem* item) {
    std::vector<double> r;
    for (const TPay* p : *item->Pays()) r.push_back(p->NomVal());
    return r;
  }
  static std::set<int> Nodes(const TFinItem* item) {
    std::set<int> r;
    for (const TPay* p : *item->Pays())
      if (p->Node()) r.insert(p->Year());
    return r;
  }

  // Declaration order matters here: md refers into fx, and hdrGuard takes the address of hdr.
  // Members are built in this order and destroyed in reverse, so the guard lets go of the header
  // before the header goes.
  PlanFixture fx;
  TModelData& md = *fx.Model;
  TProjHdr hdr;
  TCurrentProjHdrGuard hdrGuard;
  std::map<TFinItem*, TFinItem*> transIn, contrib;
};

TEST_F(QuickPlan, RetirementExpensePays) {
  fx.Mary->fStatus = 2;  // Paul is the only principal: his own items are worked on
  // 2024..2029 nothing, then 800 with a gap in 2032; nodes where the value changes.
  const std::vector<double> start{0, 0, 0, 0, 0, 0, 800, 800, 0, 800, 800, 800};
  // The six years before retirement, 2024 to 2029, stay at zero in each case; with the six amounts
  // in after they cover the twelve pays up to 2035.
  const std::vector<double> zero(6, 0);
  // The expected nodes are the first year, the last year and the years where the amount changes.
  // In the third case that is 2030, from 0 to 1000, and 2033, from 1000 back to 800; the original
  // node at 2032 disappears because the filled gap no longer changes the amount.
  struct Case {
    const char* name;
    bool applyRA, setGE;
    std::vector<double> after;  // from 2030 on
    std::set<int> nodes;
  } cases[] = {
      {"quick-plan answers everywhere", true, false, {1000, 1000, 1000, 1000, 1000, 1000}, {2024, 2030, 2035}},
      {"only the gaps take the item's amount", false, false, {800, 800, 800, 800, 800, 800}, {2024, 2030, 2035}},
      {"the old amount up to the second node", false, true, {1000, 1000, 1000, 800, 800, 800},
       {2024, 2030, 2033, 2035}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing removes the items but keeps the participants, so the salary is made again and
    // Paul's tax value, which a case may have set to 1, is put back by hand.
    md.Clear();
    fx.Paul->SetTaxVal(TAX_RETWDAUTO, 0);
    Salary();
    Owned(-2336, fx.Paul);
    TFinItem* own = Expense(-2337, fx.Paul, start, {2030, 2032, 2033});
    // With Mary no longer a principal this item must come through untouched, gap of 2032 included.
    TFinItem* joint = Expense(-2334, nullptr, start, {2030});
    // Reset so that the later check proves this call turned the flag on, not the one of the case
    // before.
    md.isQuickPlan = false;
    md.SetQuickPlanSettings(-1, false, c.applyRA, false, false, c.setGE);
    std::vector<double> expected = zero;
    expected.insert(expected.end(), c.after.begin(), c.after.end());
    EXPECT_EQ(Vals(own), expected);
    EXPECT_EQ(Nodes(own), c.nodes);
    EXPECT_EQ(Vals(joint), start);
    EXPECT_TRUE(md.isQuickPlan);
    EXPECT_EQ(md.SpecProps.Values("ConvertedFromQPost"), "0");
    // Every expense goes to the eighth category; the years before the last income spend all cash.
    EXPECT_EQ(own->SpecProps().Values("PayPropName7"), "~General Expenses");
    // Only the minus sign in the first field differs between the two years: 2025 lies before
    // Paul's last income in 2026 and carries it, 2026 itself does not.
    EXPECT_EQ(own->PayByYear(2025)->Props(), "-0,0,0,0,0,0,0,100,0,0,0,0");
    EXPECT_EQ(own->PayByYear(2026)->Props(), "0,0,0,0,0,0,0,100,0,0,0,0");
    EXPECT_EQ(own->SpecProps().Values("MONTHLY"), c.applyRA ? "1" : "");
    EXPECT_EQ(fx.Paul->GetTaxVal(TAX_RETWDAUTO), c.applyRA ? 1 : 0);
  }
}

TEST_F(QuickPlan, CoupleSharesTheJointExpenseItem) {
  md.Share1 = 60;
  fx.Mary->RetAge = 62;  // 2034: Paul's 2030 comes first
  TFinItem* own = Expense(-2337, fx.Paul, {500, 500}, {});
  TFinItem* joint = Expense(-2334, nullptr, std::vector<double>(8, 500), {});
  // Expense gave the pays Paul's share only; without a second payer there would be no Get(1) to
  // receive Mary's 40. The list iterates as const, hence the cast.
  for (const TPay* p : *joint->Pays()) const_cast<TPay*>(p)->AddShare(fx.Mary, 50);
  md.SetQuickPlanSettings(-1, true, true, false, false, false);
  EXPECT_EQ(Vals(own), std::vector<double>({0, 0}));  // SetValue clears the own pays
  // Eight pays run from 2024 to 2031, so the amount starts at index 6, the year 2030. Had Mary's
  // 2034 been used, it would lie past the last pay and no year would hold 1000.
  EXPECT_EQ(Vals(joint), std::vector<double>({0, 0, 0, 0, 0, 0, 1000, 1000}));
  const TPay* pay = joint->PayByYear(2031);
  EXPECT_DOUBLE_EQ(pay->Get(0)->Share, 60);
  EXPECT_DOUBLE_EQ(pay->Get(1)->Share, 40);
  EXPECT_DOUBLE_EQ(fx.Mary->GetTaxVal(TAX_ASSETWDAUTO), 1);

  // A post-retirement plan has retired already: every pay from last year on holds the amount.
  md.Clear();
  joint = Expense(-2334, nullptr, {500, 500, 500}, {});
  hdr.isPostRetPlan = true;
  md.SetQuickPlanSettings(-1, false, true, false, false, false);
  EXPECT_EQ(Vals(joint), std::vector<double>({1000, 1000, 1000}));
}

TEST_F(QuickPlan, NothingOutsideAQuickPlan) {
  TFinItem* joint = Expense(-2334, nullptr, {500, 500}, {});
  // Each row breaks one condition and keeps the other two, so any one of them alone must stop the
  // settings from being applied.
  struct Case {
    const char* name;
    bool open, quick, importing;
  } cases[] = {{"no header", false, true, false},
               {"not a quick plan", true, false, false},
               {"preparing an import", true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the fixture's header for one round only; a null pointer stands for no open header,
    // and the guard puts the earlier one back at the end of the round.
    TCurrentProjHdrGuard open(c.open ? &hdr : nullptr);
    TSwitchGuard importing(PreparingForImport, c.importing);
    hdr.isQuickPlan = c.quick;
    md.SetQuickPlanSettings(-1, true, true, false, false, false);
    EXPECT_FALSE(md.isQuickPlan);
    EXPECT_EQ(Vals(joint), std::vector<double>({500, 500}));
  }
}

TEST_F(QuickPlan, NewQuickPlanFileIsNamed) {
  Expense(-2334, nullptr, {500}, {});
  TModels models("", "", "");
  models.Add("First", -1, NEEDS_NONE, 0);
  models.Add("", -1, NEEDS_NONE, 0);
  // The second model is the current one, so a rename that went to the first of the list would show
  // up in the check on "First".
  models.Index = 1;
  TCurrentModelsGuard current(&models);
  hdr.QuickPlanType = PT_RA;
  // A null after stands for eighty letters q, what remains of the ninety-letter host name; the
  // check builds that string itself.
  struct Case {
    const char* name;
    const char* before;
    std::string quickName;
    const char* after;
  } cases[] = {
      {"a name never set", "", "", "Initial Quorvel"},
      {"the model's name kept", "Mine", "", "Mine"},
      {"the host's name, cut to 80", "Mine", std::string(90, 'q'), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    models.Get(1)->Name = c.before;
    TCurrentGuard<std::string> name(QuickPlanModelName, c.quickName);
    md.SetQuickPlanSettings(-1, false, true, false, true, false);
    EXPECT_EQ(models.Get(1)->Name, c.after ? std::string(c.after) : std::string(80, 'q'));
    EXPECT_EQ(models.Get(0)->Name, "First");
  }
}

TEST_F(QuickPlan, PrimaryAccountsOfAQuickPlanContributeAutomatically) {
  Expense(-2334, nullptr, {500}, {});
  TFinItem* account = Acc(948, fx.Paul);
  TFinItem* port = Acc(2232, fx.Paul);
  TFinItem* ownerless = fx.NewItem(948);  // pairs with no portfolio, not with a joint one
  md.SetQuickPlanSettings(-1, false, true, false, false, false);
  EXPECT_EQ(md.FindByEntryIDOwned({2232}, -1, false), nullptr);
  // The top-level order is salary, expense, account, portfolio and this item, places 0 to 4. The
  // same place after the call shows that nothing was inserted or removed ahead of it.
  EXPECT_EQ(md.IndexOf(ownerless), 4);
  EXPECT_TRUE(AutoContrib(transIn[account]));
  // The primary account becomes a bank account with a bank allocation.
  auto* bank = ItemAs<TPortfolio>(account);
  ASSERT_NE(bank, nullptr);
  EXPECT_TRUE(bank->IsBankingAccount);
  // Searching backwards from position 0 can only match at the very start, so this tests the prefix
  // and ignores the rest of the holdings.
  EXPECT_EQ(bank->CURHOLD.rfind("5|", 0), 0u) << bank->CURHOLD;
  // An existing portfolio is left as it is.
  EXPECT_FALSE(port->ContribChecked(fx.Paul->ID));
  EXPECT_FALSE(port->ItemASSETAUTOWD);
  EXPECT_FALSE(AutoContrib(transIn[port]));
  // Still the five top-level items; the accounts' children are not counted. No portfolio was
  // created beside the existing ones.
  EXPECT_EQ(md.Count(), 5);
}

// The four accounts differ in one trait each: a banking account, an investment account, an
// unpaired portfolio and one marked as created with the primary account. They start with the same
// pays, so what is left afterwards shows how each kind is treated.
TEST_F(QuickPlan, RemovingTheSettingsMakesAnOrdinaryPlan) {
  TFinItem* exp = Expense(-2337, fx.Paul, {500, 500}, {});
  TPortfolio* bank = Acc(948, fx.Paul);
  bank->IsBankingAccount = true;
  TPortfolio* invest = Acc(948, fx.Mary);
  TPortfolio* port = Acc(2232, fx.Mary);
  TPortfolio* paired = Acc(2232, fx.Paul);
  paired->SpecProps().SetValue("AUTOCREATEDBYPRACC", "1");
  for (TPortfolio* a : {bank, invest, port, paired}) {
    fx.AddPay(transIn[a], 2024, 10);
    fx.AddPay(contrib[a], 2025, 20);
    fx.AddPay(contrib[a], 2026, 30);
    SetAutoContrib(transIn[a]);
  }
  // Both items of entry 9001 are excluded, but only this one carries the mark of the retirement
  // analysis. Removal goes by the mark, so an exclusion the user chose survives.
  TFinItem* forRA = Owned(9001, fx.Paul);
  forRA->SetisExclude(true);
  forRA->SpecProps().SetValue("ExcludedForRA", "1");
  TFinItem* byUser = Owned(9001, fx.Paul);
  byUser->SetisExclude(true);
  TModels models("", "", "");
  models.Add("First", -1, NEEDS_NONE, 0);
  models.Add("Quick", -1, NEEDS_NONE, 0);
  models.Index = 1;
  TCurrentModelsGuard current(&models);
  md.isQuickPlan = true;
  hdr.isPostRetPlan = true;

  md.DelQuickPlanSettings();
  EXPECT_FALSE(md.isQuickPlan);
  EXPECT_EQ(exp->SpecProps().Values("PayPropName7"), "~Other");
  // The four leading fields add up to 100: 10 + 30 + 30 + 30. Expense never wrote quick-plan
  // properties on this item, so the text comes from the removal itself.
  EXPECT_EQ(exp->PayByYear(2025)->Props(), "10,30,30,30,0,0,0,0");
  EXPECT_EQ(bank->Name(), "Main Bank Account");
  EXPECT_EQ(invest->Name(), "Main Bank / Investment Account");
  for (TPortfolio* a : {bank, invest, port, paired}) {
    EXPECT_FALSE(AutoContrib(transIn[a]));
    EXPECT_EQ(contrib[a]->Pays()->Count(), 0);
  }
  // Mary's own portfolio takes its contributions from her primary account.
  ASSERT_EQ(transIn[port]->Pays()->Count(), 2);
  // Two pays, as many as the contribution list held for 2025 and 2026 before it was emptied; the
  // old transfer of 2024 would have made a third. The properties name the source account by item
  // id and entry, here Mary's primary account.
  EXPECT_EQ(transIn[port]->PayByYear(2026)->Props(), std::to_string(invest->FItemID) + ",948;");
  EXPECT_EQ(transIn[paired]->Pays()->Count(), 0);
  EXPECT_EQ(md.SpecProps.Values("ConvertedFromQPost"), "1");
  EXPECT_FALSE(forRA->isExclude());
  EXPECT_EQ(forRA->SpecProps().Values("ExcludedForRA"), "");
  EXPECT_TRUE(byUser->isExclude());
  // The model worked on is renamed, not the first of the list.
  EXPECT_EQ(models.Get(1)->Name, "Initial Quorvel");
  EXPECT_EQ(models.Get(0)->Name, "First");

  // A model with its own record renames that record whatever the list's current model is.
  TModelData other(PROD_KX, models.Get(1), &models, nullptr, nullptr, "", fx.Chart.get());
  models.Get(1)->Name = "Quick again";
  // The list now points at "First" while the model's own record is the second, so the two ways of
  // finding the name to change give different results.
  models.Index = 0;
  other.DelQuickPlanSettings();
  EXPECT_EQ(models.Get(1)->Name, "Initial Quorvel");
  EXPECT_EQ(models.Get(0)->Name, "First");
}

TEST_F(QuickPlan, PrimaryAccountHandedToTheJointOneAndBack) {
  TPortfolio* account = Acc(948, fx.Paul);
  account->fValue = 2500;
  TFinItem* port = Acc(2232, fx.Paul);
  port->ItemASSETAUTOWD = true;
  port->SetContribChecked(fx.Paul->ID, true);
  // The account's old value is returned to the caller and the account itself is left at zero, so
  // the money is not counted twice.
  EXPECT_DOUBLE_EQ(md.SetJointPAForParty(fx.Paul), 2500);
  EXPECT_DOUBLE_EQ(account->Value(), 0);
  EXPECT_EQ(account->SpecProps().Values("Visible"), "0");
  EXPECT_TRUE(account->IsBankingAccount);
  EXPECT_EQ(account->CURHOLD, "5|0|0|");
  EXPECT_FALSE(port->ItemASSETAUTOWD);
  // The property name ends in the participant's ID, which is 2 for Paul.
  EXPECT_EQ(port->SpecProps().Values("ContribChecked2"), "");
  EXPECT_DOUBLE_EQ(md.SetJointPAForParty(fx.Mary), 0);  // no account of her own

  // Back to one account each: shown, named after the principal, the portfolio takes its role;
  // without a joint account nothing is copied.
  account->SpecProps().SetValue("Kept", "1");
  md.JointPrimaryAccountPlan = false;
  fx.Paul->ExpensProcByYear = "x";
  md.SetIndOrJointPA(false);
  EXPECT_EQ(account->SpecProps().Values("Visible"), "");
  EXPECT_EQ(account->Name(), "Main Bank Account (Paul)");
  EXPECT_EQ(account->SpecProps().Values("Kept"), "1");
  EXPECT_TRUE(port->ItemASSETAUTOWD);
  EXPECT_TRUE(port->ContribChecked(fx.Paul->ID));
  EXPECT_EQ(fx.Paul->ExpensProcByYear, "");
}

// The amounts tell the years apart: 100 is 2024, 700 is 2026 and 900 is 2030. Whichever reaches
// the header shows which year was picked.
TEST_F(QuickPlan, HeaderRetirementExpensesAndSlider) {
  TFinItem* exp = Expense(-2334, nullptr, {100, 0, 700, 0, 0, 0, 900, 900}, {2030});
  exp->SpecProps().SetValue("MONTHLY", "0");
  // Mary earns nothing: her year 2023 is before today, so this year's pay counts.
  md.SetRetirementExpenses(exp);
  EXPECT_DOUBLE_EQ(hdr.RetirementExpenses, 100);
  EXPECT_TRUE(hdr.RetirementExpensesAnn);
  // Paul alone: his last income year, his retirement age coming later.
  fx.Mary->fStatus = 2;
  md.SetRetirementExpenses(exp);
  EXPECT_DOUBLE_EQ(hdr.RetirementExpenses, 700);
  fx.Mary->fStatus = 1;
  EXPECT_TRUE(md.GetRetYearFrom(fx.Paul, nullptr) == 2030);

  // The slider follows whether the joint item's first node amount is the header's.
  EXPECT_FALSE(md.IsQuickPlanGESliderEnabled());
  hdr.RetirementExpenses = 900;
  EXPECT_TRUE(md.IsQuickPlanGESliderEnabled());
  md.Clear();
  EXPECT_TRUE(md.IsQuickPlanGESliderEnabled());
}

TEST_F(QuickPlan, LinkedSolutions) {
  TUIDLink link;
  // Four distinct numbers show which position feeds which result: the first, second and fourth are
  // returned, and 33 is not asked for.
  link.Data = {11, 22, 33, 44};
  md.SpecProps.SetValue("FROMRJ", "x;" + link.Encode('|'));
  md.SpecProps.SetValue("FROMKX", "only");
  std::uint32_t sol = 9, prj = 9, imp = 9;
  md.GetLinkedSolutionUIDs(PROD_RJ, sol, prj, imp);
  EXPECT_EQ(sol, 11u);
  EXPECT_EQ(prj, 22u);
  EXPECT_EQ(imp, 44u);
  // This setting exists but has no semicolon, so there is no link part to read; the two products
  // below have no setting at all. Both cases answer 0.
  EXPECT_EQ(md.GetLinkedSolutionUID(PROD_KX), 0u);
  EXPECT_EQ(md.GetLinkedSolutionUID(PROD_KXUS), 0u);
  EXPECT_EQ(md.GetLinkedSolutionUID(PROD_GQ), 0u);
}

TEST_F(QuickPlan, WillsAndOutputYears) {
  EXPECT_FALSE(md.HasWill(fx.Paul->ID));
  // An item of this entry is not enough to count as a will; its WILL property must also be 1.
  TFinItem* will = Owned(-2483, fx.Paul);
  EXPECT_FALSE(md.HasWill(fx.Paul->ID));
  will->SpecProps().SetValue("WILL", "1");
  EXPECT_TRUE(md.HasWill(fx.Paul->ID));
  EXPECT_FALSE(md.HasWill(fx.Mary->ID));

  md.ChangeQuickPlanSettings();
  EXPECT_EQ(fx.Paul->OutputUntil, 2060);
  hdr.QuickPlanType = PT_RA;
  md.ChangeQuickPlanSettings();
  EXPECT_EQ(fx.Mary->OutputUntil, 2064);
  // Mary without income counts as 2023, the year before the current one, and that earlier year
  // wins over Paul's 2026. With Mary out as a principal below, 2026 is the answer.
  EXPECT_EQ(md.GetLastIncYearForQuickPlan(), 2023);  // Mary has no income
  hdr.isPostRetPlan = true;
  EXPECT_EQ(md.GetLastIncYearForQuickPlan(), 2023);
  hdr.isPostRetPlan = false;
  fx.Mary->fStatus = 2;
  EXPECT_EQ(md.GetLastIncYearForQuickPlan(), 2026);
}

TEST_F(QuickPlan, LifeExpectancyOrderAndMessage) {
  struct Case {
    const char* name;
    int paulOld, paulNew, maryOld, maryNew;  // years; 0: LifeExpOld not set
    bool changed;
    const char* message;
  } cases[] = {
      {"unchanged", 2060, 2060, 2065, 2065, false, ""},
      {"no earlier dates", 0, 2060, 0, 2065, false, ""},
      {"Mary now dies first", 2060, 2070, 2065, 2065, true, ""},
      {"the same year", 2060, 2065, 2065, 2065, false,
       "The Life Expectancy assumption is the\rsame year for Paul and Mary."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fx.Paul->LifeExpOld = c.paulOld ? EncodeDate(c.paulOld, 6, 1) : 0;
    fx.Paul->LifeExp = EncodeDate(c.paulNew, 6, 1);
    fx.Mary->LifeExpOld = c.maryOld ? EncodeDate(c.maryOld, 6, 1) : 0;
    // When both new years are equal Mary's date falls in September and Paul's in June. So Paul
    // still dies first and the order is unchanged, while the message, which compares years only,
    // appears.
    fx.Mary->LifeExp = EncodeDate(c.maryNew, c.maryNew == c.paulNew ? 9 : 6, 1);
    // Both start at a participant who is never the answer, so a null afterwards proves the method
    // wrote them. On a change the first is the one who now dies first.
    TParticipant *p1 = fx.Kid, *p2 = fx.Kid;
    EXPECT_EQ(md.isLifeExpOrderChanged(p1, p2), c.changed);
    EXPECT_EQ(p1, c.changed ? fx.Mary : nullptr);
    EXPECT_EQ(p2, c.changed ? fx.Paul : nullptr);
    EXPECT_EQ(md.SameLifeExpMsg(), c.message);
  }
  // Both dates are still in 2065 from the last case, so only the missing second principal silences
  // the message.
  fx.Mary->fStatus = 2;
  EXPECT_EQ(md.SameLifeExpMsg(), "");
}

}  // namespace

namespace {

TEST_F(QuickPlan, ConvertingAFullPlanAndTheRetirementAnalysis) {
  fx.AddEntry(1200, ItemClassIndex(ItemClassOf(icl::TDBP)), 2);
  Expense(-2334, nullptr, {500}, {});
  TFinItem* dbp = Owned(1200, fx.Paul);
  dbp->SetisExclude(true);  // pension plans are recalculated even when excluded
  ItemAs<TDBP>(dbp)->ConBSalRate = 7;
  ItemAs<TDBP>(dbp)->ConESalRate = 8.5;
  // Paul's portfolio took contributions through the plan; Mary's did not.
  TFinItem* pauls = Acc(2232, fx.Paul);
  TFinItem* marys = Acc(2232, fx.Mary);
  // Both portfolios are set up alike; the contribution check given to Paul's below is the only
  // difference, and it decides what becomes of the transfers.
  for (TFinItem* p : {pauls, marys}) {
    fx.AddPay(transIn[p], 2024, 10);
    SetAutoContrib(transIn[p]);
    p->SpecProps().SetValue("AUTOC", "1");
    p->SetContribPercent(p->GetPartyId(), 40);
  }
  pauls->SetContribChecked(fx.Paul->ID, true);
  TFinItem* forRA = Owned(9001, fx.Paul);
  TFinItem* other = Owned(9000, fx.Paul);
  hdr.QuickPlanType = PT_RA;

  // The fourth argument, left false in the other tests, asks for the conversion from a full plan.
  md.SetQuickPlanSettings(-1, false, true, true, false, false);
  // The pension plan's member contributions are off and the plan is projected with them.
  auto* plan = ItemAs<TDBP>(dbp);
  ASSERT_NE(plan, nullptr);
  EXPECT_EQ(plan->ConBSalRate, 0);
  EXPECT_EQ(plan->ConESalRate, 0);
  EXPECT_EQ(plan->SpecProps().Values("CONBSALRATE"), "0");
  EXPECT_EQ(contrib[pauls]->Pays()->Count(), 0);
  // The single pay is the 2024 transfer of 10, moved over from the transfer-in child, which is
  // expected empty below.
  EXPECT_EQ(contrib[marys]->Pays()->Count(), 1);  // Mary's transfers kept as contributions
  for (TFinItem* p : {pauls, marys}) {
    const std::string id = std::to_string(p->GetPartyId());
    EXPECT_EQ(p->SpecProps().Values("ContribChecked" + id), "0");
    EXPECT_EQ(p->SpecProps().Values("ContribPercent" + id), "0");
    EXPECT_EQ(p->SpecProps().Values("AUTOC"), "");
    EXPECT_FALSE(AutoContrib(transIn[p]));
    EXPECT_EQ(transIn[p]->Pays()->Count(), 0);
  }
  // Converting from a full plan sets the retirement ages from the last income years.
  EXPECT_EQ(fx.Paul->RetAge, 56);
  EXPECT_TRUE(forRA->isExclude());
  EXPECT_EQ(forRA->SpecProps().Values("ExcludedForRA"), "1");
  EXPECT_FALSE(other->isExclude());
}

TEST_F(QuickPlan, EstatesPensionsAndBenefitsOfOtherFamilies) {
  fx.AddEntry(7000, ItemClassIndex(ItemClassOf(icl::TEstate)), 2);
  fx.AddEntry(7001, ItemClassIndex(ItemClassOf(icl::TRJIPPContrib)), 2);
  fx.AddEntry(7002, ItemClassIndex(ItemClassOf(icl::TUSSocialSecurity)), 2);
  fx.AddEntry(7003, ItemClassIndex(ItemClassOf(icl::TLSExp)), 2);

  TFinItem* intestate = Owned(7000, fx.Paul);
  TFinItem* will = Owned(7000, fx.Mary);
  will->SpecProps().SetValue("WILL", "1");
  TBenefList* benefs = will->Benefs();
  auto record = std::make_unique<TBenef>();
  // The record names Kid but is given no share, which is the case where the estate must go to
  // someone else.
  record->Participant = fx.Kid;
  benefs->Add(record.release());
  Owned(7001, fx.Paul);
  auto* us = ItemAs<TUSSocialSecurity>(Owned(7002, fx.Paul));
  ASSERT_NE(us, nullptr);
  md.USRate = 0.25;

  EXPECT_FALSE(md.isEstateChanged());
  // Only the flag on this estate changes between the two checks, so a single changed estate is
  // enough for a true answer.
  intestate->fStatus.Include(isChanged);
  EXPECT_TRUE(md.isEstateChanged());

  md.AdjustEstateBenefs(true);
  md.AdjustIPPs();
  md.ChangeUSSSRate();
  EXPECT_DOUBLE_EQ(us->SUSRate, 0.25);
  // A will whose first beneficiary holds no share leaves it to the non-party participant.
  TBenefList written;
  // The adjusted beneficiaries are read back from the will's property text, not from the list
  // filled above, so this also covers the way they are written out.
  TFinItem::StrToBenefsX(md.Participants, will->SpecProps().Values("Benef"), written);
  ASSERT_EQ(written.Count(), 1);
  EXPECT_DOUBLE_EQ(written.Get(0)->ShareVal(fx.NonParty), 100);
  TFinItem::ClearBenefs(&written);

  // No item of the TLSExp entry exists yet, and the answer is then 2024; adding one below moves it
  // to that item's end year.
  EXPECT_EQ(md.FirstDoNoSpendAllCashYear(fx.Paul->ID), 2024);
  // A general-expense list without a year that keeps cash answers its end year.
  Owned(7003, fx.Paul)->SetdtEnd(EncodeDate(2031, 12, 31));
  EXPECT_EQ(md.FirstDoNoSpendAllCashYear(fx.Paul->ID), 2031);
}

}  // namespace
