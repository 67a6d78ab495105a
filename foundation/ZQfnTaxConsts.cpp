/*
 * Turns stored tax figures into the amount, rate or tax of a given year. Lookups first pick the
 * entry or row that applies to the year, then grow its amounts by an indexation series that the
 * caller passes in, so the results are not cached and the tables stay unchanged. The schedules and
 * runs are shared globals, filled from generated data by InitTaxConsts and emptied by the matching
 * last DoneTaxConsts. Between those two calls the lookups only read them; outside that span an
 * empty schedule or run reads as 0.
 */
#include "foundation/ZQfnTaxConsts.h"

#include <cmath>
#include <cstdint>

#include "ZQFnDecl_Provinces_Gen.h"

namespace zq {

// Set as the last step of building the tables; releasing them leaves it as it is.
double RefundDividendFactor = 0;

// ---------------------------------------------------------------------------------------------
// Indexing

double TTaxValue::InflateValueFromYearToYear(int FromYear, int ToYear, const TValueOverTime* Rate,
                                             const TValueOverTime* GovRate) const {
  if (!fInflated) return fDefValue;
  const TValueOverTime* series = fGovInflated ? GovRate : Rate;
  // FromYear is the first year that grows, not the base year. From 2025 to 2025 is therefore one
  // step of growth, and from 2025 to 2024 is none.
  if (!series || ToYear < FromYear) return fDefValue;
  // The extra points become a fraction added to each year's rate: a series rate of 0.02 with
  // fAdditionalInfl 1 multiplies by 1.03.
  return GrowByValueOverTime(FromYear, ToYear, series, fDefValue, fAdditionalInfl / 100.0, 1.0);
}

double TTaxValue::InflateValueToYear(int Year, const TValueOverTime* Rate,
                                     const TValueOverTime* GovRate) const {
  return InflateValueFromYearToYear(2025, Year, Rate, GovRate);
}

void TTaxOverTimeValue::Init(int aFirstYear, std::span<const TTaxValue> aOverTimeValue) {
  fFirstYear = aFirstYear;
  fOverTimeValue.assign(aOverTimeValue.begin(), aOverTimeValue.end());
}

double TTaxOverTimeValue::InflateValueToYear(int Year, const TValueOverTime* Rate,
                                             const TValueOverTime* GovRate) const {
  const auto n = static_cast<std::int64_t>(fOverTimeValue.size());
  if (n == 0) return 0;
  // Computed in 64 bits so that an extreme Year cannot overflow the subtraction before the index
  // is clamped to the run.
  std::int64_t i = std::int64_t(Year) - fFirstYear;
  if (i > n - 1) i = n - 1;
  if (i < 0) i = 0;
  // The nearest defined entry at or before the year; a value that does not compare (NaN) counts
  // as defined.
  for (; i >= 0; --i) {
    const TTaxValue& e = fOverTimeValue[static_cast<std::size_t>(i)];
    // Entry i belongs to fFirstYear + i, so growth starts one year later. With first year 2020 and
    // amounts 100, 0, 120, the year 2021 skips the 0 and grows 100 by one step, 2022 gives 120
    // unchanged, and 2030 grows 120 from 2023 on.
    if (!(e.fDefValue <= 0))
      return e.InflateValueFromYearToYear(static_cast<int>(fFirstYear + i + 1), Year, Rate, GovRate);
  }
  return 0;
}

double TaxOverTimeValue2024(const TTaxOverTimeValue& Value) {
  // Null series switch indexation off, so an earlier entry standing in for 2024 is returned as
  // written.
  return Value.InflateValueToYear(2024, nullptr, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Schedules

TTaxBracketArray MakeBracketArray(int aYear, std::span<const TTaxValue> aValues) {
  return TTaxBracketArray{aYear, std::vector<TTaxValue>(aValues.begin(), aValues.end())};
}

TTaxRateArray MakeRateArray(int aYear, std::span<const double> aValues) {
  return TTaxRateArray{aYear, std::vector<double>(aValues.begin(), aValues.end())};
}

namespace {

// Row 0 unless a later row has the year itself or, failing that, the last later row whose year is
// before the year (rows ascend, so: the latest row not after the year).
template <typename Row>
int FindRow(const std::vector<Row>& rows, int Year) {
  // The -1 must be tested before it is cast to an index; the callers read it as an empty schedule
  // and answer 0.
  if (rows.empty()) return -1;
  int found = 0;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (rows[i].fYear == Year) return static_cast<int>(i);
    // Relies on ascending years. With rows 2020, 2023 and 2026, the year 2024 gives row 1, 2026
    // returns at once with row 2, and 2019 stays at row 0.
    if (rows[i].fYear < Year) found = static_cast<int>(i);
  }
  return found;
}

// The thresholds of the row for the year: those flagged for government indexation grown by the
// series from the year after the row's year; no plan series is passed, so a threshold indexed by
// the plan's inflation stays as written.
std::vector<double> ThresholdsForYear(const TTaxBracketArray& row, int Year,
                                      const TValueOverTime* GovInflRate) {
  std::vector<double> t;
  t.reserve(row.fValues.size());
  for (const TTaxValue& v : row.fValues)
    t.push_back(v.InflateValueFromYearToYear(row.fYear + 1, Year, nullptr, GovInflRate));
  return t;
}

double RateAt(const TTaxRateArray* row, std::size_t i) {
  // A missing rate row or a row shorter than the thresholds counts as a rate of 0, so the callers
  // need no check of their own.
  return row && i < row->fValues.size() ? row->fValues[i] : 0.0;
}

}  // namespace

int TTaxBrackets::FindBracketRow(int Year) const { return FindRow(fBrackets, Year); }
int TTaxBrackets::FindRateRow(int Year) const { return FindRow(fRates, Year); }

int TTaxBrackets::BracketCount(int Year) const {
  const int row = FindBracketRow(Year);
  return row < 0 ? 0 : static_cast<int>(fBrackets[static_cast<std::size_t>(row)].fValues.size());
}

double TTaxBrackets::ApplyRates(double Val, int Year, const TValueOverTime* GovInflRate) const {
  // Written as a negation so that NaN also gives 0.
  if (!(Val > 0)) return 0;
  const int row = FindBracketRow(Year);
  if (row < 0) return 0;
  const int rateRow = FindRateRow(Year);
  const TTaxRateArray* rates = rateRow < 0 ? nullptr : &fRates[static_cast<std::size_t>(rateRow)];
  const std::vector<double> t = ThresholdsForYear(fBrackets[static_cast<std::size_t>(row)], Year, GovInflRate);
  double sum = 0;
  // Adds up the slice of Val inside each bracket, stopping at the first threshold that is not
  // below Val. With thresholds 0 and 50000, rates 0.15 and 0.20 and Val 60000, the slices are
  // 50000 and 10000, and the tax is 7500 + 2000 = 9500. The last bracket has no upper end.
  for (std::size_t i = 0; i < t.size() && t[i] < Val; ++i) {
    double upper = Val;
    if (i + 1 < t.size() && t[i + 1] < Val) upper = t[i + 1];
    sum += (upper - t[i]) * RateAt(rates, i);
  }
  return sum;
}

double TTaxBrackets::GetTaxRate(double Val, int Year, const TValueOverTime* GovInflRate) const {
  const int row = FindBracketRow(Year);
  if (row < 0) return 0;
  const int rateRow = FindRateRow(Year);
  const TTaxRateArray* rates = rateRow < 0 ? nullptr : &fRates[static_cast<std::size_t>(rateRow)];
  const std::vector<double> t = ThresholdsForYear(fBrackets[static_cast<std::size_t>(row)], Year, GovInflRate);
  for (std::size_t i = 0; i < t.size(); ++i) {
    // The first threshold above Val ends the search, and the bracket before it applies. With
    // thresholds 0 and 50000, Val 50000 passes both and takes the last rate, while 49999 takes
    // rate 0. A NaN Val stops at once and gives 0.
    if (!(t[i] <= Val)) return i == 0 ? 0.0 : RateAt(rates, i - 1);
  }
  return rates && !rates->fValues.empty() ? rates->fValues.back() : 0.0;
}

double BracketThreshold(const TTaxBrackets& Brackets, int Index, int Year,
                        const TValueOverTime* Series) {
  const int row = Brackets.FindBracketRow(Year);
  if (row < 0 || Index < 0) return 0;
  const TTaxBracketArray& r = Brackets.fBrackets[static_cast<std::size_t>(row)];
  if (static_cast<std::size_t>(Index) >= r.fValues.size()) return 0;
  // Series serves as both the plan and the government series, so a threshold indexed by the plan's
  // inflation grows here, whereas ApplyRates and GetTaxRate leave it as written.
  return r.fValues[static_cast<std::size_t>(Index)].InflateValueFromYearToYear(r.fYear + 1, Year, Series,
                                                                               Series);
}

double BracketRate(const TTaxBrackets& Brackets, int Index, int Year) {
  const int row = Brackets.FindRateRow(Year);
  if (row < 0 || Index < 0) return 0;
  return RateAt(&Brackets.fRates[static_cast<std::size_t>(row)], static_cast<std::size_t>(Index));
}

namespace {

// The schedules of the province with that ID; nullptr for any other ID.
const TProvinceSchedules* SchedulesOf(int ProvinceID) {
  for (const TProvinceSchedules& p : ProvinceSchedules)
    if (p.ProvinceID == ProvinceID) return &p;
  return nullptr;
}

}  // namespace

const TTaxBrackets& GetBracketsByTaxCode(int ProvinceID) {
  const TProvinceSchedules* p = SchedulesOf(ProvinceID);
  // Own, like Combined below, is dereferenced without a test, so each row of ProvinceSchedules
  // must have both set. The result refers to the shared schedule and is no copy.
  return p ? *p->Own : FedBrackets;
}

const TTaxBrackets& GetCombinedBracketsByTaxCode(int ProvinceID) {
  const TProvinceSchedules* p = SchedulesOf(ProvinceID);
  return p ? *p->Combined : FedBrackets;
}

double GetFirstRateByTaxCode(int ProvinceID, int Year) {
  // Saskatchewan values its credits at a fixed rate, not at the first rate of its schedule; the
  // Quebec return has its own credit rules, so Quebec takes the federal rate here.
  if (ProvinceID == provincesdata::kSK) return SKLowestRateFixed;
  if (ProvinceID == provincesdata::kQC) return BracketRate(FedBrackets, 0, Year);
  return BracketRate(GetBracketsByTaxCode(ProvinceID), 0, Year);
}

double GetCPPMaxEarnings(int Year, const TValueOverTime* Series) {
  const double whole = std::trunc(YMPE.InflateValueToYear(Year, Series, Series));
  // Converting NaN or a value outside the 64-bit range to an integer is undefined, so such values
  // return before the cast. Below 9.0e15 whole numbers are also exact in a double.
  if (!(std::fabs(whole) < 9.0e15)) return whole;
  const auto w = static_cast<std::int64_t>(whole);
  // Integer division drops the last two digits: 71349.8 is cut to 71349, then 713 * 100 gives
  // 71300.
  return static_cast<double>(w / 100 * 100);
}

// ---------------------------------------------------------------------------------------------
// Start-up

namespace {

// Number of InitTaxConsts calls not yet matched by DoneTaxConsts. It is a plain int with no lock,
// so these calls must not overlap between threads.
int InitCount = 0;

// Empties the targets in place: the schedule and run objects stay, but references to their rows or
// entries become invalid. It also works on tables that are only partly built, which InitTaxConsts
// needs after an exception.
void ReleaseTaxTables() {
  for (const TTaxTableInfo& t : TaxTables) {
    // An entry names either a schedule or a run; Run is used only when Brackets is null.
    if (t.Brackets) {
      t.Brackets->fBrackets = {};
      t.Brackets->fRates = {};
    } else {
      t.Run->fFirstYear = 0;
      t.Run->fOverTimeValue = {};
    }
  }
}

// Gathers the rows of one step in local lists and moves them into the schedule at the end, so an
// exception while gathering leaves the target untouched. The rows of a step must share one Target,
// since only the last one read is used. A step without rows changes nothing.
void BuildSchedule(const taxdata::TBuildStep& step) {
  std::vector<TTaxBracketArray> brackets;
  std::vector<TTaxRateArray> rates;
  TTaxBrackets* target = nullptr;
  for (int r = step.First; r < step.First + step.Count; ++r) {
    const taxdata::TBracketRowData& row = taxdata::kBracketRows[r];
    target = row.Target;
    std::vector<TTaxValue> thresholds;
    thresholds.reserve(static_cast<std::size_t>(row.Count));
    for (int k = row.First; k < row.First + row.Count; ++k) {
      const taxdata::TThresholdData& t = taxdata::kThresholds[k];
      // The single Indexed flag fills both flags, so an indexed threshold follows the government
      // series and never the plan's inflation.
      thresholds.push_back(MakeTaxValue(t.Value, t.Indexed, t.Indexed, 0));
    }
    brackets.push_back(MakeBracketArray(row.Year, thresholds));
    // The same First and Count select the thresholds and the rates, so the two data arrays must
    // stay parallel: rate k belongs to threshold k.
    rates.push_back(MakeRateArray(
        row.Year, std::span<const double>(taxdata::kRates + row.First, static_cast<std::size_t>(row.Count))));
  }
  if (target) {
    target->fBrackets = std::move(brackets);
    target->fRates = std::move(rates);
  }
}

void BuildRun(const taxdata::TBuildStep& step) {
  // For a run, First is the index of the one run to build, and Count is not read.
  const taxdata::TRunData& run = taxdata::kRuns[step.First];
  std::vector<TTaxValue> entries;
  entries.reserve(static_cast<std::size_t>(run.Count));
  for (int k = run.First; k < run.First + run.Count; ++k) {
    const taxdata::TRunEntryData& e = taxdata::kRunEntries[k];
    entries.push_back(MakeTaxValue(e.Value, e.Inflated, e.GovInflated, e.AdditionalInfl));
  }
  run.Target->Init(run.FirstYear, entries);
}

// Every schedule and run in declaration order, then the derived constant.
void InitTaxTables() {
  for (int i = 0; i < taxdata::kBuildStepCount; ++i) {
    const taxdata::TBuildStep& step = taxdata::kBuildSteps[i];
    if (step.IsRun)
      BuildRun(step);
    else
      BuildSchedule(step);
  }
  RefundDividendFactor = 1.0 / RDTOHRefundRate;
}

}  // namespace

void InitTaxConsts() {
  // The count rises on nested calls too, so each needs its own DoneTaxConsts.
  if (InitCount++ > 0) return;
  try {
    InitTaxTables();
  } catch (...) {
    // Drops whatever was built and takes the count back to 0, so that a later InitTaxConsts builds
    // everything again instead of returning early.
    ReleaseTaxTables();
    --InitCount;
    throw;
  }
}

void DoneTaxConsts() {
  // A call without a matching InitTaxConsts is ignored, which keeps the count from going negative
  // and the next start-up from being skipped or miscounted.
  if (InitCount == 0) return;
  if (--InitCount > 0) return;
  ReleaseTaxTables();
}

}  // namespace zq
