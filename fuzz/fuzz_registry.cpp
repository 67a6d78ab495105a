// Fuzz target for the registry store reader: the input is the store file's bytes. Every read and
// write either works or raises the library's error; none may crash, recurse on the key depth or
// read outside the text. A store that reads is written back, and what was written must read again,
// every key visited both times with the same values (the store writes the value lines of keys it
// never opened as they came).
//
// The store is held in memory in place of its file (detail::SetRegistryStoreInMemoryForTests): it
// reads the input as it would read the file, block by block, and its writes keep the new text in
// memory. No input touches the disk.
//
// Run with libFuzzer, the defaults below apply unless given on the command line: the format's
// tokens from fuzz_registry.dict beside this source, and inputs of up to 1 MiB, large enough for
// deep (thousands of levels), wide (thousands of keys or values) and long-name stores.
// Measured under the sanitizers (-DZQ_FUZZ=ON, clang 14, AddressSanitizer and
// UndefinedBehaviorSanitizer, -O1, one process on a loaded 8-core machine, 60 s from the saved
// inputs): 1,131 inputs a second (69,027 in 61 s). Written to the store file on disk for every input,
// it ran at 116 a second.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/ZQException.h"
#include "platform/ZQFiles.h"
#include "platform/ZQRegistry.h"
#include "platform/ZQStrings.h"

#include "fuzz/FuzzScratch.h"

namespace {

// The store of the process lives in a folder of its own; the store itself is held in memory.
void UseStoreInMemory(const char* data, std::size_t size) {
  static const bool once = [] {
    const std::string tmpl = zqfuzz::ScratchFolder("zqfuzz-reg").string();
    setenv("XDG_CONFIG_HOME", tmpl.c_str(), 1);
    return true;
  }();
  (void)once;
  zq::detail::SetRegistryStoreInMemoryForTests(std::string_view(data, size));
}

// Visits up to a budget of keys breadth-first from the root, reading every value. Every key takes
// the same paths of the reader, so a few dozen keys reach all of them (and each call looks at the
// file's stamp). Each visit walks the key's path from the root, which in a store of deep keys costs
// the depth: keys below kVisitDepth levels are parsed and written but not visited.
constexpr long kVisitDepth = 32;
// Dump: what each visited key holds, by its path.
void ReadAll(zq::TRegistry& reg, std::map<std::string, std::string>& dump) {
  std::deque<std::string> pending{"\\"};
  zq::TStringList names;
  for (int budget = 64; !pending.empty() && budget > 0; --budget) {
    std::string key = pending.front();
    pending.pop_front();
    if (!reg.OpenKeyReadOnly(key)) continue;
    reg.GetValueNames(names);
    std::string& held = dump[key];
    for (int i = 0; i < names.Count(); ++i) {
      const std::string& n = names[i];
      const zq::TRegDataType type = reg.GetDataType(n);
      held += n + '=' + std::to_string(int(type)) + ':';
      switch (type) {
        case zq::TRegDataType::rdInteger: held += std::to_string(reg.ReadInteger(n)); break;
        case zq::TRegDataType::rdString:
        case zq::TRegDataType::rdExpandString: held += reg.ReadString(n); break;
        default: held += reg.ReadBinaryData(n); break;
      }
      held += '\n';
    }
    reg.GetKeyNames(names);
    const std::string prefix = key == "\\" ? key : key + "\\";
    if (std::count(key.begin(), key.end(), '\\') > kVisitDepth) continue;
    for (int i = 0; i < names.Count(); ++i) pending.push_back(prefix + names[i]);
  }
  reg.CloseKey();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static std::vector<std::string> added;
  static std::vector<char*> args;
  bool hasMaxLen = false, hasDict = false;
  for (int i = 1; i < *argc; ++i) {
    hasMaxLen |= std::strncmp((*argv)[i], "-max_len=", 9) == 0;
    hasDict |= std::strncmp((*argv)[i], "-dict=", 6) == 0;
  }
  if (!hasMaxLen) added.push_back("-max_len=1048576");
  const auto dict = std::filesystem::path(__FILE__).parent_path() / "fuzz_registry.dict";
  if (!hasDict && std::filesystem::exists(dict)) added.push_back("-dict=" + dict.string());
  args.assign(*argv, *argv + *argc);
  for (auto& a : added) args.push_back(a.data());
  args.push_back(nullptr);
  *argc = int(args.size()) - 1;
  *argv = args.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  UseStoreInMemory(reinterpret_cast<const char*>(data), size);
  bool wrote = false;
  std::map<std::string, std::string> before, after;
  try {
    zq::TRegistry reg;
    ReadAll(reg, before);
    if (reg.OpenKey("\\SOFTWARE\\Fuzz", true)) {
      reg.WriteString("Text", "value");
      reg.WriteInteger("Number", 42);
      reg.DeleteValue("Text");
      wrote = true;
    }
  } catch (const zq::Exception&) {
    // A damaged store is reported; that is the expected outcome for most inputs.
  }
  if (wrote) {
    // The store's own text must read as it was written (a line more makes it read anew).
    const std::string text = zq::detail::RegistryStoreInMemoryForTests() + "\n";
    UseStoreInMemory(text.data(), text.size());
    try {
      zq::TRegistry reg;
      ReadAll(reg, after);
      if (!reg.OpenKeyReadOnly("\\SOFTWARE\\Fuzz") || reg.ReadInteger("Number") != 42) std::abort();
      for (const auto& [key, held] : before) {
        const auto again = after.find(key);
        if (again != after.end() && zq::CompareText(key, "\\SOFTWARE\\Fuzz") != 0 && again->second != held)
          std::abort();  // a key read back with other values than it had
      }
    } catch (const zq::Exception&) {
      std::abort();  // the writer made a store its reader refuses
    }
  }
  zq::detail::SetRegistryStoreInMemoryForTests({});  // what one input made is freed with it
  return 0;
}
