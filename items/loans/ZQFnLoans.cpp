// The mortgage item: its sets of terms and their text form, its settings, its role children, the
// class functions of the payment arithmetic and the editing lifecycle.
#include "items/loans/ZQFnLoans.h"

#include <cmath>
#include <limits>

#include "foundation/QvCrypt.h"
#include "foundation/QvUtils.h"
#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/loans/ZQFnInsurance.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"

namespace zq {

TItemClass TMortgage::ClassInfo() { return ItemClassOf(icl::TMortgage); }
TItemClass TMortgage100::ClassInfo() { return ItemClassOf(icl::TMortgage100); }
TItemClass TInvMort::ClassInfo() { return ItemClassOf(icl::TInvMort); }
TItemClass TLoanToPartnership::ClassInfo() { return ItemClassOf(icl::TLoanToPartnership); }

// ---------------------------------------------------------------------------------------------
// Codes

namespace {

// Indexed directly by the TMortFreq value, so the order must match the enum. MortFreqFromCode
// searches the same table, which keeps writing and reading in step.
constexpr const char* kFreqCodes[] = {"M", "SM", "BW", "BWA", "W", "WA"};
// Indexed by TRepayType, in the order of the enum. The spelling is not uniform: RepayINT is
// written as plain "I".
constexpr const char* kRepayCodes[] = {"EQU", "BLND", "I", "CAP", "PRINC"};
constexpr TRepayType kRepayTypes[] = {RepayEQU, RepayBLND, RepayINT, RepayCAP, RepayPRINC};
// Letters of the loan types in their written order.
constexpr struct {
  char Letter;
  TLoanType Type;
} kLoanLetters[] = {{'P', LN_PERS}, {'S', LN_SEC}, {'T', LN_TERM}, {'L', LN_LOC}, {'M', LN_MRG}};

// The largest key length plus piece length of a stored setting line.
constexpr std::size_t kLoanPropsLine = 254;
// The text limit for the unnumbered key: 254 less the 9 characters of "LoanProps" leaves 245.
constexpr std::size_t kLoanPropsWhole = 245;

bool LnFinite(double v) { return std::isfinite(v); }

// A number field; a missing, non-numeric or non-finite one gives Def.
double LnNum(const std::string& s, double Def) {
  if (s.empty()) return Def;
  const double v = StrToFloatDefDot(s, Def);
  return LnFinite(v) ? v : Def;
}
// A whole number field; anything outside the 32-bit integers gives Def.
std::int32_t LnInt(const std::string& s, std::int32_t Def) {
  const double v = LnNum(s, Def);
  if (v < double(std::numeric_limits<std::int32_t>::min()) ||
      v > double(std::numeric_limits<std::int32_t>::max()))
    return Def;
  // The range test above comes first because converting an out-of-range double to an integer is
  // undefined. Fractions are cut toward zero, so "3.9" gives 3 and "-3.9" gives -3.
  return std::int32_t(std::trunc(v));
}
// A date field: a day number of the years 1 to 9999, else Def.
TDateTime LnDate(const std::string& s, TDateTime Def) {
  const double v = LnNum(s, Def);
  return (v < -693593.0 || v > 2958465.0) ? Def : v;
}
// Any nonzero number counts as true, so "2" is as good as "1"; empty or non-numeric text gives
// Def.
bool LnBool(const std::string& s, bool Def) { return LnNum(s, Def ? 1 : 0) != 0; }

std::string LnStr(double v) { return FloatToStrDot(v); }
std::string LnStr(std::int32_t v) { return std::to_string(v); }
std::string LnStr(bool v) { return v ? "1" : "0"; }

// Empty pieces are kept, since the fields of a loan record are found by position: "a,,b" gives
// three pieces, "a," gives two and an empty text gives one empty piece. Callers that don't want
// the empty ones skip them.
std::vector<std::string> LnSplit(const std::string& s, char d) {
  std::vector<std::string> r;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = s.find(d, from);
    r.push_back(s.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) break;
    from = at + 1;
  }
  return r;
}

}  // namespace

// A value past the end of the enum is written as "M", which reads back as MF_M, the same fallback
// MortFreqFromCode has.
const char* MortFreqCode(TMortFreq F) { return F <= MF_WA ? kFreqCodes[F] : kFreqCodes[0]; }

TMortFreq MortFreqFromCode(const std::string& Code) {
  for (int i = 0; i <= MF_WA; ++i)
    if (Code == kFreqCodes[i]) return TMortFreq(i);
  return MF_M;
}

// An out-of-range type gives "BLND", in line with DecodeSpecProps, which takes an unknown code as
// blended.
const char* RepayTypeCode(TRepayType T) { return T <= RepayPRINC ? kRepayCodes[T] : kRepayCodes[1]; }

TDateTime LastLoanDate() { return EncodeDate(9998, 12, 1); }

// Cleans both inputs before any calendar arithmetic, then works out the target month as a count
// from January of year 1, so a result outside the calendar is caught before IncMonth sees it. A
// date that isn't finite starts from the first day; a NaN month count becomes a large negative one
// and gives the first day too.
TDateTime AddLoanMonths(TDateTime Date, double Months) {
  const TDateTime first = EncodeDate(1, 1, 1), last = LastLoanDate();
  if (!std::isfinite(Date) || Date < first) Date = first;
  if (Date > last) Date = last;
  if (!std::isfinite(Months)) Months = Months > 0 ? 1e9 : -1e9;
  // The clamp to 120000 months either way is wider than the whole calendar, so it changes no
  // reachable result, but it keeps the later conversion to int in range.
  const double m = std::round(std::fmax(-12.0 * 10000, std::fmin(12.0 * 10000, Months)));
  int y, mo, d;
  DecodeDate(Date, y, mo, d);
  const double target = (y - 1) * 12.0 + (mo - 1) + m;
  if (target < 0) return first;
  // The month index of December 9998 is 9997 * 12 + 11 = 119975; anything beyond it gives the last
  // schedule date.
  if (target > (9998 - 1) * 12.0 + 11) return last;
  return IncMonth(Date, int(m));
}

