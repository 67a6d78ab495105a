// The living-benefit needs of a personal plan: the monthly disability income, the critical-illness
// lump sum and the daily long-term-care benefit that keep the insured's own finances from running
// out between the year after the event and the life expectancy. Each measures the projected
// balance and, when a shortfall shows, searches the amount on a trial copy of the plan holding a
// trial policy.
#include <climits>
#include <cmath>
#include <functional>
#include <memory>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_YearValues.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQFnParty_Person.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnPay.h"
#include "items/loans/ZQFnHealthIns.h"
#include "model/ZQFnInsNeedHdr.h"
#include "model/ZQFnModelData.h"
#include "model/services/ZQFnNeedsSearch.h"
#include "platform/ZQDateTime.h"

namespace zq {

namespace {

constexpr std::int32_t kDisPolicyEntry = 1475, kCIPolicyEntry = 1477, kLTCPolicyEntry = 2062;
constexpr std::int32_t kLivingMedExpEntry = -4816;
constexpr double kMaxLTCAmount = 2147483647.0;

double LivingRound(double v) { return RoundToDecimals(v, 0); }

// Puts a re-entrancy record back as it was, on every path.
struct TXNeedsRestore {
  TDoingRec& Rec;
  TDoingRec Saved;
  explicit TXNeedsRestore(TDoingRec& r) : Rec(r), Saved(r) {}
  ~TXNeedsRestore() { Rec = Saved; }
};

// What one living-benefit search knows of its plan and its copy.
struct TLivingSearch {
  TModelData* md = nullptr;
  TParticipant* Party = nullptr;
  std::int32_t E = 0, F = 0, L = 0;
  bool AutoWD = false;
  bool AssetMode = true;            // the minimum of "FA1", else the minimum cash flow
  std::int32_t RecalcLastYear = -1;
  double Divisor = 1;
  TNeedsProgress* Progress = nullptr;

  std::unique_ptr<TModelData> copy;
  TParticipant* cParty = nullptr;
  TFinItem* policy = nullptr;
  std::function<void(double)> SetAmount;  // the amount of a trial onto the policy, projected
  bool firstTrial = true;
  TIndDblObjRec lastMin;

