// Loans between corporations: the receivable follows its linked liability.
#include <gtest/gtest.h>

#include "items/more/ZQFnCorpLoans.h"
#include "items/more/ZQFnPartInt.h"
#include "model/ZQFnModelData.h"
#include "tests/items/loans/LoanFixture.h"

namespace {

using namespace zq;
namespace cm = zqtest::corpmore;
using zqtest::LoanTerms;

// Checks a loan between two corporations, held as a liability on one side and a receivable on the
// other. The receivable stores the liability's item ID, and CalcAll uses that link to replace its
// own terms and prepayments with those of the liability. A wind-up goes the other way: it is
// called on the receivable and changes the liability's prepayments. The link therefore has to be
// set before either call. A last, separate test covers the entered value of an inventory.
class CorpLoansTest : public zqtest::LoanTest {
protected:
  CorpLoansTest() { zqtest::AddCorpMoreEntries(*fx.Chart); }
};

TEST_F(CorpLoansTest, TheReceivableTakesTheLiabilitysTermsAndPrepaymentsForItsOwnParty) {
  auto* liab = NewLoan<TInterCorpLoan>(LoanTerms(50000, EncodeDate(2025, 1, 1), 10, 4, RepayBLND, MF_M, "L1"), 0,
                                       cm::kInterCorpLoan);
  // Amount, term and rate all differ from the liability's, so a copied value cannot be mistaken
  // for the receivable's own.
  auto* rec = NewLoan<TInvInterCorpLoan>(LoanTerms(1000, EncodeDate(2025, 1, 1), 5, 2, RepayBLND, MF_M, "R1"), 0,
                                         cm::kInterCorpReceivable);
  ASSERT_NE(liab->Prepayments, nullptr);
  ASSERT_NE(rec->Prepayments, nullptr);
  liab->SpecProps().SetValue("DeductInt", "1");
  // Mary and the props text are there to be left behind: the copy keeps year and amount, but
  // belongs to Paul and has empty props.
  fx.AddPay(liab->Prepayments, 2027, 5000, {{fx.Mary, 100}})->SetProps("x,1");
  rec->LiabInterCorpID = liab->ItemID();
  ASSERT_EQ(rec->FindInterLoan(), liab);
  rec->CalcAll();
  const TLoanProps* t = rec->GetLoanProps();
  ASSERT_NE(t, nullptr);
  // The hash stays the receivable's own while the amount and rate are taken over.
  EXPECT_EQ(t->Hash, "R1");
  EXPECT_DOUBLE_EQ(t->LoanValue, 50000);
  EXPECT_DOUBLE_EQ(t->IntRate, 4);
  EXPECT_EQ(rec->SpecProps().Values("DeductInt"), "1");
  ASSERT_EQ(rec->Prepayments->Pays()->Count(), 1);
  const TPay* p = rec->Prepayments->Pays()->Get(0);
  EXPECT_EQ(p->Year(), 2027);
  EXPECT_DOUBLE_EQ(p->NomVal(), 5000);
  EXPECT_EQ(p->Props(), "");
  ASSERT_EQ(p->Count(), 1);
  EXPECT_EQ(p->Get(0)->Party, fx.Paul);
  // The rebuilt prepayments must be marked as changed.
  EXPECT_TRUE(rec->Prepayments->Status().Contains(isDirty));
}

TEST_F(CorpLoansTest, AReceivableWithoutItsLiabilityIsWorthNothing) {
  auto* rec = NewLoan<TInvInterCorpLoan>(LoanTerms(1000, EncodeDate(2025, 1, 1), 5, 2, RepayBLND, MF_M, "R1"), 0,
                                         cm::kInterCorpReceivable);
  // A prepayment of its own, which has to go as well when there is no liability to follow.
  fx.AddPay(rec->Prepayments, 2026, 300, {{fx.Paul, 100}});
  // An ID that leads to no liability gives a null loan, and CalcAll then sets the amount to 0
  // instead of keeping the entered 1,000. The receivable's own ID does belong to an existing item,
  // but not to one it may follow.
  for (std::int32_t id : {0, -1, 999999, rec->ItemID()}) {  // none, new, deleted, itself
    rec->LiabInterCorpID = id;
    EXPECT_EQ(rec->FindInterLoan(), nullptr) << id;
    rec->CalcAll();
    EXPECT_EQ(rec->GetLoanProps()->LoanValue, 0) << id;
    EXPECT_EQ(rec->Prepayments->Pays()->Count(), 0) << id;
  }
}

TEST_F(CorpLoansTest, TheLinkIsKeptInTheSettings) {
  auto* rec = NewLoan<TInvInterCorpLoan>(LoanTerms(1000, EncodeDate(2025, 1, 1), 5, 2), 0, cm::kInterCorpReceivable);
  rec->LiabInterCorpID = 42;
  rec->EncodeSpecProps();
  EXPECT_EQ(rec->SpecProps().Values("LiabInterCorpID"), "42");
  rec->SpecProps().SetValue("LiabInterCorpID", "junk");
  rec->DecodeSpecProps();
  // Unreadable text becomes 0, the value that stands for no link.
  EXPECT_EQ(rec->LiabInterCorpID, 0);
  auto* liab = NewLoan<TInterCorpLoan>(LoanTerms(1000, EncodeDate(2025, 1, 1), 5, 2), 0, cm::kInterCorpLoan);
  // The liability names the receivable's class as the one that refers to it.
  const TItemClassAr used = liab->UsedByClasses();
  ASSERT_EQ(used.size(), 1u);
  EXPECT_EQ(used[0], TInvInterCorpLoan::ClassInfo());
}

TEST_F(CorpLoansTest, TheLendersWindUpMovesTheBorrowersRepaymentToTheNewYear) {
  auto* liab = NewLoan<TInterCorpLoan>(LoanTerms(50000, EncodeDate(2025, 1, 1), 10, 4, RepayBLND, MF_M, "L1"), 0,
                                       cm::kInterCorpLoan);
  auto* rec = NewLoan<TInvInterCorpLoan>(LoanTerms(1000, EncodeDate(2025, 1, 1), 5, 2, RepayBLND, MF_M, "R1"), 0,
                                         cm::kInterCorpReceivable);
  rec->LiabInterCorpID = liab->ItemID();
  // The two years get different balances, so the amount of the moved repayment shows which year it
  // was taken from.
  liab->Ownership->PayByYear(2030)->SetNomVal(30000);
  liab->Ownership->PayByYear(2032)->SetNomVal(22000);
  fx.AddPay(liab->Prepayments, 2030, 30000, {{fx.Paul, 100}});
  // The repayment of 30,000 in 2030 is moved to 2032 and takes that year's 22,000; the old row
  // must not remain beside it.
  rec->SetWindUpActionBenef(2030, 2032, false, 0);
  ASSERT_EQ(liab->Prepayments->Pays()->Count(), 1);
  EXPECT_EQ(liab->Prepayments->Pays()->Get(0)->Year(), 2032);
  EXPECT_DOUBLE_EQ(liab->Prepayments->Pays()->Get(0)->NomVal(), 22000);
  // Without its liability the receivable changes nothing.
  rec->LiabInterCorpID = 0;
  rec->SetWindUpActionBenef(2032, 2034, false, 0);
  EXPECT_EQ(liab->Prepayments->Pays()->Get(0)->Year(), 2032);
}

TEST(InventoryTest, TheValueNowIsTheEnteredAmount) {
  zqtest::PlanFixture fx;
  fx.AddEntry(8390, 197, 2);
  auto* inv = ItemAs<TInventory>(fx.NewItem(8390));
  ASSERT_NE(inv, nullptr);
  // No value has been entered yet, which counts as 0.
  EXPECT_EQ(inv->GetNowValue(true), 0);
  // Text that is no number gives 0, and so does "nan", although the C parsing functions would
  // accept it.
  for (const auto& [text, want] : {std::pair{"1234.5", 1234.5}, std::pair{"abc", 0.0}, std::pair{"nan", 0.0}}) {
    inv->SpecProps().SetValue("CV", text);
    EXPECT_DOUBLE_EQ(inv->GetNowValue(true), want) << text;
  }
}

}  // namespace
