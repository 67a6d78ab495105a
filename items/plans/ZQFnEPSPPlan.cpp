// The employee profit-sharing plan: the plan rules and the measurement of its taxable income by a
// temporary full account.
#include "items/plans/ZQFnEPSPPlan.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/plans/ZQFnPortfolioX.h"
#include "model/ZQFnModelData.h"

namespace zq {

namespace {

// Projects the plan through the inherited rules, then measures its yearly taxable investment
// income by running a temporary TPortfolioX over the plan's own children. CalcTaxableIncome lends
// those children to the account through a TEpMeasureRun, whose constructor records the state the
// run may change and whose destructor puts it back. The three taxable children are left out of
// that restoring, so what the account writes there remains as the result. The other overrides
// state the plan's withdrawal rules from its owners' life expectancy.
std::int32_t EpClassNo(const TFinItem* Item) {
  return Item && Item->Entry() ? Item->Entry()->ItemClassNo : 0;
}

// The values and props of an item's pays by year, given back when the run ends: pays the run
// added go, changed values and props return.
class TEpPaysSnapshot {
public:
  // Copies values and props rather than keeping pay pointers, so it must be built before the
  // account runs. A null item gives an empty snapshot, and Restore then does nothing.
  explicit TEpPaysSnapshot(TFinItem* Item) : fItem(Item) {
    if (fItem && fItem->Pays())
      for (TPay* p : *fItem->Pays()) fSaved.emplace(p->Year(), std::make_pair(p->NomVal(), p->Props()));
  }
  void Restore() {
    if (!fItem || !fItem->Pays()) return;
    // Runs from the last pay to the first, so deleting pay i does not shift the ones still to be
    // visited.
    for (int i = fItem->Pays()->Count() - 1; i >= 0; --i) {
      TPay* p = fItem->Pays()->Get(i);
      const auto it = fSaved.find(p->Year());
      if (it == fSaved.end()) {
        fItem->DeletePay(i);
        continue;
      }
      p->SetNomVal(it->second.first);
      p->SetProps(it->second.second);
    }
  }

private:
  TFinItem* fItem;
  std::map<std::int32_t, std::pair<double, std::string>> fSaved;
};

// Everything the temporary account borrows, given back on every path: its borrowed children are
// released before it is freed, the plan's balance and withdrawals return to what they were, and
// the transfer-in child is emptied and takes its own timing back.
class TEpMeasureRun {
public:
  // Both snapshots are taken in the initializer list, before Make can create an account that
  // changes the pays.
  TEpMeasureRun(TEPSPPlan* Plan, TFinItem* WD)
      : fPlan(Plan), fOwnership(Plan->Ownership), fWD(WD) {
    if (auto* in = Plan->TransInItem()) {
      fFreq = in->Freq;
      fMonth = in->Month;
    }
  }
  ~TEpMeasureRun() {
    if (fAccount) {
      // The pointers cleared here must match the children lent in CalcTaxableIncome. A further
      // child lent there needs clearing here too, or the account would still hold it when it is
      // freed.
      fAccount->Ownership = fAccount->Holdings = fAccount->Dividends = fAccount->Interest = nullptr;
      fAccount->TurnoverRate = fAccount->ACB = fAccount->Withdraw = fAccount->TransIn = nullptr;
    }
    fAccountOwner.reset();
    fOwnership.Restore();
    fWD.Restore();
    if (auto* in = fPlan->TransInItem()) {
      in->Freq = fFreq;
      in->Month = fMonth;
    }
    if (fPlan->TransIn) fPlan->TransIn->ClearPays();
  }
  TEpMeasureRun(const TEpMeasureRun&) = delete;
  TEpMeasureRun& operator=(const TEpMeasureRun&) = delete;

