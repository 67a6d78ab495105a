// The editing lifecycle of an item: moving dates and fitting pays, the end of an edit with the
// model's dirty marks, deletion, and the small routines of the life cycle.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "items/core/ZQFnFinItem.h"
#include "model/ZQFnInsNeedHdr.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQDateTime.h"
#include "tests/common/PlanFixture.h"

using namespace zq;
using zqtest::PlanFixture;

namespace {

TDateTime Dt(int y, int m, int d) { return EncodeDate(y, m, d); }

std::vector<int> PayYears(const TFinItem* item) {
  std::vector<int> years;
  for (const TPay* p : *item->Pays()) years.push_back(p->Year());
  return years;
}

// Entries whose items carry no beneficiaries of their own (a negative entry ID): -10 stores pays
// and fills and trims them to its period (PayType -1, PayStart 0); -11 stores owners only.
struct EditFixture : PlanFixture {
  EditFixture() {
    TEntry* paid = AddEntry(-10, 0, 2);
    paid->PayType = -1;
    paid->PayStart = 0;
    AddEntry(-11, 0, 1);
  }
  TFinItem* PaidItem(int fromYear, int toYear, TFinItem* parent = nullptr) {
    TFinItem* item = NewItem(-10, parent);
    item->SetdtStart(Dt(fromYear, 1, 1));
    item->SetdtEnd(Dt(toYear, 12, 31));
    for (int y = fromYear; y <= toYear; ++y) AddPay(item, y, 100, {{Paul, 100}});
    return item;
  }
};

}  // namespace

TEST(ItemShiftDate, LaterStartDropsEarlyPaysUnlessSoft) {
  for (bool soft : {false, true}) {
    SCOPED_TRACE(soft ? "soft" : "hard");
    EditFixture fx;
    TFinItem* item = fx.PaidItem(2024, 2028);
    item->ShiftDate(Dt(2026, 1, 1), Dt(2028, 12, 31), nullptr, soft);
    EXPECT_EQ(item->dtStart(), Dt(2026, 1, 1));
    EXPECT_TRUE(item->Status().Contains(isDirty));
    if (soft) {
      EXPECT_EQ(PayYears(item), (std::vector<int>{2024, 2025, 2026, 2027, 2028}));
      EXPECT_FALSE(item->PayByYear(2024)->Enabled());  // kept, but outside the period
      EXPECT_TRUE(item->PayByYear(2026)->Enabled());
    } else {
      EXPECT_EQ(PayYears(item), (std::vector<int>{2026, 2027, 2028}));
    }
  }
}

TEST(ItemShiftDate, WiderPeriodFillsBothEnds) {
  EditFixture fx;
  TFinItem* item = fx.PaidItem(2025, 2026);
  item->PayByYear(2025)->SetNomVal(50);
  item->ShiftDate(Dt(2023, 1, 1), Dt(2028, 12, 31), nullptr, false);
  EXPECT_EQ(PayYears(item), (std::vector<int>{2023, 2024, 2025, 2026, 2027, 2028}));
  EXPECT_DOUBLE_EQ(item->PayByYear(2024)->NomVal(), 50);  // the first pay refills the front
  EXPECT_DOUBLE_EQ(item->PayByYear(2028)->NomVal(), 100);
  EXPECT_EQ(item->PayByYear(2025)->Count(), 1);
  for (const TPay* p : *item->Pays()) EXPECT_TRUE(p->Enabled());
}

