// The Quebec return of the Canadian engine: income and deductions down to taxable income, the
// credits and the income tax, the contributions and refundable credits, and the tax on split
// income, with the work records filled directly.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPay.h"
#include "items/loans/ZQFnResidences.h"
#include "model/ZQFnInsNeedHdr.h"
#include "model/ZQFnModels.h"
#include "platform/ZQDateTime.h"
#include "tests/projection/personal/KXEngineFixture.h"

namespace zqtest {
namespace {

using namespace zq;

// The tests drive the Quebec part of TKXEngine one pass at a time. Each engine test builds a KXQc,
// writes the figures a pass needs into person records or plan accounts, runs the pass and checks
// the numbered Quebec lines, the record fields and sometimes the accounts posted. The passes share
// state through those records, so a test of a later pass sets by hand what an earlier one would
// have left, such as QCTaxableIncome or QCLine430. The formulas for premiums, donations and
// similar amounts are static and are checked without an engine. Two tests run the whole return
// through CalcQuebecReturns.
constexpr double kQcEps = 1e-9;

// An engine in Year for Paul (2) and Mary (3), both living in Quebec, the year accounts bound.
struct KXQc : KXPlan {
  TKXEngine e{fx.Model.get()};
  explicit KXQc(std::initializer_list<std::int32_t> Persons = {2, 3}, std::int32_t Year = 2024) {
    Years(2023, 2026, Persons);
    // These accounts are created before PrepareYearAccounts and At run, because a slot can only be
    // bound to an account that already exists.
    for (const char* a : {"TC_CH", "TC_M", "TD_NI_BIL", "TI_D_L", "TI_D_L_8511", "TI_D_G_8511"}) B().FindOrAdd(a);
    e.PrepareYearAccounts(true);
    // The child (4) gets a Quebec residence as well as the two principals. Entry 894 is the one
    // the engine takes for Quebec here; a person under 892 is left out of the Quebec returns.
    for (std::int32_t p : {2, 3, 4}) md().Residences->Add(p, 2000, 894);
    // This work object is made for one year, so a test that moves to another year with At must
    // also replace it.
    e.CGDeductionWork = std::make_unique<TAccountDate>(Year);
    e.PrincipalCount = 2;
    // The year is set before the person, and both must be in place before a single pass is called,
    // since the passes take neither as an argument.
    At(Year);
    Person(2);
  }
  void At(std::int32_t Year) {
    // CurYear comes first because BindYearAccountDates gets no year of its own. The result of
    // Find("2136") is dereferenced unchecked, so the plan must already hold that account.
    e.CurYear = Year;
    e.BindYearAccountDates();
    e.YearPersons = B().Find("2136")->Find(Year);
  }
  TKXPersonRec* Rec(std::int32_t id) { return e.GetPersonRecord(id, true); }
  void Person(std::int32_t id) {
    e.CurPersonID = id;
    e.CurParticipant = md().GetParticipantByID(id);
    e.CurPersonRec = Rec(id);
    // SpouseRec is worked out at this moment only. A test that calls Couple() after construction
    // must call Person() again, or the engine keeps the null spouse from the constructor.
    e.SpouseRec = e.CurPersonRec->Spouse ? Rec(e.CurPersonRec->Spouse->ID) : nullptr;
  }
  void Couple() {
    // The link is written on both records, so either person can be the current one and find the
    // other.
    for (auto [self, other] : {std::pair{2, 3}, std::pair{3, 2}}) {
      Rec(self)->Spouse = md().GetParticipantByID(other);
      Rec(self)->SpouseID = other;
    }
  }
  void Put(const char* Account, std::int32_t Person, double V, std::int32_t Year = 2024) {
    // Account and date are created when absent, so a test can use an account the constructor did
    // not prepare.
    B().FindOrAdd(Account)->FindOrAdd(Year)->SetVal(Person, V);
  }
  // A value of the year in a bound account date (the slot's account must exist before binding).
  void PutIn(TKXAcc Slot, std::int32_t Person, double V) { e.AD(Slot)->SetVal(Person, V); }
  double Line(std::int32_t id, std::int32_t Key) const { return e.QuebecLine(id, Key); }

