
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "items/core/ZQFnFinItem.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;
using zqtest::PlanFixture;

TParticipant* AddPerson(TModelData& md, std::int32_t id, std::uint8_t status, std::uint8_t rel,
                        const std::string& name, TDateTime born, TDateTime dies) {
  auto p = std::make_unique<TParticipant>();
  p->ID = id;
  p->fStatus = status;
  p->fRelStatus = rel;
  p->fFirstName = name;
  p->fBirthday = born;
  p->LifeExp = dies;
  TParticipant* raw = p.get();
  md.Participants.Add(std::move(p));
  return raw;
}

// A record text: owner, successors, and contingent successors after "|" when given.
std::string Rec(TParticipant* owner, std::vector<std::pair<TParty*, double>> shares,
                std::vector<std::pair<TParty*, double>> contingent = {}) {
  TBenef b;
  b.Participant = owner;
  for (auto& [p, s] : shares) b.AddShare(p, s);
  if (!contingent.empty()) {
    b.Contingent = std::make_unique<TSharesList>();
    for (auto& [p, s] : contingent) b.Contingent->AddShare(p, s);
  }
  return b.Encode();
}

// "id:share" of every entry, in order.
std::string Shares(const TSharesList* sl) {
  std::string r;
  if (!sl) return "nil";
  for (int k = 0; k < sl->Count(); ++k) {
    if (!r.empty()) r += " ";
    const TPayer* p = sl->Get(k);
    r += (p->Party ? std::to_string(p->Party->ID) : std::string("?")) + ":" +
         FloatToStrDot(p->Share);
  }
  return r;
}

// Each record as "owner=shares[|contingent]".
std::string Records(const TBenefList* l) {
  std::string r;
  for (const TBenef* b : *l) {
    if (!r.empty()) r += "; ";
    r += (b->Participant ? std::to_string(b->Participant->ID) : std::string("-")) + "=" +
         Shares(b);
    if (b->Contingent) r += "|" + Shares(b->Contingent.get());
  }
  return r;
}

// ---------------------------------------------------------------------------------------------
// Text form

