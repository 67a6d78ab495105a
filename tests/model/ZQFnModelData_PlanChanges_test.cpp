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
#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnOwned.h"
#include "items/loans/ZQFnLineOfCredit.h"
#include "items/loans/ZQFnLoans.h"
#include "items/plans/ZQFnRetPlan.h"
#include "items/plans/ZQFnRRSP.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQDateTime.h"
#include "tests/common/AssetItems.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/RecalcFakes.h"
#include "tests/items/loans/LoanFixture.h"

namespace {

using namespace zq;
using zqtest::PlanFixture;

int PcRow(const char* cls) {
  const int row = ItemClassIndex(ItemClassByName(cls));
  EXPECT_GE(row, 0) << cls;
  return row;
}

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
  void Joint(TFinItem* i) {
    i->ItemOwners = std::make_unique<TItemOwners>();
    i->ItemOwners->AddShare(Paul, kOwnerFlagJoint);
    i->ItemOwners->AddShare(Mary, kOwnerFlagJoint);
  }
  std::map<std::string, TEntry*> entries;
};

// ---------------------------------------------------------------------------------------------
// The walks

// Loans of the shared chart, at the top, under an item of no listed class and under the couple's
// living expenses: the inflation walk recalculates a loan's repayments, the tax-status walk tells
// its ownership (whose edit recalculates the loan), the capital-gains walk reaches assets alone,
// and the joint expenses end the step.
class PlanChangeLoans : public zqtest::LoanTest {};

TEST_F(PlanChangeLoans, EachWalkRecalculatesTheLoansOfItsStep) {
  TFinItem* group = fx.NewItem(fx.AddEntry(520, PcRow("TIncomeUS"), 2));
  TFinItem* joint = fx.NewItem(fx.AddEntry(521, PcRow("TJointLSExp"), 2));
  auto terms = [] { return zqtest::LoanTerms(12000, EncodeDate(2024, 3, 1), 2, 5, RepayEQU); };
  TMortgage* top = NewLoan(terms(), 0);
  TMortgage* grouped = NewLoan(terms(), 0, zqtest::loans::kMortgage, group);
  TMortgage* underJoint = NewLoan(terms(), 0, zqtest::loans::kMortgage, joint);
  struct Case {
    const char* walk;
    void (TModelData::*run)();
    bool recalculated;
  };
  const Case cases[] = {
      {"tax status", &TModelData::ApplyTaxStatus, true},
      {"capital-gains rate", &TModelData::ApplyCGRate, false},
      {"inflation", &TModelData::ApplyInfl, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.walk);
    for (TMortgage* loan : {top, grouped, underJoint}) loan->Expense->ClearPays();
    fx.Model->Balance->SetDataLastEdit(99);
    (fx.Model.get()->*c.run)();
    EXPECT_EQ(TFinItem::HasPays(top->Expense), c.recalculated);
    EXPECT_EQ(TFinItem::HasPays(grouped->Expense), c.recalculated);
    EXPECT_FALSE(TFinItem::HasPays(underJoint->Expense));
    EXPECT_FALSE(fx.Model->DoingLifeExp.Act);
    EXPECT_EQ(fx.Model->Balance->DataLastEdit(), 0);
  }
}

