// Picture and diagram names of the model folder, chart and search labels, the item a chart shows
// an item under, the rollover test and the test run.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/ZQFnDecl.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/assets/ZQFnAsset.h"
#include "items/more/ZQFnTrustItems.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModels.h"
#include "model/ZQFnModelData.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "platform/ZQFiles.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/RecalcFakes.h"
#include "tests/common/TestUtil.h"

namespace {

using namespace zq;

// Checks the texts and file names a model derives from its folder, its items and their entries,
// and two services that depend on the state of the plan. The file name test builds its models by
// hand, because the names depend on the model's record being in its list. The label and chart
// tests each build a fresh LabelPlan, whose items have names that differ from the expected labels
// wherever the label comes from elsewhere. The last test puts a fake engine in place of the
// calculation and reads back the files written.
int LabelRow(const char* cls) { return ItemClassIndex(ItemClassByName(cls)); }

TEST(ModelFileNames, PicturesAndDiagramsOfTheModelFolder) {
  zqtest::PlanFixture fx;
  TModels list("/plans", "db", "Main");
  list.Add("Main", -1, NEEDS_NONE, 0);
  TModelData md(PROD_RJ, list.Get(0), &list, &list, nullptr, "", fx.Chart.get());
  const std::string folder = list.Path(0);
  // The number -1 stands for all pictures of a kind and puts a * in the name; a real number is
  // written out, as in P3.jpg below.
  EXPECT_EQ(md.PartyPicName(-1), folder + "P*.jpg");
  EXPECT_EQ(md.ItemPicName(-1), folder + "F*.jpg");
  EXPECT_EQ(md.RootPicName(-1), folder + "R*.jpg");
  EXPECT_EQ(md.PartyPicName(3), folder + "P3.jpg");
  // A corporate plan's diagrams carry the personal product's extension.
  const std::string ext = "." + ProdConsts[PROD_KX].EXT_MAP;
  // The participant's number and the word Total are optional parts of the name: Paul and true give
  // RJMap2Total, while no participant and false leave just KXMap.
  EXPECT_EQ(md.ModelMapName(fx.Paul, "RJ", true), folder + "RJMap2Total" + ext);
  EXPECT_EQ(md.ModelMapName(nullptr, "KX", false), folder + "KXMap" + ext);
  EXPECT_EQ(md.ModelWillMapName(3), folder + "WillMap3" + ext);

  // A model whose record is not in its list, or without a list, names nothing.
  TModelInfoRec stray;
  // This model has a list and a record, but the record was never added to that list, so no folder
  // can be found for it.
  TModelData outside(PROD_KX, &stray, &list, &list, nullptr, "", fx.Chart.get());
  TModelData none(PROD_KX, nullptr, nullptr, nullptr, nullptr, "", fx.Chart.get());
  for (const TModelData* m : {&outside, &none}) {
    EXPECT_EQ(m->PartyPicName(-1), "");
    EXPECT_EQ(m->ItemPicName(5), "");
    EXPECT_EQ(m->RootPicName(1), "");
    EXPECT_EQ(m->ModelMapName(fx.Paul, "KX", false), "");
    EXPECT_EQ(m->ModelWillMapName(2), "");
  }
}

// A personal plan with an investment account and its fee children, an asset with an expense, a
// policy with a loan, a group and items whose entries decide how they are charted.
struct LabelPlan {
  zqtest::PlanFixture fx;
  TFinItem* Account = nullptr;
  TFinItem* Fee = nullptr;
  TFinItem* Interest = nullptr;
  TFinItem* Cottage = nullptr;
  TFinItem* Taxes = nullptr;
  TFinItem* Unnamed = nullptr;
  TFinItem* Policy = nullptr;
  TFinItem* Loan = nullptr;
  TFinItem* Both = nullptr;

