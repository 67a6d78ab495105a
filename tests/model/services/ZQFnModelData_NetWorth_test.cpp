// Net worth of corporate and trust plans: links to those plans and the move of a corporation's
// refundable dividend tax between the old and the new rules.
#include <gtest/gtest.h>

#include <string>

#include "foundation/ZQFnParty_Corp.h"
#include "foundation/ZQFnEntries.h"
#include "items/core/ZQFnBalance.h"
#include "items/corporate/ZQFnCorpPools.h"
#include "tests/common/ChartFixture.h"
#include "platform/ZQDateTime.h"
#include "tests/common/PlanFixture.h"
#include "foundation/QvUtils.h"
#include "items/corporate/ZQFnCCShares.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "items/loans/ZQFnLoans.h"
#include "model/ZQFnModelData_Shares.h"
#include "platform/ZQException.h"
#include "tests/items/corporate/CorporateFixture.h"

namespace zqtest {
namespace {

using namespace zq;

// A corporation's refundable tax item with a carry-forward of 1,000 and a refund of 300, ready for
// RJChangeRDTOHRules. A dividend item exists only after Dividends is called, so a test can also
// run without one.
struct RDTOHFixture {
  PlanFixture fx{PROD_RJ};
  TRDTOH* r = nullptr;
  TFinItem* div = nullptr;

  RDTOHFixture() {
    TEntry* e = fx.AddEntry(847, 88, 2);
    // Six child entries hang under 847, and the constructor makes one item from each. They have to
    // exist before AfterLoaded, since Cfwd and Refund are reached through r only after it.
    for (int k = 1; k <= 6; ++k) fx.AddEntry(84700 + k, -k, 2, FP_ALL, e);
    fx.AddEntry(-1046, 0, 2);
    TFinItem* item = fx.NewItem(847);
    Own(item);
    item->SetdtStart(EncodeDate(2015, 1, 1));
    item->SetdtEnd(EncodeDate(2030, 12, 31));
    for (const auto& c : e->Children) fx.NewItem(c.get(), item);
    item->AfterLoaded();
    r = ItemAs<TRDTOH>(item);
    r->Cfwd->SetValue(1000);
    r->Refund->SetValue(300);
    // The old balances are also kept as text. The move back to the old rules reads them from here,
    // as the damaged value in the restoring test shows.
    r->SpecProps().SetValue("RDTOH", "1000");
    r->SpecProps().SetValue("DivRef", "300");
  }
  void Own(TFinItem* item) {
    item->ItemOwners = std::make_unique<TItemOwners>();
    item->ItemOwners->AddShare(fx.Corp, 100);
  }
  void Dividends(double v) {
    div = fx.NewItem(-1046);
    Own(div);
    div->SetValue(v);
  }
};

TEST(NetWorthRDTOH, NewRulesSplitTheBalances) {
  struct Case {
    bool split;
    double dividends;  // < 0: no dividend item
    // The eligible part is 38.33 % of the dividends, at most the whole carry-forward: 1,000 gives
    // 383.3 and leaves 616.7, while 5,000 would give 1,916.5 and is held to 1,000. The refund of
    // 300 is divided in the same proportion, 300 × 0.3833 = 114.99 eligible and 185.01 not.
    double ecfwd, cfwd, refund, erefund;
  } cases[] = {
      {true, 1000, 383.3, 616.7, 185.01, 114.99},
      {true, 5000, 1000, 0, 0, 300},     // the eligible part takes the whole carry-forward
      {true, -1, 1000, 0, 0, 300},       // no eligible dividends
      {false, 1000, 1000, 0, 0, 300},    // without the split everything is eligible
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.split) + " " + std::to_string(c.dividends));
    RDTOHFixture f;
    // The flag and the dividend item have to be in place before the rules change, because the
    // split is worked out in that call.
    if (c.split) f.fx.Corp->CorpFlags.Include(CORPF_CCPC);
    if (c.dividends >= 0) f.Dividends(c.dividends);
    f.fx.Model->RJChangeRDTOHRules();
    EXPECT_TRUE(f.fx.Corp->RDTOH2019);
    EXPECT_NEAR(f.r->ECfwd->Value(), c.ecfwd, 1e-9);
    EXPECT_NEAR(f.r->Cfwd->Value(), c.cfwd, 1e-9);
    EXPECT_NEAR(f.r->Refund->Value(), c.refund, 1e-9);
    EXPECT_NEAR(f.r->ERefund->Value(), c.erefund, 1e-9);
    // The pays follow the new balances.
    ASSERT_EQ(f.r->ECfwd->Pays()->Count(), 1);
    EXPECT_NEAR(f.r->ECfwd->Pays()->Get(0)->NomVal(), c.ecfwd, 1e-9);

    // A second run changes nothing: the balances are converted once.
    f.fx.Model->RJChangeRDTOHRules();
    // Taking 383.3 off once more would leave 233.4, so a repeated conversion would show here.
    EXPECT_NEAR(f.r->Cfwd->Value(), c.cfwd, 1e-9);
  }
}