  // A residence item of the person in Quebec with NAME=VALUE properties.
  TFinItem* Residence(TParticipant* Who, std::initializer_list<std::pair<const char*, const char*>> Props) {
    // The header entry and its child are added once per fixture, so further residences reuse them.
    if (!fx.Entry(880)) {
      fx.AddEntry(880, 0, 1)->fHint = "Residences";
      fx.AddEntry(894, ItemClassIndex(ItemClassOf(icl::TResidence)), 2, FP_ALL, fx.Entry(880));
    }
    TFinItem* header = fx.NewItem(880);
    header->ItemOwners = std::make_unique<TItemOwners>();
    // Ownership sits on the header item, while the residence below it carries a payment from 2000
    // with the person at 100.
    header->ItemOwners->AddShare(Who, kOwnerFlagOwner);
    TFinItem* item = fx.NewItem(894, header);
    fx.AddPay(item, 2000, 0, {{Who, 100}});
    if (!item->lSpecProps) item->lSpecProps = std::make_unique<TFinItemSplecProps>();
    for (auto [n, v] : Props) item->lSpecProps->SetValue(n, v);
    return item;
  }
  // An item of the entry owned by the person.
  TFinItem* Owned(std::int32_t EntryID, TParticipant* Who) {
    // The entry is added on first use, so a test can pass an entry number the fixture does not
    // have yet.
    if (!fx.Entry(EntryID)) fx.AddEntry(EntryID, 0, 1);
    TFinItem* item = fx.NewItem(EntryID);
    item->ItemOwners = std::make_unique<TItemOwners>();
    item->ItemOwners->AddShare(Who, kOwnerFlagOwner);
    return item;
  }
};

// The static formulas take their year from this value, and its first member stays null.
const TKXEngine::TTaxYear kQcTax2024{nullptr, 2024};

// ---------------------------------------------------------------------------------------------
// Income and deductions

TEST(KXQuebecIncome, WorkerDeductionIsAShareOfWorkIncomeUpToItsMaximum) {
  struct Case {
    double employment, business, expected;
  } cases[] = {
      {40000, 0, 1315},     // 0.06 x 40000 = 2400 above the maximum
      {10000, 0, 600},      // 0.06 x 10000
      {10000, -30000, 0},   // a business loss larger than the wages: no deduction, not a negative one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.employment + c.business);
    KXQc k;
    k.Rec(2)->EmploymentIncome = c.employment;
    k.Rec(2)->SelfEmploymentIncome = c.business;
    k.Rec(2)->TotalIncome = c.employment + c.business;  // the federal return's
    k.e.QuebecIncomeAndDeductions();
    EXPECT_NEAR(k.Line(2, 201), c.expected, kQcEps);
    EXPECT_NEAR(k.Line(2, 199), c.employment + c.business, kQcEps);
    EXPECT_NEAR(k.Rec(2)->QCEmploymentIncome, c.employment, kQcEps);
  }
}

// Federal total income that no Quebec line names (10,000 entered only as taxable income) is other
// income on line 154; Quebec's own amounts are not taken for it.
TEST(KXQuebecIncome, FederalIncomeThatNoLineNamesIsOtherIncome) {
  struct Case {
    const char* name;
    double federalTotal, otherIncome, quebecOnly, line154, line199;
  } cases[] = {
      {"10,000 only as taxable income", 60000, 0, 0, 10000, 60000},
      {"named other income", 55000, 5000, 0, 5000, 55000},
      {"both", 60000, 5000, 0, 10000, 60000},
      {"a Quebec-only amount", 50000, 0, 500, 0, 50500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KXQc k;
    k.Rec(2)->EmploymentIncome = 50000;
    k.Rec(2)->OtherIncome = c.otherIncome;
    k.Rec(2)->TotalIncome = c.federalTotal;
    k.Put("TC_MPQ", 2, c.quebecOnly);
    k.e.QuebecIncomeAndDeductions();
    EXPECT_NEAR(k.Line(2, 154), c.line154, kQcEps);
    EXPECT_NEAR(k.Line(2, 199), c.line199, kQcEps);
    EXPECT_NEAR(k.Rec(2)->QCLine154, c.line154, kQcEps);
  }
}

TEST(KXQuebecIncome, InvestmentExpensesAboveInvestmentIncomeAreAddedBackToNetIncome) {
  KXQc k;
  k.Put("TI_INT", 2, 2000);    // line 130
  k.Put("TD_NI_CAR", 2, 5000);  // line 231
  k.Rec(2)->EmploymentIncome = 50000;
  k.e.QuebecIncomeAndDeductions();
  EXPECT_NEAR(k.Line(2, 130), 2000, kQcEps);
  EXPECT_NEAR(k.Line(2, 231), 5000, kQcEps);
  // Expenses of 5000 against investment income of 2000 leave 3000 to add back.
  EXPECT_NEAR(k.Line(2, 260), 3000, kQcEps);
  // The worker deduction is at its maximum, as 0.06 x 50000 = 3000 is above 1315. Net income is
  // then 52000 - 6315 + 3000 = 48685.
  const double deductions = 1315 + 5000;
  EXPECT_NEAR(k.Line(2, 254), deductions, kQcEps);
  EXPECT_NEAR(k.Rec(2)->QCNetIncome, 52000 - deductions + 3000, kQcEps);
  EXPECT_NEAR(k.Rec(2)->QCTaxableIncome, k.Rec(2)->QCNetIncome, kQcEps);
  // Only the investment expenses count here; the worker deduction of 1315 is not part of this
  // figure.
  EXPECT_NEAR(k.Rec(2)->QCContributionDeductions, 5000, kQcEps);
}

TEST(KXQuebecIncome, DeductionsAboveNetIncomeLeaveTaxableIncomeAtZero) {
  KXQc k;
  k.Rec(2)->EmploymentIncome = 10000;
  k.Rec(2)->NetTaxableCapitalGains = 8000;  // line 290
  k.Rec(2)->FederalSupplements = 5000;      // line 295
  k.e.QuebecIncomeAndDeductions();
  EXPECT_NEAR(k.Line(2, 279), 10000 - 600, kQcEps);
  EXPECT_NEAR(k.Line(2, 298), 13000, kQcEps);
  EXPECT_DOUBLE_EQ(k.Line(2, 299), 0);
  EXPECT_DOUBLE_EQ(k.Rec(2)->ProvTax, 0);
  EXPECT_DOUBLE_EQ(k.Rec(2)->QCTaxableIncome, 0);
}

TEST(KXQuebecIncome, SplitIncomeIsDeductedOnlyWhenItsTaxApplies) {
  for (bool tosi : {false, true}) {
    SCOPED_TRACE(tosi);
    KXQc k;
    k.Put("T1206s4", 2, 700);
    k.Put("850", 2, 100);
    k.Rec(2)->TOSIApplies = tosi;
    k.e.QuebecIncomeAndDeductions();
    // The 100 in account 850 is deducted either way; the 700 of split income joins it only when
    // TOSIApplies is set.
    EXPECT_NEAR(k.Line(2, 250), tosi ? 800 : 100, kQcEps);
    EXPECT_NEAR(k.Rec(2)->QCLine250, k.Line(2, 250), kQcEps);
  }
}

TEST(KXQuebecIncome, ResidenceFiguresCountInTheFirstYearOnly) {
  KXQc k;
  k.Residence(k.fx.Paul, {{"PQ_CORR", "1000"}, {"PQ_STRAT", "250"}});
  k.Rec(2)->EmploymentIncome = 20000;
  k.e.QuebecIncomeAndDeductions();
  EXPECT_NEAR(k.Line(2, 105), 1000, kQcEps);
  EXPECT_NEAR(k.Line(2, 199), 21000, kQcEps);
  EXPECT_NEAR(k.Rec(2)->ProvBasicTax, 21000, kQcEps);
  EXPECT_NEAR(k.Line(2, 287), 250, kQcEps);

  // The next year: neither line, and no value kept from the first year's return.
  k.At(2025);
  k.e.CGDeductionWork = std::make_unique<TAccountDate>(2025);
  k.e.QuebecIncomeAndDeductions();
  // The test is for a missing line, not a zero one: a line left in the table from 2024 would fail
  // it even if its value had been cleared.
  EXPECT_FALSE(k.e.QuebecLinesOf(2).ValueExists(105));
  EXPECT_FALSE(k.e.QuebecLinesOf(2).ValueExists(287));
  // The employment income stays on the record from the first year, so 20000 remains once the 1000
  // of PQ_CORR is gone.
  EXPECT_NEAR(k.Line(2, 199), 20000, kQcEps);
}

TEST(KXQuebecIncome, ResidenceTextThatIsNotANumberReadsZero) {
  KXQc k;
  // "nan" is a separate case from "abc", because C library parsing accepts it as a floating-point
  // value, and a NaN would then spread through every sum it enters.
  k.Residence(k.fx.Paul, {{"PQ_CORR", "abc"}, {"PQ_STRAT", "nan"}});
  k.e.QuebecIncomeAndDeductions();
  EXPECT_DOUBLE_EQ(k.Line(2, 105), 0);
  // This tells a line written with 0 apart from one that was not written.
  EXPECT_TRUE(k.e.QuebecLinesOf(2).ValueExists(287));
  EXPECT_DOUBLE_EQ(k.Line(2, 287), 0);
}

// Every figure a return leaves: the record's fields and the lines of its table.
std::string QcDigest(KXQc& k, std::int32_t id) {
  const TKXPersonRec* r = k.Rec(id);
  std::ostringstream s;
  // Twelve significant digits hide rounding noise in the last places, yet a real difference still
  // changes the text.
  s.precision(12);
  s << r->ProvTax << "|" << r->CreditTotal << "|" << r->QCNetIncome << "|" << r->QCTaxableIncome << "|"
    << r->QCLine430 << "|" << r->QCMedical << "|" << r->QCContributionBase << "|" << r->QCContributionDeductions;
  const TIndDblList& L = k.e.QuebecLinesOf(id);
  // Index and value both go into the text, so an extra or missing line shows up as well as a
  // changed amount.
  for (int i = 0; i < L.Count(); ++i) s << ";" << L.Items(i)->Ind << "=" << L.Items(i)->Val;
  return s.str();
}

// Only Paul has capital gains and only Mary has investment expenses, so a figure that leaks from
// one return into the other changes Mary's carry-over.
void QcHousehold(KXQc& k) {
  k.Couple();
  k.Rec(2)->EmploymentIncome = 50000;
  k.Rec(2)->NetTaxableCapitalGains = 10000;  // Paul's line 290
  k.Rec(2)->TaxableCapitalGains = 10000;
  k.Rec(3)->EmploymentIncome = 30000;
  k.Put("TD_NI_CAR", 3, 400);
}

TEST(KXQuebecReturn, TwoResidentsGetTheSameReturnsInEitherOrder) {
  // The two plans differ only in the order in which the persons are listed.
  KXQc a({2, 3}), b({3, 2});
  QcHousehold(a);
  QcHousehold(b);
  // True asks for the estimate and false for the final run. QuebecCreditsAndTax and
  // QuebecContributionsAndCredits take the opposite flag, where true means final.
  a.e.CalcQuebecReturns(true);
  b.e.CalcQuebecReturns(true);
  EXPECT_EQ(QcDigest(a, 2), QcDigest(b, 2));
  EXPECT_EQ(QcDigest(a, 3), QcDigest(b, 3));
  // Mary's carry-over of investment expenses never reads Paul's capital gains.
  EXPECT_DOUBLE_EQ(a.Line(3, 252), 0);
  // Mary has no investment income, so her 400 is deducted and added back in full: 30000 - 1315 =
  // 28685.
  EXPECT_NEAR(a.Rec(3)->QCNetIncome, 30000 - 1315 - 400 + 400, kQcEps);

  // The final run after the estimate recomputes the same returns.
  const std::string paul = QcDigest(a, 2), mary = QcDigest(a, 3);
  // This run starts from records that already hold the estimate's results, so an amount that was
  // added to instead of set afresh would show as a different digest.
  a.e.CalcQuebecReturns(false);
  EXPECT_EQ(QcDigest(a, 2), paul);
  EXPECT_EQ(QcDigest(a, 3), mary);
}

TEST(KXQuebecReturn, PersonsOutsideQuebecAreLeftAlone) {
  KXQc k;
  // The constructor's residences are dropped first, otherwise Mary would still have one in Quebec.
  k.md().Residences->Clear();
  k.md().Residences->Add(2, 2000, 894);
  k.md().Residences->Add(3, 2000, 892);
  // An arbitrary amount that must survive the run, which shows that the engine does not reset the
  // field of a person outside Quebec.
  k.Rec(3)->ProvTax = 1234;
  k.Rec(2)->EmploymentIncome = 30000;
  k.e.CalcQuebecReturns(false);
  EXPECT_DOUBLE_EQ(k.Rec(3)->ProvTax, 1234);
  EXPECT_EQ(k.e.QuebecLines.count(3), 0u);
  EXPECT_GT(k.Rec(2)->ProvTax, 0);
}

// ---------------------------------------------------------------------------------------------
// Credits and income tax

TEST(KXQuebecCredits, BasicAmountLessLine358IsTheBaseOfAPersonWithoutOtherAmounts) {
  KXQc k;
  k.Rec(2)->QCLine148 = 1000;
  k.e.QuebecCreditsAndTax(false);
  EXPECT_NEAR(k.Line(2, 358), 800, kQcEps);
  EXPECT_NEAR(k.Line(2, 359), 18056 - 800, kQcEps);
  EXPECT_NEAR(k.Line(2, 377), k.Line(2, 359), kQcEps);
  EXPECT_NEAR(k.Line(2, 3771), 0.14 * k.Line(2, 359), kQcEps);
}

TEST(KXQuebecCredits, DependantAmountsLessTheDependantsIncome) {
  struct Case {
    int birthYear;
    double educ, net, taxable, expected;
  } cases[] = {
      {2014, 5000, 1000, 0, 2717},  // 10: min(5000, 3717) - 1000
      {2014, 0, 0, 0, 0},           // a minor without education expenses
      {2005, 6000, 0, 416, 5000},   // 19, a student: min(6000, 5416) - taxable income
      {2005, 0, 1054, 0, 4000},     // 19, not a student: 5054 - net income
      {2005, 0, 9000, 0, 0},        // never below 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.birthYear + c.educ);
    KXQc k;
    TParticipant* kid = k.fx.Kid;
    kid->SetBirthday(EncodeDate(c.birthYear, 3, 1));
    kid->SetTaxStatus(5);
    k.Put("EDUC", 4, c.educ);
    k.Rec(4)->QCNetIncome = c.net;
    k.Rec(4)->QCTaxableIncome = c.taxable;
    k.e.QuebecCreditsAndTax(false);
    EXPECT_NEAR(k.Line(2, 367), c.expected, kQcEps);
    // The child counts as a dependant even where the amount comes to 0; the count over 17 looks at
    // age alone, so 2005 (19) gives 1 and 2014 (10) gives 0.
    EXPECT_EQ(k.e.QCDependantCount, 1);
    EXPECT_EQ(k.e.QCDependantsOver17, c.birthYear < 2007 ? 1 : 0);
  }
}

TEST(KXQuebecCredits, DrugExemptionFollowsTheHousehold) {
  struct Case {
    bool one;
    int dependants;
    double expected;
  } cases[] = {
      {true, 0, 19387}, {true, 1, 19387 + 12026}, {true, 2, 19387 + 16129},
      {false, 0, 31246}, {false, 1, 31246 + 4100}, {false, 3, 31246 + 7889},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.one) + "/" + std::to_string(c.dependants));
    // The first dependant adds 12026 for one adult but only 4100 for a couple, so the two
    // household kinds need separate tables.
    EXPECT_NEAR(TKXEngine::QuebecDrugExemption(c.one, c.dependants, kQcTax2024), c.expected, kQcEps);
  }
}

TEST(KXQuebecCredits, DrugPremiumByBandsNeverAboveItsMaximum) {
  // A negative base, which arises when income is below the exemption, gives no premium.
  EXPECT_DOUBLE_EQ(TKXEngine::QuebecDrugPremium(-100, true, kQcTax2024), 0);
  EXPECT_NEAR(TKXEngine::QuebecDrugPremium(4000, true, kQcTax2024), 0.0648 * 4000, kQcEps);
  // The rate changes at 5000: 324 on the first band and 97.4 on the next 1000 make 421.4. For a
  // couple the same base gives 163 + 48.9 = 211.9.
  EXPECT_NEAR(TKXEngine::QuebecDrugPremium(6000, true, kQcTax2024), 0.0648 * 5000 + 0.0974 * 1000, kQcEps);
  EXPECT_NEAR(TKXEngine::QuebecDrugPremium(6000, false, kQcTax2024), 0.0326 * 5000 + 0.0489 * 1000, kQcEps);
  // At 17056 even the couple's lower rates give 163 + 0.0489 x 12056 = 752.54, so the maximum of
  // 740 is what holds the result down at each of these bases.
  for (bool one : {true, false})
    for (double base : {17056.0, 30000.0, 1e7}) EXPECT_LE(TKXEngine::QuebecDrugPremium(base, one, kQcTax2024), 740);
}

TEST(KXQuebecCredits, DrugPremiumOnlyWithAPlanAndWithoutAGroupPlan) {
  KXQc k;
  k.e.PrincipalCount = 1;
  k.Put("TC_M", 2, 2000);
  k.Rec(2)->QCNetIncome = 60000;  // base 60000 - 19387: the premium's maximum
  k.e.QuebecCreditsAndTax(false);
  EXPECT_DOUBLE_EQ(k.Rec(2)->QCMedical, 0);  // no item of entry 600 or 615
  EXPECT_NEAR(k.Line(2, 381), 2000 - 0.03 * 60000, 1e-6);
  k.Owned(615, k.fx.Paul);
  k.e.QuebecCreditsAndTax(false);
  EXPECT_NEAR(k.Rec(2)->QCMedical, 740, kQcEps);
  EXPECT_NEAR(k.Line(2, 447), 740, kQcEps);
  EXPECT_NEAR(k.Line(2, 381), 2000 + 740 - 0.03 * 60000, 1e-6);  // the premium counts as an expense
  // Two principals: the couple's bands on both net incomes.
  k.e.PrincipalCount = 2;
  k.Couple();
  // Needed again after Couple(), so that the engine sees Mary's record and her net income.
  k.Person(2);
  k.Rec(2)->QCNetIncome = 30000;
  k.Rec(3)->QCNetIncome = 10000;
  k.e.QuebecCreditsAndTax(false);
  // The joint base is 40000 - 31246 = 8754, of which 5000 is in the first band and 3754 in the
  // second: about 346.57.
  EXPECT_NEAR(k.Rec(2)->QCMedical, 0.0326 * 5000 + 0.0489 * (40000 - 31246 - 5000), 1e-6);
  // Mary's plan is enough to clear Paul's premium, although he still owns the item of entry 615.
  k.Owned(2060, k.fx.Mary);  // a group plan in the household: a principal pays nothing
  k.e.QuebecCreditsAndTax(false);
  EXPECT_DOUBLE_EQ(k.Rec(2)->QCMedical, 0);
}

TEST(KXQuebecCredits, CareerExtensionCredit) {
  struct Case {
    int age;
    double work, expected;
  } cases[] = {
      {59, 50000, 0},                                 // under 60
      {62, 0, 0},                                     // no work income
      {62, 12000, 0.15 * 7000},                       // 60 to 64: above the exemption
      {65, 30000, 0.15 * 11000},                      // the cap at 65
      {65, 60000, 0.15 * 11000 - 0.05 * (60000 - 40923)},  // reduced above the threshold
      {65, 100000, 0},                                // never below 0
      {62, 3000, 0},                                  // below the exemption
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.age) + "/" + std::to_string(c.work));
    // At 62 the exemption is 5000, so 12000 gives 0.15 x 7000 = 1050. At 65 with 60000 the capped
    // 1650 is reduced by 0.05 x 19077 = 953.85 to 696.15; with 100000 the reduction is larger than
    // the credit.
    EXPECT_NEAR(TKXEngine::QuebecCareerCredit(c.age, c.work, kQcTax2024), c.expected, 1e-6);
  }
}

