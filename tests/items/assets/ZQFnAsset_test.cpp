/*
 * Checks how an asset's text properties, child items and yearly pays turn into the answers the
 * plan reads from it. Settings travel between the property text and the fields through
 * DecodeSpecProps and EncodeSpecProps, while AfterLoaded binds the children to their roles. The
 * later tests set pays, dates or disposal records and then ask about residence years, allowance
 * classes, tax years and transferred values. A fresh fixture in each test keeps their plans apart.
 */
#include "items/assets/ZQFnAsset.h"

#include <gtest/gtest.h>

#include "foundation/QvUtils.h"
#include "model/ZQFnModelData.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "platform/ZQDateTime.h"
#include "tests/items/assets/AssetFixture.h"

namespace {

using namespace zq;
using zqtest::AssetFixture;

TEST(Asset, SettingsReadTheirDefaultsWhenMissingOrUnreadable) {
  AssetFixture f;
  TAsset* a = f.NewAsset(f.Entries.Home, 2020, 2040, 500000, {{f.Paul, 100}});
  EXPECT_DOUBLE_EQ(a->NSTTLRate, 1.5);
  EXPECT_TRUE(a->CalcLandTransferTax);
  EXPECT_FALSE(a->OnToronto);
  // SetValue changes only the text; the fields keep their old values until DecodeSpecProps runs.
  // "1,5x" is no number, so the rate falls back to 1.5 instead of reading as 1 or 15, and "--"
  // gives a cost base of 0.
  a->SpecProps().SetValue("NSTTLRate", "1,5x");
  a->SpecProps().SetValue("LandTransferTax", "yes");
  a->SpecProps().SetValue("TRNSCB", "--");
  a->DecodeSpecProps();
  EXPECT_DOUBLE_EQ(a->NSTTLRate, 1.5);
  EXPECT_TRUE(a->CalcLandTransferTax);
  EXPECT_DOUBLE_EQ(a->TransCB(), 0);
}

TEST(Asset, SettingsWriteBackAndTheTransferredFromListOnlyWhenSet) {
  AssetFixture f;
  TAsset* a = f.NewAsset(f.Entries.Home, 2020, 2040, 500000, {{f.Paul, 100}});
  a->OnToronto = true;
  a->NSTTLRate = 2.25;
  a->FTransCB = 1234.5;
  a->EncodeSpecProps();
  // With no settlors the key must be absent altogether, not present with an empty value.
  EXPECT_EQ(a->SpecProps().IndexOfName("slTransferredFromList"), -1);
  a->slTransferredFromList->AddShare(f.Paul, 50);
  a->slTransferredFromList->AddShare(f.Mary, 50);
  a->EncodeSpecProps();
  // The text is kept for the comparison at the end: encoding what was decoded has to reproduce it
  // exactly, with no repeated or reordered keys.
  const std::string text = a->SpecProps().Text();
  // The fields are wiped first, so the values expected below can only come from the text.
  a->OnToronto = false;
  a->NSTTLRate = 0;
  a->FTransCB = 0;
  a->slTransferredFromList->Clear();
  a->DecodeSpecProps();
  EXPECT_TRUE(a->OnToronto);
  EXPECT_DOUBLE_EQ(a->NSTTLRate, 2.25);
  EXPECT_DOUBLE_EQ(a->TransCB(), 1234.5);
  ASSERT_EQ(a->slTransferredFromList->Count(), 2);
  EXPECT_DOUBLE_EQ(a->slTransferredFromList->ShareVal(f.Mary), 50);
  a->EncodeSpecProps();
  EXPECT_EQ(a->SpecProps().Text(), text);
}

TEST(Asset, RolesBindByTheChildEntriesAndTheLaterOfTwoWins) {
  AssetFixture f;
  TAsset* a = f.NewAsset(f.Entries.Home, 2020, 2040, 500000, {{f.Paul, 100}});
  ASSERT_NE(a->Ownership, nullptr);
  EXPECT_EQ(a->Ownership->Entry()->fHint, "Ownership");
  EXPECT_EQ(a->BuySell->Entry()->fHint, "Buy sell");
  EXPECT_EQ(a->Rate->Entry()->fHint, "Rate");
  // This role is recognised by its account code, where the others here are checked by their hint.
  EXPECT_EQ(a->SellEst()->Entry()->Accounts, "SLEST");
  EXPECT_EQ(a->LandTransferTax->Entry()->fHint, "Land Transfer Tax");
  EXPECT_EQ(a->Beneficiaries->Entry()->fHint, "Beneficiaries");
  EXPECT_EQ(a->CG50, nullptr);
  EXPECT_EQ(a->Additions, nullptr);  // the entry has no additions child
  // A second child of the same entry joins after the first. Adding it does not move the binding;
  // AfterLoaded has to run again to pick the later one.
  TFinItem* second = f.NewItem(a->CG->Entry(), a);
  a->AfterLoaded();
  EXPECT_EQ(a->CG, second);
  // A child converted from a rental is never bound.
  second->SpecProps().SetValue("RPConvItemID", "7");
  // Index 4 is the first child of the gain entry, so this line depends on the order in which the
  // fixture creates the children. With the later child skipped, the binding falls back to this
  // one.
  TFinItem* first = a->Children[4];
  a->AfterLoaded();
  EXPECT_EQ(a->CG, first);
}

TEST(Asset, PrincipalResidenceNeedsAHomeWithABuySellChildAndNoGain) {
  AssetFixture f;
  TAsset* home = f.NewAsset(f.Entries.Home, 2020, 2040, 500000, {{f.Paul, 50}, {f.Mary, 50}});
  EXPECT_FALSE(home->PrincipalResidenceInYear(2025, false));  // "CG" not "NO": gains apply
  home->BuySell->SpecProps().SetValue("CG", "NO");
  EXPECT_TRUE(home->PrincipalResidenceInYear(2025, false));
  // The end year itself still counts, even when asked about the year's end.
  EXPECT_TRUE(home->PrincipalResidenceInYear(2040, true));
  EXPECT_FALSE(home->PrincipalResidenceInYear(2041, false));  // outside its years
  EXPECT_FALSE(home->PrincipalResidenceInYear(2019, false));
  // One owner's own setting wins over the asset's.
  home->BuySell->SpecProps().SetValue("CG" + std::to_string(f.Mary->ID), "YES");
  // Mary's setting alone is enough: one owner with taxable gains takes the status from the whole
  // home, although Paul still has "NO".
  EXPECT_FALSE(home->PrincipalResidenceInYear(2025, false));
  // Converted to a rental in 2030: a residence through 2030, at the year's end through 2029.
  home->BuySell->SpecProps().SetValue("CG" + std::to_string(f.Mary->ID), "");
  home->SetConversionDate(EncodeDate(2030, 7, 1));
  EXPECT_TRUE(home->PrincipalResidenceInYear(2030, false));
  EXPECT_FALSE(home->PrincipalResidenceInYear(2030, true));
  EXPECT_TRUE(home->PrincipalResidenceInYear(2029, true));
  EXPECT_FALSE(home->PrincipalResidenceInYear(2031, false));
  // Personal property is never a residence; neither is a home without a buy-sell child.
  TAsset* boat = f.NewAsset(f.Entries.PersProp, 2020, 2040, 10000, {{f.Paul, 100}});
  boat->BuySell->SpecProps().SetValue("CG", "NO");
  EXPECT_FALSE(boat->PrincipalResidenceInYear(2025, false));
  // The role pointer can be null, so the residence check has to cope with that and answer no.
  home->BuySell = nullptr;
  EXPECT_FALSE(home->PrincipalResidenceInYear(2025, false));
}

TEST(Asset, OwnedByWillOrTransferFromTheFirstYearThePartyHoldsAShare) {
  AssetFixture f;
  TAsset* a = f.NewAsset(f.Entries.Home, 2020, 2030, 100000, {{f.Paul, 100}});
  // The value is put on the year before Mary's first share. Her expected amount is 40 % of this
  // 200,000, which is 80,000.
  a->Ownership->PayByYear(2024)->SetNomVal(200000);
  TPay* p = a->Ownership->PayByYear(2025);
  p->Clear();
  p->AddShare(f.Paul, 60);
  p->AddShare(f.Mary, 40);
  TDateTime d = 0;
  double v = 0;
  // Date and value come back through the last two arguments. The date is 1 January of the first
  // year in which the party holds a share.
  a->GetOwnedByWillOrTransferDateAndValue(f.Mary->ID, d, v);
  EXPECT_EQ(d, EncodeDate(2025, 1, 1));
  EXPECT_DOUBLE_EQ(v, 80000);
  // A party that never holds a share keeps the item's start and value.
  a->GetOwnedByWillOrTransferDateAndValue(f.Kid->ID, d, v);
  EXPECT_EQ(d, a->dtStart());
  EXPECT_DOUBLE_EQ(v, 100000);
}

TEST(CCAClasses, FirstYearFactorsByClassAndYear) {
  // The years sit on both sides of the steps: class 10 falls from 1.5 to 1.0 between 2023 and
  // 2024, and from 1.0 to 0.5 between 2027 and 2028.
  struct Case {
    double Class;
    int Year;
    double Factor;
  } cases[] = {{10, 2023, 1.5},  {10, 2024, 1.0},    {10, 2027, 1.0}, {10, 2028, 0.5},
               {54, 2023, 2.33}, {54, 2025, 1.5},    {54, 2026, 0.8333}, {54, 2028, 0.5},
               {55, 2024, 0.875}, {56, 2027, 0.55},  {1, 2025, 0.5},  {-3, 2026, 1.0}};
  AssetFixture f;
  TAsset* a = f.NewAsset(f.Entries.PersProp, 2020, 2040, 1000, {{f.Paul, 100}});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Class) + " in " + std::to_string(c.Year));
    a->SpecProps().SetValue("Class", zq::FloatToStrDot(c.Class));
    // The factor is looked up by table row, not by class number, so GetRateInd must be asked again
    // after each change of "Class".
    EXPECT_DOUBLE_EQ(TAsset::CCAFirstYearFactor(a->GetRateInd(), c.Year), c.Factor);
  }
}

