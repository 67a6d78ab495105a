// The personal insurance-needs scenarios: what a disability, a critical illness or entry into
// long-term care of one participant changes in a needs model, a fresh copy of the main plan.
// Each walk visits the top-level items from the last to the first; the first rule whose item test
// holds decides, an item no rule takes passes the walk on to its children (last to first).
#include <array>
#include <memory>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_YearValues.h"
#include "foundation/ZQFnParty.h"
#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/corporate/ZQFnPCShares.h"
#include "items/loans/ZQFnBusiness.h"
#include "items/loans/ZQFnHealthIns.h"
#include "items/loans/ZQFnInsurance.h"
#include "items/loans/ZQFnLineOfCredit.h"
#include "items/loans/ZQFnLoans.h"
#include "model/ZQFnInsNeedHdr.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"

namespace zq {

namespace {

constexpr std::int32_t kMedExpEntry = -4816;
constexpr std::int32_t kEndOnlyEntry = 807;
constexpr std::int32_t kCareParentEntry = 444;
constexpr std::array<std::int32_t, 2> kDisZeroing{601, 602};
constexpr std::array<std::int32_t, 15> kDisEnding{603, 604, 605, 606, 609, 610, 809, 806,
                                                  808, 812, 6237, 612, 613, 614, -817};
constexpr std::array<std::int32_t, 17> kEventEnding{601, 602, 603, 604, 605, 606, 609, 610, 809,
                                                    806, 808, 6237, 812, 612, 613, 614, -817};
constexpr std::array<std::int32_t, 6> kDisposition{460, 458, 461, 466, 459, 467};

template <std::size_t N>
bool InList(const std::array<std::int32_t, N>& List, std::int32_t ID) {
  for (std::int32_t v : List)
    if (v == ID) return true;
  return false;
}

std::int32_t EntryIDOf(const TFinItem* Item) { return Item->oEntry ? Item->oEntry->EntryID : 0; }
std::int32_t StartYear(const TFinItem* Item) { return YearOf(Item->dtStart()); }
std::int32_t EndYear(const TFinItem* Item) { return YearOf(Item->dtEnd()); }

// Raises DoingLifeExp.Act while the items are visited, cleared on every path.
struct TScenarioActGuard {
  bool& Flag;
  explicit TScenarioActGuard(bool& f) : Flag(f) { Flag = true; }
  ~TScenarioActGuard() { Flag = false; }
};

// What a scenario's item rules share: the copy, the event years and the participant.
struct TScenario {
  TModelData* md = nullptr;
  TParticipant* Party = nullptr;
  std::int32_t E = 0;  // the event year
  std::int32_t F = 0;  // the first year after it

