// The province table, the residence records of a plan's persons (as the model rebuilds them from
// its residence items and its file) and the items of a plan by owner.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnOwned.h"
#include "items/loans/ZQFnResidences.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"
#include "tests/common/CorpusPlans.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/TestUtil.h"

using namespace zq;
using zqtest::PlanFixture;

namespace {

// The residence entries of the chart (they store pays) under a header entry that stores the
// owners, and the residence items of a person under the person's header.
struct ResidenceFixture : PlanFixture {
  explicit ResidenceFixture(const std::string& FileName = "") : PlanFixture(PROD_KX, FileName) {
    TEntry* header = AddEntry(880, 0, 1);
    header->fHint = "Residences";
    const int row = ItemClassIndex(ItemClassOf(icl::TResidence));
    for (const TProvinceRow& r : ProvinceTable())
      AddEntry(r.EntryID, row, 2, FP_ALL, header)->fHint = std::string(r.Name);
  }
  // A residence item of the person in that province whose first pay is in Year.
  TFinItem* Residence(TParticipant* Who, std::int32_t EntryID, std::int32_t Year) {
    TFinItem*& header = headers[Who];
    if (!header) {
      header = NewItem(880);
      header->ItemOwners = std::make_unique<TItemOwners>();
      header->ItemOwners->AddShare(Who, kOwnerFlagOwner);
    }
    TFinItem* item = NewItem(EntryID, header);
    AddPay(item, Year, 0, {{Who, 100}});
    return item;
  }
  std::map<TParticipant*, TFinItem*> headers;
};

std::string Dump(const TResidenceList& l) {
  std::string s;
  for (int i = 0; i < l.Count(); ++i) {
    s += l.Names(i) + ":";
    for (const TResidenceRec& r : *l.Records(StrToIntDef(l.Names(i), 0)))
      s += " " + std::to_string(r.EntryID) + "/" + std::to_string(r.Year);
    s += ";";
  }
  return s;
}

}  // namespace

TEST(ProvinceTable, RatesByEntryAndTheModelsProvinceNumbers) {
  struct Case {
    std::int32_t entry;
    double pst, rest;
  } cases[] = {{885, 0, 4.04},    {886, 0.07, 6.32}, {889, 0.08, 4.20}, {892, 0.08, 6.56},
               {893, 0.1, 5.53},  {894, 0.075, 5.66}, {5614, 0, 3},     {5615, 0, 4.54},
               {891, 0, 0},       {0, 0, 0},          {-885, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_DOUBLE_EQ(TResidenceList::PSTRate(c.entry), c.pst);
    EXPECT_DOUBLE_EQ(TResidenceList::REstRate(c.entry), c.rest);
  }
  // A participant's province number is a row number of the table: the model's province entries
  // follow the table's order.
  ASSERT_EQ(ProvinceTable().size(), TModelData::kProvinceEntries.size());
  for (std::size_t i = 0; i < ProvinceTable().size(); ++i)
    EXPECT_EQ(ProvinceTable()[i].EntryID, TModelData::kProvinceEntries[i]);
  EXPECT_EQ(FindProvinceRow(889)->Name, "Newfoundland/Labrador");
  EXPECT_EQ(FindProvinceRow(894)->Abbreviation, "QC");
  EXPECT_EQ(FindProvinceRow(891), nullptr);
}

TEST(ResidenceList, FindTakesTheLatestRecordNotAfterTheYear) {
  TResidenceList l(nullptr);
  l.Add(2, 2020, 885);
  l.Add(2, 2030, 886);
  l.Add(2, 2030, 892);  // a second record of 2030 is ignored
  // Records in the order added: the first one answers for years before all of them.
  l.Add(3, 2030, 886);
  l.Add(3, 2020, 885);
  EXPECT_EQ(Dump(l), "2: 885/2020 886/2030;3: 886/2030 885/2020;");
  struct Case {
    std::int32_t person, year, entry;
  } cases[] = {{2, 2025, 885}, {2, 2030, 886}, {2, 2045, 886}, {2, 2015, 885}, {2, 2020, 885},
               {3, 2025, 885}, {3, 2031, 886}, {3, 2015, 886}, {9, 2025, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.person) + " " + std::to_string(c.year));
    EXPECT_EQ(l.Find(c.person, c.year, false), c.entry);
    EXPECT_EQ(l.Find(c.person, c.year, true), c.entry);  // no model: nobody stands in
  }
  EXPECT_EQ(l.Records(9), nullptr);
}

