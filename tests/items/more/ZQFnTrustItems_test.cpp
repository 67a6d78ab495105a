// Trust distributions and allocations, beneficiaries, settlors, support received, the trust's
// automatic-withdrawal record and the US personal items.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/QvCrypt.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/more/ZQFnTrustItems.h"
#include "items/more/ZQFnUSItems.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;
namespace tr = zqtest::trusts;

// Tests create trust items with Make, reach their allocations with Alloc and address payment days
// with MonthEnd. The trust entries must be in the chart before Make looks one up, so the
// constructor adds them.
class TrustItemsTest : public ::testing::Test {
protected:
  // The product is a parameter so that derived fixtures can run the same helpers under another
  // one; it is handed to fx before the entries are added to its chart.
  explicit TrustItemsTest(TProduct product = PROD_GQ) : fx(product) { zqtest::AddTrustEntries(*fx.Chart); }

  // An item of the entry, owned by Owner, with every child entry of the chart, 2024 to 2030.
  template <class T>
  T* Make(std::int32_t EntryID, TParty* Owner, std::initializer_list<std::string> Settings = {}) {
    // Dates, owners and settings are in place before anything is decoded, and AfterLoaded comes
    // last, as after a real load. A null Owner leaves the owner list present but empty.
    TFinItem* fi = fx.NewItem(EntryID);
    fi->SetdtStart(EncodeDate(2024, 1, 1));
    fi->SetdtEnd(EncodeDate(2030, 12, 31));
    fi->ItemOwners = std::make_unique<TItemOwners>();
    if (Owner) fi->ItemOwners->AddShare(Owner, 100);
    for (const std::string& s : Settings) fi->SpecProps().Add(s);
    // The children exist and are decoded before the parent is, so the parent's DecodeSpecProps and
    // AfterLoaded can find them. They take the parent's dates.
    for (const auto& ce : fx.Entry(EntryID)->Children) {
      TFinItem* c = fx.NewItem(ce.get(), fi);
      c->SetdtStart(fi->dtStart());
      c->SetdtEnd(fi->dtEnd());
      c->DecodeSpecProps();
    }
    fi->DecodeSpecProps();
    fi->AfterLoaded();
    // The chart entry decides the class that is built. If it is not a T the cast gives null, which
    // is reported here.
    auto* t = ItemAs<T>(fi);
    EXPECT_NE(t, nullptr);
    return t;
  }
  // Finds the allocation by income type instead of by its place among the children. Beneficiaries
  // are passed here too, as they are distributions themselves.
  TTrBenefAllocation* Alloc(TTrustDistributions* d, TTrustIncomeType t) {
    TTrBenefAllocation* a = d->GetAllocItem(t);
    EXPECT_NE(a, nullptr) << int(t);
    return a;
  }
  // SinglePayments is keyed by whole day numbers, and payments sit on the last day of a month;
  // DaysInAMonth gives 29 for February 2024.
  static std::int32_t MonthEnd(int y, int m) { return std::int32_t(EncodeDate(y, m, DaysInAMonth(y, m))); }

  zqtest::PlanFixture fx;
};

TEST_F(TrustItemsTest, AnAllocationTakesItsTypeFromTheChartAndItsDefaultsFromTheType) {
  auto* d = Make<TTrustDistributions>(tr::kDistributions, fx.Trust);
  struct Case {
    TTrustIncomeType type;
    TCDivInpType inp;
  } cases[] = {{TIT_ELIGDIV, CDivINP_ALL}, {TIT_CAPITAL, CDivINP_MAN}, {TIT_CASH, CDivINP_DCLR}, {TIT_PNCASH, CDivINP_ALL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.type));
    EXPECT_EQ(Alloc(d, c.type)->InpType, c.inp);
  }
  // Promissory-note cash is paid once a year whatever is stored.
  TTrBenefAllocation* pn = Alloc(d, TIT_PNCASH);
  // Both stored values contradict the fixed timing on purpose: decoding must still give annual,
  // and must still report the frequency as selected.
  pn->SpecProps().SetValue("FREQ", "2");
  pn->SpecProps().SetValue("SFREQ", "0");
  pn->DecodeSpecProps();
  EXPECT_EQ(pn->Frequency, FREG_ANN);
  EXPECT_TRUE(pn->FrequencySelected);
  // An entry without a type is "other", which no set holds: no sum counts it.
  TTrBenefAllocation* other = Alloc(d, TIT_OTHERTYPE);
  // The 500 would show up in the sum over both sets if either held this type. The 70 put on the
  // income allocation afterwards proves that the sum does count a type it holds.
  other->SetNomValByYear(2024, 500);
  EXPECT_EQ(d->AllocationsNomValsByYear(DistributableIncomeTypes() + CashIncomeTypes(), 2024), 0);
  Alloc(d, TIT_INCOME)->SetNomValByYear(2024, 70);
  EXPECT_EQ(d->AllocationsNomValsByYear(DistributableIncomeTypes(), 2024), 70);
}

