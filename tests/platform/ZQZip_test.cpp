#include "platform/ZQZip.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ZQException.h"
#include "tests/common/TestUtil.h"

namespace fs = std::filesystem;

namespace {

std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

struct Tree {
  zqtest::TempDir dir;
  fs::path root = dir.Path() / "root";
  Tree() {
    fs::create_directories(root / "sub" / "deeper");
    zqtest::WriteFileBytes(root / "a.txt", std::string(5000, 'a'));
    zqtest::WriteFileBytes(root / "sub" / "b.dat", "bbb");
    zqtest::WriteFileBytes(root / "sub" / "deeper" / "c.kxb", "PK not really");
  }
};

}  // namespace

TEST(Zip, EncryptedArchiveOpensWithIndependentReaders) {
  Tree t;
  fs::path archive = t.root / "out.zip";  // inside the folder it packs: must not contain itself
  zq::TZipOptions opt;
  opt.Password = "pw";
  zq::TZipResult r = zq::ZipFolder(archive, t.root, opt);
  EXPECT_TRUE(r.Complete());
  EXPECT_EQ(r.Added, 3);
  EXPECT_EQ(zq::ListZipEntries(archive),
            (std::vector<std::string>{"a.txt", "sub/b.dat", "sub/deeper/c.kxb"}));

  std::string out;
  EXPECT_EQ(zqtest::RunCommand("unzip -P pw -t " + Q(archive), &out), 0) << out;
  EXPECT_NE(zqtest::RunCommand("unzip -P wrong -t " + Q(archive), &out), 0) << out;
  EXPECT_EQ(zqtest::RunCommand("7z t -ppw " + Q(archive), &out), 0) << out;
  EXPECT_NE(zqtest::RunCommand("7z t -pwrong " + Q(archive), &out), 0) << out;
  const std::string py =
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "assert all(i.flag_bits & 1 for i in z.infolist()), 'entry not encrypted'\n"
      "assert z.read('sub/b.dat', pwd=sys.argv[2].encode()) == b'bbb'\n";
  zqtest::WriteFileBytes(t.dir.Path() / "check.py", py);
  EXPECT_EQ(zqtest::RunCommand("python3 " + Q(t.dir.Path() / "check.py") + " " + Q(archive) + " pw", &out), 0) << out;
  EXPECT_NE(zqtest::RunCommand("python3 " + Q(t.dir.Path() / "check.py") + " " + Q(archive) + " bad", &out), 0);
}

TEST(Zip, PlainArchiveAndExcludes) {
  Tree t;
  fs::path archive = t.dir.Path() / "plain.zip";
  zq::TZipOptions opt;
  opt.Exclude.push_back(t.root / "a.txt");
  zq::TZipResult r = zq::ZipFolder(archive, t.root, opt);
  EXPECT_EQ(r.Added, 2);
  std::string out;
  EXPECT_EQ(zqtest::RunCommand("unzip -t " + Q(archive), &out), 0) << out;
  EXPECT_EQ(zq::ListZipEntries(archive), (std::vector<std::string>{"sub/b.dat", "sub/deeper/c.kxb"}));
}

TEST(Zip, EmptyFolderGivesAValidEmptyArchive) {
  zqtest::TempDir d;
  fs::create_directories(d.Path() / "empty");
  fs::path archive = d.Path() / "e.zip";
  EXPECT_EQ(zq::ZipFolder(archive, d.Path() / "empty").Added, 0);
  EXPECT_TRUE(zq::ListZipEntries(archive).empty());
}

TEST(Zip, Errors) {
  zqtest::TempDir d;
  EXPECT_THROW(zq::ZipFolder(d.Path() / "x.zip", d.Path() / "missing"), zq::EFileError);
  fs::create_directories(d.Path() / "src");
  zqtest::WriteFileBytes(d.Path() / "src" / "f", "f");
  EXPECT_THROW(zq::ZipFolder(d.Path() / "no-such-folder" / "x.zip", d.Path() / "src"), zq::EFileError);
  EXPECT_THROW(zq::ListZipEntries(d.Path() / "src" / "f"), zq::EFileError);
}
