/*
 * Holds a dividend item's rows, one per year and share class, and answers questions about them by
 * year, by share or over a full year. CDivPays stays sorted by year, because its lookups use a
 * binary search; AddCDivPay is what keeps that order. Rows in CDivPays are bound to the item, so
 * reading or setting their value passes through GetCDivPayValue and SetCDivPayValue, which depend
 * on the input kind of the year. The other row lists are unbound and give their stored values.
 * Settings text is turned into rows and back by DecodeRows and EncodeRows.
 */
#include "items/corporate/ZQFnCDiv.h"

#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnFIUtils.h"
#include "platform/ZQFormat.h"

namespace zq {

namespace {


// A field of a text: false when it does not convert (an empty field reads 0).
bool DivNum(const std::string& s, double& v) {
  // On false the output keeps its earlier value, so a caller must test the result before using it.
  // Infinite and NaN values count as failures.
  if (s.empty()) {
    v = 0;
    return true;
  }
  double d;
  if (!TryStrToFloat(s, d, DotFormatSettings) || !std::isfinite(d)) return false;
  v = d;
  return true;
}

bool DivInt(const std::string& s, int& v) {
  if (s.empty()) {
    v = 0;
    return true;
  }
  return TryStrToInt(s, v);
}

std::string DivFlag(bool v) { return v ? "1" : "0"; }

// A row list: ";" then each row's text with "," as its delimiter.
std::string EncodeRows(const TCDivPayList& l) {
  // Each row's text begins with its own delimiter, so two rows read ";,2024,...;,2025,..." and an
  // empty list gives an empty text.
  std::string s;
  // A false -Wstringop-overflow of GCC 12 at -O3: it takes the short string copy below for one past the largest object size.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
  for (const auto& p : l) s += ";" + p->Encode(',');
#pragma GCC diagnostic pop
  return s;
}

template <class Add>
void DecodeRows(const std::string& text, Add add) {
  // The first character of the text is taken as the row separator, whatever it is.
  if (text.empty()) return;
  const std::vector<std::string> pieces = SplitFields(text.substr(1), text[0]);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // Only an empty first piece, left by a doubled separator at the start, is skipped. A later
    // empty piece still makes a row, with year 0 and no share type or class.
    if (i == 0 && pieces[i].empty()) continue;
    auto p = std::make_unique<TCDivPay>(0, SHRTYPE_NONE, SHRCLS_NONE);
    p->Decode(pieces[i]);
    add(std::move(p));
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// A row

double TCDivPay::Value() const {
  // An unbound row gives its stored value; a bound one lets the item work it out from the stored
  // value and the single payment. The first argument tells the item whether the part declared for
  // cash is wanted.
  return fCDivPayGetValueHandler
             ? fCDivPayGetValueHandler(false, SinglePaymentValue, fValue, fYear, fShareType, fShareClass)
             : fValue;
}

double TCDivPay::DeclaredForCashValue() const {
  return fCDivPayGetValueHandler
             ? fCDivPayGetValueHandler(true, SinglePaymentValue, fValue, fYear, fShareType, fShareClass)
             : fValue;
}

void TCDivPay::SetValue(double aValue) {
  fValue = aValue;
  // The handler receives SinglePaymentValue by reference and rewrites it to fit the new value, so
  // the two never have to be set separately.
  if (fCDivPaySetValueHandler) fCDivPaySetValueHandler(aValue, fYear, SinglePaymentValue);
}

std::string TCDivPay::Encode(char Dlmtr) const {
  // Writes the value as Value() reports it, not the raw fValue, so for a bound row the text holds
  // the amount worked out by the item. The order of the fields must match the order in which
  // Decode reads them.
  const std::string d(1, Dlmtr);
  return d + std::to_string(fYear) + d + std::to_string(fShareType) + d + std::to_string(fShareClass) + d +
         FloatToStrDot(Value()) + d + DivFlag(Index) + d + FloatToStrDot(SinglePaymentValue) + d +
         DivFlag(AddToLoan);
}

void TCDivPay::Decode(const std::string& Str) {
  // The first character names the delimiter, which is why Encode starts with it: ",2024,1,0,500"
  // is split at "," into 2024, 1, 0 and 500.
  const char delim = Str.empty() ? ',' : Str[0];
  const std::vector<std::string> f = SplitFields(Str.empty() ? Str : Str.substr(1), delim);
  // One more empty field at the front, as in ",,2024", is passed over.
  std::size_t k = !f.empty() && f[0].empty() ? 1 : 0;
  auto next = [&](std::string& s) {
    if (k >= f.size()) return false;
    s = f[k++];
    return true;
  };
  std::string s;
  int i = 0;
  double d = 0;
  // Reading stops at the first field that is missing or does not convert. The fields before it are
  // kept and the rest stay as they were, so a shorter text still gives a usable row.
  if (!next(s) || !DivInt(s, i)) return;
  fYear = i;
  if (!next(s) || !DivInt(s, i)) return;
  // A number outside the enum's range becomes SHRTYPE_NONE, and the class below is treated the
  // same way.
  fShareType = i >= 0 && i <= SHRTYPE_SPECIAL ? static_cast<TCrpShrType>(i) : SHRTYPE_NONE;
  if (!next(s) || !DivInt(s, i)) return;
  fShareClass = i >= 0 && i <= SHRCLS_Z ? static_cast<TCrpShrCls>(i) : SHRCLS_NONE;
  if (!next(s) || !DivNum(s, d)) return;
  fValue = d;
  if (!next(s) || !DivInt(s, i)) return;
  Index = i != 0;
  if (!next(s) || !DivNum(s, d)) return;
  SinglePaymentValue = d;
  if (!next(s) || !DivInt(s, i)) return;
  AddToLoan = i != 0;
}

// ---------------------------------------------------------------------------------------------
// The item

TItemClass TCDiv::ClassInfo() { return ItemClassOf(icl::TCDiv); }

TCDiv::TCDiv(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md) : TFinItem(Key, Entry, ItemID, md) {}

TCDiv::~TCDiv() = default;

// Takes the first owner when it is a corporation and remembers it. A failed search is not
// remembered, so it runs again on the next call.
TCorporation* TCDiv::FindCorp() {
  if (OwerCorp) return OwerCorp;
  const TSharesList* owners = FindItemOwners(this);
  if (owners && owners->Count() > 0) OwerCorp = dynamic_cast<TCorporation*>(owners->Get(0)->Party);
  return OwerCorp;
}

// The handlers capture this item by pointer, so a bound row must not outlive the item or be handed
// to another one without binding it again.
void TCDiv::BindHandlers(TCDivPay& Pay) {
  Pay.fCDivPayGetValueHandler = [this](bool cash, double single, double v, std::int32_t y, TCrpShrType t,
                                       TCrpShrCls c) { return GetCDivPayValue(cash, single, v, y, t, c); };
  Pay.fCDivPaySetValueHandler = [this](double v, std::int32_t y, double& single) { SetCDivPayValue(v, y, single); };
}

void TCDiv::DecodeSpecProps() {
  TFinItem::DecodeSpecProps();
  const TFinItemSplecProps& s = *lSpecProps;
  const int dt = StrToIntDef(s.Values("DivType"), 0);
  DivType = dt >= 0 && dt < kDivTypeCount ? static_cast<TDivType>(dt) : DIV_CDA;
  CurVal = StrToFloatDefDot(s.Values("CurVal"), 0);
  // Decoding writes the row's fields directly and AddCDivPay looks only at years, so no handler
  // runs here. That matters because the handlers rely on InpType, Frequency and YearFrom, which
  // are read further down.
  CDivPays.clear();
  DecodeRows(s.Values("CDivPays"), [&](std::unique_ptr<TCDivPay> p) {
    BindHandlers(*p);
    AddCDivPay(std::move(p));
  });
  // The default depends on DivType, which therefore has to be read before. It serves for a missing
  // setting as well as for one out of range.
  TCDivInpType def = CDivINP_ALL;
  if (IsPoolKind() || DivType == REDEM_CASH_PN) def = CDivINP_MAN;
  else if (DivType == DIV_CASH_SH) def = CDivINP_DCLR;
  const int it = StrToIntDef(s.Values("InpType"), def);
  InpType = it >= 0 && it <= CDivINP_RDTOH ? static_cast<TCDivInpType>(it) : def;
  InpPcnt = StrToFloatDefDot(s.Values("InpPcnt"), 0);
  PrevYearPaid = StrToFloatDefDot(s.Values("PrevYearPaid"), 0);
  PrevYearExcess = StrToFloatDefDot(s.Values("PrevYearExcess"), 0);
  const int fr = StrToIntDef(s.Values("FREQ"), 0);
  Frequency = fr >= FREG_ANN && fr <= FREG_Monthly ? static_cast<TDivFreqType>(fr) : FREG_ANN;
  FrequencySelected = StrToIntDef(s.Values("SFREQ"), 0) != 0;
  // These rows keep the order of the text and get no handlers, so their Value() is the number
  // stored.
  for (auto [key, list] : {std::pair{"InpShares", &InpShares}, std::pair{"PerShareDivs", &PerShareDivs},
                           std::pair{"ManOutstandingDivPays", &ManOutstandingDivPays}}) {
    list->clear();
    DecodeRows(s.Values(key), [rows = list](std::unique_ptr<TCDivPay> p) { rows->push_back(std::move(p)); });
  }
  YearFrom = StrToIntDef(s.Values("YearFrom"), CurYear);
  AutoWD = StrToIntDef(s.Values("AutoWD"), 0) != 0;
  AutoWDYearTo = StrToIntDef(s.Values("YearTo"), YearOf(dtEnd()));
  // Falls back to YearFrom, so it must be read after it.
  AutoWDYearFrom = StrToIntDef(s.Values("AWDYearFrom"), YearFrom);
  ShareRedemptionTreatAsDiv.SetAsString(s.Values("ShareRedemptionTreatAsDiv"));
  ManualWindUpValue = StrToIntDef(s.Values("ManualWindUpValue"), 0) != 0;
}

void TCDiv::EncodeSpecProps() {
  TFinItem::EncodeSpecProps();
  TFinItemSplecProps& s = *lSpecProps;
  s.SetValue("DivType", std::to_string(DivType));
  s.SetValue("CurVal", FloatToStrDot(CurVal));
  s.SetValue("CDivPays", EncodeRows(CDivPays));
  s.SetValue("InpType", std::to_string(InpType));
  s.SetValue("InpPcnt", FloatToStrDot(InpPcnt));
  s.SetValue("PrevYearPaid", FloatToStrDot(PrevYearPaid));
  s.SetValue("PrevYearExcess", FloatToStrDot(PrevYearExcess));
  s.SetValue("FREQ", std::to_string(Frequency));
  s.SetValue("SFREQ", DivFlag(FrequencySelected));
  s.SetValue("InpShares", EncodeRows(InpShares));
  s.SetValue("PerShareDivs", EncodeRows(PerShareDivs));
  s.SetValue("ManOutstandingDivPays", EncodeRows(ManOutstandingDivPays));
  s.SetValue("YearFrom", std::to_string(YearFrom));
  s.SetValue("AutoWD", DivFlag(AutoWD));
  // The key "YearTo" holds AutoWDYearTo; DecodeSpecProps reads it back under the same name.
  s.SetValue("YearTo", std::to_string(AutoWDYearTo));
  s.SetValue("AWDYearFrom", std::to_string(AutoWDYearFrom));
  s.SetValue("ShareRedemptionTreatAsDiv", ShareRedemptionTreatAsDiv.AsString());
  s.SetValue("ManualWindUpValue", DivFlag(ManualWindUpValue));
}

bool TCDiv::FinishEdit() {
  ClearPays();
  CreateChildren();
  return TFinItem::FinishEdit();
}

void TCDiv::ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) {
  // An automatic period that ran to the end of the plan moves with it, while one that ends earlier
  // stays. With the end moving from 2060 to 2065, 2060 becomes 2065 but 2050 remains. The
  // comparison comes before the base call so that it uses the end from before the shift.
  if (AutoWDYearTo == YearOf(dtEnd())) AutoWDYearTo = YearOf(AEnd);
  TFinItem::ShiftDate(AStart, AEnd, CausedBy, SoftMode);
}

// ---------------------------------------------------------------------------------------------
// Rows by year

bool TCDiv::FindCDivPayByYearX(std::int32_t Year, int H, int& Ind) const {
  int lo = 0;
  bool found = false;
  // H is cut to the last row, so a bound that is too large cannot read past the list.
  H = std::min(H, static_cast<int>(CDivPays.size()) - 1);
  while (lo <= H) {
    const int mid = (lo + H) / 2;
    const std::int32_t y = CDivPays[mid]->Year();
    if (y < Year) {
      lo = mid + 1;
    } else {
      H = mid - 1;
      if (y == Year) {
        lo = mid;
        found = true;
      }
    }
  }
  if (found)
    while (lo > 0 && CDivPays[lo - 1]->Year() == Year) --lo;
  Ind = lo;
  return found;
}

int TCDiv::AddCDivPay(std::unique_ptr<TCDivPay> CDivPay) {
  // A row no earlier than the last one is appended, so rows arriving in year order need no search.
  if (CDivPays.empty() || CDivPays.back()->Year() <= CDivPay->Year()) {
    CDivPays.push_back(std::move(CDivPay));
    return static_cast<int>(CDivPays.size()) - 1;
  }
  int ind = 0;
  // The last row is known to be later, so the search leaves it out. A row of a year already
  // present goes in front of the others of that year: 2025 added to 2024, 2025, 2026 lands at
  // index 1.
  FindCDivPayByYearX(CDivPay->Year(), static_cast<int>(CDivPays.size()) - 2, ind);
  // The last row is of a later year: whatever the search over the others gives, the row goes at
  // the latest before it.
  ind = std::clamp(ind, 0, static_cast<int>(CDivPays.size()) - 1);
  CDivPays.insert(CDivPays.begin() + ind, std::move(CDivPay));
  return ind;
}

TCDivPay* TCDiv::GetCDivPayByYear(std::int32_t Year) const {
  int ind = 0;
  return FindCDivPayByYearX(Year, static_cast<int>(CDivPays.size()) - 1, ind) ? CDivPays[ind].get() : nullptr;
}

TCDivPay* TCDiv::GetCDivPayForShareByYear(std::int32_t Year, TCrpShrType ShType, TCrpShrCls ShClass) const {
  int ind = 0;
  if (!FindCDivPayByYearX(Year, static_cast<int>(CDivPays.size()) - 1, ind)) return nullptr;
  // With duplicates the last matching row is returned, whereas PayByShareYearX returns the first.
  TCDivPay* r = nullptr;
  for (std::size_t i = ind; i < CDivPays.size() && CDivPays[i]->Year() == Year; ++i)
    if (CDivPays[i]->ShareType() == ShType && CDivPays[i]->ShareClass() == ShClass) r = CDivPays[i].get();
  return r;
}

// Never returns null: a missing row is made, bound and put in its place by year. The pointer stays
// good while other rows are inserted, since the list moves its unique_ptrs and not the rows, but
// it ends when the row is erased.
TCDivPay* TCDiv::PayByShareYearX(TCrpShrType ShType, TCrpShrCls ShClass, std::int32_t Year) {
  int ind = 0;
  if (FindCDivPayByYearX(Year, static_cast<int>(CDivPays.size()) - 1, ind))
    for (std::size_t i = ind; i < CDivPays.size(); ++i)
      if (CDivPays[i]->Year() == Year && CDivPays[i]->ShareType() == ShType && CDivPays[i]->ShareClass() == ShClass)
        return CDivPays[i].get();
  auto p = std::make_unique<TCDivPay>(Year, ShType, ShClass);
  BindHandlers(*p);
  return CDivPays[AddCDivPay(std::move(p))].get();
}

// ---------------------------------------------------------------------------------------------
// Sums

double TCDiv::PaySumByYear(std::int32_t Year) const {
  double s = 0;
  for (const auto& p : CDivPays)
    if (p->Year() == Year) s += p->Value();
  return s;
}

double TCDiv::PaySumByYearManual(std::int32_t Year) const {
  double s = 0;
  // Adds the values last copied by PopulateManualValues, without passing through the handlers.
  for (const auto& p : CDivPays)
    if (p->Year() == Year) s += p->ManualValue;
  return s;
}

double TCDiv::DeclaredForCashPaySumByYear(std::int32_t Year) const {
  double s = 0;
  for (const auto& p : CDivPays)
    if (p->Year() == Year) s += p->DeclaredForCashValue();
  return s;
}

double TCDiv::PaySumForShareByYear(TCrpShrType ShType, TCrpShrCls ShClass, std::int32_t Year) const {
  double s = 0;
  for (const auto& p : CDivPays)
    if (p->Year() == Year && p->ShareType() == ShType && p->ShareClass() == ShClass) s += p->Value();
  return s;
}

double TCDiv::DeclaredForLoanPaySumByYearShare(std::int32_t Year, TCrpShrType ShType, TCrpShrCls ShClass) const {
  double s = 0;
  for (const auto& p : CDivPays)
    if (p->Year() == Year && p->ShareType() == ShType && p->ShareClass() == ShClass) s += p->DeclaredForLoanValue();
  return s;
}

double TCDiv::PaySumAboveYear(std::int32_t Year) const {
  double s = 0;
  // Sums from the first row up to and including Year: with 10 in 2024, 20 in 2025 and 30 in 2026,
  // the year 2025 gives 30.
  for (const auto& p : CDivPays)
    if (p->Year() <= Year) s += p->Value();
  return s;
}

double TCDiv::FullYear(std::int32_t Year, double Sum) {
  TCorporation* corp = FindCorp();
  // Only the corporation's current year of a pool kind is extended to a full year; any other sum
  // is returned unchanged.
  if (!IsPoolKind() || !corp || Year != corp->GetCurrentYear()) return Sum;
  TDateTime yearEnd = 0;
  const int m = corp->FinYearEndMonth(Year), d = corp->FinYearEndDay(Year);
  // The day is limited to the length of the month, so a year end on day 31 of February 2025
  // becomes the 28th. A month outside 1 to 12 returns the sum as it is.
  if (m < 1 || m > 12 || !TryEncodeDate(Year, m, std::clamp(d, 1, DaysInAMonth(Year, m)), yearEnd)) return Sum;
  // The payments of the current year run from today to the year end.
  return AnnualizeByFrequency(Frequency, CurDate, yearEnd, Sum);
}

double TCDiv::PaySumByFullYear(std::int32_t Year) { return FullYear(Year, PaySumByYear(Year)); }
double TCDiv::PaySumFotShareByFullYear(TCrpShrType ShType, TCrpShrCls ShClass, std::int32_t Year) {
  return FullYear(Year, PaySumForShareByYear(ShType, ShClass, Year));
}
double TCDiv::DeclaredForCashPaySumByFullYear(std::int32_t Year) {
  return FullYear(Year, DeclaredForCashPaySumByYear(Year));
}

// ---------------------------------------------------------------------------------------------
// Setters and clearing

void TCDiv::SetPayByYear(std::int32_t Year, double Value) {
  // Each row of the year receives the whole Value, not a part of it, and no row is created when
  // the year has none.
  for (auto& p : CDivPays)
    if (p->Year() == Year) p->SetValue(Value);
}

void TCDiv::SetPayForShareByYear(TCrpShrType ShType, TCrpShrCls ShClass, std::int32_t Year, double Value) {
  for (auto& p : CDivPays)
    if (p->Year() == Year && p->ShareType() == ShType && p->ShareClass() == ShClass) p->SetValue(Value);
}

void TCDiv::ClearCDivPaysByYear(std::int32_t Year) {
  EraseRows([&](const TCDivPay& p) { return p.Year() == Year; });
}

void TCDiv::ClearCDivPaysForYears(std::int32_t FromYear, std::int32_t ToYear) {
  // Both end years are included.
  EraseRows([&](const TCDivPay& p) { return p.Year() >= FromYear && p.Year() <= ToYear; });
}

void TCDiv::ClearCDivPaysByShareTypeandClass(TCrpShrType ShType, TCrpShrCls ShClass) {
  EraseRows([&](const TCDivPay& p) { return p.ShareType() == ShType && p.ShareClass() == ShClass; });
}

void TCDiv::PopulateManualValues() {
  // A snapshot: ManualValue keeps the amount reported now, even when Value() gives another one
  // later.
  for (auto& p : CDivPays) p->ManualValue = p->Value();
}

void TCDiv::ClearWDValuesForCurrentIteration(std::int32_t Year) {
  for (auto& p : CDivPays)
    if (p->Year() == Year) p->WDValueAddedInCurrentIteration = 0;
}

double TCDiv::GetManOutstandingValueByYearAndShare(std::int32_t Year, TCrpShrType ShareType,
                                                    TCrpShrCls ShareClass) const {
  // This list is not kept sorted, so it is searched from the front; a share without a row counts
  // as 0.
  for (const auto& p : ManOutstandingDivPays)
    if (p->Year() == Year && p->ShareType() == ShareType && p->ShareClass() == ShareClass) return p->Value();
  return 0;
}

void TCDiv::SetManOutstandingValueByYearAndShare(std::int32_t Year, TCrpShrType ShareType, TCrpShrCls ShareClass,
                                                 double Value) {
  for (auto& p : ManOutstandingDivPays)
    if (p->Year() == Year && p->ShareType() == ShareType && p->ShareClass() == ShareClass) {
      p->SetValue(Value);
      return;
    }
  // The new row is left unbound, so SetValue stores the number without deriving a single payment.
  auto p = std::make_unique<TCDivPay>(Year, ShareType, ShareClass);
  p->SetValue(Value);
  ManOutstandingDivPays.push_back(std::move(p));
}

double TCDiv::GetCurrentYearValForShare(TCrpShrType ShareType, TCrpShrCls ShareClass) const {
  const std::string text = lSpecProps->Values("PrevYearDividens");
  // Entries read "type:class:value|", for example "1:2:500|3:0:250|", where type 3 and class 0
  // give 250. The empty piece after the last "|" has too few fields and is skipped.
  for (const std::string& e : SplitFields(text, '|')) {
    const std::vector<std::string> f = SplitFields(e, ':');
    if (f.size() < 3) continue;
    if (StrToIntDef(f[0], -1) == ShareType && StrToIntDef(f[1], -1) == ShareClass) return StrToFloatDefDot(f[2], 0);
  }
  return 0;
}

// Replaces the first entry of the share within the text or appends one. Setting type 1, class 2 to
// 700 turns "1:2:500|3:0:250|" into "1:2:700|3:0:250|".
void TCDiv::SetCurrentYearValForShare(TCrpShrType ShareType, TCrpShrCls ShareClass, double Value) {
  const std::string text = lSpecProps->Values("PrevYearDividens");
  const std::string entry =
      std::to_string(ShareType) + ":" + std::to_string(ShareClass) + ":" + FloatToStrDot(Value) + "|";
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('|', pos);
    // stop lies just past the entry's "|", or at the end of the text when the last entry has none,
    // so the old separator goes with the old entry.
    const std::size_t stop = end == std::string::npos ? text.size() : end + 1;
    const std::vector<std::string> f = SplitFields(text.substr(pos, (end == std::string::npos ? text.size() : end) - pos), ':');
    if (f.size() >= 2 && StrToIntDef(f[0], -1) == ShareType && StrToIntDef(f[1], -1) == ShareClass) {
      // Entries before the match are kept, the rest of the text stands as it was.
      lSpecProps->SetValue("PrevYearDividens", text.substr(0, pos) + entry + text.substr(stop));
      return;
    }
    pos = stop;
  }
  lSpecProps->SetValue("PrevYearDividens", text + entry);
}

void TCDiv::AddTotalValsToDblList(std::int32_t From, std::int32_t To, TIndDblList& dbl) const {
  // Adds to what dbl already holds for a year, so several items can be totalled in one list; a
  // caller who wants this item alone must pass an empty one.
  for (const auto& p : CDivPays)
    if (p->Year() >= From && p->Year() <= To) dbl.PutVal(p->Year(), dbl.GetVal(p->Year()) + p->Value());
}

// ---------------------------------------------------------------------------------------------
// Input kinds and the row handlers

TCDivInpType TCDiv::GetInpTypeForYear(std::int32_t Year, TCDivInpType aInpType, bool ForInterafce) {
  // CDivINP_NONE stands for the item's own kind. The tests that follow go by precedence: the
  // wind-up year first, then automatic years, then years before YearFrom, and last the kind
  // itself.
  if (aInpType == CDivINP_NONE) aInpType = InpType;
  TCorporation* corp = FindCorp();
  const bool windUpYear = corp && corp->WindUp && Year == corp->WindUpYear();
  if (IsPoolKind() && windUpYear) {
    if (DivType == DIV_CDA && corp->WindUpMethod == WD_Sec84_2 && (ManualWindUpValue || ForInterafce))
      return CDivINP_MAN;
    return CDivINP_ALLCASH;
  }
  if (DivType == DIV_CASH_SH && windUpYear) return CDivINP_DCLR;
  if (IsAutoWDYear(Year)) return CDivINP_AUTOWD;
  // Calculated kinds apply from YearFrom on. With YearFrom 2026 and CDivINP_ALL, 2025 is manual
  // and 2026 keeps CDivINP_ALL, unless an earlier test has already decided the year.
  if (Year < YearFrom && (aInpType == CDivINP_ALL || aInpType == CDivINP_PCNT || aInpType == CDivINP_ALLCASH ||
                          aInpType == CDivINP_RDTOH))
    return CDivINP_MAN;
  return aInpType;
}

bool TCDiv::IsAddtoShareholderLoan(TCrpShrType ShType, TCrpShrCls ShClass) const {
  if (DivType != DIV_CDA) return false;
  // The first InpShares row of the share decides; a share without a row is not added to the loan.
  for (const auto& p : InpShares)
    if (p->ShareType() == ShType && p->ShareClass() == ShClass) return p->AddToLoan;
  return false;
}

double TCDiv::GetCDivPayValue(bool GetDeclaredForCashValue, double aSinglePayment, double aValue, std::int32_t aYear,
                              TCrpShrType ShType, TCrpShrCls ShClass) {
  const TCDivInpType k = GetInpTypeForYear(aYear, InpType, false);
  double v = aValue;
  TCorporation* corp = FindCorp();
  // For manual and CDivINP_INFL years of a pool kind the value is worked out from the single
  // payment at each reading, so it follows CurDate and Frequency; the stored value is not used.
  if ((k == CDivINP_MAN || k == CDivINP_INFL) && IsPoolKind() && corp)
    v = ScaleToPaymentsInYear(aYear, corp->GetCurrentYear(), corp->FinYearEndMonth(aYear), CurDate, Frequency,
                              aSinglePayment);
  // An amount that goes to the shareholder loan is not declared for cash: a row worth 500 still
  // reports 500 as its value but 0 here.
  if (GetDeclaredForCashValue && IsAddtoShareholderLoan(ShType, ShClass)) return 0;
  return v;
}

void TCDiv::SetCDivPayValue(double aValue, std::int32_t aYear, double& aSinglePaymentValue) {
  const TCDivInpType k = GetInpTypeForYear(aYear, InpType, false);
  TCorporation* corp = FindCorp();
  // The condition must stay the same as in GetCDivPayValue, since that method reads the single
  // payment exactly where this one derives it. Elsewhere the single payment is reset to 0, so that
  // none is left over from an earlier input kind.
  if ((k == CDivINP_MAN || k == CDivINP_INFL) && IsPoolKind() && corp)
    aSinglePaymentValue = DivideByPaymentsInYear(aYear, corp->GetCurrentYear(), corp->FinYearEndMonth(aYear), CurDate,
                                                 Frequency, aValue);
  else
    aSinglePaymentValue = 0;
}

}  // namespace zq
