// Cases of the item families' fuzz target for the accounts family.
#include "fuzz/families/FamilyFuzz.h"

namespace zqfuzz {

void AddAccountCases(std::vector<TFamilyFuzzCase>& Cases) { (void)Cases; }

}  // namespace zqfuzz
