// Plan-wide changes carried into the items: the tax-status, inflation and capital-gains walks,
// the province change, the split of shared expenses between the principals, empty headers,
// linked-plan detection, the transfer-tax credit measurement and the plan created to receive a
// registered plan at its owner's death.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/ZQFnParty_Links.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnOwned.h"
#include "items/plans/ZQFnRetPlan.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQDateTime.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;
using zqtest::PlanFixture;
using Op = TModelData::TFamilyOp;
using Role = TModelData::TFamilyChild;

int PcRow(const char* cls) {
  const int row = ItemClassIndex(ItemClassByName(cls));
  EXPECT_GE(row, 0) << cls;
  return row;
}

const char* PcOpName(Op o) {
  switch (o) {
    case Op::ApplyRate: return "ApplyRate";
    case Op::CalcAll: return "CalcAll";
    case Op::Calculate: return "Calculate";
    default: return "other";
  }
}

// Records the family calls of a walk (operation and item name) and puts every call table back.
struct PcFakes {
  TModelData::TApplyFamily savedFamily = TModelData::ApplyFamily();
  TModelData::TPlanChangeCalls savedCalls = TModelData::PlanChangeCalls();
  TModelData::TCreateCalls savedCreate = TModelData::CreateCalls();
  TModelData::TPlanReaders savedReaders = TModelData::PlanReaders();
  TOwnedServices savedOwned = OwnedServices();
  std::vector<std::string> calls;
  std::map<std::pair<TFinItem*, Role>, TFinItem*> children;
  TModelData* md = nullptr;  // when set, each call notes whether the walk flag is up

  PcFakes() {
    auto& f = TModelData::ApplyFamily();
    f.Run = [this](TFinItem* i, Op o, TFinItem*) { Note(std::string(PcOpName(o)) + " " + i->FName); };
    f.Child = [this](TFinItem* i, Role r) -> TFinItem* {
      auto it = children.find({i, r});
      return it == children.end() ? nullptr : it->second;
    };
    auto& o = OwnedServices();
    // A probe's mortgage child is recalculated when the probe runs NotifyEdit.
    o.MortgageCalcAll = [this](TFinItem* m) { Note("NotifyEdit " + m->Parent()->FName); };
    o.LineOfCreditCalcAll = [this](TFinItem* i, bool full) {
      Note(std::string("CalcAll(") + (full ? "true" : "false") + ") " + i->FName);
    };
    auto& c = TModelData::PlanChangeCalls();
    c.PayablePropertyTaxes = [](TFinItem*) -> TFinItem* { return nullptr; };
    c.PropertyTaxes = [](TFinItem*) -> TFinItem* { return nullptr; };
    c.CalculateLTT = [this](TFinItem* i) { Note("CalculateLTT " + i->FName); };
  }
  ~PcFakes() {
    TModelData::ApplyFamily() = savedFamily;
    TModelData::PlanChangeCalls() = savedCalls;
    TModelData::CreateCalls() = savedCreate;
    TModelData::PlanReaders() = savedReaders;
    OwnedServices() = savedOwned;
  }
  void Note(const std::string& s) {
    calls.push_back(md && !md->DoingLifeExp.Act ? s + " (flag down)" : s);
  }
};

// The plan fixture with entries of the classes the walks tell apart.
struct PcPlan : PlanFixture {
  PcPlan() {
    int id = 500;
    for (const char* cls : {"TBusiness", "TLineOfCredit", "TOAS_CPP", "TJointLSExp",
                            "TBankAccount", "TCreditCard", "TMortgage", "TPortfolio", "TInsurance",
                            "TFinanced", "TRJDCP", "TAsset", "TPCShares", "TIncomeUS"})
      entries[cls] = AddEntry(id++, PcRow(cls), 2);
  }
  TFinItem* Item(const char* cls, const std::string& name, TFinItem* parent = nullptr) {
    TFinItem* i = NewItem(entries.at(cls), parent);
    i->FName = name;
    return i;
  }
  // An ownership child that shows its NotifyEdit through its mortgage child.
  TFinItem* Probe(TFinItem* parent, const std::string& name) {
    TFinItem* p = Item("TFinanced", name, parent);
    Item("TMortgage", name + " loan", p);
    return p;
  }
  void Joint(TFinItem* i) {
    i->ItemOwners = std::make_unique<TSharesList>();
    i->ItemOwners->AddShare(Paul, kOwnerFlagJoint);
    i->ItemOwners->AddShare(Mary, kOwnerFlagJoint);
  }
  std::map<std::string, TEntry*> entries;
};