// Reading back is checked by encoding, decoding and encoding again: a setting lost or altered on
// the way makes the second text differ from the first.
TEST_F(TrustItemsTest, AnAllocationsSettingsReadBackAndBadOnesReadAsDefaults) {
  auto* d = Make<TTrustDistributions>(tr::kDistributions, fx.Trust);
  TTrBenefAllocation* a = Alloc(d, TIT_INCOME);
  a->InpType = CDivINP_PCNT;
  a->fInpPcnt = 12.5;
  a->YearFrom = 2026;
  a->Frequency = FREG_Quart;
  a->SinglePayments.PutVal(MonthEnd(2024, 3), 250);
  a->AutoWD = true;
  a->AutoWDYearFrom = 2027;
  a->AutoWDYearTo = 2029;
  a->EncodeSpecProps();
  const std::string text = a->SpecProps().Text();
  a->DecodeSpecProps();
  a->EncodeSpecProps();
  EXPECT_EQ(a->SpecProps().Text(), text);
  EXPECT_EQ(a->SinglePayments.GetVal(MonthEnd(2024, 3)), 250);
  // Three ranges meet here. The automatic withdrawal of 2027 to 2029 goes before the entered type,
  // so 2028 gives CDivINP_AUTOWD; the entered percentage applies from 2026; an earlier year is
  // manual.
  EXPECT_EQ(a->GetInpTypeForYear(2028, CDivINP_NONE, -1), CDivINP_AUTOWD);
  EXPECT_EQ(a->GetInpTypeForYear(2025, CDivINP_NONE, -1), CDivINP_MAN);  // before its first year
  EXPECT_EQ(a->GetInpTypeForYear(2026, CDivINP_NONE, -1), CDivINP_PCNT);

  // Each text damages one setting and leaves the others out, so every pass checks the defaults for
  // bad and for absent settings together. Eligible dividends are used because their default input
  // type is known to be CDivINP_ALL.
  for (const char* bad : {"InpType=99", "FREQ=-4", "YearFrom=1e300", "InpPcnt=nan"}) {
    SCOPED_TRACE(bad);
    TTrBenefAllocation* b = Alloc(d, TIT_ELIGDIV);
    b->SpecProps().Clear();
    b->SpecProps().Add(bad);
    b->DecodeSpecProps();
    EXPECT_EQ(b->InpType, CDivINP_ALL);
    EXPECT_EQ(b->Frequency, FREG_ANN);
    EXPECT_EQ(b->YearFrom, 0);
    EXPECT_EQ(b->fInpPcnt, 0);
  }
}

// One allocation goes through monthly, quarterly and annual timing in turn. Each SetPayValByYear
// has to clear the month ends of the timing before it, or the sums would exceed 1200.
TEST_F(TrustItemsTest, AYearsAmountIsSpreadOverTheMonthEndsOfTheTaxableYear) {
  TCurDateGuard date(std::int32_t(EncodeDate(2024, 3, 15)));
  auto* d = Make<TTrustDistributions>(tr::kDistributions, fx.Trust);
  TTrBenefAllocation* a = Alloc(d, TIT_INCOME);
  const TDateTime dec = EncodeDate(2024, 12, 31);

  a->Frequency = FREG_Monthly;
  a->SetPayValByYear(dec, 1200, fx.Trust);
  for (int m = 1; m <= 12; ++m) EXPECT_DOUBLE_EQ(a->SinglePayments.GetVal(MonthEnd(2024, m)), 100) << m;
  EXPECT_DOUBLE_EQ(a->PayValByYear(dec, fx.Trust, true, true), 1200);
  // The last argument asks for the full year. Without it the month ends before 15 March drop out;
  // 31 March is still ahead, so ten payments of 100 remain.
  EXPECT_DOUBLE_EQ(a->PayValByYear(dec, fx.Trust, true, false), 1000);  // January and February are past
  // The year's nominal value stays the full amount, whatever part of it has already gone by.
  EXPECT_EQ(a->NomValByYear(2024), 1200);

  a->Frequency = FREG_Quart;
  a->SetPayValByYear(dec, 1200, fx.Trust);
  // The months between the quarter ends must read 0, although the monthly pass left 100 on each of
  // them.
  for (int m = 1; m <= 12; ++m)
    EXPECT_DOUBLE_EQ(a->SinglePayments.GetVal(MonthEnd(2024, m)), m % 3 == 0 ? 300 : 0) << m;

  a->Frequency = FREG_ANN;
  a->SetPayValByYear(dec, 1200, fx.Trust);
  EXPECT_DOUBLE_EQ(a->SinglePayments.GetVal(MonthEnd(2024, 12)), 1200);
  // Summing the whole year finds anything left over: the 300s of the quarterly pass would raise
  // the result above 1200.
  EXPECT_DOUBLE_EQ(a->PayValForDates(EncodeDate(2024, 1, 1), dec, true), 1200);
}