TEST(CCAClasses, UnknownClassTakesTheFirstRowAndAMissingOneClassZero) {
  AssetFixture f;
  TAsset* a = f.NewAsset(f.Entries.PersProp, 2020, 2040, 1000, {{f.Paul, 100}});
  // No class is set yet. Row 3 has rate 0, so an asset without a class earns no allowance.
  EXPECT_EQ(a->GetRateInd(), 3);
  EXPECT_DOUBLE_EQ(TAsset::CCAClassTable()[3].Rate, 0);
  a->SpecProps().SetValue("Class", "77");
  // A class that is not in the table lands on row 0, whose rate is 7 and not 0: unknown and
  // missing classes behave differently.
  EXPECT_EQ(a->GetRateInd(), 0);
  EXPECT_DOUBLE_EQ(TAsset::CCAClassTable()[0].ClassNo, -1);
  EXPECT_DOUBLE_EQ(TAsset::CCAClassTable()[0].Rate, 7);
  // Class numbers can have a fraction: "10.1" has its own row and must not be cut down to 10.
  a->SpecProps().SetValue("Class", "10.1");
  EXPECT_EQ(a->GetRateInd(), 13);
}

TEST(CCAClasses, ImmediateExpensingUsesWhatIsLeftOfTheLimit) {
  AssetFixture f;
  TAsset* a = f.NewAsset(f.Entries.PersProp, 2020, 2040, 1000, {{f.Paul, 100}});
  a->SpecProps().SetValue("Class", "8");
  EXPECT_TRUE(a->SubjectToImmediateExpensing());
  TIndDblList other;
  other.PutVal(2024, 400000);
  // The limit is passed as a variable because the call lowers it by the amount expensed. Of
  // 1,500,000, the other assets' 400,000 and this asset's 1,100,000 leave 0.
  double limit = 1500000;
  // 1,100,000 left; 1,200,000 added: 1,100,000 expensed at 75 %, the rest at the class rate.
  const double cca = a->CalcImmediateExpensingCCA(2024, other, 1200000, 0.2, limit);
  EXPECT_DOUBLE_EQ(cca, 1100000 * 0.75 + 100000 * 0.2);
  EXPECT_DOUBLE_EQ(limit, 0);
  a->SpecProps().SetValue("Class", "1");
  EXPECT_FALSE(a->SubjectToImmediateExpensing());
}

}  // namespace

