#include <cmath>

#include <gtest/gtest.h>

#include "foundation/QvUtils.h"
#include "tests/items/assets/AssetFixture.h"

namespace {

using namespace zq;
using zqtest::AssetFixture;

// A sale in 2030 of an asset worth Value that year, bought for Cost, owned 60/40.
struct SaleFixture : AssetFixture {
  TAsset* A = nullptr;
  TSharesList Bases;
  void Make(TEntry* Entry, double Value, double Cost) {
    A = NewAsset(Entry, 2020, 2040, Cost, {{Paul, 60}, {Mary, 40}});
    A->Ownership->PayByYear(2030)->SetNomVal(Value);
    Bases.AddShare(Paul, Cost * 0.6);
    Bases.AddShare(Mary, Cost * 0.4);
  }
  bool Sell(TBenef& B, double CalcValTd, double DspVal) {
    B.DspType = DSPSELL;
    B.SetDspDate(EncodeDate(2030, 7, 1));
    return A->DoDispose(&B, CalcValTd, DspVal, &Bases, false);
  }
  double Gain(TParty* P) const {
    const TPay* g = A->CG->PayByYear(2030);
    return g ? g->PartyNomVal(P->ID) : 0;
  }
};

TEST(AssetDisposition, AWholeSaleBooksProceedsAndGainsAndZeroesTheYear) {
  SaleFixture f;
  f.Make(f.Entries.Home, 100000, 60000);
  TBenef b;
  ASSERT_TRUE(f.Sell(b, 100000, 100000));
  EXPECT_DOUBLE_EQ(f.A->Sell->PayByYear(2030)->NomVal(), 100000);
  EXPECT_DOUBLE_EQ(f.Gain(f.Paul), 24000);
  EXPECT_DOUBLE_EQ(f.Gain(f.Mary), 16000);
  EXPECT_DOUBLE_EQ(f.A->Ownership->NomValByYear(2030), 0);
  // A disposition before the first ownership pay applies nothing.
  TBenef early;
  early.DspType = DSPSELL;
  early.SetDspDate(EncodeDate(2010, 1, 1));
  double v = 100000;
  EXPECT_FALSE(f.A->DoDispose(&early, 100000, v, &f.Bases, false));
}

TEST(AssetDisposition, ValuesCommissionAndExemptions) {
  struct Case {
    const char* Name;
    bool PersProp, Residence;
    double Value, DspVal, Comm;
    double Proceeds, PaulGain;
  } cases[] = {
      {"at cost", false, false, 100000, -2, 0, 60000, 0},
      {"5 % commission", false, false, 100000, -1, 5, 95000, 21000},
      {"personal use at 1,000", true, false, 1000, -1, 0, 1000, 0},
      {"personal use at 1,000.01", true, false, 1000.01, -1, 0, 1000.01, 0.6 * 1000.01 - 0.6 * 500},
      {"principal residence", false, true, 100000, -1, 0, 100000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SaleFixture f;
    f.Make(c.PersProp ? f.Entries.PersProp : f.Entries.Home, c.Value, c.PersProp ? 500 : 60000);
    if (c.Residence) f.A->BuySell->SpecProps().SetValue("CG", "NO");
    TBenef b;
    b.DspVal = c.DspVal;
    b.DspComm = c.Comm;
    ASSERT_TRUE(f.Sell(b, c.Value, c.Value));
    EXPECT_NEAR(StrToFloatDefDot(f.A->SpecProps().Values("DSPVAL"), -1), c.Proceeds, 1e-6);
    EXPECT_NEAR(f.Gain(f.Paul), c.PaulGain, 1e-6);
    if (c.Residence || (c.PersProp && c.Value <= 1000)) {
      EXPECT_EQ(f.A->CG->PayByYear(2030), nullptr);
    }
  }
}

TEST(AssetDisposition, NoDivisionByAZeroValueOrAZeroShare) {
  // A fixed price for the share of a participant who holds none, and a current value of 0 with
  // a negative ownership value: nothing is divided by 0 and nothing is disposed of.
  SaleFixture f;
  f.Make(f.Entries.Home, -5000, 60000);
  TBenef b;
  b.Participant = f.Kid;
  b.DspVal = 80000;
  ASSERT_TRUE(f.Sell(b, 100000, 100000));
  EXPECT_EQ(f.A->SpecProps().Values("DSPVALS"), std::to_string(f.Kid->ID) + ":0");
  TBenef whole;
  ASSERT_TRUE(f.Sell(whole, 0, 0));
  EXPECT_DOUBLE_EQ(StrToFloatDefDot(f.A->SpecProps().Values("DSPVAL"), -1), 0);
  // One owner's sale at a fixed price takes that owner's part of the price.
  TBenef paul;
  paul.Participant = f.Paul;
  paul.DspVal = 80000;
  f.A->Ownership->PayByYear(2030)->SetNomVal(100000);
  ASSERT_TRUE(f.Sell(paul, 100000, 100000));
  EXPECT_DOUBLE_EQ(f.A->Sell->PayByYear(2030)->PartyNomVal(f.Paul->ID), 80000);
  EXPECT_DOUBLE_EQ(f.A->Ownership->NomValByYear(2030), 40000);
  EXPECT_DOUBLE_EQ(f.A->Ownership->PayByYear(2030)->ShareVal(f.Mary), 100);
}

TEST(AssetDisposition, AValueNearTheLargestDoubleIsSoldForItselfNotForNoNumber) {
  // A plan grown at enormous rates: the ownership, the value of the year and the value it is
  // sold at all near 1e300, whose products with one another leave the range of doubles.
  SaleFixture f;
  f.Make(f.Entries.Home, 1e300, 60000);
  TBenef whole;
  ASSERT_TRUE(f.Sell(whole, 1e300, 1e300));
  EXPECT_DOUBLE_EQ(f.A->Sell->PayByYear(2030)->NomVal(), 1e300);
  // One owner's sale at a fixed price in today's values.
  f.A->Ownership->PayByYear(2030)->SetNomVal(1e300);
  TBenef paul;
  paul.Participant = f.Paul;
  paul.DspVal = 5e299;
  ASSERT_TRUE(f.Sell(paul, 1e300, 1e300));
  const double proceeds = f.A->Sell->PayByYear(2030)->PartyNomVal(f.Paul->ID);
  EXPECT_TRUE(std::isfinite(proceeds));
  EXPECT_GT(proceeds, 0);
  EXPECT_TRUE(std::isfinite(f.Gain(f.Paul)));
}

}  // namespace

namespace {

using namespace zq;
using zqtest::AssetFixture;

TEST(AssetAtDeath, TheShareGoesToTheBeneficiariesWithItsGainAndTheirCostBase) {
  AssetFixture f;
  TAsset* a = f.NewAsset(f.Entries.PersProp, 2020, 2065, 100000, {{f.Paul, 100}});
  a->Ownership->PayByYear(2060)->SetNomVal(200000);
  TSharesList bases;
  bases.AddShare(f.Paul, 100000);
  TBenef rec;
  rec.Participant = f.Paul;
  rec.AddShare(f.Kid, 100);
  rec.SetRealizeCG(0, 100);
  a->PassToBenef(&rec, 200000, 200000, &bases);
  EXPECT_DOUBLE_EQ(a->Beneficiaries->PayByYear(2060)->PartyNomVal(f.Paul->ID), 200000);
  EXPECT_DOUBLE_EQ(a->Beneficiaries1->PayByYear(2060)->PartyNomVal(f.Kid->ID), 200000);
  EXPECT_DOUBLE_EQ(a->EstCG->PayByYear(2060)->PartyNomVal(f.Paul->ID), 100000);
  EXPECT_DOUBLE_EQ(bases.ShareVal(f.Kid), 200000);  // stepped up to the value passed on
  // A current value of 0 passes nothing on and divides by nothing.
  TAsset* b = f.NewAsset(f.Entries.PersProp, 2020, 2065, 100000, {{f.Paul, 100}});
  b->Ownership->PayByYear(2060)->SetNomVal(-3000);
  b->PassToBenef(&rec, 0, 0, &bases);
  EXPECT_DOUBLE_EQ(b->Beneficiaries->PayByYear(2060)->PartyNomVal(f.Paul->ID), 0);
}

TEST(AssetAtDeath, AWillTransferInBritishColumbiaPaysTheTaxOutsideResidenceYears) {
  AssetFixture f;
  TAsset* a = f.NewAsset(f.Entries.Home, 2020, 2065, 100000, {{f.Paul, 100}});
  a->fProvince = 886;
  f.AddPay(a->Beneficiaries, 2060, 1000000, {{f.Paul, 100}});
  f.AddPay(a->Beneficiaries1, 2060, 1000000, {{f.Kid, 100}});
  a->CalculateLTTonWill();
  ASSERT_EQ(a->LandTransferTax->Pays()->Count(), 1);
  EXPECT_DOUBLE_EQ(a->LandTransferTax->Pays()->Get(0)->NomVal(), 2000 + 16000);
  EXPECT_DOUBLE_EQ(a->LandTransferTax->Pays()->Get(0)->ShareVal(f.Kid), 100);
  a->LandTransferTax->ClearPays();
  a->BuySell->SpecProps().SetValue("CG", "NO");
  a->CalculateLTTonWill();
  EXPECT_TRUE(a->LandTransferTax->Pays()->Empty());
}

}  // namespace

namespace {

using namespace zq;
using zqtest::AssetFixture;

TEST(AssetTransferItem, ATransferToACorporationMakesAndRemovesTheReceivingAsset) {
  AssetFixture f(PROD_RJ);
  TAsset* a = f.NewAsset(f.Entries.Home, 2020, 2040, 300000, {{f.Paul, 100}});
  TBenef to;
  to.DspType = DSPTRANSCORP;
  to.DspParty = f.Corp;
  to.SetDspDate(EncodeDate(2030, 6, 30));
  a->AddDelTransItem(&to, nullptr);
  ASSERT_NE(to.DspItemID, 0);
  auto* r = ItemAs<TAsset>(f.Model->FindByID(to.DspItemID, true));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->FTransFromID, a->ItemID());
  // The same receiver again keeps it; no transfer any more deletes it.
  TBenef again;
  again.Assign(&to);
  a->AddDelTransItem(&again, &to);
  EXPECT_EQ(f.Model->FindByID(to.DspItemID, true), r);
  TBenef none;
  const std::int32_t id = to.DspItemID;
  a->AddDelTransItem(&none, &to);
  EXPECT_EQ(f.Model->FindByID(id, true), nullptr);
  EXPECT_EQ(to.DspItemID, 0);
}

}  // namespace

