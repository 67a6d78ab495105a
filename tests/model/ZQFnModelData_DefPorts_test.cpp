// Default portfolios of the principals, trusts, the plan-wide questions and the retirement
// expenses in today's money.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/more/ZQFnTrustItems.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;
using zqtest::PlanFixture;

// Turns a class ID into the index that AddEntry takes as its second argument, which ties a chart
// entry to the class its items are made from.
int DpRow(icl::TItemClassId id) { return ItemClassIndex(ItemClassOf(id)); }

// An item whose automatic-withdrawal answer and edits the test controls and sees.
class DpItem : public TFinItem {
public:
  using TFinItem::TFinItem;
  // Shared by all DpItem objects, and so by all tests in the process. A test points it at a local
  // set and has to put it back to null before that set dies, or a later call would read freed
  // memory. Null means that no item withdraws automatically.
  static inline std::set<const TFinItem*>* AutoWD = nullptr;
  // Each record pairs the edited item with the province-change flag as it stood during the edit,
  // so a test can tell a flag that was set at the time from one set too late or cleared too early.
  static inline std::vector<std::pair<TFinItem*, bool>>* Edits = nullptr;
  // The item whose edit is to fail; null lets every edit succeed.
  static inline const TFinItem* ThrowOn = nullptr;
  bool IsAutoWDItem(bool) override { return AutoWD && AutoWD->count(this); }
  // The edit is recorded before the throw, so a refused edit still shows up in the list.
  bool FinishEdit() override {
    if (Edits) Edits->push_back({this, md->DoingChangeProvince.Act});
    if (ThrowOn == this) throw std::runtime_error("edit refused");
    return true;
  }
};
// Make calls Create on this descriptor directly, so its items are DpItem objects whatever class
// the chart entry names. An item of entry 6100, for instance, is found by its entry ID but is not
// an object of the TTFSA class.
const TItemClassInfo kDpItemClass{"TDpTestItem", icl::TFinItem, &NewItem<DpItem>, true};

// Gives each test a fresh plan whose chart also has the account entries and three more: 6100 and
// 6101 for the registered plans whose contributions are subtracted, and 5000 for assets. Tests
// fill the model through Make when they need to control an item's answers, and through Account
// when the code under test needs a real portfolio object.
class DefPorts : public ::testing::Test {
protected:
  DefPorts() {
    zqtest::AddAccountEntries(*fx.Chart);
    fx.AddEntry(6100, DpRow(icl::TTFSA), 2);
    fx.AddEntry(6101, DpRow(icl::TRRSP), 2);
    fx.AddEntry(5000, DpRow(icl::TAsset), 2);
  }
  // Adds a top-level DpItem to the model, which takes ownership, so the returned pointer is valid
  // until the item is deleted or the model cleared. The number beside each party is its ownership
  // flag, not a percentage: these tests pass 2 for a sole owner and 4 for each joint one.
  TFinItem* Make(std::int32_t entryID, std::initializer_list<std::pair<TParty*, double>> owners) {
    auto made = kDpItemClass.Create(fx.Entry(entryID), ++md.LastItemID, &md);
    TFinItem* item = md.Add(std::move(made));
    item->ItemOwners = std::make_unique<TItemOwners>();
    for (const auto& [p, f] : owners) item->ItemOwners->AddShare(p, f);
    return item;
  }
  // A real account of the entry, made through the registry.
  TPortfolio* Account(std::int32_t entryID, TParticipant* owner, bool banking = false) {
    // NewItem takes the class from the entry's row, so the entry has to belong to a portfolio
    // class for this cast to give an object.
    TPortfolio* a = ItemAs<TPortfolio>(fx.NewItem(entryID));
    a->ItemOwners = std::make_unique<TItemOwners>();
    a->ItemOwners->AddShare(owner, 2);
    a->IsBankingAccount = banking;
    return a;
  }
  // Sets the mark by which FindDefaultPortfolio prefers one portfolio to another, and returns the
  // same item so that calls can be nested.
  TFinItem* Paired(TFinItem* port) {
    port->SpecProps().SetValue("AUTOCREATEDBYPRACC", "1");
    return port;
  }

  PlanFixture fx;
  // Bound to the model inside fx, so it has to stay declared after fx: members are initialised in
  // the order of their declaration.
  TModelData& md = *fx.Model;
};

