// Participant queries of the plan model: lookups, limits over the persons, the owners offered for
// an item, and the checks of corporate shares and partnership interests (with the share items'
// own data given by small fakes).
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnPay.h"
#include "items/corporate/ZQFnCCShares.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "model/ZQFnModelData_Shares.h"
#include "model/ZQFnParticipants.h"
#include "platform/ZQDateTime.h"
#include "tests/common/PlanFixture.h"

using namespace zq;

namespace {

// A participant whose first name cannot be read.
class TUnreadableParticipant : public TParticipant {
public:
  std::string GetFirstName() const override { throw std::runtime_error("no name"); }
};

template <class T = TParticipant>
T* AddPerson(TModelData& md, std::int32_t id, std::uint8_t status, std::uint8_t rel,
             const std::string& name, int born, int dies) {
  auto p = std::make_unique<T>();
  p->ID = id;
  p->UID = std::uint32_t(7000 + id);
  p->fStatus = status;
  p->fRelStatus = rel;
  p->fFirstName = name;
  p->fBirthday = born ? EncodeDate(born, 3, 1) : 0;
  p->LifeExp = dies ? EncodeDate(dies, 3, 1) : 0;
  T* raw = p.get();
  md.Participants.Add(std::unique_ptr<TParticipant>(std::move(p)));
  return raw;
}

std::vector<std::string> Texts(const TStringList& l) {
  std::vector<std::string> r;
  for (int i = 0; i < l.Count(); ++i) r.push_back(l[i]);
  return r;
}

}  // namespace

TEST(ParticipantLookups, ByNameIDWebIDAndUID) {
  zqtest::PlanFixture fx;
  TModelData& md = *fx.Model;
  fx.Paul->fLastName = "Smith";
  fx.Mary->fLastName = "Smith";
  fx.Mary->WebPartyID = 42;
  AddPerson(md, 5, 3, 11, "Paul", 1980, 2070);  // a second "Paul": the first one wins

  EXPECT_EQ(md.GetParticipantByName("Paul"), fx.Paul);
  EXPECT_EQ(md.GetParticipantByName("paul"), nullptr);  // exact
  EXPECT_EQ(md.GetParticipantByName("Mary", "Smith"), fx.Mary);
  EXPECT_EQ(md.GetParticipantByName("Mary", "Smit"), nullptr);
  EXPECT_EQ(md.GetParticipantByConName("Mary Smith"), fx.Mary);
  EXPECT_EQ(md.GetParticipantByConName("MarySmith"), nullptr);
  EXPECT_EQ(md.GetParticipantByWebPartyID(42), fx.Mary);
  EXPECT_EQ(md.GetParticipantByWebPartyID(43), nullptr);
  EXPECT_EQ(md.GetParticipantByUID(fx.Kid->UID), fx.Kid);
  EXPECT_EQ(md.GetParticipantNameByID(3), "Mary");
  EXPECT_EQ(md.GetParticipantNameByID(77), "");

  EXPECT_TRUE(md.PrincPartyID(2));
  EXPECT_FALSE(md.PrincPartyID(4));
  EXPECT_FALSE(md.PrincPartyID(77));
  EXPECT_FALSE(md.SecondParentExists(2));
  TParticipant* mother = AddPerson(md, 6, 3, 6, "Mother", 1945, 2030);
  EXPECT_TRUE(md.SecondParentExists(2));
  EXPECT_FALSE(md.SecondParentExists(mother->ID));  // the only parent is the one asked about
}

TEST(ParticipantLookups, AFailureWhileComparingGivesNil) {
  zqtest::PlanFixture fx;
  TModelData& md = *fx.Model;
  TUnreadableParticipant unreadable;
  unreadable.ID = 9;
  md.Participants.Insert(0, &unreadable);
  EXPECT_EQ(md.GetParticipantByName("Paul"), nullptr);
  EXPECT_EQ(md.GetParticipantByConName("Paul "), nullptr);
  EXPECT_EQ(md.GetParticipantNameByID(9), "");
  EXPECT_EQ(md.GetParticipantByID(2), fx.Paul);  // no name read
  md.Participants.Delete(0);
}

