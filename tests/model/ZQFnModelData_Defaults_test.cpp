// Default items and participant edits: the couple's joint items follow the number of principals.
#include <gtest/gtest.h>

#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/loans/ZQFnResidences.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/common/PlanFixture.h"

using namespace zq;
using zqtest::PlanFixture;

TEST(DefaultItems, JointEntriesGoWithTheSecondPrincipal) {
  PlanFixture fx;
  fx.AddEntry(-2334, ItemClassIndex(ItemClassOf(icl::TJointLSExp)), 2)->fHint = "Joint living expenses";
  TFinItem* joint = fx.NewItem(-2334);
  TFinItem* other = fx.NewItem(100);
  fx.Model->DeleteJointEntries();
  ASSERT_EQ(fx.Model->Count(), 1);
  EXPECT_EQ(fx.Model->Get(0), other);
  fx.Model->DeleteJointEntries();  // nothing left to delete
  EXPECT_EQ(fx.Model->Count(), 1);
  (void)joint;

  TModelData second(PROD_KX, nullptr, nullptr, nullptr, nullptr, "", fx.Chart.get());
  TCurrentModelGuard current(&second);
  second.ShareByVal = true;
  fx.Model->OnAddSecondPrincipalParty();
  EXPECT_TRUE(fx.Model->JointPrimaryAccountPlan);
  EXPECT_FALSE(second.ShareByVal);
}

TEST(DefaultItems, OnlyPersonsGetDefaultItems) {
  PlanFixture fx;
  // A party that does not exist, and one whose status is not a person's: nothing happens.
  fx.Model->CreateDefItems(77, true, 0);
  fx.Model->Participants.Get(0)->fStatus = 10;
  fx.Model->CreateDefItems(1, true, 0);
  EXPECT_EQ(fx.Model->Count(), 0);
}

namespace {

// A chart with the default entries of every product, each of its own entry (948 a portfolio),
// and items of them already owned by Paul, so that the default items are found, not made.
struct DefaultsFixture : PlanFixture {
  explicit DefaultsFixture(TProduct product) : PlanFixture(product) {
    RemoveBodies();
    Type(1)->Multi = false;
    Type(2)->Multi = false;
    for (std::int32_t id : {948, -2336, 852, -6358, 847, 1443, 1444, 885, 886}) {
      const int row = id == 948 ? ItemClassIndex(ItemClassOf(icl::TPortfolio)) : 0;
      AddEntry(id, row, id == 1443 ? 1 : 2)->fHint = "Entry " + std::to_string(id);
    }
  }
  TFinItem* Owned(std::int32_t EntryID, TParticipant* P) {
    TFinItem* i = NewItem(EntryID);
    i->ItemOwners = std::make_unique<TItemOwners>();
    i->ItemOwners->AddShare(P, kOwnerFlagOwner);
    return i;
  }
};

}  // namespace

TEST(DefaultItems, EachProductFindsItsPrincipalsDefaults) {
  struct Case {
    TProduct product;
    std::vector<std::int32_t> defaults;  // the product's principal entries
    bool newParty;
    bool portfolioSetUp;  // the primary account is set up again although it was found
  } cases[] = {{PROD_KX, {948, -2336}, true, false},
               {PROD_KXUS, {948, -2336}, true, false},
               {PROD_RJ, {948, 852, -2336, -6358, 847}, true, false},
               {PROD_GQ, {948, -2336, -6358}, false, false},
               {PROD_GQ, {948, -2336, -6358}, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.product)) + (c.newParty ? " new" : ""));
    DefaultsFixture fx(c.product);
      fx.Paul->Province = 1;
    for (std::int32_t id : c.defaults) fx.Owned(id, fx.Paul);
    // Paul owned items before and has his pension item: no new government benefits.
    for (std::int32_t id : {1443, 1444}) fx.Owned(id, fx.Paul);
    fx.Owned(885, fx.Paul);
    // and the investment account a principal's primary account makes when it is missing.
    if (fx.Entry(2232)) fx.Owned(2232, fx.Paul);
    const int items = fx.Model->LastItemID;

    fx.Model->CreateDefItems(fx.Paul->ID, c.newParty, 0);
    EXPECT_EQ(fx.Model->LastItemID, items);  // an entry outside the product's list would be made
    // A primary account set up again becomes the principal's bank account.
    EXPECT_EQ(IsBankingAccount(fx.Model->FindByEntryID(std::vector<std::int32_t>{948})), c.portfolioSetUp);
    if (c.product == PROD_RJ || c.product == PROD_GQ) {
      // Corporate and trust products keep the defaults within the party's lifetime.
      TFinItem* acc = fx.Model->FindByEntryID(std::vector<std::int32_t>{948});
      EXPECT_EQ(acc->dtEnd(), fx.Paul->LifeExp);
    }
  }
}

TEST(DefaultItems, AResidenceOfAnotherProvinceIsReplaced) {
  DefaultsFixture fx(PROD_KX);
  fx.Paul->Province = 1;  // the first province: entry 885
  for (std::int32_t id : {948, -2336, 1443, 1444}) fx.Owned(id, fx.Paul);
  TFinItem* other = fx.Owned(886, fx.Paul);
  fx.AddPay(other, 2024, 0, {{fx.Paul, 100}});
  TFinItem* home = fx.Owned(885, fx.Paul);
  fx.AddPay(home, 2030, 0, {{fx.Paul, 100}});
  // Paul's residence record of this year is the other province's.
  fx.Model->Residences->Add(fx.Paul->ID, 2024, 886);
  fx.Model->CreateDefItems(fx.Paul->ID, false, 0);
  EXPECT_EQ(fx.Model->FindByEntryID(std::vector<std::int32_t>{886}, true), nullptr);
  ASSERT_EQ(fx.Model->FindByEntryID(std::vector<std::int32_t>{885}), home);
  EXPECT_EQ(home->dtStart(), EncodeDate(2024, 12, 31));
  EXPECT_EQ(home->Pays()->Get(0)->Year(), 2024);
}

// A corporation, trust or partnership made through the participant page has the last output year
// that the model reader gives it (its last year; none for a joint venture), so that the party made
// and the same party read from the model file project alike.
TEST(DefaultItems, ABodyMadeOnThePageHasTheOutputYearsOfOneRead) {
  PlanFixture fx(PROD_GQ);
  fx.RemoveBodies();
  TParticipant* corp = fx.Model->CreateCorporation(0, true);
  TParticipant* trust = fx.Model->CreateTrust(TRCLS_INTERVIVOSIRREVOCABLE, TRTYPE_FAMILY, true);
  TParticipant* venture = fx.Model->CreateCorporation(1, true);
  TParticipant* partnership = fx.Model->CreateCorporation(2, true);
  for (TParticipant* p : {corp, trust, venture, partnership}) {
    p->LifeExp = EncodeDate(2070, 12, 31);
    p->OutputUntil = 2040;
    fx.Model->OnParticipantEditingDonePart1(p, TModelData::M_INSERTING, false);
  }
  EXPECT_EQ(corp->OutputUntil, 2070);
  EXPECT_EQ(trust->OutputUntil, 2070);
  EXPECT_EQ(venture->OutputUntil, 0);
  EXPECT_EQ(partnership->OutputUntil, 2070);
  for (TParticipant* p : {corp, trust, venture, partnership}) {
    TStrArray2 props;
    p->EncodeProps(props);
    auto read = p->NewInstance();
    read->fRelStatus = p->fRelStatus;
    read->LifeExp = p->LifeExp;
    read->DecodeProps(props);
    EXPECT_EQ(read->OutputUntil, p->OutputUntil) << p->fFirstName;
  }
}