TEST(NetWorthRDTOH, MovingBeforeTheNewRulesRestoresTheOldBalances) {
  RDTOHFixture f;
  f.fx.Corp->CorpFlags.Include(CORPF_CCPC);
  f.Dividends(1000);
  f.fx.Model->RJChangeRDTOHRules();
  ASSERT_TRUE(f.fx.Corp->RDTOH2019);

  // Holds the current date at 1 June 2017 until the test ends, which turns the next call into a
  // move back.
  TCurDateGuard back(EncodeDate(2017, 6, 1));
  // If this year were not before the start of the new rules, the call below would have nothing to
  // undo and the test would lose its point.
  ASSERT_LT(f.fx.Corp->GetCurrentYear(), f.fx.Corp->NewRulesStartYear());
  f.fx.Model->RJChangeRDTOHRules();
  EXPECT_FALSE(f.fx.Corp->RDTOH2019);
  EXPECT_EQ(f.r->Cfwd->Value(), 1000);
  EXPECT_EQ(f.r->Refund->Value(), 300);
  EXPECT_EQ(f.r->ECfwd->Value(), 0);
  EXPECT_EQ(f.r->ERefund->Value(), 0);

  // Damaged old values read as 0.
  f.r->SpecProps().SetValue("RDTOH", "x1");
  // The move back has cleared the flag. Setting it by hand makes the plan count as converted, so
  // the next call restores from the text again.
  f.fx.Corp->RDTOH2019 = true;
  f.fx.Model->RJChangeRDTOHRules();
  // Cfwd stood at 1,000 from the first restoration, so 0 shows that the unreadable text was used
  // and the previous value not kept.
  EXPECT_EQ(f.r->Cfwd->Value(), 0);
}

// A trust plan with the trust's primary account (948) and the chart's bank accounts.
struct TrustNW {
  PlanFixture fx{PROD_GQ};
  TFinItem* primary = nullptr;

  TrustNW() {
    AddAccountEntries(*fx.Chart);
    for (const char* id : {"A1_BA", "A1_BA_CH"}) {
      auto a = std::make_unique<TAcc>();
      a->ID = id;
      a->FName = std::string("Acc ") + id;
      fx.Chart->lAcc.Add(std::move(a));
    }
    primary = fx.NewItem(948);
    primary->ItemOwners = std::make_unique<TItemOwners>();
    primary->ItemOwners->AddShare(fx.Trust, 100);
    primary->SetdtStart(EncodeDate(2020, 1, 1));
    primary->SetdtEnd(EncodeDate(2040, 12, 31));
    for (const auto& c : fx.Entry(948)->Children) fx.NewItem(c.get(), primary);
    primary->AfterLoaded();
    EXPECT_NE(primary->Ownership, nullptr);
    // The order matters for the rows: the first account gives the group name and ID, the second
    // the start of the label.
    primary->Ownership->SetAccounts("A1_BA,A1_BA_CH");
    // The pay itself is 0; the amount in a row comes from the balance that Cash writes.
    fx.AddPay(primary->Ownership, 2024, 0, {{fx.Trust, 100}});
  }
  // Sets the trust's cash for 2024, the year Explore asks for. Call it before Explore.
  void Cash(double v) { fx.Model->Balance->FindOrAdd("-2268")->FindOrAdd(2024)->SetVal(fx.Trust->ID, v); }
  // Runs each item of the model through the asset exploration and returns the rows. The amounts
  // are added to s1 and s2, so the caller has to initialise both. Without an owner the trust is
  // used.
  TStringList Explore(double& s1, double& s2, TParticipant* owner = nullptr) {
    TStringList sl;
    for (int i = 0; i < fx.Model->Count(); ++i)
      fx.Model->ExploreNWAssetsGQ(fx.Model->Get(i), sl, owner ? owner : fx.Trust, fx.Paul, s1, s2, 2024, false);
    return sl;
  }
};

TEST(NetWorthTrust, PrimaryAccountRows) {
  struct Case {
    double cash;
    const char* row;
  } cases[] = {
      {0, "A|Acc A1_BA|A1_BA|Acc A1_BA_CH - "},      // listed even at 0
      {-1234.4, "A|Acc A1_BA|A1_BA|Acc A1_BA_CH - "},  // a negative balance is listed
      {2500.6, "A|Acc A1_BA|A1_BA|Acc A1_BA_CH - "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cash);
    TrustNW t;
    t.Cash(c.cash);
    // Starting at 10 rather than 0 shows that the exploration adds to the total instead of
    // replacing it.
    double s1 = 10, s2 = 0;
    TStringList sl = t.Explore(s1, s2);
    ASSERT_EQ(sl.Count(), 1);
    const std::string row = sl[0];
    // Finding the text at position 0 with rfind is a test for a prefix; the label goes on after it
    // with text not checked here.
    EXPECT_EQ(row.rfind(c.row, 0), 0u) << row;
    const double whole = RoundToDecimals(c.cash, 0);
    // The row ends in the whole amount followed by the four characters of |0|2. For 2500.6 the
    // amount is 2501, so the last eight characters are compared.
    EXPECT_EQ(row.substr(row.size() - 4 - FloatToStrDot(whole).size()), FloatToStrDot(whole) + "|0|2");
    // The total takes the rounded amount, as the row does: 2500.6 makes it 2511.
    EXPECT_EQ(s1, 10 + whole);
    EXPECT_EQ(s2, 0);  // a trust plan has no second principal's amount
    EXPECT_EQ(sl.Objects(0), ItemObject(t.primary));
  }
}

