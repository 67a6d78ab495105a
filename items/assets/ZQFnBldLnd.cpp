/*
 * Works out what a building with its land earns in each year and posts the result to the item's
 * own children. AfterLoaded binds the children to their roles; the yearly methods then fill a
 * TRentPropIncYear record party by party, in the order revenue, expenses, proration, interest of
 * rented months, allowance. CalcIncome turns those records into the pays of the result children,
 * and PopulateCashFlow reads them for the rate of return. The roles must be bound before a
 * calculation runs, and a child without a binding is skipped or ends the calculation early.
 */
#include "items/assets/ZQFnBldLnd.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl_YearValues.h"
#include "items/assets/ZQFnAssetPreciable.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/loans/ZQFnLineOfCredit.h"
#include "items/loans/ZQFnLoans.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "platform/ZQStrings.h"

namespace zq {

TItemClass TBldLnd::ClassInfo() { return ItemClassOf(icl::TBldLnd); }

// One record is reused from year to year, and amounts are added to what a list holds. A list left
// out here would carry last year's amounts into the next year, so a new list of the record has to
// be named here too.
void TRentPropIncYear::Clear() {
  for (TIndDblList* l : {&IGR, &IXX, &IRN, &EPT, &EOP, &EINT, &EINTS, &EDEC, &EFUR, &EREP, &EWIR, &EREN, &EADD, &ELSC,
                         &EIMP, &EXX, &NET, &TAX, &CCA, &CCAR, &CCATL, &CCACG})
    l->Clear();
}

namespace {

// A null item or one without a class answers false, and derived classes count as a match.
bool BlIs(const TFinItem* Item, icl::TItemClassId No) {
  return Item && Item->ItemClass() && Item->ItemClass()->InheritsFrom(ItemClassOf(No));
}

// An item without an entry answers 0, which can't match the negative class numbers that mark the
// roles.
int BlClassNo(const TFinItem* Item) { return Item && Item->oEntry ? Item->oEntry->ItemClassNo : 0; }

// Creates the party's slot on first use, so a party that appears in several pays collects one
// running total.
void BlAdd(TIndDblList& l, std::int32_t ind, double v) { l.FindOrAdd(ind)->Val += v; }

// Restores an entry's proration mode on every path out of the reading of a full-year value.
struct TFPayGuard {
  TEntry* e;
  TFPay saved;
  explicit TFPayGuard(TEntry* entry) : e(entry), saved(entry ? entry->FPay : FP_ALL) {
    // Switches FP_DIV alone to FP_ALL; an entry in another mode is read as it stands.
    if (e && e->FPay == FP_DIV) e->FPay = FP_ALL;
  }
  ~TFPayGuard() {
    if (e) e->FPay = saved;
  }
  TFPayGuard(const TFPayGuard&) = delete;
  TFPayGuard& operator=(const TFPayGuard&) = delete;
};

}  // namespace

// A class that is missing or not a number reads as 0 and so answers false.
bool TBldLnd::LoCCapitalizedInterestsAddedToACB() const {
  return StrToFloatDefDot(SpecProps().Values("Class"), 0) > 0;
}

// May run more than once: InitTransItem calls it again on a receiver whose children have changed.
// The pointers are therefore reset first, so that none is left on a child that no longer fills the
// role.
void TBldLnd::AfterLoaded() {
  TAsset::AfterLoaded();
  Building = nullptr;
  Land = nullptr;
  GrossIncome = NetIncome = NetLosses = TotalIncome = NetIncome1 = NetIncome2 = CCACG = CCAR = MinTax = nullptr;
  PropertyTaxesNoRent = RepairsOtherDecoratingNoRent = OperatingExpensesNoRent = DeductibleInterestNoRent =
      CCANoRent = nullptr;
  struct Rule {
    const char* hint;
    int classNo;
    TFinItem* TBldLnd::*role;
  };
  static const Rule kRules[] = {
      {nullptr, -1, &TBldLnd::GrossIncome},
      {nullptr, -2, &TBldLnd::NetIncome},
      {nullptr, -3, &TBldLnd::NetLosses},
      {nullptr, -4, &TBldLnd::TotalIncome},
      {nullptr, -8, &TBldLnd::NetIncome1},
      {"NetIncome2", 0, &TBldLnd::NetIncome2},
      {"CCACG", 0, &TBldLnd::CCACG},
      {"CCAR", 0, &TBldLnd::CCAR},
      {nullptr, -9, &TBldLnd::MinTax},
      {"Property Taxes No Rent", 0, &TBldLnd::PropertyTaxesNoRent},
      {"Repairs / Other /Decorating No Rent", 0, &TBldLnd::RepairsOtherDecoratingNoRent},
      {"Operating expenses No Rent", 0, &TBldLnd::OperatingExpensesNoRent},
      {"Deductible interest No Rent", 0, &TBldLnd::DeductibleInterestNoRent},
      {"CCA No Rent", 0, &TBldLnd::CCANoRent},
  };
  for (TFinItem* c : Children) {
    const TEntry* e = c->Entry();
    // A child carrying an RPConvItemID is left unbound, whatever its hint or class number.
    if (!e || !c->SpecProps().Values("RPConvItemID").empty()) continue;
    // Needs the hint as well as the class, so another depreciating asset among the children is not
    // taken for the building.
    if (e->fHint == "Building" && BlIs(c, icl::TAssetDepr)) {
      Building = ItemAs<TAssetDepr>(c);
      continue;
    }
    // Compares the exact class, so an asset of a class derived from TAssetAppr does not become the
    // land.
    if (c->ItemClass() == ItemClassOf(icl::TAssetAppr)) {
      Land = ItemAs<TAssetAppr>(c);
      continue;
    }
    for (const Rule& r : kRules) {
      // A rule with a hint looks at the hint alone and a rule without one at the class number
      // alone. The first matching rule ends the search for this child; if two children fit one
      // role, the later child holds it.
      if (r.hint ? e->fHint == r.hint : e->ItemClassNo == r.classNo) {
        this->*r.role = c;
        break;
      }
    }
  }
}

void TBldLnd::InitAppRate() {
  for (TFinItem* c : Children) {
    if (!c->oEntry || !c->oEntry->EntryType || c->oEntry->EntryType->ID != 55) continue;
    for (int i = 0; i < c->Pays()->Count(); ++i) {
      TPay* p = c->Pays()->Get(i);
      // The plan's rate is a fraction and the pay holds a percentage: 0.021 becomes 2.1. Without a
      // model the rate is 0.
      p->SetNomVal(md ? md->InflRate().GetItemV(p->Year()) * 100 : 0);
    }
  }
}

void TBldLnd::AfterNewCreated(TSharesList* slOwners) {
  // The rates are filled before ApplyRate, which copies the item's rate pays into the land and the
  // building.
  InitAppRate();
  ApplyRate();
  if (Land) Land->AfterNewCreated(slOwners);
  if (Building) Building->AfterNewCreated(slOwners);
  TAsset::AfterNewCreated(slOwners);
}

void TBldLnd::AfterChildEdit(TFinItem* FinItem) {
  if (FinItem && (FinItem == BuySell || FinItem == Ownership || FinItem == Beneficiaries)) {
    TAsset::AfterChildEdit(FinItem);
    return;
  }
  // ApplyRate itself notifies the ownership of both parts. Answering an edit of a part with
  // another ApplyRate could start the projection again from inside itself.
  if (FinItem && (FinItem == Land || FinItem == Building)) return;
  ApplyRate();
  NotifyEdit();
}

double TBldLnd::GetFinDeductInterestForYear(TFinItem* Interest, std::int32_t Year) {
  if (!Interest) return 0;
  TPay* pay = Interest->PayByYear(Year);
  if (!pay) return 0;
  // A mortgage's interest pay carries the deductible amount as text in its props, apart from the
  // pay's value. Text that is not a number counts as 0.
  if (BlIs(Interest->Parent(), icl::TMortgage)) return StrToFloatDefDot(pay->Props(), 0);
  return pay->Val();
}

bool TBldLnd::FinDeductInterestIsRentedShare(TFinItem*, std::int32_t) { return false; }

double TBldLnd::GetNowValue(bool Refresh) {
  const TDateTime today = ToFinDate(TDateTime(CurDate));
  // Outside the ownership period the item is worth 0; the first and the last day still count as
  // owned.
  if (Ownership && (today < Ownership->dtStart() || today > Ownership->dtEnd())) return 0;
  return (Building ? Building->GetNowValue(Refresh) : 0) + (Land ? Land->GetNowValue(Refresh) : 0);
}

void TBldLnd::GetOwnedByWillOrTransferDateAndValue(std::int32_t PartyID, TDateTime& StartDate,
                                                   double& StartValue) {
  // Both parts start from the caller's StartValue in a copy of their own, so the building's result
  // doesn't feed the land's. StartDate is shared: the land receives it as the building left it.
  // Without parts StartValue ends at 0.
  double b = 0, l = 0;
  if (Building) {
    b = StartValue;
    Building->GetOwnedByWillOrTransferDateAndValue(PartyID, StartDate, b);
  }
  if (Land) {
    l = StartValue;
    Land->GetOwnedByWillOrTransferDateAndValue(PartyID, StartDate, l);
  }
  StartValue = b + l;
}

TFinItem* TBldLnd::FindFinItemToShowPanel(TFinItem* FinItem, const std::string& AccountID,
                                          TFinItem*& FinItemToShow) {
  TFinItem* r = TAsset::FindFinItemToShowPanel(FinItem, AccountID, FinItemToShow);
  // These results are computed from the rent, so selecting one opens the gross income instead,
  // overriding what the base class chose.
  if (FinItem && GrossIncome &&
      (FinItem == NetIncome || FinItem == NetIncome1 || FinItem == NetLosses || FinItem == TotalIncome)) {
    FinItemToShow = GrossIncome;
    return GrossIncome;
  }
  return r;
}

// ---------------------------------------------------------------------------------------------
// The yearly income

void TBldLnd::AddPayToIncomeLists(TPay* Pay, std::int32_t Year, bool ConvCut,
                                  std::initializer_list<std::pair<TIndDblList*, double>> Lists) {
  if (!Pay || Pay->Val() == 0) return;
  // Must stand before FullVal is read, because the entry's mode is to be FP_ALL at that moment;
  // the guard puts the old mode back when the method returns.
  TFPayGuard guard(Pay->FinItem ? Pay->FinItem->oEntry : nullptr);
  const double full = Pay->FullVal();
  // The day before the conversion decides the last year that counts. A conversion on 1 July 2030
  // keeps 2030 and cuts 2031; one on 1 January 2030 already cuts 2030.
  const bool cut = ConvCut && ConversionDate() != 0 && YearOf(ConversionDate() - 1) < Year;
  for (int i = 0; i < Pay->Count(); ++i) {
    const TPayer* payer = Pay->Get(i);
    if (!payer->Party) continue;
    double v = full * payer->Share / 100;
    if (cut) v = 0;
    if (v == 0) continue;
    // The weight carries the sign, so one call books an expense and its deduction. An expense of
    // 12,000 with a 50% payer adds 6,000 to the expense list and -6,000 to NET.
    for (const auto& [list, weight] : Lists) BlAdd(*list, payer->Party->ID, v * weight);
  }
}

// Books a child by its entry class and stops there, or walks down into its children when the class
// is none of those listed. An excluded child takes its whole subtree out.
void TBldLnd::AddExpenseChild(TFinItem* Child, std::int32_t Year, TRentPropIncYear& R) {
  if (!Child || Child->isExclude()) return;
  switch (BlClassNo(Child)) {
    case -6:
      // Two calls are needed because the conversion cuts the deduction from TAX but not the
      // expense itself or NET. Property taxes below follow the same rule.
      AddPayToIncomeLists(Child->PayByYear(Year), Year, false, {{&R.EOP, 1}, {&R.NET, -1}});
      AddPayToIncomeLists(Child->PayByYear(Year), Year, true, {{&R.TAX, -1}});
      return;
    case -7:
      AddPayToIncomeLists(Child->PayByYear(Year), Year, false, {{&R.EPT, 1}, {&R.NET, -1}});
      AddPayToIncomeLists(Child->PayByYear(Year), Year, true, {{&R.TAX, -1}});
      return;
    case -21: AddPayToIncomeLists(Child->PayByYear(Year), Year, false, {{&R.EDEC, 1}, {&R.NET, -1}, {&R.TAX, -1}}); return;
    case -22: AddPayToIncomeLists(Child->PayByYear(Year), Year, false, {{&R.EREP, 1}, {&R.NET, -1}, {&R.TAX, -1}}); return;
    case -23: AddPayToIncomeLists(Child->PayByYear(Year), Year, false, {{&R.ELSC, 1}, {&R.NET, -1}, {&R.TAX, -1}}); return;
    case -24: case -25: case -26: case -27: case -29:
      AddPayToIncomeLists(Child->PayByYear(Year), Year, false, {{&R.EXX, 1}, {&R.NET, -1}, {&R.TAX, -1}});
      return;
    default: break;
  }
  TFinItem* interest = nullptr;
  if (BlIs(Child, icl::TMortgage)) {
    interest = ItemAs<TMortgage>(Child)->Interest;
  } else if (BlIs(Child, icl::TLineOfCredit)) {
    // A line's interest counts only while it is deductible.
    if (auto* line = ItemAs<TLineOfCredit>(Child); line && line->InterestsDeductible) interest = line->Interest;
  }
  if (interest) {
    // After the year of a change of use the financing is a residence's: its interest is no
    // expense of the building, as its taxes and expenses are not.
    if (ConversionDate() != 0 && YearOf(ConversionDate() - 1) < Year) return;
    const double i = GetFinDeductInterestForYear(interest, Year);
    // Interest that is already the rented months' share is taken off the taxable income after
    // the year's proration (CalcYearIncome), not prorated a second time.
    const bool share = FinDeductInterestIsRentedShare(interest, Year);
    if (TPay* pay = interest->PayByYear(Year))
      for (int k = 0; k < pay->Count(); ++k)
        if (const TPayer* payer = pay->Get(k); payer->Party) {
          // Interest is not taken from NET; AddCCAOfYear subtracts EINT itself when it limits the
          // allowance. For interest of 1,000 and a 50% payer, EINT gains 500 and either TAX loses
          // 500 or EINTS gains 500, never both.
          BlAdd(R.EINT, payer->Party->ID, i * payer->Share / 100);
          BlAdd(share ? R.EINTS : R.TAX, payer->Party->ID, (share ? i : -i) * payer->Share / 100);
        }
    return;
  }
  // A financing child without countable interest ends here, and so do the two parts, whose
  // allowance comes in through AddCCAOfYear. Other children are searched for nested expenses.
  if (BlIs(Child, icl::TMortgage) || BlIs(Child, icl::TLineOfCredit) || Child == Land || Child == Building) return;
  for (TFinItem* c : Child->Children) AddExpenseChild(c, Year, R);
}

void TBldLnd::ProrateYearLists(std::int32_t Year, bool fromNow, bool FirstYear, bool ConvCut,
                               std::initializer_list<TIndDblList*> Lists) {
  TDateTime start = dtStart();
  TDateTime end = dtEnd();
  if (ConvCut && ConversionDate() != 0) {
    const TDateTime c = ConversionDate();
    // The rented period ends with the month before the conversion month: a conversion on 15 July
    // 2030 gives 30 June 2030.
    end = EncodeDate(YearOf(c), MonthOf(c), 1) - 1;
  }
  if (fromNow) start = std::max(start, ToFinDate(TDateTime(CurDate)));
  // A year that holds neither the start nor the end is a full year and keeps its amounts.
  if (YearOf(start) != Year && YearOf(end) != Year) return;
  double q = 1, r = 1;
  GetYearFractions(q, r, start, end);
  double f = 1;
  // One factor is applied at most. The first-year fraction wins when FirstYear is set and the
  // period starts in this year; otherwise the last-year fraction applies if the period ends in it.
  // A start year without FirstYear is left whole unless it is also the end year.
  if (FirstYear && YearOf(start) == Year)
    f = q;
  else if (YearOf(end) == Year)
    f = r;
  else
    return;
  // Scales in place, so a list may pass through here once for a year; a second pass would prorate
  // it twice.
  for (TIndDblList* l : Lists)
    for (int i = 0; i < l->Count(); ++i) l->Items(i)->Val *= f;
}

void TBldLnd::AddCCAOfYear(std::int32_t Year, TRentPropIncYear& R) {
  // The year of the conversion itself still claims the allowance; later years don't.
  if (ConversionDate() != 0 && YearOf(ConversionDate()) < Year) return;
  TPay* pay = CCA ? CCA->PayByYear(Year) : nullptr;
  if (!pay) return;
  const TProduct prod = md ? md->Product() : PROD_KX;
  const std::int32_t entryID = oEntry ? oEntry->EntryID : 0;
  const bool unlimited = (prod == PROD_RJ || prod == PROD_GQ) && (entryID == 1 || entryID == 612);
  for (int i = 0; i < pay->Count(); ++i) {
    const TPayer* payer = pay->Get(i);
    if (!payer->Party) continue;
    const std::int32_t id = payer->Party->ID;
    double cca = 0, ccar = 0, cg = 0, tl = 0;
    GetCCAProps(md, pay, payer, cca, ccar, cg, tl);
    // Limits the allowance to the party's net income after interest, and to 0 when that is
    // negative. With NET 10,000 and EINT 4,000, an allowance of 8,000 becomes 6,000. NET must
    // already be complete here, and recapture is added to it after the limit is taken.
    if (!unlimited) cca = std::min(cca, MaxZero(R.NET.GetVal(id) - R.EINT.GetVal(id)));
    BlAdd(R.CCA, id, cca);
    BlAdd(R.CCAR, id, ccar);
    BlAdd(R.CCACG, id, cg);
    BlAdd(R.CCATL, id, tl);
    BlAdd(R.NET, id, ccar);
    // Recapture raises the taxable income; allowance and terminal loss lower it. The capital gain
    // is recorded in CCACG alone and doesn't enter TAX.
    BlAdd(R.TAX, id, ccar - cca - tl);
  }
}

void TBldLnd::CalcYearIncome(std::int32_t Year, TRentPropIncYear& R, bool fromNow, bool AdjustYears) {
  R.Clear();
  const std::int32_t curYear = YearOf(ToFinDate(TDateTime(CurDate)));
  // Rent is booked at once as gross income, rental revenue, net and taxable income, so the
  // expenses below need only subtract.
  if (GrossIncome) AddPayToIncomeLists(GrossIncome->PayByYear(Year), Year, false, {{&R.IGR, 1}, {&R.IRN, 1}, {&R.NET, 1}, {&R.TAX, 1}});
  for (TFinItem* c : Children)
    if (BlClassNo(c) == -5 && !c->isExclude())
      AddPayToIncomeLists(c->PayByYear(Year), Year, false, {{&R.IXX, 1}, {&R.IRN, 1}, {&R.NET, 1}, {&R.TAX, 1}});
  for (TFinItem* c : Children) AddExpenseChild(c, Year, R);
  if (AdjustYears) {
    // For an item whose period starts this year or earlier, the first-year fraction is withheld
    // from every list but IRN. TAX also ignores fromNow, so its period is not shortened to start
    // today.
    const bool startsLater = YearOf(dtStart()) > curYear;
    ProrateYearLists(Year, fromNow, startsLater, true,
                     {&R.IXX, &R.EDEC, &R.EFUR, &R.EREP, &R.EWIR, &R.EREN, &R.EADD, &R.ELSC, &R.EIMP, &R.EXX,
                      &R.IGR, &R.EPT, &R.EOP, &R.NET});
    ProrateYearLists(Year, fromNow, true, true, {&R.IRN});
    ProrateYearLists(Year, false, startsLater, true, {&R.TAX});
  }
  // Comes after the proration because these amounts are already the share of the rented months.
  // The allowance follows last, so that it is not scaled and its limit reads the adjusted NET.
  R.TAX.AddVals(&R.EINTS, -1);
  AddCCAOfYear(Year, R);
}

void TBldLnd::CalcIncome() {
  // The results are cleared even when the next check ends the method, so a missing role leaves
  // them empty rather than stale.
  for (TFinItem* c : {NetIncome, NetIncome1, NetIncome2, TotalIncome, CCACG, CCAR, NetLosses})
    if (c) c->ClearPays();
  if (!NetIncome || !TotalIncome) return;
  const std::int32_t curYear = YearOf(ToFinDate(TDateTime(CurDate)));
  TRentPropIncYear rec;
  // Years before the current one get no pays, even if the item was bought earlier.
  for (std::int32_t y = std::max(YearOf(dtStart()), curYear); y <= YearOf(dtEnd()); ++y) {
    CalcYearIncome(y, rec, true, true);
    AddPayersToYearPay(rec.IRN, NetIncome, y, 1);
    if (NetIncome1) AddPayersToYearPay(rec.NET, NetIncome1, y, 1);
    AddPayersToYearPay(rec.TAX, TotalIncome, y, 1);
  }
  // The payer amounts become the pay's value and percentages of it.
  for (TFinItem* c : {NetIncome, NetIncome1, TotalIncome}) {
    if (!c) continue;
    for (int i = 0; i < c->Pays()->Count(); ++i) {
      TPay* p = c->Pays()->Get(i);
      double sum = 0;
      for (int k = 0; k < p->Count(); ++k) sum += p->Get(k)->Share;
      p->SetNomVal(sum);
      // Until here Share holds an amount. Parties with 6,000 and 2,000 give a pay of 8,000 with
      // shares of 75 and 25. A sum of 0 sets the shares to 0, also when amounts of 500 and -500
      // cancel out.
      for (int k = 0; k < p->Count(); ++k) p->Get(k)->Share = sum == 0 ? 0 : p->Get(k)->Share / sum * 100;
    }
  }
  if (!NetLosses) return;
  for (int i = 0; i < NetIncome->Pays()->Count(); ++i) {
    TPay* p = NetIncome->Pays()->Get(i);
    // Cloned before the value changes, so the loss keeps the year's payers and shares. A year of
    // -3,000 becomes 0 in NetIncome and 3,000 in NetLosses; other years get a pay of 0 in
    // NetLosses.
    std::unique_ptr<TPay> copy = p->Clone();
    if (p->Val() < 0) {
      copy->SetNomVal(-p->NomVal());
      p->SetNomVal(0);
    } else {
      copy->SetNomVal(0);
    }
    NetLosses->AddPay(std::move(copy));
  }
}

// ---------------------------------------------------------------------------------------------
// Transfers and the rate-of-return cash flow

void TBldLnd::InitTransItem(TBenef* Benef) {
  if (Sandboxed() || !Benef) return;
  // The receiving item is found by its ID: the record's item pointer is not kept.
  TFinItem* dsp = md && Benef->DspItemID ? md->FindByID(Benef->DspItemID, true) : nullptr;
  if (auto* to = BlIs(dsp, icl::TBldLnd) && dsp != this ? ItemAs<TBldLnd>(dsp) : nullptr) {
    if (to->Building && Building) to->Building->FTransFromID = Building->FItemID;
    if (to->Land && Land) to->Land->FTransFromID = Land->FItemID;
    // The receiver takes over the rent and the income and expense children.
    std::vector<TFinItem*> sources;
    if (GrossIncome) sources.push_back(GrossIncome);
    for (TFinItem* c : Children)
      if (const int cls = BlClassNo(c); cls == -5 || cls == -6 || cls == -7) sources.push_back(c);
    CopyChildrenIntoTransItem(to, sources);
    // The receiver has new children, so its role pointers have to be bound again before they are
    // used.
    to->AfterLoaded();
  }
  TAsset::InitTransItem(Benef);
}

void TBldLnd::PopulateCashFlow(TIntDblDictionary& cf, TIntDblDictionary& add, double& aInitialPaymentVal,
                               bool aForIRR) {
  const std::int32_t startYear = YearOf(dtStart());
  const std::int32_t curYear = YearOf(ToFinDate(TDateTime(CurDate)));
  if (ACB) aInitialPaymentVal += ItemPayValByYear(ACB, startYear);
  // An item bought in an earlier year adds the amount by which the building's CurVal exceeds its
  // CurValC; a shortfall adds nothing.
  if (startYear < curYear && Building && !Building->SpecProps().Values("CurVal").empty())
    aInitialPaymentVal += MaxZero(StrToFloatDefDot(Building->SpecProps().Values("CurVal"), 0) -
                                  StrToFloatDefDot(Building->SpecProps().Values("CurValC"), 0));
  for (TFinItem* c : Children) {
    // The parts are left out because their value comes in through the item's own ACB and Sell.
    if (c == Building || c == Land) continue;
    if (BlIs(c, icl::TFinanced) || BlIs(c, icl::TMortgage) || BlIs(c, icl::TLineOfCredit))
      c->PopulateCashFlow(cf, add, aInitialPaymentVal, aForIRR);
  }
  const bool withCCA = SpecProps().Values("IRRINC") == "1";
  TRentPropIncYear rec;
  auto income = [&](std::int32_t y) {
    // Takes the year as a whole rather than from today. Interest is not subtracted here, since the
    // financing children were asked for their own flows above.
    CalcYearIncome(y, rec, false, true);
    double v = rec.IGR.Total() + rec.IXX.Total() - rec.EPT.Total() - rec.EOP.Total();
    if (withCCA) v -= rec.CCA.Total() + rec.CCATL.Total();
    return v;
  };
  double current = 0;
  if (startYear < curYear) current = income(curYear);
  for (std::int32_t y = startYear; y <= YearOf(dtEnd()); ++y) {
    // Past years are not calculated from their own pays. They are derived from the current year's
    // income, taken back through the inflation rates.
    const double v = y < curYear ? DiscountByValueOverTime(y + 1, curYear - 1, md ? &md->InflRate() : nullptr, current)
                                 : income(y);
    cf.SetVal(y, cf.GetVal(y) + v);
  }
  if (Sell)
    for (int i = 0; i < Sell->Pays()->Count(); ++i) {
      TPay* p = Sell->Pays()->Get(i);
      cf.SetVal(p->Year(), cf.GetVal(p->Year()) + p->FullVal());
    }
}

}  // namespace zq
