/*
 * Runs the collecting of plans, templates and settings into one password-protected archive against
 * real files in a temporary folder. A test writes plans or templates there, lets the Add functions
 * fill a TDBList from the folders named in the registry, and hands raw pointers from that list to
 * CollectAndZip in a TCollectRequest. The list owns those entries, so it must live until the run
 * is over. What happened is then read from two sides: the returned TCollectResult and the files
 * found in the staging folder. The product keys outlive a single test, so the fixture clears them
 * before and after each of its tests.
 */
#include "tool/ZQCollect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "foundation/ZQFnBufFile.h"
#include "platform/ZQFiles.h"
#include "platform/ZQZip.h"
#include "tests/common/TestUtil.h"
#include "tests/tool/CollectFixture.h"

using namespace zq;
using namespace collecttest;
namespace fs = std::filesystem;

namespace {

// Takes its argument by value, so the caller's list keeps its order. It serves the checks where
// the order of ZIP entries or files is no part of what is expected.
std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Gives each test a data folder of its own and a Kestova key that names it. The other products
// have no key until a test writes one, and so count as not installed.
class CollectTest : public ::testing::Test {
protected:
  void SetUp() override {
    ClearProductKeys();
    data = tmp.Path() / "data";
    fs::create_directories(data);
    // The closing "/" matters: AddTextTemplates uses the value as stored and finds nothing without
    // it. Tests about a missing delimiter overwrite this value themselves.
    SetString(KestovaKey(), "DataDir", data.string() + "/");
  }
  void TearDown() override { ClearProductKeys(); }

  // Built with "/" so it can go straight to std::filesystem. The tool's own paths join with a
  // backslash (see StagingFolderOf below), which is why results pass through ToOsPath before they
  // are compared with this. It holds only while Kestova's data folder is in use; a fallback run
  // stages elsewhere.
  std::string Staging() const { return (data / "XJCollectedData").string() + "/"; }

  zqtest::TempDir tmp;
  fs::path data;
};

// A plan database has only the first extension; a text template has both. Product names are
// compared exactly, so "kestova" and "KestovaUS" get no extension at all.
TEST(CollectNames, ExtensionsOfListedItems) {
  const struct {
    const char* prod;
    bool text;
    const char* ext;
    const char* tmpl;
  } cases[] = {{"Kestova", false, ".kxb", ""},  {"Renholt", false, ".rjb", ""}, {"Gavrell", false, ".gqb", ""},
               {"Kestova", true, ".kxb", ".kxt"}, {"Renholt", true, ".rjb", ".rjt"}, {"Gavrell", true, ".gqb", ".gqt"},
               {"kestova", true, "", ""},       {"KestovaUS", false, "", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.prod) + (c.text ? " text" : ""));
    TDB db;
    db.ProdName = c.prod;
    db.isTextTemplate = c.text;
    EXPECT_EQ(db.GetExt(), c.ext);
    EXPECT_EQ(db.GetTmplExt(), c.tmpl);
  }
}

TEST(CollectNames, StampSaveNameAndSafeNames) {
  EXPECT_EQ(ArchiveStamp(45425.5, '.'), "45425.5");
  EXPECT_EQ(ArchiveStamp(45425.5, ','), "454255");
  EXPECT_EQ(ArchiveStamp(45425.0, ','), "45425");
  EXPECT_EQ(ArchiveStamp(45425.123456789012, '.'), "45425.123456789");
  EXPECT_EQ(ArchiveNameOf("/d/XJCollectedData\\", "45425.5"), "/d/XJCollectedData\\XJCollectedData45425.5.zip");
  EXPECT_EQ(StagingFolderOf("/d/"), "/d/XJCollectedData\\");

  // ".zip" is added only when the name does not already contain it in lower case. It need not
  // stand at the end, so "my.zipper" stays as it is, while "backup.ZIP" gets a second ending.
  const struct {
    const char* chosen;
    const char* saved;
  } saves[] = {{"/b/backup", "/b/backup.zip"},
               {"/b/backup.zip", "/b/backup.zip"},
               {"/b/backup.ZIP", "/b/backup.ZIP.zip"},
               {"/b/backup.zip.old", "/b/backup.zip.old"},
               {"/b/my.zipper", "/b/my.zipper"}};
  for (const auto& s : saves) EXPECT_EQ(SaveArchiveName(s.chosen), s.saved) << s.chosen;

  // Each separator, reserved character or control character becomes one underscore, trailing dots
  // and spaces are cut, and an empty rest becomes "_". So "Plan. . " gives "Plan" and "..." gives
  // "_", while "../evil" keeps its leading dots and loses only the slash. Device names get an
  // underscore in front, in either case and even with an extension. "Qu\xE9" is a separate literal
  // because the hex escape would otherwise swallow the letters "bec".
  const struct {
    std::string in, out;
  } names[] = {{"Smith Family", "Smith Family"},
               {"../evil", ".._evil"},
               {"..", "_"},
               {"...", "_"},
               {"", "_"},
               {"a\\b/c", "a_b_c"},
               {"a:b*c?d\"e<f>g|h", "a_b_c_d_e_f_g_h"},
               {"line\nbreak\t", "line_break_"},
               {"Plan. . ", "Plan"},
               {"CON", "_CON"},
               {"con.txt", "_con.txt"},
               {"Lpt9", "_Lpt9"},
               {"COM0", "COM0"},
               {"Console", "Console"},
               {"Qu\xE9" "bec", "Qu\xE9" "bec"},
               {std::string(300, 'a'), std::string(200, 'a')}};
  for (const auto& n : names) EXPECT_EQ(SafeFileName(n.in), n.out) << n.in;
}

