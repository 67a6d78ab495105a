// A corporation's dividends paid from its pools to the holders, its year-end cash with the
// schedule 3 dividend lines, and the close of its year: the cash dividends paid, the liabilities,
// the portfolio and the net worth; a joint venture's distributions to its partners.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/ZQFnParty.h"
#include "items/corporate/ZQFnCCShares.h"
#include "items/corporate/ZQFnCDiv.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "items/corporate/ZQFnPCShares.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQDateTime.h"
#include "projection/corporate/ZQFnRJEngine.h"
#include "projection/corporate/ZQFnRJHolders.h"
#include "projection/corporate/ZQFnRJRunContext.h"
#include "tests/common/ChartFixture.h"
#include "tests/items/corporate/CorporateFixture.h"
#include "tests/items/plans/AccountTestUtil.h"

namespace zqtest {
namespace {

using namespace zq;

// Runs the closing steps of a corporation's year, singly or in sequence, and checks the lines, the
// carried state in ValRec->S and the yearly pays they leave. YearEndPlan supplies the party, and
// its helpers add the dividend items, holder children, holdings and other corporations that a test
// needs. A declared row becomes an amount per share, which is booked to the children of the
// holders; the pool balances and POWNext carry what remains to the next step. Two switches alter
// the results: the step's second argument, which marks the first run, and the full-year pass set
// by TFullYearPassGuard.
const char* const kCommonA = ";;1;1;100;1;10;10;0;0;0;0;1";

// The fixture's corporation in the year after its current year (no part-year scaling).
struct YearEndPlan : CorporateFixture {
  // A member is built after its base class, so Model already exists when the context takes its
  // pointer.
  TCorpRunContext c{Model.get()};
  std::int32_t Year = 0;
  // A year of 0 means the year after the corporation's current one. Info goes on to the fixture
  // because it has to be known when the model is built.
  explicit YearEndPlan(std::int32_t year = 0, TModelInfoRec* Info = nullptr) : CorporateFixture(PROD_RJ, Info) {
    Year = year ? year : Corp->GetCurrentYear() + 1;
    // Mapping comes first, as Lines.Account needs it. The lines are then dated for the previous
    // year too, since opening pool balances are read from there.
    c.MapCorpLineAccounts(true);
    for (TAcNum l : WrittenLines())
      for (std::int32_t y : {Year - 1, Year}) c.Lines.Account(l)->FindOrAdd(y);
    c.YearCalc = Year;
    c.Lines.SetYear(Year);
    c.SetCurrentParty(Corp);
    c.ValRec->FYearNow = Corp->GetCurrentYear();
  }
  TCDiv* Dividends(TDivType Kind, TCDivInpType Input = CDivINP_MAN) {
    TCDiv* d = NewDividends(Kind);
    d->InpType = Input;
    // The list is keyed by the corporation's ID as text, one list for each kind of dividend.
    Model->Balance->CDivs[Kind].AddObject(std::to_string(Corp->ID), d);
    return d;
  }
  // The dividend item's child for a holder (0: the other holders).
  TFinItem* Child(TCDiv* D, std::int32_t HolderID) {
    TFinItem* ch = NewItem(Classes.Dividends->Children.Get(0), D);
    ch->SpecProps().SetValue("HolderID", std::to_string(HolderID));
    return ch;
  }
  // Finds the account named after the child's entry ID, then the year, then the value under the
  // paying corporation and the child's item ID. The item ID is what separates one holder's child
  // from another's. A missing account or year reads as 0, the same as nothing booked.
  double Booked(const TFinItem* Child) {
    TAccount* a = Model->Balance->Find(std::to_string(Child->Entry()->EntryID));
    TAccountDate* d = a ? a->Find(Year) : nullptr;
    return d ? d->GetPeopleFinItemVal(Corp->ID, Child->ItemID()) : 0;
  }
  // A holding of Num shares of the class held by the owners, with its share detail.
  TCCShareDtl* Holds(TCorpShare* Class, double Num, Owners owners) {
    TCCShares* h = NewHolding(Class, 2010, 2040, owners);
    // The context owns the share detail; the pointer returned below stays valid while the context
    // keeps it, even if the vector grows.
    c.aCCShareDtl.push_back(std::make_unique<TCCShareDtl>(h));
    h->aBuy.push_back(Op(PCSOP_BUY, EncodeDate(2010, 1, 1), Num, 1));
    for (int y = 2010; y <= 2040; ++y)
      if (TPay* p = h->Ownership->PayByYear(y)) p->SetProps(TPCShares::EncodeOwnershipPayProps(Num, 1, Num, 0));
    return c.aCCShareDtl.back().get();
  }
  TCorporation* NewCorp(std::int32_t id) {
    auto p = std::make_unique<TCorporation>();
    p->ID = id;
    p->UID = std::uint32_t(6000 + id);
    p->fStatus = 1;
    p->fRelStatus = 150;
    p->fBirthday = EncodeDate(2000, 1, 1);
    p->LifeExp = EncodeDate(2100, 1, 1);
    // The raw pointer is taken before the move, which leaves p empty.
    TCorporation* raw = p.get();
    Model->Participants.Add(std::unique_ptr<TParticipant>(std::move(p)));
    return raw;
  }
  // Writes an account by its name for Corp, whichever party is current; a test on another party
  // has to write its own value.
  void Named(const char* Name, double v, std::int32_t year = 0) {
    Model->Balance->FindOrAdd(Name)->FindOrAdd(year ? year : Year)->SetVal(Corp->ID, v);
  }
  double Line(TAcNum l) { return c.LineValue(l, 0); }
};

TEST(CorpDividendsFromPools, ARowIsSharedByTheHoldersAndTheRestGoesToTheOthers) {
  struct Case {
    double held;
    bool twoHolders;
    double each, other;
  } cases[] = {
      {40, true, 200, 600},      // 100 outstanding, 40 held 50/50, a row of 1,000
      {99.5, false, 995, 0},     // a remainder of exactly 5 is not booked
      {99.499, false, 994.99, 5.01},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.held);
    YearEndPlan p;
    TCorpShare* a = p.NewClass(kCommonA, 2010);
    TCDiv* cda = p.Dividends(DIV_CDA);
    cda->PayByShareYearX(SHRTYPE_COMMON, SHRCLS_A, p.Year)->SetValue(1000);
    TFinItem* paul = p.Child(cda, p.Paul->ID);
    TFinItem* mary = p.Child(cda, p.Mary->ID);
    TFinItem* other = p.Child(cda, 0);
    if (k.twoHolders) p.Holds(a, k.held, {{p.Paul, 50}, {p.Mary, 50}});
    else p.Holds(a, k.held, {{p.Paul, 100}});
    // The account of 5,000 covers the row, so nothing is cut and 4,000 stays.
    p.c.CDAPayable = 5000;
    CorpDividendsFromPools(p.c, true);
    EXPECT_NEAR(p.Booked(paul), k.each, 1e-9);
    EXPECT_NEAR(p.Booked(mary), k.twoHolders ? k.each : 0, 1e-9);
    EXPECT_NEAR(p.Booked(other), k.other, 1e-9);
    ASSERT_EQ(cda->PerShareDivs.size(), 1u);
    EXPECT_DOUBLE_EQ(cda->PerShareDivs[0]->Value(), 10);
    EXPECT_DOUBLE_EQ(p.c.ValRec->S.CDA, 4000);
  }
}

// Rows of 600 and 400 meet an account of 500, so both are multiplied by 500 / 1000. On 100 shares
// each that makes 3 and 2 a share, and the account ends at 0.
TEST(CorpDividendsFromPools, CapitalDividendsAboveTheAccountAreCutByOneRatio) {
  YearEndPlan p;
  p.NewClass(kCommonA, 2010);
  p.NewClass(";;1;2;100;1;10;10;0;0;0;0;1", 2010);
  TCDiv* cda = p.Dividends(DIV_CDA);
  cda->PayByShareYearX(SHRTYPE_COMMON, SHRCLS_A, p.Year)->SetValue(600);
  cda->PayByShareYearX(SHRTYPE_COMMON, SHRCLS_B, p.Year)->SetValue(400);
  TFinItem* other = p.Child(cda, 0);
  p.c.CDAPayable = 500;
  CorpDividendsFromPools(p.c, true);
  EXPECT_EQ(p.c.ValRec->S.CDA, 0);
  ASSERT_EQ(cda->PerShareDivs.size(), 2u);
  EXPECT_DOUBLE_EQ(cda->PerShareDivs[0]->Value(), 3);
  EXPECT_DOUBLE_EQ(cda->PerShareDivs[1]->Value(), 2);
  // The other holders' child receives both classes' parts, not only the last one's.
  EXPECT_DOUBLE_EQ(p.Booked(other), 500);
}

// Unlike capital dividends, the 500 is not cut to the opening pool of 200. The pool stops at 0 and
// does not go to -300.
TEST(CorpDividendsFromPools, NonEligibleDividendsArePaidInFullAboveThePool) {
  YearEndPlan p;
  p.NewClass(kCommonA, 2010);
  TCDiv* lrip = p.Dividends(DIV_LRIP);
  lrip->PayByShareYearX(SHRTYPE_COMMON, SHRCLS_A, p.Year)->SetValue(500);
  // The opening pool is the closing line of the previous year, hence Year - 1.
  p.c.Lines.Account(anT54s590)->FindOrAdd(p.Year - 1)->SetVal(p.Corp->ID, 200);
  CorpDividendsFromPools(p.c, true);
  EXPECT_DOUBLE_EQ(p.Line(anLRIPE), 500);
  EXPECT_EQ(p.c.ValRec->S.LRIP, 0);
  EXPECT_DOUBLE_EQ(p.Line(anT3s460), 500);
  EXPECT_DOUBLE_EQ(p.Line(anT3s450), 500);
}

// The pool opens at 1,000 and 1,000 is declared, but the redemption uses 3 x 100 = 300 of it. That
// leaves 700 for GRIP_D and an excess of 300, taxed at 0.2 x 300 = 60 for a CCPC and not at all
// otherwise.
TEST(CorpDividendsFromPools, ExcessiveEligibleDividendsOfACcpcAreTaxed) {
  struct Case {
    bool ccpc;
    double t710;
  } cases[] = {{true, 0.2 * 300}, {false, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.ccpc);
    YearEndPlan p;
    if (k.ccpc) p.Corp->CorpFlags.Include(CORPF_CCPC);
    TCorpShare* a = p.NewClass(kCommonA, 2010);
    TCDiv* grip = p.Dividends(DIV_GRIP);
    grip->PayByShareYearX(SHRTYPE_COMMON, SHRCLS_A, p.Year)->SetValue(1000);
    p.c.Lines.Account(anT53s590)->FindOrAdd(p.Year - 1)->SetVal(p.Corp->ID, 1000);
    // A redemption treated as an eligible dividend takes 300 of the pool after designation.
    TPCSharesOpRec op = CorporateFixture::Op(PCSOP_RDM, EncodeDate(p.Year, 6, 1), 3, 100);
    op.TreatAsDivOrder = 1;
    a->aRedeem.push_back(op);
    // The step finds the redemption through the context's list of share classes, so the class has
    // to be added there.
    p.c.lCorpShares.Add(a);
    CorpDividendsFromPools(p.c, true);
    EXPECT_DOUBLE_EQ(p.Line(anGRIPE), 1000);
    EXPECT_DOUBLE_EQ(p.Line(anGRIP_D), 700);
    EXPECT_NEAR(p.Line(anT710), k.t710, 1e-9);
    EXPECT_EQ(p.c.ValRec->S.GRIP, 0);
  }
}

TEST(CorpYearEndCash, EligibleDividendsToConnectedHoldersCountTwiceBeforeTheNewRules) {
  struct Case {
    std::int32_t year;
    double e;
  } cases[] = {{2018, 2 * 0.4 * 1000}, {2019, 0.4 * 1000}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.year);
    YearEndPlan p(k.year);
    // The two cases lie on either side of this year; with another start year they would no longer
    // test the change.
    ASSERT_EQ(p.Corp->NewRulesStartYear(), 2019);
    TCorpShare* a = p.NewClass(kCommonA, 2010);
    TCDiv* grip = p.Dividends(DIV_GRIP, CDivINP_ALL);
    grip->PayByShareYearX(SHRTYPE_COMMON, SHRCLS_A, k.year)->SetValue(1000);
    TCCShareDtl* d = p.Holds(a, 40, {{p.NewCorp(401), 100}});
    d->CCShs->isCorpConnected = true;
    p.Named("B3s440", 5);
    // B3s440 was created after the constructor's mapping, so the accounts are mapped again and the
    // year is set anew before the step reads them.
    p.c.MapCorpLineAccounts(false);
    p.c.Lines.SetYear(k.year);
    // The pool step does not run in this test, so the totals it would hand over are set directly.
    p.c.Sch3EligiblePaid = 1000;
    p.c.Sch3TaxablePaid = 1000;
    CorpSchedule3DividendLines(p.c, true);
    EXPECT_NEAR(p.Line(anT3s440), 5 + k.e, 1e-9);
    EXPECT_NEAR(p.Line(anT3s465), 1005, 1e-9);
    EXPECT_NEAR(p.Line(anT3s455), 1005 - (5 + k.e), 1e-9);
    EXPECT_NEAR(p.Line(anT3s3A), 0.3833 * 1005, 1e-9);
    EXPECT_NEAR(p.Line(anT3s3B), 0, 1e-9);
  }
}