  LabelPlan() {
    TEntry* acc = fx.AddEntry(948, LabelRow("TPortfolio"), 2);
    // The two children of the account get the same kind of entry apart from the ID and the class
    // number. The item under 3001 is named "Fees" below but labelled "Management Fee", so its
    // label does not come from its own name.
    fx.AddEntry(3001, -53, 2, FP_ALL, acc);
    fx.AddEntry(3002, -66, 2, FP_ALL, acc);
    TEntry* asset = fx.AddEntry(1, LabelRow("TAsset"), 2);
    fx.AddEntry(3003, 0, 2, FP_ALL, asset)->fName = "Property taxes";
    fx.AddEntry(-3004, 0, 2, FP_ALL, asset);  // no name
    TEntry* policy = fx.AddEntry(3005, LabelRow("TInsurance"), 2);
    fx.AddEntry(3006, LabelRow("TInsPLoan"), 2, FP_ALL, policy);
    TEntry* both = fx.AddEntry(3007, 0, 2, FP_ALL, fx.Entry(100));
    // This property of the entry does two things: the label joins the names of parent and item,
    // and the item is charted as itself instead of under its parent.
    both->SpecProps.SetValue("CHARTNAMEPARENTANDSELF", "1");
    Account = Named(fx.NewItem(948), "Savings");
    Fee = Named(fx.NewItem(3001, Account), "Fees");
    Interest = Named(fx.NewItem(3002, Account), "Interest");
    // The repeated blanks are deliberate: labels are expected with single blanks, here and for the
    // policy below.
    Cottage = Named(fx.NewItem(1), "My   Cottage");
    Taxes = Named(fx.NewItem(3003, Cottage), "Taxes");
    Unnamed = Named(fx.NewItem(-3004, Cottage), "Repairs");
    Policy = Named(fx.NewItem(3005), "Whole   Life");
    Loan = Named(fx.NewItem(3006, Policy), "Advance");
    Both = Named(fx.NewItem(3007, fx.NewItem(100)), "Part");
    Both->Parent()->SetName("Whole");
  }
  static TFinItem* Named(TFinItem* fi, const std::string& name) {
    fi->SetName(name);
    return fi;
  }
};

// The policy loan is the one row where the two labels differ. A chart shows its own name,
// "Advance", while the search label is built from the policy's name and a fixed text.
TEST(ItemLabels, ChartAndSearchLabels) {
  LabelPlan p;
  struct Case {
    const char* what;
    TFinItem* item;
    std::string chart, search;
  } cases[] = {
      {"management fee", p.Fee, "Savings - Management Fee", "Savings - Management Fee"},
      {"interest", p.Interest, "Savings - Interest", "Savings - Interest"},
      {"expense of an asset", p.Taxes, "My Cottage - Taxes", "My Cottage - Taxes"},
      {"asset, blanks collapsed", p.Cottage, "My Cottage", "My Cottage"},
      {"policy loan", p.Loan, "Advance", "Whole Life - Policy Loan"},
      {"parent and self", p.Both, "Whole - Part", "Whole - Part"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TModelData::ItemChartLbl(c.item), c.chart);
    EXPECT_EQ(TModelData::ItemSearchLbl(c.item), c.search);
  }
  EXPECT_EQ(TModelData::ItemChartLbl(nullptr), "");
}

// In French the management fee takes the library's French text; an imported trust beneficiary's
// dividend and promissory-note rows take the trust's name.
TEST(ItemLabels, FrenchFeeAndImportedTrustRows) {
  LabelPlan p;
  TStringList french;
  french.Add("MF=Frais de gestion");
  {
    TFrenchLanguageGuard lang(true);
    TFrenchTextsGuard texts(&french);
    EXPECT_EQ(TModelData::ItemChartLbl(p.Fee), "Savings - Frais de gestion");
    // Without the library's texts the fee's part of the label is empty; it does not fall back to
    // the English words. The guards end with this block, so the trust rows below are labelled
    // outside them.
    TFrenchTextsGuard none(nullptr);
    EXPECT_EQ(TModelData::ItemChartLbl(p.Fee), "Savings - ");
  }
  TEntry* imp = p.fx.AddEntry(5900, LabelRow("TTrBeneficiaryImp"), 2);
  p.fx.AddEntry(-8848, 0, 2, FP_ALL, imp);
  p.fx.AddEntry(-9208, 0, 2, FP_ALL, imp);
  TFinItem* benef = p.fx.NewItem(5900);
  // The two children get no name of their own, and their entries differ only in the ID. The ID
  // therefore decides whether the trust's name stands alone or is followed by "Promissory Note".
  ItemAs<TTrBeneficiary>(benef)->SetTrustName("Family Trust");
  EXPECT_EQ(TModelData::ItemChartLbl(p.fx.NewItem(-8848, benef)), "Family Trust");
  EXPECT_EQ(TModelData::ItemChartLbl(p.fx.NewItem(-9208, benef)), "Family Trust Promissory Note");
}

TEST(ChartItem, OwnItemOrTheAncestorItIsShownUnder) {
  LabelPlan p;
  // A grandchild of an entry-150 item is charted under that item; an entry-1202 item under its
  // parent.
  TEntry* top = p.fx.AddEntry(150, 0, 2);
  TEntry* mid = p.fx.AddEntry(3010, 0, 2, FP_ALL, top);
  p.fx.AddEntry(3011, 0, 2, FP_ALL, mid);
  TFinItem* g = p.fx.NewItem(150);
  // Two levels below the entry-150 item, so the search for the chart item has to pass the unnamed
  // item in between instead of stopping at the direct parent.
  TFinItem* leaf = p.fx.NewItem(3011, p.fx.NewItem(3010, g));
  TEntry* wrap = p.fx.AddEntry(1202, 0, 2, FP_ALL, p.fx.Entry(100));
  TFinItem* plain = p.fx.NewItem(100);
  TFinItem* wrapped = p.fx.NewItem(wrap, plain);

  struct Case {
    const char* what;
    TFinItem* item;
    TFinItem* chart;
  } cases[] = {
      {"management fee is its own", p.Fee, p.Fee},
      {"interest is its own", p.Interest, p.Interest},
      {"child entry without a name", p.Unnamed, p.Cottage},
      {"expense of an asset", p.Taxes, p.Cottage},
      {"top-level item", p.Cottage, p.Cottage},
      {"parent and self", p.Both, p.Both},
      {"under entry 150", leaf, g},
      {"entry 1202", wrapped, plain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TModelData::ChartItem(c.item), c.chart);
  }
  EXPECT_EQ(TModelData::ChartItem(nullptr), nullptr);

  // The property-tax deferral child of an asset is its own chart item.
  ItemAs<TAsset>(p.Cottage)->PropertyTaxDeferral = p.Taxes;
  EXPECT_EQ(TModelData::ChartItem(p.Taxes), p.Taxes);
  EXPECT_EQ(TModelData::ChartItem(p.Unnamed), p.Cottage);
}

// The steps build on each other. An account of another class may go to the child at once; the RRSP
// is refused while the child has no special status, and still refused when the child is infirm
// without needing a caregiver.
TEST(RRSPCanBeTransferedTo, ChildrenOnlyWhenInfirmWithCaregiverOrWithADisabilityPlan) {
  zqtest::PlanFixture fx;
  TFinItem* rrsp = fx.NewItem(fx.AddEntry(1239, LabelRow("TRRSP"), 2));
  TFinItem* other = fx.NewItem(fx.AddEntry(2232, LabelRow("TPortfolio"), 2));
  TModelData& md = *fx.Model;
  EXPECT_TRUE(md.RRSPCanBeTransferedTo(other, fx.Kid));
  EXPECT_FALSE(md.RRSPCanBeTransferedTo(rrsp, fx.Mary));  // not a child or grandchild
  EXPECT_FALSE(md.RRSPCanBeTransferedTo(rrsp, fx.Kid));
  fx.Kid->SetInFirm(true);
  EXPECT_FALSE(md.RRSPCanBeTransferedTo(rrsp, fx.Kid));
  fx.Kid->SetRequiresCaregiver(true);
  EXPECT_TRUE(md.RRSPCanBeTransferedTo(rrsp, fx.Kid));
  // The caregiver flag stays set; only the infirm flag is cleared before the child is given a
  // disability plan of its own.
  fx.Kid->SetInFirm(false);
  TFinItem* rdsp = fx.NewItem(fx.AddEntry(6105, LabelRow("TRDSP"), 2));
  rdsp->ItemOwners = std::make_unique<TItemOwners>();
  rdsp->ItemOwners->AddShare(fx.Kid, kOwnerFlagOwner);
  EXPECT_TRUE(md.RRSPCanBeTransferedTo(rrsp, fx.Kid));
}

TEST(RunTest, WritesTaxLinesAndBalanceBesideTheModelAndRefusesPathsInTheID) {
  zqtest::TempDir tmp;
  TModelInfoRec rec;
  const std::string folder = tmp.Str() + "/";
  // The model's file path decides where the results go: RunTest writes beside this file, with the
  // test ID as the start of each name.
  zqtest::PlanFixture fx(PROD_RJ, folder + "FinItems.dat", nullptr, &rec);
  TRecalcCallsGuard quiet{zqtest::QuietRecalcCalls()};
  zqtest::FakeEngine engine;
  // Stands in for a real calculation by leaving one tax line and one balance amount in the model,
  // which must turn up in the two files.
  engine.Run = [](TModelData* md, const std::string&) {
    md->lTaxOutput.push_back(std::make_unique<TTaxData>("T1", 12.5, TTaxStyleSet{}));
    md->lTaxOutput.back()->Year = 2030;
    md->lTaxOutput.back()->PeopleID = 2;
    md->Balance->SummOrAdd("I1", 2030, 2, 100);
  };
  TEngineCallsGuard seam{engine.Table()};

  // These cover both kinds of slash, a colon and the parent folder. An ID becomes part of a file
  // name, so it has to be refused before the engine runs, which the empty call list confirms.
  for (const char* bad : {"../up", "sub/x", "sub\\x", "c:x", ".."}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(fx.Model->RunTest(bad), TModelData::EInvalidTestID);
  }
  EXPECT_TRUE(engine.Calls.empty());

  fx.Model->RunTest("t1");
  EXPECT_FALSE(engine.Calls.empty());
  EXPECT_NE(zqtest::ReadFileBytes(folder + "t1_TaxLines.txt").find("2030\t2\tT1\t12.5"), std::string::npos);
  EXPECT_NE(zqtest::ReadFileBytes(folder + "t1_BalLines.txt").find("I1"), std::string::npos);
  // No file with the ~ prefix may be left behind once the run has finished.
  EXPECT_FALSE(FileExists(folder + "~t1_TaxLines.txt"));
}

}  // namespace
