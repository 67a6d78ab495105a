// The deductions from net income of the corporate year engine: the gifts of schedule 2 and the
// loss carry-overs of schedule 4. Each deduction is claimed against the room left in net income
// (v300 - NIC), up to the party's manual amount of the year; the pools' yearly entries are reduced
// only in the second run (the first run computes only).
#include <algorithm>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty_Shares.h"
#include "items/assets/ZQFnAssetPreciable.h"
#include "items/assets/ZQFnBldLnd.h"
#include "items/core/ZQFnPay.h"
#include "platform/ZQDateTime.h"
#include "projection/corporate/ZQFnRJEngine.h"
#include "projection/corporate/ZQFnRJPools.h"
#include "projection/corporate/ZQFnRJStepUtil.h"

namespace zq {

namespace {

// A pool's amounts before YearCalc: the usable ones and those of the start year (expiring now);
// both 0 when the party no longer sums its pools.
void CorpSumGiftPool(const TCorpRunContext& c, TAcNum Pool, std::int32_t StartYear, double& a, double& e) {
  a = e = 0;
  if (CorpSumsPools(c)) SumPoolFromYear(c, c.Lines.Account(Pool), StartYear, a, e);
}

void CorpSumLossPool(const TCorpRunContext& c, TAcNum Pool, double& a, double& e) {
  a = e = 0;
  if (CorpSumsPools(c)) SumNonCapitalLossPool(c, c.Lines.Account(Pool), a, e);
}

// The party's gains and recapture on gifts of depreciable property of the year, from the gift
// pays of the buildings: three "*"-separated numbers per party.
void CorpAddDepreciableGifts(TCorpRunContext& c) {
  TPValPRec& P = c.ValRec->P;
  for (TFinItem* item : c.lBldLnd) {
    auto* bl = dynamic_cast<TBldLnd*>(item);
    if (!bl || !bl->Building || !bl->Building->DonCG) continue;
    TPay* pay = bl->Building->DonCG->PayByYear(c.YearCalc);
    if (!pay) continue;
    TSharesList shares;
    shares.SetAsString(pay->Props(), c.md->Participants);
    const TPayer* payer = shares.FindByPartyID(c.PartyID);
    if (!payer) continue;
    const std::vector<std::string> f = SplitFields(payer->Props.str(), '*');
    auto num = [&f](std::size_t i) { return i < f.size() ? StrToFloatDefDot(f[i], 0) : 0.0; };
    P.v2s230 += num(0);
    P.v2s231 += num(1);
    P.v2s232 += num(2);
  }
}

// One of the two gift pools claimed only against the room in net income (cultural and
// ecological gifts).
struct TGiftLines {
  TAcNum Pool, Total, Expiring, Available, Year, Max, Claim, Left;
  TCrdUseType Kind;
  int Window;
};

double CorpClaimGifts(TCorpRunContext& c, bool FirstRun, const TGiftLines& g, double WindUp, double& vYear,
                      double& vTotal) {
  TPValPRec& P = c.ValRec->P;
  double a, e;
  CorpSumGiftPool(c, g.Pool, c.YearCalc - g.Window, a, e);
  a += WindUp;
  c.SetLine(g.Total, a + e);
  c.SetLine(g.Expiring, e);
  c.SetLine(g.Available, a);
  vYear = c.LineValue(g.Year, 0);
  vTotal = a + vYear;
  const double m = std::max(0.0, std::min(vTotal, P.v300 - P.NIC));
  c.SetLine(g.Max, m);
  const double claim = CorpManualUse(c, g.Kind, m);
  P.NIC += claim;
  c.SetLine(g.Claim, claim);
  c.SetLine(g.Left, UsePoolFromYear(c, c.Lines.Account(g.Pool), c.YearCalc - g.Window, FirstRun, claim,
                                    vYear + WindUp));
  return claim;
}

// The claim rule of the loss pools: the manual amount (or Q), with what is left of Q unclaimed
// taken off the amount.
double CorpUnclaimed(const TCorpRunContext& c, TCrdUseType Kind, double Q, TAcNum ManualLine) {
  const double claim = CorpManualUse(c, Kind, Q);
  c.SetLine(ManualLine, claim);
  return std::max(0.0, Q - claim);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Charitable donations, cultural and ecological gifts

void CorpDonations(TCorpRunContext& c, bool FirstRun) {
  TPValPRec& P = c.ValRec->P;
  const TPValSRec& S = c.ValRec->S;
  P.NIC = 0;

  // In the party's first year the gifts of the five years before come from its entries.
  if (c.YearCalc == std::max(YearOf(c.Party->Birthday()), c.Party->GetCurrentYear())) {
    c.CorpFillPastYearsFromEntry(c.Lines.Account(anT2s279), -1053);
    c.CorpFillPastYearsFromEntry(c.Lines.Account(anT2s479), -1058);
    c.CorpFillPastYearsFromEntry(c.Lines.Account(anT2s579), -1054);
  }

  // Charitable donations: five years, limited by net income and the gains on gifted property.
  double a, e;
  CorpSumGiftPool(c, anT2s279, c.YearCalc - 5, a, e);
  a += S.WindUpTrRegDon;
  c.SetLine(anT2s238, a + e);
  c.SetLine(anT2s239, e);
  c.SetLine(anT2s240, a);
  P.v2s210 = c.LineValue(anT2s210, 0);
  P.v2s260 = a + P.v2s210;
  P.v2s225 = std::max(0.0, c.LineValue(anCG_CH, 0));
  c.SetLine(anT2s225, P.v2s225);
  double limit = 0;
  if (P.v2s260 > 0) {
    CorpAddDepreciableGifts(c);
    c.SetLine(anT2s230, P.v2s230);
    c.SetLine(anT2s231, P.v2s231);
    c.SetLine(anT2s232, P.v2s232);
    const double t235 = std::min(P.v2s231, P.v2s232);
    c.SetLine(anT2s235, t235);
    limit = CorpConst(c, 0.25) * (P.v2s225 + std::min(t235, P.v2s230)) + CorpConst(c, 0.75) * P.v300;
    limit = std::min(limit, P.v300);
  }
  const double m = std::max(0.0, std::min({P.v2s260, P.v300 - P.NIC, limit}));
  c.SetLine(anT2s260M, m);
  P.v311 = CorpManualUse(c, CRDUSE_REGDON, m);
  P.NIC = std::max(0.0, P.NIC + P.v311);
  c.SetLine(anT2s260, P.v311);
  c.SetLine(anT2s280, UsePoolFromYear(c, c.Lines.Account(anT2s279), c.YearCalc - 5, FirstRun, P.v311,
                                      P.v2s210 + S.WindUpTrRegDon));

  P.v313 = CorpClaimGifts(c, FirstRun,
                          {anT2s479, anT2s438, anT2s439, anT2s440, anT2s410, anT2s460M, anT2s460, anT2s480,
                           CRDUSE_CULTDON, 5},
                          S.WindUpTrCultDon, P.v2s410, P.v2s460);
  P.v314 = CorpClaimGifts(c, FirstRun,
                          {anT2s579, anT2s538, anT2s539, anT2s540, anT2s520, anT2s560M, anT2s560, anT2s580,
                           CRDUSE_ECODON, 10},
                          S.WindUpTrEcoDon, P.v2s520, P.v2s560);
}

// ---------------------------------------------------------------------------------------------
// Loss carry-overs

// The deductible part of a restricted farm loss: the first 2,500, half of the next 30,000, never
// more than the loss itself.
static double CorpRestrictedFarmLossDeductible(const TCorpRunContext& c, double Loss) {
  const double first = CorpConst(c, 2500.0);
  const double cap = CorpConst(c, 15000.0);
  return std::max(0.0, std::min(Loss, first + std::min((Loss - first) / 2, cap)));
}

void CorpLossPools(TCorpRunContext& c, bool FirstRun) {
  TPValPRec& P = c.ValRec->P;
  const TPValSRec& S = c.ValRec->S;
  const double rate = c.md->GetCGRATE(c.YearCalc);
  const TCorporation* corp = CorpOf(c);
  auto room = [&P] { return P.v300 - P.NIC; };
  auto pool = [&c](TAcNum l) { return c.Lines.Account(l); };
  double a, e;

  // Non-capital losses available.
  CorpSumLossPool(c, anT4s179, a, e);
  a += S.WindUpTrNonCapLossPartIV;
  c.SetLine(anT4s099, a + e);
  P.v4s100 = e;
  c.SetLine(anT4s100, e);
  P.v4s102 = a;
  c.SetLine(anT4s102, a);

  // Net capital losses, with the non-capital losses expiring this year.
  CorpSumGiftPool(c, anT4s279, c.YearCalc - 99, a, e);
  a += S.WindUpTrCapLoss;
  c.SetLine(anT4s200, a);
  double u = 0;
  if (P.v6sP < 0) {
    c.SetLine(anT4s210, -P.v6sP);
    u = -P.v6sP;
  }
  c.SetLine(anT4s215, P.v4s100);
  u += P.v4s100;
  P.v332 = std::max(0.0, std::min(P.v6sP, a + u));
  double Q = std::max(0.0, P.v332 - u);
  c.SetLine(anT4s225M, Q);
  P.v332 -= CorpUnclaimed(c, CRDUSE_CAPLOSS, Q, anT4s225P);
  c.SetLine(anT4s225, P.v332);
  c.SetLine(anT4s280, UsePoolFromYear(c, pool(anT4s279), c.YearCalc - 99, FirstRun, P.v332, u + S.WindUpTrCapLoss));

  // The non-capital loss of the year.
  double f = P.v300 - rate * P.v332 - P.v320;
  if (f > 0) f = 0;
  f += std::max(0.0, c.LineValue(anT4s310, 0));
  if (f > 0) f = 0;
  c.SetLine(anT4s110, -f);

  // Non-capital losses claimed.
  double v = std::max(0.0, P.v4s102);
  u = c.LineValue(anT4s110, 0);
  if (corp && corp->UseNonCapLossesToReduceTaxableDividends) v = 0;
  P.v331 = std::max(0.0, std::min(P.v300, v + u));
  Q = P.v331;
  c.SetLine(anT4s130M, Q);
  P.v331 -= CorpUnclaimed(c, CRDUSE_NCAPLOSS, Q, anT4s130P);
  P.NIC = std::max(0.0, P.NIC + P.v331);
  c.SetLine(anT4s130, P.v331);
  c.SetLine(anT4s135, P.v3s335);
  c.SetLine(anT4s180, UseNonCapitalLossPool(c, pool(anT4s179), FirstRun, P.v331 + P.v3s335,
                                            u + S.WindUpTrNonCapLossPartIV));

  P.NIC = std::max(0.0, rate * P.v332 + P.NIC);

  const bool farmForDividends = corp && corp->UseFarmLossesToReduceTaxableDividends;
  // Farm losses, then fishing losses.
  CorpSumLossPool(c, anT4s379Fr, a, e);
  a += S.WindUpTrFarmLoss;
  c.SetLine(anT4s300Fr, e);
  c.SetLine(anT4s302Fr, std::max(0.0, a));
  P.v3s345Fr = std::min(P.v3s345, a);
  if (farmForDividends) a = 0;
  u = std::max(0.0, c.LineValue(anT4s310Fr, 0));
  P.v334 = std::max(0.0, std::min(room(), std::max(0.0, a) + u));
  Q = std::max(0.0, P.v334 - u);
  c.SetLine(anT4s330MFr, Q);
  P.v334 = std::max(0.0, P.v334 - CorpUnclaimed(c, CRDUSE_FRMLOSS, Q, anT4s330PFr));
  UseNonCapitalLossPool(c, pool(anT4s379Fr), FirstRun, P.v334 + P.v3s345Fr, u + S.WindUpTrFarmLoss);

  CorpSumLossPool(c, anT4s379Fsh, a, e);
  a += S.WindUpTrFishLoss;
  c.SetLine(anT4s300Fsh, e);
  c.SetLine(anT4s302Fsh, std::max(0.0, a));
  if (farmForDividends) a = 0;
  u = std::max(0.0, c.LineValue(anT4s310Fsh, 0));
  P.v334 = std::max(0.0, std::min(room(), std::max(0.0, a) + u));
  Q = std::max(0.0, P.v334 - u);
  c.SetLine(anT4s330MFsh, Q);
  P.v334 = std::max(0.0, P.v334 - CorpUnclaimed(c, CRDUSE_FSHLOSS, Q, anT4s330PFsh));
  UseNonCapitalLossPool(c, pool(anT4s379Fsh), FirstRun, P.v3s345 - P.v3s345Fr + P.v334, u + S.WindUpTrFishLoss);

  // Farm and fishing losses together: the claims of both kinds.
  CorpSumLossPool(c, anT4s379, a, e);
  a += S.WindUpTrFarmFisPartIV;
  c.SetLine(anT4s299, a + e);
  c.SetLine(anT4s300, e);
  c.SetLine(anT4s302, a);
  u = std::max(0.0, c.LineValue(anT4s310, 0));
  a = farmForDividends ? 0 : std::max(0.0, a);
  P.v334 = std::max(0.0, std::min(room(), a + u));
  Q = std::max(0.0, P.v334 - u);
  c.SetLine(anT4s330M, Q);
  const double claimed = c.LineValue(anT4s330PFr, 0) + c.LineValue(anT4s330PFsh, 0);
  P.v334 -= std::max(0.0, Q - claimed);
  P.NIC += P.v334;
  c.SetLine(anT4s330, P.v334);
  if (c.LineValue(anT4s135, 0) == 0) c.SetLine(anT4s335, P.v3s345);
  c.SetLine(anT4s380, UseNonCapitalLossPool(c, pool(anT4s379), FirstRun, P.v334 + P.v3s345,
                                            u + S.WindUpTrFarmFisPartIV));

  // Restricted farm losses.
  const double p = std::max(0.0, c.LineValue(anT4s485, 0));
  const double deductible = CorpRestrictedFarmLossDeductible(c, p);
  c.SetLine(anT4sF, deductible);
  const double restricted = std::max(0.0, p - deductible);
  c.SetLine(anT4s398, restricted);
  CorpSumLossPool(c, anT4s479, a, e);
  a += S.WindUpTrRstFarmLoss;
  c.SetLine(anT4s399, a + e);
  c.SetLine(anT4s400, e);
  c.SetLine(anT4s402, a);
  c.SetLine(anT4s410, restricted);
  u = restricted;
  const double r = std::max(0.0, std::min(std::max(0.0, c.LineValue(anT125s9600, 0)), room()));
  P.v333 = std::max(0.0, std::min(u + a, r));
  Q = std::max(0.0, P.v333 - u);
  c.SetLine(anT4s430M, Q);
  P.v333 -= CorpUnclaimed(c, CRDUSE_RFRMLOSS, Q, anT4s430P);
  P.NIC += P.v333;
  c.SetLine(anT4s430, P.v333);
  c.SetLine(anT4s480, UseNonCapitalLossPool(c, pool(anT4s479), FirstRun, P.v333, u + S.WindUpTrRstFarmLoss));

  // Listed-personal-property losses (used in the capital gains).
  CorpSumGiftPool(c, anT4s579, c.YearCalc - 7, a, e);
  a += S.WindUpTrPersPropLoss;
  c.SetLine(anT4s499, a + e);
  c.SetLine(anT4s500, e);
  c.SetLine(anT4s502, a);
  u = std::max(0.0, -c.LineValue(anT6s654, 0));
  c.SetLine(anT4s510, u);
  const double used = c.LineValue(anT6s655, 0);
  c.SetLine(anT4s530, used);
  c.SetLine(anT4s580, UsePoolFromYear(c, pool(anT4s579), c.YearCalc - 7, FirstRun, used, u + S.WindUpTrPersPropLoss));

  // Limited-partnership losses: summed for every party.
  a = e = 0;
  SumPoolFromYear(c, pool(anT4s679), c.YearCalc - 99, a, e);
  c.SetLine(anT4s662, a);
  u = c.LineValue(anT4s670, 0);
  P.v335 = std::max(0.0, std::min(u + a, room()));
  Q = std::max(0.0, P.v335 - u);
  c.SetLine(anT4s675M, Q);
  P.v335 -= CorpUnclaimed(c, CRDUSE_LPLOSS, Q, anT4s675P);
  P.NIC += P.v335;
  c.SetLine(anT4s675, P.v335);
  c.SetLine(anT4s680, UsePoolFromYear(c, pool(anT4s679), c.YearCalc - 99, FirstRun, P.v335, u));
}

}  // namespace zq