TEST(ResidenceList, APersonWithoutRecordsMayTakeThePrincipalsProvince) {
  ResidenceFixture fx;
  fx.RemoveBodies();
  TResidenceList& l = *fx.Model->Residences;
  l.Add(fx.Paul->ID, 2020, 885);
  l.Add(fx.Mary->ID, 2020, 892);
  // The last principal above ID 1 stands in: Mary.
  EXPECT_EQ(l.ReplaceByParty(fx.Kid->ID), fx.Mary->ID);
  EXPECT_EQ(l.Find(fx.Kid->ID, 2025, true), 892);
  EXPECT_EQ(l.Find(fx.Kid->ID, 2025, false), 0);
  EXPECT_EQ(l.Find(999, 2025, true), 0);  // no such participant
  // A principal without records of its own does not take the other's.
  l.Clear();
  l.Add(fx.Mary->ID, 2020, 892);
  EXPECT_EQ(l.Find(fx.Paul->ID, 2025, true), 0);
  EXPECT_EQ(l.Find(fx.Kid->ID, 2025, true), 892);
  // Without another principal above ID 1 nobody stands in.
  fx.Mary->fStatus = 0;
  fx.Paul->fStatus = 0;
  EXPECT_EQ(l.ReplaceByParty(fx.Kid->ID), 0);
  EXPECT_EQ(l.Find(fx.Kid->ID, 2025, true), 0);
}

TEST(ResidenceList, LoadReadsTheResidenceItemsAndStretchesALateFirstRecord) {
  ResidenceFixture fx;  // today is 1 January 2024
  fx.RemoveBodies();
  TFinItem* paul885 = fx.Residence(fx.Paul, 885, 2020);
  fx.Residence(fx.Paul, 886, 2030);
  fx.Residence(fx.Paul, 887, 2030);  // a second record of 2030: ignored
  TFinItem* mary = fx.Residence(fx.Mary, 892, 2028);
  fx.Residence(fx.Mary, 893, 2035);
  fx.Residence(fx.Kid, 894, 2019)->SetisExclude(true);  // excluded: left out
  fx.NewItem(895, fx.headers[fx.Paul]);  // no pays: left out
  TResidenceList& l = *fx.Model->Residences;
  l.Add(77, 2000, 885);  // what was there before goes
  l.Load();
  EXPECT_EQ(Dump(l), "2: 885/2020 886/2030;3: 892/2024 893/2035;");
  EXPECT_TRUE(l.Stretched);
  EXPECT_EQ(l.FindItem(fx.Paul->ID, 2025), paul885);
  // The child has no record: the item of the principal who stands in.
  EXPECT_EQ(l.FindItem(fx.Kid->ID, 2025), mary);
  EXPECT_EQ(l.FindItem(999, 2025), nullptr);
  // Paul's 887 item starts in 2030 too but Find answers 886 for it.
  EXPECT_EQ(l.FindItem(fx.Paul->ID, 2031)->oEntry->EntryID, 886);

  // Nothing to move: Stretched goes back to false.
  mary->Pays()->Get(0)->SetYear(2024);
  l.Load();
  EXPECT_FALSE(l.Stretched);

  // A clone is a copy for the same model that changes apart from the original.
  auto copy = l.Clone();
  EXPECT_EQ(copy->md, fx.Model.get());
  EXPECT_EQ(Dump(*copy), Dump(l));
  copy->Add(fx.Kid->ID, 2024, 894);
  EXPECT_EQ(l.Find(fx.Kid->ID, 2024, false), 0);

  EXPECT_EQ(l.Find(fx.Mary->ID, 2036, true), 893);
}

TEST(ResidenceList, TheModelRebuildsItOnLoadSaveAndClear) {
  zqtest::TempDir dir;
  const std::string file = dir.Str() + "/FinItems.dat";
  {
    ResidenceFixture fx(file);
    fx.Residence(fx.Paul, 886, 2020);
    fx.Residence(fx.Paul, 892, 2026);
    // The save rebuilds the records from the items before writing.
    ASSERT_EQ(fx.Model->Save(), TModelData::TSaveResult::Saved);
    EXPECT_EQ(fx.Model->Residences->Find(fx.Paul->ID, 2027, false), 892);
    fx.Model->Clear();
    EXPECT_EQ(fx.Model->Residences->Count(), 0);
  }
  ResidenceFixture fx(file);
  auto md = fx.NewModel(file);
  md->Load();
  EXPECT_EQ(md->Residences->md, md.get());
  EXPECT_EQ(md->Residences->Find(2, 2021, false), 886);
  EXPECT_EQ(md->Residences->Find(2, 2030, false), 892);
}