// The accelerated frequencies MF_BWA and MF_WA fall under the default of 12. The amortisation
// functions below likewise count them as 12 a year and scale the payment up instead.
int PaymentsPerYear(TMortFreq F) {
  switch (F) {
    case MF_SM: return 24;
    case MF_BW: return 26;
    case MF_W: return 52;
    default: return 12;
  }
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

TMortgage::TMortgage(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md)
    : TOwned(Key, Entry, ItemID, md) {}

TMortgage::~TMortgage() = default;

// Selecting set 0 also hides the prepayments children of other sets. While there are no sets the
// index is left as it is and Prepayments stays null.
void TMortgage::AfterCreate() {
  TOwned::AfterCreate();
  SetCurrentIndex(0);
}

// The recalculation runs before the base notification, so whatever that triggers finds the yearly
// pays and CurLiab already up to date.
void TMortgage::NotifyEdit() {
  CalcAll();
  TOwned::NotifyEdit();
}

void TMortgage::ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) {
  TOwned::ShiftDate(AStart, AEnd, CausedBy, SoftMode);
  CalcAll();
}

void TMortgage::AfterMonthChanged() {
  TOwned::AfterMonthChanged();
  // A dirty item is left alone, so a change of month doesn't push it through FinishEdit. Other
  // loans are recalculated and finished at once.
  if (!Status().Contains(isDirty)) {
    CalcAll();
    NotifyEdit();
    FinishEdit();
  }
}

// A null item stands for an unspecified change and recalculates. Of the children, only an edit of
// Ownership does so; edits of the others leave the schedule as it stands.
void TMortgage::AfterChildEdit(TFinItem* FinItem) {
  if (!FinItem || FinItem == Ownership) CalcAll();
}

// A deleted prepayments child is handled entirely here and the base is not called. AfterLoaded
// runs after the removal because it clears and finds again the role pointers; without it
// Prepayments could still point at the removed child.
void TMortgage::AfterChildDelete(TFinItem* FinItem) {
  if (FinItem && FinItem->Entry() && FinItem->Entry()->fHint == "Prepayments") {
    if (md) md->ItemsChanged();
    Children.Remove(FinItem);
    AfterLoaded();
    return;
  }
  TOwned::AfterChildDelete(FinItem);
}

namespace {

// The model's life policies that insure the loan (their LoanUID is the loan's UID).
std::vector<TFinItem*> LnInsuringPolicies(TMortgage* Loan) {
  std::vector<TFinItem*> found;
  // The test for UID 0 matters: a policy linked to no loan may hold LoanUID 0 and would otherwise
  // match a loan that has no UID yet.
  if (!Loan->md || Loan->UID() == 0) return found;
  TFinItemList policies;
  Loan->md->FindByClassInherits(&policies, TInsurance::ClassInfo(), true);
  for (TFinItem* p : policies)
    if (auto* policy = ItemAs<TInsurance>(p); policy && policy->LoanUID == Loan->UID()) found.push_back(p);
  return found;
}

}  // namespace

void TMortgage::BeforeDelete() {
  TOwned::BeforeDelete();
  // The policies were gathered into a list of their own, so deleting them from the model doesn't
  // disturb this loop. The list is empty without a model, so md is not null inside it.
  for (TFinItem* p : LnInsuringPolicies(this)) md->DeleteFinItemX(p, true, false);
}

void TMortgage::AfterIncludeExclude() {
  TOwned::AfterIncludeExclude();
  // The linked policies take over the loan's own state, in both directions, so a policy isn't left
  // active for an excluded loan.
  for (TFinItem* p : LnInsuringPolicies(this)) p->SetisExclude(isExclude());
}

void TMortgage::AfterNewCreated(TSharesList* slOwners) {
  if (Prepayments) {
    Prepayments->SetStatus(Prepayments->Status() + TItemStatusSet{isChanged});
    Prepayments->SetValue(-1);
  }
  TFinItem* p = Parent();
  // The setting is made only for a loan under an asset whose entry is in the EGRP_VEHICLE group or
  // has the EVF_2 bit in its Version mask. A loan without a parent, or under another kind of item,
  // is not touched.
  if (p && p->ItemClass() && p->ItemClass()->InheritsFrom(ItemClassOf(icl::TAsset)) && p->Entry() &&
      (p->Entry()->Groups.Contains(EGRP_VEHICLE) || (p->Entry()->Version & (1u << EVF_2)) != 0))
    SpecProps().SetValue("RedByTradeIn", "1");
  TOwned::AfterNewCreated(slOwners);
}

