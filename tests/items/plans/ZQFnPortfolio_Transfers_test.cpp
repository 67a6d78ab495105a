// Transfers between accounts (both halves of a "TFSE" transfer, the half of the year a month
// belongs to, transfers from the primary bank account, an account's own transfer lines) and the
// account's allocation changes, bank allocation and paid values.
#include <gtest/gtest.h>

#include "foundation/QvCrypt.h"
#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/plans/ZQFnDBP.h"
#include "items/plans/ZQFnGMWP.h"
#include "items/plans/ZQFnPortfolio.h"
#include "platform/ZQDateTime.h"
#include "tests/items/plans/AccountTestUtil.h"
#include "tests/items/plans/PensionTestUtil.h"

namespace {

using namespace zq;
using zqtest::LoadedAccount;
using zqtest::PlanFixture;

// The accounts of one test share a plan, so a transfer can find its other side by item ID. Both
// sets of chart entries are needed because the tests load accounts of different entries.
class Transfers : public ::testing::Test {
protected:
  Transfers() {
    zqtest::AddAccountEntries(*fx.Chart);
    zqtest::AddProjectedAccountEntries(*fx.Chart);
  }
  TPortfolio* Account(std::int32_t EntryID = 2240) {
    TPortfolio* a = LoadedAccount(fx, EntryID, fx.Paul, {2024, 2025}, "5|0||0");
    // The children get dates that cover the years used below, as the account's own years do not
    // set them.
    for (TFinItem* c : a->Children) {
      c->fdtStart = EncodeDate(2024, 1, 1);
      c->fdtEnd = EncodeDate(2040, 12, 31);
    }
    return a;
  }
  PlanFixture fx;
};

// The text holds a mark, the giving account's ID, the amount and the month, parted by colons. June
// still falls in the first half and July in the second. An ID of -1 names no giving account, so
// these amounts count without a matching record on another side.
TEST_F(Transfers, TheMonthDecidesTheHalfOfTheYear) {
  struct Case {
    const char* props;
    double first, second;
  } cases[] = {
      {"TFSE:-1:100:6", 100, 0},
      {"TFSE:-1:100:7", 0, 100},
      {"TFSE:-1:100", 0, 100},      // no month: December
      {"TFSE:-1:100:x", 0, 100},    // no readable month either
      {"a plain transfer", 0, 100}, // not between accounts of one kind
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.props);
    TPortfolio* a = Account();
    fx.AddPay(a->TransIn, 2025, 100, {{fx.Paul, 100}})->SetProps(c.props);
    EXPECT_DOUBLE_EQ(a->GetTransferIntoEntryValue(2025, true), c.first);
    EXPECT_DOUBLE_EQ(a->GetTransferIntoEntryValue(2025, false), c.second);
  }
  EXPECT_DOUBLE_EQ(Account()->GetTransferIntoEntryValue(2025, false), 0) << "no pay";
}

TEST_F(Transfers, BothHalvesOfATransferConfirmEachOther) {
  TPortfolio* from = Account();
  TPortfolio* to = Account();
  ASSERT_EQ(from->TransOut()->Count(), 1);
  // One call writes both sides. The receiving pay names the giver, and the giving pay names the
  // receiver in a record closed by a bar, as one pay may hold records for several receivers.
  to->SetTranfterInFromSelfKindEntry(2025, 3, from, 500);
  const TPay* in = to->TransIn->PayByYear(2025);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->Props(), "TFSE:" + std::to_string(from->ItemID()) + ":500:3");
  EXPECT_TRUE(in->Node());
  const TPay* out = from->TransOut()->Get(0)->PayByYear(2025);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->Props(), "TFSE:" + std::to_string(to->ItemID()) + ":500:3|");
  EXPECT_DOUBLE_EQ(to->GetTransferIntoEntryValue(2025, true), 500);

  // Recording it again replaces the giving side's record instead of adding one.
  to->SetTranfterInFromSelfKindEntry(2025, 8, from, 700);
  // The record is found by its receiver, so the new amount and month take the place of 500 and 3.
  EXPECT_EQ(from->TransOut()->Get(0)->PayByYear(2025)->Props(), "TFSE:" + std::to_string(to->ItemID()) + ":700:8|");

  // The giving account drops its half: the receiving half goes on the next check.
  from->TransOut()->Get(0)->PayByYear(2025)->SetProps("");
  // Asking for the value does more than read: when the giving side has no matching record the
  // receiving pay is removed on the spot. Pointers to that pay must not be used after such a call.
  EXPECT_DOUBLE_EQ(to->GetTransferIntoEntryValue(2025, false), 0);
  EXPECT_EQ(to->TransIn->PayByYear(2025), nullptr);

  // A giving account that no longer exists counts as a missing half.
  fx.AddPay(to->TransIn, 2026, 100, {{fx.Paul, 100}})->SetProps("TFSE:987654:100:9");
  EXPECT_DOUBLE_EQ(to->GetTransferIntoEntryValue(2026, false), 0);
  EXPECT_EQ(to->TransIn->PayByYear(2026), nullptr);
}

