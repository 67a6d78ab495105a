// Owned and financed items: the capped item, the estate role children, the province, donation
// choices, joint tenants who die first, the estate at each owner's death, and a financed item's
// additions, dates and loans.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnOwned.h"
#include "items/loans/ZQFnBusiness.h"
#include "items/loans/ZQFnLineOfCredit.h"
#include "items/loans/ZQFnLoans.h"
#include "items/loans/ZQFnResidences.h"
#include "items/loans/ZQFnRevMortgage.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/TestUtil.h"

namespace {

using namespace zq;
using zqtest::D;
using zqtest::PlanFixture;

// ---- small fakes of the loan families ----

// A child that records the dates it was shifted to and runs the cash flow of a loan.
class TFakeChild : public TOwned {
public:
  using TOwned::TOwned;
  std::vector<std::pair<TDateTime, TDateTime>> Shifts;
  void ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem*, bool) override {
    Shifts.emplace_back(AStart, AEnd);
    SetdtStart(AStart);
    SetdtEnd(AEnd);
  }
  void PopulateCashFlow(TIntDblDictionary& cf, TIntDblDictionary&, double& initial, bool) override {
    cf.SetVal(2025, cf.GetVal(2025) + 7);
    initial += 1;
  }
};
// A loan of the loan family that records its shifts and recalculations instead of running them.
class TFakeLoan : public TMortgage {
public:
  using TMortgage::TMortgage;
  std::vector<std::pair<TDateTime, TDateTime>> Shifts;
  static std::vector<std::string>* Log;
  void ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem*, bool) override {
    Shifts.emplace_back(AStart, AEnd);
    SetdtStart(AStart);
    SetdtEnd(AEnd);
  }
  void CalcAll() override {
    if (Log) Log->push_back("mortgage");
  }
  void PopulateCashFlow(TIntDblDictionary& cf, TIntDblDictionary&, double& initial, bool) override {
    cf.SetVal(2025, cf.GetVal(2025) + 7);
    initial += 1;
  }
};
std::vector<std::string>* TFakeLoan::Log = nullptr;
// A line of credit that records its shifts and recalculations instead of running them.
class TFakeLine : public TLineOfCredit {
public:
  using TLineOfCredit::TLineOfCredit;
  std::vector<std::pair<TDateTime, TDateTime>> Shifts;
  void ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem*, bool) override {
    Shifts.emplace_back(AStart, AEnd);
    SetdtStart(AStart);
    SetdtEnd(AEnd);
  }
  void CalcAll(bool Full) override {
    if (TFakeLoan::Log) TFakeLoan::Log->push_back(Full ? "credit full" : "credit");
  }
  void PopulateCashFlow(TIntDblDictionary& cf, TIntDblDictionary&, double& initial, bool) override {
    cf.SetVal(2025, cf.GetVal(2025) + 7);
    initial += 1;
  }
};
// A reverse mortgage whose shifts only move its dates; its rates are its own.
class TShiftedRevMortgage : public TRevMortgage {
public:
  using TRevMortgage::TRevMortgage;
  void ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem*, bool) override {
    SetdtStart(AStart);
    SetdtEnd(AEnd);
  }
};
const TItemClassInfo kFakeMortgage{"TFakeMortgage", icl::TMortgage, &NewItem<TFakeLoan>, true};
const TItemClassInfo kRevMortgage{"TShiftedRevMortgage", icl::TRevMortgage,
                                  &NewItem<TShiftedRevMortgage>, true};
const TItemClassInfo kFakeLineOfCredit{"TFakeLineOfCredit", icl::TLineOfCredit,
                                       &NewItem<TFakeLine>, true};
const TItemClassInfo kFakeOther{"TFakeOther", icl::TOwned, &NewItem<TFakeChild>, true};

// A financed item whose end of an edit is recorded (the editing lifecycle is not under test).
class TFinancedProbe : public TFinanced {
public:
  using TFinanced::TFinanced;
  int Finished = 0;
  bool FinishEdit() override {
    ++Finished;
    return true;
  }
};
const TItemClassInfo kFinancedProbe{"TFinancedProbe", icl::TFinanced, &NewItem<TFinancedProbe>,
                                    true};

class OwnedItems : public ::testing::Test {
protected:
  OwnedItems() {
    fx.RemoveBodies();
    auto t = std::make_unique<TEntryType>();
    t->ID = 47;
    t->StoreType = 2;
    t->Multi = true;
    benefType = t.get();
    fx.Chart->lEntryTypes.Add(std::move(t));
    fx.AddEntry(200, 0, 2);  // items of its own class are made through Make
    fx.AddEntry(201, 0, 2);
    fx.AddEntry(202, 0, 2);  // role children and plain children
  }