TEST(NetWorthTrust, ExcludedOrForeignItemsGiveNoRow) {
  TrustNW t;
  t.Cash(500);
  double s1 = 0, s2 = 0;
  // The trust owns the account, so asking for Mary's assets finds nothing although the cash is
  // there.
  EXPECT_EQ(t.Explore(s1, s2, t.fx.Mary).Count(), 0);

  TrustNW u;
  u.Cash(500);
  u.primary->SetisExclude(true);
  EXPECT_EQ(u.Explore(s1, s2).Count(), 0);
  // Both explorations ran on the same totals, so this covers the foreign owner and the excluded
  // item together.
  EXPECT_EQ(s1, 0);
}

TEST(NetWorthTrust, CurrentValueSubtractsThePromissoryNote) {
  TrustNW t;
  t.primary->Ownership->SetValue(4000);
  t.fx.Model->Balance->FindOrAdd("L1_PN")->FindOrAdd(2024)->SetVal(t.fx.Trust->ID, 1500);
  // 4,000 less the note of 1,500.
  EXPECT_EQ(t.fx.Model->GetCurrentValueGQ(t.fx.Trust, 2024), 2500);
  t.fx.Model->Balance->FindOrAdd("L1_PN")->FindOrAdd(2024)->SetVal(t.fx.Trust->ID, -300);
  // A negative note balance counts as no debt; subtracting it would raise the value to 4,300.
  EXPECT_EQ(t.fx.Model->GetCurrentValueGQ(t.fx.Trust, 2024), 4000);
  EXPECT_EQ(t.fx.Model->GetCurrentValueGQ(nullptr, 2024), 0);
}

TEST(NetWorthTrust, TheCurrentValueTakesTheDebtsOwedToday) {
  TrustNW t;
  t.primary->Ownership->SetValue(4000);
  AddLoanEntries(*t.fx.Chart);
  auto a = std::make_unique<TAcc>();
  a->ID = "L1_MG";
  a->FName = "Mortgages";
  t.fx.Chart->lAcc.Add(std::move(a));
  auto* loan = ItemAs<TMortgage>(t.fx.NewItem(loans::kMortgage));
  ASSERT_NE(loan, nullptr);
  loan->ItemOwners = std::make_unique<TItemOwners>();
  loan->ItemOwners->AddShare(t.fx.Trust, 100);
  loan->SetdtStart(EncodeDate(2020, 1, 1));
  loan->SetdtEnd(EncodeDate(2040, 12, 31));
  // The children come before AfterLoaded, and loan->Ownership is used only after it.
  for (const auto& c : t.fx.Entry(loans::kMortgage)->Children) t.fx.NewItem(c.get(), loan);
  loan->AfterLoaded();
  loan->SpecProps().SetValue("CURLIAB", "1");
  loan->Ownership->SetAccounts("L1_MG");
  t.fx.AddPay(loan->Ownership, 2024, 15000, {{t.fx.Trust, 100}});
  // Differs from the 15,000 in the pay of 2024 on purpose: the result of -8,000 shows that today's
  // debt is taken, where the pay would give -11,000.
  loan->CurLiab = 12000;  // owed today
  EXPECT_EQ(t.fx.Model->GetCurrentValueGQ(t.fx.Trust, 2024), 4000 - 12000);
}

TEST(NetWorthTrust, CardDebtIsANegativeRowFromItsStartYear) {
  TrustNW t;
  auto a = std::make_unique<TAcc>();
  a->ID = "L1_CC";
  a->FName = "Cards";
  t.fx.Chart->lAcc.Add(std::move(a));
  t.fx.AddEntry(86001, 21, 2);
  // Both cards get a pay of 800.4 in 2024, so the start date is the only difference between them.
  auto card = [&](TDateTime start) {
    TFinItem* c = t.fx.NewItem(86001);
    c->SetAccounts("L1_CC");
    c->SetdtStart(start);
    c->SetdtEnd(EncodeDate(2030, 12, 31));
    t.fx.AddPay(c, 2024, 800.4, {{t.fx.Trust, 100}});
    return c;
  };
  TFinItem* now = card(EncodeDate(2023, 3, 1));
  // It has a pay in 2024 like the other card, so only its start in 2025 can keep it out of the
  // rows.
  card(EncodeDate(2025, 3, 1));  // not started yet
  TStringList sl;
  double s1 = 0, s2 = 0;
  for (int i = 0; i < t.fx.Model->Count(); ++i)
    t.fx.Model->ExploreNWLiabGQ(t.fx.Model->Get(i), sl, t.fx.Trust, nullptr, s1, s2, 2024, false);
  ASSERT_EQ(sl.Count(), 1);
  EXPECT_EQ(sl[0].rfind("L|Cards|L1_CC|", 0), 0u) << sl[0];
  // The debt of 800.4 is rounded and its sign turned; the nine characters compared are the whole
  // tail of the row.
  EXPECT_EQ(sl[0].substr(sl[0].size() - 9), "|-800|0|0") << sl[0];
  EXPECT_EQ(sl.Objects(0), ItemObject(now));
  EXPECT_EQ(s1, -800);
  EXPECT_EQ(s2, 0);
}