// After a party's life expectancy moved, pays that dropped the party at its old death take the
// ownership pays of their years again.
TEST(ItemShiftDate, LifeExpectancyRepairTakesTheOwnershipPays) {
  EditFixture fx;
  TFinItem* parent = fx.NewItem(-11);
  TFinItem* own = fx.NewItem(-10, parent);
  parent->Ownership = own;
  TFinItem* item = fx.PaidItem(2024, 2029, parent);
  for (int y = 2027; y <= 2029; ++y) item->PayByYear(y)->Get(0)->Party = fx.Mary;
  fx.AddPay(own, 2027, 0, {{fx.Paul, 50}, {fx.Mary, 50}});
  fx.AddPay(own, 2028, 0, {{fx.Mary, 100}});
  fx.Paul->LifeExpOld = Dt(2026, 6, 1);
  fx.Model->DoingLifeExp.Act = true;
  fx.Model->DoingLifeExp.PartyID = fx.Paul->ID;
  item->AdjustPays(nullptr, false, false);
  EXPECT_DOUBLE_EQ(item->PayByYear(2026)->ShareVal(fx.Paul), 100);
  EXPECT_DOUBLE_EQ(item->PayByYear(2027)->ShareVal(fx.Paul), 50);
  EXPECT_DOUBLE_EQ(item->PayByYear(2027)->ShareVal(fx.Mary), 50);
  EXPECT_DOUBLE_EQ(item->PayByYear(2028)->ShareVal(fx.Mary), 100);  // no share of Paul there
  EXPECT_DOUBLE_EQ(item->PayByYear(2029)->ShareVal(fx.Mary), 100);  // no ownership pay
}

TEST(ItemShiftDate, EndBeforeStartAndUserDates) {
  EditFixture fx;
  TFinItem* item = fx.NewItem(-11);
  item->ShiftDate(Dt(2030, 5, 1), Dt(2027, 3, 1), nullptr, false);
  EXPECT_EQ(item->dtStart(), Dt(2027, 3, 1));
  EXPECT_EQ(item->dtEnd(), Dt(2027, 3, 1));
  // User dates that were never set take the new period; set ones stay.
  EXPECT_EQ(item->dtUserStart, Dt(2027, 3, 1));
  item->ShiftDate(Dt(2028, 1, 1), Dt(2029, 1, 1), nullptr, false);
  EXPECT_EQ(item->dtUserStart, Dt(2027, 3, 1));
}

TEST(ItemShiftDate, ByYearsKeepsMonthAndDay) {
  struct Case {
    TDateTime start, end;
    int toStart, toEnd;
    TDateTime wantStart, wantEnd;
  } cases[] = {
      {Dt(2024, 2, 29), Dt(2030, 12, 31), 2025, 2031, Dt(2025, 2, 28), Dt(2031, 12, 31)},
      {Dt(2023, 3, 15), Dt(2024, 2, 29), 2028, 2029, Dt(2028, 3, 15), Dt(2029, 2, 28)},
      {Dt(2024, 2, 29), Dt(2030, 6, 30), 2028, 2030, Dt(2028, 2, 29), Dt(2030, 6, 30)},
  };
  for (const Case& c : cases) {
    EditFixture fx;
    TFinItem* item = fx.NewItem(-11);
    item->SetdtStart(c.start);
    item->SetdtEnd(c.end);
    item->ShiftDate(c.toStart, c.toEnd, nullptr, false);
    EXPECT_EQ(item->dtStart(), c.wantStart) << c.toStart;
    EXPECT_EQ(item->dtEnd(), c.wantEnd) << c.toEnd;
  }
}

TEST(ItemShiftDate, ChildrenFollowExceptTheCauseAndConvertedOnes) {
  EditFixture fx;
  TFinItem* parent = fx.NewItem(-11);
  TFinItem* follows = fx.NewItem(-11, parent);
  TFinItem* converted = fx.NewItem(-11, parent);
  TFinItem* cause = fx.NewItem(-11, parent);
  converted->SpecProps().SetValue("RPConvItemID", "17");
  for (TFinItem* c : {follows, converted, cause}) c->SetdtStart(Dt(2024, 1, 1));
  parent->ShiftDate(Dt(2026, 1, 1), Dt(2030, 1, 1), cause, false);
  EXPECT_EQ(follows->dtStart(), Dt(2026, 1, 1));
  EXPECT_EQ(converted->dtStart(), Dt(2024, 1, 1));
  EXPECT_EQ(cause->dtStart(), Dt(2024, 1, 1));
}

