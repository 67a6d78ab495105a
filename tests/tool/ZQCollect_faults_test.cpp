// The collection run over faulty installations: every case must leave the data folder and every
// source byte for byte as it was, write an archive of exactly the expected entries, and list each
// omission. The run is made as a user who cannot read a folder of mode 000 (when the test runs as
// root, the run happens in a child process that has dropped to "nobody").
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "platform/ZQFiles.h"
#include "platform/ZQRegistry.h"
#include "platform/ZQZip.h"
#include "tests/common/TestUtil.h"
#include "tests/tool/CollectFixture.h"
#include "tool/ZQCollect.h"
#include "model/ZQYJTools.h"

using namespace zq;
using namespace collecttest;
namespace fs = std::filesystem;

namespace {

// Every file and link below Root with its bytes (a link: its target text), not following links and
// leaving out the top-level files of the staging folder (the run's own). Read as root when the test
// is root, so unreadable folders are included.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> out;
  if (!fs::exists(root)) return out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path rel = it->path().lexically_relative(root);
    const auto st = it->symlink_status();
    // The staging folder and its top-level files are the run's own.
    if (rel == "XJCollectedData" || (rel.parent_path() == "XJCollectedData" && !fs::is_directory(st))) continue;
    if (fs::is_symlink(st)) {
      out[rel.string()] = "-> " + fs::read_symlink(it->path()).string();
      it.disable_recursion_pending();
    } else if (fs::is_regular_file(st)) {
      out[rel.string()] = zqtest::ReadFileBytes(it->path());
    } else if (fs::is_directory(st)) {
      out[rel.string() + "/"] = "";
    }
  }
  return out;
}

struct TRunOutcome {
  bool Threw = false;
  std::string Error;
  std::string Archive;
  std::vector<std::string> Entries, Failed;
};

// Runs the collection: what it gave, or the error it raised.
TRunOutcome Collect(const TCollectRequest& req) {
  TRunOutcome o;
  try {
    TCollectResult r = CollectAndZip(req);
    o.Archive = r.Archive;
    o.Entries = r.Entries;
    o.Failed = r.Failed;
  } catch (const std::exception& e) {
    o.Threw = true;
    o.Error = e.what();
  }
  return o;
}

// The outcome of a run in a child process as text for the parent, and back.
std::string EncodeOutcome(const TRunOutcome& o) {
  std::string text = std::string(o.Threw ? "1" : "0") + '\x1e' + o.Error + '\x1e' + o.Archive;
  auto list = [&](const std::vector<std::string>& v) {
    text += '\x1e';
    for (const auto& s : v) text += s + '\x1f';
  };
  list(o.Entries);
  list(o.Failed);
  return text;
}

TRunOutcome DecodeOutcome(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i)
    if (i == text.size() || text[i] == '\x1e') {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  if (parts.size() != 5) throw std::runtime_error("damaged outcome of a run in a child process");
  auto split = [](const std::string& s) {
    std::vector<std::string> v;
    std::size_t b = 0;
    for (std::size_t i = 0; i < s.size(); ++i)
      if (s[i] == '\x1f') {
        v.push_back(s.substr(b, i - b));
        b = i + 1;
      }
    return v;
  };
  TRunOutcome o;
  o.Threw = parts[0] == "1";
  o.Error = parts[1];
  o.Archive = parts[2];
  o.Entries = split(parts[3]);
  o.Failed = split(parts[4]);
  return o;
}

// Runs the collection as a user without the right to read mode-000 folders. As root: in a forked
// child that takes the test's folders over and drops to "nobody"; the child hands its outcome back
// in a file.
TRunOutcome RunUnprivileged(const TCollectRequest& req, const std::vector<fs::path>& ownedByRunner) {
  if (::geteuid() != 0) return Collect(req);

  const passwd* nobody = ::getpwnam("nobody");
  if (!nobody) throw std::runtime_error("no user \"nobody\" to run as");
  const fs::path result = fs::path(std::getenv("HOME")) / "outcome.txt";
  fs::remove(result);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int rc = 0;
    try {
      for (const auto& p : ownedByRunner) {
        ::chown(p.c_str(), nobody->pw_uid, nobody->pw_gid);
        for (auto it = fs::recursive_directory_iterator(p); it != fs::recursive_directory_iterator(); ++it) {
          ::lchown(it->path().c_str(), nobody->pw_uid, nobody->pw_gid);
        }
      }
      for (fs::path up = ownedByRunner.front().parent_path(); up != up.root_path(); up = up.parent_path())
        fs::permissions(up, fs::perms::others_exec, fs::perm_options::add);
      if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) ::_exit(3);
      if (::geteuid() == 0) ::_exit(4);
      zqtest::WriteFileBytes(result, EncodeOutcome(Collect(req)));
    } catch (...) {
      rc = 5;
    }
    ::_exit(rc);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("the unprivileged run failed with status " + std::to_string(status));
  return DecodeOutcome(zqtest::ReadFileBytes(result));
}