TEST(NetWorthCorp, PromissoryNoteNeedsTheNoteItem) {
  PlanFixture fx{PROD_RJ};
  // The balance is there from the start and the note item is added only later, so the first call
  // shows that a balance alone gives no row.
  fx.Model->Balance->FindOrAdd("L1_PN")->FindOrAdd(2024)->SetVal(fx.Corp->ID, 700.4);
  TStringList sl, spst;
  double s1 = 1000;
  fx.Model->ExplorePromNoteAndEsateFreezeLiabRJ(sl, &spst, fx.Corp, s1, 2024, false);
  EXPECT_EQ(sl.Count(), 0);  // no note item owned by the corporation
  EXPECT_EQ(s1, 1000);

  fx.AddEntry(-6360, 0, 2);
  TFinItem* note = fx.NewItem(-6360);
  note->ItemOwners = std::make_unique<TItemOwners>();
  note->ItemOwners->AddShare(fx.Corp, 100);
  fx.Model->ExplorePromNoteAndEsateFreezeLiabRJ(sl, &spst, fx.Corp, s1, 2024, false);
  ASSERT_EQ(sl.Count(), 1);
  EXPECT_EQ(sl[0], "L|Promissory Note Outstanding|L1_PN|Promissory Note Outstanding|-700|0|0");
  ASSERT_EQ(spst.Count(), 1);
  EXPECT_EQ(spst[0], sl[0]);
  // The row shows the rounded -700, but the total loses the exact 700.4.
  EXPECT_NEAR(s1, 1000 - 700.4, 1e-9);

  // The exploration appends to the list, so the earlier row has to go before counting again.
  sl.Clear();
  // The second list is optional. The note balance was set for 2024 only, so 2023 finds none.
  fx.Model->ExplorePromNoteAndEsateFreezeLiabRJ(sl, nullptr, fx.Corp, s1, 2023, false);
  EXPECT_EQ(sl.Count(), 0);  // no note outstanding that year
}

// Replaces a product's CorePath for the life of the guard. ProdConsts outlives the test, so the
// destructor has to put the old value back.
struct CorePathGuard {
  TProduct p;
  std::string old;
  // The parameter p hides the member of the same name, and the old path is saved in the
  // initialiser list before the body overwrites it.
  CorePathGuard(TProduct p, const std::string& v) : p(p), old(ProdConsts[p].CorePath) { ProdConsts.Edit(p).CorePath = v; }
  ~CorePathGuard() { ProdConsts.Edit(p).CorePath = old; }
};

TEST(NetWorthLinks, NeedProductPlanAndLinkedItems) {
  PlanFixture fx;
  TModelData& md = *fx.Model;
  // Bit 1 sets the product paths, bit 2 the plan's link properties and bit 4 the linked items. The
  // eight masks cover each combination, and only 7, with all three set, counts as linked.
  for (int mask = 0; mask < 8; ++mask) {
    SCOPED_TRACE(mask);
    // Both guards live for one pass, so each mask starts from the original paths.
    CorePathGuard rj(PROD_RJ, (mask & 1) ? "/core/rj" : "");
    CorePathGuard gq(PROD_GQ, (mask & 1) ? "/core/gq" : "");
    md.SpecProps.SetValue("FROMRJ", (mask & 2) ? "1;x" : "");
    md.SpecProps.SetValue("FROMGQ", (mask & 2) ? "1;y" : "");
    md.ModelHasRJLinkedItems = (mask & 4) != 0;
    // Held at false while the RJ flag may be set, so that mask 7 shows the RJ items do not make
    // the plan linked to GQ.
    md.ModelHasGQLinkedItems = false;
    EXPECT_EQ(md.IsModelLinkedToRJ(), mask == 7);
    EXPECT_FALSE(md.IsModelLinkedToGQ());
    md.ModelHasGQLinkedItems = (mask & 4) != 0;
    EXPECT_EQ(md.IsModelLinkedToGQ(), mask == 7);
  }
}

// A corporate plan: the corporation's primary account (948) and the chart's accounts.
struct CorpNW {
  CorporateFixture fx{PROD_RJ};
  TFinItem* primary = nullptr;

  CorpNW() {
    AddAccountEntries(*fx.Chart);
    AddCorpInterestEntries(*fx.Chart);
    AddLoanEntries(*fx.Chart);
    for (const char* id : {"A1_BA", "A1_BA_CH", "A1_HM", "L1_CC", "L1_MG"}) {
      auto a = std::make_unique<TAcc>();
      a->ID = id;
      a->FName = std::string("Acc ") + id;
      fx.Chart->lAcc.Add(std::move(a));
    }
    primary = Owned(fx.NewItem(948), fx.Corp);
    primary->SetdtStart(EncodeDate(2020, 1, 1));
    primary->SetdtEnd(EncodeDate(2040, 12, 31));
    for (const auto& c : fx.Entry(948)->Children) fx.NewItem(c.get(), primary);
    primary->AfterLoaded();
    primary->Ownership->SetAccounts("A1_BA,A1_BA_CH");
    // The pay is 0 but carries the shares: 60 % for the corporation and 40 % for Paul, by which
    // the account's value is divided in the tests below.
    fx.AddPay(primary->Ownership, 2024, 0, {{fx.Corp, 60}, {fx.Paul, 40}});
  }
  TFinItem* Owned(TFinItem* item, TParticipant* owner) {
    item->ItemOwners = std::make_unique<TItemOwners>();
    item->ItemOwners->AddShare(owner, 100);
    return item;
  }
  void Cash(double v) { fx.Model->Balance->FindOrAdd("-2268")->FindOrAdd(2024)->SetVal(fx.Corp->ID, v); }
  // Adds the corporation's part to s1 and Paul's to s2, so both need a starting value. spst may be
  // null; now asks for today's values instead of those of 2024.
  TStringList Assets(double& s1, double& s2, TStringList* spst, bool now = false) {
    TStringList sl;
    for (int i = 0; i < fx.Model->Count(); ++i)
      fx.Model->ExploreNWAssetsRJ(fx.Model->Get(i), sl, spst, fx.Corp, fx.Paul, s1, s2, 2024, now);
    return sl;
  }
  TStringList Liabilities(double& s1, TStringList* spst, bool now = false) {
    TStringList sl;
    double s2 = 0;
    for (int i = 0; i < fx.Model->Count(); ++i)
      fx.Model->ExploreNWLiabRJ(fx.Model->Get(i), sl, spst, fx.Corp, nullptr, s1, s2, 2024, now);
    // No second principal is passed, so nothing may reach his total.
    EXPECT_EQ(s2, 0);
    return sl;
  }
};