TEST(ItemShiftDate, LockedUserDatesWin) {
  EditFixture fx;
  TFinItem* item = fx.NewItem(-11);
  item->dtUserStart = Dt(2025, 1, 1);
  item->StartLocked = true;
  item->ShiftUserDate(Dt(2027, 1, 1), Dt(2040, 12, 31), nullptr, false);
  EXPECT_EQ(item->dtStart(), Dt(2025, 1, 1));
  EXPECT_EQ(item->dtEnd(), Dt(2040, 12, 31));
  EXPECT_EQ(item->dtUserEnd, Dt(2040, 12, 31));
}

// The end of an edit and a deletion mark the model's record and the insurance-need headers,
// except while the model runs an automatic operation.
TEST(ItemFinishEdit, ModelDirtyMarksAndTheActivityGuard) {
  struct Case {
    const char* name;
    std::function<void(TModelData&)> set;
    bool finishMarks, finishResetsHdrs, deleteMarks;
  } cases[] = {
      {"idle", [](TModelData&) {}, true, true, true},
      {"DoingLifeExp", [](TModelData& m) { m.DoingLifeExp.Act = true; }, false, false, false},
      {"DoingAutoWD", [](TModelData& m) { m.DoingAutoWD.Act = true; }, false, false, false},
      {"DoingXNeeds", [](TModelData& m) { m.DoingXNeeds.Act = true; }, false, false, false},
      {"DoingBalanceCalc", [](TModelData& m) { m.DoingBalanceCalc.Act = true; }, false, false, false},
      {"DoingBalanceBuilder", [](TModelData& m) { m.DoingBalanceBuilder.Act = true; }, false, false,
       false},
      {"DoingRptPrint", [](TModelData& m) { m.DoingRptPrint.Act = true; }, false, false, true},
      {"RefreshingNowValues", [](TModelData& m) { m.RefreshingNowValues = true; }, false, false, true},
      {"Saving", [](TModelData& m) { m.Saving = true; }, false, false, true},
      {"DoingRecalUsedAlloc", [](TModelData& m) { m.DoingRecalUsedAlloc.Act = true; }, false, false,
       true},
      {"ClearingAutoCalculatedPays", [](TModelData& m) { m.ClearingAutoCalculatedPays = true; }, true,
       false, true},
      {"CalculatingAutoPays", [](TModelData& m) { m.CalculatingAutoPays = true; }, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool deleting : {false, true}) {
      EditFixture fx;
      TModels models("", "", "Main");
      TModelInfoRec* rec = models.Get(models.Add("Plan", -1, NEEDS_NONE, 0));
      TModelData md(PROD_KX, rec, &models, &models, nullptr, "", fx.Chart.get());
      TInsNeedHdr* hdr = md.AddInsNeedHdr(NEEDS_KX_L, fx.Paul, Dt(2024, 1, 1));
      ASSERT_NE(hdr, nullptr);
      hdr->Calculated = true;
      TEntry* e = fx.Entry(-11);
      TFinItem* parent = md.Add(ItemClassForEntry(e)->Create(e, ++md.LastItemID, &md));
      TFinItem* item = parent->AdoptChild(ItemClassForEntry(e)->Create(e, ++md.LastItemID, &md));
      c.set(md);
      if (deleting) {
        item->BeforeDelete();
        EXPECT_EQ(parent->Children.Count(), 0);  // the parent let go of it
        std::unique_ptr<TFinItem> gone(item);
        EXPECT_EQ(rec->Dirty, c.deleteMarks);
        EXPECT_EQ(!hdr->Calculated, c.deleteMarks);
      } else {
        item->FinishEdit();
        EXPECT_TRUE(item->Status().Contains(isDirty));
        EXPECT_TRUE(parent->Status().Contains(isDirty));
        EXPECT_EQ(rec->Dirty, c.finishMarks);
        if (c.finishMarks) { EXPECT_EQ(rec->LastEntry, -11); }
        EXPECT_EQ(!hdr->Calculated, c.finishResetsHdrs);
      }
    }
  }
}

