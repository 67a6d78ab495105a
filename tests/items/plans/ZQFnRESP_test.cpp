// The education savings plan: beneficiary records and settings, creation defaults, past
// contributions, transfer conditions, the grants, the lifetime contribution limit, the equal
// withdrawals, and the beneficiaries of a plan saved and read again.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "items/loans/ZQFnResidences.h"
#include "items/plans/ZQFnRESP.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/common/TestUtil.h"
#include "tests/items/plans/PensionTestUtil.h"

namespace zqtest {
namespace {

using namespace zq;
using namespace pensions;

std::uint8_t ProvinceNo(std::int32_t EntryID) {
  const auto rows = ProvinceTable();
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].EntryID == EntryID) return std::uint8_t(i + 1);
  return 0;
}

class RESP : public ::testing::Test {
protected:
  PlanFixture F;
  TRESP* P = nullptr;
  void SetUp() override { P = Plan(2024, 2040); }
  TRESP* Plan(int First, int Last) {
    // A plan made before leaves the child's contributions to the new one.
    if (P) P->SetisExclude(true);
    TRESP* p = PensionPlan<TRESP>(F, kRESP, F.Kid, First, Last);
    EXPECT_NE(p, nullptr);
    p->AfterLoaded();
    p->ContrPplCurVal->AddShare(F.Paul, 0);
    p->ContrPplCurVal_V->AddShare(F.Paul, 0);
    return p;
  }
  // Family net income of the principals in every year.
  void Income(double Amount) {
    for (int y = 2020; y <= 2060; ++y) {
      F.Paul->NetIncomeVals.PutVal(y, Amount);
      F.Mary->NetIncomeVals.PutVal(y, 0);
    }
  }
  void Planned(std::initializer_list<int> Years, double Amount) {
    for (int y : Years) F.AddPay(P->ContribPnl, y, Amount, {{F.Paul, 100}});
  }
  double Grant(int Year) const { return StrToFloatDefDot(P->Contrib->PayByYear(Year)->Props(), -1); }
};

TEST_F(RESP, BeneficiaryRecordsAndSettingsRoundTrip) {
  EXPECT_EQ(P->ItemClass(), TRESP::ClassInfo());
  ASSERT_EQ(P->RESPBeneficiaries->Count(), 1);
  TRRSPBeneficiary* b = P->RESPBeneficiaries->Get(0);
  EXPECT_EQ(b->Party, F.Kid);
  b->WDStartYear = 2030;
  b->EducStartYear = 2028;
  b->EducEndYear = 2032;
  b->WdNum = 3;
  b->WdType = RESPWD_Equal;
  b->EducRealEndYear = 2031;
  P->PastCESG = 1200;
  P->ScholCon = {100, 200, 0, 0};
  P->SpecProps().SetValue("RESPBeneficiaries999", "stale");
  P->EncodeSpecProps();
  EXPECT_EQ(P->SpecProps().Values("RESPBeneficiaries" + std::to_string(F.Kid->ID)), "2030|2028|2032|3|1|2031");
  EXPECT_EQ(P->SpecProps().IndexOfName("RESPBeneficiaries999"), -1);
  auto* Q = ItemAs<TRESP>(LoadedAccount(F, kRESP, F.Kid));
  Q->SpecProps().SetText(P->SpecProps().Text());
  Q->DecodeSpecProps();
  Q->AfterLoaded();
  EXPECT_EQ(Q->RESPBeneficiaries->Get(0)->AsString(), b->AsString());
  EXPECT_EQ(Q->PastCESG, 1200);
  EXPECT_EQ(Q->ScholCon[1], 200);
  // Damaged records keep the defaults and WdNum stays within 1 to 4.
  TRRSPBeneficiary d;
  d.SetAsString("x|2028||9|7");
  EXPECT_EQ(d.AsString(), "0|2028|0|4|0|0");
}

TEST_F(RESP, DefaultWithdrawalStartAndCreationOfASingleChildPlan) {
  const struct {
    int Last, Start, WdNum;
  } cases[] = {{2040, 2030, 4}, {2028, 2025, 4}, {2026, 2024, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Last);
    TRESP* p = Plan(2024, c.Last);
    p->SetDefWDSTART();
    EXPECT_EQ(p->RESPBeneficiaries->Get(0)->WDStartYear, c.Start);
    TSharesList owners;
    owners.AddShare(F.Kid, 100);
    p->AfterNewCreated(&owners);
    const TRRSPBeneficiary* b = p->RESPBeneficiaries->Get(0);
    EXPECT_EQ(b->WdType, RESPWD_Equal);
    EXPECT_EQ(b->WdNum, c.WdNum);
    EXPECT_EQ(p->CreatedTabPartyID, F.Kid->ID);
  }
}

