#include "items/core/ZQFnOwned.h"

namespace zq {

TItemClass TOwned::ClassInfo() { return ItemClassOf(icl::TOwned); }
std::int32_t TOwned::IsDonation() { ZQ_PENDING("TOwned::IsDonation"); }
TItemClass TFinanced::ClassInfo() { return ItemClassOf(icl::TFinanced); }
TItemClass TAssetHeader::ClassInfo() { return ItemClassOf(icl::TAssetHeader); }
TItemClass TMaxInflItem::ClassInfo() { return ItemClassOf(icl::TMaxInflItem); }

}  // namespace zq