// The portfolio receives what the owner's registered plans leave of 100 percent, and no less than
// 0: 30 and 50 leave 20, 70 and 50 add up to 120 and leave 0, and two zeros leave the full 100.
TEST_F(DefPorts, ExistingPortfolioBecomesWithdrawalSourceWithLeftoverContributions) {
  struct Case {
    double tfsa, rrsp, expected;
  } cases[] = {{30, 50, 20}, {70, 50, 0}, {0, 0, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tfsa + c.rrsp);
    // The rounds share one fixture. Clearing removes the items, but Paul's tax value would keep
    // the 1 of the round before and let the later check pass by itself, so it is set back as well.
    md.Clear();
    fx.Paul->SetTaxVal(TAX_ASSETWDAUTO, 0);
    TFinItem* port = Make(2232, {{fx.Paul, 2}});
    Make(6100, {{fx.Paul, 2}})->SetContribPercent(fx.Paul->ID, c.tfsa);
    Make(6101, {{fx.Paul, 2}})->SetContribPercent(fx.Paul->ID, c.rrsp);
    // If this 90 were counted, the first case would leave 0 instead of 20: the plan's owner
    // decides, not the party whose percentage it holds.
    Make(6101, {{fx.Mary, 2}})->SetContribPercent(fx.Paul->ID, 90);  // another owner's plan

    // Without SetTacticsIfNotNew an existing portfolio stays as it is.
    EXPECT_EQ(md.CreateNonRegPortForPrimaryAccount(fx.Paul, false), nullptr);
    EXPECT_FALSE(port->ItemASSETAUTOWD);
    // The setting's name ends in the party's ID, and Paul's is 2.
    EXPECT_EQ(port->SpecProps().Values("ContribChecked2"), "");

    // The result is null although the portfolio is changed: the method returns a portfolio it has
    // made, not one it found and set up.
    EXPECT_EQ(md.CreateNonRegPortForPrimaryAccount(fx.Paul, true), nullptr);
    EXPECT_TRUE(port->ItemASSETAUTOWD);
    EXPECT_TRUE(port->ItemRETAUTOWD);
    EXPECT_EQ(port->SpecProps().Values("RRSPAUTOWDORD"), "0");
    EXPECT_EQ(port->SpecProps().Values("AUTOWDORD"), "0");
    // The mark stays off because this portfolio was there before the call; one that the method
    // makes itself carries "1".
    EXPECT_EQ(port->SpecProps().Values("AUTOCREATEDBYPRACC"), "");
    EXPECT_DOUBLE_EQ(port->ContribPercent(fx.Paul->ID), c.expected);
    EXPECT_TRUE(port->ContribChecked(fx.Paul->ID));
    EXPECT_EQ(fx.Paul->GetTaxVal(TAX_ASSETWDAUTO), 1);
    // The portfolio and the three registered plans: nothing was added.
    EXPECT_EQ(md.Count(), 4);
  }
}

TEST_F(DefPorts, JointPortfolioTakesBothPrincipalsAndChildrenGetNone) {
  fx.RemoveBodies();
  TFinItem* joint = Make(2232, {{fx.Paul, 4}, {fx.Mary, 4}});
  Make(2232, {{fx.Kid, 2}});
  // Null in place of a party stands for the principals together, which is how the joint portfolio
  // is reached.
  EXPECT_EQ(md.CreateNonRegPortForPrimaryAccount(nullptr, true), nullptr);
  EXPECT_TRUE(joint->ContribChecked(fx.Paul->ID));
  EXPECT_TRUE(joint->ContribChecked(fx.Mary->ID));
  // There are no registered plans in this model, so nothing is subtracted from the 100.
  EXPECT_DOUBLE_EQ(joint->ContribPercent(fx.Mary->ID), 100);

  // A household child is neither a principal nor a parent: nothing happens.
  EXPECT_EQ(md.CreateNonRegPortForPrimaryAccount(fx.Kid, true), nullptr);
  // Index 1 is the child's portfolio, the second item made.
  EXPECT_FALSE(md.Get(1)->ItemASSETAUTOWD);
  EXPECT_EQ(md.Count(), 2);
}

