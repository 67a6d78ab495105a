// Corporations, trusts, joint ventures and persons of the corporate product.
#include <gtest/gtest.h>

#include "tests/common/TestUtil.h"

#include <typeinfo>

#include "foundation/QvCrypt.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQStrings.h"

namespace zq {
namespace {

// Sets the taxable-year switch for a test and clears it again.
class TaxableYearsGuard {
public:
  TaxableYearsGuard() { CalcByTaxableYears = true; }
  // The destructor writes false rather than the earlier value, so guards must not be nested: the
  // end of an inner one would also switch off the outer one.
  ~TaxableYearsGuard() { CalcByTaxableYears = false; }
};

using zqtest::D;
// The last millisecond of a day. Period ends are compared against this, so a moment late on the
// closing day still belongs to the period, while the next midnight does not.
TDateTime Last(int y, int m, int d) { return EncodeDate(y, m, d) + EncodeTime(23, 59, 59, 999); }

TEST(TCrpShAgrText, ClearedAndFullRoundTrip) {
  TCrpShAgr a;
  // The text opens with its own separator, followed by seven fields: the agreement flag, then a
  // type and a wait for each of L, Dis and CI.
  EXPECT_EQ(a.Encode(), ",0,0,0,0,0,0,0");
  a.Agr = true;
  a.RdmTypeL = SHAGR_BUY;
  a.RdmWaitL = 3;
  a.RdmTypeDis = SHAGR_REDEEM;
  a.RdmWaitDis = -4;
  a.RdmTypeCI = SHAGR_SALE;
  a.RdmWaitCI = 12;
  EXPECT_EQ(a.Encode(), ",1,4,3,2,-4,5,12");
  EXPECT_EQ(a.Clone()->Encode(), a.Encode());
  TCrpShAgr b;
  // The first character decides the separator, so "|" reads as well as ",". Only two fields are
  // present: 1 sets Agr, 2 is SHAGR_REDEEM for RdmTypeL, and the fields that are missing end up 0.
  b.Decode("|1|2");
  EXPECT_TRUE(b.Agr);
  EXPECT_EQ(b.RdmTypeL, SHAGR_REDEEM);
  EXPECT_EQ(b.RdmWaitCI, 0);
}

// Gives the fields values that differ from an empty object, so that a column lost or swapped in a
// round trip shows up. FillTrust calls it too, because a trust is also a corporation.
void FillCorporation(TCorporation& c) {
  c.LifeExp = D(2060, 6, 30);
  c.OutputUntil = 2060;  // what every decoded corporation holds
  c.IsDead = true;
  c.fHolding = true;
  c.fNumEmpl = 12;
  c.CorpFlags = {CORPF_CCPC, CORPF_PSB, CORPF_CEI};
  c.Mission = "Build";
  c.Deficit = 1.5;
  c.Surplus = 2.25;
  c.ShAgr.Agr = true;
  c.ShAgr.RdmWaitCI = 9;
  c.DivFrequency = FREG_Quart;
  c.AutoWD = true;
  c.CapTabNote = "note";
  c.RedEqByPrfSh = true;
  c.PromNoteOutst = 1000;
  c.RDTOH2019 = c.UseNonCapLossesToReduceTaxableDividends = true;
  c.UseFarmLossesToReduceTaxableDividends = true;
  c.WindUp = true;
  c.WindUpYear1 = 2030;
  c.WindUpRedeemShares = c.WindUpTransLifeIns = c.WindUpSebsec164 = c.WindUpStopLossRule = true;
  c.WindUpMethod = WD_Sec88_2;
  c.PromNoteRate = 0.05;
  c.RdmPromNoteOutst = 7;
  c.AutoRedemYearFrom = 2026;
  c.AutoRedemYearTo = 2035;
  c.AutoRedeemSharesList = "1,2";
}

TEST(TCorporationRows, FullAndEmptyRoundTripsAndShortRowDefaults) {
  TCorporation c;
  FillCorporation(c);
  TStrArray2 rows;
  c.EncodeProps(rows);
  // Each class level owns one row: row 0 the participant, row 1 the corporation, row 2 the trust.
  // A plain corporation still yields three rows.
  ASSERT_EQ(rows.size(), 3u);
  ASSERT_EQ(rows[1].size(), 30u);
  const auto& r = rows[1];
  EXPECT_EQ(r[0], "Z1");  // bits 0, 5 and 6: 97 in base 62
  // The share agreement is nested as one column in its own text form. Its "," separators stay
  // inside the string and do not add columns to the row.
  EXPECT_EQ(r[5], ",1,0,0,0,0,0,9");
  EXPECT_EQ(r[6], "1");
  EXPECT_EQ(r[9], "1");  // corporation Booleans are "1"/"0"
  EXPECT_EQ(r[16], "1");
  EXPECT_EQ(r[12], "");
  EXPECT_EQ(r[18], "");
  EXPECT_EQ(r[19], "");
  EXPECT_EQ(r[23], "2");
  EXPECT_EQ(r[25], "0.05");
  EXPECT_EQ(rows[0][14], "-1");  // row 0 is the participant's, with its "-1"/"0" Booleans

  TCorporation q;
  // LifeExp has to be in place before DecodeProps, which derives OutputUntil from it. Without the
  // year 2060 here, the second encoding would differ from the first in row 0.
  q.LifeExp = c.LifeExp;
  q.DecodeProps(rows);
  TStrArray2 again;
  q.EncodeProps(again);
  EXPECT_EQ(again, rows);
  EXPECT_TRUE(q.CorpFlags.Contains(CORPF_PSB));
  EXPECT_FALSE(q.CorpFlags.Contains(CORPF_SBD));
  EXPECT_EQ(q.OutputUntil, 2060);  // always the life-expectancy year
  EXPECT_EQ(q.GetTaxVal(TAX_ASSETWDAUTO), 1);

  TCorporation empty, e2;
  // Decoding replaces OutputUntil with the life-expectancy year, so the source must hold that year
  // already for both encodings to match.
  empty.OutputUntil = empty.LifeExpYear();
  TStrArray2 er, er2;
  empty.EncodeProps(er);
  e2.DecodeProps(er);
  e2.EncodeProps(er2);
  EXPECT_EQ(er2, er);

  // An empty row 1: the defaults; higher flag bits are ignored.
  TCorporation s;
  s.LifeExp = D(2070, 1, 1);
  TStrArray2 shortRows{{}, {"zzz"}};
  s.DecodeProps(shortRows);
  // The flags occupy bits 0 to 6, hence the mask 0x7F: whatever "zzz" carries above bit 6 is
  // dropped and the lower bits are kept.
  EXPECT_EQ(s.CorpFlags.ToBits(), StrToInt62("zzz") & 0x7F);
  EXPECT_EQ(s.DivFrequency, FREG_Monthly);
  EXPECT_EQ(s.AutoRedemYearTo, 2070);
  EXPECT_EQ(s.WindUpMethod, WD_None);
  EXPECT_EQ(s.OutputUntil, 2070);

  // A wind-up without a method becomes a wind-up under section 84(2).
  TStrArray2 windUp{{}, std::vector<std::string>(30)};
  // Column 16 is the WindUp flag. The other 29 columns, the method's among them, stay empty.
  windUp[1][16] = "1";
  s.DecodeProps(windUp);
  EXPECT_EQ(s.WindUpMethod, WD_Sec84_2);
}

TEST(TCorporationYears, WindUpYearsAsTable) {
  // Under WD_Sec84_2 an active wind-up ends one year after WindUpYear1, so 2030 gives 2031; under
  // WD_Sec88_1 it ends in 2030 itself. Without WindUp no year is added and no year pays out. A
  // first year of 0 stays 0 instead of becoming 1.
  struct Case {
    bool windUp;
    int year1;
    TWindUpMethod method;
    int windUpYear;
    bool payOut2030, payOut2031;
  } cases[] = {
      {true, 2030, WD_Sec84_2, 2031, false, true},
      {true, 2030, WD_Sec88_1, 2030, true, false},
      {false, 2030, WD_Sec84_2, 2030, false, false},
      {true, 0, WD_Sec84_2, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.method) * 10000 + c.year1);
    TCorporation corp;
    corp.WindUp = c.windUp;
    corp.WindUpYear1 = c.year1;
    corp.WindUpMethod = c.method;
    EXPECT_EQ(corp.WindUpYear(), c.windUpYear);
    EXPECT_EQ(corp.WindUpPayOutDividendsYear(2030), c.payOut2030);
    EXPECT_EQ(corp.WindUpPayOutDividendsYear(2031), c.payOut2031);
    // Year 0 means no wind-up year is set, so there is no 31 December to compare with.
    if (c.windUpYear > 0) {
      EXPECT_EQ(corp.WindUpLifeExp(), D(c.windUpYear, 12, 31));
    }
  }
}

TEST(TCorporationYears, FiscalDatesAndCurrentYear) {
  // ConvertToFinDate moves a date forward by the days between the fiscal year end and 31 December,
  // so that the calendar year of the result is the fiscal year. For 30 June that is 184 days; for
  // 31 December the date stays as it is.
  struct Conv {
    TDateTime dt;
    int m, d;
    TDateTime expected;
  } conv[] = {
      {D(2024, 7, 1), 6, 30, D(2025, 1, 1)},     // + 184 days
      {D(2024, 7, 1), 12, 31, D(2024, 7, 1)},
      {D(2023, 3, 15), 2, 29, D(2024, 1, 14)},   // year end 1 March 2023: + 305 days
      {D(2024, 1, 10), 2, 29, D(2024, 11, 11)},  // 29 February 2024 exists: + 306 days
  };
  for (const Conv& c : conv) {
    SCOPED_TRACE(c.dt);
    EXPECT_EQ(TCorporation::ConvertToFinDate(c.dt, c.m, c.d), c.expected);
  }

  TCorporation corp;
  corp.fFinYearEndMonth = 6;
  corp.fFinYearEndDay = 30;
  // The fiscal year carries the number of the calendar year it ends in: 30 June 2025 is the last
  // day of 2025, and 1 July already counts as 2026.
  struct Cur {
    TDateTime date;
    int year;
  } cur[] = {{D(2025, 6, 30), 2025}, {D(2025, 7, 1), 2026}, {D(2025, 1, 1), 2025}};
  for (const Cur& c : cur) {
    SCOPED_TRACE(c.date);
    TCurDateGuard date(std::int32_t(c.date));
    EXPECT_EQ(corp.GetCurrentYear(), c.year);
    // GetCurrentYear also stores its result in fCurrentYear, so the call has a side effect that is
    // checked here.
    EXPECT_EQ(corp.fCurrentYear, c.year);
  }
  EXPECT_EQ(corp.NewRulesStartYear(), 2020);
  EXPECT_EQ(corp.ToFinDate(D(2024, 7, 1)), D(2025, 1, 1));
  corp.fFinYearEndMonth = 12;
  corp.fFinYearEndDay = 31;
  EXPECT_EQ(corp.NewRulesStartYear(), 2019);

  // A stored year end of 29 February is 1 March in a common year, as for the fiscal dates.
  corp.fFinYearEndMonth = 2;
  corp.fFinYearEndDay = 29;
  // With the year end taken as 1 March, this day is still the last one of fiscal 2025. A year end
  // cut back to 28 February would give 2026.
  TCurDateGuard date(std::int32_t(D(2025, 3, 1)));
  EXPECT_EQ(corp.GetCurrentYear(), 2025);
}

void FillTrust(TTrust& t) {
  FillCorporation(t);
  t.fTrClass = TRCLS_TESTAMENTARY;
  t.fTrType = TRTYPE_ALTEREGO;
  t.PercentageInterest = 40;
  t.fDeemDisp = 45000.25;
  t.fDivTime = 45001;
  // The trustees are moved into the list, which owns them from then on. Two are needed to show the
  // separator between list items.
  for (int id : {21, 22}) {
    auto p = std::make_unique<TParty>();
    p->ID = id;
    p->fFirstName = "T" + std::to_string(id);
    t.Trustees.Add(std::move(p));
  }
  // This number is above 2147483647, the largest signed 32-bit value, so a round trip through a
  // signed integer would not return it.
  t.KXFileNum = 4000000000u;
  // 62 is the smallest value that takes two digits in base 62, which makes the digit order visible
  // in the text.
  t.KXSolNum = 62;
  t.UserDeemDisp = t.fBenefPayTax = t.fTrustPayTax = true;
  t.DistributeTaxableCapitalGains = true;
  t.ilDivisionDateT3OverTime.PutVal(2025, 45700);
}

TEST(TTrustRows, FullAndShortRowsAndClone) {
  TTrust t;
  FillTrust(t);
  TStrArray2 rows;
  t.EncodeProps(rows);
  ASSERT_EQ(rows[2].size(), 13u);
  const auto& r = rows[2];
  EXPECT_EQ(r[0], "1");
  EXPECT_EQ(r[1], "10");
  EXPECT_EQ(r[3], "45000.25");
  // Separators are nested: ";" opens each trustee and "|" opens each of its fields, so the two
  // levels can be split one after the other.
  EXPECT_EQ(r[5], ";|21|0|T21|||0|0|0|||||0|||||;|22|0|T22|||0|0|0|||||0|||||");
  EXPECT_EQ(r[7], "01");  // 62 in base 62, least significant digit first
  EXPECT_EQ(r[11], "1");
  EXPECT_EQ(r[12], "2025:45700");

  TTrust q;
  q.LifeExp = t.LifeExp;
  q.DecodeProps(rows);
  TStrArray2 again;
  q.EncodeProps(again);
  EXPECT_EQ(again, rows);
  ASSERT_EQ(q.Trustees.Count(), 2);
  // Decoded trustees must point to the trust that now holds them, not to the one that was encoded.
  EXPECT_EQ(q.Trustees.Get(1)->Parent, &q);
  EXPECT_EQ(q.KXFileNum, 4000000000u);

  std::unique_ptr<TParticipant> c = t.CloneParticipant();
  // The clone is made through the base class, so the dynamic type is checked first; a clone cut
  // down to a base type would lack the trust's row.
  ASSERT_EQ(typeid(*c), typeid(TTrust));
  TStrArray2 cloned;
  c->EncodeProps(cloned);
  EXPECT_EQ(cloned, rows);

  // An empty row 2 reads DistributeTaxableCapitalGains as true; a missing row 2 keeps the
  // values of a new trust.
  TTrust s;
  s.DecodeProps(TStrArray2{{}, {}, {}});
  EXPECT_TRUE(s.DistributeTaxableCapitalGains);
  TTrust m;
  m.DecodeProps(TStrArray2{{}, {}});
  EXPECT_FALSE(m.DistributeTaxableCapitalGains);
  EXPECT_EQ(m.GetTaxVal(TAX_ASSETWDAUTO), 1);
}

TEST(TTrustClass, ClassificationAsTable) {
  // Class and type count together: an alter ego trust has a life interest when it is inter vivos
  // but not when it is testamentary. One column, settlorPays, serves three of the queries, which
  // agree in all of these cases.
  struct Case {
    TTrustClass cls;
    TTrustType type;
    bool lifeInterest, settlorPays, toSettlor, assetsOnly;
  } cases[] = {
      {TRCLS_INTERVIVOSIRREVOCABLE, TRTYPE_ALTEREGO, true, true, false, true},
      {TRCLS_TESTAMENTARY, TRTYPE_ALTEREGO, false, false, false, true},
      {TRCLS_TESTAMENTARY, TRTYPE_SPOUSAL, true, false, false, true},
      {TRCLS_INTERVIVOSIRREVOCABLE, TRTYPE_JOINTSPOUSAL, true, true, true, true},
      {TRCLS_INTERVIVOSIRREVOCABLE, TRTYPE_FAMILY, false, false, false, false},
      {TRCLS_NONE, TRTYPE_CHARITABLEREM, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.cls) * 100 + c.type);
    TTrust t;
    t.SetTrClass(c.cls);
    t.SetTrType(c.type);
    EXPECT_EQ(t.IsLifeInterest(), c.lifeInterest);
    EXPECT_EQ(t.SubjectToSettlorPayTaxes(), c.settlorPays);
    EXPECT_EQ(t.PaymentsToBeneficiariesOnly(), c.settlorPays);
    EXPECT_EQ(t.BusinessIncomePoolApplied(), c.settlorPays);
    EXPECT_EQ(t.IncomeAllocatedToSettlor(), c.toSettlor);
    EXPECT_EQ(t.DistributeAssetsOnlyOption(), c.assetsOnly);
  }
}