class CollectFaultsTest : public ::testing::Test {
protected:
  // A fresh installation for case N: a data folder with one plan of two models, and a folder
  // outside it.
  void Prepare(int n) {
    ClearProductKeys();
    fs::remove_all(LocalAppData() / "Quorvel Systems Corp");
    data = tmp.Path() / ("case" + std::to_string(n)) / "data";
    outside = tmp.Path() / ("case" + std::to_string(n)) / "outside";
    fs::create_directories(data);
    fs::create_directories(outside);
    zqtest::WriteFileBytes(outside / "secret.txt", "not the plan's");
    SetString(KestovaKey(), "DataDir", data.string() + "/");
    WritePlan(data, "kx_db1", "Plan");
    fs::create_directories(data / "kx_db1" / "Main2");
    zqtest::WriteFileBytes(data / "kx_db1" / "Main2" / "FinItems.dat", "second model");
  }
  void TearDown() override {
    // Give the test's folders back to the owner so that they can be removed.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(tmp.Path(), ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      if (fs::is_directory(it->symlink_status(ec))) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    ClearProductKeys();
    fs::remove_all(LocalAppData() / "Quorvel Systems Corp");
  }

  zqtest::TempDir tmp;
  fs::path data, outside;
};

struct TFaultCase {
  const char* Name;
  // Builds the fault; may add chosen items to the request.
  std::function<void(const fs::path& data, const fs::path& outside, TCollectRequest& req)> Build;
  std::set<std::string> Archive;                    // outer entries
  std::set<std::string> Plan;                       // entries of Plan.kxb
  std::vector<std::vector<std::string>> Omissions;  // each: words of one Failed line
  const char* Error = nullptr;                      // the run is refused with this text
};

