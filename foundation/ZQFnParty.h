#pragma once
// The parties of a plan: persons (TParty, TParticipant), corporations (TCorporation), trusts
// (TTrust), joint ventures and partnerships (TJointVenture) and persons of the corporate product
// (TCorpParticipant); their links, relation records and import data; the typed party lists; the
// share lists (TSharesList of TPayer), the beneficiary lists (TBenef) and the share lists by year
// (TIntHashSharesList); and the codes, packed settings and person rules of a participant.
//
// Text forms. Every one-line text form of these classes starts with its own delimiter: a reader
// takes the first character as the delimiter ("," when the text is empty) and drops the empty
// token before it. Nothing is escaped: a text field that contains the delimiter of its record
// corrupts the record. Numbers are written with FloatToStrDot and read with StrToFloatDefDot;
// identifiers are base 62 (IntToStr62, width 0). Booleans are written "-1"/"0" by some entries of
// a participant's property rows and "1"/"0" by others; every reader takes any non-zero number as
// true.
//
// Reserved party identifiers: 1 the plan's placeholder participant ("Non party"), -2 the estate,
// -10 a temporary party made by a share list for a name that is not a party of the plan, -200 the
// charity that receives bequests.
//
// Ownership. A participant owns its advisers' parties, links, relation records, import data and
// value lists; a trust owns its trustees; a share list owns its payers and the temporary parties
// it makes. The party lists hold references, except the elements they were handed as
// std::unique_ptr, which they own and free.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/QvUtils.h"  // TColor
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_Lists.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "platform/ZQStrings.h"

namespace zq {

class TParty;
class TParticipant;
class TAttitudeList;

// ---------------------------------------------------------------------------------------------
// Enumerations

enum TGender : std::uint8_t { MALE, FEMALE, UNISEX };
enum TPartyCitizenship : std::uint8_t { STAT_CIT_USCIT, STAT_CIT_USRES };

// Positions of the numbers of a participant's TaxVals text (the value of index n is token n + 1).
enum TTaxVals : std::uint8_t {
  TAX_UNUSEDRRSP, TAX_UNDEDRRSP, TAX_PASTPA, TAX_PASTEI, TAX_PAR, TAX_RRSPOVER, TAX_RETWDAUTO,
  TAX_ASSETWDAUTO, TAX_RETHOMESELL, TAX_TAXSTATUSYEAR, TAX_UNUSEDTFSA, TAX_UNDEDTFSA,
  TAX_TFSAOVERRIDE, TAX_LIABAUTOPD, TAX_EDUCATIONAUTOPD, TAX_REGDONCLALL, TAX_CULTDONCLALL,
  TAX_ECODONCLALL, TAX_LIABAUTOPDBD, TAX_SHRDONCLALL, TAX_OPTOASWDAUTO, TAX_OPTINCWDAUTO,
  TAX_OPTRRSPMELTDOWN, TAX_UNUSEDFHSA, TAX_UNDEDFHSA, TAX_RRIFOVERWITHDRAWAL
};
inline constexpr int kTaxValsCount = 26;

enum TInternationalTax : std::uint8_t {
  ITAX_Regular, ITAX_Interest, ITAX_Dividends, ITAX_CG, ITAX_CGInclusionRate, ITAX_CGTaxRate
};
inline constexpr int kInternationalTaxCount = 6;

enum TUIDLinkType : std::uint8_t { UIDLINK_Case, UIDLINK_Participant, UIDLINK_Item };

enum TShAgrPurType : std::uint8_t {
  SHAGR_NONE, SHAGR_OTHER, SHAGR_REDEEM, SHAGR_CRSPUR, SHAGR_BUY, SHAGR_SALE
};

enum TCorpFlag : std::uint8_t {
  CORPF_CCPC, CORPF_SBD, CORPF_ASSOC, CORPF_MORTG, CORPF_FAMFARM, CORPF_PSB, CORPF_CEI
};
using TCorpFlagSet = TSmallSet<TCorpFlag, std::uint8_t>;

enum TDivFreqType : std::uint8_t { FREG_ANN, FREG_Quart, FREG_Monthly };
enum TWindUpMethod : std::uint8_t { WD_None, WD_Sec84_2, WD_Sec88_2, WD_Sec88_1 };

enum TTrustClass : std::uint8_t { TRCLS_NONE, TRCLS_TESTAMENTARY, TRCLS_INTERVIVOSIRREVOCABLE };
enum TTrustType : std::uint8_t {
  TRTYPE_NONE, TRTYPE_SPOUSAL, TRTYPE_COMMONLAWPARTNER, TRTYPE_FAMILY, TRTYPE_DISABILITY,
  TRTYPE_CHARITABLE, TRTYPE_CHARITABLEREM, TRTYPE_LIFEINSURANCE, TRTYPE_JOINTSPOUSAL,
  TRTYPE_JOINTCOMMONLAWPARTNER, TRTYPE_ALTEREGO, TRTYPE_OTHER
};

enum TCrpShrType : std::uint8_t {
  SHRTYPE_NONE, SHRTYPE_COMMON, SHRTYPE_PREF, SHRTYPE_CPREF, SHRTYPE_RPREF, SHRTYPE_WARRANTS,
  SHRTYPE_RIGHTS, SHRTYPE_PARTINT, SHRTYPE_DEBT, SHRTYPE_SPECIAL
};
enum TCrpShrCls : std::uint8_t {
  SHRCLS_NONE, SHRCLS_A, SHRCLS_B, SHRCLS_C, SHRCLS_D, SHRCLS_E, SHRCLS_F, SHRCLS_G, SHRCLS_H,
  SHRCLS_I, SHRCLS_J, SHRCLS_K, SHRCLS_L, SHRCLS_M, SHRCLS_N, SHRCLS_O, SHRCLS_P, SHRCLS_Q,
  SHRCLS_R, SHRCLS_S, SHRCLS_T, SHRCLS_U, SHRCLS_V, SHRCLS_W, SHRCLS_X, SHRCLS_Y, SHRCLS_Z
};

enum TDspType : std::uint8_t {
  DSPNONE, DSPSELL, DSPDONATE, DSPTRANSTRUST, DSPTRANSCORP, DSPTRANSIND, DSPTRANSPRTSHP, DSPFREEZE,
  DSPDISTRIB, DSPDONDISTRIB, DSPGIVE, DSPCONVERS, DSPCONVERSTORENT, DSPGIVEBUSBUILD, DSPCHNGOWNER,
  DSPCRYSTALLIZE
};
inline constexpr int kDspTypeCount = 16;

// The trust kinds an inter vivos trust may take (TBenef::GetIVTrustTypes): the kind at position k
// of TrustKindNames (code 100 + k) is the element k + 4 of a 16-bit set.
enum TTrustKind : std::uint8_t {
  TRKIND_SPOUSAL = 4, TRKIND_COMMONLAWPARTNER, TRKIND_JOINTSPOUSAL, TRKIND_JOINTCOMMONLAWPARTNER,
  TRKIND_ALTEREGO, TRKIND_FAMILY, TRKIND_HENSON, TRKIND_CHARITABLE, TRKIND_CHARITABLEREM,
  TRKIND_OTHER
};
using TTrustKindSet = TSmallSet<TTrustKind, std::uint16_t>;
// The code (100 to 109) of a trust kind.
constexpr int TrustKindCode(TTrustKind kind) { return int(kind) - 4 + 100; }

// ---------------------------------------------------------------------------------------------
// Reserved identifiers and codes

inline constexpr std::int32_t PARTY_ID_NONPARTY = 1;
inline constexpr std::int32_t PARTY_ID_ESTATE = -2;
inline constexpr std::int32_t PARTY_ID_TEMP = -10;
inline constexpr std::int32_t PARTY_ID_CHARITY = -200;

// The colour-set slot of the charity.
inline constexpr std::uint8_t CHARITY_COLOR_SLOT = 19;

// ---------------------------------------------------------------------------------------------
// Name tables

// Kinds 1 to 3 (index kind - 1): name and two lists of allowed relation codes.
struct TPartyKindRec {
  std::string_view Name;
  std::string_view RelStatuses1;
  std::string_view RelStatuses2;
};
extern const std::array<TPartyKindRec, 3> PartyKinds;

// Relations 1 to 13 (index relation - 1): name and three lists of tax-status codes.
struct TRelStatusRec {
  std::string_view Name;
  std::string_view TaxStatuses1;
  std::string_view TaxStatuses2;
  std::string_view TaxStatuses3;
};
extern const std::array<TRelStatusRec, 13> RelStatuses;

// Tax statuses 1 to 12 (index code - 1).
extern const std::array<std::string_view, 12> TaxStatusNames;
extern const std::array<std::string_view, 3> GenderNames;
extern const std::array<std::string_view, 2> CitizenshipNames;
// By TInternationalTax: the display label and the account key (empty for the last two).
extern const std::array<std::string_view, kInternationalTaxCount> InternationalTaxLabels;
extern const std::array<std::string_view, kInternationalTaxCount> InternationalTaxAccounts;

// By TCrpShrType: name, short name and abbreviation.
extern const std::array<std::array<std::string_view, 3>, 10> ShareTypeNames;
extern const std::array<std::string_view, 27> ShareClassNames;
extern const std::array<std::string_view, 3> TrustClassNames;
extern const std::array<std::string_view, 12> TrustTypeNames;
// The trust kinds with codes 100 to 109, in code order.
extern const std::array<std::string_view, 10> TrustKindNames;
// The kind codes a trust class allows: name and comma list ("Testamentary", "Inter Vivos").
struct TTrustClassKindsRec {
  std::string_view ClassName;
  std::string_view Kinds;
};
extern const std::array<TTrustClassKindsRec, 2> TrustClassKinds;
extern const std::array<std::string_view, kDspTypeCount> DspTypeNames;

// The nine attitude groups' bounds (low, high) of the risk and attitude bands.
extern const std::array<std::array<double, 2>, 9> AttitudeGroupBounds;

// The caption of a relation code inside a secured name: "Person", "Child", "Grandchild",
// "Parent", "Grandparent", "Other Party", "Corp", "Trust", "JV", "Prtn"; empty for other codes.
std::string RelStatusCaption(int RelStatus);
// The code of a secured name: the digits (c div 10) + (c mod 10) of every character code of the
// trimmed Name, cut to 8 digits, as a number plus the whole day number of Birthday, in base 62.
std::string SecuredNameCode(std::string_view Name, TDateTime Birthday);

// ---------------------------------------------------------------------------------------------
// Party lists

namespace detail {

// A list of references to T in order; an element handed over as std::unique_ptr is owned by the
// list and freed when it is deleted, replaced or cleared. Positions outside the list raise
// EListError "List index out of bounds (%d)". Null entries are allowed.
template <class T>
class TPartyRefList {
public:
  TPartyRefList() = default;
  TPartyRefList(const TPartyRefList&) = delete;
  TPartyRefList& operator=(const TPartyRefList&) = delete;
  ~TPartyRefList() = default;

