// Synchronising an insurance-needs model with its main plan: the needs model (S) is rebuilt from a
// fresh copy of the main plan (R, with the main plan itself loaded once more as M), the need is
// applied again and S's change log is replayed onto the copy.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnOwned.h"
#include "items/corporate/ZQFnCorpPools.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "items/corporate/ZQFnPCShares.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnRetPlan.h"
#include "model/ZQFnInsNeedHdr.h"
#include "items/loans/ZQFnHealthIns.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "model/ZQFnRecalcItems.h"
#include "platform/ZQStrings.h"
#include "platform/ZQException.h"
#include "items/loans/ZQFnGovPension.h"
#include "items/loans/ZQFnInsurance.h"

namespace zq {

namespace {

// Rebuilds a needs model S from the current main plan while keeping the changes made in S.
// SynchWithMain loads the main plan's file twice, as R and M, applies the need to R and lets a
// TSynchRun carry S's changes over. S's log tells which parties, items and tactics to visit; the
// values come from S as it stands now. Parties go before items and new items before edits, since
// later steps look up what earlier ones put into R. R shares S's model record, whose time stamps
// are put back unless R is written. SetMainNames copies just item names.
void SynchSeniorsTactics(TModelData* S, TModelData* R, TParticipant* K, TParticipant* P);
bool SynchPortfolioCopy(TFinItem* a, TFinItem* b);

// Ends the replay with a message for the caller.
class ESynchStop : public Exception {
public:
  using Exception::Exception;
};

// Derived classes count as well; a null item, or one without a class, is of no class.
bool IsOfClass(const TFinItem* Item, icl::TItemClassId Id) {
  return Item && Item->ItemClass() && Item->ItemClass()->InheritsFrom(ItemClassOf(Id));
}

std::string PartyNames(const TParticipant* P) { return P->FirstName() + " " + P->LastName(); }

// A caller that does not want a list passes null, and its lines are dropped here.
void AddLine(TStringList* List, const std::string& Line) {
  if (List) List->Add(Line);
}

// The item and all its descendants, an item before its children.
void CollectTree(TFinItem* Item, std::vector<TFinItem*>& Out) {
  Out.push_back(Item);
  for (TFinItem* child : Item->Children) CollectTree(child, Out);
}

// One run of SynchWithMain: S the needs model, R the rebuilt plan, M the main plan.
class TSynchRun {
public:
  // The run keeps references to the three models and owns none of them, so they must outlive it.
  // TestOnly changes the wording of a warning here; whether anything is written is decided in
  // SynchWithMain.
  TSynchRun(TModelData& S, TModelData& R, TModelData& M, TStringList* ssWarnings, TStringList* ssDiff,
            bool TestOnly)
      : S(S), R(R), M(M), ssWarnings(ssWarnings), ssDiff(ssDiff), TestOnly(TestOnly) {}

  // SynchWithMain calls these six from top to bottom. Items need their owners in R first, and an
  // edit of a newly created item finds its counterpart by the UID that creation gave it.
  void Parties();
  void PartyEdits();
  void ItemsCreatedAndDeleted();
  // Takes the log sorted by time stamp, whereas the other passes read S's log in its stored order.
  void ItemEdits(const TMdLogRecAr& Sorted);
  void DisabilityInsurance();
  void Tactics();

  // An item below a chart item is shown as the chart item's name with owner, ">" and its own name;
  // a chart item, or an item without one, is shown by its own name with owner.
  std::string ItemPath(TModelData& md, TFinItem* Item) const {
    (void)md;
    TFinItem* chart = TModelData::ChartItem(Item);
    if (chart == Item || !chart) return TModelData::ItemNameOwned(Item);
    return TModelData::ItemNameOwned(chart) + ">" + Item->Name();
  }

private:
  TModelData& S;
  // R is built on S's model record, so settings kept in that record need no copying between the
  // two.
  TModelData& R;
  TModelData& M;
  TStringList* ssWarnings;
  TStringList* ssDiff;
  bool TestOnly;

