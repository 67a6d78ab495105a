/*
 * Keeps plans' own copies of allocations and classes in two shared lists and moves them between
 * "UP.dat" files, the lists and the library. A load binds the lists to a normalised file path and
 * gives each record an owner; later searches, updates and saves pick copies by that owner through
 * BelongsTo, where an empty UserFile stands for the current file. A refresh reloads the library,
 * puts lacking classes back, overwrites the copies from it and marks the uses of changed copies as
 * pending. The binding gCurrentFile decides both ownership and which pending list is used, so it
 * has to be set before either is asked for.
 */
#include "portfolio/ZQPTTools_User.h"

#include <exception>
#include <map>
#include <memory>

#include "foundation/ZQFnDecl.h"
#include "platform/ZQFiles.h"
#include "portfolio/ZQPTTools_Files.h"
#include "portfolio/ZQPTTools_Text.h"

namespace zq {

std::int32_t UPFileVersion = 0;
std::string PendingAllocUses;

namespace {

// The user file that the lists belong to, as a normal path, and the pending lists of the other
// plans' files that were merged in.
std::string gCurrentFile;
// Keyed by FileKey paths. The mere presence of a key matters too: CopyModelAllocUses takes it as
// the sign that the file was merged.
std::map<std::string, std::string> gMergedPending;

// Owners are compared as plain strings, so different spellings must first become one:
// "plans/./UP.dat" and "plans/UP.dat" give the same key. The normalisation is lexical and needs no
// existing file. An empty name stays empty, which means no file.
std::string FileKey(const std::string& FileName) {
  return FileName.empty() ? std::string() : FromOsPath(ToOsPath(FileName).lexically_normal());
}

// The file a copy belongs to: its own, or the current one for a copy no file holds yet.
const std::string& OwnerOf(const std::string& userFile) { return userFile.empty() ? gCurrentFile : userFile; }

// The owner is empty only when neither the copy nor the lists have a file yet; such a copy matches
// any key.
bool BelongsTo(const std::string& userFile, const std::string& key) {
  const std::string& owner = OwnerOf(userFile);
  return owner.empty() || owner == key;
}

// The pending list of a plan's file.
std::string& PendingOf(const std::string& key) {
  // An unbound list or an empty key falls back to the current plan's list. For another file, the
  // lookup below creates an empty entry on first use; the returned reference stays valid while
  // further files are added, as std::map does not move its elements.
  if (key.empty() || gCurrentFile.empty() || key == gCurrentFile) return PendingAllocUses;
  return gMergedPending[key];
}

// Returns a reference into the object, valid while the copy lives. Null or an object of another
// type gives the empty name, which OwnerOf reads as the current file.
const std::string& UserFileOf(const TObject* o) {
  static const std::string none;
  if (const auto* a = dynamic_cast<const TPortAllocation*>(o)) return a->UserFile;
  if (const auto* c = dynamic_cast<const TPAClass*>(o)) return c->UserFile;
  return none;
}

// The list is tested again after each append, so duplicates inside uses are dropped as well:
// "Main1:1," plus "Main1:12,Main1:12," becomes "Main1:1,Main1:12,". The appended comma keeps the
// list ready for the next entry.
void AddMissingUses(std::string& list, const std::string& uses) {
  for (const std::string& e : UseListEntries(uses))
    if (!UseListContains(list, e)) list += e + ",";
}

// Any kind other than PAT_SMA counts as a detailed sub-class, matching NewClassOfKind. The result
// is null while the library list does not exist, so callers test it.
const TStringList* ClassLibrary(std::uint8_t kind) {
  return kind == PAT_SMA ? SMAClassList.get() : DtlSubClassList.get();
}

std::unique_ptr<TPAClass> NewClassOfKind(std::uint8_t kind) {
  if (kind == PAT_SMA) return std::make_unique<TPASMAClass>();
  return std::make_unique<TAssetSubClass>();
}

// The class copy of a plan (the first of that kind and UID that belongs to the plan's file).
int FindPlanClassIndex(std::uint8_t kind, std::uint32_t UID, const std::string& key) {
  if (!UserClassList) return -1;
  for (int i = 0; i < UserClassList->Count(); ++i) {
    const auto* c = dynamic_cast<const TPAClass*>(UserClassList->Objects(i));
    if (c && c->UID == UID && c->AllocType == kind && BelongsTo(c->UserFile, key)) return i;
  }
  return -1;
}

// Extends the use list of the plan's copy if there is one, and otherwise makes a copy from the
// library. An existing copy is not refreshed here; that is left to UpdateUserAllocsFromLibrary.
void AddClassUseFor(std::uint8_t kind, std::uint32_t UID, const std::string& Use, const std::string& key) {
  if (!UserClassList) return;
  const int i = FindPlanClassIndex(kind, UID, key);
  if (i >= 0) {
    if (!UseListContains(UserClassList->Strings(i), Use)) UserClassList->SetString(i, UserClassList->Strings(i) + Use + ",");
    return;
  }
  const TStringList* lib = ClassLibrary(kind);
  const TPAClass* src = lib ? FindSubClassByUID(IntToStr62(UID), *lib) : nullptr;
  if (!src) return;
  auto copy = NewClassOfKind(kind);
  // The copy is made through the text form, so it shares nothing with the library object. The kind
  // is set after the text is read, so that FindPlanClassIndex finds the copy under the kind asked
  // for.
  copy->SetAsString(src->AsString());
  copy->AllocType = TPortAllocType(kind);
  copy->UserFile = key == gCurrentFile ? std::string() : key;
  UserClassList->AddObject(Use + ",", copy.release());
}

void AddClassesFromAllocFor(std::uint8_t kind, const std::string& sAlloc, const std::string& Use,
                            const std::string& key) {
  // The kind selects the text form. For SMA, "7,3|1a:40,2b:0" gives the entries 1a with 40 and 2b
  // with 0, so only 1a gets the use. A share that is not a number reads as 0 and is skipped too.
  if (kind == PAT_SMA) {
    for (const auto& [uid, share] : ptt::SMAEntries(sAlloc))
      if (share > 0) AddClassUseFor(kind, ptt::Uid62(uid), Use, key);
  } else {
    for (const auto& r : ptt::DtlRecs(sAlloc))
      if (r.Share() > 0) AddClassUseFor(kind, r.Uid(), Use, key);
  }
}

// Rebuilds a use list from the entries that Keep accepts.
template <typename Keep>
bool RebuildUses(std::string& list, Keep keep) {
  // The new list is built aside and assigned at the end, so Keep sees the old list throughout.
  // Empty entries vanish without counting as removed.
  std::string result;
  bool removed = false;
  for (const std::string& e : UseListEntries(list)) {
    if (keep(e))
      result += e + ",";
    else
      removed = true;
  }
  list = result;
  return removed;
}

// "Main1:12" gives "Main1"; an entry without a colon is returned whole.
std::string FolderOfUse(const std::string& use) { return ptt::SplitFirst(use, ":").first; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Use lists

std::string AllocUse(const std::string& Folder, int ItemID) { return Folder + ":" + IntToStr(ItemID); }

std::vector<std::string> UseListEntries(std::string_view Uses) {
  std::vector<std::string> entries;
  for (std::string& e : ptt::Split(Uses, ","))
    if (!e.empty()) entries.push_back(std::move(e));
  return entries;
}

bool UseListContains(std::string_view Uses, std::string_view Use) {
  if (Use.empty()) return false;
  for (const std::string& e : UseListEntries(Uses))
    if (e == Use) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// Copies and uses

int FindUserClassIndex(std::uint8_t kind, std::uint32_t UID) {
  // Looks through the copies of all plans, whichever file owns them, unlike FindPlanClassIndex.
  if (!UserClassList) return -1;
  for (int i = 0; i < UserClassList->Count(); ++i) {
    const auto* c = dynamic_cast<const TPAClass*>(UserClassList->Objects(i));
    if (c && c->UID == UID && c->AllocType == kind) return i;
  }
  return -1;
}

void AddUserClassUse(std::uint8_t kind, std::uint32_t UID, const std::string& Use) {
  AddClassUseFor(kind, UID, Use, gCurrentFile);
}

void AddUserClassesFromAlloc(std::uint8_t kind, const std::string& sAlloc, const std::string& Use) {
  AddClassesFromAllocFor(kind, sAlloc, Use, gCurrentFile);
}

bool IsAllocUseMarked(const std::string& Folder, int ItemID) {
  return UseListContains(PendingAllocUses, AllocUse(Folder, ItemID));
}

void UnmarkAllocUse(const std::string& Folder, int ItemID) {
  const std::string use = AllocUse(Folder, ItemID);
  RebuildUses(PendingAllocUses, [&](const std::string& e) { return e != use; });
}

bool UnmarkModelAllocUses(const std::string& Folder) {
  // Folder names are compared whole, so unmarking "Main1" leaves "Main10:3" in place.
  return RebuildUses(PendingAllocUses, [&](const std::string& e) { return FolderOfUse(e) != Folder; });
}

void MarkAllocUses(const std::string& Uses) { AddMissingUses(PendingAllocUses, Uses); }

bool SameRegionValues(const TGeoVals& a, const TGeoVals& b) {
  for (int r = 0; r < kGeoCount; ++r)
    if (a[std::size_t(r)] != b[std::size_t(r)]) return false;
  return true;
}

bool SameAllocReturns(TPortAllocation& A, TPortAllocation& B) {
  // The comparison is exact, without a tolerance, so the smallest difference marks a
  // recalculation. The regional figures are fetched only when the eight main ones agree.
  double a[8] = {}, b[8] = {};
  A.GetReturns(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], CurYear);
  B.GetReturns(b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], CurYear);
  for (int i = 0; i < 8; ++i)
    if (a[i] != b[i]) return false;
  TGeoVals ga[6] = {}, gb[6] = {};
  A.GetGeoReturns(ga[0], ga[1], ga[2], ga[3], ga[4], ga[5], CurYear);
  B.GetGeoReturns(gb[0], gb[1], gb[2], gb[3], gb[4], gb[5], CurYear);
  for (int i = 0; i < 6; ++i)
    if (!SameRegionValues(ga[i], gb[i])) return false;
  return true;
}

// Classes go first. Class copies that the second loop adds come straight from the library, so they
// need no comparison, and their uses are not marked by the first loop.
void UpdateUserAllocsFromLibrary() {
  if (!UserClassList || !UserPortfolioList) return;
  for (int i = 0; i < UserClassList->Count(); ++i) {
    auto* copy = dynamic_cast<TPAClass*>(UserClassList->Objects(i));
    if (!copy) continue;
    const TStringList* lib = ClassLibrary(copy->AllocType);
    const TPAClass* src = lib ? FindSubClassByUID(IntToStr62(copy->UID), *lib) : nullptr;
    // A Third class is one that RefreshUserPortfolios put back from a plan's copy, not a library
    // version, so it must not overwrite the copies.
    if (!src || src->Third) continue;
    const std::string text = src->AsString();
    // The comparison has to come before the overwrite below, which would make both texts equal and
    // leave the uses unmarked.
    if (copy->AsString() != text) AddMissingUses(PendingOf(OwnerOf(copy->UserFile)), UserClassList->Strings(i));
    copy->SetAsString(text);
  }
  // The loop reads the count afresh: new class copies go to the other list, never to this one.
  for (int i = 0; i < UserPortfolioList->Count(); ++i) {
    auto* A = dynamic_cast<TPortAllocation*>(UserPortfolioList->Objects(i));
    if (!A) continue;
    TPortAllocation* L = FindPortAllocation(A->AllocType, A->UID, false);
    if (!L) continue;
    // Both the uses and the owner are taken before the copy is overwritten, since the marking and
    // the class uses below depend on them.
    const std::string uses = UserPortfolioList->Strings(i);
    const std::string& owner = OwnerOf(A->UserFile);
    // Changed returns mark the uses pending, while a changed text alone only brings in classes
    // below. An allocation can therefore be updated without asking for a recalculation.
    if (!SameAllocReturns(*A, *L)) AddMissingUses(PendingOf(owner), uses);
    if (A->Alloc != L->Alloc && (A->AllocType == PAT_SMA || A->AllocType == PAT_Dtl))
      for (const std::string& use : UseListEntries(uses)) AddClassesFromAllocFor(A->AllocType, L->Alloc, use, owner);
    // The kind is kept across SetAsString, because copies are found by kind and UID together.
    const TPortAllocType kind = A->AllocType;
    A->SetAsString(L->GetAsString());
    A->AllocType = kind;
  }
}

void CopyModelAllocUses(const std::string& OldModelPath, const std::string& NewModelPath) {
  // The trailing delimiter must go first, or the file name part would be empty instead of the
  // model folder's name.
  const std::string oldDir = ExcludeTrailingPathDelimiter(OldModelPath);
  const std::string oldFolder = ExtractFileName(oldDir);
  const std::string newFolder = ExtractFileName(ExcludeTrailingPathDelimiter(NewModelPath));
  // With equal names the rewrite would drop the model's own entries as those of the replaced
  // model.
  if (oldFolder.empty() || newFolder.empty() || oldFolder == newFolder) return;
  // The user file lies beside the model folders: "plans/Main1/" leads to "plans/UP.dat".
  const std::string key = FileKey(ExtractFilePath(oldDir) + "UP.dat");
  // Copying Main1 to Main2 turns "Main1:3,Main2:9," into "Main1:3,Main2:3,": the first entry is
  // kept and gets its twin, the second described the replaced model and is dropped. Twins are
  // added only to result, so they are not taken for old entries of the new folder.
  auto rewrite = [&](std::string& list) {
    std::string result;
    for (const std::string& e : UseListEntries(list)) {
      auto [folder, item] = ptt::SplitFirst(e, ":");
      if (folder == newFolder) continue;
      if (!UseListContains(result, e)) result += e + ",";
      const std::string twin = newFolder + ":" + item;
      if (folder == oldFolder && !UseListContains(result, twin)) result += twin + ",";
    }
    list = result;
  };
  for (TStringList* list : {UserPortfolioList.get(), UserClassList.get()}) {
    if (!list) continue;
    for (int i = 0; i < list->Count(); ++i) {
      if (!BelongsTo(UserFileOf(list->Objects(i)), key)) continue;
      std::string uses = list->Strings(i);
      rewrite(uses);
      list->SetString(i, uses);
    }
  }
  // The test keeps PendingOf from creating an entry for a file that was never merged.
  if (gCurrentFile.empty() || key == gCurrentFile || gMergedPending.count(key)) rewrite(PendingOf(key));
}

void ClearUserAllocLists() {
  if (UserPortfolioList) UserPortfolioList->Clear();
  if (UserClassList) UserClassList->Clear();
}

std::string CurrentUserPortfoliosFile() { return gCurrentFile; }

void ResetUserPortfoliosBinding() {
  gCurrentFile.clear();
  gMergedPending.clear();
}

// ---------------------------------------------------------------------------------------------
// "UP.dat"

namespace {

// Only read errors are turned into EUserPortfoliosError, with the file and the record named; other
// exceptions pass unchanged.
template <typename Fn>
void InUserPortfoliosRecord(const TBufReadFile& F, const std::string& what, Fn&& fn) {
  try {
    fn();
  } catch (const EBufReadError& e) {
    throw EUserPortfoliosError("Damaged user portfolios file \"" + F.FileName() + "\" (" + what + "): " + e.Message(),
                               F.FileName());
  }
}

std::int32_t ReadCount(TBufReadFile& F, const char* what) {
  std::int32_t n = 0;
  // The offset is taken before the read, so that the message points at the count itself and not
  // behind it.
  const std::int64_t at = F.Position();
  InUserPortfoliosRecord(F, std::string(what) + " count", [&] { n = F.ReadInt(); });
  if (n < 0)
    throw EUserPortfoliosError("Damaged user portfolios file \"" + F.FileName() + "\" (" + what + " count): " +
                                   std::to_string(n) + " records announced at offset " + std::to_string(at),
                               F.FileName());
  return n;
}

// A record "uses^kind^text": the uses, the kind (1 when not a number) and the text.
struct TUserRecord {
  std::string uses;
  std::uint8_t kind;
  std::string text;
};

// Only the first two "^" separate fields, so the text may hold more of them: "Main1:3,^2^a^b"
// gives the uses "Main1:3,", kind 2 and text "a^b". A kind outside 0 to 255, such as 300, becomes
// PAT_Basic instead of being cut to a byte.
TUserRecord SplitUserRecord(std::string rec) {
  TUserRecord r;
  r.uses = ExtractToken(rec, "^");
  r.kind = std::uint8_t(ptt::Ordinal(ExtractToken(rec, "^"), 256, PAT_Basic));
  r.text = std::move(rec);
  return r;
}

// Settles the owner before any record is read, since ReadUserRecords derives both the copies'
// UserFile and the pending list from it.
void BeginUserLoad(const std::string& key, bool ClearFirst) {
  if (!UserPortfolioList || !UserClassList)
    throw Exception("The user portfolio lists do not exist (the portfolio unit is not started)");
  if (ClearFirst) {
    ClearUserAllocLists();
    gMergedPending.clear();
    // Another plan's pending uses must not stay with this one (its file may have none to read).
    if (key != gCurrentFile) PendingAllocUses.clear();
    // Must follow the comparison above, which needs the previous binding.
    gCurrentFile = key;
  } else if (gCurrentFile.empty()) {
    // A merge into unbound lists makes its file the current one.
    gCurrentFile = key;
  }
}

void ReadUserRecords(TBufReadFile& F, const std::string& key) {
  // Copies of the current plan carry no file name of their own; the others carry theirs.
  const std::string ownFile = key == gCurrentFile ? std::string() : key;
  // Asking for the list at once also registers a merged file, even when its list turns out empty.
  std::string& pending = PendingOf(key);
  try {
    // The version is read only to move past it.
    InUserPortfoliosRecord(F, "version", [&] { F.ReadInt(); });
    const std::int32_t n = ReadCount(F, "user portfolio");
    for (std::int32_t i = 0; i < n; ++i) {
      std::string rec;
      InUserPortfoliosRecord(F, "user portfolio " + std::to_string(i + 1) + " of " + std::to_string(n), [&] { rec = F.ReadStr(); });
      TUserRecord r = SplitUserRecord(std::move(rec));
      auto a = std::make_unique<TPortAllocation>();
      a->SetAsString(r.text);
      a->AllocType = TPortAllocType(r.kind);
      a->UserFile = ownFile;
      bool held = false;
      // The first copy of a kind and UID wins, whether it was held before or came earlier in this
      // file. A skipped one is freed by its unique_ptr; another plan's copy does not count as
      // held.
      for (int j = 0; j < UserPortfolioList->Count() && !held; ++j) {
        const auto* b = dynamic_cast<const TPortAllocation*>(UserPortfolioList->Objects(j));
        held = b && b->AllocType == a->AllocType && b->UID == a->UID && BelongsTo(b->UserFile, key);
      }
      if (!held) UserPortfolioList->AddObject(r.uses, a.release());
    }
    const std::int32_t m = ReadCount(F, "user class");
    for (std::int32_t i = 0; i < m; ++i) {
      std::string rec;
      InUserPortfoliosRecord(F, "user class " + std::to_string(i + 1) + " of " + std::to_string(m), [&] { rec = F.ReadStr(); });
      TUserRecord r = SplitUserRecord(std::move(rec));
      auto c = NewClassOfKind(r.kind);
      c->SetAsString(r.text);
      c->AllocType = TPortAllocType(r.kind);
      c->UserFile = ownFile;
      if (FindPlanClassIndex(r.kind, c->UID, key) == -1) UserClassList->AddObject(r.uses, c.release());
    }
    std::string text;
    if (!F.Eof()) InUserPortfoliosRecord(F, "pending uses", [&] { text = F.ReadStr(); });
    // Replaces the pending list instead of adding to it; a file that ends after the classes
    // empties it.
    pending = text;
  } catch (const EUserPortfoliosError&) {
    // The pending uses of a damaged file cannot be trusted.
    pending.clear();
    // Records added before the damage stay in the lists.
    throw;
  }
}

}  // namespace

void ReadUserPortfolios(TBufReadFile& F, bool ClearFirst) {
  const std::string key = FileKey(F.FileName());
  BeginUserLoad(key, ClearFirst);
  ReadUserRecords(F, key);
}

void LoadUserPortfolios(const std::string& FileName, bool ClearFirst) {
  const std::string key = FileKey(FileName);
  // Comes before the existence check, so a missing file still empties the lists and binds them
  // when ClearFirst is set.
  BeginUserLoad(key, ClearFirst);
  if (!FileExists(FileName)) return;
  TBufReadFile F(FileName);
  ReadUserRecords(F, key);
}

void SaveUserPortfolios(const std::string& FileName) {
  if (StochasticRun || !UserPortfolioList || !UserClassList) return;
  const std::string key = FileKey(FileName);
  // A first save without a load binds the lists, so copies without a file name now belong to this
  // file.
  if (gCurrentFile.empty()) gCurrentFile = key;
  std::vector<int> portfolios, classes;
  for (int i = 0; i < UserPortfolioList->Count(); ++i)
    if (BelongsTo(UserFileOf(UserPortfolioList->Objects(i)), key)) portfolios.push_back(i);
  for (int i = 0; i < UserClassList->Count(); ++i)
    if (BelongsTo(UserFileOf(UserClassList->Objects(i)), key)) classes.push_back(i);
  // Another plan's file that the lists hold nothing of keeps its content.
  if (portfolios.empty() && classes.empty() && key != gCurrentFile) return;

  // Mirrors SplitUserRecord: uses, kind, then the text last, where further "^" do no harm.
  auto record = [](const TStringList& list, int i) {
    const TObject* o = list.Objects(i);
    std::string text;
    int kind = 0;
    if (const auto* a = dynamic_cast<const TPortAllocation*>(o)) {
      text = a->GetAsString();
      kind = a->AllocType;
    } else if (const auto* c = dynamic_cast<const TPAClass*>(o)) {
      text = c->AsString();
      kind = c->AllocType;
    }
    return list.Strings(i) + "^" + IntToStr(kind) + "^" + text;
  };

  // The temporary file stands in the target's own folder, "~UP.dat" for "UP.dat", so the rename
  // does not have to cross volumes.
  const std::string tmpName = ExtractFilePath(FileName) + "~" + ExtractFileName(FileName);
  WriteWholeBufFile(tmpName, [&](TBufWriteFile& W) {
    W.WriteInt(UPFileVersion);
    W.WriteInt(std::int32_t(portfolios.size()));
    for (int i : portfolios) W.WriteStr(record(*UserPortfolioList, i));
    W.WriteInt(std::int32_t(classes.size()));
    for (int i : classes) W.WriteStr(record(*UserClassList, i));
    W.WriteStr(PendingOf(key));
  });
  if (!RenameFile(tmpName, FileName)) {
    DeleteFile(tmpName);
    throw EFileError("Cannot put the new user portfolios file in place of \"" + FileName + "\"");
  }
}

void RefreshUserPortfolios(const std::string& Folder, bool SaveFile, bool UpdateFromLibrary, bool FromFolder) {
  // The error is held back so that the class copies still return to the library before it is
  // raised.
  std::exception_ptr libraryDamage;
  try {
    if (FromFolder)
      LoadPortfolioFiles(Folder, false);
    else
      LoadPortfolioFiles(std::string(), true);
  } catch (const Exception&) {
    libraryDamage = std::current_exception();
  }
  if (UserClassList) {
    for (int i = 0; i < UserClassList->Count(); ++i) {
      const auto* c = dynamic_cast<const TPAClass*>(UserClassList->Objects(i));
      // The library is asked afresh for each copy, so a class put back for one plan can already
      // count as present for the next plan's copy.
      if (!c || SubClassUIDExists(c->UID, c->AllocType)) continue;
      TStringList* lib = c->AllocType == PAT_SMA ? SMAClassList.get() : DtlSubClassList.get();
      if (!lib) continue;
      auto back = NewClassOfKind(c->AllocType);
      back->SetAsString(c->AsString());
      back->AllocType = c->AllocType;
      back->Third = true;
      // Read before the call, because C++ does not fix the order of arguments: release() might run
      // first and leave back null.
      const std::string order = back->Order;
      lib->AddObject(order, back.release());
    }
  }
  // A damaged library must not overwrite the copies: they stay as the plan's file holds them.
  if (libraryDamage) std::rethrow_exception(libraryDamage);
  if (!UpdateFromLibrary) return;
  UpdateUserAllocsFromLibrary();
  // Folder is joined directly to the name, so it must end with a path delimiter.
  if (SaveFile) SaveUserPortfolios(Folder + "UP.dat");
}

}  // namespace zq
