// The plan language switch: a personal plan saved under one language and opened under the other
// gets the default names of its items (texts of the chart of entries and fixed texts of the
// library) in the running language. Names the user typed do not contain those texts and stay.
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_Attitudes.h"
#include "foundation/ZQFnEntries.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/plans/ZQFnGMWP.h"
#include "items/plans/ZQFnRetPlan.h"
#include "model/ZQFnCurrent.h"
#include "items/loans/ZQFnBusiness.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQException.h"
#include "platform/ZQFormat.h"
#include "platform/ZQStrings.h"

namespace zq {

namespace {

// The expense default names the switch knows: the key of the French text, the first entry the
// name belongs to and the English name.
struct TLangDefaultName {
  std::string_view Key;
  std::int32_t FirstEntryID;
  std::string_view English;
};
constexpr TLangDefaultName kLangDefaultNames[] = {
    {"GELEEntertaimentGeneral", 427, "General entertainment"},
    {"GEFEGiftGeneral", 558, "General Gifts"},
    {"GEFEOtherOther3", 592, "Other Family Expenses"},
};

constexpr std::string_view kLangInitialAssessment = "Initial Assessment";
constexpr std::string_view kLangMainBankAccount = "Main Bank Account";
constexpr std::string_view kLangMainBankFrench = "Compte bancaire principal";
constexpr std::string_view kLangDBPCommuteLIRA = "DBP Commute LIRA";
constexpr std::size_t kLangModelNameMax = 80;

// The library's French text of a key; empty when the texts are not loaded or lack the key. An
// empty text is never written into a name and never matched against one.
std::string LangFrenchText(std::string_view Key) {
  return FrenchTexts ? FrenchTexts->Values(Key) : std::string();
}

// Replaces the first occurrence of From (not empty) in S by To.
void LangReplaceFirst(std::string& S, std::string_view From, std::string_view To) {
  if (From.empty()) return;
  const std::size_t at = S.find(From);
  if (at != std::string::npos) S.replace(at, From.size(), To);
}

// The same, finding From without regard to case (accented letters included).
void LangReplaceFirstIgnoreCase(std::string& S, std::string_view From, std::string_view To) {
  if (From.empty()) return;
  const std::size_t at = AnsiUpperCase(S).find(AnsiUpperCase(From));
  if (at != std::string::npos) S.replace(at, From.size(), To);
}

bool LangIsA(const TFinItem* Item, icl::TItemClassId Id) {
  const TItemClass c = Item->ItemClass();
  return c && c->InheritsFrom(ItemClassOf(Id));
}

// What the switch touches, kept so that a switch that fails part-way gives it all back: every
// item's stored name and settings, the plan's settings and the model record's name.
class TLangUndo {
public:
  explicit TLangUndo(TModelData& md) : fMd(md), fSpecProps(md.SpecProps) {
    if (md.PModelInfo()) fModelName = md.PModelInfo()->Name;
    for (int i = 0; i < md.Count(); ++i) Keep(md.Get(i));
  }
  void Restore() {
    for (TKept& k : fItems) {
      k.Item->FName = k.Name;
      k.Item->SpecProps().Assign(k.SpecProps);
    }
    fMd.SpecProps.Assign(fSpecProps);
    if (fMd.PModelInfo()) fMd.PModelInfo()->Name = fModelName;
  }

private:
  struct TKept {
    TFinItem* Item;
    std::string Name;
    TStringList SpecProps;
  };
  void Keep(TFinItem* Item) {
    fItems.push_back({Item, Item->FName, Item->SpecProps()});
    for (int i = 0; i < Item->Children.Count(); ++i) Keep(Item->Children.Get(i));
  }

  TModelData& fMd;
  TStringList fSpecProps;
  std::string fModelName;
  std::vector<TKept> fItems;
};

// Switches the default names of one item and then of its children. The names read and written
// are the stored ones: what an item shows may be a stand-in (the entry's hint in a confidential
// model, a label of a vehicle's child), and writing that back would replace the stored name.
class TLanguageSwitch {
public:
  TLanguageSwitch(TModelData& md, bool French) : fMd(md), fFrench(French) {}

  void Item(TFinItem* It) {
    TEntry* e = It->oEntry;
    if (e) EntryHint(It, *e);
    if (auto* b = ItemAs<TBusiness>(It); b && It->GetPartyId() == -1) {
      const std::string from = b->GetDefaultJointName(!fFrench);
      const std::string to = b->GetDefaultJointName(fFrench);
      if (!from.empty() && It->FName == from) Rename(It, to);
      b->SetJointOwnershipName();
    }
    if (auto* g = ItemAs<TGMWP>(It)) g->SetIncomeName();
    if (auto* plan = ItemAs<TRetPlan>(It)) plan->SetDefConNames();
    if (e) {
      if (fFrench && e->fHint.starts_with("GenExp") && !e->fFrenchHint.empty())
        Rename(It, e->fFrenchHint);
      if (e->Groups.Contains(EGRP_VEHICLE)) Vehicle(It, *e);
      switch (e->EntryID) {
        case 6089: case 5772: case 6106: TransferOut(It); break;
        case 1239: CommutedPension(It); break;
        case 427: case 558: case 592: ExpenseDefault(It, e->EntryID); break;
        case 948: case 6213: PrimaryAccount(It); break;
        default: break;
      }
    }
    for (int i = 0; i < It->Children.Count(); ++i) Item(It->Children.Get(i));
    if (LangIsA(It, icl::TLSExp)) It->FinishEdit();
  }

private:
  void Rename(TFinItem* It, const std::string& Name) {
    if (It->FName != Name) It->SetName(Name);
  }