// Every asset (excluded ones too), or only the party's, puts its land transfer tax on the pay of
// its purchase.
TEST(PlanChangeWalks, LandTransferTaxOfEveryAssetOrOfOneParty) {
  zqtest::PlanFixture fx;
  const zqtest::FxAssetChart entries = zqtest::AddAssetEntries(*fx.Chart);
  TAsset* paul = zqtest::NewAsset(fx, entries.Home, 2024, 2040, 500000, {{fx.Paul, 100}});
  TAsset* mary = zqtest::NewAsset(fx, entries.Home, 2026, 2040, 300000, {{fx.Mary, 100}});
  TAsset* excluded = zqtest::NewAsset(fx, entries.Home, 2024, 2040, 200000, {{fx.Paul, 100}});
  excluded->SetisExclude(true);
  for (TAsset* a : {paul, mary, excluded}) {
    a->ItemOwners = std::make_unique<TItemOwners>();
    a->ItemOwners->AddShare(a == mary ? fx.Mary : fx.Paul, kOwnerFlagOwner);
    ASSERT_TRUE(a->LandTransferTax);
    ASSERT_TRUE(a->CalcLandTransferTax);
  }
  auto taxYear = [](TAsset* a) {
    const TPaysList* pays = a->LandTransferTax->Pays();
    return pays && pays->Count() > 0 ? pays->Get(0)->Year() : 0;
  };
  fx.Model->RecalcLandTransferTax(fx.Mary->ID);
  EXPECT_EQ(taxYear(mary), 2026);
  EXPECT_EQ(taxYear(paul), 0);
  fx.Model->RecalcLandTransferTax(0);
  EXPECT_EQ(taxYear(paul), 2024);
  EXPECT_EQ(taxYear(excluded), 2024);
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
  // The joint list is rebuilt from the principals' own lists before the split and gives its
  // amounts back to them after it.
  auto living = [&](TParticipant* who, std::initializer_list<std::pair<int, double>> pays) {
    TEntry* e = fx.Entry(-2337) ? fx.Entry(-2337) : fx.AddEntry(-2337, PcRow("TLSExp"), 2);
    TFinItem* i = fx.NewItem(e);
    i->SetdtStart(EncodeDate(2024, 1, 1));
    i->SetdtEnd(EncodeDate(2040, 12, 31));
    i->ItemOwners = std::make_unique<TItemOwners>();
    i->ItemOwners->AddShare(who, kOwnerFlagOwner);
    for (auto [y, v] : pays) fx.AddPay(i, y, v, {{who, 100}})->SetProps("100");
    return i;
  };
  TFinItem* paul = living(fx.Paul, {{2024, 500}, {2025, 700}, {2026, 600}});
  living(fx.Mary, {{2024, 500}, {2025, 300}, {2026, 400}});
  TFinItem* j = fx.JointLiving();
  TFinItem* halves = fx.Expense("halves", {2024}, {{fx.Paul, 50}, {fx.Mary, 50}});

  fx.Model->SplitExp(50, 62.5, false, -1, -1);
  // Only the years of the old share move.
  EXPECT_EQ(PcShares(j), "2024:62/38 2025:70/30 2026:60/40");
  EXPECT_DOUBLE_EQ(paul->PayByYear(2024)->NomVal(), 620);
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
  TFinItem* j = fx.JointLiving();
  fx.AddPay(j, 2024, 1000, {{fx.Paul, 50}, {fx.Mary, 50}});
  fx.Mary->fStatus = 2;
  fx.Model->SplitExp(-1, 60, true, -1, -1);
  EXPECT_EQ(PcShares(j), "2024:50/50");
}

// ---------------------------------------------------------------------------------------------
// Empty headers

TEST(EmptyHeaders, OnlyChildlessUnclassifiedHeadersGo) {
  PlanFixture fx;
  fx.AddEntry(130, 0, 2)->I_B = 5;  // a classified plain entry
  auto item = [&](std::int32_t entry, const char* name, TFinItem* parent = nullptr) {
    TFinItem* i = fx.NewItem(entry, parent);
    i->FName = name;
    return i;
  };
  item(100, "empty plain");
  item(104, "default child", item(100, "plain with a child"));
  item(130, "classified");
  item(102, "empty header");
  item(103, "asset", item(102, "full header"));
  item(101, "financed");
  item(102, "excluded header")->SetisExclude(true);
  auto names = [&] {
    std::string r;
    fx.Model->ForEachItem([&](TFinItem* i) { r += i->FName + ";"; });
    return r;
  };

  fx.Model->DeleteEmptyAssetHeaders();
  EXPECT_EQ(names(), "empty plain;plain with a child;default child;classified;full header;asset;financed;"
                     "excluded header;");
  item(102, "second empty header");
  fx.Model->DeleteEmptyHeaders();
  EXPECT_EQ(names(), "plain with a child;default child;classified;full header;asset;financed;excluded header;");
}

