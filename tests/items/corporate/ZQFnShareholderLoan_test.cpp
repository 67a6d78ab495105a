// The shareholder loans: the draws credited with declared capital dividends and their mirror in
// a corporate shareholder, and the holder's loan to the linked corporation owned by the trust's
// distribution or after a transfer out of a trust plan.
#include "items/corporate/ZQFnShareholderLoan.h"

#include <gtest/gtest.h>

#include "foundation/QvCrypt.h"
#include "tests/items/corporate/CorpLinkFixture.h"

using namespace zq;

namespace zqtest {
namespace {

namespace c = corplink;

// A null child reads the same as a missing pay. A pay of 0 stays distinct from both, which the
// check that no draw pay was made relies on.
double LoanNom(const TFinItem* child, int year) {
  const TPay* p = child ? child->PayByYear(year) : nullptr;
  return p ? p->NomVal() : -1;  // -1: no pay
}

// AddDraws returns whether the stored draw moved, not whether the loan was recalculated. The steps
// share one loan, so each expectation depends on the draws left by those before it.
TEST(LoanFromShareholder, DrawsMoveOnlyByMoreThan200AndAlwaysRecalculate) {
  CorpLinkFixture f(PROD_RJ);
  auto* l = f.New<TRJLoanFromShareholderForCDADeclared>(c::kLoanFromShareholder, 2024, 2030, f.Corp,
                                                        {{f.Corp, 100}},
                                                        {{"Shareholder", std::to_string(f.Corp->ID)}, {"BAL", "0"}, {"PAYTYPE", "1"}, {"I", "10"}});
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->Shareholder, f.Corp);
  ASSERT_NE(l->ShareholderAsset, nullptr);
  ASSERT_NE(l->ShareholderIncome, nullptr);
  EXPECT_TRUE(l->AddDraws(2025, 1000));
  EXPECT_DOUBLE_EQ(LoanNom(l->Income, 2025), 1000);
  const double balance = LoanNom(l->Ownership, 2026);
  EXPECT_DOUBLE_EQ(balance, 1000);  // the interest is paid, not added
  // 1,150 is only 150 away from the stored 1,000, so the draw keeps its old amount instead of
  // taking the new one.
  EXPECT_FALSE(l->AddDraws(2025, 1150));
  EXPECT_DOUBLE_EQ(LoanNom(l->Income, 2025), 1000);
  // Still recalculated: a mirror cleared by hand comes back.
  l->ShareholderAsset->ClearPays();
  // 1,100 is again within 200 of 1,000, so the result is false, yet the mirror cleared just above
  // must be filled again.
  EXPECT_FALSE(l->AddDraws(2025, 1100));
  EXPECT_DOUBLE_EQ(LoanNom(l->ShareholderAsset, 2026), balance);
  EXPECT_EQ(l->ShareholderAsset->PayByYear(2026)->ShareVal(f.Corp), 100);
  EXPECT_GT(LoanNom(l->ShareholderIncome, 2026), 0);
  ASSERT_NE(l->Interest->PayByYear(2026), nullptr);
  // The mirror's nominal amount is compared with the Val of the interest pay, not with its nominal
  // amount.
  EXPECT_NEAR(LoanNom(l->ShareholderIncome, 2026), l->Interest->PayByYear(2026)->Val(), 1e-9);
  // No draw pay is made for nothing.
  EXPECT_FALSE(l->AddDraws(2027, 0));
  // The -1 shows that no pay exists for 2027; a pay of 0 would fail here.
  EXPECT_DOUBLE_EQ(LoanNom(l->Income, 2027), -1);
  l->ClearDraws();
  EXPECT_TRUE(l->Income->Pays()->Empty());