// The cash grows by 300 - 100 to 1200 in both passes, while POWNextBeforeYearEnd keeps the 1000
// from before. Only the treatment of the 250 already declared differs.
TEST(CorpYearEndCash, TheFullYearRunKeepsTheDividendsOfThePoolStep) {
  for (bool full : {true, false}) {
    SCOPED_TRACE(full);
    YearEndPlan p;
    TFullYearPassGuard g(full);
    p.c.DeclaredDividends = 250;
    p.c.ValRec->S.POWNext = 1000;
    p.c.SetLine(anI1, 300);
    p.c.SetLine(anE1, 100);
    CorpWindUpDividendsAndCDALoans(p.c, false);
    CorpSchedule3DividendLines(p.c, false);
    EXPECT_EQ(p.c.POWNextBeforeYearEnd, 1000);
    EXPECT_EQ(p.c.ValRec->S.POWNext, 1200);
    // Outside the full-year run the pool dividends are paid again from the cash (none here).
    EXPECT_EQ(p.Line(anT100s3700), full ? 250 : 0);
  }
}

// Outside the full-year run the tax rate is worked out again as E1_IT / T300 = 250 / 1000 = 0.25.
// In the full-year run both the rate of 0.5 and the dividend of 300 must stay as they were.
TEST(CorpCashDividendsPaid, TheFullYearRunRecalculatesNoCashDividend) {
  for (bool full : {true, false}) {
    SCOPED_TRACE(full);
    YearEndPlan p;
    TFullYearPassGuard g(full);
    TCDiv* cash = p.Dividends(DIV_CASH);
    cash->PayByShareYearX(SHRTYPE_NONE, SHRCLS_NONE, p.Year)->SetValue(300);
    p.Model->CurrentTaxRate = 0.5;
    p.c.SetLine(anT300, 1000);
    p.c.SetLine(anE1_IT, 250);
    p.c.SetLine(anCDA_D, -40);
    CorpCashDividendsPaid(p.c, false);
    EXPECT_EQ(p.Model->CurrentTaxRate, full ? 0.5 : 0.25);
    // Without cash the year's cash dividend is taken off.
    EXPECT_EQ(cash->PaySumByYear(p.Year), full ? 300 : 0);
  }
}

