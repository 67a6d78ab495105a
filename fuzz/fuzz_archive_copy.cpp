// Fuzz target of the archive read back by SaveArchiveCopy: the input is the archive's bytes; its
// first byte chooses where it is saved (a new file, over another file, or onto itself). A copy that
// is saved holds the archive's bytes and the archive is gone (unless it was saved onto itself); a
// copy that fails says why and leaves both files as they were; no temporary file stays behind.
// The files lie in a folder in memory where the system has one (/dev/shm).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ZQFiles.h"
#include "tool/ZQCollect.h"

namespace fs = std::filesystem;

#include "fuzz/FuzzScratch.h"

namespace {

const fs::path& Folder() {
  return zqfuzz::ScratchFolder("zqfuzz-archive");
}

void Put(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string Get(const fs::path& p) {
  std::string s;
  if (!zq::ReadFileToString(p.string(), s)) std::abort();
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const fs::path archive = Folder() / "XJCollectedData.zip", saved = Folder() / "Saved.zip";
  std::error_code ec;
  fs::remove(saved, ec);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Put(archive, bytes);
  const int where = data[0] % 3;
  if (where == 1) Put(saved, "an earlier copy");
  const fs::path& target = where == 2 ? archive : saved;
  std::string error;
  const bool ok = zq::SaveArchiveCopy(archive.string(), target.string(), error);
  if (!ok) {
    if (error.empty() || Get(archive) != bytes) std::abort();
    if (where == 1 && Get(saved) != "an earlier copy") std::abort();
  } else {
    if (!error.empty() || Get(target) != bytes) std::abort();
    if (where != 2 && fs::exists(archive)) std::abort();
  }
  int entries = 0;
  for (const auto& e : fs::directory_iterator(Folder())) {
    (void)e;
    ++entries;
  }
  if (entries > 2) std::abort();  // a temporary file stayed
  fs::remove(archive, ec);
  return 0;
}
