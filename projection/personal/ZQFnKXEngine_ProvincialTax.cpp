// The tax pass of the provincial returns: for each resident of a province other than Quebec, the
// province's row of steps run in order. The common steps (the donation credit, the tax after
// credits, the dividend credit, the minimum tax, the political credit, the split-income floor, the
// tax line and the closing) are here with the patterns the province items share; the items of each
// province are members of their own, named in the province's row.
//
// An estimate run computes every figure as a final run does; it writes the split-income values
// "T1206s32", "T1206s33" and the province's "T1206t1c7" value (Yukon's only in final runs) but no
// pool, refund or next-year value.
#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFinItem.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "projection/personal/ZQFnKXEngine.h"

namespace zq {

namespace {


// The steps are shared by the provinces, so a line name is put together from the row: the suffix
// "TX" in the Alberta row gives "AB_TX".
std::string ProvLineOf(const TKXEngine::TProvTaxRow& Row, const char* Suffix) {
  return std::string(Row.Province.Abbrev) + "_" + Suffix;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The rows of steps. Each province's items go between the common steps, in the order of its
// return.

const std::vector<TKXEngine::TProvTaxRow>& TKXEngine::ProvincialTaxSteps() {
  using E = TKXEngine;
  // The order within a row matters, because the steps pass their results along in ProvTax and
  // CreditTotal of the current person's record. The common steps placed before ProvTaxLine work on
  // ProvTax itself, while those after it gather credits in CreditTotal. Moving a step across that
  // point changes both its limit and the line its amount ends up in. The table is static, so
  // references and pointers into it stay valid after the call.
  static const std::vector<TProvTaxRow> rows = {
      {{kxprov::AB, "AB"},
       {&E::ProvTaxDonations, &E::ProvTaxAfterCredits, &E::ProvTaxDividendCredit, &E::ProvTaxMinTaxCarryover,
        &E::ProvTaxPoliticalBeforeTax, &E::ProvABRoyaltyCredit, &E::ProvTaxFloorAndSplitIncome, &E::ProvTaxLine,
        &E::ProvABStockSavings, &E::ProvTaxClosing}},
      {{kxprov::BC, "BC"},
       {&E::ProvTaxDonations, &E::ProvTaxAfterCredits, &E::ProvTaxDividendCredit, &E::ProvTaxMinTaxCarryover,
        &E::ProvTaxMinTaxAdditional, &E::ProvBCReduction, &E::ProvTaxPoliticalBeforeTax,
        &E::ProvBCEmployeeInvestment, &E::ProvBCShares,
        &E::ProvTaxFloorAndSplitIncome, &E::ProvTaxLine, &E::ProvBCSalesTaxCredit, &E::ProvBCVentureCapital,
        &E::ProvBCMiningExploration, &E::ProvTaxClosing}},
      {{kxprov::MB, "MB"},
       {&E::ProvTaxDonations, &E::ProvTaxAfterCredits, &E::ProvTaxDividendCredit, &E::ProvTaxMinTaxCarryover,
        &E::ProvTaxMinTaxAdditional, &E::ProvTaxPoliticalBeforeTax, &E::ProvMBLabourSponsored, &E::ProvMBEquity,
        &E::ProvMBExploration, &E::ProvTaxFloorAndSplitIncome, &E::ProvTaxLine, &E::ProvMBPersonalCredit,
        &E::ProvMBEducationProperty,
        &E::ProvTaxClosingCreditsOffTax}},
      {{kxprov::NB, "NB"},
       {&E::ProvTaxDonations, &E::ProvTaxAfterCredits, &E::ProvTaxDividendCredit, &E::ProvTaxMinTaxCarryover,
        &E::ProvNBLowIncome, &E::ProvTaxFloorAndSplitIncome, &E::ProvTaxLine, &E::ProvTaxPoliticalCredit,
        &E::ProvNBLabourSponsored, &E::ProvNBSmallBusiness, &E::ProvTaxCreditsWithinTax, &E::ProvTaxClosing}},
      {{kxprov::NF, "NF"},
       {&E::ProvTaxDonations, &E::ProvTaxAfterCredits, &E::ProvTaxDividendCredit, &E::ProvTaxMinTaxCarryover,
        &E::ProvTaxMinTaxAdditional, &E::ProvTaxFloorAndSplitIncome, &E::ProvTaxLine,
        &E::ProvTaxPoliticalCredit, &E::ProvNFVentureCapital, &E::ProvNFEquity, &E::ProvNFLowIncome,
        &E::ProvTaxClosing}},
      {{kxprov::NS, "NS"},
       {&E::ProvTaxDonations, &E::ProvTaxAfterCredits, &E::ProvTaxDividendCredit, &E::ProvTaxMinTaxCarryover,
        &E::ProvTaxMinTaxAdditional, &E::ProvNSLowIncome, &E::ProvTaxFloorAndSplitIncome, &E::ProvTaxLine,
        &E::ProvNSPolitical, &E::ProvNSLabourSponsored, &E::ProvNSVentureCapital,
        &E::ProvNSTSCH, &E::ProvNSAgeCredit, &E::ProvNSChildActivity, &E::ProvTaxClosing}},
      {{kxprov::ON, "ON"},
       {&E::ProvTaxDonations, &E::ProvTaxAfterCredits, &E::ProvTaxMinTaxCarryover, &E::ProvTaxMinTaxAdditional,
        &E::ProvONSurtax, &E::ProvTaxDividendCredit, &E::ProvONReduction, &E::ProvONHealthPremium,
        &E::ProvONLowIncome, &E::ProvTaxFloorAndSplitIncome,
        &E::ProvTaxLine, &E::ProvONPolitical, &E::ProvONFlowThrough,
        &E::ProvONEnergyProperty, &E::ProvONSeniorHomeowners, &E::ProvONChildCare, &E::ProvTaxCreditsAtMostTax,
        &E::ProvTaxClosing}},
      {{kxprov::PE, "PE"},
       {&E::ProvTaxDonations, &E::ProvTaxAfterCredits, &E::ProvTaxDividendCredit, &E::ProvTaxMinTaxCarryover,
        &E::ProvTaxMinTaxAdditional, &E::ProvPESurtax, &E::ProvPELowIncome, &E::ProvTaxFloorAndSplitIncome,
        &E::ProvTaxLine,
        &E::ProvTaxPoliticalCredit, &E::ProvTaxClosing}},
      {{kxprov::SK, "SK"},
       {&E::ProvTaxDonations, &E::ProvTaxAfterCredits, &E::ProvTaxCreditsCleared, &E::ProvTaxDividendCredit,
        &E::ProvTaxMinTaxCarryover, &E::ProvTaxMinTaxAdditional, &E::ProvTaxPoliticalBeforeTax,
        &E::ProvSKVentureCapital, &E::ProvSKPSEC,
        &E::ProvSKMineralExploration, &E::ProvTaxFloorAndSplitIncome, &E::ProvTaxLineOnly,
        &E::ProvTaxClosingNoLine}},
      {{kxprov::NT, "NT"},
       {&E::ProvTaxDonations, &E::ProvTaxAfterCredits, &E::ProvTaxDividendCredit, &E::ProvTaxMinTaxCarryover,
        &E::ProvTaxMinTaxAdditional, &E::ProvTaxFloorAndSplitIncome, &E::ProvTaxLine,
        &E::ProvNTCostOfLiving, &E::ProvNTCostOfLivingSupplement,
        &E::ProvTaxPoliticalCreditUnlimited, &E::ProvNTRiskCapital, &E::ProvTaxClosing}},
      {{kxprov::NU, "NU"},
       {&E::ProvTaxDonations, &E::ProvTaxAfterCredits, &E::ProvTaxDividendCredit, &E::ProvTaxMinTaxCarryover,
        &E::ProvTaxMinTaxAdditional, &E::ProvTaxFloorAndSplitIncome, &E::ProvTaxLine,
        &E::ProvNUCostOfLiving, &E::ProvTaxPoliticalCreditUnlimited, &E::ProvNURiskCapital, &E::ProvTaxClosing}},
      {{kxprov::YT, "YT"},
       {&E::ProvTaxDonations, &E::ProvTaxAfterCredits, &E::ProvTaxDividendCredit, &E::ProvTaxMinTaxCarryover,
        &E::ProvTaxMinTaxAdditional, &E::ProvTaxPoliticalWithinTax, &E::ProvTaxFloorAndSplitIncome,
        &E::ProvTaxLine, &E::ProvYTSmallBusiness, &E::ProvYTLabourSponsored, &E::ProvTaxClosingFinalOnly}},
  };
  return rows;
}

// The pointer leads into the static table, so the caller may keep it but does not own it. A code
// without a row gives nullptr, which the pass takes as nothing to compute.
const TKXEngine::TProvTaxRow* TKXEngine::FindProvTaxRow(std::int32_t Code) {
  for (const TProvTaxRow& r : ProvincialTaxSteps())
    if (r.Province.Code == Code) return &r;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// The rates of the common steps

TKXEngine::TProvTaxRates TKXEngine::ProvincialTaxRates(std::int32_t Code, const TTaxYear& Tax) {
  // Collects the constants of one province for one tax year, so that the common steps need no
  // province cases for their rates. A field that a case does not set keeps the initial value from
  // TProvTaxRates; the fallback at the end needs that value to be zero for CarriedBackHighRate.
  TProvTaxRates r;
  const TTaxBrackets& b = GetBracketsByTaxCode(Code);
  const int y = Tax.Year;
  // The lowest bracket's rate is the low donation rate unless a case below replaces it.
  r.DonationLowRate = BracketRate(b, 0, y);
  // Fills the six political credit fields in one call. The arguments go by position (band, rate,
  // band, rate, rate, maximum), so a swapped pair would still compile and give wrong credits.
  auto pol = [&r, &Tax](auto B1, auto R1, auto B2, auto R2, auto R3, auto Max) {
    r.PolBand1 = Tax(B1), r.PolRate1 = Tax(R1), r.PolBand2 = Tax(B2);
    r.PolRate2 = Tax(R2), r.PolRate3 = Tax(R3), r.PolMax = Tax(Max);
  };
  switch (Code) {
    // No MinTaxRate is set here, and the Alberta row has no ProvTaxMinTaxAdditional step to read
    // one. Adding that step to the row needs a rate here as well; New Brunswick is in the same
    // position.
    case kxprov::AB:
      r.DonationBand = Tax(ABDonationBand), r.DonationHighRate = Tax(ABDonationHighRate);
      r.EligibleDividendRate = Tax(ABEligibleDividendRate), r.OtherDividendRate = Tax(ABOtherDividendRate);
      r.CarryoverRate = Tax(ABMinTaxCarryoverRate);
      pol(ABPoliticalBand1, ABPoliticalRate1, ABPoliticalBand2, ABPoliticalRate2, ABPoliticalRate3, ABPoliticalMax);
      break;
    case kxprov::BC:
      r.DonationBand = Tax(BCDonationBand), r.DonationHighRate = BracketRate(b, 5, y);
      // Gifts carried back take their high rate from a different bracket than the gifts claimed
      // this year, which use bracket 5.
      r.CarriedBackHighRate = BracketRate(b, 6, y);
      r.EligibleDividendRate = Tax(BCEligibleDividendRate), r.OtherDividendRate = Tax(BCOtherDividendRate);
      // One constant serves both the minimum tax carryover and the additional minimum tax.
      r.CarryoverRate = r.MinTaxRate = Tax(BCMinTaxRate);
      pol(BCPoliticalBand1, BCPoliticalRate1, BCPoliticalBand2, BCPoliticalRate2, BCPoliticalRate3, BCPoliticalMax);
      break;
    case kxprov::MB:
      r.DonationBand = Tax(MBDonationBand), r.DonationHighRate = BracketRate(b, 2, y);
      r.EligibleDividendRate = Tax(MBEligibleDividendRate), r.OtherDividendRate = Tax(MBOtherDividendRate);
      r.CarryoverRate = Tax(MBMinTaxCarryoverRate), r.MinTaxRate = Tax(MBMinTaxRate);
      pol(MBPoliticalBand1, MBPoliticalRate1, MBPoliticalBand2, MBPoliticalRate2, MBPoliticalRate3, MBPoliticalMax);
      break;
    case kxprov::NB:
      r.DonationBand = Tax(NBDonationBand), r.DonationHighRate = Tax(NBDonationHighRate);
      // Replaces the lowest bracket rate set above the switch, so this must stay after that
      // default.
      r.DonationLowRate = Tax(NBDonationLowRate);
      r.EligibleDividendRate = Tax(NBEligibleDividendRate), r.OtherDividendRate = Tax(NBOtherDividendRate);
      r.CarryoverRate = Tax(NBMinTaxCarryoverRate);
      pol(NBPoliticalBand1, NBPoliticalRate1, NBPoliticalBand2, NBPoliticalRate2, NBPoliticalRate3, NBPoliticalMax);
      break;
    case kxprov::NF:
      r.DonationBand = Tax(NLDonationBand), r.DonationHighRate = BracketRate(b, 7, y);
      r.EligibleDividendRate = Tax(NLEligibleDividendRate), r.OtherDividendRate = Tax(NLOtherDividendRate);
      r.CarryoverRate = Tax(NLMinTaxCarryoverRate), r.MinTaxRate = Tax(NLMinTaxRate);
      pol(NLPoliticalBand1, NLPoliticalRate1, NLPoliticalBand2, NLPoliticalRate2, NLPoliticalRate3, NLPoliticalMax);
      break;
    case kxprov::NS:
      // The Nova Scotia political credit is not banded; its own item computes it.
      r.DonationBand = Tax(NSDonationBand), r.DonationHighRate = BracketRate(b, 4, y);
      r.EligibleDividendRate = Tax(NSEligibleDividendRate), r.OtherDividendRate = Tax(NSOtherDividendRate);
      r.CarryoverRate = Tax(NSMinTaxCarryoverRate), r.MinTaxRate = Tax(NSMinTaxRate);
      break;
    case kxprov::NT:
      r.DonationBand = Tax(NTDonationBand), r.DonationHighRate = BracketRate(b, 3, y);
      r.EligibleDividendRate = Tax(NTEligibleDividendRate), r.OtherDividendRate = Tax(NTOtherDividendRate);
      r.CarryoverRate = Tax(NTMinTaxCarryoverRate), r.MinTaxRate = Tax(NTMinTaxRate);
      // The second rate is passed twice, so the third band is credited at the same rate as the
      // second.
      pol(NTPoliticalBand1, NTPoliticalRate1, NTPoliticalBand2, NTPoliticalRate2, NTPoliticalRate2, NTPoliticalMax);
      break;
    case kxprov::NU:
      r.DonationBand = Tax(NUDonationBand), r.DonationHighRate = BracketRate(b, 3, y);
      r.EligibleDividendRate = Tax(NUEligibleDividendRate), r.OtherDividendRate = Tax(NUOtherDividendRate);
      r.CarryoverRate = Tax(NUMinTaxCarryoverRate), r.MinTaxRate = Tax(NUMinTaxRate);
      // As in the Northwest Territories, the second rate also serves as the third.
      pol(NUPoliticalBand1, NUPoliticalRate1, NUPoliticalBand2, NUPoliticalRate2, NUPoliticalRate2, NUPoliticalMax);
      break;
    case kxprov::ON:
      r.DonationBand = Tax(ONDonationBand), r.DonationHighRate = Tax(ONDonationHighRate);
      r.EligibleDividendRate = Tax(ONEligibleDividendRate), r.OtherDividendRate = Tax(ONOtherDividendRate);
      r.CarryoverRate = Tax(ONMinTaxCarryoverRate), r.MinTaxRate = Tax(ONMinTaxRate);
      pol(ONPoliticalBand1, ONPoliticalRate1, ONPoliticalBand2, ONPoliticalRate2, ONPoliticalRate3, ONPoliticalMax);
      break;
    case kxprov::PE:
      r.DonationBand = Tax(PEDonationBand), r.DonationHighRate = BracketRate(b, 2, y);
      r.EligibleDividendRate = Tax(PEEligibleDividendRate), r.OtherDividendRate = Tax(PEOtherDividendRate);
      r.CarryoverRate = Tax(PEMinTaxCarryoverRate), r.MinTaxRate = Tax(PEMinTaxRate);
      pol(PEPoliticalBand1, PEPoliticalRate1, PEPoliticalBand2, PEPoliticalRate2, PEPoliticalRate3, PEPoliticalMax);
      break;
    case kxprov::SK:
      r.DonationBand = Tax(SKDonationBand), r.DonationHighRate = BracketRate(b, 2, y);
      r.EligibleDividendRate = Tax(SKEligibleDividendRate), r.OtherDividendRate = Tax(SKNonEligibleDTCRate);
      r.CarryoverRate = Tax(SKMinTaxCarryoverRate), r.MinTaxRate = Tax(SKMinTaxRate);
      pol(SKPoliticalBand1, SKPoliticalRate1, SKPoliticalBand2, SKPoliticalRate2, SKPoliticalRate3, SKPoliticalMax);
      break;
    case kxprov::YT:
      r.DonationBand = Tax(YTDonationBand), r.DonationHighRate = Tax(YTDonationHighRate);
      r.EligibleDividendRate = Tax(YTEligibleDividendRate), r.OtherDividendRate = Tax(YTOtherDividendRate);
      r.CarryoverRate = Tax(YTMinTaxCarryoverRate), r.MinTaxRate = Tax(YTMinTaxRate);
      pol(YTPoliticalBand1, YTPoliticalRate1, YTPoliticalBand2, YTPoliticalRate2, YTPoliticalRate3, YTPoliticalMax);
      break;
    // An unlisted code keeps only the low donation rate; the other fields stay at their initial
    // values.
    default:
      break;
  }
  // Provinces without a separate rate for carried-back gifts use their ordinary high rate. British
  // Columbia is left out because its case reads the rate from a bracket, and a zero found there
  // has to stay zero.
  if (r.CarriedBackHighRate == 0 && Code != kxprov::BC) r.CarriedBackHighRate = r.DonationHighRate;
  return r;
}

// The part up to the band earns the low rate and only the excess earns the high one. With a band
// of 200 and rates of 5% and 10%, a gift of 500 gives 200 * 5% + 300 * 10% = 40. An amount equal
// to the band is credited wholly at the low rate.
double TKXEngine::ProvincialDonationCredit(double Amount, double Band, double LowRate, double HighRate) {
  double credit = std::min(Amount, Band) * LowRate;
  if (Amount > Band) credit += (Amount - Band) * HighRate;
  return credit;
}

// ---------------------------------------------------------------------------------------------
// The pass

void TKXEngine::ProvincialTaxPass(int Index, bool Final) {
  // The record, balances and residence read below belong to the person being visited, so this call
  // has to come first.
  ProvincialVisit(Index, true, false);
  TKXPersonRec* R = CurPersonRec;
  // The eligible part is grossed up here, and the other dividends are what remains of the TI1_D
  // total. With a factor of 1.38, an eligible balance of 1000 and a total of 2000, the parts are
  // 1380 and 620. Both must be set before the steps run, since ProvTaxDividendCredit reads them.
  EligibleDividendsGrossedUp = DivGrossUpEligible * CurPartyBalanceValue("TI1_D_G", false);
  OtherDividendsGrossedUp = CurPartyValueIn(AD(kaTI1_D)) - EligibleDividendsGrossedUp;
  const TProvTaxRow* row = FindProvTaxRow(CurResidence);
  // The steps use CurPersonRec without testing it, so this test guards all of them. A residence
  // without a row ends the pass here with no tax line written.
  if (!row || !R) return;
  // Each step is a member pointer called on this engine; Final is handed on so that a step can
  // hold back its lasting writes in an estimate.
  for (TProvTaxStep step : row->Steps) (this->*step)(*row, Final);
}

// ---------------------------------------------------------------------------------------------
// The common steps

void TKXEngine::ProvTaxDonations(const TProvTaxRow& Row, bool Final) {
  TKXPersonRec* R = CurPersonRec;
  // Leaving here also skips the limit on CreditTotal and the "NRTC" line at the end of the step,
  // so a person who does not claim credits gets neither.
  if (!R->ClaimsCredits) return;
  const TProvTaxRates k = ProvincialTaxRates(Row.Province.Code, TaxYear());
  // The room for donations is the tax left after the credits already gathered, and never below
  // zero. With a tax of 1000 and credits of 700, the claim is worked out against 300.
  R->ProvDonationsClaimed =
      CalcDonationCredits(Final, MaxZero(R->ProvTax - R->CreditTotal), k.DonationLowRate, k.DonationHighRate);
  const double credit =
      ProvincialDonationCredit(R->ProvDonationsClaimed, k.DonationBand, k.DonationLowRate, k.DonationHighRate);
  AddTaxLine("P349", 544, 0, credit);
  R->CreditTotal += credit;
  // The territories give no refund on the gifts of the year of death carried back.
  if (Row.Province.Code != kxprov::NT && Row.Province.Code != kxprov::NU) {
    // Carried-back gifts are priced on their own, with a full low-rate band again, and do not
    // share the band used by this year's claim. The result is a refund, so it is not added to
    // CreditTotal.
    double refund = ProvincialDonationCredit(R->DonationsCarriedBack, k.DonationBand, k.DonationLowRate,
                                             k.CarriedBackHighRate);
    if (Row.Province.Code == kxprov::ON) {
      // Ontario refunds at most what is left of last year's tax once this year's donation
      // refunds are taken off it.
      if (refund > 0) {
        // With a tax last year of 1000 and donation refunds of 300 this year, the limit is 700, so
        // a refund of 900 becomes 700. A negative limit gives a refund of zero.
        const double limit = Model->Balance->FindVal("E1_IT_T1", CurYear - 1, CurPersonID, 0) -
                             Model->Balance->FindVal("I1_ITP_DON", CurYear, CurPersonID, 0);
        refund = MaxZero(std::min(refund, limit));
        if (Final) PostDonationRefund(refund);
      }
    } else if (Final && refund != 0) {
      PostDonationRefund(refund);
    }
  }
  // The total is cut before the line is written, so the line shows the credits used and not those
  // available. A tax of 800 with credits of 1000 shows 800, and the next step then leaves no tax.
  if (R->CreditTotal > std::max(R->ProvTax, 0.0)) R->CreditTotal = R->ProvTax;
  AddTaxLine(ProvLineOf(Row, "NRTC"), 1025, 1, R->CreditTotal);
}

void TKXEngine::ProvTaxAfterCredits(const TProvTaxRow& Row, bool) {
  TKXPersonRec* R = CurPersonRec;
  // From here on ProvTax is net of the credits, but CreditTotal keeps its value until ProvTaxLine
  // or ProvTaxCreditsCleared sets it to zero. A step in between that took CreditTotal off the tax
  // would count the credits twice.
  R->ProvTax = MaxZero(R->ProvTax - R->CreditTotal);
  // Only Ontario's tax is rounded, before its surtax and the later steps read it.
  if (Row.Province.Code == kxprov::ON) R->ProvTax = RoundToDecimals(R->ProvTax, 8);
}

// The row that uses this step ends with ProvTaxLineOnly, which does not clear the total, so the
// credits already taken off the tax are dropped here.
void TKXEngine::ProvTaxCreditsCleared(const TProvTaxRow&, bool) { CurPersonRec->CreditTotal = 0; }

// Applies the two rates to the dividend parts set by ProvincialTaxPass. At 10% and 3%, parts of
// 1380 and 620 give 138 + 18.60 = 156.60. The credit is not limited to the tax, so ProvTax may be
// negative until ProvTaxFloorAndSplitIncome runs.
void TKXEngine::ProvTaxDividendCredit(const TProvTaxRow& Row, bool) {
  const TProvTaxRates k = ProvincialTaxRates(Row.Province.Code, TaxYear());
  const double value =
      k.EligibleDividendRate * EligibleDividendsGrossedUp + k.OtherDividendRate * OtherDividendsGrossedUp;
  AddTaxLine(ProvLineOf(Row, "DIV"), Row.Province.Code == kxprov::ON ? 512 : 1024, 0, value);
  CurPersonRec->ProvTax -= value;
}

void TKXEngine::ProvTaxMinTaxCarryover(const TProvTaxRow& Row, bool) {
  // The province gives a share of the person's MinimumTaxCredit. Like the dividend credit it may
  // take the tax below zero.
  const double value = ProvincialTaxRates(Row.Province.Code, TaxYear()).CarryoverRate * CurPersonRec->MinimumTaxCredit;
  AddTaxLine(ProvLineOf(Row, "AMT"), 512, 0, value);
  CurPersonRec->ProvTax -= value;
}

void TKXEngine::ProvTaxMinTaxAdditional(const TProvTaxRow& Row, bool) {
  TKXPersonRec* R = CurPersonRec;
  const double rate = ProvincialTaxRates(Row.Province.Code, TaxYear()).MinTaxRate;
  // Only the excess of the minimum tax floor over the basic federal tax counts. A floor of 5000
  // against a basic tax of 4000 at 50% adds 500; where the basic tax is the higher of the two,
  // nothing is added.
  const double value = MaxZero(rate * (R->MinimumTaxFloor - R->BasicFederalTax));
  // The province changes only the code given to the line, not the amount.
  const bool code512 = Row.Province.Code == kxprov::NU || Row.Province.Code == kxprov::ON;
  AddTaxLine(ProvLineOf(Row, "MIN"), code512 ? 512 : 1024, 0, value);
  R->ProvTax += value;
}

namespace {

// The shared source of the banded credit for the four political steps, which differ only in how
// they limit it and whether it goes into ProvTax or CreditTotal. It needs a province whose case
// fills the bands, so it does not suit Nova Scotia.
double ProvPoliticalOf(TKXEngine& E, std::int32_t Code) {
  const TKXEngine::TProvTaxRates k = TKXEngine::ProvincialTaxRates(Code, E.TaxYear());
  return E.ProvincialPoliticalCreditBands(k.PolBand1, k.PolRate1, k.PolBand2, k.PolRate2, k.PolRate3, k.PolMax);
}

}  // namespace

// Takes the whole credit off the tax without a limit. Any negative result is raised to zero by
// ProvTaxFloorAndSplitIncome, which has to come later in the row.
void TKXEngine::ProvTaxPoliticalBeforeTax(const TProvTaxRow& Row, bool) {
  const double p = ProvPoliticalOf(*this, Row.Province.Code);
  AddTaxLine(ProvLineOf(Row, "POL"), 1025, 1, p);
  CurPersonRec->ProvTax -= p;
}

void TKXEngine::ProvTaxPoliticalWithinTax(const TProvTaxRow& Row, bool) {
  // The credit is limited to the tax that is left: with a tax of 60, a credit of 100 counts as 60,
  // and the line shows 60.
  const double p = std::min(ProvPoliticalOf(*this, Row.Province.Code), CurPersonRec->ProvTax);
  AddTaxLine(ProvLineOf(Row, "POL"), 1025, 1, p);
  CurPersonRec->ProvTax -= p;
}

void TKXEngine::ProvTaxPoliticalCredit(const TProvTaxRow& Row, bool) {
  TKXPersonRec* R = CurPersonRec;
  // This form runs after ProvTaxLine, so it adds to CreditTotal and leaves ProvTax alone. The
  // limit is the tax not yet used by earlier credits: with a tax of 300 and credits of 250, a
  // political credit of 100 counts as 50.
  const double p = std::min(ProvPoliticalOf(*this, Row.Province.Code), MaxZero(R->ProvTax - R->CreditTotal));
  AddTaxLine(ProvLineOf(Row, "POL"), 1025, 1, p);
  R->CreditTotal += p;
}

// Adds the full credit, so CreditTotal may end up above the tax.
void TKXEngine::ProvTaxPoliticalCreditUnlimited(const TProvTaxRow& Row, bool) {
  const double p = ProvPoliticalOf(*this, Row.Province.Code);
  AddTaxLine(ProvLineOf(Row, "POL"), 1025, 1, p);
  CurPersonRec->CreditTotal += p;
}

void TKXEngine::ProvTaxFloorAndSplitIncome(const TProvTaxRow&, bool) {
  TKXPersonRec* R = CurPersonRec;
  // Written as a negated comparison so that a NaN becomes zero too, which a plain test for less
  // than zero would let through.
  if (!(R->ProvTax >= 0)) R->ProvTax = 0;
  // "T1206s32" has to be stored before "T1206s33", which reads it back and takes the larger of it
  // and "T1206s31". With 1200 and 1500, "T1206s33" is 1500. That becomes the tax only if
  // TOSIApplies is set; otherwise the tax stays at 1200, though both values are still stored.
  SetCurPartyBalanceValue("T1206s32", R->ProvTax);
  SetCurPartyBalanceValue("T1206s33",
                          std::max(CurPartyBalanceValue("T1206s32", false), CurPartyBalanceValue("T1206s31", false)));
  if (R->TOSIApplies) R->ProvTax = CurPartyBalanceValue("T1206s33", false);
}

void TKXEngine::ProvTaxLine(const TProvTaxRow& Row, bool) {
  AddTaxLine(ProvLineOf(Row, "TX"), 1025, 1, CurPersonRec->ProvTax);
  // The credits gathered so far are already off the tax. Starting again from zero lets the steps
  // that follow gather their own total for the closing.
  CurPersonRec->CreditTotal = 0;
  AddTaxLine("", 0, 1, 0);
  AddTaxLine("*PTC", 1, 1, 0);
}

// Writes the tax line alone: CreditTotal is not reset and the two zero lines of ProvTaxLine are
// not added.
void TKXEngine::ProvTaxLineOnly(const TProvTaxRow& Row, bool) {
  AddTaxLine(ProvLineOf(Row, "TX"), 1025, 1, CurPersonRec->ProvTax);
}

void TKXEngine::ProvTaxCreditsWithinTax(const TProvTaxRow&, bool) {
  TKXPersonRec* R = CurPersonRec;
  // Holds the total between zero and the tax, so a total of -20 becomes 0.
  // ProvTaxFloorAndSplitIncome has already made sure that the tax itself is not negative.
  R->CreditTotal = std::min(MaxZero(R->CreditTotal), R->ProvTax);
}

void TKXEngine::ProvTaxCreditsAtMostTax(const TProvTaxRow&, bool) {
  TKXPersonRec* R = CurPersonRec;
  // Sets only the upper limit; unlike ProvTaxCreditsWithinTax, it leaves a negative total as it
  // is.
  R->CreditTotal = std::min(R->CreditTotal, R->ProvTax);
}

// The stored value is the tax before CreditTotal is taken off; the credits are reported only on
// the "TC" line.
void TKXEngine::ProvTaxClosing(const TProvTaxRow& Row, bool) {
  AddTaxLine(ProvLineOf(Row, "TC"), 1025, 1, CurPersonRec->CreditTotal);
  SetCurPartyBalanceValue(std::string("T1206t1c7") + Row.Province.Abbrev, CurPersonRec->ProvTax);
}

void TKXEngine::ProvTaxClosingCreditsOffTax(const TProvTaxRow& Row, bool) {
  TKXPersonRec* R = CurPersonRec;
  // Here the credits do reduce the stored tax, and what exceeds the tax is not carried into it: a
  // tax of 500 with credits of 700 stores 0. No "TC" line is written.
  R->ProvTax = MaxZero(R->ProvTax - R->CreditTotal);
  SetCurPartyBalanceValue(std::string("T1206t1c7") + Row.Province.Abbrev, R->ProvTax);
}

void TKXEngine::ProvTaxClosingNoLine(const TProvTaxRow& Row, bool) {
  // Stores the same value as ProvTaxClosing but writes no credit line.
  SetCurPartyBalanceValue(std::string("T1206t1c7") + Row.Province.Abbrev, CurPersonRec->ProvTax);
}

void TKXEngine::ProvTaxClosingFinalOnly(const TProvTaxRow& Row, bool Final) {
  AddTaxLine(ProvLineOf(Row, "TC"), 1025, 1, CurPersonRec->CreditTotal);
  // Only the stored value depends on the run; the "TC" line above is written in an estimate as
  // well.
  if (Final) SetCurPartyBalanceValue(std::string("T1206t1c7") + Row.Province.Abbrev, CurPersonRec->ProvTax);
}

// ---------------------------------------------------------------------------------------------
// The patterns of the province items

bool TKXEngine::ProvFirstYearApplies() const { return CurYear == zq::CurYear && CurResidenceItem; }

// Reads a figure entered with the residence item. It counts only while the engine's year equals
// the namespace's zq::CurYear; in other years, or without an item or its property list, the result
// is 0. An infinite or NaN entry also counts as 0, so it cannot spread into the tax.
double TKXEngine::ProvFirstYearEntry(const char* Key) const {
  if (!ProvFirstYearApplies() || !CurResidenceItem->lSpecProps) return 0;
  const double v = StrToFloatDefDot(CurResidenceItem->lSpecProps->Values(Key), 0);
  return std::isfinite(v) ? v : 0;
}

double TKXEngine::ProvCappedCredit(const std::string& Line, double Amount, double Cap) {
  return ProvCreditWithinTax(Line, 1024, 0, Amount, Cap);
}

double TKXEngine::ProvTaxCappedReduction(const std::string& Line, double Amount) {
  return ProvReduceTax(Line, 1024, Amount);
}

// The full Base is granted up to the income threshold and then shrinks by Rate for each dollar
// above it. With a base of 400, a rate of 5%, a threshold of 20000 and a family income of 24000,
// 200 is taken off and 200 remains; from 28000 on nothing is left. The remainder goes through
// ProvTaxCappedReduction, whose result is returned.
double TKXEngine::ProvLowIncomeReduction(const std::string& Line, double Base, double Rate, double Threshold) {
  TKXPersonRec* R = CurPersonRec;
  double family = R->NetIncome;
  // The spouse's income is read from the net income account, so it has to be there before this
  // runs.
  if (R->Spouse) family += PartyValueIn(AD(kaTI1_NI), R->Spouse->ID);
  const double reduction = MaxZero(Rate * (family - Threshold));
  return ProvTaxCappedReduction(Line, MaxZero(Base - reduction));
}

// Returns the part of Value within Limit and, in a final run, keeps the rest in the pool: 900
// against a limit of 600 returns 600 and leaves 300. The pool is overwritten, so Value must
// already include what it held. An estimate returns the same amount without touching the pool, and
// with a null pool the excess is not kept.
double TKXEngine::ProvUsePool(TAccountDate* Pool, double Value, double Limit, bool Final) {
  // Clearing first means that a value within the limit leaves the pool empty.
  if (Final && Pool) Pool->SetVal(CurPersonID, 0);
  if (Value > Limit) {
    if (Final && Pool) Pool->SetVal(CurPersonID, Value - Limit);
    return Limit;
  }
  return Value;
}

void TKXEngine::ProvNextYearRefund(const char* Account, double Amount, bool Final) {
  // The negated test turns away NaN as well as zero and negative amounts.
  if (!Final || !(Amount > 0)) return;
  // The account may be missing; the balance for next year is then still written.
  if (TAccountDate* next = AD(kaI1_PTC)) next->SumVal(CurPersonID, Amount);
  SetPartyBalanceValue(Account, CurYear + 1, CurPersonID, Amount);
}

bool TKXEngine::IsHouseholdChild(const TParticipant* P) const {
  // A person whose LifeExpYear is the current year still counts for that year.
  if (!P || P == CurParticipant || P->LifeExpYear() < CurYear) return false;
  int y = 0, m = 0, d = 0;
  DecodeDate(P->Birthday(), y, m, d);
  // Only the birth year is compared, so a child born at any time in the current year counts, and
  // one planned for a later year does not. The age limit includes 18.
  return y <= CurYear && P->TaxStatus(CurYear) == 5 && P->AgeInYear(CurYear) <= 18 && P->fRelStatus == 4;
}

}  // namespace zq
