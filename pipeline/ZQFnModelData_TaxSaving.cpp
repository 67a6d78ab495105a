// Tax-saving measures: what the plan's five tax options save, each alone and in the best
// combination. Every measurement recalculates the model itself and puts its options and balance
// back on every path.
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/loans/ZQFnGovPension.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "pipeline/ZQFnEstate.h"
#include "pipeline/ZQFnTrials.h"
#include "platform/ZQException.h"
#include <stdexcept>

namespace zq {

namespace {

// Clearing with this mask leaves the other bits of TaxOpt as they are.
constexpr std::int32_t kTaxOptMask = 115;  // 16 | 64 | 1 | 2 | 32
// The option bits by search flag 1, 2, 4, 8, 16.
constexpr std::array<std::int32_t, 5> kOptBits{16, 64, 1, 2, 32};

void Recalc(TModelData* md) { md->CalcBalance(-1, true, false, true, -1, false, false); }

// Keeps the model's balance, its options and the no-output switch and puts them back when the
// measurement ends, also when a recalculation raises.
class TMeasureScope {
public:
  // fTaxOpt is read through fRec, and members are initialized in the order they are declared, so
  // fRec must stay ahead of it.
  explicit TMeasureScope(TModelData* md)
      : fMd(md),
        fRec(md->PModelInfo()),
        fTaxOpt(fRec ? fRec->TaxOpt : 0),
        fCopy(md->Balance ? md->Balance->Clone(md, true, -1) : nullptr),
        fNoOutput(TaxSavingsRun, true) {}
  // The options go back first, then the balance unless it was dropped. Pension items are not
  // recalculated here, so a caller that changed bit 16 must run RecalcCPP itself once the bit is
  // back.
  ~TMeasureScope() {
    if (fRec) fRec->TaxOpt = fTaxOpt;
    if (fCopy) RestoreBalance();
  }
  TMeasureScope(const TMeasureScope&) = delete;
  TMeasureScope& operator=(const TMeasureScope&) = delete;

