#pragma once
// ZIP archives (libzip): entries named by their paths relative to a root, "/"-separated; deflated
// unless their extension is one the caller stores as it is; encrypted with the traditional PKWARE
// scheme when a password is given (by the table-driven cipher of platform/ZQZipCipher.h, on the
// threads that deflate, each encryption header checked by the entry's CRC-32). Files are streamed
// from disk while the archive is written, never loaded whole. No third-party header is visible here.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/ZQException.h"

namespace zq {

struct TZipOptions {
  // Empty: no encryption.
  std::string Password;
  // Entries whose name ends in one of these extensions (with the dot, compared without regard to
  // case, e.g. ".zip") are stored rather than deflated: they are archives themselves.
  std::vector<std::string> StoreExtensions;
  // Deflate level 1 (fastest) to 9 (smallest). Levels 1 to 5 use a fast deflate (Intel's ISA-L:
  // 1-2 its level 1, 3-5 its level 2), several times faster than zlib at a ratio close to zlib's
  // level 4; levels 6 to 9 use zlib.
  int CompressionLevel = 6;
  // Files deflated at once, each by its own thread, before the archive is put together (0: as many
  // as the machine has cores; 1: one after the other inside the archive writer). The deflated data
  // waits in hidden temporary files beside the archive, which go when it is written. With a
  // password, every file (stored ones too) is made ready so, its data encrypted by the thread that
  // reads it (1: one file after the other on one thread, before the archive writer), except a stored
  // file that makes up more than half of the bytes: the archive writer encrypts that one as it
  // copies it, with no temporary copy.
  int Threads = 0;
  // False: the archive takes its place by a plain rename, not flushed to disk first. For an archive
  // that is only a step on the way to another (which is flushed itself), whose loss in a power cut
  // loses nothing; a cancel or a failure still leaves any earlier file as it was.
  bool Durable = true;
  // Files left out by ZipFolder (compared by their absolute path).
  std::vector<std::filesystem::path> Exclude;
  // Called while the archive is written with the bytes read so far and the bytes to read in all;
  // returning false cancels: the archive is then not written (any earlier file stays as it was) and
  // ZipFiles throws EZipCancelled.
  std::function<bool(std::uint64_t Done, std::uint64_t Total)> Progress;
};

// One file to add: its name inside the archive (UTF-8, "/"-separated, relative) and where to read it.
struct TZipEntry {
  std::string Name;
  std::filesystem::path Source;
};

struct TZipFailure {
  std::string Name;    // the entry's name (or the skipped path below the root)
  std::string Reason;  // the system's reason, or why it was left out
};

struct TZipResult {
  int Added = 0;
  // Files that are missing from the archive, with the reason.
  std::vector<TZipFailure> Failed;
  bool Complete() const { return Failed.empty(); }
};

// The archive was cancelled through TZipOptions::Progress.
class EZipCancelled : public Exception {
public:
  using Exception::Exception;
};

// Writes Archive (replacing an existing file only when the new archive is complete on disk) with the
// given entries in their order. Names are UTF-8; a name that is not plain ASCII carries the ZIP
// format's language-encoding flag, so that other readers show its characters. An entry whose name is
// empty, absolute or holds a ".." part, that repeats an earlier entry's name, or that differs from
// one only in letter case (Windows, where the archive is unpacked, holds the two as one file), is
// refused and listed in Failed: no entry replaces another.
// The archive itself is never added. Throws EFileError when the archive cannot be written at all.
TZipResult ZipFiles(const std::filesystem::path& archive, const std::vector<TZipEntry>& entries,
                    const TZipOptions& options = {});

// ZipFiles of every file below Root, found by the files layer's walk (WalkFolder, platform/ZQFiles.h),
// each under its name as the system holds it: what the walk leaves out (links leading out of Root,
// unreadable folders, ...) is listed in Failed.
TZipResult ZipFolder(const std::filesystem::path& archive, const std::filesystem::path& root,
                     const TZipOptions& options = {});

// The entry names of an archive in their stored order (for checks); throws EFileError.
std::vector<std::string> ListZipEntries(const std::filesystem::path& archive);

}  // namespace zq
