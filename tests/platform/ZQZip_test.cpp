#include "platform/ZQZip.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/ZQException.h"
#include "platform/ZQZipCipher.h"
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

// The cipher against bytes that Python's zipfile (an independent reader) decrypts to the header
// and the text; a stream encrypted in pieces is the stream encrypted at once.
TEST(ZipCipher, KnownBytesAndPieces) {
  const std::array<std::uint8_t, 11> random{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  const std::string text = "The quick brown fox jumps over the lazy dog";
  auto hex = [](const std::uint8_t* p, std::size_t n) {
    std::string h;
    char b[3];
    for (std::size_t i = 0; i < n; ++i) {
      std::snprintf(b, sizeof b, "%02x", p[i]);
      h += b;
    }
    return h;
  };
  zq::TZipCipher c("pw");
  const auto header = c.Header(random, 0xAB);
  std::vector<std::uint8_t> data(text.begin(), text.end());
  c.Encrypt(data.data(), data.size());
  EXPECT_EQ(hex(header.data(), header.size()), "e2e717cf722432066bf6059d");
  EXPECT_EQ(hex(data.data(), data.size()),
            "a65b46784653f9951e39ef32b0a9cd552a10b753aea54f5f392bc48731b929b1514721df1f5b330d2cbd56");

  zq::TZipCipher back("pw");
  auto h = header;
  back.Decrypt(h.data(), h.size());
  EXPECT_EQ(std::vector<std::uint8_t>(h.begin(), h.end() - 1), std::vector<std::uint8_t>(random.begin(), random.end()));
  EXPECT_EQ(h.back(), 0xAB);
  back.Decrypt(data.data(), data.size());
  EXPECT_EQ(std::string(data.begin(), data.end()), text);

  // A random header decrypts to its check byte, and two are not alike.
  zq::TZipCipher r1("secret"), r2("secret"), check("secret");
  auto a = r1.Header(0x5C), b = r2.Header(0x5C);
  EXPECT_NE(a, b);
  check.Decrypt(a.data(), a.size());
  EXPECT_EQ(a.back(), 0x5C);

  std::vector<std::uint8_t> big(100000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = std::uint8_t(i * 2654435761u >> 13);
  auto whole = big;
  zq::TZipCipher once("pw");
  once.Encrypt(whole.data(), whole.size());
  for (const std::size_t cut : {std::size_t(0), std::size_t(1), std::size_t(4095), big.size()}) {
    auto pieces = big;
    zq::TZipCipher twice("pw");
    twice.Encrypt(pieces.data(), cut);
    twice.Encrypt(pieces.data() + cut, pieces.size() - cut);
    EXPECT_EQ(pieces, whole) << cut;
  }
}

// Every entry encrypted, stored ones (one larger than the rest together, which the writer encrypts
// as it copies it, over more blocks than it holds at once; and empty) and deflated ones, opened by
// three readers with the password, with their CRCs checked, and refused without it.
TEST(Zip, EncryptedArchiveOpensWithIndependentReaders) {
  Tree t;
  std::string stored((16u << 20) + 4321, '\0');
  for (std::uint32_t i = 0; i < stored.size(); ++i) stored[i] = char(i * 2654435761u >> 21);
  zqtest::WriteFileBytes(t.root / "plan.kxb", stored);
  zqtest::WriteFileBytes(t.root / "empty.kxb", "");
  zqtest::WriteFileBytes(t.root / "empty.txt", "");
  fs::path archive = t.root / "out.zip";  // inside the folder it packs: must not contain itself
  zq::TZipOptions opt;
  opt.Password = "pw";
  opt.StoreExtensions = {".kxb"};
  zq::TZipResult r = zq::ZipFolder(archive, t.root, opt);
  EXPECT_TRUE(r.Complete());
  EXPECT_EQ(r.Added, 6);
  EXPECT_EQ(zq::ListZipEntries(archive),
            (std::vector<std::string>{"a.txt", "empty.kxb", "empty.txt", "plan.kxb", "sub/b.dat", "sub/deeper/c.kxb"}));

  std::string out;
  EXPECT_EQ(zqtest::RunCommand("unzip -P pw -t " + Q(archive), &out), 0) << out;
  EXPECT_NE(zqtest::RunCommand("unzip -P wrong -t " + Q(archive), &out), 0) << out;
  EXPECT_EQ(zqtest::RunCommand("7z t -ppw " + Q(archive), &out), 0) << out;
  EXPECT_NE(zqtest::RunCommand("7z t -pwrong " + Q(archive), &out), 0) << out;
  const std::string py =
      "import sys, zipfile, os\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "assert all(i.flag_bits & 1 for i in z.infolist()), 'entry not encrypted'\n"
      "assert z.read('sub/b.dat', pwd=sys.argv[2].encode()) == b'bbb'\n"
      "root = os.path.dirname(sys.argv[1])\n"
      "for i in z.infolist():\n"
      "  want = open(os.path.join(root, i.filename), 'rb').read()\n"
      "  if len(want) < 1000000:  # this reader decrypts in Python: the large one is left to the others\n"
      "    assert z.read(i, pwd=sys.argv[2].encode()) == want, i.filename\n"
      "  assert i.compress_type == (0 if i.filename.endswith('.kxb') else 8), i.filename\n"
      "  assert i.compress_size == i.file_size + 12 or i.compress_type == 8, i.filename\n";
  zqtest::WriteFileBytes(t.dir.Path() / "check.py", py);
  EXPECT_EQ(zqtest::RunCommand("python3 " + Q(t.dir.Path() / "check.py") + " " + Q(archive) + " pw", &out), 0) << out;
  EXPECT_NE(zqtest::RunCommand("python3 " + Q(t.dir.Path() / "check.py") + " " + Q(archive) + " bad", &out), 0);
  // The entries keep the files' modes, as for files the writer reads itself.
  EXPECT_EQ(zqtest::RunCommand("unzip -Z " + Q(archive), &out), 0) << out;
  int withMode = 0;
  for (std::size_t at = 0; (at = out.find("\n-rw", at)) != std::string::npos; ++at) ++withMode;
  EXPECT_EQ(withMode, 6) << out;
}

// A stored file is encrypted with a header made from its CRC, taken before its data is read again:
// a file that changes in between fails the archive (an earlier one stays as it was), never leaves
// an entry that no reader would open.
TEST(Zip, AFileThatChangesWhileItIsEncryptedFailsTheArchive) {
  zqtest::TempDir d;
  const fs::path root = d.Path() / "root";
  fs::create_directories(root);
  const fs::path plan = root / "plan.kxb";
  auto version = [](int n) {
    std::string bytes(300000, 'x');
    std::memcpy(bytes.data(), &n, sizeof n);  // the change lies within 32 bits: a CRC-32 always sees it
    return bytes;
  };
  zqtest::WriteFileBytes(plan, version(0));
  zqtest::WriteFileBytes(root / "small.txt", "small");
  const fs::path archive = d.Path() / "changing.zip";
  zqtest::WriteFileBytes(archive, "earlier");
  zq::TZipOptions opt;
  opt.Password = "pw";
  opt.StoreExtensions = {".kxb"};
  int calls = 0;
  // Called while the files are read ahead and again as the writer starts: the file is another
  // each time.
  opt.Progress = [&](std::uint64_t, std::uint64_t) {
    zqtest::WriteFileBytes(plan, version(++calls));
    return true;
  };
  try {
    zq::ZipFolder(archive, root, opt);
    ADD_FAILURE() << "no error";
  } catch (const zq::EFileError& e) {
    EXPECT_NE(std::string(e.what()).find("the file \"plan.kxb\" changed while it was being read"), std::string::npos)
        << e.what();
  }
  EXPECT_GT(calls, 0);
  EXPECT_EQ(zqtest::ReadFileBytes(archive), "earlier");
  for (const auto& e : fs::directory_iterator(d.Path()))
    EXPECT_EQ(e.path().filename().string().rfind(".changing.zip", 0), std::string::npos) << e.path();

  opt.Progress = nullptr;  // left alone, the same file makes a sound archive
  EXPECT_TRUE(zq::ZipFolder(archive, root, opt).Complete());
  std::string out;
  EXPECT_EQ(zqtest::RunCommand("unzip -P pw -t " + Q(archive), &out), 0) << out;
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

// The archive, empty or not, is flushed to disk before it takes the place of an earlier one, and its
// folder after it.
TEST(Zip, ArchiveIsFlushedToDisk) {
  Tree t;
  fs::create_directories(t.dir.Path() / "empty");
  const fs::path archive = t.dir.Path() / "flushed.zip";
  std::optional<std::string> before;
  for (const fs::path& root : {t.root, t.dir.Path() / "empty", t.root}) {
    zqtest::FlushLog log(archive);
    zq::ZipFolder(archive, root);
    const std::string after = zqtest::ReadFileBytes(archive);
    EXPECT_EQ(log.DurableReplace(before, after), "") << root;
    before = after;
  }
  EXPECT_EQ(zq::ListZipEntries(archive).size(), 3u);

  // Not durable: the archive takes the earlier one's place all the same, only with no flush.
  zqtest::FlushLog log(archive);
  zq::TZipOptions opt;
  opt.Durable = false;
  opt.Exclude.push_back(t.root / "a.txt");
  EXPECT_TRUE(zq::ZipFolder(archive, t.root, opt).Complete());
  EXPECT_EQ(zq::ListZipEntries(archive), (std::vector<std::string>{"sub/b.dat", "sub/deeper/c.kxb"}));
  EXPECT_TRUE(log.Entries().empty());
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

TEST(Zip, EntriesNeverLeaveTheFolderNorReplaceEachOther) {
  Tree t;
  const fs::path archive = t.dir.Path() / "named.zip";
  const fs::path a = t.root / "a.txt", b = t.root / "sub" / "b.dat";
  zq::TZipOptions opt;
  opt.StoreExtensions = {".KXB"};
  const zq::TZipResult r = zq::ZipFiles(archive,
                                        {{"a.txt", a},
                                         {"a.txt", b},  // the same name again
                                         {"../evil.txt", b},
                                         {"/abs.txt", b},
                                         {"x/../y.txt", b},
                                         {"", b},
                                         {"gone.txt", t.root / "missing"},
                                         {"plan.kxb", t.root / "sub" / "deeper" / "c.kxb"}},
                                        opt);
  EXPECT_EQ(r.Added, 2);
  EXPECT_EQ(zq::ListZipEntries(archive), (std::vector<std::string>{"a.txt", "plan.kxb"}));
  std::vector<std::string> failed;
  for (const auto& f : r.Failed) failed.push_back(f.Name);
  EXPECT_EQ(failed, (std::vector<std::string>{"a.txt", "../evil.txt", "/abs.txt", "x/../y.txt", "", "gone.txt"}));
  // The entry named a.txt holds a.txt's bytes, and the stored extension is stored (method 0).
  const std::string py =
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "assert z.read('a.txt') == b'a' * 5000\n"
      "assert z.getinfo('plan.kxb').compress_type == 0\n"
      "assert z.getinfo('a.txt').compress_type == 8\n";
  zqtest::WriteFileBytes(t.dir.Path() / "named.py", py);
  std::string out;
  EXPECT_EQ(zqtest::RunCommand("python3 " + Q(t.dir.Path() / "named.py") + " " + Q(archive), &out), 0) << out;
}

TEST(Zip, FolderWalkOmissionsAreListedAndCancelWritesNothing) {
  Tree t;
  zqtest::WriteFileBytes(t.dir.Path() / "outside.txt", "outside");
  fs::create_symlink(t.dir.Path() / "outside.txt", t.root / "sub" / "out.txt");
  const fs::path archive = t.dir.Path() / "walk.zip";
  zq::TZipResult r = zq::ZipFolder(archive, t.root);
  EXPECT_EQ(zq::ListZipEntries(archive), (std::vector<std::string>{"a.txt", "sub/b.dat", "sub/deeper/c.kxb"}));
  ASSERT_EQ(r.Failed.size(), 1u);
  EXPECT_EQ(r.Failed[0].Name, "sub/out.txt");

  zqtest::WriteFileBytes(archive, "earlier");
  zq::TZipOptions opt;
  opt.Progress = [](std::uint64_t, std::uint64_t) { return false; };
  EXPECT_THROW(zq::ZipFolder(archive, t.root, opt), zq::EZipCancelled);
  EXPECT_EQ(zqtest::ReadFileBytes(archive), "earlier");
}

TEST(Zip, FilesDeflatedAtOnceReadBackWithIndependentReaders) {
  zqtest::TempDir d;
  const fs::path root = d.Path() / "big";
  fs::create_directories(root / "m");
  std::string text;
  for (int i = 0; text.size() < 700000; ++i) text += "record " + std::to_string(i * 7919 % 100003) + ";";
  for (int i = 0; i < 4; ++i) zqtest::WriteFileBytes(root / "m" / ("f" + std::to_string(i) + ".dat"), text + std::to_string(i));
  zqtest::WriteFileBytes(root / "small.txt", "small");
  // Level 4: the fast deflate for every file; level 6: zlib, the larger files on three threads.
  for (const auto& [level, pw] : {std::pair{4, ""}, std::pair{4, "pw"}, std::pair{6, ""}, std::pair{6, "pw"}}) {
    SCOPED_TRACE(std::to_string(level) + pw);
    const fs::path archive = d.Path() / ("big" + std::to_string(level) + pw + ".zip");
    zq::TZipOptions opt;
    opt.Password = pw;
    opt.Threads = 3;
    opt.CompressionLevel = level;
    const zq::TZipResult r = zq::ZipFolder(archive, root, opt);
    EXPECT_TRUE(r.Complete());
    EXPECT_EQ(r.Added, 5);
    EXPECT_LT(fs::file_size(archive), 4 * text.size() / 2) << "the data is deflated";
    std::string out;
    EXPECT_EQ(zqtest::RunCommand("unzip -P '" + std::string(pw) + "' -tq " + Q(archive), &out), 0) << out;
    EXPECT_EQ(zqtest::RunCommand("7z t -p" + std::string(pw) + " " + Q(archive), &out), 0) << out;
    const std::string py =
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "z.setpassword(sys.argv[3].encode())\n"
        "want = open(sys.argv[2], 'rb').read()\n"
        "assert z.read('m/f2.dat') == want, 'content differs'\n"
        "assert z.read('small.txt') == b'small'\n"
        "assert z.getinfo('m/f2.dat').compress_type == 8\n";
    zqtest::WriteFileBytes(d.Path() / "big.py", py);
    EXPECT_EQ(zqtest::RunCommand("python3 " + Q(d.Path() / "big.py") + " " + Q(archive) + " " + Q(root / "m" / "f2.dat") +
                                     " '" + pw + "'",
                                 &out),
              0)
        << out;
  }
  // No temporary file is left beside the archives.
  for (const auto& e : fs::directory_iterator(d.Path()))
    EXPECT_EQ(e.path().filename().string().find(".deflate"), std::string::npos) << e.path();
}

// Names on disk keep their own characters: Windows-1252 ones as they are, others (CJK, a raw byte
// that is not UTF-8) in UTF-8 with the language-encoding flag, so that other readers show them.
// Names that differ only in letter case are one file on Windows: the second is listed as a clash.
TEST(Zip, NamesKeepTheirCharactersAndCaseClashesAreListed) {
  zqtest::TempDir d;
  const fs::path root = d.Path() / "names";
  fs::create_directories(root / "Main1");
  const struct {
    std::string disk, entry, bytes;
  } files[] = {{"Main1/\xE4\xB8\xAD.dat", "Main1/\xE4\xB8\xAD.dat", "zhong"},   // 中
               {"Main1/\xE6\x96\x87.dat", "Main1/\xE6\x96\x87.dat", "wen"},     // 文
               {"Qu\xC3\xA9" "bec.dat", "Qu\xC3\xA9" "bec.dat", "quebec"},      // Québec
               {"raw\xE9.dat", "raw\xC3\xA9.dat", "raw"},                         // a Latin-1 byte on disk
               {"\xC3\x84pfel.dat", "\xC3\x84pfel.dat", "upper"},                 // Äpfel
               {"NOTES.dat", "NOTES.dat", "upper notes"}};
  for (const auto& f : files) zqtest::WriteFileBytes(root / f.disk, f.bytes);
  zqtest::WriteFileBytes(root / "\xC3\xA4pfel.dat", "lower");  // äpfel
  zqtest::WriteFileBytes(root / "Notes.dat", "lower notes");

  const fs::path archive = d.Path() / "names.zip";
  const zq::TZipResult r = zq::ZipFolder(archive, root);
  EXPECT_EQ(r.Added, 6);
  std::map<std::string, std::string> clashes;
  for (const auto& f : r.Failed) clashes[f.Name] = f.Reason;
  EXPECT_EQ(clashes.size(), 2u);
  EXPECT_NE(clashes["\xC3\xA4pfel.dat"].find("letter case from \"\xC3\x84pfel.dat\""), std::string::npos);
  EXPECT_NE(clashes["Notes.dat"].find("letter case from \"NOTES.dat\""), std::string::npos);

  std::string py =
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "want = {\n";
  for (const auto& f : files) py += "  b'" + [&] {
      std::string esc;
      for (unsigned char c : f.entry) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\x%02x", c);
        esc += buf;
      }
      return esc;
    }() + "'.decode('utf-8'): b'" + f.bytes + "',\n";
  py += "}\n"
        "names = {i.filename: i for i in z.infolist()}\n"
        "assert set(names) == set(want), sorted(names)\n"
        "for n, data in want.items():\n"
        "  assert z.read(n) == data, n\n"
        "  assert bool(names[n].flag_bits & 0x800) == (not n.isascii()), n\n";
  zqtest::WriteFileBytes(d.Path() / "names.py", py);
  std::string out;
  EXPECT_EQ(zqtest::RunCommand("python3 " + Q(d.Path() / "names.py") + " " + Q(archive), &out), 0) << out;
  EXPECT_EQ(zqtest::RunCommand("LC_ALL=C.UTF-8 unzip -Z1 " + Q(archive), &out), 0) << out;
  for (const auto& f : files) EXPECT_NE(out.find(f.entry + "\n"), std::string::npos) << f.entry << " in\n" << out;
  EXPECT_EQ(zqtest::RunCommand("LC_ALL=C.UTF-8 7z l -ba -slt " + Q(archive), &out), 0) << out;
  for (const auto& f : files) EXPECT_NE(out.find("Path = " + f.entry + "\n"), std::string::npos) << f.entry << " in\n" << out;
}
