// The shareholding queries and texts, the cash on hand of a corporation and its share redemptions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/QvCrypt.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/loans/ZQFnBankAccount.h"
#include "items/loans/ZQFnInsurance.h"
#include "items/more/ZQFnTrustItems.h"
#include "model/ZQFnModelData.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "tests/common/ChartFixture.h"
#include "tests/items/corporate/CorporateFixture.h"

namespace {

using namespace zq;

// Common shares of class A and preferred shares of class B, 100 issued each.
const char* const kCommonA = ";1;1;100;1;12;10;0;0;0;0;1";
const char* const kPreferredB = ";2;2;100;1;12;10;0;0;0;0;0";

// Each test gets a fresh plan. The chart entries are added up front because the tests create their
// items from them.
struct RJQueries : ::testing::Test {
  RJQueries() : fx(PROD_RJ) {
    zqtest::AddTrustEntries(*fx.Chart);
    zqtest::AddProjectionQueryEntries(*fx.Chart);
    zqtest::AddDepositEntries(*fx.Chart);
  }
  // A savings account of the corporation that is one of its withdrawal sources, with the cash
  // of each year from 2024 to LastYear.
  TBankAccount* Savings(double Cash, int LastYear) {
    // The item is completed in steps: owner, child items from the chart entry's children, then
    // decoding and AfterLoaded. The withdrawal settings and the yearly cash come after that.
    TFinItem* fi = fx.NewItem(zqtest::deposits::kSavings);
    fi->ItemOwners = std::make_unique<TItemOwners>();
    fi->ItemOwners->AddShare(fx.Corp, kOwnerFlagOwner);
    for (const auto& c : fx.Entry(zqtest::deposits::kSavings)->Children) fx.NewItem(c.get(), fi);
    fi->DecodeSpecProps();
    fi->AfterLoaded();
    fi->ItemASSETAUTOWD = true;
    fi->AUTOWDORD = "1";
    for (int y = 2024; y <= LastYear; ++y) fx.AddPay(fi, y, Cash, {{fx.Corp, 100}});
    // The withdrawal is switched on in two places, on the account above and on the corporation
    // here.
    fx.Corp->SetTaxVal(TAX_ASSETWDAUTO, 1);
    return ItemAs<TBankAccount>(fi);
  }