TEST(KXQuebecCredits, CareerExtensionIsLimitedToTheTaxLeft) {
  KXQc k;
  k.fx.Paul->SetBirthday(EncodeDate(1958, 6, 1));  // 66 in 2024
  k.Rec(2)->QCEmploymentIncome = 30000;
  k.Rec(2)->QCTaxableIncome = 20000;  // tax 2800, less 0.15 x 18056 = 2708.4: 91.6 left
  k.e.QuebecCreditsAndTax(false);
  EXPECT_NEAR(k.Line(2, 401), 0.14 * 20000, kQcEps);
  // Work income of 30000 would earn 1650 at 65 by the formula above, so the 91.6 found here comes
  // from the limit.
  EXPECT_NEAR(k.Line(2, 391), 2800 - 0.15 * 18056, 1e-6);
}

TEST(KXQuebecCredits, DonationCredit) {
  struct Case {
    double gifts, taxable, expected;
  } cases[] = {
      {150, 50000, 30},                                        // the first band at 20 %
      {1200, 50000, 40 + 0.24 * 1000},                         // the rest at the third rate
      {1200, 126501, 40 + 0.24 * 500 + 0.2575 * 500},          // the top rate on the income above
      {1200, 200000, 40 + 0.2575 * 1000},                      // all of the rest at the top rate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.taxable);
    // The first 200 of gifts earns 40 at 20 %. A taxable income of 126501 puts 500 of the
    // remaining 1000 at the top rate, which means the band is counted from 126001, and the total
    // is 40 + 120 + 128.75 = 288.75.
    EXPECT_NEAR(TKXEngine::QuebecDonationCredit(c.gifts, c.taxable, kQcTax2024), c.expected, 1e-9);
  }
}

