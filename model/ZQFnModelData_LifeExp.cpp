// Carrying changed life expectancies into the items of a plan.
#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnOwned.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/loans/ZQFnInsurance.h"
#include "items/plans/ZQFnIPP.h"
#include "items/plans/ZQFnRetPlan.h"
#include "items/plans/ZQFnRRSP.h"
#include "items/plans/ZQFnTFSA.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnInsNeedHdr.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQException.h"

namespace zq {

namespace {

using Op = TModelData::TFamilyOp;
using Role = TModelData::TFamilyChild;

TItemClass LeCls(const char* Name) { return ItemClassByName(Name); }
bool LeIs(const TFinItem* Item, const char* Name) {
  const TItemClass c = LeCls(Name);
  return Item && c && Item->ItemClass()->InheritsFrom(c);
}
// Unlike LeIs, derived classes do not pass. Other relies on this so that it writes the
// beneficiaries back for the listed classes themselves and not for their descendants.
bool LeExactly(const TFinItem* Item, const char* Name) {
  return Item && Item->ItemClass() == LeCls(Name);
}
void LeRun(TFinItem* Item, Op o, TFinItem* Arg = nullptr) {
  TModelData::FamilyRun(Item, o, Arg);
}
TFinItem* LeChild(TFinItem* Item, Role r) { return TModelData::FamilyChild(Item, r); }

// A model without an info record counts as NEEDS_NONE, so callers can compare the result without a
// null test.
TNeeds LeNeeds(const TModelData* md) {
  return md->PModelInfo() ? md->PModelInfo()->Needs : NEEDS_NONE;
}

// Puts the plan in the old state for as long as it lives; the new state comes back on every path.
class TOldStateGuard {
public:
  // Swapping is its own inverse: the constructor swaps the old dates in and Restore swaps them out
  // again. A second guard nested inside the first would therefore bring the new state back, so the
  // guards must not overlap.
  explicit TOldStateGuard(TModelData* md) : md(md) { md->SwapLifeExpectancies(); }
  ~TOldStateGuard() { Restore(); }
  void Restore() {
    if (md) md->SwapLifeExpectancies();
    // Clearing md makes a second Restore do nothing. Without it, an explicit call followed by the
    // destructor would swap twice and leave the old state in place.
    md = nullptr;
  }
  TOldStateGuard(const TOldStateGuard&) = delete;
  TOldStateGuard& operator=(const TOldStateGuard&) = delete;

private:
  TModelData* md;
};

// Default items are made as for a main plan; the model's needs kind comes back on every path.
class TNeedsNoneGuard {
public:
  explicit TNeedsNoneGuard(TModelData* md) : info(md->PModelInfo()) {
    if (info) {
      saved = info->Needs;
      info->Needs = NEEDS_NONE;
    }
  }
  ~TNeedsNoneGuard() {
    if (info) info->Needs = saved;
  }
  TNeedsNoneGuard(const TNeedsNoneGuard&) = delete;
  TNeedsNoneGuard& operator=(const TNeedsNoneGuard&) = delete;

private:
  TModelInfoRec* info;
  TNeeds saved = NEEDS_NONE;
};

// A default item of the entry made for comparison only, handed to the caller who frees it. An
// item the model already had (an asset header is reused rather than made) is never taken: the
// result is then nil.
std::unique_ptr<TFinItem> LeMakeDefault(TModelData* md, TEntry* Entry, TFinItem* Parent, TSharesList* Owners) {
  // The entry's items are noted before CreateFinItem runs, because afterwards a reused item could
  // not be told from a fresh one. Without an entry the list stays empty and whatever comes back
  // counts as new.
  std::vector<TFinItem*> existing;
  if (Entry)
    if (const TFinItemList* l = md->GetFinItemListByEntryID(Entry->EntryID))
      existing.assign(l->begin(), l->end());
  TFinItem* made = md->CreateFinItem(Entry, "def", Parent, Owners);
  if (!made || std::find(existing.begin(), existing.end(), made) != existing.end()) return nullptr;
  // A fresh item may hang under its parent, stand in the model's own list or belong to nobody yet.
  // It is taken out of its place first, so that the returned pointer is the one owner and the plan
  // does not keep a comparison item.
  if (made->Parent()) return made->Parent()->ExtractChild(made);
  if (md->IndexOf(made) >= 0) return md->Extract(made);
  return std::unique_ptr<TFinItem>(made);
}

// The latest LifeExp (or LifeExpOld) among the parties of a share list; -1 for none.
TDateTime LeLatestEnd(const TSharesList* l, bool Old) {
  TDateTime r = -1;
  for (int i = 0; l && i < l->Count(); ++i) {
    const TParty* p = l->Get(i)->Party;
    if (!p) continue;
    const TDateTime d = Old ? p->LifeExpOld : p->LifeExp;
    if (r < 0 || d > r) r = d;
  }
  return r;
}
TDateTime LeOwnersEnd(const TFinItem* Item, bool Old) {
  return LeLatestEnd(TFinItem::FindItemOwners(Item), Old);
}
// The payers of the last pay decide, as that pay reaches furthest. An item without pays gives -1,
// which makes RegenerateDefaultPays fall back to the owners.
TDateTime LePayersEnd(const TFinItem* Item, bool Old) {
  if (!Item->Pays() || Item->Pays()->Count() == 0) return -1;
  return LeLatestEnd(Item->Pays()->Last(), Old);
}
// Carries the "no date" mark of -1 over to years, which LeRule then reads as nothing to apply.
int LeYear(TDateTime d) { return d < 0 ? -1 : YearOf(d); }

// The end-date rule: steps 1 to 3 on S and E for the old and new end years (a new year of -1
// leaves them alone). Step 1 can be switched off.
bool LeRule(int OY, int NY, TDateTime& S, TDateTime& E, bool Step1 = true) {
  if (NY < 0) return false;
  const TDateTime NE = EncodeDate(NY, 12, 31);
  const TDateTime NS = EncodeDate(NY, 1, 1);
  if (Step1 && OY > 0 && DateOf(E) == EncodeDate(OY, 12, 31)) E = NE;
  if (NE < S) S = NS;
  if (NE < E) E = NE;
  return true;
}
void LeTake(TFinItem* Item, TDateTime S, TDateTime E) {
  Item->SetdtStart(S);
  Item->SetdtEnd(E);
}

// Living is judged in the year of dtStart, so the answer can change once the rule has moved the
// start. That is why several branches test again after LeTake.
bool LeHasLivingOwner(const TFinItem* Item) {
  const TSharesList* owners = TFinItem::FindItemOwners(Item);
  return owners && CountLivingOwnersWithFlags(owners, 6, YearOf(Item->dtStart())) > 0;
}
// Separates an item that names no owners from one whose owners are all dead by its start; without
// this test an item with no owners at all would be deleted.
bool LeHasOwnerList(const TFinItem* Item) {
  const TSharesList* owners = TFinItem::FindItemOwners(Item);
  return owners && owners->Count() > 0;
}

// One ApplyLifeExp call: the model, the kind of call and the registered plans met on the walk.
class TLifeExpRun {
public:
  TLifeExpRun(TModelData* md, bool isLifeInsurance) : md(md), LifeInsurance(isLifeInsurance) {}