// ---------------------------------------------------------------------------------------------
// The walks

TEST(PlanChangeWalks, EachClassGetsItsStepLastItemFirst) {
  PcPlan fx;
  PcFakes fakes;
  fx.Item("TAsset", "asset");
  TFinItem* owned = fx.Item("TMortgage", "owned");
  owned->Ownership = fx.Probe(owned, "owned.own");
  TFinItem* business = fx.Item("TBusiness", "business");
  business->Ownership = fx.Probe(business, "business.own");
  fakes.children[{business, Role::GrossIncome}] = fx.Probe(business, "business.gross");
  TFinItem* loc = fx.Item("TLineOfCredit", "loc");
  loc->Ownership = fx.Probe(loc, "loc.own");
  fx.Item("TOAS_CPP", "oas");
  TFinItem* joint = fx.Item("TJointLSExp", "joint");
  fx.Item("TBankAccount", "joint.bank", joint);  // never reached: the joint expenses end the step
  TFinItem* group = fx.Item("TIncomeUS", "group");  // of no listed class: its children, last first
  for (auto [cls, name] : std::vector<std::pair<const char*, const char*>>{
           {"TAsset", "group.asset"}, {"TBankAccount", "bank"}, {"TCreditCard", "card"},
           {"TMortgage", "mortgage"}, {"TPortfolio", "portfolio"}, {"TInsurance", "insurance"},
           {"TRJDCP", "rjpp"}})
    fx.Item(cls, name, group);
  fakes.md = fx.Model.get();

  struct Case {
    const char* walk;
    void (TModelData::*run)();
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      // Owned items (mortgages, insurance, assets) only notify their ownership child.
      {"tax status", &TModelData::ApplyTaxStatus,
       {"CalcAll card", "CalcAll bank", "CalcAll oas", "NotifyEdit loc.own", "CalcAll(false) loc",
        "NotifyEdit business.gross", "NotifyEdit owned.own"}},
      {"inflation", &TModelData::ApplyInfl,
       {"Calculate rjpp", "ApplyRate insurance", "ApplyRate portfolio", "CalcAll mortgage",
        "CalcAll card", "CalcAll bank", "ApplyRate group.asset", "CalcAll oas", "CalcAll(false) loc",
        "NotifyEdit business.own", "CalcAll owned", "ApplyRate asset"}},
      // Top-level assets only.
      {"capital-gains rate", &TModelData::ApplyCGRate, {"ApplyRate asset"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.walk);
    fakes.calls.clear();
    fx.Model->Balance->SetDataLastEdit(99);
    (fx.Model.get()->*c.run)();
    EXPECT_EQ(fakes.calls, c.calls);
    EXPECT_FALSE(fx.Model->DoingLifeExp.Act);
    EXPECT_EQ(fx.Model->Balance->DataLastEdit(), 0);
  }
}

TEST(PlanChangeWalks, AFailedStepLowersTheFlagAndLeavesTheProjectionMarked) {
  PcPlan fx;
  PcFakes fakes;
  fx.Item("TOAS_CPP", "oas");
  TModelData::ApplyFamily().Run = [](TFinItem*, Op, TFinItem*) { throw std::runtime_error("boom"); };
  fx.Model->Balance->SetDataLastEdit(99);
  EXPECT_THROW(fx.Model->ApplyTaxStatus(), std::runtime_error);
  EXPECT_FALSE(fx.Model->DoingLifeExp.Act);
  EXPECT_EQ(fx.Model->Balance->DataLastEdit(), 99);
}

TEST(PlanChangeWalks, ProvinceAndLandTransferTax) {
  PcPlan fx;
  PcFakes fakes;
  TEntry* e1 = fx.AddEntry(1, PcRow("TAsset"), 2);
  TEntry* e95 = fx.AddEntry(95, PcRow("TAsset"), 2);
  auto asset = [&](TEntry* e, const char* name, const char* deferral, TParty* owner) {
    TFinItem* i = fx.NewItem(e);
    i->FName = name;
    if (deferral) i->SpecProps().SetValue("TaxDeferral", deferral);
    i->ItemOwners = std::make_unique<TSharesList>();
    i->ItemOwners->AddShare(owner, kOwnerFlagOwner);
    return i;
  };
  asset(e1, "deferred", "1", fx.Paul);
  asset(e95, "not deferred", "0", fx.Mary);
  asset(e95, "deferred 95", "1", fx.Mary);
  asset(e1, "excluded", "1", fx.Paul)->SetisExclude(true);

  fx.Model->ApplyProvince();
  EXPECT_EQ(fakes.calls, (std::vector<std::string>{"ApplyRate deferred", "ApplyRate deferred 95"}));

  fakes.calls.clear();
  fx.Model->RecalcLandTransferTax(0);  // every asset, excluded ones too
  EXPECT_EQ(fakes.calls, (std::vector<std::string>{"CalculateLTT deferred", "CalculateLTT not deferred",
                                                   "CalculateLTT deferred 95", "CalculateLTT excluded"}));
  fakes.calls.clear();
  fx.Model->RecalcLandTransferTax(fx.Mary->ID);
  EXPECT_EQ(fakes.calls, (std::vector<std::string>{"CalculateLTT not deferred", "CalculateLTT deferred 95"}));

}

// ---------------------------------------------------------------------------------------------
// Splitting shared expenses between the principals

// The shares of each pay of an item, "year:share/share[/share]" in payer order.
std::string PcShares(const TFinItem* item) {
  std::string r;
  for (int i = 0; i < item->Pays()->Count(); ++i) {
    const TPay* p = item->Pays()->Get(i);
    r += (r.empty() ? "" : " ") + std::to_string(p->Year()) + ":";
    for (int k = 0; k < p->Count(); ++k) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%g", p->Get(k)->Share);
      r += (k ? "/" : "") + std::string(buf);
    }
  }
  return r;
}

