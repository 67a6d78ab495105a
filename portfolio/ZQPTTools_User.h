#pragma once
// A plan database's own copies of the allocations and classes that its items use, the uses that
// refer to each copy, the uses waiting for a recalculation, and the file "UP.dat" that keeps them
// in the plan-database folder.
//
// A use entry is a model folder name, ":" and an item's identifier in decimal ("Main1:12"). A use
// list is a text of entries, each followed by ",". An entry belongs to a list only when it equals
// one of the list's entries as a whole, so "Main1:1" is not in "Main1:12," and every entry can
// be removed again.
//
// The copies stand in UserPortfolioList and UserClassList (line: the copy's use list, object: the
// copy) and are shared by everything that is open. Each copy knows the user file that holds it
// (UserFile); the lists belong to the plan whose file was last loaded with ClearFirst (the current
// user file). Saving a file writes only its own copies and those that no file holds yet, so one
// plan's copies never reach another plan's file; a merged load (ClearFirst false) of another
// plan's file keeps its copies, and its pending uses, apart for that file.
//
// "UP.dat" (primitives of ZQFnBufFile):
//   Int version (UPFileVersion when written; ignored when read)
//   Int n, n x Str: use list "^" kind (decimal TPortAllocType) "^" TPortAllocation record text
//   Int m, m x Str: use list "^" kind (2 an SMA class, else a detailed sub-class) "^" class text
//   Str pending use list (absent in older files: empty)
// A file that ends inside a record or announces a negative count is damaged: what was read before
// the damage is kept and EUserPortfoliosError names the file and the record. It is written to a
// temporary file that then replaces the old one, so a failed save leaves the old file as it was.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/ZQFnBufFile.h"
#include "portfolio/ZQPTTools_Alloc.h"

namespace zq {

// A damaged user portfolios file (see above).
class EUserPortfoliosError : public Exception {
public:
  EUserPortfoliosError(const std::string& msg, std::string fileName)
      : Exception(msg), fFileName(std::move(fileName)) {}
  const std::string& FileName() const { return fFileName; }

private:
  std::string fFileName;
};

// The version written into "UP.dat": 44293 (7 April 2021), set at the unit's start-up.
extern std::int32_t UPFileVersion;
// The current plan's uses whose allocation changed and that wait for a recalculation.
extern std::string PendingAllocUses;

// ---------------------------------------------------------------------------------------------
// Use lists

// Folder + ":" + ItemID.
std::string AllocUse(const std::string& Folder, int ItemID);
// The non-empty entries of a use list, in order.
std::vector<std::string> UseListEntries(std::string_view Uses);
// Whether Use equals an entry of the list.
bool UseListContains(std::string_view Uses, std::string_view Use);

// ---------------------------------------------------------------------------------------------
// Copies and uses

// The first class copy of that AllocType and UID; -1 when none.
int FindUserClassIndex(std::uint8_t kind, std::uint32_t UID);
// Records that Use uses the class of that kind (2 SMA, else detailed) and UID: appends Use to the
// current plan's copy, or copies the library class when the plan has no copy; nothing when the
// library has no such class either.
void AddUserClassUse(std::uint8_t kind, std::uint32_t UID, const std::string& Use);
// AddUserClassUse for every class that the allocation text holds with a share above 0 (SMA: the
// class entries after "|"; otherwise the detailed records).
void AddUserClassesFromAlloc(std::uint8_t kind, const std::string& sAlloc, const std::string& Use);

bool IsAllocUseMarked(const std::string& Folder, int ItemID);
// Removes that use from the pending list.
void UnmarkAllocUse(const std::string& Folder, int ItemID);
// Removes every use of the model folder from the pending list; true when one was removed.
bool UnmarkModelAllocUses(const std::string& Folder);
// Adds the entries of a use list that the pending list does not hold yet.
void MarkAllocUses(const std::string& Uses);

bool SameRegionValues(const TGeoVals& a, const TGeoVals& b);
// Whether the two allocations give exactly the same returns and regional returns for CurYear.
bool SameAllocReturns(TPortAllocation& A, TPortAllocation& B);
// Brings every copy to the library's version: a class whose text changed, or an allocation whose
// returns changed, gets its uses marked pending; an SMA or detailed allocation whose text changed
// also copies (and uses) the classes that the new text holds.
void UpdateUserAllocsFromLibrary();
// After the model folder OldModelPath was copied into NewModelPath (a folder of the same plan
// database; the copied items keep their identifiers): in the database's use lists and pending list
// the entries of the new folder that described the replaced model are dropped, and every entry of
// the old folder gets a twin for the new folder.
void CopyModelAllocUses(const std::string& OldModelPath, const std::string& NewModelPath);
// Frees every copy of both lists and empties them; the pending list and the current user file
// stay.
void ClearUserAllocLists();

// ---------------------------------------------------------------------------------------------
// "UP.dat"

// With ClearFirst the lists are emptied and belong to FileName from now on; without it the file's
// copies are added to those held (a copy of the same kind and UID that the file's plan already
// holds is skipped). A missing file loads nothing.
void LoadUserPortfolios(const std::string& FileName, bool ClearFirst);
// The same from an open reader (the file's name identifies the plan).
void ReadUserPortfolios(TBufReadFile& F, bool ClearFirst);
// Writes the copies of the plan of FileName. Nothing is written in a stochastic run, nor for a
// file other than the current one when the lists hold nothing of it; the current plan with no
// copies gets a file that says so.
void SaveUserPortfolios(const std::string& FileName);
// Reloads the library (from Folder without defaults when FromFolder, else from the default folder
// with defaults), puts the class copies that the library lacks back into it (marked Third) and,
// with UpdateFromLibrary, updates the copies and (with SaveFile) saves Folder + "UP.dat". When the
// library is damaged the copies are put back, then the error is raised before any update or save.
void RefreshUserPortfolios(const std::string& Folder, bool SaveFile, bool UpdateFromLibrary, bool FromFolder);

// The user file that the lists belong to (empty before the first load).
std::string CurrentUserPortfoliosFile();
// Forgets the current user file and the pending lists of merged files (a fresh start of the lists).
void ResetUserPortfoliosBinding();

}  // namespace zq
