// The holdings of a corporation's own shares at the end of its year: automatic operations renewed,
// the value per share and the automatic prices of the year, one year record per year with its
// first owners; and the hand-over of the refundable tax and the pools after a wind-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnPay.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "projection/corporate/ZQFnRJEngine.h"
#include "projection/corporate/ZQFnRJHolders.h"
#include "projection/corporate/ZQFnRJRunContext.h"
#include "tests/items/corporate/CorporateFixture.h"

namespace zqtest {
namespace {

using namespace zq;

constexpr const char* kHeldCommon = ";;1;1;1000;1;10;10;0;0;0;0;1";     // 1000 common shares
constexpr const char* kHeldPreferred = ";;2;2;200;0;5;5;0;0;0;0;0";     // 200 preferred shares

// Corporation 303 holds a class of the fixture's corporation (300); the corporation's value of
// Year is 5000, 5 a share when the class is common.
struct HeldPlan {
  CorporateFixture fx{PROD_RJ};
  TCorporation* holder = nullptr;
  TCorpShare* cls = nullptr;
  TCCShares* holding = nullptr;
  std::unique_ptr<TCorpRunContext> c;
  TCCShareDtl* D = nullptr;

  // Builds the plan in the order the run needs: the holder joins the participants before the
  // holding names it as owner, and the accounts are mapped before their entries of Year are made.
  // The holding runs from 2020 to 2040 and belongs wholly to the holder.
  explicit HeldPlan(const std::string& Terms, std::int32_t Year = 2025) {
    auto p = std::make_unique<TCorporation>();
    p->ID = 303;
    p->UID = 5303;
    p->fStatus = 1;
    p->fRelStatus = 150;
    p->fBirthday = EncodeDate(2000, 1, 1);
    p->LifeExp = EncodeDate(2100, 1, 1);
    holder = p.get();
    fx.Model->Participants.Add(std::unique_ptr<TParticipant>(std::move(p)));
    cls = fx.NewClass(Terms);
    fx.Model->Balance->CorpShares.Add(cls);
    holding = fx.NewHolding(cls, 2020, 2040, {{holder, 100}});
    c = std::make_unique<TCorpRunContext>(fx.Model.get());
    c->MapCorpLineAccounts(true);
    // SetLine writes nothing when a line has no entry for the year, so each written line gets one
    // before any value is set.
    for (TAcNum l : WrittenLines()) c->Lines.Account(l)->FindOrAdd(Year);
    c->YearCalc = Year;
    c->FirstYear = 2024;
    c->Lines.SetYear(Year);
    c->SetCurrentParty(fx.Corp);
    // With the 1000 shares of kHeldCommon this gives 5000 / 1000 = 5 a share.
    c->SetLine(anTsCVAL, 5000);
    // The run context owns the detail through its list; D is a plain pointer that stays usable
    // while the context keeps it.
    D = c->aCCShareDtl.emplace_back(std::make_unique<TCCShareDtl>(holding)).get();
    if (!D->lTTL) D->lTTL = std::make_unique<TPCSharesYearList>();
  }
  // Adds a record without a link to an earlier one and gives it wholly to the holder. The list
  // owns it, so the returned pointer must not be used once the record has been replaced.
  TPCSharesYear* AddRecord(std::int32_t Year, double Number) {
    TPCSharesYear* r = D->lTTL->emplace_back(std::make_unique<TPCSharesYear>(nullptr, Year)).get();
    r->Number = Number;
    r->slOwners->AddShare(holder, 100);
    r->slFirstOwners->AddShare(holder, 100);
    return r;
  }
  // Counts the records instead of looking one up, because GetYearTTL would return a single record
  // even when the year had two.
  int RecordsOf(std::int32_t Year) const {
    return int(std::count_if(D->lTTL->begin(), D->lTTL->end(), [Year](const auto& r) { return r->Year == Year; }));
  }
};

// The price starts at 1, so an operation that the step does not reprice can be told from one that
// takes the value of 5.
TPCSharesOpRec HeldAutoOp(TDateTime Date, double Num) {
  TPCSharesOpRec op = CorporateFixture::Op(PCSOP_BUY, Date, Num, 1);
  op.PriceAuto = true;
  return op;
}

// Both kinds of class go through the same step. The common holding gets 5 as the price of its 2025
// operation and as its value per share; the preferred one stays at 1 and gets no value record.
TEST(CorpHeldShareYearRecords, CommonHoldingsTakeTheValuePreferredOnesKeepTheirPrices) {
  struct Case {
    const char* terms;
    bool common;
  };
  for (const Case& k : {Case{kHeldCommon, true}, Case{kHeldPreferred, false}}) {
    SCOPED_TRACE(k.terms);
    HeldPlan p(k.terms);
    p.holding->aBuy.push_back(HeldAutoOp(EncodeDate(2025, 6, 1), 3));
    p.holding->aBuy.push_back(HeldAutoOp(EncodeDate(2023, 6, 1), 4));  // another corporate year
    // The odd number 777 marks this operation, so the check below can find it whatever else the
    // step puts into the list.
    TPCSharesOpRec generated = CorporateFixture::Op(PCSOP_SELL, EncodeDate(2025, 3, 1), 777, 1);
    generated.AutoSell = true;
    p.D->aBuySell.push_back(generated);
    p.AddRecord(2024, 10);
    CorpHeldShareYearRecords(*p.c, true);
    EXPECT_TRUE(std::none_of(p.D->aBuySell.begin(), p.D->aBuySell.end(),
                             [](const TPCSharesOpRec& op) { return op.Num == 777; }))
        << "a generated operation of an earlier pass is dropped";
    EXPECT_EQ(p.RecordsOf(2025), 1);
    const double price = k.common ? 5 : 1;
    EXPECT_DOUBLE_EQ(p.holding->aBuy[0].Price, price);
    EXPECT_DOUBLE_EQ(p.holding->aBuy[0].Cost, price);
    // The 2023 operation keeps its 1 in both cases, although it is automatic too: the renewal is
    // limited to the year being calculated.
    EXPECT_DOUBLE_EQ(p.holding->aBuy[1].Price, 1);
    EXPECT_EQ(p.holding->ValuePerShare.Find(2025) != nullptr, k.common);
    EXPECT_EQ(p.holding->ValuePerShareMain.Find(2025) != nullptr, k.common);
    if (k.common) {
      EXPECT_DOUBLE_EQ(p.holding->ValuePerShare.GetVal(2025), 5);
    }
  }
}

TEST(CorpHeldShareYearRecords, ACorporationWithoutCommonSharesGivesItsHoldersNoValue) {
  HeldPlan p(kHeldCommon);
  p.fx.Model->Balance->CorpShares.Clear();  // the class is not among the issued ones this year
  CorpHeldShareYearRecords(*p.c, true);
  // The entry must exist before its value is compared, since a stored 0 and a missing entry are
  // different results here. The corporation's value is still 5000, but there are no issued common
  // shares to spread it over.
  ASSERT_NE(p.holding->ValuePerShare.Find(2025), nullptr);
  EXPECT_DOUBLE_EQ(p.holding->ValuePerShare.GetVal(2025), 0);
}

TEST(CorpHeldShareYearRecords, TheRecordOfTheYearIsReplacedNeverDuplicated) {
  HeldPlan p(kHeldCommon);
  p.AddRecord(2024, 10);
  p.AddRecord(2025, 999);  // left by an earlier run
  // Both passes work on the same plan, so the second one meets the record that the first one made
  // and has to replace it as well.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    CorpHeldShareYearRecords(*p.c, run == 0);
    EXPECT_EQ(p.RecordsOf(2024), 1);
    ASSERT_EQ(p.RecordsOf(2025), 1);
    const TPCSharesYear* r = p.D->GetYearTTL(2025);
    ASSERT_NE(r, nullptr);
    // The 999 set above shows whether the old record was kept; the expected number itself is not
    // fixed here.
    EXPECT_NE(r->Number, 999);
    EXPECT_DOUBLE_EQ(r->slOwners->ShareVal(p.holder), 100);
  }
}

// No record is added beforehand, so the step has to find the first owners itself. They come from
// the ownership pay of the year before if there is one and the year is later than the plan year
// 2024; otherwise the holder is used.
TEST(CorpHeldShareYearRecords, AFirstRecordTakesItsOwnersFromTheOwnershipOrTheFirstOwner) {
  struct Case {
    const char* what;
    std::int32_t year;
    bool payOfYearBefore;
    bool toPaul;  // the owners of the ownership pay of the year before (Paul), else the holder
  };
  const Case cases[] = {
      {"a later year with a pay of the year before", 2025, true, true},
      {"the plan year", 2024, true, false},
      {"no pay of the year before", 2025, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    HeldPlan p(kHeldCommon, k.year);
    TPay* before = p.holding->Ownership->PayByYear(k.year - 1);
    ASSERT_NE(before, nullptr);
    // The pay is given to Paul in all three cases, so the plan-year case proves that an existing
    // pay is passed over and not merely absent.
    before->Clear();
    before->AddShare(p.fx.Paul, 100);
    if (!k.payOfYearBefore) p.holding->Ownership->DeletePayByYear(k.year - 1);
    CorpHeldShareYearRecords(*p.c, true);
    const TPCSharesYear* r = p.D->GetYearTTL(k.year);
    ASSERT_NE(r, nullptr);
    // The cast gives both branches one pointer type, as the two parties are of different classes.
    TParty* expected = k.toPaul ? static_cast<TParty*>(p.fx.Paul) : p.holder;
    EXPECT_DOUBLE_EQ(r->slFirstOwners->ShareVal(expected), 100);
    EXPECT_DOUBLE_EQ(r->slOwners->ShareVal(expected), 100);
    // A single owner shows that Paul and the holder are not both entered.
    EXPECT_EQ(r->slOwners->Count(), 1);
  }
}

// The wind-up year is 2024 and the year calculated is 2025, so the hand-over reads the balances of
// the year before: 70 in T545 goes to line T540 of party 303, and 30 in T530 goes to its line
// T525.
TEST(CorpHeldShareYearRecords, AfterTheWindUpOnlyACCPCMainShareholderTakesTheTaxAndPools) {
  for (bool ccpc : {true, false}) {
    SCOPED_TRACE(ccpc ? "CCPC" : "not a CCPC");
    HeldPlan p(kHeldCommon);
    p.holding->MaxNum = 1000;
    p.fx.Corp->WindUp = true;
    p.fx.Corp->WindUpYear1 = 2024;
    ASSERT_EQ(p.fx.Corp->WindUpYear(), 2024);
    if (ccpc) p.holder->CorpFlags.Include(CORPF_CCPC);
    double percent = 0;
    // Confirms that the holder is the main owner of the common shares; otherwise the zeros
    // expected in the second case would prove nothing about the flag.
    ASSERT_EQ(p.fx.Model->GetCommonSharesMainOwner(p.fx.Corp->ID, percent), p.holder);
    p.fx.Model->Balance->FindOrAdd("T545")->FindOrAdd(2024)->SetVal(p.fx.Corp->ID, 70);
    p.fx.Model->Balance->FindOrAdd("T530")->FindOrAdd(2024)->SetVal(p.fx.Corp->ID, 30);
    p.c->SetLine(anCDA_D, 12);
    TPValSRec& S = p.c->FindPartyValRec(p.holder)->S;
    // The 99 tells a pool that was overwritten with 0 from one that was left alone.
    S.WindUpTrNonCapLossPartIV = S.WindUpTrRegDon = S.WindUpTrCapLoss = S.WindUpTrPersPropLoss = 99;
    CorpHeldShareYearRecords(*p.c, true);
    EXPECT_DOUBLE_EQ(p.c->LineValueOfParty(anT540, 303, 0), ccpc ? 70 : 0);
    EXPECT_DOUBLE_EQ(p.c->LineValueOfParty(anT525, 303, 0), ccpc ? 30 : 0);
    EXPECT_DOUBLE_EQ(S.WindUpTrCDA, ccpc ? 12 : 0);
    // pools of 0 are handed over as 0
    for (double v : {S.WindUpTrNonCapLossPartIV, S.WindUpTrRegDon, S.WindUpTrCapLoss, S.WindUpTrPersPropLoss})
      EXPECT_DOUBLE_EQ(v, ccpc ? 0 : 99);
  }
}

}  // namespace
}  // namespace zqtest