TEST(BenefText, EdgeTextsDecodeAndEncode) {
  PlanFixture fx;
  const std::string paul = Rec(fx.Paul, {{fx.Mary, 100}});
  const std::string mary = Rec(fx.Mary, {{fx.Kid, 50}, {fx.Paul, 50}}, {{fx.Kid, 100}});
  struct Case {
    std::string text;
    std::string records;
  } cases[] = {
      {"", ""},
      {paul, "2=3:100"},
      {paul + "/", "2=3:100"},
      {"/" + paul, "-=; 2=3:100"},
      {paul + "/" + mary, "2=3:100; 3=4:50 2:50|4:100"},
      // A participant the model does not know gives a record without it.
      {"99:1,0,0,0,0,-1,0,0,0,0:3,100", "-=3:100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::unique_ptr<TBenefList> lst;
    TFinItem::StrToBenefsX(fx.Model->Participants, c.text, lst);
    ASSERT_NE(lst, nullptr);
    EXPECT_EQ(lst->FinItem, nullptr);
    EXPECT_EQ(Records(lst.get()), c.records);
    TFinItem::ClearBenefs(lst.get());
  }

  // Round trip, and the same list decoded again frees the old records first.
  std::unique_ptr<TBenefList> lst;
  TFinItem::StrToBenefsX(fx.Model->Participants, paul + "/" + mary, lst);
  EXPECT_EQ(TFinItem::BenefsToStrX(lst.get()), paul + "/" + mary);
  TFinItem::StrToBenefsX(fx.Model->Participants, mary, lst);
  EXPECT_EQ(lst->Count(), 1);
  TFinItem::ClearBenefs(lst.get());
  EXPECT_EQ(TFinItem::BenefsToStrX(lst.get()), "");
  EXPECT_EQ(TFinItem::BenefsToStrX(nullptr), "");

  // An item without beneficiaries writes no "Benef" key; ClearBenefs on a nil list creates one
  // linked to the item.
  TFinItem* item = fx.NewItem(100);
  item->SpecProps().SetValue("Benef", paul);
  item->StrToBenefs(false, false);
  EXPECT_EQ(Records(item->Benefs()), "2=3:100");
  TFinItem::ClearBenefs(item->lBenefs, item);
  item->BenefsToStr();
  EXPECT_EQ(item->SpecProps().IndexOfName("Benef"), -1);
  item->ClearBenefsX();
  EXPECT_EQ(item->lBenefs, nullptr);
  TFinItem::ClearBenefs(item->lBenefs, item);
  EXPECT_EQ(item->lBenefs->FinItem, item);
}

TEST(BenefText, FindMatchesByParticipantID) {
  PlanFixture fx;
  TBenefList l;
  TBenef none, paul;
  paul.Participant = fx.Paul;
  l.Add(&none);
  l.Add(&paul);
  TParticipant other;
  other.ID = fx.Paul->ID;
  EXPECT_EQ(l.Find(&other), &paul);
  EXPECT_EQ(l.FindByParticipant(&other), nullptr);
  EXPECT_EQ(l.Find(fx.Mary), nullptr);
  EXPECT_EQ(l.Find(nullptr), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Rebuilding from the payers

TEST(BenefRebuild, OneRecordPerPayerAndNamedSuccessor) {
  PlanFixture fx;
  TFinItem* item = fx.NewItem(100);
  fx.AddPay(item, 2024, 1000, {{fx.Paul, 60}, {fx.Mary, 40}});
  fx.AddPay(item, 2025, 1000, {{fx.Mary, 100}, {fx.NonParty, 0}});
  item->SpecProps().SetValue(
      "Benef", Rec(fx.NonParty, {{fx.Paul, 100}}) + "/" + Rec(fx.Kid, {{fx.Mary, 100}}) + "/" +
                   Rec(fx.Paul, {{fx.Kid, 100}}) + "/" + Rec(fx.Mary, {{fx.Paul, 100}}));
  item->lBenefsAct = std::make_unique<TBenefList>(item);

  item->StrToBenefs(true, false);
  // The non-party pays nothing and nobody names it; the child is named by Paul and gets its own
  // record after the payers, with its content.
  EXPECT_EQ(Records(item->Benefs()), "2=4:100; 3=2:100; 4=3:100");
  EXPECT_EQ(item->lBenefsAct, nullptr);

  // Payers that are no household or body participants give no records, whatever "Benef" holds.
  TFinItem* other = fx.NewItem(100);
  fx.AddPay(other, 2024, 10, {{fx.NonParty, 100}});
  other->SpecProps().SetValue("Benef", item->SpecProps().Values("Benef"));
  EXPECT_EQ(Records(other->Benefs()), "");

  // With the defaults, a payer's record comes from the estate item it owns, kept to household
  // members; an excluded estate item does not count.
  TEntry* estateEntry = fx.AddEntry(110, ItemClassIndex(ItemClassOf(icl::TEstate)), 2);
  TFinItem* excluded = fx.NewItem(estateEntry);
  excluded->ItemOwners = std::make_unique<TItemOwners>();
  excluded->ItemOwners->AddShare(fx.Paul, 2);
  excluded->SetisExclude(true);
  excluded->SpecProps().SetValue("Benef", Rec(fx.Paul, {{fx.Kid, 100}}));
  TFinItem* estate = fx.NewItem(estateEntry);
  estate->ItemOwners = std::make_unique<TItemOwners>();
  estate->ItemOwners->AddShare(fx.Paul, 2);
  estate->SpecProps().SetValue(
      "Benef", Rec(fx.Paul, {{fx.Mary, 50}, {fx.NonParty, 50}}, {{fx.NonParty, 20}, {fx.Kid, 80}}));
  item->StrToBenefs(true, true);
  EXPECT_EQ(Records(item->Benefs()), "2=3:100|4:100; 3=; 4=");
}

// ---------------------------------------------------------------------------------------------
// Active beneficiaries

TEST(BenefActive, WillsContingentsAndJointTenancy) {
  PlanFixture fx;
  TFinItem* will = fx.AddWill(fx.Paul);
  // Gran dies before Paul (2060); Mary and the child outlive him. An estate participant (status
  // 50) dead long ago lives on through the owner's partner of tax status 1 (Mary).
  TParticipant* gran = AddPerson(*fx.Model, 5, 3, 7, "Gran", EncodeDate(1940, 1, 1),
                                 EncodeDate(2050, 1, 1));
  TParticipant* estate = AddPerson(*fx.Model, 6, 50, 0, "Estate", EncodeDate(1950, 1, 1),
                                   EncodeDate(2000, 1, 1));
  estate->SetTaxStatus(100);
  fx.Mary->SetTaxStatus(1);
  struct Case {
    const char* name;
    bool will, joint;
    std::string benef;
    std::string active;
  } cases[] = {
      {"no will, no joint tenancy", false, false, Rec(fx.Paul, {{fx.Mary, 100}}), "2="},
      {"a will: the survivor takes its share", true, false, Rec(fx.Paul, {{fx.Mary, 100}}),
       "2=3:100"},
      {"a will, the owner outlives every successor", true, false,
       Rec(fx.Paul, {{gran, 100}}, {{fx.Mary, 50}, {fx.Kid, 50}}), "2=3:50 4:50"},
      {"a will with a successor dying first", true, false,
       Rec(fx.Paul, {{gran, 40}, {fx.Mary, 60}}, {{fx.Kid, 100}}), "2=4:40 3:60"},
      {"joint tenancy without a will", false, true, Rec(fx.Paul, {{gran, 40}, {fx.Mary, 60}}),
       "2=3:60"},
      {"joint tenancy with a will: the survivors share the first dead's part", true, true,
       Rec(fx.Paul, {{gran, 40}, {fx.Mary, 60}}, {{fx.Kid, 100}}), "2=3:84"},
      {"an estate of a deceased spouse lives on with the partner", true, false,
       Rec(fx.Paul, {{estate, 100}}), "2=6:100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    will->SpecProps().SetValue("WILL", c.will ? "1" : "0");
    TFinItem* item = fx.NewItem(100);
    item->SpecProps().SetValue("JTWROS", c.joint ? "1" : "0");
    fx.AddPay(item, 2024, 1000, {{fx.Paul, 100}});
    item->SpecProps().SetValue("Benef", c.benef);
    item->StrToBenefs(false, false);
    TBenefList* act = item->BenefsAct();
    EXPECT_EQ(Records(act), c.active);
    EXPECT_EQ(item->BenefsAct(), act);  // kept until the beneficiaries change
    EXPECT_EQ(act->FinItem, item);
  }
}

TEST(BenefActive, CorporateModelPassesEveryShareDirectly) {
  PlanFixture fx(PROD_RJ);
  TParticipant* gran = AddPerson(*fx.Model, 5, 3, 7, "Gran", EncodeDate(1940, 1, 1),
                                 EncodeDate(2050, 1, 1));
  TFinItem* item = fx.NewItem(100);
  item->SpecProps().SetValue("Benef", Rec(fx.Paul, {{gran, 40}, {fx.Mary, 60}}, {{fx.Kid, 100}}));
  item->StrToBenefs(false, false);
  EXPECT_EQ(Records(item->BenefsAct()), "2=5:40 3:60");
}

TEST(BenefActive, OwnershipChildKeepsOnlyReachedOwners) {
  PlanFixture fx;
  fx.AddWill(fx.Paul);
  fx.AddWill(fx.Mary);
  TFinItem* parent = fx.NewItem(100);
  TFinItem* own = fx.NewItem(100, parent);
  parent->Ownership = own;
  fx.AddPay(own, 2024, 1000, {{fx.Paul, 100}});
  fx.AddPay(own, 2061, 1000, {{fx.Corp, 100}});  // after the first death (Paul, 2060)
  own->SpecProps().SetValue("Benef",
                            Rec(fx.Paul, {{fx.Mary, 100}}) + "/" + Rec(fx.Mary, {{fx.Kid, 100}}));
  own->StrToBenefs(true, false);
  ASSERT_EQ(Records(own->Benefs()), "2=3:100; 300=; 3=4:100; 4=");
  // Paul pays the first year and names Mary, who names the child; the corporation pays only
  // after the first death.
  EXPECT_EQ(Records(own->BenefsAct()), "2=3:100; 3=4:100; 4=");

  // A gift of the parent to the corporation reaches it too.
  own->ClearActBenefsX();
  auto gift = std::make_unique<TBenef>();
  gift->DspType = DSPGIVE;
  gift->DspParty = fx.Corp;
  parent->lDSPBenefList()->Add(gift.release());
  EXPECT_EQ(Records(own->BenefsAct()), "2=3:100; 300=; 3=4:100; 4=");
}

// ---------------------------------------------------------------------------------------------
// Default beneficiaries

struct DefBenefCase {
  const char* name;
  TProduct product;
  TNewBenef mode;
  std::vector<std::pair<int, double>> firstPay;  // participant ID, share
  std::string benef;                             // "Benef" of the ownership child before
  std::string expected;
  std::string manualOwners = {};
  bool equalLives = false;
};

TEST(BenefDefaults, BuiltOnTheOwnershipChild) {
  PlanFixture probe;
  const std::string paulToKid = Rec(probe.Paul, {{probe.Kid, 100}});
  const std::string maryToKid = Rec(probe.Mary, {{probe.Kid, 100}});
  TBenef change;
  change.DspType = DSPCHNGOWNER;
  change.Participant = probe.Mary;
  change.SetDspDate(EncodeDate(2030, 1, 1));
  change.AddShare(probe.Mary, 100);
  const std::string manual = change.Encode();
  const DefBenefCase cases[] = {
      {"two owners name each other, children as contingents", PROD_KX, nbAlways,
       {{2, 60}, {3, 40}}, "", "2=3:100|4:100; 3=2:100|4:100; 4="},
      {"a sole principal owner: the other principal, who gets its own defaults", PROD_KX, nbAlways,
       {{2, 100}}, "", "2=3:100|4:100; 3=4:100; 4="},
      {"if none: some record has a share, nothing changes", PROD_KX, nbIfNone,
       {{2, 60}, {3, 40}}, paulToKid, "2=4:100; 3=; 4="},
      {"if none: no record has a share, defaults as always", PROD_KX, nbIfNone, {{2, 100}},
       Rec(probe.Paul, {}), "2=3:100|4:100; 3=4:100; 4="},
      {"the first to die: the survivor receives", PROD_KX, nbFirstDead, {{2, 60}, {3, 40}},
       paulToKid + "/" + maryToKid, "2=3:100; 3=4:100; 4="},
      {"the first to die on equal lives is the first payer", PROD_KX, nbFirstDead,
       {{2, 60}, {3, 40}}, paulToKid + "/" + maryToKid, "2=3:100; 3=4:100; 4=", "", true},
      {"a manual owner change moves the defaults to its next year", PROD_KX, nbAlways, {{2, 100}},
       "", "2=4:100; 3=2:100|4:100; 4=", manual},
      {"a corporate plan leaves everything to the non-party", PROD_RJ, nbAlways,
       {{2, 60}, {3, 40}}, "", "2=1:100; 3=1:100"},
      {"never: the beneficiaries are only written and rebuilt", PROD_KX, nbNever, {{2, 100}},
       paulToKid + "/" + maryToKid, "2=4:100; 3=4:100; 4="},
  };
  for (const DefBenefCase& c : cases) {
    SCOPED_TRACE(c.name);
    PlanFixture fx(c.product);
    fx.RemoveBodies();  // the corporation (status 1) would be the first principal to stand in
    if (c.equalLives) fx.Mary->LifeExp = fx.Paul->LifeExp;
    TFinItem* item = fx.NewItem(100);
    TFinItem* own = fx.NewItem(100, item);
    item->Ownership = own;
    TPay* first = fx.AddPay(own, 2024, 1000);
    for (auto [id, share] : c.firstPay) first->AddShare(fx.Model->GetParticipantByID(id), share);
    // The 2031 pay is Mary's alone: the year after the manual owner change.
    fx.AddPay(own, 2031, 1000, {{fx.Mary, 100}});
    own->SpecProps().SetValue("Benef", c.benef);
    own->SpecProps().SetValue("BenefManOwn", c.manualOwners);

    // The defaults are written to "Benef" and decoded again from the payers.
    item->SetDefBenef(c.mode);
    EXPECT_EQ(Records(own->Benefs()), c.expected);
  }
}

// A corporation, trust, joint venture or partnership of a personal plan holds the principals'
// status but never stands in for a principal: the defaults of Paul's item name Mary, then the
// children, as without them; with one principal the children come first, and a body is taken only
// as the first other participant, when no person is left. In the corporate products the bodies
// are the plan's principals and stand in.
TEST(BenefDefaults, TheBodiesOfAPersonalPlanNeverStandInForAPrincipal) {
  struct Case {
    const char* name;
    TProduct product;
    std::function<void(PlanFixture&)> bodies;
    std::vector<std::pair<std::int32_t, double>> firstPay;
    std::string expected;
  };
  const Case cases[] = {
      {"the fixture's corporation, trust and joint venture", PROD_KX, [](PlanFixture&) {}, {{2, 100}},
       "2=3:100|4:100; 3=4:100; 4="},
      {"two owners", PROD_KX, [](PlanFixture&) {}, {{2, 60}, {3, 40}}, "2=3:100|4:100; 3=2:100|4:100; 4="},
      {"a corporation made on the screen", PROD_KX,
       [](PlanFixture& f) {
         f.RemoveBodies();
         ASSERT_NE(f.Model->CreateCorporation(0, true), nullptr);
       },
       {{2, 100}}, "2=3:100|4:100; 3=4:100; 4="},
      {"a joint venture and a partnership made on the screen", PROD_KX,
       [](PlanFixture& f) {
         f.RemoveBodies();
         ASSERT_NE(f.Model->CreateCorporation(1, true), nullptr);
         ASSERT_NE(f.Model->CreateCorporation(2, true), nullptr);
       },
       {{2, 100}}, "2=3:100|4:100; 3=4:100; 4="},
      {"one principal: the child, then the corporation as the first other participant", PROD_KX,
       [](PlanFixture& f) {
         f.Model->Participants.Delete(f.Model->Participants.IndexOf(f.Mary));
         f.Mary = nullptr;
       },
       {{2, 100}},
       "2=4:100|300:100; 4=; 300="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlanFixture fx(c.product);
    c.bodies(fx);
    TFinItem* item = fx.NewItem(100);
    TFinItem* own = fx.NewItem(100, item);
    item->Ownership = own;
    TPay* first = fx.AddPay(own, 2024, 1000);
    for (auto [id, share] : c.firstPay) first->AddShare(fx.Model->GetParticipantByID(id), share);
    item->SetDefBenef(nbAlways);
    EXPECT_EQ(Records(own->Benefs()), c.expected);
  }
  // A corporate plan's corporation is one of its principals.
  PlanFixture corp(PROD_RJ);
  corp.Model->Participants.Delete(corp.Model->Participants.IndexOf(corp.Mary));
  corp.Mary = nullptr;
  TSharesList alt;
  corp.Model->FindAltBenef(corp.Paul, nullptr, alt, true);
  EXPECT_EQ(Shares(&alt), "300:100");
}

TEST(BenefDefaults, WithoutOwnershipChildOrPaysNothingIsBuilt) {
  PlanFixture fx;
  TFinItem* item = fx.NewItem(100);
  item->SetDefBenef(nbAlways);
  EXPECT_EQ(item->lBenefs, nullptr);

  TFinItem* own = fx.NewItem(100, item);
  item->Ownership = own;
  own->SpecProps().SetValue("Benef", Rec(fx.Paul, {{fx.Kid, 100}}));
  item->SetDefBenef(nbAlways);
  EXPECT_EQ(Records(own->Benefs()), "");
  EXPECT_EQ(own->SpecProps().IndexOfName("Benef"), -1);
}

// An item whose filter drops the defaults of one participant.
class TFilteredItem : public TFinItem {
public:
  using TFinItem::TFinItem;
  std::int32_t Dropped = 0;
  void FilterBenef(std::unique_ptr<TBenef>& Benef) override {
    if (Benef->Participant && Benef->Participant->ID == Dropped) Benef.reset();
  }
};

TEST(BenefDefaults, RecordsTheFilterDropsAreNotAdded) {
  static const TItemClassInfo kFiltered{"TFilteredItem", std::int16_t(icl::TFinItem),
                                        &NewItem<TFilteredItem>, true};
  PlanFixture fx;
  fx.RemoveBodies();
  std::unique_ptr<TFinItem> made = kFiltered.Create(fx.Entry(100), ++fx.Model->LastItemID,
                                                    fx.Model.get());
  auto* item = static_cast<TFilteredItem*>(fx.Model->Add(std::move(made)));
  TFinItem* own = fx.NewItem(100, item);
  item->Ownership = own;
  TPay* first = fx.AddPay(own, 2024, 1000, {{fx.Paul, 100}});

  // Paul's record is dropped: no record of his successor follows it.
  item->Dropped = fx.Paul->ID;
  item->SetDefBenef(nbAlways);
  EXPECT_EQ(Records(own->Benefs()), "2=");

  // Mary's second record is dropped; Paul's stays.
  item->Dropped = fx.Mary->ID;
  item->SetDefBenef(nbAlways);
  EXPECT_EQ(Records(own->Benefs()), "2=3:100|4:100; 3=; 4=");

  // Two owners: the dropped one keeps only the record the rebuild gives every payer.
  first->AddShare(fx.Mary, 0);
  item->SetDefBenef(nbAlways);
  EXPECT_EQ(Records(own->Benefs()), "2=3:100|4:100; 3=; 4=");
}

// ---------------------------------------------------------------------------------------------
// Dispositions

std::unique_ptr<TBenef> Disp(TDspType type, TDateTime date, int tag = 0) {
  auto b = std::make_unique<TBenef>();
  b->DspType = type;
  b->SetDspDate(date);
  b->DspItemID = tag;
  return b;
}

std::string Tags(const TBenefList& l) {
  std::string r;
  for (const TBenef* b : l) r += std::to_string(b->DspItemID);
  return r;
}

TEST(BenefDispositions, AddKeepsDateOrderAndTheOrderOfOneDate) {
  PlanFixture fx;
  TFinItem* item = fx.NewItem(100);
  TDSPBenefList& l = *item->lDSPBenefList();
  EXPECT_EQ(l.Add(Disp(DSPSELL, EncodeDate(2030, 1, 1), 1).release()), 0);
  EXPECT_EQ(l.Add(Disp(DSPGIVE, EncodeDate(2025, 1, 1), 2).release()), 1);
  EXPECT_EQ(l.Add(Disp(DSPDONATE, EncodeDate(2030, 1, 1), 3).release()), 2);
  EXPECT_EQ(l.Add(Disp(DSPNONE, EncodeDate(2030, 1, 1), 4).release()), 3);
  EXPECT_EQ(Tags(l), "2134");
}

TEST(BenefDispositions, DeleteByYearCountsGiftsInTheYearBefore) {
  struct Case {
    TDspType type;
    int from, to;
    bool removed;
  } cases[] = {
      {DSPGIVE, 2029, 2029, true},  {DSPGIVE, 2030, 2030, false},
      {DSPSELL, 2030, 2030, true},  {DSPSELL, 2029, 2029, false},
      {DSPSELL, 2025, 2035, true},  {DSPSELL, 2030, -1, false},
  };
  PlanFixture fx;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.type)) + " " + std::to_string(c.from) + ".." +
                 std::to_string(c.to));
    TFinItem* item = fx.NewItem(100);
    TDSPBenefList& l = *item->lDSPBenefList();
    l.Add(Disp(c.type, EncodeDate(2030, 7, 1), 1).release());
    l.Add(Disp(DSPSELL, EncodeDate(2040, 7, 1), 2).release());
    EXPECT_EQ(l.DeleteBenefFromToDate(c.from, c.to), c.removed);
    EXPECT_EQ(Tags(l), c.removed ? "2" : "12");
  }
}

TEST(BenefDispositions, NotifyDropsWhatFollowsAFinalDisposition) {
  PlanFixture fx;
  TFinItem* item = fx.NewItem(100);
  TDSPBenefList& l = *item->lDSPBenefList();
  l.Add(Disp(DSPGIVE, EncodeDate(2025, 1, 1), 1).release());
  l.Add(Disp(DSPNONE, EncodeDate(2025, 6, 1), 2).release());
  l.Add(Disp(DSPSELL, EncodeDate(2026, 1, 1), 3).release());
  l.Add(Disp(DSPGIVE, EncodeDate(2026, 6, 1), 4).release());
  l.Add(Disp(DSPDONATE, EncodeDate(2027, 1, 1), 5).release());
  l.Notify();
  EXPECT_EQ(Tags(l), "123");
  l.Notify();
  EXPECT_EQ(Tags(l), "123");

  // The list is decoded from "DSP" on first read; clearing drops the setting and the records and
  // leaves an empty list.
  item = fx.NewItem(100);
  item->SetdtStart(EncodeDate(2024, 1, 1));
  item->SetdtEnd(EncodeDate(2040, 12, 31));
  item->SpecProps().SetValue("DSP", "1," + FloatToStrDot(EncodeDate(2030, 1, 1)) + ",0,0,0,0,0,0|");
  EXPECT_EQ(item->lDSPBenefList()->Count(), 1);
  item->ClearAndFreeDSPBenefList();
  EXPECT_EQ(item->SpecProps().IndexOfName("DSP"), -1);
  ASSERT_NE(item->fDSPBenefList, nullptr);
  EXPECT_EQ(item->lDSPBenefList()->Count(), 0);
  EXPECT_EQ(item->lDSPBenefList()->FinItem, item);
}

}  // namespace
