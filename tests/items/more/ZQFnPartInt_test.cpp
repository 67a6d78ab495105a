// Partnership and trust interests held as share holdings.
#include <gtest/gtest.h>

#include <string>

#include "foundation/ZQFnParty_Corp.h"
#include "foundation/ZQFnParty_Links.h"
#include "items/core/ZQFnPay.h"
#include "items/loans/ZQFnPartnership.h"
#include "items/more/ZQFnPartInt.h"
#include "model/ZQFnModelData.h"
#include "tests/items/corporate/CorporateFixture.h"

namespace {

using namespace zq;
namespace ci = zqtest::corpint;

// Builds partnership and trust holdings on a corporate plan, projects them with ApplyRate and
// reads back the names, pays and settings that result. Interest gives a holding its owner and one
// buy, and AddedCapital supplies the income from which a holding takes its percentage. A test
// links the holding to a joint venture or a corporation first, because the projection looks up
// that link through CorpUid. Settings are set as text and must be decoded before ApplyRate can use
// them.
class PartIntTest : public ::testing::Test {
protected:
  // The chart entries are added in the constructor body, after f exists and before a test asks
  // f.Entry for one of them.
  PartIntTest() : f(PROD_RJ) { zqtest::AddCorpInterestEntries(*f.Chart); }

  // An interest of the entry held by the corporation from 2020 to 2040, with one buy of Units
  // on the date.
  template <class T>
  T* Interest(std::int32_t EntryID, double Units, TDateTime BuyDate = EncodeDate(2020, 3, 1)) {
    auto* i = ItemAs<T>(f.NewBound(f.Entry(EntryID), 2020, 2040, {{f.Corp, 100}}));
    EXPECT_NE(i, nullptr);
    i->ItemOwners = std::make_unique<TItemOwners>();
    i->ItemOwners->AddShare(f.Corp, 2);
    TPCSharesOpRec b = zqtest::CorporateFixture::Op(PCSOP_BUY, BuyDate, Units, 10);
    b.UID = 1;
    i->aBuy = {b};
    // EncodeOps comes after aBuy is filled, so that it works from the finished list.
    i->EncodeOps();
    return i;
  }
  // The joint venture's added capital with an income of Amount in Year.
  void AddedCapital(std::int32_t Year, double Amount, TParticipant* Owner) {
    TFinItem* a = f.NewItem(ci::kAddCapital);
    a->ItemOwners = std::make_unique<TItemOwners>();
    a->ItemOwners->AddShare(Owner, 100);
    // The child has to exist before AfterLoaded runs; Income is read through the parent after that
    // and takes the pay.
    f.NewItem(ci::kAddCapital + 1, a);
    a->AfterLoaded();
    f.AddPay(ItemAs<TPartnershipAddCapital>(a)->Income, Year, Amount, {{Owner, 100}});
  }

