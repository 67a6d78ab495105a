// The chart of entries and accounts: entries, accounts, groups, entry values and the lookups of
// the chart. The entries file and the French texts are read in ZQFnEntries_Load.cpp, the account
// expressions are in ZQFnEntries_Acc.cpp.
#include "foundation/ZQFnEntries.h"

#include <array>
#include <string_view>

#include "foundation/QvUtils.h"
#include "platform/ZQFiles.h"
#include "platform/ZQFormat.h"

namespace zq {

// Gives the chart's trees, accounts and entry values their behaviour once they are filled. Entries
// own their children and point back to their parent, so ownership runs down the tree while level,
// type code and export questions are answered by walking up. The lookups return borrowed pointers,
// or null when nothing matches, and the search by identifier relies on lEntriesByID being in
// ascending EntryID order. Display names are worked out at each call from the French switch and
// QuickPlanOn, so they can change while the chart stays loaded. Account colours come from the
// account's own text unless its group's colour has been changed.
TEntries* CurEntries = nullptr;
bool QuickPlanOn = false;

// ---------------------------------------------------------------------------------------------
// TEntry

TEntry::TEntry() = default;

TEntry::~TEntry() {
  // A chart read from a file may hold deep chains; freeing them one level at a time keeps the
  // stack flat. Every entry taken here has its own children moved out before it is freed.
  std::vector<std::unique_ptr<TEntry>> pending;
  while (!Children.Empty()) pending.push_back(Children.Extract(Children.Count() - 1));
  while (!pending.empty()) {
    // Ownership leaves the vector before the pop, because the pushes below may reallocate it. The
    // entry is freed at the end of this pass, when its Children list is already empty, so its own
    // destructor finds nothing to do.
    std::unique_ptr<TEntry> e = std::move(pending.back());
    pending.pop_back();
    while (!e->Children.Empty()) pending.push_back(e->Children.Extract(e->Children.Count() - 1));
  }
}

TFormModeSet TEntry::Show() const {
  TFormModeSet s = FShow;
  if (s.Contains(mdFinEntries)) s.Include(mdSolutions1);
  if (s.Contains(mdEntries)) {
    s.Include(mdRealTime);
    s.Include(mdStrategyEntryPanelShow);
  }
  if (s.Contains(mdWill)) s.Include(mdRealTimeWill);
  return s;
}

std::string TEntry::Name() const {
  return IsFrenchLanguage && !fFrenchName.empty() ? fFrenchName : fName;
}

std::string TEntry::Hint() const {
  return IsFrenchLanguage && !fFrenchHint.empty() ? fFrenchHint : fHint;
}

// The entry's own property or the vehicle group is enough. Otherwise only the direct parent is
// asked, not higher ancestors, and its property passes down just to the item classes listed in the
// switch.
bool TEntry::ComplexExportToZOLT() const {
  if (SpecProps.Values("ComplexExportToZOLT") == "1" || Groups.Contains(EGRP_VEHICLE)) return true;
  if (!Parent || Parent->SpecProps.Values("ComplexExportToZOLT") != "1") return false;
  switch (ItemClassNo) {
    case 2: case 9: case 17: case 18: case 25: case 26: return true;
    default: return false;
  }
}

TEntry* TEntry::AddChild(std::unique_ptr<TEntry> entry) {
  // The raw pointer is taken first because the move below leaves the unique_ptr empty. The caller
  // gets a borrowed pointer; the Children list owns the entry.
  TEntry* e = entry.get();
  e->Parent = this;
  Children.Add(std::move(entry));
  return e;
}

int TEntry::Level() const {
  int n = 0;
  for (const TEntry* p = Parent; p; p = p->Parent) ++n;
  return n;
}

// Codes 201 to 210 are left out, as are those below 10, including the -1 of an entry without a
// code.
bool TEntry::IsDefault() const { return (I_T >= 10 && I_T <= 200) || I_T > 210; }

// For example, an entry with 215 under a parent with 205 under a root with 30 gives 30. A root
// with 215 has nowhere to climb and gives 215 itself.
std::int32_t TEntry::GetIT() const {
  const TEntry* e = this;
  std::int32_t it = e->I_T;
  while (it > 200 && e->Parent) {
    e = e->Parent;
    it = e->I_T;
  }
  return it;
}

bool TEntry::ParentOf(const TEntry* aEntry) const {
  if (!aEntry) return false;
  // Depth-first over this entry and its descendants, without recursion.
  std::vector<const TEntry*> todo{this};
  while (!todo.empty()) {
    const TEntry* e = todo.back();
    todo.pop_back();
    // Entries are matched by EntryID, not by address, so an entry object from elsewhere with the
    // same number also counts. A miss costs a visit to the whole subtree.
    if (e->EntryID == aEntry->EntryID) return true;
    // Pushing the last child first makes the first child come off the stack first, so the walk
    // follows the order of the list.
    for (int i = e->Children.Count() - 1; i >= 0; --i) todo.push_back(e->Children[i]);
  }
  return false;
}

namespace {

struct TModeName {
  TFormMode Mode;
  std::string_view Name;
};

// The modes ToString writes, in its order.
constexpr std::array<TModeName, 21> kShowNames = {{
    {mdAbout, "mdAbout"}, {mdAllocation, "mdAllocation"}, {mdCompare, "mdCompare"},
    {mdData, "mdData"}, {mdDetails, "mdDetails"}, {mdEntries, "mdEntries"},
    {mdEstate, "mdEstate"}, {mdMain, "mdMain"}, {mdPortfolio, "mdPortfolio"},
    {mdSolutions, "mdSolutions"}, {mdSolutions1, "mdSolutions1"}, {mdTactics, "mdTactics"},
    {mdRetirement, "mdRetirement"}, {mdToDo, "mdToDo"}, {mdAttitudes, "mdAttitudes"},
    {mdFinEntries, "mdFinEntries"}, {mdTour, "mdTour"}, {mdValues, "mdValues"},
    {mdQuorvel, "mdQuorvel"}, {mdWill, "mdWill"}, {mdBusiness, "mdBusiness"},
}};

// The position in this table is the bit number in Version: bit 2 writes EVF_2.
constexpr std::array<std::string_view, 4> kVersionFlagNames = {"EVF_0", "EVF_1", "EVF_2", "EVF_3"};

// ToString casts the position in this table to TEntryGrp, so the names must stay in the order of
// that enumeration. A name inserted in the middle would shift the ones after it.
constexpr std::array<std::string_view, 10> kGroupNames = {
    "EGRP_HOME",   "EGRP_REALEST",  "EGRP_VACATION", "EGRP_VEHICLE",    "EGRP_VESSEL",
    "EGRP_PERSPROP", "EGRP_EDUCATION", "EGRP_GIFT",  "EGRP_OTHERASSET", "EGRP_GCVEHICLE"};

}  // namespace

std::string TEntry::ToString(std::string_view D) const {
  std::string s;
  auto num = [&](std::string_view name, std::int64_t v) {
    s.append(name);
    s += IntToStr(v);
    s.append(D);
  };
  auto txt = [&](std::string_view name, std::string_view v) {
    s.append(name);
    s.append(v);
    s.append(D);
  };
  num("ItemClassNo=", ItemClassNo);
  num("EntryID=", EntryID);
  num("I_T=", I_T);
  num("I_A=", I_A);
  num("I_B=", I_B);
  num("I_M=", I_M);
  num("Help=", Help);
  num("PPHelp=", PPHelp);
  num("TRVHelp=", TRVHelp);
  num("Image=", Image);
  num("Panel=", Panel);
  txt("AudioHelp=", AudioHelp);
  txt("Name=", Name());
  txt("Hint=", Hint());
  num("FPay=", FPay);
  if (EntryType) {
    num("EntryType.ID=", EntryType->ID);
    txt("EntryType.Name=", EntryType->Name);
    num("EntryType.StoreType=", EntryType->StoreType);
    num("EntryType.Multi=", EntryType->Multi ? 1 : 0);
  } else {
    // An entry without a type still writes the four type fields, so the fields after them keep
    // their places in the text.
    txt("EntryType.ID=", "nil");
    txt("EntryType.Name=", "nil");
    txt("EntryType.StoreType=", "nil");
    txt("EntryType.Multi=", "nil");
  }
  s += "Show=";
  // Taken from Show() rather than FShow, so the derived modes are included: an entry stored with
  // mdFinEntries alone lists mdSolutions1 as well.
  const TFormModeSet show = Show();
  for (const auto& m : kShowNames)
    if (show.Contains(m.Mode)) {
      s.append(m.Name);
      s += ' ';
    }
  s.append(D);
  s += "Version=";
  for (int i = 0; i < 4; ++i)
    if (Version & (1u << i)) {
      s.append(kVersionFlagNames[static_cast<std::size_t>(i)]);
      s += ' ';
    }
  s.append(D);
  s += "Groups=";
  for (std::size_t i = 0; i < kGroupNames.size(); ++i)
    if (Groups.Contains(static_cast<TEntryGrp>(i))) {
      s.append(kGroupNames[i]);
      s += ' ';
    }
  s.append(D);
  num("DefPays=", DefPays ? 1 : 0);
  num("PayType=", PayType);
  num("PayStart=", PayStart);
  txt("Accounts=", Accounts);
  txt("Val=", FloatToStr(Val));
  s += "Parties=";
  s += Parties;
  s.append(D);
  s += "SpecProps: ";
  for (int i = 0; i < SpecProps.Count(); ++i) {
    s += SpecProps[i];
    s += ',';
  }
  return s;
}

// ---------------------------------------------------------------------------------------------
// Accounts

TAccGroup::TAccGroup(std::string id, std::string name, TColor defColor)
    : ID(std::move(id)), Name(std::move(name)), Color(defColor), DefColor(defColor) {
  if (ID == "IN") Name = "Insurance";
  else if (ID == "LXX") Name = "Other Liabilities";
  else if (ID == "FM") Name = "Family";
  else if (ID == "IXX") Name = "Other Income";
}

namespace {
// The French name is applied last and so wins over the QuickPlanOn text. There is one French name
// per account, so Name and Name1 return the same text when it is used.
std::string AccDisplayName(const TAcc& a, const std::string& name) {
  std::string r = name;
  if (a.ID == "E1_PT" && QuickPlanOn) r = "Open Port. Additional Savings Target";
  if (IsFrenchLanguage && !a.FFrenchName.empty()) r = a.FFrenchName;
  return r;
}
}  // namespace

std::string TAcc::Name() const { return AccDisplayName(*this, FName); }
std::string TAcc::Name1() const { return AccDisplayName(*this, FName1); }

std::string TAcc::Group() const { return GetNthToken(Props, ",", 1); }

// AccGroup stays null in the copy, so GetColor on it follows only its own Color text until someone
// links a group.
std::unique_ptr<TAcc> TAcc::Clone() const {
  auto a = std::make_unique<TAcc>();
  a->FName = FName;
  a->FName1 = FName1;
  a->FFrenchName = FFrenchName;
  a->ID = ID;
  a->NextLvl = NextLvl;
  a->Plus = Plus;
  a->Minus = Minus;
  a->Color = Color;
  a->Chart = Chart;
  a->SummChart = SummChart;
  a->Multi = Multi;
  a->Order = Order;
  a->Props = Props;
  return a;
}

std::string TAcc::AsString() const {
  std::string s;
  // Name() and Name1() supply the display texts here, so the result depends on the language and on
  // QuickPlanOn.
  for (const std::string& f : {ID, Name(), Name1(), NextLvl, Plus, Minus, Color, Chart, SummChart, Multi}) {
    s += f;
    s += '|';
  }
  return s;
}

TColor TAcc::GetColor(TColor DefColor) const {
  TColor c;
  // The length is tested first so that the two characters can be read. An empty or one-character
  // Color goes to the number branch, where text that is no number yields DefColor.
  if (Color.size() >= 2 && Color[0] == 'c' && Color[1] == 'l') c = ColorNameToColor(Color);
  else c = StrToIntDef(Color, DefColor);
  // Checked last so that a changed group colour overrides whatever the account's own text gave. An
  // unchanged group leaves the account's colour alone.
  if (AccGroup && AccGroup->Changed()) c = AccGroup->Color;
  return c;
}

TColor TAcc::GetColorByAccID(const std::string& AccID, TColor DefColor) {
  if (!CurEntries) return DefColor;
  const TAcc* a = CurEntries->lAcc.Find(AccID);
  return a ? a->GetColor(DefColor) : DefColor;
}

std::string TAcc::GetMSName(bool AddLine) const {
  std::string r = Name();
  if (AddLine && (ID == "A1_OA" || ID == "I1_OA" || ID == "E1_OA" || ID == "FA1_OA")) {
    const auto p = r.find('/');
    if (p != std::string::npos) r.replace(p, 1, " / ");
  } else if (ID == "I1_PP") {
    r = "Pers. Prop. Sales";
  }
  return r;
}

TAcc* TAccList::Find(std::string_view ID) const {
  for (int i = 0; i < Count(); ++i)
    if (Get(i)->ID == ID) return Get(i);
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Entry values

bool TEntryVal::Value(int i) const { return i >= 0 && i < 32 && (Values >> i) & 1u; }

void TEntryVal::SetValue(int i, bool v) {
  // Shifting a 32-bit value by a negative count or by 32 or more is undefined in C++, so such
  // positions are dropped before the shift.
  if (i < 0 || i >= 32) return;
  if (v) Values |= (1u << i);
  else Values &= ~(1u << i);
}

TEntryVal* TEntryVals::FindByEntry(const TEntry* Entry) const {
  if (!Entry) return nullptr;
  // The commas on both sides make the match whole: entry 12 is found in "3,12,40" but not in
  // "3,112,40". The list is wrapped the same way so that its first and last numbers match too. A
  // blank beside a number would prevent the match.
  const std::string key = "," + IntToStr(Entry->EntryID) + ",";
  for (int i = 0; i < Count(); ++i)
    if (("," + Get(i)->Entries + ",").find(key) != std::string::npos) return Get(i);
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// TEntries

TEntries::TEntries(TProduct Product, const std::string& FileName)
    : FProduct(Product), FFileName(FileName) {
  // "French.dat" beside the entries file (a bare file name gives a bare "French.dat").
  FFrenchFileName = ExtractFilePath(FileName) + "French.dat";
  lAccGroups.SetOwnsObjects(true);
}

TEntries::~TEntries() {
  // Only the chart that is current clears the global pointer; destroying another chart leaves it
  // as it is.
  if (CurEntries == this) CurEntries = nullptr;
  // The accounts borrow the groups: drop the links before the groups go.
  for (int i = 0; i < lAcc.Count(); ++i) lAcc[i]->AccGroup = nullptr;
}

TEntry* TEntries::GetEntryByID(std::int32_t EntryID) const {
  const int count = static_cast<int>(lEntriesByID.size());
  if (count == 0) return nullptr;
  int lo = 0, hi = count - 1;
  // Halves the window until at most five positions remain, then scans them. With 12 entries and
  // the wanted one at position 9, the window goes from 0..11 to 5..11 to 8..11. The gap of at
  // least 5 keeps mid strictly between the ends, so each pass shrinks the window. Both branches
  // keep mid inside it, since the entry at mid may be the match.
  while (hi - lo >= 5) {
    const int mid = (lo + hi) / 2;
    if (lEntriesByID[static_cast<std::size_t>(mid)]->EntryID > EntryID) hi = mid;
    else lo = mid;
  }
  for (int i = lo; i <= hi; ++i)
    if (lEntriesByID[static_cast<std::size_t>(i)]->EntryID == EntryID)
      return lEntriesByID[static_cast<std::size_t>(i)];
  return nullptr;
}

TEntry* TEntries::GetEntryByFIClassNo(std::int32_t ItemClassNo) const {
  // The list is ordered by EntryID, not by class number, so this is a plain scan and the lowest
  // EntryID wins when several entries share a class.
  for (TEntry* e : lEntriesByID)
    if (e->ItemClassNo == ItemClassNo) return e;
  return nullptr;
}

TEntry* TEntries::GetRootEntry(std::int32_t I_T) const {
  // Only the roots are looked at; an entry with the same codes deeper in a tree is not found.
  for (int i = 0; i < lEntries.Count(); ++i) {
    TEntry* e = lEntries[i];
    if (e->I_T == I_T && e->I_A == -1 && e->I_B == -1 && e->I_M == -1) return e;
  }
  return nullptr;
}

std::string TEntries::GetEntryName(std::int32_t EntryID, const std::string& DefName) const {
  const TEntry* e = GetEntryByID(EntryID);
  return e ? e->Name() : DefName;
}

std::string TEntries::GetAccName(const std::string& AccID) const {
  const TAcc* a = lAcc.Find(AccID);
  return a ? a->Name() : std::string();
}

std::string TEntries::GetAccFullName(const std::string& AccID) const {
  const TAcc* a = lAcc.Find(AccID);
  return a ? a->Name1() : std::string();
}

TColor TEntries::GetAccColor(const std::string& AccID, TColor DefColor) const {
  TColor colour = DefColor;
  std::string group;
  const TAcc* a = lAcc.Find(AccID);
  // An account that is unknown or has no group takes both colour and group from its parent
  // account. If that is not found either, group stays empty and DefColor is returned.
  if (a && !a->Group().empty()) {
    colour = a->GetColor(DefColor);
    group = a->Group();
  } else if (const TAcc* p = lAcc.Find(GetParentAcc(AccID))) {
    colour = p->GetColor(DefColor);
    group = p->Group();
  }
  if (!group.empty()) {
    // The group is looked up by its ID in this chart's own list, so a changed colour applies even
    // when the account's AccGroup link is not set.
    const int i = lAccGroups.IndexOf(group);
    if (i >= 0) {
      const auto* g = static_cast<const TAccGroup*>(lAccGroups.Objects(i));
      if (g && g->Changed()) return g->Color;
    }
  }
  return colour;
}

// Returns a reference to the chart's own list, so edits through it change the chart. Callers
// should ask again after a language switch, as a kept reference still points to the earlier list.
TStringList& TEntries::ssTaxLabels() {
  return IsFrenchLanguage && !ssFrTaxLabels.Empty() ? ssFrTaxLabels : ssEnTaxLabels;
}

}  // namespace zq
