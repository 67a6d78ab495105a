// A corporation's redemptions of its own shares and its capital dividend account in the year
// engine: the cost of the redemptions (from the CDA first, up to each class's CDA balance), the
// CDA of the year and the part of it left to pay capital dividends from.
#include <algorithm>

#include "foundation/ZQFnParty.h"
#include "items/corporate/ZQFnCCShares.h"
#include "items/corporate/ZQFnCDiv.h"
#include "items/corporate/ZQFnPCShares.h"
#include "model/ZQFnModels.h"
#include "platform/ZQDateTime.h"
#include "projection/corporate/ZQFnRJEngine.h"
#include "projection/corporate/ZQFnRJHolders.h"
#include "projection/corporate/ZQFnRJStepUtil.h"

namespace zq {

namespace {

// The last year record of the holding for Year; nil without one.
TPCSharesYear* LastRecordOfYear(const TCCShareDtl& d, std::int32_t Year) {
  if (!d.lTTL) return nullptr;
  for (auto it = d.lTTL->rbegin(); it != d.lTTL->rend(); ++it)
    if ((*it)->Year == Year) return it->get();
  return nullptr;
}

bool IsOwnShareDetail(const TCorpRunContext& c, const TCCShareDtl& d) {
  return d.CCShs && d.Corp && d.Corp == c.Party;
}

}  // namespace

void CorpOwnShareRedemptions(TCorpRunContext& c, bool FirstRun) {
  TCorporation* corp = CorpOf(c);
  if (!corp || !c.ValRec) return;
  TPValRec& r = *c.ValRec;
  const std::int32_t year = c.YearCalc;
  const auto L = [&c](TAcNum l) { return c.LineValue(l, 0); };

  // What the redemptions cost: the part within each class's CDA balance of last year and the rest.
  double cdaPart = 0, otherPart = 0;
  for (const auto& dp : c.aCCShareDtl) {
    TCCShareDtl& d = *dp;
    if (!IsOwnShareDetail(c, d)) continue;
    TPCSharesYear* found = LastRecordOfYear(d, year - 1);
    std::unique_ptr<TPCSharesYear> scratch;
    const TPCSharesYear* rec = found;
    if (FirstRun && found) {
      // The first run works on a copy of last year's totals and leaves the record alone.
      scratch = std::make_unique<TPCSharesYear>(found, year - 1);
      TPCSharesOpArray ops;
      d.CCShs->GetYearOps(d.aBuySell, scratch.get(), ops);
      d.CCShs->CalcYearTotals(ops, found, scratch.get(), d.CurPrice);
      rec = scratch.get();
    }
    if (!rec) continue;
    const double redeemed = TPCSharesYear::Total(rec->slRdmL);
    const double cda = std::max(0.0, std::min(redeemed, d.CCShs->CDABalance.GetVal(rec->Year)));
    cdaPart += cda;
    otherPart += TPCSharesYear::Total(rec->slRdmD) + std::max(0.0, redeemed - cda);
  }
  const double total = cdaPart + otherPart;
  if (total > 0) {
    for (TAcNum l : {anE1, anE1_E, anE1_E_CORP, anE1_E_CORP_RDM}) c.SumLine(l, total);
  }
  c.SetLine(anT3s430, L(anB3s430));
  c.SetLine(anT3s460, 0);
  c.SetLine(anT3s450, 0);

  // The account at the start of the year: the amount entered for the first year, later last
  // year's account less last year's capital dividends (never below 0 through them).
  TBalance& b = *c.md->Balance;
  TCDiv* div = ItemAs<TCDiv>(b.CDivs[DIV_CDA].Find(c.PartyID));
  const std::int32_t first = std::max(corp->GetCurrentYear(), YearOf(corp->Birthday()));
  double z = year == first ? (div ? div->CurVal : 0) : c.PrevYearLineValue(anCDA_D);
  double paid = div && corp->GetCurrentYear() < year ? div->PaySumByFullYear(year - 1) : 0;
  if (z < paid) paid = std::max(0.0, z);
  z -= paid;

  // The year's additions: the untaxed part of the gains, the capital dividends received, the
  // insurance proceeds above the policies' cost base.
  const double h = CorpNamedVal(c, "B125s821150");
  const double g = L(anT6s895) + L(anT6s896);
  const double gains = L(anT125s8210) + (L(anT125s8211) - h) - g;
  z = (1 - c.md->GetCGRATE(year)) * gains + 0.5 * h + z + g + L(anCDAI) + CorpNamedVal(c, "TR_D_CDA");
  double insurance = L(anI1_INS_L);
  if (insurance != 0) insurance -= c.SumPolicyACBOfEntries(year, true);
  c.SetLine(anCDA_FromIns, insurance);
  z += insurance;
  double w = r.S.CDA + z;

  // The redemptions take their CDA part first; the second run spreads the account over the
  // classes by what each redeems this year.
  if (w > 0 && cdaPart > 0) {
    if (!FirstRun) {
      for (const auto& dp : c.aCCShareDtl) {
        TCCShareDtl& d = *dp;
        if (!IsOwnShareDetail(c, d)) continue;
        const TPCSharesYear* rec = LastRecordOfYear(d, year);
        const double v = rec ? TPCSharesYear::Total(rec->slRdmL) : 0;
        d.CCShs->CDABalance.PutVal(year, v / cdaPart * w);
      }
    }
    const double used = std::min(cdaPart, w);
    cdaPart -= used;
    z -= used;
    w -= used;
  }

  // Shares bought with insurance proceeds under a shareholder agreement.
  const TModelInfoRec* info = c.md->PModelInfo();
  if (info && info->Needs != NEEDS_NONE) {
    TCDiv* ins = ItemAs<TCDiv>(b.CDivs[IREDEM_CASH].Find(c.PartyID));
    const double insPaid = ins ? ins->PaySumByYear(year) : 0;
    double remaining = z;
    for (TFinItem* fi : c.lCCShares) {
      auto* sh = ItemAs<TCCShares>(fi);
      if (!sh || sh->IRYear != year || sh->IRCorpID != c.PartyID) continue;
      if (sh->IRType != SHAGR_SALE && sh->IRType != SHAGR_REDEEM) continue;
      double value = 0;
      for (const TRedemptionSharesRecord& rs : c.md->RedemptionSharesList)
        if (rs.ShareUID == sh->UID()) value = rs.Count * rs.ShareValue;
      const double pay = std::min(value, insPaid);
      const double cdaPay = std::min(pay, remaining);
      sh->IRPaySum.PutVal(year, pay);
      sh->IRCDAPaySum.PutVal(year, cdaPay);
      remaining = std::max(0.0, remaining - cdaPay);
    }
    z = std::max(0.0, z - insPaid);
  }

  z += r.S.WindUpTrCDA;
  c.SetLine(anCDA_DBR, z);
  c.SetLine(anCDA_D, z);
  c.CDAPayable = w;
}

}  // namespace zq
