// A mortgage on an asset: its interest deduction follows the asset's use.
#include "items/assets/ZQFnAsset.h"
#include "items/loans/ZQFnLoans.h"
#include "foundation/QvUtils.h"
#include "platform/ZQFormat.h"

namespace zq {

// The inherited setup runs first, even for a null Mortgage; the asset's own rules need an Interest
// child.
void TAsset::SetMortgagePays(TMortgage* Mortgage) {
  TFinanced::SetMortgagePays(Mortgage);
  if (!Mortgage || !Mortgage->Interest) return;
  if (TFinItem* ded = Mortgage->DeductInterest) {
    TStringList& sp = ded->SpecProps();
    const bool principalResidence = BuySell && BuySell->SpecProps().Values("CG") == "NO";
    if (principalResidence) {
      sp.SetValue("FromDate", FloatToStrDot(fdtStart));
      sp.SetValue("ToDate", FloatToStrDot(fdtEnd));
    } else if (ConversionDate() != 0) {
      // After a conversion, interest counts only from the change of use to the end of the asset,
      // whereas CG equal to NO above takes the asset's whole span.
      sp.SetValue("FromDate", FloatToStrDot(ConversionDate()));
      sp.SetValue("ToDate", FloatToStrDot(fdtEnd));
    } else {
      sp.SetValue("FromDate", "");
    }
  }
  const bool vehicle = oEntry && oEntry->Groups.Contains(EGRP_VEHICLE);
  // Missing or unreadable BUSNS text counts as 0 and turns the account off.
  Mortgage->Interest->EnableEntryAccount("BUSVH", vehicle && StrToIntDef(SpecProps().Values("BUSNS"), 0) != 0);
}

}  // namespace zq