  // A shareholder that is a person leaves both mirrors empty; none at all refuses draws.
  l->SpecProps().SetValue("Shareholder", std::to_string(f.Paul->ID));
  l->DecodeSpecProps();
  // ClearDraws removed the 2025 draw, so 1,000 counts as a move of more than 200 again and is
  // accepted.
  EXPECT_TRUE(l->AddDraws(2025, 1000));
  EXPECT_TRUE(l->ShareholderAsset->Pays()->Empty());
  EXPECT_TRUE(l->ShareholderIncome->Pays()->Empty());
  l->SpecProps().SetValue("Shareholder", "999");
  l->DecodeSpecProps();
  EXPECT_EQ(l->Shareholder, nullptr);
  // 5,000 is 4,000 above the stored draw, so the 200 limit cannot explain the refusal: it comes
  // from the missing shareholder. The earlier 1,000 stays.
  EXPECT_FALSE(l->AddDraws(2025, 5000));
  EXPECT_DOUBLE_EQ(LoanNom(l->Income, 2025), 1000);
}

TEST(LoanToCorp, SettingsAndStartYear) {
  CorpLinkFixture f(PROD_KX);
  // CORPUID travels as the text made by IntToStr62, while the share type and class are plain
  // numbers: 2 reads as SHRTYPE_PREF and 26 as SHRCLS_Z.
  auto* l = f.New<TLoanToCorp>(c::kLoanToCorp, 2024, 2030, f.Paul, {{f.Paul, 100}},
                               {{"CORPUID", IntToStr62(f.Corp->UID)}, {"ShareType", "2"}, {"ShareClass", "26"}});
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->CorpUid, f.Corp->UID);
  EXPECT_EQ(l->ShareType, SHRTYPE_PREF);
  EXPECT_EQ(l->ShareClass, SHRCLS_Z);
  // With no pay in Income the start year is 2030, the last year given to the loan; the first pay,
  // in 2026, then takes its place.
  EXPECT_EQ(l->GetStartLoanYear(), 2030);
  f.AddPay(l->Income, 2026, 500, {{f.Paul, 100}});
  EXPECT_EQ(l->GetStartLoanYear(), 2026);
  // A number past the range, a negative one and a text that is no number each give SHRTYPE_NONE,
  // and an unreadable CORPUID gives 0.
  for (const char* bad : {"99", "-1", "x"}) {
    l->SpecProps().SetValue("ShareType", bad);
    l->SpecProps().SetValue("CORPUID", "!!");
    l->DecodeSpecProps();
    EXPECT_EQ(l->ShareType, SHRTYPE_NONE);
    EXPECT_EQ(l->CorpUid, 0u);
  }
}

TEST(LoanToCorp, ATrustDistributionIn2030PassesTheLaterPaysToTheBeneficiaries) {
  CorpLinkFixture f(PROD_GQ);
  auto* l = f.New<TLoanToCorp>(c::kLoanToCorp, 2024, 2034, f.Trust, {{f.Trust, 100}}, {{"I", "5"}});
  ASSERT_NE(l, nullptr);
  f.AddPay(l->Income, 2025, 1000, {{f.Trust, 100}});
  TBenef d;
  d.Participant = f.Trust;
  d.DspType = DSPDISTRIB;
  d.SetDspDate(EncodeDate(2030, 3, 1));
  d.AddShare(f.Mary, 100);
  // The distribution has to be stored before CalcAll, since the shares checked below come from
  // that run.
  l->EncodeDistr(&d);
  l->CalcAll(false);
  const TPay* before = l->Ownership->PayByYear(2029);
  // The whole year of the distribution goes to Mary although it is dated 1 March; 2029 is the last
  // year with the trust's share.
  const TPay* after = l->Ownership->PayByYear(2030);
  ASSERT_NE(before, nullptr);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(before->ShareVal(f.Trust), 100);
  EXPECT_EQ(after->ShareVal(f.Trust), 0);
  EXPECT_EQ(after->ShareVal(f.Mary), 100);
}

TEST(LoanToCorp, ALoanTransferredOutOfATrustPlanBelongsToItsPartyFromTheTransferYear) {
  CorpLinkFixture f(PROD_KX);
  auto* l = f.New<TLoanToCorp>(c::kLoanToCorp, 2024, 2034, f.Paul, {{f.Paul, 100}},
                               {{"I", "5"}, {"TransferredFromGQ", "1"}, {"TransferredFromGQYear", "2027"}});
  // The draw is given to Mary on purpose: the run must drop her share, as 2025 lies before the
  // transfer year.
  f.AddPay(l->Income, 2025, 1000, {{f.Mary, 100}});
  l->CalcAll(false);
  // Before 2027 the balance pay still exists but carries no shares; from 2027 Paul holds all of
  // it.
  EXPECT_EQ(l->Ownership->PayByYear(2026)->Count(), 0);
  EXPECT_EQ(l->Ownership->PayByYear(2027)->ShareVal(f.Paul), 100);
  EXPECT_EQ(l->Income->PayByYear(2025)->Count(), 0);
}

}  // namespace
}  // namespace zqtest