// A range's value is the sum of the values at its month ends, from the end of the month of its
// first day to its last day: other days (28 February of a leap year, a year-number key) count for
// nothing, nor, unless the full value is asked, do the month ends before the plan date; a range of
// more than 1,200 months stops there.
TEST_F(TrustItemsTest, ARangesValueSumsTheValuesAtItsMonthEnds) {
  TCurDateGuard date(std::int32_t(EncodeDate(2024, 3, 15)));
  auto* d = Make<TTrustDistributions>(tr::kDistributions, fx.Trust);
  TTrBenefAllocation* a = Alloc(d, TIT_INCOME);
  // Both lists get the same values because PayValForDates and PayValByYear are checked against one
  // and PayValByYearManual against the other. The odd amounts differ from each other, so a value
  // wrongly taken in can be told from the sum.
  for (TIndDblList* l : {&a->SinglePayments, &a->ManualSinglePayments}) {
    for (int m = 1; m <= 12; ++m) l->PutVal(MonthEnd(2024, m), 100);
    l->PutVal(std::int32_t(EncodeDate(2024, 2, 28)), 1000);
    l->PutVal(2024, 5);
    l->PutVal(MonthEnd(2025, 1), 7);
    l->PutVal(MonthEnd(2023, 12), 9);
    l->PutVal(MonthEnd(2089, 12), 11);
    l->PutVal(MonthEnd(2090, 1), 13);
  }
  // From 29 February 2024 to 31 January 2025 there are eleven payments of 100 and the 7, so 1107.
  // To 28 February 2024 there are only the 9 and January's 100, since February's payment falls a
  // day later. From January 1990, 1,200 months end with December 2089: 9 + 1200 + 7 + 11 = 1227,
  // without the 13.
  struct Case {
    TDateTime from, to;
    bool full;
    double value;
  } cases[] = {
      {EncodeDate(2024, 1, 15), EncodeDate(2024, 12, 31), true, 1200},
      {EncodeDate(2024, 2, 29), EncodeDate(2025, 1, 31), true, 1107},
      {EncodeDate(2023, 12, 1), EncodeDate(2024, 2, 28), true, 109},
      {EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 31), false, 1000},
      {EncodeDate(2025, 2, 1), EncodeDate(2025, 12, 31), true, 0},
      {EncodeDate(1990, 1, 1), EncodeDate(2095, 12, 31), true, 1227},  // to December 2089
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.from)) + " " + std::to_string(int(c.to)));
    EXPECT_DOUBLE_EQ(a->PayValForDates(c.from, c.to, c.full), c.value);
  }
  const TDateTime dec = EncodeDate(2024, 12, 31);
  EXPECT_DOUBLE_EQ(a->PayValByYear(dec, fx.Trust, true, true), 1200);
  EXPECT_DOUBLE_EQ(a->PayValByYear(dec, fx.Trust, true, false), 1000);
  EXPECT_DOUBLE_EQ(a->PayValByYearManual(dec, fx.Trust, true), 1200);
}

// With CDivINP_ALLCASH the amount is divided by the periods still ahead, not by those of the whole
// year. On 10 March ten month ends remain, so each holds 120; on 10 November two remain, so each
// holds 600. Nothing is lost to the months gone, hence the value from now on is always the full
// 1200.
TEST_F(TrustItemsTest, AllOfTheCashOfTheCurrentYearIsPaidOverTheMonthsAndQuartersLeft) {
  fx.Trust->SetBirthday(EncodeDate(2005, 6, 1));
  const TDateTime dec = EncodeDate(2024, 12, 31);
  struct Case {
    int month;               // of the plan date
    TDivFreqType freq;
    double perPeriod;        // what each period from now on holds
    double fromNow;          // PayValByYear without the months gone
  } cases[] = {
      {3, FREG_Monthly, 1200.0 / 10, 1200},
      {11, FREG_Monthly, 1200.0 / 2, 1200},
      {3, FREG_Quart, 1200.0 / 4, 1200},  // four quarter ends lie ahead
      {11, FREG_Quart, 1200, 1200},       // only 31 December lies ahead
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.month) + " " + std::to_string(c.freq));
    TCurDateGuard date(std::int32_t(EncodeDate(2024, c.month, 10)));
    auto* d = Make<TTrustDistributions>(tr::kDistributions, fx.Trust);
    TTrBenefAllocation* a = Alloc(d, TIT_INCOME);
    a->InpType = CDivINP_ALLCASH;
    a->Frequency = c.freq;
    a->SetPayValByYear(dec, 1200, fx.Trust);
    EXPECT_DOUBLE_EQ(a->SinglePayments.GetVal(MonthEnd(2024, 12)), c.perPeriod);
    EXPECT_DOUBLE_EQ(a->PayValByYear(dec, fx.Trust, true, false), c.fromNow);
    // Asking for the full year gives no more than 1200 either, so no quarter end already past
    // holds a share.
    if (c.freq == FREG_Quart) { EXPECT_DOUBLE_EQ(a->PayValByYear(dec, fx.Trust, true, true), 1200); }
  }
}

// The cash is spread in the proportion of the income paid at each month end: 600 of 1200 is half,
// so an income payment of 100 brings 50 of cash. Months before 1 July get nothing.
TEST_F(TrustItemsTest, CashFollowsTheMonthlyTimingOfTheIncomeDistributions) {
  TCurDateGuard date(std::int32_t(EncodeDate(2024, 7, 1)));
  auto* d = Make<TTrustDistributions>(tr::kDistributions, fx.Trust);
  TTrBenefAllocation* inc = Alloc(d, TIT_INCOME);
  inc->Frequency = FREG_Monthly;
  // The income has to be spread first, because the cash call reads its timing from the
  // distributions passed as d.
  inc->SetPayValByYear(EncodeDate(2024, 12, 31), 1200, fx.Trust);
  TTrBenefAllocation* cash = Alloc(d, TIT_CASH);
  cash->SetPayValByYearForCash(EncodeDate(2024, 12, 31), 600, 1200, fx.Trust, d, false);
  EXPECT_DOUBLE_EQ(cash->SinglePayments.GetVal(MonthEnd(2024, 3)), 0);  // before the plan date
  EXPECT_DOUBLE_EQ(cash->SinglePayments.GetVal(MonthEnd(2024, 9)), 50);
  // An income total of 0 gives no proportion to follow. The month ends written by the call before
  // are emptied, yet the year's nominal value is still recorded as 600.
  cash->SetPayValByYearForCash(EncodeDate(2024, 12, 31), 600, 0, fx.Trust, d, false);
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(cash->SinglePayments.GetVal(MonthEnd(2024, m)), 0) << m;
  EXPECT_EQ(cash->NomValByYear(2024), 600);
}

