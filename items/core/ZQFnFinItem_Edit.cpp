// The editing lifecycle of an item: the base behaviour of the hooks the model and the editors
// call (creation, edit, end of edit, deletion, inclusion and exclusion), moving an item's dates
// and fitting its pays to them, the model's dirty marks and the small routines around them.
#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnOwned.h"
#include "items/plans/ZQFnPortfolioX.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnInsNeedHdr.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQDateTime.h"

namespace zq {

namespace {

// A missing item or class answers false, and a derived class counts as its base.
bool EditIsA(const TFinItem* Item, icl::TItemClassId Id) {
  return Item && Item->ItemClass() && Item->ItemClass()->InheritsFrom(ItemClassOf(Id));
}

bool IsUnstoredDefault(const TEntry* e) {
  return e && e->IsDefault() && e->EntryType && e->EntryType->StoreType == 0;
}

// Automatic operations of the model during which an edit (or, with ForDelete, a deletion)
// leaves the model's dirty marks alone.
bool ModelBusy(const TModelData& m, bool ForDelete) {
  if (m.DoingLifeExp.Act || m.DoingAutoWD.Act || m.DoingXNeeds.Act || m.DoingBalanceCalc.Act ||
      m.DoingBalanceBuilder.Act)
    return true;
  // A deletion during printing, saving, a refresh of present values or the used-allocation
  // recalculation still marks the model; an edit at those times does not.
  if (ForDelete) return false;
  return m.DoingRptPrint.Act || m.RefreshingNowValues || m.Saving || m.DoingRecalUsedAlloc.Act;
}

// Marks the model's record in its model list changed by an item of EntryID. A model that is one
// of the main models is marked only while its record is still in that list.
void MarkModelDirty(TModelData& m, std::int32_t EntryID) {
  TModels* models = m.Models();
  bool mark = true;
  if (models && models == m.MainModels()) {
    mark = false;
    for (int i = 0; i < models->Count() && !mark; ++i) mark = models->Get(i) == m.PModelInfo();
  }
  if (mark) TModels::SetModelDirty(m.PModelInfo(), EntryID);
}

void ResetInsHdrs(TModelData& m) {
  for (auto& h : m.InsHdrs)
    if (h) h->Calculated = false;
}

// The day and month of Date in Year; a day that the year lacks (29 February) becomes the day
// before.
TDateTime DateMovedToYear(TDateTime Date, int Year) {
  int y = 0, mo = 0, d = 0;
  DecodeDate(Date, y, mo, d);
  TDateTime probe = 0;
  // Only 29 February can be missing from another year, so one day back is enough: 29 February 2024
  // moved to 2025 becomes 28 February.
  if (!TryEncodeDate(Year, mo, d, probe)) --d;
  return EncodeDateSafe(Year, mo, d);
}

// ---- calls into routines built with other families ----

void EditCallItemAfterEdit(TModelData* md, TFinItem* Item) { if (md) md->CallItemAfterEdit(Item); }
void EditAfterFinItemEdit(TModelData* md, TFinItem* Item) { if (md) md->AfterFinItemEdit(Item); }
TFinItem* EditFindFinancing(TFinItem* Item) { return Item->FindFinancing(); }
void EditPortfolioApplyRate(TFinItem* Item) {
  if (auto* a = ItemAs<TPortfolioX>(Item)) a->ApplyRate();
}
// Whether the graph editor of the item's panel enters a repeated or interpolated series, and
// whether it may change the item's range.
void EditTypeRangeSet(TFinItem* Item, bool& Repeated, bool& CanChangeRange) {
  // Both answers are set first, so an item without an entry reports neither.
  Repeated = false;
  CanChangeRange = false;
  if (!Item->oEntry) return;
  TGraphPayType graphPayType{};
  TFinItem::TLPSeriesTypeSet types;
  int minY = 0;
  bool repeatable = false;
  TFinItem::TypeRangeSet(Item->oEntry->Panel, graphPayType, CanChangeRange, types, minY, repeatable);
  Repeated = types.Contains(TFinItem::stRepeated) || types.Contains(TFinItem::stInterpolated);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Change marks

void TFinItem::DecodeIsChanged() {
  // The stored text overrides the status: "1" sets the mark, "0" clears it, and with other text or
  // none the status stays as it is.
  const std::string v = lSpecProps->Values("ISCHANGED");
  if (v == "1") fStatus.Include(isChanged);
  if (v == "0") fStatus.Exclude(isChanged);
}

void TFinItem::MarkChanged() {
  TItemStatusSet s = fStatus;
  s.Include(isChanged);
  SetStatus(s);
  // Runs after SetStatus so that a stored "0" has the last word: such an item ends up unmarked
  // even though it was just marked changed.
  DecodeIsChanged();
}

void TFinItem::MarkUnchanged() {
  TItemStatusSet s = fStatus;
  s.Exclude(isChanged);
  // A stored "1" keeps the mark, so an item fixed as changed can't be unmarked here.
  if (lSpecProps->Values("ISCHANGED") == "1") s.Include(isChanged);
  SetStatus(s);
}

// ---------------------------------------------------------------------------------------------
// Hooks

void TFinItem::AfterNewCreated(TSharesList* slOwners) {
  dtUserStart = fdtStart;
  dtUserEnd = fdtEnd;
  if (Ownership && Ownership != this && Ownership->oEntry && Ownership->oEntry->Panel > 0 &&
      slOwners && slOwners->Count() == 1)
    Ownership->MarkChanged();
  DecodeIsChanged();
  for (TFinItem* c : Children)
    if (IsUnstoredDefault(c->oEntry)) c->DecodeIsChanged();
  // The owners to hand down come from this item when it uses its parent's owners, or else from its
  // ownership child when that one does. With neither, no ancestor is touched.
  TFinItem* source = FUseParentOwners                              ? this
                     : (Ownership && Ownership->FUseParentOwners) ? Ownership
                                                                  : nullptr;
  if (source)
    for (TFinItem* a = FParent; a; a = a->FParent)
      if (a->Ownership) {
        // Only the nearest ancestor with an ownership passes the owners on; the search stops
        // there, so those further up are not asked.
        a->OwnersToChildren(source);
        break;
      }
  if (md && md->IsEducationCashSource(this)) {
    lSpecProps->SetValue("EDCAUTOPDORDER", "99");
    lSpecProps->SetValue("EDCAUTOPD", "1");
  }
  if (FParent) FParent->AfterChildCreated(this);
  if (md && md->isQuickPlan) {
    if (md->IsAutoWDAsset(this)) ItemASSETAUTOWD = true;
    if (md->IsAutoWDRet(this)) ItemRETAUTOWD = true;
  }
  if (md && oEntry && oEntry->EntryID == 601) EditAfterFinItemEdit(md, this);
}

bool TFinItem::FinishEdit() {
  // The dirty mark goes up through all ancestors, which is what AfterIncludeExclude looks for on
  // the parent.
  for (TFinItem* i = this; i; i = i->FParent) {
    TItemStatusSet s = i->fStatus;
    s.Include(isDirty);
    i->SetStatus(s);
  }
  // The change mark of such a child is kept in this item's own settings under the child's entry
  // number: entry 45 gives "45_CHANGED" with "1" or "0".
  for (const TFinItem* c : Children)
    if (IsUnstoredDefault(c->oEntry))
      lSpecProps->SetValue(std::to_string(c->oEntry->EntryID) + "_CHANGED",
                           c->fStatus.Contains(isChanged) ? "1" : "0");
  if (lPays && lPays->Count() > 0) {
    const TBenefList* benefs = Benefs();
    for (TPay* p : *lPays) p->FixPayers(benefs, this, false);
  }
  // With manual values stored, each pay's manual value follows its present amount, taken after the
  // payers were fixed.
  if (StoreManualValues && lPays)
    for (TPay* p : *lPays) p->ManualVal = p->NomVal();
  if (md && !ModelBusy(*md, false)) {
    MarkModelDirty(*md, oEntry ? oEntry->EntryID : 0);
    // While automatic pays are being cleared or calculated the model is still marked dirty, but
    // the insurance headers keep their calculated state.
    if (!(md->RefreshingNowValues || md->Saving || md->DoingAutoWD.Act ||
          md->ClearingAutoCalculatedPays || md->CalculatingAutoPays))
      ResetInsHdrs(*md);
  }
  return true;
}

void TFinItem::BeforeDelete() {
  // The parent drops this item from its children first, before the model is marked and the
  // portfolio is looked up.
  if (FParent) FParent->AfterChildDelete(this);
  if (md && !ModelBusy(*md, true)) {
    MarkModelDirty(*md, oEntry ? oEntry->EntryID : 0);
    ResetInsHdrs(*md);
  }
  const std::string portf = lSpecProps->Values("PORTF");
  if (!portf.empty() && md) {
    TFinItem* p = md->FindByID(StrToIntDef(portf, 0), false);
    if (EditIsA(p, icl::TPortfolioX)) {
      // The link is cleared before the portfolio applies its rate, so the item no longer names the
      // portfolio when ApplyRate runs.
      lSpecProps->SetValue("PORTF", "");
      EditPortfolioApplyRate(p);
    }
  }
}

void TFinItem::AfterChildDelete(TFinItem* FinItem) {
  if (md) md->ItemsChanged();
  // The child must leave the list before the refresh and the search below: FindFinancing walks
  // Children and would otherwise still find the loan being deleted.
  Children.Remove(FinItem);
  AfterLoaded();
  NotifyEdit();
  // The financing choices are cleared only when the deleted child was a mortgage or line of credit
  // and no other included loan is left, a reverse mortgage among them.
  if ((EditIsA(FinItem, icl::TMortgage) || EditIsA(FinItem, icl::TLineOfCredit)) &&
      !EditFindFinancing(this)) {
    lSpecProps->SetValue("FinAsset", "");
    lSpecProps->SetValue("FinAdds", "");
  }
}

void TFinItem::AfterIncludeExclude() {
  NotifyEdit();
  // A parent already marked dirty only gets the after-edit call for itself. Otherwise FinishEdit
  // marks this item and its ancestors and does the rest of the closing work.
  if (FParent && FParent->fStatus.Contains(isDirty))
    EditCallItemAfterEdit(md, FParent);
  else
    FinishEdit();
}

// The latest life expectancy among the ownership's beneficiaries, 0 when there is no ownership or
// no beneficiary list. Beneficiaries without shares of their own are asked first; the others count
// only when that gives 0.
TDateTime TFinItem::MaxDtEnd() {
  if (!Ownership) return 0;
  TBenefList* benefs = Ownership->BenefsAct();
  if (!benefs) return 0;
  auto latest = [&](bool onlyWithoutShares) {
    TDateTime r = 0;
    for (int i = 0; i < benefs->Count(); ++i) {
      const TBenef* b = benefs->Get(i);
      const TParticipant* p = b ? b->Participant : nullptr;
      // Numbers from -999 to 1 are passed over; those from 2 up and from -1000 down take part.
      if (!p || (p->ID > -1000 && p->ID < 2)) continue;
      if (onlyWithoutShares && b->Count() > 0) continue;
      r = std::max(r, p->LifeExp);
    }
    return r;
  };
  TDateTime r = latest(true);
  if (r == 0) r = latest(false);
  if (md) {
    // The model's longest life expectancy caps the result; a cap of 0 means no limit.
    const TDateTime cap = md->MaxLifeExpX(-1, {});
    if (cap > 0 && r > cap) r = cap;
  }
  return r;
}

// ---------------------------------------------------------------------------------------------
// Moving dates

void TFinItem::ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) {
  // The end wins over a start behind it: a start in 2040 with an end in 2035 makes both 2035.
  if (AEnd < AStart) AStart = AEnd;
  TBenefList* benefs = nullptr;
  // The nearest ownership with a beneficiaries text is used, beginning with this item and going up
  // through its ancestors.
  for (TFinItem* i = this; i && !benefs; i = i->FParent)
    if (i->Ownership && !i->Ownership->lSpecProps->Values("Benef").empty())
      benefs = i->Ownership->BenefsAct();
  if (!benefs && oEntry && oEntry->EntryID > 0 && !Ownership) {
    BenefsToStr();
    StrToBenefs(true, true);
    benefs = BenefsAct();
  }
  fStatus.Include(isDirty);
  SetdtStart(AStart);
  SetdtEnd(AEnd);
  // The user's dates are filled only while they are 0, so a shift does not overwrite a date the
  // user has set. ShiftUserDate is the way to change those.
  if (dtUserStart == 0) dtUserStart = fdtStart;
  if (dtUserEnd == 0) dtUserEnd = fdtEnd;
  AdjustPays(benefs, SoftMode, false);
  // Children take the same dates, not the same distance. The item that caused the shift is left
  // out, as are children with an "RPConvItemID", together with everything below them.
  for (TFinItem* c : Children)
    if (c != CausedBy && c->lSpecProps->Values("RPConvItemID").empty())
      c->ShiftDate(AStart, AEnd, CausedBy, SoftMode);
}

void TFinItem::ShiftDate(std::int32_t AYearStart, std::int32_t AYearEnd, TFinItem* CausedBy,
                         bool SoftMode) {
  ShiftDate(DateMovedToYear(fdtStart, AYearStart), DateMovedToYear(fdtEnd, AYearEnd), CausedBy,
            SoftMode);
}

void TFinItem::ShiftUserDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) {
  // A locked date replaces the one asked for, so the other end can still move.
  if (StartLocked && dtUserStart != AStart) AStart = dtUserStart;
  if (Endlocked && dtUserEnd != AEnd) AEnd = dtUserEnd;
  ShiftDate(AStart, AEnd, CausedBy, SoftMode);
  // The user's date is noted only when the item really took it. With the end locked in 2035 and a
  // start of 2040 asked for, ShiftDate pulls the start back to 2035 and dtUserStart keeps its old
  // value.
  if (AStart == fdtStart) dtUserStart = AStart;
  if (AEnd == fdtEnd) dtUserEnd = AEnd;
}

void TFinItem::AdjustPays(const TBenefList* ABenefs, bool SoftMode, bool ForceAdjust) {
  if (!lPays) return;
  const int startYear = YearOf(fdtStart);
  const int endYear = YearOf(fdtEnd);
  const int payType = oEntry ? oEntry->PayType : 0;
  const int payStart = oEntry ? oEntry->PayStart : 0;
  const bool fill = (payType == -1 && payStart <= 0) || ForceAdjust;

  // 1. Fill the years before the first pay.
  if (fill && lPays->Count() > 0 && lPays->Get(0)->Year() > startYear) {
    // With a first pay in 2030 and a start in 2027, n is 3: the pay itself moves to 2027 and three
    // copies fill 2028 to 2030.
    const int n = lPays->Get(0)->Year() - startYear;
    lPays->Get(0)->SetYear(startYear);
    ClonePay(0, n, 1, false, false);
    if (n < lPays->Count() && lPays->Get(n)->ComparePayers(lPays->Get(n - 1)))
      lPays->Get(n)->SetNode(false);
  }
  // 2. Fill the years after the last pay.
  if (fill && lPays->Count() > 0 && (payStart == 0 || ForceAdjust)) {
    TPay* last = lPays->Last();
    if (last->Year() < endYear) {
      // The node mark is worked out again before the copying: the last pay stays a node only when
      // its amount differs from that of the year before.
      last->SetNode(false);
      const TPay* before = PayByYear(last->Year() - 1);
      if (before && before->NomVal() != last->NomVal()) last->SetNode(true);
      ClonePay(lPays->Count() - 1, endYear - last->Year(), 1, false, false);
    }
  }
  // 3. Drop the pays outside the period.
  const bool lifeExp = md && md->DoingLifeExp.Act;
  // In soft mode nothing is deleted here; pays outside the period stay in the list and step 6
  // decides whether they are enabled.
  if (((payType == -1 && (payStart == 0 || lifeExp)) || ForceAdjust) && payType == -1 && !SoftMode) {
    while (lPays->Count() > 0 && lPays->Get(0)->Year() < startYear) DeletePay(0);
    while (lPays->Count() > 0 && lPays->Last()->Year() > endYear) DeletePay(lPays->Count() - 1);
  } else if (OnlyLastYearPayment() && lPays->Count() == 1) {
    // An item paid only in its last year has its single pay moved along with the end date instead
    // of dropped.
    lPays->Get(0)->SetYear(YearOf(fdtEnd));
  }
  // 4. The ownership source.
  TFinItem* source = nullptr;
  for (TFinItem* i = this; i && !source; i = i->FParent) source = i->Ownership;
  // 5. After a life-expectancy change, the party's pays after its old death year take the
  //    ownership pays again.
  if (md && lifeExp && md->DoingLifeExp.PartyID != 0 && source) {
    const std::int32_t pid = md->DoingLifeExp.PartyID;
    const TParticipant* party = md->GetParticipantByID(pid);
    int firstZero = -1;
    for (int i = 0; i < lPays->Count() && firstZero < 0; ++i)
      if (lPays->Get(i)->ShareVal(pid) == 0) firstZero = i;
    // Applies only when the party's first pay without a share comes right after the old death
    // year: with an old death in 2050 that pay must be the one of 2051. A gap elsewhere has
    // another reason and is left alone.
    if (party && firstZero >= 0 && lPays->Get(firstZero)->Year() - 1 == YearOf(party->LifeExpOld))
      for (TPay* p : *lPays) {
        if (p->ShareVal(pid) != 0) continue;
        const TPay* op = source->PayByYear(p->Year());
        // The call names TSharesList so that only the payers and their shares are taken over; the
        // pay keeps its own amount.
        if (op && op->ShareVal(pid) != 0) p->TSharesList::Assign(op);
      }
  }
  // 6. Payers and the enabled years.
  const bool corporate = md && (md->Product() == PROD_RJ || md->Product() == PROD_GQ);
  for (int i = lPays->Count() - 1; i >= 0; --i) {
    TPay* p = lPays->Get(i);
    if (!p->FixPayers(ABenefs, source, false)) p->FixPayers(ABenefs, source, false);
    const int y = p->Year();
    // Years outside the period are disabled, not removed. For the two products named above, years
    // before the current one stay enabled even when they lie before the start.
    p->SetEnabled((startYear <= y && y <= endYear) || (corporate && y < CurYear));
  }
}

void TFinItem::AdjustOnStoreControls(TFinItem* ParentItem) {
  const bool soft = lSpecProps->Values("HIDEPAYS") == "1";
  bool repeated = false, canChangeRange = false;
  EditTypeRangeSet(this, repeated, canChangeRange);
  // The count also guards what follows: with at least one enabled pay, lPays, first and last can't
  // be nil.
  if (repeated && canChangeRange && EnabledPaysCount() > 0) {
    if (lSpecProps->Values("PARENTSELF") == "1") return;
    const TPay* first = GetFirstEnabledPay();
    const TPay* last = nullptr;
    for (const TPay* p : *lPays)
      if (p->Enabled()) last = p;
    TDateTime start = fdtStart, end = fdtEnd;
    // A date moves only when its year differs. For 15 March 2025 to 30 June 2040 with enabled pays
    // from 2027 to 2038, the new period is 1 January 2027 to 30 June 2038.
    if (first->Year() != YearOf(fdtStart)) start = EncodeDate(first->Year(), 1, 1);
    if (last->Year() != YearOf(fdtEnd)) end = DateMovedToYear(fdtEnd, last->Year());
    if (start == fdtStart && end == fdtEnd) return;
    // The period follows the pays here, and ShiftDate then fits the pays by itself, so the
    // AdjustPays call at the end is not needed on this path.
    ShiftDate(start, end, this, soft);
    return;
  }
  TBenefList* benefs = nullptr;
  if (ParentItem && ParentItem->Ownership)
    benefs = ParentItem->Ownership->BenefsAct();
  else if (Ownership)
    benefs = Ownership->BenefsAct();
  AdjustPays(benefs, soft, false);
}

// ---------------------------------------------------------------------------------------------
// Life expectancy and owners' dates

TDateTime TFinItem::MaxLifeExp(bool PrincOnly) {
  TBenefList* benefs = BenefsAct();
  if (!benefs) return 0;
  TDateTime r = 0;
  for (int i = 0; i < benefs->Count(); ++i) {
    const TParticipant* p = benefs->Get(i)->Participant;
    // Numbers up to 1 don't count towards the latest date. The party numbered 1 is used only
    // below, when no other gave a date and it is the first beneficiary.
    if (!p || p->ID <= 1 || (PrincOnly && p->Status() != PEOPLE_PRT)) continue;
    r = std::max(r, p->LifeExp);
  }
  if (r == 0 && benefs->Count() > 0) {
    const TParticipant* p = benefs->Get(0)->Participant;
    if (p && p->ID == 1) return p->LifeExp;
  }
  return r;
}

TDateTime TFinItem::MinCrDate(bool PrincOnly) {
  const TSharesList* owners = FindItemOwners(this);
  if (!owners) return 0;
  TDateTime r = 0;
  for (int i = 0; i < owners->Count(); ++i) {
    // An owner that is not a participant has no birthday and is skipped by the cast.
    const auto* p = dynamic_cast<const TParticipant*>(owners->Get(i)->Party);
    if (!p || p->ID <= 0 || (PrincOnly && p->Status() != PEOPLE_PRT)) continue;
    // Here 0 means that no birthday has been found yet, so the first one is taken whatever it is.
    // The result stays 0 without a suitable owner.
    if (r == 0 || p->fBirthday < r) r = p->fBirthday;
  }
  return r;
}

// ---------------------------------------------------------------------------------------------
// Web-import mark, unstored children, the terms item, the insurance end date

void TFinItem::SetWebChanged(bool Value) {
  if (!Value) {
    fStatus.Exclude(isWebChanged);
    return;
  }
  // The model's setting is written only when the mark is new. Clearing the mark leaves that
  // setting in place.
  if (fStatus.Contains(isWebChanged)) return;
  fStatus.Include(isWebChanged);
  if (md) md->SpecProps.SetValue("ChangedOnWebImport", "1");
}

bool TFinItem::ItemWebChanged() const {
  if (fStatus.Contains(isWebChanged)) return true;
  for (const TFinItem* c : Children)
    if (c->ItemWebChanged()) return true;
  return false;
}

void TFinItem::CreateStoreType0Children() {
  if (!oEntry || !md) return;
  for (int i = 0; i < oEntry->Children.Count(); ++i) {
    TEntry* e = oEntry->Children.Get(i);
    if (!IsUnstoredDefault(e)) continue;
    bool exists = false;
    // Children are compared by entry, so calling this again adds no second child.
    for (const TFinItem* c : Children) exists = exists || c->oEntry == e;
    if (exists) continue;
    ++md->LastItemID;
    // The number is the negative of the freshly raised counter: a LastItemID of 120 becomes 121
    // and the child gets -121, apart from the positive numbers.
    TFinItem* c = AdoptChild(ItemClassForEntry(e)->Create(e, -md->LastItemID, md));
    c->FName = e->Hint();
    c->DecodeSpecProps();
  }
}

// Not a plain lookup: a missing terms child is created and added, which also raises the model's
// item counter. An empty entry name means that the item holds its terms itself.
TFinItem* TFinItem::GetTermsFinItem() {
  const std::string name = GetTermsFinItemEntryName();
  if (name.empty()) return this;
  if (!oEntry) return nullptr;
  for (int i = 0; i < oEntry->Children.Count(); ++i) {
    TEntry* e = oEntry->Children.Get(i);
    if (e->fHint != name) continue;
    for (TFinItem* c : Children)
      if (c->oEntry && c->oEntry->EntryID == e->EntryID) return c;
    // Without a model no child can be created, so callers must expect nil.
    if (!md) return nullptr;
    ++md->LastItemID;
    TFinItem* c = AdoptChild(ItemClassForEntry(e)->Create(e, -md->LastItemID, md));
    c->FName = e->Hint();
    c->DecodeSpecProps();
    return c;
  }
  return nullptr;
}

bool TFinItem::Ins_IndependentEndDate() const {
  for (const TFinItem* i = this; i; i = i->FParent)
    if (i->lSpecProps->Values("InsIndependentDate") == "1") return true;
  return false;
}

bool TFinItem::Ins_EndDateModified() const {
  // The answer comes from the nearest item, this one included, that has the independent date; its
  // mark serves the whole branch below it.
  for (const TFinItem* i = this; i; i = i->FParent)
    if (i->lSpecProps->Values("InsIndependentDate") == "1") return i->fIns_EndDateModified;
  return false;
}

void TFinItem::SetIns_EndDateModified(bool Value) {
  // Writes to the same item that Ins_EndDateModified reads. When neither this item nor an ancestor
  // has an independent date, the value is dropped.
  for (TFinItem* i = this; i; i = i->FParent)
    if (i->lSpecProps->Values("InsIndependentDate") == "1") {
      i->fIns_EndDateModified = Value;
      return;
    }
}

}  // namespace zq
