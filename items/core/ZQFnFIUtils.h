#pragma once
// Utility routines of the financial-item core shared with the rest of the library: unique
// identifiers, rounding to the steps of the tax rules, the estimation aid of the iterative searches,
// proration of yearly amounts to months and quarters, two-tier and bracket sums, the fixed
// life-expectancy table and a few date helpers. None of them keeps state.
//
// Dates are day numbers (TDateTime); "month" is the calendar month of the decoded date.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "foundation/ZQFnDecl_YearValues.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQStrings.h"

namespace zq {

class TFinItem;
class TPay;
class TPayer;
class TSharesList;

// A unique 32-bit identifier made from Text: MakeUniqueID of Text, drawn again until the absolute
// value of the signed result is at least 1000 (small numbers are reserved for fixed identifiers).
// Never fails.
std::int32_t NewUniqueID(const std::string& text);

// ---- rounding ----
// X is first taken as |X| rounded to a whole number (halves to even): the sign is dropped. Then the
// nearest multiple of the step is taken, an exact half step rounding down: RoundTo50(1225) = 1200,
// RoundTo50(1226) = 1250, RoundTo1000(2500.6) = 3000 (2501 after the first rounding).

double RoundTo50(double X);
double RoundTo500(double X);
double RoundTo1000(double X);
// The smallest integer not below X (CeilToInt(-1.5) = -1); clamped to the 32-bit range, NaN gives 0.
int CeilToInt(double X);

// ---- estimation of the next trial of an iterative search ----
// A trial list holds lines "x=y" in ascending x, numbers written with FloatToStrDot (a text that is
// no number reads as 0): x a tried input, y the output it gave. The caller loops: try x, record it
// with SetXYPoint, ask EstimateXForY for the next x.

// The next x to try for the output Target: 0 for an empty list; with one line, Target + x - y (as
// if y moved one for one with x); the last x when the last three outputs are equal; otherwise a
// secant step over the two trials around Target, refined by a polynomial through all trials (at
// most kPolyMaxPoints of them; with more the secant step stands).
double EstimateXForY(const TStringList& Trials, double Target);
// Records the trial (X, Y): replaces the line whose x equals X, else inserts the line before the
// first line with a greater x, else appends it.
void SetXYPoint(TStringList& Trials, double X, double Y);
// The x of the line whose y lies nearest Y (the first of equal distances). An empty list raises
// EListError.
double NearestXForY(const TStringList& Trials, double Y);

// The same trial list held as numbers, for searches that run often: each number is kept as its
// written text reads back, so the estimates are those of the text list with the same trials.
struct TXYPoint {
  double x = 0, y = 0;
};
class TXYPoints {
public:
  // As SetXYPoint on the text list.
  void Set(double X, double Y);
  void Clear() { fPoints.clear(); }
  int Count() const { return static_cast<int>(fPoints.size()); }
  const std::vector<TXYPoint>& Points() const { return fPoints; }
  // A number as the trial list's text keeps it: written with FloatToStrDot and read back.
  static double Kept(double V);

private:
  std::vector<TXYPoint> fPoints;
};
double EstimateXForY(const TXYPoints& Trials, double Target);

// Coefficients of a polynomial in the power basis, constant term first.
using TPolyCoefs = std::array<double, 51>;
constexpr int kPolyMaxPoints = 50;

// Fits the polynomial of degree N - 1 through the N points (X[i], Y[i]) and evaluates it at the
// points XE into YE. Err: 0 success; 1 a point whose x repeats an earlier one was left out of the
// fit (the rest is still computed); 2 nothing computed because there is no point, more than
// kPolyMaxPoints points, or Y or YE is shorter than X or XE.
void PolyInterpolate(std::span<const double> X, std::span<const double> Y, std::span<const double> XE,
                     std::span<double> YE, TPolyCoefs& Coef, int& Err);

// ---- proration and fractions of a year ----

// Value x month(Date) / 12.
double ProrateToMonth(TDateTime Date, double Value);
// Value x (13 - month(Date)) / 12: the months from Date's month to December.
double ProrateFromMonth(TDateTime Date, double Value);
// Value x 12 / (13 - month(Date)): the yearly amount of what is paid from Date's month on.
double AnnualizeFromMonth(TDateTime Date, double Value);
// The part of a yearly Value paid from FromDate's month to ToDate's month, both counted (a ToDate
// month before FromDate's wraps over the year end; the years count only in mode 0). Mode 1
// quarterly: the whole quarters of the months (a part quarter counts with RoundUp) x Value / 4.
// Mode 2 monthly: months x Value / 12. Mode 0 yearly: Value when ToDate lies in a later year than
// FromDate, or in the same year in a month not before FromDate's; else 0. Any other mode: Value
// when ToDate lies in a later year or its month is not before FromDate's; else 0.
double ProrateByFrequency(int Mode, bool RoundUp, TDateTime FromDate, TDateTime ToDate, double Value);
// The inverse for a Value paid over the months from FromDate to ToDate (wrapping as above): mode 1
// Value x 4 / the quarters begun, mode 2 Value x 12 / the months. Any other mode: Value when ToDate
// lies in a later year or its month is not before FromDate's; else 0.
double AnnualizeByFrequency(int Mode, TDateTime FromDate, TDateTime ToDate, double Value);
// The parts of the first and the last year covered from Start to End, in months / 12. In one year
// both are the months from Start's to End's month; over several years First counts from Start's
// month to December, Last from January to End's month (without it when End falls before the 5th).
// Both stay 1 when Start lies in a later year than End.
void GetYearFractions(double& First, double& Last, TDateTime Start, TDateTime End);
// The part of Year covered from Start to End, in days / 365; 0 when End <= Start or Year lies
// outside their years, 1 for a year strictly between them.
double YearFractionInYear(int Year, TDateTime Start, TDateTime End);
// The same in months / 12, months counted in quarter-month steps (2 to 6 days a quarter, 7 to 14
// a half, 15 to 20 three quarters, 21 or more a whole month); the first year of a period spanning
// several years counts whole months begun.
double MonthFractionInYear(int Year, TDateTime Start, TDateTime End);
// The part of the current year (the year of CurDate) for an item running today: 0 unless the item
// (its ownership child when it has one) started before CurDate and ends after it; the months of
// its first or last year up to Date when it starts or ends this year, else month(Date) / 12.
double ItemCurrentYearFraction(const TFinItem& Item, TDateTime Date);
// Value times / divided by the number of payments in Year of a series paid at Freq (0 once a year:
// Value unchanged; 1 quarterly; 2 monthly). In the first year (Year = StartYear) the payments run
// from StartDate's month to EndMonth (over the year end when StartDate lies in an earlier year),
// a part quarter counting as a payment; in later years 4 or 12. A first year without payments
// (EndMonth before the start month) gives 0 from both routines. Any other Freq leaves Value
// unchanged.
double ScaleToPaymentsInYear(int Year, int StartYear, int EndMonth, TDateTime StartDate, int Freq,
                             double Value);
double DivideByPaymentsInYear(int Year, int StartYear, int EndMonth, TDateTime StartDate, int Freq,
                              double Value);
// The end (23:59:59.999) of the last day of Date's calendar quarter.
TDateTime EndOfQuarter(TDateTime Date);
// The end of 30 June for months 1 to 6, of 31 December otherwise.
TDateTime EndOfHalfYear(TDateTime Date);

// ---- tiers, brackets, life expectancy ----

// 0 when Amount <= 0; else the part of Amount up to the year's maximum pensionable earnings
// (GetCPPMaxEarnings(Year, Series)) at RateLow plus the part above it at RateHigh.
double CalcTwoTierValue(int Year, const TValueOverTime* Series, double Amount, double RateLow,
                        double RateHigh);
// The sum over the brackets that Amount reaches: bracket i runs from Limits[i] to Limits[i + 1]
// (the last one has no upper end) at Rates[i]. Limits ascend; 0 when Amount <= Limits[0]. Only the
// brackets that have both a limit and a rate count.
double CalcBracketSum(std::span<const double> Limits, std::span<const double> Rates, double Amount);
// CalcBracketSum on limits first inflated by Series from FromYear to ToYear (each year by 1 plus
// the series' value of the year before). Every limit but the last two is inflated; the second-last
// with InflateSecondLast; the last only with both InflateLast and InflateSecondLast. Without
// Series the limits stay as they are.
double CalcInflatedBracketSum(std::span<const double> Limits, std::span<const double> Rates,
                              double Amount, int FromYear, int ToYear, const TValueOverTime* Series,
                              bool InflateLast, bool InflateSecondLast);
// When Date < Stored: Stored := Date and the result is Value; else 0.
double ReplaceIfEarlier(TDateTime& Stored, TDateTime Date, double Value);

// The life-expectancy table: 21 rows, one per five years of age from 0 to 100. Byte 0 of a row is
// its lowest age; bytes 1 to 8 the expected age at death for male, male smoker, male disabled,
// male smoker and disabled, then the same four for female.
using TLifeExpectancyRow = std::array<std::uint8_t, 9>;
extern const std::array<TLifeExpectancyRow, 21> LifeExpectancyTable;

// The expected age at death. QuickPlan (the open plan database's quick-plan flag): fixed ages, 91
// (male) or 96 (female) for non-smokers, 85 or 88 for smokers. Otherwise 0 for a negative Age, else
// the cell of the last row not above Age (the row of 100 above it) in the column of the sex and
// flags.
int LookupLifeExpectancyAge(int Age, bool Male, bool Disabled, bool Smoker, bool QuickPlan);

// ---- owner queries ----
// The Share of an owner entry is a set of flag bits (the value rounded to a whole number), not a
// percentage. Party ID -1 stands for the joint party (the principals together), matched by the
// joint bit.
inline constexpr int kOwnerFlagLater = 1;  // owns the item only from a later year
inline constexpr int kOwnerFlagOwner = 2;  // owner
inline constexpr int kOwnerFlagJoint = 4;  // joint principal owner
// The flag bits of an owner entry.
int OwnerFlags(const TPayer& Owner);
// -2 for a nil or empty list; else, in order, -1 at the first entry with the joint bit or the
// party ID of the first entry with the owner bit (the joint bit is tested first on each entry);
// -2 when no entry has either.
std::int32_t GetOwnerFlagParty(const TSharesList* Owners);
// An entry of that party (any entry for -1) has a bit of Bits; false for a nil list.
bool OwnersHaveFlag(const TSharesList* Owners, std::int32_t PartyID, int Bits);
// Whether the owners let PartyID count as an owner: true for a nil or empty list and for -1 while
// AllItemsJoint is on. UnderAccount (the item sits in an investment account) with several
// flagged owners: the joint party needs a principal among them, another party needs its own owner
// bit and no principal among them. Otherwise the joint party needs an entry with the joint bit,
// and another party an entry with the owner bit (or the later bit with AllowBit1); that entry
// counts when Lenient, when the party is a principal, or when no other entry is a principal's.
bool OwnersAllowParty(const TSharesList* Owners, std::int32_t PartyID, bool Lenient, bool AllowBit1,
                      bool UnderAccount);
// The owner test of the plan's owned-item lookups: OwnersAllowParty over the item's owners (up its
// parents), lenient for entry type 0, asset headers, primary bank accounts (entry 948) and their
// children or when asked; with CheckPortfolioAccount an item in an investment account is tested
// as UnderAccount. The item also counts as owned when its party ID is PartyID (not under an
// account). False for a nil item.
bool IsItemOwnedByParty(TFinItem* Item, std::int32_t PartyID, bool AllowBit1 = false,
                        bool Lenient = false, bool CheckPortfolioAccount = false);
// The party's first entry with the owner or joint bit exists and no entry of another party shares
// a bit with its flags; false for a nil or empty list.
bool IsSoleFlaggedOwner(const TSharesList* Owners, std::int32_t PartyID);
// Entries with a bit of Bits.
int CountOwnersWithFlags(const TSharesList* Owners, int Bits);
// Entries with a bit of Bits and a party whose life-expectancy year is not before Year.
int CountLivingOwnersWithFlags(const TSharesList* Owners, int Bits, std::int32_t Year);
// Every party of Shares pays in Pay and every payer of Pay is in Shares (by party; shares are not
// compared). Nil lists count as empty.
bool SamePayerParties(const TSharesList* Shares, const TPay* Pay);

// ---- names, the beneficiary timeline and transfer tax ----
// (items/core/ZQFnFIUtils_Benef.cpp)
class TModelData;
class TPay;
class TBenef;
class TBenefList;
class TDSPBenefList;
class TParty;
class TParticipant;
class TSharesList;

// Text with the names of the model's real participants hidden: every "first last" and every first
// name becomes the participant's shown first name (GetFirstName), then every last name becomes
// "*****". Names match ignoring case and only as whole words: the letters A to z and the accented
// letters (0xC0 to 0xFF) around a match block it, so "Anna" leaves "Annabelle" alone. Builds the
// model's list of real participants. Without a model Result is Text.
void MaskParticipantNames(const std::string& Text, TModelData* Model, std::string& Result);

// The payers at the end of each year FromYear..ToYear (one new list per year appended to Lists),
// starting from BasePay's payers and following, in date order, the deaths of the beneficiaries
// (a dying owner's share goes to the successors of its record who outlive it), their dispositions
// (or those of DspList when it has records; a gift takes effect a year before its date) and the
// manual owner changes of ManualOwners (decoded over the participants of BasePay's model, else of
// CurrentModel). No list is appended for a year after ToYear.
void BuildBenefTimeline(std::vector<std::unique_ptr<TSharesList>>& Lists, const TPay* BasePay,
                        const TBenefList* Benefs, const TDSPBenefList* DspList,
                        std::int32_t FromYear, std::int32_t ToYear,
                        const std::string& ManualOwners);
// Sets the payers of every pay after the first from the timeline (nothing for fewer than two
// pays): WholeRange builds it once from the first pay, so a change during a year reaches the pays
// from the next year; otherwise each pay takes the owners at the end of its previous year, starting
// from its own payers. Each of those pays is then validated to 100 percent.
void SetPayersFromBenefs(TFinItem* Item, const TBenefList* Benefs, const TDSPBenefList* DspList,
                         bool WholeRange);
// The same with a disposition list that holds OneBenef alone (none for nil).
void SetPayersFromBenef(TFinItem* Item, const TBenefList* Benefs, TBenef* OneBenef,
                        bool WholeRange);

// Whether passing Item from From to To in Year is a taxable disposition: true when gains are
// realised, Percent percent of them when Fixed, else the share the beneficiary's own setting
// gives; false (Percent 0, Fixed) realises nothing. Spouses, the family farm and the like roll
// over.
bool GetTransferTaxShare(const TParticipant* From, const TParty* To, TFinItem* Item,
                         std::int32_t Year, int& Percent, bool& Fixed);
// By P's current tax status: 102, 103, 104 and 150 give 0 and not fixed; 100 and 101 give 100
// and not fixed; any other 100 and fixed.
void GetParticipantTaxShare(const TParticipant* P, int& Percent, bool& Fixed);

// Gives the children lent to Holder back to Owner, in their order, when the scope ends (on every
// path), for a step that works on an item's children through a temporary holder.
// A recalculation's kept lookups of the trees come back with the children when nothing else
// changed the trees meanwhile.
class TLentChildren {
public:
  TLentChildren(TFinItem* Owner, TFinItem* Holder);
  TLentChildren(const TLentChildren&) = delete;
  TLentChildren& operator=(const TLentChildren&) = delete;
  ~TLentChildren();

private:
  TFinItem* fOwner;
  TFinItem* fHolder;
  std::vector<TFinItem*> fChildren;  // the owner's children before the lending
  std::shared_ptr<void> fLookups;    // the owner's model's kept lookups before the lending
  std::uint64_t fChanges = 0;
};

// The automatic part that the pay-down passes added onto a pay-down or prepayment the planner
// typed, kept apart in the pay-down child's settings line "AUTOPDPART" ("year:party:amount;...").
// The typed pay keeps its own form and is never marked "AUTOPD"; clearing the automatic pay-downs
// takes exactly this part off it again. The typed form (amount, payers in their order with their
// shares and marks) is kept in the line "AUTOPDTYPED" as the run's pay-downs are cleared, and a
// pay the parts all leave gets it back to the last bit; a plan saved before the form was kept has
// its parts taken off the payers' amounts.
double AutoPayDownPart(const TFinItem* Child, std::int32_t Year, std::int32_t PartyID);
// Whether the year holds an automatic part on a typed pay.
bool HasAutoPayDownPart(const TFinItem* Child, std::int32_t Year);
// Adds Amount (may be negative) to the party's recorded part of the year.
void AddAutoPayDownPart(TFinItem* Child, std::int32_t Year, std::int32_t PartyID, double Amount);
// Takes the recorded parts of the year (of every year for -1) off their pays and forgets them.
void TakeOffAutoPayDownParts(TFinItem* Child, std::int32_t Year);
// A projection's cut of the year's pay by Cut: the recorded parts give first, off the pay and off
// the record; returns what is left of the cut, which falls on what the planner typed.
double CutAutoPayDownParts(TFinItem* Child, std::int32_t Year, double Cut);
// Forgets the recorded parts of the year without touching the pay.
void DropAutoPayDownParts(TFinItem* Child, std::int32_t Year);
// Each part records what its pay holds as a recalculation ends ("year:party:amount:held"); as the
// next one starts, a part whose pay holds something else was changed by the planner since: the
// planner's amount stays as typed and the part is forgotten. The same for the final repayment.
void NoteAutoPayDownParts(TFinItem* Child);
void DropEditedAutoPayDownParts(TFinItem* Child);
// The final repayment or the pay-off a projection adds onto a pay the planner typed in the year of
// the pay-off, kept apart in the child's line "AUTOPAYOFF" (a record a year): added onto the pay
// of the year (which must exist) and recorded, taken off the pay again as the projection starts
// over (the pay goes back to exactly what it held before), or forgotten (the year's, or any for
// -1) when the pay is put back as typed. Each record notes what its pay holds after the
// projection's last change: outside a run a pay that holds something else was changed by the
// planner, whose amount stands as the part is taken off.
void AddPayOffPart(TFinItem* Child, std::int32_t Year, double Amount);
void TakeOffPayOffPart(TFinItem* Child, bool InRun = true);
void DropPayOffPart(TFinItem* Child, std::int32_t Year);
// The part of the year (0 for none), and whether the year holds one (of 0 too: the pay-down
// the planner typed pays the whole balance).
double PayOffPart(const TFinItem* Child, std::int32_t Year);
bool HasPayOffPart(const TFinItem* Child, std::int32_t Year);
// A projection's cut of the year's pay by Cut: the part gives first, off the pay and off the
// record; returns what is left of the cut.
double CutPayOffPart(TFinItem* Child, std::int32_t Year, double Cut);
// Notes what the pay of the year holds now, after another change of the projection.
void NotePayOffPart(TFinItem* Child, std::int32_t Year);

}  // namespace zq
