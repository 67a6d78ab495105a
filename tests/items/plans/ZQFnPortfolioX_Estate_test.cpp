// The full account at an owner's death, the deferred-tax sale, the segregated fund, and the
// automatic contributions and withdrawal links.
#include <gtest/gtest.h>

#include "foundation/ZQFnDecl.h"
#include "items/core/ZQFnPay.h"
#include "platform/ZQDateTime.h"
#include "tests/items/plans/ZQFnPortfolioX_TestUtil.h"

namespace {

using namespace zq;
using zqtest::kFxBank4;
namespace fa = zqtest::fullacc;

// Exercises what happens to an account's value when an owner dies, when assets are sold, and when
// contributions or withdrawal settings change. The estate tests mostly start from Joint, put a
// beneficiary record in place with PaulsRecord, run CalcEstate or CalcSellToEstate, and read the
// amounts from the account's child items and from the cost list passed in. Accounts made in one
// test share the fixture's parties, so a change to a party affects them all. The contribution
// tests reuse this fixture through FullContrib, which first adds a bank account for the money to
// come from.
class FullEstate : public ::testing::Test, public zqtest::FullAccountTest {
protected:
  // A joint account of Paul (dies 2060) and Mary, 50/50, worth 100,000 in 2060.
  TPortfolioX* Joint() {
    TPortfolioX* a = Account(fx.Paul, EncodeDate(2024, 1, 1), EncodeDate(2065, 12, 31), {2060}, kFxBank4);
    TPay* p = a->Ownership->PayByYear(2060);
    // The shares the account was created with are removed first, so that the two halves add up to
    // 100.
    p->Clear();
    p->AddShare(fx.Paul, 50);
    p->AddShare(fx.Mary, 50);
    p->SetNomVal(100000);
    return a;
  }
  // The account's active beneficiary records: one for Paul naming the given parties.
  static TBenef* PaulsRecord(TPortfolioX* a, TParticipant* Paul,
                             std::initializer_list<std::pair<TParticipant*, double>> Shares) {
    // A new list replaces the former one, so the account ends up with exactly one record. An empty
    // Shares gives a record that names nobody, which the tests treat differently from having no
    // record at all.
    a->Ownership->lBenefsAct = std::make_unique<TBenefList>(a->Ownership);
    auto* r = new TBenef;
    r->Participant = Paul;
    for (const auto& [p, s] : Shares) r->AddShare(p, s);
    a->Ownership->lBenefsAct->Add(r);
    return r;
  }
};

TEST_F(FullEstate, AJointTenantsPartPassesToTheSurvivor) {
  TPortfolioX* a = Joint();
  a->Ownership->SetIsJTWROS(-1, true);
  PaulsRecord(a, fx.Paul, {{fx.Mary, 100}});
  TSharesList costs;
  // This is the cost of Paul's half alone. CalcEstate changes the list in place, so it serves as
  // both input and result.
  costs.AddShare(fx.Paul, 30000);
  EXPECT_FALSE(a->CalcEstate(&costs, 2060));
  ASSERT_EQ(PayCount(a->JTWROS), 1);
  // Half of 100000 leaves Paul on JTWROS, and the same 50000 arrives at Mary on JTWROS1.
  EXPECT_DOUBLE_EQ(Nom(a->JTWROS, 2060), 50000);
  EXPECT_DOUBLE_EQ(a->JTWROS->PayByYear(2060)->ShareVal(fx.Paul), 100);
  EXPECT_DOUBLE_EQ(Nom(a->JTWROS1, 2060), 50000);
  EXPECT_DOUBLE_EQ(a->JTWROS1->PayByYear(2060)->ShareVal(fx.Mary), 100);
  EXPECT_DOUBLE_EQ(costs.ShareVal(fx.Mary), 30000) << "the cost base passes to the survivor";
  // Run after CalcEstate to show that nothing is left to sell once the survivor has taken the
  // part. The record naming Mary gives no beneficiary pay either, because the joint tenancy takes
  // precedence.
  a->CalcSellToEstate(2060);
  EXPECT_EQ(PayCount(a->SellEst), 0);
  EXPECT_EQ(PayCount(a->Beneficiaries), 0);
  EXPECT_EQ(PayCount(a->EstUS), 0) << "the allocation holds nothing US-situs";
}

TEST_F(FullEstate, AnOwnerWithoutARecordGoesToTheEstateAndNothingIsWritten) {
  TPortfolioX* a = Joint();
  // The list exists but is empty, so Paul has no record; the true result then reports that his
  // part falls to the estate.
  a->Ownership->lBenefsAct = std::make_unique<TBenefList>(a->Ownership);
  EXPECT_TRUE(a->CalcEstate(nullptr, 2060));
  for (TFinItem* c : {a->JTWROS, a->JTWROS1, a->Beneficiaries, a->Beneficiaries1, a->EstCG})
    EXPECT_EQ(PayCount(c), 0) << c->Name();
  EXPECT_FALSE(a->CalcEstate(nullptr, 2059)) << "nobody dies";
  EXPECT_FALSE(a->CalcEstate(nullptr, 2070)) << "no ownership pay";
}

TEST_F(FullEstate, NamedBeneficiariesTakeThePartAndNonSpousesRealiseTheGain) {
  TPortfolioX* a = Joint();
  fx.Paul->SetTaxStatus(1);
  fx.Mary->SetTaxStatus(1);
  fx.Kid->SetTaxStatus(4);
  // The percentages divide Paul's 50000 and not the whole account, so Mary and Kid each receive
  // 25000.
  PaulsRecord(a, fx.Paul, {{fx.Mary, 50}, {fx.Kid, 50}});
  TSharesList costs;
  costs.AddShare(fx.Paul, 30000);
  EXPECT_FALSE(a->CalcEstate(&costs, 2060));
  EXPECT_DOUBLE_EQ(Nom(a->Beneficiaries, 2060), 50000);
  EXPECT_DOUBLE_EQ(a->Beneficiaries1->PayByYear(2060)->ShareVal(fx.Kid), 50);
  EXPECT_DOUBLE_EQ(costs.ShareVal(fx.Mary), 15000) << "the spouse takes over her part of the cost";
  EXPECT_DOUBLE_EQ(costs.ShareVal(fx.Kid), 25000) << "the child's part is bought at its value";
  // The gain of the child's half of the part, on that half's cost.
  EXPECT_DOUBLE_EQ(Nom(a->EstCG, 2060), 0.5 * (50000 - 30000));

  // All to the spouse: no gain, and the cost base passes unchanged.
  TPortfolioX* b = Joint();
  PaulsRecord(b, fx.Paul, {{fx.Mary, 100}});
  // A fresh list is needed because the first run has already rewritten the costs in the other one.
  TSharesList spouse;
  spouse.AddShare(fx.Paul, 30000);
  b->CalcEstate(&spouse, 2060);
  EXPECT_EQ(PayCount(b->EstCG), 0);
  EXPECT_DOUBLE_EQ(spouse.ShareVal(fx.Mary), 30000);
}

TEST_F(FullEstate, ARecordNamingNoOneSellsThePartToTheEstate) {
  TPortfolioX* a = Joint();
  PaulsRecord(a, fx.Paul, {});
  // Paul's half of this 60000 is the 30000 that goes out with his part and appears in the sale's
  // text.
  fx.AddPay(a->ACB, 2060, 60000, {{fx.Paul, 50}, {fx.Mary, 50}});
  // One record of half the account that has grown only by a return of capital.
  a->Shares.Clear();
  a->Shares.Add(std::make_unique<TPortSubclsShares>());
  TPortSubclsShares* r = a->Shares.Get(0);
  r->Share = 0.5;
  r->ROCRate = 0.05;
  a->CalcSellToEstate(2060);
  ASSERT_EQ(PayCount(a->SellEst), 1);
  const TPay* s = a->SellEst->PayByYear(2060);
  EXPECT_DOUBLE_EQ(s->NomVal(), 50000);
  EXPECT_EQ(s->Props(), "50000,30000") << "the part and its share of the cost base";
  EXPECT_DOUBLE_EQ(Nom(a->Ownership, 2060), 50000) << "the ownership pay loses the part";
  // With Paul's share gone, Mary's former 50 becomes the whole of what remains.
  EXPECT_DOUBLE_EQ(a->Ownership->PayByYear(2060)->ShareVal(fx.Mary), 100);
  EXPECT_DOUBLE_EQ(Nom(a->ACB, 2060), 30000);
  // The record's share applies once: 50,000 x 0.5, not x 0.25.
  EXPECT_DOUBLE_EQ(Nom(a->EstCG, 2060), 25000);
}

// A record of 100 shares bought for 20,000 and priced at 500 when the account was worth 50,000,
// sold whole to the estate at the year's value of 70,000: all 100 shares go, with all of their
// cost, and no more.
TEST_F(FullEstate, SellingAWholeRecordAboveItsLastPriceTakesOutItsWholeCostOnce) {
  TPortfolioX* a = Joint();
  TPay* p = a->Ownership->PayByYear(2060);
  // Paul becomes the sole owner, so the whole 70000 passes to the estate and not just half of it.
  p->Clear();
  p->AddShare(fx.Paul, 100);
  p->SetNomVal(70000);
  PaulsRecord(a, fx.Paul, {});
  a->Shares.Clear();
  a->Shares.Add(std::make_unique<TPortSubclsShares>());
  TPortSubclsShares* r = a->Shares.Get(0);
  r->Share = 1;
  r->NRate = 0.05;
  r->fSharesNumber = 100;
  r->SharesACB = 20000;
  // At this price 70000 would stand for 140 shares, more than the 100 held. Taking out the cost of
  // 140 at 200 each would remove 28000 and report a gain of 42000 where 50000 is expected.
  r->PricePerShare = 500;
  a->CalcSellToEstate(2060);
  EXPECT_DOUBLE_EQ(Nom(a->SellEst, 2060), 70000);
  EXPECT_DOUBLE_EQ(Nom(a->EstCG, 2060), 70000 - 20000);
  // Shares and cost must both stop at zero and not go negative.
  EXPECT_DOUBLE_EQ(r->fSharesNumber, 0);
  EXPECT_DOUBLE_EQ(r->SharesACB, 0);
}

TEST_F(FullEstate, TheEstatesPartAndTheYearsOwnValue) {
  TPortfolioX* a = Joint();
  fx.AddPay(a->SellEst, 2060, 40000, {{fx.Paul, 100}});
  // The pay names only Paul, yet asking for Mary returns the full 40000.
  EXPECT_DOUBLE_EQ(a->SellToEstateValue(2060, fx.Mary->ID), 40000) << "the account's own party counts";
  EXPECT_DOUBLE_EQ(a->SellToEstateValue(2061, fx.Paul->ID), 0);
  EXPECT_DOUBLE_EQ(a->GetOwnValueByYear(2060), 100000);
  // A trust's account disposed of in a year is worth what it held when it went.
  zqtest::PlanFixture trust(PROD_GQ);
  zqtest::AddAccountEntries(*trust.Chart);
  zqtest::AddFullAccountEntries(*trust.Chart);
  auto* t = ItemAs<TPortfolioX>(zqtest::LoadedAccount(trust, fa::kFullAccount, trust.Trust, {2030}, kFxBank4));
  // With the pay itself at zero, the 75000 below can only come from the disposal texts.
  t->Ownership->PayByYear(2030)->SetNomVal(0);
  t->SpecProps().SetValue("DSPYEAR", "2030");
  t->SpecProps().SetValue("DSPVAL", "75000");
  EXPECT_DOUBLE_EQ(t->GetOwnValueByYear(2030), 75000);
  t->SpecProps().SetValue("DSPVAL", "lots");
  EXPECT_DOUBLE_EQ(t->GetOwnValueByYear(2030), 0) << "a value that does not read";
}

TEST_F(FullEstate, TheDeferredTaxSaleGivesTheSavedWithdrawalsBackEveryYear) {
  TPortfolioX* a = Account(fx.Corp, EncodeDate(2024, 1, 1), EncodeDate(2030, 12, 31), {2024, 2025, 2026}, kFxBank4);
  fx.AddPay(a->Withdraw, 2025, 700, {{fx.Corp, 100}})->SetProps("AUTOWD");
  fx.AddPay(a->Withdraw, 2026, 300, {{fx.Corp, 100}});
  // This saves the withdrawals that SellAsset later restores, so it must come before the changes
  // below. The 2024 pay is added afterwards, is not among the saved ones, and therefore
  // disappears.
  a->BeforeSellAsset();
  EXPECT_EQ(a->Withdraw->PayByYear(2025)->Props(), "AUTOWD") << "the texts stay the pays' own";
  fx.AddPay(a->Withdraw, 2024, 5000, {{fx.Corp, 100}})->SetProps("DTAUTOWD");  // a liquidation
  for (int year : {2024, 2025}) {
    SCOPED_TRACE(year);
    // Amount and text are spoiled again on each pass, which shows that the saved withdrawals
    // survive more than one SellAsset call.
    a->Withdraw->PayByYear(2025)->SetNomVal(1);
    a->Withdraw->PayByYear(2026)->SetProps("DTAUTOWD");
    a->SellAsset(year);
    EXPECT_EQ(a->Withdraw->PayByYear(2024), nullptr) << "the liquidation went";
    EXPECT_DOUBLE_EQ(Nom(a->Withdraw, 2025), 700);
    EXPECT_EQ(a->Withdraw->PayByYear(2025)->Props(), "AUTOWD");
    EXPECT_DOUBLE_EQ(Nom(a->Withdraw, 2026), 300);
    EXPECT_EQ(a->Withdraw->PayByYear(2026)->Props(), "");
  }
}

// ---- the segregated fund ----

TEST_F(FullEstate, AFundEndsAtTheLastSaleOnlyWhenEveryRecordIsDisposed) {
  TPortfolioX* seg = Account(fx.Paul, EncodeDate(2024, 1, 1), EncodeDate(2060, 12, 31), {2024}, kFxBank4, 1000,
                             fa::kSegFund);
  auto* fund = ItemAs<TPortfolioSeg>(seg);
  ASSERT_NE(fund, nullptr);
  seg->Ownership->lBenefsAct = std::make_unique<TBenefList>(seg->Ownership);
  // Appends one record and returns it, so that a test can change the disposal after the record is
  // in the list.
  auto add = [&](TParticipant* p, TDspType type, TDateTime date) {
    auto* r = new TBenef;
    r->Participant = p;
    r->DspType = type;
    r->SetDspDate(date);
    seg->Ownership->lBenefsAct->Add(r);
    return r;
  };
  add(fx.Paul, DSPSELL, EncodeDate(2040, 5, 1));
  TBenef* mary = add(fx.Mary, DSPDONATE, EncodeDate(2045, 3, 1));
  // Both records are disposed of, in 2040 and 2045, and the later date ends the fund.
  EXPECT_DOUBLE_EQ(fund->SegMaturityDate(), EncodeDate(2045, 3, 1));
  // Mary's date stays set, but without a disposal type her record counts as still held. That one
  // record is enough to move the end back to the account's latest possible date.
  mary->DspType = DSPNONE;
  EXPECT_DOUBLE_EQ(fund->SegMaturityDate(), seg->MaxDtEnd());
  EXPECT_DOUBLE_EQ(seg->MaxDtEnd(), fx.Mary->LifeExp);
}

TEST_F(FullEstate, AFundNeverGoesThroughProbateAndHoldsItsOneAllocation) {
  TPortfolioX* seg = Account(fx.Paul, EncodeDate(2024, 1, 1), EncodeDate(2030, 12, 31), {2024, 2025}, kFxBank4, 1000,
                             fa::kSegFund);
  seg->InitAllcoation();
  EXPECT_EQ(seg->CURHOLD, TPortfolioSeg::kSegAllocation);
  // This pay carries a different allocation on purpose; ApplyRate has to overwrite it with the
  // fund's own, as on the earlier pays.
  fx.AddPay(seg->Ownership, 2026, 0, {{fx.Paul, 100}})->SetProps("5|0||9");  // a later pay
  seg->ApplyRate();
  for (const TPay* p : *seg->Ownership->Pays()) EXPECT_EQ(p->Props(), "3|0|0|21:100") << p->Year();
  seg->Ownership->SpecProps().SetValue("PROBATE", "1");
  // Emptied first, so that the mark searched for below could only have been written by CalcEstate.
  seg->Beneficiaries->SetAccounts("");
  seg->CalcEstate(nullptr, 2025);
  EXPECT_EQ(seg->Beneficiaries->Accounts().find("APROB"), std::string::npos);
}

// ---- automatic contributions and withdrawal links ----

class FullContrib : public FullEstate {
protected:
  // The bank account exists before a test body runs, so contributions have a source from the
  // start.
  FullContrib() { bank = zqtest::LoadedAccount(fx, 948, fx.Paul); }
  TPortfolioX* Plain() {
    return Account(fx.Paul, EncodeDate(2024, 1, 1), EncodeDate(2030, 12, 31), {2024, 2025, 2026, 2027}, kFxBank4);
  }
  TFinItem* bank = nullptr;
};

TEST_F(FullContrib, AContributionGoesInFromThePrimaryBankAccount) {
  TPortfolioX* a = Plain();
  // The first figure is the amount paid in and the second its cost, which is kept apart by year in
  // TransInACB.
  EXPECT_DOUBLE_EQ(a->SetAutoContrib(1000, 800, 2025, fx.Paul, false, false, false), 1000);
  const TPay* q = a->TransIn->PayByYear(2025);
  ASSERT_NE(q, nullptr);
  const std::string bankID = std::to_string(bank->ItemID());
  // The pay's text ends each source with a semicolon while the payer's share has none: for a bank
  // item 5 they read "5,948;" and "5,948".
  EXPECT_EQ(q->Props(), bankID + ",948;");
  EXPECT_EQ(q->Get(0)->Props.str(), bankID + ",948");
  EXPECT_DOUBLE_EQ(a->TransInACB->GetVal(2025), 800);
  EXPECT_EQ(a->SpecProps().Values("AUTOC"), "1");
  EXPECT_DOUBLE_EQ(a->GetAutoTransValByYear(2025), 1000);
  // A second one adds up; with LimitPays the amount is only ever cut.
  a->SetAutoContrib(500, 500, 2025, fx.Paul, false, false, false);
  // The pointer taken earlier is still read here: the second contribution raises the existing pay
  // to 1000 + 500 and adds no other.
  EXPECT_DOUBLE_EQ(q->NomVal(), 1500);
  EXPECT_DOUBLE_EQ(a->SetAutoContrib(600, 0, 2025, fx.Paul, true, false, false), 600);
  EXPECT_DOUBLE_EQ(q->NomVal(), 600);
  // 900 is above the 600 already there, so a limiting call changes nothing and reports 0.
  EXPECT_DOUBLE_EQ(a->SetAutoContrib(900, 0, 2025, fx.Paul, true, false, false), 0) << "nothing to cut";
}

TEST_F(FullContrib, ContributionsThatAreNotMade) {
  struct Case {
    const char* name;
    int year;
    bool limit;
    double autoWD;     // the party's automatic withdrawal of the year
    int liquidate;     // -1: none
    double expected;
  } cases[] = {
      {"a larger automatic withdrawal of the year", 2025, false, 2000, -1, 0},
      {"a smaller one is netted", 2025, false, 400, -1, 600},
      {"limited, without a transfer-in pay", 2025, true, 0, -1, 0},
      {"before a later liquidation", 2025, false, 0, 2026, 1000},
      {"in the liquidation year", 2026, false, 0, 2026, 0},
      {"after it", 2027, false, 0, 2026, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case gets its own account, so no pay or liquidation year carries over from the one
    // before.
    TPortfolioX* a = Plain();
    if (c.autoWD > 0) fx.AddPay(a->WithdrawAutoWD, c.year, c.autoWD, {{fx.Paul, 100}});
    a->LiquidateInYear = c.liquidate;
    EXPECT_DOUBLE_EQ(a->SetAutoContrib(1000, 1000, c.year, fx.Paul, c.limit, false, false), c.expected);
    // A contribution that is not made must leave no pay behind, not even one of zero.
    EXPECT_EQ(a->TransIn->PayByYear(c.year) != nullptr, c.expected > 0);
  }
}

TEST_F(FullContrib, InsuranceInvestmentsOfOneYearKeepEveryonesAmount) {
  TPortfolioX* a = Plain();
  a->SetTransInInsuranceInvest(2025, fx.Paul, 3000, nullptr);
  // The copy has to be taken before ClearPays removes the original. Passing it to the next call
  // brings back Paul's 3000 beside Mary's 1000.
  auto first = a->TransIn->PayByYear(2025)->Clone();
  a->TransIn->ClearPays();
  a->SetTransInInsuranceInvest(2025, fx.Mary, 1000, first.get());
  const TPay* q = a->TransIn->PayByYear(2025);
  ASSERT_NE(q, nullptr);
  EXPECT_DOUBLE_EQ(q->NomVal(), 4000);
  EXPECT_DOUBLE_EQ(q->PartyNomVal(fx.Paul->ID), 3000);
  EXPECT_DOUBLE_EQ(q->PartyNomVal(fx.Mary->ID), 1000);
  EXPECT_EQ(PayCount(a->TransIn), 1);
}

TEST_F(FullContrib, ClearingOneYearNeedsContributionsToBeOn) {
  TPortfolioX* a = Plain();
  fx.AddPay(a->TransIn, 2025, 900, {{fx.Paul, 100}});
  // Without the AUTOC mark the call does nothing, which protects transfers that were not made
  // automatically.
  a->ClearAutoContribForYear(2025);
  EXPECT_DOUBLE_EQ(Nom(a->TransIn, 2025), 900);
  a->SpecProps().SetValue("AUTOC", "1");
  a->ClearAutoContribForYear(2025);
  EXPECT_DOUBLE_EQ(Nom(a->TransIn, 2025), 0);
  // Clearing without a year removes the remaining pays and the mark itself, so contributions count
  // as off again.
  a->ClearAutoContrib();
  EXPECT_EQ(PayCount(a->TransIn), 0);
  EXPECT_EQ(a->SpecProps().Values("AUTOC"), "");
}

TEST_F(FullContrib, WithdrawalOptionsAndTheDonationLink) {
  TPortfolioX* a = Plain();
  fx.AddEntry(9061, 61, 2);  // share donations
  TFinItem* don = fx.NewItem(9061);
  // An earlier user is already registered, so the account's entry has to be appended and must not
  // replace it.
  don->SpecProps().SetValue("USEDBY", "77");
  // The same options are set twice to show that the second call does not register the account
  // again.
  for (int pass = 0; pass < 2; ++pass)
    a->SetWDProps(false, false, false, false, 0, 9061, don->ItemID(), true, false);
  EXPECT_EQ(a->SpecProps().Values("WDIID"), std::to_string(don->ItemID()));
  EXPECT_EQ(a->SpecProps().Values("WDITE"), "1");
  EXPECT_EQ(don->SpecProps().Values("USEDBY"), "77," + std::to_string(fa::kFullAccount)) << "registered once";
  EXPECT_EQ(don->SpecProps().Values("PORTF"), std::to_string(a->ItemID()));
  // Withdrawing the returns ends the link.
  a->SetWDProps(true, false, false, false, 2030, 0, 0, false, false);
  EXPECT_EQ(a->SpecProps().Values("WDIID"), "");
  EXPECT_EQ(don->SpecProps().Values("PORTF"), "");
  EXPECT_EQ(a->SpecProps().Values("WDRETIntDiv"), "1");
  EXPECT_EQ(a->SpecProps().Values("WDRETCG"), "0");
  EXPECT_EQ(a->SpecProps().Values("WDYEAR"), "2030");
}

}  // namespace
