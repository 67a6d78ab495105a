// Anonymising a plan: the copy handed on keeps the plan but not the client's identity.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "foundation/ZQFnEntries.h"
#include "items/core/ZQFnFinItem.h"
#include "items/corporate/ZQFnPCShares.h"
#include "items/more/ZQFnTrustItems.h"
#include "model/ZQFnMdMsg.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQException.h"
#include "platform/ZQFiles.h"
#include "platform/ZQStrings.h"

namespace zq {

namespace {

// The name an item gives its corporation (a share item) or its trust (a trust beneficiary), with
// the text used when it matches no old name; nil for an item of neither kind.
std::string* BodyName(TFinItem* fi, const char*& fallback) {
  if (auto* sh = ItemAs<TPCShares>(fi)) {
    fallback = "Corp";
    return &sh->fCorpName;
  }
  if (auto* b = ItemAs<TTrBeneficiary>(fi)) {
    fallback = "Trust";
    return &b->fTrustName;
  }
  return nullptr;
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
  const char* fallback = "";
  if (std::string* name = BodyName(fi, fallback)) {
    auto it = names.find(*name);
    *name = it != names.end() ? it->second : fallback;
  }
}

std::vector<std::string> Lines(const TStringList& l) {
  std::vector<std::string> lines;
  for (int i = 0; i < l.Count(); ++i) lines.push_back(l[i]);
  return lines;
}

void PutLines(TStringList& l, const std::vector<std::string>& lines) {
  l.Clear();
  for (const std::string& s : lines) l.Add(s);
}

// What anonymising changes in the open plan, taken before it starts: put back unless the
// anonymised plan was saved, so that a failure part way leaves nothing half-anonymised for the
// next ordinary save to store.
class TAnonymiseUndo {
public:
  explicit TAnonymiseUndo(TModelData& md) : fMd(md), fModelProps(Lines(md.SpecProps)) {
    for (int i = 0; i < md.Participants.Count(); ++i) {
      TParticipant* p = md.Participants.Get(i);
      fParties.push_back({p, p->fFirstName, p->fLastName, p->PC, p->Addr1, p->Addr2, p->City, p->Phone,
                          p->Fax, p->Email, p->WebSite});
    }
    for (int i = 0; i < md.Count(); ++i) Take(md.Get(i));
  }
  ~TAnonymiseUndo() {
    if (fKept) return;
    PutLines(fMd.SpecProps, fModelProps);
    for (const TPartyState& s : fParties) {
      TParticipant* p = s.Party;
      p->fFirstName = s.First;
      p->fLastName = s.Last;
      p->PC = s.PC;
      p->Addr1 = s.Addr1;
      p->Addr2 = s.Addr2;
      p->City = s.City;
      p->Phone = s.Phone;
      p->Fax = s.Fax;
      p->Email = s.Email;
      p->WebSite = s.WebSite;
    }
    for (TItemState& s : fItems) {
      PutLines(s.Item->SpecProps(), s.Props);
      s.Item->FName = s.Name;
      const char* fallback = "";
      if (std::string* name = BodyName(s.Item, fallback)) *name = s.BodyName;
    }
  }
  TAnonymiseUndo(const TAnonymiseUndo&) = delete;
  TAnonymiseUndo& operator=(const TAnonymiseUndo&) = delete;
  // The anonymised plan is the one saved: it stays.
  void Keep() { fKept = true; }

private:
  struct TPartyState {
    TParticipant* Party;
    std::string First, Last, PC, Addr1, Addr2, City, Phone, Fax, Email, WebSite;
  };
  struct TItemState {
    TFinItem* Item;
    std::vector<std::string> Props;
    std::string Name, BodyName;
  };
  void Take(TFinItem* fi) {
    const char* fallback = "";
    std::string* name = BodyName(fi, fallback);
    fItems.push_back({fi, Lines(fi->SpecProps()), fi->FName, name ? *name : std::string()});
    for (TFinItem* c : fi->Children) Take(c);
  }

  TModelData& fMd;
  std::vector<std::string> fModelProps;
  std::vector<TPartyState> fParties;
  std::vector<TItemState> fItems;
  bool fKept = false;
};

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

TModelData::TSaveResult TModelData::ClearPersonalDataAndSave() {
  TAnonymiseUndo undo(*this);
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
  if (result != TSaveResult::Saved) return result;  // nothing written: the plan is put back
  undo.Keep();
  // Only the model file's own folder tree is cleaned; a model without a file has none.
  if (result == TSaveResult::Saved && !FFileName.empty()) {
    const std::string folder = ExcludeTrailingPathDelimiter(ExtractFilePath(FFileName));
    if (!folder.empty() && !IsLink(folder) && DirectoryExists(folder)) CleanFolder(*this, folder, 0);
  }
  return result;
}

}  // namespace zq
