#pragma once
// A scratch folder for a fuzz target that needs files: made once per process in /dev/shm (or the
// temporary folder) and removed with everything in it when the process ends.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace zqfuzz {

inline const std::filesystem::path& ScratchFolder(const char* Prefix) {
  struct TRemoveAtExit {
    std::filesystem::path Folder;
    ~TRemoveAtExit() {
      std::error_code ec;
      std::filesystem::remove_all(Folder, ec);
    }
  };
  static const TRemoveAtExit folder = [Prefix] {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                                                : std::filesystem::temp_directory_path();
    std::string tmpl = (base / (std::string(Prefix) + "-XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) std::abort();
    return TRemoveAtExit{tmpl};
  }();
  return folder.Folder;
}

}  // namespace zqfuzz
