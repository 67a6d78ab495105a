// The settlors and beneficiaries of a trust, the default shares of contingent beneficiaries, their
// refresh from the beneficiaries' settings and the yearly income percentage of an allocation.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/QvCrypt.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/more/ZQFnTrustItems.h"
#include "model/ZQFnModelData.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;
namespace tr = zqtest::trusts;

// Runs the model's queries about a trust's settlors and beneficiaries against a small plan built
// anew for each test. The helpers create chart items owned wholly by the plan's trust, fill in
// their settings and load them, and the tests then call fx.Model directly. The queries find their
// data through the items' owner and UID settings, so a test has only to create items, not to
// register them with the trust. Some checks repeat a query through TModelData::EngineCalls() to
// show that the seam gives the model's own answer.
class BenefQueriesTest : public ::testing::Test {
protected:
  // The entries must be in the chart before a test calls Make, which looks up the entry and walks
  // its children.
  BenefQueriesTest() : fx(PROD_GQ) {
    zqtest::AddTrustEntries(*fx.Chart);
    zqtest::AddProjectionQueryEntries(*fx.Chart);
  }

  // An item of the entry owned by the trust, with every child entry of the chart.
  template <class T>
  T* Make(std::int32_t EntryID, TParticipant* Person, std::initializer_list<std::string> Settings = {}) {
    // T is the class the entry is expected to produce and can't be deduced, so callers name it.
    // Settings are extra "Name=value" lines, added before decoding so that the loaded item sees
    // them.
    TFinItem* fi = fx.NewItem(EntryID);
    fi->SetdtStart(EncodeDate(2024, 1, 1));
    fi->SetdtEnd(EncodeDate(2100, 12, 31));
    fi->ItemOwners = std::make_unique<TItemOwners>();
    fi->ItemOwners->AddShare(fx.Trust, 100);
    // Without a person the setting is left out altogether; tests use this for items that name
    // nobody.
    if (Person) fi->SpecProps().SetValue("ParticipantUID", IntToStr62(Person->UID, 0));
    fi->SpecProps().SetValue("TrustUID", IntToStr62(fx.Trust->UID, 0));
    for (const std::string& s : Settings) fi->SpecProps().Add(s);
    // The children get the parent's dates and are decoded before the parent itself, so that the
    // parent's DecodeSpecProps and AfterLoaded run with all its child items in place.
    for (const auto& ce : fx.Entry(EntryID)->Children) {
      TFinItem* c = fx.NewItem(ce.get(), fi);
      c->SetdtStart(fi->dtStart());
      c->SetdtEnd(fi->dtEnd());
      c->DecodeSpecProps();
    }
    fi->DecodeSpecProps();
    fi->AfterLoaded();
    auto* t = ItemAs<T>(fi);
    // This check doesn't stop the test: a wrong entry for T is reported here, but the null pointer
    // is still returned.
    EXPECT_NE(t, nullptr);
    return t;
  }
  TIncomeTrBenef* Income(TParticipant* Person, int Percent, std::initializer_list<std::string> Settings = {}) {
    auto* b = Make<TIncomeTrBenef>(tr::kIncomeBenef, Person, Settings);
    // The percentage is set on the beneficiary and on each allocation it has, because some queries
    // start from the beneficiary and the yearly one starts from an allocation. Setting just one
    // would leave the two in disagreement.
    b->SetPercentageInterest(Percent);
    for (auto& [type, a] : b->dcAllocItems)
      if (a) a->fInpPcnt = Percent;
    return b;
  }
  TCapitalTrBenef* Capital(TParticipant* Person, int Percent) {
    auto* b = Make<TCapitalTrBenef>(tr::kCapitalBenef, Person);
    b->SetPercentageInterest(Percent);
    return b;
  }
  TTrSettlor* Settlor(TParticipant* Person) { return Make<TTrSettlor>(tr::kSettlor, Person); }
  // The yearly query takes an allocation and not a person, so the type picks which of the
  // beneficiary's allocations is asked.
  double IncomePercent(TIncomeTrBenef* B, int Year, TTrustIncomeType Type = TIT_INCOME) {
    return fx.Model->GetPartyTrustBenefIncomePercentForYear(B->GetAllocItem(Type), Year);
  }
  // Returns the trust's income beneficiaries in the order in which the model finds them; the
  // refresh test relies on that order. The vector is a copy, so items can be deleted while looping
  // over it.
  std::vector<TIncomeTrBenef*> IncomeItems() {
    TFinItemList l;
    fx.Model->FindByClassOwned(&l, {ItemClassOf(icl::TIncomeTrBenef)}, fx.Trust->ID, false);
    std::vector<TIncomeTrBenef*> r;
    for (TFinItem* fi : l) r.push_back(ItemAs<TIncomeTrBenef>(fi));
    return r;
  }

