// Cases of the item families' fuzz target for the corporation's settings and tax-pool items: the
// settings texts of the value, film credit, credit-use and balance-sheet items, and the yearly pay
// texts that hold the investment tax credits carried forward, the settings of a salary and of the
// payroll expenses.
#include "fuzz/families/FamilyFuzz.h"

#include <sstream>
#include <string>
#include <vector>

#include "items/core/ZQFnPay.h"
#include "items/corporate/ZQFnCorpPools.h"
#include "items/corporate/ZQFnKeyEmpl.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace zqfuzz {

namespace {

using namespace zq;

// Each line of the text is the Props of one pay, from 2020 on: the lists read from the pays write
// pays that read back to the same lists.
void RunCreditPays(zqtest::PlanFixture& F, const std::string& Text) {
  if (!F.Entry(zqtest::corppools::kITC)) zqtest::AddCorpPoolEntries(*F.Chart);
  auto* itc = ItemAs<TITCCfwd>(F.NewItem(zqtest::corppools::kITC));
  if (!itc) Fail("the credit entry does not make a credit item");
  std::istringstream in(Text);
  std::string line;
  for (std::int32_t y = 2020; y < 2060 && std::getline(in, line); ++y) F.AddPay(itc, y, 0)->SetProps(line);
  itc->DecodeSpecProps();
  itc->EncodeSpecProps();
  const std::string once = itc->QProp.GetAsString() + "|" + itc->SRED.GetAsString() + "|" + itc->PreProdMin.GetAsString();
  itc->DecodeSpecProps();
  const std::string twice = itc->QProp.GetAsString() + "|" + itc->SRED.GetAsString() + "|" + itc->PreProdMin.GetAsString();
  if (once != twice) Fail("the credits carried forward do not read back from their pays");
}

}  // namespace

void AddCorpPoolCases(std::vector<TFamilyFuzzCase>& Cases) {
  Cases.push_back({"TCorpValue", &SettingsRoundTripCase<85>});
  Cases.push_back({"TFilmCredit", &SettingsRoundTripCase<90>});
  Cases.push_back({"TCrdUse", &SettingsRoundTripCase<105>});
  Cases.push_back({"TBalanceSheetDetails", &SettingsRoundTripCase<150>});
  Cases.push_back({"TRJEmpSal", &SettingsRoundTripCase<111>});
  Cases.push_back({"TRJDBPContrib", &SettingsRoundTripCase<118>});
  Cases.push_back({"TRJGrpExp", &SettingsRoundTripCase<239>});
  Cases.push_back({"TRJCPP", &SettingsRoundTripCase<112>});
  Cases.push_back({"TRJEmplIns", &SettingsRoundTripCase<113>});
  Cases.push_back({"TRJWCB", &SettingsRoundTripCase<114>});
  Cases.push_back({"TRJEmplInsGeneral", &SettingsRoundTripCase<153>});
  Cases.push_back({"TRJCPPGE", &SettingsRoundTripCase<154>});
  Cases.push_back({"TITCCfwd pays", &RunCreditPays});
}

}  // namespace zqfuzz