// Releasing undoes the withdrawal and contribution settings but keeps the portfolios themselves,
// since they may hold the user's money.
TEST_F(DefPorts, ReleasingResetsEveryPortfolioOfTheOwnerAndDeletesNone) {
  TFinItem* a = Make(2232, {{fx.Paul, 2}});
  TFinItem* b = Make(2232, {{fx.Paul, 2}});
  TFinItem* other = Make(2232, {{fx.Mary, 2}});
  // An excluded portfolio has to be released too, or its old settings would return with it when it
  // is included again.
  b->SetisExclude(true);
  for (TFinItem* p : {a, b, other}) {
    p->ItemASSETAUTOWD = p->ItemRETAUTOWD = true;
    // Mary's portfolio gets settings under Paul's ID as well, so ownership alone decides which
    // portfolios are reset.
    p->SetContribPercent(2, 40);
    p->SetContribChecked(2, true);
  }
  md.DeleteNonRegPortForPrimaryAccount(fx.Paul);
  for (TFinItem* p : {a, b}) {
    EXPECT_FALSE(p->ItemASSETAUTOWD);
    EXPECT_FALSE(p->ItemRETAUTOWD);
    // The settings are removed rather than written as "0", so they read back as empty.
    EXPECT_EQ(p->SpecProps().Values("ContribPercent2"), "");
    EXPECT_EQ(p->SpecProps().Values("ContribChecked2"), "");
  }
  EXPECT_TRUE(other->ItemASSETAUTOWD);
  EXPECT_EQ(md.Count(), 3);
}

TEST_F(DefPorts, DefaultPortfolioOfAPrincipal) {
  struct Case {
    const char* name;
    bool banking;
    int ports;         // portfolios P1, P2 of the principal
    bool mark1, mark2;  // "AUTOCREATEDBYPRACC"
    int expected;      // 0 the account, 1 P1, 2 P2
  } cases[] = {
      {"not a banking account", false, 2, true, false, 0},
      {"P1 marked", true, 2, true, false, 1},
      {"both marked", true, 2, true, true, 2},
      {"none marked", true, 2, false, false, 1},
      {"no portfolio", true, 0, false, false, 0},
  };
  // A primary account that is not a banking account is its own default, even beside a marked
  // portfolio. For a banking account the last marked portfolio wins (P2 when both are marked),
  // then the first unmarked one (P1), and the account itself when there is no portfolio.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    md.Clear();
    Account(2232, fx.Mary);  // someone else's portfolio never counts
    TFinItem* account = Account(948, fx.Paul, c.banking);
    std::vector<TFinItem*> ports;
    for (int i = 0; i < c.ports; ++i) ports.push_back(Account(2232, fx.Paul));
    if (c.mark1) Paired(ports[0]);
    if (c.mark2) Paired(ports[1]);
    TFinItem* expected = c.expected == 0 ? account : ports[std::size_t(c.expected - 1)];
    EXPECT_EQ(md.FindDefaultPortfolio(fx.Paul->ID), expected);
  }
  // A principal without a primary account has no default portfolio (and nothing fails).
  EXPECT_EQ(md.FindDefaultPortfolio(fx.Mary->ID), nullptr);
  // Mary still owns the 2232 portfolio of the last round, so owning a portfolio is not enough: the
  // search needs her primary account first.
  EXPECT_EQ(md.FindDefaultPortfolioForQuickPlan(fx.Mary->ID), nullptr);
}

// In a quick plan the mark counts only for a portfolio that withdraws automatically. With none
// withdrawing the account is the default, although P1 is marked; with P2 and P3 withdrawing, the
// later P3 is taken; once P1 withdraws too, its mark puts it ahead of both.
TEST_F(DefPorts, QuickPlanDefaultTakesAPortfolioThatWithdraws) {
  std::set<const TFinItem*> autoWD;
  DpItem::AutoWD = &autoWD;
  TFinItem* account = Account(948, fx.Paul, true);
  TFinItem* p1 = Paired(Make(2232, {{fx.Paul, 2}}));
  TFinItem* p2 = Make(2232, {{fx.Paul, 2}});
  TFinItem* p3 = Make(2232, {{fx.Paul, 2}});
  EXPECT_EQ(md.FindDefaultPortfolioForQuickPlan(fx.Paul->ID), account);
  // Assigning changes the set in place, so the static pointer to it stays valid.
  autoWD = {p2, p3};
  EXPECT_EQ(md.FindDefaultPortfolioForQuickPlan(fx.Paul->ID), p3);
  autoWD.insert(p1);
  EXPECT_EQ(md.FindDefaultPortfolioForQuickPlan(fx.Paul->ID), p1);
  // The set is local to this test, so the pointer is dropped before the set is destroyed.
  DpItem::AutoWD = nullptr;
}