// ---------------------------------------------------------------------------------------------
// Items linked to the corporate and trust plans

std::string PcLinkText(const char* first, std::uint32_t mdUid) {
  TUIDLink l(UIDLINK_Item);
  l.SetMdUid(mdUid);
  l.SetItemUid(12345);
  return std::string(first) + ";" + l.Encode('|');
}

void PcLink(TFinItem* item, TUIDLinkType kind, std::uint32_t mdUid) {
  if (!item->UidLinks) item->UidLinks = std::make_unique<TUIDLinkList>();
  auto l = std::make_unique<TUIDLink>(kind);
  l->SetMdUid(mdUid);
  item->UidLinks->Add(std::move(l));
}

TEST(LinkedItems, ModelUidOfALinkSetting) {
  const std::pair<std::string, std::uint32_t> cases[] = {
      {"", 0}, {"RJ", 0}, {"RJ;", 0}, {PcLinkText("RJ", 77), 77}, {PcLinkText("", 4000000), 4000000}};
  for (const auto& [text, uid] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(TModelData::GetSolutionImportFromModelUID(text), uid);
  }
}

TEST(LinkedItems, FlagsFollowTheLinksOfEveryItemButTheOneThatGoes) {
  PlanFixture fx;
  TModelData& md = *fx.Model;
  TFinItem* top = fx.NewItem(100);
  TFinItem* deep = fx.NewItem(100, fx.NewItem(100, top));
  TFinItem* other = fx.NewItem(100);
  PcLink(other, UIDLINK_Item, 99);  // a link to a third model counts for neither

  md.SpecProps.SetValue("FROMRJ", PcLinkText("RJ", 77));
  md.SpecProps.SetValue("FROMGQ", PcLinkText("GQ", 88));
  md.CheckLinkedItems(nullptr);
  EXPECT_FALSE(md.ModelHasRJLinkedItems);
  EXPECT_FALSE(md.ModelHasGQLinkedItems);

  PcLink(deep, UIDLINK_Participant, 77);  // found depth first under a top-level item
  PcLink(other, UIDLINK_Item, 88);
  md.CheckLinkedItems(nullptr);
  EXPECT_TRUE(md.ModelHasRJLinkedItems);
  EXPECT_TRUE(md.ModelHasGQLinkedItems);

  // The only item linked to the trust plan is about to go.
  md.CheckLinkedItems(other);
  EXPECT_TRUE(md.ModelHasRJLinkedItems);
  EXPECT_FALSE(md.ModelHasGQLinkedItems);

  // The settings reader recomputes the flags.
  md.ModelHasRJLinkedItems = false;
  md.ReadSpecPropsSettings();
  EXPECT_TRUE(md.ModelHasRJLinkedItems);
}

// ---------------------------------------------------------------------------------------------
// The effect of the transfer-tax credits

struct PcTaxPlan {
  PlanFixture fx;
  TModelInfoRec rec;
  TModelData md{PROD_KX, &rec, nullptr, nullptr, nullptr, "", fx.Chart.get()};
  TParticipant* P1 = Person(2, 2050);
  TParticipant* P2 = nullptr;
  std::vector<std::int32_t> recomputedWith;  // TaxOpt at each recalculation
  bool failOnce = false;                     // the next recalculation fails

