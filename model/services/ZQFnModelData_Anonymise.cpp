// Anonymising a plan: the copy handed on keeps the plan but not the client's identity.
#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

#include "foundation/ZQFnEntries.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnItemClasses.h"
#include "model/ZQFnMdMsg.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQException.h"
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

// Deletes the pictures and relabels the diagrams under the folder, following no links; errors
// are passed over (the plan is saved by then).
void CleanFolder(const TModelData& md, const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(folder, ec))) return;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code fe;
    if (!fs::is_regular_file(it->symlink_status(fe))) continue;  // links and folders are not touched
    const std::string ext = it->path().extension().string();
    try {
      if (ext == ".jpg")
        fs::remove(it->path(), fe);
      else if (ext == ".xjm")
        RelabelWillGraphFile(md, it->path().string());
    } catch (...) {
    }
  }
}

}  // namespace

TModelData::TAnonymiseCalls& TModelData::AnonymiseCalls() {
  static TAnonymiseCalls calls{
      [](TFinItem*) -> std::string* { ZQ_PENDING("TPCShares::fCorpName"); },
      [](TFinItem*) -> std::string* { ZQ_PENDING("TTrBeneficiary::fTrustName"); },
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
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::absolute(FFileName, ec).parent_path();
    if (!ec && !folder.empty() && folder != folder.root_path()) CleanFolder(*this, folder);
  }
  return result;
}

}  // namespace zq
