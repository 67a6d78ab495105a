// Parties and participants: text forms, property row 0, names, ages, links, relations, packed
// settings and person rules.
#include "foundation/ZQFnParty.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <typeinfo>

#include "foundation/QvCrypt.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_Attitudes.h"
#include "foundation/ZQFnDecl_Config.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQText.h"

namespace zq {
namespace {

using namespace zq::literals;

// Sets the language switch for a test and restores it.
class FrenchGuard {
public:
  // The old value is saved by the initializer before the body overwrites the switch.
  explicit FrenchGuard(bool on) : fOld(IsFrenchLanguage) { IsFrenchLanguage = on; }
  // Runs on every way out of the scope, including a failed ASSERT, so the language does not leak
  // into later tests.
  ~FrenchGuard() { IsFrenchLanguage = fOld; }

private:
  bool fOld;
};

// The empty record shows which fields are numbers: those are written as 0, while empty strings
// leave two delimiters side by side.
TEST(TPartyText, EncodeWritesOneDelimiterBeforeEachOf18Fields) {
  // 18 fields, each after one delimiter: 18 delimiters in all, the last field (web site) empty.
  // Decode reads the same layout (first character = delimiter, empty token before it dropped).
  TParty p;
  p.ID = 5;
  const std::string text = p.Encode('|');
  EXPECT_EQ(text, "|5|0||||0|0|0|||||0|||||");
  EXPECT_EQ(std::count(text.begin(), text.end(), '|'), 18);
  TParty q;
  q.Decode(text);
  EXPECT_EQ(q.ID, 5);
  EXPECT_EQ(q.Encode('|'), text);
}

TEST(TPartyText, FullRecordRoundTripsAndEmptyTextClears) {
  TParty p;
  p.ID = -7;
  // Above the range of a signed 32-bit integer, so it comes back right only if it is handled as
  // unsigned.
  p.UID = 4000000000u;
  p.fFirstName = std::string("Amélie"_cp);
  p.fLastName = "Roy";
  p.Initials = "AR";
  // The half day shows that the fraction of a date survives the text form.
  p.fBirthday = 29221.5;
  p.LifeExp = 60000;
  p.Gender = FEMALE;
  p.Company = "Acme";
  p.Addr1 = "1 Main";
  p.Addr2 = "Suite 2";
  p.City = std::string("Québec"_cp);
  p.Province = 9;
  p.PC = "G1A 1A1";
  p.Phone = "555";
  p.Fax = "556";
  p.Email = "a@b.c";
  p.WebSite = "w.c";
  // None of the values contains any of these characters, so each of them can part the fields.
  for (char d : {'|', ';', ','}) {
    SCOPED_TRACE(d);
    TParty q;
    q.Decode(p.Encode(d));
    EXPECT_EQ(q.Encode(d), p.Encode(d));
    EXPECT_EQ(q.UID, 4000000000u);
    EXPECT_EQ(q.fFirstName, p.fFirstName);
    EXPECT_DOUBLE_EQ(q.fBirthday, 29221.5);
    EXPECT_EQ(q.Gender, FEMALE);
    EXPECT_EQ(q.WebSite, "w.c");
  }
  TParty q;
  q.Decode(p.Encode('|'));
  // The record is filled first, so that the zeros and empty strings below prove a reset and not
  // just the initial state.
  q.Decode("");
  EXPECT_EQ(q.ID, 0);
  EXPECT_EQ(q.UID, 0u);
  EXPECT_EQ(q.fFirstName, "");
  EXPECT_EQ(q.City, "");
  EXPECT_EQ(q.fBirthday, 0);
  EXPECT_EQ(q.LifeExp, 0);
  // Assign and Clone go through the text form with "|" and copy JustImported.
  p.JustImported = true;
  std::unique_ptr<TParty> c = p.Clone();
  EXPECT_EQ(c->Encode('|'), p.Encode('|'));
  // Checked apart from the text, which does not contain this flag.
  EXPECT_TRUE(c->JustImported);
}

// A birthday on 29 February falls on the 28th in a year that is not a leap year, such as 2021, and
// on the 29th again in 2024.
TEST(TPartyAges, DatesAndCompletedYears) {
  TParty p;
  p.fBirthday = EncodeDate(2020, 2, 29);
  EXPECT_EQ(p.BirthdayDate(1), EncodeDate(2021, 2, 28));
  EXPECT_EQ(p.BirthdayDate(4), EncodeDate(2024, 2, 29));
  EXPECT_EQ(p.YearAtAge(3), 2023);
  // The plain difference of the years, 2019 - 2020; it may be negative.
  EXPECT_EQ(p.AgeInYear(2019), -1);

  struct Case {
    // Dates before the birthday count completed years as well, without a sign, so 1982 gives 3 for
    // someone born in 1985.
    TDateTime birthday, date;
    int age;
  } cases[] = {
      {EncodeDate(1985, 6, 10), EncodeDate(2025, 6, 9), 39},   // day before the 40th birthday
      {EncodeDate(1985, 6, 10), EncodeDate(2025, 6, 10), 40},  // on it
      {EncodeDate(1985, 6, 10), EncodeDate(1982, 6, 9), 3},    // 3 years and a day before birth
      {EncodeDate(1985, 6, 10), EncodeDate(1985, 5, 31), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    p.fBirthday = c.birthday;
    EXPECT_EQ(p.AgeInDate(c.date), c.age);
  }
  p.fBirthday = EncodeDate(1985, 6, 10);
  // On 1 January the birthday in June is still to come, hence 39 although the person turns 40 that
  // year.
  EXPECT_EQ(p.AgeInTheBeginningOfTheYear(2025), 39);
  // Needed by the next three checks: the year of this date is the last one with an age, 2070 -
  // 1985 = 85, and later years show a dash.
  p.LifeExp = EncodeDate(2070, 3, 1);
  EXPECT_EQ(p.AgeInYearStr(2070), "85");
  EXPECT_EQ(p.AgeInYearStr(2071), "-");
  EXPECT_EQ(p.LastAutoWDYear(), 2070);
}

// A participant with every field of property row 0 away from its initial value.
void FillParticipant(TParticipant& p) {
  // Shared by the row test and the clone test. A field that is not written, or is read from the
  // wrong entry, shows up as a difference because its value is not the initial one.
  p.UID = 123456;
  p.Company = "Co";
  p.Addr1 = "A1";
  p.Addr2 = "A2";
  p.City = "Ci";
  p.Phone = "Ph";
  p.Fax = "Fx";
  p.Email = "Em";
  p.LifeVals = "0123456789ABCDEF0123";
  // The Parent pointer refers to p itself, so p must stay at its address while it holds these
  // advisers.
  auto adviser = [&](TPartyList& l, std::int32_t id, const char* name) {
    auto a = std::make_unique<TParty>();
    a->ID = id;
    a->fFirstName = name;
    a->Parent = &p;
    l.Add(std::move(a));
  };
  adviser(p.Accountants, 7, "Ann");
  adviser(p.Accountants, 8, "Bob");
  adviser(p.Lawyers, 9, "Cy");
  adviser(p.FinPlaners, 10, "Di");
  auto link = std::make_unique<TUIDLink>(UIDLINK_Item);
  link->Data = {1, 2, 3, 4};
  p.UidLinks.Add(std::move(link));
  p.fFinYearEndMonth = 6;
  p.fFinYearEndDay = 30;
  p.IsDead = p.NonResident = p.LivingTogether = p.Blind = true;
  p.ApplyTOSI24 = p.ApplyTOSI = p.ImpKeepConfidential = p.ApplyTOSI65 = true;
  p.DoNotApplyIncomeTaxes = p.ApplyInternationalTaxes = p.ImportRJPN = p.ImportGQPN = true;
  p.IncomeVals.PutVal(2024, 1.5);
  p.NetIncomeVals.PutVal(2025, 2);
  p.InternationalTaxRatesFed.PutVal(1, 0.25);
  p.InternationalTaxRatesProv.PutVal(2, 0.125);
  p.RelList.SetRel(77, 4);
  p.OutputUntil = 2090;
  p.KXColor = 255;
  p.WebPartyID = 12;
  p.YearSpouseDied = 2001;
  p.Citizenship = STAT_CIT_USRES;
  p.RetAge = 65;
  p.SecondTaxStatus = 6;
  p.OtherPartySpouseID = 3;
  p.TaxBracketIndex = 2;
  p.SpouseIDinRJ = 4;
  p.ApplyInternationalTaxesFrom = 2026;
  p.ApplyInternationalTaxesUntil = 2030;
  p.TaxBracketIndexApplyFrom = 2027;
  p.TaxBracketIndexApplyTo = 2040;
  p.RRIFMeltdownFirstYear = 2028;
  p.RRIFMeltdownLastYear = 2035;
  p.RRIFOverWDTaxBracketIndex = 3;
  p.RRIFOverWDFirstYear = 2029;
  p.RRIFOverWDLastYear = 2036;
  p.ImpData.TrType = 3;
  p.ImpData.TrClass = 2;
  p.EducationPayers = "EP";
  p.ImpFromFDFProps = "FDF";
  p.UseRRSPLimit = "U";
  p.ExpensProcByYear = "X";
  p.fRequiresCaregiver = true;
  p.LastYearSalaryVal = 50000.5;
  p.LastYearBonusVal = 100;
  p.fDeceasedSpouseDOB = 20000;
}

// The row is checked entry by entry first, because a round trip alone would not notice a writer
// and a reader that agree on a wrong place or encoding.
TEST(TParticipantRows, FullRowRoundTripsWithItsBooleanEncodings) {
  TParticipant p;
  FillParticipant(p);
  TStrArray2 rows;
  p.EncodeProps(rows);
  ASSERT_EQ(rows.size(), 3u);
  ASSERT_EQ(rows[0].size(), 60u);
  EXPECT_TRUE(rows[1].empty());
  EXPECT_TRUE(rows[2].empty());
  const auto& r = rows[0];
  EXPECT_EQ(r[0], IntToStr62(123456));
  // Two levels of delimiters: a semicolon before each adviser, and inside it the party's own text
  // with bars.
  EXPECT_EQ(r[9], ";|7|0|Ann|||0|0|0|||||0|||||;|8|0|Bob|||0|0|0|||||0|||||");
  EXPECT_EQ(r[11], ";|2|1|2|3|4");
  EXPECT_EQ(r[12], "6");
  EXPECT_EQ(r[13], "U");  // 30 in base 62
  EXPECT_EQ(r[14], "-1");  // the "-1"/"0" Booleans
  EXPECT_EQ(r[53], "-1");
  EXPECT_EQ(r[31], "1");  // RequiresCaregiver is written "1"/"0"
  EXPECT_EQ(r[15], "2024:1.5");
  EXPECT_EQ(r[16], ";|F1|4");  // 77 in base 62, least significant digit first
  EXPECT_EQ(r[19], "3,2");
  EXPECT_EQ(r[54], "50000.5");

  // Encoding again and comparing whole rows covers the entries that are not checked one by one.
  TParticipant q;
  q.DecodeProps(rows);
  TStrArray2 again;
  q.EncodeProps(again);
  EXPECT_EQ(again, rows);
  ASSERT_EQ(q.Accountants.Count(), 2);
  EXPECT_EQ(q.Accountants.Get(1)->GetFirstName(), "Bob");
  // The reader sets the parent to the participant being filled; the address of p is not carried
  // along.
  EXPECT_EQ(q.Accountants.Get(1)->Parent, &q);
  EXPECT_TRUE(q.Accountants.Owns(0));
  EXPECT_EQ(q.RelList.FindRel(77), 4);
  EXPECT_EQ(q.UidLinks.Get(0)->LinkType, UIDLINK_Item);

  // Readers take any non-zero number as true, whichever encoding an entry is written in.
  rows[0][14] = "1";
  // Entries 14 and 31 now use each other's encoding of true.
  rows[0][31] = "-1";
  rows[0][23] = "0";
  q.DecodeProps(rows);
  EXPECT_TRUE(q.IsDead);
  EXPECT_TRUE(q.fRequiresCaregiver);
  EXPECT_FALSE(q.LivingTogether);
}

TEST(TParticipantRows, EmptyRecordRoundTripsAndShortRowTakesDefaults) {
  // Fixes today's date, since several missing first years default to the current year, here 2025.
  TCurDateGuard date(EncodeDate(2025, 5, 1));
  TParticipant empty;
  TStrArray2 rows;
  empty.EncodeProps(rows);
  TParticipant q;
  q.DecodeProps(rows);
  TStrArray2 again;
  q.EncodeProps(again);
  EXPECT_EQ(again, rows);

  // A row of 9 entries: everything beyond takes the defaults of the reader.
  TParticipant p;
  // Set before the row is read, because the reader takes the default last years from it: 2080 for
  // OutputUntil, TaxBracketIndexApplyTo and RRIFOverWDLastYear.
  p.LifeExp = EncodeDate(2080, 7, 1);
  TStrArray2 shortRows{{"0", "", "", "", "", "", "", "", "55555"}};
  p.DecodeProps(shortRows);
  EXPECT_EQ(p.fFinYearEndMonth, 12);
  EXPECT_EQ(p.fFinYearEndDay, 31);
  EXPECT_EQ(p.KXColor, 16777215);
  EXPECT_EQ(p.WebPartyID, -1);
  EXPECT_EQ(p.YearSpouseDied, -1);
  EXPECT_EQ(p.TaxBracketIndex, 1);
  EXPECT_EQ(p.SpouseIDinRJ, -1);
  EXPECT_EQ(p.RRIFMeltdownFirstYear, -1);
  EXPECT_EQ(p.RRIFMeltdownLastYear, -1);
  EXPECT_EQ(p.OutputUntil, 2080);
  EXPECT_EQ(p.TaxBracketIndexApplyFrom, 2025);
  EXPECT_EQ(p.TaxBracketIndexApplyTo, 2080);
  EXPECT_EQ(p.ApplyInternationalTaxesFrom, 2025);
  // The exception among the last years: it defaults to 0 and not to the year of LifeExp.
  EXPECT_EQ(p.ApplyInternationalTaxesUntil, 0);
  EXPECT_EQ(p.RRIFOverWDFirstYear, 2025);
  EXPECT_EQ(p.RRIFOverWDLastYear, 2080);
  EXPECT_EQ(p.LifeVals, "55555");

  // An empty array changes nothing.
  p.RetAge = 61;
  p.DecodeProps(TStrArray2{});
  EXPECT_EQ(p.RetAge, 61);
}

TEST(TParticipantRows, AdviserListTextMakesPartiesInOrder) {
  TParticipant p;
  // One row of 60 empty entries, not 60 rows.
  TStrArray2 rows{std::vector<std::string>(60)};
  // The first character names the delimiter at each level: the semicolon parts the advisers, the
  // bar their fields. The records stop after the first name, so the fields after it stay empty or
  // zero.
  rows[0][9] = ";|7|a|Ann;|8|b|Bob";
  p.DecodeProps(rows);
  ASSERT_EQ(p.Accountants.Count(), 2);
  const TParty* a = p.Accountants.Get(0);
  const TParty* b = p.Accountants.Get(1);
  EXPECT_EQ(a->ID, 7);
  // The ID is read as a decimal number, but the UID in base 62.
  EXPECT_EQ(a->UID, std::uint32_t(StrToInt62("a")));
  EXPECT_EQ(a->GetFirstName(), "Ann");
  EXPECT_EQ(a->fLastName, "");
  EXPECT_EQ(a->fBirthday, 0);
  EXPECT_EQ(b->ID, 8);
  EXPECT_EQ(b->UID, std::uint32_t(StrToInt62("b")));
  EXPECT_EQ(b->GetFirstName(), "Bob");
  EXPECT_EQ(b->Parent, &p);
}

// A placeholder gets its translated name, other parties keep their own, and confidential ones show
// a word for the relation plus a code. Status 10 keeps its names readable even when the party is
// confidential.
TEST(TParticipantNames, PlaceholdersConfidentialAndSecuredNames) {
  FrenchGuard french(true);
  // The list is global, so the line's index is kept and the entry is removed after the loop. The
  // checks in the loop are EXPECT and not ASSERT, so a failure cannot jump over that removal.
  const int nameLine = FrenchNameList->Add("NonParty=Aucune partie");
  struct Case {
    const char* what;
    std::int32_t id;
    std::uint8_t status, rel;
    bool confidential;
    const char* first;
    const char* last;
  } cases[] = {
      {"placeholder by ID, French", 1, 1, 1, false, "Aucune partie", "Lee"},
      {"placeholder status 10, French, confidential", 0, 10, 1, true, "Aucune partie", "Lee"},
      {"ID 2 is never a placeholder", 2, 10, 1, false, "Non Party", "Lee"},
      {"confidential child", 5, 2, 4, true, "*Child Q7kk*", "*Secured Last Name*"},
      {"confidential trust", 5, 50, 170, true, "*Trust Q7kk*", "*Secured Last Name*"},
      {"confidential corporation", 5, 60, 150, true, "*Corp Q7kk*", "*Secured Last Name*"},
      {"relation without caption", 5, 2, 99, true, "* Q7kk*", "*Secured Last Name*"},
      {"status 10 keeps plain names", 5, 10, 4, true, "Non Party", "Lee"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TParticipant p;
    p.ID = c.id;
    p.fStatus = c.status;
    p.fRelStatus = c.rel;
    p.KeepConfidential = c.confidential;
    p.fFirstName = "Non Party";
    p.fLastName = "Lee";
    // The secured code of "Ann Lee" born 1 January 1980: the digits 11111151 (A n n blank L e e
    // give 11 11 11 5 13 11 11, cut to 8) plus day 29221 is 11140372, "Q7kk" in base 62.
    if (c.confidential && c.status != 10) p.fFirstName = "Ann";
    // Part of the secured code, so it must be set before the names are read. Dividing 11140372 by
    // 62 again and again leaves 26, 7, 46 and 46, which are the digits Q, 7, k and k, least
    // significant first.
    p.fBirthday = EncodeDate(1980, 1, 1);
    EXPECT_EQ(p.FirstName(), c.first);
    EXPECT_EQ(p.LastName(), c.last);
  }
  FrenchNameList->Delete(nameLine);

  // ImpKeepConfidential hides names too; an empty last name stays empty.
  TParticipant p;
  p.ID = 4;
  p.fStatus = 1;
  p.fRelStatus = 1;
  // KeepConfidential stays unset here, so this flag alone has to hide the first name.
  p.ImpKeepConfidential = true;
  p.fFirstName = "Ann";
  EXPECT_EQ(p.LastName(), "");
  // Only the relation word is compared; the code after it depends on name and birthday.
  EXPECT_EQ(p.FirstName().substr(0, 8), "*Person ");

  TParty estate;
  estate.ID = PARTY_ID_ESTATE;
  estate.fFirstName = "Succ";
  EXPECT_EQ(estate.FirstName(), "Estate");
  // Changes the switch by hand within the guard's scope; the guard still restores the value from
  // before the test.
  IsFrenchLanguage = false;
  EXPECT_EQ(estate.FirstName(), "Succ");
  estate.fLastName = "X";
  EXPECT_EQ(estate.FullName(), "Succ X");
  EXPECT_EQ(estate.FullNameLastFirst(), "X Succ");
}

// A copy carries the fields of row 0 and some of its own, such as tax status and confidentiality.
// JustImported and the web site are not among them.
TEST(TParticipantAssign, CloneKeepsClassRowsAndCharityColour) {
  TParticipant charity;
  charity.ID = PARTY_ID_CHARITY;
  charity.FColor = 1;
  FillParticipant(charity);
  charity.fStatus = 3;
  charity.FTaxStatus = 7;
  charity.KeepConfidential = true;
  charity.JustImported = true;
  charity.WebSite = "not copied";
  std::unique_ptr<TParticipant> c = charity.CloneParticipant();
  EXPECT_EQ(typeid(*c), typeid(TParticipant));
  // The charity does not keep its stored colour of 1: the copy takes the colour of the charity
  // slot.
  EXPECT_EQ(c->FColor, GetColorSetColor(CHARITY_COLOR_SLOT));
  EXPECT_EQ(c->Color(), charity.Color());
  EXPECT_EQ(c->FTaxStatus, 7);
  EXPECT_TRUE(c->KeepConfidential);
  EXPECT_FALSE(c->JustImported);
  EXPECT_EQ(c->WebSite, "");
  TStrArray2 a, b;
  charity.EncodeProps(a);
  c->EncodeProps(b);
  // Equal rows show that everything FillParticipant sets has reached the copy.
  EXPECT_EQ(a, b);
  EXPECT_NE(c->Accountants.Get(0), charity.Accountants.Get(0));  // the advisers are copies

  TParty plain;
  // A plain party has no participant fields to copy, so assigning it throws.
  EXPECT_THROW(c->Assign(plain), EConvertError);
}

TEST(TUIDLinks, TextFormWordsAndLookups) {
  TUIDLink l;
  // The type comes first, then four words in base 62: A is 10 and b is 37. Tokens after the fourth
  // word are ignored and are not written back.
  l.Decode("|2|A|b|0|0|7|9");
  EXPECT_EQ(l.LinkType, UIDLINK_Item);
  EXPECT_EQ(l.Data, (std::array<std::uint32_t, 4>{10, 37, 0, 0}));
  EXPECT_EQ(l.Encode('|'), "|2|A|b|0|0");
  // A comma works as the delimiter because it is the first character. Words missing from the text
  // become 0, so the earlier 37 does not survive.
  l.Decode(",1,5");
  EXPECT_EQ(l.LinkType, UIDLINK_Participant);
  EXPECT_EQ(l.Data, (std::array<std::uint32_t, 4>{5, 0, 0, 0}));

  TUIDLink w(UIDLINK_Participant);
  // The flag is the lowest bit of word 2. Starting from 6 shows that the other bits are kept: 6,
  // then 7, then 6 again.
  w.Data[2] = 6;
  w.SetisSalLinked(true);
  EXPECT_EQ(w.Data[2], 7u);
  w.SetisSalLinked(false);
  EXPECT_EQ(w.Data[2], 6u);
  EXPECT_FALSE(w.isSalLinked());

  TUIDLink a(UIDLINK_Participant), b(UIDLINK_Participant);
  a.Data = {1, 5, 0, 0};
  b.Data = {1, 5, 0, 9};
  EXPECT_FALSE(a.Equals(b));  // they differ only in word 3
  EXPECT_TRUE(b.Equals(*b.Clone()));

  // The links are added in a fixed order, because the lookups below return positions. The two
  // participant links differ in word 0, 9 against 0, to tell an exact match from a wildcard.
  TUIDLinkList links;
  auto add = [&](TUIDLinkType t, std::array<std::uint32_t, 4> d) {
    auto p = std::make_unique<TUIDLink>(t);
    p->Data = d;
    links.Add(std::move(p));
  };
  add(UIDLINK_Case, {0, 1, 0, 0});
  add(UIDLINK_Participant, {9, 5, 0, 0});
  add(UIDLINK_Participant, {0, 6, 0, 0});
  add(UIDLINK_Item, {9, 44, 0, 0});
  EXPECT_EQ(TUIDLink::IndexOfLink(links, UIDLINK_Participant, 0), 1);  // 0 is a wildcard
  EXPECT_EQ(TUIDLink::IndexOfLink(links, UIDLINK_Participant, 9), 1);
  EXPECT_EQ(TUIDLink::IndexOfLink(links, UIDLINK_Participant, 0, 6), 2);
  // Once word 2 is given as well, 0 is no longer a wildcard: word 0 of the link with 5 is 9, so it
  // does not match. The link {0, 6, 0, 0} matches exactly on the next line.
  EXPECT_EQ(TUIDLink::IndexOfLink(links, UIDLINK_Participant, 0, 5, 0), -1);  // not here
  EXPECT_EQ(TUIDLink::IndexOfLink(links, UIDLINK_Participant, 0, 6, 0), 2);
  EXPECT_EQ(TUIDLink::IndexOfLink(links, *links.Get(2)), 2);
  EXPECT_EQ(TUIDLink::IndexOfLink(links, UIDLINK_Item), 3);
  // Searching by a bare number looks at word 1 of item links only.
  EXPECT_EQ(TUIDLink::IndexOfLink(links, 44u), 3);
  EXPECT_EQ(TUIDLink::IndexOfLink(links, 1u), -1);  // a case link is no item link
  // Finds the participant link with 9 in word 0 and returns its word 1; 0 means there is none.
  EXPECT_EQ(TUIDLink::LinkedPartyUID(links, 9), 5u);
  EXPECT_EQ(TUIDLink::LinkedPartyUID(links, 8), 0u);
}

TEST(TRelations, RecordsListAndImportData) {
  TRelToParty r;
  r.Decode("|5|3");
  EXPECT_EQ(r.PartyUID, 5u);
  EXPECT_EQ(r.RelStat, 3);
  r.Decode("||9");  // an empty token leaves the field
  EXPECT_EQ(r.PartyUID, 5u);
  EXPECT_EQ(r.RelStat, 9);
  // Empty text leaves both fields as they were, unlike TParty, which is reset by it.
  r.Decode("");
  EXPECT_EQ(r.Encode("|"), "|5|9");

  TRelList list;
  list.SetRel(1, 2);
  // SetRel would update the record that exists, so the duplicate is added by hand.
  auto extra = std::make_unique<TRelToParty>();
  extra->PartyUID = 1;
  extra->RelStat = 7;
  list.Add(std::move(extra));
  EXPECT_EQ(list.FindRel(1), 7);  // the later record
  // Both records of the party are updated, so the answer no longer depends on which of them is
  // found.
  list.SetRel(1, 4);
  EXPECT_EQ(list.Get(0)->RelStat, 4);
  EXPECT_EQ(list.Get(1)->RelStat, 4);
  EXPECT_EQ(list.FindRel(2), 0);

  TImpData d;
  // The part missing after the comma reads as 0.
  d.SetAsString("3");
  EXPECT_EQ(d.TrType, 3);
  EXPECT_EQ(d.TrClass, 0);
  d.SetAsString("4,2");
  EXPECT_EQ(d.AsString(), "4,2");
}

// Each number of the text is the token at its place between the commas: an empty token, a token
// that is no number and a place past the text's end read as 0; the first and last places count.
TEST(TParticipantValues, ATaxValueIsTheTokenAtItsPlace) {
  struct Case {
    const char* text;
    // Counts the tokens from 0, so index 2 of "1,2,3" is the last one.
    int index;
    double expected;
  } cases[] = {
      {"", 0, 0},           {"7", 0, 7},           {"7", 1, 0},         {"1,2,3", 0, 1},
      {"1,2,3", 2, 3},      {"1,2,3", 3, 0},       {"1,,3", 1, 0},      {"1,,3", 2, 3},
      {"1,2,", 2, 0},       {"1,2,", 3, 0},        {",5", 1, 5},        {"x,5", 0, 0},
      {"1.5,-2.25", 1, -2.25}, {",,,,,,,,,,,,,,,,,,,,,,,,,26", 25, 26},
  };
  for (const Case& c : cases) {
    // The row is named by text and index together, because several rows share a text.
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.index));
    TParticipant p;
    p.TaxVals = c.text;
    EXPECT_EQ(p.GetTaxVal(TTaxVals(c.index)), c.expected);
  }
}

TEST(TParticipantValues, TaxValuesTaxStatusLifeValuesAttitudes) {
  TParticipant p;
  EXPECT_EQ(p.TaxVals, ",,,,,,,,,,,,,,,1,1,1,,1");
  EXPECT_EQ(p.LifeVals, std::string(20, '5'));
  // Starts from no tokens at all, so the setter has to add the commas up to its own place.
  p.TaxVals.clear();
  // Also sets up the table below: 2030 is the year from which the stored status counts.
  p.SetTaxStatusYear(2030);
  EXPECT_EQ(p.TaxVals, ",,,,,,,,,2030");
  EXPECT_EQ(p.GetTaxVal(TAX_UNUSEDRRSP), 0);
  p.SetTaxVal(TAX_UNUSEDRRSP, 12.5);
  EXPECT_EQ(p.GetTaxVal(TAX_UNUSEDRRSP), 12.5);
  EXPECT_EQ(p.GetTaxVal(TAX_RRIFOVERWITHDRAWAL), 0);

  struct Case {
    std::uint8_t stored;
    // Before 2030 the stored values 1 and 9 read as 4, while 5 is not affected. A year of -1 asks
    // for the stored value itself.
    int year;
    std::uint8_t expected;
  } cases[] = {{1, 2029, 4}, {1, 2030, 1}, {1, -1, 1}, {9, 2029, 4}, {5, 2029, 5}, {5, -1, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    p.SetTaxStatus(c.stored);
    EXPECT_EQ(p.TaxStatus(c.year), c.expected);
  }

  EXPECT_EQ(p.GetLifeVal(25), 0);
  // The text has 20 digits, so five zeros fill places 20 to 24 before the A, which is 10, goes to
  // place 25.
  p.SetLifeVal(25, 10);
  EXPECT_EQ(p.LifeVals, std::string(20, '5') + "00000A");
  EXPECT_EQ(p.GetLifeVal(25), 10);
  p.SetLifeVal(0, 16);  // only the first hexadecimal digit of "10"
  EXPECT_EQ(p.LifeVals[0], '1');
  p.LifeVals[1] = 'x';
  // A character that is not a hexadecimal digit reads as 0.
  EXPECT_EQ(p.GetLifeVal(1), 0);

  p.SetAttitude(3, 4);
  // The places in front are filled with zeros, which is not enough for HasAttitude to be true.
  EXPECT_EQ(p.Attitudes, "0004");
  EXPECT_EQ(p.GetAttitude(3), 4);
  EXPECT_EQ(p.GetAttitude(9), 0);
  EXPECT_FALSE(p.HasAttitude());
  p.Attitudes = "1234";
  EXPECT_TRUE(p.HasAttitude());

  p.SetIntrnlTaxRateFed(ITAX_CG, 0.2);
  EXPECT_EQ(p.GetIntrnlTaxRateFed(ITAX_CG), 0.2);
  // Federal and provincial rates are kept apart, so setting one leaves the other at 0.
  EXPECT_EQ(p.GetIntrnlTaxRateProv(ITAX_CG), 0);
}

// The rows come in near pairs, so that one changed input explains each changed answer. A child of
// 17 is eligible and one of 18 is not, unless it is infirm and needs a caregiver. A partner may
// need a caregiver only when disabled.
TEST(TParticipantRules, PersonRulesAsTable) {
  struct Case {
    const char* what;
    std::uint8_t status, rel, taxStatus;
    bool disabled, infirm, caregiver;
    // Turned into a birthday on 1 March of 2025 minus the age, so the age is reached within that
    // year.
    int age;  // in 2025
    bool householdDepChild, householdDepParent, educationChild, autoCalc, caregiverAllowed,
        eligible2025;
  } cases[] = {
      {"household child 17", 2, 4, 5, false, false, false, 17, true, false, true, true, true, true},
      {"household child 18", 2, 4, 5, false, false, false, 18, true, false, true, true, true, false},
      {"infirm child 18 with caregiver", 2, 4, 5, false, true, true, 18, true, false, true, true,
       true, true},
      {"household parent", 2, 6, 5, false, false, false, 70, false, true, false, true, true, true},
      {"other party child", 3, 4, 5, false, false, false, 10, false, false, true, true, true, false},
      {"grandchild not dependent", 2, 5, 6, false, false, false, 10, false, false, true, false, true,
       false},
      {"disabled partner", 1, 2, 1, true, false, false, 50, false, false, false, true, true, false},
      {"partner", 1, 2, 1, false, false, false, 50, false, false, false, true, false, false},
      {"unrelated dependant", 2, 9, 5, false, false, false, 20, false, false, true, false, false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TParticipant p;
    p.fStatus = c.status;
    p.fRelStatus = c.rel;
    p.FTaxStatus = c.taxStatus;
    p.fDisabled = c.disabled;
    p.fInFirm = c.infirm;
    p.fRequiresCaregiver = c.caregiver;
    p.fBirthday = EncodeDate(2025 - c.age, 3, 1);
    EXPECT_EQ(p.HouseholdDependantChild(), c.householdDepChild);
    EXPECT_EQ(p.HouseholdDependantParent(), c.householdDepParent);
    EXPECT_EQ(p.IsEducationChild(), c.educationChild);
    EXPECT_EQ(p.AutoCalculationsAllowed(), c.autoCalc);
    EXPECT_EQ(p.CanBeRequiresCaregiver(), c.caregiverAllowed);
    EXPECT_EQ(p.CanBeEligibleDependant(2025), c.eligible2025);
  }

  TParticipant p;
  p.fBirthday = EncodeDate(2007, 1, 1);
  // The same person in the same year gives different answers, because the age limit depends on the
  // province code.
  EXPECT_FALSE(p.IsMinor(2025, 892));  // 18 in Ontario
  EXPECT_TRUE(p.IsMinor(2025, 886));   // 18 in British Columbia
  p.fDisabled = true;
  // Follows the same limit: the disabled person is allowed where 18 is of age and refused where it
  // is not.
  EXPECT_TRUE(p.RDSPAllowed(2025, 892));
  EXPECT_FALSE(p.RDSPAllowed(2025, 886));

  // With a first year but no last year set, the taxes apply without an end, so 2100 still counts.
  // Once 2030 is set as the last year it is included and 2031 is not.
  p.ApplyInternationalTaxes = true;
  p.ApplyInternationalTaxesFrom = 2025;
  EXPECT_FALSE(p.ApplyInternationalTaxesForYear(2024));
  EXPECT_TRUE(p.ApplyInternationalTaxesForYear(2025));
  EXPECT_TRUE(p.ApplyInternationalTaxesForYear(2100));
  p.ApplyInternationalTaxesUntil = 2030;
  EXPECT_TRUE(p.ApplyInternationalTaxesForYear(2030));
  EXPECT_FALSE(p.ApplyInternationalTaxesForYear(2031));
  EXPECT_FALSE(p.DoNotApplyIncomeTaxesForYear(2026));
  // International taxes in force are enough to stop this calculation, even though
  // DoNotApplyIncomeTaxesForYear is false for the same year.
  EXPECT_TRUE(p.DoNotCalculateT1TaxesForYear(2026));

  p.SetTaxVal(TAX_RETWDAUTO, 1);
  p.SetTaxVal(TAX_OPTOASWDAUTO, 1);
  // Holds the OAS option back in 2029, which already lies within the bracket range of 2025 to
  // 2040. That range in turn ends the option in 2041.
  p.FirstOASYear = 2030;
  p.TaxBracketIndexApplyFrom = 2025;
  p.TaxBracketIndexApplyTo = 2040;
  EXPECT_FALSE(p.OptimizeOASChecked(2029));
  EXPECT_TRUE(p.OptimizeOASChecked(2030));
  EXPECT_FALSE(p.OptimizeOASChecked(2041));
  // The tax option has its own switch, which is set just below; it then holds from 2025 and does
  // not wait for the first OAS year.
  EXPECT_FALSE(p.OptimizeTaxChecked(2030));
  p.SetTaxVal(TAX_OPTINCWDAUTO, 1);
  EXPECT_TRUE(p.OptimizeTaxChecked(2025));
}

TEST(TParticipantRules, RiskBandsAndGroupScores) {
  TAttitudeList attitudes;
  FillAttitudeList(attitudes);
  // Statements 7 and 11 (inverse) and 22 (not inverse) make the risk group: the score is
  // (5 - a7) + (5 - a11) + (a22 - 1), times 25 / 3.
  struct Case {
    // Answers as digit characters at the places of the three statements. For 3, 3 and 4 the score
    // is (2 + 2 + 3) * 25 / 3 = 58.33, rounded to 58.3.
    char a7, a11, a22;
    double score;
    const char* band;
  } cases[] = {
      {'3', '3', '3', 50.0, "Low"},  {'3', '3', '4', 58.3, "Low"},  {'3', '3', '5', 66.7, "High"},
      {'2', '3', '5', 75.0, "High"}, {'1', '3', '5', 83.3, "Avge"}, {'1', '1', '5', 100, "Avge"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score);
    TParticipant p;
    // 27 answers reach past statement 22, the last one the group needs; the neutral 3 fills the
    // places that do not matter.
    p.Attitudes = std::string(27, '3');
    p.Attitudes[7] = c.a7;
    p.Attitudes[11] = c.a11;
    p.Attitudes[22] = c.a22;
    EXPECT_DOUBLE_EQ(p.CalcGroupAttitude(5, attitudes), c.score);
    EXPECT_EQ(p.RiskTolerance(attitudes), c.band);
  }
  TParticipant p;
  p.Attitudes = std::string(27, '3');
  // A zero means no answer, and one of these within the risk group leaves no band to show.
  p.Attitudes[11] = '0';
  EXPECT_EQ(p.RiskTolerance(attitudes), "-");
  // 22 answers end at place 21, so statement 22 is missing altogether.
  p.Attitudes = std::string(22, '3');
  EXPECT_EQ(p.RiskTolerance(attitudes), "-");
  // Answers 5, 5, 1 of a group whose first two statements are inverse score 0.
  TAttitudeList custom;
  for (bool inv : {true, true, false}) {
    auto a = std::make_unique<TAttitude>();
    a->grp = 2;
    a->Inv = inv;
    custom.Add(std::move(a));
  }
  p.Attitudes = "551";
  // (5 - 5) + (5 - 5) + (1 - 1) = 0, the lowest score.
  EXPECT_EQ(p.CalcGroupAttitude(2, custom), 0);
  // No statement belongs to group 3, so there is nothing to average.
  EXPECT_THROW(p.CalcGroupAttitude(3, custom), ERangeError);
}

TEST(TParticipantLinks, ExternalPersonAndLinkedParty) {
  TParticipant a, b, c;
  a.UID = 100;
  b.UID = 200;
  c.UID = 300;
  // Word 1 holds the UID the link points at, and the link's type decides what that UID stands for.
  auto link = [](TParticipant& p, TUIDLinkType t, std::uint32_t word1) {
    auto l = std::make_unique<TUIDLink>(t);
    l->Data[1] = word1;
    p.UidLinks.Add(std::move(l));
  };
  link(b, UIDLINK_Item, 55);
  link(b, UIDLINK_Participant, 100);  // b points at a
  link(c, UIDLINK_Case, 200);         // a link of any kind names b
  EXPECT_EQ(b.ExternalPersonUID(), 100u);
  EXPECT_TRUE(b.IsLinkedToExternalPerson());
  EXPECT_FALSE(a.IsLinkedToExternalPerson());
  EXPECT_TRUE(b.LinkedToUID(100));
  // The link to 55 is an item link and names no party.
  EXPECT_FALSE(b.LinkedToUID(55));
  // The list borrows the three participants and is declared after them, so it goes first when the
  // test ends.
  TParticipantList plan;
  plan.Add(&a);
  plan.Add(&b);
  plan.Add(&c);
  // The participant a has no links of its own; the answer comes from searching the plan for a
  // party that points at it.
  EXPECT_EQ(a.FindPartyUIDLinkedToThisParty(plan), 200u);
  EXPECT_EQ(c.FindPartyUIDLinkedToThisParty(plan), 200u);
  // The party b's own link wins, although c points at b as well.
  EXPECT_EQ(b.FindPartyUIDLinkedToThisParty(plan), 100u);
  TParticipant lone;
  lone.UID = 999;
  EXPECT_EQ(lone.FindPartyUIDLinkedToThisParty(plan), 0u);
}

// Corporations and trusts come first, then corporate participants, plain parties, persons and the
// estate. Null entries follow, then status 20, and status 10 comes last. The last group is ordered
// by ID, so 3 stands before 12 although it was added later.
TEST(TPartyListSort, ByKindAsTable) {
  TParticipant personA, personB, estate, p20, p10a, p10b;
  TCorporation corp;
  TTrust trust;
  TParty plain;
  TCorpParticipant employee;
  personA.fStatus = 1;
  personB.fStatus = 2;
  estate.ID = PARTY_ID_ESTATE;
  p20.fStatus = 20;
  p10a.fStatus = 10;
  p10a.ID = 12;
  p10b.fStatus = 10;
  p10b.ID = 3;
  corp.ID = 4;
  trust.ID = 6;

  struct Case {
    const char* what;
    // Null entries are allowed and have a place of their own in the order.
    std::vector<TParty*> in, out;
  } cases[] = {
      {"example", {&personA, &corp, &estate, &trust, &personB},
       {&corp, &trust, &personA, &personB, &estate}},
      {"all kinds",
       {&p10a, nullptr, &p20, &employee, &personA, &p10b, &plain, &trust},
       {&trust, &employee, &plain, &personA, nullptr, &p20, &p10b, &p10a}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TPartyList list;
    for (TParty* p : c.in) list.Add(p);
    list.SortPartiesByType();
    ASSERT_EQ(list.Count(), int(c.out.size()));
    for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.Get(i), c.out[std::size_t(i)]) << i;
  }
  // Owned entries keep their ownership through the sort.
  TPartyList owned;
  owned.Add(&personA);
  // The list owns this corporation but only borrows personA. The sort swaps the two, and the
  // ownership marks have to move along, or the list would free a stack object and leak the
  // corporation.
  owned.Add(std::make_unique<TCorporation>());
  owned.SortPartiesByType();
  EXPECT_TRUE(owned.Owns(0));
  EXPECT_FALSE(owned.Owns(1));
  // Two entries, so index 2 is just past the end.
  EXPECT_THROW(owned.Get(2), EListError);
}

// The relation decides first in most rows: 160 and 161 give a joint venture and 170 a trust.
// Status 60 gives a corporation with relation 150 but a corporate participant with relation 1, and
// status 40 gives a corporate participant even with relation 150.
TEST(TParticipantRecord, ClassByStatusAndRelation) {
  struct Case {
    std::uint8_t status, rel;
    TProduct product;
    // A reference is enough, as the objects typeid returns live until the program ends.
    const std::type_info& cls;
  } cases[] = {
      {40, 150, PROD_RJ, typeid(TCorpParticipant)}, {60, 1, PROD_GQ, typeid(TCorpParticipant)},
      {60, 150, PROD_RJ, typeid(TCorporation)},      {1, 160, PROD_RJ, typeid(TJointVenture)},
      {1, 161, PROD_KX, typeid(TJointVenture)},      {50, 170, PROD_GQ, typeid(TTrust)},
      {1, 1, PROD_KX, typeid(TParticipant)},
  };
  for (const Case& c : cases) {
    // Packs both codes into one number for the failure message: status 40 with relation 150 shows
    // as 40150.
    SCOPED_TRACE(int(c.status) * 1000 + c.rel);
    auto p = NewParticipantForRecord(c.status, c.rel, c.product);
    // The pointer is dereferenced so that typeid gives the class made at run time, not the
    // declared one.
    EXPECT_EQ(typeid(*p), c.cls);
  }
}

}  // namespace
}  // namespace zq