  int Count() const { return static_cast<int>(fItems.size()); }
  bool Empty() const { return fItems.empty(); }
  T* Get(int index) const { return fItems[Check(index)].Ref; }
  T* operator[](int index) const { return Get(index); }
  // Replaces the reference at index (an owned element there is freed).
  void Put(int index, T* item) { fItems[Check(index)] = Slot{item, nullptr}; }
  // Appends a reference; the list does not own it.
  int Add(T* item) {
    fItems.push_back(Slot{item, nullptr});
    return Count() - 1;
  }
  // Appends an element the list owns from now on.
  int Add(std::unique_ptr<T> item) {
    T* p = item.get();
    fItems.push_back(Slot{p, std::move(item)});
    return Count() - 1;
  }
  void Insert(int index, T* item) {
    if (index < 0 || index > Count()) Check(index);
    fItems.insert(fItems.begin() + index, Slot{item, nullptr});
  }
  // Removes the entry (frees it when owned).
  void Delete(int index) { fItems.erase(fItems.begin() + Check(index)); }
  // Removes every entry (frees the owned ones).
  void Clear() { fItems.clear(); }
  int IndexOf(const T* item) const {
    for (int i = 0; i < Count(); ++i)
      if (fItems[std::size_t(i)].Ref == item) return i;
    return -1;
  }
  // Removes the first entry of item; its position or -1.
  int Remove(const T* item) {
    int i = IndexOf(item);
    if (i >= 0) Delete(i);
    return i;
  }
  bool Owns(int index) const { return fItems[Check(index)].Owned != nullptr; }
  // Removes the entry and hands an owned element to the caller (nullptr for a reference).
  std::unique_ptr<T> Extract(int index) {
    std::unique_ptr<T> p = std::move(fItems[Check(index)].Owned);
    fItems.erase(fItems.begin() + index);
    return p;
  }
  void Exchange(int i, int j) { std::swap(fItems[Check(i)], fItems[Check(j)]); }

protected:
  struct Slot {
    T* Ref = nullptr;
    std::unique_ptr<T> Owned;
  };
  std::size_t Check(int index) const {
    if (index < 0 || index >= Count())
      throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return std::size_t(index);
  }
  std::vector<Slot> fItems;
};

}  // namespace detail

// A list of parties (advisers, trustees, or any collection of parties of a plan).
class TPartyList : public detail::TPartyRefList<TParty> {
public:
  // Reorders the list by kind: corporations and trusts first, then plain parties (TParty and
  // TCorpParticipant objects), then persons in their old order with the placeholder (ID 1), the
  // estate (ID -2) and null entries after them, then the placeholders of status 20 and 10.
  void SortPartiesByType();
};

// The participants of a plan (the plan model owns them).
class TParticipantList : public detail::TPartyRefList<TParticipant> {
public:
  // The first participant with that ID, or nullptr.
  TParticipant* FindByID(std::int32_t ID) const;
};

// ---------------------------------------------------------------------------------------------
// Links, relation records, import data

// A link of a participant to a plan, to a person of another model or to an item.
class TUIDLink : public TObject {
public:
  explicit TUIDLink(TUIDLinkType linkType = UIDLINK_Case) : LinkType(linkType) {}