TEST_F(RESP, PastContributionsAboveWhatThePlanHoldsAreScaled) {
  TFinItem* past = RoleChild(P, Child(kRESP, kPastValues));
  ASSERT_NE(past, nullptr);
  P->ContrPplCurVal_V->Clear();
  P->ContrPplCurVal_V->AddShare(F.Paul, 6000);
  P->ContrPplCurVal_V->AddShare(F.Mary, 4000);
  P->TFinItem::SetValue(6000);
  P->PastCESG = 0;
  P->AfterChildEdit(past);
  EXPECT_DOUBLE_EQ(P->ContrPplCurVal->Sum(), 5000);
  EXPECT_DOUBLE_EQ(P->ContrPplCurVal->ShareVal(F.Paul), 3000);
  EXPECT_DOUBLE_EQ(P->ContrPplCurVal_V->Sum(), 5000);
  // A plan worth more keeps the entered amounts.
  P->ContrPplCurVal_V->Get(0)->Share = 1000;
  P->TFinItem::SetValue(20000);
  P->AfterChildEdit(past);
  EXPECT_DOUBLE_EQ(P->ContrPplCurVal->Sum(), 3000);
}

TEST_F(RESP, TransferConditionsAndTheProvincialGrantOnlyInQuebec) {
  TRESP* old = Plan(2015, 2040);
  F.Kid->SetBirthday(EncodeDate(1990, 1, 1));
  EXPECT_FALSE(old->CanBeTransferedToRDSPRRSP(2024));  // 2025 is the first year after ten
  EXPECT_TRUE(old->CanBeTransferedToRDSPRRSP(2025));
  P->fPastQESI = 900;
  F.Kid->Province = ProvinceNo(892);
  EXPECT_EQ(P->PastQESI(), 0);
  F.Kid->Province = ProvinceNo(894);
  EXPECT_EQ(P->RESPResidence(), 894);
  EXPECT_EQ(P->PastQESI(), 900);
}

TEST_F(RESP, ContributionsShowForTheTabTheyWereCreatedOn) {
  P->ItemOwners->Clear();
  P->ItemOwners->AddShare(F.Paul, 2);
  P->ItemOwners->AddShare(F.Mary, 2);
  P->CreatedTabPartyID = F.Mary->ID;
  EXPECT_TRUE(P->IsContribVisible(F.Mary->ID));
  EXPECT_FALSE(P->IsContribVisible(F.Paul->ID));
  P->CreatedTabPartyID = -1;
  EXPECT_TRUE(P->IsContribVisible(F.Paul->ID));
  P->ItemOwners->Clear();
  EXPECT_FALSE(P->IsContribVisible(F.Paul->ID));
}

TEST_F(RESP, FederalGrantByFamilyIncomeWithCarryForward) {
  F.Kid->SetBirthday(EncodeDate(2019, 1, 1));  // 5 in 2024
  const struct {
    double Income;
    double First, Large;  // the grant on 2500, then on 10000 in 2025
  } cases[] = {{40000, 600, 1000}, {80000, 550, 1000}, {200000, 500, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Income);
    SetUp();
    Income(c.Income);
    Planned({2024}, 2500);
    Planned({2025}, 10000);
    P->ApplyRate();
    EXPECT_EQ(Grant(2024), c.First);
    EXPECT_EQ(Grant(2025), c.Large);  // the room of 2500 lets a larger year take up to 1000
    EXPECT_EQ(P->Contrib->NomValByYear(2024), 2500 + c.First);
    EXPECT_NEAR(P->Contrib->PayByYear(2024)->PartyNomVal(1), c.First, 1e-6);  // booked for participant 1
  }
}

TEST_F(RESP, AFifteenYearOldWithLittleSavedStopsTheFederalGrant) {
  F.Kid->SetBirthday(EncodeDate(2009, 6, 1));  // 15 in 2024
  Income(200000);
  P->ContrPplCurVal->Get(0)->Share = 1500;
  Planned({2024, 2025}, 300);
  P->ApplyRate();
  EXPECT_EQ(Grant(2024), -1);  // no grant booked, props empty
  EXPECT_EQ(Grant(2025), -1);
  EXPECT_EQ(P->Contrib->NomValByYear(2024), 300);
}