  void AfterParty(TParticipant* P);
  void ReportChange(TModelData& md, TFinItem* Item, TMdLogType Type);
  bool Renumber(TFinItem* Item);
  void CreateCounterpart(TFinItem* a);
  void AssignItem(TFinItem* a, TFinItem* b, bool WithChildren);
  bool OwnershipCopy(TFinItem* a, TFinItem* b);
  void CarryAutoWDSettings(TParticipant* K, TParticipant* P);
  void RetirementTactics(TParticipant* K, TParticipant* P);
  void AssetsTactics(std::int32_t p, TParticipant* K, TParticipant* P);
};

// Brings R into line after party P was added or replaced: default items, estate beneficiaries and
// the tax status that the principals share. P must already be among R's participants, since the
// loop below has to reach it.
void TSynchRun::AfterParty(TParticipant* P) {
  R.CreateDefItems(P->ID, false, 0);
  // The flag is true when S's log holds a reset of beneficiaries for this party.
  R.AdjustEstateBenefs(S.FindLog(MDL_PResetBenefs, P->UID) >= 0);
  // For status 1 to 3 the status year is the same for the principals, so P's year is given to each
  // of them. Status 3 is itself shared, and the principals also take that status and P's Gender.
  const std::uint8_t status = P->TaxStatus();
  if (status >= 1 && status <= 3) {
    const double year = P->GetTaxVal(TAX_TAXSTATUSYEAR);
    for (int i = 0; i < R.Participants.Count(); ++i) {
      TParticipant* x = R.Participants.Get(i);
      if (!R.IsPrincipalParty(x)) continue;
      x->SetTaxVal(TAX_TAXSTATUSYEAR, year);
      if (status == 3) {
        x->SetTaxStatus(3);
        x->Gender = P->Gender;
      }
    }
  }
  // The ID -1 stands for both principals together, as in Tactics, so this waits until there are
  // two.
  if (R.PrincipalCount() > 1) R.CreateDefItems(-1, false, 0);
}

void TSynchRun::Parties() {
  for (const TMdLogRec& rec : S.Log) {
    if (rec.LogType == MDL_PDEL) {
      TParticipant* P = R.GetParticipantByUID(rec.Uid);
      if (!P) throw ESynchStop("Could not delete a party");
      // The names are read first because P is gone after the deletion.
      const std::string names = PartyNames(P);
      R.DeleteParticipant(P->ID);
      AddLine(ssDiff, "Deleted Party: " + names);
    } else if (rec.LogType == MDL_PNEW) {
      TParticipant* K = S.GetParticipantByUID(rec.Uid);
      if (!K) throw ESynchStop("Could not add a party");
      // Owned items and party settings are found by party ID, so a party of R that already has K's
      // ID ends the run instead of sharing it.
      if (R.GetParticipantByID(K->ID)) throw ESynchStop("Could not add party " + PartyNames(K));
      std::unique_ptr<TParticipant> clone = K->CloneParticipant();
      // The raw pointer is taken before the move, which leaves clone empty and makes R the owner.
      TParticipant* P = clone.get();
      R.Participants.Add(std::move(clone));
      AfterParty(P);
      AddLine(ssDiff, "Party " + PartyNames(P));
    }
  }
}

void TSynchRun::PartyEdits() {
  // A second pass over the log, so a party created in S is already in R when its edits come up,
  // wherever the records stand.
  for (const TMdLogRec& rec : S.Log) {
    if (rec.LogType != MDL_PEDT) continue;
    TParticipant* K = S.GetParticipantByUID(rec.Uid);
    TParticipant* P = R.GetParticipantByUID(rec.Uid);
    // A party missing on either side ends the whole run; the side that still has it supplies the
    // name for the message.
    if (!K || !P) {
      if (K) throw ESynchStop("Could not update party " + PartyNames(K));
      if (P) throw ESynchStop("Could not update party " + PartyNames(P));
      throw ESynchStop("Could not update a party");
    }
    P->Assign(*K);
    AfterParty(P);
    AddLine(ssDiff, "Party " + PartyNames(P));
  }
}

void TSynchRun::ReportChange(TModelData& md, TFinItem* Item, TMdLogType Type) {
  // The line of a new parent covers its children, and the "Created" line of a new item covers its
  // later changes. A new asset edited three times thus gives one line.
  if (Item->Parent() && S.FindLog(MDL_INEW, Item->Parent()->UID()) >= 0) return;
  if (Type != MDL_INEW && S.FindLog(MDL_INEW, Item->UID()) >= 0) return;
  const char* prefix = "Changed: ";
  if (Type == MDL_INEW) prefix = "Created: ";
  else if (Type == MDL_IDEL) prefix = "Deleted: ";
  else if (Type == MDL_IINC) prefix = "Included: ";
  else if (Type == MDL_IEXC) prefix = "Excluded: ";
  AddLine(ssDiff, prefix + ItemPath(md, Item));
}

// Gives new IDs to those items of the tree whose ID is already taken in R, and tells whether there
// were any. With LastItemID at 120, a clashing item 57 becomes 121 while its other children keep
// their IDs. The change is made in S's own items, from which CreateCounterpart then takes the IDs
// over.
bool TSynchRun::Renumber(TFinItem* Item) {
  std::vector<TFinItem*> tree;
  CollectTree(Item, tree);
  bool changed = false;
  for (TFinItem* fi : tree)
    if (R.FindByID(fi->ItemID(), false)) {
      fi->SetItemID(++R.LastItemID);
      // The pays list carries the item's ID too and has to follow it.
      if (fi->Pays()) fi->Pays()->ItemID = fi->ItemID();
      changed = true;
    }
  return changed;
}

// Copies the state of a onto b and runs b's hooks, with the model's own after-edit call last, when
// the item is complete. WithChildren is set for a newly created counterpart; edits pass false and
// leave b's children as they are.
void TSynchRun::AssignItem(TFinItem* a, TFinItem* b, bool WithChildren) {
  // Writes the typed fields of a into its settings lines, so that the copy does not start from old
  // text.
  a->EncodeSpecProps();
  b->Assign(a);
  if (WithChildren)
    for (TFinItem* bc : b->Children) {
      // Children are paired by entry ID, with 0 for a child without an entry, and the first match
      // in a is taken.
      const std::int32_t entry = bc->Entry() ? bc->Entry()->EntryID : 0;
      for (TFinItem* ac : a->Children)
        if ((ac->Entry() ? ac->Entry()->EntryID : 0) == entry) {
          ac->EncodeSpecProps();
          bc->Assign(ac);
          break;
        }
    }
  b->AfterChildrenAssigned();
  b->AfterLoaded();
  b->NotifyEdit();
  R.CallItemAfterEdit(b);
}

void TSynchRun::CreateCounterpart(TFinItem* a) {
  TFinItem* selected = nullptr;
  // Climbs to the nearest ancestor that has a UID and also exists in R. If none does, selected
  // stays null and the entry is added without a parent item.
  for (TFinItem* up = a->Parent(); up && !selected; up = up->Parent())
    if (up->UID() != 0) selected = R.FindByUID(up->UID(), false);
  bool found = false;
  TFinItem* b = R.AddEntry(selected, a->Entry() ? a->Entry()->EntryID : 0,
                           GetOwnerFlagParty(TFinItem::FindItemOwners(a)), found, false, false);
  if (!b) {
    AddLine(ssWarnings, ItemPath(S, a) + " cannot be created");
    return;
  }
  // The counterpart carries a's UID and item ID (renumbered against R above), and its children
  // those of a's children, so that later records of S's log, links by item ID and later
  // synchronisations find it.
  auto takeIDs = [](TFinItem* from, TFinItem* to) {
    to->SetUID(from->UID());
    to->SetItemID(from->ItemID());
    if (to->Pays()) to->Pays()->ItemID = from->ItemID();
  };
  // The IDs are set ahead of AssignItem, so the hooks it runs already see the final ones.
  takeIDs(a, b);
  for (TFinItem* bc : b->Children)
    for (TFinItem* ac : a->Children)
      if (ac->Entry() == bc->Entry()) {
        takeIDs(ac, bc);
        break;
      }
  AssignItem(a, b, true);
}

void TSynchRun::ItemsCreatedAndDeleted() {
  for (const TMdLogRec& rec : S.Log) {
    if (rec.Uid == 0) continue;
    if (rec.LogType == MDL_IDEL) {
      // An item already gone from the main plan needs no deletion and gives no line.
      if (TFinItem* item = R.FindByUID(rec.Uid, true)) {
        // Reported before the deletion, while the item's name and path can still be read.
        ReportChange(R, item, MDL_IDEL);
        R.DeleteFinItemX(item, true, true);
      }
    } else if (rec.LogType == MDL_INEW) {
      TFinItem* a = S.FindByUID(rec.Uid, true);
      // An item that was created and later removed in S has nothing to carry over.
      if (!a) continue;
      // Renumbering has to come before the counterpart is made, since that one takes a's IDs as
      // they are then.
      if (Renumber(a))
        AddLine(ssWarnings, "The entry \"" + ItemPath(S, a) + "\" " + (TestOnly ? "will be" : "was") +
                                " reset. If other entries link to it, you will have to re-link them.");
      CreateCounterpart(a);
      ReportChange(S, a, MDL_INEW);
    }
  }
}

// The expenses of the asset B take their payers from its new active beneficiaries; OldBenefs the
// text of those it had before.
void SynchApplyNewOwnersToExpenses(TOwned* B, const std::string& OldBenefs, TBenefList* NewBenefs) {
  TBenefList old;
  TFinItem::StrToBenefsX(B->md->Participants, OldBenefs, old);
  // Clears the parsed beneficiaries on every way out, exceptions included.
  struct TFree {
    TBenefList& l;
    ~TFree() { TFinItem::ClearBenefs(&l); }
  } freeOld{old};
  TFinItemList expenses;
  TModelData::ListAssetExpenses(B, expenses);
  for (TFinItem* e : expenses) TModelData::ApplyNewOwnersToPays(e, B->Ownership, &old, NewBenefs, true);
}

// The edit of an owned item's beneficiaries: B's ownership child takes A's; an asset's expenses
// follow a change of the active beneficiaries.
bool TSynchRun::OwnershipCopy(TFinItem* a, TFinItem* b) {
  auto* A = dynamic_cast<TOwned*>(a->Parent());
  auto* B = dynamic_cast<TOwned*>(b->Parent());
  // False hands the item back to ItemEdits for the general copy: its parents are not both owned
  // items, the parent is an insurance, or a is not its beneficiaries child. True means it is dealt
  // with, even when an ownership child is missing and nothing is copied.
  if (!A || !B || IsOfClass(A, icl::TInsurance) || A->Beneficiaries != a) return false;
  if (!A->Ownership || !B->Ownership) return true;
  // Kept as text before Assign overwrites the list; it serves both to detect a change and to tell
  // the expenses who paid before.
  const std::string oldBenefs = TFinItem::BenefsToStrX(B->Ownership->BenefsAct());
  A->Ownership->EncodeSpecProps();
  B->Ownership->Assign(A->Ownership);
  if (IsOfClass(A, icl::TAsset) &&
      TFinItem::BenefsToStrX(A->Ownership->BenefsAct()) != oldBenefs)
    SynchApplyNewOwnersToExpenses(B, oldBenefs, a->BenefsAct());
  B->Ownership->NotifyEdit();
  R.CallItemAfterEdit(B);
  B->FinishEdit();
  return true;
}

// Copies the edited, included and excluded items. Special children are tried first (an asset's
// buy-sell, an ownership edit, an account's income or holdings), because a plain assignment would
// miss what belongs to the parent. The values are S's current ones, so several records for one
// item lead to the same state.
void TSynchRun::ItemEdits(const TMdLogRecAr& Sorted) {
  for (const TMdLogRec& rec : Sorted) {
    if (rec.Uid == 0 || (rec.LogType != MDL_IEDT && rec.LogType != MDL_IINC && rec.LogType != MDL_IEXC))
      continue;
    TFinItem* a = S.FindByUID(rec.Uid, true);
    TFinItem* b = a ? R.FindByUID(rec.Uid, true) : nullptr;
    // An edited item that has no counterpart in R is passed over without a warning.
    if (!a || !b) continue;
    TFinItem* A = a->Parent();
    TFinItem* B = b->Parent();
    if (A && B) {
      auto* ownedA = dynamic_cast<TOwned*>(A);
      if (ownedA && IsOfClass(A, icl::TAsset) && ownedA->BuySell == a) {
        // The parent asset's values and dispositions are carried first, then the buy-sell child
        // itself.
        TModelData::SynchAssetBuySell(a, b);
        AssignItem(a, b, false);
        ReportChange(R, b, MDL_IEDT);
        continue;
      }
      if (OwnershipCopy(a, b)) continue;
      if (IsOfClass(A, icl::TPortfolio) && SynchPortfolioCopy(a, b)) {
        ReportChange(R, b, MDL_IEDT);
        continue;
      }
    }
    AssignItem(a, b, false);
    // The record's own type is passed on, so an inclusion or exclusion is listed as such and not
    // as a change.
    ReportChange(R, b, rec.LogType);
  }
}

void TSynchRun::DisabilityInsurance() {
  TFinItemList list;
  // Works from M's items and not from the log, so an insurance gets its main years even if S never
  // touched it.
  M.FindByClassInherits(&list, ItemClassOf(icl::TDInsurance), false);
  for (int i = 0; i < list.Count(); ++i) {
    TFinItem* mi = list.Get(i);
    TFinItem* ri = mi->UID() ? R.FindByUID(mi->UID(), false) : nullptr;
    // M's disability insurance recalculated, its main years copied into R's.
    auto* m = ItemAs<TDInsurance>(mi);
    auto* r = ItemAs<TDInsurance>(ri);
    if (!m || !r) continue;
    m->ApplyRate();
    r->MainLastIncomeYear = m->MainLastIncomeYear;
    r->MainLastPremYear = m->MainLastPremYear;
  }
}

// R's withdrawal settings are written into its own lines, and the party's order text is copied.
// For party ID 3 that text stands under "P3_AUTOWDORD"; the two IDs are passed separately because
// K and P belong to different models.
void TSynchRun::CarryAutoWDSettings(TParticipant* K, TParticipant* P) {
  R.SpecProps.SetValue("AutoWD", R.AutoWDSettingsToStr());
  R.SetPartySpecProp(P->ID, "AUTOWDORD", S.PartySpecProp(K->ID, "AUTOWDORD"));
}

void TSynchRun::RetirementTactics(TParticipant* K, TParticipant* P) {
  // The tax options and the pension-splitting year live in the model record, which R shares with
  // S: they keep S's values.
  TModelData::SynchRetirementPensions(&S, &R, K, P);
  P->SetTaxVal(TAX_RETWDAUTO, K->GetTaxVal(TAX_RETWDAUTO));
  // The order text and the flag go together, plan by plan, matched by UID. Plans without a UID or
  // without a counterpart in R keep what they have.
  for (TFinItem* s : S.RetAutoWDItems(K->ID, false)) {
    if (!s || s->UID() == 0 || !IsOfClass(s, icl::TRetPlan)) continue;
    TFinItem* r = R.FindByUID(s->UID(), false);
    if (!r) continue;
    r->SpecProps().SetValue("AUTOWDORD", s->SpecProps().Values("AUTOWDORD"));
    r->ItemRETAUTOWD = s->ItemRETAUTOWD;
    auto* plan = ItemAs<TRetPlan>(r);
    // This setting is emptied, not copied from S.
    if (TFinItem* wd = plan ? plan->RetWD : nullptr) wd->SpecProps().SetValue("AUOTOPAYSLAST", "");
  }
  CarryAutoWDSettings(K, P);
  AddLine(ssDiff, "Tactics>Retirement");
}

// p is one party's ID or -1 for both principals. In the second case K and P are null, and the sale
// dates are carried but the party's withdrawal settings are not.
void TSynchRun::AssetsTactics(std::int32_t p, TParticipant* K, TParticipant* P) {
  TFinItemList assets;
  S.FindByClassInheritsOwned(&assets, TItemClassAr{ItemClassOf(icl::TAsset)}, p, false);
  for (int i = 0; i < assets.Count(); ++i) {
    auto* s = dynamic_cast<TOwned*>(assets.Get(i));
    // A missing "ForSale" reads as 0, so unmarked assets keep the main plan's dates.
    if (!s || !s->Ownership || StrToIntDef(s->Ownership->SpecProps().Values("ForSale"), 0) == 0) continue;
    if (s->UID() == 0 || IsOfClass(s, icl::TPCShares)) continue;
    auto* r = dynamic_cast<TOwned*>(R.FindByUID(s->UID(), false));
    if (!r || !r->BuySell || !s->BuySell) continue;
    r->BuySell->ShiftDate(s->BuySell->fdtStart, s->BuySell->fdtEnd, nullptr, false);
    r->BuySell->NotifyEdit();
  }
  if (K && P) {
    P->SetTaxVal(TAX_ASSETWDAUTO, K->GetTaxVal(TAX_ASSETWDAUTO));
    for (TFinItem* s : S.AssetAutoWDItems(p, true)) {
      if (!s || s->UID() == 0) continue;
      TFinItem* r = R.FindByUID(s->UID(), false);
      if (!r) continue;
      r->SpecProps().SetValue("RRSPAUTOWDORD", s->SpecProps().Values("RRSPAUTOWDORD"));
      R.CallItemAfterEdit(r);
    }
    CarryAutoWDSettings(K, P);
  }
  AddLine(ssDiff, "Tactics>Assets");
}

void TSynchRun::Tactics() {
  for (const TMdLogRec& rec : S.Log) {
    // The UID of an insurance record is that of an item, so it is handled before the lookup below,
    // which takes the UID for a party's.
    if (rec.LogType == MDL_TKX_INS_I) {
      if (rec.Uid == 0) continue;
      TFinItem* s = S.FindByUID(rec.Uid, true);
      if (!IsOfClass(s, icl::TInsurance)) continue;
      TFinItem* r = R.FindByUID(rec.Uid, false);
      if (!r) continue;
      for (const char* key : {"CSV", "CSVAGE", "CANCEL", "ANTYPE"})
        r->SpecProps().SetValue(key, s->SpecProps().Values(key));
      // The settings lines were changed directly, so the typed fields are read from them again
      // before the edit is announced.
      r->DecodeSpecProps();
      r->NotifyEdit();
      r->FinishEdit();
      auto annuityOf = [](TFinItem* Policy) -> TFinItem* {
        auto* p = ItemAs<TInsurance>(Policy);
        return p ? p->FindAnnuity() : nullptr;
      };
      // S has given up the policy's annuity, so the one that came with the main plan goes too.
      if (!annuityOf(s))
        if (TFinItem* annuity = annuityOf(r)) R.DeleteFinItemX(annuity, true, true);
      AddLine(ssDiff, "Tactics>Insurance>" + ItemPath(R, r));
      continue;
    }
    // p stays 0 when the UID names no party known to both S and R. That also drops the item
    // records of the log that get this far.
    std::int32_t p = 0;
    TParticipant* K = nullptr;
    TParticipant* P = nullptr;
    if (rec.Uid == kMdLogBothPrincipals) {
      p = -1;
    } else {
      K = S.GetParticipantByUID(rec.Uid);
      P = K ? R.GetParticipantByUID(rec.Uid) : nullptr;
      if (K && P) p = K->ID;
    }
    if (p == 0) continue;
    switch (rec.LogType) {
      case MDL_TKX_RET:
        if (K && P) RetirementTactics(K, P);
        break;
      case MDL_TKX_SEN:
        if (K && P) {
          SynchSeniorsTactics(&S, &R, K, P);
          AddLine(ssDiff, "Tactics>Seniors");
        }
        break;
      case MDL_TKX_TAX:
        // The tax options live in the shared model record: they keep S's values.
        AddLine(ssDiff, "Tactics>Taxes");
        break;
      case MDL_TKX_EXP:
        // Expense tactics are not replayed; the user is told so.
        AddLine(ssWarnings, "Tactics>Expenses changes that were made in Insurance Sub-Solutions cannot be preserved");
        break;
      case MDL_TKX_ASS:
        // K and P are passed as a pair or not at all, which is the test AssetsTactics makes for a
        // single party.
        AssetsTactics(p, K && P ? K : nullptr, K && P ? P : nullptr);
        break;
      default:
        break;
    }
  }
}

}  // namespace

namespace {

// An asset's conversion between residence and rental; 0 for none and for other items.
TDateTime ConversionDateOf(const TFinItem* Item) {
  const TAsset* a = ItemAs<TAsset>(Item);
  return a ? a->ConversionDate() : TDateTime(0);
}

// The homes whose sale the seniors tactics plan: assets of the home entries whose buy-sell child
// is not taxed ("CG" = "NO") or that have a conversion date, last first.
std::vector<TFinItem*> SeniorsHomes(TModelData& md) {
  TFinItemList found;
  md.FindByEntryID(&found, {1, 95, 57, 184, 242, 298}, false);
  std::vector<TFinItem*> homes;
  for (TFinItem* fi : found) {
    TFinItem* bs = recalc::BuySell(fi);
    if ((bs && bs->SpecProps().Values("CG") == "NO") || ConversionDateOf(fi) > 0) homes.push_back(fi);
  }
  // SynchSeniorsTactics takes front() as the home to read the sale date from, so the order
  // matters.
  std::reverse(homes.begin(), homes.end());
  return homes;
}

// The text of the first "RETHOME" record of a home's saved dispositions; empty when none.
bool RetHomeRecord(const TFinItem* Home, std::string& Text) {
  // Records are parted by ";" and have their kind before ":". From "X:a;RETHOME:b~c" the text is
  // "b~c". The search cuts up a copy, and Text is left alone when nothing is found.
  std::string saved = Home->SpecProps().Values("UNTILLCHANGED_BUYSELLOWN");
  while (!saved.empty()) {
    std::string item = ExtractToken(saved, ";");
    if (ExtractToken(item, ":") == "RETHOME") {
      Text = item;
      return true;
    }
  }
  return false;
}

void SynchSeniorsTactics(TModelData* S, TModelData* R, TParticipant* K, TParticipant* P) {
  for (std::int32_t e : {-4822, -4823}) {
    TFinItem* s = S->FindByEntryIDOwned({e}, K->ID);
    TFinItem* n = R->FindByEntryIDOwned({e}, P->ID);
    // An item that R lacks is not created here.
    if (!n) continue;
    if (s) {
      n->SetdtStart(s->dtStart());
      n->SetValue(s->Value());
      n->SpecProps().SetValue("MED", s->SpecProps().Values("MED"));
      n->SetAccounts(s->Accounts());
    }
    // R's pays are dropped even when S has no such item, so none of the main plan's remain. S's
    // pays are cloned, as each model needs its own objects.
    n->ClearPays();
    if (s && s->Pays())
      for (const TPay* p : *s->Pays()) n->AddPay(p->Clone());
    R->CallItemAfterEdit(n);
  }
  // The home sale setting of the one party K is given to every participant with status PEOPLE_PRT.
  // A value other than 0 plans the sale in R's homes; 0 takes a saved plan back.
  const double h = K->GetTaxVal(TAX_RETHOMESELL);
  for (int i = 0; i < R->Participants.Count(); ++i)
    if (TParticipant* q = R->Participants.Get(i); q->fStatus == PEOPLE_PRT) q->SetTaxVal(TAX_RETHOMESELL, h);
  if (h != 0) {
    TDateTime d = 0;
    const std::vector<TFinItem*> sHomes = SeniorsHomes(*S);
    std::string text;
    if (!sHomes.empty() && RetHomeRecord(sHomes.front(), text)) {
      TBenef tmp;
      S->KXT_DecodeDspProps(GetNthToken(text, "~", 1), tmp);
      d = tmp.DspDate();
    }
    // Without a date in S there is nothing to plan, and R's homes stay as they are.
    if (d == 0) return;
    for (TFinItem* home : SeniorsHomes(*R)) {
      home->SpecProps().SetValue("UNTILLCHANGED_BUYSELLOWN", "RETHOME:" + R->KXT_EncodeAndApplyDspProps(home, d));
      if (TFinItem* bs = recalc::BuySell(home)) bs->NotifyEdit();
    }
  } else {
    for (TFinItem* home : SeniorsHomes(*R)) {
      std::string text;
      // A home without a saved record was not changed by this tactic, so there is nothing to
      // restore.
      if (!RetHomeRecord(home, text)) continue;
      R->KXT_RestoreDspProps(home, text);
      if (TFinItem* bs = recalc::BuySell(home)) bs->NotifyEdit();
    }
  }
}

// The edit of an asset's buy-sell child: the receiving asset takes the source's current value,
// disposal values and gift setting, and its dispositions with their receiving items.
void SynchAssetBuySell(TFinItem* a, TFinItem* b) {
  auto* A = ItemAs<TAsset>(a ? a->Parent() : nullptr);
  auto* B = ItemAs<TAsset>(b ? b->Parent() : nullptr);
  if (!A || !B) return;
  for (const char* k : {"CurVal", "ASSETVAL", "TC_CH2"}) B->SpecProps().SetValue(k, A->SpecProps().Values(k));
  // Finds the party of B's model with the same ID, so that B's dispositions never point at
  // participants of S.
  auto local = [B](TParticipant* p) { return p && B->md ? B->md->GetParticipantByID(p->ID) : nullptr; };
  if (A->Ownership && B->Ownership)
    if (TBenefList* la = A->Ownership->BenefsAct()) {
      TBenefList* lb = B->Ownership->BenefsAct();
      for (TBenef* ba : *la) {
        // bb is the beneficiary of B for the same party, matched by UID; it stays null when B has
        // none.
        TBenef* bb = nullptr;
        if (lb && ba->Participant)
          for (TBenef* x : *lb)
            if (x->Participant && x->Participant->UID == ba->Participant->UID) bb = x;
        TBenef copy;
        copy.Assign(ba);
        copy.DspParty = local(ba->DspParty);
        copy.Participant = local(ba->Participant);
        // Called while bb still holds its old disposition, so old and new can be compared; the
        // fields of bb are overwritten after it.
        B->AddDelTransItem(&copy, bb);
        if (bb) {
          bb->DspType = ba->DspType;
          bb->SetDspDate(ba->DspDate());
          bb->DspParty = copy.DspParty;
          bb->DspComm = ba->DspComm;
          bb->DspVal = ba->DspVal;
          bb->DspCG = ba->DspCG;
          // Taken from copy and not from ba, whose item ID belongs to S.
          bb->DspItemID = copy.DspItemID;
        }
      }
    }
  // The same exchange for the disposition of the asset itself. A side without a "DSP" text enters
  // it as an empty disposition.
  TBenef da, db;
  if (!A->SpecProps().Values("DSP").empty()) A->DecodeDisp(&da, -1);
  if (!B->SpecProps().Values("DSP").empty()) B->DecodeDisp(&db, -1);
  da.DspParty = local(da.DspParty);
  da.Participant = local(da.Participant);
  B->AddDelTransItem(&da, &db);
  B->CopyDSPBenef(A);
}

// The income, ownership or holdings child a of an account edited in S, copied to b in R: true when
// a was one of them and the copy is made.
bool SynchPortfolioCopy(TFinItem* a, TFinItem* b) {
  auto* A = ItemAs<TPortfolio>(a->Parent());
  auto* B = ItemAs<TPortfolio>(b->Parent());
  if (!A || !B) return false;
  TPaysList* bPays = B->Ownership ? B->Ownership->Pays() : nullptr;
  // Years of B that A lacks repeat the pay before them. If A has 2025 and 2026 and B runs to 2027,
  // then 2027 takes what 2026 has just received; a first pay without a match keeps its own.
  if (a == A->Interest || a == A->Ownership) {
    // The year's allocations: A's of the same year, else the preceding pay's.
    if (bPays)
      for (int i = 0; i < bPays->Count(); ++i) {
        TPay* p = bPays->Get(i);
        const TPay* src = A->Ownership ? A->Ownership->PayByYear(p->Year()) : nullptr;
        if (src)
          p->SetProps(src->Props());
        else if (i > 0)
          p->SetProps(bPays->Get(i - 1)->Props());
      }
    B->CalcRates(true);
  } else if (a == A->Holdings) {
    B->CURHOLD = A->CURHOLD;
    const TPaysList* aPays = A->Ownership ? A->Ownership->Pays() : nullptr;
    const TPay* src = A->Ownership ? A->Ownership->PayByYear(CurYear) : nullptr;
    if (!src && aPays && aPays->Count() > 0) src = aPays->Get(0);
    if (src && bPays && bPays->Count() > 0) {
      // Starts at B's first pay from CurYear on, or at the very first when all lie earlier.
      int first = 0;
      while (first < bPays->Count() && bPays->Get(first)->Year() < CurYear) ++first;
      if (first == bPays->Count()) first = 0;
      // A copy of the text, because the loop overwrites the pay it came from. Pays are replaced as
      // long as they equal it: X, X, Y becomes new, new, Y, so a later change of allocation is
      // kept.
      const std::string run = bPays->Get(first)->Props();
      for (int i = first; i < bPays->Count() && bPays->Get(i)->Props() == run; ++i)
        bPays->Get(i)->SetProps(src->Props());
    }
    B->SetValue(A->Value());
  } else {
    // Another child of the account goes back to ItemEdits for the general copy.
    return false;
  }
  b->NotifyEdit();
  b->md->CallItemAfterEdit(B);
  B->FinishEdit();
  return true;
}

}  // namespace

namespace {

// The need of the model's record applied to R (M the main plan, Hdr the needs model's header).
void SynchApplyNeed(TModelData& R, TModelData& M, std::uint8_t Needs, TInsNeedHdr* Hdr) {
  // The KX needs other than life take the header, and the RJ needs read the main plan M. An
  // unlisted need changes nothing.
  switch (Needs) {
    case NEEDS_KX_L: R.ApplyLifeExp(false); break;
    case NEEDS_KX_D: R.ApplyDis(nullptr, Hdr); break;
    case NEEDS_KX_CI: R.ApplyCI(nullptr, Hdr); break;
    case NEEDS_KX_LTC: R.ApplyLTC(nullptr, Hdr); break;
    case NEEDS_RJ_L: R.RJApplyLife(&M); break;
    case NEEDS_RJ_D: R.RJApplyDis(&M); break;
    case NEEDS_RJ_CI: R.RJApplyCI(&M); break;
    default: break;
  }
}

}  // namespace

// Gives R's holdings of common classes the yearly corporation values of the main plan, matched by
// the corporation's UID. The first value item of a corporation is the one used.
void TModelData::SynchCopyCorpValues(TModelData& R, TModelData& M) {
  TFinItemList holdings, values;
  R.FindByClassOrInherits(&holdings, TItemClassAr{TPCShares::ClassInfo()}, false);
  M.FindByClassOrInherits(&values, TItemClassAr{TCorpValue::ClassInfo()}, false);
  for (TFinItem* it : holdings) {
    auto* h = ItemAs<TPCShares>(it);
    const auto* terms = h ? dynamic_cast<const TCrpShr*>(h->GetCrpShr()) : nullptr;
    if (!terms || !terms->IsAsCommon()) continue;
    for (TFinItem* v : values) {
      const auto* value = ItemAs<TCorpValue>(v);
      const TParty* corp = value ? value->FindCorp() : nullptr;
      if (!corp || corp->UID != h->CorpUid) continue;
      if (v->Pays())
        for (const TPay* pay : *v->Pays()) h->ValuePerShareMain.PutVal(pay->Year(), pay->NomVal());
      break;
    }
  }
}

// ItemEdits stands above the file-local helper and reaches it through this member.
void TModelData::SynchAssetBuySell(TFinItem* a, TFinItem* b) { zq::SynchAssetBuySell(a, b); }

void TModelData::SynchRetirementPensions(TModelData* S, TModelData* R, TParticipant* K, TParticipant* P) {
  // The public plan's start of K's pensions item in S carried to P's item in R.
  if (!S || !R || !K || !P) return;
  auto* from = ItemAs<TOAS_CPP>(S->FindByClassOwned(TItemClassAr{TOAS_CPP::ClassInfo()}, K->ID));
  auto* to = ItemAs<TOAS_CPP>(R->FindByClassOwned(TItemClassAr{TOAS_CPP::ClassInfo()}, P->ID));
  if (!from || !to || !from->CPP || !to->CPP) return;
  // The age text and the start date describe the same choice, so both are set before the item is
  // recalculated.
  to->CPP->SpecProps().SetValue("AGE", from->CPP->SpecProps().Values("AGE"));
  to->CPPStartDate = from->CPPStartDate;
  to->CalcAll();
  R->CallItemAfterEdit(to);
}

// Returns an empty text on success, and also when this is not a needs model copied from a plan;
// otherwise a message. With TestOnly the whole replay runs and fills the lists, but R is thrown
// away unsaved.
std::string TModelData::SynchWithMain(TStringList* ssWarnings, TStringList* ssDiff, bool TestOnly) {
  if (ssWarnings) ssWarnings->Clear();
  if (ssDiff) ssDiff->Clear();
  TModelInfoRec* rec = FPModelInfo;
  if (!rec || rec->Needs == NEEDS_NONE || rec->CopiedFrom == -1) return {};
  // A needs model whose own file did not load has nothing to replay, and its file is kept.
  if (fLoadFailed) return "The insurance sub-solution could not be read";
  if (!FMainModels) return "Unexpected error";

  TMdLogRecAr sorted = Log;
  // Stable, so records with equal time stamps keep their order in the log.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const TMdLogRec& x, const TMdLogRec& y) { return x.Dts < y.Dts; });

  // The time stamps of the shared record come only from S's own log: loading R from the main
  // file (whose log may be reset as unreadable) must not change them, and a run that does not
  // write S's file leaves them as they were.
  const auto savedData = rec->Data;
  TModelInfoRec* mainRec = FMainModels->Find(rec->CopiedFrom);
  const auto savedMainData = mainRec->Data;
  const std::string mainFile = FMainModels->Path(rec->CopiedFrom) + "FinItems.dat";

  // R has S's record and file name but is filled from the main file, so its Save replaces S's file
  // and leaves the main plan's alone.
  auto R = std::make_unique<TModelData>(FProduct, rec, FModels, FMainModels, FNeedsModels, FFileName,
                                        FEntries);
  auto M = std::make_unique<TModelData>(FProduct, mainRec, FMainModels, FMainModels, FNeedsModels,
                                        mainFile, FEntries);
  {
    // Puts the time stamps of both records back when the block ends, even if a read throws.
    struct TRestore {
      TModelInfoRec* r;
      std::array<std::uint8_t, MODEL_DATA_SIZE> d;
      TModelInfoRec* mr;
      std::array<std::uint8_t, MODEL_DATA_SIZE> md;
      ~TRestore() {
        r->Data = d;
        mr->Data = md;
      }
    } restore{rec, savedData, mainRec, savedMainData};
    R->ReadModelFile(mainFile, false);
    M->ReadModelFile(mainFile, false);
  }

  std::string result;
  bool saved = false;
  try {
    TSynchRun run(*this, *R, *M, ssWarnings, ssDiff, TestOnly);
    // 3. The need applied again.
    TParticipant* J = GetParticipantByID(rec->Party);
    TInsNeedHdr* hdr = J ? FindInsNeedHdr(rec->Needs, J->UID) : nullptr;
    if (rec->Needs == NEEDS_KX_L) {
      if (TParticipant* RJ = J ? R->GetParticipantByID(J->ID) : nullptr) {
        // The old life expectancy is kept before the header's value replaces it; this has to
        // happen before the need is applied, which works on R.
        RJ->LifeExpOld = RJ->LifeExp;
        if (hdr) RJ->LifeExp = hdr->Date;
      }
    }
    SynchApplyNeed(*R, *M, rec->Needs, hdr);
    // 4. S's log replayed into the shared record.
    R->Log = Log;
    for (const TMdLogRec& r : R->Log) R->LogUpdateHeader(r);
    run.Parties();
    run.PartyEdits();
    run.ItemsCreatedAndDeleted();
    run.ItemEdits(sorted);
    run.DisabilityInsurance();
    if (FProduct == PROD_RJ || FProduct == PROD_GQ) SynchCopyCorpValues(*R, *M);
    run.Tactics();
    R->SpecProps.SetValue("FROMNEEDSRJ", SpecProps.Values("FROMNEEDSRJ"));
    if (!TestOnly) {
      // Logged just before the save, so the written file records this synchronisation.
      R->AddLog(MDL_MSYN, rec->Uid, true);
      const TSaveResult saveResult = R->Save();
      if (saveResult == TSaveResult::Saved)
        saved = true;
      else
        result = "The insurance sub-solution could not be saved";
    }
  } catch (const ESynchStop& e) {
    result = e.what();
  } catch (...) {
    result = "Unexpected error";
  }
  // Only a written file counts: otherwise the record's time stamps are put back.
  if (!saved) rec->Data = savedData;
  try {
    M.reset();
  } catch (...) {
  }
  try {
    R.reset();
  } catch (...) {
  }
  // S is read again even when the save failed, in which case its file is still the earlier one.
  if (!TestOnly) Load();
  return result;
}

TModelData::TSaveResult TModelData::SetMainNames() {
  TModelInfoRec* rec = FPModelInfo;
  if (!rec || rec->Needs == NEEDS_NONE || rec->CopiedFrom == -1 || !FMainModels) return TSaveResult::Skipped;
  TModelInfoRec* mainRec = FMainModels->Find(rec->CopiedFrom);
  const std::string mainFile = FMainModels->Path(rec->CopiedFrom) + "FinItems.dat";
  TModelData M(FProduct, mainRec, FMainModels, FMainModels, FNeedsModels, mainFile, FEntries);
  {
    const auto savedMainData = mainRec->Data;
    struct TRestore {
      TModelInfoRec* r;
      std::array<std::uint8_t, MODEL_DATA_SIZE> d;
      ~TRestore() { r->Data = d; }
    } restore{mainRec, savedMainData};
    M.ReadModelFile(mainFile, false);
  }
  // Walks down S's tree, matching by item ID. The entry must agree too, because an item added in S
  // may have an ID that the main plan uses for something else. A mismatch ends that branch,
  // children included.
  std::function<void(TFinItem*)> rename = [&](TFinItem* item) {
    TFinItem* m = M.FindByID(item->ItemID(), false);
    if (!m || !m->Entry() || !item->Entry() || m->Entry()->EntryID != item->Entry()->EntryID) return;
    item->SetName(m->FName);
    for (TFinItem* child : item->Children) rename(child);
  };
  for (int i = 0; i < Count(); ++i) rename(Get(i));
  return Save();
}

}  // namespace zq
