/*
 * Splits a building's costs, owners and yearly income between a business that uses it and the time
 * after that business ends. Loading binds the children to roles by entry hint or class number;
 * ApplyRate then refills the calculated children from the source children, so the copies hold
 * nothing of their own. The parent item decides the split: when it is a business, its end date and
 * owners determine who takes which income. End dates are bounded by the owners' life expectancy,
 * and a disposition dated on the old end moves along when the item is shifted.
 */
#include "items/loans/ZQFnBusiness.h"
#include "items/assets/ZQFnBusBuild.h"

#include <algorithm>
#include <vector>

#include "items/core/ZQFnPayRoutines.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"

namespace zq {

namespace {

// A business that received a building as a gift starts without income and expenses of its own:
// the pays of its gross income, fixed and variable expenses and meals are cleared.
void ClearBusinessIncomeAndExpenses(TBusiness* b) {
  for (TFinItem* c : {b->GrossIncome, static_cast<TFinItem*>(b->FixedExp), static_cast<TFinItem*>(b->VarExp), b->Meals})
    if (c) c->ClearPays();
}

}  // namespace

TItemClass TBusBuild::ClassInfo() { return ItemClassOf(icl::TBusBuild); }

namespace {

// A null item or an item without a class counts as no match, and a subclass of the wanted class
// counts as a match.
bool BbIs(const TFinItem* Item, icl::TItemClassId No) {
  return Item && Item->ItemClass() && Item->ItemClass()->InheritsFrom(ItemClassOf(No));
}

// Puts back the start of a building and of each of its direct children on every path.
class TStartsGuard {
public:
  explicit TStartsGuard(TFinItem* Item) : fItem(Item) {
    // Slot 0 is the building and the children follow in list order; the destructor relies on that
    // same order to give each child its own start back.
    fStarts.push_back(Item->dtStart());
    for (TFinItem* c : Item->Children) fStarts.push_back(c->dtStart());
  }
  ~TStartsGuard() {
    fItem->SetdtStart(fStarts[0]);
    std::size_t k = 1;
    for (TFinItem* c : fItem->Children)
      if (k < fStarts.size()) c->SetdtStart(fStarts[k++]);
  }
  // A copy would write the saved starts a second time when it is destroyed, perhaps after they
  // were changed on purpose.
  TStartsGuard(const TStartsGuard&) = delete;
  TStartsGuard& operator=(const TStartsGuard&) = delete;

private:
  TFinItem* fItem;
  std::vector<TDateTime> fStarts;
};

}  // namespace

TFinItem* TBusBuild::Business() const {
  TFinItem* p = Parent();
  return BbIs(p, icl::TBusiness) ? p : nullptr;
}

void TBusBuild::AfterLoaded() {
  TBldLnd::AfterLoaded();
  SpecProps().SetValue("MORTPERCENT", "0.95");
  // The pointers are borrowed from Children, so a repeated load must not leave one aimed at a
  // child of the previous load.
  CalcPropertyTaxes = PropertyTaxes = OperatingExpenses = CalcOperatingExpenses = RentRenovations =
      BussRenovations = Renovations = RentACB = BussACB = nullptr;
  struct Rule {
    const char* hint;
    int classNo;
    TFinItem* TBusBuild::*role;
  };
  // The first rule that matches decides a child's role; a later child replaces an earlier one.
  static const Rule kRules[] = {
      {"CalcPropertyTaxes", 0, &TBusBuild::CalcPropertyTaxes},
      {nullptr, -7, &TBusBuild::PropertyTaxes},
      {nullptr, -10, &TBusBuild::Renovations},
      {"CalcOperatingExpenses", 0, &TBusBuild::CalcOperatingExpenses},
      {nullptr, -6, &TBusBuild::OperatingExpenses},
      {"RentRenovations", 0, &TBusBuild::RentRenovations},
      {"BussRenovations", 0, &TBusBuild::BussRenovations},
      {"RentACB", 0, &TBusBuild::RentACB},
      {"BussACB", 0, &TBusBuild::BussACB},
  };
  for (TFinItem* c : Children) {
    const TEntry* e = c->Entry();
    if (!e) continue;
    // The two "Calc" hints stand before the class rules -7 and -6, so a calculated child that
    // shares a class number with its source is not taken for the source.
    for (const Rule& r : kRules)
      if (r.hint ? e->fHint == r.hint : e->ItemClassNo == r.classNo) {
        this->*r.role = c;
        break;
      }
  }
}

void TBusBuild::AfterNewCreated(TSharesList* slOwners) {
  if (Additions) Additions->MarkChanged();
  if (GrossIncome) {
    GrossIncome->MarkChanged();
    GrossIncome->SetUseParentOwners(true);
  }
  // The sale is recorded before the base class runs, so that the base already finds the
  // disposition in place.
  if (auto* b = ItemAs<TBusiness>(Business()); b && b->EndSaleRequired()) {
    TBenef sale;
    sale.DspType = DSPSELL;
    sale.SetDspDate(fdtEnd);
    EncodeDisp(&sale, -1, 0);
  }
  TBldLnd::AfterNewCreated(slOwners);
  SetDefBenef(nbAlways);
  if (Ownership) {
    // Joint ownership is switched off only when there are several owners and the entry has no
    // JTWROS setting of its own.
    const bool severalOwners = slOwners && slOwners->Count() > 1;
    if (severalOwners && (!Ownership->oEntry || Ownership->oEntry->SpecProps.Values("JTWROS").empty()))
      Ownership->SetIsJTWROS(-1, false);
    // Writing the beneficiaries to their text form and reading them back makes the list match what
    // is stored; the edit is announced only after that.
    Ownership->BenefsToStr();
    Ownership->StrToBenefs(true, false);
    Ownership->NotifyEdit();
  }
}

void TBusBuild::AfterIncludeExclude() {
  TAsset::AfterIncludeExclude();
  if (TFinItem* p = Parent()) p->AfterChildEdit(this);
}

void TBusBuild::ApplyRate() {
  TBldLnd::ApplyRate();
  // The copies are taken after the base class has run, so they show the pays as it leaves them.
  RefreshCalcItems();
}

void TBusBuild::InitTransItem(TBenef* Benef) {
  TBldLnd::InitTransItem(Benef);
  if (!Benef || Benef->DspType != DSPGIVEBUSBUILD || !md || Benef->DspItemID == 0) return;
  TFinItem* to = md->FindByID(Benef->DspItemID, true);
  // DspItemID names an item inside the receiving business, so the business itself is that item's
  // parent.
  if (auto* b = to ? ItemAs<TBusiness>(to->Parent()) : nullptr; b && BbIs(b, icl::TBusiness))
    ClearBusinessIncomeAndExpenses(b);
}

void TBusBuild::RefreshCalcItems() {
  // Clearing first makes the refresh repeatable: without it each ApplyRate would add another set
  // of copies.
  for (TFinItem* c : {CalcPropertyTaxes, CalcOperatingExpenses, RentRenovations, BussRenovations, RentACB, BussACB})
    if (c) c->ClearPays();
  auto copyDisabled = [](const TFinItem* Src, TFinItem* Dest) {
    if (!Src || !Dest) return;
    for (int i = 0; i < Src->Pays()->Count(); ++i) {
      std::unique_ptr<TPay> c = Src->Pays()->Get(i)->Clone();
      // Only the clone is disabled; the source pay keeps its own state.
      c->SetEnabled(false);
      Dest->AddPay(std::move(c));
    }
  };
  copyDisabled(PropertyTaxes, CalcPropertyTaxes);
  copyDisabled(OperatingExpenses, CalcOperatingExpenses);
  copyDisabled(Renovations, RentRenovations);
  copyDisabled(Renovations, BussRenovations);
  // The cost base of the years the business runs serves the business, later years the rental.
  TFinItem* b = Parent();
  if (RentACB && BussACB && ACB && b) {
    auto* business = ItemAs<TBusiness>(b);
    const TDateTime stop = business ? business->GetIncomeEndDate() : 0;
    for (int i = 0; i < ACB->Pays()->Count(); ++i) {
      const TPay* p = ACB->Pays()->Get(i);
      // With business income ending in June 2030 and the building in 2040, the 2030 pay goes to
      // BussACB and the 2031 pay to RentACB. When the building ends on or before the stop date,
      // the second test sends later years to BussACB as well.
      TFinItem* to = p->Year() <= YearOf(stop) || !(stop < fdtEnd) ? BussACB : RentACB;
      to->AddPay(p->Clone());
    }
  }
}

void TBusBuild::GetRentOwners(TSharesList& Dst, std::int32_t Year) {
  TFinItem* b = Business();
  if (!b) return;
  Dst.Clear();
  if (const TPay* own = Ownership ? Ownership->PayByYear(Year) : nullptr) Dst.CopySharesFrom(own);
  // The year in which the business ends already keeps the full owner list: with an end in 2030,
  // owners are filtered for 2029 but not for 2030.
  if (Year >= YearOf(b->dtEnd())) return;
  const TSharesList* owners = FindItemOwners(b);
  if (!owners) return;
  // Counting down keeps the remaining indexes valid while entries are deleted. An owner listed in
  // the business with a zero share still receives rent.
  for (int i = Dst.Count() - 1; i >= 0; --i) {
    const TPayer* o = owners->Find(Dst.Get(i)->Party);
    if (o && o->Share != 0) Dst.Delete(i);
  }
}

void TBusBuild::SiwtchToStartEndDates(TDateTime dtNewStart, TDateTime dtNewEnd) {
  auto apply = [&](TFinItem* it) {
    if (dtNewStart != 0) it->SetdtStart(dtNewStart);
    if (dtNewEnd != 0) it->SetdtEnd(dtNewEnd);
  };
  apply(this);
  for (TFinItem* c : Children) apply(c);
}

// Outside the business's last year this is the plain yearly income. In that year it is computed
// twice, for the whole year and for the months after the business, and each owner takes one of the
// two results.
void TBusBuild::CalcYearIncomeAsRent(std::int32_t Year, TRentPropIncYear& IncYear, bool fromNow) {
  TFinItem* b = Business();
  const TPay* bown = b && b->Ownership ? b->Ownership->PayByYear(Year) : nullptr;
  if (!bown || YearOf(b->dtEnd()) != Year) {
    CalcYearIncome(Year, IncYear, fromNow, true);
    return;
  }
  TRentPropIncYear q, r;
  CalcYearIncome(Year, q, fromNow, true);
  // The months after the business: none when the business ends with the year or the building
  // ends with it or before.
  const TDateTime rentFrom = IncMonth(std::min(b->dtEnd(), fdtEnd), 1);
  // A business ending on 31 December 2030 gives a rentFrom in January 2031, so r stays empty and
  // the business's owners get no rent for 2030.
  if (rentFrom <= fdtEnd && YearOf(rentFrom) == Year) {
    TStartsGuard keep(this);
    // The second calculation sees only the later months because the starts are moved for its
    // duration; the zero leaves the end dates alone, which is why the guard need only save starts.
    SiwtchToStartEndDates(rentFrom, 0);
    CalcYearIncome(Year, r, fromNow, true);
  }
  IncYear.Clear();
  // One table of member pointers applies the same split to each category. A category added to the
  // record must be added here too, or it stays cleared in the split year.
  TIndDblList TRentPropIncYear::*const lists[] = {
      &TRentPropIncYear::IGR,  &TRentPropIncYear::IXX,  &TRentPropIncYear::IRN,  &TRentPropIncYear::EPT,
      &TRentPropIncYear::EOP,  &TRentPropIncYear::EINT, &TRentPropIncYear::EDEC, &TRentPropIncYear::EFUR,
      &TRentPropIncYear::EREP, &TRentPropIncYear::EWIR, &TRentPropIncYear::EREN, &TRentPropIncYear::EADD,
      &TRentPropIncYear::ELSC, &TRentPropIncYear::EIMP, &TRentPropIncYear::EXX,  &TRentPropIncYear::NET,
      &TRentPropIncYear::TAX,  &TRentPropIncYear::CCA,  &TRentPropIncYear::CCAR, &TRentPropIncYear::CCATL,
      &TRentPropIncYear::CCACG};
  for (auto l : lists) {
    const TIndDblList& src = q.*l;
    for (int i = 0; i < src.Count(); ++i) {
      const std::int32_t id = src.Items(i)->Ind;
      // With 1200 for the whole year and 700 after the business, an owner who also owns the
      // business gets 700 and another owner gets 1200.
      const bool businessOwner = bown->FindByPartyID(id) != nullptr;
      (IncYear.*l).FindOrAdd(id)->Val = businessOwner ? (r.*l).GetVal(id) : src.Items(i)->Val;
    }
  }
}

void TBusBuild::ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) {
  // A DSP setting takes precedence; the owners' beneficiary records are consulted only when it is
  // empty.
  const bool hasDsp = !SpecProps().Values("DSP").empty();
  TBenef disp;
  TDateTime d = 0;
  if (hasDsp) {
    DecodeDisp(&disp, -1);
    if (disp.DspType != DSPNONE) d = disp.DspDate();
  } else if (Ownership) {
    if (TBenefList* l = Ownership->Benefs())
      for (int i = 0; i < l->Count(); ++i)
        if (l->Get(i)->DspType != DSPNONE) d = std::max(d, l->Get(i)->DspDate());
  }
  // A disposition on the end date moves with the end.
  if (d != 0 && fdtEnd == d) {
    if (hasDsp) {
      const std::int32_t y = YearOf(d);
      disp.SetDspDate(AEnd);
      EncodeDisp(&disp, y, y);
    } else if (TBenefList* l = Ownership->Benefs()) {
      // Ownership is present here, since without DSP only its records can have made d non-zero.
      // Records with an earlier date stay as they are.
      for (int i = 0; i < l->Count(); ++i)
        if (l->Get(i)->DspType != DSPNONE && l->Get(i)->DspDate() == d) l->Get(i)->SetDspDate(AEnd);
      Ownership->BenefsToStr();
      Ownership->StrToBenefs(true, false);
    }
  }
  // The base call comes last because the test above compares the disposition with the old fdtEnd.
  TAsset::ShiftDate(AStart, AEnd, CausedBy, SoftMode);
}