TEST(ParticipantLimits, LifeExpectancyOutputYearAndFirstBirthday) {
  zqtest::PlanFixture fx;
  TModelData& md = *fx.Model;
  fx.RemoveBodies();
  // A corporation of the corporate product (status 60) is not a person.
  TParticipant* corp = AddPerson(md, 400, 60, 150, "Corp", 2000, 2150);
  fx.Paul->OutputUntil = 2058;
  fx.Mary->OutputUntil = 2063;
  fx.Kid->OutputUntil = 2088;

  const TPartyPlanStatusSet all;
  const TPartyPlanStatusSet principals{1};
  EXPECT_EQ(md.MaxLifeExpX(-1, all), fx.Kid->LifeExp);
  EXPECT_EQ(md.MaxLifeExpX(-1, principals), fx.Mary->LifeExp);
  EXPECT_EQ(md.MaxLifeExpX(2, all), fx.Paul->LifeExp);  // the person's own
  EXPECT_EQ(md.MaxLifeExpX(corp->ID, principals), fx.Mary->LifeExp);
  EXPECT_EQ(md.MaxLifeExpX(-1, TPartyPlanStatusSet{3}), 0);
  fx.Paul->LifeExp = 0;  // not set: the latest of the others
  EXPECT_EQ(md.MaxLifeExpX(2, principals), fx.Mary->LifeExp);

  EXPECT_EQ(md.MaxOutputUntilX(-1, all), 2088);
  EXPECT_EQ(md.MaxOutputUntilX(2, all), 2058);
  EXPECT_EQ(md.MaxOutputUntilX(corp->ID, principals), 2063);

  EXPECT_EQ(md.MinCrDate(3), fx.Mary->fBirthday);
  EXPECT_EQ(md.MinCrDate(4), fx.Paul->fBirthday);   // not a principal
  EXPECT_EQ(md.MinCrDate(-1), fx.Paul->fBirthday);
  // A principal without a birthday, the last one listed, leaves the earliest known one.
  fx.Mary->fBirthday = 0;
  EXPECT_EQ(md.MinCrDate(3), fx.Paul->fBirthday);
  fx.Paul->fBirthday = 0;
  EXPECT_EQ(md.MinCrDate(-1), 0);
}

TEST(ParticipantOwners, OwnersOfferedForAnItem) {
  zqtest::PlanFixture fx;
  TModelData& md = *fx.Model;
  fx.AddSampleItems();
  TParticipant* mother = AddPerson(md, 5, 3, 6, "Mother", 1945, 2030);
  TParticipant* friend_ = AddPerson(md, 6, 3, 11, "Friend", 1960, 2100);
  fx.Kid->LifeExp = EncodeDate(2050, 1, 1);
  AddPerson(md, 303, 1, 161, "PSh1", 2010, 2100);

  TStringList l;
  l.AddObject("stale", nullptr);
  md.ListItemTreeOwners(l, TPeopleTypeSet{PEOPLE_JNT, PEOPLE_PRNT, PEOPLE_WL, PEOPLE_AP}, "Joint",
                        true);
  // Principals (partnerships left out), joint, parent, parties dying before the last principal.
  EXPECT_EQ(Texts(l), (std::vector<std::string>{"Paul", "Mary", "Corp1", "Trust1", "Joint", "Mother",
                                                "Kid", "All Persons"}));
  EXPECT_EQ(l.Objects(0), fx.Paul);
  EXPECT_EQ(l.Objects(4), nullptr);
  EXPECT_EQ(l.Objects(5), mother);

  md.ListItemTreeOwners(l, TPeopleTypeSet{PEOPLE_JP, PEOPLE_JV, PEOPLE_JNT, PEOPLE_OTH}, "Joint",
                        false);
  EXPECT_EQ(Texts(l), (std::vector<std::string>{"PSh1", "JV1", "Joint", "Kid", "Mother", "Friend"}));
  EXPECT_EQ(l.Objects(5), friend_);
  md.ListItemTreeOwners(l, TPeopleTypeSet{PEOPLE_JNT}, "Joint", false);
  EXPECT_TRUE(Texts(l).empty());  // no joint owner without two others

  // An item owned by the non-party participant alone offers it; a co-owner takes that away.
  TFinItem* item = fx.NewItem(100);
  item->ItemOwners = std::make_unique<TItemOwners>();
  item->ItemOwners->AddShare(fx.NonParty, 2);
  md.ListItemTreeOwners(l, TPeopleTypeSet{}, "", false);
  EXPECT_EQ(Texts(l), std::vector<std::string>{"Non party"});
  EXPECT_EQ(l.Objects(0), fx.NonParty);
  item->ItemOwners->AddShare(fx.Paul, 1);  // later years only: not an owner now
  md.ListItemTreeOwners(l, TPeopleTypeSet{}, "", false);
  EXPECT_EQ(l.Count(), 1);
  item->ItemOwners->AddShare(fx.Mary, 4);
  md.ListItemTreeOwners(l, TPeopleTypeSet{}, "", false);
  EXPECT_EQ(l.Count(), 0);
}

