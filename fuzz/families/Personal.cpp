// Cases of the item families' fuzz target for the items of working life, the estate and the
// household: the settings round trip of each class, and a business and an expense list that read
// the text and then compute.
#include <exception>
#include <sstream>
#include <string>

#include "fuzz/families/FamilyFuzz.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/loans/ZQFnBusiness.h"
#include "items/loans/ZQFnLSExp.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace zqfuzz {

namespace {

// The item of an entry of the working-life chart, with every child of its entry.
zq::TFinItem* PersonalItem(zqtest::PlanFixture& F, std::int32_t EntryID) {
  if (!F.Entry(zqtest::personal::kBusiness)) zqtest::AddPersonalEntries(*F.Chart);
  zq::TFinItem* item = F.NewItem(EntryID);
  item->SetdtStart(zq::EncodeDate(2024, 1, 1));
  item->SetdtEnd(zq::EncodeDate(2030, 12, 31));
  for (const auto& ce : item->Entry()->Children) {
    zq::TFinItem* c = F.NewItem(ce.get(), item);
    c->SetdtStart(item->dtStart());
    c->SetdtEnd(item->dtEnd());
  }
  return item;
}

// A business whose own settings and whose gross income's settings are the text: damaged income
// kinds, inventory, retirement months and "KEEPBUS" must read as defaults and the income still
// compute with shares that sum to 100.
void BusinessIncome(zqtest::PlanFixture& F, const std::string& Text) {
  try {
    auto* b = zq::ItemAs<zq::TBusiness>(PersonalItem(F, zqtest::personal::kBusiness));
    if (!b) Fail("the registry does not make a business");
    b->SpecProps().SetText(Text);
    b->DecodeSpecProps();
    b->AfterLoaded();
    if (!b->Ownership || !b->GrossIncome) Fail("a business without its role children");
    b->GrossIncome->SpecProps().SetText(Text);
    F.AddPay(b->Ownership, 2024, 0, {{F.Paul, 60}, {F.Mary, 40}});
    for (int y = 2024; y <= 2030; ++y) {
      F.AddPay(b->GrossIncome, y, 1000.0 * (y - 2026), {{F.Paul, 60}, {F.Mary, 40}});
      F.AddPay(b->FixedExp, y, 500, {{F.Mary, 100}});
    }
    b->CalcIncome();
    b->FinishEdit();
    if (b->TotalIncome && b->TotalIncome->Pays())
      for (const zq::TPay* p : *b->TotalIncome->Pays())
        if (p->Count() > 1 && (p->Sum() > 100 + 1e-6 || p->Sum() < 100 - 1e-6)) Fail("income shares do not sum to 100");
    b->EncodeSpecProps();
  } catch (const zq::Exception&) {
  } catch (const std::exception& e) {
    Fail(e.what());
  }
}

// A general-expense list whose pays' percentage texts are the lines of the text.
void ExpenseList(zqtest::PlanFixture& F, const std::string& Text) {
  try {
    auto* ls = zq::ItemAs<zq::TLSExp>(PersonalItem(F, zqtest::personal::kLSExp));
    if (!ls) Fail("the registry does not make a general expense list");
    ls->SpecProps().SetValue("MONTHLY", Text.size() % 2 ? "1" : "0");
    std::istringstream in(Text);
    std::string line;
    for (int y = 2024; y <= 2030 && std::getline(in, line); ++y)
      F.AddPay(ls, y, 1000, {{F.Paul, 100}})->SetProps(line);
    ls->FinishEdit();
    ls->FirstDoNoSpendAllCashYear();
    for (int y = 2024; y <= 2030; ++y) ls->AllCashPay(y);
  } catch (const zq::Exception&) {
  } catch (const std::exception& e) {
    Fail(e.what());
  }
}

}  // namespace

void AddPersonalCases(std::vector<TFamilyFuzzCase>& Cases) {
  Cases.push_back({"TEmployee", &SettingsRoundTripCase<15>});
  Cases.push_back({"TBusiness", &SettingsRoundTripCase<8>});
  Cases.push_back({"TBusinessExpenses", &SettingsRoundTripCase<209>});
  Cases.push_back({"TPartnership", &SettingsRoundTripCase<36>});
  Cases.push_back({"TPartnershipAddCapital", &SettingsRoundTripCase<151>});
  Cases.push_back({"TPartnershipPaid", &SettingsRoundTripCase<212>});
  Cases.push_back({"TEstate", &SettingsRoundTripCase<13>});
  Cases.push_back({"TAddition", &SettingsRoundTripCase<9>});
  Cases.push_back({"TGroup", &SettingsRoundTripCase<10>});
  Cases.push_back({"TCustomDetailsItem", &SettingsRoundTripCase<41>});
  Cases.push_back({"TScholarship", &SettingsRoundTripCase<44>});
  Cases.push_back({"TAdoptExp", &SettingsRoundTripCase<73>});
  Cases.push_back({"TIncomeExpenses", &SettingsRoundTripCase<207>});
  Cases.push_back({"TInternationalTaxes", &SettingsRoundTripCase<206>});
  Cases.push_back({"TQuitOnBirthday", &SettingsRoundTripCase<65>});
  Cases.push_back({"TCNIL", &SettingsRoundTripCase<74>});
  Cases.push_back({"TTaxShelter", &SettingsRoundTripCase<64>});
  Cases.push_back({"TDonShares", &SettingsRoundTripCase<61>});
  Cases.push_back({"TLSExp", &SettingsRoundTripCase<59>});
  Cases.push_back({"TJointLSExp", &SettingsRoundTripCase<56>});
  Cases.push_back({"TBusiness income", &BusinessIncome});
  Cases.push_back({"TLSExp components", &ExpenseList});
}

}  // namespace zqfuzz