TEST_F(DefPorts, PortfolioForExcessCashAndPrimaryAccountID) {
  // Made first and lacking just the contribution check, so a search that ignored the check would
  // return this one.
  TFinItem* off = Make(2232, {{fx.Paul, 2}});
  TFinItem* on = Make(2232, {{fx.Paul, 2}});
  off->ItemASSETAUTOWD = true;
  on->ItemASSETAUTOWD = true;
  on->SetContribChecked(fx.Paul->ID, true);
  // The owner's tax value is a condition of its own: while it is unset, even the fully set up
  // portfolio is not found.
  EXPECT_EQ(md.FindNonRegPortfolioWithAutoWDAndExcessCashTransfers(fx.Paul), nullptr);
  fx.Paul->SetTaxVal(TAX_ASSETWDAUTO, 1);
  EXPECT_EQ(md.FindNonRegPortfolioWithAutoWDAndExcessCashTransfers(fx.Paul), on);

  // The result is 0, not an error, when the model has no primary account.
  EXPECT_EQ(md.FindDefaultPortfolioID(-1), 0);
  TFinItem* marys = Make(948, {{fx.Mary, 2}});
  TFinItem* pauls = Make(948, {{fx.Paul, 2}});
  // With -1 the owner does not matter and the first primary account in the model is taken, here
  // Mary's because it was made before Paul's.
  EXPECT_EQ(md.FindDefaultPortfolioID(-1), marys->FItemID);
  EXPECT_EQ(md.FindDefaultPortfolioID(fx.Paul->ID), pauls->FItemID);
  EXPECT_EQ(md.FindDefaultPortfolioID(fx.Kid->ID), 0);
}

TEST_F(DefPorts, AutomaticContributionsOnlyInAQuickPlan) {
  TPortfolio* account = Account(948, fx.Paul);
  TPortfolio* marys = Account(948, fx.Mary);  // without a transfer-in child
  // The position in the entry's child list matters: the fifth child has to be the transfer-in
  // entry. The assertion below stops the test if the chart's order changes.
  auto* transIn = ItemAs<TPortTransIn>(fx.NewItem(fx.Entry(948)->Children.Get(4), account));
  ASSERT_NE(transIn, nullptr);
  // AfterLoaded binds the child items to the account's own pointers; before it runs, TransIn does
  // not lead to the child made above.
  for (TPortfolio* a : {account, marys}) a->AfterLoaded();
  ASSERT_EQ(account->TransIn, transIn);
  transIn->isAutoContrib = 1;
  EXPECT_FALSE(md.DoCalcAutoContrib(fx.Paul->ID));
  md.isQuickPlan = true;
  EXPECT_TRUE(md.DoCalcAutoContrib(fx.Paul->ID));
  // Mary's account has no transfer-in child, so the answer has to be false without following a
  // null pointer.
  EXPECT_FALSE(md.DoCalcAutoContrib(fx.Mary->ID));
  transIn->isAutoContrib = 0;
  EXPECT_FALSE(md.DoCalcAutoContrib(fx.Paul->ID));
}

