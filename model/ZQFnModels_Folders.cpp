// The model folders of a plan database: naming, copying and deleting them, the names of copied
// models and the texts of the need types.
#include "foundation/QvUtils.h"
#include "items/core/ZQFnFIUtils.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModels.h"
#include "platform/ZQClock.h"
#include "platform/ZQFiles.h"
#include "platform/ZQFormat.h"
#include "portfolio/ZQPTTools_User.h"

namespace zq {

namespace {

// The CopiedFrom links of a list after the model at Ind of the list they point into went.
void FollowRemoval(TModels& list, int Ind) {
  // Links of -1 and links below Ind stay as they are. With Ind 2, links 1, 2 and 3 become 1, -1
  // and 2.
  for (int i = 0; i < list.Count(); ++i) {
    TModelInfoRec* r = list.Get(i);
    if (r->CopiedFrom == Ind)
      r->CopiedFrom = -1;
    else if (r->CopiedFrom > Ind)
      --r->CopiedFrom;
  }
}

// Strips blanks only, not tabs or line ends; a text of nothing but blanks gives an empty one.
std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Copies every file (not the sub-folders) of src into dst; the first failure raises.
void CopyFolderFiles(const std::string& src, const std::string& dst) {
  // The names are joined straight to src and dst, so both must end with "\". Files copied before a
  // failure stay in dst; the caller clears them away.
  for (const std::string& name : FindFiles(src, "*.*", TFindKind::Files))
    if (!CopyFile(src + name, dst + name, false))
      throw EModelCopyError("The file \"" + src + name + "\" could not be copied to \"" + dst + "\"");
}

}  // namespace

void TModels::SetModelDirty(TModelInfoRec* PModelInfo, std::int32_t EntryID) {
  if (!PModelInfo) return;
  PModelInfo->Dirty = true;
  PModelInfo->LastEdit = Now();
  PModelInfo->LastEntry = EntryID;
}

std::string TModels::AliasName() const {
  return "KX" + FPrefix + (Index != 0 ? std::to_string(Index) : std::string());
}

std::string TModels::DirName(int Ind) const {
  const std::int32_t n = Get(Ind)->FileNo;
  return FPrefix + (n != 0 ? std::to_string(n) : std::string());
}

std::string TModels::Path(int Ind) const { return FRootDir + FDbDir + DirName(Ind) + "\\"; }

void TModels::DeleteModel(int Ind, TModels* Copies) {
  // Get raises for a bad Ind here, before any folder or record is touched.
  const std::int32_t fileNo = Get(Ind)->FileNo;
  bool shared = false;
  for (int i = 0; i < Count(); ++i)
    if (i != Ind && Get(i)->FileNo == fileNo) shared = true;
  if (!shared) {
    // The path is taken from the record, so the folder work has to come before the record is
    // erased.
    const std::string folder = Path(Ind);
    if (IsLink(folder)) {
      DeleteFile(ExcludeTrailingPathDelimiter(folder));
    } else if (DirectoryExists(folder)) {
      ClearFolder(folder, false);
      if (DirectoryExists(folder)) {
        ClearFolder(folder, true);
        RemoveDirTree(folder);
      }
    }
  }
  // Erasing frees the record; pointers to it that a caller got from Get are dead from here on.
  FItems.erase(FItems.begin() + Ind);
  // In a list that has become empty, last is -1, so an index of 0 or more falls back to -1.
  const std::int32_t last = Count() - 1;
  if (Index > last) Index = last;
  if (DefIndex > last) DefIndex = last;
  if (IVIndex > last) IVIndex = last;

  // Only a main list links into itself. The links of a needs list point into the main list, so a
  // removal from the needs list must not shift them.
  if (FPrefix == "Main") FollowRemoval(*this, Ind);
  if (!Copies && this == CurrentMainModels) Copies = CurrentNeedsModels;
  // The test against this keeps one list from being followed twice: after removing model 2, a link
  // of 5 must become 4, not 3.
  if (Copies && Copies != this) FollowRemoval(*Copies, Ind);
}

std::int32_t TModels::CopyModelFile(TModels* FromModels, int FromIndex, int ToIndex) {
  // FromModels may be nil only when FromIndex is negative, since it is used here without a test.
  const std::string src =
      FromIndex < 0 ? AddPathDelimiter(ProdConsts[PROD_KX].CorePath) + "_db\\Main\\"
                    : FromModels->Path(FromIndex);
  if (!DirectoryExists(src))
    throw EModelCopyError("The model folder \"" + src + "\" does not exist");
  const std::string db = FRootDir + FDbDir;

  std::int32_t result;
  std::string dst;
  if (ToIndex >= 0 && ToIndex < Count()) {
    // Into the existing folder: the files are first copied into a staging folder beside it, and
    // only a complete copy replaces the folder's files.
    TModelInfoRec* r = Get(ToIndex);
    dst = Path(ToIndex);
    std::string stage;
    // Tries "~Main1.copy", then "~Main1.copy1" and so on, until neither a folder nor a file has
    // the name.
    for (int k = 0;; ++k) {
      stage = db + "~" + DirName(ToIndex) + ".copy" + (k ? std::to_string(k) : std::string()) + "\\";
      if (!DirectoryExists(stage) && !FileExists(ExcludeTrailingPathDelimiter(stage))) break;
    }
    if (!ForceDirectories(stage))
      throw EModelCopyError("The folder \"" + stage + "\" could not be created");
    try {
      // The source is read completely before dst is emptied, so copying a model onto its own
      // folder works too.
      CopyFolderFiles(src, stage);
      if (!DirectoryExists(dst) && !ForceDirectories(dst))
        throw EModelCopyError("The folder \"" + dst + "\" could not be created");
    } catch (...) {
      RemoveDirTree(stage);
      throw;
    }
    // Clears files that the source does not have, which would otherwise remain among the new ones.
    // Sub-folders of dst are left alone.
    for (const std::string& name : FindFiles(dst, "*.*", TFindKind::Files)) DeleteFile(dst + name);
    std::string failed;
    for (const std::string& name : FindFiles(stage, "*.*", TFindKind::Files))
      if (!MoveFile(stage + name, dst + name) && failed.empty()) failed = name;
    RemoveDirTree(stage);
    if (!failed.empty())
      throw EModelCopyError("The file \"" + failed + "\" could not be moved into \"" + dst + "\"");
    r->Dirty = false;
    result = r->FileNo;
  } else {
    // The directory decides which number is free, not the FileNo values of the list. Files count
    // as well as folders, and case is ignored: with Main, main1 and Main3 present, the result is
    // 2.
    const std::vector<std::string> names = FindFiles(db, "*", TFindKind::Both);
    std::int32_t n = 0;
    for (;; ++n) {
      const std::string name = FPrefix + (n ? std::to_string(n) : std::string());
      bool used = false;
      for (const std::string& e : names)
        if (SameText(e, name)) used = true;
      if (!used) break;
    }
    dst = db + FPrefix + (n ? std::to_string(n) : std::string()) + "\\";
    if (!ForceDirectories(dst))
      throw EModelCopyError("The folder \"" + dst + "\" could not be created");
    try {
      CopyFolderFiles(src, dst);
    } catch (...) {
      // The folder name was unused before this call, so the whole tree can go without losing older
      // files.
      RemoveDirTree(dst);
      throw;
    }
    result = n;
  }
  if (FromIndex >= 0) {
    CopyModelAllocUses(src, dst);
    SaveUserPortfolios(db + "UP.dat");
  }
  return result;
}

int TModels::CopyModel(TModels* FromModels, int FromIndex, TNeeds Needs, std::int32_t PartyId,
                       const std::string& PartyName) {
  // Records are held by pointer, so from stays valid when Add grows the list, even if FromModels
  // is this list.
  const TModelInfoRec* from = (FromModels && FromIndex >= 0) ? FromModels->Get(FromIndex) : nullptr;
  // Count() is no valid index, which makes CopyModelFile choose a new folder. Copying before Add
  // means that a failed copy leaves no record behind.
  const std::int32_t n = CopyModelFile(FromModels, FromIndex, Count());
  // "New" is a placeholder; DefName needs the record in the list, with CopiedFrom, Needs and Party
  // set, to build the real name.
  const int i = Add("New", FromIndex, Needs, PartyId);
  Index = i;
  TModelInfoRec* r = Get(i);
  r->FileNo = n;
  r->Name = DefName(i, FromModels, PartyName).substr(0, MODEL_NAME_MAX);
  // Both ids are made from the final name, so Name has to be set first.
  r->Uid = std::uint32_t(NewUniqueID(r->Name));
  r->IMPORTUID = std::uint32_t(NewUniqueID(r->Name));
  if (from) {
    r->LastEdit = from->LastEdit;
    r->TaxOpt = from->TaxOpt;
    r->SplitPensionStartYear = from->SplitPensionStartYear;
  } else {
    r->LastEdit = Now();
    r->TaxOpt = 0;
    r->SplitPensionStartYear = 0;
  }
  return i;
}

std::string TModels::DefName(int Index, TModels* MainModels, const std::string& PartyName) const {
  const TModelInfoRec* r = Get(Index);
  std::string name;
  // A link outside MainModels leaves the base empty. Otherwise a model "Plan" copied for
  // NEEDS_KX_L with a joint party gives "Plan - Life Needs - Joint", and a plain copy gives "Copy
  // of Plan".
  if (r->CopiedFrom != -1 && MainModels && r->CopiedFrom >= 0 &&
      r->CopiedFrom < MainModels->Count()) {
    const std::string base = Trim(MainModels->Get(r->CopiedFrom)->Name);
    if (r->Needs != NEEDS_NONE)
      name = base + " - " + NeedsName(r->Needs) + " Needs";
    else
      name = "Copy of " + base;
  }
  if (r->Party == -1)
    name += " - Joint";
  else if (r->Party != 0)
    name += " - " + PartyName;

  // Every change of the name restarts the scan, because the new name may match a model already
  // passed. If "Copy of Plan" and "Copy of Plan 1" exist, the name goes through both and ends as
  // "Copy of Plan 2".
  for (bool again = true; again;) {
    again = false;
    for (int i = 0; i < Count(); ++i) {
      if (i == Index || Trim(Get(i)->Name) != name) continue;
      const std::size_t blank = name.rfind(' ');
      long long n = 0;
      bool isNumber = false;
      if (blank != std::string::npos) {
        const std::string tail = name.substr(blank + 1);
        // Only a last word of one to nine digits counts as a number, which keeps stoll within
        // range; a longer one is treated as text and gets " 1" appended. A number belonging to the
        // name is raised too: "Copy of Plan 2024" becomes "Copy of Plan 2025".
        isNumber = !tail.empty() && tail.size() < 10 &&
                   tail.find_first_not_of("0123456789") == std::string::npos;
        if (isNumber) n = std::stoll(tail);
      }
      name = isNumber ? name.substr(0, blank) + " " + std::to_string(n + 1) : name + " 1";
      again = true;
      break;
    }
  }
  return name;
}

std::string TModels::NeedsName(TNeeds Needs) {
  // Both families of need types share their texts. NEEDS_NONE gives an empty text, and DefName
  // does not ask for it.
  switch (Needs) {
    case NEEDS_KX_L:
    case NEEDS_RJ_L: return "Life";
    case NEEDS_KX_D:
    case NEEDS_RJ_D: return "Disability";
    case NEEDS_KX_CI:
    case NEEDS_RJ_CI: return "C.I.";
    case NEEDS_KX_LTC: return "LTC";
    default: return "";
  }
}

std::string TModels::NeedsAgeName(TNeeds Needs) {
  // Every other value, NEEDS_NONE included, gives "Age".
  return (Needs == NEEDS_KX_L || Needs == NEEDS_RJ_L) ? "Life Expectancy" : "Age";
}

}  // namespace zq
