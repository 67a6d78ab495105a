// The credit amounts of the provincial returns: lines 300 to 316 as the provinces share them, in
// the order of each province's return, and the amounts that only one province has (Manitoba's
// children's amounts, Nova Scotia's supplements, the young-child amount, Saskatchewan's capital
// gains line, child and senior amounts, Yukon's spouse, caregiver, employment and arts amounts).
#include <algorithm>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "projection/personal/ZQFnKXEngine.h"

namespace zq {

namespace {

// Caps are compared with this value by ==, so it must stay a figure that no real cap can take. A
// cap of 0 is not "no maximum": it limits the amount to 0.
constexpr double kProvNone = -1;  // no maximum, no such line

// The figures of the shared lines of a province for a year.
struct TProvCreditFigures {
  double Basic = 0;
  // A province that leaves these at 0 must work out its age amount elsewhere, as Nova Scotia does
  // in NovaScotiaAgeAmount.
  double AgeAmount = 0, AgeThreshold = 0, AgeCutoff = 0;
  // The claim is the base less the other person's net income, then limited by the maximum. Here
  // kProvNone lifts the limit, so the amount can go up to the whole base and, with a negative
  // income, beyond it.
  double SpouseBase = 0, SpouseMax = kProvNone, DependantBase = 0, DependantMax = kProvNone;
  // For adoption kProvNone has the other meaning: the province has no such line, and
  // ProvincialAdoption isn't called.
  double AdoptionCap = kProvNone;
  // The pension amount: the lesser of "TD1_PE" and the cap; FederalPension: the federal amount
  // instead (uncapped when the cap is kProvNone).
  bool FederalPension = false;
  // A province without FederalPension has to set this cap, because its branch takes a plain
  // std::min and kProvNone would turn the pension amount into -1.
  double PensionCap = kProvNone;
  const char* CaregiverLine = "P315_IH";
  // These three go to CalcCaregiverAmount in this order. No province changes CareInfirm3; the
  // separate infirm line passes true in that position instead.
  bool CareAllowSpouse = false, CareHousehold = true, CareInfirm3 = false;
  double CaregiverMax = 0, CaregiverLimit = 0;
  // When false, line P306 is not written at all, so InfirmMax and InfirmLimit may stay at 0.
  bool HasInfirmLine = true;
  double InfirmMax = 0, InfirmLimit = 0;
  double DisabilityAmount = 0, DisabilitySupplement = 0, DisabilityThreshold = 0;
};

// Starts from the struct's defaults and overwrites what the province sets. Tax(...) turns each
// constant into the figure of the year, so the result holds for that year only and is built again
// for each person.
TProvCreditFigures ProvCreditFiguresOf(std::int32_t Code, const TKXEngine::TTaxYear& Tax) {
  TProvCreditFigures f;
  // These defaults are set ahead of the switch so that a case can replace them; Prince Edward
  // Island is the one that does.
  f.DisabilitySupplement = Tax(DisabilitySupplement);
  f.DisabilityThreshold = Tax(DisabilitySupplementBase);
  auto age = [&](auto A, auto T, auto C) { f.AgeAmount = Tax(A), f.AgeThreshold = Tax(T), f.AgeCutoff = Tax(C); };
  auto care = [&](auto Max, auto Limit) { f.CaregiverMax = Tax(Max), f.CaregiverLimit = Tax(Limit); };
  auto infirm = [&](auto Max, auto Limit) { f.InfirmMax = Tax(Max), f.InfirmLimit = Tax(Limit); };
  // Sets the spouse and the dependant figures alike. A province where the two differ must assign
  // the four fields itself, as Prince Edward Island does.
  auto spouse = [&](double Base, double Max) {
    f.SpouseBase = f.DependantBase = Base;
    f.SpouseMax = f.DependantMax = Max;
  };
  switch (Code) {
    case kxprov::AB:
      f.Basic = Tax(ABBasicPersonalAmount);
      age(ABAgeAmount, ABAgeThreshold, ABAgeCutoff);
      // No maximum here: with a base of 10000, a spouse with an income of 2000 leaves 8000, so
      // even the first dollar of income reduces the claim.
      spouse(Tax(ABBasicPersonalAmount), kProvNone);
      f.AdoptionCap = Tax(ABAdoptionMax), f.PensionCap = Tax(ABPensionMax);
      care(ABCaregiverMax, ABCaregiverIncomeLimit);
      infirm(ABInfirmDependantMax, ABInfirmDependantIncomeLimit);
      f.DisabilityAmount = Tax(ABDisabilityAmount);
      break;
    case kxprov::BC:
      f.Basic = Tax(BCBasicPersonalAmount);
      age(BCAgeAmount, BCAgeThreshold, BCAgeCutoff);
      // With a base above the maximum, small incomes cost nothing. For a base of 11000 and a
      // maximum of 10000, an income of 500 still gives 10000, and an income of 3000 gives 8000.
      spouse(Tax(BCSpouseBase), Tax(BCSpouseAmount));
      f.AdoptionCap = Tax(BCAdoptionMax), f.PensionCap = Tax(BCPensionMax);
      f.CaregiverLine = "BC_315", f.CareAllowSpouse = true, f.CareHousehold = false;
      care(BCCaregiverMax, BCCaregiverIncomeLimit);
      f.HasInfirmLine = false;
      f.DisabilityAmount = Tax(BCDisabilityAmount);
      break;
    case kxprov::MB:
      f.Basic = Tax(MBBasicPersonalAmount);
      age(MBAgeAmount, MBAgeThreshold, MBAgeCutoff);
      // Base and maximum are the same figure, so the maximum matters only when the other person's
      // net income is negative.
      spouse(Tax(MBSpouseAmount), Tax(MBSpouseAmount));
      f.AdoptionCap = Tax(MBAdoptionMax), f.PensionCap = Tax(MBPensionMax);
      care(MBCaregiverMax, MBCaregiverIncomeLimit);
      infirm(MBInfirmDependantMax, MBInfirmDependantIncomeLimit);
      f.DisabilityAmount = Tax(MBDisabilityAmount);
      break;
    case kxprov::NB:
      f.Basic = Tax(NBBasicPersonalAmount);
      age(NBAgeAmount, NBAgeThreshold, NBAgeCutoff);
      spouse(Tax(NBSpouseBase), Tax(NBSpouseAmount));
      f.PensionCap = Tax(NBPensionMax);
      care(NBCaregiverMax, NBCaregiverIncomeLimit);
      infirm(NBInfirmDependantMax, NBInfirmDependantIncomeLimit);
      f.DisabilityAmount = Tax(NBDisabilityAmount);
      break;
    case kxprov::NF:
      f.Basic = Tax(NLBasicPersonalAmount);
      age(NLAgeAmount, NLAgeThreshold, NLAgeCutoff);
      spouse(Tax(NLSpouseBase), Tax(NLSpouseAmount));
      f.AdoptionCap = Tax(NLAdoptionMax), f.PensionCap = Tax(NLPensionMax);
      care(NLCaregiverMax, NLCaregiverIncomeLimit);
      infirm(NLInfirmDependantMax, NLInfirmDependantIncomeLimit);
      f.DisabilityAmount = Tax(NLDisabilityAmount);
      break;
    case kxprov::NS:
      // The age, spouse and dependant amounts follow the province's own rules.
      f.Basic = Tax(NSBasicPersonalAmount);
      f.PensionCap = Tax(NSPensionMax);
      care(NSCaregiverMax, NSCaregiverIncomeLimit);
      infirm(NSInfirmDependantMax, NSInfirmDependantIncomeLimit);
      f.DisabilityAmount = Tax(NSDisabilityAmount);
      break;
    case kxprov::NT:
      f.Basic = Tax(NTBasicPersonalAmount);
      age(NTAgeAmount, NTAgeThreshold, NTAgeCutoff);
      spouse(Tax(NTSpouseBase), Tax(NTSpouseAmount));
      f.PensionCap = Tax(NTPensionMax);
      care(NTCaregiverMax, NTCaregiverIncomeLimit);
      infirm(NTInfirmDependantMax, NTInfirmDependantIncomeLimit);
      f.DisabilityAmount = Tax(NTDisabilityAmount);
      break;
    case kxprov::NU:
      f.Basic = Tax(NUBasicPersonalAmount);
      age(NUAgeAmount, NUAgeThreshold, NUAgeCutoff);
      spouse(Tax(NUSpouseAmount), kProvNone);
      // PensionCap stays at kProvNone, so the record's pension amount is taken over without a
      // limit. Saskatchewan also starts from that amount but caps it.
      f.FederalPension = true;
      care(NUCaregiverMax, NUCaregiverIncomeLimit);
      infirm(NUInfirmDependantMax, NUInfirmDependantIncomeLimit);
      f.DisabilityAmount = Tax(NUDisabilityAmount);
      break;
    case kxprov::ON:
      f.Basic = Tax(ONBasicPersonalAmount);
      age(ONAgeAmount, ONAgeThreshold, ONAgeCutoff);
      spouse(Tax(ONSpouseBase), Tax(ONSpouseAmount));
      f.AdoptionCap = Tax(ONAdoptionMax), f.PensionCap = Tax(ONPensionMax);
      f.CaregiverLine = "ON_315", f.CareHousehold = false;
      care(ONCaregiverMax, ONCaregiverIncomeLimit);
      f.HasInfirmLine = false;
      f.DisabilityAmount = Tax(ONDisabilityAmount);
      break;
    case kxprov::PE:
      f.Basic = Tax(PEBasicPersonalAmount);
      age(PEAgeAmount, PEAgeThreshold, PEAgeCutoff);
      f.SpouseBase = Tax(PESpouseBase), f.SpouseMax = Tax(PESpouseAmount);
      f.DependantBase = Tax(PEDependantBase), f.DependantMax = Tax(PEDependantAmount);
      f.PensionCap = Tax(PEPensionMax);
      care(PECaregiverMax, PECaregiverIncomeLimit);
      infirm(PEInfirmDependantMax, PEInfirmDependantIncomeLimit);
      f.DisabilityAmount = Tax(PEDisabilityAmount);
      f.DisabilitySupplement = Tax(PEDisabilitySupplement);
      f.DisabilityThreshold = Tax(PEDisabilitySupplementThreshold);
      break;
    case kxprov::SK:
      f.Basic = Tax(SKBasicPersonalAmount);
      age(SKAgeAmount, SKAgeThreshold, SKAgeCutoff);
      spouse(Tax(SKSpouseBase), Tax(SKSpouseAmount));
      f.FederalPension = true, f.PensionCap = Tax(SKPensionMax);
      care(SKCaregiverMax, SKCaregiverIncomeLimit);
      infirm(SKInfirmDependantMax, SKInfirmDependantIncomeLimit);
      f.DisabilityAmount = Tax(SKDisabilityAmount);
      break;
    case kxprov::YT:
      // The basic, spouse and dependant amounts follow the territory's own rules.
      age(YTAgeAmount, YTAgeThreshold, YTAgeCutoff);
      // Basic and the spouse and dependant figures stay unset for Yukon: ProvincialCreditAmounts
      // takes the basic amount from the record and leaves the other two to
      // YukonSpouseAndDependant.
      f.AdoptionCap = Tax(YTAdoptionMax), f.FederalPension = true;
      f.CaregiverLine = "P315", f.CareAllowSpouse = true, f.CareHousehold = false;
      care(YTCaregiverMax, YTCaregiverIncomeLimit);
      f.HasInfirmLine = false;
      f.DisabilityAmount = Tax(YTDisabilityAmount);
      break;
    default:
      break;
  }
  return f;
}

// Only the year counts, so a child born in December is included for the whole year. P is
// dereferenced without a test; callers must rule out null first.
bool ProvBornBy(const TParticipant* P, std::int32_t Year) {
  int y = 0, m = 0, d = 0;
  DecodeDate(P->Birthday(), y, m, d);
  return y <= Year;
}

// The lesser of Amount and Max (no limit for kProvNone).
double ProvAtMost(double Amount, double Max) { return Max == kProvNone ? Amount : std::min(Amount, Max); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// The order of the lines

void TKXEngine::ProvincialCreditAmounts(const TProvince& Prov) {
  // ProvincialFirstPass calls this after the basic tax, with CurParticipant known to be set and
  // only for a person who claims credits. CreditTotal is added to, not reset, because
  // Saskatchewan's capital gains line may already be in it.
  const TTaxYear Tax = TaxYear();
  const TProvCreditFigures f = ProvCreditFiguresOf(Prov.Code, Tax);
  TKXPersonRec* R = CurPersonRec;
  TParticipant* P = CurParticipant;
  // The spouse and dependant amounts belong to one principal of the household; without this test
  // both partners could claim for each other.
  const bool highest = P == HighestIncomePrincipal;

  // Line 300.
  R->ProvBasicAmount = f.Basic;
  if (Prov.Code == kxprov::MB) {
    const double limit = Tax(MBBPAIncomeLimit);
    // Above the limit the basic amount drops to 0 at once, with no gradual reduction. A limit of 0
    // or less switches the rule off for the year.
    if (limit > 0 && R->NetIncome > limit) R->ProvBasicAmount = 0;
  } else if (Prov.Code == kxprov::NS) {
    R->ProvBasicAmount += NovaScotiaBasicSupplement();
  } else if (Prov.Code == kxprov::YT) {
    // The record's BasicAmount replaces f.Basic, which the figures leave at 0 for Yukon.
    R->ProvBasicAmount = R->BasicAmount;
  }
  AddTaxLine("P300", 544, 0, R->ProvBasicAmount);
  R->CreditTotal += R->ProvBasicAmount;

  // Line 301.
  R->ProvAgeAmount = Prov.Code == kxprov::NS ? NovaScotiaAgeAmount()
                                      : AgeAmountAfterReduction(P, CurYear, R->NetIncome, f.AgeCutoff,
                                                                f.AgeThreshold, f.AgeAmount);
  ClaimCredit("P301", R->ProvAgeAmount);

  // Lines 303 and 305.
  if (highest) {
    if (Prov.Code == kxprov::YT) {
      YukonSpouseAndDependant();
    } else if (Prov.Code == kxprov::NS) {
      // Measured on the claimant's taxable income, since CurPersonRec is the claimant; the
      // spouse's or dependant's net income is then set against it inside amountFor.
      const double supplement = NovaScotiaBasicSupplement();
      auto amountFor = [&](const TParticipant* Q) {
        const TKXPersonRec* QR = GetPersonRecord(Q->ID, true);
        // Two parts, reduced separately by the same net income. With a base of 9000, a maximum of
        // 8000, a supplement of 3000 and an income of 2000, the result is 7000 + 1000 = 8000.
        return std::min(Tax(NSSpouseBase) - PartyValueIn(AD(kaTI1_NI), Q->ID), Tax(NSSpouseAmount)) +
               MaxZero(supplement - QR->NetIncome);
      };
      if (R->Spouse) ClaimCredit("P303", amountFor(R->Spouse));
      if (R->EligibleDependant) {
        const double a = amountFor(R->EligibleDependant);
        if (a > 0) {
          R->ProvEligibleDependantAmount = a;
          ClaimCredit("P305", a);
        }
      }
    } else {
      if (R->Spouse) {
        // The spouse's income is read from the account by ID, not from SpouseRec, which
        // ProvincialVisit sets here only for a person with status 1.
        const double a = ProvAtMost(f.SpouseBase - PartyValueIn(AD(kaTI1_NI), R->Spouse->ID), f.SpouseMax);
        if (a > 0) {
          if (Prov.Code == kxprov::BC) R->BCSpouseAmount = a;
          if (Prov.Code == kxprov::MB) {
            R->ProvSpouseAmount = a;
            // This writes on the partner's record, and the partner's own visit may come before or
            // after this one. The field is therefore cleared for everyone ahead of the pass and
            // must not be reset during a visit.
            GetPersonRecord(R->Spouse->ID, true)->SpouseAmountClaimedByPartner = a;
          }
          ClaimCredit("P303", a);
        }
      }
      if (R->EligibleDependant) {
        const double a =
            ProvAtMost(f.DependantBase - PartyValueIn(AD(kaTI1_NI), R->EligibleDependant->ID), f.DependantMax);
        if (a > 0) {
          // Stored only when positive. ProvincialFirstPass has set the field to 0, so a person
          // without a claim doesn't keep the figure of an earlier run.
          R->ProvEligibleDependantAmount = a;
          ClaimCredit("P305", a);
        }
      }
    }
  }

  // The province's own amounts.
  switch (Prov.Code) {
    case kxprov::NS:
      YoungChildAmount(Tax(NSYoungChildAmount));
      break;
    case kxprov::NU:
      YoungChildAmount(Tax(NUYoungChildAmount));
      break;
    case kxprov::PE:
      YoungChildAmount(Tax(PEYoungChildAmount));
      break;
    case kxprov::SK:
      SaskatchewanChildAndSenior();
      break;
    case kxprov::YT:
      YukonOwnAmounts();
      break;
    default:
      break;
  }

  ProvincialContributions();

  // The children's amounts.
  if (Prov.Code == kxprov::MB) ManitobaChildAmounts();
  if (Prov.Code == kxprov::YT) YukonChildArts();

  if (f.AdoptionCap != kProvNone) ProvincialAdoption(f.AdoptionCap);

  // Line 314.
  double pension = 0;
  // The two sources differ: the record's PensionIncomeAmount, possibly without a cap, or the
  // person's value in the kaTD1_PE account, which needs a real cap.
  if (f.FederalPension)
    pension = ProvAtMost(R->PensionIncomeAmount, f.PensionCap);
  else
    pension = std::min(CurPartyValueIn(AD(kaTD1_PE)), f.PensionCap);
  R->ProvPensionIncomeAmount = pension;
  ClaimCredit("P314", pension);

  // The caregiver line and line 306.
  R->ProvCaregiverAmount = MaxZero(
      CalcCaregiverAmount(f.CareAllowSpouse, f.CareHousehold, f.CareInfirm3, f.CaregiverLimit, f.CaregiverMax));
  // The province decides the name of this line, so code that looks for the caregiver amount by
  // line name must allow for "P315_IH", "BC_315", "ON_315" and "P315".
  AddTaxLine(f.CaregiverLine, 544, 0, R->ProvCaregiverAmount);
  R->CreditTotal += R->ProvCaregiverAmount;
  if (f.HasInfirmLine) {
    // The same calculation as the caregiver amount, but with only the third flag on and the infirm
    // limits. It is added on top of the caregiver amount, and only the latter is kept on the
    // record.
    const double infirm = MaxZero(CalcCaregiverAmount(false, false, true, f.InfirmLimit, f.InfirmMax));
    AddTaxLine("P306", 544, 0, infirm);
    R->CreditTotal += infirm;
  }

  // Line 316.
  R->ProvDisabilityAmount =
      CalcDisabilitySupplement(P, f.DisabilityAmount, f.DisabilitySupplement, f.DisabilityThreshold, f.DisabilityAmount);
  AddTaxLine("P316", 544, 0, R->ProvDisabilityAmount);
  R->CreditTotal += R->ProvDisabilityAmount;
}

// ---------------------------------------------------------------------------------------------
// The shared lines

void TKXEngine::ProvincialContributions() {
  // The contributions are taken from the record unchanged and without a provincial cap, so they
  // must be final before the provincial pass begins.
  TKXPersonRec* R = CurPersonRec;
  AddTaxLine("P308", 544, 0, R->CppContributions);
  AddTaxLine("P310", 544, 0, R->CppContributions2);
  AddTaxLine("P312", 544, 0, R->EIPremiums);
  R->CreditTotal += R->CppContributions + R->CppContributions2 + R->EIPremiums;
}

// Adoption expenses: the higher-income principal of a pooling couple claims both, the other
// nothing; a person who is neither principal then claims nothing either.
void TKXEngine::ProvincialAdoption(double Cap) {
  TKXPersonRec* R = CurPersonRec;
  const TModelInfoRec* info = Model->PModelInfo();
  double amount = CurPartyBalanceValue("TD_ADPT", false);
  // Pooling needs the 0x20 option, household tax status 1 or 2, two different principals and
  // FewEarners off. If one of these fails, each person claims the own expenses.
  if (info && (info->TaxOpt & 0x20) != 0 && (HouseholdTaxStatus == 1 || HouseholdTaxStatus == 2) &&
      LowestIncomePrincipal != HighestIncomePrincipal && !FewEarners) {
    // For own expenses of 3000, a partner's 4000 and a cap of 5000, the higher-income principal
    // claims 5000 and the partner 0.
    if (CurParticipant == HighestIncomePrincipal && LowestIncomePrincipal)
      amount += Model->Balance->FindVal("TD_ADPT", CurYear, LowestIncomePrincipal->ID, 0);
    else
      amount = 0;
  }
  // The cap is applied after pooling, so a pooling couple shares a single cap.
  R->ProvAdoptionExpenses = std::min(amount, Cap);
  AddTaxLine("TC_ADPT", 544, 0, R->ProvAdoptionExpenses);
  R->CreditTotal += R->ProvAdoptionExpenses;
}

// ---------------------------------------------------------------------------------------------
// The province-specific amounts

bool TKXEngine::IsCreditChild(const TParticipant* P) const {
  // The null test comes first, so loops over the participants may pass entries unchecked. Children
  // not yet born in the year are left out; an age limit is up to the caller.
  return P && P->fStatus == 2 && P->fRelStatus == 4 && P->TaxStatus(CurYear) == 5 && ProvBornBy(P, CurYear);
}

void TKXEngine::ManitobaChildAmounts() {
  if (CurParticipant != HighestIncomePrincipal) return;
  double fitness = 0, arts = 0;
  for (int i = 0; i < Model->Participants.Count(); ++i) {
    const TParticipant* c = Model->Participants.Get(i);
    if (!IsCreditChild(c)) continue;
    const int age = c->AgeInYear(CurYear);
    // Under 16, or up to 17 when disabled: a child of 16 counts only with the disability flag.
    if (!(age < 16 || (age <= 17 && c->fDisabled))) continue;
    // The maximum applies per child before the sum. Under a cap of 500, children with 700 and 300
    // give 500 + 300 = 800; a cap on the total would give 500.
    fitness += std::min<double>(Model->Balance->FindVal("TC_CFA", CurYear, c->ID, 0), MBChildFitnessMax);
    arts += std::min<double>(Model->Balance->FindVal("TC_CAA", CurYear, c->ID, 0), MBChildArtsMax);
  }
  ClaimCredit("P365", fitness);
  ClaimCredit("P370", arts);
}

double TKXEngine::NovaScotiaBasicSupplement() const {
  const double ti = CurPersonRec->TaxableIncome;
  // At or above the end of the range the supplement is 0, whatever the reduction formula would
  // still leave. Below it, the amount stays whole up to the threshold and then shrinks at the
  // rate.
  if (ti >= NSBasicSupplementEnd) return 0;
  return MaxZero(NSBasicSupplement - NSBasicSupplementRate * MaxZero(ti - NSBasicSupplementThreshold));
}

double TKXEngine::NovaScotiaAgeAmount() const {
  const TKXPersonRec* R = CurPersonRec;
  if (!CurParticipant || CurParticipant->AgeInYear(CurYear) < 65) return 0;
  // Each part has its own floor and its own income: the age amount falls with net income, the
  // supplement with taxable income. One part reduced to 0 therefore never eats into the other.
  return MaxZero(NSAgeAmount - NSAgeRate * MaxZero(R->NetIncome - NSAgeThreshold)) +
         MaxZero(NSAgeSupplement - NSAgeSupplementRate * MaxZero(R->TaxableIncome - NSAgeSupplementThreshold));
}

// Gives the part of the year in which the child is under six: a fraction in the year of birth, 1
// in the five years between, a fraction in the year of the sixth birthday, and 0 outside that
// span.
double TKXEngine::YoungChildYearShare(TDateTime Birthday, std::int32_t Year) {
  int by = 0, bm = 0, bd = 0;
  DecodeDate(Birthday, by, bm, bd);
  if (Year < by || Year > by + 6) return 0;
  // Days from birth to 31 December: a birthday of 2 July gives 182 / 365, about 0.499. Since 31
  // December less 1 January is 365 days even in a leap year, the share cannot exceed 1.
  if (Year == by) return (EncodeDate(Year, 12, 31) - Birthday) / 365.0;
  if (Year == by + 6) {
    // A birthday of 29 February falls on 28 February in a year that has none.
    const int day = (bm == 2 && bd == 29 && !IsLeapYear(Year)) ? 28 : bd;
    // Days from 1 January to the birthday. A child born on 29 February 2020 is counted to 28
    // February in 2026, which gives 58 / 365, about 0.159.
    return (EncodeDate(Year, bm, day) - EncodeDate(Year, 1, 1)) / 365.0;
  }
  return 1;
}

// The young-child amount: the lower-income principal claims it, or everyone when fewer than two
// persons of the year earn.
void TKXEngine::YoungChildAmount(double PerChild) {
  if (!(CurParticipant == LowestIncomePrincipal || FewEarners)) return;
  double total = 0;
  for (int i = 0; i < Model->Participants.Count(); ++i) {
    const TParticipant* c = Model->Participants.Get(i);
    if (!IsCreditChild(c) || c->AgeInYear(CurYear) > 6) continue;
    total += PerChild * YoungChildYearShare(c->Birthday(), CurYear);
  }
  // The line is written even when the total is 0, but a person who may not claim has left above
  // and gets no line.
  AddTaxLine("TC_YCHLD", 544, 0, total);
  CurPersonRec->CreditTotal += total;
}

// "SK_43": the tax on the part of the capital gains at the fixed rate, for every resident before
// the claim test.
void TKXEngine::SaskatchewanCapitalGainsLine() {
  // Relies on ProvTax still being the basic tax just computed and on CreditTotal having just been
  // cleared; ProvincialBasicTax calls it at that point.
  TKXPersonRec* R = CurPersonRec;
  const double e7534 = CurPartyBalanceValue("-7534", false);
  const double A = 0.5 * CurPartyBalanceValue("TC_T1237s8p1", false) + e7534;
  const double B = e7534 + R->TaxableCapitalGains - R->NetCapitalLossesUsed;
  // The gains that qualify are the smaller of the two measures, less the deduction already
  // granted. At 0 or below there is nothing to recompute, and the line shows 0.
  const double E = std::min(A, B) - R->CapitalGainsDeduction;
  double amount = 0;
  if (E > 0) {
    const TTaxBrackets& brackets = GetBracketsByTaxCode(kxprov::SK);
    // Tax on the whole income, less the tax without E and 11% of E. If E is 1000 and lies wholly
    // in a 13% bracket, the amount is 130 - 110 = 20.
    amount = R->ProvTax - (brackets.ApplyRates(R->TaxableIncome - E, CurYear, &Model->GovInflRate()) + 0.11 * E);
  }
  AddTaxLine("SK_43", 544, 0, amount);
  R->CreditTotal += amount;
}

void TKXEngine::SaskatchewanChildAndSenior() {
  TKXPersonRec* R = CurPersonRec;
  double children = 0;
  if (CurParticipant == LowestIncomePrincipal) {
    for (int i = 0; i < Model->Participants.Count(); ++i) {
      const TParticipant* c = Model->Participants.Get(i);
      // Not the same test as IsCreditChild: it also requires the life expectancy to reach this
      // year, and it doesn't look at fStatus. The null test must stay first, as the other
      // conditions dereference c.
      if (!c || c == CurParticipant || c->LifeExpYear() < CurYear || !ProvBornBy(c, CurYear) ||
          c->TaxStatus(CurYear) != 5 || c->AgeInYear(CurYear) > 17 || c->fRelStatus != 4)
        continue;
      children += SKChildAmount;
    }
  }
  AddTaxLine("SK_CHL", 544, 0, children);
  R->CreditTotal += children;
  // Depends on the person's own age and not on being a principal, so both partners can have it.
  // Writing 0 below 65 also clears an earlier figure on the record.
  R->SKSeniorSupplement = CurParticipant->AgeInYear(CurYear) >= 65 ? SKSeniorSupplement : 0;
  AddTaxLine("SK_SEN", 544, 0, R->SKSeniorSupplement);
  R->CreditTotal += R->SKSeniorSupplement;
}

void TKXEngine::YukonSpouseAndDependant() {
  TKXPersonRec* R = CurPersonRec;
  const TTaxYear Tax = TaxYear();
  if (R->Spouse) {
    // An infirm dependant amount on the record raises both the starting figure and the ceiling by
    // the top-up.
    const double top = Tax(YTSpouseAmount) + (R->InfirmDependantAmount > 0 ? Tax(YTSpouseTopUp) : 0);
    // Taking top as the ceiling too keeps a negative income from raising the claim: with a top of
    // 10000, an income of 3000 gives 7000 and an income of -500 gives 10000.
    const double a = std::min(top - PartyValueIn(AD(kaTI1_NI), R->Spouse->ID), top);
    if (a > 0) {
      R->YTSpouseAmount = a;
      ClaimCredit("P303", a);
    }
  }
  if (R->EligibleDependant && R->EligibleDependantAmount > 0) {
    // The record's own amount is taken over without a new income test. It goes into two fields
    // because YukonOwnAmounts subtracts the Yukon one.
    R->YTEligibleDependantAmount = R->ProvEligibleDependantAmount = R->EligibleDependantAmount;
    ClaimCredit("P305", R->EligibleDependantAmount);
  }
}

void TKXEngine::YukonOwnAmounts() {
  TKXPersonRec* R = CurPersonRec;
  if (CurParticipant == HighestIncomePrincipal) {
    // Only the caregiver amount beyond what was claimed for the spouse and dependant remains: 7000
    // less a spouse claim of 5000 gives 2000, and a claim of 9000 gives 0.
    ClaimCredit("YT_SEDCA", MaxZero(R->CaregiverAmount - (R->YTSpouseAmount + R->YTEligibleDependantAmount)));
    double children = 0;
    for (int i = 0; i < Model->Participants.Count(); ++i) {
      const TParticipant* c = Model->Participants.Get(i);
      // A fixed amount for each infirm child up to 17, the same in every year because it doesn't
      // pass through Tax.
      if (IsCreditChild(c) && c->fInFirm && c->AgeInYear(CurYear) <= 17) children += YTChildCaregiverAmount;
    }
    AddTaxLine("TC_YCFCA", 544, 0, children);
    R->CreditTotal += children;
  }
  // Stands outside the principal's block, so each person with a positive "601" balance claims the
  // amount.
  if (CurPartyBalanceValue("601", false) > 0) ClaimCredit("P363", YTEmploymentAmount);
}

void TKXEngine::YukonChildArts() {
  if (CurParticipant != HighestIncomePrincipal) return;
  double arts = 0;
  for (int i = 0; i < Model->Participants.Count(); ++i) {
    const TParticipant* c = Model->Participants.Get(i);
    if (!IsCreditChild(c)) continue;
    const int age = c->AgeInYear(CurYear);
    // The same age rule as in ManitobaChildAmounts, with Yukon's own balance item and maximum,
    // again applied child by child.
    if (age < 16 || (age <= 17 && c->fDisabled))
      arts += std::min<double>(Model->Balance->FindVal("TC_CAAYT", CurYear, c->ID, 0), YTChildArtsMax);
  }
  ClaimCredit("P370", arts);
}

}  // namespace zq
