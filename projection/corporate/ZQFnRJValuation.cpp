// The party's value in the corporate year engine: eleven valuation methods, one line each, the
// value by the method of the party's valuation item, the value per common share as that item's
// pay of the year, and a joint venture's taxable income and value in its ownership item.
#include <algorithm>
#include <array>
#include <cmath>

#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPay.h"
#include "items/corporate/ZQFnCorpPools.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "items/corporate/ZQFnJointVenture.h"
#include "items/more/ZQFnPartInt.h"
#include "model/ZQFnCurrent.h"
#include "projection/corporate/ZQFnRJEngine.h"
#include "projection/corporate/ZQFnRJHolders.h"
#include "projection/corporate/ZQFnRJStepUtil.h"
#include "projection/corporate/ZQFnRJValuation.h"

namespace zq {

TCorpShareTotals CorpShareTotals(const TCorpRunContext& c) {
  TCorpShareTotals t;
  if (!CorpOf(c)) {
    t.Common = 100;
    return t;
  }
  if (!c.md || !c.md->Balance) return t;
  for (TFinItem* fi : c.md->Balance->CorpShares) {
    auto* cs = dynamic_cast<TCorpShare*>(fi);
    if (!cs || !cs->CrpShr || !IsItemOwnedByParty(cs, c.PartyID)) continue;
    const TCrpShr& terms = *cs->CrpShr;
    const double n = cs->NumInYear(c.YearCalc);
    if (terms.IsAsCommon()) {
      t.CommonValue += n * terms.Price;
      t.Common += n;
    } else if (terms.FShareType == SHRTYPE_PREF || terms.FShareType == SHRTYPE_CPREF ||
               terms.FShareType == SHRTYPE_RPREF) {
      t.PreferredValue += n * terms.Price;
    }
  }
  return t;
}

double CorpValuePerShare(const TCorpRunContext& c) {
  const double n = CorpShareTotals(c).Common;
  return n != 0 ? c.LineValue(anTsCVAL, 0) / n : 0;
}

namespace {

// The year of the venture's value the owner's YearCalc reads: the year before when the venture's
// year ends later than the owner's, after the first projected year.
std::int32_t ValVentureYear(TCorpRunContext& c, TParticipant* JV) {
  TPValRec* jv = c.FindPartyValRec(JV);
  if (jv && c.ValRec && jv->dtfYearEnd > c.ValRec->dtfYearEnd && c.YearCalc > c.FirstYear) return c.YearCalc - 1;
  return c.YearCalc;
}

// The book value the party's interests in joint ventures add (with their goodwill when asked).
double ValVentureBookValue(TCorpRunContext& c, bool Goodwill) {
  double bv = 0;
  for (const auto& d : c.aPartIntDtl) {
    TPartIntDtl& D = *d;
    if (D.Owner != c.Party || !D.PartInt || !D.JV) continue;
    const std::int32_t H = ValVentureYear(c, D.JV);
    const TPay* o = D.PartInt->Ownership ? D.PartInt->Ownership->PayByYear(H) : nullptr;
    const TPayer* e = o ? o->Find(c.Party) : nullptr;
    const TPCSharesYear* v = nullptr;
    if (D.lTTL)
      for (auto it = D.lTTL->rbegin(); it != D.lTTL->rend() && !v; ++it)
        if ((*it)->Year == c.YearCalc) v = it->get();
    if (!e || !v) continue;
    const double f = v->Number / 100 * e->Share / 100;
    bv += f * c.LineValueOfParty(anTsCVAL_BV, D.JV->ID, 0);
    if (Goodwill) bv += f * c.LineValueOfParty(anTsCVAL_BV_GW, D.JV->ID, 0);
  }
  return bv;
}

// Enables the child's pay of the year (made when missing) with the nominal value.
void ValSetChildPay(TFinItem* Child, std::int32_t Year, double Value) {
  TPay* p = Child ? Child->PayByYearEx(Year) : nullptr;
  if (!p) return;
  p->SetEnabled(true);
  p->SetNomVal(Value);
}

}  // namespace

void CorpValuation(TCorpRunContext& c, bool) {
  TParticipant* party = c.Party;
  if (!party || party->fRelStatus == 160 || !c.ValRec) return;
  TPValRec& R = *c.ValRec;
  TCorporation* corp = CorpOf(c);
  const TCorpValue* cv = R.CorpValue;
  const bool goodwill = cv && cv->InclGdwl;
  const bool inclDiv = cv && cv->InclDiv;
  const bool inclSalary = cv && cv->InclSalary;
  const double mEarn = cv ? cv->MEarn : 0;

  // 1. share totals
  const TCorpShareTotals shares = CorpShareTotals(c);
  const double P = shares.PreferredValue;

  // 2, 3. book value with the interests in joint ventures
  c.SumLine(anTsCVAL_BV_A, c.LineValue(anBsCVAL_BV_A, 0));
  double BV = c.LineValue(anA1_PF, 0) + c.LineValue(anTsCVAL_BV_A, 0) - P;
  if (goodwill) BV += c.LineValue(anTsCVAL_BV_GW, 0);
  BV += ValVentureBookValue(c, goodwill);

  // 4. the deduction of "-8112", filled by the items of that entry
  const double deduction = CorpNamedVal(c, "-8112");

  // 5, 6. percentage of book value, adjusted book value
  const double PTB = BV * (cv ? cv->PTBPcnt : 0) / 100;
  double ABV = c.LineValue(anA1, 0) + R.S.CDA - P;
  if (!goodwill) ABV -= c.LineValue(anTsCVAL_ABV_GW, 0);

  // 7. capitalised and discounted future earnings; the current year reads the flows of the full
  // year and nets the dividend refund out of CE when dividends are included.
  const bool currentYear = party->GetCurrentYear() == c.YearCalc && !FullYearPass;
  const double T784 = c.LineValue(anT784, 0);
  double CE = c.LineValue(anT360, 0) - c.LineValue(anT2, 0);
  if (currentYear ? inclDiv : !inclDiv) CE -= T784;
  if (inclSalary) CE += c.LineValue(anT125s9065, 0);
  CE *= mEarn;
  auto flow = [&](TAcNum l, double Default) {
    return currentYear ? c.FullYearLineValue(l, Default) : c.LineValue(l, Default);
  };
  double DFE = (flow(anI1, 0) - flow(anE1, 0)) * mEarn + flow(anE1_D, 0) - T784;
  const double q = std::min(std::max(0.0, flow(anBsCVAL_DFE_D, 100)), 100.0);
  DFE = DFE * q / 100;

  // 8 to 10. combination, equity, average (before the deduction)
  const double CABV = CE * (cv ? cv->ShareCE : 0) / 100 + ABV * (cv ? cv->ShareABV : 0) / 100;
  const double EQL = c.LineValue(anA1, 0) - c.LineValue(anL1, 0);
  const double AVG = (BV + PTB + ABV + CE + DFE + CABV + EQL) / 7;

  // 11. the methods in the order of TCorpValueType; five of them net of the deduction
  auto net = [&](double x) { return std::max(0.0, x - deduction); };
  const std::array<double, 11> values = {shares.CommonValue, net(BV), net(PTB), net(ABV), net(0), 0,
                                         CE, DFE, CABV, AVG, net(EQL)};
  static constexpr std::array<TAcNum, 11> kLines = {anTsCVAL_VPS, anTsCVAL_BV,  anTsCVAL_PTB, anTsCVAL_ABV,
                                                    anTsCVAL_GABV, anTsCVAL_YP, anTsCVAL_CE,  anTsCVAL_DFE,
                                                    anTsCVAL_CABV, anTsCVAL_AVG, anTsCVAL_EQL};

  // 12. the chosen value
  double V = values[CVAL_EQL];
  if (corp) {
    const int type = cv ? int(cv->ValueType) : int(CVAL_VPS);
    V = type >= 0 && type < 11 ? values[std::size_t(type)] : values[0];
    if (corp->RedEqByPrfSh) V -= corp->PrfSharesValues.GetVal(c.YearCalc);
  }

  // 13. the lines
  c.SetLine(anTsCVAL, V);
  for (std::size_t i = 0; i < kLines.size(); ++i) c.SetLine(kLines[i], values[i]);

  // 14. the value per common share; a year without common shares keeps its pay as it was
  if (shares.Common != 0 && R.CorpValue)
    if (TPay* p = R.CorpValue->PayByYearEx(c.YearCalc)) p->SetNomVal(V / shares.Common);

  // 15. a joint venture with a corporate value: its taxable income and value in its ownership item
  if (!corp && party->fRelStatus == 161 && R.JVOwnership) {
    TJVOwnership* jvo = R.JVOwnership;
    if (const double x = R.P.v300; x != 0) ValSetChildPay(jvo->TaxInc, c.YearCalc, std::fabs(x));
    if (const double t = c.LineValue(anTsCVAL, 0); t != 0)
      ValSetChildPay(t > 0 ? jvo->Ownership : jvo->Liability, c.YearCalc, std::fabs(t));
  }
}

}  // namespace zq
