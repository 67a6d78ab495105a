// The allocation of a trust's income of a year: its pools split among its settlors, one income type
// shared out among the beneficiaries, and how much of the declared distributions the trust pays in
// cash and how much of its outstanding notes it repays.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPay.h"
#include "items/more/ZQFnTrustItems.h"
#include "items/plans/ZQFnPortfolioX.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "projection/corporate/ZQFnRJValRec.h"
#include "projection/trust/ZQFnGQAlloc.h"

namespace zq {

namespace {

double AlMaxZero(double x) { return x > 0 ? x : 0; }  // NaN gives 0

// The trust's pool account of an income type; empty for the cash types and the other type.
const char* AlPoolName(TTrustIncomeType t) {
  switch (t) {
    case TIT_ELIGDIV: return "ELIGD_P";
    case TIT_ORDINDIV: return "ORDIND_P";
    case TIT_INCOME: return "OTHINC_PC";
    case TIT_CAPITAL: return "CAP_P";
    case TIT_CAPITALGAINS: return "CAPLGAIN_P";
    case TIT_CDADIV: return "CDAD_P";
    case TIT_QSBSHARES: return "QSB_P";
    case TIT_BUSINCOME: return "BUSINC_PC";
    default: return "";
  }
}

// What each settlor contributed of a type, written elsewhere in the plan; empty without one.
const char* AlSettlorIncomePrefix(TTrustIncomeType t) {
  switch (t) {
    case TIT_ELIGDIV: return "SETTLOR_ELIGD_";
    case TIT_ORDINDIV: return "SETTLOR_ORDIND_";
    case TIT_INCOME: return "SETTLOR_OTHINC_";
    case TIT_CAPITALGAINS: return "SETTLOR_CAPGAIN_";
    case TIT_CDADIV: return "SETTLOR_CDA_";
    default: return "";
  }
}

// The sole settlor of a trust is given all eight of these; the split among several settlors runs
// over the same types without TIT_CAPITAL, which it works out in another way.
const TTrustIncomeType kDeclaredTypes[] = {TIT_ELIGDIV,      TIT_ORDINDIV, TIT_INCOME,    TIT_CAPITAL,
                                           TIT_CAPITALGAINS, TIT_CDADIV,   TIT_QSBSHARES, TIT_BUSINCOME};

// The callers pass only types that have a pool name in AlPoolName.
double AlPoolValue(TModelData& md, TTrustIncomeType t, std::int32_t TrustID, std::int32_t Year) {
  return md.Balance->FindVal(AlPoolName(t), Year, TrustID, 0);
}

// The account is named by type and trust and keyed by year and settlor. GQRecalcYearIncomeAlloc
// reads the same account as a beneficiary's limit, so the settlors' values of a year must be
// written before that year's income is shared out.
void AlSetSettlorValue(TModelData& md, TTrustIncomeType t, std::int32_t TrustID, std::int32_t Year,
                       const TParticipant* Settlor, double v) {
  if (!Settlor) return;
  md.Balance->FindOrAdd(MakeSettlorAccount(t, TrustID))->FindOrAdd(Year)->SetVal(Settlor->ID, v);
}

// The share is a percentage, so callers divide by 100; a missing list or person counts as 0.
double AlPayerShare(const TSharesList* l, const TParticipant* p) { return l && p ? l->ShareVal(p) : 0; }

// A settlor's own amount of a type in a year: its income written elsewhere, its portfolio's year
// figures, and its share of the trust portfolios' settlor children.
double AlSettlorTypeAmount(TModelData& md, const TPValSettlor& s, TTrustIncomeType t, std::int32_t TrustID,
                           std::int32_t Year) {
  double a = 0;
  // An empty prefix marks a type without such an account, which starts from 0. The trust's ID
  // completes the name: trust 12 reads SETTLOR_ELIGD_12 for eligible dividends.
  if (t != TIT_CAPITAL && *AlSettlorIncomePrefix(t) && s.Settlor)
    a = md.Balance->FindVal(std::string(AlSettlorIncomePrefix(t)) + IntToStr(TrustID), Year, s.Settlor->ID, 0);
  if (t == TIT_ELIGDIV) a += s.Y.PD_FullYear;
  if (t == TIT_INCOME) a += s.Y.PI_FullVal;
  if (t == TIT_CAPITALGAINS)
    for (double g : s.Y.PCGVals) a += g;
  TFinItemList portfolios;
  md.FindByEntryIDOwned(&portfolios, {2232}, TrustID, false);
  for (TFinItem* fi : portfolios) {
    auto* q = ItemAs<TPortfolioX>(fi);
    if (!q) continue;
    TFinItem* child = nullptr;
    // Types not listed leave the child null, so the portfolios add nothing to them.
    switch (t) {
      case TIT_ELIGDIV: child = q->GQSettlorElig; break;
      case TIT_INCOME: child = q->GQSettlorOtherInc; break;
      case TIT_CAPITALGAINS: child = q->GQSettlorCG; break;
      case TIT_CAPITAL: child = q->Ownership; break;
      default: break;
    }
    const TPay* pay = child ? child->PayByYear(Year) : nullptr;
    if (!pay) continue;
    // The capital figure sits on the portfolio's Ownership pay, so the settlor's percentage comes
    // from the transferred-from list and not from that pay. A pay of 200,000 with a share of 25
    // adds 50,000.
    if (t == TIT_CAPITAL)
      a += pay->NomVal() * AlPayerShare(q->slTransferredFromList.get(), s.Settlor) / 100;
    else
      a += pay->NomVal() * AlPayerShare(pay, s.Settlor) / 100;
  }
  return a;
}

// With Inherits the search also takes derived classes, which the cash types need to reach
// beneficiaries of every kind through their base class; the income and capital searches ask for
// their own class alone.
template <class C>
void AlOwnedOfClass(TModelData& md, std::int32_t TrustID, bool Inherits, std::vector<C*>& out) {
  TFinItemList l;
  if (Inherits)
    md.FindByClassInheritsOwned(&l, {C::ClassInfo()}, TrustID, false);
  else
    md.FindByClassOwned(&l, {C::ClassInfo()}, TrustID, false);
  for (TFinItem* fi : l)
    if (auto* b = ItemAs<C>(fi)) out.push_back(b);
}

}  // namespace

// With two or more settlors each income pool is split in proportion to their own amounts, while
// capital is built up per settlor without the pool. A sole settlor takes every pool whole, and
// CapitalOnly changes nothing there. An empty list writes nothing.
void TModelData::GQRecalcYearSettlorsIncomeAlloc(std::vector<TPValSettlor>& TrustSettlors, std::int32_t aTrustID,
                                                 std::int32_t Year, bool CapitalOnly) {
  const auto* trust = dynamic_cast<const TTrust*>(GetParticipantByID(aTrustID));
  if (!trust || !trust->IncomeAllocatedToSettlor()) return;
  if (TrustSettlors.size() >= 2) {
    if (!CapitalOnly) {
      for (TTrustIncomeType t : {TIT_ELIGDIV, TIT_ORDINDIV, TIT_INCOME, TIT_CAPITALGAINS, TIT_CDADIV, TIT_QSBSHARES,
                                 TIT_BUSINCOME}) {
        const double pool = AlPoolValue(*this, t, aTrustID, Year);
        std::vector<double> A(TrustSettlors.size(), 0.0);
        double sum = 0;
        // Types without a settlor account keep all amounts at 0, so their pool is split by the
        // fixed share below.
        if (*AlSettlorIncomePrefix(t)) {
          for (std::size_t i = 0; i < TrustSettlors.size(); ++i) {
            A[i] = AlSettlorTypeAmount(*this, TrustSettlors[i], t, aTrustID, Year);
            if (t == TIT_CAPITALGAINS && trust->DistributeTaxableCapitalGains) A[i] *= GetCGRATE(Year);
            sum += A[i];
          }
        }
        for (std::size_t i = 0; i < TrustSettlors.size(); ++i) {
          // Without settlor income of the type (or with a sum that is no number) each takes half.
          const double share = sum > 0 ? A[i] / sum : 0.5;
          // Own amounts of 30,000 and 10,000 give shares of 0.75 and 0.25, so a pool of 20,000
          // posts 15,000 and 5,000. A negative result posts 0.
          AlSetSettlorValue(*this, t, aTrustID, Year, TrustSettlors[i].Settlor, AlMaxZero(pool * share));
        }
      }
    }
    // Capital carries forward: the settlor's part of the portfolios at the end of the year before,
    // plus this year's POW. It is written whether or not CapitalOnly is set.
    for (TPValSettlor& s : TrustSettlors)
      AlSetSettlorValue(*this, TIT_CAPITAL, aTrustID, Year, s.Settlor,
                        AlMaxZero(AlSettlorTypeAmount(*this, s, TIT_CAPITAL, aTrustID, Year - 1) + s.Y.POW));
  } else if (TrustSettlors.size() == 1) {
    for (TTrustIncomeType t : kDeclaredTypes)
      AlSetSettlorValue(*this, t, aTrustID, Year, TrustSettlors[0].Settlor, AlPoolValue(*this, t, aTrustID, Year));
  }
}

// First the amount to share is fixed, then each beneficiary's part follows from its input type.
// The cash types share the totals GQRecalcYearCashPay stored on the same allocation items, so that
// method has to run before them.
void TModelData::GQRecalcYearIncomeAlloc(std::int32_t aTrustID, TDateTime EndOfYear, double aPoolVal,
                                         TTrustIncomeType aIncomeType, double aCashVal) {
  const auto* trust = dynamic_cast<const TTrust*>(GetParticipantByID(aTrustID));
  if (!trust) return;
  if (!CalcByTaxableYears && trust->IsGraduatedRateEstateRuleDate(EndOfYear)) return;
  TTrustDistributions* dist = GQTrustGetAlloc(trust);
  TTrBenefAllocation* T = dist ? dist->GetAllocItem(aIncomeType) : nullptr;
  if (!T) return;
  const std::int32_t Y = YearOf(EndOfYear);
  const double declTotal = dist->AllocationsPayValsByYear(DistributableIncomeTypes(), EndOfYear, trust, true, false);
  const bool cash = aIncomeType == TIT_CASH || aIncomeType == TIT_PNCASH;
  double Q = T->PayValByYear(EndOfYear, trust, true, true);
  if (!cash) {
    Q = AlMaxZero(aPoolVal);
    // The cash limit applies only from YearFrom on: a pool of 50,000 with cash of 30,000 shares
    // 30,000. NaN is tested apart because std::min would give a result that depends on argument
    // order; NaN cash leaves the pool unlimited.
    if (T->InpType == CDivINP_ALLCASH && T->YearFrom <= Y)
      Q = (std::isnan(aPoolVal) || std::isnan(aCashVal)) ? AlMaxZero(aPoolVal) : AlMaxZero(std::min(aPoolVal, aCashVal));
  }
  // R is the amount being shared out. For the cash types Q is replaced per beneficiary by its
  // declared amount, while R stays the trust's total.
  double R = Q;

  std::vector<TTrBeneficiary*> L;
  if (cash) {
    AlOwnedOfClass(*this, aTrustID, true, L);
  } else if (aIncomeType == TIT_CAPITAL) {
    std::vector<TCapitalTrBenef*> l;
    AlOwnedOfClass(*this, aTrustID, false, l);
    L.assign(l.begin(), l.end());
  } else {
    std::vector<TIncomeTrBenef*> l;
    AlOwnedOfClass(*this, aTrustID, false, l);
    L.assign(l.begin(), l.end());
  }

  // Here each beneficiary draws on its own settlor account instead of one common pool, so R is
  // read anew in the loop and a person who can't be found gets 0.
  const bool settlorCase = trust->IncomeAllocatedToSettlor() && aIncomeType != TIT_BUSINCOME && !cash;
  double sum = 0;
  for (TTrBeneficiary* B : L) {
    TTrBenefAllocation* A = B->GetAllocItem(aIncomeType);
    if (!A) continue;
    const TParticipant* who = GetParticipantByID(B->ParticipantID());
    if (settlorCase)
      R = who ? Balance->FindVal(MakeSettlorAccount(aIncomeType, aTrustID), Y, who->ID, 0) : 0;
    if (aIncomeType == TIT_CASH) Q = GQGetDeclaredIncomeForYear(aTrustID, B, EndOfYear, false);
    if (aIncomeType == TIT_PNCASH) Q = GQGetDeclaredPNForYear(aTrustID, B, EndOfYear, true);
    const TCDivInpType t = A->GetInpTypeForYear(Y, CDivINP_NONE, -1);
    double V;
    // For these types the entered amount is the starting value unless the input type is
    // CDivINP_AUTOWD.
    if ((aIncomeType == TIT_CAPITAL || aIncomeType == TIT_CAPITALGAINS || aIncomeType == TIT_QSBSHARES) &&
        t != CDivINP_AUTOWD)
      V = AlMaxZero(A->PayValByYearManual(EndOfYear, trust, true));
    else
      V = AlMaxZero(A->PayValByYear(EndOfYear, trust, true, true));
    if (t == CDivINP_MAN || t == CDivINP_INFL) V = AlMaxZero(A->PayValByYearManual(EndOfYear, trust, true));
    // Cash is shared in proportion to what was declared: with 30,000 to pay and 20,000 of 50,000
    // declared to this beneficiary, it gets 12,000. Nothing declared gives 0 and avoids the
    // division.
    if (cash && (t == CDivINP_DCLR || t == CDivINP_AUTOWD)) V = declTotal != 0 ? R * Q / declTotal : 0;
    // Without settlor accounts the order of the list matters, as earlier beneficiaries are served
    // first. With R 1,000 and 600 already given, 500 is cut to 400 and 399.50 is raised to 400,
    // but 398 stays.
    if (t == CDivINP_MAN || t == CDivINP_INFL || t == CDivINP_DCLR || t == CDivINP_AUTOWD) {
      if (settlorCase)
        V = std::min(V, R);
      else if (std::trunc(sum + V - R) >= 0)
        V = R - sum;  // the beneficiary takes what is left: a shortfall under 1 is closed
    }
    if (t == CDivINP_ALL || t == CDivINP_ALLCASH) V = A->GetInpPcnt(Y) * R / 100;
    // Two percentages multiply: 40 for the beneficiary and 50 in general turn 10,000 into 2,000.
    if (t == CDivINP_PCNT) V = A->GetInpPcnt(Y) / 100 * R * A->InpPcntGen / 100;
    // The year of death itself still pays; only later years are zeroed, and only for these input
    // types.
    if ((t == CDivINP_ALL || t == CDivINP_PCNT || t == CDivINP_ALLCASH) && who && who->LifeExpYear() < Y) V = 0;
    if (cash) V = std::min(V, Q);
    if (aIncomeType == TIT_CASH)
      A->SetPayValByYearForCash(EndOfYear, AlMaxZero(V), AlMaxZero(Q), trust, B, true);
    else
      A->SetPayValByYear(EndOfYear, AlMaxZero(V), trust);
    sum += V;
  }
  // The trust's figure becomes the sum actually given out. The cash totals are left alone because
  // they were the input here.
  if (!cash) T->SetPayValByYear(EndOfYear, AlMaxZero(sum), trust);
}

// Cash on hand first pays the current year's declarations, and only what remains repays notes from
// earlier years. The declared types must already hold their amounts for the year.
void TModelData::GQRecalcYearCashPay(std::int32_t aTrustID, TDateTime EndOfYear, bool aIncCap, bool aDlgCall) {
  const auto* trust = dynamic_cast<const TTrust*>(GetParticipantByID(aTrustID));
  if (!trust) return;
  if (!CalcByTaxableYears && trust->IsGraduatedRateEstateRuleDate(EndOfYear)) return;
  TTrustDistributions* dist = GQTrustGetAlloc(trust);
  TTrBenefAllocation* K = dist ? dist->GetAllocItem(TIT_CASH) : nullptr;
  TTrBenefAllocation* PN = dist ? dist->GetAllocItem(TIT_PNCASH) : nullptr;
  if (!K) return;
  // In a partly graduated year the cash on hand and the input type are taken from the following
  // year, while the pay amounts still go by EndOfYear.
  const std::int32_t Yc = YearOf(EndOfYear) + (trust->IsPartlyGraduatedRateEstateRuleDate(EndOfYear) ? 1 : 0);
  const TTrustIncTypesSet income = IncomeBeneficiaryIncomeTypes();
  const TTrustIncTypesSet capital = CapitalIncomeTypes();
  double D = dist->AllocationsPayValsByYear(income, EndOfYear, trust, true, false);
  if (aIncCap) D += dist->AllocationsPayValsByYear(capital, EndOfYear, trust, true, false);

  TIndDblList coh;
  GetCashOnHand(coh, aTrustID, false, false, -1);
  double avail = AlMaxZero(coh.GetVal(Yc));
  if (aDlgCall) avail = AlMaxZero(avail + dist->AllocationsPayValsByYear(CashIncomeTypes(), EndOfYear, trust, true, true));

  // The cash declared now. As declared and all-limited-by-cash pay the whole declared amount (the
  // cap below limits it by the cash); no input and the refundable-tax input pay nothing.
  double X = 0;
  switch (K->GetInpTypeForYear(Yc, CDivINP_NONE, -1)) {
    case CDivINP_MAN:
    case CDivINP_INFL: X = std::min(AlMaxZero(K->PayValByYearManual(EndOfYear, trust, true)), D); break;
    case CDivINP_ALL:
    case CDivINP_AUTOWD:
    case CDivINP_DCLR:
    case CDivINP_ALLCASH: X = D; break;
    case CDivINP_PCNT: X = K->InpPcntGen / 100 * D; break;
    default: X = 0; break;
  }
  // The comparison is negated so that NaN fails it and falls back to the available cash.
  if (!(X <= avail)) X = avail;  // NaN too
  X = AlMaxZero(X);
  K->SetPayValByYearForCash(EndOfYear, X, D, trust, dist, aIncCap);

  if (!PN) return;
  const TDateTime F = trust->GetFirstCalcYear();
  const TDateTime P = trust->GetPreviousYearEnd(EndOfYear);
  // Outstanding is what was declared up to the previous year end plus PrevPaid, less cash and
  // notes already paid: 100,000 + 5,000 - 70,000 - 20,000 leaves 15,000.
  double N = dist->AllocationsPayValsForDates(income, F, P, false) + StrToFloatDefDot(K->GetSpecProp("PrevPaid"), 0) -
             K->PayValForDates(F, P, false) - PN->PayValForDates(F, P, false);
  // Capital counts here under the same flag as in D, so both sides cover the same types.
  if (aIncCap) N += dist->AllocationsPayValsForDates(capital, F, P, false);
  N = AlMaxZero(N);
  // The note repayment. From the as-declared input on the whole outstanding amount is repaid as
  // far as the cash left allows; no input and the refundable-tax input repay nothing.
  double S = 0;
  switch (PN->InpType) {
    case CDivINP_MAN:
    case CDivINP_INFL: S = std::min(PN->PayValByYearManual(EndOfYear, trust, true), N); break;
    case CDivINP_ALL:
    case CDivINP_DCLR:
    case CDivINP_ALLCASH:
    case CDivINP_AUTOWD: S = N; break;
    case CDivINP_PCNT: S = PN->InpPcntGen / 100 * N; break;
    default: S = 0; break;
  }
  // With 30,000 available and 25,000 paid above, a note of 15,000 is repaid by 5,000 only.
  if (!(S <= avail - X)) S = AlMaxZero(avail - X);
  PN->SetPayValByYear(EndOfYear, AlMaxZero(S), trust);
}

}  // namespace zq
