// Carrying changed participant dates, salaries and retirement ages into the items of a plan.
#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/assets/ZQFnAsset.h"
#include "items/assets/ZQFnAssetPreciable.h"
#include "items/assets/ZQFnBldLnd.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnOwned.h"
#include "items/corporate/ZQFnCorpPension.h"
#include "items/corporate/ZQFnPayrollItems.h"
#include "items/corporate/ZQFnRJIPPContrib.h"
#include "items/loans/ZQFnAnnuity.h"
#include "items/loans/ZQFnBankAccount.h"
#include "items/loans/ZQFnBusiness.h"
#include "items/loans/ZQFnEstate.h"
#include "items/loans/ZQFnGovPension.h"
#include "items/loans/ZQFnHealthIns.h"
#include "items/loans/ZQFnInsurance.h"
#include "items/loans/ZQFnLineOfCredit.h"
#include "items/loans/ZQFnLoans.h"
#include "items/loans/ZQFnRevMortgage.h"
#include "items/more/ZQFnEducation.h"
#include "items/more/ZQFnPersonalLoans.h"
#include "items/more/ZQFnTrustItems.h"
#include "items/plans/ZQFnDBP.h"
#include "items/plans/ZQFnGMWP.h"
#include "items/plans/ZQFnIPP.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnRESP.h"
#include "items/plans/ZQFnRRSP.h"
#include "items/plans/ZQFnRetPlan.h"
#include "items/plans/ZQFnTFSA.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "model/ZQProjHdr.h"
#include "platform/ZQException.h"