TDateTime TBusBuild::MaxDtEnd() {
  TDateTime r = 0;
  TBenefList* act = Ownership ? Ownership->BenefsAct() : nullptr;
  auto eligible = [](const TBenef* b) {
    // Leaves out IDs from -999 to 1; an ID of -1000 or lower, or of 2 or higher, counts as an
    // owner.
    return b->Participant && !(b->Participant->ID > -1000 && b->Participant->ID < 2);
  };
  if (act) {
    // An owner who keeps the building holds it until the earliest of their lives ends.
    for (int i = 0; i < act->Count(); ++i) {
      const TBenef* b = act->Get(i);
      if (b->Count() == 0 && eligible(b) && (r == 0 || b->Participant->LifeExp < r)) r = b->Participant->LifeExp;
    }
    // If no eligible owner has an empty share list, the latest life expectancy among the eligible
    // owners is used instead.
    if (r == 0)
      for (int i = 0; i < act->Count(); ++i) {
        const TBenef* b = act->Get(i);
        if (eligible(b)) r = std::max(r, b->Participant->LifeExp);
      }
  }
  const TDateTime plan = md ? md->MaxLifeExpX(-1, {}) : 0;
  // Without an owner to follow, the plan's last life expectancy bounds the building.
  if (r == 0) return plan;
  // An owner limit of 2045 and a plan limit of 2040 give 2040; a plan of 0 means no limit from the
  // plan.
  return plan == 0 ? r : std::min(r, plan);
}

}  // namespace zq
