// Fuzz target of the reader of the user-folders file (user-dirs.dirs): the input is the file's text.
// For every user folder's variable the value read is empty, or an absolute path without a trailing
// "/" and without a NUL character, which converts to a library path; nothing is read outside the
// text. The reader works on the text in memory, so thousands of inputs run a second.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/ZQFiles.h"
#include "platform/ZQShellFolders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const char* variable : {"XDG_DOCUMENTS_DIR", "XDG_DESKTOP_DIR", "XDG_TEMPLATES_DIR", "XDG_PICTURES_DIR",
                               "XDG_PUBLICSHARE_DIR", "XDG_MUSIC_DIR", "X"}) {
    for (const char* home : {"/home/fuzz", "/"}) {
      const std::string v = zq::detail::UserDirsValue(text, variable, home);
      if (v.empty()) continue;
      if (v[0] != '/' || (v.size() > 1 && v.back() == '/') || v.find('\0') != std::string::npos) std::abort();
      if (zq::PathHasNul(zq::FromOsPath(v))) std::abort();
    }
  }
  return 0;
}