TEST(KXQuebecCredits, DonationDatesArePostedInAFinalRunOnly) {
  for (bool final : {false, true}) {
    SCOPED_TRACE(final);
    KXQc k;
    k.Put("TC_CH", 2, 150);
    // The year is bound again after the gift is entered, so the bound account dates take it in.
    k.At(2024);
    k.Rec(2)->QCTaxableIncome = 50000;
    k.e.QuebecCreditsAndTax(final);
    EXPECT_NEAR(k.Line(2, 393), 30, kQcEps);
    EXPECT_NEAR(k.Line(2, 395), 30, kQcEps);
    // The credit is the same in both runs, but the estimate must leave the plan's accounts
    // unchanged.
    EXPECT_NEAR(k.Val("TC1_CH_RAPR", 2024, 2), final ? 150 : 0, kQcEps);
    EXPECT_NEAR(k.Val("TC1_CH_RPR", 2024, 2), final ? 150 : 0, kQcEps);
  }
}

TEST(KXQuebecCredits, LabourFundCreditDroppedAboveTheFourthThresholdFrom2024) {
  for (int year : {2023, 2024}) {
    SCOPED_TRACE(year);
    KXQc k({2, 3}, year);
    k.Rec(2)->LabourFundCredit = 300;
    // The income held against the threshold is entered in OtherEmploymentExpenses; QCTaxableIncome
    // is left unset.
    k.Rec(2)->OtherEmploymentExpenses = 130000;
    k.e.QuebecCreditsAndTax(false);
    EXPECT_NEAR(k.Line(2, 424), year == 2023 ? 300 : 0, kQcEps);
  }
}

