// The credit amounts of the provincial returns: lines 300 to 316 as the provinces share them, in
// the order of each province's return, and the amounts that only one province has.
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

void TKXEngine::ProvincialCreditAmounts(const TProvince& Prov) { (void)Prov; }
void TKXEngine::SaskatchewanCapitalGainsLine() {}

}  // namespace zq