void TMortgage::SetDefBenef(TNewBenef Reset) {
  if (!md || (md->Product() != PROD_KX && md->Product() != PROD_KXUS)) return;
  // Resolves nbIfNone before the base call: one beneficiary record with a share is enough for
  // nbNever, otherwise it becomes nbAlways. The test further down relies on this, as it looks for
  // nbAlways only.
  if (Reset == nbIfNone && Ownership) {
    bool shares = false;
    for (const TBenef* b : *Ownership->Benefs()) shares = shares || (b && b->Count() > 0);
    Reset = shares ? nbNever : nbAlways;
  }
  TOwned::SetDefBenef(Reset);
  // HasPays is checked here because the code below reads the first pay without testing it.
  if (!FAdjustBenefs || Reset != nbAlways || !Ownership || !HasPays(Ownership)) return;
  // The beneficiaries follow the owners of the first year.
  const TPay* first = Ownership->Pays()->Get(0);
  TBenefList* list = Ownership->Benefs();
  // Runs backward so that a deletion doesn't shift the records still to be visited. A record whose
  // participant doesn't own anything in the first year goes altogether.
  for (int i = list->Count() - 1; i >= 0; --i) {
    TBenef* b = list->Get(i);
    if (!b || !b->Participant || !first->Find(b->Participant)) {
      std::unique_ptr<TBenef> gone(b);
      list->Delete(i);
      continue;
    }
    b->Contingent.reset();
    b->EstDbt = false;
    // Each remaining share is overwritten with that party's share in the first year's pay. Parties
    // that are not owners then are removed, again from the end so the indexes stay valid.
    for (int k = b->Count() - 1; k >= 0; --k) {
      TPayer* s = b->Get(k);
      if (const TPayer* owner = s->Party ? first->Find(s->Party) : nullptr)
        s->Share = owner->Share;
      else
        b->Delete(k);
    }
    if (b->Count() > 0) b->Validate(-1, 2);
  }
  Ownership->BenefsToStr();
  Ownership->StrToBenefs(false, false);
}

// Without Refresh this returns CurLiab as last calculated or decoded. With it, the settings are
// encoded after the recalculation so that the stored "CURLIAB" agrees with the value returned.
double TMortgage::GetNowValue(bool Refresh) {
  if (Refresh) {
    CalcAll();
    EncodeSpecProps();
  }
  return CurLiab;
}

std::string TMortgage::GetTermsFinItemEntryName() { return "Terms"; }

// FinItemToShow is the loan in every case. An item with a panel of its own, other than Ownership,
// is returned as it is; otherwise the children of store type 0 are created first and the last of
// them is returned. If there are none, the caller gets back FinItem, which may be null.
TFinItem* TMortgage::FindFinItemToShowPanel(TFinItem* FinItem, const std::string& AccountID,
                                           TFinItem*& FinItemToShow) {
  (void)AccountID;
  FinItemToShow = this;
  if (FinItem && FinItem != Ownership && FinItem->Entry() && FinItem->Entry()->Panel != 0) return FinItem;
  CreateStoreType0Children();
  TFinItem* found = FinItem;
  for (TFinItem* c : Children)
    if (c->Entry() && c->Entry()->EntryType && c->Entry()->EntryType->StoreType == 0) found = c;
  return found;
}

// ---------------------------------------------------------------------------------------------
// Sets of terms

void TMortgage::AddLoan(std::unique_ptr<TLoanProps> Props) { Loans.Add(std::move(Props)); }

void TMortgage::ClearLoans() { Loans.Clear(); }

// The clamp goes through SetCurrentIndex, which moves the index only when it finds the set's
// prepayments child. The index can therefore still be out of range afterwards, and the second test
// then returns null even though sets exist. The pointer is borrowed from Loans.
TLoanProps* TMortgage::GetLoanProps() {
  if (fCurrentIndex >= Loans.Count() && Loans.Count() > 0) SetCurrentIndex(Loans.Count() - 1);
  if (fCurrentIndex < 0 || fCurrentIndex >= Loans.Count()) return nullptr;
  return Loans.Get(fCurrentIndex);
}

// Hides every prepayments child first, then shows the one whose LOANHASH equals the set's Hash, so
// at most one is visible. The first match wins. Without a match, or with no sets, Prepayments
// stays null, and callers must allow for that.
void TMortgage::SetCurrentIndex(std::int32_t Value) {
  Prepayments = nullptr;
  if (Value > Loans.Count() - 1) Value = Loans.Count() - 1;
  for (TFinItem* c : Children) {
    if (!c->Entry() || c->Entry()->fHint != "Prepayments") continue;
    c->SpecProps().SetValue("Visible", "0");
  }
  if (Value < 0) return;
  const std::string& hash = Loans.Get(Value)->Hash;
  for (TFinItem* c : Children) {
    if (!c->Entry() || c->Entry()->fHint != "Prepayments") continue;
    if (c->SpecProps().Values("LOANHASH") == hash) {
      Prepayments = c;
      c->SpecProps().SetValue("Visible", "1");
      fCurrentIndex = Value;
      return;
    }
  }
}

int TMortgage::LoanIndByHash(const std::string& Hash) const {
  for (int i = 0; i < Loans.Count(); ++i)
    if (Loans.Get(i)->Hash == Hash) return i;
  return -1;
}

TLoanProps* TMortgage::LoanPropsByHash(const std::string& Hash) const {
  const int i = LoanIndByHash(Hash);
  return i < 0 ? nullptr : Loans.Get(i);
}

// Only the years returned are rounded; the maturity uses the exact term. An Amort of 24.6 gives 25
// years but a maturity 295 months after the start (24.6 * 12 = 295.2, rounded). With no set the
// amounts are 0 and the maturity is the item's end.
void TMortgage::GetLoanPropsValues(double& AmortYears, double& IntRate, TDateTime& Maturity,
                                   double& Amount) {
  AmortYears = IntRate = Amount = 0;
  Maturity = dtEnd();
  if (TLoanProps* t = GetLoanProps()) {
    IntRate = t->IntRate;
    AmortYears = std::round(t->Amort);
    Amount = t->LoanValue;
    Maturity = AddLoanMonths(t->LoanStart, t->Amort * 12);
  }
}

// A loan under a TPCShares parent starts with that parent's financing; any other loan starts on
// its own start date.
TDateTime TMortgage::GetLoanStart() {
  TFinItem* p = Parent();
  if (p && p->ItemClass() && p->ItemClass()->InheritsFrom(ItemClassOf(icl::TPCShares))) {
    if (auto* f = ItemAs<TFinanced>(p)) return f->GetStartDate();
  }
  return dtStart();
}

