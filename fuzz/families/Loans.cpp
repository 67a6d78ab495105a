// Cases of the item families' fuzz target for the loans family.
#include "fuzz/families/FamilyFuzz.h"

namespace zqfuzz {

void AddLoanCases(std::vector<TFamilyFuzzCase>& Cases) { (void)Cases; }

}  // namespace zqfuzz
