// Names with owners, the expense children of an asset, owner changes carried into an expense's
// pays, and the diagnostic dumps.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPay.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFiles.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/TestUtil.h"

namespace {

using namespace zq;

TEST(ItemNameOwned, JointOwnerOrTheFirstOwningParty) {
  zqtest::PlanFixture fx;
  fx.AddSampleItems();
  fx.Header->SetName("Condo");
  fx.Financed->SetName("Cottage");
  fx.Account->SetName("Chequing");
  fx.Account2->SetName("Loan");
  EXPECT_EQ(TModelData::ItemNameOwned(fx.Header), "Condo (joint)");
  EXPECT_EQ(TModelData::ItemNameOwned(fx.Financed), "Cottage (Paul)");
  EXPECT_EQ(TModelData::ItemNameOwned(fx.Account2), "Loan (Paul)");  // the parent's owners
  // An item with no owner to show gets its bare name without brackets, and a null item gives an
  // empty text instead of failing.
  EXPECT_EQ(TModelData::ItemNameOwned(fx.Account), "Chequing");
  EXPECT_EQ(TModelData::ItemNameOwned(nullptr), "");
  // An owner flagged only as a later owner is passed over.
  fx.Financed->ItemOwners->Get(0)->Share = kOwnerFlagLater;
  EXPECT_EQ(TModelData::ItemNameOwned(fx.Financed), "Cottage");
}

TEST(ListAssetExpenses, ExpenseChildrenAndThoseOfAGroupChild) {
  zqtest::PlanFixture fx;
  auto type = [&](std::uint8_t id) {
    auto t = std::make_unique<TEntryType>();
    t->ID = id;
    t->StoreType = 2;
    // The list takes over the new type, so the pointer is read back from its end; the comma makes
    // sure the Add runs before the Get.
    return fx.Chart->lEntryTypes.Add(std::move(t)), fx.Chart->lEntryTypes.Get(fx.Chart->lEntryTypes.Count() - 1);
  };
  TEntryType* t0 = type(0);
  TEntryType* t14 = type(14);
  TEntryType* t37 = type(37);
  TEntry* asset = fx.AddEntry(500, 0, 2);
  auto child = [&](std::int32_t id, TEntryType* t, TEntry* parent) {
    TEntry* e = fx.AddEntry(id, 0, 2, FP_ALL, parent);
    e->EntryType = t;
    return e;
  };
  TEntry* group = child(501, t0, asset);
  child(502, t14, asset);
  child(503, t37, group);
  // Type 14 counts when it sits directly under the asset (502) but not under the group child,
  // where type 37 is listed (503). That is why five child entries give a list of three.
  child(504, t14, group);
  child(505, t37, asset);
  TFinItem* a = fx.NewItem(asset);
  TFinItem* g = fx.NewItem(501, a);
  TFinItem* e14 = fx.NewItem(502, a);
  TFinItem* g37 = fx.NewItem(503, g);
  fx.NewItem(504, g);
  TFinItem* e37 = fx.NewItem(505, a);
  TFinItemList l;
  TModelData::ListAssetExpenses(a, l);
  ASSERT_EQ(l.Count(), 3);
  EXPECT_EQ(l[0], g37);  // children in order: the group first
  EXPECT_EQ(l[1], e14);
  EXPECT_EQ(l[2], e37);
  // A null asset adds nothing and does not clear the list either: the three items found before are
  // still in it.
  TModelData::ListAssetExpenses(nullptr, l);
  EXPECT_EQ(l.Count(), 3);
  EXPECT_EQ(TModelData::ChildByEntryID(a, 505), e37);
  EXPECT_EQ(TModelData::ChildByEntryID(a, 503), nullptr);  // a grandchild
}

// An asset's ownership and an expense paid half and half by Paul and Mary from 2024 to 2030.
struct OwnerChangePlan {
  zqtest::PlanFixture fx;
  TFinItem* Asset = nullptr;
  TFinItem* Ownership = nullptr;
  TFinItem* Expense = nullptr;
  TBenefList Old, New;
  // Owns the disposal records. Old and New are given raw pointers to them, so a record has to stay
  // here as long as a list is being read.
  std::vector<std::unique_ptr<TBenef>> records;

