// The automatic withdrawals a personal plan takes from a linked corporation or trust: the
// key-employee salary, the dividends and redemptions of its shares, the prepayments of its debts
// and the trust distributions, reached through the engine seam, and the linked corporation's
// recalculation after a change.
#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_Config.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/corporate/ZQFnCDiv.h"
#include "items/corporate/ZQFnPCShares.h"
#include "items/more/ZQFnTrustItems.h"
#include "pipeline/ZQFnAutoPayUtil.h"
#include "pipeline/ZQFnAutoWDRun.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "platform/ZQFormat.h"

namespace zq::autowd {

using autopay::Exactly;
using autopay::Kind;

namespace {
// Entry of a participant's key-employee salary from the linked corporation.
constexpr std::int32_t kKeyEmployeeSalaryEntry = 601;
// Entry of the linked corporation's capital dividends.
constexpr std::int32_t kCapitalDividendEntry = -8200;
}  // namespace

void TAutoWDRun::ListLinkedSources(TParticipant* P, std::int32_t& YearsTo) {
  bool any = false;
  if (P->ImpAutoWDCalcRJ) {
    if (Linked.CalcKESalary) {
      TFinItemList items;
      md->FindByEntryID(&items, {kKeyEmployeeSalaryEntry}, false);
      for (TFinItem* fi : items) {
        if (fi->GetPartyId() != P->ID) continue;
        fi->SpecProps().SetValue("OldFullVal", FloatToStrDot(ItemPayFullValByYear(fi, CurYear)));
        if (fi->SpecProps().Values("FROMRJ") != "1") continue;
        CorpSources.push_back(AddSource(fi, P));
        any = true;
      }
    }
    if (Linked.CalcDiv || Linked.CalcRedemption) {
      TFinItemList shares;
      md->FindByClass(&shares, autopay::Classes({icl::TJQShares}), false);
      for (TFinItem* fi : shares) {
        auto* s = dynamic_cast<TPCShares*>(fi);
        if (!s || s->CorpUid != Linked.ImpPartyUID) continue;
        ShareSources.push_back(AddSource(fi, P));
        any = true;
      }
    }
    if (Linked.CalcRedemption && Linked.ImpMd)
      if (auto& link = TModelData::EngineCalls().GetToPartyByUID)
        if (TParticipant* to = link(Linked.ImpMd, P)) LinkedParties.AddObject(std::to_string(P->ID), to);
  }
  if (P->ImpAutoWDCalcGQ) {
    TFinItemList benefs;
    md->FindByClass(&benefs, autopay::Classes({icl::TTrBeneficiaryImp}), false);
    for (TFinItem* fi : benefs) {
      auto* b = dynamic_cast<TTrustDistributionsToBeneficiary*>(fi);
      if (!b || fi->GetPartyId() != P->ID || b->TrustUID != Linked.ImpPartyUID) continue;
      TrustSources.push_back(AddSource(fi, P));
      any = true;
      break;
    }
  }
  if (any) YearsTo = std::max(YearsTo, P->LifeExpYear());
}

void TAutoWDRun::ListUsableLinkedSources() {
  UsableCorp.clear();
  UsableShare.clear();
  UsableDebt.clear();
  UsableTrust.clear();
  const TDoingRec& window = md->DoingAutoWDFromLinkedSolution;
  const bool inWindow = static_cast<std::uint32_t>(Year) >= window.YearFrom &&
                        static_cast<std::uint32_t>(Year) <= window.YearTo;
  if (inWindow) {
    for (TAutoWD* s : CorpSources)
      if (Year >= s->fWDStartYear && (!Kind(s->fFI, icl::TIPPImp) || s->ValueInYear(Year) >= 50))
        UsableCorp.push_back(s);
    for (TAutoWD* s : ShareSources) {
      auto* shares = dynamic_cast<TPCShares*>(s->fFI);
      if (Year >= s->fWDStartYear && shares && s->fParty && shares->NumInYearForParty(Year, s->fParty->ID) > 0)
        UsableShare.push_back(s);
    }
  }
  for (TAutoWD* s : DebtSources) {
    const std::int32_t to = static_cast<std::int32_t>(StrToIntDef(s->fFI->SpecProps().Values("RJWDToYear"), Year));
    if (Year >= s->fWDStartYear && to >= Year && ItemPayValByYear(s->fFI->Ownership, Year) > 0)
      UsableDebt.push_back(s);
  }
  for (TAutoWD* s : TrustSources) {
    s->ClearTryResults();
    if (Year >= s->fWDStartYear) UsableTrust.push_back(s);
  }
}

void TAutoWDRun::WalkLinked(const std::vector<TAutoWD*>& List, double MinAbs, bool UseCounter,
                            const std::function<void(TAutoWD*, double)>& Draw) {
  for (TAutoWD* s : List) {
    const double x = -Need;
    if (std::fabs(x) < MinAbs || s->fParty != Party || Year < s->fWDStartYear) continue;
    if (!UseCounter) {
      Draw(s, x);
    } else if (--PassCounter == 0) {
      Draw(s, x);
    }
  }
}

void TAutoWDRun::WalkLinkedCorporateSources(bool SalaryMix) {
  if (SalaryMix) {
    WalkLinked(UsableCorp, 50, false, [this](TAutoWD* s, double x) {
      if (autopay::EntryID(s->fFI) == kKeyEmployeeSalaryEntry) DrawKeyEmployeeSalary(s, x, true);
    });
    return;
  }
  WalkLinked(UsableCorp, 50, true, [this](TAutoWD* s, double x) {
    if (autopay::EntryID(s->fFI) == kKeyEmployeeSalaryEntry) DrawKeyEmployeeSalary(s, x, false);
  });
}

void TAutoWDRun::WalkShareSources() {
  WalkLinked(UsableShare, 50, true, [this](TAutoWD* s, double x) { DrawShares(s, x); });
}

void TAutoWDRun::WalkDebtSources() {
  WalkLinked(UsableDebt, 50, true, [this](TAutoWD* s, double x) {
    if (Exactly(s->fFI, {icl::TLoanToCorp}))
      DrawCorporateDebt(s, x, true);
    else
      DrawCorporateDebt(s, x, false);
  });
}

void TAutoWDRun::WalkTrustSources() {
  WalkLinked(UsableTrust, 150, true, [](TAutoWD*, double) {
    // The trust's distributions are set by the trust's own projection.
  });
}

void TAutoWDRun::DrawKeyEmployeeSalary(TAutoWD* S, double X, bool LimitToRRSP) {
  auto& set = TModelData::EngineCalls().SetKESalaryAutoWDVal;
  if (!set || !Linked.ImpMd) return;
  const double before = ItemPayValByYear(S->fFI, Year);
  bool changed = false;
  set(Linked.ImpMd, X, Year, Linked.ImpPartyID, Party, LimitToRRSP && CalcSalaryDivMix, changed);
  if (changed) RecalcLinkedCorporation();
  Need += ItemPayValByYear(S->fFI, Year) - before;
}

void TAutoWDRun::DrawShares(TAutoWD* S, double X) {
  auto& calc = TModelData::EngineCalls().DoSharesAutoWithdrawalsCalc;
  if (!calc) return;
  const bool onlyShares = UsableShare.size() == 1 && UsableAsset.empty() && UsableRet.empty();
  const bool doubleValue = Linked.CalcRedemption && onlyShares && Princ1 && Princ2 && Alive(Princ1) &&
                           Alive(Princ2) && md->JointPrimaryAccountPlan && IsPrincipal(Party);
  calc(md, Linked.CalcDiv, &LinkedParties, Linked.ImpMd, Linked.ImpMainMd, Linked.ImpPartyID, Year, Party, S->fFI, X,
       StepOptimising && LinkedJoin, DoOptimization, doubleValue ? 1.0 : 0.0, Room, Need, LinkedRecalculated);
}

void TAutoWDRun::DrawCorporateDebt(TAutoWD* S, double X, bool CDALoan) {
  TEngineCalls& e = TModelData::EngineCalls();
  auto& set = CDALoan ? e.SetCDALoanAutoWDPrepayments : e.SetDebtAutoWDPrepayments;
  if (!set) return;
  bool changed = false;
  set(md, Linked.ImpPartyID, S->fFI, X, Year, changed);
  if (changed) RecalcLinkedCorporation();
}

void TAutoWDRun::ClearLinkedDividendIteration() {
  if (!Linked.ImpAutoWD || !Linked.ImpMd || Linked.ImpMd->Product() != PROD_RJ) return;
  if (auto* div = dynamic_cast<TCDiv*>(Linked.ImpMd->FindByEntryID({kCapitalDividendEntry})))
    div->ClearWDValuesForCurrentIteration(Year);
}

void TAutoWDRun::RecalcLinkedCorporation() {
  if (!Linked.ImpMd) return;
  // The corporate plan reads its own fee defaults; the personal plan's come back on every path.
  struct TFeeDefaults {
    std::string brackets = PortFeeBrackets;
    bool applyAll = PortFeeApplyAll, taxDed = PortFeeTaxDed, flat = PortFeeFlat;
    ~TFeeDefaults() {
      PortFeeBrackets = brackets;
      PortFeeApplyAll = applyAll;
      PortFeeTaxDed = taxDed;
      PortFeeFlat = flat;
    }
  } saved;
  GetPortfolioFeeDefaults(ProdConsts[PROD_RJ].REGROOT);
  Linked.ImpMd->DoingAutoWD.Year = Year;
  Linked.ImpMd->CalcBalance(-1, true, true, true, Year + 1, false, false);
  LinkedRecalculated = true;
}

}  // namespace zq::autowd
