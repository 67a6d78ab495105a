// Cases of the item families' fuzz target for the assets family.
#include "fuzz/families/FamilyFuzz.h"

namespace zqfuzz {

void AddAssetCases(std::vector<TFamilyFuzzCase>& Cases) { (void)Cases; }

}  // namespace zqfuzz