TEST_F(CollectTest, ProductFolders) {
  EXPECT_EQ(GetProductDataDir(kRenholtKey), "");  // no key
  // "CoreDir" stands in for the data folder only while "DataDir" is absent; once "DataDir" is
  // written below, it wins.
  SetString(kRenholtKey, "CoreDir", "/core/");
  EXPECT_EQ(GetProductDataDir(kRenholtKey), "/core/");
  SetString(kRenholtKey, "DataDir", "%CSIDL_PERSONAL%\\Renholt\\");
  // The %CSIDL_PERSONAL% prefix is replaced by the documents folder. XDG_DOCUMENTS_DIR must be set
  // in the test's environment, as a std::string cannot be built from a null pointer.
  EXPECT_EQ(GetProductDataDir(kRenholtKey), std::string(std::getenv("XDG_DOCUMENTS_DIR")) + "\\Renholt\\");
  EXPECT_EQ(GetProductDirValue(kRenholtKey, "RptDir"), GetProductDataDir(kRenholtKey));
  // An empty value counts like an absent one: both lead to the product's data folder.
  SetString(kRenholtKey, "RptDir", "");
  EXPECT_EQ(GetProductDirValue(kRenholtKey, "RptDir"), GetProductDataDir(kRenholtKey));
  SetString(kRenholtKey, "RptDir", "%CSIDL_PERSONAL%\\Rpt\\");
  EXPECT_EQ(GetProductDirValue(kRenholtKey, "RptDir"), std::string(std::getenv("XDG_DOCUMENTS_DIR")) + "\\Rpt\\");
  EXPECT_EQ(GetProductDirValue(kGavrellKey, "BackupDir"), "");
}

// Only folders whose names start with the product's prefix are listed. A file of such a name and
// another product's folder are passed over, but a matching folder without a readable model file
// still gets an entry.
TEST_F(CollectTest, PlanDatabasesOfAProduct) {
  WritePlan(data, "kx_db1", "Zeta plan");
  WritePlan(data, "kx_dbA", "Alpha plan");
  zqtest::WriteFileBytes(data / "kx_dbx", "a file, not a database");
  fs::create_directories(data / "kx_dbBroken");
  // The literal is split because 'a' and 'b' are hex digits: written together, the escape would
  // take them in.
  zqtest::WriteFileBytes(data / "kx_dbBroken" / "Models.dat", "\x05" "ab");
  fs::create_directories(data / "kx_dbEmpty");
  fs::create_directories(data / "rj_db1");  // another product's prefix
  // Without the trailing delimiter the folder is still listed.
  SetString(KestovaKey(), "DataDir", data.string());

  TDBList list;
  std::string root;
  AddProductDatabases(list, CollectProducts[0], root);
  // The root comes back with a delimiter added, so callers can append a folder name to it
  // directly.
  EXPECT_EQ(root, data.string() + "\\");
  ASSERT_EQ(list.size(), 4u);
  // Last name first.
  EXPECT_EQ(ExtractFileName(list[0]->Dir), "kx_dbEmpty");
  // The order is by character code, descending: 'E', 'B', 'A', then '1'. Later tests rely on it
  // when they pick entries by index.
  EXPECT_EQ(ExtractFileName(list[1]->Dir), "kx_dbBroken");
  EXPECT_EQ(ExtractFileName(list[2]->Dir), "kx_dbA");
  EXPECT_EQ(ExtractFileName(list[3]->Dir), "kx_db1");
  // A missing and an unreadable model file look alike in the list: a placeholder instead of the
  // plan's name, and date 0.
  EXPECT_EQ(list[0]->UserName, kErrorOnReadFileName);
  EXPECT_EQ(list[0]->LastDate, 0);
  EXPECT_EQ(list[1]->UserName, kErrorOnReadFileName);
  EXPECT_EQ(list[1]->LastDate, 0);
  EXPECT_EQ(list[2]->UserName, "Alpha plan");
  EXPECT_EQ(list[3]->UserName, "Zeta plan");
  // The date is that of Models.dat itself, not of the folder. It is a floating-point number, hence
  // the comparison with a tolerance.
  EXPECT_NEAR(list[3]->LastDate, FileAge((data / "kx_db1" / "Models.dat").string()), 1e-9);
  for (const auto& db : list) {
    EXPECT_EQ(db->ProdName, "Kestova");
    EXPECT_FALSE(db->isTextTemplate);
  }

  // A product that is not installed adds nothing.
  AddProductDatabases(list, CollectProducts[1], root);
  EXPECT_EQ(list.size(), 4u);
  // The root is reset for a product without a key; the path from the previous call must not linger
  // in it.
  EXPECT_EQ(root, "");
}

