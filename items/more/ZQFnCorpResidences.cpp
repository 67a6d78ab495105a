// Provincial residences of corporations and the residential property of a corporation.
#include "items/more/ZQFnCorpResidences.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPay.h"
#include "items/loans/ZQFnLoans.h"
#include "platform/ZQDateTime.h"

namespace zq {

// Loads, saves and initialises the provincial amounts from one table per class. Each Keys() pairs
// stored key names with pointers to the object's own fields, and TRJResBase walks those rows, so a
// province needs no reading or writing code of its own. The rows are built anew on each call and
// point into the object that built them. TRJResidence stands apart: it corrects the mortgage
// deductions after the rental projection has run.
TItemClass TRJResAB::ClassInfo() { return ItemClassOf(icl::TRJResAB); }
TItemClass TRJResBC::ClassInfo() { return ItemClassOf(icl::TRJResBC); }
TItemClass TRJResMB::ClassInfo() { return ItemClassOf(icl::TRJResMB); }
TItemClass TRJResNB::ClassInfo() { return ItemClassOf(icl::TRJResNB); }
TItemClass TRJResNL::ClassInfo() { return ItemClassOf(icl::TRJResNL); }
TItemClass TRJResNS::ClassInfo() { return ItemClassOf(icl::TRJResNS); }
TItemClass TRJResON::ClassInfo() { return ItemClassOf(icl::TRJResON); }
TItemClass TRJResPE::ClassInfo() { return ItemClassOf(icl::TRJResPE); }
TItemClass TRJResQC::ClassInfo() { return ItemClassOf(icl::TRJResQC); }
TItemClass TRJResSK::ClassInfo() { return ItemClassOf(icl::TRJResSK); }
TItemClass TRJResNT::ClassInfo() { return ItemClassOf(icl::TRJResNT); }
TItemClass TRJResNU::ClassInfo() { return ItemClassOf(icl::TRJResNU); }
TItemClass TRJResYT::ClassInfo() { return ItemClassOf(icl::TRJResYT); }
TItemClass TRJResidence::ClassInfo() { return ItemClassOf(icl::TRJResidence); }

namespace {

// Text that reads as infinity or NaN becomes 0, like missing text.
double ResAmount(const std::string& s) {
  const double v = StrToFloatDefDot(s, 0);
  return std::isfinite(v) ? v : 0;
}

std::int32_t ResYear(const std::string& s) { return StrToIntDef(s, 0); }

}  // namespace

void TRJResBase::DecodeSpecProps() {
  TResidence::DecodeSpecProps();
  // Values are written straight into the fields through the row's pointers. A class that does not
  // override Keys() has no rows and loads nothing here.
  for (const TResKey& k : Keys()) {
    const std::string s = SpecProps().Values(k.Key);
    if (k.Amount) *k.Amount = ResAmount(s);
    if (k.Year) *k.Year = ResYear(s);
  }
}

void TRJResBase::EncodeSpecProps() {
  TResidence::EncodeSpecProps();
  // Walks the same rows as DecodeSpecProps, so a row added to Keys() is both saved and loaded.
  for (const TResKey& k : Keys()) {
    if (k.Amount) SpecProps().SetValue(k.Key, FloatToStrDot(*k.Amount));
    if (k.Year) SpecProps().SetValue(k.Key, std::to_string(*k.Year));
  }
}

// The answer comes from the rows: Alberta and Saskatchewan list amounts only and give false, as do
// the classes without rows.
bool TRJResBase::HasYearLimits() {
  for (const TResKey& k : Keys())
    if (k.Year) return true;
  return false;
}

void TRJResBase::AfterNewCreated(TSharesList* slOwners) {
  TResidence::AfterNewCreated(slOwners);
  if (!HasYearLimits()) return;
  std::int32_t Y = YearOf(ToFinDate(TDateTime(CurDate)));
  // The owners passed in come before FindOwner, and only the first of them counts.
  const TParty* owner = slOwners && slOwners->Count() > 0 ? slOwners->Get(0)->Party : FindOwner();
  if (owner) {
    const std::int32_t lo = YearOf(owner->Birthday());
    const std::int32_t hi = owner->LifeExpYear();
    // std::clamp requires lo <= hi, hence the test. A plan year of 2024 with an owner whose life
    // ends in 2020 gives 2020; without an owner, or with the bounds reversed, the plan year stays.
    if (lo <= hi) Y = std::clamp(Y, lo, hi);
  }
  for (const TResKey& k : Keys())
    if (k.Year) *k.Year = Y;
}

void TRJResNT::AfterNewCreated(TSharesList* slOwners) {
  TRJResBase::AfterNewCreated(slOwners);
  // The base step sets no year limits here because this class has no rows, so the changed mark is
  // all that is added to it.
  SetChanged();
}

void TRJResNU::AfterNewCreated(TSharesList* slOwners) {
  TRJResBase::AfterNewCreated(slOwners);
  SetChanged();
}

// A row is key, amount field, year field. The key text is what is stored, so renaming one makes
// amounts saved under the old name read as 0.
std::vector<TRJResBase::TResKey> TRJResAB::Keys() { return {{"Roy", &Roy, nullptr}, {"X", &X, nullptr}}; }

std::vector<TRJResBase::TResKey> TRJResBC::Keys() {
  // A limited amount takes two rows, one for the amount and one for its year; the accessor brings
  // them together through GetContProp. VenCap and VenCapCfwd have no limit.
  return {{"Log", &FLog, nullptr},          {"Film", &FFilm, nullptr},
          {"MinEx", &FMinEx, nullptr},      {"VenCapCfwd", &VenCapCfwd, nullptr},
          {"VenCap", &VenCap, nullptr},     {"LogToYear", nullptr, &LogToYear},
          {"FilmToYear", nullptr, &FilmToYear}, {"MinExToYear", nullptr, &MinExToYear}};
}

std::vector<TRJResBase::TResKey> TRJResMB::Keys() {
  return {{"Film", &FFilm, nullptr}, {"FilmToYear", nullptr, &FilmToYear}};
}

std::vector<TRJResBase::TResKey> TRJResNB::Keys() {
  return {{"Film", &FFilm, nullptr}, {"FilmToYear", nullptr, &FilmToYear}};
}

std::vector<TRJResBase::TResKey> TRJResNL::Keys() {
  return {{"Film", &FFilm, nullptr},
          {"DEI", &FDEI, nullptr},
          {"FilmToYear", nullptr, &FilmToYear},
          {"DEIToYear", nullptr, &DEIToYear}};
}

std::vector<TRJResBase::TResKey> TRJResNS::Keys() {
  // Film is the one amount here with a limit; TRNSB, EE and VC are plain fields.
  return {{"TRNSB", &TRNSB, nullptr},
          {"EE", &EE, nullptr},
          {"Film", &FFilm, nullptr},
          {"FilmToYear", nullptr, &FilmToYear},
          {"VC", &VC, nullptr}};
}

std::vector<TRJResBase::TResKey> TRJResON::Keys() {
  return {{"SBDCCfwd", &SBDCCfwd, nullptr},
          {"OIDMTC", &OIDMTC, nullptr},
          {"Film", &FFilm, nullptr},
          {"FilmToYear", nullptr, &FilmToYear}};
}

std::vector<TRJResBase::TResKey> TRJResPE::Keys() {
  return {{"CorpInv", &FCorpInv, nullptr}, {"CorpInvToYear", nullptr, &CorpInvToYear}};
}

std::vector<TRJResBase::TResKey> TRJResQC::Keys() {
  // "Film" is stored under the same key as in other provinces but goes to a public field, and only
  // Log has a year limit.
  return {{"Log", &FLog, nullptr}, {"Film", &Film, nullptr}, {"X", &X, nullptr}, {"LogToYear", nullptr, &LogToYear}};
}

std::vector<TRJResBase::TResKey> TRJResSK::Keys() { return {{"MPRI", &MPRI, nullptr}}; }

std::vector<TRJResBase::TResKey> TRJResYT::Keys() {
  return {{"MinEx", &FMinEx, nullptr}, {"MinExToYear", nullptr, &MinExToYear}};
}

namespace {

// Every mortgage among the item's descendants; a mortgage's own children are not searched.
void CollectMortgages(TFinItem* Item, std::vector<TMortgage*>& Out) {
  for (TFinItem* c : Item->Children) {
    if (auto* m = ItemAs<TMortgage>(c)) {
      Out.push_back(m);
      continue;
    }
    CollectMortgages(c, Out);
  }
}

}  // namespace

// The parent projection already adds the land transfer tax, so it is not added a second time.
void TRJResidence::ApplyRate() {
  // Runs first, so that the income and interest read below are those of the current projection.
  TRentProp::ApplyRate();
  std::set<std::int32_t> earning;
  // One pay above 0 is enough to make its year an earning one; zero and negative pays do not
  // count.
  if (TotalIncome && TotalIncome->Pays())
    for (int i = 0; i < TotalIncome->Pays()->Count(); ++i)
      if (const TPay* p = TotalIncome->Pays()->Get(i); p->NomVal() > 0) earning.insert(p->Year());
  // Without an earning year the interest deductions stay as they are.
  if (earning.empty()) return;
  std::vector<TMortgage*> loans;
  CollectMortgages(this, loans);
  for (TMortgage* m : loans) {
    if (!m->TaxExp || !m->TaxExp->Pays()) continue;
    // With income in 2025 and 2027 and interest of 9,000 a year from 2025 to 2027, only the 9,000
    // of 2026 remains. The pays are set to 0 and not removed, so the index loop stays valid.
    for (int i = 0; i < m->TaxExp->Pays()->Count(); ++i)
      if (TPay* p = m->TaxExp->Pays()->Get(i); earning.count(p->Year())) p->SetNomVal(0);
  }
}

}  // namespace zq