  // A child of item made by a class of its own (for the fakes) on entry 202.
  template <class T = TFakeChild>
  T* Child(TFinItem* item, const TItemClassInfo& cls, TEntry* entry = nullptr) {
    auto made = cls.Create(entry ? entry : fx.Entry(202), ++fx.Model->LastItemID, fx.Model.get());
    return static_cast<T*>(item->AdoptChild(std::move(made)));
  }
  // A child on a fresh entry with those accounts and hint.
  TFinItem* RoleChild(TFinItem* item, std::int32_t id, const std::string& accounts,
                      const std::string& hint = "", TEntryType* type = nullptr) {
    TEntry* e = fx.AddEntry(id, 0, 2);
    e->Accounts = accounts;
    e->fHint = hint;
    if (type) e->EntryType = type;
    return fx.NewItem(e, item);
  }
  // An item of that class on the entry, top-level.
  template <class T>
  T* Make(TItemClass cls, TEntry* entry) {
    return static_cast<T*>(fx.Model->Add(cls->Create(entry, ++fx.Model->LastItemID, fx.Model.get())));
  }
  TOwned* NewOwned() { return Make<TOwned>(TOwned::ClassInfo(), fx.Entry(200)); }

  PlanFixture fx;
  TEntryType* benefType = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The capped item

TEST_F(OwnedItems, MaxInflItemCapsTheGrownValue) {
  struct Case {
    const char* name;
    const char* max;
    std::int32_t year;
    double value, expected;
  } cases[] = {
      {"no cap", "", 2025, 500, 650},
      {"grown above the cap", "500", 2025, 500, 500},
      {"grown below the cap", "500", 2025, 400 / 1.3, 400},
      {"not grown, above", "500", 2024, 650, 500},
      {"a cap of 0", "0", 2024, 0.01, 0},
      {"a cap of 0 keeps a negative value", "0", 2024, -10, -10},
      {"a text that is no number means no cap", "abc", 2024, 650, 650},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* item = Make<TMaxInflItem>(TMaxInflItem::ClassInfo(), fx.Entry(201));
    TPay* p = fx.AddPay(item, 2024, 0);
    p->SetRuleNo(1);
    p->SetRuleVal(30);
    item->SpecProps().SetValue("MAX", c.max);
    item->AfterLoaded();
    EXPECT_NEAR(item->InflPayValX(c.year, c.value), c.expected, 1e-9);
  }
}

TEST_F(OwnedItems, MaxInflItemKeepsItsCapInTheSettingsAtTheEndOfAnEdit) {
  auto* item = Make<TMaxInflItem>(TMaxInflItem::ClassInfo(), fx.Entry(201));
  item->MaxVal = 500.5;
  EXPECT_EQ(item->SpecProps().IndexOfName("MAX"), -1);  // the field alone holds it during an edit
  EXPECT_TRUE(item->FinishEdit());
  EXPECT_EQ(item->SpecProps().Values("MAX"), "500.5");
  item->MaxVal = 0;
  item->AfterLoaded();
  EXPECT_DOUBLE_EQ(item->MaxVal, 500.5);
}

TEST_F(OwnedItems, AssetHeaderOwnersFollowTheChildrenLeft) {
  TFinItem* header = fx.NewItem(102);
  TFinItem* paulsAsset = fx.NewItem(103, header);
  paulsAsset->ItemOwners = std::make_unique<TItemOwners>();
  paulsAsset->ItemOwners->AddShare(fx.Paul, 2);
  TFinItem* marysAsset = fx.NewItem(103, header);
  marysAsset->ItemOwners = std::make_unique<TItemOwners>();
  marysAsset->ItemOwners->AddShare(fx.Mary, 2);
  header->ItemOwners = std::make_unique<TItemOwners>();
  header->ItemOwners->AddShare(fx.Paul, 2);
  header->ItemOwners->AddShare(fx.Mary, 2);
  std::unique_ptr<TFinItem> gone = header->ExtractChild(paulsAsset);
  header->AfterChildDelete(paulsAsset);
  ASSERT_NE(header->ItemOwners, nullptr);
  EXPECT_EQ(header->ItemOwners->FindByPartyID(fx.Paul->ID), nullptr);
  EXPECT_NE(header->ItemOwners->FindByPartyID(fx.Mary->ID), nullptr);
}

TEST_F(OwnedItems, ProbateAccountsAtTheEndOfAnEdit) {
  struct Case {
    const char* name;
    std::int32_t entryID;  // 1 depends on the province, 200 does not
    const char* probate;
    std::string accounts;
  } cases[] = {
      {"probate without a province", 200, "1", "WILLxS,APROB,APROB57"},
      {"no probate without a province", 200, "0", "WILLxS,APROB57"},
      {"probate in the province", 1, "1", "WILLxS,APROB889"},
      {"no probate in the province", 1, "", "WILLxS"},
  };
  fx.Model->Residences->Add(fx.Paul->ID, 2000, 889);
  TEntry* benefEntry = fx.AddEntry(330, 0, 2);
  benefEntry->EntryType = benefType;
  benefEntry->Accounts = "WILLxS";
  fx.AddEntry(1, 0, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TOwned* item = Make<TOwned>(TOwned::ClassInfo(), fx.Entry(c.entryID));
    TFinItem* own = fx.NewItem(202, item);
    item->Ownership = own;
    own->SpecProps().SetValue("PROBATE", c.probate);
    TFinItem* benef = fx.NewItem(benefEntry, item);
    benef->SetAccounts("WILLxS,APROB,APROB57");  // left from an earlier edit
    item->AfterLoaded();
    fx.AddPay(item, 2024, 1, {{fx.Paul, 100}});  // the buyer whose residence decides
    EXPECT_TRUE(item->FinishEdit());
    // Without a province only "APROB" follows the mark; with one the entry's accounts come
    // back and the province's own account follows it.
    EXPECT_EQ(benef->Accounts(), c.accounts);
  }
}

// ---------------------------------------------------------------------------------------------
// Role children, settings and simple answers

TEST_F(OwnedItems, AfterLoadedBindsTheRoleChildren) {
  TOwned* item = NewOwned();
  TFinItem* benef = RoleChild(item, 300, "WILLxS", "", benefType);  // by its entry type
  TFinItem* will = RoleChild(item, 301, "WILLxB");
  TFinItem* jt = RoleChild(item, 302, "JTWROSxS,JTWROSxSxExl");
  RoleChild(item, 303, "JTWROSxB");
  TFinItem* jt1 = RoleChild(item, 304, "JTWROSxB");  // the later one wins
  TFinItem* cg = RoleChild(item, 305, "", "EstCG");
  TFinItem* us = RoleChild(item, 306, "", "US");
  RoleChild(item, 307, "JTWROSxS,Other");  // not exactly a role's accounts
  RoleChild(item, 308, "", "EstCG2");
  item->AfterLoaded();
  EXPECT_EQ(item->Beneficiaries, benef);
  EXPECT_EQ(item->Beneficiaries1, will);
  EXPECT_EQ(item->JTWROS, jt);
  EXPECT_EQ(item->JTWROS1, jt1);
  EXPECT_EQ(item->EstCG, cg);
  EXPECT_EQ(item->EstUS, us);
  EXPECT_EQ(item->BuySell, item);

  // Rebinding after the children went clears the roles.
  for (TFinItem* c : std::vector<TFinItem*>(item->Children.begin(), item->Children.end()))
    item->ExtractChild(c);
  item->AfterLoaded();
  EXPECT_EQ(item->Beneficiaries, nullptr);
  EXPECT_EQ(item->JTWROS1, nullptr);
  EXPECT_EQ(item->EstUS, nullptr);
}

TEST_F(OwnedItems, DonationChoice) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> keys;
    std::int32_t expected;
  } cases[] = {
      {"none", {}, -1},
      {"TC_CH and TC_CH2", {{"TC_CH", "1"}, {"TC_CH2", "1"}}, 2},
      {"TC_CH alone", {{"TC_CH", "1"}}, 0},
      {"TC_CH4 wins", {{"TC_CH1", "1"}, {"TC_CH4", "3"}}, 4},
      {"TC_CH3", {{"TC_CH3", "1"}}, 3},
      {"zero and text do not count", {{"TC_CH4", "0"}, {"TC_CH3", "x"}, {"TC_CH1", "1"}}, 1},
      {"only the lowest byte counts", {{"TC_CH2", "256"}}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TOwned* item = NewOwned();
    for (const auto& [k, v] : c.keys) item->SpecProps().SetValue(k, v);
    EXPECT_EQ(item->IsDonation(), c.expected);
  }
}

