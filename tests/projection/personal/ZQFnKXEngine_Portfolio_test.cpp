// The portfolio year of a person in the Canadian personal engine.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_Lists.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnPay.h"
#include "items/loans/ZQFnEstate.h"
#include "items/loans/ZQFnTaxShelter.h"
#include "items/plans/ZQFnPortfolio.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/projection/personal/KXEngineFixture.h"

namespace zqtest {
namespace {

using namespace zq;

// Paul's projected account in 2024 (the first year), bound to his record, with the year
// accounts bound.
struct KXPfYear : KXPlan {
  TKXEngine e{fx.Model.get()};
  TPortfolio* pf = nullptr;
  TKXPersonRec* rec = nullptr;
  explicit KXPfYear(double Value, std::initializer_list<std::int32_t> Persons = {2}) {
    // The entries go into the chart first, because Account builds the item and its children from
    // them.
    AddPersonalEntries(*fx.Chart);
    AddProjectedAccountEntries(*fx.Chart);
    AddAccountEntries(*fx.Chart);
    Years(2024, 2025, Persons);
    pf = Account(2240, fx.Paul);
    pf->fValue = Value;
    pf->CURHOLD = "1|0|0|0";
    // Both years get a payment of the same value, owned in full by Paul and carrying the account's
    // own holdings string.
    for (std::int32_t y : {2024, 2025}) fx.AddPay(pf->Ownership, y, Value, {{fx.Paul, 100}})->SetProps(pf->CURHOLD);
    B().Portfolios.AddObject("2", pf);
    for (const char* a : {"PMF", "E1_XX"}) B().FindOrAdd(a)->FindOrAdd(2024);
    e.PrepareYearAccounts(true);
    e.CurYear = 2024;
    e.YearIndex = 0;
    e.YearPersons = B().Find("2136")->Find(2024);
    e.BindYearAccountDates();
    // The current person is fixed to Paul here, so the tests can call PortfolioYearPass without
    // choosing one.
    e.CurPersonID = 2;
    e.CurParticipant = fx.Paul;
    rec = e.CurPersonRec = e.GetPersonRecord(2, true);
    // Both record fields point to the same account. A test that needs a second portfolio sets
    // TransferPortfolio itself.
    rec->PortfolioItem = pf;
    rec->AllocPortfolio = pf;
  }
  // An account of the entry with its children, owned by the party, in no balance.
  TPortfolio* Account(std::int32_t EntryID, TParty* Owner) {
    // The owner and the children are in place before DecodeSpecProps and AfterLoaded run, so that
    // these see the whole item. Only direct children are made; a test that needs a deeper level
    // adds it and calls AfterLoaded on that child again.
    TFinItem* item = fx.NewItem(EntryID);
    item->ItemOwners = std::make_unique<TItemOwners>();
    item->ItemOwners->AddShare(Owner, kOwnerFlagOwner);
    const TEntry* entry = item->Entry();
    for (int i = 0; i < entry->Children.Count(); ++i) fx.NewItem(entry->Children.Get(i), item);
    item->DecodeSpecProps();
    item->AfterLoaded();
    return ItemAs<TPortfolio>(item);
  }
  // The account's growth percent of 2024.
  void Growth(double Percent) {
    // The list is replaced, so the account has a growth rate for 2024 and for no other year.
    pf->CGOverTime = std::make_unique<TIndDblList>();
    pf->CGOverTime->PutVal(2024, Percent);
  }
  // The payment is returned because the pass may rewrite its amount, which the tests then read.
  TPay* TransferOut(double Nominal) {
    TFinItem* out = pf->TransOut()->Get(0);
    TPay* pay = out->PayByYearEx(2024);
    pay->SetNomVal(Nominal);
    return pay;
  }
};

// A full year at 8 % on 100,000 gives 8,000, and 9 of 12 months give 6,000. YearFraction follows
// the statement date in both rows, so it can't be used to tell how much growth was applied.
TEST(KXPortfolioYear, FirstYearGrowsFromTheStatementDate) {
  struct Case {
    const char* name;
    TDateTime today;
    double growth;
  } cases[] = {
      // From 15 April: 9 months of 12.
      {"plan starting in March", EncodeDate(2024, 3, 1), 8000 * 9.0 / 12},
      // A plan starting on 1 January grows the whole year; the year fraction stays.
      {"plan starting on 1 January", EncodeDate(2024, 1, 1), 8000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KXPfYear k(100000);
    // The date changes after the plan is built and before the pass runs, so only the pass sees it.
    TCurDateGuard today(std::int32_t(c.today));
    k.Growth(8);
    k.pf->SetStatementDate(EncodeDate(2024, 4, 15));
    k.e.PortfolioYearPass();
    EXPECT_DOUBLE_EQ(k.e.YearFraction, 9.0 / 12);
    EXPECT_NEAR(k.e.PortfolioGrowth, c.growth, 1e-9);
    EXPECT_NEAR(k.rec->PortfolioGrowthBase, 100000 + c.growth, 1e-9);
    EXPECT_NEAR(k.Val("POWNXTTSH", 2024, 2), 100000 + c.growth, 1e-9);
  }
}

// No growth is set, so the growth base is simply the value less what was taken: 25,000 - 10,000 =
// 15,000. When the value falls well short, the payment itself is lowered to it, 10,000 to 6,000,
// so that the receiving side can't get more than was there.
TEST(KXPortfolioYear, TransfersOutAreCappedAtTheValue) {
  struct Case {
    const char* name;
    double value, nominal;
    double payAfter, baseAfter;
  } cases[] = {
      // Within 1 of the value the pay keeps its amount while the value is taken.
      {"value 50 cents short", 9999.50, 10000, 10000, 0},
      {"value well short", 6000, 10000, 6000, 0},
      {"value above the transfer", 25000, 10000, 10000, 15000},
      // Nothing to transfer from a portfolio of 0.
      {"empty portfolio", 0, 10000, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KXPfYear k(c.value);
    TPay* pay = k.TransferOut(c.nominal);
    k.e.PortfolioYearPass();
    EXPECT_DOUBLE_EQ(pay->NomVal(), c.payAfter);
    EXPECT_NEAR(k.rec->PortfolioGrowthBase, c.baseAfter, 1e-9);
  }
}

TEST(KXPortfolioYear, ATransferOutToACharitableTrustIsAGift) {
  KXPfYear k(25000);
  auto trust = std::make_unique<TParticipant>();
  trust->ID = 51;
  trust->fStatus = 10;
  trust->SetTaxStatus(107);
  // The list takes ownership, so trust is empty after this line. The account refers to the
  // participant by the ID 51, written as text in TransOutIID.
  k.md().Participants.Add(std::move(trust));
  k.pf->SpecProps().SetValue("TransOutIID", "51");
  k.TransferOut(10000);
  k.e.PortfolioYearPass();
  EXPECT_DOUBLE_EQ(k.Val("TC_CH5_F", 2024, 2), 10000);
  EXPECT_DOUBLE_EQ(k.Val("TC_CH5_FPR", 2024, 2), 10000);
  // The lookup tells a posted 0 apart from an account that was not created.
  ASSERT_NE(k.B().Find("CG_CH"), nullptr);
  EXPECT_DOUBLE_EQ(k.Val("CG_CH", 2024, 2), 0);  // no gain: the account holds no shares
}

TEST(KXPortfolioYear, TheManagementFeeIsChargedOnTheValue) {
  KXPfYear k(100000);
  // Account creates only the direct children, so the fee item still lacks its own child. It is
  // added here, followed by a new AfterLoaded.
  TFinItem* mf = nullptr;
  for (TFinItem* c : k.pf->Children)
    if (c->Entry() && c->Entry()->EntryID == 2241) mf = c;
  ASSERT_NE(mf, nullptr);
  k.fx.NewItem(mf->Entry()->Children.Get(0), mf);
  mf->AfterLoaded();
  k.e.AD(kaPMF)->SetVal(2, 1.5);
  // A fee posted by an earlier run of the year leaves the expenses first.
  k.B().FindOrAdd("-224101")->FindOrAdd(2024)->SetVal(2, 400);
  // The old 400 stands in both the fee account and the expenses. Posting has to take it off before
  // adding the new fee: 400 - 400 + 1,500 = 1,500. Without that step a repeated run would give
  // 1,900.
  k.e.AD(kaE1_XX)->SetVal(2, 400);
  k.e.PortfolioYearPass();
  EXPECT_DOUBLE_EQ(k.e.PortfolioPMF, 1500);
  EXPECT_DOUBLE_EQ(k.rec->PortfolioFees, 1500);
  // The portfolio pass works out the fee, 1.5 % of 100,000, and the income pass posts it, so the
  // two have to run in this order.
  k.e.InvestmentIncomePass();
  EXPECT_DOUBLE_EQ(k.Val("-224101", 2024, 2), 1500);
  EXPECT_DOUBLE_EQ(k.Val("E1_XX", 2024, 2), 1500);
  EXPECT_DOUBLE_EQ(k.Val("E1", 2024, 2), 1500);
}

// The gift is 50,000 and the account holds 20,000. A banking account gives what it has and takes
// the rest from the excess-cash portfolio, up to its value: 20,000 + 30,000 = 50,000 in the second
// row. Without the banking flag the full gift stands, whatever the two hold.
TEST(KXPortfolioYear, DonatedSharesBeyondABankingAccount) {
  struct Case {
    const char* name;
    bool banking;
    double excess;
    double donated;
  } cases[] = {
      // 20,000 from the account and 25,000 from the excess-cash portfolio.
      {"banking account", true, 25000, 45000},
      {"banking account, a large excess-cash portfolio", true, 80000, 50000},
      {"not a banking account", false, 25000, 50000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KXPfYear k(20000);
    k.pf->IsBankingAccount = c.banking;
    TPortfolio* excess = k.Account(948, k.fx.Paul);
    k.fx.AddPay(excess->Ownership, 2024, c.excess, {{k.fx.Paul, 100}});
    // The excess account is in no balance, so this record field is how the pass gets to it.
    k.rec->TransferPortfolio = excess;
    auto* don = ItemAs<TDonShares>(k.fx.NewItem(personal::kDonShares));
    ASSERT_NE(don, nullptr);
    for (int i = 0; i < don->Entry()->Children.Count(); ++i) k.fx.NewItem(don->Entry()->Children.Get(i), don);
    don->AfterLoaded();
    ASSERT_NE(don->Expense, nullptr);
    k.fx.AddPay(don, 2024, 50000, {{k.fx.Paul, 100}});
    k.e.DonatedShares = std::make_unique<TPersonItems>(k.fx.Model.get());
    // Donations are looked up by the person's ID as text, here Paul's.
    k.e.DonatedShares->AddObject("2", don);
    k.e.PortfolioYearPass();
    EXPECT_DOUBLE_EQ(k.e.DonatedSharesValue, c.donated);
    EXPECT_DOUBLE_EQ(k.Val("E1_LS_DN", 2024, 2), c.donated);
    EXPECT_DOUBLE_EQ(k.Val(std::to_string(don->Expense->Entry()->EntryID), 2024, 2), c.donated);
  }
}

TEST(KXPortfolioYear, DeathTaxesTheGainOfWhatDoesNotRollOver) {
  struct Case {
    const char* name;
    double spouseShare, childShare;
    double taxedPercent;
  } cases[] = {
      // 60 % to the spouse rolls over, 40 % to the child is taxed.
      {"spouse and child", 60, 40, 40},
      {"child only", 0, 100, 100},
      {"spouse only", 100, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KXPfYear k(100000);
    // The date falls in the projected year, which makes 2024 the year of death.
    k.fx.Paul->LifeExp = EncodeDate(2024, 9, 1);
    k.fx.Paul->SetTaxStatus(1);
    k.fx.Mary->SetTaxStatus(1);
    // 10,000 shares at 10 are worth 100,000 and cost 60,000, so 40 % of the value is gain. With 40
    // % going to the child, 0.4 * 0.4 * 100,000 = 16,000 is realized; the child alone gives 40,000
    // and the spouse alone 0.
    auto* s = new TPortSubclsShares();
    s->Share = 1;
    s->PricePerShare = 10;
    s->fSharesNumber = 10000;
    s->SharesACB = 60000;
    k.pf->Shares.Add(std::unique_ptr<TPortSubclsShares>(s));
    auto* will = ItemAs<TEstate>(k.fx.NewItem(personal::kEstate));
    ASSERT_NE(will, nullptr);
    will->lBenefsAct = std::make_unique<TBenefList>(will);
    auto b = std::make_unique<TBenef>();
    // Participant is the person who dies, and the shares added below name who receives. A share of
    // 0 is left out instead of being added as 0 %.
    b->Participant = k.fx.Paul;
    if (c.spouseShare) b->AddShare(k.fx.Mary, c.spouseShare);
    if (c.childShare) b->AddShare(k.fx.Kid, c.childShare);
    // The list takes over the raw pointer, so the unique_ptr has to let go of it here.
    will->lBenefsAct->Add(b.release());
    k.B().EstateWills.AddObject("2", will);
    k.e.PortfolioYearPass();
    // The shares cost 60 % of what they are worth at the end of the year.
    EXPECT_NEAR(k.e.RealizedGains, c.taxedPercent / 100 * 0.4 * k.rec->PortfolioGrowthBase, 1e-6);
  }
}

TEST(KXPortfolioYear, APersonWithoutAPortfolioHasNoPortfolioYear) {
  KXPfYear k(50000, {2, 4});
  k.Growth(10);
  // The child's record has no portfolio; the whole year runs for both (the later passes stand
  // aside).
  PassRecorder rec;
  rec.Own = {kxpPortfolioYear, kxpCapitalGains, kxpInvestmentIncome, kxpHousehold, kxpPensionContributions,
             kxpCarryForwards};
  rec.Run(k.md(), -1, 2025);
  // 50,000 grows by 10 % to 55,000 and is carried into 2025 unchanged, since Growth sets a rate
  // for 2024 alone. The child's 0 shows that Paul's figures do not leak into the record of the
  // next person.
  EXPECT_DOUBLE_EQ(k.Val("-2321", 2024, 2), 55000);
  EXPECT_DOUBLE_EQ(k.Val("-2321", 2024, 4), 0);
  EXPECT_DOUBLE_EQ(k.Val("-2321", 2025, 2), 55000);
}

}  // namespace
}  // namespace zqtest
