// A corporation's year-end cash in the engine: the automatic pay-down of liabilities from surplus
// cash, the year's cash flow carried into the portfolio, the pool dividends and the capital
// dividend shareholder loans paid from the cash, and the schedule 3 dividend lines with the
// refundable amounts that follow from them.
#include "projection/corporate/ZQFnRJYearEndCash.h"

#include <algorithm>
#include <numeric>

#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnPay.h"
#include "items/corporate/ZQFnCCShares.h"
#include "items/corporate/ZQFnCDiv.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnCurrent.h"
#include "platform/ZQDateTime.h"
#include "projection/corporate/ZQFnRJDividendPools.h"
#include "projection/corporate/ZQFnRJEngine.h"
#include "projection/corporate/ZQFnRJHolders.h"
#include "projection/corporate/ZQFnRJStepUtil.h"

namespace zq {

void CorpPublishRunningCash(TCorpRunContext& c, bool Ownership) {
  TPortfolio* pf = c.ValRec ? c.ValRec->Portfolio : nullptr;
  if (!pf) return;
  const double v = c.ValRec->S.POWNext;
  if (Ownership && pf->Ownership)
    if (TPay* own = pf->Ownership->PayByYear(c.YearCalc)) own->SetNomVal(v);
  if (pf->ValueBeforeAutoPD) pf->ValueBeforeAutoPD->PayByYearEx(c.YearCalc)->SetNomVal(v);
}

bool CorpPaysDownFirst(const TCorpRunContext& c) { return c.Party && c.Party->GetTaxVal(TAX_LIABAUTOPDBD) == 1; }

void CorpAutoPayDown(TCorpRunContext& c, double ValPF, bool ContribCash, bool Liabilities) {
  double already = 0;
  c.md->CalcLiabilitiesAndTFSAAutoPD(c.YearCalc, 0, c.Party, -1, ValPF, 0, 0, ContribCash, Liabilities, false, false,
                                     already);
}

namespace {

double YeSumGeo(const TGeoVals& v) { return std::accumulate(v.begin(), v.end(), 0.0); }

void YeClearPaidValues(TCorpRunContext& c) {
  TPortfolio* pf = c.ValRec->Portfolio;
  if (pf && pf->PaidValues)
    if (TPay* p = pf->PaidValues->PayByYear(c.YearCalc)) p->SetNomVal(0);
}

}  // namespace

// A corporation pays down before its dividends only when it chose so; a joint venture pays down
// after its partners are paid, with its contributions from spare cash.
void CorpPayDownLiabilities(TCorpRunContext& c, bool FirstRun) {
  if (FirstRun || FullYearPass || !c.ValRec || !c.Party || !c.md) return;
  TPValRec& r = *c.ValRec;
  if (CorpOf(c)) {
    CorpAutoPayDown(c, r.S.POWNext, false, CorpPaysDownFirst(c));
    return;
  }
  CorpAutoPayDown(c, r.S.POWNext - (c.LineValue(anI1, 0) - c.LineValue(anE1, 0)), true, !CorpPaysDownFirst(c));
}

void CorpWindUpDividendsAndCDALoans(TCorpRunContext& c, bool FirstRun) {
  TCorporation* corp = CorpOf(c);
  if (!corp || !c.ValRec) return;
  TPValRec& r = *c.ValRec;
  const std::int32_t year = c.YearCalc;
  const auto L = [&c](TAcNum l) { return c.LineValue(l, 0); };

  c.POWNextBeforeYearEnd = r.S.POWNext;
  r.S.POWNext += L(anI1) - L(anE1);
  const double pcg = corp->GetCurrentYear() != year ? r.Y.PCGVals[0] : 0;
  c.SetLine(anCDivCalc, YeSumGeo(r.Y.GeoIVals) + YeSumGeo(r.Y.GeoDVals) + pcg - r.Y.GeoDVals[0] / 3 +
                            (L(anGRIP_D) + L(anLRIP_D)) / 3);
  CorpPublishRunningCash(c);
  if (FullYearPass) return;

  YeClearPaidValues(c);
  c.DeclaredDividends = 0;
  c.Sch3TaxablePaid = 0;
  c.Sch3EligiblePaid = 0;
  double cash = c.md->GetCashOnHandByYear(year, c.PartyID, false, true, false);
  // The pool items in their order, those paying all the cash last.
  std::vector<TCDiv*> items, allCash;
  for (TDivType k : {DIV_CDA, DIV_GRIP, DIV_LRIP})
    if (TCDiv* d = CorpDivItem(c, k)) (d->InpType == CDivINP_ALLCASH ? allCash : items).push_back(d);
  items.insert(items.end(), allCash.begin(), allCash.end());
  PayPoolDividendsFromCash(c, FirstRun, items, c.DeclaredDividends, cash, c.Sch3EligiblePaid, c.Sch3TaxablePaid);
  c.md->RJRecalcCDADividendsShareholderLoans(c.PartyID, year, true);
}

void CorpSchedule3DividendLines(TCorpRunContext& c, bool) {
  TCorporation* corp = CorpOf(c);
  if (!corp || !c.ValRec) return;
  TPValRec& r = *c.ValRec;
  const std::int32_t year = c.YearCalc;
  const auto L = [&c](TAcNum l) { return c.LineValue(l, 0); };

  c.SetLine(anT100s3700, c.DeclaredDividends);
  double G = L(anB3s430), E = L(anB3s440);
  double& CH = c.Sch3TaxablePaid;
  double& CI = c.Sch3EligiblePaid;
  CH += G + E + L(anGRIP_RDM_ASDIV) + L(anLRIP_RDM_ASDIV);
  CI += E + L(anGRIP_RDM_ASDIV);
  c.SetLine(anT3s460, CH);

  // What connected holders receive.
  TCDiv* lrip = CorpDivItem(c, DIV_LRIP);
  TCDiv* grip = CorpDivItem(c, DIV_GRIP);
  const bool beforeNewRules = year < corp->NewRulesStartYear();
  for (const auto& dp : c.aCCShareDtl) {
    TCCShareDtl& d = *dp;
    if (!d.CCShs || !d.Corp || d.Corp->ID != c.PartyID || !d.CCShs->isCorpConnected) continue;
    if (!d.CorpShare || !d.CorpShare->CrpShr) continue;
    const TCrpShrType t = d.CorpShare->CrpShr->FShareType;
    const TCrpShrCls k = d.CorpShare->CrpShr->FShareClass;
    const double p = c.md->GetProcentSharesOwned(d.CCShs, c.PartyID, EncodeDate(year, 12, 30));
    const std::int32_t holdingID = d.CCShs->ItemID();
    G += p * (lrip ? lrip->PaySumFotShareByFullYear(t, k, year) : 0) +
         d.CorpShare->GetRedemptionsTreatedAsDividends(year, DIV_LRIP, holdingID);
    const double g = grip ? grip->PaySumFotShareByFullYear(t, k, year) : 0;
    E += p * g;
    // Before the new rules eligible dividends to connected holders count twice.
    if (beforeNewRules) E += p * g;
    E += d.CorpShare->GetRedemptionsTreatedAsDividends(year, DIV_GRIP, holdingID);
  }
  c.SetLine(anT3s430, G + E);
  c.SetLine(anT3s440, E);
  c.SetLine(anT3s450, CH - (G + E));
  c.SetLine(anT3s455, CI - E);
  c.SetLine(anT3s465, CI);

  const double rate = CorpConst(c, 0.3833);
  r.P.v3s3A = rate * CI;
  r.P.v3s3B = rate * (CH - CI);
  c.SetLine(anT3s3A, r.P.v3s3A);
  c.SetLine(anT3s3B, r.P.v3s3B);
}

}  // namespace zq