// One call on the distributions reaches the trust's beneficiaries and its withdrawal record as
// well. Full distribution starts in 2027, the year of the deemed disposition, so automatic
// withdrawals set to run to 2030 are cut back to 2026, the last year before it.
TEST_F(TrustItemsTest, TheDeemedDispositionYearDistributesEverythingFromThenOn) {
  fx.Trust->SetDeemDisp(EncodeDate(2027, 5, 1));
  auto* d = Make<TTrustDistributions>(tr::kDistributions, fx.Trust);
  auto* benef = Make<TIncomeTrBenef>(tr::kIncomeBenef, fx.Trust);
  auto* wd = Make<TTrAutoWD>(tr::kTrAutoWD, fx.Trust);
  wd->AutoYearTo = 2030;
  Alloc(d, TIT_INCOME)->InpType = CDivINP_MAN;
  Alloc(d, TIT_INCOME)->AutoWDYearTo = 2030;
  d->SetPayAllForDistributionsFromDemDispYear(fx.Trust);
  EXPECT_EQ(Alloc(d, TIT_INCOME)->InpType, CDivINP_ALL);
  EXPECT_EQ(Alloc(d, TIT_INCOME)->YearFrom, 2027);
  EXPECT_EQ(Alloc(d, TIT_INCOME)->AutoWDYearTo, 2026);
  EXPECT_EQ(Alloc(benef, TIT_INCOME)->YearFrom, 2027);
  EXPECT_EQ(Alloc(benef, TIT_INCOME)->AutoWDYearTo, 2026);
  EXPECT_EQ(wd->AutoYearTo, 2026);
}

// The child is 17 in 2027 and 18 in 2028. Being disabled makes a beneficiary preferred even at 17,
// being infirm only from 18, which the last two rows show with nothing but the year changed.
TEST_F(TrustItemsTest, BeneficiariesAreClassifiedForTheTrustReturn) {
  auto* b = Make<TIncomeTrBenef>(tr::kIncomeBenef, fx.Trust);
  b->TrustUID = fx.Trust->UID;
  b->ParticipantUID = fx.Kid->UID;  // born 2010
  struct Case {
    int rel;
    bool nonRes, disabled, infirm;
    int year;
    bool minor, preferred, resident;
  } cases[] = {
      {50, false, false, false, 2027, true, false, true},    // 17, resident
      {50, false, true, false, 2027, true, true, false},     // disabled: also preferred, not resident
      {4, true, false, false, 2027, false, false, true},     // non-resident of another status
      {4, false, false, true, 2027, false, false, true},     // infirm at 17
      {4, false, false, true, 2028, false, true, true},      // infirm at 18
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rel * 10000 + c.year);
    // Status and all three flags are set on every pass, because the same party serves each case
    // and would otherwise keep what the row before gave it.
    fx.Kid->SetRelStatus(std::uint8_t(c.rel));
    fx.Kid->NonResident = c.nonRes;
    fx.Kid->SetDisabled(c.disabled);
    fx.Kid->SetInFirm(c.infirm);
    EXPECT_EQ(b->IsMinor(c.year), c.minor);
    EXPECT_EQ(b->IsPreferred(c.year), c.preferred);
    EXPECT_EQ(b->IsResident(c.year), c.resident);
    EXPECT_EQ(b->IsNonResident(), c.nonRes);
  }
  // Without its participant a beneficiary is none of these.
  b->ParticipantUID = 987654;
  // The UID belongs to no party. Each question must then answer false, and the name must be empty,
  // without the participant being used.
  EXPECT_FALSE(b->IsMinor(-1) || b->IsPreferred(-1) || b->IsResident(-1) || b->IsNonResident() ||
               b->IsDisabledInfirm());
  EXPECT_EQ(b->BeneficiaryName(), "");
}

// An allocation that still equals the old percentage is taken as following it, so 50 becomes 60,
// while one set to 40 is left alone. The capital allocation equals the old value too but keeps it
// because of its type.
TEST_F(TrustItemsTest, AnIncomeBeneficiarysAllocationsFollowItsPercentageUnlessEditedApart) {
  auto* b = Make<TIncomeTrBenef>(tr::kIncomeBenef, fx.Trust);
  // This sets the old percentage that the later change to 60 is measured against, so it has to
  // come before the allocations are given their own values.
  b->SetPercentageInterest(50);
  Alloc(b, TIT_ELIGDIV)->fInpPcnt = 50;
  Alloc(b, TIT_INCOME)->fInpPcnt = 40;
  Alloc(b, TIT_CAPITAL)->fInpPcnt = 50;  // a capital type: not an income beneficiary's
  b->SetPercentageInterest(60);
  EXPECT_EQ(b->PercentageInterest(), 60);
  EXPECT_EQ(Alloc(b, TIT_ELIGDIV)->fInpPcnt, 60);
  EXPECT_EQ(Alloc(b, TIT_INCOME)->fInpPcnt, 40);
  EXPECT_EQ(Alloc(b, TIT_CAPITAL)->fInpPcnt, 50);
}