  void ApplyToItem(TFinItem* Item, TFinItem* ParentCopy);
  void ApplyToRetPlan(TFinItem* Plan);
  std::vector<TFinItem*> Plans;

private:
  // Deletes an item without a living owner; true when it did.
  bool DeleteIfDead(TFinItem* Item) {
    if (!LeHasOwnerList(Item) || LeHasLivingOwner(Item)) return false;
    // The item leaves Plans before it is deleted, since ApplyLifeExp later walks that list and
    // would otherwise meet a dangling pointer.
    Plans.erase(std::remove(Plans.begin(), Plans.end(), Item), Plans.end());
    md->DeleteFinItemX(Item, true, true);
    return true;
  }
  // OY and NY from the item's MaxDtEnd in the old and in the new state; false when there is no
  // end to measure (no ownership child or no beneficiary with a date).
  bool EndsFromMaxDtEnd(TFinItem* Item, int& OY, int& NY);
  // Reads both ends straight from the parties, which carry LifeExp and LifeExpOld side by side, so
  // no swap to the old state is needed here.
  void OwnersEnds(const TFinItem* Item, int& OY, int& NY) {
    OY = LeYear(LeOwnersEnd(Item, true));
    NY = LeYear(LeOwnersEnd(Item, false));
  }
  void Employment(TFinItem* Item, TFinItem* Copy);
  void Business(TFinItem* Item, TFinItem* Copy);
  void Portfolio(TFinItem* Item, TFinItem* Copy);
  void Owned(TFinItem* Item, TFinItem* Copy);
  void Other(TFinItem* Item, TFinItem* ParentCopy, TFinItem* Copy);
  void RefreshPays(TFinItem* Item, TFinItem* ParentCopy);
  void FollowSalaryDates(TFinItem* Child, TFinItem* Salary);