  zqtest::PlanFixture fx;
};

// Paul has only an income item, Mary and Kid only capital items, so each query can be seen to look
// at its own kind. Note the two different answers for "not found": -1 for income, 0 for capital.
TEST_F(BenefQueriesTest, PercentagesAndMembershipOfThePartiesOfATrust) {
  Income(fx.Paul, 60);
  Capital(fx.Mary, 25);
  Capital(fx.Kid, 0);
  TModelData& md = *fx.Model;
  const std::int32_t T = fx.Trust->ID;
  EXPECT_EQ(md.GetPartyTrustBenefIncomePercent(fx.Paul->UID, T), 60);
  EXPECT_EQ(md.GetPartyTrustBenefIncomePercent(fx.Mary->UID, T), -1) << "no income beneficiary: -1";
  EXPECT_EQ(md.GetPartyTrustBenefCapitalPercent(fx.Mary->UID, T), 25);
  EXPECT_EQ(md.GetPartyTrustBenefCapitalPercent(fx.Paul->UID, T), 0) << "no capital beneficiary: 0";
  EXPECT_EQ(TModelData::EngineCalls().GetPartyTrustBenefCapitalPercent(&md, fx.Mary->UID, T), 25)
      << "the engine seam answers with the model's own query";
  EXPECT_TRUE(md.IsPartyTrustIncomeBenef(fx.Paul->UID, T));
  EXPECT_FALSE(md.IsPartyTrustIncomeBenef(fx.Mary->UID, T));
  EXPECT_TRUE(md.IsPartyTrustBenef(fx.Mary->UID, T));
  EXPECT_FALSE(md.IsPartyTrustBenef(fx.Corp->UID, T));
  EXPECT_EQ(md.GetPartyTrustCapBenefEntry(fx.Paul->UID, T), nullptr);

  // The entry for 999 is there to show that the map is emptied first. The keys of the result are
  // participant IDs, while the percentage queries take UIDs.
  std::map<std::int32_t, double> owners{{999, 1}};
  md.GetTrustCapitalBeneficiaries(T, owners);
  EXPECT_EQ(owners, (std::map<std::int32_t, double>{{fx.Mary->ID, 25}})) << "a share of 0 is left out";

  EXPECT_FALSE(md.TrustHasDisabledBenefs(T));
  // Kid's capital share is 0, yet Kid still counts here, unlike in the map of capital shares
  // above.
  fx.Kid->fDisabled = true;
  EXPECT_TRUE(md.TrustHasDisabledBenefs(T));
}

TEST_F(BenefQueriesTest, ABeneficiaryListedTwiceIsOneEntryAndAMissingPersonIsSkipped) {
  Income(fx.Paul, 50);
  Capital(fx.Mary, 50);
  Capital(fx.Paul, 50);
  Income(nullptr, 10);  // names nobody
  // Corp is put in beforehand to show that the list is replaced and not added to. Paul, who has an
  // income and a capital item, appears once, ahead of Mary.
  std::vector<TParticipant*> list{fx.Corp};
  fx.Model->GetBeneficiariesList(fx.Trust->ID, list);
  EXPECT_EQ(list, (std::vector<TParticipant*>{fx.Paul, fx.Mary}));
}

