// The cash a party could draw from its withdrawal sources, a corporation's free dividend pools,
// its share redemptions by year and its cash dividends of one share class.
#include <algorithm>
#include <vector>

#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/corporate/ZQFnCDiv.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "items/loans/ZQFnBankAccount.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnPortfolioX.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQDateTime.h"

namespace zq {

namespace {

// The corporation's automatic-withdrawal dividends.
constexpr std::int32_t kAutoWDDividendEntry = -8200;
// A corporation's cash dividends and its promissory-note cash dividends.
constexpr std::int32_t kCashDividendEntry = -7313, kPNCashDividendEntry = -7314;
// The furthest a cash projection reaches past the current year.
constexpr std::int32_t kCashYears = 100;

// A null item, or a year without a pay, counts as 0, so callers can add the result without
// checking.
double PayNom(const TFinItem* fi, std::int32_t Year) {
  const TPay* p = fi ? fi->PayByYear(Year) : nullptr;
  return p ? p->NomVal() : 0;
}

}  // namespace

// Each pass pulls the items of one class to the front, and the passes run from the last class of
// WDOrder to the first, so the first class ends up foremost. With order {A, B}, the list b1 x a1
// b2 becomes b1 b2 x a1 and then a1 b1 b2 x. The partition must be stable, or items of one class
// would lose their earlier order. Items of no listed class end up last.
void TModelData::SortWDForEstateWealth(TStringList& Sources) {
  struct TLine {
    std::string s;
    TObject* o;
  };
  std::vector<TLine> lines;
  for (int i = 0; i < Sources.Count(); ++i) lines.push_back({Sources[i], Sources.Objects(i)});
  const TItemClassAr& order = DoingEstateWealth.WDOrder;
  const TItemClass retPlan = ItemClassOf(icl::TRetPlan);
  const TItemClass tfsa = ItemClassOf(icl::TTFSA);
  for (std::size_t k = order.size(); k-- > 0;) {
    const TItemClass c = order[k];
    if (!c) continue;
    // An item whose class descends from TTFSA is not moved by the TRetPlan entry; only another
    // entry of the order that covers its class can place it.
    auto member = [&](const TLine& l) {
      const TFinItem* fi = ObjectItem(l.o);
      if (!fi || !fi->ItemClass() || !fi->ItemClass()->InheritsFrom(c)) return false;
      return !(c == retPlan && fi->ItemClass()->InheritsFrom(tfsa));
    };
    std::stable_partition(lines.begin(), lines.end(), member);
  }
  // The pairs were copied into lines beforehand, because the list is emptied here and refilled in
  // the new order.
  Sources.Clear();
  for (const TLine& l : lines) Sources.AddObject(l.s, l.o);
}

// Puts one total per year into List, from the current year to the life expectancy year or 100
// years on, whichever comes first. ForOneYear limits the work to that year, and -1 means no limit;
// a year outside the range puts nothing. An unknown party leaves List as it was.
void TModelData::GetCashOnHand(TIndDblList& List, std::int32_t PartyID, bool aFullCurrentYear, bool BeforePDCash,
                               std::int32_t ForOneYear) {
  TParticipant* Party = GetParticipantByID(PartyID);
  if (!Party) return;
  TFinItemList assets;
  ListAssetAutoWDRJ(assets, Party, false, nullptr);
  const std::int32_t cur = GetCurrentYear(PartyID);
  const std::int32_t last = std::min(Party->LifeExpYear(), cur + kCashYears);
  auto* corp = dynamic_cast<TCorporation*>(Party);
  for (std::int32_t Y = cur; Y <= last; ++Y) {
    if (ForOneYear != -1 && Y != ForOneYear) continue;
    double cash = 0;
    for (TFinItem* fi : assets) {
      // TPortfolioX is tested before TPortfolio, so an item that passes both tests counts by its
      // own value by year and skips the paid-value handling below.
      if (auto* px = ItemAs<TPortfolioX>(fi)) {
        cash += px->GetOwnValueByYear(Y);
      } else if (auto* p = ItemAs<TPortfolio>(fi)) {
        const double own = PayNom(p->Ownership, Y);
        cash += own;
        if (BeforePDCash && p->PaidValues)
          if (const TPay* paid = p->PaidValues->PayByYear(Y)) {
            // A negative own value is not set against a positive paid value: the own value already
            // added is taken out again, and only the paid value remains. With own -50 and paid 30,
            // the item contributes 30 and not -20. In the other cases both amounts add up.
            if (own >= 0 || paid->NomVal() <= 0) cash += paid->NomVal();
            else cash = cash - own + paid->NomVal();
          }
        if (FProduct == PROD_GQ && aFullCurrentYear && Y == cur) cash += Balance->FindVal("PFFull", Y, PartyID, 0);
      } else if (auto* b = ItemAs<TBankAccount>(fi); b && b->PaidValues) {
        cash += PayNom(b, Y);
      }
    }
    // In the wind-up year, the amount for the preferred shares is held back from the cash before
    // it is stored, and the result stops at 0: 1000 of cash against 1200 of shares leaves 0.
    if (BeforePDCash && corp && corp->WindUp && corp->WindUpRedeemShares && corp->WindUpYear() == Y)
      cash = std::max(0.0, cash - corp->WindUpRedeemSharesPreferredSharesAmount);
    List.PutVal(Y, cash);
  }
}

// Runs GetCashOnHand for the single year and, on request, adds the cash of the party in the linked
// model.
double TModelData::GetCashOnHandByYear(std::int32_t Year, std::int32_t PartyID, bool aFullCurrentYear,
                                       bool BeforePDCash, bool OnAutoWDFromKXCalc) {
  TIndDblList one;
  GetCashOnHand(one, PartyID, aFullCurrentYear, BeforePDCash, Year);
  double r = one.GetVal(Year);
  const TDoingRec& linked = DoingAutoWDFromLinkedSolution;
  // A link back to this same model is ignored, since it would count the cash twice. The nested
  // call passes false for the link flag, so the linked model does not follow a link of its own and
  // two models linked to each other cannot recurse endlessly.
  if (OnAutoWDFromKXCalc && linked.Act && linked.ImpMD && linked.ImpMD != this)
    r += linked.ImpMD->GetCashOnHandByYear(Year, linked.ImpPartyID, aFullCurrentYear, BeforePDCash, false);
  return r;
}

// Only the CDA_D balance is held at 0 by itself; the other two enter with their sign. With CDA_D
// -100, LRIP_D 50, GRIP_D 200 and automatic dividends of 80, the result is 0 + 250 - 80 = 170. The
// final result is never negative.
double TModelData::GetFreeDividendsPoolByYear(std::int32_t Year, std::int32_t PartyID) {
  const TBalance& b = *Balance;
  const double pools = std::max(0.0, b.FindVal("CDA_D", Year, PartyID, 0)) + b.FindVal("LRIP_D", Year, PartyID, 0) +
                       b.FindVal("GRIP_D", Year, PartyID, 0);
  const auto* autoWD = ItemAs<TCDiv>(FindByEntryIDOwned({kAutoWDDividendEntry}, PartyID, false));
  return std::max(0.0, pools - (autoWD ? autoWD->PaySumByYear(Year) : 0));
}

// Zeroes the 101 years from the current one before adding, so whatever List held for them is lost.
// Amounts from other sources must be added afterwards or kept in a list of their own.
void TModelData::GetRedemShares(TYearsArray& List, std::int32_t PartyID, bool IncludeEstateFreeze) {
  const std::int32_t cur = GetCurrentYear(PartyID);
  for (std::int32_t Y = cur; Y <= cur + kCashYears; ++Y) List.SetItem(Y, 0);
  TFinItemList classes;
  FindByClassOwned(&classes, {ItemClassOf(icl::TCorpShare)}, PartyID, false);
  for (TFinItem* fi : classes) {
    auto* cs = ItemAs<TCorpShare>(fi);
    if (!cs) continue;
    for (const TPCSharesOpRec& op : cs->aRedeem) {
      if (!IncludeEstateFreeze && !cs->isRedeemEstateFreezeCash(op.EstateFreeze)) continue;
      const std::int32_t Y = YearOf(cs->ToFinDate(op.Date));
      // Several redemptions in one year accumulate, each as its proceeds less the commission: 100
      // shares at 10 with a commission of 25 add 975.
      List.SetItem(Y, List.GetItem(Y) + op.Num * op.Price - op.Com);
    }
  }
}

// Adds to what List already holds and clears nothing, unlike GetRedemShares. Without model
// information, or with NEEDS_NONE, List stays untouched.
void TModelData::GetInsuranceRedemShares(TYearsArray& List, std::int32_t PartyID) {
  if (!FPModelInfo || FPModelInfo->Needs == NEEDS_NONE) return;
  for (const TRedemptionSharesRecord& r : RedemptionSharesList)
    if (r.WhyBuysID == PartyID) List.SetItem(r.RedemYear, List.GetItem(r.RedemYear) + r.Count * r.ShareValue);
}

double TModelData::GetRedemSharesAndInsuranceRedemSharesByYear(std::int32_t PartyID, std::int32_t Year,
                                                               bool IncludeEstateFreeze) {
  TYearsArray own, insured;
  GetRedemShares(own, PartyID, IncludeEstateFreeze);
  GetInsuranceRedemShares(insured, PartyID);
  return own.GetItem(Year) + insured.GetItem(Year);
}

// Fills Result from the one dividend item that DivType selects; a type other than DIV_CASH reads
// the promissory-note item. Without a corporation or that item, Result is left alone.
void TModelData::GetCashDiv(TParticipant* Corp, TCrpShrType ShareType, TIndDblList& Result, TDivType DivType,
                            TCrpShrCls ShareClass) {
  if (!Corp) return;
  const std::int32_t entry = DivType == DIV_CASH ? kCashDividendEntry : kPNCashDividendEntry;
  auto* d = ItemAs<TCDiv>(FindByEntryIDOwned({entry}, Corp->ID, false));
  if (!d) return;
  // The zeros go in first, up to one year past the end date, so that years without a row of the
  // wanted type and class still have an entry. The matching rows are put after them.
  for (std::int32_t Y = YearOf(d->dtStart()); Y <= YearOf(d->dtEnd()) + 1; ++Y) Result.PutVal(Y, 0);
  for (const auto& row : d->CDivPays)
    if (row->ShareType() == ShareType && row->ShareClass() == ShareClass) Result.PutVal(row->Year(), row->Value());
}

}  // namespace zq
