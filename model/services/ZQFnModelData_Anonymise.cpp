// Anonymising a plan: the copy handed on keeps the plan but not the client's identity.
#include <algorithm>
#include <map>

#include "foundation/ZQFnEntries.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/more/ZQFnTrustItems.h"
#include "model/ZQFnMdMsg.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQException.h"
#include "platform/ZQFiles.h"
#include "platform/ZQStrings.h"

namespace zq {

namespace {

bool IsOf(const TFinItem* fi, icl::TItemClassId id) {
  return fi && fi->ItemClass() && fi->ItemClass()->InheritsFrom(ItemClassOf(id));
}

void AnonymiseItem(TFinItem* fi, const std::map<std::string, std::string>& names) {
  TFinItemSplecProps& sp = fi->SpecProps();
  for (int i = sp.Count() - 1; i >= 0; --i) {
    auto it = names.find(sp.ValueFromIndex(i));
    if (it != names.end()) sp.SetValueFromIndex(i, it->second);
  }
  const int note = sp.IndexOfName("FinItemNote");
  if (note >= 0) sp.Delete(note);
  if (fi->oEntry) fi->FName = fi->oEntry->Hint();
  for (TFinItem* c : fi->Children) AnonymiseItem(c, names);
  auto rename = [&](std::string* name, const char* fallback) {
    if (!name) return;
    auto it = names.find(*name);
    *name = it != names.end() ? it->second : fallback;
  };
  TModelData::TAnonymiseCalls& calls = TModelData::AnonymiseCalls();
  if (IsOf(fi, icl::TPCShares)) rename(calls.CorpName(fi), "Corp");
  if (IsOf(fi, icl::TTrBeneficiary)) rename(calls.TrustName(fi), "Trust");
}

// Deletes the pictures and relabels the diagrams in the folder and its sub-folders, following no
// links; errors are passed over (the plan is saved by then).
void CleanFolder(const TModelData& md, const std::string& folder, int depth) {
  std::vector<TFileEntry> entries;
  if (depth > 64 || !FindEntries(folder, "*.*", entries)) return;
  for (const TFileEntry& e : entries) {
    const std::string path = IncludeTrailingPathDelimiter(folder) + e.Name;
    try {
      if (e.Kind == TEntryKind::Folder)
        CleanFolder(md, path, depth + 1);
      else if (e.Kind == TEntryKind::File && MatchesMask(e.Name, "*.jpg"))
        DeleteFile(path);
      else if (e.Kind == TEntryKind::File && MatchesMask(e.Name, "*.xjm"))
        RelabelWillGraphFile(md, path);
    } catch (...) {
    }
  }
}

}  // namespace

TModelData::TAnonymiseCalls& TModelData::AnonymiseCalls() {
  static TAnonymiseCalls calls{
      [](TFinItem*) -> std::string* { ZQ_PENDING("TPCShares::fCorpName"); },
      [](TFinItem* fi) -> std::string* {
        auto* b = ItemAs<TTrBeneficiary>(fi);
        return b ? &b->fTrustName : nullptr;
      },
  };
  return calls;
}

TModelData::TSaveResult TModelData::ClearPersonalDataAndSave() {
  std::map<std::string, std::string> names;
  for (int i = 0; i < Participants.Count(); ++i) {
    TParticipant* p = Participants.Get(i);
    const std::string first = Trim(p->GetFirstName());
    const std::string last = Trim(p->GetLastName());
    if (!p->fClearedFirstName.empty()) {
      p->SetFirstName(p->fClearedFirstName);
      p->SetLastName(p->fClearedLastName);
      names.emplace(first, p->fClearedFirstName);
      if (!last.empty()) names.emplace(last, p->fClearedLastName);
    }
    p->PC = "X0X 0X0";
    // The copy is handed on: where the client lives and how to reach them stay behind.
    p->Addr1.clear();
    p->Addr2.clear();
    p->City.clear();
    p->Phone.clear();
    p->Fax.clear();
    p->Email.clear();
    p->WebSite.clear();
  }
  const int desc = SpecProps.IndexOfName("Description");
  if (desc >= 0) SpecProps.Delete(desc);
  for (int i = 0; i < Count(); ++i) AnonymiseItem(Get(i), names);
  TSaveResult result;
  {
    struct TFlagsGuard {
      TModelData& md;
      explicit TFlagsGuard(TModelData& m) : md(m) {
        md.fClearPersonalDataZOLT = true;
        md.fSetVersionOnSave = false;
      }
      ~TFlagsGuard() {
        md.fSetVersionOnSave = true;
        md.fClearPersonalDataZOLT = false;
      }
    } flags(*this);
    result = Save();
  }
  // Only the model file's own folder tree is cleaned; a model without a file has none.
  if (result == TSaveResult::Saved && !FFileName.empty()) {
    const std::string folder = ExcludeTrailingPathDelimiter(ExtractFilePath(FFileName));
    if (!folder.empty() && !IsLink(folder) && DirectoryExists(folder)) CleanFolder(*this, folder, 0);
  }
  return result;
}

}  // namespace zq