TEST_F(Transfers, TheGivingSideTakesOnlyConfirmedRecords) {
  TPortfolio* from = Account();
  TPortfolio* to = Account();
  to->SetTranfterInFromSelfKindEntry(2025, 9, from, 400);
  TPay* out = from->TransOut()->Get(0)->PayByYear(2025);
  // The amount of a giving pay is the total of its records, so it is raised together with the
  // added text.
  out->SetNomVal(400 + 250);
  out->SetProps(out->Props() + "TFSE:987654:250:9|");  // a receiver that is gone
  // The confirmed record is for September, so nothing falls in the first half and 400 in the
  // second. The 250 of the missing receiver counts in neither and is taken out of both the amount
  // and the text. The record that stays has 400 added as its last field.
  EXPECT_DOUBLE_EQ(from->CheckTranfterOutToSelfKindEntry(out, true, 1000), 0);
  EXPECT_DOUBLE_EQ(from->CheckTranfterOutToSelfKindEntry(out, false, 1000), 400);
  EXPECT_DOUBLE_EQ(out->NomVal(), 400) << "the stale record is reverted";
  EXPECT_EQ(out->Props(), "TFSE:" + std::to_string(to->ItemID()) + ":400:9:400|");
}

TEST_F(Transfers, ATransferFromThePrimaryBankAccountCarriesItsIDs) {
  TPortfolio* bank = Account(948);
  ASSERT_TRUE(bank->IsPrimaryAccount());
  TPortfolio* to = Account();
  to->Ownership->PayByYear(2025)->Clear();
  // The year is given to Mary although both accounts were loaded for Paul, so the check below
  // shows that the incoming share follows the receiving account's owners.
  to->Ownership->PayByYear(2025)->AddShare(fx.Mary, 100);
  to->SetTranfterInFromSelfKindEntry(2025, 2, bank, 300);
  const TPay* in = to->TransIn->PayByYear(2025);
  const std::string ids = std::to_string(bank->ItemID()) + ",948";
  // A transfer from the bank account carries the item and entry ID and not the marked text used
  // between the other accounts. The same IDs go on the owner's share.
  EXPECT_EQ(in->Props(), ids);
  ASSERT_EQ(in->Count(), 1);
  EXPECT_EQ(in->Get(0)->Party, fx.Mary);
  EXPECT_EQ(in->Get(0)->Props.str(), ids);
}

// Several sources can share one pay, each with a line of entry ID, item ID and amount. Removing a
// line lowers the pay by that amount, 500 - 300 = 200 in 2026, and a pay left with no line goes
// altogether.
TEST_F(Transfers, AnAccountRemovesExactlyItsOwnTransferLine) {
  TPortfolio* a = Account();
  TFinItem* target = Account()->TransIn;
  const std::string key = "2240," + std::to_string(a->ItemID());
  TPay* only = fx.AddPay(target, 2025, 300);
  only->SetProps(key + "=300");
  TPay* shared = fx.AddPay(target, 2026, 500);
  // The first line has the same item ID under another entry ID and must stay, so both parts of the
  // key have to match.
  shared->SetProps("9999," + std::to_string(a->ItemID()) + "=200\n" + key + "=300");
  TPay* other = fx.AddPay(target, 2027, 50);
  // This key begins with the account's own key and has one more digit, so a search that does not
  // look for the equals sign would remove it by mistake.
  other->SetProps("2240," + std::to_string(a->ItemID()) + "0=50");  // another item's key
  EXPECT_TRUE(a->ClearTransPayVal(target));
  EXPECT_EQ(target->PayByYear(2025), nullptr);
  ASSERT_NE(target->PayByYear(2026), nullptr);
  EXPECT_DOUBLE_EQ(shared->NomVal(), 200);
  EXPECT_EQ(shared->Props().find(key + "="), std::string::npos);
  EXPECT_DOUBLE_EQ(other->NomVal(), 50);
  // The result tells whether anything was removed: nothing is left the second time, and without a
  // target there is nothing to do.
  EXPECT_FALSE(a->ClearTransPayVal(target));
  EXPECT_FALSE(a->ClearTransPayVal(nullptr));
}

