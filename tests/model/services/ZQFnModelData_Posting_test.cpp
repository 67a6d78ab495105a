// Posting items into the balance and taking them out again.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "foundation/QvUtils.h"
#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/RecalcFakes.h"

namespace {

using namespace zq;

// Every non-zero person value and item value of the balance, one line each.
std::string Dump(const TBalance& b) {
  // Values that are zero, or within 1e-9 of it, are left out. An account or year that a posting
  // created and a removal brought back to zero therefore gives no line, and dumps from before and
  // after can be compared as text.
  std::ostringstream o;
  for (int i = 0; i < b.Count(); ++i)
    for (const auto& d : *b.GetAccount(i)) {
      for (const TAccountVal* v : *d)
        if (std::abs(v->Val()) > 1e-9) o << b.Strings(i) << " " << d->Year << " " << v->PeopleID << "=" << v->Val() << "\n";
      for (const auto& f : d->FinItemVals)
        if (std::abs(f->Val()) > 1e-9)
          o << b.Strings(i) << " " << d->Year << " item " << f->FinItemID << "/" << f->PeopleID << "=" << f->Val() << "\n";
    }
  return o.str();
}

// A person's own value of the year (FindVal sums every person for -1).
double Own(const TBalance& b, const std::string& acc, std::int32_t year, std::int32_t person) {
  // A missing account or year also reads as 0, so a zero from here does not show that the account
  // exists.
  const TAccountDate* d = b.FindAccountDate(acc, year);
  return d ? d->FindVal(person) : 0;
}

// Entry 211 differs from 210 by FP_DIV, which has its current year posted by months. Tests that
// need whole years use 210.
struct PostPlan {
  explicit PostPlan(TProduct p = PROD_KX) : fx(p) {
    fx.AddEntry(210, 0, 2);
    fx.AddEntry(211, 0, 2, FP_DIV);
  }
  zqtest::PlanFixture fx;
  TModelData& md() { return *fx.Model; }
  TBalance& b() { return *fx.Model->Balance; }
  // An item of the entry with the accounts, owned as given, paying 100 a year from..to.
  TFinItem* Item(std::int32_t entry, const std::string& accounts, std::int32_t from, std::int32_t to,
                 std::initializer_list<std::pair<TParty*, double>> payers,
                 std::initializer_list<std::pair<TParty*, int>> owners) {
    TFinItem* fi = fx.NewItem(entry);
    fi->SetAccounts(accounts);
    fi->SetdtStart(EncodeDate(from, 1, 1));
    fi->SetdtEnd(EncodeDate(to, 12, 31));
    // A fresh list, so that just the owners passed in count. The joint person is taken from these
    // flags, while the pays below decide who bears the amounts.
    fi->ItemOwners = std::make_unique<TItemOwners>();
    for (const auto& [party, flag] : owners) fi->ItemOwners->AddShare(party, flag);
    // Each pay is 100, so a payer's share in percent is also the amount expected for him in a
    // plain account.
    for (int y = from; y <= to; ++y) fx.AddPay(fi, y, 100, payers);
    return fi;
  }
  // Reads the first stored year of the account, or 0 when the account is missing or has no years.
  std::int32_t FirstYear(const std::string& acc) {
    const TAccount* a = b().Find(acc);
    return a && a->Count() ? a->AccountDate(0)->Year : 0;
  }
};

TEST(AddToBalance, FirstPostedYearByProduct) {
  {
    PostPlan t;
    TFinItem* fi = t.Item(210, "I1", 2022, 2026, {{t.fx.Paul, 100}}, {{t.fx.Paul, kOwnerFlagOwner}});
    // A last year of -1 sets no limit. The final argument asks for the whole current year instead
    // of the part by months.
    t.md().AddToBalance(fi, -1, false);
    EXPECT_EQ(t.FirstYear("I1"), 2024);
    EXPECT_EQ(t.FirstYear("210"), 2024);
    EXPECT_EQ(t.b().FindVal("I1", 2026, t.fx.Paul->ID, 0), 100);
  }
  {
    PostPlan t(PROD_RJ);
    TFinItem* fi = t.Item(210, "I1,TI1_NE", 1997, 2026, {{t.fx.Paul, 100}}, {{t.fx.Paul, kOwnerFlagOwner}});
    t.md().AddToBalance(fi, -1, false);
    // The corporate plan goes back to 1999 for the entry's own account and for TI1_NE, though the
    // pays start in 1997.
    EXPECT_EQ(t.FirstYear("210"), 1999);
    EXPECT_EQ(t.FirstYear("TI1_NE"), 1999);
    EXPECT_EQ(t.FirstYear("I1"), 2024);  // balance accounts wait for the current financial year
  }
}

TEST(AddToBalance, JointPersonFromTheFirstFlaggedOwner) {
  struct Case {
    const char* what;
    // The order matters: the first owner with a joint or owner flag decides, and later-owner flags
    // are skipped. A joint flag gives person -1, an owner flag gives that party's ID, and no such
    // flag gives 0.
    std::vector<std::pair<int, int>> owners;  // (participant position, flag)
    std::int32_t person;
  } cases[] = {
      {"joint flag", {{0, kOwnerFlagJoint}}, -1},
      {"joint flag before a later owner flag", {{0, kOwnerFlagLater}, {1, kOwnerFlagJoint}, {2, kOwnerFlagOwner}}, -1},
      {"owner flag first", {{1, kOwnerFlagOwner}, {0, kOwnerFlagJoint}}, 3},
      {"no flagged owner", {{0, kOwnerFlagLater}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PostPlan t;
    TParticipant* who[] = {t.fx.Paul, t.fx.Mary, t.fx.Kid};
    // The "^" sends the amount to the joint person instead of the payer, so the result depends on
    // the owners added below and not on Paul's share.
    TFinItem* fi = t.Item(210, "^I1", 2024, 2025, {{t.fx.Paul, 100}}, {});
    for (const auto& [pos, flag] : c.owners) fi->ItemOwners->AddShare(who[pos], flag);
    t.md().AddToBalance(fi, -1, false);
    EXPECT_EQ(Own(t.b(), "I1", 2024, c.person), 100);
    EXPECT_EQ(Own(t.b(), "210", 2024, c.person), 100);
    // Paul pays everything, yet no case resolves to him, so his own value must stay 0.
    EXPECT_EQ(Own(t.b(), "I1", 2024, t.fx.Paul->ID), c.person == 2 ? 100 : 0);
  }
}

TEST(AddToBalance, ModesLifeExpectancyAndLastYear) {
  PostPlan t;
  // Individual: Paul (dies 2060) posts nothing after his death; Mary's share goes on.
  TFinItem* ind = t.Item(210, "E1", 2059, 2062, {{t.fx.Paul, 50}, {t.fx.Mary, 50}}, {{t.fx.Paul, kOwnerFlagJoint}});
  t.md().AddToBalance(ind, -1, false);
  // The year of death still posts in full; the cut comes with the year after.
  EXPECT_EQ(t.b().FindVal("E1", 2060, t.fx.Paul->ID, 0), 50);
  EXPECT_EQ(t.b().FindVal("E1", 2061, t.fx.Paul->ID, 0), 0);
  EXPECT_EQ(t.b().FindVal("E1", 2061, t.fx.Mary->ID, 0), 50);
  // Paul's half after his death is dropped, not moved to the joint person. Own is needed here
  // because FindVal with -1 would add in Mary's 50.
  EXPECT_EQ(Own(t.b(), "E1", 2061, -1), 0);
  // Both: the joint person gets every share; the expressions go to the payer while alive, else
  // to the joint person.
  TFinItem* both = t.Item(211, "I2,^211", 2060, 2061, {{t.fx.Paul, 100}}, {{t.fx.Paul, kOwnerFlagJoint}});
  t.md().AddToBalance(both, -1, false);
  // The "^211" part posts to the joint person, so the entry's account holds the item's 100 under
  // -1 even in 2061, after Paul's death.
  EXPECT_EQ(t.b().FindAccountDate("211", 2061)->GetPeopleFinItemVal(-1, both->ItemID()), 100);
  EXPECT_EQ(t.b().FindVal("I2", 2060, t.fx.Paul->ID, 0), 100);
  EXPECT_EQ(Own(t.b(), "I2", 2061, -1), 100);
  // A LastYear before the last pay ends the posting there.
  TFinItem* cut = t.Item(210, "I3", 2024, 2030, {{t.fx.Paul, 100}}, {{t.fx.Paul, kOwnerFlagOwner}});
  t.md().AddToBalance(cut, 2026, false);
  // Pays run to 2030, but 2024, 2025 and 2026 are the years posted.
  EXPECT_EQ(t.b().Find("I3")->Count(), 3);
}

TEST(AddToBalance, AnAccountOfTheItemsOwnIsMadeOnce) {
  PostPlan t;
  t.fx.Chart->lAcc.Add(std::make_unique<TAcc>());
  t.fx.Chart->lAcc.Get(t.fx.Chart->lAcc.Count() - 1)->ID = "E1_X_T";
  TFinItem* fi = t.Item(210, "E1_Xn_T", 2024, 2025, {{t.fx.Paul, 100}}, {{t.fx.Paul, kOwnerFlagOwner}});
  // The item's ID goes in after the "n" of the text: item 7 would post to "E1_Xn7_T".
  const std::string own = "E1_Xn" + std::to_string(fi->ItemID()) + "_T";
  const int accounts = t.fx.Chart->lAcc.Count();
  t.md().AddToBalance(fi, -1, false);
  t.md().AddToBalance(fi, -1, false);
  // The second posting must find the account made by the first; only the amounts add up, to 200
  // below.
  EXPECT_EQ(t.fx.Chart->lAcc.Count(), accounts + 1);
  EXPECT_NE(t.fx.Chart->lAcc.Find(own), nullptr);
  EXPECT_EQ(t.b().Find("210")->Accounts, "E1_Xn_T," + own);
  EXPECT_EQ(t.b().FindVal(own, 2025, t.fx.Paul->ID, 0), 200);
  // The item's own account is a temporary one, so this clearing takes it out and leaves the
  // chart's other accounts, the one added above included.
  t.fx.Chart->lAcc.ClearTmpAccounts();
  EXPECT_EQ(t.fx.Chart->lAcc.Count(), accounts);
}

TEST(AddToBalance, AnItemPostedTwiceIsListedOnceAndSummedTwice) {
  PostPlan t;
  // The entry's class decides whether an item also goes into the Portfolios list, so the row is
  // looked up by class name instead of written as a number.
  const int row = ItemClassIndex(ItemClassByName("TPortfolio"));
  t.fx.AddEntry(212, row, 2);
  TFinItem* fi = t.Item(212, "A1", 2024, 2024, {{t.fx.Paul, 100}}, {{t.fx.Paul, kOwnerFlagOwner}});
  t.md().AddToBalance(fi, -1, false);
  t.md().AddToBalance(fi, -1, false);
  EXPECT_EQ(t.b().Portfolios.Count(), 1);
  EXPECT_EQ(t.b().Portfolios.Find(t.fx.Paul->ID), fi);
  EXPECT_EQ(t.b().FindVal("A1", 2024, t.fx.Paul->ID, 0), 200);
  EXPECT_EQ(t.b().FindAccountDate("212", 2024)->GetPeopleFinItemVal(t.fx.Paul->ID, fi->ItemID()), 200);
  // An excluded item posts nothing.
  TFinItem* ex = t.Item(210, "A2", 2024, 2024, {{t.fx.Paul, 100}}, {{t.fx.Paul, kOwnerFlagOwner}});
  ex->SetisExclude(true);
  t.md().AddToBalance(ex, -1, false);
  // Not even an empty account is made for an excluded item.
  EXPECT_EQ(t.b().Find("A2"), nullptr);
}

// Removal has to repeat the choices of the posting: the years covered, the joint person, the
// modifiers and the part of the current year. Each case takes a different way through these, and a
// change to one side alone shows up as a difference between the dumps.
TEST(DelFromBalance, TakesOutWhatTheSamePostingPut) {
  struct Case {
    const char* what;
    TProduct product;
    std::int32_t entry;
    const char* accounts;
    bool allCurrentYear;
    std::int32_t lastYear;
  } cases[] = {
      {"individual", PROD_KX, 210, "I1,TI1_GE", false, -1},
      {"corporate from 1999", PROD_RJ, 210, "I1,TI1_NE", false, -1},
      {"both", PROD_KX, 210, "I1,^210", false, -1},
      {"joint only", PROD_KX, 210, "^I1,E2", false, -1},
      {"modifiers", PROD_KX, 210, "*E1:0.5,~I1,+E3:7", false, 2030},
      {"by months, whole current year", PROD_KX, 211, "I1,TI1_GE", true, -1},
      {"by months, full-year account", PROD_KX, 211, "@E1,TI1_GE", false, -1},
      {"property value", PROD_KX, 210, "#I1:2", false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PostPlan t(c.product);
    // A date in mid-year, so that posting by months gives a true part of 2024 and the whole-year
    // cases differ from it.
    TCurDateGuard date(std::int32_t(EncodeDate(2024, 6, 15)));
    // Another item already has values in some of the same accounts. Removal must subtract its own
    // amounts; clearing the account would lose these.
    TFinItem* other = t.Item(210, "I1,E1,TI1_GE", 2024, 2028, {{t.fx.Paul, 100}}, {{t.fx.Paul, kOwnerFlagOwner}});
    t.md().AddToBalance(other, -1, false);
    const std::string before = Dump(t.b());
    // The pays reach from before 1999 to after Paul's death in 2060, so the cut at either end has
    // to match in both directions.
    TFinItem* fi = t.Item(c.entry, c.accounts, 1998, 2062, {{t.fx.Paul, 60}, {t.fx.Mary, 40}},
                          {{t.fx.Paul, kOwnerFlagJoint}, {t.fx.Mary, kOwnerFlagJoint}});
    fi->SetdtStart(EncodeDate(2024, 3, 1));
    for (TPay* p : *fi->Pays()) p->SetProps("5,7");
    TFinItem* child = t.Item(210, "E2", 2025, 2026, {{t.fx.Mary, 100}}, {});
    // Extract takes the child out of the model's list before the parent adopts it, so it has one
    // owner and is reached through its parent.
    fi->AdoptChild(t.md().Extract(child));
    t.md().AddToBalance(fi, c.lastYear, c.allCurrentYear);
    // Without this a posting that did nothing would pass the comparison below.
    ASSERT_NE(Dump(t.b()), before);
    // The last year and the current-year flag must be those of the posting; other values would
    // take out other years or amounts.
    t.md().DelFromBalance(fi, c.lastYear, c.allCurrentYear);
    EXPECT_EQ(Dump(t.b()), before);
  }
}

TEST(AddToBalance, TrustTaxableYearsSplitIntoThisAndTheNextYear) {
  PostPlan t(PROD_GQ);
  TSwitchGuard taxableYears(CalcByTaxableYears, true);
  TFinItem* fi = t.Item(210, "E1", 2023, 2025, {{t.fx.Trust, 100}}, {{t.fx.Trust, kOwnerFlagOwner}});
  t.md().AddToBalance(fi, -1, false);
  // The year before the current one posts nothing; the current year keeps its part and passes
  // the same to the next year; a later year passes it on whole.
  EXPECT_EQ(t.b().FindVal("E1", 2023, t.fx.Trust->ID, 0), 0);
  EXPECT_EQ(t.b().FindVal("E1", 2024, t.fx.Trust->ID, 0), 100);
  // This 100 comes from the pay of 2024, and that of 2026 from the pay of 2025. The balance so
  // runs one year past the last pay.
  EXPECT_EQ(t.b().FindVal("E1", 2025, t.fx.Trust->ID, 0), 100);
  EXPECT_EQ(t.b().FindVal("E1", 2026, t.fx.Trust->ID, 0), 100);
}

TEST(AddToBalance, TrustExpensesUnderAnAssetReachTheSettlors) {
  PostPlan t(PROD_GQ);
  TRecalcCallsGuard quiet{zqtest::QuietRecalcCalls()};
  TTrust* trust = t.fx.Trust;
  trust->SetTrClass(TRCLS_INTERVIVOSIRREVOCABLE);
  trust->SetTrType(TRTYPE_JOINTSPOUSAL);
  TSharesList settlors;
  settlors.AddShare(t.fx.Paul, 60);
  settlors.AddShare(t.fx.Mary, 40);
  t.fx.AddEntry(213, ItemClassIndex(ItemClassByName("TAsset")), 2);
  TFinItem* asset = t.Item(213, "", 2024, 2062, {}, {{trust, kOwnerFlagOwner}});
  // Stops the test here if the entry's class did not give a TAsset, as the next line uses the
  // result of the cast directly.
  ASSERT_NE(ItemAs<TAsset>(asset), nullptr);
  ItemAs<TAsset>(asset)->slTransferredFromList->Assign(&settlors);
  // The expense has no owners of its own and is paid by the trust. It counts for the settlors
  // through the asset it is put under.
  TFinItem* cost = t.Item(210, "E1", 2059, 2062, {{trust, 100}}, {});
  asset->AdoptChild(t.md().Extract(cost));
  t.md().AddToBalance(asset, -1, false);
  const std::string acc = "SETTLOREXPENSES_" + std::to_string(trust->ID);
  // The trust keeps the full 100 in the expense account. The settlors' account repeats it by their
  // shares, 60 and 40.
  EXPECT_EQ(t.b().FindVal("E1", 2060, trust->ID, 0), 100);
  EXPECT_EQ(t.b().FindVal(acc, 2060, t.fx.Paul->ID, 0), 60);
  EXPECT_EQ(t.b().FindVal(acc, 2060, t.fx.Mary->ID, 0), 40);
  EXPECT_EQ(t.b().FindVal(acc, 2061, t.fx.Paul->ID, 0), 0);  // Paul dies in 2060
  // Mary stays at 40 after Paul's death; his 60 is not passed on to her.
  EXPECT_EQ(t.b().FindVal(acc, 2061, t.fx.Mary->ID, 0), 40);
  // The item has an expense but no income, so the matching income account is not created.
  EXPECT_EQ(t.b().Find("SETTLORINCOME_" + std::to_string(trust->ID)), nullptr);
}

}  // namespace
