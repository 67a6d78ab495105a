// Participant codes, packed settings (tax values, life values, attitude answers, international
// taxes), the person rules built on them, attitude scores and the link queries.
#include <cmath>
#include <cstdio>
#include <string_view>

#include "foundation/ZQFnDecl_Attitudes.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQFnParty_Rows.h"
#include "ZQFnDecl_Provinces_Gen.h"

namespace zq {

// ---------------------------------------------------------------------------------------------
// Codes and packed values

std::uint8_t TParticipant::TaxStatus(int Year) const {
  // With status 2 and a status year of 2020, 2019 reads as 4 and 2020 as 2. Callers that pass no
  // year get the stored code whatever the status year is.
  if (Year != -1 && (FTaxStatus == 1 || FTaxStatus == 2 || FTaxStatus == 3 || FTaxStatus == 9) &&
      Year < TaxStatusYear())
    return 4;
  return FTaxStatus;
}

int TParticipant::TaxStatusYear() const {
  // The year is kept as a number among the packed tax values, so it is rounded back to an integer.
  // A missing token gives 0, and then no positive year counts as earlier.
  return static_cast<int>(std::nearbyint(GetTaxVal(TAX_TAXSTATUSYEAR)));
}

void TParticipant::SetTaxStatusYear(int Year) { SetTaxVal(TAX_TAXSTATUSYEAR, Year); }

double TParticipant::GetTaxVal(TTaxVals Index) const {
  // Token Index + 1 as GetNthToken cuts it (a text that ends before it gives none), read in place.
  std::string_view rest = TaxVals, token;
  // n counts the tokens still to be cut and reaches 0 only once the wanted one is in token. With
  // "5,7" and ordinal 1, n starts at 2, the first pass cuts "5", the second cuts "7", and the
  // result is 7.
  int n = int(Index) + 1;
  for (; n > 0 && !rest.empty(); --n) {
    const std::size_t p = rest.find(',');
    if (p == std::string_view::npos) {
      token = rest;
      rest = {};
    } else {
      token = rest.substr(0, p);
      rest.remove_prefix(p + 1);
    }
  }
  // When the text ends early, token still holds the last piece that was cut. The test on n keeps
  // that neighbouring value from being returned in place of 0.
  return StrToFloatDefDot(n == 0 ? token : std::string_view(), 0);
}

void TParticipant::SetTaxVal(TTaxVals Index, double Value) {
  // Tokens count from 1, as in GetTaxVal, so both must keep the same offset. The getter splits at
  // every comma, so the number's text must not contain one.
  SetNthToken(TaxVals, ",", FloatToStrDot(Value), int(Index) + 1);
}

namespace {

int HexDigitOrZero(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

// Pads Text with "0" up to Index + 1 characters and puts Digit at Index.
void PutDigit(std::string& Text, int Index, char Digit) {
  if (Index < 0) return;
  // "12" with Index 4 and digit 7 becomes "12007". The filler zeros read back as 0, just as the
  // missing positions did before.
  if (int(Text.size()) < Index + 1) Text.resize(std::size_t(Index) + 1, '0');
  Text[std::size_t(Index)] = Digit;
}

}  // namespace

int TParticipant::GetLifeVal(int Index) const {
  if (Index < 0 || Index >= int(LifeVals.size())) return 0;
  return HexDigitOrZero(LifeVals[std::size_t(Index)]);
}

void TParticipant::SetLifeVal(int Index, int Value) {
  char buf[16];
  // Only values 0 to 15 survive a round trip: 10 is stored as "A", but 16 gives "10" and keeps
  // just the "1".
  std::snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(Value));
  PutDigit(LifeVals, Index, buf[0]);
}

int TParticipant::GetAttitude(int Index) const {
  if (Index < 0 || Index >= int(Attitudes.size())) return 0;
  char c = Attitudes[std::size_t(Index)];
  return (c >= '0' && c <= '9') ? c - '0' : 0;
}

void TParticipant::SetAttitude(int Index, int Value) {
  // Only one character is kept, so an answer must be 0 to 9 to read back unchanged.
  PutDigit(Attitudes, Index, std::to_string(Value)[0]);
}

double TParticipant::GetIntrnlTaxRateFed(TInternationalTax Index) const {
  return InternationalTaxRatesFed.GetVal(int(Index));
}
void TParticipant::SetIntrnlTaxRateFed(TInternationalTax Index, double Value) {
  InternationalTaxRatesFed.PutVal(int(Index), Value);
}
double TParticipant::GetIntrnlTaxRateProv(TInternationalTax Index) const {
  return InternationalTaxRatesProv.GetVal(int(Index));
}
void TParticipant::SetIntrnlTaxRateProv(TInternationalTax Index, double Value) {
  InternationalTaxRatesProv.PutVal(int(Index), Value);
}
double TParticipant::GetIntrnlTaxIncome(TInternationalTax Index) const {
  return InternationalTaxIncomes.GetVal(int(Index));
}
void TParticipant::SetIntrnlTaxIncome(TInternationalTax Index, double Value) {
  InternationalTaxIncomes.PutVal(int(Index), Value);
}

// ---------------------------------------------------------------------------------------------
// Person rules

namespace {
bool In(int v, std::initializer_list<int> set) {
  for (int x : set)
    if (x == v) return true;
  return false;
}
}  // namespace

// Code 5 is not one that TaxStatus replaces by year, so the stored code gives the same answer for
// any year.
bool TParticipant::Dependant() const { return TaxStatus() == 5; }
bool TParticipant::Household() const { return fStatus == 2; }
bool TParticipant::OtherParty() const { return fStatus == 3; }
bool TParticipant::HouseholdDependant() const { return fStatus == 2 && TaxStatus() == 5; }

bool TParticipant::HouseholdDependantChild() const {
  return fStatus == 2 && In(fRelStatus, {4, 5, 8}) && TaxStatus() == 5;
}

bool TParticipant::HouseholdDependantParent() const {
  return fStatus == 2 && In(fRelStatus, {6, 7}) && TaxStatus() == 5;
}

bool TParticipant::HouseholdDependantParentGrandGhildOther() const {
  return fStatus == 2 && In(fRelStatus, {5, 6, 7, 8}) && TaxStatus() == 5;
}

bool TParticipant::RelatedRelStatuse() const { return fRelStatus >= 4 && fRelStatus <= 8; }

bool TParticipant::HouseholdDependantRelative() const {
  // Relations 4 to 8 are exactly the child set (4, 5, 8) plus the parent set (6, 7), so this holds
  // when either of those two rules does. A change to one set should be checked against the others.
  return fStatus == 2 && RelatedRelStatuse() && TaxStatus() == 5;
}

bool TParticipant::IsEducationChild() const {
  return In(fRelStatus, {4, 5, 8, 9}) && In(TaxStatus(), {5, 6});
}

bool TParticipant::AutoCalculationsAllowed() const {
  return fStatus == 1 || fRelStatus == 4 || fRelStatus == 6;
}

bool TParticipant::ShowMultigenegationItems() const {
  return fStatus == 1 || fRelStatus == 4 || fRelStatus == 6;
}

bool TParticipant::CanBeRequiresCaregiver() const {
  // Relations 4 to 8 qualify on their own; the conditions on status, tax status and health below
  // apply to relation 2 only.
  if (RelatedRelStatuse()) return true;
  return fStatus == 1 && fRelStatus == 2 && In(TaxStatus(), {1, 2}) && (fDisabled || fInFirm);
}

bool TParticipant::CanBeEligibleDependant(int Year) const {
  if (fStatus != 2 || TaxStatus(Year) != 5) return false;
  const int age = AgeInYear(Year);
  // Relation 4 qualifies by age alone up to 17. From 18 on it needs both the infirm and the
  // caregiver flag, like relations 5 and 8.
  if (fRelStatus == 4 && age <= 17) return true;
  if (In(fRelStatus, {4, 5, 8}) && age >= 18 && fInFirm && fRequiresCaregiver) return true;
  // Relations 6 and 7 qualify at any age and without either flag.
  return fRelStatus == 6 || fRelStatus == 7;
}

bool TParticipant::IsMinor(int aYear, std::int32_t ProvID) const {
  const int row = ProvinceIndexOfEntry(ProvID);
  // The row is tested before the cast, because a negative index turned into size_t would read far
  // outside the table.
  const int majority = row >= 0 ? provincesdata::kMajorityAge[std::size_t(row)] : 19;
  return AgeInYear(aYear) < majority;
}

bool TParticipant::RDSPAllowed(int aYear, std::int32_t ProvID) const {
  return fDisabled && !fInFirm && !IsMinor(aYear, ProvID);
}

namespace {
bool WithinYears(int Year, int From, int Until) {
  // Both ends are inclusive, and an Until of 0 or less leaves the range open. From 2020 with Until
  // 2025 accepts 2025 but not 2026; with Until 0 it accepts 2035 too.
  return Year >= From && (Until <= 0 || Year <= Until);
}
}  // namespace

bool TParticipant::ApplyInternationalTaxesForYear(int Year) const {
  return ApplyInternationalTaxes &&
         WithinYears(Year, ApplyInternationalTaxesFrom, ApplyInternationalTaxesUntil);
}

bool TParticipant::DoNotApplyIncomeTaxesForYear(int Year) const {
  // This flag has no year range of its own and shares the one of the international taxes, so
  // moving those years moves both rules.
  return DoNotApplyIncomeTaxes &&
         WithinYears(Year, ApplyInternationalTaxesFrom, ApplyInternationalTaxesUntil);
}

bool TParticipant::DoNotCalculateT1TaxesForYear(int Year) const {
  return ApplyInternationalTaxesForYear(Year) || DoNotApplyIncomeTaxesForYear(Year);
}

bool TParticipant::OptimizeOASChecked(int Year) const {
  // The switches are packed tax values, so a missing token counts as off. Unlike in WithinYears,
  // an upper year of 0 is not open-ended: it rules out every positive year.
  return GetTaxVal(TAX_RETWDAUTO) > 0 && GetTaxVal(TAX_OPTOASWDAUTO) > 0 && Year >= FirstOASYear &&
         TaxBracketIndexApplyFrom <= Year && Year <= TaxBracketIndexApplyTo;
}

bool TParticipant::OptimizeTaxChecked(int Year) const {
  return GetTaxVal(TAX_RETWDAUTO) > 0 && GetTaxVal(TAX_OPTINCWDAUTO) > 0 &&
         TaxBracketIndexApplyFrom <= Year && Year <= TaxBracketIndexApplyTo;
}

bool TParticipant::HasAttitude() const {
  // One "0" anywhere means an unanswered statement, including the zeros SetAttitude pads with when
  // a later answer is set first.
  return !Attitudes.empty() && Attitudes.find('0') == std::string::npos;
}

bool TParticipant::HasRiskAttitude() const {
  // The length test comes first because it makes the reads at 7, 11 and 22 valid. Answers at other
  // positions are not looked at.
  return Attitudes.size() >= 23 && Attitudes[7] != '0' && Attitudes[11] != '0' &&
         Attitudes[22] != '0';
}

// ---------------------------------------------------------------------------------------------
// Attitude scores

double TParticipant::CalcGroupAttitude(int aGrpNo, const TAttitudeList& lAttitudes) const {
  int sum = 0;
  int count = 0;
  for (int i = 0; i < lAttitudes.Count(); ++i) {
    const TAttitude* a = lAttitudes.Get(i);
    if (a->grp != aGrpNo) continue;
    // The position in lAttitudes is also the digit's position in Attitudes, so reordering the
    // statements would reassign stored answers. Answers 1 to 5 become 0 to 4, and an inverted
    // statement turns a 5 into 0.
    const int b = GetAttitude(i) - 1;
    sum += a->Inv ? 4 - b : b;
    ++count;
  }
  // Without this check the division below would be 0 by 0 and yield NaN instead of an error.
  if (count == 0)
    throw ERangeError("Attitude group " + std::to_string(aGrpNo) + " has no statement");
  // The mean of 0 to 4 times 25 gives 0 to 100. Three statements with a sum of 7 give 58.33,
  // rounded to 58.3.
  const double score = double(sum) * 25 / count;
  return std::nearbyint(score * 10) / 10;
}

std::string TParticipant::RiskTolerance(const TAttitudeList& lAttitudes) const {
  // Must come before the scoring, which does not itself reject unanswered statements.
  if (!HasRiskAttitude()) return "-";
  const double x = CalcGroupAttitude(5, lAttitudes);
  if (x < AttitudeGroupBounds[5][0]) return "Low";
  if (x <= AttitudeGroupBounds[5][1]) return "High";
  return "Avge";
}

// ---------------------------------------------------------------------------------------------
// Link queries

std::uint32_t TParticipant::ExternalPersonUID() const {
  for (int i = 0; i < UidLinks.Count(); ++i) {
    const TUIDLink* l = UidLinks.Get(i);
    // The first participant link decides, even when its word 1 is 0; later ones are not consulted.
    if (l->LinkType == UIDLINK_Participant) return l->Data[1];
  }
  return 0;
}

bool TParticipant::LinkedToUID(std::uint32_t aUID) const {
  for (int i = 0; i < UidLinks.Count(); ++i) {
    const TUIDLink* l = UidLinks.Get(i);
    // Checks every participant link, so it can find a UID that ExternalPersonUID does not report.
    if (l->LinkType == UIDLINK_Participant && l->Data[1] == aUID) return true;
  }
  return false;
}

std::uint32_t TParticipant::FindPartyUIDLinkedToThisParty(const TParticipantList& Participants) const {
  for (int i = 0; i < Participants.Count(); ++i) {
    const TParticipant* p = Participants.Get(i);
    if (p == nullptr) continue;
    // Both directions are tried for one participant before moving to the next, so list order
    // decides between candidates, not the direction of the link.
    if (p->ExternalPersonUID() == UID) return p->UID;
    for (int k = 0; k < UidLinks.Count(); ++k)
      if (UidLinks.Get(k)->Data[1] == p->UID) return p->UID;
  }
  return 0;
}

}  // namespace zq