  TUIDLinkType LinkType;
  std::array<std::uint32_t, 4> Data{};

  std::uint32_t MdUid() const { return Data[0]; }
  void SetMdUid(std::uint32_t v) { Data[0] = v; }
  std::uint32_t PrjUid() const { return Data[1]; }
  void SetPrjUid(std::uint32_t v) { Data[1] = v; }
  std::uint32_t PartyUid() const { return Data[1]; }
  void SetPartyUid(std::uint32_t v) { Data[1] = v; }
  std::uint32_t ItemUid() const { return Data[1]; }
  void SetItemUid(std::uint32_t v) { Data[1] = v; }
  // Bit 0 of word 2; the other bits are kept.
  bool isSalLinked() const { return (Data[2] & 1u) != 0; }
  void SetisSalLinked(bool v) { Data[2] = v ? (Data[2] | 1u) : (Data[2] & ~1u); }
  std::uint32_t MdImportUid() const { return Data[3]; }
  void SetMdImportUid(std::uint32_t v) { Data[3] = v; }

  std::unique_ptr<TUIDLink> Clone() const;
  // The kinds and all four words are equal.
  bool Equals(const TUIDLink& UIDLink) const;
  // Delimiter, the kind's ordinal, then delimiter and each word in base 62: "|1|0|5|0|0".
  std::string Encode(char Dlmtr) const;
  // The words are cleared and refilled; missing tokens leave 0, tokens after word 3 are ignored.
  void Decode(const std::string& Str);

  class List;
  // The position of the first link in list order that matches, -1 when none.
  // Of that kind, and word 0 is MdUid (an MdUid of 0 matches any model).
  static int IndexOfLink(const List& Links, TUIDLinkType LinkType, std::uint32_t MdUid);
  // As above, and word 1 is Data1.
  static int IndexOfLink(const List& Links, TUIDLinkType LinkType, std::uint32_t MdUid,
                         std::uint32_t Data1);
  // Of that kind with words 0, 1 and 2 equal to MdUid, Data1 and Data2 (0 is no wildcard here).
  static int IndexOfLink(const List& Links, TUIDLinkType LinkType, std::uint32_t MdUid,
                         std::uint32_t Data1, std::uint32_t Data2);
  // The previous form with UIDLink's kind and words 0 to 2.
  static int IndexOfLink(const List& Links, const TUIDLink& UIDLink);
  // The first link of that kind.
  static int IndexOfLink(const List& Links, TUIDLinkType LinkType);
  // The first item link whose word 1 is DataItemUID.
  static int IndexOfLink(const List& Links, std::uint32_t DataItemUID);
  // Word 1 of IndexOfLink(Links, UIDLINK_Participant, MdUid); 0 when none.
  static std::uint32_t LinkedPartyUID(const List& Links, std::uint32_t MdUid);
};

// A list of links that owns them.
class TUIDLink::List {
public:
  List() = default;
  List(const List&) = delete;
  List& operator=(const List&) = delete;
  int Count() const { return static_cast<int>(fItems.size()); }
  TUIDLink* Get(int index) const;
  TUIDLink* operator[](int index) const { return Get(index); }
  // Replaces (and frees) the link at index.
  void Put(int index, std::unique_ptr<TUIDLink> item);
  int Add(std::unique_ptr<TUIDLink> item);
  void Delete(int index);
  void Clear() { fItems.clear(); }

private:
  std::vector<std::unique_ptr<TUIDLink>> fItems;
};
using TUIDLinkList = TUIDLink::List;

// A participant's relation to another party.
class TRelToParty : public TObject {
public:
  std::uint32_t PartyUID = 0;
  std::uint8_t RelStat = 0;

  // aDlmtr, PartyUID in base 62, aDlmtr, RelStat in decimal.
  std::string Encode(std::string_view aDlmtr) const;
  // Non-empty tokens set the fields; empty tokens (and an empty text) leave them as they were.
  void Decode(const std::string& aStr);
};

// The relation records of a participant; the list owns them.
class TRelList {
public:
  TRelList() = default;
  TRelList(const TRelList&) = delete;
  TRelList& operator=(const TRelList&) = delete;
  int Count() const { return static_cast<int>(fItems.size()); }
  TRelToParty* Get(int index) const;
  TRelToParty* operator[](int index) const { return Get(index); }
  void Put(int index, std::unique_ptr<TRelToParty> item);
  int Add(std::unique_ptr<TRelToParty> item);
  void Delete(int index);
  void Clear() { fItems.clear(); }
  // The RelStat of the last record of that party; 0 when none.
  std::uint8_t FindRel(std::uint32_t PartyUID) const;
  // Sets RelStat on every record of that party; appends a record when there is none.
  void SetRel(std::uint32_t PartyUID, std::uint8_t RelStat);

private:
  std::vector<std::unique_ptr<TRelToParty>> fItems;
};

// The trust type and class imported with a participant, as ordinals.
class TImpData : public TObject {
public:
  std::uint8_t TrType = 0;
  std::uint8_t TrClass = 0;
  // "TrType,TrClass" in decimal.
  std::string AsString() const;
  // The text before the first "," is TrType, the rest TrClass (0 when unreadable).
  void SetAsString(const std::string& Value);
};

// ---------------------------------------------------------------------------------------------
// Parties

// Rows of texts in which a participant persists its settings: row 0 TParticipant (60 entries),
// row 1 TCorporation (30) or TCorpParticipant (3), row 2 TTrust (13).
using TStrArray2 = std::vector<std::vector<std::string>>;

// A person or body named by a plan, with identity and contact data.
class TParty : public TObject {
public:
  TParty() = default;
  TParty(const TParty&) = delete;
  TParty& operator=(const TParty&) = delete;
  ~TParty() override = default;

