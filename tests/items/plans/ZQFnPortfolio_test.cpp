// The investment account item: registry rows, role children, settings, editing reactions and the
// small queries; the automatic-transfer-in child.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/QvCrypt.h"
#include "foundation/ZQFnDecl.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnPortfolioX.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "portfolio/ZQPTTools_Breakdown.h"
#include "tests/items/plans/AccountTestUtil.h"

namespace {

using namespace zq;
using zqtest::LoadedAccount;
using zqtest::PlanFixture;

// Members are built in the order they are declared, so fx and its model exist when md is bound,
// and the constructor body that fills the chart runs after both. gtest builds a new object for
// each test, so entries added in one test do not reach another.
class Portfolio : public ::testing::Test {
protected:
  Portfolio() { zqtest::AddAccountEntries(*fx.Chart); }
  PlanFixture fx;
  TModelData& md = *fx.Model;
};

TEST_F(Portfolio, RegistryRowsMakeAccounts) {
  // The row number also forms the entry id: row 4 becomes entry 9004 and row 203 becomes entry
  // 9203. The four ids differ, so all cases can share one chart.
  struct Case {
    const char* name;
    int row;
    TItemClass cls;
    bool joint;
  } cases[] = {
      {"investment account", 4, TPortfolio::ClassInfo(), false},
      {"joint account", 203, TJointPortfolio::ClassInfo(), true},
      {"full account", 69, TPortfolioX::ClassInfo(), false},
      {"retirement savings plan, not built yet", 50, ItemClassOf(icl::TRRSP), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ItemClassRow(c.row), c.cls);
    fx.AddEntry(9000 + c.row, c.row, 2);
    TFinItem* item = fx.NewItem(9000 + c.row);
    EXPECT_EQ(item->ItemClass(), c.cls);
    // The retirement plan row must pass this cast too, even though its class is not built yet.
    // Only the joint row may pass the next one.
    EXPECT_NE(ItemAs<TPortfolio>(item), nullptr);
    EXPECT_EQ(ItemAs<TJointPortfolio>(item) != nullptr, c.joint);
  }
  EXPECT_EQ(ItemClassIndex(TPortTransIn::ClassInfo()), 175);
  EXPECT_FALSE(TPortfolioBase::ClassInfo()->IsPlaceholder());
  EXPECT_FALSE(TPortfolioBaseShares::ClassInfo()->IsPlaceholder());
  // The guaranteed-withdrawal product and the fee items stand on the account bases.
  EXPECT_TRUE(ItemClassOf(icl::TGMWP)->InheritsFrom(TPortfolioBaseShares::ClassInfo()));
  EXPECT_TRUE(ItemClassOf(icl::TAggregatedFees)->InheritsFrom(TPortfolioBase::ClassInfo()));
}

// The account entry with a child of every further kind the tests bind.
void PfRoleEntries(PlanFixture& plan) {
  // The standard account entries must be in the chart first, because entry 2232 is looked up next
  // and becomes the parent of the entries added here.
  zqtest::AddAccountEntries(*plan.Chart);
  TEntry* acc = plan.Entry(2232);
  plan.AddEntry(-7001, -11, 2, FP_ALL, acc);
  // Two children share class number -22, so that the transfers out have more than one member to
  // gather and one of them can be excluded.
  plan.AddEntry(-7002, -22, 2, FP_ALL, acc);
  plan.AddEntry(-7003, -22, 2, FP_ALL, acc);
  // This child has class number 0, so the number cannot bind it. Its entry type with ID 47 is what
  // makes it the beneficiaries child.
  TEntry* benef = plan.AddEntry(-7004, 0, 1, FP_ALL, acc);
  auto type47 = std::make_unique<TEntryType>();
  type47->ID = 47;
  type47->StoreType = 1;
  // The raw pointer is taken before the type is moved into the chart. Moving a unique_ptr leaves
  // the object at the same address, so the pointer stays valid for as long as the chart keeps the
  // type.
  benef->EntryType = type47.get();
  plan.Chart->lEntryTypes.Add(std::move(type47));
  // Class number 0 again: this child is recognised by its hint text.
  plan.AddEntry(-7005, 0, 2, FP_ALL, acc)->fHint = "Return of Capital";
}

TEST(PortfolioRoles, ChildrenBindByClassNumberHintAndType) {
  struct Case {
    TProduct product;
    bool taxDedBound;
  } cases[] = {{PROD_KX, true}, {PROD_RJ, false}, {PROD_GQ, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.product));
    // The product is given to the fixture when it is built, so each case needs its own plan,
    // entries and account.
    PlanFixture plan(c.product);
    PfRoleEntries(plan);
    TPortfolio* a = LoadedAccount(plan, 2232, plan.Paul);
    auto child = [&](std::int32_t id) {
      for (TFinItem* k : a->Children)
        if (k->Entry()->EntryID == id) return k;
      // The cast is needed because all returns of a lambda must deduce the same type, and a bare
      // nullptr would not match the TFinItem pointer returned above.
      return static_cast<TFinItem*>(nullptr);
    };
    EXPECT_EQ(a->Ownership, child(-223201));
    EXPECT_EQ(a->Holdings, child(-223202));
    EXPECT_EQ(a->Interest, child(-223203));
    EXPECT_EQ(a->Withdraw, child(-223204));
    EXPECT_EQ(a->TransIn, child(-223205));
    EXPECT_NE(a->TransInItem(), nullptr);
    EXPECT_EQ(a->TransInContrib, child(-223206));
    EXPECT_EQ(a->PortFees, child(-223207));
    // Of the roles checked here, this is the one that depends on the product: the same child binds
    // under PROD_KX and leaves the role empty under the other two.
    EXPECT_EQ(a->PortFeesTaxDed, c.taxDedBound ? child(-223208) : nullptr);
    EXPECT_EQ(a->TotalValue, child(-223209));
    EXPECT_EQ(a->TurnoverRate, child(-223210));
    EXPECT_EQ(a->Contrib, child(-7001));
    EXPECT_EQ(a->Beneficiaries, child(-7004));
    EXPECT_EQ(a->RetCap, child(-7005));
    // None of the added entries fits this role, so it stays null. Code that uses a role has to
    // allow for that.
    EXPECT_EQ(a->Dividends, nullptr);
    // Transfers out are gathered, not bound; an excluded one is left out.
    child(-7003)->SetisExclude(true);
    ASSERT_EQ(a->TransOut()->Count(), 1);
    EXPECT_EQ(a->TransOut()->Get(0), child(-7002));
    // The edit is reported while the child is still excluded, and it is included again afterwards.
    // The next TransOut() must still find both children.
    a->AfterChildEdit(child(-7003));
    child(-7003)->SetisExclude(false);
    EXPECT_EQ(a->TransOut()->Count(), 2);
  }
  // Outside the personal products a class -58 child may still take a later role; the later of
  // two children with the same test wins.
  PlanFixture plan(PROD_RJ);
  PfRoleEntries(plan);
  // Now -223208 and -223210 both pass the turnover test. The account takes -223210, the later one.
  plan.Entry(-223208)->fHint = "Turnover rate";
  TPortfolio* a = LoadedAccount(plan, 2232, plan.Paul);
  EXPECT_EQ(a->PortFeesTaxDed, nullptr);
  EXPECT_EQ(a->TurnoverRate->Entry()->EntryID, -223210);
  // Without its hint -223210 no longer qualifies. The second AfterLoaded binds the roles again on
  // the same account, and the role falls back to -223208.
  plan.Entry(-223210)->fHint = "";
  a->AfterLoaded();
  EXPECT_EQ(a->TurnoverRate->Entry()->EntryID, -223208);
}

