// Synchronising an insurance-needs model with its main plan: a log holding only the model's
// creation, a test run that changes no file, the stops and a refused save that report failure and
// keep the file and the record's time stamps, parties, items and tactics carried over, and the
// names taken from the main plan.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/QvCrypt.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "items/corporate/ZQFnJQShares.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnInsNeedHdr.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQClock.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFiles.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/RecalcFakes.h"
#include "tests/common/TestUtil.h"

using namespace zq;
using zqtest::D;
using zqtest::PlanFixture;
using zqtest::TempDir;
using TSaveResult = TModelData::TSaveResult;

namespace {

// The bytes of a file named by a library path.
std::string ReadFileBytes(std::string path) {
  for (char& ch : path)
    if (ch == '\\') ch = '/';
  return zqtest::ReadFileBytes(path);
}

// An item of the entry made through the registry in md, top-level or the last child of Parent.
TFinItem* MakeItem(TModelData* md, TFinItem* Parent, std::int32_t EntryID) {
  TEntry* e = md->Entries()->GetEntryByID(EntryID);
  if (!e) return nullptr;
  std::unique_ptr<TFinItem> item = ItemClassForEntry(e)->Create(e, ++md->LastItemID, md);
  return Parent ? Parent->AdoptChild(std::move(item)) : md->Add(std::move(item));
}

std::vector<std::string> Lines(const TStringList& l) {
  std::vector<std::string> v;
  for (int i = 0; i < l.Count(); ++i) v.push_back(l[i]);
  return v;
}

// A main plan (the fixture's model with its sample items) saved in its model folder, and a needs
// model copied from it for Paul's death in 2050, with its own record, log and need header.
struct SynchFixture {
  TempDir tmp;
  PlanFixture f;
  TModels mainList{tmp.Str(), "db", "Main"};
  TModels needsList{tmp.Str(), "db", "Needs"};
  TModelInfoRec* rec = nullptr;
  std::string mainFile, needsFile;
  std::unique_ptr<TModelData> S;

  SynchFixture() {
    SetFixedNow(D(2024, 3, 1));
    f.AddSampleItems();
    f.Account->SetUID(1001);
    f.Financed->SetUID(1002);
    f.Account2->SetUID(1003);
    f.Header->SetUID(1004);
    f.HeaderAsset->SetUID(1005);
    f.Account->SetName("Account");
    f.Financed->SetName("Financed");
    f.Account2->SetName("Account2");
    f.Header->SetName("Header");
    mainList.Add("Main", -1, NEEDS_NONE, 0);
    mainList.Get(0)->Uid = 10;
    needsList.Add("Life", 0, NEEDS_KX_L, 2);
    rec = needsList.Get(0);
    rec->Uid = 77;
    rec->FileNo = 1;
    ForceDirectories(mainList.Path(0));
    ForceDirectories(needsList.Path(0));
    mainFile = mainList.Path(0) + "FinItems.dat";
    needsFile = needsList.Path(0) + "FinItems.dat";
    // The main plan's own log is of another time than the needs model's.
    f.Model->Log = {TMdLogRec{MDL_MNEW, 10, 100}};
    EXPECT_EQ(f.Model->Save(mainFile), TSaveResult::Saved);
    S = std::make_unique<TModelData>(PROD_KX, rec, &needsList, &mainList, &needsList, needsFile,
                                     f.Chart.get());
    EXPECT_EQ(f.Model->Save(needsFile), TSaveResult::Saved);
    S->Load();
    SetFixedNow(D(2024, 4, 1));
    S->InitLog();
    S->AddInsNeedHdr(NEEDS_KX_L, S->GetParticipantByID(2), D(2050, 6, 30));
    EXPECT_EQ(S->Save(), TSaveResult::Saved);

    SetFixedNow(D(2024, 5, 1));
  }
  ~SynchFixture() { SetNowSource(nullptr); }

  std::string Synch(bool testOnly) {
    return S->SynchWithMain(&warnings, &diff, testOnly);
  }
  std::uint32_t NowSecs() const { return std::uint32_t(SecondsSince2000(Now())); }

  TStringList warnings, diff;
};

}  // namespace

