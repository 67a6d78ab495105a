// The clean-up after a participant is deleted and the participant lookups of the needs windows.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "foundation/ZQFnParty_Links.h"
#include "foundation/ZQFnParty_Person.h"
#include "foundation/ZQFnParty_Shares.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnPay.h"
#include "model/ZQFnInsNeedHdr.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQDateTime.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/TestUtil.h"

using namespace zq;

namespace zqtest {
namespace {

TEST(NilPayers, ASharedPayKeepsTheOtherPayerAtTheWhole) {
  PlanFixture fx;
  TFinItem* item = fx.NewItem(100);
  TPay* pay = fx.AddPay(item, 2024, 10, {{fx.Paul, 50}});
  // The qualified call goes to the base list's AddShare, and the cast gives the null pointer a
  // party type. The result is a share of 50 with nobody behind it.
  pay->TSharesList::AddShare(static_cast<TParty*>(nullptr), 50);  // the deleted spouse's half
  fx.Model->DeleteNilPayers();
  // Asserted rather than expected, since the next lines read element 0.
  ASSERT_EQ(pay->Count(), 1);
  EXPECT_EQ(pay->Get(0)->Party, fx.Paul);
  // Dropping the empty share would leave only 50, so the remaining one is scaled up to the whole.
  EXPECT_DOUBLE_EQ(pay->Get(0)->Share, 100);
}

TEST(NilPayers, AnItemEndsWhenItsNamedBeneficiaryDiesBeforeItsLastPay) {
  // One death on each side of the last pay in 2050: 2040 cuts the item short, 2055 comes too late
  // to matter.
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
    // Has to follow AddShare, so that the item's text form of its beneficiaries includes Mary's
    // share.
    item->BenefsToStr();
    fx.Model->DeleteNilPayers();
    // For 2040 the end moves to the day of Mary's death, 1 August 2040. For 2055 it remains 31
    // December 2050. Paul's death in 2035 ends the item in neither case.
    EXPECT_EQ(item->dtEnd(), death < 2050 ? EncodeDate(death, 8, 1) : EncodeDate(2050, 12, 31));
  }
}

TEST(NeedsLookups, NewPartyIDsAndLinkedParticipants) {
  PlanFixture fx;
  fx.RemoveBodies();
  // The non-party 1, Paul 2, Mary 3; a participant of ID 150 takes no part.
  fx.Kid->ID = 150;
  // One above the highest ID that counts, 3; including the 150 would give 151.
  EXPECT_EQ(fx.Model->GetPartyNewID(), 4);
  EXPECT_EQ(fx.Model->GetParticipantByLinkedToUID(77), nullptr);
  for (TParticipant* p : {fx.Paul, fx.Mary}) {
    // Each participant owns a link of its own, but both carry UID 77, which makes the lookup below
    // ambiguous on purpose.
    auto l = std::make_unique<TUIDLink>(UIDLINK_Participant);
    l->SetPartyUid(77);
    p->UidLinks.Add(std::move(l));
  }
  EXPECT_EQ(fx.Model->GetParticipantByLinkedToUID(77), fx.Mary);  // the last one
}

// A needs solution of the kind whose record names no main plan to rebuild from.
struct AgePlan {
  explicit AgePlan(TNeeds Kind) : info(Info(Kind)), fx(PROD_KX, dir.Str() + "/FinItems.dat", nullptr, &info) {}
  static TModelInfoRec Info(TNeeds Kind) {
    TModelInfoRec r;
    r.Needs = Kind;
    r.CopiedFrom = -1;
    return r;
  }
  // Only the age and the optional disability header vary between the tests. An empty result means
  // success.
  std::string Move(std::int32_t Age, TInsNeedHdr* NewDis = nullptr) {
    return fx.Model->SetNeedsAge(Age, nullptr, nullptr, fx.Paul->ID, false, nullptr, nullptr, NewDis, nullptr, nullptr,
                                 false);
  }
  // The order matters: fx is built from the folder's path and a pointer to info, so both must be
  // initialised before it and outlive it.
  TempDir dir;
  TModelInfoRec info;
  PlanFixture fx;
};

TEST(NeedsAges, AnUnchangedEventOnlySavesTheSolution) {
  {
    AgePlan p(NEEDS_KX_L);
    // The age Paul already reaches in his year of death, so the move asks for no change.
    const std::int32_t deathAge = p.fx.Paul->AgeInYear(p.fx.Paul->LifeExpYear());
    const TDateTime lifeExp = p.fx.Paul->LifeExp;
    EXPECT_EQ(p.Move(deathAge), "");
    EXPECT_EQ(p.fx.Paul->LifeExp, lifeExp);
    EXPECT_TRUE(std::filesystem::exists(p.dir.Path() / "FinItems.dat"));
  }
  {
    AgePlan p(NEEDS_KX_D);
    auto* h = static_cast<TInsNeedHdrKXD*>(p.fx.Model->AddInsNeedHdr(NEEDS_KX_D, p.fx.Paul, p.fx.Paul->BirthdayDate(55)));
    h->MedExp = 3000;
    // A separate object with the same person and date; Assign then copies the rest, including the
    // medical expenses of 3,000, so the two differ only in identity.
    TInsNeedHdrKXD same(p.fx.Paul->UID, p.fx.Paul->BirthdayDate(55));
    same.Assign(*h);
    EXPECT_EQ(p.Move(55, &same), "");  // equal in text: no rebuild (there is nothing to rebuild from)
    EXPECT_EQ(p.fx.Model->FindInsNeedHdr(NEEDS_KX_D, p.fx.Paul->UID)->Date, p.fx.Paul->BirthdayDate(55));
  }
}

TEST(NeedsAges, ARebuildFromAnUnknownMainPlanIsRefusedAndEmptiesNothing) {
  AgePlan p(NEEDS_KX_D);
  // The event is at 55 and the move below asks for 52, so this time a rebuild is needed, and
  // CopiedFrom of -1 gives it no plan to start from.
  p.fx.Model->AddInsNeedHdr(NEEDS_KX_D, p.fx.Paul, p.fx.Paul->BirthdayDate(55));
  p.fx.NewItem(100);
  const int items = p.fx.Model->Count();
  try {
    p.Move(52);
    // Reached only if Move returns normally; without it a missing exception would go unnoticed.
    ADD_FAILURE() << "no refusal";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("cannot be rebuilt"), std::string::npos);
  }
  // The refusal has to come before the solution is cleared, so the item count is still the one
  // taken before the call.
  EXPECT_EQ(p.fx.Model->Count(), items);
}

}  // namespace
}  // namespace zqtest