TEST(NetWorthCorp, OnlyAssetsAboveZeroGiveRowsAndEachPrincipalHasItsShare) {
  struct Case {
    double cash;
    // Unlike the trust plan above, a corporate plan gives no row for an account at 0 or below.
    int rows;
  } cases[] = {{0, 0}, {-1234, 0}, {2500.4, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cash);
    CorpNW n;
    n.Cash(c.cash);
    double s1 = 0, s2 = 0;
    TStringList spst;
    TStringList sl = n.Assets(s1, s2, &spst);
    // A wrong count stops the test here, before the rows are read by index.
    ASSERT_EQ(sl.Count(), c.rows);
    ASSERT_EQ(spst.Count(), c.rows);
    if (!c.rows) {
      EXPECT_EQ(s1 + s2, 0);
      continue;
    }
    // 60 % of 2,500.4 is 1,500.24 and 40 % is 1,000.16, rounded to 1,500 and 1,000.
    EXPECT_EQ(sl[0], "A|Acc A1_BA|A1_BA|Acc A1_BA_CH - " + TModelData::ItemChartLbl(n.primary) + "|1500|1000|2");
    EXPECT_EQ(sl.Objects(0), ItemObject(n.primary));
    // The second list repeats the row without the two amounts, and its object is the Ownership
    // child, not the item itself.
    EXPECT_EQ(spst[0], "A|Acc A1_BA|A1_BA|Acc A1_BA_CH - " + TModelData::ItemChartLbl(n.primary) + "|2");
    EXPECT_EQ(spst.Objects(0), ItemObject(n.primary->Ownership));
    EXPECT_EQ(s1, 1500);
    EXPECT_EQ(s2, 1000);
  }
  // Another party's or an excluded item gives nothing.
  CorpNW n;
  n.Cash(500);
  n.primary->SetisExclude(true);
  double s1 = 0, s2 = 0;
  EXPECT_EQ(n.Assets(s1, s2, nullptr).Count(), 0);
}

TEST(NetWorthCorp, TodaysValuesLeaveLeasedAssetsOutAndTakeTheInventory) {
  CorpNW n;
  n.primary->SetValue(5000);
  TFinItem* inv = n.Owned(n.fx.NewItem(corpint::kInventory), n.fx.Corp);
  inv->SetAccounts("A1_HM");
  // Today's value of the inventory comes from this property, as its pay for 2024 is 0.
  inv->SpecProps().SetValue("CV", "700");
  n.fx.AddPay(inv, 2024, 0, {{n.fx.Corp, 100}});
  double s1 = 0, s2 = 0;
  TStringList sl = n.Assets(s1, s2, nullptr, true);
  ASSERT_EQ(sl.Count(), 2);
  // 5,000 divided 60 to 40; the tail is twelve characters long.
  EXPECT_EQ(sl[0].substr(sl[0].size() - 12), "|3000|2000|2") << sl[0];
  EXPECT_EQ(sl[1], "A|Acc A1_HM|A1_HM|" + TModelData::ItemChartLbl(inv) + "|700|0|0");
  n.primary->SpecProps().SetValue("BuyLease", "Lease");
  // The totals add up over calls, so they go back to 0 before the second exploration.
  s1 = s2 = 0;
  sl = n.Assets(s1, s2, nullptr, true);
  ASSERT_EQ(sl.Count(), 1);
  // Only the inventory's 700 is left once the account is marked as leased.
  EXPECT_EQ(s1, 700);
}