  // The entry's hint of the other language inside the name becomes the running language's.
  void EntryHint(TFinItem* It, const TEntry& e) {
    const std::string& from = fFrench ? e.fHint : e.fFrenchHint;
    if (from.empty()) return;
    std::string name = It->FName;
    LangReplaceFirst(name, from, e.Hint());
    Rename(It, name);
  }

  // "Buy" or "Lease" in the running language, then the entry's hint without its first word.
  void Vehicle(TFinItem* It, const TEntry& e) {
    const bool lease = SameText(It->SpecProps().Values("BuyLease"), "Lease");
    const TEntry* how = fMd.Entries() ? fMd.Entries()->GetEntryByID(lease ? -2713 : -2712) : nullptr;
    if (!how) return;
    const std::string hint = e.Hint();
    const std::size_t blank = hint.find(' ');
    Rename(It, how->Hint() + " " + (blank == std::string::npos ? std::string() : hint.substr(blank + 1)));
  }

  // A transfer out to a participant is named after that participant.
  void TransferOut(TFinItem* It) {
    const std::string id = It->SpecProps().Values("TransOutIID");
    if (id.empty()) return;
    const TParticipant* p = fMd.GetParticipantByID(StrToIntDef(id, 0));
    if (!p) return;
    std::string prefix = "Transfer to ";
    if (fFrench) {
      const std::string fr = LangFrenchText("TtT");
      if (fr.empty()) return;
      prefix = fr + " ";
    }
    Rename(It, prefix + p->FirstName());
  }

  // The commuted defined-benefit pension and the locked-in plan names (whole names).
  void CommutedPension(TFinItem* It) {
    const std::string fr = LangFrenchText("DBPCommuteLIRA");
    const std::string& name = It->FName;
    if (fFrench) {
      if (name == kLangDBPCommuteLIRA) {
        if (!fr.empty()) Rename(It, fr);
      } else if (name == "LIRA") {
        Rename(It, "CRI");
      } else if (name == "LRSP") {
        Rename(It, "RERI");
      }
    } else {
      if (!fr.empty() && name == fr)
        Rename(It, std::string(kLangDBPCommuteLIRA));
      else if (name == "CRI")
        Rename(It, "LIRA");
      else if (name == "RERI")
        Rename(It, "LRSP");
    }
  }

  void ExpenseDefault(TFinItem* It, std::int32_t EntryID) {
    for (const TLangDefaultName& row : kLangDefaultNames) {
      if (row.English.empty() || row.FirstEntryID != EntryID) continue;
      const std::string fr = LangFrenchText(row.Key);
      if (fr.empty()) return;
      if (fFrench && It->FName == row.English)
        Rename(It, fr);
      else if (!fFrench && It->FName == fr)
        Rename(It, std::string(row.English));
      return;
    }
  }

  void PrimaryAccount(TFinItem* It) {
    std::string name = It->FName;
    if (fFrench) {
      LangReplaceFirst(name, kLangMainBankAccount, kLangMainBankFrench);
      LangReplaceFirst(name, MainBankInvestmentAccountName, kLangMainBankFrench);
    } else {
      LangReplaceFirst(name, kLangMainBankFrench, kLangMainBankAccount);
    }
    Rename(It, name);
  }

  TModelData& fMd;
  bool fFrench;
};

// "Initial Assessment" in the model record's name follows the running language.
void LangModelName(TModelInfoRec& Rec, bool French) {
  std::string name = Rec.Name;
  const std::string fr = LangFrenchText("IAName");
  if (!fr.empty()) {
    if (French) {
      if (name.find(kLangInitialAssessment) != std::string::npos)
        LangReplaceFirstIgnoreCase(name, kLangInitialAssessment, fr);
    } else {
      LangReplaceFirst(name, fr, kLangInitialAssessment);
    }
  }
  Rec.Name = name.substr(0, kLangModelNameMax);
}

}  // namespace

void TModelData::SetLanguage() {
  const bool french = FrenchLanguage;
  const bool switching =
      FProduct == PROD_KX && StrToIntDef(SpecProps.Values("FrLanguage"), 0) != (french ? 1 : 0);
  if (switching) {
    TLangUndo undo(*this);
    try {
      TLanguageSwitch sw(*this, french);
      for (int i = 0; i < Count(); ++i) sw.Item(Get(i));
      SpecProps.SetValue("FrLanguage", french ? "1" : "0");
      SpecProps.SetValue("ResetToDoNames", "1");
      if (FPModelInfo) LangModelName(*FPModelInfo, french);
    } catch (...) {
      undo.Restore();
      SwitchNamesLanguage();
      throw;
    }
  }
  // The library's shared name pairs follow the running language in every product.
  SwitchNamesLanguage();
}

}  // namespace zq