struct PcSplitPlan : PcPlan {
  // A jointly owned expense with pays of the years, each with the payers given.
  TFinItem* Expense(const std::string& name, std::vector<int> years,
                    std::initializer_list<std::pair<TParty*, double>> payers, TFinItem* parent = nullptr) {
    TFinItem* i = NewItem(100, parent);
    i->FName = name;
    i->SetAccounts("E,A1");
    Joint(i);
    for (int y : years) AddPay(i, y, 1000, payers);
    return i;
  }
  TFinItem* JointLiving() {
    TEntry* e = Entry(-2334) ? Entry(-2334) : AddEntry(-2334, PcRow("TJointLSExp"), 2);
    TFinItem* j = NewItem(e);
    j->FName = "joint living";
    Joint(j);
    return j;
  }
};

TEST(SplitExp, SharedExpensesKeepTheirSumAndOtherPayers) {
  PcSplitPlan fx;
  PcFakes fakes;
  TFinItem* halves = fx.Expense("halves", {2024, 2025}, {{fx.Paul, 50}, {fx.Mary, 50}});
  TFinItem* three = fx.Expense("three payers", {2024}, {{fx.Paul, 40}, {fx.Mary, 40}, {fx.Kid, 20}});
  TFinItem* past = fx.Expense("past", {2022, 2023}, {{fx.Paul, 50}, {fx.Mary, 50}});
  TFinItem* loc = fx.Item("TLineOfCredit", "loc");
  TFinItem* underLoc = fx.Expense("under a credit line", {2024}, {{fx.Paul, 50}, {fx.Mary, 50}}, loc);
  TFinItem* paulOnly = fx.Expense("Paul's", {2024}, {{fx.Paul, 50}, {fx.Mary, 50}});
  paulOnly->ItemOwners->Clear();
  paulOnly->ItemOwners->AddShare(fx.Paul, kOwnerFlagOwner);
  TFinItem* income = fx.Expense("income", {2024}, {{fx.Paul, 50}, {fx.Mary, 50}});
  income->SetAccounts("I,A1");
  TFinItem* kids = fx.Expense("parent", {2024}, {{fx.Paul, 50}, {fx.Mary, 50}});
  TFinItem* child = fx.Expense("child", {2024, 2025, 2026}, {{fx.Paul, 30}, {fx.Mary, 70}}, kids);

  fx.Model->SplitExp(-1, 60, true, -1, -1);
  EXPECT_EQ(PcShares(halves), "2024:60/40 2025:60/40");
  EXPECT_EQ(PcShares(three), "2024:48/32/20");
  EXPECT_EQ(PcShares(past), "2022:50/50 2023:50/50");
  EXPECT_EQ(PcShares(underLoc), "2024:50/50");
  EXPECT_EQ(PcShares(paulOnly), "2024:50/50");
  EXPECT_EQ(PcShares(income), "2024:50/50");
  EXPECT_EQ(PcShares(child), "2024:60/40 2025:60/40 2026:60/40");

  // Only the years asked for; without SplitAll the expenses are left alone.
  fx.Model->SplitExp(-1, 70, true, 2025, 2026);
  EXPECT_EQ(PcShares(child), "2024:60/40 2025:70/30 2026:70/30");
  EXPECT_EQ(PcShares(halves), "2024:60/40 2025:70/30");
  fx.Model->SplitExp(-1, 10, false, -1, -1);
  EXPECT_EQ(PcShares(halves), "2024:60/40 2025:70/30");
}