TEST(KXQuebecCredits, TaxAfterCreditsMayGoNegativeOnLine430Only) {
  KXQc k;
  k.Rec(2)->QCTaxableIncome = 10000;  // tax 1400, credits 0.14 x 18056
  // This goes straight into the bound date of the slot, which the pass reads through AD.
  k.PutIn(kaTI1_D_G, 2, 10000);       // dividend credit 1170
  k.e.QuebecCreditsAndTax(false);
  EXPECT_DOUBLE_EQ(k.Rec(2)->ProvTax, 0);
  EXPECT_NEAR(k.Line(2, 413), 1400 - 0.14 * 18056, 1e-6);
  EXPECT_NEAR(k.Line(2, 415), 1170, kQcEps);
  EXPECT_NEAR(k.Rec(2)->QCLine430, 1400 - 0.14 * 18056 - 1170, 1e-6);
  EXPECT_LT(k.Rec(2)->QCLine430, 0);
  EXPECT_NEAR(k.Rec(2)->CreditTotal, 1170, kQcEps);
}

// ---------------------------------------------------------------------------------------------
// Contributions, refundable credits, split income

TEST(KXQuebecContributions, SpouseCreditsAboveTheSpousesTaxComeOff) {
  KXQc k;
  k.Couple();
  k.Person(2);
  k.Rec(3)->QCLine430 = -300;
  for (double own : {1000.0, 200.0}) {
    SCOPED_TRACE(own);
    k.Rec(2)->QCLine430 = own;
    k.e.QuebecContributionsAndCredits(false);
    EXPECT_NEAR(k.Line(2, 431), 300, kQcEps);
    EXPECT_NEAR(k.Line(2, 432), std::max(0.0, own - 300), kQcEps);
  }
}