// A plan-folder link that leads to no folder is listed as not available, with the link and why; a
// run that is asked to collect it reports it and collects the rest.
TEST_F(CollectTest, APlanFolderLinkThatLeadsNowhereIsListedAsNotAvailable) {
  // One sound plan and three links, one for each way a link can fail: the target is missing, the
  // link leads to itself, or the target is a file. The sound plan shows that the bad links do not
  // stop the listing.
  WritePlan(data, "kx_db1", "Sound plan");
  zqtest::WriteFileBytes(tmp.Path() / "afile", "not a folder");
  fs::create_directory_symlink(tmp.Path() / "nowhere", data / "kx_db2");
  // The target is relative, so it is resolved inside the data folder and names the link itself.
  fs::create_symlink("kx_db3", data / "kx_db3");
  fs::create_symlink(tmp.Path() / "afile", data / "kx_db4");
  const std::string link = data.string() + "/kx_db";

  TDBList list;
  std::string root;
  AddProductDatabases(list, CollectProducts[0], root);
  ASSERT_EQ(list.size(), 4u);
  // In listing order, last name first, so why[0] belongs to kx_db4 and why[2] to kx_db2. The
  // expected folder number below is therefore 4 - i.
  const std::string why[] = {
      "the link \"" + link + "4\" leads to \"" + (tmp.Path() / "afile").string() + "\", which is not a folder",
      "the link \"" + link + "3\" leads to \"kx_db3\", a loop of links that leads to itself",
      "the link \"" + link + "2\" leads to \"" + (tmp.Path() / "nowhere").string() + "\", which does not exist",
  };
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list[i]->UserName, kNotAvailableName);
    EXPECT_EQ(list[i]->Dir, root + "kx_db" + std::to_string(4 - i));
    // With nowhere to lead, Dir stays the link's own path. For a link that does resolve the two
    // differ, as the next test shows.
    EXPECT_EQ(list[i]->LinkName, list[i]->Dir);
    EXPECT_EQ(list[i]->Unavailable, why[i]);
  }
  EXPECT_EQ(list[3]->UserName, "Sound plan");
  EXPECT_EQ(list[3]->Unavailable, "");

  TCollectRequest req;
  // Entry 2 is the broken link kx_db2 and entry 3 the sound plan. The broken one comes first, so
  // the run has to carry on after the failure.
  req.Databases = {list[2].get(), list[3].get()};
  req.Password = "pw";
  const TCollectResult r = CollectAndZip(req);
  EXPECT_EQ(r.Entries, (std::vector<std::string>{"Sound plan.kxb"}));
  ASSERT_EQ(r.Failed.size(), 1u);
  EXPECT_EQ(r.Failed[0], "The plan folder \"" + PathForMessage(root) + "kx_db2\" is not available: " + why[2] + ".");
}

