// Corporate debts: the terms' text, the issued debt's yearly projection (interest prorated in
// the first and last years, capitalised or accrued interest, redemptions, forgiveness, wind-up),
// the redemption operations, and the two holdings of a debt.
#include "items/corporate/ZQFnCorpDebt.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/QvCrypt.h"
#include "foundation/ZQFnParty_Corp.h"
#include "tests/items/corporate/CorpLinkFixture.h"

using namespace zq;

namespace zqtest {
namespace {

namespace c = corplink;

// 100,000 at 10 % for five years, maturing 30 June 2029.
TCrpDbt FiveYears() {
  // No start date is set. It follows from the maturity less the term, so June 2029 less five years
  // gives June 2024.
  TCrpDbt t;
  t.Term = 5;
  t.MatDate = EncodeDate(2029, 6, 30);
  t.FaceAmount = 100000;
  t.IntRate = 10;
  return t;
}

// A missing child and a missing pay both read as -1, which keeps them apart from a pay that exists
// with an amount of 0. The tests below rely on that difference.
double DebtNom(const TFinItem* child, int year) {
  const TPay* p = child ? child->PayByYear(year) : nullptr;
  return p ? p->NomVal() : -1;  // -1: no pay
}

// The terms go in as settings text and reach the debt through DecodeSpecProps, so the extra
// settings must be written before that call. Terms changed later need the same two steps.
TCorpDebt* NewDebt(CorpLinkFixture& f, const TCrpDbt& t, std::initializer_list<std::pair<const char*, std::string>> more = {}) {
  auto* d = f.New<TCorpDebt>(c::kCorpDebt, 2024, 2029, f.Corp, {});
  d->SpecProps().SetValue("Dbt", t.Encode(';'));
  for (const auto& [k, v] : more) d->SpecProps().SetValue(k, v);
  d->DecodeSpecProps();
  return d;
}

TEST(CrpDbt, TextRoundTripsAndDamagedFieldsReadAsDefaults) {
  TCrpDbt t = FiveYears();
  t.Redeem.PutVal(2026, 2500.5);
  t.AmntRedeem.PutVal(2027, 10);
  t.Accrue = t.ForgiveInWill = true;
  const std::string text = t.Encode(';');
  EXPECT_EQ(text.substr(0, 2), ";;");
  TCrpDbt r;
  r.Decode(text);
  // Encoding the decoded terms must give the same text, which covers the two yearly lists and the
  // flags as well.
  EXPECT_EQ(r.Encode(';'), text);
  EXPECT_DOUBLE_EQ(r.Redeem.GetVal(2026), 2500.5);
  EXPECT_TRUE(r.Accrue && r.ForgiveInWill && !r.Capitalize);

  // Assign copies the terms but not the lists.
  TCrpDbt a;
  a.Assign(&r);
  EXPECT_DOUBLE_EQ(a.FaceAmount, 100000);
  EXPECT_EQ(a.Redeem.Count(), 0);
  // Assigning null leaves the terms as they were and does not reset them.
  a.Assign(nullptr);
  EXPECT_DOUBLE_EQ(a.FaceAmount, 100000);

  // Among the damaged texts are a value that is not a number and one too large for a double. Both
  // must read as 0 and not reach the projection as NaN or infinity.
  for (const char* bad : {"", ";", ";;x;nan;1e999", ";;5;;;;2026:zz"}) {
    SCOPED_TRACE(bad);
    TCrpDbt d;
    d.Decode(bad);
    EXPECT_DOUBLE_EQ(d.FaceAmount, 0);
    EXPECT_DOUBLE_EQ(d.IntRate, 0);
  }
}

TEST(CorpDebt, FiveYearDebtOfTheWorkedCase) {
  CorpLinkFixture f(PROD_RJ);
  TCorpDebt* d = NewDebt(f, FiveYears());
  d->Calculate();
  EXPECT_EQ(YearOf(d->dtStart()), 2024);
  EXPECT_EQ(MonthOf(d->dtStart()), 6);
  // The first year counts June to December, 7 of 12 months, so its interest is about 5833.33. The
  // last year counts January to June and pays 5000. In 2029 the principal is repaid and no
  // liability pay remains, which the table shows as -1.
  const struct {
    int Year;
    double Income, Interest, Liability, Principal;
  } rows[] = {
      {2024, 100000, 10000.0 * 7 / 12, 100000, -1}, {2025, -1, 10000, 100000, -1},
      {2026, -1, 10000, 100000, -1},                {2028, -1, 10000, 100000, -1},
      {2029, -1, 5000, -1, 100000},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Year);
    EXPECT_NEAR(DebtNom(d->Income, r.Year), r.Income, 1e-6);
    EXPECT_NEAR(DebtNom(d->IntPays, r.Year), r.Interest, 1e-6);
    EXPECT_NEAR(DebtNom(d->Liability, r.Year), r.Liability, 1e-6);
    EXPECT_NEAR(DebtNom(d->PrincPays, r.Year), r.Principal, 1e-6);
  }
  EXPECT_DOUBLE_EQ(d->GetNowValue(false), 100000);
  EXPECT_EQ(d->Liability->PayByYear(2025)->ShareVal(f.Corp), 100);
  // A second run gives the same pays.
  d->Calculate();
  // Six pays stand for 2024 to 2029. A run that did not clear the earlier pays would leave more.
  EXPECT_EQ(d->IntPays->Pays()->Count(), 6);
}

TEST(CorpDebt, CapitalisedAccruedRedeemedForgivenAndWoundUp) {
  {
    SCOPED_TRACE("capitalised");
    CorpLinkFixture f(PROD_RJ);
    TCrpDbt t = FiveYears();
    t.Capitalize = true;
    TCorpDebt* d = NewDebt(f, t);
    d->Calculate();
    // The unpaid interest joins the balance: 105,833.33 at the end of 2024, about 154,950.58 after
    // four full years at 10 per cent and about 162,698.11 after the last half year. All of it is
    // repaid as principal in 2029.
    double B = 100000 + 10000.0 * 7 / 12;
    for (int y = 2025; y <= 2028; ++y) B *= 1.1;
    B += B * 0.1 * 6 / 12;
    // The interest pays still exist with an amount of 0; a missing pay would read as -1.
    for (int y = 2024; y <= 2029; ++y) EXPECT_DOUBLE_EQ(DebtNom(d->IntPays, y), 0);
    EXPECT_NEAR(DebtNom(d->PrincPays, 2029), B, 1e-6);
  }
  {
    SCOPED_TRACE("accrued");
    CorpLinkFixture f(PROD_RJ);
    TCrpDbt t = FiveYears();
    t.Accrue = true;
    TCorpDebt* d = NewDebt(f, t);
    d->Calculate();
    EXPECT_DOUBLE_EQ(DebtNom(d->IntPays, 2028), 0);
    // Accrued interest does not earn interest. The parts are simply added, 5833.33 + 40000 + 5000,
    // and paid at maturity.
    EXPECT_NEAR(DebtNom(d->IntPays, 2029), 10000.0 * 7 / 12 + 40000 + 5000, 1e-6);
  }
  {
    SCOPED_TRACE("a redemption above the balance");
    CorpLinkFixture f(PROD_RJ);
    TCorpDebt* d = NewDebt(f, FiveYears());
    // The 250,000 is more than is owed, so Calculate cuts the pay itself to 100,000. From then on
    // interest and final principal are pays of 0.
    f.AddPay(d->Redeem, 2026, 250000, {{f.Corp, 100}});
    d->Calculate();
    EXPECT_DOUBLE_EQ(DebtNom(d->Redeem, 2026), 100000);
    EXPECT_DOUBLE_EQ(DebtNom(d->Liability, 2026), 0);
    EXPECT_DOUBLE_EQ(DebtNom(d->IntPays, 2027), 0);
    EXPECT_DOUBLE_EQ(DebtNom(d->PrincPays, 2029), 0);
  }
  {
    SCOPED_TRACE("forgiven at the settlor's death");
    CorpLinkFixture f(PROD_RJ);
    f.Paul->LifeExp = EncodeDate(2027, 6, 1);
    TCrpDbt t = FiveYears();
    t.ForgiveInWill = true;
    // The settlor is stored by UID in base 62 text, so the number has to be converted before it
    // goes into the settings.
    TCorpDebt* d = NewDebt(f, t, {{"SettlorUID", IntToStr62(f.Paul->UID)}});
    d->Calculate();
    EXPECT_EQ(d->IntPays->GetLastPayYear(), 2027);
    // Forgiving the debt means no principal pay in the year of death, although interest is still
    // paid in that year.
    EXPECT_DOUBLE_EQ(DebtNom(d->PrincPays, 2027), -1);
    EXPECT_DOUBLE_EQ(DebtNom(d->Liability, 2026), 100000);
  }
  {
    SCOPED_TRACE("the owner winds up");
    CorpLinkFixture f(PROD_RJ);
    f.Corp->WindUp = true;
    f.Corp->WindUpYear1 = 2027;
    TCorpDebt* d = NewDebt(f, FiveYears());
    d->Calculate();
    // The wind-up moves the end of the debt from 2029 to the last day of 2027. That year therefore
    // earns a full 10,000 of interest and repays the principal.
    EXPECT_EQ(d->dtEnd(), EncodeDate(2027, 12, 31));
    EXPECT_DOUBLE_EQ(DebtNom(d->IntPays, 2027), 10000);
    EXPECT_DOUBLE_EQ(DebtNom(d->PrincPays, 2027), 100000);
  }
}

TEST(CorpDebt, RedemptionOperationsKeepSixteenFieldsAndClearByYear) {
  CorpLinkFixture f(PROD_RJ);
  TCorpDebt* d = NewDebt(f, FiveYears());
  TPCSharesOpRec op;
  op.UID = 77;
  op.Date = EncodeDate(2026, 3, 1);
  op.Num = 2500;
  op.Price = 1;
  op.MarketValue = 1;
  op.Props = "IMPAUTOREDEEM:2500";
  op.ShareholdersList = "1:2";  // not part of a debt's operation
  d->aRedeem = {op, op};
  d->aRedeem[1].Date = EncodeDate(2028, 3, 1);
  d->EncodeSpecProps();
  const std::string text = GetLongStrValue(d->SpecProps(), "REDEEM");
  // Operations are separated by ";" and their fields by ",". The shareholder list is left out of
  // the 16 fields, which is why it comes back empty below.
  EXPECT_EQ(SplitFields(SplitFields(text, ';')[0], ',').size(), 16u);
  d->DecodeSpecProps();
  ASSERT_EQ(d->aRedeem.size(), 2u);
  EXPECT_EQ(d->aRedeem[0].UID, 77u);
  EXPECT_EQ(d->aRedeem[0].Props, "IMPAUTOREDEEM:2500");
  EXPECT_TRUE(d->aRedeem[0].ShareholdersList.empty());
  // Two redemptions of 2500 reduce the face amount of 100,000 to 95,000.
  EXPECT_DOUBLE_EQ(d->FaceAmountWithRedeem(), 95000);
  // A text of fewer fields keeps what it has and takes the price as the market value.
  TPCSharesOpRec shortOp;
  TCorpDebt::DecodeRedeemOp("5,46000,10,1,3", shortOp);
  EXPECT_DOUBLE_EQ(shortOp.MarketValue, 3);
  EXPECT_EQ(shortOp.OpType, PCSOP_BUY);

  f.AddPay(d->Redeem, 2026, 2500, {{f.Corp, 100}});
  f.AddPay(d->Redeem, 2028, 2500, {{f.Corp, 100}});
  // Clears the years 2027 to 2030 in the operations and in the pays alike, and leaves 2026 alone.
  // The liabilities are brought up to date by the same call: Calculate is not run here, yet 2028
  // shows 97,500, with just the redemption of 2026 taken off.
  d->PrepareForAutoRedeem(2027, 2030);
  ASSERT_EQ(d->aRedeem.size(), 1u);
  EXPECT_EQ(YearOf(d->aRedeem[0].Date), 2026);
  EXPECT_DOUBLE_EQ(DebtNom(d->Redeem, 2028), -1);
  EXPECT_DOUBLE_EQ(DebtNom(d->Liability, 2026), 97500);
  EXPECT_DOUBLE_EQ(DebtNom(d->Liability, 2028), 97500);
}

TEST(CCDebt, UnitsEarnTheRateUntilMaturityAndTakeTheDebtsRedemptions) {
  CorpLinkFixture f(PROD_RJ);
  TCorpDebt* d = NewDebt(f, FiveYears());
  f.AddPay(d->Redeem, 2023, 1000, {{f.Corp, 100}});  // before the holder's year: not taken
  f.AddPay(d->Redeem, 2026, 2000, {{f.Corp, 100}});
  d->Calculate();
  auto* h = f.New<TCCDebt>(c::kCCDebt, 2024, 2030, f.Paul, {{f.Paul, 100}});
  ASSERT_NE(h, nullptr);
  h->CorpUid = f.Corp->UID;
  // The holding finds its debt through the corporation's UID and the debt's item id, so both must
  // be set before the lookups and the projection.
  h->CorpDebtId = d->ItemID();
  EXPECT_EQ(h->FindCorpDebt(), d);
  EXPECT_EQ(h->FindCrpDbt(), d->CrpDbt.get());
  h->SetDefName();
  EXPECT_EQ(h->Name(), "Debt in " + f.Corp->FirstName());
  TPCSharesOpRec buy;
  buy.Date = EncodeDate(2024, 6, 30);
  buy.UID = TPCShares::DateUID(buy.Date);
  buy.Num = 10000;
  buy.Cost = buy.Price = buy.MarketValue = 1;
  buy.Total = 10000;
  h->aBuy = {buy};
  h->EncodeOps();
  h->ApplyRate();
  // Income per unit follows the debt's own months: 7 of 12 in the first year, a full 0.1 in
  // between, 6 of 12 in 2029 and nothing after maturity.
  EXPECT_NEAR(h->IncomePerShare.GetVal(2024), 0.1 * 7 / 12, 1e-12);
  EXPECT_NEAR(h->IncomePerShare.GetVal(2026), 0.1, 1e-12);
  EXPECT_NEAR(h->IncomePerShare.GetVal(2029), 0.1 * 6 / 12, 1e-12);
  EXPECT_DOUBLE_EQ(h->IncomePerShare.GetVal(2030), 0);
  EXPECT_DOUBLE_EQ(h->ValuePerShare.GetVal(2028), 1);
  EXPECT_DOUBLE_EQ(h->ValuePerShare.GetVal(2029), 0);
  // In the maturity year the unit's value drops to 0 and its full amount of 1 appears in
  // CDAPerShare instead.
  EXPECT_DOUBLE_EQ(h->CDAPerShare.GetVal(2029), 1);
  EXPECT_DOUBLE_EQ(DebtNom(h->RedeemDebt, 2026), 2000);
  EXPECT_DOUBLE_EQ(DebtNom(h->RedeemDebt, 2023), -1);
  int redemptions = 0;
  for (const TPCSharesOpRec& s : h->aSell)
    if (s.OpType == PCSOP_RDM) {
      ++redemptions;
      EXPECT_EQ(s.Props, "IMPAUTOREDEEM:2000");
      // The debt's redemption of 2026 becomes a sell dated 30 December of the following year,
      // while the RedeemDebt pay stays in 2026.
      EXPECT_EQ(s.Date, EncodeDate(2027, 12, 30));
    }
  EXPECT_EQ(redemptions, 1);
  // A second projection replaces the generated redemptions rather than adding to them.
  h->ApplyRate();
  EXPECT_EQ(std::count_if(h->aSell.begin(), h->aSell.end(), [](const TPCSharesOpRec& s) { return s.OpType == PCSOP_RDM; }), 1);
  // Without terms nothing is projected.
  h->CorpDebtId = 0;
  // With the id cleared the debt can no longer be found, and the income of the earlier projection
  // has to be removed, not left standing.
  h->ApplyRate();
  EXPECT_TRUE(h->Income->Pays()->Empty());
}

TEST(JQDebt, TheLinkedDebtProjectsItsOwnTermsAndRefusesTheCorporateLookups) {
  CorpLinkFixture f(PROD_KX);
  TCrpDbt t = FiveYears();
  t.FaceAmount = 10000;
  t.IntRate = 5;
  t.Redeem.PutVal(2026, 4000);
  auto* d = f.New<TJQDebt>(c::kJQDebt, 2024, 2030, f.Paul, {{f.Paul, 100}}, {{"Dbt", t.Encode(';')}});
  ASSERT_NE(d, nullptr);
  // The message is compared as well as the type, which is why the exception is caught here.
  // ADD_FAILURE reports the case where nothing is thrown.
  try {
    d->FindCorporation();
    ADD_FAILURE();
  } catch (const EInvalidOperation& e) {
    EXPECT_STREQ(e.what(), "FindCorporation is not supported in TJQDebt");
  }
  try {
    d->FindCorpDebt();
    ADD_FAILURE();
  } catch (const EInvalidOperation& e) {
    EXPECT_STREQ(e.what(), "FindCorpDebt is not supported in TJQDebt");
  }
  EXPECT_EQ(d->FindCrpDbt(), d->CrpDbt.get());
  EXPECT_EQ(d->GetStartDebtYear(), 2024);
  d->fCorpName = "Corp1";
  d->SetDefName();
  EXPECT_EQ(d->Name(), "Corp1, 30/06/2029");

  d->ApplyRate();
  EXPECT_DOUBLE_EQ(DebtNom(d->BuySell, 2024), 10000);
  EXPECT_DOUBLE_EQ(DebtNom(d->Income, 2025), 500);
  EXPECT_DOUBLE_EQ(DebtNom(d->RedeemInc, 2026), 4000);
  // The redemption of 4000 counts before the year's interest is worked out: 5 per cent of the
  // remaining 6000 is 300, where 2025 still earned 500 on 10,000.
  EXPECT_DOUBLE_EQ(DebtNom(d->Income, 2026), 300);
  EXPECT_DOUBLE_EQ(DebtNom(d->Ownership, 2028), 6000);
  EXPECT_DOUBLE_EQ(DebtNom(d->Ownership, 2029), 0);
  EXPECT_DOUBLE_EQ(DebtNom(d->Sell, 2029), 6000);
  EXPECT_DOUBLE_EQ(DebtNom(d->Ownership, 2030), 0);
  EXPECT_DOUBLE_EQ(d->GetNowValue(false), 10000);

  // Accrued: nothing paid until the maturity year, which takes the interest of every year.
  t.Accrue = true;
  // Changing the local terms does not affect the debt. They are encoded into the settings again
  // and decoded before the next projection.
  d->SpecProps().SetValue("Dbt", t.Encode(';'));
  d->SpecProps().SetValue("WindUpYear", "2027");
  d->DecodeSpecProps();
  d->ApplyRate();
  EXPECT_DOUBLE_EQ(DebtNom(d->Income, 2026), 0);
  // The wind-up sells the balance in 2027; no interest accrues after it.
  EXPECT_DOUBLE_EQ(DebtNom(d->Sell, 2027), 6000);
  // The years 2024 to 2027 earn 500, 500, 300 and 300. The 1600 is still paid in the maturity year
  // 2029, although the balance was sold in 2027, and the first year counts in full here.
  EXPECT_DOUBLE_EQ(DebtNom(d->Income, 2029), 500 + 500 + 300 + 300);

  // Without terms the calculated pays are cleared and nothing else happens.
  d->SpecProps().SetValue("Dbt", "");
  d->DecodeSpecProps();
  d->ApplyRate();
  EXPECT_TRUE(d->Income->Pays()->Empty());
  EXPECT_EQ(d->GetStartDebtYear(), 0);
}

}  // namespace
}  // namespace zqtest

