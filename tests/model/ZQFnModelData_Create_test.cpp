// Creating and deleting items: dates and first pays of a new item, the reused asset header, the
// chain of parents, the deletion rules and the deletion of a participant.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnOwned.h"
#include "items/core/ZQFnPay.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/corporate/ZQFnKeyEmpl.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModels.h"
#include "model/ZQProjHdr.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "platform/ZQFiles.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/TestUtil.h"

using namespace zq;
using zqtest::PlanFixture;

namespace {

// A share list filled in place (share lists do not copy).
struct Owners : TSharesList {
  Owners(std::initializer_list<std::pair<TParty*, double>> l) {
    for (auto& [p, sh] : l) AddShare(p, sh);
  }
};

std::unique_ptr<TFinItem> Own(TFinItem* Item) { return std::unique_ptr<TFinItem>(Item); }

}  // namespace

// A test's entry that takes the place of a default chart's entry leaves that entry alive, with
// its descendants, for the items already made from it, as long as the fixture lives; the fixture
// frees it when it goes, so that fixtures made one after another (a fuzz target makes one an
// input) hold no more than one.
TEST(CreateFinItem, ADefaultEntryReplacedByATestsEntryLivesAsLongAsItsFixture) {
  const TEntries* chart = nullptr;
  {
    PlanFixture fx;
    chart = fx.Chart.get();
    TEntry* old = nullptr;
    for (TEntry* e : fx.Chart->lEntriesByID)
      if (!e->Parent && !e->Children.Empty() && e->EntryID > 104) old = e;
    ASSERT_NE(old, nullptr);
    TFinItem* item = fx.NewItem(old);
    const std::int32_t id = old->EntryID;
    const std::string name = old->fName;
    TEntry* mine = fx.AddEntry(id, 0, 2);
    EXPECT_EQ(fx.Entry(id), mine);
    EXPECT_EQ(fx.Entry(old->Children[0]->EntryID), nullptr);
    ASSERT_EQ(item->Entry(), old);
    EXPECT_EQ(item->Entry()->fName, name);
    EXPECT_EQ(zqtest::UnplacedChartEntries().at(chart).size(), 1u);
  }
  EXPECT_EQ(zqtest::UnplacedChartEntries().count(chart), 0u);
}

TEST(CreateFinItem, DatesValueAndFirstPay) {
  PlanFixture fx;
  fx.Model->Share1 = 70;
  TEntry* e = fx.Entry(100);
  e->Accounts = "E";
  {
    SCOPED_TRACE("top level, one principal: this year to the owner's death, pay of this year");
    Owners o({{fx.Paul, 100}});
    auto item = Own(fx.Model->CreateFinItem(e, "", nullptr, &o));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->Name(), "Plain item");
    EXPECT_EQ(item->dtStart(), EncodeDate(2024, 1, 1));
    EXPECT_EQ(item->dtEnd(), fx.Paul->LifeExp);  // the owner's life expectancy is earlier than Dec 31
    EXPECT_TRUE(item->Status().Contains(isDirty));
    ASSERT_EQ(item->Pays()->Count() >= 1, true);
    EXPECT_EQ(item->Pays()->Get(0)->Year(), 2024);
    EXPECT_EQ(item->ItemID(), fx.Model->LastItemID - 1);  // then its default child
    // The default child came along and every item is in the indexes.
    ASSERT_EQ(item->Children.Count(), 1);
    EXPECT_EQ(item->Children.Get(0)->Entry()->EntryID, 104);
    EXPECT_LT(item->Children.Get(0)->ItemID(), 0);  // not stored: a negative number
    EXPECT_GE(fx.Model->GetFinItemListByEntryID(100)->IndexOf(item.get()), 0);
    EXPECT_GE(fx.Model->GetFinItemListByEntryID(104)->IndexOf(item->Children.Get(0)), 0);
  }
  {
    SCOPED_TRACE("a shared expense of the principals is split by Share1");
    Owners o({{fx.Paul, 50}, {fx.Mary, 50}});
    auto item = Own(fx.Model->CreateFinItem(e, "Shared", nullptr, &o));
    EXPECT_DOUBLE_EQ(o.Get(0)->Share, 70);
    EXPECT_DOUBLE_EQ(o.Get(1)->Share, 30);
    EXPECT_DOUBLE_EQ(item->Pays()->Get(0)->ShareVal(fx.Mary), 30);
    // To the later death (Mary's); the corporation, trust and joint venture of the plan, which
    // end in 2100, are no principals and do not stretch it.
    EXPECT_EQ(item->dtEnd(), fx.Mary->LifeExp);
  }
  {
    SCOPED_TRACE("a young household member's expense is paid by the principals");
    fx.RemoveBodies();
    TEntry* parent = fx.AddEntry(110, 0, 1);
    TEntry* kidExp = fx.AddEntry(111, 0, 2, FP_ALL, parent);
    kidExp->Accounts = "E";
    kidExp->fHint = "Kid expense";
    Owners o({{fx.Kid, 100}});
    auto item = Own(fx.Model->CreateFinItem(kidExp, "", nullptr, &o));
    const TPay* pay = item->Pays()->Get(0);
    EXPECT_DOUBLE_EQ(pay->ShareVal(fx.Paul), 70);
    EXPECT_DOUBLE_EQ(pay->ShareVal(fx.Mary), 30);
    EXPECT_DOUBLE_EQ(pay->ShareVal(fx.Kid), 0);
    EXPECT_EQ(item->dtStart(), EncodeDate(2024, 1, 1));
  }
}

