// The corporate insurance-needs scenarios: what the death, disability or critical illness of the
// key person of a corporate plan changes in a needs model, a fresh copy of the main plan. The
// walk visits the top-level items from the last to the first; the first rule whose item test
// holds decides, an item no rule takes passes the walk on to its children (last to first).
#include <algorithm>
#include <functional>
#include <type_traits>
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnFinItem.h"
#include "items/corporate/ZQFnKeyEmpl.h"
#include "items/corporate/ZQFnPCShares.h"
#include "items/loans/ZQFnBusiness.h"
#include "items/loans/ZQFnHealthIns.h"
#include "items/loans/ZQFnInsurance.h"
#include "items/loans/ZQFnLoans.h"
#include "items/more/ZQFnCorpInsurance.h"
#include "model/ZQFnInsNeedHdr.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnParticipants.h"
#include "platform/ZQDateTime.h"

namespace zq {

namespace corpscenarios {

constexpr std::int32_t kBusinessEntry = 677;

std::int32_t EntryIDOf(const TFinItem* Item) { return Item->oEntry ? Item->oEntry->EntryID : 0; }

// Sets a flag for a scope and puts its previous value back on every path.
struct TFlagGuard {
  bool& Flag;
  bool Old;
  explicit TFlagGuard(bool& f) : Flag(f), Old(f) { Flag = true; }
  ~TFlagGuard() { Flag = Old; }
};

bool SameParty(const TParticipant* A, const TParticipant* B) { return A && B && A->ID == B->ID; }

// The date in Year with the month and day of Date (29 February falls on the 28th in other years).
TDateTime SameDayInYear(TDateTime Date, std::int32_t Year) {
  int y = 0, m = 0, d = 0;
  DecodeDate(Date, y, m, d);
  return EncodeDate(Year, m, std::min(d, DaysInAMonth(Year, m)));
}

void VisitChildren(TFinItem* Item, const std::function<void(TFinItem*)>& Rule) {
  for (int i = Item->Children.Count() - 1; i >= 0; --i) {
    if (i >= Item->Children.Count()) continue;
    if (TFinItem* c = Item->Children.Get(i)) Rule(c);
  }
}

// The record of the loss-of-key-employee item's corporation, with the employee parts cleared
// when the person is not employed by it, handed to the item.
template <class THdr, class TRec>
void InitLoss(TModelData* md, THdr* Hdr, TRJEmpLossExp* Item, TParticipant* Party, std::int32_t E) {
  TRec rec{};
  const TSharesList* owners = TFinItem::FindItemOwners(Item);
  auto* corp = owners && owners->Count() > 0 && owners->Get(0)->Party
                   ? dynamic_cast<TCorporation*>(owners->Get(0)->Party)
                   : nullptr;
  if (corp) rec = Hdr->GetCorpRec(corp->UID);
  const auto* cp = dynamic_cast<const TCorpParticipant*>(Party);
  const bool employed = corp && cp && cp->EmployedBy(corp->UID);
  const bool shareholder =
      corp && md->PartyOwnsCSharesInYear(Party, corp, E, TCrpShrTypeSet::FromBits(1023));
  if (!Hdr->IsEmpNeedEnabled(employed, shareholder)) {
    rec.HireCharge = 0;
    if constexpr (!std::is_same_v<TRec, TInsNeedHdrRJLCorpRec>) rec.Severance = 0;
    if constexpr (std::is_same_v<TRec, TInsNeedHdrRJCICorpRec>) rec.WageLoss = 0;
  }
  Item->Init(rec, Hdr->Date);
}

template <class THdr>
void RJApply(TModelData* md, TModelData* mdMain, TNeeds Kind) {
  if (!mdMain || !md->PModelInfo()) return;
  TParticipant* party = md->Participants.FindByID(md->PModelInfo()->Party);
  if (!party) return;
  auto* mainHdr = dynamic_cast<THdr*>(mdMain->FindInsNeedHdr(Kind, party->UID));
  if (!mainHdr) return;
  mainHdr->FCurVal = 0;
  mainHdr->SetNeed(0);
  mainHdr->Calculated = false;
  auto* hdr = dynamic_cast<THdr*>(md->FindInsNeedHdr(Kind, party->UID));
  if (!hdr && md != mdMain) {
    md->InsHdrs.push_back(mainHdr->Clone());
    hdr = dynamic_cast<THdr*>(md->InsHdrs.back().get());
  }
  if (!hdr) return;
  if (hdr != mainHdr) hdr->Assign(*mainHdr);

  // The copy takes the main plan's shareholder agreements.
  for (int i = 0; i < md->Participants.Count(); ++i) {
    auto* corp = dynamic_cast<TCorporation*>(md->Participants.Get(i));
    if (!corp) continue;
    if (auto* mc = dynamic_cast<TCorporation*>(mdMain->GetParticipantByUID(corp->UID)); mc && mc != corp)
      corp->ShAgr.Decode(mc->ShAgr.Encode());
  }

  const std::int32_t E = YearOf(hdr->Date);
  const bool death = Kind == NEEDS_RJ_L;
  struct TLifeExpGuard {
    TParticipant* P;
    bool On;
    ~TLifeExpGuard() {
      if (On) P->LifeExpOld = 0;
    }
  } lifeGuard{party, death};
  if (death) {
    party->LifeExpOld = party->LifeExp;
    party->LifeExp = hdr->Date;
  }

  std::function<void(TFinItem*)> rule = [&](TFinItem* item) {
    if (auto* ke = ItemAs<TRJKeyEmplExp>(item); ke && (SameParty(ke->Employee, party) || hdr->EndSalary)) {
      if (YearOf(ke->dtStart()) > E) return md->DeleteFinItemX(ke, true, true);
      return ke->ApplyInsEvent(hdr);
    }
    if (auto* b = ItemAs<TBusiness>(item); b && EntryIDOf(b) == kBusinessEntry) {
      const std::int32_t endYear = YearOf(b->dtEnd());
      if (hdr->EndSalary && endYear > E) {
        b->ShiftDate(b->dtStart(), SameDayInYear(b->dtEnd(), E), nullptr, false);
      } else if (endYear == E && YearOf(b->dtUserEnd) > E) {
        b->ShiftDate(b->dtStart(), b->dtUserEnd, nullptr, false);
        if (b->GrossIncome) b->GrossIncome->AdjustPays(nullptr, false, true);
        b->CalcIncome();
      }
      return;
    }
    if (auto* ins = ItemAs<TInsurance>(item)) {
      std::vector<TParticipant*> insured;
      ins->FindInsured(insured);
      if (std::any_of(insured.begin(), insured.end(), [&](TParticipant* p) { return SameParty(p, party); }))
        ins->ApplyRate();
      return;
    }
    if (auto* di = ItemAs<TDInsurance>(item);
        di && (ItemAs<TCorpDInsurance>(item) || ItemAs<TCorpBODInsurance>(item)) && SameParty(di->Insured, party))
      return di->ApplyRate();
    if (auto* ci = ItemAs<TCorpCIInsurance>(item); ci && SameParty(ci->Insured, party)) return ci->ApplyRate();
    if (auto* le = ItemAs<TRJEmpLossExp>(item)) {
      if constexpr (std::is_same_v<THdr, TInsNeedHdrRJL>)
        InitLoss<THdr, TInsNeedHdrRJLCorpRec>(md, hdr, le, party, E);
      else if constexpr (std::is_same_v<THdr, TInsNeedHdrRJD>)
        InitLoss<THdr, TInsNeedHdrRJDCorpRec>(md, hdr, le, party, E);
      else
        InitLoss<THdr, TInsNeedHdrRJCICorpRec>(md, hdr, le, party, E);
      return;
    }
    if (auto* sh = ItemAs<TPCShares>(item)) return sh->ApplyRate();
    if (auto* m = ItemAs<TMortgage>(item); m && death) return m->CalcAll();
    VisitChildren(item, rule);
  };

  {
    TFlagGuard act(md->DoingLifeExp.Act);
    for (int i = md->Count() - 1; i >= 0; --i) {
      if (i >= md->Count()) continue;
      if (TFinItem* item = md->Get(i)) rule(item);
    }
  }
  if (md->Balance) md->Balance->SetDataLastEdit(0);
}

}  // namespace corpscenarios

void TModelData::RJApplyLife(TModelData* MainModel) { corpscenarios::RJApply<TInsNeedHdrRJL>(this, MainModel, NEEDS_RJ_L); }
void TModelData::RJApplyDis(TModelData* MainModel) { corpscenarios::RJApply<TInsNeedHdrRJD>(this, MainModel, NEEDS_RJ_D); }
void TModelData::RJApplyCI(TModelData* MainModel) { corpscenarios::RJApply<TInsNeedHdrRJCI>(this, MainModel, NEEDS_RJ_CI); }

}  // namespace zq