  TDateTime fBirthday = 0;       // birth date; a corporation's or trust's start date
  std::int32_t ID = 0;           // identifier within the plan
  std::uint32_t UID = 0;         // unique identifier
  std::string fFirstName;        // the stored names (the getters may show others)
  std::string fLastName;
  std::string Initials;
  TDateTime LifeExp = 0;         // life-expectancy date; a corporation's or trust's last date
  TDateTime LifeExpOld = 0;      // LifeExp before the last edit (kept by the plan model)
  TGender Gender = MALE;
  std::string Company, Addr1, Addr2, City;
  std::uint8_t Province = 0;
  std::string PC, Phone, Fax, Email, WebSite;
  bool JustImported = false;
  TParticipant* Parent = nullptr;  // the participant this party advises or is trustee of

  // The delimiter followed by the 18 fields, each after a delimiter: ID, UID, first and last
  // names (the stored ones), Initials, birthday, life expectancy, Gender, Company, Addr1, Addr2,
  // City, Province, PC, Phone, Fax, Email, WebSite. Party 5 with "|": |5|0||||0|0|0|||||0|||||
  virtual std::string Encode(char Dlmtr) const;
  // Reads what Encode writes; missing fields read as empty or 0, bad numbers as 0.
  virtual void Decode(const std::string& Str);
  // Decode of Val's Encode("|"), then JustImported.
  virtual void Assign(const TParty& Val);
  virtual std::unique_ptr<TParty> Clone() const;
  // The stored first name; for the estate while French is on, "Estate".
  virtual std::string GetFirstName() const;
  virtual std::string GetLastName() const;

  std::string FirstName() const { return GetFirstName(); }
  void SetFirstName(const std::string& v) { fFirstName = v; }
  std::string LastName() const { return GetLastName(); }
  void SetLastName(const std::string& v) { fLastName = v; }
  TDateTime Birthday() const { return fBirthday; }
  void SetBirthday(TDateTime v) { fBirthday = v; }

  // First name, then " " and the last name when it is not empty.
  std::string FullName() const;
  // Last name, " ", first name.
  std::string FullNameLastFirst() const;

  // The birthday's month and day in the year birth year + Age (29 February -> 28 February when
  // that year has none), without time.
  TDateTime BirthdayDate(int Age) const;
  int AgeInYear(int Year) const;
  int YearAtAge(int Age) const;
  // Completed years between the birthday and Date (never negative).
  int AgeInDate(TDateTime Date) const;
  int AgeInTheBeginningOfTheYear(int Year) const;
  // "-" when Year is after LifeExpYear, else AgeInYear in decimal.
  std::string AgeInYearStr(int Year) const;
  int LifeExpYear() const;
  int GetLastAutoWDYear() const { return LifeExpYear(); }
  int LastAutoWDYear() const { return GetLastAutoWDYear(); }
};

// Completed years between two dates, whatever their order.
int CompletedYearsBetween(TDateTime Date1, TDateTime Date2);

// A party that takes part in a plan model.
class TParticipant : public TParty {
public:
  TParticipant();
  ~TParticipant() override;

  // The virtual constructor: a new, empty object of this object's class.
  virtual std::unique_ptr<TParticipant> NewInstance() const;

  // ---- fields (see the participant's property rows for what persists where) ----
  TColor FColor = 0;
  TDateTime fDeceasedSpouseDOB = 0;
  std::uint8_t fStatus = 0;      // kind code
  std::uint8_t fRelStatus = 0;   // relation code
  bool fInFirm = false;
  bool fRequiresCaregiver = false;
  bool fDisabled = false;
  bool fEqvToSpouse = false;
  std::string fClearedLastName, fClearedFirstName;
  std::uint8_t FTaxStatus = 0;   // the stored tax status
  std::string LifeVals;          // one hexadecimal digit per life value
  std::string TaxVals;           // numbers separated by ",", by TTaxVals
  TIndDblList IncomeVals, NetIncomeVals, SplitExpVals;
  bool Smoker = false;
  TDateTime BirthdayOld = 0;
  std::string Attitudes;         // one decimal digit per attitude statement
  TPartyList Accountants, Lawyers, FinPlaners;  // own their parties
  TUIDLinkList UidLinks;
  std::uint8_t fFinYearEndMonth = 12;
  std::uint8_t fFinYearEndDay = 31;
  bool IsDead = false;
  bool NonResident = false;
  TRelList RelList;
  std::int32_t OutputUntil = 0;
  TImpData ImpData;
  std::string EducationPayers;
  TColor KXColor = 0;
  std::int32_t WebPartyID = 0;
  bool Imported = false, ImpAutoWDCalcRJ = false, ImpAutoWDCalcGQ = false;
  double LifeExpPFVal = 0;
  bool LivingTogether = false;
  std::int32_t YearSpouseDied = 0;
  bool Blind = false;
  TPartyCitizenship Citizenship = STAT_CIT_USCIT;
  std::int32_t ProvTaxRow = 0;
  std::string ImpFromFDFProps;
  std::int32_t RetAge = 0;
  std::uint8_t SecondTaxStatus = 0;
  std::int32_t OtherPartySpouseID = 0;
  double LNowVal = -1, ANowVal = -1;
  std::string UseRRSPLimit;
  bool HasUSEstate = false;
  double LastYearCG = 0;
  std::int32_t FirstOASYear = 0;
  bool DoOptimizationFromTaxableLastFirstTime = false;
  std::int32_t FirstOASTaxBracketOptimizationYear = 0;
  double v7As092 = 0, CurrentPRFALL = 0, EstateBenefShare = 0;
  bool TmpPartyAutoWDAllowed = false;
  double LifeInsuranceNeedsTryValTransferredToPortfolio = 0;
  std::string ExpensProcByYear;
  bool KeepConfidential = false;     // copied from the plan by the model reader
  bool ImpKeepConfidential = false;
  std::int32_t TaxBracketIndex = 0, TaxBracketIndexApplyFrom = 0, TaxBracketIndexApplyTo = 0;
  std::int32_t RRIFMeltdownFirstYear = 0, RRIFMeltdownLastYear = 0;
  std::int32_t RRIFOverWDFirstYear = 0, RRIFOverWDLastYear = 0, RRIFOverWDTaxBracketIndex = 0;
  bool ApplyTOSI24 = false, ApplyTOSI = false, ApplyTOSI65 = false;
  std::int32_t SpouseIDinRJ = 0;
  TIndDblList InternationalTaxRatesFed, InternationalTaxRatesProv, InternationalTaxIncomes;
  bool DoNotApplyIncomeTaxes = false, ApplyInternationalTaxes = false;
  std::int32_t ApplyInternationalTaxesFrom = 0, ApplyInternationalTaxesUntil = 0;
  bool WriteT1Taxes = false;
  bool StilAliveInLifeExpYear = false;
  bool ImportRJPN = false, ImportGQPN = false;
  double LastYearSalaryVal = 0, LastYearBonusVal = 0;
  bool BeingDeleted = false, TC_HSTC_Taken = false, TC_MGHTC_Taken = false;