TEST(ParticipantOwners, PrimaryAccountAndCrossPurchaseNeeds) {
  struct Case {
    zq::TProduct product;
    bool withJoint;
    int party;  // 0 Paul, 1 Mary, 2 Kid
    const char* expected;
  } cases[] = {
      {PROD_KX, true, 0, "joint"},   {PROD_KX, true, 2, "kid"},     {PROD_KX, false, 0, "paul"},
      {PROD_KX, false, 1, ""},       {PROD_RJ, true, 0, "paul"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.product)) + " " + std::to_string(c.party));
    zqtest::PlanFixture fx(c.product);
    fx.AddEntry(6213, 0, 2);
    fx.AddEntry(948, 0, 2);
    std::map<TFinItem*, std::string> names;
    auto account = [&](std::int32_t entry, TParticipant* owner, const std::string& name) {
      TFinItem* fi = fx.NewItem(entry);
      if (owner) {
        fi->ItemOwners = std::make_unique<TItemOwners>();
        fi->ItemOwners->AddShare(owner, 2);
      }
      names[fi] = name;
      return fi;
    };
    account(948, fx.Kid, "kid");
    account(948, fx.Paul, "paul");
    if (c.withJoint) {
      account(6213, nullptr, "excluded")->FisExclude = true;
      account(6213, nullptr, "joint");
    }
    TParticipant* parties[] = {fx.Paul, fx.Mary, fx.Kid};
    TFinItem* found = fx.Model->FindPrimaryAccount(parties[c.party]);
    EXPECT_EQ(found ? names[found] : "", c.expected);
    EXPECT_EQ(fx.Model->FindPrimaryAccount(nullptr), nullptr);
  }

  zqtest::PlanFixture fx;
  TModelData& md = *fx.Model;

  EXPECT_FALSE(md.NeedToShowAllPeople(NEEDS_RJ_L));
  fx.Corp->ShAgr.RdmTypeDis = SHAGR_CRSPUR;
  fx.Trust->ShAgr.RdmTypeL = SHAGR_REDEEM;
  EXPECT_FALSE(md.NeedToShowAllPeople(NEEDS_RJ_L));
  EXPECT_TRUE(md.NeedToShowAllPeople(NEEDS_RJ_D));
  EXPECT_FALSE(md.NeedToShowAllPeople(NEEDS_RJ_CI));
  EXPECT_FALSE(md.NeedToShowAllPeople(NEEDS_KX_D));
}

TEST(ParticipantShares, ErrorContainerMergesByKindAndYear) {
  zqtest::PlanFixture fx;
  TSharesList a, b;
  a.AddShare(fx.Paul, 600);
  b.AddShare(fx.Paul, 100);
  b.AddShare(fx.Mary, 500);
  const TCrpShrTerms commonA{SHRTYPE_COMMON, SHRCLS_A, 1000, 1, true};
  const TCrpShrTerms commonB{SHRTYPE_COMMON, SHRCLS_B, 1000, 1, true};
  TSharesNumErrors e;
  e.AddError(commonA, 2025, a);
  e.AddError(commonA, 2025, b);
  e.AddError(commonA, 2024, b);
  e.AddError(commonB, 2025, a);
  ASSERT_EQ(e.SharesCount(), 2);
  EXPECT_EQ(e.Shares(1).FShareClass, SHRCLS_B);
  ASSERT_EQ(e.ECount(0), 2);
  EXPECT_EQ(e.EYear(0, 0), 2024);
  EXPECT_EQ(e.EYear(0, 1), 2025);
  const TSharesList* y2025 = e.EOwners(0, 1);
  EXPECT_EQ(y2025->Count(), 2);
  EXPECT_EQ(y2025->ShareVal(fx.Paul), 700);
  EXPECT_EQ(y2025->ShareVal(fx.Mary), 500);
  EXPECT_EQ(a.ShareVal(fx.Paul), 600);  // the caller's lists are copied, not changed
  e.Clear();
  EXPECT_EQ(e.SharesCount(), 0);
  EXPECT_THROW(e.ECount(0), EListError);
}