TEST_F(OwnedItems, JointTenancyAndProbateByEntry) {
  struct Case {
    std::int32_t it, ia;
    bool jt;
  } cases[] = {{7, 0, false}, {7, 3, false}, {7, 1, true}, {8, 5, false},
               {9, 0, false}, {9, 1, true},  {5, 0, true}};
  TEntry* e = fx.Entry(200);
  TOwned* item = NewOwned();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.it) + "/" + std::to_string(c.ia));
    e->I_T = c.it;
    e->I_A = c.ia;
    EXPECT_EQ(item->CanBeJTWROS(), c.jt);
  }
  EXPECT_FALSE(item->HasProvince());
  for (std::int32_t id : {1, 95, 57, 242, 298, 370, 184, 3342, 3343}) {
    SCOPED_TRACE(id);
    auto* probe = Make<TOwned>(TOwned::ClassInfo(), fx.AddEntry(id, 0, 2));
    EXPECT_TRUE(probe->HasProvince());
  }
  EXPECT_DOUBLE_EQ(item->MinDtStart(), 0);
}

TEST_F(OwnedItems, ProvinceFromTheSettingsOrTheBuyersResidence) {
  // Mary lives in 885 until 2023 and in 889 from 2024 (this year) on.
  fx.Model->Residences->Add(fx.Mary->ID, 2000, 885);
  fx.Model->Residences->Add(fx.Mary->ID, 2024, 889);
  TOwned* item = NewOwned();
  item->SpecProps().SetValue("Province", "bad");
  item->DecodeSpecProps();
  EXPECT_EQ(item->fProvince, -1);
  item->AfterLoaded();
  EXPECT_EQ(item->Province(), -1);  // nobody to locate

  // Bought in 2021, but the residence is looked up no earlier than this year.
  fx.AddPay(item, 2021, 10, {{fx.Mary, 100}});
  EXPECT_EQ(item->Province(), 889);
  fx.Model->Residences->Clear();
  EXPECT_EQ(item->Province(), 889);  // kept

  item->EncodeSpecProps();
  EXPECT_EQ(item->SpecProps().Values("Province"), "889");
  item->SetProvince(890);
  EXPECT_EQ(item->Province(), 890);
  item->SpecProps().SetValue("Province", "891");
  item->DecodeSpecProps();
  EXPECT_EQ(item->Province(), 891);
}