TEST(ItemFinishEdit, MainModelMarkedOnlyWhileItsRecordIsListed) {
  EditFixture fx;
  TModels models("", "", "Main");
  models.Add("Plan", -1, NEEDS_NONE, 0);
  TModelInfoRec stray;  // a record that the main list does not hold
  TEntry* e = fx.Entry(-11);
  {
    TModelData md(PROD_KX, &stray, &models, &models, nullptr, "", fx.Chart.get());
    md.Add(ItemClassForEntry(e)->Create(e, 1, &md))->FinishEdit();
    EXPECT_FALSE(stray.Dirty);
  }
  TModels needs("", "", "Needs");
  TModelData md(PROD_KX, &stray, &needs, &models, nullptr, "", fx.Chart.get());
  md.Add(ItemClassForEntry(e)->Create(e, 1, &md))->FinishEdit();
  EXPECT_TRUE(stray.Dirty);  // not a main model: marked whatever its list holds
}

TEST(ItemFinishEdit, UnstoredChildrenAndManualValues) {
  EditFixture fx;
  TEntry* parentEntry = fx.AddEntry(-20, 0, 1);
  TEntry* childEntry = fx.AddEntry(-21, 0, 0, FP_ALL, parentEntry);
  childEntry->I_T = 20;  // a default entry that is never stored
  TFinItem* parent = fx.NewItem(parentEntry);
  parent->CreateStoreType0Children();
  ASSERT_EQ(parent->Children.Count(), 1);
  TFinItem* child = parent->Children.Get(0);
  EXPECT_LT(child->ItemID(), 0);
  EXPECT_EQ(child->Name(), childEntry->Hint());
  parent->CreateStoreType0Children();  // only what is missing
  EXPECT_EQ(parent->Children.Count(), 1);

  child->fStatus.Include(isChanged);  // set without the setter: FinishEdit records it
  parent->FinishEdit();
  EXPECT_EQ(parent->SpecProps().Values("-21_CHANGED"), "1");
  child->fStatus.Exclude(isChanged);
  parent->FinishEdit();
  EXPECT_EQ(parent->SpecProps().Values("-21_CHANGED"), "0");

  TFinItem* item = fx.PaidItem(2024, 2025);
  item->Pays()->Get(0)->SetNomVal(321);
  item->StoreManualValues = true;
  item->FinishEdit();
  EXPECT_DOUBLE_EQ(item->Pays()->Get(0)->ManualVal, 321);
}

TEST(ItemIncludeExclude, ItemWithoutParentEndsItsOwnEdit) {
  EditFixture fx;
  TFinItem* item = fx.NewItem(-11);
  item->AfterIncludeExclude();
  EXPECT_TRUE(item->Status().Contains(isDirty));
}

TEST(ItemLifecycle, WebChangeMark) {
  EditFixture fx;
  TFinItem* parent = fx.NewItem(-11);
  TFinItem* child = fx.NewItem(-11, parent);
  EXPECT_FALSE(parent->ItemWebChanged());
  child->SetWebChanged(true);
  EXPECT_TRUE(parent->ItemWebChanged());
  EXPECT_EQ(fx.Model->SpecProps.Values("ChangedOnWebImport"), "1");
  fx.Model->SpecProps.SetValue("ChangedOnWebImport", "");
  child->SetWebChanged(true);  // already marked: the model is not touched again
  EXPECT_EQ(fx.Model->SpecProps.Values("ChangedOnWebImport"), "");
  child->SetWebChanged(false);
  EXPECT_FALSE(parent->ItemWebChanged());
}