TEST_F(BenefQueriesTest, SettlorsShareTheAllocationEquallyWhileAlive) {
  for (TParticipant* p : {fx.Paul, fx.Mary, fx.Kid}) Settlor(p);
  // If this item were counted, the shares would be 25 each instead of a third.
  Make<TTrSettlor>(tr::kSettlor, nullptr);  // a settlor item naming nobody
  TSharesList list;
  list.AddShare(fx.Corp, 100);
  fx.Model->PopulateAllocateTo(list, fx.Trust->ID);
  ASSERT_EQ(list.Count(), 3);
  // The exact comparison is intended: a share rounded to 33.33 would fail, unlike the default
  // contingent shares, which are rounded.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list.Get(i)->Share, 100.0 / 3) << "unrounded";
  EXPECT_EQ(list.Find(fx.Corp), nullptr) << "the list is cleared first";

  std::vector<TParticipant*> alive;
  fx.Model->PopulateSettlorsList(alive, fx.Trust->ID, 2061);
  EXPECT_EQ(alive, (std::vector<TParticipant*>{fx.Mary, fx.Kid})) << "Paul dies in 2060";
  // With several settlors the single-settlor query gives the first one, and for a party that has
  // none, such as Corp below, it gives null.
  EXPECT_EQ(fx.Model->GetTrustSettlor(fx.Trust->ID), fx.Paul);
  EXPECT_TRUE(fx.Model->IsPartyTrustSettlor(fx.Kid->UID, fx.Trust->ID));
  EXPECT_FALSE(fx.Model->IsPartyTrustSettlor(fx.Corp->UID, fx.Trust->ID));
  EXPECT_EQ(fx.Model->GetTrustSettlor(fx.Corp->ID), nullptr);
}