TEST(PersonItems, KeysByOwnerWithJointAndOwnerlessItems) {
  PlanFixture fx;
  auto owned = [&](std::initializer_list<std::pair<TParticipant*, int>> owners) {
    TFinItem* item = fx.NewItem(100);
    item->ItemOwners = std::make_unique<TItemOwners>();
    for (auto& [p, flag] : owners) item->ItemOwners->AddShare(p, flag);
    return item;
  };
  TFinItem* paul = owned({{fx.Paul, kOwnerFlagOwner}});
  TFinItem* joint = owned({{fx.Paul, kOwnerFlagJoint}, {fx.Mary, kOwnerFlagJoint}});
  // One joint flag is not a joint item: the first owner's key.
  TFinItem* mary = owned({{fx.Mary, kOwnerFlagJoint}, {fx.Paul, kOwnerFlagOwner}});
  TFinItem* nobody = fx.NewItem(100);
  TFinItem* child = fx.NewItem(100, paul);  // owners of its parent
  TFinItem* other = fx.NewItem(101);
  other->ItemOwners = std::make_unique<TItemOwners>();
  other->ItemOwners->AddShare(fx.Paul, kOwnerFlagOwner);

  TPersonItems l(fx.Model.get());
  l.Load(100);
  l.Load(777);  // an entry the chart lacks adds nothing
  std::string keys;
  for (int i = 0; i < l.Count(); ++i) keys += l.Strings(i) + " ";
  EXPECT_EQ(keys, "2 2 -1 3 0 ");
  EXPECT_EQ(l.Objects(0), paul);
  EXPECT_EQ(l.Objects(1), child);
  EXPECT_EQ(l.Objects(2), joint);
  EXPECT_EQ(l.Objects(3), mary);
  EXPECT_EQ(l.Objects(4), nobody);
  EXPECT_EQ(l.Find(fx.Paul->ID), paul);
  EXPECT_EQ(l.Find(-1), joint);
  EXPECT_EQ(l.Find(fx.Kid->ID), nullptr);

  // By class: exactly the class of entry 101 (the financed item), nothing of entry 100.
  l.Load(ItemClassForEntry(fx.Entry(101)));
  TFinItemList lst;
  lst.Add(joint);  // emptied first
  l.List(fx.Paul->ID, lst);
  ASSERT_EQ(lst.Count(), 3);
  EXPECT_EQ(lst.Get(0), paul);
  EXPECT_EQ(lst.Get(1), child);
  EXPECT_EQ(lst.Get(2), other);
  l.List(fx.Kid->ID, lst);
  EXPECT_EQ(lst.Count(), 0);
}