TEST(ItemLifecycle, IndependentInsuranceEndDate) {
  EditFixture fx;
  TFinItem* top = fx.NewItem(-11);
  TFinItem* mid = fx.NewItem(-11, top);
  TFinItem* leaf = fx.NewItem(-11, mid);
  EXPECT_FALSE(leaf->Ins_IndependentEndDate());
  leaf->SetIns_EndDateModified(true);  // no independent item: nothing stored
  EXPECT_FALSE(leaf->Ins_EndDateModified());
  mid->SpecProps().SetValue("InsIndependentDate", "1");
  EXPECT_TRUE(leaf->Ins_IndependentEndDate());
  EXPECT_FALSE(top->Ins_IndependentEndDate());
  leaf->SetIns_EndDateModified(true);
  EXPECT_TRUE(mid->fIns_EndDateModified);
  EXPECT_FALSE(leaf->fIns_EndDateModified);
  EXPECT_TRUE(leaf->Ins_EndDateModified());
}

TEST(ItemLifecycle, CanCopyTo) {
  EditFixture fx;
  TEntry* own = fx.AddEntry(-30, 0, 2);
  own->fHint = "Ownership";
  EXPECT_FALSE(fx.NewItem(own)->CanCopyTo());
  TFinItem* group = fx.NewItem(-11);  // no pays list
  EXPECT_TRUE(group->CanCopyTo());
  TFinItem* shown = fx.NewItem(-11, group);
  shown->oEntry->SetShow(TFormModeSet{mdData});
  EXPECT_FALSE(group->CanCopyTo());
  EXPECT_TRUE(fx.PaidItem(2024, 2024)->CanCopyTo());
}

// The active beneficiaries of the ownership child are given here as they would be built.
TEST(ItemLifecycle, LatestEndByTheOwnersLifeExpectancies) {
  EditFixture fx;
  TFinItem* item = fx.NewItem(-11);
  EXPECT_EQ(item->MaxDtEnd(), 0);  // no ownership child
  TFinItem* own = fx.NewItem(-10, item);
  item->Ownership = own;
  own->lBenefsAct = std::make_unique<TBenefList>(own);
  std::vector<std::unique_ptr<TBenef>> records;
  auto add = [&](TParticipant* p, TParticipant* successor) {
    records.push_back(std::make_unique<TBenef>());
    records.back()->Participant = p;
    if (successor) records.back()->AddShare(successor, 100);
    own->lBenefsAct->Add(records.back().get());
  };
  add(fx.Paul, fx.Mary);  // dies 2060, passes it on
  add(fx.Mary, fx.Paul);  // dies 2065, passes it on
  EXPECT_EQ(item->MaxDtEnd(), fx.Mary->LifeExp);  // everybody passes it on: the latest of all
  add(fx.NonParty, nullptr);  // IDs below 2 never count
  records.front()->Clear();   // Paul passes it to nobody: his date ends the item
  EXPECT_EQ(item->MaxDtEnd(), fx.Paul->LifeExp);
  auto body = std::make_unique<TParticipant>();  // no person of the plan, lives to 2150
  body->ID = 900;
  body->fStatus = 40;
  body->LifeExp = Dt(2150, 1, 1);
  TParticipant* late = body.get();
  fx.Model->Participants.Add(std::move(body));
  add(late, nullptr);
  fx.RemoveBodies();
  EXPECT_EQ(item->MaxDtEnd(), fx.Kid->LifeExp);  // capped by the latest person of the plan

  EXPECT_EQ(own->MaxLifeExp(false), late->LifeExp);
  EXPECT_EQ(own->MaxLifeExp(true), fx.Mary->LifeExp);
  own->lBenefsAct->Clear();  // the records belong to the test
}

TEST(ItemLifecycle, EarliestBirthdayOfTheOwners) {
  EditFixture fx;
  TFinItem* item = fx.NewItem(-11);
  EXPECT_EQ(item->MinCrDate(false), 0);
  item->ItemOwners = std::make_unique<TItemOwners>();
  item->ItemOwners->AddShare(fx.Kid, 2);
  item->ItemOwners->AddShare(fx.Mary, 4);
  item->ItemOwners->AddShare(fx.NonParty, 2);
  EXPECT_EQ(item->MinCrDate(false), fx.NonParty->fBirthday);
  EXPECT_EQ(item->MinCrDate(true), fx.Mary->fBirthday);
  TFinItem* child = fx.NewItem(-11, item);  // owners come from the parent
  EXPECT_EQ(child->MinCrDate(true), fx.Mary->fBirthday);
}

