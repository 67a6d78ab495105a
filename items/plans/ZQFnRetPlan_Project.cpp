// The yearly value of a registered plan: the value available, transfers, growth, contributions
// and their growth, the withdrawal of the year within its minimum and maximum, and the value at
// the end of each year, written into the ownership child's pay of the year.
#include <algorithm>
#include <cmath>
#include <functional>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnOwned.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/corporate/ZQFnPCDebt.h"
#include "items/corporate/ZQFnPCShares.h"
#include "items/loans/ZQFnAnnuity.h"
#include "items/plans/ZQFnESPP.h"
#include "items/plans/ZQFnGMWP.h"
#include "items/plans/ZQFnPortfolioFees.h"
#include "items/plans/ZQFnRetPlan.h"
#include "foundation/ZQFnDecl_Config.h"
#include "foundation/ZQFnParty_Codes.h"
#include "items/plans/ZQFnRRSP.h"
#include "items/plans/ZQFnTFSA.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "portfolio/ZQPTTools_Refs.h"

namespace zq {

namespace {

// The largest end value a plan stores.
constexpr double kPjMaxValue = 999999999999.0;

double PjRound(double v) { return RoundToDecimals(v, 0); }

std::string PjNum(double v) { return FloatToStrDot(v); }

}  // namespace

namespace {

// What a plan holds, gathered once per projection.
struct TRpHeld {
  TFinItemList Annuities, AnnFirstHalf, AnnSecondHalf, ALDAs, Loans, InvMorts, PCShares, PCDebts, LLPs,
      GMWPs, TFSAs;
  TRetPlanESPP* ESPP = nullptr;
  bool CommutedPensions = false;  // the model holds commuted pensions that may pay into a plan
  TFinItemList Commutes;          // those pensions
};

TDateTime RpPurchaseDate(TFinItem* Item) {
  if (auto* a = ItemAs<TAnnuity>(Item)) return a->dtPurchase;
  return Item ? Item->dtStart() : 0;
}

double RpVal(const TFinItem* Item, std::int32_t Year) { return Item ? ItemPayValByYear(Item, Year) : 0; }

// The child of an item whose entry has the class number; nil when none.
TFinItem* RpChildOfClass(TFinItem* Item, std::int32_t Cls) {
  if (!Item) return nullptr;
  for (TFinItem* c : Item->Children)
    if (c->Entry() && c->Entry()->ItemClassNo == Cls) return c;
  return nullptr;
}

// The withdrawals and repayments of a learning plan held in the plan.
TFinItem* RpLLPWithdraw(TFinItem* LLP) { return RpChildOfClass(LLP, -1); }
TFinItem* RpLLPRepay(TFinItem* LLP) { return RpChildOfClass(LLP, -2); }

// A held annuity bought at Value recalculates.
void RpRepriceAnnuity(TFinItem* Item, double Value) {
  Item->SetValue(std::max(Value, 0.0));
  if (auto* m = ItemAs<TMortgage>(Item)) m->CalcAll();
}

// Caps a purchase of the year at Cap; returns what the plan pays.
double RpPurchase(TFinItem* Item, std::int32_t Year, double Cap) {
  auto* m = ItemAs<TMortgage>(Item);
  TFinItem* bought = m && m->Income ? m->Income : Item;
  TPay* p = bought->PayByYear(Year);
  if (!p) return 0;
  double E = p->Val();
  if (E <= 0) return 0;
  if (E > Cap) {
    E = std::max(Cap, 0.0);
    RpRepriceAnnuity(Item, E);
  }
  return E;
}

void RpGather(TRetPlan& Plan, TRpHeld& H) {
  TPortfolio::FindAnnuities(&Plan, H.Annuities, true);
  for (TFinItem* a : H.Annuities)
    (MonthOf(RpPurchaseDate(a)) <= 6 ? H.AnnFirstHalf : H.AnnSecondHalf).Add(a);
  TPortfolio::FindALDA(&Plan, H.ALDAs);
  TRetPlan::FindMortgage(&Plan, H.Loans);
  TRetPlan::FindInvMort(&Plan, H.InvMorts);
  TRetPlan::FindPCShares(&Plan, H.PCShares);
  TRetPlan::FindPCDebt(&Plan, H.PCDebts);
  TRetPlan::FindLLP(&Plan, H.LLPs);
  TPortfolio::FindGMWP(&Plan, H.GMWPs);
  H.ESPP = ItemAs<TRetPlanESPP>(Plan.FindESPP());
  if (TModelData* md = Plan.md) {
    md->FindByClass(&H.Commutes, {ItemClassOf(icl::TDBPCommute)}, false);
    H.CommutedPensions = !H.Commutes.Empty();
  }
  // The tax-free accounts that take this plan's value.
  const std::string self = std::to_string(Plan.ItemID());
  TModelData* md = Plan.md;
  if (!md) return;
  if (const std::vector<TFinItem*>* taking = md->TFSAsTakingFrom(self)) {
    // While the lookups are kept, the top tax-free accounts are grouped by the plan they name
    // once, in the model's order.
    for (TFinItem* it : *taking)
      if (it != &Plan) H.TFSAs.Add(it);
    return;
  }
  for (int k = 0; k < md->Count(); ++k)
    if (TFinItem* it = md->Get(k); it && it != &Plan && it->ItemClass() &&
                                  it->ItemClass()->InheritsFrom(ItemClassOf(icl::TTFSA)) &&
                                  it->SpecProps().Values("TransIntoFrom") == self)
      H.TFSAs.Add(it);
}

// Whether the contributions by date hold a date of the year (the list is kept in date order).
bool RpHasKeyIn(const TIndDblList& Contribs, std::int32_t Year) {
  if (Contribs.Empty()) return false;
  const auto first = static_cast<std::int32_t>(EncodeDate(Year, 1, 1));
  const auto last = static_cast<std::int32_t>(EncodeDate(Year, 12, 31));
  auto it = std::lower_bound(Contribs.begin(), Contribs.end(), first,
                             [](const TIndDblList::value_type& r, std::int32_t k) { return r.Ind < k; });
  return it != Contribs.end() && it->Ind <= last;
}

}  // namespace

void TRetPlan::CalcWD(TIndDblList* Contribs, TIndDblList* WDStart, TIndDblList* WDEnd) {
  // Preparation.
  GrowByYears.clear();
  const std::int32_t wdYear = StrToIntDef(lSpecProps->Values("WDYEAR"), YearOf(CurDate));
  const bool wdRet = lSpecProps->Values("WDRET") == "1";
  lSpecProps->SetValue("PayedFromAnnuity", "");
  lSpecProps->SetValue("PayedFromAnnuityMonth", "");
  auto* pmf = ItemAs<TPMF>(FindPortMF());
  if (pmf && pmf->Expense) pmf->Expense->ClearPays();
  if (PortFees) PortFees->ClearPays();
  if (PortFeesTaxDed) PortFeesTaxDed->ClearPays();
  const TDateTime D = ToFinDate(CurDate);
  const std::int32_t Y0 = YearOf(D);
  TRpHeld held;
  RpGather(*this, held);
  for (TFinItem* t : {TaxInc, TaxInc1, BTaxInc})
    if (t && t->Pays())
      for (TPay* p : *t->Pays()) p->SetNomVal(0);
  std::int32_t minMaxSetting = StrToIntDef(lSpecProps->Values("MINMAX"), -1);
  if (minMaxSetting < -1 || minMaxSetting > 1) minMaxSetting = -1;
  const std::int32_t autoStartAge = GetAutoWDStartAge();
  const bool autoRet = IsAutoWDItem(true);
  const bool autoAny = IsAutoWDItem(false);
  const std::int32_t S0 = CalcWDSTARTYear();
  if (RetWD && S0 > 0) RetWD->ShiftDate(EncodeDate(S0, 1, 1), RetWD->dtEnd(), nullptr, true);
  CalcPrevYearGrow = PreviousYearGrow;
  double startValue = fValue;
  if (startValue == 0 && lSpecProps->IndexOfName("IMPORTEDSTARTVALUE") >= 0)
    startValue = StrToFloatDefDot(lSpecProps->Values("IMPORTEDSTARTVALUE"), 0);
  if (!std::isfinite(startValue)) startValue = 0;
  auto finish = [&] {
    // Whether or not the years ran: the guaranteed products, the contribution children and the
    // current value with what the plan holds.
    RecalcGMWPs();
    for (TFinItem* c : {YourCon, YourConD, EmpCon, EmpConD}) AdjustContribEndYear(c);
    for (TFinItem* c : {YourConD, EmpConD})
      if (c) MarkPayNodes(c);
    double cv = StrToFloatDefDot(lSpecProps->Values("CV"), 0);
    for (TFinItem* a : held.ALDAs)
      if (auto* an = ItemAs<TAnnuity>(a)) cv += an->CurVal;
    for (TFinItem* a : held.Annuities)
      if (auto* an = ItemAs<TAnnuity>(a)) cv += an->CurVal;
    for (const TFinItemList* l : {&held.InvMorts, &held.PCShares, &held.PCDebts})
      for (TFinItem* i : *l) cv += StrToFloatDefDot(i->SpecProps().Values("CV"), 0);
    lSpecProps->SetValue("CVTTL", PjNum(PjRound(std::isfinite(cv) ? cv : 0)));
  };
  if (!Ownership || !Ownership->Pays()) {
    finish();
    return;
  }
  if (TPay* p = Ownership->PayByYear(YearOf(Ownership->dtStart()))) p->SetNomVal(startValue);
  if (D >= Ownership->dtStart() && D <= Ownership->dtEnd()) lSpecProps->SetValue("CV", PjNum(fValue));
  else lSpecProps->SetValue("CV", "");
  std::int32_t F = 0, M0 = 1;
  if (D >= Ownership->dtStart()) {
    F = Y0;
    M0 = MonthOf(std::max<TDateTime>(StatementDate(), EncodeDate(Y0, 1, 1)));
  } else {
    F = YearOf(Ownership->dtStart());
    M0 = MonthOf(Ownership->dtStart());
  }
  std::int32_t E = 0, ME = 12;
  DecodeLastDate(E, ME, Ownership->dtEnd());
  // The held share purchase plan starts from its entered shares.
  double esppCount = 0, esppPrice = 1;
  TRetPlanESPP* espp = held.ESPP;
  if (espp) {
    for (TFinItem* c : {static_cast<TFinItem*>(espp), espp->Ownership, espp->Sell})
      if (c) {
        c->SetdtStart(dtStart());
        c->SetdtEnd(dtEnd());
      }
    if (espp->Ownership) espp->Ownership->ClearPays();
    if (espp->Sell) espp->Sell->ClearPays();
    if (espp->SellNum) espp->SellNum->Clear();
    esppCount = std::isfinite(espp->Number) ? espp->Number : 0;
    esppPrice = espp->PricePerShare != 0 && std::isfinite(espp->PricePerShare) ? espp->PricePerShare : 1;
    espp->SetValue(esppCount * esppPrice);
    espp->CalcNumber = esppCount;
    espp->CalcPricePerShare = esppPrice;
  }

  TPaysList* pays = Ownership->Pays();
  if (!pays->Empty() && E >= F && RetWD) {
    const double f1 = E == F ? double(ME - M0 + 1) / 12 : double(13 - M0) / 12;
    const double f2 = E == F ? f1 : double(ME) / 12;
    double T = 0;
    // Without held annuities or guaranteed products their queries answer nothing.
    const bool hasAnnuities = !held.Annuities.Empty();
    const bool hasGMWPs = !held.GMWPs.Empty();
    std::int32_t U = hasGMWPs && fValue == 0 && GMWBCurrentValue() > 0 ? 0 : -1;
    std::int32_t M1 = MonthOf(std::max<TDateTime>(StatementDate(), EncodeDate(Y0, 1, 1)));
    const std::int32_t WM = RetWDMonth();
    const std::int32_t WF = RetWDFreq();
    const std::int32_t wdPanel = RetWD->Entry() ? RetWD->Entry()->Panel : 0;
    // The full-value annuity paid as the plan's withdrawal: its payment of the year and purchase.
    double PA = 0;
    TDateTime paDate = 0;
    bool first = true;
    TPay* prev = nullptr;
    for (int i = 0; i < pays->Count(); ++i) {
      TPay* P = pays->Get(i);
      const std::int32_t Y = P->Year();
      if (Y < F) {
        prev = P;
        continue;
      }
      // A pay kept after the ownership's end (a value typed in a later year) is no year of the
      // plan: it is neither projected nor given a withdrawal.
      if (Y > E) break;
      TParty* owner = P->Count() > 0 ? GetOwner(P->Get(0)->Party) : nullptr;
      if (!owner) {
        prev = P;
        continue;
      }
      // 1. The value available and the base of the minimum.
      if (!first) M1 = 1;
      double W = 0;
      if (first || !prev) {
        W = startValue;
        if (ConvertOnImport) W = ConvertValueFromUS(P->Props(), W);
      } else {
        W = prev->Val();
      }
      double A = W;
      if (first && PreviousYearEndValue != 0) W = PreviousYearEndValue;
      double N = 0;
      // Purchases paid out of the plan in the first half, and what the holdings pay back.
      for (TFinItem* a : held.AnnFirstHalf) A -= RpPurchase(a, Y, A);
      for (TFinItem* a : held.ALDAs) {
        double cap = A;
        if (Y > CurYear) cap = std::min(A, GetAmountAvailableForALDA(a, RpPurchaseDate(a)));
        A -= RpPurchase(a, Y, cap);
      }
      const bool annAsWDHalf = hasAnnuities && PayAnnuityAsWD(Y, false);
      for (TFinItem* a : held.Annuities) {
        auto* m = ItemAs<TMortgage>(a);
        if (!m) continue;
        if (!annAsWDHalf && !PayAnnuityDirectlyToOwner) {
          N += RpVal(m->Interest, Y);
          A += RpVal(m->Expense, Y);
        }
        if (IsFullValueAnnuity(a) && !PayAnnuityDirectlyToOwner) {
          PA = (m->Interest ? m->Interest->NomValByYear(Y) : 0) + (m->Expense ? m->Expense->NomValByYear(Y) : 0);
          paDate = RpPurchaseDate(a);
        }
      }
      for (TFinItem* im : held.InvMorts) {
        auto* m = ItemAs<TMortgage>(im);
        if (!m) continue;
        double e = RpVal(m->Income, Y);
        if (e <= 0) continue;
        if (TLoanProps* lp = m->Loans.Count() > 0 ? m->Loans.Get(0) : nullptr; lp && A < lp->LoanValue) {
          lp->LoanValue = std::max(A, 0.0);
          m->CalcAll();
          e = lp->LoanValue;
        }
        A -= e;
      }
      for (TFinItem* l : held.Loans)
        if (auto* m = ItemAs<TMortgage>(l)) {
          const double v = RpVal(m->Income, Y);
          if (v > 0) A += v;
        }
      for (TFinItem* s : held.PCShares)
        if (auto* o = ItemAs<TOwned>(s)) A -= RpVal(o->BuySell, Y);
      for (TFinItem* d : held.PCDebts) {
        auto* o = ItemAs<TFinanced>(d);
        if (!o) continue;
        double e = RpVal(o->BuySell, Y);
        if (e <= 0) continue;
        if (A < StrToFloatDefDot(o->SpecProps().Values("NV"), 0)) {
          o->SpecProps().SetValue("NV", PjNum(std::max(A, 0.0)));
          o->DecodeSpecProps();
          o->ApplyRate();
          e = RpVal(o->BuySell, Y);
        }
        A -= e;
      }
      for (TFinItem* l : held.LLPs) {
        TFinItem* wdl = RpLLPWithdraw(l);
        TPay* w = wdl ? wdl->PayByYear(Y) : nullptr;
        if (!w) continue;
        double v = w->Val();
        if (v <= 0) continue;
        if (v > A) {
          v = std::max(A, 0.0);
          w->SetNomVal(v);
          // The learning plan's refresh re-projects its balance and repayments.
          l->AfterChildEdit(nullptr);
        }
        A -= v;
      }
      // Fees.
      if (pmf) {
        const double fee = std::max(RpVal(pmf, Y) * A / 100, 0.0);
        A -= fee;
        if (pmf->Expense) {
          TPay* fp = pmf->Expense->PayByYearEx(Y);
          if (fp) {
            fp->Clear();
            fp->SetNomVal(fee);
            fp->AddShare(owner, 100);
          }
        }
      }
      AddPortfolioFees(P, A);
      if (DEDUCTFEEFROMACC && !PortFeeApplyAll)
        if (auto* fc = ItemAs<TPortfolioFees>(FindManagementFeeChild())) {
          double hst = 0;
          double fee = fc->GetManagementFee(P->Props(), hst, A) + hst;
          if (Y == F) fee = ProrateFromMonth(CurDate, fee);
          if (fc->PortfolioValues) fc->PortfolioValues->PutVal(Y, A);
          A = std::max(A - fee, 0.0);
        }
      if (fAggrFeeDeductFromAcc) {
        double f = GetAggrFeeDeductionInYear(Y);
        if (Y == F) f = ProrateFromMonth(CurDate, f);
        A = std::max(A - f, 0.0);
      }
      // Transfers of the first half and the start-of-year withdrawal.
      A += GetTransferIntoEntryValue(Y, true);
      ClearTransOut(Y);
      A -= GetTransferOutEntryValue(Y, true, nullptr, std::max(A, 0.0));
      if (WDStart) A -= WDStart->GetVal(Y);
      // Growth of the year.
      fYearGrowFactors.Clear(true);
      const double feeRate = GetAllocRefFees(nullptr, P->Props()) / 100;
      const double B = A;
      const double part = Y == F ? f1 : (Y == E ? f2 : 1);
      double I = CalcGrow(Y, part, A, feeRate);
      if (Y == F) I *= f1;
      else if (Y == E) I *= f2;
      double Gs = I;
      // A pension commuted into the plan arrives as a transfer in of its own.
      const double commuted = held.CommutedPensions ? GetTransferFromDBPCommuteValue(Y, &held.Commutes) : 0;
      if (TransIn) {
        if (commuted > 0) {
          TPay* tp = TransIn->PayByYearEx(Y);
          if (tp) {
            tp->SetNomVal(commuted);
            tp->SetProps("DBPCommute");
            tp->SetNode(true);
          }
        } else if (TPay* tp = TransIn->PayByYear(Y); tp && tp->Props() == "DBPCommute") {
          TransIn->DeletePayByYear(Y);
        }
      }
      A += GetTransferIntoEntryValue(Y, false);
      // Contributions and what they earn in the year.
      double C = 0, G = 0;
      // A year without a contribution dated in it adds nothing: its months are not looked up.
      if (Contribs && RpHasKeyIn(*Contribs, Y)) {
        std::int32_t m0 = Y == Y0 ? MonthOf(D) : 1;
        if (paDate != 0 && YearOf(paDate) == Y && hasAnnuities && PayAnnuityAsWD(Y, true)) m0 = MonthOf(paDate);
        const double hr = Holdings ? Holdings->NomValByYear(Y) : 0;
        const double ir = Interest ? Interest->NomValByYear(Y) : 0;
        const double dr = Dividends ? Dividends->NomValByYear(Y) : 0;
        for (std::int32_t m = m0; m <= 12; ++m) {
          const double c = Contribs->GetVal(static_cast<std::int32_t>(EncodeDate(Y, m, DaysInAMonth(Y, m))));
          if (c <= 0) continue;
          const double k = double(13 - m) / 12;
          C += c;
          G += (hr + ir + dr) * c / 100 * k;
          fYearGrowFactors.Add(0, 0, 0, (ir + dr) / 100 * k * c, hr * k * c / 100);
        }
      }
      // The held share purchase plan buys with the contributions.
      double H0 = 0, H = 0, sold = 0;
      if (espp) {
        H0 = esppCount * esppPrice;
        esppCount += C / esppPrice;
        const double div = esppCount * (std::isfinite(espp->DivPerShare) ? espp->DivPerShare : 0);
        if (espp->ReInvDiv) esppCount += div / esppPrice;
        else A += div;
        H = esppCount * esppPrice;
        if (Y == YearOf(espp->dtEnd())) {
          if (espp->SellNum) espp->SellNum->PutVal(Y, esppCount);
          sold = esppCount;
          A += H;
          H = 0;
        }
      } else {
        A += C;
        I += G;
        Gs += G;
      }
      // The plan's yearly return taken out at year end.
      bool autoAssetWD = false;
      if (ItemASSETAUTOWD)
        if (auto* op = dynamic_cast<TParticipant*>(owner)) autoAssetWD = op->TaxVal(TAX_ASSETWDAUTO) == 1;
      if (WDEnd && wdRet && Y >= wdYear && !autoAssetWD) WDEnd->PutVal(Y, I > 0 ? I + N : 0);
      T += I;
      if (OwnershipNext)
        if (TPay* np = OwnershipNext->PayByYear(Y)) np->SetProps(PjNum(PjRound(I)));
      CalcPrevTransIn6 = 0;
      if (TransIn)
        if (const TPay* tp = TransIn->PayByYear(Y)) CalcPrevTransIn6 = 0.06 * tp->Val();
      // End-of-year withdrawal, capped at what the plan holds.
      if (WDEnd) {
        double R = std::max(WDEnd->GetVal(Y), 0.0);
        if (R > 0 && R > A + I + H) {
          R = std::max(A + I + H, 0.0);
          WDEnd->PutVal(Y, R);
        }
        if (espp && R > A + I) {
          sold += (R - (A + I)) / esppPrice;
          R = A + I;
        }
        A -= R;
      }
      for (TFinItem* a : held.AnnSecondHalf) A -= RpPurchase(a, Y, A + I);
      // The withdrawal of the year.
      const double gw = hasGMWPs ? GMWPWithdrawal(Y, -1) : 0;
      const double V = PjRound(gw + A + I + H);
      const double R2 = CalcRetWD2(Y, V, W);
      double MIN = 0, MAX = 0, AV = 0, L = 0;
      bool annAsWD = false;
      TPay* wd = RetWD->PayByYear(Y);
      if (Y >= S0 && S0 > 0) {
        if (!wd) wd = RetWD->PayByYearEx(Y);
        const std::int32_t a = CalcWDValAge(Y);
        const std::int32_t o = CalcOwnerWDValAge(Y);
        const bool cur = Y == Y0;
        auto wdVal = [&] { return cur ? wd->NomVal() : wd->Val(); };
        auto setWd = [&](double v) {
          if (cur) wd->SetNomVal(v);
          else wd->SetVal(v);
        };
        const bool beforeStart = autoRet && o + 1 < autoStartAge;
        if (md && md->DoingBalanceCalc.Act && beforeStart) wd->SetNomVal(wd->ManualVal);
        std::int32_t mm = minMaxSetting;
        if (autoRet && !beforeStart) {
          mm = -1;
          if (md && md->DoingAutoWD.Act && Y > md->DoingAutoWD.Year) mm = 0;
        }
        if (SubjectToMeltdown && Y <= SubjectToMeltdownLastYear) mm = -1;
        MAX = PjRound(CalcWDMax(a, Y, I, W + H0));
        if ((MAX != -1 && wdVal() > MAX) || mm == 1) setWd(std::max(MAX, 0.0));
        MIN = std::max(PjRound(CalcWDMinRate(a, Y, W + H0) * W), 0.0);
        if (wdVal() < MIN || mm == 0) setWd(MIN);
        // The year before the plan unlocks it pays out what it may.
        const std::int32_t ul = UnlockAge();
        if (!ApplyPBSARule && mm == 0 && MAX != -1 && ul == a + 1 && ul >= UnlockMinAge() &&
            (!autoRet || ul < autoStartAge))
          setWd(MAX);
        // A plan holding nothing but one guaranteed product pays that product's income.
        if (held.GMWPs.Count() == 1 && AssetsCount() == 1)
          if (auto* g = ItemAs<TGMWP>(held.GMWPs.Get(0)); g && g->IsPopulated()) {
            const double mv = GMWPMarketValue(Y - 1);
            MIN = std::max(PjRound(ApplyWDPartYear(Y, (mv + W) * CalcWDMinRate(a, Y, W))), 0.0);
            MAX = PjRound(CalcWDMax(a, Y, I, mv + W));
            const double gross = GMWPGrossIncome(Y, false);
            const std::string yearTok = "," + std::to_string(Y);
            const std::vector<std::int32_t> man = ReadManWDYears(MANWDYEARS);
            if (std::find(man.begin(), man.end(), Y) != man.end() || autoAny) {
              if (wdVal() < MIN) setWd(MIN);
              for (std::size_t at; (at = MANWDYEARS.find(yearTok)) != std::string::npos;) {
                const std::size_t endTok = at + yearTok.size();
                if (endTok < MANWDYEARS.size() && MANWDYEARS[endTok] != ',') break;
                MANWDYEARS.erase(at, yearTok.size());
              }
            } else {
              // No maximum (-1) never caps the product's income.
              const bool belowMax = MAX == -1 || MAX > gross;
              if (MIN < gross && belowMax) setWd(gross);
              else if (MIN > gross) setWd(MIN);
              else setWd(MAX == -1 ? gross : MAX);
              if (mm == 0 && MIN < gross) setWd(MIN);
            }
          }
        // Monthly growth while the withdrawal comes out during the year.
        if (wdVal() > 0 && (wdPanel == 28 || wdPanel == 233)) {
          fYearGrowFactors.Clear(false);
          T -= I;
          I = 0;
          double b = B;
          const double w = wdVal();
          for (std::int32_t m = M1; m <= 12; ++m) {
            I += CalcGrow(Y, 1.0 / 12, b, feeRate) / 12;
            if (WF == 3) b = std::max(b - w / 12, 0.0);
            else if (m == WM) b = std::max(b - w, 0.0);
          }
          I += G;
          Gs = I;
          T += I;
        }
        AV = PjRound(A + I + N);
        if (U == -1) AV = PjRound(AV + gw);
        if (wdVal() > AV + H) setWd(std::max(AV + H, 0.0));
        annAsWD = hasAnnuities && PayAnnuityAsWD(Y, true);
        if (annAsWD) {
          setWd(PA);
          if (cur) {
            lSpecProps->SetValue("PayedFromAnnuity", "1");
            if (paDate != 0 && YearOf(paDate) == Y)
              lSpecProps->SetValue("PayedFromAnnuityMonth", std::to_string(MonthOf(paDate)));
          }
        }
        L = wdVal();
        ApplyWDReceiver(wd, P);
        if (IsLumpSumTaxed())
          if (TPay* tax = GetTaxPay(dynamic_cast<TParticipant*>(owner), Y)) {
            tax->TSharesList::Assign(static_cast<const TSharesList*>(P));
            tax->SetNomVal(PjRound(L));
          }
        // Below 5 dollars nothing is withdrawn; the test comes before rounding.
        const double n = wd->NomVal();
        wd->SetNomVal(n < 5 ? 0 : PjRound(n));
        L = cur ? wd->NomVal() : wd->Val();
      }
      if (wd) wd->SetProps(PjNum(MIN) + "," + PjNum(MAX) + "," + PjNum(AV + H));
      fYearGrowFactors.AddToStr(Y, C, GrowByYears);
      L += R2;
      CalcExtraTax(Y, I, W);
      // What the holdings pay back into the plan.
      for (TFinItem* im : held.InvMorts)
        if (auto* m = ItemAs<TMortgage>(im)) A += RpVal(m->Expense, Y) + RpVal(m->Interest, Y);
      for (const TFinItemList* l : {&held.PCShares, &held.PCDebts})
        for (TFinItem* s : *l) {
          auto* as = ItemAs<TAsset>(s);
          TFinItem* inc = nullptr;
          if (auto* ps = ItemAs<TPCShares>(s)) inc = ps->Income;
          else if (auto* pd = ItemAs<TPCDebt>(s)) inc = pd->Income;
          A += RpVal(inc, Y) + RpVal(as ? as->Sell : nullptr, Y);
        }
      for (TFinItem* l : held.LLPs) A += RpVal(RpLLPRepay(l), Y);
      // The value at the end of the year.
      double endValue = A + I + N - CalcRepaymentsVal(Y, true, true);
      if (endValue > kPjMaxValue) endValue = kPjMaxValue;
      P->SetNomVal(endValue);
      if (!annAsWD) {
        double Rw = L;
        if (Y == Y0) {
          // This year's withdrawal date may have passed already.
          if (WF == 0 && WM < M1) Rw = 0;
          else if (WF == 3) Rw = L * (13 - M1) / 12;
        }
        if (espp && P->NomVal() < Rw) {
          sold += (Rw - P->NomVal()) / esppPrice;
          Rw = P->NomVal();
        }
        P->SetNomVal(P->NomVal() - std::max(Rw, 0.0));
      }
      if (Y == Y0) lSpecProps->SetValue("NOWVAL", PjNum(ConvertOnImport ? ConvertValueFromUS(CURHOLD, fValue) : fValue));
      // The guaranteed products: deposits out of the plan, their income and withdrawals back in.
      if (!held.GMWPs.Empty()) {
        AdjustGMWPDeposits(Y, -1, P->NomVal());
        const double d = GMWPDeposits(Y, -1);
        if (U == -1 && d > 0 && std::fabs(P->NomVal() - d) <= 10) U = Y;
        else if (U != -1 && P->NomVal() - d > 10) U = -1;
        P->SetNomVal(P->NomVal() - d);
        if (U == -1) P->SetNomVal(P->NomVal() + GMWPGrossIncome(Y, true) + GMWPWithdrawal(Y, -1));
      }
      P->SetNomVal(P->NomVal() - GetTransferOutEntryValue(Y, false, nullptr, std::max(P->NomVal(), 0.0)));
      // The share purchase plan at year end.
      if (espp) {
        esppCount = std::max(esppCount - sold, 0.0);
        if (espp->Ownership) {
          auto c = P->Clone();
          c->SetProps(PjNum(esppCount) + "|" + PjNum(esppPrice));
          c->SetNomVal(esppCount * esppPrice);
          espp->Ownership->AddPay(std::move(c));
        }
        if (sold > 0 && espp->Sell) {
          auto c = P->Clone();
          c->SetProps("");
          c->SetNomVal(sold * esppPrice);
          espp->Sell->AddPay(std::move(c));
        }
        if (std::isfinite(espp->SGRate)) esppPrice *= 1 + espp->SGRate / 100;
        espp->CalcNumber = esppCount;
        espp->CalcPricePerShare = esppPrice;
      }
      // Tax-free accounts that take this plan's value.
      A = P->NomVal();
      for (TFinItem* item : held.TFSAs) {
        auto* tf = ItemAs<TPortfolio>(item);
        if (!tf || !tf->Ownership || !tf->TransIn) continue;
        TPay* own = tf->Ownership->PayByYear(Y);
        if (!own) continue;
        TPay* in = tf->TransIn->PayByYear(Y);
        if (tf->SpecProps().Values("Maximize") == "1" && A > 0) {
          if (!in) {
            in = tf->TransIn->PayByYearEx(Y);
            in->TSharesList::Assign(static_cast<const TSharesList*>(own));
          }
          in->SetNomVal(A);
          in->SetNode(true);
          A = 0;
        } else if (in) {
          in->SetNomVal(std::min(A, in->NomVal()));
          A -= in->NomVal();
        }
        if (in && in->NomVal() == 0) tf->TransIn->DeletePayByYear(Y);
      }
      P->SetNomVal(A);
      if (OwnershipNext)
        if (TPay* np = OwnershipNext->PayByYear(Y)) np->SetNomVal(P->Val());
      CalcPrevYearGrow = Gs;
      first = false;
      prev = P;
    }
    MarkPayNodes(RetWD);
  }
  finish();
}

// ---------------------------------------------------------------------------------------------
// Totals

void TRetPlan::CalcTotals() {
  const std::int32_t Y0 = YearOf(ToFinDate(CurDate));
  TRpHeld held;
  RpGather(*this, held);
  // A source's pays from the current year on, at their rated values and without growth, merged
  // with their payers into the total's pay of the year.
  auto addFrom = [Y0](TFinItem* Total, TFinItem* Source, const std::function<bool(const TPay*)>& Keep = {}) {
    if (!Total || !Source || !Source->Pays()) return;
    for (TPay* p : *Source->Pays()) {
      if (p->Year() < Y0 || (Keep && !Keep(p))) continue;
      auto c = p->Clone();
      c->SetRuleNo(1);
      c->SetRuleVal(0);
      c->SetNomVal(p->Val());
      MergePayIntoItem(Total, c.get(), true);
    }
  };
  if (RetTotalValue) {
    RetTotalValue->ClearPays();
    if (Ownership && Ownership->Pays())
      for (TPay* p : *Ownership->Pays()) RetTotalValue->AddPay(p->Clone());
    for (const TFinItemList* l : {&held.InvMorts, &held.PCShares, &held.PCDebts})
      for (TFinItem* i : *l) addFrom(RetTotalValue, i->Ownership);
    double now = StrToFloatDefDot(lSpecProps->Values("NOWVAL"), 0);
    for (TFinItem* i : held.GMWPs)
      if (auto* g = ItemAs<TGMWP>(i)) {
        addFrom(RetTotalValue, g->MarketValue);
        now += g->GetNowValue(false);
      }
    if (!held.GMWPs.Empty() && std::isfinite(now)) lSpecProps->SetValue("NOWVAL", PjNum(now));
    if (held.ESPP) addFrom(RetTotalValue, held.ESPP->Ownership);
  }
  if (TotalIncome) {
    TotalIncome->ClearPays();
    if (AddWDToTotal()) addFrom(TotalIncome, RetWD);
    if (!PayAnnuityDirectlyToOwner) {
      TParticipant* o = FindOwner();
      const std::int32_t lifeYear = o ? o->LifeExpYear() : 0;
      for (TFinItem* i : held.Annuities) {
        auto* a = ItemAs<TAnnuity>(i);
        if (!a) continue;
        // With the annuity paid as the withdrawal, only what a continuing successor receives after
        // the owner's death is income beside it.
        auto keep = [&](const TPay* p) {
          return !AnnuityWithdraw || (p->Year() > lifeYear && a->SuccPayType == SPT_Continue);
        };
        addFrom(TotalIncome, a->Expense, keep);
        addFrom(TotalIncome, a->Interest, keep);
      }
    }
  }
  if (TotalExpense) {
    TotalExpense->ClearPays();
    if (Contrib && Contrib->Pays())
      for (TPay* p : *Contrib->Pays()) TotalExpense->AddPay(p->Clone());
  }
  if (TotalExpense1) TotalExpense1->ClearPays();
  CalculateManagementFee();
}

}  // namespace zq