TEST_F(Transfers, PaidValuesAreBookedAsAutomaticWithdrawals) {
  TPortfolio* a = Account();
  fx.AddPay(a->PaidValues, 2025, 1000, {{fx.Paul, 100}});
  // With true the amount is added to the 1,000 already paid; the later call with false replaces
  // the total with 100. The booked withdrawal is the new total of 1,250, not just the 250 added.
  a->SetPaidVal(2025, true, 250);
  EXPECT_DOUBLE_EQ(a->PaidValues->PayByYear(2025)->NomVal(), 1250);
  const TPay* w = a->Withdraw->PayByYear(2025);
  ASSERT_NE(w, nullptr);
  EXPECT_DOUBLE_EQ(w->NomVal(), 1250);
  EXPECT_EQ(w->Props(), "AUTOWD");
  EXPECT_TRUE(w->Node());
  a->SetPaidVal(2025, false, 100);
  EXPECT_DOUBLE_EQ(a->PaidValues->PayByYear(2025)->NomVal(), 100);
  // A year without a paid value gets one owned by the account's party.
  a->SetPaidVal(2024, false, 70);
  ASSERT_NE(a->PaidValues->PayByYear(2024), nullptr);
  EXPECT_DOUBLE_EQ(a->PaidValues->PayByYear(2024)->ShareVal(fx.Paul), 100);
  a->SetWithdrawalsManualValues();
  // The automatic withdrawal does not become a manual one: its manual value reads -1.
  EXPECT_DOUBLE_EQ(a->Withdraw->PayByYear(2025)->ManualVal, -1);
}

TEST_F(Transfers, AllocationChangesAndTheBankAllocation) {
  TPortfolio* a = Account();
  for (const char* ref : {"1|0|0|3,0,0,2,0,1,0", "2|0|0|"}) {
    SCOPED_TRACE(ref);
    a->Ownership->PayByYear(2024)->SetProps(ref);
    EXPECT_EQ(a->GetAllocationStr(2024, 2024), ref);
    // Two arbitrary numbers that must come back untouched, as ChangeAllocation does nothing for
    // these two kinds of allocation.
    double change = 123, gain = 45;
    a->ChangeAllocation("x:50", change, gain, 10000);
    EXPECT_DOUBLE_EQ(change, 123);
    EXPECT_DOUBLE_EQ(gain, 45);
  }
  a->CURHOLD = "1|0|0|3,0,0,2,0,1,0";
  // Only the 3 % interest is carried over into the bank allocation; the 2 % growth and the 1 % fee
  // are dropped. The current holding and the year's pay are both rewritten.
  a->ApplyBankingAllocation();
  EXPECT_TRUE(a->IsBankingAccount);
  EXPECT_EQ(a->CURHOLD, "5|0||3");
  EXPECT_EQ(a->Ownership->PayByYear(2025)->Props(), "5|0||3");
  a->IsBankingAccount = false;
  a->Ownership->PayByYear(2025)->SetProps("kept");
  // The current holding is a bank allocation by now, so the call just sets the flag again and
  // leaves the yearly texts alone.
  a->ApplyBankingAllocation();
  EXPECT_TRUE(a->IsBankingAccount);
  EXPECT_EQ(a->Ownership->PayByYear(2025)->Props(), "kept") << "already a bank allocation";
}