namespace {

using namespace zq;
using zqtest::AssetFixture;

TEST(AssetAtDeath, EachBeneficiaryShareHasItsOwnGainAfterAConversionWithoutItsYearsPay) {
  AssetFixture f;
  auto second = std::make_unique<TParticipant>();
  second->ID = 5;
  second->fStatus = 2;
  second->fRelStatus = 4;
  second->fFirstName = "Sue";
  second->fBirthday = EncodeDate(2012, 6, 1);
  second->LifeExp = EncodeDate(2095, 6, 1);
  TParticipant* sue = second.get();
  f.Model->Participants.Add(std::move(second));
  TAsset* a = f.NewAsset(f.Entries.Home, 2020, 2065, 100000, {{f.Paul, 100}});
  a->SetConversionDate(EncodeDate(2030, 7, 1));
  a->Ownership->DeletePayByYear(2030);
  a->Ownership->PayByYear(2060)->SetNomVal(300000);
  TSharesList bases;
  bases.AddShare(f.Paul, 100000);
  TBenef rec;
  rec.Participant = f.Paul;
  rec.AddShare(f.Kid, 60);
  rec.AddShare(sue, 40);
  rec.SetRealizeCG(0, 100);
  rec.SetRealizeCG(1, 100);
  a->PassToBenef(&rec, 300000, 300000, &bases);
  // The gain of each share: its part of the value less its part of the cost base.
  EXPECT_DOUBLE_EQ(a->EstCG->PayByYear(2060)->PartyNomVal(f.Paul->ID), (180000 - 60000) + (120000 - 40000));
}

}  // namespace