TEST_F(CollectFaultsTest, FaultyInstallations) {
  const std::set<std::string> planAll = {"Models.dat", "Main1/FinItems.dat", "Main2/FinItems.dat"};
  const TFaultCase cases[] = {
      {"NUL in the stored data folder",
       [](const fs::path& d, const fs::path&, TCollectRequest&) {
         SetString(KestovaKey(), "DataDir", d.string() + "/" + std::string(1, '\0'));
       },
       // Read up to the NUL the folder is the data folder itself; held whole it is refused.
       {"Plan.kxb", "SectionTemplate.kxr"}, planAll, {}, "NUL"},
      {"link out of a plan",
       [](const fs::path& d, const fs::path& o, TCollectRequest&) {
         fs::create_symlink(o / "secret.txt", d / "kx_db1" / "Main1" / "Notes.dat");
         fs::create_symlink(o, d / "kx_db1" / "Shared");
       },
       {"Plan.kxb", "SectionTemplate.kxr"}, planAll,
       {{"Main1/Notes.dat", "outside the folder"}, {"Shared", "link to a folder"}}},
      {"links inside a plan",
       [](const fs::path& d, const fs::path&, TCollectRequest&) {
         fs::create_symlink(d / "kx_db1" / "Models.dat", d / "kx_db1" / "Main2" / "Models.dat");
         fs::create_symlink("Loop", d / "kx_db1" / "Loop");
         fs::create_symlink(d / "kx_db1" / "gone.dat", d / "kx_db1" / "Dangling");
       },
       {"Plan.kxb", "SectionTemplate.kxr"},
       {"Models.dat", "Main1/FinItems.dat", "Main2/FinItems.dat", "Main2/Models.dat"},
       {{"Loop", "itself"}, {"Dangling", "nothing"}}},
      {"unreadable plan folder",
       [](const fs::path& d, const fs::path&, TCollectRequest& req) {
         WritePlan(d, "kx_db2", "Locked");
         auto* db = new TDB{"Locked", "Kestova", (d / "kx_db2").string()};
         req.Databases.push_back(db);
         fs::permissions(d / "kx_db2", fs::perms::none);
       },
       {"Plan.kxb", "SectionTemplate.kxr"}, planAll, {{"Locked", "could not be zipped", "Permission denied"}}},
      {"unreadable model sub-folder",
       [](const fs::path& d, const fs::path&, TCollectRequest&) { fs::permissions(d / "kx_db1" / "Main2", fs::perms::none); },
       {"Plan.kxb", "SectionTemplate.kxr"}, {"Models.dat", "Main1/FinItems.dat"},
       {{"Main2", "cannot be read", "Permission denied"}}},
      {"a model folder that can be listed but not entered",
       [](const fs::path& d, const fs::path&, TCollectRequest&) {
         fs::permissions(d / "kx_db1" / "Main2", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       {"Plan.kxb", "SectionTemplate.kxr"}, {"Models.dat", "Main1/FinItems.dat"},
       {{"Main2", "cannot be read: Permission denied"}}},
      {"names outside Windows-1252 and names that differ only in letter case",
       [](const fs::path& d, const fs::path&, TCollectRequest&) {
         zqtest::WriteFileBytes(d / "kx_db1" / "Main1" / "\xE4\xB8\xAD.dat", "zhong");  // 中
         zqtest::WriteFileBytes(d / "kx_db1" / "Main1" / "\xE6\x96\x87.dat", "wen");    // 文
         zqtest::WriteFileBytes(d / "kx_db1" / "Main2" / "NOTES.dat", "upper");
         zqtest::WriteFileBytes(d / "kx_db1" / "Main2" / "Notes.dat", "lower");
       },
       {"Plan.kxb", "SectionTemplate.kxr"},
       {"Models.dat", "Main1/FinItems.dat", "Main1/\xE4\xB8\xAD.dat", "Main1/\xE6\x96\x87.dat", "Main2/FinItems.dat",
        "Main2/NOTES.dat"},
       {{"\"Main2/Notes.dat\" was not collected", "letter case", "\"Main2/NOTES.dat\""}}},
      {"failures of names outside Windows-1252 show the names",
       [](const fs::path& d, const fs::path&, TCollectRequest&) {
         zqtest::WriteFileBytes(d / "kx_db1" / "Main1" / "\xCE\xA9.dat", "upper omega");  // Ω
         zqtest::WriteFileBytes(d / "kx_db1" / "Main1" / "\xCF\x89.dat", "lower omega");  // ω
         zqtest::WriteFileBytes(d / "kx_db1" / "Main1" / "\xE4\xB8\xAD.dat", "zhong");     // 中
         fs::permissions(d / "kx_db1" / "Main1" / "\xE4\xB8\xAD.dat", fs::perms::none);
       },
       {"Plan.kxb", "SectionTemplate.kxr"},
       {"Models.dat", "Main1/FinItems.dat", "Main1/\xCE\xA9.dat", "Main2/FinItems.dat"},
       // The lines are UTF-8, as the window shows them: the names as they are.
       {{"\"Main1/\xCF\x89.dat\" was not collected", "letter case", "\"Main1/\xCE\xA9.dat\""},
        {"\"Main1/\xE4\xB8\xAD.dat\"", "Permission denied"}}},
      {"chosen items that are absent",
       [](const fs::path&, const fs::path&, TCollectRequest& req) {
         req.Portfolios[2] = true;        // no portfolio file
         req.SectionSettings[1] = true;   // no Renholt "\Rpt" key
         req.TagsList = true;             // no tag list
         auto* t = new TDB{"Gone", "Kestova", "/nowhere/RptTxtGone.dat", 0, true};
         req.TextTemplates.push_back(t);  // listed, then removed
       },
       {"Plan.kxb", "SectionTemplate.kxr"}, planAll,
       {{"Library Portfolio Allocations", "does not exist"},
        {"Renholt report section settings", "no report section settings saved"},
        {"tags list", "does not exist"},
        {"RptTxtGone.dat", "could not be copied"}}},
      {"a staging sub-folder of the user's",
       [](const fs::path& d, const fs::path&, TCollectRequest&) {
         fs::create_directories(d / "XJCollectedData" / "Mine");
         zqtest::WriteFileBytes(d / "XJCollectedData" / "Mine" / "keep.txt", "the user's own");
         zqtest::WriteFileBytes(d / "XJCollectedData" / "stale.kxb", "an earlier run's");
         fs::create_directories(d / "XJCollectedData" / "Plan.kxb");  // the user's folder takes the name
       },
       {"Plan (2).kxb", "SectionTemplate.kxr"}, {}, {}},
  };

  int n = 0;
  for (const TFaultCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Prepare(++n);
    TDBList plans;
    std::string root;
    AddProductDatabases(plans, CollectProducts[0], root);
    TCollectRequest req;
    for (const auto& db : plans)
      if (db->UserName == "Plan") req.Databases.push_back(db.get());
    ASSERT_EQ(req.Databases.size(), 1u);
    req.SectionSettings[0] = true;
    req.Password = "pw";
    req.Now = 45425.5;
    c.Build(data, outside, req);
    SetString(KestovaKey() + std::string("\\Rpt"), "SETTINGS", "0");  // the "KX" box's settings
    std::vector<std::unique_ptr<const TDB>> extra;  // the records the case added
    for (const TDB* db : req.Databases)
      if (db != req.Databases.front()) extra.emplace_back(db);
    for (const TDB* db : req.TextTemplates) extra.emplace_back(db);

    const auto dataBefore = Snapshot(data), outsideBefore = Snapshot(outside);
    const TRunOutcome o = RunUnprivileged(req, {tmp.Path(), fs::path(std::getenv("HOME"))});
    EXPECT_EQ(Snapshot(data), dataBefore) << "the data folder changed";
    EXPECT_EQ(Snapshot(outside), outsideBefore);

    if (o.Threw) {
      ASSERT_NE(c.Error, nullptr) << o.Error;
      EXPECT_NE(o.Error.find(c.Error), std::string::npos) << o.Error;
      EXPECT_FALSE(fs::exists(data / "XJCollectedData")) << "a refused run stages nothing";
      continue;
    }
    std::vector<std::string> names = ListZipEntries(ToOsPath(o.Archive));
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), c.Archive);
    EXPECT_EQ(names.size(), c.Archive.size());
    if (!c.Plan.empty()) {
      const fs::path plan = ToOsPath(ExtractFilePath(o.Archive)) / *c.Archive.begin();
      std::vector<std::string> inner = ListZipEntries(plan);
      EXPECT_EQ(std::set<std::string>(inner.begin(), inner.end()), c.Plan);
      for (const auto& n : inner) EXPECT_EQ(n.find(".."), std::string::npos) << n;
      // What the plan's ZIP holds is the plan's own bytes.
      const fs::path ex = tmp.Path() / ("extracted" + std::to_string(n));
      fs::create_directories(ex);
      std::string out;
      ASSERT_EQ(zqtest::RunCommand("cd '" + ex.string() + "' && unzip -q '" + plan.string() + "'", &out), 0) << out;
      EXPECT_EQ(zqtest::ReadFileBytes(ex / "Main1" / "FinItems.dat"),
                zqtest::ReadFileBytes(data / "kx_db1" / "Main1" / "FinItems.dat"));
      if (c.Plan.count("Main2/Models.dat")) {
        EXPECT_EQ(zqtest::ReadFileBytes(ex / "Main2" / "Models.dat"), zqtest::ReadFileBytes(data / "kx_db1" / "Models.dat"));
      }
    }
    ASSERT_EQ(o.Failed.size(), c.Omissions.size()) << ::testing::PrintToString(o.Failed);
    for (std::size_t i = 0; i < c.Omissions.size(); ++i) {
      const bool found = std::any_of(o.Failed.begin(), o.Failed.end(), [&](const std::string& line) {
        return std::all_of(c.Omissions[i].begin(), c.Omissions[i].end(),
                           [&](const std::string& w) { return line.find(w) != std::string::npos; });
      });
      EXPECT_TRUE(found) << "no line with " << ::testing::PrintToString(c.Omissions[i]) << " in "
                         << ::testing::PrintToString(o.Failed);
    }
    for (const auto& line : o.Failed)  // registry keys keep their "\\", paths show "/"
      if (line.find("registry key") == std::string::npos) {
        EXPECT_EQ(line.find('\\'), std::string::npos) << "paths use /: " << line;
      }
  }
}

}  // namespace

