// Corporations, trusts, joint ventures and persons of the corporate product: their property
// rows, fiscal years, wind-up, trust classification and the date rules of a graduated rate
// estate; and the sorting of a party list by kind.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <typeinfo>

#include "foundation/ZQFnParty.h"
#include "foundation/ZQFnParty_Rows.h"

namespace zq {

using namespace partyrows;

// ---------------------------------------------------------------------------------------------
// Shareholder agreement

std::string TCrpShAgr::Encode() const {
  // Each field brings its own leading comma, so the first one doubles as the delimiter mark that
  // Decode expects. Agr set, RdmTypeL 2 and RdmWaitL 30, with the rest cleared, give
  // ",1,2,30,0,0,0,0".
  std::string r;
  for (int v : {int(Agr), int(RdmTypeL), int(RdmWaitL), int(RdmTypeDis), int(RdmWaitDis),
                int(RdmTypeCI), int(RdmWaitCI)}) {
    r += ",";
    r += IntToStr(v);
  }
  return r;
}

void TCrpShAgr::Decode(const std::string& Str) {
  // Works on a copy because ExtractToken consumes the text it reads from.
  std::string s = Str;
  std::string d = OpenDelimited(s);
  auto next = [&]() { return StrToIntDef(ExtractToken(s, d), 0); };
  // The tokens carry no names, so these reads must keep the order of the list in Encode. A token
  // that is not a number reads as 0, which is false for Agr and SHAGR_NONE for a type.
  Agr = next() != 0;
  RdmTypeL = static_cast<TShAgrPurType>(next());
  RdmWaitL = next();
  RdmTypeDis = static_cast<TShAgrPurType>(next());
  RdmWaitDis = next();
  RdmTypeCI = static_cast<TShAgrPurType>(next());
  RdmWaitCI = next();
}

std::unique_ptr<TCrpShAgr> TCrpShAgr::Clone() const {
  // Copies through the text form, so a new field has to be added to Encode and Decode as well, or
  // the clone gets its default value.
  auto p = std::make_unique<TCrpShAgr>();
  p->Decode(Encode());
  return p;
}

// ---------------------------------------------------------------------------------------------
// TCorporation

TCorporation::TCorporation() { SetTaxVal(TAX_ASSETWDAUTO, 1); }
TCorporation::~TCorporation() = default;

std::unique_ptr<TParticipant> TCorporation::NewInstance() const {
  return std::make_unique<TCorporation>();
}

namespace {

// The corporation flags: the seven flag bits in base 62.
struct PropCorpFlags {
  // The mask 0x7F matches the seven enumerators CORPF_CCPC to CORPF_CEI. An eighth flag would need
  // a wider mask here and in Decode, since TCorpFlagSet itself holds eight bits.
  static std::string Encode(const TCorpFlagSet& v) { return IntToStr62(v.ToBits() & 0x7F, 0); }
  static void Decode(TCorpFlagSet& v, const std::string& entry, const TPropValue&, TCorporation&) {
    v = TCorpFlagSet::FromBits(static_cast<std::uint8_t>(StrToInt62(entry) & 0x7F));
  }
};

// The shareholder agreement in its own text form.
struct PropShAgr {
  static std::string Encode(const TCrpShAgr& v) { return v.Encode(); }
  static void Decode(TCrpShAgr& v, const std::string& entry, const TPropValue&, TCorporation&) {
    v.Decode(entry);
  }
};

// A plain function, so that its address can be given to entry 28 of the row below. The year thus
// comes from the corporation at hand and not from a constant.
double CorpLifeExpYear(const TCorporation& c) { return c.LifeExpYear(); }

using FC = TPropFields<TCorporation>;
using C = TCorporation;

// Property row 1 of a corporation: 30 entries.
constexpr TPropField<TCorporation> kCorpRow1[] = {
    FC::Field<&C::CorpFlags, PropCorpFlags>(0),
    FC::Field<&C::fNumEmpl, PropInt>(1, 0),
    FC::Field<&C::Mission, PropText>(2),
    FC::Field<&C::Deficit, PropFloat>(3, 0),
    FC::Field<&C::Surplus, PropFloat>(4, 0),
    FC::Field<&C::ShAgr, PropShAgr>(5),
    FC::Field<&C::DivFrequency, PropInt>(6, FREG_Monthly),
    FC::Field<&C::AutoWD, PropBool01>(7),
    FC::Field<&C::CapTabNote, PropText>(8),
    FC::Field<&C::fHolding, PropBool01>(9),
    FC::Field<&C::RedEqByPrfSh, PropBool01>(10),
    FC::Field<&C::PromNoteOutst, PropFloat>(11, 0),
    FC::Blank(12),
    FC::Field<&C::RDTOH2019, PropBool01>(13),
    FC::Field<&C::UseNonCapLossesToReduceTaxableDividends, PropBool01>(14),
    FC::Field<&C::UseFarmLossesToReduceTaxableDividends, PropBool01>(15),
    FC::Field<&C::WindUp, PropBool01>(16),
    FC::Field<&C::WindUpYear1, PropInt>(17, 0),
    FC::Blank(18),
    FC::Blank(19),
    FC::Field<&C::WindUpRedeemShares, PropBool01>(20),
    FC::Field<&C::WindUpTransLifeIns, PropBool01>(21),
    FC::Field<&C::WindUpSebsec164, PropBool01>(22),
    FC::Field<&C::WindUpMethod, PropInt>(23, WD_None),
    FC::Field<&C::WindUpStopLossRule, PropBool01>(24),
    FC::Field<&C::PromNoteRate, PropFloat>(25, 0),
    FC::Field<&C::RdmPromNoteOutst, PropFloat>(26, 0),
    FC::Field<&C::AutoRedemYearFrom, PropInt>(27, 0),
    FC::Field<&C::AutoRedemYearTo, PropInt>(28, &CorpLifeExpYear),
    FC::Field<&C::AutoRedeemSharesList, PropText>(29),
};
// Entries are found by position, so a number must not be reused or shifted; the Blank entries 12,
// 18 and 19 hold their places. A repeated or skipped index stops the build here.
static_assert(std::size(kCorpRow1) == 30 && PropIndexesDistinct(kCorpRow1) &&
                  PropRowLength<TCorporation>(kCorpRow1) == 30,
              "row 1 of a corporation names each of its 30 entries once");

}  // namespace

void TCorporation::EncodeProps(TStrArray2& AProps) const {
  // Makes room for three rows although a corporation fills row 1 itself: TTrust::EncodeProps calls
  // this method first and then writes AProps[2] without resizing.
  if (AProps.size() < 3) AProps.resize(3);
  TParticipant::EncodeProps(AProps);
  EncodePropRow<TCorporation>(kCorpRow1, *this, AProps[1]);
}

void TCorporation::DecodeProps(const TStrArray2& AProps) {
  TParticipant::DecodeProps(AProps);
  // Set before the row count is tested, so a record without row 1 still gets its last output year.
  OutputUntil = LifeExpYear();
  if (AProps.size() < 2) return;
  DecodePropRow<TCorporation>(kCorpRow1, *this, AProps[1]);
  // A wind-up stored without a method is taken as one under section 84(2), which also makes
  // WindUpYear add a year.
  if (WindUp && WindUpMethod == WD_None) WindUpMethod = WD_Sec84_2;
}

int TCorporation::GetCurrentYear() const {
  int y = YearOf(CurDate);
  // Reads the stored month and day, not the virtual FinYearEndMonth and FinYearEndDay. With a year
  // end of 30 June, a CurDate of 30 June 2024 gives 2024 and 1 July 2024 gives 2025.
  if (YearEndDate(y, fFinYearEndMonth, fFinYearEndDay) < CurDate) ++y;
  fCurrentYear = y;
  return y;
}

int TCorporation::NewRulesStartYear() const {
  if (fFinYearEndMonth == 12 && fFinYearEndDay == 31) return TParticipant::NewRulesStartYear();
  return 2020;
}

int TCorporation::WindUpYear() const {
  int y = WindUpYear1;
  // With WindUpYear1 at 2030, section 84(2) gives 2031 and the other methods 2030. WindUpLifeExp
  // and WindUpPayOutDividendsYear build on this result, so they move with it. A year of 0 stays 0.
  if (WindUp && WindUpYear1 > 0 && WindUpMethod == WD_Sec84_2) ++y;
  return y;
}

TDateTime TCorporation::WindUpLifeExp() const { return EncodeDate(WindUpYear(), 12, 31); }

bool TCorporation::WindUpPayOutDividendsYear(int Year) const {
  return WindUp && Year == WindUpYear();
}

TDateTime TCorporation::ToFinDate(TDateTime dt) const {
  const int y = YearOf(dt);
  // The year end comes through the virtual accessors, so for a trust the shift follows its
  // graduated rate state and CalcByTaxableYears.
  return ConvertToFinDate(dt, FinYearEndMonth(y), FinYearEndDay(y));
}

TDateTime TCorporation::ConvertToFinDate(TDateTime dt, int endM, int endD) {
  if (endM == 12 && endD == 31) return dt;
  const int y = YearOf(dt);
  const TDateTime e = YearEndDate(y, endM, endD);
  // Shifts by whole days and keeps the time of day. For a year end of 30 June 2023 the shift is
  // 184 days: 30 June 2023 becomes 31 December 2023, and 1 July 2023 becomes 1 January 2024.
  return dt + (EncodeDate(y, 12, 31) - e);
}

// ---------------------------------------------------------------------------------------------
// TTrust: life cycle and property row 2

TTrust::TTrust() { SetTaxVal(TAX_ASSETWDAUTO, 1); }
TTrust::~TTrust() = default;

std::unique_ptr<TParticipant> TTrust::NewInstance() const { return std::make_unique<TTrust>(); }

namespace {

using FT = TPropFields<TTrust>;

// Property row 2 of a trust: 13 entries.
constexpr TPropField<TTrust> kTrustRow2[] = {
    FT::Field<&TTrust::fTrClass, PropInt>(0, 0),
    FT::Field<&TTrust::fTrType, PropInt>(1, 0),
    FT::Field<&TTrust::PercentageInterest, PropInt>(2, 0),
    FT::Field<&TTrust::fDeemDisp, PropFloat>(3, 0),
    FT::Field<&TTrust::fDivTime, PropFloat>(4, 0),
    FT::Field<&TTrust::Trustees, PropAdvisers>(5),
    FT::Field<&TTrust::KXFileNum, PropInt62>(6),
    FT::Field<&TTrust::KXSolNum, PropInt62>(7),
    FT::Field<&TTrust::UserDeemDisp, PropBool01>(8),
    FT::Field<&TTrust::fBenefPayTax, PropBool01>(9),
    FT::Field<&TTrust::fTrustPayTax, PropBool01>(10),
    FT::Field<&TTrust::DistributeTaxableCapitalGains, PropBool01>(11, 1),
    FT::Field<&TTrust::ilDivisionDateT3OverTime, PropAsString>(12),
};
static_assert(std::size(kTrustRow2) == 13 && PropIndexesDistinct(kTrustRow2) &&
                  PropRowLength<TTrust>(kTrustRow2) == 13,
              "row 2 of a trust names each of its 13 entries once");

}  // namespace

void TTrust::EncodeProps(TStrArray2& AProps) const {
  TCorporation::EncodeProps(AProps);
  EncodePropRow<TTrust>(kTrustRow2, *this, AProps[2]);
}

void TTrust::DecodeProps(const TStrArray2& AProps) {
  TCorporation::DecodeProps(AProps);
  // A record with fewer than three rows leaves the trust's own fields as they were; the
  // corporation part has been decoded by then.
  if (AProps.size() < 3) return;
  DecodePropRow<TTrust>(kTrustRow2, *this, AProps[2]);
}

// ---------------------------------------------------------------------------------------------
// TTrust: classification

namespace {
bool IsTypeIn(TTrustType t, std::initializer_list<TTrustType> set) {
  return std::find(set.begin(), set.end(), t) != set.end();
}
}  // namespace

// The class decides which types count: joint and alter ego types qualify for an inter vivos trust
// but not for a testamentary one. A trust without a class gives false.
bool TTrust::IsLifeInterest() const {
  if (fTrClass == TRCLS_TESTAMENTARY)
    return IsTypeIn(fTrType, {TRTYPE_SPOUSAL, TRTYPE_COMMONLAWPARTNER});
  if (fTrClass == TRCLS_INTERVIVOSIRREVOCABLE)
    return IsTypeIn(fTrType, {TRTYPE_SPOUSAL, TRTYPE_COMMONLAWPARTNER, TRTYPE_JOINTSPOUSAL,
                              TRTYPE_JOINTCOMMONLAWPARTNER, TRTYPE_ALTEREGO});
  return false;
}

// Holds the same five types as the inter vivos branch of IsLifeInterest. The lists are written out
// separately, so a change to one does not reach the other.
bool TTrust::SubjectToSettlorPayTaxes() const {
  return fTrClass == TRCLS_INTERVIVOSIRREVOCABLE &&
         IsTypeIn(fTrType, {TRTYPE_SPOUSAL, TRTYPE_COMMONLAWPARTNER, TRTYPE_JOINTSPOUSAL,
                            TRTYPE_JOINTCOMMONLAWPARTNER, TRTYPE_ALTEREGO});
}

// This test and the next one follow SubjectToSettlorPayTaxes, so a change to its list changes
// three answers at once.
bool TTrust::PaymentsToBeneficiariesOnly() const { return SubjectToSettlorPayTaxes(); }
bool TTrust::BusinessIncomePoolApplied() const { return SubjectToSettlorPayTaxes(); }

bool TTrust::IncomeAllocatedToSettlor() const {
  return fTrClass == TRCLS_INTERVIVOSIRREVOCABLE &&
         IsTypeIn(fTrType, {TRTYPE_JOINTSPOUSAL, TRTYPE_JOINTCOMMONLAWPARTNER});
}

// Looks at the type alone, whatever the trust class, and adds the charitable remainder type to the
// five of SubjectToSettlorPayTaxes.
bool TTrust::DistributeAssetsOnlyOption() const {
  return IsTypeIn(fTrType, {TRTYPE_SPOUSAL, TRTYPE_COMMONLAWPARTNER, TRTYPE_CHARITABLEREM,
                            TRTYPE_JOINTSPOUSAL, TRTYPE_JOINTCOMMONLAWPARTNER, TRTYPE_ALTEREGO});
}

// ---------------------------------------------------------------------------------------------
// TTrust: graduated rate estate

TDateTime TTrust::GraduatedRatePeriodEnd() const {
  // A start of 15 April 2020 reaches 36 months on 15 April 2023, so the period runs to the end of
  // 31 December 2023. The last moment is used so that a time of day on that date still falls
  // inside.
  return LastMoment(EncodeDate(YearOf(IncMonth(fBirthday, 36)), 12, 31));
}

bool TTrust::IsGraduatedRate() const {
  // Tests CurDate and not a date passed in. Once CurDate is more than 36 months past the start,
  // the rule date tests below give false for every dt, earlier dates included.
  return fTrClass == TRCLS_TESTAMENTARY && CurDate <= IncMonth(fBirthday, 36);
}

// A start in January is excluded here but not in IsGraduatedRate, so such a trust can still pass
// the rule date tests. By the reckoning of GetYearsList its taxable year would end on 31 December,
// the calendar year end.
bool TTrust::IsGraduatedRateEstate() const { return IsGraduatedRate() && MonthOf(fBirthday) != 1; }

bool TTrust::IsGraduatedRateEstateRuleDate(TDateTime dt) const {
  return IsGraduatedRate() && dt <= GraduatedRatePeriodEnd();
}

bool TTrust::IsPartlyGraduatedRateEstateRuleDate(TDateTime dt) const {
  if (!IsGraduatedRateEstateRuleDate(dt)) return false;
  // Marks the last stretch of the period, after the third full taxable year. For a start of 15
  // April 2020, 35 months lead to March 2023, so the dates from 1 April to 31 December 2023
  // qualify.
  const TDateTime m35 = IncMonth(fBirthday, 35);
  return dt > EndOfMonth(YearOf(m35), MonthOf(m35));
}

bool TTrust::HasJustGraduatedTaxRates(TDateTime dt) const {
  // The part of the period before that last stretch. A rule date satisfies either this test or
  // IsPartlyGraduatedRateEstateRuleDate, not both.
  return IsGraduatedRateEstateRuleDate(dt) && !IsPartlyGraduatedRateEstateRuleDate(dt);
}

bool TTrust::HasGraduatedTaxRates(TDateTime dt) const {
  // Disabled beneficiaries give graduated rates at any date and for any trust class, so the date
  // test matters only without them.
  return HasDisabledBenefs || HasJustGraduatedTaxRates(dt);
}

TDateTime TTrust::ToTaxDate(TDateTime BDate) const {
  if (BDate >= GraduatedRatePeriodEnd()) return BDate;
  // Moves a taxable year onto a calendar year. With a start in April the shift is 13 - 4 = 9
  // months: April 2020 becomes January 2021, and 31 March 2021 becomes 31 December 2021. From the
  // period end on, dates stay as they are.
  return IncMonth(BDate, 13 - MonthOf(fBirthday));
}

int TTrust::GetTaxableCurrentYear() const {
  const int y = YearOf(CurDate);
  // Names a taxable year by the calendar year in which it ends. With a start in April, a CurDate
  // of 10 February 2021 gives 2021 and 10 May 2021 gives 2022.
  if (IsGraduatedRateEstateRuleDate(CurDate) && CurDate > EncodeDate(y, MonthOf(fBirthday), 1))
    return y + 1;
  return y;
}

int TTrust::GetCurrentYear() const {
  // An inter vivos trust keeps to calendar years even when CalcByTaxableYears is set. Unlike
  // TCorporation::GetCurrentYear, this override does not update fCurrentYear.
  if (fTrClass != TRCLS_INTERVIVOSIRREVOCABLE && CalcByTaxableYears) return GetTaxableCurrentYear();
  return YearOf(CurDate);
}

std::uint8_t TTrust::FinYearEndMonth(int Year) const {
  // Depends on EndOfCalcYear, so the answer can change as the projection moves on. In the last,
  // partly graduated stretch the stored month applies again, unless there are disabled
  // beneficiaries.
  if (CalcByTaxableYears && IsGraduatedRateEstate() && HasGraduatedTaxRates(EndOfCalcYear))
    return static_cast<std::uint8_t>(MonthOf(fBirthday));
  return TCorporation::FinYearEndMonth(Year);
}

std::uint8_t TTrust::FinYearEndDay(int Year) const {
  // Must stay the same condition as in FinYearEndMonth, or the day could belong to another month
  // than the one returned there. The length is taken for Year, so February gives 28 or 29.
  if (CalcByTaxableYears && IsGraduatedRateEstate() && HasGraduatedTaxRates(EndOfCalcYear))
    return static_cast<std::uint8_t>(DaysInAMonth(Year, MonthOf(fBirthday)));
  return TCorporation::FinYearEndDay(Year);
}

void TTrust::GetStartAndEndOfTheTaxableYear(TDateTime dt, bool TaxableYear, TDateTime& dtStart,
                                            TDateTime& dtEnd) const {
  const int y = YearOf(dt);
  const int startMonth = MonthOf(fBirthday);
  // dtStart is the end of the first month of the year, not its first day; 31 January and 31
  // December are the calendar year defaults.
  dtStart = EncodeDate(y, 1, 31);
  const bool ruleDate = IsGraduatedRateEstateRuleDate(dt);
  // For a start in April, a dt of 10 February 2021 lies before April and gives 30 April 2020,
  // while 10 May 2021 gives 30 April 2021.
  if (TaxableYear && ruleDate)
    dtStart = EndOfMonth(MonthOf(dt) < startMonth ? y - 1 : y, startMonth);
  dtEnd = EncodeDate(y, 12, 31);
  // In the partly graduated stretch dtEnd stays at 31 December, which makes a short year: with a
  // start of 15 April 2020, June 2023 gives 30 April to 31 December 2023.
  if (ruleDate && !IsPartlyGraduatedRateEstateRuleDate(dt) && TaxableYear) {
    const TDateTime m = IncMonth(dtStart, 11);
    // Eleven months after 30 April 2020 is 30 March 2021, so the date is moved to the month's end,
    // 31 March.
    dtEnd = EndOfMonth(YearOf(m), MonthOf(m));
  }
}

namespace {
// The last moment of the month before the month of d.
TDateTime EndOfPreviousMonth(TDateTime d) {
  int y, m, day;
  DecodeDate(d, y, m, day);
  return LastMoment(EncodeDate(y, m, 1) - 1);
}
}  // namespace

TDateTime TTrust::GetPreviousYearEnd(TDateTime dt) const {
  // The short last year does not reach back twelve months. With a start of 15 April 2020, 31
  // December 2023 leads to 31 March 2023, while 31 March 2023 leads to 31 March 2022.
  if (IsPartlyGraduatedRateEstateRuleDate(dt))
    return EndOfPreviousMonth(EncodeDate(YearOf(dt), MonthOf(fBirthday), 1));
  return IncMonth(dt, -12);
}

void TTrust::GetYearsList(TIntrList& ss, bool TaxableYears) const {
  ss.Clear();
  // For a start of 15 April 2020, taxable years and a last year of 2025, the year ends are 31
  // March 2021, 2022 and 2023, then 31 December 2023, 2024 and 2025.
  TDateTime b = EndOfPreviousMonth(fBirthday);
  if (TaxableYears && IsGraduatedRateEstate())
    b = IncMonth(b, 12);
  else
    b = LastMoment(EncodeDate(YearOf(b), 12, 31));
  // Both sides of the loop test are last moments, so the year end of the final year is still
  // included.
  const TDateTime last = LastMoment(EncodeDate(LifeExpYear(), 12, 31));
  while (b <= last) {
    // Earlier year ends are stepped through but not listed, as each one is reckoned from the one
    // before.
    if (b >= CurDate) ss.Add(static_cast<std::int32_t>(std::trunc(b)));
    const TDateTime yearEnd = LastMoment(EncodeDate(YearOf(b), 12, 31));
    // A year end already on 31 December moves on a year, so that the list always advances.
    if (TaxableYears && IsPartlyGraduatedRateEstateRuleDate(b + 1) && yearEnd > b)
      b = yearEnd;
    else
      b = IncMonth(b, 12);
  }
}

void TTrust::GetStringYearsList(TStringList& ss) const {
  ss.Clear();
  TIntrList days;
  GetYearsList(days, true);
  for (std::int32_t d : days) {
    const int y = YearOf(d);
    // The second field is one year higher in the partly graduated stretch. This tells apart two
    // year ends in one calendar year: 31 March 2023 gives "2023|2023|1" and 31 December 2023 gives
    // "2023|2024|1", each followed by the day number.
    std::string line = IntToStr(y) + "|" + IntToStr(IsPartlyGraduatedRateEstateRuleDate(d) ? y + 1 : y) +
                       "|" + (IsGraduatedRateEstateRuleDate(d) ? "1" : "0") + "|" +
                       FloatToStrDot(d);
    ss.Add(line);
  }
}

TDateTime TTrust::GetFirstCalcYear() const {
  const int y = YearOf(CurDate);
  TDateTime r = EncodeDate(y, 1, 1);
  if (IsGraduatedRateEstate()) {
    const int startMonth = MonthOf(fBirthday);
    // With a start of 15 April 2020, a CurDate of 10 February 2021 belongs to the year from 1
    // April 2020, and one of 10 May 2021 to that from 1 April 2021.
    r = EncodeDate(MonthOf(CurDate) < startMonth ? y - 1 : y, startMonth, 1);
  }
  // In the first year the trust's start is later than the first of the month, so 1 April 2020
  // becomes 15 April 2020.
  return std::max(r, fBirthday);
}

// ---------------------------------------------------------------------------------------------
// TJointVenture

std::unique_ptr<TParticipant> TJointVenture::NewInstance() const {
  return std::make_unique<TJointVenture>();
}

void TJointVenture::DecodeProps(const TStrArray2& AProps) {
  TParticipant::DecodeProps(AProps);
  // The relation code must be set by this point, since it decides the value; a code other than 161
  // gives 0.
  OutputUntil = (fRelStatus == 161) ? LifeExpYear() : 0;
}

int TJointVenture::GetCurrentYear() const {
  int y = YearOf(CurDate);
  // Unlike a corporation, this asks the accessors for the year end of year y and keeps no copy of
  // the result.
  if (YearEndDate(y, FinYearEndMonth(y), FinYearEndDay(y)) < CurDate) ++y;
  return y;
}

// ---------------------------------------------------------------------------------------------
// TCorpParticipant

std::unique_ptr<TParticipant> TCorpParticipant::NewInstance() const {
  return std::make_unique<TCorpParticipant>();
}

bool TCorpParticipant::EmployedBy(std::uint32_t CorpUID) const {
  return std::find(Employers.begin(), Employers.end(), CorpUID) != Employers.end();
}

void TCorpParticipant::AddEmployer(std::uint32_t CorpUID) {
  if (!EmployedBy(CorpUID)) Employers.push_back(CorpUID);
}

void TCorpParticipant::RemEmployer(std::uint32_t CorpUID) {
  // Removes every occurrence: AddEmployer prevents duplicates, but a decoded list is taken over as
  // stored.
  Employers.erase(std::remove(Employers.begin(), Employers.end(), CorpUID), Employers.end());
}

namespace {

// The employers: the delimiter "|", their count and each corporation UID, in base 62. The stored
// count decides the length; a count that no written text can hold (negative, or beyond any text
// length) is damage, and then the UIDs present are kept.
struct PropEmployers {
  static std::string Encode(const std::vector<std::uint32_t>& v) {
    std::string emp = "|" + IntToStr62(static_cast<std::uint32_t>(v.size()), 0);
    for (std::uint32_t uid : v) emp += "|" + IntToStr62(uid, 0);
    return emp;
  }
  static void Decode(std::vector<std::uint32_t>& v, const std::string& entry, const TPropValue&,
                     TCorpParticipant&) {
    std::string s = entry;
    std::string d = OpenDelimited(s);
    const std::int64_t count = StrToInt62(ExtractToken(s, d));
    std::vector<std::uint32_t> uids;
    while (!s.empty()) uids.push_back(ReadUID(ExtractToken(s, d)));
    const std::int64_t limit = std::max<std::int64_t>(1048576, std::int64_t(entry.size()));
    // With two UIDs present, a count of 1 keeps the first and a count of 3 adds a 0 for the third.
    // Without the limit, a damaged count could make resize ask for a huge amount of memory.
    if (count >= 0 && count <= limit) uids.resize(std::size_t(count), 0);
    v = std::move(uids);
  }
};

using FP = TPropFields<TCorpParticipant>;

// Property row 1 of a person of the corporate product: 3 entries (the last one unused).
constexpr TPropField<TCorpParticipant> kCorpPersonRow1[] = {
    FP::Field<&TCorpParticipant::SIN, PropInt>(0, 0),
    FP::Field<&TCorpParticipant::Employers, PropEmployers>(1),
    FP::Kept(2),
};
static_assert(PropIndexesDistinct(kCorpPersonRow1) && PropRowLength<TCorpParticipant>(kCorpPersonRow1) == 3);

}  // namespace

void TCorpParticipant::EncodeProps(TStrArray2& AProps) const {
  // Two rows are enough here, as this class writes row 1 and nothing beyond it.
  if (AProps.size() < 2) AProps.resize(2);
  TParticipant::EncodeProps(AProps);
  EncodePropRow<TCorpParticipant>(kCorpPersonRow1, *this, AProps[1]);
}

void TCorpParticipant::DecodeProps(const TStrArray2& AProps) {
  TParticipant::DecodeProps(AProps);
  if (AProps.size() < 2) return;
  DecodePropRow<TCorpParticipant>(kCorpPersonRow1, *this, AProps[1]);
}

// ---------------------------------------------------------------------------------------------
// Sorting a party list by kind

void TPartyList::SortPartiesByType() {
  struct Keyed {
    std::string Key;
    Slot S;
  };
  // The keys are compared as text, so positions are padded to four digits: a corporation at
  // position 12 gets "20012". Order within a group holds for positions up to 9999.
  auto pos = [](int p) { return FormatFloat("0000", p); };
  std::vector<Keyed> keyed;
  keyed.reserve(fItems.size());
  for (int i = 0; i < Count(); ++i) {
    TParty* p = fItems[std::size_t(i)].Ref;
    std::string key;
    // The null test has to come first, as the later branches read through p. The shared key puts
    // these entries at the end of group 5, ahead of groups 6 and 7.
    if (p == nullptr || p->ID == PARTY_ID_NONPARTY || p->ID == PARTY_ID_ESTATE) {
      key = "59999";
    } else if (dynamic_cast<TCorporation*>(p) != nullptr) {
      key = "2" + pos(i);
    } else if (typeid(*p) == typeid(TParty) || typeid(*p) == typeid(TCorpParticipant)) {
      key = "3" + pos(i);
    } else if (auto* pp = dynamic_cast<TParticipant*>(p); pp != nullptr && pp->Status() == 20) {
      key = "6" + pos(i);
    } else if (pp != nullptr && pp->Status() == 10) {
      // This group is ordered by party identifier and not by its position in the list.
      key = "7" + FormatFloat("0000", pp->ID);
    } else {
      key = "5" + pos(i);
    }
    // The slot is moved, not copied, as it may own its party. The emptied slots stay in fItems
    // until the clear below.
    keyed.push_back(Keyed{std::move(key), std::move(fItems[std::size_t(i)])});
  }
  // The sort must be stable, because the entries with key "59999" compare equal and keep their
  // list order only that way.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const Keyed& a, const Keyed& b) { return a.Key < b.Key; });
  fItems.clear();
  for (Keyed& k : keyed) fItems.push_back(std::move(k.S));
}

}  // namespace zq
