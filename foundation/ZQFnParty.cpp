// Parties and participants: name tables, links, relation records, import data, the party
// classes' identity, names, ages and the participant's property row 0.
#include "foundation/ZQFnParty.h"

#include <cmath>
#include <iterator>
#include <typeinfo>

#include "foundation/QvCrypt.h"
#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl_Config.h"
#include "foundation/ZQFnParty_Rows.h"
#include "foundation/ZQFnPropFields.h"
#include "platform/ZQFormat.h"
#include "platform/ZQText.h"

namespace zq {

using namespace partyrows;

// ---------------------------------------------------------------------------------------------
// Name tables

const std::array<TPartyKindRec, 3> PartyKinds = {{
    {"Principal Party", "1,2,3,10,11", "1,2,3,10,11,12,13"},
    {"Household Party", "4,5,6,7,8,9", "4,5,6,7,8,9"},
    {"Other Party", "4,5,6,7,8,9", "4,5,6,7,8,9"},
}};

// A record's position plus one is the relation code that RelStatusCaption switches on for 1 to 13:
// Child at index 3 is code 4 and Widow at index 9 is code 10. Insert or reorder rows only together
// with that switch.
const std::array<TRelStatusRec, 13> RelStatuses = {{
    {"Self", "1,2,3,4", "1,2,3,4", ""},
    {"Partner", "1,2,3", "4,8,9,12", ""},
    {"Single", "1,2,3,4", "4,10,11", ""},
    {"Child", "5,6", "5,6", ""},
    {"Grandchild", "5,6", "5,6", ""},
    {"Parent", "5,6", "5,6", "1,2,3"},
    {"Grandparent", "5,6", "5,6", ""},
    {"Other Relative", "5,6", "5,6", ""},
    {"Other (not related)", "5,7", "5,7", ""},
    {"Widow", "1,2,3,4", "4,10,11", ""},
    {"Widower", "1,2,3,4", "4,10,11", ""},
    {"Divorced", "1,2,3,4", "4,10,11", ""},
    {"Separated", "1,2,3,4", "4,8,10,11", ""},
}};

const std::array<std::string_view, 12> TaxStatusNames = {
    "Spouse", "Common-Law Partner", "Same-Sex Couple", "Single", "Dependent", "Other (related)",
    "Other (not related)", "Married Filing Separately", "Married Filing Jointly",
    "Head of Household", "Qualifying Widow(er) With Dependent Child",
    "Dependent - Married Filing Jointly"};

const std::array<std::string_view, 3> GenderNames = {"Male", "Female", "UNISEX"};
const std::array<std::string_view, 2> CitizenshipNames = {"U.S. Citizen", "U.S. Resident Alien"};

const std::array<std::string_view, kInternationalTaxCount> InternationalTaxLabels = {
    "Regular", "Interest", "Dividends", "Capital Gains", "    Inclusion Rate", "    Tax Rate"};
// Runs parallel to InternationalTaxLabels. The two indented rate lines have no account, so their
// entries are empty strings and code that looks up an account has to expect that.
const std::array<std::string_view, kInternationalTaxCount> InternationalTaxAccounts = {
    "INTRNL_REG", "INTRNL_INT", "INTRNL_DIV", "INTRNL_CG", "", ""};

// Each row gives up to three forms of one share type. The third form is filled for Common and
// Preferred and empty in the other rows, so a user of that column needs a fallback.
const std::array<std::array<std::string_view, 3>, 10> ShareTypeNames = {{
    {"", "", ""},
    {"Common", "Common", "Com"},
    {"Preferred", "Preferred", "Pfd"},
    {"Convertible Preferred", "Convertible Pfd", ""},
    {"Redeemable Preferred", "Redeemable Pfd", ""},
    {"Warrants", "Warrants", ""},
    {"Rights", "Rights", ""},
    {"Partnership Interest", "Partnership Int.", ""},
    {"Debt", "Debt", ""},
    {"Special", "Special", ""},
}};

// The blank first entry makes index 0 mean no class, so 1 to 26 give A to Z.
const std::array<std::string_view, 27> ShareClassNames = {
    "",  "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};

const std::array<std::string_view, 3> TrustClassNames = {"", "Testamentary", "Inter Vivos"};

// The numbering differs from TrustKindNames: Family is index 3 here but 5 there, Charitable is 5
// here but 7 there. An index into one table must not be used on the other.
const std::array<std::string_view, 12> TrustTypeNames = {
    "",        "Spousal",          "Common-Law Partner", "Family",
    "QDT (Henson)", "Charitable",  "Charitable Remainder", "Life Insurance",
    "Joint Spousal", "Joint Common-Law Partner", "Alter Ego", "Other"};

const std::array<std::string_view, 10> TrustKindNames = {
    "Spousal", "Common-Law Partner", "Joint Spousal", "Joint Common-Law Partner", "Alter Ego",
    "Family",  "Henson",             "Charitable",    "Charitable Remainder",     "Other"};

// There is no blank first row, so Testamentary is index 0 here but 1 in TrustClassNames. The
// Testamentary list leaves out codes 102, 103, 104 and 106, which Inter Vivos includes.
const std::array<TTrustClassKindsRec, 2> TrustClassKinds = {{
    {"Testamentary", "100,101,105,107,108,109"},
    {"Inter Vivos", "100,101,102,103,104,105,106,107,108,109"},
}};

// The position is the disposition's number, and the empty names at 6 and 14 keep the later ones in
// place. "Give" stands at both 10 and 13, so a name cannot be turned back into a unique index.
const std::array<std::string_view, kDspTypeCount> DspTypeNames = {
    "Keep", "Sell", "Donate", "Transfer to Trust", "Transfer to Corporation",
    "Transfer to Individual", "", "Freeze", "Distribute", "Donate Distribute", "Give", "Convers",
    "Convers to rental", "Give", "", "Crystallize"};

// Each pair is a lower bound followed by a higher one.
const std::array<std::array<double, 2>, 9> AttitudeGroupBounds = {{
    {43.8, 77.8}, {54.8, 86.0}, {56.5, 80.5}, {41.0, 75.3}, {58.6, 89.4},
    {59.0, 76.0}, {28.2, 62.8}, {69.0, 86.8}, {61.3, 82.9},
}};

// Folds many relation codes into a few coarse captions. An unlisted code gives an empty string,
// which callers such as SecuredFirstName use without a check.
std::string RelStatusCaption(int RelStatus) {
  switch (RelStatus) {
    case 1: case 2: case 3: case 10: case 11: case 12: case 13: case 50: case 171:
      return "Person";
    case 4: return "Child";
    case 5: return "Grandchild";
    case 6: return "Parent";
    case 7: return "Grandparent";
    case 8: case 9: return "Other Party";
    case 52: case 150: return "Corp";
    case 53: case 100: case 101: case 170: return "Trust";
    case 160: return "JV";
    case 161: return "Prtn";
    default: return "";
  }
}

std::string SecuredNameCode(std::string_view Name, TDateTime Birthday) {
  std::string name = Trim(Name);
  std::string digits;
  for (char ch : name) {
    // The character's code as the platform's 16-bit text knows it.
    unsigned c = unsigned(Cp1252ToCodePoint(static_cast<unsigned char>(ch)));
    // Adds the code without its last digit to that last digit: 108 gives 10 + 8 = 18. The sum is
    // appended as text, so a character adds one or more digits.
    digits += std::to_string(c / 10 + c % 10);
  }
  // Eight digits cap the number at 99,999,999. With two digits per letter, the fifth and later
  // letters no longer affect the result.
  if (digits.size() > 8) digits.resize(8);
  // An empty name leaves no digits and counts as 0, so the code then rests on the birthday alone.
  std::int64_t value = StrToIntDef(digits, 0);
  // Drops the time of day, so two birthdays on the same date give the same code. The 64-bit signed
  // sum also takes negative day numbers.
  value += static_cast<std::int64_t>(std::trunc(Birthday));
  return IntToStr62(static_cast<std::uint32_t>(value), 0);
}

// ---------------------------------------------------------------------------------------------
// Party lists

TParticipant* TParticipantList::FindByID(std::int32_t ID) const {
  // Slots can hold a null reference, hence the check before the ID is read. With duplicate IDs the
  // first slot wins.
  for (const Slot& s : fItems)
    if (s.Ref != nullptr && s.Ref->ID == ID) return s.Ref;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Links

std::unique_ptr<TUIDLink> TUIDLink::Clone() const {
  auto p = std::make_unique<TUIDLink>(LinkType);
  p->Data = Data;
  return p;
}

bool TUIDLink::Equals(const TUIDLink& UIDLink) const {
  return LinkType == UIDLink.LinkType && Data == UIDLink.Data;
}

// Writes the delimiter first and again before each word, so the text itself tells Decode which
// separator to split on.
std::string TUIDLink::Encode(char Dlmtr) const {
  std::string r(1, Dlmtr);
  r += IntToStr(int(LinkType));
  for (std::uint32_t w : Data) {
    r += Dlmtr;
    r += IntToStr62(w, 0);
  }
  return r;
}

// Splits a local copy, because ExtractToken consumes the text it reads from. A missing or
// non-numeric kind becomes value 0, whatever kind the link had before.
void TUIDLink::Decode(const std::string& Str) {
  std::string s = Str;
  std::string d = OpenDelimited(s);
  LinkType = static_cast<TUIDLinkType>(StrToIntDef(ExtractToken(s, d), 0));
  // Clearing first means a text with fewer words leaves the rest at 0 instead of keeping old
  // values. Words beyond the array's size are ignored.
  Data.fill(0);
  for (std::size_t i = 0; i < Data.size() && !s.empty(); ++i) Data[i] = ReadUID(ExtractToken(s, d));
}

// Gives the first link of this kind whose first word is MdUid, or -1. An MdUid of 0 is a wildcard
// that accepts any first word.
int TUIDLink::IndexOfLink(const List& Links, TUIDLinkType LinkType, std::uint32_t MdUid) {
  for (int i = 0; i < Links.Count(); ++i) {
    const TUIDLink* l = Links.Get(i);
    if (l->LinkType == LinkType && (MdUid == 0 || l->Data[0] == MdUid)) return i;
  }
  return -1;
}

// MdUid keeps its wildcard meaning at 0, but Data1 is compared literally: a Data1 of 0 matches
// just the links whose second word is 0.
int TUIDLink::IndexOfLink(const List& Links, TUIDLinkType LinkType, std::uint32_t MdUid,
                          std::uint32_t Data1) {
  for (int i = 0; i < Links.Count(); ++i) {
    const TUIDLink* l = Links.Get(i);
    if (l->LinkType == LinkType && (MdUid == 0 || l->Data[0] == MdUid) && l->Data[1] == Data1)
      return i;
  }
  return -1;
}

// This overload has no wildcard. An MdUid of 0 finds a link only if its first word really is 0,
// unlike the two shorter searches above.
int TUIDLink::IndexOfLink(const List& Links, TUIDLinkType LinkType, std::uint32_t MdUid,
                          std::uint32_t Data1, std::uint32_t Data2) {
  for (int i = 0; i < Links.Count(); ++i) {
    const TUIDLink* l = Links.Get(i);
    if (l->LinkType == LinkType && l->Data[0] == MdUid && l->Data[1] == Data1 &&
        l->Data[2] == Data2)
      return i;
  }
  return -1;
}

// Goes through the exact overload, so zero words in UIDLink are compared as zeros and not treated
// as wildcards.
int TUIDLink::IndexOfLink(const List& Links, const TUIDLink& UIDLink) {
  return IndexOfLink(Links, UIDLink.LinkType, UIDLink.Data[0], UIDLink.Data[1], UIDLink.Data[2]);
}

int TUIDLink::IndexOfLink(const List& Links, TUIDLinkType LinkType) {
  for (int i = 0; i < Links.Count(); ++i)
    if (Links.Get(i)->LinkType == LinkType) return i;
  return -1;
}

// Looks for an item link by its second word, whatever the first word is. The argument's type alone
// separates this from the search by kind: a TUIDLinkType value selects that one, an unsigned
// integer this one.
int TUIDLink::IndexOfLink(const List& Links, std::uint32_t DataItemUID) {
  for (int i = 0; i < Links.Count(); ++i) {
    const TUIDLink* l = Links.Get(i);
    if (l->LinkType == UIDLINK_Item && l->Data[1] == DataItemUID) return i;
  }
  return -1;
}

// Returns the second word of the first matching participant link, or 0 if there is none. An MdUid
// of 0 takes the first participant link in the list, through the wildcard in IndexOfLink.
std::uint32_t TUIDLink::LinkedPartyUID(const List& Links, std::uint32_t MdUid) {
  int i = IndexOfLink(Links, UIDLINK_Participant, MdUid);
  return i < 0 ? 0 : Links.Get(i)->Data[1];
}

// ---------------------------------------------------------------------------------------------
// Relation records and import data

std::string TRelToParty::Encode(std::string_view aDlmtr) const {
  // The leading delimiter lets Decode find the separator by itself. PropRelations passes "|" here
  // because it separates whole records with ";".
  std::string r(aDlmtr);
  r += IntToStr62(PartyUID, 0);
  r += aDlmtr;
  r += IntToStr(RelStat);
  return r;
}

// An empty text or an empty token leaves the field as it was, unlike TUIDLink::Decode, which
// resets what it does not find. Decode into a fresh record if old values must not survive.
void TRelToParty::Decode(const std::string& aStr) {
  if (aStr.empty()) return;
  std::string s = aStr;
  std::string d = OpenDelimited(s);
  std::string t = ExtractToken(s, d);
  if (!t.empty()) PartyUID = ReadUID(t);
  t = ExtractToken(s, d);
  if (!t.empty()) RelStat = static_cast<std::uint8_t>(StrToIntDef(t, 0));
}

// Scans to the end, so the last of several records for one party wins. A result of 0 can mean no
// record or a stored 0.
std::uint8_t TRelList::FindRel(std::uint32_t PartyUID) const {
  std::uint8_t r = 0;
  for (const auto& p : fItems)
    if (p->PartyUID == PartyUID) r = p->RelStat;
  return r;
}

// Updates every record of the party, so duplicates stay in step and FindRel returns the new value
// whichever one it ends on. A record is appended only when none matched.
void TRelList::SetRel(std::uint32_t PartyUID, std::uint8_t RelStat) {
  bool found = false;
  for (const auto& p : fItems)
    if (p->PartyUID == PartyUID) {
      p->RelStat = RelStat;
      found = true;
    }
  if (!found) {
    auto rec = std::make_unique<TRelToParty>();
    rec->PartyUID = PartyUID;
    rec->RelStat = RelStat;
    fItems.push_back(std::move(rec));
  }
}

std::string TImpData::AsString() const { return IntToStr(TrType) + "," + IntToStr(TrClass); }

// Reads the form AsString writes, which has no leading delimiter: "3,7" gives type 3 and class 7.
// What follows the first comma is the class, and a part that is not a number becomes 0.
void TImpData::SetAsString(const std::string& Value) {
  std::string s = Value;
  TrType = static_cast<std::uint8_t>(StrToIntDef(ExtractToken(s, ","), 0));
  TrClass = static_cast<std::uint8_t>(StrToIntDef(s, 0));
}

// ---------------------------------------------------------------------------------------------
// TParty

std::string TParty::Encode(char Dlmtr) const {
  // The order of the add calls is the stored format, since Decode reads purely by position. A new
  // field belongs at the end of both methods, or existing texts would be read into the wrong
  // fields.
  std::string r;
  auto add = [&](const std::string& field) {
    r += Dlmtr;
    r += field;
  };
  add(IntToStr(ID));
  add(IntToStr62(UID, 0));
  add(fFirstName);
  add(fLastName);
  add(Initials);
  add(FloatToStrDot(fBirthday));
  add(FloatToStrDot(LifeExp));
  add(IntToStr(int(Gender)));
  add(Company);
  add(Addr1);
  add(Addr2);
  add(City);
  add(IntToStr(Province));
  add(PC);
  add(Phone);
  add(Fax);
  add(Email);
  add(WebSite);
  return r;
}

void TParty::Decode(const std::string& Str) {
  std::string s = Str;
  std::string d = OpenDelimited(s);
  // Each call takes the next token off the text, so the calls have to stay separate statements in
  // exactly Encode's order. Skipping one shifts all the fields after it.
  auto next = [&]() { return ExtractToken(s, d); };
  ID = StrToIntDef(next(), 0);
  UID = ReadUID(next());
  fFirstName = next();
  fLastName = next();
  Initials = next();
  fBirthday = StrToFloatDefDot(next(), 0);
  LifeExp = StrToFloatDefDot(next(), 0);
  Gender = static_cast<TGender>(StrToIntDef(next(), 0));
  Company = next();
  Addr1 = next();
  Addr2 = next();
  City = next();
  Province = static_cast<std::uint8_t>(StrToIntDef(next(), 0));
  PC = next();
  Phone = next();
  Fax = next();
  Email = next();
  WebSite = next();
}

// Copies by writing the source as text and reading it back, so a field is carried over only if
// Encode and Decode handle it. JustImported is not in the text and is copied by hand; Parent is
// not copied at all.
void TParty::Assign(const TParty& Val) {
  if (&Val == this) return;
  Decode(Val.Encode('|'));
  JustImported = Val.JustImported;
}

std::unique_ptr<TParty> TParty::Clone() const {
  auto p = std::make_unique<TParty>();
  p->Assign(*this);
  return p;
}

std::string TParty::GetFirstName() const {
  if (ID == PARTY_ID_ESTATE && IsFrenchLanguage) return "Estate";
  return fFirstName;
}

std::string TParty::GetLastName() const { return fLastName; }

// Takes the names from the getters and not from the fields, so a name substituted there shows up
// here too. An empty last name adds no trailing space.
std::string TParty::FullName() const {
  std::string r = GetFirstName();
  std::string last = GetLastName();
  if (!last.empty()) r += " " + last;
  return r;
}

std::string TParty::FullNameLastFirst() const { return GetLastName() + " " + GetFirstName(); }

TDateTime TParty::BirthdayDate(int Age) const {
  int y, m, d;
  DecodeDate(fBirthday, y, m, d);
  y += Age;
  // A 29 February birthday moves to the 28th when the target year has no such day, as EncodeDate
  // needs a real date. Born 29 February 2000, age 1 falls on 28 February 2001 and age 4 on 29
  // February 2004.
  if (m == 2 && d == 29 && !IsLeapYear(y)) d = 28;
  return EncodeDate(y, m, d);
}

// The age reached at some point in the year, ignoring month and day: someone born in December 2000
// counts as 20 for all of 2020.
int TParty::AgeInYear(int Year) const { return Year - YearOf(fBirthday); }

int TParty::YearAtAge(int Age) const { return YearOf(BirthdayDate(Age)); }

int CompletedYearsBetween(TDateTime Date1, TDateTime Date2) {
  // Puts the dates in order, so the result is not negative and the arguments can come either way
  // round. A date before the birth therefore also gives a positive number of years.
  if (Date1 > Date2) std::swap(Date1, Date2);
  int y1, m1, d1, y2, m2, d2;
  DecodeDate(Date1, y1, m1, d1);
  DecodeDate(Date2, y2, m2, d2);
  int years = y2 - y1;
  // Takes off the last year if its anniversary has not come yet: 15 June 2000 to 14 June 2020 is
  // 20 - 1 = 19. A 29 February start completes its year on 1 March in common years, a day later
  // than BirthdayDate puts the birthday.
  if (m2 < m1 || (m2 == m1 && d2 < d1)) --years;
  return years;
}

int TParty::AgeInDate(TDateTime Date) const { return CompletedYearsBetween(fBirthday, Date); }

// For years after the birth this is one less than AgeInYear unless the birthday is 1 January: born
// in May 2000, the person is 19 here for 2020.
int TParty::AgeInTheBeginningOfTheYear(int Year) const { return AgeInDate(EncodeDate(Year, 1, 1)); }

// The year of life expectancy itself still shows an age; the dash starts with the year after.
std::string TParty::AgeInYearStr(int Year) const {
  if (Year > LifeExpYear()) return "-";
  return IntToStr(AgeInYear(Year));
}

// LifeExp holds a date, not an age, and just its year matters here.
int TParty::LifeExpYear() const { return YearOf(LifeExp); }

// ---------------------------------------------------------------------------------------------
// TParticipant: life cycle, assignment, names

TParticipant::TParticipant() {
  // Makes a text of twenty '5' characters. Entry 8 of property row 0 stores it as plain text.
  LifeVals.assign(20, '5');
  SetTaxVal(TAX_REGDONCLALL, 1);
  SetTaxVal(TAX_CULTDONCLALL, 1);
  SetTaxVal(TAX_ECODONCLALL, 1);
  SetTaxVal(TAX_SHRDONCLALL, 1);
}

TParticipant::~TParticipant() { ClearSpecProps(); }

// CloneParticipant gets its empty object here, so this is the place that decides the class of a
// clone.
std::unique_ptr<TParticipant> TParticipant::NewInstance() const {
  return std::make_unique<TParticipant>();
}

void TParticipant::ClearSpecProps() {
  Accountants.Clear();
  Lawyers.Clear();
  FinPlaners.Clear();
  UidLinks.Clear();
}

// Copies the record's own fields, while Assign brings over the rest through the property rows. A
// new member has to be added here or to a row, or clones will lack it.
void TParticipant::AssignRecordFields(const TParticipant& Val) {
  ID = Val.ID;
  fStatus = Val.fStatus;
  fRelStatus = Val.fRelStatus;
  FTaxStatus = Val.FTaxStatus;
  fFirstName = Val.fFirstName;
  fLastName = Val.fLastName;
  Initials = Val.Initials;
  fBirthday = Val.fBirthday;
  Gender = Val.Gender;
  TaxVals = Val.TaxVals;
  Smoker = Val.Smoker;
  LifeExp = Val.LifeExp;
  fEqvToSpouse = Val.fEqvToSpouse;
  fInFirm = Val.fInFirm;
  fRequiresCaregiver = Val.fRequiresCaregiver;
  fDisabled = Val.fDisabled;
  Province = Val.Province;
  PC = Val.PC;
  Attitudes = Val.Attitudes;
  LifeExpOld = Val.LifeExpOld;
  // Reads the colour through Color(), so a copy of the charity stores the colour from the settings
  // and not the source's own FColor.
  FColor = Val.Color();
  SecondTaxStatus = Val.SecondTaxStatus;
  OtherPartySpouseID = Val.OtherPartySpouseID;
  KeepConfidential = Val.KeepConfidential;
}

void TParticipant::Assign(const TParty& Val) {
  const auto* src = dynamic_cast<const TParticipant*>(&Val);
  // The check comes before any change, so a source of the wrong class leaves this participant
  // untouched.
  if (src == nullptr) throw EConvertError("Invalid class typecast");
  if (src == this) return;
  // The fields go first because decoding the rows can need them: the default of entries such as
  // OutputUntil is worked out from LifeExp of this object.
  AssignRecordFields(*src);
  TStrArray2 props;
  src->EncodeProps(props);
  DecodeProps(props);
}

std::unique_ptr<TParty> TParticipant::Clone() const { return CloneParticipant(); }

std::unique_ptr<TParticipant> TParticipant::CloneParticipant() const {
  std::unique_ptr<TParticipant> p = NewInstance();
  p->Assign(*this);
  return p;
}

// Statuses 10 and 20 and the non-party ID mark entries that are not people or entities.
// GetFirstName and GetLastName leave their names unmasked.
bool TParticipant::IsRealParty() const {
  return fStatus != 10 && fStatus != 20 && ID != PARTY_ID_NONPARTY;
}

// Reads the raw name fields on purpose: GetFirstName calls this method, so using the getter here
// would recurse. Status 50 or 60 decides the prefix before the relation is looked at. A child,
// relation 4, becomes "*Child ", the code from SecuredNameCode and "*".
std::string TParticipant::SecuredFirstName() const {
  std::string prefix;
  if (fStatus == 50)
    prefix = "Trust ";
  else if (fStatus == 60)
    prefix = "Corp ";
  else
    prefix = RelStatusCaption(fRelStatus) + " ";
  return "*" + prefix + SecuredNameCode(fFirstName + " " + fLastName, fBirthday) + "*";
}

std::string TParticipant::GetFirstName() const {
  std::string r = TParty::GetFirstName();
  if (IsFrenchLanguage && ID < 2 && (fStatus == 10 || fStatus == 20 || ID == PARTY_ID_NONPARTY) &&
      FrenchNameList != nullptr) {
    // The list is searched by the stored name without its spaces, so "Joint Account" is looked up
    // as "JointAccount". If nothing is found, the name from TParty stays.
    std::string key;
    for (char c : fFirstName)
      if (c != ' ') key += c;
    std::string fr = FrenchNameList->Values(key);
    if (!fr.empty()) r = fr;
  }
  // Masking comes last so that it also replaces a name changed above.
  if ((KeepConfidential || ImpKeepConfidential) && IsRealParty()) r = SecuredFirstName();
  return r;
}

// An empty last name stays empty when masked, so FullName does not append the placeholder for a
// party that has none.
std::string TParticipant::GetLastName() const {
  std::string r = TParty::GetLastName();
  if ((KeepConfidential || ImpKeepConfidential) && !r.empty() && IsRealParty())
    r = "*Secured Last Name*";
  return r;
}

TColor TParticipant::Color() const {
  if (ID == PARTY_ID_CHARITY) return GetColorSetColor(CHARITY_COLOR_SLOT);
  return FColor;
}

// A stored 0 means no date was given, and the participant's own birthday is used in its place.
TDateTime TParticipant::DeceasedSpouseDOB() const {
  return fDeceasedSpouseDOB == 0 ? fBirthday : fDeceasedSpouseDOB;
}

int TParticipant::DeceasedSpouseAgeInDate(TDateTime Date) const {
  return CompletedYearsBetween(DeceasedSpouseDOB(), Date);
}

int TParticipant::AgeInDateOld(TDateTime Date) const {
  return CompletedYearsBetween(BirthdayOld, Date);
}

std::uint8_t TParticipant::FinYearEndMonth(int) const { return fFinYearEndMonth; }
std::uint8_t TParticipant::FinYearEndDay(int) const { return fFinYearEndDay; }
int TParticipant::GetCurrentYear() const { return YearOf(CurDate); }
int TParticipant::NewRulesStartYear() const { return 2019; }

// ---------------------------------------------------------------------------------------------
// TParticipant: property row 0

namespace {

// Two delimiters nest here: ";" separates the parties and "|" the fields within one. Null slots
// are skipped, so the list read back can be shorter.
std::string EncodeParties(const TPartyList& list) {
  std::string r;
  for (int i = 0; i < list.Count(); ++i) {
    const TParty* p = list.Get(i);
    if (p == nullptr) continue;
    r += ";";
    r += p->Encode('|');
  }
  return r;
}

// Every non-empty token of a delimited text (first character the delimiter).
std::vector<std::string> DelimitedTokens(const std::string& text) {
  std::string s = text;
  std::string d = OpenDelimited(s);
  std::vector<std::string> r;
  // Each ExtractToken call shortens the text, which ends the loop. Empty tokens are dropped, so
  // ";a;;b" gives just "a" and "b".
  while (!s.empty()) {
    std::string t = ExtractToken(s, d);
    if (!t.empty()) r.push_back(std::move(t));
  }
  return r;
}

// Appends to the list without clearing it, unlike the entry codecs below; a caller that wants
// replacement clears it first. Parent is set here because the text does not carry it, and
// ownership of each party passes to the list.
void DecodeParties(const std::string& text, TPartyList& list, TParticipant* parent) {
  for (const std::string& t : DelimitedTokens(text)) {
    auto p = std::make_unique<TParty>();
    p->Decode(t);
    p->Parent = parent;
    list.Add(std::move(p));
  }
}

}  // namespace

// These two wrappers make the file-local helpers reachable from other sources through the
// partyrows namespace.
std::string partyrows::EncodePartyListText(const TPartyList& list) { return EncodeParties(list); }
void partyrows::DecodePartyListText(const std::string& text, TPartyList& list,
                                    TParticipant* parent) {
  DecodeParties(text, list, parent);
}

namespace {

// The codecs of the participant's list entries. Each reader replaces the list's content.

// Links: ";" and each link's Encode with "|"; a link read is a participant link until its text
// names its kind.
struct PropUIDLinks {
  static std::string Encode(const TUIDLinkList& v) {
    std::string links;
    for (int i = 0; i < v.Count(); ++i) links += ";" + v.Get(i)->Encode('|');
    return links;
  }
  static void Decode(TUIDLinkList& v, const std::string& entry, const TPropValue&, TParticipant&) {
    v.Clear();
    for (const std::string& t : DelimitedTokens(entry)) {
      auto link = std::make_unique<TUIDLink>(UIDLINK_Participant);
      link->Decode(t);
      v.Add(std::move(link));
    }
  }
};

// Relation records: ";" and each record's Encode with "|".
struct PropRelations {
  static std::string Encode(const TRelList& v) {
    std::string rels;
    for (int i = 0; i < v.Count(); ++i) rels += ";" + v.Get(i)->Encode("|");
    return rels;
  }
  static void Decode(TRelList& v, const std::string& entry, const TPropValue&, TParticipant&) {
    v.Clear();
    for (const std::string& t : DelimitedTokens(entry)) {
      // Each text gets a new record, because TRelToParty::Decode keeps the present value where a
      // token is empty.
      auto rec = std::make_unique<TRelToParty>();
      rec->Decode(t);
      v.Add(std::move(rec));
    }
  }
};

// Defaults that depend on the person or on the current year.
double DefaultLifeExpYear(const TParticipant& p) { return p.LifeExpYear(); }
// Passed to the table as a function, so CurYear is read when the default is needed. The table is
// constexpr and could not hold a value that is known only at run time.
double DefaultCurYear(const TParticipant&) { return CurYear; }

using F = TPropFields<TParticipant>;
using P = TParticipant;

// Property row 0 of every participant: 60 entries.
constexpr TPropField<TParticipant> kParticipantRow0[] = {
    F::Field<&P::UID, PropInt62>(0),
    F::Field<&P::Company, PropText>(1),
    F::Field<&P::Addr1, PropText>(2),
    F::Field<&P::Addr2, PropText>(3),
    F::Field<&P::City, PropText>(4),
    F::Field<&P::Phone, PropText>(5),
    F::Field<&P::Fax, PropText>(6),
    F::Field<&P::Email, PropText>(7),
    F::Field<&P::LifeVals, PropText>(8),
    F::Field<&P::Accountants, PropAdvisers>(9),
    F::Field<&P::Lawyers, PropAdvisers>(10),
    F::Field<&P::UidLinks, PropUIDLinks>(11),
    F::Field<&P::fFinYearEndMonth, PropInt62>(12, 12),  // 0 reads as December
    F::Field<&P::fFinYearEndDay, PropInt62>(13, 31),    // 0 reads as the 31st
    F::Field<&P::IsDead, PropBoolM1>(14),
    F::Field<&P::IncomeVals, PropAsString>(15),
    F::Field<&P::RelList, PropRelations>(16),
    F::Field<&P::OutputUntil, PropInt>(17, &DefaultLifeExpYear),
    F::Field<&P::NonResident, PropBoolM1>(18),
    F::Field<&P::ImpData, PropAsString>(19),
    F::Field<&P::EducationPayers, PropText>(20),
    F::Field<&P::KXColor, PropInt>(21, 16777215),
    F::Field<&P::WebPartyID, PropInt>(22, -1),
    F::Field<&P::LivingTogether, PropBoolM1>(23),
    F::Field<&P::YearSpouseDied, PropInt>(24, -1),
    F::Field<&P::Blind, PropBoolM1>(25),
    F::Field<&P::Citizenship, PropInt>(26, 0),
    F::Field<&P::ImpFromFDFProps, PropText>(27),
    F::Field<&P::RetAge, PropInt>(28, 0),
    F::Field<&P::UseRRSPLimit, PropText>(29),
    F::Field<&P::ExpensProcByYear, PropText>(30),
    F::Field<&P::fRequiresCaregiver, PropBool01>(31),
    F::Field<&P::SecondTaxStatus, PropInt>(32, 0),
    F::Field<&P::OtherPartySpouseID, PropInt>(33, 0),
    F::Field<&P::TaxBracketIndex, PropInt>(34, 1),
    F::Field<&P::NetIncomeVals, PropAsString>(35),
    F::Field<&P::ApplyTOSI24, PropBoolM1>(36),
    F::Field<&P::ApplyTOSI, PropBoolM1>(37),
    F::Field<&P::ImpKeepConfidential, PropBoolM1>(38),
    F::Field<&P::ApplyTOSI65, PropBoolM1>(39),
    F::Field<&P::SpouseIDinRJ, PropInt>(40, -1),
    F::Field<&P::InternationalTaxRatesFed, PropAsString>(41),
    F::Field<&P::InternationalTaxRatesProv, PropAsString>(42),
    F::Field<&P::DoNotApplyIncomeTaxes, PropBoolM1>(43),
    F::Field<&P::ApplyInternationalTaxes, PropBoolM1>(44),
    F::Field<&P::FinPlaners, PropAdvisers>(45),
    F::Field<&P::ApplyInternationalTaxesFrom, PropInt>(46, &DefaultCurYear),
    F::Field<&P::ApplyInternationalTaxesUntil, PropInt>(47, 0),
    F::Field<&P::TaxBracketIndexApplyFrom, PropInt>(48, &DefaultCurYear),
    F::Field<&P::TaxBracketIndexApplyTo, PropInt>(49, &DefaultLifeExpYear),
    F::Field<&P::RRIFMeltdownFirstYear, PropInt>(50, -1),
    F::Field<&P::RRIFMeltdownLastYear, PropInt>(51, -1),
    F::Field<&P::ImportRJPN, PropBoolM1>(52),
    F::Field<&P::ImportGQPN, PropBoolM1>(53),
    F::Field<&P::LastYearSalaryVal, PropFloat>(54, 0),
    F::Field<&P::LastYearBonusVal, PropFloat>(55, 0),
    F::Field<&P::RRIFOverWDTaxBracketIndex, PropInt>(56, 0),
    F::Field<&P::RRIFOverWDFirstYear, PropInt>(57, &DefaultCurYear),
    F::Field<&P::RRIFOverWDLastYear, PropInt>(58, &DefaultLifeExpYear),
    F::Field<&P::fDeceasedSpouseDOB, PropFloat>(59, 0),
};
// Stops the build if an index is repeated or the row's length is not 60. To add an entry, use
// index 60 and raise both counts to 61; keep the existing indexes, as they are the positions in
// stored rows.
static_assert(std::size(kParticipantRow0) == 60 && PropIndexesDistinct(kParticipantRow0) &&
                  PropRowLength<TParticipant>(kParticipantRow0) == 60,
              "row 0 of a participant names each of its 60 entries once");

}  // namespace

void TParticipant::EncodeProps(TStrArray2& AProps) const {
  // Grows the array to at least three rows but does not shrink a longer one. Just row 0 is written
  // here; the others keep what they hold.
  if (AProps.size() < 3) AProps.resize(3);
  EncodePropRow<TParticipant>(kParticipantRow0, *this, AProps[0]);
}

void TParticipant::DecodeProps(const TStrArray2& AProps) {
  // With no rows at all the participant keeps its present values and no defaults are applied.
  if (AProps.empty()) return;
  DecodePropRow<TParticipant>(kParticipantRow0, *this, AProps[0]);
}

// ---------------------------------------------------------------------------------------------
// The class of a participant record

std::unique_ptr<TParticipant> NewParticipantForRecord(std::uint8_t Status, std::uint8_t RelStatus,
                                                      TProduct Product) {
  // Status is tested before the relation, so status 40 gives a TCorpParticipant even with relation
  // 170. Status 60 does so only for PROD_GQ; with another product and relation 150 it goes on to
  // the switch and becomes a TCorporation.
  if (Status == 40 || (Status == 60 && Product == PROD_GQ))
    return std::make_unique<TCorpParticipant>();
  // Relations not listed here, including the ordinary family ones, get the plain TParticipant, so
  // the result is not null.
  switch (RelStatus) {
    case 150: return std::make_unique<TCorporation>();
    case 160: case 161: return std::make_unique<TJointVenture>();
    case 170: return std::make_unique<TTrust>();
    default: return std::make_unique<TParticipant>();
  }
}

}  // namespace zq