TEST(KXQuebecContributions, HealthServicesFund) {
  struct Case {
    double base, deductions, expected;
  } cases[] = {
      {17000, 0, 0},          // at or below the first threshold
      {30000, 0, 123.68},     // 0.01 x (30000 - 17632)
      {40000, 10000, 123.68},  // the deductions come off the base
      {50000, 0, 150},         // the lower band's cap
      {62000, 0, 6.86},        // the upper band from 0 at its threshold
      {200000, 0, 1000},       // the upper band's cap
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    // 50000 would give 323.68 but stops at 150. The upper band does not build on that cap: it
    // starts again from 0, so 62000 pays only 6.86, less than 50000 does.
    EXPECT_NEAR(TKXEngine::QuebecHealthFund(c.base, c.deductions, kQcTax2024), c.expected, 1e-9);
  }
}

TEST(KXQuebecContributions, SecondPensionContributionIsShownButNotTaxedAgain) {
  KXQc k;
  k.Rec(2)->QCLine430 = 1000;
  k.Rec(2)->CppContributions2 = 500;
  k.Rec(2)->QCMedical = 200;
  k.e.QuebecContributionsAndCredits(false);
  EXPECT_NEAR(k.Line(2, 445), 500, kQcEps);
  EXPECT_NEAR(k.Line(2, 450), 1000 + 200, kQcEps);
  EXPECT_NEAR(k.Rec(2)->ProvTax, 1200, kQcEps);
}

