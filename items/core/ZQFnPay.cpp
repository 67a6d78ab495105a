/*
 * Works out what one year of an item is worth and who bears it, and keeps an item's pays in year
 * order. Reading a value takes the nominal value through the handler or GetValRated, which
 * prorates it, and then through the item's growth; SetVal goes back by trial and SetValTd by
 * formula. A payer's amount is not stored but is nominal value times share, so changing one amount
 * means a new total and new shares. The item is shared state: it supplies dates, mode and
 * inflation, and changing a growth rule resets its fInflApplied.
 */
#include "items/core/ZQFnPay.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnFinItem.h"
#include "items/loans/ZQFnLoans.h"
#include "model/ZQFnModelData.h"

namespace zq {

namespace {

int YearOfDay(TDateTime d) { return YearOf(d); }

// Whether the value search has come close enough to its target.
bool CloseTo(double value, double val) {
  if (value == 0) return std::fabs(val) < 0.01;
  if (std::fabs(value) < 100) return std::fabs(value - val) / std::fabs(value) < 0.01;
  return std::fabs(value - val) < 1;
}

std::vector<std::string> SplitRecords(const std::string& props) {
  std::vector<std::string> recs;
  // ExtractToken shortens the string it reads, so it works on a copy.
  std::string s = props;
  while (!s.empty()) recs.push_back(ExtractToken(s, "|"));
  return recs;
}

}  // namespace

// ---- properties ----

void TPay::SetYear(std::int32_t Value) {
  iYear = Value;
  // A pay without an item, such as a fresh clone, has no list to be moved in.
  if (!FinItem || !FinItem->Pays()) return;
  TPaysList& l = *FinItem->Pays();
  int c = l.IndexOf(this);
  if (c < 0) return;
  int i = -1;
  // The new year is already set, so the pay never finds itself here. Pays of the same year are
  // passed over, which puts this one behind them.
  for (int k = 0; k < l.Count(); ++k)
    if (l.Get(k)->Year() > Value) {
      i = k;
      break;
    }
  if (i < 0) {
    l.Move(c, l.Count() - 1);
    return;
  }
  // Move takes the pay out before it inserts it, so a place behind the old one shifts down by one.
  // With 2020, 2021, 2022, 2023 and the first pay set to 2022, the first later year is at index 3
  // and the target is 2: 2021, 2022, 2022, 2023.
  int target = i > c ? i - 1 : i;
  if (target != c) l.Move(c, target);
}

void TPay::SetRuleNo(std::int32_t Value) {
  fRuleNo = Value;
  if (FinItem) FinItem->fInflApplied = IA_None;
}

void TPay::SetRuleVal(double Value) {
  fRuleVal = Value;
  if (FinItem) FinItem->fInflApplied = IA_None;
}

void TPay::SetNode(bool Value) {
  if (Value) Flags.Include(PAY_NODE); else Flags.Exclude(PAY_NODE);
}

void TPay::SetEnabled(bool Value) {
  if (Value) Flags.Include(PAY_ENABLED); else Flags.Exclude(PAY_ENABLED);
  for (int i = 0; i < Count(); ++i) Get(i)->Enabled = Value;
}

const TPayValRatedHandler& TPay::ValRatedHandler() const {
  // A static empty handler lets the method return a reference even when none is set.
  static const TPayValRatedHandler none;
  return fValRatedHandler ? *fValRatedHandler : none;
}

void TPay::SetValRatedHandler(TPayValRatedHandler h) {
  if (h)
    fValRatedHandler = std::make_unique<TPayValRatedHandler>(std::move(h));
  else
    fValRatedHandler.reset();
}

double TPay::RatedBase(bool FromNow) const {
  // The handler replaces GetValRated as a whole, including its checks of Enabled and "Backward";
  // only the item's growth still follows in Val and FullVal.
  if (fValRatedHandler) return (*fValRatedHandler)(FromNow, const_cast<TPay*>(this));
  return GetValRated(FromNow);
}

double TPay::GrownByItem(double v) const {
  if (FinItem && fRuleNo != 5) return FinItem->InflPayValX(iYear, v);
  return v;
}

double TPay::Val() const { return GrownByItem(RatedBase(true)); }
double TPay::FullVal() const { return GrownByItem(RatedBase(false)); }
double TPay::ValTd() const { return RatedBase(true); }

// ---- construction and copying ----

std::unique_ptr<TPay> TPay::Clone() const {
  auto p = std::make_unique<TPay>(iYear);
  p->Assign(this);
  return p;
}

// The item link, ManualVal, ManualProps and the handler are not copied. Within an item's list, the
// year setter may move this pay to another index, so a loop over that list must not count on its
// position afterwards.
void TPay::Assign(const TPay* Pay) {
  if (!Pay) return;
  TSharesList::Assign(Pay);
  fNomVal = Pay->fNomVal;
  SetYear(Pay->iYear);
  fRuleNo = Pay->fRuleNo;
  fRuleVal = Pay->fRuleVal;
  if (FinItem) FinItem->fInflApplied = IA_None;
  GraphType = Pay->GraphType;
  fProps = Pay->fProps;
  Flags = Pay->Flags;
}

void TPay::AssignProperties(const TPay* Pay) {
  if (!Pay) return;
  fNomVal = Pay->fNomVal;
  SetRuleNo(Pay->fRuleNo);
  SetRuleVal(Pay->fRuleVal);
  GraphType = Pay->GraphType;
  fProps = Pay->fProps;
  Flags = Pay->Flags;
}

// ---- values ----

double TPay::GetValRated(bool FromNow) const {
  const double N = fNomVal;
  double base = Enabled() ? N : 0;
  TFinItem* fi = FinItem;
  if (!fi) return base;
  TFPay mode = fi->FPay;
  // FP_ENTRY defers to the mode of the item's entry; without an entry the pay counts in full.
  if (mode == FP_ENTRY) mode = fi->Entry() ? fi->Entry()->FPay : FP_ALL;
  const TProduct prod = fi->md ? fi->md->Product() : PROD_KX;
  const bool personal = prod == PROD_KX || prod == PROD_KXUS;
  const int Y = iYear;
  double r = base;
  // A pay paid in full every year reads no date: the dates are decoded only for the ways of
  // paying that look at the item's start, end or today.
  const bool dated = mode == FP_DIV || mode == FP_END || mode == FP_NULSTART || mode == FP_NULEND ||
                     mode == FP_DIV_NULSTART;
  if (!dated) {
    // The "Backward" rule is repeated here because this way out skips the end of the method.
    if (!FromNow && fi->SpecProps().Values("Backward") == "1") r = N;
    return r;
  }
  const TDateTime T = fi->ToFinDate(CurDate);
  // Each date decoded once: year and month come from the same decoding.
  int tY, tM, sY, sM, eY, eM, dayOf;
  DecodeDate(T, tY, tM, dayOf);
  TDateTime S = fi->ToFinDate(fi->dtStart());
  if (prod == PROD_RJ && fi->dtStart() == EncodeDate(tY, 1, 1)) S = fi->dtStart();
  DecodeDate(S, sY, sM, dayOf);
  const TDateTime E = fi->ToFinDate(fi->dtEnd());
  DecodeDate(E, eY, eM, dayOf);

  switch (mode) {
    case FP_DIV:
    case FP_END:
      // Seen from now, an item that has already started counts from the current month. With today
      // in May and the end in a later year, a nominal 1200 gives 1200 * (13 - 5) / 12 = 800 for
      // this year, and earlier years fall to 0 through Y < sY.
      if (mode == FP_DIV && FromNow && fi->dtStart() < T) {
        sY = tY;
        sM = tM;
      }
      // Start and end in one year count both border months: March to August is 8 - 3 + 1 = 6
      // months, half the nominal value. This case must come first, since the two tests after it
      // would each see only one end.
      if (sY == eY && Y == sY)
        r = eM >= sM ? N * (eM - sM + 1) / 12 : 0;
      else if (Y == sY)
        r = N * (13 - sM) / 12;
      else if (Y == eY)
        r = ((personal && !fi->FullEndYear()) || fi->ProrateEndYear()) ? N * eM / 12 : N;
      else if (Y < sY)
        r = 0;
      // For these two products past years are 0 in the whole-year value too, not only from now.
      if ((prod == PROD_RJ || prod == PROD_GQ) && Y < tY) r = 0;
      break;
    case FP_NULSTART:
      if (FromNow) {
        // Under this product an insurance child compares the converted start date S, and a start
        // after the current year also zeroes the current year's pay. The other items compare the
        // raw start date.
        if (prod == PROD_RJ && fi->Parent() &&
            fi->Parent()->ItemClass()->InheritsFrom(TInsurance::ClassInfo())) {
          if (Y < tY) r = 0;
          else if (Y == tY && YearOfDay(S) > tY) r = 0;
          else if (Y == tY && YearOfDay(S) == tY && T > S) r = 0;
        } else {
          if (Y < tY) r = 0;
          else if (Y == tY && YearOfDay(fi->dtStart()) == tY && T > fi->dtStart()) r = 0;
        }
      }
      break;
    case FP_NULEND:
      if (FromNow) {
        if (Y < tY) r = 0;
        else if (Y == tY && YearOfDay(fi->dtEnd()) == tY && T > fi->dtEnd()) r = 0;
      }
      break;
    case FP_DIV_NULSTART:
      if (sY == eY && Y == sY)
        r = eM > sM ? N * (eM - sM + 1) / 12 : 0;
      else if (Y == sY)
        r = N * (13 - sM) / 12;
      else if (Y == eY)
        r = personal ? N * eM / 12 : N;
      // Past years and a start already behind today only zero the pay here; the months above are
      // counted from the item's own start, not from today as in FP_DIV.
      if (FromNow) {
        if (Y < tY) r = 0;
        else if (Y == tY && YearOfDay(fi->dtStart()) == tY && T > fi->dtStart()) r = 0;
      }
      break;
    default:
      break;
  }
  // Comes last because it overrides whatever proration the mode has applied.
  if (!FromNow && fi->SpecProps().Values("Backward") == "1") r = N;
  return r;
}

// Starts with the target itself as nominal value, so a pay that is neither prorated nor grown is
// done after one trial. Each further trial sets the nominal value, reads Val and adds the point
// from which the next estimate is made.
void TPay::SetVal(double Value) {
  // The trials of the search, lines "x=y" of a nominal value and the value it gave.
  TStringList trials;
  fNomVal = Value;
  double v = Val();
  SetXYPoint(trials, fNomVal, v);
  int evaluated = 1;
  double firstY = v;
  bool allEqual = true;
  while (!CloseTo(Value, v) && evaluated < 20) {
    // A value that does not follow the nominal value (a disabled pay, a handler) gives equal
    // results for different trials; the search then keeps Value instead of running off.
    if (evaluated >= 2 && allEqual) {
      fNomVal = Value;
      return;
    }
    const double x = EstimateXForY(trials, Value);
    // Without a usable estimate the last trial stays as the nominal value.
    if (!std::isfinite(x)) break;
    fNomVal = x;
    v = Val();
    if (v != firstY) allEqual = false;
    SetXYPoint(trials, x, v);
    ++evaluated;
  }
}

void TPay::SetValTd(double Value) {
  fNomVal = Enabled() ? Value : 0;
  TFinItem* fi = FinItem;
  if (!fi) return;
  TFPay mode = fi->Entry() ? fi->Entry()->FPay : FP_ALL;
  const TDateTime T = fi->ToFinDate(CurDate);
  const int tY = YearOf(T), tM = MonthOf(T);
  int sY = YearOf(fi->dtStart()), sM = MonthOf(fi->dtStart());
  const int eY = YearOf(fi->dtEnd()), eM = MonthOf(fi->dtEnd());
  const int Y = iYear;
  switch (mode) {
    case FP_DIV:
      if (fi->dtStart() < T) {
        sY = tY;
        sM = tM;
      }
      // With a single pay, both ends of the item fall on it, so the months run from start to end:
      // from May to December, 800 becomes 800 * 12 / 8 = 1200.
      if (fi->Pays() && fi->Pays()->Count() == 1) {
        if (Y == sY) fNomVal = eM > sM ? Value * 12 / (eM - sM + 1) : 0;
        return;
      }
      // Undoes the division by months in GetValRated: a start in May turns 800 into 800 * 12 / 8 =
      // 1200. Years between the first and the last keep Value as it is.
      if (Y == sY) fNomVal = Value * 12 / (13 - sM);
      else if (Y == eY && eM > 0) fNomVal = Value * 12 / eM;
      break;
    case FP_END:
      if (Y == eY && eM > 0) fNomVal = Value * 12 / eM;
      break;
    case FP_NULSTART:
      if (Y < tY || (Y == tY && YearOf(fi->dtStart()) == tY && T > fi->dtStart())) fNomVal = 0;
      break;
    case FP_NULEND:
      if (Y < tY || (Y == tY && YearOf(fi->dtEnd()) == tY && T > fi->dtEnd())) fNomVal = 0;
      break;
    default:
      break;
  }
}

double TPay::InflVal() const { return CalcInflVal(fNomVal, iYear); }

// Compounds one year at a time, each step using the inflation of the year before it: from a
// current year of 2025 to a pay of 2027 the rates of 2025 and 2026 apply. A pay of the current
// year or earlier returns its nominal value.
double TPay::InflToYearVal() const {
  double v = fNomVal;
  for (int y = CurYear + 1; y <= iYear; ++y) v = CalcInflVal(v, y);
  return v;
}

double TPay::CalcInflVal(double AValue, std::int32_t InflYear) const {
  if (!FinItem) return AValue;
  // Without plan data the inflation counts as 0; the rule itself still applies.
  double infl = 0;
  if (FinItem->md)
    infl = FinItem->UseGovInflRate ? FinItem->md->GovInflRate().GetItemV(InflYear - 1)
                                   : FinItem->md->InflRate().GetItemV(InflYear - 1);
  return CalcInflVal(AValue, fRuleNo, fRuleVal, infl, FinItem->UseMaxRate, FinItem->MaxRate);
}

// With RuleVal 2 and inflation 0.03, rule 1 grows by 2%, rule 2 by 5% and rule 4 by the 1% by
// which inflation exceeds RuleVal, never below 0. Rule 3 takes RuleVal percent of inflation: 50
// gives 1.5%. Any number other than 1 to 5 leaves the value unchanged.
double TPay::CalcInflVal(double AValue, std::int32_t RuleNo, double RuleVal, double InflRate,
                         bool AApplyMaxRate, double AMaxRate) {
  double c;
  switch (RuleNo) {
    case 1: c = RuleVal / 100; break;
    case 2: c = RuleVal / 100 + InflRate; break;
    case 3: c = InflRate * RuleVal / 100; break;
    case 4: c = InflRate > RuleVal / 100 ? InflRate - RuleVal / 100 : 0; break;
    // Here AValue is itself a rate in percent and the result is the rate after inflation: 5 with
    // inflation 0.03 gives (0.05 - 0.03) / 1.03 * 100, about 1.94. It returns at once, so the cap
    // does not touch it.
    case 5: return (AValue / 100 - InflRate) / (1 + InflRate) * 100;
    default: return AValue;
  }
  // The cap holds only for the rules that depend on inflation; the fixed rate of rule 1 is not
  // limited.
  if (AApplyMaxRate && RuleNo >= 2 && RuleNo <= 4) c = std::min(c, AMaxRate / 100);
  return AValue * (1 + c);
}

// ---- payers and amounts ----

double TPay::PartyNomVal(std::int32_t PartyID) const { return fNomVal * ShareVal(PartyID) / 100; }

double TPay::PrincPartyNomVal() const {
  double s = 0;
  for (int i = 0; i < Count(); ++i) {
    const TPayer* p = Get(i);
    // Only a participant has a status; payers of another kind, or none, give null and are left
    // out.
    const auto* part = dynamic_cast<const TParticipant*>(p->Party);
    if (part && part->fStatus == PEOPLE_PRT) s += fNomVal * p->Share / 100;
  }
  return s;
}

bool TPay::AllPayersAliveInYear(std::int32_t FutureYear) const {
  for (int i = 0; i < Count(); ++i) {
    const TParty* p = Get(i)->Party;
    // A payer whose life expectancy ends in FutureYear itself already counts as not alive, and so
    // does a missing party. A pay without payers gives true.
    if (!p || p->LifeExpYear() <= FutureYear) return false;
  }
  return true;
}

bool TPay::ComparePayers(const TPay* Pay) const {
  if (!Pay || Pay->Count() != Count()) return false;
  // The commas on both sides keep a pair from matching inside a longer one, such as 1:50 inside
  // 11:50. A missing party is written as ID 0.
  auto piece = [](const TPayer* p) {
    return "," + std::to_string(p->Party ? p->Party->ID : 0) + ":" + FloatToStrDot(p->Share) + ",";
  };
  std::string text = ",";
  for (int i = 0; i < Pay->Count(); ++i) text += piece(Pay->Get(i)).substr(1);
  for (int i = 0; i < Count(); ++i) {
    std::string pc = piece(Get(i));
    std::size_t at = text.find(pc);
    if (at == std::string::npos) return false;
    // The leading comma stays as the border of the neighbouring pair: taking ",2:40," out of
    // ",1:60,2:40," leaves ",1:60,". Each pair is used up once matched, so repeated pairs must
    // occur equally often on both sides.
    text.erase(at + 1, pc.size() - 1);
  }
  return text == ",";
}

void TPay::AddPay(const TPay* Pay) {
  if (!Pay) return;
  SetVal(Val() + Pay->Val());
  for (int i = 0; i < Pay->Count(); ++i) AddShare(Pay->Get(i)->Party, Pay->Get(i)->Share);
}

TPayer* TPay::AddShare(TParty* Party, double Share) { return TSharesList::AddShare(Party, Share); }

void TPay::AddAbsNomVal(TParty* Party, double AVal) { AddPartyAbsNomVal(Party, false, AVal); }

void TPay::SetAbsNomVal(TParty* Party, double AVal) {
  AddPartyAbsNomVal(Party, true, AVal);
  if (Count() > 0) Validate(-1, 2);
}

// Adding 500 for the second payer of 1000 split 60/40 makes the amounts 600 and 900, the total
// 1500 and the shares 40 and 60. With Replace, AVal becomes the whole nominal value instead of
// being added to it.
void TPay::AddPartyAbsNomVal(TParty* Party, bool Replace, double AVal) {
  if (fNomVal == 0 && AVal == 0) return;
  std::vector<double> amounts;
  TPayer* mine = nullptr;
  for (int i = 0; i < Count(); ++i) {
    // The amounts are noted before the nominal value changes, because a share means nothing
    // without its total. They run parallel to the payers by index, so a new payer has to come at
    // the end.
    amounts.push_back(fNomVal * Get(i)->Share / 100);
    if (!mine && Party && Get(i)->Party == Party) mine = Get(i);
  }
  if (mine) {
    amounts[std::size_t(IndexOf(mine))] += AVal;
  } else {
    AddShare(Party, AVal);
    amounts.push_back(AVal);
  }
  fNomVal = Replace ? AVal : fNomVal + AVal;
  // This overwrites the provisional share given to a new payer. A total of 0 sets the shares to 0
  // instead of dividing by it, and the others are held between 0 and 100.
  for (int i = 0; i < Count(); ++i)
    Get(i)->Share = fNomVal == 0 ? 0 : std::min(100.0, std::max(0.0, amounts[std::size_t(i)] / fNomVal * 100));
}

// Replaces the party's amount where AddAbsNomVal adds to it; the other payers keep their amounts
// and the total follows. Setting the second payer of 1000 split 60/40 to 900 gives 600 + 900 =
// 1500 and shares of 40 and 60.
void TPay::AddOrSetPartyNomVal(TParty* Party, double AVal) {
  std::vector<double> amounts;
  int mine = -1;
  for (int i = 0; i < Count(); ++i) {
    amounts.push_back(fNomVal * Get(i)->Share / 100);
    if (mine < 0 && Party && Get(i)->Party == Party) mine = i;
  }
  if (mine >= 0) {
    amounts[std::size_t(mine)] = AVal;
  } else {
    AddShare(Party, 0);
    amounts.push_back(AVal);
  }
  double sum = 0;
  for (double a : amounts) sum += a;
  fNomVal = sum;
  for (int i = 0; i < Count(); ++i)
    Get(i)->Share = fNomVal == 0 ? 0 : std::min(100.0, std::max(0.0, amounts[std::size_t(i)] / fNomVal * 100));
}

void TPay::SetPayerVal(int iPayer, double AVal) {
  TPayer* p = Get(iPayer);
  const double N0 = fNomVal;
  // The other payers keep their amounts: of 1000 split 60/40, setting the second payer to 200
  // gives 1000 - 400 + 200 = 800 and shares of 75 and 25. N0 keeps the old total that their shares
  // still refer to.
  fNomVal = N0 - N0 * p->Share / 100 + AVal;
  for (int i = 0; i < Count(); ++i) {
    TPayer* q = Get(i);
    if (fNomVal == 0) q->Share = 0;
    else if (q == p) q->Share = AVal / fNomVal * 100;
    else q->Share = N0 * q->Share / fNomVal;
  }
}

void TPay::DelPayerNomVal(const TParty* Party) {
  if (!Party) return;
  // Runs backwards so that deleting an entry does not shift those still to be visited.
  for (int i = Count() - 1; i >= 0; --i) {
    TPayer* p = Get(i);
    if (p->Party && p->Party->ID == Party->ID) {
      fNomVal -= fNomVal * p->Share / 100;
      Delete(i);
    }
  }
  // The remaining shares are still percentages of the old total, so they are validated again.
  if (Count() > 0) Validate(-1, 2);
}

// Each payer of Pay gives up at most what it has here; the rest comes off the nominal value as a
// whole. Of 1000 split 30/70, taking 500 from the first payer uses up its 300, leaving 700 held by
// the second, and the missing 200 brings the pay to 500. With UseChNomVal, ChNomVal replaces Pay's
// nominal value and only its shares count.
void TPay::DeductPayNomVal(const TPay* Pay, double ChNomVal, bool UseChNomVal) {
  if (!Pay) return;
  const double B = UseChNomVal ? ChNomVal : Pay->fNomVal;
  for (int i = 0; i < Pay->Count(); ++i) {
    const TPayer* p = Pay->Get(i);
    double want = p->Share * B / 100;
    double have = fNomVal * (p->Party ? ShareVal(p->Party) : 0) / 100;
    AddAbsNomVal(p->Party, -std::min(want, have));
    if (want > have) fNomVal -= want - have;
  }
  for (int i = 0; i < Count(); ++i)
    if (Get(i)->Share < 0) Get(i)->Share = 0;
}

// Adds nominal values payer by payer, without the proration, growth and search that AddPay goes
// through.
void TPay::AddPayNomVal(const TPay* Pay) {
  if (!Pay) return;
  AddNomValAdjusted(Pay->fNomVal, Pay);
}

void TPay::AddNomValAdjusted(double AddVal, const TPay* Pay) {
  if (!Pay) return;
  for (int i = 0; i < Pay->Count(); ++i)
    AddAbsNomVal(Pay->Get(i)->Party, AddVal * Pay->Get(i)->Share / 100);
  for (int i = 0; i < Count(); ++i)
    if (Get(i)->Share < 0) Get(i)->Share = 0;
}

bool TPay::FixPayers(const TBenefList* ABenefs, const TFinItem* Item, bool YearEnd) {
  bool result = true;
  // Entries without a party go first because the loop below reads each party's life expectancy
  // unchecked. Their removal does not make the result false.
  for (int i = Count() - 1; i >= 0; --i)
    if (!Get(i)->Party) Delete(i);
  for (int i = Count() - 1; i >= 0; --i) {
    TPayer* p = Get(i);
    TParty* dead = p->Party;
    const int ly = dead->LifeExpYear();
    // With YearEnd a payer whose last year is the pay's year counts as dead; without it that payer
    // still pays. For a pay of 2030 and a last year of 2030, only YearEnd removes the payer.
    if (YearEnd ? ly > iYear : ly >= iYear) continue;
    const double share = p->Share;
    result = false;
    const TBenef* rec = ABenefs ? ABenefs->FindByParticipant(dead) : nullptr;
    // Take the dead payer out first, so that its share cannot pass back to it.
    Delete(i);
    if (rec) {
      TSharesList tmp;
      for (int k = 0; k < rec->Count(); ++k) {
        // A beneficiary takes part only if it outlives the dead payer and is still there in the
        // pay's year.
        const TPayer* b = rec->Get(k);
        if (b->Party && b->Party->LifeExp > dead->LifeExp && b->Share >= 0 &&
            b->Party->LifeExpYear() >= iYear)
          tmp.AddShare(b->Party, b->Share);
      }
      if (tmp.Count() > 0) {
        tmp.Validate(-1, 2);
        for (int k = 0; k < tmp.Count(); ++k) {
          TPayer* target = Find(tmp.Get(k)->Party);
          if (!target) target = AddShare(tmp.Get(k)->Party, 0);
          // The dead payer's share is split by the beneficiaries' validated shares: 40 at 50/50
          // adds 20 to each. A beneficiary who already pays keeps its own share and gains this on
          // top.
          target->Share += tmp.Get(k)->Share * share / 100;
        }
      }
    }
  }
  if (Count() == 0 && Item) {
    const TSharesList* owners = TFinItem::FindItemOwners(Item);
    if (owners && owners->Count() > 0) {
      // The qualified call replaces only the payers; this class's own Assign would also expect a
      // value and a year.
      TSharesList::Assign(owners);
      // The owners may be dead as well and are checked in turn. Passing no item stops a second
      // fallback to the owners, so the recursion ends after one step.
      FixPayers(ABenefs, nullptr, false);
    }
  }
  if (Count() > 0) Validate(-1, 6);
  return result;
}

// Acts only on exactly two payers. The dead one stays in the list with share 0, and the survivor
// takes 100 if alive in the pay's year; when both are dead, both end at 0. The year of death
// itself is still shared.
void TPay::FixJointPayers() {
  if (Count() != 2) return;
  for (int i = 0; i < 2; ++i) {
    TPayer* p = Get(i);
    TPayer* o = Get(1 - i);
    if (p->Share > 0 && p->Party && p->Party->LifeExpYear() < iYear) {
      p->Share = 0;
      if (o->Party && o->Party->LifeExpYear() >= iYear) o->Share = 100;
    }
  }
}

// ---- property text ----

double TPay::PropsVal(int PropNo) const {
  return StrToFloatDefDot(GetNthToken(fProps, ",", PropNo), 0);
}

// Field 1 of a record is the kind and field 2 the item ID. With "K:12:5|K::7|", field 3 for item
// 12 is 5, while item 30 has no record of its own and gets 7. An empty ItemID takes the first
// record of the kind.
std::string TPay::GetPropsValueSpec(const std::string& SpecStr, int Num,
                                    const std::string& ItemID) const {
  const std::vector<std::string> recs = SplitRecords(fProps);
  // A record of the item itself wins over a record written without an item ID.
  for (const std::string& r : recs)
    if (GetNthToken(r, ":", 1) == SpecStr && (ItemID.empty() || GetNthToken(r, ":", 2) == ItemID))
      return GetNthToken(r, ":", Num);
  for (const std::string& r : recs)
    if (GetNthToken(r, ":", 1) == SpecStr && GetNthToken(r, ":", 2).empty())
      return GetNthToken(r, ":", Num);
  return "";
}

void TPay::SetPropsValueSpec(const std::string& SpecStr, int Num, const std::string& Value,
                             const std::string& ItemID) {
  std::vector<std::string> recs = SplitRecords(fProps);
  auto exact = [&](const std::string& r) {
    return GetNthToken(r, ":", 1) == SpecStr && (ItemID.empty() || GetNthToken(r, ":", 2) == ItemID);
  };
  auto legacy = [&](const std::string& r) {
    return GetNthToken(r, ":", 1) == SpecStr && GetNthToken(r, ":", 2).empty();
  };
  // Records without an ID are touched only when no record matches exactly, so an item with its own
  // record leaves the shared one alone.
  bool anyExact = std::any_of(recs.begin(), recs.end(), exact);
  bool matched = false;
  for (std::string& r : recs) {
    if (anyExact ? exact(r) : legacy(r)) {
      // A record written without its item's ID takes the ID now.
      if (!anyExact && !ItemID.empty()) SetNthToken(r, ":", ItemID, 2);
      SetNthToken(r, ":", Value, Num);
      matched = true;
    }
  }
  std::string out;
  // Every record is closed again with the bar, which keeps the next one appended from running into
  // it.
  for (const std::string& r : recs) out += r + "|";
  if (!matched) {
    std::string r = SpecStr;
    SetNthToken(r, ":", ItemID, 2);
    SetNthToken(r, ":", Value, Num);
    out += r + "|";
  }
  fProps = out;
}

// Unlike reading, deleting also removes records of the kind that carry no item ID, even beside an
// exact match. An empty ItemIDStr removes every record of the kind.
void TPay::DeletePropsValueSpec(const std::string& SpecStr, const std::string& ItemIDStr) {
  std::string out;
  for (const std::string& r : SplitRecords(fProps)) {
    bool match = GetNthToken(r, ":", 1) == SpecStr &&
                 (ItemIDStr.empty() || GetNthToken(r, ":", 2) == ItemIDStr ||
                  GetNthToken(r, ":", 2).empty());
    if (!match) out += r + "|";
  }
  fProps = out;
}

// ---- TPaysList ----

std::size_t TPaysList::Check(int Index) const {
  if (Index < 0 || std::size_t(Index) >= fItems.size())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return std::size_t(Index);
}

void TPaysList::MakeSaved() const {
  // Taken off the list first: the placing below uses the list as it stands.
  const std::unique_ptr<TSavedPays> saved = std::move(fSaved);
  std::vector<std::unique_ptr<TPay>> pays;
  saved->Make(pays);
  fSavedFor->PlaceSavedPays(pays);
}

TPay* TPaysList::Get(int Index) const {
  Ensure();
  return fItems[Check(Index)];
}
void TPaysList::Put(int Index, TPay* Item) {
  Ensure();
  fItems[Check(Index)] = Item;
}
int TPaysList::Add(TPay* Item) {
  Ensure();
  fItems.push_back(Item);
  return int(fItems.size()) - 1;
}
void TPaysList::Insert(int Index, TPay* Item) {
  Ensure();
  // An index equal to the size is valid and appends; Check is called only to throw for the others.
  if (Index < 0 || std::size_t(Index) > fItems.size()) Check(Index);
  fItems.insert(fItems.begin() + Index, Item);
}
void TPaysList::Delete(int Index) {
  Ensure();
  fItems.erase(fItems.begin() + std::ptrdiff_t(Check(Index)));
}
void TPaysList::Move(int From, int To) {
  Ensure();
  if (From == To) return;
  TPay* p = fItems[Check(From)];
  // Checked before the erase, so a bad target throws with the list unchanged. To is the place the
  // pay has after the move.
  Check(To);
  fItems.erase(fItems.begin() + From);
  fItems.insert(fItems.begin() + To, p);
}
int TPaysList::IndexOf(const TPay* Item) const {
  Ensure();
  for (std::size_t i = 0; i < fItems.size(); ++i)
    if (fItems[i] == Item) return int(i);
  return -1;
}

}  // namespace zq
