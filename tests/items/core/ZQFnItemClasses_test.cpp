/*
 * Checks the table that turns an entry's class number into the class of item to build.
 * ItemClassForEntry reads ItemClassNo from the entry and picks a registry row, the row leads to a
 * class descriptor, and the descriptor creates the object. Descriptors also carry the inheritance
 * tree, so a class test can be answered without the C++ type. The tests follow that path in both
 * directions: number to class, class back to number, name to descriptor, and finally real items
 * made through the plan fixture. Stored entries select their class by row position, so moving a
 * row changes what existing numbers build.
 */
#include "items/core/ZQFnItemClasses.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <typeinfo>

#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnOwned.h"
#include "items/corporate/ZQFnPCShares.h"
#include "items/plans/ZQFnRetPlan.h"
#include "items/plans/ZQFnRRSP.h"
#include "items/plans/ZQFnTFSA.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;

// The class of every registry row, by ItemClassNo, as the chart of entries numbers them.
const char* const kRowNames[kItemClassRows] = {
    "TFinItem", "TAsset", "TClassAsset", "TAssetHeader", "TPortfolio", "TMortgage", "TInsurance",
    "TChildCare", "TBusiness", "TAddition", "TGroup", "TEducation", "TResidence", "TEstate",
    "TChildCare1", "TEmployee", "TBuyLease", "TEligCap", "TFranch", "TLineOfCredit",
    "TBankAccount", "TCreditCard", "TPCDebt", "TPCShares", "TRentProp", "TFinanced", "TBusBuild",
    "TInvMort", "TRetPlan", "TInsurance100", "TRESP", "TInsuranceWL", "TInsuranceUL",
    "TCIInsurance", "TLTCInsurance", "TDInsurance", "TPartnership", "TRRIF", "TLRIF", "TDPSP",
    "TAnnuity", "TCustomDetailsItem", "TInsBLoan", "TInsPLoan", "TScholarship", "TInsuranceULPlus",
    "TDBP", "TOAS_CPP", "TIPP", "TDCP", "TRRSP", "TRRSPTaxInfo", "TLLP", "THBP", "TGIS",
    "TRevMortgage", "TJointLSExp", "TArrears", "TStockOption", "TLSExp", "TESPP", "TDonShares",
    "TInsuranceGT", "TMaxInflItem", "TTaxShelter", "TQuitOnBirthday", "TMortgage100", "TPMF",
    "TEducationSimple", "TPortfolioX", "TCIInsuranceOwnership", "TAssetAppr", "TAssetDepr",
    "TAdoptExp", "TCNIL", "TCasualEmpInc", "TDependantInc", "THInsurance", "TNonCapLoss",
    "TNonCapLoss", "TFarmLoss", "TRJClassAsset", "TRJEligCap", "TRJFranch", "TCCShares",
    "TCorpValue", "TJVOwnership", "TSBD", "TRDTOH", "TDonPropList", "TFilmCredit", "TRJResAB",
    "TRJResBC", "TRJResMB", "TRJResNB", "TRJResNL", "TRJResNS", "TRJResON", "TRJResPE", "TRJResQC",
    "TRJResSK", "TRJResNT", "TRJResNU", "TRJResYT", "TCDiv", "TCrdUse", "TITCCfwd", "TRJResidence",
    "TRJPartInt", "TJVAsset", "TJVRentProp", "TRJEmpSal", "TRJCPP", "TRJEmplIns", "TRJWCB",
    "TRJDCP", "TRJKeyEmplExp", "TRJDBP", "TRJDBPContrib", "TRJIPPContrib", "TRJRCAContrib",
    "TRJDPSP", "TRetPlanOwnership", "TInsBenefits", "TRetPlanCon", "TJQShares", "TRJRRSP",
    "TRJSERP", "TRJSERPBenefits", "TRJSERPHdr", "TSERP", "TRJEPSP", "TJQPartInt", "TEPSP",
    "TJQJVInt", "TRJLoanToShareholder", "TLoanFromCorp", "TCCDebt", "TJQDebt", "TCorpDebt",
    "TCorpShare", "TCorpDInsurance", "TCorpCIInsurance", "TRJEmpLossExp", "TCorpBODInsurance",
    "TJQDInsurance", "TJQCIInsurance", "TTFSA", "TTFSALoan", "TInsuranceOT",
    "TBalanceSheetDetails", "TPartnershipAddCapital", "TRJEmplSW", "TRJEmplInsGeneral", "TRJCPPGE",
    "TJQJVAsset", "TJQJVRentProp", "TJQLIInsurance", "TABILs", "TPortfolioSeg", "TOtherDed",
    "TIncomeTrBenef", "TCapitalTrBenef", "TTrSettlor", "TInstallments", "TTrBenefAllocation",
    "TGQInsurance", "TGQTrustInt", "TGMWP", "TGQPartInt", "TSpousalMortgage", "TStudentMortgage",
    "TGMWPDeposits", "TTaxIncDedLoss", "TStudentLoan", "TPortTransIn", "TEducationExpense",
    "TREIT", "TSARs", "TStockUnits", "TIPPImp", "TTrBeneficiaryImp", "TShDirectorFees",
    "TTrAutoWD", "TTaxableDisabilityUS", "TAlimonyUS", "TMedicalUS", "TIncomeUS", "TAdoptExpUS",
    "TRJExpensesHeader", "TRJLifeAnnuity", "TPortfolioITF", "TDBPCommute", "TRDSP",
    "TInvInterCorpLoan", "TInterCorpLoan", "TPortfolioFees", "TInventory", "TAlterEgoTrustTax",
    "TAccruedTaxes", "TLoanToBenef", "TReceiveHelp", "TRetPlanESPP", "TJointPortfolio",
    "TRJLoanFromShareholderForCDADeclared", "TLoanToCorp", "TInternationalTaxes",
    "TIncomeExpenses", "TPlanningFees", "TBusinessExpenses", "TGQIPPContrib", "TRRSPDeduction",
    "TPartnershipPaid", "TPortfolioFundEmployeeIncome", "TInsSBLoan", "TInsShareholderBLoan",
    "TUSSocialSecurity", "TALDA", "TFinItem", "TRetPlanConWithRatedHandler", "TFinItem",
    "TTrustDistributions", "TLoanToPartnership", "TFinItem", "TFHSA", "TFinItem", "TFinItem",
    "TFinItem", "TFinItem", "TFinItem", "TFHSADeduction", "TEPSPPlan", "TRedemptionsList",
    "TFinItem", "TFinItem", "TRJKeyEmplExpRRSP", "TFinItem", "TFinItem", "TFinItem", "TFinItem",
    "TFinItem", "TFinItem", "TFinItem", "TAggregatedFees", "TImpRJInsurance", "TAgriInvestProgram",
    "TAgriInvestProgramCon", "TVariableAnnuity",
};

