#pragma once
// The chart of entries and accounts of one product.
//
// An entry is one kind of financial item a user can create (a house, a registered plan, a
// mortgage ...): the number of the item class that implements it, its help topics, the screens
// that show it, the defaults of its yearly payments, the accounts it posts to and its special
// properties. The entries form a forest. Accounts are the lines of the balance into which the
// projection posts values; the first property of an account names its account group, whose colour
// the user may change (kept in the registry, key <Kestova root>\ColorSet).
//
// A chart is read from the product's entries file (TEntries::Load); French names, hints and tax
// labels come from "French.dat" in the same folder (TEntries::LoadFrench), which also fills French
// tables shared by the whole library (foundation/ZQFnDecl.h, foundation/ZQFnDecl_Attitudes.h).
//
// Entries file, little-endian, read front to back with TBufReadFile:
//   1 accounts      Int count; per account ShortStr ID, FName, FName1, NextLvl, Plus, Minus,
//                   Color, Chart, SummChart, Multi, Order, then Str Props
//   2 entry types   Int count; per type Byte ID, ShortStr Name, Byte StoreType, Boolean Multi
//   3 entries       Int count; per entry (ascending EntryID):
//                     Int ItemClassNo, EntryID, I_T, I_A, I_B, I_M; Byte Image, Panel;
//                     Int Help, PPHelp, TRVHelp; 4 bytes FShow; 1 byte Version; Int PayType;
//                     1 byte FPay; Boolean DefPays; Int PayStart; Double Val;
//                     Byte entry type (255 none, else its position in section 2);
//                     ShortStr fName, fHint; StrX Accounts; ShortStr AudioHelp, Parties;
//                     Int CM_I_L, CM_E_L, CM_A_L, CM_L_L (personal products only);
//                     Int count + count ShortStr SpecProps lines
//   4, 5 forests    Int count of roots; per root a node: Int entry position (in section 3),
//                   Byte child count, then each child node
//   6 entry values  Int count; per value Byte ID, ShortStr Name, Entries, Attitudes, Int DefValues
//   7 tax labels    Int count; count ShortStr Name=Value lines
//   8 version       optional Int (a day number); 0 when the file ends before it
//
// Account expressions (the `Accounts` text of an entry and the item settings): expressions
// separated by ","; each is an optional operator out of "*+=/-^@#~", the account identifier, and
// (only after an operator) ":" and a value, a "."-decimal number or "CGR" (the capital-gains
// inclusion rate). A temporary account made for one item carries the item's identifier after a
// lower-case "n" in one of its "_"-parts (E1_Xn42_T from the pattern account E1_Xn_T).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/QvUtils.h"  // TColor
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQOwnedList.h"
#include "platform/ZQException.h"
#include "platform/ZQStrings.h"

namespace zq {

// The chart of entries unit's start-up (the shared account patterns) and finalization.
void InitEntries();
void DoneEntries();

// Raised by TEntries::Load for an entries file of another data version.
class EEntriesVersion : public Exception {
public:
  using Exception::Exception;
};

// A pattern text that the regular-expression engine cannot compile.
class ERegularExpression : public Exception {
public:
  using Exception::Exception;
};

// ---------------------------------------------------------------------------------------------
// Owned lists

// The chart's lists own their elements: the owned list of foundation/ZQOwnedList.h.
template <typename T>
using TOwnedPtrList = TOwnedList<T>;

// ---------------------------------------------------------------------------------------------
// Entries

// The asset groups of an entry (two bytes, one bit per ordinal).
enum TEntryGrp : std::uint8_t {
  EGRP_HOME, EGRP_REALEST, EGRP_VACATION, EGRP_VEHICLE, EGRP_VESSEL, EGRP_PERSPROP,
  EGRP_EDUCATION, EGRP_GIFT, EGRP_OTHERASSET, EGRP_GCVEHICLE, EGRP_WILLTR
};
using TEntryGrpSet = TSmallSet<TEntryGrp, std::uint16_t>;

// How an entry's default payments are spread over the years.
enum TFPay : std::uint8_t {
  FP_ALL, FP_DIV, FP_END, FP_NULSTART, FP_NULEND, FP_ENTRY, FP_DIV_NULSTART, FP_DIV_QUARTER
};

// The four flags of an entry's Version byte (bits 0 to 3), kept as read.
enum TEntryVersionFlag : std::uint8_t { EVF_0, EVF_1, EVF_2, EVF_3 };

// A kind of entry of the chart's small catalogue.
class TEntryType {
public:
  std::uint8_t ID = 0;
  std::string Name;
  std::uint8_t StoreType = 0;
  bool Multi = false;
};

class TEntry;
using TEntryList = TOwnedPtrList<TEntry>;

class TEntry {
public:
  TEntry();
  // Frees the children, last first (without recursing, however deep the tree).
  ~TEntry();
  TEntry(const TEntry&) = delete;
  TEntry& operator=(const TEntry&) = delete;