  // ---- virtual operations ----
  // Reads the property rows (row 0 here; descendants read their own rows too). An empty AProps
  // changes nothing; entries beyond a row's end read as empty and take their defaults.
  virtual void DecodeProps(const TStrArray2& AProps);
  // Writes the property rows; AProps gets at least three rows and row 0 at least 60 entries.
  virtual void EncodeProps(TStrArray2& AProps) const;
  virtual std::uint8_t FinYearEndMonth(int Year) const;
  virtual std::uint8_t FinYearEndDay(int Year) const;
  // The year of CurDate (descendants: their fiscal or taxable year).
  virtual int GetCurrentYear() const;
  virtual int NewRulesStartYear() const;

  // Val must be a TParticipant (else EConvertError "Invalid class typecast"): copies the record
  // fields and the property rows of Val's class.
  void Assign(const TParty& Val) override;
  std::unique_ptr<TParty> Clone() const override;
  std::unique_ptr<TParticipant> CloneParticipant() const;
  // French names of placeholders, secured names of confidential participants.
  std::string GetFirstName() const override;
  // "*Secured Last Name*" for a confidential real party with a last name.
  std::string GetLastName() const override;

  // Frees the advisers' parties and the links.
  void ClearSpecProps();

  // "*" + prefix + SecuredNameCode(first + " " + last, birthday) + "*"; the prefix is "Trust "
  // for status 50, "Corp " for status 60, else RelStatusCaption(RelStatus) + " ".
  std::string SecuredFirstName() const;

  // ---- properties ----
  // The charity (ID -200) takes colour number 19 of the colour set; any other participant FColor.
  TColor Color() const;
  void SetColor(TColor v) { FColor = v; }
  TDateTime DeceasedSpouseDOB() const;
  void SetDeceasedSpouseDOB(TDateTime v) { fDeceasedSpouseDOB = v; }
  int DeceasedSpouseAgeInDate(TDateTime Date) const;
  int AgeInDateOld(TDateTime Date) const;
  std::uint8_t Status() const { return fStatus; }
  void SetStatus(std::uint8_t v) { fStatus = v; }
  std::uint8_t RelStatus() const { return fRelStatus; }
  void SetRelStatus(std::uint8_t v) { fRelStatus = v; }
  bool Disabled() const { return fDisabled; }
  void SetDisabled(bool v) { fDisabled = v; }
  bool InFirm() const { return fInFirm; }
  void SetInFirm(bool v) { fInFirm = v; }
  bool RequiresCaregiver() const { return fRequiresCaregiver; }
  void SetRequiresCaregiver(bool v) { fRequiresCaregiver = v; }
  bool EqvToSpouse() const { return fEqvToSpouse; }
  void SetEqvToSpouse(bool v) { fEqvToSpouse = v; }
  const std::string& ClearedFirstName() const { return fClearedFirstName; }
  void SetClearedFirstName(const std::string& v) { fClearedFirstName = v; }
  const std::string& ClearedLastName() const { return fClearedLastName; }
  void SetClearedLastName(const std::string& v) { fClearedLastName = v; }

  // Status is neither 10 nor 20 and ID is not 1.
  bool IsRealParty() const;

  // ---- codes and packed values ----
  // The stored code; a couple status (1, 2, 3, 9) reads as 4 for a Year before TaxStatusYear.
  // Year -1 gives the stored code.
  std::uint8_t TaxStatus(int Year = -1) const;
  void SetTaxStatus(std::uint8_t v) { FTaxStatus = v; }
  int TaxStatusYear() const;
  void SetTaxStatusYear(int Year);
  // Token Index + 1 of TaxVals (0 when missing or unreadable).
  double GetTaxVal(TTaxVals Index) const;
  void SetTaxVal(TTaxVals Index, double Value);
  // The hexadecimal digit at Index (0 when missing or no digit). The setter pads with "0" and keeps
  // the first digit of Value's hexadecimal text.
  int GetLifeVal(int Index) const;
  void SetLifeVal(int Index, int Value);
  // The decimal digit at Index (0 when missing or no digit); the setter as for life values.
  int GetAttitude(int Index) const;
  void SetAttitude(int Index, int Value);
  double GetIntrnlTaxRateFed(TInternationalTax Index) const;
  void SetIntrnlTaxRateFed(TInternationalTax Index, double Value);
  double GetIntrnlTaxRateProv(TInternationalTax Index) const;
  void SetIntrnlTaxRateProv(TInternationalTax Index, double Value);
  double GetIntrnlTaxIncome(TInternationalTax Index) const;
  void SetIntrnlTaxIncome(TInternationalTax Index, double Value);
  // The indexed properties over the getters above.
  double TaxVal(TTaxVals Index) const { return GetTaxVal(Index); }
  int LifeVal(int Index) const { return GetLifeVal(Index); }
  int Attitude(int Index) const { return GetAttitude(Index); }
  double InternationalTaxRateFed(TInternationalTax Index) const { return GetIntrnlTaxRateFed(Index); }
  double InternationalTaxRateProv(TInternationalTax Index) const { return GetIntrnlTaxRateProv(Index); }
  double InternationalTaxIncome(TInternationalTax Index) const { return GetIntrnlTaxIncome(Index); }

