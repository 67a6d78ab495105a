// Cases of the item families' fuzz target for the corporations' provincial residences, their
// residential property, the joint-venture shares held through a linked corporation, the loans
// between corporations, the entered inventory, the corporations' and trusts' policies, the
// partnership and trust interests, the family loans and the linked corporation's life policy:
// the settings texts of their classes.
#include "fuzz/families/FamilyFuzz.h"

#include <string>
#include <vector>

namespace zqfuzz {

void AddCorpMoreCases(std::vector<TFamilyFuzzCase>& Cases) {
  Cases.push_back({"TRJResAB", &SettingsRoundTripCase<91>});
  Cases.push_back({"TRJResBC", &SettingsRoundTripCase<92>});
  Cases.push_back({"TRJResNL", &SettingsRoundTripCase<95>});
  Cases.push_back({"TRJResNS", &SettingsRoundTripCase<96>});
  Cases.push_back({"TRJResQC", &SettingsRoundTripCase<99>});
  Cases.push_back({"TRJResNT", &SettingsRoundTripCase<101>});
  Cases.push_back({"TRJResidence", &SettingsRoundTripCase<107>});
  Cases.push_back({"TJQJVAsset", &SettingsRoundTripCase<155>});
  Cases.push_back({"TJQJVRentProp", &SettingsRoundTripCase<156>});
  Cases.push_back({"TInvInterCorpLoan", &SettingsRoundTripCase<194>});
  Cases.push_back({"TInventory", &SettingsRoundTripCase<197>});
  Cases.push_back({"TCorpDInsurance", &SettingsRoundTripCase<141>});
  Cases.push_back({"TCorpCIInsurance", &SettingsRoundTripCase<142>});
  Cases.push_back({"TGQInsurance", &SettingsRoundTripCase<166>});
  Cases.push_back({"TRJPartInt", &SettingsRoundTripCase<108>});
  Cases.push_back({"TJQPartInt", &SettingsRoundTripCase<132>});
  Cases.push_back({"TGQTrustInt", &SettingsRoundTripCase<167>});
  Cases.push_back({"TSpousalMortgage", &SettingsRoundTripCase<170>});
  Cases.push_back({"TStudentMortgage", &SettingsRoundTripCase<171>});
  Cases.push_back({"TLoanToBenef", &SettingsRoundTripCase<200>});
  Cases.push_back({"TJQLIInsurance", &SettingsRoundTripCase<157>});
}

}  // namespace zqfuzz
