// The clean-up after a participant is deleted and the participant lookups of the needs windows.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/ZQFnParty_Links.h"
#include "foundation/ZQFnParty_Person.h"
#include "foundation/ZQFnParty_Shares.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnPay.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/common/PlanFixture.h"

using namespace zq;

namespace zqtest {
namespace {

TEST(NilPayers, ASharedPayKeepsTheOtherPayerAtTheWhole) {
  PlanFixture fx;
  TFinItem* item = fx.NewItem(100);
  TPay* pay = fx.AddPay(item, 2024, 10, {{fx.Paul, 50}});
  pay->TSharesList::AddShare(static_cast<TParty*>(nullptr), 50);  // the deleted spouse's half
  fx.Model->DeleteNilPayers();
  ASSERT_EQ(pay->Count(), 1);
  EXPECT_EQ(pay->Get(0)->Party, fx.Paul);
  EXPECT_DOUBLE_EQ(pay->Get(0)->Share, 100);
}

TEST(NilPayers, AnItemEndsWhenItsNamedBeneficiaryDiesBeforeItsLastPay) {
  for (std::int32_t death : {2040, 2055}) {
    SCOPED_TRACE(death);
    PlanFixture fx;
    fx.Paul->LifeExp = EncodeDate(2035, 3, 1);  // the owner dies first
    fx.Mary->LifeExp = EncodeDate(death, 8, 1);
    TFinItem* item = fx.NewItem(100);
    item->SetdtStart(EncodeDate(2024, 1, 1));
    item->SetdtEnd(EncodeDate(2050, 12, 31));
    for (int y = 2024; y <= 2050; ++y) fx.AddPay(item, y, 10, {{fx.Paul, 100}});
    item->SpecProps().SetValue("JTWROS", "1");  // the survivor takes the item over
    TBenef* paulsRecord = item->Benefs()->FindByParticipant(fx.Paul);
    ASSERT_NE(paulsRecord, nullptr);
    paulsRecord->AddShare(fx.Mary, 100);
    item->BenefsToStr();
    fx.Model->DeleteNilPayers();
    EXPECT_EQ(item->dtEnd(), death < 2050 ? EncodeDate(death, 8, 1) : EncodeDate(2050, 12, 31));
  }
}

TEST(NeedsLookups, NewPartyIDsAndLinkedParticipants) {
  PlanFixture fx;
  fx.RemoveBodies();
  // The non-party 1, Paul 2, Mary 3; a participant of ID 150 takes no part.
  fx.Kid->ID = 150;
  EXPECT_EQ(fx.Model->GetPartyNewID(), 4);
  EXPECT_EQ(fx.Model->GetParticipantByLinkedToUID(77), nullptr);
  for (TParticipant* p : {fx.Paul, fx.Mary}) {
    auto l = std::make_unique<TUIDLink>(UIDLINK_Participant);
    l->SetPartyUid(77);
    p->UidLinks.Add(std::move(l));
  }
  EXPECT_EQ(fx.Model->GetParticipantByLinkedToUID(77), fx.Mary);  // the last one
}

}  // namespace
}  // namespace zqtest
