// Fuzz target of the diagnostic log read back (DebugLog): the input is the log file as found. A new
// line is added to it: the file then holds the lines it held, in their order, and the new line at
// the end; nothing is read outside the file. The log lies in a folder in memory where the system
// has one (/dev/shm), so that its writes cost no disk.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "fuzz/FuzzScratch.h"
#include "foundation/ZQLibraryInit.h"
#include "platform/ZQFiles.h"

namespace {

const std::string& LogFile() {
  static const std::string file = [] {
    const std::string tmpl = zqfuzz::ScratchFolder("zqfuzz-log").string();
    setenv("XDG_CACHE_HOME", tmpl.c_str(), 1);
    const std::string f = zq::DebugLogFileName();
    std::filesystem::create_directories(zq::ToOsPath(f).parent_path());
    return f;
  }();
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zq;
  static std::unique_ptr<LibraryInit> library;
  if (ProdConsts[PROD_KX].NAME.empty() && !library) library = std::make_unique<LibraryInit>(ProgramUnits());
  const std::string before(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(ToOsPath(LogFile()), std::ios::binary | std::ios::trunc);
    out.write(before.data(), std::streamsize(before.size()));
  }
  DebugLogOn = true;
  DebugLog("fuzz line");
  DebugLogOn = false;
  std::string after;
  if (!ReadFileToString(LogFile(), after)) std::abort();
  TStringList was, now;
  was.SetText(before);
  now.SetText(after);
  if (now.Count() != was.Count() + 1) std::abort();
  for (int i = 0; i < was.Count(); ++i)
    if (now[i] != was[i]) std::abort();
  const std::string& last = now[now.Count() - 1];
  if (last.size() < 11 || last.compare(last.size() - 11, 11, "  fuzz line") != 0) std::abort();
  return 0;
}
