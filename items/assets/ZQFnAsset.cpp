#include "items/assets/ZQFnAsset.h"

namespace zq {

TItemClass TAsset::ClassInfo() { return ItemClassOf(icl::TAsset); }

}  // namespace zq