// A new trust gets the ID after the bodies present, starting at 300. When 999 is taken there is no
// number after it and the first gap is used: 300 and 999 give 301. The name counts trusts and not
// IDs, so a lone trust at 999 makes the new one "Trust2".
TEST_F(DefPorts, TrustsAreNumberedAfterTheBodiesAndNamedByCount) {
  struct Party {
    std::int32_t id;
    bool trust;
  };
  struct Case {
    const char* name;
    std::vector<Party> bodies;
    std::int32_t id;
    const char* first;
  } cases[] = {
      {"after a corporation", {{300, false}}, 301, "Trust1"},
      {"after a trust and a corporation", {{300, true}, {301, false}}, 302, "Trust2"},
      {"the first body of the plan", {}, 300, "Trust1"},
      {"the range's top taken", {{300, false}, {999, true}}, 301, "Trust2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A separate plan for each case, because the trust created in one round would change the
    // number and the name expected in the next.
    PlanFixture plan;
    plan.RemoveBodies();
    for (const Party& b : c.bodies) {
      std::unique_ptr<TParticipant> p;
      if (b.trust)
        p = std::make_unique<TTrust>();
      else
        p = std::make_unique<TCorporation>();
      p->ID = b.id;
      plan.Model->Participants.Add(std::move(p));
    }
    const int before = plan.Model->Participants.Count();
    TTrust* t = plan.Model->CreateTrust(TRCLS_INTERVIVOSIRREVOCABLE, TRTYPE_SPOUSAL, true);
    EXPECT_EQ(t->ID, c.id);
    EXPECT_EQ(t->fFirstName, c.first);
    EXPECT_EQ(plan.Model->Participants.Count(), before + 1);
    EXPECT_EQ(t->fStatus, 1);
    EXPECT_EQ(t->fRelStatus, 170);
    EXPECT_EQ(t->TaxStatus(), 150);
    // Fifty years after the fixture's current year, 2024.
    EXPECT_EQ(t->LifeExpYear(), 2074);
    // FindLog gives a position, so 0 is a hit too. The creation is logged under the UID, not the
    // ID.
    EXPECT_GE(plan.Model->FindLog(MDL_PNEW, t->UID), 0);
    // A spousal inter-vivos trust is taxed on the settlor.
    EXPECT_TRUE(t->BenefPayTax());
    EXPECT_TRUE(t->TrustPayTax());
    EXPECT_TRUE(t->DistributeTaxableCapitalGains);
  }
  TTrust* plain = md.CreateTrust(TRCLS_TESTAMENTARY, TRTYPE_NONE, false);
  EXPECT_EQ(plain->fFirstName, "");
  EXPECT_FALSE(plain->BenefPayTax());
  EXPECT_FALSE(plain->DistributeTaxableCapitalGains);
}

// The fixture's own bodies are kept here and hold the numbers below 303; with the loop's
// corporations no ID up to 999 is left.
TEST_F(DefPorts, NoTrustWhenTheRangeIsFull) {
  for (std::int32_t id = 303; id <= 999; ++id) {
    auto c = std::make_unique<TCorporation>();
    c->ID = id;
    md.Participants.Add(std::move(c));
  }
  const int before = md.Participants.Count();
  const std::size_t logs = md.Log.size();
  try {
    md.CreateTrust(TRCLS_TESTAMENTARY, TRTYPE_NONE, true);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "The limit of participants has been reached");
  }
  // The refusal has to come before anything is stored: neither a party nor a log entry may remain
  // from the failed call.
  EXPECT_EQ(md.Participants.Count(), before);
  EXPECT_EQ(md.Log.size(), logs);
}

// A corporation is in its next tax year once the current date is past its year end; the end day
// itself still belongs to the old year. July 15 is past June 30, while December 31 is not past
// December 31.
TEST_F(DefPorts, CorporationsAlreadyInTheirNextTaxYear) {
  fx.RemoveBodies();
  EXPECT_FALSE(md.HasNextTaxYearCorps());
  auto corp = std::make_unique<TCorporation>();
  corp->ID = 300;
  // Taken before the move below, which leaves corp empty; the participant list owns the object
  // from then on.
  TCorporation* c = corp.get();
  md.Participants.Add(std::move(corp));
  struct Case {
    int month, day;
    int endMonth, endDay;
    bool expected;
  } cases[] = {{7, 15, 6, 30, true}, {6, 15, 6, 30, false}, {12, 30, 12, 31, false}, {12, 31, 12, 31, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.month * 100 + k.day);
    // Replaces the current date for this round and gives it back at the end of the loop body.
    TCurDateGuard date(std::int32_t(EncodeDate(2024, k.month, k.day)));
    c->fFinYearEndMonth = std::uint8_t(k.endMonth);
    c->fFinYearEndDay = std::uint8_t(k.endDay);
    EXPECT_EQ(md.HasNextTaxYearCorps(), k.expected);
  }
}

TEST_F(DefPorts, JointPortfolios) {
  Make(948, {{fx.Paul, 2}});
  EXPECT_FALSE(md.HaveJointPortfolios());
  TFinItem* joint = Make(2232, {{fx.Paul, 4}, {fx.Mary, 4}});
  EXPECT_TRUE(md.HaveJointPortfolios());
  // An excluded joint portfolio counts as none.
  joint->SetisExclude(true);
  EXPECT_FALSE(md.HaveJointPortfolios());
}

