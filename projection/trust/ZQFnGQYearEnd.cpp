// The end of the taxation year a trust projection computes for a calendar year.
#include "projection/trust/ZQFnGQYearEnd.h"

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"

namespace zq {

TDateTime TrustTaxationYearEnd(const TTrust& Trust, std::int32_t Year) {
  TDateTime end = EncodeDate(Year, 12, 31);
  if (!CalcByTaxableYears || !Trust.IsGraduatedRateEstate()) return end;
  const std::int32_t a = YearOf(IncMonth(Trust.fBirthday, 36));
  if (a >= Year) {
    // The first day of the start month in Year, less one moment.
    int y, m, d;
    DecodeDate(Trust.fBirthday, y, m, d);
    end = EncodeDate(Year, m, 1) - 1 + EncodeTime(23, 59, 59, 999);
  } else if (a + 1 == Year) {
    end = EncodeDate(Year - 1, 12, 31);
  }
  return end;
}

}  // namespace zq