TRepayType TMortgage::DefRepayType() const {
  for (TRepayType t : kRepayTypes)
    if (RepayTypes.Contains(t)) return t;
  return RepayEQU;
}

// The last set has no successor, so even with IsStopPrev it runs to the item's end.
TDateTime TMortgage::LoanEndDate() {
  if (IsStopPrev && fCurrentIndex + 1 < Loans.Count() && fCurrentIndex >= 0)
    return Loans.Get(fCurrentIndex + 1)->LoanStart;
  return dtEnd();
}

// A loan whose parent is not an asset, or that has no parent, is paid off at its end; otherwise
// the asset decides.
bool TMortgage::PayOffOnEndDate() {
  auto* asset = ItemAs<TAsset>(Parent());
  return !asset || asset->PayOffLiabilitiesOnEndDate();
}

// The entry IDs differ between products, so the product picks the list to compare with. Without an
// entry or a model the answer is false.
bool TMortgage::IsPortfolioLoan() const {
  if (!oEntry || !md) return false;
  const std::int32_t id = oEntry->EntryID;
  if (md->Product() == PROD_KX || md->Product() == PROD_KXUS)
    return id == 5734 || id == 5735 || id == 5737 || id == 6114 || id == 6115 || id == 6117;
  return id == 503 || id == 504 || id == 505;
}

bool TMortgage::IsYearFinanced(const TPay* Pay) const {
  if (!Pay) return false;
  const std::string& props = Pay->Props();
  const std::string first = props.substr(0, props.find(','));
  // The commas on both sides make this a match of whole tokens: "12" is not found within ",112,".
  // It needs the stored list to begin and end with a comma.
  return SpecProps().Values("FinAddsHashes").find("," + first + ",") != std::string::npos;
}

// ExcludedYear is compared with the year the loan starts, not with Year: when they are equal the
// result is 0 whatever year is asked for. -1 switches the exclusion off.
double TMortgage::GetPrincipalPayments(std::int32_t Year, std::int32_t ExcludedYear) {
  TLoanProps* t = GetLoanProps();
  if (!t) return 0;
  if (ExcludedYear != -1 && ExcludedYear == YearOf(t->LoanStart)) return 0;
  return ItemPayValByYear(Prepayments, Year) + ItemPayValByYear(Expense, Year);
}

// ---------------------------------------------------------------------------------------------
// Class functions

std::string TMortgage::LoanTypeSetToStr(TLoanTypeSet Set) {
  // The letters come out in table order, not in the order they were added: a set of LN_MRG and
  // LN_PERS gives "PM".
  std::string s;
  for (const auto& l : kLoanLetters)
    if (Set.Contains(l.Type)) s += l.Letter;
  return s;
}

TLoanTypeSet TMortgage::StrToLoanTypeSet(const std::string& Text) {
  // Reads by presence, so order and repeats don't matter and unknown characters are ignored. The
  // letters are case-sensitive.
  TLoanTypeSet r;
  for (const auto& l : kLoanLetters)
    if (Text.find(l.Letter) != std::string::npos) r.Include(l.Type);
  return r;
}

TLoanTypeSet TMortgage::DecodeLoanTypeSet(const TStringList& SpecProps, TLoanTypeSet Def) {
  // An empty setting means Def, so an empty set, which is written as "", reads back as empty only
  // if Def is empty, as DecodeSpecProps passes it.
  const std::string v = SpecProps.Values("LOANTYPE");
  return v.empty() ? Def : StrToLoanTypeSet(v);
}

// 30 gives "2 yrs 6 months" and 5 gives "5 months". Whole years keep their trailing space, so 24
// gives "2 yrs ", and 0 gives an empty text.
std::string TMortgage::TermToStr(std::int32_t Months) {
  std::string s;
  if (Months / 12 > 0) s = std::to_string(Months / 12) + " yrs ";
  if (Months % 12 > 0) s += std::to_string(Months % 12) + " months";
  return s;
}

// The level payment that repays P in N periods at the periodic rate I, a fraction. 1000 over 12
// periods at 0.01 gives 10 / (1 - 1.01^-12), about 88.85. At a zero rate the divisor is 0 and the
// principal is split evenly; with N also 0 the result is 0.
double TMortgage::BLNDPay(double N, double I, double P) {
  const double div = 1 - std::pow(1 + I, -N);
  if (div == 0 || !std::isfinite(div)) return N != 0 ? P / N : 0;
  return I * P / div;
}

// Turns a yearly rate R, a fraction compounded M times, into the effective yearly rate: 0.06 twice
// a year gives 1.03^2 - 1 = 0.0609.
double TMortgage::EAR(double M, double R) { return std::pow(1 + R / M, M) - 1; }

// The reverse step of EAR: the rate per period that compounds to E over K periods. An effective
// 0.0609 over 12 periods gives about 0.004939.
double TMortgage::PIF(double K, double E) { return std::pow(1 + E, 1 / K) - 1; }

TDateTime TMortgage::NextPayDate(TMortFreq F, TDateTime Date) {
  switch (F) {
    case MF_M: return IncMonth(Date, 1);
    case MF_SM: {
      int y, m, d;
      DecodeDate(Date, y, m, d);
      // Semi-monthly payments fall on the 1st and the 15th. From 1 March the next is 15 March;
      // from any other day, such as 15 or 20 March, it is 1 April. The time of day is carried
      // over.
      if (d == 1) return EncodeDate(y, m, 15) + (Date - std::trunc(Date));
      return IncMonth(EncodeDate(y, m, 1), 1) + (Date - std::trunc(Date));
    }
    case MF_BW:
    case MF_BWA: return Date + 14;
    default: return Date + 7;
  }
}