  TFormModeSet FShow;           // the screens that show the entry, as stored
  std::int32_t ItemClassNo = 0;  // item class in the item-class registry
  std::int32_t EntryID = 0;
  std::int32_t I_T = -1, I_A = -1, I_B = -1, I_M = -1;  // type and classification codes; -1 none
  std::int32_t Help = 0, PPHelp = 0, TRVHelp = 0;        // help topics
  std::uint8_t Image = 0, Panel = 0;
  std::string AudioHelp;
  std::string fName, fHint;              // English
  std::string fFrenchName, fFrenchHint;  // French (from French.dat)
  TEntryType* EntryType = nullptr;       // borrowed from the chart
  TEntry* Parent = nullptr;
  TEntryList Children;                   // owned
  std::uint8_t Version = 0;              // four flags (TEntryVersionFlag), kept as read
  TEntryGrpSet Groups;
  bool DefPays = false;
  std::int32_t PayType = 0;
  std::int32_t PayStart = 0;
  TFPay FPay = FP_ALL;
  std::string Accounts;  // account expressions separated by ","
  double Val = 0;
  std::string Parties;
  TStringList SpecProps;  // Name=Value lines ("EGRP", "ComplexExportToZOLT", ...)
  std::int32_t CM_I_L = 0, CM_E_L = 0, CM_A_L = 0, CM_L_L = 0;

  // FShow with the derived modes: mdFinEntries adds mdSolutions1; mdEntries adds mdRealTime and
  // mdStrategyEntryPanelShow; mdWill adds mdRealTimeWill.
  TFormModeSet Show() const;
  void SetShow(TFormModeSet value) { FShow = value; }
  // French while French is on and the French text is not empty, else English.
  std::string Name() const;
  std::string Hint() const;
  bool ComplexExportToZOLT() const;

  // Appends the entry to the children and becomes its parent.
  TEntry* AddChild(std::unique_ptr<TEntry> entry);
  // The number of ancestors (0 for a root).
  int Level() const;
  // I_T from 10 to 200, or above 210.
  bool IsDefault() const;
  // I_T; while it is above 200 and there is a parent, the parent's I_T instead.
  std::int32_t GetIT() const;
  // True when aEntry has this entry's EntryID or lies below it (this entry is aEntry or one of
  // its ancestors).
  bool ParentOf(const TEntry* aEntry) const;
  // A diagnostic text of every field; Delimiter follows each field.
  std::string ToString(std::string_view Delimiter) const;
};

// ---------------------------------------------------------------------------------------------
// Accounts

class TAccGroup : public TObject {
public:
  // The IDs "IN", "LXX", "FM" and "IXX" have fixed names ("Insurance", "Other Liabilities",
  // "Family", "Other Income"); Color and DefColor start as DefColor.
  TAccGroup(std::string id, std::string name, TColor defColor);
  std::string ID;
  std::string Name;
  TColor Color = 0;     // the current colour
  TColor DefColor = 0;  // the chart's default
  // The user changed the colour.
  bool Changed() const { return Color != DefColor; }
};

class TAcc {
public:
  std::string FName, FName1;  // the short and the full name
  std::string FFrenchName;    // French (from French.dat)
  std::string ID;             // unique in the chart ("E1_PT")
  std::string NextLvl;
  std::string Plus, Minus;
  std::string Color;          // "cl..." name or decimal number; empty for the default
  std::string Chart, SummChart;
  std::string Multi;
  std::string Order;          // sort key; empty: the parent account's key
  std::string Props;          // ","-separated; the first one is the account group's ID
  TAccGroup* AccGroup = nullptr;  // borrowed from the chart's group list

  // FName (or FName1); "Open Port. Additional Savings Target" for E1_PT while QuickPlanOn; then
  // the French name while French is on and there is one.
  std::string Name() const;
  std::string Name1() const;
  void SetName(const std::string& v) { FName = v; }
  void SetName1(const std::string& v) { FName1 = v; }
  // The first ","-token of Props.
  std::string Group() const;