TEST(NetWorthCorp, StartedDebtsAreNegativeRowsMortgagesDeductible) {
  CorpNW n;
  auto debt = [&](std::int32_t entry, TDateTime start, double v, const char* acc) {
    TFinItem* d = n.Owned(n.fx.NewItem(entry), n.fx.Corp);
    d->SetdtStart(start);
    d->SetdtEnd(EncodeDate(2040, 12, 31));
    for (const auto& c : n.fx.Entry(entry)->Children) n.fx.NewItem(c.get(), d);
    d->AfterLoaded();
    // An item with an Ownership child keeps its account and pays there; one without it carries
    // them itself.
    TFinItem* vb = d->Ownership ? d->Ownership : d;
    vb->SetAccounts(acc);
    d->SpecProps().SetValue("CURLIAB", "1");
    n.fx.AddPay(vb, 2024, v, {{n.fx.Corp, 100}});
    return d;
  };
  TFinItem* loan = debt(loans::kMortgage, EncodeDate(2020, 1, 1), 30000.4, "L1_MG");
  TFinItem* card = debt(corpint::kCard, EncodeDate(2023, 3, 1), 800, "L1_CC");
  debt(corpint::kCard, EncodeDate(2025, 3, 1), 900, "L1_CC");  // not started yet
  double s1 = 0;
  TStringList spst;
  TStringList sl = n.Liabilities(s1, &spst);
  ASSERT_EQ(sl.Count(), 2);
  // The last field is 1 for the mortgage and 0 for the card below.
  EXPECT_EQ(sl[0], "L|Acc L1_MG|L1_MG|" + TModelData::ItemChartLbl(loan) + "|-30000|0|1");
  EXPECT_EQ(sl[1], "L|Acc L1_CC|L1_CC|" + TModelData::ItemChartLbl(card) + "|-800|0|0");
  ASSERT_EQ(spst.Count(), 2);
  EXPECT_EQ(spst[0], "L|Acc L1_MG|L1_MG|" + TModelData::ItemChartLbl(loan) + "|1");
  EXPECT_EQ(spst.Objects(0), ItemObject(loan->Ownership));
  // The sum of the two rounded rows, 30,000 and 800, without the 0.4.
  EXPECT_EQ(s1, -30800);
  // A debt is no asset: its balance adds nothing to the corporation's assets.
  loan->Ownership->PayByYear(2024)->ManualVal = 30000;
  double a1 = 0, a2 = 0;
  EXPECT_EQ(n.Assets(a1, a2, nullptr).Count(), 0);
  EXPECT_EQ(a1 + a2, 0);
  // Nor is a receivable (a mortgage's descendant kept under an asset account) a debt.
  TFinItem* lent = debt(loans::kInvMort, EncodeDate(2020, 1, 1), 5000, "A1_HM");
  s1 = 0;
  // Still the two earlier debts and the same total, so the 5,000 lent was not counted as owed.
  EXPECT_EQ(n.Liabilities(s1, nullptr).Count(), 2);
  EXPECT_EQ(s1, -30800);
  lent->Ownership->PayByYear(2024)->ManualVal = 5000;
  a1 = a2 = 0;
  EXPECT_EQ(n.Assets(a1, a2, nullptr).Count(), 1);
  EXPECT_EQ(a1, 5000);
}

// The corporation's common class (price 10, 1,000 issued) and preferred class (price 5, 200),
// and Paul's holding of 100 common shares.
struct CorpShares : CorpNW {
  TCorpShare* common = nullptr;
  TCorpShare* pref = nullptr;
  TCCShares* holding = nullptr;
  TCorpValue* method = nullptr;

  CorpShares() {
    common = fx.NewClass(";;1;1;1000;1;10;10;0;0;0;0;1");
    pref = fx.NewClass(";;2;2;200;0;5;5;0;0;0;0;0");
    // The valuation takes the corporation's classes from this list; with the common class missing
    // there, a share is worth 0.
    for (TCorpShare* c : {common, pref}) fx.Model->Balance->CorpShares.Add(c);
    holding = fx.NewHolding(common, 2020, 2040, {{fx.Paul, 100}});
    holding->Ownership->SetAccounts("A1_HM");
    TPCSharesOpRec b = CorporateFixture::Op(PCSOP_BUY, EncodeDate(2020, 3, 1), 100, 10);
    b.UID = 1;
    // The purchase is set first and then written into the item by EncodeOps, so a later change to
    // aBuy needs that call again.
    holding->aBuy = {b};
    holding->EncodeOps();
  }
  // The first call creates the valuation item and registers it under the corporation's ID; later
  // calls only change its type. Until then the corporation has no method, which the first test
  // below relies on.
  void Method(TCorpValueType t) {
    if (!method) {
      method = ItemAs<TCorpValue>(Owned(fx.NewItem(corpint::kCorpValue), fx.Corp));
      fx.Model->Balance->CorpValues.AddObject(std::to_string(fx.Corp->ID), method);
    }
    method->ValueType = t;
  }
  // With a holding it gives the worth of all its shares, with only a class that of a single share:
  // 1,000 and 10 for Paul's 100 common shares at their price.
  double Value(TCCShares* h, TCorpShare* c = nullptr) { return fx.Model->GetCurrentSharesValueRJ(h, 2024, c); }
};

TEST(NetWorthShares, WithoutAMethodOrForOtherClassesTheSharesCountAtThePrice) {
  CorpShares s;
  // Makes sure the purchase was read back, as the 1,000 below is 100 shares at 10.
  ASSERT_EQ(s.holding->NumInDate(CurDate), 100);
  EXPECT_EQ(s.Value(s.holding), 1000);
  EXPECT_EQ(s.Value(nullptr, s.common), 10);
  s.Method(CVAL_EQL);
  // The method applies to the common class, so a preferred share keeps its price of 5.
  EXPECT_EQ(s.Value(nullptr, s.pref), 5);
  s.Method(CVAL_VPS);
  EXPECT_EQ(s.Value(s.holding), 1000);
  EXPECT_EQ(s.Value(nullptr, nullptr), 0);
}