TEST_F(DefPorts, ProvinceChangeIsRecordedWhileEveryAssetFinishesItsEdit) {
  std::vector<std::pair<TFinItem*, bool>> edits;
  DpItem::Edits = &edits;
  TFinItem* a1 = Make(5000, {{fx.Paul, 2}});
  TFinItem* a2 = Make(5000, {{fx.Mary, 2}});
  // Excluded assets have to follow a change of province as well, so this one is expected among the
  // edits.
  a2->SetisExclude(true);
  Make(948, {{fx.Paul, 2}});  // not an asset
  edits.clear();               // excluding edits the item too

  // Mary's asset is edited too although the change names Paul: the call goes through all assets
  // and leaves the record of party and province for them to compare with. The Act flag is up just
  // while the edits run, whereas the party and the province stay readable afterwards.
  md.ChangeAssetsProvince(5, fx.Paul->ID);
  ASSERT_EQ(edits.size(), 2u);
  EXPECT_EQ(edits[0], std::make_pair(a1, true));
  EXPECT_EQ(edits[1], std::make_pair(a2, true));
  EXPECT_EQ(md.DoingChangeProvince.PartyID, fx.Paul->ID);
  EXPECT_EQ(md.DoingChangeProvince.ProvID, 5);
  EXPECT_FALSE(md.DoingChangeProvince.Act);

  edits.clear();
  // With -1 as the province the assets still finish their edits, but no change is announced to
  // them.
  md.ChangeAssetsProvince(-1, fx.Mary->ID);
  EXPECT_EQ(edits.size(), 2u);
  EXPECT_FALSE(edits[0].second);

  DpItem::ThrowOn = a1;
  // The flag has to come down on the way out of an exception too; left up, later ordinary edits
  // would look like part of a province change.
  EXPECT_THROW(md.ChangeAssetsProvince(3, fx.Paul->ID), std::runtime_error);
  EXPECT_FALSE(md.DoingChangeProvince.Act);
  DpItem::ThrowOn = nullptr;
  // Both statics refer to objects of this test, so they are cleared before those objects are
  // destroyed.
  DpItem::Edits = nullptr;
}

// The principals' expenses are 1000 and 500. Taking off 150 from the two rows "-2269" and
// "E1_LS_TY" and the 300 reported separately leaves 1050. Retired in mid-April, the posted amounts
// cover the nine months from April, so 1050 becomes 1400 for a full year.
TEST_F(DefPorts, RetirementExpensesInTodaysMoney) {
  TCurDateGuard date(std::int32_t(EncodeDate(2024, 4, 15)));
  md.InflRate().SetValueByYear(2024, 0.02);
  md.InflRate().SetValueByYear(2025, 0.03);
  TBalance& bal = *md.Balance;
  // Both years get the same amounts, so a difference between the two cases comes from the factor
  // alone.
  auto post = [&](int year) {
    bal.SummOrAdd("E1_H_E_TX", year, fx.Paul->ID, 1000);
    bal.SummOrAdd("E1_LS", year, fx.Mary->ID, 500);
    bal.SummOrAdd("E1_P_E", year, fx.Kid->ID, 7777);  // not one of the principals
    bal.FindOrAdd("-2269")->FindOrAdd(year)->SumVal(fx.Paul->ID, 100);
    bal.SummOrAdd("E1_LS_TY", year, fx.Mary->ID, 50);
    bal.SummOrAdd("E1_LS_GN", year, fx.Paul->ID, 300);
  };
  post(2024);
  post(2026);
  struct Case {
    const char* name;
    // Age 56 means retiring in 2026, so the amounts are brought back over 2024 and 2025: 1050 /
    // (1.02 * 1.03) is about 999.43. The rate of the retirement year itself is not applied.
    std::int32_t retAge;  // Paul's, born 1970
    double factor;
  } cases[] = {
      {"retired this year, from April on", 0, 12.0 / 9.0},
      {"retiring two years from now", 56, 1 / (1.02 * 1.03)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fx.Paul->RetAge = c.retAge;
    const double other = md.GetRetOtherExpTD(fx.Paul, fx.Mary, false);
    const double ge = md.GetRetExpTD(fx.Paul, fx.Mary);
    EXPECT_NEAR(other, (1500 - 150 - 300) * c.factor, 1e-9);
    EXPECT_NEAR(ge, 300 * c.factor, 1e-9);
    // The last argument decides whether the separately reported part stays in, so the two partial
    // results have to add up to this one.
    EXPECT_NEAR(md.GetRetOtherExpTD(fx.Paul, fx.Mary, true), other + ge, 1e-9);
    // Paul alone: Mary's values do not count.
    EXPECT_NEAR(md.GetRetOtherExpTD(fx.Paul, nullptr, true), (1000 - 100) * c.factor, 1e-9);
  }
}

}  // namespace