namespace zq {

// ---------------------------------------------------------------------------------------------
// What the families answer for the walks: each operation, role child, date field and flag for
// every class that has it; an item of another class does nothing, gives nil or says it has none.

namespace {

// Pushes a participant's new birth date, end date, salary or retirement age into the plan items
// that depend on them. The TModelData family functions form a dispatch layer: they turn an
// operation, child role, date field or flag into a call on the concrete class, so the walks below
// need not know each class. ApplyCreationDate adjusts residences first, then walks the items
// backwards through a TCreationDateRun, which holds the old dates while the participant already
// carries the new ones. The other entry points handle graduated rate estates, contributions that
// follow salaries, retirement ages in quick plans, and insurance rates. Most changes end in a
// recalculation or edit notification, which has to come after the dates and pays are set.
void AdFamilyApplyRate(TFinItem* Item) {
  // The capital assets, insurances and other financed items, the investment accounts and registered
  // plans, and disability insurance answer through their own overrides.
  if (auto* financed = ItemAs<TFinanced>(Item)) return financed->ApplyRate();
  if (auto* port = ItemAs<TPortfolio>(Item)) return port->ApplyRate();
  if (auto* dis = ItemAs<TDInsurance>(Item)) return dis->ApplyRate();
  if (auto* ltc = ItemAs<TLTCInsurance>(Item)) return ltc->ApplyRate();
  if (auto* help = ItemAs<TReceiveHelp>(Item)) return help->ApplyRate();
  if (auto* a = ItemAs<TArrears>(Item)) return a->ApplyRate();
  if (auto* g = ItemAs<TGMWP>(Item)) return g->ApplyRate();
  if (auto* rm = ItemAs<TRevMortgage>(Item)) return rm->ApplyRate();
}

// The tests run from top to bottom and stop at the first class that matches, so an item gets at
// most one calculation. An item of none of these classes is left alone.
void AdFamilyCalcAll(TFinItem* Item) {
  if (auto* loan = ItemAs<TMortgage>(Item)) return loan->CalcAll();
  if (auto* loc = ItemAs<TLineOfCredit>(Item)) return loc->CalcAll(false);
  if (auto* bank = ItemAs<TBankAccount>(Item)) return bank->CalcAll();
  if (auto* g = ItemAs<TOAS_CPP>(Item)) return g->CalcAll();
}

void AdFamilyCalculate(TFinItem* Item) {
  // A payroll expense rebuilds its pays from the corporation's salaries, a corporate pension plan
  // its contributions.
  if (auto* payroll = ItemAs<TRJGrpExp>(Item)) return payroll->Calculate();
  if (auto* plan = ItemAs<TRJPPContrib>(Item)) return plan->Calculate();
}

}  // namespace

// Single entry for operations on items of unknown class, which lets a walk call it without testing
// the class first. Arg is used by ClearTransPayVal alone; the other operations ignore it.
void TModelData::FamilyRun(TFinItem* Item, TFamilyOp Op, TFinItem* Arg) {
  switch (Op) {
    case TFamilyOp::ApplyRate: return AdFamilyApplyRate(Item);
    case TFamilyOp::CalcAll: return AdFamilyCalcAll(Item);
    case TFamilyOp::Calculate: return AdFamilyCalculate(Item);
    case TFamilyOp::CalcIncome:
      if (auto* business = ItemAs<TBusiness>(Item)) business->CalcIncome();
      return;
    case TFamilyOp::CalcDeduction:
      // Education and child-care items.
      if (auto* e = ItemAs<TEducationSimple>(Item)) return e->CalcDeduction();
      if (auto* c = ItemAs<TChildCare1>(Item)) c->CalcDeduction();
      return;
    case TFamilyOp::LifeExpChanged:
      // The alter-ego trust's tax items keep their dates when a life expectancy changes.
      if (auto* ae = ItemAs<TAlterEgoTrustTax>(Item)) ae->LifeExpChanged();
      return;
    case TFamilyOp::SaveSpecAmounts:
      if (auto* estate = ItemAs<TEstate>(Item)) estate->SaveSpecAmounts();
      return;
    case TFamilyOp::LoadTransItems:
      // A registered plan finds the plans it may transfer into.
      if (auto* plan = ItemAs<TRetPlan>(Item)) plan->LoadTransItems(false);
      return;
    case TFamilyOp::ClearTransPayVal:
      // An account removes its own transfer lines from a receiving transfer-in child.
      if (auto* account = ItemAs<TPortfolio>(Item)) account->ClearTransPayVal(Arg);
      return;
  }
}

// Returns a child by its role. The result is null both when the item's class lacks the role and
// when the item has the role but no such child at present, so callers must test it.
TFinItem* TModelData::FamilyChild(TFinItem* Item, TFamilyChild Role) {
  switch (Role) {
    case TFamilyChild::GrossIncome: {
      auto* business = ItemAs<TBusiness>(Item);
      return business ? business->GrossIncome : nullptr;
    }
    case TFamilyChild::OAS:
    case TFamilyChild::CPP: {
      auto* g = ItemAs<TOAS_CPP>(Item);
      return !g ? nullptr : Role == TFamilyChild::OAS ? g->OAS : g->CPP;
    }
    case TFamilyChild::EmpCon:
    case TFamilyChild::EmpConD:
    case TFamilyChild::YourCon:
    case TFamilyChild::YourConD: {
      auto* plan = ItemAs<TRetPlan>(Item);
      if (!plan) return nullptr;
      if (Role == TFamilyChild::YourCon) return plan->YourCon;
      if (Role == TFamilyChild::YourConD) return plan->YourConD;
      return Role == TFamilyChild::EmpCon ? plan->EmpCon : plan->EmpConD;
    }
    case TFamilyChild::Salary: {
      auto* employee = ItemAs<TEmployee>(Item);
      return employee ? employee->Salary : nullptr;
    }
    case TFamilyChild::Withdraw: {
      auto* resp = ItemAs<TRESP>(Item);
      return resp ? resp->Withdraw : nullptr;
    }
    case TFamilyChild::SpecAmountBenefs: {
      auto* estate = ItemAs<TEstate>(Item);
      return estate ? estate->SpecAmountBenefs : nullptr;
    }
    case TFamilyChild::Expense:
      // The premium schedule of a policy, the repayments of a loan.
      if (auto* policy = ItemAs<TInsurance>(Item)) return policy->Expense;
      if (auto* loan = ItemAs<TMortgage>(Item)) return loan->Expense;
      if (auto* ci = ItemAs<TCIInsurance>(Item)) return ci->Expense;
      if (auto* ltc = ItemAs<TLTCInsurance>(Item)) return ltc->Expense;
      if (auto* dis = ItemAs<TDInsurance>(Item)) return dis->Expense;
      return nullptr;
    case TFamilyChild::TransIn:
    case TFamilyChild::TransInContrib: {
      auto* account = ItemAs<TPortfolio>(Item);
      return !account ? nullptr : Role == TFamilyChild::TransIn ? account->TransIn : account->TransInContrib;
    }
  }
  return nullptr;
}

// Returns true only when the item has the field. On false, Value is left as the caller passed it,
// so callers start it at 0 or check the result before using it.
bool TModelData::FamilyGetDate(TFinItem* Item, TFamilyDate Field, TDateTime& Value) {
  switch (Field) {
    case TFamilyDate::dtPurchase:
      if (auto* annuity = ItemAs<TAnnuity>(Item)) {
        Value = annuity->dtPurchase;
        return true;
      }
      return false;
    case TFamilyDate::OASStartDate:
    case TFamilyDate::CPPStartDate:
      if (auto* g = ItemAs<TOAS_CPP>(Item)) {
        Value = Field == TFamilyDate::OASStartDate ? g->OASStartDate : g->CPPStartDate;
        return true;
      }
      return false;
    case TFamilyDate::WdStartDt:
      if (auto* dbp = ItemAs<TDBP>(Item)) {
        Value = dbp->WdStartDt;
        return true;
      }
      return false;
    case TFamilyDate::LoanStart:
      // A loan's start is the start of its current set of terms; a loan without terms has none.
      if (auto* loan = ItemAs<TMortgage>(Item)) {
        const TLoanProps* t = loan->GetLoanProps();
        if (t) Value = t->LoanStart;
        return t != nullptr;
      }
      return false;
  }
  return false;
}

// Counterpart of FamilyGetDate. It reports nothing when the class lacks the field, so a caller
// that needs to know must ask FamilyGetDate first. No recalculation is started here; callers do
// that once their dates are in place.
void TModelData::FamilySetDate(TFinItem* Item, TFamilyDate Field, TDateTime Value) {
  switch (Field) {
    case TFamilyDate::dtPurchase:
      if (auto* annuity = ItemAs<TAnnuity>(Item)) annuity->dtPurchase = Value;
      return;
    case TFamilyDate::OASStartDate:
    case TFamilyDate::CPPStartDate:
      if (auto* g = ItemAs<TOAS_CPP>(Item)) (Field == TFamilyDate::OASStartDate ? g->OASStartDate : g->CPPStartDate) = Value;
      return;
    case TFamilyDate::WdStartDt:
      if (auto* dbp = ItemAs<TDBP>(Item)) {
        dbp->WdStartDt = Value;
        // The withdrawal start is also encoded into the item's special properties, so the field
        // and the encoded properties have to be updated together.
        dbp->EncodeSpecProps();
      }
      return;
    case TFamilyDate::LoanStart:
      if (auto* loan = ItemAs<TMortgage>(Item))
        if (TLoanProps* t = loan->GetLoanProps()) t->LoanStart = Value;
      return;
  }
}

bool TModelData::FamilyFlag(TFinItem* Item, TFamilyFlag Flag) {
  // Only a payroll expense has the flag.
  auto* payroll = ItemAs<TRJGrpExp>(Item);
  return payroll && Flag == TFamilyFlag::IsAuto && payroll->IsAuto;
}

namespace {

using Op = TModelData::TFamilyOp;
using Role = TModelData::TFamilyChild;
using DateField = TModelData::TFamilyDate;

TItemClass AdCls(const char* Name) { return ItemClassByName(Name); }
// True for the named class and its descendants. A name that gives no class yields false, as does a
// null item.
bool AdIs(const TFinItem* Item, const char* Name) {
  const TItemClass c = AdCls(Name);
  return Item && c && Item->ItemClass()->InheritsFrom(c);
}
// True for the named class itself, not for its descendants. The choice between this and AdIs
// matters in the class table of ApplyOwnerDates, where a subclass may need a different row.
bool AdExactly(const TFinItem* Item, const char* Name) {
  return Item && Item->ItemClass() == AdCls(Name);
}
void AdRun(TFinItem* Item, Op o, TFinItem* Arg = nullptr) { TModelData::FamilyRun(Item, o, Arg); }
TFinItem* AdChild(TFinItem* Item, Role r) { return TModelData::FamilyChild(Item, r); }

bool AdCorporate(const TModelData* md) {
  return md->Product() == PROD_RJ || md->Product() == PROD_GQ;
}

// Clears a flag for the whole of a call, also when it fails.
struct TActGuard {
  // Held by reference, so the guard must not outlive the flag it was given.
  bool& Flag;
  TActGuard(bool& f, bool v) : Flag(f) { Flag = v; }
  ~TActGuard() { Flag = false; }
};

// The state of one ApplyCreationDate call.
class TCreationDateRun {
public:
  TCreationDateRun(TModelData* md, TParticipant* p, TDateTime oldSt, TDateTime oldEnd, bool stCh,
                   bool endCh)
      : md(md), P(p), OldSt(oldSt), OldEnd(oldEnd), StChange(stCh), EndChange(endCh),
        Personal(md->IsPersonal()), Corporate(AdCorporate(md)) {}