  TModelData* md;
  bool LifeInsurance;
};

bool TLifeExpRun::EndsFromMaxDtEnd(TFinItem* Item, int& OY, int& NY) {
  TDateTime oldEnd = 0, newEnd = 0;
  {
    // The inner block ends before the new end is measured. The beneficiaries are read again from
    // their stored text in both states, so that neither measurement works with those of the other.
    TOldStateGuard old(md);
    if (Item->Ownership) Item->Ownership->StrToBenefs(true, false);
    oldEnd = Item->MaxDtEnd();
  }
  if (Item->Ownership) Item->Ownership->StrToBenefs(true, false);
  newEnd = Item->MaxDtEnd();
  // OY may be -1 while the result is still true. Step 1 is then skipped, but the cuts to the new
  // end year still apply.
  OY = oldEnd > 0 ? YearOf(oldEnd) : -1;
  NY = newEnd > 0 ? YearOf(newEnd) : -1;
  return NY > 0;
}

// Handles one item and, through the methods below, its children. The first matching class test
// wins, so the order of the branches matters: an item that fits several of them is treated by the
// earliest. Retirement plans are merely collected here, because their dates are moved later in an
// order of their own.
void TLifeExpRun::ApplyToItem(TFinItem* Item, TFinItem* ParentCopy) {
  // The stripped copy that the item's children make their old defaults under.
  // The copy takes no item number of the plan: it lives only for this call.
  const std::int32_t lastItemID = md->LastItemID;
  std::unique_ptr<TFinItem> copy = Item->Clone(nullptr, false);
  md->LastItemID = lastItemID;
  copy->FItemID = -1;
  copy->ClearPays();
  TFinItem* Copy = copy.get();

  // The first test uses the start date as it stands. After a deletion Item is gone, so the caller
  // must not touch it again either; the child loops read the list afresh for this reason.
  if (DeleteIfDead(Item)) return;

  if (LeIs(Item, "TRetPlan")) {
    if (std::find(Plans.begin(), Plans.end(), Item) == Plans.end()) Plans.push_back(Item);
  } else if (LeIs(Item, "TDInsurance")) {
    LeRun(Item, Op::ApplyRate);
  } else if (LeIs(Item, "TMortgage") && !LeIs(Item, "TInvMort")) {
    int OY, NY;
    OwnersEnds(Item, OY, NY);
    TDateTime S = Item->dtStart(), E = Item->dtEnd();
    if (LeRule(OY, NY, S, E)) LeTake(Item, S, E);
    // The rule may have moved the start to an earlier year, so the owners are tested again before
    // the dates are passed on.
    if (DeleteIfDead(Item)) return;
    TFinItem* own = Item->Ownership;
    if (own) own->ShiftDate(S, E, own, false);
    Item->ShiftDate(S, E, own, false);
    if (own) own->NotifyEdit();
    Item->NotifyEdit();
  } else if (ItemAs<TFinanced>(Item) && ItemAs<TFinanced>(Item)->Additions) {
    TFinItem* add = ItemAs<TFinanced>(Item)->Additions;
    int OY, NY;
    const bool measured = EndsFromMaxDtEnd(Item, OY, NY);
    TFinItem* src = Item->Ownership ? Item->Ownership : Item;
    TDateTime S = src->dtStart(), E = src->dtEnd();
    if (measured) {
      // When VHSELLYEAR names the old end year, an end on the last day of that year is not
      // stretched. With OY 2050, NY 2055 and the property at 2050, E stays 2050-12-31; with NY
      // 2045 step 3 still cuts it to 2045-12-31.
      const bool step1 = Item->SpecProps().Values("VHSELLYEAR") != IntToStr(OY);
      LeRule(OY, NY, S, E, step1);
      LeTake(Item, S, E);
    }
    if (DeleteIfDead(Item)) return;
    add->ShiftDate(S, E, add, false);
    add->NotifyEdit();
  } else if (LeIs(Item, "TOwned")) {
    Owned(Item, Copy);
  } else if (LeIs(Item, "TEmployee")) {
    Employment(Item, Copy);
  } else if (LeIs(Item, "TBusiness")) {
    Business(Item, Copy);
  } else if (LeIs(Item, "TPortfolio")) {
    Portfolio(Item, Copy);
  } else if (LeIs(Item, "TLineOfCredit")) {
    int OY, NY;
    OwnersEnds(Item, OY, NY);
    TDateTime S = Item->dtStart(), E = Item->dtEnd();
    if (LeRule(OY, NY, S, E)) LeTake(Item, S, E);
    Item->ShiftDate(S, E, Item, false);
    if (Item->Ownership) Item->Ownership->NotifyEdit();
    LeRun(Item, Op::CalcAll);
    Item->FinishEdit();
  } else if (LeIs(Item, "TOAS_CPP")) {
    LeRun(Item, Op::CalcAll);
  } else if (LeIs(Item, "TArrears")) {
    LeRun(Item, Op::ApplyRate);
  } else if (LeIs(Item, "TJointLSExp")) {
    Item->NotifyEdit();
  } else if (LeIs(Item, "TLSExp")) {
    // The merge reads this item's pays, so it has to come before RefreshPays, which may replace
    // them.
    if (LeNeeds(md) == NEEDS_KX_L) md->MergeIntoPartnerExpenses(Item);
    int OY, NY;
    OwnersEnds(Item, OY, NY);
    TDateTime S = Item->dtStart(), E = Item->dtEnd();
    if (LeRule(OY, NY, S, E)) LeTake(Item, S, E);
    RefreshPays(Item, ParentCopy);
    Item->FinishEdit();
  } else if (LeIs(Item, "TMedicalUS")) {
    Item->NotifyEdit();
  } else if (LeIs(Item, "TTrBeneficiaryImp")) {
    Item->FinishEdit();
  } else if (LeIs(Item, "TChildCare") || LeIs(Item, "TChildCare1")) {
    LeRun(Item, Op::CalcDeduction);
  } else if (LeIs(Item, "TAlterEgoTrustTax")) {
    LeRun(Item, Op::LifeExpChanged);
  } else if (LeIs(Item, "TBankAccount")) {
    LeRun(Item, Op::CalcAll);
  } else {
    Other(Item, ParentCopy, Copy);
  }
}

void TLifeExpRun::Owned(TFinItem* Item, TFinItem* Copy) {
  int OY, NY;
  const bool measured = EndsFromMaxDtEnd(Item, OY, NY);
  TFinItem* own = Item->Ownership;
  TFinItem* src = own ? own : Item;
  TDateTime S = src->dtStart(), E = src->dtEnd();
  if (measured) {
    // In a life insurance run the item may not outlast its counterpart in the main plan. With OY
    // 2050, NY 2060 and a counterpart ending 2055-12-31, NE drops to 2055-12-31 and an E of
    // 2050-12-31 moves there instead of to 2060.
    if (LifeInsurance && MainPlanModel) {
      TFinItem* mainItem = nullptr;
      try {
        mainItem = MainPlanModel->FindByID(Item->ItemID(), true);
      } catch (const std::exception&) {
        mainItem = nullptr;  // a failed lookup counts as no item in the main plan
      }
      TDateTime NE = EncodeDate(NY, 12, 31);
      if (mainItem && mainItem->dtEnd() < NE) NE = mainItem->dtEnd();
      // The rule with the lowered end: step 1 moves to NE, steps 2 and 3 cut to it.
      if (OY > 0 && DateOf(E) == EncodeDate(OY, 12, 31)) E = NE;
      // The start goes to the first day of NE's year rather than of NY, because NE may have been
      // lowered to an earlier year.
      if (NE < S) S = EncodeDate(YearOf(NE), 1, 1);
      if (NE < E) E = NE;
    } else {
      LeRule(OY, NY, S, E);
    }
    LeTake(Item, S, E);
  }
  if (DeleteIfDead(Item)) return;
  if (LeIs(Item, "TInsurance")) {
    const auto* policy = ItemAs<TInsurance>(Item);
    // A LoanUID of 0 stands for no linked loan. A linked one is told of the change here, since the
    // insurance's dates have just moved.
    if (const std::uint32_t uid = policy ? policy->LoanUID : 0)
      if (TFinItem* loan = md->FindByUID(uid, false)) {
        loan->NotifyEdit();
        loan->FinishEdit();
      }
    if (TFinItem* exp = LeChild(Item, Role::Expense))
      if (measured) exp->SpecProps().SetValue("FixedGraphEndDate", IntToStr(NY));
  }
  if (own) {
    own->ShiftDate(S, E, own, false);
    own->NotifyEdit();
  }
  if (LeIs(Item, "TAsset"))
    for (int i = Item->Children.Count() - 1; i >= 0; --i) {
      if (i >= Item->Children.Count()) continue;
      TFinItem* c = Item->Children[i];
      if (c->Entry() && c->Entry()->EntryID > 0) ApplyToItem(c, Copy);
    }
}

void TLifeExpRun::Employment(TFinItem* Item, TFinItem* Copy) {
  int OY, NY;
  OwnersEnds(Item, OY, NY);
  // Kept before anything moves: the loop below recognises the children that ended together with
  // the employment by this date.
  const TDateTime oldEnd = Item->dtEnd();
  TDateTime S = Item->dtStart(), E = Item->dtEnd();
  if (NY >= 0) {
    // An employment keeps its day of the year when it ended in the old death year.
    if (YearOf(E) == OY) E = EncodeDateSafe(NY, MonthOf(E), DayOf(E)) + (E - DateOf(E));
    LeRule(OY, NY, S, E, false);
  }
  for (int i = Item->Children.Count() - 1; i >= 0; --i) {
    if (i >= Item->Children.Count()) continue;
    TFinItem* c = Item->Children[i];
    // Children that ended with the employment, or would now outlast it, take its dates directly.
    // The others have a period of their own and go through the general walk.
    if (c->dtEnd() == oldEnd || c->dtEnd() > E || (c->Entry() && c->Entry()->EntryID == 607))
      c->ShiftDate(S, E, nullptr, false);
    else
      ApplyToItem(c, Copy);
  }
  // The employment gets its dates after its children, so they are handled while it still carries
  // the old ones.
  LeTake(Item, S, E);
}

void TLifeExpRun::Business(TFinItem* Item, TFinItem* Copy) {
  TFinItem* G = LeChild(Item, Role::GrossIncome);
  int OY, NY;
  OwnersEnds(Item, OY, NY);
  // The gross income child, where there is one, sets the period of the business. The business
  // takes its dates from there, and the child itself is shifted at the end.
  TFinItem* src = G ? G : Item;
  TDateTime S = src->dtStart(), E = src->dtEnd();
  if (LeRule(OY, NY, S, E)) LeTake(Item, S, E);
  if (DeleteIfDead(Item)) return;
  for (int i = Item->Children.Count() - 1; i >= 0; --i) {
    if (i >= Item->Children.Count()) continue;
    TFinItem* c = Item->Children[i];
    // Other children are left alone here; the gross income child follows below with the same S and
    // E.
    if (LeIs(c, "TAsset")) ApplyToItem(c, Copy);
  }
  if (!G) return;
  if (LeNeeds(md) != NEEDS_NONE) G->SpecProps().SetValue("RETMONTH", "12");
  G->ShiftDate(S, E, G, false);
  G->NotifyEdit();
}

void TLifeExpRun::Portfolio(TFinItem* Item, TFinItem* Copy) {
  TFinItem* src = Item->Ownership ? Item->Ownership : Item;
  const TDateTime maxLife = src->MaxLifeExp(false);
  // Without a beneficiary that has a date there is nothing to extend the account to.
  if (maxLife > 0) {
    // The account runs to the end of the year of the latest death: a maxLife of 2051-03-10 gives
    // 2051-12-31. Unlike LeRule, this replaces the end date whatever it was before.
    const TDateTime NE = EncodeDate(YearOf(maxLife), 12, 31);
    const TDateTime start = Item->dtStart();
    auto extend = [&](TFinItem* i) {
      i->fStatus.Include(isDirty);
      i->SetdtStart(start);
      i->SetdtEnd(NE);
      i->AdjustPays(nullptr, false, false);
    };
    extend(Item);
    for (int i = Item->Children.Count() - 1; i >= 0; --i) {
      if (i >= Item->Children.Count()) continue;
      TFinItem* c = Item->Children[i];
      // These kinds keep dates of their own and go through the walk. The remaining children simply
      // take the period of the account.
      if (LeIs(c, "TMortgage") || LeIs(c, "TLineOfCredit") || LeIs(c, "TGMWP"))
        ApplyToItem(c, Copy);
      else
        extend(c);
    }
  }
  if (LeIs(Item, "TRESP"))
    if (TFinItem* wd = LeChild(Item, Role::Withdraw)) wd->NotifyEdit();
  // Runs after the account and its children have their new periods, and also when there was no
  // date to extend to.
  LeRun(Item, Op::ApplyRate);
}

void TLifeExpRun::Other(TFinItem* Item, TFinItem* ParentCopy, TFinItem* Copy) {
  if (LeHasOwnerList(Item)) {
    int OY, NY;
    OwnersEnds(Item, OY, NY);
    TDateTime S = Item->dtStart(), E = Item->dtEnd();
    if (LeRule(OY, NY, S, E)) LeTake(Item, S, E);
    bool plain = false;
    for (const char* n : {"TFinItem", "THInsurance", "TDependantInc", "TCasualEmpInc", "TEducation"})
      plain = plain || LeExactly(Item, n);
    if (plain && Item->Entry() && Item->Entry()->EntryID > 0) {
      // Writing the beneficiaries to text must come first, or reading them back would bring in the
      // earlier text.
      Item->BenefsToStr();
      Item->StrToBenefs(true, true);
    }
  }
  // Comes after the dates are set, as both ways of refreshing the pays work on the item's current
  // period.
  RefreshPays(Item, ParentCopy);
  if (LeIs(Item, "TCreditCard")) {
    LeRun(Item, Op::CalcAll);
  } else if (LeIs(Item, "TEducation")) {
    LeRun(Item, Op::CalcDeduction);
  } else if (!LeIs(Item, "TGMWP")) {
    for (int i = Item->Children.Count() - 1; i >= 0; --i)
      if (i < Item->Children.Count()) ApplyToItem(Item->Children[i], Copy);
  }
}

// An item without an entry, or whose entry has a PayType of 0, has its present pays adjusted.
// Otherwise the defaults are built anew and compared with what the user entered.
void TLifeExpRun::RefreshPays(TFinItem* Item, TFinItem* ParentCopy) {
  const TEntry* e = Item->Entry();
  if (!e || e->PayType == 0) {
    const bool force = e && (e->EntryID == -4822 || e->EntryID == -4823);
    Item->AdjustPays(nullptr, false, force);
  } else {
    md->RegenerateDefaultPays(Item, ParentCopy);
  }
}

void TLifeExpRun::FollowSalaryDates(TFinItem* Child, TFinItem* Salary) {
  if (!Child || !Salary) return;
  if (Child->SpecProps().Values("TiedToSal") != "1") return;
  TDateTime A = 0, B = 0;
  // The child takes the span of the salary's enabled pays, not the salary's own start and end
  // dates.
  GetEnabledPayDates(Salary, A, B);
  Child->ShiftDate(A, B, Child, false);
}

// Called from ApplyLifeExp once the walk over the items is finished. The end is measured from the
// plan's MaxDtEnd in both states, so the old life expectancies must still be in place.
void TLifeExpRun::ApplyToRetPlan(TFinItem* Plan) {
  int OY, NY;
  const bool measured = EndsFromMaxDtEnd(Plan, OY, NY);
  TFinItem* own = Plan->Ownership;
  TFinItem* src = own ? own : Plan;
  TDateTime S = src->dtStart(), E = src->dtEnd();
  if (measured) {
    LeRule(OY, NY, S, E);
    LeTake(Plan, S, E);
  }
  // A plan is deleted only when it names owners and none of them lives in its first year.
  if (LeHasOwnerList(Plan) && !LeHasLivingOwner(Plan)) {
    // Deletes directly instead of through DeleteIfDead, which would erase from Plans while
    // ApplyLifeExp is iterating over it.
    md->DeleteFinItemX(Plan, true, true);
    return;
  }
  if (LeIs(Plan, "TDCP")) {
    auto* dcp = ItemAs<TRetPlan>(Plan);
    if (TParticipant* K = dcp ? dcp->FindContributor() : nullptr) {
      TFinItemList emp;
      md->FindByClassOwned(&emp, {LeCls("TEmployee")}, K->ID, false);
      if (emp.Count() > 0) {
        // When the contributor has several employments, the first one found sets the dates of the
        // tied contributions.
        TFinItem* salary = LeChild(emp[0], Role::Salary);
        for (Role r : {Role::EmpCon, Role::EmpConD, Role::YourCon, Role::YourConD})
          FollowSalaryDates(LeChild(Plan, r), salary);
      }
    }
  } else if (auto* ipp = ItemAs<TIPP>(Plan)) {
    ipp->SetDefWDSTART();
  }
  if (md->Balance) md->Balance->SetDataLastEdit(0);
  if (own) {
    own->ShiftDate(S, E, own, false);
    own->NotifyEdit();
  }
}

// Clears a flag on every path.
struct TLifeExpActGuard {
  bool& Flag;
  explicit TLifeExpActGuard(bool& f) : Flag(f) { Flag = true; }
  ~TLifeExpActGuard() { Flag = false; }
};

}  // namespace

// ---------------------------------------------------------------------------------------------

void TModelData::SwapLifeExpectancies() {
  for (int i = 0; i < Participants.Count(); ++i) {
    TParticipant* p = Participants.Get(i);
    if (!p) continue;
    if (p->BirthdayOld == 0) p->BirthdayOld = p->fBirthday;
    std::swap(p->LifeExp, p->LifeExpOld);
    const TDateTime b = p->fBirthday;
    p->SetBirthday(p->BirthdayOld);
    p->BirthdayOld = b;
  }
}

// Each pass moves its matches to the front, so the last pass wins: LIRA and LIRRSP plans, then
// other RRSPs, then TFSAs, then the rest. From T, R, L, O the result is L, R, T, O. ApplyLifeExp
// walks the result backwards for the dates, which makes it O, T, R, L.
void TModelData::OrderRetPlansForLifeExp(std::vector<TFinItem*>& Plans) {
  auto pass = [&](auto match) {
    // Starts at 1 because the element at 0 is already in front. Taking out position i and
    // inserting at 0 leaves the elements after i in place, so none is skipped.
    for (std::size_t i = 1; i < Plans.size(); ++i)
      if (match(Plans[i])) {
        TFinItem* p = Plans[i];
        Plans.erase(Plans.begin() + static_cast<std::ptrdiff_t>(i));
        Plans.insert(Plans.begin(), p);
      }
  };
  pass([](TFinItem* p) { return LeIs(p, "TTFSA"); });
  pass([](TFinItem* p) { return LeIs(p, "TRRSP"); });
  pass([](TFinItem* p) {
    if (!LeIs(p, "TRRSP")) return false;
    const int t = RRSPTypeOf(p);
    return t == RRSP_LIRA || t == RRSP_LIRRSP;
  });
}

// Participants must come in with the new date in LifeExp and the old one in LifeExpOld. Estates go
// first, then the items from the last to the first, then the retirement plans gathered on the way.
// The old dates are wiped at the very end, so anything that compares the two states has to happen
// before that.
void TModelData::ApplyLifeExp(bool isLifeInsurance) {
  fMaxJointYear = -1;
  for (int i = 0; i < Participants.Count(); ++i) {
    TParticipant* p = Participants.Get(i);
    if (!p) continue;
    // Figures worked out for the earlier life expectancy no longer hold, so they are zeroed and
    // marked as not calculated.
    if (auto* h = dynamic_cast<TInsNeedHdrKXL*>(FindInsNeedHdr(NEEDS_KX_L, p->UID))) {
      h->FCurVal = h->CurValLS = h->NeedLS = 0;
      h->NeedLSValid = false;
      h->Calculated = false;
    }
  }
  TLifeExpRun run(this, isLifeInsurance);
  {
    TLifeExpActGuard act(DoingLifeExp.Act);
    // Estates move the year of their special amounts to the year after the death.
    TFinItemList estates;
    FindByClass(&estates, {LeCls("TEstate")}, false);
    for (TFinItem* est : std::vector<TFinItem*>(estates.begin(), estates.end())) {
      TFinItem* special = LeChild(est, Role::SpecAmountBenefs);
      TBenefList* benefs = est->Benefs();
      if (special && special->Pays() && special->Pays()->Count() > 0 && benefs && benefs->Count() > 0 &&
          benefs->Get(0)->Participant)
        special->Pays()->Get(0)->SetYear(benefs->Get(0)->Participant->LifeExpYear() + 1);
      LeRun(est, Op::SaveSpecAmounts);
    }
    for (int i = Count() - 1; i >= 0; --i)
      if (i < Count()) run.ApplyToItem(Get(i), nullptr);
    OrderRetPlansForLifeExp(run.Plans);
    // This loop finishes for the whole list before any plan's dates are moved in the loop after
    // it, which can also delete plans.
    for (TFinItem* plan : run.Plans) {
      LeRun(plan, Op::LoadTransItems);
      TBenefList* benefs = plan->Ownership ? plan->Ownership->Benefs() : nullptr;
      if (!benefs || benefs->Count() == 0) continue;
      TBenef* first = benefs->Get(0);
      auto* rp = ItemAs<TRetPlan>(plan);
      for (int j = 0; rp && j < first->Count(); ++j)
        if (TFinItem* T = rp->FindTransItem(first->Get(j)->Party))
          LeRun(plan, Op::ClearTransPayVal, LeChild(T, Role::TransIn));
    }
    for (auto it = run.Plans.rbegin(); it != run.Plans.rend(); ++it) run.ApplyToRetPlan(*it);
  }
  const std::int32_t editedParty = CurrentModel ? CurrentModel->DoingLifeExp.PartyID : 0;
  for (int i = 0; i < Participants.Count(); ++i) {
    // Needs LifeExpOld to recognise an index year tied to the old death year, so it must stay
    // ahead of the loop that clears it. A year that differs from the old death year is left as it
    // is.
    TParticipant* p = Participants.Get(i);
    if (p && CurrentModel && p->ID == editedParty && p->TaxBracketIndexApplyTo == YearOf(p->LifeExpOld))
      p->TaxBracketIndexApplyTo = YearOf(p->LifeExp);
  }
  for (int i = 0; i < Participants.Count(); ++i)
    if (TParticipant* p = Participants.Get(i)) p->LifeExpOld = 0;
  if (Balance) Balance->SetDataLastEdit(0);
}

void TModelData::MergeIntoPartnerExpenses(TFinItem* Item) {
  const TSharesList* owners = TFinItem::FindItemOwners(Item);
  if (!owners || owners->Count() == 0 || !PModelInfo()) return;
  auto* Pa = dynamic_cast<TParticipant*>(owners->Get(0)->Party);
  // Applies when the first owner is the party the model is about; the expenses of other owners are
  // not merged.
  if (!Pa || Pa->ID != PModelInfo()->Party) return;
  TParticipant* partner = GetPartnerByTaxStatus(Pa->ID, Pa->LifeExpYear(), {1, 2});
  if (!partner) return;
  TFinItem* X = FindByEntryIDOwned(std::vector<std::int32_t>{-2337}, partner->ID, false);
  if (!X || !X->Pays()) return;
  const int deathYear = Pa->LifeExpYear();
  for (TPay* Q : *X->Pays()) {
    // Pays up to and including the death year stay as they are. Later years take in the amount of
    // the same year from Item.
    if (Q->Year() <= deathYear) continue;
    const TPay* R = Item->PayByYear(Q->Year());
    if (!R) continue;
    // Working copies, since ExtractToken eats the text as the loop goes. The loop follows the
    // fields of q: missing fields in r count as 0, and surplus ones are ignored.
    std::string q = Q->Props(), r = R->Props();
    const double qv = Q->NomVal(), rv = R->NomVal();
    std::string merged;
    bool firstField = true;
    while (!q.empty()) {
      const double a = StrToFloatDefDot(ExtractToken(q, ","), 0);
      const double b = r.empty() ? 0 : StrToFloatDefDot(ExtractToken(r, ","), 0);
      // Fields are averaged by amount. With qv 3000, a 50, rv 1000 and b 10 the result is (1500 +
      // 100) * 100 / 4000 = 40. When the amounts add up to 0 the plain mean is used, here 30,
      // which avoids a division by zero.
      const double m = (qv + rv == 0) ? (a + b) / 2
                                      : (a * qv / 100 + b * rv / 100) * 100 / (qv + rv);
      if (!firstField) merged += ",";
      merged += FloatToStrDot(m);
      firstField = false;
    }
    // A leading minus in the partner's text is kept even when the merged first field came out
    // without one.
    if (!Q->Props().empty() && Q->Props()[0] == '-' && !merged.empty() && merged[0] != '-')
      merged = "-" + merged;
    Q->SetNomVal(qv + rv);
    Q->SetProps(merged);
  }
  X->FinishEdit();
}

// Finds out whether the user kept the default pays by building the default as it was in the old
// state and comparing. If so, the item gets the new default with the user's values; if not, the
// user's pays are laid over the new default. The item's pays are overwritten on the way, so the
// saved clones are the sole record of what the user had.
void TModelData::RegenerateDefaultPays(TFinItem* Item, TFinItem* ParentCopy) {
  if (!Item->Pays()) return;
  TEntry* entry = Item->Entry();
  const bool entry493 = entry && entry->EntryID == 493;
  // 1. The user's pays as they stand.
  std::vector<std::unique_ptr<TPay>> saved;
  for (const TPay* p : *Item->Pays()) saved.push_back(p->Clone());
  auto savedByYear = [&](int y) -> TPay* {
    for (auto& s : saved)
      if (s->Year() == y) return s.get();
    return nullptr;
  };
  const TSharesList* owners = TFinItem::FindItemOwners(Item);
  std::set<int> changedYears;
  bool match = false;
  {
    // 2. The old state.
    TOldStateGuard old(this);
    // 3. Equal shares among the first-year owners.
    TSharesList shares;
    for (int i = 0; owners && i < owners->Count(); ++i) {
      const TPayer* o = owners->Get(i);
      // Share is rounded and tested as bits: 2, 4 or 6 pass, 1 or 8 do not. Those who pass enter
      // with the same 50, whatever their real share.
      if (o->Party && (static_cast<int>(std::lround(o->Share)) & 6) != 0) shares.AddShare(o->Party, 50);
    }
    if (shares.Count() > 0) shares.Validate(-1, 2);
    // 4. The old default.
    std::unique_ptr<TFinItem> d1Owner;
    {
      TNeedsNoneGuard needs(this);
      // The parent is the stripped copy, not the real one, which may already have been moved to
      // its new dates and would then give a wrong old default.
      d1Owner = LeMakeDefault(this, entry, ParentCopy, &shares);
    }
    TFinItem* D1 = d1Owner.get();
    // For this entry the user's first amount is put into the default, so a different amount there
    // does not by itself count as a change.
    if (D1 && entry493 && D1->Pays() && D1->Pays()->Count() > 0 && Item->Pays()->Count() > 0)
      D1->Pays()->Get(0)->SetNomVal(Item->Pays()->Get(0)->NomVal());
    // 5. The item carries the old default.
    Item->ClearPays();
    if (D1 && D1->Pays())
      for (const TPay* p : *D1->Pays()) Item->AddPay(p->Clone());
    // 6. Did the user keep the old default?
    const TPaysList* cur = Item->Pays();
    if (cur->Empty() && saved.empty()) {
      match = true;
    } else if (!cur->Empty() && !saved.empty() && cur->Last()->Year() == saved.back()->Year()) {
      // The last years must be equal, but the first years may differ when one of them is past.
      // With CurYear 2025, pays from 2020 match a default from 2025, while pays from 2026 do not.
      const int cf = cur->Get(0)->Year(), sf = saved.front()->Year();
      match = cf == sf || cf < CurYear || sf < CurYear;
    }
    if (match)
      for (auto& s : saved) {
        const TPay* p = Item->PayByYear(s->Year());
        // Amounts before CurYear count as 0 on both sides, and so does a year missing from the
        // default. A changed past amount therefore does not break the match.
        const double sv = s->Year() < CurYear ? 0 : s->NomVal();
        const double pv = (!p || p->Year() < CurYear) ? 0 : p->NomVal();
        if (sv != pv) {
          match = false;
          break;
        }
      }
    // 7. Years in which the user chose payers of their own.
    for (auto& s : saved) {
      const TPay* p = Item->PayByYear(s->Year());
      // Gathered apart from match, because a user may keep the amounts and still choose other
      // payers. Both steps 10 and 12 use these years.
      if (!p || !s->ComparePayers(p)) changedYears.insert(s->Year());
    }
    // 8. Back to the new state; D1 goes with d1Owner.
  }
  // 9. The new default.
  std::unique_ptr<TFinItem> d2Owner;
  {
    TNeedsNoneGuard needs(this);
    TSharesList shares;
    for (int i = 0; owners && i < owners->Count(); ++i) {
      const TPayer* o = owners->Get(i);
      if (o->Party && (static_cast<int>(std::lround(o->Share)) & 6) != 0) shares.AddShare(o->Party, 50);
    }
    if (shares.Count() > 0) shares.Validate(-1, 2);
    // The new default hangs under the real parent, in contrast to the old one, as the new state is
    // back by now.
    d2Owner = LeMakeDefault(this, entry, Item->Parent(), &shares);
  }
  TFinItem* D2 = d2Owner.get();
  if (D2 && entry493 && !saved.empty() && D2->Pays() && D2->Pays()->Count() > 0) {
    TPay* f = D2->Pays()->Get(0);
    // The user's first amount and rule go into the new default too, so they survive when its pays
    // are copied to the item.
    f->SetNomVal(saved.front()->NomVal());
    f->SetRuleNo(saved.front()->RuleNo());
    f->SetRuleVal(saved.front()->RuleVal());
  }
  // Clears first, so an item for which no new default could be made ends up without pays.
  auto copyD2Pays = [&] {
    Item->ClearPays();
    if (D2 && D2->Pays())
      for (const TPay* p : *D2->Pays()) Item->AddPay(p->Clone());
  };
  TBenefList* benefs = Item->Benefs();
  if (!match) {
    // 10. The user changed the pays: the new default fitted to the user's years, the user's pays
    //     laid over it.
    Item->ClearPays();
    if (!saved.empty()) {
      copyD2Pays();
      const TDateTime st = Item->dtStart(), en = Item->dtEnd();
      // The item borrows the user's years just for AdjustPays and then gets its own dates back.
      // The end is capped by the latest life expectancy: saved pays up to 2055 with a maxLife of
      // 2050-06-30 are fitted to 2050-06-30.
      Item->SetdtStart(EncodeDate(saved.front()->Year(), 1, 1));
      TDateTime end = EncodeDate(saved.back()->Year(), 12, 31);
      const TDateTime maxLife = Item->MaxLifeExp(false);
      if (maxLife > 0 && maxLife < end) end = maxLife;
      Item->SetdtEnd(end);
      Item->AdjustPays(nullptr, false, true);
      Item->SetdtStart(st);
      Item->SetdtEnd(en);
      std::vector<std::unique_ptr<TPay>> fitted;
      for (const TPay* p : *Item->Pays()) fitted.push_back(p->Clone());
      Item->ClearPays();
      for (auto& f : fitted) {
        const TPay* s = savedByYear(f->Year());
        // The user's pay wins in its year, and the fitted default fills the gaps. Saved years
        // outside the fitted range are dropped. The payers come from the fitted default unless the
        // user had chosen others for that year.
        std::unique_ptr<TPay> np = s ? s->Clone() : f->Clone();
        if (!changedYears.count(f->Year())) np->TSharesList::Assign(f.get());
        np->FixPayers(benefs, nullptr, false);
        Item->AddPay(std::move(np));
      }
    }
  }
  // 11. The item's dates follow the payers' (or owners') ends.
  TDateTime oldEnd = LePayersEnd(Item, true), newEnd = LePayersEnd(Item, false);
  if (oldEnd < 0) oldEnd = LeOwnersEnd(Item, true);
  if (newEnd < 0) newEnd = LeOwnersEnd(Item, false);
  TDateTime S = Item->dtStart(), E = Item->dtEnd();
  if (LeRule(LeYear(oldEnd), LeYear(newEnd), S, E) && (S != Item->dtStart() || E != Item->dtEnd()))
    Item->ShiftDate(S, E, Item, false);
  if (match) {
    // 12. The user kept the old default: the new default with the user's values and payers.
    copyD2Pays();
    TPaysList* pays = Item->Pays();
    const TPay* lastMatched = nullptr;
    for (int i = 0; i < pays->Count(); ++i) {
      TPay* Q = pays->Get(i);
      const TPay* F = savedByYear(Q->Year());
      if (F) {
        // The first and last pay keep the node mark of the new default, because its ends may lie
        // in other years than the user's.
        const bool keepNode = (i == 0 || i == pays->Count() - 1);
        const bool node = Q->Node();
        Q->SetNomVal(F->NomVal());
        Q->SetRuleNo(F->RuleNo());
        Q->SetRuleVal(F->RuleVal());
        Q->SetNode(F->Node());
        Q->GraphType = F->GraphType;
        Q->SetProps(F->Props());
        Q->SetEnabled(F->Enabled());
        if (changedYears.count(Q->Year())) Q->TSharesList::Assign(F);
        if (keepNode) Q->SetNode(node);
        Q->FixPayers(benefs, nullptr, false);
        Q->Validate(-1, 6);
        lastMatched = F;
      } else if (lastMatched) {
        // Years without a saved pay repeat the last one matched. If the saved pays end in 2050 and
        // the new default runs to 2055, then 2051 to 2055 take the amount and rule of 2050. Years
        // before the first match keep the default.
        Q->SetNomVal(lastMatched->NomVal());
        Q->SetRuleNo(lastMatched->RuleNo());
        Q->SetRuleVal(lastMatched->RuleVal());
        Q->SetProps(lastMatched->Props());
        Q->FixPayers(benefs, nullptr, false);
      }
    }
    if (entry && entry->Panel != 0) {
      const int sy = YearOf(Item->dtStart()), ey = YearOf(Item->dtEnd());
      for (const TPay* p : *pays)
        if (p->Enabled() && p->Year() >= sy && p->Year() <= ey &&
            (p->GraphType == 2 || (p->GraphType == 0 && entry->PayType == -1))) {
          MarkPayNodes(Item);
          break;
        }
    }
  }
  TPaysList* pays = Item->Pays();
  // 13. The period follows the pays where the entry says so.
  if (pays->Count() > 0 && entry) {
    // A positive PayStart ties the start year to the first pay, a negative one ties the end year
    // to the last pay, and 0 leaves both alone. Month and day are kept: a start of 2030-04-01 with
    // a first pay in 2032 becomes 2032-04-01.
    if (entry->PayStart > 0)
      Item->SetdtStart(EncodeDateSafe(pays->Get(0)->Year(), MonthOf(Item->dtStart()), DayOf(Item->dtStart())));
    else if (entry->PayStart < 0)
      Item->SetdtEnd(EncodeDateSafe(pays->Last()->Year(), MonthOf(Item->dtEnd()), DayOf(Item->dtEnd())));
  }
  // 14. One graph type.
  if (pays->Count() > 0) {
    const int g = pays->Get(0)->GraphType;
    for (TPay* p : *pays) p->GraphType = g;
  }
  // 15. Pays left without payers borrow them from a neighbour, unless the user left that year
  //     without payers.
  for (int i = 0; i < pays->Count(); ++i) {
    TPay* p = pays->Get(i);
    if (!p->Enabled() || p->Count() > 0) continue;
    const TPay* s = savedByYear(p->Year());
    if (s && s->Count() == 0) continue;
    if (i > 0) {
      // The pay before is tried first. As the loop runs forward, payers borrowed for one year can
      // be handed on to the next, which closes a gap of several years.
      p->TSharesList::Assign(pays->Get(i - 1));
      p->FixPayers(nullptr, Item->Ownership, false);
    }
    // Reached with an empty list when there is no earlier pay or FixPayers left none of its
    // payers. Later pays are then tried in turn until one leaves a payer in place; if none does,
    // the pay stays without payers.
    for (int j = i + 1; p->Count() == 0 && j < pays->Count(); ++j) {
      const TPay* later = pays->Get(j);
      if (!later->Enabled() || later->Count() == 0) continue;
      p->TSharesList::Assign(later);
      p->FixPayers(nullptr, Item->Ownership, false);
    }
  }
  // 16. Saved pays, D1 and D2 go with their owners.
}

}  // namespace zq