TEST(SplitExp, JointLivingExpensesMoveTheYearsOfTheOldShare) {
  PcSplitPlan fx;
  PcFakes fakes;
  TFinItem* j = fx.JointLiving();
  fx.AddPay(j, 2024, 1000, {{fx.Paul, 50}, {fx.Mary, 50}});
  fx.AddPay(j, 2025, 1000, {{fx.Paul, 70}, {fx.Mary, 30}});
  fx.AddPay(j, 2026, 1000, {{fx.Paul, 50}, {fx.Mary, 30}, {fx.Kid, 20}});
  fx.AddPay(j, 2027, 1000, {{fx.Paul, 50}});
  TFinItem* halves = fx.Expense("halves", {2024}, {{fx.Paul, 50}, {fx.Mary, 50}});

  fx.Model->SplitExp(50, 62.5, false, -1, -1);
  // A and 100 - A whatever the others hold; a year without the second principal is kept.
  EXPECT_EQ(PcShares(j), "2024:62/38 2025:70/30 2026:62/38/20 2027:50");
  EXPECT_EQ(PcShares(halves), "2024:50/50");

  // The new share as a whole number, a half going to the even neighbour.
  const std::pair<double, const char*> rounding[] = {
      {37.5, "38/62"}, {62.5, "62/38"}, {61.5, "62/38"}, {60.4, "60/40"}, {60.6, "61/39"}};
  for (auto [share, want] : rounding) {
    SCOPED_TRACE(share);
    fx.Model->SplitExp(-1, share, false, 2024, 2024);
    EXPECT_EQ(PcShares(j).substr(0, 10), std::string("2024:") + want);
  }
}

TEST(SplitExp, NeedsTwoPrincipals) {
  PcSplitPlan fx;
  PcFakes fakes;
  TFinItem* j = fx.JointLiving();
  fx.AddPay(j, 2024, 1000, {{fx.Paul, 50}, {fx.Mary, 50}});
  fx.Mary->fStatus = 2;
  fx.Model->SplitExp(-1, 60, true, -1, -1);
  EXPECT_EQ(PcShares(j), "2024:50/50");
}

}  // namespace
