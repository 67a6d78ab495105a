// Anonymising a plan for handing it on, and the combined-income withdrawal setting.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/corporate/ZQFnPCShares.h"
#include "items/more/ZQFnTrustItems.h"
#include "model/ZQFnModelData.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/TestUtil.h"

namespace {

using namespace zq;
using zqtest::PlanFixture;
using zqtest::TempDir;
namespace fs = std::filesystem;

// The new names come from fClearedFirstName and fClearedLastName; Mary, who has none, keeps her
// name but still gets the placeholder PC. An item property is replaced when its whole value is an
// old name, while Description and FinItemNote are removed altogether.
TEST(ClearPersonalDataAndSave, ReplacesNamesAndDropsWhatIdentifiesTheClient) {
  TempDir dir;
  // The plan's folder must exist beforehand, because saving into a missing folder raises an error.
  fs::create_directories(dir.Path() / "plan" / "pics");
  PlanFixture fx(PROD_KX, (dir.Path() / "plan" / "FinItems.dat").string());
  // The spaces around the name must not prevent a match: Holder, stored as plain Paul, is still
  // replaced.
  fx.Paul->SetFirstName(" Paul ");
  fx.Paul->SetLastName("Smith");
  fx.Paul->fClearedFirstName = "Client";
  fx.Paul->fClearedLastName = "One";
  fx.Paul->Addr1 = "12 Elm Street";
  fx.Paul->Phone = "555-0100";
  fx.Paul->Email = "paul@example.org";
  const TDateTime birthday = fx.Paul->Birthday();
  fx.Mary->SetFirstName("Mary");  // no replacement names
  fx.Model->SpecProps.SetValue("Description", "The Smiths' plan");
  TFinItem* fi = fx.NewItem(100);
  fi->FName = "Paul's account";
  fi->SpecProps().SetValue("Holder", "Paul");
  fi->SpecProps().SetValue("Note", "Paul and Mary");
  fi->SpecProps().SetValue("FinItemNote", "call Paul on Monday");
  ASSERT_EQ(fx.Model->ClearPersonalDataAndSave(), TModelData::TSaveResult::Saved);
  EXPECT_EQ(fx.Paul->FirstName(), "Client");
  EXPECT_EQ(fx.Mary->FirstName(), "Mary");
  for (TParticipant* p : {fx.Paul, fx.Mary}) EXPECT_EQ(p->PC, "X0X 0X0");
  EXPECT_EQ(fx.Paul->Addr1 + fx.Paul->Phone + fx.Paul->Email, "");
  EXPECT_EQ(fx.Paul->Birthday(), birthday);  // ages drive the plan
  EXPECT_EQ(fx.Model->SpecProps.IndexOfName("Description"), -1);
  EXPECT_EQ(fi->SpecProps().Values("Holder"), "Client");
  EXPECT_EQ(fi->SpecProps().Values("Note"), "Paul and Mary");  // only whole values are replaced
  EXPECT_EQ(fi->SpecProps().IndexOfName("FinItemNote"), -1);
  // The item's name is not searched for old names but reset to the hint of its entry. That also
  // covers "Paul's account", which a match on whole values would miss.
  EXPECT_EQ(fi->FName, fi->oEntry->Hint());
  EXPECT_FALSE(fx.Model->ClearPersonalDataZOLT());
}

TEST(ClearPersonalDataAndSave, CleansPicturesOnlyInsideTheModelsOwnFolderTree) {
  TempDir dir;
  const fs::path plan = dir.Path() / "plan";
  const fs::path outside = dir.Path() / "elsewhere";
  fs::create_directories(plan / "pics");
  fs::create_directories(outside);
  zqtest::WriteFileBytes(plan / "pics" / "face.jpg", "x");
  zqtest::WriteFileBytes(plan / "keep.png", "x");
  zqtest::WriteFileBytes(outside / "other.jpg", "x");
  // The link lies inside the plan's folder but leads out of it, so a clean-up that followed it
  // would delete other.jpg.
  fs::create_directory_symlink(outside, plan / "link");
  {
    PlanFixture fx(PROD_KX, (plan / "FinItems.dat").string());
    ASSERT_EQ(fx.Model->ClearPersonalDataAndSave(), TModelData::TSaveResult::Saved);
  }
  EXPECT_FALSE(fs::exists(plan / "pics" / "face.jpg"));
  EXPECT_TRUE(fs::exists(plan / "keep.png"));
  EXPECT_TRUE(fs::exists(outside / "other.jpg"));  // the link is not followed
  // A model without a file cannot be saved and deletes nothing, wherever the process runs.
  zqtest::WriteFileBytes(plan / "again.jpg", "x");
  const fs::path cwd = fs::current_path();
  // With the plan's folder as working directory, an empty model path taken as a relative one would
  // lead the clean-up straight to again.jpg.
  fs::current_path(plan);
  {
    PlanFixture fx;
    EXPECT_ANY_THROW((void)fx.Model->ClearPersonalDataAndSave());  // nowhere to save to
    EXPECT_FALSE(fx.Model->ClearPersonalDataZOLT());
  }
  // The working directory belongs to the whole process, so it is put back before other tests run.
  // The checks above are EXPECTs, which do not leave the test when they fail, so this line is
  // still reached.
  fs::current_path(cwd);
  EXPECT_TRUE(fs::exists(plan / "again.jpg"));
}

// A plan holding an item of each share class and a trust beneficiary item: the body names that
// match a client's old name take the new one, the others the placeholder.
struct BodiesPlan {
  explicit BodiesPlan(const std::string& FileName) : fx(PROD_KX, FileName) {
    fx.Paul->SetFirstName("Paul");
    fx.Paul->SetLastName("Smith");
    fx.Paul->fClearedFirstName = "Client";
    fx.Paul->fClearedLastName = "One";
    fx.Paul->Addr1 = "12 Elm Street";
    fx.Paul->Email = "paul@example.org";
    fx.Model->SpecProps.SetValue("Description", "The Smiths' plan");
    const icl::TItemClassId classes[] = {icl::TCCShares, icl::TJQShares, icl::TStockOption, icl::TRJPartInt};
    std::int32_t entry = 910;
    for (icl::TItemClassId cls : classes) {
      // Each class gets an entry number of its own: 910 to 913 for the shares, then 914 and 915
      // for the beneficiaries.
      fx.AddEntry(entry, ItemClassIndex(ItemClassOf(cls)), 2);
      for (const char* corp : {"Smith", "Elm Holdings"}) {
        auto* sh = ItemAs<TPCShares>(fx.NewItem(entry));
        // ASSERT cannot be used in a constructor, so a failed cast is recorded and the item
        // skipped. The size checks in the next test then stop it before it uses an index that is
        // out of range.
        EXPECT_NE(sh, nullptr);
        if (!sh) continue;
        sh->FName = std::string(corp) + " shares";
        sh->fCorpName = corp;
        Shares.push_back(sh);
      }
      ++entry;
    }
    // An income and a capital beneficiary of a trust, each the child of a header (children are
    // reached too).
    const std::pair<icl::TItemClassId, const char*> benefs[] = {{icl::TIncomeTrBenef, "Paul"},
                                                                {icl::TCapitalTrBenef, "Family Trust"}};
    for (const auto& [cls, trust] : benefs) {
      fx.AddEntry(entry, ItemClassIndex(ItemClassOf(cls)), 2);
      auto* b = ItemAs<TTrBeneficiary>(fx.NewItem(entry, fx.NewItem(102)));
      EXPECT_NE(b, nullptr);
      if (!b) continue;
      b->fTrustName = trust;
      Benefs.push_back(b);
      ++entry;
    }
  }

