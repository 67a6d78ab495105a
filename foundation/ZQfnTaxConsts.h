#pragma once
// Tax constants over time: every tax figure the projections need (amounts, rates, thresholds,
// limits and bracket schedules of the federal, provincial, territorial and Quebec rules, and a few
// US figures) with the rule that carries each figure into later years.
//
// Three forms of figure exist:
// - TTaxValue: one amount with indexing flags; the typed constants hold the 2024 figure and are
//   indexed from 2025 on;
// - TTaxOverTimeValue: a run of yearly amounts from a first year; the last defined entry is indexed
//   beyond the run;
// - TTaxBrackets: rows of thresholds and rows of rates, each row valid from its year on.
// Plain double and int constants are read directly and never change with the year.
//
// The schedules and runs are built once by InitTaxConsts and read-only afterwards; the typed
// constants are compile-time constants. All of them are generated from the data files of
// foundation/data (see foundation/data/README.md, which also lists the names other units use for
// the same figures).
//
// Every lookup takes the indexation series it needs (TValueOverTime, fractions by year); a null
// series leaves the figure unindexed. No lookup raises an error: a missing figure reads as 0.
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/ZQFnDecl_YearValues.h"

namespace zq {

// One tax figure with its indexing rule.
struct TTaxValue {
  double fDefValue = 0;            // the amount (or rate) of its base year
  bool fInflated = false;          // indexed in the years after its base year
  bool fGovInflated = false;       // indexed by GovRate; by Rate (the plan's inflation) when false
  std::uint8_t fAdditionalInfl = 0;  // percentage points added to the series' rate every year

  // The figure indexed over the years FromYear to ToYear: each year y multiplies by
  // 1 + s(y - 1) + fAdditionalInfl / 100, s being GovRate or Rate as the flags say. The amount itself
  // when it is not indexed, when that series is null or when ToYear is before FromYear.
  double InflateValueFromYearToYear(int FromYear, int ToYear, const TValueOverTime* Rate,
                                    const TValueOverTime* GovRate) const;
  // InflateValueFromYearToYear from 2025 to Year: the typed constants are 2024 figures.
  double InflateValueToYear(int Year, const TValueOverTime* Rate, const TValueOverTime* GovRate) const;
};

constexpr TTaxValue MakeTaxValue(double aValue, bool aInflated, bool aGovInflated,
                                 std::uint8_t aAdditionalInfl) {
  return TTaxValue{aValue, aInflated, aGovInflated, aAdditionalInfl};
}

// A run of yearly figures: entry i belongs to the year fFirstYear + i. An entry of 0 or less stands
// for a year without a figure of its own.
struct TTaxOverTimeValue {
  int fFirstYear = 0;
  std::vector<TTaxValue> fOverTimeValue;

  void Init(int aFirstYear, std::span<const TTaxValue> aOverTimeValue);
  // The figure of Year: the nearest defined entry at or before Year (the first entry for a year
  // before the run, the last defined one after it), indexed from the year after that entry's own
  // year through Year. 0 when no entry at or before Year is defined.
  double InflateValueToYear(int Year, const TValueOverTime* Rate, const TValueOverTime* GovRate) const;
};

// The figure of 2024, never indexed.
double TaxOverTimeValue2024(const TTaxOverTimeValue& Value);

// One row of lower thresholds (ascending, the first 0 and not indexed) valid from fYear on.
struct TTaxBracketArray {
  int fYear = 0;
  std::vector<TTaxValue> fValues;
};

// The rates (fractions) of the brackets of one row, valid from fYear on.
struct TTaxRateArray {
  int fYear = 0;
  std::vector<double> fValues;
};

TTaxBracketArray MakeBracketArray(int aYear, std::span<const TTaxValue> aValues);
TTaxRateArray MakeRateArray(int aYear, std::span<const double> aValues);

// A bracket schedule. The tables keep both row lists non-empty and in ascending years, with the
// same years and as many rates as thresholds in each row. A year takes the latest row not after it
// (the first row for a year before every row).
struct TTaxBrackets {
  std::vector<TTaxBracketArray> fBrackets;
  std::vector<TTaxRateArray> fRates;

  // The number of thresholds of the row chosen for Year (0 for an empty schedule).
  int BracketCount(int Year) const;
  // The tax on Val by the row of Year; thresholds flagged for government indexation are indexed by
  // GovInflRate from the year after the row's year through Year. 0 for Val of 0 or less.
  double ApplyRates(double Val, int Year, const TValueOverTime* GovInflRate) const;
  // The rate of the bracket into which Val falls (an amount on a threshold takes the bracket that
  // starts there); thresholds as in ApplyRates. 0 for an amount below the first threshold.
  double GetTaxRate(double Val, int Year, const TValueOverTime* GovInflRate) const;

  // The row of Year among the threshold rows / rate rows; -1 for an empty list.
  int FindBracketRow(int Year) const;
  int FindRateRow(int Year) const;
};

// Threshold Index (from 0) of the row of Year, indexed from the year after the row's year through
// Year by Series (used for both series); 0 when the row has no such threshold.
double BracketThreshold(const TTaxBrackets& Brackets, int Index, int Year,
                        const TValueOverTime* Series);
// Rate Index of the rate row of Year; 0 when the row has no such rate.
double BracketRate(const TTaxBrackets& Brackets, int Index, int Year);

// The jurisdiction's own schedule of a province ID (the residence-entry identifiers of
// foundation/data/provinces.txt), and its combined federal and provincial marginal-rate schedule;
// the federal schedule for any other ID.
const TTaxBrackets& GetBracketsByTaxCode(int ProvinceID);
const TTaxBrackets& GetCombinedBracketsByTaxCode(int ProvinceID);

// The lowest rate of the province's own schedule for the year, at which the provincial returns
// value their credits. Saskatchewan gives SKLowestRateFixed in every year; Quebec and any other ID
// give the federal lowest rate.
double GetFirstRateByTaxCode(int ProvinceID, int Year);

// The maximum pensionable earnings of the year: the YMPE run indexed by Series (as both series),
// cut to a whole number and then down to a multiple of 100.
double GetCPPMaxEarnings(int Year, const TValueOverTime* Series);

// The amount of taxable dividends that frees one dollar of refundable dividend tax on hand:
// 1 / RDTOHRefundRate, computed by InitTaxConsts (0 before).
extern double RefundDividendFactor;

// The unit's start-up and shut-down. The first InitTaxConsts builds every schedule and run in
// declaration order, then RefundDividendFactor; the last DoneTaxConsts releases them. Calls nest.
void InitTaxConsts();
void DoneTaxConsts();

}  // namespace zq

// The schedules, runs, typed constants and tables (generated from foundation/data).
#include "ZQfnTaxConsts_Gen.h"