namespace {

TEST(DefPortsCreated, TrustBeneficiaryJoinsTheCurrentModel) {
  PlanFixture fx;
  fx.AddEntry(5869, ItemClassIndex(ItemClassByName("TIncomeTrBenef")), 2)->fHint = "Income beneficiary";
  fx.AddEntry(5870, ItemClassIndex(ItemClassByName("TCapitalTrBenef")), 2)->fHint = "Capital beneficiary";
  // One item of an entry per party: AddEntry hands back the trust's item.
  fx.Type(2)->Multi = false;
  // Stands for an item the trust already holds: the call below has to fill in this one instead of
  // adding a second.
  TFinItem* existing = fx.NewItem(5870);
  existing->ItemOwners = std::make_unique<TItemOwners>();
  existing->ItemOwners->AddShare(fx.Trust, 2);
  TModelData& md = *fx.Model;
  // Another model being the current one changes nothing: the trust's model holds the item.
  TModelData other(PROD_KX, nullptr, nullptr, nullptr, nullptr, "", fx.Chart.get());
  TCurrentModelGuard current(&other);
  // The beneficiary and the settlor are passed by UID, unlike the portfolio searches, which take a
  // participant's ID.
  TFinItem* item = md.CreateTrustBeneficiary(fx.Trust, fx.Kid->UID, 1, fx.Paul->UID, 3, 40);
  EXPECT_EQ(item, existing);
  EXPECT_EQ(other.Count(), 0);
  // The third argument selects the kind of interest: 1 leads to the 5870 item, while 2 yields no
  // item.
  EXPECT_EQ(md.CreateTrustBeneficiary(fx.Trust, fx.Kid->UID, 2, fx.Paul->UID, 3, 40), nullptr);
  auto* b = ItemAs<TTrBeneficiary>(item);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->ParticipantUID, fx.Kid->UID);
  EXPECT_EQ(b->TrustUID, fx.Trust->UID);
  EXPECT_EQ(b->SettlorUID, fx.Paul->UID);
  EXPECT_EQ(b->RelToSettlor, 3);
  EXPECT_EQ(b->fPercentageInterest, 40);
}

