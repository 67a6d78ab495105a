// Fuzz target for the registry store reader: the input is the store file's bytes. Every read and
// write either works or raises the library's error; none may crash or read outside the text.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ZQException.h"
#include "platform/ZQFiles.h"
#include "platform/ZQRegistry.h"
#include "platform/ZQStrings.h"

namespace {

const std::string& StorePath() {
  static const std::string path = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zqfuzz-reg-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    setenv("XDG_CONFIG_HOME", tmpl.c_str(), 1);
    std::string p = zq::RegistryStorePath();
    std::filesystem::create_directories(zq::ToOsPath(p).parent_path());
    return p;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out(zq::ToOsPath(StorePath()), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  try {
    zq::TRegistry reg;
    zq::TStringList names;
    if (reg.OpenKeyReadOnly("SOFTWARE")) {
      reg.GetKeyNames(names);
      reg.GetValueNames(names);
      for (int i = 0; i < names.Count(); ++i) {
        const std::string& n = names[i];
        switch (reg.GetDataType(n)) {
          case zq::TRegDataType::rdInteger: reg.ReadInteger(n); break;
          case zq::TRegDataType::rdBinary: reg.ReadBinaryData(n); break;
          default: reg.ReadString(n); break;
        }
      }
      reg.CloseKey();
    }
    if (reg.OpenKey("\\SOFTWARE\\Fuzz", true)) {
      reg.WriteString("Text", "value");
      reg.WriteInteger("Number", 42);
      reg.DeleteValue("Text");
    }
  } catch (const zq::Exception&) {
    // A damaged store is reported; that is the expected outcome for most inputs.
  }
  return 0;
}