TEST(CreateFinItem, ValueMarkerAndAncestorValue) {
  PlanFixture fx;
  TEntry* parentE = fx.AddEntry(120, 0, 2);
  parentE->fHint = "Parent";
  TEntry* plain = fx.AddEntry(121, 0, 2, FP_ALL, parentE);
  plain->fHint = "Takes value";
  TEntry* marked = fx.AddEntry(122, 0, 2, FP_ALL, parentE);
  marked->fHint = "Marked";
  marked->Val = 0.0010012;  // within 1e-7 of the marker... not quite: off by 2e-7
  Owners o({{fx.Paul, 100}});
  TFinItem* parent = fx.Model->AddCreated(fx.Model->CreateFinItem(parentE, "", nullptr, &o));
  parent->SetValue(5000);
  parent->SetdtEnd(EncodeDate(2040, 12, 31));
  TFinItem* a = fx.Model->CreateFinItem(plain, "", parent, &o);
  EXPECT_DOUBLE_EQ(a->Value(), 5000);
  EXPECT_EQ(a->dtEnd(), EncodeDate(2040, 12, 31));
  TFinItem* b = fx.Model->CreateFinItem(marked, "", parent, &o);
  EXPECT_DOUBLE_EQ(b->Value(), 0.0010012);  // outside the tolerance: the entry's value stays
  marked->Val = 0.00100105;
  TFinItem* c = fx.Model->CreateFinItem(marked, "", parent, &o);
  EXPECT_DOUBLE_EQ(c->Value(), 0);  // the marker: 0, never the ancestor's value
  EXPECT_EQ(parent->Children.Count(), 3);
}

TEST(CreateFinItem, PayStartAndPayType) {
  // PayStart -65 and PayType 10 for a person born in 1960: pays from 2015 (raised to the
  // current year) and an end on Dec 31 of 2025, or of CurYear + 2 once 2025 is past.
  struct Case {
    int curYear;
    int firstPay;
    int endYear;
  } cases[] = {{2012, 2015, 2025}, {2024, 2024, 2025}, {2025, 2025, 2027}, {2030, 2030, 2032}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.curYear);
    PlanFixture fx;
    TCurDateGuard date(std::int32_t(EncodeDate(c.curYear, 1, 1)));
    fx.Paul->fBirthday = EncodeDate(1960, 3, 1);
    TEntry* e = fx.AddEntry(130, 0, 2);
    e->fHint = "Pension";
    e->PayStart = -65;
    e->PayType = 10;
    Owners o({{fx.Paul, 100}});
    auto item = Own(fx.Model->CreateFinItem(e, "", nullptr, &o));
    ASSERT_GE(item->Pays()->Count(), 1);
    EXPECT_EQ(item->Pays()->Get(0)->Year(), c.firstPay);
    EXPECT_EQ(item->dtEnd(), EncodeDate(c.endYear, 12, 31));
  }
}

