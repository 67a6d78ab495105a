// Share-class and partnership-interest details of a corporate projection run, and the order of
// the year's parties (holders after the parties they hold).
#include "projection/corporate/ZQFnRJHolders.h"

#include <algorithm>

#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/corporate/ZQFnCCShares.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "items/more/ZQFnPartInt.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"

namespace zq {

// ---------------------------------------------------------------------------------------------
// Share-class holdings

TCCShareDtl::TCCShareDtl(TCCShares* aCCShs) : CCShs(aCCShs) {
  CorpShare = CCShs->FindCorpShare();
  Corp = dynamic_cast<TCorporation*>(CCShs->FindCorporation());
  fMaxNum = CCShs->MaxNum;
  // Without a share class or a corporation the detail stays partly filled: Owner is not looked up,
  // and aBuySell and lTTL are not built here, so GetYearTTL answers null.
  if (!CorpShare || !Corp) return;
  if (const TSharesList* owners = TFinItem::FindItemOwners(CCShs); owners && owners->Count() > 0)
    Owner = dynamic_cast<TParticipant*>(owners->Get(0)->Party);
  // For an owner that is a corporate participant, the life expectancy date is converted with the
  // corporation's own year end, so the year kept is a financial year of the corporation.
  if (Owner && dynamic_cast<TCorpParticipant*>(Owner)) {
    const int ly = Owner->LifeExpYear();
    OwnLifeExpYearCalc =
        YearOf(TFinItem::ConvertToFinDate(Owner->LifeExp, Corp->FinYearEndMonth(ly), Corp->FinYearEndDay(ly)));
  }
  CCShs->ApplyRate();
  CCShs->ClearAutoSell();
  // CalcCurPrice below reads aBuySell, so the operations have to be combined first.
  CCShs->CombineOps(aBuySell);
  double curYearEndVal = 0;
  CurPrice = CCShs->CalcCurPrice(curYearEndVal, aBuySell, "CV");
  lTTL = std::make_unique<TPCSharesYearList>();
  CorpShare->CSAdditions.Clear();
}

TCCShareDtl::~TCCShareDtl() {
  // Records go from last to first, because a year's record is built on the one before it; an
  // earlier record thus outlives those built on it.
  if (lTTL)
    while (!lTTL->empty()) lTTL->pop_back();
}

double TCCShareDtl::GetMaxNum(std::int32_t Year) {
  double n = CCShs->NumInDate(EncodeDate(Year, 12, 1));
  // From IRYear on, IRCount comes off the December 1 count: with 100 shares, IRYear 2030 and
  // IRCount 40, 2029 gives 100 and 2030 gives 60. An IRYear of 0 means no reduction.
  if (CCShs->IRYear != 0 && Year >= CCShs->IRYear) n -= CCShs->IRCount;
  return n;
}

void TCCShareDtl::SetMaxNum(std::int32_t, double Value) { fMaxNum = Value; }

TPCSharesYear* TCCShareDtl::GetYearTTL(std::int32_t aYear) const {
  if (!lTTL) return nullptr;
  // The search runs from the newest record and gives up at the first earlier year, so lTTL must
  // stay in ascending order of years.
  for (auto it = lTTL->rbegin(); it != lTTL->rend(); ++it) {
    if ((*it)->Year == aYear) return it->get();
    if ((*it)->Year < aYear) return nullptr;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Partnership interests

TPartIntDtl::TPartIntDtl(TRJPartInt* aPartInt) : PartInt(aPartInt) {
  lTTL = std::make_unique<TPCSharesYearList>();
  JV = PartInt->JV();
  // lTTL already exists here, but without a joint venture the owner, operations and current price
  // are left unset.
  if (!JV) return;
  Owner = PartInt->md ? PartInt->md->GetParticipantByID(PartInt->OwnerId()) : nullptr;
  PartInt->DecodeOps();
  PartInt->CombineOps(aBuySell);
  double curYearEndVal = 0;
  CurPrice = PartInt->CalcCurPrice(curYearEndVal, aBuySell, "CV");
}

TPartIntDtl::~TPartIntDtl() {
  if (lTTL)
    while (!lTTL->empty()) lTTL->pop_back();
}

// ---------------------------------------------------------------------------------------------
// Holder order

namespace {

const TPay* CorpFirstOwnershipPay(const TFinItem* Holding) {
  const TFinItem* own = Holding->Ownership;
  return own && own->Pays() && own->Pays()->Count() > 0 ? own->Pays()->Get(0) : nullptr;
}

const TPay* CorpOwnershipPayOfYear(const TFinItem* Holding, std::int32_t Year) {
  return Holding->Ownership ? Holding->Ownership->PayByYear(Year) : nullptr;
}

// A sell of the year with a positive number of shares.
bool CorpSellsInYear(const TPCShares* Holding, std::int32_t Year) {
  return std::any_of(Holding->aSell.begin(), Holding->aSell.end(),
                     [Year](const TPCSharesOpRec& op) { return YearOf(op.Date) == Year && op.Num > 0; });
}

double CorpOwnershipPayNum(const TPay* Pay) {
  double num = 0, endYearRdm = 0, value = 0, avCost = 0;
  TPCShares::DecodeOwnershipPayProps(Pay->Props(), num, endYearRdm, value, avCost);
  return num;
}

// P holds the holding's issuer in the year through its ownership of the year, or, failing that,
// as a first owner who sells in the year. UnitsHeld tells whether the year's ownership counts.
template <class UnitsHeld>
bool CorpHoldsThrough(TPCShares* Holding, const TParticipant* P, std::int32_t Year, UnitsHeld unitsHeld) {
  const TPay* pay = CorpOwnershipPayOfYear(Holding, Year);
  // A year without an ownership pay ends the test; the first-owner rule does not stand in for it.
  if (!pay) return false;
  if (pay->Find(P) && unitsHeld(pay)) return true;
  const TPay* first = CorpFirstOwnershipPay(Holding);
  // This keeps a first owner a holder in the year of sale: one who sells out in 2030 and is
  // missing from that year's pay still counts for 2030, but not for 2031 without another sale.
  return first && first->Find(P) && CorpSellsInYear(Holding, Year);
}

}  // namespace

bool PartyHoldsParty(TModelData* md, TParticipant* P, TParticipant* H, const TFinItemList& lCCShares,
                     std::int32_t YearCalc, const TFinItemList& lRJPartInt) {
  if (!P || !H || P == H) return false;
  // Two trusts are settled entirely here; the share and partnership lists are not consulted for
  // them.
  if (dynamic_cast<TTrust*>(P) && dynamic_cast<TTrust*>(H)) {
    // A trust holds another through its trust interests in it.
    if (!md) return false;
    TFinItemList interests;
    md->FindByClassOwned(&interests, {TGQTrustInt::ClassInfo()}, P->ID, false);
    for (TFinItem* it : interests) {
      auto* ti = ItemAs<TGQTrustInt>(it);
      if (ti && ti->CorpUid == H->UID && ti->NumInYear(YearCalc) > 0) return true;
    }
    return false;
  }
  if (dynamic_cast<TCorporation*>(H)) {
    for (TFinItem* it : lCCShares) {
      auto* h = ItemAs<TCCShares>(it);
      if (!h || h->CorpUid != H->UID) continue;
      if (CorpHoldsThrough(h, P, YearCalc, [&](const TPay*) { return h->MaxNum > 0; })) return true;
    }
    return false;
  }
  if (dynamic_cast<TJointVenture*>(H) && H->fRelStatus == 161) {
    for (TFinItem* it : lRJPartInt) {
      auto* pi = ItemAs<TRJPartInt>(it);
      if (!pi || pi->CorpUid != H->UID) continue;
      // The year's pay must carry a positive number of units and give P a positive share; being
      // listed at 0 percent is not enough.
      auto held = [&](const TPay* pay) {
        const TPayer* payer = pay->Find(P);
        return CorpOwnershipPayNum(pay) > 0 && payer && payer->Share > 0;
      };
      if (CorpHoldsThrough(pi, P, YearCalc, held)) return true;
    }
  }
  return false;
}

// Works from the back: the party at j moves in front of the earliest party that holds it, and j
// steps down only when no earlier party does. With A holding C, [A, B, C] becomes [C, A, B], and B
// is tested next at the same j.
bool TModelData::SortHolders(std::vector<TParticipant*>& lParticipants, const TFinItemList& lCCShares,
                             std::int32_t YearCalc, const TFinItemList& lRJPartInt) {
  const int n = static_cast<int>(lParticipants.size());
  // The order history: one row of participant positions per move since the last settled
  // position, each compared with the earlier rows to find a circle of holdings.
  std::vector<std::vector<int>> history;
  std::vector<int> order(n);
  for (int i = 0; i < n; ++i) order[i] = i;
  history.push_back(order);
  int j = n - 1;
  while (j > 0) {
    TParticipant* h = lParticipants[j];
    bool moved = false;
    for (int i = 0; i < j; ++i) {
      if (!PartyHoldsParty(this, lParticipants[i], h, lCCShares, YearCalc, lRJPartInt)) continue;
      lParticipants.erase(lParticipants.begin() + j);
      lParticipants.insert(lParticipants.begin() + i, h);
      int* o = order.data();
      // Mirrors the erase and insert on the positions: for i = 0 and j = 2, [0, 1, 2] becomes [2,
      // 0, 1].
      std::rotate(o + i, o + j, o + j + 1);
      for (const auto& row : history)
        if (row == order) return false;
      history.push_back(order);
      moved = true;
      break;
    }
    if (!moved) {
      --j;
      // Only arrangements tried for the same j can show a circle, so the history restarts from the
      // current order.
      history.assign(1, order);
    }
  }
  return true;
}

}  // namespace zq