  // ---- person rules ----
  bool Dependant() const;
  bool Household() const;
  bool OtherParty() const;
  bool HouseholdDependant() const;
  bool HouseholdDependantChild() const;
  bool HouseholdDependantParent() const;
  bool HouseholdDependantParentGrandGhildOther() const;
  bool RelatedRelStatuse() const;
  bool HouseholdDependantRelative() const;
  bool IsEducationChild() const;
  bool AutoCalculationsAllowed() const;
  bool ShowMultigenegationItems() const;
  bool CanBeRequiresCaregiver() const;
  bool CanBeEligibleDependant(int Year) const;
  // Under 18 in provinces 885, 887, 892, 893, 894 and 895, under 19 elsewhere.
  bool IsMinor(int aYear, std::int32_t ProvID) const;
  bool RDSPAllowed(int aYear, std::int32_t ProvID) const;
  bool ApplyInternationalTaxesForYear(int Year) const;
  bool DoNotApplyIncomeTaxesForYear(int Year) const;
  bool DoNotCalculateT1TaxesForYear(int Year) const;
  bool OptimizeOASChecked(int Year) const;
  bool OptimizeTaxChecked(int Year) const;
  bool HasAttitude() const;
  bool HasRiskAttitude() const;

  // The score (0 to 100, one decimal) of an attitude group over the statements of lAttitudes.
  // A group without statements raises ERangeError.
  double CalcGroupAttitude(int aGrpNo, const TAttitudeList& lAttitudes) const;
  // "-" without a risk attitude; else by the risk group's score x: "Low" below 59, "High" from
  // 59 to 76, "Avge" above 76.
  std::string RiskTolerance(const TAttitudeList& lAttitudes) const;

  // ---- link queries ----
  // Word 1 of the first participant link; 0 when none.
  std::uint32_t ExternalPersonUID() const;
  bool IsLinkedToExternalPerson() const { return ExternalPersonUID() != 0; }
  bool LinkedToUID(std::uint32_t aUID) const;
  // The UID of the first participant of the plan (in list order) that links to this one or that
  // one of this participant's links names; 0 when none. The plan model passes its participants.
  std::uint32_t FindPartyUIDLinkedToThisParty(const TParticipantList& Participants) const;

protected:
  // Copies the record fields of Val (the part of Assign before the property rows).
  void AssignRecordFields(const TParticipant& Val);
};

// The shareholder agreement of a corporation.
class TCrpShAgr : public TObject {
public:
  bool Agr = false;
  TShAgrPurType RdmTypeL = SHAGR_NONE;
  std::int32_t RdmWaitL = 0;
  TShAgrPurType RdmTypeDis = SHAGR_NONE;
  std::int32_t RdmWaitDis = 0;
  TShAgrPurType RdmTypeCI = SHAGR_NONE;
  std::int32_t RdmWaitCI = 0;

  // "," and the seven fields in decimal, each after ",": a cleared agreement is ",0,0,0,0,0,0,0".
  std::string Encode() const;
  void Decode(const std::string& Str);
  std::unique_ptr<TCrpShAgr> Clone() const;
};

// A corporation of the corporate product; Birthday is its start and LifeExp its last date.
class TCorporation : public TParticipant {
public:
  TCorporation();
  ~TCorporation() override;
  std::unique_ptr<TParticipant> NewInstance() const override;

  bool fHolding = false;
  std::int32_t fNumEmpl = 0;
  TCorpFlagSet CorpFlags;
  std::string Mission;
  double Deficit = 0, Surplus = 0;
  TCrpShAgr ShAgr;
  TDivFreqType DivFrequency = FREG_ANN;
  bool AutoWD = false;
  std::string CapTabNote;
  bool RedEqByPrfSh = false;
  TIndDblList PrfSharesValues, EsFreezePrfSharesValues;
  double PromNoteOutst = 0;
  mutable std::int32_t fCurrentYear = 0;  // the last answer of GetCurrentYear
  bool RDTOH2019 = false;
  bool UseNonCapLossesToReduceTaxableDividends = false;
  bool UseFarmLossesToReduceTaxableDividends = false;
  bool WindUp = false;
  std::int32_t WindUpYear1 = 0;
  bool WindUpTransLifeIns = false, WindUpSebsec164 = false, WindUpStopLossRule = false;
  TWindUpMethod WindUpMethod = WD_None;
  bool WindUpRedeemShares = false;
  double WindUpRedeemSharesPreferredSharesAmount = 0;
  std::int32_t AutoRedemYearFrom = 0, AutoRedemYearTo = 0;
  std::string AutoRedeemSharesList;
  double PromNoteRate = 0, RdmPromNoteOutst = 0;

  bool Holding() const { return fHolding; }
  void SetHolding(bool v) { fHolding = v; }
  std::int32_t NumEmpl() const { return fNumEmpl; }
  void SetNumEmpl(std::int32_t v) { fNumEmpl = v; }

  void DecodeProps(const TStrArray2& AProps) override;
  void EncodeProps(TStrArray2& AProps) const override;
  // The calendar year of CurDate, plus 1 when the year end (the stored month and day) of that
  // year is before CurDate; kept in fCurrentYear.
  int GetCurrentYear() const override;
  // 2019 for a year end of 31 December, else 2020.
  int NewRulesStartYear() const override;

  // WindUpYear1, plus 1 for a wind-up under section 84(2) with a year above 0.
  int WindUpYear() const;
  TDateTime WindUpLifeExp() const;
  bool WindUpPayOutDividendsYear(int Year) const;

  TDateTime ToFinDate(TDateTime dt) const;
  // dt moved into the calendar year in which its fiscal year (ending endM/endD) ends: dt for a
  // 31 December year end, else dt + (31 December - the year end) of dt's year. A year end that
  // does not exist in the year counts as the first day of the next month.
  static TDateTime ConvertToFinDate(TDateTime dt, int endM, int endD);
};

// A trust of the trust product.
class TTrust : public TCorporation {
public:
  TTrust();
  ~TTrust() override;
  std::unique_ptr<TParticipant> NewInstance() const override;

  TDateTime fDeemDisp = 0;
  TDateTime fDivTime = 0;
  bool fBenefPayTax = false, fTrustPayTax = false;
  TTrustClass fTrClass = TRCLS_NONE;
  TTrustType fTrType = TRTYPE_NONE;
  std::int32_t PercentageInterest = 0;
  bool UserDeemDisp = false;
  TPartyList Trustees;             // owns its parties
  std::uint32_t KXFileNum = 0, KXSolNum = 0;
  bool HasDisabledBenefs = false;  // set by the trust projection
  TIndDblList TaxableYearsCashOnHand;
  TDateTime EndOfCalcYear = 0;     // set by the trust projection
  bool DistributeTaxableCapitalGains = false;
  TIndDblList ilDivisionDateT3OverTime;