TEST_F(TrustItemsTest, ABeneficiarysSettingsReadBackAndAnOlderCommaStillReads) {
  auto* b = Make<TIncomeTrBenef>(tr::kIncomeBenef, fx.Trust);
  b->ParticipantUID = fx.Kid->UID;
  b->TrustUID = fx.Trust->UID;
  b->SettlorUID = fx.Paul->UID;
  b->PercentageAlloc = 33.5;
  b->InterestsTypes = {TBI_IncIntPr, TBI_RetIncIntDl};
  b->Contingent = true;
  b->SetTrustName("Family Trust");
  b->EncodeSpecProps();
  // The number is written with a point, while decoding takes a comma as well, as the end of this
  // test shows.
  EXPECT_EQ(b->SpecProps().Values("PercentageAlloc"), "33.5");
  EXPECT_EQ(b->SpecProps().Values("ParticipantUID"), IntToStr62(fx.Kid->UID, 0));
  // Text taken before decoding is compared with text encoded after it, which covers the set of
  // interests, the flag and the names without checking each field.
  const std::string text = b->SpecProps().Text();
  b->DecodeSpecProps();
  b->EncodeSpecProps();
  EXPECT_EQ(b->SpecProps().Text(), text);
  EXPECT_EQ(b->ParticipantID(), fx.Kid->ID);
  EXPECT_EQ(b->BeneficiaryName(), fx.Kid->FirstName());
  b->SpecProps().SetValue("PercentageAlloc", "12,25");
  b->DecodeSpecProps();
  EXPECT_DOUBLE_EQ(b->PercentageAlloc, 12.25);
}

// A year with its own pay uses that pay; 2029 has none and falls back on the beneficiary's general
// percentage.
TEST_F(TrustItemsTest, TheInterestByYearCarriesItsLastYearIntoALaterEnd) {
  auto* b = Make<TIncomeTrBenef>(tr::kIncomeBenef, fx.Trust);
  TFinItem* pi = b->FIPercentageInterest;
  ASSERT_NE(pi, nullptr);
  fx.AddPay(pi, 2030, 25, {{fx.Trust, 100}});
  EXPECT_EQ(b->PercentageInterestByYear(2030), 25);
  EXPECT_EQ(b->PercentageInterestByYear(2029), b->PercentageInterest());
  b->ShiftDate(b->dtStart(), EncodeDate(2032, 12, 31), nullptr, true);
  // The loop below means something only if the shift has moved the end of the interest item too,
  // not just that of the beneficiary.
  ASSERT_EQ(YearOf(pi->dtEnd()), 2032);
  for (int y = 2031; y <= 2032; ++y) EXPECT_EQ(b->PercentageInterestByYear(y), 25) << y;
}

// Both debts belong to the trust and differ only in SettlorUID. BeforeDelete removes the one that
// names this settlor's participant, and leaves the other one and the settlor itself in the model.
TEST_F(TrustItemsTest, TheSettlorTakesTheTrustsLoansFromItAlong) {
  auto* s = Make<TTrSettlor>(tr::kSettlor, fx.Trust);
  s->ParticipantUID = fx.Paul->UID;
  s->TrustUID = fx.Trust->UID;
  TFinItem* mine = Make<TFinItem>(tr::kCorpDebt, fx.Trust, {"SettlorUID=" + IntToStr62(fx.Paul->UID, 0)});
  TFinItem* hers = Make<TFinItem>(tr::kCorpDebt, fx.Trust, {"SettlorUID=" + IntToStr62(fx.Mary->UID, 0)});
  (void)mine;
  const int before = fx.Model->Count();
  s->BeforeDelete();
  // Exactly one item fewer: mine is gone from here on and its pointer must not be used again.
  EXPECT_EQ(fx.Model->Count(), before - 1);
  TFinItemList left;
  fx.Model->FindByEntryID(&left, std::vector<std::int32_t>{tr::kCorpDebt}, true);
  ASSERT_EQ(left.Count(), 1);
  EXPECT_EQ(left.Get(0), hers);
  // Without its trust a settlor deletes nothing.
  s->TrustUID = 0;
  s->BeforeDelete();
  EXPECT_EQ(fx.Model->Count(), before - 1);
}

// The parties change sides: the pays name Paul, who gives, while the mirrored pays name the child,
// who owns the item, with the whole share. Years and amounts are carried over unchanged.
TEST_F(TrustItemsTest, SupportReceivedIsMirroredToItsParty) {
  auto* h = Make<TReceiveHelp>(tr::kReceiveHelp, fx.Kid);
  fx.AddPay(h, 2024, 3000, {{fx.Paul, 100}});
  fx.AddPay(h, 2025, 3100, {{fx.Paul, 100}});
  h->ApplyRate();
  ASSERT_NE(h->ReceiveItem, nullptr);
  ASSERT_EQ(h->ReceiveItem->Pays()->Count(), 2);
  const TPay* p = h->ReceiveItem->PayByYear(2025);
  EXPECT_EQ(p->NomVal(), 3100);
  ASSERT_EQ(p->Count(), 1);
  EXPECT_EQ(p->Get(0)->Party, fx.Kid);
  EXPECT_EQ(p->Get(0)->Share, 100);
}