namespace {

// Payments per year and the payment as the amortisation formulas take them.
int LnScaledPayments(TMortFreq F, double& Payment) {
  // An accelerated payment is half or a quarter of a monthly one, so it is scaled back and counted
  // 12 times a year: 500 with MF_BWA becomes 1000 a month. Payment is changed through the
  // reference, so a caller must go on with the new amount.
  if (F == MF_BWA) Payment *= 2;
  if (F == MF_WA) Payment *= 4;
  return F == MF_SM ? 24 : F == MF_BW ? 26 : F == MF_W ? 52 : 12;
}

double LnPeriodicRate(int k, double RatePercent) {
  if (k == 2) return RatePercent / 100 / k;
  // The rate is taken as compounded twice a year and converted to the payment interval through the
  // effective rate: 6 percent with 12 payments gives about 0.004939, not 0.005.
  return TMortgage::PIF(k, TMortgage::EAR(2, RatePercent / 100));
}

}  // namespace

// Solves the blended payment formula for the number of payments, then converts to whole years.
// Monthly payments of 800 on 100000 at 6 percent give about 195 payments, or 16.25 years, returned
// as 16.
double TMortgage::CalcAmortization(TMortFreq F, double Payment, double Rate, double Amount) {
  if (Payment == 0) return 0;
  const int k = LnScaledPayments(F, Payment);
  const double c = LnPeriodicRate(k, Rate);
  const double arg = 1 - Amount * c / Payment;
  double n = 0;
  // When arg is not above 0 the payment doesn't even cover the first period's interest, so the
  // debt is never repaid; the logarithm is skipped and the result is 0.
  if (arg > 0 && c != 0) n = -std::log(arg) / std::log(1 + c);
  // Bi-weekly and weekly counts are divided by the actual number of such periods in 365 days,
  // about 26.07 and 52.14, not by 26 and 52.
  const long double per = F == MF_SM ? 24.0L : F == MF_BW ? 365.0L / 14 : F == MF_W ? 365.0L / 7 : 12.0L;
  return std::round(double(n / per));
}

// Searches for the rate instead of solving for it, as the formula has no closed form in the rate.
// It steps down from 30 percent by 0.05 until the blended payment is no more than Payment; the
// payment falls with the rate, so the first fit is the highest. If none fits, the result is not
// above 0.
double TMortgage::CalcInterests(TMortFreq F, double Payment, double Amort, double Amount) {
  const int k = LnScaledPayments(F, Payment);
  const double n = std::round(k * Amort);
  double rate = 30;
  for (; rate > 0; rate -= 0.05) {
    if (BLNDPay(n, LnPeriodicRate(k, rate), Amount) <= Payment) break;
  }
  if (rate <= 0) return rate;
  const double blended = BLNDPay(n, LnPeriodicRate(k, rate), Amount);
  // The fit may lie up to one step under the true rate. Within 0.25 percent of the payment, 2.50
  // on 1000, it is accepted; otherwise the next step up is returned.
  return std::fabs(Payment - blended) <= 0.0025 * Payment ? rate : rate + 0.05;
}

double TMortgage::Compounds(std::int32_t CompoundingType, double PaymentsPerYear) {
  // Only a set of types containing LN_MRG uses the compounding type; any other loan compounds as
  // often as it is paid.
  if (!LoanTypes.Contains(LN_MRG)) return PaymentsPerYear;
  return CompoundingType == 0 ? 2 : 12;
}

// ---------------------------------------------------------------------------------------------
// The text form of the sets of terms

std::string TMortgage::LoansToStr() const {
  std::string s;
  for (int i = 0; i < Loans.Count(); ++i) {
    const TLoanProps& t = *Loans.Get(i);
    if (i > 0) s += ';';
    // The fields have no names, only positions: entry n here must be read by at(n) in StrToLoans,
    // so a new field belongs at the end. Nothing is escaped, so no field may contain a comma or
    // semicolon.
    const std::string f[32] = {
        t.Hash, LnStr(t.ExpValue), LnStr(t.ExpDate), LnStr(t.ExpInflKoef), MortFreqCode(t.Freq),
        LnStr(t.Amort), LnStr(t.IntRate), LnStr(t.ConstPay), LnStr(t.LoanValue),
        LnStr(t.LoanInflKoef), LnStr(t.LoanStart), LnStr(t.LoanStartMax), LnStr(t.RealAmort),
        LnStr(t.PaySum), LnStr(t.IntSum), LnStr(std::int32_t(t.RepayType)), IntToStr62(t.InsUID, 0),
        LnStr(t.TermYears), LnStr(t.TermMonth), LnStr(t.RemLoanValue), LnStr(t.RemExpValue),
        LnStr(t.RemAmort), LnStr(t.RemIntRate), LnStr(t.RemConstPay), MortFreqCode(t.RemFreq),
        LnStr(t.MRTType), LnStr(t.CurrBalanceChanged), LnStr(t.CurrBalance),
        LnStr(t.DeferMortgagePayments), LnStr(t.DeferralStartDate), LnStr(t.DeferralPeriod),
        LnStr(t.RemAmortChanged)};
    for (int j = 0; j < 32; ++j) {
      if (j > 0) s += ',';
      s += f[j];
    }
  }
  return s;
}

