// The recalculation of a plan: the staleness test, the per-product preparation, the full-year
// pass of corporate and trust plans, the dispatch to the product's engine, the monthly refresh of
// part-year values, and the base and preparatory balance that every engine run starts from.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnEntries.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnBalance.h"
#include "items/more/ZQFnRDSP.h"
#include "items/plans/ZQFnRRIF.h"
#include "portfolio/ZQPTTools_RefMemo.h"
#include "model/ZQFnAutoPayItems.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "pipeline/ZQFnAutoWDRun.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "platform/ZQDateTime.h"

namespace zq {

namespace {


// Copies a re-entrancy record aside and raises it for a scope; the copy comes back on every path.
class TDoingGuard {
public:
  explicit TDoingGuard(TDoingRec& Rec) : fRec(Rec), fSaved(Rec) { Rec.Act = true; }
  ~TDoingGuard() { fRec = std::move(fSaved); }
  TDoingGuard(const TDoingGuard&) = delete;
  TDoingGuard& operator=(const TDoingGuard&) = delete;

private:
  TDoingRec& fRec;
  TDoingRec fSaved;
};

// Raises a flag of the model for a scope and gives its earlier value back on every path.
class TFlagGuard {
public:
  TFlagGuard(bool& Flag, bool Value) : fFlag(Flag), fOld(Flag) { Flag = Value; }
  ~TFlagGuard() { fFlag = fOld; }
  TFlagGuard(const TFlagGuard&) = delete;
  TFlagGuard& operator=(const TFlagGuard&) = delete;

private:
  bool& fFlag;
  bool fOld;
};

void CopyBalance(const TBalance& Src, TBalance& Dst) {
  Dst.Clear();
  for (int i = 0; i < Src.Count(); ++i) {
    const TAccount* a = Src.GetAccount(i);
    TAccount* c = Dst.Add(Src.Strings(i), a->Accounts);
    c->Assign(a, true, -1);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The recalculation entry

bool TModelData::BalanceIsOld() const {
  if (!Balance) return false;
  if (!FPModelInfo) return true;
  return Balance->DataLastEdit() == 0 || Balance->DataLastEdit() != FPModelInfo->LastEdit;
}

namespace {

// What a disability savings plan's projection starts from and a run may move: the net incomes of
// the balance's persons by year ("TI1_NI"), and how many pays each of the plans' yearly items
// holds (the solver takes out the withdrawals typed on them).
std::vector<double> RDSPInputs(const TBalance& B, const TFinItemList& Plans) {
  std::vector<double> r;
  if (const TAccount* a = B.Find("TI1_NI"))
    for (const auto& d : *a)
      for (const TAccountVal* v : *d) r.insert(r.end(), {double(d->Year), double(v->PeopleID), v->Val()});
  for (const TFinItem* plan : Plans)
    for (const TFinItem* c : plan->Children) r.push_back(c->Pays() ? c->Pays()->Count() : 0);
  return r;
}

// The same within a millionth of a unit and of a millionth of each value, as a balance is the
// same again.
bool SameInputs(const std::vector<double>& A, const std::vector<double>& B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i)
    if (!(std::fabs(A[i] - B[i]) <= 1e-6 * std::max(1.0, std::fabs(A[i])))) return false;
  return true;
}

}  // namespace

void TModelData::CalcBalance(std::int32_t LastYear, bool fAdjust, bool fSave, bool fForceCalc,
                             std::int32_t ExitYear, bool, bool) {
  if (StopRequested || !Balance || !(fForceCalc || BalanceIsOld())) return;
  // Only the outermost run of a personal plan that holds a disability savings plan looks at what
  // its projection starts from; a run inside it (an engine's, the plan's own) is left as it is.
  TFinItemList plans;
  if (FProduct == PROD_KX && !DoingBalanceCalc.Act && !DoingBalanceCalcForRDSP.Act && ExitYear == -1)
    FindByClassInherits(&plans, {ItemClassOf(icl::TRDSP)}, false);
  if (plans.Count() == 0) {
    CalcBalanceOnce(LastYear, fAdjust, fSave, fForceCalc, ExitYear);
    return;
  }
  const std::vector<double> before = RDSPInputs(*Balance, plans);
  CalcBalanceOnce(LastYear, fAdjust, fSave, fForceCalc, ExitYear);
  if (StopRequested || !Balance) return;
  // The plans are looked up again: a run may make and free items.
  plans.Clear();
  FindByClassInherits(&plans, {ItemClassOf(icl::TRDSP)}, false);
  if (!SameInputs(before, RDSPInputs(*Balance, plans))) CalcBalanceOnce(LastYear, fAdjust, fSave, true, ExitYear);
}

void TModelData::CalcBalanceOnce(std::int32_t LastYear, bool fAdjust, bool fSave, bool fForceCalc,
                                 std::int32_t ExitYear) {
  if (StopRequested || !Balance || !(fForceCalc || BalanceIsOld())) return;
  // A recalculation starts from the withdrawals the planner typed, not from what the run before
  // made of them; a run inside another goes on from the outer run's.
  // What the run leaves in them is recorded as it ends, on every path, so that the next run can
  // tell a pay the planner changed since from the run's own value.
  // The run's flag is raised only after the steps below that project accounts (for their
  // allocations), and such a step may start a recalculation of its own (a disability savings
  // plan's, for the family income): the scope spans them all, so that the run inside neither puts
  // back what this run has already cut nor records what it leaves.
  const typedwd::TRunScope runScope(this);
  const bool outermost = !DoingBalanceCalc.Act && runScope.Outermost();
  // A disability savings plan's record of its assistance payments' cuts within a run is the
  // run's alone: it is dropped as a run starts and as it ends.
  auto dropRunCuts = [](TModelData& md) {
    TFinItemList plans;
    md.FindByClassInherits(&plans, {ItemClassOf(icl::TRDSP)}, true);
    for (TFinItem* fi : plans)
      if (auto* plan = ItemAs<TRDSP>(fi)) plan->DropRunCuts();
  };
  if (outermost) {
    dropRunCuts(*this);
    autowd::RestoreTypedWithdrawals(*this, fAdjust && IsPersonal());
    // A bank account's yearly balances are its projection from the opening balance the planner
    // typed; an edit of the account does not project it, and an account without a contributions
    // child (a chequing account) is not projected again when the run clears the automatic
    // contributions. A corporation's or a trust's run projects every account first, so that no
    // year is read from balances of an earlier opening balance, which a step late in the run
    // (the funding of a dividend or a distribution) would project anew for the next run.
    if (FProduct == PROD_RJ || FProduct == PROD_GQ) {
      TFinItemList banks;
      FindByClass(&banks, TItemClassAr{ItemClassOf(icl::TBankAccount)}, false);
      for (TFinItem* fi : banks) autopay::CalcAll(fi);
    }
  }
  struct TNoteTyped {
    TModelData& md;
    bool on;
    void (*dropRunCuts)(TModelData&);
    ~TNoteTyped() {
      if (!on) return;
      try {
        dropRunCuts(md);
      } catch (...) {
        // The walk of the plans keeps a list: nothing here throws but the allocator, and a record
        // left is dropped by the next run as it starts.
      }
      autowd::NoteTypedWithdrawals(md);
    }
  } noteTyped{*this, outermost, dropRunCuts};
  // The walks of the item trees read lists kept for the run, and what the allocation references
  // answer is kept for it.
  TLookupScope lookups(*this);
  TAllocRefMemoScope allocRefs;
  TRecalcCalls& calls = RecalcCalls();
  const bool personal = IsPersonal();

  if (FProduct == PROD_KX && !DoingAutoRRIFMeltdown.Act) MeltdownRetPlansForOAS();
  ClearPortfoliosAggregatedFeeDeduction();
  if (FProduct != PROD_GQ && FProduct != PROD_UNKNOWN) SetNonRegManualValues();
  if (personal) {
    SetTFSAUnusedConManualValues();
    SetRRSPsManualDedValues();
    SetRetWDManualValues();
    SetRESPsManualValues();
  }
  if (!DoingBalanceCalcForRDSP.Act) RecalculateEntiesUsedTQAllocations(nullptr);
  if (FProduct == PROD_KX) CalcRRSPDeduction();
  CalculateAllPortfoliosFees();
  if (FProduct == PROD_RJ) ReCalculateRJAssetClasses();
  if (FProduct == PROD_KX && PrincipalCount() > 1) KXT_SetDspProps();

  // A nested run (from a pump or an engine) gives the outer run's flags back when it ends.
  TFlagGuard running(DoingBalanceCalc.Act, true);
  TFlagGuard afterAutoWD(DoingBalanceCalcAfterAutoWD, false);
  ClearOpenPortfolioContributions();

  if (fAdjust && personal) {
    for (int i = 0; i < Participants.Count(); ++i) {
      TParticipant* p = Participants.Get(i);
      if (p->fStatus == PEOPLE_PRT) p->HasUSEstate = calls.IsPartyUSEstateOwner(this, p);
    }
    {
      TDoingGuard lifeExp(DoingLifeExp);
      CalcPartYear();
    }
    {
      TDoingGuard autoWD(DoingAutoWD);
      DoingBalanceCalc.Year = CurYear;
      ClearAutoPays(true, true);
      ClearEducationCashSourceAndUse();
      if (!DoingAutoRRIFMeltdown.Act) calls.CalcRetPlanAutoWD(this, LastYear, fSave);
      ClearEducationCashSourceAndUse();
    }
  }

  if (FProduct == PROD_RJ || FProduct == PROD_GQ) {
    if (FProduct == PROD_GQ) {
      EngineCalls().GQSaveDistributionsManualVals(this);
      calls.GQCalcTaxableYearBalanace(this, ExitYear);
    }
    {
      if (FProduct == PROD_RJ && FPModelInfo && FPModelInfo->Needs != NEEDS_NONE)
        calls.FillShareRedemptionList(this);
      TCurDateGuard date(std::int32_t(EncodeDate(CurYear, 1, 1)));
      TFullYearPassGuard pass(true);
      CalcBaseBalance(CurYear + 1, false);
      CalcPrePfBalance();
      CalcPfBalance(true, ExitYear);
    }
    CopyBalance(*Balance, *ThisFullYearBalance);
    ClearAutoPays(true, FProduct != PROD_GQ);
    CalcBaseBalance(LastYear, false);
    CalcPrePfBalance();
    CalcPfBalance(true, ExitYear);
  } else {
    DoingBalanceCalcAfterAutoWD = true;
    ClearAutoPays(false, true);
    CalcBaseBalance(LastYear, false);
    CalcPrePfBalance();
    if (FProduct == PROD_KX) EngineCalls().KXCalcPfBalance(this, true, -1, -1, true, true);
    else if (FProduct == PROD_KXUS) EngineCalls().KXUSCalcPfBalance(this, true, -1, -1, true, true);
    else CalcPfBalance(true, -1);
    DoingBalanceCalcAfterAutoWD = false;
  }
  Balance->SetDataLastEdit(FPModelInfo ? FPModelInfo->LastEdit : 0);
}

void TModelData::CalcPfBalance(bool DoSpendAllCash, std::int32_t ExitYear) {
  ClearAutoPays(true, FProduct != PROD_GQ);
  TEngineCalls& e = EngineCalls();
  switch (FProduct) {
    case PROD_KX: e.KXCalcPfBalance(this, DoSpendAllCash, -1, ExitYear, true, true); break;
    case PROD_RJ: e.RJCalcPfBalance(this, ExitYear, -1); break;
    case PROD_GQ: e.GQCalcPfBalance(this, ExitYear, -1); break;
    case PROD_KXUS: e.KXUSCalcPfBalance(this, DoSpendAllCash, -1, -1, true, true); break;
    default: break;
  }
}

void TModelData::CalcPartYear() {
  int ly = 0, lm = 0, ld = 0;
  DecodeDate(LastRecalc, ly, lm, ld);
  if (ly == CurYear && lm == CurMonth) return;
  std::vector<TFinItem*> items;
  items.reserve(std::size_t(Count()));
  for (int i = 0; i < Count(); ++i) items.push_back(Get(i));
  for (TFinItem* fi : items) fi->AfterMonthChanged();
  ApplyUsedBy();
  LastRecalc = CurDate;
}

// ---------------------------------------------------------------------------------------------
// The base and preparatory balance

void TModelData::CalcBaseBalance(std::int32_t LastYear, bool AllCurrentYear) {
  if (!Balance) return;
  TBalance& b = *Balance;
  b.Clear();
  if (TEntries* chart = FEntries ? FEntries : CurEntries) chart->lAcc.ClearTmpAccounts();
  for (TPersonItems* l : {&b.Portfolios, &b.EstateWills, &b.CLGItems, &b.CorpValues, &b.JVOwnerships})
    l->Clear();
  b.CorpShares.Clear();
  b.RDSPs.Clear();
  for (TPersonItems& l : b.CDivs) l.Clear();
  for (TPersonItems& l : b.CrdUses) l.Clear();
  std::int32_t last = MaxOutputYear() + 1;
  if (LastYear != -1) last = std::min(last, LastYear);
  for (int i = 0; i < Count(); ++i) AddToBalance(Get(i), last, AllCurrentYear);
}

void TModelData::CalcPrePfBalance() {
  if (!Balance) return;
  TBalance& b = *Balance;
  for (const char* name : {"TI1_NE", "RRSPLIMIT", "TFSALIMIT", "TFSALIMITPROP"}) {
    TAccount* a = b.Find(name);
    b.ClearOrAdd(a, name);
  }
  const TAccount* credits = b.Find("2136");
  if (!credits) return;
  auto v = [&](const char* acc, std::int32_t Y, std::int32_t P) { return b.FindVal(acc, Y, P, 0); };
  auto holds = [&](const char* acc, std::int32_t Y, std::int32_t P) {
    const TAccountDate* d = b.FindAccountDate(acc, Y);
    return d && d->Find(P);
  };
  auto hasYear = [&](const char* acc, std::int32_t Y) { return b.FindAccountDate(acc, Y) != nullptr; };
  TEngineCalls& engine = EngineCalls();
  bool first = true;
  // The years and persons of the credits account as they stand before the loop adds anything.
  std::vector<std::pair<std::int32_t, std::vector<std::int32_t>>> years;
  for (const auto& d : *credits) {
    std::vector<std::int32_t> persons;
    for (const TAccountVal* av : *d) persons.push_back(av->PeopleID);
    years.emplace_back(d->Year, std::move(persons));
  }
  for (const auto& [Y, persons] : years) {
    for (const char* name : {"TI1_NE", "RRSPLIMIT", "TFSALIMIT", "TFSALIMITPROP"}) b.Find(name)->FindOrAdd(Y);
    for (const std::int32_t pid : persons) {
      TParticipant* P = GetParticipantByID(pid);
      double h = v("APRINCEX", Y, pid), m = v("APRINCMORT", Y, pid);
      if (!(h > 0)) {
        h = v("RNTEX", Y, pid);
        m = 0;
      }
      if (holds("605", Y, pid)) {
        const double amount = h * v("605", Y, pid) / 100;
        b.FindAccountDate("605", Y)->SetVal(pid, amount);
        b.SummOrAdd("TD_EI", Y, pid, amount);
      }
      const double vehicles = v("BUSVHCCA", Y, pid) + v("BUSVH", Y, pid);
      if (holds("606", Y, pid)) {
        const double amount = vehicles * v("606", Y, pid) / 100;
        b.FindAccountDate("606", Y)->SetVal(pid, amount);
        b.SummOrAdd("TD_EI", Y, pid, amount);
      }
      double d = 0;
      if (holds("TD_VH", Y, pid) && hasYear("TI1_GE", Y)) {
        d = engine.GetDeductedVehicleExpenses(this, pid, Y);
        b.FindAccountDate("TD_VH", Y)->SetVal(pid, d);
      }
      if (hasYear("TI1_GE", Y))
        b.FindAccountDate("TI1_GE", Y)->SumVal(pid, v("TD_HM", Y, pid) * -(h + m) / 100 - d - v("TD_BU", Y, pid));
      if (holds("TD_VHR", Y, pid) && hasYear("RNT_TI", Y))
        b.FindAccountDate("RNT_TI", Y)->SumVal(pid, -vehicles * v("TD_VHR", Y, pid) / 100);
      const double n = v("TI1_GE", Y, pid) - (v("TD_EI", Y, pid) + v("TD_EI50", Y, pid) / 2);
      b.Find("TI1_NE")->FindOrAdd(Y)->SumVal(pid, n);
      if (P) P->IncomeVals.PutVal(Y, std::nearbyint(std::max(0.0, n - v("TI1_GE_NOTEI", Y, pid)) * 100) / 100);

      const double L = InflateTaxValue(RRSPDollarLimit, Y);
      double e = 0;
      if (first) e = P ? P->IncomeVals.GetVal(Y - 1) : 0;
      else e = std::max(0.0, v("TI1_NE", Y - 1, pid) - v("TI1_GE_NOTEI", Y - 1, pid));
      double r = std::min(L, 0.18 * e) + v("1058", Y, pid);
      if (first) {
        const double par = P ? P->GetTaxVal(TAX_PAR) : 0, pastpa = P ? P->GetTaxVal(TAX_PASTPA) : 0;
        r = std::max(0.0, r + par - pastpa);
        r = r - v("-5417", Y, pid) - v("-5414", Y, pid) - v("PSPA", Y, pid);
      } else {
        r = std::max(0.0, r - v("RRSPPA", Y, pid)) - v("PSPA", Y, pid);
      }
      b.Find("RRSPLIMIT")->FindOrAdd(Y)->SumVal(pid, r);
      const double t = RoundTo500(InflateTaxValue(TFSALimit, Y));
      b.Find("TFSALIMITPROP")->FindOrAdd(Y)->SumVal(pid, t);
      b.Find("TFSALIMIT")->FindOrAdd(Y)->SumVal(pid, t);
    }
    first = false;
  }
}

std::int32_t TModelData::CareerIncEnd(const TParticipant* Party) const {
  std::int32_t result = 0;
  ForEachItem([&](TFinItem* fi) {
    if (fi->isExclude() || fi->Accounts().empty() || !fi->Pays() || !fi->ItemOwners) return;
    if (!fi->ItemOwners->Find(Party) || !TEntries::AccountIn("I1_CA", fi->Accounts())) return;
    for (int i = fi->Pays()->Count() - 1; i >= 0; --i)
      if (TPay* p = fi->Pays()->Get(i); p->Enabled()) {
        result = std::max(result, p->Year());
        break;
      }
  });
  return result;
}

}  // namespace zq
