// The plan model's balances.
#include "items/core/ZQFnBalance.h"
#include "model/ZQFnModelData.h"

namespace zq {

// Makes a balance for a model and hands it over in a smart pointer with its own deleter.
void TModelData::TBalanceDeleter::operator()(TBalance* b) const { std::default_delete<TBalance>()(b); }

TModelData::TBalancePtr TModelData::NewBalance(TModelData* md) {
  return TBalancePtr(std::make_unique<TBalance>(md).release());
}

}  // namespace zq