// A testamentary trust created 15 March 2023 with its last date in 2030.
class EstateTrust : public ::testing::Test {
protected:
  // The creation date drives the tests that use this fixture: 36 months from 15 March 2023 end on
  // 15 March 2026, and the March start makes taxable years run from March to February.
  EstateTrust() {
    t.fTrClass = TRCLS_TESTAMENTARY;
    t.fBirthday = D(2023, 3, 15);
    t.LifeExp = D(2030, 6, 1);
  }
  TTrust t;
};

TEST_F(EstateTrust, GraduatedRateDatesAsTable) {
  struct Case {
    TDateTime curDate;
    // The last day of the 36 months is included: 15 March 2026 is still true, 16 March is false.
    bool gre;
  } cur[] = {{D(2025, 6, 1), true}, {D(2026, 3, 15), true}, {D(2026, 3, 16), false}};
  for (const Case& c : cur) {
    SCOPED_TRACE(c.curDate);
    TCurDateGuard date(std::int32_t(c.curDate));
    EXPECT_EQ(t.IsGraduatedRateEstate(), c.gre);
    EXPECT_EQ(t.IsGraduatedRate(), c.gre);
  }

  TCurDateGuard date(std::int32_t(D(2025, 6, 1)));
  // The rule period runs on to the end of the calendar year in which the 36 months expire, not
  // just to 15 March 2026.
  EXPECT_EQ(t.GraduatedRatePeriodEnd(), Last(2026, 12, 31));
  // The rule period has two parts. Up to the last moment of 28 February 2026 the estate has just
  // graduated rates; from 1 March to 31 December 2026 it is partly graduated. A rule date is in
  // one part or the other, never both.
  struct Rule {
    TDateTime dt;
    bool ruleDate, partly, just;
  } rules[] = {
      {D(2025, 1, 10), true, false, true},
      {Last(2026, 2, 28), true, false, true},
      {D(2026, 3, 1), true, true, false},
      {Last(2026, 12, 31), true, true, false},
      {D(2027, 1, 1), false, false, false},
  };
  for (const Rule& r : rules) {
    SCOPED_TRACE(r.dt);
    EXPECT_EQ(t.IsGraduatedRateEstateRuleDate(r.dt), r.ruleDate);
    EXPECT_EQ(t.IsPartlyGraduatedRateEstateRuleDate(r.dt), r.partly);
    EXPECT_EQ(t.HasJustGraduatedTaxRates(r.dt), r.just);
    EXPECT_EQ(t.HasGraduatedTaxRates(r.dt), r.just);
  }
  // Disabled beneficiaries give graduated rates even after the estate's period has ended. The flag
  // is cleared again because the checks below use the same trust.
  t.HasDisabledBenefs = true;
  EXPECT_TRUE(t.HasGraduatedTaxRates(D(2027, 1, 1)));
  t.HasDisabledBenefs = false;

  // The start returned is the end of the first month, not its first day: the taxable year March
  // 2024 to February 2025 starts at 31 March 2024. In 2026 the taxable year is cut short and runs
  // from March to 31 December.
  struct Span {
    TDateTime dt;
    bool taxable;
    TDateTime start, end;
  } spans[] = {
      {D(2025, 1, 10), true, Last(2024, 3, 31), Last(2025, 2, 28)},
      {D(2025, 1, 10), false, D(2025, 1, 31), D(2025, 12, 31)},
      {D(2026, 6, 1), true, Last(2026, 3, 31), D(2026, 12, 31)},
  };
  for (const Span& s : spans) {
    // Adding the flag to the date gives the two cases of 10 January 2025 different trace numbers.
    SCOPED_TRACE(s.dt + s.taxable);
    TDateTime a = 0, b = 0;
    t.GetStartAndEndOfTheTaxableYear(s.dt, s.taxable, a, b);
    EXPECT_DOUBLE_EQ(a, s.start);
    EXPECT_DOUBLE_EQ(b, s.end);
  }

  // Within the short year of 2026 the previous year end is the close of February. For the earlier
  // date the result is simply the same day one year before.
  EXPECT_DOUBLE_EQ(t.GetPreviousYearEnd(D(2026, 6, 1)), Last(2026, 2, 28));
  EXPECT_EQ(t.GetPreviousYearEnd(D(2025, 1, 10)), D(2024, 1, 10));
  // The shift maps a March to February year onto a calendar year: March 2024 becomes January 2025
  // and February 2025 becomes December 2025. Dates after the graduated period, as on the next
  // line, are not moved.
  EXPECT_EQ(t.ToTaxDate(D(2025, 1, 10)), D(2025, 11, 10));  // 13 - 3 months on
  EXPECT_EQ(t.ToTaxDate(D(2027, 1, 1)), D(2027, 1, 1));
  EXPECT_EQ(t.GetFirstCalcYear(), D(2025, 3, 1));
}

