// The US return of a person up to adjusted gross income: the farm and business schedules, other
// income, total income, the educator-expense limit, the student-loan-interest worksheet, the
// tuition and fees deduction and the adjustments.
//
// Amounts the plan's items enter (wages, business receipts, the "B" lines) are summed over the
// filers of the return; lines this engine writes already hold the whole return of the person, so
// they are read as the person's own value (a second spouse filing jointly would otherwise count
// the first spouse's lines again).
#include <algorithm>
#include <string>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnFinItem.h"
#include "projection/personal/us/ZQFnUSEngine.h"

namespace zq {

namespace {

bool USSingleLike(std::uint8_t s) { return s == 4 || s == 10 || s == 11; }

}  // namespace

namespace usreturn {

// The student-loan interest deduction of the worksheet; the lines 2 to 7 go to Lines.
double StudentLoanDeduction(double Interest, double Line3, std::uint8_t Status, double Lines[8]) {
  Lines[2] = Interest < 2500 ? Interest : 2500;
  Lines[3] = Line3;
  Lines[4] = USSingleLike(Status) ? 60000 : Status == 9 ? 125000 : 0;
  Lines[5] = std::max(0.0, Lines[3] - Lines[4]);
  Lines[6] = USSingleLike(Status) ? RoundToDecimals(Lines[5] / 15000, 3)
             : Status == 9      ? RoundToDecimals(Lines[5] / 30000, 3)
                                : 0;
  Lines[7] = Lines[2] * Lines[6];
  double d = std::min({Lines[2] - Lines[7], 2500.0, Lines[3] - Lines[7]});
  if ((USSingleLike(Status) && Lines[3] >= 75000) || (Status == 9 && Lines[3] > 155000)) d = 0;
  return d;
}

// The tuition and fees deduction for an income of line 5.
double TuitionDeduction(double Line5, std::uint8_t Status) {
  double d = 0;
  if (USSingleLike(Status))
    d = Line5 <= 65000 ? 4000 : 2000;
  else if (Status == 9)
    d = Line5 <= 130000 ? 4000 : 2000;
  if (Line5 > (Status == 9 ? 160000 : 80000) || Line5 == 0) d = 0;
  return d;
}

}  // namespace usreturn

void TKXUSEngine::ReturnIncome() {
  BuildFilers();
  TUSPersonRec& r = *CurPersonRec;
  // 1. farm income
  Set(anTFs34, BV("TFs34Pr") + BV("TD_VH") + BV("TD_HM") * (BV("APRINCEX") + BV("APRINCMORT")) / 100);
  // 2. wages, with the adoption benefits carried from last year
  const double wages = SUM(anTW2s1) + Model->Balance->FindVal("T8839s25", CurYear - 1, CurPersonID, 0);
  Set(anT1040s1, wages);
  r.Wages = wages;
  // 3. business
  Set(anTCs7, SUM(anTCs1));
  Set(anTCs29, SUMNamed("TI_BUS") + CV(anTCs7));
  Set(anTCs31, CV(anTCs29));
  // 4. other income
  Set(anT1s3, CV(anTCs29));
  Set(anT1s6, SUM(anTFs34));
  double winnings = SUM(anB1s8);
  if (CurYear == FirstYear) {
    Model->FindByEntryIDOwnedX(&WorkList, {6182}, Filers, false);
    for (TFinItem* it : WorkList) winnings += StrToFloatDefDot(it->SpecProps().Values("PrevWinnings"), 0);
    WorkList.Clear();
  }
  Set(anT1s8, winnings);
  Set(anT1s9, SUM(anT1s2a) + CV(anT1s3) + CV(anT1s6) + SUM(anT1s7) + winnings);
  // 5. educator expenses
  const double educ = SUM(anB1s10);
  Set(anT1s10, educ < 250 ? educ : 250);
  // 6., 7. total income, with the filers' default portfolios' interest, dividends (taxed as
  // ordinary dividends) and realised gains beside the amounts the items enter on those lines
  Set(anT1040s8, CV(anT1s9));
  double portfolioIncome = 0;
  for (std::int32_t id : Filers) {
    const TUSPersonRec* f = USGetPersonRecord(id);
    portfolioIncome += f->PortfolioTaxedInterest + f->PortfolioTaxedDividends + f->PortfolioTaxedGains;
  }
  Set(anT1040s9, CV(anT1040s1) + SUM(anT1040s2b) + SUM(anT1040s3b) + SUM(anT1040s4b) + SUM(anT1040s5b) +
                     SUM(anT1040s6b) + SUM(anT1040s7) + CV(anT1040s8) + portfolioIncome);
  // The income the two worksheets test: total income less the adjustments before them.
  const double modifiedIncome = CV(anT1040s9) - SUM(anT1s18a) - CV(anT1s10);
  // 8. student-loan interest
  const double interest = SUMNamed("T1040As1Self") + SUMNamed("T1040As1Dep");
  double loanDed = 0;
  if (interest > 0) {
    double l[8] = {};
    loanDed = usreturn::StudentLoanDeduction(interest, modifiedIncome, CurTaxStatus, l);
    Set(anT1040As2, l[2]);
    Set(anT1040As3, l[3]);
    Set(anT1040As4, l[4]);
    Set(anT1040As5, l[5]);
    Set(anT1040As6, l[6]);
    Set(anT1040As7, l[7]);
  }
  Set(anT1040As8, loanDed);
  // 9. tuition and fees
  const double tuition = SUMNamed("B8917s1S") + SUMNamed("B8917s1D");
  Set(anT8917s2, tuition);
  double tuitionDed = 0;
  if (tuition > 0) {
    Set(anT8917s3, modifiedIncome);
    const double line5 = modifiedIncome - SUMNamed("T8917s4");
    Set(anT8917s5, line5);
    tuitionDed = usreturn::TuitionDeduction(line5, CurTaxStatus);
    Set(anT8917s6, tuitionDed);
  }
  // 10.-12. adjustments and adjusted gross income
  Set(anT1s20, loanDed);
  Set(anT1s21, tuitionDed);
  Set(anT1s22, SUM(anT1s18a) + CV(anT1s10) + loanDed + tuitionDed);
  Set(anT1040s10a, CV(anT1s22));
  Set(anT1040s10c, CV(anT1s22));
  r.AdjustedGrossIncome = CV(anT1040s9) - CV(anT1040s10c);
  Set(anT1040s11, r.AdjustedGrossIncome);
}

}  // namespace zq