  zqtest::CorporateFixture fx;
};

// Paul's holding without a class has no type or class to name, so it is missing from the text but
// its 7 counts in the total: 12.5 + 3 + 7 = 22.5.
TEST_F(RJQueries, WhatAPartyHoldsInACorporationAsNumbersAndText) {
  TCorpShare* a = fx.NewClass(kCommonA);
  TCorpShare* b = fx.NewClass(kPreferredB);
  fx.NewHolding(a, 2024, 2030, {{fx.Paul, 100}})->MaxNum = 12.5;
  fx.NewHolding(b, 2024, 2030, {{fx.Paul, 100}})->MaxNum = 3;
  fx.NewHolding(nullptr, 2024, 2030, {{fx.Paul, 100}})->MaxNum = 7;  // no class: no terms
  fx.NewHolding(a, 2024, 2030, {{fx.Mary, 100}})->MaxNum = 1;
  TModelData& md = *fx.Model;
  // One line per holding, with a line break between them and none at the end.
  EXPECT_EQ(md.GetSharesAsText(fx.Corp, fx.Paul), "12.5 Common A\r\n3 Preferred B");
  EXPECT_EQ(md.GetSharesAsText(fx.Corp, fx.Kid), "");
  EXPECT_TRUE(md.IsAShareholderOfB(fx.Paul, fx.Corp));
  EXPECT_FALSE(md.IsAShareholderOfB(fx.Kid, fx.Corp));
  EXPECT_TRUE(md.IsACommonShareholderOfB(fx.Mary, fx.Corp));
  EXPECT_DOUBLE_EQ(md.ShNumAInB(fx.Paul, fx.Corp, SHRTYPE_PREF, SHRCLS_B), 3);
  EXPECT_DOUBLE_EQ(md.AllShNumAInB(fx.Paul, fx.Corp), 22.5);

  std::vector<std::unique_ptr<TShareholder>> holders;
  // Asked by UID, unlike the queries above, which take the parties themselves. The list has an
  // entry for each holding and not for each person, so Paul fills the first three places and Mary
  // the fourth.
  md.PopulateShareholdersList(fx.Corp->UID, holders, false);
  ASSERT_EQ(holders.size(), 4u);
  EXPECT_EQ(holders[0]->Participant, fx.Paul);
  EXPECT_EQ(holders[0]->ShareType, SHRTYPE_COMMON);
  EXPECT_EQ(holders[3]->Participant, fx.Mary);
  EXPECT_EQ(md.FindFirstEmployeeOrShareholder(fx.Corp), fx.Paul) << "no employees: the first shareholder";
  // The trust has neither employees nor shareholders, so the fallback participant is returned and
  // not null.
  EXPECT_EQ(md.FindFirstEmployeeOrShareholder(fx.Trust), fx.NonParty) << "nobody: participant 1";
}

// Records are separated by # and start with the corporation's name. The holders are in the fifth
// part between semicolons, separated by colons, each as name, type, class and number. A record
// with too few parts gives an empty text.
TEST_F(RJQueries, LinkedPlanTextsReadTheStoredSettingsAndSkipDamagedRecords) {
  TModelData& md = *fx.Model;
  struct Case {
    const char* info;
    const char* shares;  // what participant 1 ("Non party") holds in Corp1
  } cases[] = {
      {"Corp1|x;a;b;c;Non party|1|1|100:Mary|2|3|5", "100 Common A"},
      {"Other|x;a;b;c;Non party|1|1|100#Corp1|x;a;b;c;Mary|1|1|1:Non party|130|2|7.5", "7.5 Preferred B"},
      {"Corp1|x;a", ""},
      {"Corp1|x;a;b;c;Non party|1", ""},
      {"Corp1|x;a;b;c;Non party|q|w|9", "9  "},
      {"", ""},
      {"####", ""},
  };
  // The same model is used throughout, so each call must read the setting afresh. Where type and
  // class cannot be read, the number stays and the two blanks after it remain, as in "9  ".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.info);
    md.SpecProps.SetValue("RJCorpsInfo", c.info);
    EXPECT_EQ(md.GetSharesAsTextKX(fx.Corp, fx.NonParty), c.shares);
  }
  struct TrustCase {
    const char* info;
    const char* percent;
  } trustCases[] = {
      {"Trust1|x;a|Non party|b|25:c|Mary|d|30", "25%"},
      {"Trust1|x;a|Mary|b|30", ""},
      {"Trust1|x;a|Non party|b|25#Trust1|x;a|Non party|b|40", "40%"},
      {"Trust1|;|Non party", ""},
      {"Trust1", ""},
  };
  // A beneficiary has its name second and its percentage fourth. Where the same trust is recorded
  // twice, the later record counts: 40% and not 25%.
  for (const TrustCase& c : trustCases) {
    SCOPED_TRACE(c.info);
    md.SpecProps.SetValue("GQTrustsInfo", c.info);
    EXPECT_EQ(md.GetTrustBenefAsTextKX(fx.Trust, fx.NonParty), c.percent);
  }
}

// The two trusts name each other, so a search that simply followed beneficiaries would never end.
// It has to stop at a trust already visited and still look at the other beneficiaries, such as
// Paul.
TEST_F(RJQueries, TrustsThatAreBeneficiariesOfEachOtherAnswerOnce) {
  auto trust2 = std::make_unique<TTrust>();
  trust2->ID = 303;
  trust2->UID = 5303;
  trust2->fFirstName = "Trust2";
  TTrust* t2 = trust2.get();
  fx.Model->Participants.Add(std::unique_ptr<TParticipant>(std::move(trust2)));
  // The item belongs to the trust it pays from and points to the beneficiary by UID, which may be
  // a person or another trust.
  auto benef = [&](TTrust* Of, TParticipant* Who) {
    TFinItem* fi = fx.NewItem(zqtest::trusts::kIncomeBenef);
    fi->ItemOwners = std::make_unique<TItemOwners>();
    fi->ItemOwners->AddShare(Of, 100);
    auto* b = ItemAs<TIncomeTrBenef>(fi);
    b->ParticipantUID = Who->UID;
    return b;
  };
  benef(fx.Trust, t2);
  benef(t2, fx.Trust);
  benef(t2, fx.Paul);
  // Paul is still resident, so the whole circle is searched without a hit; this is the call that
  // would not return if visited trusts were followed again.
  EXPECT_FALSE(fx.Model->HaveNonResidentBenef(fx.Trust->ID));
  fx.Paul->NonResident = true;
  EXPECT_TRUE(fx.Model->HaveNonResidentBenef(fx.Trust->ID)) << "through the other trust";
  EXPECT_TRUE(fx.Model->HaveNonResidentBenef(t2->ID));
}

