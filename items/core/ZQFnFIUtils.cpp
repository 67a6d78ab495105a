#include "items/core/ZQFnFIUtils.h"

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "foundation/QvCrypt.h"
#include "foundation/QvUtils.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnFinItem.h"
#include "model/ZQFnModelData.h"

namespace zq {

std::int32_t NewUniqueID(const std::string& text) {
  // MakeUniqueID mixes the clock and a random number into the hash, so each draw differs; an
  // identifier below 1000 in absolute value is drawn again.
  for (;;) {
    const std::int32_t id = MakeUniqueID(text);
    if (id <= -1000 || id >= 1000) return id;
  }
}

// ---------------------------------------------------------------- rounding

namespace {

// |X| to a whole number (halves to even), then to the nearest multiple of Step; a remainder of
// exactly half a step rounds down. Whole numbers are exact in a double, so fmod is exact here.
double RoundToStep(double X, double Step) {
  const double a = std::nearbyint(std::fabs(X));
  const double rest = std::fmod(a, Step);
  return rest > Step / 2 ? a - rest + Step : a - rest;
}

}  // namespace

double RoundTo50(double X) { return RoundToStep(X, 50); }
double RoundTo500(double X) { return RoundToStep(X, 500); }
double RoundTo1000(double X) { return RoundToStep(X, 1000); }

int CeilToInt(double X) {
  if (std::isnan(X)) return 0;
  const double c = std::ceil(X);
  if (c >= double(INT_MAX)) return INT_MAX;
  if (c <= double(INT_MIN)) return INT_MIN;
  return static_cast<int>(c);
}

// ---------------------------------------------------------------- estimation

namespace {

// A trial line "x=y"; a part that is no number reads as 0 ("NAN" reads as not a number).
TXYPoint ReadPoint(const std::string& line) {
  const auto eq = line.find('=');
  TXYPoint p;
  p.x = StrToFloatDefDot(std::string_view(line).substr(0, eq), 0);
  p.y = eq == std::string::npos ? 0 : StrToFloatDefDot(std::string_view(line).substr(eq + 1), 0);
  return p;
}

std::string PointLine(double X, double Y) { return FloatToStrDot(X) + "=" + FloatToStrDot(Y); }

// Horner's scheme over Coef[0..n]; a step whose result reaches the largest finite double in
// magnitude is skipped, so the value stays finite.
double PolyValue(const TPolyCoefs& Coef, int n, double x) {
  double v = Coef[n];
  for (int i = n - 1; i >= 0; --i) {
    const double t = v * x + Coef[i];
    if (!(std::fabs(t) >= DBL_MAX)) v = t;
  }
  return v;
}

// Newton's incremental form kept in power-basis coefficients: A is the polynomial through the
// points so far, B the product of (x - X[i]) over them. A point whose x makes B vanish (it repeats
// an earlier x) is left out and Err becomes 1. Deg + 1 points, Deg < kPolyMaxPoints.
void PolyFitCoefs(int Deg, std::span<const double> X, std::span<const double> Y, TPolyCoefs& A, int& Err) {
  TPolyCoefs B{};
  A.fill(0);
  A[0] = Y[0];
  B[0] = -X[0];
  B[1] = 1;
  for (int k = 1; k <= Deg; ++k) {
    const double xk = X[k];
    const double d = PolyValue(B, k, xk);
    if (!(std::fabs(d) >= 1e-15)) {
      Err = 1;
      continue;
    }
    const double c = (Y[k] - PolyValue(A, k - 1, xk)) / d;
    // Downwards, so that each step reads B[j] before it is multiplied by (x - xk).
    for (int j = k; j >= 0; --j) {
      A[j] += c * B[j];
      B[j + 1] = B[j] - xk * B[j + 1];
    }
    B[0] = -xk * B[0];
  }
}

// The input on the line through (x1, y1) and (x2, y2) that gives Target. Two points with the same
// x or the same y define no usable line: then 2 x x1, and Slope is 0.
double SolveLineForY(double x1, double y1, double x2, double y2, double Target, double& Slope) {
  Slope = 0;
  if (x1 == x2 || y1 == y2) return 2 * x1;
  Slope = (y2 - y1) / (x2 - x1);
  const double intercept = y1 - Slope * x1;
  return (Target - intercept) / Slope;
}

// A secant step over the two trials around Target (or the two at the end nearest to it). At least
// two lines.
double LinearEstimateX(std::span<const TXYPoint> pts, double Target, bool Refine) {
  const int count = static_cast<int>(pts.size());
  // The first trial whose output is not below Target (an output that is no number counts).
  int n = -1;
  for (int i = 0; i < count; ++i)
    if (!(pts[i].y < Target)) {
      n = i;
      break;
    }
  int i1, i2;
  if (n == -1) {
    i1 = count - 2, i2 = count - 1;
    if (pts[i1].x == pts[i2].x && count > 2) i1 = count - 3;
  } else if (n == 0) {
    i1 = 0, i2 = 1;
    if (pts[i1].x == pts[i2].x && count > 2) i2 = 2;
  } else {
    i1 = n - 1, i2 = n;
    if (pts[i1].x == pts[i2].x && n >= 2) i1 = n - 2;
  }
  const double x1 = pts[i1].x, y1 = pts[i1].y, x2 = pts[i2].x, y2 = pts[i2].y;
  double slope;
  double r = SolveLineForY(x1, y1, x2, y2, Target, slope);
  if (n > 0 && x1 < r && r < x2) {
    // A step within a fifth of the bracket from one end is doubled away from that end, so that
    // the bracket shrinks from both sides.
    if (x2 - x1 > 5 * (r - x1))
      r += r - x1;
    else if (x2 - x1 > 5 * (x2 - r))
      r -= x2 - r;
  }
  if (n <= 0 && slope < 0 && x2 > 0 && !Refine) r = std::fabs(2 * pts[count - 1].y);
  return r;
}

// The numeric core of SetXYPoint: X is compared as given, the point kept as its text reads back.
void SetPoint(std::vector<TXYPoint>& Pts, double X, double Y) {
  const TXYPoint kept{TXYPoints::Kept(X), TXYPoints::Kept(Y)};
  for (std::size_t i = 0; i < Pts.size(); ++i) {
    if (Pts[i].x < X) continue;
    if (Pts[i].x == X)
      Pts[i] = kept;
    else
      Pts.insert(Pts.begin() + static_cast<std::ptrdiff_t>(i), kept);
    return;
  }
  Pts.push_back(kept);
}

double EstimatePoints(std::span<const TXYPoint> Pts, double Target) {
  const int count = static_cast<int>(Pts.size());
  if (count == 0) return 0;
  const TXYPoint last = Pts[std::size_t(count - 1)];
  if (count == 1) return Target + last.x - last.y;
  if (count > 2) {
    const double y2 = Pts[std::size_t(count - 2)].y, y3 = Pts[std::size_t(count - 3)].y;
    if (last.y == y2 && y2 == y3) return last.x;
  }
  double r = LinearEstimateX(Pts, Target, false);
  // The polynomial through all trials holds at most kPolyMaxPoints; with more the secant step
  // stands.
  if (count > 2 && count <= kPolyMaxPoints) {
    std::array<TXYPoint, kPolyMaxPoints> pts;
    for (int i = 0; i < count; ++i) pts[std::size_t(i)] = Pts[std::size_t(i)];
    // Ascending x, equal x in list order: each step takes the first of the smallest remaining.
    std::array<double, kPolyMaxPoints> xs, ys;
    for (int k = 0; k < count; ++k) {
      int m = k;
      for (int i = k + 1; i < count; ++i)
        if (pts[i].x < pts[m].x) m = i;
      std::rotate(pts.begin() + k, pts.begin() + m, pts.begin() + m + 1);
      xs[k] = pts[k].x;
      ys[k] = pts[k].y;
    }
    TPolyCoefs coef;
    double yHat = 0;
    int err = 0;
    PolyInterpolate(std::span(xs.data(), count), std::span(ys.data(), count), std::span(&r, 1),
                    std::span(&yHat, 1), coef, err);
    if (err == 0) {
      std::vector<TXYPoint> refined(Pts.begin(), Pts.end());
      SetPoint(refined, r, yHat);
      const double r2 = LinearEstimateX(refined, Target, true);
      if (!(r2 > 100 * r) && !std::isnan(r2)) r = r2;
    }
  }
  return r;
}

}  // namespace

void SetXYPoint(TStringList& Trials, double X, double Y) {
  for (int i = 0; i < Trials.Count(); ++i) {
    const double x = ReadPoint(Trials[i]).x;
    if (x < X) continue;
    if (x == X)
      Trials.SetString(i, PointLine(X, Y));
    else
      Trials.Insert(i, PointLine(X, Y));
    return;
  }
  Trials.Add(PointLine(X, Y));
}

double NearestXForY(const TStringList& Trials, double Y) {
  TXYPoint best = ReadPoint(Trials[0]);  // raises EListError on an empty list
  double bestDist = std::fabs(best.y - Y);
  for (int i = 1; i < Trials.Count(); ++i) {
    const TXYPoint p = ReadPoint(Trials[i]);
    const double dist = std::fabs(p.y - Y);
    if (dist < bestDist) best = p, bestDist = dist;
  }
  return best.x;
}

void PolyInterpolate(std::span<const double> X, std::span<const double> Y, std::span<const double> XE,
                     std::span<double> YE, TPolyCoefs& Coef, int& Err) {
  Err = 0;
  const std::size_t n = X.size();
  if (n < 1 || n > std::size_t(kPolyMaxPoints) || Y.size() < n || YE.size() < XE.size()) {
    Err = 2;
    return;
  }
  const int deg = static_cast<int>(n) - 1;
  PolyFitCoefs(deg, X, Y, Coef, Err);
  for (std::size_t i = 0; i < XE.size(); ++i) YE[i] = PolyValue(Coef, deg, XE[i]);
}

double EstimateXForY(const TStringList& Trials, double Target) {
  std::vector<TXYPoint> pts(std::size_t(Trials.Count()));
  for (int i = 0; i < Trials.Count(); ++i) pts[std::size_t(i)] = ReadPoint(Trials[i]);
  return EstimatePoints(pts, Target);
}

namespace {

// Powers of ten that a double holds exactly.
constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A (positive, below 1e15) rounded to 15 significant digits as the written text holds it and read
// back, worked out in numbers: false when A lies outside what this handles.
bool KeptFast(double A, double& Out) {
  if (!(A >= 1e-7 && A < 1e15)) return false;
  // k: A x 10^k lies in [1e14, 1e15); the product is held exactly as Hi + Lo.
  int k = 14 - static_cast<int>(std::floor(std::log10(A)));
  double hi = 0, lo = 0;
  bool placed = false;
  for (int tries = 0; tries < 3 && !placed; ++tries) {
    if (k < 0 || k > 21) return false;
    const double s = kExactPow10[k];
    hi = A * s;
    lo = std::fma(A, s, -hi);
    if (hi < 1e14 || (hi == 1e14 && lo < 0))
      ++k;
    else if (hi > 1e15 || (hi == 1e15 && lo >= 0))
      --k;
    else
      placed = true;
  }
  if (!placed) return false;
  // The nearest whole number to Hi + Lo, an exact half going to the even one. Hi's fraction is a
  // multiple of its unit (at most 1/8 here) and |Lo| at most half of that unit, so Lo decides
  // only at a fraction of exactly one half.
  const double whole = std::floor(hi);
  const double f = hi - whole;
  double n = whole;
  if (f > 0.5 || (f == 0.5 && (lo > 0 || (lo == 0 && std::fmod(whole, 2) != 0)))) n = whole + 1;
  Out = n / kExactPow10[k];  // N and 10^k exact: the quotient is the text's number read back
  return true;
}

}  // namespace

double TXYPoints::Kept(double V) {
  // Zero is written without its sign; numbers of ordinary size are rounded in numbers; the rest
  // goes through the text itself.
  if (V == 0) return 0;
  double r = 0;
  if (KeptFast(std::fabs(V), r)) return V < 0 ? -r : r;
  return StrToFloatDefDot(FloatToStrDot(V), 0);
}

void TXYPoints::Set(double X, double Y) { SetPoint(fPoints, X, Y); }

double EstimateXForY(const TXYPoints& Trials, double Target) { return EstimatePoints(Trials.Points(), Target); }

// ---------------------------------------------------------------- proration

namespace {

// Whole days from Start to End, both counted; 0 when End lies before Start.
double DayCount(TDateTime Start, TDateTime End) {
  return std::max(0.0, std::trunc(End) - std::trunc(Start) + 1);
}

// Months between two dates in either order: whole months plus a quarter-month step for the
// remaining days (2 to 6: 0.25, 7 to 14: 0.5, 15 to 20: 0.75, 21 or more: 1).
double MonthDifference(TDateTime Date1, TDateTime Date2) {
  std::uint16_t days, months, years;
  DateDiffYMD(Date1, Date2, days, months, years);
  double r = 12.0 * years + months;
  if (days >= 21)
    r += 1;
  else if (days >= 15)
    r += 0.75;
  else if (days >= 7)
    r += 0.5;
  else if (days >= 2)
    r += 0.25;
  return r;
}

TDateTime EndOfDay(TDateTime Day) { return std::trunc(Day) + EncodeTime(23, 59, 59, 999); }

// The payments in Year of a series paid at Freq (1 quarterly, 2 monthly); -1 for a Freq that
// does not divide the year (the value stays as it is). Never below 0.
int PaymentsInYear(int Year, int StartYear, int EndMonth, TDateTime StartDate, int Freq) {
  if (Freq != 1 && Freq != 2) return -1;
  if (Year != StartYear) return Freq == 1 ? 4 : 12;
  const int startMonth = MonthOf(StartDate);
  int months = YearOf(StartDate) == StartYear ? EndMonth - startMonth + 1 : 13 - startMonth + EndMonth;
  if (months < 0) months = 0;  // the period ends before it starts: no payment this year
  return Freq == 1 ? months / 3 + (months % 3 > 0 ? 1 : 0) : months;
}

}  // namespace

double ProrateToMonth(TDateTime Date, double Value) { return Value * MonthOf(Date) / 12; }

double ProrateFromMonth(TDateTime Date, double Value) { return Value * (13 - MonthOf(Date)) / 12; }

double AnnualizeFromMonth(TDateTime Date, double Value) { return Value * 12 / (13 - MonthOf(Date)); }

double ProrateByFrequency(int Mode, bool RoundUp, TDateTime FromDate, TDateTime ToDate, double Value) {
  int y1, m1, d1, y2, m2, d2;
  DecodeDate(FromDate, y1, m1, d1);
  DecodeDate(ToDate, y2, m2, d2);
  double r = m2 >= m1 ? Value : 0;
  if (y2 > y1) r = Value;
  const int months = m2 >= m1 ? m2 - m1 + 1 : 13 - (m1 - m2);
  switch (Mode) {
    case 0:
      if (y1 > y2) r = 0;
      break;
    case 1: {
      const int quarters = months / 3 + (months % 3 != 0 && RoundUp ? 1 : 0);
      r = quarters * Value / 4;
      break;
    }
    case 2:
      r = months * Value / 12;
      break;
    default:
      break;
  }
  return r;
}

double AnnualizeByFrequency(int Mode, TDateTime FromDate, TDateTime ToDate, double Value) {
  int y1, m1, d1, y2, m2, d2;
  DecodeDate(FromDate, y1, m1, d1);
  DecodeDate(ToDate, y2, m2, d2);
  double r = m2 >= m1 ? Value : 0;
  if (y2 > y1) r = Value;
  const int diff = m2 >= m1 ? m2 - m1 : 12 - (m1 - m2);
  if (Mode == 1)
    r = Value * 4 / (diff / 3 + 1);
  else if (Mode == 2)
    r = Value * 12 / (diff + 1);
  return r;
}

void GetYearFractions(double& First, double& Last, TDateTime Start, TDateTime End) {
  First = Last = 1;
  int ys, ms, ds, ye, me, de;
  DecodeDate(Start, ys, ms, ds);
  DecodeDate(End, ye, me, de);
  if (ys == ye) {
    First = Last = std::max(0, me - ms + 1) / 12.0;
  } else if (ys < ye) {
    First = (13 - ms) / 12.0;
    Last = (de < 5 ? me - 1 : me) / 12.0;
  }
}

double YearFractionInYear(int Year, TDateTime Start, TDateTime End) {
  const int ys = YearOf(Start), ye = YearOf(End);
  if (End <= Start || Year < ys || Year > ye) return 0;
  if (ys == ye) return DayCount(Start, End) / 365;
  if (Year == ys) return (EncodeDate(Year, 12, 31) - Start) / 365;
  if (Year == ye) return (End - EncodeDate(Year, 1, 1)) / 365;
  return 1;
}

double MonthFractionInYear(int Year, TDateTime Start, TDateTime End) {
  const int ys = YearOf(Start), ye = YearOf(End);
  if (End <= Start || Year < ys || Year > ye) return 0;
  if (ys == ye) return MonthDifference(Start, End) / 12;
  if (Year == ys) return std::ceil(MonthDifference(Start, EncodeDate(Year, 12, 31))) / 12;
  if (Year == ye) return MonthDifference(EncodeDate(Year, 1, 1), End) / 12;
  return 1;
}

double ItemCurrentYearFraction(const TFinItem& Item, TDateTime Date) {
  const TFinItem& t = Item.Ownership ? *Item.Ownership : Item;
  const TDateTime today = TDateTime(CurDate);
  if (!(t.dtStart() < today && today < t.dtEnd())) return 0;
  double first = 0, last = 0;
  if (YearOf(t.dtStart()) == CurYear) {
    GetYearFractions(first, last, std::min(t.dtStart(), Date), std::min(t.dtEnd(), Date));
    return first;
  }
  if (YearOf(t.dtEnd()) == CurYear) {
    GetYearFractions(first, last, std::min(t.dtStart(), Date), std::min(t.dtEnd(), Date));
    return last;
  }
  GetYearFractions(first, last, EncodeDate(YearOf(Date), 1, 1), Date);
  return first;
}

double ScaleToPaymentsInYear(int Year, int StartYear, int EndMonth, TDateTime StartDate, int Freq,
                             double Value) {
  const int payments = PaymentsInYear(Year, StartYear, EndMonth, StartDate, Freq);
  return payments < 0 ? Value : Value * payments;
}

double DivideByPaymentsInYear(int Year, int StartYear, int EndMonth, TDateTime StartDate, int Freq,
                              double Value) {
  const int payments = PaymentsInYear(Year, StartYear, EndMonth, StartDate, Freq);
  if (payments < 0) return Value;
  // No payment in the year: nothing falls on any payment (rather than a division by zero).
  return payments == 0 ? 0 : Value / payments;
}

TDateTime EndOfQuarter(TDateTime Date) {
  int y, m, d;
  DecodeDate(Date, y, m, d);
  const int lastMonth = (m - 1) / 3 * 3 + 3;
  return EndOfDay(EncodeDate(y, lastMonth, DaysInAMonth(y, lastMonth)));
}

TDateTime EndOfHalfYear(TDateTime Date) {
  const int y = YearOf(Date);
  return EndOfDay(MonthOf(Date) <= 6 ? EncodeDate(y, 6, 30) : EncodeDate(y, 12, 31));
}

// ---------------------------------------------------------------- tiers, brackets, life expectancy

double CalcTwoTierValue(int Year, const TValueOverTime* Series, double Amount, double RateLow,
                        double RateHigh) {
  if (Amount <= 0) return 0;
  const double limit = GetCPPMaxEarnings(Year, Series);
  double r = std::min(limit, Amount) * RateLow;
  if (Amount > limit) r += (Amount - limit) * RateHigh;
  return r;
}

double CalcBracketSum(std::span<const double> Limits, std::span<const double> Rates, double Amount) {
  const std::size_t brackets = std::min(Limits.size(), Rates.size());
  double sum = 0;
  for (std::size_t i = 0; i < brackets && Amount > Limits[i]; ++i) {
    double top = Amount;
    if (i + 1 < Limits.size() && Limits[i + 1] < Amount) top = Limits[i + 1];
    sum += (top - Limits[i]) * Rates[i];
  }
  return sum;
}

double CalcInflatedBracketSum(std::span<const double> Limits, std::span<const double> Rates,
                              double Amount, int FromYear, int ToYear, const TValueOverTime* Series,
                              bool InflateLast, bool InflateSecondLast) {
  std::vector<double> limits(Limits.begin(), Limits.end());
  if (Series) {
    const int high = static_cast<int>(limits.size()) - 1;
    for (int i = 0; i <= high; ++i)
      if ((i < high || InflateLast) && (i < high - 1 || InflateSecondLast))
        limits[i] = GrowByValueOverTime(FromYear, ToYear, Series, limits[i], 0, 1);
  }
  return CalcBracketSum(limits, Rates, Amount);
}

double ReplaceIfEarlier(TDateTime& Stored, TDateTime Date, double Value) {
  if (Date < Stored) {
    Stored = Date;
    return Value;
  }
  return 0;
}

const std::array<TLifeExpectancyRow, 21> LifeExpectancyTable = {{
    // age  M   MS  MD  MSD  F   FS  FD  FSD
    {0, 75, 75, 69, 69, 81, 81, 74, 74},
    {5, 76, 76, 70, 70, 82, 82, 75, 75},
    {10, 76, 76, 70, 70, 82, 82, 75, 75},
    {15, 76, 76, 71, 71, 82, 82, 75, 75},
    {20, 76, 72, 72, 67, 82, 77, 75, 71},
    {25, 76, 72, 72, 67, 82, 77, 76, 71},
    {30, 77, 72, 72, 67, 82, 78, 76, 71},
    {35, 77, 72, 72, 68, 82, 78, 76, 71},
    {40, 77, 73, 73, 69, 82, 78, 77, 72},
    {45, 78, 73, 74, 69, 83, 78, 77, 73},
    {50, 78, 74, 74, 70, 83, 79, 78, 73},
    {55, 79, 74, 75, 71, 83, 79, 78, 74},
    {60, 80, 75, 77, 72, 84, 80, 80, 75},
    {65, 81, 77, 78, 74, 84, 81, 81, 76},
    {70, 83, 78, 80, 76, 85, 82, 82, 78},
    {75, 85, 81, 82, 81, 86, 83, 84, 83},
    {80, 88, 83, 86, 83, 88, 85, 87, 85},
    {85, 91, 91, 89, 89, 90, 92, 89, 89},
    {90, 94, 94, 94, 94, 92, 95, 95, 95},
    {95, 98, 98, 98, 98, 95, 99, 99, 99},
    {100, 102, 102, 102, 102, 102, 102, 102, 102},
}};

int LookupLifeExpectancyAge(int Age, bool Male, bool Disabled, bool Smoker, bool QuickPlan) {
  if (QuickPlan) return Smoker ? (Male ? 85 : 88) : (Male ? 91 : 96);
  if (Age < 0) return 0;
  std::size_t row = 0;
  while (row + 1 < LifeExpectancyTable.size() && LifeExpectancyTable[row + 1][0] <= Age) ++row;
  const int column = 1 + (Male ? 0 : 4) + (Smoker ? 1 : 0) + (Disabled ? 2 : 0);
  return LifeExpectancyTable[row][column];
}

TLentChildren::TLentChildren(TFinItem* Owner, TFinItem* Holder)
    : fOwner(Owner), fHolder(Holder), fChildren(Owner->Children.begin(), Owner->Children.end()) {
  // Counted only when the owner's and the holder's moves both count in the same model.
  if (fOwner->md && fHolder->md == fOwner->md) fLookups = fOwner->md->LookupsBeforeLending(fChanges);
}

TLentChildren::~TLentChildren() {
  while (fHolder->Children.Count() > 0) fOwner->AdoptChild(fHolder->ExtractChild(fHolder->Children.Get(0)));
  // Each child lent and given back is taken out of one list and put into another twice.
  if (fLookups && std::equal(fChildren.begin(), fChildren.end(), fOwner->Children.begin(), fOwner->Children.end()))
    fOwner->md->LookupsAfterLending(fLookups, fChanges, 4 * fChildren.size());
}

}  // namespace zq