TEST_F(RESP, ProvincialGrantWithItsLifetimeLimit) {
  F.Kid->SetBirthday(EncodeDate(2019, 1, 1));
  const struct {
    double Income;
    double Provincial;
  } cases[] = {{200000, 250}, {20000, 300}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Income);
    // The grants outside the province, then in it: the difference is the provincial grant.
    double grants[2] = {0, 0};
    double first[2] = {0, 0};
    for (int quebec = 0; quebec < 2; ++quebec) {
      F.Kid->Province = ProvinceNo(quebec ? 894 : 892);
      SetUp();
      Income(c.Income);
      P->fPastQESI = 3000;  // 600 left of the lifetime 3600
      for (int y = 2024; y <= 2033; ++y) F.AddPay(P->ContribPnl, y, 5000, {{F.Paul, 100}});
      P->ApplyRate();
      for (TPay* p : *P->Contrib->Pays()) grants[quebec] += p->PartyNomVal(1);
      first[quebec] = Grant(2024);
    }
    EXPECT_EQ(first[1] - first[0], c.Provincial);
    EXPECT_NEAR(grants[1] - grants[0], 600, 1e-6);
  }
}

TEST_F(RESP, PlannedContributionsStopAtTheLifetimeLimit) {
  Income(200000);
  for (int y = 2024; y <= 2040; ++y) F.AddPay(P->ContribPnl, y, 60000.0 / 17, {{F.Paul, 100}});
  P->ApplyRate();
  double total = 0;
  for (TPay* p : *P->ContribPnl->Pays()) total += p->NomVal();
  EXPECT_NEAR(total, 50000, 1e-6);
  EXPECT_NEAR(P->ContribPnl->NomValByYear(2040), 0, 1e-6);
}

TEST_F(RESP, EqualWithdrawalsOverFourYearsAndARepeatableSearch) {
  Income(200000);
  P->Rate = 5;
  P->TFinItem::SetValue(20000);
  TRRSPBeneficiary* b = P->RESPBeneficiaries->Get(0);
  b->WdType = RESPWD_Equal;
  b->WDStartYear = 2030;
  b->WdNum = 4;
  P->ApplyRate();
  ASSERT_EQ(b->WDStartYear, 2030);
  const int L = b->WDStartYear + b->WdNum - 1;
  const double first = P->Withdraw->NomValByYear(b->WDStartYear);
  EXPECT_GT(first, 0);
  for (int y = b->WDStartYear + 1; y < L; ++y) EXPECT_EQ(P->Withdraw->NomValByYear(y), first) << y;
  // The last year takes what is left within 2 (and a residue under 10).
  EXPECT_NEAR(P->Withdraw->NomValByYear(L), first, 12);
  EXPECT_LT(std::abs(P->Ownership->NomValByYear(L)), 3);
  // A second run finds the same amounts.
  std::vector<double> before;
  for (TPay* p : *P->Withdraw->Pays()) before.push_back(p->NomVal());
  P->ApplyRate();
  std::vector<double> after;
  for (TPay* p : *P->Withdraw->Pays()) after.push_back(p->NomVal());
  EXPECT_EQ(before, after);
}

// Equal withdrawals from a plan that holds nothing: the search sets the beneficiary's typed
// withdrawals to 0 and finds no amount; no payer is left without a share, so that a second
// projection starts from the withdrawals the first one left and leaves them as they are.
TEST_F(RESP, EqualWithdrawalsOfAnEmptyPlanLeaveNoPayerWithoutAShare) {
  TRRSPBeneficiary* b = P->RESPBeneficiaries->Get(0);
  b->WdType = RESPWD_Equal;
  b->WDStartYear = 2030;
  b->WdNum = 4;
  for (int y = 2030; y <= 2033; ++y) F.AddPay(P->Withdraw, y, 500, {{F.Kid, 100}});
  auto payers = [&] {
    std::vector<std::pair<int, double>> r;
    for (TPay* p : *P->Withdraw->Pays())
      for (int k = 0; k < p->Count(); ++k) r.emplace_back(p->Year(), p->Get(k)->Share);
    return r;
  };
  P->ApplyRate();
  const auto first = payers();
  for (const auto& [year, share] : first) EXPECT_GT(share, 0) << year;
  P->ApplyRate();
  EXPECT_EQ(payers(), first);
}