// E1 rises from 100 by the dividends of 300 and 50 to 450. POWNext is 1000 + 500 - 450 - 20 =
// 1030, which A1 adds to its 2000; NW then takes off the 700 of frozen preferred shares.
TEST(CorpAfterCashDividends, CashDividendsLiabilitiesAndNetWorth) {
  YearEndPlan p;
  p.Corp->EsFreezePrfSharesValues.PutVal(p.Year, 700);
  p.Dividends(DIV_CASH)->PayByShareYearX(SHRTYPE_NONE, SHRCLS_NONE, p.Year)->SetValue(300);
  p.Dividends(REDEM_CASH)->PayByShareYearX(SHRTYPE_NONE, SHRCLS_NONE, p.Year)->SetValue(50);
  // The step starts again from this saved amount and not from S.POWNext.
  p.c.POWNextBeforeYearEnd = 1000;
  p.c.SetLine(anI1, 500);
  p.c.SetLine(anE1, 100);
  p.c.SetLine(anA1, 2000);
  // E_PT lowers POWNext but not CF, which stays at 500 - 450 = 50.
  p.Named("E_PT", 20);
  CorpAfterCashDividends(p.c, true);
  EXPECT_EQ(p.Line(anE1), 450);
  EXPECT_EQ(p.Line(anE1_D_CP), 300);
  EXPECT_EQ(p.Line(anE1_CACH_SHRD), 50);
  EXPECT_EQ(p.Line(anL1_PFS), 700);
  EXPECT_EQ(p.c.ValRec->S.POWNext, 1000 + (500 - 450 - 20));
  EXPECT_EQ(p.Line(anA1), 2000 + 1030);
  EXPECT_EQ(p.Line(anNW), 3030 - 700);
  EXPECT_EQ(p.Line(anCF), 50);
}

