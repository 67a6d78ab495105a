// Cases of the item families' fuzz target for the kinds of life policy and the health policies,
// and a policy projected from a damaged settings text.
#include <exception>

#include "fuzz/families/FamilyFuzz.h"
#include "items/loans/ZQFnHealthIns.h"
#include "items/loans/ZQFnInsurance.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace zqfuzz {

namespace {

// A policy whose settings, and those of its cash value and death benefit, come from the text,
// projected over its years: damaged numbers read as their defaults and never stop the run.
void PolicyProjection(zqtest::PlanFixture& F, const std::string& Text) {
  if (!F.Chart->GetEntryByID(zqtest::policies::kPolicy)) zqtest::AddPolicyProjectionEntries(*F.Chart);
  try {
    auto* p = zq::ItemAs<zq::TInsurance>(F.NewItem(zqtest::policies::kPolicy));
    if (!p) Fail("the registry does not make a policy");
    p->SetValue(100000);
    p->SetdtStart(zq::EncodeDate(2024, 1, 1));
    p->SetdtEnd(zq::EncodeDate(2040, 12, 31));
    for (const auto& ce : F.Entry(zqtest::policies::kPolicy)->Children) {
      zq::TFinItem* c = F.NewItem(ce.get(), p);
      c->SetdtStart(p->dtStart());
      c->SetdtEnd(p->dtEnd());
    }
    p->SpecProps().SetText(Text);
    p->DecodeSpecProps();
    p->AfterLoaded();
    for (zq::TFinItem* c : {p->CashVal, p->BenefVal}) c->SpecProps().SetText(Text);
    for (int y = 2024; y <= 2040; ++y) {
      F.AddPay(p->Ownership, y, 0, {{F.Paul, 100}});
      F.AddPay(p->Expense, y, 1000, {{F.Paul, 100}});
      F.AddPay(p->BenefVal, y, 100000);
      F.AddPay(p->CashVal, y, 500 * (y - 2023));
      F.AddPay(p->CSVRedemp, y, 300);
    }
    auto b = std::make_unique<zq::TBenef>();
    b->Participant = F.Paul;
    b->AddShare(F.Kid, 100);
    p->Benefits->Benefs()->Add(b.release());
    p->Benefits->BenefsToStr();
    p->ApplyRate();
    p->CalcIRR(80);
    p->EncodeSpecProps();
  } catch (const zq::Exception&) {
  } catch (const std::exception& e) {
    Fail(e.what());
  }
}

}  // namespace

void AddPolicyCases(std::vector<TFamilyFuzzCase>& Cases) {
  Cases.push_back({"TInsurance100", &SettingsRoundTripCase<29>});
  Cases.push_back({"TInsuranceWL", &SettingsRoundTripCase<31>});
  Cases.push_back({"TInsuranceUL", &SettingsRoundTripCase<32>});
  Cases.push_back({"TInsuranceULPlus", &SettingsRoundTripCase<45>});
  Cases.push_back({"TInsuranceGT", &SettingsRoundTripCase<62>});
  Cases.push_back({"TInsuranceOT", &SettingsRoundTripCase<149>});
  Cases.push_back({"TCIInsurance", &SettingsRoundTripCase<33>});
  Cases.push_back({"TCIInsuranceOwnership", &SettingsRoundTripCase<70>});
  Cases.push_back({"TJQCIInsurance", &SettingsRoundTripCase<146>});
  Cases.push_back({"TDInsurance", &SettingsRoundTripCase<35>});
  Cases.push_back({"TCorpBODInsurance", &SettingsRoundTripCase<144>});
  Cases.push_back({"TJQDInsurance", &SettingsRoundTripCase<145>});
  Cases.push_back({"TLTCInsurance", &SettingsRoundTripCase<34>});
  Cases.push_back({"TImpRJInsurance", &SettingsRoundTripCase<244>});
  Cases.push_back({"THInsurance", &SettingsRoundTripCase<77>});
  Cases.push_back({"TInsurance projection", &PolicyProjection});
}

}  // namespace zqfuzz