// Share classes, holdings and partnership interests made through the registry; each holding has
// an ownership child whose pays carry the number held in their properties.
class HoldingChecks : public ::testing::Test {
protected:
  HoldingChecks() {
    fx.AddEntry(900, ItemClassIndex(ItemClassOf(icl::TCorpShare)), 2);
    fx.AddEntry(901, ItemClassIndex(ItemClassOf(icl::TCCShares)), 2);
    fx.AddEntry(902, ItemClassIndex(ItemClassOf(icl::TRJPartInt)), 2);
    fx.Corp->LifeExp = EncodeDate(2030, 12, 31);
    fx.JV->LifeExp = EncodeDate(2030, 12, 31);
  }

  // A share class issued by the corporation (its owner); a participating class counts as common.
  TCorpShare* ShareClass(TCrpShrType type, TCrpShrCls cls, double num, double price, bool participating) {
    auto* cs = ItemAs<TCorpShare>(fx.NewItem(900));
    cs->ItemOwners = std::make_unique<TItemOwners>();
    cs->ItemOwners->AddShare(fx.Corp, 2);
    cs->CrpShr = std::make_unique<TCrpShr>();
    cs->CrpShr->FShareType = type;
    cs->CrpShr->FShareClass = cls;
    cs->CrpShr->FNum = num;
    cs->CrpShr->Price = price;
    cs->CrpShr->isParticipating = participating;
    return cs;
  }
  // A holding (or interest) with one ownership pay per year: {year, number, {owner, percent}...}.
  struct YearHeld {
    std::int32_t Year;
    double Num;
    std::vector<std::pair<TParticipant*, double>> Owners;
  };
  TFinItem* Held(std::int32_t entry, TParticipant* corp, TFinItem* cls, std::vector<YearHeld> years) {
    TFinItem* h = fx.NewItem(entry);
    h->Ownership = fx.NewItem(100, h);
    for (const YearHeld& y : years) {
      TPay* p = fx.AddPay(h->Ownership, y.Year, 0);
      for (const auto& [who, pc] : y.Owners) p->AddShare(who, pc);
      p->SetProps(std::to_string(y.Num));
    }
    if (auto* held = ItemAs<TPCShares>(h)) held->CorpUid = corp->UID;
    if (auto* held = ItemAs<TCCShares>(h)) held->CorpShareId = cls ? cls->ItemID() : 0;
    return h;
  }

  // A sale of the holding's shares in Year, stored on its sell child as the holdings store it.
  void SoldIn(TFinItem* h, std::int32_t Year) {
    auto* held = ItemAs<TPCShares>(h);
    held->Sell = fx.NewItem(100, h);
    TPCSharesOpRec sale;
    sale.OpType = PCSOP_SELL;
    sale.Date = EncodeDate(Year, 6, 1);
    sale.Num = 10;
    held->aSell = {sale};
    held->EncodeOps();
    held->aSell.clear();
  }

  zqtest::PlanFixture fx;
};

