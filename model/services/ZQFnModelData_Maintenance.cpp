// Keeping a plan in step with its chart of entries and the calendar: default children, the
// chart's spec-property defaults, the refresh of a plan opened in a later month, the last output
// year, and the sale of the principals' homes in the year they move to a retirement home.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnFIUtils.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnRecalcItems.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"
#include "platform/ZQStrings.h"

namespace zq {

namespace {

// An asset's conversion between residence and rental; 0 for none and for other items.
TDateTime HomeConversionDate(const TFinItem* Item) {
  const TAsset* a = ItemAs<TAsset>(Item);
  return a ? a->ConversionDate() : TDateTime(0);
}

// False for a null item, a class id that resolves to no class and an item without a class, so
// callers may pass a parent that does not exist.
bool InheritsFrom(const TFinItem* Item, icl::TItemClassId Id) {
  const TItemClass c = ItemClassOf(Id);
  return Item && c && Item->ItemClass() && Item->ItemClass()->InheritsFrom(c);
}

// Looks at direct children only, not grandchildren, and returns the first match or null.
TFinItem* ChildOfEntry(const TFinItem* Item, std::int32_t EntryID) {
  for (TFinItem* c : Item->Children)
    if (c->Entry() && c->Entry()->EntryID == EntryID) return c;
  return nullptr;
}

// The decimal sign must be a point: the numbers go into comma-separated text that
// KXT_DecodeDspProps splits and reads back.
std::string Num(double v) { return FloatToStrDot(v); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Default children and spec-property defaults

void TModelData::CreateDefChildren(TFinItem* FinItem, bool CheckExceptions, TItemStatusSet StatusInc,
                                   bool fClearPays) {
  if (!FinItem) return;
  // The recursion walks a copy of the list and runs before new children are made here, so it
  // reaches only children that existed beforehand. CheckExceptions is passed down, but the
  // caller's StatusInc and fClearPays apply to this item's new children alone; lower levels get
  // isChanged and keep their pays.
  const std::vector<TFinItem*> children(FinItem->Children.begin(), FinItem->Children.end());
  for (TFinItem* c : children) CreateDefChildren(c, CheckExceptions, TItemStatusSet{isChanged}, false);
  if (TEntry* entry = FinItem->Entry()) {
    for (int i = 0; i < entry->Children.Count(); ++i) {
      TEntry* ce = entry->Children.Get(i);
      if (!ce->IsDefault() || !ce->EntryType || ce->EntryType->StoreType == 0) continue;
      // An entry that already has a child here is skipped, so a second call adds no duplicates.
      if (ChildOfEntry(FinItem, ce->EntryID)) continue;
      // With CheckExceptions set, the four contribution hints under a TRetPlan item and entries
      // whose class is a TAnnuity are not created by default.
      if (CheckExceptions) {
        const std::string& hint = ce->fHint;
        if (InheritsFrom(FinItem, icl::TRetPlan) &&
            (hint == "ConEmpPcnt" || hint == "ConOwnPcnt" || hint == "ConEmp" || hint == "ConOwn"))
          continue;
        const TItemClass ec = ItemClassForEntry(ce);
        if (ec && ec->InheritsFrom(ItemClassOf(icl::TAnnuity))) continue;
      }
      // The new child is given a copy of this item's owner list, or null when it has none. The
      // copy lives only until the end of this pass of the loop.
      std::unique_ptr<TSharesList> owners;
      if (FinItem->ItemOwners) {
        owners = std::make_unique<TSharesList>();
        owners->Assign(FinItem->ItemOwners.get());
      }
      TFinItem* child = CreateFinItem(ce, ce->Hint(), FinItem, owners.get());
      if (!child) continue;
      if (fClearPays) child->ZeroPays(0, false);
      // Flags are only added: the child keeps the status it was created with and gains those in
      // StatusInc. The loop bound relies on isBeingDeleted being the last flag to consider.
      TItemStatusSet st = child->Status();
      for (int b = 0; b <= int(isBeingDeleted); ++b)
        if (StatusInc.Contains(TItemStatus(b))) st.Include(TItemStatus(b));
      child->SetStatus(st);
    }
  }
  // Runs after the children's own calls and after the new children exist, and also for an item
  // without an entry.
  FinItem->AfterLoaded();
}

// The chart wins: for the listed keys a differing value on the item is overwritten with its
// entry's value. Keys outside the list are left alone.
void TModelData::Update_SetDefSpecProps(const TStringList& slSpecProps) {
  ForEachItem([&](TFinItem* fi) {
    if (!fi->Entry()) return;
    bool changed = false;
    for (int i = 0; i < slSpecProps.Count(); ++i) {
      const std::string& key = slSpecProps[i];
      const std::string def = fi->Entry()->SpecProps.Values(key);
      if (fi->SpecProps().Values(key) != def) {
        fi->SpecProps().SetValue(key, def);
        changed = true;
      }
    }
    // Decoded once, after all keys are set, and only for items whose text changed.
    if (changed) fi->DecodeSpecProps();
  });
}

// ---------------------------------------------------------------------------------------------
// The current-year switch

void TModelData::SwitchCurrentYear() {
  // Only year and month count: reopening on another day of the same month does nothing and leaves
  // LastOpenDate as it was.
  int ly = 0, lm = 0, ld = 0;
  DecodeDate(LastOpenDate, ly, lm, ld);
  if (ly == CurYear && lm == CurMonth) return;
  {
    DoingSwitchCurrentYear.Act = true;
    // Lowers the flag when the block is left, also by an exception. In that case LastOpenDate is
    // not moved on, so the next call runs the refresh again.
    struct TLower {
      TDoingRec& r;
      ~TLower() { r.Act = false; }
    } lower{DoingSwitchCurrentYear};
    // The matches are collected before the first step runs, so a step does not disturb the search.
    // An item whose class falls under several of the ids below is handled in each of those passes.
    auto each = [&](icl::TItemClassId Id, auto step) {
      TFinItemList list;
      FindByClassInherits(&list, ItemClassOf(Id), false);
      for (TFinItem* fi : list) step(fi);
    };
    auto notify = [](TFinItem* fi) {
      if (fi) fi->NotifyEdit();
    };
    each(icl::TRentProp, [&](TFinItem* fi) { notify(recalc::BuySell(fi)); });
    each(icl::TPortfolio, [&](TFinItem* fi) { FamilyRun(fi, TFamilyOp::ApplyRate, nullptr); });
    each(icl::TEPSP, [&](TFinItem* fi) { fi->NotifyEdit(); });
    each(icl::TAsset, [&](TFinItem* fi) {
      // An asset held inside another asset is passed over; only the outer one is refreshed in this
      // pass.
      if (InheritsFrom(fi->Parent(), icl::TAsset)) return;
      notify(recalc::BuySell(fi));
      FamilyRun(fi, TFamilyOp::ApplyRate, nullptr);
    });
    each(icl::TBusiness, [&](TFinItem* fi) {
      notify(FamilyChild(fi, TFamilyChild::GrossIncome));
      FamilyRun(fi, TFamilyOp::CalcIncome, nullptr);
    });
    each(icl::TResidence, [&](TFinItem* fi) { fi->NotifyEdit(); });
    each(icl::TDBP, [&](TFinItem* fi) { FamilyRun(fi, TFamilyOp::ApplyRate, nullptr); });
    each(icl::TEducation, [&](TFinItem* fi) { fi->FinishEdit(); });

    // Last year's pay is carried over only when the year has moved forward, not for a new month or
    // an earlier date. A plan last opened in 2023 and now in 2025 takes the pays of 2024.
    if (CurYear > ly) {
      for (int i = 0; i < Participants.Count(); ++i) {
        TParticipant* p = Participants.Get(i);
        if (p->ID < 2) continue;
        TFinItemList salaries;
        FindByEntryIDOwned(&salaries, {601, 608}, p->ID, true);
        // Without salary or bonus items the stored figures stay as they are; otherwise both are
        // reset and summed afresh, 601 into salary and 608 into bonus.
        if (salaries.Count() == 0) continue;
        p->LastYearSalaryVal = 0;
        p->LastYearBonusVal = 0;
        for (TFinItem* fi : salaries) {
          double v = 0;
          if (TPay* pay = fi->PayByYear(CurYear - 1)) {
            // Share is a percentage: a full value of 80000 with a share of 50 adds 40000. A
            // missing pay or share adds 0.
            const double share = pay->Find(p) ? pay->Find(p)->Share : 0;
            v = pay->FullVal() * share / 100;
          }
          if (fi->Entry()->EntryID == 601) p->LastYearSalaryVal += v;
          else p->LastYearBonusVal += v;
        }
      }
    }
  }
  LastOpenDate = CurDate;
}

// ---------------------------------------------------------------------------------------------
// The last output year

std::int32_t TModelData::MaxOutputYear() const {
  // The latest year over the participants: PEOPLE_PRT counts by life expectancy, PEOPLE_JNT and
  // PEOPLE_JP by OutputUntil and only with an ID above 1. The result is 0 when nobody qualifies.
  std::int32_t r = 0;
  for (int i = 0; i < Participants.Count(); ++i) {
    const TParticipant* p = Participants.Get(i);
    if (p->fStatus == PEOPLE_PRT) r = std::max(r, YearOf(p->LifeExp));
    else if ((p->fStatus == PEOPLE_JNT || p->fStatus == PEOPLE_JP) && p->ID > 1)
      r = std::max(r, p->OutputUntil);
  }
  return r;
}

// ---------------------------------------------------------------------------------------------
// Dispositions of the seniors' home sale

std::string TModelData::KXT_EncodeDspProps(const TBenef* Benef, TDateTime) const {
  // Seven comma-separated fields whose order must match KXT_DecodeDspProps; -1 stands for no
  // participant or no party.
  return std::to_string(Benef->Participant ? Benef->Participant->ID : -1) + "," +
         std::to_string(int(Benef->DspType)) + "," + Num(Benef->DspDate()) + "," +
         std::to_string(Benef->DspParty ? Benef->DspParty->ID : -1) + "," + Num(Benef->DspComm) + "," +
         Num(Benef->DspVal) + "," + std::to_string(int(Benef->DspCG));
}

// Fields are counted from 1. "3,1,45000,-1,5,0,1" gives participant 3, disposition type 1, date
// 45000, no party, DspComm 5, DspVal 0 and DspCG true. A field that is not a number reads as 0,
// which differs from the -1 for nobody.
void TModelData::KXT_DecodeDspProps(const std::string& Text, TBenef& Benef) const {
  auto field = [&](int n) { return GetNthToken(Text, ",", n); };
  auto num = [&](int n) { return StrToFloatDefDot(field(n), 0); };
  const std::int32_t pid = std::int32_t(num(1));
  Benef.Participant = pid == -1 ? nullptr : GetParticipantByID(pid);
  Benef.DspType = TDspType(std::int32_t(num(2)));
  Benef.SetDspDate(num(3));
  const std::int32_t dp = std::int32_t(num(4));
  Benef.DspParty = dp == -1 ? nullptr : GetParticipantByID(dp);
  Benef.DspComm = num(5);
  Benef.DspVal = num(6);
  Benef.DspCG = std::int32_t(num(7)) != 0;
}

// Returns the dispositions as they stood before the change, so that KXT_RestoreDspProps can put
// them back. The text is one record when the asset has its own DSP value, else one record per
// ownership beneficiary joined by "~".
std::string TModelData::KXT_EncodeAndApplyDspProps(TFinItem* Asset, TDateTime dt) {
  TBenef rec;
  std::string text;
  if (!Asset->SpecProps().Values("DSP").empty()) {
    recalc::DecodeDisp(Asset, rec);
    text = KXT_EncodeDspProps(&rec, dt);
  } else if (Asset->Ownership) {
    bool first = true;
    for (TBenef* b : *Asset->Ownership->Benefs()) {
      if (!first) text += "~";
      text += KXT_EncodeDspProps(b, dt);
      first = false;
    }
  }
  // An existing sale on or before dt stays. With dt at the end of 2040, a sale in 2045 is brought
  // forward to 2040 and one in 2035 is kept.
  if (rec.DspType == DSPNONE || dt < rec.DspDate()) {
    rec.DspType = DSPSELL;
    rec.SetDspDate(dt);
    recalc::EncodeDisp(Asset, rec);
  }
  return text;
}

void TModelData::KXT_RestoreDspProps(TFinItem* Asset, const std::string& Text) {
  TFinItem* own = Asset->Ownership;
  // Read on entry, because clearAll empties DSP and the loop still needs to know whether it was
  // set.
  const bool hadOwn = !Asset->SpecProps().Values("DSP").empty();
  bool cleared = false;
  // Runs at most once, just before the first record that can be applied. Later records therefore
  // do not wipe earlier ones, and when no record fits, the current dispositions are not cleared.
  auto clearAll = [&] {
    if (cleared) return;
    cleared = true;
    Asset->SpecProps().SetValue("DSP", "");
    if (own) {
      for (TBenef* b : *own->Benefs()) {
        b->DspType = DSPNONE;
        b->SetDspDate(0);
        b->DspParty = nullptr;
      }
      // Writes the records to their text and reads them back, which replaces the record objects;
      // pointers taken earlier must not be used afterwards.
      own->BenefsToStr();
      own->StrToBenefs(false, false);
    }
  };
  std::string rest = Text;
  while (!rest.empty()) {
    const std::string part = ExtractToken(rest, "~");
    TBenef tmp;
    KXT_DecodeDspProps(part, tmp);
    auto apply = [&](TBenef& to) {
      to.DspType = tmp.DspType;
      to.SetDspDate(tmp.DspDate());
      to.DspParty = tmp.DspParty;
      to.DspComm = tmp.DspComm;
      to.DspVal = tmp.DspVal;
      to.DspCG = tmp.DspCG;
    };
    if (tmp.Participant) {
      if (!own) continue;
      // Looked up before clearing, so a record for someone who no longer shares the ownership is
      // skipped without erasing anything.
      TBenef* match = own->Benefs()->FindByParticipant(tmp.Participant);
      if (!match) continue;
      const std::int32_t pid = tmp.Participant->ID;
      clearAll();
      // Reading the list back gives new records: the match is found again by its participant.
      match = own->Benefs()->FindByParticipant(GetParticipantByID(pid));
      if (match) apply(*match);
    } else {
      // A record without a participant belongs to the asset's own DSP value and is applied only if
      // the asset had one on entry.
      if (!hadOwn) continue;
      TBenef disp;
      clearAll();
      apply(disp);
      recalc::EncodeDisp(Asset, disp);
    }
  }
  if (own) {
    own->BenefsToStr();
    own->StrToBenefs(false, false);
  }
}

// Works in two stages: first the sales set by an earlier run are undone from the saved text, then
// the move year is worked out anew and the homes still held then are sold. Undoing first keeps an
// earlier run's sale date from being taken for the user's own.
void TModelData::KXT_SetDspProps() {
  TFinItemList found;
  FindByEntryID(&found, {1, 95, 57, 184, 242, 298}, false);
  std::vector<TFinItem*> homes;
  for (TFinItem* fi : found) {
    TFinItem* bs = recalc::BuySell(fi);
    if ((bs && bs->SpecProps().Values("CG") == "NO") || HomeConversionDate(fi) > 0) homes.push_back(fi);
  }
  for (auto it = homes.rbegin(); it != homes.rend(); ++it) {
    // The saved text is a list of "key:records" parts separated by ";". Only the RETHOME part is
    // replayed; after the key is cut off, item holds just the records.
    std::string saved = (*it)->SpecProps().Values("UNTILLCHANGED_BUYSELLOWN");
    while (!saved.empty()) {
      std::string item = ExtractToken(saved, ";");
      const std::string key = ExtractToken(item, ":");
      if (key != "RETHOME") continue;
      KXT_RestoreDspProps(*it, item);
      if (TFinItem* bs = recalc::BuySell(*it)) bs->NotifyEdit();
      break;
    }
  }
  TParticipant* P1 = PrincipalParty1();
  TParticipant* P2 = PrincipalParty2();
  auto sells = [](const TParticipant* p) {
    // Only the low byte of the rounded value decides: 1 or 257 means yes, 0 or 256 means no.
    return p && (std::lround(p->GetTaxVal(TAX_RETHOMESELL)) & 0xFF) != 0;
  };
  // Leaves after the undo stage, so switching the option off still brings the earlier dispositions
  // back.
  if (!sells(P1) && !sells(P2)) return;
  // The first year in which an item of entry -4822 or -4823 with pays starts for this person; 0
  // when there is no person or no such item.
  auto moveYear = [&](const TParticipant* p) {
    if (!p) return 0;
    TFinItemList rh;
    FindByEntryIDOwned(&rh, {-4822, -4823}, p->ID, false);
    std::int32_t y = 0;
    for (TFinItem* fi : rh)
      if (fi->Pays() && fi->Pays()->Count() > 0) {
        const std::int32_t s = YearOf(fi->dtStart());
        if (y == 0 || s < y) y = s;
      }
    return y;
  };
  const std::int32_t b = moveYear(P1), c = moveYear(P2);
  // The later of the two years, or the only one set: 2040 and 2043 give 2043, 2040 and 0 give
  // 2040. A couple's home is thus kept until the second one moves.
  const std::int32_t Y = (b == 0 || (c != 0 && c >= b)) ? c : b;
  if (Y == 0) return;
  for (auto it = homes.rbegin(); it != homes.rend(); ++it) {
    TFinItem* home = *it;
    TFinItem* bs = recalc::BuySell(home);
    if (!bs) continue;
    // Residence use counts from the start of the buy-sell item when it is marked CG=NO, otherwise
    // from the conversion date. The home must be held in year Y to be sold.
    const TDateTime start = bs->SpecProps().Values("CG") == "NO" ? bs->dtStart() : HomeConversionDate(home);
    if (YearOf(start) > Y || YearOf(bs->dtEnd()) < Y) continue;
    const TPay* own = home->Ownership ? home->Ownership->PayByYear(Y) : nullptr;
    // A home is not sold while a principal with no move year has a share in it in year Y. If the
    // ownership has no pay for Y, neither test holds it back.
    if (P2 && c == 0 && own && own->Find(P2)) continue;
    if (P1 && b == 0 && own && own->Find(P1)) continue;
    const std::string s = KXT_EncodeAndApplyDspProps(home, EncodeDate(Y, 12, 31));
    bs->NotifyEdit();
    // Stores the state from before the sale, which the first stage reads on the next run.
    home->SpecProps().SetValue("UNTILLCHANGED_BUYSELLOWN", "RETHOME:" + s);
  }
}

}  // namespace zq