  TDateTime DeemDisp() const { return fDeemDisp; }
  void SetDeemDisp(TDateTime v) { fDeemDisp = v; }
  TDateTime DivTime() const { return fDivTime; }
  void SetDivTime(TDateTime v) { fDivTime = v; }
  bool BenefPayTax() const { return fBenefPayTax; }
  void SetBenefPayTax(bool v) { fBenefPayTax = v; }
  bool TrustPayTax() const { return fTrustPayTax; }
  void SetTrustPayTax(bool v) { fTrustPayTax = v; }
  TTrustClass TrClass() const { return fTrClass; }
  void SetTrClass(TTrustClass v) { fTrClass = v; }
  TTrustType TrType() const { return fTrType; }
  void SetTrType(TTrustType v) { fTrType = v; }

  void DecodeProps(const TStrArray2& AProps) override;
  void EncodeProps(TStrArray2& AProps) const override;
  std::uint8_t FinYearEndMonth(int Year) const override;
  std::uint8_t FinYearEndDay(int Year) const override;
  int GetCurrentYear() const override;

  // ---- classification ----
  bool IsLifeInterest() const;
  bool SubjectToSettlorPayTaxes() const;
  bool PaymentsToBeneficiariesOnly() const;
  bool BusinessIncomePoolApplied() const;
  bool IncomeAllocatedToSettlor() const;
  bool DistributeAssetsOnlyOption() const;

  // ---- graduated rate estate ----
  bool IsGraduatedRate() const;
  bool IsGraduatedRateEstate() const;
  bool IsGraduatedRateEstateRuleDate(TDateTime dt) const;
  bool IsPartlyGraduatedRateEstateRuleDate(TDateTime dt) const;
  bool HasJustGraduatedTaxRates(TDateTime dt) const;
  bool HasGraduatedTaxRates(TDateTime dt) const;
  TDateTime ToTaxDate(TDateTime BDate) const;
  int GetTaxableCurrentYear() const;
  void GetStartAndEndOfTheTaxableYear(TDateTime dt, bool TaxableYear, TDateTime& dtStart,
                                      TDateTime& dtEnd) const;
  TDateTime GetPreviousYearEnd(TDateTime dt) const;
  // The year ends (whole day numbers) from the start to the last date, those before CurDate
  // omitted.
  void GetYearsList(TIntrList& ss, bool TaxableYears) const;
  // Per taxable year end d: "year|fiscal year|graduated 1/0|d".
  void GetStringYearsList(TStringList& ss) const;
  TDateTime GetFirstCalcYear() const;

  // The last moment (23:59:59.999) of 31 December of the year in which start + 36 months falls.
  TDateTime GraduatedRatePeriodEnd() const;
};

// A joint venture (relation 160) or a partnership (relation 161).
class TJointVenture : public TParticipant {
public:
  std::unique_ptr<TParticipant> NewInstance() const override;
  // OutputUntil becomes 0, or the life-expectancy year for a partnership.
  void DecodeProps(const TStrArray2& AProps) override;
  // The calendar year of CurDate, plus 1 when the year end of that year is before CurDate.
  int GetCurrentYear() const override;
};

// A person of the corporate product, employed by corporations.
class TCorpParticipant : public TParticipant {
public:
  std::unique_ptr<TParticipant> NewInstance() const override;

  std::int32_t SIN = 0;
  std::vector<std::uint32_t> Employers;  // corporation UIDs

  bool EmployedBy(std::uint32_t CorpUID) const;
  void AddEmployer(std::uint32_t CorpUID);
  void RemEmployer(std::uint32_t CorpUID);

  void DecodeProps(const TStrArray2& AProps) override;
  void EncodeProps(TStrArray2& AProps) const override;
};

// One shareholding of a corporation, listed by the corporate projection; the caller owns it.
class TShareholder : public TObject {
public:
  TParticipant* Participant = nullptr;  // not owned
  std::uint32_t ModelShareUID = 0;
  TCrpShrType ShareType = SHRTYPE_NONE;
  TCrpShrCls ShareClass = SHRCLS_NONE;
  double ShareNumber = 0;
  std::uint32_t CorpUID = 0;
  bool isCorpConnected = false;
  std::string CorpName;
  std::int32_t CorpShareID = 0;
  std::int32_t CCShareID = 0;
};

// The class a model reader creates for a participant record: TCorpParticipant for status 40 (or
// status 60 in a trust plan), TCorporation for relation 150, TJointVenture for 160 and 161,
// TTrust for 170, TParticipant otherwise.
std::unique_ptr<TParticipant> NewParticipantForRecord(std::uint8_t Status, std::uint8_t RelStatus,
                                                      TProduct Product);

// ---------------------------------------------------------------------------------------------
// Share lists

// One share of a share list: a party and its percentage.
class TPayer : public TObject {
public:
  TPayer() = default;
  TPayer(const TPayer&) = delete;
  TPayer& operator=(const TPayer&) = delete;

  std::string Props;
  double Share = 0;          // percent
  TParty* Party = nullptr;   // not owned, except a temporary party the payer was given
  bool Enabled = true;

  // Makes Party a temporary party that this payer owns.
  void AdoptParty(std::unique_ptr<TParty> party);
  // True when Party is the temporary party this payer owns.
  bool OwnsParty() const { return fTmpParty != nullptr && fTmpParty.get() == Party; }
  // A party this payer owns, or a party with ID -10: written with its name, copied by value.
  bool HasTempParty() const;

private:
  std::unique_ptr<TParty> fTmpParty;
};

// How something is divided among parties in percent. The list owns its payers.
class TSharesList {
public:
  TSharesList() = default;
  TSharesList(const TSharesList&) = delete;
  TSharesList& operator=(const TSharesList&) = delete;
  virtual ~TSharesList();

  int Count() const { return static_cast<int>(fItems.size()); }
  TPayer* Get(int Index) const;
  TPayer* operator[](int Index) const { return Get(Index); }
  // Replaces (and frees) the payer at Index.
  void Put(int Index, std::unique_ptr<TPayer> Item);
  int Add(std::unique_ptr<TPayer> Item);
  void Insert(int Index, std::unique_ptr<TPayer> Item);
  int IndexOf(const TPayer* Item) const;
  void Exchange(int i, int j);