namespace {

// What a run on a small disk left there: every entry below the disk's folder with its size and mode.
struct TDiskLeft {
  std::string Path;
  std::uintmax_t Size = 0;
  unsigned Mode = 0;
  bool Folder = false;
};

struct TSmallDiskRun {
  bool Skipped = false;  // no small file system could be made here
  TRunOutcome Outcome;
  std::vector<TDiskLeft> Left;
};

// Runs the collection in a child process that mounts a file system of Bytes (a tmpfs in a mount
// namespace of its own; a plain user takes a user namespace for it) on Folder, under umask 022,
// and lists what the run left on it.
TSmallDiskRun RunOnSmallDisk(const fs::path& folder, std::uintmax_t bytes, const TCollectRequest& req,
                             const fs::path& resultFile) {
  fs::remove(resultFile);
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    auto writeFile = [](const char* path, const std::string& text) {
      const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
      if (fd < 0) return false;
      const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
      ::close(fd);
      return ok;
    };
    if (uid == 0) {
      if (::unshare(CLONE_NEWNS) != 0) ::_exit(77);
    } else {
      if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(77);
      writeFile("/proc/self/setgroups", "deny");
      if (!writeFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
          !writeFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
        ::_exit(77);
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(77);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) ::_exit(77);
    ::umask(022);
    int rc = 0;
    try {
      const TRunOutcome o = Collect(req);
      std::string text = EncodeOutcome(o) + '\x1d';
      for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        struct stat st;
        ::lstat(it->path().c_str(), &st);
        text += it->path().lexically_relative(folder).string() + '\x1f' + std::to_string(st.st_size) + '\x1f' +
                std::to_string(st.st_mode & 07777) + '\x1f' + (S_ISDIR(st.st_mode) ? "d" : "f") + '\x1e';
      }
      zqtest::WriteFileBytes(resultFile, text);
    } catch (...) {
      rc = 5;
    }
    ::_exit(rc);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  TSmallDiskRun run;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
    run.Skipped = true;
    return run;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("the run on a small disk failed with status " + std::to_string(status));
  const std::string text = zqtest::ReadFileBytes(resultFile);
  const std::size_t cut = text.find('\x1d');
  run.Outcome = DecodeOutcome(text.substr(0, cut));
  std::size_t b = cut + 1;
  for (std::size_t i = b; i < text.size(); ++i)
    if (text[i] == '\x1e') {
      std::vector<std::string> f;
      std::size_t fb = b;
      for (std::size_t k = b; k <= i; ++k)
        if (k == i || text[k] == '\x1f') {
          f.push_back(text.substr(fb, k - fb));
          fb = k + 1;
        }
      run.Left.push_back({f[0], std::stoull(f[1]), unsigned(std::stoul(f[2])), f[3] == "d"});
      b = i + 1;
    }
  return run;
}

// Bytes that do not compress, so that every staged file has a size known beforehand.
std::string Noise(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& c : s) {
    x = x * 1664525u + 1013904223u;
    c = char(x >> 24);
  }
  return s;
}

