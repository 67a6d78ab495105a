// How an item presents itself to editors, reports and charts: visibility, the item that shows
// a child's panel, names in the account views and in report texts, the item's account list,
// the graph editor's series settings and the editor's audio clip.
#include <algorithm>
#include <initializer_list>

#include "foundation/QvUtils.h"
#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnOwned.h"
#include "items/plans/ZQFnRetPlan.h"
#include "items/plans/ZQFnRRSP.h"
#include "model/ZQFnModelData.h"

namespace zq {

namespace {

bool PresentOneOf(std::int32_t v, std::initializer_list<std::int32_t> list) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

// A null item, or one without a class, gives false, so callers pass FParent or a grandparent
// without testing it first.
bool PresentIsA(const TFinItem* Item, TItemClass Cls) {
  return Item && Item->ItemClass() && Item->ItemClass()->InheritsFrom(Cls);
}

// A parent under whose name the account views list its children.
bool PresentNamesChildren(const TFinItem* Item) {
  return PresentIsA(Item, TAsset::ClassInfo()) || PresentIsA(Item, TPortfolio::ClassInfo()) ||
         PresentIsA(Item, ItemClassOf(icl::TBusiness));
}

bool PresentIsVehicle(const TFinItem* Item) {
  return Item && Item->Entry() && Item->Entry()->Groups.Contains(EGRP_VEHICLE);
}

// Every occurrence of OldPattern in S replaced by NewPattern, letters compared without regard
// to case (Windows-1252 letters included). One byte is one character, so positions in the
// upper-case copy are positions in S.
std::string ReplaceAllIgnoreCase(const std::string& S, const std::string& OldPattern,
                                 const std::string& NewPattern) {
  // An empty pattern is found at every position and would never move the search forward, so
  // without this return the loop below would not end.
  if (OldPattern.empty()) return S;
  const std::string upS = AnsiUpperCase(S);
  const std::string upOld = AnsiUpperCase(OldPattern);
  std::string result;
  std::size_t from = 0;
  // The search runs over the upper-case copy of the original text, never over the result, so a new
  // name that contains the old one is not replaced again. With S "My home, HOME", old "Home" and
  // new "Cabin", the matches at 3 and 9 give "My Cabin, Cabin".
  for (std::size_t at = upS.find(upOld); at != std::string::npos; at = upS.find(upOld, from)) {
    result.append(S, from, at - from);
    result += NewPattern;
    from = at + OldPattern.size();
  }
  result.append(S, from, std::string::npos);
  return result;
}

// An item without a model is treated as belonging to PROD_KX.
TProduct PresentProduct(const TModelData* md) { return md ? md->Product() : PROD_KX; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Visibility

void TFinItem::SetVisible(bool aVisible, bool aClearPays) {
  // Only the hidden state is stored, as "0". A visible item has no value here, and Visible() takes
  // whatever is not "0" as visible. Clearing the pays depends on aClearPays alone, so an item can
  // be hidden with its pays kept.
  lSpecProps->SetValue("Visible", "");
  if (!aVisible) lSpecProps->SetValue("Visible", "0");
  if (aClearPays) ClearPays(0);
}

// Two entries ignore the stored setting and follow the kind of plan: -8726 shows only in a quick
// plan, -5771 only outside one. Without a model the plan counts as not quick. The form mode plays
// no part in the answer.
bool TFinItem::Visible(TFormMode) {
  const bool quickPlan = md && md->isQuickPlan;
  if (oEntry && oEntry->EntryID == -8726) return quickPlan;
  if (oEntry && oEntry->EntryID == -5771) return !quickPlan;
  return lSpecProps->Values("Visible") != "0";
}

// Goes by the Show() of each direct child's entry, not by the child's own Visible(): a child
// hidden through SetVisible still counts, and one without an entry does not.
int TFinItem::VisibleChildrenCount() const {
  return int(std::count_if(Children.begin(), Children.end(), [](const TFinItem* c) {
    return c->oEntry && !c->oEntry->Show().Empty();
  }));
}

int TFinItem::SecondaryChildrenCount() const {
  return int(std::count_if(Children.begin(), Children.end(), [](const TFinItem* c) {
    return c->oEntry && c->oEntry->I_T > 9;
  }));
}

// Gives two answers: the item to edit is returned as it came in, and FinItemToShow receives the
// item whose panel is opened. Each step up overwrites FinItemToShow. The test looks at FinItem and
// not at this item, so once the climb starts it goes on to the ancestor that has no parent.
// AccountID is only handed along.
TFinItem* TFinItem::FindFinItemToShowPanel(TFinItem* FinItem, const std::string& AccountID,
                                           TFinItem*& FinItemToShow) {
  FinItemToShow = this;
  const TEntry* e = FinItem ? FinItem->oEntry : nullptr;
  // A child without a panel of its own (or a default child) is shown in an ancestor's panel.
  if (FinItem && (!e || e->Panel == 0 || e->EntryID < 0) && FParent)
    return FParent->FindFinItemToShowPanel(FinItem, AccountID, FinItemToShow);
  return FinItem;
}

bool TFinItem::CanCopyTo() {
  // The ownership child belongs to its item; a header is copied through its visible children.
  // The entry's own hint names the role, in either language.
  if (oEntry && oEntry->fHint == "Ownership") return false;
  if (!lPays && VisibleChildrenCount() > 0) return false;
  return true;
}

// The entry must have an I_T of at most 9, and the item needs pays of its own or at least one
// secondary child. The product then decides which I_T is left out: an item with 5 is refused under
// PROD_KX and accepted elsewhere, one with 0 the other way round.
bool TFinItem::CanPowerBILevels() {
  if (!oEntry || oEntry->I_T > 9) return false;
  if (!lPays && SecondaryChildrenCount() < 1) return false;
  if (PresentProduct(md) == PROD_KX) return oEntry->I_T != 5;
  return oEntry->I_T != 0;
}

// ---------------------------------------------------------------------------------------------
// Names

bool TFinItem::CanEditName() const {
  if (!oEntry || !oEntry->EntryType || oEntry->EntryType->ID == 0) return false;
  // Both ends of the second range count: 200 and 209 can be renamed, while 10, 199 and 210 cannot.
  return oEntry->I_T < 10 || (oEntry->I_T >= 200 && oEntry->I_T <= 209);
}

void TFinItem::SetName(const std::string& Value) {
  const std::string oldName = FName;  // the report texts quote the stored name
  ReplaceRptName(oldName, Value);
  FName = Value;
}

// Carries a rename into the report texts of this item and of everything below it, since a
// descendant's text may quote this item's name. The names are compared exactly here, so a change
// of case alone ("home" to "Home") still goes through, although the search itself ignores case.
void TFinItem::ReplaceRptName(const std::string& OldName, const std::string& NewName) {
  if (OldName == NewName) return;
  // From the last line: a text that becomes empty loses its line.
  for (int i = lSpecProps->Count() - 1; i >= 0; --i) {
    const std::string name = lSpecProps->Names(i);
    // Only settings whose name starts with the token RPTTXT before the first "_" are report texts;
    // other settings keep the old name even where they contain it.
    if (!SameText(GetNthToken(name, "_", 1), "RPTTXT")) continue;
    const std::string value = lSpecProps->ValueFromIndex(i);
    const std::string replaced = ReplaceAllIgnoreCase(value, OldName, NewName);
    if (replaced != value) lSpecProps->SetValueFromIndex(i, replaced);
  }
  for (TFinItem* c : Children) c->ReplaceRptName(OldName, NewName);
}

std::string TFinItem::NameForCM() {
  std::string r = Name();
  if (FParent && (PresentNamesChildren(FParent) || PresentIsVehicle(FParent)))
    r = FParent->Name() + " - " + Name();
  // The grandparent is tested last and replaces the parent's prefix instead of adding to it:
  // "Rent" under "Unit" under a portfolio "Fund" becomes "Fund - Rent". A vehicle gives its name
  // to direct children only.
  if (FParent && PresentNamesChildren(FParent->FParent))
    r = FParent->FParent->Name() + " - " + Name();
  return r;
}

std::string TFinItem::NameForCML2() {
  std::string r;
  // The slashes are spaced out before the parent's name is put in front, so only the item's own
  // name changes: "Gas/Oil" under the vehicle "Van" becomes "Van - Gas / Oil".
  for (char ch : Name()) {
    if (ch == '/')
      r += " / ";
    else
      r += ch;
  }
  if (PresentIsVehicle(FParent)) r = FParent->Name() + " - " + r;
  if (PresentIsA(FParent, ItemClassOf(icl::TBusBuild))) r = "Building " + r;
  return r;
}

// ---------------------------------------------------------------------------------------------
// Accounts

void TFinItem::EnableAccount(const std::string& Account, bool Enable) {
  const std::string id = TEntries::ExtractAccount(Account);
  if (id.empty()) return;  // no account to put in or take out
  // ExtractToken uses up the text it reads, so the loop works on a copy and the stored list
  // changes only through SetAccounts.
  std::string rest = fAccounts;
  std::string result;
  bool found = false;
  while (!rest.empty()) {
    const std::string token = ExtractToken(rest, ",");
    if (TEntries::ExtractAccount(token) != id) {
      AppendToken(result, ",", token);
      continue;
    }
    found = true;
    if (Enable) AppendToken(result, ",", Account);
  }
  if (Enable && !found) AppendToken(result, ",", Account);
  SetAccounts(result);
  // Taking out one of these accounts also takes out its "50" companion, TI_CG50 for TI_CG.
  // Enabling does not bring the companion back. The nested call goes no deeper, as no name ending
  // in "50" is in this test.
  if (!Enable && (Account == "TI_CG" || Account == "TI_CGL" || Account == "TI_CGD"))
    EnableAccount(Account + "50", false);
}

// Prefers the token as the entry's own account list writes it, so that whatever the entry attaches
// to the account is kept. Without an entry or a matching token, the account is used as given.
void TFinItem::EnableEntryAccount(const std::string& Account, bool Enable) {
  std::string token = oEntry ? TEntries::GetAccToken(Account, oEntry->Accounts) : std::string();
  if (token.empty()) token = Account;
  EnableAccount(token, Enable);
}

TFinItem* TFinItem::FindChildWithAccount(const std::string& sAcc) const {
  // An empty text would be found in every list and return the last child.
  if (sAcc.empty()) return nullptr;
  TFinItem* result = nullptr;
  // The text is looked for anywhere in the list, so "TI_CG" also matches a child that holds only
  // "TI_CGL". When several children match, the last one wins.
  for (TFinItem* c : Children)
    if (c->fAccounts.find(sAcc) != std::string::npos) result = c;
  return result;
}

// Entry 948 is primary in every product; the second entry is 6242 under PROD_GQ and 6213
// otherwise, also when there is no model.
bool TFinItem::IsPrimaryAccount() const {
  if (!oEntry) return false;
  if (PresentProduct(md) == PROD_GQ) return PresentOneOf(oEntry->EntryID, {948, 6242});
  return PresentOneOf(oEntry->EntryID, {948, 6213});
}

// ---------------------------------------------------------------------------------------------
// Audio help

std::string TFinItem::AudioHelp() {
  if (!oEntry) return "";
  std::string r = oEntry->AudioHelp;
  // The special cases below apply to PROD_KX alone; other products play the entry's own clip.
  if (PresentProduct(md) != PROD_KX) return r;
  const std::int32_t id = oEntry->EntryID;

  // The bequest entries of an estate: the bequests clip once a donation is chosen.
  if (PresentOneOf(id, {-1742, -1734, -1755, -1747, -1738, -1751})) {
    if (auto* owned = ItemAs<TOwned>(FParent))
      if (owned->IsDonation() != -1) r = kAudioHelpBequests;
    return r;
  }

  // The member's contributions to a spousal plan.
  if (auto* plan = ItemAs<TRRSP>(FParent))
    if (plan->RRSPType == RRSP_SPS && (plan->YourCon == this || plan->YourConD == this))
      return kAudioHelpSpousalPlan;

  // A leased asset has no clip; the purchase entries of a bought class asset have their own.
  if (PresentIsA(this, TAsset::ClassInfo()) &&
      UpperCase(lSpecProps->Values("BuyLease")) == "LEASE")
    return "";
  // The setting is read from the parent, because the item here is one of the purchase entries
  // below the asset.
  if (PresentIsA(FParent, ItemClassOf(icl::TClassAsset)) &&
      FParent->SpecProps().Values("BuyLease") == "Buy" &&
      PresentOneOf(id, {-1977, -1978, -1979, -1980, -1981}))
    r = kAudioHelpClassAssetBuy;
  return r;
}

// ---------------------------------------------------------------------------------------------
// Series entry in the graph editor

void TFinItem::TypeRangeSet(int Panel, TGraphPayType& GraphPayType, bool& CanChangeRange,
                            TLPSeriesTypeSet& SeriesTypeSet, int& MinY, bool& Repeatable) {
  const TLPSeriesTypeSet occasional{stOccasional};
  const TLPSeriesTypeSet repInt{stRepeated, stInterpolated};
  const TLPSeriesTypeSet repeated{stRepeated};
  // keepMinY: the panel leaves MinY as the caller had it.
  auto set = [&](TGraphPayType type, bool canChange, TLPSeriesTypeSet types, bool keepMinY) {
    GraphPayType = type;
    CanChangeRange = canChange;
    SeriesTypeSet = types;
    if (!keepMinY) MinY = 0;
  };
  switch (Panel) {
    case 4: case 55: case 248:
      set(GRAPH_Rate, false, repInt, true);
      break;
    case 5:
      set(GRAPH_DivRate, false, repInt, false);
      break;
    case 177:
      set(GRAPH_DivRate, false, occasional, false);
      break;
    case 6: case 20: case 26: case 106: case 123: case 129: case 161: case 180: case 194:
    case 237: case 239: case 241:
      set(GRAPH_Expence, true, repInt, false);
      break;
    case 7: case 71: case 73: case 74: case 77: case 110: case 122: case 136: case 147:
    case 170: case 238: case 242: case 250:
      set(GRAPH_Expence, true, occasional, false);
      break;
    case 51: case 128: case 142: case 199: case 244:
      set(GRAPH_Expence, false, repInt, false);
      break;
    case 36: case 39: case 52: case 75: case 76: case 133: case 134: case 162: case 171:
    case 172: case 173: case 253:
      set(GRAPH_Expence, false, occasional, false);
      break;
    case 8: case 10: case 41: case 48: case 50: case 127: case 143: case 166: case 245:
    case 246: case 249: case 256:
      set(GRAPH_Income, true, repInt, false);
      break;
    case 9: case 144: case 145: case 182: case 240: case 247:
      set(GRAPH_Income, true, occasional, false);
      break;
    case 243:
      set(GRAPH_Income, true, repInt, true);
      break;
    case 28: case 46: case 53: case 56:
      set(GRAPH_Income, false, repInt, false);
      break;
    case 54: case 79: case 132: case 135:
      set(GRAPH_Income, false, occasional, false);
      break;
    case 32: case 34: case 35: case 164: case 174:
      set(GRAPH_InsVal, false, repInt, false);
      break;
    case 99: case 102:
      set(GRAPH_Rate1, true, repeated, true);
      break;
    case 167:
      set(GRAPH_Value, true, repeated, true);
      break;
    default:
      break;
  }
  // Runs for unlisted panels too, and then judges the set the caller passed in. It is true only
  // when occasional is the sole type in the set: true for panel 7, false for panel 99.
  Repeatable = SeriesTypeSet == occasional;
}

// Gives just the series types, for callers that don't need the rest. A panel listed here gets the
// same set as in TypeRangeSet, so a change to one must be made in both. For other panels the
// caller's set stays, including some that TypeRangeSet does cover, such as 36 and 180.
void TFinItem::GetSeriesTypeSet(int Panel, TLPSeriesTypeSet& SeriesTypeSet) {
  switch (Panel) {
    case 4: case 5: case 6: case 8: case 10: case 20: case 26: case 28: case 32: case 34:
    case 35: case 41: case 46: case 48: case 50: case 51: case 53: case 55: case 56: case 106:
    case 123: case 127: case 128: case 129: case 142: case 143: case 161: case 164: case 166:
    case 174: case 199: case 237: case 239: case 241: case 243: case 244: case 245: case 246:
    case 248: case 249:
      SeriesTypeSet = TLPSeriesTypeSet{stRepeated, stInterpolated};
      break;
    case 7: case 9: case 39: case 52: case 54: case 71: case 73: case 74: case 75: case 76:
    case 77: case 79: case 122: case 132: case 133: case 134: case 135: case 136: case 144:
    case 145: case 162: case 170: case 171: case 172: case 173: case 238: case 240: case 242:
    case 247: case 250: case 253:
      SeriesTypeSet = TLPSeriesTypeSet{stOccasional};
      break;
    case 99: case 102: case 167:
      SeriesTypeSet = TLPSeriesTypeSet{stRepeated};
      break;
    default:
      break;
  }
}

}  // namespace zq
