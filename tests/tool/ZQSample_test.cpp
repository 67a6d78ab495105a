#include "tool/ZQSample.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>

#include "foundation/ZQFnEntries.h"
#include "foundation/ZQFnEntries_Default.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModelFile.h"
#include "model/ZQProjHdr.h"
#include "platform/ZQFiles.h"
#include "platform/ZQRegistry.h"
#include "platform/ZQZip.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/TestUtil.h"
#include "tests/tool/CollectFixture.h"
#include "tool/ZQCollect.h"

using namespace zq;
namespace fs = std::filesystem;

namespace {

std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

// The sample command run as run.sh runs it: the registry store, the data and the cache folders
// inside the sample's folder (unless Env says otherwise).
int RunSampleCommand(const fs::path& root, const fs::path& plans, std::string* out,
                     const std::string& env = "") {
  const std::string vars = env.empty() ? "XDG_CONFIG_HOME=" + Q(root / "config") + " XDG_DATA_HOME=" +
                                             Q(root / "data") + " XDG_CACHE_HOME=" + Q(root / "cache")
                                       : env;
  return zqtest::RunCommand(vars + " " + Q(ZQ_SAMPLE_COMMAND) + " " + Q(root) + (plans.empty() ? "" : " " + Q(plans)),
                            out);
}

// Points this process at the sample's store and folders while it lives.
struct SampleEnv {
  explicit SampleEnv(const fs::path& root)
      : config("XDG_CONFIG_HOME", (root / "config").string()),
        data("XDG_DATA_HOME", (root / "data").string()),
        cache("XDG_CACHE_HOME", (root / "cache").string()) {}
  zqtest::ScopedEnv config, data, cache;
};

class SampleTest : public ::testing::Test {
protected:
  void SetUp() override {
    root = tmp.Path() / "parcelwick-sample";
    plans = tmp.Path() / "corpus";
    // A plans folder as the corpus holds it: a real model file of a couple, a file that is no
    // model file, and a folder without one.
    fs::create_directories(plans / "couple-ontario");
    {
      zqtest::PlanFixture f(PROD_KX, (plans / "couple-ontario" / kModelFileName).string());
      f.AddSampleItems();
      ASSERT_EQ(f.Model->Save(), TModelData::TSaveResult::Saved);
    }
    fs::create_directories(plans / "not-a-plan");
    zqtest::WriteFileBytes(plans / "not-a-plan" / kModelFileName, "plain text");
    fs::create_directories(plans / "empty");
  }

  zqtest::TempDir tmp;
  fs::path root, plans;
};

TEST_F(SampleTest, TheInstallationListsAndCollectsIntoAnArchiveThatUnzipAndPythonAccept) {
  std::string out;
  ASSERT_EQ(RunSampleCommand(root, plans, &out), 0) << out;
  EXPECT_NE(out.find("skipped"), std::string::npos) << out;  // the file that is no model file

  SampleEnv env(root);
  EXPECT_EQ(ToOsPath(SampleInstallationFolder()), root);
  // Every product lists its plan databases with the names their headers hold, its text
  // templates (not "Def") and its section templates.
  TDBList dbs, texts, sections;
  for (const auto& p : CollectProducts) {
    SCOPED_TRACE(p.ProdName());
    std::string rootDir;
    const std::size_t before = dbs.size();
    AddProductDatabases(dbs, p, rootDir);
    ASSERT_EQ(dbs.size(), before + 1);
    EXPECT_NE(dbs.back()->UserName, kErrorOnReadFileName);
    const std::size_t t = texts.size(), s = sections.size();
    AddTextTemplates(texts, p);
    AddSectionTemplates(sections, p);
    EXPECT_EQ(texts.size(), t + 2);
    EXPECT_EQ(sections.size(), s + 2);
  }
  // The corpus plan went into Kestova's database as it is; the other products got a plan made here.
  EXPECT_EQ(dbs[0]->UserName, "couple-ontario");
  EXPECT_EQ(zqtest::ReadFileBytes(ToOsPath(dbs[0]->Dir) / "Main" / kModelFileName),
            zqtest::ReadFileBytes(plans / "couple-ontario" / kModelFileName));
  EXPECT_EQ(dbs[1]->UserName, "Okafor Holdings");
  EXPECT_EQ(dbs[2]->UserName, "Lindqvist family trust");

  // The plan made for Renholt reads back as a model of that product with its people.
  {
    TEntries chart(PROD_RJ, "");
    LoadDefaultChart(chart);
    TCurEntriesGuard entries(&chart);
    TCurrentModelGuard current(nullptr);
    TModelData md(PROD_RJ, nullptr, nullptr, nullptr, nullptr, dbs[1]->Dir + "/Main/" + kModelFileName, &chart);
    md.Load();
    ASSERT_EQ(md.Participants.Count(), 4);
    EXPECT_EQ(md.Participants.Get(3)->fFirstName, "Okafor Holdings Inc.");
  }
  // Kestova US is installed beside them, with a plan of its own product.
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(ProdConsts[PROD_KXUS].REGROOT));
    const fs::path us = ToOsPath(reg.ReadString("DataDir"));
    EXPECT_EQ(ModelFileProduct((us / "kx_db1" / "Main" / kModelFileName).string()), PROD_KXUS);
    TProjHdr hdr(PROD_KXUS, us.string(), "kx_db1", "Models.dat");
    hdr.LoadHeader();
    EXPECT_EQ(hdr.UserFileName, "Miller household");
  }

  // A collection of everything.
  TCollectRequest req;
  for (const auto& d : dbs) req.Databases.push_back(d.get());
  for (const auto& d : texts) req.TextTemplates.push_back(d.get());
  for (const auto& d : sections) req.SectionTemplates.push_back(d.get());
  req.SectionSettings = {true, true, true};
  req.Portfolios = {true, true, true, true, true};
  req.ReportSettings = true;
  req.TagsList = true;
  req.Password = "sample pw";
  req.Now = 45425.5;
  const TCollectResult r = CollectAndZip(req);
  EXPECT_TRUE(r.Complete()) << ::testing::PrintToString(r.Failed);
  EXPECT_FALSE(r.Fallback);
  EXPECT_EQ(r.Entries.size(), 3u + 6u + 6u + 3u + 5u + 1u + 1u);
  // The presentation settings carry the sample's logo picture.
  EXPECT_NE(zqtest::ReadFileBytes(ToOsPath(r.Staging) / kReportSettingsName).find("#2Qk"), std::string::npos);

  const fs::path archive = ToOsPath(r.Archive);
  ASSERT_EQ(zqtest::RunCommand("unzip -t -P 'sample pw' " + Q(archive), &out), 0) << out;
  EXPECT_NE(out.find("No errors detected"), std::string::npos) << out;
  ASSERT_EQ(zqtest::RunCommand("python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                               "z.setpassword(b'sample pw'); bad = z.testzip(); "
                               "sys.exit(1 if bad else 0)\" " + Q(archive), &out),
            0)
      << out;
  // Without the password Python refuses the entries.
  EXPECT_NE(zqtest::RunCommand("python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                               "z.testzip()\" " + Q(archive), &out),
            0);
}