TEST(NetWorthShares, TheMethodValuesTheCommonShares) {
  CorpShares s;
  // N and P come from the classes themselves, so the formulas below hold whatever number of shares
  // they report for 2024.
  const double N = s.common->NumInYear(2024), P = s.pref->NumInYear(2024) * 5;
  ASSERT_GT(N, 0);
  s.fx.Model->Balance->FindOrAdd("TsCVAL_BV_A")->FindOrAdd(2024)->SetVal(s.fx.Corp->ID, 50000);
  s.fx.Model->Balance->FindOrAdd("TsCVAL_CE")->FindOrAdd(2024)->SetVal(s.fx.Corp->ID, 30000);
  s.Method(CVAL_BV);
  // Book value less the preferred shares, divided by the common ones. With 1,000 common and 200
  // preferred shares that is (50,000 - 1,000) / 1,000 = 49 a share, or 4,900 for the holding.
  EXPECT_NEAR(s.Value(s.holding), 100 * (50000 - P) / N, 1e-6);
  // s.method exists only once Method has been called, so this line cannot move above the first
  // call. At 50 % half the value per share is left, 24.5 with the same numbers.
  s.method->PTBPcnt = 50;
  s.Method(CVAL_PTB);
  EXPECT_NEAR(s.Value(nullptr, s.common), (50000 - P) / 2 / N, 1e-6);
  s.Method(CVAL_CE);
  // Here the preferred shares are not taken off: 30,000 over 1,000 shares would be 30 each.
  EXPECT_NEAR(s.Value(s.holding), 100 * 30000 / N, 1e-6);
  // Redeeming equity by the preferred shares takes their value of the year off.
  s.fx.Corp->RedEqByPrfSh = true;
  // The valuation has to come first, because the preferred value of 2024 is read only after it.
  const double v = s.Value(s.holding);
  ASSERT_TRUE(s.fx.Corp->PrfSharesValues.ValueExists(2024));
  const double pref = s.fx.Corp->PrfSharesValues.GetVal(2024);
  EXPECT_GT(pref, 0);
  EXPECT_NEAR(v, 100 * (30000 - pref) / N, 1e-6);
  s.fx.Corp->RedEqByPrfSh = false;
  for (TCorpValueType t : {CVAL_GABV, CVAL_YP}) {
    s.Method(t);
    EXPECT_EQ(s.Value(s.holding), 0) << int(t);
  }
}

TEST(NetWorthShares, NetAssetValueExploresTheCorporationOnceAndSurvivesACircle) {
  CorpShares s;
  const double N = s.common->NumInYear(2024);
  s.primary->SetValue(80000);
  // The corporation holds 10 of its own shares: valuing them meets the corporation again.
  TCCShares* own = s.fx.NewHolding(s.common, 2020, 2040, {{s.fx.Corp, 100}});
  own->Ownership->SetAccounts("A1_HM");
  TPCSharesOpRec b = CorporateFixture::Op(PCSOP_BUY, EncodeDate(2020, 3, 1), 10, 10);
  b.UID = 2;
  own->aBuy = {b};
  own->EncodeOps();
  // The method is set after the corporation's own holding exists, so the first valuation already
  // meets the circle.
  s.Method(CVAL_EQL);
  const double v = s.Value(s.holding);
  // 60 % of 80,000 is 48,000, and the 10 own shares add 10 each. Taking them at the price, not at
  // the value being worked out, is what ends the circle.
  EXPECT_EQ(s.fx.Corp->ANowVal, 48000 + 100);  // its share of the account and its own shares at the price
  EXPECT_EQ(s.fx.Corp->LNowVal, 0);
  EXPECT_NEAR(v, 100 * 48100 / N, 1e-6);
  // Later valuations use the cached totals.
  s.primary->SetValue(1);
  // The account has dropped to 1, yet the value stays, as ANowVal and LNowVal are not worked out
  // again.
  EXPECT_NEAR(s.Value(s.holding), v, 1e-9);
  // -1 marks the totals as not computed, so the next valuation explores the corporation afresh.
  s.fx.Corp->ANowVal = s.fx.Corp->LNowVal = -1;
  EXPECT_NEAR(s.Value(s.holding), 100 * (1 + 100) / N, 1e-6);  // 60 % of 1, rounded
}

TEST(NetWorthShares, WithoutCommonSharesEveryShareIsWorthNothing) {
  CorpShares s;
  // Only the preferred class is put back. There are then no common shares to divide the 30,000 by,
  // and the result has to be 0 instead of a division by zero.
  s.fx.Model->Balance->CorpShares.Clear();
  s.fx.Model->Balance->CorpShares.Add(s.pref);
  s.fx.Model->Balance->FindOrAdd("TsCVAL_CE")->FindOrAdd(2024)->SetVal(s.fx.Corp->ID, 30000);
  s.Method(CVAL_CE);
  EXPECT_EQ(s.Value(s.holding), 0);
}

// A second corporation with its own common class (price 4, 500 issued); the first holds 50 of
// its shares and it holds 20 of the first's.
struct TwoCorps : CorpShares {
  TCorporation* other = nullptr;
  TCorpShare* otherCommon = nullptr;
  TCorpValue* otherMethod = nullptr;