  bool Owned(const TFinItem* Item) const {
    return Party && OwnersHaveFlag(TFinItem::FindItemOwners(Item), Party->ID, 6);
  }
  void Delete(TFinItem* Item) const { md->DeleteFinItemX(Item, true, true); }
  // Ends the item on 31 December of the event year.
  void Cut(TFinItem* Item, TFinItem* CausedBy, TDateTime Start) const {
    Item->ShiftDate(Start, EncodeDate(E, 12, 31), CausedBy, false);
    Item->NotifyEdit();
  }
  // Deleted when it starts after the event year; true when the item went.
  bool DeleteIfLater(TFinItem* Item) const {
    if (StartYear(Item) < F) return false;
    Delete(Item);
    return true;
  }
  // Deleted when it starts after the event year, else ended at the event year when it runs past it.
  void DeleteOrCut(TFinItem* Item) const {
    if (DeleteIfLater(Item)) return;
    if (EndYear(Item) >= F) Cut(Item, Item, Item->dtStart());
  }
  // The policy runs across the event: it starts before F and ends in F or later.
  bool Spans(const TFinItem* Item) const { return StartYear(Item) < F && EndYear(Item) >= F; }
  // A business of the participant: its gross income ends at the event year.
  void EndBusiness(TBusiness* B, bool SellAssets) const {
    if (DeleteIfLater(B)) return;
    if (EndYear(B) < F) return;
    B->InsSellAssets = SellAssets;
    if (B->GrossIncome) Cut(B->GrossIncome, B->GrossIncome, B->dtStart());
  }
  // The medical expenses of a disability: MedExp grown by the plan's inflation for the
  // participant, paid from F; an expense item of someone else is emptied.
  void MedicalExpenses(TFinItem* Item, std::int32_t MedExp) const {
    if (Owned(Item)) {
      Item->SetValue(MedExp);
      Item->ClearPays(0);
      auto pay = std::make_unique<TPay>(E);
      pay->AddShare(Party, 100);
      Item->AddPay(std::move(pay));
      Item->CreateDefPays(CurYear);
      if (TPaysList* pays = Item->Pays())
        for (TPay* p : *pays) {
          p->SetNomVal(GrowByValueOverTime(CurYear + 1, p->Year(), &md->InflRate(), Item->Value(), 0, 1));
          p->SetEnabled(p->Year() >= F);
        }
    } else {
      Item->SetValue(0);
      Item->ClearPays(1);
      if (Item->Pays() && Item->Pays()->Count() > 0) Item->Pays()->Get(0)->SetNomVal(0);
    }
    Item->NotifyEdit();
    Item->FinishEdit();
  }
  // The prepayment pay of the event year: the year's pay of Prepayments, or a clone of the
  // ownership pay of that year with NomVal 0 when Prepayments has no pays yet.
  TPay* EventPrepayment(TMortgage* M) const {
    if (!M->Prepayments) return nullptr;
    if (M->Prepayments->Pays() && M->Prepayments->Pays()->Count() > 0)
      return AddItemNomValByYear(M->Prepayments, E, false, 0);
    const TPay* own = M->Ownership ? M->Ownership->PayByYear(E) : nullptr;
    if (!own) return nullptr;
    std::unique_ptr<TPay> c = own->Clone();
    c->SetNomVal(0);
    TPay* raw = c.get();
    M->Prepayments->AddPay(std::move(c));
    return raw;
  }
  // A mortgage owing in the event year is paid off by a prepayment of that year. CI marks the
  // payout year for the mortgage's projection and takes the prepayment only when asked to.
  void PayOffMortgage(TMortgage* M, bool CI, bool IncludePrepayments) const {
    if (!Spans(M) || ItemPayValByYear(M->Ownership, E) <= 0) return;
    if (CI && M->Prepayments) M->Prepayments->SpecProps().SetValue("EVENTPAYOUT", std::to_string(E));
    if (CI && !IncludePrepayments) return;
    TPay* p = EventPrepayment(M);
    if (!p) return;
    p->SetRuleVal(0);
    p->SetNomVal(p->NomVal() + 200);
    if (CI) p->SetProps("CIAUTO");
    M->CalcAll();
    M->NotifyEdit();
  }
  // A line of credit owing in the event year is paid down by the year's balance, principal and
  // interest. AlwaysRecalc recalculates the line even without a balance owing.
  void PayDownLine(TLineOfCredit* L, bool AlwaysRecalc) const {
    if (!Spans(L)) return;
    const double owing = ItemPayValByYear(L->Ownership, E);
    if (owing > 0 && L->PayDowns) {
      const double A = ItemPayValByYear(L->PrincPays, E) + ItemPayValByYear(L->Interest, E);
      if (L->PayDowns->Pays() && L->PayDowns->Pays()->Count() > 0) {
        AddItemNomValByYear(L->PayDowns, E, false, owing + A);
      } else if (const TPay* own = L->Ownership->PayByYear(E)) {
        std::unique_ptr<TPay> c = own->Clone();
        c->SetNomVal(c->NomVal() + A);
        L->PayDowns->AddPay(std::move(c));
      }
    }
    if (owing > 0 || AlwaysRecalc) {
      L->CalcAll(false);
      L->NotifyEdit();
    }
  }
};

// Visits Items[Count-1 .. 0]; an item deleted by a rule may take others with it, so the index is
// held to the list as it stands.
template <class List, class Fn>
void VisitLastToFirst(const List& Count, const Fn& Get, const std::function<void(TFinItem*)>& Rule) {
  for (int i = Count() - 1; i >= 0; --i) {
    if (i >= Count()) continue;
    if (TFinItem* item = Get(i)) Rule(item);
  }
}

void WalkItems(TModelData* md, const std::function<void(TFinItem*)>& Rule) {
  VisitLastToFirst([md] { return md->Count(); }, [md](int i) { return md->Get(i); }, Rule);
}

void WalkChildren(TFinItem* Item, const std::function<void(TFinItem*)>& Rule) {
  VisitLastToFirst([Item] { return Item->Children.Count(); }, [Item](int i) { return Item->Children.Get(i); },
                   Rule);
}

// Finds the copy's header of the new header's kind and party, takes the new header's fields with
// the cover, the need and the calculated mark reset, and passes the result on to the main
// model's header when there is one. The copy's header; nil when it has none.
TInsNeedHdr* ResetHeaders(TModelData* md, TModelData* mdMain, TInsNeedHdr* New) {
  if (!New) return nullptr;
  TInsNeedHdr* own = md->FindInsNeedHdr(New->NeedType(), New->PartyUid);
  TInsNeedHdr* main = mdMain && mdMain != md ? mdMain->FindInsNeedHdr(New->NeedType(), New->PartyUid) : nullptr;
  if (!own) return nullptr;
  if (own != New) own->Assign(*New);
  own->FCurVal = 0;
  own->SetNeed(0);
  own->Calculated = false;
  if (main && main != own) main->Assign(*own);
  return own;
}

// The participant draws employment income in the event year: an included item whose account
// codes hold TI1_GE pays the participant that year.
bool EmployedInYear(TModelData* md, const TParticipant* Party, std::int32_t Year) {
  bool found = false;
  md->ForEachItem([&](TFinItem* item) {
    if (found || item->isExclude()) return;
    const std::string codes = "," + item->Accounts() + ",";
    if (codes.find(",TI1_GE,") == std::string::npos && codes.find("TI1_GE:") == std::string::npos) return;
    const TPay* p = item->PayByYear(Year);
    if (!p) return;
    for (int i = 0; i < p->Count(); ++i)
      if (p->Get(i)->Party == Party) found = true;
  });
  return found;
}

// The scenario's set-up and walk: the headers, the event years, the participant, the walk with
// DoingLifeExp.Act raised, the balance marked old.
template <class Hdr, class RuleOf>
void RunScenario(TModelData* md, TModelData* mdMain, TInsNeedHdr* New, const RuleOf& MakeRule) {
  auto* hdr = dynamic_cast<Hdr*>(ResetHeaders(md, mdMain, New));
  if (!hdr) return;
  TScenario s;
  s.md = md;
  s.E = YearOf(hdr->Date);
  s.F = s.E + 1;
  s.Party = md->GetParticipantByUID(hdr->PartyUid);
  {
    std::function<void(TFinItem*)> rule;
    rule = MakeRule(s, *hdr, rule);
    TScenarioActGuard act(md->DoingLifeExp.Act);
    WalkItems(md, rule);
  }
  if (md->Balance) md->Balance->SetDataLastEdit(0);
}

// Sells the item at the event date unless it is already disposed of by then.
void SellAtEvent(TFinItem* Item, const TParticipant* Party, TDateTime Date) {
  TFinItem* own = Item->Ownership;
  TBenefList* benefs = own ? own->Benefs() : nullptr;
  bool anyDisp = false;
  if (benefs)
    for (int i = 0; i < benefs->Count(); ++i)
      if (benefs->Get(i) && benefs->Get(i)->DspType != DSPNONE) anyDisp = true;
  std::unique_ptr<TBenef> rec;
  TBenef* target = nullptr;
  if (!anyDisp) {
    rec = std::make_unique<TBenef>();
    Item->DecodeDisp(rec.get(), -1);
    if (rec->DspType != DSPNONE && rec->fDspDate <= Date) return;
  } else {
    for (int i = 0; i < benefs->Count(); ++i) {
      TBenef* b = benefs->Get(i);
      if (!b || !b->Participant || b->Participant->UID != Party->UID) continue;
      if (b->DspType != DSPNONE && b->fDspDate <= Date) return;
      if (!target) target = b;
    }
  }
  if (rec) {
    if (rec->DspType == DSPNONE) rec->DspType = DSPSELL;
    rec->fDspDate = Date;
  } else if (target) {
    target->DspType = DSPSELL;
    target->fDspDate = Date;
  }
  Item->EncodeDisp(rec.get(), YearOf(Date), EndYear(Item));
  if (own) {
    own->BenefsToStr();
    own->StrToBenefs(true, false);
  }
}

}  // namespace

void TModelData::ApplyDis(TModelData* MainModel, TInsNeedHdr* Hdr) {
  RunScenario<TInsNeedHdrKXD>(this, MainModel, Hdr, [](const TScenario& s, const TInsNeedHdrKXD& h,
                                                       std::function<void(TFinItem*)>& self) {
    return [&s, &h, &self](TFinItem* item) {
      const std::int32_t id = EntryIDOf(item);
      const bool owned = s.Owned(item);
      if (id == kMedExpEntry) return s.MedicalExpenses(item, h.MedExp);
      if (auto* di = ItemAs<TDInsurance>(item); di && owned) {
        if (!s.DeleteIfLater(di)) di->ApplyRate();
        return;
      }
      if (auto* ltc = ItemAs<TLTCInsurance>(item); ltc && owned) {
        if (s.Spans(ltc) && ltc->Expense) ltc->ApplyRate();
        return;
      }
      if (auto* ci = ItemAs<TCIInsurance>(item); ci && owned) {
        if (s.Spans(ci) && ci->Expense) ci->ApplyRate();
        return;
      }
      if (auto* li = ItemAs<TInsurance>(item); li && owned) {
        if (s.Spans(li) && li->Expense) li->ApplyRate();
        return;
      }
      if (auto* sh = ItemAs<TPCShares>(item)) return sh->ApplyRate();
      if (auto* b = ItemAs<TBusiness>(item); b && owned) return s.EndBusiness(b, h.SellAssets);
      if (InList(kDisZeroing, id) && owned) {
        if (s.DeleteIfLater(item) || EndYear(item) < s.F) return;
        if (TPaysList* pays = item->Pays())
          for (TPay* p : *pays)
            if (p->Year() >= s.F) p->SetNomVal(0);
        SimplifyPayNodes(item, 0.75);
        return;
      }
      if (InList(kDisEnding, id) && owned) return s.DeleteOrCut(item);
      if (id == kEndOnlyEntry && owned) {
        s.DeleteIfLater(item);
        return;
      }
      WalkChildren(item, self);
    };
  });
}

void TModelData::ApplyCI(TModelData* MainModel, TInsNeedHdr* Hdr) {
  TParticipant* party = Hdr ? GetParticipantByUID(Hdr->PartyUid) : nullptr;
  const bool employed = party && EmployedInYear(this, party, YearOf(Hdr->Date));
  RunScenario<TInsNeedHdrKXCI>(this, MainModel, Hdr, [employed](const TScenario& s, const TInsNeedHdrKXCI& h,
                                                                std::function<void(TFinItem*)>& self) {
    return [&s, &h, &self, employed](TFinItem* item) {
      const std::int32_t id = EntryIDOf(item);
      const bool owned = s.Owned(item);
      if (auto* ci = ItemAs<TCIInsurance>(item); ci && owned) {
        if (s.DeleteIfLater(ci)) return;
        if (EndYear(ci) >= s.F && (ci->Expense || employed)) ci->ApplyRate();
        return;
      }
      if (ItemAs<TLTCInsurance>(item) && owned) return;
      if (auto* di = ItemAs<TDInsurance>(item); di && owned) return di->ApplyRate();
      if (auto* sh = ItemAs<TPCShares>(item)) return sh->ApplyRate();
      if (auto* b = ItemAs<TBusiness>(item); b && owned) return s.EndBusiness(b, h.SellAssets);
      if (InList(kEventEnding, id) && owned) return s.DeleteOrCut(item);
      if (id == kEndOnlyEntry && owned) {
        s.DeleteIfLater(item);
        return;
      }
      if (auto* m = ItemAs<TMortgage>(item); m && !ItemAs<TInvMort>(item) && owned)
        return s.PayOffMortgage(m, true, h.IncludeLiabPrepayments);
      if (auto* l = ItemAs<TLineOfCredit>(item); l && owned) return s.PayDownLine(l, true);
      if (id == kMedExpEntry) {
        item->SetValue(owned ? h.MedExp : 0);
        item->ClearPays(0);
        auto pay = std::make_unique<TPay>(s.F);
        if (s.Party) pay->AddAbsNomVal(s.Party, item->Value());
        item->AddPay(std::move(pay));
        item->NotifyEdit();
        item->FinishEdit();
        return;
      }
      WalkChildren(item, self);
    };
  });
}

void TModelData::ApplyLTC(TModelData* MainModel, TInsNeedHdr* Hdr) {
  RunScenario<TInsNeedHdrKXLTC>(this, MainModel, Hdr, [](const TScenario& s, const TInsNeedHdrKXLTC& h,
                                                         std::function<void(TFinItem*)>& self) {
    return [&s, &h, &self](TFinItem* item) {
      const std::int32_t id = EntryIDOf(item);
      const bool owned = s.Owned(item);
      const bool own = s.Party && item->GetPartyId() == s.Party->ID;
      if (ItemAs<TCIInsurance>(item) && owned) return;
      if (auto* ltc = ItemAs<TLTCInsurance>(item); ltc && owned) {
        if (s.DeleteIfLater(ltc)) return;
        if (EndYear(ltc) >= s.E) ltc->ApplyRate();
        return;
      }
      if (ItemAs<TDInsurance>(item) && owned) return;
      if (auto* b = ItemAs<TBusiness>(item); b && owned) return s.EndBusiness(b, h.SellAssets);
      if (InList(kEventEnding, id) && owned) return s.DeleteOrCut(item);
      if (h.Fac && owned && item->Pays() &&
          !FindContainedStr({"E1_LS_EN", "E1_LS_VC", "E1_LS_TY", "E1_LS_DN", "E1_LS_CB", "E1_LS_HB"},
                            item->Accounts())
               .empty()) {
        if (h.Date > item->dtStart()) {
          for (TPay* p : *item->Pays())
            if (p->Year() >= s.F) p->SetNomVal(0);
          MarkPayNodes(item);
          item->NotifyEdit();
        } else {
          s.Delete(item);
        }
        return;
      }
      if (InList(kDisposition, id) && owned && h.Fac) {
        if (!own) return;
        if (h.Date <= item->dtStart()) return s.Delete(item);
        return SellAtEvent(item, s.Party, h.Date);
      }
      if (item->Parent() && EntryIDOf(item->Parent()) == kCareParentEntry && owned && h.Fac) {
        if (!own) return;
        if (h.Date <= item->dtStart()) return s.Delete(item);
        item->ShiftDate(item->dtStart(), h.Date, nullptr, false);
        if (auto* o = ItemAs<TFinanced>(item)) o->ApplyRate();
        return;
      }
      if (id == kEndOnlyEntry && owned) {
        s.DeleteIfLater(item);
        return;
      }
      if (auto* m = ItemAs<TMortgage>(item); m && !ItemAs<TInvMort>(item) && owned)
        return s.PayOffMortgage(m, false, true);
      if (auto* l = ItemAs<TLineOfCredit>(item); l && owned) return s.PayDownLine(l, false);
      if (auto* a = ItemAs<TAsset>(item); a && h.Fac) {
        const TPay* op = a->Ownership ? a->Ownership->PayByYear(s.E) : nullptr;
        if (a->PrincipalResidenceInYear(s.E, false) && op && op->Count() == 1 && op->Get(0)->Party == s.Party &&
            a->BuySell)
          s.Cut(a->BuySell, nullptr, a->BuySell->dtStart());
        return;
      }
      if (id == kMedExpEntry) {
        // The care costs from the year after the event, whoever the item belonged to.
        item->SetValue(owned ? h.MedExp : 0);
        item->ClearPays(0);
        auto pay = std::make_unique<TPay>(s.F);
        if (s.Party) pay->AddShare(s.Party, 100);
        item->AddPay(std::move(pay));
        item->CreateDefPays(CurYear);
        for (TPay* p : *item->Pays()) {
          p->SetNomVal(item->Value());
          p->SetEnabled(p->Year() >= s.F);
        }
        item->NotifyEdit();
        item->FinishEdit();
        return;
      }
      WalkChildren(item, self);
    };
  });
}

}  // namespace zq