TEST(SynchWithMain, LogWithOnlyTheCreationRebuildsTheMainPlanWithTheNeed) {
  SynchFixture x;
  const std::uint32_t created = x.rec->DtsCreated();
  x.diff.Add("stale");
  x.warnings.Add("stale");
  ASSERT_EQ(x.S->Log.size(), 1u);
  EXPECT_EQ(x.Synch(false), "");
  EXPECT_TRUE(x.diff.Empty());
  EXPECT_TRUE(x.warnings.Empty());
  // S was reloaded from its file, which now holds the rebuilt plan: Paul dies in 2050 there and
  // the log ends with the synchronisation.
  EXPECT_EQ(x.S->GetParticipantByID(2)->LifeExp, D(2050, 6, 30));
  EXPECT_EQ(x.S->Count(), x.f.Model->Count());
  ASSERT_EQ(x.S->Log.size(), 2u);
  EXPECT_EQ(x.S->Log[0].LogType, MDL_MNEW);
  EXPECT_EQ(x.S->Log[1].LogType, MDL_MSYN);
  EXPECT_EQ(x.S->Log[1].Uid, 77u);
  // The record's time stamps come from S's log and the synchronisation, never from the main
  // plan's log.
  EXPECT_EQ(x.rec->DtsCreated(), created);
  EXPECT_EQ(x.rec->DtsSynched(), x.NowSecs());
}

TEST(SynchWithMain, NotANeedsModelDoesNothing) {
  SynchFixture x;
  for (auto set : {+[](TModelInfoRec* r) { r->Needs = NEEDS_NONE; }, +[](TModelInfoRec* r) { r->CopiedFrom = -1; }}) {
    set(x.rec);
    const std::string before = ReadFileBytes(x.needsFile);
    x.diff.Add("stale");
    EXPECT_EQ(x.Synch(false), "");
    EXPECT_TRUE(x.diff.Empty());
    EXPECT_EQ(ReadFileBytes(x.needsFile), before);
  }
}

TEST(SynchWithMain, TestRunLeavesEveryFileAndTheModelAsTheyWere) {
  SynchFixture x;
  TFinItem* acc = x.S->FindByUID(1001);
  acc->SetName("Savings");
  x.S->AddLog(MDL_IEDT, 1001, true);
  TFinItem* child = x.S->FindByUID(1003);
  child->SetName("Loan part");
  x.S->AddLog(MDL_IEXC, 1003, true);
  x.S->Log.push_back({MDL_TKX_EXP, 2, x.NowSecs()});
  x.S->Log.back().Uid = x.S->GetParticipantByID(2)->UID;
  const std::string mainBefore = ReadFileBytes(x.mainFile);
  const std::string needsBefore = ReadFileBytes(x.needsFile);
  const auto dataBefore = x.rec->Data;
  const std::string modelBefore = zqtest::DumpModel(*x.S);

  EXPECT_EQ(x.Synch(true), "");
  EXPECT_EQ(Lines(x.diff), (std::vector<std::string>{"Changed: Savings", "Excluded: Loan part"}));
  EXPECT_EQ(Lines(x.warnings),
            (std::vector<std::string>{
                "Tactics>Expenses changes that were made in Insurance Sub-Solutions cannot be preserved"}));
  EXPECT_EQ(ReadFileBytes(x.mainFile), mainBefore);
  EXPECT_EQ(ReadFileBytes(x.needsFile), needsBefore);
  EXPECT_EQ(x.rec->Data, dataBefore);
  EXPECT_EQ(zqtest::DumpModel(*x.S), modelBefore);
}

