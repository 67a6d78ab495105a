// The balance, account-date and tax-line operations of the Canadian engine.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "foundation/ZQFnDecl_TaxLines.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnPay.h"
#include "model/ZQFnCurrent.h"
#include "platform/ZQException.h"
#include "tests/common/ChartFixture.h"
#include "tests/projection/personal/KXEngineFixture.h"

namespace zqtest {
namespace {

using namespace zq;

// An engine computing Paul (2) in CurYear 2024, its year accounts bound for a full run.
struct KXBound : KXPlan {
  // The plan fixture is a base class, so it is built before this member and the model exists when
  // the engine takes its pointer.
  TKXEngine e{fx.Model.get()};
  // The year must be set before the dates are bound, because the binding picks the account dates
  // of CurYear. The person fields are filled by hand here, as a pass would find them. A test that
  // changes CurYear later has to bind again before it reads the bound dates.
  explicit KXBound(std::int32_t Year = 2024) {
    e.PrepareYearAccounts(true);
    e.CurYear = Year;
    e.BindYearAccountDates();
    e.CurPersonID = 2;
    e.CurParticipant = fx.Paul;
    e.CurPersonRec = e.GetPersonRecord(2, true);
  }
};

TEST(KXBalanceOps, ReadsAndPostsForThePersonAndYear) {
  KXBound b(2025);
  b.B().FindOrAdd("X")->FindOrAdd(2025)->SetVal(2, 7);
  b.B().FindOrAdd("X")->FindOrAdd(2024)->SetVal(2, 5);
  b.B().FindOrAdd("X")->FindOrAdd(2025)->SetVal(3, 9);
  EXPECT_EQ(b.e.CurPartyBalanceValue("X", false), 7);
  EXPECT_EQ(b.e.CurPartyBalanceValue("X", true), 0);
  EXPECT_EQ(b.e.CurPartyPrevYearBalanceValue("X", false), 5);
  EXPECT_EQ(b.e.CurPartyPrevYearBalanceValue("X", true), 0);
  EXPECT_EQ(b.e.CurPartyBalanceValue("Missing", false), 0);
  // This reader takes the year as an argument, so it returns the 2024 value 5 although the engine
  // stands in 2025. A null account reads as 0.
  EXPECT_EQ(b.e.CurPartyAccountValue(b.B().Find("X"), 2024), 5);
  EXPECT_EQ(b.e.CurPartyAccountValue(nullptr, 2024), 0);
  const TAccountDate* d = b.B().Find("X")->Find(2025);
  EXPECT_EQ(TKXEngine::PartyValueIn(d, 3), 9);
  EXPECT_EQ(TKXEngine::PartyValueIn(d, 4), 0);
  EXPECT_EQ(TKXEngine::PartyValueIn(nullptr, 3), 0);
  EXPECT_EQ(b.e.CurPartyValueIn(d), 7);

  b.e.SetCurPartyBalanceValue("Y", 3);
  b.e.SetCurPartyBalanceValue("Y", 4);  // replaces
  EXPECT_EQ(b.Val("Y", 2025, 2), 4);
  b.e.SetPartyBalanceValue("Y", 2030, 3, 8);
  EXPECT_EQ(b.Val("Y", 2030, 3), 8);

  // Posting adds up: Mary's 9 goes in twice and gives 18. For Paul neither the call with false nor
  // the one with a null source leaves anything, not even a zero, which is why the last check looks
  // for a missing value.
  TAccount* target = b.B().FindOrAdd("Z");
  b.e.AddAccountValueTo(b.B().Find("X"), target, 3, true);
  b.e.AddAccountValueTo(b.B().Find("X"), target, 3, true);
  b.e.AddAccountValueTo(b.B().Find("X"), target, 2, false);
  b.e.AddAccountValueTo(nullptr, target, 2, true);
  EXPECT_EQ(b.Val("Z", 2025, 3), 18);
  EXPECT_EQ(target->Find(2025)->Find(2), nullptr);
}

TEST(KXBalanceOps, LimitAndCarryForward) {
  struct Case {
    const char* Name;
    double Stored, Limit;
    bool Post;
    double Excess, StoredAfter, Carried;
  };
  // The excess is stored minus limit, 1000 - 600 = 400, and the stored amount is cut to the limit
  // whether or not the excess is posted. A negative limit still returns the difference, 1000 + 600
  // = 1600, but neither cuts the stored amount nor carries anything.
  const Case cases[] = {
      {"above the limit, posted", 1000, 600, true, 400, 600, 400},
      {"above the limit, not posted", 1000, 600, false, 400, 600, 0},
      {"negative limit: nothing changes", 1000, -600, true, 1600, 1000, 0},
      {"within the limit", 500, 600, true, 0, 500, 0},
      {"nothing stored", 0, 600, true, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    KXBound b(2026);
    TAccount* carry = b.B().FindOrAdd("TD_BL");
    // The carried amount belongs to the year after CurYear, here 2027. The zero placed there gives
    // the cases that post nothing a value to read back.
    carry->FindOrAdd(2027)->SetVal(2, 0);
    double stored = c.Stored;
    EXPECT_EQ(b.e.LimitAndCarryForward(stored, carry, c.Post, c.Limit), c.Excess);
    EXPECT_EQ(stored, c.StoredAfter);
    EXPECT_EQ(b.Val("TD_BL", 2027, 2), c.Carried);
    EXPECT_EQ(b.Val("TD_BL", 2026, 2), 0);
  }
}

// The share is the months from today's month to the end month over the months from the start month
// to the end month, both ends counted.
TEST(KXBalanceOps, ProrateFirstYear) {
  struct Case {
    const char* Name;
    TDateTime Start, End, Today;
    double Amount, Expected;
  };
  // First case: April to December is 9 of 12 months, so 1200 becomes 900. An end in a later year
  // counts as December: from March there are 10 months, from May 8 are left, and 1000 becomes 800.
  // With an end in February and a start in March the span is 2 - 3 + 1 = 0 months, and the amount
  // comes back whole instead of being divided by zero.
  const Case cases[] = {
      {"a year from January, today in April", EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 31),
       EncodeDate(2024, 4, 10), 1200, 900},
      {"start not in today's year", EncodeDate(2023, 1, 1), EncodeDate(2024, 12, 31),
       EncodeDate(2024, 4, 10), 1200, 1200},
      {"start not before today's month", EncodeDate(2024, 4, 1), EncodeDate(2024, 12, 31),
       EncodeDate(2024, 4, 10), 1200, 1200},
      {"end in a later year: spread to December", EncodeDate(2024, 3, 1), EncodeDate(2026, 6, 30),
       EncodeDate(2024, 5, 10), 1000, 800},
      {"end in the start year", EncodeDate(2024, 1, 1), EncodeDate(2024, 6, 30),
       EncodeDate(2024, 4, 10), 600, 300},
      {"end month just before the start month: no months to spread over", EncodeDate(2024, 3, 1),
       EncodeDate(2024, 2, 10), EncodeDate(2024, 5, 10), 600, 600},
      {"end before the start", EncodeDate(2024, 3, 1), EncodeDate(2024, 1, 10),
       EncodeDate(2024, 5, 10), 600, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    KXBound b;
    TCurDateGuard today(std::int32_t(c.Today));
    EXPECT_DOUBLE_EQ(b.e.ProrateFirstYear(c.Start, c.End, c.Amount), c.Expected);
  }
}

// The first projection year has a factor of 1, and two years later the rate has compounded twice:
// 100 becomes 104.04 at 2% and 106.09 at 3%. Only 2024 is given a rate, so the later years go on
// using it.
TEST(KXBalanceOps, InflationFromTheFirstProjectionYear) {
  KXBound b(2024);
  b.md().InflRate().SetValueByYear(2024, 0.02);
  b.md().GovInflRate().SetValueByYear(2024, 0.03);
  EXPECT_EQ(b.e.InflateByInflationRate(100), 100);
  EXPECT_EQ(b.e.InflateByGovInflationRate(100), 100);
  b.e.CurYear = 2026;
  EXPECT_DOUBLE_EQ(b.e.InflateByInflationRate(100), 100 * 1.02 * 1.02);
  EXPECT_DOUBLE_EQ(b.e.InflateByGovInflationRate(100), 100 * 1.03 * 1.03);
}

// The pay amount 2 is a percentage of the basis: 2% of 50,000 is 1000. In the year of today's date
// the income accounts take the prorated 250, while TC_CH takes the full 1000.
TEST(KXBalanceOps, IncomePercentItemsAreRecomputedFromTheBasis) {
  KXBound b(2024);
  TCurDateGuard today(std::int32_t(EncodeDate(2024, 10, 5)));
  TFinItem* item = b.fx.NewItem(100);
  b.fx.AddPay(item, 2024, 2, {{b.fx.Paul, 100}});
  // TC_CH gets its 2024 date after the constructor has already bound the accounts, so preparing
  // and binding are repeated to make the slot point at it.
  b.B().FindOrAdd("TC_CH")->FindOrAdd(2024);
  b.e.PrepareYearAccounts(true);
  b.e.BindYearAccountDates();
  TAccountDate* d = b.B().FindOrAdd("6239")->FindOrAdd(2024);
  d->AddFinItem(2, 100, item->ItemID(), false, -1);  // last run's value
  d->SetVal(2, 100);
  // This 500 already contains the last run's 100. The call takes the old value out and puts the
  // new one in, giving 650. The accounts that start empty therefore end at the bare difference,
  // 150.
  b.e.AD(kaE1)->SetVal(2, 500);
  b.e.ApplyIncomePercentItems("6239", 50000);
  EXPECT_EQ(d->FinItemVal(0)->fVal, 250);  // 1000 for October to December
  EXPECT_EQ(d->FindVal(2), 250);
  EXPECT_EQ(b.e.AD(kaE1)->FindVal(2), 500 - 100 + 250);
  EXPECT_EQ(b.e.AD(kaE1_LS)->FindVal(2), -100 + 250);
  EXPECT_EQ(b.e.AD(kaE1_LS_DN)->FindVal(2), -100 + 250);
  EXPECT_EQ(b.e.AD(kaTC_CH)->FindVal(2), -100 + 1000);

  // In a later year the full amount is the item's value.
  KXBound later(2025);
  TFinItem* item2 = later.fx.NewItem(100);
  later.fx.AddPay(item2, 2025, 2, {{later.fx.Paul, 100}});
  TAccountDate* d2 = later.B().FindOrAdd("6240")->FindOrAdd(2025);
  d2->AddFinItem(2, 0, item2->ItemID(), false, -1);
  later.e.ApplyIncomePercentItems("6240", 50000);
  EXPECT_EQ(d2->FinItemVal(0)->fVal, 1000);
  // Without item values nothing is touched.
  later.e.ApplyIncomePercentItems("6241", 50000);
  EXPECT_EQ(later.B().Find("6241")->Find(2025)->Count(), 0);
}

TEST(KXBalanceOps, AgeGroupPostsToThePensionAccountOfTheAge) {
  // The null participant in the second call posts nothing, otherwise the accounts would show 20.
  KXBound b(2034);  // Paul (born 1970) is 64, in 2035 65
  b.e.AddByAgeGroup(b.fx.Paul, 10);
  b.e.AddByAgeGroup(nullptr, 10);
  EXPECT_EQ(b.e.AD(kaTI1_XX)->FindVal(2), 10);
  EXPECT_EQ(b.e.AD(kaTI1_PEN)->FindVal(2), 10);
  EXPECT_EQ(b.e.AD(kaTI1_PEN1)->FindVal(2), 0);
  b.e.CurYear = 2035;
  // Without this the slots would still point at the 2034 dates and the posting at 65 would land in
  // the wrong year.
  b.e.BindYearAccountDates();
  b.e.AddByAgeGroup(b.fx.Paul, 10);
  EXPECT_EQ(b.e.AD(kaTI1_PEN1)->FindVal(2), 10);
}

TEST(KXBalanceOps, TaxLinesReachNoOutputAndMaintainOnlyLinesOfThePersonAndYear) {
  KXBound b(2024);
  b.e.TaxOutputOn = true;
  b.fx.Paul->WriteT1Taxes = true;
  // Lines go straight into the model's list, since AddTaxLine and AddTaxLineAlt append nothing to
  // it, as the size check below shows.
  auto line = [&](const char* code, std::int32_t year, std::int32_t person, double v) {
    auto l = std::make_unique<TTaxData>(code, v, TTaxStyleSet());
    l->Year = year;
    l->PeopleID = person;
    b.md().lTaxOutput.push_back(std::move(l));
  };
  line("P236", 2024, 2, 100);
  line("P236", 2024, 3, 200);
  line("P236", 2025, 2, 300);
  b.e.AddTaxLine("P150", 1024, 1, 5);
  b.e.AddTaxLineAlt("P150", 1024, 1, 5, 15);
  EXPECT_EQ(b.md().lTaxOutput.size(), 3u);

  // The total moves by the change of the line, 150 - 100, so 1000 becomes 1050. Of the three lines
  // with this code only the one for Paul in 2024 matches.
  b.e.TaxLineTotal = 1000;
  b.e.ReplaceTaxOutputLine("P236", 150);
  EXPECT_EQ(b.md().lTaxOutput[0]->Value, 150);
  EXPECT_EQ(b.e.TaxLineTotal, 1050);
  {
    // The guard is confined to this block so that the savings switch is back before the next two
    // conditions, the person's and the engine's own, are tried one at a time.
    TSwitchGuard saving(TaxSavingsRun, true);
    b.e.ReplaceTaxOutputLine("P236", 1);
    b.e.DeleteTaxOutputLine("P236");
  }
  b.fx.Paul->WriteT1Taxes = false;
  b.e.ReplaceTaxOutputLine("P236", 1);
  b.e.DeleteTaxOutputLine("P236");
  b.fx.Paul->WriteT1Taxes = true;
  b.e.TaxOutputOn = false;
  b.e.ReplaceTaxOutputLine("P236", 1);
  EXPECT_EQ(b.md().lTaxOutput.size(), 3u);
  EXPECT_EQ(b.md().lTaxOutput[0]->Value, 150);
  b.e.TaxOutputOn = true;
  b.e.DeleteTaxOutputLine("P236");
  ASSERT_EQ(b.md().lTaxOutput.size(), 2u);
  EXPECT_EQ(b.md().lTaxOutput[0]->PeopleID, 3);
  EXPECT_EQ(b.md().lTaxOutput[1]->Year, 2025);
}

TEST(KXBalanceOps, TaxableSumOfEntries) {
  KXBound b(2024);
  AddKXEngineEntries(*b.fx.Chart);
  // The dividends come from an item's pay, split 60 to 40, whereas the interest is read from the
  // balance account of its entry. Both count because their accounts name TI_XX. Entry 100 posts to
  // I1, so its 999 stays out and Paul's sum is 800.
  TFinItem* div = b.fx.NewItem(kxengine::kDividends);
  div->SetAccounts("TI_XX");
  b.fx.AddPay(div, 2024, 1000, {{b.fx.Paul, 60}, {b.fx.Mary, 40}});
  TAccount* interest = b.B().FindOrAdd(std::to_string(kxengine::kInterest));
  interest->Accounts = "TI_XX";
  interest->FindOrAdd(2024)->SetVal(2, 200);
  TAccount* other = b.B().FindOrAdd("100");
  other->Accounts = "I1";
  other->FindOrAdd(2024)->SetVal(2, 999);
  const std::vector<std::int32_t> ids{kxengine::kDividends, kxengine::kInterest, 100, 4711};
  EXPECT_DOUBLE_EQ(b.e.SumEntryTaxableIncomeOfYear(ids), 600 + 200);
  EXPECT_DOUBLE_EQ(b.e.SumEntryTaxableIncome(ids, 2024, 3), 400);
  EXPECT_DOUBLE_EQ(b.e.SumEntryTaxableIncome(ids, 2025, 2), 0);
  EXPECT_EQ(b.fx.Entry(kxengine::kDividends)->FPay, FP_DIV);
}

TEST(KXBalanceOps, TaxableSumDecodesDividendsAsPlainAmountsAndRestoresTheKindWhenItRaises) {
  KXBound b(2024);
  AddKXEngineEntries(*b.fx.Chart);
  TEntry* entry = b.fx.Entry(kxengine::kDividends);
  TFinItem* div = b.fx.NewItem(entry);
  div->SetAccounts("TI_XX");
  TPay* pay = b.fx.AddPay(div, 2024, 1000, {{b.fx.Paul, 100}});
  // A start value that differs from the expected FP_END, so the check below also proves that the
  // handler ran.
  TFPay seen = FP_ALL;
  // The handler is called in the middle of the sum, which lets it note the entry's temporary kind
  // and then raise. The kind must be FP_DIV again afterwards, or later decoding of the entry's
  // dividends would treat them as plain amounts.
  pay->fValRatedHandler = std::make_unique<TPayValRatedHandler>([&](bool, TPay*) -> double {
    seen = entry->FPay;
    throw Exception("damaged pay");
  });
  EXPECT_THROW(b.e.SumEntryTaxableIncomeOfYear({kxengine::kDividends}), Exception);
  EXPECT_EQ(seen, FP_END);
  EXPECT_EQ(entry->FPay, FP_DIV);
}

TEST(KXBalanceOps, ValuesOfTheQuebecReturn) {
  KXBound b(2025);
  // Each account holds 1 for Mary, so a sum over them shows how many were added.
  for (const char* n : {"810", "1447", "1446", "-5524", "-5535", "1445", "1449", "RNT_TI", "-9051",
                        "TI_INT", "TI_BA"})
    b.B().FindOrAdd(n)->FindOrAdd(2025)->SetVal(3, 1);
  b.B().FindOrAdd("NID_RPP")->FindOrAdd(2025)->SetVal(2, 7);
  b.e.AD(kaTI1_D)->SetVal(3, 4);
  TKXPersonRec* mary = b.e.GetPersonRecord(3, true);
  // The two parts differ in size to tell them apart: 12 is the first part's 10 plus two accounts
  // of 1, and the second part's 100 is not in it.
  mary->PortfolioInterestPart1 = 10;
  mary->PortfolioInterestPart2 = 100;
  EXPECT_EQ(b.e.Entry810Value(3), 1);
  EXPECT_EQ(b.e.Entry1447Value(3), 1);
  EXPECT_EQ(b.e.SumEntries1445To1449(3), 5);
  EXPECT_EQ(b.e.YearAccountValueOfParty(3), 4);
  EXPECT_EQ(b.e.InterestIncomeOfParty(3), 12);
  EXPECT_EQ(b.e.InterestIncomeOfParty(4), 0);  // a record is made for the child
  EXPECT_NE(b.e.GetPersonRecord(4, false), nullptr);
  EXPECT_EQ(b.e.RentalIncomeOfParty(3), 1);
  EXPECT_EQ(b.e.NoValue(3), 0);
  EXPECT_EQ(b.e.RPPDeductionValue(3), 7);  // the current person's
  EXPECT_EQ(b.e.Entry9051Value(3), 1);
  EXPECT_EQ(b.e.QuebecCorrection(3), 0);  // only in the first projection year
}

}  // namespace
}  // namespace zqtest
