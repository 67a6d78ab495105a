/*
 * Looks back over the dates of yearly accounts to find what a person or a couple's joint account
 * carries into a year, and divides a joint holding that ends at once. JointHoldingEnd yields the
 * index that JointShareOfToday takes as EndIndex; SharesCost and HoldAtCost read and rewrite the
 * cost kept on share records.
 */
#include "projection/personal/ZQFnPersonYears.h"

#include <algorithm>

#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnPay.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnModelData.h"

namespace zq {

bool LastValueOfPerson(const TAccount* Account, int YearIndex, std::int32_t Year, std::int32_t PeopleID,
                       double& Value, std::int32_t* FromYear) {
  if (!Account) return false;
  for (int k = std::min(YearIndex, Account->Count()) - 1; k >= 0; --k) {
    const TAccountDate* d = Account->AccountDate(k);
    // Tests for an entry rather than a nonzero value, so a stored 0 counts as found.
    if (!d || d->Year >= Year || !d->Find(PeopleID)) continue;
    Value = d->FindVal(PeopleID);
    if (FromYear) *FromYear = d->Year;
    return true;
  }
  return false;
}

int JointHoldingEnd(const TModelData& Model, const TAccount* DrivingAccount) {
  const int n = DrivingAccount ? DrivingAccount->Count() : 0;
  for (int k = 0; k < n; ++k) {
    const TAccountDate* d = DrivingAccount->AccountDate(k);
    int holders = 0;
    if (d)
      for (const TAccountVal* v : *d)
        if (const TParticipant* p = Model.GetParticipantByID(v->PeopleID))
          if (p->fStatus == 1 && p->LifeExpYear() > d->Year) ++holders;
    if (holders <= 1) return k;
  }
  return n;
}

const TPay* JointPayBefore(const TFinItem* Ownership, const TAccount* DrivingAccount, int YearIndex) {
  if (!Ownership || !DrivingAccount) return nullptr;
  for (int k = std::min(YearIndex, DrivingAccount->Count()) - 1; k >= 0; --k)
    if (const TAccountDate* d = DrivingAccount->AccountDate(k))
      if (const TPay* pay = Ownership->PayByYear(d->Year)) return pay;
  return nullptr;
}

double JointShareOfToday(const TModelData& Model, const TAccount* DrivingAccount, int EndIndex, std::int32_t PeopleID,
                         double JointValue) {
  if (!DrivingAccount || DrivingAccount->Count() == 0) return 0;
  const TParticipant* who = Model.GetParticipantByID(PeopleID);
  const TAccountDate* first = DrivingAccount->AccountDate(0);
  // Here the last year of life counts, unlike in JointHoldingEnd, so a principal who dies in the
  // first year still gets a part.
  if (!who || who->fStatus != 1 || !first || who->LifeExpYear() < first->Year) return 0;
  if (EndIndex > 0) return 0;
  int principals = 0;
  for (int i = 0; i < Model.Participants.Count(); ++i)
    if (const TParticipant* p = Model.Participants.Get(i); p && p->fStatus == 1 && p->LifeExpYear() >= first->Year)
      ++principals;
  return principals > 0 ? JointValue / principals : 0;
}

void HoldAtCost(TPortfolioBaseShares& Own, double Value, double Cost) {
  for (int i = 0; i < Own.Shares.Count(); ++i) {
    TPortSubclsShares* r = Own.Shares.Get(i);
    // Gives a practically empty record a nominal count, so the price below never divides by zero.
    if (r->fSharesNumber <= 0.0001) r->fSharesNumber = 100;
    // With Value 10,000, Share 0.4 and 100 shares the price is 40; a Cost of 8,000 gives the
    // record 3,200.
    r->PricePerShare = Value * r->Share / r->fSharesNumber;
    r->SharesACB = std::max(0.0, Cost * r->Share);
  }
}

double SharesCost(const TPortfolioBaseShares& Account) {
  double cost = 0;
  for (int i = 0; i < Account.Shares.Count(); ++i) cost += Account.Shares.Get(i)->SharesACB;
  return cost;
}

}  // namespace zq