// Both runs bring the portfolio to 1000 + 500 = 1500 and write the cost base detail. Only the
// second run creates CGNextYear for the following year. PT_ACBALL stays at 40 in spite of the
// record's -5000.
TEST(CorpAfterCashDividends, TheFirstRunOnlyTriesTheSharesAndNoCostBaseIsNegative) {
  for (bool first : {true, false}) {
    SCOPED_TRACE(first);
    YearEndPlan p;
    AddAccountEntries(*p.Chart);
    AddFullAccountEntries(*p.Chart);
    TPortfolio* pf = LoadedAccount(p, fullacc::kFullAccount, p.Corp, {p.Year});
    p.c.ValRec->Portfolio = pf;
    auto rec = std::make_unique<TPortSubclsShares>();
    rec->Share = 1;
    rec->SharesACB = -5000;
    TPortSubclsShares* r = rec.get();
    pf->Shares.Add(std::move(rec));
    p.c.POWNextBeforeYearEnd = 1000;
    p.c.SetLine(anI1, 500);
    p.Named("PT_ACB", 40);
    CorpAfterCashDividends(p.c, first);
    TAccount* cg = p.Model->Balance->Find("CGNextYear");
    EXPECT_EQ(cg && cg->Find(p.Year + 1), !first);
    // The record is read back only after the first run, which leaves share records alone; the
    // second run may change them.
    if (first) { EXPECT_EQ(r->SharesACB, -5000) << "the first run changes no share record"; }
    EXPECT_EQ(p.Model->Balance->FindVal("PT_ACBALL", p.Year, p.Corp->ID, -1), 40);
    EXPECT_NE(pf->SpecProps().Values("ACBDtl" + std::to_string(p.Year)).find(":"), std::string::npos);
    EXPECT_EQ(pf->Ownership->PayByYear(p.Year)->NomVal(), 1500);
    EXPECT_EQ(p.Model->Balance->FindVal(std::to_string(pf->Ownership->Entry()->EntryID), p.Year, p.Corp->ID, 0), 1500);
  }
}

