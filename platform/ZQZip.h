#pragma once
// ZIP archives of folders (libzip): entries are the folder's files with their paths relative to the
// folder, "/"-separated; deflated; encrypted with the traditional PKWARE scheme when a password is
// given. Files are streamed from disk while the archive is written, never loaded whole.
#include <filesystem>
#include <string>
#include <vector>

namespace zq {

struct TZipOptions {
  // Empty: no encryption.
  std::string Password;
  // Entries that are themselves ZIP archives are stored rather than deflated a second time.
  bool StoreZipEntries = true;
  // Deflate level 1 (fastest) to 9 (smallest).
  int CompressionLevel = 6;
  // Files left out (compared by their absolute path).
  std::vector<std::filesystem::path> Exclude;
};

struct TZipResult {
  int Added = 0;
  // Files of the folder that could not be read and are missing from the archive (relative paths).
  std::vector<std::string> Failed;
  bool Complete() const { return Failed.empty(); }
};

// Writes Archive (replacing an existing file only when the new archive is complete on disk) with every
// file under Root, recursively. The archive itself is never added, even when it lies inside Root.
// Throws EFileError when the archive cannot be written at all; files that cannot be read are reported
// in the result.
TZipResult ZipFolder(const std::filesystem::path& archive, const std::filesystem::path& root,
                     const TZipOptions& options = {});

// The entry names of an archive in their stored order (for checks); throws EFileError.
std::vector<std::string> ListZipEntries(const std::filesystem::path& archive);

}  // namespace zq