// A plan folder that is a link is listed where it leads, and collecting it reads that folder; links
// inside it are still not followed.
TEST_F(CollectTest, APlanFolderThatIsALinkIsListedWhereItLeads) {
  const fs::path elsewhere = tmp.Path() / "elsewhere";
  WritePlan(elsewhere, "real", "Linked plan");
  fs::create_directories(tmp.Path() / "private");
  zqtest::WriteFileBytes(tmp.Path() / "private" / "secret.txt", "not the plan's");
  // Planted inside the plan to show that its target's contents stay out of the ZIP: secret.txt
  // must not appear among the entries below.
  fs::create_directory_symlink(tmp.Path() / "private", elsewhere / "real" / "Main1" / "Private");
  fs::create_directory_symlink(elsewhere / "real", data / "kx_db2");

  TDBList list;
  std::string root;
  AddProductDatabases(list, CollectProducts[0], root);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->UserName, "Linked plan");
  // Dir is the resolved target and LinkName the place where the plan was found. canonical() is
  // applied to the expected path too, as the temporary folder may itself be reached through a
  // link.
  EXPECT_EQ(list[0]->Dir, fs::canonical(elsewhere / "real").string());
  EXPECT_EQ(list[0]->LinkName, data.string() + "/kx_db2");
  EXPECT_EQ(list[0]->Unavailable, "");

  TCollectRequest req;
  req.Databases = {list[0].get()};
  req.Password = "pw";
  const TCollectResult r = CollectAndZip(req);
  EXPECT_EQ(r.Entries, (std::vector<std::string>{"Linked plan.kxb"}));
  EXPECT_EQ(Sorted(ListZipEntries(ToOsPath(Staging() + "Linked plan.kxb"))),
            (std::vector<std::string>{"Main1/FinItems.dat", "Models.dat"}));
  // A plan can be collected and still leave a message: the ZIP is there, and the inner link that
  // was left out is reported in Failed.
  ASSERT_EQ(r.Failed.size(), 1u);
  EXPECT_NE(r.Failed[0].find("\"Main1/Private\" was not collected: is a link to a folder"), std::string::npos) << r.Failed[0];
}

TEST_F(CollectTest, TextTemplates) {
  // Of these only RptTxt.dat and RptTxtClient.dat count. "Def" is left out, ".dat.bak" has the
  // wrong ending and Other.dat the wrong beginning; the folder made next has a fitting name but is
  // no file.
  for (const char* f : {"RptTxt.dat", "RptTxtDef.dat", "RptTxtClient.dat", "RptTxtB.dat.bak", "Other.dat"})
    zqtest::WriteFileBytes(data / f, "t");
  fs::create_directories(data / "RptTxtFolder.dat");
  TDBList list;
  AddTextTemplates(list, CollectProducts[0]);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->UserName, "Default");
  EXPECT_EQ(list[1]->UserName, "Client");
  EXPECT_TRUE(list[1]->isTextTemplate);
  EXPECT_EQ(list[1]->Dir, data.string() + "/RptTxtClient.dat");
  // The name runs from behind "RptTxt" to the first dot, not the last, so ".Report" is lost.
  EXPECT_EQ(TextTemplateName("RptTxtAnnual.Report.dat"), "Annual");

  // The data folder is used as stored: without its delimiter the templates inside are not found.
  SetString(KestovaKey(), "DataDir", data.string());
  // The Add functions append to the list, so without this the two earlier entries would still be
  // in it.
  list.clear();
  AddTextTemplates(list, CollectProducts[0]);
  EXPECT_TRUE(list.empty());
}

// The product is told by the file's extension, so c.rjr is not listed for Kestova although it lies
// in the same folder. Unlike plan folders, the files come in ascending order and keep their
// extension in the name shown.
TEST_F(CollectTest, SectionTemplates) {
  zqtest::WriteFileBytes(data / "b.kxr", "s");
  zqtest::WriteFileBytes(data / "a.kxr", "s");
  zqtest::WriteFileBytes(data / "c.rjr", "s");
  const fs::path rpt = tmp.Path() / "rpt";
  fs::create_directories(rpt);
  zqtest::WriteFileBytes(rpt / "own.kxr", "s");

  TDBList list;
  AddSectionTemplates(list, CollectProducts[0]);  // no "RptDir": the data folder
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->UserName, "a.kxr");
  EXPECT_EQ(list[1]->UserName, "b.kxr");
  EXPECT_EQ(list[0]->GetTmplExt(), "");

  SetString(KestovaKey(), "RptDir", "");
  list.clear();
  AddSectionTemplates(list, CollectProducts[0]);
  EXPECT_EQ(list.size(), 2u);

  SetString(KestovaKey(), "RptDir", rpt.string());  // a delimiter is added
  list.clear();
  AddSectionTemplates(list, CollectProducts[0]);
  // A folder of its own replaces the data folder and is not searched in addition to it: a.kxr and
  // b.kxr are gone from the list.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->Dir, rpt.string() + "\\own.kxr");

  // For a file added by hand, the extension picks the product and its case counts. Whatever is
  // neither ".kxr" nor ".rjr" here ends up with Gavrell, even ".KXR" and ".txt".
  const struct {
    const char* file;
    const char* prod;
  } added[] = {{"/x/a.kxr", "Kestova"}, {"/x/a.KXR", "Gavrell"}, {"/x/a.rjr", "Renholt"},
               {"/x/a.gqr", "Gavrell"}, {"/x/a.txt", "Gavrell"}};
  for (const auto& a : added) {
    auto db = NewSectionTemplate(a.file);
    EXPECT_EQ(db->ProdName, a.prod) << a.file;
    EXPECT_EQ(db->UserName, ExtractFileName(a.file));
    EXPECT_EQ(db->Dir, a.file);
  }
}