TEST(CreateFinItem, NoNameNoItemAndTheNamingHook) {
  PlanFixture fx;
  TEntry* e = fx.AddEntry(140, 0, 2);  // no hint
  Owners o({{fx.Paul, 100}});
  const int before = fx.Model->LastItemID;
  EXPECT_EQ(fx.Model->CreateFinItem(e, "", nullptr, &o), nullptr);
  EXPECT_EQ(fx.Model->LastItemID, before);
  int asked = 0;
  fx.Model->OnName = [&](TModelData* s, TEntry* en, TFinItem*, std::string& n) {
    ++asked;
    EXPECT_EQ(s, fx.Model.get());
    n = "Named " + std::to_string(en->EntryID) + n;
  };
  auto item = Own(fx.Model->CreateFinItem(e, "_x", nullptr, &o));
  EXPECT_EQ(item->Name(), "Named 140_x");
  Own(fx.Model->CreateFinItem(e, "Given", nullptr, &o));
  EXPECT_EQ(asked, 1);
}

TEST(CreateFinItem, AssetHeaderOfTheSameOwnersIsReused) {
  PlanFixture fx;
  fx.AddSampleItems();  // Header: joint (flag 4) by Paul and Mary
  Owners both({{fx.Paul, 50}, {fx.Mary, 50}});
  const int before = fx.Model->LastItemID;
  EXPECT_EQ(fx.Model->CreateFinItem(fx.Entry(102), "", nullptr, &both), fx.Header);
  EXPECT_EQ(fx.Header->SpecProps().Values("SHOWFOR"), "-1");
  EXPECT_EQ(fx.Model->LastItemID, before);
  // Paul alone has no header of his own: a new one.
  Owners paul({{fx.Paul, 100}});
  auto mine = Own(fx.Model->CreateFinItem(fx.Entry(102), "", nullptr, &paul));
  EXPECT_NE(mine.get(), fx.Header);
}

TEST(CreateFinItem, NeedsModelStartsAfterTheNeedYearAndModelInfoMayBeMissing) {
  PlanFixture fx;
  TModelInfoRec info;
  info.Needs = NEEDS_KX_L;
  info.Party = fx.Paul->ID;
  TModelData md(PROD_KX, &info, nullptr, nullptr, nullptr, "", fx.Chart.get());
  md.Participants.Add(fx.Paul);
  md.AddInsNeedHdr(std::uint8_t(NEEDS_KX_L), fx.Paul, EncodeDate(2026, 5, 1));
  Owners o({{fx.Paul, 100}});
  TFinItem* item = md.AddCreated(md.CreateFinItem(fx.Entry(100), "", nullptr, &o));
  EXPECT_EQ(item->dtStart(), EncodeDate(2027, 1, 1));
  EXPECT_EQ(item->Pays()->Get(0)->Year(), 2027);
  EXPECT_EQ(md.NeedYear(), 2026);
  // Only items starting after the need year may go.
  item->SetdtStart(EncodeDate(2026, 1, 1));
  EXPECT_FALSE(md.CanDeleteItem(item, true));
  EXPECT_TRUE(md.CanDeleteItem(item, false));
  item->SetdtStart(EncodeDate(2027, 1, 1));
  EXPECT_TRUE(md.CanDeleteItem(item, true));
  md.Clear();
  md.Participants.Clear();
  // The fixture's model has no model-list record at all.
  EXPECT_EQ(fx.Model->NeedType(), 0);
  EXPECT_EQ(fx.Model->NeedYear(), 0);
  EXPECT_TRUE(fx.Model->CanDeleteItem(fx.Model->AddCreated(fx.Model->CreateFinItem(fx.Entry(100), "", nullptr, &o)), true));
}

