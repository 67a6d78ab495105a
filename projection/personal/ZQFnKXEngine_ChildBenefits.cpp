// Provincial and territorial child benefits of the Canadian personal engine: the yearly benefit of
// the family's jurisdiction from the family net income, the child counts of the year and the
// jurisdiction's tables.
#include <algorithm>

#include "foundation/QvUtils.h"
#include "foundation/ZQfnTaxConsts.h"
#include "model/ZQFnModelData.h"
#include "projection/personal/ZQFnKXEngine.h"

namespace zq {

namespace {

// The counting rule: the first amount for one child or more, the second for more than one, the
// third for more than two; the amount for each further child once per child after the k-th.
double CountedSum(int n, double First, double Second, double Third, double EachAfter, int k) {
  double s = 0;
  if (n >= 1) s += First;
  if (n > 1 && k >= 2) s += Second;
  if (n > 2 && k >= 3) s += Third;
  if (n > k) s += EachAfter * (n - k);
  return s;
}

// The total of a group of children by its size: the table's total for 1 to 4, the four-child total
// plus the extra amount for each child beyond four.
double GroupTotal(int n, double A1, double A2, double A3, double A4, double Extra) {
  switch (n) {
    case 0: return 0;
    case 1: return A1;
    case 2: return A2;
    case 3: return A3;
    case 4: return A4;
    default: return n > 4 ? A4 + Extra * (n - 4) : 0;
  }
}

}  // namespace

double TKXEngine::LinearPhaseOut(double Income, double Amount, double End, double Start) {
  if (Income <= Start) return Amount;
  if (Income > End) return 0;
  return MaxZero(Amount - Amount * MaxZero(Income - Start) / (End - Start));
}

double TKXEngine::ProvincialChildBenefitAmount(const TChildBenefitFamily& F, double I,
                                               const TTaxYear& Tax, const TTaxYear& V) {
  const int n = F.ChildrenUnder18;
  switch (F.ProvBenefitProvince) {
    case 885: {  // Alberta
      double base = CountedSum(n, Tax(ABCFBBase1), Tax(ABCFBBase2), Tax(ABCFBBase3), Tax(ABCFBBaseMore), 3);
      base = LinearPhaseOut(I, base, V(ABCFBBaseEnd), V(ABCFBBaseStart));
      if (F.FamilyWorkingIncome > V(ABCFBMinWorkIncome)) {
        double w = CountedSum(n, V(ABCFBWork1), V(ABCFBWork2), V(ABCFBWork3), V(ABCFBWorkMore), 3);
        w = LinearPhaseOut(I, w, V(ABCFBWorkEnd), V(ABCFBWorkStart));
        return base + w;
      }
      return base;
    }
    case 886: {  // British Columbia: the 2024 benefit year pays a quarter more
      const double boost = Tax.Year == 2024 ? 1.25 : 1.0;
      double a = CountedSum(n, V(BCFBMax1), V(BCFBMax2), 0, V(BCFBMaxMore), 2) * boost;
      const double T1 = V(BCFBThreshold1) * boost, T2 = V(BCFBThreshold2) * boost;
      const double rate = V(BCFBRate);
      if (I > T1) {
        const double m = CountedSum(n, V(BCFBMin1), V(BCFBMin2), 0, V(BCFBMinMore), 2) * boost;
        a = std::max(MaxZero(a - rate * (I - T1)), m);
      }
      if (I > T2) a = MaxZero(a - rate * (I - T2));
      return a;
    }
    case 888: {  // New Brunswick
      const double per = V(NBCBAmount);
      double a = per * n;
      if (I > V(NBCBThreshold)) {
        if (n == 1)
          a = MaxZero(a - V(NBCBRate1) * MaxZero(I - V(NBCBBase1)));
        else
          a = MaxZero(a - V(NBCBRate2) * MaxZero(I - V(NBCBBase2)));
      }
      if (F.FamilyWorkingIncome > V(NBWorkMinIncome))
        a += LinearPhaseOut(I, per * n, V(NBCBBase2), V(NBCBBase1));
      return a;
    }
    case 889:  // Newfoundland and Labrador
      return LinearPhaseOut(I, CountedSum(n, V(NLCB1), V(NLCB2), V(NLCB3), V(NLCBMore), 3), V(NLCBEnd),
                            V(NLCBStart));
    case 5613: {  // Northwest Territories
      const double end = V(NTCBEnd);
      if (I >= end) return 0;
      const int u = F.ChildrenUnder6;
      double a = GroupTotal(u, V(NTCBFirstGroup1), V(NTCBFirstGroup2), V(NTCBFirstGroup3),
                            V(NTCBFirstGroup4), V(NTCBFirstGroupMore));
      a += GroupTotal(n - u, V(NTCBOtherGroup1), V(NTCBOtherGroup2), V(NTCBOtherGroup3),
                      V(NTCBOtherGroup4), V(NTCBOtherGroupMore));
      return LinearPhaseOut(I, a, end, V(NTCBStart));
    }
    case 890:  // Nova Scotia
      return LinearPhaseOut(I, V(NSCBAmount) * n, V(NSCBEnd), V(NSCBStart));
    case 5614: {  // Nunavut: the supplement tests the family net income, not the working income
      if (I > V(NUCBIncomeLimit)) return 0;
      double a = V(NUCBAmount) * n;
      if (I > V(NUWorkMinIncome)) {
        a += V(NUWork1);
        if (n > 1) a += V(NUWorkMore) * (n - 1);
      }
      return a;
    }
    case 892: {  // Ontario: nothing above the third band, whatever the phase-out says
      double per = 0;
      if (I <= V(ONCBLimit1))
        per = V(ONCBAmountLow);
      else if (I <= V(ONCBLimit2))
        per = V(ONCBAmountMid);
      else if (I <= V(ONCBLimit3))
        per = V(ONCBAmountHigh);
      return LinearPhaseOut(I, per * n, V(ONCBEnd), V(ONCBStart));
    }
    case 5615:  // Yukon
      return LinearPhaseOut(I, V(YTCBAmount) * n, V(YTCBEnd), V(YTCBStart));
    case 894: {  // Quebec
      double a = V(QCFAMax) * n + V(QCSchoolSupplies) * F.Children4To16 +
                 V(QCHandicapSupplement) * F.ChildrenDisabledOrInFirm;
      double m = V(QCFAMin) * std::min(n, 2);
      if (F.PrincipalCount == 1) {
        a += V(QCSingleParentMax);
        m += V(QCSingleParentMin);
      }
      // The reduction applies to the income above the threshold, so the benefit falls smoothly
      // from the threshold on.
      const double threshold = V(QCFAThreshold);
      if (F.PrincipalCount >= 1 && I > threshold) a = std::max(a - V(QCFARate) * (I - threshold), m);
      return a;
    }
    default: return 0;
  }
}

double TKXEngine::ProvincialChildBenefitAmount(double FamilyNetIncome) {
  TChildBenefitFamily f;
  f.ProvBenefitProvince = ProvBenefitProvince;
  f.ChildrenUnder18 = ChildrenUnder18;
  f.ChildrenUnder6 = ChildrenUnder6;
  f.Children4To16 = Children4To16;
  f.ChildrenDisabledOrInFirm = ChildrenDisabledOrInFirm;
  f.FamilyWorkingIncome = FamilyWorkingIncome;
  f.PrincipalCount = PrincipalCount;
  return ProvincialChildBenefitAmount(f, FamilyNetIncome, TaxYear(), TaxYearOfCalc());
}

}  // namespace zq