// The 400 is shared by the number of shares sold, 30 to 10: 300 for the first seller and 100 for
// the second. The payer shows the whole 400 as its own outflow.
TEST(CorpAfterCashDividends, InsuranceFundedRedemptionsPayTheSellingCorporations) {
  TModelInfoRec info;
  info.Needs = NEEDS_RJ_L;
  YearEndPlan p(0, &info);
  p.Corp->ShAgr.Agr = true;
  p.Corp->ShAgr.RdmTypeL = SHAGR_REDEEM;
  // The model serves as its own parent only while the step runs; the pointer is cleared again
  // before the checks and the fixture's end.
  p.Model->ParentSolution = p.Model.get();
  p.Dividends(IREDEM_CASH)->PayByShareYearX(SHRTYPE_NONE, SHRCLS_NONE, p.Year)->SetValue(400);
  TCorporation* a = p.NewCorp(501);
  TCorporation* b = p.NewCorp(502);
  for (auto [seller, count] : {std::pair{a, 30.0}, std::pair{b, 10.0}}) {
    TRedemptionSharesRecord rs;
    rs.WhyBuysID = p.Corp->ID;
    rs.FromWhymBuys = seller;
    rs.Count = count;
    rs.RedemYear = p.Year;
    p.Model->RedemptionSharesList.push_back(rs);
  }
  CorpAfterCashDividends(p.c, false);
  p.Model->ParentSolution = nullptr;
  EXPECT_EQ(p.Line(anE1_CACH_SHRD), 400);
  EXPECT_DOUBLE_EQ(p.c.LineValueOfParty(anI1_CACH_SRCP, a->ID, 0), 300);
  EXPECT_DOUBLE_EQ(p.c.LineValueOfParty(anI1, b->ID, 0), 100);
  EXPECT_DOUBLE_EQ(p.Model->Balance->FindVal("I1_CACH", p.Year, a->ID, 0), 300);
}