namespace zqtest {
namespace {

// Every class of the family writes back what it reads, from empty settings and from a few lines.
TEST(CorpLinkSettings, EachClassWritesBackWhatItReads) {
  // Chart rows from which the entries are made, so that an item of each class is created in turn.
  const int rows[] = {139, 137, 138, 125, 204, 205, 86, 109, 110, 134};
  for (int row : rows)
    for (const char* text : {"", "Shr=;1;1;1000;1;12;10;0;0;0;0;1\nDbt=;;5;47299;100;10;;;0;0;0\nACV=1\nACV0=1,A,1,WX,1,2,5,"}) {
      SCOPED_TRACE(row);
      PlanFixture f;
      f.AddFullModel();
      TFinItem* item = f.NewItem(f.AddEntry(90000, row, 2));
      // The same text goes to all the classes, so a class also meets lines that belong to others
      // and must still reach a stable result.
      item->SpecProps().SetText(text);
      item->DecodeSpecProps();
      item->AfterLoaded();
      item->EncodeSpecProps();
      const std::string once = item->SpecProps().Text();
      item->DecodeSpecProps();
      item->AfterLoaded();
      item->EncodeSpecProps();
      // The second writing is compared with the first and not with the input, because the first
      // may add defaults or put the text into its usual form. After that nothing may change any
      // more.
      EXPECT_EQ(item->SpecProps().Text(), once);
    }
}

}  // namespace
}  // namespace zqtest