  // Frees every payer and the temporary parties they own.
  virtual void Clear();
  // Adds Share to the payer of Party when there is one (and Party is not null), else appends a
  // new payer. The list does not own Party.
  virtual TPayer* AddShare(TParty* Party, double Share);
  // Appends a new payer that owns the temporary party Party.
  TPayer* AddShare(std::unique_ptr<TParty> Party, double Share);
  void Delete(int Index);
  void DeleteParty(const TParty* Party);
  TPayer* Find(const TParty* Party) const;
  TPayer* FindByPartyID(std::int32_t PartyID) const;
  double ShareVal(const TParty* Party) const;
  double ShareVal(std::int32_t PartyID) const;
  double Sum() const;
  double JointShareVal() const;
  bool OwnedByJoint() const;
  int PrincPartyCount() const;
  TPayer* GetPrincParty(int Index) const;
  TPayer* PrincParty(int Index) const { return GetPrincParty(Index); }
  int PrincPartyCountByShare(double CountShare) const;
  int ShareCount(std::span<const double> Shares) const;
  int ShareCount(std::initializer_list<double> Shares) const;
  void SetEqualShares();
  // Brings the shares to 100 percent (see FixShares) and returns the sum of the incoming shares.
  // A list that already sums to exactly 100 with every share within 0 to 100 is left untouched.
  // A list that sums to 100 only through shares outside 0 to 100 is corrected too, and the result
  // is then the sum of the shares' magnitudes (above 100), so that the caller sees the change.
  // PayerToChange must be -1 or a payer's index (else ERangeError).
  double Validate(int PayerToChange, int FracLength);
  static double FixShares(std::span<double> Shares, int ShareToChange, int FracLength);
  static double FixSharesExcept(std::span<double> Shares, int ShareToSkip, int FracLength);
  void CopySharesFrom(const TSharesList* slSrc);
  void Assign(const TSharesList* src);
  static void SumLists(const TSharesList* sl1, const TSharesList* sl2, TSharesList& slSum);
  bool CompareByPartyId(const TSharesList& list, bool PrincOnly, bool OwnJntOnly) const;

  // "ID:share[:props]" per payer with a party, joined by ","; a temporary party is written
  // "ID|first name".
  virtual std::string GetAsString() const;
  std::string AsString() const { return GetAsString(); }
  // Replaces the content by the text; parties are looked up by ID in Parties, "ID|name" makes a
  // temporary participant that the list owns.
  virtual void SetAsString(const std::string& Val, const TParticipantList& Parties);
  void SetAsString(const std::string& Val, const TPartyList& Parties);

protected:
  std::vector<std::unique_ptr<TPayer>> fItems;

private:
  std::size_t Check(int Index) const;
  void AddShareOf(const TPayer& src, bool copyFlags);
  template <class L>
  void SetAsStringFrom(const std::string& Val, const L& Parties);
};

// Share lists by an integer key (a year), ascending, one per key. With DestroyVals the container
// frees the share lists of the records it removes.
class TIntHashSharesList {
public:
  TIntHashSharesList() = default;
  TIntHashSharesList(const TIntHashSharesList&) = delete;
  TIntHashSharesList& operator=(const TIntHashSharesList&) = delete;
  ~TIntHashSharesList();

  bool DestroyVals = false;

  int Count() const { return static_cast<int>(fItems.size()); }
  std::int32_t Key(int Index) const;
  TSharesList* ValAt(int Index) const;
  // The list of the key, nullptr when absent.
  TSharesList* GetVal(std::int32_t Key) const;
  TSharesList* Vals(std::int32_t Key) const { return GetVal(Key); }
  // Sets the key's list, inserting a record when the key is new. A replaced value is not freed:
  // it is returned (nullptr when the key was new), and the caller decides what becomes of it.
  TSharesList* PutVal(std::int32_t Key, TSharesList* Val);
  void Clear();
  void DelInd(int Index);
  void DelKey(std::int32_t Key);

private:
  struct Rec {
    std::int32_t Key = 0;
    TSharesList* Val = nullptr;
  };
  bool Search(std::int32_t Key, int High, int& Index) const;
  void FreeVal(TSharesList* val);
  std::vector<Rec> fItems;
};

// The beneficiaries of an asset of one participant, with contingent beneficiaries and the
// disposition chosen for the asset.
class TBenef : public TSharesList {
public:
  TBenef() = default;
  ~TBenef() override;

  TDateTime fDspDate = 0;
  TParticipant* Participant = nullptr;  // not owned
  bool EstDbt = false;
  std::unique_ptr<TSharesList> Contingent;
  TDspType DspType = DSPNONE;
  TParticipant* DspParty = nullptr;     // not owned
  std::int32_t DspItemID = 0;
  TObject* DspItem = nullptr;           // not owned, not persisted
  double DspComm = 0;
  double DspVal = -1;
  bool DspCG = false;
  bool Flag = false;                    // working flag
  std::int32_t TmpCG = 0;               // working value
  bool QualifiesForCEI = false;
  bool DSPTransferLiab = false;

  TDateTime DspDate() const { return fDspDate; }
  void SetDspDate(TDateTime v) { fDspDate = v; }

  // The share list's Clear, then the contingent list's (which stays).
  void Clear() override;
  using TSharesList::Assign;
  // The shares, the disposition and a copy of the contingent list; a null src only clears.
  void Assign(const TBenef* src);
  int GetRealizeCG(int Index) const;
  void SetRealizeCG(int Index, int Value);
  int RealizeCG(int Index) const { return GetRealizeCG(Index); }

  // "participant:disposition:payers[|contingent payers]"; empty without a participant.
  // Participant 2, no disposition, beneficiary 5 at 100 percent: 2:0,0,0,0,0,-1,0,0,0,0:5,100
  std::string Encode() const;
  // Adds to the list as it is; parties are looked up by ID in Parties.
  void Decode(const std::string& str, const TParticipantList& Parties);

  // Some participant has tax status 5 and is disabled or infirm.
  static bool HasHenson(const TParticipantList& Participants);
  // The last participant (in list order, IDs above 0, PartyID itself skipped) whose tax status for
  // Year (or SecondTaxStatus, for a parent of relation 6 whose OtherPartySpouseID is PartyID) is
  // one of Statuses; nullptr when none.
  static TParticipant* GetPartnerByTaxStatus(std::int32_t PartyID,
                                             const TParticipantList& Participants,
                                             const std::vector<std::uint8_t>& Statuses, int Year);
  // The trust kinds an inter vivos trust of these persons may take.
  static TTrustKindSet GetIVTrustTypes(const std::vector<TParticipant*>& Persons,
                                       const TParticipantList& Participants, int Year,
                                       bool CheckLifeExp);
};

}  // namespace zq