  // Works out the span of dates in which the item's owners exist, returned in S and E.
  void OwnerDateWindow(TFinItem* Item, TDateTime& S, TDateTime& E) const;
  void ApplyOwnerDates(TFinItem* Item);
  bool DropPayersOutsideLifetime(TFinItem* Item);

private:
  // Moves both dates through ShiftDate, unlike the rows below that set the start and end directly
  // and then deal with pays or children themselves.
  void ShiftTo(TFinItem* Item, TDateTime S, TDateTime E) { Item->ShiftDate(S, E, nullptr, false); }
  void ShiftDispositionToStart(TFinItem* Item, TDateTime T);
  void DeleteAssetValueYear(TFinItem* Item, std::int32_t Year);
  TDateTime ReAnchor(TDateTime d, TDateTime NE) const;
  void Business(TFinItem* Item, TDateTime NS, TDateTime NE);
  void Loan(TFinItem* Item, TDateTime NS, TDateTime NE);

  TModelData* md;
  TParticipant* P;
  // The dates before the change. They have to be passed in, because the participant already holds
  // the new ones and items are recognised by having started or ended in the old years.
  TDateTime OldSt, OldEnd;
  bool StChange, EndChange;
  bool Personal, Corporate;
};

// Owners that are not participants are skipped. When no owner counts, which includes products that
// are neither personal nor corporate, the window falls back on the item's own dates.
void TCreationDateRun::OwnerDateWindow(TFinItem* Item, TDateTime& S, TDateTime& E) const {
  S = 0;
  E = 0;
  const TSharesList* owners = TFinItem::FindItemOwners(Item);
  bool first = true;
  for (int i = 0; owners && i < owners->Count(); ++i) {
    const TPayer* o = owners->Get(i);
    const auto* p = o ? dynamic_cast<const TParticipant*>(o->Party) : nullptr;
    if (!p) continue;
    if (Personal) {
      const int flag = static_cast<int>(std::lround(o->Share));
      // In a personal plan the rounded share serves as a flag, and only owners with 2 or 4 shape
      // the window.
      if (flag != 2 && flag != 4) continue;
      if (first) {
        S = p->fBirthday;
        E = p->LifeExp;
        first = false;
      } else if (flag == 2) {
        // Flag 2 narrows the window to the years the owners have in common, flag 4 widens it to
        // cover them all. With owners spanning 1950 to 2040 and 1955 to 2045, flag 2 gives 1955 to
        // 2040 and flag 4 gives 1950 to 2045. The first counting owner sets the window whatever
        // its flag, so the flags of the later ones decide.
        S = std::max(S, p->fBirthday);
        E = std::min(E, p->LifeExp);
      } else {
        S = std::min(S, p->fBirthday);
        E = std::max(E, p->LifeExp);
      }
    } else if (Corporate) {
      // In a corporate plan only corporations and joint ventures count, and their spans are
      // joined: the earliest start and the latest end.
      if (!dynamic_cast<const TCorporation*>(p) && !dynamic_cast<const TJointVenture*>(p)) continue;
      if (first) {
        S = p->fBirthday;
        E = p->LifeExp;
        first = false;
      } else {
        S = std::min(S, p->fBirthday);
        E = std::max(E, p->LifeExp);
      }
    }
  }
  if (S == 0) S = Item->dtStart();
  // Without an owner that counts the item keeps its own end: an end of 0 would cut every such
  // item back to the first day of the calendar.
  if (E == 0) E = Item->dtEnd();
  // A personal item other than a portfolio can only be cut by its owners' dates, not stretched. An
  // item from 2000 to 2030 keeps those dates under an owner living 1960 to 2050. If the owner is
  // born after the item ends, S comes out later than E, which ApplyOwnerDates has to resolve.
  if (Personal && !AdIs(Item, "TPortfolio")) {
    S = std::max(S, Item->dtStart());
    E = std::min(E, Item->dtEnd());
  }
}

// Takes a date out of the fiscal calendar that ends on the month and day of OldEnd and puts it
// into the one that ends on those of NE. The inner conversion must use the old year end, because
// that is the calendar the date was stored under.
TDateTime TCreationDateRun::ReAnchor(TDateTime d, TDateTime NE) const {
  return TFinItem::ConvertToFinDate(TFinItem::ConvertFromFinDate(d, MonthOf(OldEnd), DayOf(OldEnd)),
                                    MonthOf(NE), DayOf(NE));
}

// The asset values are kept as text indexed by year, so removing one year means parsing the list,
// deleting the entry and writing the whole text back.
void TCreationDateRun::DeleteAssetValueYear(TFinItem* Item, std::int32_t Year) {
  TIndDblList values;
  values.SetAsString(Item->SpecProps().Values("ASSETVAL"));
  values.DelInd(Year);
  Item->SpecProps().SetValue("ASSETVAL", values.AsString());
}

// Used when an asset has collapsed onto the start of its window: a disposition dated before T is
// moved to T. Items without a stored disposition, with type DSPNONE, or already dated at T or
// later are left alone.
void TCreationDateRun::ShiftDispositionToStart(TFinItem* Item, TDateTime T) {
  if (Item->SpecProps().Values("DSP").empty()) return;
  TBenef b;
  Item->DecodeDisp(&b, -1);
  const TDateTime D = b.DspDate();
  if (b.DspType == DSPNONE || !(D < T)) return;
  const TDateTime fin = Item->ToFinDate(T);
  // A value entered for the old disposition year would be left behind once the date moves to
  // another year, so it is deleted. A disposition date of 0 has no such year. For land and
  // buildings the values sit on the Building and Land children, not on the item itself.
  if (D != 0 && YearOf(D) != YearOf(fin)) {
    if (auto* b = AdIs(Item, "TBldLnd") ? ItemAs<TBldLnd>(Item) : nullptr) {
      for (TFinItem* c : {static_cast<TFinItem*>(b->Building), static_cast<TFinItem*>(b->Land)})
        if (c) DeleteAssetValueYear(c, YearOf(D));
    } else {
      DeleteAssetValueYear(Item, YearOf(D));
    }
  }
  b.SetDspDate(fin);
  Item->EncodeDisp(&b, -1, -1);
}

// Corporate businesses carry their dates on the gross income child, so the shift is applied to G.
// Asset children go through ApplyOwnerDates with windows from their own owners. Without a gross
// income child nothing is moved here.
void TCreationDateRun::Business(TFinItem* Item, TDateTime NS, TDateTime NE) {
  TFinItem* G = AdChild(Item, Role::GrossIncome);
  if (!G) return;
  const TDateTime OE = G->dtEnd();
  TDateTime GE = G->dtEnd();
  // The income end follows the new end if it stood at the old one or would now lie beyond the
  // window. An end set earlier by the user is kept: with OldEnd in 2040 and NE in 2045, income
  // ending in 2030 still ends in 2030.
  if (G->dtEnd() == OldEnd || NE < G->dtEnd()) GE = NE;
  // The pattern must be saved before the shift shortens the income. Going from 2040 to 2035 saves
  // from 2036, the first year cut off; a later extension from 2035 back to 2040 restores from that
  // same year, after the shift.
  if (EndChange && GE < G->dtEnd()) G->SavePaysPattern(YearOf(GE) + 1);
  for (int i = Item->Children.Count() - 1; i >= 0; --i)
    if (AdIs(Item->Children[i], "TAsset")) ApplyOwnerDates(Item->Children[i]);
  ShiftTo(G, NS, GE);
  if (EndChange && GE > OE) G->RestorePaysPattern(YearOf(OE) + 1);
  TPaysList* pays = G->Pays();
  // An earlier start leaves a gap before the first pay, which is filled with copies of that pay.
  // With a first pay in 2012 and a new start in 2010, copies are added for 2010 and 2011.
  if (pays && pays->Count() > 0 && YearOf(NS) < pays->Get(0)->Year()) {
    TPay* oldFirst = pays->Get(0);
    const int F = oldFirst->Year();
    for (int y = YearOf(NS); y < F; ++y) {
      auto copy = oldFirst->Clone();
      copy->SetNode(false);
      copy->iYear = y;
      G->AddPay(std::move(copy));
    }
    // The node mark moves from the old first pay to the new one; the copies were added unmarked.
    // This relies on the list being in year order after AddPay, so that index 0 is the earliest
    // year.
    oldFirst->SetNode(false);
    pays->Get(0)->SetNode(true);
  }
}

// A loan is dated by the start of its terms, not by the item's own start. One without terms has
// nothing to move and returns before any notification.
void TCreationDateRun::Loan(TFinItem* Item, TDateTime NS, TDateTime NE) {
  TDateTime start = 0;
  if (!TModelData::FamilyGetDate(Item, DateField::LoanStart, start)) return;
  if (Personal) {
    // A personal loan's start can only move later, up to the start of the window. A loan that
    // starts inside the window keeps its date.
    if (start < NS) TModelData::FamilySetDate(Item, DateField::LoanStart, Item->ToFinDate(NS));
  } else if (MonthOf(OldEnd) != MonthOf(NE)) {
    // For other products the start changes only when the month of the year end does, since it has
    // to be expressed in the new fiscal calendar. A result before the participant's own start is
    // replaced by NS.
    start = ReAnchor(start, NE);
    if (start < P->fBirthday) start = NS;
    TModelData::FamilySetDate(Item, DateField::LoanStart, start);
    if (AdExactly(Item, "TInvMort") || AdExactly(Item, "TRJLoanToShareholder")) ShiftTo(Item, NS, NE);
    if (AdIs(Item, "TAnnuity")) {
      Item->SetdtStart(start);
      TModelData::FamilySetDate(Item, DateField::dtPurchase, start);
    }
  }
  Item->NotifyEdit();
}

// Fits one item, and through the class table its children, to the window of its owners. The steps
// depend on their order: NS and NE are settled in steps 3 and 4, and everything after reads them,
// while start and end keep the item's dates from before the change for comparison.
void TCreationDateRun::ApplyOwnerDates(TFinItem* Item) {
  TDateTime NS = 0, NE = 0;
  OwnerDateWindow(Item, NS, NE);
  const TDateTime start = Item->dtStart(), end = Item->dtEnd();
  // 1. Items the change does not reach stay as they are, children included.
  if (!((StChange && YearOf(start) == YearOf(OldSt)) || NS > start ||
        (EndChange && YearOf(end) == YearOf(OldEnd)) || NE < end))
    return;
  // 2. The fiscal year end is worked out again.
  if (EndChange) {
    Item->dtfYearEnd = 0;
    for (TFinItem* c : Item->Children) c->dtfYearEnd = 0;
  }
  // 3. A date that did not change stays the item's own.
  if (!StChange) NS = start;
  // From here NS and NE may differ from the owners' window. If only the end changed, the item
  // keeps its start even where the owners' start is later.
  if (!EndChange) NE = end;
  // 4. An item wholly before the window collapses onto its start.
  if (start < NS && end < NS && NE < NS) {
    // Without this the item would end before it starts. An item from 2000 to 2010 whose owner is
    // now born in 2015 gets both dates at the 2015 start, and an asset's earlier disposition is
    // brought along.
    NE = NS;
    if (AdIs(Item, "TAsset")) ShiftDispositionToStart(Item, NS);
  }
  // 5. Dates the user left at the item's own follow it.
  if (Item->dtUserEnd == end) Item->dtUserEnd = NE;
  if (Item->dtUserStart == start) Item->dtUserStart = NS;
  // 6. A corporate asset's disposition stays inside the window.
  if (AdIs(Item, "TAsset") && Corporate && (NS != start || NE != end) &&
      !Item->SpecProps().Values("DSP").empty()) {
    TBenef b;
    Item->DecodeDisp(&b, -1);
    // A disposition on either side of the window goes to the end NE, not to the nearer edge.
    if (b.DspDate() < NS || b.DspDate() > NE) {
      b.SetDspDate(NE);
      Item->EncodeDisp(&b, -1, -1);
    }
  }
  // 7. The class table; the first matching row applies.
  auto* fin = ItemAs<TFinanced>(Item);
  TFinItem* buySell = fin ? fin->BuySell : nullptr;
  const bool plainHeader =
      AdExactly(Item, "TFinItem") && Item->Entry() &&
      (Item->Entry()->I_B == -1 || Item->Entry()->EntryID == 2093);
  const bool hasPays = Item->Pays() && Item->Pays()->Count() > 0;
  // Rows run from special to general and only one is taken, so a row for a subclass or an exact
  // class must stay above the row for its base class. The last row is the plain shift.
  if ((AdIs(Item, "TAsset") && Corporate && EndChange && MonthOf(OldEnd) != MonthOf(NE) && buySell &&
       buySell->Entry() && buySell->Entry()->Panel == 3) ||
      AdIs(Item, "TTaxShelter")) {
    // In this row the item's own start is converted to the new fiscal calendar and NS is not used.
    // The disposition is converted the same way, unless its date is 0, which would otherwise turn
    // into a real date.
    const TDateTime newStart = ReAnchor(Item->dtStart(), NE);
    if (!Item->SpecProps().Values("DSP").empty()) {
      TBenef b;
      Item->DecodeDisp(&b, -1);
      if (b.DspDate() != 0) {
        b.SetDspDate(ReAnchor(b.DspDate(), NE));
        Item->EncodeDisp(&b, -1, -1);
      }
    }
    ShiftTo(Item, newStart, NE);
  } else if (AdExactly(Item, "TAssetHeader") || plainHeader) {
    // A header takes the dates directly, has its pays adjusted to its own beneficiaries, and then
    // passes the change on. Each child works out its own window, since its owners may differ from
    // the header's.
    Item->SetdtStart(NS);
    Item->SetdtEnd(NE);
    Item->AdjustPays(Item->Ownership ? Item->Ownership->BenefsAct() : nullptr, false, false);
    for (int i = Item->Children.Count() - 1; i >= 0; --i) ApplyOwnerDates(Item->Children[i]);
  } else if (AdExactly(Item, "TAnnuity") && Personal) {
    ShiftTo(Item, NS, NE);
    TDateTime purchase = 0;
    if (TModelData::FamilyGetDate(Item, DateField::dtPurchase, purchase) && purchase < NS)
      TModelData::FamilySetDate(Item, DateField::dtPurchase, NS);
  } else if (AdIs(Item, "TBusiness") && Personal) {
    // For a personal plan the dates go to the income child alone; CalcIncome in step 8 then brings
    // the business up to date.
    if (TFinItem* G = AdChild(Item, Role::GrossIncome)) ShiftTo(G, NS, NE);
  } else if (AdIs(Item, "TBusiness")) {
    Business(Item, NS, NE);
  } else if (AdExactly(Item, "TPortfolio") || AdExactly(Item, "TPortfolioX")) {
    ShiftTo(Item, NS, NE);
    for (int i = Item->Children.Count() - 1; i >= 0; --i) {
      TFinItem* c = Item->Children[i];
      if (AdIs(c, "TMortgage") || AdIs(c, "TMortgage100")) ApplyOwnerDates(c);
    }
  } else if (AdIs(Item, "TMortgage")) {
    Loan(Item, NS, NE);
  } else if (AdIs(Item, "TOAS_CPP")) {
    ShiftTo(Item, NS, NE);
    // The reserved years depend on the birth date, so they are adjusted only when the start
    // changed, from the old start to the new birthday.
    if (auto* g = ItemAs<TOAS_CPP>(Item); g && StChange) g->AdjustCndResYear(P->fBirthday, OldSt);
    for (Role r : {Role::OAS, Role::CPP})
      if (TFinItem* c = AdChild(Item, r)) c->NotifyEdit();
  } else if (AdIs(Item, "TRJCPP")) {
    Item->SetdtStart(NS);
    Item->SetdtEnd(NE);
    ShiftTo(Item, NS, NE);
    // Automatic amounts are rebuilt after the shift, so that they are worked out over the new
    // dates. Amounts that are not automatic are left as entered.
    if (TModelData::FamilyFlag(Item, TModelData::TFamilyFlag::IsAuto)) AdRun(Item, Op::Calculate);
  } else if (AdIs(Item, "TRJExpensesHeader") ||
             (AdExactly(Item, "TFinItem") && !hasPays && Item->Children.Count() > 0)) {
    Item->SetdtStart(NS);
    Item->SetdtEnd(NE);
    for (int i = Item->Children.Count() - 1; i >= 0; --i) ApplyOwnerDates(Item->Children[i]);
  } else if (AdIs(Item, "TTrBeneficiaryImp")) {
    Item->FinishEdit();
  } else if (AdIs(Item, "TRJEmpSal")) {
    if (StChange)
      ShiftTo(Item, NS, Item->dtEnd());
    else if (EndChange && YearOf(Item->dtEnd()) == YearOf(OldEnd))
      ShiftTo(Item, NS, NE);
  } else {
    ShiftTo(Item, NS, NE);
  }
  // 8. What every item of a class does after the table.
  if (AdIs(Item, "TAsset"))
    for (int i = Item->Children.Count() - 1; i >= 0; --i) {
      // Loans and credit lines secured under an asset are fitted after the asset itself. Other
      // children are not visited here.
      TFinItem* c = Item->Children[i];
      if (AdIs(c, "TMortgage") || AdIs(c, "TLineOfCredit")) ApplyOwnerDates(c);
    }
  // Exact names are used, so a policy class derived from one of these is not recalculated by this
  // loop.
  for (const char* n : {"TGQInsurance", "TInsuranceUL", "TInsuranceULPlus", "TInsuranceWL", "TInsurance100"})
    if (AdExactly(Item, n)) AdRun(Item, Op::ApplyRate);
  if (AdIs(Item, "TBusiness")) AdRun(Item, Op::CalcIncome);
  if (AdIs(Item, "TAsset") && buySell) buySell->NotifyEdit();
  if (AdIs(Item, "TPortfolio")) {
    AdRun(Item, Op::ApplyRate);
    Item->NotifyEdit();
    Item->FinishEdit();
  }
}

// For personal items that the changed participant does not own but may still be named on as a
// payer. Children are handled first, and true is returned if a payer was removed anywhere below,
// so that parents are notified as well.
bool TCreationDateRun::DropPayersOutsideLifetime(TFinItem* Item) {
  bool removed = false;
  for (int i = Item->Children.Count() - 1; i >= 0; --i)
    removed = DropPayersOutsideLifetime(Item->Children[i]) || removed;
  const TEntry* entry = Item->Entry();
  if (entry && entry->Show().Contains(mdEntries) && Item->Pays()) {
    for (TPay* pay : *Item->Pays()) {
      bool lost = false;
      for (int j = pay->Count() - 1; j >= 0; --j) {
        const TParty* party = pay->Get(j)->Party;
        if (!party) continue;
        // The years of birth and of life expectancy themselves still count. For a party born in
        // 1980 with a last year of 2060, pays of 1980 and 2060 keep the payer and those of 1979
        // and 2061 lose it. Payers without a party are kept.
        if (YearOf(party->fBirthday) > pay->Year() || party->LifeExpYear() < pay->Year()) {
          pay->Delete(j);
          lost = true;
        }
      }
      // The remaining shares are validated after a removal. A pay left with no payers is not
      // validated.
      if (lost && pay->Count() > 0) pay->Validate(-1, 2);
      removed = removed || lost;
    }
  }
  if (removed) {
    if (!AdExactly(Item, "TFinItem")) Item->NotifyEdit();
    if (AdIs(Item, "TPortfolio")) AdRun(Item, Op::ApplyRate);
  }
  return removed;
}

// The residences of a participant follow a new birth year.
void AdFollowBirthYear(TModelData* md, TParticipant* P, TDateTime OldSt) {
  const int BY = YearOf(P->fBirthday);
  TFinItemList found;
  md->FindByClassInheritsOwned(&found, {AdCls("TResidence")}, P->ID, false);
  std::vector<TFinItem*> res(found.begin(), found.end());
  // A stable sort keeps residences that start in the same year in the order they were found, so
  // the choice of the one to move is repeatable.
  std::stable_sort(res.begin(), res.end(), [](const TFinItem* a, const TFinItem* b) {
    return YearOf(a->dtStart()) < YearOf(b->dtStart());
  });
  auto moveToBirth = [&](TFinItem* r) {
    if (r->Pays() && r->Pays()->Count() > 0) r->Pays()->Get(0)->SetYear(BY);
    r->SetdtStart(P->fBirthday);
  };
  // With a later birth, the last residence begun before it becomes the first home and the older
  // ones are deleted. Residences from 1950, 1970 and 1990 with a new birth year of 1975 leave the
  // 1970 one starting in 1975 and the 1990 one unchanged; the 1950 one goes.
  if (YearOf(OldSt) < BY) {
    std::vector<TFinItem*> before;
    for (TFinItem* r : res)
      if (YearOf(r->dtStart()) < BY) before.push_back(r);
    if (!before.empty()) {
      moveToBirth(before.back());
      before.pop_back();
      for (auto it = before.rbegin(); it != before.rend(); ++it)
        md->DeleteFinItemX(*it, true, true);
    }
  } else if (!res.empty() && YearOf(res.front()->dtStart()) > BY) {
    // With an earlier birth only the first residence is stretched back, so that no years after
    // birth are left without one.
    moveToBirth(res.front());
  }
  TFinItemList adopt;
  md->FindByClassInherits(&adopt, {AdCls("TAdoptExp")}, false);
  for (TFinItem* a : adopt) a->FinishEdit();
}

// Re-bases the yearly pays of Item to a fiscal year ending in month M of the years after B.
void AdReBasePays(TFinItem* Item, TDateTime B, int M) {
  if (!Item->Pays()) return;
  const int by = YearOf(B);
  // The years must be taken from last to first: each result needs the previous year's amount as it
  // was before re-basing.
  for (int Y = by + 5; Y >= by + 1; --Y) {
    TPay* P = Item->PayByYear(Y);
    TPay* R = Item->PayByYear(Y - 1);
    // A missing year that follows an existing one is added at 0, so that the tail of the previous
    // year has somewhere to go. With M = 3 and 2400 in the year before, the new pay gets 1800.
    if (!P && R) {
      auto copy = R->Clone();
      copy->iYear = Y;
      copy->SetNomVal(0);
      Item->AddPay(std::move(copy));
      P = Item->PayByYear(Y);
      R = Item->PayByYear(Y - 1);
    }
    if (!P) continue;
    double v = P->NomVal() * M / 12.0;
    if (R) v += R->NomVal() * (12 - M) / 12.0;
    P->SetNomVal(v);
  }
}

// The pay children of an asset: children with an entry panel, other than the ownership child,
// that have pays.
void AdReBasePayChildren(TFinItem* Asset, TDateTime B, int M) {
  for (TFinItem* c : Asset->Children) {
    if (c == Asset->Ownership || !c->Entry() || c->Entry()->Panel == 0) continue;
    if (!c->Pays() || c->Pays()->Count() == 0) continue;
    // Pays of this kind move whole to the next year instead of being split. Going from the last to
    // the first avoids two pays sharing a year along the way.
    if (c->Entry()->FPay == FP_ALL) {
      for (int i = c->Pays()->Count() - 1; i >= 0; --i) c->Pays()->Get(i)->iYear += 1;
    } else {
      AdReBasePays(c, B, M);
    }
  }
}

// Moves the business onto fiscal years that start in December of the birth year and run for three
// and a half years. For a birth date of 15 March 2020, M is 3, the start is 15 December 2020 and
// the end 15 June 2024.
void AdThreeYearsBusiness(TFinItem* Bus, TDateTime B, int M) {
  const TDateTime start = IncMonth(B, 12 - M);
  const TDateTime end = IncMonth(IncYear(start, 3), 6);
  Bus->SetdtStart(start);
  Bus->SetdtEnd(end);
  for (TFinItem* c : Bus->Children) {
    c->SetdtStart(start);
    c->SetdtEnd(end);
    if (c != Bus->Ownership && c->Entry() && c->Entry()->Panel != 0 &&
        ItemClassForEntry(c->Entry()) == TFinItem::ClassInfo()) {
      AdReBasePays(c, B, M);
    } else if (AdIs(c, "TRJFranch") || AdIs(c, "TBusBuild")) {
      c->SetdtStart(IncMonth(c->dtStart(), 12 - M));
      if (!c->SpecProps().Values("DSP").empty()) {
        TBenef b;
        c->DecodeDisp(&b, -1);
        // Dispositions in the first three years after B move by the same number of months as the
        // business start: with M = 3, 10 May 2022 becomes 10 February 2023. Later ones keep their
        // date.
        if (b.DspDate() < IncYear(B, 3)) {
          b.SetDspDate(IncMonth(b.DspDate(), 12 - M));
          c->EncodeDisp(&b, -1, -1);
        }
      }
      AdReBasePayChildren(c, B, M);
      if (c->Ownership) c->Ownership->NotifyEdit();
    } else if (AdIs(c, "TRJClassAsset")) {
      AdReBasePayChildren(c, B, M);
      AdRun(c, Op::ApplyRate);
    }
  }
  // Income is calculated last, once the dates and pays of the children are final.
  AdRun(Bus, Op::CalcIncome);
}

// Descends until it meets a business and stops there, because AdThreeYearsBusiness deals with that
// business's children itself.
void AdThreeYearsWalk(TFinItem* Item, TDateTime B, int M) {
  if (AdIs(Item, "TBusiness")) {
    AdThreeYearsBusiness(Item, B, M);
    return;
  }
  for (int i = 0; i < Item->Children.Count(); ++i) AdThreeYearsWalk(Item->Children[i], B, M);
}

// Extends a contribution child with copies of its last pay up to the year of its end.
void AdExtendContrib(TFinItem* K, int N) {
  if (N <= 0) return;
  // The node mark is taken off before cloning, so the copies are made from an unmarked pay.
  K->Pays()->Last()->SetNode(false);
  K->ClonePay(K->Pays()->Count() - 1, N, 1, false, false);
  K->NotifyEdit();
  K->FinishEdit();
}

bool AdHasPays(const TFinItem* i) { return i && i->Pays() && i->Pays()->Count() > 0; }

// The calendar year in which the party reaches the retirement age: born in 1965 with an age of 65
// gives 2030.
std::int32_t AdRetYear(const TParticipant* Party) { return YearOf(Party->fBirthday) + Party->RetAge; }

// The first item of the entry owned by the party.
TFinItem* AdFirstOwned(TModelData* md, std::int32_t EntryID, std::int32_t PartyID, bool IncludeExcluded) {
  return md->FindByEntryIDOwned(std::vector<std::int32_t>{EntryID}, PartyID, IncludeExcluded);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void TModelData::ApplyCreationDate(std::int32_t aPID, TDateTime aOldStDate, TDateTime aOldEndDate,
                                   bool aStChange, bool aEndChange, std::int32_t /*OldYearNow*/) {
  // The flag is up only while an end change is carried through, and the guard lowers it on the
  // early return and on an exception as well.
  TActGuard act(DoingLifeExp.Act, aEndChange);
  TParticipant* P = GetParticipantByID(aPID);
  if (!P) return;
  if (aStChange) AdFollowBirthYear(this, P, aOldStDate);
  TCreationDateRun run(this, P, aOldStDate, aOldEndDate, aStChange, aEndChange);
  for (int i = Count() - 1; i >= 0; --i) {
    // Handling one item can remove others, so the index may have run past the end of the list;
    // such an index is skipped rather than read.
    if (i >= Count()) continue;
    TFinItem* item = Get(i);
    if (IsItemOwnedByParty(item, P->ID) ||
        (IsPersonal() && P->Status() == PEOPLE_PRT && IsItemOwnedByParty(item, -1)))
      run.ApplyOwnerDates(item);
    else if (IsPersonal())
      run.DropPayersOutsideLifetime(item);
  }
}

// Applies to trusts that are graduated rate estates with status PEOPLE_PRT, in product PROD_GQ
// alone. Both the automatic tax values are reset before the businesses are re-based.
void TModelData::ApplyThreeYearsLifeExpTW() {
  if (Product() != PROD_GQ) return;
  for (int i = 0; i < Participants.Count(); ++i) {
    auto* trust = dynamic_cast<TTrust*>(Participants.Get(i));
    if (!trust || trust->Status() != PEOPLE_PRT || !trust->IsGraduatedRateEstate()) continue;
    const TDateTime B = trust->fBirthday;
    const int M = MonthOf(B);
    trust->SetTaxVal(TAX_LIABAUTOPD, 0);
    trust->SetTaxVal(TAX_ASSETWDAUTO, 0);
    // The trust ends on 31 December five years after its start year, so 2020 gives 2025. That is
    // also the last year AdReBasePays fills, and the two should be kept in step.
    trust->LifeExp = EncodeDate(YearOf(B) + 5, 12, 31);
    for (int j = Count() - 1; j >= 0; --j)
      if (IsItemOwnedByParty(Get(j), trust->ID)) AdThreeYearsWalk(Get(j), B, M);
  }
}

// FinItem acts only as a condition: it must have pays. The plans visited are then those of the
// whole model, not just those belonging to the owner of that salary.
void TModelData::ApplySalaryChanges(TFinItem* FinItem) {
  if (PreparingForImport || !AdHasPays(FinItem)) return;
  TFinItemList plans;
  FindByClassInherits(&plans, {AdCls("TDCP")}, false);
  for (TFinItem* plan : plans) {
    plan->AfterChildEdit(nullptr);
    TFinItem* K = AdChild(plan, Role::YourConD);
    // The YourConD child takes precedence, and YourCon is used only when it is absent. The
    // employer's side below chooses in the same way.
    if (!K) K = AdChild(plan, Role::YourCon);
    if (AdHasPays(K)) {
      int N = 0;
      const int last = K->Pays()->Last()->Year();
      if (plan->Entry() && plan->Entry()->EntryID == 2333) {
        auto* savings = ItemAs<TRetPlan>(plan);
        if (TParticipant* Q = savings ? savings->FindContributor() : nullptr) {
          const std::int32_t Y = PartyIncomeLastYear(Q->ID);
          const std::string prev = K->SpecProps().Values("PrevIncomeLastYear");
          // Extends only if the contributions still end where the last run left them, or if no run
          // is recorded. With 2030 recorded, a last pay in 2030 and income now to 2033, three
          // years are added; if the user has cut the contributions to 2028, nothing is.
          N = (prev.empty() || prev == IntToStr(last)) ? Y - last : 0;
          K->SpecProps().SetValue("PrevIncomeLastYear", IntToStr(Y));
          // Withdrawals start at the contributor's age in the last income year. The age is also
          // stored in the special properties, next to the field itself.
          plan->WDSTART = Q->AgeInYear(Y);
          plan->SpecProps().SetValue("AUTOWDSTART", IntToStr(plan->WDSTART));
        }
      } else {
        N = YearOf(K->dtEnd()) - last;
      }
      AdExtendContrib(K, N);
    }
    TFinItem* E = AdChild(plan, Role::EmpConD);
    if (!E) E = AdChild(plan, Role::EmpCon);
    if (AdHasPays(E)) AdExtendContrib(E, YearOf(E->dtEnd()) - E->Pays()->Last()->Year());
  }
}

// Quick plans only. Ends the party's first salary and first business income in the retirement
// year, keeping their start dates. Recalculations that rely on these ends belong to part 2.
void TModelData::SetParticipantRetAgePart1(TParticipant* Party, std::int32_t CausedByItemID) {
  if (!isQuickPlan || !Party) return;
  const std::int32_t RY = AdRetYear(Party);
  auto endInRetYear = [&](TFinItem* item) {
    item->ShiftDate(item->dtStart(), DateInYear(RY, item->dtEnd()), nullptr, false);
    item->AdjustPays(nullptr, false, true);
  };
  if (TFinItem* sal = AdFirstOwned(this, 601, Party->ID, false)) {
    // The item whose own edit led to this call is left alone, so the user's entry is not
    // overwritten. An item already ending in the retirement year is not shifted either.
    if (sal->ItemID() != CausedByItemID && YearOf(sal->dtEnd()) != RY) endInRetYear(sal);
    // An id of -1 means no item set off the change, so the contributions have to be brought into
    // line from here.
    if (CausedByItemID == -1) ApplySalaryChanges(sal);
  }
  if (TFinItem* bus = AdFirstOwned(this, 615, Party->ID, false)) {
    TFinItem* G = AdChild(bus, Role::GrossIncome);
    if (G && G->ItemID() != CausedByItemID && YearOf(G->dtEnd()) != RY) {
      endInRetYear(G);
      AdRun(bus, Op::CalcIncome);
    }
  }
}

// Second half of the retirement age change, for pensions, savings and withdrawals. It too does
// nothing outside quick plans, and it finishes with the pension income split, which depends on the
// retirement years.
void TModelData::SetParticipantRetAgePart2(TParticipant* Party, bool ChangeOASCPP,
                                           bool fNeedToResetAge) {
  if (!isQuickPlan || !Party) return;
  const std::int32_t RY = AdRetYear(Party);
  // 1. Government pensions start at the later of the normal age and retirement.
  if (ChangeOASCPP) {
    if (TFinItem* oc = AdFirstOwned(this, 1444, Party->ID, true)) {
      const std::string normal = oc->SpecProps().Values("NormalOASStartAge");
      TDateTime normalDate = StrToFloatDefDot(normal, 0);
      // The stored value is read as a date, despite its name. When it is empty or not positive,
      // the 65th birthday stands in for it.
      if (normal.empty() || normalDate <= 0) normalDate = IncYear(Party->fBirthday, 65);
      const int N = Party->AgeInYear(YearOf(normalDate));
      // The first pension starts at the normal age or at retirement, whichever is later; the
      // second at retirement but not before 60. With a normal age of 65, retiring at 58 gives 65
      // and 60, and retiring at 67 gives 67 for both.
      const int oasAge = std::max(N, Party->RetAge);
      const int cppAge = std::max(Party->RetAge, 60);
      oc->SpecProps().SetValue("OASStartAge", IntToStr(oasAge));
      TDateTime d = 0;
      if (TModelData::FamilyGetDate(oc, DateField::OASStartDate, d))
        TModelData::FamilySetDate(oc, DateField::OASStartDate, DateInYear(Party->YearAtAge(oasAge), d));
      if (TFinItem* cpp = AdChild(oc, Role::CPP)) cpp->SpecProps().SetValue("AGE", IntToStr(cppAge));
      if (TModelData::FamilyGetDate(oc, DateField::CPPStartDate, d))
        TModelData::FamilySetDate(oc, DateField::CPPStartDate, DateInYear(Party->YearAtAge(cppAge), d));
      // Runs after both ages and both dates have been stored, since the calculation covers the two
      // pensions together.
      AdRun(oc, Op::CalcAll);
    }
  }
  TFinItemList l;
  // 2. Defined-benefit pensions start to pay in the retirement year.
  FindByEntryIDOwned(&l, {1200}, Party->ID, false);
  for (TFinItem* dbp : std::vector<TFinItem*>(l.begin(), l.end())) {
    TDateTime wd = 0;
    // Pensions already starting in the retirement year are skipped, which spares them an edit and
    // a recalculation.
    if (!TModelData::FamilyGetDate(dbp, DateField::WdStartDt, wd) || YearOf(wd) == RY) continue;
    TModelData::FamilySetDate(dbp, DateField::WdStartDt, DateInYear(RY, wd));
    dbp->NotifyEdit();
    dbp->FinishEdit();
    AdRun(dbp, Op::ApplyRate);
  }
  // 3. Pensions worked out from the retirement age.
  FindByEntryIDOwned(&l, {1132}, Party->ID, false);
  for (TFinItem* i : std::vector<TFinItem*>(l.begin(), l.end())) AdRun(i, Op::ApplyRate);
  // 4. Transfers into the primary account end in the retirement year.
  FindByEntryIDOwned(&l, {948}, Party->ID, true);
  for (TFinItem* acc : std::vector<TFinItem*>(l.begin(), l.end())) {
    TFinItem* t = AdChild(acc, Role::TransInContrib);
    if (!t || YearOf(t->dtStart()) == RY) continue;
    t->ShiftDate(t->dtStart(), DateInYear(RY, t->dtEnd()), nullptr, false);
    t->AdjustPays(nullptr, false, true);
    if (t->Pays())
      for (TPay* p : *t->Pays()) p->SetNode(true);
  }
  // 5. Tax-free savings accounts.
  FindByEntryIDOwned(&l, {2333}, Party->ID, false);
  for (TFinItem* i : std::vector<TFinItem*>(l.begin(), l.end()))
    if (auto* t = ItemAs<TTFSA>(i)) t->ApplyRetYear(RY);
  // 6. Withdrawals from registered plans start no earlier than retirement.
  if (fNeedToResetAge) {
    for (TFinItem* item : RetAutoWDItems(Party->ID, true))
      if (item && item->WDSTART < Party->RetAge) item->WDSTART = Party->RetAge;
  }
  SetSplitPensionIncomeYear();
}

void TModelData::SetSplitPensionIncomeYear() {
  TModelInfoRec* info = PModelInfo();
  // A start year of 0 means that no split is in use, and it must stay 0 rather than be given a
  // year here.
  if (!isQuickPlan || !info || info->SplitPensionStartYear == 0) return;
  if (CurrentProjHdr && CurrentProjHdr->isPostRetPlan) return;
  // The split waits for the last of the participants with status PEOPLE_PRT to retire, and does
  // not start before the current year. With CurYear 2024 and retirements in 2030 and 2033 the
  // result is 2033; if both have retired already, it is 2024.
  std::int32_t latest = CurYear;
  for (int i = 0; i < Participants.Count(); ++i) {
    const TParticipant* p = Participants.Get(i);
    if (p && p->Status() == PEOPLE_PRT) latest = std::max(latest, AdRetYear(p));
  }
  info->SplitPensionStartYear = latest;
}

// Recalculates the policies derived from TInsurance throughout the model, whoever owns them. Their
// dates must be in place beforehand, as none are changed here.
void TModelData::ApplyDatesForInsurance() {
  TFinItemList l;
  FindByClassInherits(&l, {AdCls("TInsurance")}, false);
  for (TFinItem* i : std::vector<TFinItem*>(l.begin(), l.end())) AdRun(i, Op::ApplyRate);
}

}  // namespace zq