TEST_F(EstateTrust, YearsListsAndTaxableYear) {
  auto days = [](std::initializer_list<TDateTime> dates) {
    std::vector<std::int32_t> r;
    for (TDateTime d : dates) r.push_back(std::int32_t(d));
    return r;
  };
  // GetYearsList starts from the current date, so the result depends on which TCurDateGuard is
  // alive at the call.
  auto list = [&](bool taxable) {
    TIntrList ss;
    t.GetYearsList(ss, taxable);
    return std::vector<std::int32_t>(ss.begin(), ss.end());
  };
  {
    TCurDateGuard date(std::int32_t(D(2024, 2, 1)));
    // The year 2026 appears twice: the last February year end is followed by the short year to 31
    // December. After that come calendar years, up to the one that holds the life expectancy of 1
    // June 2030.
    EXPECT_EQ(list(true), days({D(2024, 2, 28), D(2025, 2, 28), D(2026, 2, 28), D(2026, 12, 31),
                                D(2027, 12, 31), D(2028, 12, 31), D(2029, 12, 31), D(2030, 12, 31)}));
    EXPECT_EQ(list(false), days({D(2024, 12, 31), D(2025, 12, 31), D(2026, 12, 31),
                                 D(2027, 12, 31), D(2028, 12, 31), D(2029, 12, 31), D(2030, 12, 31)}));
  }
  TCurDateGuard date(std::int32_t(D(2025, 6, 1)));
  EXPECT_EQ(list(true), days({D(2026, 2, 28), D(2026, 12, 31), D(2027, 12, 31), D(2028, 12, 31),
                              D(2029, 12, 31), D(2030, 12, 31)}));
  TStringList ss;
  t.GetStringYearsList(ss);
  ASSERT_EQ(ss.Count(), 6);
  // The last part is the day number of the year end. Both entries of 2026 have 1 in the third
  // place, and the second number, 2026 or 2027, tells them apart; the ordinary year 2027 has 0
  // there.
  EXPECT_EQ(ss[0], "2026|2026|1|" + std::to_string(std::int32_t(D(2026, 2, 28))));
  EXPECT_EQ(ss[1], "2026|2027|1|" + std::to_string(std::int32_t(D(2026, 12, 31))));
  EXPECT_EQ(ss[2], "2027|2027|0|" + std::to_string(std::int32_t(D(2027, 12, 31))));

  // The taxable-year switch: taxable current year and year-end month of the estate.
  EXPECT_EQ(t.GetTaxableCurrentYear(), 2026);
  EXPECT_EQ(t.GetCurrentYear(), 2025);
  t.EndOfCalcYear = D(2025, 12, 31);
  EXPECT_EQ(t.FinYearEndMonth(2025), 12);
  {
    // The switch lasts only to the closing brace. While it is on, the estate answers with its
    // taxable year, 2026, and with the month it was created in, March.
    TaxableYearsGuard taxable;
    EXPECT_EQ(t.GetCurrentYear(), 2026);
    EXPECT_EQ(t.FinYearEndMonth(2025), 3);
    EXPECT_EQ(t.FinYearEndDay(2025), 31);
    // The switch alone is not enough: a trust of another class keeps its calendar values even
    // while it is on.
    t.fTrClass = TRCLS_INTERVIVOSIRREVOCABLE;
    EXPECT_EQ(t.GetCurrentYear(), 2025);
    EXPECT_EQ(t.FinYearEndMonth(2025), 12);
  }
  // The block above changed the class, and the taxable years below need the testamentary one
  // again.
  t.fTrClass = TRCLS_TESTAMENTARY;
  TCurDateGuard early(std::int32_t(D(2025, 2, 1)));
  // On 1 February 2025 the taxable year begun in March 2024 is still running, so it is 2025 and
  // its first day is 1 March 2024.
  EXPECT_EQ(t.GetTaxableCurrentYear(), 2025);
  EXPECT_EQ(t.GetFirstCalcYear(), D(2024, 3, 1));
}