  // A copy of the texts, without group.
  std::unique_ptr<TAcc> Clone() const;
  // ID, Name, Name1, NextLvl, Plus, Minus, Color, Chart, SummChart, Multi, each followed by "|".
  std::string AsString() const;
  // The colour of Color ("cl" names, else a decimal number, else DefColor), replaced by the
  // group's colour when the user changed the group's colour.
  TColor GetColor(TColor DefColor) const;
  // GetColor of the account of CurEntries with that ID; DefColor when there is none (or no chart
  // is current).
  static TColor GetColorByAccID(const std::string& AccID, TColor DefColor);
  // Name; with AddLine the first "/" of A1_OA, I1_OA, E1_OA and FA1_OA gets blanks around it;
  // otherwise I1_PP reads "Pers. Prop. Sales".
  std::string GetMSName(bool AddLine) const;
};

// The accounts of a chart in file order, owned, followed by the temporary accounts.
class TAccList : public TOwnedPtrList<TAcc> {
public:
  // The first account whose ID equals ID exactly (case-sensitive), or nullptr.
  TAcc* Find(std::string_view ID) const;
  // Appends a temporary account ID with the name Name; the display settings (and, unless the
  // item number stands in the last "_"-part, the name) come from the pattern account whose ID
  // is ID without the item number. Returns the new account.
  TAcc* CreateTmpAccount(const std::string& ID, const std::string& Name);
  // Removes and frees every account whose first lower-case "n" is followed by a digit or "-".
  void ClearTmpAccounts();
};

// ---------------------------------------------------------------------------------------------
// Entry values

class TEntryVal {
public:
  std::uint8_t ID = 0;
  std::string Name;
  std::string Entries;         // entry identifiers separated by ","
  std::uint32_t DefValues = 0; // default answers, one bit each
  std::uint32_t Values = 0;    // current answers, 0 after loading
  std::string Attitudes;
  double Score = 0;            // 0 after loading
  // Bit i (0..31) of Values; other positions read false and are not written.
  bool Value(int i) const;
  void SetValue(int i, bool v);
};

class TEntryVals : public TOwnedPtrList<TEntryVal> {
public:
  // The first entry value whose Entries list holds the entry's EntryID, or nullptr.
  TEntryVal* FindByEntry(const TEntry* Entry) const;
};

// ---------------------------------------------------------------------------------------------
// Account expressions

// The decoded posting of one account expression.
struct TItemAccRec {
  std::string ItemAcc;       // the item's expression after substitutions
  std::string AccID;         // the account; empty when it was not found in the list
  bool UseOwner = false;     // "^": post to the owner
  bool UseSettlor = false;   // trust product, expression starting "SETTLOR_"
  bool ValModified = false;  // the value is transformed
  bool FullYear = false;     // "@", or by FullYearAccount
  double rA = 0;             // addend
  double rK = 0;             // factor
  double rV = 0;             // fixed value (0: none)
  bool Positive = false;     // a negative result becomes 0
  std::int32_t PropNum = 0;  // position (from 1) of the item property that gives the value
  bool IgnorePayer = false;  // "~": payer shares ignored
};
using TPItemAccRec = TItemAccRec*;

// The nine operators an expression may start with.
inline constexpr std::string_view kAccOperators = "*+=/-^@#~";

// A compiled account pattern (a std::regex), defined with CompileAccPattern in
// foundation/ZQFnEntries_Pattern.h, so that this header does not pull in <regex>.
class TAccPattern;

// Shared account patterns, compiled by InitEntries: "^[TB][67]s\w+$", "^[TB]125s\d{4}$" and
// "^[TB][67]As\w+$". Null outside the unit's start-up and finalization.
extern std::unique_ptr<TAccPattern> AccPatternT67;
extern std::unique_ptr<TAccPattern> AccPatternT125;
extern std::unique_ptr<TAccPattern> AccPatternT67A;

// ---------------------------------------------------------------------------------------------
// The chart

class TEntries {
public:
  // An empty chart; the French texts file is "French.dat" in the folder of FileName. Nothing is
  // read until Load.
  TEntries(TProduct Product, const std::string& FileName);
  ~TEntries();
  TEntries(const TEntries&) = delete;
  TEntries& operator=(const TEntries&) = delete;

  TProduct Product() const { return FProduct; }
  const std::string& FileName() const { return FFileName; }
  std::int32_t Version() const { return FVersion; }
  const std::string& FrenchFileName() const { return FFrenchFileName; }

  // ---- loading (entries file, French texts, group colours) ----

  // Reads the entries file, forms the account groups with their colours, reads the French texts
  // and checks the data version. Raises EBufReadError for a damaged or truncated file, EListError
  // for a position outside its list or an entry placed twice in the forests (the chart then stays
  // as it was), and, with ShowError, EEntriesVersion when the version differs from the product's
  // DBVERSION (the chart is fully loaded in that case).
  void Load(bool ShowError);
  // Reads the French texts file. A missing file is no error (the personal product then switches
  // French off). The file is read and checked whole before anything is applied: a file that ends
  // inside a group of fixed length raises EListError and changes nothing.
  void LoadFrench();
  // Forms the account groups into lResult (emptied first; it owns the groups and ends sorted)
  // and links each account to its group; then the colour migration and the stored colours.
  void LoadAccGroups(TStringList& lResult);
  // The one-time registry update of 2019: stored colours equal to the old defaults are removed.
  void UpdateToNew2019Default(TStringList& lResult);
  // Every group's Color: the stored colour, else its DefColor.
  void LoadAccGroupsColors(TStringList& lResult);
  // Stores the changed groups' colours; a group back at its default loses its stored value.
  void SaveAccGroupsColors(TStringList& lResult);

