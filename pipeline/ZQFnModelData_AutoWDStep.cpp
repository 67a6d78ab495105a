// The participant step of the automatic withdrawals: the participant's cash need of the year and
// one draw from the source its pass number points to, grossed up for income tax.
#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPay.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/loans/ZQFnResidences.h"
#include "items/more/ZQFnRDSP.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnPortfolioX.h"
#include "items/plans/ZQFnRRIF.h"
#include "pipeline/ZQFnAutoPayUtil.h"
#include "pipeline/ZQFnAutoWDRun.h"
#include "platform/ZQStrings.h"

namespace zq::autowd {

using autopay::Exactly;
using autopay::Kind;
using autopay::KindOfAny;
using autopay::RoleChild;

namespace {
double Round0(double v) { return RoundToDecimals(v, 0); }
}  // namespace

TMinMax ParseMinMax(const std::string& Text) {
  TMinMax r;
  double* fields[] = {&r.Min, &r.Max, &r.Third};
  std::size_t from = 0;
  for (double* f : fields) {
    if (from > Text.size()) break;
    const std::size_t comma = Text.find(',', from);
    const std::string part = Text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    *f = StrToFloatDefDot(Trim(part), 0);
    if (!std::isfinite(*f)) *f = 0;
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return r;
}

double GrossUpForTax(const TAfterTax& AfterTax, double Taxable, double Net, int* Refinements) {
  const double base = AfterTax(Taxable);
  // The trials as numbers: the estimates are those of the text trial list, without its text.
  TXYPoints points;
  points.Set(0, 0);
  double g = 1.3 * Net;
  double n = AfterTax(Taxable + g);
  points.Set(g, n - base);
  int k = 0;
  while (std::fabs(n - base - Net) > 10 && k < kGrossUpRefinements) {
    g = EstimateXForY(points, Net);
    n = AfterTax(Taxable + g);
    points.Set(g, n - base);
    ++k;
  }
  if (Refinements) *Refinements = k;
  return g;
}

double NetOfTax(const TAfterTax& AfterTax, double Taxable, double Gross) {
  return AfterTax(Taxable + Gross) - AfterTax(Taxable);
}

bool IsRegisteredDrawSource(const TFinItem* FI) {
  return KindOfAny(FI, {icl::TRRSP, icl::TDCP, icl::TRRIF, icl::TLRIF}) && !Kind(FI, icl::TTFSA);
}

TAutoWDRun::~TAutoWDRun() {
  while (!Sources.empty()) Sources.pop_back();
}

const TAutoWDRun::TSwitches& TAutoWDRun::Switches(const TParticipant* P) const {
  TSwitchRecord* r = nullptr;
  for (TSwitchRecord& x : fSwitches)
    if (x.P == P) {
      if (x.Text == P->TaxVals) return x.S;
      r = &x;
      break;
    }
  if (!r) r = &fSwitches.emplace_back();
  r->P = P;
  r->Text = P->TaxVals;
  r->S.RetWD = P->GetTaxVal(TAX_RETWDAUTO) > 0;
  r->S.AssetWD = P->GetTaxVal(TAX_ASSETWDAUTO) > 0;
  r->S.OptOAS = P->GetTaxVal(TAX_OPTOASWDAUTO) > 0;
  r->S.OptInc = P->GetTaxVal(TAX_OPTINCWDAUTO) > 0;
  r->S.RRIFOverWD = P->GetTaxVal(TAX_RRIFOVERWITHDRAWAL);
  return r->S;
}

bool TAutoWDRun::OptimizeOAS(const TParticipant* P, std::int32_t aYear) const {
  if (!P) return false;
  const TSwitches& s = Switches(P);
  return s.RetWD && s.OptOAS && aYear >= P->FirstOASYear && P->TaxBracketIndexApplyFrom <= aYear &&
         aYear <= P->TaxBracketIndexApplyTo;
}

bool TAutoWDRun::OptimizeTax(const TParticipant* P, std::int32_t aYear) const {
  if (!P) return false;
  const TSwitches& s = Switches(P);
  return s.RetWD && s.OptInc && P->TaxBracketIndexApplyFrom <= aYear && aYear <= P->TaxBracketIndexApplyTo;
}

void TAutoWDRun::EnableAutoWDAccount(TFinItem* WD) {
  if (!WD) return;
  TEnabledAutoWD* rec = nullptr;
  for (TEnabledAutoWD& r : fEnabledAutoWD)
    if (r.WD == WD) rec = &r;
  // A text that switching on again leaves as it is needs no new switching.
  if (rec && rec->Stable && WD->Accounts() == rec->Text) return;
  WD->EnableAccount("AUTOWD", true);
  if (!rec) rec = &fEnabledAutoWD.emplace_back();
  rec->WD = WD;
  rec->Text = WD->Accounts();
  WD->EnableAccount("AUTOWD", true);  // tried once on the result, then the result put back
  rec->Stable = WD->Accounts() == rec->Text;
  WD->SetAccounts(rec->Text);
}

TAutoWD* TAutoWDRun::AddSource(TFinItem* FI, TParticipant* P) {
  Sources.push_back(std::make_unique<TAutoWD>(FI, P));
  return Sources.back().get();
}

TFinItem* TAutoWDRun::OwnedEntryItem(std::int32_t EntryID, std::int32_t PartyID) const {
  if (!md->DoingBalanceCalc.Act) return md->FindByEntryIDOwned({EntryID}, PartyID);
  if (const TFinItemList* l = md->GetFinItemListByEntryID(EntryID))
    for (TFinItem* fi : *l)
      if (fi && !fi->isExclude() && IsItemOwnedByParty(fi, PartyID, false, false, false)) return fi;
  return nullptr;
}

double TAutoWDRun::PartyCashNeed(TParticipant* P, bool Force, double& aTTLI, double& aTI1) {
  aTTLI = aTI1 = 0;
  if (!P) return 0;
  if (!Force && !AssetWDOn(P) && !RetWDOn(P) && !P->ImpAutoWDCalcRJ &&
      !P->ImpAutoWDCalcGQ)
    return 0;
  double need = ItemPayValByYear(OwnedEntryItem(kCashPositionEntry, P->ID), Year);
  // A joint primary account: while both principals are measured together, the participant's
  // account takes what the other principal's account holds beyond its own needs.
  if (md->JointPrimaryAccountPlan && TwoPrincipals && IsPrincipal(P)) {
    TParticipant* other = OtherPrincipal(P);
    TFinItem* own = OwnedEntryItem(kJointAccountEntry, P->ID);
    if (other && other->LifeExpYear() >= Year && own) {
      const double a = ItemPayPartyValByYear(own, Year, P->ID);
      double b = 0;
      if (TFinItem* theirs = OwnedEntryItem(kJointAccountEntry, other->ID)) {
        const double part = ItemPayPartyValByYear(theirs, Year, other->ID);
        if (part >= 0) b = MaxZero(part - md->Balance->FindVal("-7464", Year, other->ID, 0));
      }
      need = a + b;
    }
  }
  if (Year == P->GetLastAutoWDYear()) need += md->Balance->FindVal("E1_IT", Year, P->ID, 0);
  aTTLI = md->Balance->FindVal("TI1_TTLI", Year, P->ID, 0);
  aTI1 = md->Balance->FindVal("TI1", Year, P->ID, 0);
  return need;
}

double TAutoWDRun::PartyTrialStep(std::int32_t aYear, TParticipant* P, bool Optimised, bool aFirstTrial) {
  Year = aYear;
  Party = P;
  FirstTrial = aFirstTrial;
  struct TActGuard {
    TModelData* md;
    bool old;
    ~TActGuard() { md->DoingItemsRecalcOnAutoWD.Act = old; }
  } act{md, md->DoingItemsRecalcOnAutoWD.Act};
  // While the key-employee salary is computed the items recalculate as in a full projection.
  if (!Linked.CalcKESalary) md->DoingItemsRecalcOnAutoWD.Act = true;
  if (TaxOverride) {
    AfterTax = TaxOverride;
  } else {
    const std::int32_t prov = md->Residences ? md->Residences->Find(P->ID, aYear, false) : 0;
    AfterTax = [this, prov](double Income) {
      return Income - md->EstimateIncTax(Income, CurYear + 1, Year, prov);
    };
  }
  Need = PartyCashNeed(P, false, TTLI, TI1);
  const double start = Need;
  const bool combined = md->OptimizeWDCombinedIncome.OptimizeTaxChecked(Year);
  double otherNeed = 0, otherTTLI = 0, otherTI1 = 0;
  if (combined && IsPrincipal(P))
    if (TParticipant* other = OtherPrincipal(P)) {
      const double ti1 = TI1, ttli = TTLI;
      otherNeed = PartyCashNeed(other, false, otherTTLI, otherTI1);
      TI1 = ti1;
      TTLI = ttli;
    }
  PassCounter = static_cast<int>(std::lround(PassNo.GetVal(P->ID)));
  if (!Optimised) WalkAssetSources();
  // The optimisation room.
  const bool oas = OptimizeOAS(P, Year);
  const bool tax = OptimizeTax(P, Year) || combined;
  const bool optimising = oas || tax;
  StepOptimising = optimising;
  DoOptimization = false;
  if (optimising)
    ComputeRoom(P, Optimised, oas, tax, otherNeed, otherTI1);
  else
    Room = 0;
  RoomAtStart = Room;
  DoOptimization = optimising && (Room > 100 || Optimised);
  if (optimising && !DoOptimization && P->DoOptimizationFromTaxableLastFirstTime) {
    PassNo.PutVal(P->ID, 1);
    PassCounter = 1;
    P->DoOptimizationFromTaxableLastFirstTime = false;
  }
  if ((oas || (tax && !UsableRet.empty())) && P->FirstOASTaxBracketOptimizationYear == -1)
    P->FirstOASTaxBracketOptimizationYear = Year;
  // With an optimisation the registered plans go first while there is room, last without it.
  if (optimising && !Optimised) {
    if (DoOptimization && LinkedJoin)
      for (const std::vector<TAutoWD*>* l : {&UsableTrust, &UsableDebt, &UsableShare, &UsableCorp})
        for (TAutoWD* s : *l)
          if (std::find(UsableRet.begin(), UsableRet.end(), s) == UsableRet.end()) UsableRet.push_back(s);
    md->OrderWDSources(Room > 100, UsableRet, P->ID);
  }
  if (Optimised && optimising) {
    OptimisedWalk();
  } else {
    WalkRetirementSources();
    if (P->ImpAutoWDCalcRJ && !LinkedJoin) {
      if (CalcSalaryDivMix) WalkLinkedCorporateSources(true);
      WalkShareSources();
      WalkDebtSources();
      WalkLinkedCorporateSources(false);
    }
    if (P->ImpAutoWDCalcGQ && !LinkedJoin) WalkTrustSources();
  }
  if (IsPrincipal(P)) LastPrincipalRoomUsed = RoomAtStart - Room;
  return Round0(Need - start);
}

void TAutoWDRun::WalkAssetSources() {
  if (!AssetWDOn(Party)) return;
  for (TAutoWD* s : UsableAsset) {
    EnableAutoWDAccount(s->fWD);
  }
  for (TAutoWD* s : UsableAsset) {
    const double x = -Need;
    if (std::fabs(x) < 50 || s->fParty != Party || Year >= s->fWDStartYear) continue;
    if (--PassCounter == 0) DrawFromSource(s, x);
  }
}

void TAutoWDRun::WalkRetirementSources() {
  if (!RetWDOn(Party) || std::fabs(Need) < 200) return;
  for (TAutoWD* s : UsableRet) {
    const double x = -Need;
    if (std::fabs(x) < 50 || s->fParty != Party || Year < s->fWDStartYear) continue;
    if (--PassCounter != 0) continue;
    TFinItem* fi = s->fFI;
    if (Exactly(fi, {icl::TJQShares})) {
      DrawShares(s, x);
      continue;
    }
    if (Exactly(fi, {icl::TJQDebt, icl::TLoanToCorp})) {
      DrawCorporateDebt(s, x, Exactly(fi, {icl::TLoanToCorp}));
      continue;
    }
    if (Exactly(fi, {icl::TIPPImp})) {
      DrawRCABenefit(s, x);
      continue;
    }
    if (Exactly(fi, {icl::TTrBeneficiaryImp})) continue;  // the trust's own projection distributes
    if (Kind(fi, icl::TRDSP)) {
      DrawRDSP(s, x);
      continue;
    }
    if (!Kind(fi, icl::TRetPlan) || KindOfAny(fi, {icl::TTFSA, icl::TEPSPPlan})) {
      EnableAutoWDAccount(s->fWD);
      DrawFromSource(s, x);
    } else {
      DrawMinMaxPlan(s, x);
    }
  }
}

void TAutoWDRun::DrawFromSource(TAutoWD* S, double X) {
  TFinItem* fi = S->fFI;
  const double wd0 = Round0(S->WDByYear(Year));
  S->Min = 0;
  S->Max = S->MaxWD(Year);
  const bool line = Kind(fi, icl::TLineOfCredit);
  const bool taxFree = KindOfAny(fi, {icl::TTFSA, icl::TEPSPPlan});
  const bool lifeExpYear = Party && Year == Party->LifeExpYear();
  double r;
  if (line)
    r = S->CFToWD(Year, X);
  else if (taxFree || lifeExpYear)
    // In whole units, as the withdrawal it adds to and the room it is held to are taken: a half
    // unit drawn would leave a half unit the rounded room can never draw.
    r = Round0(X);
  else
    r = GrossUpForTax(AfterTax, TI1, X);
  if (r > 0)
    r = std::min(r, MaxZero(Round0(S->Max)));
  else
    r = -std::min(-r, Round0(MaxZero(S->MaxPB(Year) + wd0)));
  std::int32_t meltdownLast = -1;
  if (r < 0 && Kind(fi, icl::TRetPlan) && autopay::SubjectToMeltdown(fi, meltdownLast) &&
      Year <= meltdownLast)
    r = 0;
  if ((std::fabs(r) <= 50 && !NegativeOptimisedRoom()) || !S->fWD) return;
  // A portfolio limited by the optimised income draws no more than the room allows.
  auto* portfolio = dynamic_cast<TPortfolio*>(fi);
  const bool capped = S->LimitedByOptimizedIncome && portfolio && DoOptimization;
  double holdings0 = 0;
  if (capped) {
    holdings0 = ItemPayValByYear(portfolio->Holdings, Year);
    const double L = portfolio->GetMaxWithdrawalsForOptimizedIncome(Year, Room, X);
    r = r > 0 ? MaxZero(std::min(r, L)) : std::min(r, L);
  }
  TPay* pay = S->fWD->PayByYear(Year);
  // A source's draw child where the planner types withdrawals keeps the typed pays apart from
  // what the run makes of them (typedwd): the draw goes into the typed pay of the year as this
  // run's value, the pay stays the planner's, and the next run starts from the typed amount again.
  const bool keepsTyped = autowd::TypedDrawChild(fi) == S->fWD;
  if (r > 0) {
    // A pay of the year that holds no amount (the empty pay the child was made with) takes the
    // automatic amount as a pay of its own, as the next run makes it once it has dropped the
    // automatic pays: so that a second recalculation leaves the pay as the first did. A typed pay
    // this run has cut to nothing stays the typed pay; the empty pay of a registered plan is kept
    // as typed, so that the next run starts with it as this one did.
    if (pay && pay->NomVal() == 0 && pay->Props() != "AUTO" && !(keepsTyped && typedwd::Kept(S->fWD, Year))) {
      if (keepsTyped) typedwd::Keep(S->fWD, pay);
      S->fWD->DeletePayByYear(Year);
      pay = nullptr;
    }
    if (!pay) {
      auto p = std::make_unique<TPay>(Year);
      p->GraphType = 1;
      p->SetNode(true);
      p->SetProps("AUTO");
      pay = p.get();
      S->fWD->AddPay(std::move(p));
    }
    if (keepsTyped && pay->Props() != "AUTO") {
      typedwd::Keep(S->fWD, pay);
      pay->AddAbsNomVal(Party, r);
    } else {
      // Elsewhere (the solver's own child of an investment account, a corporate source) a pay
      // that takes an automatic amount becomes an automatic pay, which the next run drops and
      // makes afresh: it is given the marks of one made here.
      if (pay->Props() != "AUTO") {
        pay->GraphType = 1;
        pay->SetNode(true);
      }
      pay->AddAbsNomVal(Party, r);
      pay->SetProps("AUTO");
    }
  } else if (pay) {
    if (keepsTyped) typedwd::Keep(S->fWD, pay);
    pay->AddAbsNomVal(Party, std::max(r, -wd0));
  } else {
    return;
  }
  // A non-registered account keeps its automatic withdrawal of the year apart.
  if (auto* px = dynamic_cast<TPortfolioX*>(fi)) {
    if (!px->AutoWDList) px->AutoWDList = std::make_unique<TIndDblList>();
    px->AutoWDList->PutVal(Year, pay->Val());
  }
  S->Recalc();
  const double c = Round0(Round0(S->WDByYear(Year)) - wd0);
  if (c != 0) {
    if (line)
      Need += S->WDToCF(Year, c);
    else if (taxFree)
      Need += c;
    else
      Need += NetOfTax(AfterTax, TI1, c);
    if (IsRegisteredDrawSource(fi) && IsPrincipal(Party)) DrewRegistered.PutVal(Party->ID, 1);
  }
  if (portfolio) {
    const double rise = capped ? MaxZero(ItemPayValByYear(portfolio->Holdings, Year) - holdings0) : 0;
    Room = MaxZero(Room - md->GetCGRATE(Year) * rise);
  }
}

void TAutoWDRun::DrawMinMaxPlan(TAutoWD* S, double X) {
  TFinItem* fi = S->fFI;
  TFinItem* retWD = RoleChild(fi, TAutoPayChild::RetWD);
  TPay* pay = retWD ? retWD->PayByYear(Year) : nullptr;
  if (!pay || !pay->Enabled()) return;
  const TMinMax mm = ParseMinMax(pay->Props());
  S->Min = MaxZero(mm.Min);
  S->Max = MaxZero(mm.Max == -1 ? mm.Third : std::min(mm.Max, mm.Third));
  const double wd0 = Round0(pay->NomVal());
  double r = Party && Year == Party->LifeExpYear() ? X : GrossUpForTax(AfterTax, TI1, X);
  const bool capped = S->LimitedByOptimizedIncome && DoOptimization;
  if (capped) {
    const double L = dynamic_cast<TPortfolio*>(fi) ? dynamic_cast<TPortfolio*>(fi)->GetMaxWithdrawalsForOptimizedIncome(Year, Room, X)
                                                     : std::min(Room, X);
    S->Max = MaxZero(std::min(S->Max, pay->NomVal() + L));
  }
  if (capped && Room < 0) {
    // Without room the withdrawal falls at least to the capped maximum.
    r = std::min(r, Round0(S->Max - wd0));
  } else if (r > 0) {
    r = std::min(r, Round0(MaxZero(S->Max - wd0)));
  } else {
    r = -std::min(-r, Round0(MaxZero(wd0 - S->Min)));
    std::int32_t meltdownLast = -1;
    if (autopay::SubjectToMeltdown(fi, meltdownLast) && Year <= meltdownLast) r = 0;
  }
  if (std::fabs(r) < 100 && !NegativeOptimisedRoom()) return;
  pay->AddAbsNomVal(Party, r);
  if (S->fAWD) {
    const TPayer* share = pay->FindByPartyID(Party->ID);
    S->fAWD->PayByYearEx(Year)->SetAbsNomVal(Party, share ? pay->Val() * share->Share / 100 : 0);
  }
  if (FirstTrial) {
    std::int32_t meltdownLast = -1;
    const bool meltdown = autopay::SubjectToMeltdown(fi, meltdownLast);
    for (int i = 0; i < retWD->Pays()->Count(); ++i) {
      TPay* later = retWD->Pays()->Get(i);
      if (later->Year() > Year && !(meltdown && later->Year() <= meltdownLast)) later->SetNomVal(0);
    }
  }
  autopay::ApplyRate(fi);
  const double c = Round0(Round0(pay->NomVal()) - wd0);
  if (c == 0) return;
  Need += NetOfTax(AfterTax, TI1, c);
  Room -= c;
  if (IsPrincipal(Party)) {
    DrewRegistered.PutVal(Party->ID, 1);
    if (!DoOptimization) DrewMinMax.PutVal(Party->ID, 1);
  }
}

void TAutoWDRun::DrawRDSP(TAutoWD* S, double X) {
  TFinItem* fi = S->fFI;
  TFinItem* retWD = RoleChild(fi, TAutoPayChild::RetWD);
  TFinItem* retWD2 = RoleChild(fi, TAutoPayChild::RetWD2);
  if (!retWD2) return;
  TPay* limitsPay = retWD ? retWD->PayByYear(Year) : nullptr;
  if (limitsPay && !limitsPay->Enabled()) limitsPay = nullptr;
  const TMinMax mm = ParseMinMax(limitsPay ? limitsPay->Props()
                                           : fi->SpecProps().Values("MinMaxProps" + std::to_string(Year)));
  const double n = limitsPay ? limitsPay->NomVal() : 0;
  TPay* pay = retWD2->PayByYear(Year);
  const double wd0 = pay ? Round0(pay->NomVal()) : 0;
  S->Min = 0;
  S->Max = MaxZero(mm.Max + wd0 - n);
  if (S->LimitedByOptimizedIncome && DoOptimization) S->Max = MaxZero(std::min(S->Max, std::min(Room, X)));
  double v = wd0;
  if (X > 0)
    v = std::min(wd0 + X, S->Max);
  else if (X < 0)
    v = std::max(MaxZero(wd0 + X), S->Min);
  if (!pay) {
    auto p = std::make_unique<TPay>(Year);
    p->SetNode(true);
    p->SetProps("AUTO");
    pay = p.get();
    retWD2->AddPay(std::move(p));
    if (auto* rdsp = dynamic_cast<TRDSP*>(fi)) rdsp->ApplyReceiver(pay);
  }
  pay->SetNomVal(v);
  autopay::ApplyRate(fi);
  const double c = Round0(pay->NomVal()) - wd0;
  Need += c;
  Room -= MaxZero(c);
  if (retWD)
    if (TPay* next = retWD->PayByYear(Year + 1); next && next->Enabled()) next->SetNomVal(ParseMinMax(next->Props()).Min);
}

}  // namespace zq::autowd