TEST(TTrustYears, JanuaryStartEndsEveryListAndStartsTheYearBefore) {
  // A testamentary trust that starts in January is no graduated rate estate; its partly
  // graduated period starts on 1 January, the day after a calendar year end, and the list
  // must still move on.
  TTrust t;
  t.fTrClass = TRCLS_TESTAMENTARY;
  t.fBirthday = D(2023, 1, 15);
  t.LifeExp = D(2028, 1, 1);
  // The current date lies before the trust's creation, so the list opens with 31 December 2022 and
  // runs to 2028, seven entries in all.
  TCurDateGuard date(std::int32_t(D(2022, 12, 1)));
  TIntrList ss;
  t.GetYearsList(ss, true);
  std::vector<std::int32_t> got(ss.begin(), ss.end());
  std::vector<std::int32_t> want;
  for (int y = 2022; y <= 2028; ++y) want.push_back(std::int32_t(D(y, 12, 31)));
  EXPECT_EQ(got, want);
}

TEST(TJointVentureAndCorpParticipant, RowsAndYears) {
  for (std::uint8_t rel : {160, 161}) {
    SCOPED_TRACE(int(rel));
    TJointVenture jv;
    jv.fRelStatus = rel;
    jv.LifeExp = D(2040, 1, 1);
    TStrArray2 rows;
    jv.EncodeProps(rows);
    // Column 17 of row 0 holds OutputUntil. The planted 2077 must not survive decoding: status 161
    // takes the life-expectancy year 2040 instead, and status 160 gives 0.
    rows[0][17] = "2077";
    jv.DecodeProps(rows);
    EXPECT_EQ(jv.OutputUntil, rel == 161 ? 2040 : 0);
    EXPECT_EQ(typeid(*jv.Clone()), typeid(TJointVenture));
  }
  TJointVenture jv;
  jv.fFinYearEndMonth = 6;
  jv.fFinYearEndDay = 30;
  {
    TCurDateGuard date(std::int32_t(D(2025, 7, 1)));
    EXPECT_EQ(jv.GetCurrentYear(), 2026);
  }

  TCorpParticipant e;
  e.SIN = 123;
  e.AddEmployer(5);
  e.AddEmployer(70);
  // Adding an employer twice has no effect, which is why the encoded count is 2 and not 3.
  e.AddEmployer(5);
  TStrArray2 rows;
  e.EncodeProps(rows);
  ASSERT_EQ(rows[1].size(), 3u);
  EXPECT_EQ(rows[1][0], "123");
  // The count comes first, then the UIDs in base 62 with the lowest digit first: 70 is 8 + 1 * 62,
  // written "81".
  EXPECT_EQ(rows[1][1], "|2|5|81");
  TCorpParticipant d;
  d.DecodeProps(rows);
  EXPECT_EQ(d.SIN, 123);
  EXPECT_EQ(d.Employers, (std::vector<std::uint32_t>{5, 70}));
  EXPECT_TRUE(d.EmployedBy(70));
  d.RemEmployer(5);
  EXPECT_EQ(d.Employers, (std::vector<std::uint32_t>{70}));

  struct Case {
    const char* text;
    std::vector<std::uint32_t> employers;
  } cases[] = {
      {"", {}},
      {"|3|5", {5, 0, 0}},    // missing UIDs read as 0
      {",1,5,7", {5}},        // the count decides
      {"|zzzzz|5|7", {5, 7}},  // a count no text can hold is damage: the UIDs present stay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TCorpParticipant p;
    // Row 1 has only two of its three columns here, so decoding must also cope with a short row.
    p.DecodeProps(TStrArray2{{}, {"0", c.text}});
    EXPECT_EQ(p.Employers, c.employers);
  }
}