// A collection whose staging folder's disk fills up at each of its writes in turn (every kind of
// item, then the archive): the run stops with the system's reason "No space left on device",
// naming what could not be written, and leaves nothing on that disk: no cut file, no temporary
// file, no staging folder. With room enough, the staging folder is 0700 and every file in it 0600
// under umask 022.
TEST_F(CollectFaultsTest, AFullDiskAtEachWriteLeavesNothingAndSaysSo) {
  Prepare(1);
  const fs::path src = tmp.Path() / "sources";
  const fs::path disk = tmp.Path() / "disk";
  fs::create_directories(disk);
  SetString(KestovaKey(), "DataDir", disk.string() + "/");
  // A plan folder of one file: the ZIP layer writes it straight into the plan's ZIP (with several
  // files it deflates them ahead into temporary files). The text template after it is larger, so
  // that the disk can hold the plan while it is written and still fill up at each later write.
  fs::create_directories(src / "kx_db1");
  zqtest::WriteFileBytes(src / "kx_db1" / "Models.dat", Noise(20000, 1));
  SetString(KestovaKey() + std::string("\\Rpt"), "SETTINGS", "0");
  zqtest::WriteFileBytes(src / "RptTxtDefault.dat", Noise(60000, 2));
  zqtest::WriteFileBytes(src / "Mine.kxr", Noise(20000, 3));
  std::string basic, sma, lib, ret, dtl;
  GetPortfolioFileNames("", basic, sma, lib, ret, dtl);
  for (const std::string& f : {basic, GetTagsListFileName()}) fs::create_directories(ToOsPath(f).parent_path());
  zqtest::WriteFileBytes(ToOsPath(basic), Noise(26000, 4));
  zqtest::WriteFileBytes(ToOsPath(GetTagsListFileName()), Noise(15000, 5));

  TDB plan{"Plan", "Kestova", (src / "kx_db1").string()};
  TDB text{"Default", "Kestova", (src / "RptTxtDefault.dat").string(), 0, true};
  const std::unique_ptr<TDB> section = NewSectionTemplate((src / "Mine.kxr").string());
  TCollectRequest req;
  req.Databases = {&plan};
  req.TextTemplates = {&text};
  req.SectionTemplates = {section.get()};
  req.SectionSettings[0] = true;
  req.Portfolios[0] = true;
  req.ReportSettings = true;
  req.TagsList = true;
  req.LogoToBase64 = [](const std::string&) { return std::string(); };
  req.Password = "pw";
  req.Now = 45425.5;
  const fs::path result = fs::path(std::getenv("HOME")) / "small-disk.txt";

  const TSmallDiskRun roomy = RunOnSmallDisk(disk, 16u << 20, req, result);
  if (roomy.Skipped) GTEST_SKIP() << "no file system of its own can be mounted here";
  ASSERT_FALSE(roomy.Outcome.Threw) << roomy.Outcome.Error;
  EXPECT_TRUE(roomy.Outcome.Failed.empty()) << ::testing::PrintToString(roomy.Outcome.Failed);
  const std::vector<std::string> staged = roomy.Outcome.Entries;
  ASSERT_EQ(staged.size(), 7u) << ::testing::PrintToString(staged);
  std::map<std::string, std::uintmax_t> sizes;
  for (const TDiskLeft& e : roomy.Left) {
    if (e.Folder) {
      EXPECT_EQ(e.Path, "XJCollectedData");
      EXPECT_EQ(e.Mode, 0700u) << e.Path;
    } else {
      EXPECT_EQ(e.Mode, 0600u) << e.Path;
      sizes[fs::path(e.Path).filename().string()] = e.Size;
    }
  }
  ASSERT_EQ(sizes.size(), staged.size() + 1) << "the staged files and the archive";

  // The disk holds the files before write I whole and half of write I (at least none of it).
  std::vector<std::pair<std::string, std::uintmax_t>> writes;
  for (const auto& n : staged) writes.emplace_back(n, sizes.at(n));
  const std::string archive = ExtractFileName(roomy.Outcome.Archive);
  writes.emplace_back(archive, sizes.at(archive));
  const std::map<std::string, std::string> named = {
      {staged[0], "plan \"Plan\""},          {staged[1], "RptTxtDefault.dat"},
      {staged[2], "Mine.kxr"},               {staged[3], "Kestova report section settings"},
      {staged[4], "PortfolioBasic.dat"},     {staged[5], "Report Settings"},
      {staged[6], "TagsList.dat"},           {archive, "The archive"}};
  const auto pages = [](std::uintmax_t n) { return (n + 4095) / 4096; };
  // The ZIP layer needs more room while it writes a plan's ZIP than the ZIP takes at the end: the
  // least number of pages in which the plan alone is zipped.
  TCollectRequest planOnly;
  planOnly.Databases = req.Databases;
  planOnly.Password = req.Password;
  planOnly.Now = req.Now;
  std::uintmax_t lo = pages(writes[0].second), hi = 4 * lo;  // the least lies in (lo - 1, hi]
  for (--lo; hi - lo > 1;) {
    const std::uintmax_t mid = (lo + hi) / 2;
    (RunOnSmallDisk(disk, 4096 * mid, planOnly, result).Outcome.Threw ? lo : hi) = mid;
  }
  const std::uintmax_t planPeak = hi;
  ASSERT_GE(pages(writes[0].second) + pages(writes[1].second) / 2, planPeak) << "the text template is too small";
  std::uintmax_t before = 0;
  for (const auto& [name, size] : writes) {
    SCOPED_TRACE(name + " " + std::to_string(size));
    // The plan's ZIP gets a page less than it needs, every later write half its own room.
    const std::uintmax_t room = before == 0 ? planPeak - 1 : before + pages(size) / 2;
    const TSmallDiskRun full = RunOnSmallDisk(disk, 4096 * room, req, result);
    ASSERT_FALSE(full.Skipped);
    EXPECT_TRUE(full.Outcome.Threw);
    EXPECT_NE(full.Outcome.Error.find("No space left on device"), std::string::npos) << full.Outcome.Error;
    EXPECT_NE(full.Outcome.Error.find(named.at(name)), std::string::npos) << full.Outcome.Error;
    EXPECT_EQ(full.Outcome.Error.find("None of the chosen items"), std::string::npos) << full.Outcome.Error;
    for (const TDiskLeft& e : full.Left) ADD_FAILURE() << "left on the disk: " << e.Path << " (" << e.Size << " bytes)";
    before += pages(size);
  }
}

}  // namespace