TEST_F(Portfolio, SettingsReadTheirDefaultsAndWriteBack) {
  TPortfolio* a = LoadedAccount(fx, 2232, fx.Paul);
  EXPECT_DOUBLE_EQ(a->Rate, -1);  // no RATE line: returns from the allocation
  EXPECT_FALSE(a->DEDUCTFEEFROMACC);
  EXPECT_DOUBLE_EQ(a->fStatementDate, CurDate);
  EXPECT_TRUE(a->AddFeesFlat);
  a->EncodeSpecProps();
  // A setting at its default leaves no line in the text, so the index is -1.
  EXPECT_EQ(a->SpecProps().IndexOfName("DEDUCTFEEFROMACC"), -1);

  struct Case {
    const char* text;
    bool set;
  } cases[] = {{"yes", false}, {"YES", false}, {"Yes", true}, {"1", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    a->SpecProps().SetValue("DEDUCTFEEFROMACC", c.text);
    a->DecodeSpecProps();
    EXPECT_EQ(a->DEDUCTFEEFROMACC, c.set);
    a->EncodeSpecProps();
    EXPECT_EQ(a->SpecProps().Values("DEDUCTFEEFROMACC"), c.set ? "Yes" : "");
  }

  // Every setting the account keeps comes back from its text; bad numbers read as defaults.
  a->Rate = 4.5;
  a->ChargeInterest = true;
  a->ChargeInterestPercent = 7.25;
  a->UnrealizedGains = 1200;
  a->IsBankingAccount = true;
  a->CGOverTime->PutVal(2030, 0.4);
  a->ItemASSETAUTOWD = true;
  a->WDSTART = 2031;
  a->MaxCredit = 5000;
  a->fAggrFeeDeductFromAcc = true;
  a->GrowByYears = "x";
  a->CURHOLD = "1|0|0|5,1,0,2,8,1,10";
  a->AddFees = 1.5;
  a->AddFeesType = PFT_VALPROC;
  a->AddFeesPrBrackets = "0:1|100:2";
  a->ACBValue = 900;
  a->fUSCNDRate = 1.37;
  a->AddFeesFlat = false;
  a->AddFeesAssetClassesPr()->AddOrSetValue(61, 0.5);
  a->EncodeSpecProps();
  TPortfolio* b = LoadedAccount(fx, 2232, fx.Paul);
  // The copied text alone would already match. Decoding and encoding in between make b write the
  // text from its own fields, so the comparison covers the settings that have no check of their
  // own below.
  b->SpecProps().Assign(a->SpecProps());
  b->DecodeSpecProps();
  b->EncodeSpecProps();
  EXPECT_EQ(b->SpecProps().Text(), a->SpecProps().Text());
  EXPECT_DOUBLE_EQ(b->Rate, 4.5);
  EXPECT_TRUE(b->IsBankingAccount);
  EXPECT_EQ(b->WDSTART, 2031);
  EXPECT_EQ(b->AddFeesAssetClassesPr()->ProcValue(61), 0.5);
  // "four" is not a number, so the rate goes back to -1. The fee type is read from the AddFeesPr
  // line, and 7 gives PFT_DLR in place of the PFT_VALPROC decoded before.
  b->SpecProps().SetValue("RATE", "four");
  b->SpecProps().SetValue("AddFeesPr", "7");
  b->DecodeSpecProps();
  EXPECT_DOUBLE_EQ(b->Rate, -1);
  EXPECT_EQ(b->AddFeesType, PFT_DLR);
}

TEST_F(Portfolio, UsRateFollowsTheModelWhileItIsTheModels) {
  TPortfolio* a = LoadedAccount(fx, 2232, fx.Paul);
  md.USRate = 1.3;
  // A rate equal to the model's is stored as 0, which means that the account follows the model.
  // When the model moves from 1.3 to 1.4, the account reads 1.4.
  a->SetUSCNDRate(1.3);
  EXPECT_DOUBLE_EQ(a->fUSCNDRate, 0);
  md.USRate = 1.4;
  EXPECT_DOUBLE_EQ(a->USCNDRate(), 1.4);
  // 1.25 differs from the model's 1.4, so it is kept as the account's own rate and the model's
  // later move to 1.5 does not touch it.
  a->SetUSCNDRate(1.25);
  md.USRate = 1.5;
  EXPECT_DOUBLE_EQ(a->USCNDRate(), 1.25);
}

TEST_F(Portfolio, AssignPortfolioPropsTakesThisPartysPart) {
  TPortfolio* joint = LoadedAccount(fx, 6213, nullptr, {2024, 2025}, "1|7|0|x");
  joint->ItemOwners = std::make_unique<TItemOwners>();
  // The owners' shares are weights, not percentages. Paul holds 4 of 8, so his part of the 3000
  // credit limit is 1500. That holds in both cases, whatever the current ownership says.
  joint->ItemOwners->AddShare(fx.Paul, 4);
  joint->ItemOwners->AddShare(fx.Mary, 4);
  joint->fValue = 10000;
  joint->MaxCredit = 3000;
  joint->CURHOLD = "1|7|0|x";
  joint->SpecProps().SetValue("Custom", "kept");
  struct Case {
    const char* name;
    std::string current;
    double value;
    const char* cv;
  } cases[] = {
      {"no current ownership", "", 10000, ""},
      {"half for Paul", "", 5000, "5000"},
  };
  TSharesList half;
  half.AddShare(fx.Paul, 50);
  half.AddShare(fx.Mary, 50);
  // The text can only be made once the shares exist, so the second case is filled in after the
  // table.
  cases[1].current = half.AsString();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    joint->Ownership->SpecProps().SetValue("CurrentOwnership", c.current);
    // The joint account has pays for 2024 and 2025, this one for 2025 and 2026. Only 2025 is in
    // both, so only that pay receives the joint allocation and 2026 stays empty.
    TPortfolio* own = LoadedAccount(fx, 948, fx.Paul, {2025, 2026}, "");
    // The UID is read before the copy, since the copy brings over the other account's setting
    // lines, as Custom shows.
    const std::string uid = own->SpecProps().Values("UID");
    own->AssignPortfolioProps(joint);
    EXPECT_DOUBLE_EQ(own->fValue, c.value);
    EXPECT_EQ(own->SpecProps().Values("CV"), c.cv);
    EXPECT_EQ(own->CURHOLD, "1|7|0|x");
    EXPECT_DOUBLE_EQ(own->MaxCredit, 1500);
    EXPECT_EQ(own->SpecProps().Values("Custom"), "kept");
    EXPECT_EQ(own->Ownership->PayByYear(2025)->Props(), "1|7|0|x");
    EXPECT_EQ(own->Ownership->PayByYear(2026)->Props(), "");
    // The copy keeps its own identity.
    EXPECT_EQ(own->SpecProps().Values("UID"), uid);
    EXPECT_NE(own->UID(), joint->UID());
  }
}