  // The unique_ptr owns the account and fAccount is only a typed view of it. When the created item
  // is not a TPortfolioX the result is null, and the caller leaves while the destructor still
  // restores the plan.
  TPortfolioX* Make() {
    fAccountOwner = TPortfolioX::ClassInfo()->Create(nullptr, -10, fPlan->md);
    fAccount = ItemAs<TPortfolioX>(fAccountOwner.get());
    return fAccount;
  }

private:
  TEPSPPlan* fPlan;
  TEpPaysSnapshot fOwnership, fWD;
  std::uint8_t fFreq = 0, fMonth = 12;
  std::unique_ptr<TFinItem> fAccountOwner;
  TPortfolioX* fAccount = nullptr;
};

// The owners of a plan: its owners, else the payers of its first ownership pay.
std::vector<TParticipant*> EpOwners(TFinItem* Plan) {
  std::vector<TParticipant*> out;
  if (const TSharesList* o = TFinItem::FindItemOwners(Plan); o)
    for (int i = 0; i < o->Count(); ++i)
      if (auto* p = dynamic_cast<TParticipant*>(o->Get(i)->Party)) out.push_back(p);
  // Also used when the owner list exists but holds no participant, since other parties are skipped
  // above.
  if (out.empty() && Plan->Ownership && Plan->Ownership->Pays() && !Plan->Ownership->Pays()->Empty()) {
    const TPay* p = Plan->Ownership->Pays()->Get(0);
    for (int i = 0; i < p->Count(); ++i)
      if (auto* q = dynamic_cast<TParticipant*>(p->Get(i)->Party)) out.push_back(q);
  }
  return out;
}

}  // namespace

TItemClass TEPSPPlan::ClassInfo() { return ItemClassOf(icl::TEPSPPlan); }

void TEPSPPlan::AfterLoaded() {
  TDCP::AfterLoaded();
  // Cleared first so that a reload without one of these children leaves null rather than an old
  // pointer.
  TaxableDividends = TaxableInterests = TaxableCapitalGains = ACB = nullptr;
  for (TFinItem* c : Children) {
    const std::int32_t no = EpClassNo(c);
    if (no == -74) TaxableDividends = c;
    else if (no == -75) TaxableInterests = c;
    else if (no == -76) TaxableCapitalGains = c;
    else if (no == -55) ACB = c;
  }
}

void TEPSPPlan::AfterNewCreated(TSharesList* slOwners) {
  // Set before the inherited creation so that it is in place while that step runs; AUTOWDSTART is
  // set afterwards, so 65 stands whatever that step stored.
  lSpecProps->SetValue("NOLIMIT", "1");
  TDCP::AfterNewCreated(slOwners);
  lSpecProps->SetValue("AUTOWDSTART", "65");
  ItemRETAUTOWD = false;
}

void TEPSPPlan::ApplyRate() {
  // Must come first: the measurement reads the contributions, withdrawals and balance that this
  // projection produces.
  TDCP::ApplyRate();
  CalcTaxableIncome();
}

void TEPSPPlan::CalcTaxableIncome() {
  // Emptied before the account is made, so that a run that cannot start leaves no income from an
  // earlier calculation.
  for (TFinItem* c : {TaxableDividends, TaxableInterests, TaxableCapitalGains})
    if (c) c->ClearPays();
  TFinItem* wd = DCPWD;
  TEpMeasureRun run(this, wd);
  TPortfolioX* x = run.Make();
  if (!x) return;
  x->AfterLoaded();
  x->DecodeSpecProps();
  x->Ownership = Ownership;
  x->Holdings = TaxableCapitalGains;
  x->Dividends = TaxableDividends;
  x->Interest = TaxableInterests;
  x->TurnoverRate = TurnoverRate;
  x->ACB = ACB;
  x->Withdraw = wd;
  // The contributions come in as transfers, timed as the contributions are.
  if (TransIn) {
    TransIn->ClearPays();
    if (Contrib) CopyPaysTo(Contrib, TransIn);
    if (EmpContrib) AddPaysTo(EmpContrib, TransIn);
    if (auto* in = TransInItem()) {
      // The timing comes from the first item present: employer contribution, then YourCon, then
      // YourConD. With none of them the transfers use Freq 0 and Month 12.
      auto* timing = ItemAs<TRetPlanCon>(EmpCon ? EmpCon : YourCon ? YourCon : YourConD);
      in->Freq = timing ? timing->Freq : 0;
      in->Month = timing ? timing->Month : 12;
    }
    x->TransIn = TransIn;
  }
  x->CalcJustSelf = true;
  x->CalcJustReturns = true;
  x->ConvertOnImport = false;
  // From here the account takes over the plan's fees, cost base, dates and holdings so that both
  // calculate on the same basis. A new plan setting that affects returns has to be passed on here
  // as well.
  x->AddFees = AddFees;
  x->AddFeesType = AddFeesType;
  x->AddFeesPrBrackets = AddFeesPrBrackets;
  x->AddFeesFlat = AddFeesFlat;
  x->AddFeesTaxDed = AddFeesTaxDed;
  x->ACBValue = ACBValue;
  x->SetdtStart(dtStart());
  x->SetdtEnd(dtEnd());
  x->CURHOLD = CURHOLD;
  x->SetStatementDate(StatementDate());
  x->fValue = fValue;
  x->ApplyRate();
}

// Takes the year after the latest life expectancy among the owners, which keeps automatic
// withdrawals out of their lifetimes. Owners expected to live until 2050 and 2055 give 2056;
// without owners it is the current year.
std::int32_t TEPSPPlan::CalcWDSTARTYear() {
  std::int32_t y = CurYear;
  for (TParticipant* p : EpOwners(this)) y = std::max(y, p->LifeExpYear() + 1);
  return y;
}

std::int32_t TEPSPPlan::CalcWDStartDefValue(TSharesList* slOwners, std::int32_t) {
  auto* p = slOwners && slOwners->Count() > 0 ? dynamic_cast<TParticipant*>(slOwners->Get(0)->Party) : nullptr;
  // An age, not a year, and from the first owner only: a life expectancy reached at 90 gives 91.
  return p ? p->AgeInYear(p->LifeExpYear()) + 1 : 0;
}

double TEPSPPlan::CalcWDMinRate(std::int32_t, std::int32_t, double) { return 0; }
double TEPSPPlan::CalcWDMax(std::int32_t, std::int32_t, double, double) { return -1; }
bool TEPSPPlan::ConLimited() { return false; }
bool TEPSPPlan::IsLumpSumTaxed() { return false; }
bool TEPSPPlan::WDAlreadyPayed() { return false; }

bool TEPSPPlan::CanContributeToSpousal() {
  TParticipant* owner = FindOwner();
  if (!owner || !md || !md->IsPrincipalParty(owner)) return false;
  TFinItemList plans;
  md->FindByClass(&plans, {ClassInfo()}, false);
  for (TFinItem* fi : plans) {
    auto* other = ItemAs<TEPSPPlan>(fi);
    TParticipant* o = other && other != this ? other->FindOwner() : nullptr;
    // A second plan of the same owner does not count, nor does one whose owner is not a principal.
    if (!o || o == owner || !md->IsPrincipalParty(o)) continue;
    TFinItemList income;
    md->FindByEntryIDOwned(&income, {601}, o->ID, false);
    if (!income.Empty()) return true;
  }
  return false;
}

}  // namespace zq