// Replaces all sets, so pointers from GetLoanProps become invalid. An empty text leaves no sets at
// all; DecodeSpecProps then adds a default one.
void TMortgage::StrToLoans(const std::string& Text) {
  ClearLoans();
  if (Text.empty()) return;
  // The item's own balance settings are the defaults for records in which fields 26 and 27 are
  // empty or absent.
  const bool itemBalChanged = SpecProps().Values("CurrBalanceChanged") == "1";
  const double itemBal = LnNum(SpecProps().Values("CurrBalance"), 0);
  // DefRepayType reads RepayTypes, so the "RepayType" setting has to be decoded before this method
  // is called.
  const TRepayType defRepay = DefRepayType();
  for (const std::string& rec : LnSplit(Text, ';')) {
    if (rec.empty()) continue;
    const std::vector<std::string> f = LnSplit(rec, ',');
    // A short record is valid: missing fields read as empty and take the default given on each
    // line below.
    auto at = [&](std::size_t i) -> std::string { return i < f.size() ? f[i] : std::string(); };
    auto t = std::make_unique<TLoanProps>();
    t->Hash = at(0);
    t->ExpValue = LnNum(at(1), 0);
    t->ExpDate = LnDate(at(2), 0);
    t->ExpInflKoef = LnNum(at(3), 1);
    t->Freq = MortFreqFromCode(at(4));
    t->Amort = LnNum(at(5), 0);
    t->IntRate = LnNum(at(6), 0);
    t->ConstPay = LnNum(at(7), 0);
    t->LoanValue = LnNum(at(8), 0);
    t->LoanInflKoef = LnNum(at(9), 0);
    t->LoanStart = LnDate(at(10), 0);
    t->LoanStartMax = LnDate(at(11), 0);
    t->RealAmort = LnInt(at(12), 0);
    t->PaySum = LnNum(at(13), 0);
    t->IntSum = LnNum(at(14), 0);
    const std::int32_t rt = LnInt(at(15), -1);
    // The type is stored as its enum number, not as a code. A missing or out-of-range one takes
    // the item's default instead of being cast to an invalid value.
    t->RepayType = rt >= 0 && rt <= RepayPRINC ? TRepayType(rt) : defRepay;
    t->InsUID = at(16).empty() ? 0 : std::uint32_t(StrToInt62(at(16)));
    t->TermYears = LnInt(at(17), 0);
    t->TermMonth = LnInt(at(18), 0);
    t->RemLoanValue = LnNum(at(19), 0);
    t->RemExpValue = LnNum(at(20), 0);
    t->RemAmort = LnNum(at(21), 0);
    t->RemIntRate = LnNum(at(22), 0);
    t->RemConstPay = LnNum(at(23), 0);
    t->RemFreq = MortFreqFromCode(at(24));
    t->MRTType = LnInt(at(25), 0);
    t->CurrBalanceChanged = at(26).empty() ? itemBalChanged : LnBool(at(26), itemBalChanged);
    t->CurrBalance = LnNum(at(27), itemBal);
    t->DeferMortgagePayments = LnBool(at(28), false);
    t->DeferralStartDate = LnDate(at(29), 0);
    // The default here is 6 months, as in the set DecodeSpecProps creates, although a bare
    // TLoanProps starts with 0.
    t->DeferralPeriod = LnInt(at(30), 6);
    t->RemAmortChanged = LnBool(at(31), false);
    AddLoan(std::move(t));
  }
}

// ---------------------------------------------------------------------------------------------
// Settings

void TMortgage::DecodeSpecProps() {
  TOwned::DecodeSpecProps();
  const TFinItemSplecProps& ss = SpecProps();
  DefFreq = MortFreqFromCode(ss.Values("F"));
  DefAmort = LnNum(ss.Values("A"), 0);
  DefIntRate = LnNum(ss.Values("I"), 0);
  BenefPaysOff = LnBool(ss.Values("BenefPaysOff"), false);
  CanCancel = LnBool(ss.Values("CANCEL"), false);
  CurLiab = LnNum(ss.Values("CURLIAB"), 0);
  InsPrem = LnNum(ss.Values("IP"), 0);
  IsInsured = LnBool(ss.Values("INS"), false);
  IsStopPrev = LnBool(ss.Values("StopPrev"), false);
  LoanTypes = DecodeLoanTypeSet(ss, TLoanTypeSet());
  FPaymentsRuleNo = LnInt(ss.Values("PAYRULENO"), 0);
  PayCash = LnBool(ss.Values("PayCash"), false);
  CapitalizeInterests = LnBool(ss.Values("CapInt"), false);
  RepayTypes = TRepayTypeSet();
  for (const std::string& tok : LnSplit(ss.Values("RepayType"), ',')) {
    if (tok.empty()) continue;
    bool known = false;
    for (int i = 0; i <= RepayPRINC; ++i)
      if (tok == kRepayCodes[i]) {
        RepayTypes.Include(TRepayType(i));
        known = true;
      }
    // An unknown code counts as blended, and so does an empty setting below, so RepayTypes holds
    // at least one type after decoding.
    if (!known) RepayTypes.Include(RepayBLND);
  }
  if (RepayTypes.Empty()) RepayTypes.Include(RepayBLND);
  DefMRTType = 0;
  DefTermYears = 5;
  // The years left after the default term of 5 years: an amortisation of 25 leaves 20.
  DefRemAmort = DefAmort - 5;

  std::string text;
  // The unnumbered setting takes precedence. Otherwise the pieces are joined from 1 up to the
  // first missing number, so a gap would cut off everything after it.
  if (ss.IndexOfName("LoanProps") >= 0) {
    text = ss.Values("LoanProps");
  } else {
    for (int i = 1; ss.IndexOfName("LoanProps" + std::to_string(i)) >= 0; ++i)
      text += ss.Values("LoanProps" + std::to_string(i));
  }
  StrToLoans(text);
  // Ensures that a decoded loan has at least one set. The defaults decoded above supply its terms,
  // and a new hash gives the prepayments child something to be matched by.
  if (Loans.Count() == 0) {
    auto t = std::make_unique<TLoanProps>();
    NewPayUIDText(FItemID, t->Hash);
    t->Freq = DefFreq;
    t->Amort = DefAmort;
    t->IntRate = t->RemIntRate = DefIntRate;
    t->MRTType = DefMRTType;
    t->TermYears = DefTermYears;
    t->RemAmort = DefRemAmort;
    t->LoanStart = GetLoanStart();
    t->LoanStartMax = dtEnd();
    t->LoanValue = Value();
    t->ExpInflKoef = 1;
    t->RepayType = DefRepayType();
    t->InsUID = 0;
    t->DeferralPeriod = 6;
    AddLoan(std::move(t));
  }
}

