// Corporate share queries of the plan model: who holds a corporation's shares and in what part.
#include "model/ZQFnModelData_Shares.h"

#include <algorithm>

#include "foundation/ZQFnDecl.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFinItem.h"
#include "items/corporate/ZQFnCCShares.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQException.h"

namespace zq {

// Works out who holds a corporation's shares and in what part. Small readers turn an item into its
// terms, numbers or corporation, private helpers collect the share classes a corporation owns and
// the holdings of the parties, and the TModelData queries combine the two. Issued shares come from
// class items owned by the corporation and held shares from holding items owned by a party; a
// holding is tied to its corporation by ID in some queries and by UID in others. No result is kept
// between calls, so a query searches the model's items anew.
const TCrpShrTerms* ShareTerms(TFinItem* Item) {
  if (auto* cs = ItemAs<TCorpShare>(Item)) return cs->Terms();
  auto* h = ItemAs<TCCShares>(Item);
  TCorpShare* cs = h ? h->FindCorpShare() : nullptr;
  return cs ? cs->Terms() : nullptr;
}

double SharesNumInYear(TFinItem* Item, std::int32_t Year) {
  if (auto* cs = ItemAs<TCorpShare>(Item)) return cs->NumInYear(Year);
  auto* h = ItemAs<TPCShares>(Item);
  return h ? h->NumInYear(Year) : 0;
}

double HoldingMaxNum(TFinItem* Holding) {
  auto* h = ItemAs<TCCShares>(Holding);
  return h ? h->MaxNum : 0;
}

std::uint32_t HoldingCorpUid(TFinItem* Holding) {
  auto* h = ItemAs<TPCShares>(Holding);
  return h ? h->CorpUid : 0;
}

TParticipant* HoldingCorporation(TFinItem* Holding) {
  auto* h = ItemAs<TCCShares>(Holding);
  return h ? h->FindCorporation() : nullptr;
}

TFinItem* HoldingCorpShare(TFinItem* Holding) {
  auto* h = ItemAs<TCCShares>(Holding);
  return h ? h->FindCorpShare() : nullptr;
}

double CorpShareValueInYear(TFinItem* CorpShare, std::int32_t Year) {
  auto* cs = ItemAs<TCorpShare>(CorpShare);
  return cs ? cs->ValueInYear(Year) : 0;
}

bool CorpShareIsEstateFreeze(TFinItem* CorpShare) {
  auto* cs = ItemAs<TCorpShare>(CorpShare);
  return cs && cs->isEstateFreeze();
}

std::vector<TShareRedeemOp> CorpShareRedemptions(TFinItem* CorpShare) {
  std::vector<TShareRedeemOp> r;
  if (auto* cs = ItemAs<TCorpShare>(CorpShare))
    for (const TPCSharesOpRec& op : cs->aRedeem) r.push_back({op.Date, op.Num, op.Price, op.Com});
  return r;
}

namespace {

TItemClass CorpShareClass() { return ItemClassOf(icl::TCorpShare); }
TItemClass CCSharesClass() { return ItemClassOf(icl::TCCShares); }

std::vector<TFinItem*> OwnedOfClass(TModelData* md, TItemClass cls, std::int32_t party) {
  // The items are copied out as plain pointers and stay the model's, so the result must not be
  // used after one of them is deleted.
  TFinItemList items;
  md->FindByClassOwned(&items, TItemClassAr{cls}, party, false);
  return std::vector<TFinItem*>(items.begin(), items.end());
}

// Every holding of the model, excluded items left out.
std::vector<TFinItem*> AllHoldings(const TModelData& md) {
  std::vector<TFinItem*> found;
  const TItemClass cls = CCSharesClass();
  md.ForEachItem([&](TFinItem* fi) {
    // The class is compared for equality, not inheritance, so an item of a class derived from
    // TCCShares would be passed over.
    if (fi->ItemClass() == cls && !fi->isExclude()) found.push_back(fi);
  });
  return found;
}

// The holding's class counts as common and its corporation is CorpID.
bool HoldsCommonOf(TFinItem* h, std::int32_t CorpID) {
  const TCrpShrTerms* terms = ShareTerms(h);
  if (!terms) return false;
  const TParticipant* corp = HoldingCorporation(h);
  return corp && corp->ID == CorpID && terms->AsCommon;
}

// The issued number is FNum, which has no year. The common-share queries therefore set it against
// MaxNum, which has none either, and not against a number in a year.
double CommonSharesIssued(TModelData* md, std::int32_t CorpID) {
  double total = 0;
  for (TFinItem* cs : OwnedOfClass(md, CorpShareClass(), CorpID))
    if (const TCrpShrTerms* t = ShareTerms(cs); t && t->AsCommon) total += t->FNum;
  return total;
}

// Fills PSValues with one sum per year from CurYear to the corporation's last year; freeze picks
// either the estate-freeze classes or the others. Two matching classes worth 1000 and 500 in 2030
// give a single entry of 1500. With no matching class, or a null Corp, the list ends up empty.
void PreferredValues(TModelData* md, TCorporation* Corp, TIndDblList& PSValues, bool freeze) {
  PSValues.Clear();
  if (!Corp) return;
  const std::vector<TFinItem*> classes = OwnedOfClass(md, CorpShareClass(), Corp->ID);
  for (std::int32_t y = CurYear; y <= Corp->LifeExpYear(); ++y)
    for (TFinItem* cs : classes) {
      const TCrpShrTerms* t = ShareTerms(cs);
      if (!t || t->FShareType != SHRTYPE_PREF || CorpShareIsEstateFreeze(cs) != freeze) continue;
      PSValues.FindOrAdd(y)->Val += CorpShareValueInYear(cs, y);
    }
}

}  // namespace

double TModelData::GetCorporationValue(std::int32_t CorpID, std::int32_t Year) {
  const std::vector<TFinItem*> values = OwnedOfClass(this, ItemClassOf(icl::TCorpValue), CorpID);
  // The first value item found decides; a corporation without one, or a year without a pay, counts
  // as 0.
  if (values.empty()) return 0;
  const TPay* pay = values.front()->PayByYear(Year);
  return pay ? pay->NomVal() : 0;
}

double TModelData::GetPreferredSharesValues(TCorporation* Corp, TIndDblList& PSValues) {
  // The amounts come back in PSValues; the return value is 0 in every case, here and in the
  // estate-freeze query.
  PreferredValues(this, Corp, PSValues, false);
  return 0;
}

double TModelData::GetEstateFreezPreferredSharesValues(TCorporation* Corp, TIndDblList& PSValues) {
  PreferredValues(this, Corp, PSValues, true);
  return 0;
}

double TModelData::GetPreferredSharesRedemptionValueOnWindUpYear(TCorporation* Corp) {
  if (!Corp || !Corp->WindUp) return 0;
  const std::vector<TFinItem*> owned = OwnedOfClass(this, CorpShareClass(), Corp->ID);
  const int windUpYear = Corp->WindUpYear();
  double sum = 0;
  for (TFinItem* cs : Balance->CorpShares) {
    // A class has to be in the balance's list and also be owned by Corp, so one missing from
    // either side adds nothing.
    if (!cs || std::find(owned.begin(), owned.end(), cs) == owned.end()) continue;
    const TCrpShrTerms* t = ShareTerms(cs);
    if (!t || t->AsCommon) continue;
    // 100 shares redeemed at 10 with a Com of 5 add 1005, provided the date falls in the wind-up
    // year.
    for (const TShareRedeemOp& op : CorpShareRedemptions(cs))
      if (YearOf(op.Date) == windUpYear) sum += op.Price * op.Num + op.Com;
  }
  return sum;
}

double TModelData::GetCorpShareValue(TFinItem* CorpShare, std::int32_t CorpID, std::int32_t Year) {
  return GetCorpShareValue(CorpShare ? ShareTerms(CorpShare) : nullptr, CorpID, Year);
}

double TModelData::GetCorpShareValue(const TCrpShrTerms* CrpShr, std::int32_t CorpID, std::int32_t Year) {
  if (!CrpShr) return 0;
  // A common class answers with the value of the whole corporation in the year, not of one share.
  // Another class answers with its Price, whatever the year.
  return CrpShr->AsCommon ? GetCorporationValue(CorpID, Year) : CrpShr->Price;
}

void TModelData::GetCorpSharesList(std::int32_t CorpID, TFinItemList& lCorpShares, bool fParticipatingOnly) {
  lCorpShares.Clear();
  for (TFinItem* cs : OwnedOfClass(this, CorpShareClass(), CorpID)) lCorpShares.Add(cs);
  // Of several classes of one type and class the first stays (the captions follow the two).
  auto same = [&](TFinItem* a, TFinItem* b) {
    const TCrpShrTerms* ta = ShareTerms(a);
    const TCrpShrTerms* tb = ShareTerms(b);
    return ta && tb && ta->FShareType == tb->FShareType && ta->FShareClass == tb->FShareClass;
  };
  // Going from the end keeps the positions still to be visited valid after a Delete, and lets the
  // earliest class survive. With A, B and A2 alike to A, A2 is removed at position 2, and A then
  // finds no match. A class without terms matches none.
  for (int i = lCorpShares.Count() - 1; i >= 0; --i)
    for (int k = 0; k < lCorpShares.Count(); ++k)
      if (k != i && lCorpShares[k]->ItemID() != lCorpShares[i]->ItemID() && same(lCorpShares[k], lCorpShares[i])) {
        lCorpShares.Delete(i);
        break;
      }
  if (fParticipatingOnly)
    for (int i = lCorpShares.Count() - 1; i >= 0; --i) {
      const TCrpShrTerms* t = ShareTerms(lCorpShares[i]);
      if (!t || !t->ParticipatingInDividends) lCorpShares.Delete(i);
    }
}

// Gives a fraction, while GetCommonSharesOwners gives percents: 25 shares of 100 are 0.25 here and
// 25 there. When no common shares are issued the answer is 0, which avoids a division by zero.
double TModelData::GetProcCommonSharesOwned(std::int32_t CorpID, std::int32_t PartyID) {
  const double total = CommonSharesIssued(this, CorpID);
  if (!(total > 0)) return 0;
  double held = 0;
  for (TFinItem* h : OwnedOfClass(this, CCSharesClass(), PartyID))
    if (HoldsCommonOf(h, CorpID)) held += HoldingMaxNum(h);
  return held / total;
}

void TModelData::GetCommonSharesOwners(std::int32_t CorpID, std::map<std::int32_t, double>& lstOwners) {
  lstOwners.clear();
  const double total = CommonSharesIssued(this, CorpID);
  if (!(total > 0)) return;
  for (TFinItem* h : AllHoldings(*this)) {
    if (!HoldsCommonOf(h, CorpID)) continue;
    const double num = HoldingMaxNum(h);
    // Several holdings of one party add up: 30 and 20 shares of 200 make 15 and 10, so 25 percent.
    if (num > 0) lstOwners[h->GetPartyId()] += num * 100 / total;
  }
}

TParticipant* TModelData::GetCommonSharesMainOwner(std::int32_t CorpID, double& SharesPercent) {
  SharesPercent = 0;
  std::map<std::int32_t, double> owners;
  GetCommonSharesOwners(CorpID, owners);
  bool found = false;
  std::int32_t best = 0;
  // The map runs by rising party ID and the comparison is strict, so a tie goes to the lowest ID:
  // 50 percent each for 3 and 7 gives 3.
  for (const auto& [id, pc] : owners)
    if (pc > SharesPercent) {
      SharesPercent = pc;
      best = id;
      found = true;
    }
  if (!found) return nullptr;
  return GetParticipantByID(best);
}

double TModelData::GetCorporationSharesNumber(std::int32_t CorpID, std::int32_t Year,
                                              TCrpShrType ShareType, TCrpShrCls ShareClass) {
  double total = 0;
  for (TFinItem* cs : OwnedOfClass(this, CorpShareClass(), CorpID)) {
    const TCrpShrTerms* t = ShareTerms(cs);
    if (t && t->FShareType == ShareType && t->FShareClass == ShareClass)
      total += SharesNumInYear(cs, Year);
  }
  return total;
}

double TModelData::GetProcSharesOwned(std::int32_t CorpID, std::int32_t PartyID, std::int32_t Year,
                                      TCrpShrType ShareType, TCrpShrCls ShareClass) {
  // The issued and held numbers are both taken for the same year, type and class, or the fraction
  // would mean nothing.
  const double total = GetCorporationSharesNumber(CorpID, Year, ShareType, ShareClass);
  if (!(total > 0)) return 0;
  double held = 0;
  for (TFinItem* h : OwnedOfClass(this, CCSharesClass(), PartyID)) {
    const TCrpShrTerms* t = ShareTerms(h);
    if (!t || t->FShareType != ShareType || t->FShareClass != ShareClass) continue;
    const TParticipant* corp = HoldingCorporation(h);
    if (corp && corp->ID == CorpID) held += SharesNumInYear(h, Year);
  }
  return held / total;
}

void TModelData::GetCorpSharesOwnedBy(std::uint32_t CorpUID, std::int32_t OwnerID, TFinItemList& lstCC) {
  lstCC.Clear();
  for (TFinItem* h : OwnedOfClass(this, CCSharesClass(), OwnerID)) {
    if (HoldingCorpUid(h) != CorpUID) continue;
    TFinItem* cs = HoldingCorpShare(h);
    // The list holds share classes, not holdings, so two holdings in one class give one entry.
    if (lstCC.IndexOf(cs) < 0) lstCC.Add(cs);
  }
}

void TModelData::GetHoldingCompaniesList(std::uint32_t CorpUID, std::vector<TParticipant*>& lstHoldCoprs) {
  lstHoldCoprs.clear();
  for (TFinItem* h : AllHoldings(*this)) {
    if (HoldingCorpUid(h) != CorpUID) continue;
    TParticipant* p = GetParticipantByID(h->GetPartyId());
    if (!dynamic_cast<TCorporation*>(p)) continue;  // a trust is a kind of corporation
    // A corporation with several holdings in CorpUID is listed once.
    if (std::find(lstHoldCoprs.begin(), lstHoldCoprs.end(), p) == lstHoldCoprs.end())
      lstHoldCoprs.push_back(p);
  }
}

}  // namespace zq