TEST(KXQuebecContributions, ChildCareCreditCappedPerChild) {
  KXQc k;
  k.fx.Kid->SetBirthday(EncodeDate(2019, 3, 1));  // 5 in 2024
  k.fx.Kid->SetTaxStatus(5);
  k.Put("-2466", 4, 30000);
  k.Rec(2)->QCEmploymentIncome = 60000;
  k.Rec(2)->QCNetIncome = 60000;
  k.e.QuebecContributionsAndCredits(false);
  EXPECT_NEAR(k.Line(2, 455), 0.7 * 11939, kQcEps);
  EXPECT_EQ(k.e.QCDependantCount, 1);
  // A disabled child's cap.
  k.fx.Kid->fDisabled = true;
  k.e.QuebecContributionsAndCredits(false);
  // The higher cap lets the full 30000 through, giving 21000 instead of 8357.30.
  EXPECT_NEAR(k.Line(2, 455), 0.7 * 30000, kQcEps);
}

TEST(KXQuebecContributions, WorkPremium) {
  // The formula needs only the two records, so no engine is built.
  TKXPersonRec low, high;
  low.QCEmploymentIncome = low.QCNetIncome = 8000;
  high.QCEmploymentIncome = high.QCNetIncome = 9000;
  // The couple's premium goes on the lower-income spouse's return only.
  EXPECT_DOUBLE_EQ(TKXEngine::QuebecWorkPremium(high, &low, false, kQcTax2024), 0);
  // The couple is measured on its joint 17000: P is 13400 x 0.105 = 1407 and R is 443, which
  // leaves 964. Setting the third argument raises the rate to 0.25 but leaves R as it is.
  const double P = (17000 - 3600) * 0.105, R = 0.1 * (17000 - 12570);
  EXPECT_NEAR(TKXEngine::QuebecWorkPremium(low, &high, false, kQcTax2024), P - R, 1e-9);
  EXPECT_NEAR(TKXEngine::QuebecWorkPremium(low, &high, true, kQcTax2024), (17000 - 3600) * 0.25 - R, 1e-9);
  // Alone: 0.3 x (8000 - 2400), no reduction below 12570.
  EXPECT_NEAR(TKXEngine::QuebecWorkPremium(low, nullptr, false, kQcTax2024), 0.3 * 5600, 1e-9);
}

