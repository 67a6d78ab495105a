#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "platform/ZQClock.h"
#include "tests/items/corporate/CorporateFixture.h"

namespace {

using namespace zq;
using zqtest::CorporateFixture;

// Fixes the platform clock for a test and gives the system clock back on every path.
struct ClockAt {
  explicit ClockAt(TDateTime d) { SetFixedNow(d); }
  ~ClockAt() { SetNowSource(nullptr); }
};

TEST(RedemInfo, TheNoteBalanceFollowsDeclarationsCashAndNotePayments) {
  TRedemInfo r(SHRTYPE_PREF, SHRCLS_B, 2, 2030);
  r.SetDeclaredValue(2025, 1000);
  r.SetCashPaid(2025, 400);
  for (int y : {2025, 2026, 2030}) EXPECT_DOUBLE_EQ(r.GetOutstandingValue(y), 600) << y;
  EXPECT_DOUBLE_EQ(r.GetOutstandingValue(2031), 0);  // past the record's last year
  r.SetPNCashPaid(2026, 250);
  EXPECT_DOUBLE_EQ(r.GetOutstandingValue(2026), 600);
  EXPECT_DOUBLE_EQ(r.GetOutstandingValue(2027), 350);
  EXPECT_DOUBLE_EQ(r.GetOutstandingValue(2030), 350);
  // Cash is cut to the declaration; a note payment to what is owed, never below 0.
  r.SetCashPaid(2025, 5000);
  EXPECT_DOUBLE_EQ(r.GetCashPaid(2025), 1000);
  EXPECT_DOUBLE_EQ(r.GetOutstandingValue(2026), 0);
  r.SetPNCashPaid(2027, 100);
  EXPECT_DOUBLE_EQ(r.GetPNCashPaid(2027), 0);
  r.SetCashPaid(2025, 400);
  r.SetPNCashPaid(2027, 9999);
  EXPECT_DOUBLE_EQ(r.GetPNCashPaid(2027), 350);
  EXPECT_DOUBLE_EQ(r.GetOutstandingValue(2028), 0);
}

TEST(Redemptions, YearCashPaysWholeRecordsFirstThenTheRest) {
  CorporateFixture f(PROD_RJ);
  ClockAt clock(EncodeDate(2025, 3, 1));
  TCorpShare* c = f.NewClass(";2;2;1000;0;10;10;0;0;0;0;0");
  TCCShares* a = f.NewHolding(c, 2020, 2040, {{f.Paul, 100}});
  TCCShares* b = f.NewHolding(c, 2020, 2040, {{f.Mary, 100}});
  TPCSharesOpRec red = CorporateFixture::Op(PCSOP_RDM, EncodeDate(2025, 6, 1), 210, 10);
  red.ShareholdersList = std::to_string(a->ItemID()) + ":100|" + std::to_string(b->ItemID()) + ":80";
  red.ParticipantsList = std::to_string(f.Kid->ID) + ":30";
  c->aRedeem = {red};
  TCDiv* cash = f.NewDividends(REDEM_CASH, "", f.Classes.RedemptionCash);
  cash->AddCDivPay(std::make_unique<TCDivPay>(2025, SHRTYPE_PREF, SHRCLS_B));
  cash->CDivPays[0]->SetValue(1500);
  TRedemptionsList* l = f.NewRedemptions();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->ItemClass(), TRedemptionsList::ClassInfo());
  l->PopulateList();
  ASSERT_EQ(l->Count(), 3);
  EXPECT_EQ(l->GetItem(3), nullptr);
  TRedemInfo* paul = l->FindRedemInfo(SHRTYPE_PREF, SHRCLS_B, f.Paul->ID);
  TRedemInfo* mary = l->FindRedemInfo(SHRTYPE_PREF, SHRCLS_B, f.Mary->ID);
  TRedemInfo* kid = l->FindRedemInfo(SHRTYPE_PREF, SHRCLS_B, f.Kid->ID);
  ASSERT_TRUE(paul && mary && kid);
  EXPECT_DOUBLE_EQ(paul->GetDeclaredValue(2025), 1000);
  // The 1,000 and the 300 fit whole; the 800 takes what is left.
  EXPECT_DOUBLE_EQ(paul->GetCashPaid(2025), 1000);
  EXPECT_DOUBLE_EQ(kid->GetCashPaid(2025), 300);
  EXPECT_DOUBLE_EQ(mary->GetCashPaid(2025), 200);
  EXPECT_DOUBLE_EQ(mary->GetOutstandingValue(2030), 600);
  EXPECT_EQ(l->GetItemName(mary), "Preferred B: " + f.Mary->FirstName());

  // Typed cash for one record never goes past the year's cash less what the others received.
  l->SetCashPaidForItem(mary, 2025, 800);
  EXPECT_DOUBLE_EQ(mary->GetCashPaid(2025), 200);
  // With more cash in the year the record may take more, up to its declaration.
  cash->CDivPays[0]->SetValue(3000);
  l->SetCashPaidForItem(mary, 2025, 700);
  EXPECT_DOUBLE_EQ(mary->GetCashPaid(2025), 700);
  l->SetCashPaidForItem(mary, 2025, 5000);
  EXPECT_DOUBLE_EQ(mary->GetCashPaid(2025), 800);
}

TEST(Redemptions, TypedPaymentsAreSavedAndComeBackAfterARebuild) {
  CorporateFixture f(PROD_RJ);
  ClockAt clock(EncodeDate(2025, 3, 1));
  TCorpShare* c = f.NewClass(";1;1;1000;1;10;10;0;0;0;0;1");
  TCCShares* a = f.NewHolding(c, 2020, 2040, {{f.Paul, 100}});
  TPCSharesOpRec red = CorporateFixture::Op(PCSOP_RDM, EncodeDate(2025, 6, 1), 100, 10);
  red.ShareholdersList = std::to_string(a->ItemID()) + ":100";
  c->aRedeem = {red};
  TCDiv* cash = f.NewDividends(REDEM_CASH, "", f.Classes.RedemptionCash);
  cash->PayByShareYearX(SHRTYPE_COMMON, SHRCLS_A, 2025)->SetValue(900);
  TRedemptionsList* l = f.NewRedemptions("InpTypeCash=0\r\nSavedList=1,1,2,2025,250.75,0|1,1,2,2024,50,0|\r\n");
  EXPECT_EQ(l->InpTypeCash(), CDivINP_MAN);
  EXPECT_EQ(l->InpTypePNCash(), CDivINP_DCLR);
  l->PopulateList();
  TRedemInfo* paul = l->FindRedemInfo(SHRTYPE_COMMON, SHRCLS_A, f.Paul->ID);
  ASSERT_NE(paul, nullptr);
  EXPECT_DOUBLE_EQ(paul->GetCashPaid(2025), 250.75);
  EXPECT_DOUBLE_EQ(paul->GetCashPaid(2024), 0);  // before the clock's year
  l->SaveList();
  EXPECT_EQ(l->SavedListAsString(), "1,1,2,2025,250.75,0|");
  // The saved list is written with "." whatever the process locale says.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  const std::string keep = old ? old : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  l->EncodeSpecProps();
  l->SetSavedListAsString("");
  l->DecodeSpecProps();
  std::setlocale(LC_NUMERIC, keep.c_str());
  ASSERT_EQ(l->SavedList().size(), 1u);
  EXPECT_DOUBLE_EQ(l->SavedList()[0].fCashPaid, 250.75);
  EXPECT_EQ(l->SpecProps().Values("SavedList"), "1,1,2,2025,250.75,0|");
}

}  // namespace
