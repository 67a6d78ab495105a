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
#include "items/corporate/ZQFnRJIPPContrib.h"
#include "model/ZQFnModels.h"
#include "items/corporate/ZQFnCDiv.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "items/corporate/ZQFnJQShares.h"
#include "items/corporate/ZQFnShareholderLoan.h"
#include "items/loans/ZQFnLineOfCredit.h"
#include "items/more/ZQFnDeductions.h"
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

// Each item that qualifies is wrapped in a source of P and filed in the list its walk later draws
// from. The order of finding is also the order of drawing, since the usable lists are filtered
// copies of these.
void TAutoWDRun::ListLinkedSources(TParticipant* P, std::int32_t& YearsTo) {
  bool any = false;
  auto take = [&](std::vector<TAutoWD*>& List, TFinItem* fi) {
    List.push_back(AddSource(fi, P));
    any = true;
  };
  if (P->ImpAutoWDCalcRJ) {
    // The shareholder's bank loans the corporation guarantees, marked for the participant.
    if (Linked.CalcInsSBLoan) {
      TFinItemList loans;
      md->FindByClassOwnedAndJoint(&loans, autopay::Classes({icl::TInsShareholderBLoan}), P->ID);
      for (TFinItem* fi : loans) {
        auto* loan = dynamic_cast<TInsShareholderBLoan*>(fi);
        // The mark is held per participant, so a loan found for P as a joint owner is still left
        // out unless P's own mark is 1.
        if (loan && loan->SubjectToRJAutoWD && loan->SubjectToRJAutoWD->GetVal(P->ID) == 1) take(CorpSources, fi);
      }
    }
    if (Linked.CalcKESalary) {
      TFinItemList items;
      md->FindByEntryID(&items, {kKeyEmployeeSalaryEntry}, false);
      for (TFinItem* fi : items) {
        if (fi->GetPartyId() != P->ID) continue;
        // Written before the FROMRJ test, so every salary of P gets it. RestoreYearBalance reads
        // it as the old full-year value when it corrects entry 601 in the current year; a missing
        // value would count there as 0.
        fi->SpecProps().SetValue("OldFullVal", FloatToStrDot(ItemPayFullValByYear(fi, CurYear)));
        if (fi->SpecProps().Values("FROMRJ") != "1") continue;
        take(CorpSources, fi);
      }
    }
    // The pension plans the corporation's retirement compensation arrangement pays.
    if (Linked.CalcRCA) {
      TFinItemList plans;
      md->FindByClassOwned(&plans, autopay::Classes({icl::TIPPImp}), P->ID, false);
      for (TFinItem* fi : plans)
        if (auto* ipp = dynamic_cast<TIPPImp*>(fi); ipp && ipp->SubjectToRJAutoWD) take(CorpSources, fi);
    }
    if (Linked.CalcDiv || Linked.CalcRedemption) {
      TFinItemList shares;
      md->FindByClass(&shares, autopay::Classes({icl::TJQShares}), false);
      for (TFinItem* fi : shares) {
        auto* s = dynamic_cast<TPCShares*>(fi);
        if (!s || s->CorpUid != Linked.ImpPartyUID) continue;
        // Redemptions are computed only for the share classes the corporation redeems.
        if (Linked.CalcRedemption) {
          auto* jq = dynamic_cast<TJQShares*>(fi);
          // This test also applies when dividends are wanted together with redemptions: a holding
          // without CalcAutoRedemptions then gives no source at all.
          if (!jq || !jq->CalcAutoRedemptions) continue;
        }
        take(ShareSources, fi);
      }
    }
    // The participant's debts owed by the corporation and loans to it.
    if (Linked.CalcDebt) {
      TFinItemList debts;
      md->FindByClassOwnedAndJoint(&debts, autopay::Classes({icl::TJQDebt, icl::TLoanToCorp}), P->ID);
      for (TFinItem* fi : debts) {
        std::uint32_t uid = 0;
        if (auto* loan = dynamic_cast<TLoanToCorp*>(fi))
          uid = loan->CorpUid;
        else if (auto* debt = dynamic_cast<TPCShares*>(fi))
          uid = debt->CorpUid;
        else
          continue;
        if (uid == Linked.ImpPartyUID) take(DebtSources, fi);
      }
    }
    // DrawShares hands this table to the share calculation, which needs the linked plan's party
    // for each participant ID. A participant without a counterpart gets no entry.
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
      take(TrustSources, fi);
      // A second match would add another source, and with it a further pass, for the same trust.
      break;
    }
  }
  // A participant without linked sources must not lengthen the run, and YearsTo is only ever
  // raised: 2050 stays when P's life expectancy year is 2045.
  if (any) YearsTo = std::max(YearsTo, P->LifeExpYear());
}