// ---------------------------------------------------------------------------------------------
// Joint tenants and the estate

// An owned item over 2020 to 2070 with an ownership child; Paul dies in 2060, Mary in 2065.
class OwnedEstate : public OwnedItems {
protected:
  OwnedEstate() {
    item = NewOwned();
    own = fx.NewItem(202, item);
    for (TFinItem* i : {static_cast<TFinItem*>(item), own}) {
      i->SetdtStart(D(2020, 1, 1));
      i->SetdtEnd(D(2070, 12, 31));
    }
    item->Ownership = own;
    own->lBenefsAct = std::make_unique<TBenefList>(own);
    Estate = AddParty(-2);
    Donee = AddParty(-200);
    const std::pair<const char*, const char*> roles[] = {
        {"WILLxS", ""}, {"WILLxB", ""}, {"JTWROSxS", ""}, {"JTWROSxB", ""}, {"", "EstCG"}, {"", "US"}};
    std::int32_t id = 400;
    for (const auto& [accounts, hint] : roles) {
      TEntry* e = fx.AddEntry(id++, 0, 2);
      e->Accounts = accounts;
      e->fHint = hint;
    }
    fx.Entry(400)->EntryType = benefType;
  }
  TParticipant* AddParty(std::int32_t id) {
    auto p = std::make_unique<TParticipant>();
    p->ID = id;
    p->fStatus = 3;
    TParticipant* raw = p.get();
    fx.Model->Participants.Add(std::move(p));
    return raw;
  }
  // The ownership pay of a year, not grown, with its owners.
  TPay* OwnPay(std::int32_t year, double value,
               std::initializer_list<std::pair<TParty*, double>> owners) {
    TPay* p = fx.AddPay(own, year, value, owners);
    p->SetRuleNo(5);
    return p;
  }
  // The dying owner's beneficiaries.
  TBenef* Benef(TParticipant* owner, std::initializer_list<std::pair<TParty*, double>> shares) {
    auto* b = new TBenef();
    b->Participant = owner;
    for (const auto& [p, v] : shares) b->AddShare(p, v);
    own->lBenefsAct->Add(b);
    return b;
  }
  // Every role child, bound.
  void AllRoles() {
    for (std::int32_t id = 400; id <= 405; ++id) fx.NewItem(id, item);
    item->AfterLoaded();
  }
  // Back to the ownership child alone, without pays or beneficiaries, for the next case.
  void Reset() {
    for (TFinItem* ch : std::vector<TFinItem*>(item->Children.begin(), item->Children.end()))
      if (ch != own) item->ExtractChild(ch);
    own->ClearPays(0);
    TFinItem::ClearBenefs(own->lBenefsAct.get());
  }
  static std::string Pays(const TFinItem* role) {
    std::string s;
    for (const TPay* p : *role->Pays())
      s += std::to_string(p->Year()) + "=" + FloatToStrDot(p->NomVal()) + "[" + p->AsString() + "]";
    return s;
  }

  TOwned* item = nullptr;
  TFinItem* own = nullptr;
  TParticipant* Estate = nullptr;
  TParticipant* Donee = nullptr;
};

TEST_F(OwnedEstate, JointTenantsWhoDieBeforeTheLastSurvivor) {
  TParticipant* third = AddParty(5);
  third->LifeExp = D(2050, 6, 1);
  fx.Paul->LifeExp = D(2040, 6, 1);
  fx.Mary->LifeExp = D(2050, 6, 1);
  OwnPay(2024, 1, {{fx.Paul, 20}, {fx.Mary, 40}, {third, 40}});
  OwnPay(2030, 1, {{fx.Mary, 100}});
  std::vector<TParty*> dead;
  item->ListJTWROSDead(dead, 2024);
  EXPECT_TRUE(dead.empty());  // no joint tenancy
  own->SpecProps().SetValue("JTWROS", "1");
  item->ListJTWROSDead(dead, 2024);
  EXPECT_EQ(dead, (std::vector<TParty*>{fx.Paul, third}));  // the first of the two latest goes
  dead.clear();
  item->ListJTWROSDead(dead, 2030);
  EXPECT_TRUE(dead.empty());  // Mary alone survives
  item->ListJTWROSDead(dead, 2031);  // no pay of that year: the first pay
  EXPECT_EQ(dead.size(), 2u);
  dead.clear();
  third->LifeExp = fx.Paul->LifeExp = fx.Mary->LifeExp = 0;
  item->ListJTWROSDead(dead, -1);
  EXPECT_EQ(dead.size(), 3u);  // no date above 0: nobody is taken out
}

