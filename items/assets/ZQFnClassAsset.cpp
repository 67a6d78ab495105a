/*
 * Manages assets that are bought or leased, vehicles among them, from creation to their end date.
 * A lease contract travels as comma-separated text in the Props of an addition pay: CalcLease
 * unpacks it, computes the payments and packs it again, and LeaseEndDate reads the term back to
 * bound the item. Settings in lSpecProps steer the branches for lease, business use and
 * disposition. Creation first places an early addition in the start year, then computes the lease,
 * lets the base class finish, and only then fits the end date. TRJClassAsset follows the same
 * course with its own owner and end-date rules.
 */
#include "items/assets/ZQFnClassAsset.h"

#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/loans/ZQFnResidences.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"
#include "platform/ZQStrings.h"

namespace zq {

TItemClass TBaseClassAsset::ClassInfo() { return ItemClassOf(icl::TBaseClassAsset); }
TItemClass TClassAsset::ClassInfo() { return ItemClassOf(icl::TClassAsset); }
TItemClass TRJClassAsset::ClassInfo() { return ItemClassOf(icl::TRJClassAsset); }

namespace {

bool CaIs(const TFinItem* Item, icl::TItemClassId No) {
  return Item && Item->ItemClass() && Item->ItemClass()->InheritsFrom(ItemClassOf(No));
}

// A real participant: not one of the model's special parties (IDs -999 to 1).
bool RealParty(const TParty* p) { return p && !(p->ID >= -999 && p->ID <= 1); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// The lease contract record

void TLeaseContract::Read(const std::string& Props) {
  // Clearing first means that a short or empty text leaves its missing fields empty, which Num
  // reads as 0, instead of keeping values from an earlier read.
  for (auto& t : Text) t.clear();
  std::string rest = Props;
  for (int i = 0; i < FieldCount && !rest.empty(); ++i) Text[i] = ExtractToken(rest, ",");
  // Fields after the 21st are not the contract's and are not kept.
}

std::string TLeaseContract::Write() const {
  std::string r;
  for (int i = 0; i < FieldCount; ++i) {
    if (i) r += ",";
    // Fields 1, 18, 19 and 20 are kept as text. The others pass through Num, so an empty or
    // unreadable number is written back as 0.
    const bool keep = i == 0 || (i >= 17 && i <= 19);
    r += keep ? Text[i] : FloatToStrDot(Num(i + 1));
  }
  return r;
}

// Field numbers start at 1, while Text starts at 0. An unknown field, unreadable text and a
// non-finite number all give 0, so callers can calculate without checking.
double TLeaseContract::Num(int Field) const {
  if (Field < 1 || Field > FieldCount) return 0;
  const double v = StrToFloatDefDot(Text[Field - 1], 0);
  return std::isfinite(v) ? v : 0;
}

void TLeaseContract::SetNum(int Field, double Value) {
  if (Field >= 1 && Field <= FieldCount) Text[Field - 1] = FloatToStrDot(Value);
}

// The clamp keeps the value within what lround can return. Rounding decides the flag: 0.4 is off
// and 0.5 is on.
bool TLeaseContract::Flag(int Field) const { return std::lround(std::clamp(Num(Field), -1e9, 1e9)) != 0; }

std::int32_t TLeaseContract::Term() const {
  return static_cast<std::int32_t>(std::lround(std::clamp(Num(2), -1e6, 1e6)));
}

std::int32_t TLeaseContract::FirstMonth() const {
  // A negative month reads as 0, which counts as 1.
  const long m = std::lround(std::clamp(Num(21), -1e6, 1e6));
  // A month of 0 becomes 1 and 15 becomes 12, so EncodeDate in LeaseEndDate always gets a valid
  // month.
  return static_cast<std::int32_t>(std::clamp<long>(m, 1, 12));
}

std::string TLeaseContract::Defaults() {
  TLeaseContract c;
  // A false -Wstringop-overflow of GCC 12 at -O3: it takes the short string copy below for one past the largest object size.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
  c.Text[0] = "2";
#pragma GCC diagnostic pop
  // Numeric fields not set here are written as 0; field 21 therefore reads back as month 1.
  c.SetNum(2, 36);
  c.SetNum(5, 900);
  c.SetNum(7, 1000);
  c.SetNum(9, 0.51);
  c.SetNum(10, 0.00371);
  c.SetNum(11, 8.9);
  return c.Write();
}

// ---------------------------------------------------------------------------------------------
// Shared by both forms

bool TBaseClassAsset::IsLeased() const { return UpperCase(lSpecProps->Values("BuyLease")) == "LEASE"; }
bool TBaseClassAsset::IsVehicle() const { return oEntry && oEntry->Groups.Contains(EGRP_VEHICLE); }

// Recomputes the derived fields 3, 4, 13, 14 and 15 from the contract's inputs and the pay's
// value, then stores the whole contract in the pay. With the default contract, a value of 30000
// and no payer, A is 31286, C is 30286 and the monthly payment is about 673.21.
void TBaseClassAsset::CalcLease(TPay* Pay) {
  if (!Pay) return;
  TLeaseContract c;
  c.Read(Pay->Props());
  const double P = Pay->Val();
  // This factor applies when no payer or residence list is available; otherwise it is built from
  // the rate where the first payer lives in the pay's year.
  double tax = 1.15;
  if (Pay->Count() > 0 && Pay->Get(0)->Party && md && md->Residences)
    tax = 1.07 + TResidenceList::PSTRate(md->Residences->Find(Pay->Get(0)->Party->ID, Pay->Year(), true));
  const double n = c.Num(2);
  // The term is a divisor below. Without a positive term the method leaves before SetProps, so the
  // stored contract stays unchanged.
  if (!(n > 0)) return;
  // Flag 6 moves the amount of field 5 out of A and into B.
  const double A = P + n + 350 + (c.Flag(6) ? 0 : c.Num(5));
  c.SetNum(13, A);
  const double B = c.Num(7) + (c.Flag(6) ? c.Num(5) : 0);
  const double C = A - B - c.Num(8);
  // Spreads the part of C above the end value (P times field 9) over the term: (30286 - 15300) /
  // 36 is about 416.28.
  const double depreciation = (C - P * c.Num(9)) / n;
  // The rate of field 10 applies to the sum of C and the end value: 45586 * 0.00371 is about
  // 169.12.
  const double finance = (P * c.Num(9) + C) * c.Num(10);
  const double monthly = (depreciation + finance) * tax;
  c.SetNum(3, monthly);
  // Rounds the payment up to a multiple of 50 and takes at least 250: 673.21 gives 700, 650 stays
  // 650 and 120 gives 250.
  const double deposit = std::max(250.0, std::ceil(monthly / 50) * 50);
  c.SetNum(14, deposit);
  c.SetNum(15, 20);
  // The amount due at the start; in the example 1150 + 673.21 + 700 + 20 = 2543.21. Field 16 is
  // included only when flag 17 is on.
  c.SetNum(4, c.Num(8) + B * tax + monthly + deposit + c.Num(15) + c.Num(12) + (c.Flag(17) ? c.Num(16) : 0));
  Pay->SetProps(c.Write());
}

double TBaseClassAsset::MaxLeaseDeduction(double MonthlyPayment, double CCA, std::int32_t iYear) {
  const std::string cls = lSpecProps->Values("Class");
  // These three classes are not capped, so the amount passed in comes back unchanged.
  if (cls == "7" || cls == "16" || cls == "56") return CCA;
  auto infl = [&](const TTaxValue& v) { return md ? md->InflateTaxValue(v, iYear) : v.fDefValue; };
  const double monthly = RoundTo50(infl(LeaseMonthlyLimit)) * 365 / 30;
  const double cost = RoundTo1000(std::max(2000.0, infl(PassengerVehicleLimit)));
  // The minimum of 2000 also keeps the divisor below from being zero.
  const double floor = RoundTo1000(std::max(2000.0, infl(LeaseCostLimit2)));
  // The last term scales a year of payments by cost / floor: with 800 a month, a cost of 30000 and
  // a floor of 35000 it is about 8228.57. The smallest of the three amounts wins.
  return std::min({CCA, monthly, cost * MonthlyPayment * 12 / floor});
}

// Returns the latest of the ExpDate setting and the ends of the contracts on the additions, or 0
// when there is neither.
TDateTime TBaseClassAsset::LeaseEndDate() {
  TDateTime r = StrToFloatDefDot(lSpecProps->Values("ExpDate"), 0);
  if (Additions && Additions != this && Additions->Pays())
    for (const TPay* p : *Additions->Pays()) {
      TLeaseContract c;
      c.Read(p->Props());
      const std::int32_t term = std::max<std::int32_t>(1, c.Term());
      // The result is the first day of the last month: 36 months from January 2024 give 1 December
      // 2026. The term is at least 1, so an empty contract ends in its own first month.
      const TDateTime end = IncMonth(EncodeDate(p->Year(), c.FirstMonth(), 1), term - 1);
      r = std::max(r, end);
    }
  return r;
}

double TBaseClassAsset::MarketRateAtYear(std::int32_t Year) {
  if (!Rate)
    return Additions && Additions != this ? StrToFloatDefDot(Additions->SpecProps().Values("MarketRate"), 0) : 0;
  const TPaysList* pays = Rate->Pays();
  if (!pays || pays->Empty()) return 0;
  // The first pay at or after Year decides, which relies on pays in ascending years. With pays for
  // 2025 and 2030, the year 2027 uses 2030, and 2035 falls through to the last pay. A value of 5
  // returns 0.05; a disabled pay returns 0.
  for (const TPay* p : *pays)
    if (p->Year() >= Year) return p->Enabled() ? p->Val() / 100 : 0;
  const TPay* last = pays->Get(pays->Count() - 1);
  return last->Enabled() ? last->Val() / 100 : 0;
}

void TBaseClassAsset::StoreNoDisposition() {
  TBenef none;
  std::string sh;
  const std::string rec = EncodeDispX(&none, sh);
  // The closing bar keeps DSP non-empty, so later tests for an empty DSP see a stored record,
  // though it describes no disposition.
  lSpecProps->SetValue("DSP", rec + "|");
  lSpecProps->SetValue("DSPSh", sh + "|");
  ClearDSPBenefList();  // read again from the settings on next use
  fDSPBenefList.reset();
}

// Only the first addition pay is looked at. With OnlyOne set, an item with several additions is
// left alone.
void TBaseClassAsset::MoveEarlyAddition(bool OnlyOne) {
  if (!Additions || Additions == this || !HasPays(Additions)) return;
  if (OnlyOne && Additions->Pays()->Count() != 1) return;
  TPay* p = Additions->Pays()->Get(0);
  if (p->Year() < YearOf(fdtStart)) {
    // The year is changed before the payers are fixed, so that FixPayers works on the pay in its
    // new year.
    p->SetYear(YearOf(fdtStart));
    p->FixPayers(Additions->BenefsAct(), Additions, false);
  }
}

// ---------------------------------------------------------------------------------------------
// TClassAsset

void TClassAsset::AfterLoaded() {
  TBaseClassAsset::AfterLoaded();
  Lease = Details = SpendCashSell = LuxuryTax = nullptr;
  for (TFinItem* c : Children) {
    const TEntry* e = c->Entry();
    if (!e) continue;
    if (e->fHint == "L") Lease = c;
    if (e->fHint == "Details")
      Details = c;
    else if (e->fHint == "SpendCashS")
      SpendCashSell = c;
    else if (e->fHint == "Luxury tax")
      LuxuryTax = c;
  }
  // Created only when missing, so a list that was already loaded is kept.
  if (Additions && Additions != this && !Additions->ItemPayers) Additions->ItemPayers = std::make_unique<TSharesList>();
}

void TClassAsset::AfterNewCreated(TSharesList* slOwners) {
  // Comes before CalcLease, which looks up the payer's rate by the pay's year.
  MoveEarlyAddition(true);
  const bool leased = IsLeased();
  const bool adds = Additions && Additions != this;
  if (leased && adds) Additions->FName = IsFrenchLanguage ? "Louer" : "Lease";
  if (leased && adds && Additions->Pays() && Additions->Pays()->Count() == 1) {
    TPay* p = Additions->Pays()->Get(0);
    // The default contract supplies the term; without one CalcLease would return without computing
    // anything.
    p->SetProps(TLeaseContract::Defaults());
    CalcLease(p);
  }
  // The value "x" asks for a sale at the parent's end, or at the item's own end without a parent.
  // It is cleared first so that EncodeDisp does not start from the marker.
  if (lSpecProps->Values("DSP") == "x") {
    TBenef sale;
    sale.DspType = DSPSELL;
    sale.SetDspDate(Parent() ? Parent()->dtEnd() : fdtEnd);
    lSpecProps->SetValue("DSP", "");
    EncodeDisp(&sale, -1, 0);
  }
  if (adds && HasPays(Additions) && Details)
    lSpecProps->SetValue("BUY", FloatToStrDot(Additions->Pays()->Get(0)->NomVal()));
  TBaseClassAsset::AfterNewCreated(slOwners);
  if (IsVehicle() && Ownership) {
    const TPay* first = HasPays(Ownership) ? Ownership->Pays()->Get(0) : nullptr;
    // With several owners the beneficiaries stay and only lose their EstDbt flag; with one owner
    // the list is cut down to that owner's own record.
    if (first && first->Count() > 1) {
      if (TBenefList* l = Ownership->Benefs())
        for (TBenef* b : *l) b->EstDbt = false;
    } else {
      Ownership->SetDefBenef(nbAlways);
      if (TBenefList* l = Ownership->Benefs()) {
        const TParty* firstOwner = first && first->Count() > 0 ? first->Get(0)->Party : nullptr;
        // Runs backwards because records are deleted on the way. Without a known first owner, the
        // whole list is removed.
        for (int i = l->Count() - 1; i >= 0; --i) {
          TBenef* b = l->Get(i);
          if (firstOwner && b->Participant && b->Participant->ID == firstOwner->ID) {
            // An empty share list marks an owner who keeps the asset; OwnersLifeExpEnd looks for
            // exactly that state.
            b->TSharesList::Clear();
            b->DspType = DSPNONE;
          } else
            l->Delete(i);
        }
      }
    }
    Ownership->BenefsToStr();
  }
  // Asked only after the beneficiaries are settled, since they can determine the result.
  TDateTime end = MaxDtEnd();
  TFinItem* parent = Parent();
  // The parent's end limits the item unless it has an independent end date and is in insurance
  // mode, both at once.
  if (parent && (CaIs(parent, icl::TBusiness) || CaIs(parent, icl::TAsset)) &&
      (!Ins_IndependentEndDate() || !Ins_IsInsMode()))
    end = std::min(end, parent->dtEnd());
  ShiftDate(fdtStart, end, nullptr, false);
}

bool TClassAsset::CustomDetails() { return IsLeased(); }

TDateTime TClassAsset::MinDtStart() {
  if (Parent() && CaIs(Parent(), icl::TBusiness)) return Parent()->dtStart();
  return TBaseClassAsset::MinDtStart();
}

void TClassAsset::SetDefHash() {
  // The Props of a leased item's additions hold the contract, so they must not be replaced by
  // identifiers.
  if (!IsLeased() && Additions && Additions != this) FixPayPropsUIDs(Additions);
}

// Applies the BUSVH account to the children of classes -9 to -7. It is on only for a vehicle with
// a non-zero BUSNS setting; a missing or unreadable setting counts as 0.
void TClassAsset::SwitchBusinessVehicleAccounts() {
  const bool on = StrToIntDef(lSpecProps->Values("BUSNS"), 0) != 0 && IsVehicle();
  for (TFinItem* c : Children)
    if (c->oEntry && c->oEntry->ItemClassNo >= -9 && c->oEntry->ItemClassNo <= -7) c->EnableAccount("BUSVH", on);
}

void TClassAsset::AfterChildEdit(TFinItem* FinItem) {
  SetDefHash();
  if (!FinItem) {
    TBaseClassAsset::AfterChildEdit(FinItem);
  } else if (FinItem == Disposals && Disposals != this) {
    // Both items are marked before ApplyRate, so that the recalculation finds the disposal and
    // this asset as still to do.
    Disposals->fStatus.Include(isToDo);
    fStatus.Include(isToDo);
    ApplyRate();
    NotifyEdit();
  } else if (FinItem->oEntry && FinItem->oEntry->ItemClassNo >= -9 && FinItem->oEntry->ItemClassNo <= -7) {
    // An edited child gets its account state set again here, without waiting for FinishEdit to go
    // over the other children.
    FinItem->EnableAccount("BUSVH", StrToIntDef(lSpecProps->Values("BUSNS"), 0) != 0 && IsVehicle());
    NotifyEdit();
  } else
    TBaseClassAsset::AfterChildEdit(FinItem);
}

bool TClassAsset::FinishEdit() {
  // The base result is kept and returned, and the accounts are switched whatever that result is.
  const bool r = TBaseClassAsset::FinishEdit();
  const bool on = StrToIntDef(lSpecProps->Values("BUSNS"), 0) != 0 && IsVehicle();
  if (CCA && IsVehicle()) CCA->EnableAccount("BUSVHCCA", on);
  SwitchBusinessVehicleAccounts();
  return r;
}

// Finds how long the owners can hold the asset: the earliest life expectancy among those who keep
// it, or the latest of the real owners if nobody keeps it. A keeper until 2045 beside a non-keeper
// until 2055 gives 2045.
TDateTime TClassAsset::OwnersLifeExpEnd(bool AnyStatus) {
  TDateTime earliest = 0, latest = 0;
  if (Ownership)
    if (TBenefList* l = Ownership->BenefsAct())
      for (const TBenef* b : *l) {
        if (!RealParty(b->Participant)) continue;
        latest = std::max(latest, b->Participant->LifeExp);
        // A life expectancy of 0 means unknown and must not win as the earliest date.
        if (b->Count() == 0 && b->Participant->LifeExp != 0 &&
            (earliest == 0 || b->Participant->LifeExp < earliest))
          earliest = b->Participant->LifeExp;
      }
  TDateTime r = earliest != 0 ? earliest : latest;
  if (md) {
    TSmallSet<std::uint8_t, std::uint64_t> st;
    if (!AnyStatus) st.Include(1);
    const TDateTime cap = md->MaxLifeExpX(-1, st);
    // The plan's limit shortens a later date and also stands in when no owner gave one.
    if (cap != 0 && (r == 0 || r > cap)) r = cap;
  }
  return r;
}

TDateTime TClassAsset::MaxDtEnd() {
  const std::string dsp = lSpecProps->Values("DSP");
  // For a leased vehicle the contract comes before any owner or disposition; the base class is
  // asked only if no contract gives an end.
  if (IsVehicle() && IsLeased()) {
    const TDateTime e = LeaseEndDate();
    return e != 0 ? e : TBaseClassAsset::MaxDtEnd();
  }
  if (IsVehicle()) {
    if (!dsp.empty()) {
      const TDateTime e = OwnersLifeExpEnd(false);
      if (e != 0) return e;
    }
    return TBaseClassAsset::MaxDtEnd();
  }
  // Unlike the vehicle branch, the marker "x" does not count as a disposition here.
  if (!dsp.empty() && dsp != "x") {
    const TDateTime e = OwnersLifeExpEnd(false);
    if (e != 0) return e;
  }
  return TBaseClassAsset::MaxDtEnd();
}

// Moves a disposition that falls on the current end along with it, then lets the base class move
// the item. The date comes from DSP, else from the owners' records, and for PROD_GQ finally from
// GQDISTR.
void TClassAsset::ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) {
  TDateTime dspDate = 0;
  TBenef rec;
  bool fromRecord = false;
  if (!lSpecProps->Values("DSP").empty()) {
    DecodeDisp(&rec, -1);
    dspDate = rec.DspDate();
    fromRecord = true;
  } else if (Ownership) {
    if (TBenefList* l = Ownership->Benefs())
      for (const TBenef* b : *l)
        if (b->DspType != DSPNONE) dspDate = std::max(dspDate, b->DspDate());
    if (dspDate == 0 && md && md->Product() == PROD_GQ && !lSpecProps->Values("GQDISTR").empty()) {
      DecodeDistr(&rec);
      if (rec.DspType != DSPNONE) {
        dspDate = rec.DspDate();
        fromRecord = true;
      }
    }
  }
  // A disposition dated before the end is independent of it and keeps its date.
  if (dspDate != 0 && fdtEnd == dspDate) {
    if (fromRecord) {
      rec.SetDspDate(AEnd);
      // The record goes back to the setting it was read from, DSP or GQDISTR.
      if (!lSpecProps->Values("DSP").empty())
        EncodeDisp(&rec, -1, 0);
      else
        EncodeDistr(&rec);
    } else if (Ownership) {
      if (TBenefList* l = Ownership->Benefs())
        for (TBenef* b : *l)
          if (b->DspType != DSPNONE && b->DspDate() == dspDate) b->SetDspDate(AEnd);
      Ownership->BenefsToStr();
      Ownership->StrToBenefs(false, false);
    }
  }
  // Must stay last: the comparison above needs the old fdtEnd.
  TBaseClassAsset::ShiftDate(AStart, AEnd, CausedBy, SoftMode);
}

// Acts only when NOWILL is "1". With one owner, that owner's record loses its shares and a record
// for anyone else is destroyed, leaving the caller's pointer null. With two owners only the
// contingent list is emptied, and with more nothing changes.
void TClassAsset::FilterBenef(std::unique_ptr<TBenef>& Benef) {
  if (!Benef || lSpecProps->Values("NOWILL") != "1" || !Ownership || !HasPays(Ownership)) return;
  const TPay* first = Ownership->Pays()->Get(0);
  if (first->Count() == 1) {
    if (Benef->Participant && first->Get(0)->Party && Benef->Participant->ID == first->Get(0)->Party->ID)
      Benef->TSharesList::Clear();
    else
      Benef.reset();
  } else if (first->Count() == 2 && Benef->Contingent)
    Benef->Contingent->Clear();
}

double TClassAsset::PurchVal() {
  // An asset that came by transfer uses the cost carried over with it, not its own value.
  if (FTransFromID != 0) return FTransCB;
  const std::int32_t curFin = YearOf(ToFinDate(TDateTime(CurDate)));
  const std::int32_t start = YearOf(fdtStart);
  // The value is used as entered when VALINFL is "1" or the start is not in the future. Otherwise
  // it is grown: with a current financial year of 2025 and a start in 2028, from 2026 to 2028.
  if (lSpecProps->Values("VALINFL") == "1" || start <= curFin || !md) return fValue;
  return GrowByValueOverTime(curFin + 1, start, &md->InflRate(), fValue, 0, 1);
}

double TClassAsset::PurchaseValue() {
  const double v = StrToFloatDefDot(lSpecProps->Values("BUY"), 0);
  // A BUY setting that is missing or 0 falls back to the nominal addition of the start year.
  if (v == 0 && Additions && Additions != this) return ItemPayNomValByYear(Additions, YearOf(fdtStart));
  return v;
}

TPay* TClassAsset::GetStartPay() {
  const std::string hash = lSpecProps->Values("StartPayHash");
  if (hash.empty() || !Additions || Additions == this || !Additions->Pays()) return nullptr;
  // The stored hash is compared with the Props of each addition. The pay returned still belongs to
  // Additions, and null means that no pay matches.
  for (TPay* p : *Additions->Pays())
    if (p->Props() == hash) return p;
  return nullptr;
}

bool TClassAsset::CanContribute() {
  return md && md->Product() == PROD_KXUS && lSpecProps->Values("Class") != "8" && oEntry &&
         oEntry->Panel == 74 && oEntry->EntryID != 455;
}

bool TClassAsset::IsSeparateDetails() {
  // Looks through the children directly, so the answer does not depend on AfterLoaded having set
  // Details.
  for (const TFinItem* c : Children)
    if (c->oEntry && c->oEntry->fHint == "Details") return true;
  return false;
}

// Tries the entered value first, then the base class, then the stored NOWVAL, where a 0 means to
// go on to the next source.
double TClassAsset::GetNowValue(bool Refresh) {
  double v = StrToFloatDefDot(lSpecProps->Values("CurRealVal"), 0);
  if (v != 0) return v;
  v = TBaseClassAsset::GetNowValue(Refresh);
  if (v != 0) return v;
  // Refreshing must come before NOWVAL is read, or the setting would be the one from the previous
  // calculation.
  if (Refresh) ApplyRate();
  const TDateTime today = TDateTime(CurDate);
  if (Ownership && Ownership->dtStart() <= today && Ownership->dtEnd() >= today)
    return StrToFloatDefDot(lSpecProps->Values("NOWVAL"), 0);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// TRJClassAsset

void TRJClassAsset::AfterLoaded() {
  TAsset::AfterLoaded();
  Lease = CurrPay = nullptr;
  for (TFinItem* c : Children) {
    const TEntry* e = c->Entry();
    if (!e) continue;
    if (e->fHint == "L") Lease = c;
    // Tested apart from the hint, so one child can be both Lease and CurrPay.
    if (e->ItemClassNo == -10) CurrPay = c;
  }
}

void TRJClassAsset::AfterNewCreated(TSharesList* slOwners) {
  // Moves the first addition even when there are several, unlike in TClassAsset.
  MoveEarlyAddition(false);
  if (IsLeased() && Additions && Additions != this && HasPays(Additions)) {
    TPay* p = Additions->Pays()->Get(0);
    p->SetProps(TLeaseContract::Defaults());
    CalcLease(p);
  }
  // A disposition that is already stored is kept; the empty record is written only where DSP has
  // no value.
  if (lSpecProps->Values("DSP").empty()) StoreNoDisposition();
  TAsset::AfterNewCreated(slOwners);
  if (IsVehicle() && Ownership) {
    // Emptying the share lists drops the recipients but keeps the records. The text form is
    // written next, before the end date is worked out.
    if (TBenefList* l = Ownership->Benefs())
      for (TBenef* b : *l) b->TSharesList::Clear();
    Ownership->BenefsToStr();
    ShiftDate(fdtStart, MaxDtEnd(), nullptr, false);
  }
}

bool TRJClassAsset::CustomDetails() { return IsLeased(); }

TDateTime TRJClassAsset::MinDtStart() {
  if (Parent() && CaIs(Parent(), icl::TBusiness)) return Parent()->dtStart();
  return TBaseClassAsset::MinDtStart();
}

void TRJClassAsset::SetDefHash() {
  if (Additions && Additions != this) FixPayPropsUIDs(Additions);
}

void TRJClassAsset::AfterChildEdit(TFinItem* FinItem) {
  SetDefHash();
  if (FinItem && FinItem == Disposals && Disposals != this) {
    Disposals->fStatus.Include(isToDo);
    fStatus.Include(isToDo);
    ApplyRate();
    NotifyEdit();
  } else if (FinItem && FinItem->oEntry && FinItem->oEntry->ItemClassNo >= -9 && FinItem->oEntry->ItemClassNo <= -7) {
    FinItem->EnableAccount("BUSVH", StrToIntDef(lSpecProps->Values("BUSNS"), 0) != 0 && IsVehicle());
    NotifyEdit();
  } else
    TBaseClassAsset::AfterChildEdit(FinItem);
}

bool TRJClassAsset::FinishEdit() {
  const bool r = TBaseClassAsset::FinishEdit();
  const bool on = StrToIntDef(lSpecProps->Values("BUSNS"), 0) != 0 && IsVehicle();
  if (CCA && IsVehicle()) CCA->EnableAccount("BUSVHCCA", on);
  for (TFinItem* c : Children)
    if (c->oEntry && c->oEntry->ItemClassNo >= -9 && c->oEntry->ItemClassNo <= -7) c->EnableAccount("BUSVH", on);
  return r;
}

TDateTime TRJClassAsset::MaxDtEnd() {
  if (!IsVehicle()) return TAsset::MaxDtEnd();
  if (IsLeased()) {
    const TDateTime e = LeaseEndDate();
    return e != 0 ? e : TAsset::MaxDtEnd();
  }
  // Without ownership pays there is no owner to follow and the result is 0.
  if (!Ownership || !HasPays(Ownership)) return 0;
  const TPay* first = Ownership->Pays()->Get(0);
  TDateTime r = 0;
  // The latest life expectancy among the owners in the first ownership pay counts. Owners that are
  // not a TParticipant, such as corporations, are passed over.
  for (int i = 0; i < first->Count(); ++i)
    if (const auto* p = dynamic_cast<const TParticipant*>(first->Get(i)->Party)) r = std::max(r, p->LifeExp);
  return r;
}

std::int32_t TRJClassAsset::GQTaxYearForBasedOnEndDateEntry(std::int32_t Year, TParticipant*) { return Year + 1; }
std::int32_t TRJClassAsset::GQTaxYearForBasedOnStartDateEntry(std::int32_t Year, TParticipant*) { return Year + 1; }

double TRJClassAsset::PurchVal() {
  if (FTransFromID != 0) return FTransCB;
  double v = fValue;
  // The purchase amount of BuySell replaces the item's own value, which remains the fallback when
  // BUY is missing or unreadable.
  if (BuySell && BuySell != this) v = StrToFloatDefDot(BuySell->SpecProps().Values("BUY"), v);
  const std::int32_t curFin = YearOf(ToFinDate(TDateTime(CurDate)));
  const std::int32_t start = YearOf(fdtStart);
  if (lSpecProps->Values("VALINFL") == "1" || start <= curFin || !md) return v;
  return GrowByValueOverTime(curFin + 1, start, &md->InflRate(), v, 0, 1);
}

// Works out which part of a limit shared by associated corporations belongs to this asset's owner
// in each year from 2022 to 2027, and puts the additions of the other corporations in Others.
void TRJClassAsset::CalcImmediateExpensingLimitPercent(TIndDblList& Percent, TIndDblList& Others) {
  Percent.Clear();
  Others.Clear();
  for (std::int32_t y = 2022; y <= 2027; ++y) Percent.PutVal(y, 1.0);
  auto firstOwner = [](TAsset* a) -> TCorporation* {
    // The first ownership pay names the owner and ItemOwners is the fallback. An owner that is not
    // a corporation gives null.
    const TPay* p = a->Ownership && HasPays(a->Ownership) ? a->Ownership->Pays()->Get(0) : nullptr;
    TParty* o = p && p->Count() > 0 ? p->Get(0)->Party : nullptr;
    if (!o && a->ItemOwners && a->ItemOwners->Count() > 0) o = a->ItemOwners->Get(0)->Party;
    return dynamic_cast<TCorporation*>(o);
  };
  TCorporation* own = firstOwner(this);
  // An owner outside an association shares with nobody: it keeps the 1.0 set above and Others
  // stays empty.
  if (!own || !own->CorpFlags.Contains(CORPF_ASSOC) || !md) return;
  TFinItemList l;
  md->FindByClass(&l, TItemClassAr{ClassInfo()}, false);
  for (std::int32_t y = 2022; y <= 2027; ++y) {
    double total = 0, mine = 0;
    for (TFinItem* f : l) {
      auto* a = ItemAs<TAsset>(f);
      if (!a || !a->SubjectToImmediateExpensing()) continue;
      TCorporation* c = firstOwner(a);
      // Only corporations with both flags count. If the owner itself lacks CORPF_CCPC, its
      // additions are skipped too and its part becomes 0 as soon as others have additions.
      if (!c || !c->CorpFlags.Contains(CORPF_ASSOC) || !c->CorpFlags.Contains(CORPF_CCPC)) continue;
      const double add = a->Additions && a->Additions != a ? ItemPayValByYear(a->Additions, y) : 0;
      total += add;
      if (c == own) mine += add;
    }
    // Own additions of 300000 and 200000 elsewhere give 0.6 and put 200000 in Others. A year
    // without additions keeps 1.0, which also avoids dividing by zero.
    if (total > 0) Percent.PutVal(y, mine / total);
    Others.PutVal(y, total - mine);
  }
}

}  // namespace zq
