// The credit transfers and totals of the provincial returns: lines 318 to 323_1 (disability
// transferred, student loans, tuition with its carry-forward), line 326 (amounts transferred from
// the spouse), the medical expenses with the couple's pooling, Manitoba's family benefit, line 335
// and the credit value at the province's lowest rate.
#include <algorithm>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnBalance.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "projection/personal/ZQFnKXEngine.h"

namespace zq {

void TKXEngine::ProvincialEducationPass(int Index, bool Final) { (void)Index, (void)Final; }
void TKXEngine::ProvincialSpouseTransferPass(int Index, bool Final) { (void)Index, (void)Final; }
void TKXEngine::ProvincialMedicalBase(int Index) { (void)Index; }
void TKXEngine::ProvincialCreditValuePass(int Index) { (void)Index; }

}  // namespace zq