// The entry numbers 1, 12 and 8 past the parent's show that each pointer found the child of its
// own kind, whatever its place among the children.
TEST_F(TrustItemsTest, TheAlterEgoTrustBindsItsChildrenByClass) {
  auto* ae = Make<TAlterEgoTrustTax>(tr::kAlterEgo, fx.Trust);
  EXPECT_EQ(ae->CG->Entry()->EntryID, tr::kAlterEgo + 1);
  EXPECT_EQ(ae->OtherDeductions->Entry()->EntryID, tr::kAlterEgo + 12);
  EXPECT_EQ(ae->RentalIncome->Entry()->EntryID, tr::kAlterEgo + 8);
}

// ---- the automatic-withdrawal record ----

TEST_F(TrustItemsTest, TheWithdrawalRecordKeepsEachPartysValuePerYear) {
  auto* wd = Make<TTrAutoWD>(tr::kTrAutoWD, fx.Trust);
  // Nothing was set for these, so they come from the item's own start and end.
  EXPECT_EQ(wd->AutoYearFrom, 2024);
  EXPECT_EQ(wd->AutoYearTo, 2030);
  wd->SetValByPartyYear(2025, fx.Paul->UID, 300);
  wd->SetValByPartyYear(2025, fx.Mary->UID, 400);
  bool changed = false;
  // 500 more for Paul, with 1,000 of cash of which Mary holds 400: 600 at most.
  wd->AddValByPartyYear(2025, fx.Paul->UID, 500, 1000, changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(wd->GetValByPartyYear(2025, fx.Paul->UID), 600);
  EXPECT_EQ(wd->GetValByPartyYear(2025, fx.Mary->UID), 400);
  EXPECT_EQ(wd->NomValByYear(2025), 1000);
  // The flag still holds true from the call above, so this also shows that the call writes false
  // itself when nothing changes.
  wd->AddValByPartyYear(2025, fx.Paul->UID, 0, 1000, changed);
  EXPECT_FALSE(changed);
  EXPECT_EQ(wd->GetValByPartyYear(2026, fx.Paul->UID), 0);

  // These values are kept by party ID, unlike the withdrawals above, which are kept by UID.
  wd->SetOptimizedIcomeValByPartyYear(2025, fx.Paul->ID, 12000);
  wd->SetOptimizedIcomeValByPartyYear(2025, fx.Paul->ID, 99);  // an existing value stays
  wd->SetOptimizedIcomeValByPartyYear(2025, fx.Mary->ID, 8000);
  EXPECT_EQ(wd->GetOptimizedIcomeValByPartyYear(2025, fx.Paul->ID), 12000);
  EXPECT_EQ(wd->GetOptimizedIcomeValByPartyYear(2025, fx.Mary->ID), 8000);
  // -1 stands for a year that was never set. As with the values, the first year written stays:
  // 2030 does not replace 2027.
  EXPECT_EQ(wd->GetOptimizedIcomeFromYear(fx.Paul->ID), -1);
  wd->SetOptimizedIcomeFromYear(fx.Paul->ID, 2027);
  wd->SetOptimizedIcomeFromYear(fx.Paul->ID, 2030);
  EXPECT_EQ(wd->GetOptimizedIcomeFromYear(fx.Paul->ID), 2027);

  wd->EncodeSpecProps();
  const std::string text = wd->SpecProps().Text();
  wd->DecodeSpecProps();
  wd->EncodeSpecProps();
  EXPECT_EQ(wd->SpecProps().Text(), text);
}

TEST_F(TrustItemsTest, DamagedWithdrawalTextsReadWithoutAFault) {
  auto* wd = Make<TTrAutoWD>(tr::kTrAutoWD, fx.Trust);
  // The texts are put on this pay, so it must exist before the loop; the values by party are kept
  // in its Props.
  fx.AddPay(wd, 2025, 70, {{fx.Trust, 100}});
  for (const char* props : {"", "|", ";;;", "abc", "zz|x;|5;", "\x01|1e400;"}) {
    SCOPED_TRACE(props);
    wd->PayByYear(2025)->SetProps(props);
    EXPECT_EQ(wd->GetValByPartyYear(2025, fx.Paul->UID), 0);
    bool changed = false;
    // Adding must work on top of the damaged text: the 10 has to be readable afterwards. The cash
    // of 1e9 is large enough that the limit plays no part.
    wd->AddValByPartyYear(2025, fx.Paul->UID, 10, 1e9, changed);
    EXPECT_EQ(wd->GetValByPartyYear(2025, fx.Paul->UID), 10);
  }
  for (const char* text : {"2025^;x~1;~;7~", "2025^~~~", "x^y"}) {
    SCOPED_TRACE(text);
    wd->SpecProps().SetValue("OptIncVals", text);
    wd->DecodeSpecProps();
    // A text that can't be read gives 0, the same as a party without a value.
    EXPECT_EQ(wd->GetOptimizedIcomeValByPartyYear(2025, 7), 0);
  }
}

// ---- the imported beneficiary ----

class ImportedBeneficiaryTest : public TrustItemsTest {
protected:
  ImportedBeneficiaryTest() : TrustItemsTest(PROD_KX) {}
  // Make has already run AfterLoaded before these three fields are set, so each test adds its pays
  // and then calls AfterLoaded, FinishEdit or SetPayers itself.
  TTrBeneficiaryImp* MakeImp(TDateTime YearEnd) {
    auto* b = Make<TTrBeneficiaryImp>(tr::kImpBenef, fx.Paul);
    b->TrYearEnd = YearEnd;
    b->TrYearNow = 2024;
    b->impDate = EncodeDate(2024, 1, 1);
    return b;
  }
};

TEST_F(ImportedBeneficiaryTest, TheTrustsYearsBecomeThePlansYears) {
  TCurDateGuard date(std::int32_t(EncodeDate(2024, 1, 1)));
  // A calendar trust year: the plan year's value is the pay's own.
  TTrBeneficiaryImp* cal = MakeImp(EncodeDate(2024, 12, 31));
  TTrBenefAllocation* a = Alloc(cal, TIT_INCOME);
  fx.AddPay(a, 2024, 1000, {{fx.Paul, 100}});
  fx.AddPay(a, 2025, 2000, {{fx.Paul, 100}});
  cal->AfterLoaded();
  EXPECT_DOUBLE_EQ(a->PayByYear(2025)->Val(), 2000);
  // A second guard moves the plan date on within the same test; the pay of 2024 then lies in the
  // past and rates 0.
  TCurDateGuard later(std::int32_t(EncodeDate(2025, 1, 1)));
  EXPECT_EQ(cal->ValRated(true, a->PayByYear(2024)), 0);  // a year before the plan date
  // A trust year ending in June, before 2017: its year ends in June of the plan year only.
  TCurDateGuard early(std::int32_t(EncodeDate(2014, 1, 1)));
  TTrBeneficiaryImp* june = MakeImp(EncodeDate(2014, 6, 30));
  TTrBenefAllocation* b = Alloc(june, TIT_INCOME);
  fx.AddPay(b, 2014, 1000, {{fx.Paul, 100}});
  fx.AddPay(b, 2015, 4000, {{fx.Paul, 100}});
  june->AfterLoaded();
  // Paid once a year, the amount falls at the trust's year end in June 2014, so it belongs to the
  // plan year 2014 whole.
  EXPECT_DOUBLE_EQ(june->ValRated(true, b->PayByYear(2014)), 1000);
  // Monthly payments of the June year are split: January to June from the trust year of 2014,
  // July to December from that of 2015.
  b->Frequency = FREG_Monthly;
  // The pay of 2014 now yields more than its own 1000, because the second half of the plan year is
  // taken from the next pay: 500 + 2000 = 2500.
  EXPECT_DOUBLE_EQ(june->ValRated(true, b->PayByYear(2014)), 1000.0 / 2 + 4000.0 / 2);
}

// Ordinary dividends count at 1.15 times their amount and other income as it is: 1150 + 200 =
// 1350. The pay of 2025 exists but holds 0, although that year has dividends of its own.
TEST_F(ImportedBeneficiaryTest, TheUnproratedValueIsThePlanYearsOnly) {
  TCurDateGuard date(std::int32_t(EncodeDate(2024, 1, 1)));
  TTrBeneficiaryImp* b = MakeImp(EncodeDate(2024, 12, 31));
  fx.AddPay(Alloc(b, TIT_ORDINDIV), 2024, 1000, {{fx.Paul, 100}});
  fx.AddPay(Alloc(b, TIT_ORDINDIV), 2025, 1000, {{fx.Paul, 100}});
  fx.AddPay(Alloc(b, TIT_INCOME), 2024, 200, {{fx.Paul, 100}});
  b->FinishEdit();
  TFinItem* u = b->UnproratedDistributions;
  ASSERT_NE(u, nullptr);
  ASSERT_NE(u->PayByYear(2024), nullptr);
  EXPECT_NEAR(u->PayByYear(2024)->Val(), 1000 * 1.15 + 200, 1e-9);
  EXPECT_EQ(u->PayByYear(2025)->Val(), 0);
  EXPECT_NEAR(b->GetTaxesByYear(2024), 1000 * 1.15 + 200, 1e-9);
}

TEST_F(ImportedBeneficiaryTest, PayersFollowTheBeneficiaryThenTheContingentOnes) {
  TCurDateGuard date(std::int32_t(EncodeDate(2024, 1, 1)));
  TTrBeneficiaryImp* b = MakeImp(EncodeDate(2024, 12, 31));
  TTrBenefAllocation* a = Alloc(b, TIT_INCOME);
  // The item now begins shortly before Paul's life ends, so the two pays fall on either side of
  // the change of payer.
  b->SetdtStart(EncodeDate(2058, 1, 1));
  fx.AddPay(a, 2060, 100, {{fx.Mary, 100}});  // Paul's life ends in 2060
  fx.AddPay(a, 2061, 100, {{fx.Mary, 100}});
  b->SetPayers();
  EXPECT_EQ(b->dtEnd(), fx.Paul->LifeExp);  // no contingent beneficiaries
  EXPECT_EQ(a->PayByYear(2060)->Get(0)->Party, fx.Paul);
  // The setting lists a party ID and its percentage. With a contingent beneficiary the item runs
  // on to the child's life expectancy, the child takes the pay of 2061, and Paul keeps that of
  // 2060, his last year.
  b->SpecProps().SetValue("ContBenef", std::to_string(fx.Kid->ID) + ":100");
  b->SetPayers();
  EXPECT_EQ(b->dtEnd(), fx.Kid->LifeExp);
  EXPECT_EQ(a->PayByYear(2061)->Get(0)->Party, fx.Kid);
  EXPECT_EQ(a->PayByYear(2060)->Get(0)->Party, fx.Paul);
  // Taxed in the settlors' hands, 30 percent in the beneficiary's.
  b->SpecProps().SetValue("TaxedInSettlorsHands", "1");
  b->SpecProps().SetValue("SettlorsIDs", std::to_string(fx.Mary->ID) + ":100");
  // The entry is a year and the percentage taxed to the beneficiary in it. The remaining 70
  // percent of 2060 goes to Mary, the only settlor listed.
  a->SpecProps().SetValue("PersDistrTaxedInBenefHands", "2060:30");
  b->SetPayers();
  const TPay* p = a->PayByYear(2060);
  EXPECT_DOUBLE_EQ(p->ShareVal(fx.Mary), 70);
  EXPECT_DOUBLE_EQ(p->ShareVal(fx.Paul), 30);
}

// ---- US personal items ----

class USItemsTest : public TrustItemsTest {
protected:
  USItemsTest() : TrustItemsTest(PROD_KXUS) {}
};

// The result is the sum of two parts kept in l: 5000 + 27500 = 32500. The item takes its three
// amounts from Val1 to Val3 and posts the result in RecaptureYear, but only once it has a pay of
// its own.
TEST_F(USItemsTest, AlimonyRecapture) {
  TAlimonyRecapture l;
  EXPECT_EQ(TAlimonyUS::GetRecapture(2025, 50000, 20000, 0, l), 32500);
  EXPECT_EQ(l.l5, 5000);
  EXPECT_EQ(l.l13, 27500);
  auto* al = Make<TAlimonyUS>(tr::kAlimony, fx.Paul, {"RecaptureYear=2027", "Val1=50000", "Val2=20000", "Val3=0"});
  al->NotifyEdit();  // no pays: no recapture
  EXPECT_TRUE(al->Recapture->Pays()->Empty());
  fx.AddPay(al, 2025, 50000, {{fx.Paul, 100}});
  al->NotifyEdit();
  ASSERT_EQ(al->Recapture->Pays()->Count(), 1);
  EXPECT_EQ(al->Recapture->PayByYear(2027)->NomVal(), 32500);
}

// NotifyEdit writes the deduction afresh each time, so the same pay can change hands. The current
// party decides which child is meant, and a pay for education in the same year gives the deduction
// back to the parent.
TEST_F(USItemsTest, AChildsMedicalExpensesMoveToTheChildUnlessStudying) {
  auto* med = Make<TMedicalUS>(tr::kMedical, fx.Paul);
  fx.AddPay(med, 2030, 800, {{fx.Paul, 100}});  // the child is 20
  TCurrentGuard<std::int32_t> party(CurrentPartyID, fx.Kid->ID);
  med->NotifyEdit();
  EXPECT_EQ(med->TaxDeduction->PayByYear(2030)->Get(0)->Party, fx.Kid);
  TFinItem* edu = Make<TFinItem>(tr::kEducation, fx.Kid);
  fx.AddPay(edu, 2030, 5000, {{fx.Kid, 100}});
  med->NotifyEdit();
  EXPECT_EQ(med->TaxDeduction->PayByYear(2030)->Get(0)->Party, fx.Paul);
  // Without a current party the deduction stays cleared.
  TCurrentGuard<std::int32_t> none(CurrentPartyID, 0);
  med->NotifyEdit();
  EXPECT_TRUE(med->TaxDeduction->Pays()->Empty());
}

// The age is tested for each party and the amount split by share. At 65 Paul still counts as
// before the limit, so all of 2035 goes there; at 66 his 60 percent moves over and Mary's 400
// stays behind.
TEST_F(USItemsTest, DisabilityBenefitsSplitAtTheMinimumRetirementAge) {
  auto* dis = Make<TTaxableDisabilityUS>(tr::kDisability, fx.Paul, {"MinRetAge=65"});
  fx.AddPay(dis, 2035, 1000, {{fx.Paul, 60}, {fx.Mary, 40}});  // Paul 65, Mary 63
  fx.AddPay(dis, 2036, 1000, {{fx.Paul, 60}, {fx.Mary, 40}});  // Paul 66
  dis->NotifyEdit();
  EXPECT_DOUBLE_EQ(dis->BeforeMinRetAge->PayByYear(2035)->NomVal(), 1000);
  EXPECT_DOUBLE_EQ(dis->AfterMinRetAge->PayByYear(2036)->NomVal(), 600);
  EXPECT_DOUBLE_EQ(dis->BeforeMinRetAge->PayByYear(2036)->NomVal(), 400);
}

// Only the difference is checked: the accounts are kept as text before the citizenship changes and
// must read differently after the next NotifyEdit.
TEST_F(USItemsTest, CitizenshipSwitchesTheIncomeCredit) {
  auto* inc = Make<TIncomeUS>(tr::kIncomeUS, fx.Paul);
  TCurrentGuard<std::int32_t> party(CurrentPartyID, fx.Paul->ID);
  fx.Paul->Citizenship = STAT_CIT_USRES;
  inc->NotifyEdit();
  const std::string off = inc->Accounts();
  fx.Paul->Citizenship = STAT_CIT_USCIT;
  inc->NotifyEdit();
  EXPECT_NE(inc->Accounts(), off);
}

}  // namespace
