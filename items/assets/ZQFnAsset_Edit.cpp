// How an asset reacts to edits: of its children, its dates and its owners, a corporation's
// wind-up, and the forced sale the strategies use. Each reaction brings the dates, the owners'
// shares of dependent items, the dispositions and the linked loans back in line and projects the
// asset again.
#include <algorithm>
#include <cmath>
#include <functional>

#include "foundation/QvUtils.h"
#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/loans/ZQFnLineOfCredit.h"
#include "items/loans/ZQFnLoans.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "platform/ZQFormat.h"
#include "items/loans/ZQFnBusiness.h"

namespace zq {

namespace {

bool EdIs(const TFinItem* Item, icl::TItemClassId No) {
  return Item && Item->ItemClass() && Item->ItemClass()->InheritsFrom(ItemClassOf(No));
}

bool EdType(const TFinItem* Item, int Type) {
  return Item && Item->oEntry && Item->oEntry->EntryType && Item->oEntry->EntryType->ID == Type;
}

// A group (entry type 0) holding an addition, or an addition itself.
bool HoldsAddition(const TFinItem* Item) {
  if (EdIs(Item, icl::TAddition)) return true;
  if (!EdType(Item, 0)) return false;
  for (const TFinItem* c : Item->Children)
    if (EdIs(c, icl::TAddition)) return true;
  return false;
}

// The payer changes of an item's pays by year: each year whose payers differ from the year
// before, as year "=" the payers' text, joined by ";".
std::string OwnersChangeText(const TFinItem* Item) {
  std::string r, last;
  bool any = false;
  if (Item && Item->Pays())
    for (const TPay* p : *Item->Pays()) {
      const std::string t = p->AsString();
      if (any && t == last) continue;
      r += std::to_string(p->Year()) + "=" + t + ";";
      last = t;
      any = true;
    }
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The end date

TDateTime TAsset::MaxDtEnd() {
  TFinItem* parent = Parent();
  const bool insIndependent = Ins_IndependentEndDate() && Ins_IsInsMode();
  if (parent && !insIndependent) {
    if (auto* b = ItemAs<TBusiness>(parent); b && EdIs(parent, icl::TBusiness))
      return b->GetIncomeEndDate();
    if (EdIs(parent, icl::TAsset)) return parent->dtEnd();
  }
  return TFinanced::MaxDtEnd();
}

TDateTime TAsset::NewEndDateAfterEdit() {
  TDateTime r = MaxDtEnd();
  const TProduct prod = md ? md->Product() : PROD_KX;
  if (!lSpecProps->Values("DSP").empty()) {
    TBenef b;
    DecodeDisp(&b, -1);
    if (prod == PROD_GQ && b.DspType == DSPNONE && !lSpecProps->Values("GQDISTR").empty()) DecodeDistr(&b);
    switch (b.DspType) {
      case DSPSELL: case DSPDONATE: case DSPTRANSCORP: case DSPGIVEBUSBUILD:
        if (b.DspDate() != 0) r = b.DspDate();
        break;
      case DSPNONE: case DSPGIVE: break;
      default:
        if (b.DspDate() != 0 && !(b.DspParty && b.DspParty->Status() == 1)) r = b.DspDate();
        break;
    }
  } else {
    const bool vehicle = oEntry && oEntry->Groups.Contains(EGRP_VEHICLE);
    const std::string sellYear = lSpecProps->Values("VHSELLYEAR");
    if (vehicle && !sellYear.empty() && YearOf(r) >= StrToIntDef(sellYear, 0)) {
      r = fdtEnd;
    } else if (Ownership) {
      TBenefList* benefs = Ownership->BenefsAct();
      bool all = benefs && benefs->Count() > 0;
      TDateTime latest = 0;
      if (benefs)
        for (TBenef* b : *benefs) {
          if (b->DspType != DSPSELL && b->DspType != DSPDONATE) {
            all = false;
            break;
          }
          const TParticipant* p = b->Participant;
          if (b->DspDate() != 0 && p && b->DspDate() < p->LifeExp && YearOf(b->DspDate()) < p->LifeExpYear())
            latest = std::max(latest, b->DspDate());
        }
      if (all && latest != 0) r = latest;
    }
  }
  if (prod == PROD_GQ && !lSpecProps->Values("GQDISTR").empty()) {
    TBenef d;
    DecodeDistr(&d);
    if (d.DspType != DSPNONE && d.DspDate() != 0 && d.DspDate() < r) r = d.DspDate();
  }
  if (ConversionToRentPercent() == 100 && ConversionToRentDate() != 0 && ConversionToRentDate() < r)
    r = ConversionToRentDate();
  return r;
}

// ---------------------------------------------------------------------------------------------
// Children edited, deleted, included or excluded

void TAsset::AfterChildEdit(TFinItem* FinItem) {
  bool notified = false;
  if (FinItem && FinItem == Ownership) {
    Ownership->SpecProps().SetValue("UNTILLCHANGED_OWN", "");
    Ownership->SpecProps().SetValue("UNTILLCHANGED_BUYSELLOWN", "");
    const TDateTime end = NewEndDateAfterEdit();
    ShiftDate(fdtStart, end != 0 ? end : fdtEnd, nullptr, false);  // no owner with a date: the end stays
    if (HasPays(Ownership) && ItemOwners && ItemOwners->Count() > 0) {
      // A joint-tenancy year left with one payer while every owner lives is no longer joint.
      for (TPay* p : *Ownership->Pays()) {
        const std::int32_t y = p->Year();
        if (!GetIsJTWROS(y) || p->Count() >= 2) continue;
        bool alive = true;
        for (int i = 0; i < ItemOwners->Count(); ++i) {
          const auto* o = dynamic_cast<const TParticipant*>(ItemOwners->Get(i)->Party);
          if (o && y >= o->LifeExpYear()) alive = false;
        }
        if (alive) SetIsJTWROS(y, false);
      }
    }
    if (OwnersToChildren(nullptr)) ApplyRate();
  } else if (FinItem && FinItem == BuySell && BuySell != this) {
    BuySell->SpecProps().SetValue("UNTILLCHANGED_BUYSELL", "");
    BuySell->SpecProps().SetValue("UNTILLCHANGED_BUYSELLOWN", "");
    TDateTime end = NewEndDateAfterEdit();
    if (md && md->DoingSwitchCurrentYear.Act) end = BuySell->dtEnd();
    if (end == 0) end = fdtEnd;
    // A buy-sell child without a start of its own takes the asset's.
    BuySell->ShiftDate(BuySell->dtStart() != 0 ? BuySell->dtStart() : fdtStart, end, nullptr, false);
    fValue = StrToFloatDefDot(BuySell->SpecProps().Values("BUY"), fValue);
    if (BuySell->dtStart() != fdtStart || BuySell->dtEnd() != fdtEnd)
      ShiftDate(BuySell->dtStart(), BuySell->dtEnd(), BuySell, false);
    else
      ApplyRate();
    if (OwnersToChildren(BuySell)) ApplyRate();
    if (TFinItem* loc = GetLinkedLineOfCreadit())
      if (auto* l = ItemAs<TLineOfCredit>(loc)) l->CalcAll(false);
  } else if (FinItem && (FinItem == Rate || FinItem == BRate || EdIs(FinItem, icl::TAddition))) {
    ApplyRate();
  } else if (FinItem && !EdIs(FinItem, icl::TRevMortgage) && !EdIs(FinItem, icl::TMortgage)) {
    TFinanced::AfterChildEdit(FinItem);
    notified = true;
  }
  if (!FinItem || EdIs(FinItem, icl::TRevMortgage) || EdIs(FinItem, icl::TMortgage)) ReactToRevMortgage();
  if (!notified) NotifyEdit();
}

void TAsset::AfterChildDelete(TFinItem* FinItem) {
  TFinanced::AfterChildDelete(FinItem);
  if (HoldsAddition(FinItem)) {
    ApplyRate();
    NotifyEdit();
  } else if (EdIs(FinItem, icl::TRevMortgage)) {
    ReactToRevMortgage();
    NotifyEdit();
  }
}

void TAsset::ReactToRevMortgage() {
  for (TFinItem* c : Children) {
    if (!EdIs(c, icl::TMortgage)) continue;
    auto* m = dynamic_cast<TMortgage*>(c);
    if (!m || m->Loans.Count() == 0) continue;
    const TDateTime termEnd =
        IncMonth(m->dtStart(), static_cast<int>(std::lround(m->Loans.Get(0)->Amort * 12)));
    TDateTime payOff = 0;
    for (TFinItem* r : Children)
      if (EdIs(r, icl::TRevMortgage) && !r->isExclude() && r->dtStart() > m->dtStart() &&
          r->dtStart() < termEnd && (payOff == 0 || r->dtStart() < payOff))
        payOff = r->dtStart();
    const std::string text = payOff == 0 ? std::string() : FloatToStrDot(payOff);
    if (m->SpecProps().Values("PAYOFF_RM") == text) continue;
    m->SpecProps().SetValue("PAYOFF_RM", text);
    if (auto* loan = ItemAs<TMortgage>(m)) loan->CalcAll();
    m->FinishEdit();
  }
}

// The transfer items of the dispositions go with the asset or its exclusion.
namespace {
void DropTransItems(TAsset& A) {
  if (!A.SpecProps().Values("DSP").empty()) {
    TBenef b;
    A.DecodeDisp(&b, -1);
    A.AddDelTransItem(nullptr, &b);
  } else if (A.Ownership) {
    if (TBenefList* l = A.Ownership->Benefs())
      for (TBenef* b : *l) A.AddDelTransItem(nullptr, b);
  }
}
}  // namespace

void TAsset::BeforeDelete() {
  DropTransItems(*this);
  if (TFinItem* rental = GetConvertedRental(); rental && md) md->DeleteFinItemX(rental, true, true);
  TFinanced::BeforeDelete();
}

void TAsset::AfterIncludeExclude() {
  DropTransItems(*this);
  TFinanced::AfterIncludeExclude();
  ApplyRate();
}

void TAsset::ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) {
  if (Ownership) {
    const std::string benef = BenefsToStrX(Ownership->BenefsAct());
    for (TFinItem* c : Children) {
      if (c == Ownership || !c->oEntry || !c->oEntry->EntryType || c->oEntry->EntryType->StoreType != 2)
        continue;
      c->SpecProps().SetValue("Benef", benef);
      c->StrToBenefs(false, false);
    }
  }
  TFinanced::ShiftDate(AStart, AEnd, CausedBy, SoftMode);
}

bool TAsset::FinishEdit() {
  const bool r = TOwned::FinishEdit();
  if (DeductExpenses && BuySell && BuySell != this) {
    DeductExpenses->ClearPays();
    std::int32_t first = 0;
    if (BuySell->SpecProps().Values("CG") == "NO")
      first = YearOf(fdtStart);
    else if (ConversionDate() != 0)
      first = YearOf(ConversionDate());
    if (first != 0)
      for (TFinItem* c : Children) {
        if (!EdType(c, 14) || !c->oEntry) continue;
        // The pay mode of the entry reads the end of each year for the run; put back on every path.
        struct Restore {
          TEntry* e;
          TFPay old;
          ~Restore() { e->FPay = old; }
        } restore{c->oEntry, c->oEntry->FPay};
        c->oEntry->FPay = FP_END;
        for (std::int32_t y = first; y <= YearOf(fdtEnd); ++y) {
          const TPay* src = c->PayByYear(y);
          if (!src) continue;
          TPay* dst = DeductExpenses->PayByYear(y);
          if (!dst) {
            auto np = std::make_unique<TPay>(y);
            dst = np.get();
            DeductExpenses->AddPay(std::move(np));
          }
          dst->AddPay(src);
          dst->Validate(-1, 2);
        }
      }
  }
  // The owners are saved from the ownership child; the owners held so far stand in for an asset
  // without pays to take them from.
  TSharesList held;
  if (ItemOwners) held.CopySharesFrom(ItemOwners.get());
  SaveOwnership(&held);
  return r;
}

bool TAsset::CreateChildDefPays(TFinItem* Child, std::int32_t FirstYear) {
  if (!Child || !Child->Pays() || !Ownership || !(EdType(Child, 14) || EdType(Child, 37))) return false;
  Child->SpecProps().SetValue("Benef", Ownership->SpecProps().Values("Benef"));
  Child->StrToBenefs(false, false);
  {
    // The child makes its default pays on its own, detached from this asset for the duration.
    TFinItem* const parent = Child->FParent;
    struct Reattach {
      TFinItem* c;
      TFinItem* p;
      ~Reattach() { c->FParent = p; }
    } reattach{Child, parent};
    Child->FParent = nullptr;
    Child->CreateDefPays(FirstYear);
  }
  if (TBenefList* act = Child->BenefsAct())
    for (TBenef* b : *act) {
      TParty* one = md ? md->GetParticipantByID(1) : nullptr;
      for (int i = b->Count() - 1; i >= 0; --i) {
        const auto* p = dynamic_cast<const TParticipant*>(b->Get(i)->Party);
        if (p && (p->Status() == 10 || p->Status() == 20) && one) b->Get(i)->Party = one;
      }
      b->DspType = DSPNONE;
    }
  TModelData::ApplyNewOwnersToPays(Child, Ownership, Child->BenefsAct(), Ownership->BenefsAct(), false);
  Child->StrToBenefs(false, false);
  return true;
}

TFinItem* TAsset::FindFinItemToShowPanel(TFinItem* FinItem, const std::string&, TFinItem*& FinItemToShow) {
  FinItemToShow = this;
  TFinItem* r = FinItem;
  if (r && r == PayablePropertyTaxes && PropertyTaxes) r = PropertyTaxes;
  if (r && (r == Ownership || !r->oEntry || r->oEntry->Panel == 0) && BuySell) r = BuySell;
  return r && r->oEntry && r->oEntry->Panel != 0 ? r : this;
}

void TAsset::FindChildrenWithAcc(TFinItemList& lst, const std::vector<std::string>& Acc) {
  lst.Clear();
  std::function<void(TFinItem*)> walk = [&](TFinItem* item) {
    for (TFinItem* c : item->Children) {
      walk(c);
      for (const std::string& a : Acc)
        if (TEntries::AccountIn(a, c->Accounts())) {
          if (lst.IndexOf(c) < 0) lst.Add(c);
          break;
        }
    }
  };
  walk(this);
}

void TAsset::ApplyNewExpensesPayers(TBenefList* lBenefsActOld) {
  if (!md || !Ownership) return;
  TFinItemList l;
  md->ListAssetExpenses(this, l);
  for (TFinItem* e : l) TModelData::ApplyNewOwnersToPays(e, Ownership, lBenefsActOld, Ownership->BenefsAct(), false);
}

// ---------------------------------------------------------------------------------------------
// Owner changes handed down

bool TAsset::OwnersToChildren(TFinItem* ForcedChild) {
  if (!Ownership) return false;
  const std::string text = OwnersChangeText(Ownership);
  const std::string oldText = lSpecProps->Values("OWNERS");
  const std::string buySellText = BuySell && BuySell != this ? OwnersChangeText(BuySell) : std::string();
  bool changed = text != oldText;
  bool giftSeen = false, handOver = false;
  // The last gift handled: its receivers, and the date its year is split at.
  TSharesList receivers;
  std::int32_t giftYear = 0;
  TDateTime giftDate = 0;
  if (ForcedChild && ForcedChild == BuySell) {
    if (TDSPBenefList* dl = lDSPBenefList())
      for (TBenef* b : *dl) {
        if (b->DspType != DSPGIVE) continue;
        if (!changed && FloatToStrDot(b->DspDate()) != lSpecProps->Values("DATEFROMGIVE")) changed = true;
        if (!changed) continue;
        // A gift hands the asset's expenses over to the receivers, unless giver and receiver
        // are spouses of the same tax status in the gift year.
        giftSeen = true;
        handOver = true;
        receivers.Clear();
        if (b->Count() > 0)
          receivers.Assign(b);
        else if (b->DspParty)
          receivers.AddShare(b->DspParty, 100);
        giftDate = b->DspDate();
        const std::int32_t gy = giftYear = YearOf(giftDate);
        const TPay* before = Ownership->PayByYear(gy - 1);
        const TParticipant* to = b->DspParty;
        if (before && to)
          for (int i = 0; i < before->Count(); ++i) {
            const auto* from = dynamic_cast<const TParticipant*>(before->Get(i)->Party);
            if (!from) continue;
            for (std::uint8_t st : {std::uint8_t(1), std::uint8_t(2)})
              if (from->TaxStatus(gy) == st && to->TaxStatus(gy) == st) handOver = false;
          }
        lSpecProps->SetValue("DATEFROMGIVE", FloatToStrDot(b->DspDate()));
      }
    ForcedChild = nullptr;
  }
  // A loan's children that carry the owners' part of its payments.
  auto loanPayChildren = [](TFinItem* c) -> std::vector<TFinItem*> {
    if (auto* line = ItemAs<TLineOfCredit>(c)) return {line->PrincPays, line->Interest};
    if (auto* loan = ItemAs<TMortgage>(c)) return {loan->Expense, loan->Interest};
    return {};
  };
  // The children that follow the asset's owners for a gift's hand-over.
  std::vector<TFinItem*> handed;
  if (handOver) {
    if (BuySell && BuySell != this) handed.push_back(BuySell);
    for (TFinItem* c : Children) {
      if (c->oEntry && (c->oEntry->fHint == "Operating expenses" || c->oEntry->fHint == "Property taxes"))
        handed.push_back(c);
      for (TFinItem* e : loanPayChildren(c))
        if (e && std::find(handed.begin(), handed.end(), e) == handed.end()) handed.push_back(e);
    }
    for (TFinItem* c : handed) c->FUseParentOwners = true;
  }
  // The flags of the hand-over go back to what each child keeps of its own.
  struct Restore {
    std::vector<TFinItem*>& items;
    ~Restore() {
      for (TFinItem* c : items) c->FUseParentOwners = StrToIntDef(c->SpecProps().Values("UPO"), 0) != 0;
    }
  } restore{handed};
  if (ForcedChild && ForcedChild == Ownership) changed = true;
  if (!changed && !ForcedChild) return false;
  lSpecProps->SetValue("OWNERS", text);
  if (!HasPays(Ownership)) return false;

  // The owners year by year: from the first ownership pay, through the owners' deaths, the
  // dispositions (the trust distribution when the asset has none) and the manual changes.
  const TPay* first = Ownership->Pays()->Get(0);
  TBenef lastDisp;
  bool fromDistr = false;
  if (!lSpecProps->Values("DSP").empty()) DecodeDisp(&lastDisp, -1);
  if (md && md->Product() == PROD_GQ && lastDisp.DspType == DSPNONE &&
      !lSpecProps->Values("GQDISTR").empty()) {
    DecodeDistr(&lastDisp);
    fromDistr = lastDisp.DspType != DSPNONE;
  }
  TDSPBenefList events;  // refers to the records only; frees nothing
  if (TDSPBenefList* dl = lDSPBenefList())
    for (TBenef* b : *dl) events.TBenefList::Add(b);
  if (fromDistr || (events.Count() == 0 && lastDisp.DspType != DSPNONE)) events.TBenefList::Add(&lastDisp);
  std::vector<std::unique_ptr<TSharesList>> timeline;
  BuildBenefTimeline(timeline, first, Ownership->BenefsAct(), &events, first->Year(),
                     Ownership->Pays()->Last()->Year() - 1, Ownership->SpecProps().Values("BenefManOwn"));
  std::vector<const TSharesList*> byYear;
  for (const auto& l : timeline) byYear.push_back(l.get());
  TSharesList base;
  base.Assign(first);

  auto takesOwners = [&](TFinItem* c) {
    if (c == Ownership) return false;
    if (c == BuySell && buySellText != oldText && !handOver) return false;
    return changed || c == ForcedChild;
  };
  auto hand = [&](TFinItem* c) {
    if (!c || !c->FUseParentOwners || !takesOwners(c)) return;
    SetPaysPayersByYear(c, byYear, base, giftYear != 0, first->Year(), giftYear, &receivers, giftDate);
  };
  std::function<void(TFinItem*)> walk = [&](TFinItem* item) {
    for (TFinItem* c : item->Children) {
      hand(c);
      hand(c->Ownership);
      // After a gift the owners' part of a loan's payments follows the owners too.
      if (giftSeen)
        for (TFinItem* e : loanPayChildren(c)) hand(e);
      if (EdType(c, 0) || EdIs(c, icl::TAssetHeader)) walk(c);
    }
  };
  walk(this);
  for (TFinItem* c : Children) {
    if (c == Ownership || c == BuySell || !c->Ownership || !c->Ownership->FUseParentOwners) continue;
    if (!changed && c->Ownership != ForcedChild) continue;
    if (auto* a = ItemAs<TAsset>(c)) {
      a->OwnersToChildren(nullptr);
      a->ApplyRate();
    } else if (EdIs(c, icl::TFinanced)) {
      for (TFinItem* m : c->Children)
        if (auto* loan = ItemAs<TMortgage>(m))
          loan->CalcAll();
        else if (auto* line = ItemAs<TLineOfCredit>(m))
          line->CalcAll(false);
    }
  }
  // Whether any child took owners is not reported: the children project themselves.
  return false;
}

// ---------------------------------------------------------------------------------------------
// The forced sale and the wind-up disposition

void TAsset::BeforeSellAsset() { lSpecProps->SetValue("OrigDSP", lSpecProps->Values("DSP")); }

void TAsset::SellAsset(std::int32_t SellYear) {
  if (const TDateTime e = MaxDtEnd(); e != 0) SetdtEnd(e);  // no end of 0 where no owner has a date
  lSpecProps->SetValue("DSP", lSpecProps->Values("OrigDSP"));
  ClearDSPBenefList();  // read again from the settings on next use
  fDSPBenefList.reset();
  TBenef b;
  DecodeDisp(&b, -1);
  const TDateTime dec31 = EncodeDate(SellYear, 12, 31);
  if (b.DspType == DSPNONE || b.DspDate() > dec31) {
    TBenef sale;
    sale.DspType = DSPSELL;
    sale.SetDspDate(dec31);
    sale.DspVal = -1;
    sale.DspComm = 0;
    sale.DspCG = false;
    EncodeDisp(&sale, 0, SellYear + 1);
  }
  if (Ownership) {
    Ownership->BenefsToStr();
    Ownership->StrToBenefs(true, false);
  }
  if (BuySell && BuySell != this) BuySell->NotifyEdit();
}

void TAsset::SetWindUpActionBenef(std::int32_t OldWindUpYear, std::int32_t NewWindUpYear,
                                  TWindUpMethod WindUpMethod, bool ReCalc) {
  TBenef cur;
  DecodeDisp(&cur, YearOf(fdtStart));
  if (cur.DspType != DSPNONE && YearOf(cur.DspDate()) < NewWindUpYear && YearOf(cur.DspDate()) != OldWindUpYear)
    return;
  if (const TDateTime e = MaxDtEnd(); e != 0) SetdtEnd(e);  // no end of 0 where no owner has a date
  ClearDSPBenefList();  // read again from the settings on next use
  fDSPBenefList.reset();
  TBenef old;
  DecodeDisp(&old, -1);
  TBenef b;
  b.Assign(&old);
  b.TSharesList::Clear();
  b.DspType = WindUpAction;
  b.SetDspDate(WindUpActionDate);
  b.DspComm = 0;
  b.DspVal = -1;
  b.DspCG = true;
  if (WindUpAction == DSPTRANSCORP && WindUpMethod != WD_Sec88_2) {
    b.DspCG = false;
    b.DspVal = -2;
  }
  if (b.DspType == DSPTRANSTRUST || b.DspType == DSPTRANSCORP || b.DspType == DSPTRANSIND)
    if (md)
      if (auto* to = md->GetParticipantByID(WindUpActionTo)) {
        b.DspParty = to;
        b.AddShare(to, 100);
      }
  AddDelTransItem(&b, &old);
  EncodeDisp(&b, 0, NewWindUpYear + 1);
  if (Ownership) {
    Ownership->BenefsToStr();
    Ownership->StrToBenefs(true, false);
  }
  if (ReCalc && BuySell && BuySell != this) BuySell->NotifyEdit();
}

void TAsset::DeleteWindUpActionBenef(std::int32_t WindUpYear) {
  TBenef cur;
  DecodeDisp(&cur, YearOf(fdtStart));
  if (YearOf(cur.DspDate()) != WindUpYear ||
      !(cur.DspType == DSPSELL || cur.DspType == DSPTRANSCORP || cur.DspType == DSPTRANSIND))
    return;
  if (const TDateTime e = MaxDtEnd(); e != 0) SetdtEnd(e);  // no end of 0 where no owner has a date
  ClearDSPBenefList();  // read again from the settings on next use
  fDSPBenefList.reset();
  TBenef old;
  DecodeDisp(&old, -1);
  TBenef b;
  b.Assign(&old);
  b.TSharesList::Clear();
  b.DspType = DSPNONE;
  b.SetDspDate(0);
  b.DspParty = nullptr;
  b.DspComm = 0;
  b.DspVal = -1;
  b.DspCG = false;
  AddDelTransItem(&b, &old);
  EncodeDisp(&b, 0, WindUpYear + 1);
  if (Ownership) {
    Ownership->BenefsToStr();
    Ownership->StrToBenefs(true, false);
  }
  if (BuySell && BuySell != this) BuySell->NotifyEdit();
  AddDelTransItem(&b, &old);
}

}  // namespace zq