TEST_F(Portfolio, UsedAllocationComparesTheSecondFieldExactly) {
  // The second field of an allocation holds an id in base 62. The 2024 pay refers to id 77, which
  // the last case looks for.
  TPortfolio* a = LoadedAccount(fx, 2232, fx.Paul, {2024}, "4|" + IntToStr62(77, 0) + "|0|x");
  struct Case {
    const char* curhold;
    std::uint32_t uid;
    bool used;
  } cases[] = {
      {"1|12|0|", std::uint32_t(StrToInt62("12")), true},
      {"1|12|0|", std::uint32_t(StrToInt62("123")), false},
      {"5", 5, false},  // fewer than two fields never matches
      {"", 77, true},   // an ownership pay uses it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.curhold);
    a->CURHOLD = c.curhold;
    EXPECT_EQ(a->UsedPA(c.uid), c.used);
  }
}

TEST_F(Portfolio, DefaultAllocationByKindOfAccount) {
  // Both accounts start with an allocation other than the default, so the checks show that it is
  // replaced in CURHOLD and in the yearly ownership pays alike.
  TPortfolio* bank = LoadedAccount(fx, 948, fx.Paul, {2024, 2025}, "4|1|0|x");
  TPortfolio* port = LoadedAccount(fx, 2232, fx.Paul, {2024}, "4|1|0|x");
  ASSERT_TRUE(bank->IsPrimaryAccount());
  bank->InitAllcoation();
  port->InitAllcoation();
  EXPECT_EQ(bank->CURHOLD, "5|0|0|");
  EXPECT_EQ(bank->Ownership->PayByYear(2025)->Props(), "5|0|0|");
  EXPECT_EQ(port->CURHOLD, "1|0|0|0");
  EXPECT_EQ(port->Ownership->PayByYear(2024)->Props(), "1|0|0|0");
}

