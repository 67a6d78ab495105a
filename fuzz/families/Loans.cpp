// Cases of the item families' fuzz target for the loans family, and the settings round trip that
// the families share.
#include <exception>

#include "fuzz/families/FamilyFuzz.h"
#include "items/loans/ZQFnLineOfCredit.h"
#include "platform/ZQException.h"
#include "tests/common/PlanFixture.h"

namespace zqfuzz {

void SettingsRoundTrip(zqtest::PlanFixture& F, int ItemClassRow, const std::string& Text) {
  constexpr std::int32_t kEntryID = 90000;
  zq::TEntry* entry = F.Entry(kEntryID);
  if (!entry) entry = F.AddEntry(kEntryID, ItemClassRow, 2);
  try {
    zq::TFinItem* item = F.NewItem(entry);
    zq::TFinItemSplecProps& ss = item->SpecProps();
    ss.SetText(Text);
    // A name is read from its first line only; a later line of the same name would come to light
    // when an empty value removes the first, so the settings hold each name once.
    for (int i = ss.Count() - 1; i >= 0; --i)
      if (ss.IndexOfName(ss.Names(i)) != i) ss.Delete(i);
    item->DecodeSpecProps();
    item->AfterLoaded();
    item->EncodeSpecProps();
    const std::string once = item->SpecProps().Text();
    item->DecodeSpecProps();
    item->AfterLoaded();
    item->EncodeSpecProps();
    if (item->SpecProps().Text() != once) Fail("settings read back do not write back equal");
  } catch (const zq::Exception&) {
    // a refused text is the library's answer
  } catch (const std::exception& e) {
    Fail(e.what());
  }
}

namespace {

// A line of credit read from the settings text, with a year of balance, a draw and a pay-down,
// then edited and recalculated: damaged schedules, users lists and pay-down records must read
// with their defaults.
void LineOfCreditEdit(zqtest::PlanFixture& F, const std::string& Text) {
  constexpr std::int32_t kEntryID = 90019;
  zq::TEntry* entry = F.Entry(kEntryID);
  if (!entry) {
    entry = F.AddEntry(kEntryID, 19, 2);
    F.AddEntry(kEntryID + 1, -5, 2, zq::FP_ALL, entry);
    F.AddEntry(kEntryID + 2, -1, 2, zq::FP_ALL, entry);
    F.AddEntry(kEntryID + 3, -3, 2, zq::FP_ALL, entry);
  }
  try {
    auto* line = zq::ItemAs<zq::TLineOfCredit>(F.NewItem(entry));
    if (!line) Fail("the registry does not make a line of credit");
    for (const auto& ce : entry->Children) F.NewItem(ce.get(), line);
    line->SpecProps().SetText(Text);
    line->DecodeSpecProps();
    line->AfterLoaded();
    line->Ownership = line;
    F.AddPay(line, 2025, 0, {{F.Paul, 100}});
    if (line->Income) F.AddPay(line->Income, 2025, 1000);
    if (line->PayDowns) F.AddPay(line->PayDowns, 2025, 300);
    line->CalcAll(false);
    line->FinishEdit();
    double used = 0;
    if (line->SetAutoPayDown(500, 2025, F.Paul, used) < 0) Fail("an automatic pay-down left negative cash");
    if (line->CanDrawInYear(2025) < 0) Fail("a negative room to draw");
    line->EncodeSpecProps();
  } catch (const zq::Exception&) {
  } catch (const std::exception& e) {
    Fail(e.what());
  }
}

}  // namespace

void AddLoanCases(std::vector<TFamilyFuzzCase>& Cases) {
  Cases.push_back({"TMortgage", &SettingsRoundTripCase<5>});
  Cases.push_back({"TInvMort", &SettingsRoundTripCase<27>});
  Cases.push_back({"TMortgage100", &SettingsRoundTripCase<66>});
  Cases.push_back({"TLoanToPartnership", &SettingsRoundTripCase<222>});

  // ---- life insurance policies, lines of credit and policy loans ----
  Cases.push_back({"TInsurance", &SettingsRoundTripCase<6>});
  Cases.push_back({"TLineOfCredit", &SettingsRoundTripCase<19>});
  Cases.push_back({"TInsBLoan", &SettingsRoundTripCase<42>});
  Cases.push_back({"TInsPLoan", &SettingsRoundTripCase<43>});
  Cases.push_back({"TInsSBLoan", &SettingsRoundTripCase<214>});
  Cases.push_back({"TLineOfCredit edit", &LineOfCreditEdit});
  // annuities
  Cases.push_back({"TAnnuity", &SettingsRoundTripCase<40>});
  Cases.push_back({"TVariableAnnuity", &SettingsRoundTripCase<247>});
  Cases.push_back({"TALDA", &SettingsRoundTripCase<217>});
  // deposit accounts, the reverse mortgage, government pensions and residences
  Cases.push_back({"TBankAccount", &SettingsRoundTripCase<20>});
  Cases.push_back({"TCreditCard", &SettingsRoundTripCase<21>});
  Cases.push_back({"TRevMortgage", &SettingsRoundTripCase<55>});
  Cases.push_back({"TOAS_CPP", &SettingsRoundTripCase<47>});
  Cases.push_back({"TGIS", &SettingsRoundTripCase<54>});
  Cases.push_back({"TUSSocialSecurity", &SettingsRoundTripCase<216>});
  Cases.push_back({"TResidence", &SettingsRoundTripCase<12>});
  Cases.push_back({"TAgriInvestProgram", &SettingsRoundTripCase<245>});
  Cases.push_back({"TAgriInvestProgramCon", &SettingsRoundTripCase<246>});
}

}  // namespace zqfuzz