TEST(AddEntry, FindsTheOwnedItemAndRefusesAPartyThatMayNotHoldIt) {
  PlanFixture fx;
  TEntry* root = fx.AddEntry(150, 0, 1);
  root->fHint = "Root";
  TEntry* leaf = fx.AddEntry(152, 0, 2, FP_ALL, root);
  leaf->fHint = "Leaf";
  fx.Type(1)->Multi = false;
  fx.Type(2)->Multi = false;
  TFinItem* top = fx.NewItem(150);
  top->ItemOwners = std::make_unique<TItemOwners>();
  top->ItemOwners->AddShare(fx.Paul, kOwnerFlagOwner);
  TFinItem* item = fx.NewItem(152, top);

  bool found = false;
  EXPECT_EQ(fx.Model->AddEntry(nullptr, 152, fx.Paul->ID, found), item);
  EXPECT_TRUE(found);
  // From an item selected on the entry's path.
  EXPECT_EQ(fx.Model->AddEntry(item, 152, fx.Paul->ID, found), item);
  EXPECT_TRUE(found);

  // Refused for the child, whom the leaf's rule leaves out: no item of the chain is made.
  leaf->Parties = "1";
  const int items = fx.Model->LastItemID;
  try {
    fx.Model->AddEntry(nullptr, 152, fx.Kid->ID, found);
    FAIL() << "no error";
  } catch (const TModelData::EEntryOwner& e) {
    EXPECT_STREQ(e.what(), "This party cannot have this entry.");
  }
  EXPECT_FALSE(found);
  EXPECT_EQ(fx.Model->LastItemID, items);
  EXPECT_EQ(fx.Model->Count(), 1);
  EXPECT_EQ(fx.Model->AddEntry(nullptr, 999999, fx.Kid->ID, found), nullptr);
}