TEST(KXQuebecContributions, HomeSupportFromSeventy) {
  struct Case {
    int birthYear;
    double itemValue, needExpenses, expected;
  } cases[] = {
      {1950, 0, 1000, 0.3 * 12 * 1000},  // a long-term care need from 70, at home
      {1950, 10000, 1000, 3500},         // the item's expenses in place of the need's
      {1950, 20000, 0, 5796},            // capped
      {1960, 10000, 1000, 0},            // 64: none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.birthYear) + "/" + std::to_string(c.itemValue));
    KXQc k;
    k.fx.Paul->SetBirthday(EncodeDate(c.birthYear, 1, 1));
    k.info.Needs = NEEDS_KX_LTC;
    // MedExp is a monthly amount and is counted for twelve months, 0.3 x 12 x 1000 = 3600, even
    // though the need is dated in June.
    if (auto* h = dynamic_cast<TInsNeedHdrKXLTC*>(
            k.md().AddInsNeedHdr(std::uint8_t(NEEDS_KX_LTC), k.fx.Paul, EncodeDate(2024, 6, 1))))
      h->MedExp = std::int32_t(c.needExpenses);
    if (c.itemValue > 0) {
      TFinItem* item = k.Owned(-4822, k.fx.Paul);
      item->SetdtStart(EncodeDate(2024, 1, 1));
      item->SetValue(c.itemValue);
    }
    k.e.QuebecContributionsAndCredits(false);
    // An item replaces the need instead of adding to it: 10000 gives 3500, and 20000 would give
    // 7000 at the same rate but stops at 5796.
    EXPECT_NEAR(k.Line(2, 458), c.expected, 1e-9);
  }
}

TEST(KXQuebecContributions, MedicalRefundIsPaidNextYearInAFinalRunOnly) {
  for (bool final : {false, true}) {
    SCOPED_TRACE(final);
    KXQc k;
    k.Put("E1_FM_MD", 2, 3000);
    k.Rec(2)->QCNetIncome = 20000;  // 0.25 x (3000 - 600) = 600
    k.e.QuebecContributionsAndCredits(final);
    // The formula gives 600 in an estimate too; only the posting to the 2025 accounts depends on
    // the final flag.
    EXPECT_NEAR(k.e.QuebecMedicalRefund(*k.Rec(2), nullptr), 600, kQcEps);
    EXPECT_NEAR(k.Val("I1_PTC", 2025, 2), final ? 600 : 0, kQcEps);
    EXPECT_NEAR(k.Val("I1_PTC_OCMPQ", 2025, 2), final ? 600 : 0, kQcEps);
  }
  // Without expenses nothing is posted.
  KXQc k;
  k.Rec(2)->QCNetIncome = 20000;
  k.e.QuebecContributionsAndCredits(true);
  // With a zero refund the account itself is not created, so this checks more than a zero value.
  EXPECT_EQ(k.B().Find("I1_PTC_OCMPQ"), nullptr);
}

TEST(KXQuebecSplitIncome, SplitIncomeTaxIsTheFloorOfTheProvincialTax) {
  KXQc k;
  k.Put("T1206s31", 2, 5000);
  k.Put("T1206s31", 3, 5000);
  k.Rec(2)->ProvTax = 3000;
  k.Rec(2)->CreditTotal = 6000;
  // Both persons get the same figures and only this flag differs, so any difference between their
  // results comes from it.
  k.Rec(2)->TOSIApplies = true;
  k.Rec(3)->ProvTax = 3000;
  k.Rec(3)->CreditTotal = 6000;
  k.e.SplitIncomeTaxPass();
  EXPECT_DOUBLE_EQ(k.Val("T1206s32", 2024, 2), 3000);
  EXPECT_DOUBLE_EQ(k.Val("T1206s33", 2024, 2), 5000);
  // Paul's 3000 is below the split income tax of 5000, so his tax is raised to it, and his
  // CreditTotal drops from 6000 to 5000.
  EXPECT_DOUBLE_EQ(k.Rec(2)->ProvTax, 5000);
  EXPECT_DOUBLE_EQ(k.Rec(2)->CreditTotal, 5000);
  // Without split income the tax stays.
  EXPECT_DOUBLE_EQ(k.Rec(3)->ProvTax, 3000);
  EXPECT_DOUBLE_EQ(k.Rec(3)->CreditTotal, 6000);
  EXPECT_DOUBLE_EQ(k.Val("T1206s33", 2024, 3), 5000);
}

}  // namespace
}  // namespace zqtest
