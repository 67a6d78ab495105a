#pragma once
// File routines of the library over std::filesystem.
//
// Library paths are Windows-1252 text in which both "\" and "/" are path delimiters. At the operating
// system boundary (ToOsPath / FromOsPath) every "\" becomes "/" and names convert between
// Windows-1252 and UTF-8 (platform/ZQText.h). File masks match case-insensitively, as on the
// original platform. The routines that return bool report failure by false and never throw.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ZQDateTime.h"

namespace zq {

// Library path (Windows-1252, "\" or "/" delimiters) to an operating-system path (UTF-8, "/").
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
// Copies a file; with failIfExists an existing target makes it fail, otherwise it is replaced.
bool CopyFile(std::string_view src, std::string_view dst, bool failIfExists);
// Renames a file or folder; an existing target file is replaced (as MoveFileEx with replace).
bool RenameFile(std::string_view oldName, std::string_view newName);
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

// Reads the whole file; false when it cannot be read.
bool ReadFileToString(std::string_view path, std::string& bytes);
// Writes the whole file through a temporary file in the same folder (flushed, then renamed over the
// target). Throws EFileError naming the file on failure; the original file is then untouched and
// no temporary file is left behind.
void WriteFileAtomic(std::string_view path, std::string_view bytes);

std::string GetCurrentDir();
// Folder of the running executable (from /proc/self/exe), with the trailing delimiter.
std::string ExeFolder();
// The system's temporary folder (TMPDIR or /tmp), with the trailing delimiter.
std::string GetTempFolder();

namespace detail {
// Fault injection for the tests of WriteFileAtomic: 1 fails the write of the temporary file, 2 fails
// the rename over the target (after the temporary file was written); 0 turns it off.
void SetAtomicWriteFaultForTests(int stage);
}  // namespace detail

}  // namespace zq
