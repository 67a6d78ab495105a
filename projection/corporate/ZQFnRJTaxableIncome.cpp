// From the capital gains to the manufacturing and processing deduction: schedule 6 (the gains of
// the year and their taxable part), schedule 7 (aggregate investment income, the foreign-tax bases,
// partnership business income and the income eligible for the small-business deduction), the
// deduction lines and taxable income, the small-business deduction with its reductions for taxable
// capital and passive income, and the manufacturing and processing profits deduction.
#include <algorithm>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty_Shares.h"
#include "items/corporate/ZQFnJointVenture.h"
#include "projection/corporate/ZQFnRJEngine.h"
#include "projection/corporate/ZQFnRJPools.h"
#include "projection/corporate/ZQFnRJStepUtil.h"

namespace zq {

namespace {

double TaxIncGeoSum(const TGeoVals& v) {
  double s = 0;
  for (double x : v) s += x;
  return s;
}

// A decimal setting of the party's item of the entry; 0 without the item or the setting.
double TaxIncItemSetting(TCorpRunContext& c, std::int32_t EntryID, const char* Name) {
  TFinItem* item = c.md->FindByEntryIDOwned({EntryID}, c.PartyID);
  return item ? StrToFloatDefDot(item->GetSpecProp(Name), 0) : 0;
}

// Every value of the line's entry of the year, with the party it belongs to (all parties, in
// list order).
template <class F>
void TaxIncEachPartyValue(const TCorpRunContext& c, TAcNum Line, F f) {
  if (const TAccountDate* d = c.Lines.Date(Line))
    for (const TAccountVal* v : *d) f(v->PeopleID, v->Val());
}

bool TaxIncIsAssociated(TParticipant* p) {
  auto* corp = dynamic_cast<TCorporation*>(p);
  return corp && corp->CorpFlags.Contains(CORPF_ASSOC);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Capital gains

void CorpCapitalGains(TCorpRunContext& c, bool) {
  TPValPRec& P = c.ValRec->P;
  auto L = [&c](TAcNum l) { return c.LineValue(l, 0); };

  // Listed personal property: the gain less the usable losses of the six years before.
  const double g = L(anB6s654);
  c.SetLine(anT6s654, g);
  double l = 0, oldest = 0;
  SumPoolFromYear(c, c.Lines.Account(anT4s579), c.YearCalc - 7, l, oldest);
  double m = std::max(0.0, std::min(g, l));
  c.SetLine(anT4s530M, m);
  m = CorpManualUse(c, CRDUSE_PPROPLOSS, m);
  c.SetLine(anT4s530P, m);
  c.SetLine(anT6s655, m);
  c.SetLine(anT6sF, g - m);
  c.SetLine(anT6sG2, L(anT6sG) + TaxIncItemSetting(c, 862, "BIL"));

  P.v6sH = L(anT6sA) + L(anT6sB) + L(anT6sC) + L(anT6sD) + L(anT6sE) + std::max(0.0, L(anT6sF));
  c.SetLine(anT6sH, P.v6sH);
  double h = L(anT6sA50) + L(anT6sB50) + L(anT6sC50) + L(anT6sD50) + L(anT6sE50) + L(anB6s65450);
  if (c.YearCalc == 2024) h += CorpNamedVal(c, "B6sACRD", 2024);
  c.SetLine(anT6s890, P.v6sH);
  c.SetLine(anT6sN, P.v6sH);
  const double d = std::max(0.0, TaxIncGeoSum(c.ValRec->Y.PCDVals)) + L(anB6s895);
  c.SetLine(anT6s895, d);

  // The reductions come off the half-rate gains first, the rest off the gains at the year's rate.
  double n = P.v6sH - h;
  double r = L(anT6s896) + d;
  const double u = std::min(r, h);
  h -= u;
  r -= u;
  n -= r;
  P.v6sP = n + h;
  c.SetLine(anT6sP, P.v6sP);
  P.v6sW = std::max(0.0, c.md->GetCGRATE(c.YearCalc) * n + 0.5 * h);
  c.SetLine(anT6sW, P.v6sW);
}

// ---------------------------------------------------------------------------------------------
// Aggregate investment income, foreign income, partnership business income and taxable income

void CorpTaxableIncome(TCorpRunContext& c, bool) {
  TPValPRec& P = c.ValRec->P;
  TPValYRec& Y = c.ValRec->Y;
  auto L = [&c](TAcNum l) { return c.LineValue(l, 0); };
  const double rate = c.md->GetCGRATE(c.YearCalc);

  // Taxable capital gains of the investment income.
  double n = L(anT6sA) + L(anT6sB) + L(anT6sC) + L(anT6sD) + L(anT6sE) + L(anT6s654);
  double h = L(anT6sA50) + L(anT6sB50) + L(anT6sC50) + L(anT6sD50) + L(anT6sE50) + L(anB6s65450);
  double r = L(anT6s896) + L(anT6s895);
  n = std::max(0.0, n - h);
  const double u = std::min(r, h);
  h -= u;
  r -= u;
  n -= r;
  P.v7s002 = rate * n + 0.5 * h;
  c.SetLine(anT7s002, P.v7s002);
  const double w = L(anT6sG2);
  c.SetLine(anT7s012, w);
  c.SetLine(anT7s022, P.v332);
  const double z = std::max(0.0, P.v7s002 - (w + P.v332));

  // Investment income.
  const TGeoVals& gi = Y.GeoIVals;
  P.v7s032 = TaxIncGeoSum(Y.GeoDVals) + L(anB7s032) + L(anT125s8093) + L(anT125s8094) + L(anT125s8103) + L(anGRIPI) +
             L(anLRIPI) + gi[1] + gi[2] + gi[3] + gi[0];
  c.SetLine(anT7s032, P.v7s032);
  c.SetLine(anT7s062, P.v320);
  P.v7sL = P.v7s032 - P.v320;
  P.v7s082 = std::max(0.0, L(anT7s082));
  P.vAii = std::max(0.0, z + P.v7sL - P.v7s082);
  c.SetLine(anT7s092, P.vAii);
  c.SetLine(anT440, P.vAii);
  c.SetLine(anT7s745, std::max(0.0, P.v7s002 - w) + (P.v7s032 - L(anT3s240CC)) + P.v7s082);

  // Foreign income.
  const TGeoVals& pcg = Y.PCGVals;
  const double fc = (L(anB7s001) + pcg[1] + pcg[2] + pcg[3]) * rate + 0.5 * L(anB7s00150);
  c.SetLine(anT7s001, fc);
  const double b = L(anB7s019);
  const double z2 = L(anT125s8091) + L(anT125s8095) + std::max(0.0, b) - CorpNamedVal(c, "-8871");
  c.SetLine(anT7s019, z2);
  c.SetLine(anT7s049, 0);
  const double fl = std::max(0.0, -b);
  c.SetLine(anT7s069, fl);
  c.SetLine(anT7s079, std::max(0.0, fc + z2 - fl));
  const double t631 = std::max(0.0, (rate != 0 ? fc / rate : 0) + z2 - fl);
  c.SetLine(anT631_, t631);
  P.v632 = t631 * c.md->FTXNB / 100;
  c.SetLine(anT632, P.v632);
  c.SetLine(anT636, std::max(0.0, L(anT7s500) * c.md->FTXB / 100));

  // Partnership business income: the party's share of each partnership it is a partner of.
  P.v7s350 = P.v7s385 = P.v7s360 = 0;
  if (CorpHasFlag(c, CORPF_SBD)) {
    TaxIncEachPartyValue(c, anT7s300, [&](std::int32_t partnership, double value) {
      auto* jvo = dynamic_cast<TJVOwnership*>(c.md->Balance->JVOwnerships.Find(partnership));
      TSharesList* owners = jvo ? jvo->GetOwners(c.YearCalc) : nullptr;
      const TPayer* me = owners ? owners->FindByPartyID(c.PartyID) : nullptr;
      if (!me || me->Share <= 0) return;
      const double s = me->Share;
      P.v7s300 = value;
      P.v7s310 = P.v7s300 * s / 100;
      P.v7s315 = 0;
      P.v7s320 = P.v7s310 + P.v7s315;
      if (P.v7s320 < 0) P.v7s380 -= P.v7s320;
      P.v7s325 = 365;
      P.v7s330 = std::max(0.0, CorpPartyValueIn(c.Lines.Date(anB7s330), partnership));
      // The partnership's business limit shared by the partner's share.
      if (P.v7s330 > 0) P.v7s330 = 500000.0 * s / 100 * P.v7s325 / 365;
      P.v7s3H = std::max(0.0, P.v7s320 - P.v7s330);
      P.v7s340 = std::min(P.v7s320, P.v7s330);
      P.v7s350 += P.v7s320;
      P.v7s385 += P.v7s3H;
      P.v7s360 += P.v7s340;
    });
    c.SetLine(anT7s360, P.v7s360);
    P.v7s370 = std::max(0.0, -L(anB7s370));
    c.SetLine(anT7s370, P.v7s370);
    c.SetLine(anT7s380, P.v7s380);
    const double t = std::min(P.v7s370 + P.v7s380, P.v7s385);
    c.SetLine(anT7s390, t);
    P.v7s400 = P.v7s360 + t;
    c.SetLine(anT7s400, P.v7s400);
    c.SetLine(anT7s350, P.v7s350);
    if (P.v7s350 >= 0) c.SetLine(anT7s450, P.v7s350 + P.v7s380 - P.v7s400);
  }

  // Income eligible for the small-business deduction.
  double a = P.v300 - CorpNamedVal(c, "TI_BUSNOTSBD") + L(anT1s406);
  double s = L(anT7s500) + P.v6sW;
  c.SetLine(anT7s501_, P.v6sW);
  const double k = P.v7s032 - L(anT7s042) - L(anT7s052) - P.v7s082;
  c.SetLine(anT7s6W, k);
  s += k;
  const double p = CorpHasFlag(c, CORPF_PSB) ? CorpNamedVal(c, "TI_BUS") : 0;
  s += p;
  c.SetLine(anT432, p);
  c.SetLine(anT434, p);
  c.SetLine(anT7s520, s);
  a -= s;
  c.SetLine(anT7s6Y, a);
  P.v7s6DD = p > 0 ? 0 : std::max(0.0, a - L(anT7s450));
  c.SetLine(anT7s6DD, P.v7s6DD);

  // The deductions and taxable income.
  c.SetLine(anT311, P.v311);
  c.SetLine(anT313, P.v313);
  c.SetLine(anT314, P.v314);
  c.SetLine(anT320, P.v320);
  c.SetLine(anT331, P.v331);
  c.SetLine(anT332, rate * P.v332);
  c.SetLine(anT333, P.v333);
  c.SetLine(anT334, P.v334);
  c.SetLine(anT335, P.v335);
  Y.v360 = std::max(0.0, P.v300 - P.NIC);
  c.SetLine(anT360, Y.v360);
}

// ---------------------------------------------------------------------------------------------
// Small-business deduction

void CorpSmallBusinessDeduction(TCorpRunContext& c, bool) {
  TPValRec& R = *c.ValRec;
  TPValPRec& P = R.P;
  R.Y.v400 = 0;
  R.Y.v426 = 0;
  const TCorporation* corp = CorpOf(c);
  if (!corp || !corp->CorpFlags.Contains(CORPF_SBD) || !corp->CorpFlags.Contains(CORPF_CCPC)) return;
  const double capital = c.LineValue(anB415, 0);
  if (!(capital < CorpConst(c, 15000000.0))) return;
  const bool assoc = corp->CorpFlags.Contains(CORPF_ASSOC);

  const double t400 = P.v7s6DD;
  c.SetLine(anT400, t400);
  R.Y.v400 = t400;
  const double t405 = std::max(0.0, R.Y.v360 - c.LineValue(anT632, 0) * 100 / CorpConst(c, 28.0));
  c.SetLine(anT405, t405);

  // The business limits of the year, allocated within an associated group.
  const double pct = assoc ? c.LineValue(anB410, 0) : 100;
  const double lim = RoundToDecimals(R.vSBDLimit * pct / 100, 0);
  c.SetLine(anT410, lim);
  const double limProv = RoundToDecimals(R.vSBDLimitProv * pct / 100, 0);

  // The reduction for taxable capital (none inside an associated group).
  const double k = assoc ? 0 : capital;
  const double t415 = std::max(0.0, (k - CorpConst(c, 10000000.0)) * CorpConst(c, 0.00225));
  c.SetLine(anT415, t415);
  const double divisor = CorpConst(c, 90000.0);
  const double t416 = lim * t415 / divisor;
  c.SetLine(anT416_, t416);
  const double t416Prov = limProv * t415 / divisor;

  // The reduction for passive income, the group's included.
  double passive = PrevYearAdjAggInvIncome(c, c.Party);
  if (assoc)
    for (int i = 0; i < c.md->Participants.Count(); ++i) {
      TParticipant* other = c.md->Participants.Get(i);
      if (other->ID == c.PartyID || !TaxIncIsAssociated(other)) continue;
      passive += PrevYearAdjAggInvIncome(c, other);
    }
  c.SetLine(anT417, passive);
  const double t418 = std::max(0.0, passive - CorpConst(c, 50000.0));
  c.SetLine(anT418_, t418);
  const double t421 = lim * t418 / CorpConst(c, 100000.0);
  c.SetLine(anT421, t421);
  const double t421Prov = limProv * t418 / CorpConst(c, 100000.0);

  const double t422 = std::max(t416, t421);
  c.SetLine(anT422, t422);
  const double t422Prov = std::max(t416Prov, t421Prov);
  const double t426 = std::max(0.0, lim - t422);
  c.SetLine(anT426, t426);
  R.Y.v426 = t426;
  const double limProvReduced = std::max(0.0, limProv - t422Prov);
  c.SetLine(anT428, t426);

  P.vMin400_405_410_428 = std::min({t400, t405, lim, t426});
  P.vMin400_405_410_428_NS = P.vMin400_405_410_428;
  P.vMin400_405_410_428_PR = std::min({t400, t405, limProv, limProvReduced});
  P.vMin400_405_410 = std::min({t400, t405, lim});
  P.vMin400_405_428 = std::min({t400, t405, t426});
  P.vMin400_405_428_ON = P.vMin400_405_428;
  c.SetLine(anT430, CorpConst(c, 0.19) * P.vMin400_405_410_428);
}

// ---------------------------------------------------------------------------------------------
// Manufacturing and processing profits deduction

void CorpManufacturingDeduction(TCorpRunContext& c, bool) {
  TPValRec& R = *c.ValRec;
  TPValPRec& P = R.P;
  const double m = c.LineValue(anB27sMPPD, 0) + c.LineValue(anB27s200, 0);
  // At least a tenth of the total revenue (compared as 10 x m, so that exactly a tenth qualifies).
  if (!(m > 0) || 10 * m < std::max(0.0, R.Y.v8299)) return;

  double s = c.LineValue(anT7s6DD, 0);
  if (TaxIncIsAssociated(c.Party))
    TaxIncEachPartyValue(c, anT7s6DD, [&](std::int32_t party, double value) {
      if (party != c.PartyID && TaxIncIsAssociated(c.md->Participants.FindByID(party))) s += value;
    });
  c.SetLine(anT27s200, s);
  const double B = std::max(0.0, s - P.vMin400_405_410_428);
  P.v27sB9 = B;
  const double H = std::max(0.0, R.Y.v360 - (P.vMin400_405_410_428 + P.vAii +
                                              CorpConst(c, 4.0) * c.LineValue(anT636, 0)));
  P.v27sH9 = H;
  const double least = std::min(B, H);
  c.SetLine(anT616, CorpConst(c, 0.13) * least);
  c.SetLine(anT27sLB9H9, least);
}

}  // namespace zq
