// The retirement compensation arrangement: the employee's contributions, the withdrawals and the
// refundable tax account beside the individual pension plan's projection.
#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPay.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/corporate/ZQFnCorpPension.h"
#include "items/corporate/ZQFnRJIPPContrib.h"
#include "items/plans/ZQFnRRIF.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"
#include "portfolio/ZQPTTools_Refs.h"

namespace zq {

TItemClass TRJRCAContrib::ClassInfo() { return ItemClassOf(icl::TRJRCAContrib); }

namespace {

// AddDelChildren creates the children from these entries, while AfterLoaded finds them again by
// class number, so a change on one side has to be matched on the other.
constexpr std::int32_t kRcBenefitEntry = -8139;
constexpr std::int32_t kRcWithdrawalsEntry = -8143;
constexpr std::int32_t kRcTaxAccountEntry = -8160;
constexpr std::int32_t kRcRefundsEntry = -8159;
constexpr std::int32_t kRcEmployeeContribIM = 1944;
// An automatic range never runs longer than this.
constexpr std::int32_t kRcMaxRangeYears = 1000;

// Reads the setting as a double and checks it before the cast, because converting NaN or a value
// outside the 32-bit range to an integer is undefined. Missing or out-of-range text gives 0, and a
// fraction is cut off, so 2030.7 becomes 2030.
std::int32_t RcInt(const TStringList& s, const char* Key) {
  const double d = StrToFloatDefDot(s.Values(Key), 0);
  return std::isfinite(d) && d >= -1e9 && d <= 1e9 ? static_cast<std::int32_t>(d) : 0;
}

double RcPayValOf(const TFinItem* Item, std::int32_t Year) { return Item ? ItemPayValByYear(Item, Year) : 0; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// The refundable tax account

double TRJRCAContrib::YearRefundableTax(std::int32_t Year, double Income) {
  // Adds the year's refundable tax to the account and returns only that addition, not the balance.
  // Without an account that keeps pays there is nothing to carry, and the tax is 0.
  if (!TaxAccount || !TaxAccount->Pays()) return 0;
  const bool employeeContrib = EmplyeContrib && !EmplyeContrib->isExclude();
  const TPay* own = Ownership ? Ownership->PayByYear(Year) : nullptr;
  const double turnover = own ? GetAllocRefTurnoverRate(own->Props()) : 0;
  // Half of the turned-over income plus half of the contributions. Income 10,000 at a turnover of
  // 40 with a contribution of 20,000 gives 2,000 + 10,000 = 12,000.
  const double R = Income * turnover / 100 / 2 + RcPayValOf(Contrib, Year) / 2 +
                   (employeeContrib ? RcPayValOf(EmplyeContrib, Year) / 2 : 0);
  double previous = 0;
  const bool first = Ownership && Year == YearOf(Ownership->dtStart());
  TPay* pay = TaxAccount->PayByYear(Year);
  if (!pay) {
    auto p = std::make_unique<TPay>(Year);
    pay = p.get();
    TaxAccount->AddPay(std::move(p));
  }
  // The account's own value is the opening balance in the first year of ownership, and also when
  // the pay just added is the only one. In other years the balance comes from the pay of the year
  // before, or is 0 if there is none.
  if (first || TaxAccount->Pays()->Count() == 1) {
    previous = TaxAccount->Value();
  } else if (const TPay* before = TaxAccount->PayByYear(Year - 1)) {
    previous = before->NomVal();
  }
  // The balance is set, not increased, so running a year twice does not double its tax. It also
  // overwrites what YearTaxRefund took from this pay, so the refund of a year has to follow this
  // call and come before the next year, which reads this balance.
  pay->SetNomVal(previous + R);
  return R;
}

double TRJRCAContrib::YearTaxRefund(std::int32_t Year, double Withdrawal) {
  TPay* pay = TaxAccount ? TaxAccount->PayByYear(Year) : nullptr;
  if (!pay) return 0;
  // Half of the withdrawal comes back, limited to what the account holds. A withdrawal of 30,000
  // against a balance of 10,000 refunds 10,000 and not 15,000; a negative balance refunds 0.
  const double refund = std::max(0.0, std::min(pay->NomVal(), Withdrawal / 2));
  pay->SetNomVal(pay->NomVal() - refund);
  if (WD && TaxAccountRefund) {
    auto p = std::make_unique<TPay>(Year);
    p->SetNomVal(refund);
    if (TParticipant* party = md ? md->GetParticipantByID(GetPartyId()) : nullptr) p->AddShare(party, 100);
    // The pay of an earlier run is removed first, so that a repeated year keeps one refund.
    TaxAccountRefund->DeletePayByYear(Year);
    TaxAccountRefund->AddPay(std::move(p));
  }
  return refund;
}

double TRJRCAContrib::AddContributions(std::int32_t aYear, double) {
  double v = 0;
  if (const TPay* p = Contrib ? Contrib->PayByYear(aYear) : nullptr) v += p->Val();
  for (TFinItem* c : {AddContrib, AddContribNonReg})
    if (TPay* p = c ? c->PayByYear(aYear) : nullptr) v += GetPayValRated(p, false);
  // An excluded employee contribution is left out here just as in YearRefundableTax; the two tests
  // have to stay alike, or tax would be charged on money the plan never received.
  if (EmplyeContrib && !EmplyeContrib->isExclude())
    if (const TPay* p = EmplyeContrib->PayByYear(aYear)) v += p->Val();
  return v;
}

double TRJRCAContrib::ReduceWithdrawals(std::int32_t aYear, double aOwnVal) {
  TPay* pay = WD ? WD->PayByYear(aYear) : nullptr;
  if (!pay) return 0;
  // The comparison uses the rated amount, and the result is what really leaves the plan in the
  // year, even where the pay is given a larger nominal below.
  const double rated = GetPayValRated(pay, true);
  if (rated <= aOwnVal) return rated;
  // More than the plan holds: the withdrawal takes what there is this run; a typed withdrawal is
  // kept as typed first, so that the next recalculation starts from the planner's amount.
  const double value = std::max(0.0, aOwnVal);
  double nominal = value;
  // The first year's nominal stands for a full year. A start in October leaves 13 - 10 = 3 months,
  // so 3,000 available is written as 12,000; a January start changes nothing.
  if (aYear == YearOf(WD->dtStart())) nominal = value * 12 / (13 - MonthOf(WD->dtStart()));
  typedwd::Keep(WD, pay, typedwd::kCutLine);
  pay->SetNomVal(nominal);
  pay->SetNode(true);
  typedwd::Left(WD, aYear, typedwd::kCutLine);
  return value;
}

void TRJRCAContrib::SetFeesEndDate(TDateTime) {
  // The date passed in is ignored: fees run from the plan's start to the employee's life
  // expectancy, and never end before they start.
  if (Employee && Fees) Fees->ShiftDate(dtStart(), std::max(dtStart(), Employee->LifeExp), nullptr, false);
}

void TRJRCAContrib::AddDelChildren() {
  // Brings the children in line with BenefOption: 1 keeps the withdrawals and the tax account, 0
  // keeps the benefit, and another value keeps neither. Children already present are left alone,
  // so repeated calls do no harm.
  if (BenefOption == 1) {
    if (!WD) typedwd::MarkDraws(WD = AddChildEntry(kRcWithdrawalsEntry));
    if (!TaxAccount)
      if ((TaxAccount = AddChildEntry(kRcTaxAccountEntry))) TaxAccount->SetValue(0);
    if (!TaxAccountRefund) TaxAccountRefund = AddChildEntry(kRcRefundsEntry);
  } else {
    // Fees may point to the same item as the refund account. It is dropped before the deletion, or
    // it would be left pointing to a deleted child.
    if (Fees == TaxAccountRefund) Fees = nullptr;
    DeleteChild(WD);
    DeleteChild(TaxAccount);
    DeleteChild(TaxAccountRefund);
  }
  if (BenefOption == 0) {
    if (!Benefit)
      if (TFinItem* b = AddChildEntry(kRcBenefitEntry)) {
        Benefit = b;
        SetBenefitDefaults(b);
      }
  } else {
    DeleteChild(Benefit);
  }
}

// ---------------------------------------------------------------------------------------------
// The projection and events

void TRJRCAContrib::ApplyRate() {
  // With the old balances gone, the first year computed finds a single pay in YearRefundableTax
  // and starts again from the account's opening value.
  if (TaxAccount) TaxAccount->ClearPays();
  if (WD && TaxAccountRefund && Employee && WdStartDt > 0) {
    const TDateTime start = WdStartDt, end = std::max(WdStartDt, Employee->LifeExp);
    WD->ShiftDate(start, end, nullptr, false);
    TaxAccountRefund->ShiftDate(start, end, nullptr, false);
    TaxAccountRefund->ClearPays();
  }
  TRJIPPContrib::ApplyRate();
  if (TaxAccountRefund) MarkPayNodes(TaxAccountRefund);
  if (EmplyeContrib && Contrib) EmplyeContrib->ShiftDate(Contrib->dtStart(), Contrib->dtEnd(), nullptr, false);
}

void TRJRCAContrib::DecodeSpecProps() {
  TRJIPPContrib::DecodeSpecProps();
  const TStringList& s = SpecProps();
  AutoWDYearFrom = RcInt(s, "AutoWDYearFrom");
  AutoWDYearTo = RcInt(s, "AutoWDYearTo");
  AutoWD = RcInt(s, "AutoWD") != 0;
}

void TRJRCAContrib::EncodeSpecProps() {
  TRJIPPContrib::EncodeSpecProps();
  TStringList& s = SpecProps();
  s.SetValue("AutoWDYearFrom", IntToStr(AutoWDYearFrom));
  s.SetValue("AutoWDYearTo", IntToStr(AutoWDYearTo));
  s.SetValue("AutoWD", IntToStr(AutoWD ? 1 : 0));
}

void TRJRCAContrib::AfterLoaded() {
  TRJIPPContrib::AfterLoaded();
  // The pointers are cleared first, so a child that was not loaded stays null and AddDelChildren
  // can create it.
  WD = TaxAccount = TaxAccountRefund = EmplyeContrib = nullptr;
  Contrib = nullptr;
  for (TFinItem* c : Children) {
    const TEntry* e = c ? c->Entry() : nullptr;
    if (!e) continue;
    if (e->ItemClassNo == -48) WD = c;
    else if (e->ItemClassNo == -47) TaxAccount = c;
    else if (e->ItemClassNo == -46) TaxAccountRefund = c;
    else if (e->ItemClassNo == 219 && e->EntryID == -1943) Contrib = c;
    // Stands outside the chain above because the employee's contribution is recognised by its I_M
    // code, whatever its class number.
    if (e->I_M == kRcEmployeeContribIM) EmplyeContrib = c;
  }
}

void TRJRCAContrib::AfterNewCreated(TSharesList* slOwners) {
  TRJIPPContrib::AfterNewCreated(slOwners);
  SpecProps().SetValue("EndAge", "LifeExp");
  if (Fees == TaxAccountRefund) Fees = nullptr;
  DeleteChild(WD);
  DeleteChild(TaxAccount);
  DeleteChild(TaxAccountRefund);
}

void TRJRCAContrib::AfterChildEdit(TFinItem* FinItem) { TRJIPPContrib::AfterChildEdit(FinItem); }

void TRJRCAContrib::AfterChildDelete(TFinItem* FinItem) {
  // The fields are reset before the base class runs, so that nothing it calls back can reach the
  // deleted child through them.
  for (TFinItem** f : {&WD, &TaxAccount, &TaxAccountRefund, &EmplyeContrib, &Fees})
    if (*f == FinItem) *f = nullptr;
  TRJIPPContrib::AfterChildDelete(FinItem);
}

void TRJRCAContrib::AfterIncludeExclude() { TRJIPPContrib::AfterIncludeExclude(); }

void TRJRCAContrib::ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) {
  TRJIPPContrib::ShiftDate(AStart, AEnd, CausedBy, SoftMode);
  // The withdrawals keep their own start and do not follow the plan's dates. They are skipped when
  // they caused the shift, which would otherwise come back to them.
  if (WD && Employee && WD != CausedBy && WdStartDt > 0)
    WD->ShiftDate(WdStartDt, std::max(WdStartDt, Employee->LifeExp), CausedBy, SoftMode);
}

// ---------------------------------------------------------------------------------------------
// Automatic withdrawals

void TRJRCAContrib::ClearAutoWD() {
  TFinItem* child = AutoWDChild();
  if (!child) return;
  if (AutoWD) {
    // The range is limited to 1000 years: from 2030 with an end of 9999 it stops at 3029. The
    // fields are reset only afterwards, since they are needed here, and the projection runs last,
    // on the cleared state.
    typedwd::StartDraws(child, AutoWDYearFrom, std::min(AutoWDYearTo, AutoWDYearFrom + kRcMaxRangeYears - 1), true);
    if (TPay* next = child->PayByYear(AutoWDYearTo + 1)) next->SetNode(true);
  }
  AutoWDYearFrom = AutoWDYearTo = 0;
  AutoWD = false;
  ApplyRate();
}

// Unlike ClearAutoWD, this leaves AutoWD and its range in force and runs no projection.
void TRJRCAContrib::ClearAutoWDFromToYear(std::int32_t YearFrom, std::int32_t YearTo) {
  TFinItem* child = AutoWDChild();
  if (!child) return;
  // The payments the planner typed come back as typed; the solver's go to 0.
  typedwd::StartDraws(child, YearFrom, std::min(YearTo, YearFrom + kRcMaxRangeYears - 1), true);
}

void TRJRCAContrib::SetAutoWDValue(std::int32_t Year, double Value) {
  TFinItem* child = AutoWDChild();
  if (!child || Year < AutoWDYearFrom || Year > AutoWDYearTo) return;
  // Same full-year scaling as in ReduceWithdrawals: 6,000 in a plan starting in July becomes 6,000
  // * 12 / 6 = 12,000.
  if (Year == YearOf(child->dtStart())) Value = Value * 12 / (13 - MonthOf(child->dtStart()));
  // A typed payment of the year keeps its typed form apart (typedwd): the solver's draw is added
  // to it as the run's value.
  if (TPay* p = typedwd::PayForDraw(child, Year)) {
    p->SetNomVal(p->NomVal() + Value);
    // A negative Value may take back part of the payment, but the sum never falls below 0.
    if (p->NomVal() < 0) p->SetNomVal(0);
    p->SetNode(true);
    if (TParticipant* party = md ? md->GetParticipantByID(GetPartyId()) : nullptr) {
      p->Clear();
      p->AddShare(party, 100);
    }
    typedwd::DrawLeft(child, Year);
  }
  ApplyRate();
}

}  // namespace zq
