// Anonymising a plan for handing it on, and the combined-income withdrawal setting.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/ZQFnDecl.h"
#include "items/core/ZQFnFinItem.h"
#include "model/ZQFnModelData.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/TestUtil.h"

namespace {

using namespace zq;
using zqtest::PlanFixture;
using zqtest::TempDir;
namespace fs = std::filesystem;

TEST(ClearPersonalDataAndSave, ReplacesNamesAndDropsWhatIdentifiesTheClient) {
  TempDir dir;
  fs::create_directories(dir.Path() / "plan" / "pics");
  PlanFixture fx(PROD_KX, (dir.Path() / "plan" / "FinItems.dat").string());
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
  fs::current_path(plan);
  {
    PlanFixture fx;
    EXPECT_ANY_THROW((void)fx.Model->ClearPersonalDataAndSave());  // nowhere to save to
    EXPECT_FALSE(fx.Model->ClearPersonalDataZOLT());
  }
  fs::current_path(cwd);
  EXPECT_TRUE(fs::exists(plan / "again.jpg"));
}

TEST(OptimizeWDCombinedIncome, DamagedTextsReadTheirDefaults) {
  for (const char* text : {"", "x|y|z|w|v", "|||", "1e999|9999999999999|abc|1e999|nan", "\x01\x02"}) {
    SCOPED_TRACE(text);
    TOptimizeWDCombinedIncome o;
    o.Decode(text);
    EXPECT_FALSE(o.Optimize);
    EXPECT_EQ(o.YearFrom, CurYear);
    EXPECT_EQ(o.YearTo, 2100);
    EXPECT_EQ(o.Amount, 0);
    EXPECT_TRUE(o.Inflate);
    EXPECT_FALSE(o.OptimizeTaxChecked(2100));
  }
  TOptimizeWDCombinedIncome o;
  o.Decode("1|2030|2100|50000.5|0");
  EXPECT_TRUE(o.OptimizeTaxChecked(2100));
  EXPECT_FALSE(o.OptimizeTaxChecked(2101));
  EXPECT_FALSE(o.OptimizeTaxChecked(2029));
  EXPECT_EQ(o.Amount, 50000.5);
  TOptimizeWDCombinedIncome back;
  back.Decode(o.Encode());
  EXPECT_EQ(back.Encode(), o.Encode());
}

}  // namespace
