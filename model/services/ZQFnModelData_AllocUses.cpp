// Which of the plan's accounts use which user portfolios of the plan database ("UP.dat"), the
// recalculation of accounts whose allocations changed, the retirement savings plans a party may
// contribute to, including and excluding items, the rates of all portfolios and the default
// capital-gains inclusion rate.
#include <string>
#include <vector>

#include "foundation/QvCrypt.h"
#include "foundation/ZQFnDecl_AlcCls.h"
#include "items/plans/ZQFnRetPlan.h"
#include "items/plans/ZQFnRRSP.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnAutoPayItems.h"
#include "platform/ZQFiles.h"
#include "portfolio/ZQPTTools_Alloc.h"
#include "portfolio/ZQPTTools_Refs.h"
#include "portfolio/ZQPTTools_User.h"

namespace zq {

using namespace autopay;

namespace {

// The folder of a use ("M3" of "M3:17").
std::string UseFolder(const std::string& Use) { return Use.substr(0, Use.find(':')); }

// The use list without the entries for which Drop holds.
template <class Fn>
std::string DropUses(const std::string& Uses, Fn&& Drop) {
  // Each kept entry is written back with its own trailing comma, so "M3:17,M5:4," without M3
  // becomes "M5:4,". A caller can then append another use plus a comma directly; when nothing is
  // kept the result is empty.
  std::string r;
  for (const std::string& e : UseListEntries(Uses))
    if (!Drop(e)) r += e + ",";
  return r;
}

// The accounts whose allocations are recorded: investment accounts and guaranteed-withdrawal
// plans with their kinds, excluded ones left out.
std::vector<TFinItem*> AllocAccounts(TModelData& md) {
  TFinItemList l;
  md.FindByClassInherits(&l, Classes({icl::TPortfolio, icl::TGMWP}), false);
  return Items(l);
}

}  // namespace

// For "...\DB\M3\plan" this gives "M3", the part that stands before the colon in a use. The
// trailing delimiter has to go first, or ExtractFileName would find nothing after it. A model
// without a file name gives an empty string.
std::string TModelData::ModelFolderName() const {
  if (FileName().empty()) return {};
  return ExtractFileName(ExcludeTrailingPathDelimiter(ExtractFilePath(FileName())));
}

// Fills List with PartyID's own plans that are not spousal, then with the spousal plans owned by
// SpouseID, so the order tells the two groups apart. A SpouseID of -1 means there is no spouse and
// ends after the first group. Whatever List held before is dropped.
void TModelData::ListRRSPSelfAndSpousal(TFinItemList& List, std::int32_t PartyID, std::int32_t SpouseID) {
  List.Clear();
  TFinItemList l;
  FindByClassOwned(&l, Classes({icl::TRRSP}), PartyID, false);
  for (TFinItem* fi : l)
    if (Exactly(fi, {icl::TRRSP}) && RRSPTypeOf(fi) != RRSP_SPS) List.Add(fi);
  if (SpouseID == -1) return;
  FindByClassOwned(&l, Classes({icl::TRRSP}), SpouseID, false);
  for (TFinItem* fi : l)
    if (Exactly(fi, {icl::TRRSP}) && RRSPTypeOf(fi) == RRSP_SPS) List.Add(fi);
}

bool TModelData::HasAutoContribRRSP() {
  TFinItemList l;
  FindByClass(&l, Classes({icl::TRRSP}), false);
  for (TFinItem* fi : l)
    if (Exactly(fi, {icl::TRRSP}) && fi->ContribChecked(-1)) return true;
  return false;
}

// A special exclusion is lifted on its own: the call then returns without reaching the ordinary
// exclude flag or the log entry below. Only an item without one goes on to have isExclude cleared
// and the inclusion logged.
void TModelData::IncludeFinItem(TFinItem* FinItem) {
  if (!FinItem) return;
  if (FinItem->IsSpecialExcluded()) {
    FinItem->SetIsSpecialExcluded(false);
    return;
  }
  FinItem->SetisExclude(false);
  AddLog(MDL_IINC, FinItem->UID(), true);
}

// The ordinary flag is set on whatever item is given, the special one in addition where the item
// permits it. IncludeFinItem looks at the special flag first, so the two must be kept in mind
// together.
void TModelData::ExcludeFinItem(TFinItem* FinItem) {
  if (!FinItem) return;
  FinItem->SetisExclude(true);
  if (FinItem->CanBeSpecialExcludeIncludeForPostQPlan()) FinItem->SetIsSpecialExcluded(true);
  AddLog(MDL_IEXC, FinItem->UID(), true);
}

// A PartyID of -1 takes the portfolios of all parties. Primary accounts and TRESP items are passed
// over and keep their present rates.
void TModelData::RecalcAllPortfolios(std::int32_t PartyID) {
  TFinItemList l;
  if (PartyID == -1) FindByClassInherits(&l, Classes({icl::TPortfolio}), false);
  else FindByClassInheritsOwned(&l, Classes({icl::TPortfolio}), PartyID, false);
  for (TFinItem* fi : Items(l))
    if (!fi->IsPrimaryAccount() && !Kind(fi, icl::TRESP)) autopay::CalcRates(fi);
}

// The single rate and every dated entry get the same value, so both ways of holding the rate
// agree. Dated entries are overwritten in place; none is added or removed.
void TModelData::UpdateCGRateToNewDefault() {
  fCGRATE = 0.6667;
  for (int i = 0; i < fCGRATEOverTime.Count(); ++i) fCGRATEOverTime.Items(i)->Val = 0.6667;
}

// Rebuilds this model's part of the use lists: its old uses are dropped, its accounts are walked
// to add the current ones, entries left without a use are deleted, and the result is saved.
// Deleting before the walk would lose portfolios this model still uses. Stochastic runs, absent
// lists and unsaved models leave everything alone.
void TModelData::UpdateUsedAllocations() {
  if (StochasticRun || !UserPortfolioList || !UserClassList || FileName().empty()) return;
  // With the file "...\DB\M3\plan", F is "M3", modelDir "...\DB\M3" and dbFolder "...\DB\" with
  // its delimiter, so folder names and "UP.dat" can be appended directly.
  const std::string F = ModelFolderName();
  const std::string modelDir = ExcludeTrailingPathDelimiter(ExtractFilePath(FileName()));
  const std::string dbFolder = ExtractFilePath(modelDir);
  // The folder part of the model file's path is replaced, nothing else of the path.
  auto folderHoldsModel = [&](const std::string& Folder) {
    return FileExists(dbFolder + Folder + PathDelim + ExtractFileName(FileName()));
  };
  for (int i = 0; i < UserPortfolioList->Count(); ++i)
    UserPortfolioList->SetString(i, DropUses(UserPortfolioList->Strings(i), [&](const std::string& u) {
      // Own uses go because the walk below adds them again. Another model's use, say "M5:4", stays
      // only while folder M5 beside this one holds a file with this model's file name.
      const std::string f = UseFolder(u);
      return f == F || !folderHoldsModel(f);
    }));
  for (int i = 0; i < UserClassList->Count(); ++i)
    UserClassList->SetString(i, DropUses(UserClassList->Strings(i),
                                         [&](const std::string& u) { return UseFolder(u) == F; }));
  // Records one allocation reference for the use U. A zero uid names no portfolio and skips the
  // first part, yet PAT_SMA and PAT_Dtl references still have their classes recorded.
  auto handle = [&](const std::string& ref, const std::string& U) {
    const std::uint32_t uid = std::uint32_t(StrToInt62(GetAllocRefUIDStr(ref)));
    const TPortAllocType kind = GetAllocRefType(ref);
    if (uid != 0) {
      int found = -1;
      for (int i = 0; i < UserPortfolioList->Count() && found < 0; ++i)
        if (const auto* a = dynamic_cast<const TPortAllocation*>(UserPortfolioList->Objects(i)); a && a->UID == uid)
          found = i;
      if (found < 0) {
        if (TPortAllocation* lib = FindPortAllocation(kind, uid, true)) {
          // The stored entry is a clone, marked Third and with "*" after its name, so the
          // allocation that was found is not altered. release() gives the clone up to the list
          // entry, which starts with U as its only use.
          std::unique_ptr<TPortAllocation> copy = lib->Clone();
          copy->Third = true;
          copy->Name += "*";
          UserPortfolioList->AddObject(U + ",", copy.release());
        }
      } else if (!UseListContains(UserPortfolioList->Strings(found), U)) {
        // Reached only when U is not listed yet, so an account that refers to the same portfolio
        // in several payments is entered once.
        UserPortfolioList->SetString(found, UserPortfolioList->Strings(found) + U + ",");
      }
    }
    if (kind == PAT_SMA || kind == PAT_Dtl) AddUserClassesFromAlloc(std::uint8_t(kind), GetAllocRefAllocStr(ref), U);
  };
  for (TFinItem* fi : AllocAccounts(*this)) {
    const std::string U = AllocUse(F, fi->ItemID());
    handle(fi->SpecProps().Values("CURHOLD"), U);
    // A TGMWP item keeps the payments to be read under its market value child, other accounts
    // under Ownership. Either may be null or have no payments, in which case only CURHOLD counts.
    TFinItem* value = Kind(fi, icl::TGMWP) ? autopay::RoleChild(fi, TAutoPayChild::MarketValue) : fi->Ownership;
    if (value && value->Pays())
      for (TPay* p : *value->Pays()) handle(p->Props(), U);
  }
  for (TStringList* list : {UserPortfolioList.get(), UserClassList.get()})
    for (int i = list->Count() - 1; i >= 0; --i)
      if (UseListEntries(list->Strings(i)).empty()) list->Delete(i);
  SaveUserPortfolios(dbFolder + "UP.dat");
  SpecProps.SetValue("UsersAllocAdded", F);
}

// With an Item only that account is recalculated; with null, all recorded accounts of the plan
// are. Marks in the use lists say which accounts were affected, and the plan and "UP.dat" are
// saved only if a mark was removed.
void TModelData::RecalculateEntiesUsedTQAllocations(TFinItem* Item) {
  if (StochasticRun) return;
  const TDoingRec saved = DoingRecalUsedAlloc;
  // Puts the whole DoingRecalUsedAlloc record back on every way out, exceptions included, so that
  // an outer recalculation finds its own state again.
  struct TRestore {
    TDoingRec& r;
    const TDoingRec& s;
    ~TRestore() { r = s; }
  } restore{DoingRecalUsedAlloc, saved};
  DoingRecalUsedAlloc.Act = true;
  bool changed = false;
  const std::string F = ModelFolderName();
  const std::vector<TFinItem*> accounts = Item ? std::vector<TFinItem*>{Item} : AllocAccounts(*this);
  for (TFinItem* fi : accounts) {
    // The first matching kind decides, so a TPortfolioX item goes through ApplyRate and not
    // CalcRates. One with ItemASSETAUTOWD or ItemRETAUTOWD set is not recalculated, but its mark
    // is still removed below.
    if (Kind(fi, icl::TPortfolioX)) {
      if (!fi->ItemASSETAUTOWD && !fi->ItemRETAUTOWD) {
        autopay::SetCalcJustSelf(fi, true);
        struct TJustSelf {
          TFinItem* f;
          ~TJustSelf() {
            // The just-self setting must be switched off even when ApplyRate throws. An exception
            // leaving a destructor would end the program, hence the empty catch.
            try {
              autopay::SetCalcJustSelf(f, false);
            } catch (...) {
            }
          }
        } justSelf{fi};
        autopay::ApplyRate(fi);
      }
    } else if (Kind(fi, icl::TPortfolio)) {
      if (!fi->IsPrimaryAccount()) autopay::CalcRates(fi);
    } else if (Kind(fi, icl::TGMWP)) {
      autopay::ApplyRate(fi);
    }
    if (IsAllocUseMarked(F, fi->ItemID())) {
      UnmarkAllocUse(F, fi->ItemID());
      changed = true;
    }
  }
  // Marks still standing for this folder after the account pass are cleared only in a full run; a
  // single-item run must leave those of the other accounts.
  if (!Item && UnmarkModelAllocUses(F)) changed = true;
  if (!changed) return;
  const TSaveResult saved_ = Save();
  (void)saved_;
  if (!FileName().empty())
    SaveUserPortfolios(ExtractFilePath(ExcludeTrailingPathDelimiter(ExtractFilePath(FileName()))) + "UP.dat");
}

}  // namespace zq