  TParticipant* Person(std::int32_t id, int dies) {
    auto p = std::make_unique<TParticipant>();
    p->ID = id;
    p->fStatus = 1;
    p->fFirstName = "P" + std::to_string(id);
    p->fBirthday = EncodeDate(1970, 6, 1);
    p->LifeExp = EncodeDate(dies, 6, 1);
    TParticipant* raw = p.get();
    md.Participants.Add(std::move(p));
    return raw;
  }
  // Financial assets of the projection with the options on (5600) and off (5000); the engine posts
  // the tax, 900 and 1000.
  void SetFA(std::int32_t Year) {
    const std::vector<std::int32_t> ids{P1->ID};
    const double want = (rec.TaxOpt & 1) ? 5600 : 5000;
    md.Balance->SummOrAdd("FA1", Year, P1->ID, want - md.Balance->FindValX("FA1", Year, ids));
  }
  // The projection is the plan's own recalculation; its engine gives the assets of the options.
  zqtest::FakeEngine engine;
  TRecalcCallsGuard quiet{zqtest::QuietRecalcCalls()};
  TEngineCallsGuard engineGuard{[this] {
    engine.Run = [this](TModelData* m, const std::string&) {
      EXPECT_EQ(m->Balance->DataLastEdit(), 0);
      recomputedWith.push_back(rec.TaxOpt);
      if (failOnce) {
        failOnce = false;
        throw std::runtime_error("no taxes");
      }
      m->Balance->SummOrAdd("2136", 2030, P1->ID, 10);
      m->Balance->SummOrAdd("E1_IT", 2030, P1->ID, (rec.TaxOpt & 1) ? 900 : 1000);
      SetFA(2049);
    };
    return engine.Table();
  }()};
};

TEST(TransferTaxCredits, LastYearIsTheYearBeforeTheFirstDeath) {
  PcTaxPlan t;
  double before = 7, fa = 7, tax = 7, benefit = 7;
  std::int32_t last = 0;
  t.md.CalcTransferTaxCreditsResults(true, before, fa, tax, benefit, last);
  EXPECT_EQ(last, 2049);
  t.P2 = t.Person(3, 2045);
  t.md.CalcTransferTaxCreditsResults(true, before, fa, tax, benefit, last);
  EXPECT_EQ(last, 2044);
  // Without the credits account nothing is measured.
  EXPECT_EQ(tax, 0);
  EXPECT_EQ(benefit, 0);
  EXPECT_EQ(before, 7);
  EXPECT_TRUE(t.recomputedWith.empty());
}

TEST(TransferTaxCredits, OptionsSwitchedOffForTheMeasureAndRestored) {
  PcTaxPlan t;
  t.md.Balance->SummOrAdd("2136", 2030, t.P1->ID, 10);
  t.rec.TaxOpt = 1 | 16;
  t.SetFA(2049);
  double before = 0, fa = 0, tax = 0, benefit = 0;
  std::int32_t last = 0;
  t.md.CalcTransferTaxCreditsResults(true, before, fa, tax, benefit, last);
  EXPECT_EQ(t.recomputedWith, (std::vector<std::int32_t>{16, 17}));
  EXPECT_EQ(t.rec.TaxOpt, 17);
  EXPECT_EQ(before, 1000);
  EXPECT_EQ(fa, 5000);
  EXPECT_EQ(tax, -100);
  EXPECT_EQ(benefit, -600);

  // Without Init the earlier values are used and nothing is recalculated.
  before = 950;
  t.md.CalcTransferTaxCreditsResults(false, before, fa, tax, benefit, last);
  EXPECT_EQ(t.recomputedWith.size(), 2u);
  EXPECT_EQ(tax, -50);

  // A failed measurement still restores the options and the projection.
  t.recomputedWith.clear();
  t.failOnce = true;
  EXPECT_THROW(t.md.CalcTransferTaxCreditsResults(true, before, fa, tax, benefit, last),
               std::runtime_error);
  EXPECT_EQ(t.recomputedWith, (std::vector<std::int32_t>{16, 17}));
  EXPECT_EQ(t.rec.TaxOpt, 17);
}