// The interest of the beneficiary asked about is divided among the others by their own interests:
// with 30 and 30 left, each gets 30 / 60, which is 50 percent. When the others all hold 0 there is
// no proportion to use, so they share equally, and three times 33.33 adds up to 99.99, not 100.
TEST_F(BenefQueriesTest, TheDefaultContingentSharesFollowTheOtherBeneficiariesInterests) {
  TParticipant* people[] = {fx.Paul, fx.Mary, fx.Kid, fx.Corp};
  struct Case {
    const char* what;
    std::vector<int> percents;  // the first is the beneficiary whose shares are asked
    std::vector<double> shares;
  } cases[] = {
      {"40 goes to 30 and 30 in proportion", {40, 30, 30}, {50, 50}},
      {"100 goes equally to three others, rounded", {100, 0, 0, 0}, {33.33, 33.33, 33.33}},
      {"100 goes whole to the one other", {100, 0}, {100}},
      {"alone there is nobody to take it", {100}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one plan, so the beneficiaries of the case before must go first or they
    // would take part in the shares.
    for (TIncomeTrBenef* b : IncomeItems()) fx.Model->DeleteFinItemX(b, false, false);
    std::vector<TIncomeTrBenef*> items;
    for (std::size_t i = 0; i < c.percents.size(); ++i) items.push_back(Income(people[i], c.percents[i]));
    std::unique_ptr<TSharesList> K = fx.Model->GQGetDefaultContBenefs(fx.Trust->ID, items[0]);
    // A wrong count ends the test here, before the loop reads entries that may not exist.
    ASSERT_EQ(K->Count(), int(c.shares.size()));
    for (std::size_t i = 0; i < c.shares.size(); ++i) {
      // The shares come in the order of the other beneficiaries; people[0] is the one asked about
      // and is never among them, hence the offset of 1.
      EXPECT_EQ(K->Get(int(i))->Party, people[i + 1]);
      EXPECT_DOUBLE_EQ(K->Get(int(i))->Share, c.shares[i]);
    }
  }
}

// The items are created with capital and income mixed and out of alphabetical order, so the
// expected order can come only from the sorting.
TEST_F(BenefQueriesTest, TheBeneficiaryListHasTheIncomeNamesSortedThenTheCapitalNamesSorted) {
  Capital(fx.Kid, 10);
  Income(fx.Paul, 10);
  Capital(fx.Corp, 10);
  Income(fx.Mary, 10);
  TStringList names;
  // A name already in the list is kept and sorted in with the income names, which puts Nora
  // between Mary and Paul; the capital names follow as a block of their own.
  names.Add("Nora");
  fx.Model->GQGetBenefsList(fx.Trust->ID, names);
  ASSERT_EQ(names.Count(), 5);
  const char* want[] = {"Mary", "Nora", "Paul", "Corp1", "Kid"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(names[i], want[i]);
  // Each income name carries its beneficiary item as the attached object, and sorting must move
  // the two together: Paul, now at index 2, still leads to his own item.
  EXPECT_EQ(ObjectItem(names.Objects(2)), fx.Model->GetPartyTrustIncBenefEntry(fx.Paul->UID, fx.Trust->ID));
}

TEST_F(BenefQueriesTest, RefreshKeepsTheContingentItemsInLineWithTheNamedOnes) {
  // A contingent item has no interest of its own, so it is made with 0 percent and then flagged.
  auto contingent = [&](TParticipant* p) {
    TIncomeTrBenef* c = Income(p, 0);
    c->Contingent = true;
    return c;
  };
  // Paul names Mary (already a contingent item) and Kid (none yet); Corp's contingent item is
  // named by nobody any more.
  Income(fx.Paul, 60, {"ContBenef=3:50,4:50"});
  // Mary is now named by two beneficiaries, yet a single contingent item for her is expected after
  // the refresh.
  Income(fx.JV, 40, {"ContBenef=3:100"});
  TIncomeTrBenef* mary = contingent(fx.Mary);
  contingent(fx.Corp);
  fx.Model->GQRefreshContingentBeneficiaries();

  std::vector<TIncomeTrBenef*> items = IncomeItems();
  std::vector<std::string> got;
  for (TIncomeTrBenef* b : items) {
    const TParticipant* p = fx.Model->GetParticipantByUID(b->ParticipantUID);
    got.push_back(p->GetFirstName() + (b->Contingent ? " contingent " : " ") + std::to_string(b->fPercentageInterest));
    if (b->Contingent) {
      EXPECT_EQ(b->TrustUID, fx.Trust->UID);
    }
  }
  // Corp's item is gone and Kid's new one comes last, after the items that were there before.
  EXPECT_EQ(got, (std::vector<std::string>{"Paul 60", "JV1 40", "Mary contingent 0", "Kid contingent 0"}));
  EXPECT_EQ(items[2], mary) << "a contingent still named keeps its item";

  // Kid becomes a regular beneficiary: the contingent item naming Kid goes.
  Income(fx.Kid, 10);
  fx.Model->GQRefreshContingentBeneficiaries();
  got.clear();
  for (TIncomeTrBenef* b : IncomeItems())
    got.push_back(fx.Model->GetParticipantByUID(b->ParticipantUID)->GetFirstName() + (b->Contingent ? "*" : ""));
  // The Kid without an asterisk is the regular item just made; the contingent one of the first
  // refresh has been removed, so nobody is listed both ways.
  EXPECT_EQ(got, (std::vector<std::string>{"Paul", "JV1", "Mary*", "Kid"}));
}

// Interests of 40, 30 and 30 add up to 100, so whatever a dead beneficiary leaves must turn up
// with the living.
TEST_F(BenefQueriesTest, AnAllocationsYearlyPercentage) {
  TIncomeTrBenef* paul = Income(fx.Paul, 40);
  TIncomeTrBenef* mary = Income(fx.Mary, 30);
  TIncomeTrBenef* kid = Income(fx.Kid, 30);
  EXPECT_EQ(IncomePercent(mary, 2050), 30) << "everybody alive: the own percentage";
  EXPECT_EQ(IncomePercent(paul, 2061), 0) << "after the beneficiary's death";
  // Paul died in 2060: by default Mary and Kid take his 40 in proportion to their 30 and 30.
  EXPECT_DOUBLE_EQ(IncomePercent(mary, 2061), 30 + 50 * 40 / 100.0);
  EXPECT_DOUBLE_EQ(IncomePercent(kid, 2061), 30 + 50 * 40 / 100.0);
  EXPECT_EQ(TModelData::EngineCalls().GetPartyTrustBenefIncomePercentForYear(fx.Model.get(), mary->GetAllocItem(TIT_INCOME), 2061),
            IncomePercent(mary, 2061))
      << "the allocation's own answer goes through the seam to the model";
  EXPECT_EQ(mary->GetAllocItem(TIT_INCOME)->GetInpPcnt(2061), IncomePercent(mary, 2061));

  // Named contingents replace the default ones; a dead contingent's share is spread over the
  // living ones: Kid died in 2055, so Mary takes Paul's 40 alone and, as Kid's default
  // contingent with Paul dead, Kid's 30 too.
  paul->SpecProps().SetValue("ContBenef", "3:50,4:50");
  // By 2061 both Paul and Kid are dead: Mary has 30 of her own, 40 from Paul and 30 from Kid,
  // which makes 100.
  fx.Kid->LifeExp = EncodeDate(2055, 6, 1);
  EXPECT_NEAR(IncomePercent(mary, 2061), 100, 1e-9);
}

// With this class and type of trust the percentage on the item is passed over and 100 is returned,
// except for business income, which keeps the item's 30.
TEST_F(BenefQueriesTest, ATrustWhoseIncomeGoesToItsSettlorsGivesEveryTypeButBusinessIncomeWhole) {
  fx.Trust->SetTrClass(TRCLS_INTERVIVOSIRREVOCABLE);
  fx.Trust->SetTrType(TRTYPE_JOINTSPOUSAL);
  TIncomeTrBenef* mary = Income(fx.Mary, 30);
  EXPECT_EQ(IncomePercent(mary, 2030, TIT_ELIGDIV), 100);
  EXPECT_EQ(IncomePercent(mary, 2030, TIT_BUSINCOME), 30);
  auto* capital = Capital(fx.Kid, 20);
  TTrBenefAllocation* a = capital->GetAllocItem(TIT_CAPITAL);
  ASSERT_NE(a, nullptr);
  // Capital() sets the interest of the beneficiary only, so the allocation's percentage is set
  // here by hand.
  a->fInpPcnt = 20;
  EXPECT_EQ(fx.Model->GetPartyTrustBenefIncomePercentForYear(a, 2030), 100) << "a capital beneficiary's too";
  // The class stays as it was; changing the type alone brings back the allocation's own 20.
  fx.Trust->SetTrType(TRTYPE_NONE);
  EXPECT_EQ(fx.Model->GetPartyTrustBenefIncomePercentForYear(a, 2030), 20);
  EXPECT_EQ(fx.Model->GetPartyTrustBenefIncomePercentForYear(nullptr, 2030), 0);
}

TEST_F(BenefQueriesTest, TheDistributionsItemOfATrust) {
  TFinItem* other = fx.NewItem(tr::kDistributions);  // a distributions item of another entry
  other->ItemOwners = std::make_unique<TItemOwners>();
  other->ItemOwners->AddShare(fx.Trust, 100);
  // Being owned by the trust isn't enough: an item of a different entry isn't taken for the
  // trust's distributions item.
  EXPECT_EQ(fx.Model->GQTrustGetAlloc(fx.Trust), nullptr);
  auto* d = Make<TTrustDistributions>(zqtest::projq::kTrustDistributions, nullptr);
  EXPECT_EQ(fx.Model->GQTrustGetAlloc(fx.Trust), d);
  EXPECT_EQ(TModelData::EngineCalls().GQTrustGetAlloc(fx.Model.get(), fx.Trust), d);
  // A party without such an item and a null party both give null, so callers must check the
  // result.
  EXPECT_EQ(fx.Model->GQTrustGetAlloc(fx.Corp), nullptr);
  EXPECT_EQ(fx.Model->GQTrustGetAlloc(nullptr), nullptr);
}

}  // namespace