TEST_F(Portfolio, EditingTheBankingChildRenamesTheAccount) {
  // The entry has to be under 948 before the accounts are loaded, so that each of them gets the
  // banking child.
  fx.AddEntry(2136, 0, 2, FP_ALL, fx.Entry(948));
  struct Case {
    bool banking;
    const char* before;
    const char* after;
  } cases[] = {
      {true, "Main Bank / Investment Account (Paul)", "Main Bank Account (Paul)"},
      {false, "Main Bank Account (Paul)", "Main Bank / Investment Account (Paul)"},
      {true, "Savings", "Savings"},
      {false, "main bank account", "main bank account"},  // the texts are compared exactly
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    TPortfolio* a = LoadedAccount(fx, 948, fx.Paul);
    a->IsBankingAccount = c.banking;
    a->SetName(c.before);
    TFinItem* banking = nullptr;
    for (TFinItem* k : a->Children)
      if (k->Entry()->EntryID == 2136) banking = k;
    ASSERT_NE(banking, nullptr);
    a->AfterChildEdit(banking);
    EXPECT_EQ(a->Name(), c.after);
  }
}

TEST_F(Portfolio, QuickPlanContributionGoesToTheOwnPartysTransferIn) {
  TPortfolio* a = LoadedAccount(fx, 948, fx.Paul);
  // The return value is the amount the account accepted, so 0 means that it took nothing.
  EXPECT_DOUBLE_EQ(a->SetAutoContribForParty(2025, fx.Paul, 800), 0);  // not a quick plan
  md.isQuickPlan = true;
  EXPECT_DOUBLE_EQ(a->SetAutoContribForParty(2025, fx.Mary, 800), 0);  // another party
  EXPECT_DOUBLE_EQ(a->SetAutoContribForParty(2025, fx.Paul, 800), 800);
  const TPay* pay = a->TransIn->PayByYear(2025);
  ASSERT_NE(pay, nullptr);
  EXPECT_DOUBLE_EQ(pay->NomVal(), 800);
  // The party gets 100 percent of the new pay, whose nominal value is the 800 passed in.
  EXPECT_DOUBLE_EQ(pay->ShareVal(fx.Paul), 100);
  EXPECT_DOUBLE_EQ(a->GetAutoTransValByYear(2025), 800);
  EXPECT_TRUE(a->TransValByYearExists(2025));
  EXPECT_FALSE(a->TransValByYearExists(2026));
  // Clearing removes the pay itself rather than leaving one with a value of zero.
  a->ClearAutoContrib();
  EXPECT_EQ(a->TransIn->Pays()->Count(), 0);
}