TEST_F(Transfers, ChangingADetailedAllocationMovesValueBetweenItsClasses) {
  zqtest::SubClassesGuard classes;
  const auto a62 = std::uint32_t(StrToInt62("a")), b62 = std::uint32_t(StrToInt62("b"));
  classes.Dtl(a62, 0, 0, 0, 0);
  classes.Dtl(b62, 0, 0, 0, 0);
  TPortfolio* a = Account();
  a->PA->AllocType = PAT_Dtl;
  // The text after the comma belongs to the entry of "a" and must survive when the percents are
  // rewritten.
  a->PA->Alloc = "a:60,x|b:40|";
  double change = 1000, gain = -1;
  // Half of the change comes out of "a" (500 of its 6,000); "b" is not in the change.
  a->ChangeAllocation("a:50", change, gain, 10000);
  EXPECT_DOUBLE_EQ(change, 500);
  EXPECT_DOUBLE_EQ(gain, 0) << "no share records of the classes";
  EXPECT_EQ(a->PA->Alloc, "a:" + FloatToStrDot(5500 * 100.0 / 9500) + ",x|b:" + FloatToStrDot(4000 * 100.0 / 9500) + "|");
}

// The allocation text is replaced with an empty one only for years after the wind-up year, so 2024
// keeps its own. A bank allocation is the exception and is returned as it stands even in 2026.
TEST(AccountWindUp, ACorporateAccountHoldsNothingAfterTheWindUpYear) {
  PlanFixture fx(PROD_RJ);
  zqtest::AddProjectedAccountEntries(*fx.Chart);
  fx.Corp->WindUp = true;
  fx.Corp->WindUpYear1 = 2025;
  TPortfolio* a = LoadedAccount(fx, 2240, fx.Corp, {2024, 2025, 2026}, "1|0|0|3,0,0,2,0,1,0");
  ASSERT_EQ(a->PartyId(), fx.Corp->ID);
  EXPECT_EQ(a->GetAllocationStr(2024, 2024), "1|0|0|3,0,0,2,0,1,0");
  EXPECT_EQ(a->GetAllocationStr(2026, 2024), "0|0|0");
  a->Ownership->PayByYear(2026)->SetProps("5|0||2");
  EXPECT_EQ(a->GetAllocationStr(2026, 2026), "5|0||2") << "a bank allocation stays";
}

TEST_F(Transfers, CommutedPensionsArriveInTheYearOfTheirTransferDate) {
  TPortfolio* account = Account();
  TPortfolio* other = Account();
  // Each call makes a pension plan of its own with one commuted payment below it. The payment can
  // go to two accounts, each with its own ID and amount.
  auto commute = [&](TDateTime Date, std::int32_t PortID, double PortValue, std::int32_t LIRAID, double LIRAValue) {
    auto* plan = zqtest::PensionPlan<TDBP>(fx, zqtest::pensions::kDBP, fx.Paul, 2024, 2040);
    auto* c = ItemAs<TDBPCommute>(fx.NewItem(zqtest::pensions::kCommute, plan));
    c->TransferDate = Date;
    c->PortID = PortID;
    c->PortValue = PortValue;
    c->LIRAID = LIRAID;
    c->LIRAValue = LIRAValue;
    return c;
  };
  ASSERT_NE(commute(EncodeDate(2030, 6, 1), account->ItemID(), 50000, account->ItemID(), 20000), nullptr);
  // The last day of 2030 and the first day of 2031 stand on either side of the year's end, to show
  // that the transfer date alone picks the year.
  commute(EncodeDate(2030, 12, 31), other->ItemID(), 30000, account->ItemID(), 5000);
  commute(EncodeDate(2031, 1, 1), account->ItemID(), 1000, -1, 0);
  // Both parts of a transfer aimed at the account count, the other account's part does not.
  EXPECT_DOUBLE_EQ(account->GetTransferFromDBPCommuteValue(2030), 75000);
  EXPECT_DOUBLE_EQ(other->GetTransferFromDBPCommuteValue(2030), 30000);
  EXPECT_DOUBLE_EQ(account->GetTransferFromDBPCommuteValue(2031), 1000);
  EXPECT_DOUBLE_EQ(account->GetTransferFromDBPCommuteValue(2029), 0);
}

}  // namespace