  TIndDblObjRec Minimum(const TModelData* m, std::int32_t PartyID, const char* Account) const {
    TIndDblObjRec r;
    if (!m->Balance) return r;
    if (Account)
      m->Balance->AccountMin(Account, F, L - 1, PartyID, r);
    else if (AssetMode)
      m->Balance->AccountFAMin(F, L - 1, PartyID, r);
    else
      m->Balance->AccountCFMin(F, L - 1, PartyID, r);
    r.Val = LivingRound(r.Val);
    return r;
  }
  double Val(const char* Account, std::int32_t Year) const {
    return md->Balance ? md->Balance->FindVal(Account, Year, Party->ID, 0) : 0;
  }
  bool OpenCopy() {
    copy = needs::NewTrialCopy(*md);
    cParty = copy ? copy->GetParticipantByID(Party->ID) : nullptr;
    return cParty != nullptr;
  }
  // The trial policy of the entry with its premium schedule from its start year.
  TFinItem* NewPolicy(std::int32_t EntryID, TFinItem* (*ExpenseOf)(TFinItem*)) {
    TFinItem* p = needs::NewTrialPolicy(*copy, EntryID, cParty);
    if (TFinItem* ex = p ? ExpenseOf(p) : nullptr) {
      needs::TEntryPayGuard pays(ex->oEntry);
      ex->CreateDefPays(YearOf(p->dtStart()));
    }
    return p;
  }
  // A trial: the amount onto the policy, the copy recalculated, the measure read.
  double Trial(double x, const char* Account) {
    if (!AutoWD && !firstTrial) copy->DelFromBalance(policy, 9999, false);
    firstTrial = false;
    SetAmount(x);
    if (!AutoWD) copy->AddToBalance(policy, 9999, false);
    if (AutoWD) {
      if (copy->Balance) copy->Balance->SetDataLastEdit(0);
      copy->CalcBalance(RecalcLastYear, true, false, false, -1);
    } else {
      copy->CalcPfBalance(true, -1);
    }
    lastMin = Minimum(copy.get(), cParty->ID, Account);
    return lastMin.Val / Divisor;
  }
  std::function<double(double)> On(const char* Account) {
    return [this, Account](double x) { return Trial(x, Account); };
  }
  void Mark(int Completed) {
    if (Progress) Progress->Completed = Completed;
  }
  // The first stage on the base measure from the point (0, y0): a first trial that takes the
  // existing cover away when there is cover and no shortfall, the discounted shortfall as the
  // next amount, then the trials of the stage; the unrounded estimate when still far from 0.
  void FirstStage(needs::TTrialPoints& Points, const TIndDblObjRec& Base, double y0, double Cov, double& x,
                  double& y, int& n) {
    Points.Add(0, y0);
    n = 0;
    x = 0;
    y = y0;
    lastMin = Base;
    if (Cov > 0 && Base.Val > 0) {
      n = 1;
      x = -Cov;
      y = Trial(x, nullptr);
      Points.Add(x, y);
    }
    if (x > -Cov || y <= 0) {
      ++n;
      const bool onePoint = Points.Count() == 1;
      x = LivingRound(Points.Estimate());
      if (onePoint) x = md->ReduceByPortfolioRate(x, lastMin.Ind, F, Party->ID, 1);
      y = Trial(x, nullptr);
      Points.Add(x, y);
    }
    needs::RunStage(Points, On(nullptr), x, y, n, 12, -Cov, 1, INFINITY, Progress);
    Mark(14);
    if (std::abs(y) > needs::Tolerance(14) && (x > -Cov || y <= 0)) x = Points.Estimate();
  }
};

TFinItem* DisExpense(TFinItem* p) { return ItemAs<TDInsurance>(p) ? ItemAs<TDInsurance>(p)->Expense : nullptr; }
TFinItem* CIExpense(TFinItem* p) { return ItemAs<TCIInsurance>(p) ? ItemAs<TCIInsurance>(p)->Expense : nullptr; }
TFinItem* LTCExpense(TFinItem* p) { return ItemAs<TLTCInsurance>(p) ? ItemAs<TLTCInsurance>(p)->Expense : nullptr; }

// The premiums of a trial policy that only measures cover: nil premiums.
void NoPremiums(TFinItem* Expense) {
  if (!Expense) return;
  Expense->SetValue(0);
  needs::SetAllPays(Expense, 0.001);
}

// The common start of the three searches; false when there is no header.
template <class Hdr>
Hdr* StartSearch(TModelData* md, TParticipant* Party, TNeeds Kind, std::int32_t Age, TNeedsProgress* Progress,
                 TLivingSearch& s) {
  auto* hdr = Party ? dynamic_cast<Hdr*>(md->FindInsNeedHdr(Kind, Party->UID)) : nullptr;
  if (!hdr) return nullptr;
  hdr->FCurVal = 0;
  hdr->SetNeed(0);
  hdr->Calculated = false;
  s.md = md;
  s.Party = Party;
  s.E = YearOf(Party->Birthday()) + Age;
  s.F = s.E + 1;
  s.L = Party->LifeExpYear();
  s.AutoWD = Party->TaxVal(TAX_RETWDAUTO) > 0 || Party->TaxVal(TAX_ASSETWDAUTO) > 0;
  s.Progress = Progress;
  return hdr;
}

}  // namespace

void TModelData::CalcCINeeds(TParticipant* Party, std::int32_t Age, TNeedsProgress* psNeedsCalc) {
  TLivingSearch s;
  auto* hdr = StartSearch<TInsNeedHdrKXCI>(this, Party, NEEDS_KX_CI, Age, psNeedsCalc, s);
  if (!hdr) return;
  TXNeedsRestore doing(DoingXNeeds);
  DoingXNeeds.Act = true;
  DoingXNeeds.PartyID = Party->ID;
  const double Cov = s.Val("INS_CI", s.F) + s.Val("INS_CI", s.E);
  double sAmount = 0;
  struct TWrite {
    TInsNeedHdrKXCI* h;
    const double& Cov;
    const double& Amount;
    ~TWrite() {
      h->FCurVal = Cov;
      h->SetNeed(std::max(0.0, LivingRound(Cov + Amount)));
      h->Calculated = true;
    }
  } write{hdr, Cov, sAmount};

  const TIndDblObjRec base = s.Minimum(this, Party->ID, nullptr);
  if (base.Val >= 0 && Cov == 0 && s.Minimum(this, Party->ID, "FA1_PF").Val >= 0) return;
  if (!s.OpenCopy()) return;
  // The medical expenses of the illness in the copy.
  if (TFinItem* med = s.copy->FindByEntryIDOwned({kLivingMedExpEntry}, Party->ID)) {
    med->SetValue(hdr->MedExp);
    med->ClearPays(0);
    auto pay = std::make_unique<TPay>(s.F);
    pay->AddAbsNomVal(s.cParty, med->Value());
    med->AddPay(std::move(pay));
    med->NotifyEdit();
    med->FinishEdit();
  }
  auto* policy = ItemAs<TCIInsurance>(s.NewPolicy(kCIPolicyEntry, &CIExpense));
  if (!policy) return;
  s.policy = policy;
  if (Cov - s.Val("DITOCI", s.F) != 0) NoPremiums(policy->Expense);
  s.SetAmount = [policy](double x) {
    policy->SetValue(x);
    policy->ApplyRate();
  };

  needs::TTrialPoints points;
  int n = 0;
  double x = 0, y = 0;
  s.FirstStage(points, base, base.Val, Cov, x, y, n);

  // Second stage on the financial assets without the primary account.
  sAmount = x;
  double V = s.Minimum(s.copy.get(), s.cParty->ID, "FA1_PF").Val;
  if (V < 0) {
    points.Clear();
    n = 1;
    points.Add(sAmount, V);
    needs::RunStage(points, s.On("FA1_PF"), sAmount, V, n, 12, 0, 1, INFINITY, psNeedsCalc);
    if (std::abs(V) > needs::Tolerance(14) && (sAmount > 0 || V <= 0)) sAmount = points.Estimate();
  }
  s.Mark(26);
}

void TModelData::CalcLTCNeeds(TParticipant* Party, std::int32_t Age, TNeedsProgress* psNeedsCalc) {
  TLivingSearch s;
  auto* hdr = StartSearch<TInsNeedHdrKXLTC>(this, Party, NEEDS_KX_LTC, Age, psNeedsCalc, s);
  if (!hdr) return;
  TXNeedsRestore doing(DoingXNeeds);
  DoingXNeeds.Act = true;
  DoingXNeeds.PartyID = Party->ID;
  s.Divisor = 365;
  s.AssetMode = s.Val("FA1", s.E) > 0;

  auto* existing = ItemAs<TLTCInsurance>(FindByEntryIDOwned({kLTCPolicyEntry}, Party->ID));
  const double covDaily = RoundToDecimals(s.Val("I1_INS_H", s.F) / 365, 0);  // halves to even
  double Cov = covDaily;
  if (existing && existing->IsCola) Cov = DiscountByValueOverTime(CurYear + 1, s.F, &InflRate(), Cov);
  double h = 0;
  struct TWrite {
    TInsNeedHdrKXLTC* hd;
    double Cov;
    const double& Amount;
    ~TWrite() {
      hd->FCurVal = Cov;
      hd->SetNeed(std::max(0.0, LivingRound(Amount)));
      hd->Calculated = true;
    }
  } write{hdr, covDaily, h};

  const TIndDblObjRec base = s.Minimum(this, Party->ID, nullptr);
  if (base.Val >= 0 && Cov == 0 && s.Minimum(this, Party->ID, "FA1_PF").Val >= 0) return;
  if (!s.OpenCopy()) return;
  TLTCInsurance* policy = existing ? ItemAs<TLTCInsurance>(s.copy->FindByID(existing->ItemID(), true)) : nullptr;
  if (!policy) {
    policy = ItemAs<TLTCInsurance>(s.NewPolicy(kLTCPolicyEntry, &LTCExpense));
    if (!policy) return;
    if (policy->Ownership) policy->AfterChildEdit(policy->Ownership);
    if (Cov != 0) NoPremiums(policy->Expense);
  }
  Cov = 0;  // the policy itself carries the trial amounts
  s.policy = policy;
  s.SetAmount = [policy](double x) {
    if (policy->Expense) policy->Expense->SetValue(0.001);
    policy->SetValue(365 * x);
    policy->CalcPrem();
    policy->ApplyRate();
  };

  needs::TTrialPoints points;
  int n = 0;
  double x = 0;
  double y = s.Trial(0, nullptr);  // the first point comes from a trial at 0
  points.Add(0, y);
  if (x > -Cov || y <= 0) {
    ++n;
    x = LivingRound(points.Estimate());
    // The points are daily amounts already, so the discounted estimate is one too.
    if (points.Count() == 1) x = ReduceByPortfolioRate(x, s.lastMin.Ind, s.F, Party->ID, 1);
    y = s.Trial(x, nullptr);
    points.Add(x, y);
  }
  needs::RunStage(points, s.On(nullptr), x, y, n, 12, -Cov, 0.1, kMaxLTCAmount, psNeedsCalc);
  s.Mark(14);
  if (std::abs(y) > needs::Tolerance(14, 0.1) && (x > -Cov || y <= 0)) {
    const double e = points.Estimate();
    if (e <= kMaxLTCAmount) {
      x = e;
      y = s.Trial(x, nullptr);
    }
  }

  // Second stage on the financial assets without the primary account.
  h = x;
  double V = s.Minimum(s.copy.get(), s.cParty->ID, "FA1_PF").Val;
  if (V < 0) {
    points.Clear();
    n = 1;
    points.Add(h, V / 365);
    double v = V / 365;
    needs::RunStage(points, s.On("FA1_PF"), h, v, n, 40, 0, 0.1, kMaxLTCAmount, psNeedsCalc);
  }
  s.Mark(54);

  // Third stage on the liquidity at death, from the amount the copy was last measured at.
  auto liquidity = [&](bool Round) {
    const TBalance* b = s.copy->Balance.get();
    if (!b) return 0.0;
    const std::int32_t id = s.cParty->ID;
    const double q = b->FindVal("A1_PF", s.L, id, 0) - b->FindVal("LPF", s.L, id, 0) +
                     b->FindVal("A1_BA", s.L, id, 0) + b->FindVal("E1ITFULL", s.L, id, 0);
    return Round ? LivingRound(q) : q;
  };
  double Q = liquidity(true);
  if (Q < -500) {
    points.Clear();
    n = 1;
    points.Add(h, Q / 365);
    double q = Q / 365;
    auto trialQ = [&](double amount) {
      s.Trial(amount, nullptr);
      return liquidity(false) / 365;
    };
    needs::RunStage(points, trialQ, h, q, n, 12, 0, 0.1, kMaxLTCAmount, psNeedsCalc);
  }
  s.Mark(66);
}

void TModelData::CalcDisNeeds(TParticipant* Party, std::int32_t Age, TNeedsProgress* psNeedsCalc,
                              std::int32_t DisBenefYears) {
  TLivingSearch s;
  auto* hdr = StartSearch<TInsNeedHdrKXD>(this, Party, NEEDS_KX_D, Age, psNeedsCalc, s);
  if (!hdr) return;
  TXNeedsRestore doing(DoingXNeeds);
  DoingXNeeds.Act = true;
  DoingXNeeds.PartyID = Party->ID;
  s.RecalcLastYear = s.L;
  s.AssetMode = s.Val("FA1", s.E) > 0;
  // The benefit months from the year after the event to the benefit's end age.
  const TDateTime from = EncodeDate(s.F, 1, 1), to = Party->BirthdayDate(DisBenefYears);
  const double M = to > from ? MonthFractionsBetween(from, to) : 0;
  s.Divisor = M > 0 ? M : 1;

  auto* existing = ItemAs<TDInsurance>(FindByEntryIDOwned({kDisPolicyEntry}, Party->ID));
  const bool cola = existing && existing->IsCola;
  auto deflated = [&](double v) { return cola ? DiscountByValueOverTime(CurYear + 1, s.F, &InflRate(), v) : v; };
  const double Cov = deflated(s.Val("I1_INS_D", s.F) / 12);
  double x = 0, x2 = 0;
  struct TWrite {
    TInsNeedHdrKXD* hd;
    double Cur, CurTF, Cov;
    const double &X, &X2;
    ~TWrite() {
      hd->FCurVal = Cur;
      hd->CurValTF = CurTF;
      hd->SetNeed(std::max(0.0, LivingRound(X + Cov + X2)));
      hd->Calculated = true;
    }
  } write{hdr, deflated(s.Val("-4812", s.F) / 12), deflated(s.Val("-4813", s.F) / 12), Cov, x, x2};

  const TIndDblObjRec base = s.Minimum(this, Party->ID, nullptr);
  if (base.Val >= 0 && Cov == 0 && s.Minimum(this, Party->ID, "FA1_PF").Val >= 0 && M == 0) return;
  // Without benefit months there is no monthly benefit to size.
  if (M <= 0) return;
  if (!s.OpenCopy()) return;
  auto newPolicy = [&](bool NoPrem) {
    auto* p = ItemAs<TDInsurance>(s.NewPolicy(kDisPolicyEntry, &DisExpense));
    if (!p) return p;
    p->MainLastPremYear = s.L;
    p->IsCola = cola;
    p->BenefYearType = 1;
    p->BenefYears = -DisBenefYears;
    if (p->Ownership) p->AfterChildEdit(p->Ownership);
    if (NoPrem) NoPremiums(p->Expense);
    return p;
  };
  TDInsurance* policy = newPolicy(Cov != 0);
  if (!policy) return;
  s.policy = policy;
  s.SetAmount = [&s](double v) {
    auto* p = static_cast<TDInsurance*>(s.policy);
    p->SetValue(12 * v);
    p->ApplyRate();
  };

  needs::TTrialPoints points;
  int n = 0;
  double y = 0;
  s.FirstStage(points, base, base.Val / M, Cov, x, y, n);

  // Second stage: a second policy alone on the financial assets without the primary account.
  const double V = s.Minimum(s.copy.get(), s.cParty->ID, "FA1_PF").Val;
  if (V < 0) {
    points.Clear();
    TDInsurance* second = newPolicy(true);
    if (second) {
      s.policy = second;
      s.firstTrial = true;
      n = 0;
      double v = V / M;
      points.Add(0, v);
      needs::RunStage(points, s.On("FA1_PF"), x2, v, n, 15, 0, 1, INFINITY, psNeedsCalc);
      if (std::abs(v) > needs::Tolerance(14)) x2 = points.Nearest();
    }
  }
  s.Mark(26);
}

}  // namespace zq