TEST(ItemClassRegistry, EveryRowNamesItsClass) {
  // The name array is sized by kItemClassRows. Too many names would not compile, while a row added
  // to the registry without a name here leaves a null pointer at the end of the array, so the two
  // tables have to grow together.
  for (int row = 0; row < kItemClassRows; ++row) {
    SCOPED_TRACE(row);
    // An ASSERT, because the next line dereferences the row; SCOPED_TRACE adds the row number to
    // the failure message.
    ASSERT_NE(ItemClassRow(row), nullptr);
    EXPECT_EQ(ItemClassRow(row)->ClassName(), kRowNames[row]);
  }
}

// The last row is 247, so 248 and 100000 lie past the table and the negative numbers before it;
// these fall back to TFinItem instead of failing. 218 gives TFinItem for a different reason: the
// row itself names that class. 78 and 79 are two rows that share one class.
TEST(ItemClassRegistry, ClassForEntryNumbers) {
  TEntry e;
  struct Case {
    std::int32_t No;
    const char* Class;
  } cases[] = {{0, "TFinItem"},   {-1, "TFinItem"}, {-5000, "TFinItem"},   {248, "TFinItem"},
               {100000, "TFinItem"}, {1, "TAsset"},  {218, "TFinItem"},
               {219, "TRetPlanConWithRatedHandler"}, {247, "TVariableAnnuity"},
               {78, "TNonCapLoss"}, {79, "TNonCapLoss"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.No);
    e.ItemClassNo = c.No;
    EXPECT_EQ(ItemClassForEntry(&e)->ClassName(), c.Class);
  }
}

// The reverse lookup answers the first row that holds the class, so it does not undo
// ItemClassForEntry for repeated classes: row 79 gives TNonCapLoss, and TNonCapLoss gives 78.
// TFinItem fills many rows and still answers 0.
TEST(ItemClassRegistry, IndexOfClass) {
  EXPECT_EQ(ItemClassIndex(TFinItem::ClassInfo()), 0);
  EXPECT_EQ(ItemClassIndex(ItemClassByName("TNonCapLoss")), 78);
  // TOwned has a descriptor but no row, since it serves as a base class. The result is -1, the
  // same as for a null class, so callers must test for it before using the number as a row.
  EXPECT_EQ(ItemClassIndex(TOwned::ClassInfo()), -1);
  EXPECT_EQ(ItemClassIndex(nullptr), -1);
  EXPECT_EQ(ItemClassIndex(TRRSP::ClassInfo()), 50);
  EXPECT_EQ(ItemClassIndex(TFinanced::ClassInfo()), 25);
}

