#pragma once
// The persons of a plan: TParty (identity and contact data of any party) and TParticipant (a party
// that takes part in a plan model: its property rows, codes, packed values and person rules).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/QvUtils.h"  // TColor
#include "foundation/ZQFnDecl_Lists.h"
#include "foundation/ZQFnParty_Codes.h"
#include "foundation/ZQFnParty_Links.h"
#include "foundation/ZQFnParty_Lists.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQStrings.h"

namespace zq {

class TAttitudeList;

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
  // Younger than the age of majority of the province with that ID (foundation/data/provinces.txt:
  // 18 in Alberta, Manitoba, Ontario, Prince Edward Island, Quebec and Saskatchewan), 19 for an ID
  // of no province.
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

}  // namespace zq