TEST_F(OwnedEstate, OwnersPartGoesToTheBeneficiaries) {
  AllRoles();
  TPay* p = OwnPay(2060, 1000, {{fx.Paul, 50}, {fx.Mary, 50}});
  ASSERT_DOUBLE_EQ(p->Val(), 1000);
  Benef(fx.Mary, {{fx.Kid, 100}});  // Mary dies later: not this year
  Benef(fx.Paul, {{fx.Kid, 60}, {fx.Mary, 40}});
  fx.AddPay(item->Beneficiaries, 2050, 1);  // left from an earlier run: cleared
  EXPECT_FALSE(item->CalcEstate(nullptr, 0));
  EXPECT_EQ(Pays(item->Beneficiaries1), "2060=500[4:60,3:40]");
  EXPECT_EQ(Pays(item->Beneficiaries), "2060=500[2:100]");
  EXPECT_EQ(item->JTWROS->Pays()->Count(), 0);
  EXPECT_EQ(item->EstUS->Pays()->Count(), 0);
  EXPECT_EQ(item->EstCG->Pays()->Count(), 0);
  // A second run gives the same pays, not twice as many.
  EXPECT_FALSE(item->CalcEstate(nullptr, 0));
  EXPECT_EQ(Pays(item->Beneficiaries1), "2060=500[4:60,3:40]");
}

