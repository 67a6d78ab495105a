// The automatic dividends and redemptions of shares, the pools that cap them, the linked plan's
// recalculation with the corporate fee defaults, and the loans for capital dividends declared.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "foundation/ZQFnDecl_Config.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "items/corporate/ZQFnShareholderLoan.h"
#include "model/ZQFnModels.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/RecalcFakes.h"
#include "tests/items/corporate/CorporateFixture.h"

namespace {

using namespace zq;

// Runs the model's automatic withdrawals through a corporation's shares and checks the dividend
// rows, redemptions and loans they leave. The base fixture makes one common class and an automatic
// dividend item for 2024 to 2030; the tests add holdings, cash and pool balances for 2025 and call
// the model's steps directly. Dividends stay on a row between calls, and what was added in the
// current iteration counts towards the next request. Where a step recalculates a plan, a fake
// engine stands in for the real one while its guard lives.
const char* const kWDCommonA = ";1;1;100;1;12;10;0;0;0;0;1";

struct ShareAutoWD : ::testing::Test {
  ShareAutoWD() : fx(PROD_RJ, &rec) {
    // The chart entries come first, because the items below are made from them.
    zqtest::AddProjectionQueryEntries(*fx.Chart);
    zqtest::AddDepositEntries(*fx.Chart);
    rec.LastEdit = 45000.5;
    Class = fx.NewClass(kWDCommonA);
    AutoWD = fx.NewDividends(DIV_AUTOWD, "", fx.Entry(zqtest::projq::kAutoWDDividends));
    AutoWD->AutoWD = true;
    AutoWD->AutoWDYearFrom = 2024;
    AutoWD->AutoWDYearTo = 2030;
  }
  // A holding of the class with Num shares in 2025.
  TCCShares* Holding(TParticipant* Holder, double Num) {
    // The holder owns the whole holding from 2024 to 2030, but a number of shares is set just for
    // 2025, the year the tests work in.
    TCCShares* h = fx.NewHolding(Class, 2024, 2030, {{Holder, 100}});
    h->Ownership->PayByYear(2025)->SetProps(TPCShares::EncodeOwnershipPayProps(Num, 0, 0, 0));
    return h;
  }
  TCDivPay* Row() { return AutoWD->PayByShareYearX(SHRTYPE_COMMON, SHRCLS_A, 2025); }
  TModelData& md() { return *fx.Model; }