TEST_F(CollectTest, RunRefusesWithoutPasswordOrDataFolder) {
  TCollectRequest req;
  EXPECT_NE(CollectPrecondition(req).find("Nothing was chosen"), std::string::npos);
  req.SectionSettings = {true, false, false};
  // Gives the chosen Kestova box something to export; without the "\Rpt" key the request would
  // fail as having none of its items.
  SetString(KestovaKey() + std::string("\\Rpt"), "SETTINGS", "0");
  EXPECT_EQ(CollectPrecondition(req), "");
  // CollectPrecondition has just accepted this same request: it does not look at the password. The
  // run itself does, and stops before it creates the staging folder.
  EXPECT_THROW(CollectAndZip(req), ECollectError);  // no password
  EXPECT_FALSE(fs::exists(Staging()));

  req.Password = "pw";
  // A data folder that is named but absent is refused; the run must neither create it nor stage
  // somewhere else.
  SetString(KestovaKey(), "DataDir", (tmp.Path() / "missing").string() + "/");
  EXPECT_NE(CollectPrecondition(req).find("does not exist"), std::string::npos);
  EXPECT_THROW(CollectAndZip(req), ECollectError);
  EXPECT_FALSE(fs::exists(tmp.Path() / "missing"));
  // Nothing in the current folder either.
  EXPECT_FALSE(fs::exists("XJCollectedData"));

  // A present data folder where none of the chosen items exists (no "\Rpt" key for the "KX" box):
  // another message than nothing chosen, and it names what is missing.
  SetString(KestovaKey(), "DataDir", data.string() + "/");
  DeleteKey(KestovaKey() + std::string("\\Rpt"));
  EXPECT_NE(CollectPrecondition(req).find("None of the chosen items exists"), std::string::npos);
  // Written out rather than left to EXPECT_THROW because the text of the message is checked, not
  // just its type.
  try {
    CollectAndZip(req);
    FAIL() << "no error";
  } catch (const ECollectError& e) {
    EXPECT_NE(std::string(e.what()).find("None of the chosen items exists"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("Kestova report section settings"), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(Staging())) << "an empty staging folder is not left behind";
}

TEST_F(CollectTest, WithoutAKestovaDataFolderTheRunStagesInTheCacheFolder) {
  const fs::path rj = tmp.Path() / "rjdata";
  SetString(kRenholtKey, "DataDir", rj.string() + "/");
  WritePlan(rj, "rj_db1", "Corp", PROD_RJ);
  // The whole key goes, not just its "DataDir". That leads to the fallback folder, whereas a key
  // that names a missing folder is refused in the test above.
  DeleteKey(KestovaKey());
  TDBList list;
  std::string root;
  AddProductDatabases(list, CollectProducts[1], root);
  ASSERT_EQ(list.size(), 1u);
  TCollectRequest req;
  req.Databases = {list[0].get()};
  req.Password = "pw";
  EXPECT_EQ(CollectPrecondition(req), "");
  const TCollectResult r = CollectAndZip(req);
  EXPECT_TRUE(r.Fallback);
  EXPECT_TRUE(r.Complete());
  // The empty last part gives the expected path a closing separator. Paths are compared part by
  // part, and the staging folder's name ends in a delimiter.
  EXPECT_EQ(ToOsPath(r.Staging), fs::path(std::getenv("XDG_CACHE_HOME")) / "Parcelwick" / "XJCollectedData" / "");
  EXPECT_EQ(ListZipEntries(ToOsPath(r.Archive)), std::vector<std::string>{"Corp.rjb"});
  // The cache folder lies outside the fixture's temporary folder, so it has to be removed here.
  fs::remove_all(fs::path(std::getenv("XDG_CACHE_HOME")) / "Parcelwick");
}

TEST_F(CollectTest, ProgressIsReportedAndCancelLeavesNothing) {
  WritePlan(data, "kx_db1", "One");
  WritePlan(data, "kx_db2", "Two");
  TDBList list;
  std::string root;
  AddProductDatabases(list, CollectProducts[0], root);
  TCollectRequest req;
  for (const auto& db : list) req.Databases.push_back(db.get());
  req.Password = "pw";
  std::vector<std::string> items;
  // The callback's return value steers the run: true goes on, false cancels.
  req.Progress = [&](const TCollectProgress& p) {
    items.push_back(p.Item);
    return true;
  };
  const TCollectResult r = CollectAndZip(req);
  EXPECT_FALSE(items.empty());
  EXPECT_TRUE(fs::exists(ToOsPath(r.Archive)));

  for (int stopAt : {1, 3}) {
    SCOPED_TRACE(stopAt);
    int calls = 0;
    // With stopAt 1 the very first call cancels; with 3 two calls pass and the third cancels, when
    // the run has got further.
    req.Progress = [&](const TCollectProgress&) { return ++calls < stopAt; };
    EXPECT_THROW(CollectAndZip(req), ECollectCancelled);
    // The successful run above left its archive here, so an empty folder means that earlier files
    // are gone as well. exists() has to come first, since is_empty() throws for a missing path.
    EXPECT_TRUE(!fs::exists(Staging()) || fs::is_empty(Staging())) << "a cancelled run leaves nothing staged";
  }
}

TEST_F(CollectTest, DefaultSelectionGivesTheKestovaSectionSettingsOnly) {
  SetString(KestovaKey() + std::string("\\Rpt"), "SETTINGS", "001");
  TCollectRequest req;
  req.SectionSettings = {true, false, false};
  req.Password = "pw";
  // A fixed time makes the archive's name predictable: 45425.25 appears in it unchanged.
  req.Now = 45425.25;
  const TCollectResult r = CollectAndZip(req);
  EXPECT_TRUE(r.Complete());
  EXPECT_EQ(ToOsPath(r.Archive), fs::path(Staging()) / "XJCollectedData45425.25.zip");
  EXPECT_EQ(ListZipEntries(ToOsPath(r.Archive)), std::vector<std::string>{"SectionTemplate.kxr"});

  // A stored data folder without its delimiter still stages inside the data folder, not beside it.
  SetString(KestovaKey(), "DataDir", data.string());
  const TCollectResult r2 = CollectAndZip(req);
  EXPECT_EQ(ToOsPath(r2.Archive), fs::path(Staging()) / "XJCollectedData45425.25.zip");
  // This is the path that plain joining of "data" and the folder's name would give.
  EXPECT_FALSE(fs::exists(tmp.Path() / "dataXJCollectedData"));
}

TEST_F(CollectTest, PlansOfOneNameAndUnsafeNamesStayApartInsideTheStagingFolder) {
  WritePlan(data, "kx_db1", "Same");
  // Differs from the first plan only in case. The two still count as one name, as their files
  // would collide where file names ignore case.
  WritePlan(data, "kx_db2", "same");
  // From the staging folder this name would lead two levels up, to the temporary folder itself.
  // The checks for outside.kxb below look there and one level lower.
  WritePlan(data, "kx_db3", "../../outside");
  TDBList list;
  std::string root;
  AddProductDatabases(list, CollectProducts[0], root);
  ASSERT_EQ(list.size(), 3u);

  // An earlier run left files and a folder in the staging folder.
  fs::create_directories(fs::path(Staging()) / "old" / "deeper");
  zqtest::WriteFileBytes(fs::path(Staging()) / "old" / "deeper" / "stale.txt", "old");
  zqtest::WriteFileBytes(fs::path(Staging()) / "stale.kxb", "old");

  TCollectRequest req;
  for (const auto& db : list) req.Databases.push_back(db.get());
  // Numbers are given in the order of the request, not of the listing: reversed like this, kx_db1
  // keeps the plain name and kx_db2 becomes "same (2)", in its own spelling.
  std::reverse(req.Databases.begin(), req.Databases.end());  // kx_db1, kx_db2, kx_db3
  req.Password = "pw";
  req.Now = 45425.5;
  const TCollectResult r = CollectAndZip(req);
  EXPECT_TRUE(r.Complete());
  EXPECT_EQ(r.Entries, (std::vector<std::string>{"Same.kxb", "same (2).kxb", ".._.._outside.kxb"}));
  // The earlier run's file went, its folder stayed, and neither reached the archive.
  EXPECT_FALSE(fs::exists(fs::path(Staging()) / "stale.kxb"));
  EXPECT_EQ(zqtest::ReadFileBytes(fs::path(Staging()) / "old" / "deeper" / "stale.txt"), "old");
  EXPECT_EQ(Sorted(ListZipEntries(ToOsPath(r.Archive))), Sorted(r.Entries));
  EXPECT_FALSE(fs::exists(tmp.Path() / "outside.kxb"));
  EXPECT_FALSE(fs::exists(data / "outside.kxb"));

  // Each plan's ZIP holds its own folder's contents, with paths relative to the folder.
  for (const auto& [zipName, folder] : {std::pair{"Same.kxb", "kx_db1"}, std::pair{"same (2).kxb", "kx_db2"}}) {
    SCOPED_TRACE(zipName);
    const fs::path inner = fs::path(Staging()) / zipName;
    EXPECT_EQ(Sorted(ListZipEntries(inner)), (std::vector<std::string>{"Main1/FinItems.dat", "Models.dat"}));
    const fs::path out = tmp.Path() / (std::string(folder) + "-out");
    fs::create_directories(out);
    // No password is given: a plan's own ZIP is not encrypted, and only the outer archive is
    // protected. Unpacking in a fresh folder also shows that the stored paths are relative.
    ASSERT_EQ(zqtest::RunCommand("cd '" + out.string() + "' && unzip -q '" + inner.string() + "'"), 0);
    EXPECT_EQ(zqtest::ReadFileBytes(out / "Main1" / "FinItems.dat"),
              zqtest::ReadFileBytes(data / folder / "Main1" / "FinItems.dat"));
  }
}

TEST_F(CollectTest, ItemsThatCannotBeCollectedAreReported) {
  WritePlan(data, "kx_db1", "Plan");
  // Listed first and deleted before the run, like a file that vanishes while the window is open.
  zqtest::WriteFileBytes(data / "RptTxtGone.dat", "t");
  // Has the same name as the file into which Kestova's section settings are exported, so both want
  // one place in the staging folder.
  zqtest::WriteFileBytes(data / "SectionTemplate.kxr", "a template file of that name");
  SetString(KestovaKey() + std::string("\\Rpt"), "SETTINGS", "0");
  TDBList plans, texts, sections;
  std::string root;
  AddProductDatabases(plans, CollectProducts[0], root);
  AddTextTemplates(texts, CollectProducts[0]);
  AddSectionTemplates(sections, CollectProducts[0]);
  ASSERT_EQ(texts.size(), 1u);
  ASSERT_EQ(sections.size(), 1u);
  fs::remove(data / "RptTxtGone.dat");
  // A copy of a listed entry in which only the folder and the name are changed, so the missing
  // folder is the one reason for it to fail.
  auto vanished = std::make_unique<TDB>(*plans[0]);
  vanished->Dir = (data / "kx_dbVanished").string();
  vanished->UserName = "Vanished";

  TCollectRequest req;
  req.Databases = {plans[0].get(), vanished.get()};
  req.TextTemplates = {texts[0].get()};
  req.SectionTemplates = {sections[0].get()};
  req.SectionSettings = {true, false, false};
  req.Password = "pw";
  const TCollectResult r = CollectAndZip(req);
  EXPECT_FALSE(r.Complete());
  ASSERT_EQ(r.Failed.size(), 2u);
  // Failures come in the order of the work: plan databases before text templates.
  EXPECT_NE(r.Failed[0].find("Vanished"), std::string::npos);
  EXPECT_NE(r.Failed[1].find("RptTxtGone.dat"), std::string::npos);
  // The hand-made template does not replace the product's settings export.
  EXPECT_EQ(Sorted(ListZipEntries(ToOsPath(r.Archive))),
            (std::vector<std::string>{"Plan.kxb", "SectionTemplate (2).kxr", "SectionTemplate.kxr"}));
}

TEST_F(CollectTest, PortfolioFilesTagsAndReportSettings) {
  // These folders belong to the local application data, not to the fixture's temporary folder. The
  // test removes them at its end, or later tests would find them.
  const fs::path port = LocalAppData() / "Quorvel Systems Corp" / "Portfolios";
  const fs::path pres = LocalAppData() / "Quorvel Systems Corp" / "Solvanta";
  fs::create_directories(port);
  fs::create_directories(pres);
  zqtest::WriteFileBytes(port / "PortfolioBasic.dat", "basic");
  zqtest::WriteFileBytes(port / "PortfolioDetailed.dat", "detailed");
  zqtest::WriteFileBytes(pres / "TagsList.dat", "tags");
  zqtest::WriteFileBytes(pres / "Logo1.bmp", "BM\xE9");

  TCollectRequest req;
  req.Portfolios = {true, true, false, false, true};  // the SMA file does not exist
  req.ReportSettings = true;
  req.TagsList = true;
  req.Password = "pw";
  std::vector<std::string> logos;
  // Stands in for the real picture conversion: it notes which file was asked for and returns a
  // word that is easy to find in the settings text.
  req.LogoToBase64 = [&](const std::string& f) {
    logos.push_back(ExtractFileName(f));
    return std::string("LOGO");
  };
  const TCollectResult r = CollectAndZip(req);
  // The chosen SMA file is missing: said, not passed over.
  ASSERT_EQ(r.Failed.size(), 1u);
  EXPECT_NE(r.Failed[0].find("SMA Portfolio Allocations were chosen"), std::string::npos);
  EXPECT_EQ(r.Entries, (std::vector<std::string>{"BasicPortfolioAllocations.xjb", "DetailedReturnAssumptions.xjd",
                                                 "ReportSettings.xjr", "TagsList.xjtg"}));
  EXPECT_EQ(logos, std::vector<std::string>{"Logo1.bmp"});
  EXPECT_EQ(zqtest::ReadFileBytes(fs::path(Staging()) / "DetailedReturnAssumptions.xjd"), "detailed");
  // The settings are stored as a string of the buffered file format, so they are read back with
  // ReadStr and not as plain bytes.
  TBufReadFile f((fs::path(Staging()) / "ReportSettings.xjr").string());
  std::string text;
  f.ReadStr(text);
  EXPECT_NE(text.find("#2#2LOGO#2"), std::string::npos);
  // No product's "\Rpt" key: five empty plan titles end the text.
  EXPECT_EQ(text.substr(text.size() - 10), "#3#3#3#3#3");
  fs::remove_all(LocalAppData() / "Quorvel Systems Corp");
}

TEST_F(CollectTest, SavingTheArchiveCopy) {
  const fs::path archive = tmp.Path() / "a.zip";
  zqtest::WriteFileBytes(archive, std::string(100000, 'z'));
  std::string err;

  // A place that cannot be written: the archive stays, nothing is left behind.
  const fs::path blocked = tmp.Path() / "file-not-folder";
  // A regular file in the place of a folder makes the write fail for every user; permission bits
  // would not stop root.
  zqtest::WriteFileBytes(blocked, "x");
  EXPECT_FALSE(SaveArchiveCopy(archive.string(), (blocked / "out.zip").string(), err));
  EXPECT_FALSE(err.empty());
  EXPECT_TRUE(fs::exists(archive));

  // Saving over an existing file replaces it, and only then the archive goes.
  const fs::path target = tmp.Path() / "saved.zip";
  zqtest::WriteFileBytes(target, "older file");
  ASSERT_TRUE(SaveArchiveCopy(archive.string(), target.string(), err)) << err;
  EXPECT_EQ(zqtest::ReadFileBytes(target), std::string(100000, 'z'));
  EXPECT_FALSE(fs::exists(archive));
  // The copy may go through a temporary file beside the target; neither the failed nor the
  // successful save may leave one.
  for (const auto& e : fs::directory_iterator(tmp.Path()))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();

  // The saved copy has the mode the folder gives a new file (umask 022 here), not the staged
  // archive's 0600.
  {
    // The mask belongs to the whole process, so the old one is kept and put back after the check.
    const mode_t oldMask = ::umask(022);
    zqtest::WriteFileBytes(archive, "private");
    fs::permissions(archive, fs::perms(0600));
    const fs::path fresh = tmp.Path() / "fresh.zip";
    ASSERT_TRUE(SaveArchiveCopy(archive.string(), fresh.string(), err)) << err;
    // A new file asks for 0666; without the bits of 022 that leaves 0644.
    EXPECT_EQ(unsigned(fs::status(fresh).permissions()), 0644u);
    ::umask(oldMask);
  }

  // Choosing the archive itself keeps it.
  ASSERT_TRUE(SaveArchiveCopy(target.string(), target.string(), err));
  EXPECT_TRUE(fs::exists(target));
  // The save to fresh.zip consumed the archive, so there is no source left. A missing source is
  // reported by the return value, not by an exception.
  EXPECT_FALSE(SaveArchiveCopy(archive.string(), target.string(), err));  // gone
}

}  // namespace