void TMortgage::EncodeSpecProps() {
  TOwned::EncodeSpecProps();
  TFinItemSplecProps& ss = SpecProps();
  ss.SetValue("F", MortFreqCode(DefFreq));
  ss.SetValue("A", LnStr(DefAmort));
  ss.SetValue("I", LnStr(DefIntRate));
  ss.SetValue("BenefPaysOff", LnStr(BenefPaysOff));
  ss.SetValue("CANCEL", LnStr(CanCancel));
  ss.SetValue("CURLIAB", LnStr(CurLiab));
  ss.SetValue("IP", LnStr(InsPrem));
  ss.SetValue("INS", LnStr(IsInsured));
  ss.SetValue("StopPrev", LnStr(IsStopPrev));
  ss.SetValue("LOANTYPE", LoanTypeSetToStr(LoanTypes));
  ss.SetValue("PAYRULENO", LnStr(FPaymentsRuleNo));
  ss.SetValue("PayCash", LnStr(PayCash));
  ss.SetValue("CapInt", LnStr(CapitalizeInterests));
  std::string repay;
  // The codes are written in enum order, for example "EQU,BLND", in the comma-separated form
  // DecodeSpecProps splits.
  for (TRepayType t : kRepayTypes)
    if (RepayTypes.Contains(t)) repay += std::string(repay.empty() ? "" : ",") + kRepayCodes[t];
  ss.SetValue("RepayType", repay);

  const std::string text = LoansToStr();
  // Removes every numbered piece from First on (pieces of a longer text written before).
  auto removeFrom = [&ss](int First) {
    // Goes backward because each deletion moves the later entries down by one.
    for (int i = ss.Count() - 1; i >= 0; --i) {
      const std::string name = ss.Names(i);
      // The length test spares "LoanProps" itself; only names with something after the prefix go
      // on to the number check.
      if (name.size() <= 9 || name.compare(0, 9, "LoanProps") != 0) continue;
      const std::string num = name.substr(9);
      // Names with a non-digit suffix belong to other settings and are kept. The limit of 6 digits
      // keeps std::stoi from overflowing and throwing.
      if (num.find_first_not_of("0123456789") != std::string::npos || num.size() > 6) continue;
      if (std::stoi(num) >= First) ss.Delete(i);
    }
  };
  if (text.size() <= kLoanPropsWhole) {
    ss.SetValue("LoanProps", text);
    removeFrom(1);
    return;
  }
  // Decoding looks at the numbered pieces only if no "LoanProps" name exists, so the unnumbered
  // entry must not remain beside them.
  ss.SetValue("LoanProps", "");
  std::size_t pos = 0;
  int i = 1;
  while (pos < text.size()) {
    const std::string key = "LoanProps" + std::to_string(i);
    // The key counts toward the line limit: "LoanProps1" leaves 244 characters, "LoanProps10" 243.
    // A text of 500 characters is stored as 244, 244 and 12. Cuts may fall inside a field, which
    // is harmless as the pieces are joined before parsing.
    const std::size_t n = kLoanPropsLine - key.size();
    ss.SetValue(key, text.substr(pos, n));
    pos += n;
    ++i;
  }
  // At this point i is one past the last piece written, 4 for three pieces, so leftovers of a
  // longer text are not joined on at the next decoding.
  removeFrom(i);
}

// ---------------------------------------------------------------------------------------------
// Role children

void TMortgage::AfterLoaded() {
  TOwned::AfterLoaded();
  Expense = Prepayments = OutPrepayments = Interest = DeductInterest = Insurance = nullptr;
  PaidByEstate = Transfered = TaxExp = TaxInc = Book = nullptr;
  AlimonyReceivedUS = AlimonyPayedUS = nullptr;
  Income = this;
  for (TFinItem* c : Children) {
    // Children carrying "RPConvItemID" never take a role here, even when their hint matches one.
    if (!c->SpecProps().Values("RPConvItemID").empty()) continue;
    const TEntry* e = c->Entry();
    const std::int32_t cls = e ? e->ItemClassNo : 0;
    const std::string hint = e ? e->fHint : std::string();
    if (cls == -3) Ownership = c;
    else if (hint == "Mortgage Payments") Expense = c;
    else if (hint == "Prepayments" || hint == "Repayments") Prepayments = c;
    else if (hint == "OutPrepayments") OutPrepayments = c;
    else if (hint == "Interest") Interest = c;
    else if (hint == "Insurance") Insurance = c;
    else if (hint == "BOOK") Book = c;
    else if (cls == -1) Income = c;
    else if (cls == -2) PaidByEstate = c;
    else if (cls == -7) Transfered = c;
    else if (cls == -13) TaxExp = c;
    else if (cls == -14) TaxInc = c;
    else if (c->FName == "DeductInterest") DeductInterest = c;
    else if (hint == "Alimony received") AlimonyReceivedUS = c;
    else if (hint == "Alimony payed") AlimonyPayedUS = c;
  }
  // Of several prepayments children, the current set's, when the sets are known.
  if (fCurrentIndex >= 0 && fCurrentIndex < Loans.Count()) {
    // This second pass matters with several sets, where the loop above simply kept the last
    // prepayments child. If no hash matches, that choice stands.
    const std::string& hash = Loans.Get(fCurrentIndex)->Hash;
    for (TFinItem* c : Children)
      if (c->Entry() && c->Entry()->fHint == "Prepayments" && c->SpecProps().Values("RPConvItemID").empty() &&
          c->SpecProps().Values("LOANHASH") == hash)
        Prepayments = c;
  }
  BindPayHandlers();
}