// ---------------------------------------------------------------------------------------------
// The plan that receives a registered plan at its owner's death

struct PcTransferPlan : PcPlan {
  TFinItem* From = nullptr;

  // The entries the plan may transfer into, as the plan's settings give them.
  void SetTransferList(const std::string& Entries) { From->SpecProps().SetValue("TransEntries", Entries); }

  PcTransferPlan() {
    // One plan of an entry per party: the receiving plan is found again once made.
    Type(2)->Multi = false;
    TEntry* rrsp = AddEntry(1239, PcRow("TRRSP"), 2);
    rrsp->fName = rrsp->fHint = "RRSP";
    TEntry* rrif = AddEntry(1307, PcRow("TRRIF"), 2);
    rrif->fName = rrif->fHint = "RRIF";
    From = NewItem(1239);
    From->FName = "Paul's plan";
    From->ItemOwners = std::make_unique<TItemOwners>();
    From->ItemOwners->AddShare(Paul, kOwnerFlagOwner);
    From->fdtEnd = EncodeDate(2044, 12, 31);  // Mary (born 1972) is 72 then, Kid 34
    SetTransferList("1307,1239");
  }
};

TEST(TransferAtDeath, PlanOfTheRightEntryNamedAfterTheDeceased) {
  struct Case {
    const char* what;
    int type;
    TParticipant* PcTransferPlan::*party;
    std::int32_t entry;
    const char* name;
    int typed;  // the receiving savings plan's type; -1 for an income fund
  };
  const Case cases[] = {
      {"over 71: an income fund", RRSP_RRSP, &PcTransferPlan::Mary, 1307, "RRIF on Paul's death", -1},
      {"young enough: a savings plan", RRSP_RRSP, &PcTransferPlan::Kid, 1239, "RRSP on Paul's death", RRSP_RRSP},
      {"locked in: stays a locked-in plan", RRSP_LIRA, &PcTransferPlan::Mary, 1239, "LIRA on Paul's death",
       RRSP_LIRA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PcTransferPlan fx;
    ASSERT_TRUE(ItemAs<TRRSP>(fx.From));
    ItemAs<TRRSP>(fx.From)->RRSPType = TRRSPType(c.type);
    TParticipant* party = fx.*c.party;
    TFinItem* R = fx.Model->CreateItemToTransferTo(fx.From, party->ID);
    ASSERT_TRUE(R);
    ASSERT_NE(R, fx.From);
    EXPECT_EQ(R->Entry()->EntryID, c.entry);
    EXPECT_EQ(R->Name(), c.name);
    EXPECT_EQ(R->SpecProps().Values("ONDEATH"), "1");
    const auto* received = ItemAs<TRRSP>(R);
    EXPECT_EQ(received ? int(received->RRSPType) : -1, c.typed);

    // Asked again, the existing plan is returned as it is.
    EXPECT_EQ(fx.Model->CreateItemToTransferTo(fx.From, party->ID), R);
  }
}

TEST(TransferAtDeath, TransferListAndFrenchPattern) {
  PcTransferPlan fx;
  TEntry* other = fx.AddEntry(5098, PcRow("TRRIF"), 2);
  other->fName = other->fHint = "Fund";
  // 1307 is not in the list (239 and 11307 are other entries): its first entry is taken.
  fx.SetTransferList("5098,239,11307");
  TStringList french;
  french.Add("PlanNameOnDeath=<PrN> : <PlN> (<PlN>)");
  TFrenchTextsGuard texts(&french);
  TFrenchLanguageGuard lang(true);
  TFinItem* R = fx.Model->CreateItemToTransferTo(fx.From, fx.Mary->ID);
  ASSERT_TRUE(R);
  EXPECT_EQ(R->Entry()->EntryID, 5098);
  EXPECT_EQ(R->Name(), "Paul : Fund (<PlN>)");
}

}  // namespace