// The link may be held by either plan's participant. Paul of the other plan names Mary's UID,
// while the other Mary has no link herself and is found through the one on Kid.
TEST_F(RJQueries, TheLinkedParticipantIsFoundEitherWay) {
  zqtest::PlanFixture other(PROD_KX);
  auto link = [](TParticipant* From, std::uint32_t To) {
    auto l = std::make_unique<TUIDLink>(UIDLINK_Participant);
    l->SetPartyUid(To);
    From->UidLinks.Add(std::move(l));
  };
  link(other.Paul, fx.Mary->UID);
  EXPECT_EQ(fx.Model->GetToPartyByUID(other.Paul), fx.Mary);
  link(fx.Kid, other.Mary->UID);
  EXPECT_EQ(fx.Model->GetToPartyByUID(other.Mary), fx.Kid) << "a link held on this side";
  // No link on either side gives null, not a participant who merely has the same role.
  EXPECT_EQ(fx.Model->GetToPartyByUID(other.Kid), nullptr);
  EXPECT_EQ(TModelData::EngineCalls().GetToPartyByUID(fx.Model.get(), other.Paul), fx.Mary);
}

TEST_F(RJQueries, CashOnHandStopsAHundredYearsOnAndAWindUpTakesThePreferredSharesOff) {
  // Both the life expectancy and the account reach to 2200, well past the limit, so it is the
  // hundred years and not a lack of data that ends the list.
  fx.Corp->LifeExp = EncodeDate(2200, 6, 1);
  Savings(500, 2200);
  TModelData& md = *fx.Model;
  TIndDblList cash;
  md.GetCashOnHand(cash, fx.Corp->ID, false, false, -1);
  const std::int32_t cur = md.GetCurrentYear(fx.Corp->ID);
  EXPECT_EQ(cash.GetVal(cur), 500);
  EXPECT_EQ(cash.GetVal(cur + 100), 500);
  EXPECT_EQ(cash.Find(cur + 101), nullptr) << "the current year + 100 is the last";

  fx.Corp->WindUp = true;
  fx.Corp->WindUpRedeemShares = true;
  fx.Corp->WindUpYear1 = 2030;
  // Only the wind-up year is reduced, and only before dividends: 500 - 200 leaves 300, and 500 -
  // 700 stops at 0. The year after has its full 500 in each case.
  struct Case {
    double preferred;
    bool beforeDividends;
    double cash;
  } cases[] = {{200, true, 300}, {700, true, 0}, {700, false, 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preferred);
    fx.Corp->WindUpRedeemSharesPreferredSharesAmount = c.preferred;
    EXPECT_EQ(md.GetCashOnHandByYear(2030, fx.Corp->ID, false, c.beforeDividends, false), c.cash);
    EXPECT_EQ(md.GetCashOnHandByYear(2031, fx.Corp->ID, false, c.beforeDividends, false), 500);
  }
  TIndDblList seam;
  TModelData::EngineCalls().GetCashOnHand(&md, seam, fx.Corp->ID, false, false, false);
  EXPECT_EQ(seam.GetVal(2031), 500) << "the engine seam answers with the model's cash";
}

// The 2026 redemption brings 10 x 5 less the commission of 3, so 47.
TEST_F(RJQueries, RedemptionsByYearSubtractTheCommission) {
  TCorpShare* a = fx.NewClass(kCommonA);
  TPCSharesOpRec op = zqtest::CorporateFixture::Op(PCSOP_SELL, EncodeDate(2026, 6, 1), 10, 5, -1, 3);
  a->aRedeem = {op};
  TPCSharesOpRec frozen = zqtest::CorporateFixture::Op(PCSOP_SELL, EncodeDate(2027, 6, 1), 1, 100);
  // Marked as an estate freeze, yet with the arguments used here its 1 x 100 still counts in 2027.
  frozen.EstateFreeze = true;
  a->aRedeem.push_back(frozen);
  TYearsArray r;
  fx.Model->GetRedemShares(r, fx.Corp->ID, true);
  EXPECT_EQ(r.GetItem(2026), 10 * 5 - 3);
  EXPECT_EQ(r.GetItem(2027), 100);
  EXPECT_EQ(fx.Model->GetRedemSharesAndInsuranceRedemSharesByYear(fx.Corp->ID, 2026, true), 47)
      << "a plan without needs adds no insured redemptions";
}