TEST(ResidenceItem, ANewResidenceStartsAYearAfterTheLastRecordedOne) {
  struct Case {
    const char* name;
    std::int32_t today;
    TDateTime start;
  } cases[] = {{"after the last record", 2024, EncodeDate(2031, 12, 31)},
               {"today is later", 2033, EncodeDate(2033, 3, 1)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResidenceFixture fx;
    TCurDateGuard date(std::int32_t(EncodeDate(c.today, 3, 1)));
    fx.Residence(fx.Paul, 892, 2024);
    TFinItem* before = fx.Residence(fx.Paul, 886, 2028);
    fx.AddPay(before, 2030, 0, {{fx.Paul, 100}});  // recorded to 2030
    auto* r = ItemAs<TResidence>(fx.Residence(fx.Paul, 887, 2020));
    ASSERT_NE(r, nullptr);
    fx.AddPay(r, 2021, 0, {{fx.Paul, 100}});
    TSharesList owners;
    owners.AddShare(fx.Paul, 100);
    r->AfterNewCreated(&owners);
    EXPECT_EQ(r->dtStart(), c.start);
    ASSERT_EQ(r->Pays()->Count(), 1);
    EXPECT_EQ(r->Pays()->Get(0)->Year(), YearOf(c.start));
    EXPECT_EQ(r->SpecProps().Values("OWN"), std::to_string(fx.Paul->ID));
    EXPECT_EQ(r->FindOwner(), fx.Paul);
  }
}

TEST(ResidenceItem, NoResidenceCanBeAddedPastTheLifeExpectancy) {
  ResidenceFixture fx;  // Paul's life expectancy: June 2060
  const TItemClass cls = ItemClassOf(icl::TResidence);
  EXPECT_EQ(cls->CanBeCreated(fx.Model.get(), fx.Paul->ID), "");  // no records yet
  TFinItem* r = fx.Residence(fx.Paul, 892, 2024);
  fx.AddPay(r, 2058, 0, {{fx.Paul, 100}});
  EXPECT_EQ(cls->CanBeCreated(fx.Model.get(), fx.Paul->ID), "");
  fx.AddPay(r, 2060, 0, {{fx.Paul, 100}});
  EXPECT_EQ(cls->CanBeCreated(fx.Model.get(), fx.Paul->ID), "All party's life years already have province record");
  EXPECT_EQ(cls->CanBeCreated(fx.Model.get(), 999), "");
}

TEST(ResidenceItem, ACurrentResidenceSetsTheProvinceNumber) {
  ResidenceFixture fx;
  auto* now = ItemAs<TResidence>(fx.Residence(fx.Mary, 894, 2024));
  now->SpecProps().SetValue("OWN", std::to_string(fx.Mary->ID));
  now->SetdtStart(EncodeDate(2024, 1, 1));
  now->NotifyEdit();
  EXPECT_EQ(fx.Mary->Province, 9);  // Quebec's row
  auto* later = ItemAs<TResidence>(fx.Residence(fx.Mary, 886, 2030));
  later->SpecProps().SetValue("OWN", std::to_string(fx.Mary->ID));
  later->SetdtStart(EncodeDate(2030, 1, 1));
  later->NotifyEdit();
  EXPECT_EQ(fx.Mary->Province, 9);  // a future residence leaves it
  EXPECT_DOUBLE_EQ(TResidence::GetContProp(0.3, 2030, 2030), 0.3);
  EXPECT_DOUBLE_EQ(TResidence::GetContProp(0.3, 2031, 2030), 0);
}

namespace {

// The Canadian couple of the corpus (everyone in Ontario since 2000), recalculated as a planner's
// screens recalculate it.
struct ResidenceCouple {
  zq::TModelInfoRec info;
  zqtest::PlanFixture f;
  zqtest::corpus::TKXCouple c;
  ResidenceCouple() : f(PROD_KX, "", nullptr, &info) {
    info.LastEdit = 45000.5;
    c = zqtest::corpus::MakeKXCouple(f);
  }
  // Paul's provincial tax of the years, after a recalculation.
  std::vector<double> PaulsTax(std::initializer_list<std::int32_t> Years) {
    TCurrentModelGuard current(f.Model.get());
    zqtest::corpus::RecalcAsPlanner(*f.Model);
    std::vector<double> r;
    for (std::int32_t y : Years) r.push_back(f.Model->Balance->FindVal("PTax", y, c.Paul->ID, 0));
    return r;
  }
};

}  // namespace

// A residence the planner adds, moves, excludes or deletes counts from the next recalculation on,
// as it does once the plan is read again: Paul's provincial tax of 2031 is Alberta's once he lives
// there from 2030, Ontario's again once the move is put off to 2035 (when 2036 is Alberta's), and
// everything is Ontario's again once the residence is excluded or deleted.
TEST(ResidenceItem, AResidenceAddedMovedOrDeletedCountsAtOnce) {
  ResidenceCouple fx;
  TModelData& md = *fx.f.Model;
  // Paul's tax in Ontario (the corpus couple's record) and, in 2031, in Alberta.
  constexpr double kOntario2031 = 4610.934, kOntario2036 = 4080.636, kAlberta2031 = 2533.362;
  bool found = false;
  TFinItem* alberta = md.AddEntry(nullptr, 885, fx.c.Paul->ID, found);
  ASSERT_NE(alberta, nullptr);
  ASSERT_FALSE(found);
  // The records as reading the plan again would make them: the same.
  auto asIfReadAgain = [&] {
    const std::string now = Dump(*md.Residences);
    md.LoadResidences();
    EXPECT_EQ(Dump(*md.Residences), now);
    return now;
  };
  auto moveTo = [&](std::int32_t Year) {
    alberta->SetdtStart(EncodeDate(Year, 1, 1));
    md.CallItemAfterEdit(alberta);
    ASSERT_EQ(alberta->Pays()->Get(0)->Year(), Year);
  };
  const std::string paul = std::to_string(fx.c.Paul->ID) + ": 892/2000";

  // The tax first: reading the records again would hide what the edit left.
  moveTo(2030);
  std::vector<double> tax = fx.PaulsTax({2031, 2036});
  EXPECT_NEAR(tax[0], kAlberta2031, 0.005);
  EXPECT_NE(asIfReadAgain().find(paul + " 885/2030;"), std::string::npos);

  moveTo(2035);
  tax = fx.PaulsTax({2031, 2036});
  EXPECT_NEAR(tax[0], kOntario2031, 0.005);
  EXPECT_GT(std::fabs(tax[1] - kOntario2036), 1);
  EXPECT_NE(asIfReadAgain().find(paul + " 885/2035;"), std::string::npos);

  alberta->SetisExclude(true);
  alberta->AfterIncludeExclude();
  EXPECT_NE(asIfReadAgain().find(paul + ";"), std::string::npos);
  alberta->SetisExclude(false);
  alberta->AfterIncludeExclude();
  EXPECT_NE(asIfReadAgain().find(paul + " 885/2035;"), std::string::npos);

  md.DeleteFinItemX(alberta, true, true);
  tax = fx.PaulsTax({2031, 2036});
  EXPECT_NEAR(tax[0], kOntario2031, 0.005);
  EXPECT_NEAR(tax[1], kOntario2036, 0.005);
  EXPECT_NE(asIfReadAgain().find(paul + ";"), std::string::npos);
}