TEST_F(HoldingChecks, OwnersHoldingMoreSharesThanIssued) {
  TFinItem* common = ShareClass(SHRTYPE_COMMON, SHRCLS_A, 1000, 1, true);
  TFinItem* pref = ShareClass(SHRTYPE_PREF, SHRCLS_A, 100, 10, false);
  // 2025: 600 + 500 common shares of 1,000 issued; the preferred holding stays within its 100.
  Held(901, fx.Corp, common, {{2024, 600, {{fx.Paul, 100}}}, {2025, 600, {{fx.Paul, 100}}}});
  Held(901, fx.Corp, common, {{2025, 1000, {{fx.Paul, 10}, {fx.Mary, 40}}}, {2026, 0, {{fx.Mary, 100}}}});
  Held(901, fx.Corp, pref, {{2025, 100, {{fx.Mary, 100}}}});
  // A holding of another corporation and one before the current year do not count.
  Held(901, fx.Trust, common, {{2025, 5000, {{fx.Paul, 100}}}});
  Held(901, fx.Corp, common, {{2023, 5000, {{fx.Paul, 100}}}});

  TSharesNumErrors e;
  e.AddError(*ShareTerms(pref), 2020, TSharesList());  // cleared first
  fx.Model->ValidateOwnedShares(fx.Corp, e);
  ASSERT_EQ(e.SharesCount(), 1);
  EXPECT_EQ(e.Shares(0).FShareType, SHRTYPE_COMMON);
  ASSERT_EQ(e.ECount(0), 1);
  EXPECT_EQ(e.EYear(0, 0), 2025);
  const TSharesList* owners = e.EOwners(0, 0);
  EXPECT_EQ(owners->ShareVal(fx.Paul), 700);
  EXPECT_EQ(owners->ShareVal(fx.Mary), 400);

  ItemAs<TCorpShare>(common)->CrpShr->FNum = 1100;  // exactly the shares issued is no error
  fx.Model->ValidateOwnedShares(fx.Corp, e);
  EXPECT_EQ(e.SharesCount(), 0);
}

TEST_F(HoldingChecks, PartnershipInterestsAboveAHundredPercent) {
  Held(902, fx.JV, nullptr, {{2025, 60, {{fx.Paul, 100}}}, {2026, 60, {{fx.Paul, 100}}}});
  Held(902, fx.JV, nullptr, {{2025, 50, {{fx.Mary, 100}}}, {2026, 40, {{fx.Mary, 100}}}});
  Held(902, fx.Corp, nullptr, {{2026, 90, {{fx.Mary, 100}}}});  // another partnership

  TIntHashSharesList errors;
  fx.Model->ValidatePartInt(fx.JV, errors);
  ASSERT_EQ(errors.Count(), 1);
  EXPECT_EQ(errors.Key(0), 2025);
  EXPECT_EQ(errors.ValAt(0)->ShareVal(fx.Paul), 60);
  EXPECT_EQ(errors.ValAt(0)->ShareVal(fx.Mary), 50);
  fx.Model->ValidatePartInt(fx.JV, errors);  // refilled, not added to
  EXPECT_EQ(errors.Count(), 1);
}

TEST_F(HoldingChecks, PartyOwnsSharesInAYear) {
  TFinItem* common = ShareClass(SHRTYPE_COMMON, SHRCLS_A, 1000, 1, true);
  TFinItem* pref = ShareClass(SHRTYPE_PREF, SHRCLS_A, 100, 10, false);
  TFinItem* h1 = Held(901, fx.Corp, common, {{2025, 100, {{fx.Paul, 100}}}, {2026, 100, {{fx.Mary, 100}}}});
  Held(901, fx.Trust, pref, {{2027, 10, {{fx.Kid, 100}}}});
  SoldIn(h1, 2026);  // Paul sold in 2026: that year still counts for him, except with year -1
  TModelData& md = *fx.Model;
  const TCrpShrTypeSet common_{SHRTYPE_COMMON}, any{SHRTYPE_COMMON, SHRTYPE_PREF};

  struct Case {
    const TParticipant* party;
    const TParticipant* corp;
    std::int32_t year;
    TCrpShrTypeSet types;
    bool expected;
  } cases[] = {
      {fx.Paul, fx.Corp, 2025, common_, true},
      {fx.Paul, fx.Corp, 2026, common_, true},    // an operation that year
      {fx.Paul, fx.Corp, 2027, common_, false},   // no pay that year
      {fx.Paul, fx.Corp, 2025, TCrpShrTypeSet{SHRTYPE_PREF}, false},
      {fx.Paul, fx.Trust, 2025, any, false},
      {fx.Kid, nullptr, 2027, any, true},          // any corporation
      {fx.Kid, nullptr, 2027, common_, false},
      {fx.Kid, nullptr, -1, any, true},
      {fx.Mary, fx.Corp, 2025, common_, false},
      {fx.Mary, fx.Corp, -1, common_, true},
      {fx.Kid, fx.Corp, -1, any, false},           // only positive shares with year -1
      {fx.Kid, fx.Corp, 0, any, true},             // every pay, operations count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.party->FirstName() + " " + std::to_string(c.year));
    EXPECT_EQ(md.PartyOwnsCSharesInYear(c.party, c.corp, c.year, c.types), c.expected);
  }
}
