// A corporation's redemptions of its own shares and its capital dividend account.
#include <gtest/gtest.h>

#include <memory>

#include "items/corporate/ZQFnCCShares.h"
#include "items/corporate/ZQFnPCShares.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "projection/corporate/ZQFnRJEngine.h"
#include "projection/corporate/ZQFnRJHolders.h"
#include "projection/corporate/ZQFnRJRunContext.h"
#include "tests/items/corporate/CorporateFixture.h"

namespace zqtest {
namespace {

using namespace zq;

struct OwnSharePlan : CorporateFixture {
  TCorpRunContext c{Model.get()};
  TCorpShare* Class = nullptr;
  explicit OwnSharePlan(std::int32_t year = 2025) : CorporateFixture(PROD_RJ) {
    Class = NewClass("");
    c.MapCorpLineAccounts(true);
    // Redemptions look at two years, so each written line has a row for the year before as well as
    // for the calculated one before SetYear runs.
    for (TAcNum l : WrittenLines()) {
      c.Lines.Account(l)->FindOrAdd(year - 1);
      c.Lines.Account(l)->FindOrAdd(year);
    }
    c.YearCalc = year;
    c.Lines.SetYear(year);
    c.SetCurrentParty(Corp);
  }
  TCorporation* NewCorp(std::int32_t id) {
    auto p = std::make_unique<TCorporation>();
    p->ID = id;
    p->UID = std::uint32_t(5000 + id);
    p->fStatus = 1;
    p->fRelStatus = 150;
    p->fBirthday = EncodeDate(2000, 1, 1);
    p->LifeExp = EncodeDate(2100, 1, 1);
    // The raw pointer is taken before ownership moves into the model's participants; it stays
    // usable only while the model keeps the corporation.
    TCorporation* raw = p.get();
    Model->Participants.Add(std::unique_ptr<TParticipant>(std::move(p)));
    return raw;
  }
  // A holder's shares of the fixture's corporation with what it redeemed last year and this year.
  TCCShareDtl* Redeems(TCorporation* Holder, double CDABalance, double LastYear, double ThisYear) {
    TCCShares* h = NewHolding(Class, 2020, 2040, {{Holder, 100}});
    h->CorpUid = Corp->UID;
    h->MaxNum = 100;
    // The class balance is stored for the year before, so a value found for the calculated year
    // must have been written by the run.
    h->CDABalance.PutVal(c.YearCalc - 1, CDABalance);
    auto d = std::make_unique<TCCShareDtl>(h);
    if (!d->lTTL) d->lTTL = std::make_unique<TPCSharesYearList>();
    auto* prev = d->lTTL->emplace_back(std::make_unique<TPCSharesYear>(nullptr, c.YearCalc - 1)).get();
    TPCSharesYear::AddOneToAbsSl(prev->slRdmL, Holder, LastYear);
    // This year's record is built on last year's, so the list has to be filled in year order.
    auto* cur = d->lTTL->emplace_back(std::make_unique<TPCSharesYear>(prev, c.YearCalc)).get();
    TPCSharesYear::AddOneToAbsSl(cur->slRdmL, Holder, ThisYear);
    // The context owns the detail from here on; the returned pointer stays good when the vector
    // grows, because only the unique_ptr moves.
    c.aCCShareDtl.push_back(std::move(d));
    return c.aCCShareDtl.back().get();
  }
  double Line(TAcNum l) { return c.LineValue(l, 0); }
};

TEST(CorpOwnShareRedemptions, TheAccountIsSpreadOverTheClassesInTheSecondRun) {
  OwnSharePlan p;
  ASSERT_EQ(p.c.aCCShareDtl.size(), 0u);
  TCCShareDtl* a = p.Redeems(p.NewCorp(303), 1000, 100, 100);
  TCCShareDtl* b = p.Redeems(p.NewCorp(304), 1000, 200, 200);
  ASSERT_EQ(a->Corp, p.Corp);
  // The redemptions stand at 100 to 200 in both years, so the account of 300 splits into 100 and
  // 200 and nothing stays payable.
  p.c.ValRec->S.CDA = 300;
  CorpOwnShareRedemptions(p.c, false);
  EXPECT_DOUBLE_EQ(a->CCShs->CDABalance.GetVal(2025), 100);
  EXPECT_DOUBLE_EQ(b->CCShs->CDABalance.GetVal(2025), 200);
  EXPECT_DOUBLE_EQ(p.c.CDAPayable, 0);
  EXPECT_DOUBLE_EQ(p.Line(anE1_E_CORP_RDM), 300);
  EXPECT_DOUBLE_EQ(p.Line(anE1), 300);
}

TEST(CorpOwnShareRedemptions, RedemptionAboveTheClassBalanceGoesToTheOtherPart) {
  OwnSharePlan p;
  p.Redeems(p.NewCorp(303), 40, 100, 100);
  p.c.ValRec->S.CDA = 1000;
  CorpOwnShareRedemptions(p.c, false);
  EXPECT_DOUBLE_EQ(p.Line(anE1_E_CORP_RDM), 100);  // 40 from the account, 60 other
  // The class balance of 40 is the limit, not the 1,000 in the account, and only that part lowers
  // what is payable, to 960.
  EXPECT_DOUBLE_EQ(p.c.CDAPayable, 1000 - 40);
}

TEST(CorpOwnShareRedemptions, TheFirstRunWorksOnACopyAndKeepsTheBalances) {
  OwnSharePlan p;
  TCCShareDtl* a = p.Redeems(p.NewCorp(303), 1000, 100, 100);
  // The count is taken before the run, so a record added to the holder's own list would show.
  const std::size_t records = a->lTTL->size();
  p.c.ValRec->S.CDA = 300;
  CorpOwnShareRedemptions(p.c, true);
  // The second run leaves a balance for 2025, as the first test shows; here the year must not
  // exist at all, which a plain read might not reveal.
  EXPECT_FALSE(a->CCShs->CDABalance.ValueExists(2025));
  EXPECT_EQ(a->lTTL->size(), records);
  EXPECT_DOUBLE_EQ(TPCSharesYear::Total(a->lTTL->front()->slRdmL), 100);
}

TEST(CorpOwnShareRedemptions, UntaxedPartOfTheGainsAddsToTheAccount) {
  OwnSharePlan p;
  p.c.SetLine(anT125s8211, 1000);
  CorpOwnShareRedemptions(p.c, false);
  // The rate is read from the model, so the expectation follows the year's rate. At a rate of 0.5,
  // for example, a gain of 1,000 would add 500 to the account.
  const double rate = p.Model->GetCGRATE(2025);
  EXPECT_DOUBLE_EQ(p.Line(anCDA_D), (1 - rate) * 1000);
  EXPECT_DOUBLE_EQ(p.Line(anCDA_DBR), (1 - rate) * 1000);
  EXPECT_DOUBLE_EQ(p.c.CDAPayable, (1 - rate) * 1000);
  // There are no holders in this plan, hence no redemption to post, and the addition to the
  // account stays payable in full.
  EXPECT_EQ(p.Line(anE1), 0);
}

}  // namespace
}  // namespace zqtest