// A stop, or a save that does not happen, is a failure: S's file and the record's time stamps stay
// as they were, and S is read back from its unchanged file.
TEST(SynchWithMain, FailuresKeepTheFileAndTheTimeStamps) {
  struct Case {
    const char* name;
    TMdLogType type;
    std::uint32_t uid;
    const char* expected;
  };
  const Case cases[] = {
      {"deleted party missing in the main plan", MDL_PDEL, 999, "Could not delete a party"},
      {"created party missing in the sub-solution", MDL_PNEW, 999, "Could not add a party"},
      {"created party whose ID the main plan has", MDL_PNEW, 5004, "Could not add party Kid "},
      {"edited party missing in both", MDL_PEDT, 999, "Could not update a party"},
      {"save refused", MDL_IEDT, 1001, "The insurance sub-solution could not be saved"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SynchFixture x;
    x.S->Log.push_back({c.type, c.uid, x.NowSecs()});
    const std::string needsBefore = ReadFileBytes(x.needsFile);
    const auto dataBefore = x.rec->Data;
    x.S->FindByUID(1001)->SetName("Unsaved edit");
    std::unique_ptr<TCurrentGuard<bool>> noSave;
    if (c.type == MDL_IEDT) noSave = std::make_unique<TCurrentGuard<bool>>(SavingDisabled, true);
    EXPECT_EQ(x.Synch(false), c.expected);
    noSave.reset();
    EXPECT_EQ(ReadFileBytes(x.needsFile), needsBefore);
    EXPECT_EQ(x.rec->Data, dataBefore);
    EXPECT_EQ(x.S->FindByUID(1001)->Name(), "Account");  // read back from the file
  }
}

TEST(SynchWithMain, PartiesAddedEditedAndDeleted) {
  SynchFixture x;
  // Added: a new person of the sub-solution.
  auto p = std::make_unique<TParticipant>();
  p->ID = 5;
  p->UID = 6005;
  p->fStatus = 3;
  p->fFirstName = "Ann";
  p->fLastName = "Lee";
  x.S->Participants.Add(std::move(p));
  x.S->AddLog(MDL_PNEW, 6005, true);
  // Edited: Mary's first name.
  TParticipant* mary = x.S->GetParticipantByID(3);
  mary->fFirstName = "Maria";
  x.S->AddLog(MDL_PEDT, mary->UID, true);
  x.S->AddLog(MDL_PResetBenefs, mary->UID, true);
  // Edited and then deleted: the deletion drops the edit, so the party is deleted without an
  // update error.
  const std::uint32_t kid = x.S->GetParticipantByID(4)->UID;
  x.S->AddLog(MDL_PEDT, kid, true);
  x.S->AddLog(MDL_PDEL, kid, true);
  x.S->DeleteParticipant(4);

  EXPECT_EQ(x.Synch(false), "");
  EXPECT_EQ(Lines(x.diff), (std::vector<std::string>{"Party Ann Lee", "Deleted Party: Kid ", "Party Maria "}));
  EXPECT_TRUE(x.S->GetParticipantByID(5));
  EXPECT_EQ(x.S->GetParticipantByID(3)->FirstName(), "Maria");
  EXPECT_FALSE(x.S->GetParticipantByID(4));
}

TEST(SynchWithMain, ItemsCreatedUnderCreatedParentsAndRenumbered) {
  SynchFixture x;
  // A new item of Paul's in the sub-solution whose item ID the main plan already uses, and a child
  // of it (an entry under the item's entry).
  x.f.AddEntry(3100, 0, 2, FP_ALL, x.f.Entry(100))->fHint = "Part";
  TFinItem* item = MakeItem(x.S.get(), nullptr, 100);
  item->SetName("New");
  item->ItemOwners = std::make_unique<TItemOwners>();
  item->ItemOwners->AddShare(x.S->GetParticipantByID(2), kOwnerFlagOwner);
  item->SetUID(2001);
  item->SetItemID(x.f.Account->ItemID());
  x.S->AddLog(MDL_INEW, 2001, true);
  TFinItem* child = MakeItem(x.S.get(), item, 3100);
  child->SetName("New child");
  child->SetUID(2002);
  x.S->AddLog(MDL_INEW, 2002, true);
  // A deleted main-plan item.
  x.S->AddLog(MDL_IDEL, 1004, true);
  const std::int32_t last = x.f.Model->LastItemID;

  EXPECT_EQ(x.Synch(true), "");
  EXPECT_EQ(Lines(x.diff), (std::vector<std::string>{"Created: New (Paul)", "Deleted: Header (joint)"}));
  EXPECT_EQ(Lines(x.warnings),
            (std::vector<std::string>{"The entry \"New (Paul)\" will be reset. If other entries link to it, you "
                                      "will have to re-link them."}));
  EXPECT_GT(item->ItemID(), last);
  const std::int32_t renumbered = item->ItemID();

  x.warnings.Clear();
  EXPECT_EQ(x.Synch(false), "");
  TFinItem* created = x.S->FindByUID(2001, true);
  ASSERT_TRUE(created);
  EXPECT_EQ(created->Name(), "New");
  ASSERT_EQ(created->Children.Count(), 1);
  EXPECT_EQ(created->Children.Get(0)->Name(), "New child");
  EXPECT_EQ(created->Children.Get(0)->UID(), 2002u);
  EXPECT_EQ(created->ItemID(), renumbered);
  EXPECT_NE(created->ItemID(), x.S->FindByUID(1001)->ItemID());
  EXPECT_FALSE(x.S->FindByUID(1004, true));
}

TEST(SynchWithMain, TacticsForBothPrincipals) {
  SynchFixture x;
  for (TMdLogType t : {MDL_TKX_RET, MDL_TKX_SEN, MDL_TKX_TAX, MDL_TKX_EXP, MDL_TKX_ASS})
    x.S->Log.push_back({t, kMdLogBothPrincipals, x.NowSecs()});
  EXPECT_EQ(x.Synch(true), "");
  EXPECT_EQ(Lines(x.diff), (std::vector<std::string>{"Tactics>Taxes", "Tactics>Assets"}));
  EXPECT_EQ(Lines(x.warnings),
            (std::vector<std::string>{
                "Tactics>Expenses changes that were made in Insurance Sub-Solutions cannot be preserved"}));
}

TEST(SynchWithMain, SeniorsTacticsCarryTheHomeSaleOptionToEveryPrincipal) {
  SynchFixture x;
  TRecalcCallsGuard quiet{zqtest::QuietRecalcCalls()};
  TParticipant* K = x.S->GetParticipantByID(2);
  K->SetTaxVal(TAX_RETHOMESELL, 1);
  x.S->Log.push_back({MDL_TKX_SEN, K->UID, x.NowSecs()});
  EXPECT_EQ(x.Synch(false), "");
  EXPECT_EQ(Lines(x.diff), (std::vector<std::string>{"Tactics>Seniors"}));
  EXPECT_EQ(x.S->GetParticipantByID(2)->GetTaxVal(TAX_RETHOMESELL), 1);
  EXPECT_EQ(x.S->GetParticipantByID(3)->GetTaxVal(TAX_RETHOMESELL), 1);
}

TEST(SetMainNames, TakesTheMainNamesAndSaysWhatTheSaveDid) {
  SynchFixture x;
  x.S->FindByUID(1001)->SetName("Renamed");
  x.S->FindByUID(1003)->SetName("Renamed child");
  {
    TCurrentGuard<bool> noSave(SavingDisabled, true);
    EXPECT_EQ(x.S->SetMainNames(), TSaveResult::Skipped);
  }
  EXPECT_EQ(x.S->FindByUID(1001)->Name(), "Account");
  EXPECT_EQ(x.S->FindByUID(1003)->Name(), "Account2");
  x.S->FindByUID(1001)->SetName("Renamed");
  EXPECT_EQ(x.S->SetMainNames(), TSaveResult::Saved);
  auto back = x.f.NewModel(x.needsFile, &x.mainList);
  back->Load();
  EXPECT_EQ(back->FindByUID(1001)->Name(), "Account");
  x.rec->Needs = NEEDS_NONE;
  EXPECT_EQ(x.S->SetMainNames(), TSaveResult::Skipped);
}

namespace {

// A linked-corporation holding of the given share terms, of the corporation's shares.
TJQShares* Holding(PlanFixture& f, TCrpShrType Type, bool Participating) {
  auto* h = ItemAs<TJQShares>(f.NewItem(zqtest::corplink::kJQShares));
  h->FCrpShr = std::make_unique<TCrpShr>();
  h->FCrpShr->FShareType = Type;
  h->FCrpShr->isParticipating = Participating;
  h->CorpUid = f.Corp->UID;
  return h;
}

}  // namespace

// Common-share holdings take the corporation's values per share of the main plan by year; other
// holdings and the values of another corporation are left alone.
TEST(SynchCopyCorpValues, CommonShareHoldingsTakeTheirCorporationsValues) {
  PlanFixture f(PROD_RJ);
  zqtest::AddCorpLinkEntries(*f.Chart);
  zqtest::AddCorpPoolEntries(*f.Chart);
  // The main plan's corporate values (here the plan itself is the main plan too).
  auto value = [&](TParticipant* corp, double perShare) {
    TFinItem* item = f.NewItem(zqtest::corppools::kCorpValue);
    item->ItemOwners = std::make_unique<TItemOwners>();
    item->ItemOwners->AddShare(corp, kOwnerFlagOwner);
    for (int y = 2024; y <= 2025; ++y) f.AddPay(item, y, perShare + y - 2024);
  };
  value(f.Trust, 99);
  value(f.Corp, 10);
  value(f.Corp, 50);  // only the first of the corporation counts

  TJQShares* common = Holding(f, SHRTYPE_COMMON, true);
  TJQShares* pref = Holding(f, SHRTYPE_PREF, true);
  TJQShares* notParticipating = Holding(f, SHRTYPE_COMMON, false);
  TModelData::SynchCopyCorpValues(*f.Model, *f.Model);
  EXPECT_DOUBLE_EQ(common->ValuePerShareMain.GetVal(2024), 10);
  EXPECT_DOUBLE_EQ(common->ValuePerShareMain.GetVal(2025), 11);
  EXPECT_EQ(pref->ValuePerShareMain.Count(), 0);
  EXPECT_EQ(notParticipating->ValuePerShareMain.Count(), 0);
}