TEST(ItemClassRegistry, DescriptorsFormOneTree) {
  // Names are unique, every chain ends at TFinItem, and every placeholder makes a built class
  // that is one of its ancestors.
  std::set<std::string> names;
  // This walks the descriptor ids, not the registry rows. It therefore also covers classes without
  // a row, and meets a class with several rows once.
  for (int id = 0; id < icl::Count; ++id) {
    TItemClass c = ItemClassOf(icl::TItemClassId(id));
    SCOPED_TRACE(std::string(c->ClassName()));
    EXPECT_TRUE(names.insert(std::string(c->ClassName())).second);
    // The lookup must return the very same pointer, because descriptors are compared by address
    // elsewhere in these tests.
    EXPECT_EQ(ItemClassByName(c->ClassName()), c);
    EXPECT_TRUE(c->InheritsFrom(TFinItem::ClassInfo()));
    // For a placeholder this is the class whose object is really made. TRJExpensesHeader, for
    // example, builds a TFinItem.
    TItemClass built = c->BuiltClass();
    ASSERT_NE(built, nullptr);
    EXPECT_FALSE(built->IsPlaceholder());
    EXPECT_TRUE(c->InheritsFrom(built));
  }
  // An unknown name gives null, unlike an unknown number, which falls back to TFinItem. Callers of
  // the name lookup need their own null check.
  EXPECT_EQ(ItemClassByName("TNoSuchClass"), nullptr);
  EXPECT_EQ(TFinItem::ClassInfo()->ClassParent(), nullptr);
}

// The table tests ancestry at any distance, not only direct parents. TJQShares reaches TOwned
// through TPCShares, TAsset and TFinanced, and the rows cover that chain link by link. The false
// rows fix the limits, such as TMortgage standing outside the TFinanced branch.
TEST(ItemClassRegistry, ParentsOfKnownClasses) {
  struct Case {
    const char* Class;
    const char* Ancestor;
    bool Inherits;
  } cases[] = {{"TFinanced", "TOwned", true},     {"TAsset", "TFinanced", true},
               {"TPCShares", "TAsset", true},      {"TJQShares", "TPCShares", true},
               {"TRRSP", "TDCP", true},            {"TTFSA", "TRetPlan", true},
               {"TRDSP", "TPortfolio", true},      {"TPortfolioSeg", "TPortfolioX", true},
               {"TSpousalMortgage", "TMortgage", true}, {"TInsurance100", "TInsurance", true},
               {"TTrust", "TFinItem", false},     {"TMortgage", "TFinanced", false},
               {"TAsset", "TPortfolio", false},   {"TRetPlanConWithRatedHandler", "TRetPlanCon", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Class) + " / " + c.Ancestor);
    TItemClass cls = ItemClassByName(c.Class);
    TItemClass anc = ItemClassByName(c.Ancestor);
    // A name without a descriptor can only stand for "does not inherit". A row that expects true
    // fails here instead of calling InheritsFrom on a null pointer.
    if (!cls || !anc) {
      EXPECT_FALSE(c.Inherits);
      continue;
    }
    EXPECT_EQ(cls->InheritsFrom(anc), c.Inherits);
  }
}

TEST(ItemClassRegistry, PlaceholderMakesNearestBuiltBaseWithItsOwnDescriptor) {
  zqtest::PlanFixture fx;
  // TRJExpensesHeader is a placeholder: the object is a plain TFinItem that answers the
  // TRJExpensesHeader descriptor, so both class tests hold for it.
  fx.AddEntry(190, ItemClassIndex(ItemClassByName("TRJExpensesHeader")), 2);
  // The item's class comes from its entry: ItemClassIndex supplied the row number stored in entry
  // 190, and creation follows that number back to the descriptor.
  TFinItem* hdrItem = fx.NewItem(190);
  EXPECT_TRUE(ItemClassByName("TRJExpensesHeader")->IsPlaceholder());
  EXPECT_EQ(hdrItem->ItemClass(), ItemClassByName("TRJExpensesHeader"));
  EXPECT_TRUE(hdrItem->ItemClass()->InheritsFrom(ItemClassByName("TFinItem")));
  // Dereferencing makes typeid look at the dynamic type, so this proves the object is exactly a
  // TFinItem and not a class derived from it. Code that needs the placeholder's identity must ask
  // ItemClass(), as a C++ cast cannot find it.
  EXPECT_EQ(typeid(*hdrItem), typeid(TFinItem));
  // A formerly placeholder plan row now makes its own class.
  EXPECT_FALSE(ItemClassByName("TSERP")->IsPlaceholder());
  // A built row makes its own class.
  TFinItem* asset = fx.NewItem(103);
  EXPECT_FALSE(TAsset::ClassInfo()->IsPlaceholder());
  EXPECT_NE(ItemAs<TAsset>(asset), nullptr);
  TFinItem* fin = fx.NewItem(101);
  EXPECT_EQ(fin->ItemClass(), TFinanced::ClassInfo());
  // Ancestry runs one way: TAsset inherits from TFinanced, so a plain TFinanced item must not pass
  // as an asset.
  EXPECT_FALSE(fin->ItemClass()->InheritsFrom(TAsset::ClassInfo()));
  TFinItem* hdr = fx.NewItem(102);
  EXPECT_NE(ItemAs<TAssetHeader>(hdr), nullptr);
}

TEST(ItemClassRegistry, CanBeCreatedHasNoObjectionInTheBase) {
  zqtest::PlanFixture fx;
  // The question goes to the descriptor, so no TRRSP item has to exist first; the fixture only
  // supplies the model.
  EXPECT_EQ(ItemClassByName("TRRSP")->CanBeCreated(fx.Model.get(), 2), "");
}

}  // namespace