TEST_F(SampleTest, ASecondRunRenewsTheFolderAndAForeignFolderOrStoreIsRefused) {
  std::string out;
  ASSERT_EQ(RunSampleCommand(root, plans, &out), 0) << out;
  const fs::path kx = root / "Documents" / "Kestova";
  zqtest::WriteFileBytes(kx / "left over.txt", "x");
  fs::create_directories(kx / "XJCollectedData");
  // Archives the user saved: where Save As proposes (the backup folder, kept as it is), and one
  // saved into a product's folder (moved into the saved archives' folder, beside one of its name).
  const fs::path saved = root / "Saved archives";
  zqtest::WriteFileBytes(saved / "mine.zip", "saved archive");
  zqtest::WriteFileBytes(kx / "Reports" / "mine.zip", "saved elsewhere");
  zqtest::WriteFileBytes(kx / "XJCollectedData" / "XJCollectedData1.zip", "a run's own, never saved");
  ASSERT_EQ(RunSampleCommand(root, plans, &out), 0) << out;
  EXPECT_EQ(zqtest::ReadFileBytes(saved / "mine.zip"), "saved archive");
  EXPECT_EQ(zqtest::ReadFileBytes(saved / "mine (2).zip"), "saved elsewhere");
  EXPECT_NE(out.find("Kept an archive saved in the earlier sample: " + (saved / "mine (2).zip").string()), std::string::npos)
      << out;
  EXPECT_NE(out.find("Archives you save go to " + saved.string()), std::string::npos) << out;
  EXPECT_NE(out.find(": 3 plans to collect"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(saved / "XJCollectedData1.zip"));
  // Save As proposes the products' backup folder: the saved archives' folder.
  const std::string store = zqtest::ReadFileBytes(root / "config" / "Quorvel Systems Corp" / "registry.reg");
  EXPECT_NE(store.find("\"BackupDir\"=\"" + saved.string() + "/\""), std::string::npos) << store;
  EXPECT_FALSE(fs::exists(kx / "left over.txt"));
  EXPECT_FALSE(fs::exists(kx / "XJCollectedData"));
  EXPECT_TRUE(fs::exists(kx / "kx_db1" / "Models.dat"));
  EXPECT_FALSE(fs::exists(kx / "kx_db2"));  // renewed, not added to

  // A folder of someone's own files is no sample: refused, and nothing in it changes.
  const fs::path own = tmp.Path() / "own";
  fs::create_directories(own);
  zqtest::WriteFileBytes(own / "notes.txt", "mine");
  EXPECT_NE(RunSampleCommand(own, {}, &out), 0);
  EXPECT_NE(out.find("no sample installation"), std::string::npos) << out;
  EXPECT_EQ(zqtest::ReadFileBytes(own / "notes.txt"), "mine");
  EXPECT_FALSE(fs::exists(own / "config"));

  // A registry store outside the folder (the user's own) is never written.
  const fs::path outside = tmp.Path() / "outside-config";
  const int rc = RunSampleCommand(tmp.Path() / "fresh", {}, &out,
                                  "XDG_CONFIG_HOME=" + Q(outside) + " XDG_DATA_HOME=" + Q(tmp.Path() / "fresh" / "data"));
  EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 2) << rc;
  EXPECT_NE(out.find("XDG_CONFIG_HOME must name a folder inside"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(outside));
  EXPECT_FALSE(fs::exists(tmp.Path() / "fresh"));
}

}  // namespace