// Matches by hint as well as by role pointer, so a second payments or interest child gets handlers
// too. The handlers capture the loan itself, so it must outlive the pays; they call virtual
// methods, so an override in a derived loan takes effect. Pays created later need binding again.
void TMortgage::BindPayHandlers() {
  for (TFinItem* c : Children) {
    const std::string hint = c->Entry() ? c->Entry()->fHint : std::string();
    const bool pays = c == Expense || hint == "Mortgage Payments";
    const bool interest = c == Interest || hint == "Interest";
    if ((!pays && !interest) || !c->Pays()) continue;
    for (TPay* p : *c->Pays()) {
      if (pays)
        p->SetValRatedHandler([this](bool FromNow, TPay* P) { return PaymentsValRated(FromNow, P); });
      else
        p->SetValRatedHandler([this](bool FromNow, TPay* P) { return InterestValRated(FromNow, P); });
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Finishing an edit

bool TMortgage::FinishEdit() {
  const bool result = TOwned::FinishEdit();
  if (Loans.Count() == 0) return result;
  // The summary takes its terms from the first set, whichever one is selected. F is the enum
  // number of the frequency, so a monthly loan begins "F:0,".
  const TLoanProps& t = *Loans.Get(0);
  std::string sum = "F:" + std::to_string(int(t.Freq)) + ",AA:" + std::to_string(t.RealAmort) +
                    ",P:" + LnStr(t.ConstPay) + ",IP:" + LnStr(InsPrem) + ",";
  if (Prepayments && Prepayments->Value() > 0) sum += "PP:" + LnStr(Prepayments->Value()) + ",";
  sum += "PS:" + LnStr(std::round(PrepSum())) + ",S:" + LnStr(t.PaySum) + ",IS:" + LnStr(t.IntSum) + ",";
  TFinItemSplecProps& ss = SpecProps();
  // RPT_C is written only while empty and so keeps the first summary, whereas RPT_R is replaced
  // each time; the two can be compared to see what changed.
  if (ss.Values("RPT_C").empty()) ss.SetValue("RPT_C", sum);
  ss.SetValue("RPT_R", sum);

  // A financed parent given away keeps its gift's beneficiary for the loan's owners.
  TFinItem* p = Parent();
  if (p && ItemAs<TFinanced>(p) && !p->SpecProps().Values("DSP").empty() && Ownership) {
    TBenef disp;
    p->DecodeDisp(&disp, -1);
    SetPayersFromBenef(Ownership, Ownership->BenefsAct(), disp.DspType == DSPGIVE ? &disp : nullptr, false);
    SaveOwnership(nullptr);
  }

  // "USEDBY": entry:item tokens of the items that use this loan.
  std::string used;
  for (const std::string& tok : LnSplit(ss.Values("USEDBY"), ',')) {
    if (tok.empty()) continue;
    const std::size_t colon = tok.find(':');
    // A token without a colon can't be looked up and is kept unchanged. One with a colon needs an
    // item of that ID in the model whose entry also agrees; "12:345" means entry 12, item 345.
    bool keep = colon == std::string::npos;
    if (!keep && md) {
      const std::int32_t entryID = LnInt(tok.substr(0, colon), 0);
      const std::int32_t itemID = LnInt(tok.substr(colon + 1), 0);
      TFinItem* it = md->FindByID(itemID, true);
      if (it && it->Entry() && it->Entry()->EntryID == entryID) {
        keep = true;
        if (it->ItemClass() && it->ItemClass()->InheritsFrom(TInsurance::ClassInfo())) {
          // For an insurance policy existing isn't enough: it stays listed only while some set's
          // InsUID still names it.
          keep = false;
          for (int i = 0; i < Loans.Count(); ++i)
            if (Loans.Get(i)->InsUID != 0 && Loans.Get(i)->InsUID == it->UID()) keep = true;
        }
      }
    }
    if (keep) used += (used.empty() ? "" : ",") + tok;
  }
  if (md) {
    for (int i = 0; i < Loans.Count(); ++i) {
      const std::uint32_t uid = Loans.Get(i)->InsUID;
      if (uid == 0) continue;
      TFinItem* pol = md->FindByUID(uid, true);
      if (!pol || !pol->Entry()) continue;
      const std::string tok = std::to_string(pol->Entry()->EntryID) + ":" + std::to_string(pol->ItemID());
      // Adds linked policies not listed yet. Wrapping both texts in commas compares whole tokens,
      // so "5:1" isn't taken as present because of "5:12".
      if (("," + used + ",").find("," + tok + ",") == std::string::npos)
        used += (used.empty() ? "" : ",") + tok;
    }
  }
  ss.SetValue("USEDBY", used);
  return result;
}

// ---------------------------------------------------------------------------------------------
// Wind-up hooks

void TMortgage::SetWindUpActionBenef(std::int32_t, std::int32_t, bool, std::int32_t) {}
void TMortgage::DeleteWindUpActionBenef(std::int32_t) {}
void TMortgage::AdjustPayment(std::int32_t, std::int32_t, double&, double&, double) {}

}  // namespace zq