  OwnerChangePlan() {
    Asset = fx.NewItem(100);
    Ownership = fx.NewItem(100, Asset);
    Expense = fx.NewItem(100, Asset);
    // Ownership and expense start with the same halves in each year. The ownership pays carry no
    // amount of their own; their shares tell how much of the asset a party holds.
    for (int y = 2024; y <= 2030; ++y) {
      fx.AddPay(Ownership, y, 0, {{fx.Paul, 50}, {fx.Mary, 50}});
      fx.AddPay(Expense, y, 1000, {{fx.Paul, 50}, {fx.Mary, 50}});
    }
  }
  // A record of the party that disposes of its part (DspType 1) on the date.
  TBenef* Disposal(TParticipant* who, TDateTime date) {
    records.push_back(std::make_unique<TBenef>());
    TBenef* b = records.back().get();
    b->Participant = who;
    b->DspType = TDspType(1);
    b->SetDspDate(date);
    return b;
  }
  // Writes the pays as one text, for example "2024:1000 2=50 3=50;", with party IDs before the
  // shares. Shares keep the order they have in the pay, so a party added later shows up last.
  std::string Pays() const {
    std::string s;
    for (const TPay* p : *Expense->Pays()) {
      s += std::to_string(p->Year()) + ":" + FloatToStrDot(p->NomVal());
      for (int i = 0; i < p->Count(); ++i)
        s += " " + std::to_string(p->Get(i)->Party->ID) + "=" + FloatToStrDot(p->Get(i)->Share);
      s += ";";
    }
    return s;
  }
};

TEST(ApplyNewOwnersToPays, EmptyListsChangeNothing) {
  OwnerChangePlan t;
  t.Old.Add(t.Disposal(t.fx.Paul, EncodeDate(2027, 6, 1)));
  const std::string before = t.Pays();
  TModelData::ApplyNewOwnersToPays(t.Expense, t.Ownership, &t.Old, &t.New, true);
  EXPECT_EQ(t.Pays(), before);
  // The same lists the other way round: a disposal on the new side with nothing on the old side
  // changes nothing either, so both lists must hold a record for the pays to move.
  TModelData::ApplyNewOwnersToPays(t.Expense, t.Ownership, &t.New, &t.Old, true);
  EXPECT_EQ(t.Pays(), before);
}

// A disposal takes effect from the year after its date. Paul's half comes back from 2028: 1000
// becomes 2000, of which he bears his old 500 plus the 1000 added, which is 75, and Mary's 500 is
// 25. Mary's half leaves from 2030: 2000 falls back to 1000 and Paul is left with 100. The years
// 2027 and 2029 themselves stay as they were.
TEST(ApplyNewOwnersToPays, OldPartsComeBackAndNewPartsLeave) {
  OwnerChangePlan t;
  // Paul had sold his half in 2027 (twice the same record: the pays grow once); Mary sells hers
  // in 2029.
  t.Old.Add(t.Disposal(t.fx.Paul, EncodeDate(2027, 6, 1)));
  t.Old.Add(t.Disposal(t.fx.Paul, EncodeDate(2027, 6, 1)));
  t.New.Add(t.Disposal(t.fx.Mary, EncodeDate(2029, 3, 1)));
  TModelData::ApplyNewOwnersToPays(t.Expense, t.Ownership, &t.Old, &t.New, false);
  EXPECT_EQ(t.Pays(),
            "2024:1000 2=50 3=50;2025:1000 2=50 3=50;2026:1000 2=50 3=50;2027:1000 2=50 3=50;"
            "2028:2000 2=75 3=25;2029:2000 2=75 3=25;2030:1000 2=100;");
}

TEST(ApplyNewOwnersToPays, APartyThatDoesNotPayIsAddedOnlyWhenAllowed) {
  for (bool canAdd : {false, true}) {
    SCOPED_TRACE(canAdd);
    OwnerChangePlan t;
    // Paul is removed first, so position 0 is then Mary, who takes the whole expense. The
    // ownership pays still give Paul half.
    for (TPay* p : *t.Expense->Pays()) p->DeleteParty(t.fx.Paul), p->Get(0)->Share = 100;
    t.Old.Add(t.Disposal(t.fx.Paul, EncodeDate(2029, 6, 1)));
    // The record is still needed, since an empty new list would stop the whole change.
    t.New.Add(t.Disposal(t.fx.Kid, EncodeDate(2029, 6, 1)));  // not an owner: takes nothing away
    TModelData::ApplyNewOwnersToPays(t.Expense, t.Ownership, &t.Old, &t.New, canAdd);
    // The amount doubles to 2000 in both cases, because Paul's half of the asset comes back. The
    // flag only decides who bears it: Mary and Paul by halves, or Mary alone when he may not be
    // added. 2030 is the last pay, so the text cut from there holds just that year.
    EXPECT_EQ(t.Pays().substr(t.Pays().find("2030")),
              canAdd ? "2030:2000 3=50 2=50;" : "2030:2000 3=100;");
  }
}

TEST(PrintAllTaxLines, ProvincialPrefixToTheEndOfItsYear) {
  zqtest::PlanFixture fx;
  // The lines are written in the order they are pushed, and the prefix depends on that order.
  auto line = [&](std::int32_t year, const char* code, double v) {
    fx.Model->lTaxOutput.push_back(std::make_unique<TTaxData>(code, v, TTaxStyleSet{}));
    fx.Model->lTaxOutput.back()->Year = year;
    fx.Model->lTaxOutput.back()->PeopleID = 2;
  };
  line(2030, "A", 1.234567);
  line(2030, "*PTX", 2);
  line(2030, "B", 3);
  line(2031, "C", 4);
  line(2031, "*SPTX", 5);
  zqtest::TempDir tmp;
  const std::string file = tmp.Str() + "/tax.txt";
  // The prefix starts at the "*PTX" or "*SPTX" line itself and stays on for the lines after it, so
  // B has it. The change to 2031 ends it, so C is plain again until that year's own marker.
  fx.Model->PrintAllTaxLines(file, true);
  EXPECT_EQ(zqtest::ReadFileBytes(file),
            "2030\t2\tA\t1.2346\r\n2030\t2\tPROV_*PTX\t2\r\n2030\t2\tPROV_B\t3\r\n"
            "2031\t2\tC\t4\r\n2031\t2\tPROV_*SPTX\t5\r\n");
  // Written to the same path: had the second run appended, the prefixes of the first would still
  // be found.
  fx.Model->PrintAllTaxLines(file, false);
  EXPECT_EQ(zqtest::ReadFileBytes(file).find("PROV_"), std::string::npos);
  // No "~" file may be left beside the finished one.
  EXPECT_FALSE(FileExists(tmp.Str() + "/~tax.txt"));
}

TEST(DebugDumps, WriteToTheLogOnlyForTheirRun) {
  zqtest::PlanFixture fx;
  fx.AddSampleItems();
  fx.Model->lTaxOutput.push_back(std::make_unique<TTaxData>("T1", 7.5, TTaxStyleSet{}));
  fx.Model->lTaxOutput.back()->Year = 2030;
  fx.Model->lTaxOutput.back()->PeopleID = 2;
  const std::filesystem::path log = DebugLogFileName();
  std::filesystem::create_directories(log.parent_path());
  // A log left by an earlier run would make the check for a missing file fail and mix its text
  // into the ones below.
  std::filesystem::remove(log);

  fx.Model->PrintEntry(99999);  // no such item: nothing at all
  EXPECT_FALSE(std::filesystem::exists(log));
  fx.Model->PrintTaxLines(2030, 2);
  fx.Model->PrintEntry(fx.Account2->ItemID());
  // Each dump turns logging on for itself and must leave it off, or later DebugLog calls would
  // keep writing to the file.
  EXPECT_FALSE(DebugLogOn);
  const std::string text = zqtest::ReadFileBytes(log);
  EXPECT_NE(text.find("2030 2"), std::string::npos);
  EXPECT_NE(text.find("T1\t7.5"), std::string::npos);
  EXPECT_NE(text.find("2024 500 Paul 100"), std::string::npos);
  DebugLog("after");  // the switch is off again
  EXPECT_EQ(zqtest::ReadFileBytes(log), text);
  // The log does not live in a TempDir here, so the test removes it itself.
  std::filesystem::remove(log);
}

}  // namespace