TEST_F(Portfolio, FinishEditShowsTheDetailPanelsOfNonBasicAllocations) {
  // The child needs a panel number to count as a detail panel. Its entry id forms the name of the
  // setting, here -7100_VISIBLE.
  fx.AddEntry(-7100, 0, 2, FP_ALL, fx.Entry(2232))->Panel = 43;
  struct Case {
    const char* props;
    bool payThisYear;
    const char* visible;
  } cases[] = {{"1|0|0|0", true, "0"}, {"4|1|0|x", true, "1"}, {"1|0|0|0", false, "1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.props);
    TPortfolio* a = LoadedAccount(fx, 2232, fx.Paul, {c.payThisYear ? 2024 : 2025}, c.props);
    EXPECT_TRUE(a->FinishEdit());
    EXPECT_EQ(a->SpecProps().Values("-7100_VISIBLE"), c.visible);
  }
}

TEST_F(Portfolio, JointAccountRenamesThePrincipalsPrimaryAccounts) {
  TPortfolio* pauls = LoadedAccount(fx, 948, fx.Paul);
  TPortfolio* kids = LoadedAccount(fx, 948, fx.Kid);
  TPortfolio* joint = LoadedAccount(fx, 6213, fx.Paul);
  // Naming the joint account passes the name on to Paul's primary account. The child's account has
  // the same entry, 948, but its owner is no principal, so its name stays.
  joint->SetName("Household account");
  EXPECT_EQ(joint->Name(), "Household account");
  EXPECT_EQ(pauls->Name(), "Household account");
  EXPECT_EQ(kids->Name(), "Main Bank Account");
}

TEST_F(Portfolio, ValueAndDatesReachTheChildren) {
  // The investment account's own projection (the full account has its own).
  fx.AddEntry(9005, 5, 2);  // a loan (its family not built yet)
  TPortfolio* a = LoadedAccount(fx, 948, fx.Paul, {2024, 2025, 2026}, "1|0|0|0");
  a->SetdtStart(EncodeDate(2024, 1, 1));
  a->SetdtEnd(EncodeDate(2040, 12, 31));
  // The loan is created with the account as its parent, which is how the account's date shifts
  // reach it.
  TFinItem* loan = fx.NewItem(9005, a);
  loan->SetdtStart(EncodeDate(2026, 1, 1));
  loan->SetdtEnd(EncodeDate(2040, 12, 31));
  // One call has to update three places: the value of the ownership child, its pay for the start
  // year 2024 and the CV setting.
  a->SetValue(25000);
  EXPECT_DOUBLE_EQ(a->Ownership->fValue, 25000);
  EXPECT_DOUBLE_EQ(a->Ownership->PayByYear(2024)->NomVal(), 25000);
  EXPECT_EQ(a->SpecProps().Values("CV"), "25000");

  struct Case {
    const char* name;
    TDateTime start, end, loanStart;
  } cases[] = {
      {"the loan keeps its offset", EncodeDate(2025, 1, 1), EncodeDate(2040, 12, 31),
       EncodeDate(2025, 1, 1) + (EncodeDate(2026, 1, 1) - EncodeDate(2024, 1, 1))},
      {"capped at the new end", EncodeDate(2025, 1, 1), EncodeDate(2026, 6, 30), EncodeDate(2026, 6, 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    a->ShiftDate(c.start, c.end, nullptr, false);
    EXPECT_DOUBLE_EQ(a->dtStart(), c.start);
    EXPECT_DOUBLE_EQ(loan->dtStart(), c.loanStart);
    EXPECT_DOUBLE_EQ(a->Holdings->dtEnd(), c.end);
    a->ShiftDate(EncodeDate(2024, 1, 1), EncodeDate(2040, 12, 31), nullptr, false);
    // The loan is put back by its own call as well, because a start that was capped has lost its
    // original offset from the account.
    loan->ShiftDate(EncodeDate(2026, 1, 1), EncodeDate(2040, 12, 31), nullptr, false);
  }
  // Paid values come off the year values.
  fx.AddEntry(-7200, -6, 2, FP_ALL, fx.Entry(948));
  TPortfolio* b = LoadedAccount(fx, 948, fx.Paul, {2024, 2025}, "");
  fx.AddPay(b->PaidValues, 2025, 300);
  b->Ownership->PayByYear(2025)->SetNomVal(1000);
  b->ApplyRate();
  EXPECT_DOUBLE_EQ(b->Ownership->PayByYear(2025)->NomVal(), 700);
}

TEST_F(Portfolio, TransferInPropsArePerPayer) {
  TPortfolio* a = LoadedAccount(fx, 2232, fx.Paul);
  TPortTransIn* t = a->TransInItem();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Month, 12);
  TPay* split = fx.AddPay(t, 2025, 100, {{fx.Paul, 60}, {fx.Mary, 40}});
  // Each payer owns one field, in the order of the shares: Paul gets "a" and Mary "b". Encoding
  // joins them again with a semicolon after each.
  split->SetProps("a;b;");
  TPay* tfsa = fx.AddPay(t, 2026, 100, {{fx.Paul, 100}});
  // This text and the TransKX one below are not lists per payer. They must come through decoding
  // and encoding unchanged, even where they contain a semicolon.
  tfsa->SetProps("TFSE1");
  TPay* kx = fx.AddPay(t, 2027, 100, {{fx.Paul, 100}});
  kx->SetProps("TransKX;x");
  t->SpecProps().SetValue("AutoContrib", "1");
  t->SpecProps().SetValue("Month", "300");  // not a month: the default
  t->DecodeSpecProps();
  EXPECT_EQ(t->isAutoContrib, 1);
  EXPECT_EQ(t->Month, 12);
  EXPECT_EQ(split->Get(0)->Props.str(), "a");
  EXPECT_EQ(split->Get(1)->Props.str(), "b");
  EXPECT_EQ(tfsa->Get(0)->Props.str(), "");
  split->Get(1)->Props = "c";
  t->EncodeSpecProps();
  EXPECT_EQ(split->Props(), "a;c;");
  EXPECT_EQ(tfsa->Props(), "TFSE1");
  EXPECT_EQ(kx->Props(), "TransKX;x");
  EXPECT_EQ(t->SpecProps().Values("AutoContrib"), "1");
}

TEST_F(Portfolio, NewAccountStartsTodayWithTheDefaultAllocation) {
  TPortfolio* a = LoadedAccount(fx, 2232, fx.Paul, {2024, 2025}, "4|1|0|x");
  a->SetdtStart(EncodeDate(2020, 1, 1));
  a->SetdtEnd(EncodeDate(2050, 12, 31));
  // The flag is cleared first, so that the true value checked later can only come from
  // AfterNewCreated.
  a->ConvertOnImport = false;
  TSharesList owners;
  owners.AddShare(fx.Paul, 100);
  a->AfterNewCreated(&owners);
  EXPECT_DOUBLE_EQ(a->dtStart(), CurDate);
  EXPECT_DOUBLE_EQ(a->dtEnd(), EncodeDate(2050, 12, 31));
  EXPECT_TRUE(a->ConvertOnImport);
  EXPECT_EQ(a->CURHOLD, "1|0|0|0");
  EXPECT_EQ(a->Ownership->PayByYear(2024)->Props(), "1|0|0|0");

  // A copy takes the allocations of the years both hold.
  TPortfolio* b = LoadedAccount(fx, 2232, fx.Paul, {2025, 2030}, "");
  a->EncodeSpecProps();
  b->Assign(a);
  EXPECT_EQ(b->CURHOLD, "1|0|0|0");
  EXPECT_EQ(b->Ownership->PayByYear(2025)->Props(), "1|0|0|0");
  EXPECT_EQ(b->Ownership->PayByYear(2030)->Props(), "");
}

TEST_F(Portfolio, PanelsAndIndividualParts) {
  fx.AddEntry(-7400, -8995, 2, FP_ALL, fx.Entry(2232));
  TPortfolio* a = LoadedAccount(fx, 2232, fx.Paul);
  TFinItem* shown = nullptr;
  // The result is the child whose panel is used, and the last argument returns the item to show it
  // for. A child without a panel of its own leads to the holdings.
  EXPECT_EQ(a->FindFinItemToShowPanel(a->Ownership, "", shown), a->Holdings);
  EXPECT_EQ(shown, a);
  EXPECT_EQ(a->FindFinItemToShowPanel(a->TotalValue, "", shown), a->Holdings);
  a->Withdraw->Entry()->Panel = 7;
  EXPECT_EQ(a->FindFinItemToShowPanel(a->Withdraw, "", shown), a->Withdraw);
  a->Withdraw->Entry()->Panel = 0;
  EXPECT_EQ(a->FindFinItemToShowPanel(a->Withdraw, "", shown), a->Holdings);

  ASSERT_NE(a->IndividualParts, nullptr);
  // Mary's pay is there first to show that setting Paul's part replaces it: the value becomes
  // 1200, not 1205, and Paul is the only party left.
  fx.AddPay(a->IndividualParts, 2026, 5, {{fx.Mary, 100}});
  a->SetIndividualPartForPartyInYear(2026, fx.Paul, 1200);
  const TPay* p = a->IndividualParts->PayByYear(2026);
  EXPECT_DOUBLE_EQ(p->NomVal(), 1200);
  EXPECT_EQ(p->Count(), 1);
  EXPECT_DOUBLE_EQ(p->ShareVal(fx.Paul), 100);
}

}  // namespace
