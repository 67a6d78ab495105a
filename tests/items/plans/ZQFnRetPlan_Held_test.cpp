// The registered plan's yearly value with what it holds (fees, deferred annuities, a learning plan,
// a share purchase plan), the extra tax on its annuities, and the successors set and withdrawn.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/corporate/ZQFnPCDebt.h"
#include "items/loans/ZQFnAnnuity.h"
#include "items/plans/ZQFnESPP.h"
#include "items/plans/ZQFnPortfolioFees.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/items/loans/LoanFixture.h"
#include "tests/items/plans/RetPlanTestUtil.h"

namespace zqtest {
namespace {

using namespace zq;

// The plan date is fixed at 10 May 2026 for each test, so 2026 is the current year and 2025 is in
// the past. Date is declared after F and therefore ends before it. Tests follow one pattern: build
// a plan, hang an item below it with Held, enter pays by hand, then run the plan's calculation and
// compare the year-end values in Ownership.
class RetPlanHeldTest : public ::testing::Test {
protected:
  PlanFixture F;
  TCurDateGuard Date{std::int32_t(EncodeDate(2026, 5, 10))};
  // Paul's plan from 2026 to 2028 without growth or withdrawals.
  TRetPlan* Plan(double Value) {
    TRetPlan* p = LoadedPlan(F, retplans::kPlan, F.Paul, {2026, 2027, 2028});
    DateTree(p, EncodeDate(2026, 1, 1), EncodeDate(2028, 12, 31));
    p->SetValue(Value);
    // An age. By the count in which 56 means 2026, 90 is reached in 2060, long after the plan's
    // last year, so no regular withdrawal disturbs the values.
    p->WDSTART = 90;
    return p;
  }
  // An item of the entry under Parent with a child of each child entry, bound.
  TFinItem* Held(std::int32_t EntryID, TFinItem* Parent) {
    // Goes one level down only. The children must exist before AfterLoaded, which binds members
    // such as Expense and Income to them; callers check these with an ASSERT before use.
    TFinItem* item = F.NewItem(EntryID, Parent);
    for (const auto& e : item->Entry()->Children) F.NewItem(e.get(), item);
    item->AfterLoaded();
    return item;
  }
  // Builds the text through TSharesList itself, so it has the form that the list writes and tests
  // can compare it word for word with the stored SUCCPPL setting.
  static std::string Successors(std::initializer_list<std::tuple<TParticipant*, double, std::string>> List) {
    TSharesList s;
    for (const auto& [who, share, props] : List) s.AddShare(who, share)->Props = props;
    return s.AsString();
  }
};

TEST_F(RetPlanHeldTest, AManagementFeePercentComesOffTheValueAndIsBookedForTheOwner) {
  AddProjectedAccountEntries(*F.Chart);
  TRetPlan* p = Plan(100000);
  auto* pmf = ItemAs<TPMF>(Held(2241, p));
  ASSERT_TRUE(pmf && pmf->Expense);
  // The pay is a rate, not an amount: 1 means 1% of the plan's value. 100,000 loses 1,000 in 2026,
  // and the remaining 99,000 loses 990 in 2027, which leaves 98,010.
  SetPays(F, pmf, {2026, 2027, 2028}, 1);
  p->CalcWD(nullptr, nullptr, nullptr);
  EXPECT_DOUBLE_EQ(p->Ownership->NomValByYear(2026), 99000);
  EXPECT_DOUBLE_EQ(p->Ownership->NomValByYear(2027), 98010);
  TPay* fee = pmf->Expense->PayByYear(2026);
  ASSERT_NE(fee, nullptr);
  EXPECT_DOUBLE_EQ(fee->NomVal(), 1000);
  EXPECT_DOUBLE_EQ(fee->ShareVal(F.Paul), 100);
  // A second run books the same fees, not twice as many.
  p->CalcWD(nullptr, nullptr, nullptr);
  // One fee for each of the three plan years, even after two runs.
  EXPECT_EQ(pmf->Expense->Pays()->Count(), 3);
  EXPECT_DOUBLE_EQ(pmf->Expense->NomValByYear(2026), 1000);
}

TEST_F(RetPlanHeldTest, ALearningPlanWithdrawalAboveTheValueIsCutAndItsRepaymentsComeBack) {
  TRetPlan* p = Plan(8000);
  TFinItem* llp = Held(retplans::kLLP, p);
  // Here the role is the position of a child in the learning plan, not in the registered plan.
  TFinItem* wd = PlanChild(llp, retplans::Role(1));
  TFinItem* repay = PlanChild(llp, retplans::Role(2));
  ASSERT_TRUE(wd && repay);
  // A learning plan of withdrawals entered by hand (within its yearly limit), repaid in 2028.
  llp->SpecProps().SetValue("PAST", "1");
  llp->SetdtStart(EncodeDate(2026, 1, 1));
  // Start and end on the same day confine the repayment to 2028, so the full 8,000 must come back
  // in that one year.
  repay->SetdtStart(EncodeDate(2028, 1, 1));
  repay->SetdtEnd(EncodeDate(2028, 1, 1));
  // 9,000 is asked from a plan worth 8,000. The withdrawal itself is cut to 8,000, which empties
  // the plan in 2027, and the repayment follows the cut amount, not the 9,000 entered.
  SetPays(F, wd, {2027}, 9000, F.Paul);
  p->CalcWD(nullptr, nullptr, nullptr);
  EXPECT_DOUBLE_EQ(wd->NomValByYear(2027), 8000);
  EXPECT_DOUBLE_EQ(p->Ownership->NomValByYear(2027), 0);
  // The learning plan's refresh schedules the cut withdrawal's repayment, which comes back.
  EXPECT_DOUBLE_EQ(repay->NomValByYear(2028), 8000);
  EXPECT_DOUBLE_EQ(p->Ownership->NomValByYear(2028), 8000);
}

TEST_F(RetPlanHeldTest, AHeldSharePurchasePlanBuysWithTheContributionsAndSellsAtItsEnd) {
  TRetPlan* p = Plan(100000);
  auto* espp = ItemAs<TRetPlanESPP>(Held(retplans::kPlanESPP, p));
  ASSERT_TRUE(espp && espp->Ownership && espp->Sell);
  espp->Number = 100;
  espp->PricePerShare = 10;
  TIndDblList contribs;
  // The list is keyed by the date as a whole number. At 10 a share, 1,000 buys 100 shares, which
  // join the 100 already held: 200 shares worth 2,000, stored in the pay's Props as number and
  // price.
  contribs.PutVal(std::int32_t(EncodeDate(2027, 12, 31)), 1000);
  p->CalcWD(&contribs, nullptr, nullptr);
  // 2027: 100 shares bought with the contribution, held beside the plan's cash.
  TPay* own = espp->Ownership->PayByYear(2027);
  ASSERT_NE(own, nullptr);
  EXPECT_DOUBLE_EQ(own->NomVal(), 2000);
  EXPECT_EQ(own->Props(), "200|10");
  // The contribution went into shares, so the plan's own value stays at 100,000. Counting the
  // 1,000 here as well would book it twice.
  EXPECT_DOUBLE_EQ(p->Ownership->NomValByYear(2027), 100000);
  // 2028, the end of the plan: every share is sold into the plan.
  EXPECT_DOUBLE_EQ(espp->SellNum->GetVal(2028), 200);
  EXPECT_DOUBLE_EQ(espp->Sell->NomValByYear(2028), 2000);
  EXPECT_DOUBLE_EQ(espp->Ownership->NomValByYear(2028), 0);
  // 100,000 plus the 2,000 from 200 shares sold at 10.
  EXPECT_DOUBLE_EQ(p->Ownership->NomValByYear(2028), 102000);
}

TEST_F(RetPlanHeldTest, ADeferredAnnuityBoughtAboveItsRoomIsCutToTheRoomAndRecalculates) {
  AddLoanEntries(*F.Chart);
  AddAnnuityEntries(*F.Chart);
  TRetPlan* p = Plan(100000);
  auto* alda = ItemAs<TALDA>(Held(annuities::kALDA, p));
  ASSERT_TRUE(alda && alda->Income);
  // A purchase in 2028 is measured against the value at the end of 2027, 100,000, so the room is
  // 25,000. The 60,000 asked for is cut to that, and 75,000 stays in the plan.
  const TDateTime bought = EncodeDate(2028, 3, 1);
  // Leaves the loan added next as the only one, so that the loan, the purchase date and the Income
  // pay describe the same purchase of 60,000.
  alda->ClearLoans();
  alda->AddLoan(LoanTerms(60000, bought, 10, 0));
  alda->dtPurchase = bought;
  alda->AnnPpl->AddShare(F.Paul, 100);
  SetPays(F, alda->Income, {2028}, 60000, F.Paul);
  p->CalcWD(nullptr, nullptr, nullptr);
  // The room is a quarter of the plan's value at the end of 2027.
  EXPECT_DOUBLE_EQ(alda->Value(), 25000);
  EXPECT_DOUBLE_EQ(p->Ownership->NomValByYear(2028), 75000);
}

TEST_F(RetPlanHeldTest, AnAnnuityBoughtAboveTheValueIsCutToItAndItsPaymentsFlowBack) {
  AddLoanEntries(*F.Chart);
  AddAnnuityEntries(*F.Chart);
  TRetPlan* p = Plan(100000);
  auto* a = ItemAs<TAnnuity>(Held(annuities::kAnnuity, p));
  ASSERT_TRUE(a && a->Income && a->Expense && a->Interest);
  const TDateTime bought = EncodeDate(2027, 3, 1);
  a->ClearLoans();
  a->AddLoan(LoanTerms(150000, bought, 20, 4));
  a->dtPurchase = bought;
  a->AnnPpl->AddShare(F.Paul, 100);
  a->IsPrescribed = false;
  a->PayCalcType = ANNCLC_VAL;
  a->PayYearVal = 12000;
  DateTree(a, bought, EncodeDate(2046, 12, 31));
  // The annuity needs an ownership pay for each year of its life, well past the plan's end in
  // 2028, before it is bound again and calculated.
  for (int y = 2027; y <= 2046; ++y) F.AddPay(a->Ownership, y, 0, {{F.Paul, 100}});
  // Held has already bound the annuity, but before it had its loan, dates and ownership pays; this
  // second call picks them up.
  a->AfterLoaded();
  a->SetValue(150000);
  // The Income pay is what the plan hands over for the annuity. At 150,000 it exceeds the 100,000
  // held, so the purchase is cut to 100,000.
  SetPays(F, a->Income, {2027}, 150000, F.Paul);
  p->CalcWD(nullptr, nullptr, nullptr);
  EXPECT_DOUBLE_EQ(a->Value(), 100000);
  // The plan keeps what the annuity pays back in the year.
  const double back = ItemPayValByYear(a->Expense, 2028) + ItemPayValByYear(a->Interest, 2028);
  ASSERT_GT(back, 0);
  EXPECT_NEAR(p->Ownership->NomValByYear(2028), p->Ownership->NomValByYear(2027) + back, 1e-6);
  // Paid directly to the owner, the payments stay out of the plan.
  p->PayAnnuityDirectlyToOwner = true;
  // The same plan is calculated again with only the flag changed: the payments still exist, but
  // the value no longer grows by them from 2027 to 2028.
  p->CalcWD(nullptr, nullptr, nullptr);
  EXPECT_NEAR(p->Ownership->NomValByYear(2028), p->Ownership->NomValByYear(2027), 1e-6);
}

TEST_F(RetPlanHeldTest, ADebtBoughtAboveTheValueIsBoughtForWhatThePlanHolds) {
  const FxCorporateChart chart = AddCorporateEntries(*F.Chart);
  TRetPlan* p = Plan(50000);
  auto* d = ItemAs<TPCDebt>(F.NewItem(chart.Debt, p));
  ASSERT_NE(d, nullptr);
  for (const auto& c : chart.Debt->Children) F.NewItem(c.get(), d);
  DateTree(d, EncodeDate(2027, 1, 1), EncodeDate(2028, 12, 31));
  d->SpecProps().SetValue("NV", "80000");
  d->SpecProps().SetValue("PRICE", "100");
  d->DecodeSpecProps();
  d->AfterLoaded();
  for (int y : {2027, 2028}) F.AddPay(d->Ownership, y, 0, {{F.Paul, 100}});
  // BuySell must be a separate child. If it pointed to the debt itself, the pay added next would
  // land on the wrong item.
  ASSERT_TRUE(d->BuySell && d->BuySell != d);
  F.AddPay(d->BuySell, 2027, 0, {{F.Paul, 100}});
  d->ApplyRate();
  // Confirms the starting point: a nominal value of 80,000 at a price of 100 per hundred costs
  // 80,000, more than the 50,000 held. Without this, the cut checked below could pass for the
  // wrong reason.
  ASSERT_DOUBLE_EQ(d->BuySell->NomValByYear(2027), 80000);
  p->CalcWD(nullptr, nullptr, nullptr);
  // The cut goes back into the debt's own NV setting as well as into the purchase pay, so the two
  // stay in step.
  EXPECT_DOUBLE_EQ(d->Spec("NV"), 50000);
  EXPECT_DOUBLE_EQ(d->BuySell->NomValByYear(2027), 50000);
  EXPECT_DOUBLE_EQ(p->Ownership->NomValByYear(2027), 0);
  // The year before the purchase keeps its value; the debt takes money out from 2027 only.
  EXPECT_DOUBLE_EQ(p->Ownership->NomValByYear(2026), 50000);
}

TEST_F(RetPlanHeldTest, AFullValueAnnuityIsPaidAsThePlansWithdrawal) {
  AddLoanEntries(*F.Chart);
  AddAnnuityEntries(*F.Chart);
  TRetPlan* p = Plan(100000);
  // Withdrawals have to be under way, unlike in the other tests, since here the annuity's payments
  // take the place of the plan's withdrawal.
  p->WDSTART = 56;  // withdrawals from 2026
  p->AnnuityWithdraw = true;
  auto* a = ItemAs<TAnnuity>(Held(annuities::kAnnuity, p));
  ASSERT_TRUE(a && a->Expense && a->Interest);
  a->SpecProps().SetValue("FullValue", "1");
  // The setting and the field are both set by hand, as the annuity was already bound by Held and
  // isn't loaded again in this test.
  a->FullValue = true;
  a->dtPurchase = EncodeDate(2026, 3, 1);
  SetPays(F, a->Expense, {2026, 2027}, 4000, F.Paul);
  SetPays(F, a->Interest, {2026, 2027}, 1000, F.Paul);
  TPay* w = p->RetWD->PayByYearEx(2026);
  // A deliberately different amount: the run must replace it with 4,000 plus 1,000 from the
  // annuity, not add to it.
  w->SetNomVal(20000);
  p->CalcWD(nullptr, nullptr, nullptr);
  EXPECT_DOUBLE_EQ(w->NomVal(), 5000);
  EXPECT_EQ(p->SpecProps().Values("PayedFromAnnuity"), "1");
  // The month comes from the annuity's purchase date, 1 March.
  EXPECT_EQ(p->SpecProps().Values("PayedFromAnnuityMonth"), "3");
  // The annuity pays the owner: neither its payments nor the withdrawal touch the plan's value.
  EXPECT_DOUBLE_EQ(p->Ownership->NomValByYear(2026), 100000);
  EXPECT_DOUBLE_EQ(p->RetWD->PayByYear(2027)->Val(), 5000);
}

TEST_F(RetPlanHeldTest, ALoanMadeAboveTheValueIsCutToItAndItsRepaymentsComeBack) {
  AddLoanEntries(*F.Chart);
  TRetPlan* p = Plan(50000);
  auto* m = ItemAs<TInvMort>(Held(loans::kInvMort, p));
  // Income must be a child of its own, since the amount lent is entered on it below and must not
  // mix with the loan's own pays.
  ASSERT_TRUE(m && m->Income && m->Income != m);
  // Lent on the first day of the year, so repayments already fall in 2027. The plan ends that year
  // with 50,000 less 50,000 lent, plus what was repaid.
  const TDateTime lent = EncodeDate(2027, 1, 1);
  m->ClearLoans();
  m->AddLoan(LoanTerms(80000, lent, 10, 5));
  m->SetValue(80000);
  DateTree(m, lent, EncodeDate(2036, 12, 31));
  for (int y = 2027; y <= 2036; ++y) F.AddPay(m->Ownership, y, 0, {{F.Paul, 100}});
  m->AfterLoaded();
  SetPays(F, m->Income, {2027}, 80000, F.Paul);
  p->CalcWD(nullptr, nullptr, nullptr);
  ASSERT_GT(m->Loans.Count(), 0);
  // The cut reaches the loan's terms, not just the Income pay, so the repayments are worked out on
  // 50,000 instead of 80,000.
  EXPECT_DOUBLE_EQ(m->Loans.Get(0)->LoanValue, 50000);
  // The plan lent all it held; what the borrower repays in the year comes back.
  const double back = ItemPayValByYear(m->Expense, 2027) + ItemPayValByYear(m->Interest, 2027);
  ASSERT_GT(back, 0);
  EXPECT_NEAR(p->Ownership->NomValByYear(2027), back, 1e-6);
}

// Paul, the only annuitant, dies in 2060, and Mary receives 5,000 in both 2060 and 2061. The tax
// covers one payment, 5,000 and not 10,000. The flag decides under which participant and year it
// is booked, while the share is Mary's in both cases.
TEST_F(RetPlanHeldTest, AnnuityPaymentsAfterTheLastAnnuitantsDeathAreTaxed) {
  AddLoanEntries(*F.Chart);
  AddAnnuityEntries(*F.Chart);
  const struct {
    bool PaidByBenef;
    std::int32_t TaxYear;
  } cases[] = {{true, 2061}, {false, 2060}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.PaidByBenef);
    TRetPlan* p = LoadedPlan(F, retplans::kPlan, F.Paul, {2059, 2060});
    auto* a = ItemAs<TAnnuity>(Held(annuities::kAnnuity, p));
    ASSERT_TRUE(a && a->Expense);
    a->AnnPpl->AddShare(F.Paul, 100);  // dies in 2060
    SetPays(F, a->Expense, {2060, 2061}, 5000, F.Mary);
    p->CalcExtraAnnTax(c.PaidByBenef);
    TPay* tax = p->GetTaxPay(c.PaidByBenef ? F.Paul : F.Mary, c.TaxYear);
    ASSERT_NE(tax, nullptr);
    EXPECT_DOUBLE_EQ(tax->NomVal(), 5000);
    EXPECT_DOUBLE_EQ(tax->ShareVal(F.Mary), 100);
    // An annuity that passes on is not taxed here.
    tax->SetNomVal(0);
    // The tax was set to zero by hand just before, so a second run that still taxed the annuity
    // would show up as 5,000 again.
    a->SuccPayType = SPT_Continue;
    p->CalcExtraAnnTax(c.PaidByBenef);
    EXPECT_DOUBLE_EQ(tax->NomVal(), 0);
  }
}

// In 2027 the annuity pays 2,000 plus 1,000 and the plan withdraws 1,000. Paid beside the
// withdrawals, that gives 4,000; paid as the withdrawal, the annuity is already inside the 1,000
// and must not be added again. In 2061, after Paul's death, there is no withdrawal, so the
// annuity's 3,000 counts by itself, except where a lump sum ended it.
TEST_F(RetPlanHeldTest, TotalIncomeTakesTheAnnuityPaymentsFromThisYearOn) {
  AddLoanEntries(*F.Chart);
  AddAnnuityEntries(*F.Chart);
  const struct {
    const char* Name;
    bool AnnuityWithdraw;
    TSuccPayType Succ;
    double Income2027, Income2061;
  } cases[] = {{"paid beside the withdrawals", false, SPT_LumpSum, 3000 + 1000, 3000},
               {"paid as the withdrawal, lump sum at death", true, SPT_LumpSum, 1000, 0},
               {"paid as the withdrawal, continued after death", true, SPT_Continue, 1000, 3000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TRetPlan* p = LoadedPlan(F, retplans::kPlan, F.Paul, {2025, 2026, 2027});
    // Adds the child that receives the totals. TotalIncome is bound only by the AfterLoaded that
    // follows, hence the ASSERT before the test goes on.
    F.NewItem(-(retplans::kPlanParts * 100 + 6), p);
    p->AfterLoaded();
    ASSERT_NE(p->TotalIncome, nullptr);
    p->AnnuityWithdraw = c.AnnuityWithdraw;
    auto* a = ItemAs<TAnnuity>(Held(annuities::kAnnuity, p));
    ASSERT_TRUE(a && a->Expense && a->Interest);
    a->SuccPayType = c.Succ;
    SetPays(F, a->Expense, {2025, 2027, 2061}, 2000, F.Paul);
    SetPays(F, a->Interest, {2025, 2027, 2061}, 1000, F.Paul);
    SetPays(F, p->RetWD, {2025, 2027}, 1000, F.Paul);
    p->CalcTotals();
    EXPECT_EQ(p->TotalIncome->PayByYear(2025), nullptr);  // before this year
    EXPECT_DOUBLE_EQ(p->TotalIncome->NomValByYear(2027), c.Income2027);
    EXPECT_DOUBLE_EQ(p->TotalIncome->NomValByYear(2061), c.Income2061);
    if (TPay* t = p->TotalIncome->PayByYear(2027)) { EXPECT_DOUBLE_EQ(t->ShareVal(F.Paul), 100); }
  }
}

TEST_F(RetPlanHeldTest, AssetsAreCountedOnceAndNotBelowACountedItem) {
  TRetPlan* p = Plan(1000);
  EXPECT_EQ(p->AssetsCount(), 0);
  TFinItem* espp = Held(retplans::kPlanESPP, p);
  EXPECT_EQ(p->AssetsCount(), 1);
  Held(retplans::kESPP, espp);  // held by the counted item
  EXPECT_EQ(p->AssetsCount(), 1);
  // Excluding the share purchase plan drops the count to 0, not 1: the item held below it does not
  // step in for its parent.
  espp->FisExclude = true;
  EXPECT_EQ(p->AssetsCount(), 0);
  // Without an estate child the plan sells nothing to the estate.
  EXPECT_DOUBLE_EQ(p->SellToEstateValue(2028, F.Paul->ID), 0);
}

// Starts each test after a completed transfer: Paul's plan holds 200,000 in 2060, the year of his
// death, and Mary's plan has received it in 2061. The tests then change or remove the successors
// and check what remains on Mary's side.
class RetPlanSuccessorEditTest : public RetPlanHeldTest {
protected:
  TRetPlan* Marys = nullptr;
  TRetPlan* Pauls = nullptr;
  // The receiver records where a transfer came from as a line in its pay's Props, named by the
  // entry and the item number of the giving plan.
  std::string LineKey() const { return std::to_string(retplans::kPlan) + "," + std::to_string(Pauls->ItemID()); }
  void SetUp() override {
    // Mary's plan comes first because its item number goes into the successor text that Paul's
    // plan gets.
    Marys = LoadedPlan(F, retplans::kPlan, F.Mary, {2058, 2059, 2060, 2061});
    Pauls = LoadedPlan(F, retplans::kPlan, F.Paul, {2058, 2059, 2060});
    Pauls->Ownership->PayByYear(2060)->SetNomVal(200000);
    Pauls->SpecProps().SetValue("TransEntries", std::to_string(retplans::kPlan));
    Pauls->SetSuccPpl(Successors({{F.Mary, 100, "*2*" + std::to_string(retplans::kPlan) + "*" +
                                                    std::to_string(Marys->ItemID())}}),
                      nullptr);
    Pauls->Transfer();
    // An ASSERT, because a later zero proves that the transfer was withdrawn only if it had
    // arrived to begin with.
    ASSERT_DOUBLE_EQ(Marys->TransIn->NomValByYear(2061), 200000);
  }
  bool MarysHasTheLine() const {
    TPay* in = Marys->TransIn->PayByYear(2061);
    // No pay for 2061 counts as no line, so withdrawing the transfer may either delete the pay or
    // just clear its line.
    if (!in) return false;
    TStringList lines;
    lines.SetText(in->Props());
    return lines.IndexOfName(LineKey()) >= 0;
  }
};

TEST_F(RetPlanSuccessorEditTest, NewSuccessorsTakeTheTransferBackFromTheReceiver) {
  const std::string kid = Successors({{F.Kid, 100, "*0"}});
  const std::string cont = Successors({{F.Mary, 100, "*0"}});
  // The second list is passed by pointer because it is optional; null removes the stored
  // contingent successors, as the call further down checks.
  Pauls->SetSuccPpl(kid, &cont);
  EXPECT_FALSE(MarysHasTheLine());
  EXPECT_DOUBLE_EQ(Marys->TransIn->NomValByYear(2061), 0);
  EXPECT_EQ(Pauls->SpecProps().Values("SUCCPPL"), kid);
  EXPECT_EQ(Pauls->SpecProps().Values("SUCCPPLC"), cont);
  // The successors are kept twice, as text in the settings and as beneficiary lists on Ownership.
  // An edit must bring both up to date.
  TBenefList* b = Pauls->Ownership->Benefs();
  ASSERT_TRUE(b && b->Count() >= 1);
  ASSERT_EQ(b->Get(0)->Count(), 1);
  EXPECT_EQ(b->Get(0)->Get(0)->Party, F.Kid);
  ASSERT_TRUE(b->Get(0)->Contingent);
  EXPECT_EQ(b->Get(0)->Contingent->Count(), 1);
  // Without contingent successors the setting goes.
  Pauls->SetSuccPpl(kid, nullptr);
  EXPECT_LT(Pauls->SpecProps().IndexOfName("SUCCPPLC"), 0);
  // The edit must leave the model's transfer marker off once it has finished.
  EXPECT_FALSE(F.Model->DoingRetPlanTransfer.Act);
}

TEST_F(RetPlanSuccessorEditTest, RemovingThePlanTakesItsLineOutOfTheReceiver) {
  // Runs only the clean-up before a removal. Paul's plan still exists afterwards, so LineKey can
  // go on reading its item number.
  Pauls->BeforeDelete();
  EXPECT_FALSE(MarysHasTheLine());
  EXPECT_DOUBLE_EQ(Marys->TransIn->NomValByYear(2061), 0);
}

TEST_F(RetPlanSuccessorEditTest, ASpouseWhoContinuesThePlanExtendsItsEnd) {
  // Both need this tax status to count as partners, which decides whose life expectancy ends the
  // plan.
  F.Paul->SetTaxStatus(1);
  F.Mary->SetTaxStatus(1);
  EXPECT_EQ(Pauls->MaxDtEnd(), F.Paul->LifeExp);  // a transfer ends the plan with Paul
  Pauls->SetSuccPpl(Successors({{F.Mary, 100, "*1"}}), nullptr);
  EXPECT_EQ(Pauls->MaxDtEnd(), F.Mary->LifeExp);
  // Same continuation setting as for Mary, but Kid is not Paul's partner, so the end goes back to
  // Paul's life expectancy.
  Pauls->SetSuccPpl(Successors({{F.Kid, 100, "*1"}}), nullptr);  // no partner
  EXPECT_EQ(Pauls->MaxDtEnd(), F.Paul->LifeExp);
}

TEST_F(RetPlanHeldTest, ADeceasedSpousesEstateLivesAsLongAsThePartner) {
  F.Paul->SetTaxStatus(1);
  F.Mary->SetTaxStatus(1);
  auto est = std::make_unique<TParticipant>();
  est->ID = 40;
  est->fStatus = 10;
  est->SetTaxStatus(100);
  est->fBirthday = EncodeDate(1960, 1, 1);
  // By its own date the estate would be gone long before Paul dies in 2060, so it can keep its
  // share only if the partner's life is used in its place.
  est->LifeExp = EncodeDate(2030, 1, 1);  // before Paul
  // Taken before the move: est is empty afterwards, and the model owns the participant.
  TParticipant* estate = est.get();
  F.Model->Participants.Add(std::move(est));
  TRetPlan* p = LoadedPlan(F, retplans::kPlan, F.Paul, {2059, 2060});
  // Writes the setting and converts it to beneficiaries directly, without SetSuccPpl, so no
  // transfer is involved.
  p->SpecProps().SetValue("SUCCPPL", Successors({{estate, 100, "*0"}}));
  p->SuccPplToBenef();
  TBenefList act;
  // The lists placed in act need ClearBenefs to release them. Doing it in a destructor covers the
  // early return of a failed ASSERT as well.
  struct Free {
    TBenefList& l;
    ~Free() { TFinItem::ClearBenefs(&l); }
  } free{act};
  // Mary, Paul's spouse by tax status, outlives him: the estate keeps its share.
  TRetPlanOwnership::FillActiveBenefs(p->Ownership, act);
  ASSERT_GE(act.Count(), 1);
  ASSERT_EQ(act.Get(0)->Count(), 1);
  EXPECT_EQ(act.Get(0)->Get(0)->Party, estate);
  // Without a living partner the estate has died before Paul.
  F.Mary->SetTaxStatus(0);
  TRetPlanOwnership::FillActiveBenefs(p->Ownership, act);
  ASSERT_GE(act.Count(), 1);
  // The list of beneficiaries is still there, but with nobody in it: the estate's share is
  // dropped, not the list.
  EXPECT_EQ(act.Get(0)->Count(), 0);
}

}  // namespace
}  // namespace zqtest