// The capital account goes from 300 to 100 after the dividend of 200. The cash goes from 1000 to
// 1000 + 500 - 100 = 1400, and that one amount must show up in POWNext, the portfolio's pay and
// A1_PF.
TEST(CorpYearEndCash, TheCloseOfASecondRunCarriesTheYearsCashIntoThePortfolio) {
  YearEndPlan p;
  AddAccountEntries(*p.Chart);
  AddFullAccountEntries(*p.Chart);
  TPortfolio* pf = LoadedAccount(p, fullacc::kFullAccount, p.Corp, {p.Year});
  p.c.ValRec->Portfolio = pf;
  p.NewClass(kCommonA, 2010);
  TCDiv* cda = p.Dividends(DIV_CDA);
  cda->PayByShareYearX(SHRTYPE_COMMON, SHRCLS_A, p.Year)->SetValue(200);
  TFinItem* other = p.Child(cda, 0);
  p.c.CDAPayable = 300;
  // The account as the redemption step leaves it.
  p.c.SetLine(anCDA_DBR, 300);
  p.c.SetLine(anCDA_D, 300);
  p.c.ValRec->S.POWNext = 1000;
  p.c.SetLine(anI1, 500);
  p.c.SetLine(anE1, 100);
  // The order matters: the pool step settles the dividends that the schedule 3 and cash steps use,
  // and the last step needs the POWNext saved on the way.
  for (auto step : {CorpDividendsFromPools, CorpPayDownLiabilities, CorpWindUpDividendsAndCDALoans,
                    CorpSchedule3DividendLines, CorpRetainedEarnings, CorpCashDividendsPaid, CorpAfterCashDividends})
    step(p.c, false);
  EXPECT_DOUBLE_EQ(p.Booked(other), 200);
  EXPECT_DOUBLE_EQ(p.c.ValRec->S.CDA, 100);
  EXPECT_DOUBLE_EQ(p.Line(anT100s3700), 200) << "the capital dividends paid from the cash";
  EXPECT_DOUBLE_EQ(p.Line(anT100s3849), p.Line(anT100s3660) + p.Line(anT100s3680) - 200 - p.Line(anT100s3741));
  EXPECT_DOUBLE_EQ(p.c.ValRec->S.POWNext, 1400);
  EXPECT_DOUBLE_EQ(pf->Ownership->PayByYear(p.Year)->NomVal(), 1400);
  EXPECT_DOUBLE_EQ(p.Line(anA1_PF), 1400);
  EXPECT_DOUBLE_EQ(p.Line(anNW), 1400 - p.Line(anL1));
  EXPECT_TRUE(p.Model->Balance->Find("CGNextYear") && p.Model->Balance->Find("CGNextYear")->Find(p.Year + 1));
}

// Three steps pass POWNext along: 100 + 80 - 30 = 150, nothing to partners, then 150 - 10 = 140,
// which also becomes A1.
TEST(CorpJointVenture, PartnersAreNothingWithoutAnOwnershipItem) {
  YearEndPlan p;
  p.JV->fRelStatus = 161;
  p.c.SetCurrentParty(p.JV);
  p.c.ValRec->S.POWNext = 100;
  p.c.SetLine(anI1, 80);
  p.c.SetLine(anE1, 30);
  CorpJointVenturePortfolioNext(p.c, false);
  EXPECT_EQ(p.c.ValRec->S.POWNext, 150);
  CorpJointVenturePaidToPartners(p.c, false);
  // The default of -1 shows that the step wrote a real 0 and did not leave the line empty.
  EXPECT_EQ(p.c.LineValue(anE1_DS, -1), 0);
  // Written out here because Named would store the amount under the corporation and not under the
  // venture.
  p.Model->Balance->FindOrAdd("E_PT")->FindOrAdd(p.Year)->SetVal(p.JV->ID, 10);
  CorpJointVentureLiabilities(p.c, false);
  EXPECT_EQ(p.c.ValRec->S.POWNext, 140);
  EXPECT_EQ(p.c.LineValue(anA1, 0), 140);
}

}  // namespace
}  // namespace zqtest
