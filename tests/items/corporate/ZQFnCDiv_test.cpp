/*
 * Checks a corporation's dividend items: the yearly rows per share class, the settings text, the
 * choice of input kind for a year, and the amounts worked out from pools and cash. The first tests
 * use a single item and its CDivPays list. The amount tests use CashFixture, which registers the
 * items in the model's balance, because CalcCDivPays reads the amounts of the other kinds from
 * there. The result therefore depends on the order in which the kinds are computed: cash taken by
 * an earlier kind is no longer there for a later one. The last tests cover the input shares and
 * the children made for shareholders.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ZQFnParty_Corp.h"
#include "model/ZQFnCurrent.h"
#include "tests/common/ChartFixture.h"
#include "tests/items/corporate/CorporateFixture.h"

namespace {

using namespace zq;
using zqtest::CorporateFixture;

// Returns an owning pointer because AddCDivPay takes over the row.
std::unique_ptr<TCDivPay> Row(std::int32_t year, TCrpShrType t, TCrpShrCls c, double v) {
  auto p = std::make_unique<TCDivPay>(year, t, c);
  p->SetValue(v);
  return p;
}

// Prints the rows in list order, so one comparison checks the order and the contents together.
// Values are cut to whole numbers: 7.25 shows as 7.
std::string Years(const TCDiv& d) {
  std::string s;
  for (const auto& p : d.CDivPays)
    s += (s.empty() ? "" : " ") + std::to_string(p->Year()) + ":" + std::to_string(static_cast<int>(p->StoredValue()));
  return s;
}

TEST(CDiv, RowsStayInYearOrderAndTheYearSumsReadThem) {
  CorporateFixture f(PROD_RJ);
  TCDiv* d = f.NewDividends(DIV_CASH);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->ItemClass(), TCDiv::ClassInfo());
  EXPECT_EQ(d->GetCDivPayByYear(2025), nullptr);
  for (int y : {2020, 2025, 2040}) EXPECT_EQ(d->PaySumByYear(y) + d->PaySumAboveYear(y), 0);

  d->AddCDivPay(Row(2026, SHRTYPE_COMMON, SHRCLS_A, 1));
  d->AddCDivPay(Row(2024, SHRTYPE_COMMON, SHRCLS_A, 2));
  d->AddCDivPay(Row(2028, SHRTYPE_COMMON, SHRCLS_A, 3));
  d->AddCDivPay(Row(2026, SHRTYPE_PREF, SHRCLS_B, 4));   // a year already there: before its rows
  d->AddCDivPay(Row(2025, SHRTYPE_COMMON, SHRCLS_A, 5));
  d->AddCDivPay(Row(2020, SHRTYPE_COMMON, SHRCLS_A, 6));
  EXPECT_EQ(Years(*d), "2020:6 2024:2 2025:5 2026:4 2026:1 2028:3");
  // A lookup by year alone returns the first row of that year, here the preferred row of 4 that
  // was added last. Reaching the common row behind it takes the type and the class.
  EXPECT_EQ(d->GetCDivPayByYear(2026)->StoredValue(), 4);
  EXPECT_EQ(d->GetCDivPayByYear(2027), nullptr);
  EXPECT_EQ(d->GetCDivPayForShareByYear(2026, SHRTYPE_COMMON, SHRCLS_A)->StoredValue(), 1);
  EXPECT_DOUBLE_EQ(d->PaySumByYear(2026), 5);
  EXPECT_DOUBLE_EQ(d->PaySumForShareByYear(SHRTYPE_PREF, SHRCLS_B, 2026), 4);
  // Up to and including the year.
  EXPECT_DOUBLE_EQ(d->PaySumAboveYear(2025), 6 + 2 + 5);
  EXPECT_DOUBLE_EQ(d->PaySumAboveYear(2026), 6 + 2 + 5 + 4 + 1);

  // A class's row of a year is found, or made with 0.
  TCDivPay* made = d->PayByShareYearX(SHRTYPE_COMMON, SHRCLS_C, 2027);
  EXPECT_EQ(made->Year(), 2027);
  // Getting the same pointer back shows that the second call found the row and did not add a
  // duplicate.
  EXPECT_EQ(d->PayByShareYearX(SHRTYPE_COMMON, SHRCLS_C, 2027), made);
  EXPECT_EQ(Years(*d), "2020:6 2024:2 2025:5 2026:4 2026:1 2027:0 2028:3");

  d->SetPayForShareByYear(SHRTYPE_COMMON, SHRCLS_A, 2026, 10);
  // The Common A row goes from 1 to 10 while the preferred row keeps its 4, which makes 14.
  EXPECT_DOUBLE_EQ(d->PaySumByYear(2026), 14);
  d->SetPayByYear(2030, 99);  // no rows: nothing
  // Both ends of the range are cleared: the rows of 2024, 2025 and 2026 go, while those of 2020
  // and 2027 stay.
  d->ClearCDivPaysForYears(2024, 2026);
  EXPECT_EQ(Years(*d), "2020:6 2027:0 2028:3");
  d->ClearCDivPaysByShareTypeandClass(SHRTYPE_COMMON, SHRCLS_A);
  EXPECT_EQ(Years(*d), "2027:0");
  TIndDblList totals;
  d->AddCDivPay(Row(2027, SHRTYPE_PREF, SHRCLS_B, 7));
  d->AddTotalValsToDblList(2020, 2030, totals);
  // The year's total runs over all classes: the 0 of Common C plus the 7 of the preferred row.
  EXPECT_DOUBLE_EQ(totals.GetVal(2027), 7);
}

TEST(CDiv, SettingsRoundTripWithTheirDefaultsAndDamagedRowsKeepWhatWasRead) {
  CorporateFixture f(PROD_RJ);
  // With empty settings the input kind depends on the dividend kind, so an item saved without
  // InpType must still read the value listed here for its kind.
  struct Default {
    TDivType kind;
    TCDivInpType inp;
  } defaults[] = {{DIV_CDA, CDivINP_MAN}, {DIV_GRIP, CDivINP_MAN}, {REDEM_CASH_PN, CDivINP_MAN},
                  {DIV_CASH_SH, CDivINP_DCLR}, {DIV_CASH, CDivINP_ALL}, {REDEM_CASH, CDivINP_ALL}};
  for (const Default& c : defaults) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(f.NewDividends(c.kind)->InpType, c.inp);
  }
  // The rows are given with 2026 before 2025 and must come out sorted. A row's fields start with
  // year, share type, class and amount.
  TCDiv* d = f.NewDividends(DIV_CASH, "CDivPays=;,2026,1,1,12.5,0,0,0;,2025,2,2,7.25,1,0.5,1\r\nYearFrom=2027\r\n"
                                      "InpShares=;,0,1,1,60,0,0,1\r\nFREQ=2\r\n");
  EXPECT_EQ(Years(*d), "2025:7 2026:12");
  EXPECT_DOUBLE_EQ(d->GetCDivPayByYear(2025)->SinglePaymentValue, 0.5);
  EXPECT_TRUE(d->GetCDivPayByYear(2025)->AddToLoan);
  EXPECT_EQ(d->YearFrom, 2027);
  // No first automatic year is given, so it falls back to YearFrom, 2027.
  EXPECT_EQ(d->AutoWDYearFrom, 2027);
  EXPECT_EQ(d->AutoWDYearTo, 2040);
  EXPECT_EQ(d->Frequency, FREG_Monthly);
  ASSERT_EQ(d->InpShares.size(), 1u);
  d->EncodeSpecProps();
  const std::string saved = d->SpecProps().Text();
  EXPECT_NE(saved.find("CDivPays=;,2025,2,2,7.25,1,0.5,1;,2026,1,1,12.5,0,0,0"), std::string::npos) << saved;
  // The text written after a second reading must equal the first one, so that saving an unchanged
  // item again does not alter its settings.
  d->DecodeSpecProps();
  d->EncodeSpecProps();
  EXPECT_EQ(d->SpecProps().Text(), saved);

  TCDivPay p(0, SHRTYPE_NONE, SHRCLS_NONE);
  // Reading stops at the damaged class field. The year and the share type before it are kept, and
  // the 5 behind it is ignored, leaving the amount at 0.
  p.Decode(",2030,1,x,5");
  EXPECT_EQ(p.Year(), 2030);
  EXPECT_EQ(p.ShareType(), SHRTYPE_COMMON);
  EXPECT_EQ(p.ShareClass(), SHRCLS_NONE);
  EXPECT_DOUBLE_EQ(p.StoredValue(), 0);
}

TEST(CDiv, TheInputKindOfAYearFollowsWindUpAutomaticYearsAndTheFirstYear) {
  CorporateFixture f(PROD_RJ);
  f.Corp->WindUp = true;
  f.Corp->WindUpYear1 = 2030;
  // A marker that the loop replaces with the corporation's own WindUpYear(), so the table need not
  // repeat how that year is found.
  const int wu = -1;  // the wind-up year of the case's method
  struct Case {
    const char* name;
    TDivType kind;
    TWindUpMethod method;
    bool manual;
    std::int32_t year;
    TCDivInpType inp, expected;
  } cases[] = {
      {"84(2) with its own value keeps the typed rows", DIV_CDA, WD_Sec84_2, true, wu, CDivINP_ALL, CDivINP_MAN},
      {"84(2) without", DIV_CDA, WD_Sec84_2, false, wu, CDivINP_MAN, CDivINP_ALLCASH},
      {"another method", DIV_CDA, WD_Sec88_2, true, wu, CDivINP_MAN, CDivINP_ALLCASH},
      {"pool kinds pay all their cash", DIV_GRIP, WD_Sec84_2, true, wu, CDivINP_MAN, CDivINP_ALLCASH},
      {"cash by class follows the declarations", DIV_CASH_SH, WD_Sec84_2, false, wu, CDivINP_ALL, CDivINP_DCLR},
      {"automatic years", DIV_CASH, WD_Sec84_2, false, 2026, CDivINP_ALL, CDivINP_AUTOWD},
      {"automatic kinds before the first year", DIV_CASH, WD_Sec84_2, false, 2024, CDivINP_ALL, CDivINP_MAN},
      {"a percentage before the first year", DIV_CASH, WD_Sec84_2, false, 2024, CDivINP_PCNT, CDivINP_MAN},
      {"inflation stays", DIV_CASH, WD_Sec84_2, false, 2024, CDivINP_INFL, CDivINP_INFL},
      {"after the first year", DIV_CASH, WD_Sec84_2, false, 2029, CDivINP_ALL, CDivINP_ALL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.Corp->WindUpMethod = c.method;
    // These settings place the years of the table: 2024 lies before YearFrom, 2026 is the first
    // automatic year and 2029 comes after YearTo.
    TCDiv* d = f.NewDividends(c.kind, "YearFrom=2025\r\nAutoWD=1\r\nAWDYearFrom=2026\r\nYearTo=2027\r\n");
    d->ManualWindUpValue = c.manual;
    EXPECT_EQ(static_cast<int>(d->GetInpTypeForYear(c.year == wu ? f.Corp->WindUpYear() : c.year, c.inp, false)),
              static_cast<int>(c.expected));
  }
}

TEST(CDiv, APoolDividendTypedForTheYearKeepsItsAmountPerPayment) {
  CorporateFixture f(PROD_RJ);
  // The payments left in a year depend on the current date, so the date is fixed for the length of
  // the scope. The current year is read under this guard too.
  TCurDateGuard march(static_cast<std::int32_t>(EncodeDate(2024, 3, 10)));
  TCDiv* d = f.NewDividends(DIV_GRIP, "FREQ=1\r\nYearFrom=2020\r\n");
  const int y = f.Corp->GetCurrentYear();
  TCDivPay* p = d->PayByShareYearX(SHRTYPE_COMMON, SHRCLS_A, y);
  p->SetValue(1000);
  // Four quarters remain from March: 250 a payment.
  EXPECT_DOUBLE_EQ(p->SinglePaymentValue, 250);
  EXPECT_DOUBLE_EQ(p->Value(), 1000);
  {
    // The inner guard moves the date to August. The amount per payment stays at 250, so Value
    // falls to 2 x 250, while the full-year sum still reports the 1000 that was typed.
    TCurDateGuard june(static_cast<std::int32_t>(EncodeDate(2024, 8, 10)));
    EXPECT_DOUBLE_EQ(p->Value(), 500);  // two quarters remain
    EXPECT_DOUBLE_EQ(d->PaySumByFullYear(y), 1000);
  }
  // The capital dividends of a class added to the shareholder loan are not paid in cash.
  TCDiv* cda = f.NewDividends(DIV_CDA, "InpShares=;,0,1,1,100,0,0,1\r\nYearFrom=2020\r\n");
  cda->AddCDivPay(Row(2030, SHRTYPE_COMMON, SHRCLS_A, 300));
  EXPECT_TRUE(cda->IsAddtoShareholderLoan(SHRTYPE_COMMON, SHRCLS_A));
  EXPECT_DOUBLE_EQ(cda->DeclaredForCashPaySumByYear(2030), 300);  // a row without handlers
  // Adding a row does not connect it to its item. Once bound, the row can learn that its class
  // goes to the shareholder loan, and its 300 drops out of the cash sum.
  cda->BindHandlers(*cda->CDivPays[0]);
  EXPECT_DOUBLE_EQ(cda->DeclaredForCashPaySumByYear(2030), 0);
}

TEST(CDiv, AmountsPerClassOfTheYearBeforeLiveInOneSetting) {
  CorporateFixture f(PROD_RJ);
  TCDiv* d = f.NewDividends(DIV_CASH);
  EXPECT_DOUBLE_EQ(d->GetCurrentYearValForShare(SHRTYPE_COMMON, SHRCLS_A), 0);
  d->SetCurrentYearValForShare(SHRTYPE_COMMON, SHRCLS_A, 1.5);
  d->SetCurrentYearValForShare(SHRTYPE_PREF, SHRCLS_B, 2);
  d->SetCurrentYearValForShare(SHRTYPE_COMMON, SHRCLS_A, 3.25);
  // An entry reads type:class:amount and ends with "|". Setting Common A again replaces its 1.5
  // with 3.25 in place, so it stays ahead of the preferred entry.
  EXPECT_EQ(d->SpecProps().Values("PrevYearDividens"), "1:1:3.25|2:2:2|");
  EXPECT_DOUBLE_EQ(d->GetCurrentYearValForShare(SHRTYPE_PREF, SHRCLS_B), 2);
  d->SetManOutstandingValueByYearAndShare(2025, SHRTYPE_COMMON, SHRCLS_A, 40);
  d->SetManOutstandingValueByYearAndShare(2025, SHRTYPE_COMMON, SHRCLS_A, 50);
  // The second amount for the same year and class overwrites the first, so there is still one row
  // and it holds 50.
  EXPECT_EQ(d->ManOutstandingDivPays.size(), 1u);
  EXPECT_DOUBLE_EQ(d->GetManOutstandingValueByYearAndShare(2025, SHRTYPE_COMMON, SHRCLS_A), 50);
}

}  // namespace

namespace {

using namespace zq;
using zqtest::CorporateFixture;

// The corporation's dividend items registered in the balance as the projection finds them. Its
// cash is a chequing account it draws on; its pools come from its share redemptions and the notes
// outstanding.
struct CashFixture {
  CorporateFixture f{PROD_RJ};
  CashFixture() {
    // The deposit entries have to be in the chart before Cash creates the chequing account from
    // one of them.
    zqtest::AddDepositEntries(*f.Chart);
    f.Corp->SetTaxVal(TAX_ASSETWDAUTO, 1);
  }
  // The corporation's cash of 2030.
  void Cash(double v) {
    // The account is made on the first call and reused afterwards. Later calls clear its pays
    // first, so a new amount replaces the old one and is not added to it.
    if (!account) {
      account = f.NewItem(zqtest::deposits::kChequing);
      account->ItemOwners = std::make_unique<TItemOwners>();
      account->ItemOwners->AddShare(f.Corp, 2);
      account->ItemASSETAUTOWD = true;
    }
    account->ClearPays();
    f.AddPay(account, 2030, v, {{f.Corp, 100}});
  }
  // Shares of a preferred class redeemed in the year for Amount.
  void Redemption(int year, double Amount) {
    // One share is redeemed at a price of Amount, so the total equals Amount. Each call adds
    // another class, which makes repeated calls add up.
    TCorpShare* c = f.NewClass(";2;2;1000;0;10;10;0;0;0;0;0");
    c->aRedeem = {CorporateFixture::Op(PCSOP_RDM, EncodeDate(year, 3, 1), 1, Amount)};
  }
  TFinItem* account = nullptr;
  TCDiv* Item(TDivType kind, const std::string& settings = "YearFrom=2020\r\n") {
    TCDiv* d = f.NewDividends(kind, settings);
    // The balance keeps the items by kind and then by the corporation's ID as text. An item left
    // out here would not be found when another kind is computed.
    f.Model->Balance->CDivs[kind].AddObject(std::to_string(f.Corp->ID), d);
    return d;
  }
  static void Put(TCDiv* d, std::int32_t y, double v) { d->PayByShareYearX(SHRTYPE_COMMON, SHRCLS_A, y)->SetValue(v); }
  // Reads the first row of the year, which is enough here because Put writes a single class.
  static double Row(TCDiv* d, std::int32_t y) {
    const TCDivPay* p = d->GetCDivPayByYear(y);
    return p ? p->Value() : -1;  // -1: no row
  }
};

TEST(CDivAmounts, TypedCashDividendsStayWithinTheDeclarationsAndTheCash) {
  struct Case {
    const char* name;
    double typed, cash, expected;
  } cases[] = {
      {"the typed amount", 500, 10000, 500},
      {"cut to what the pools declared", 5000, 10000, 800},
      {"cut to the cash", 5000, 600, 600},
      {"cash below 100 counts as none: the row goes", 500, 99, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CashFixture x;
    // The two pools declare 500 + 300 = 800. The expected result is the smallest of the typed
    // amount, those 800 and the cash: 5000 typed against 600 in cash gives 600.
    CashFixture::Put(x.Item(DIV_CDA, "InpType=0\r\nYearFrom=2020\r\n"), 2030, 500);
    CashFixture::Put(x.Item(DIV_GRIP, "InpType=0\r\nYearFrom=2020\r\n"), 2030, 300);
    TCDiv* cash = x.Item(DIV_CASH, "InpType=0\r\nYearFrom=2020\r\n");
    CashFixture::Put(cash, 2030, c.typed);
    x.Cash(c.cash);
    cash->CalcCDivPays(x.f.Corp->ID, 2030);
    EXPECT_DOUBLE_EQ(CashFixture::Row(cash, 2030), c.expected);
  }
}

TEST(CDivAmounts, EachCashKindTakesWhatTheKindsComputedBeforeItLeft) {
  CashFixture x;
  CashFixture::Put(x.Item(DIV_GRIP, "InpType=0\r\nYearFrom=2020\r\n"), 2030, 1000);
  TCDiv* cash = x.Item(DIV_CASH, "InpType=1\r\nYearFrom=2020\r\n");        // all declared
  TCDiv* redeem = x.Item(REDEM_CASH, "InpType=1\r\nYearFrom=2020\r\n");    // all redemptions payable
  TCDiv* notes = x.Item(DIV_CASH_PN, "InpType=1\r\nYearFrom=2020\r\n");    // the whole note pool
  TCDiv* rdmNotes = x.Item(REDEM_CASH_PN, "InpType=1\r\nYearFrom=2020\r\n");
  x.Cash(1500);
  x.Redemption(2030, 400);
  x.f.Corp->PromNoteOutst = 700;     // the dividend notes still owed at the end of 2029
  x.f.Corp->RdmPromNoteOutst = 300;  // and the redemption notes
  // The redemption notes first: nothing else has taken the cash left after the dividends yet.
  cash->CalcCDivPays(x.f.Corp->ID, 2030);
  rdmNotes->CalcCDivPays(x.f.Corp->ID, 2030);
  // All 1000 declared fits into the cash of 1500. The 500 left covers the 300 of redemption notes
  // in full.
  EXPECT_DOUBLE_EQ(CashFixture::Row(cash, 2030), 1000);
  EXPECT_DOUBLE_EQ(CashFixture::Row(rdmNotes, 2030), 300);
  // In the projection's order the dividend notes and the redemptions come first and leave nothing.
  notes->CalcCDivPays(x.f.Corp->ID, 2030);
  redeem->CalcCDivPays(x.f.Corp->ID, 2030);
  // Of the 700 owed on dividend notes, 500 can be paid: 1500 in cash less the 1000 of dividends.
  // The redemptions are measured against the same 500, so their 400 fits as well.
  EXPECT_DOUBLE_EQ(CashFixture::Row(notes, 2030), 500);
  EXPECT_DOUBLE_EQ(CashFixture::Row(redeem, 2030), 400);  // the notes do not limit redemptions
  rdmNotes->CalcCDivPays(x.f.Corp->ID, 2030);
  // Dividends, dividend notes and redemptions now claim 1000 + 500 + 400, more than the 1500 in
  // cash, so the row written earlier has to disappear.
  EXPECT_DOUBLE_EQ(CashFixture::Row(rdmNotes, 2030), -1);
  // A redemption the cash cannot pay removes its row.
  x.Cash(900);
  redeem->CalcCDivPays(x.f.Corp->ID, 2030);
  // The dividend row still holds 1000 from before, which is more than the new cash of 900, so
  // nothing remains for the redemption.
  EXPECT_DOUBLE_EQ(CashFixture::Row(redeem, 2030), -1);
}

TEST(CDivAmounts, InTheWindUpYearCommonClassesShareByTheirShares) {
  CashFixture x;
  x.f.Corp->WindUp = true;
  x.f.Corp->WindUpYear1 = 2030;
  const int wu = x.f.Corp->WindUpYear();
  TCorpShare* common = x.f.NewClass(";1;1;300;1;10;10;0;0;0;0;1");
  TCorpShare* special = x.f.NewClass(";9;2;100;0;10;10;0;0;0;0;1");
  TCorpShare* pref = x.f.NewClass(";2;3;100;0;10;10;0;0;0;0;0");
  // The classes must be in the balance's list as well as in the model, because the split by share
  // numbers counts them there.
  for (TCorpShare* c : {common, special, pref}) x.f.Model->Balance->CorpShares.Add(c);
  TCDiv* grip = x.Item(DIV_GRIP, "InpType=1\r\nYearFrom=2020\r\nInpShares=;,0,1,1,50,0,0,0;,0,9,2,25,0,0,0;,0,2,3,25,0,0,0\r\n");
  x.f.Model->DoingBalanceCalc.Act = true;  // the classes are counted only while the balance runs
  grip->RecalcCDivPays(1000, 5000, 0, wu);  // the wind-up year pays all it can in cash
  // Common and special shares divide the 1000 by their numbers, 300 and 100 of 400, which gives
  // 750 and 250. The preferred class gets 0 in this year although its input share is 25.
  EXPECT_DOUBLE_EQ(grip->GetCDivPayForShareByYear(wu, SHRTYPE_COMMON, SHRCLS_A)->Value(), 750);
  EXPECT_DOUBLE_EQ(grip->GetCDivPayForShareByYear(wu, SHRTYPE_SPECIAL, SHRCLS_B)->Value(), 250);
  EXPECT_DOUBLE_EQ(grip->GetCDivPayForShareByYear(wu, SHRTYPE_PREF, SHRCLS_C)->Value(), 0);
  // Another year follows the input shares.
  grip->RecalcCDivPays(1000, 0, 0, 2028);
  // Outside the wind-up year the input shares of 50, 25 and 25 per cent apply, so the preferred
  // class receives 250 of the 1000.
  EXPECT_DOUBLE_EQ(grip->GetCDivPayForShareByYear(2028, SHRTYPE_COMMON, SHRCLS_A)->Value(), 500);
  EXPECT_DOUBLE_EQ(grip->GetCDivPayForShareByYear(2028, SHRTYPE_PREF, SHRCLS_C)->Value(), 250);
}

TEST(CDivAmounts, TypedRowsOfAPoolStayWithinThePoolAndInflationGrowsTheRest) {
  CashFixture x;
  TCDiv* cda = x.Item(DIV_CDA, "InpType=0\r\nYearFrom=2020\r\n");
  cda->AddCDivPay(std::make_unique<TCDivPay>(2030, SHRTYPE_COMMON, SHRCLS_A));
  cda->AddCDivPay(std::make_unique<TCDivPay>(2030, SHRTYPE_PREF, SHRCLS_B));
  cda->CDivPays[0]->SetValue(600);
  cda->CDivPays[1]->SetValue(600);
  // The pool of 1000 is used up in row order: the first row keeps its 600 and the second is cut to
  // the remaining 400.
  cda->RecalcCDivPays(1000, 0, 0, 2030);
  EXPECT_DOUBLE_EQ(cda->CDivPays[0]->Value(), 600);
  EXPECT_DOUBLE_EQ(cda->CDivPays[1]->Value(), 400);

  TCDiv* infl = x.Item(DIV_GRIP, "InpType=3\r\nYearFrom=2020\r\n");
  for (int y : {2030, 2031, 2032}) infl->AddCDivPay(std::make_unique<TCDivPay>(y, SHRTYPE_COMMON, SHRCLS_A));
  infl->CDivPays[0]->SetValue(100);
  // The first row is the marked starting amount. The rows after it grow from the year before: 100
  // x 1.1 = 110, then 110 x 1.1 = 121.
  infl->CDivPays[0]->Index = true;
  TValueOverTime rate;
  for (int y = 2000; y <= 2100; ++y) rate.SetValueByYear(y, 0.1);
  infl->InflatePays(&rate);
  EXPECT_NEAR(infl->CDivPays[1]->StoredValue(), 110, 1e-9);
  EXPECT_NEAR(infl->CDivPays[2]->StoredValue(), 121, 1e-9);
  // The wind-up year of an inflated item follows the year before; of another item it is cleared.
  infl->DeleteWindUpAction(2032);
  // The step into the wind-up year uses 2 per cent and not the 10 per cent passed to InflatePays:
  // 110 x 1.02 = 112.2.
  EXPECT_NEAR(infl->CDivPays[2]->StoredValue(), 110 * 1.02, 1e-9);
  cda->DeleteWindUpAction(2030);
  EXPECT_DOUBLE_EQ(cda->PaySumByYear(2030), 0);
}

}  // namespace

namespace {

using namespace zq;
using zqtest::CorporateFixture;

TEST(CDivShares, InputSharesFollowTheClassesThatTakePartInDividends) {
  CorporateFixture f(PROD_RJ);
  // The second input share names a class that the corporation is never given. It is there for
  // ValidateShares to remove.
  TCDiv* d = f.NewDividends(DIV_GRIP, "InpShares=;,0,1,1,60,0,0,0;,0,4,4,40,0,0,0\r\n");
  f.NewClass(";1;1;300;1;10;10;0;0;0;0;1");  // common, class A
  f.NewClass(";8;2;100;0;10;10;0;0;0;0;0");  // debt, class B: no dividends
  d->AddCDivPay(std::make_unique<TCDivPay>(2030, SHRTYPE_DEBT, SHRCLS_B));
  d->AddCDivPay(std::make_unique<TCDivPay>(2030, SHRTYPE_COMMON, SHRCLS_A));
  d->SetInpShares();
  // SetInpShares drops the dividend row of the debt class but leaves the unknown input share in
  // place, hence two entries until ValidateShares runs.
  ASSERT_EQ(d->InpShares.size(), 2u);  // the common row was there; no row for the debt
  EXPECT_EQ(d->CDivPays.size(), 1u);
  EXPECT_EQ(d->CDivPays[0]->ShareType(), SHRTYPE_COMMON);
  // The row of a class the corporation does not have goes; the rest is brought to 100.
  EXPECT_FALSE(d->ValidateShares());
  // The false result reports that something had to be corrected. With the unknown class gone, the
  // remaining 60 is scaled up to 100, and a second call finds nothing to change.
  ASSERT_EQ(d->InpShares.size(), 1u);
  EXPECT_DOUBLE_EQ(d->InpShares[0]->Value(), 100);
  EXPECT_TRUE(d->ValidateShares());
}

TEST(CDivShares, EachShareholderOfThePlanGetsAChildAndTheOthersOne) {
  CorporateFixture f(PROD_RJ);
  TCDiv* d = f.NewDividends(DIV_CASH);
  d->FinishEdit();
  // The corporation and the trust hold shares; the last child stands for the others.
  ASSERT_EQ(d->Children.Count(), 3);
  // Children are looked up by party ID. The child for the other shareholders answers to 0, and
  // Paul, who gets no child of his own, gives null.
  EXPECT_EQ(d->FindDivItem(f.Corp->ID), d->Children.Get(0));
  EXPECT_EQ(d->FindDivItem(f.Trust->ID), d->Children.Get(1));
  EXPECT_EQ(d->Children.Get(2)->Name(), "Other Shareholders");
  EXPECT_EQ(d->FindDivItem(0), d->Children.Get(2));
  EXPECT_EQ(d->FindDivItem(f.Paul->ID), nullptr);
  // Running this again must find the existing children, as adding new ones would count the same
  // shareholders twice.
  d->CreateChildren();  // again: none added, none removed
  EXPECT_EQ(d->Children.Count(), 3);
}

}  // namespace
