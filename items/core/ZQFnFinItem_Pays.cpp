// The pays of an item: finding, adding, clearing and repeating them, the growth of a value over
// the years, the fiscal calendar, the value now, the value in an account and the internal rate
// of return.
#include <algorithm>
#include <climits>
#include <cmath>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnOwned.h"
#include "model/ZQFnModelData.h"

namespace zq {

// ---- finding and reading ----

bool TFinItem::FindPayByYearX(std::int32_t Year, int H, int& Ind) const {
  // Binary search over the pays 0 to H, which must be in year order. Ind becomes the first index
  // whose year is not before Year, or H + 1 when there is none. For 2020, 2021, 2021, 2023, the
  // year 2021 gives 1 and true, and 2022 gives 3 and false. With H at -1 it gives 0 and false.
  lPays->Ensure();
  const std::vector<TPay*>& v = lPays->fItems;
  auto year = [&](int i) { return v[lPays->Check(i)]->Year(); };
  bool found = false;
  int lo = 0;
  while (lo <= H) {
    int mid = (lo + H) / 2;
    if (year(mid) < Year) {
      lo = mid + 1;
    } else {
      // Keep searching to the left of an equal year, so that Ind ends at the first pay of the
      // year (the insertion point before any pay of that year).
      H = mid - 1;
      if (year(mid) == Year) found = true;
    }
  }
  Ind = lo;
  return found;
}

TPay* TFinItem::PayByYear(std::int32_t Year) const {
  if (!lPays) return nullptr;
  lPays->Ensure();
  const std::vector<TPay*>& v = lPays->fItems;
  if (v.empty()) return nullptr;
  // Most items hold a pay a year from their first year on, so the year's pay is usually as far
  // from the first as its year; it is the first of its year when the pay before it is earlier.
  const std::int64_t k = std::int64_t(Year) - v.front()->Year();
  // The difference is taken in 64 bits so that extreme years cannot overflow. A gap or a repeated
  // year makes the guess fail, and the binary search below takes over.
  if (k >= 0 && std::uint64_t(k) < v.size()) {
    TPay* p = v[std::size_t(k)];
    if (p->Year() == Year && (k == 0 || v[std::size_t(k) - 1]->Year() < Year)) return p;
  }
  int ind;
  return FindPayByYearX(Year, static_cast<int>(v.size()) - 1, ind) ? v[std::size_t(ind)] : nullptr;
}

// Adds an empty pay when the year has none, by way of AddPay, so that the order is kept and the
// handler is told. The list owns the new pay. The result is null only for an item without a list.
TPay* TFinItem::PayByYearEx(std::int32_t Year) {
  if (!lPays) return nullptr;
  if (TPay* p = PayByYear(Year)) return p;
  auto p = std::make_unique<TPay>(Year);
  TPay* raw = p.get();
  AddPay(std::move(p));
  return raw;
}

TPay* TFinItem::GetFirstEnabledPay() const {
  if (!lPays) return nullptr;
  for (TPay* p : *lPays)
    if (p->Enabled()) return p;
  return nullptr;
}

// Looks from the end for an enabled pay; -1 means there is none.
std::int32_t TFinItem::GetLastPayYear() const {
  if (!lPays) return -1;
  for (int i = lPays->Count() - 1; i >= 0; --i)
    if (lPays->Get(i)->Enabled()) return lPays->Get(i)->Year();
  return -1;
}

std::int32_t TFinItem::GetLastNonZiroPayYear() const {
  if (!lPays) return -1;
  // A negative amount does not count here, just one above zero.
  for (int i = lPays->Count() - 1; i >= 0; --i)
    if (lPays->Get(i)->Enabled() && lPays->Get(i)->NomVal() > 0) return lPays->Get(i)->Year();
  return -1;
}

double TFinItem::NomValByYear(std::int32_t Year) const {
  const TPay* p = PayByYear(Year);
  return p ? p->NomVal() : 0;
}

double TFinItem::FullValByYear(std::int32_t Year) const {
  const TPay* p = PayByYear(Year);
  return p ? p->FullVal() : 0;
}

std::string TFinItem::PropByYear(std::int32_t Year) {
  const TPay* p = PayByYear(Year);
  return p ? p->Props() : std::string();
}

double TFinItem::PropValByYear(std::int32_t Year, int PropNo) {
  const TPay* p = PayByYear(Year);
  if (!p) return 0;
  // PropNo -1 reads the whole property text as a single number; text that is no number gives 0.
  if (PropNo == -1) return StrToFloatDefDot(p->Props(), 0);
  return p->PropsVal(PropNo);
}

// ---- changing ----

int TFinItem::PlacePay(TPay* p) {
  int index;
  // Keeps the list in year order, on which the searches rely. A pay no earlier than the last one
  // is simply appended, so it lands behind an existing pay of the same year.
  if (lPays->Empty() || lPays->Last()->Year() <= p->Year()) {
    index = lPays->Add(p);
  } else {
    // The last pay is already known to be later, so the search stops before it. With a single pay
    // H is -1 and the index is 0. A pay inserted here goes ahead of existing pays of its year.
    FindPayByYearX(p->Year(), lPays->Count() - 2, index);
    lPays->Insert(index, p);
  }
  p->FinItem = this;
  return index;
}

// Takes over the pay; if there is no list, the pay is freed and -1 returned. The handler is called
// last, when the pay has its place and its item.
int TFinItem::AddPay(std::unique_ptr<TPay> Pay) {
  if (!Pay || !lPays) return -1;
  fInflApplied = IA_None;
  TPay* p = Pay.release();
  const int index = PlacePay(p);
  if (fOnNewPayHandler) fOnNewPayHandler(this, p);
  return index;
}

void TFinItem::KeepSavedPays(std::unique_ptr<TSavedPays> Saved) {
  if (!Saved) return;
  if (!lPays) throw EListError("Saved pays given to an item without a list of pays");
  // As adding them one by one would.
  fInflApplied = IA_None;
  // Saved pays given earlier are turned into real ones first, because the assignment below would
  // otherwise drop them.
  lPays->Ensure();
  lPays->fSaved = std::move(Saved);
  lPays->fSavedFor = this;
}

// Puts the pays into the list and takes them over. Unlike AddPay it does not call the new-pay
// handler.
void TFinItem::PlaceSavedPays(std::vector<std::unique_ptr<TPay>>& Pays) {
  std::vector<TPay*>& list = lPays->fItems;
  // Pays in year order from the last year of the list on (a plan's pays as it was saved) are
  // each appended by AddPay: they are appended at once.
  bool appended = true;
  // With an empty list the lowest possible year stands in, so that the first pay always passes the
  // check.
  std::int32_t last = list.empty() ? INT32_MIN : list.back()->Year();
  for (const std::unique_ptr<TPay>& p : Pays) {
    // One pay out of order is enough to send the whole batch through PlacePay, which finds the
    // place of each.
    if (p->Year() < last) {
      appended = false;
      break;
    }
    last = p->Year();
  }
  // The room is reserved before any pay is released, so push_back does not have to allocate while
  // a pay has no owner.
  list.reserve(list.size() + Pays.size());
  for (std::unique_ptr<TPay>& p : Pays) {
    if (!appended) {
      PlacePay(p.release());
      continue;
    }
    p->FinItem = this;
    list.push_back(p.release());
  }
}

void TFinItem::DeletePay(int Index) {
  // The unique_ptr takes the pay before Delete removes it from the list, and frees it on return.
  std::unique_ptr<TPay> p(lPays->Get(Index));
  lPays->Delete(Index);
}

void TFinItem::DeletePayByYear(std::int32_t Year) {
  if (!lPays) return;
  // Removes a single pay: with several in the same year, the last of them.
  for (int i = lPays->Count() - 1; i >= 0; --i)
    if (lPays->Get(i)->Year() == Year) {
      DeletePay(i);
      return;
    }
}

void TFinItem::ClearPays(int From) {
  if (!lPays) return;
  if (From < 0) From = 0;
  // Saved pays not made yet are dropped unmade.
  if (From == 0) lPays->fSaved.reset();
  const std::vector<TPay*>& v = lPays->fItems;
  // Deletes from the end, so that the pays before From keep their places.
  while (static_cast<int>(v.size()) > From) {
    // Freeing a pay reads it and its payers, which lie far apart in memory: the next ones are
    // fetched while this one is freed.
    const std::size_t n = v.size();
    if (n >= 3 && static_cast<int>(n) - 3 >= From) __builtin_prefetch(v[n - 3]);
    if (n >= 2 && static_cast<int>(n) - 2 >= From)
      for (int k = 0; k < v[n - 2]->Count(); ++k) __builtin_prefetch(v[n - 2]->Get(k));
    DeletePay(static_cast<int>(n) - 1);
  }
}

void TFinItem::ClearPayProps(int From) {
  if (!lPays) return;
  for (int i = std::max(From, 0); i < lPays->Count(); ++i) lPays->Get(i)->SetProps("");
}

void TFinItem::ZeroPays(int From, bool ClearPayers) {
  if (!lPays) return;
  for (int i = std::max(From, 0); i < lPays->Count(); ++i) {
    // The pay itself stays in the list with its year; the payers are emptied only on request.
    lPays->Get(i)->SetNomVal(0);
    if (ClearPayers) lPays->Get(i)->Clear();
  }
}

void TFinItem::ClearPaysFromYear(std::int32_t FromYear) {
  if (!lPays) return;
  // Goes backwards, because deleting a pay moves the later ones down.
  for (int i = lPays->Count() - 1; i >= 0; --i)
    if (lPays->Get(i)->Year() >= FromYear) DeletePay(i);
}

void TFinItem::ClearPaysFromYearToYear(std::int32_t FromYear, std::int32_t ToYear) {
  if (!lPays) return;
  for (int i = lPays->Count() - 1; i >= 0; --i) {
    std::int32_t y = lPays->Get(i)->Year();
    // Both ends of the range are included.
    if (y >= FromYear && y <= ToYear) DeletePay(i);
  }
}

// ---- default and repeated pays ----

bool TFinItem::CreateChildDefPays(TFinItem*, std::int32_t) { return false; }

void TFinItem::OnPaysCloned(TFinItem* FinItem, TPaysList* ClonedPays) {
  // The notice climbs the parent chain, still naming the item whose pays were repeated, and ends
  // without effect at the top.
  if (FParent) FParent->OnPaysCloned(FinItem, ClonedPays);
}

void TFinItem::CreateDefPays(std::int32_t FirstYear) {
  TFinItem* decider = FParent;
  // A parent whose entry type has ID 0 is passed over, and the item above it decides instead; this
  // goes up one level only.
  if (decider && decider->oEntry && decider->oEntry->EntryType && decider->oEntry->EntryType->ID == 0)
    decider = decider->FParent;
  // The deciding item may make the default pays itself, in which case nothing more is done.
  // Otherwise the first pay must already exist, since it is the model for the rest.
  if (decider && decider->CreateChildDefPays(this, FirstYear)) return;
  if (!lPays || lPays->Empty()) return;
  const int endY = YearOf(fdtEnd);
  TPay* first = lPays->Get(0);
  first->SetEnabled(true);
  first->SetNomVal(fValue);
  first->SetYear(FirstYear);
  // A damaged number reads as the default instead of overflowing the whole number it becomes.
  auto whole = [this](const char* Key, double Def) {
    const double v = StrToFloatDefDot(lSpecProps->Values(Key), Def);
    // The bound of 1e9 keeps the value within an int, and a NaN or infinity gives the default too.
    return std::isfinite(v) && std::abs(v) < 1e9 ? int(v) : int(Def);
  };
  first->SetRuleNo(whole("RuleNo", 1));
  first->SetRuleVal(whole("RuleVal", 0));
  first->SetNode(true);
  first->FixPayers(nullptr, nullptr, false);
  const std::string payProps = lSpecProps->Values("PayProps");
  if (!payProps.empty()) first->SetProps(payProps);
  if (oEntry && oEntry->PayType == -2) return;
  // A payment due only in the last year is the first pay itself, moved to the end year, with no
  // repeats.
  if (OnlyLastYearPayment()) {
    first->SetYear(endY);
    return;
  }
  // Counts both ends: first year 2025 and end year 2030 give 6 pays, so five copies of the first
  // are made below.
  int n = (oEntry && oEntry->DefPays && fdtStart < fdtEnd) ? endY - FirstYear + 1 : 1;
  // Clear is set, so even with n at 1, where nothing is copied, the old pays after the first are
  // removed.
  ClonePay(0, n - 1, 1, false, true);
}

// Copies the pay at Ind Times times, Freq years apart, and hands the shares of payers who die on
// the way to their beneficiaries. The parent is told at the end even when no copy was made, but
// not when the item has no pays.
void TFinItem::ClonePay(int Ind, int Times, int Freq, bool CloneNode, bool Clear) {
  TPaysList collected;
  if (!lPays || lPays->Empty()) return;
  if (Clear) ClearPays(Ind + 1);
  if (Times > 0 && Ind >= 0 && Ind < lPays->Count()) {
    TPay* source = lPays->Get(Ind);
    // The date runs in steps of Freq * 12 months: from 2025 with Freq 2 the copies fall in 2027
    // and 2029.
    TDateTime running = EncodeDate(source->Year(), 12, 31);
    bool wasNode = false;
    // The node mark is taken off the source so that the copies do not inherit it. Afterwards it is
    // put back on the source and also set on the last copy, which marks both ends of the series.
    if (!CloneNode) {
      wasNode = source->Node();
      source->SetNode(false);
    }
    const TParticipantList* parts = md ? &md->Participants : nullptr;
    // Gives the pay to the principals still alive in its year. Each is added with 100, and
    // Validate runs after each addition.
    auto principalsAlive = [&](TPay* pay, bool skipDeleted) {
      if (!parts) return;
      for (int i = 0; i < parts->Count(); ++i) {
        TParticipant* p = parts->Get(i);
        if (p && p->fStatus == PEOPLE_PRT && !(skipDeleted && p->BeingDeleted) &&
            p->LifeExpYear() >= pay->Year()) {
          pay->AddShare(p, 100);
          pay->Validate(-1, 6);
        }
      }
    };
    // An empty source is filled before it is copied, so that the copies start with payers.
    if (source->Count() == 0) principalsAlive(source, true);
    TBenefList* benefs = nullptr;
    int current = Ind;
    TPay* last = nullptr;
    for (int t = 0; t < Times; ++t) {
      std::unique_ptr<TPay> clone = lPays->Get(current)->Clone();
      running = IncMonth(running, Freq * 12);
      clone->iYear = YearOf(running);
      // Walks backwards, because dead payers are removed and beneficiaries are added during the
      // loop.
      for (int i = clone->Count() - 1; i >= 0; --i) {
        TPayer* payer = clone->Get(i);
        // A payer counts as alive through the year of life expectancy itself. Entries without a
        // party are left alone.
        if (!payer->Party || payer->Party->LifeExpYear() >= clone->Year()) continue;
        // The beneficiaries are fetched at the first death and then reused for the later copies.
        if (!benefs) benefs = BenefsAct();
        const TBenef* rec = benefs ? benefs->FindByParticipant(payer->Party) : nullptr;
        const double share = payer->Share;
        if (rec)
          for (int k = 0; k < rec->Count(); ++k) {
            const TPayer* b = rec->Get(k);
            const auto* bp = dynamic_cast<const TParticipant*>(b->Party);
            // Only participants with status 1 to 3 who are at least 18 in the year of the copy
            // inherit.
            if (bp && bp->fStatus >= 1 && bp->fStatus <= 3 && bp->AgeInYear(clone->Year()) >= 18) {
              TPayer* target = clone->Find(b->Party);
              if (!target) target = clone->TSharesList::AddShare(b->Party, 0);
              // The beneficiary's percentage applies to the dead payer's share: 40 percent of a
              // share of 50 adds 20 to what the beneficiary already has.
              target->Share += share * b->Share / 100;
            }
          }
        clone->Delete(clone->IndexOf(payer));
      }
      // If nobody is left, the principals alive in that year pay; unlike for the source, one who
      // is being deleted is not left out here.
      if (clone->Count() == 0) principalsAlive(clone.get(), false);
      clone->FixPayers(nullptr, nullptr, false);
      // The pointer is kept because AddPay takes the clone over.
      TPay* raw = clone.get();
      collected.Add(raw);
      int at = AddPay(std::move(clone));
      last = raw;
      // The next copy is made from this one, so a share passed on after a death stays with its
      // heirs in later years.
      if (Freq >= 1) current = at;
    }
    if (!CloneNode) {
      source->SetNode(wasNode);
      if (last) last->SetNode(wasNode);
    }
  }
  OnPaysCloned(this, &collected);
}

// ---- values over time ----

double TFinItem::InflPayValX(std::int32_t Year, double Value) {
  if (InflApplied() == IA_No) return Value;
  // Growth is counted from the item's start year or from the current fiscal year, depending on
  // fInflFromStart.
  const int baseYear = fInflFromStart ? YearOf(fdtStart) : YearOf(ToFinDate(CurDate));
  if (Year <= 0 || !lPays || lPays->Empty()) return Value;
  const int n = lPays->Count();
  for (int i = 0; i < n; ++i) {
    const TPay* p = lPays->Get(i);
    // Each pay's rule covers the years after the pay before it up to its own, and the last pay's
    // rule runs on to Year. With base year 2024, pays in 2025 and 2028 and Year 2030, the first
    // grows the value for 2025 and the second for 2026 to 2030. A Year not after the base leaves
    // the value unchanged.
    int from = i == 0 ? baseYear : std::max(lPays->Get(i - 1)->Year(), baseYear);
    int to = i == n - 1 ? Year : std::min(p->Year(), Year);
    for (int y = from + 1; y <= to; ++y) Value = p->CalcInflVal(Value, y);
    if (p->Year() >= Year) break;
  }
  return Value;
}

bool TFinItem::FullEndYear() const {
  static constexpr std::int32_t kIDs[] = {602,   603,   -3550, -2394, -2447, -2395, -3320,
                                          -2396, -3321, -2397, -3323, -2398, -3324};
  return oEntry && std::find(std::begin(kIDs), std::end(kIDs), oEntry->EntryID) != std::end(kIDs);
}

bool TFinItem::ProrateEndYear() const {
  return md && md->Product() == PROD_RJ && oEntry && oEntry->EntryID == 5742;
}

// Normally pay type -3 decides. In the PROD_GQ product, below the three parent entries, the first
// owner decides instead: true only for a trust that pays to beneficiaries only.
bool TFinItem::OnlyLastYearPayment() const {
  if (!oEntry) return false;
  const bool byPayType = oEntry->PayType == -3;
  if (md && md->Product() == PROD_GQ && oEntry->Parent &&
      (oEntry->Parent->EntryID == 487 || oEntry->Parent->EntryID == 529 ||
       oEntry->Parent->EntryID == 694) &&
      FParent) {
    auto trustTest = [](const TParty* p) {
      const auto* t = dynamic_cast<const TTrust*>(p);
      return t && t->PaymentsToBeneficiariesOnly();
    };
    // Without an owner list on the parent, the first payer of the first pay is asked. An owner
    // list that exists but is empty leads back to the pay type.
    if (FParent->ItemOwners && FParent->ItemOwners->Count() > 0)
      return trustTest(FParent->ItemOwners->Get(0)->Party);
    if (!FParent->ItemOwners && lPays && !lPays->Empty() && lPays->Get(0)->Count() > 0)
      return trustTest(lPays->Get(0)->Get(0)->Party);
  }
  return byPayType;
}

double TFinItem::GetNowValue(bool) {
  // Without an Ownership, or when today lies outside its dates, the value is 0; otherwise it is
  // the stored CV.
  if (!Ownership) return 0;
  if (Ownership->fdtStart > ToFinDate(CurDate) || Ownership->fdtEnd < CurDate) return 0;
  return StrToFloatDefDot(lSpecProps->Values("CV"), 0);
}

// Names are compared without regard to case, and SoftCompare accepts a part of a name as well. If
// the item itself matches, only its own pay is returned and the children are not added on top;
// otherwise the matching children that are not excluded are summed.
double TFinItem::AccountValue(const std::string& AccountName, bool SoftCompare) const {
  const std::string name = UpperCase(AccountName);
  const int year = YearOf(CurDate);
  auto matches = [&](const TFinItem* i) {
    TStringList l;
    l.SetCommaText(UpperCase(i->fAccounts + ","));
    for (int k = 0; k < l.Count(); ++k)
      if (l[k] == name || (SoftCompare && !name.empty() && l[k].find(name) != std::string::npos))
        return true;
    return false;
  };
  if (matches(this)) return NomValByYear(year);
  double s = 0;
  for (const TFinItem* c : Children)
    if (matches(c) && !c->isExclude()) s += c->NomValByYear(year);
  return s;
}

void TFinItem::PopulateCashFlow(TIntDblDictionary& cf, TIntDblDictionary&, double&, bool) {
  if (!lPays) return;
  // Amounts are added to what the year already holds, so several pays in one year are summed.
  for (const TPay* p : *lPays) cf.SetVal(p->Year(), cf.GetVal(p->Year()) + p->FullVal());
}

// Finds by bisection the rate, in percent, at which the discounted flows equal the outlay. An
// outlay of 1000 with a single inflow of 1100 ends at about 9.77, since the search stops as soon
// as the gap is under 10. When no rate is found the result is 0.
double TFinItem::IRR() {
  TIntDblDictionary in, out;
  double initial = 0;
  PopulateCashFlow(in, out, initial, true);
  const int S = YearOf(fdtStart);
  const double P0 = out.GetVal(S) + initial;
  // The start year's outflow is already part of P0, so it is taken out here or it would count
  // twice.
  out.SetVal(S, 0);
  // The number of years with inflows sets the number of periods, counted from the start year. The
  // start year's flow is already discounted by one period.
  const int n = in.Count();
  double r = 0, low = -1, high = 10;
  for (int it = 0; it < 1000; ++it) {
    double npv = 0;
    for (int k = 1; k <= n; ++k) {
      int y = S + k - 1;
      npv += (in.GetVal(y) - out.GetVal(y)) / std::pow(1 + r, k);
    }
    if (std::fabs(P0 - npv) < 10) return r * 100;
    // A present value that is too small means the rate is too high, so the upper bound comes down;
    // otherwise the lower bound goes up.
    if (npv < P0) {
      high = r;
      r = (r + low) / 2;
    } else {
      low = r;
      // When the rate closes in on the upper bound, the bound is raised by 10, so rates above the
      // first limit can still be reached.
      if (high - r < 0.01) high += 10;
      r = (r + high) / 2;
    }
    // At -1 the divisor 1 + r would be zero.
    if (r == -1) break;
  }
  return 0;
}

// ---- fiscal calendar ----

namespace {

// The fiscal year end of year y: y/endM/endD, or the first day of the next month when that day
// does not exist in y.
TDateTime YearEndOf(int y, int endM, int endD) {
  TDateTime d;
  // A 29 February year end falls on 1 March in 2025 but stays on 29 February in 2024.
  if (TryEncodeDate(y, endM, endD, d)) return d;
  return endM == 12 ? EncodeDate(y + 1, 1, 1) : EncodeDate(y, endM + 1, 1);
}

bool IsCalendarYearEnd(int endM, int endD) { return endM == 12 && endD == 31; }

}  // namespace

// Uses the nearest fixed owner up the parent chain, else the first participant among the owners
// whose flag contains 2. If neither exists, the year end is 31 December. The year 2000 only
// carries the month and day.
void TFinItem::InitFinYearEnd() {
  dtfYearEnd = EncodeDate(2000, 12, 31);
  const TParticipant* owner = nullptr;
  for (const TFinItem* i = this; i && !owner; i = i->FParent) owner = i->FFixedOwner;
  if (!owner)
    if (const TSharesList* owners = FindItemOwners(this))
      for (int k = 0; k < owners->Count() && !owner; ++k) {
        const TPayer* o = owners->Get(k);
        // Flag 4 alone, joint ownership, does not qualify, but 6 does because the bit for 2 is
        // set.
        if ((int(std::lround(o->Share)) & 2) != 0) owner = dynamic_cast<const TParticipant*>(o->Party);
      }
  if (owner) {
    // The owner's year end is taken as it stands in the item's last year.
    const int y = YearOf(fdtEnd);
    dtfYearEnd = EncodeFinYearEnd(owner->FinYearEndMonth(y), owner->FinYearEndDay(y));
  }
}

void TFinItem::FinYearEnd(int& endM, int& endD) {
  // Zero means not worked out yet; the result is then kept for later calls.
  if (dtfYearEnd == 0) InitFinYearEnd();
  int y;
  DecodeDate(dtfYearEnd, y, endM, endD);
}

TDateTime TFinItem::EncodeFinYearEnd(int FinYearEndMonth, int FinYearEndDay) {
  // A month out of range falls back to the calendar year end, while the day is brought into 1 to
  // 31. 30 February gives 1 March.
  if (FinYearEndMonth < 1 || FinYearEndMonth > 12) return EncodeDate(2000, 12, 31);
  if (FinYearEndDay < 1) FinYearEndDay = 1;
  return YearEndOf(2000, FinYearEndMonth, std::min(FinYearEndDay, 31));
}

// Moves a date forward by the days from the fiscal year end to 31 December, so that fiscal years
// line up with calendar years. With a year end of 31 March the shift is 275 days: 31 March 2025
// becomes 31 December 2025, and 1 April 2025 becomes 1 January 2026.
TDateTime TFinItem::ConvertToFinDate(TDateTime dt, int endM, int endD) {
  if (IsCalendarYearEnd(endM, endD)) return dt;
  const int y = YearOf(dt);
  return dt + (EncodeDate(y, 12, 31) - YearEndOf(y, endM, endD));
}

TDateTime TFinItem::ConvertFromFinDate(TDateTime dt, int endM, int endD) {
  if (IsCalendarYearEnd(endM, endD)) return dt;
  const int y = YearOf(dt);
  TDateTime r = dt - (EncodeDate(y, 12, 31) - YearEndOf(y, endM, endD));
  // When the result falls in the year before, that year's shift has to be used, as the two can
  // differ: for a 28 February year end it is 307 days in 2024 and 306 in 2025.
  if (YearOf(r) == y) return r;
  return dt - (EncodeDate(y - 1, 12, 31) - YearEndOf(y - 1, endM, endD));
}

namespace {

// Whole months between two dates, a month counted as 30.4375 days.
int WholeMonths(TDateTime from, TDateTime to) {
  // The small addition keeps a quotient that rounding left just under a whole number from losing a
  // month.
  return int(std::floor((to - from) / 30.4375 + 1e-9));
}

}  // namespace

// Goes back by whole months instead of days, so the day of the month is kept where it exists: with
// a 31 March year end, 15 December 2025 becomes 15 March 2025.
TDateTime TFinItem::ConvertFromFinDateX(TDateTime dt, int endM, int endD) {
  if (IsCalendarYearEnd(endM, endD)) return dt;
  const int y = YearOf(dt);
  const int m = WholeMonths(YearEndOf(y, endM, endD), EncodeDate(y, 12, 31));
  // As in ConvertFromFinDate, a result in the year before is worked out again with that year's
  // shift.
  TDateTime r = IncMonth(dt, -m);
  if (YearOf(r) == y) return r;
  const int m1 = WholeMonths(YearEndOf(y - 1, endM, endD), EncodeDate(y - 1, 12, 31));
  return IncMonth(dt, -m1);
}

// Moves the date forward by the months left after endM, then to the last millisecond of that month
// plus one day. With endM 3, 10 January 2025 goes to October and gives 1 November 2025 at
// 23:59:59.999.
TDateTime TFinItem::ConvertToFinDateGQ(TDateTime dt, int endM) {
  if (endM == 12) return dt;
  TDateTime d = IncMonth(dt, 12 - endM);
  int y, m, day;
  DecodeDate(d, y, m, day);
  TDateTime lastMoment = EncodeDate(y, m, DaysInAMonth(y, m)) + EncodeTime(23, 59, 59, 999);
  return lastMoment + 1;
}

// The year end of almost every item is the calendar's, 31 December 2000 as it is kept: a date
// converts to itself without decoding the year end (any other value is decoded as before).
constexpr TDateTime kCalendarYearEnd2000 = 36891;  // EncodeDate(2000, 12, 31)

TDateTime TFinItem::ToFinDate(TDateTime dt) {
  // A year end not worked out yet is 0, so it does not match and FinYearEnd fills it in on the
  // way.
  if (dtfYearEnd == kCalendarYearEnd2000) return dt;
  int endM, endD;
  FinYearEnd(endM, endD);
  return ConvertToFinDate(dt, endM, endD);
}

TDateTime TFinItem::FromFinDate(TDateTime dt) {
  if (dtfYearEnd == kCalendarYearEnd2000) return dt;
  int endM, endD;
  FinYearEnd(endM, endD);
  return ConvertFromFinDate(dt, endM, endD);
}

TDateTime TFinItem::FromFinDateX(TDateTime dt) {
  if (dtfYearEnd == kCalendarYearEnd2000) return dt;
  int endM, endD;
  FinYearEnd(endM, endD);
  return ConvertFromFinDateX(dt, endM, endD);
}

// ---- class functions for the model ----

bool TFinItem::IsMulti(const TEntry* Entry, const TSharesList* slOwners) {
  if (!Entry || !Entry->EntryType || !Entry->EntryType->Multi) return false;
  // This entry is multiple only when the listed owners are principals without exception. A null
  // list says no, but an empty one passes, as both counts are 0.
  if (Entry->EntryID == 6180)
    return slOwners && slOwners->PrincPartyCount() == slOwners->Count();
  return true;
}

// Rebuilds fiSum as a copy of the pays of fi1 with those of fi2 added by year. fiSum is cleared
// first, so it must not be one of the two sources.
void TFinItem::SumItems(const TFinItem* fi1, const TFinItem* fi2, TFinItem* fiSum) {
  if (!fiSum) return;
  fiSum->ClearPays(0);
  if (fi1 && fi1->lPays)
    for (const TPay* p : *fi1->lPays) fiSum->AddPay(p->Clone());
  if (fi2 && fi2->lPays)
    for (const TPay* p : *fi2->lPays) {
      // In a year that exists already, the amount is added payer by payer: 1000 split 60/40 adds
      // 600 and 400. A year found only in fi2 is copied whole.
      if (TPay* s = fiSum->PayByYear(p->Year()))
        for (int i = 0; i < p->Count(); ++i)
          s->AddAbsNomVal(p->Get(i)->Party, p->NomVal() * p->Get(i)->Share / 100);
      else
        fiSum->AddPay(p->Clone());
    }
}

}  // namespace zq