bool TAutoWDRun::LinkedSourcesJoin() const {
  if (Linked.CalcRedemption) return false;
  // Two holdings of the same share type and class would be told apart by the optimised ordering
  // only through their class: they keep to their own walk.
  for (std::size_t i = 0; i < ShareSources.size(); ++i) {
    const auto* a = dynamic_cast<const TJQShares*>(ShareSources[i]->fFI);
    if (!a || !a->FCrpShr) continue;
    for (std::size_t j = i + 1; j < ShareSources.size(); ++j) {
      const auto* b = dynamic_cast<const TJQShares*>(ShareSources[j]->fFI);
      // Holdings are searched without regard to owner, so one holding can be listed for two
      // participants. Those two sources share one item and are no conflict.
      if (!b || b == a || !b->FCrpShr) continue;
      if (a->FCrpShr->ShareType() == b->FCrpShr->ShareType() && a->FCrpShr->ShareClass() == b->FCrpShr->ShareClass())
        return false;
    }
  }
  return true;
}

// Run calls this once a year before the passes, and the walks see only what is kept here. The
// window of years limits corporate and share sources; debts and trust sources are tested without
// it.
void TAutoWDRun::ListUsableLinkedSources() {
  UsableCorp.clear();
  UsableShare.clear();
  UsableDebt.clear();
  UsableTrust.clear();
  const TDoingRec& window = md->DoingAutoWDFromLinkedSolution;
  const bool inWindow = static_cast<std::uint32_t>(Year) >= window.YearFrom &&
                        static_cast<std::uint32_t>(Year) <= window.YearTo;
  if (inWindow) {
    // The minimum of 50 applies to pension plans only; a salary or a bank loan qualifies from its
    // start year whatever its value.
    for (TAutoWD* s : CorpSources)
      if (Year >= s->fWDStartYear && (!Kind(s->fFI, icl::TIPPImp) || s->ValueInYear(Year) >= 50))
        UsableCorp.push_back(s);
    for (TAutoWD* s : ShareSources) {
      auto* shares = dynamic_cast<TPCShares*>(s->fFI);
      // The count is that of the source's own participant, so a holding listed for two people is
      // usable only for those who still have shares in the year.
      if (Year >= s->fWDStartYear && shares && s->fParty && shares->NumInYearForParty(Year, s->fParty->ID) > 0)
        UsableShare.push_back(s);
    }
  }
  for (TAutoWD* s : DebtSources) {
    // An absent or unreadable RJWDToYear becomes the year itself and so sets no limit. With 2030
    // stored, the debt can be usable in 2030 and is left out in 2031.
    const std::int32_t to = static_cast<std::int32_t>(StrToIntDef(s->fFI->SpecProps().Values("RJWDToYear"), Year));
    if (Year >= s->fWDStartYear && to >= Year && ItemPayValByYear(s->fFI->Ownership, Year) > 0)
      UsableDebt.push_back(s);
  }
  for (TAutoWD* s : TrustSources) {
    s->ClearTryResults();
    if (Year >= s->fWDStartYear) UsableTrust.push_back(s);
  }
}

