// The model's estimates the accounts ask for while the pipeline's own are not in place.
#include "model/ZQFnModelData.h"
#include "platform/ZQException.h"

namespace zq {

double TModelData::EstimateIncTax(std::int32_t, std::int32_t, std::int32_t, double Amount) {
  if (Amount <= 0) return 0;
  ZQ_PENDING("TModelData::EstimateIncTax");
}

}  // namespace zq