TEST_F(OwnedEstate, WhatGoesToNoNamedBeneficiary) {
  struct Case {
    const char* name;
    bool estateShare, donation, noRecord, joint;
    std::string benef1, benef, jt, jt1;
    bool result;
  } cases[] = {
      {"a share to the estate", true, false, false, false, "2060=300[4:100]", "2060=300[2:100]", "",
       "", true},
      {"a donation in the last year", false, true, false, false, "2060=500[-200:100]", "", "", "",
       true},
      {"no beneficiary record", false, false, true, false, "", "", "", "", true},
      {"a joint tenant who dies first", false, false, false, true, "", "", "2060=500[2:100]",
       "2060=500[4:60,3:40]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    item->SpecProps().SetValue("TC_CH2", c.donation ? "1" : "");
    own->SpecProps().SetValue("JTWROS", c.joint ? "1" : "");
    AllRoles();
    OwnPay(2060, 1000, {{fx.Paul, 50}, {fx.Mary, 50}});
    if (c.estateShare)
      Benef(fx.Paul, {{fx.Kid, 60}, {Estate, 40}});
    else if (!c.noRecord)
      Benef(fx.Paul, {{fx.Kid, 60}, {fx.Mary, 40}});
    EXPECT_EQ(item->CalcEstate(nullptr, 0), c.result);
    EXPECT_EQ(Pays(item->Beneficiaries1), c.benef1);
    EXPECT_EQ(Pays(item->Beneficiaries), c.benef);
    EXPECT_EQ(Pays(item->JTWROS), c.jt);
    EXPECT_EQ(Pays(item->JTWROS1), c.jt1);
  }
}

TEST_F(OwnedEstate, DonationOnlyInTheLastOwnershipYear) {
  AllRoles();
  item->SpecProps().SetValue("TC_CH", "1");
  OwnPay(2060, 1000, {{fx.Paul, 100}});
  OwnPay(2061, 1000, {{fx.Mary, 100}});
  Benef(fx.Paul, {{fx.Kid, 100}});
  EXPECT_FALSE(item->CalcEstate(nullptr, 0));  // 2060 is not the last pay
  EXPECT_EQ(Pays(item->Beneficiaries1), "2060=1000[4:100]");
}

TEST_F(OwnedEstate, CostBasesPassOnOrRealiseTheGain) {
  struct Case {
    const char* name;
    const char* cg;
    std::string estCG;
    double kidCost;
  } cases[] = {
      {"a taxable transfer realises the gain", "", "2060=300[2:100]", 500},
      {"\"CG\" = \"NO\": the cost base passes on", "NO", "", 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    AllRoles();
    item->SpecProps().SetValue("CG", c.cg);  // on the buy/sell child, the item itself here
    own->SpecProps().SetValue("US", "1");  // the owners' US mark
    OwnPay(2060, 1000, {{fx.Paul, 50}, {fx.Mary, 50}});
    Benef(fx.Paul, {{fx.Kid, 100}});
    TSharesList costs;
    costs.AddShare(fx.Paul, 200);
    EXPECT_FALSE(item->CalcEstate(&costs, 0));
    EXPECT_EQ(Pays(item->EstCG), c.estCG);
    EXPECT_DOUBLE_EQ(costs.ShareVal(fx.Kid), c.kidCost);
    EXPECT_DOUBLE_EQ(costs.ShareVal(fx.Paul), 200);
    // The US role takes the year's ownership pay unless no gain is realised at death.
    EXPECT_EQ(item->EstUS->Pays()->Count(), std::string(c.cg).empty() ? 1 : 0);
  }
}

// ---------------------------------------------------------------------------------------------
// A financed item

TEST_F(OwnedItems, FinancedBindsItsAdditionsChild) {
  auto* item = static_cast<TFinanced*>(fx.NewItem(101));
  item->AfterLoaded();
  EXPECT_EQ(item->Additions, item);
  EXPECT_EQ(item->BuySell, item);
  EXPECT_EQ(item->Ownership, item);
  EXPECT_EQ(item->Disposals, nullptr);
  EXPECT_DOUBLE_EQ(item->MORTPERCENT, 0.9);
  EXPECT_TRUE(item->MORTASSET);
  EXPECT_TRUE(item->DatesFromAdditions());

  TFinItem* byAccount = fx.NewItem(202, item);
  byAccount->SetAccounts("A,E");
  TFinItem* converted = fx.NewItem(202, item);
  converted->SetAccounts("E");
  converted->SpecProps().SetValue("RPConvItemID", "12");  // passed over
  fx.NewItem(202, item)->SetAccounts("EX,XE");
  item->AfterLoaded();
  EXPECT_EQ(item->Additions, byAccount);
  EXPECT_EQ(item->BuySell, byAccount);
  EXPECT_EQ(item->Ownership, byAccount);

  // The additions of an entry pair.
  auto* pair = static_cast<TFinanced*>(fx.NewItem(fx.AddEntry(2211, ItemClassIndex(ItemClassOf(icl::TFinanced)), 2)));
  TFinItem* add = fx.NewItem(fx.AddEntry(-3625, 0, 2), pair);
  fx.NewItem(fx.AddEntry(-3624, 0, 2), pair);  // the pair of another entry
  pair->AfterLoaded();
  EXPECT_EQ(pair->Additions, add);
}

TEST_F(OwnedItems, DatesFollowTheAdditionsUnlessPanelsDiffer) {
  struct Case {
    const char* name;
    int ownPanel, addPanel, buySellPanel;
    bool separateBuySell;
    bool expected;
  } cases[] = {
      {"no panels", 0, 0, 0, false, true},
      {"same panel", 12, 12, 0, false, true},
      {"own panel differs", 12, 13, 0, false, false},
      {"additions with a panel under an item without", 0, 13, 0, false, true},
      {"another buy/sell child without a panel", 0, 0, 0, true, true},
      {"another buy/sell child with a panel", 0, 0, 40, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TEntry* own = fx.AddEntry(5000 + int(&c - cases) * 3, ItemClassIndex(ItemClassOf(icl::TFinanced)), 2);
    TEntry* add = fx.AddEntry(5001 + int(&c - cases) * 3, 0, 2);
    TEntry* bs = fx.AddEntry(5002 + int(&c - cases) * 3, 0, 2);
    own->Panel = std::uint8_t(c.ownPanel);
    add->Panel = std::uint8_t(c.addPanel);
    bs->Panel = std::uint8_t(c.buySellPanel);
    auto* item = static_cast<TFinanced*>(fx.NewItem(own));
    fx.NewItem(add, item)->SetAccounts("E");
    TFinItem* buySell = fx.NewItem(bs, item);
    item->AfterLoaded();
    if (c.separateBuySell) item->BuySell = buySell;  // as a derived class binds it
    EXPECT_EQ(item->DatesFromAdditions(), c.expected);
  }
  auto* none = static_cast<TFinanced*>(fx.NewItem(101));
  EXPECT_FALSE(none->DatesFromAdditions());  // not bound yet
}

TEST_F(OwnedItems, FinancedSettingsCaptionAndLoanTypes) {
  auto* item = static_cast<TFinanced*>(fx.NewItem(101));
  item->DecodeSpecProps();
  EXPECT_EQ(item->TransFromID(), 0);
  EXPECT_EQ(item->WindUpAction, DSPSELL);
  EXPECT_EQ(item->WindUpActionTo, 0);
  item->SpecProps().SetValue("TRNSFROM", "17");
  item->SpecProps().SetValue("WindUpAction", "3");
  item->SpecProps().SetValue("WindUpActionTo", "301");
  item->DecodeSpecProps();
  EXPECT_EQ(item->TransFromID(), 17);
  EXPECT_EQ(item->WindUpAction, DSPTRANSTRUST);
  EXPECT_EQ(item->WindUpActionTo, 301);
  item->FTransFromID = 18;
  item->EncodeSpecProps();
  EXPECT_EQ(item->SpecProps().Values("TRNSFROM"), "18");
  EXPECT_EQ(item->SpecProps().Values("WindUpAction"), "3");

  EXPECT_EQ(item->MORTCAPTION(), "Financing");
  item->SpecProps().SetValue("LoanName", "Car \t  loan\r\n");
  EXPECT_EQ(item->MORTCAPTION(), "Car loan");
  EXPECT_DOUBLE_EQ(item->GetStartDate(), item->dtStart());

  TLoanTypeSet def{LN_PERS};
  EXPECT_EQ(TFinanced::DecodeLoanTypeSet(item->SpecProps(), def), def);
  item->SpecProps().SetValue("LOANTYPES", "MS");
  EXPECT_EQ(TFinanced::DecodeLoanTypeSet(item->SpecProps(), def), (TLoanTypeSet{LN_MRG, LN_SEC}));
}

TEST_F(OwnedItems, FinancedCashFlowIsItsAdditionsAndItsLoans) {
  auto* item = static_cast<TFinanced*>(fx.NewItem(101));
  item->SetdtStart(D(2020, 1, 1));
  item->SetdtEnd(D(2040, 12, 31));
  fx.AddPay(item, 2024, 999);  // the item's own pays are no cash flow here
  TFinItem* add = fx.NewItem(202, item);
  add->SetAccounts("E");
  add->SetdtStart(D(2020, 1, 1));
  add->SetdtEnd(D(2040, 12, 31));
  fx.AddPay(add, 2024, 100);
  fx.AddPay(add, 2026, 50);
  Child(item, kFakeMortgage);
  Child(item, kFakeLineOfCredit);
  Child(item, kRevMortgage);  // not one whose cash flow counts
  item->AfterLoaded();
  TIntDblDictionary cf, adds;
  double initial = 0;
  item->PopulateCashFlow(cf, adds, initial, false);
  EXPECT_DOUBLE_EQ(adds.GetVal(2024), 100);
  EXPECT_DOUBLE_EQ(adds.GetVal(2026), 50);
  EXPECT_EQ(adds.Count(), 2);
  EXPECT_DOUBLE_EQ(cf.GetVal(2025), 14);
  EXPECT_EQ(cf.Count(), 1);
  EXPECT_DOUBLE_EQ(initial, 2);
}

TEST_F(OwnedItems, FinancedEditRecalculatesItsLoansThenTellsItsParent) {
  std::vector<std::string> log;
  TCurrentGuard<std::vector<std::string>*> loanLog(TFakeLoan::Log, &log);
  auto* item = static_cast<TFinanced*>(fx.NewItem(101));
  fx.AddPay(item, 2030, 1, {{fx.Paul, 100}});
  Child(item, kFakeLineOfCredit);
  Child(item, kFakeMortgage);
  Child(item, kFakeOther);
  auto* rev = Child<TRevMortgage>(item, kRevMortgage);
  rev->Withdraw = fx.NewItem(202, rev);
  item->NotifyEdit();
  EXPECT_EQ(log, (std::vector<std::string>{"credit", "mortgage"}));
  // The reverse mortgage applied its rates: a lump sum hides the yearly draws.
  EXPECT_EQ(rev->Withdraw->SpecProps().Values("Visible"), "0");
}

TEST_F(OwnedItems, EditingTheAdditionsMovesTheItemsDates) {
  struct Case {
    const char* name;
    const char* buy;
    const char* curVal;
    bool addPays;
    TDateTime start, end;
  } cases[] = {
      {"a purchase: the additions' start", "250000", "", true, D(2025, 3, 15), D(2030, 12, 31)},
      {"no purchase, no value: the first addition's year", "", "", true, D(2026, 1, 1),
       D(2030, 12, 31)},
      {"a current value: today's year", "", "1000", true, D(2024, 1, 1), D(2030, 12, 31)},
      {"nothing added: today's year", "", "", false, D(2024, 1, 1), D(2030, 12, 31)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* item = static_cast<TFinancedProbe*>(
        fx.Model->Add(kFinancedProbe.Create(fx.Entry(101), ++fx.Model->LastItemID, fx.Model.get())));
    item->SetdtStart(D(2020, 1, 1));
    item->SetdtEnd(D(2050, 12, 31));
    item->SpecProps().SetValue("BUY", c.buy);
    item->SpecProps().SetValue("CurVal", c.curVal);
    TFinItem* add = fx.NewItem(202, item);
    add->SetAccounts("E");
    add->SetdtStart(D(2025, 3, 15));
    add->SetdtEnd(D(2030, 6, 30));
    if (c.addPays) fx.AddPay(add, 2026, 10);
    item->AfterLoaded();
    item->AfterChildEdit(add);
    EXPECT_DOUBLE_EQ(item->dtStart(), c.start);
    EXPECT_DOUBLE_EQ(item->dtEnd(), c.end);
    EXPECT_TRUE(item->Status().Contains(isDirty));
    EXPECT_EQ(item->Finished, 1);
    EXPECT_DOUBLE_EQ(add->dtStart(), D(2025, 3, 15));  // the cause is not shifted
  }
}

TEST_F(OwnedItems, UnderABusinessTheYearEndsOnItsIncomeEndDate) {
  TEntry* bus = fx.AddEntry(210, ItemClassIndex(ItemClassOf(icl::TBusiness)), 2);
  TFinItem* business = fx.NewItem(bus);
  // The business's income ends on 29 February.
  TFinItem* income = fx.NewItem(202, business);
  income->SetdtEnd(D(2024, 2, 29));
  ItemAs<TBusiness>(business)->GrossIncome = income;
  auto* item = static_cast<TFinancedProbe*>(business->AdoptChild(
      kFinancedProbe.Create(fx.Entry(101), ++fx.Model->LastItemID, fx.Model.get())));
  item->SpecProps().SetValue("BUY", "1");
  TFinItem* add = fx.NewItem(202, item);
  add->SetAccounts("E");
  add->SetdtStart(D(2025, 3, 15));
  add->SetdtEnd(D(2030, 6, 30));
  item->AfterLoaded();
  item->AfterChildEdit(add);
  EXPECT_DOUBLE_EQ(item->dtEnd(), D(2030, 2, 28));  // no 29 February in 2030
  // Editing another child only tells the item's parent.
  item->AfterChildEdit(nullptr);
  EXPECT_EQ(item->Finished, 1);
  item->AfterChildEdit(Child(item, kFakeMortgage));
  EXPECT_EQ(item->Finished, 2);
}

TEST_F(OwnedItems, ShiftingMovesTheLoansAndChildrenWithTheItem) {
  auto* item = static_cast<TFinanced*>(fx.NewItem(101));
  item->SetdtStart(D(2030, 1, 1));
  item->SetdtEnd(D(2050, 12, 31));
  item->SpecProps().SetValue("CurVal", "5000");
  std::vector<std::string> log;
  TFinItem* expenseFollowing = nullptr;
  TFinItem* expenseOwn = nullptr;
  TCurrentGuard<std::vector<std::string>*> loanLog(TFakeLoan::Log, &log);
  auto* following = Child<TFakeLoan>(item, kFakeMortgage);
  auto* ownLoan = Child<TFakeLoan>(item, kFakeMortgage);
  expenseFollowing = following->Expense = fx.NewItem(202, following);
  expenseOwn = ownLoan->Expense = fx.NewItem(202, ownLoan);
  fx.AddPay(item, 2030, 1, {{fx.Paul, 100}});
  fx.AddPay(expenseFollowing, 2030, 10, {{fx.Paul, 100}});  // follows the ownership
  fx.AddPay(expenseOwn, 2030, 10, {{fx.Mary, 100}});       // paid by someone else

  auto* rev = Child<TRevMortgage>(item, kRevMortgage);
  rev->Withdraw = fx.NewItem(202, rev);
  rev->SetdtStart(D(2032, 4, 1));  // 2 years and 3 months after the item
  rev->SetdtEnd(D(2050, 12, 31));
  auto* credit = Child<TFakeLine>(item, kFakeLineOfCredit);
  TFakeChild* inside = Child(item, kFakeOther);
  inside->SetdtStart(D(2035, 1, 1));  // within the item: stays
  inside->SetdtEnd(D(2040, 12, 31));
  TFakeChild* same = Child(item, kFakeOther);
  same->SetdtStart(D(2030, 1, 1));  // on the old dates: follows them
  same->SetdtEnd(D(2050, 12, 31));
  item->AfterLoaded();

  item->ShiftDate(D(2034, 1, 1), D(2045, 12, 31), nullptr, false);
  EXPECT_DOUBLE_EQ(item->dtStart(), D(2034, 1, 1));
  EXPECT_DOUBLE_EQ(item->dtEnd(), D(2045, 12, 31));
  EXPECT_EQ(item->Pays()->Count(), 1);  // the item's own pays stay
  EXPECT_EQ(item->SpecProps().IndexOfName("CurVal"), -1);  // starts after this year
  EXPECT_EQ(expenseFollowing->Pays()->Count(), 0);
  EXPECT_EQ(expenseOwn->Pays()->Count(), 1);
  for (const auto* shifts : {&following->Shifts, &ownLoan->Shifts, &credit->Shifts}) {
    ASSERT_EQ(shifts->size(), 1u);
    EXPECT_DOUBLE_EQ((*shifts)[0].first, D(2034, 1, 1));
    EXPECT_DOUBLE_EQ((*shifts)[0].second, D(2045, 12, 31));
  }
  EXPECT_DOUBLE_EQ(rev->dtStart(), D(2036, 4, 1));
  EXPECT_DOUBLE_EQ(rev->dtEnd(), D(2045, 12, 31));
  EXPECT_DOUBLE_EQ(inside->dtStart(), D(2035, 1, 1));
  EXPECT_DOUBLE_EQ(inside->dtEnd(), D(2040, 12, 31));
  EXPECT_DOUBLE_EQ(same->dtStart(), D(2034, 1, 1));
  EXPECT_DOUBLE_EQ(same->dtEnd(), D(2045, 12, 31));
  // The reverse mortgage applied its rates (a lump sum hides the yearly draws), the line of
  // credit was recalculated after it; the loans that moved are not recalculated here.
  EXPECT_EQ(rev->Withdraw->SpecProps().Values("Visible"), "0");
  EXPECT_EQ(log, (std::vector<std::string>{"credit"}));

  // The reverse mortgage is capped at the new end, and starts no earlier than a future start.
  item->ShiftDate(D(2034, 1, 1), D(2035, 6, 30), credit, false);
  EXPECT_DOUBLE_EQ(rev->dtStart(), D(2035, 6, 30));
  EXPECT_EQ(credit->Shifts.size(), 1u);  // the cause is left alone
  rev->SetdtStart(D(2033, 1, 1));  // before the item: the new start catches it up
  item->ShiftDate(D(2037, 1, 1), D(2045, 12, 31), nullptr, false);
  EXPECT_DOUBLE_EQ(rev->dtStart(), D(2037, 1, 1));
}

}  // namespace