// The two expense accounts are added first and the percentage is taken of the sum: 4000 at 50 % is
// 2000.
TEST_F(RJQueries, VehicleExpensesTakeTheDeductiblePercentage) {
  TBalance& b = *fx.Model->Balance;
  b.SummOrAdd("BUSVHCCA", 2025, fx.Paul->ID, 1000);
  b.SummOrAdd("BUSVH", 2025, fx.Paul->ID, 3000);
  b.SummOrAdd("TD_VH", 2025, fx.Paul->ID, 25);
  EXPECT_EQ(fx.Model->GetDeductedVehicleExpenses(nullptr, nullptr, 50, fx.Paul->ID, 2025), 2000);
  EXPECT_EQ(fx.Model->GetDeductedVehicleExpenses(nullptr, nullptr, 50, fx.Paul->ID, 2026), 0) << "no accounts";
  // The engine's call has no percentage argument and uses the 25 stored in TD_VH, so 4000 gives
  // 1000.
  EXPECT_EQ(TModelData::EngineCalls().GetDeductedVehicleExpenses(fx.Model.get(), fx.Paul->ID, 2025), 1000);
}

// Places follow the position of an item's class in WDOrder, and the list is sorted in place.
TEST_F(RJQueries, TheEstateTrialOrdersTheSourcesByItsClasses) {
  zqtest::AddAccountEntries(*fx.Chart);
  TFinItem* bank = Savings(10, 2024);
  TFinItem* account = fx.NewItem(2232);
  TFinItem* other = fx.NewItem(100);
  TStringList ss;
  // Added in the reverse of the expected order, so a sort that did nothing would fail.
  for (TFinItem* fi : {other, account, bank}) ss.AddObject(fi->Entry()->fHint, ItemObject(fi));
  fx.Model->DoingEstateWealth.WDOrder = {ItemClassOf(icl::TBankAccount), ItemClassOf(icl::TPortfolio)};
  TModelData::EngineCalls().SortWDForEstateWealth(fx.Model.get(), ss);
  ASSERT_EQ(ss.Count(), 3);
  EXPECT_EQ(ObjectItem(ss.Objects(0)), bank);
  EXPECT_EQ(ObjectItem(ss.Objects(1)), account) << "an investment account is a portfolio";
  EXPECT_EQ(ObjectItem(ss.Objects(2)), other) << "no listed class: last, in its old place";
}

// Only the asked type and class count, so the preferred 99 stays out of the 300. Filling starts by
// clearing the item's years, 2024 to 2027 here; the 5 in 2030 lies beyond them and survives.
TEST_F(RJQueries, CashDividendsOfOneClassByYear) {
  TCDiv* d = fx.NewDividends(DIV_CASH, "", fx.Entry(zqtest::projq::kCashDividends));
  d->SetdtStart(EncodeDate(2024, 1, 1));
  d->SetdtEnd(EncodeDate(2026, 12, 31));
  d->PayByShareYearX(SHRTYPE_COMMON, SHRCLS_A, 2025)->SetValue(300);
  d->PayByShareYearX(SHRTYPE_PREF, SHRCLS_A, 2025)->SetValue(99);
  TIndDblList r;
  r.PutVal(2030, 5);
  fx.Model->GetCashDiv(fx.Corp, SHRTYPE_COMMON, r, DIV_CASH, SHRCLS_A);
  EXPECT_EQ(r.GetVal(2025), 300);
  EXPECT_NE(r.Find(2027), nullptr) << "cleared to the year after the item's end";
  EXPECT_EQ(r.GetVal(2030), 5);
  TIndDblList none;
  // An amount in a year that would be cleared if an item were found, which shows that without one
  // the list is not touched at all.
  none.PutVal(2025, 7);
  fx.Model->GetCashDiv(fx.Corp, SHRTYPE_COMMON, none, DIV_CASH_PN, SHRCLS_A);
  EXPECT_EQ(none.GetVal(2025), 7) << "no note cash dividend item: left alone";
}

}  // namespace