namespace {

using namespace zq;
using zqtest::AssetFixture;

TEST(NewAsset, DefaultsOfANewResidence) {
  AssetFixture f;
  // The default beneficiaries ask the model for an alternative one: none here.
  TAsset* home = f.NewAsset(f.Entries.Home, 2010, 2060, 300000, {{f.Paul, 100}});
  home->BuySell->SpecProps().SetValue("CG", "NO");
  TAsset* second = f.NewAsset(f.Entries.Home, 2024, 2060, 250000, {{f.Paul, 100}});
  // The setup values are added up into "CurVal": 1000 + 2500.5 = 3500.5, and the unreadable "x"
  // adds nothing.
  second->SpecProps().SetValue("SetupVals", "1000,2500.5,x");
  second->BuySell->SpecProps().SetValue("CG", "NO");  // entered as the principal residence too
  TSharesList owners;
  owners.AddShare(f.Paul, 100);
  // This has to come after "CG" is set on both homes, since it looks at the first home and turns
  // the second one's "NO" into "YES".
  second->AfterNewCreated(&owners);
  EXPECT_EQ(second->SpecProps().Values("CurVal"), "3500.5");
  EXPECT_EQ(second->BuySell->SpecProps().Values("BUY"), "250000");
  EXPECT_TRUE(second->BuySell->UseParentOwners());
  EXPECT_TRUE(second->PropertyTaxes->UseParentOwners());
  EXPECT_EQ(second->SpecProps().Values("AccTaxPayInt"), "0");
  // The first home is the principal residence already: the second one has gains.
  EXPECT_EQ(second->BuySell->SpecProps().Values("CG"), "YES");
}

}  // namespace