// An item of another model than the current one makes its unstored children in its own model.
TEST(ItemLifecycle, UnstoredChildrenOfAnItemOfAnotherModel) {
  EditFixture fx;
  TEntry* parentEntry = fx.AddEntry(-22, 0, 1);
  fx.AddEntry(-23, 0, 0, FP_ALL, parentEntry)->I_T = 20;
  TModelData other(PROD_KX, nullptr, nullptr, nullptr, nullptr, "", fx.Chart.get());
  other.LastItemID = 40;
  TFinItem* item = other.Add(ItemClassForEntry(parentEntry)->Create(parentEntry, 1, &other));
  const std::int32_t currentBefore = fx.Model->LastItemID;
  item->CreateStoreType0Children();
  ASSERT_EQ(item->Children.Count(), 1);
  EXPECT_EQ(item->Children.Get(0)->ItemID(), -41);
  EXPECT_EQ(item->Children.Get(0)->md, &other);
  EXPECT_EQ(fx.Model->LastItemID, currentBefore);
}

// An item with beneficiaries of its own re-reads them before its pays are fitted: a payer with a
// will who dies inside the new period passes the pays on to the successor named in "Benef".
TEST(ItemShiftDate, OwnBeneficiariesTakeOverFromADeadPayer) {
  EditFixture fx;
  fx.WillsForAll();
  TEntry* e = fx.AddEntry(60, 0, 2);
  e->PayType = -1;
  TFinItem* item = fx.NewItem(e);
  item->SetdtStart(Dt(2058, 1, 1));
  item->SetdtEnd(Dt(2059, 12, 31));
  fx.AddPay(item, 2058, 10, {{fx.Paul, 100}});
  fx.AddPay(item, 2059, 10, {{fx.Paul, 100}});
  TBenef b;
  b.Participant = fx.Paul;
  b.AddShare(fx.Mary, 100);
  item->SpecProps().SetValue("Benef", b.Encode());
  item->ShiftDate(Dt(2058, 1, 1), Dt(2062, 12, 31), nullptr, false);
  EXPECT_EQ(PayYears(item), (std::vector<int>{2058, 2059, 2060, 2061, 2062}));
  EXPECT_DOUBLE_EQ(item->PayByYear(2059)->ShareVal(fx.Paul), 100);
  EXPECT_DOUBLE_EQ(item->PayByYear(2061)->ShareVal(fx.Mary), 100);
  EXPECT_DOUBLE_EQ(item->PayByYear(2061)->ShareVal(fx.Paul), 0);
}

// Storing an editor's controls: a panel that enters repeated series and may change the range
// moves the item's dates to its enabled pays; a panel that may not change it leaves them.
TEST(ItemShiftDate, StoringControlsFollowsTheEnabledPays) {
  for (int panel : {6, 51}) {
    SCOPED_TRACE(panel);
    EditFixture fx;
    fx.Entry(-10)->Panel = panel;
    TFinItem* item = fx.PaidItem(2026, 2028);
    item->SetdtStart(Dt(2024, 3, 1));
    item->SetdtEnd(Dt(2030, 6, 30));
    item->AdjustOnStoreControls(nullptr);
    if (panel == 6) {
      EXPECT_EQ(item->dtStart(), Dt(2026, 1, 1));
      EXPECT_EQ(item->dtEnd(), Dt(2028, 6, 30));
    } else {
      EXPECT_EQ(item->dtStart(), Dt(2024, 3, 1));
      EXPECT_EQ(item->dtEnd(), Dt(2030, 6, 30));
    }
  }
}