  // ---- lookups ----

  TEntry* GetEntryByID(std::int32_t EntryID) const;
  // The first entry in file order with that item class number.
  TEntry* GetEntryByFIClassNo(std::int32_t ItemClassNo) const;
  // The first root with that I_T whose I_A, I_B and I_M are -1.
  TEntry* GetRootEntry(std::int32_t I_T) const;
  std::string GetEntryName(std::int32_t EntryID, const std::string& DefName) const;
  // Name / Name1 of the account; empty when there is none.
  std::string GetAccName(const std::string& AccID) const;
  std::string GetAccFullName(const std::string& AccID) const;
  TColor GetAccColor(const std::string& AccID, TColor DefColor) const;
  // The French labels while French is on and there are some, else the English ones.
  TStringList& ssTaxLabels();

  // ---- account expressions (class functions) ----

  static std::string ExtractAccount(std::string_view Expression);
  static std::string GetAccToken(std::string_view Account, std::string_view Accounts);
  static bool AccountIn(std::string_view Account, std::string_view Accounts);
  // Accounts without the expressions whose account matches the pattern (a search anywhere in
  // the account text). The text overload compiles with CompileAccPattern, so an invalid pattern
  // text raises ERegularExpression.
  static std::string RemoveAccounts(std::string_view Accounts, const std::string& RegExStr);
  static std::string RemoveAccounts(std::string_view Accounts, const TAccPattern& RegExpr);
  static void DecodeAccKoefs(TProduct Prod, std::string_view Account, std::string_view Accounts,
                             TItemAccRec& Rec, double CGInclRate);
  static void DecodeAccCGRateKoef(TItemAccRec& Rec, double CGInclRate);
  static double ApplyAccKoefs(const TItemAccRec& Rec, double Val, std::string_view props);
  static double DecodeAccVal(TProduct Prod, std::string_view Account, std::string_view Accounts,
                             double Val, double CGInclRate);
  static double DecodeAccVal(TProduct Prod, std::string_view Account, std::string_view Accounts,
                             double Val, std::string_view props, double CGInclRate);
  static std::string GetParentAcc(std::string_view Account);
  static bool FullYearAccount(TProduct Product, std::string_view AccID);
  static bool GQTaxableAccount(std::string_view AccID, bool& TaxYearBasedOnDate);

  // ---- account expressions (chart methods) ----

  // Decodes one item's expression: the item's "TaxProc" setting and its identifier are
  // substituted first.
  TItemAccRec DecodeItemAcc(const std::string& ItemAcc, std::int32_t ItemID,
                            const TStringList& aSpecProps, double CGInclRate) const;
  // The account's Order, else its parent's, else "99999999".
  std::string GetAccOrder(const std::string& AccID) const;
  // Sorts lines by the order key of the account at D-token AccPos (from 1): the key is put in
  // as "|"-token OrdPos for the sort and taken out again. A sorted list becomes unsorted.
  void SortByAccountsOrder(TStringList& ss, int AccPos, int OrdPos, char D) const;
  // Appends the chart's accounts of the expressions sAccounts that lie under sMainAccount.
  void ListSubAccounts(std::string_view sAccounts, const std::string& sMainAccount,
                       std::vector<TAcc*>& lResult) const;
  // One line "name|ID" per account under sAccount (every account for an empty one), sorted.
  void ListSubAccountsAndNames(const std::string& sAccount, TStringList& lResult,
                               bool aAddFirstLevelName) const;
  static bool IsRentPropAcc(std::string_view sAccount);

  // ---- the chart's content (owned by the chart; everything handed out is borrowed) ----

  TStringList ssEnTaxLabels;             // English tax labels, Name=Value
  TStringList ssFrTaxLabels;             // French tax labels, Name=Value
  TOwnedPtrList<TEntryType> lEntryTypes;
  TEntryList lEntries;                   // the roots of both forests; each owns its descendants
  std::vector<TEntry*> lEntriesByID;     // every entry in file order (ascending EntryID)
  TAccList lAcc;
  TStringList lAccGroups{true};          // sorted, group ID -> TAccGroup (owned)
  TEntryVals lEntryVals;

private:
  TProduct FProduct;
  std::string FFileName;
  std::int32_t FVersion = 0;
  std::string FFrenchFileName;
  // Entries of the file that no forest node holds: kept (and found by identifier) but in no tree.
  TEntryList fUnplaced;
};

// The chart of the running product; set by the application that loads the chart (none in the
// collection tool).
extern TEntries* CurEntries;
// On while the plan model's setting "QuickPlan" is set.
extern bool QuickPlanOn;

}  // namespace zq