  // Declared first, so it is ready before the lists below take pointers to items created through
  // it.
  PlanFixture fx;
  std::vector<TPCShares*> Shares;  // per class: the client's own name, then another
  std::vector<TTrBeneficiary*> Benefs;
};

TEST(ClearPersonalDataAndSave, EveryShareClassAndTrustBeneficiaryTakesTheNewNameOrThePlaceholder) {
  TempDir dir;
  fs::create_directories(dir.Path() / "plan");
  BodiesPlan plan((dir.Path() / "plan" / "FinItems.dat").string());
  ASSERT_EQ(plan.Shares.size(), 8u);
  ASSERT_EQ(plan.Benefs.size(), 2u);
  ASSERT_EQ(plan.fx.Model->ClearPersonalDataAndSave(), TModelData::TSaveResult::Saved);
  for (std::size_t i = 0; i < plan.Shares.size(); ++i) {
    TPCShares* sh = plan.Shares[i];
    SCOPED_TRACE(std::string(sh->ItemClass()->ClassName()));
    // Each class adds Smith first and Elm Holdings second, so even indexes carry the client's last
    // name and become One, odd ones the placeholder Corp.
    const std::string expected = i % 2 == 0 ? "One" : "Corp";
    EXPECT_EQ(sh->fCorpName, expected);
    EXPECT_EQ(sh->SpecProps().Values("CorpName"), expected);  // as the file holds it
    EXPECT_EQ(sh->FName, sh->oEntry->Hint());
  }
  // First names are matched too: Paul becomes Client, while Family Trust matches nobody and
  // becomes Trust.
  EXPECT_EQ(plan.Benefs[0]->fTrustName, "Client");
  EXPECT_EQ(plan.Benefs[1]->fTrustName, "Trust");
  EXPECT_EQ(plan.fx.Paul->FirstName(), "Client");
  EXPECT_EQ(plan.fx.Paul->Addr1, "");
  EXPECT_TRUE(fs::exists(dir.Path() / "plan" / "FinItems.dat"));
}

// Whether the save raises or is refused, the open plan is left as it was, so that the next
// ordinary save cannot store it half-anonymised.
TEST(ClearPersonalDataAndSave, APlanThatIsNotSavedIsLeftAsItWas) {
  const struct {
    const char* name;
    std::string file;
    // False must give Busy and no exception. That case also names a missing folder, so Busy shows
    // that the refusal comes before any attempt to write.
    bool canSave;
  } cases[] = {
      {"no file to save to", "", true},
      {"a folder that does not exist", "/nonexistent-folder/plan/FinItems.dat", true},
      {"a save held back", "/nonexistent-folder/plan/FinItems.dat", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BodiesPlan plan(c.file);
    TModelData& md = *plan.fx.Model;
    md.CanSave = c.canSave;
    const std::string before = zqtest::DumpModel(md);
    if (c.canSave)
      EXPECT_ANY_THROW((void)md.ClearPersonalDataAndSave());
    else
      EXPECT_EQ(md.ClearPersonalDataAndSave(), TModelData::TSaveResult::Busy);
    EXPECT_EQ(zqtest::DumpModel(md), before);
    EXPECT_EQ(plan.fx.Paul->FirstName(), "Paul");
    EXPECT_EQ(plan.fx.Paul->Addr1 + "|" + plan.fx.Paul->Email, "12 Elm Street|paul@example.org");
    EXPECT_EQ(md.SpecProps.Values("Description"), "The Smiths' plan");
    // Anonymised, this company would read Corp and the item's name would be its entry's hint.
    EXPECT_EQ(plan.Shares[1]->fCorpName, "Elm Holdings");
    EXPECT_EQ(plan.Shares[1]->FName, "Elm Holdings shares");
    EXPECT_EQ(plan.Benefs[0]->fTrustName, "Paul");
    EXPECT_FALSE(md.ClearPersonalDataZOLT());
  }
}

TEST(OptimizeWDCombinedIncome, DamagedTextsReadTheirDefaults) {
  // The fields are Optimize, YearFrom, YearTo, Amount and Inflate. Missing, non-numeric and
  // overflowing ones such as 1e999 take their defaults, and Inflate's is true.
  for (const char* text : {"", "x|y|z|w|v", "|||", "1e999|9999999999999|abc|1e999|nan", "\x01\x02"}) {
    SCOPED_TRACE(text);
    TOptimizeWDCombinedIncome o;
    o.Decode(text);
    EXPECT_FALSE(o.Optimize);
    EXPECT_EQ(o.YearFrom, CurYear);
    EXPECT_EQ(o.YearTo, 2100);
    EXPECT_EQ(o.Amount, 0);
    EXPECT_TRUE(o.Inflate);
    // 2100 is the default last year, so it is the switched-off Optimize that makes this false.
    EXPECT_FALSE(o.OptimizeTaxChecked(2100));
  }
  TOptimizeWDCombinedIncome o;
  o.Decode("1|2030|2100|50000.5|0");
  // The last year is included: 2100 passes, while 2101 and 2029 fall outside 2030 to 2100.
  EXPECT_TRUE(o.OptimizeTaxChecked(2100));
  EXPECT_FALSE(o.OptimizeTaxChecked(2101));
  EXPECT_FALSE(o.OptimizeTaxChecked(2029));
  EXPECT_EQ(o.Amount, 50000.5);
  TOptimizeWDCombinedIncome back;
  // Two encodings are compared, not the input text, so the test leaves open how 50000.5 is written
  // and asks only that another round changes nothing.
  back.Decode(o.Encode());
  EXPECT_EQ(back.Encode(), o.Encode());
}

}  // namespace
