/*
 * Checks how a list of models maps to folders on disk: the names and paths it builds, the default
 * names for copies, and the copying and deleting of model folders. A model's folder is the list's
 * prefix plus its file number, while links between models, such as CopiedFrom, are positions in a
 * list. Copying therefore has to find a free number, and deleting has to shift the positions in
 * this list and in the needs list that refers to it. Tests that touch files work in a temporary
 * folder of their own.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/ZQFnDecl.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModels.h"
#include "tests/common/TestUtil.h"

namespace {

using namespace zq;
namespace fs = std::filesystem;

// The parent folders are made first, so a test can create a model folder just by naming a file in
// it.
void Touch(const fs::path& p, const std::string& bytes = "x") {
  fs::create_directories(p.parent_path());
  zqtest::WriteFileBytes(p, bytes);
}

TEST(ModelFolders, NamesAndPaths) {
  TModels list("/r", "db", "Needs");
  list.Add("A", -1, NEEDS_NONE, 0);
  list.Add("B", -1, NEEDS_NONE, 0);
  list.Get(1)->FileNo = 3;
  // File number 0 gives the bare prefix; other numbers are appended to it.
  EXPECT_EQ(list.DirName(0), "Needs");
  EXPECT_EQ(list.DirName(1), "Needs3");
  EXPECT_EQ(list.Path(1), "/r\\db\\Needs3\\");
  list.Index = 0;
  EXPECT_EQ(list.AliasName(), "KXNeeds");
  // The alias takes its number from Index and not from a file number: no model here has file
  // number 2, yet the alias ends in 2.
  list.Index = 2;
  EXPECT_EQ(list.AliasName(), "KXNeeds2");
  EXPECT_EQ(TModels::NeedsName(NEEDS_RJ_CI), "C.I.");
  EXPECT_EQ(TModels::NeedsName(NEEDS_KX_LTC), "LTC");
  EXPECT_EQ(TModels::NeedsAgeName(NEEDS_KX_L), "Life Expectancy");
  EXPECT_EQ(TModels::NeedsAgeName(NEEDS_NONE), "Age");

  // A null record is ignored, so callers need not check whether a model is selected.
  TModels::SetModelDirty(nullptr, 5);
  TModels::SetModelDirty(list.Get(0), 601);
  EXPECT_TRUE(list.Get(0)->Dirty);
  EXPECT_EQ(list.Get(0)->LastEntry, 601);
  EXPECT_GT(list.Get(0)->LastEdit, 0);
}

TEST(ModelFolders, DefName) {
  TModels main("/r", "db", "Main");
  main.Add("Plan ", -1, NEEDS_NONE, 0);
  const char* want[] = {"Copy of Plan", "Copy of Plan 1", "Copy of Plan 2"};
  for (const char* w : want) {
    const int i = main.Add("New", 0, NEEDS_NONE, 0);
    // The new record is a copy of model 0, whose name loses its trailing blank. Each name is
    // stored before the next round, so the next one finds it taken and gets the suffix 1, then 2.
    main.Get(i)->Name = main.DefName(i, &main, "");
    EXPECT_EQ(main.Get(i)->Name, w);
  }
  TModels needs("/r", "db", "Needs");
  const int n = needs.Add("New", 0, NEEDS_KX_L, 4);
  EXPECT_EQ(needs.DefName(n, &main, "Ann"), "Plan - Life Needs - Ann");
  // Party -1 stands for both parties together, so the name passed in is replaced by "Joint".
  needs.Get(n)->Party = -1;
  EXPECT_EQ(needs.DefName(n, &main, "Ann"), "Plan - Life Needs - Joint");
}

TEST(ModelFolders, CopyModelFileNumbersNewFolders) {
  zqtest::TempDir dir;
  const fs::path core = dir.Path() / "core";
  Touch(core / "_db" / "Main" / "FinItems.dat", "empty model");
  // ProdConsts is shared by the whole program, so the old path is kept here and put back at the
  // end.
  const std::string oldCore = ProdConsts[PROD_KX].CorePath;
  ProdConsts.Edit(PROD_KX).CorePath = core.string();

  TModels list(dir.Str(), "db", "Main");
  fs::create_directories(dir.Path() / "db");
  // Without a source list the empty model under the core path is copied. The target position
  // equals the count of the list, which asks for a new folder, and the result is its file number.
  EXPECT_EQ(list.CopyModelFile(nullptr, -1, 0), 0);
  EXPECT_EQ(zqtest::ReadFileBytes(dir.Path() / "db" / "Main" / "FinItems.dat"), "empty model");
  fs::create_directories(dir.Path() / "db" / "MAIN1");  // names compare without case
  EXPECT_EQ(list.CopyModelFile(nullptr, -1, 0), 2);

  // Into an existing model folder: its files are replaced.
  const int i = list.Add("Plan", -1, NEEDS_NONE, 0);
  list.Get(i)->FileNo = 2;
  list.Get(i)->Dirty = true;
  Touch(dir.Path() / "db" / "Main2" / "old.jpg");
  EXPECT_EQ(list.CopyModelFile(nullptr, -1, i), 2);
  EXPECT_FALSE(fs::exists(dir.Path() / "db" / "Main2" / "old.jpg"));
  EXPECT_TRUE(fs::exists(dir.Path() / "db" / "Main2" / "FinItems.dat"));
  EXPECT_FALSE(list.Get(i)->Dirty);

  // A source that cannot be copied is reported; the target keeps its files and no folder is made.
  fs::remove_all(core);
  Touch(dir.Path() / "db" / "Main2" / "keep.jpg");
  EXPECT_THROW(list.CopyModelFile(nullptr, -1, i), EModelCopyError);
  // A position equal to the count would make a new folder, the next free one being Main3. The
  // checks below prove that the failed copy left none behind.
  EXPECT_THROW(list.CopyModelFile(nullptr, -1, list.Count()), EModelCopyError);
  EXPECT_TRUE(fs::exists(dir.Path() / "db" / "Main2" / "keep.jpg"));
  EXPECT_TRUE(fs::exists(dir.Path() / "db" / "Main2" / "FinItems.dat"));
  EXPECT_FALSE(fs::exists(dir.Path() / "db" / "Main3"));
  std::size_t entries = 0;
  for (auto it = fs::directory_iterator(dir.Path() / "db"); it != fs::directory_iterator(); ++it) ++entries;
  EXPECT_EQ(entries, 3u);  // Main, MAIN1, Main2: no staging folder left
  ProdConsts.Edit(PROD_KX).CorePath = oldCore;
}

TEST(ModelFolders, CopyModelFromAnotherModel) {
  zqtest::TempDir dir;
  TModels list(dir.Str(), "db", "Main");
  const int src = list.Add("Plan", -1, NEEDS_NONE, 0);
  list.Get(src)->TaxOpt = 64;
  list.Get(src)->SplitPensionStartYear = 2030;
  Touch(dir.Path() / "db" / "Main" / "FinItems.dat", "plan");
  // The source list is also the target here. Folder Main is taken, so the copy gets file number 1,
  // and the list moves its Index to the new record.
  const int copy = list.CopyModel(&list, src, NEEDS_NONE, 0, "");
  const TModelInfoRec* r = list.Get(copy);
  EXPECT_EQ(r->Name, "Copy of Plan");
  EXPECT_EQ(r->FileNo, 1);
  EXPECT_EQ(r->CopiedFrom, 0);
  EXPECT_EQ(r->TaxOpt, 64);
  EXPECT_EQ(r->SplitPensionStartYear, 2030);
  EXPECT_NE(r->Uid, 0u);
  EXPECT_EQ(list.Index, copy);
  EXPECT_EQ(zqtest::ReadFileBytes(dir.Path() / "db" / "Main1" / "FinItems.dat"), "plan");
}

TEST(ModelFolders, DeleteModelClearsOnlyItsOwnFolder) {
  zqtest::TempDir dir;
  const fs::path db = dir.Path() / "db";
  TModels main(dir.Str(), "db", "Main");
  TModels needs(dir.Str(), "db", "Needs");
  for (int k = 0; k < 4; ++k) {
    const int i = main.Add("P" + std::to_string(k), k == 3 ? 2 : -1, NEEDS_NONE, 0);
    // Must be set before DirName is asked for the folder, as the name is built from it.
    main.Get(i)->FileNo = k;
    Touch(db / main.DirName(i) / "FinItems.dat");
  }
  main.Get(3)->FileNo = 1;  // a damaged duplicate of model 1's folder
  needs.Add("N0", 1, NEEDS_KX_L, 2);
  needs.Add("N1", 2, NEEDS_KX_L, 2);
  needs.Add("N2", 3, NEEDS_KX_L, 2);
  main.Index = main.DefIndex = main.IVIndex = 3;

  // Model 3 moves to position 2, so the three indexes and the link of N2 go from 3 to 2. Links to
  // the deleted model become -1, and the link of N0 to position 1 stays.
  main.DeleteModel(2, &needs);
  EXPECT_FALSE(fs::exists(db / "Main2"));
  EXPECT_TRUE(fs::exists(db / "Main" / "FinItems.dat"));
  EXPECT_TRUE(fs::exists(db / "Main1" / "FinItems.dat"));
  EXPECT_TRUE(fs::exists(db / "Main3" / "FinItems.dat"));
  ASSERT_EQ(main.Count(), 3);
  EXPECT_EQ(main.Index, 2);
  EXPECT_EQ(main.DefIndex, 2);
  EXPECT_EQ(main.IVIndex, 2);
  EXPECT_EQ(main.Get(2)->CopiedFrom, -1);  // its source went
  EXPECT_EQ(needs.Get(0)->CopiedFrom, 1);
  EXPECT_EQ(needs.Get(1)->CopiedFrom, -1);
  EXPECT_EQ(needs.Get(2)->CopiedFrom, 2);

  // Model 1 shares its folder with the damaged record: the folder stays.
  main.DeleteModel(1, &needs);
  EXPECT_TRUE(fs::exists(db / "Main1" / "FinItems.dat"));
  EXPECT_EQ(needs.Get(0)->CopiedFrom, -1);
  // The damaged record has moved down once more, from position 2 to 1, and the link follows it.
  EXPECT_EQ(needs.Get(2)->CopiedFrom, 1);

  // A model folder that is a link goes as a link; what it points at stays.
  fs::create_directories(dir.Path() / "elsewhere");
  Touch(dir.Path() / "elsewhere" / "mine.txt");
  fs::remove_all(db / "Main");
  fs::create_directory_symlink(dir.Path() / "elsewhere", db / "Main");
  main.DeleteModel(0);
  // symlink_status looks at the link itself; a plain exists would follow it and report on the
  // folder behind it.
  EXPECT_FALSE(fs::exists(fs::symlink_status(db / "Main")));
  EXPECT_TRUE(fs::exists(dir.Path() / "elsewhere" / "mine.txt"));

  // The last model goes, and with nothing left to point at, all three indexes become -1.
  main.DeleteModel(0);
  EXPECT_EQ(main.Count(), 0);
  EXPECT_EQ(main.Index, -1);
  EXPECT_EQ(main.DefIndex, -1);
  EXPECT_EQ(main.IVIndex, -1);
}

}  // namespace