  zqtest::CorporateFixture f;
};

TEST_F(PartIntTest, AJointVentureInterestTakesItsPercentageOfTheAddedCapital) {
  auto* pi = Interest<TRJPartInt>(ci::kRJPartInt, 25);
  ASSERT_NE(pi->AddCap, nullptr);
  // Both names point to one child here, so the checks on AddCap below hold for TaxBen as well.
  EXPECT_EQ(pi->AddCap, pi->TaxBen);
  AddedCapital(2025, 1000, f.JV);
  AddedCapital(2025, 400, f.Corp);  // another party's capital does not count
  pi->SetName("Mine");
  pi->ApplyRate();
  EXPECT_EQ(pi->Name(), "Mine");  // without its joint venture the interest keeps its name
  EXPECT_EQ(pi->AddCap->Pays()->Count(), 0);

  pi->SetJV(f.JV);
  EXPECT_EQ(pi->CorpUid, f.JV->UID);
  EXPECT_EQ(pi->JV(), f.JV);
  pi->ApplyRate();
  EXPECT_EQ(pi->Name(), "Partnership Interest In " + f.JV->FirstName());
  ASSERT_NE(pi->AddCap->PayByYear(2025), nullptr);
  // 25 units count as 25 percent: 1000 x 25 / 100 = 250. Counting the corporation's 400 too would
  // give 350.
  EXPECT_DOUBLE_EQ(pi->AddCap->PayByYear(2025)->NomVal(), 250);
  EXPECT_EQ(pi->AddCap->PayByYear(2025)->Props(), "");
  // A held year without added capital still gets a pay, with the value 0, so PayByYear can be
  // dereferenced.
  EXPECT_DOUBLE_EQ(pi->AddCap->PayByYear(2026)->NomVal(), 0);
  // The interest is never sold: the holding's value and results are 0, the units stay.
  EXPECT_DOUBLE_EQ(pi->Ownership->NomValByYear(2025), 0);
  EXPECT_DOUBLE_EQ(pi->NumInYear(2025), 25);
  // A second projection gives the same pays.
  pi->ApplyRate();
  // The projection replaces the amounts of the earlier run; adding to them would give 500 here.
  EXPECT_DOUBLE_EQ(pi->AddCap->PayByYear(2025)->NomVal(), 250);
  // One pay for each pay of Ownership shows that the second run did not append duplicates.
  EXPECT_EQ(pi->AddCap->Pays()->Count(), pi->Ownership->Pays()->Count());

  pi->SetJV(nullptr);
  EXPECT_EQ(pi->CorpUid, 0u);
  // CorpUid is written directly, past SetJV, to show that JV() checks the kind of participant it
  // finds.
  pi->CorpUid = f.Corp->UID;  // a participant that is not a joint venture
  EXPECT_EQ(pi->JV(), nullptr);
}

TEST_F(PartIntTest, TheTrustInterestIsNamedAfterItsEntry) {
  auto* ti = Interest<TGQTrustInt>(ci::kGQTrustInt, 10);
  ti->SetJV(f.JV);
  ti->ApplyRate();
  EXPECT_EQ(ti->Name(), "Trust Interest In " + f.JV->FirstName());
  ti->SetDefName();
  // ApplyRate and SetDefName build different names, and the comparison is exact down to the
  // capital in "In".
  EXPECT_EQ(ti->Name(), "Interest in " + f.JV->FirstName());
}

TEST_F(PartIntTest, TheOwnerIsKeptAndANewInterestStartsWithoutRates) {
  auto* pi = Interest<TRJPartInt>(ci::kRJPartInt, 25);
  // This pay is there so that the count of 0 after AfterNewCreated proves a clearing.
  f.AddPay(pi->NetOpInc, 2025, 100);
  TSharesList owners;
  owners.AddShare(f.Corp, 100);
  pi->AfterNewCreated(&owners);
  EXPECT_EQ(pi->OwnerId(), f.Corp->ID);
  EXPECT_EQ(pi->NetOpInc->Pays()->Count(), 0);
  pi->EncodeSpecProps();
  EXPECT_EQ(pi->SpecProps().Values("OWN"), std::to_string(f.Corp->ID));
  // Empty or non-numeric text decodes to owner 0 and does not throw.
  for (const auto& [text, want] : {std::pair{"", 0}, std::pair{"x", 0}, std::pair{"302", 302}}) {
    pi->SpecProps().SetValue("OWN", text);
    pi->DecodeSpecProps();
    EXPECT_EQ(pi->OwnerId(), want) << text;
  }
}

TEST_F(PartIntTest, ALinkedPartnershipInterestFollowsItsPerUnitAmounts) {
  // Ten units bought in 2022: none held in 2020 and 2021.
  auto* pi = Interest<TJQPartInt>(ci::kJQPartInt, 10, EncodeDate(2022, 3, 1));
  ASSERT_NE(pi->Liability, nullptr);
  ASSERT_NE(pi->Expense, nullptr);
  ASSERT_NE(pi->TaxInc, nullptr);
  EXPECT_FALSE(pi->AdjustBuySell());
  // Each list holds year:value pairs. The 7 for 2021 falls before the purchase, so it must not
  // produce a pay.
  pi->SpecProps().SetValue("LPS", "2021:7,2025:5");
  pi->SpecProps().SetValue("EPS", "2025:1.5");
  // Neither the nan nor the entry without a year survives decoding, so 2026 reads 0.
  pi->SpecProps().SetValue("TPS", "2026:nan,junk");
  pi->DecodeSpecProps();
  EXPECT_DOUBLE_EQ(pi->LiabPerShare.GetVal(2025), 5);
  EXPECT_DOUBLE_EQ(pi->TaxIncPerShare.GetVal(2026), 0);

  // Without the linked corporation the children stay empty and the results are cleared.
  f.AddPay(pi->Liability, 2025, 99);
  // CorpUid is still unset, so the 99 added just above has to disappear.
  pi->ApplyRate();
  for (TFinItem* c : {pi->Liability, pi->Expense, pi->TaxInc}) EXPECT_EQ(c->Pays()->Count(), 0) << c->Name();
  EXPECT_DOUBLE_EQ(pi->Ownership->Pays()->Get(0)->NomVal(), 0);

  auto link = std::make_unique<TUIDLink>(UIDLINK_Case);
  link->SetPartyUid(f.Corp->UID);
  pi->SetUidLink(std::move(link));
  // Setting the link also fills CorpUid, which the next ApplyRate depends on.
  EXPECT_EQ(pi->CorpUid, f.Corp->UID);
  pi->ApplyRate();
  // 10 units x 5 per unit = 50; the expense below is 10 x 1.5 = 15.
  EXPECT_DOUBLE_EQ(pi->Liability->PayByYear(2025)->NomVal(), 50);
  EXPECT_DOUBLE_EQ(pi->Expense->PayByYear(2025)->NomVal(), 15);
  // Units are held in 2024 but no amount is listed, so the pay exists with 0, unlike 2021, which
  // has no pay.
  EXPECT_DOUBLE_EQ(pi->Liability->PayByYear(2024)->NomVal(), 0);
  EXPECT_EQ(pi->Liability->PayByYear(2021), nullptr);  // no units held that year
  EXPECT_EQ(pi->Liability->PayByYear(2025)->Get(0)->Party, f.Corp);

  pi->EncodeSpecProps();
  EXPECT_EQ(pi->SpecProps().Values("LPS"), pi->LiabPerShare.AsString());
  EXPECT_EQ(pi->SpecProps().Values("EPS"), "2025:1.5");
}

TEST_F(PartIntTest, TheValueNowIsTheUnitsTimesThePlanYearsValue) {
  auto* pi = Interest<TJQPartInt>(ci::kJQPartInt, 10, EncodeDate(2022, 3, 1));
  // The amount is stored under the plan's current year, 2024: 10 x 12.5 = 125.
  pi->ValuePerShare.PutVal(2024, 12.5);
  EXPECT_DOUBLE_EQ(pi->GetNowValue(true), 125);
  pi->ValuePerShare.Clear();
  EXPECT_DOUBLE_EQ(pi->GetNowValue(true), 0);
}

TEST_F(PartIntTest, DeletingTheJointVentureDeletesItsInterests) {
  auto* pi = Interest<TRJPartInt>(ci::kRJPartInt, 25);
  pi->SetJV(f.JV);
  // This second interest has no joint venture and serves as the control that must survive.
  auto* other = Interest<TRJPartInt>(ci::kRJPartInt, 25);
  // The IDs are taken before the deletion, so that the checks after it need not touch a deleted
  // item.
  const std::int32_t kept = other->ItemID();
  const std::int32_t gone = pi->ItemID();
  ASSERT_NE(f.Model->FindByID(kept), nullptr);
  ASSERT_NE(f.Model->FindByID(gone), nullptr);
  f.Model->DeleteParticipant(f.JV->ID);
  EXPECT_EQ(f.Model->FindByID(gone), nullptr);
  EXPECT_NE(f.Model->FindByID(kept), nullptr);
}

}  // namespace