  // Declared before fx, which is given its address, so the record is built first and destroyed
  // last.
  TModelInfoRec rec;
  zqtest::CorporateFixture fx;
  TCorpShare* Class = nullptr;
  TCDiv* AutoWD = nullptr;
};

TEST_F(ShareAutoWD, ADividendWithinTenOfTheRowIsNoChangeButIsStored) {
  TCCShares* h = Holding(fx.Paul, 50);
  // Paul has 50 of the 100 shares, so an amount meant for him takes twice as much on the row.
  ASSERT_EQ(Class->NumInYear(2025), 100);
  Row()->SetValue(1000);
  // Both start with values the call must replace. A dividend of 4 for Paul takes 4 / 0.5 = 8 on
  // the row, which is within ten, so changed turns false although 1008 is stored.
  bool changed = true;
  double newVal = -1;
  md().SetDividendsAutoWDVal(4, 2025, fx.Corp->ID, h, fx.Paul->ID, 1e6, changed, newVal, false, 0);
  EXPECT_FALSE(changed);
  EXPECT_EQ(newVal, 1008) << "the row grows by the holder's share of the class";
  EXPECT_EQ(Row()->Value(), 1008);
  EXPECT_EQ(Row()->Props, "2:1008");
  // What this iteration added already counts: 10 less 8 x 50 / 100 is 6 more, 12 on the row.
  md().SetDividendsAutoWDVal(10, 2025, fx.Corp->ID, h, fx.Paul->ID, 1e6, changed, newVal, false, 0);
  EXPECT_TRUE(changed);
  EXPECT_EQ(newVal, 1020);
  // The cash caps the dividend; a year outside the automatic years changes nothing.
  md().SetDividendsAutoWDVal(1000, 2025, fx.Corp->ID, h, fx.Paul->ID, 700, changed, newVal, false, 0);
  EXPECT_EQ(newVal, 700);
  md().SetDividendsAutoWDVal(1000, 2031, fx.Corp->ID, h, fx.Paul->ID, 1e6, changed, newVal, false, 0);
  EXPECT_FALSE(changed);
  EXPECT_EQ(newVal, 0);
  // For a year outside the range the out value is 0, yet the row keeps the 700 stored before.
  EXPECT_EQ(Row()->Value(), 700);
}

TEST_F(ShareAutoWD, TheOperatingCorporationPaysFromThePoolsItsSettingNames) {
  auto holdco = std::make_unique<TCorporation>();
  holdco->ID = 304;
  holdco->UID = 5304;
  holdco->fStatus = 1;
  holdco->LifeExp = EncodeDate(2100, 1, 1);
  // Taken before the owning pointer moves into the participants; the move does not relocate the
  // corporation, so H stays valid while the model keeps it.
  TCorporation* H = holdco.get();
  md().Participants.Add(std::unique_ptr<TParticipant>(std::move(holdco)));
  Holding(H, 50);
  // Cash of 5000 in the year; pools of 100 (capital), 200 (general rate) and 300 (low rate).
  TFinItem* savings = fx.NewItem(zqtest::deposits::kSavings);
  savings->ItemOwners = std::make_unique<TItemOwners>();
  savings->ItemOwners->AddShare(fx.Corp, kOwnerFlagOwner);
  for (const auto& c : fx.Entry(zqtest::deposits::kSavings)->Children) fx.NewItem(c.get(), savings);
  savings->DecodeSpecProps();
  savings->AfterLoaded();
  savings->ItemASSETAUTOWD = true;
  // More than the 600 in all three pools together, so the pools and not the cash decide what is
  // paid.
  fx.AddPay(savings, 2025, 5000, {{fx.Corp, 100}});
  fx.Corp->SetTaxVal(TAX_ASSETWDAUTO, 1);
  TBalance& b = *md().Balance;
  b.SummOrAdd("CDA_D", 2025, fx.Corp->ID, 100);
  b.SummOrAdd("GRIP_D", 2025, fx.Corp->ID, 200);
  b.SummOrAdd("LRIP_D", 2025, fx.Corp->ID, 300);
  // Code 0 names the pool of 100, 1 the pool of 200 and 2 the pool of 300, so all three pay 600. A
  // repeated code counts its pool again, 2 x 200 = 400, and an empty setting pays nothing.
  struct Case {
    const char* types;
    double paid;
  } cases[] = {{"1,2,0", 600}, {"", 0}, {"2", 300}, {"1, 1", 400}, {"9,x", 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.types);
    Row()->SetValue(0);
    // Cleared for each case, because an amount already added in this iteration would count towards
    // the next request.
    Row()->WDValueAddedInCurrentIteration = 0;
    Row()->Props.clear();
    md().DoingAutoWDForHoldingCompany.AutoWDValue = 0;
    AutoWD->SpecProps().SetValue("DivTypes", c.types);
    bool changed = false;
    // The 10,000 asked for is far above the pools, so the row ends at the sum of the pools named.
    md().DoSharesAutoWithdrawalsCalcForOperatincCo(fx.Corp->ID, H->ID, 2025, 10000, changed);
    EXPECT_EQ(Row()->Value(), c.paid);
    EXPECT_EQ(md().DoingAutoWDForHoldingCompany.AutoWDValue, c.paid);
    EXPECT_EQ(changed, c.paid > 0);
  }
}

TEST_F(ShareAutoWD, TheLowRatePoolCanBeCappedByTheRefundableTax) {
  TBalance& b = *md().Balance;
  b.SummOrAdd("LRIP_D", 2025, fx.Corp->ID, 300);
  b.SummOrAdd("GRIP_D", 2025, fx.Corp->ID, 500);
  // At the rate of 0.3833 this balance supports 38.33 / 0.3833 = 100 of dividends, which cuts the
  // general rate pool from 500 to 100.
  b.SummOrAdd("T530", 2025, fx.Corp->ID, 38.33);
  b.SummOrAdd("CDA_D", 2025, fx.Corp->ID, -50);
  AutoWD->SpecProps().SetValue("LRIP_RDTOH", "1");
  AutoWD->SpecProps().SetValue("GRIP_RDTOH", "1");
  // Left unset on purpose of the call: all five are out values, and the three pools are read only
  // after it returns.
  double cda, lrip, grip, erdtoh, nrdtoh;
  md().GetDividendPoolsForAutoWD(AutoWD, fx.Corp->ID, 2025, cda, lrip, grip, erdtoh, nrdtoh);
  EXPECT_EQ(cda, 0) << "never below 0";
  EXPECT_EQ(lrip, 0) << "no refundable tax on hand";
  EXPECT_NEAR(grip, 100, 1e-9);
}

// Preferred shares of class A and B at 10 a share, and Paul's holding of 10,000 of class A; the
// corporation redeems automatically from 2024 to 2030 and holds 1,000,000 of cash in 2025.
struct Redemptions : ShareAutoWD {
  Redemptions() {
    // The specs of the two preferred classes differ in a single field, the class, so a redemption
    // that matched on share type alone would hit both.
    PrefA = fx.NewClass(";2;1;10000;1;10;10;0;0;0;0;1");
    PrefB = fx.NewClass(";2;2;10000;1;10;10;0;0;0;0;1");
    Held = fx.NewHolding(PrefA, 2024, 2030, {{fx.Paul, 100}});
    Held->MaxNum = 10000;
    fx.Corp->AutoRedemYearFrom = 2024;
    fx.Corp->AutoRedemYearTo = 2030;
    TFinItem* savings = fx.NewItem(zqtest::deposits::kSavings);
    savings->ItemOwners = std::make_unique<TItemOwners>();
    savings->ItemOwners->AddShare(fx.Corp, kOwnerFlagOwner);
    for (const auto& c : fx.Entry(zqtest::deposits::kSavings)->Children) fx.NewItem(c.get(), savings);
    savings->DecodeSpecProps();
    savings->AfterLoaded();
    savings->ItemASSETAUTOWD = true;
    // Far above the 20,000 asked for in the retry test, so cash does not limit the redemption
    // there.
    fx.AddPay(savings, 2025, 1e6, {{fx.Corp, 100}});
    fx.Corp->SetTaxVal(TAX_ASSETWDAUTO, 1);
  }
  // The shares a class redeems in 2025; -1 without a redemption that year.
  static double Redeemed(const TCorpShare* c) {
    for (const TPCSharesOpRec& op : c->aRedeem)
      if (YearOf(op.Date) == 2025) return op.Num;
    // Keeps "no redemption" apart from a redemption of 0 shares. If a class had several in the
    // year, the first would be returned.
    return -1;
  }
  TCorpShare* PrefA = nullptr;
  TCorpShare* PrefB = nullptr;
  TCCShares* Held = nullptr;
};

TEST_F(Redemptions, EveryClassOfTheHoldingsTypeAndClassRedeemsAndAnyChangeCounts) {
  // A second class of the same terms that Paul holds none of, after class B.
  TCorpShare* otherA = fx.NewClass(";2;1;10000;1;10;10;0;0;0;0;1");
  // Paul holds class B as well, so it is the class, not a missing holding, that keeps PrefB from
  // redeeming.
  fx.NewHolding(PrefB, 2024, 2030, {{fx.Paul, 100}})->MaxNum = 10000;
  bool changed = false;
  // The cash given caps the value: 3,000 at 10 a share.
  md().SetRedemptionsAutoWDVal(5000, 2025, fx.Corp->ID, Held, fx.Paul->ID, 3000, changed);
  EXPECT_TRUE(changed) << "the first class changed though the last one looked at did not";
  EXPECT_EQ(Redeemed(PrefA), 300);
  EXPECT_EQ(Redeemed(PrefB), -1);
  EXPECT_EQ(Redeemed(otherA), -1);
  // Outside the corporation's redemption years, or for a party that is no corporation, nothing.
  for (auto [year, corp] : {std::pair{2031, fx.Corp->ID}, std::pair{2025, fx.Paul->ID}}) {
    SCOPED_TRACE(year);
    md().SetRedemptionsAutoWDVal(5000, year, corp, Held, fx.Paul->ID, 3000, changed);
    // changed is still true from the first call when the loop starts, so this also shows that the
    // call resets it.
    EXPECT_FALSE(changed);
  }
  EXPECT_EQ(Redeemed(PrefA), 300);
}

TEST_F(Redemptions, ARedemptionThatKeepsChangingStopsAfterTenRetries) {
  // Kid's shares are Paul's in the corporation's plan.
  auto link = std::make_unique<TUIDLink>(UIDLINK_Participant);
  link->SetPartyUid(fx.Paul->UID);
  // The withdrawal is asked for Kid while the holding belongs to Paul; this link by UID connects
  // the two.
  fx.Kid->UidLinks.Add(std::move(link));
  TRecalcCallsGuard recalc(zqtest::QuietRecalcCalls());
  zqtest::FakeEngine engine;
  // Every recalculation of the corporation's plan finds its "L1_PN" 1,000 above what it was before
  // the redemption: each retry takes 1,000 (100 shares) off the redemption, and it never settles.
  engine.Run = [&](TModelData* m, const std::string&) { m->Balance->SummOrAdd("L1_PN", 2025, fx.Corp->ID, 1000); };
  // Made after the engine, so it is destroyed first, while the engine that supplied its table
  // still exists.
  TEngineCallsGuard seam(engine.Table());
  double pf = 0, opt = 0;
  bool recalculated = false;
  md().DoSharesAutoWithdrawalsCalc(false, nullptr, &md(), &md(), fx.Corp->ID, 2025, fx.Kid, Held, 20000, false, false,
                                   false, pf, opt, recalculated);
  // 20,000 redeemed at first (2,000 shares), less ten retries of 100 shares; without the limit
  // the retries would have gone on to redeem nothing.
  EXPECT_EQ(Redeemed(PrefA), 2000 - 10 * 100);
  EXPECT_TRUE(recalculated);
  EXPECT_EQ(md().DoingAutoWD.LastBalanceCalcYear, 2026);
}

TEST_F(ShareAutoWD, ARaisingLinkedRecalculationStillRestoresTheFeeDefaults) {
  TRecalcCallsGuard recalc(zqtest::QuietRecalcCalls());
  zqtest::FakeEngine engine;
  // Overwrites two of the four defaults and then throws, so they stay wrong unless the
  // recalculation restores them as the exception passes through.
  engine.Run = [](TModelData*, const std::string&) {
    PortFeeBrackets = "engine";
    PortFeeFlat = true;
    throw std::runtime_error("midway");
  };
  TEngineCallsGuard seam(engine.Table());
  // The defaults are globals that outlive this test, so their values are kept here and put back at
  // the end. The checks use EXPECT, not ASSERT, so that a failed one does not skip that step.
  const std::string brackets = PortFeeBrackets;
  const bool applyAll = PortFeeApplyAll, taxDed = PortFeeTaxDed, flat = PortFeeFlat;
  PortFeeBrackets = "0:1.5";
  PortFeeApplyAll = true;
  PortFeeTaxDed = true;
  PortFeeFlat = false;
  EXPECT_THROW(md().ReCalcRJBalanceOnAutoWDForLinkedSolution(&md(), 2025, 2025), std::runtime_error);
  EXPECT_EQ(PortFeeBrackets, "0:1.5");
  EXPECT_TRUE(PortFeeApplyAll);
  EXPECT_TRUE(PortFeeTaxDed);
  EXPECT_FALSE(PortFeeFlat);
  EXPECT_EQ(md().DoingAutoWD.Year, 2025);
  PortFeeBrackets = brackets;
  PortFeeApplyAll = applyAll;
  PortFeeTaxDed = taxDed;
  PortFeeFlat = flat;
}

TEST_F(ShareAutoWD, TheOtherWithdrawalKindsChangeNothing) {
  // Starts true, so the check proves that the call itself cleared it.
  bool changed = true;
  md().SetKESalaryAutoWDVal(100, 2025, fx.Corp->ID, fx.Paul, false, changed);
  EXPECT_FALSE(changed);
  changed = true;
  TModelData::EngineCalls().SetDebtAutoWDPrepayments(&md(), fx.Corp->ID, nullptr, 5, 2025, changed);
  EXPECT_FALSE(changed);
}

// ---- loans for capital dividends declared ----

struct CDALoans : ShareAutoWD {
  TCDiv* Declared() {
    TCDiv* d = fx.NewDividends(DIV_CDA, "", fx.Entry(zqtest::projq::kCDADeclared));
    // The row has the type and class of the fixture's common class, so the holdings made by
    // Holding fall under it. The dividend item takes ownership of the row.
    auto in = std::make_unique<TCDivPay>(0, SHRTYPE_COMMON, SHRCLS_A);
    in->AddToLoan = true;
    d->InpShares.push_back(std::move(in));
    return d;
  }
  std::vector<TRJLoanFromShareholderForCDADeclared*> Loans() {
    // The list is a snapshot of loans the model holds, so the tests ask for it again after each
    // set-up.
    TFinItemList l;
    md().FindByClassOwned(&l, {ItemClassOf(icl::TRJLoanFromShareholderForCDADeclared)}, fx.Corp->ID, true);
    std::vector<TRJLoanFromShareholderForCDADeclared*> r;
    for (TFinItem* fi : l) r.push_back(ItemAs<TRJLoanFromShareholderForCDADeclared>(fi));
    return r;
  }
};

TEST_F(CDALoans, OneLoanPerShareholderTypeAndClass) {
  fx.Mary->fFirstName = "Ann";
  Holding(fx.Mary, 50);
  Holding(fx.Mary, 10);
  md().RJSetCDAShareholderLoans(fx.Corp->ID);
  EXPECT_TRUE(Loans().empty()) << "without capital dividends declared no loan is made";
  Declared();
  md().RJSetCDAShareholderLoans(fx.Corp->ID);
  std::vector<TRJLoanFromShareholderForCDADeclared*> loans = Loans();
  ASSERT_EQ(loans.size(), 1u) << "two holdings of one class share a loan";
  EXPECT_EQ(loans[0]->GetName(), "Loan from Ann for Common A CDA declared dividends");
  EXPECT_EQ(loans[0]->Shareholder, fx.Mary);
  EXPECT_EQ(loans[0]->SpecProps().Values("DoDelete"), "0");
  md().RJSetCDAShareholderLoans(fx.Corp->ID);
  EXPECT_EQ(Loans().size(), 1u) << "a second set-up keeps the loan";
}

TEST_F(CDALoans, WithoutDeclaredDividendsNoLoanChanges) {
  Holding(fx.Mary, 50);
  TCDiv* d = Declared();
  md().RJSetCDAShareholderLoans(fx.Corp->ID);
  ASSERT_EQ(Loans().size(), 1u);
  md().DeleteFinItemX(d, false, false);
  // Paul's holding would call for a loan if dividends were still declared. A count of 1 therefore
  // shows that none was made, and Mary as its shareholder shows that the earlier loan is the one
  // left.
  Holding(fx.Paul, 50);
  md().RJSetCDAShareholderLoans(fx.Corp->ID);
  md().RJRecalcCDADividendsShareholderLoans(fx.Corp->ID, 2025, false);
  ASSERT_EQ(Loans().size(), 1u) << "neither made nor deleted";
  EXPECT_EQ(Loans()[0]->Shareholder, fx.Mary);
}

}  // namespace
