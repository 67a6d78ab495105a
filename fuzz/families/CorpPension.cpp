// Cases of the item families' fuzz target for the corporation's pension plans: the settings texts
// of the plan kinds, the individual pension plan and the retirement compensation arrangement, and
// the key-employee retirement savings.
#include "fuzz/families/FamilyFuzz.h"

#include <vector>

namespace zqfuzz {

void AddCorpPensionCases(std::vector<TFamilyFuzzCase>& Cases) {
  Cases.push_back({"TRJDCP", &SettingsRoundTripCase<115>});
  Cases.push_back({"TRJDBP", &SettingsRoundTripCase<117>});
  Cases.push_back({"TRJIPPContrib", &SettingsRoundTripCase<119>});
  Cases.push_back({"TRJRCAContrib", &SettingsRoundTripCase<120>});
  Cases.push_back({"TRJDPSP", &SettingsRoundTripCase<121>});
  Cases.push_back({"TRJRRSP", &SettingsRoundTripCase<126>});
  Cases.push_back({"TRJSERP", &SettingsRoundTripCase<127>});
  Cases.push_back({"TRJSERPHdr", &SettingsRoundTripCase<129>});
  Cases.push_back({"TRJEPSP", &SettingsRoundTripCase<131>});
  Cases.push_back({"TRJKeyEmplExpRRSP", &SettingsRoundTripCase<235>});
}

}  // namespace zqfuzz
