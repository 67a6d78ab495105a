#pragma once
// File routines of the library over std::filesystem.
//
// Library paths are Windows-1252 text in which both "\" and "/" are path delimiters. At the operating
// system boundary (ToOsPath / FromOsPath) every "\" becomes "/" and names convert between
// Windows-1252 and UTF-8 (platform/ZQText.h). File masks match case-insensitively, as on
// Windows. The routines that return bool report failure by false and never throw.
//
// A path that holds a NUL character is refused everywhere: the operating system would end it at
// the NUL and so act on another file or folder (a shorter path, often a parent folder). ToOsPath
// throws EFileError for it; the routines that return bool return false and do nothing.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ZQDateTime.h"

namespace zq {

// True when the path holds a NUL character.
bool PathHasNul(std::string_view path);
// The path as a message shows it: "/" for every delimiter, a NUL written as "<NUL>".
std::string PathForMessage(std::string_view path);

// Library path (Windows-1252, "\" or "/" delimiters) to an operating-system path (UTF-8, "/").
// Throws EFileError for a path holding a NUL character.
std::filesystem::path ToOsPath(std::string_view libPath);
// Operating-system path to a library path (Windows-1252, "/" delimiters).
std::string FromOsPath(const std::filesystem::path& osPath);

// The delimiter the library writes into paths it builds.
constexpr char PathDelim = '/';
// True for "\" and "/".
bool IsPathDelimiter(char c);

std::string IncludeTrailingPathDelimiter(std::string_view path);
std::string ExcludeTrailingPathDelimiter(std::string_view path);
// "a\b\c.txt" -> "a\b\" (the folder with its trailing delimiter; "" when the path has none).
std::string ExtractFilePath(std::string_view path);
// "a\b\c.txt" -> "a\b" (the folder without the trailing delimiter, except for a root such as "/").
std::string ExtractFileDir(std::string_view path);
// "a\b\c.txt" -> "c.txt".
std::string ExtractFileName(std::string_view path);
// "a\b\c.txt" -> ".txt" (with the dot; "" when the name has none).
std::string ExtractFileExt(std::string_view path);
// Replaces the extension of the name ("c.txt", ".bak" -> "c.bak"); adds it when there is none.
std::string ChangeFileExt(std::string_view path, std::string_view ext);
// "a\b\c.txt" -> "c".
std::string ExtractFileNameNoExt(std::string_view path);

bool FileExists(std::string_view path);       // a file (not a folder) exists there
bool DirectoryExists(std::string_view path);  // a folder exists there
bool ForceDirectories(std::string_view path); // creates the folder with its parents; true when it exists after
bool CreateDir(std::string_view path);        // creates one folder; false when it exists or the parent is missing
bool DeleteFile(std::string_view path);       // deletes one file (not a folder)
bool RemoveDir(std::string_view path);        // removes an empty folder
bool RemoveDirTree(std::string_view path);    // removes a folder and everything in it
bool IsLink(std::string_view path);           // the entry itself is a symbolic link (a trailing delimiter ignored)
// The place a link leads to, resolved through every link on the way (library text, "/" delimiters);
// empty when the path is no link or leads to nothing.
std::string LinkTarget(std::string_view path);
// Why the link at Path leads to no folder, naming the link and the place it leads to: that place
// does not exist, is a loop of links, or is no folder. Empty when Path is no link or leads to a
// folder.
std::string LinkToNoFolder(std::string_view path);
// Gives the owner write permission of a file (its read-only attribute reset); a link, a folder or a
// missing file is left as it is (false).
bool AddOwnerWrite(std::string_view path);
// True when both paths exist and name the same file or folder (through links, "..", another spelling).
bool SameFile(std::string_view a, std::string_view b);
// Copies a file; with failIfExists an existing target makes it fail, otherwise it is replaced.
// Error, when given, receives the reason of a failure (the system's error text, "No space left on
// device" for a full disk). A copy that fails once the target was opened removes the target: no
// cut file is left. The copy keeps the source's modification time and its permission bits, or
// has exactly Mode's (whatever the umask) when Mode is given.
bool CopyFile(std::string_view src, std::string_view dst, bool failIfExists, std::string* Error = nullptr,
              int Mode = -1);
// Copies Src to Dst through a temporary file beside Dst, checks the copy byte for byte against Src,
// then puts it in place as RenameFile does (flushed, replacing an existing file). On failure Dst is as it was, no temporary
// file is left and Error gives the reason. Dst that is Src itself is left as it is (true).
// The copy is made as a new file of Dst's folder is (umask, default ACL), not with Src's permission
// bits; a Dst it replaces keeps its own. Where the file system has unnamed files the copy has no
// name until it is complete, so a save that is killed leaves nothing; elsewhere it is named
// "<Dst>.~<pid>-<n>.tmp", and a later save of Dst removes such files of processes that no longer run.
bool CopyFileChecked(std::string_view src, std::string_view dst, std::string& Error);
// True when both files can be read and hold the same bytes.
bool SameFileContent(const std::filesystem::path& a, const std::filesystem::path& b);
// Deletes the files and links (never what a link points at) at the top level of Parent + Name and
// keeps its sub-folders. Name must be one plain folder name (no delimiter, not "." or ".."), and
// Parent + Name must be a real folder directly inside the existing folder Parent (not a link), so
// that no other folder, and never Parent itself, is touched. A missing folder is already clear.
// False with Error when the folder is refused or a file cannot be deleted.
bool ClearFilesOfSubFolder(std::string_view parent, std::string_view name, std::string& Error);
// Renames a file or folder; an existing target file is replaced (as MoveFileEx with replace). This is
// how a completely written file takes the place of the old one, so it lasts through a power cut: a
// file is flushed to disk before the rename (when that fails nothing is renamed) and the folder
// after it. errno holds the reason of a failure.
bool RenameFile(std::string_view oldName, std::string_view newName);
// RenameFile of operating-system paths: 0, or the system's error code.
int PutFileInPlace(const std::filesystem::path& NewFile, const std::filesystem::path& Target);
// Moves a file or folder, also across file systems; fails when the target exists.
bool MoveFile(std::string_view src, std::string_view dst);

// Local modification time of the file as a day number (milliseconds kept); -1 when it is missing
// or is a folder, as the platform's FileAge.
TDateTime FileAge(std::string_view path);

// File-name mask with * and ?, case-insensitive as on Windows; "*.*" matches every name, also a
// name without a dot. As on Windows, a mask ending in "." ("*.") matches names without a dot only,
// and one ending in ".*" ("abc.*") also matches the name without the dot ("abc"). The 8.3 short
// names of Windows do not exist here, so "*.kxr" never matches "a.kxrx".
bool MatchesMask(std::string_view name, std::string_view mask);

enum class TFindKind { Files, Folders, Both };
// Names (no folder) of the entries of Folder that match Mask, sorted case-insensitively; "." and
// ".." are never listed; a missing folder gives an empty list; an empty Folder is the current folder.
// Hidden names (starting with ".") are listed too; a link counts as what it points to. A name on
// disk that is not valid UTF-8 keeps its bytes as Windows-1252 bytes.
std::vector<std::string> FindFiles(std::string_view folder, std::string_view mask,
                                   TFindKind kind = TFindKind::Files);

// ---- the file finder ----

enum class TEntryKind { File, Folder, Link, Other };
struct TFileEntry {
  std::string Name;                       // library text, no folder
  TEntryKind Kind = TEntryKind::Other;    // the entry itself (a symbolic link is Link)
  // What the entry leads to: itself unless it is a link; for a link File, Folder, or Other (a link
  // to nothing, to itself or to something that is neither file nor folder).
  TEntryKind Target = TEntryKind::Other;
  bool Hidden = false;    // the name starts with "."
  bool ReadOnly = false;  // the owner may not write it
  std::uintmax_t Size = 0;  // of a file (a link's target)
  // The system's reason when the entry is listed but cannot be looked at (in a folder that can be
  // listed but not entered: "Permission denied"); Kind is then Other.
  std::string Error;
};
// The entries of Folder that match Mask (sorted case-insensitively, "." and ".." never listed).
// False, with Error when given, when the folder cannot be listed (missing, not a folder, no read
// permission); the list is then empty.
bool FindEntries(std::string_view folder, std::string_view mask, std::vector<TFileEntry>& Entries,
                 std::string* Error = nullptr);

// A recursive walk of a folder: the files below it with names relative to it, and what was left
// out with the reason.
struct TWalkFile {
  std::string Name;                   // relative to the root, "/"-separated, library text
  // The same name as the system holds it, in UTF-8: a character Windows-1252 lacks (which Name
  // shows as "?") is kept, a byte that is not UTF-8 is taken as a Windows-1252 character.
  std::string Utf8Name;
  std::filesystem::path Source;       // the file to read (for a link, the link itself)
  std::uintmax_t Size = 0;
};
struct TWalkSkip {
  std::string Name;    // relative to the root, "/"-separated
  std::string Reason;  // "cannot be read: Permission denied", "is a link to a folder", ...
  std::string Utf8Name;  // as TWalkFile::Utf8Name
};
struct TFolderWalk {
  std::vector<TWalkFile> Files;
  std::vector<TWalkSkip> Skipped;
};
// Every regular file below Root in name order, hidden ones too. A name is always the entry's own
// path below Root (never ".." nor absolute). A link to a file inside Root is read under the link's
// own name; a link to a file outside Root, to a folder, to itself or to nothing, a folder or file
// that cannot be read, and any other kind of entry are not followed and are listed in Skipped; a
// folder that can be listed but not entered is skipped once, with the system's reason. Root itself
// may be a link to a folder (it is walked as that folder). Throws EFileError (with the system's
// reason) when Root itself cannot be listed or entered.
TFolderWalk WalkFolder(std::string_view root);

// ---- file handles ----

enum class TFileOpenMode { Read, ReadWrite, Create };  // Create: write only, created or truncated
// Opens the file and returns its handle, or -1 with the system's error code in Error (EINVAL for a
// path holding a NUL character). The handle is closed with FileClose.
int FileOpen(std::string_view path, TFileOpenMode mode, int& Error);
// Reads up to Count bytes (retrying when interrupted); the bytes read, 0 at the end, -1 with
// Error on failure.
std::int64_t FileRead(int handle, void* buffer, std::size_t count, int& Error);
// Writes all Count bytes; false with Error on failure.
bool FileWrite(int handle, const void* buffer, std::size_t count, int& Error);
// Moves to an offset from the start; the new offset, or -1 with Error.
std::int64_t FileSeek(int handle, std::int64_t offset, int& Error);
// The size of the open file, or -1 with Error; IsFile is false for a folder or a device.
std::int64_t FileSizeOf(int handle, bool& IsFile, int& Error);
// Closes the handle; false with Error when the close reports a failure (data not written).
bool FileClose(int handle, int& Error);

// Reads the whole file; false when it cannot be read.
bool ReadFileToString(std::string_view path, std::string& bytes);
// Writes the whole file through a temporary file in the same folder (flushed, then renamed over the
// target, then the folder flushed). Throws EFileError naming the file on failure; the file is then as it was and
// no temporary file is left behind.
void WriteFileAtomic(std::string_view path, std::string_view bytes);
// WriteFileAtomic of bytes that Produce hands to Write piece by piece, so that a large file is never
// held whole. An exception from Produce leaves the file as it was and is passed on. Without Sync the
// file is not flushed to disk before the rename (for tests that write thousands of files).
void WriteFileAtomicStream(std::string_view path,
                           const std::function<void(const std::function<void(std::string_view)>& Write)>& Produce,
                           bool Sync = true);

std::string GetCurrentDir();
// Folder of the running executable (from /proc/self/exe), with the trailing delimiter.
std::string ExeFolder();
// The system's temporary folder (TMPDIR or /tmp), with the trailing delimiter.
std::string GetTempFolder();

namespace detail {
// Fault injection for the tests of WriteFileAtomic: 1 fails the write of the temporary file, 2 fails
// the rename over the target (after the temporary file was written); 0 turns it off.
void SetAtomicWriteFaultForTests(int stage);
// Called with each file (Folder false) or folder (Folder true) just before it is flushed to disk; an
// empty function stops it. For the tests that show a replacement is flushed.
using TFlushObserver = std::function<void(const std::filesystem::path& Path, bool Folder)>;
void SetFlushObserverForTests(TFlushObserver Observer);
}  // namespace detail

}  // namespace zq