// Need is negative when cash is short, so a Need of -1200 asks for 1200. With the counter at most
// one source draws in a walk: a PassCounter of 2 skips the first eligible source and lets the
// second draw, then falls below zero and matches no more. Sources that fail the tests are not
// counted. Without the counter each eligible source draws against the Need its predecessors left.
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
    // The salary mix offers the need to each salary in turn without touching PassCounter, and asks
    // for the RRSP limit, which DrawKeyEmployeeSalary passes on only when CalcSalaryDivMix is set.
    WalkLinked(UsableCorp, 50, false, [this](TAutoWD* s, double x) {
      if (autopay::EntryID(s->fFI) == kKeyEmployeeSalaryEntry) DrawKeyEmployeeSalary(s, x, true);
    });
    return;
  }
  WalkLinked(UsableCorp, 50, true, [this](TAutoWD* s, double x) {
    if (Kind(s->fFI, icl::TIPPImp))
      DrawRCABenefit(s, x);
    else if (autopay::EntryID(s->fFI) == kKeyEmployeeSalaryEntry)
      DrawKeyEmployeeSalary(s, x, false);
    else if (Kind(s->fFI, icl::TInsShareholderBLoan))
      DrawShareholderLoan(s, x);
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
  // The empty draw still affects the order of passes, because WalkLinked counts PassCounter down
  // for each eligible trust source. A need under 150 is passed over here, against 50 in the other
  // walks.
  WalkLinked(UsableTrust, 150, true, [](TAutoWD*, double) {
    // The trust's distributions are set by the trust's own projection.
  });
}

// The salary is set in the linked plan, but Need moves by what the participant's own item gained,
// so the recalculation must come before the second reading. If 5000 is asked and the pay goes from
// 40000 to 43000, Need rises by 3000 and 2000 is left for other sources.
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
  // A second share source, or a usable asset or registered plan of any participant, turns
  // doubleValue off.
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
  // The corporation is projected again only when the setter reports a change. Need is not adjusted
  // in this method.
  if (changed) RecalcLinkedCorporation();
}

void TAutoWDRun::DrawRCABenefit(TAutoWD* S, double X) {
  if (!Linked.ImpMd) return;
  // A UID of 0 means the plan has no linked item, and the draw ends with Need unchanged.
  const std::uint32_t uid = S->fFI->ExternalItemUID();
  auto* rca = uid ? dynamic_cast<TRJRCAContrib*>(Linked.ImpMd->FindByUID(uid)) : nullptr;
  if (!rca) return;
  auto* ipp = dynamic_cast<TIPPImp*>(S->fFI);
  TFinItem* benefit = ipp ? ipp->Benefit : S->fWD;
  const double before = ItemPayValByYear(benefit, Year);
  rca->SetAutoWDValue(Year, X);
  Need += ItemPayValByYear(benefit, Year) - before;
}

void TAutoWDRun::DrawShareholderLoan(TAutoWD* S, double X) {
  if (!Linked.ImpMd || !Linked.ImpMd->PModelInfo() || !S->fFI->UidLinks) return;
  // The item may be linked to several plans, so the link to this corporation's Uid is looked up; a
  // negative index means there is none.
  const int i = TUIDLink::IndexOfLink(*S->fFI->UidLinks, UIDLINK_Item, Linked.ImpMd->PModelInfo()->Uid);
  if (i < 0) return;
  const std::uint32_t uid = S->fFI->UidLinks->Get(i)->ItemUid();
  auto* loan = uid ? dynamic_cast<TInsSBLoan*>(Linked.ImpMd->FindByUID(uid)) : nullptr;
  if (!loan) return;
  auto* own = dynamic_cast<TInsShareholderBLoan*>(S->fFI);
  TFinItem* income = own ? own->Income : S->fWD;
  const double before = ItemPayValByYear(income, Year);
  loan->SetAutoWDValue(Year, X);
  Need += ItemPayValByYear(income, Year) - before;
}

// Run calls this at the start of each trial round, so that the year's capital dividend values of
// one round do not carry into the next.
void TAutoWDRun::ClearLinkedDividendIteration() {
  if (!Linked.ImpAutoWD || !Linked.ImpMd || Linked.ImpMd->Product() != PROD_RJ) return;
  if (auto* div = dynamic_cast<TCDiv*>(Linked.ImpMd->FindByEntryID({kCapitalDividendEntry})))
    div->ClearWDValuesForCurrentIteration(Year);
}

// Setting LinkedRecalculated tells Run that the corporation is already up to date for the year, so
// it is not recalculated once more after the passes.
void TAutoWDRun::RecalcLinkedCorporation() {
  if (!Linked.ImpMd) return;
  // The corporate plan reads its own fee defaults; the personal plan's come back on every path.
  struct TFeeDefaults {
    // The initialisers copy the global defaults when the object is built, which must happen before
    // GetPortfolioFeeDefaults. The destructor restores them even if the calculation throws.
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