TEST(PartyKinds, EveryKindRoundTripsEmptyAndFullThroughClone) {
  // Clone copies the record fields, then the rows of the object's own class through EncodeProps
  // and DecodeProps, so the rows of a clone equal the rows of its source.
  auto fullJV = [] {
    auto p = std::make_unique<TJointVenture>();
    p->fRelStatus = 161;
    p->LifeExp = D(2050, 1, 1);
    // This must equal the year of LifeExp: decoding with status 161 derives it again, and another
    // value would make the clone's rows differ.
    p->OutputUntil = 2050;
    p->Company = "JV Co";
    return std::unique_ptr<TParticipant>(std::move(p));
  };
  auto fullEmployee = [] {
    auto p = std::make_unique<TCorpParticipant>();
    p->SIN = 42;
    p->AddEmployer(700);
    p->Email = "e@x";
    return std::unique_ptr<TParticipant>(std::move(p));
  };
  auto fullCorp = [] {
    auto p = std::make_unique<TCorporation>();
    FillCorporation(*p);
    return std::unique_ptr<TParticipant>(std::move(p));
  };
  auto fullTrust = [] {
    auto p = std::make_unique<TTrust>();
    FillTrust(*p);
    return std::unique_ptr<TParticipant>(std::move(p));
  };
  // Base-class pointers let one loop check each kind, empty and filled; what is encoded and cloned
  // then depends on virtual dispatch alone.
  std::vector<std::unique_ptr<TParticipant>> kinds;
  kinds.push_back(std::make_unique<TParticipant>());
  kinds.push_back(std::make_unique<TCorporation>());
  kinds.push_back(std::make_unique<TTrust>());
  kinds.push_back(std::make_unique<TJointVenture>());
  kinds.push_back(std::make_unique<TCorpParticipant>());
  kinds.push_back(fullCorp());
  kinds.push_back(fullTrust());
  kinds.push_back(fullJV());
  kinds.push_back(fullEmployee());
  // The cast in the loop also matches TTrust, which derives from TCorporation, so trusts get the
  // same adjustment of OutputUntil before they are cloned.
  for (const auto& p : kinds) {
    SCOPED_TRACE(typeid(*p).name());
    // A decoded corporation always holds its life-expectancy year as OutputUntil.
    if (dynamic_cast<TCorporation*>(p.get()) != nullptr) p->OutputUntil = p->LifeExpYear();
    std::unique_ptr<TParticipant> c = p->CloneParticipant();
    EXPECT_EQ(typeid(*c), typeid(*p));
    TStrArray2 a, b;
    p->EncodeProps(a);
    c->EncodeProps(b);
    EXPECT_EQ(b, a);
    // At least three rows come from each kind, even those that fill fewer, so rows 0 to 2 can be
    // indexed without a size check.
    EXPECT_GE(a.size(), 3u);
  }
}

}  // namespace
}  // namespace zq