TEST(CanDeleteItem, Rules) {
  PlanFixture fx;
  auto row = [](icl::TItemClassId id) { return ItemClassIndex(ItemClassOf(id)); };
  TEntry* def = fx.AddEntry(160, 0, 2);
  def->I_T = 20;
  fx.AddEntry(161, row(icl::TLSExp), 2);
  fx.AddEntry(885, row(icl::TResidence), 2);
  fx.AddEntry(886, row(icl::TResidence), 2);
  fx.AddEntry(162, row(icl::TRentProp), 2);
  fx.AddEntry(948, 0, 2);
  TFinItem* defItem = fx.NewItem(160);
  TFinItem* plain = fx.NewItem(100);
  TFinItem* holder = fx.NewItem(100);
  fx.NewItem(161, holder);
  TFinItem* res1 = fx.NewItem(885);
  res1->SpecProps().SetValue("OWN", "2");
  res1->ItemOwners = std::make_unique<TItemOwners>();
  res1->ItemOwners->AddShare(fx.Paul, 2);
  TFinItem* rent = fx.NewItem(162);
  rent->SpecProps().SetValue("ConversedFromID", "7");
  TFinItem* primary = fx.NewItem(948);
  fx.AddEntry(163, row(icl::TInsurance), 2);
  fx.AddEntry(164, row(icl::TAnnuity), 2);
  fx.AddEntry(165, row(icl::TAsset), 2);
  fx.AddEntry(166, row(icl::TRJEmpSal), 2);
  TFinItem* insurance = fx.NewItem(163);
  TFinItem* annuity = fx.NewItem(164, insurance);
  TFinItem* freeAnnuity = fx.NewItem(164);
  // An asset transferred from another: the source's beneficiary hands it over by its ID.
  TFinItem* source = fx.NewItem(165);
  TFinItem* target = fx.NewItem(165);
  TFinItem* ownership = fx.NewItem(100, source);
  source->Ownership = ownership;
  ownership->lBenefs = std::make_unique<TBenefList>(ownership);
  auto* b = new TBenef;
  b->Participant = fx.Paul;
  b->DspType = DSPTRANSIND;
  b->DspParty = fx.Mary;
  b->DspItemID = target->ItemID();
  ownership->lBenefs->Add(b);
  TFinItem* untouched = fx.NewItem(165);
  for (TFinItem* i : {target, untouched}) ItemAs<TFinanced>(i)->FTransFromID = source->ItemID();
  // An insurance transferred from another insurance stays too.
  TFinItem* fromPolicy = fx.NewItem(163);
  ItemAs<TFinanced>(fromPolicy)->FTransFromID = insurance->ItemID();
  TFinItem* salary = fx.NewItem(166);
  ItemAs<TRJEmpSal>(salary)->Employee = fx.Kid;
  struct Case {
    const char* what;
    TFinItem* item;
    bool can;
  } cases[] = {{"a default item", defItem, false},
               {"a plain item", plain, true},
               {"a living-expense item below", holder, false},
               {"a person's last residence", res1, false},
               {"a converted rental", rent, false},
               {"a primary account", primary, false},
               {"an annuity of an insurance", annuity, false},
               {"an insurance holding an annuity", insurance, true},
               {"an annuity of its own", freeAnnuity, true},
               {"the target of a transfer", target, false},
               {"an asset the transfer does not name", untouched, true},
               {"an insurance transferred from another", fromPolicy, false},
               {"a corporate salary of an employee", salary, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(fx.Model->CanDeleteItem(c.item, false), c.can);
  }
  TFinItem* res2 = fx.NewItem(886);
  res2->SpecProps().SetValue("OWN", "2");
  res2->ItemOwners = std::make_unique<TItemOwners>();
  res2->ItemOwners->AddShare(fx.Paul, 2);
  EXPECT_TRUE(fx.Model->CanDeleteItem(res1, false));  // a second record: the first may go
}

TEST(DeleteFinItemX, SubtreeGoesChildrenFirstPicturesHiddenListsBlanked) {
  PlanFixture fx;
  zqtest::TempDir dir;
  TModels models(dir.Str(), "db", "M");
  const int mi = models.Add("Plan", 0, NEEDS_NONE, 0);
  TModelData md(PROD_KX, models.Get(mi), &models, nullptr, nullptr, "", fx.Chart.get());
  const std::string folder = ExtractFilePath(md.ItemPicName(1));
  ASSERT_FALSE(folder.empty());
  ASSERT_TRUE(ForceDirectories(folder));
  md.Participants.Add(fx.Paul);
  Owners o({{fx.Paul, 100}});
  TFinItem* top = md.AddCreated(md.CreateFinItem(fx.Entry(100), "", nullptr, &o));
  TFinItem* child = md.CreateFinItem(fx.Entry(100), "Child", top, &o);
  TFinItem* keep = md.AddCreated(md.CreateFinItem(fx.Entry(100), "Keep", nullptr, &o));
  for (TFinItem* i : {top, child, keep}) std::ofstream(ToOsPath(md.ItemPicName(i->ItemID()))) << "jpg";
  const std::int32_t topID = top->ItemID(), childID = child->ItemID(), keepID = keep->ItemID();
  md.FindByEntryID(nullptr, {100}, false);
  ASSERT_EQ(md.SearchResult.Count(), 3);
  const int resultLen = md.SearchResult.Count();

  md.DeleteFinItemX(top, true, true);
  EXPECT_EQ(md.Count(), 1);
  EXPECT_EQ(md.Get(0), keep);
  EXPECT_EQ(md.SearchResult.Count(), resultLen);  // blanked, not shortened
  int blanks = 0;
  for (int i = 0; i < md.SearchResult.Count(); ++i) blanks += md.SearchResult.Get(i) == nullptr;
  EXPECT_EQ(blanks, resultLen - 1);
  for (TFinItemList* l : {md.GetFinItemListByEntryID(100), md.GetFinItemListByEntryID(104)})
    for (TFinItem* i : *l) EXPECT_TRUE(i == keep || i->Parent() == keep);
  auto exists = [&](const std::string& n) { return FileExists(folder + n); };
  EXPECT_FALSE(exists("F" + std::to_string(topID) + ".jpg"));
  EXPECT_TRUE(exists("~F" + std::to_string(topID) + ".jpg"));
  EXPECT_TRUE(exists("~F" + std::to_string(childID) + ".jpg"));
  EXPECT_TRUE(exists("F" + std::to_string(keepID) + ".jpg"));
  EXPECT_FALSE(keep->Status().Contains(isDirty));
  md.Clear();
  md.Participants.Clear();
}

namespace {

// Every party an item still points at: pays, owners, payers, fixed owner, beneficiary records.
std::set<const TParty*> PartiesReferenced(TModelData& md) {
  std::set<const TParty*> r;
  auto list = [&](const TSharesList* l) {
    if (l)
      for (int i = 0; i < l->Count(); ++i) r.insert(l->Get(i)->Party);
  };
  md.ForEachItem([&](TFinItem* i) {
    if (i->Pays())
      for (TPay* p : *i->Pays()) list(p);
    list(i->ItemOwners.get());
    list(i->ItemPayers.get());
    r.insert(i->FixedOwner());
    for (TBenefList* bl : {i->lBenefs.get(), i->lBenefsAct.get()})
      if (bl)
        for (TBenef* b : *bl) {
          r.insert(b->Participant);
          r.insert(b->DspParty);
          list(b);
          list(b->Contingent.get());
        }
  });
  r.erase(nullptr);
  return r;
}

}  // namespace

TEST(DeleteParticipant, NoReferenceToTheDeletedPartyRemains) {
  // Each kind of party deleted from the full fixture model, then every item walked.
  struct Case {
    const char* who;
    TParticipant* (*pick)(PlanFixture&);
  } cases[] = {
      {"principal", [](PlanFixture& f) { return f.Paul; }},
      {"second principal", [](PlanFixture& f) { return f.Mary; }},
      {"household", [](PlanFixture& f) { return f.Kid; }},
      {"non party", [](PlanFixture& f) { return f.NonParty; }},
      {"corporation", [](PlanFixture& f) -> TParticipant* { return f.Corp; }},
      {"trust", [](PlanFixture& f) -> TParticipant* { return f.Trust; }},
      {"joint venture", [](PlanFixture& f) -> TParticipant* { return f.JV; }},
      {"corporate participant", [](PlanFixture& f) -> TParticipant* { return f.CorpPart; }},
      {"other party", [](PlanFixture& f) -> TParticipant* {
         auto o = std::make_unique<TParticipant>();
         o->ID = 5;
         o->UID = 5005;
         o->fStatus = 3;
         o->fFirstName = "Friend";
         o->LifeExp = EncodeDate(2070, 1, 1);
         TParticipant* raw = o.get();
         f.Model->Participants.Add(std::move(o));
         return raw;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    PlanFixture fx;
      fx.AddFullModel();
    TParticipant* p = c.pick(fx);
    // A fixed owner, a beneficiary record, a payer share and settings that name the party.
    // (The sample's Account has no owners at all, so it goes with any party: these sit elsewhere.)
    fx.Account2->FFixedOwner = p;
    fx.Account2->SpecProps().SetValue("FIXEDOWNER", std::to_string(p->ID));
    fx.Header->SpecProps().SetValue("SURVBENEF", std::to_string(p->ID) + ":50," +
                                                     std::to_string(fx.Mary == p ? fx.Paul->ID : fx.Mary->ID) + ":50");
    fx.AddPay(fx.Account2, 2025, 100, {{p, 50}, {fx.Kid == p ? fx.Paul : fx.Kid, 50}});
    fx.Account2->lBenefs = std::make_unique<TBenefList>(fx.Account2);
    auto* b = new TBenef;
    b->Participant = fx.Paul == p ? fx.Mary : fx.Paul;
    b->AddShare(p, 100);
    b->DspParty = p;
    fx.Account2->lBenefs->Add(b);
    fx.Model->RealParticipantsS = std::make_unique<TParticipantList>();
    fx.Model->RealParticipantsS->Add(p);
    ASSERT_TRUE(fx.Model->PrincipalParty1());
    const std::int32_t id = p->ID;

    fx.Model->DeleteParticipant(id);
    EXPECT_EQ(fx.Model->GetParticipantByID(id), nullptr);
    EXPECT_EQ(fx.Model->RealParticipantsS, nullptr);
    const TParticipant* p1 = fx.Model->PrincipalParty1();
    EXPECT_TRUE(p1 == nullptr || p1->ID != id);
    // The addresses of freed parties are never dereferenced: only compared.
    EXPECT_EQ(PartiesReferenced(*fx.Model).count(p), 0u);
    fx.Model->ForEachItem([&](TFinItem* i) {
      EXPECT_NE(i->SpecProps().Values("FIXEDOWNER"), std::to_string(id));
      const std::string surv = i->SpecProps().Values("SURVBENEF");
      EXPECT_EQ(surv.find(std::to_string(id) + ":"), std::string::npos) << surv;
      if (i->Pays())
        for (TPay* pay : *i->Pays())
          if (pay->Count() > 0) {
            EXPECT_NEAR(pay->Sum(), 100, 1e-6);
          }
    });
  }
}

// A corporation of a couple's personal plan is no principal: deleting it leaves the couple's joint
// living expense and their joint primary account as they are.
TEST(DeleteParticipant, ABodyOfACouplesPlanTakesNoJointItemWithIt) {
  PlanFixture fx;
  fx.RemoveBodies();
  fx.AddEntry(-2334, ItemClassIndex(ItemClassOf(icl::TJointLSExp)), 2);
  TFinItem* joint = fx.NewItem(-2334);
  joint->ItemOwners = std::make_unique<TItemOwners>();
  joint->ItemOwners->AddShare(fx.Paul, kOwnerFlagJoint);
  joint->ItemOwners->AddShare(fx.Mary, kOwnerFlagJoint);
  fx.Model->JointPrimaryAccountPlan = true;
  const std::int32_t corp = fx.Model->CreateCorporation(0, true)->ID;
  fx.Model->DeleteParticipant(corp);
  EXPECT_EQ(fx.Model->GetParticipantByID(corp), nullptr);
  ASSERT_EQ(fx.Model->Count(), 1);
  EXPECT_EQ(fx.Model->Get(0), joint);
  EXPECT_TRUE(fx.Model->JointPrimaryAccountPlan);
}

TEST(DeleteParticipant, SoleOwnersItemsGoHeaderChildMovesToTheOtherPrincipal) {
  PlanFixture fx;
  fx.AddSampleItems();
  // Paul alone owns the header; its asset is Mary's.
  fx.Header->ItemOwners->Clear();
  fx.Header->ItemOwners->AddShare(fx.Paul, kOwnerFlagOwner);
  fx.HeaderAsset->ItemOwners = std::make_unique<TItemOwners>();
  fx.HeaderAsset->ItemOwners->AddShare(fx.Mary, kOwnerFlagOwner);
  TFinItem* marys = fx.NewItem(101);
  marys->ItemOwners = std::make_unique<TItemOwners>();
  marys->ItemOwners->AddShare(fx.Mary, kOwnerFlagOwner);

  fx.Model->DeleteParticipant(fx.Paul->ID);
  std::vector<TFinItem*> tops;
  for (int i = 0; i < fx.Model->Count(); ++i) tops.push_back(fx.Model->Get(i));
  // Paul's financed item went with its child; Mary's stays.
  EXPECT_EQ(std::count(tops.begin(), tops.end(), fx.Financed), 0);
  EXPECT_EQ(std::count(tops.begin(), tops.end(), marys), 1);
  // The asset now hangs under a header of Mary's.
  TFinItem* header = fx.HeaderAsset->Parent();
  ASSERT_TRUE(header);
  ASSERT_TRUE(header->ItemOwners);
  EXPECT_TRUE(header->ItemOwners->Find(fx.Mary));
  EXPECT_EQ(header->ItemOwners->FindByPartyID(2), nullptr);
  EXPECT_EQ(std::count(tops.begin(), tops.end(), fx.Header), 0);  // the emptied header went
}

TEST(AfterFinItemEdit, LivingExpensesAndSalaryReachThePlan) {
  PlanFixture fx;
  fx.Model->isQuickPlan = true;
  auto row = [](icl::TItemClassId id) { return ItemClassIndex(ItemClassOf(id)); };
  fx.AddEntry(-2334, row(icl::TJointLSExp), 2);
  fx.AddEntry(-2337, row(icl::TLSExp), 2);
  fx.AddEntry(601, 0, 2);
  TFinItem* joint = fx.NewItem(-2334);
  TFinItem* own = fx.NewItem(-2337);
  TFinItem* salary = fx.NewItem(601);
  salary->SpecProps().SetValue("FROMRJ", "12");
  salary->SetdtEnd(EncodeDate(2035, 12, 31));
  salary->ItemOwners = std::make_unique<TItemOwners>();
  salary->ItemOwners->AddShare(fx.Paul, kOwnerFlagOwner);
  fx.Paul->RetAge = 60;
  // The couple's living expenses are 1200 a year, Paul's own 500.
  for (int y = 2024; y <= 2060; ++y) {
    fx.AddPay(joint, y, 1200, {{fx.Paul, 50}, {fx.Mary, 50}});
    fx.AddPay(own, y, 500, {{fx.Paul, 100}});
  }
  TProjHdr hdr(PROD_KX, "", "", "plan.hdr");
  TCurrentProjHdrGuard current(&hdr);
  // With several principals a person's living expenses set the couple's figure.
  fx.Model->AfterFinItemEdit(own);
  EXPECT_DOUBLE_EQ(hdr.RetirementExpenses, 1200);
  hdr.RetirementExpenses = 0;
  fx.Model->AfterFinItemEdit(joint);
  EXPECT_DOUBLE_EQ(hdr.RetirementExpenses, 1200);
  // A salary edit: its owner retires when it ends; the salary that caused it keeps its dates.
  fx.Model->AfterFinItemEdit(salary);
  EXPECT_EQ(salary->SpecProps().Values("FROMRJ"), "");
  EXPECT_EQ(fx.Paul->RetAge, fx.Paul->AgeInYear(2035));
  EXPECT_EQ(salary->dtEnd(), EncodeDate(2035, 12, 31));
}
// An account added as the planner's screen adds it holds its value in every year of its
// ownership, not only in its first: its ownership gets a pay for each year to its end (the
// owner's death; a first home savings account's closing), as the main bank account's does. The registered plans of the default chart and the
// investment account, each given 10,000 and recalculated (nothing is paid in or out).
TEST(AddEntry, ANewAccountsOwnershipRunsEveryYearSoTheAccountKeepsItsValue) {
  for (std::int32_t id : {1239, 5098, 1307, 9800, 9810, 2333, 9840, 2232}) {
    SCOPED_TRACE(id);
    PlanFixture fx;
    auto* pf = dynamic_cast<TPortfolio*>(fx.Model->AddEntry(nullptr, id, fx.Paul->ID));
    ASSERT_NE(pf, nullptr);
    ASSERT_NE(pf->Ownership, nullptr);
    const std::int32_t first = YearOf(pf->Ownership->dtStart()), last = YearOf(pf->Ownership->dtEnd());
    ASSERT_EQ(first, 2024);
    ASSERT_GE(last, 2035);
    for (std::int32_t y = first; y <= last; ++y) {
      const TPay* p = pf->Ownership->PayByYear(y);
      ASSERT_NE(p, nullptr) << y;
      ASSERT_EQ(p->Count(), 1) << y;
      EXPECT_EQ(p->Get(0)->Party, fx.Paul) << y;
    }
    pf->SetValue(10000);
    pf->Rate = 0;
    fx.Model->CalcBalance(-1, false, false, true);
    // In the owner's last year the account goes to the estate.
    for (std::int32_t y : {2025, 2030, last - 1}) {
      SCOPED_TRACE(y);
      ASSERT_NE(pf->Ownership->PayByYear(y), nullptr);
      EXPECT_GT(pf->Ownership->PayByYear(y)->Val(), 0);
      EXPECT_GT(fx.Model->Balance->FindVal("A", y, fx.Paul->ID, 0), 0);
    }
  }
}