namespace {

using namespace zq;
using zqtest::AssetFixture;

TEST(TrustAsset, TheTaxYearOfTheEndMovesDuringTheTrustsFirstThreeYears) {
  // Trust1 starts on 1 June 2005: dates up to the end of 2008 move forward by 13 - 6 months.
  struct Case {
    // Seven months after August 2008 is March 2009, hence tax year 2009, while March 2007 only
    // reaches October 2007. August 2010 lies past the window and stays in 2010, though seven
    // months more would have made it 2011.
    int Y, M, D, TaxYear;
  } cases[] = {{2007, 3, 15, 2007}, {2008, 8, 1, 2009}, {2008, 12, 31, 2009}, {2010, 8, 1, 2010}};
  AssetFixture f;
  TAsset* a = f.NewAsset(f.Entries.Home, 2006, 2020, 100000, {{f.Trust, 100}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Y * 100 + c.M);
    // The call below is given only the year, so the month has to come from the end date set here.
    a->SetdtEnd(EncodeDate(c.Y, c.M, c.D));
    EXPECT_EQ(a->GQTaxYearForBasedOnEndDateEntry(c.Y, f.Trust), c.TaxYear);
  }
}

TEST(TrustAsset, LiabilitiesArePaidOffUnlessTheTrustOrCorporationTakesThemOver) {
  AssetFixture f;
  TAsset* a = f.NewAsset(f.Entries.Home, 2020, 2030, 100000, {{f.Paul, 100}});
  EXPECT_TRUE(a->PayOffLiabilitiesOnEndDate());
  EXPECT_FALSE(a->IsTransferredToCorpOrTrust());
  TBenef t;
  t.DspType = DSPTRANSTRUST;
  t.DspParty = f.Trust;
  t.SetDspDate(EncodeDate(2030, 12, 31));
  a->EncodeDisp(&t, -1, -1);
  EXPECT_TRUE(a->IsTransferredToCorpOrTrust());
  EXPECT_TRUE(a->PayOffLiabilitiesOnEndDate());
  // The transfer alone still pays the liabilities off; this flag is what hands them over. The
  // asset sees the change only once the record is encoded again.
  t.DSPTransferLiab = true;
  a->EncodeDisp(&t, -1, -1);
  EXPECT_FALSE(a->PayOffLiabilitiesOnEndDate());
}

}  // namespace

namespace {

using namespace zq;
using zqtest::AssetFixture;

TEST(Asset, ValuesOfAPartyShare) {
  AssetFixture f;
  TAsset* a = f.NewAsset(f.Entries.Home, 2022, 2040, 100000, {{f.Paul, 60}, {f.Mary, 40}});
  // The single 10 % rate of 2022 serves all three years: 100,000 * 1.1 * 1.1 * 1.1 = 133,100, of
  // which Paul's 60 % is 79,860.
  f.AddPay(a->Rate, 2022, 10);
  // Grown once for each year from the start to the current year: 2022, 2023 and 2024.
  EXPECT_NEAR(a->GetValueOnNAClass(f.Paul), 133100 * 0.6, 1e-6);
  EXPECT_DOUBLE_EQ(a->GetValueOnNAClass(f.Kid), 0);
  // Up to the year before a transfer, the last year that was no principal-residence year.
  for (int y = 2024; y <= 2027; ++y) a->Ownership->PayByYear(y)->SetNomVal(1000.0 * y);
  // For a transfer in 2027 the search starts at 2026, whose value is 2,026,000; half of it is
  // 1,013,000. The last argument, 999, is the amount to return when no such year is found.
  EXPECT_DOUBLE_EQ(a->CalcPrincipalResTransferredCG(2027, 50, 999), 2026 * 1000 * 0.5);
  a->BuySell->SpecProps().SetValue("CG", "NO");
  EXPECT_DOUBLE_EQ(a->CalcPrincipalResTransferredCG(2027, 50, 999), 999);
  EXPECT_DOUBLE_EQ(a->CalcPrincipalResTransferredCG(2024, 50, 999), 999);
}

}  // namespace

// What the model's report services and the recalculation read of an asset come from the asset
// itself; an item of another class answers nothing.
TEST(Asset, ThePlansNeighbourCallsReadTheAssetItself) {
  AssetFixture f;
  TAsset* a = f.NewAsset(f.Entries.Home, 2020, 2040, 500000, {{f.Paul, 100}});
  TFinItem* other = a->BuySell;
  // The list object exists from the start, but while it is empty the call answers null, so callers
  // must test the pointer.
  EXPECT_EQ(recalc::TransferredFrom(a), nullptr) << "no settlors";
  a->slTransferredFromList->AddShare(f.Mary, 100);
  // The answer is the asset's own list and not a copy; the asset keeps ownership of it.
  EXPECT_EQ(recalc::TransferredFrom(a), a->slTransferredFromList.get());
  EXPECT_EQ(recalc::TransferredFrom(other), nullptr);
}