  TwoCorps() {
    auto c = std::make_unique<TCorporation>();
    c->ID = 303;
    c->UID = 5303;
    c->fStatus = 1;
    c->fFirstName = "Corp2";
    c->fBirthday = EncodeDate(2000, 6, 1);
    c->LifeExp = EncodeDate(2100, 6, 1);
    // Taken before the participant is moved into the model, which owns it from then on; other only
    // points to it.
    other = c.get();
    fx.Model->Participants.Add(std::unique_ptr<TParticipant>(std::move(c)));
    otherCommon = fx.NewClass(";;1;1;500;1;4;4;0;0;0;0;1");
    otherCommon->ItemOwners = std::make_unique<TItemOwners>();
    otherCommon->ItemOwners->AddShare(other, 4);
    fx.Model->Balance->CorpShares.Add(otherCommon);
    // Cross-holdings that make the circle: the first corporation owns shares of the second and the
    // second owns shares of the first. The purchase UIDs go on from the 1 used for Paul's holding.
    Held(otherCommon, other, fx.Corp, 50, 3);
    Held(common, fx.Corp, other, 20, 4);
    otherMethod = ItemAs<TCorpValue>(Owned(fx.NewItem(corpint::kCorpValue), other));
    fx.Model->Balance->CorpValues.AddObject(std::to_string(other->ID), otherMethod);
  }
  // A holding of Num shares of the class of Corp, held by Holder.
  void Held(TCorpShare* Class, TParticipant* Corp, TParticipant* Holder, double Num, std::uint32_t UID) {
    TCCShares* h = fx.NewHolding(Class, 2020, 2040, {{Holder, 100}});
    h->Ownership->SetAccounts("A1_HM");
    // Ties the holding to the corporation that issued the shares, not to the holder, and
    // EncodeSpecProps then writes it into the item's properties.
    h->CorpUid = Corp->UID;
    h->EncodeSpecProps();
    TPCSharesOpRec b = CorporateFixture::Op(PCSOP_BUY, EncodeDate(2020, 3, 1), Num, 10);
    b.UID = UID;
    h->aBuy = {b};
    h->EncodeOps();
  }
};

TEST(NetWorthShares, ACircleOfTwoCorporationsExploresEachOnce) {
  TwoCorps t;
  t.primary->SetValue(80000);  // 48,000 is the first corporation's
  t.Method(CVAL_EQL);
  t.otherMethod->ValueType = CVAL_EQL;
  const double v = t.Value(t.holding);
  // The second corporation's totals: the first's 20 shares met again during the first's
  // exploration count at the price, 10 each.
  EXPECT_EQ(t.other->ANowVal, 200);
  EXPECT_EQ(t.other->LNowVal, 0);
  // The first's: its account and 50 of the second's 500 shares at its net assets of 200.
  EXPECT_EQ(t.fx.Corp->ANowVal, 48000 + 20);
  EXPECT_NEAR(v, 100 * 48020 / t.common->NumInYear(2024), 1e-6);
}

// A corporation's cash account (entry 2232) whose value cannot be read while Fail is set.
class TUnreadableCash : public TFinItem {
public:
  using TFinItem::TFinItem;
  // Shared by all instances, so a test has to set it for a limited scope only.
  static inline bool Fail = false;
  // Reads like any other item unless Fail is set, which lets the same plan be valued once with an
  // error and once without.
  double GetNowValue(bool Refresh) override {
    if (Fail) throw Exception("cash unreadable");
    return TFinItem::GetNowValue(Refresh);
  }
};
const TItemClassInfo kUnreadableCash{"TUnreadableCash", std::int16_t(icl::TFinItem), &NewItem<TUnreadableCash>, true};

TEST(NetWorthShares, AFailedExplorationLeavesTheTotalsToBeComputed) {
  TwoCorps t;
  t.primary->SetValue(80000);
  t.Method(CVAL_EQL);
  t.otherMethod->ValueType = CVAL_CE;
  t.other->RedEqByPrfSh = true;
  // Uses the chart's entry if it has one and adds it only otherwise.
  TEntry* cashEntry = t.fx.Entry(2232) ? t.fx.Entry(2232) : t.fx.AddEntry(2232, 0, 2);
  // Added through its own class info, so the model holds the class that can throw; the raised
  // LastItemID gives it an unused ID.
  TFinItem* cash = t.fx.Model->Add(kUnreadableCash.Create(cashEntry, ++t.fx.Model->LastItemID, t.fx.Model.get()));
  cash->ItemOwners = std::make_unique<TItemOwners>();
  // The second corporation owns the cash, so the error comes up while its shares are being valued
  // as assets of the first.
  cash->ItemOwners->AddShare(t.other, 2);
  {
    // The inner block ends the guard, so the cash can be read again in the valuation further down.
    TCurrentGuard<bool> fail(TUnreadableCash::Fail, true);
    EXPECT_THROW(t.Value(t.holding), Exception);
  }
  // The totals have to return to -1. A partial sum left behind would be taken as the cached result
  // by later valuations.
  EXPECT_EQ(t.fx.Corp->ANowVal, -1);
  EXPECT_EQ(t.fx.Corp->LNowVal, -1);
  // Computed again once the shares read.
  t.Value(t.holding);
  EXPECT_EQ(t.fx.Corp->ANowVal, 48000);  // the second's shares are worth nothing by its earnings
}

}  // namespace
}  // namespace zqtest