namespace {

using namespace zq;
using zqtest::AssetFixture;

TEST(AssetTransferItem, TheReceiverTakesCopiesOfTheRateChildMovedIntoItsFiscalYears) {
  for (int endMonth : {12, 6}) {
    SCOPED_TRACE(endMonth);
    AssetFixture f(PROD_RJ);
    f.Corp->fFinYearEndMonth = static_cast<std::uint8_t>(endMonth);
    f.Corp->fFinYearEndDay = endMonth == 12 ? 31 : 30;
    TAsset* a = f.NewAsset(f.Entries.Home, 2020, 2040, 300000, {{f.Paul, 100}});
    f.AddPay(a->Rate, 2020, 3, {{f.Paul, 100}});
    f.AddPay(a->Rate, 2025, 4, {{f.Paul, 100}});
    TBenef to;
    to.DspType = DSPTRANSCORP;
    to.DspParty = f.Corp;
    to.SetDspDate(EncodeDate(2030, 6, 30));
    a->AddDelTransItem(&to, nullptr);
    auto* r = ItemAs<TAsset>(f.Model->FindByID(to.DspItemID, true));
    ASSERT_NE(r, nullptr);
    // The receiver's own rate child, with a pay of its own, gives way to a copy of the source's.
    TFinItem* own = f.NewItem(a->Rate->Entry(), r);
    f.AddPay(own, 2020, 9);
    const std::int32_t ownID = own->ItemID();
    r->AfterLoaded();
    if (!r->ItemOwners) r->ItemOwners = std::make_unique<TItemOwners>();
    if (r->ItemOwners->Count() == 0) r->ItemOwners->AddShare(f.Corp, 2);
    a->InitTransItem(&to);
    ASSERT_NE(r->Rate, nullptr);
    EXPECT_NE(r->Rate, a->Rate);
    EXPECT_EQ(r->Rate->ItemID(), ownID);
    EXPECT_EQ(r->Rate->Parent(), r);
    ASSERT_EQ(r->Rate->Pays()->Count(), 2);
    // A year ending in June takes the calendar year's end into its next fiscal year.
    const int shift = endMonth == 12 ? 0 : 1;
    EXPECT_DOUBLE_EQ(r->Rate->NomValByYear(2020 + shift), 3);
    EXPECT_DOUBLE_EQ(r->Rate->NomValByYear(2025 + shift), 4);
    // Paid by the receiver's owner.
    ASSERT_EQ(r->Rate->Pays()->Get(0)->Count(), 1);
    EXPECT_EQ(r->Rate->Pays()->Get(0)->Get(0)->Party, f.Corp);
    EXPECT_DOUBLE_EQ(r->Rate->Pays()->Get(0)->Get(0)->Share, 100);
    // The source keeps its own.
    EXPECT_DOUBLE_EQ(a->Rate->NomValByYear(2025), 4);
  }
}

}  // namespace
