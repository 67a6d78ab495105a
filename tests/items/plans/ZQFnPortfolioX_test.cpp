// The full investment account as an item: registry rows, role binding, settings, a new account's
// defaults (joint tenancy, withdrawal of the returns, trust settlors), editing reactions, the
// half-year part of a transfer in and the joint tenants who pass their part.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/QvCrypt.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPay.h"
#include "platform/ZQDateTime.h"
#include "tests/items/plans/ZQFnPortfolioX_TestUtil.h"

namespace {

using namespace zq;
using zqtest::kFxBank4;
namespace fa = zqtest::fullacc;

// Each test builds a fresh account through the fixture, changes its fields, pays or settings text
// directly, calls one entry point of the account and reads the outcome back from the same places.
// The clock stands at 1 January 2024 unless a test moves it, so "this year" means 2024 throughout.
// Tests about owners work on the shares in the first pay of the Ownership child, and some also
// pass a separate owners list that has to agree with it. The trust tests at the end build their
// own fixture for another product and so do not use this class.
class FullAccount : public ::testing::Test, public zqtest::FullAccountTest {
protected:
  // The standard account: worth 10,000, earning 4 % and owned by Paul unless another owner is
  // given, with pays in 2024 and 2025. Expected amounts further down rest on these numbers.
  TPortfolioX* Plain(TParticipant* Owner = nullptr) {
    return Account(Owner ? Owner : fx.Paul, EncodeDate(2024, 1, 1), EncodeDate(2030, 12, 31), {2024, 2025}, kFxBank4);
  }
};

TEST_F(FullAccount, RegistryRowsMakeTheClassesAndRolesBind) {
  EXPECT_EQ(ItemClassRow(69), TPortfolioX::ClassInfo());
  EXPECT_EQ(ItemClassRow(159), TPortfolioSeg::ClassInfo());
  EXPECT_FALSE(TPortfolioX::ClassInfo()->IsPlaceholder());
  EXPECT_FALSE(TPortfolioSeg::ClassInfo()->IsPlaceholder());

  TPortfolioX* a = Plain();
  const struct {
    fa::Role role;
    TFinItem* bound;
  } roles[] = {{fa::kOwnership, a->Ownership},       {fa::kHoldings, a->Holdings},
               {fa::kWithdraw, a->Withdraw},         {fa::kTransIn, a->TransIn},
               {fa::kEligDivInc, a->EligDivInc},     {fa::kOtherInc, a->OtherInc},
               {fa::kOtherInterest, a->OtherInterest}, {fa::kCAInterest, a->CAInterest},
               {fa::kWithdrawAutoWD, a->WithdrawAutoWD}, {fa::kACB, a->ACB},
               {fa::kCG50, a->CG50},                 {fa::kSellEst, a->SellEst},
               {fa::kEstCG, a->EstCG},               {fa::kEstUS, a->EstUS},
               {fa::kJTWROS, a->JTWROS},             {fa::kJTWROS1, a->JTWROS1},
               {fa::kBeneficiaries1, a->Beneficiaries1}, {fa::kBeneficiaries, a->Beneficiaries},
               {fa::kTransInCash, a->TransInCash},   {fa::kTotalIncome, a->TotalIncome},
               {fa::kGQSettlorElig, a->GQSettlorElig}, {fa::kGQSettlorOtherInc, a->GQSettlorOtherInc},
               {fa::kGQSettlorCG, a->GQSettlorCG},   {fa::kGQSettlorIncome, a->GQSettlorIncome},
               {fa::kTransferFromTrust, a->TransferFromTrust}, {fa::kTaxIntWd, a->TaxIntWd}};
  // Role finds the child by its entry, independently of the account's own binding, so equal
  // pointers show that the member holds the right child and not merely some child. The trace names
  // the role that failed.
  for (const auto& r : roles) {
    SCOPED_TRACE(r.role);
    ASSERT_NE(r.bound, nullptr);
    EXPECT_EQ(r.bound, Role(a, r.role));
  }
  // The fund takes its will beneficiaries from "PEWILLxB".
  TPortfolioX* seg = Account(fx.Paul, EncodeDate(2024, 1, 1), EncodeDate(2030, 12, 31), {2024}, kFxBank4, 1000, fa::kSegFund);
  // The fund comes from another entry of the same chart; the cast succeeds only if the registry
  // made the derived class for it.
  ASSERT_NE(ItemAs<TPortfolioSeg>(seg), nullptr);
  EXPECT_EQ(seg->Beneficiaries1, Role(seg, fa::kBeneficiaries1));
  EXPECT_EQ(seg->Beneficiaries1->Entry()->Accounts, "PEWILLxB");
  EXPECT_EQ(seg->DefShare, adsSeg);
  EXPECT_TRUE(seg->IsWillAsset());
}

// Settings travel from one account to another purely as text: encode on the first, copy the text,
// decode on the second. Anything that encoding leaves out therefore shows up as a default in the
// second account.
TEST_F(FullAccount, SettingsReadBackAndDamagedNumbersReadAsDefaults) {
  TPortfolioX* a = Plain();
  a->TransInACB->PutVal(2025, 1500);
  a->IsTransferedFromTrust = true;
  a->WDRETORD = "30";
  a->LiquidateInYear = 2031;
  a->slTransferredFromList->AddShare(fx.Paul, 60);
  a->slTransferredFromList->AddShare(fx.Mary, 40);
  a->EncodeSpecProps();
  TPortfolioX* b = Plain();
  b->SpecProps().SetText(a->SpecProps().Text());
  b->DecodeSpecProps();
  EXPECT_DOUBLE_EQ(b->TransInACB->GetVal(2025), 1500);
  EXPECT_TRUE(b->IsTransferedFromTrust);
  // This flag was never set on the first account, so it shows that the neighbouring transfer flag
  // does not spill over into it.
  EXPECT_FALSE(b->IsTransferedFromKX);
  EXPECT_EQ(b->WDRETORD, "30");
  EXPECT_EQ(b->LiquidateInYear, 2031);
  ASSERT_EQ(b->slTransferredFromList->Count(), 2);
  EXPECT_DOUBLE_EQ(b->slTransferredFromList->ShareVal(fx.Mary), 40);

  // An empty list writes no line; a year that is no number reads as none.
  b->slTransferredFromList->Clear();
  // Encoding has to remove the line left from the earlier text, not just skip writing a new one;
  // otherwise the two old shares would come back at the next decode.
  b->EncodeSpecProps();
  EXPECT_EQ(b->SpecProps().IndexOfName("slTransferredFromList"), -1);
  // The number must be good as a whole: "20x5" gives -1, not the 20 it starts with. Likewise "yes"
  // does not count as a set flag.
  b->SpecProps().SetValue("LiquidateInYear", "20x5");
  b->SpecProps().SetValue("TransferFromTrust", "yes");
  b->DecodeSpecProps();
  EXPECT_EQ(b->LiquidateInYear, -1);
  EXPECT_FALSE(b->IsTransferedFromTrust);

  // A name given twice: the first line is read, and the text writes back what it read.
  b->SpecProps().SetText("WDRETORD=\nslTransferredFromList=:::\nWDRETORD=32\nslTransferredFromList=x");
  b->DecodeSpecProps();
  b->EncodeSpecProps();
  // The first decode and encode may tidy the damaged text; from then on another round must change
  // nothing. WDRETORD stays empty because its first line is empty, even though the second says 32,
  // and the list without a usable share loses its line altogether.
  const std::string once = b->SpecProps().Text();
  b->DecodeSpecProps();
  b->EncodeSpecProps();
  EXPECT_EQ(b->SpecProps().Text(), once);
  EXPECT_EQ(b->WDRETORD, "");
  EXPECT_EQ(b->SpecProps().IndexOfName("slTransferredFromList"), -1);
}

TEST_F(FullAccount, ANewAccountSetsJointTenancyOnlyForSeveralOwners) {
  struct Case {
    const char* name;
    bool joint;
  } cases[] = {{"one owner", false}, {"two owners", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPortfolioX* a = Plain();
    TSharesList owners;
    owners.AddShare(fx.Paul, 50);
    if (c.joint) {
      owners.AddShare(fx.Mary, 50);
      // The first pay must carry the same two owners as the list passed in, so its old shares are
      // cleared before the halves are added.
      a->Ownership->Pays()->Get(0)->Clear();
      a->Ownership->Pays()->Get(0)->AddShare(fx.Paul, 50);
      a->Ownership->Pays()->Get(0)->AddShare(fx.Mary, 50);
    }
    a->AfterNewCreated(&owners);
    EXPECT_EQ(a->Ownership->GetIsJTWROS(-1), c.joint);
    // A sole owner has the Ownership item marked with "0" here, while for two owners the setting
    // stays empty.
    EXPECT_EQ(a->Ownership->SpecProps().Values("Visible"), c.joint ? "" : "0");
    EXPECT_FALSE(a->Ownership->SpecProps().Values("CurrentOwnership").empty());
    // Owners who are persons get no withdrawal of returns by default, in contrast to the
    // partnership and trust accounts tested below.
    EXPECT_EQ(a->SpecProps().Values("WDRETIntDiv"), "");
  }
}

TEST_F(FullAccount, ANewPartnershipAccountWithdrawsAllItsReturnsFromThisYear) {
  fx.JV->SetRelStatus(161);
  TPortfolioX* a = Plain(fx.JV);
  TSharesList owners;
  owners.AddShare(fx.JV, 100);
  a->AfterNewCreated(&owners);
  // All four kinds of return are switched on together, and the key is printed on failure because
  // the loop shares one expectation.
  for (const char* k : {"WDRETIntDiv", "WDRETCG", "WDRETROC", "WDRETAN"}) EXPECT_EQ(a->SpecProps().Values(k), "1") << k;
  EXPECT_EQ(a->SpecProps().Values("WDYEAR"), "2024");
}

TEST_F(FullAccount, EditingAJointAccountDownToOneOwnerEndsJointTenancy) {
  TPortfolioX* a = Plain();
  TPay* p = a->Ownership->Pays()->Get(0);
  p->Clear();
  p->AddShare(fx.Paul, 50);
  p->AddShare(fx.Mary, 50);
  a->Ownership->SetIsJTWROS(-1, true);
  // The reaction must look at the number of owners and not simply reset the flag on each edit, so
  // the case that keeps joint tenancy is checked before the one that ends it.
  a->AfterChildEdit(a->Ownership);
  EXPECT_TRUE(a->Ownership->GetIsJTWROS(-1)) << "two owners keep it";
  // The pay is fetched again after the reaction, so the test does not rely on the earlier pointer
  // still being the current pay.
  p = a->Ownership->Pays()->Get(0);
  p->Clear();
  p->AddShare(fx.Paul, 100);
  a->AfterChildEdit(a->Ownership);
  EXPECT_FALSE(a->Ownership->GetIsJTWROS(-1));
}

TEST_F(FullAccount, AVanishedDonationLinkIsClearedWithEveryWithdrawal) {
  TPortfolioX* a = Plain();
  fx.AddPay(a->Withdraw, 2024, 300, {{fx.Paul, 100}});
  fx.AddPay(a->Withdraw, 2025, 200, {{fx.Paul, 100}});
  a->SpecProps().SetValue("WDEID", "61");
  // No item is made here to go with this ID, so the link leads nowhere.
  a->SpecProps().SetValue("WDIID", "987654");
  // No child is named as edited; the check of the link has to run all the same.
  a->AfterChildEdit(nullptr);
  EXPECT_EQ(a->SpecProps().Values("WDIID"), "");
  EXPECT_EQ(a->SpecProps().Values("WDEID"), "");
  // Pays of both years go, the later one included, since they belonged to the link that was
  // cleared.
  EXPECT_EQ(PayCount(a->Withdraw), 0);
}

TEST_F(FullAccount, DeletingAnItemRoutedThroughTheAccountProjectsTheAccount) {
  TPortfolioX* a = Plain();
  // Zeroing the value first makes the projection visible: 10,000 at 4 % for the whole of 2024
  // gives 10,400, which could not appear if the account had been left alone.
  a->Ownership->Pays()->Get(0)->SetNomVal(0);
  TFinItem* linked = fx.NewItem(100);
  linked->SpecProps().SetValue("PORTF", std::to_string(a->ItemID()));
  // The account is reached only through the ID in the PORTF setting, which is emptied as part of
  // the deletion.
  linked->BeforeDelete();
  EXPECT_EQ(linked->SpecProps().Values("PORTF"), "");
  EXPECT_NEAR(Nom(a->Ownership, 2024), 10400, 1e-6) << "the account was projected";
}

TEST_F(FullAccount, TheHalfYearPartOfATransferIn) {
  TPortfolioX* a = Plain();
  TPortTransIn* t = a->TransInItem();
  ASSERT_NE(t, nullptr);
  // The guard moves today's date for the rest of the test. It comes after the account is made, so
  // the account itself was still set up under 1 January.
  zq::TCurDateGuard today(std::int32_t(EncodeDate(2024, 9, 15)));  // M = 9
  const struct Case {
    // The pay of 1,200 is the whole year's amount. Monthly in 2024, the first half is already past
    // and gives 0, while September to December are four months of 100, so 400. In a later year
    // each half holds six months, so 600. A yearly pay falls entirely into the half that holds its
    // month, and in the current year only if that month is still ahead: August gives 0 and
    // November 1,200.
    const char* name;
    std::uint8_t freq, month;
    int year;
    bool firstHalf;
    double expected;
  } cases[] = {
      {"monthly, this year, first half", 3, 12, 2024, true, 0},
      {"monthly, this year, second half", 3, 12, 2024, false, 1200 * 4.0 / 12},
      {"monthly, a later year", 3, 12, 2025, true, 600},
      {"yearly in March, first half", 0, 3, 2025, true, 1200},
      {"yearly in March, second half", 0, 3, 2025, false, 0},
      {"yearly in August, this year: already past", 0, 8, 2024, false, 0},
      {"yearly in November, this year", 0, 11, 2024, false, 1200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t->Freq = c.freq;
    t->Month = c.month;
    TPay pay(c.year);
    pay.SetNomVal(1200);
    EXPECT_NEAR(a->CheckTranfterInFromSelfKindEntry(&pay, t, c.firstHalf), c.expected, 1e-9);
  }
  TPay tfse(2024);
  tfse.SetNomVal(1200);
  tfse.SetProps("TFSE:1");
  // With this property the override must answer as its base class does; the qualified call
  // bypasses the override to get the value to compare with.
  EXPECT_EQ(a->CheckTranfterInFromSelfKindEntry(&tfse, t, true),
            a->TPortfolio::CheckTranfterInFromSelfKindEntry(&tfse, t, true));
}

TEST_F(FullAccount, JointTenantsWhoPassTheirPartLeaveOutTheLongestLiving) {
  TPortfolioX* a = Plain();
  TPay* p = a->Ownership->Pays()->Get(0);
  p->Clear();
  p->AddShare(fx.Paul, 50);
  p->AddShare(fx.Mary, 50);
  // The same vector is passed to every call. Before the last one it still holds Paul, so a size of
  // one there also shows that the call starts the list afresh.
  std::vector<TParty*> dead;
  a->ListJTWROSDead(dead);
  EXPECT_TRUE(dead.empty()) << "held in common";
  a->Ownership->SetIsJTWROS(-1, true);
  a->ListJTWROSDead(dead);
  ASSERT_EQ(dead.size(), 1u);
  EXPECT_EQ(dead[0], fx.Paul);
  // A tie: the first found lives longest, the second stays in the list.
  fx.Mary->LifeExp = fx.Paul->LifeExp;
  a->ListJTWROSDead(dead);
  ASSERT_EQ(dead.size(), 1u);
  EXPECT_EQ(dead[0], fx.Mary);
}

TEST_F(FullAccount, SurvivorRecordsKeepOnlyTheOwners) {
  // Paul's record starts with Mary 50 and Kid 50. Kid is no owner and drops out in every case.
  // Held in common, Mary's share goes too and the record is left empty; in joint tenancy, or after
  // a change of owners, Mary remains alone and her 50 becomes 100.
  struct Case {
    const char* name;
    bool joint, changeOwners;
    double marysShare;  // in Paul's record afterwards; -1: no share
  } cases[] = {{"held in common", false, false, -1}, {"joint tenancy", true, false, 100},
               {"a change of owners, in common", false, true, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPortfolioX* a = Plain();
    TFinItem* own = a->Ownership;
    own->SetIsJTWROS(-1, c.joint);
    own->lBenefs = std::make_unique<TBenefList>(own);
    auto* pauls = new TBenef;
    pauls->Participant = fx.Paul;
    pauls->AddShare(fx.Mary, 50);
    pauls->AddShare(fx.Kid, 50);
    own->lBenefs->Add(pauls);
    auto* kids = new TBenef;  // the record of someone who owns nothing
    kids->Participant = fx.Kid;
    kids->AddShare(fx.Paul, 100);
    own->lBenefs->Add(kids);
    TSharesList owners;
    owners.AddShare(fx.Paul, 50);
    owners.AddShare(fx.Mary, 50);
    if (c.changeOwners) {
      // For the change of owners the records are also written to their text form first; the other
      // branch corrects the list as it stands in memory.
      own->BenefsToStr();
      a->ChangeItemOwners(&owners);
    } else {
      a->CorrectDefBenef(&owners);
    }
    const TBenef* r = own->Benefs()->Find(fx.Paul);
    // Paul's record itself must survive even when it ends up without shares, whereas the record of
    // Kid disappears as a whole although it names an owner.
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(own->Benefs()->Find(fx.Kid), nullptr);
    EXPECT_EQ(r->Find(fx.Kid), nullptr);
    if (c.marysShare < 0)
      EXPECT_EQ(r->Count(), 0);
    else
      EXPECT_DOUBLE_EQ(r->ShareVal(fx.Mary), c.marysShare);
  }
}

TEST_F(FullAccount, QueriesReadTheYearsPays) {
  TPortfolioX* a = Plain();
  TFinItem* bank = zqtest::LoadedAccount(fx, 948, fx.Paul);
  TPay* t = fx.AddPay(a->TransIn, 2025, 1000, {{fx.Paul, 60}, {fx.Mary, 40}});
  // Only Mary's share names a source account, so only her 40 % of the 1,000 counts as automatic:
  // 400. Paul's 60 % is an ordinary transfer.
  t->Get(1)->Props = std::to_string(bank->ItemID()) + ",948";
  EXPECT_NEAR(a->GetAutoTransValByYear(2025), 400, 1e-9);
  EXPECT_TRUE(a->TransValByYearExists(2025));
  EXPECT_FALSE(a->TransValByYearExists(2024));
  EXPECT_EQ(a->GetAutoTransValByYear(2024), 0);
  fx.AddPay(a->Withdraw, 2024, 250, {{fx.Paul, 100}});
  EXPECT_EQ(a->GetCurrentYearWithdrawals(), 250);
  // Without an entry the answer is the year after the given one.
  EXPECT_EQ(a->GQTaxYearForBasedOnEndDateEntry(2030, nullptr), 2031);
  EXPECT_TRUE(a->IsWillAsset());
}

TEST(FullAccountTrust, ANewTrustAccountFollowsTheTrustsPayments) {
  struct Case {
    const char* name;
    TTrustType type;
    bool distributesTaxableGains;
    const char* intDiv;
    const char* cgTax;
    int settlors;
  } cases[] = {
      {"payments to the beneficiaries only", TRTYPE_SPOUSAL, false, "1", "", 0},
      {"the same, with the taxable gains", TRTYPE_SPOUSAL, true, "1", "1", 0},
      {"income allocated to the settlors", TRTYPE_JOINTSPOUSAL, false, "1", "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new fixture, so trust type, settlor items and settings from one case cannot
    // reach the next.
    zqtest::PlanFixture fx(PROD_GQ);
    zqtest::AddAccountEntries(*fx.Chart);
    zqtest::AddFullAccountEntries(*fx.Chart);
    fx.Trust->SetTrClass(TRCLS_INTERVIVOSIRREVOCABLE);
    fx.Trust->SetTrType(c.type);
    fx.Trust->DistributeTaxableCapitalGains = c.distributesTaxableGains;
    fx.AddEntry(9163, 163, 2);  // settlor items
    fx.Paul->UID = 5001;
    fx.Mary->UID = 5002;
    // Both settlor items exist in every case, so a settlor count of 0 comes from the trust's type
    // and not from a lack of settlors.
    for (const char* uid : {"5001", "5002"}) {
      TFinItem* s = fx.NewItem(9163);
      s->ItemOwners = std::make_unique<TItemOwners>();
      s->ItemOwners->AddShare(fx.Trust, 2);
      // The item names its participant by UID in base 62 text; decoding afterwards brings the
      // setting into the item's fields.
      s->SpecProps().SetValue("ParticipantUID", IntToStr62(std::uint32_t(std::stoul(uid)), 0));
      s->DecodeSpecProps();
    }
    auto* a = ItemAs<TPortfolioX>(zqtest::LoadedAccount(fx, zqtest::fullacc::kFullAccount, fx.Trust, {2024}, kFxBank4));
    TSharesList owners;
    owners.AddShare(fx.Trust, 100);
    a->AfterNewCreated(&owners);
    EXPECT_EQ(a->SpecProps().Values("WDRETIntDiv"), c.intDiv);
    // Gains are expected to follow the same column as interest and dividends; only the
    // taxable-gains setting varies on its own.
    EXPECT_EQ(a->SpecProps().Values("WDRETCG"), c.intDiv);
    EXPECT_EQ(a->SpecProps().Values("WDRETCGTAX"), c.cgTax);
    EXPECT_EQ(a->SpecProps().Values("WDYEAR"), "2024");
    EXPECT_EQ(a->slTransferredFromList->Count(), c.settlors);
  }
}

TEST(FullAccountTrust, SettlorsShareTheAttributionEqually) {
  zqtest::PlanFixture fx(PROD_GQ);
  fx.AddEntry(9163, 163, 2);  // settlor items
  fx.Paul->UID = 5001;
  fx.Mary->UID = 5002;
  fx.Kid->UID = 5003;
  const std::uint32_t uids[] = {5001, 5002, 5003};
  for (std::uint32_t uid : uids) {
    TFinItem* s = fx.NewItem(9163);
    s->ItemOwners = std::make_unique<TItemOwners>();
    s->ItemOwners->AddShare(fx.Trust, 2);
    s->SpecProps().SetValue("ParticipantUID", IntToStr62(uid));
    s->DecodeSpecProps();
  }
  // If this item were counted, there would be four shares of 25 instead of three of 100 / 3.
  TFinItem* other = fx.NewItem(9163);  // a settlor item naming nobody
  other->ItemOwners = std::make_unique<TItemOwners>();
  other->ItemOwners->AddShare(fx.Trust, 2);
  TSharesList list;
  // A share put in beforehand shows whether old contents survive the call.
  list.AddShare(fx.Corp, 100);
  fx.Model->PopulateAllocateTo(list, fx.Trust->ID);
  ASSERT_EQ(list.Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(list.Get(i)->Share, 100.0 / 3);
  EXPECT_EQ(list.Find(fx.Corp), nullptr) << "the list is cleared first";
}

}  // namespace