  // Puts a copy of the kept balance in place (the kept one stays for later).
  void RestoreBalance() {
    if (fCopy) fMd->Balance.reset(fCopy->Clone(fMd, true, -1).release());
  }
  // The options remembered, to be put back already before the scope ends.
  std::int32_t TaxOpt() const { return fTaxOpt; }
  // Afterwards RestoreBalance does nothing and the destructor leaves the current balance in place;
  // the options are still put back.
  void DropBalance() { fCopy.reset(); }

private:
  TModelData* fMd;
  TModelInfoRec* fRec;
  std::int32_t fTaxOpt;
  std::unique_ptr<TBalance> fCopy;
  TCurrentGuard<bool> fNoOutput;
};

std::vector<std::int32_t> PrincIDs(TParticipant* p1, TParticipant* p2) {
  std::vector<std::int32_t> r;
  if (p1) r.push_back(p1->ID);
  if (p2) r.push_back(p2->ID);
  return r;
}

// With life expectancies of 2050 and 2055 this gives 2050 and LaterHorizon gives 2055. Callers
// subtract 1 to end on the year before. Without any party the result is 0.
std::int32_t EarlierHorizon(TParticipant* p1, TParticipant* p2) {
  if (p1 && p2) return std::min(p1->LifeExpYear(), p2->LifeExpYear());
  return p1 ? p1->LifeExpYear() : p2 ? p2->LifeExpYear() : 0;
}

std::int32_t LaterHorizon(TParticipant* p1, TParticipant* p2) {
  if (p1 && p2) return std::max(p1->LifeExpYear(), p2->LifeExpYear());
  return p1 ? p1->LifeExpYear() : p2 ? p2->LifeExpYear() : 0;
}

double FA1(TModelData* md, const std::vector<std::int32_t>& ids, std::int32_t Year) {
  return md->Balance->FindValX("FA1", Year, ids);
}

}  // namespace

namespace pension {

TOAS_CPP* PensionItem(TModelData* md, TParticipant* Party) {
  if (!md || !Party) return nullptr;
  // The item of the government-pension entry is the party's TOAS_CPP.
  return ItemAs<TOAS_CPP>(md->FindByClassOwned(TItemClassAr{TOAS_CPP::ClassInfo()}, Party->ID, true));
}

// One part with TYPE "1" is enough to mark the whole item, and a missing part is ignored.
bool HandEntered(const TOAS_CPP* Item) {
  if (!Item) return false;
  for (const TFinItem* ch : {Item->OAS, Item->CPP})
    if (ch && ch->SpecProps().Values("TYPE") == "1") return true;
  return false;
}

// Fails as soon as either part is missing or has no pays. The sum may then hold only the first
// part, so it is usable only when the result is true.
bool FirstPays(const TOAS_CPP* Item, double& FirstPays) {
  FirstPays = 0;
  if (!Item) return false;
  for (const TFinItem* ch : {Item->OAS, Item->CPP}) {
    if (!ch || !ch->Pays() || ch->Pays()->Count() == 0) return false;
    FirstPays += ch->Pays()->Get(0)->NomVal();
  }
  return true;
}

// Reads the same four values that SetStart writes, so the pair can save and restore a start.
// Without a CPP part its age keeps the default.
TStart GetStart(const TOAS_CPP* Item) {
  TStart s;
  if (!Item) return s;
  s.OASStartAge = Item->SpecProps().Values("OASStartAge");
  s.OASStartDate = Item->OASStartDate;
  if (Item->CPP) s.CPPAge = Item->CPP->SpecProps().Values("AGE");
  s.CPPStartDate = Item->CPPStartDate;
  return s;
}

void SetStart(TOAS_CPP* Item, const TStart& Start) {
  if (!Item) return;
  Item->SpecProps().SetValue("OASStartAge", Start.OASStartAge);
  Item->OASStartDate = Start.OASStartDate;
  if (Item->CPP) Item->CPP->SpecProps().SetValue("AGE", Start.CPPAge);
  Item->CPPStartDate = Start.CPPStartDate;
  // The cached start age follows the settings put back.
  Item->fRetAge = -1;
  // Runs last, when all four values and the reset age are in place.
  Item->CalcAll();
}

}  // namespace pension

// Run this after bit 16 of TaxOpt changes and before the balance is recalculated, as the
// measurements below do.
void TModelData::RecalcCPP() {
  TFinItemList items;
  FindByClass(&items, TItemClassAr{TOAS_CPP::ClassInfo()}, true);
  for (TFinItem* i : items)
    if (auto* gp = ItemAs<TOAS_CPP>(i)) gp->CalcAll();
}

void TModelData::RecalcLTC() {
  TFinItemList items;
  FindByClassInherits(&items, ItemClassOf(icl::TLTCInsurance), true);
  for (int i = 0; i < items.Count(); ++i) recalc::ApplyRate(items.Get(i));
}

// The clawback is taken out of the income tax so that callers can report the two separately: sums
// of 50,000 and 3,000 give 47,000.
double TModelData::CalcTotalTaxes(const std::vector<std::int32_t>& PartyIDs, std::int32_t YearTo) {
  if (!Balance) return 0;
  return Balance->FindValSummX("E1_IT", PartyIDs, YearTo) - Balance->FindValSummX("OASCLBCK", PartyIDs, YearTo);
}

double TModelData::CalcTotalOASClbk(const std::vector<std::int32_t>& PartyIDs, std::int32_t YearTo) {
  return Balance ? Balance->FindValSummX("OASCLBCK", PartyIDs, YearTo) : 0;
}

// Calculates the plan once without its active options and compares it with the balance already in
// place. When there is nothing to measure, the stored figure is returned and both clawback
// arguments stay as they were passed.
double TModelData::CalcTotalTaxesSaved(TParticipant* Princ1, TParticipant* Princ2, double& OASCLBefore,
                                       double& OASCLAfter, bool PosOnly) {
  double r = StrToFloatDefDot(SpecProps.Values("TaxesSaved"), 0);
  TModelInfoRec* rec = FPModelInfo;
  if (!rec || !Balance || Balance->DataLastEdit() == 0 || (rec->TaxOpt & kTaxOptMask) == 0) return r;
  if (!Princ1) GetPrincParties(Princ1, Princ2);
  const std::vector<std::int32_t> ids = PrincIDs(Princ1, Princ2);
  const std::int32_t to = EarlierHorizon(Princ1, Princ2) - 1;

  TMeasureScope scope(this);
  // Only the options that are on are remembered, and exactly these return later. With TaxOpt at 19
  // the set is 19, made of 16, 2 and 1.
  const std::int32_t set = rec->TaxOpt & kTaxOptMask;
  rec->TaxOpt &= ~kTaxOptMask;
  if (set & 16) RecalcCPP();
  Recalc(this);
  r = CalcTotalTaxes(ids, to);
  OASCLBefore = CalcTotalOASClbk(ids, to);

  rec->TaxOpt |= set;
  if (set & 16) RecalcCPP();
  // The kept balance was calculated with the options on, so the second measurement needs no
  // recalculation.
  scope.RestoreBalance();
  r -= CalcTotalTaxes(ids, to);
  OASCLAfter = CalcTotalOASClbk(ids, to);
  if (PosOnly && r < 0) r = 0;

  SpecProps.SetValue("TaxesSaved", FloatToStrDot(r));
  SpecProps.SetValue("TSLastCalc", FloatToStrDot(rec->LastEdit));
  // The kept balance is dropped only after this succeeds; if it raises, the scope still puts the
  // earlier balance back.
  Recalc(this);
  scope.DropBalance();  // the plan stays recalculated with its options
  return r;
}

// Needs both principals and the option switched on; otherwise it returns 0 and leaves IncomeTaxDif
// untouched. A positive result means that tax is lower with the option.
double TModelData::CalcSplitTaxesSaved(std::int32_t TAXOPT_Val, TParticipant* Princ1, TParticipant* Princ2,
                                       bool PosOnly, double& IncomeTaxDif) {
  TModelInfoRec* rec = FPModelInfo;
  if (!Princ1 && !Princ2) GetPrincParties(Princ1, Princ2);
  if (!rec || !Princ1 || !Princ2 || !Balance || (rec->TaxOpt & TAXOPT_Val) == 0) return 0;
  const std::vector<std::int32_t> ids = PrincIDs(Princ1, Princ2);
  const std::int32_t fa = LaterHorizon(Princ1, Princ2) - 1;

  TMeasureScope scope(this);
  rec->TaxOpt &= ~TAXOPT_Val;
  if (TAXOPT_Val == 16) {
    RecalcCPP();
    Recalc(this);
    // The option and the pension items can return before the totals are read, because the balance
    // still holds the calculation made without the option.
    rec->TaxOpt |= TAXOPT_Val;
    RecalcCPP();
  } else {
    Recalc(this);
  }
  double r = CalcTotalTaxes(ids, -1);
  const double faWithout = FA1(this, ids, fa);
  rec->TaxOpt |= TAXOPT_Val;
  scope.RestoreBalance();
  r -= CalcTotalTaxes(ids, -1);
  // FA1 with the option less FA1 without it, in the year before the later life expectancy, so a
  // positive figure favours the option.
  IncomeTaxDif = FA1(this, ids, fa) - faWithout;
  if (PosOnly && r < 0) r = 0;
  return r;
}

// Tries the combinations of the five options against a baseline with all of them off. The result
// arguments describe the best combination, while the plan's own options return when the inner
// block ends.
void TModelData::CalcOptimizeTaxesSaved(bool aOASOpt, bool& aCPP, bool& aPI, bool& aDon, bool& aMed, bool& aAdpt,
                                        double& OptTaxesSaved, double& OptTaxesOAS, double& PlanDiff) {
  aCPP = aPI = aDon = aMed = aAdpt = false;
  OptTaxesSaved = OptTaxesOAS = PlanDiff = 0;
  TModelInfoRec* rec = FPModelInfo;
  if (!rec || !Balance) return;
  TParticipant *p1 = nullptr, *p2 = nullptr;
  GetPrincParties(p1, p2);
  const std::vector<std::int32_t> ids = PrincIDs(p1, p2);
  const std::int32_t to = EarlierHorizon(p1, p2) - 1;

  int best = 0;
  double bestSaving = 0, bestClawback = 0, bestFA = 0, baseFA = 0;
  {
    TMeasureScope scope(this);
    rec->TaxOpt &= ~kTaxOptMask;
    RecalcCPP();
    Recalc(this);
    baseFA = FA1(this, ids, to);
    const double baseTaxes = CalcTotalTaxes(ids, to);
    const double baseClawback = CalcTotalOASClbk(ids, to);
    // Measured on the baseline. Where the account holds nothing positive, combinations containing
    // the matching option are skipped, which saves full recalculations.
    const bool don = Balance->FindValSummX("TC_CH", ids, to) > 0;
    const bool med = Balance->FindValSummX("TC_M", ids, to) > 0;
    const bool adpt = Balance->FindValSummX("TD_ADPTP", ids, to) > 0;

    // The five low bits of c are the search flags, hence 31 as the upper end. A stop request ends
    // the search and keeps the best combination found so far.
    for (int c = 1; c <= 31 && !StopRequested; ++c) {
      if (((c & 4) && !don) || ((c & 8) && !med) || ((c & 16) && !adpt)) continue;
      rec->TaxOpt &= ~kTaxOptMask;
      // For c = 5, flags 1 and 4 are set, which switches on 16 and 1. With aOASOpt, flag 2 adds no
      // bit, so c = 3 repeats the settings of c = 1.
      for (int f = 0; f < 5; ++f)
        if ((c & (1 << f)) && !(f == 1 && aOASOpt)) rec->TaxOpt |= kOptBits[static_cast<std::size_t>(f)];
      RecalcCPP();
      Recalc(this);
      const double saving = baseTaxes - CalcTotalTaxes(ids, to);
      const double clawback = baseClawback - CalcTotalOASClbk(ids, to);
      // A candidate must beat the best by more than 100, so near ties go to the earlier
      // combination and the first winner must itself gain more than 100. Against a best of 2,000,
      // a total of 2,090 loses and 2,101 wins.
      if (saving + clawback > bestSaving + bestClawback + 100) {
        best = c;
        bestSaving = saving;
        bestClawback = clawback;
        bestFA = FA1(this, ids, to);
      }
    }
    // Done ahead of the scope's end because RecalcCPP has to see the plan's own options, and the
    // scope does not recalculate the pensions.
    rec->TaxOpt = (rec->TaxOpt & ~kTaxOptMask) | (scope.TaxOpt() & kTaxOptMask);
    RecalcCPP();
  }
  aCPP = best & 1;
  aPI = best & 2;
  aDon = best & 4;
  aMed = best & 8;
  aAdpt = best & 16;
  OptTaxesSaved = bestSaving;
  // The sign is turned: bestClawback is before less after, while this result is after less before.
  OptTaxesOAS = -bestClawback;
  PlanDiff = best ? bestFA - baseFA : 0;
}

// Changes the model in place. The cleared options, pension starts, tax values and recalculated
// balance remain on return, and only TaxSavingsRun is put back, so a caller that needs the earlier
// state must keep it.
void TModelData::CalcTaxTacticTaxesSaved(std::int32_t LastYear, double& rTaxes, double& rOASCl,
                                         double& rIncAssets) {
  if (FPModelInfo) FPModelInfo->TaxOpt &= ~kTaxOptMask;
  TParticipant *p1 = nullptr, *p2 = nullptr;
  GetPrincParties(p1, p2);
  // This one property decides for both principals whether stored initial dates are applied.
  if (!SpecProps.Values("InitialOASDateP1").empty())
    for (int i = 0; i < 2; ++i) {
      TParticipant* p = i == 0 ? p1 : p2;
      TOAS_CPP* item = pension::PensionItem(this, p);
      if (!item) continue;
      pension::TStart s = pension::GetStart(item);
      const std::string n = i == 0 ? "P1" : "P2";
      auto date = [&](const char* key, TDateTime current) {
        // A date missing from the properties falls back to the item's current one.
        return StrToFloatDefDot(SpecProps.Values(std::string(key) + n), current);
      };
      s.OASStartDate = date("InitialOASDate", s.OASStartDate);
      // The age is derived from the date just set, so that the two agree.
      s.OASStartAge = std::to_string(p->AgeInDate(s.OASStartDate));
      s.CPPStartDate = date("InitialCPPDate", s.CPPStartDate);
      s.CPPAge = std::to_string(p->AgeInDate(s.CPPStartDate));
      pension::SetStart(item, s);
      CallItemAfterEdit(item);
    }
  RecalcCPP();
  for (TParticipant* p : {p1, p2})
    if (p)
      for (TTaxVals v : {TAX_OPTOASWDAUTO, TAX_OPTINCWDAUTO, TAX_OPTRRSPMELTDOWN}) p->SetTaxVal(v, 0);
  OptimizeWDCombinedIncome.Optimize = false;
  TCurrentGuard<bool> noOutput(TaxSavingsRun, true);
  Recalc(this);
  rTaxes = rOASCl = 0;
  for (TParticipant* p : {p1, p2})
    if (p) {
      // Each principal is summed up to the year before their own life expectancy, unlike the other
      // measurements here, which use one year for both.
      rTaxes += CalcTotalTaxes({p->ID}, p->LifeExpYear() - 1);
      rOASCl += CalcTotalOASClbk({p->ID}, p->LifeExpYear() - 1);
    }
  std::array<std::int32_t, 2> arr{};
  GetPrincipalPartiesArr(arr);
  rIncAssets = Balance ? Balance->FindValX("FA1", LastYear, arr) : 0;
}

// Tries start ages up to 70 and returns two pairs: the first whose lowest balance is acceptable
// and the one Analyze picks. The pensions get their saved starts back, so the ages are only
// reported. Returns false, with the arguments untouched, if no pension can take part.
bool TModelData::OptimizeOASCPPStartAge(std::int32_t& MinAgeP1, std::int32_t& MinAgeP2, std::int32_t& MaxNWAgeP1,
                                        std::int32_t& MaxNWAgeP2) {
  TParticipant *p1 = nullptr, *p2 = nullptr;
  GetPrincParties(p1, p2);
  struct TPension {
    TParticipant* Party = nullptr;
    TOAS_CPP* Item = nullptr;
    bool TakesPart = false;
    pension::TStart Saved;
  };
  TPension own[2];
  for (int i = 0; i < 2; ++i) {
    own[i].Party = i == 0 ? p1 : p2;
    own[i].Item = pension::PensionItem(this, own[i].Party);
    own[i].TakesPart = own[i].Item && !pension::HandEntered(own[i].Item);
  }
  if (!own[0].TakesPart && !own[1].TakesPart) return false;

  const std::int32_t H = LaterHorizon(p1, p2);
  TParticipant* nwParty = p2 && p1 && p2->LifeExpYear() > p1->LifeExpYear() ? p2 : p1;
  // The starts are saved before the restoring object exists and before any move, so it can use
  // them on every exit.
  for (TPension& o : own)
    if (o.TakesPart) o.Saved = pension::GetStart(o.Item);
  // The pension of larger first pays goes first (the first principal's on a tie).
  TPension* first = &own[0];
  TPension* second = &own[1];
  double pays0 = 0, pays1 = 0;
  if (own[0].TakesPart && own[1].TakesPart && pension::FirstPays(own[0].Item, pays0) &&
      pension::FirstPays(own[1].Item, pays1) && pays1 > pays0)
    std::swap(first, second);

  // Puts the pensions' settings back and the balance, on every path.
  struct TRestore {
    TModelData* md;
    TPension* own;
    std::unique_ptr<TBalance> copy;
    // The balance goes back last, after the pension items have been set and their edit handling
    // has run.
    ~TRestore() {
      for (int i = 0; i < 2; ++i)
        if (own[i].TakesPart) {
          pension::SetStart(own[i].Item, own[i].Saved);
          md->CallItemAfterEdit(own[i].Item);
        }
      if (copy) md->Balance.reset(copy->Clone(md, true, -1).release());
    }
  } restore{this, own, Balance ? Balance->Clone(this, true, -1) : nullptr};
  TCurrentGuard<bool> noOutput(TaxSavingsRun, true);

  // Normally 65. If both principals are older, the younger one's age is used: 68 and 72 start at
  // 68, while 63 and 70 start at 65. A single principal over 65 starts at their own age.
  std::int32_t start = 65;
  if (p1 && p1->AgeInYear(CurYear) > 65) {
    if (p2 && p2->AgeInYear(CurYear) > 65)
      start = std::min(p1->AgeInYear(CurYear), p2->AgeInYear(CurYear));
    else if (!p2)
      start = p1->AgeInYear(CurYear);
  }
  auto move = [&](TPension* o, std::int32_t age) {
    if (!o->TakesPart) return false;
    TParticipant* owner = o->Item->FindOwner();
    // An age the owner has already passed this year cannot be chosen. The false result also tells
    // the loop that there is no new trial to evaluate.
    if (!owner || owner->AgeInYear(CurYear) > age) return false;
    o->Item->SetRetAge(age);
    CallItemAfterEdit(o->Item);
    return true;
  };
  TResultsListRetAge trials;
  int firstAcceptable = -1;
  const std::vector<std::int32_t> ids = PrincIDs(p1, p2);
  auto evaluate = [&] {
    CalcBalance(H - 1, true, false, true, -1, false, false);
    std::int32_t ages[2] = {0, 0};
    for (int i = 0; i < 2; ++i)
      if (own[i].Item) ages[i] = own[i].Item->RetAge();
    bool any = false;
    // The flag any keeps this initial 0 from acting as a minimum. If the account has no values at
    // all, lowest stays 0 and the trial counts as acceptable.
    double lowest = 0;
    for (std::int32_t y = CurYear; y <= H - 1; ++y)
      if (const TAccountDate* ad = Balance->FindAccountDate("-2268", y))
        for (std::int32_t id : ids)
          if (const TAccountVal* v = ad->Find(id)) {
            lowest = any ? std::min(lowest, v->Val()) : v->Val();
            any = true;
          }
    const double nw = nwParty ? Balance->FindVal("NW", H - 1, nwParty->ID, -1) : -1;
    trials.AddResult(ages[0], ages[1], lowest, nw);
    // Keeps the index of the first trial whose lowest value is above -500; later ones do not
    // replace it.
    if (firstAcceptable < 0 && lowest > -500) firstAcceptable = trials.Count() - 1;
  };
  const bool moved1 = move(first, start);
  const bool moved2 = move(second, start);
  if (moved1 || moved2) evaluate();
  // The pensions move in turn, giving pairs such as 65/65, 66/65, 66/66 and 67/66 in the order
  // first/second. From 65 this makes at most 11 trials.
  for (std::int32_t a = start + 1; a <= 70; ++a) {
    if (move(first, a)) evaluate();
    if (move(second, a)) evaluate();
  }
  int bestMain = -1;
  const int bestNW = trials.Analyze(bestMain);
  // Checked before any trial is read by index. The restoring object still runs when this is
  // thrown.
  if (bestNW < 0) throw std::out_of_range("No start age of the government pensions could be tried");
  const TTryResultRetAge& m = trials.Get(firstAcceptable >= 0 ? firstAcceptable : bestMain);
  // The ages were recorded by principal and not by who moved first, so swapping first and second
  // does not affect these results.
  MinAgeP1 = m.FirstAge;
  MinAgeP2 = m.SecondAge;
  MaxNWAgeP1 = trials.Get(bestNW).FirstAge;
  MaxNWAgeP2 = trials.Get(bestNW).SecondAge;
  return true;
}

// The edit mark is compared as text, in the form FloatToStrDot writes. A plan that was never
// optimized has no stored mark and needs no recalculation.
bool TModelData::OptTaxesNeedRecalc() const {
  const std::string last = SpecProps.Values("OptimizeTaxesLastCalc");
  if (last.empty()) return false;
  return last != FloatToStrDot(FPModelInfo ? FPModelInfo->LastEdit : 0);
}

}  // namespace zq