TEST_F(RESP, PlannedContributionsGetTheirNodesWhateverTheWithdrawals) {
  Income(200000);
  P->TFinItem::SetValue(20000);
  for (TRESPWDType type : {RESPWD_Custom, RESPWD_Equal}) {
    SCOPED_TRACE(int(type));
    P->RESPBeneficiaries->Get(0)->WdType = type;
    P->RESPBeneficiaries->Get(0)->WDStartYear = 2030;
    P->ContribPnl->ClearPays();
    Planned({2024, 2025}, 1000);
    Planned({2026, 2027}, 2000);
    for (TPay* p : *P->ContribPnl->Pays()) p->SetNode(false);
    P->ApplyRate();
    std::vector<bool> nodes;
    for (TPay* p : *P->ContribPnl->Pays()) nodes.push_back(p->Node());
    EXPECT_EQ(nodes, (std::vector<bool>{true, false, true, true}));
  }
}

TEST_F(RESP, ClearingTheAutomaticEducationWithdrawalsOfAChild) {
  TRRSPBeneficiary* b = P->RESPBeneficiaries->Get(0);
  b->WdType = RESPWD_Equal;
  b->WDStartYear = 2030;
  for (int y : {2030, 2031, 2040}) {
    TPay* p = F.AddPay(P->Withdraw, y, 3000, {{F.Kid, 100}});
    p->SetProps("1;2;3:4:5");
    p->ManualVal = 3000;
    p->ManualProps = "x";
  }
  // Automatic withdrawals ran to 2031: a later pay after the last education year stays.
  P->AutoWDLastYear = 2031;
  ASSERT_LT(P->LastEducYear(), 2040);
  P->ClearEducationAutoWD(F.Kid);
  EXPECT_EQ(b->WdType, RESPWD_Custom);
  EXPECT_EQ(P->AutoWDLastYear, 0);
  for (int y : {2030, 2031}) {
    SCOPED_TRACE(y);
    const TPay* p = P->Withdraw->PayByYear(y);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->NomVal(), 0);
    EXPECT_EQ(p->ManualVal, 0);
    EXPECT_EQ(p->ManualProps.str(), "");
  }
  EXPECT_EQ(P->Withdraw->PayByYear(2040)->ManualVal, 3000);
}

// A plan made for both principals has them both as beneficiaries, the second one keeping the plan
// to its end (the new beneficiary of an individual plan). The projection writes the ownership
// from that list: Paul's education is over, so every pay names Mary alone, and the pays no longer
// tell the list's order. The plan saved and read again keeps its beneficiaries in their order with
// their records, and projects the same ownership.
TEST(RESPFile, ASavedPlanKeepsItsBeneficiariesInTheirOrder) {
  TempDir dir;
  const std::string path = dir.Str() + "/FinItems.dat";
  PlanFixture F(PROD_KX, path);
  constexpr std::int32_t kEducationSavingsPlan = 9870;
  auto* made = ItemAs<TRESP>(F.Model->AddEntry(nullptr, kEducationSavingsPlan, -1));
  ASSERT_NE(made, nullptr);
  made->ApplyRate();
  auto state = [](const TRESP& r) {
    std::vector<std::string> s;
    for (int i = 0; i < r.RESPBeneficiaries->Count(); ++i) {
      const TRRSPBeneficiary* b = r.RESPBeneficiaries->Get(i);
      s.push_back(std::to_string(b->Party->ID) + " " + b->AsString());
    }
    for (const TPay* pay : *r.Ownership->Pays()) {
      std::string t = std::to_string(pay->Year());
      for (int k = 0; k < pay->Count(); ++k)
        t += " " + std::to_string(pay->Get(k)->Party->ID) + ":" + FloatToStrDot(pay->Get(k)->Share);
      s.push_back(t);
    }
    return s;
  };
  ASSERT_EQ(made->RESPBeneficiaries->Count(), 2);
  EXPECT_EQ(made->RESPBeneficiaries->Get(0)->Party, F.Paul);
  const TPay* first = made->Ownership->Pays()->Get(0);
  ASSERT_EQ(first->Count(), 1);
  EXPECT_EQ(first->Get(0)->Party, F.Mary);
  const auto before = state(*made);
  ASSERT_EQ(F.Model->Save(), TModelData::TSaveResult::Saved);

  auto md = F.NewModel(path);
  TCurrentModelGuard current(md.get());
  md->Load();
  TFinItemList plans;
  md->FindByClass(&plans, {TRESP::ClassInfo()}, true);
  ASSERT_EQ(plans.Count(), 1);
  auto* read = ItemAs<TRESP>(plans.Get(0));
  read->ApplyRate();
  EXPECT_EQ(state(*read), before);
}

}  // namespace
}  // namespace zqtest