// Switches a couple to one joint main account and back. The balances 2500 and 1500 merge into 4000
// and have to return as 2500 and 1500. With two zero balances there is no proportion to divide by,
// and the accounts still have to come back as 0; a NaN would fail the comparison.
TEST(DefPortsCreated, OneJointPrimaryAccountAndBack) {
  struct Case {
    double paul, mary;
  } cases[] = {{2500, 1500}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paul);
    PlanFixture fx;
      fx.RemoveBodies();
    zqtest::AddAccountEntries(*fx.Chart);
    // One item of an entry per party: AddEntry finds the accounts and portfolios made here.
    fx.Type(2)->Multi = false;
    // A real account with its default children, as a plan file loads it.
    auto make = [&](std::int32_t entryID, std::initializer_list<TParticipant*> owners) {
      TFinItem* item = fx.NewItem(entryID);
      item->ItemOwners = std::make_unique<TItemOwners>();
      // Several owners hold jointly, flag 4; a single one gets flag 2.
      for (TParticipant* p : owners) item->ItemOwners->AddShare(p, owners.size() > 1 ? 4 : 2);
      for (int i = 0; i < item->Entry()->Children.Count(); ++i)
        fx.NewItem(item->Entry()->Children.Get(i), item);
      // The children have to exist by now: AfterLoaded looks them up to bind them to the account.
      item->DecodeSpecProps();
      item->AfterLoaded();
      return ItemAs<TPortfolio>(item);
    };
    TModelData& md = *fx.Model;
    TPortfolio* pauls = make(948, {fx.Paul});
    TPortfolio* marys = make(948, {fx.Mary});
    TPortfolio* joint = make(6213, {fx.Paul, fx.Mary});
    ASSERT_NE(ItemAs<TJointPortfolio>(joint), nullptr);
    TFinItem* jointPort = make(2232, {fx.Paul, fx.Mary});
    make(2232, {fx.Paul});
    make(2232, {fx.Mary});
    pauls->fValue = c.paul;
    marys->fValue = c.mary;

    // SetIndOrJointPA takes its direction from this flag, so the flag is set before the call, here
    // and on the way back.
    md.JointPrimaryAccountPlan = true;
    md.SetIndOrJointPA(true);
    EXPECT_EQ(md.FindByEntryID({6213}, false), joint);
    EXPECT_EQ(joint->Name(), "Joint Main Bank Account (Joint)");
    // Renaming the joint account renames the principals' own.
    EXPECT_EQ(pauls->Name(), "Joint Main Bank Account (Joint)");
    EXPECT_TRUE(joint->IsBankingAccount && pauls->IsBankingAccount && marys->IsBankingAccount);
    EXPECT_EQ(pauls->CURHOLD, "5|0|0|");
    EXPECT_DOUBLE_EQ(joint->Value(), c.paul + c.mary);
    // The merged balance is also kept as a text setting, 2500 + 1500 written without decimals.
    EXPECT_EQ(joint->SpecProps().Values("CV"), c.paul ? "4000" : "0");
    // The individual account is emptied when its balance moves, or the money would count twice in
    // the plan.
    EXPECT_DOUBLE_EQ(pauls->Value(), 0);
    // The individual accounts stay in the model, merely hidden, which is what allows the way back;
    // there the setting is removed and reads as empty.
    EXPECT_EQ(pauls->SpecProps().Values("Visible"), "0");
    EXPECT_TRUE(jointPort->ContribChecked(fx.Mary->ID));

    md.JointPrimaryAccountPlan = false;
    md.SetIndOrJointPA(true);
    EXPECT_EQ(md.FindByEntryID({6213}, true), nullptr);
    EXPECT_EQ(pauls->SpecProps().Values("Visible"), "");
    EXPECT_EQ(marys->Name(), "Main Bank Account (Mary)");
    // Each principal's own account takes back its part of the joint one.
    EXPECT_DOUBLE_EQ(pauls->Value(), c.paul);
    EXPECT_DOUBLE_EQ(marys->Value(), c.mary);
    EXPECT_FALSE(jointPort->ItemASSETAUTOWD);
    // The suffix 3 is Mary's ID. The joint portfolio gives up its role for both principals before
    // their own portfolios take the contributions.
    EXPECT_EQ(jointPort->SpecProps().Values("ContribChecked3"), "");
    // Each principal's own portfolio takes the contributions again.
    EXPECT_TRUE(md.FindByEntryIDOwned({2232}, fx.Paul->ID, false)->ContribChecked(fx.Paul->ID));
  }
}

TEST(DefPortsCreated, PortfolioMadeForAPrimaryAccountIsARealAccount) {
  PlanFixture fx;
  fx.RemoveBodies();
  zqtest::AddAccountEntries(*fx.Chart);
  TModelData& md = *fx.Model;
  // False spares just a portfolio that already exists. Paul has none here, so one is made, set up
  // for withdrawals and returned.
  TFinItem* added = md.CreateNonRegPortForPrimaryAccount(fx.Paul, false);
  auto* port = ItemAs<TPortfolio>(added);
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(port->Name(), "Investment Account (Paul)");
  EXPECT_EQ(port->SpecProps().Values("AUTOCREATEDBYPRACC"), "1");
  // Made from its entry: its default children bound, the default allocation in place.
  ASSERT_NE(port->TransInItem(), nullptr);
  ASSERT_NE(port->Ownership, nullptr);
  EXPECT_EQ(port->CURHOLD, "1|0|0|0");
  EXPECT_DOUBLE_EQ(port->dtStart(), CurDate);
  EXPECT_TRUE(port->ItemASSETAUTOWD);
  // Without registered plans in the model the whole 100 percent goes to the new portfolio.
  EXPECT_DOUBLE_EQ(port->ContribPercent(fx.Paul->ID), 100);
  EXPECT_TRUE(port->HaveNonZiroContribYear(fx.Paul->ID));
  // The portfolio writes its settings and reads them back.
  port->EncodeSpecProps();
  // The flag is a member of the item and reaches the text settings when they are encoded, so the
  // call above has to come first.
  EXPECT_EQ(port->SpecProps().Values("ASSETAUTOWD"), "1");
  EXPECT_EQ(port->SpecProps().Values("CURHOLD"), "1|0|0|0");
  EXPECT_EQ(md.CreateNonRegPortForPrimaryAccount(fx.Paul, false), nullptr);  // found again
}

}  // namespace
